// Post-order actions of the 16-bit signed comparisons x < y (and A > B as B < A): a sign test
// that settles differing signs in Carry, then, for equal signs, the borrow of x - y. Every form
// leaves x < y in Carry clear (bncarry) except the tests against 0, which leave the sign of the
// operand in Carry (bcarry).
//
// A 16-bit operand is of kind ACC_RAM8, ACC_RAM16, ACC_STK, ACC_PAIR (PRODH:PRODL and the like),
// ACC_FSR0 (behind FSR0: high byte first for the sign, then stepped back), ACC_TBLPTR (in program
// memory: TBLRD+* for the sign, then back to the low byte), ACC_MARG (on the software stack: popped
// once for the sign, once at the end on both paths) or ACC_GCNST. A sign-extended byte sx(kind)
// (sx(ACC_W): W kept in PRODL) is its own sign and low byte; its high byte is made in W only for
// the subtraction. Kinds, the byte model and the join order are those of compare16_actions.h;
// the sign test reaches a word behind a pointer or on the stack high byte first, so those
// accesses are this file's.
#pragma once
#include "selector/compare16_actions.h"  // sx(), the join order

struct pcodell_t;

// The operator: CMP16_LT tests kid 0 < kid 1, CMP16_GT tests kid 1 < kid 0.
enum : int { CMP16_LT, CMP16_GT };

// Row flags.
enum : unsigned {
  S16_SWAP_XOR = 1,     // the sign test loads y's sign byte and XORs x's (the bank of y serves)
  S16_RIGHT_FIRST = 2,  // the right operand's code is joined first
  S16_LATE_PREP = 4,    // x's pop or table read stands right before its first use, not first
  S16_EARLY_STEP = 8,   // y's table step back to the high byte precedes x's made high byte
};

// The sign-test builder over two operands: the sign known for an integer constant, tested at
// run time for an address, compared by XOR for two memory operands.
void act_cmp16s(pcodell_t *p, int op, int a, int b, unsigned flags);
template <int Op, int A, int B, unsigned Flags = 0>
void post_cmp16s(pcodell_t *p) { act_cmp16s(p, Op, A, B, Flags); }

// A value in W (ACC_W_ZE: 0..255, ACC_W_C: 0..511 with Carry as bit 8, never negative) against a
// frame slot or banked variable of kind Acc: only the memory operand's sign is tested. With
// Stored, W goes to PRODL first even when it is y.
void act_cmp16s_w(pcodell_t *p, int op, int a, int b, bool stored);
template <int Op, int A, int B, bool Stored = false>
void post_cmp16s_w(pcodell_t *p) { act_cmp16s_w(p, Op, A, B, Stored); }

// v < 0 (CMP16_LT, the rule's literal on the right) or 0 > v (CMP16_GT, on the left): the sign of
// the operand of kind Acc in Carry, after a check that the literal is 0.
void act_cmp16s_zero(pcodell_t *p, int op, int acc);
template <int Op, int Acc>
void post_cmp16s_zero(pcodell_t *p) { act_cmp16s_zero(p, Op, Acc); }
