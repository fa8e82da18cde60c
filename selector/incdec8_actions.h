// Post-order actions of the 8-bit increments and decrements: one INCF or DECF with destination F
// on the byte in place (a variable, a frame slot, the byte behind FSR0, or a program-memory byte
// read into TABLAT with TBLRD* and written back with TBLWT*, neither moving TBLPTR). The one
// operand is the byte's address. A slot reached through PLUSW2 keeps W for its offset, so its old
// value waits in PRODL. Bound to its rules by one row each in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR
#include "target/kqinst.h"          // INST_INCF, INST_DECF

struct pcodell_t;

// What the rule delivers besides the update.
enum : int {
  STEP_UPDATE,  // nothing: a statement, Z from the new value, or the byte where its pointer left it
  STEP_OLD_W,   // the old value, loaded into W before the update
  STEP_AT,      // the updated byte named where it lies (sym and offset, or the slot's offset)
};

// Inst is INST_INCF or INST_DECF; Acc the access kind of the byte.
void act_incdec8(pcodell_t *p, int inst, int acc, int value);
template <int Inst, int Acc, int Value>
void post_incdec8(pcodell_t *p) { act_incdec8(p, Inst, Acc, Value); }
