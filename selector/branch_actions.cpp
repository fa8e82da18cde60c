#include "selector/branch_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "target/kqinst.h"

namespace {

// ---- What the families emit, in assembler order ------------------------------------------------

void bra(act_t &a, sym_t *to) { a.emit(objBranchSymbol(to, a.line, a.file)); }

void branch_when(act_t &a, int cond, sym_t *to) { a.emit(cond_branch(cond, to, a.line, a.file)); }
int complement(int cond) { return cond ^ 1; }

void label(act_t &a, sym_t *l) { a.emit(objLabel(l, a.line, a.file)); }
void btg_status(act_t &a, int bit) { a.inst(ivzk_BTG(STATUSsym, 0, bit)); }
void banksel(act_t &a, sym_t *sym, int off) { a.emit(ovzkBanksel(sym, off, a.line, a.file)); }
void movf_w(act_t &a, sym_t *sym, int off) { a.inst(ivzk_opWF(INST_MOVF, sym, off, DEST_W)); }
void iorwf_w(act_t &a, sym_t *sym, int off) { a.inst(ivzk_opWF(INST_IORWF, sym, off, DEST_W)); }

}  // namespace

ocode_t *cond_branch(int cond, sym_t *to, long line, const char *file) {
  switch (cond) {
    case COND_CARRY: return objBCSymbol(to, line, file);
    case COND_NCARRY: return objBNCSymbol(to, line, file);
    case COND_ZERO: return objBZSymbol(to, line, file);
    default: return objBNZSymbol(to, line, file);
  }
}

void post_pass_code(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  a.done();
}

void post_jump(pcodell_t *p) {
  act_t a(p);
  bra(a, p->data.jmp.lbl);
  a.done();
}

// An if jumps when its test holds and falls through otherwise.
template <int Cond>
void post_if_cond(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  branch_when(a, Cond, p->data.jmp.lbl);
  a.done();
}

template <int Bit>
void post_flag_toggle(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  btg_status(a, Bit);
  a.done();
}

// The pre-order action gave the operand a fresh false label; placing it right after the code
// makes a branch to it the fall-through.
void post_if_logic(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  label(a, a.x().LOGIC.false_lbl);
  a.done();
}

// Exactly one branch: the other outcome falls through to the label the consumer places next.
template <int Cond>
void post_logic_from_cond(pcodell_t *p) {
  act_t a(p);
  const attrib_t &r = a.r();
  a.join(a.x());
  if (r.sense)
    branch_when(a, complement(Cond), r.LOGIC.false_lbl);
  else
    branch_when(a, Cond, r.LOGIC.true_lbl);
  a.done();
}

// The in-order action began the own list with the left operand's code and its fall-through label.
void post_logic_second(pcodell_t *p) {
  act_t a(p);
  a.emit(a.r().ilist);
  a.join(a.y());
  a.done();
}

void post_lor_first(pcodell_t *p) {
  act_t a(p);
  const attrib_t &v = a.x();
  a.join(v);
  banksel(a, v.sym, v.offset);
  movf_w(a, v.sym, v.offset);
  a.done();
}

// The variable is the identifier leaf under the right operand's test and indirection; it is no
// operand record of the rule.
void post_lor_next(pcodell_t *p) {
  act_t a(p);
  sym_t *v = LEFT_CHILD(LEFT_CHILD(RIGHT_CHILD(p)))->data.expr.var.sym;
  a.join(a.x());
  banksel(a, v, 0);
  iorwf_w(a, v, 0);
  a.done();
}

// ---- Conditions as 0/1 values ----------------------------------------------------------------

void act_cond_value(pcodell_t *p, int cond, int width, int acc) {
  act_t a(p);
  const attrib_t &x = a.x();
  const loc_t d = mem(a.r());
  auto select = [&] {
    if (acc == ACC_RAM16) a.banksel(d);
  };
  auto clear_from = [&](int i) {
    for (; i < width; ++i) a.clrf(d + i);
  };
  a.join(x);
  switch (cond) {
    case COND_CARRY:
    case COND_NCARRY:
      // CLRF leaves C alone: the cleared destination takes it in by one rotation.
      select();
      clear_from(0);
      if (cond == COND_NCARRY) btg_status(a, STATUS_C);
      a.rlcf(d, DEST_F);
      break;
    case COND_ZERO:
    case COND_NZERO:
      // Z cannot be rotated in: where the condition holds byte 0 becomes 1 and the second clear
      // is jumped over; where it fails the branch lands on that clear.
      select();
      if (cond == COND_ZERO)
        a.bnz_ahead(4);
      else
        a.bz_ahead(4);
      a.clrf(d).bsf(d, 0);
      a.bra_ahead(2);
      clear_from(0);
      break;
    default:
      // Jumping code falls through to its false label and jumps to its true label; both paths
      // meet with the value in W, before the bank selection they share.
      label(a, x.LOGIC.false_lbl);
      a.movlw(0);
      a.bra_ahead(2);
      label(a, x.LOGIC.true_lbl);
      a.movlw(1);
      if (width == 1) break;
      select();
      a.movwf(d);
      clear_from(1);
  }
  a.done();
}

template void post_if_cond<COND_CARRY>(pcodell_t *);
template void post_if_cond<COND_NCARRY>(pcodell_t *);
template void post_if_cond<COND_ZERO>(pcodell_t *);
template void post_if_cond<COND_NZERO>(pcodell_t *);
template void post_flag_toggle<STATUS_C>(pcodell_t *);
template void post_flag_toggle<STATUS_Z>(pcodell_t *);
template void post_logic_from_cond<COND_CARRY>(pcodell_t *);
template void post_logic_from_cond<COND_NCARRY>(pcodell_t *);
template void post_logic_from_cond<COND_ZERO>(pcodell_t *);
template void post_logic_from_cond<COND_NZERO>(pcodell_t *);
