// Post-order actions of byte compound assignments to a frame slot at an offset, which only the
// non-extended grammar has: the slot is reached through PLUSW2 with its offset in W, while the
// operand needs W too, so the slot's byte is copied into the scratch byte INDF1, changed there
// and copied back. Each family is bound to its rules by one row in nonextended/bindings.h.
#pragma once

struct pcodell_t;

// What is done to the copy in INDF1.
enum : int {
  CMPD8_COP,      // the node's sub-operator (B_ADD .. B_XOR) with the operand
  CMPD8_SUB,      // minus the operand
  CMPD8_MUL,      // times the operand: the product's low byte goes back from PRODL
  CMPD8_SHL,      // times a power of two: shifted left in place
  CMPD8_NEG_SHL,  // times the negation of a power of two: negated, then shifted left
};

// The slot at kid 0's offset changed as Op says, with the operand (kid 1) of access kind Src
// (ACC_RAM8, ACC_RAM16, ACC_STK0, ACC_STKW, ACC_FSR0, ACC_TBLPTR) loaded into W, or with the
// constant right child for the shifts. InProdl: the value is handed on in PRODL and the result
// record names nothing; otherwise it names the slot's offset.
void act_cmpd8_slot(pcodell_t *p, int op, int src, bool in_prodl);
template <int Op, int Src, bool InProdl = false>
void post_cmpd8_slot(pcodell_t *p) { act_cmpd8_slot(p, Op, Src, InProdl); }
template <int Op>
void post_cmpd8_slot_const(pcodell_t *p) { act_cmpd8_slot(p, Op, -1, false); }
