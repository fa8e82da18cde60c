#include "selector/incdec8_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"

void act_incdec8(pcodell_t *p, int inst, int acc, int value) {
  act_t a(p);
  const attrib_t &x = a.x();
  const loc_t f = act_t::byte_of(acc, x);
  a.join(x);
  a.fetch(acc, x);  // one BANKSEL, TBLRD* or MOVLW of a slot offset, before both accesses
  // Behind PLUSW2 W holds the offset: the old value waits in PRODL.
  const bool via_prodl = value == STEP_OLD_W && f.sym == PLUSW2sym;
  if (via_prodl)
    a.movff(f, reg(PRODLsym));
  else if (value == STEP_OLD_W)
    a.movf(f, DEST_W);
  a.op(inst, f, DEST_F);
  if (via_prodl) a.movf(reg(PRODLsym), DEST_W);
  if (acc == ACC_TBLPTR) a.tblwt();
  a.done();
  if (value != STEP_AT) return;
  name_in_place(a.r(), acc, x);
}
