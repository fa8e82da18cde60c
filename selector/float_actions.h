// Post-order actions of floating-point work. There is no floating-point instruction: each
// action calls a run-time routine with its operands on the software stack (pushed by the
// library operand classes, the right operand first so that the left one lies on top) and
// leaves the result there, in W for a comparison, or pops it back into a variable.
#pragma once

struct pcodell_t;
struct sym_t;

// A conversion: the kid's list pushes the operand, the routine replaces it by the result.
void act_float_unary(pcodell_t *p, sym_t *routine);
template <sym_t **Routine>
void post_float_unary(pcodell_t *p) { act_float_unary(p, *Routine); }

// An operation or a comparison of two floats: the right list, the left list, the call.
void act_float_binary(pcodell_t *p, sym_t *routine);
template <sym_t **Routine>
void post_float_binary(pcodell_t *p) { act_float_binary(p, *Routine); }

// A float as a condition: compared equal to 0.0 and the answer inverted into Z.
void post_float_test(pcodell_t *p);

// `v op= y` for a float v of access kind acc (ACC_RAM8, ACC_RAM16, ACC_STK, ACC_FSR0,
// ACC_TBLPTR): v pushed over y, the routine called, the result popped into v.
void act_float_compound(pcodell_t *p, int acc, sym_t *routine);
template <int Acc, sym_t **Routine>
void post_float_compound(pcodell_t *p) { act_float_compound(p, Acc, *Routine); }

// ++ and -- of a float: v pushed over 1.0. A pre form and a statement emit the same code (only
// the pre form names v in its record); a post form with its value copies v's old value into the
// destination its parent wrote into the record while pushing it.
enum : int { FLOAT_PRE, FLOAT_STMT, FLOAT_POST_VALUE };
void act_float_step(pcodell_t *p, int acc, sym_t *routine, int form);
template <int Acc, sym_t **Routine, int Form>
void post_float_step(pcodell_t *p) { act_float_step(p, Acc, *Routine, Form); }
