// Post-order actions of the byte compound divisions and remainders (x /= y, x %= y) through the
// math library: the dividend goes from the destination into AARGB0, the divisor into BARGB0, the
// node's operator picks FXD0808S or FXD0808U, and the quotient (AARGB0) or the remainder (REMB0)
// goes back into the destination. A signed remainder is negated when the divisor is negative: the
// routine leaves |A| mod |B| negated where the signs differ, and may leave |B| in BARGB0, so the
// divisor's sign is read from its own location, or from a copy in TABLAT.
//
// Destinations are of access kind ACC_RAM8, ACC_RAM16, ACC_STK0, ACC_STKW, ACC_FSR0 or ACC_TBLPTR
// (read with TBLRD*, written back with TBLWT* at the same TBLPTR). Each family is bound to its
// rules by one row in nonextended/bindings.h; the constant forms done in place are the shared
// post_byte8a_const (selector/compound_muldiv_actions.h).
#pragma once

struct pcodell_t;

// Divisors that lie in no location the family reads itself.
enum : int {
  DIVISOR_BARG = 100,  // already in BARGB0: the operand's list loads it
  DIVISOR_K,           // the rule's literal, its bit 7 clear
  DIVISOR_K_NEG,       // the rule's literal, its bit 7 set
};

// The destination of kind Dst divided by (I_DIV8AS, I_DIV8AU) or reduced modulo (I_MOD8AS,
// I_MOD8AU) the divisor of kind Src (DIVISOR_*, or ACC_RAM8, ACC_RAM16, ACC_STK0, ACC_STKW).
// InReg: the value is handed on in AARGB0 or REMB0 rather than named at the destination.
void act_divmod8a(pcodell_t *p, int dst, int src, bool in_reg);
template <int Dst, int Src, bool InReg = false>
void post_divmod8a(pcodell_t *p) { act_divmod8a(p, Dst, Src, InReg); }
