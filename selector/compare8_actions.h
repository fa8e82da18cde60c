// Post-order actions of the 8-bit comparisons: signed and unsigned < and >, equality and the
// truth test. Each leaves its outcome in one STATUS flag; the row's condition class
// (selector/branch_actions.h) names which.
//
// One model of a byte operand serves every family here: its kind (Acc) tells where the byte is
// read, what must run first, and where its code is joined.
//   ACC_RAM8       access RAM at sym+offset
//   ACC_RAM16      banked RAM at sym+offset: BANKSEL first
//   ACC_STK        the frame slot [offset]
//   ACC_STK0       INDF2, the byte at FSR2
//   ACC_STKW       PLUSW2 after MOVLW of the offset; against W, W waits in PRODL
//   ACC_PAIR       a register byte (PRODL, TABLAT) at sym+offset that other code overwrites
//   ACC_MARG       the byte on top of the software stack: SUBFSR 1,1 first, then INDF1
//   ACC_FSR0       INDF0
//   ACC_TBLPTR     TABLAT: TBLRD* first
//   ACC_W          W (the signed forms keep it in INDF1, the byte at FSR1, which is scratch)
//   ACC_GCNST      a general constant: the low byte of an integer or of an address
// A kid whose value lives in a register, on the stack top or behind a pointer has its code
// joined last, since the other kid's code would destroy it; otherwise in rule order. Every
// sequence destroys W.
#pragma once
#include "selector/assign_actions.h"  // ACC_W
#include "selector/main_actions.h"    // ACC_RAM8 .. ACC_TBLPTR, ACC_MARG, ACC_GCNST, ACC_PAIR

struct pcodell_t;

// The operator: x < y is tested, x the first operand for CMP_LT and the second for CMP_GT.
// CMP_EQ takes the constant or the memory byte as x, so that W, if any, is y.
enum : int { CMP_LT, CMP_GT, CMP_EQ };

// Row flags of the signed family.
enum : unsigned {
  CMP_SWAP_SIGN = 1,  // the sign test loads the first operand and XORs the second; a table
                      // read then stands after the first instruction
};

// Signed x < y of kinds A and B (kids 0 and 1): neither in W (the sign test, then the borrow),
// one in W (kept in INDF1), or one a general constant with the other a frame slot. bncarry.
void act_cmp8s(pcodell_t *p, int op, int a, int b, unsigned flags);
template <int Op, int A, int B, unsigned Flags = 0>
void post_cmp8s(pcodell_t *p) { act_cmp8s(p, Op, A, B, Flags); }

// Unsigned x < y, or equality, of kinds A and B: one subtraction, the borrow in C (bncarry) or
// the difference's zero in Z (bzero).
void act_cmp8u(pcodell_t *p, int op, int a, int b);
template <int Op, int A, int B>
void post_cmp8u(pcodell_t *p) { act_cmp8u(p, Op, A, B); }

// A comparison with the rule's literal leaf (no kid), or a truth test: the one operand kid of
// kind Acc and a short sequence.
enum : int {
  K_SIGN,      // RLCF v,W: C = the sign of v
  K_SIGN_AND,  // MOVLW 0x80; ANDWF v,W: Z clear when v is negative
  K_POSITIVE,  // C clear when v > 0 (signed)
  K_NEVER,     // C cleared: a condition that never holds
  K_NONZERO,   // Z clear when v is not 0
  K_ONE,       // DECF v,W: Z set when v is 1
};
// Row flags: which literal the action checks before it emits anything (the labeller offers the
// rule only for it), on which side, spelled as the failure message gives it.
enum : unsigned {
  K_CHECK_LEFT = 1,
  K_CHECK_RIGHT = 2,
  K_TIGHT = 4,  // "==" without spaces in the message
};
void act_cmp8_leaf(pcodell_t *p, int form, int acc, unsigned check);
template <int Form, int Acc, unsigned Check = 0>
void post_cmp8_leaf(pcodell_t *p) { act_cmp8_leaf(p, Form, Acc, Check); }
