#include "selector/assign_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;

// Byte i of an n-byte value behind FSR0. A word is read up and back, so that FSR0 ends where
// it began; a wider value leaves FSR0 on its last byte.
loc_t s_fsr0_byte(int i, int n) {
  if (i < n - 1) return reg(POSTINC0sym);
  return reg(n == 2 ? POSTDEC0sym : INDF0sym);
}

// The table read of byte i of an n-byte value in program memory, by the same plan as FSR0.
void s_table_read(act_t &a, int i, int n) {
  if (i < n - 1)
    a.tblrd_postinc();
  else if (n == 2)
    a.tblrd_postdec();
  else
    a.tblrd();
}

}  // namespace

void act_assign(pcodell_t *p, int n, int width, int src, int dst, int at) {
  VRC_ASSERT(dst == ACC_RAM8 || dst == ACC_RAM16 || dst == ACC_STK);
  const bool to_slot = dst == ACC_STK;
  // Zero bytes into a banked variable would need its bank; no rule widens into one.
  VRC_ASSERT(width == n || to_slot);
  act_t a(p);
  const attrib_t &x = a.x();
  const attrib_t &y = a.y();
  a.join(x).join(y);
  const loc_t r = to_slot ? slot(x) : mem(x);
  const loc_t v = src == ACC_STK ? slot(y) : mem(y);
  switch (src) {
    case ACC_IN_PLACE:
      break;
    case ACC_W:
    case ACC_W_ZE:
      if (dst == ACC_RAM16) a.banksel(r);  // serves both bytes
      a.movwf(r);
      if (src == ACC_W_ZE) a.clrf(r + 1);
      break;
    case ACC_RAM8:
    case ACC_RAM16:
      if (to_slot) {
        if (src == ACC_RAM16) a.banksel(v);
        for (int i = 0; i < n; ++i) a.movf(v + i, W).movwf(r + i);
      } else {
        a.emit(ovzkMovFFX(n, v.sym, v.off, r.sym, r.off, a.line, a.file));
      }
      break;
    case ACC_STK:
      if (!to_slot) {
        for (int i = 0; i < n; ++i) a.movsf(v + i, r + i);
      } else if (v.off != r.off) {  // x = x on a local: already there
        for (int i = 0; i < n; ++i) a.movss(v + i, r + i);
      }
      break;
    case ACC_FSR0:
      for (int i = 0; i < n; ++i) {
        const loc_t b = s_fsr0_byte(i, n);
        to_slot ? a.movf(b, W).movwf(r + i) : a.movff(b, r + i);
      }
      break;
    case ACC_TBLPTR:
      for (int i = 0; i < n; ++i) {
        s_table_read(a, i, n);
        to_slot ? a.movf(reg(TABLATsym), W).movwf(r + i) : a.movff(reg(TABLATsym), r + i);
      }
      break;
    default:
      VRC_ASSERT(0);
  }
  for (int i = n; i < width; ++i) a.clrf(r + i);
  a.done();

  if (at == AT_NONE) return;
  VRC_ASSERT(at == AT_TARGET || (src != ACC_W && src != ACC_W_ZE && src != ACC_IN_PLACE));
  const bool value = at == AT_VALUE;
  const loc_t where = value ? v : r;
  attrib_t &res = a.r();
  if (where.sym != nullptr) res.sym = where.sym;  // a frame slot is named by its offset alone
  res.offset = where.off;
}
