// Pre-order and in-order actions: before an operand is reduced, its consumer writes into the
// operand's record where the value is to go (its own destination, the target of a store, a
// fresh temporary, a pointer register) or where its jumping code is to branch. They emit no
// instruction; a call's pre-order action only opens its list with the marker where the
// temporaries live across the call are saved. Bound to rule numbers in selector/bindings.h.
#pragma once

struct pcodell_t;

// ---- Pre-order: the first operand (kid 0) ----
void pre_dest_to_kid0(pcodell_t *p);       // own sym and offset
void pre_dest_size_to_kid0(pcodell_t *p);  // own sym, offset and size
void pre_slot_to_kid0(pcodell_t *p);       // own frame-slot offset
template <int N>
void pre_temp_to_kid0(pcodell_t *p);       // N fresh bytes of the temporary area
void pre_ret_temp_to_kid0(pcodell_t *p);   // a temporary of the returned aggregate's size
void pre_fsr0_to_kid0(pcodell_t *p);       // the address goes into FSR0
void pre_tblptr_to_kid0(pcodell_t *p);     // the address goes into TBLPTR
void pre_logic_not(pcodell_t *p);          // targets exchanged, sense inverted
void pre_logic_value(pcodell_t *p);        // a 0/1 value: fresh targets
void pre_logic_if(pcodell_t *p);           // to the if's label when the test holds
void pre_logic_pass(pcodell_t *p);         // the consumer's own targets and sense
void pre_logic_and(pcodell_t *p);          // left operand of &&
void pre_logic_or(pcodell_t *p);           // left operand of ||
void pre_call(pcodell_t *p);

// ---- In-order: later operands, after kid 0 is reduced ----
void in_store_to_kid1(pcodell_t *p);            // kid 0 addresses the target of kid 1
void in_store_slot_to_kid1(pcodell_t *p);       // the same for a frame slot
void in_store_aggregate_to_kid1(pcodell_t *p);  // with the indirection's size
void in_ind_temp_to_kid1(pcodell_t *p);         // a temporary of the indirection's size
void in_kid0_size_temp_to_kid1(pcodell_t *p);   // a temporary of kid 0's size
void in_arg_temp_to_kid1(pcodell_t *p);         // a temporary of the argument's size
void in_dest_to_kid1(pcodell_t *p);
void in_dest_size_to_kid1(pcodell_t *p);
void in_slot_to_kid1(pcodell_t *p);
void in_dest_to_kid2(pcodell_t *p);
void in_dest_size_to_kid2(pcodell_t *p);
void in_logic_and(pcodell_t *p);  // places kid 0's fresh label, hands on the targets
void in_logic_or(pcodell_t *p);

extern template void pre_temp_to_kid0<1>(pcodell_t *);
extern template void pre_temp_to_kid0<2>(pcodell_t *);
extern template void pre_temp_to_kid0<3>(pcodell_t *);
extern template void pre_temp_to_kid0<4>(pcodell_t *);
