// Rules and costs of subtraction at every width, plain and compound, and of the floating-point
// subtraction and compound operators: how many rules each operator roots, and which rule each
// of the trees that matter records, at what own cost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_util.h"

namespace {

using namespace rules_test;

using SubtractRules = RuleTest;

// Reads the rule texts alone and builds no tree, so it fails when a rule is added, dropped or
// renumbered even if no cost changes. The three tallies and the number ranges describe the same
// set of rules, and a change to the grammar usually has to be carried into all of them.
TEST_F(SubtractRules, Counts) {
  // Names are compared whole with the text before the first parenthesis of a rule's pattern, so
  // I_SUB8 does not take in the rules of I_SUB8A. A rule that merely uses one of these operators
  // deeper in its pattern is not counted.
  Census c = census({"I_SUB8", "I_SUB16", "I_SUB24", "I_SUB32", "I_SUB8A", "I_SUB16A", "I_SUB24A", "I_SUB32A", "I_SUBF",
                     "I_SUBFA", "I_MULFA", "I_DIVFA"});
  // The by_root figures add up to this number, and so do the by_lhs figures, since census adds one
  // to each tally for every rule it keeps.
  EXPECT_EQ(c.rules.size(), 386u);
  EXPECT_EQ(c.by_root, (std::map<std::string, int>{{"I_SUB8", 31},
                                                   {"I_SUB16", 156},
                                                   {"I_SUB24", 26},
                                                   {"I_SUB32", 34},
                                                   {"I_SUB8A", 32},
                                                   {"I_SUB16A", 33},
                                                   {"I_SUB24A", 28},
                                                   {"I_SUB32A", 30},
                                                   {"I_SUBF", 1},
                                                   {"I_SUBFA", 5},
                                                   {"I_MULFA", 5},
                                                   {"I_DIVFA", 5}}));
  // The same rules counted by the class they produce. This notices a rule whose result class
  // changed while its root operator, and so by_root, stayed the same.
  EXPECT_EQ(c.by_lhs, (std::map<std::string, int>{
                          {"marg32", 1},     {"rv16fsr0", 4},   {"rv16ram16", 40}, {"rv16ram8", 40}, {"rv16stk_i", 76},
                          {"rv16tblptr", 4}, {"rv24ram16", 21}, {"rv24ram8", 13},  {"rv32fsr0", 3},  {"rv32ram16", 25},
                          {"rv32ram8", 17},  {"rv32tblptr", 3}, {"rv8fsr0", 7},    {"rv8tblptr", 2}, {"s8ram8", 1},
                          {"stmt", 18},      {"tablat", 6},     {"v16ram16", 7},   {"v16ram8", 7},   {"v16stk_i", 11},
                          {"v24ram16", 6},   {"v24ram8", 6},    {"v32ram16", 10},  {"v32ram8", 10},  {"v32stk_i", 3},
                          {"v8ram16", 5},    {"v8ram8", 5},     {"v8stk_i", 5},    {"wreg", 4},      {"wreg_Z", 26}}));
  // An empty result says that no counted rule lies elsewhere, but it would not notice a gap inside
  // a range. The total closes that hole: the ranges span 386 numbers together, 31 for 563 to 593,
  // 156 for 1014 to 1169 and so on, so 386 distinct rules must fill them completely. I_SUB8A has
  // two ranges, 2 + 30 = 32.
  EXPECT_EQ(outside(c, {{563, 593},
                        {1014, 1169},
                        {1289, 1314},
                        {1385, 1418},
                        {2517, 2518},
                        {2553, 2582},
                        {2713, 2745},
                        {2779, 2806},
                        {2841, 2870},
                        {4309, 4309},
                        {4324, 4338}}),
            std::vector<int>{});
}

// Checks the byte rules that test the value of a constant against the general ones. An expected
// cost of 10000 means that the rule's pattern matched but its test on the constant failed; the
// rule is still recorded if nothing cheaper derives the class.
TEST_F(SubtractRules, Bytes) {
  check({
      {"x - 1", op(I_SUB8, x(NT_v8ram8), k8(1)), {{NT_wreg_Z, 571, 1}, {NT_v8ram8, 589, 10000}}},
      // x - 0 is x, which W then gets through the chain rule; the decrement and 0xff rules
      // cost 10000 (571 first on their tie).
      {"x - 0", op(I_SUB8, x(NT_v8ram8), k8(0)), {{NT_v8ram8, 589, 0}, {NT_wreg_Z, 121, 1}}},
      {"s - 0, constant in no class",
       op(I_SUB8, x(NT_s8ram8), bare(I_CNST8, 0)),
       {{NT_s8ram8, 588, 0}, {NT_wreg_Z, 122, 1}}},
      {"x - 7, constant in no class",
       op(I_SUB8, x(NT_v8ram8), bare(I_CNST8, 7)),
       {{NT_wreg_Z, 571, 10000}, {NT_v8ram8, 589, 10000}}},
      {"x - 0xff", op(I_SUB8, x(NT_v8ram8), k8(0xff)), {{NT_wreg_Z, 578, 1}}},
      {"0xff - x", op(I_SUB8, k8(0xff), x(NT_v8ram8)), {{NT_wreg_Z, 579, 2}}},
      {"0xfe - x", op(I_SUB8, k8(0xfe), x(NT_v8ram8)), {{NT_wreg_Z, 563, 2}}},
      {"0xfe - x, constant in no class",
       op(I_SUB8, bare(I_CNST8, 0xfe), x(NT_v8ram8)),
       {{NT_wreg_Z, 579, 10000}}},
      {"s - 1", op(I_SUB8, x(NT_s8ram8), k8(1)), {{NT_wreg_Z, 570, 1}}},
      {"0xff - s", op(I_SUB8, k8(0xff), x(NT_s8ram8)), {{NT_wreg_Z, 577, 2}}},
      {"rom - 0xff", op(I_SUB8, x(NT_rv8tblptr), k8(0xff)), {{NT_wreg_Z, 586, 2}}},
      {"0xff - rom", op(I_SUB8, k8(0xff), x(NT_rv8tblptr)), {{NT_wreg_Z, 587, 3}}},
      {"rom - 0", op(I_SUB8, x(NT_rv8tblptr), k8(0)), {{NT_rv8tblptr, 593, 0}}},
      {"W - banked", op(I_SUB8, x(NT_wreg), x(NT_v8ram16)), {{NT_wreg_Z, 565, 3}}},
      {"banked - W", op(I_SUB8, x(NT_v8ram16), x(NT_wreg)), {{NT_wreg_Z, 566, 2}}},
  });
}

// One tree can be asked for several result classes, each with its own rule and cost. A class that
// a row leaves out is not checked, so its absence does not mean that it cannot be derived.
TEST_F(SubtractRules, Words) {
  // In the slot rows that list all three 16-bit classes, matching rules sit at fixed distances:
  // the rv16ram8 rule is 76 above the rv16stk_i one, and the rv16ram16 rule 20 above that. For
  // slot - 1 this gives 1069, 1145 and 1165. Inserting a rule in one family breaks the pattern for
  // the rows after it.
  check({
      {"slot - 1",
       op(I_SUB16, x(NT_v16stk_i), k16(1)),
       {{NT_rv16stk_i, 1069, 5}, {NT_rv16ram8, 1145, 5}, {NT_rv16ram16, 1165, 6}}},
      {"slot - 0x102",
       op(I_SUB16, x(NT_v16stk_i), k16(0x102)),
       {{NT_rv16stk_i, 1067, 6}, {NT_rv16ram8, 1143, 6}, {NT_rv16ram16, 1163, 7}}},
      {"slot - 2", op(I_SUB16, x(NT_v16stk_i), k16(2)), {{NT_rv16stk_i, 1067, 6}, {NT_rv16ram8, 1143, 6}}},
      {"in place - 1", op(I_SUB16, x(NT_rv16ram8), k16(1)), {{NT_rv16ram8, 1049, 3}}},
      {"in place - 5", op(I_SUB16, x(NT_rv16ram8), k16(5)), {{NT_rv16ram8, 1048, 4}}},
      {"banked in place - 1", op(I_SUB16, x(NT_rv16ram16), k16(1)), {{NT_rv16ram16, 1050, 4}}},
      {"constant - in place", op(I_SUB16, x(NT_gcnst), x(NT_rv16ram8)), {{NT_rv16ram8, 1052, 5}}},
      {"marg16 - slot",
       op(I_SUB16, x(NT_marg16), x(NT_v16stk_i)),
       {{NT_rv16stk_i, 1056, 9}, {NT_rv16ram8, 1132, 9}, {NT_rv16ram16, 1152, 10}}},
      {"slot - banked",
       op(I_SUB16, x(NT_v16stk_i), x(NT_v16ram16)),
       {{NT_rv16stk_i, 1065, 7}, {NT_rv16ram8, 1141, 7}, {NT_rv16ram16, 1161, 10}}},
      // 1162 repeats the text and cost of 1027, which is tried first.
      {"banked - slot", op(I_SUB16, x(NT_v16ram16), x(NT_v16stk_i)), {{NT_rv16ram16, 1027, 10}}},
      {"wregC - slot",
       op(I_SUB16, x(NT_wregC), x(NT_v16stk_i)),
       {{NT_rv16stk_i, 1073, 7}, {NT_rv16ram8, 1149, 7}, {NT_rv16ram16, 1169, 8}}},
      {"access - access",
       op(I_SUB16, x(NT_v16ram8), x(NT_v16ram8)),
       {{NT_rv16ram8, 1021, 6}, {NT_rv16ram16, 1017, 7}, {NT_rv16stk_i, 1074, 6}}},
      {"rom - banked", op(I_SUB16, x(NT_rv16tblptr), x(NT_v16ram16)), {{NT_rv16ram8, 1046, 10}}},
      {"marg16 - 1", op(I_SUB16, x(NT_marg16), k16(1)), {{NT_rv16stk_i, 1116, 7}}},
      {"24 bits, banked - banked",
       op(I_SUB24, x(NT_v24ram16), x(NT_v24ram16)),
       {{NT_rv24ram8, 1292, 15}, {NT_rv24ram16, 1296, 18}}},
      {"24 bits, access - rom",
       op(I_SUB24, x(NT_v24ram8), x(NT_rv24tblptr)),
       {{NT_rv24ram8, 1305, 16}, {NT_rv24ram16, 1309, 17}}},
      {"24 bits in place - constant", op(I_SUB24, x(NT_rv24ram8), x(NT_icnst)), {{NT_rv24ram8, 1313, 6}}},
      {"32 bits, access - access",
       op(I_SUB32, x(NT_v32ram8), x(NT_v32ram8)),
       {{NT_rv32ram8, 1385, 12}, {NT_rv32ram16, 1389, 13}}},
      {"32 bits, banked - rom",
       op(I_SUB32, x(NT_v32ram16), x(NT_rv32tblptr)),
       {{NT_rv32ram8, 1410, 17}, {NT_rv32ram16, 1414, 24}}},
      {"32 bits, rom - banked", op(I_SUB32, x(NT_rv32tblptr), x(NT_v32ram16)), {{NT_rv32ram16, 1416, 24}}},
      {"32 bits in place - constant", op(I_SUB32, x(NT_rv32ram16), x(NT_icnst)), {{NT_rv32ram16, 1418, 11}}},
      {"float", op(I_SUBF, x(NT_marg32), x(NT_marg32)), {{NT_marg32, 4309, 2}}},
  });
}

TEST_F(SubtractRules, CompoundBytes) {
  // Subtracting from one bit works modulo 2, so the lowest bit of the constant decides: 255 flips
  // the field and costs 1, while 254 leaves it alone and the rule gets 10000.
  std::vector<OwnCase> cases;
  // A one-bit field changes only for an odd constant.
  for (uint32_t c : {1u, 3u, 255u, 0u, 2u, 254u})
    cases.push_back({"bit -= " + std::to_string(c),
                     op(I_SUB8A, node(I_IND8RAM16, x(NT_bitfonestk_i)), k8(c)),
                     {{NT_stmt, 2518, c & 1 ? 1 : 10000}}});
  // Own costs leave out what the operands cost, so equal figures do not mean equal totals: a -= 5
  // by 2553 and a -= 1 by 2568 both show 1, but 2553 may still add the price of getting its right
  // operand.
  std::vector<OwnCase> more = {
      {"banked bit -= 1", op(I_SUB8A, node(I_IND8RAM16, x(NT_bitfoneram16)), k8(1)), {{NT_stmt, 2517, 2}}},
      {"rom -= 0", op(I_SUB8A, x(NT_rv8tblptr), k8(0)), {{NT_rv8tblptr, 2581, 0}, {NT_tablat, 2582, 1}}},
      {"rom -= 1", op(I_SUB8A, x(NT_rv8tblptr), k8(1)), {{NT_tablat, 2580, 3}, {NT_rv8tblptr, 2581, 10000}}},
      {"rom -= 0xff", op(I_SUB8A, x(NT_rv8tblptr), k8(0xff)), {{NT_tablat, 2579, 3}}},
      {"a -= 0xff", op(I_SUB8A, node(I_IND8RAM8, x(NT_pram8)), k8(0xff)), {{NT_v8ram8, 2567, 1}}},
      {"a -= 1", op(I_SUB8A, node(I_IND8RAM8, x(NT_pram8)), k8(1)), {{NT_v8ram8, 2568, 1}}},
      {"a -= 0", op(I_SUB8A, node(I_IND8RAM8, x(NT_pram8)), k8(0)), {{NT_v8ram8, 2569, 0}}},
      {"a -= 5", op(I_SUB8A, node(I_IND8RAM8, x(NT_pram8)), k8(5)), {{NT_v8ram8, 2553, 1}}},
      {"banked -= 0", op(I_SUB8A, node(I_IND8RAM16, x(NT_pram16)), k8(0)), {{NT_v8ram16, 2572, 0}}},
      {"banked -= 1", op(I_SUB8A, node(I_IND8RAM16, x(NT_pram16)), k8(1)), {{NT_v8ram16, 2571, 2}}},
      {"slot -= 1", op(I_SUB8A, node(I_IND8RAM16, x(NT_pstk_i)), k8(1)), {{NT_v8stk_i, 2574, 1}}},
      {"through FSR0 -= 0xff", op(I_SUB8A, x(NT_rv8fsr0), k8(0xff)), {{NT_rv8fsr0, 2576, 1}}},
      {"through FSR0 -= slot", op(I_SUB8A, x(NT_rv8fsr0), x(NT_v8stk_i)), {{NT_rv8fsr0, 2559, 2}}},
      {"field through TBLPTR -= banked",
       op(I_SUB8A, x(NT_rvbitftblptr), x(NT_v8ram16)),
       {{NT_wreg, 2563, 17}}},
  };
  // This copies the tree pointers. Only the merged list may go to check, because each tree checked
  // is registered for freeing at the end of the test, and one registered twice would be freed
  // twice.
  cases.insert(cases.end(), more.begin(), more.end());
  check(cases);
}

// Where a row gives both a value class and stmt, the two rules have neighbouring numbers and the
// stmt one is cheaper: 24 bits through FSR0 -= slot costs 13 by 2795 and 6 by 2796.
TEST_F(SubtractRules, CompoundWiderAndFloat) {
  std::vector<OwnCase> cases = {
      {"slot -= wregC",
       op(I_SUB16A, node(I_IND16RAM16, x(NT_pstk_i)), x(NT_wregC)),
       {{NT_v16stk_i, 2740, 5}}},
      {"slot -= (int)W",
       op(I_SUB16A, node(I_IND16RAM16, x(NT_pstk_i)), node(I_C8TO16S, x(NT_wreg))),
       {{NT_v16stk_i, 2741, 6}}},
      {"access -= slot",
       op(I_SUB16A, node(I_IND16RAM8, x(NT_pram8)), x(NT_v16stk_i)),
       {{NT_v16ram8, 2742, 4}}},
      {"rom -= slot", op(I_SUB16A, x(NT_rv16tblptr), x(NT_v16stk_i)), {{NT_rv16tblptr, 2744, 8}}},
      {"24 bits through FSR0 -= slot",
       op(I_SUB24A, x(NT_rv24fsr0), x(NT_v24stk_i)),
       {{NT_rv24ram16, 2795, 13}, {NT_stmt, 2796, 6}}},
      {"24 bits through TBLPTR -= constant",
       op(I_SUB24A, x(NT_rv24tblptr), x(NT_icnst)),
       {{NT_rv24ram16, 2805, 17}, {NT_stmt, 2806, 11}}},
      {"24 bits banked -= rom",
       op(I_SUB24A, node(I_IND24RAM16, x(NT_pram16)), x(NT_rv24tblptr)),
       {{NT_v24ram16, 2789, 10}}},
      {"32 bits through FSR0 -= access",
       op(I_SUB32A, x(NT_rv32fsr0), x(NT_v32ram8)),
       {{NT_rv32ram16, 2855, 16}, {NT_stmt, 2856, 8}}},
      {"32 bits through TBLPTR -= constant",
       op(I_SUB32A, x(NT_rv32tblptr), x(NT_icnst)),
       {{NT_rv32ram16, 2869, 24}, {NT_stmt, 2870, 16}}},
      {"32 bits banked -= banked",
       op(I_SUB32A, node(I_IND32RAM16, x(NT_pram16)), x(NT_v32ram16)),
       {{NT_v32ram16, 2849, 16}}},
  };
  // The float compound operators: one rule per target, 19 in data memory, 27 through TBLPTR.
  struct Target {
    int ind, addr, cls;  // ind 0: the target is the class itself
    int own;
  };
  // The order matters, as the position in this array is added to the operator's first rule number.
  const Target targets[] = {{I_IND32RAM8, NT_pram8, NT_v32ram8, 19},
                            {I_IND32RAM16, NT_pram16, NT_v32ram16, 19},
                            {I_IND32RAM16, NT_pstk_i, NT_v32stk_i, 19},
                            {0, 0, NT_rv32fsr0, 19},
                            {0, 0, NT_rv32tblptr, 27}};
  // Each operator takes five consecutive rules, so the three starts lie 5 apart and together cover
  // 4324 to 4338. I_MULFA into rv32tblptr, at index 4, must record 4329 + 4 = 4333 at cost 27.
  // Spelling out std::pair once lets the element type of the list be deduced for the other two
  // entries.
  for (auto [code, first] : {std::pair{I_SUBFA, 4324}, {I_MULFA, 4329}, {I_DIVFA, 4334}})
    for (int i = 0; i < 5; ++i) {
      const Target &t = targets[i];
      // The target is built anew on each pass, since every tree owns its nodes and is freed
      // separately.
      pcodell_t *target = t.ind ? node(t.ind, x(t.addr)) : x(t.cls);
      cases.push_back({"float compound " + std::to_string(code) + " into " + _ntname[t.cls],
                       op(code, target, x(NT_marg32)),
                       {{t.cls, first + i, t.own}}});
    }
  check(cases);
}

}  // namespace
