// Post-order actions of the 16-bit subtraction of two operands in memory, one of them possibly
// read through FSR0 or TBLPTR, into the destination the parent chose.
//
// Low byte first, the borrow carried to the high byte in C: W takes the subtrahend byte, SUBWF
// and SUBWFB subtract it from the minuend byte, MOVWF stores. Where the bank register is
// selected follows from which of minuend, subtrahend and destination are banked; the few rules
// that place it otherwise say so by their flags. Each family is bound to its rules by one row in
// selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR

struct pcodell_t;


enum : unsigned {
  SUB_IN_PLACE = 1,       // a destination that is the minuend is subtracted from in place
  SUB_SWAP_HIGH = 2,      // high byte as MOVF x+1,W; BANKSEL y; SUBFWB y+1,W (x's bank still on)
  SUB_SWAP_HIGH_Y1 = 4,   // the same with BANKSEL y+1
  SUB_BANKSEL_X1 = 8,     // the BANKSEL before SUBWFB names x+1; in place there is none
  SUB_BANKSEL_X_EARLY = 16,  // the bank of x is selected before W is loaded, not before SUBWF
};

// Operand 1 (kind X) minus operand 2 (kind Y) into the destination of kind R (ACC_RAM8,
// ACC_RAM16 or ACC_STK). Kinds of operands: ACC_RAM8, ACC_RAM16, ACC_STK, ACC_PAIR,
// ACC_FSR0, ACC_TBLPTR, and the slots ACC_STK0 and ACC_STKW, whose code is joined last. A pointer operand's code is joined last; its pointer ends two bytes
// past the value when neither the other operand nor the destination is a frame slot, and where
// it started otherwise. A destination that is the operand's own pointer register (FSR0L or
// TBLPTRL) gets the low byte only after the last read through that pointer.
void act_sub16(pcodell_t *p, int x, int y, int r, unsigned flags);
template <int X, int Y, int R, unsigned Flags = 0>
void post_sub16(pcodell_t *p) { act_sub16(p, X, Y, R, Flags); }
