// Post-order actions of the run-time library's operands (marg8 .. marg32): each pushes a value
// onto the software stack through POSTINC1, low byte first, so that it ends as the top N bytes
// below FSR1; or widens a value already there by pushing zero high bytes. Only the own record's
// ilist is written: the class alone says where the value lies.
#pragma once

struct pcodell_t;

// Where the pushed bytes come from.
enum : int {
  MARG_RAM,     // sym+offset anywhere in data memory, read with MOVFF (no bank selection)
  MARG_SLOT,    // frame slot [offset], read with MOVSF
  MARG_FSR0,    // data memory at FSR0
  MARG_TBLPTR,  // program memory at TBLPTR
  MARG_WREG,    // one byte in W
};

// N bytes from the source, then Zeros zero bytes. A single byte read through FSR0 or TBLPTR
// leaves the pointer where it was; wider values leave it N bytes higher.
void act_marg_push(pcodell_t *p, int src, int n, int zeros);
template <int Src, int N, int Zeros = 0>
void post_marg_push(pcodell_t *p) { act_marg_push(p, Src, N, Zeros); }

// The N bytes of a general constant: an integer, a float's bit pattern (4 bytes only) or an
// address (its low, high and upper bytes through W, a fourth byte of zero).
void act_marg_gcnst(pcodell_t *p, int n);
template <int N>
void post_marg_gcnst(pcodell_t *p) { act_marg_gcnst(p, N); }

// The 2-byte address of frame slot k.
void post_marg_slot_address(pcodell_t *p);

// The value the kid pushed, zero-extended in place by Zeros high bytes.
void act_marg_widen(pcodell_t *p, int zeros);
template <int Zeros>
void post_marg_widen(pcodell_t *p) { act_marg_widen(p, Zeros); }
