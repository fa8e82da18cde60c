// Rules and costs of the conversions and of the floating-point ordering comparisons: counts,
// the widening laws, and the narrowings whose cost reads the sub-operator or a constant.
#include "rules_util.h"

namespace {

using namespace rules_test;

using RulesConvert = RuleTest;
using RulesConvertTrees = RuleTest;

TEST_F(RulesConvert, Counts) {
  const std::set<std::string> widening = {"I_C8TO16S",  "I_C8TO24S",  "I_C8TO32S",  "I_C16TO24S",
                                          "I_C16TO32S", "I_C24TO32S", "I_C8TO16U",  "I_C8TO24U",
                                          "I_C8TO32U",  "I_C16TO24U", "I_C16TO32U", "I_C24TO32U"};
  const std::set<std::string> narrowing = {"I_C16TO8", "I_C24TO8", "I_C32TO8", "I_C24TO16", "I_C32TO16", "I_C32TO24"};
  const std::set<std::string> floating = {"I_C8UTOF",  "I_C8STOF",  "I_C16UTOF", "I_C16STOF", "I_C24UTOF",
                                          "I_C24STOF", "I_C32UTOF", "I_C32STOF", "I_CFTO8",   "I_CFTO16",
                                          "I_CFTO24",  "I_CFTO32",  "I_LTF",     "I_GTF"};
  std::set<std::string> all = widening;
  all.insert(narrowing.begin(), narrowing.end());
  all.insert(floating.begin(), floating.end());
  EXPECT_EQ(census(all).rules.size(), 141u);
  EXPECT_EQ(keys(census(all).by_root), all);

  Census w = census(widening);
  EXPECT_EQ(w.rules.size(), 39u);
  EXPECT_EQ(w.by_root, (std::map<std::string, int>{{"I_C8TO16S", 5},
                                                   {"I_C8TO24S", 4},
                                                   {"I_C8TO32S", 4},
                                                   {"I_C16TO24S", 2},
                                                   {"I_C16TO32S", 2},
                                                   {"I_C24TO32S", 2},
                                                   {"I_C8TO16U", 3},
                                                   {"I_C8TO24U", 4},
                                                   {"I_C8TO32U", 4},
                                                   {"I_C16TO24U", 3},
                                                   {"I_C16TO32U", 3},
                                                   {"I_C24TO32U", 3}}));
  // 48 plain narrowings (381 to 428) and 38 of a computed value.
  Census n = census(narrowing);
  EXPECT_EQ(n.rules.size(), 86u);
  EXPECT_EQ(
      n.by_root,
      (std::map<std::string, int>{
          {"I_C16TO8", 47}, {"I_C24TO8", 7}, {"I_C32TO8", 10}, {"I_C24TO16", 7}, {"I_C32TO16", 8}, {"I_C32TO24", 7}}));
  int plain = 0;
  for (int r = 381; r <= 428; ++r) plain += narrowing.count(root_of(r));
  EXPECT_EQ(plain, 48);
  EXPECT_EQ(n.by_lhs,
            (std::map<std::string, int>{{"gcnst", 6},         {"icnst", 6},        {"prodl", 1},      {"rv16fsr0", 2},
                                        {"rv16tblptr", 2},    {"rv24fsr0", 1},     {"rv24tblptr", 1}, {"rv8fsr0", 3},
                                        {"rv8tblptr", 3},     {"s16ram8", 1},      {"s8ram8", 2},     {"v16ram16", 2},
                                        {"v16ram8", 2},       {"v16stk_i", 2},     {"v24ram16", 1},   {"v24ram8", 1},
                                        {"v24stk_i", 1},      {"v8ram16", 5},      {"v8ram8", 5},     {"v8stk_i", 5},
                                        {"vbitfoneram16", 2}, {"vbitfoneram8", 2}, {"wreg", 15},      {"wreg_Z", 15}}));
  Census f = census(floating);
  EXPECT_EQ(f.rules.size(), 16u);
  EXPECT_EQ(f.by_lhs, (std::map<std::string, int>{
                          {"marg32", 9}, {"marg8", 1}, {"marg16", 1}, {"marg24", 1}, {"wregZE", 2}, {"wreg", 2}}));
}

TEST_F(RulesConvertTrees, EdgeCases) {
  expect_all({
      // The low byte of a frame word plus one; any other sub-operator or constant leaves
      // rule 828 at the penalty, and the general form with a gcnst operand is the cheaper one.
      {"I_C16TO8(I_cop16=B_ADD(v16stk_i:0,I_CNST16=1))", {{"wreg_Z", 1, 828}}},
      {"I_C16TO8(I_cop16=B_ADD(v16stk_i:0,I_CNST16=0x10001))", {{"wreg_Z", 1, 828}}},
      {"I_C16TO8(I_cop16=B_OR(v16stk_i:0,I_CNST16=1))", {{"wreg_Z", 2, 826}}},
      {"I_C16TO8(I_cop16=B_ADD(v16stk_i:0,I_CNST16=2))", {{"wreg_Z", 2, 826}}},
      {"I_C16TO8(I_cop16=B_ADD(I_CNST16=1,v16stk_i:0))", {{"wreg_Z", 1, 829}}},
      {"I_C16TO8(I_cop16=B_XOR(I_CNST16=1,v16stk_i:3))", {{"wreg_Z", 5, 827}}},
      // The high byte as the low byte of a quotient by 256.
      {"I_C16TO8(I_DIV16U(v16ram8:2,I_CNST16=256))", {{"v8ram8", 2, 1199}}},
      {"I_C16TO8(I_DIV16U(v16ram8:0,I_CNST16=255))", {{"v8ram8", 10000, 1199}}},
      {"I_C16TO8(I_DIV16U(v16ram8:0,I_CNST16=512))", {{"v8ram8", 10000, 1199}}},
      {"I_C16TO8(I_DIV16S(v16stk_i:0,I_CNST16=256))", {{"v8stk_i", 0, 1195}}},
      // The low byte of a masked 32-bit value: only the low byte of the mask is read.
      {"I_C32TO8(I_cop32=B_AND(v32ram8:0,I_CNST32=255))", {{"wreg", 1, 1354}}},
      {"I_C32TO8(I_cop32=B_AND(v32ram8:0,I_CNST32=-1))", {{"wreg", 1, 1354}}},
      {"I_C32TO8(I_cop32=B_AND(v32ram16:0,I_CNST32=0x123400FF))", {{"wreg", 2, 1355}}},
      // Otherwise 1000, not 10000 (the operation itself left deriving nothing else).
      {"I_C32TO8(I_cop32=B_AND!(v32ram8:0,I_CNST32=0xFE))", {{"wreg", 1000, 1354}}},
      {"I_C32TO8(I_cop32=B_OR!(v32ram8:0,I_CNST32=255))", {{"wreg", 1000, 1354}}},
      {"I_C32TO8(I_cop32=B_OR!(v32ram16:1,I_CNST32=255))", {{"wreg", 1001, 1355}}},
      // The low byte of a word complement.
      {"I_C16TO8(I_COM16(v16ram16:1))", {{"wreg", 3, 3523}}},
      // Sign extension from WREG and from a value in place.
      {"I_C8TO16S(wreg:2)", {{"rv16ram8", 7, 444}, {"rv16ram16", 8, 445}, {"rv16stk_i", 6, 446}}},
      {"I_C8TO24S(rv8ram16:0)", {{"rv24ram16", 6, 452}}},
      {"I_C16TO32S(rv16ram8:1)", {{"rv32ram8", 6, 459}}},
      // Zero extension: 24-bit classes, and no 16-bit value class, from an I_C8TO16U.
      {"I_C8TO16U(rv8ram8:0)", {{"rv24ram8", 1, 430}, {"rv16ram8", kNone, 0}, {"wregZE", kNone, 0}}},
      {"I_C8TO16U(wreg:1)", {{"wregZE", 1, 429}}},
      {"I_C24TO32U(marg24:3)", {{"marg32", 4, 4257}}},
      // Floating point: 2 over the operands, the wregZE rule first.
      {"I_LTF(marg32:1,marg32:2)", {{"wregZE", 5, 4312}}},
      {"I_GTF(marg32:0,marg32:0)", {{"wregZE", 2, 4313}}},
      {"I_CFTO8(marg32:4)", {{"marg8", 6, 4304}}},
      {"I_C16STOF(marg16:0)", {{"marg32", 2, 4298}}},
  });
}

}  // namespace
