#include "codegen/genvzk-call.h"

#include "codegen/genvzk-8.h"
#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "support/assert.h"
#include "support/mode.h"
#include "support/state.h"
#include "translate/trnvzk.h"

namespace {

// The non-extended program moves FSR1 without ADDFSR and SUBFSR. Within one bank only FSR1L
// changes; a multi-bank stack carries into FSR1H through one step of POSTINC1 or POSTDEC1 from
// 0xFF or 0x00, the new low byte kept in W meanwhile.

void s_steps(ovzk_asm_t &a, sym_t *step, int n) {
  for (int i = 0; i < n; ++i) a.movf(ovzk_at(step), DEST_F);
}

// FSR1L += n with W = n; on a carry FSR1L is set to 0xFF and stepped up.
void s_add_to_stack_pointer(ovzk_asm_t &a, int n) {
  a.movlw(n);
  if (!stack_multi_bank_flag) {
    a.addwf(ovzk_at(FSR1Lsym), DEST_F);
    return;
  }
  a.addwf(ovzk_at(FSR1Lsym), DEST_W);
  a.bnc(3);
  a.setf(ovzk_at(FSR1Lsym));
  a.movf(ovzk_at(POSTINC1sym), DEST_F);
  a.movwf(ovzk_at(FSR1Lsym));
}

// FSR1L -= n, keeping W (a one-byte result) in TABLAT; on a borrow FSR1L is cleared and
// stepped down.
void s_subtract_from_stack_pointer(ovzk_asm_t &a, int n) {
  a.movwf(ovzk_at(TABLATsym));
  a.movlw(n);
  if (!stack_multi_bank_flag) {
    a.subwf(ovzk_at(FSR1Lsym), DEST_F);
  } else {
    a.subwf(ovzk_at(FSR1Lsym), DEST_W);
    a.bc(3);
    a.clrf(ovzk_at(FSR1Lsym));
    a.movf(ovzk_at(POSTDEC1sym), DEST_F);
    a.movwf(ovzk_at(FSR1Lsym));
  }
  a.movf(ovzk_at(TABLATsym), DEST_W);
}

}  // namespace

ocode_t *ovzk_stack_advance(int n, int longest_run, long line, const char *file) {
  ovzk_asm_t a(line, file);
  if (n <= 0) return nullptr;
  if (n <= longest_run)
    s_steps(a, POSTINC1sym, n);
  else
    s_add_to_stack_pointer(a, n);
  return a.head;
}

ocode_t *s_call_pop_argframe(int n, long line, const char *file) {
  ovzk_asm_t a(line, file);
  if constexpr (vrc_extended_mode) {
    a.subfsr(1, n);
  } else if (n <= 4) {
    s_steps(a, POSTDEC1sym, n);
  } else {
    s_subtract_from_stack_pointer(a, n);
  }
  return a.head;
}

ocode_t *ovzk_call_direct(sym_t *f, int off, int n, long line, const char *file) {
  ovzk_code_t a(line, file);
  a.add(ivzk_CALL(f, off, 0));
  a.add(ivzk_CALL2(f, off));
  a.add(s_call_pop_argframe(n, line, file));
  return a.head;
}

ocode_t *ovzk_call_indirect(sym_t *p, int off, int banked, int n, int far_pointer, long line, const char *file) {
  ovzk_asm_t a(line, file);
  if constexpr (vrc_extended_mode) {
    if (far_pointer) a.movff(ovzk_at(p, off + 2), ovzk_at(PCLATUsym));
    a.movff(ovzk_at(p, off + 1), ovzk_at(PCLATHsym));
    if (banked) a.banksel(ovzk_at(p, off));
    a.movf(ovzk_at(p, off), DEST_W);
    a.add(ivzk_CALLW());  // calls PCLATU:PCLATH:W
  } else {
    // Without CALLW: RCALL pushes the return address and lands on the trampoline, whose write
    // of PCL jumps to PCLATU:PCLATH:W. The word distances hold only while these records stay
    // as they are, so the optimizer may not touch them.
    const int k = (banked ? 1 : 0) + 2 * (far_pointer ? 1 : 0) + 5;
    a.bra(k);
    if (far_pointer) a.movff(ovzk_at(p, off + 2), ovzk_at(PCLATUsym));
    a.movff(ovzk_at(p, off + 1), ovzk_at(PCLATHsym));
    if (banked) a.banksel(ovzk_at(p, off));
    a.movf(ovzk_at(p, off), DEST_W);
    a.movwf(ovzk_at(PCLsym));
    a.add(ivzk_RCALLliteral(-k));
    for (ocode_t *oc = a.head; oc != nullptr; oc = oc->next) oc->locked = 1;
  }
  a.add(s_call_pop_argframe(n, line, file));
  return a.head;
}

ocode_t *ovzkStackAlloc(int n, long line, const char *file) {
  if constexpr (vrc_extended_mode) {
    ovzk_code_t a(line, file);
    a.addfsr(1, n);
    return a.head;
  }
  return ovzk_stack_advance(n, stack_multi_bank_flag ? 4 : 2, line, file);
}

ocode_t *ovzkInitializeStackBlock(int k, idata_t *items, long line, const char *file) {
  for (const idata_t *item = items; item != nullptr; item = item->next) {
    VRC_ASSERT(item->type == VALUE_INITIALIZER || item->type == ADDRESS_INITIALIZER);
    VRC_ASSERT(item->type == VALUE_INITIALIZER || (item->data.address.byte >= 0 && item->data.address.byte <= 2));
  }
  return ovzk_initialize_stack_block(k, items, line, file);
}
