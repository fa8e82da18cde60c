/*
 * Turns wide compound assignments into calls of the ovzk emit routines, and writes out the
 * word-with-byte case itself. For the library forms the operation picks the routine, while the
 * kind of the right operand picks between its constant and its register or memory variant. The
 * result record is made to name the destination only when the value is to be found there.
 */
#include "nonextended/cwide_actions.h"

#include "codegen/genvzk-16.h"  // OVZK_SIGN_TESTED
#include "codegen/genvzk-24.h"
#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

void act_cw_library(pcodell_t *p, int op, bool is_signed, int n, int dacc, int yacc, int racc) {
  act_t a(p);
  cw_join(a, dacc);
  const routine_operand_t d = routine_operand(dacc, a.x());
  const int s = is_signed ? 1 : 0;
  if (yacc == ACC_ICNST) {
    const int32_t k = a.y().ivalue;
    if (op == CW_MUL) {
      a.emit(ovzkMULLongA_Iconst(n, d.sym, d.off, d.banked, k, a.line, a.file));
    } else if (op == CW_DIV) {
      a.emit(ovzkDIVLongA_Iconst(s, n, d.sym, d.off, d.banked, k, a.line, a.file));
    } else {
      // The parent's destination receives the remainder too.
      const bool copy = racc == ACC_RAM8 || racc == ACC_RAM16;
      // With any other racc a null symbol goes in and the result record is not read.
      a.emit(ovzkMODLongA_Iconst(s, n, copy ? a.r().sym : nullptr, copy ? a.r().offset : 0, racc == ACC_RAM16 ? 1 : 0,
                                 d.sym, d.off, d.banked, k, a.line, a.file));
    }
  } else {
    routine_operand_t y{nullptr, 0, 0};
    if (yacc == CW_AARG || yacc == CW_BARG)
      y.sym = yacc == CW_AARG ? ovzk_math_a(n) : ovzk_math_b(n);
    else
      y = routine_operand(yacc, a.y());
    if (op == CW_MUL)
      a.emit(ovzkMULLongA(n, d.sym, d.off, y.sym, y.off, a.line, a.file));
    else if (op == CW_DIV)
      a.emit(ovzkDIVLongA(s, n, d.sym, d.off, y.sym, y.off, a.line, a.file));
    else  // the remainder's sign fixed at run time from the divisor's
      a.emit(ovzkMODLongA(s, n, OVZK_SIGN_TESTED, d.sym, d.off, y.sym, y.off, a.line, a.file));
  }
  if (racc == CW_NONE) name_in_place(a.r(), dacc, a.x());
  a.done();
}

void post_cw_stk0_w_ze(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  const int cop = p->data.expr.cop;
  switch (cop) {
    // 0x12FF plus W = 1 gives low byte 0x00 with C set; MOVLW keeps C, so the high byte becomes
    // 0x13. POSTDEC2 brings FSR2 back to the low byte.
    case B_ADD: a.cop(cop, 0, reg(POSTINC2sym), DEST_F).movlw(0).addwfc(reg(POSTDEC2sym), DEST_F); break;
    case B_AND: a.cop(cop, 0, reg(POSTINC2sym), DEST_F).clrf(reg(POSTDEC2sym)); break;
    // The high byte stays as it is.
    case B_OR:
    // INDF2 leaves FSR2 unmoved, so there is no step to undo.
    case B_XOR: a.cop(cop, 0, reg(INDF2sym), DEST_F); break;
    default: _assert("0", "genvzk-arith-assign16", 147);
  }
  name_in_place(a.r(), ACC_STK0, a.x());
  a.done();
}
