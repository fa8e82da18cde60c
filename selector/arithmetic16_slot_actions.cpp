#include "selector/arithmetic16_slot_actions.h"

#include <cstdint>

#include "codegen/genvzk-16.h"
#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

// The destination's low byte: a frame slot, or a RAM location.
loc_t s_dest(const act_t &a, int dst) { return dst == ACC_STK ? slot(a.r()) : mem(a.r()); }

void s_check_gconst(const attrib_t &k, int side) {
  if (side == SIDE_LEFT)
    ACT_ASSERT(k.GCNST.type != FLOAT_CONST, "L_GCNST.type != FLOAT_CONST");
  else
    ACT_ASSERT(k.GCNST.type != FLOAT_CONST, "R_GCNST.type != FLOAT_CONST");
}

// The literal leaf of the add-1 rules, and the sub-operator they are offered for.
void s_check_plus_one(const pcodell_t *p, int lit) {
  if (lit == SIDE_LEFT)
    ACT_ASSERT(static_cast<uint16_t>(p->left->data.expr.cnst.value.int16) == 1,
               "LEFT_CHILD (p)->data.expr.cnst.value.value.int16 == 1");
  else
    ACT_ASSERT(static_cast<uint16_t>(p->right->data.expr.cnst.value.int16) == 1,
               "RIGHT_CHILD (p)->data.expr.cnst.value.value.int16 == 1");
  ACT_ASSERT(p->data.expr.cop == B_ADD, "p->data.expr.cop == B_ADD");
}

// Byte i of a general constant into W (MOVLW, an address byte by relocation).
void s_load_gconst(act_t &a, const attrib_t &k, int i) {
  a.emit(i == 0 ? ovzkLoadLiteralW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file)
                : ovzkLoadLiteralHighW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file));
}

// Byte i of an operand of kind acc as a file operand. FSR0 goes up for the low byte and back
// for the high one; a byte in program memory is in TABLAT once its table read has run.
loc_t s_file_byte(int acc, const attrib_t &o, int i) {
  switch (acc) {
    case ACC_RAM8:
    case ACC_RAM16: return mem(o) + i;
    case ACC_STK: return slot(o) + i;
    case ACC_FSR0: return reg(i == 0 ? POSTINC0sym : POSTDEC0sym);
    case ACC_TBLPTR: return reg(TABLATsym);
  }
  VRC_ASSERT(0);
  return {};
}

// Byte i of an operand of kind acc into W. The stacked argument's low byte is read below the top
// (W = -2 through PLUSW1), its high byte popped with the low one's place: FSR1 ends two lower.
void s_load(act_t &a, int acc, const attrib_t &o, int i) {
  switch (acc) {
    case ACC_MARG:
      if (i == 0)
        a.movlw(0xFE).movf(reg(PLUSW1sym), W);
      else
        a.subfsr(1, 1).movf(reg(POSTDEC1sym), W);
      return;
    case ACC_GCNST: s_load_gconst(a, o, i); return;
  }
  a.movf(s_file_byte(acc, o, i), W);
}

}  // namespace

void act_cop16_gconst_ram(pcodell_t *p, int dst, int src, int k) {
  act_t a(p);
  const attrib_t &c = k == SIDE_LEFT ? a.x() : a.y();
  const attrib_t &m = k == SIDE_LEFT ? a.y() : a.x();
  a.join(c).join(m);
  const attrib_t &r = a.r();
  const bool dbanked = dst == ACC_RAM16;
  const loc_t s = src == ACC_IN_PLACE ? mem(r) : mem(m);
  const bool sbanked = src == ACC_IN_PLACE ? dbanked : src == ACC_RAM16;
  a.emit(ovzkopGconst16(p->data.expr.cop, 2, r.sym, r.offset, dbanked, c.GCNST.type, ovzk_gconst_value(c.GCNST),
                        c.GCNST.offset, s.sym, s.off, sbanked, a.line, a.file));
  a.done();
}

void act_cop16_steps(pcodell_t *p, int dst, int x, int y, int first, unsigned steps) {
  act_t a(p);
  const attrib_t *kids[2] = {&a.x(), &a.y()};
  for (int i = 0; i < 2; ++i)
    if ((i == 0 ? x : y) == ACC_GCNST) s_check_gconst(*kids[i], i == 0 ? SIDE_LEFT : SIDE_RIGHT);
  a.join(*kids[first]).join(*kids[1 - first]);
  // An operand computed in place lies in the destination.
  const attrib_t *ops[2] = {x == ACC_IN_PLACE ? &a.r() : kids[0], y == ACC_IN_PLACE ? &a.r() : kids[1]};
  const int acc[2] = {x == ACC_IN_PLACE ? dst : x, y == ACC_IN_PLACE ? dst : y};
  const int cop = p->data.expr.cop;
  const loc_t r = s_dest(a, dst);
  if (dst == ACC_RAM16) a.banksel(r);
  for (int i = 0; i < 2; ++i)
    if (acc[i] == ACC_RAM16) a.banksel(mem(*ops[i]));
  int comb = 0;
  for (unsigned s = steps; s != 0; s >>= 4)
    if ((s & 15) == STEP_OP_Y) comb = 1;
  // A frame-slot result that is the operand combined is combined into.
  const bool in_place = dst == ACC_STK && acc[comb] == ACC_STK && ops[comb]->offset == a.r().offset;
  // The high byte repeats the row's steps: each access one byte up (FSR0 back down, the stacked
  // byte popped), TBLRD*- for TBLRD*+; the bank selected first still serves it.
  for (int i = 0; i < 2; ++i) {
    for (unsigned s = steps; s != 0; s >>= 4) {
      switch (s & 15) {
        case STEP_TBLRD:
          if (i == 0)
            a.tblrd_postinc();
          else
            a.tblrd_postdec();
          break;
        case STEP_LOAD_X:
        case STEP_LOAD_Y: {
          const int k = (s & 15) == STEP_LOAD_X ? 0 : 1;
          s_load(a, acc[k], *ops[k], i);
          break;
        }
        default:
          a.cop(cop, i, s_file_byte(acc[comb], *ops[comb], i), in_place ? F : W);
          if (!in_place) a.movwf(r + i);
      }
    }
  }
  a.done();
}

void act_cop16_inc(pcodell_t *p, int dst, int src, int lit) {
  s_check_plus_one(p, lit);
  act_t a(p);
  const attrib_t &m = a.x();
  a.join(m);
  const loc_t r = s_dest(a, dst);
  if (dst == ACC_RAM16) a.banksel(r);
  if (src == ACC_RAM16) a.banksel(mem(m));
  const bool in_place = src == ACC_IN_PLACE || (src == ACC_STK && dst == ACC_STK && m.offset == a.r().offset);
  const int d = in_place ? F : W;
  loc_t lo, hi;
  switch (src) {
    case ACC_IN_PLACE: lo = r, hi = r + 1; break;
    case ACC_MARG: lo = reg(PLUSW1sym), hi = reg(POSTDEC1sym); break;
    default: lo = s_file_byte(src, m, 0), hi = s_file_byte(src, m, 1);
  }
  if (src == ACC_TBLPTR) a.tblrd_postinc();
  if (src == ACC_MARG) a.movlw(0xFE);
  a.incf(lo, d);
  if (!in_place) a.movwf(r);
  if (src == ACC_MARG) a.subfsr(1, 1);
  a.movlw(0);
  if (src == ACC_TBLPTR) a.tblrd_postdec();
  a.addwfc(hi, d);
  if (!in_place) a.movwf(r + 1);
  a.done();
}

void post_cop16_and_all_ones(pcodell_t *p) {
  ACT_ASSERT(static_cast<uint16_t>(p->right->data.expr.cnst.value.int16) == 0xFFFF,
             "RIGHT_CHILD (p)->data.expr.cnst.value.value.int16 == 0xFFFF");
  act_t a(p);
  a.join(a.x()).done();
}

void act_cop16_gconst_plus_wze(pcodell_t *p, int dst, bool checked) {
  if (checked) ACT_ASSERT(p->data.expr.cop == B_ADD, "p->data.expr.cop == B_ADD");
  act_t a(p);
  const attrib_t &k = a.x();
  a.join(k).join(a.y());
  const loc_t r = s_dest(a, dst);
  if (dst == ACC_RAM16) a.banksel(r);
  a.clrf(r + 1);
  a.emit(ovzkAddLiteralW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file));
  a.movwf(r);
  s_load_gconst(a, k, 1);
  a.addwfc(r + 1, F);
  a.done();
}

void act_cop16_marg_gconst(pcodell_t *p, int k) {
  act_t a(p);
  const attrib_t &c = k == SIDE_LEFT ? a.x() : a.y();
  s_check_gconst(c, k);
  a.join(a.x()).join(a.y());
  const int cop = p->data.expr.cop;
  const loc_t r = slot(a.r());
  a.movlw(0xFE).movf(reg(PLUSW1sym), W);
  const auto value = ovzk_gconst_value(c.GCNST);
  switch (cop) {
    case B_ADD: a.emit(ovzkAddLiteralW(c.GCNST.type, value, c.GCNST.offset, a.line, a.file)); break;
    case B_AND: a.emit(ovzkAndLiteralW(c.GCNST.type, value, c.GCNST.offset, a.line, a.file)); break;
    case B_OR: a.emit(ovzkORLiteralW(c.GCNST.type, value, c.GCNST.offset, a.line, a.file)); break;
    case B_XOR: a.emit(ovzkXORLiteralW(c.GCNST.type, value, c.GCNST.offset, a.line, a.file)); break;
    default: ACT_ASSERT(0, "0");
  }
  a.movwf(r).subfsr(1, 1);
  s_load_gconst(a, c, 1);
  a.cop(cop, 1, reg(POSTDEC1sym), W).movwf(r + 1);
  a.done();
}

// The high byte loads operand 1 while its bank is still selected, the reverse of the low byte.
void post_cop16_banked_pair(pcodell_t *p) {
  act_t a(p);
  const loc_t x = mem(a.x()), y = mem(a.y()), r = slot(a.r());
  const int cop = p->data.expr.cop;
  a.join(a.x()).join(a.y());
  a.banksel(y).movf(y, W).banksel(x).cop(cop, 0, x, W).movwf(r);
  a.movf(x + 1, W).banksel(y).cop(cop, 1, y + 1, W).movwf(r + 1);
  a.done();
}

void post_cop16_slot_pair(pcodell_t *p) {
  act_t a(p);
  const loc_t x = slot(a.x()), y = slot(a.y()), r = slot(a.r());
  const int cop = p->data.expr.cop;
  a.join(a.x()).join(a.y());
  const bool into_x = r.off == x.off, into_y = !into_x && r.off == y.off;
  const loc_t load = into_y ? x : y, comb = into_y ? y : x;
  const bool in_place = into_x || into_y;
  for (int i = 0; i < 2; ++i) {
    a.movf(load + i, W).cop(cop, i, comb + i, in_place ? F : W);
    if (!in_place) a.movwf(r + i);
  }
  a.done();
}

void act_cop16_w_slot(pcodell_t *p, int wc, int m, int side, int group) {
  check_cop_group(p, group);
  act_t a(p);
  const attrib_t &o = side == SIDE_LEFT ? a.x() : a.y();
  a.join(o).join(side == SIDE_LEFT ? a.y() : a.x());
  const int cop = p->data.expr.cop;
  const loc_t r = slot(a.r()), wreg = reg(WREGsym), top = reg(POSTDEC1sym), low = reg(INDF1sym);
  if (m == ACC_MARG) {
    // The stacked argument is popped; W waits in the result's low byte meanwhile.
    if (wc == W_ZERO && cop == B_AND) {
      a.subfsr(1, 2).cop(cop, 0, low, W).movwf(r).clrf(r + 1);
    } else if (wc == W_ZERO && cop != B_ADD) {
      a.movwf(r).subfsr(1, 1).movf(top, W).movwf(r + 1).movf(low, W).cop(cop, 0, r, F);
    } else {
      a.movwf(r).clrf(r + 1);
      if (wc == W_CARRY) a.rlcf(r + 1, F);
      if (cop == B_ADD) {
        a.movlw(0xFE).movf(reg(PLUSW1sym), W).cop(cop, 0, r, F);
        a.subfsr(1, 1).movf(top, W).cop(cop, 1, r + 1, F);
      } else {
        a.subfsr(1, 1).movf(top, W).cop(cop, 1, r + 1, F).movf(low, W).cop(cop, 0, r, F);
      }
    }
    a.done();
    return;
  }
  if (m == ACC_RAM16) a.banksel(mem(o));
  const loc_t s = m == ACC_STK ? slot(o) : mem(o);
  const bool in_place = m == ACC_STK && o.offset == a.r().offset;
  const int d = in_place ? F : W;
  // The result's bytes: the operand's own in place.
  auto store = [&](int i) {
    if (!in_place) a.movwf(r + i);
  };
  if (wc == W_ZERO) {
    a.cop(cop, 0, s, d);
    store(0);
    if (cop == B_ADD) {
      a.movlw(0).addwfc(s + 1, d);
      store(1);
    } else if (cop == B_AND) {
      a.clrf(r + 1);
    } else if (m != ACC_STK) {
      a.movf(s + 1, W).movwf(r + 1);
    } else if (!in_place) {
      a.movss(s + 1, r + 1);
    }
  } else if (cop == B_ADD && in_place) {
    // The carry bit first, then W with its own carry: no temporary.
    a.bnc_ahead(2).incf(s + 1, F).cop(cop, 0, s, F).bnc_ahead(2).incf(s + 1, F);
  } else if (cop == B_ADD) {
    a.clrf(r + 1).rlcf(r + 1, F).cop(cop, 0, s, W).movwf(r).movf(s + 1, W).addwfc(r + 1, F);
  } else if (cop == B_OR && m == ACC_STK) {
    a.cop(cop, 0, s, d);
    if (!in_place) a.movwf(r).movss(s + 1, r + 1);
    a.bnc_ahead(2).bsf(r + 1, 0);
  } else {
    a.cop(cop, 0, s, d);
    store(0);
    a.clrf(wreg).rlcf(wreg, F).cop(cop, 1, s + 1, d);
    store(1);
  }
  a.done();
}
