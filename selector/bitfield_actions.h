// Post-order actions of bit-field values, tests, stores, increments and decrements.
//
// A field's byte is reached by access kind: ACC_RAM8 (access RAM), ACC_RAM16 (any bank, BANKSEL
// first), ACC_STK (frame slot), ACC_FSR0 (INDF0) or ACC_TBLPTR (TABLAT after TBLRD*, written
// back with TBLWT*). The records keep the field description in bit_pos, bit_width and
// bit_signed; a one-bit class may also be "negated": it reads as the inverted bit.
//
// Each family is bound to its rules by one row in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR

struct pcodell_t;

// `!` of a one-bit field: the kid's record seen negated, read as 0 or 1 whatever its sign.
void act_bitfield_not(pcodell_t *p);
inline void post_bitfield_not(pcodell_t *p) { act_bitfield_not(p); }

// A field of a structure at a fixed program-memory address: its address into TBLPTR (2 or 3
// bytes).
void act_bitfield_rom_address(pcodell_t *p, int n);
template <int N>
void post_bitfield_rom_address(pcodell_t *p) { act_bitfield_rom_address(p, N); }

// A one-bit field (or its negation) tested: Z clear when the bit is set (clear).
void act_bitfield_test(pcodell_t *p, int acc);
template <int Acc>
void post_bitfield_test(pcodell_t *p) { act_bitfield_test(p, Acc); }

// A one-bit field's value into W: 0 or 1, or 0 or 0xFF for a signed field; Negated reads the
// inverted bit.
void act_bitfield_bit_w(pcodell_t *p, int acc, bool negated);
template <int Acc, bool Negated = false>
void post_bitfield_bit_w(pcodell_t *p) { act_bitfield_bit_w(p, Acc, Negated); }

// A field's value into W, extended as its signedness says.
void act_bitfield_w(pcodell_t *p, int acc);
template <int Acc>
void post_bitfield_w(pcodell_t *p) { act_bitfield_w(p, Acc); }

// A one-bit field set from a constant: kid 1's ivalue, or the literal leaf for a frame slot.
// The result is the constant the field now holds.
void act_bitfield_set_one(pcodell_t *p, int acc);
template <int Acc>
void post_bitfield_set_one(pcodell_t *p) { act_bitfield_set_one(p, Acc); }

// A one-bit field (kid 0, of kind Dst) set from another one-bit field or from its negation
// (kid 1, of kind Src). The result is the source field, now equal to the destination.
void act_bitfield_copy_one(pcodell_t *p, int dst, int src, bool negate);
template <int Dst, int Src, bool Negate = false>
void post_bitfield_copy_one(pcodell_t *p) { act_bitfield_copy_one(p, Dst, Src, Negate); }

// A field of any width set from a constant: kid 1's ivalue, read-modify-write through W, or
// (Literal) the right child leaf, bit by bit. The result is the field's new value.
void act_bitfield_set_const(pcodell_t *p, int acc, bool literal);
template <int Acc, bool Literal = false>
void post_bitfield_set_const(pcodell_t *p) { act_bitfield_set_const(p, Acc, Literal); }

// A field of any width set from W; Value leaves the stored field value in W.
void act_bitfield_store_w(pcodell_t *p, int acc, bool value);
template <int Acc, bool Value>
void post_bitfield_store_w(pcodell_t *p) { act_bitfield_store_w(p, Acc, Value); }

// ++ and -- of a one-bit field: one toggle, as a statement or as a condition on the new or the
// old bit.
enum : int {
  TOGGLE_STMT,
  TOGGLE_NEW,
  TOGGLE_OLD,
};
void act_bitfield_toggle(pcodell_t *p, int acc, int cond);
template <int Acc, int Cond>
void post_bitfield_toggle(pcodell_t *p) { act_bitfield_toggle(p, Acc, Cond); }

// ++ and -- of a field of any width by Delta (1 or -1), modulo 2^w.
enum : int {
  STEP_PRE,   // W ends with the new value
  STEP_POST,  // W ends with the old value
  STEP_BARE,  // the pre form's code without its value
  STEP_OLD_AARG,  // the bare code, the old value left in AARGB0 first (the non-extended program)
};
void act_bitfield_step(pcodell_t *p, int acc, int delta, int form);
template <int Acc, int Delta, int Form>
void post_bitfield_step(pcodell_t *p) { act_bitfield_step(p, Acc, Delta, Form); }
