#include "selector/subtract16_const_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

bool s_in_register(int k) {
  return k == ACC_FSR0 || k == ACC_TBLPTR || k == ACC_PAIR || k == ACC_W_ZE || k == ACC_W_C;
}
bool s_constant(int k) { return k == ACC_GCNST || k == ACC_ONE; }

// Both lists: a value held in a register last, a stacked value after a constant's (its pushes
// must not be split by the constant's code), otherwise in the order of the rule text.
void s_join(act_t &a, int x, int y) {
  if (y == ACC_ONE) {
    a.join(a.x());
    return;
  }
  const bool y_first = (s_in_register(x) && !s_in_register(y)) || (x == ACC_MARG && s_constant(y));
  if (y_first)
    a.join(a.y()).join(a.x());
  else
    a.join(a.x()).join(a.y());
}

loc_t s_dest(const act_t &a, int dst) { return dst == ACC_STK ? slot(a.r()) : mem(a.r()); }

// The one bank selection of these rules: of a banked operand, else of a banked destination.
void s_banksel(act_t &a, int x, int y, int dst) {
  if (x == ACC_RAM16)
    a.banksel(mem(a.x()));
  else if (y == ACC_RAM16)
    a.banksel(mem(a.y()));
  else if (dst == ACC_RAM16)
    a.banksel(mem(a.r()));
}

// Byte i of a word operand of kind k. Through a pointer the word is read up and back; a table
// read is emitted here, right before the instruction that takes TABLAT.
loc_t s_byte(act_t &a, int k, const attrib_t &v, int i) {
  switch (k) {
    case ACC_STK: return slot(v) + i;
    case ACC_FSR0: return reg(i == 0 ? POSTINC0sym : POSTDEC0sym);
    case ACC_TBLPTR:
      if (i == 0)
        a.tblrd_postinc();
      else
        a.tblrd_postdec();
      return reg(TABLATsym);
  }
  return mem(v) + i;
}

// Byte i (0 low, 1 high) of a general constant into W; SUBLW of its low byte.
void s_literal(act_t &a, const attrib_t &k, int i) {
  auto load = i == 0 ? ovzkLoadLiteralW : ovzkLoadLiteralHighW;
  a.emit(load(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file));
}
void s_sublw(act_t &a, const attrib_t &k) {
  a.emit(ovzkSubLiteralW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file));
}

void s_set_carry(act_t &a) { a.inst(ivzk_BSF(STATUSsym, 0, 0)); }

// The stacked word: its low byte into W without moving FSR1; FSR1 down onto its high byte.
void s_marg_low(act_t &a) { a.movlw(0xFE).movf(reg(PLUSW1sym), W); }
void s_subfsr1(act_t &a) { a.inst(ivzk_SUBFSR(1, 1)); }

// Byte i of the minuend (kind k, record v) minus W into byte i of the result, with the borrow
// for i = 1: into `in_place` itself when it is given, else through W into r.
void s_minuend_step(act_t &a, int k, const attrib_t &v, int i, const loc_t *in_place, loc_t r) {
  const int t = i == 0 ? INST_SUBWF : INST_SUBWFB;
  if (in_place != nullptr) {
    a.op(t, *in_place + i, F);
    return;
  }
  a.op(t, s_byte(a, k, v, i), W).movwf(r + i);
}

// The place a row's in-place form works on, when it applies: the destination for a value
// already computed into it, the minuend's slot when it is the destination slot.
bool s_in_place(const act_t &a, int k, bool row, const attrib_t &v, int dst, loc_t *at) {
  if (k == ACC_IN_PLACE) {
    *at = s_dest(a, dst);
    return true;
  }
  if (row && k == ACC_STK && v.offset == a.r().offset) {
    *at = slot(v);
    return true;
  }
  return false;
}

}  // namespace

void act_sub16_const(pcodell_t *p, int x, int y, int dst, bool in_place) {
  act_t a(p);
  const attrib_t &xr = a.x();
  if (y == ACC_ONE) {
    const int v = static_cast<uint16_t>(p->right->data.expr.cnst.value.int16);
    if (x == ACC_IN_PLACE)
      ACT_ASSERT(v == 1, "RIGHT_CHILD (p)->data.expr.cnst.value.value.int16==1");
    else
      ACT_ASSERT(v == 1, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int16 == 1");
  } else if (y == ACC_GCNST && x != ACC_IN_PLACE) {
    ACT_ASSERT(a.y().GCNST.type != FLOAT_CONST, "R_GCNST.type != FLOAT_CONST");
  } else if (x == ACC_GCNST && y != ACC_IN_PLACE) {
    ACT_ASSERT(xr.GCNST.type != FLOAT_CONST, "L_GCNST.type != FLOAT_CONST");
  }
  // A value computed into the destination has its code after the constant's.
  if (y != ACC_ONE && (x == ACC_IN_PLACE || y == ACC_IN_PLACE))
    a.join(a.y()).join(xr);
  else
    s_join(a, x, y);
  s_banksel(a, x, y, dst);
  const loc_t r = s_dest(a, dst);
  loc_t at;
  if (x == ACC_GCNST) {
    const attrib_t &yr = a.y();
    if (y == ACC_IN_PLACE) {
      // C set: the first SUBFWB borrows nothing.
      s_literal(a, xr, 0);
      s_set_carry(a);
      a.op(INST_SUBFWB, r, F);
      s_literal(a, xr, 1);
      a.op(INST_SUBFWB, r + 1, F);
    } else {
      // SUBLW leaves the low byte's borrow for SUBFWB.
      a.movf(s_byte(a, y, yr, 0), W);
      s_sublw(a, xr);
      a.movwf(r);
      s_literal(a, xr, 1);
      a.op(INST_SUBFWB, s_byte(a, y, yr, 1), W).movwf(r + 1);
    }
  } else {
    const bool here = s_in_place(a, x, in_place, xr, dst, &at);
    if (y == ACC_ONE) {
      // DECF borrows only from a low byte of 0; SUBWFB with W = 0 takes that borrow.
      if (here)
        a.op(INST_DECF, at, F);
      else
        a.op(INST_DECF, s_byte(a, x, xr, 0), W).movwf(r);
      a.movlw(0);
      s_minuend_step(a, x, xr, 1, here ? &at : nullptr, r);
    } else {
      for (int i = 0; i < 2; ++i) {
        s_literal(a, a.y(), i);
        s_minuend_step(a, x, xr, i, here ? &at : nullptr, r);
      }
    }
  }
  a.done();
}

void act_sub16_w(pcodell_t *p, int x, int y, int dst, bool in_place) {
  act_t a(p);
  s_join(a, x, y);
  s_banksel(a, x, y, dst);
  const loc_t r = s_dest(a, dst);
  const bool w_minuend = x == ACC_W_ZE || x == ACC_W_C;
  const int m = w_minuend ? y : x;  // the operand in memory
  const attrib_t &mr = w_minuend ? a.y() : a.x();
  // In data memory or a slot: naming its bytes emits nothing.
  const loc_t mem0 = s_byte(a, m, mr, 0), mem1 = s_byte(a, m, mr, 1);
  loc_t at;
  const bool here = in_place && s_in_place(a, m, true, mr, dst, &at);
  if (x == ACC_W_C || y == ACC_W_C) {
    // The carry becomes the byte 0 or 1 (CLRF leaves C alone) where it can wait: the result's
    // high byte, or INDF1 when that is the operand's own high byte.
    const loc_t high = here ? reg(INDF1sym) : r + 1;
    a.clrf(high).rlcf(high, F);
    if (w_minuend) {
      s_set_carry(a);
      if (here)
        a.op(INST_SUBFWB, at, F).movf(high, W).op(INST_SUBFWB, at + 1, F);
      else
        a.op(INST_SUBFWB, mem0, W).movwf(r).movf(mem1, W).op(INST_SUBWFB, high, F);
    } else if (here) {
      a.op(INST_SUBWF, at, F).movf(high, W).op(INST_SUBWFB, at + 1, F);
    } else {
      a.op(INST_SUBWF, mem0, W).movwf(r).movf(mem1, W).op(INST_SUBFWB, high, F);
    }
  } else if (w_minuend) {
    s_set_carry(a);
    a.op(INST_SUBFWB, mem0, W).movwf(r).movlw(0).op(INST_SUBFWB, mem1, W).movwf(r + 1);
  } else {
    s_minuend_step(a, m, mr, 0, here ? &at : nullptr, r);
    a.movlw(0);
    s_minuend_step(a, m, mr, 1, here ? &at : nullptr, r);
  }
  a.done();
}

void act_sub16_marg(pcodell_t *p, int x, int y, int dst, bool in_place) {
  act_t a(p);
  const attrib_t &xr = a.x();
  if (y == ACC_GCNST)
    ACT_ASSERT(a.y().GCNST.type != FLOAT_CONST, "R_GCNST.type != FLOAT_CONST");
  else if (x == ACC_GCNST)
    ACT_ASSERT(xr.GCNST.type != FLOAT_CONST, "L_GCNST.type != FLOAT_CONST");
  else if (y == ACC_ONE)
    ACT_ASSERT(static_cast<uint16_t>(p->right->data.expr.cnst.value.int16) == 1,
               "RIGHT_CHILD(p)->data.expr.cnst.value.value.int16 == 1");
  s_join(a, x, y);
  s_banksel(a, x, y, dst);
  const loc_t r = s_dest(a, dst);
  const int other = x == ACC_MARG ? y : x;
  if (other == ACC_W_ZE || other == ACC_W_C) {
    // The W value goes into the result first and is subtracted there, or subtracted from.
    a.movwf(r).clrf(r + 1);
    if (other == ACC_W_C) a.rlcf(r + 1, F);  // MOVWF and CLRF leave the carry alone
    s_marg_low(a);
    if (x == ACC_MARG) {
      s_set_carry(a);
      a.op(INST_SUBFWB, r, F);
      s_subfsr1(a);
      a.movf(reg(POSTDEC1sym), W).op(INST_SUBFWB, r + 1, F);
    } else {
      a.op(INST_SUBWF, r, F);
      s_subfsr1(a);
      a.movf(reg(POSTDEC1sym), W).op(INST_SUBWFB, r + 1, F);
    }
  } else if (y == ACC_GCNST) {
    // The high byte first; a borrow of the low byte then takes one from the stored high byte.
    // After POSTDEC1 FSR1 is on the low byte, reached through INDF1 while W holds the constant.
    s_literal(a, a.y(), 1);
    s_subfsr1(a);
    a.op(INST_SUBWF, reg(POSTDEC1sym), W).movwf(r + 1);
    s_literal(a, a.y(), 0);
    a.op(INST_SUBWF, reg(INDF1sym), W).movwf(r);
    a.btfbs_ahead(reg(STATUSsym), 0, false, 2);
    a.op(INST_DECF, r + 1, F);
  } else if (x == ACC_GCNST) {
    s_marg_low(a);
    s_sublw(a, xr);
    a.movwf(r);
    s_literal(a, xr, 1);
    s_subfsr1(a);
    a.op(INST_SUBFWB, reg(POSTDEC1sym), W).movwf(r + 1);
  } else if (y == ACC_ONE) {
    a.movlw(0xFE).op(INST_DECF, reg(PLUSW1sym), W).movwf(r).movlw(0);
    s_subfsr1(a);
    a.op(INST_SUBWFB, reg(POSTDEC1sym), W).movwf(r + 1);
  } else if (x == ACC_MARG) {
    // W - f for the low byte (C set: no borrow), f - W for the high one with f the stacked byte.
    const attrib_t &yr = a.y();
    s_marg_low(a);
    s_set_carry(a);
    a.op(INST_SUBFWB, s_byte(a, y, yr, 0), W).movwf(r);
    a.movf(s_byte(a, y, yr, 1), W);
    s_subfsr1(a);
    a.op(INST_SUBWFB, reg(POSTDEC1sym), W).movwf(r + 1);
  } else {
    loc_t at;
    const bool here = s_in_place(a, x, in_place, xr, dst, &at);
    s_marg_low(a);
    s_minuend_step(a, x, xr, 0, here ? &at : nullptr, r);
    s_subfsr1(a);
    a.movf(reg(POSTDEC1sym), W);
    s_minuend_step(a, x, xr, 1, here ? &at : nullptr, r);
  }
  a.done();
}
