#include "selector/compound_wide_actions.h"

#include "codegen/genvzk-16.h"
#include "codegen/genvzk-24.h"
#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

bool s_via_pointer(int acc) { return acc == ACC_FSR0 || acc == ACC_TBLPTR; }

// The value stays in the destination: a parent reads it from there.
void s_name_destination(act_t &a, int dacc) { name_in_place(a.r(), dacc, a.x()); }

// Byte i of f changed by byte i of the operand in W: the sub-operator, or the subtraction with
// the borrow of the lower bytes.
act_t &s_apply(act_t &a, bool sub, int i, loc_t f, int d) {
  return sub ? a.op(i == 0 ? INST_SUBWF : INST_SUBWFB, f, d) : a.cop(a.p->data.expr.cop, i, f, d);
}

// Byte i of a word or long operand into W. A word behind a pointer is read upwards; the
// subtraction steps back over its high byte, the other operators leave the pointer on it.
void s_load(act_t &a, bool sub, int yacc, const attrib_t &y, int i, int n) {
  switch (yacc) {
    case ACC_STK: a.movf(slot(y) + i, W); return;
    case ACC_STKW: a.movf(a.stkw(y.offset + i), W); return;
    case ACC_STK0: a.movf(a.at(ACC_STK0, y, i, n), W).read_done(ACC_STK0, i, n); return;
    case ACC_GCNST: a.emit(load_gconst_byte(y, i, a)); return;
    case ACC_W_ZE:
      if (i > 0) a.movlw(0);
      return;
    case ACC_FSR0: a.movf(reg(i == 0 ? POSTINC0sym : sub ? POSTDEC0sym : INDF0sym), W); return;
    case ACC_TBLPTR:
      if (i == 0)
        a.tblrd_postinc();
      else if (sub)
        a.tblrd_postdec();
      else
        a.tblrd();
      a.movf(reg(TABLATsym), W);
      return;
  }
  a.movf(mem(y) + i, W);
}

}  // namespace

void cw_join(act_t &a, int dacc) {
  if (s_via_pointer(dacc))
    a.join(a.y()).join(a.x());
  else
    a.join(a.x()).join(a.y());
}

void act_cw_routine(pcodell_t *p, bool sub, int n, int dacc, int yacc, int racc) {
  act_t a(p);
  cw_join(a, dacc);
  const routine_operand_t d = routine_operand(dacc, a.x());
  const int cop = p->data.expr.cop;
  // Only a long reached through a pointer hands its bytes on.
  sym_t *csym = racc == CW_NONE ? nullptr : a.r().sym;
  const int coff = racc == CW_NONE ? 0 : a.r().offset;
  if (yacc == ACC_ICNST) {
    const int32_t c = a.y().ivalue;
    if (n == 2)
      a.emit(sub ? ovzkSUB16A_Iconst(d.sym, d.off, d.banked, c & 0xFFFF, a.line, a.file)
                 : ovzkcop16A_Iconst(cop, d.sym, d.off, d.banked, c & 0xFFFF, a.line, a.file));
    else if (sub)
      a.emit(ovzkSUBLongA_Iconst(n, csym, coff, d.sym, d.off, d.banked, c, a.line, a.file));
    else
      a.emit(ovzkcopLongA_Iconst(cop, n, csym, coff, racc == ACC_RAM16 ? 1 : 0, d.sym, d.off, d.banked, c,
                                 a.line, a.file));
  } else {
    const routine_operand_t y = routine_operand(yacc, a.y());
    if (n == 2)
      a.emit(sub ? ovzkSUB16A(d.sym, d.off, d.banked, y.sym, y.off, y.banked, a.line, a.file)
                 : ovzkcop16A(cop, d.sym, d.off, d.banked, y.sym, y.off, y.banked, a.line, a.file));
    else if (sub)
      a.emit(ovzkSUBLongA(n, csym, coff, d.sym, d.off, d.banked, y.sym, y.off, y.banked, a.line, a.file));
    else
      a.emit(ovzkcopLongA(cop, n, csym, coff, d.sym, d.off, d.banked, y.sym, y.off, y.banked, a.line, a.file));
  }
  s_name_destination(a, dacc);
  a.done();
}

void act_cw_bytes(pcodell_t *p, bool sub, int n, int dacc, int yacc, int racc) {
  act_t a(p);
  cw_join(a, dacc);
  const attrib_t &d = a.x(), &y = a.y();
  if (yacc == ACC_GCNST) ACT_ASSERT(y.GCNST.type != FLOAT_CONST, "R_GCNST.type != FLOAT_CONST");
  const bool result = racc != CW_NONE;
  const loc_t r = mem(a.r()), tablat = reg(TABLATsym);
  // Each bank is selected once: the loop touches no other banked byte.
  if (dacc == ACC_RAM16) a.banksel(mem(d));
  if (yacc == ACC_RAM16) a.banksel(mem(y));
  // A three-byte result is stored from W.
  if (result && n == 3 && racc == ACC_RAM16) a.banksel(r);
  for (int i = 0; i < n; ++i) {
    s_load(a, sub, yacc, y, i, n);
    switch (dacc) {
      case ACC_STK: s_apply(a, sub, i, slot(d) + i, F); break;
      case ACC_STK0: s_apply(a, sub, i, a.at(ACC_STK0, d, i, n), F).read_done(ACC_STK0, i, n); break;
      case ACC_RAM8:
      case ACC_RAM16: s_apply(a, sub, i, mem(d) + i, F); break;
      case ACC_FSR0:
        // A word leaves FSR0 where it found it; a long moves on over every byte.
        if (n == 2)
          s_apply(a, sub, i, reg(i == 0 ? POSTINC0sym : POSTDEC0sym), F);
        else if (!result)
          s_apply(a, sub, i, reg(POSTINC0sym), F);
        else if (n == 3)
          s_apply(a, sub, i, reg(INDF0sym), W).movwf(reg(POSTINC0sym)).movwf(r + i);
        else
          s_apply(a, sub, i, reg(INDF0sym), F).movff(reg(POSTINC0sym), r + i);
        break;
      case ACC_TBLPTR:
        a.tblrd();
        if (result && n == 3) {
          s_apply(a, sub, i, tablat, W);
          // The low byte of the added or combined value reaches the latch before the copy.
          if (!sub && i == 0)
            a.movwf(tablat).movwf(r + i);
          else
            a.movwf(r + i).movwf(tablat);
        } else {
          s_apply(a, sub, i, tablat, F);
          if (result) a.movff(tablat, r + i);
        }
        if (n == 2 && i == 1)
          a.tblwt_postdec();
        else
          a.tblwt_postinc();
        break;
    }
  }
  s_name_destination(a, dacc);
  a.done();
}

void act_cw_slot_prodh(pcodell_t *p, bool sub, bool sign) {
  act_t a(p);
  if (!sub) ACT_ASSERT(p->data.expr.cop == B_ADD, "p->data.expr.cop == B_ADD");
  a.join(a.x()).join(a.y());
  const loc_t k = slot(a.x()), prodh = reg(PRODLsym) + 1;
  a.clrf(prodh);
  if (sign)
    a.btfbc_ahead(reg(WREGsym), 7, false, 2).setf(prodh);
  else
    a.rlcf(prodh, F);
  s_apply(a, sub, 0, k, F);
  a.movf(prodh, W);
  s_apply(a, sub, 1, k + 1, F);
  s_name_destination(a, ACC_STK);
  a.done();
}

void post_cw_slot_carry_add(pcodell_t *p) {
  act_t a(p);
  ACT_ASSERT(p->data.expr.cop == B_ADD, "p->data.expr.cop == B_ADD");
  a.join(a.x()).join(a.y());
  const loc_t k = slot(a.x());
  // The carry goes into the high byte first, while W still holds the low byte.
  a.bnc_ahead(2).incf(k + 1, F);
  a.op(INST_ADDWF, k, F).movlw(0).addwfc(k + 1, F);
  s_name_destination(a, ACC_STK);
  a.done();
}

void post_cw_slot_carry_logic(pcodell_t *p) {
  act_t a(p);
  ACT_ASSERT(p->data.expr.cop != B_ADD, "p->data.expr.cop != B_ADD");
  a.join(a.x()).join(a.y());
  const loc_t k = slot(a.x()), wreg = reg(WREGsym);
  s_apply(a, false, 0, k, F);
  // CLRF leaves the carry alone.
  a.clrf(wreg).rlcf(wreg, W);
  s_apply(a, false, 1, k + 1, F);
  s_name_destination(a, ACC_STK);
  a.done();
}

void post_cw_slot_sext_logic(pcodell_t *p) {
  act_t a(p);
  const int cop = p->data.expr.cop;
  if (cop == B_ADD) ACT_ASSERT(0, "0");
  a.join(a.x()).join(a.y());
  const loc_t k = slot(a.x()), wreg = reg(WREGsym);
  s_apply(a, false, 0, k, F);
  // The high byte of the operand is 0 or 0xFF: and clears, or sets, xor complements by bit 7.
  if (cop == B_AND)
    a.btfbs_ahead(wreg, 7, false, 2).clrf(k + 1);
  else if (cop == B_OR)
    a.btfbc_ahead(wreg, 7, false, 2).setf(k + 1);
  else
    a.btfbc_ahead(wreg, 7, false, 2).op(INST_COMF, k + 1, F);
  s_name_destination(a, ACC_STK);
  a.done();
}

void act_cw_slot_marg(pcodell_t *p, bool sub) {
  act_t a(p);
  if (!sub) ACT_ASSERT(p->data.expr.cop == B_ADD, "p->data.expr.cop == B_ADD");
  a.join(a.x()).join(a.y());
  const loc_t k = slot(a.x());
  // The low byte is read below the top so that the carry survives the pop.
  a.movlw(0xFE).movf(reg(PLUSW1sym), W);
  s_apply(a, sub, 0, k, F);
  a.subfsr(1, 1).movf(reg(POSTDEC1sym), W);
  s_apply(a, sub, 1, k + 1, F);
  s_name_destination(a, ACC_STK);
  a.done();
}

void post_cw_slot_marg_logic(pcodell_t *p) {
  act_t a(p);
  ACT_ASSERT(p->data.expr.cop != B_ADD, "p->data.expr.cop != B_ADD");
  a.join(a.x()).join(a.y());
  const loc_t k = slot(a.x());
  a.subfsr(1, 1).movf(reg(POSTDEC1sym), W);
  s_apply(a, false, 0, k + 1, F);
  a.movf(reg(INDF1sym), W);
  s_apply(a, false, 0, k, F);
  s_name_destination(a, ACC_STK);
  a.done();
}

void act_cw_zero_extended(pcodell_t *p, int m) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  const loc_t d = mem(a.x()), y = mem(a.y());
  for (int i = 0; i < m; ++i) {
    a.banksel(y + i).movf(y + i, W).banksel(d);
    s_apply(a, false, i, d + i, F);
  }
  a.movlw(0);
  for (int i = m; i < 4; ++i) s_apply(a, false, i, d + i, F);
  s_name_destination(a, ACC_RAM16);
  a.done();
}

void act_cw_word_shl(pcodell_t *p, int times) {
  act_t a(p);
  a.join(a.x());
  const loc_t d = mem(a.x());
  a.banksel(d);
  for (int t = 0; t < times; ++t) a.inst(ivzk_BCF(STATUSsym, 0, 0)).rlcf(d, F).rlcf(d + 1, F);
  s_name_destination(a, ACC_RAM16);
  a.done();
}

void post_cw_word_div256(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  const loc_t d = mem(a.x());
  a.movff(d + 1, d).banksel(d + 1).clrf(d + 1);
  s_name_destination(a, ACC_RAM16);
  a.done();
}

void post_cw_long_negate(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  const loc_t d = mem(a.x());
  // NEGF sets the carry only for a zero low byte; it ripples through the complemented bytes.
  a.banksel(d).negf(d);
  for (int i = 1; i < 4; ++i) a.op(INST_COMF, d + i, F);
  a.movlw(0);
  for (int i = 1; i < 4; ++i) a.addwfc(d + i, F);
  s_name_destination(a, ACC_RAM16);
  a.done();
}

void post_cw_long_mul256(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  const loc_t d = mem(a.x());
  for (int i = 3; i >= 1; --i) a.movff(d + (i - 1), d + i);
  a.banksel(d).clrf(d);
  s_name_destination(a, ACC_RAM16);
  a.done();
}

void act_cw_long_div256(pcodell_t *p, int dacc) {
  act_t a(p);
  a.join(a.x());
  const loc_t d = mem(a.x());
  for (int i = 0; i < 3; ++i) a.movff(d + (i + 1), d + i);
  if (dacc == ACC_RAM16) a.banksel(d + 3);
  a.clrf(d + 3);
  s_name_destination(a, dacc);
  a.done();
}
