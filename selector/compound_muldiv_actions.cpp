#include "selector/compound_muldiv_actions.h"

#include <cstdint>

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "selector/assign_actions.h"  // ACC_W
#include "selector/multiply8_actions.h"
#include "translate/pcodell.h"

namespace {

// ---- The destination byte (until the shared helper for byte destinations lands) ----------------
// Reached with its bank selected, or read into TABLAT; the byte the instructions name. A slot
// at an offset is worked on in INDF1 when `w_free` is false: W carries the offset for PLUSW2.
loc_t s_open(act_t &a, int dst, const attrib_t &x, bool w_free = false) {
  if (dst != ACC_STKW || x.offset == 0 || w_free) return a.fetch(dst, x).byte_of(dst, x);
  a.movff(a.stkw(x.offset), act_t::scratch());
  return act_t::scratch();
}
// A byte of program memory gets TABLAT back; TBLPTR stays on it. The slot gets its copy back.
void s_close(act_t &a, int dst, const attrib_t &x, loc_t d) {
  if (dst == ACC_TBLPTR) a.tblwt();
  if (dst == ACC_STKW && d.sym == INDF1sym) a.movff(d, a.stkw(x.offset));
}

// The byte f shifted in place by n bits (nothing for a count outside 1 to 7).
void s_shift(act_t &a, bool left, int dst, loc_t f, int n) {
  const unsigned k = static_cast<unsigned>(n);
  if (f.sym == nullptr)
    a.emit(left ? ovzkSHL8InPlaceByConst_idx(f.off, k, a.line, a.file)
                : ovzkSHR8InPlaceByConst_idx(f.off, k, a.line, a.file));
  else
    a.emit(left ? ovzkSHL8InPlaceByConst(f.sym, f.off, dst == ACC_RAM16, k, a.line, a.file)
                : ovzkSHR8InPlaceByConst(f.sym, f.off, dst == ACC_RAM16, k, a.line, a.file));
}

}  // namespace

void act_mul8a_product(pcodell_t *p, int dst, int src, bool in_prodl) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y();
  const loc_t prodl = reg(PRODLsym);
  if (src == ACC_W) {
    a.join(x).join(y);
  } else {
    a.join(y).join(x);
    a.fetch(src, y).movf(act_t::byte_of(src, y), DEST_W);
  }
  const loc_t d = s_open(a, dst, x);
  a.mulwf(d);
  if (dst == ACC_STK)  // no two-word move into a slot: through W, which keeps the product
    a.movf(prodl, DEST_W).movwf(d);
  else
    a.movff(prodl, d);
  s_close(a, dst, x, d);
  if (!in_prodl) name_in_place(a.r(), dst, x);
  a.done();
}

void act_byte8a_const(pcodell_t *p, int form, int dst) {
  act_t a(p);
  const attrib_t &x = a.x();
  const int c = static_cast<uint8_t>(p->right->data.expr.cnst.value.int8);
  a.join(x);
  switch (form) {
    case BYTE8A_KEEP: break;
    case BYTE8A_CLEAR:
      // Nothing of the old byte is needed: a byte of program memory is not read first.
      if (dst != ACC_TBLPTR) a.fetch(dst, x);
      a.clrf(act_t::byte_of(dst, x));
      if (dst == ACC_TBLPTR) a.tblwt();
      a.r().ivalue = 0;
      break;
    case BYTE8A_NEG: {
      const loc_t d = s_open(a, dst, x, true);
      a.negf(d);
      s_close(a, dst, x, d);
      break;
    }
    case BYTE8A_MASK: {
      const loc_t d = s_open(a, dst, x);
      a.movlw(mod8_pow2_mask(c)).op(INST_ANDWF, d, DEST_F);
      s_close(a, dst, x, d);
      break;
    }
    default: {
      const loc_t d = s_open(a, dst, x);
      if (form == BYTE8A_NEG_SHL) a.negf(d);
      const int n = log2(static_cast<uint32_t>(form == BYTE8A_NEG_SHL ? -c & 0xFF : c));
      s_shift(a, form != BYTE8A_SHR, dst, d, n);
      s_close(a, dst, x, d);
    }
  }
  if (form != BYTE8A_CLEAR) name_in_place(a.r(), dst, x);
  a.done();
}
