// Post-order actions of the 8-bit multiplications, and of the divisions and remainders by the
// few constants done in line. The product of two bytes is the hardware's (its low byte left in
// PRODL); products by powers of two and quotients by them are a mask and rotations of W. The
// constant of a rule is trusted to be the one the labeller admitted it for, except in the
// additions of W to itself, which check it first.
//
// Each family is bound to its rules by one row in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR, WORD_*

struct pcodell_t;


// W times the operand of kind M (ACC_RAM8, ACC_RAM16, ACC_STK, ACC_STK0, ACC_STKW or ACC_ICNST),
// which stands in the rule text after W when WFirst. The W operand's code comes last (as in
// act_w_byte); the product is in PRODL.
void act_mul8_product(pcodell_t *p, int m, bool w_first);
template <int M, bool WFirst>
void post_mul8_product(pcodell_t *p) { act_mul8_product(p, M, WFirst); }

// Multiplication or division by 1: no code; the result names the operand's location words.
void act_mul8_identity(pcodell_t *p, unsigned words);
template <unsigned Words>
void post_mul8_identity(pcodell_t *p) { act_mul8_identity(p, Words); }

// The byte x times -1 into the parent's destination r (ACC_RAM8 or ACC_RAM16): copied, then
// negated in place. r may be x itself.
void act_mul8_negate(pcodell_t *p, int dst);
template <int Dst>
void post_mul8_negate(pcodell_t *p) { act_mul8_negate(p, Dst); }

// W times 2^K, or times -2^K with Negated: a mask and rotations, then NEGF WREG.
void act_mul8_pow2(pcodell_t *p, int k, bool negated);
template <int K, bool Negated = false>
void post_mul8_pow2(pcodell_t *p) { act_mul8_pow2(p, K, Negated); }

// W times C (2, 4 or 0) by additions of W to itself or a clear; the constant, on the right
// when Right, is checked before anything is emitted.
void act_mul8_add(pcodell_t *p, int c, bool right);
template <int C, bool Right>
void post_mul8_add(pcodell_t *p) { act_mul8_add(p, C, Right); }

// Signed W divided by -1.
void post_div8_negate(pcodell_t *p);

// Unsigned W divided by 2^K: a mask and rotations, a logical shift right.
void act_div8_pow2(pcodell_t *p, int k);
template <int K>
void post_div8_pow2(pcodell_t *p) { act_div8_pow2(p, K); }

// A remainder that is always 0 (by 1, or signed by -1): the constant 0, the dividend's code kept.
void post_mod8_zero(pcodell_t *p);

// Unsigned W modulo the power of two on the right: ANDLW divisor - 1.
void post_mod8_pow2(pcodell_t *p);
// The mask that leaves a byte's remainder by the power of two c (1 to 128): c - 1.
int mod8_pow2_mask(int c);
