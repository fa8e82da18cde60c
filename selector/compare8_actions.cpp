#include "selector/compare8_actions.h"

#include <string>

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;

// ---- The byte-operand model ---------------------------------------------------------------------

// A kid whose value other code would destroy: its code runs last, right before the sequence.
bool joined_last(int acc) {
  return acc == ACC_W || acc == ACC_MARG || acc == ACC_FSR0 || acc == ACC_TBLPTR || acc == ACC_PAIR;
}

// Kid 0's and kid 1's code, the one that must stay intact joined last.
void join_kids(act_t &a, int acc0, int acc1) {
  if (joined_last(acc0) && !joined_last(acc1))
    a.join(a.y()).join(a.x());
  else
    a.join(a.x()).join(a.y());
}

// What must run before the byte can be read: the bank, the pop, the table read.
void prepare(act_t &a, int acc, const attrib_t &x) {
  if (acc == ACC_RAM16) a.banksel(mem(x));
  if (acc == ACC_MARG) a.subfsr(1, 1);
  if (acc == ACC_TBLPTR) a.tblrd();
  if (acc == ACC_STKW && x.offset != 0) a.movlw(x.offset & 0xFF);
}

// Where the byte is read once prepared.
loc_t byte_at(int acc, const attrib_t &x) {
  if (acc == ACC_MARG || acc == ACC_W) return reg(INDF1sym);
  return act_t::byte_of(acc, x);
}


// The operands of x < y: kid indices and kinds.
struct xy_t {
  int x, y;  // kid 0 or 1
  int ax, ay;
};
xy_t roles(int op, int a, int b) {
  if (op == CMP_GT) return {1, 0, b, a};
  return {0, 1, a, b};
}

}  // namespace

// ---- Signed -------------------------------------------------------------------------------------

void act_cmp8s(pcodell_t *p, int op, int acc_a, int acc_b, unsigned flags) {
  act_t a(p);
  const xy_t r = roles(op, acc_a, acc_b);
  const attrib_t &x = kid_attrib(r.x), &y = kid_attrib(r.y);
  const loc_t lx = byte_at(r.ax, x), ly = byte_at(r.ay, y);

  if (r.ax == ACC_GCNST || r.ay == ACC_GCNST) {
    // The constant k against a frame slot v.
    const bool k_is_y = r.ay == ACC_GCNST;
    const attrib_t &k = k_is_y ? y : x;
    const loc_t v = k_is_y ? lx : ly;
    ACT_ASSERT(k.GCNST.type != FLOAT_CONST, (k_is_y == (r.y == 1)) ? "R_GCNST.type != FLOAT_CONST"
                                                                   : "L_GCNST.type != FLOAT_CONST");
    a.join(a.x()).join(a.y());
    if (k.GCNST.type == RELOC_CONST) {
      // The address's sign is known only at run time.
      if (k_is_y) a.emit(literal_w(k, a)).rlcf(reg(WREGsym), W);
      else a.rlcf(v, W);
      a.emit(literal_w(k, a)).op(INST_XORWF, v, W);
      skip(a, &act_t::bn_ahead, [&](act_t &s) {
        if (k_is_y) s.emit(literal_w(k, s)).op(INST_SUBWF, v, W);
        else s.movf(v, W).emit(sub_literal_w(k, s));
      });
    } else {
      const bool negative = (k.GCNST.value & 0x80) != 0;
      if (k_is_y) {
        // With the signs different, x < k exactly when k is not negative.
        if (negative) a.bsf(reg(STATUSsym), 0);
        else a.bcf(reg(STATUSsym), 0);
        a.movf(v, W);
        skip(a, negative ? &act_t::bnn_ahead : &act_t::bn_ahead,
             [&](act_t &s) { s.emit(literal_w(k, s)).op(INST_SUBWF, v, W); });
      } else {
        a.rlcf(v, W);
        skip(a, negative ? &act_t::bnc_ahead : &act_t::bc_ahead,
             [&](act_t &s) { s.movf(v, W).emit(sub_literal_w(k, s)); });
      }
    }
    a.done();
    return;
  }

  join_kids(a, acc_a, acc_b);
  if (r.ax == ACC_W || r.ay == ACC_W) {
    // W kept in INDF1; o is the other operand.
    const bool w_is_x = r.ax == ACC_W;
    const attrib_t &o = w_is_x ? y : x;
    const int ao = w_is_x ? r.ay : r.ax;
    prepare(a, ao, o);
    a.movwf(reg(INDF1sym)).op(INST_XORWF, byte_at(ao, o), W);
    // Signs equal: on to the subtraction; different: C = the sign of y, and past it.
    act_t sub(p);
    sub.movf(ly, W).op(INST_SUBWF, lx, W);
    skip(a, &act_t::bnn_ahead, [&](act_t &s) { s.rlcf(ly, W).bra_ahead(ovzk_asm_t::ovzk_words(sub.list) + 1); });
    a.emit(sub.list);
    a.done();
    return;
  }

  // Neither in W: the sign test, then the borrow of x - y.
  const attrib_t &ka = a.x(), &kb = a.y();
  const bool swap = (flags & CMP_SWAP_SIGN) != 0;
  const bool late_read = swap && acc_a == ACC_TBLPTR;
  if (!late_read) {
    prepare(a, acc_a, ka);
    prepare(a, acc_b, kb);
  }
  a.rlcf(ly, W);
  if (late_read) a.tblrd();
  const loc_t la = byte_at(acc_a, ka), lb = byte_at(acc_b, kb);
  a.movf(swap ? la : lb, W).op(INST_XORWF, swap ? lb : la, W);
  skip(a, &act_t::bn_ahead, [&](act_t &s) { s.movf(ly, W).op(INST_SUBWF, lx, W); });
  a.done();
}

// ---- Unsigned and equality ----------------------------------------------------------------------

void act_cmp8u(pcodell_t *p, int op, int acc_a, int acc_b) {
  act_t a(p);
  xy_t r = roles(op, acc_a, acc_b);
  // Equality is symmetric: W goes to y, a constant to x.
  if (op == CMP_EQ && (r.ax == ACC_W || r.ay == ACC_GCNST)) r = roles(CMP_GT, acc_a, acc_b);
  const attrib_t &x = kid_attrib(r.x), &y = kid_attrib(r.y);
  // A float against W stops in the literal routine; against memory, here.
  if (acc_b == ACC_GCNST && acc_a != ACC_W) ACT_ASSERT(a.y().GCNST.type != FLOAT_CONST, "R_GCNST.type != FLOAT_CONST");
  if (acc_a == ACC_GCNST && acc_b != ACC_W) ACT_ASSERT(a.x().GCNST.type != FLOAT_CONST, "L_GCNST.type != FLOAT_CONST");

  join_kids(a, acc_a, acc_b);
  if (r.ax == ACC_STKW && r.ay == ACC_W) {
    // W waits in PRODL while it carries the slot's offset.
    VRC_ASSERT(op != CMP_GT);
    const loc_t prodl = reg(PRODLsym);
    a.movwf(prodl);
    if (op == CMP_LT)
      a.movff(a.stkw(x.offset), prodl + 1).movf(prodl, W).op(INST_SUBWF, prodl + 1, W);
    else
      a.movf(a.stkw(x.offset), W).op(INST_SUBWF, prodl, W);
    a.done();
    return;
  }
  prepare(a, acc_a, a.x());
  prepare(a, acc_b, a.y());
  const loc_t lx = byte_at(r.ax, x), ly = byte_at(r.ay, y);
  if (r.ax == ACC_GCNST) {
    if (r.ay != ACC_W) a.movf(ly, W);
    a.emit(sub_literal_w(x, a));
  } else if (r.ax == ACC_W) {
    // W - y with no borrow in: the carry is set first.
    a.bsf(reg(STATUSsym), 0).op(INST_SUBFWB, ly, W);
  } else {
    if (r.ay == ACC_GCNST) a.emit(literal_w(y, a));
    else if (r.ay != ACC_W) a.movf(ly, W);
    a.op(INST_SUBWF, lx, W);
  }
  a.done();
}

// ---- The literal leaf forms and the truth test --------------------------------------------------

void act_cmp8_leaf(pcodell_t *p, int form, int acc, unsigned check) {
  if (check != 0) {
    const bool left = (check & K_CHECK_LEFT) != 0;
    const int want = form == K_ONE ? 1 : 0;
    const std::string text = std::string(left ? "LEFT_CHILD(p)" : "RIGHT_CHILD(p)") +
                             "->data.expr.cnst.value.value.int8" + ((check & K_TIGHT) ? "==" : " == ") +
                             std::to_string(want);
    const pcodell_t *leaf = left ? p->left : p->right;
    ACT_ASSERT(leaf->data.expr.cnst.value.int8 == want, text.c_str());
  }
  act_t a(p);
  const attrib_t &v = a.x();
  a.join(v);
  prepare(a, acc, v);
  const loc_t f = byte_at(acc, v);
  switch (form) {
    case K_SIGN: a.rlcf(f, W); break;
    case K_SIGN_AND: a.movlw(0x80).op(INST_ANDWF, f, W); break;
    case K_POSITIVE:
      // A negative v leaves C set; otherwise 0 - v borrows exactly when v is not 0.
      a.rlcf(f, W);
      skip(a, &act_t::bc_ahead, [&](act_t &s) { s.movf(f, W).sublw(0); });
      break;
    case K_NEVER: a.bcf(reg(STATUSsym), 0); break;
    case K_NONZERO:
      if (acc == ACC_W) a.iorlw(0);
      else a.movf(f, W);
      break;
    case K_ONE: a.op(INST_DECF, f, W); break;
  }
  a.done();
}
