// The non-extended grammar's bit tests of frame slots, its switch on a 24-bit scratch value and
// its bit-field rules run through its real action tables.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "action_util.h"
#include "selector/main_actions.h"
#include "translate/trnlayer_stmt.h"
#include "translate/trnvzk.h"

using namespace action_test;

namespace {

class NonextFields : public NonextendedVariablesTest {
 protected:
  std::deque<case_item_t> items;
  switch_t sw{};

  attrib_t run(int n, pcodell_t *p, std::initializer_list<attrib_t> kids, attrib_t own = {}) {
    return run_action(_action_2_tbl[n], p, own, kids);
  }
  std::string out(int n, pcodell_t *p, std::initializer_list<attrib_t> kids, attrib_t own = {}) {
    ocode_t *list = run(n, p, kids, own).ilist;
    std::string s = listing(list);
    free_list(list);
    return s;
  }
  static attrib_t bit(attrib_t x, int pos) {
    x.bit_pos = pos;
    return x;
  }
  // A byte ANDed with the constant c.
  pcodell_t *masked(int c, int cop = B_AND) {
    pcodell_t *p = tree(N(I_cop8, N(I_IND8RAM16), K(I_CNST8, CONST_U8, static_cast<uint32_t>(c))));
    p->data.expr.cop = cop;
    return p;
  }
};

// An if on one bit of a slot: MOVLW of the offset and a branch on PLUSW2, or INDF2 alone at 0.
TEST_F(NonextFields, BitTestsOfSlots) {
  pcodell_t *p = tree(N(I_IF, N(I_NOP)));
  p->data.jmp.lbl = named("L");
  EXPECT_EQ(out(3970, p, {bit(in_slot(3, marker("k0")), 7)}), "OC_LABEL: k0\nmovlw 3\nOC_BTFBS PLUSW2+0, 7, 0 --> L\n");
  EXPECT_EQ(out(3971, p, {bit(in_slot(3, marker("k0")), 7)}), "OC_LABEL: k0\nmovlw 3\nOC_BTFBC PLUSW2+0, 7, 0 --> L\n");
  EXPECT_EQ(out(3972, p, {bit(in_slot(0, marker("k0")), 2)}), "OC_LABEL: k0\nOC_BTFBS INDF2+0, 2, 0 --> L\n");
  EXPECT_EQ(out(3973, p, {bit(in_slot(0, marker("k0")), 2)}), "OC_LABEL: k0\nOC_BTFBC INDF2+0, 2, 0 --> L\n");
  // The mask names the slot and the bit; tests and negations pass the record on whole.
  for (int rule : {3951, 3952, 3953}) {
    const attrib_t r = run(rule, masked(0x80), {in_slot(3)});
    EXPECT_EQ(r.offset, 3) << rule;
    EXPECT_EQ(r.bit_pos, 7) << rule;
    EXPECT_DEATH(run(rule, masked(0x81), {in_slot(3)}), kDeath) << rule;
    EXPECT_DEATH(run(rule, masked(0x80, B_XOR), {in_slot(3)}), kDeath) << rule;
  }
  for (int rule = 3962; rule <= 3969; ++rule) {
    const attrib_t r = run(rule, node, {bit(in_slot(5), 4)}, stale());
    EXPECT_EQ(r.offset, 5) << rule;
    EXPECT_EQ(r.bit_pos, 4) << rule;
  }
}

// A switch on a 24-bit value in access RAM: no BANKSEL; without a default the chain ends at the
// exit label.
TEST_F(NonextFields, SwitchOnAScratchValue) {
  sw.exit_lbl = named("done");
  items.push_back(case_item_t{1, named("c1"), nullptr});
  sw.cases = &items.back();
  pcodell_t *p = tree(N(I_SWITCH24, N(I_NOP)));
  p->data.swtch.rec = &sw;
  const std::string listed = out(3937, p, {at(PRODLsym, 0, marker("k0"))});
  EXPECT_EQ(listed.find("movlb"), std::string::npos) << listed;
  EXPECT_NE(listed.find("OC_BRANCH done"), std::string::npos) << listed;
}

}  // namespace
