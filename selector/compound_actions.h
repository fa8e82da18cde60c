// Post-order actions of compound assignment to one byte: x op= y (the node's sub-operator
// data.expr.cop: add, and, or, xor) and x -= y with y a byte value, and the same with a constant
// that one instruction applies or that leaves x unchanged.
//
// kid 0 is the destination: a variable's or a frame slot's record, or code leaving FSR0 or
// TBLPTR on the byte; kid 1 the operand. Each family is bound to its rules by one row in
// selector/bindings.h.
#pragma once
#include "selector/assign_actions.h"  // ACC_W
#include "selector/main_actions.h"    // ACC_RAM8 .. ACC_TBLPTR
#include "target/kqinst.h"            // the instructions that rows name

struct pcodell_t;

// The operators: the node's sub-operator, or the destination minus the operand.
enum : int { CA_COP, CA_SUB };

// Where the assignment's value is afterwards.
enum : int {
  CA_AT,      // in the destination, which the result record names (sym and offset, or the slot)
  CA_WREG_Z,  // also in W, Z set by it; the record names the destination
  CA_NONE,    // behind FSR0, in program memory, or nowhere a record names
  CA_TABLAT,  // in TABLAT (a destination behind TBLPTR)
  CA_ICNST,   // the form's constant, in the record's ivalue
};

// The destination (kind Dst: ACC_RAM8, ACC_RAM16, ACC_STK, ACC_FSR0 or ACC_TBLPTR) combined in
// place with the operand (kind Src: ACC_W, or a byte ACC_RAM8, ACC_RAM16, ACC_STK loaded into W).
// With the operand in W the destination's code runs first, otherwise the operand's.
void act_compound8(pcodell_t *p, int op, int dst, int src, int res);
template <int Op, int Dst, int Src, int Res>
void post_compound8(pcodell_t *p) { act_compound8(p, Op, Dst, Src, Res); }

// A constant operand, by the one instruction it makes of the assignment.
enum : int {
  CF_SET_BIT,     // |= one bit: BSF
  CF_SET_ALL,     // |= 0xFF: SETF
  CF_OR_0,        // |= 0: nothing
  CF_ADD_1,       // += 1: INCF
  CF_ADD_FF,      // += 0xFF: DECF
  CF_ADD_0,       // += 0: nothing
  CF_TOGGLE_BIT,  // ^= one bit: BTG
  CF_TOGGLE_ALL,  // ^= 0xFF: COMF
  CF_XOR_0,       // ^= 0: nothing
  CF_CLEAR_BIT,   // &= all bits but one: BCF
  CF_CLEAR_ALL,   // &= 0: CLRF
  CF_AND_FF,      // &= 0xFF: nothing
  CF_SUB_FF,      // -= 0xFF: INCF
  CF_SUB_1,       // -= 1: DECF
  CF_SUB_0,       // -= 0: nothing
};

// The form Form on the destination (kid 0, kind Dst); the operator and the constant are checked.
void act_compound8_const(pcodell_t *p, int form, int dst, int res);
template <int Form, int Dst, int Res>
void post_compound8_const(pcodell_t *p) { act_compound8_const(p, Form, Dst, Res); }

// Any mask on a frame slot, bit by bit: Inst (BCF for an and-mask, BSF for an or-mask) on each
// bit of the slot whose bit of the constant is clear (BCF) or set (BSF); the slot is of kind
// Dst, ACC_STK or ACC_STKW.
void act_mask_slot(pcodell_t *p, int inst, int dst);
template <int Inst, int Dst = ACC_STK>
void post_mask_slot(pcodell_t *p) { act_mask_slot(p, Inst, Dst); }
