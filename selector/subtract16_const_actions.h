// Post-order actions of 16-bit subtraction in which one operand is a constant, a value held in
// W, or a value on the software stack.
//
// A row names the kinds of the minuend X and the subtrahend Y and where the difference goes
// (Dst: ACC_RAM8, ACC_RAM16 or ACC_STK). One location at most is banked in these rules; its
// bank is selected once, ahead of everything. A word read through FSR0 or TBLPTR is read up
// and back, so that the pointer ends where it began; a table read stands right before the
// instruction that takes TABLAT. The lists are joined with a value held in a register last, a
// stacked value before it and after a constant's, and otherwise in the order of the rule text.
#pragma once
#include "selector/assign_actions.h"  // ACC_W_ZE, ACC_IN_PLACE
#include "selector/main_actions.h"    // ACC_RAM8 .. ACC_TBLPTR

struct pcodell_t;

// X or Y a constant (ACC_GCNST, or ACC_ONE as subtrahend), the other a location, a value read
// through a pointer, or ACC_IN_PLACE: already computed into the destination by its own code.
// InPlace: a frame-slot minuend equal to the destination slot is subtracted from in place.
void act_sub16_const(pcodell_t *p, int x, int y, int dst, bool in_place);
template <int X, int Y, int Dst, bool InPlace = false>
void post_sub16_const(pcodell_t *p) { act_sub16_const(p, X, Y, Dst, InPlace); }

// X or Y held in W (ACC_W_ZE, ACC_W_C), the other in ACC_RAM8, ACC_RAM16 or ACC_STK. The W
// value is consumed by the subtraction's first instruction. InPlace: a frame-slot operand
// equal to the destination slot is worked on in place (the carry byte waits in INDF1).
void act_sub16_w(pcodell_t *p, int x, int y, int dst, bool in_place);
template <int X, int Y, int Dst, bool InPlace = false>
void post_sub16_w(pcodell_t *p) { act_sub16_w(p, X, Y, Dst, InPlace); }

// X or Y on the software stack (ACC_MARG), the other a location, a value through a pointer, a
// constant or a value in W; FSR1 ends two bytes lower. InPlace as for act_sub16_const.
void act_sub16_marg(pcodell_t *p, int x, int y, int dst, bool in_place);
template <int X, int Y, int Dst, bool InPlace = false>
void post_sub16_marg(pcodell_t *p) { act_sub16_marg(p, X, Y, Dst, InPlace); }
