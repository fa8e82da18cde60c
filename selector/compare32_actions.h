// Post-order actions of the 24- and 32-bit comparisons: the ordered comparisons through the
// long-compare routines, equality and tests against zero. Rows give the width N (3 or 4) and
// the operands' access kinds: ACC_RAM8, ACC_RAM16, ACC_STK, ACC_FSR0, ACC_TBLPTR, ACC_PAIR for
// a temporary or scratch value in access RAM (s32ram8, s24ram8), ACC_ICNST and ACC_GCNST for constants.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_PAIR

struct pcodell_t;
struct act_t;
struct attrib_t;
struct sym_t;


// Joins both operands' lists: a constant's first, one whose value a pointer or a temporary
// holds (ACC_FSR0, ACC_TBLPTR, ACC_PAIR) last, otherwise kid 0's first.
void join_long_operands(act_t &a, int acc0, int acc1);

// ---- Ordered comparisons, to bncarry ------------------------------------------------------------
// Carry clear when a < b (Gt: when a > b, tested as b < a); the routine by where the constant is.
void act_long_compare(pcodell_t *p, bool is_signed, int n, bool gt, int acc0, int acc1);
template <bool Signed, int N, bool Gt, int A, int B>
void post_long_compare(pcodell_t *p) { act_long_compare(p, Signed, N, Gt, A, B); }

// ---- Equality, to bzero ------------------------------------------------------------------------
// Through the routines; FsrFirst hands the FSR0 operand over as the first location.
void act_long_equal(pcodell_t *p, int n, int acc0, int acc1, bool fsr_first);
template <int N, int A, int B, bool FsrFirst = false>
void post_long_equal(pcodell_t *p) { act_long_equal(p, N, A, B, FsrFirst); }

// A frame slot against the value on the software-stack top (kid M), which is popped. The 32-bit
// form joins the stacked value's list last, the 24-bit one keeps kid order.
void act_long_equal_marg(pcodell_t *p, int n, int m);
template <int N, int M>
void post_long_equal_marg(pcodell_t *p) { act_long_equal_marg(p, N, M); }

// A frame slot against the byte in W (kid W, joined last) sign-extended (Signed) or
// zero-extended; the sign-extended form overwrites PRODH.
void act_long_equal_w(pcodell_t *p, int n, int w, bool is_signed);
template <int N, int W, bool Signed>
void post_long_equal_w(pcodell_t *p) { act_long_equal_w(p, N, W, Signed); }

// ---- Tests against zero, to bnzero -------------------------------------------------------------
// The OR of the n bytes in W; a value in program memory leaves TBLPTR on its last byte. A value
// in the math accumulator lies at Place (its record names no location).
void act_long_test(pcodell_t *p, int n, int acc, sym_t *place = nullptr);
template <int N, int X>
void post_long_test(pcodell_t *p) { act_long_test(p, N, X); }
template <int N, int X, sym_t **Place>
void post_long_test(pcodell_t *p) { act_long_test(p, N, X, *Place); }
