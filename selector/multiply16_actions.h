// Post-order actions of the 16-bit products and quotients done in line, each tied to its
// constant: the general product of two banked words, any constant in place on the destination,
// negation (-1), doubling and quadrupling, a zero-extended byte doubled, halved or multiplied
// by a byte constant in PROD, and the low byte of a quotient by 256. The labeller admits each
// rule only for its constant. Signed and unsigned operators share every family. Each family is
// bound to its rules by one row in selector/bindings.h.
#pragma once
#include "selector/assign_actions.h"  // ACC_W_ZE, ACC_IN_PLACE
#include "selector/main_actions.h"    // ACC_RAM8 .. ACC_TBLPTR

struct ocode_t;
struct pcodell_t;
struct sym_t;

// x * y of two banked words into the banked destination, through ovzkMul16.
void post_mul16_words(pcodell_t *p);

// The value, already computed into the destination (kind R), changed in place by the integer
// constant operand (cut to 16 bits, sign-extended) through an emit routine; the constant's code
// runs first.
using word_const_emit_t = ocode_t *(*)(int is_signed, sym_t *dsym, int doff, int dbanked, int k, long line,
                                       const char *file);
void act_word_const(pcodell_t *p, int racc, int is_signed, word_const_emit_t emit);
// Times the constant through ovzkMUL16A_Iconst.
void act_mul16_const(pcodell_t *p, int racc);
template <int R>
void post_mul16_const(pcodell_t *p) { act_mul16_const(p, R); }

// Times -1: Src ACC_IN_PLACE (already in the destination) or a slot, ACC_STK, ACC_STK0 or
// ACC_STKW (copied from the slot first).
void act_mul16_negate(pcodell_t *p, int src, int racc);
template <int Src, int R>
void post_mul16_negate(pcodell_t *p) { act_mul16_negate(p, Src, R); }

// Times 2 or 4 (Shifts 1 or 2), in place.
void act_mul16_shift(pcodell_t *p, int shifts, int racc);
template <int Shifts, int R>
void post_mul16_shift(pcodell_t *p) { act_mul16_shift(p, Shifts, R); }

// A zero-extended byte (Src ACC_W_ZE, a slot or ACC_FSR0) times 2 into the destination.
void act_mul16_byte_double(pcodell_t *p, int src, int racc);
template <int Src, int R>
void post_mul16_byte_double(pcodell_t *p) { act_mul16_byte_double(p, Src, R); }

// The byte in W times a constant below 256 into PROD.
void post_mul16_byte_prod(pcodell_t *p);

// The byte in W halved into the destination.
void act_div16_byte_half(pcodell_t *p, int racc);
template <int R>
void post_div16_byte_half(pcodell_t *p) { act_div16_byte_half(p, R); }

// The low byte of a quotient by 256 is the dividend's high byte, where it lies (Acc the kind of
// the dividend): no code. For a signed dividend that is the floor of the quotient.
void act_div16_high_byte(pcodell_t *p, int acc);
template <int Acc>
void post_div16_high_byte(pcodell_t *p) { act_div16_high_byte(p, Acc); }
