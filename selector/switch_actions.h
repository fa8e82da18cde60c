// Post-order actions of switch statements and of single-bit tests.
//
// A switch is a chain of equality tests in the order of its case list, each followed by BZ to
// its case's label, then a branch to the default label (the exit label without a default); no
// jump table. An 8-bit switch value in W is tested by XORLW with the difference from the
// previous case's value; a wider one is left to the n-byte switch routines.
//
// A one-bit condition (a one-bit field, or a byte ANDed with a one-bit constant) travels as its
// byte and bit through tests and negations without code; only the if emits the bit-test branch.
//
// Each family is bound to its rules by one row in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR

struct pcodell_t;

// kid 0: the value in W; KnownZ: the Z flag already tells whether W is 0, so a first case 0
// needs no XORLW.
void act_switch8(pcodell_t *p, bool known_z);
template <bool KnownZ>
void post_switch8(pcodell_t *p) { act_switch8(p, KnownZ); }
// kid 0: an N-byte value of access kind Acc (ACC_RAM8, ACC_RAM16, ACC_FSR0 or ACC_TBLPTR).
void act_switch(pcodell_t *p, int n, int acc);
template <int N, int Acc>
void post_switch(pcodell_t *p) { act_switch(p, N, Acc); }

// kid 0: a byte (access kind ACC_RAM8, ACC_RAM16 or ACC_STK) ANDed with the constant right
// child, which must have one bit set: the record names the byte and the bit.
void post_bit_mask(pcodell_t *p);
// kid 0: a bit of a byte of access kind Acc; the if jumps when it is set (Set) or clear.
void act_if_bit(pcodell_t *p, int acc, bool set);
template <int Acc, bool Set>
void post_if_bit(pcodell_t *p) { act_if_bit(p, Acc, Set); }
