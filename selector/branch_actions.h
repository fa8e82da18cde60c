// Post-order actions of jumps, conditional jumps and jumping code. A comparison leaves its
// outcome in one STATUS flag and names it by its class (bcarry, bncarry, bzero, bnzero); these
// families turn such flags into branches, relabel them under tests and negations, wire the
// jumping code of &&, || and ! (the labels come down from the pre-order and in-order actions),
// and build the OR chain of byte variables in W. Bound to rule numbers in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8, ACC_RAM16

struct pcodell_t;
struct ocode_t;
struct sym_t;

// Where a condition class leaves its outcome: the flag, and whether it holds when set or clear.
// A class and its complement on the same flag differ in bit 0 only.
enum : int {
  COND_CARRY = 0,   // bcarry: C set
  COND_NCARRY = 1,  // bncarry: C clear
  COND_ZERO = 2,    // bzero: Z set
  COND_NZERO = 3,   // bnzero: Z clear
};

// The flags' bits in STATUS.
enum : int {
  STATUS_C = 0,
  STATUS_Z = 2,
};

// The branch to `to` taken when a condition of the class holds (BC, BNC, BZ or BNZ); with
// cond ^ 1 the branch taken when it fails.
ocode_t *cond_branch(int cond, sym_t *to, long line, const char *file);

// No code of its own: the operand's code stands for the node (a test or negation of a
// condition, jumping code passed through, the OR chain as a condition).
void post_pass_code(pcodell_t *p);

void post_jump(pcodell_t *p);  // to the node's label
template <int Cond>
void post_if_cond(pcodell_t *p);  // the operand's code, then the branch taken when it holds
template <int Bit>
void post_flag_toggle(pcodell_t *p);  // the complementary class on the same flag
void post_if_logic(pcodell_t *p);     // jumping code, then its fall-through label
template <int Cond>
void post_logic_from_cond(pcodell_t *p);  // one branch, as the consumer's sense asks
void post_logic_second(pcodell_t *p);     // && and ||: the right operand after the left's code
void post_lor_first(pcodell_t *p);        // W := the byte the operand addresses
void post_lor_next(pcodell_t *p);         // W |= the variable named by the right operand's leaf

// ---- Conditions as 0/1 values ----------------------------------------------------------------
// 1 when the condition holds, 0 otherwise, zero-extended into the `width`-byte destination the
// parent chose (acc ACC_RAM8 for access RAM, ACC_RAM16 for banked, one BANKSEL for all bytes);
// width 1 with jumping code leaves the value in W. cond is a class COND_CARRY .. COND_NZERO, or
// COND_LOGIC for jumping code, whose labels the pre-order action made fresh.
enum : int { COND_LOGIC = 4 };
void act_cond_value(pcodell_t *p, int cond, int width, int acc);
template <int Cond, int Width, int Acc = ACC_RAM8>
void post_cond_value(pcodell_t *p) { act_cond_value(p, Cond, Width, Acc); }

extern template void post_if_cond<COND_CARRY>(pcodell_t *);
extern template void post_if_cond<COND_NCARRY>(pcodell_t *);
extern template void post_if_cond<COND_ZERO>(pcodell_t *);
extern template void post_if_cond<COND_NZERO>(pcodell_t *);
extern template void post_flag_toggle<STATUS_C>(pcodell_t *);
extern template void post_flag_toggle<STATUS_Z>(pcodell_t *);
extern template void post_logic_from_cond<COND_CARRY>(pcodell_t *);
extern template void post_logic_from_cond<COND_NCARRY>(pcodell_t *);
extern template void post_logic_from_cond<COND_ZERO>(pcodell_t *);
extern template void post_logic_from_cond<COND_NZERO>(pcodell_t *);
