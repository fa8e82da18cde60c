#include "nonextended/wide_actions.h"

#include "codegen/genvzk-32.h"
#include "codegen/genvzk.h"
#include "selector/action.h"

void act_wide_lib(pcodell_t *p, int op, bool is_signed, int n, int reg_kid, bool reg_b, int acc) {
  act_t a(p);
  const attrib_t &other = reg_kid == 0 ? a.y() : a.x();
  a.join(other).join(reg_kid == 0 ? a.x() : a.y());
  sym_t *reg = reg_b ? ovzk_math_b(n) : ovzk_math_a(n);
  const routine_operand_t x = routine_operand(acc, other);
  if (op == WIDE_MUL) {
    a.emit(ovzkMULLong(n, reg, 0, x.sym, x.off, a.line, a.file));
  } else {
    // The dividend is kid 0 whichever operand the register holds.
    sym_t *asym = reg_kid == 0 ? reg : x.sym, *bsym = reg_kid == 0 ? x.sym : reg;
    const int aoff = reg_kid == 0 ? 0 : x.off, boff = reg_kid == 0 ? x.off : 0;
    a.emit(op == WIDE_DIV ? ovzkDIVLong(is_signed, n, asym, aoff, bsym, boff, a.line, a.file)
                          : ovzkMODLong(is_signed, n, asym, aoff, bsym, boff, a.line, a.file));
  }
  a.done();
}

void act_wide_const(pcodell_t *p, int op, bool is_signed, int n, int const_kid, bool banked) {
  act_t a(p);
  a.join(a.y()).join(a.x());
  const attrib_t &r = a.r();
  const int32_t k = (const_kid == 0 ? a.x() : a.y()).ivalue;
  const int s = is_signed ? 1 : 0, b = banked ? 1 : 0;
  if (op == WIDE_MUL)
    a.emit(ovzkMULLongA_Iconst(n, r.sym, r.offset, b, k, a.line, a.file));
  else if (op == WIDE_DIV)
    a.emit(ovzkDIVLongA_Iconst(s, n, r.sym, r.offset, b, k, a.line, a.file));
  else
    a.emit(ovzkMODLongA_Iconst(s, n, nullptr, 0, 0, r.sym, r.offset, b, k, a.line, a.file));
  a.done();
}

namespace {

// A general constant's four bytes (an integer's ivalue when the record is an icnst) into reg.
ocode_t *s_literal_into(sym_t *reg, const attrib_t &k, bool integer, const act_t &a) {
  if (integer) return ovzkLoadLiteral32(reg, 0, 0, INT_CONST, k.ivalue, 0, a.line, a.file);
  return ovzkLoadLiteral32(reg, 0, 0, k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file);
}

}  // namespace

void act_wide_by_literal(pcodell_t *p, sym_t *routine, bool negate_if_negative) {
  act_t a(p);
  a.join(a.y()).join(a.x());
  // The signed remainder's rule takes an integer constant, the others a general one.
  a.emit(s_literal_into(BARGB3sym, a.y(), negate_if_negative, a));
  a.emit(ovzkCallKorlixvzk(routine, a.line, a.file));
  // The library's remainder has the sign of the dividend's and the divisor's signs combined.
  if (negate_if_negative && a.y().ivalue < 0) a.emit(ovzkNegateLong(4, REMB3sym, 0, 0, a.line, a.file));
  a.done();
}

void post_wide_literal_mod(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  a.emit(s_literal_into(AARGB3sym, a.x(), false, a));
  a.emit(ovzkCallKorlixvzk(FXD3232Usym, a.line, a.file));
  a.done();
}
