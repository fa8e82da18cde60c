// Post-order actions of the 16-bit increments and decrements: the word is updated in place by the
// node's step (1, or the pointed-to size for a pointer), low byte first, and a value result gets
// the word before the update (post forms) or after it (pre forms) in the destination the parent
// chose. The word is a variable, a frame slot, the word behind FSR0 or a word in program memory
// behind TBLPTR. Bound to its rules by one row each in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR
#include "target/kqinst.h"          // INST_INCF, INST_DECF

struct pcodell_t;

// What a rule delivers besides the update, when it is no copy into a destination of kind
// ACC_RAM8, ACC_RAM16 or ACC_STK.
enum : int {
  INCDEC16_UPDATE = 96,  // nothing: a statement, or Z from the updated high byte
  INCDEC16_AT,           // the updated variable itself, named where it lies
};

// When a copy is made: before the update or after it.
enum : int { INCDEC16_POST, INCDEC16_PRE };

// Inst: INST_INCF (INCF or ADDWF, then ADDWFC) or INST_DECF (DECF or SUBWF, then SUBWFB); Acc:
// where the word lies; Dst: as above.
//
// In data memory the low byte takes one INCF or DECF when the step's low byte is 1; in program
// memory only when the whole step is 1. Through FSR0 the pointer ends at the high byte, or back
// at the low byte for the forms that copy after the update and for copies into a frame slot.
// In program memory TBLPTR ends at the high byte. A copy whose destination is the pointer
// register itself waits in PRODL:PRODH until the word has been read and written. A slot without
// indexed operands (ACC_STKW) takes the step 1 alone.
void act_incdec16(pcodell_t *p, int inst, int when, int acc, int dst);
template <int Inst, int When, int Acc, int Dst>
void post_incdec16(pcodell_t *p) { act_incdec16(p, Inst, When, Acc, Dst); }
