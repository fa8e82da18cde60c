#include "selector/compare16_signed_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;

// One operand of x < y: its record, its kind, whether a sign-extended byte.
struct opd_t {
  const attrib_t *r;
  int acc;
  bool sx;
  bool banked() const { return acc == ACC_RAM16; }
  loc_t lo() const { return acc == ACC_STK ? slot(*r) : mem(*r); }
  // The sign byte: the high byte, or the extended byte itself.
  loc_t sign() const { return sx ? lo() : lo() + 1; }
};

opd_t operand(const attrib_t &r, int kind) { return {&r, kind & ~SX16, (kind & SX16) != 0}; }

// Emits byte instructions with the banks they need: with one banked operand its BANKSEL comes
// first and serves throughout; with two, one comes before each access that changes operand.
struct emitter_t {
  act_t &a;
  const opd_t *last = nullptr;
  bool both = false;

  act_t &at(const opd_t &o) {
    if (both && o.banked() && last != &o) a.banksel(o.lo());
    if (o.banked()) last = &o;
    return a;
  }
  void op(int t, const opd_t &o, loc_t f) { at(o).op(t, f, W); }
  // W = the high byte of o.
  void load_hi(const opd_t &o) {
    if (!o.sx) return op(INST_MOVF, o, o.lo() + 1);
    a.movlw(0);
    at(o).btfbc_ahead(o.lo(), 7, o.banked(), 2);
    a.movlw(255);
  }
};

ocode_t *literal_w(const attrib_t &k, const act_t &a) {
  return ovzkLoadLiteralW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file);
}
ocode_t *literal_high_w(const attrib_t &k, const act_t &a) {
  return ovzkLoadLiteralHighW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file);
}
ocode_t *sub_literal_w(const attrib_t &k, const act_t &a) {
  return ovzkSubLiteralW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file);
}

// A branch over what `body` emits: the literal target counts the words emitted.
template <typename Branch, typename Body>
void skip(act_t &a, Branch branch, Body body) {
  act_t b(a.p);
  body(b);
  (a.*branch)(ovzk_asm_t::ovzk_words(b.list) + 1);
  a.emit(b.list);
}

bool joined_last(int acc) { return acc == ACC_PAIR; }

}  // namespace

void act_cmp16s(pcodell_t *p, int op, int acc_a, int acc_b, unsigned flags) {
  act_t a(p);
  const bool gt = op == CMP16_GT;
  const opd_t left = operand(a.x(), acc_a), right = operand(a.y(), acc_b);
  const opd_t &x = gt ? right : left, &y = gt ? left : right;

  if (x.acc == ACC_GCNST || y.acc == ACC_GCNST) {
    // The constant k against a memory operand v.
    const bool k_is_y = y.acc == ACC_GCNST;
    const attrib_t &k = *(k_is_y ? y : x).r;
    const opd_t &v = k_is_y ? x : y;
    ACT_ASSERT(k.GCNST.type != FLOAT_CONST, (k_is_y != gt) ? "R_GCNST.type != FLOAT_CONST"
                                                           : "L_GCNST.type != FLOAT_CONST");
    a.join(k).join(*v.r);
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
    a.done();
    return;
  }

  const opd_t &first = (flags & S16_RIGHT_FIRST) ? right : left, &second = (flags & S16_RIGHT_FIRST) ? left : right;
  if (joined_last(first.acc) && !joined_last(second.acc)) a.join(*second.r).join(*first.r);
  else a.join(*first.r).join(*second.r);

  emitter_t e{a};
  e.both = x.banked() && y.banked();
  if (!e.both) {
    if (x.banked()) a.banksel(x.lo());
    if (y.banked()) a.banksel(y.lo());
  }
  // Sign test: Carry = the sign of y; N = the signs differ.
  e.op(INST_RLCF, y, y.sign());
  if (flags & S16_SWAP_XOR) {
    e.op(INST_MOVF, y, y.sign());
    e.op(INST_XORWF, x, x.sign());
  } else {
    e.op(INST_MOVF, x, x.sign());
    e.op(INST_XORWF, y, y.sign());
  }
  // Equal signs: the borrow of x - y; a sign-extended x is subtracted from (form H2).
  act_t sub(p);
  emitter_t s{sub, e.last, e.both};
  s.op(INST_MOVF, y, y.lo());
  s.op(INST_SUBWF, x, x.lo());
  if (x.sx) {
    s.load_hi(x);
    s.op(INST_SUBFWB, y, y.lo() + 1);
  } else {
    s.load_hi(y);
    s.op(INST_SUBWFB, x, x.lo() + 1);
  }
  a.bn_ahead(ovzk_asm_t::ovzk_words(sub.list) + 1).emit(sub.list);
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
  a.rlcf(v.sign(), W);
  a.done();
}
