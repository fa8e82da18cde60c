// Stores of a computed value into named variables and frame slots: each rule's action run on
// hand-filled records and compared as listing text, the words its result record names, and a
// few stores labelled and reduced through the real tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

class AssignActions : public VariablesTest {
 protected:
  // A record whose every word shows that no action wrote it.
  static attrib_t stale() {
    attrib_t r;
    std::memset(&r, 0x5a, sizeof r);
    r.ilist = nullptr;
    return r;
  }

  // The rule run on a target whose code is the marker "x" and a value whose code is "y".
  RuleCase store(const char *what, int rule, attrib_t target, attrib_t value, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t t = target, s = value;
              t.ilist = marker("x");
              s.ilist = marker("y");
              return run_rule(rule, node, stale(), {t, s});
            },
            "OC_LABEL: x\nOC_LABEL: y\n" + expected};
  }

  sym_t *local(const char *name, int frame_offset) {
    sym_t *s = variable(name);
    s->data.var.offset = frame_offset;
    return s;
  }
};

// ---- Into named variables ----------------------------------------------------------------------

TEST_F(AssignActions, MovesBetweenDataLocations) {
  check_rules({
      store("byte, access to access", 181, at(a, 0), at(a, 4), "movff a + 4\nword2 a\n"),
      store("byte, banked to access", 182, at(a, 1), at(v, 3), "movff v + 3\nword2 a + 1\n"),
      store("PROD into a banked word: no BANKSEL", 246, at(v, 2), at(PRODLsym, 0),
            "movff PRODL\nword2 v + 2\nmovff PRODL + 1\nword2 v + 3\n"),
      store("word, banked to banked", 248, at(v, 0), at(v, 4), "movff v + 4\nword2 v\nmovff v + 5\nword2 v + 1\n"),
      store("three bytes", 307, at(v, 0), at(v, 4),
            "movff v + 4\nword2 v\nmovff v + 5\nword2 v + 1\nmovff v + 6\nword2 v + 2\n"),
      store("return area into a banked long", 332, at(v, 4), at(a, 0),
            "movff a\nword2 v + 4\nmovff a + 1\nword2 v + 5\nmovff a + 2\nword2 v + 6\nmovff a + 3\nword2 v + 7\n"),
  });
}

TEST_F(AssignActions, MovesFromPointersAndSlots) {
  check_rules({
      store("byte through FSR0, which stays", 183, at(a, 1), code(nullptr), "movff INDF0\nword2 a + 1\n"),
      store("word through FSR0, up and back", 250, at(v, 0), code(nullptr),
            "movff POSTINC0\nword2 v\nmovff POSTDEC0\nword2 v + 1\n"),
      store("program byte, TBLPTR stays", 196, at(v, 2), code(nullptr), "tblrd\nmovff TABLAT\nword2 v + 2\n"),
      store("program word, up and back", 237, at(a, 0), code(nullptr),
            "tblrdpostinc\nmovff TABLAT\nword2 a\ntblrdpostdec\nmovff TABLAT\nword2 a + 1\n"),
      store("frame byte", 178, at(a, 1), in_slot(5), "movsf 5\nword2 a + 1\n"),
      store("frame long into banked RAM", 335, at(v, 0), in_slot(6),
            "movsf 6\nword2 v\nmovsf 7\nword2 v + 1\nmovsf 8\nword2 v + 2\nmovsf 9\nword2 v + 3\n"),
  });
}

TEST_F(AssignActions, StoresOfW) {
  check_rules({
      store("byte, access", 179, at(a, 1), code(nullptr), "movwf a + 1, 0\n"),
      store("byte, banked", 190, at(v, 1), code(nullptr), "movlb high( v + 1 )\nmovwf v + 1, 1\n"),
      store("zero-extended, access", 231, at(a, 0), code(nullptr), "movwf a, 0\nclrf a + 1, 0\n"),
      store("zero-extended, banked: one BANKSEL", 245, at(v, 2), code(nullptr),
            "movlb high( v + 2 )\nmovwf v + 2, 1\nclrf v + 3, 1\n"),
  });
}

TEST_F(AssignActions, InPlaceFormsEmitNothing) {
  std::vector<RuleCase> cases;
  for (int rule : {185, 197, 238, 252, 304, 309, 330, 339})
    cases.push_back(store("in place", rule, at(v, 2), at(v, 2), ""));
  check_rules(cases);
}

// ---- Into frame slots --------------------------------------------------------------------------

TEST_F(AssignActions, SlotFromSlotAndW) {
  check_rules({
      store("byte", 203, in_slot(3), in_slot(7), "movss 7\nword2 3\n"),
      store("three bytes", 314, in_slot(1), in_slot(8), "movss 8\nword2 1\nmovss 9\nword2 2\nmovss 10\nword2 3\n"),
      store("x = x, byte", 203, in_slot(4), in_slot(4), ""),
      store("x = x, word", 266, in_slot(4), in_slot(4), ""),
      store("x = x, long", 346, in_slot(4), in_slot(4), ""),
      store("W", 204, in_slot(4), code(nullptr), "movwf 4, 0\n"),
      store("in place", 276, in_slot(4), in_slot(4), ""),
  });
}

TEST_F(AssignActions, SlotFromDataThroughW) {
  check_rules({
      store("PROD: no BANKSEL", 260, in_slot(2), at(PRODLsym, 0),
            "movf PRODL, 0, 0\nmovwf 2, 0\nmovf PRODL + 1, 0, 0\nmovwf 3, 0\n"),
      store("banked word: one BANKSEL", 263, in_slot(5), at(v, 0),
            "movlb high( v )\nmovf v, 0, 1\nmovwf 5, 0\nmovf v + 1, 0, 1\nmovwf 6, 0\n"),
      store("access three bytes", 312, in_slot(0), at(a, 1),
            "movf a + 1, 0, 0\nmovwf 0, 0\nmovf a + 2, 0, 0\nmovwf 1, 0\nmovf a + 3, 0, 0\nmovwf 2, 0\n"),
      store("banked long", 345, in_slot(8), at(v, 4),
            "movlb high( v + 4 )\nmovf v + 4, 0, 1\nmovwf 8, 0\nmovf v + 5, 0, 1\nmovwf 9, 0\n"
            "movf v + 6, 0, 1\nmovwf 10, 0\nmovf v + 7, 0, 1\nmovwf 11, 0\n"),
  });
}

TEST_F(AssignActions, SlotFromPointers) {
  check_rules({
      store("byte through FSR0", 205, in_slot(4), code(nullptr), "movf INDF0, 0, 0\nmovwf 4, 0\n"),
      store("word through FSR0", 268, in_slot(4), code(nullptr),
            "movf POSTINC0, 0, 0\nmovwf 4, 0\nmovf POSTDEC0, 0, 0\nmovwf 5, 0\n"),
      store("three bytes through FSR0", 315, in_slot(4), code(nullptr),
            "movf POSTINC0, 0, 0\nmovwf 4, 0\nmovf POSTINC0, 0, 0\nmovwf 5, 0\nmovf INDF0, 0, 0\nmovwf 6, 0\n"),
      store("four bytes through FSR0", 347, in_slot(0), code(nullptr),
            "movf POSTINC0, 0, 0\nmovwf 0, 0\nmovf POSTINC0, 0, 0\nmovwf 1, 0\n"
            "movf POSTINC0, 0, 0\nmovwf 2, 0\nmovf INDF0, 0, 0\nmovwf 3, 0\n"),
      store("program byte", 206, in_slot(4), code(nullptr), "tblrd\nmovf TABLAT, 0, 0\nmovwf 4, 0\n"),
      store("program word", 270, in_slot(4), code(nullptr),
            "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 4, 0\ntblrdpostdec\nmovf TABLAT, 0, 0\nmovwf 5, 0\n"),
      store("program three bytes", 316, in_slot(4), code(nullptr),
            "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 4, 0\ntblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 5, 0\n"
            "tblrd\nmovf TABLAT, 0, 0\nmovwf 6, 0\n"),
      store("program four bytes", 348, in_slot(0), code(nullptr),
            "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 0, 0\ntblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 1, 0\n"
            "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 2, 0\ntblrd\nmovf TABLAT, 0, 0\nmovwf 3, 0\n"),
  });
}

TEST_F(AssignActions, ZeroExtendingStores) {
  const std::string high2 = "clrf 6, 0\nclrf 7, 0\n";
  check_rules({
      store("banked byte", 336, in_slot(4), at(v, 1),
            "movlb high( v + 1 )\nmovf v + 1, 0, 1\nmovwf 4, 0\nclrf 5, 0\n" + high2),
      store("program byte", 337, in_slot(4), code(nullptr), "tblrd\nmovf TABLAT, 0, 0\nmovwf 4, 0\nclrf 5, 0\n" + high2),
      store("banked word", 338, in_slot(4), at(v, 2),
            "movlb high( v + 2 )\nmovf v + 2, 0, 1\nmovwf 4, 0\nmovf v + 3, 0, 1\nmovwf 5, 0\n" + high2),
  });
}

// ---- Result records ----------------------------------------------------------------------------

TEST_F(AssignActions, ResultNamesWhereTheValueStands) {
  const attrib_t old = stale();
  struct {
    int rule;
    attrib_t target, value;
    sym_t *sym;  // null: left as it was
    bool offset_written;
    int offset;
  } cases[] = {
      {246, at(v, 2), at(PRODLsym, 0), PRODLsym, true, 0},    // the special register, read again
      {182, at(a, 1), at(v, 3), v, true, 3},                  // the source variable
      {178, at(a, 1), in_slot(5), nullptr, true, 5},          // the source slot
      {339, at(v, 4), at(v, 4), v, true, 4},                  // computed into the target
      {276, in_slot(6), in_slot(6), nullptr, true, 6},        // computed into the target slot
      {204, in_slot(6), code(nullptr), nullptr, true, 6},     // W stored: read back from the slot
      {260, in_slot(6), at(PRODLsym, 0), nullptr, true, 6},   // the target slot
      {262, in_slot(6), at(PRODLsym, 0), PRODLsym, true, 0},  // the special register
      {266, in_slot(6), in_slot(9), nullptr, true, 9},        // the source slot
      {179, at(a, 1), code(nullptr), nullptr, false, 0},      // still in W
      {245, at(v, 0), code(nullptr), nullptr, false, 0},
      {183, at(a, 1), code(nullptr), nullptr, false, 0},      // still behind FSR0
      {237, at(a, 1), code(nullptr), nullptr, false, 0},      // still behind TBLPTR
      {268, in_slot(6), code(nullptr), nullptr, false, 0},
      {206, in_slot(6), code(nullptr), nullptr, false, 0},    // in TABLAT
      {338, in_slot(6), at(v, 0), nullptr, false, 0},         // a statement
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run_rule(c.rule, node, old, {c.target, c.value});
    EXPECT_EQ(r.sym, c.sym != nullptr ? c.sym : old.sym);
    EXPECT_EQ(r.offset, c.offset_written ? c.offset : old.offset);
    EXPECT_EQ(r.size, old.size);
    EXPECT_EQ(r.ivalue, old.ivalue);
    EXPECT_EQ(r.GCNST.sym, old.GCNST.sym);
    free_list(r.ilist);
  }
}

// ---- Trees -------------------------------------------------------------------------------------

// A word from the access bank into a banked variable, labelled and reduced: the chosen rule's
// moves, tagged with its number.
TEST_F(AssignActions, WordIntoBankedVariable) {
  pcodell_t *p = N(I_MOV16, N(I_IND16RAM16, id(I_IDRAM16, v)), N(I_IND16RAM8, id(I_IDRAM8, a)));
  const attrib_t r = reduce(p, NT_v16ram8);
  ASSERT_EQ(chosen(p, NT_v16ram8), 247);
  EXPECT_EQ(listing(r.ilist), "movff a\nword2 v\nmovff a + 1\nword2 v + 1\n");
  for (const ocode_t *oc : records(r.ilist)) EXPECT_EQ(oc->rule, 247);
  EXPECT_EQ(r.sym, a);
  free_list(r.ilist);
}

// A long computed straight into a banked variable: the target reaches the value's rules as
// their destination, and the store itself adds nothing.
TEST_F(AssignActions, LongComputedIntoVariable) {
  pcodell_t *sum = N(I_cop32, N(I_IND32RAM16, id(I_IDRAM16, v)), N(I_IND32RAM8, id(I_IDRAM8, a)));
  sum->data.expr.cop = B_ADD;
  pcodell_t *p = N(I_MOV32, N(I_IND32RAM16, id(I_IDRAM16, v)), sum);
  attrib_t seen{};
  stand_in(sum, [&](attrib_t &k) {
    seen = k;
    k.ilist = marker("sum");
  });
  const attrib_t r = reduce(p, NT_v32ram16);
  ASSERT_EQ(chosen(p, NT_v32ram16), 339);
  EXPECT_EQ(seen.sym, v);
  EXPECT_EQ(seen.offset, 0);
  EXPECT_EQ(listing(r.ilist), "OC_LABEL: sum\n");
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 0);
  free_list(r.ilist);
}

// A banked word into a local's frame slot.
TEST_F(AssignActions, WordIntoFrameSlot) {
  pcodell_t *p = N(I_MOV16, N(I_IND16RAM16, id(I_IDSTK, local("l", 5))), N(I_IND16RAM16, id(I_IDRAM16, v)));
  const attrib_t r = reduce(p, NT_v16stk_i);
  ASSERT_EQ(chosen(p, NT_v16stk_i), 263);
  EXPECT_EQ(listing(r.ilist), "movlb high( v )\nmovf v, 0, 1\nmovwf 5, 0\nmovf v + 1, 0, 1\nmovwf 6, 0\n");
  EXPECT_EQ(r.offset, 5);
  free_list(r.ilist);
}

}  // namespace
