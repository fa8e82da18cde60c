// Post-order actions of the 16-bit left shifts whose result goes into a variable in RAM, a frame
// slot pair or PRODH:PRODL.
//
// One emitter serves every constant count: the count picks the sequence class (one-bit shifts,
// a counted loop, the nibble exchange, a right shift into the next byte, a byte move, a byte
// shift of the low byte, or clearing), the source says how its two bytes are read and the
// destination where they go. A destination in RAM fed from RAM keeps the sequences that move
// bytes with MOVFF; every other pairing reads the source with W. Shifts are logical: zeros
// enter at bit 0.
//
// Sources (template Src): ACC_IN_PLACE (a kid computed the value into the destination),
// ACC_STK (a frame slot pair; the same pair as the destination is shifted in place), ACC_RAM8,
// ACC_PAIR, ACC_RAM16, ACC_MARG (popped from the software stack), ACC_FSR0 and ACC_TBLPTR (left
// where they were), ACC_W_ZE (W with a zero high byte), ACC_BYTE_ZE (a byte computed into the
// destination's low byte) and, for a count in W, ACC_GCNST. Destinations: ACC_STK, ACC_RAM8,
// ACC_RAM16.
#pragma once
#include "selector/assign_actions.h"  // ACC_W_ZE, ACC_IN_PLACE

struct pcodell_t;

enum : int {
  ACC_BYTE_ZE = 90,  // a byte in the destination's low byte, the high byte zero
};

// The constant count Count (16: any count from 16 on), checked against the node's count unless
// the labeller alone offers the rule for it.
void act_shl16_const(pcodell_t *p, int src, int dst, int count, bool check);
template <int Src, int Dst, int Count, bool Check = true>
void post_shl16_const(pcodell_t *p) { act_shl16_const(p, Src, Dst, Count, Check); }

// The count in W, whose Z flag describes it when ZeroFlag. The value is brought into the
// destination, then shifted once per unit of the count.
void act_shl16_var(pcodell_t *p, int src, int dst, bool zero_flag);
template <int Src, int Dst, bool ZeroFlag>
void post_shl16_var(pcodell_t *p) { act_shl16_var(p, Src, Dst, ZeroFlag); }

// The constant 1 shifted by the count in W: by the run-time routine into PRODH:PRODL, or with
// an in-line loop into an access-RAM destination.
void post_shl16_one_prod(pcodell_t *p);
void post_shl16_one_ram(pcodell_t *p);
