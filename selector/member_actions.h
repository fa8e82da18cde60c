// Post-order actions of structure members and member indirection. A member of a structure at
// a known place (a symbol plus offset, a frame slot, program memory) is the structure's record
// with the member's offset added: no code. A structure reached through FSR0 or TBLPTR has the
// pointer advanced to the member, and the address copied out when the consumer wants it
// elsewhere. Each family is bound to its rules by one row in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_FSR0, ACC_TBLPTR, ACC_TBLPTR_FAR

struct pcodell_t;

// The member's place is the structure's plus its offset; Aggregate: the record's size becomes
// the member's (an aggregate member read in place).
void act_member_place(pcodell_t *p, bool aggregate);
template <bool Aggregate = false>
void post_member_place(pcodell_t *p) { act_member_place(p, Aggregate); }

// A structure whose address the kid left in the pointer register of kind Ptr (ACC_FSR0,
// ACC_TBLPTR for 16-bit program addresses, ACC_TBLPTR_FAR for 24-bit ones): the pointer moves
// on to the member.
enum : int {
  MEMBER_VALUE,      // the member's value is read at the pointer
  MEMBER_AGGREGATE,  // the same, the record's size the member's
  MEMBER_ADDRESS,    // the member's address, left in the pointer or copied to the destination
};
void act_member_pointer(pcodell_t *p, int ptr, int what);
template <int Ptr, int What>
void post_member_pointer(pcodell_t *p) { act_member_pointer(p, Ptr, What); }
