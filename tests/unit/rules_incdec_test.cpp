// Rules and costs of the forty increment and decrement operators: counts, the twins of every
// increment, and the costs that read the step.
#include <algorithm>

#include "rules_util.h"

namespace {

using namespace rules_test;

using RulesIncDec = RuleTest;
using RulesIncDecTrees = RuleTest;

const char *const kKinds[] = {"PREINC", "PSTINC", "PREDEC", "PSTDEC"};
const char *const kWidths[] = {"8", "16", "24", "32", "F"};

std::set<std::string> incdec_operators() {
  std::set<std::string> out;
  for (const char *k : kKinds)
    for (const char *w : kWidths)
      for (const char *m : {"RAM", "ROM"}) out.insert(std::string("I_") + k + w + m);
  return out;
}

TEST_F(RulesIncDec, Counts) {
  Census c = census(incdec_operators());
  EXPECT_EQ(c.rules.size(), 218u);
  const std::map<std::string, int> by_root = {
      {"I_PREINC8RAM", 11},  {"I_PSTINC8RAM", 12},  {"I_PREDEC8RAM", 11}, {"I_PSTDEC8RAM", 12},  {"I_PREINC8ROM", 5},
      {"I_PSTINC8ROM", 6},   {"I_PREDEC8ROM", 5},   {"I_PSTDEC8ROM", 6},  {"I_PREINC16RAM", 11}, {"I_PSTINC16RAM", 13},
      {"I_PREDEC16RAM", 12}, {"I_PSTDEC16RAM", 13}, {"I_PREINC16ROM", 3}, {"I_PSTINC16ROM", 3},  {"I_PREDEC16ROM", 2},
      {"I_PSTDEC16ROM", 3},  {"I_PREINC24RAM", 4},  {"I_PSTINC24RAM", 6}, {"I_PREDEC24RAM", 4},  {"I_PSTDEC24RAM", 6},
      {"I_PREINC24ROM", 2},  {"I_PSTINC24ROM", 2},  {"I_PREDEC24ROM", 2}, {"I_PSTDEC24ROM", 2},  {"I_PREINC32RAM", 6},
      {"I_PSTINC32RAM", 6},  {"I_PREDEC32RAM", 6},  {"I_PSTDEC32RAM", 6}, {"I_PREINC32ROM", 2},  {"I_PSTINC32ROM", 2},
      {"I_PREDEC32ROM", 2},  {"I_PSTDEC32ROM", 2},  {"I_PREINCFRAM", 4},  {"I_PSTINCFRAM", 8},   {"I_PREDECFRAM", 4},
      {"I_PSTDECFRAM", 8},   {"I_PREINCFROM", 1},   {"I_PSTINCFROM", 2},  {"I_PREDECFROM", 1},   {"I_PSTDECFROM", 2}};
  EXPECT_EQ(c.by_root, by_root);
  const std::map<std::string, int> by_lhs = {
      {"bnzero", 8},     {"rv16ram16", 16}, {"rv16ram8", 4}, {"rv16stk_i", 16}, {"rv24ram16", 12}, {"rv32fsr0", 2},
      {"rv32ram16", 22}, {"rv32tblptr", 2}, {"rv8fsr0", 2},  {"stmt", 74},      {"stmt_Z", 16},    {"tablat", 2},
      {"v16ram16", 2},   {"v16ram8", 2},    {"v24ram16", 2}, {"v24ram8", 2},    {"v32ram16", 4},   {"v32ram8", 4},
      {"v32stk_i", 2},   {"v8ram16", 2},    {"v8ram8", 2},   {"v8stk_i", 2},    {"wreg", 18}};
  EXPECT_EQ(c.by_lhs, by_lhs);
}

// Every increment rule has a decrement twin of the same pattern, and the reverse, except the
// two 16-bit rules into a frame slot from program memory that only one operator has.
TEST_F(RulesIncDec, IncrementsAndDecrementsAreTwins) {
  std::map<std::string, int> texts;
  for (int r = 1; r <= brg_rule_count; ++r)
    if (_string[r] != nullptr && incdec_operators().count(root_of(r))) texts[_string[r]] = r;
  std::vector<int> alone;
  for (auto &[text, r] : texts) {
    std::string twin = text;
    size_t at = twin.find("INC");
    if (at != std::string::npos)
      twin.replace(at, 3, "DEC");
    else
      twin.replace(twin.find("DEC"), 3, "INC");
    if (!texts.count(twin)) alone.push_back(r);
  }
  std::sort(alone.begin(), alone.end());
  EXPECT_EQ(alone, (std::vector<int>{1257, 1258}));
}

TEST_F(RulesIncDecTrees, EdgeCases) {
  expect_all({
      // A 16-bit pointer in a frame slot: one less for a step of 1 only.
      {"I_PSTINC16RAM=2(I_IND16RAM16(pstk_i:0))", {{"stmt", 4, 1213}}},
      {"I_PSTINC16RAM=1(I_IND16RAM16(pstk_i:0))", {{"stmt", 3, 1213}}},
      {"I_PSTINC16RAM=0(I_IND16RAM16(pstk_i:0))", {{"stmt", 4, 1213}}},
      {"I_PSTINC16RAM=-1(I_IND16RAM16(pstk_i:0))", {{"stmt", 4, 1213}}},
      {"I_PREDEC16RAM=1(rv16tblptr:0)", {{"rv16stk_i", 11, 1258}}},
      {"I_PSTINC16ROM=3(rv16tblptr:0)", {{"rv16stk_i", 12, 1260}, {"stmt", 8, 1251}}},
      {"I_PSTDEC16RAM=1(v16ram16:0)", {{"rv16stk_i", 8, 1241}}},
      // The step of a banked word is not read.
      {"I_PREINC16RAM=2(I_IND16RAM16(pram16:0))", {{"stmt_Z", 4, 1201}, {"v16ram16", 4, 1203}}},
      // A byte pre-increment as a test of the zero flag.
      {"I_PREINC8RAM(I_IND8RAM8(pram8:0))", {{"stmt_Z", 1, 737}, {"v8ram8", 1, 738}}},
      {"I_TST8(I_PREINC8RAM(I_IND8RAM8(pram8:0)))", {{"bnzero", 1, 466}}},
      {"I_PSTINC8ROM(rv8tblptr:0)", {{"stmt", 3, 725}, {"wreg", 4, 726}}},
      // 24 and 32 bits: whatever the step.
      {"I_PREINC24RAM=1(I_IND24RAM8(pram8:0))", {{"v24ram8", 4, 1315}}},
      {"I_PREINC24RAM=3(I_IND24RAM8(pram8:0))", {{"v24ram8", 4, 1315}}},
      {"I_PSTDEC32RAM=4(I_IND32RAM16(pram16:0))", {{"stmt", 6, 1437}, {"rv32ram16", 14, 1438}}},
      // Floating point: a used post-increment costs 32 or 35, as a statement 27.
      {"I_PSTINCFRAM(I_IND32RAM8(pram8:0))", {{"rv32ram16", 32, 4349}, {"stmt", 27, 4354}}},
      {"I_PSTINCFRAM(I_IND32RAM8(pstk_i:0))", {{"rv32ram16", 32, 4351}, {"stmt", 27, 4356}}},
      {"I_PSTINCFRAM(I_IND32RAM8(pram16:0))", {{"rv32ram16", 35, 4350}, {"stmt", 27, 4355}}},
      {"I_PSTDECFRAM(rv32fsr0:0)", {{"rv32ram16", 35, 4362}, {"stmt", 27, 4367}}},
  });
}

// An increment and its decrement twin record the same state for every operand form.
TEST_F(RulesIncDecTrees, TwinsCostTheSame) {
  const char *const operands[] = {"all:0",
                                  "I_IND8RAM8(all:0)",
                                  "I_IND8RAM16(all:0)",
                                  "I_IND16RAM8(all:0)",
                                  "I_IND16RAM16(all:0)",
                                  "I_IND24RAM8(all:0)",
                                  "I_IND24RAM16(all:0)",
                                  "I_IND32RAM8(all:0)",
                                  "I_IND32RAM16(all:0)"};
  for (const char *w : kWidths)
    for (const char *m : {"RAM", "ROM"})
      for (const char *kind : {"PRE", "PST"})
        for (const char *operand : operands)
          for (const char *step : {"1", "2"}) {
            std::string inc = std::string("I_") + kind + "INC" + w + m + "=" + step + "(" + operand + ")";
            std::string dec = std::string("I_") + kind + "DEC" + w + m + "=" + step + "(" + operand + ")";
            pcodell_t *a = labelled(inc), *b = labelled(dec);
            for (int nt = 1; nt <= BRG_NT_COUNT; ++nt) {
              // Rule 1257 alone derives rv16stk_i from a word in program memory.
              if (nt == NT_rv16stk_i && std::string(w) == "16" && std::string(kind) == "PRE") continue;
              EXPECT_EQ(a->state->cost[nt], b->state->cost[nt]) << inc << " " << _ntname[nt];
            }
          }
}

}  // namespace
