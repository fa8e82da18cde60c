// Post-order actions of the 16-bit right shifts (I_SHR16) and of the 16-bit shift assignments
// (I_SHL16A, I_SHR16A). Zeros always enter at the top, for signed values too.
//
// Constant counts are sequences chosen by the count and the operand's class: descriptor tables
// read by one emitter (shift16r_actions.cpp). Rows give the operand's kind S (the ACC_* kinds,
// ACC_MARG, ACC_W_ZE, ACC_IN_PLACE for an operand already computed into the destination) and the
// destination's kind D; N is the count the rule is written for (SH_MANY: 16 and more, or 8 and
// more for ACC_W_ZE).
#pragma once
#include "selector/assign_actions.h"  // ACC_W, ACC_W_ZE, ACC_IN_PLACE
#include "selector/main_actions.h"    // ACC_RAM8 .. ACC_TBLPTR, ACC_MARG, ACC_GCNST

struct pcodell_t;

enum : int { SH_MANY = 16 };

// x >> (count in W). Z: the count's code leaves Z set exactly for a zero count (a zero-tested
// loop); otherwise the loop enters at its decrement and leaves the value for counts 129 to 255.
void act_shr16_var(pcodell_t *p, int src, int dst, bool z);
template <int S, int D, bool Z>
void post_shr16_var(pcodell_t *p) { act_shr16_var(p, S, D, Z); }

// x >> N into a frame slot or RAM (D), the rule checking its count first.
void act_shr16_const(pcodell_t *p, int src, int dst, int n);
template <int S, int D, int N>
void post_shr16_const(pcodell_t *p) { act_shr16_const(p, S, D, N); }

// An access-RAM word shifted in place by any integer constant (a loop; nothing for 0).
void post_shr16_icnst_loop(pcodell_t *p);

// d <<= y, d >>= y through the shift-assignment routines: a variable (ACC_RAM8, ACC_RAM16; the
// result names it) or the value behind FSR0 or TBLPTR; the count Y in W (ACC_W), in a byte
// (ACC_RAM8, ACC_RAM16) or an integer constant (ACC_ICNST).
void act_shift16a_routine(pcodell_t *p, bool left, int dst, int count);
template <bool Left, int D, int Y>
void post_shift16a_routine(pcodell_t *p) { act_shift16a_routine(p, Left, D, Y); }

// d >>= 1 (banked) and d >>= 8 written out for a variable d of kind D.
void act_shr16a_ram_const(pcodell_t *p, int dst, int n);
template <int D, int N>
void post_shr16a_ram_const(pcodell_t *p) { act_shr16a_ram_const(p, D, N); }

// A frame-slot word shifted in place: by W (Z as for act_shr16_var) or by the constant N.
void act_shift16a_slot_var(pcodell_t *p, bool left, bool z);
template <bool Left, bool Z>
void post_shift16a_slot_var(pcodell_t *p) { act_shift16a_slot_var(p, Left, Z); }
void act_shift16a_slot_const(pcodell_t *p, bool left, int n);
template <bool Left, int N>
void post_shift16a_slot_const(pcodell_t *p) { act_shift16a_slot_const(p, Left, N); }
