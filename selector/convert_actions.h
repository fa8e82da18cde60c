// Post-order actions of the width extensions. Values are little-endian, so the operand computes
// its value straight into the low bytes of the destination its consumer chose (or leaves it in
// W) and the action writes only the added high bytes; truncations emit nothing and are bound as
// plain record copies. The result record keeps the destination; only its code is written.
//
// Rows name the source width From in bytes, the number of added bytes N and the destination's
// access kind Dst (ACC_RAM8, ACC_RAM16 or ACC_STK, selector/main_actions.h).
#pragma once
#include "selector/main_actions.h"

struct pcodell_t;

// The operand already lies in the low From bytes of the destination: the added bytes cleared.
void act_zero_extend(pcodell_t *p, int from, int n, int dst);
template <int From, int N, int Dst>
void post_zero_extend(pcodell_t *p) { act_zero_extend(p, From, N, Dst); }

// The byte in W stored into the destination and extended by its bit 7. Into RAM the test
// goes through ANDLW, so W ends as 0x00 or 0x80; into a frame slot W is tested in place and kept.
void act_sign_extend_w(pcodell_t *p, int n, int dst);
template <int N, int Dst>
void post_sign_extend_w(pcodell_t *p) { act_sign_extend_w(p, N, Dst); }

// The operand already lies in the low From bytes of the destination: the added bytes cleared,
// then set when the top source bit is.
void act_sign_extend(pcodell_t *p, int from, int n, int dst);
template <int From, int N, int Dst>
void post_sign_extend(pcodell_t *p) { act_sign_extend(p, From, N, Dst); }
