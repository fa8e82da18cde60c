// The non-extended grammar's bit tests of frame slots, its switch on a 24-bit scratch value and
// its bit-field rules run through its real action tables.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "action_util.h"
#include "codegen/genvzktmp.h"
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
  static attrib_t field(attrib_t x, int pos, int width, bool is_signed) {
    x.bit_pos = pos;
    x.bit_width = width;
    x.bit_signed = is_signed ? 1 : 0;
    return x;
  }
  // A bit-field selection node.
  pcodell_t *select(int op, long offset, int pos, int size, bool is_signed = false, pcodell_t *kid = nullptr) {
    pcodell_t *p = N(op, kid != nullptr ? kid : N(I_NOP));
    p->data.expr.member.offset = offset;
    p->data.expr.member.bit_pos = pos;
    p->data.expr.member.bit_size = size;
    p->data.expr.member.is_signed = is_signed ? 1 : 0;
    return p;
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

// Field locations in the frame: the slot's offset plus the member's; the slot-0 forms check the
// member offset, the one-bit forms the width. Through FSR0 the pointer steps to the byte.
TEST_F(NonextFields, FieldLocations) {
  attrib_t r = run(3811, tree(select(I_BITFRAM16, 2, 3, 4, true)), {in_slot(5)});
  EXPECT_EQ(r.offset, 7);
  EXPECT_EQ(r.bit_pos, 3);
  EXPECT_EQ(r.bit_width, 4);
  EXPECT_EQ(r.bit_signed & 1, 1);
  r = run(3815, tree(select(I_BITFRAM16, 0, 6, 1)), {in_slot(0)});
  EXPECT_EQ(r.offset, 0);
  EXPECT_EQ(r.bit_pos, 6);
  EXPECT_DEATH(run(3812, tree(select(I_BITFRAM16, 1, 0, 3)), {in_slot(0)}), kDeath);
  EXPECT_DEATH(run(3813, tree(select(I_BITFRAM16, 1, 0, 3)), {in_slot(4)}), kDeath);
  EXPECT_EQ(out(3817, tree(N(I_IND8RAM16, select(I_BITFRAM16, 2, 0, 3))), {code(marker("k0"))}),
            "OC_LABEL: k0\nmovf POSTINC0, 1, 0\nmovf POSTINC0, 1, 0\n");
  EXPECT_EQ(out(3817, tree(N(I_IND8RAM16, select(I_BITFRAM16, 20, 0, 3))), {code(marker("k0"))}),
            "OC_LABEL: k0\nmovlw 20\naddwf FSR0L, 1, 0\nmovlw 0\naddwfc FSR0H, 1, 0\n");
}

// Constants into frame fields, bit by bit; the value is the constant as the field holds it.
TEST_F(NonextFields, ConstantsIntoFrameFields) {
  pcodell_t *six = tree(N(I_MOV8, N(I_IND8RAM16), K(I_CNST8, CONST_U8, 6)));
  pcodell_t *three = tree(N(I_MOV8, N(I_IND8RAM16), K(I_CNST8, CONST_U8, 3)));
  attrib_t r = run(3850, six, {field(in_slot(5, marker("k0")), 2, 3, true)});
  EXPECT_EQ(r.ivalue, 0xFE);
  EXPECT_EQ(listing(r.ilist), "OC_LABEL: k0\nmovlw 5\nbcf PLUSW2, 2, 0\nbsf PLUSW2, 3, 0\nbsf PLUSW2, 4, 0\n");
  free_list(r.ilist);
  r = run(3853, six, {field(in_slot(0, marker("k0")), 0, 4, false)});
  EXPECT_EQ(r.ivalue, 6);
  EXPECT_EQ(listing(r.ilist), "OC_LABEL: k0\nbcf INDF2, 0, 0\nbsf INDF2, 1, 0\nbsf INDF2, 2, 0\nbcf INDF2, 3, 0\n");
  free_list(r.ilist);
  r = run(3852, three, {field(in_slot(0, marker("k0")), 5, 1, false)});
  EXPECT_EQ(r.ivalue, 1);
  EXPECT_EQ(listing(r.ilist), "OC_LABEL: k0\nbsf INDF2, 5, 0\n");
  free_list(r.ilist);
  r = run(3851, three, {field(in_slot(4, marker("k0")), 5, 1, true)});
  EXPECT_EQ(r.ivalue, 0xFF);
  EXPECT_EQ(listing(r.ilist), "OC_LABEL: k0\nmovlw 4\nbsf PLUSW2, 5, 0\n");
  free_list(r.ilist);
}

// x++ of a field behind FSR0 or TBLPTR as a value: the old value, sign-extended, in AARGB0.
TEST_F(NonextFields, PostIncrementLeavesTheOldValueInTheAccumulator) {
  EXPECT_EQ(out(3919, node, {field(code(marker("k0")), 2, 4, true)}),
            "OC_LABEL: k0\n"
            "movf INDF0, 0, 0\n"
            "andlw 60\n"
            "rrncf WREG, 1, 0\n"
            "rrncf WREG, 1, 0\n"
            "OC_BTFBC WREG+0, 3, 0 --> 2\n"
            "iorlw 240\n"
            "movwf AARGB0, 0\n"
            "incf WREG, 1, 0\n"
            "movwf PRODL, 0\n"
            "movf PRODL, 0, 0\n"
            "andlw 15\n"
            "movwf PRODL, 0\n"
            "movwf PRODL + 1, 0\n"
            "rlncf PRODL, 1, 0\n"
            "rlncf PRODL, 1, 0\n"
            "movlw 195\n"
            "andwf INDF0, 0, 0\n"
            "iorwf PRODL, 0, 0\n"
            "movwf INDF0, 0\n");
  EXPECT_EQ(out(3927, node, {field(code(marker("k0")), 0, 3, false)}),
            "OC_LABEL: k0\n"
            "tblrd\n"
            "movf TABLAT, 0, 0\n"
            "andlw 7\n"
            "movwf AARGB0, 0\n"
            "decf WREG, 1, 0\n"
            "movwf PRODL, 0\n"
            "movf PRODL, 0, 0\n"
            "andlw 7\n"
            "movwf PRODL, 0\n"
            "movwf PRODL + 1, 0\n"
            "movlw 248\n"
            "andwf TABLAT, 0, 0\n"
            "iorwf PRODL, 0, 0\n"
            "movwf TABLAT, 0\n"
            "tblwt\n");
}

// f /= y of a signed 3-bit field at bit 2 behind FSR0: the new value in AARGB0 and the byte above.
TEST_F(NonextFields, FieldDividedThroughTheLibrary) {
  EXPECT_EQ(out(2451, node, {field(code(marker("k0")), 2, 3, true), at(v, 1, marker("k1"))}),
            "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movf INDF0, 0, 0\n"
            "andlw 28\n"
            "rrncf WREG, 1, 0\n"
            "rrncf WREG, 1, 0\n"
            "OC_BTFBC WREG+0, 2, 0 --> 2\n"
            "iorlw 248\n"
            "movwf AARGB0, 0\n"
            "movff v + 1\n"
            "word2 BARGB0\n"
            "call FXD0808S, 0\n"
            "word2 FXD0808S\n"
            "movf AARGB0, 0, 0\n"
            "andlw 7\n"
            "movwf AARGB0, 0\n"
            "movwf AARGB0 + 1, 0\n"
            "rlncf AARGB0, 1, 0\n"
            "rlncf AARGB0, 1, 0\n"
            "movlw 227\n"
            "andwf INDF0, 0, 0\n"
            "iorwf AARGB0, 0, 0\n"
            "movwf INDF0, 0\n"
            "movf AARGB0 + 1, 0, 0\n"
            "OC_BTFBC WREG+0, 2, 0 --> 2\n"
            "iorlw 248\n");
  // The signed remainder of an unsigned 8-bit field in rom by a banked divisor: the divisor's
  // bank after the call, every bit of the byte replaced (MOVLW 0 still emitted).
  EXPECT_EQ(out(2507, node, {field(code(marker("k0")), 0, 8, false), at(v, 1, marker("k1"))}),
            "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "tblrd\n"
            "movf TABLAT, 0, 0\n"
            "andlw 255\n"
            "movwf AARGB0, 0\n"
            "movff v + 1\n"
            "word2 BARGB0\n"
            "call FXD0808S, 0\n"
            "word2 FXD0808S\n"
            "movlb high( v + 1 )\n"
            "OC_BTFBC v+1, 7, 1 --> 2\n"
            "negf REMB0, 0\n"
            "movf REMB0, 0, 0\n"
            "andlw 255\n"
            "movwf REMB0, 0\n"
            "movwf REMB0 + 1, 0\n"
            "movlw 0\n"
            "andwf TABLAT, 0, 0\n"
            "iorwf REMB0, 0, 0\n"
            "movwf TABLAT, 0\n"
            "tblwt\n"
            "movf REMB0 + 1, 0, 0\n");
}

// The field masks are made for widths 1 to 8 at bits 0 to 7: anything else stops the compiler.
TEST_F(NonextFields, FieldDescriptionsAreChecked) {
  for (auto [pos, width] : {std::pair{0, 9}, {0, 0}, {8, 1}, {-1, 2}}) {
    EXPECT_DEATH(run(2451, node, {field(code(nullptr), pos, width, true), at(v, 1)}), kDeath) << pos << " " << width;
    EXPECT_DEATH(run(3919, node, {field(code(nullptr), pos, width, true)}), kDeath) << pos << " " << width;
  }
}

// W into a field behind FSR0 waits in a temporary of access RAM: no bank is selected for it.
TEST_F(NonextFields, WIntoAFieldThroughATemporaryOfAccessRam) {
  tmp_enter_main();
  const std::string listed = out(3863, node, {field(code(marker("k0")), 4, 4, false), code(marker("k1"))});
  tmp_exit_main();
  EXPECT_EQ(listed.find("movlb"), std::string::npos) << listed;
  EXPECT_NE(listed.find("movwf INDF0, 0\n"), std::string::npos) << listed;
}

// A banked one-bit field set to its own negation: one toggle, and the value is read from a copy
// of the byte taken before it.
TEST_F(NonextFields, OneBitFieldSetToItsOwnNegation) {
  const attrib_t f = field(at(v, 1), 3, 1, false);
  attrib_t k0 = f, k1 = f;
  k0.ilist = marker("k0");
  k1.ilist = marker("k1");
  tmp_enter_main();
  const attrib_t r = run(3839, node, {k0, k1});
  const std::string listed = listing(r.ilist);
  EXPECT_EQ(listed.substr(listed.size() - 16), "btg v + 1, 3, 1\n") << listed;
  EXPECT_NE(listed.find("movff v + 1\n"), std::string::npos) << listed;
  EXPECT_FALSE(r.sym == v && r.offset == 1);
  EXPECT_EQ(r.bit_pos, 3);
  free_list(r.ilist);
  tmp_exit_main();
}

}  // namespace
