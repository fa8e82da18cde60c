// Post-order actions of the 16-bit products, quotients and remainders through the math library:
// one operand is already in a register pair of the library (AARGB1 or BARGB1, +0 low, +1 high),
// the other is copied into the free pair, the routine is called, and the result stays in the
// registers (product AARGB3.., quotient AARGB1, remainder REMB1) or is stored. The compound
// assignments x *= y, x /= y and x %= y make one call of the library emit routines. Each family
// is bound to its rules by one row in nonextended/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_STKW, ACC_PAIR, ACC_ICNST

struct pcodell_t;
struct sym_t;

// What is done with the routine's result.
enum : int {
  LIB16_LEAVE,        // left in the registers for the parent
  LIB16_STORE,        // the quotient copied into the destination the parent chose
  LIB16_SIGNED_REM,   // the remainder negated when the divisor is negative, tested where it lies
};

// The operand of kid RegKid is in *Reg; the other one, of kind Y (ACC_RAM8, ACC_RAM16, ACC_STK0,
// ACC_STKW), is copied into the free pair. The copied operand's code runs first, so that the
// registers are loaded last. *Routine: the library routine.
void act_lib16(pcodell_t *p, sym_t *routine, int reg_kid, sym_t *reg, int yacc, int result);
template <sym_t **Routine, int RegKid, sym_t **Reg, int Y, int Result = LIB16_LEAVE>
void post_lib16(pcodell_t *p) { act_lib16(p, *Routine, RegKid, *Reg, Y, Result); }

// The value already computed into the destination (kind R) divided by (Mod false) or modulo the
// constant, in place; Signed: the operator's signedness.
void act_divmod16_const(pcodell_t *p, bool mod, bool is_signed, int racc);
template <bool Mod, bool Signed, int R>
void post_divmod16_const(pcodell_t *p) { act_divmod16_const(p, Mod, Signed, R); }

// The compound assignments.
enum : int { LIB16A_MUL, LIB16A_DIV, LIB16A_MOD };
// Op on the variable of kind D (ACC_RAM8, ACC_RAM16, ACC_FSR0, ACC_TBLPTR) with the operand of
// kind Y: ACC_PAIR for the library pair *YReg, ACC_RAM16 or ACC_ICNST. Named: the value of the
// expression is the variable, named in the result record; otherwise it stays in the registers
// or behind the pointer.
void act_lib16a(pcodell_t *p, int op, bool is_signed, int dacc, int yacc, sym_t *yreg, bool named);
template <int Op, bool Signed, int D, int Y, bool Named, sym_t **YReg = nullptr>
void post_lib16a(pcodell_t *p) { act_lib16a(p, Op, Signed, D, Y, YReg != nullptr ? *YReg : nullptr, Named); }
