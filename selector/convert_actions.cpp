/*
 * Appends the extension to the operand's code: the destination is resolved, then the added bytes
 * are cleared. Sign extension goes on to set them unless a branch on the sign bit skips that.
 */
#include "selector/convert_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

// The destination's first byte; one BANKSEL naming it serves every byte of a banked value,
// which never straddles a bank.
loc_t s_dest(act_t &a, int dst) {
  switch (dst) {
    case ACC_RAM8: return mem(a.r());
    case ACC_RAM16: {
      const loc_t r = mem(a.r());
      a.banksel(r);
      return r;
    }
    case ACC_STK: return slot(a.r());
  }
  VRC_ASSERT(0);
}

}  // namespace

void act_zero_extend(pcodell_t *p, int from, int n, int dst) {
  act_t a(p);
  a.join(a.x());
  // Resolved after the join, so that its BANKSEL follows the operand's code, which may select
  // another bank.
  const loc_t r = s_dest(a, dst);
  for (int i = 0; i < n; ++i) a.clrf(r + from + i);
  a.done();
}

void act_sign_extend_w(pcodell_t *p, int n, int dst) {
  act_t a(p);
  a.join(a.x());
  const loc_t r = s_dest(a, dst);
  a.movwf(r);
  for (int i = 1; i <= n; ++i) a.clrf(r + i);
  if (dst == ACC_STK) {
    a.btfbc_ahead(reg(WREGsym), 7, false, n + 1);
  } else {
    // CLRF sets Z, so this test must follow the clears.
    a.andlw(0x80);
    a.bz_ahead(n + 1);
  }
  for (int i = 1; i <= n; ++i) a.setf(r + i);
  a.done();
}

void act_sign_extend(pcodell_t *p, int from, int n, int dst) {
  act_t a(p);
  a.join(a.x());
  const loc_t r = s_dest(a, dst);
  for (int i = 0; i < n; ++i) a.clrf(r + from + i);
  // With from and n both 1, 0x80 becomes 0xFF80, while 0x7F branches past the one SETF and stays
  // 0x007F.
  a.btfbc_ahead(r + (from - 1), 7, dst == ACC_RAM16, n + 1);
  for (int i = 0; i < n; ++i) a.setf(r + from + i);
  a.done();
}
