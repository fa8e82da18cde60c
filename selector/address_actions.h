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

extern template void post_address_plus_const<0>(pcodell_t *);
extern template void post_address_plus_const<1>(pcodell_t *);
extern template void post_frame_plus_const<0>(pcodell_t *);
extern template void post_frame_plus_const<1>(pcodell_t *);
