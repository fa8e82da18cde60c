/*
 * Emits signed comparisons whose answer is left in a flag for the branch that follows. A
 * subtraction's borrow gives the signed order only when both signs agree, so the carry forms test
 * the signs first and then run one of two lists. Those lists are built apart from the main one
 * because their word counts are the jump distances. C clear means the relation holds; the test
 * against zero leaves Z clear instead.
 */
#include "nonextended/compare_actions.h"

#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;

long words(const act_t &b) { return ovzk_asm_t::ovzk_words(b.list); }

}  // namespace

// ---- Bytes with W -------------------------------------------------------------------------------

void act_cmp8s_w_bit(pcodell_t *p, int op, int acc) {
  act_t a(p);
  const attrib_t &v = a.x();
  a.join(v).join(a.y());
  if (acc == ACC_RAM16) a.banksel(mem(v));
  const loc_t av = mem(v), w = reg(INDF1sym);
  a.movwf(w).op(INST_XORWF, av, W);
  // Equal signs: the borrow of a - W, or of W - a with no borrow in.
  act_t sub(p);
  if (op == CMP_LT) sub.movf(w, W).op(INST_SUBWF, av, W);
  else sub.movf(w, W).bsf(reg(STATUSsym), 0).op(INST_SUBFWB, av, W);
  // Different signs: C the sign of the second operand of x < y.
  act_t sign(p);
  // With a = 0x80 (-128) and W = 0x01, a - W would not borrow and would look like "not less"; W's
  // clear sign bit gives C = 0, less.
  sign.rlcf(op == CMP_LT ? w : av, W).bra_ahead(words(sub) + 1);
  a.btfbc_ahead(reg(WREGsym), 7, false, words(sign) + 1).emit(sign.list).emit(sub.list);
  a.done();
}

// ---- Words --------------------------------------------------------------------------------------

void act_cmp16s_bit(pcodell_t *p, int op, int acc_a, int acc_b) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  const bool gt = op == CMP_GT;
  const attrib_t &first = gt ? a.y() : a.x(), &second = gt ? a.x() : a.y();
  const bool both = acc_a == ACC_RAM16 && acc_b == ACC_RAM16;
  if (!both) {
    if (acc_a == ACC_RAM16) a.banksel(mem(a.x()));
    if (acc_b == ACC_RAM16) a.banksel(mem(a.y()));
  }
  // Byte i of an operand, its bank selected when two banked operands take turns.
  const attrib_t *selected = nullptr;
  auto at = [&](act_t &s, const attrib_t &o, int i) {
    if (both && selected != &o) s.banksel(mem(o));
    selected = &o;
    return mem(o) + i;
  };
  a.movf(at(a, first, 1), W);
  a.op(INST_XORWF, at(a, second, 1), W);
  act_t sign(p), sub(p);
  // The exclusive or has left second's bank selected, so no BANKSEL lands in this list, and sub
  // finds the same bank when the bit test jumps to it.
  sign.rlcf(at(sign, second, 1), W);
  sub.movf(at(sub, second, 0), W);
  sub.op(INST_SUBWF, at(sub, first, 0), W);
  sub.movf(at(sub, second, 1), W);
  sub.op(INST_SUBWFB, at(sub, first, 1), W);
  sign.bra_ahead(words(sub) + 1);
  a.btfbc_ahead(reg(WREGsym), 7, false, words(sign) + 1).emit(sign.list).emit(sub.list);
  a.done();
}

void act_cmp16s_wze_bit(pcodell_t *p, int acc) {
  act_t a(p);
  const attrib_t &v = a.x();
  a.join(v).join(a.y());
  const bool banked = acc == ACC_RAM16;
  if (banked) a.banksel(mem(v));
  act_t sub(p), neg(p);
  // MOVLW keeps C, so the low borrow reaches the high byte: 0x0100 against 0xFF borrows below,
  // then 1 - 0 - 1 = 0 leaves C set, not less.
  sub.op(INST_SUBWF, mem(v), W).movlw(0).op(INST_SUBWFB, mem(v) + 1, W);
  neg.bcf(reg(STATUSsym), 0).bra_ahead(words(sub) + 1);
  // The sign is tested in memory because W still holds the operand that SUBWF needs.
  a.btfbc_ahead(mem(v) + 1, 7, banked, words(neg) + 1).emit(neg.list).emit(sub.list);
  a.done();
}

void act_negative16(pcodell_t *p, int acc) {
  ACT_ASSERT(p->right->data.expr.cnst.value.int16 == 0, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int16 == 0");
  act_t a(p);
  const attrib_t &v = a.x();
  a.join(v);
  if (acc == ACC_RAM16) a.banksel(mem(v));
  a.movlw(0x80).op(INST_ANDWF, mem(v) + 1, W);
  a.done();
}
