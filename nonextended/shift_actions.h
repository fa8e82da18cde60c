// Post-order actions of shifts and complements that only the non-extended grammar has: values
// and counts in frame slots reached through INDF2 and PLUSW2, with PRODL and INDF1 as scratch.
// Right shifts bring in zeros, signed or not. Each family is bound to its rules by one row in
// nonextended/bindings.h.
#pragma once

struct pcodell_t;

// W shifted by the count in a frame slot (Cnt: ACC_STK0 counted down in PRODL, the value
// rotated in W; ACC_STKW the value parked in PRODL and rotated there, the count counted in W).
// A count of 0 skips the loop; 8 or more gives 0.
void act_shift8_w_by_slot(pcodell_t *p, int dir, int cnt);
template <int Dir, int Cnt>
void post_shift8_w_by_slot(pcodell_t *p) { act_shift8_w_by_slot(p, Dir, Cnt); }

// The slot at an offset shifted in place by the constant right child through a copy in PRODL
// (N 0: any count, the in-place routine's; 2 by the multiplier; 3 and 4 right in the slot or
// through a swap). The result record names the slot.
void act_shift8_slot_const(pcodell_t *p, int dir, int n);
template <int Dir, int N>
void post_shift8_slot_const(pcodell_t *p) { act_shift8_slot_const(p, Dir, N); }

// The complement of a frame slot's byte into W (the low byte of a word for 16 bits), or of a
// word into the destination the parent wrote (Dst ACC_RAM8 or ACC_RAM16).
void post_com8_slot(pcodell_t *p);
template <int Dst>
void post_com16_slot(pcodell_t *p);

// A 16-bit value the kid computed into the destination, shifted left by the icnst count in a
// loop counted in W; a count of 0 leaves it as it is.
void post_shl16_icnst_loop(pcodell_t *p);

// The word at FSR2 shifted left in place by a count byte (Cnt: ACC_RAM8 or ACC_STKW).
template <int Cnt>
void post_shl16_slot0_loop(pcodell_t *p);

// The 32-bit value at FSR2 copied into the banked destination and shifted left there by the
// count in the slot kid 1 names.
void post_shl32_slot0_into(pcodell_t *p);

// The 24-bit value at FSR2 shifted left by 8 in place (the count checked).
void post_shl24_slot0_by8(pcodell_t *p);
