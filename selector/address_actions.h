// Post-order actions of address leaves and indirection. An address known at link time (or a
// frame slot) costs no code: its record names the object's symbol and offset, and an
// indirection through it hands that record on as the value's location. A pointer computed at
// run time goes straight into FSR0 or TBLPTR (the pre-order action asks for it there), and the
// value then lies where that register points. Bound to rule numbers in selector/bindings.h.
#pragma once

struct pcodell_t;

// Frame slots are reached as indexed literals [k] relative to the frame pointer, k below this.
constexpr int FRAME_WINDOW = 96;

void post_address_leaf(pcodell_t *p);  // the identifier's symbol, offset 0
void post_frame_leaf(pcodell_t *p);    // the local's frame slot
// The value at the frame pointer itself used as any slot: slot 0, named here because the
// stores that leave a value there do not name it in their record.
void post_frame_slot0(pcodell_t *p);
// An address plus a constant; AddrKid is the operand that holds the address (0 or 1).
template <int AddrKid>
void post_address_plus_const(pcodell_t *p);
template <int AddrKid>
void post_frame_plus_const(pcodell_t *p);
void post_address_gcnst(pcodell_t *p);  // the address as a relocatable constant
// Indirection through a known address: the address's record with the aggregate's size.
void post_ind_known_aggregate(pcodell_t *p);
// Indirection through a pointer register: the code that loads it.
void post_ind_pointer(pcodell_t *p);
void post_ind_pointer_aggregate(pcodell_t *p);

// Pointer values and values behind a pointer register, into the destination the parent named
// in the own record.
//
// The link-time address of the kid, N bytes (2, or 3 for a far program-memory pointer), each
// loaded by MOVLW; Banked selects the destination's bank first.
void act_pointer_value(pcodell_t *p, int n, bool banked);
template <int N, bool Banked>
void post_pointer_value(pcodell_t *p) { act_pointer_value(p, N, Banked); }
// The address of the kid's frame slot, FSR2 plus the slot.
void act_frame_address(pcodell_t *p, bool banked);
template <bool Banked>
void post_frame_address(pcodell_t *p) { act_frame_address(p, Banked); }
// N bytes (0: the own record's size) read through FSR0 or TBLPTR (Src ACC_FSR0, ACC_TBLPTR),
// the pointer left on the last byte. A word (or, through TBLPTR, three bytes) read into the
// pointer register itself keeps the old pointer until the last read; Banked selects the
// register's bank for the final MOVWF.
void act_load_through(pcodell_t *p, int n, int src, bool banked);
template <int N, int Src, bool Banked>
void post_load_through(pcodell_t *p) { act_load_through(p, N, Src, Banked); }

extern template void post_address_plus_const<0>(pcodell_t *);
extern template void post_address_plus_const<1>(pcodell_t *);
extern template void post_frame_plus_const<0>(pcodell_t *);
extern template void post_frame_plus_const<1>(pcodell_t *);
