// Function frames on the software stack, and the machine context of interrupt functions.
//
// Extended frame, from low to high addresses relative to FSR2 once the prologue has run: the P
// parameter bytes the caller pushed, the saved frame pointer (FSR2L, and FSR2H with the
// multi-bank stack), the L bytes of locals. The non-extended frame has the same bytes, but FSR2
// points at the first local, so that every slot lies within a signed byte of it, and FSR1 moves
// without ADDFSR and SUBFSR. FSR1 points at the next free byte. FSRnH is always written as
// FSRnL+1.
#include <cstdint>

#include "codegen/genvzk-8.h"
#include "codegen/genvzk-call.h"
#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/assert.h"
#include "support/mode.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "translate/trnlayer.h"
#include "translate/trnvzk.h"

namespace {

// ---- Does the body change FSR0 or FSR2? --------------------------------------------------------

// One indirect-access register set, by symbol and, for in-line assembly, by address.
struct fsr_regs_t {
  int number;
  sym_t *fsr, *low, *high, *preinc, *postdec, *postinc;
  int addr_low, addr_high, addr_preinc, addr_postdec, addr_postinc;
  bool stack_instructions;  // ADDULNK, SUBULNK and PUSHL move FSR2
};

fsr_regs_t s_fsr0() {
  return {0, FSR0sym, FSR0Lsym, FSR0Hsym, PREINC0sym, POSTDEC0sym, POSTINC0sym,
          0xFE9, 0xFEA, 0xFEC, 0xFED, 0xFEE, false};
}

fsr_regs_t s_fsr2() {
  return {2, FSR2sym, FSR2Lsym, FSR2Hsym, PREINC2sym, POSTDEC2sym, POSTINC2sym,
          0xFD9, 0xFDA, 0xFDC, 0xFDD, 0xFDE, true};
}

void s_check_file_operand(const inst_operand_t &op) {
  VRC_ASSERT(op.type == SYMBOL_OP || op.type == LITERAL_OP);
}

// Any access through a pre-increment or post-step register moves the pointer.
bool s_is_step(const inst_operand_t &op, const fsr_regs_t &r) {
  s_check_file_operand(op);
  if (op.type == SYMBOL_OP) {
    const sym_t *s = op.data.symbol.sym;
    return s == r.preinc || s == r.postdec || s == r.postinc;
  }
  const int a = op.data.literal;
  return a == r.addr_preinc || a == r.addr_postdec || a == r.addr_postinc;
}

// A byte of the pointer itself.
bool s_is_pointer_byte(const inst_operand_t &op, const fsr_regs_t &r) {
  s_check_file_operand(op);
  if (op.type == SYMBOL_OP) {
    const sym_t *s = op.data.symbol.sym;
    return ((s == r.fsr || s == r.low) && (op.offset == 0 || op.offset == 1)) ||
           (s == r.high && op.offset == 0);
  }
  const int a = op.data.literal;
  return a == r.addr_low || a == r.addr_high;
}

bool s_is_written(const inst_operand_t &op, const fsr_regs_t &r) {
  return s_is_step(op, r) || s_is_pointer_byte(op, r);
}

// The second word of a two-word instruction, which must follow it.
const inst_t *s_word2(const ocode_t *oc) {
  const ocode_t *next = oc->next;
  VRC_ASSERT(next != nullptr && next->type == OC_INST && next->data.inst.ins->opcode == INST_WORD2);
  return next->data.inst.ins;
}

bool s_inst_changes(const ocode_t *oc, const fsr_regs_t &r) {
  const inst_t *ins = oc->data.inst.ins;
  const inst_operand_t &op0 = ins->operand[0];
  switch (ins->opcode) {
    case INST_ADDFSR:
    case INST_SUBFSR:
    case INST_LFSR:
      VRC_ASSERT(op0.type == LITERAL_OP);
      return op0.data.literal == r.number;
    case INST_CALL:
    case INST_CALLW:
    case INST_RCALL:
      return true;  // the callee may use it
    case INST_ADDULNK:
    case INST_SUBULNK:
    case INST_PUSHL:
      return r.stack_instructions;
    case INST_BTFSC: case INST_BTFSS: case INST_CPFSEQ: case INST_CPFSGT: case INST_CPFSLT:
    case INST_MULWF: case INST_TSTFSZ:
      return s_is_step(op0, r);
    case INST_BCF: case INST_BSF: case INST_BTG: case INST_CLRF: case INST_MOVWF: case INST_NEGF:
    case INST_SETF:
      return s_is_written(op0, r);
    case INST_ADDWF: case INST_ADDWFC: case INST_ANDWF: case INST_COMF: case INST_DCFSNZ:
    case INST_DECF: case INST_DECFSZ: case INST_INCF: case INST_INCFSZ: case INST_INFSNZ:
    case INST_IORWF: case INST_MOVF: case INST_RLCF: case INST_RLNCF: case INST_RRCF:
    case INST_RRNCF: case INST_SUBFWB: case INST_SUBWF: case INST_SUBWFB: case INST_SWAPF:
    case INST_XORWF: {
      const inst_operand_t &d = ins->operand[1];
      VRC_ASSERT(d.type == LITERAL_OP);
      return s_is_step(op0, r) || (s_is_pointer_byte(op0, r) && d.data.literal == DEST_F);
    }
    case INST_MOVFF:
      return s_is_step(op0, r) || s_is_written(s_word2(oc)->operand[0], r);
    case INST_MOVSF:
      return s_is_written(s_word2(oc)->operand[0], r);
    default:
      return false;
  }
}

// Looks at the instructions up to the end of the list or the next function. The non-extended
// handler may wrap an empty body.
bool s_does_change(const ocode_t *list, const fsr_regs_t &r) {
  VRC_ASSERT(list != nullptr || !vrc_extended_mode);
  bool changes = false;
  for (const ocode_t *oc = list; oc != nullptr; oc = oc->next) {
    if (oc->type == OC_INST && s_inst_changes(oc, r)) changes = true;
    if (oc->next != nullptr && oc->next->type == OC_BFUNCT) break;
  }
  return changes;
}

// ---- Frames ------------------------------------------------------------------------------------

// The size of the result plays a part only where the extended program returns it in the frame.
bool s_needs_frame(int L, int P, long R) { return L != 0 || P != 0 || (vrc_extended_mode && R > 4); }

void s_allocate_frame(ovzk_code_t &a, int L, int P, long R, int wide) {
  if (!s_needs_frame(L, P, R)) return;
  a.movff(FSR2Lsym, 0, POSTINC1sym, 0);
  if (wide) a.movff(FSR2Lsym, 1, POSTINC1sym, 0);
  a.movff(FSR1Lsym, 0, FSR2Lsym, 0);
  if (wide) a.movff(FSR1Lsym, 1, FSR2Lsym, 1);
  if constexpr (vrc_extended_mode) {
    a.subfsr(2, P + (wide ? 2 : 1));  // FSR2 at the first parameter byte
    a.addfsr(1, L);                   // FSR1 past the locals
  } else {
    // The carry sequence of a multi-bank stack pays off above five steps.
    a.add(ovzk_stack_advance(L, wide ? 5 : 1, a.line, a.file));
  }
}

// FSR1 down to FSR2 over a bank boundary. Copying the two bytes one after the other would
// leave FSR1 up to 255 bytes above the stack's top between the moves, where an interrupt would
// push its context; here it passes only values between the old top and the new one. When the
// frame crosses a boundary, FSR1 goes to the start of its bank and one step down, into the
// frame pointer's bank, before it takes the low byte. W, a result, waits in the first local:
// that byte lies below FSR1 until FSR1 points at it, and interrupts push past it.
void s_release_across_banks(ovzk_code_t &a) {
  a.movwf(INDF2sym, 0);
  a.movf(FSR2Lsym, 0, DEST_W);
  a.add(ivzk_opWF(INST_SUBWF, FSR1Lsym, 0, DEST_W));  // a borrow: the frame crosses a boundary
  a.bc(2);
  a.clrf(FSR1Lsym, 0);
  a.movf(POSTDEC1sym, 0, DEST_F);
  a.movff(FSR2Lsym, 0, FSR1Lsym, 0);
  a.movf(INDF2sym, 0, DEST_W);
}

void s_deallocate_frame(ovzk_code_t &a, int L, int P, long R, int wide) {
  if constexpr (vrc_extended_mode) {
    if (!s_needs_frame(L, P, R)) return;
    a.subfsr(1, L + 1);  // at the last byte of the saved frame pointer
  } else {
    if (L <= (wide ? 3 : 1)) {
      for (int i = 0; i < L; ++i) a.movf(POSTDEC1sym, 0, DEST_F);
    } else if (!wide) {
      a.movff(FSR2Lsym, 0, FSR1Lsym, 0);
    } else {
      s_release_across_banks(a);
    }
    if (!s_needs_frame(L, P, R)) return;
    a.movf(POSTDEC1sym, 0, DEST_F);  // at the last byte of the saved frame pointer
  }
  if (wide) a.movff(POSTDEC1sym, 0, FSR2Lsym, 1);
  a.movff(INDF1sym, 0, FSR2Lsym, 0);
}

ocode_t *s_process_non_interrupt(int L, int P, long R, int wide, ocode_t *body, long line,
                                 const char *file, long end_line, const char *end_file) {
  ovzk_code_t a(line, file);
  s_allocate_frame(a, L, P, R, wide);
  a.add(body);
  ovzk_code_t e(end_line, end_file);
  s_deallocate_frame(e, L, P, R, wide);
  e.ret(0);
  a.add(e.head);
  return a.head;
}

// ---- Interrupt context -------------------------------------------------------------------------

// A saved section's size is known only to the linker and may exceed 255 bytes, so its copy
// loops count 16 bits: the low byte in W, the high byte in a byte of the interrupt function's
// own temporaries, which nothing else touches and no statement holds at the prologue or the
// epilogue. Each pass takes one from the pair and leaves once it was zero.
void s_copy_section_loop(ovzk_code_t &a, sym_t *scn, sym_t *count, int count_off, sym_t *src,
                         sym_t *dst) {
  a.banksel(count, count_off);
  a.add(ivzk_LSCNSIZEH(scn, 0));
  a.movwf(count, count_off);
  a.add(ivzk_LSCNSIZEL(scn, 0));
  a.decf(WREGsym, 0, DEST_W);  // loop: borrow (C clear) when W was 0
  a.bc(3);                     //   to the copy
  a.decf(count, count_off, DEST_F);
  a.bnc(4);                    //   both bytes were 0: past the loop
  a.movff(src, 0, dst, 0);
  a.bra(-6);                   //   back to the DECF of W
}

void s_save_section(ovzk_code_t &a, sym_t *scn, sym_t *count, int count_off) {
  a.add(ovzkLoadFSR(0, scn, 0, a.line, a.file));
  s_copy_section_loop(a, scn, count, count_off, POSTINC0sym, PREINC1sym);
}

void s_restore_section(ovzk_code_t &a, sym_t *scn, sym_t *count, int count_off) {
  a.add(ovzkLoadScnEndFSR(scn, 0, 0, a.line, a.file));
  s_copy_section_loop(a, scn, count, count_off, POSTDEC1sym, POSTDEC0sym);
}

// Saving goes through PREINC1, so the byte at the stack pointer, which generated code uses as
// scratch through INDF1, is never overwritten; restoring undoes it through POSTDEC1.
ocode_t *s_process_interrupt(const interrupt_info_t *info, int L, int P, int wide, ocode_t *body,
                             long line, const char *file, long end_line, const char *end_file) {
  VRC_ASSERT(info != nullptr);
  const int fast = info->fast ? 1 : 0;
  bool has_section = false;
  const save_item_t *last = nullptr;
  for (const save_item_t *item = info->save_list; item != nullptr; item = item->next) {
    VRC_ASSERT(item->kind == SAVE_VARIABLE || item->kind == SAVE_SECTION);
    if (item->kind == SAVE_SECTION) has_section = true;
    last = item;
  }
  const bool save_fsr0 = has_section || s_does_change(body, s_fsr0());
  // The non-extended frame code keeps FSR2 wherever it is moved, the handler's own included.
  const bool save_fsr2 = vrc_extended_mode && L <= 0 && s_does_change(body, s_fsr2());

  sym_t *count = nullptr;
  int count_off = 0;
  if (has_section) {
    VRC_ASSERT(tmp_in_int());
    count = tmp_get_sym();
    count_off = static_cast<int>(tmp_alloc(1));
    tmp_clear();
  }

  ovzk_code_t a(line, file);
  if (!fast) {  // the hardware keeps W, STATUS and BSR only for high priority
    a.movff(STATUSsym, 0, PREINC1sym, 0);
    a.movff(BSRsym, 0, PREINC1sym, 0);
    a.movwf(PREINC1sym, 0);
  }
  if (!wide) {  // the frame code then moves only the low bytes
    a.movff(FSR2Lsym, 1, PREINC1sym, 0);
    a.movff(FSR1Lsym, 1, FSR2Lsym, 1);
  }
  if (save_fsr0) {
    a.movff(FSR0Lsym, 0, PREINC1sym, 0);
    a.movff(FSR0Lsym, 1, PREINC1sym, 0);
  }
  if (save_fsr2) {
    a.movff(FSR2Lsym, 0, PREINC1sym, 0);
    a.movff(FSR2Lsym, 1, PREINC1sym, 0);
  }
  for (const save_item_t *item = info->save_list; item != nullptr; item = item->next) {
    if (item->kind == SAVE_SECTION) {
      s_save_section(a, item->sym, count, count_off);
      continue;
    }
    for (long i = 0; i < item->size; ++i) a.movff(item->sym, static_cast<int>(i), PREINC1sym, 0);
  }
  a.movf(POSTINC1sym, 0, DEST_F);  // from the last saved byte to the next free one
  s_allocate_frame(a, L, P, 0, wide);

  a.add(body);

  ovzk_code_t e(end_line, end_file);
  s_deallocate_frame(e, L, P, 0, wide);
  e.movf(POSTDEC1sym, 0, DEST_F);
  for (const save_item_t *item = last; item != nullptr; item = item->prev) {
    if (item->kind == SAVE_SECTION) {
      s_restore_section(e, item->sym, count, count_off);
      continue;
    }
    for (long i = item->size - 1; i >= 0; --i) e.movff(POSTDEC1sym, 0, item->sym, static_cast<int>(i));
  }
  if (save_fsr2) {
    e.movff(POSTDEC1sym, 0, FSR2Lsym, 1);
    e.movff(POSTDEC1sym, 0, FSR2Lsym, 0);
  }
  if (save_fsr0) {
    e.movff(POSTDEC1sym, 0, FSR0Lsym, 1);
    e.movff(POSTDEC1sym, 0, FSR0Lsym, 0);
  }
  if (!wide) e.movff(POSTDEC1sym, 0, FSR2Lsym, 1);
  if (!fast) {
    e.movf(POSTDEC1sym, 0, DEST_W);
    e.movff(POSTDEC1sym, 0, BSRsym, 0);
    e.movff(POSTDEC1sym, 0, STATUSsym, 0);
  }
  e.retfie(fast);
  a.add(e.head);
  return a.head;
}

}  // namespace

ocode_t *ovzkProcessFunction(ocode_t *body, int L, int P, sym_t *fsym, long line, const char *file,
                             long end_line, const char *end_file) {
  VRC_ASSERT(fsym != nullptr);
  const int wide = stack_multi_bank_flag ? 1 : 0;
  if (fsym->data.var.interrupt != nullptr)
    return s_process_interrupt(fsym->data.var.interrupt, L, vrc_extended_mode ? 0 : P, wide, body, line, file,
                               end_line, end_file);
  const type_t *ftype = fsym->data.var.type;
  VRC_ASSERT(is_type_function(ftype));
  const long R = ll_sizeof_type(ftype->next);
  return s_process_non_interrupt(L, P, R, wide, body, line, file, end_line, end_file);
}
