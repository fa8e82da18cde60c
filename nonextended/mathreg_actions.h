// Post-order actions that load operands of the math-library routines into their fixed registers,
// where the extended program has no such registers. A register operand is named by the base of
// its width plus the byte offset (the output pass turns it into the register holding the byte).
// Each family is bound to its rules by one row in nonextended/bindings.h; the plain copies into
// the registers are the shared post_move_to (selector/main_actions.h).
#pragma once

struct pcodell_t;
struct sym_t;

// The node's N-byte constant into the register at *Reg: per byte CLRF for 0, SETF for 0xFF,
// else MOVLW and MOVWF. The result record keeps its location words.
void act_constant_into(pcodell_t *p, int n, sym_t *to);
template <int N, sym_t **Reg>
void post_constant_into(pcodell_t *p) { act_constant_into(p, N, *Reg); }

// N bytes behind a pointer held in a frame slot (kid 0, Ptr ACC_STK0 or ACC_STKW) into the
// register at *Reg: the pointer goes into FSR0, which keeps it.
void act_load_through_slot_pointer(pcodell_t *p, int n, int ptr, sym_t *to);
template <int N, int Ptr, sym_t **Reg>
void post_load_through_slot_pointer(pcodell_t *p) { act_load_through_slot_pointer(p, N, Ptr, *Reg); }
