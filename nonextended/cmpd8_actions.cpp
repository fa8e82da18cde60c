#include "nonextended/cmpd8_actions.h"

#include <cstdint>

#include "codegen/genvzk.h"
#include "selector/action.h"

void act_cmpd8_slot(pcodell_t *p, int op, int src, bool in_prodl) {
  act_t a(p);
  const attrib_t &x = a.x();
  const bool shift = op == CMPD8_SHL || op == CMPD8_NEG_SHL;
  a.join(x);
  if (!shift) a.join(a.y());
  const loc_t t = act_t::scratch();
  // Taken before W is loaded: with the operand in the same slot the copy is still the old byte.
  a.movff(a.stkw(x.offset), t);
  if (!shift) a.load_w(src, a.y());
  switch (op) {
    case CMPD8_COP: a.cop(p->data.expr.cop, 0, t, DEST_F); break;
    case CMPD8_SUB: a.op(INST_SUBWF, t, DEST_F); break;
    case CMPD8_MUL: a.mulwf(t); break;
    default: {
      // The shift may go through W and PRODL: the slot's offset is loaded after it.
      const int c = static_cast<uint8_t>(p->right->data.expr.cnst.value.int8);
      if (op == CMPD8_NEG_SHL) a.negf(t);
      const int n = log2(static_cast<uint32_t>(op == CMPD8_NEG_SHL ? -c & 0xFF : c));
      a.emit(ovzkSHL8InPlaceByConst(t.sym, t.off, 0, static_cast<unsigned>(n), a.line, a.file));
    }
  }
  a.movff(op == CMPD8_MUL ? reg(PRODLsym) : t, a.stkw(x.offset));
  a.done();
  if (!in_prodl) a.r().offset = x.offset;
}
