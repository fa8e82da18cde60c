// 16-bit add, and, or and exclusive or on memory operands, into W as a low byte, and with a word
// held in W: each rule's action on hand-filled records compared as listing text.
//
// Locations: banked v (operands at v, v + 2, results at v + 4), access a (a + 2, a + 4), frame
// slots [5] and [7]. Operand 1's code is the marker "x", operand 2's "y".
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// One instruction a line.
std::string S(std::initializer_list<const char *> lines) {
  // Each entry gets a newline of its own, the last one too, so pieces can be joined with a plain
  // +, as in kXY + S({...}) + prod_hold, and still match a listing line for line.
  std::string s;
  for (const char *l : lines) s += std::string(l) + "\n";
  return s;
}

// Operand 1's marker before operand 2's. The prefix of a row pins the order in which the rule
// emits its operands' code, ahead of the instructions the rule adds itself.
const std::string kXY = "OC_LABEL: x\nOC_LABEL: y\n";
// Operand 2's code first. In the rows with a word in W, the W operand's list comes last: kXY when
// it is operand 2, kYX when it is operand 1. Then just the rule's own instructions stand between
// loading W and using it.
const std::string kYX = "OC_LABEL: y\nOC_LABEL: x\n";
// For a rule that takes a single operand record, as in the slot plus one test.
const std::string kX = "OC_LABEL: x\n";

// Fixture whose helpers turn a table line into a RuleCase: a label, a rule number, a callable that
// runs the rule's action, and the listing wanted. The node and the marker lists are built inside
// the callable, so filling a table runs no action yet. The rule number is given outright, so
// labelling has no part in these tests.
class Arith16Actions : public VariablesTest {
 protected:
  // The operator node: I_cop16, or for `low` the I_C16TO8 over it.
  pcodell_t *op_node(int cop, bool low = false) {
    // No children are hung on the node: the operands reach the action as the records given to
    // run_rule. A rule that looks at a literal leaf needs a real tree, which the slot plus one
    // test builds itself.
    pcodell_t *p = N(I_cop16);
    p->data.expr.cop = cop;
    // With `low` set the sub-operator still sits on the I_cop16 node, now one level below the
    // root, so a low-byte rule has to find it in the child.
    return tree(low ? N(I_C16TO8, p) : p);
  }
  // One row for a two-operand rule: x and y are the operands' locations, r the destination. The
  // rule number decides how a record is read, so code(nullptr) serves for several places: rule 779
  // takes it as a value behind FSR0, rule 789 as one behind TBLPTR, rule 836 as W.
  RuleCase run2(const char *what, int rule, int cop, attrib_t x, attrib_t y, attrib_t r, const std::string &expected,
                bool low = false) {
    // The capture must be by value: the row is run after run2 has returned and its parameters are
    // gone. It also holds `this` for op_node, so the rows must not outlive the fixture.
    return {what, rule,
            [=] {
              // The captured x and y are const inside the lambda, so the marker lists go into
              // local copies. Any ilist that came with x or y is replaced.
              attrib_t k1 = x, k2 = y;
              k1.ilist = marker("x");
              k2.ilist = marker("y");
              // The records go in operand order, left then right, whatever order the rule emits
              // their code in.
              return run_rule(rule, op_node(cop, low), r, {k1, k2});
            },
            expected};
  }
  RuleCase low(const char *what, int rule, int cop, attrib_t x, attrib_t y, const std::string &expected) {
    // A byte left in W has no location to name, so the result record is stale() and not an at(...)
    // or a slot. The final true puts I_C16TO8 over the operator.
    return run2(what, rule, cop, x, y, stale(), expected, true);
  }
  // A constant operand with ivalue set and the other fields zero. The full word is kept although
  // the low-byte rules load 8 bits of it: 0x1234 appears in the listing as movlw 52, which is
  // 0x34.
  static attrib_t word(int32_t value) {
    attrib_t k{};
    k.ivalue = value;
    return k;
  }
};

// Both operands in memory, through ovzkopF16: BANKSEL names m + 1 and r + 1 but n for the
// second source; a value behind FSR0 is always the combined one.
TEST_F(Arith16Actions, MemoryOperandsThroughTheWordRoutine) {
  // The last number of an instruction is the access bit (1 banked, 0 not); in a three-part one the
  // number before it sends the result to W (0) or back to the register (1). The carry of addwf
  // must last until addwfc, and the movwf, movlb and movf between them leave C alone. With 0x01F0
  // at v and 0x0220 at v + 2 the low sum is 0x110, so v + 4 gets 0x10, and the high sum is 1 + 2 +
  // 1 = 4.
  const std::string banked_sum =
      S({"movlb high( v )", "movf v, 0, 1", "movlb high( v + 2 )", "addwf v + 2, 0, 1", "movlb high( v + 4 )",
         "movwf v + 4, 1", "movlb high( v + 1 )", "movf v + 1, 0, 1", "movlb high( v + 2 )", "addwfc v + 3, 0, 1",
         "movlb high( v + 5 )", "movwf v + 5, 1"});
  // The or differs from the sum in its two combining instructions alone, so its text is derived
  // from the sum; a change to the bank selections above reaches both rows.
  std::string banked_or = banked_sum;
  // The longer name goes first: "addwf" is also the start of "addwfc", and replacing it first
  // would leave "iorwfc" behind. The inner loop ends because "iorwf" contains neither name.
  for (const char *from : {"addwfc", "addwf"})
    for (size_t i; (i = banked_or.find(from)) != std::string::npos;) banked_or.replace(i, strlen(from), "iorwf");
  // In the PRODL row x's list follows y's, so y's code cannot come between loading PRODL and
  // reading it. In the last row the destination is the pointer itself: a low byte written to FSR0L
  // at once would send the second POSTINC0 read elsewhere. It waits in INDF1, the high byte goes
  // to FSR0L + 1 after the last read, and movff then fetches the low one.
  check_rules({
      run2("add, all banked", 757, B_ADD, at(v, 0), at(v, 2), at(v, 4), kXY + banked_sum),
      run2("or, all banked", 757, B_OR, at(v, 0), at(v, 2), at(v, 4), kXY + banked_or),
      run2("access", 764, B_AND, at(a, 0), at(a, 2), at(a, 4),
           kXY + S({"movf a, 0, 0", "andwf a + 2, 0, 0", "movwf a + 4, 0", "movf a + 1, 0, 0", "andwf a + 3, 0, 0",
                    "movwf a + 5, 0"})),
      run2("special registers first, their list last", 769, B_ADD, at(PRODLsym, 0), at(v, 2), at(v, 4),
           kYX + S({"movf PRODL, 0, 0", "movlb high( v + 2 )", "addwf v + 2, 0, 1", "movlb high( v + 4 )",
                    "movwf v + 4, 1", "movf PRODL + 1, 0, 0", "movlb high( v + 2 )", "addwfc v + 3, 0, 1",
                    "movlb high( v + 5 )", "movwf v + 5, 1"})),
      run2("behind FSR0 on the left", 779, B_XOR, code(nullptr), at(a, 2), at(a, 4),
           kYX + S({"movf a + 2, 0, 0", "xorwf POSTINC0, 0, 0", "movwf a + 4, 0", "movf a + 3, 0, 0",
                    "xorwf POSTINC0, 0, 0", "movwf a + 5, 0"})),
      run2("into FSR0 itself", 773, B_ADD, at(a, 0), code(nullptr), at(FSR0Lsym, 0),
           kXY + S({"movf a, 0, 0", "addwf POSTINC0, 0, 0", "movwf INDF1, 0", "movf a + 1, 0, 0",
                    "addwfc POSTINC0, 0, 0", "movwf FSR0L + 1, 0", "movff INDF1", "word2 FSR0L"})),
  });
}

// A frame slot with a value behind FSR0 or TBLPTR: the pointer reads up and back. A result into
// that pointer waits in INDF1, the banked members included (no BANKSEL then).
TEST_F(Arith16Actions, SlotWithAPointerOperand) {
  // POSTINC0 reads the low byte and steps up, POSTDEC0 reads the high byte and steps back, so FSR0
  // would end where it began. The low sum is kept in INDF1 because FSR0L must stay intact until
  // POSTDEC0 has read. Rules 775, 778 and 784 are all held to this text.
  const std::string fsr0_hold = S({"movf POSTINC0, 0, 0", "addwf 5, 0, 0", "movwf INDF1, 0", "movf POSTDEC0, 0, 0",
                                   "addwfc 6, 0, 0", "movwf FSR0L + 1, 0", "movff INDF1", "word2 FSR0L"});
  // The same order for program memory: the table reads step up, then back, and the byte is taken
  // from TABLAT. Neither the table read nor movf changes C, so the carry of addwf reaches addwfc.
  const std::string tbl_hold =
      S({"tblrdpostinc", "movf TABLAT, 0, 0", "addwf 5, 0, 0", "movwf INDF1, 0", "tblrdpostdec", "movf TABLAT, 0, 0",
         "addwfc 6, 0, 0", "movwf TBLPTRL + 1, 0", "movff INDF1", "word2 TBLPTRL"});
  // Rule 784 appears with two destinations. For v + 4 it starts with a BANKSEL and stores with
  // access bit 1; for FSR0L it drops the BANKSEL and uses the INDF1 detour. Both FSR0Lsym and
  // FSR0sym must be recognised as the pointer, and the listing then carries whichever name the
  // result had.
  check_rules({
      run2("FSR0", 775, B_ADD, in_slot(5), code(nullptr), at(a, 4),
           kXY + S({"movf POSTINC0, 0, 0", "addwf 5, 0, 0", "movwf a + 4, 0", "movf POSTDEC0, 0, 0",
                    "addwfc 6, 0, 0", "movwf a + 5, 0"})),
      run2("FSR0, banked result", 784, B_AND, code(nullptr), in_slot(5), at(v, 4),
           kYX + S({"movlb high( v + 4 )", "movf POSTINC0, 0, 0", "andwf 5, 0, 0", "movwf v + 4, 1",
                    "movf POSTDEC0, 0, 0", "andwf 6, 0, 0", "movwf v + 5, 1"})),
      run2("FSR0 into FSR0L", 775, B_ADD, in_slot(5), code(nullptr), at(FSR0Lsym, 0), kXY + fsr0_hold),
      run2("FSR0 into FSR0", 781, B_ADD, code(nullptr), in_slot(5), at(FSR0sym, 0),
           kYX + S({"movf POSTINC0, 0, 0", "addwf 5, 0, 0", "movwf INDF1, 0", "movf POSTDEC0, 0, 0",
                    "addwfc 6, 0, 0", "movwf FSR0 + 1, 0", "movff INDF1", "word2 FSR0"})),
      run2("FSR0 into FSR0L, banked member", 778, B_ADD, in_slot(5), code(nullptr), at(FSR0Lsym, 0), kXY + fsr0_hold),
      run2("FSR0 into FSR0L, banked member", 784, B_ADD, code(nullptr), in_slot(5), at(FSR0Lsym, 0), kYX + fsr0_hold),
      run2("TBLPTR", 789, B_ADD, code(nullptr), in_slot(5), at(a, 4),
           kYX + S({"tblrdpostinc", "movf TABLAT, 0, 0", "addwf 5, 0, 0", "movwf a + 4, 0", "tblrdpostdec",
                    "movf TABLAT, 0, 0", "addwfc 6, 0, 0", "movwf a + 5, 0"})),
      run2("TBLPTR, banked result", 791, B_OR, in_slot(5), code(nullptr), at(v, 4),
           kXY + S({"movlb high( v + 4 )", "tblrdpostinc", "movf TABLAT, 0, 0", "iorwf 5, 0, 0", "movwf v + 4, 1",
                    "tblrdpostdec", "movf TABLAT, 0, 0", "iorwf 6, 0, 0", "movwf v + 5, 1"})),
      run2("TBLPTR into TBLPTRL", 788, B_ADD, in_slot(5), code(nullptr), at(TBLPTRLsym, 0), kXY + tbl_hold),
      run2("TBLPTR into TBLPTRL, banked member", 791, B_ADD, in_slot(5), code(nullptr), at(TBLPTRLsym, 0),
           kXY + tbl_hold),
      run2("TBLPTR into TBLPTRL, banked member", 792, B_ADD, code(nullptr), in_slot(5), at(TBLPTRLsym, 0),
           kYX + tbl_hold),
  });
}

// A RAM operand with a value in program memory: TBLPTR ends two bytes on; a result into TBLPTR
// waits in PRODL and PRODH, the banked members included.
TEST_F(Arith16Actions, RamWithAProgramMemoryOperand) {
  // Tail shared by the rows whose result is TBLPTR. The low byte is already in PRODL when it
  // starts and the high byte is in W. Storing to TBLPTRL any earlier would move the second table
  // read. Here word2 is the second half of a movff and names its destination.
  const std::string prod_hold = S({"movwf PRODL + 1, 0", "movff PRODL", "word2 TBLPTRL", "movff PRODL + 1",
                                   "word2 TBLPTRL + 1"});
  // With source and result both banked, the bank is selected four times, since each byte reads one
  // variable and writes the other. The BANKSEL names the low byte even for the high one, v + 2 for
  // v + 3 and v + 4 for v + 5, so the text relies on both bytes of a word sharing a bank. With the
  // result held in PRODL, which needs no bank, a single BANKSEL ahead of the first table read is
  // enough.
  check_rules({
      run2("access", 785, B_ADD, code(nullptr), at(a, 2), at(a, 4),
           kYX + S({"tblrdpostinc", "movf TABLAT, 0, 0", "addwf a + 2, 0, 0", "movwf a + 4, 0", "tblrdpostinc",
                    "movf TABLAT, 0, 0", "addwfc a + 3, 0, 0", "movwf a + 5, 0"})),
      run2("access into TBLPTRL", 787, B_XOR, at(a, 2), code(nullptr), at(TBLPTRLsym, 0),
           kXY + S({"tblrdpostinc", "movf TABLAT, 0, 0", "xorwf a + 2, 0, 0", "movwf PRODL, 0", "tblrdpostinc",
                    "movf TABLAT, 0, 0", "xorwf a + 3, 0, 0"}) +
               prod_hold),
      run2("banked", 790, B_ADD, at(v, 2), code(nullptr), at(v, 4),
           kXY + S({"tblrdpostinc", "movf TABLAT, 0, 0", "movlb high( v + 2 )", "addwf v + 2, 0, 1",
                    "movlb high( v + 4 )", "movwf v + 4, 1", "tblrdpostinc", "movf TABLAT, 0, 0",
                    "movlb high( v + 2 )", "addwfc v + 3, 0, 1", "movlb high( v + 4 )", "movwf v + 5, 1"})),
      run2("banked into TBLPTRL", 790, B_ADD, at(v, 2), code(nullptr), at(TBLPTRLsym, 0),
           kXY + S({"movlb high( v + 2 )", "tblrdpostinc", "movf TABLAT, 0, 0", "addwf v + 2, 0, 1",
                    "movwf PRODL, 0", "tblrdpostinc", "movf TABLAT, 0, 0", "addwfc v + 3, 0, 1"}) +
               prod_hold),
      run2("banked into TBLPTRL", 786, B_ADD, code(nullptr), at(v, 2), at(TBLPTRLsym, 0),
           kYX + S({"movlb high( v + 2 )", "tblrdpostinc", "movf TABLAT, 0, 0", "addwf v + 2, 0, 1",
                    "movwf PRODL, 0", "tblrdpostinc", "movf TABLAT, 0, 0", "addwfc v + 3, 0, 1"}) +
               prod_hold),
  });
}

// A frame slot with a RAM operand or a second slot; in place only where the slot is loaded and
// the RAM operand, of the result's own kind, is the result.
TEST_F(Arith16Actions, SlotWithRamOrSlot) {
  // Slot 5 is the byte pair 5 and 6, slot 7 the pair 7 and 8. A slot shows as a bare offset with
  // access bit 0, the way PIC18 extended mode addresses memory relative to FSR2.
  const std::string d4 = S({"movf 5, 0, 0", "addwf 7, 0, 0", "movwf a + 4, 0", "movf 6, 0, 0", "addwfc 8, 0, 0",
                            "movwf a + 5, 0"});
  // In place means the destination flag is 1 and the movwf is gone, as in "addwf a + 2, 1, 0".
  // Rule 797 gets a + 2 both as operand and as result but goes through W, because it takes its
  // result to be banked. For two banked places rule 798 selects a bank four times into v + 4 but
  // once when the result is v + 2; rule 805 selects it before each byte even in place.
  check_rules({
      run2("access", 793, B_ADD, in_slot(5), at(a, 2), at(a, 4),
           kYX + S({"movf 5, 0, 0", "addwf a + 2, 0, 0", "movwf a + 4, 0", "movf 6, 0, 0", "addwfc a + 3, 0, 0",
                    "movwf a + 5, 0"})),
      run2("access, in place", 801, B_ADD, at(a, 2), in_slot(5), at(a, 2),
           kXY + S({"movf 5, 0, 0", "addwf a + 2, 1, 0", "movf 6, 0, 0", "addwfc a + 3, 1, 0"})),
      run2("access operand as a banked result: through W", 797, B_ADD, in_slot(5), at(a, 2), at(a, 2),
           kXY + S({"movlb high( a + 2 )", "movf 5, 0, 0", "addwf a + 2, 0, 0", "movwf a + 2, 0", "movf 6, 0, 0",
                    "addwfc a + 3, 0, 0", "movwf a + 3, 0"})),
      run2("banked loaded", 794, B_ADD, in_slot(5), at(v, 2), at(a, 4),
           kXY + S({"movlb high( v + 2 )", "movf v + 2, 0, 1", "addwf 5, 0, 0", "movwf a + 4, 0", "movf v + 3, 0, 1",
                    "addwfc 6, 0, 0", "movwf a + 5, 0"})),
      run2("banked combined", 802, B_AND, at(v, 2), in_slot(5), at(a, 4),
           kXY + S({"movlb high( v + 2 )", "movf 5, 0, 0", "andwf v + 2, 0, 1", "movwf a + 4, 0", "movf 6, 0, 0",
                    "andwf v + 3, 0, 1", "movwf a + 5, 0"})),
      run2("two slots", 795, B_ADD, in_slot(5), in_slot(7), at(a, 4), kXY + d4),
      run2("two slots, banked result", 799, B_ADD, in_slot(5), in_slot(7), at(v, 4),
           kXY + S({"movlb high( v + 4 )", "movf 5, 0, 0", "addwf 7, 0, 0", "movwf v + 4, 1", "movf 6, 0, 0",
                    "addwfc 8, 0, 0", "movwf v + 5, 1"})),
      run2("special registers, banked result", 806, B_OR, at(PRODLsym, 0), in_slot(5), at(v, 4),
           kYX + S({"movlb high( v + 4 )", "movf 5, 0, 0", "iorwf PRODL, 0, 0", "movwf v + 4, 1", "movf 6, 0, 0",
                    "iorwf PRODL + 1, 0, 0", "movwf v + 5, 1"})),
      run2("both banked", 798, B_ADD, in_slot(5), at(v, 2), at(v, 4),
           kYX + S({"movf 5, 0, 0", "movlb high( v + 2 )", "addwf v + 2, 0, 1", "movlb high( v + 4 )",
                    "movwf v + 4, 1", "movf 6, 0, 0", "movlb high( v + 2 )", "addwfc v + 3, 0, 1",
                    "movlb high( v + 4 )", "movwf v + 5, 1"})),
      run2("both banked, in place", 798, B_ADD, in_slot(5), at(v, 2), at(v, 2),
           kYX + S({"movf 5, 0, 0", "movlb high( v + 2 )", "addwf v + 2, 1, 1", "movf 6, 0, 0",
                    "addwfc v + 3, 1, 1"})),
      run2("both banked, in place, bank selected again", 805, B_XOR, at(v, 2), in_slot(5), at(v, 2),
           kXY + S({"movf 5, 0, 0", "movlb high( v + 2 )", "xorwf v + 2, 1, 1", "movf 6, 0, 0",
                    "movlb high( v + 2 )", "xorwf v + 3, 1, 1"})),
  });
}

// Only the low byte: no high-byte instruction, no carry; pointers stay where they are.
TEST_F(Arith16Actions, LowByteIntoW) {
  // The two rows of rule 811 show that the whole constant is tested, not its low byte: 0x00FF and
  // 0x01FF both end in 255, yet only the first drops the and. Constants are cut to 8 bits on
  // loading, so 0x1234 gives 52. The pointer rows read by tblrd and INDF0, forms without a step,
  // where the 16-bit rows use the stepping ones.
  check_rules({
      low("banked", 807, B_ADD, at(v, 0), at(v, 2),
          kXY + S({"movlb high( v )", "movf v, 0, 1", "movlb high( v + 2 )", "addwf v + 2, 0, 1"})),
      low("access", 810, B_XOR, at(a, 0), at(a, 2), kXY + S({"movf a, 0, 0", "xorwf a + 2, 0, 0"})),
      low("and 0x00FF", 811, B_AND, at(a, 2), word(0x00FF), kYX + S({"movf a + 2, 0, 0"})),
      low("and 0x01FF", 811, B_AND, at(a, 2), word(0x01FF), kYX + S({"movlw 255", "andwf a + 2, 0, 0"})),
      low("constant on the left", 814, B_ADD, word(0x1234), at(v, 2),
          kXY + S({"movlw 52", "movlb high( v + 2 )", "addwf v + 2, 0, 1"})),
      low("two slots", 815, B_ADD, in_slot(5), in_slot(7), kYX + S({"movf 7, 0, 0", "addwf 5, 0, 0"})),
      low("special registers", 816, B_OR, in_slot(5), at(PRODLsym, 0), kXY + S({"movf PRODL, 0, 0", "iorwf 5, 0, 0"})),
      low("access", 819, B_AND, at(a, 2), in_slot(5), kXY + S({"movf a + 2, 0, 0", "andwf 5, 0, 0"})),
      low("banked", 820, B_ADD, in_slot(5), at(v, 2),
          kYX + S({"movlb high( v + 2 )", "movf v + 2, 0, 1", "addwf 5, 0, 0"})),
      low("TBLPTR", 822, B_ADD, in_slot(5), code(nullptr), kXY + S({"tblrd", "movf TABLAT, 0, 0", "addwf 5, 0, 0"})),
      low("FSR0", 825, B_XOR, code(nullptr), in_slot(5), kYX + S({"movf INDF0, 0, 0", "xorwf 5, 0, 0"})),
      low("integer constant", 826, B_ADD, in_slot(5), gconst(INT_CONST, 0x1234),
          kYX + S({"movlw 52", "addwf 5, 0, 0"})),
      low("address constant", 827, B_ADD, address(a, 3), in_slot(5), kXY + S({"movlw a + 3", "addwf 5, 0, 0"})),
  });
}

// Rules 828 and 829 turn an addition of 1 into a single incf that leaves its result in W and the
// slot unchanged. They read the sub-operator and the literal from the tree, so the test varies the
// tree and keeps the slot record the same.
TEST_F(Arith16Actions, LowByteOfASlotPlusOne) {
  for (int rule : {828, 829}) {
    SCOPED_TRACE(rule);
    // Kept in a variable because its value is changed further down for the second refusal.
    pcodell_t *one = K(I_CNST16, CONST_U16, 1);
    // Rule 828 has the literal on the right, rule 829 on the left. The I_NOP stands in the slot
    // operand's place, and that operand comes in as the one record.
    pcodell_t *sum = rule == 828 ? N(I_cop16, N(I_NOP), one) : N(I_cop16, one, N(I_NOP));
    sum->data.expr.cop = B_ADD;
    pcodell_t *p = tree(N(I_C16TO8, sum));
    // The accepted case: sub-operator B_ADD and literal 1.
    const attrib_t r = run_rule(rule, p, stale(), {in_slot(5, marker("x"))});
    EXPECT_EQ(listing(r.ilist), kX + "incf 5, 0, 0\n");
    free_list(r.ilist);
    // Right literal, wrong operator. EXPECT_DEATH runs its statement in a child process, so the
    // tree here survives and can be used again.
    sum->data.expr.cop = B_OR;
    EXPECT_DEATH(run_rule(rule, p, stale(), {in_slot(5)}), kDeath);
    // Back to B_ADD first, so that the literal 2 is the one thing wrong in the last run.
    sum->data.expr.cop = B_ADD;
    one->data.expr.cnst.value.word = 2;
    EXPECT_DEATH(run_rule(rule, p, stale(), {in_slot(5)}), kDeath);
  }
}

// Bytes widened with zero: one combining instruction; W keeps the carry or a zero high byte.
TEST_F(Arith16Actions, WidenedBytesIntoW) {
  // Each operand is one byte, so the slots 5 and 7 are read without 6 and 8. A sum may need nine
  // bits: 0xF0 + 0x20 = 0x110 leaves 0x10 in W and 1 in C. The BANKSEL between loading W and
  // combining is harmless because movlb changes neither W nor the flags. Rules 834 and 835 share
  // one shape and differ in the sub-operator they serve.
  check_rules({
      run2("two slots", 834, B_ADD, in_slot(5), in_slot(7), stale(), kXY + S({"movf 7, 0, 0", "addwf 5, 0, 0"})),
      run2("two slots, or", 835, B_OR, in_slot(5), in_slot(7), stale(), kXY + S({"movf 7, 0, 0", "iorwf 5, 0, 0"})),
      run2("banked with W", 836, B_ADD, at(v, 2), code(nullptr), stale(),
           kXY + S({"movlb high( v + 2 )", "addwf v + 2, 0, 1"})),
      run2("W with banked", 839, B_XOR, code(nullptr), at(v, 2), stale(),
           kYX + S({"movlb high( v + 2 )", "xorwf v + 2, 0, 1"})),
      run2("access with W", 875, B_ADD, at(a, 2), code(nullptr), stale(), kXY + S({"addwf a + 2, 0, 0"})),
      run2("W with a slot", 883, B_ADD, code(nullptr), in_slot(5), stale(), kYX + S({"addwf 5, 0, 0"})),
      run2("W with banked, and", 885, B_AND, code(nullptr), at(v, 2), stale(),
           kYX + S({"movlb high( v + 2 )", "andwf v + 2, 0, 1"})),
  });
}

// A word in W whose high byte is zero, into RAM.
TEST_F(Arith16Actions, ZeroExtendedWIntoRam) {
  // With a zero high byte, add still needs movlw 0 and addwfc to bring the carry in: slot 0x12F0
  // plus W 0x20 gives 0x10 with C set, then 0x12 + 0 + 1 = 0x13. For and the high byte becomes
  // zero, so clrf is enough; or and xor copy the operand's high byte by movff or movsf, which need
  // no bank. Rule 855 clears a + 5 first and adds into it, which works because the result is not
  // the operand here.
  check_rules({
      run2("slot, add", 830, B_ADD, in_slot(5), code(nullptr), at(a, 4),
           kXY + S({"addwf 5, 0, 0", "movwf a + 4, 0", "movlw 0", "addwfc 6, 0, 0", "movwf a + 5, 0"})),
      run2("slot, and", 831, B_AND, code(nullptr), in_slot(5), at(a, 4),
           kYX + S({"andwf 5, 0, 0", "movwf a + 4, 0", "clrf a + 5, 0"})),
      run2("slot, or, banked result", 833, B_OR, code(nullptr), in_slot(5), at(v, 4),
           kYX + S({"movlb high( v + 4 )", "iorwf 5, 0, 0", "movwf v + 4, 1", "movsf 6", "word2 v + 5"})),
      run2("add, access into banked", 853, B_ADD, at(a, 2), code(nullptr), at(v, 4),
           kXY + S({"movlb high( v + 4 )", "addwf a + 2, 0, 0", "movwf v + 4, 1", "movlw 0", "addwfc a + 3, 0, 0",
                    "movwf v + 5, 1"})),
      run2("add, both banked", 854, B_ADD, at(v, 2), code(nullptr), at(v, 4),
           kXY + S({"movlb high( v + 2 )", "addwf v + 2, 0, 1", "movlb high( v + 4 )", "movwf v + 4, 1", "movlw 0",
                    "movlb high( v + 2 )", "addwfc v + 3, 0, 1", "movlb high( v + 5 )", "movwf v + 5, 1"})),
      run2("add, both banked, high byte named", 857, B_ADD, code(nullptr), at(v, 2), at(v, 4),
           kYX + S({"movlb high( v + 2 )", "addwf v + 2, 0, 1", "movlb high( v + 4 )", "movwf v + 4, 1", "movlw 0",
                    "movlb high( v + 3 )", "addwfc v + 3, 0, 1", "movlb high( v + 5 )", "movwf v + 5, 1"})),
      run2("add, banked into access", 855, B_ADD, at(v, 2), code(nullptr), at(a, 4),
           kXY + S({"movlb high( v + 2 )", "clrf a + 5, 0", "addwf v + 2, 0, 1", "movwf a + 4, 0",
                    "movf v + 3, 0, 1", "addwfc a + 5, 1, 0"})),
      run2("and, both banked", 870, B_AND, at(v, 2), code(nullptr), at(v, 4),
           kXY + S({"movlb high( v + 2 )", "andwf v + 2, 0, 1", "movlb high( v + 4 )", "movwf v + 4, 1",
                    "clrf v + 5, 1"})),
      run2("or, banked into access", 874, B_OR, code(nullptr), at(v, 2), at(a, 4),
           kYX + S({"movlb high( v + 2 )", "iorwf v + 2, 0, 1", "movwf a + 4, 0", "movff v + 3", "word2 a + 5"})),
      run2("xor, access into banked", 872, B_XOR, code(nullptr), at(a, 2), at(v, 4),
           kYX + S({"movlb high( v + 4 )", "xorwf a + 2, 0, 0", "movwf v + 4, 1", "movff a + 3", "word2 v + 5"})),
  });
}

// A word in W with the carry as its high byte, into RAM; in place the carry waits in INDF1.
TEST_F(Arith16Actions, CarryWIntoRam) {
  // The word is nine bits, C above W. For add, C has to be saved by clrf and rlcf before addwf
  // overwrites it; clrf itself leaves C alone. Example: W 0x10 with C set plus 0x12F8: the saved
  // byte is 1, the low sum 0x108 stores 0x08, and the high sum is 0x12 + 1 + 1 = 0x14, so 0x1408.
  // The logical instructions do not touch C, so those rows can fetch it into WREG after the low
  // byte is stored.
  check_rules({
      run2("add, access", 842, B_ADD, at(a, 2), code(nullptr), at(a, 4),
           kXY + S({"clrf a + 5, 0", "rlcf a + 5, 1, 0", "addwf a + 2, 0, 0", "movwf a + 4, 0", "movf a + 3, 0, 0",
                    "addwfc a + 5, 1, 0"})),
      run2("add, access, in place", 849, B_ADD, code(nullptr), at(a, 2), at(a, 2),
           kYX + S({"clrf INDF1, 0", "rlcf INDF1, 1, 0", "addwf a + 2, 1, 0", "movf INDF1, 0, 0",
                    "addwfc a + 3, 1, 0"})),
      run2("add, both banked", 843, B_ADD, at(v, 2), code(nullptr), at(v, 4),
           kXY + S({"movlb high( v + 4 )", "clrf v + 5, 1", "rlcf v + 5, 1, 1", "movlb high( v + 2 )",
                    "addwf v + 2, 0, 1", "movlb high( v + 4 )", "movwf v + 4, 1", "movlb high( v + 2 )",
                    "movf v + 3, 0, 1", "movlb high( v + 4 )", "addwfc v + 5, 1, 1"})),
      run2("add, both banked, in place", 850, B_ADD, code(nullptr), at(v, 2), at(v, 2),
           kYX + S({"clrf INDF1, 0", "rlcf INDF1, 1, 0", "movlb high( v + 2 )", "addwf v + 2, 1, 1",
                    "movf INDF1, 0, 0", "addwfc v + 3, 1, 1"})),
      run2("add, slot into banked", 844, B_ADD, in_slot(5), code(nullptr), at(v, 4),
           kXY + S({"movlb high( v + 4 )", "clrf v + 5, 1", "rlcf v + 5, 1, 1", "addwf 5, 0, 0", "movwf v + 4, 1",
                    "movf 6, 0, 0", "addwfc v + 5, 1, 1"})),
      run2("or, access into banked", 859, B_OR, at(a, 2), code(nullptr), at(v, 4),
           kXY + S({"movlb high( v + 4 )", "iorwf a + 2, 0, 0", "movwf v + 4, 1", "clrf WREG, 0", "rlcf WREG, 0, 0",
                    "iorwf a + 3, 0, 0", "movwf v + 5, 1"})),
      run2("and, slot", 868, B_AND, code(nullptr), in_slot(5), at(a, 4),
           kYX + S({"andwf 5, 0, 0", "movwf a + 4, 0", "clrf WREG, 0", "rlcf WREG, 1, 0", "andwf 6, 0, 0",
                    "movwf a + 5, 0"})),
      run2("xor, both banked", 860, B_XOR, at(v, 2), code(nullptr), at(v, 4),
           kXY + S({"movlb high( v + 2 )", "xorwf v + 2, 0, 1", "movlb high( v + 4 )", "movwf v + 4, 1",
                    "clrf WREG, 0", "rlcf WREG, 0, 0", "movlb high( v + 2 )", "xorwf v + 3, 0, 1",
                    "movlb high( v + 4 )", "movwf v + 5, 1"})),
      run2("xor, both banked, in place", 860, B_XOR, at(v, 2), code(nullptr), at(v, 2),
           kXY + S({"clrf INDF1, 0", "rlcf INDF1, 1, 0", "movlb high( v + 2 )", "xorwf v + 2, 1, 1",
                    "movf INDF1, 0, 0", "xorwf v + 3, 1, 1"})),
      run2("xor, both banked, the mirror reads before it writes", 865, B_XOR, code(nullptr), at(v, 2), at(v, 2),
           kYX + S({"movlb high( v + 2 )", "xorwf v + 2, 0, 1", "movwf v + 2, 1", "clrf WREG, 0", "rlcf WREG, 0, 0",
                    "xorwf v + 3, 0, 1", "movwf v + 3, 1"})),
  });
}

// Regression: an access variable reaches the banked-operand rules through the chain rule from
// v16ram8, so the result may be the operand itself. Clearing r + 1 before m + 1 is read would
// lose m's high byte: the carry waits in INDF1, and the zero-extended sum reads m + 1 first.
TEST_F(Arith16Actions, ResultAtTheOperandItself) {
  // The carry goes to INDF1 because r + 1 and m + 1 are the same byte here. The BANKSEL stays in
  // the text although the instructions after it carry access bit 0, as these are the banked rules
  // working on an access variable.
  const std::string indf1 = S({"clrf INDF1, 0", "rlcf INDF1, 1, 0", "movlb high( a + 2 )", "addwf a + 2, 1, 0",
                               "movf INDF1, 0, 0", "addwfc a + 3, 1, 0"});
  // No byte is cleared in advance, unlike rule 855 with a separate result. The operand's high byte
  // is still intact when addwfc adds the carry to it.
  const std::string zero = S({"movlb high( a + 2 )", "addwf a + 2, 1, 0", "movlw 0", "addwfc a + 3, 1, 0"});
  // The rules come in mirrored groups: 840, 841, 845 and 855 take the RAM operand on the left,
  // 847, 848 and 858 on the right. A pair differs in the order of the operands' code and must
  // agree in the instructions.
  check_rules({
      run2("carry, banked operand", 840, B_ADD, at(a, 2), code(nullptr), at(a, 2), kXY + indf1),
      run2("carry, banked result", 841, B_ADD, at(a, 2), code(nullptr), at(a, 2), kXY + indf1),
      run2("carry, banked operand", 845, B_ADD, at(a, 2), code(nullptr), at(a, 2), kXY + indf1),
      run2("carry, banked operand", 847, B_ADD, code(nullptr), at(a, 2), at(a, 2), kYX + indf1),
      run2("carry, banked result", 848, B_ADD, code(nullptr), at(a, 2), at(a, 2), kYX + indf1),
      run2("zero high byte", 855, B_ADD, at(a, 2), code(nullptr), at(a, 2), kXY + zero),
      run2("zero high byte", 858, B_ADD, code(nullptr), at(a, 2), at(a, 2), kYX + zero),
  });
}

// Same-text rules differ in the sub-operators they accept.
TEST_F(Arith16Actions, SubOperatorChecks) {
  // One set of records serves rules of different operand shapes, since what these loops vary is
  // the sub-operator.
  const attrib_t m = at(v, 2), w = code(nullptr), r = at(a, 4);
  // Rules for add must stop on B_OR. If one carried on, it would emit a sum for an or, or the
  // reverse, without a sign of it in the listing's shape.
  for (int rule : {834, 840, 845, 853, 875}) {
    SCOPED_TRACE(rule);
    EXPECT_DEATH(run_rule(rule, op_node(B_OR), r, {m, w}), kDeath);
  }
  // The reverse direction: rules for the logical operators must stop on B_ADD, whose carry into
  // the high byte their text does not provide.
  for (int rule : {835, 862, 869, 878}) {
    SCOPED_TRACE(rule);
    EXPECT_DEATH(run_rule(rule, op_node(B_ADD), r, {m, w}), kDeath);
  }
}

}  // namespace
