// Post-order actions of the 16-, 24- and 32-bit compound assignments d op= y (I_cop16A ..
// I_cop32A with the node's sub-operator, I_SUB16A .. I_SUB32A) and the in-place products and
// quotients by fixed constants (I_MUL16AS, I_DIV16AU, I_MUL32AS, I_MUL32AU, I_DIV32AU).
//
// Rows give Sub (subtraction rather than the sub-operator), the byte count N (2, 3 or 4) and the
// access kinds of the destination D (ACC_RAM8, ACC_RAM16, ACC_STK, ACC_FSR0, ACC_TBLPTR) and the
// operand Y (those, ACC_ICNST, ACC_GCNST, ACC_W_ZE), and where the value goes on (R). Bytes
// change in place, low byte first; an operand's list runs first when the destination is reached
// through a pointer register, whose loading must come last.
#pragma once
#include "selector/assign_actions.h"  // ACC_W_ZE
#include "selector/main_actions.h"    // ACC_RAM8 .. ACC_TBLPTR, ACC_ICNST, ACC_GCNST

struct pcodell_t;
struct act_t;

// The operand lists of d op= y, the destination's (of kind dacc) last where it loads the pointer
// register it is reached through.
void cw_join(act_t &a, int dacc);

// Where a wide compound assignment through FSR0 or TBLPTR hands its value on: nowhere (a
// statement), or byte by byte to the result record's location, in access or banked RAM.
enum : int { CW_NONE = -1 };

// The landed n-byte routines: a variable or pointer destination with an operand in memory, behind
// a pointer register, or a constant. R: the result location's kind for 24/32-bit values reached
// through a pointer (CW_NONE for statements and for every other destination). A variable
// destination names itself in the result record.
void act_cw_routine(pcodell_t *p, bool sub, int n, int dacc, int yacc, int racc);
template <bool Sub, int N, int D, int Y, int R = CW_NONE>
void post_cw_routine(pcodell_t *p) { act_cw_routine(p, Sub, N, D, Y, R); }

// In line, byte by byte: load byte i of the operand into W, change byte i of the destination.
// Frame-slot destinations (every operand kind but the constant), frame-slot operands into a
// variable or through a pointer (with the result copied out, R, for 24/32 bits). A value at FSR2
// itself (ACC_STK0, operand or destination) is walked up and FSR2 brought back.
void act_cw_bytes(pcodell_t *p, bool sub, int n, int dacc, int yacc, int racc);
template <bool Sub, int N, int D, int Y, int R = CW_NONE>
void post_cw_bytes(pcodell_t *p) { act_cw_bytes(p, Sub, N, D, Y, R); }

// A frame-slot word with a byte in W whose high byte is built in PRODH: the carry (Sign false)
// or bit 7 of W spread (Sign true). Added (cop B_ADD only) or subtracted.
void act_cw_slot_prodh(pcodell_t *p, bool sub, bool sign);
template <bool Sub, bool Sign>
void post_cw_slot_prodh(pcodell_t *p) { act_cw_slot_prodh(p, Sub, Sign); }
// A frame-slot word plus W with the carry as its high byte (add), or and, or, xor with it.
void post_cw_slot_carry_add(pcodell_t *p);
void post_cw_slot_carry_logic(pcodell_t *p);
// A frame-slot word and, or, xor W sign-extended.
void post_cw_slot_sext_logic(pcodell_t *p);
// A frame-slot word plus or less the math argument on the software stack, which it pops.
void act_cw_slot_marg(pcodell_t *p, bool sub);
template <bool Sub>
void post_cw_slot_marg(pcodell_t *p) { act_cw_slot_marg(p, Sub); }
// And, or, xor with the stacked argument, its high byte first.
void post_cw_slot_marg_logic(pcodell_t *p);

// A banked 32-bit variable with a zero-extended banked operand of M bytes (1 or 2).
void act_cw_zero_extended(pcodell_t *p, int m);
template <int M>
void post_cw_zero_extended(pcodell_t *p) { act_cw_zero_extended(p, M); }

// In place by fixed constants: the word doubled Times times (1 or 2) and the word over 256; the
// 32-bit value negated, times 256 and over 256 (unsigned; D the destination's kind).
void act_cw_word_shl(pcodell_t *p, int times);
template <int Times>
void post_cw_word_shl(pcodell_t *p) { act_cw_word_shl(p, Times); }
void post_cw_word_div256(pcodell_t *p);
void post_cw_long_negate(pcodell_t *p);
void post_cw_long_mul256(pcodell_t *p);
void act_cw_long_div256(pcodell_t *p, int dacc);
template <int D>
void post_cw_long_div256(pcodell_t *p) { act_cw_long_div256(p, D); }
