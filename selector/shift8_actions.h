// Post-order actions of the byte shifts (<< and >> by a count byte or a constant, into W or
// PRODL or in place), of the bit-field shift-assignments and of the byte complement.
//
// Shifts are logical, signed or not: zeros come in. W shifted by a count byte counts a copy of
// the count down to 0, so a count of 8 or more gives 0; a byte shifted in place by the count in
// W takes it modulo 8. Each family is bound to its rules by one row in selector/bindings.h.
#pragma once
#include "selector/assign_actions.h"  // ACC_W
#include "selector/main_actions.h"    // ACC_RAM8 .. ACC_TBLPTR, ACC_PAIR

struct pcodell_t;

// The direction of a shift.
enum : int { SH_LEFT, SH_RIGHT };

// W shifted by a count byte. The value (kind Val) is ACC_W, or a byte ACC_RAM8 or ACC_RAM16
// loaded into W; the count (kind Cnt) is ACC_W (the count computed into W too: it waits in a
// temporary), a variable ACC_RAM8 or ACC_RAM16 or a byte behind FSR0 (copied to the scratch byte
// INDF1), a byte of program memory (counted in TABLAT) or ACC_PAIR, a scratch register counted
// down itself.
void act_shift8_w_by_byte(pcodell_t *p, int dir, int val, int cnt);
template <int Dir, int Val, int Cnt>
void post_shift8_w_by_byte(pcodell_t *p) { act_shift8_w_by_byte(p, Dir, Val, Cnt); }

// A frame-slot operand, counted in PRODL and rotated through a cleared carry: the value in W and
// the count in the slot (Val ACC_W), or the value in the slot and the count in W (Val ACC_STK;
// with ZCount the count's Z flag comes with it).
void act_shift8_slot(pcodell_t *p, int dir, int val, bool z_count);
template <int Dir, int Val, bool ZCount>
void post_shift8_slot(pcodell_t *p) { act_shift8_slot(p, Dir, Val, ZCount); }

// A banked byte shifted right by the count in W in the scratch byte INDF1, then into W (Z set).
void post_shift8_scratch(pcodell_t *p);

// The destination (kid 0, kind Dst: ACC_RAM8, ACC_RAM16, ACC_FSR0 or ACC_TBLPTR) shifted in
// place by the count (kid 1, kind Src: ACC_W, or a byte ACC_RAM8, ACC_RAM16, ACC_STK loaded
// into W), modulo 8.
void act_shift8_in_place(pcodell_t *p, int dir, int dst, int src);
template <int Dir, int Dst, int Src>
void post_shift8_in_place(pcodell_t *p) { act_shift8_in_place(p, Dir, Dst, Src); }

// The same by the constant right child (ACC_STK too); 0 and 8 or more leave the byte as it is.
void act_shift8_in_place_const(pcodell_t *p, int dir, int dst);
template <int Dir, int Dst>
void post_shift8_in_place_const(pcodell_t *p) { act_shift8_in_place_const(p, Dir, Dst); }

// W := W << the icnst count, in PRODL (the multiplier).
void post_shift8_prodl(pcodell_t *p);

// W := the byte (kid 0, kind Acc: ACC_W or a byte location) shifted by N, the constant right
// child the row serves. Form: how the row reads it.
enum : int {
  SC_ANY,         // the labeller alone offers the row for N
  SC_CHECK,       // the action asserts N as well
  SC_MASK_FIRST,  // W >> 4 masked before the swap (no flag set by the last instruction)
};
void act_shift8_const(pcodell_t *p, int dir, int n, int acc, int form);
template <int Dir, int N, int Acc, int Form = SC_ANY>
void post_shift8_const(pcodell_t *p) { act_shift8_const(p, Dir, N, Acc, Form); }

// A bit-field (kid 0 leaves FSR0, Dst = ACC_FSR0, or TBLPTR, ACC_TBLPTR, at its byte) shifted by
// a count byte (kid 1, in any bank): W ends with the new field value.
void act_shift8_field(pcodell_t *p, int dir, int dst);
template <int Dir, int Dst>
void post_shift8_field(pcodell_t *p) { act_shift8_field(p, Dir, Dst); }

// A one-bit field of a banked byte shifted by the constant right child.
void act_shift8_bit(pcodell_t *p, int dir);
template <int Dir>
void post_shift8_bit(pcodell_t *p) { act_shift8_bit(p, Dir); }

// The complement of a byte (kind Acc: ACC_W or a byte location) into W, Z set; or (InPlace) of
// the byte its kid computed into the destination (ACC_RAM8 or ACC_RAM16).
void act_complement8(pcodell_t *p, int acc, bool in_place);
template <int Acc, bool InPlace = false>
void post_complement8(pcodell_t *p) { act_complement8(p, Acc, InPlace); }
