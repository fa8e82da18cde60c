// Post-order actions of the 16-bit commutative operator (add, and, or, exclusive or) with a
// constant or stacked operand into RAM, and with any operand into a frame slot.
//
// Low byte first, then the high byte with op_hi (ADDWFC for an add, whose carry nothing between
// the two bytes touches). A frame-slot result that is also the operand combined is updated in
// place. Operand kinds: ACC_RAM8 (PRODH:PRODL included), ACC_RAM16, ACC_STK, ACC_FSR0,
// ACC_TBLPTR, ACC_MARG, ACC_GCNST, and ACC_IN_PLACE for a value already computed into the
// result. Each family is bound to its rules by one row in selector/bindings.h.
#pragma once
#include "selector/arithmetic16_actions.h"  // COP_ANY .. COP_AND_XOR
#include "selector/assign_actions.h"  // ACC_IN_PLACE
#include "selector/main_actions.h"    // ACC_RAM8 .. ACC_GCNST, W_CARRY, W_ZERO

struct pcodell_t;

// Which side of the rule text an operand or a literal leaf stands on.
enum : int { SIDE_LEFT, SIDE_RIGHT };


// The low byte of a two-operand row, as the steps that reach its operands; the high byte is
// derived from them (cop16_steps). A row lists up to four steps.
enum : unsigned {
  STEP_END,
  STEP_TBLRD,   // TBLRD*+ for the operand in program memory (TBLRD*- for the high byte)
  STEP_LOAD_X,  // operand 1 into W
  STEP_LOAD_Y,  // operand 2 into W
  STEP_OP_X,    // op_lo with operand 1, then the store
  STEP_OP_Y,    // op_lo with operand 2, then the store
};
constexpr unsigned steps(unsigned a, unsigned b = STEP_END, unsigned c = STEP_END, unsigned d = STEP_END) {
  return a | b << 4 | c << 8 | d << 12;
}

// A general constant (kid K) with the other operand, of kind Src (ACC_RAM8, ACC_RAM16 or
// ACC_IN_PLACE), into the RAM destination Dst (ACC_RAM8 or ACC_RAM16); the constant's code first.
void act_cop16_gconst_ram(pcodell_t *p, int dst, int src, int k);
template <int Dst, int Src, int K>
void post_cop16_gconst_ram(pcodell_t *p) { act_cop16_gconst_ram(p, Dst, Src, K); }

// Two operands of kinds X and Y into Dst (ACC_RAM8, ACC_RAM16 or ACC_STK): the code of kid First
// first, then the low byte by Steps and the high byte derived from them. A banked operand or
// destination has its bank selected once, before everything.
void act_cop16_steps(pcodell_t *p, int dst, int x, int y, int first, unsigned steps);
template <int Dst, int X, int Y, int First, unsigned Steps>
void post_cop16_steps(pcodell_t *p) { act_cop16_steps(p, Dst, X, Y, First, Steps); }

// Operand (kind Src) plus the literal 1 on side Lit into Dst: INCF, then the carry into the
// high byte. ACC_IN_PLACE: the operand was computed into the destination.
void act_cop16_inc(pcodell_t *p, int dst, int src, int lit);
template <int Dst, int Src, int Lit>
void post_cop16_inc(pcodell_t *p) { act_cop16_inc(p, Dst, Src, Lit); }

// The destination, computed in place, and-ed with 0xFFFF: nothing to do.
void post_cop16_and_all_ones(pcodell_t *p);

// A general constant (kid 0) added to W with a zero high byte, into Dst (ACC_RAM8, ACC_RAM16).
// Checked: the sub-operator is checked as B_ADD.
void act_cop16_gconst_plus_wze(pcodell_t *p, int dst, bool checked);
template <int Dst, bool Checked>
void post_cop16_gconst_plus_wze(pcodell_t *p) { act_cop16_gconst_plus_wze(p, Dst, Checked); }

// The stacked argument with a general constant on side K, into the frame slot; kid 0's code first.
void act_cop16_marg_gconst(pcodell_t *p, int k);
template <int K>
void post_cop16_marg_gconst(pcodell_t *p) { act_cop16_marg_gconst(p, K); }

// Two banked operands into the frame slot: three bank selections.
void post_cop16_banked_pair(pcodell_t *p);
// Two frame slots into a frame slot, in place into either where it is one of them.
void post_cop16_slot_pair(pcodell_t *p);

// W with the high byte Wc (W_ZERO or W_CARRY) and the other operand of kind M (ACC_RAM8,
// ACC_RAM16, ACC_STK or ACC_MARG) on side Side, into the frame slot, for the sub-operators of
// Group; the other operand's code first, W's last.
void act_cop16_w_slot(pcodell_t *p, int wc, int m, int side, int group);
template <int Wc, int M, int Side, int Group = COP_ANY>
void post_cop16_w_slot(pcodell_t *p) { act_cop16_w_slot(p, Wc, M, Side, Group); }
