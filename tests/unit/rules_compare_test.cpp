// Rules and costs of the integer comparisons at 8, 16, 24 and 32 bits and of the float
// equality: how many rules each operator roots, and what the trees that matter record. A value
// operand stands in at cost 3 (a stand-in leaf deriving that class alone), so a recorded total
// is 3 per such operand plus the rule's own cost; constants are labelled as the grammar labels
// them (icnst and gcnst at 0, wreg at 1, wregZE at 1 up to 0xFF).
#include <gtest/gtest.h>

#include "rules_util.h"

namespace {

using namespace rules_test;

using CompareRules = RuleTest;

TEST_F(CompareRules, RulesPerOperator) {
  struct {
    const char *op;
    int from, to;  // every rule of the operator, and only those, in this range
    size_t count;
  } ops[] = {
      {"I_LT8U", 1564, 1584, 21},  {"I_GT8U", 1606, 1627, 22},  {"I_LT8S", 1540, 1563, 24},
      {"I_GT8S", 1585, 1605, 21},  {"I_EQ8", 1628, 1642, 15},   {"I_LT16U", 1654, 1712, 59},
      {"I_GT16U", 1771, 1830, 60}, {"I_LT16S", 1713, 1770, 58}, {"I_GT16S", 1831, 1886, 56},
      {"I_EQ16", 1887, 1944, 58},  {"I_LT24U", 1979, 2015, 37}, {"I_GT24U", 2046, 2082, 37},
      {"I_LT24S", 2016, 2045, 30}, {"I_GT24S", 2083, 2113, 31}, {"I_EQ24", 2114, 2150, 37},
      {"I_LT32U", 2165, 2207, 43}, {"I_GT32U", 2244, 2286, 43}, {"I_LT32S", 2208, 2243, 36},
      {"I_GT32S", 2287, 2321, 35}, {"I_EQ32", 2322, 2364, 43}};
  for (auto &o : ops) {
    EXPECT_EQ(rules_rooted_at(o.op), range(o.from, o.to)) << o.op;
    EXPECT_EQ(rules_rooted_at(o.op).size(), o.count) << o.op;
  }
  EXPECT_EQ(rules_rooted_at("I_EQF"), (std::vector<int>{4314, 4317}));
  EXPECT_STREQ(_string[4314], "wregZE: I_EQF(marg32,marg32)");
  EXPECT_STREQ(_string[4317], "wreg: I_EQF(marg32,marg32)");
}

// The comparisons derive condition classes only; most are the bncarry and bzero cells of the
// operand tables, the rest the constant-leaf rules.
TEST_F(CompareRules, ConditionClassesPerWidth) {
  EXPECT_EQ(lhs_counts(1540, 1642),
            (std::map<std::string, int>{{"bcarry", 6}, {"bncarry", 79}, {"bnzero", 3}, {"bzero", 15}}));
  EXPECT_EQ(lhs_counts(1654, 1944),
            (std::map<std::string, int>{{"bcarry", 5}, {"bncarry", 226}, {"bnzero", 2}, {"bzero", 58}}));
  EXPECT_EQ(lhs_counts(1979, 2150),
            (std::map<std::string, int>{{"bcarry", 4}, {"bncarry", 128}, {"bnzero", 3}, {"bzero", 37}}));
  EXPECT_EQ(lhs_counts(2165, 2364),
            (std::map<std::string, int>{{"bcarry", 4}, {"bncarry", 150}, {"bnzero", 3}, {"bzero", 43}}));
  // The cells name their rules' texts: left side by operator, pattern by row.
  EXPECT_STREQ(_string[1564], "bncarry: I_LT8U(v8ram8,wreg)");
  EXPECT_STREQ(_string[1628], "bzero: I_EQ8(v8ram8,wreg)");
  EXPECT_STREQ(_string[1677], "bncarry: I_LT16U(I_C8TO16U(v8ram16),v16ram16)");
  EXPECT_STREQ(_string[2147], "bzero: I_EQ24(v24stk_i,I_C8TO24S(wreg))");
  // 1910 repeats 1891; 1893/1894 and 1943/1944 share their texts.
  EXPECT_STREQ(_string[1910], _string[1891]);
  EXPECT_STREQ(_string[1893], _string[1894]);
  EXPECT_STREQ(_string[1943], _string[1944]);
}

TEST_F(CompareRules, EightBit) {
  const Kid slot = cls(NT_v8stk_i, 3), banked = cls(NT_v8ram16, 3), access = cls(NT_v8ram8, 3);
  const Kid k0 = cnst(I_CNST8, 0), k1 = cnst(I_CNST8, 1);
  check_cases({
      // x < 0 unsigned is never true (1583); as bncarry, 1567 over the constant in wreg ties
      // with 1581 over it as gcnst (3 + 2) and, tried first, stands.
      {I_LT8U, slot, k0, NT_bcarry, 4, 1583},
      {I_LT8U, slot, k0, NT_bncarry, 5, 1567},
      {I_LT8U, slot, cnst(I_CNST8, 5), NT_bcarry, 6, 1526},  // 1583 at 10003; chain from bncarry
      {I_GT8U, k0, slot, NT_bcarry, 4, 1627},
      {I_GT8S, k0, slot, NT_bcarry, 4, 1603},
      {I_GT8U, slot, k0, NT_bnzero, 4, 1626},
      {I_LT8S, banked, k0, NT_bcarry, 5, 1540},
      {I_LT8S, banked, k0, NT_bnzero, 6, 1544},
      {I_LT8S, access, k0, NT_bcarry, 4, 1541},
      // 0x80 is not 0: the zero-only rules stand at their penalty or lose to the gcnst rows.
      {I_GT8U, slot, cnst(I_CNST8, 0x80), NT_bnzero, 10003, 1626},
      {I_LT8S, slot, cnst(I_CNST8, 0x80), NT_bncarry, 10, 1562},
      {I_LT8S, slot, cnst(I_CNST8, 0x80), NT_bcarry, 11, 1526},
      {I_GT8S, cnst(I_CNST8, 0x80), slot, NT_bcarry, 11, 1526},  // 1603 at 10003
      // x == 1 in banked memory: 1639 beats 1629 over the constant in wreg (3 + 1 + 2).
      {I_EQ8, banked, k1, NT_bzero, 5, 1639},
      {I_EQ8, k1, slot, NT_bzero, 4, 1642},
      {I_EQ8, banked, k0, NT_bzero, 6, 1629},
      {I_EQ8, banked, cnst(I_CNST8, 255), NT_bzero, 6, 1629},
      // Operand tables.
      {I_LT8U, access, cls(NT_wreg, 3), NT_bncarry, 7, 1564},
      {I_GT8U, access, cls(NT_wreg, 3), NT_bncarry, 8, 1606},
      {I_LT8S, access, cls(NT_wreg, 3), NT_bncarry, 13, 1542},
      {I_LT8S, slot, cls(NT_gcnst, 3), NT_bncarry, 13, 1562},
      {I_LT8S, cls(NT_gcnst, 3), slot, NT_bncarry, 12, 1563},
      {I_GT8S, slot, cls(NT_gcnst, 3), NT_bncarry, 12, 1604},
      {I_GT8S, cls(NT_gcnst, 3), slot, NT_bncarry, 13, 1605},
      {I_LT8U, cls(NT_rv8tblptr, 3), slot, NT_bncarry, 9, 1574},
  });
}

TEST_F(CompareRules, SixteenBit) {
  const Kid access = cls(NT_v16ram8, 3), banked = cls(NT_v16ram16, 3), slot = cls(NT_v16stk_i, 3);
  const Kid fsr0 = cls(NT_rv16fsr0, 3), marg = cls(NT_marg16, 3);
  auto k = [](uint32_t v) { return cnst(I_CNST16, v); };
  check_cases({
      // x == k costs 3 plus the non-zero bytes of k (1895); the gcnst row (1899, 5) comes later
      // and at two non-zero bytes offers the same total.
      {I_EQ16, access, k(0x0100), NT_bzero, 7, 1895},
      {I_EQ16, access, k(0x0000), NT_bzero, 6, 1895},
      {I_EQ16, access, k(0x1234), NT_bzero, 8, 1895},
      {I_EQ16, fsr0, k(0x0012), NT_bzero, 7, 1896},
      {I_EQ16, banked, k(0xFFFF), NT_bzero, 7, 1893},
      {I_EQ16, banked, k(0x0000), NT_bzero, 7, 1894},
      {I_EQ16, banked, k(0x1200), NT_bzero, 8, 1894},
      {I_EQ16, slot, k(0xFFFF), NT_bzero, 6, 1943},
      // 0x00FF fits wregZE (cost 1): 1941 reaches 3 + 1 + 3 before 1944 offers the same.
      {I_EQ16, slot, k(0x00FF), NT_bzero, 7, 1941},
      {I_EQ16, slot, k(0x0F00), NT_bzero, 7, 1944},
      // x > k through FSR0, whatever k.
      {I_GT16U, fsr0, k(0), NT_bncarry, 8, 1777},
      {I_GT16U, fsr0, k(0xBEEF), NT_bncarry, 8, 1777},
      {I_LT16U, slot, k(0), NT_bcarry, 4, 1711},
      {I_LT16U, slot, k(1), NT_bcarry, 8, 1526},
      {I_LT16U, k(0), slot, NT_bnzero, 5, 1712},
      {I_LT16S, banked, k(0), NT_bcarry, 5, 1722},
      {I_LT16S, slot, k(0), NT_bcarry, 4, 1770},
      {I_LT16S, slot, k(0x8000), NT_bncarry, 12, 1768},
      {I_LT16S, slot, k(0x8000), NT_bcarry, 13, 1526},
      {I_GT16S, k(0), slot, NT_bcarry, 4, 1886},
      // 1910 has 1891's text and cost and never improves on it.
      {I_EQ16, access, slot, NT_bzero, 11, 1891},
      {I_LT16U, over(I_C8TO16U, NT_v8ram16, 3), banked, NT_bncarry, 13, 1677},
      {I_GT16U, over(I_C8TO16U, NT_v8ram16, 3), banked, NT_bncarry, 12, 1799},
      {I_LT16S, slot, over(I_C8TO16S, NT_wreg, 3), NT_bncarry, 17, 1766},
      {I_EQ16, over(I_C8TO16S, NT_v8stk_i, 3), cls(NT_rv16tblptr, 3), NT_bzero, 15, 1933},
      {I_LT16U, slot, marg, NT_bncarry, 12, 1667},
      {I_LT16U, marg, slot, NT_bncarry, 13, 1668},
      {I_GT16U, slot, marg, NT_bncarry, 13, 1785},
      {I_GT16U, marg, slot, NT_bncarry, 12, 1786},
      {I_LT16S, cls(NT_wregC, 3), slot, NT_bncarry, 16, 1739},
  });
}

TEST_F(CompareRules, TwentyFourAndThirtyTwoBit) {
  const Kid slot24 = cls(NT_v24stk_i, 3), slot32 = cls(NT_v32stk_i, 3);
  check_cases({
      {I_LT24U, slot24, cnst(I_CNST24, 0), NT_bcarry, 4, 2014},
      {I_LT24U, slot24, cnst(I_CNST24, 0x10000), NT_bncarry, 9, 2010},
      {I_LT24U, slot24, cnst(I_CNST24, 0x10000), NT_bcarry, 10, 1526},
      {I_LT24U, cnst(I_CNST24, 0), slot24, NT_bnzero, 6, 2015},
      {I_LT32U, cnst(I_CNST32, 0), slot32, NT_bnzero, 7, 2197},
      {I_LT24S, cls(NT_v24ram16, 3), cnst(I_CNST24, 0), NT_bnzero, 5, 2027},
      {I_LT32S, cls(NT_v32ram16, 3), cnst(I_CNST32, 0), NT_bnzero, 5, 2243},
      {I_LT24S, slot24, cnst(I_CNST24, 0), NT_bcarry, 4, 2041},
      {I_LT32S, slot32, cnst(I_CNST32, 0), NT_bcarry, 4, 2231},
      {I_GT24S, cnst(I_CNST24, 0), slot24, NT_bcarry, 4, 2109},
      {I_GT32U, slot32, cnst(I_CNST32, 0x80000000u), NT_bnzero, 10003, 2285},
      {I_GT32U, slot32, cnst(I_CNST32, 0x80000000u), NT_bncarry, 11, 2281},
      {I_GT32U, slot32, cnst(I_CNST32, 0), NT_bnzero, 7, 2285},
      {I_GT24U, cls(NT_rv24fsr0, 3), cls(NT_icnst, 3), NT_bncarry, 13, 2064},
      {I_LT24U, cls(NT_rv24fsr0, 3), cls(NT_icnst, 3), NT_bncarry, 12, 1993},
      {I_LT32S, cls(NT_v32ram16, 3), cls(NT_v32ram16, 3), NT_bncarry, 29, 2211},
      {I_GT32S, cls(NT_v32ram16, 3), cls(NT_v32ram16, 3), NT_bncarry, 25, 2290},
      {I_EQ24, slot24, cls(NT_v24ram8, 3), NT_bzero, 15, 2135},
      {I_EQ24, slot24, cls(NT_v24ram16, 3), NT_bzero, 15, 2137},
      {I_EQ32, over(I_C8TO32S, NT_wreg, 3), slot32, NT_bzero, 19, 2362},
      {I_LT24S, slot24, over(I_C8TO24S, NT_wreg, 3), NT_bncarry, 20, 2042},
      {I_EQF, cls(NT_marg32, 3), cls(NT_marg32, 4), NT_wregZE, 9, 4314},
      {I_EQF, cls(NT_marg32, 3), cls(NT_marg32, 4), NT_wreg, 9, 4317},
  });
}

}  // namespace
