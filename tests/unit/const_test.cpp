// Typed constants: readers, conversion and const_inc.
#include <gtest/gtest.h>

#include <cstdint>

#include "frontend/const.h"

namespace {

// The empty braces zero the members not set here. The word is stored raw, so a test can put stray
// bits above the width of the code and check that they are ignored.
const_t make(int code, uint32_t word) {
  const_t c{};
  c.code = code;
  c.value.word = word;
  return c;
}

const_t make_float(float f) { return make(CONST_FLOAT, float_to_constant_word(f)); }

// The word is 0x12345680, so its lowest byte 0x80 comes first and reads as -128 when signed, while
// the lowest two bytes give 0x5680. The narrow conversions below depend on this layout.
TEST(ConstValue, ViewsAreLittleEndianPrefixesOfTheWord) {
  const_t c = make(CONST_S32, 0x12345680u);
  EXPECT_EQ(c.value.int8, static_cast<int8_t>(0x80));
  EXPECT_EQ(c.value.int16, 0x5680);
  EXPECT_EQ(c.value.bytes[0], 0x80);
  EXPECT_EQ(c.value.bytes[3], 0x12);
  EXPECT_EQ(c.value.int32, 0x12345680);
}

// Holds one raw word and what each of the two readers must make of it under the given code.
struct ReadCase {
  int code;
  uint32_t word;
  int32_t as_signed;
  uint32_t as_unsigned;
};

class ConstRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ConstRead, SignedAndUnsigned) {
  const ReadCase &c = GetParam();
  EXPECT_EQ(get_signed_constant_value(c.code, c.word), c.as_signed);
  EXPECT_EQ(get_unsigned_constant_value(c.code, c.word), c.as_unsigned);
}

// The signed reader takes the sign from the top bit of the code's own width. For S24 the word
// 0x00800000 has bit 23 set, giving 8388608 - 16777216 = -8388608. The unsigned reader leaves out
// the sign step, so S16 0xffff gives 65535. A U32 with its top bit set has no place in the signed
// result and comes out as INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Table, ConstRead,
    ::testing::Values(
        // Only the bytes of the code's width count; upper bytes are ignored.
        ReadCase{CONST_S8, 0xabcdef80u, -128, 0x80u}, ReadCase{CONST_S8, 0x7fu, 127, 127u},
        ReadCase{CONST_U8, 0xabcdefffu, 255, 255u}, ReadCase{CONST_S16, 0x1234ffffu, -1, 0xffffu},
        ReadCase{CONST_S16, 0x7fffu, 32767, 32767u}, ReadCase{CONST_U16, 0xffff8000u, 32768, 32768u},
        // S24 is sign-extended from 24 bits, U24 unchanged.
        ReadCase{CONST_S24, 0x00ffffffu, -1, 0x00ffffffu},
        ReadCase{CONST_S24, 0x00800000u, -8388608, 0x00800000u},
        ReadCase{CONST_S24, 0x007fffffu, 8388607, 0x007fffffu},
        ReadCase{CONST_U24, 0x00ffffffu, 16777215, 16777215u},
        ReadCase{CONST_S32, 0xffffffffu, -1, 0xffffffffu},
        ReadCase{CONST_U32, 0x80000000u, INT32_MIN, 0x80000000u}));

// The value -3.9 tells truncation from rounding down, which would give -4. This plain test can
// share the suite name because the table above runs under the name Table/ConstRead.
TEST(ConstRead, FloatTruncatesTowardsZero) {
  EXPECT_EQ(get_signed_constant_value(CONST_FLOAT, float_to_constant_word(3.9f)), 3);
  EXPECT_EQ(get_signed_constant_value(CONST_FLOAT, float_to_constant_word(-3.9f)), -3);
  EXPECT_EQ(get_unsigned_constant_value(CONST_FLOAT, float_to_constant_word(3.9f)), 3u);
  // -1.0 truncated to a 64-bit integer, low 32 bits.
  EXPECT_EQ(get_unsigned_constant_value(CONST_FLOAT, float_to_constant_word(-1.0f)), 0xffffffffu);
  // 2^32 + 2^31... exceeds 32 bits: the low 32 bits of the 64-bit integer.
  EXPECT_EQ(get_unsigned_constant_value(CONST_FLOAT, float_to_constant_word(6442450944.0f)),
            0x80000000u);
  // The reader takes either a code with a word or a whole constant. Both values here are exact in
  // binary.
  EXPECT_FLOAT_EQ(get_float_constant_value(CONST_FLOAT, float_to_constant_word(2.5f)), 2.5f);
  const_t c = make_float(-0.5f);
  EXPECT_FLOAT_EQ(get_float_constant_value(c), -0.5f);
}

// EXPECT_DEATH runs the call in a child process and matches the message it prints, so the test
// program itself goes on.
TEST(ConstReadDeathTest, FloatReaderRejectsIntegerCodes) {
  EXPECT_DEATH(get_float_constant_value(CONST_S16, 1), "Internal compiler error");
}

TEST(ConstReadDeathTest, CodeOutsideTable) {
  EXPECT_DEATH(get_signed_constant_value(9, 1), "Internal compiler error");
  EXPECT_DEATH(get_unsigned_constant_value(-1, 1), "Internal compiler error");
}

// The returned value is the one read back under the new code, 255, and not the -1 that went in.
// Both readers agree on it because U8 has no sign bit.
TEST(ConstConvert, S16MinusOneToU8) {
  const_t c = make(CONST_S16, 0xffffu);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_U8), 255);
  EXPECT_EQ(c.code, CONST_U8);
  EXPECT_EQ(get_unsigned_constant_value(c.code, c.value.word), 255u);
  EXPECT_EQ(get_signed_constant_value(c.code, c.value.word), 255);
}

// Each step reads by the old code and writes only the bytes of the new one. Going to S8 keeps
// 0x345678 and the rest in the word but makes the constant 0x78; going on to U16 writes 0x0078
// over the low half and gives 0x12340078. The whole word is therefore no substitute for reading by
// the code.
TEST(ConstConvert, EightBitTargetWritesTheLowByteOnly) {
  const_t c = make(CONST_S32, 0x12345678u);
  do_convert_constant_type(&c, CONST_S8);
  EXPECT_EQ(c.value.word, 0x12345678u);  // the upper bytes are left as they were
  EXPECT_EQ(get_signed_constant_value(c.code, c.value.word), 0x78);
  do_convert_constant_type(&c, CONST_U16);  // reads 0x78 by the S8 code
  EXPECT_EQ(c.value.word, 0x12340078u);
  // 16-bit target: low two bytes only.
  const_t d = make(CONST_S32, 0xaaaaaaaau);
  // Word and code are overwritten directly, so the arguments given to make play no part in the
  // result.
  d.value.word = 0x11112222u;
  d.code = CONST_S8;  // reads 0x22
  do_convert_constant_type(&d, CONST_U16);
  EXPECT_EQ(d.value.word, 0x11110022u);
}

// Unlike the 8-bit and 16-bit targets, a 24-bit target settles the top byte as well. -1 becomes
// 0x00ffffff, and the signed reader restores the sign from bit 23.
TEST(ConstConvert, S16MinusOneToS24) {
  const_t c = make(CONST_S16, 0xffffu);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_S24), -1);
  EXPECT_EQ(c.code, CONST_S24);
  EXPECT_EQ(c.value.word, 0x00ffffffu);  // upper byte cleared
  EXPECT_EQ(get_signed_constant_value(c.code, c.value.word), -1);
  EXPECT_EQ(get_unsigned_constant_value(c.code, c.value.word), 16777215u);
}

TEST(ConstConvert, S16MinusOneToFloat) {
  const_t c = make(CONST_S16, 0xffffu);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_FLOAT), -1);
  EXPECT_EQ(c.code, CONST_FLOAT);
  EXPECT_FLOAT_EQ(get_float_constant_value(c.code, c.value.word), -1.0f);
}

TEST(ConstConvert, ToFloatReadsBySourceCode) {
  const_t c = make(CONST_S24, 0x00fffffeu);
  do_convert_constant_type(&c, CONST_FLOAT);
  EXPECT_FLOAT_EQ(get_float_constant_value(c), -2.0f);
  // The result is the exact integer 4294967295, but a float has only 24 significant bits, so the
  // stored value rounds up to 4294967296.
  c = make(CONST_U32, 0xffffffffu);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_FLOAT), 4294967295LL);
  EXPECT_FLOAT_EQ(get_float_constant_value(c), 4294967296.0f);
  // The same word 0xffffff80 is used for U8 and then for S32. By its low byte alone it is 128, by
  // all four bytes it is -128, so the old code must be used for reading before it is replaced.
  c = make(CONST_U8, 0xffffff80u);
  do_convert_constant_type(&c, CONST_FLOAT);
  EXPECT_FLOAT_EQ(get_float_constant_value(c), 128.0f);
  c = make(CONST_S32, 0xffffff80u);
  do_convert_constant_type(&c, CONST_FLOAT);
  EXPECT_FLOAT_EQ(get_float_constant_value(c), -128.0f);
  // A float source is left unchanged.
  c = make_float(3.75f);
  // The result is the truncated 3 although the constant keeps 3.75, so it cannot be used to
  // rebuild the float.
  EXPECT_EQ(do_convert_constant_type(&c, CONST_FLOAT), 3);
  EXPECT_FLOAT_EQ(get_float_constant_value(c), 3.75f);
}

TEST(ConstConvert, FloatToIntegerTruncates) {
  const_t c = make_float(3.9f);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_S8), 3);
  EXPECT_EQ(c.code, CONST_S8);
  EXPECT_EQ(get_signed_constant_value(c), 3);
  c = make_float(-3.9f);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_S8), -3);
  EXPECT_EQ(get_signed_constant_value(c), -3);
  // Truncation comes first and gives -3, which then wraps to 4294967296 - 3 = 4294967293, or
  // 0xfffffffd.
  c = make_float(-3.9f);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_U32), 4294967293LL);
  EXPECT_EQ(c.value.word, 0xfffffffdu);
}

// The source code decides how the new upper bytes are filled: 0xfe becomes -2 from S8 but 254 from
// U8.
TEST(ConstConvert, WidensBySignOfSource) {
  const_t c = make(CONST_S8, 0xfeu);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_S32), -2);
  EXPECT_EQ(c.value.word, 0xfffffffeu);
  c = make(CONST_U8, 0xfeu);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_S32), 254);
  c = make(CONST_S24, 0x00800000u);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_S32), -8388608);
  c = make(CONST_U24, 0x00800000u);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_U32), 8388608);
  // Narrowing to 24 bits drops the top byte, so 0x01800000 becomes 0x00800000.
  c = make(CONST_S32, 0x01800000u);
  EXPECT_EQ(do_convert_constant_type(&c, CONST_U24), 0x800000);
  EXPECT_EQ(c.value.word, 0x00800000u);
}

TEST(ConstConvertDeathTest, SourceCodeAbove8) {
  const_t c = make(9, 0);
  EXPECT_DEATH(do_convert_constant_type(&c, CONST_S8), "Internal compiler error");
}

// The expected value is 64 bits wide because stepping past the largest S32 gives 2147483648, which
// an int32_t cannot hold.
struct IncCase {
  int code;
  uint32_t word;
  int new_code;
  int64_t new_value;
};

class ConstInc : public ::testing::TestWithParam<IncCase> {};

// The constant is changed in place, and its code may change with it. The returned value must agree
// with what the matching reader then finds.
TEST_P(ConstInc, WidensAtTheLargestValue) {
  const IncCase &c = GetParam();
  const_t k = make(c.code, c.word);
  int64_t r = const_inc(&k);
  EXPECT_EQ(k.code, c.new_code);
  EXPECT_EQ(r, c.new_value);
  // Results with an unsigned code need the unsigned reader, since the signed one would turn
  // 2147483648 under U32 into a negative number.
  if (c.new_code == CONST_U32 || c.new_code == CONST_U24 || c.new_code == CONST_U16 ||
      c.new_code == CONST_U8)
    EXPECT_EQ(static_cast<int64_t>(get_unsigned_constant_value(k)), c.new_value);
  else
    EXPECT_EQ(get_signed_constant_value(k), c.new_value);
}

// The codes form a chain of S8, U8, S16, U16, S24, U24, S32, U32, and only the largest value of a
// code moves on to the next. U8 255 thus becomes S16 256. U32 has no successor, so its largest
// value wraps to 0. Among the negatives, 0xfb is -5 and rises to -4 without a change of code.
INSTANTIATE_TEST_SUITE_P(
    Table, ConstInc,
    ::testing::Values(IncCase{CONST_S8, 0, CONST_S8, 1}, IncCase{CONST_S8, 126, CONST_S8, 127},
                      IncCase{CONST_S8, 127, CONST_U8, 128},
                      IncCase{CONST_U8, 255, CONST_S16, 256},
                      IncCase{CONST_S16, 32767, CONST_U16, 32768},
                      IncCase{CONST_U16, 65535, CONST_S24, 65536},
                      IncCase{CONST_S24, 8388607, CONST_U24, 8388608},
                      IncCase{CONST_U24, 16777215, CONST_S32, 16777216},
                      IncCase{CONST_S32, 2147483647u, CONST_U32, 2147483648LL},
                      IncCase{CONST_U32, 4294967295u, CONST_U32, 0},
                      IncCase{CONST_U32, 7, CONST_U32, 8},
                      // Negative values rise towards zero.
                      IncCase{CONST_S8, 0xfbu, CONST_S8, -4},
                      IncCase{CONST_S8, 0xffu, CONST_S8, 0},
                      IncCase{CONST_S16, 0xff38u, CONST_S16, -199},
                      IncCase{CONST_S24, 0x00ffffffu, CONST_S24, 0},
                      IncCase{CONST_S32, 0xffffffffu, CONST_S32, 0}));

// Starting from 0, 127 steps reach the top of S8 and one more enters U8. The second loop makes
// another 127 steps, from 128 to 255, and the last step enters S16. Unlike the table, this shows
// that a constant left by one step is fit for the next.
TEST(ConstInc, EnumerationSequenceAcrossWidths) {
  const_t k = make(CONST_S8, 0);
  for (int i = 0; i < 127; i++) const_inc(&k);
  EXPECT_EQ(k.code, CONST_S8);
  EXPECT_EQ(get_signed_constant_value(k), 127);
  const_inc(&k);
  EXPECT_EQ(k.code, CONST_U8);
  EXPECT_EQ(get_unsigned_constant_value(k), 128u);
  for (int i = 128; i < 255; i++) const_inc(&k);
  EXPECT_EQ(get_unsigned_constant_value(k), 255u);
  const_inc(&k);
  EXPECT_EQ(k.code, CONST_S16);
  EXPECT_EQ(get_signed_constant_value(k), 256);
}

// A float has no wider code to move to, so it keeps its code and its fraction.
TEST(ConstInc, FloatAddsOne) {
  const_t k = make_float(1.5f);
  const_inc(&k);
  EXPECT_EQ(k.code, CONST_FLOAT);
  EXPECT_FLOAT_EQ(get_float_constant_value(k), 2.5f);
}

}  // namespace
