// Post-order actions of the 8-bit divisions and remainders that the non-extended program makes
// through the math library: the dividend in AARGB0, the divisor in BARGB0, a call of FXD0808S
// or FXD0808U, the quotient left in AARGB0 and the remainder in REMB0. Each family is bound to
// its rules by one row in nonextended/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_STKW, ACC_IN_PLACE, ACC_ICNST

struct pcodell_t;

// What follows the call for a signed remainder.
enum : int {
  SIGN_NONE,    // nothing: a quotient, an unsigned remainder, a divisor known positive
  SIGN_TEST,    // REMB0 negated when bit 7 of the divisor is set, tested where the call left it
  SIGN_NEGATE,  // REMB0 negated: a divisor known negative
};

// Dividend (kid 0, kind A) by divisor (kid 1, kind B). A kind ACC_IN_PLACE is an operand its own
// code has loaded into its math register; that code is joined last, the other operand's first,
// and only the other operand is moved (A: ACC_RAM16, ACC_STK0 or ACC_STKW; B: also ACC_RAM8,
// ACC_FSR0, ACC_TBLPTR read by TBLRD*, ACC_TABLAT, or ACC_ICNST for the rule's literal leaf).
// The library leaves the divisor's own location intact, and TABLAT: the sign test reads the
// divisor there, never in BARGB0.
void act_div8_library(pcodell_t *p, int a, int b, bool is_signed, int sign);
template <int A, int B, bool Signed, int Sign = SIGN_NONE>
void post_div8_library(pcodell_t *p) { act_div8_library(p, A, B, Signed, Sign); }
