/*
 * Builds byte operations that leave their result in W, plus two actions that add no instruction of
 * their own and only fill in the result record. In both cases the operands' code is joined first.
 */
#include "selector/arithmetic8_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {
constexpr int W = DEST_W;
}  // namespace

void act_w_byte(pcodell_t *p, int op, int m, int acc) {
  act_t a(p);
  attrib_t byte = m == 0 ? a.x() : a.y();
  a.join_then_w(acc, byte, m == 0 ? a.y() : a.x());
  if (op == W8_COP) {
    if (acc == ACC_ICNST)
      a.coplw(p->data.expr.cop, static_cast<uint8_t>(byte.ivalue));
    else
      a.cop(p->data.expr.cop, acc, byte, W);
  } else if (acc == ACC_ICNST) {
    VRC_ASSERT(m == 1);  // only W minus a constant has a rule
    // Subtracts by adding the two's complement: a constant 5 adds 251, and 0 adds 0 because the
    // mask drops the 256.
    a.addlw((256 - static_cast<uint8_t>(byte.ivalue)) & 0xff);
  } else if (m == 0) {
    // SUBWF computes file register minus W, which is the order needed when m is the left operand.
    a.op(INST_SUBWF, acc, byte, W);
  } else {
    // W - m - borrow with the borrow cleared; the bank is selected before the flag is set.
    a.fetch(acc, byte).bsf(reg(STATUSsym), 0).op(INST_SUBFWB, act_t::byte_of(acc, byte), W);
  }
  a.done();
}

void act_byte_into_w(pcodell_t *p, int inst, int acc, bool negate, bool check_ff) {
  if (check_ff)
    ACT_ASSERT(static_cast<uint8_t>(p->left->data.expr.cnst.value.int8) == 0xff,
               "LEFT_CHILD(p)->data.expr.cnst.value.value.int8 == 0xff");
  act_t a(p);
  a.join(a.x()).op(inst, acc, a.x(), W);
  if (negate) a.negf(reg(WREGsym));
  a.done();
}

void act_same_byte(pcodell_t *p, unsigned words) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x).done();
  attrib_t &r = a.r();
  // A word that is not selected keeps what the result record already held.
  if (words & WORD_SYM) r.sym = x.sym;
  if (words & WORD_OFFSET) r.offset = x.offset;
}

void act_byte_constant(pcodell_t *p, int value) {
  act_t a(p);
  a.join(a.x()).done();
  a.r().ivalue = value;
}
