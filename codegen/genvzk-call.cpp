#include "codegen/genvzk-call.h"

#include "codegen/genvzk-8.h"
#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "codegen/olayer.h"
#include "support/assert.h"
#include "support/mode.h"
#include "support/state.h"
#include "target/kqinst.h"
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

namespace {

// What a run-time routine of the extended program leaves of its stack operands: it pops the
// left operand (a comparison both), and a conversion replaces one width by another.
long s_routine_pop(const sym_t *f) {
  struct effect_t {
    sym_t *const *sym;
    long change;
  };
  static const effect_t effects[] = {
      {&__mul16sym, -2},     {&__mul24sym, -3},     {&__mul32sym, -4},     {&__div08usym, -1},
      {&__div08ssym, -1},    {&__mod08usym, -1},    {&__mod08ssym, -1},    {&__div16usym, -2},
      {&__div16ssym, -2},    {&__mod16usym, -2},    {&__mod16ssym, -2},    {&__div24usym, -3},
      {&__div24ssym, -3},    {&__mod24usym, -3},    {&__mod24ssym, -3},    {&__div32usym, -4},
      {&__div32ssym, -4},    {&__mod32usym, -4},    {&__mod32ssym, -4},    {&__addFPsym, -4},
      {&__subFPsym, -4},     {&__mulFPsym, -4},     {&__divFPsym, -4},     {&__ltFPsym, -8},
      {&__gtFPsym, -8},      {&__eqFPsym, -8},      {&__castFP08sym, -3},  {&__castFP16sym, -2},
      {&__castFP24sym, -1},  {&__cast08sFPsym, 3},  {&__cast16sFPsym, 2},  {&__cast24sFPsym, 1},
      {&__cast08uFPsym, 3},  {&__cast16uFPsym, 2},  {&__cast24uFPsym, 1},
  };
  if (f == nullptr) return 0;
  for (const effect_t &e : effects)
    if (*e.sym == f) return e.change;
  return 0;
}

}  // namespace

long ovzk_stack_reach(const ocode_t *list) {
  long depth = 0, reach = 0;
  for (const ocode_t *oc = list; oc != nullptr; oc = oc->next) {
    if (oc->type != OC_INST) continue;
    const inst_t *ins = oc->data.inst.ins;
    const int op = ins->opcode;
    if (op == INST_ADDFSR || op == INST_SUBFSR) {
      const long k = ins->operand[1].data.literal;
      if (ins->operand[0].data.literal == 1) depth += op == INST_ADDFSR ? k : -k;
    } else if (op == INST_CALL || op == INST_RCALL || op == INST_CALLW) {
      const long pop = ins->operand[0].type == SYMBOL_OP ? s_routine_pop(ins->operand[0].data.symbol.sym) : 0;
      // A function's prologue pushes the caller's frame pointer first.
      if (pop == 0 && depth + 1 > reach) reach = depth + 1;
      depth += pop;
    } else {
      for (const inst_operand_t &o : ins->operand) {
        if (o.type != SYMBOL_OP) continue;
        const sym_t *s = o.data.symbol.sym;
        if (s == POSTINC1sym || s == PREINC1sym) {
          ++depth;
        } else if (s == POSTDEC1sym) {
          --depth;
        } else if (s == FSR1Lsym || s == FSR1Hsym || s == FSR1sym) {
          // FSR1L += k or -= k after MOVLW k, as the non-extended program moves it in one bank.
          const ocode_t *prev = oc->prev;
          const bool literal = prev != nullptr && prev->type == OC_INST && prev->data.inst.ins->opcode == INST_MOVLW &&
                               prev->data.inst.ins->operand[0].type == LITERAL_OP && s == FSR1Lsym &&
                               ins->operand[1].type == LITERAL_OP && ins->operand[1].data.literal == DEST_F;
          if (!literal || (op != INST_ADDWF && op != INST_SUBWF)) return -1;
          const long k = prev->data.inst.ins->operand[0].data.literal & 255;
          depth += op == INST_ADDWF ? k : -k;
        }
      }
    }
    if (depth > reach) reach = depth;
  }
  return reach;
}
