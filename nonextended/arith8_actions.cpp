#include "nonextended/arith8_actions.h"

#include <cstdint>

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "translate/pcodell.h"

namespace {

// Where the divisor's sign bit is read after the call; a slot at an offset loads W again.
loc_t s_sign_of(act_t &a, int acc, const attrib_t &y) {
  if (acc == ACC_TABLAT || acc == ACC_TBLPTR) return reg(TABLATsym);
  if (acc == ACC_STKW) return a.stkw(y.offset);
  a.fetch(acc, y);  // the BANKSEL of a banked divisor
  return act_t::byte_of(acc, y);
}

}  // namespace

void act_div8_library(pcodell_t *p, int acc_a, int acc_b, bool is_signed, int sign) {
  act_t a(p);
  const attrib_t &x = a.x();
  // A literal divisor has no record.
  const attrib_t *y = acc_b == ACC_ICNST ? nullptr : &a.y();
  if (acc_a == ACC_IN_PLACE) {
    if (y != nullptr) a.join(*y);
    a.join(x);
  } else {
    a.join(x).join(*y);
    a.move(acc_a, x, ACC_RAM8, register_record(AARGB0sym), 0, 1);
  }
  if (acc_b == ACC_ICNST)
    a.emit(ovzkStoreLiteralF(BARGB0sym, 0, 0, INT_CONST, static_cast<uint8_t>(p->right->data.expr.cnst.value.int8),
                             0, 0, a.line, a.file));
  else if (acc_b != ACC_IN_PLACE)
    a.move(acc_b, *y, ACC_RAM8, register_record(BARGB0sym), 0, 1);
  a.emit(ovzkCallKorlixvzk(is_signed ? FXD0808Ssym : FXD0808Usym, a.line, a.file));
  const loc_t rem = reg(REMB0sym);
  if (sign == SIGN_TEST) {
    const loc_t s = s_sign_of(a, acc_b, *y);
    a.btfbc_ahead(s, 7, acc_b == ACC_RAM16, 2).negf(rem);
  } else if (sign == SIGN_NEGATE) {
    a.negf(rem);
  }
  a.done();
}
