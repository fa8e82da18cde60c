// Post-order actions of the byte compound multiplications, and of the compound divisions and
// remainders by the constants done in place. A product by a variable is the hardware's, its
// low byte moved from PRODL into the destination; the constant forms are in-place shifts, a
// negation, an and-mask or a clear of the destination byte. The constant of a rule is trusted
// to be the one the labeller admitted it for.
//
// Destinations are of access kind ACC_RAM8, ACC_RAM16, ACC_STK, ACC_FSR0 or ACC_TBLPTR (a byte
// of program memory: read into TABLAT, changed there, written back with TBLWT*); the constant
// forms also take the frame slots ACC_STK0 and ACC_STKW (a slot at an offset copied into INDF1
// and back where the change needs W). Each family is bound to its rules by one row in
// selector/bindings.h or nonextended/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR

struct pcodell_t;

// The destination byte of kind Dst times the operand of kind Src (ACC_W for W, which then
// stands second and its code comes last; otherwise a variable or slot loaded into W, whose code
// comes before the pointer's). InProdl: the value is handed on in PRODL rather than named at
// the destination.
void act_mul8a_product(pcodell_t *p, int dst, int src, bool in_prodl);
template <int Dst, int Src, bool InProdl = false>
void post_mul8a_product(pcodell_t *p) { act_mul8a_product(p, Dst, Src, InProdl); }

// What a constant right operand does to the destination byte in place.
enum : int {
  BYTE8A_SHL,      // a left shift by log2(c)
  BYTE8A_NEG_SHL,  // negated, then a left shift by log2(-c)
  BYTE8A_SHR,      // a right shift by log2(c), zeros coming in
  BYTE8A_MASK,     // anded with c - 1
  BYTE8A_CLEAR,    // cleared: the value is the constant 0 (an icnst result with this code)
  BYTE8A_KEEP,     // unchanged, not even read
  BYTE8A_NEG,      // negated (divided by -1), W left alone
};

// The destination byte of kind Dst changed as Form says.
void act_byte8a_const(pcodell_t *p, int form, int dst);
template <int Form, int Dst>
void post_byte8a_const(pcodell_t *p) { act_byte8a_const(p, Form, Dst); }
