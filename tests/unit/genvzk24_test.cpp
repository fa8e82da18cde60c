// Three- and four-byte emit routines: the instruction sequences for each location kind and
// constant form, and where the literal branches of the shift loops land at both widths.
#include <gtest/gtest.h>

#include "codegen/genvzk-24.h"
#include "genvzk_width_util.h"
#include "translate/pcodell.h"

namespace {

using namespace gen_test;

using Gen24 = FourByteTest;

// Bytes are tested from the lowest up, and a mismatch leaves for L1 at once. The last byte has no
// branch after it, so the zero flag at L1 is the answer on both paths: clear if a branch was
// taken, otherwise whatever the last test left. An instruction that changes that flag between the
// last test and the label would break the result.
TEST_F(Gen24, EqualityWithAConstant) {
  SKIP_UNLESS_EXTENDED();
  auto eq = [&](int n, sym_t *s, int off, int banked, int type, ovzk_cvalue_t v, int goff) {
    // Captured by value because the returned closure outlives this call's parameters. A capture by
    // reference would dangle by the time the emitter runs.
    return [=] { return ovzkEqual_Gconst(n, s, off, banked, type, v, goff, kLine, kFile); };
  };
  // For an integer, a zero byte needs no xor because movf alone sets the zero flag, and 0xFF is
  // loaded with setf. So 0x12FF0001 gives, from the low byte, movlw 1, a plain movf, setf WREG and
  // movlw 18. Through FSR0 and program memory a zero byte must still be read, since the read is
  // what moves the pointer on. Address and float constants do not take the short form: their zero
  // bytes go through clrf WREG and xorwf. A null symbol makes the offset itself the file address,
  // so offset 4 covers 4, 5 and 6.
  check_labelled({
      {"3 bytes against 0", eq(3, a, 0, 0, INT_CONST, 0, 0),
       "movf a, 0, 0\nOC_BNZ L1\nmovf a + 1, 0, 0\nOC_BNZ L1\nmovf a + 2, 0, 0\nOC_LABEL: L1\n"},
      {"banked, every byte form", eq(4, x, 0, 1, INT_CONST, 0x12FF0001, 0),
       "movlw 1\nmovlb high( x )\nxorwf x, 0, 1\nOC_BNZ L1\nmovf x + 1, 0, 1\nOC_BNZ L1\nsetf WREG, 0\n"
       "xorwf x + 2, 0, 1\nOC_BNZ L1\nmovlw 18\nxorwf x + 3, 0, 1\nOC_LABEL: L1\n"},
      {"through FSR0", eq(3, INDF0sym, 0, 0, INT_CONST, 0x300, 0),
       "movf POSTINC0, 0, 0\nOC_BNZ L1\nmovlw 3\nxorwf POSTINC0, 0, 0\nOC_BNZ L1\nmovf POSTINC0, 0, 0\n"
       "OC_LABEL: L1\n"},
      {"program memory", eq(3, rom, 0, 0, INT_CONST, 5, 0),
       "movlw 5\ntblrdpostinc\nxorwf TABLAT, 0, 0\nOC_BNZ L1\ntblrdpostinc\nmovf TABLAT, 0, 0\nOC_BNZ L1\n"
       "tblrdpostinc\nmovf TABLAT, 0, 0\nOC_LABEL: L1\n"},
      {"frame slots", eq(3, nullptr, 4, 0, INT_CONST, 0x10000, 0),
       "movf 4, 0, 0\nOC_BNZ L1\nmovf 5, 0, 0\nOC_BNZ L1\nmovlw 1\nxorwf 6, 0, 0\nOC_LABEL: L1\n"},
      {"an address in 4 bytes: the top byte is 0", eq(4, a, 0, 0, RELOC_CONST, y, 1),
       "movlw y + 1\nxorwf a, 0, 0\nOC_BNZ L1\nmovlw high( y + 1 )\nxorwf a + 1, 0, 0\nOC_BNZ L1\n"
       "movlw upper( y + 1 )\nxorwf a + 2, 0, 0\nOC_BNZ L1\nclrf WREG, 0\nxorwf a + 3, 0, 0\nOC_LABEL: L1\n"},
      {"float bytes always compared", eq(4, a, 0, 0, FLOAT_CONST, 0x3F800000, 0),
       "clrf WREG, 0\nxorwf a, 0, 0\nOC_BNZ L1\nclrf WREG, 0\nxorwf a + 1, 0, 0\nOC_BNZ L1\nmovlw 128\n"
       "xorwf a + 2, 0, 0\nOC_BNZ L1\nmovlw 63\nxorwf a + 3, 0, 0\nOC_LABEL: L1\n"},
  });
}

// The first location is loaded into W and the second is xored with it, with the result kept in W
// so neither operand changes. As with a constant, the zero flag at L1 holds the answer.
TEST_F(Gen24, EqualityOfTwoLocations) {
  SKIP_UNLESS_EXTENDED();
  auto eq = [&](int n, sym_t *s1, int o1, int b1, sym_t *s2, int o2, int b2) {
    return [=] { return ovzkEqual(n, s1, o1, b1, s2, o2, b2, kLine, kFile); };
  };
  // There is one bank select register, so when both operands are banked each access undoes the
  // selection the other needs, and movlb comes back before both halves of every byte. With a
  // single banked operand nothing disturbs the selection, and the one made at byte 0 serves the
  // rest. FSR0 and the table pointer advance separately, once per byte, which keeps the two
  // operands in step.
  check_labelled({
      {"both banked: a selection before every access", eq(3, x, 0, 1, y, 0, 1),
       "movlb high( x )\nmovf x, 0, 1\nmovlb high( y )\nxorwf y, 0, 1\nOC_BNZ L1\n"
       "movlb high( x )\nmovf x + 1, 0, 1\nmovlb high( y )\nxorwf y + 1, 0, 1\nOC_BNZ L1\n"
       "movlb high( x )\nmovf x + 2, 0, 1\nmovlb high( y )\nxorwf y + 2, 0, 1\nOC_LABEL: L1\n"},
      {"one banked: before byte 0 only", eq(3, x, 0, 1, a, 0, 0),
       "movlb high( x )\nmovf x, 0, 1\nxorwf a, 0, 0\nOC_BNZ L1\nmovf x + 1, 0, 1\nxorwf a + 1, 0, 0\nOC_BNZ L1\n"
       "movf x + 2, 0, 1\nxorwf a + 2, 0, 0\nOC_LABEL: L1\n"},
      {"FSR0 with program memory", eq(3, INDF0sym, 0, 0, rom, 0, 0),
       "movf POSTINC0, 0, 0\ntblrdpostinc\nxorwf TABLAT, 0, 0\nOC_BNZ L1\nmovf POSTINC0, 0, 0\ntblrdpostinc\n"
       "xorwf TABLAT, 0, 0\nOC_BNZ L1\nmovf POSTINC0, 0, 0\ntblrdpostinc\nxorwf TABLAT, 0, 0\nOC_LABEL: L1\n"},
      {"frame slots with banked data", eq(4, nullptr, 2, 0, y, 0, 1),
       "movf 2, 0, 0\nmovlb high( y )\nxorwf y, 0, 1\nOC_BNZ L1\nmovf 3, 0, 0\nxorwf y + 1, 0, 1\nOC_BNZ L1\n"
       "movf 4, 0, 0\nxorwf y + 2, 0, 1\nOC_BNZ L1\nmovf 5, 0, 0\nxorwf y + 3, 0, 1\nOC_LABEL: L1\n"},
  });
}

// The answer is in the carry flag at L1. Subtraction runs from the low byte with the difference
// dropped into W, and a set carry at the end means no borrow. There is no early exit between
// bytes, because a higher byte can still overturn the outcome so far. Movf, movlw, movlb and the
// table reads leave carry alone, which is why they may stand between subwf and subwfb.
TEST_F(Gen24, OrderedComparisons) {
  SKIP_UNLESS_EXTENDED();
  // Computes A minus B, where s1 is A and s2 is B: the B byte goes into W first because subwf
  // takes W away from the file register. Carry set at L1 means A >= B.
  auto cmp = [&](int sg, int n, sym_t *s1, int o1, int b1, sym_t *s2, int o2, int b2) {
    return [=] { return ovzkCompareLong(sg, n, s1, o1, b1, s2, o2, b2, kLine, kFile); };
  };
  // The signed form looks at the top bytes first. The rlcf puts B's sign into carry, and the xor
  // then sets the negative flag if the signs differ. In that case OC_BN skips the subtraction with
  // carry already right: a negative B against a non-negative A leaves it set, meaning A >= B. With
  // equal signs the unsigned subtraction orders the values correctly. Through FSR0 the top byte is
  // read by PLUSW0, which does not move the pointer, so the POSTINC0 walk still starts at byte 0.
  // Since rlcf overwrites W, B's top byte is held in PRODL for its second use.
  check_labelled({
      {"unsigned, both banked", cmp(0, 3, x, 0, 1, y, 0, 1),
       "movlb high( y )\nmovf y, 0, 1\nmovlb high( x )\nsubwf x, 0, 1\n"
       "movlb high( y )\nmovf y + 1, 0, 1\nmovlb high( x )\nsubwfb x + 1, 0, 1\n"
       "movlb high( y )\nmovf y + 2, 0, 1\nmovlb high( x )\nsubwfb x + 2, 0, 1\nOC_LABEL: L1\n"},
      {"unsigned, B through FSR0", cmp(0, 4, a, 0, 0, INDF0sym, 0, 0),
       "movf POSTINC0, 0, 0\nsubwf a, 0, 0\nmovf POSTINC0, 0, 0\nsubwfb a + 1, 0, 0\nmovf POSTINC0, 0, 0\n"
       "subwfb a + 2, 0, 0\nmovf POSTINC0, 0, 0\nsubwfb a + 3, 0, 0\nOC_LABEL: L1\n"},
      {"unsigned, program memory and a slot", cmp(0, 3, rom, 0, 0, nullptr, 6, 0),
       "movf 6, 0, 0\ntblrdpostinc\nsubwf TABLAT, 0, 0\nmovf 7, 0, 0\ntblrdpostinc\nsubwfb TABLAT, 0, 0\n"
       "movf 8, 0, 0\ntblrdpostinc\nsubwfb TABLAT, 0, 0\nOC_LABEL: L1\n"},
      {"signed, both banked", cmp(1, 4, x, 0, 1, y, 0, 1),
       "movlb high( y )\nrlcf y + 3, 0, 1\nmovlb high( x )\nmovf x + 3, 0, 1\nmovlb high( y )\nxorwf y + 3, 0, 1\n"
       "OC_BN L1\n"
       "movlb high( y )\nmovf y, 0, 1\nmovlb high( x )\nsubwf x, 0, 1\n"
       "movlb high( y )\nmovf y + 1, 0, 1\nmovlb high( x )\nsubwfb x + 1, 0, 1\n"
       "movlb high( y )\nmovf y + 2, 0, 1\nmovlb high( x )\nsubwfb x + 2, 0, 1\n"
       "movlb high( y )\nmovf y + 3, 0, 1\nmovlb high( x )\nsubwfb x + 3, 0, 1\nOC_LABEL: L1\n"},
      {"signed, B through FSR0", cmp(1, 3, a, 0, 0, INDF0sym, 0, 0),
       "movlw 2\nmovff PLUSW0\nword2 PRODL\nrlcf PRODL, 0, 0\nmovf a + 2, 0, 0\nxorwf PRODL, 0, 0\nOC_BN L1\n"
       "movf POSTINC0, 0, 0\nsubwf a, 0, 0\nmovf POSTINC0, 0, 0\nsubwfb a + 1, 0, 0\nmovf POSTINC0, 0, 0\n"
       "subwfb a + 2, 0, 0\nOC_LABEL: L1\n"},
      {"signed, A through FSR0, B a slot", cmp(1, 3, INDF0sym, 0, 0, nullptr, 4, 0),
       "rlcf 6, 0, 0\nmovlw 2\nmovf PLUSW0, 0, 0\nxorwf 6, 0, 0\nOC_BN L1\nmovf 4, 0, 0\nsubwf POSTINC0, 0, 0\n"
       "movf 5, 0, 0\nsubwfb POSTINC0, 0, 0\nmovf 6, 0, 0\nsubwfb POSTINC0, 0, 0\nOC_LABEL: L1\n"},
  });
  // Subtracts the constant k from the location, so carry set at L1 means the value is >= k and
  // carry clear means it is less.
  auto lt = [&](int sg, int n, sym_t *s, int off, int banked, int32_t k) {
    return [=] { return ovzkCompareLong_Iconst1(sg, n, s, off, banked, k, kLine, kFile); };
  };
  // The sign of k is known when the code is generated, so carry is preset with bsf or bcf instead
  // of a rotate. Take the value 5 against -2: carry is set, the top byte 0 xor 255 is negative,
  // and the branch leaves with carry set, since 5 >= -2. The sign is taken at the operand's width:
  // in 3 bytes it is bit 23, so 0x800000 and 0x00FFFFFF count as negative although both are
  // positive as int32_t. Zero bytes of k still emit a subtraction, as the borrow has to pass
  // through them.
  check_labelled({
      {"less than 0x10000, banked", lt(0, 4, x, 0, 1, 0x10000),
       "movlw 0\nmovlb high( x )\nsubwf x, 0, 1\nmovlw 0\nmovlb high( x )\nsubwfb x + 1, 0, 1\nmovlw 1\n"
       "movlb high( x )\nsubwfb x + 2, 0, 1\nmovlw 0\nmovlb high( x )\nsubwfb x + 3, 0, 1\nOC_LABEL: L1\n"},
      {"signed, negative constant", lt(1, 3, a, 0, 0, -2),
       "bsf STATUS, 0, 0\nmovf a + 2, 0, 0\nxorlw 255\nOC_BN L1\nmovlw 254\nsubwf a, 0, 0\nmovlw 255\n"
       "subwfb a + 1, 0, 0\nmovlw 255\nsubwfb a + 2, 0, 0\nOC_LABEL: L1\n"},
      {"signed through FSR0", lt(1, 4, INDF0sym, 0, 0, 5),
       "bcf STATUS, 0, 0\nmovlw 3\nmovf PLUSW0, 0, 0\nxorlw 0\nOC_BN L1\nmovlw 5\nsubwf POSTINC0, 0, 0\n" +
           times(3, "movlw 0\nsubwfb POSTINC0, 0, 0\n") + "OC_LABEL: L1\n"},
      {"program memory", lt(0, 3, rom, 0, 0, 0x102),
       "movlw 2\ntblrdpostinc\nsubwf TABLAT, 0, 0\nmovlw 1\ntblrdpostinc\nsubwfb TABLAT, 0, 0\nmovlw 0\n"
       "tblrdpostinc\nsubwfb TABLAT, 0, 0\nOC_LABEL: L1\n"},
      {"signed slot: the carry follows bit 23 of a 24-bit constant", lt(1, 3, nullptr, 2, 0, 0x800000),
       "bsf STATUS, 0, 0\nmovf 4, 0, 0\nxorlw 128\nOC_BN L1\nmovlw 0\nsubwf 2, 0, 0\nmovlw 0\nsubwfb 3, 0, 0\n"
       "movlw 128\nsubwfb 4, 0, 0\nOC_LABEL: L1\n"},
      {"signed, 24-bit constant held in 24 bits is negative", lt(1, 3, a, 0, 0, 0x00FFFFFF),
       "bsf STATUS, 0, 0\nmovf a + 2, 0, 0\nxorlw 255\nOC_BN L1\nmovlw 255\nsubwf a, 0, 0\nmovlw 255\n"
       "subwfb a + 1, 0, 0\nmovlw 255\nsubwfb a + 2, 0, 0\nOC_LABEL: L1\n"},
  });
  // The reverse subtraction, k minus the location, so carry clear at L1 means the value is greater
  // than k. Swapping the operands gives a strict "greater than" without having to adjust k by one.
  auto gt = [&](int sg, int n, sym_t *s, int off, int banked, int32_t k) {
    return [=] { return ovzkCompareLong_Iconst2(sg, n, s, off, banked, k, kLine, kFile); };
  };
  // The processor has no reverse subtraction that ignores the borrow, so byte 0 also uses subfwb
  // and carry must be set beforehand. In the signed cases that bsf has to follow the sign test,
  // because rlcf loads carry with the location's sign. If the signs differ the branch leaves with
  // that sign as the answer: a negative value against k = 1 gives carry set, so it is not greater.
  // The top byte through FSR0 is again copied to PRODL, because rlcf destroys the index in W.
  check_labelled({
      {"constant below, banked", gt(0, 3, x, 0, 1, 0x10203),
       "bsf STATUS, 0, 0\nmovlw 3\nmovlb high( x )\nsubfwb x, 0, 1\nmovlw 2\nsubfwb x + 1, 0, 1\nmovlw 1\n"
       "subfwb x + 2, 0, 1\nOC_LABEL: L1\n"},
      {"signed, banked", gt(1, 4, x, 0, 1, 1),
       "movlb high( x )\nrlcf x + 3, 0, 1\nmovlw 0\nxorwf x + 3, 0, 1\nOC_BN L1\nbsf STATUS, 0, 0\nmovlw 1\n"
       "subfwb x, 0, 1\nmovlw 0\nsubfwb x + 1, 0, 1\nmovlw 0\nsubfwb x + 2, 0, 1\nmovlw 0\nsubfwb x + 3, 0, 1\n"
       "OC_LABEL: L1\n"},
      {"signed through FSR0", gt(1, 3, INDF0sym, 0, 0, -1),
       "movlw 2\nmovff PLUSW0\nword2 PRODL\nrlcf PRODL, 0, 0\nmovlw 255\nxorwf PRODL, 0, 0\nOC_BN L1\n"
       "bsf STATUS, 0, 0\n" +
           times(3, "movlw 255\nsubfwb POSTINC0, 0, 0\n") + "OC_LABEL: L1\n"},
      {"program memory", gt(0, 4, rom, 0, 0, 0),
       "bsf STATUS, 0, 0\n" + times(4, "movlw 0\ntblrdpostinc\nsubfwb TABLAT, 0, 0\n") + "OC_LABEL: L1\n"},
      {"signed slot", gt(1, 3, nullptr, 8, 0, 7),
       "rlcf 10, 0, 0\nmovlw 0\nxorwf 10, 0, 0\nOC_BN L1\nbsf STATUS, 0, 0\nmovlw 7\nsubfwb 8, 0, 0\nmovlw 0\n"
       "subfwb 9, 0, 0\nmovlw 0\nsubfwb 10, 0, 0\nOC_LABEL: L1\n"},
  });
}

// Three-operand forms: each byte is computed in W and then stored with movwf, which changes no
// flags, so the carry or borrow reaches the next byte. Byte 0 uses the form without carry, later
// bytes the form with it, while or and xor have no chain at all.
TEST_F(Gen24, IntoADestination) {
  SKIP_UNLESS_EXTENDED();
  // In the subtractions the destination comes first, then the value subtracted from, then the
  // value taken away: the first case is x = y - a, so a is what gets loaded into W. Bank
  // selections here name the byte's own address, such as high( x + 1 ), and are repeated per byte.
  // When the destination is TBLPTR itself and an operand is read through it, storing low bytes
  // early would redirect the reads still to come. Bytes 0 and 1 therefore wait in PRODL and PRODL
  // + 1, byte 2 is stored directly after the last read, and the two held bytes are copied down at
  // the end.
  check_cases({
      {"subtract, banked", [&] { return ovzkSUBLong(3, x, 0, 1, y, 0, 1, a, 0, 0, kLine, kFile); },
       "movf a, 0, 0\nmovlb high( y )\nsubwf y, 0, 1\nmovlb high( x )\nmovwf x, 1\n"
       "movf a + 1, 0, 0\nmovlb high( y + 1 )\nsubwfb y + 1, 0, 1\nmovlb high( x + 1 )\nmovwf x + 1, 1\n"
       "movf a + 2, 0, 0\nmovlb high( y + 2 )\nsubwfb y + 2, 0, 1\nmovlb high( x + 2 )\nmovwf x + 2, 1\n"},
      {"subtract into FSR0 from program memory", [&] { return ovzkSUBLong(3, INDF0sym, 0, 0, rom, 0, 0, y, 0, 1, kLine, kFile); },
       "movlb high( y )\nmovf y, 0, 1\ntblrdpostinc\nsubwf TABLAT, 0, 0\nmovwf POSTINC0, 0\n"
       "movlb high( y + 1 )\nmovf y + 1, 0, 1\ntblrdpostinc\nsubwfb TABLAT, 0, 0\nmovwf POSTINC0, 0\n"
       "movlb high( y + 2 )\nmovf y + 2, 0, 1\ntblrdpostinc\nsubwfb TABLAT, 0, 0\nmovwf POSTINC0, 0\n"},
      {"subtract into program memory", [&] { return ovzkSUBLong(3, rom, 0, 0, a, 0, 0, INDF0sym, 0, 0, kLine, kFile); },
       "movf POSTINC0, 0, 0\nsubwf a, 0, 0\nmovwf TABLAT, 0\ntblwtpostinc\nmovf POSTINC0, 0, 0\nsubwfb a + 1, 0, 0\n"
       "movwf TABLAT, 0\ntblwtpostinc\nmovf POSTINC0, 0, 0\nsubwfb a + 2, 0, 0\nmovwf TABLAT, 0\ntblwtpostinc\n"},
      {"add from FSR0", [&] { return ovzkcopLong(B_ADD, 4, a, 0, 0, x, 0, 1, INDF0sym, 0, 0, kLine, kFile); },
       "movlb high( x )\nmovf x, 0, 1\naddwf POSTINC0, 0, 0\nmovwf a, 0\n"
       "movlb high( x + 1 )\nmovf x + 1, 0, 1\naddwfc POSTINC0, 0, 0\nmovwf a + 1, 0\n"
       "movlb high( x + 2 )\nmovf x + 2, 0, 1\naddwfc POSTINC0, 0, 0\nmovwf a + 2, 0\n"
       "movlb high( x + 3 )\nmovf x + 3, 0, 1\naddwfc POSTINC0, 0, 0\nmovwf a + 3, 0\n"},
      {"xor, banked", [&] { return ovzkcopLong(B_XOR, 3, x, 0, 1, a, 0, 0, y, 0, 1, kLine, kFile); },
       "movf a, 0, 0\nmovlb high( y )\nxorwf y, 0, 1\nmovlb high( x )\nmovwf x, 1\n"
       "movf a + 1, 0, 0\nmovlb high( y + 1 )\nxorwf y + 1, 0, 1\nmovlb high( x + 1 )\nmovwf x + 1, 1\n"
       "movf a + 2, 0, 0\nmovlb high( y + 2 )\nxorwf y + 2, 0, 1\nmovlb high( x + 2 )\nmovwf x + 2, 1\n"},
      {"a far pointer read through TBLPTR changes it last",
       [&] { return ovzkcopLong(B_OR, 3, TBLPTRLsym, 0, 0, rom, 0, 0, a, 0, 0, kLine, kFile); },
       "tblrdpostinc\nmovf TABLAT, 0, 0\niorwf a, 0, 0\nmovwf PRODL, 0\n"
       "tblrdpostinc\nmovf TABLAT, 0, 0\niorwf a + 1, 0, 0\nmovwf PRODL + 1, 0\n"
       "tblrdpostinc\nmovf TABLAT, 0, 0\niorwf a + 2, 0, 0\nmovwf TBLPTRL + 2, 0\n"
       "movff PRODL + 1\nword2 TBLPTRL + 1\nmovff PRODL\nword2 TBLPTRL\n"},
      {"a far pointer less a value read through TBLPTR changes it last",
       [&] { return ovzkSUBLong(3, TBLPTRLsym, 0, 0, a, 0, 0, rom, 0, 0, kLine, kFile); },
       "tblrdpostinc\nmovf TABLAT, 0, 0\nsubwf a, 0, 0\nmovwf PRODL, 0\n"
       "tblrdpostinc\nmovf TABLAT, 0, 0\nsubwfb a + 1, 0, 0\nmovwf PRODL + 1, 0\n"
       "tblrdpostinc\nmovf TABLAT, 0, 0\nsubwfb a + 2, 0, 0\nmovwf TBLPTRL + 2, 0\n"
       "movff PRODL + 1\nword2 TBLPTRL + 1\nmovff PRODL\nword2 TBLPTRL\n"},
  });
}

// The operation writes its result back to the target, and the first symbol names an optional extra
// copy of the result, with null for none. The source byte is in W before the target is touched.
TEST_F(Gen24, CompoundAssignmentFromALocation) {
  // A pointer target must move once per byte. Without a copy the operation itself uses POSTINC0;
  // with one it uses INDF0 and leaves the step to the movff that makes the copy. In program memory
  // a plain tblrd keeps the address in place so that tblwtpostinc writes back to the same byte
  // before moving on, and TABLAT still holds the result for the copy. A frame slot's index is
  // loaded into W and then replaced there by the value, so it has to be loaded again for the next
  // byte. The added movff and movlw do not disturb carry.
  check_cases({
      {"add into FSR0 with a copy", [&] { return ovzkcopLongA(B_ADD, 3, b, 0, INDF0sym, 0, 0, y, 0, 1, kLine, kFile); },
       "movlb high( y )\nmovf y, 0, 1\naddwf INDF0, 1, 0\nmovff POSTINC0\nword2 b\n"
       "movlb high( y + 1 )\nmovf y + 1, 0, 1\naddwfc INDF0, 1, 0\nmovff POSTINC0\nword2 b + 1\n"
       "movlb high( y + 2 )\nmovf y + 2, 0, 1\naddwfc INDF0, 1, 0\nmovff POSTINC0\nword2 b + 2\n"},
      {"and into FSR0", [&] { return ovzkcopLongA(B_AND, 3, nullptr, 0, INDF0sym, 0, 0, a, 0, 0, kLine, kFile); },
       "movf a, 0, 0\nandwf POSTINC0, 1, 0\nmovf a + 1, 0, 0\nandwf POSTINC0, 1, 0\nmovf a + 2, 0, 0\n"
       "andwf POSTINC0, 1, 0\n"},
      {"ior into program memory from FSR0",
       [&] { return ovzkcopLongA(B_OR, 3, b, 0, rom, 0, 0, INDF0sym, 0, 0, kLine, kFile); },
       "movf POSTINC0, 0, 0\ntblrd\niorwf TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 b\n"
       "movf POSTINC0, 0, 0\ntblrd\niorwf TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 b + 1\n"
       "movf POSTINC0, 0, 0\ntblrd\niorwf TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 b + 2\n"},
      {"xor from program memory; a copy onto the target is none",
       [&] { return ovzkcopLongA(B_XOR, 3, x, 0, x, 0, 1, rom, 0, 0, kLine, kFile); },
       "tblrdpostinc\nmovf TABLAT, 0, 0\nmovlb high( x )\nxorwf x, 1, 1\n"
       "tblrdpostinc\nmovf TABLAT, 0, 0\nmovlb high( x )\nxorwf x + 1, 1, 1\n"
       "tblrdpostinc\nmovf TABLAT, 0, 0\nmovlb high( x )\nxorwf x + 2, 1, 1\n"},
      {"subtract a frame slot with a copy",
       [&] { return ovzkSUBLongA(3, b, 0, a, 0, 0, INDF2sym, 2, 0, kLine, kFile); },
       "movlw 2\nmovf PLUSW2, 0, 0\nsubwf a, 1, 0\nmovff a\nword2 b\n"
       "movlw 3\nmovf PLUSW2, 0, 0\nsubwfb a + 1, 1, 0\nmovff a + 1\nword2 b + 1\n"
       "movlw 4\nmovf PLUSW2, 0, 0\nsubwfb a + 2, 1, 0\nmovff a + 2\nword2 b + 2\n"},
      {"subtract banked from banked", [&] { return ovzkSUBLongA(3, nullptr, 0, x, 0, 1, y, 0, 1, kLine, kFile); },
       "movlb high( y )\nmovf y, 0, 1\nmovlb high( x )\nsubwf x, 1, 1\n"
       "movlb high( y + 1 )\nmovf y + 1, 0, 1\nmovlb high( x )\nsubwfb x + 1, 1, 1\n"
       "movlb high( y + 2 )\nmovf y + 2, 0, 1\nmovlb high( x )\nsubwfb x + 2, 1, 1\n"},
  });
}

TEST_F(Gen24, CompoundAssignmentWithAConstant) {
  // The parameter c is the copy destination and d the target; both offsets are fixed at 0.
  auto cop = [&](int op, int n, sym_t *c, int cbanked, sym_t *d, int dbanked, int32_t k) {
    return [=] { return ovzkcopLongA_Iconst(op, n, c, 0, cbanked, d, 0, dbanked, k, kLine, kFile); };
  };
  // Same layout as cop, for subtraction, with the copy destination taken as unbanked.
  auto sub = [&](int n, sym_t *c, sym_t *d, int dbanked, int32_t k) {
    return [=] { return ovzkSUBLongA_Iconst(n, c, 0, d, 0, dbanked, k, kLine, kFile); };
  };
  // Each byte of the constant picks its own shortest form. For add and subtract, low zero bytes
  // cannot start a carry and are passed over; the first non-zero byte uses the form without carry,
  // and those above it need the carry form even when zero. Thus 0x10000 steps over two bytes and
  // increments the third. Or, and and xor have no chain, so bytes they leave alone cost nothing,
  // except a pointer step if later bytes need it or a movff if a copy is wanted. One-bit changes
  // become bsf, bcf or btg: and with 0xFFFEFF clears bit 0 of byte 1.
  check_cases({
      {"add 1 through FSR0", cop(B_ADD, 3, nullptr, 0, INDF0sym, 0, 1),
       "incf POSTINC0, 1, 0\nmovlw 0\naddwfc POSTINC0, 1, 0\nmovlw 0\naddwfc POSTINC0, 1, 0\n"},
      {"add 0x10000 through FSR0", cop(B_ADD, 3, nullptr, 0, INDF0sym, 0, 0x10000),
       "movf POSTINC0, 1, 0\nmovf POSTINC0, 1, 0\nincf POSTINC0, 1, 0\n"},
      {"ior 1 through FSR0: no trailing steps", cop(B_OR, 3, nullptr, 0, INDF0sym, 0, 1), "bsf POSTINC0, 0, 0\n"},
      {"add 0 to data", cop(B_ADD, 4, nullptr, 0, x, 1, 0), ""},
      {"add 0 with a copy", cop(B_ADD, 3, b, 0, a, 0, 0),
       "movff a\nword2 b\nmovff a + 1\nword2 b + 1\nmovff a + 2\nword2 b + 2\n"},
      {"set bytes, banked copy", cop(B_OR, 4, y, 1, x, 1, int32_t(0xFF00FF00u)),
       "movff x\nword2 y\nmovlb high( y )\nsetf y + 1, 1\nmovlb high( x )\nsetf x + 1, 1\nmovff x + 2\nword2 y + 2\n"
       "movlb high( y )\nsetf y + 3, 1\nmovlb high( x )\nsetf x + 3, 1\n"},
      {"clear bytes in program memory", cop(B_AND, 4, nullptr, 0, rom, 0, int32_t(0xFFFF0000u)),
       "clrf TABLAT, 0\ntblwtpostinc\nclrf TABLAT, 0\ntblwtpostinc\n"},
      {"complement and toggle through FSR0 with a copy", cop(B_XOR, 3, b, 0, INDF0sym, 0, 0x80FF),
       "comf INDF0, 1, 0\nmovff POSTINC0\nword2 b\nbtg INDF0, 7, 0\nmovff POSTINC0\nword2 b + 1\nmovff POSTINC0\n"
       "word2 b + 2\n"},
      {"add with carries in program memory", cop(B_ADD, 3, nullptr, 0, rom, 0, 0x1FF),
       "movlw 255\ntblrd\naddwf TABLAT, 1, 0\ntblwtpostinc\nmovlw 1\ntblrd\naddwfc TABLAT, 1, 0\ntblwtpostinc\n"
       "movlw 0\ntblrd\naddwfc TABLAT, 1, 0\ntblwtpostinc\n"},
      {"clear one bit, banked", cop(B_AND, 3, nullptr, 0, x, 1, 0xFFFEFF), "movlb high( x )\nbcf x + 1, 0, 1\n"},
      {"general form, banked with a copy", cop(B_XOR, 3, b, 0, x, 1, 0x000012),
       "movlw 18\nmovlb high( x )\nxorwf x, 1, 1\nmovff x\nword2 b\nmovff x + 1\nword2 b + 1\nmovff x + 2\n"
       "word2 b + 2\n"},
      {"subtract 0", sub(4, nullptr, x, 1, 0), ""},
      {"subtract 1", sub(3, nullptr, a, 0, 1), "decf a, 1, 0\nmovlw 0\nsubwfb a + 1, 1, 0\nmovlw 0\nsubwfb a + 2, 1, 0\n"},
      {"subtract 0x20000 through FSR0", sub(3, nullptr, INDF0sym, 0, 0x20000),
       "movf POSTINC0, 1, 0\nmovf POSTINC0, 1, 0\nmovlw 2\nsubwf POSTINC0, 1, 0\n"},
      {"subtract 0x100 in program memory with a copy", sub(3, b, rom, 0, 0x100),
       "tblrdpostinc\nmovff TABLAT\nword2 b\ntblrd\ndecf TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 b + 1\n"
       "movlw 0\ntblrd\nsubwfb TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 b + 2\n"},
      {"subtract, banked", sub(3, nullptr, x, 1, 0x20304),
       "movlw 4\nmovlb high( x )\nsubwf x, 1, 1\nmovlw 3\nmovlb high( x )\nsubwfb x + 1, 1, 1\nmovlw 2\n"
       "movlb high( x )\nsubwfb x + 2, 1, 1\n"},
  });
}

// Covers plain copies, constant stores and two's complement negation. The pointer cases matter
// most, since they show where FSR0 or the table pointer is left afterwards.
TEST_F(Gen24, MovesConstantsAndNegation) {
  // Copies with movff, which carries full data addresses for both operands, so no bank selection
  // is needed even when a symbol lies outside the access area.
  auto mov = [&](int n, sym_t *d, int doff, sym_t *s, int soff) {
    return [=] { return ovzkMOVLong(n, d, doff, s, soff, kLine, kFile); };
  };
  // Stores a constant byte by byte: zero becomes clrf, 0xFF becomes setf and other values pass
  // through W. For 0x12FF0000 that is clrf, clrf, setf, then movlw 18 with movwf. An address
  // supplies three bytes, so a fourth is cleared.
  auto store = [&](int n, sym_t *d, int dbanked, int type, ovzk_cvalue_t v, int goff) {
    return [=] { return ovzkMOVLong_Gconst(n, d, 0, dbanked, type, v, goff, kLine, kFile); };
  };
  // Negates in place by complementing and adding one. On byte 0 negf does both and leaves carry
  // set just when that byte was 0; higher bytes are complemented, which keeps carry, and then take
  // it through addwfc with W = 0. For 0x000100, byte 0 stays 0 with carry set, byte 1 goes from
  // 0x01 to 0xFE to 0xFF, and byte 2 becomes 0xFF, giving 0xFFFF00. One movlw 0 is enough because
  // W is not changed on the way.
  auto neg = [&](int n, sym_t *d, int dbanked) { return [=] { return ovzkNegateLong(n, d, 0, dbanked, kLine, kFile); }; };
  // Frame slot 0 is read directly through INDF2, while other slots need their index in W for
  // PLUSW2. Negation through a pointer brings it back to byte 0: the last byte is written without
  // a step, and then n - 1 decrementing reads follow, two for 3 bytes and three for 4. Those reads
  // are there just for their effect on the pointer.
  check_cases({
      {"data", mov(3, x, 0, y, 1), "movff y + 1\nword2 x\nmovff y + 2\nword2 x + 1\nmovff y + 3\nword2 x + 2\n"},
      {"into FSR0", mov(4, INDF0sym, 0, a, 0),
       "movff a\nword2 POSTINC0\nmovff a + 1\nword2 POSTINC0\nmovff a + 2\nword2 POSTINC0\nmovff a + 3\n"
       "word2 POSTINC0\n"},
      {"into program memory", mov(3, rom, 0, a, 0),
       "movff a\nword2 TABLAT\ntblwtpostinc\nmovff a + 1\nword2 TABLAT\ntblwtpostinc\nmovff a + 2\nword2 TABLAT\n"
       "tblwtpostinc\n"},
      {"from FSR0", mov(3, x, 0, INDF0sym, 0),
       "movff POSTINC0\nword2 x\nmovff POSTINC0\nword2 x + 1\nmovff POSTINC0\nword2 x + 2\n"},
      {"from program memory", mov(3, x, 0, rom, 0),
       "tblrdpostinc\nmovff TABLAT\nword2 x\ntblrdpostinc\nmovff TABLAT\nword2 x + 1\ntblrdpostinc\nmovff TABLAT\n"
       "word2 x + 2\n"},
      {"from frame slot 0", mov(3, a, 0, INDF2sym, 0),
       "movff INDF2\nword2 a\nmovlw 1\nmovff PLUSW2\nword2 a + 1\nmovlw 2\nmovff PLUSW2\nword2 a + 2\n"},
      {"from frame slot 5", mov(3, a, 0, INDF2sym, 5),
       "movlw 5\nmovff PLUSW2\nword2 a\nmovlw 6\nmovff PLUSW2\nword2 a + 1\nmovlw 7\nmovff PLUSW2\nword2 a + 2\n"},
      {"constant, banked", store(4, x, 1, INT_CONST, 0x12FF0000, 0),
       "movlb high( x )\nclrf x, 1\nmovlb high( x )\nclrf x + 1, 1\nmovlb high( x )\nsetf x + 2, 1\n"
       "movlb high( x )\nmovlw 18\nmovwf x + 3, 1\n"},
      {"constant through FSR0", store(3, INDF0sym, 0, INT_CONST, 0x100FF, 0),
       "setf POSTINC0, 0\nclrf POSTINC0, 0\nmovlw 1\nmovwf POSTINC0, 0\n"},
      {"constant into program memory", store(3, rom, 0, INT_CONST, 1, 0),
       "movlw 1\nmovwf TABLAT, 0\ntblwtpostinc\nclrf TABLAT, 0\ntblwtpostinc\nclrf TABLAT, 0\ntblwtpostinc\n"},
      {"an address into 4 bytes clears the top byte", store(4, a, 0, RELOC_CONST, y, 1),
       "movlw y + 1\nmovwf a, 0\nmovlw high( y + 1 )\nmovwf a + 1, 0\nmovlw upper( y + 1 )\nmovwf a + 2, 0\n"
       "clrf a + 3, 0\n"},
      {"an address through FSR0", store(4, INDF0sym, 0, RELOC_CONST, y, 0),
       "movlw y\nmovwf POSTINC0, 0\nmovlw high( y )\nmovwf POSTINC0, 0\nmovlw upper( y )\nmovwf POSTINC0, 0\n"
       "clrf POSTINC0, 0\n"},
      {"a float", store(4, a, 0, FLOAT_CONST, 0x3F800000, 0),
       "clrf a, 0\nclrf a + 1, 0\nmovlw 128\nmovwf a + 2, 0\nmovlw 63\nmovwf a + 3, 0\n"},
      {"negate data", neg(3, x, 1),
       "movlw 0\nmovlb high( x )\nnegf x, 1\nmovlb high( x )\ncomf x + 1, 1, 1\naddwfc x + 1, 1, 1\n"
       "movlb high( x )\ncomf x + 2, 1, 1\naddwfc x + 2, 1, 1\n"},
      {"negate through FSR0", neg(3, INDF0sym, 0),
       "movlw 0\nnegf POSTINC0, 0\ncomf INDF0, 1, 0\naddwfc POSTINC0, 1, 0\ncomf INDF0, 1, 0\naddwfc INDF0, 1, 0\n"
       "movf POSTDEC0, 1, 0\nmovf POSTDEC0, 1, 0\n"},
      {"negate in program memory", neg(4, rom, 0),
       "movlw 0\ntblrd\nnegf TABLAT, 0\ntblwtpostinc\n" +
           times(2, "tblrd\ncomf TABLAT, 1, 0\naddwfc TABLAT, 1, 0\ntblwtpostinc\n") +
           "tblrd\ncomf TABLAT, 1, 0\naddwfc TABLAT, 1, 0\ntblwt\n" + times(3, "tblrdpostdec\n")},
  });
}

// The step is added to the three bytes of TBLPTR, so the constant counts modulo 0x1000000 and a
// step of exactly that size emits nothing. Low zero bytes are passed over as in a constant add:
// 0x20100 leaves byte 0 alone, increments byte 1, and adds 2 plus the carry to byte 2. A zero byte
// above the first change still needs addwfc, or a carry out of the lower bytes would be lost.
TEST_F(Gen24, FarPointerSteps) {
  auto bump = [](int32_t c) { return [=] { return ovzkBumpFarRomPointer(c, kLine, kFile); }; };
  check_cases({
      {"by 0", bump(0), ""},
      {"only 24 bits count", bump(0x1000000), ""},
      {"by 0x10000", bump(0x10000), "incf TBLPTRL + 2, 1, 0\n"},
      {"by 0x50000", bump(0x50000), "movlw 5\naddwf TBLPTRL + 2, 1, 0\n"},
      {"by 1", bump(1), "incf TBLPTRL, 1, 0\nmovlw 0\naddwfc TBLPTRL + 1, 1, 0\nmovlw 0\naddwfc TBLPTRL + 2, 1, 0\n"},
      {"by 0x30205", bump(0x30205),
       "movlw 5\naddwf TBLPTRL, 1, 0\nmovlw 2\naddwfc TBLPTRL + 1, 1, 0\nmovlw 3\naddwfc TBLPTRL + 2, 1, 0\n"},
      {"by 0x20100", bump(0x20100), "incf TBLPTRL + 1, 1, 0\nmovlw 2\naddwfc TBLPTRL + 2, 1, 0\n"},
      {"by 0x300", bump(0x300), "movlw 3\naddwf TBLPTRL + 1, 1, 0\nmovlw 0\naddwfc TBLPTRL + 2, 1, 0\n"},
  });
}

// EXPECT_DEATH runs its statement in a child process, so a failed consistency check there does not
// end the test or disturb the generator state of this process.
TEST_F(Gen24, ConsistencyFailures) {
  // Signed comparisons refuse an operand in program memory on either side, although the unsigned
  // ones accept it. The sign test needs the top byte before the low ones, and table reads have no
  // indexed form like PLUSW0 that would fetch it without moving the pointer.
  EXPECT_DEATH(ovzkCompareLong(1, 3, rom, 0, 0, a, 0, 0, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkCompareLong(1, 3, a, 0, 0, rom, 0, 0, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkCompareLong_Iconst1(1, 4, rom, 0, 0, 1, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkCompareLong_Iconst2(1, 4, rom, 0, 0, 1, kLine, kFile), kDeath);
  // Operator codes outside the accepted set are refused, here one too high and one negative.
  EXPECT_DEATH(ovzkcopLong(4, 3, x, 0, 0, y, 0, 0, a, 0, 0, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkcopLongA(-1, 3, nullptr, 0, x, 0, 0, y, 0, 0, kLine, kFile), kDeath);
  // The constant is 0, for which a valid add with no copy emits nothing. The operator must still
  // be checked before such a shortcut can return.
  EXPECT_DEATH(ovzkcopLongA_Iconst(4, 3, nullptr, 0, 0, x, 0, 0, 0, kLine, kFile), kDeath);
  // A constant kind of 3 is refused by the store and, in the next line, by the comparison.
  EXPECT_DEATH(ovzkMOVLong_Gconst(4, x, 0, 0, 3, 0, 0, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkEqual_Gconst(3, x, 0, 0, 3, 1, 0, kLine, kFile), kDeath);
}

// ---- Shifts ------------------------------------------------------------------------------------

TEST_F(Gen24, LeftShiftLoops) {
  // The flag z says whether the count may be zero. If so, the count is masked to 0..31, and the
  // zero flag from andlw drives the OC_BZ that skips the loop. With z = 0 both the mask and the
  // test are left out, so the caller must guarantee a non-zero count.
  auto shl = [&](int n, int z, sym_t *d, int dbanked, sym_t *c, int cbanked) {
    return [=] { return ovzkSHLLongA(n, z, d, 0, dbanked, c, 0, cbanked, kLine, kFile); };
  };
  // The pairs give the position of a branch and of its target, counted in instruction words from
  // 0, and a literal is the target minus the branch's own position. In the first case OC_BZ at 3
  // with 8 lands on 11, just past the end, and OC_BNZ at 10 with -5 lands on 5, the bcf. The loop
  // must go back to that bcf because the previous pass leaves a bit in carry that would be shifted
  // in. The movlb stays outside the loop. FSR0 forms need W as an index, so the count moves to
  // INDF1; program memory forms rewind the table pointer before the next pass.
  check_loops({
      {"data, 3 bytes, banked", shl(3, 1, x, 1, y, 1),
       "movlb high( y )\nmovf y, 0, 1\nandlw 31\nOC_BZ 8\nmovlb high( x )\nbcf STATUS, 0, 0\nrlcf x, 1, 1\n"
       "rlcf x + 1, 1, 1\nrlcf x + 2, 1, 1\ndecf WREG, 1, 0\nOC_BNZ -5\n",
       {{3, 11}, {10, 5}}},
      {"data, 4 bytes, count in W", shl(4, 1, a, 0, WREGsym, 0),
       "andlw 31\nOC_BZ 8\nbcf STATUS, 0, 0\nrlcf a, 1, 0\nrlcf a + 1, 1, 0\nrlcf a + 2, 1, 0\nrlcf a + 3, 1, 0\n"
       "decf WREG, 1, 0\nOC_BNZ -6\n",
       {{1, 9}, {8, 2}}},
      {"data, 4 bytes, banked, count not 0", shl(4, 0, x, 1, WREGsym, 0),
       "movlb high( x )\nbcf STATUS, 0, 0\nrlcf x, 1, 1\nrlcf x + 1, 1, 1\nrlcf x + 2, 1, 1\nrlcf x + 3, 1, 1\n"
       "decf WREG, 1, 0\nOC_BNZ -6\n",
       {{7, 1}}},
      {"FSR0, 3 bytes", shl(3, 1, INDF0sym, 0, WREGsym, 0),
       "andlw 31\nOC_BZ 10\nmovwf INDF1, 0\nbcf STATUS, 0, 0\nrlcf INDF0, 1, 0\nmovlw 1\nrlcf PLUSW0, 1, 0\n"
       "movlw 2\nrlcf PLUSW0, 1, 0\ndecf INDF1, 1, 0\nOC_BNZ -7\n",
       {{1, 11}, {10, 3}}},
      {"FSR0, 4 bytes", shl(4, 1, INDF0sym, 0, WREGsym, 0),
       "andlw 31\nOC_BZ 12\nmovwf INDF1, 0\nbcf STATUS, 0, 0\nrlcf INDF0, 1, 0\nmovlw 1\nrlcf PLUSW0, 1, 0\n"
       "movlw 2\nrlcf PLUSW0, 1, 0\nmovlw 3\nrlcf PLUSW0, 1, 0\ndecf INDF1, 1, 0\nOC_BNZ -9\n",
       {{1, 13}, {12, 3}}},
      {"program memory, 3 bytes", shl(3, 1, rom, 0, WREGsym, 0),
       "andlw 31\nOC_BZ 15\nbcf STATUS, 0, 0\n" + times(2, "tblrd\nrlcf TABLAT, 1, 0\ntblwtpostinc\n") +
           "tblrd\nrlcf TABLAT, 1, 0\ntblwt\n" + times(2, "tblrdpostdec\n") + "decf WREG, 1, 0\nOC_BNZ -13\n",
       {{1, 16}, {15, 2}}},
      {"program memory, 4 bytes, count not 0", shl(4, 0, rom, 0, WREGsym, 0),
       "bcf STATUS, 0, 0\n" + times(3, "tblrd\nrlcf TABLAT, 1, 0\ntblwtpostinc\n") +
           "tblrd\nrlcf TABLAT, 1, 0\ntblwt\n" + times(3, "tblrdpostdec\n") + "decf WREG, 1, 0\nOC_BNZ -17\n",
       {{17, 0}}},
  });
}

TEST_F(Gen24, RightShiftLoops) {
  // The count is taken from W in these cases, so the sequences start at andlw, or at the shift
  // itself if z is 0.
  auto shr = [&](int sg, int n, int z, sym_t *d, int dbanked) {
    return [=] { return ovzkSHRLongA(sg, n, z, d, 0, dbanked, WREGsym, 0, 0, kLine, kFile); };
  };
  // Bytes are rotated from the top down. An unsigned pass clears carry first; a signed pass copies
  // the sign into carry with an rlcf whose result lands in W, which is why the count then lives in
  // INDF1. Through FSR0 that rlcf also destroys the index, hence the second movlw 3. In program
  // memory the pass climbs to the top byte with tblrdpreinc and works back to byte 0, so no rewind
  // is needed, but OC_BNZ must return to the climb. With 3 unsigned bytes, OC_BNZ at 14 with -12
  // lands on 2, the first tblrdpreinc.
  check_loops({
      {"data, 3 bytes", shr(0, 3, 1, a, 0),
       "andlw 31\nOC_BZ 7\nbcf STATUS, 0, 0\nrrcf a + 2, 1, 0\nrrcf a + 1, 1, 0\nrrcf a, 1, 0\ndecf WREG, 1, 0\n"
       "OC_BNZ -5\n",
       {{1, 8}, {7, 2}}},
      {"data, 4 bytes, banked", shr(0, 4, 1, x, 1),
       "andlw 31\nOC_BZ 9\nmovlb high( x )\nbcf STATUS, 0, 0\nrrcf x + 3, 1, 1\nrrcf x + 2, 1, 1\nrrcf x + 1, 1, 1\n"
       "rrcf x, 1, 1\ndecf WREG, 1, 0\nOC_BNZ -6\n",
       {{1, 10}, {9, 3}}},
      {"signed data, 3 bytes, banked", shr(1, 3, 1, x, 1),
       "andlw 31\nOC_BZ 9\nmovlb high( x )\nmovwf INDF1, 0\nrlcf x + 2, 0, 1\nrrcf x + 2, 1, 1\nrrcf x + 1, 1, 1\n"
       "rrcf x, 1, 1\ndecf INDF1, 1, 0\nOC_BNZ -5\n",
       {{1, 10}, {9, 4}}},
      {"signed data, 4 bytes", shr(1, 4, 1, a, 0),
       "andlw 31\nOC_BZ 9\nmovwf INDF1, 0\nrlcf a + 3, 0, 0\nrrcf a + 3, 1, 0\nrrcf a + 2, 1, 0\nrrcf a + 1, 1, 0\n"
       "rrcf a, 1, 0\ndecf INDF1, 1, 0\nOC_BNZ -6\n",
       {{1, 10}, {9, 3}}},
      {"FSR0, 3 bytes", shr(0, 3, 1, INDF0sym, 0),
       "andlw 31\nOC_BZ 10\nmovwf INDF1, 0\nbcf STATUS, 0, 0\nmovlw 2\nrrcf PLUSW0, 1, 0\nmovlw 1\n"
       "rrcf PLUSW0, 1, 0\nrrcf INDF0, 1, 0\ndecf INDF1, 1, 0\nOC_BNZ -7\n",
       {{1, 11}, {10, 3}}},
      {"signed FSR0, 4 bytes", shr(1, 4, 1, INDF0sym, 0),
       "andlw 31\nOC_BZ 13\nmovwf INDF1, 0\nmovlw 3\nrlcf PLUSW0, 0, 0\nmovlw 3\nrrcf PLUSW0, 1, 0\nmovlw 2\n"
       "rrcf PLUSW0, 1, 0\nmovlw 1\nrrcf PLUSW0, 1, 0\nrrcf INDF0, 1, 0\ndecf INDF1, 1, 0\nOC_BNZ -10\n",
       {{1, 14}, {13, 3}}},
      {"program memory, 3 bytes", shr(0, 3, 1, rom, 0),
       "andlw 31\nOC_BZ 14\n" + times(2, "tblrdpreinc\n") + "bcf STATUS, 0, 0\nrrcf TABLAT, 1, 0\ntblwtpostdec\n" +
           "tblrd\nrrcf TABLAT, 1, 0\ntblwtpostdec\ntblrd\nrrcf TABLAT, 1, 0\ntblwt\ndecf WREG, 1, 0\nOC_BNZ -12\n",
       {{1, 15}, {14, 2}}},
      {"program memory, 4 bytes, count not 0", shr(0, 4, 0, rom, 0),
       times(3, "tblrdpreinc\n") + "bcf STATUS, 0, 0\nrrcf TABLAT, 1, 0\ntblwtpostdec\n" +
           times(2, "tblrd\nrrcf TABLAT, 1, 0\ntblwtpostdec\n") + "tblrd\nrrcf TABLAT, 1, 0\ntblwt\n" +
           "decf WREG, 1, 0\nOC_BNZ -16\n",
       {{16, 0}}},
      {"signed program memory, 3 bytes", shr(1, 3, 1, rom, 0),
       "andlw 31\nOC_BZ 15\nmovwf INDF1, 0\n" + times(2, "tblrdpreinc\n") +
           "rlcf TABLAT, 0, 0\nrrcf TABLAT, 1, 0\ntblwtpostdec\n" +
           "tblrd\nrrcf TABLAT, 1, 0\ntblwtpostdec\ntblrd\nrrcf TABLAT, 1, 0\ntblwt\ndecf INDF1, 1, 0\nOC_BNZ -12\n",
       {{1, 16}, {15, 3}}},
      {"signed program memory, 4 bytes", shr(1, 4, 1, rom, 0),
       "andlw 31\nOC_BZ 19\nmovwf INDF1, 0\n" + times(3, "tblrdpreinc\n") +
           "rlcf TABLAT, 0, 0\nrrcf TABLAT, 1, 0\ntblwtpostdec\n" +
           times(2, "tblrd\nrrcf TABLAT, 1, 0\ntblwtpostdec\n") + "tblrd\nrrcf TABLAT, 1, 0\ntblwt\n" +
           "decf INDF1, 1, 0\nOC_BNZ -16\n",
       {{1, 20}, {19, 3}}},
  });
}

// The source is copied to the destination and then shifted there in place. The count is masked
// before the copy but tested after it, because a count of 0 must still deliver the value. This
// relies on movff and the table reads preserving both W and the zero flag. A movff fills two
// positions, its word2 line being the second.
TEST_F(Gen24, ShiftsIntoADestination) {
  // Mind the argument order: ovzkSHRLong takes the width before the signedness, while ovzkSHRLongA
  // takes the signedness first. For the signed 4-byte case, one andlw and four movff pairs fill
  // positions 0 to 8, so OC_BZ sits at 9 and its literal 10 leads to 19, the end.
  check_loops({
      {"left, 3 bytes from FSR0, banked", [&] { return ovzkSHLLong(3, x, 0, 1, INDF0sym, 0, 0, y, 0, 1, kLine, kFile); },
       "movlb high( y )\nmovf y, 0, 1\nandlw 31\nmovff POSTINC0\nword2 x\nmovff POSTINC0\nword2 x + 1\n"
       "movff POSTINC0\nword2 x + 2\nOC_BZ 8\nmovlb high( x )\nbcf STATUS, 0, 0\nrlcf x, 1, 1\nrlcf x + 1, 1, 1\n"
       "rlcf x + 2, 1, 1\ndecf WREG, 1, 0\nOC_BNZ -5\n",
       {{9, 17}, {16, 11}}},
      {"left, 4 bytes from data", [&] { return ovzkSHLLong(4, a, 0, 0, b, 0, 1, WREGsym, 0, 0, kLine, kFile); },
       "andlw 31\nmovff b\nword2 a\nmovff b + 1\nword2 a + 1\nmovff b + 2\nword2 a + 2\nmovff b + 3\nword2 a + 3\n"
       "OC_BZ 8\nbcf STATUS, 0, 0\nrlcf a, 1, 0\nrlcf a + 1, 1, 0\nrlcf a + 2, 1, 0\nrlcf a + 3, 1, 0\n"
       "decf WREG, 1, 0\nOC_BNZ -6\n",
       {{9, 17}, {16, 10}}},
      {"right, 3 bytes from program memory", [&] { return ovzkSHRLong(3, 0, a, 0, 0, rom, 0, 0, WREGsym, 0, 0, kLine, kFile); },
       "andlw 31\ntblrdpostinc\nmovff TABLAT\nword2 a\ntblrdpostinc\nmovff TABLAT\nword2 a + 1\ntblrdpostinc\n"
       "movff TABLAT\nword2 a + 2\nOC_BZ 7\nbcf STATUS, 0, 0\nrrcf a + 2, 1, 0\nrrcf a + 1, 1, 0\nrrcf a, 1, 0\n"
       "decf WREG, 1, 0\nOC_BNZ -5\n",
       {{10, 17}, {16, 11}}},
      {"right signed, 4 bytes, banked", [&] { return ovzkSHRLong(4, 1, x, 0, 1, y, 0, 1, WREGsym, 0, 0, kLine, kFile); },
       "andlw 31\nmovff y\nword2 x\nmovff y + 1\nword2 x + 1\nmovff y + 2\nword2 x + 2\nmovff y + 3\nword2 x + 3\n"
       "OC_BZ 10\nmovlb high( x )\nmovwf INDF1, 0\nrlcf x + 3, 0, 1\nrrcf x + 3, 1, 1\nrrcf x + 2, 1, 1\n"
       "rrcf x + 1, 1, 1\nrrcf x, 1, 1\ndecf INDF1, 1, 0\nOC_BNZ -6\n",
       {{9, 19}, {18, 12}}},
  });
  // A null destination means that the result is not wanted, and not even the count is loaded or
  // masked. In the comparisons a null symbol instead stood for a frame slot addressed by its
  // offset.
  check_cases({
      {"no destination", [&] { return ovzkSHLLong(3, nullptr, 0, 0, a, 0, 0, WREGsym, 0, 0, kLine, kFile); }, ""},
  });
}

// With the count known in advance, the generator chooses between nothing, a single pass,
// whole-byte moves and a loop.
TEST_F(Gen24, ConstantShifts) {
  SKIP_UNLESS_EXTENDED();
  auto shl = [&](int n, sym_t *d, int dbanked, unsigned k) {
    return [=] { return ovzkSHLLongA_Iconst(n, d, 0, dbanked, k, kLine, kFile); };
  };
  auto shr = [&](int sg, int n, sym_t *d, int dbanked, unsigned k) {
    return [=] { return ovzkSHRLongA_Iconst(sg, n, d, 0, dbanked, k, kLine, kFile); };
  };
  // A count of 0 or of the full width emits nothing. Shifting by 1 is one loop pass without a
  // counter. Shifting data left by 8 moves bytes from the top down, so each is read before it is
  // overwritten. Through a pointer the walk goes upward instead, holding displaced bytes in W and
  // PRODL + 1: for bytes b0, b1, b2, W takes b0, byte 0 is cleared, PRODL + 1 takes b1, byte 1
  // gets b0 and byte 2 gets b1.
  check_cases({
      {"left by 0", shl(4, a, 0, 0), ""},
      {"left by 32 on 4 bytes", shl(4, a, 0, 32), ""},
      {"left by 24 on 3 bytes", shl(3, a, 0, 24), ""},
      {"left by 1, banked", shl(3, x, 1, 1),
       "movlb high( x )\nbcf STATUS, 0, 0\nrlcf x, 1, 1\nrlcf x + 1, 1, 1\nrlcf x + 2, 1, 1\n"},
      {"left by 1 through FSR0", shl(3, INDF0sym, 0, 1),
       "bcf STATUS, 0, 0\nrlcf INDF0, 1, 0\nmovlw 1\nrlcf PLUSW0, 1, 0\nmovlw 2\nrlcf PLUSW0, 1, 0\n"},
      {"left by 1 in program memory", shl(3, rom, 0, 1),
       "tblrd\nbcf STATUS, 0, 0\nrlcf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nrlcf TABLAT, 1, 0\ntblwtpostinc\ntblrd\n"
       "rlcf TABLAT, 1, 0\ntblwt\ntblrdpostdec\ntblrdpostdec\n"},
      {"left by 8, 3 bytes", shl(3, a, 0, 8), "movff a + 1\nword2 a + 2\nmovff a\nword2 a + 1\nclrf a, 0\n"},
      {"left by 8, 4 bytes, banked", shl(4, x, 1, 8),
       "movff x + 2\nword2 x + 3\nmovff x + 1\nword2 x + 2\nmovff x\nword2 x + 1\nmovlb high( x )\nclrf x, 1\n"},
      {"left by 8 through FSR0, 3 bytes", shl(3, INDF0sym, 0, 8),
       "movf INDF0, 0, 0\nclrf POSTINC0, 0\nmovff INDF0\nword2 PRODL + 1\nmovwf POSTINC0, 0\nmovff PRODL + 1\n"
       "word2 POSTINC0\n"},
      {"left by 8 through FSR0, 4 bytes", shl(4, INDF0sym, 0, 8),
       "movf INDF0, 0, 0\nclrf POSTINC0, 0\nmovff INDF0\nword2 PRODL + 1\nmovwf POSTINC0, 0\nmovf INDF0, 0, 0\n"
       "movff PRODL + 1\nword2 POSTINC0\nmovwf INDF0, 0\n"},
      {"left by 8 in program memory, 3 bytes", shl(3, rom, 0, 8),
       "tblrd\nmovf TABLAT, 0, 0\nclrf TABLAT, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\nword2 PRODL + 1\n"
       "movwf TABLAT, 0\ntblwtpostinc\nmovff PRODL + 1\nword2 TABLAT\ntblwt\n"},
      {"left by 8 in program memory, 4 bytes", shl(4, rom, 0, 8),
       "tblrd\nmovf TABLAT, 0, 0\nclrf TABLAT, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\nword2 PRODL + 1\n"
       "movwf TABLAT, 0\ntblwtpostinc\ntblrd\nmovf TABLAT, 0, 0\nmovff PRODL + 1\nword2 TABLAT\ntblwtpostinc\n"
       "movwf TABLAT, 0\ntblwt\n"},
      {"right by 0", shr(0, 3, a, 0, 0), ""},
      {"right by 24 on 3 bytes", shr(1, 3, a, 0, 24), ""},
      {"right by 1, signed, banked", shr(1, 3, x, 1, 1),
       "movlb high( x )\nrlcf x + 2, 0, 1\nrrcf x + 2, 1, 1\nrrcf x + 1, 1, 1\nrrcf x, 1, 1\n"},
      {"right by 1 through FSR0", shr(0, 3, INDF0sym, 0, 1),
       "bcf STATUS, 0, 0\nmovlw 2\nrrcf PLUSW0, 1, 0\nmovlw 1\nrrcf PLUSW0, 1, 0\nrrcf INDF0, 1, 0\n"},
      {"right by 1 through FSR0, signed", shr(1, 4, INDF0sym, 0, 1),
       "movlw 3\nrlcf PLUSW0, 0, 0\nmovlw 3\nrrcf PLUSW0, 1, 0\nmovlw 2\nrrcf PLUSW0, 1, 0\nmovlw 1\n"
       "rrcf PLUSW0, 1, 0\nrrcf INDF0, 1, 0\n"},
      {"right by 1 in program memory", shr(0, 3, rom, 0, 1),
       "tblrdpreinc\ntblrdpreinc\nbcf STATUS, 0, 0\nrrcf TABLAT, 1, 0\ntblwtpostdec\ntblrd\nrrcf TABLAT, 1, 0\n"
       "tblwtpostdec\ntblrd\nrrcf TABLAT, 1, 0\ntblwt\n"},
  });
  // Other counts load the literal into W and loop. It is known not to be 0, so there is neither a
  // mask nor an OC_BZ, and one branch pair remains: for a left shift by 2, OC_BNZ at 7 with -6
  // returns to the bcf at 1. The signed form moves the count to INDF1 first, as its rlcf
  // overwrites W.
  check_loops({
      {"left by 2 on 4 bytes", shl(4, a, 0, 2),
       "movlw 2\nbcf STATUS, 0, 0\nrlcf a, 1, 0\nrlcf a + 1, 1, 0\nrlcf a + 2, 1, 0\nrlcf a + 3, 1, 0\n"
       "decf WREG, 1, 0\nOC_BNZ -6\n",
       {{7, 1}}},
      {"right by 5, signed, banked", shr(1, 3, x, 1, 5),
       "movlw 5\nmovlb high( x )\nmovwf INDF1, 0\nrlcf x + 2, 0, 1\nrrcf x + 2, 1, 1\nrrcf x + 1, 1, 1\n"
       "rrcf x, 1, 1\ndecf INDF1, 1, 0\nOC_BNZ -5\n",
       {{8, 3}}},
  });
  // The byte-moving sequence through FSR0 or program memory is refused for a width of 2.
  EXPECT_DEATH(ovzkSHLLongA_Iconst(2, INDF0sym, 0, 0, 8, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkSHLLongA_Iconst(2, rom, 0, 0, 8, kLine, kFile), kDeath);
}

}  // namespace
