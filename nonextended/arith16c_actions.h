// Post-order actions of the 16-bit add, and, or and exclusive or that only the non-extended
// program has. Each family is bound to its rules by one row in nonextended/bindings.h.
#pragma once

struct pcodell_t;

// The slot at an offset (kid 0) with W whose high byte is zero (kid 1), into the access-RAM
// destination the parent named: W waits in INDF1 while the slot is copied there, then is
// combined with the low byte; the high byte takes the add's carry, is cleared by an and, and
// stays as copied by or and exclusive or.
void post_cop16_slot_wze(pcodell_t *p);
