#include "selector/marg_actions.h"

#include <algorithm>
#include <cstdint>

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "selector/action.h"
#include "support/assert.h"
#include "support/float.h"
#include "support/state.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;

// The top of the software stack: every byte goes where FSR1 points, which then moves up.
loc_t s_push() { return reg(POSTINC1sym); }

// Byte i of a number: CLRF or SETF where one instruction does, else through W.
void s_push_number_byte(act_t &a, uint32_t word, int i) {
  const int b = (word >> (8 * i)) & 0xFF;
  if (b == 0x00)
    a.clrf(s_push());
  else if (b == 0xFF)
    a.setf(s_push());
  else
    a.movlw(b).movwf(s_push());
}

}  // namespace

void act_marg_push(pcodell_t *p, int src, int n, int zeros) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  for (int i = 0; i < n; ++i) {
    switch (src) {
      case MARG_RAM:
        a.movff(mem(x) + i, s_push());
        break;
      case MARG_SLOT:
        a.movsf(slot_byte(x, i), s_push());
        break;
      case MARG_FSR0:
        a.movff(reg(n == 1 ? INDF0sym : POSTINC0sym), s_push());
        break;
      case MARG_TBLPTR:
        if (n == 1)
          a.tblrd();
        else
          a.tblrd_postinc();
        a.movff(reg(TABLATsym), s_push());
        break;
      case MARG_WREG:
        VRC_ASSERT(n == 1);
        a.movwf(s_push());
        break;
      default:
        VRC_ASSERT(0);
    }
  }
  for (int i = 0; i < zeros; ++i) a.clrf(s_push());
  a.r().stack_need = std::max(x.stack_need, n + zeros);
  a.done();
}

void act_marg_gcnst(pcodell_t *p, int n) {
  act_t a(p);
  const attrib_t &k = a.x();
  a.join(k);
  if (k.GCNST.type == INT_CONST || (k.GCNST.type == FLOAT_CONST && n == 4)) {
    const uint32_t word = k.GCNST.type == FLOAT_CONST
                              ? get_float_representation(static_cast<uint32_t>(k.GCNST.value))
                              : static_cast<uint32_t>(k.GCNST.value);
    for (int i = 0; i < n; ++i) s_push_number_byte(a, word, i);
  } else {
    // A float narrower than four bytes has no meaning here.
    VRC_ASSERT(k.GCNST.type == RELOC_CONST);
    // The linker fills the bytes in, so even a zero byte goes through W.
    a.inst(ivzk_LADDRL(k.GCNST.sym, k.GCNST.offset)).movwf(s_push());
    if (n >= 2) a.inst(ivzk_LADDRH(k.GCNST.sym, k.GCNST.offset)).movwf(s_push());
    if (n >= 3) a.inst(ivzk_LADDRU(k.GCNST.sym, k.GCNST.offset)).movwf(s_push());
    if (n == 4) a.clrf(s_push());
  }
  a.r().stack_need = std::max(k.stack_need, n);
  a.done();
}

// Without the large-stack option the stack lies in one bank, so FSR2H needs no carry.
void post_marg_slot_address(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  const int32_t k = x.offset;
  const loc_t fsr2l = reg(FSR2Lsym), fsr2h = reg(FSR2Lsym) + 1;
  if (k == 0) {
    a.movff(fsr2l, s_push()).movff(fsr2h, s_push());
  } else {
    a.movf(fsr2l, W).addlw(k & 0xFF).movwf(s_push());
    const int high = (k >> 8) & 0xFF;
    if (high != 0 || stack_multi_bank_flag != 0)
      a.movlw(high).addwfc(fsr2h, W).movwf(s_push());
    else
      a.movff(fsr2h, s_push());
  }
  a.r().stack_need = std::max(x.stack_need, 2);
  a.done();
}

void act_marg_widen(pcodell_t *p, int zeros) {
  act_t a(p);
  a.join(a.x());
  for (int i = 0; i < zeros; ++i) a.clrf(s_push());
  // The value widened is at most four bytes less the zeros.
  a.r().stack_need = std::max(a.x().stack_need, 4);
  a.done();
}
