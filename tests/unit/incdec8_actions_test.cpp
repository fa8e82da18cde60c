// 8-bit increments and decrements: each rule's action on hand-filled records compared as listing
// text, the words its result names, and small trees reduced through the real tables.
#include <gtest/gtest.h>

#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kX = "OC_LABEL: x\n";

class IncDec8Actions : public VariablesTest {
 protected:
  // The operand's code is the marker "x"; the result record is stale.
  RuleCase on(const char *what, int rule, attrib_t operand, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t x = operand;
              x.ilist = marker("x");
              return run_rule(rule, node, stale(), {x});
            },
            kX + expected};
  }
  attrib_t ptr() { return code(nullptr); }  // behind FSR0 or TBLPTR: no location words
};

// Post forms: the update alone, or the old value into W first. A banked byte gets one BANKSEL
// for both accesses; a program-memory byte is read into TABLAT and written back at the same
// TBLPTR.
TEST_F(IncDec8Actions, PostForms) {
  const std::string bank = "movlb high( v + 3 )\n";
  check_rules({
      on("access", 717, at(a, 2), "incf a + 2, 1, 0\n"),
      on("access, old value", 718, at(a, 2), "movf a + 2, 0, 0\nincf a + 2, 1, 0\n"),
      on("banked", 719, at(v, 3), bank + "incf v + 3, 1, 1\n"),
      on("banked, old value", 720, at(v, 3), bank + "movf v + 3, 0, 1\nincf v + 3, 1, 1\n"),
      on("slot", 721, in_slot(5), "incf 5, 1, 0\n"),
      on("slot, old value", 722, in_slot(5), "movf 5, 0, 0\nincf 5, 1, 0\n"),
      on("through FSR0", 723, ptr(), "incf INDF0, 1, 0\n"),
      on("through FSR0, old value", 724, ptr(), "movf INDF0, 0, 0\nincf INDF0, 1, 0\n"),
      on("rom", 725, ptr(), "tblrd\nincf TABLAT, 1, 0\ntblwt\n"),
      on("rom, old value", 726, ptr(), "tblrd\nmovf TABLAT, 0, 0\nincf TABLAT, 1, 0\ntblwt\n"),
      on("access", 727, at(a, 0), "decf a, 1, 0\n"),
      on("access, old value", 728, at(a, 0), "movf a, 0, 0\ndecf a, 1, 0\n"),
      on("banked", 729, at(v, 3), bank + "decf v + 3, 1, 1\n"),
      on("banked, old value", 730, at(v, 3), bank + "movf v + 3, 0, 1\ndecf v + 3, 1, 1\n"),
      on("slot", 731, in_slot(0), "decf 0, 1, 0\n"),
      on("slot, old value", 732, in_slot(95), "movf 95, 0, 0\ndecf 95, 1, 0\n"),
      on("through FSR0", 733, ptr(), "decf INDF0, 1, 0\n"),
      on("through FSR0, old value", 734, ptr(), "movf INDF0, 0, 0\ndecf INDF0, 1, 0\n"),
      on("rom", 735, ptr(), "tblrd\ndecf TABLAT, 1, 0\ntblwt\n"),
      on("rom, old value", 736, ptr(), "tblrd\nmovf TABLAT, 0, 0\ndecf TABLAT, 1, 0\ntblwt\n"),
  });
}

// Pre forms: the update alone, whether tested (Z from the new value) or used where it lies.
TEST_F(IncDec8Actions, PreForms) {
  const std::string bank = "movlb high( v + 1 )\n";
  check_rules({
      on("access, tested", 737, at(a, 1), "incf a + 1, 1, 0\n"),
      on("access", 738, at(a, 1), "incf a + 1, 1, 0\n"),
      on("banked, tested", 739, at(v, 1), bank + "incf v + 1, 1, 1\n"),
      on("banked", 740, at(v, 1), bank + "incf v + 1, 1, 1\n"),
      on("slot, tested", 741, in_slot(7), "incf 7, 1, 0\n"),
      on("slot", 742, in_slot(7), "incf 7, 1, 0\n"),
      on("through FSR0, tested", 743, ptr(), "incf INDF0, 1, 0\n"),
      on("through FSR0", 744, ptr(), "incf INDF0, 1, 0\n"),
      on("rom, tested", 745, ptr(), "tblrd\nincf TABLAT, 1, 0\ntblwt\n"),
      on("rom into TABLAT", 746, ptr(), "tblrd\nincf TABLAT, 1, 0\ntblwt\n"),
      on("access, tested", 747, at(a, 1), "decf a + 1, 1, 0\n"),
      on("access", 748, at(a, 1), "decf a + 1, 1, 0\n"),
      on("banked, tested", 749, at(v, 1), bank + "decf v + 1, 1, 1\n"),
      on("banked", 750, at(v, 1), bank + "decf v + 1, 1, 1\n"),
      on("slot, tested", 751, in_slot(7), "decf 7, 1, 0\n"),
      on("slot", 752, in_slot(7), "decf 7, 1, 0\n"),
      on("through FSR0, tested", 753, ptr(), "decf INDF0, 1, 0\n"),
      on("through FSR0", 754, ptr(), "decf INDF0, 1, 0\n"),
      on("rom, tested", 755, ptr(), "tblrd\ndecf TABLAT, 1, 0\ntblwt\n"),
      on("rom into TABLAT", 756, ptr(), "tblrd\ndecf TABLAT, 1, 0\ntblwt\n"),
  });
}

// Also with no code of its own the operand leaves the update in the result's list.
TEST_F(IncDec8Actions, EmptyOperandCode) {
  const attrib_t r = run_rule(720, node, stale(), {at(v, 0)});
  EXPECT_EQ(listed(r.ilist), "movlb high( v )\nmovf v, 0, 1\nincf v, 1, 1\n");
}

// A pre form used as a value names the updated byte itself; every other form leaves the
// location words alone.
TEST_F(IncDec8Actions, ResultNamesTheUpdatedByte) {
  const attrib_t old = stale();
  struct {
    int rule;
    attrib_t operand;
    bool sym, offset;  // written from the operand
  } cases[] = {
      {738, at(a, 2), true, true},     {748, at(a, 2), true, true},     {740, at(v, 3), true, true},
      {750, at(v, 3), true, true},     {742, in_slot(6), false, true},  {752, in_slot(6), false, true},
      {718, at(a, 2), false, false},   {737, at(a, 2), false, false},   {739, at(v, 3), false, false},
      {741, in_slot(6), false, false}, {744, at(v, 3), false, false},   {746, at(v, 3), false, false},
      {755, at(v, 3), false, false},   {726, at(v, 3), false, false},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run_rule(c.rule, node, old, {c.operand});
    EXPECT_EQ(r.sym, c.sym ? c.operand.sym : old.sym);
    EXPECT_EQ(r.offset, c.offset ? c.operand.offset : old.offset);
    EXPECT_EQ(r.size, old.size);
    EXPECT_EQ(r.ivalue, old.ivalue);
    free_list(r.ilist);
  }
}

// Whole trees through the real tables: the address leaves, the rule the labeller picks for
// each goal, and the code.
TEST_F(IncDec8Actions, Trees) {
  auto plus3 = [](pcodell_t *l) {
    pcodell_t *p = N(I_cop16, l, K(I_CNST16, CONST_U16, 3));
    p->data.expr.cop = B_ADD;
    return p;
  };
  struct {
    const char *what;
    int op, ind;
    bool banked;
    int goal, rule;
    std::string expected;
    bool named;  // the result names the byte
  } cases[] = {
      {"b++ as a value", I_PSTINC8RAM, I_IND8RAM16, true, NT_wreg, 720,
       "movlb high( v + 3 )\nmovf v + 3, 0, 1\nincf v + 3, 1, 1\n", false},
      {"b-- as a statement", I_PSTDEC8RAM, I_IND8RAM8, false, NT_stmt, 727, "decf a + 3, 1, 0\n", false},
      {"++b tested", I_PREINC8RAM, I_IND8RAM16, true, NT_stmt_Z, 739,
       "movlb high( v + 3 )\nincf v + 3, 1, 1\n", false},
      {"--b as a value", I_PREDEC8RAM, I_IND8RAM8, false, NT_v8ram8, 748, "decf a + 3, 1, 0\n", true},
      {"++b banked as a value", I_PREINC8RAM, I_IND8RAM16, true, NT_v8ram16, 740,
       "movlb high( v + 3 )\nincf v + 3, 1, 1\n", true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    sym_t *s = c.banked ? v : a;
    pcodell_t *p = N(c.op, N(c.ind, plus3(id(c.banked ? I_IDRAM16 : I_IDRAM8, s))));
    const attrib_t r = reduce(p, c.goal);
    EXPECT_EQ(chosen(p, c.goal), c.rule);
    EXPECT_EQ(listed(r.ilist), c.expected);
    if (c.named) {
      EXPECT_EQ(r.sym, s);
      EXPECT_EQ(r.offset, 3);
    }
  }
}

}  // namespace
