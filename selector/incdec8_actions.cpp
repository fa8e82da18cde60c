#include "selector/incdec8_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"

void act_incdec8(pcodell_t *p, int inst, int acc, int value) {
  act_t a(p);
  const attrib_t &x = a.x();
  const loc_t f = act_t::byte_of(acc, x);
  a.join(x);
  a.fetch(acc, x);  // one BANKSEL, or TBLRD*, before both accesses
  if (value == STEP_OLD_W) a.movf(f, DEST_W);
  a.op(inst, f, DEST_F);
  if (acc == ACC_TBLPTR) a.tblwt();
  a.done();
  if (value != STEP_AT) return;
  name_in_place(a.r(), acc, x);
}
