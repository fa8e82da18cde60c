/*
 * Emits a byte x /= y or x %= y as one sequence: operand code, loads of AARGB0 and BARGB0, library
 * call, sign fix, move back. The node's opcode alone decides signedness and which result register
 * is read. The dst and src kinds decide only how operands are reached and in what order their code
 * is joined.
 */
#include "nonextended/cdiv8_actions.h"

#include <cstdint>

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "translate/pcodell.h"

void act_divmod8a(pcodell_t *p, int dst, int src, bool in_reg) {
  act_t a(p);
  const attrib_t &x = a.x();
  const bool is_signed = p->opcode == I_DIV8AS || p->opcode == I_MOD8AS;
  const bool remainder = p->opcode == I_MOD8AS || p->opcode == I_MOD8AU;
  const bool literal = src == DIVISOR_K || src == DIVISOR_K_NEG;
  const loc_t aarg = reg(AARGB0sym), barg = reg(BARGB0sym), rem = reg(REMB0sym), tablat = reg(TABLATsym);
  int k = 0;
  if (literal) {
    k = static_cast<uint8_t>(p->right->data.expr.cnst.value.int8);
    a.join(x);
  } else if (dst == ACC_FSR0 || dst == ACC_TBLPTR) {
    a.join(a.y()).join(x);  // the pointer is loaded last
  } else {
    a.join(x).join(a.y());
  }
  const attrib_t &y = literal ? x : a.y();  // a literal divisor has no record of its own

  a.movff(a.at(dst, x, 0, 1), aarg);
  if (src == DIVISOR_BARG) {
    // Must come after the dividend's load: with ACC_TBLPTR that load is a table read, which would
    // overwrite this copy in TABLAT.
    if (is_signed && remainder) a.movff(barg, tablat);
  } else if (literal) {
    a.emit(ovzkStoreLiteralF(BARGB0sym, 0, 0, INT_CONST, k, 0, 0, a.line, a.file));
  } else {
    a.movff(a.at(src, y, 0, 1), barg);
  }
  a.emit(ovzkCallKorlixvzk(is_signed ? FXD0808Ssym : FXD0808Usym, a.line, a.file));
  // The call keeps FSR0, FSR2, TBLPTR, TABLAT and the divisor's location, not W or BSR.
  if (is_signed && remainder && src != DIVISOR_K) {
    if (src == DIVISOR_K_NEG) {
      a.negf(rem);
    } else {
      if (src == ACC_RAM16) a.banksel(mem(y));
      const loc_t sign = src == DIVISOR_BARG ? tablat : a.at(src, y, 0, 1);
      // For -7 %= -2 the call leaves 1 and NEGF makes it -1; with bit 7 clear, NEGF is passed
      // over.
      a.btfbc_ahead(sign, 7, src == ACC_RAM16, 2).negf(rem);
    }
  }
  a.movff(remainder ? rem : aarg, a.at(dst, x, 0, 1, false)).written(dst, 0, 1);
  if (!in_reg) name_in_place(a.r(), dst, x);
  a.done();
}
