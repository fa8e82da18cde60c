// Post-order actions of the 24- and 32-bit increments and decrements: the value is updated in
// place byte by byte, low byte first, the carry or borrow passed on. The 24-bit forms add or
// subtract the node's step (a pointer's object size), the 32-bit forms 1. The operand is the
// variable's address, or the value behind FSR0 or in program memory behind TBLPTR. Bound to
// its rules by one row each in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR
#include "target/kqinst.h"          // INST_INCF, INST_DECF

struct pcodell_t;

// What the rule delivers besides the update.
enum : int {
  LONG_UPDATE,  // nothing
  LONG_AT,      // the updated variable named where it lies
  LONG_NEW,     // the new value copied into the parent's location
  LONG_OLD,     // the old value copied into the parent's location
};

// n is 3 or 4; Inst INST_INCF or INST_DECF; Acc ACC_RAM8, ACC_RAM16, ACC_FSR0 or ACC_TBLPTR.
void act_incdec_long(pcodell_t *p, int n, int inst, int acc, int value);
template <int N, int Inst, int Acc, int Value>
void post_incdec_long(pcodell_t *p) { act_incdec_long(p, N, Inst, Acc, Value); }
