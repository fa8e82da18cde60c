// Post-order actions of floating point through the math library's register routines: A (the
// first operand and the result) at AARGB2 .. AEXP, B at BARGB2 .. BEXP, byte k of a float at
// AARGB2+k or BARGB2+k. Arithmetic, comparisons and tests, ++ and -- by 1.0 and the compound
// assignments. Each family is bound to its rules by one row in nonextended/bindings.h.
#pragma once

struct pcodell_t;
struct sym_t;

// Where A and B come from, and what follows the call.
enum : int {
  FA_REG,   // A: the register operand (kid 0) already there
  FA_VAR,   // A: four MOVFF of the variable kid 0 names
  FB_REG,   // B: the register operand (kid 1) already there
  FB_SLOT,  // B: the frame slot kid 1 names, MOVLW offset+i and PLUSW2 for each byte
  FB_SLOT0, // B: the slot at FSR2 itself, walked with POSTINC2 and POSTDEC2
  FB_ZERO,  // B: 0.0, loaded before A
  FE_A,     // the result stays in A
  FE_DEST,  // the result copied into the destination the parent chose
  FE_TEST,  // the comparison routine's 1 or 0 turned into Z set exactly when it is 1
};
// The lists joined with the register operand's last, A and B loaded, the routine called.
void act_float_lib(pcodell_t *p, sym_t *routine, int a_src, int b_src, int end);
template <sym_t **Routine, int A, int B, int End>
void post_float_lib(pcodell_t *p) { act_float_lib(p, *Routine, A, B, End); }

// ++ and -- by 1.0 of a float in data memory: loaded into A, the routine called with 1.0 in B,
// the result stored back; a post form with a value also leaves the old value in the destination
// (through B when that is A).
enum : int {
  FS_VAR,     // the variable kid 0 names
  FS_FSR0,    // behind FSR0
  FS_SLOT_UP, // a frame slot, each byte at MOVLW offset+i, stored from the top down
  FS_SLOT,    // a frame slot walked with INCF WREG from MOVLW offset
  FS_SLOT0_F, // the slot at FSR2, reached through a copy of FSR2 in FSR0
  FS_SLOT0,   // the slot at FSR2: POSTINC2, POSTDEC2, then PLUSW2
};
enum : int { FSTEP_PRE, FSTEP_STMT, FSTEP_POST };
void act_float_bump(pcodell_t *p, int kind, sym_t *routine, int form);
template <int Kind, sym_t **Routine, int Form>
void post_float_bump(pcodell_t *p) { act_float_bump(p, Kind, *Routine, Form); }

// v op= y: v in data memory (FC_VAR, y in B already), behind FSR0 (FC_FSR0, y a variable), or in
// program memory behind TBLPTR with y a float constant (FC_ROM_CONST) or a variable (FC_ROM_VAR).
// In program memory the division loads its operands one after the other, the others byte by byte
// interleaved; TBLPTR is kept on the stack around every call but the multiply's.
enum : int { FC_VAR, FC_FSR0, FC_ROM_CONST, FC_ROM_VAR };
void act_float_compound(pcodell_t *p, int kind, sym_t *routine);
template <int Kind, sym_t **Routine>
void post_float_compound(pcodell_t *p) { act_float_compound(p, Kind, *Routine); }

// ++ and -- by 1.0 of a float in program memory behind TBLPTR: the pre forms leave the new value
// in A, the post forms the old one in the destination.
void act_float_rom_bump(pcodell_t *p, bool inc, bool post);
template <bool Inc, bool Post>
void post_float_rom_bump(pcodell_t *p) { act_float_rom_bump(p, Inc, Post); }
