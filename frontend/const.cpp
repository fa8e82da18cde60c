/*
 * Reads, converts and increments constants held as a 32-bit word with a type code, floats being
 * kept as their bit pattern. A conversion reads the word by its old code, then stores it in the
 * width of the new one and returns the resulting value in 64 bits, which hold both negative
 * numbers and the full unsigned 32-bit range. The integer codes must run from CONST_S8 to
 * CONST_U32 without gaps in widening order, because range checks and the increment table depend on
 * it.
 */
#include "frontend/const.h"

#include <cmath>
#include <cstring>

#include "support/assert.h"

// Copies the bits, not the number: 1.0f becomes 0x3f800000. Going through memcpy keeps clear of
// the aliasing rules.
uint32_t float_to_constant_word(float f) {
  uint32_t word;
  std::memcpy(&word, &f, sizeof word);
  return word;
}

float constant_word_to_float(uint32_t word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return f;
}

// A float truncated towards zero to a 64-bit integer (two's complement bits); out-of-range values
// saturate and NaN gives 0, where a plain conversion would be undefined.
static uint64_t float_truncated_64(float f) {
  double d = std::trunc(static_cast<double>(f));
  if (std::isnan(d)) return 0;
  if (d >= 18446744073709551616.0) return UINT64_MAX;
  // From 2^63 up to 2^64 the value no longer fits int64_t, so it is converted as unsigned
  // directly.
  if (d >= 9223372036854775808.0) return static_cast<uint64_t>(d);
  if (d < -9223372036854775808.0) return static_cast<uint64_t>(INT64_MIN);
  return static_cast<uint64_t>(static_cast<int64_t>(d));
}

// Flipping the sign bit and subtracting it spreads it upwards: 0xff in 8 bits becomes 0x7f, then
// 0x7f - 0x80 = -1, while 0x7f becomes 0xff and returns to 0x7f. Width 32 has its own mask because
// shifting by 32 is undefined.
static int32_t sign_extend(uint32_t word, int bits) {
  uint32_t mask = bits == 32 ? 0xffffffffu : ((1u << bits) - 1);
  uint32_t sign = 1u << (bits - 1);
  uint32_t v = word & mask;
  return static_cast<int32_t>((v ^ sign) - sign);
}

int32_t get_signed_constant_value(int code, uint32_t value) {
  switch (code) {
    case CONST_S8: return sign_extend(value, 8);
    case CONST_U8: return static_cast<int32_t>(value & 0xffu);
    case CONST_S16: return sign_extend(value, 16);
    case CONST_U16: return static_cast<int32_t>(value & 0xffffu);
    case CONST_S24: return sign_extend(value, 24);
    // The word is taken unmasked; for CONST_U24 this relies on the upper byte being clear, as
    // store_integer leaves it. A CONST_U32 above INT32_MAX comes out negative.
    case CONST_U24:
    case CONST_S32:
    case CONST_U32: return static_cast<int32_t>(value);
    case CONST_FLOAT:
      // Keeps the low 32 bits of the truncated value, so 3000000000.0f reads as -1294967296.
      return static_cast<int32_t>(static_cast<uint32_t>(float_truncated_64(constant_word_to_float(value))));
  }
  VRC_ASSERT(0);
}

uint32_t get_unsigned_constant_value(int code, uint32_t value) {
  switch (code) {
    case CONST_S8:
    case CONST_U8: return value & 0xffu;
    case CONST_S16:
    case CONST_U16: return value & 0xffffu;
    case CONST_S24:
    case CONST_U24:
    case CONST_S32:
    case CONST_U32: return value;
    case CONST_FLOAT:
      return static_cast<uint32_t>(float_truncated_64(constant_word_to_float(value)));
  }
  VRC_ASSERT(0);
}

float get_float_constant_value(int code, uint32_t value) {
  VRC_ASSERT(code == CONST_FLOAT);
  return constant_word_to_float(value);
}

static bool is_signed_code(int code) {
  return code == CONST_S8 || code == CONST_S16 || code == CONST_S24 || code == CONST_S32;
}

// Stores a 32-bit integer in the width of `code`: 8-bit codes write the low byte only, 16-bit
// codes the low two bytes, 24-bit codes the whole word with the upper byte cleared, 32-bit codes
// the whole word.  Returns the value as the code reads it.
static int64_t store_integer(const_t *constant, int code, uint32_t v) {
  switch (code) {
    case CONST_S8:
    case CONST_U8:
      constant->value.bytes[0] = static_cast<uint8_t>(v);
      break;
    case CONST_S16:
    case CONST_U16:
      constant->value.bytes[0] = static_cast<uint8_t>(v);
      constant->value.bytes[1] = static_cast<uint8_t>(v >> 8);
      break;
    case CONST_S24:
    case CONST_U24:
      constant->value.word = v & 0x00ffffffu;
      break;
    case CONST_S32:
    case CONST_U32:
      constant->value.word = v;
      break;
    default:
      VRC_ASSERT(0);
  }
  constant->code = code;
  // Narrow stores leave the other bytes of the word as they were, so the result is read back
  // through the code, which masks them off. Storing 0x1ff returns -1 for CONST_S8 and 255 for
  // CONST_U8.
  if (is_signed_code(code)) return get_signed_constant_value(code, constant->value.word);
  return get_unsigned_constant_value(code, constant->value.word);
}

int64_t do_convert_constant_type(const_t *constant, int code) {
  int from = constant->code;
  VRC_ASSERT(from >= CONST_S8 && from <= CONST_FLOAT);
  uint32_t word = constant->value.word;
  if (code == CONST_FLOAT) {
    int64_t read;
    if (from == CONST_FLOAT) {
      // Float to float leaves the word untouched: 2.75f keeps its fraction, and only the returned
      // value is cut to 2.
      read = static_cast<int64_t>(float_truncated_64(constant_word_to_float(word)));
    } else {
      switch (from) {
        case CONST_S8:
        case CONST_S16:
        case CONST_S24:
        case CONST_S32:
          read = get_signed_constant_value(from, word);
          break;
        default:  // U8, U16 zero-extended; U24, U32 as unsigned 32-bit
          read = get_unsigned_constant_value(from, word);
          break;
      }
      // The float may round where the returned integer does not: 16777217 is stored as 16777216.0f
      // but returned exactly.
      constant->value.word = float_to_constant_word(static_cast<float>(read));
    }
    constant->code = CONST_FLOAT;
    return read;
  }
  VRC_ASSERT(code >= CONST_S8 && code <= CONST_U32);
  // A signed read serves unsigned sources too, since only the low 32 bits go on. CONST_S8 holding
  // 0xff reads as -1 and becomes 65535 as CONST_U16.
  uint32_t v;
  if (from == CONST_FLOAT)
    v = static_cast<uint32_t>(float_truncated_64(constant_word_to_float(word)));
  else
    v = static_cast<uint32_t>(get_signed_constant_value(from, word));
  return store_integer(constant, code, v);
}

int64_t const_inc(const_t *constant) {
  // The largest value of each integer code, in the widening order.
  static const uint32_t largest[] = {0x7fu,     0xffu,      0x7fffu,     0xffffu,
                                     0x7fffffu, 0xffffffu,  0x7fffffffu, 0xffffffffu};
  int code = constant->code;
  if (code == CONST_FLOAT) {
    float f = constant_word_to_float(constant->value.word) + 1.0f;
    constant->value.word = float_to_constant_word(f);
    return static_cast<int64_t>(float_truncated_64(f));
  }
  VRC_ASSERT(code >= CONST_S8 && code <= CONST_U32);
  // Sign extension keeps a negative value from matching the table: CONST_S8 holding 0xff gives
  // 0xffffffff, stays CONST_S8 and becomes 0.
  uint32_t v = is_signed_code(code)
                   ? static_cast<uint32_t>(get_signed_constant_value(code, constant->value.word))
                   : get_unsigned_constant_value(code, constant->value.word);
  // A value at the top of its code moves to the next one before it is stored: 127 in CONST_S8
  // becomes 128 in CONST_U8, and 255 there becomes 256 in CONST_S16. CONST_U32 has no wider code,
  // so 0xffffffff wraps to 0. The code is the table index, which requires CONST_S8 to be 0.
  if (code != CONST_U32 && v == largest[code]) code++;
  return store_integer(constant, code, v + 1);
}
