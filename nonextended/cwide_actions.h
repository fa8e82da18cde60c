// Post-order actions of the wider compound assignments that the non-extended program has of its
// own: the 24- and 32-bit *=, /= and %= through the math library, one emit-routine call each, and
// the word at FSR2 combined with a byte in W. The in-line and routine forms of +=, &=, |=, ^= and
// -= with frame-slot operands are the shared post_cw_bytes and post_cw_routine with the frame
// access kinds (selector/compound_wide_actions.h).
#pragma once
#include "selector/compound_wide_actions.h"  // CW_NONE
#include "selector/main_actions.h"           // ACC_RAM8 .. ACC_TBLPTR, ACC_STKW, ACC_ICNST

struct pcodell_t;

// The library operation of a compound assignment.
enum : int { CW_MUL, CW_DIV, CW_MOD };

// Operands already in the math registers: the A or the B registers of the width.
enum : int { CW_AARG = 96, CW_BARG };

// Where the value of the expression lies afterwards besides the destination: CW_NONE (in the
// destination, which a variable names in the result record), CW_REGS (in the math registers:
// the product, quotient or remainder; the record names nothing) or, for a remainder by a
// constant through a pointer, ACC_RAM8 or ACC_RAM16: the location the parent wrote into the
// result record receives it too.
enum : int { CW_REGS = -2 };

// The N-byte destination of kind D (ACC_RAM8, ACC_RAM16, ACC_FSR0, ACC_TBLPTR) *=, /= or %=
// (Op) the operand of kind Y (CW_AARG, CW_BARG, ACC_RAM16, ACC_STKW or ACC_ICNST, whose whole
// value word is passed). Signed selects the signed divide; the multiplies take no signedness.
void act_cw_library(pcodell_t *p, int op, bool is_signed, int n, int dacc, int yacc, int racc);
template <int Op, bool Signed, int N, int D, int Y, int R = CW_NONE>
void post_cw_library(pcodell_t *p) { act_cw_library(p, Op, Signed, N, D, Y, R); }

// The word at FSR2 itself combined with a byte in W whose high byte is zero: the sub-operator
// decides what the high byte needs (a carry, a clear, nothing).
void post_cw_stk0_w_ze(pcodell_t *p);
