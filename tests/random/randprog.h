/* What a generated random program needs from outside: the fixed-width integer types, the
   checked arithmetic helpers it calls, and a checksum the test reads from `rand_sum`.
   Written for this target: int is 16 bits, long 32. Each helper gives a defined result
   where the plain operator would not (overflow, division by zero, shift count out of
   range), so that every compilation of a program must compute the same values. */
#ifndef RANDPROG_H
#define RANDPROG_H

typedef signed char int8_t;
typedef unsigned char uint8_t;
typedef int int16_t;
typedef unsigned int uint16_t;
typedef long int32_t;
typedef unsigned long uint32_t;

#define INT8_MIN (-127 - 1)
#define INT8_MAX 127
#define INT16_MIN (-32767 - 1)
#define INT16_MAX 32767
#define INT32_MIN (-2147483647L - 1)
#define INT32_MAX 2147483647L
#define UINT8_MAX 255
#define UINT16_MAX 65535U
#define UINT32_MAX 4294967295UL

/* Signed 8- and 16-bit helpers: the exact result in 32 bits, kept when it fits the type. */
#define RP_NARROW_SIGNED(T, LO, HI) \
  static T safe_unary_minus_func_##T##_s(T a) { return a == LO ? a : (T)-a; } \
  static T safe_add_func_##T##_s_s(T a, T b) { \
    int32_t r = (int32_t)a + (int32_t)b; return r < LO || r > HI ? a : (T)r; } \
  static T safe_sub_func_##T##_s_s(T a, T b) { \
    int32_t r = (int32_t)a - (int32_t)b; return r < LO || r > HI ? a : (T)r; } \
  static T safe_mul_func_##T##_s_s(T a, T b) { \
    int32_t r = (int32_t)a * (int32_t)b; return r < LO || r > HI ? a : (T)r; } \
  static T safe_div_func_##T##_s_s(T a, T b) { \
    return b == 0 || (a == LO && b == -1) ? a : (T)(a / b); } \
  static T safe_mod_func_##T##_s_s(T a, T b) { \
    return b == 0 || (a == LO && b == -1) ? a : (T)(a % b); }

/* 32 bits: the checks are made on the operands, there is no wider type. */
static int32_t safe_unary_minus_func_int32_t_s(int32_t a) { return a == INT32_MIN ? a : -a; }
static int32_t safe_add_func_int32_t_s_s(int32_t a, int32_t b) {
  if ((b > 0 && a > INT32_MAX - b) || (b < 0 && a < INT32_MIN - b)) return a;
  return a + b;
}
static int32_t safe_sub_func_int32_t_s_s(int32_t a, int32_t b) {
  if ((b < 0 && a > INT32_MAX + b) || (b > 0 && a < INT32_MIN + b)) return a;
  return a - b;
}
static int32_t safe_mul_func_int32_t_s_s(int32_t a, int32_t b) {
  uint32_t ma, mb, limit;
  if (a == 0 || b == 0) return 0;
  ma = a < 0 ? 0UL - (uint32_t)a : (uint32_t)a;
  mb = b < 0 ? 0UL - (uint32_t)b : (uint32_t)b;
  limit = (a < 0) != (b < 0) ? 0x80000000UL : 0x7FFFFFFFUL;
  if (ma > limit / mb) return a;
  return (int32_t)(ma * mb * ((a < 0) != (b < 0) ? 0xFFFFFFFFUL : 1UL));
}
static int32_t safe_div_func_int32_t_s_s(int32_t a, int32_t b) {
  return b == 0 || (a == INT32_MIN && b == -1) ? a : a / b;
}
static int32_t safe_mod_func_int32_t_s_s(int32_t a, int32_t b) {
  return b == 0 || (a == INT32_MIN && b == -1) ? a : a % b;
}

/* Unsigned arithmetic wraps by itself; only a zero divisor needs a fallback. */
#define RP_UNSIGNED(T) \
  static T safe_unary_minus_func_##T##_u(T a) { return (T)(0 - a); } \
  static T safe_add_func_##T##_u_u(T a, T b) { return (T)(a + b); } \
  static T safe_sub_func_##T##_u_u(T a, T b) { return (T)(a - b); } \
  static T safe_mul_func_##T##_u_u(T a, T b) { return (T)(a * b); } \
  static T safe_div_func_##T##_u_u(T a, T b) { return b == 0 ? a : (T)(a / b); } \
  static T safe_mod_func_##T##_u_u(T a, T b) { return b == 0 ? a : (T)(a % b); }

/* Shifts: the count must lie below the type's width (the target takes larger counts in
   different ways in different sequences), a signed operand must be non-negative and a
   left shift must not carry bits out of it. SUFFIX names the count's type: s int,
   u unsigned int. */
#define RP_SHIFT(T, K, HI, BITS, SUFFIX, C) \
  static T safe_lshift_func_##T##_##K##_##SUFFIX(T a, C n) { \
    return a < 0 || n < 0 || n >= BITS || a > (T)(HI >> n) ? a : (T)(a << n); } \
  static T safe_rshift_func_##T##_##K##_##SUFFIX(T a, C n) { \
    return a < 0 || n < 0 || n >= BITS ? a : (T)(a >> n); }

#define RP_SHIFTS(T, K, HI, BITS) RP_SHIFT(T, K, HI, BITS, s, int) RP_SHIFT(T, K, HI, BITS, u, unsigned int)

RP_NARROW_SIGNED(int8_t, INT8_MIN, INT8_MAX)
RP_NARROW_SIGNED(int16_t, INT16_MIN, INT16_MAX)
RP_UNSIGNED(uint8_t)
RP_UNSIGNED(uint16_t)
RP_UNSIGNED(uint32_t)
RP_SHIFTS(int8_t, s, INT8_MAX, 8)
RP_SHIFTS(int16_t, s, INT16_MAX, 16)
RP_SHIFTS(int32_t, s, INT32_MAX, 32)
RP_SHIFTS(uint8_t, u, UINT8_MAX, 8)
RP_SHIFTS(uint16_t, u, UINT16_MAX, 16)
RP_SHIFTS(uint32_t, u, UINT32_MAX, 32)

/* The checksum: every global value is folded in by rotating and adding. */
uint32_t rand_sum;
static void rand_fold(uint32_t v) { rand_sum = ((rand_sum << 3) | (rand_sum >> 29)) + v; }

#define platform_main_begin() (rand_sum = 0)
#define crc32_gentab() ((void)0)
#define transparent_crc(value, name, show) rand_fold((uint32_t)(value))
#define platform_main_end(sum, show) ((void)0)
#define crc32_context rand_sum

#endif
