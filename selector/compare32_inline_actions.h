// Post-order actions of the 24- and 32-bit ordered comparisons written out in line: a frame slot S
// against a value the long-compare routines cannot reach (pushed on the software stack, a general
// constant, a byte in W, a signed value in program memory), and the comparisons with a bare 0.
// Each leaves its outcome in the flag its condition class names and branches only within itself.
// Bound to rule numbers in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_MARG, ACC_GCNST, ACC_TBLPTR, ACC_W_SX

struct pcodell_t;

// a < b (or, with Gt, a > b tested as b < a) over N bytes, Signed or not, Carry clear when it
// holds. SKid is the kid that is the slot S; the other kid is of kind Other: ACC_MARG (N bytes on
// top of the software stack, popped), ACC_GCNST, ACC_W_ZE (a byte in W, zero-extended), ACC_W_SX
// (a byte in W, sign-extended) or ACC_TBLPTR (signed only; TBLPTR ends on the top byte).
// Row names a sequence particular to one rule (CMP_ROW_*).
enum : int {
  CMP_ROW_PLAIN,
  CMP_ROW_KEEP_W,     // the zero-extended byte stays in W for the first subtraction
  CMP_ROW_SIGN_HIGH,  // the sign of the extended byte is read from its high byte
};
void act_long_cmp_inline(pcodell_t *p, int n, bool is_signed, bool gt, int other, int skid, int row);
template <int N, bool Signed, bool Gt, int Other, int SKid, int Row = CMP_ROW_PLAIN>
void post_long_cmp_inline(pcodell_t *p) { act_long_cmp_inline(p, N, Signed, Gt, Other, SKid, Row); }

// A comparison of the N-byte operand (kid 0) with the constant 0, by what it then means. CnstKid
// is the side (0 left, 1 right) of the constant leaf, which must be 0.
enum : int {
  CMP_ZERO_NEVER,            // unsigned S < 0: bcarry, Carry cleared
  CMP_ZERO_NONZERO,          // unsigned 0 < S: bnzero, the OR of the bytes
  CMP_ZERO_NEGATIVE,         // signed S < 0: bcarry, the sign bit rotated into Carry
  CMP_ZERO_NEGATIVE_BANKED,  // signed V < 0, V banked: bnzero, the sign bit masked (no check)
};
void act_long_cmp_zero(pcodell_t *p, int n, int what, int cnst_kid);
template <int N, int What, int CnstKid>
void post_long_cmp_zero(pcodell_t *p) { act_long_cmp_zero(p, N, What, CnstKid); }
