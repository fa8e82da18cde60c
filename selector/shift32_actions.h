// Post-order actions of the 24- and 32-bit shifts and shift assignments, and of the complement
// of 16-, 24- and 32-bit values. Right shifts bring in zeros whatever the operand's sign. Most
// shifts go through the long-shift emit routines (count in W or in data memory taken modulo
// 32); counts in frame slots and a few pointer forms run loops of their own, on the whole count.
#pragma once

struct pcodell_t;

enum : int { SHIFT_LEFT, SHIFT_RIGHT };

// Into the destination the parent wrote: n bytes of the source (access kind src: ACC_RAM8,
// ACC_RAM16, ACC_FSR0, ACC_TBLPTR) shifted by the count (ACC_W, ACC_RAM8, ACC_RAM16) through a
// routine, or (count ACC_STK, source through a pointer) by a loop of the action's own; dst is the
// destination's kind (ACC_RAM8 or ACC_RAM16).
void act_shift_long(pcodell_t *p, int dir, int n, int dst, int src, int cnt);
template <int Dir, int N, int Dst, int Src, int Cnt>
void post_shift_long(pcodell_t *p) { act_shift_long(p, Dir, N, Dst, Src, Cnt); }

// A 32-bit value from program memory shifted left by an access-RAM count into access RAM: the
// count loaded first, not masked.
void post_shl32_rom_access(pcodell_t *p);

// A 32-bit banked value shifted right by the constant 16 or 8 (checked) into access RAM.
template <int K>
void post_shr32_bytes(pcodell_t *p);

// The temporary holding the left operand shifted in place: left by W, right by a constant. The
// non-extended program's temporaries lie in access RAM.
void post_shl32_tmp_w(pcodell_t *p);
void post_shr32_tmp_const(pcodell_t *p);

// v <<= c and v >>= c on n bytes: the target (access kind tgt: ACC_RAM8, ACC_RAM16 for an object,
// ACC_FSR0, ACC_TBLPTR through a pointer) by a count (ACC_W, ACC_RAM8, ACC_RAM16, ACC_ICNST)
// through a routine. A pointer ends on the value's first byte.
void act_shift_long_assign(pcodell_t *p, int dir, int n, int tgt, int cnt);
template <int Dir, int N, int Tgt, int Cnt>
void post_shift_long_assign(pcodell_t *p) { act_shift_long_assign(p, Dir, N, Tgt, Cnt); }

// The shift assignments through FSR0 or TBLPTR that loop on their own, on the whole count.
enum : int {
  LOOP_SHL24_FSR0_SLOT,
  LOOP_SHR24_FSR0_SLOT,
  LOOP_SHL32_FSR0_RAM8,
  LOOP_SHL32_FSR0_RAM16,
  LOOP_SHR32_FSR0_SLOT,
  LOOP_SHL24_ROM_SLOT,
  LOOP_SHL32_ROM_RAM8,
  LOOP_SHL32_ROM_SLOT,
  LOOP_SHR24_ROM_SLOT,
  LOOP_SHR32_ROM_SLOT,
  // Counts in frame slots without indexed operands (the non-extended program).
  LOOP_SHL24_FSR0_STKW,
  LOOP_SHL32_FSR0_STK0,
  LOOP_SHL32_ROM_STKW,
  LOOP_SHL32_ROM_STK0,
};
void act_shift_long_loop(pcodell_t *p, int form);
template <int Form>
void post_shift_long_loop(pcodell_t *p) { act_shift_long_loop(p, Form); }

// A 32-bit object shifted right by 8 in place (the constant is not read).
template <int Tgt>
void post_shr32_assign8(pcodell_t *p);

// ---- Complement ----
// In place in the destination the kid computed into (n bytes; kind ACC_RAM8, ACC_RAM16 or
// ACC_STK).
void act_com_in_place(pcodell_t *p, int n, int acc);
template <int N, int Acc>
void post_com_in_place(pcodell_t *p) { act_com_in_place(p, N, Acc); }
// A 16-bit operand of kind src (ACC_STK, ACC_PAIR, ACC_RAM8, ACC_RAM16, ACC_MARG, ACC_FSR0,
// ACC_TBLPTR) complemented into frame slots, or a frame-slot operand into RAM (dst ACC_RAM8,
// ACC_RAM16).
void act_com16(pcodell_t *p, int dst, int src);
template <int Dst, int Src>
void post_com16(pcodell_t *p) { act_com16(p, Dst, Src); }
// A byte in W widened (ACC_W_ZE, ACC_W_C, ACC_W_SX) and complemented into frame slots.
void act_com16_w(pcodell_t *p, int src);
template <int Src>
void post_com16_w(pcodell_t *p) { act_com16_w(p, Src); }
// The low byte only, into W.
void act_com16_low(pcodell_t *p, int src);
template <int Src>
void post_com16_low(pcodell_t *p) { act_com16_low(p, Src); }
// 32 bits into data memory, from data memory (ovzkCom32) or program memory.
void act_com32(pcodell_t *p, int dst, int src);
template <int Dst, int Src>
void post_com32(pcodell_t *p) { act_com32(p, Dst, Src); }
