#include "selector/compare16_signed_actions.h"

#include <initializer_list>

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;

// One operand of x < y and what reaching it has done so far.
struct opd_t {
  const attrib_t *r;
  int acc;
  bool sx;
  bool ready = false;  // popped, table read or stored
  int sign_reads = 0;  // FSR0 and TBLPTR: reads of the high byte in the sign test

  bool banked() const { return acc == ACC_RAM16; }
  loc_t lo() const { return acc == ACC_STK ? slot(*r) : mem(*r); }
  // A sign-extended byte where it is read.
  loc_t byte() const {
    switch (acc) {
      case ACC_FSR0: return reg(INDF0sym);
      case ACC_TBLPTR: return reg(TABLATsym);
      case ACC_MARG: return reg(INDF1sym);
      case ACC_W: return reg(PRODLsym);
    }
    return lo();
  }
};

opd_t operand(const attrib_t &r, int kind) { return {&r, byte_kind(kind), widened(kind)}; }

// Byte instructions on the operands with what each access needs first: the bank (with one banked
// operand its BANKSEL comes first and serves throughout; with two, one before each access that
// changes operand), the pop, the table read, the pointer step.
struct emitter_t {
  const opd_t *bank = nullptr;
  bool both = false;

  act_t &at(act_t &a, opd_t &o) {
    if (both && o.banked() && bank != &o) a.banksel(o.lo());
    if (o.banked()) bank = &o;
    prepare(a, o);
    return a;
  }
  static void prepare(act_t &a, opd_t &o) {
    if (o.ready) return;
    o.ready = true;
    if (o.acc == ACC_MARG) a.subfsr(1, 1);
    if (o.sx && o.acc == ACC_TBLPTR) a.tblrd();
    if (o.sx && o.acc == ACC_W) a.movwf(reg(PRODLsym));
  }
  // The sign byte: the high byte, or the extended byte itself.
  void sign(act_t &a, int t, opd_t &o) {
    at(a, o);
    if (o.sx) return (void)a.op(t, o.byte(), W);
    switch (o.acc) {
      case ACC_FSR0: a.op(t, reg(o.sign_reads++ == 0 ? PREINC0sym : POSTDEC0sym), W); return;
      case ACC_TBLPTR:
        if (o.sign_reads++ == 0) a.tblrd_preinc();
        a.op(t, reg(TABLATsym), W);
        return;
      case ACC_MARG: a.op(t, reg(INDF1sym), W); return;
    }
    a.op(t, o.lo() + 1, W);
  }
  void low(act_t &a, int t, opd_t &o) {
    at(a, o);
    if (o.sx) return (void)a.op(t, o.byte(), W);
    switch (o.acc) {
      case ACC_FSR0: a.op(t, reg(POSTINC0sym), W); return;
      case ACC_TBLPTR: a.tblrd_postdec().tblrd_postinc().op(t, reg(TABLATsym), W); return;
      case ACC_MARG: a.movlw(-1).op(t, reg(PLUSW1sym), W); return;  // t is MOVF: W holds the index
    }
    a.op(t, o.lo(), W);
  }
  // The step to the high byte of a word in program memory; then `high` reads it.
  void step_high(act_t &a, const opd_t &o) {
    if (!o.sx && o.acc == ACC_TBLPTR) a.tblrd_postdec();
  }
  void high(act_t &a, int t, opd_t &o) {
    at(a, o);
    switch (o.acc) {
      case ACC_FSR0: a.op(t, reg(POSTDEC0sym), W); return;
      case ACC_TBLPTR: a.op(t, reg(TABLATsym), W); return;
      case ACC_MARG: a.op(t, reg(INDF1sym), W); return;
    }
    a.op(t, o.lo() + 1, W);
  }
  // W = the high byte made for a sign-extended byte: 0x00, or 0xFF when it is negative.
  void made_high(act_t &a, opd_t &o) {
    a.movlw(0);
    at(a, o).btfbc_ahead(o.byte(), 7, o.banked(), 2);
    a.movlw(255);
  }
};


// k < v or v < k for a constant k: an integer's sign is known now, an address's at run time.
void constant(act_t &a, const attrib_t &k, const opd_t &v, bool k_is_y) {
  if (v.banked()) a.banksel(v.lo());
  const loc_t vlo = v.lo(), vhi = v.lo() + 1;
  const bool reloc = k.GCNST.type == RELOC_CONST;
  const bool negative = (k.GCNST.value & 0x8000) != 0;
  if (k_is_y) {
    // v < k: with the signs different the outcome is the sign of k.
    if (reloc) a.emit(literal_high_w(k, a)).rlcf(reg(WREGsym), W).emit(literal_high_w(k, a)).op(INST_XORWF, vhi, W);
    else (negative ? a.bsf(reg(STATUSsym), 0) : a.bcf(reg(STATUSsym), 0)).movf(vhi, W);
    skip(a, reloc || !negative ? &act_t::bn_ahead : &act_t::bnn_ahead, [&](act_t &s) {
      s.emit(literal_w(k, s)).op(INST_SUBWF, vlo, W).emit(literal_high_w(k, s)).op(INST_SUBWFB, vhi, W);
    });
  } else {
    // k < v: Carry = the sign of v, the outcome when the signs differ.
    a.rlcf(vhi, W);
    if (reloc) a.emit(literal_high_w(k, a)).op(INST_XORWF, vhi, W);
    skip(a, reloc ? &act_t::bn_ahead : negative ? &act_t::bnc_ahead : &act_t::bc_ahead, [&](act_t &s) {
      s.movf(vlo, W).emit(sub_literal_w(k, s)).emit(literal_high_w(k, s)).op(INST_SUBFWB, vhi, W);
    });
  }
}

}  // namespace

void act_cmp16s(pcodell_t *p, int op, int acc_a, int acc_b, unsigned flags) {
  act_t a(p);
  const bool gt = op == CMP16_GT;
  opd_t left = operand(a.x(), acc_a), right = operand(a.y(), acc_b);
  opd_t &x = gt ? right : left, &y = gt ? left : right;

  if (x.acc == ACC_GCNST || y.acc == ACC_GCNST) {
    const bool k_is_y = y.acc == ACC_GCNST;
    const attrib_t &k = *(k_is_y ? y : x).r;
    ACT_ASSERT(k.GCNST.type != FLOAT_CONST, (k_is_y != gt) ? "R_GCNST.type != FLOAT_CONST"
                                                           : "L_GCNST.type != FLOAT_CONST");
    cmp16_t::join(a, acc_a, acc_b);
    constant(a, k, k_is_y ? x : y, k_is_y);
    a.done();
    return;
  }

  if (flags & S16_RIGHT_FIRST) a.join(a.y()).join(a.x());
  else cmp16_t::join(a, acc_a, acc_b);

  emitter_t e;
  e.both = x.banked() && y.banked();
  if (!e.both) {
    if (x.banked()) a.banksel(x.lo());
    if (y.banked()) a.banksel(y.lo());
  }
  if (!(flags & S16_LATE_PREP)) emitter_t::prepare(a, x);
  emitter_t::prepare(a, y);

  // Sign test: Carry = the sign of y; N = the signs differ.
  e.sign(a, INST_RLCF, y);
  if (flags & S16_SWAP_XOR) {
    e.sign(a, INST_MOVF, y);
    e.sign(a, INST_XORWF, x);
  } else {
    e.sign(a, INST_MOVF, x);
    e.sign(a, INST_XORWF, y);
  }

  // Equal signs: the borrow of x - y.
  skip(a, &act_t::bn_ahead, [&](act_t &s) {
    for (const opd_t *o : {&x, &y})
      if (!o->sx && o->acc == ACC_FSR0 && o->sign_reads == 1) s.subfsr(0, 1);  // left on the high byte
    if (!x.sx && x.acc == ACC_MARG) {
      // W = x.lo, with no borrow in.
      e.low(s, INST_MOVF, x);
      s.bsf(reg(STATUSsym), 0);
      e.low(s, INST_SUBFWB, y);
    } else {
      e.low(s, INST_MOVF, y);
      e.low(s, INST_SUBWF, x);
    }
    if (x.sx) {
      if (flags & S16_EARLY_STEP) e.step_high(s, y);
      e.made_high(s, x);
      if (!(flags & S16_EARLY_STEP)) e.step_high(s, y);
      e.high(s, INST_SUBFWB, y);
    } else {
      if (y.sx) {
        e.made_high(s, y);
      } else {
        e.step_high(s, y);
        e.high(s, INST_MOVF, y);
      }
      e.step_high(s, x);
      e.high(s, INST_SUBWFB, x);
    }
  });
  // Pops the stacked word's low byte on both paths.
  if ((!x.sx && x.acc == ACC_MARG) || (!y.sx && y.acc == ACC_MARG)) a.subfsr(1, 1);
  a.done();
}

void act_cmp16s_w(pcodell_t *p, int op, int acc_a, int acc_b, bool stored) {
  act_t a(p);
  const bool gt = op == CMP16_GT;
  const bool w_left = acc_a == ACC_W_ZE || acc_a == ACC_W_C;
  const bool w_is_x = w_left != gt;
  const bool carry = (w_left ? acc_a : acc_b) == ACC_W_C;
  const opd_t v = operand(w_left ? a.y() : a.x(), w_left ? acc_b : acc_a);
  cmp16_t::join(a, acc_a, acc_b);
  if (v.banked()) a.banksel(v.lo());
  const loc_t prodl = reg(PRODLsym), prodh = reg(PRODLsym) + 1, vlo = v.lo(), vhi = v.lo() + 1;
  // The high byte of the W value: Carry into PRODH, which leaves Carry clear on both paths.
  auto widen = [&] { a.clrf(prodh).bnc_ahead(2).incf(prodh, DEST_F); };
  auto high_w = [&](act_t &s) { carry ? s.movf(prodh, W) : s.movlw(0); };
  act_t sub(p);
  if (w_is_x) {
    // W < v: a negative v makes it false, Carry set from v's sign.
    if (carry) widen();
    a.movwf(prodl).rlcf(vhi, W);
    sub.movf(vlo, W).op(INST_SUBWF, prodl, W);
    high_w(sub);
    sub.op(INST_SUBFWB, vhi, W);
    a.bc_ahead(ovzk_asm_t::ovzk_words(sub.list) + 1);
  } else {
    // v < W: a negative v makes it true, Carry clear.
    if (stored) a.movwf(prodl);
    if (carry) widen();
    else a.bcf(reg(STATUSsym), 0);
    if (stored) sub.movf(prodl, W);
    sub.op(INST_SUBWF, vlo, W);
    high_w(sub);
    sub.op(INST_SUBWFB, vhi, W);
    a.btfbs_ahead(vhi, 7, v.banked(), ovzk_asm_t::ovzk_words(sub.list) + 1);
  }
  a.emit(sub.list);
  a.done();
}

void act_cmp16s_zero(pcodell_t *p, int op, int acc) {
  const bool left = op == CMP16_GT;
  const pcodell_t *leaf = left ? p->left : p->right;
  ACT_ASSERT(leaf->data.expr.cnst.value.int16 == 0, left ? "LEFT_CHILD(p)->data.expr.cnst.value.value.int16 == 0"
                                                         : "RIGHT_CHILD(p)->data.expr.cnst.value.value.int16 == 0");
  act_t a(p);
  const opd_t v = operand(a.x(), acc);
  a.join(*v.r);
  if (v.banked()) a.banksel(v.lo());
  a.rlcf(v.lo() + 1, W);
  a.done();
}
