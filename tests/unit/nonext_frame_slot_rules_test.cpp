// The non-extended grammar's rules of frame slots run through its real action tables: addresses
// of locals and parameters, reads of slots, sequencing and run-time initialisation, and the
// assignments to and from slots, FSR0 targets, program memory and constants.
#include <gtest/gtest.h>

#include <sstream>

#include "nonext_rule_util.h"
#include "frontend/const.h"
#include "frontend/symtbl.h"
#include "nonextended/mathreg_actions.h"
#include "selector/main_actions.h"
#include "translate/trnvzk.h"

using namespace action_test;

namespace {

// Fixture whose tests run single grammar rules by number and compare the resulting instruction
// list as text. Operands are hand-made records: a frame slot is just an offset from FSR2 with no
// symbol, a variable is a symbol plus an offset, and a code() operand carries only an instruction
// list. Markers in the operand lists come out as OC_LABEL lines, so an expectation fixes both the
// new instructions and the order in which the operands' own code is kept.
class NonextFrameSlots : public VariablesTest {
 protected:
  bool extended_only() const override { return false; }

  // Gives the text expected when n operand lists are joined in operand order; lists(2) is the
  // label k0 followed by k1. A rule that adds no instruction must yield exactly this, so a lost,
  // repeated or swapped operand list fails the comparison.
  static std::string lists(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "OC_LABEL: k" + std::to_string(i) + "\n";
    return s;
  }
  // The reversed order, for rules that place the second operand's code before the first's. The
  // order matters where the first operand leaves an address in FSR0 or the table pointer, because
  // source code running after it could overwrite that register.
  static std::string k1k0() { return "OC_LABEL: k1\nOC_LABEL: k0\n"; }
  // Takes the record by value, so a const operand shared by several cases can be reused with a
  // different byte count.
  static attrib_t sized(attrib_t r, int size) {
    r.size = size;
    return r;
  }
  // I_MOVn(target, literal) with the literal's value.
  pcodell_t *literal(int op, int cnst, uint32_t value) {
    // Only I_CNST8 selects CONST_U8; any other constant node passed here gets CONST_U16. The tree
    // is needed by rules that depend on the literal itself, such as 256 for 0 and 257 for 0xFF.
    return tree(N(op, N(I_IND16RAM16), K(cnst, cnst == I_CNST8 ? CONST_U8 : CONST_U16, value)));
  }
  // Sets a global and does not restore it, so a test whose expected code depends on the number of
  // stack banks has to call this before its cases, and again when it switches.
  void multi_bank(bool on) { stack_multi_bank_flag = on ? 1 : 0; }
};

// ---- Frame addresses and indirection -------------------------------------------------------------

TEST_F(NonextFrameSlots, AddressLeavesKeepTheWholeOffset) {
  sym_t *param = variable("param", 2), *local = variable("local", 2);
  // The two offsets catch narrowing: kept in one byte, 300 would become 44 and -3 could come back
  // as 253. The record starts out stale, so the null symbol and null list below must have been
  // written by the rule.
  param->data.var.offset = -3;
  local->data.var.offset = 300;
  for (auto [s, rule] : {std::pair{param, 2064}, std::pair{local, 2064}}) {
    const attrib_t r = run_rule(rule, tree(id(I_IDSTK, s)), stale());
    EXPECT_EQ(r.sym, nullptr);
    EXPECT_EQ(r.offset, s->data.var.offset);
    EXPECT_EQ(r.ilist, nullptr);
  }
}

TEST_F(NonextFrameSlots, AddressPlusConstant) {
  // The pair covers both operand orders of the addition. The slot offset is folded at translation
  // time, -2 + 3 = 1, so no instruction is added. The constant's list comes before the address's
  // list in both cases, although the operands are passed in opposite orders.
  for (int rule : {2065, 2066}) {
    SCOPED_TRACE(rule);
    pcodell_t *p = tree(rule == 2065 ? N(I_cop16, N(I_IDSTK), K(I_CNST16, CONST_U16, 3))
                                     : N(I_cop16, K(I_CNST16, CONST_U16, 3), N(I_IDSTK)));
    p->data.expr.cop = B_ADD;
    attrib_t k = code(marker("constant")), addr = in_slot(-2, marker("address"));
    k.ivalue = 3;
    const attrib_t r = run_rule(rule, p, stale(), rule == 2065 ? std::initializer_list<attrib_t>{addr, k}
                                                                  : std::initializer_list<attrib_t>{k, addr});
    EXPECT_EQ(r.offset, 1);
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: constant\nOC_LABEL: address\n");
  }
  // Only an addition can be folded into a slot offset. Any other operator reaching the rule is an
  // internal error and must end the program rather than produce a wrong address; B_AND stands in
  // for such an operator.
  pcodell_t *p = tree(N(I_cop16, N(I_IDSTK), K(I_CNST16, CONST_U16, 3)));
  p->data.expr.cop = B_AND;
  EXPECT_DEATH(run_rule(2065, p, stale(), {in_slot(0), code(nullptr)}), kDeath);
}

TEST_F(NonextFrameSlots, AddressIntoAPointer) {
  // p_near lies in access RAM and p_far in banked RAM, which needs a MOVLB before MOVWF. Slot 0
  // avoids it, since MOVFF takes full addresses. With one bank, a small offset cannot carry out of
  // the low byte, so the high byte is copied. Offset 0x105 has a high byte of 1 and -2 is 0xFFFE,
  // giving 254 and 255, so both need the full 16-bit addition.
  const attrib_t p_near = at(this->a, 2), p_far = at(v, 2);
  multi_bank(false);
  check_rules({
      rule("slot 0, two MOVFF and no bank", 2080, {in_slot(0)}, lists(1) + code_of("movff FSR2L>v + 2; movff FSR2L + 1>v + 3"),
           nullptr, p_far),
      rule("offset 5, one bank", 2081, {in_slot(5)},
           lists(1) + code_of("movf FSR2L, 0, 0; addlw 5; movwf a + 2, 0; movff FSR2L + 1>a + 3"), nullptr, p_near),
      rule("offset 0x105", 2081, {in_slot(0x105)},
           lists(1) + code_of("movf FSR2L, 0, 0; addlw 5; movwf a + 2, 0; movlw 1; addwfc FSR2L + 1, 0, 0; movwf a + 3, 0"),
           nullptr, p_near),
      rule("a parameter below FSR2, banked", 2082, {in_slot(-2)},
           lists(1) + code_of("movlb high( v + 2 ); movf FSR2L, 0, 0; addlw 254; movwf v + 2, 1; movlw 255; "
                              "addwfc FSR2L + 1, 0, 0; movwf v + 3, 1"),
           nullptr, p_far),
  });
  // With several banks even offset 5 can cross a bank: FSR2 at 0x1FE gives 0x203. The high byte
  // therefore becomes FSR2's high byte plus 0 plus carry. The carry survives from ADDLW to ADDWFC
  // because MOVWF and MOVLW leave the status flags alone.
  multi_bank(true);
  check_rules({rule("offset 5, several banks", 2081, {in_slot(5)},
                    lists(1) + code_of("movf FSR2L, 0, 0; addlw 5; movwf a + 2, 0; movlw 0; addwfc FSR2L + 1, 0, 0; "
                                       "movwf a + 3, 0"),
                    nullptr, p_near)});
}

TEST_F(NonextFrameSlots, IndirectionIsTheSlot) {
  // These rules add no code and only hand the slot on, so a negative offset must pass through
  // unchanged and the stale symbol must be cleared.
  for (int rule : {2077, 2104, 2105, 2110, 2111, 2116, 2121, 2122, 2123, 2124, 2125, 2126}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, stale(), {in_slot(-4)});
    EXPECT_EQ(r.offset, -4);
    EXPECT_EQ(r.sym, nullptr);
    EXPECT_EQ(r.ilist, nullptr);
  }
  // The size comes from the node, not from the operand: the operand's record is never given 7.
  pcodell_t *p = tree(N(I_INDXRAM16, N(I_IDSTK)));
  p->data.expr.size = 7;
  EXPECT_EQ(run_rule(2131, p, stale(), {in_slot(6)}).size, 7);
}

// ---- Reads of slots -------------------------------------------------------------------------------

TEST_F(NonextFrameSlots, SlotsIntoWAndDestinations) {
  // PLUSW2 reads W as a signed index, so 255 means offset -1. A word at -1 covers offsets -1 and
  // 0, and its second byte uses INDF2 without loading W again. A word at slot 0 uses POSTINC2 then
  // POSTDEC2, which leaves FSR2 where it started; the frame pointer must be intact after each
  // rule. An aggregate of 0 bytes yields the operand's code alone.
  const attrib_t d = at(v, 1);
  check_rules({
      rule("slot 0 into W", 134, {in_slot(0)}, lists(1) + "movf INDF2, 0, 0\n"),
      rule("slot 5 into W", 135, {in_slot(5)}, lists(1) + "movlw 5\nmovf PLUSW2, 0, 0\n"),
      rule("byte at FSR2", 197, {in_slot(0)}, lists(1) + code_of("movff INDF2>v + 1"), nullptr, d),
      rule("byte at an offset", 198, {in_slot(3)}, lists(1) + code_of("movlw 3; movff PLUSW2>v + 1"), nullptr, d),
      rule("word at FSR2", 199, {in_slot(0)}, lists(1) + code_of("movff POSTINC2>v + 1; movff POSTDEC2>v + 2"), nullptr,
           d),
      rule("word at -1 reaches FSR2", 200, {in_slot(-1)},
           lists(1) + code_of("movlw 255; movff PLUSW2>v + 1; movff INDF2>v + 2"), nullptr, d),
      rule("three bytes", 201, {in_slot(2)},
           lists(1) + code_of("movlw 2; movff PLUSW2>v + 1; movlw 3; movff PLUSW2>v + 2; movlw 4; movff PLUSW2>v + 3"),
           nullptr, d),
      rule("aggregate of 0 bytes", 203, {in_slot(2)}, lists(1), nullptr, sized(d, 0)),
      rule("aggregate of 2 bytes", 203, {in_slot(2)}, lists(1) + code_of("movlw 2; movff PLUSW2>v + 1; movlw 3; movff PLUSW2>v + 2"),
           nullptr, sized(d, 2)),
      rule("24-bit scratch into a destination", 190, {at(PRODLsym, 0)},
           lists(1) + code_of("movff PRODL>v + 1; movff PRODL + 1>v + 2; movff PRODL + 2>v + 3"), nullptr, d),
  });
}

// ---- Statements, sequences, initialisation ----------------------------------------------------

TEST_F(NonextFrameSlots, SequencesAndChains) {
  attrib_t value = in_slot(7);
  value.size = 9;
  // Each tuple holds the rule, the expected offset and the expected size, where -1 leaves the size
  // unchecked. Some rules give slot 0 whatever the value's offset, others pass on its 7. The
  // statement's code must survive in both kinds, or its side effects would be lost.
  for (auto [rule, offset, size] : {std::tuple{41, 0, -1}, {42, 0, -1}, {64, 0, -1}, {43, 7, -1}, {46, 7, -1},
                                    {65, 7, -1}, {47, 7, 9}}) {
    SCOPED_TRACE(rule);
    attrib_t own = stale();
    const attrib_t r = run_rule(rule, node, own, {code(marker("statement")), value});
    EXPECT_EQ(r.offset, offset);
    if (size >= 0) {
      EXPECT_EQ(r.size, size);
    }
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: statement\n");
  }
  // Chain rules only rename the class of a value, so its offset and size must both arrive
  // unchanged in the new record.
  for (int rule : {74, 81, 82, 83, 84, 85, 86, 87, 88, 139, 140, 141, 142, 143, 144, 145, 146}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, stale(), {value});
    EXPECT_EQ(r.offset, 7);
    EXPECT_EQ(r.size, 9);
  }
  // The value at the frame pointer taken as any slot is slot 0, whatever the record it comes
  // with names (a store through a pointer leaves it unset); its code is kept.
  for (int rule : {124, 125}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, stale(), {in_slot(7, marker("value"))});
    EXPECT_EQ(r.sym, nullptr);
    EXPECT_EQ(r.offset, 0);
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: value\n");
  }
}

TEST_F(NonextFrameSlots, TemporariesForTheValue) {
  // The actions at 143 to 146 are called directly from their table, so the attribute stack is
  // built by hand: an empty bottom record, with the rule's own stale record above it as the top.
  // The top is put back to the bottom after the call, so that the next round starts from a known
  // state. The check proves only that the stale symbol was replaced.
  for (int n = 1; n <= 4; ++n) {
    s_attrib_stack[0] = {};
    s_attrib_stack[1] = stale();
    s_attrib_stack_tos = s_attrib_stack + 1;
    _action_0_tbl[142 + n](node);
    s_attrib_stack_tos = s_attrib_stack;
    EXPECT_NE(s_attrib_stack[1].sym, stale().sym) << n;
  }
}

TEST_F(NonextFrameSlots, CarryIntoTheHighByte) {
  // W holds a low byte and the carry flag holds the ninth bit of an addition made earlier. MOVLB,
  // MOVWF, CLRF and MOVLW do not touch the carry, so ADDWFC still finds it. For 200 + 100, W is 44
  // and carry is 1: the low byte gets 44 and the high byte 0 + 0 + 1, together 300. An instruction
  // that changes the carry must not be put in between.
  check_rules({
      rule("access RAM", 184, {code(nullptr)}, lists(1) + "movwf a + 2, 0\nclrf a + 3, 0\nmovlw 0\naddwfc a + 3, 1, 0\n",
           nullptr, at(this->a, 2)),
      rule("banked RAM", 185, {code(nullptr)},
           lists(1) + "movlb high( v + 2 )\nmovwf v + 2, 1\nclrf v + 3, 1\nmovlw 0\naddwfc v + 3, 1, 1\n", nullptr,
           at(v, 2)),
  });
}

// Address items store the address of their symbol plus their offset; translation itself puts
// only data bytes into a run-time initialiser, so the items are made here.
TEST_F(NonextFrameSlots, RunTimeInitialisation) {
  // Five one-byte items are chained in storage order, and the destination advances by one per
  // item. 0 becomes CLRF, 0xFF becomes SETF, and the rest go through W. The last member of an
  // address item picks the byte: 0 gives v + 3 and 1 gives high( v + 3 ). The node points at these
  // locals, so they must outlive each run.
  idata_t zero{}, ff{}, k12{}, low{}, high{};
  zero.type = ff.type = k12.type = VALUE_INITIALIZER;
  ff.data.value = 0xFF;
  k12.data.value = 0x12;
  low.type = high.type = ADDRESS_INITIALIZER;
  low.data.address = {v, 3, 0};
  high.data.address = {v, 3, 1};
  zero.next = &ff;
  ff.next = &k12;
  k12.next = &low;
  low.next = &high;
  pcodell_t *p = tree(N(I_INITX, N(I_IDRAM16)));
  p->data.initx.idata = &zero;
  check_rules({
      rule("access RAM", 7, {at(this->a, 1)}, lists(1) + "clrf a + 1, 0\nsetf a + 2, 0\nmovlw 18\nmovwf a + 3, 0\n"
                                                           "movlw v + 3\nmovwf a + 4, 0\nmovlw high( v + 3 )\nmovwf a + 5, 0\n",
           p),
      rule("banked RAM, one bank selection", 8, {at(v, 0)},
           lists(1) + "movlb high( v )\nclrf v, 1\nsetf v + 1, 1\nmovlw 18\nmovwf v + 2, 1\nmovlw v + 3\n"
                      "movwf v + 3, 1\nmovlw high( v + 3 )\nmovwf v + 4, 1\n",
           p),
  });
  // An item kind that the rule cannot turn into a byte must stop translation, not be skipped,
  // because skipping would shift the bytes after it.
  idata_t bad{};
  bad.type = EXPRESSION_INITIALIZER;
  p->data.initx.idata = &bad;
  EXPECT_DEATH(run_rule(7, p, {}, {at(this->a, 1)}), kDeath);
  // Frame slots: one byte through PLUSW2, several through FSR0.
  p->data.initx.idata = &k12;
  // The item is still linked to the address items from the earlier cases, so cutting the link
  // makes it a list of one byte. That byte is parked in INDF1, because W is needed next for the
  // slot offset 2 that PLUSW2 uses.
  k12.next = nullptr;
  check_rules({rule("one byte into a slot", 6, {in_slot(2)}, lists(1) + code_of("movlw 18; movwf INDF1, 0; movlw 2; movff INDF1>PLUSW2"), p)});
}

// ---- Assignments --------------------------------------------------------------------------------

TEST_F(NonextFrameSlots, ByteAssignments) {
  // W can hold either a byte or a slot offset, which shapes the sequences below. W into slot 5 is
  // first parked in INDF1, then W takes the 5. Slot 3 into slot 5 also goes through INDF1, since
  // PLUSW2 would need two different values of W in one MOVFF. Slot 0 needs no offset and can be
  // source or target directly, and slot 0 onto itself adds nothing.
  const attrib_t s0 = in_slot(0), s3 = in_slot(3), s5 = in_slot(5), dst = at(v, 1), src = at(this->a, 2);
  const std::string both = lists(2);
  check_rules({
      rule("slot 0 into RAM", 216, {dst, s0}, both + code_of("movff INDF2>v + 1")),
      rule("slot into RAM", 230, {dst, s3}, both + code_of("movlw 3; movff PLUSW2>v + 1")),
      rule("through FSR0 into slot 0", 239, {s0, code(nullptr)}, both + code_of("movff INDF0>INDF2")),
      rule("W into slot 0", 240, {s0, code(nullptr)}, both + "movwf INDF2, 0\n"),
      rule("RAM into slot 0", 244, {s0, src}, both + code_of("movff a + 2>INDF2")),
      rule("slot 0 onto itself", 247, {s0, s0}, both),
      rule("slot into slot 0", 248, {s0, s3}, both + code_of("movlw 3; movff PLUSW2>INDF2")),
      rule("program memory into slot 0", 252, {s0, code(nullptr)}, both + code_of("tblrd; movff TABLAT>INDF2")),
      rule("W into a slot", 258, {s5, code(nullptr)}, both + code_of("movwf INDF1, 0; movlw 5; movff INDF1>PLUSW2")),
      rule("RAM into a slot", 259, {s5, src}, both + code_of("movlw 5; movff a + 2>PLUSW2")),
      rule("slot 0 into a slot", 264, {s5, s0}, both + code_of("movlw 5; movff INDF2>PLUSW2")),
      rule("slot into slot", 266, {s5, s3}, both + code_of("movlw 3; movff PLUSW2>INDF1; movlw 5; movff INDF1>PLUSW2")),
      rule("through FSR0 into a slot", 267, {s5, code(nullptr)}, both + code_of("movlw 5; movff INDF0>PLUSW2")),
      rule("program memory into a slot", 269, {s5, code(nullptr)}, both + code_of("tblrd; movlw 5; movff TABLAT>PLUSW2")),
      rule("slot 0 through FSR0, FSR0 last", 277, {code(nullptr), s0}, k1k0() + code_of("movff INDF2>INDF0")),
      rule("slot through FSR0", 279, {code(nullptr), s3}, k1k0() + code_of("movlw 3; movff PLUSW2>INDF0")),
      rule("slot 0 into program memory", 289, {code(nullptr), s0}, k1k0() + code_of("movff INDF2>TABLAT; tblwt")),
      rule("slot into program memory", 291, {code(nullptr), s3}, k1k0() + code_of("movlw 3; movff PLUSW2>TABLAT; tblwt")),
  });
}

TEST_F(NonextFrameSlots, ByteConstants) {
  // A general constant for slot 3 passes through PRODL, since W must then hold the 3. CLRF and
  // SETF need no data in W, so 0 and 0xFF need only the offset. Slot 1 is reached by stepping
  // FSR2: MOVF POSTINC2 rewrites a byte with itself and moves up one, then MOVWF POSTDEC2 stores
  // the constant and moves back.
  const attrib_t s0 = in_slot(0), s1 = in_slot(1), s3 = in_slot(3);
  check_rules({
      rule("constant through W into slot 0", 254, {s0, gconst(INT_CONST, 0x12)}, k1k0() + "movlw 18\nmovwf INDF2, 0\n"),
      rule("constant into slot 0", 255, {s0, gconst(INT_CONST, 0x12)}, k1k0() + "movlw 18\nmovwf INDF2, 0\n"),
      rule("address byte into slot 0", 255, {s0, address(v, 3)}, k1k0() + "movlw v + 3\nmovwf INDF2, 0\n"),
      rule("0x12 into slot 3", 271, {s3, gconst(INT_CONST, 0x12)},
           k1k0() + code_of("movlw 18; movwf PRODL, 0; movlw 3; movff PRODL>PLUSW2")),
      rule("0 into slot 3", 271, {s3, gconst(INT_CONST, 0)}, k1k0() + "movlw 3\nclrf PLUSW2, 0\n"),
      rule("0x12 into slot 1", 271, {s1, gconst(INT_CONST, 0x12)},
           k1k0() + code_of("movf POSTINC2, 1, 0; movlw 18; movwf POSTDEC2, 0")),
      rule("0 literal into slot 0", 256, {s0}, lists(1) + "clrf INDF2, 0\n", literal(I_MOV8, I_CNST8, 0)),
      rule("0xFF literal into slot 0", 257, {s0}, lists(1) + "setf INDF2, 0\n", literal(I_MOV8, I_CNST8, 0xFF)),
      rule("0xFF literal into slot 3", 273, {s3}, lists(1) + "movlw 3\nsetf PLUSW2, 0\n", literal(I_MOV8, I_CNST8, 0xFF)),
  });
  // The rule emits CLRF without loading a value, so it is valid only for a literal of 0. A 7 must
  // abort, because otherwise it would be stored silently as 0.
  EXPECT_DEATH(run_rule(256, literal(I_MOV8, I_CNST8, 7), {}, {s0}), kDeath);
  // The enclosing expression can use the assigned constant, so the record must carry it as 255,
  // not as -1.
  const attrib_t ff = run_rule(257, literal(I_MOV8, I_CNST8, 0xFF), stale(), {s0});
  EXPECT_EQ(ff.ivalue, 255);
  free_list(ff.ilist);
}

TEST_F(NonextFrameSlots, WordAssignments) {
  // Slot 3 into slot 0 needs one MOVLW: after the first byte POSTINC2 has moved FSR2 up by one, so
  // PLUSW2 with W still 3 now reads slot 4, and POSTDEC2 then writes slot 1 and moves back. Slot 1
  // takes one step up before the two stores and one step down after them. Word copies through FSR0
  // or the table pointer go up and then down, so those pointers also end where they began.
  const attrib_t s0 = in_slot(0), s3 = in_slot(3), s5 = in_slot(5), dst = at(v, 1), src = at(this->a, 2);
  const std::string both = lists(2);
  check_rules({
      rule("slot 0 into RAM", 303, {dst, s0}, both + code_of("movff POSTINC2>v + 1; movff POSTDEC2>v + 2")),
      rule("slot into RAM", 319, {dst, s3}, both + code_of("movlw 3; movff PLUSW2>v + 1; movlw 4; movff PLUSW2>v + 2")),
      rule("W and zero into slot 0", 330, {s0, code(nullptr)}, both + "movwf POSTINC2, 0\nclrf POSTDEC2, 0\n"),
      rule("RAM into slot 0", 332, {s0, src}, both + code_of("movff a + 2>POSTINC2; movff a + 3>POSTDEC2")),
      rule("slot 0 onto itself", 337, {s0, s0}, both),
      rule("slot into slot 0, one MOVLW", 338, {s0, s3}, both + code_of("movlw 3; movff PLUSW2>POSTINC2; movff PLUSW2>POSTDEC2")),
      rule("through FSR0 into slot 0", 340, {s0, code(nullptr)}, both + code_of("movff POSTINC0>POSTINC2; movff POSTDEC0>POSTDEC2")),
      rule("program memory into slot 0", 342, {s0, code(nullptr)},
           both + code_of("tblrdpostinc; movff TABLAT>POSTINC2; tblrdpostdec; movff TABLAT>POSTDEC2")),
      rule("RAM into slot 1", 350, {in_slot(1), src},
           both + code_of("movf POSTINC2, 1, 0; movff a + 2>POSTINC2; movff a + 3>POSTDEC2; movf POSTDEC2, 1, 0")),
      rule("slot into slot", 356, {s5, s3},
           both + code_of("movlw 3; movff PLUSW2>INDF1; movlw 5; movff INDF1>PLUSW2; movlw 4; movff PLUSW2>INDF1; movlw 6; "
                          "movff INDF1>PLUSW2")),
      rule("through FSR0 into a slot", 357, {s5, code(nullptr)},
           both + code_of("movlw 5; movff POSTINC0>PLUSW2; movlw 6; movff POSTDEC0>PLUSW2")),
      rule("program memory into a slot", 359, {s5, code(nullptr)},
           both + code_of("tblrdpostinc; movlw 5; movff TABLAT>PLUSW2; tblrdpostdec; movlw 6; movff TABLAT>PLUSW2")),
      rule("slot 0 through FSR0", 375, {code(nullptr), s0}, k1k0() + code_of("movff POSTINC2>POSTINC0; movff POSTDEC2>POSTDEC0")),
      rule("slot through FSR0", 377, {code(nullptr), s3},
           k1k0() + code_of("movlw 3; movff PLUSW2>POSTINC0; movlw 4; movff PLUSW2>POSTDEC0")),
      rule("slot 0 into program memory", 389, {code(nullptr), s0},
           k1k0() + code_of("movff POSTINC2>TABLAT; tblwtpostinc; movff POSTDEC2>TABLAT; tblwtpostdec")),
      rule("slot into program memory", 391, {code(nullptr), s3},
           k1k0() + code_of("movlw 3; movff PLUSW2>TABLAT; tblwtpostinc; movlw 4; movff PLUSW2>TABLAT; tblwtpostdec")),
  });
}

TEST_F(NonextFrameSlots, WordConstants) {
  // The two bytes are chosen separately, low byte first: 0xFF12 gives MOVLW 18 with MOVWF, then
  // SETF. Of the bytes of 0xFF34 bound for slot 3, only 0x34 needs PRODL, because SETF leaves W
  // free for the offset 4.
  const attrib_t s0 = in_slot(0), s3 = in_slot(3);
  check_rules({
      rule("constant into slot 0", 344, {s0, gconst(INT_CONST, 0xFF12)},
           k1k0() + "movlw 18\nmovwf POSTINC2, 0\nsetf POSTDEC2, 0\n"),
      rule("small literal into slot 0", 345, {s0}, lists(1) + "movlw 18\nmovwf POSTINC2, 0\nclrf POSTDEC2, 0\n",
           literal(I_MOV16, I_CNST16, 0x12)),
      rule("0x00FF into slot 0", 347, {s0}, lists(1) + "setf POSTINC2, 0\nclrf POSTDEC2, 0\n",
           literal(I_MOV16, I_CNST16, 0x00FF)),
      rule("0xFF00 into slot 3", 370, {s3}, lists(1) + "movlw 3\nclrf PLUSW2, 0\nmovlw 4\nsetf PLUSW2, 0\n",
           literal(I_MOV16, I_CNST16, 0xFF00)),
      rule("any literal into a slot", 351, {s3},
           lists(1) + code_of("movlw 52; movwf PRODL, 0; movlw 3; movff PRODL>PLUSW2; movlw 4; setf PLUSW2, 0"),
           literal(I_MOV16, I_CNST16, 0xFF34)),
  });
  // The rule is for 0xFFFF only. 0xFFFE differs in its low byte alone, so a test of just the high
  // byte would let it through.
  EXPECT_DEATH(run_rule(349, literal(I_MOV16, I_CNST16, 0xFFFE), {}, {s0}), kDeath);
  // Rules below 368 in this table target slot 0, and 371 targets slot 3. The record must return
  // the literal as an unsigned value: 0xFFFF comes back as 65535, not -1.
  for (auto [rule, value] : {std::pair{346, 0}, {347, 0xFF}, {348, 0xFF00}, {349, 0xFFFF}, {371, 0xFFFF}}) {
    const attrib_t r = run_rule(rule, literal(I_MOV16, I_CNST16, value), stale(), {rule < 368 ? s0 : s3});
    EXPECT_EQ(r.ivalue, value) << rule;
    free_list(r.ilist);
  }
}

// W must carry the bytes of a general constant, so the slot is reached through FSR0.
TEST_F(NonextFrameSlots, WordConstantThroughFsr0) {
  // 0x3412 is stored low byte first, 18 then 52. POSTINC0 followed by POSTDEC0 leaves FSR0 on the
  // first byte again.
  const std::string stores = "movlw 18\nmovwf POSTINC0, 0\nmovlw 52\nmovwf POSTDEC0, 0\n";
  multi_bank(false);
  check_rules({rule("one bank", 367, {in_slot(5), gconst(INT_CONST, 0x3412)},
                    k1k0() + code_of("movf FSR2L, 0, 0; addlw 5; movwf FSR0L, 0; movff FSR2L + 1>FSR0L + 1") + stores)});
  // Offset -3 is 0xFFFD, so 253 is added to the low byte, and 255 plus carry to the copied high
  // byte. With FSR2 at 0x0205, 0x05 + 0xFD gives 0x02 and a carry, and 0x02 + 0xFF + 1 gives 0x02,
  // so FSR0 becomes 0x0202. The MOVFF between the two additions does not disturb the carry.
  multi_bank(true);
  check_rules({rule("several banks, a parameter", 367, {in_slot(-3), gconst(INT_CONST, 0x3412)},
                    k1k0() + code_of("movf FSR2L, 0, 0; addlw 253; movwf FSR0L, 0; movff FSR2L + 1>FSR0L + 1; movlw 255; "
                                     "addwfc FSR0L + 1, 1, 0") +
                        stores)});
  const attrib_t word = run_rule(367, node, stale(), {in_slot(5), gconst(INT_CONST, 0x3412)});
  EXPECT_EQ(word.GCNST.value, 0x3412);
  free_list(word.ilist);
}

// A member of a structure that a slot points to, cleared: beyond offset 127 PLUSW0 would reach
// below the structure, so FSR0 itself moves onto the member.
TEST_F(NonextFrameSlots, MemberClearedThroughASlotPointer) {
  // Builds the assignment of a 16-bit zero to the member at byte offset m, which therefore
  // occupies offsets m and m + 1.
  auto member_at = [&](long m) {
    pcodell_t *member = N(I_MEMBERRAM16, N(I_INDXRAM16));
    member->data.expr.member.offset = m;
    return tree(N(I_MOV16, N(I_IND16RAM16, member), K(I_CNST16, CONST_U16, 0)));
  };
  // Loads the pointer held in slots 3 and 4 into FSR0, low byte first.
  const std::string from_slot3 = code_of("movlw 3; movff PLUSW2>FSR0L; movlw 4; movff PLUSW2>FSR0L + 1");
  // PLUSW0 takes a signed index, so the last byte of the member decides the method. At 126 the
  // bytes are 126 and 127, and both can be reached. At 127 the second byte would need 128, which W
  // would express as -128, so FSR0 is moved instead. Offset 300 is 1 * 256 + 44, hence 44 added to
  // the low byte and 1 plus carry to the high byte.
  check_rules({
      rule("offset 0", 361, {in_slot(3)}, lists(1) + from_slot3 + "clrf POSTINC0, 0\nclrf POSTDEC0, 0\n", member_at(0)),
      rule("offset 5", 361, {in_slot(3)}, lists(1) + from_slot3 + "movlw 5\nclrf PLUSW0, 0\nmovlw 6\nclrf PLUSW0, 0\n",
           member_at(5)),
      rule("last byte at 127", 362, {in_slot(0)},
           lists(1) + code_of("movff POSTINC2>FSR0L; movff POSTDEC2>FSR0L + 1") +
               "movlw 126\nclrf PLUSW0, 0\nmovlw 127\nclrf PLUSW0, 0\n",
           member_at(126)),
      rule("past offset 127", 361, {in_slot(3)},
           lists(1) + from_slot3 + "movlw 127\naddwf FSR0L, 1, 0\nmovlw 0\naddwfc FSR0H, 1, 0\nclrf POSTINC0, 0\n"
                                   "clrf POSTDEC0, 0\n",
           member_at(127)),
      rule("far past offset 127", 362, {in_slot(0)},
           lists(1) + code_of("movff POSTINC2>FSR0L; movff POSTDEC2>FSR0L + 1") +
               "movlw 44\naddwf FSR0L, 1, 0\nmovlw 1\naddwfc FSR0H, 1, 0\nclrf POSTINC0, 0\nclrf POSTDEC0, 0\n",
           member_at(300)),
  });
}

TEST_F(NonextFrameSlots, WideAssignments) {
  // A parameter at -2 spans offsets -2, -1 and 0, so its third byte goes through INDF2 without an
  // offset. Three-byte copies through FSR0 or the table pointer only move forward and leave the
  // pointer past the value. The four-byte store at slot 0 must restore FSR2: three POSTINC2 raise
  // it by 3, the storing POSTDEC2 takes off 1 and the two MOVF POSTDEC2 the other 2.
  // Zero-extending a byte into slot 3 clears slots 4 to 6.
  const attrib_t s0 = in_slot(0), s3 = in_slot(3), sm2 = in_slot(-2), dst = at(v, 1), src = at(this->a, 2);
  const std::string both = lists(2);
  check_rules({
      rule("slot into RAM", 402, {dst, s3},
           both + code_of("movlw 3; movff PLUSW2>v + 1; movlw 4; movff PLUSW2>v + 2; movlw 5; movff PLUSW2>v + 3")),
      rule("scratch into RAM", 399, {dst, src}, both + code_of("movff a + 2>v + 1; movff a + 3>v + 2; movff a + 4>v + 3")),
      rule("RAM into a parameter reaching FSR2", 411, {sm2, src},
           both + code_of("movlw 254; movff a + 2>PLUSW2; movlw 255; movff a + 3>PLUSW2; movff a + 4>INDF2")),
      rule("slot into a slot, byte 2 at FSR2", 416, {sm2, s3},
           both + code_of("movlw 3; movff PLUSW2>INDF1; movlw 254; movff INDF1>PLUSW2; movlw 4; movff PLUSW2>INDF1; "
                          "movlw 255; movff INDF1>PLUSW2; movlw 5; movff PLUSW2>INDF1; movff INDF1>INDF2")),
      rule("through FSR0, forward", 417, {s3, code(nullptr)},
           both + code_of("movlw 3; movff POSTINC0>PLUSW2; movlw 4; movff POSTINC0>PLUSW2; movlw 5; movff POSTINC0>PLUSW2")),
      rule("program memory, forward", 418, {s3, code(nullptr)},
           both + code_of("movlw 3; tblrdpostinc; movff TABLAT>PLUSW2; movlw 4; tblrdpostinc; movff TABLAT>PLUSW2; "
                          "movlw 5; tblrdpostinc; movff TABLAT>PLUSW2")),
      rule("slot through FSR0", 422, {code(nullptr), s3},
           k1k0() + code_of("movlw 3; movff PLUSW2>POSTINC0; movlw 4; movff PLUSW2>POSTINC0; movlw 5; movff PLUSW2>POSTINC0")),
      rule("slot into program memory", 426, {code(nullptr), s3},
           k1k0() + code_of("movlw 3; movff PLUSW2>TABLAT; tblwtpostinc; movlw 4; movff PLUSW2>TABLAT; tblwtpostinc; "
                            "movlw 5; movff PLUSW2>TABLAT; tblwtpostinc")),
      rule("scratch into slot 0, FSR2 back", 444, {s0, src},
           both + code_of("movff a + 2>POSTINC2; movff a + 3>POSTINC2; movff a + 4>POSTINC2; movff a + 5>POSTDEC2; "
                          "movf POSTDEC2, 1, 0; movf POSTDEC2, 1, 0")),
      rule("a byte zero-extended into a slot", 438, {s3, dst},
           both + code_of("movlw 3; movff v + 1>PLUSW2; movlw 4; clrf PLUSW2, 0; movlw 5; clrf PLUSW2, 0; movlw 6; "
                          "clrf PLUSW2, 0")),
      rule("a program-memory byte zero-extended", 439, {s3, code(nullptr)},
           both + code_of("tblrd; movlw 3; movff TABLAT>PLUSW2; movlw 4; clrf PLUSW2, 0; movlw 5; clrf PLUSW2, 0; "
                          "movlw 6; clrf PLUSW2, 0")),
  });
}

TEST_F(NonextFrameSlots, WideConstants) {
  // At slot -1, 0x00FF12 puts 0x12 at -1 through PRODL, SETF at offset 0 and CLRF at offset 1.
  // Address bytes are not known at translation time, so CLRF and SETF are no option; the middle
  // one still goes straight from W to INDF2, which needs no offset. In slot 0, 0x12FF0034 is
  // written in the order 52, 0, 0xFF, 18, after which FSR2 steps back to its start.
  const attrib_t s0 = in_slot(0), sm1 = in_slot(-1);
  check_rules({
      rule("24-bit constant over FSR2", 419, {sm1, gconst(INT_CONST, 0x00FF12)},
           k1k0() + code_of("movlw 18; movwf PRODL, 0; movlw 255; movff PRODL>PLUSW2; setf INDF2, 0; movlw 1; "
                            "clrf PLUSW2, 0")),
      rule("address into a slot", 419, {sm1, address(v, 2)},
           k1k0() + code_of("movlw v + 2; movwf PRODL, 0; movlw 255; movff PRODL>PLUSW2; movlw high( v + 2 ); "
                            "movwf INDF2, 0; movlw upper( v + 2 ); movwf PRODL, 0; movlw 1; movff PRODL>PLUSW2")),
      rule("32-bit constant into slot 0", 453, {s0, gconst(INT_CONST, 0x12FF0034)},
           k1k0() + "movlw 52\nmovwf POSTINC2, 0\nclrf POSTINC2, 0\nsetf POSTINC2, 0\nmovlw 18\nmovwf POSTDEC2, 0\n"
                    "movf POSTDEC2, 1, 0\nmovf POSTDEC2, 1, 0\n"),
  });
}

TEST_F(NonextFrameSlots, Aggregates) {
  // The byte count travels in the size field of the source record, and 0 must give no copy at all.
  // Unlike the word rules, the two-byte aggregate read from program memory uses a post-increment
  // for both bytes and does not return the table pointer. A single byte written to program memory
  // uses the plain table write.
  const attrib_t s3 = in_slot(3), dst = at(v, 1);
  attrib_t src = at(this->a, 2);
  check_rules({
      rule("none", 471, {s3, sized(src, 0)}, lists(2)),
      rule("into RAM", 464, {dst, sized(s3, 2)}, lists(2) + code_of("movlw 3; movff PLUSW2>v + 1; movlw 4; movff PLUSW2>v + 2")),
      rule("from RAM", 471, {s3, sized(src, 2)}, lists(2) + code_of("movlw 3; movff a + 2>PLUSW2; movlw 4; movff a + 3>PLUSW2")),
      rule("slot to slot", 474, {in_slot(0), sized(s3, 1)},
           lists(2) + code_of("movlw 3; movff PLUSW2>INDF1; movff INDF1>INDF2")),
      rule("program memory into a slot", 476, {s3, sized(code(nullptr), 3)},
           lists(2) + code_of("movlw 3; tblrdpostinc; movff TABLAT>PLUSW2; movlw 4; tblrdpostinc; movff TABLAT>PLUSW2; "
                              "movlw 5; tblrdpostinc; movff TABLAT>PLUSW2")),
      rule("a two-byte aggregate from program memory, forward", 476, {s3, sized(code(nullptr), 2)},
           lists(2) + code_of("movlw 3; tblrdpostinc; movff TABLAT>PLUSW2; movlw 4; tblrdpostinc; movff TABLAT>PLUSW2")),
      rule("temporaries through FSR0", 478, {sized(code(nullptr), 2), sized(src, 2)},
           k1k0() + code_of("movff a + 2>POSTINC0; movff a + 3>POSTINC0")),
      rule("slot through FSR0", 480, {sized(code(nullptr), 3), sized(s3, 3)},
           k1k0() + code_of("movlw 3; movff PLUSW2>POSTINC0; movlw 4; movff PLUSW2>POSTINC0; movlw 5; movff PLUSW2>POSTINC0")),
      rule("slot into program memory", 484, {sized(code(nullptr), 1), sized(s3, 1)},
           k1k0() + code_of("movlw 3; movff PLUSW2>TABLAT; tblwt")),
  });
}

// The frame pointer moved onto the slot must not carry into FSR2H: in one bank the last byte
// goes through INDF2; a stack over several banks copies through PLUSW2 without moving FSR2.
TEST_F(NonextFrameSlots, AggregateBehindFsr0IntoASlot) {
  // With slot 3 at 0x1FD, FSR2 starts at 0x1FA. Adding 3 and two post-increments bring it to
  // 0x1FF, and subtracting 5 from FSR2L gives 0x1FA again. A third post-increment would reach
  // 0x200, and a subtraction on the low byte alone would then end at 0x2FA. The amount subtracted
  // is thus the slot offset plus the size minus one.
  const attrib_t s3 = in_slot(3);
  multi_bank(false);
  check_rules({
      rule("one bank", 475, {s3, sized(code(nullptr), 3)},
           k1k0() + code_of("movlw 3; addwf FSR2L, 1, 0; movff POSTINC0>POSTINC2; movff POSTINC0>POSTINC2; "
                            "movff POSTINC0>INDF2; movlw 5; subwf FSR2L, 1, 0")),
      rule("nothing to copy", 475, {s3, sized(code(nullptr), 0)}, k1k0()),
  });
  multi_bank(true);
  // For two bytes FSR0 goes up and then down, so it ends where it started, and FSR2 is only read
  // as a base.
  check_rules({rule("several banks", 475, {s3, sized(code(nullptr), 2)},
                    k1k0() + code_of("movlw 3; movff POSTINC0>PLUSW2; movlw 4; movff POSTDEC0>PLUSW2"))});
  // The record names the target slot and the byte count, so an enclosing expression can go on
  // using the copied aggregate.
  const attrib_t r = run_rule(475, node, stale(), {s3, sized(code(nullptr), 2)});
  EXPECT_EQ(r.offset, 3);
  EXPECT_EQ(r.size, 2);
  free_list(r.ilist);
}

// What an assignment leaves in its record for the enclosing expression.
TEST_F(NonextFrameSlots, ValueOfAnAssignment) {
  const attrib_t s3 = in_slot(3), s5 = in_slot(5), src = at(this->a, 2);
  struct {
    int rule;
    attrib_t x, y;
    sym_t *sym;
    int offset;
  } cases[] = {
      {259, s5, src, nullptr, 5},    // an offset class from another class: the target slot
      {260, s5, src, this->a, 2},    // the source's class: its location
      {266, s5, s3, nullptr, 3},     // the same offset class: the source slot
      {444, in_slot(0), src, nullptr, 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    attrib_t own = stale();
    // Only the symbol is cleared beforehand; the offset stays stale, so the offset check shows
    // that the rule wrote the location.
    own.sym = nullptr;
    const attrib_t r = run_rule(c.rule, node, own, {c.x, c.y});
    EXPECT_EQ(r.sym, c.sym);
    EXPECT_EQ(r.offset, c.offset);
    free_list(r.ilist);
  }
  attrib_t own = stale();
  const attrib_t r = run_rule(240, node, own, {in_slot(0), code(nullptr)});  // slot 0 classes: nothing
  EXPECT_EQ(r.offset, own.offset);
  free_list(r.ilist);
}

}  // namespace

namespace {

// Loads of the math-library registers, shown on PRODL as the register.
TEST_F(NonextFrameSlots, LoadsIntoARegister) {
  // Returns a closure that runs the action later, when the case is checked. The inner lambda
  // copies its captures because the parameters of the outer one are gone by then. These cases
  // bypass rule(), so the k0 marker is attached here by hand.
  auto run = [&](brg_action_t action, attrib_t x, pcodell_t *p = nullptr) {
    return [=] {
      attrib_t k = x;
      k.ilist = marker("k0");
      return run_action(action, p != nullptr ? p : node, stale(), {k});
    };
  };
  // The template arguments give the byte count, the operand's class and the target register. Loads
  // from slot 0 must bring FSR2 back, as in the four-byte case with its two extra MOVF POSTDEC2.
  // The four-byte program-memory load ends with a plain TBLRD, so the table pointer stops on the
  // last byte. Loads through a slot pointer first copy the pointer into FSR0 and only then read
  // the value.
  check_rules({
      {"a banked word", 0, run(post_move_to<2, ACC_RAM16, &PRODLsym>, at(v, 1)),
       lists(1) + code_of("movff v + 1>PRODL; movff v + 2>PRODL + 1")},
      {"a word at an offset", 0, run(post_move_to<2, ACC_STKW, &PRODLsym, false>, in_slot(3)),
       lists(1) + code_of("movlw 3; movff PLUSW2>PRODL; movlw 4; movff PLUSW2>PRODL + 1")},
      {"four bytes at FSR2, FSR2 back", 0, run(post_move_to<4, ACC_STK0, &PRODLsym, false>, in_slot(0)),
       lists(1) + code_of("movff POSTINC2>PRODL; movff POSTINC2>PRODL + 1; movff POSTINC2>PRODL + 2; "
                          "movff POSTDEC2>PRODL + 3; movf POSTDEC2, 1, 0; movf POSTDEC2, 1, 0")},
      {"four bytes of program memory", 0, run(post_move_to<4, ACC_TBLPTR, &PRODLsym, false>, code(nullptr)),
       lists(1) + code_of("tblrdpostinc; movff TABLAT>PRODL; tblrdpostinc; movff TABLAT>PRODL + 1; tblrdpostinc; "
                          "movff TABLAT>PRODL + 2; tblrd; movff TABLAT>PRODL + 3")},
      {"through a pointer at an offset", 0, run(post_load_through_slot_pointer<2, ACC_STKW, &PRODLsym>, in_slot(3)),
       lists(1) + code_of("movlw 3; movff PLUSW2>FSR0L; movlw 4; movff PLUSW2>FSR0L + 1; movff POSTINC0>PRODL; "
                          "movff POSTDEC0>PRODL + 1")},
      {"through a pointer at FSR2", 0, run(post_load_through_slot_pointer<2, ACC_STK0, &PRODLsym>, in_slot(0)),
       lists(1) + code_of("movff POSTINC2>FSR0L; movff POSTDEC2>FSR0L + 1; movff POSTINC0>PRODL; "
                          "movff POSTDEC0>PRODL + 1")},
  });
  // The loads from data memory name the register; the others leave the record as it was.
  const attrib_t named = run_action(post_move_to<2, ACC_RAM16, &PRODLsym>, node, stale(), {at(v, 1)});
  EXPECT_EQ(named.sym, PRODLsym);
  EXPECT_EQ(named.offset, 0);
  free_list(named.ilist);
  const attrib_t kept = run_action(post_move_to<2, ACC_STKW, &PRODLsym, false>, node, stale(), {in_slot(3)});
  EXPECT_EQ(kept.offset, stale().offset);
  free_list(kept.ilist);
}

TEST_F(NonextFrameSlots, ConstantIntoARegister) {
  // There are no operands, so no marker appears. The register is addressed directly and W is free
  // for the data: 0x1234 is stored as 52, then 18.
  for (auto [word, expected] : {std::pair<uint32_t, const char *>{0x00FF, "setf PRODL, 0\nclrf PRODL + 1, 0\n"},
                                {0x1234, "movlw 52\nmovwf PRODL, 0\nmovlw 18\nmovwf PRODL + 1, 0\n"}}) {
    const attrib_t r = run_action(post_constant_into<2, &PRODLsym>, tree(K(I_CNST16, CONST_U16, word)), stale());
    EXPECT_EQ(listed(r.ilist), expected);
  }
}

}  // namespace

namespace {

// The loads and chains of the math-library registers, bound by rule.
TEST_F(NonextFrameSlots, MathRegisterRules) {
  // Checks that the rule numbers are bound to the right byte count, operand class and register.
  // The constant rule has no operand list, so its expected text starts with the instruction
  // itself.
  check_rules({
      rule("a banked word into A", 151, {at(v, 1)}, lists(1) + code_of("movff v + 1>AARGB1; movff v + 2>AARGB1 + 1")),
      rule("a float at FSR2 into A", 166, {in_slot(0)},
           lists(1) + code_of("movff POSTINC2>AARGB2; movff POSTINC2>AARGB2 + 1; movff POSTINC2>AARGB2 + 2; "
                              "movff POSTDEC2>AARGB2 + 3; movf POSTDEC2, 1, 0; movf POSTDEC2, 1, 0")),
      rule("a word through a slot pointer", 162, {in_slot(3)},
           lists(1) + code_of("movlw 3; movff PLUSW2>FSR0L; movlw 4; movff PLUSW2>FSR0L + 1; movff POSTINC0>AARGB1; "
                              "movff POSTDEC0>AARGB1 + 1")),
      rule("a constant into A", 164, {}, "setf AARGB1, 0\nclrf AARGB1 + 1, 0\n", tree(K(I_CNST16, CONST_U16, 0x00FF))),
  });
  // After a load the value lives in the register, so the record must name the register at offset 0
  // instead of the source, v + 1.
  for (auto [rule, reg] : {std::pair{151, AARGB1sym}, {152, BARGB1sym}, {159, AARGB2sym}}) {
    const attrib_t r = run_rule(rule, node, stale(), {at(v, 1)});
    EXPECT_EQ(r.sym, reg) << rule;
    EXPECT_EQ(r.offset, 0) << rule;
    free_list(r.ilist);
  }
  // These rules add no instruction: the operand's code is kept as it is, and the record only
  // states in which register the result is found.
  for (auto [rule, reg] : {std::pair{167, AARGB0sym}, {172, AARGB3sym}, {176, AARGB5sym}, {180, REMB3sym},
                           {181, AARGB2sym}}) {
    const attrib_t r = run_rule(rule, node, stale(), {code(marker("k"))});
    EXPECT_EQ(r.sym, reg) << rule;
    EXPECT_EQ(r.offset, 0) << rule;
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: k\n");
  }
}

}  // namespace
