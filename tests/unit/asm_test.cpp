/*
 * Checks how constant inline-assembly expressions are folded and how an operand is split into a
 * symbol and an offset, on expression trees built by hand. Small builders make the constant,
 * operator and identifier nodes. One path folds a tree with stdout captured, so a case can compare
 * both the value and the diagnostics, and frees the tree afterwards. The other path turns a tree
 * into an operand record and checks its name and value.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/asm.h"
#include "frontend/pcodehl.h"
#include "support/cerror.h"
#include "support/state.h"

namespace {

// The value is stored as its 32-bit pattern, and `code` decides how it is read back: the word 0xFF
// folds to -1 as CONST_S8 and to 255 as CONST_U8.
pcodehl_t *num(int32_t v, int code = CONST_S32) {
  pcodehl_t *n = new_pcodehl(H_CNST, nullptr, nullptr, 1, "t.c");
  n->data.cnst.code = code;
  n->data.cnst.value.word = static_cast<uint32_t>(v);
  return n;
}
pcodehl_t *op(int opcode, pcodehl_t *a, pcodehl_t *b = nullptr) {
  return new_pcodehl(opcode, a, b, 1, "t.c");
}
pcodehl_t *ident(const char *name) {
  pcodehl_t *n = op(H_IDENT, nullptr);
  n->data.name = strdup(name);
  return n;
}

// The folded value and the messages it printed; the expression is freed.
std::pair<int32_t, std::string> fold(pcodehl_t *e) {
  cerror_reset();
  error_level = 2;
  // Capture spans the folding call alone, so an empty string means that folding itself printed
  // nothing.
  testing::internal::CaptureStdout();
  int32_t v = s_compute_asm_constant(e);
  std::string out = testing::internal::GetCapturedStdout();
  hl_free_ast(e);
  return {v, out};
}

// Shift counts act modulo 32: 33 shifts by 1, giving 2, and -1 shifts by 31, giving INT32_MIN.
// Sums, products and negation wrap. INT32_MIN / -1 and its remainder have fixed results here,
// although the same C++ expression is undefined. The division by zero behind `0 &&` and `1 ||`
// must stay silent.
TEST(AsmFolding, ThirtyTwoBitSignedArithmetic) {
  struct {
    const char *what;
    pcodehl_t *e;
    int32_t value;
  } cases[] = {
      {"1 << 33", op(H_SHL, num(1), num(33)), 2},
      {"1 << -1", op(H_SHL, num(1), num(-1)), INT32_MIN},
      {"-8 >> 1", op(H_SHR, op(H_MINUS, num(8)), num(1)), -4},
      {"-1 >> 40", op(H_SHR, num(-1), num(40)), -1},
      {"0x40000000 >> 30", op(H_SHR, num(0x40000000), num(30)), 1},
      {"INT32_MAX + 1", op(H_ADD, num(INT32_MAX), num(1)), INT32_MIN},
      {"INT32_MIN - 1", op(H_SUB, num(INT32_MIN), num(1)), INT32_MAX},
      {"0x10000 * 0x10000", op(H_MUL, num(0x10000), num(0x10000)), 0},
      {"-INT32_MIN", op(H_MINUS, num(INT32_MIN)), INT32_MIN},
      {"-7 / 2", op(H_DIV, num(-7), num(2)), -3},
      {"-7 % 2", op(H_MOD, num(-7), num(2)), -1},
      {"INT32_MIN / -1", op(H_DIV, num(INT32_MIN), num(-1)), INT32_MIN},
      {"INT32_MIN % -1", op(H_MOD, num(INT32_MIN), num(-1)), 0},
      {"~0 ^ 5 | 8 & 12", op(H_BOR, op(H_BXOR, op(H_BNOT, num(0)), num(5)), op(H_BAND, num(8), num(12))), -6 | 8},
      {"!5 + +3", op(H_ADD, op(H_LNOT, num(5)), op(H_PLUS, num(3))), 3},
      {"comparisons", op(H_ADD, op(H_ADD, op(H_LT, num(-1), num(0)), op(H_GTE, num(2), num(2))),
                         op(H_ADD, op(H_NE, num(1), num(1)), op(H_EQ, num(4), num(4)))), 3},
      {"5 > 4 <= 0", op(H_LTE, op(H_GT, num(5), num(4)), num(0)), 0},
      {"0 && 1/0", op(H_LAND, num(0), op(H_DIV, num(1), num(0))), 0},
      {"1 || 1/0", op(H_LOR, num(1), op(H_DIV, num(1), num(0))), 1},
      {"2 && 3", op(H_LAND, num(2), num(3)), 1},
      {"(cast) 0xFF as S8", op(H_CAST, num(0xFF, CONST_S8)), -1},
      {"0xFF as U8", num(0xFF, CONST_U8), 255},
  };
  // fold() frees the tree it is given, so a table entry can be folded only once.
  for (auto &c : cases) {
    auto [value, out] = fold(c.e);
    EXPECT_EQ(value, c.value) << c.what;
    EXPECT_EQ(out, "") << c.what;
  }
}

// The fault replaces only the operand it occurs in, and the rest is still computed: 2 + f() gives
// 2 + 0 = 2, and 3 * x gives 3 * 0 = 0.
TEST(AsmFolding, FaultsAreReportedAndCountAsZero) {
  pcodehl_t *str = op(H_STRING, nullptr);
  str->data.str = strdup("s");
  struct {
    pcodehl_t *e;
    int32_t value;
    const char *message;
  } cases[] = {
      {op(H_DIV, num(5), num(0)), 0, "[1104] division by zero in constant expression"},
      {op(H_MOD, num(5), num(0)), 0, "[1104] division by zero in constant expression"},
      {op(H_ADD, num(2), op(H_CALL, ident("f"), op(H_NOP, nullptr))), 2,
       "[1253] constant operand expected"},
      {str, 0, "[1253] constant operand expected"},
      {op(H_MUL, num(3), ident("x")), 0, "[1253] constant operand expected"},
  };
  for (auto &c : cases) {
    auto [value, out] = fold(c.e);
    EXPECT_EQ(value, c.value) << c.message;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

// Casts around the expression are looked through and the constant part is folded with its sign: x
// - 2 * 4 yields the name x and the value -8. Without a symbol the name is null and the value is
// the whole result.
TEST(AsmFolding, OperandsNameASymbolAndAnOffset) {
  struct {
    pcodehl_t *e;
    const char *name;
    long value;
  } cases[] = {
      {ident("x"), "x", 0},
      {op(H_ADD, ident("x"), num(3)), "x", 3},
      {op(H_SUB, ident("x"), num(3)), "x", -3},
      {op(H_CAST, op(H_SUB, ident("x"), op(H_MUL, num(2), num(4)))), "x", -8},
      {op(H_SUB, num(10), num(3)), nullptr, 7},
      {op(H_CAST, op(H_CAST, num(1))), nullptr, 1},
  };
  for (auto &c : cases) {
    asm_operand_t *operand = asm_operand(c.e);
    if (c.name == nullptr) EXPECT_EQ(operand->name, nullptr);
    else EXPECT_STREQ(operand->name, c.name);
    EXPECT_EQ(operand->value, c.value);
    free_asm_operands(operand);
  }
}

}  // namespace
