#include "nonextended/arith16_library_actions.h"

#include <cstdint>

#include "codegen/genvzk-16.h"
#include "codegen/genvzk.h"
#include "selector/action.h"
#include "selector/multiply16_actions.h"

void act_lib16(pcodell_t *p, sym_t *routine, int reg_kid, sym_t *regsym, int yacc, int result) {
  act_t a(p);
  const attrib_t &y = reg_kid == 0 ? a.y() : a.x();
  a.join(y).join(reg_kid == 0 ? a.x() : a.y());
  const attrib_t pair = register_record(regsym == AARGB1sym ? BARGB1sym : AARGB1sym);
  const bool srem = result == LIB16_SIGNED_REM;
  if (srem && reg_kid == 0 && yacc == ACC_STK0) {
    // FSR2 stays on the divisor's high byte across the call: the sign test steps it back.
    a.movff(reg(POSTINC2sym), mem(pair)).movff(reg(INDF2sym), mem(pair) + 1);
  } else {
    a.move(2, yacc, y, ACC_RAM8, pair);
  }
  // A divisor that came in BARGB1 is tested in a copy: the routine may leave |divisor| there.
  if (srem && reg_kid == 1) a.movff(reg(BARGB1sym) + 1, reg(TABLATsym));
  a.emit(ovzkCallKorlixvzk(routine, a.line, a.file));
  if (result == LIB16_STORE) a.emit(ovzkMOV16(a.r().sym, a.r().offset, AARGB1sym, 0, a.line, a.file));
  if (srem) {
    // The routine's remainder has the sign of dividend xor divisor: a negative divisor flips it.
    loc_t sign = reg(TABLATsym);
    bool banked = false;
    if (reg_kid == 0) {
      switch (yacc) {
        case ACC_STK0: sign = reg(POSTDEC2sym); break;
        case ACC_STKW: sign = a.stkw(y.offset + 1); break;
        case ACC_RAM16:
          a.banksel(mem(y));
          banked = true;
          sign = mem(y) + 1;
          break;
        default: sign = mem(y) + 1;
      }
    }
    ocode_t *negate = ovzkNegate16(REMB1sym, 0, 0, a.line, a.file);
    a.btfbc_ahead(sign, 7, banked, ovzk_asm_t::ovzk_words(negate) + 1);
    a.emit(negate);
  }
  a.done();
}

void act_divmod16_const(pcodell_t *p, bool mod, bool is_signed, int racc) {
  act_word_const(p, racc, is_signed ? 1 : 0, mod ? ovzkMOD16A_Iconst : ovzkDIV16A_Iconst);
}

void act_lib16a(pcodell_t *p, int op, bool is_signed, int dacc, int yacc, sym_t *yreg, bool named) {
  act_t a(p);
  // The code that leaves the variable's address in the pointer runs last.
  if (dacc == ACC_FSR0 || dacc == ACC_TBLPTR)
    a.join(a.y()).join(a.x());
  else
    a.join(a.x()).join(a.y());
  const routine_operand_t d = routine_operand(dacc, a.x());
  const int s = is_signed ? 1 : 0;
  if (yacc == ACC_ICNST) {
    const int k = static_cast<int16_t>(a.y().ivalue);
    switch (op) {
      case LIB16A_MUL: a.emit(ovzkMUL16A_Iconst(d.sym, d.off, d.banked, k, a.line, a.file)); break;
      case LIB16A_DIV: a.emit(ovzkDIV16A_Iconst(s, d.sym, d.off, d.banked, k, a.line, a.file)); break;
      default: a.emit(ovzkMOD16A_Iconst(s, d.sym, d.off, d.banked, k, a.line, a.file));
    }
  } else {
    sym_t *ysym = yacc == ACC_PAIR ? yreg : a.y().sym;
    const int yoff = yacc == ACC_PAIR ? 0 : a.y().offset;
    switch (op) {
      case LIB16A_MUL: a.emit(ovzkMUL16A(d.sym, d.off, ysym, yoff, a.line, a.file)); break;
      case LIB16A_DIV: a.emit(ovzkDIV16A(s, d.sym, d.off, ysym, yoff, a.line, a.file)); break;
      default: a.emit(ovzkMOD16A(s, OVZK_SIGN_TESTED, d.sym, d.off, ysym, yoff, a.line, a.file));
    }
  }
  if (named) name_in_place(a.r(), dacc, a.x());
  a.done();
}
