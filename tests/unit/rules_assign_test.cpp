// Rules and costs of the assignments I_MOV8 .. I_MOVX: how many rules each operator and class
// has, and the constant stores, member stores and bit-field transfers whose cost depends on the
// node or decides between rules.
#include "rules_util.h"

namespace {

using namespace rules_test;

using RulesAssign = RuleTest;
using RulesAssignTrees = RuleTest;

TEST_F(RulesAssign, ByteAssignmentCounts) {
  Census c = census({"I_MOV8"});
  EXPECT_EQ(c.rules.size(), 97u);
  const std::map<std::string, int> by_lhs = {
      {"gcnst", 5},          {"icnst", 21},           {"rv8fsr0", 5}, {"rvbitfonefsr0", 2}, {"rvbitfonetblptr", 2},
      {"rvnbitfonefsr0", 2}, {"rvnbitfonetblptr", 2}, {"s8ram8", 2},  {"stmt", 5},          {"tablat", 7},
      {"v8ram16", 5},        {"v8ram8", 5},           {"v8stk_i", 6}, {"vbitfoneram16", 4}, {"vbitfoneram8", 4},
      {"vnbitfoneram16", 4}, {"vnbitfoneram8", 4},    {"wreg", 11},   {"wreg_Z", 1}};
  EXPECT_EQ(c.by_lhs, by_lhs);
  // 178 to 230, 274 and the bit-field stores 3957 to 3999.
  int bitfield = 0;
  for (int r = 3957; r <= 3999; ++r) bitfield += _string[r] != nullptr && root_of(r) == "I_MOV8";
  EXPECT_EQ(bitfield, 43);
  EXPECT_EQ(root_of(274), "I_MOV8");
  EXPECT_EQ(root_of(275), "I_IND8RAM16");
}

TEST_F(RulesAssign, WideAndAggregateAssignmentCounts) {
  Census c = census({"I_MOV16", "I_MOV24", "I_MOV32", "I_MOVX"});
  EXPECT_EQ(c.rules.size(), 148u);
  EXPECT_EQ(c.by_root,
            (std::map<std::string, int>{{"I_MOV16", 68}, {"I_MOV24", 25}, {"I_MOV32", 32}, {"I_MOVX", 23}}));
  const std::map<std::string, int> by_lhs = {
      {"gcnst", 15},   {"icnst", 16},  {"rv16fsr0", 5}, {"rv16tblptr", 5}, {"s16ram8", 3},
      {"s32ram8", 3},  {"stmt", 6},    {"v16ram16", 6}, {"v16ram8", 6},    {"v16stk_i", 11},
      {"v24ram16", 6}, {"v24ram8", 6}, {"v24stk_i", 8}, {"v32ram16", 6},   {"v32ram8", 6},
      {"v32stk_i", 9}, {"vXram16", 9}, {"vXram8", 6},   {"vXstk_i", 8},    {"wregZE", 8}};
  EXPECT_EQ(c.by_lhs, by_lhs);
  // Rules 231 to 380 are all assignments but 274 and 275.
  for (int r = 231; r <= 380; ++r) {
    if (r == 274 || r == 275) continue;
    EXPECT_EQ(root_of(r).compare(0, 5, "I_MOV"), 0) << r;
  }
}

TEST_F(RulesAssignTrees, ByteAssignments) {
  expect_all({
      // Zero into the access bank: the kids' costs plus 1; the 0xFF twin records nothing.
      {"I_MOV8(I_IND8RAM8(pram8:2),I_CNST8=0)", {{"icnst", 3, 188}}},
      {"I_MOV8(I_IND8RAM8(pram8:0),I_CNST8=0x100)", {{"icnst", 1, 188}}},
      // Only the low byte is compared: 255 and -1 alike, for every destination.
      {"I_MOV8(I_IND8RAM8(pram8:0),I_CNST8=255)", {{"icnst", 1, 189}}},
      {"I_MOV8(I_IND8RAM8(pram8:0),I_CNST8=-1)", {{"icnst", 1, 189}}},
      {"I_MOV8(I_IND8RAM16(pram16:0),I_CNST8=-1)", {{"icnst", 2, 202}}},
      {"I_MOV8(I_IND8RAM16(pstk_i:0),I_CNST8=0x1FF)", {{"icnst", 1, 209}}},
      {"I_MOV8(rv8fsr0:0,I_CNST8=255)", {{"icnst", 1, 219}}},
      {"I_MOV8(rv8tblptr:0,I_CNST8=-1)", {{"icnst", 2, 230}}},
      {"I_MOV8(rv8tblptr:1,I_CNST8=0)", {{"icnst", 3, 229}}},
      // Any other byte into banked memory: icnst only at the penalty. The constant also
      // derives wreg (at 1), so rule 190 reaches wreg's 3 before rule 199 and keeps it.
      {"I_MOV8(I_IND8RAM16(pram16:0),I_CNST8=0x80)",
       {{"wreg", 3, 190}, {"gcnst", 3, 200}, {"icnst", 10000, 201}}},
      // WREG into a frame slot, and through FSR0.
      {"I_MOV8(I_IND8RAM16(pstk_i:0),wreg:0)", {{"v8stk_i", 1, 204}}},
      {"I_MOV8(rv8fsr0:0,wreg:0)", {{"wreg_Z", 4, 215}}},
      // Values computed straight into the destination add nothing.
      {"I_MOV8(I_IND8RAM8(pram8:0),rv8ram8:3)", {{"v8ram8", 3, 185}}},
      {"I_MOV8(I_IND8RAM16(pram16:1),rv8ram16:3)", {{"v8ram16", 4, 197}}},
      // A byte member through a banked pointer: 7 whatever the offset.
      {"I_MOV8(I_IND8RAM16(I_MEMBERRAM16=0(I_INDXRAM16(v16ram16:0))),v8ram16:0)", {{"stmt", 7, 274}}},
      {"I_MOV8(I_IND8RAM16(I_MEMBERRAM16=9(I_INDXRAM16(v16ram16:0))),v8ram16:0)", {{"stmt", 7, 274}}},
      // One-bit transfers.
      {"I_MOV8(I_IND8RAM16(bitfoneram16:0),vbitfoneram16:0)", {{"vbitfoneram16", 8, 3964}}},
      {"I_MOV8(rvbitfonetblptr:0,vbitfoneram8:0)", {{"vbitfoneram8", 8, 3967}}},
      // A constant into a banked multi-bit field: the terminal form is cheaper.
      {"I_MOV8(I_IND8RAM16(bitfram16:0),I_CNST8=5)", {{"icnst", 2, 3989}}},
      {"I_MOV8(I_IND8RAM16(bitfram16:0),icnst:0)", {{"icnst", 5, 3986}}},
  });
}

TEST_F(RulesAssignTrees, WideAndAggregateAssignments) {
  expect_all({
      // A word with a high byte: every constant-store rule at the penalty, gcnst the cheap one.
      {"I_MOV16(I_IND16RAM8(pram8:0),I_CNST16=0x0100)",
       {{"gcnst", 4, 239}, {"icnst", 10000, 241}, {"wregZE", 10000, 240}}},
      // A constant below 0x100 also derives wregZE (at 1): rule 231 ties with 240 and stays.
      {"I_MOV16(I_IND16RAM8(pram8:0),I_CNST16=0x0000)", {{"wregZE", 3, 231}, {"icnst", 2, 241}}},
      {"I_MOV16(I_IND16RAM8(pram8:0),I_CNST16=0x1FFFF)", {{"icnst", 2, 244}}},
      {"I_MOV16(I_IND16RAM16(pram16:0),I_CNST16=0x00FF)", {{"wregZE", 4, 245}, {"icnst", 3, 257}}},
      {"I_MOV16(rv16fsr0:0,I_CNST16=0xFF00)", {{"icnst", 2, 288}}},
      {"I_MOV16(rv16tblptr:0,I_CNST16=0x00FF)", {{"wregZE", 5, 296}, {"icnst", 4, 298}}},
      // A constant into a frame slot: 4, less one per byte that is 0x00 or 0xFF.
      {"I_MOV16(I_IND16RAM16(pstk_i:0),I_CNST16=0x0000)", {{"v16stk_i", 2, 261}}},
      {"I_MOV16(I_IND16RAM16(pstk_i:0),I_CNST16=0xFF00)", {{"v16stk_i", 2, 261}}},
      {"I_MOV16(I_IND16RAM16(pstk_i:0),I_CNST16=0x8000)", {{"v16stk_i", 3, 261}}},
      {"I_MOV16(I_IND16RAM16(pstk_i:0),I_CNST16=0x0001)", {{"v16stk_i", 3, 261}}},
      {"I_MOV16(I_IND16RAM16(pstk_i:0),I_CNST16=0x0180)", {{"v16stk_i", 4, 261}}},
      {"I_MOV16(I_IND16RAM16(pstk_i:0),I_CNST16=0x1234)", {{"v16stk_i", 4, 261}}},
      // Word members through a pointer.
      {"I_MOV16(I_IND16RAM16(I_MEMBERRAM16=0(I_INDXRAM16(v16ram16:0))),v16ram16:0)", {{"stmt", 8, 273}}},
      {"I_MOV16(I_IND16RAM16(I_MEMBERRAM16=1(I_INDXRAM16(v16ram16:0))),v16ram16:0)", {{"stmt", 10, 273}}},
      {"I_MOV16(I_IND16RAM16(I_MEMBERRAM16=-1(I_INDXRAM16(v16ram16:0))),v16ram16:0)", {{"stmt", 10, 273}}},
      {"I_MOV16(I_IND16RAM16(I_MEMBERRAM16=4(I_INDXRAM16(v16stk_i:1))),I_CNST16=0)", {{"stmt", 7, 271}}},
      {"I_MOV16(I_IND16RAM16(I_MEMBERRAM16=4(I_INDXRAM16(v16ram16:0))),I_CNST16=0x10000)",
       {{"stmt", 8, 272}}},
      {"I_MOV16(I_IND16RAM16(I_MEMBERRAM16=4(I_INDXRAM16(v16stk_i:0))),I_CNST16=1)", {{"stmt", 10000, 271}}},
      // A zero-extended banked byte into a 32-bit frame slot, and a frame copy.
      {"I_MOV32(I_IND32RAM16(pstk_i:0),I_C8TO32U(v8ram16:0))", {{"stmt", 6, 336}}},
      {"I_MOV32(I_IND32RAM16(pstk_i:0),v32stk_i:0)", {{"v32stk_i", 8, 346}}},
      // Aggregates through TBLPTR.
      {"I_MOVX(rvXtblptr:0,vXram16:0)", {{"vXram16", 15, 379}}},
      {"I_MOVX(rvXtblptr:0,vXstk_i:0)", {{"vXstk_i", 10, 380}}},
      {"I_MOVX(I_INDXRAM16(pstk_i:0),rvXram16:1)", {{"vXram16", 100, 368}}},
  });
}

// Nothing of an aggregate's size is read.
TEST_F(RulesAssignTrees, AggregateSizeIsNotRead) {
  for (long size : {5L, 200L}) {
    pcodell_t *p = parse("I_MOVX(I_INDXRAM16(pram16:0),vXram16:0)");
    p->value_size = size;
    p->left->data.expr.size = size;
    label(p);
    EXPECT_EQ(p->state->cost[NT_vXram16], 10) << size;
    EXPECT_EQ(_rule(p->state, NT_vXram16), 363) << size;
  }
}

}  // namespace
