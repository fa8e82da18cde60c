// Post-order actions of stores of a computed value into a named variable or a frame slot.
//
// kid 0 is the target (a variable's address, or a frame slot), kid 1 the value; the target's
// code comes first, then the value's, then the store. A value that lies in a register (W, or
// behind FSR0 or TBLPTR) is used by the first instruction after the joined code. Stores into
// a variable use MOVFF and MOVSF where they can, which need no bank selection; a frame slot is
// written by MOVSS from another slot and through W from anywhere else.
//
// Each family is bound to its rules by one row in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR

struct pcodell_t;

// Values that are not in a location of their own.
enum : int {
  ACC_W = 16,      // one byte in W
  ACC_W_ZE,        // two bytes: the low one in W, the high one zero
  ACC_IN_PLACE,    // already computed into the target by the value's own rules
};

// Which location the result record names afterwards.
enum : int {
  AT_NONE,    // none: the value is still in its register (W, TABLAT, behind FSR0 or TBLPTR)
  AT_VALUE,   // the value's own location (sym and offset, or the slot's offset)
  AT_TARGET,  // the target (sym and offset, or the slot's offset)
};

// N bytes of the value (kind Src) into the target (ACC_RAM8, ACC_RAM16 or ACC_STK), then zero
// bytes up to Width; the result record then names the location At says.
void act_assign(pcodell_t *p, int n, int width, int src, int dst, int at);
template <int N, int Src, int Dst, int At, int Width = N>
void post_assign(pcodell_t *p) { act_assign(p, N, Width, Src, Dst, At); }
