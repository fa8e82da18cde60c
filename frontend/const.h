// Typed constants: const_t, its readers and conversions.
#pragma once
#include <cstdint>

// Type codes of a constant, in the widening order used by const_inc and the enumeration rules.
enum : int {
  CONST_S8 = 0,
  CONST_U8 = 1,
  CONST_S16 = 2,
  CONST_U16 = 3,
  CONST_S24 = 4,
  CONST_U24 = 5,
  CONST_S32 = 6,
  CONST_U32 = 7,
  CONST_FLOAT = 8,
};

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "const_value_t's views assume a little-endian host"
#endif

// Four bytes, little-endian.  Only the bytes of the code's width are significant: the int8 view
// is the low byte, int16 the low two bytes, int24 the low three bytes of the word, int32 all four;
// for CONST_FLOAT the word holds the bits of an IEEE single-precision number.
union const_value_t {
  uint32_t word;
  int8_t int8;
  int16_t int16;
  int32_t int24;   // the low three bytes are significant
  int32_t int32;
  uint8_t bytes[4];
};
static_assert(sizeof(const_value_t) == 4, "a constant's value is one 32-bit word");

// A typed constant.  Code and value travel as two words in calls.
struct const_t {
  int code;              // CONST_S8 .. CONST_FLOAT
  const_value_t value;
};

// The value as a signed 32-bit number (S8, S16, S24 sign-extended; U8, U16 zero-extended;
// S32, U24, U32 unchanged; FLOAT truncated towards zero).
int32_t get_signed_constant_value(int code, uint32_t value);
// The value as an unsigned 32-bit number (8- and 16-bit codes zero-extended; 24- and 32-bit codes
// unchanged; FLOAT truncated towards zero to 64 bits, low 32 bits returned).
uint32_t get_unsigned_constant_value(int code, uint32_t value);
// The float value; any code but CONST_FLOAT is an internal error.
float get_float_constant_value(int code, uint32_t value);

inline int32_t get_signed_constant_value(const const_t &c) {
  return get_signed_constant_value(c.code, c.value.word);
}
inline uint32_t get_unsigned_constant_value(const const_t &c) {
  return get_unsigned_constant_value(c.code, c.value.word);
}
inline float get_float_constant_value(const const_t &c) {
  return get_float_constant_value(c.code, c.value.word);
}

// Converts the constant in place to `code`.  Returns the integer value written (read by the
// target code: signed codes sign-extended, unsigned codes zero-extended); for a float target the
// value read from the source, as an integer (truncated towards zero for a float source).
int64_t do_convert_constant_type(const_t *constant, int code);
// Adds one in place, widening the code first when the value is the largest of its code.  Returns
// the new integer value (unspecified for CONST_FLOAT).
int64_t const_inc(const_t *constant);

// The bits of a float as a value word, and back.
uint32_t float_to_constant_word(float f);
float constant_word_to_float(uint32_t word);
