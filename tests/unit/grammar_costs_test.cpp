// The conditional costs of the non-extended grammar, each wording on both sides of its condition,
// on hand-built trees: value operands stand in at cost 0, so a root's total is the own cost of
// the rule recorded for the class looked at. A case with own cost -1 says the rule's condition
// fails: another rule serves the class, or the rule stands at a penalty that anything beats.
#include <gtest/gtest.h>

#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "rules_util.h"

namespace {

using namespace rules_test;

// Fixture for the tables below. A test hands check_costs rows of tree text, and each row is
// labelled on its own, so a row depends on no other and can be added, moved or dropped freely. The
// rule numbers are positions in the grammar under test: a change that renumbers its rules means
// renumbering the rows too.
class GrammarCosts : public RuleTest {
 protected:
  // The rows pin rule numbers and costs of the non-extended grammar, so this suite must not be
  // confined to the extended build.
  bool extended_only() const override { return false; }

  // One expectation about one class at the root of a tree. In the text, "wreg:0" is an operand
  // already reduced to class wreg at cost 0, and "=" after an operator gives the value its node
  // carries: a sub-operator, a constant, a step, an offset, a width or a count.
  struct Case {
    const char *tree;
    Nt nt;
    int rule, own;
  };
  // Labels every tree and asks its root state which rule was recorded for the row's class, then
  // what that rule adds by itself. The checks are EXPECTs, so one bad row does not hide the rows
  // after it; the tree text and class name in the message tell which row failed.
  void check_costs(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
      pcodell_t *p = labelled(c.tree);
      int r = _rule(p->state, c.nt.n);
      if (c.own < 0) {
        // A negative row passes at once when another rule holds the class. If the named rule is
        // still recorded, it must stand at a penalty: 1000 and 10000 are the ones seen below, so
        // 1000 is the floor. An ordinary cost such as 11 would mean the condition wrongly held.
        if (r == c.rule) { EXPECT_GE(own_cost(p, c.nt.n), 1000) << c.tree << ": " << _ntname[c.nt.n]; }
        continue;
      }
      EXPECT_EQ(r, c.rule) << c.tree << ": " << _ntname[c.nt.n];
      // The own cost belongs to whichever rule was recorded, so comparing it after a rule mismatch
      // would only add a second, misleading failure.
      if (r == c.rule) {
        EXPECT_EQ(own_cost(p, c.nt.n), c.own) << c.tree << ": " << _ntname[c.nt.n];
      }
    }
  }
};

// Mostly pairs around an identity or a special constant. AND with 0xFF, and OR, XOR or ADD with 0,
// leave a byte as it is, so the operand's own class serves at cost 0. XOR with 0xFF is a
// complement, and ADD of 0xFF is a decrement, since 0xFF is -1 modulo 256.
TEST_F(GrammarCosts, ConstantsBySubOperator) {
  // Rows with the same constant and another sub-operator show that both are tested: 0x20 is a bit
  // mask under AND but not under OR. Under a narrowing to 8 bits only the low byte counts, so
  // 0x12FF acts as 0xFF and 0x12FE does not. For the 16-bit tests, 0x00F0 has bits in the low byte
  // alone (rule 1777) and 0xF000 in the high byte alone (rule 1778).
  check_costs({
      {"I_cop8=B_AND(s8ram8:0,I_CNST8=0xFF)", "s8ram8", 598, 0},
      {"I_cop8=B_AND(s8ram8:0,I_CNST8=0xFE)", "s8ram8", 598, -1},
      {"I_cop8=B_OR(s8ram8:0,I_CNST8=0xFF)", "s8ram8", 598, -1},
      {"I_cop8=B_XOR(s8ram8:0,I_CNST8=0)", "s8ram8", 642, 0},
      {"I_cop8=B_XOR(s8ram8:0,I_CNST8=1)", "s8ram8", 642, -1},
      {"I_cop8=B_ADD(s8ram8:0,I_CNST8=0)", "s8ram8", 684, 0},
      {"I_cop8=B_OR(wreg:0,I_CNST8=0)", "wreg", 614, 0},
      {"I_cop8=B_OR(wreg:0,I_CNST8=0x80)", "wreg", 614, -1},
      {"I_cop8=B_XOR(s8ram8:0,I_CNST8=0xFF)", "wreg_Z", 628, 1},
      {"I_cop8=B_ADD(s8ram8:0,I_CNST8=1)", "wreg_Z", 656, 1},
      {"I_cop8=B_ADD(s8ram8:0,I_CNST8=2)", "wreg_Z", 656, -1},
      {"I_cop8=B_ADD(s8ram8:0,I_CNST8=0xFF)", "wreg_Z", 670, 1},
      {"I_cop8=B_AND(v8ram8:0,I_CNST8=0x20)", "bitmaskram8", 3950, 0},
      {"I_cop8=B_AND(v8ram8:0,I_CNST8=0x30)", "bitmaskram8", 3950, -1},
      {"I_cop8=B_OR(v8ram8:0,I_CNST8=0x20)", "bitmaskram8", 3950, -1},
      {"I_cop16=B_AND(rv16ram8:0,I_CNST16=0xFFFF)", "rv16ram8", 1043, 0},
      {"I_cop16=B_AND(rv16ram8:0,I_CNST16=0xFFFE)", "rv16ram8", 1043, -1},
      {"I_cop16=B_ADD(I_C8TO16U(v8ram16:0),I_C8TO16U(wreg:0))", "wregC", 994, 2},
      {"I_cop16=B_AND(I_C8TO16U(v8ram16:0),I_C8TO16U(wreg:0))", "wregC", 994, -1},
      {"I_cop16=B_AND(I_C8TO16U(v8ram16:0),I_C8TO16U(wreg:0))", "wregZE", 995, 2},
      {"I_cop16=B_ADD(I_C8TO16U(v8ram16:0),I_C8TO16U(wreg:0))", "wregZE", 995, -1},
      {"I_C32TO8(I_cop32=B_AND(v32ram8:0,I_CNST32=0x12FF))", "wreg", 1381, 1},
      {"I_C32TO8(I_cop32=B_AND(v32ram8:0,I_CNST32=0x12FE))", "wreg", 1381, -1},
      {"I_C32TO8(I_cop32=B_OR(v32ram8:0,I_CNST32=0x12FF))", "wreg", 1381, -1},
      {"I_TST16(I_cop16=B_AND(v16ram8:0,I_CNST16=0x00F0))", "bnzero", 1777, 2},
      {"I_TST16(I_cop16=B_AND(v16ram8:0,I_CNST16=0xF000))", "bnzero", 1778, 2},
      {"I_TST16(I_cop16=B_OR(v16ram8:0,I_CNST16=0xF000))", "bnzero", 1778, -1},
  });
}

// A cost that differs by sub-operator without a penalty.
TEST_F(GrammarCosts, CostsBySubOperator) {
  // The same rule is expected for every operator in a group, with only the number moving: 993
  // costs 11 for ADD, 10 for AND, 9 for OR and XOR. A change that splits such a rule by operator
  // would show here as a rule mismatch, not as a cost.
  check_costs({
      {"I_cop16=B_ADD(v16stk:0,wregZE:0)", "rv16ram8", 993, 11},
      {"I_cop16=B_AND(v16stk:0,wregZE:0)", "rv16ram8", 993, 10},
      {"I_cop16=B_OR(v16stk:0,wregZE:0)", "rv16ram8", 993, 9},
      {"I_cop16=B_XOR(v16stk:0,wregZE:0)", "rv16ram8", 993, 9},
      {"I_cop16A=B_AND(v16stk0:0,wregZE:0)", "v16stk0", 2605, 2},
      {"I_cop16A=B_ADD(v16stk0:0,wregZE:0)", "v16stk0", 2605, 1},
      {"I_cop16A=B_XOR(v16stk0:0,wregZE:0)", "v16stk0", 2605, 1},
  });
}

// One bit set or clear, and 1 plus log2 of the constant (0 for a constant that is no power of two).
TEST_F(GrammarCosts, BitsOfTheConstant) {
  // Rule 2158 shows the log2 cost: 1 gives 1 + 0 = 1 and 0x80 gives 1 + 7 = 8, while 0x7F and 0
  // are no powers of two and give 0. For OR, 0x02 gives 1 + 1 = 2 under rule 2159, but 0x80 would
  // cost 8 there, so rule 2233 wins at 2. For clearing a bit the complement counts: 0xEF clears
  // bit 4 alone, 0xEE clears bits 0 and 4 and fails.
  check_costs({
      {"I_cop8A=B_OR(I_IND8RAM8(pram8:0),I_CNST8=0x10)", "v8ram8", 2191, 1},
      {"I_cop8A=B_OR(I_IND8RAM8(pram8:0),I_CNST8=0x11)", "v8ram8", 2191, -1},
      {"I_cop8A=B_XOR(I_IND8RAM8(pram8:0),I_CNST8=0x80)", "v8ram8", 2198, 1},
      {"I_cop8A=B_AND(I_IND8RAM8(pram8:0),I_CNST8=0xEF)", "v8ram8", 2201, 1},
      {"I_cop8A=B_AND(I_IND8RAM8(pram8:0),I_CNST8=0xEE)", "v8ram8", 2201, -1},
      {"I_cop8A=B_AND(I_IND8RAM16(pstk:0),I_CNST8=1)", "v8stk", 2158, 1},
      {"I_cop8A=B_AND(I_IND8RAM16(pstk:0),I_CNST8=0x80)", "v8stk", 2158, 8},
      {"I_cop8A=B_AND(I_IND8RAM16(pstk:0),I_CNST8=0x7F)", "v8stk", 2158, 0},
      {"I_cop8A=B_AND(I_IND8RAM16(pstk:0),I_CNST8=0)", "v8stk", 2158, 0},
      {"I_cop8A=B_OR(I_IND8RAM16(pstk:0),I_CNST8=0x02)", "v8stk", 2159, 2},
      {"I_cop8A=B_OR(I_IND8RAM16(pstk:0),I_CNST8=0x80)", "v8stk", 2233, 2},
      {"I_cop8A=B_OR(I_IND8RAM16(pstk:0),I_CNST8=0x06)", "v8stk", 2159, 0},
      {"I_cop8A=B_XOR(I_IND8RAM16(pstk:0),I_CNST8=0x80)", "v8stk", 2159, -1},
      {"I_SUB8A(I_IND8RAM16(bitfoneram16:0),I_CNST8=3)", "stmt", 2250, 2},
      {"I_SUB8A(I_IND8RAM16(bitfoneram16:0),I_CNST8=2)", "stmt", 2250, -1},
  });
}

// Values of 8-bit constants: each read at its own width, and signed readings of the byte.
TEST_F(GrammarCosts, EightBitConstants) {
  // Constants wider than a byte are cut first: 0x100 reads as 0 and 0x101 as 1. As signed bytes
  // 0xFF is -1 and 0x80 is -128, which is why the remainder by 0x80 moves from rule 884 to 885. A
  // signed remainder by 1 or -1 is 0 whatever the operand, so rule 886 yields a constant at no
  // cost. The unsigned remainder under rule 900 takes 2 and 0x80 but refuses 1, although 1 is a
  // power of two.
  check_costs({
      {"I_SUB8(s8ram8:0,I_CNST8=1)", "wreg_Z", 707, 1},
      {"I_SUB8(s8ram8:0,I_CNST8=0xFF)", "wreg_Z", 714, 1},
      {"I_SUB8(s8ram8:0,I_CNST8=0)", "s8ram8", 728, 0},
      {"I_SUB8(s8ram8:0,I_CNST8=0x100)", "s8ram8", 728, 0},
      {"I_SUB8(s8ram8:0,I_CNST8=0x7F)", "s8ram8", 728, -1},
      {"I_MUL8S(wreg:0,I_CNST8=2)", "wreg_Z", 787, 1},
      {"I_MUL8S(wreg:0,I_CNST8=3)", "wreg_Z", 787, -1},
      {"I_MUL8S(v8ram16:0,I_CNST8=0xFF)", "rv8ram16", 759, 4},
      {"I_MUL8S(v8ram16:0,I_CNST8=0x7F)", "rv8ram16", 759, -1},
      {"I_MOD8S(aarg8:0,I_CNST8=0x7F)", "rem8", 884, 4},
      {"I_MOD8S(aarg8:0,I_CNST8=0x80)", "rem8", 885, 5},
      {"I_MOD8S(aarg8:0,I_CNST8=0)", "rem8", 884, 4},
      {"I_MOD8S(v8ram16:0,I_CNST8=1)", "icnst", 886, 0},
      {"I_MOD8S(v8ram16:0,I_CNST8=0xFF)", "icnst", 886, 0},
      {"I_MOD8S(v8ram16:0,I_CNST8=2)", "icnst", 886, -1},
      {"I_MOD8U(wreg:0,I_CNST8=2)", "wreg_Z", 900, 1},
      {"I_MOD8U(wreg:0,I_CNST8=0x80)", "wreg_Z", 900, 1},
      {"I_MOD8U(wreg:0,I_CNST8=1)", "wreg_Z", 900, -1},
      {"I_MOD8U(wreg:0,I_CNST8=6)", "wreg_Z", 900, -1},
      {"I_MOV8(I_IND8RAM8(pram8:0),I_CNST8=0)", "icnst", 223, 1},
      {"I_MOV8(I_IND8RAM8(pram8:0),I_CNST8=0xFF)", "icnst", 224, 1},
      {"I_MOV8(I_IND8RAM8(pram8:0),I_CNST8=0x7F)", "icnst", 223, -1},
      {"I_EQ8(v8stk:0,I_CNST8=1)", "bzero", 1695, 2},
      {"I_EQ8(v8stk:0,I_CNST8=0x101)", "bzero", 1695, 2},
      {"I_EQ8(v8stk:0,I_CNST8=2)", "bzero", 1695, -1},
  });
}

// Multiplication and division in place by powers of two and their negations: a fixed amount
// plus the in-place shift cost of the exponent (0, 2, 4, 4, 3, 4, 4, 3 for 0 to 7).
TEST_F(GrammarCosts, InPlaceByPowersOfTwo) {
  // Traced through the shift costs: 16 has exponent 4, so rule 2374 costs 3. 0xFE is -2, exponent
  // 1, so rule 2380 costs 2 for the shift plus 1 for the negation, 3 in all; 0xFF is -1, exponent
  // 0, leaving just the 1. Division by 0x80 has exponent 7, cost 3, plus 1 under rule 2491. 6 is
  // no power of two, so rule 2374 refuses it.
  check_costs({
      {"I_MUL8AS(I_IND8RAM8(pram8:0),I_CNST8=1)", "v8ram8", 2374, 0},
      {"I_MUL8AS(I_IND8RAM8(pram8:0),I_CNST8=2)", "v8ram8", 2374, 2},
      {"I_MUL8AS(I_IND8RAM8(pram8:0),I_CNST8=16)", "v8ram8", 2374, 3},
      {"I_MUL8AS(I_IND8RAM8(pram8:0),I_CNST8=6)", "v8ram8", 2374, -1},
      {"I_MUL8AS(I_IND8RAM8(pram8:0),I_CNST8=0xFE)", "v8ram8", 2380, 3},
      {"I_MUL8AS(I_IND8RAM8(pram8:0),I_CNST8=0xFF)", "v8ram8", 2380, 1},
      {"I_DIV8AU(I_IND8RAM8(pram8:0),I_CNST8=8)", "v8ram8", 2490, 4},
      {"I_DIV8AU(I_IND8RAM16(pram16:0),I_CNST8=0x80)", "v8ram16", 2491, 4},
  });
}

// Shift counts: the count's low byte alone decides; in place, the shift cost of the count.
TEST_F(GrammarCosts, ShiftCounts) {
  // Counts 0x104 and 0x110 must match the rows for 4 and 16. A count of 16 pushes every bit out of
  // a 16-bit value, which has its own rule, 3259. The shifted constant is cut to its width as
  // well: 0x10001 is 1 in 16 bits, so rule 3205 still takes it. The 3146 rows follow the in-place
  // costs listed above InPlaceByPowersOfTwo: counts 0, 1, 2, 4 and 7 give 0, 2, 4, 3 and 3.
  check_costs({
      {"I_SHL8(wreg:0,I_CNST8=1)", "wreg_Z", 3083, 1},
      {"I_SHL8(v8ram8:0,I_CNST8=4)", "wreg_Z", 3093, 2},
      {"I_SHL8(v8ram8:0,I_CNST8=0x104)", "wreg_Z", 3093, 2},
      {"I_SHL8(v8ram8:0,I_CNST8=3)", "wreg_Z", 3093, -1},
      {"I_SHR8(v8ram16:0,I_CNST8=5)", "wreg_Z", 3129, 5},
      {"I_SHR8(wreg:0,I_CNST8=7)", "wreg_Z", 3142, 3},
      {"I_SHL16(rv16ram8:0,I_CNST8=0)", "rv16ram8", 3206, 0},
      {"I_SHL16(rv16ram8:0,I_CNST8=8)", "rv16ram8", 3215, 3},
      {"I_SHL16(rv16ram8:0,I_CNST8=16)", "rv16ram8", 3259, 2},
      {"I_SHL16(rv16ram8:0,I_CNST8=0x110)", "rv16ram8", 3259, 2},
      {"I_SHL16(I_CNST16=1,wreg:0)", "prod", 3205, 2},
      {"I_SHL16(I_CNST16=0x10001,wreg:0)", "prod", 3205, 2},
      {"I_SHL16(I_CNST16=2,wreg:0)", "prod", 3205, -1},
      {"I_SHL8A(I_IND8RAM8(pram8:0),I_CNST8=0)", "v8ram8", 3146, 0},
      {"I_SHL8A(I_IND8RAM8(pram8:0),I_CNST8=1)", "v8ram8", 3146, 2},
      {"I_SHL8A(I_IND8RAM8(pram8:0),I_CNST8=2)", "v8ram8", 3146, 4},
      {"I_SHL8A(I_IND8RAM8(pram8:0),I_CNST8=4)", "v8ram8", 3146, 3},
      {"I_SHL8A(I_IND8RAM8(pram8:0),I_CNST8=7)", "v8ram8", 3146, 3},
      {"I_SHR8A(I_IND8RAM16(pram16:0),I_CNST8=4)", "v8ram16", 3170, 4},
      {"I_SHR8A(I_IND8RAM16(pstk:0),I_CNST8=3)", "v8stk", 3174, 5},
      {"I_SHR8A(I_IND8RAM16(pstk:0),I_CNST8=1)", "v8stk", 3176, 8},
      {"I_SHL8A(I_IND8RAM16(bitfoneram16:0),I_CNST8=5)", "stmt", 3099, 2},
  });
}

// Sixteen- and 32-bit constants: the width a wording names, the bytes that are not zero.
TEST_F(GrammarCosts, WideConstants) {
  // Rules 310 to 313 split a 16-bit store by which bytes are 0x00 and which 0xFF; 0x0102 has
  // neither and falls outside. On the stack, rule 351 costs 6 for 0 and 8 for 5, whose one nonzero
  // byte adds 2. 0x10001 reads as 1 at 16 bits. Multiplying by 256 moves a value up a whole byte,
  // which 512 does not, so rule 1469 takes only the first of the two.
  check_costs({
      {"I_CNST16=0x00FF", "wregZE", 118, 1},
      {"I_CNST16=0x0100", "wregZE", 118, -1},
      {"I_MOV16(I_IND16RAM8(pram8:0),I_CNST16=0)", "icnst", 310, 2},
      {"I_MOV16(I_IND16RAM8(pram8:0),I_CNST16=0x00FF)", "icnst", 311, 2},
      {"I_MOV16(I_IND16RAM8(pram8:0),I_CNST16=0xFF00)", "icnst", 312, 2},
      {"I_MOV16(I_IND16RAM8(pram8:0),I_CNST16=0xFFFF)", "icnst", 313, 2},
      {"I_MOV16(I_IND16RAM8(pram8:0),I_CNST16=0x0102)", "icnst", 310, -1},
      {"I_MOV16(I_IND16RAM16(pstk:0),I_CNST16=0)", "v16stk", 351, 6},
      {"I_MOV16(I_IND16RAM16(pstk:0),I_CNST16=5)", "v16stk", 351, 8},
      {"I_SUB16(rv16ram8:0,I_CNST16=1)", "rv16ram8", 1089, 3},
      {"I_SUB16(rv16ram8:0,I_CNST16=0x10001)", "rv16ram8", 1089, 3},
      {"I_SUB16(rv16ram8:0,I_CNST16=0x100)", "rv16ram8", 1089, -1},
      {"I_MUL16S(rv16ram16:0,I_CNST16=0xFFFF)", "rv16ram16", 1107, 5},
      {"I_MUL16S(wregZE:0,I_CNST16=0xFF)", "prod", 1121, 1},
      {"I_MUL16S(wregZE:0,I_CNST16=0x100)", "prod", 1121, -1},
      {"I_C16TO8(I_DIV16S(v16ram16:0,I_CNST16=0x100))", "v8ram16", 1151, 0},
      {"I_C16TO8(I_DIV16S(v16ram16:0,I_CNST16=0x200))", "v8ram16", 1151, -1},
      {"I_LT16S(v16ram16:0,I_CNST16=0)", "bnzero", 1736, 2},
      {"I_EQ16(v16ram16:0,I_CNST16=0x0100)", "bzero", 1768, 5},
      {"I_EQ16(v16ram16:0,I_CNST16=0x0001)", "bzero", 1768, 5},
      {"I_EQ16(v16ram16:0,I_CNST16=0xFFFF)", "bzero", 1767, 4},
      {"I_EQ16(v16ram8:0,I_CNST16=0x0002)", "bzero", 1770, 4},
      {"I_MUL32U(rv32ram16:0,I_CNST32=256)", "rv32ram16", 1469, 7},
      {"I_MUL32U(rv32ram16:0,I_CNST32=512)", "rv32ram16", 1469, -1},
      {"I_MUL32S(I_CNST32=0xFFFFFFFF,v32ram16:0)", "rv32ram16", 1458, 17},
      {"I_ARG8(args:0,I_CNST8=0xFF)", "args", 3682, 1},
  });
}

// Steps, member offsets, bit-field widths and signedness, and case counts. The complement of
// an unsigned one-bit field is not its negation: those rules need a signed field.
TEST_F(GrammarCosts, FieldsOfTheNode) {
  // A signed one-bit field, written -1, holds 0 or -1, and complementing swaps the two. An
  // unsigned one holds 0 or 1, and the complement of 1 is 0xFE in a byte, still nonzero. For rule
  // 364 a member offset of 4 costs 2 more than offset 0. The last row states the penalty of 1000
  // outright instead of -1, which pins both the rule and its exact cost.
  check_costs({
      {"I_PSTINC16RAM=1(I_IND16RAM16(pstk:0))", "stmt", 1196, 5},
      {"I_PSTINC16RAM=2(I_IND16RAM16(pstk:0))", "stmt", 1196, -1},
      {"I_MEMBERRAM16=0(I_IND8RAM16(pstk0:0))", "pstk0", 3506, 0},
      {"I_MEMBERRAM16=2(I_IND8RAM16(pstk0:0))", "pstk0", 3506, -1},
      {"I_MOV16(I_IND16RAM16(I_MEMBERRAM16=0(I_INDXRAM16(v16ram16:0))),v16ram16:0)", "stmt", 364, 8},
      {"I_MOV16(I_IND16RAM16(I_MEMBERRAM16=4(I_INDXRAM16(v16ram16:0))),v16ram16:0)", "stmt", 364, 10},
      {"I_BITFRAM8=1(vstructram8:0)", "bitfoneram8", 3801, 0},
      {"I_BITFRAM8=2(vstructram8:0)", "bitfoneram8", 3801, -1},
      {"I_BITFRAM16=1(vstructstk0:0)", "bitfonestk0", 3815, 0},
      {"I_BITFRAM16=3(vstructstk0:0)", "bitfonestk0", 3815, -1},
      {"I_IND8ROM16(I_BITFROM16=1(rvstructtblptr:0))", "rvbitfonetblptr", 3807, 2},
      {"I_IND8ROM16(I_BITFROM16=2(rvstructtblptr:0))", "rvbitfonetblptr", 3807, -1},
      {"I_COM8(I_IND8RAM8(I_BITFRAM8=-1(vstructram8:0)))", "vnbitfoneram8", 3865, 0},
      {"I_COM8(I_IND8RAM8(I_BITFRAM8=1(vstructram8:0)))", "vnbitfoneram8", 3865, -1},
      {"I_COM8(I_COM8(I_IND8RAM16(I_BITFRAM16=-1(vstructram16:0))))", "vbitfoneram16", 3870, 0},
      {"I_COM8(I_COM8(I_IND8RAM16(I_BITFRAM16=1(vstructram16:0))))", "vbitfoneram16", 3870, -1},
      {"I_SWITCH16=1(rv16fsr0:0)", "stmt", 3934, 6},
      {"I_SWITCH16=2(rv16fsr0:0)", "stmt", 3934, 1000},
  });
}

// A member offset as the cost itself, and the tests of a leaf's symbol.
TEST_F(GrammarCosts, OffsetsAndSymbols) {
  // These trees are built by hand because a bit-field node needs an offset and a width together,
  // and the symbol rules below read a sym_t that the test must supply.
  for (long offset : {0L, 3L}) {
    for (int width : {1, 2}) {
      pcodell_t *bitf = node(I_BITFRAM8, x(NT_rvstructfsr0));
      bitf->data.expr.member.offset = offset;
      bitf->data.expr.member.bit_size = width;
      pcodell_t *p = labelled(node(I_IND8RAM8, bitf));
      EXPECT_EQ(_rule(p->state, NT_rvbitfonefsr0), 3805) << offset << " " << width;
      EXPECT_EQ(own_cost(p, NT_rvbitfonefsr0), width == 1 ? offset : 10000) << offset << " " << width;
      // The one-bit class serves the wider one at no cost; otherwise the offset is the cost.
      EXPECT_EQ(_rule(p->state, NT_rvbitffsr0), width == 1 ? 3791 : 3816) << offset << " " << width;
      // The total is read here, not the own cost, because the width decides how the class is
      // reached. With offset 3 and width 1, rule 3805 costs 3 and rule 3791 adds 0. With width 2
      // that route would cost 10000, so rule 3816 serves directly at 3.
      EXPECT_EQ(p->state->cost[NT_rvbitffsr0], offset) << offset << " " << width;
    }
  }
  // The symbols and the type are locals whose addresses go into the nodes, so they must outlive
  // the labelling and the checks that follow. No type is set for var, so its row also covers a
  // symbol without one.
  sym_t frame_sym{}, var{}, vol{};
  type_t volatile_type{};
  volatile_type.is_volatile = true;
  vol.data.var.type = &volatile_type;
  for (int offset : {0, 2}) {
    frame_sym.data.var.offset = offset;
    pcodell_t *p = node(I_IDSTK);
    p->data.expr.var.sym = &frame_sym;
    // Labelling fills in the state of the node it is given, so p can be read afterwards without
    // using the result.
    labelled(p);
    // The rule is the same for both offsets; at offset 2 it stands only at the penalty, so the
    // cost is what tells the two apart.
    EXPECT_EQ(_rule(p->state, NT_pstk0), 2063) << offset;
    EXPECT_EQ(p->state->cost[NT_pstk0], offset == 0 ? 0 : 10000) << offset;
  }
  // The two passes differ only in the symbol's type. The byte tested on the right of the OR costs
  // 2 for the plain variable and the 10000 penalty for the volatile one, with rule 1672 recorded
  // both times.
  for (sym_t *s : {&var, &vol}) {
    pcodell_t *id = node(I_IDRAM16);
    id->data.expr.var.sym = s;
    pcodell_t *p = labelled(node(I_LOR, x(NT_lor_wreg), node(I_TST8, node(I_IND8RAM16, id))));
    EXPECT_EQ(_rule(p->state, NT_lor_wreg), 1672);
    EXPECT_EQ(own_cost(p, NT_lor_wreg), s == &var ? 2 : 10000);
  }
}

}  // namespace
