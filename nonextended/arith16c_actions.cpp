/*
 * Emits a 16-bit operation on a stack slot and a zero-extended byte in W.
 */
#include "nonextended/arith16c_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "translate/pcodell.h"

void post_cop16_slot_wze(pcodell_t *p) {
  act_t a(p);
  const attrib_t &s = a.x();
  const loc_t d = mem(a.r()), w = act_t::scratch();
  const int cop = p->data.expr.cop;
  a.join(s).join(a.y()).movwf(w);
  for (int k = 0; k < 2; ++k) a.movff(a.stkw(s.offset + k), d + k);
  a.movf(w, DEST_W).cop(cop, 0, d, DEST_F);
  // MOVLW leaves the carry of the low add intact: 0x01FF + 0x01 gives 0x0200.
  if (cop == B_ADD)
    a.movlw(0).addwfc(d + 1, DEST_F);
  else if (cop == B_AND)
    a.clrf(d + 1);
  a.done();
}
