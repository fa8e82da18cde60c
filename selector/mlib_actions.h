// Post-order actions of the run-time library's multiply, divide and modulo, and the calling
// sequence that the floating-point actions share: the right operand pushed on the software stack
// first, the left one on top of it, a CALL of the routine, the result left where the right
// operand began (FSR1 just past it) and taken off again by the consumer. No temporaries are
// saved around the call and nothing is reloaded after it: the routines keep FSR0, FSR2 and
// TBLPTR (the integer ones TABLAT and BSR too).
#pragma once

struct pcodell_t;
struct sym_t;
struct act_t;
struct attrib_t;

// ---- The calling sequence, for families of their own ----
void lib_call(act_t &a, sym_t *routine);
// n bytes of the variable v of access kind acc (ACC_RAM8, ACC_RAM16, ACC_STK, ACC_FSR0,
// ACC_TBLPTR) pushed low byte first; FSR0 or TBLPTR ends on the high byte.
void lib_push(act_t &a, int acc, const attrib_t &v, int n);
// The n-byte result on top of the stack popped into v, high byte first: FSR1 ends where the
// result began, FSR0 or TBLPTR back on v's low byte, W holding the low byte for a frame slot.
void lib_pop(act_t &a, int acc, const attrib_t &v, int n);

// ---- Operations: margN op margN ----
// Kid 1's list (the right operand), kid 0's list, the call.
void act_lib_binary(pcodell_t *p, sym_t *routine);
template <sym_t **Routine>
void post_lib_binary(pcodell_t *p) { act_lib_binary(p, *Routine); }
// One operand: its list, the call (the result replaces it).
void act_lib_unary(pcodell_t *p, sym_t *routine);
template <sym_t **Routine>
void post_lib_unary(pcodell_t *p) { act_lib_unary(p, *Routine); }

// ---- Results taken off the stack ----
// Thrown away.
void act_lib_discard(pcodell_t *p, int n);
template <int N>
void post_lib_discard(pcodell_t *p) { act_lib_discard(p, N); }
// A byte into W.
void post_lib_wreg(pcodell_t *p);
// Into the destination the parent wrote into the own record: RAM (ACC_RAM16) or a frame slot
// (ACC_STK).
void act_lib_result(pcodell_t *p, int acc, int n);
template <int Acc, int N>
void post_lib_result(pcodell_t *p) { act_lib_result(p, Acc, N); }

// ---- Compound assignment: v op= y ----
// v (kid 0, of access kind acc) pushed over y (kid 1), the routine called, the result popped
// into v; the record names v afterwards where v has a place of its own.
void act_lib_compound(pcodell_t *p, int acc, int n, sym_t *routine);
template <int Acc, int N, sym_t **Routine>
void post_lib_compound(pcodell_t *p) { act_lib_compound(p, Acc, N, *Routine); }
// A bit-field of a byte in access RAM, any bank, behind FSR0 or in program memory: the field's
// value (sign-extended for the signed routines, whatever the field says) is the dividend, the
// result goes back into the field's bits only, the rest of the byte unchanged.
void act_lib_bitfield(pcodell_t *p, int acc, sym_t *routine, bool is_signed);
template <int Acc, sym_t **Routine, bool Signed>
void post_lib_bitfield(pcodell_t *p) { act_lib_bitfield(p, Acc, *Routine, Signed); }
