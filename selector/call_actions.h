// Post-order actions of arguments, calls, call results and returns.
//
// Arguments are pushed through POSTINC1 as each is computed, the last argument first, each low
// byte first. A call drops its argument block afterwards and leaves a 1-, 2-, 3- or 4-byte
// result where the callee put it (WREG, PRODH:PRODL, the return area); an aggregate result lies
// at FSR0 in the call block and is copied out while the block is still reserved, so that an
// interrupt pushing its context cannot overwrite it first.
#pragma once
#include "codegen/genvzk.h"  // the register symbols that name result places

struct pcodell_t;

// Where an operand's bytes come from.
enum : int {
  ARG_RAM,     // sym+offset, read with MOVFF
  ARG_SLOT,    // frame slot [offset], read with MOVSF
  ARG_FSR0,    // data memory at FSR0
  ARG_TBLPTR,  // program memory at TBLPTR
  ARG_WREG,    // one byte in W
  // Frame slots where no indexed operand reaches them:
  ARG_STKW,    // the slot at offset: MOVLW of the offset and PLUSW2 (INDF2 at offset 0)
  ARG_STK0,    // the value at FSR2 itself: INDF2, several bytes walked up and back
};

// How the callee is reached: directly, or through a 2- or 3-byte pointer in RAM.
enum : int {
  CALLEE_DIRECT = 0,
  CALLEE_PTR = 1,
  CALLEE_BANKED = 2,  // the pointer lies outside the access bank
  CALLEE_FAR = 4,     // a 3-byte pointer: PCLATU is loaded too
};
constexpr int CALLEE_PTR16 = CALLEE_PTR;
constexpr int CALLEE_PTR24 = CALLEE_PTR | CALLEE_FAR;
constexpr int CALLEE_PTR16_BANKED = CALLEE_PTR | CALLEE_BANKED;
constexpr int CALLEE_PTR24_BANKED = CALLEE_PTR | CALLEE_BANKED | CALLEE_FAR;

// What a call leaves.
enum : int {
  CALL_IN_PLACE,    // nothing, or a value the callee left in WREG, PROD or the return area
  CALL_AGGREGATE,   // an aggregate result, unused: only its room is reserved
  CALL_INTO_DEST,   // an aggregate result copied into the destination its consumer chose
};

// ---- Arguments (kid 0: the rest of the list; kid 1: the value) ----
void post_args_end(pcodell_t *p);   // the end of the list: a cleared record
void post_args_join(pcodell_t *p);  // the kids' code only: a value already pushed, a statement
// N bytes from the source, then W - N zero bytes.
template <int Src, int N, int W = N>
void post_arg(pcodell_t *p);
void post_arg_const_leaf(pcodell_t *p);  // the byte of an I_CNST8 operand
template <int W>
void post_arg_gcnst(pcodell_t *p);
void post_arg_slot_address(pcodell_t *p);  // the 2-byte address of frame slot k
void post_arg_block_ram(pcodell_t *p);     // an aggregate of the kid record's size
void post_arg_block_fsr0(pcodell_t *p);    // an aggregate of the node's size
void post_arg_block_tblptr(pcodell_t *p);  // an aggregate in program memory

// ---- Calls (kid 0: the callee; kid 1: the arguments) ----
template <int Callee, int Result>
void post_call(pcodell_t *p);
// The address of a member of an aggregate returned by a call: the result goes to a temporary.
template <int Callee>
void post_call_member(pcodell_t *p);

// ---- Results ----
// The kid's record, now naming the place a 2- to 4-byte result was left.
template <sym_t **Place>
void post_result_location(pcodell_t *p);
void post_result_member(pcodell_t *p);  // plus the member's offset
// W bytes from the place into the destination.
template <sym_t **Place, int W>
void post_result_to_dest(pcodell_t *p);
// W bytes into the return area.
template <int Src, int W>
void post_to_retval(pcodell_t *p);
template <int W>
void post_gcnst_to_retval(pcodell_t *p);

// ---- Returns: the value into its place, then a branch to the return label ----
void post_return(pcodell_t *p);        // already in place
void post_return_prodl(pcodell_t *p);  // PRODL into W
void post_return_icnst(pcodell_t *p);
template <int W>
void post_return_const(pcodell_t *p);  // the constant of an I_CNST16/24/32 operand
// W bytes into the place of a wide value (the return area, or the accumulator), then the branch.
template <int Src, int W>
void post_return_copy(pcodell_t *p);
void post_return_aggregate(pcodell_t *p);
