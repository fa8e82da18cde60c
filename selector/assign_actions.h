// Post-order actions of stores of a computed value into a named variable or a frame slot.
//
// kid 0 is the target (a variable's address, or a frame slot), kid 1 the value; the target's
// code comes first, then the value's, then the store. A value that lies in a register (W, or
// behind FSR0 or TBLPTR) is used by the first instruction after the joined code. Stores into
// a variable use MOVFF and MOVSF where they can, which need no bank selection; a frame slot is
// written by MOVSS from another slot and through W from anywhere else.
//
// Each family is bound to its rules by one row in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR

struct pcodell_t;

// Which location the result record names afterwards.
enum : int {
  AT_NONE,    // none: the value is still in its register (W, TABLAT, behind FSR0 or TBLPTR)
  AT_VALUE,   // the value's own location (sym and offset, or the slot's offset)
  AT_TARGET,  // the target (sym and offset, or the slot's offset)
};

// N bytes of the value (kind Src) into the target (ACC_RAM8, ACC_RAM16 or a frame slot), then zero
// bytes up to Width; the result record then names the location At says.
void act_assign(pcodell_t *p, int n, int width, int src, int dst, int at);
template <int N, int Src, int Dst, int At, int Width = N>
void post_assign(pcodell_t *p) { act_assign(p, N, Width, Src, Dst, At); }

// How a constant is stored (kid 0 the target, kid 1 the general constant, or the target alone
// when the value is the rule's literal leaf).
enum : int {
  CST_W,            // byte 0 through W, which keeps it
  CST_BYTES,        // every byte, 0 and 0xFF without W
  CST_BYTES_VIA_W,  // every byte through W
  CST_LITERAL,      // the literal Value: CLRF or SETF per byte
  CST_LITERAL_ZE,   // a 16-bit literal below 256: its low byte through W, which keeps it
  CST_LITERAL_ANY,  // any 16-bit literal, 0 and 0xFF without W
};

// An N-byte constant into the target (ACC_RAM8, ACC_RAM16, ACC_STK, ACC_FSR0 or ACC_TBLPTR).
// The result record names the constant stored (or the slot, for CST_LITERAL_ANY).
void act_store_const(pcodell_t *p, int n, int kind, int dst, int value);
template <int N, int Kind, int Dst, int Value = 0>
void post_store_const(pcodell_t *p) { act_store_const(p, N, Kind, Dst, Value); }

// Copies of an aggregate of n bytes, n taken from the value's record (or, in place, from the
// target's size). Src and Dst are ACC_RAM8, ACC_RAM16, ACC_STK, ACC_FSR0, ACC_TBLPTR or
// ACC_IN_PLACE; every byte goes in rising order and a pointer ends n bytes further. The result
// record names the target slot for AT_TARGET, else the value's location, and carries n.
void act_assign_aggregate(pcodell_t *p, int src, int dst, int at);
template <int Src, int Dst, int At = AT_VALUE>
void post_assign_aggregate(pcodell_t *p) { act_assign_aggregate(p, Src, Dst, At); }

// N bytes of a computed value into program memory: from a data location (ACC_RAM8, ACC_RAM16) or
// a frame slot (ACC_STK) behind TBLPTR, or the byte in TABLAT (ACC_TABLAT) into a named object
// whose near or far address the action loads. The result record names the value's location
// for AT_VALUE, nothing more for AT_NONE.
enum : int { ACC_TABLAT_NEAR = 32, ACC_TABLAT_FAR };
void act_store_rom(pcodell_t *p, int n, int src, int at);
template <int N, int Src, int At>
void post_store_rom(pcodell_t *p) { act_store_rom(p, N, Src, At); }

// Stores through FSR0.
//
// N bytes of a location (ACC_RAM8, ACC_RAM16 or ACC_STK) into the place whose address kid 0's
// code leaves in FSR0: the value's code first, then the pointer's. The result record names the
// value's location with At = AT_VALUE.
void act_store_fsr0(pcodell_t *p, int n, int src, int at);
template <int N, int Src, int At>
void post_store_fsr0(pcodell_t *p) { act_store_fsr0(p, N, Src, At); }

// W (ACC_W, or ACC_W_ZE for a word whose high byte is zero) through FSR0. With Held the pointer
// is a variable (kid 0) copied into FSR0 after both lists; otherwise kid 0's code loads FSR0
// and may use W, so W waits on the software stack meanwhile.
void act_store_w_fsr0(pcodell_t *p, int src, bool held);
template <int Src, bool Held>
void post_store_w_fsr0(pcodell_t *p) { act_store_w_fsr0(p, Src, Held); }

// A structure member through a pointer held in a variable (Ptr ACC_RAM8) or a frame slot (Ptr
// ACC_STK, ACC_STK0 or ACC_STKW): what the member receives or gives.
enum : int {
  MBR_ZERO,     // a two-byte member cleared; the rule's literal must be 0
  MBR_WORD,     // a two-byte variable (kid 1) stored
  MBR_BYTE,     // a one-byte variable (kid 1) stored
  MBR_LOAD_W,   // a one-byte member read into W
};
void act_member_fsr0(pcodell_t *p, int kind, int ptr);
template <int Kind, int Ptr = ACC_RAM8>
void post_member_fsr0(pcodell_t *p) { act_member_fsr0(p, Kind, Ptr); }

// A value behind TBLPTR into the destination the parent named in the own record: N bytes
// (0: the record's size), TBLPTR left on the last byte read. A destination of TBLPTRL itself
// keeps the pointer until the last read; Banked selects its bank for the final MOVWF.
void act_load_tblptr(pcodell_t *p, int n, bool banked);
template <int N, bool Banked>
void post_load_tblptr(pcodell_t *p) { act_load_tblptr(p, N, Banked); }
