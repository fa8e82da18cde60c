// Rules and costs of the shifts at 8, 16, 24 and 32 bits, plain and compound: how many rules
// each operator roots, which count each per-count rule serves, and what the trees that matter
// record. Value operands stand in at cost 3 (a leaf deriving that class alone); counts are
// constant leaves labelled as the grammar labels them (icnst 0, wreg 1).
#include <gtest/gtest.h>

#include "rules_util.h"

namespace {

using namespace rules_test;

using ShiftRules = RuleTest;

TEST_F(ShiftRules, RulesPerOperator) {
  EXPECT_EQ(rules_rooted_at("I_SHL8"), range(2875, 2900));
  EXPECT_EQ(rules_rooted_at("I_SHR8"), range(2903, 2938));
  EXPECT_EQ(rules_rooted_at("I_SHL8A"), join({{2901}, range(2939, 2955)}));
  EXPECT_EQ(rules_rooted_at("I_SHR8A"), join({{2902}, range(2956, 2972)}));
  const struct {
    const char *op;
    int from, to;
  } ops[] = {{"I_SHL16", 2982, 3229},  {"I_SHR16", 3230, 3460},  {"I_SHL16A", 3461, 3488},
             {"I_SHR16A", 3489, 3519}, {"I_SHL24", 3538, 3553},  {"I_SHR24", 3554, 3569},
             {"I_SHL24A", 3570, 3581}, {"I_SHR24A", 3582, 3593}, {"I_SHL32", 3596, 3612},
             {"I_SHR32", 3613, 3631},  {"I_SHL32A", 3632, 3642}, {"I_SHR32A", 3643, 3656}};
  for (auto &o : ops) EXPECT_EQ(rules_rooted_at(o.op), range(o.from, o.to)) << o.op;
  EXPECT_EQ(rules_rooted_at("I_SHL16").size(), 248u);
  EXPECT_EQ(rules_rooted_at("I_SHR16").size(), 231u);
}

TEST_F(ShiftRules, ClassesAndRepeatedTexts) {
  EXPECT_EQ(lhs_counts(2875, 2972),
            (std::map<std::string, int>{{"prodl", 1}, {"rv8fsr0", 8}, {"stmt", 2}, {"tablat", 8}, {"v8ram16", 4},
                                        {"v8ram8", 4}, {"v8stk_i", 2}, {"wreg", 31}, {"wreg_Z", 38}}));
  EXPECT_EQ(lhs_counts(2982, 3519),
            (std::map<std::string, int>{{"prod", 1}, {"rv16fsr0", 6}, {"rv16ram16", 94}, {"rv16ram8", 98},
                                        {"rv16stk_i", 286}, {"rv16tblptr", 6}, {"v16ram16", 6}, {"v16ram8", 5},
                                        {"v16stk_i", 36}}));
  // A shift by a constant is spelled out one rule per count: 22 texts stand under 16 numbers.
  std::map<std::string, int> copies;
  for (int r = 2875; r <= 3656; ++r)
    if (_string[r] != nullptr && root_of(r).compare(0, 4, "I_SH") == 0) ++copies[_string[r]];
  std::map<int, int> groups;
  for (auto &[text, n] : copies) ++groups[n];
  EXPECT_EQ(groups[16], 22);
  EXPECT_EQ(copies["rv16stk_i: I_SHL16(wregZE,I_CNST8)"], 10);
  EXPECT_EQ(copies["rv16stk_i: I_SHR16(wregZE,I_CNST8)"], 8);
  EXPECT_EQ(copies["rv16ram8: I_SHL16(rv16ram8,I_CNST8)"], 13);  // count 10 reads rv16ram16
  EXPECT_EQ(copies["wreg: I_SHR8(wreg,I_CNST8)"], 3);
  // The right-shift twins of the compound and wide shifts.
  for (int r : range(3538, 3553)) {
    std::string t = _string[r];
    EXPECT_EQ(t.replace(t.find("I_SHL24"), 7, "I_SHR24"), _string[r + 16]) << r;
  }
}

// A per-count family: rule first + (count - low) serves each count from low up to open - 1, and
// the rule after those serves every count from open on. A count it does not serve leaves every
// rule of the family at its penalty.
struct Family {
  int op;
  Kid value;
  int nt, first, low, open;
};

int served_by(const Family &f, int count) {
  if (count >= f.open) return f.first + f.open - f.low;
  return count >= f.low ? f.first + count - f.low : 0;
}

TEST_F(ShiftRules, EachCountHasItsRule) {
  const Kid pstk = over(I_IND16RAM16, NT_pstk_i, 3);
  const Family families[] = {
      {I_SHL16, cls(NT_wregZE, 3), NT_rv16stk_i, 3056, 7, 16},
      {I_SHL16, cls(NT_rv16stk_i, 3), NT_rv16stk_i, 3066, 1, 16},
      {I_SHL16, cls(NT_v16stk_i, 3), NT_rv16stk_i, 3082, 1, 16},
      {I_SHL16, cls(NT_marg16, 3), NT_rv16stk_i, 3098, 1, 16},
      {I_SHL16, cls(NT_rv16fsr0, 3), NT_rv16stk_i, 3114, 1, 16},
      {I_SHL16, cls(NT_rv16tblptr, 3), NT_rv16stk_i, 3130, 1, 16},
      {I_SHL16, cls(NT_s16ram8, 3), NT_rv16stk_i, 3146, 1, 16},
      {I_SHL16, cls(NT_v16ram8, 3), NT_rv16stk_i, 3162, 1, 16},
      {I_SHL16, cls(NT_v16ram16, 3), NT_rv16stk_i, 3178, 1, 16},
      {I_SHL16, cls(NT_v16stk_i, 3), NT_rv16ram8, 3196, 1, 16},
      {I_SHL16, cls(NT_v16stk_i, 3), NT_rv16ram16, 3214, 1, 16},
      {I_SHR16, cls(NT_wregZE, 3), NT_rv16stk_i, 3289, 1, 8},
      {I_SHR16, cls(NT_rv16stk_i, 3), NT_rv16stk_i, 3297, 1, 16},
      {I_SHR16, cls(NT_v16stk_i, 3), NT_rv16stk_i, 3313, 1, 16},
      {I_SHR16, cls(NT_marg16, 3), NT_rv16stk_i, 3329, 1, 16},
      {I_SHR16, cls(NT_rv16fsr0, 3), NT_rv16stk_i, 3345, 1, 16},
      {I_SHR16, cls(NT_rv16tblptr, 3), NT_rv16stk_i, 3361, 1, 16},
      {I_SHR16, cls(NT_s16ram8, 3), NT_rv16stk_i, 3377, 1, 16},
      {I_SHR16, cls(NT_v16ram8, 3), NT_rv16stk_i, 3393, 1, 16},
      {I_SHR16, cls(NT_v16ram16, 3), NT_rv16stk_i, 3409, 1, 16},
      {I_SHR16, cls(NT_v16stk_i, 3), NT_rv16ram8, 3427, 1, 16},
      {I_SHR16, cls(NT_v16stk_i, 3), NT_rv16ram16, 3445, 1, 16},
      {I_SHL16A, pstk, NT_v16stk_i, 3473, 1, 16},
      {I_SHR16A, pstk, NT_v16stk_i, 3504, 1, 16},
  };
  for (const Family &f : families) {
    int last = served_by(f, 255);
    for (int count : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 100, 255}) {
      pcodell_t *p = labelled(f.op, f.value, cnst(I_CNST8, count));
      int rule = _rule(p->state, f.nt), cost = p->state->cost[f.nt];
      SCOPED_TRACE("family " + std::to_string(f.first) + ", count " + std::to_string(count));
      if (int want = served_by(f, count)) {
        EXPECT_EQ(rule, want);
        EXPECT_LT(cost, 3 + 20);
      } else {
        EXPECT_TRUE(rule < f.first || rule > last || cost >= 10000) << rule << " at " << cost;
      }
    }
  }
}

// The in-memory columns of the 16-bit shifts name their counts one by one.
TEST_F(ShiftRules, InMemoryShiftCounts) {
  struct {
    int op;
    Kid value;
    int nt;
    std::map<int, int> rule_of_count;
  } columns[] = {
      {I_SHL16, cls(NT_rv16ram8, 3), NT_rv16ram8,
       {{0, 2988}, {1, 2990}, {2, 2992}, {3, 2994}, {7, 2996}, {8, 2998}, {9, 3004}, {11, 3012},
        {12, 3018}, {13, 3024}, {14, 3030}, {15, 3036}, {16, 3042}}},
      {I_SHL16, cls(NT_v16ram16, 3), NT_rv16ram16,
       {{8, 3003}, {9, 3007}, {10, 3011}, {11, 3017}, {12, 3023}, {13, 3029}, {14, 3035}, {15, 3041}}},
      {I_SHR16, cls(NT_rv16ram16, 3), NT_rv16ram16,
       {{0, 3234}, {1, 3236}, {2, 3238}, {7, 3240}, {8, 3242}, {9, 3246}, {10, 3250}, {11, 3254},
        {12, 3260}, {13, 3266}, {14, 3272}, {15, 3278}}},
  };
  for (auto &c : columns)
    for (int count = 0; count <= 17; ++count) {
      pcodell_t *p = labelled(c.op, c.value, cnst(I_CNST8, count));
      SCOPED_TRACE("count " + std::to_string(count) + " of " + _ntname[c.nt]);
      int rule = _rule(p->state, c.nt), cost = p->state->cost[c.nt];
      auto it = c.rule_of_count.find(count);
      if (it != c.rule_of_count.end()) {
        EXPECT_EQ(rule, it->second);
        EXPECT_LT(cost, 10000);
      } else {
        bool column_rule = false;
        for (auto &[n, r] : c.rule_of_count) column_rule = column_rule || r == rule;
        EXPECT_TRUE(!column_rule || cost >= 10000) << rule << " at " << cost;
      }
    }
}

TEST_F(ShiftRules, EightBit) {
  const Kid w = cls(NT_wreg, 3);
  auto n = [](uint32_t count) { return cnst(I_CNST8, count); };
  check_cases({
      {I_SHL8, w, n(1), NT_wreg_Z, 4, 2887},
      {I_SHL8, w, n(2), NT_prodl, 4, 2886},  // any count, the count as icnst
      // prodl reaches wreg_Z through s8ram8 (0 + 1) before 2894 offers the same 5.
      {I_SHL8, w, n(4), NT_wreg_Z, 5, 122},
      {I_SHL8, cls(NT_v8stk_i, 3), n(4), NT_wreg_Z, 5, 2898},
      // Counts without a rule leave every count rule at its penalty (a bare count leaf keeps
      // the count-as-value rules out).
      {I_SHL8, cls(NT_v8stk_i, 3), bare_cnst(I_CNST8, 2), NT_wreg_Z, 10003, 2891},
      {I_SHL8, cls(NT_v8stk_i, 3), bare_cnst(I_CNST8, 200), NT_wreg_Z, 10003, 2891},
      {I_SHL8, cls(NT_v8ram16, 3), n(4), NT_wreg_Z, 6, 2897},
      {I_SHR8, w, n(5), NT_wreg, 6, 2925},  // 2934 repeats it at 4
      {I_SHR8, cls(NT_v8stk_i, 3), bare_cnst(I_CNST8, 6), NT_wreg_Z, 10003, 2917},
      {I_SHR8, cls(NT_v8stk_i, 3), bare_cnst(I_CNST8, 8), NT_wreg_Z, 10003, 2917},
      {I_SHR8, w, n(3), NT_wreg_Z, 7, 2931},
      {I_SHR8, cls(NT_v8stk_i, 3), n(7), NT_wreg_Z, 5, 2938},
      {I_SHR8, cls(NT_v8ram16, 3), n(5), NT_wreg_Z, 8, 2924},
      // Compound shifts cost what the in-place shift costs at the count, plus bank or table
      // access; counts of 8 or more cost nothing beyond that.
      {I_SHL8A, over(I_IND8RAM8, NT_pram8, 3), n(9), NT_v8ram8, 3, 2939},
      {I_SHL8A, over(I_IND8RAM8, NT_pram8, 3), n(3), NT_v8ram8, 7, 2939},
      {I_SHL8A, over(I_IND8RAM8, NT_pram8, 3), n(1), NT_v8ram8, 5, 2939},
      {I_SHR8A, over(I_IND8RAM16, NT_pram16, 3), n(7), NT_v8ram16, 7, 2958},
      {I_SHR8A, over(I_IND8RAM16, NT_pstk_i, 3), n(4), NT_v8stk_i, 6, 2960},
      {I_SHL8A, cls(NT_rv8fsr0, 3), n(6), NT_rv8fsr0, 7, 2944},
      {I_SHR8A, cls(NT_rv8tblptr, 3), n(255), NT_tablat, 5, 2969},
      {I_SHR8A, over(I_IND8RAM8, NT_pram8, 3), n(200), NT_v8ram8, 3, 2956},
      {I_SHL8A, over(I_IND8RAM16, NT_bitfoneram16, 3), n(0), NT_stmt, 5, 2901},
      {I_SHR8A, over(I_IND8RAM16, NT_bitfoneram16, 3), n(77), NT_stmt, 5, 2902},
      {I_SHL8A, cls(NT_rvbitftblptr, 3), cls(NT_v8ram8, 3), NT_wreg, 22, 2950},
      {I_SHR8A, cls(NT_rvbitftblptr, 3), cls(NT_v8ram8, 3), NT_wreg, 23, 2967},
      {I_SHR8A, cls(NT_rv8tblptr, 3), cls(NT_v8stk_i, 3), NT_tablat, 15, 2972},
  });
}

TEST_F(ShiftRules, SixteenBit) {
  auto n = [](uint32_t count) { return cnst(I_CNST8, count); };
  const Kid slot = cls(NT_v16stk_i, 3), ram16 = cls(NT_rv16ram16, 3);
  check_cases({
      {I_SHL16, slot, n(4), NT_rv16stk_i, 12, 3085},
      {I_SHL16, slot, n(9), NT_rv16stk_i, 7, 3090},
      {I_SHL16, slot, n(200), NT_rv16stk_i, 5, 3097},
      {I_SHL16, slot, n(0), NT_rv16stk_i, 14, 3050},  // no rule for 0: the count in wreg
      {I_SHR16, cls(NT_wregZE, 3), n(8), NT_rv16stk_i, 5, 3296},
      {I_SHR16, cls(NT_wregZE, 3), n(255), NT_rv16stk_i, 5, 3296},
      {I_SHR16, cls(NT_wregZE, 3), n(7), NT_rv16stk_i, 7, 3295},
      {I_SHL16, ram16, n(16), NT_rv16ram16, 6, 3043},
      {I_SHL16, ram16, n(17), NT_rv16ram16, 10003, 2989},
      {I_SHL16, cls(NT_rv16ram8, 3), n(0), NT_rv16ram8, 3, 2988},
      // Count 10 into access RAM reads its operand as rv16ram16.
      {I_SHL16, ram16, n(10), NT_rv16ram8, 10, 3008},
      {I_SHL16, ram16, n(10), NT_rv16ram16, 11, 3009},
      {I_SHL16, over(I_C8TO16U, NT_rv8ram8, 3), n(8), NT_rv16ram8, 6, 3000},
      // 1 << w: prod at 2; rv16ram8 at 2986's 7 loses to prod's chains (4, through rv16ram16,
      // whose chain rule the closure tries first).
      {I_SHL16, bare_cnst(I_CNST16, 1), cls(NT_wreg, 3), NT_prod, 5, 2987},
      {I_SHL16, bare_cnst(I_CNST16, 1), cls(NT_wreg, 3), NT_rv16ram8, 9, 117},
      {I_SHL16, bare_cnst(I_CNST16, 1), cls(NT_wreg, 3), NT_rv16ram16, 9, 3895},
      {I_SHL16, bare_cnst(I_CNST16, 2), cls(NT_wreg, 3), NT_prod, 10003, 2987},
      {I_SHL16, bare_cnst(I_CNST16, 257), cls(NT_wreg, 3), NT_rv16ram8, 10003, 2986},
      // Only the low byte of a word count is compared: 264 shifts by 8.
      {I_SHL16, cls(NT_wregZE, 3), cnst(I_CNST16, 264), NT_rv16ram8, 5, 3046},
      {I_SHL16, cls(NT_wregZE, 3), cnst(I_CNST16, 264), NT_rv16ram16, 6, 3047},
      {I_SHL16, cls(NT_wregZE, 3), cnst(I_CNST16, 12), NT_rv16ram16, 8, 3049},
      {I_SHR16, cls(NT_rv16ram8, 3), n(5), NT_rv16ram8, 13, 3232},
      {I_SHR16A, over(I_IND16RAM16, NT_pram16, 3), n(1), NT_v16ram16, 7, 3493},
      {I_SHR16A, over(I_IND16RAM16, NT_pram16, 3), n(2), NT_v16ram16, 8, 3495},
      {I_SHR16A, over(I_IND16RAM8, NT_pram8, 3), n(8), NT_v16ram8, 6, 3490},
      {I_SHL16A, over(I_IND16RAM8, NT_pram8, 3), n(8), NT_v16ram8, 6, 3462},
      {I_SHL16, cls(NT_marg16, 3), n(16), NT_rv16stk_i, 6, 3113},
      {I_SHR16, cls(NT_v16stk_i, 3), n(20), NT_rv16ram16, 5, 3460},
      {I_SHL16, cls(NT_v16stk_i, 3), n(20), NT_rv16ram16, 6, 3229},
  });
}

TEST_F(ShiftRules, TwentyFourAndThirtyTwoBit) {
  auto n = [](uint32_t count) { return cnst(I_CNST8, count); };
  const Kid banked32 = cls(NT_v32ram16, 3), fsr24 = cls(NT_rv24fsr0, 3), fsr32 = cls(NT_rv32fsr0, 3);
  const Kid slot8 = cls(NT_v8stk_i, 3);
  check_cases({
      {I_SHR32, banked32, n(16), NT_rv32ram8, 10, 3615},
      {I_SHR32, banked32, n(8), NT_rv32ram8, 11, 3616},
      {I_SHR32, banked32, n(24), NT_rv32ram8, 21, 3617},  // the count in wreg
      {I_SHR32A, over(I_IND32RAM8, NT_pram8, 3), n(8), NT_v32ram8, 10, 3647},
      {I_SHR32A, over(I_IND32RAM8, NT_pram8, 3), n(9), NT_v32ram8, 11, 3644},
      {I_SHR32A, over(I_IND32RAM16, NT_pram16, 3), n(8), NT_v32ram16, 11, 3646},
      {I_SHL24A, fsr24, slot8, NT_rv24fsr0, 15, 3576},
      {I_SHR24A, fsr24, slot8, NT_rv24fsr0, 17, 3588},
      // 3604 offers rv32ram8 at 24; 3605's rv32ram16 reaches it for less through chain 119.
      {I_SHL32, fsr32, slot8, NT_rv32ram8, 23, 119},
      {I_SHL32, fsr32, slot8, NT_rv32ram16, 23, 3605},
      {I_SHR32, fsr32, slot8, NT_rv32ram8, 23, 3623},
      {I_SHR32, fsr32, slot8, NT_rv32ram16, 24, 3624},
      {I_SHL32A, fsr32, slot8, NT_rv32fsr0, kNone, 0},
      {I_SHR32A, fsr32, slot8, NT_rv32fsr0, 19, 3651},
      {I_SHL24A, over(I_IND24RAM8, NT_pram8, 3), n(0), NT_v24ram8, 9, 3571},
      {I_SHL24A, over(I_IND24RAM8, NT_pram8, 3), n(40), NT_v24ram8, 9, 3571},
      {I_SHR32, cls(NT_tmp32, 3), n(5), NT_tmp32, 11, 3631},
      {I_SHL32, cls(NT_tmp32, 3), cls(NT_wreg, 3), NT_tmp32, 15, 3612},
      {I_SHL24, cls(NT_rv24tblptr, 3), cls(NT_v8ram16, 3), NT_rv24ram16, 27, 3551},
      {I_SHR24, cls(NT_rv24tblptr, 3), cls(NT_v8ram16, 3), NT_rv24ram16, 27, 3567},
  });
}

}  // namespace
