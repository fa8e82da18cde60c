// Post-order actions of the signed 8- and 16-bit comparisons of the non-extended program, which
// decide on the signs by a bit test of W (or of the operand) where the other program branches on
// the N flag. Each leaves its outcome in one STATUS flag; the row's condition class names which.
// Operands are variables of kind ACC_RAM8 or ACC_RAM16 (selector/main_actions.h).
#pragma once
#include "selector/compare8_actions.h"  // CMP_LT, CMP_GT

struct pcodell_t;

// Signed a < b (CMP_LT) or a > b (CMP_GT) of the byte a (kid 0, kind A) and W (kid 1), W kept in
// INDF1: with the signs different C takes the sign of the second operand of x < y, otherwise
// the borrow of x - y. bncarry.
void act_cmp8s_w_bit(pcodell_t *p, int op, int acc);
template <int Op, int A>
void post_cmp8s_w_bit(pcodell_t *p) { act_cmp8s_w_bit(p, Op, A); }

// Signed a < b or a > b of two 16-bit variables: the high bytes' exclusive or tested on bit 7,
// then either the sign of the second operand of x < y into C, or the borrow of x - y. With two
// banked operands a BANKSEL stands before each access that changes operand. bncarry.
void act_cmp16s_bit(pcodell_t *p, int op, int acc_a, int acc_b);
template <int Op, int A, int B>
void post_cmp16s_bit(pcodell_t *p) { act_cmp16s_bit(p, Op, A, B); }

// Signed a < (0:W) for a 16-bit variable a of kind A: a negative a is less; otherwise the borrow
// of a - W. bncarry.
void act_cmp16s_wze_bit(pcodell_t *p, int acc);
template <int A>
void post_cmp16s_wze_bit(pcodell_t *p) { act_cmp16s_wze_bit(p, A); }

// a < 0 for a 16-bit variable a of kind A and the rule's literal 0: bit 7 of the high byte
// masked into W. bnzero.
void act_negative16(pcodell_t *p, int acc);
template <int A>
void post_negative16(pcodell_t *p) { act_negative16(p, A); }
