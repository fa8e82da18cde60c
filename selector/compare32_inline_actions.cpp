#include "selector/compare32_inline_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "selector/assign_actions.h"  // ACC_W_ZE
#include "selector/branch_actions.h"  // STATUS_C
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;

// The records of a list: a literal branch target counts them.
int count(const ocode_t *list) {
  int c = 0;
  for (; list != nullptr; list = list->next) ++c;
  return c;
}

// One comparison x - y of a slot S with the other operand O; the byte steps below emit it.
struct cmp_t {
  act_t &a;
  int n;
  bool is_signed;
  int other;
  int row;
  const attrib_t &o;  // O's record
  loc_t s;            // byte 0 of S
  bool s_is_x;
  // Bytes of a stacked O still below FSR1: all of them, or one fewer once the signed sign step
  // has stepped FSR1 onto the top byte.
  int below;

  int top() const { return n - 1; }
  // A byte from W is parked in PRODL; PRODL+1 (PRODH) stands for each byte it is extended by.
  loc_t prodl(int i) const { return reg(PRODLsym) + (i == 0 ? 0 : 1); }
  bool negative_k() const { return (static_cast<uint32_t>(o.GCNST.value) >> (8 * n - 1)) & 1; }

  // W := byte i of O (byte 0 of a byte in W: already there unless it was parked in PRODL).
  void load_o(act_t &e, int i) const {
    switch (other) {
      case ACC_MARG:
        if (i == below) {
          e.movf(reg(INDF1sym), W);
        } else {
          e.movlw(i - below);
          e.movf(reg(PLUSW1sym), W);
        }
        break;
      case ACC_GCNST: e.emit(load_gconst_byte(o, i, e)); break;
      case ACC_W_ZE:
        if (i > 0)
          e.movlw(0);
        else if (parked())
          e.movf(prodl(0), W);
        break;
      case ACC_W_SX: e.movf(prodl(i), W); break;
      case ACC_TBLPTR:
        table_read(e, i);
        e.movf(reg(TABLATsym), W);
        break;
    }
  }
  bool parked() const { return other == ACC_W_SX || (other == ACC_W_ZE && is_signed && row != CMP_ROW_KEEP_W); }
  // Byte i of a value in program memory into TABLAT, TBLPTR moving on except past the top byte.
  void table_read(act_t &e, int i) const {
    if (i < top())
      e.tblrd_postinc();
    else
      e.tblrd();
  }
  void rewind_table(act_t &e) const {
    for (int i = 0; i < top(); ++i) e.tblrd_postdec();
  }

  // x - y from byte 0 up, results to W only; Carry is clear at the end exactly when x < y.
  ocode_t *subtraction() const {
    act_t e(a.p);
    if (s_is_x) {
      if (other == ACC_TBLPTR) rewind_table(e);
      for (int i = 0; i < n; ++i) {
        load_o(e, i);
        e.op(i == 0 ? INST_SUBWF : INST_SUBWFB, s + i, W);
      }
      return e.list;
    }
    // Byte 0 of x = O.
    switch (other) {
      case ACC_GCNST:
        e.movf(s, W);
        e.emit(ovzkSubLiteralW(o.GCNST.type, ovzk_gconst_value(o.GCNST), o.GCNST.offset, e.line, e.file));
        break;
      case ACC_TBLPTR:
        e.movf(s, W);
        rewind_table(e);
        table_read(e, 0);
        e.op(INST_SUBWF, reg(TABLATsym), W);
        break;
      default:
        if (parked()) {
          e.movf(s, W);
          e.op(INST_SUBWF, prodl(0), W);
        } else {
          load_o(e, 0);
          e.bsf(reg(STATUSsym), STATUS_C);
          e.op(INST_SUBFWB, s, W);
        }
    }
    for (int i = 1; i < n; ++i) {
      if (other == ACC_TBLPTR) {
        e.movf(s + i, W);
        table_read(e, i);
        e.op(INST_SUBWFB, reg(TABLATsym), W);
      } else {
        load_o(e, i);
        e.op(INST_SUBFWB, s + i, W);
      }
    }
    return e.list;
  }

  // Carry := the sign of y, then a branch past the subtraction (m records on) when the signs
  // differ: x < y is then exactly "y is not negative", which Carry already says.
  void sign_step(long m) const {
    const loc_t st = s + top();
    switch (other) {
      case ACC_MARG:
        a.subfsr(1, 1);
        a.rlcf(s_is_x ? reg(INDF1sym) : st, W);
        a.movf(st, W).op(INST_XORWF, reg(INDF1sym), W).bn_ahead(m);
        break;
      case ACC_TBLPTR:
        if (s_is_x) {
          for (int i = 0; i < top(); ++i) a.tblrd_preinc();
          a.rlcf(reg(TABLATsym), W);
          a.movf(st, W).op(INST_XORWF, reg(TABLATsym), W);
        } else {
          a.rlcf(st, W);
          for (int i = 0; i < top(); ++i) a.tblrd_preinc();
          a.movf(reg(TABLATsym), W).op(INST_XORWF, st, W);
        }
        a.bn_ahead(m);
        break;
      case ACC_W_SX: {
        const loc_t sign = prodl(row == CMP_ROW_SIGN_HIGH ? 1 : 0);
        a.movwf(prodl(0)).clrf(prodl(1)).btfbc_ahead(prodl(0), 7, false, 2).setf(prodl(1));
        a.rlcf(s_is_x ? sign : st, W);
        a.movf(st, W).op(INST_XORWF, sign, W).bn_ahead(m);
        break;
      }
      case ACC_GCNST: {
        const bool address = o.GCNST.type != INT_CONST;
        if (s_is_x) {
          if (address) {
            a.emit(load_gconst_byte(o, top(), a)).rlcf(reg(WREGsym), W);
            a.emit(load_gconst_byte(o, top(), a)).op(INST_XORWF, st, W).bn_ahead(m);
          } else if (negative_k()) {
            a.bsf(reg(STATUSsym), STATUS_C).movf(st, W).bnn_ahead(m);
          } else {
            a.bcf(reg(STATUSsym), STATUS_C).movf(st, W).bn_ahead(m);
          }
        } else {
          a.rlcf(st, W);
          if (address)
            a.emit(load_gconst_byte(o, top(), a)).op(INST_XORWF, st, W).bn_ahead(m);
          else if (negative_k())
            a.bnc_ahead(m);
          else
            a.bc_ahead(m);
        }
        break;
      }
      case ACC_W_ZE:
        // O is never negative: a negative S decides at once.
        if (parked()) a.movwf(prodl(0));
        if (!s_is_x) {
          a.rlcf(st, W).bc_ahead(m);
        } else if (n == 4) {
          a.bcf(reg(STATUSsym), STATUS_C).btfbs_ahead(st, 7, false, m);
        } else {
          a.bcf(reg(STATUSsym), STATUS_C).movf(st, W).bn_ahead(m);
        }
        break;
    }
  }
};

}  // namespace

void act_long_cmp_inline(pcodell_t *p, int n, bool is_signed, bool gt, int other, int skid, int row) {
  act_t a(p);
  const attrib_t &sk = skid == 0 ? a.x() : a.y();
  const attrib_t &o = skid == 0 ? a.y() : a.x();
  // A constant's list first, the stack, W or TBLPTR operand's last.
  if (other == ACC_GCNST) {
    if (skid == 0)
      ACT_ASSERT(o.GCNST.type != FLOAT_CONST, "R_GCNST.type != FLOAT_CONST");
    else
      ACT_ASSERT(o.GCNST.type != FLOAT_CONST, "L_GCNST.type != FLOAT_CONST");
    a.join(o).join(sk);
  } else {
    a.join(sk).join(o);
  }
  // a < b is x < y with x = a; a > b is b < a.
  const bool s_is_x = (skid == 0) != gt;
  const int below = other == ACC_MARG && is_signed ? n - 1 : n;
  const cmp_t c{a, n, is_signed, other, row, o, slot(sk), s_is_x, below};
  // The sign step's branch skips the whole subtraction, landing on the pop or past the end.
  ocode_t *sub = c.subtraction();
  if (is_signed) c.sign_step(count(sub) + 1);
  a.emit(sub);
  if (other == ACC_MARG) a.subfsr(1, below);
  a.done();
}

void act_long_cmp_zero(pcodell_t *p, int n, int what, int cnst_kid) {
  act_t a(p);
  const attrib_t &v = a.x();
  a.join(v);
  if (what != CMP_ZERO_NEGATIVE_BANKED) {
    const pcodell_t *k = cnst_kid == 0 ? p->left : p->right;
    const int32_t value = n == 3 ? k->data.expr.cnst.value.int24 : k->data.expr.cnst.value.int32;
    static const char *const kText[2][2] = {
        {"LEFT_CHILD(p)->data.expr.cnst.value.value.int24 == 0", "RIGHT_CHILD(p)->data.expr.cnst.value.value.int24 == 0"},
        {"LEFT_CHILD(p)->data.expr.cnst.value.value.int32 == 0", "RIGHT_CHILD(p)->data.expr.cnst.value.value.int32 == 0"}};
    ACT_ASSERT(value == 0, kText[n == 4][cnst_kid]);
  }
  const loc_t s = slot(v);
  switch (what) {
    case CMP_ZERO_NEVER: a.bcf(reg(STATUSsym), STATUS_C); break;
    case CMP_ZERO_NONZERO:
      a.movf(s, W);
      for (int i = 1; i < n; ++i) a.op(INST_IORWF, s + i, W);
      break;
    case CMP_ZERO_NEGATIVE: a.rlcf(s + (n - 1), W); break;
    default:
      a.banksel(mem(v)).movlw(0x80).op(INST_ANDWF, mem(v) + (n - 1), W);
  }
  a.done();
}
