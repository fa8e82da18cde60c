// Post-order actions of 24- and 32-bit multiply, divide and modulo through the math library:
// between a value already in the math registers and a variable or frame slot, in place in a
// destination by an integer constant, and with a constant loaded straight into the other
// operand's registers. The emit routines (codegen/genvzk-24.h) load what is not in its register
// yet and fix a signed remainder's sign. Each family is bound to its rules by one row in
// nonextended/bindings.h.
#pragma once
#include "selector/attrib.h"

struct pcodell_t;
struct sym_t;

enum : int { WIDE_MUL, WIDE_DIV, WIDE_MOD };

// A (RegB false) or B (RegB true) of width n times, divided or taken modulo by the operand of
// access kind acc (ACC_RAM16 or ACC_STKW); RegKid is the register operand's kid. The dividend
// is kid 0. The other operand's list comes first, so that nothing runs between the register
// operand's producer and the call.
void act_wide_lib(pcodell_t *p, int op, bool is_signed, int n, int reg_kid, bool reg_b, int acc);
template <int Op, bool Signed, int N, int RegKid, bool RegB, int Acc>
void post_wide_lib(pcodell_t *p) { act_wide_lib(p, Op, Signed, N, RegKid, RegB, Acc); }

// The destination, where the operand has been computed, multiplied, divided or taken modulo by
// the constant kid ConstKid in place; banked selects the destination's bank.
void act_wide_const(pcodell_t *p, int op, bool is_signed, int n, int const_kid, bool banked);
template <int Op, bool Signed, int N, int ConstKid, bool Banked>
void post_wide_const(pcodell_t *p) { act_wide_const(p, Op, Signed, N, ConstKid, Banked); }

// A 32-bit operand computed into A (kid 0) by the general constant (kid 1) loaded into B, through
// the routine; a signed remainder by a negative constant is negated after the call.
void act_wide_by_literal(pcodell_t *p, sym_t *routine, bool negate_if_negative);
template <sym_t **Routine, bool NegateIfNegative = false>
void post_wide_by_literal(pcodell_t *p) { act_wide_by_literal(p, *Routine, NegateIfNegative); }
// The general constant (kid 0) into A, modulo the operand computed into B (kid 1), unsigned.
void post_wide_literal_mod(pcodell_t *p);

// Where an operand is to be computed: straight into a math register.
template <sym_t **Reg>
void pre_reg_to_kid0(pcodell_t *) {
  kid_attrib(0).sym = *Reg;
  kid_attrib(0).offset = 0;
}
template <sym_t **Reg>
void in_reg_to_kid1(pcodell_t *) {
  kid_attrib(1).sym = *Reg;
  kid_attrib(1).offset = 0;
}
