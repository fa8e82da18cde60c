// Rules and costs of the complements, the bit-field selections and the switch statements:
// counts, the one-bit test of a selection and the one-case test of a switch through a pointer.
#include "rules_util.h"

namespace {

using namespace rules_test;

using RulesComplement = RuleTest;
using RulesComplementTrees = RuleTest;

TEST_F(RulesComplement, Counts) {
  Census com = census({"I_COM8", "I_COM16", "I_COM24", "I_COM32"});
  EXPECT_EQ(com.rules.size(), 42u);
  EXPECT_EQ(com.by_root, (std::map<std::string, int>{{"I_COM8", 17}, {"I_COM16", 15}, {"I_COM24", 2}, {"I_COM32", 8}}));
  EXPECT_EQ(com.by_lhs, (std::map<std::string, int>{{"wreg_Z", 7},
                                                    {"rv8ram8", 1},
                                                    {"rv8ram16", 1},
                                                    {"vnbitfoneram8", 1},
                                                    {"vnbitfoneram16", 1},
                                                    {"vbitfoneram8", 1},
                                                    {"vbitfoneram16", 1},
                                                    {"rvnbitfonefsr0", 1},
                                                    {"rvbitfonefsr0", 1},
                                                    {"rvnbitfonetblptr", 1},
                                                    {"rvbitfonetblptr", 1},
                                                    {"rv16ram8", 2},
                                                    {"rv16ram16", 2},
                                                    {"rv16stk_i", 11},
                                                    {"rv24ram8", 1},
                                                    {"rv24ram16", 1},
                                                    {"rv32ram8", 4},
                                                    {"rv32ram16", 4}}));
  Census bitf = census({"I_BITFRAM8", "I_BITFRAM16", "I_BITFROM16", "I_BITFROM24"});
  EXPECT_EQ(bitf.rules.size(), 8u);
  EXPECT_EQ(bitf.by_root, (std::map<std::string, int>{
                              {"I_BITFRAM8", 2}, {"I_BITFRAM16", 4}, {"I_BITFROM16", 1}, {"I_BITFROM24", 1}}));
  EXPECT_EQ(bitf.by_lhs.count("bitfrom16") + bitf.by_lhs.count("bitfrom24"), 0u);
  Census sw = census({"I_SWITCH8", "I_SWITCH16", "I_SWITCH24", "I_SWITCH32"});
  EXPECT_EQ(sw.rules.size(), 16u);
  EXPECT_EQ(sw.by_root,
            (std::map<std::string, int>{{"I_SWITCH8", 2}, {"I_SWITCH16", 5}, {"I_SWITCH24", 4}, {"I_SWITCH32", 5}}));
  EXPECT_EQ(sw.by_lhs, (std::map<std::string, int>{{"stmt", 16}}));
}

TEST_F(RulesComplementTrees, EdgeCases) {
  expect_all({
      // One-bit classes at 0 only for a field one bit wide, else at 1000. A one-bit field is
      // a field through the chain rules (3927, 3928) before rules 3949 and 3950 tie with them.
      {"I_BITFRAM8=1(vstructram8:2)", {{"bitfoneram8", 2, 3941}, {"bitfram8", 2, 3927}}},
      {"I_BITFRAM8=4(vstructram8:2)", {{"bitfoneram8", 1002, 3941}, {"bitfram8", 2, 3949}}},
      {"I_BITFRAM16=1(vstructram16:0+vstructstk_i:0)",
       {{"bitfoneram16", 0, 3942},
        {"bitfram16", 0, 3928},
        {"bitfstk_i", 0, 3951},
        {"bitfonestk_i", 0, 3952}}},
      {"I_BITFRAM16=2(vstructram16:0+vstructstk_i:0)",
       {{"bitfoneram16", 1000, 3942},
        {"bitfram16", 0, 3950},
        {"bitfstk_i", 0, 3951},
        {"bitfonestk_i", 1000, 3952}}},
      {"I_BITFROM24=1(vstructrom24:1)", {{"bitfonerom24", 1, 3944}, {"bitfrom24", kNone, 0}}},
      // A switch through a pointer: its cost with one case label, else 1000 in its place.
      {"I_SWITCH16=1(rv16fsr0:0)", {{"stmt", 6, 4069}}},
      {"I_SWITCH16=0(rv16fsr0:0)", {{"stmt", 1000, 4069}}},
      {"I_SWITCH16=2(rv16fsr0:0)", {{"stmt", 1000, 4069}}},
      {"I_SWITCH16=10(rv16fsr0:0)", {{"stmt", 1000, 4069}}},
      {"I_SWITCH16=2(rv16tblptr:5)", {{"stmt", 1005, 4070}}},
      {"I_SWITCH32=1(rv32tblptr:0)", {{"stmt", 16, 4079}}},
      // A located control value wins whatever the cases; on a tie the earlier rule stays.
      {"I_SWITCH16=1(rv16fsr0:0+v16ram8:0)", {{"stmt", 6, 4066}}},
      {"I_SWITCH16=3(rv16fsr0:0+v16ram8:0)", {{"stmt", 6, 4066}}},
      {"I_SWITCH24=2(rv24tblptr:0+v24ram16:0)", {{"stmt", 12, 4072}}},
      {"I_SWITCH8(wreg_Z:0+wreg:0)", {{"stmt", 0, 4065}}},
      {"I_SWITCH8(wreg:0)", {{"stmt", 1, 4064}}},
      // Complements.
      // A one-bit field seen negated only for a signed field (0 or -1); an unsigned one's
      // complement is -1 or -2, the general complement's.
      {"I_COM8(vbitfoneram8:3)", {{"vnbitfoneram8", 10003, 4000}}},
      {"I_COM8(rvnbitfonetblptr:1)", {{"rvbitfonetblptr", 10001, 4014}}},
      {"I_COM8(I_IND8RAM8(I_BITFRAM8=-1(vstructram8:0)))", {{"vnbitfoneram8", 0, 4000}}},
      {"I_COM8(I_IND8RAM8(I_BITFRAM8=1(vstructram8:0)))", {{"vnbitfoneram8", 10000, 4000}}},
      {"I_COM8(I_COM8(I_IND8RAM16(I_BITFRAM16=-1(vstructram16:0))))", {{"vbitfoneram16", 0, 4005}}},
      {"I_COM8(v8ram16:0)", {{"wreg_Z", 2, 2976}}},
      {"I_COM16(I_C8TO16S(wreg:1))", {{"rv16stk_i", 6, 3534}}},
      {"I_COM32(v32ram16:0)", {{"rv32ram16", 16, 3659}, {"rv32ram8", 12, 3661}}},
  });
}

}  // namespace
