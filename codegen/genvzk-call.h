// Calls of functions, directly or through a function pointer, with the release of the argument
// bytes the caller pushed on the software stack, and reservations on that stack. FSR1 points at
// the next free byte. The extended program moves it by ADDFSR and SUBFSR, at most 63 a step;
// the non-extended one by runs of MOVF POSTINC1/POSTDEC1 or by arithmetic on FSR1L.
#pragma once
#include "codegen/genvzk.h"

// Removes n argument bytes from the software stack (nothing for 0), keeping W.
ocode_t *s_call_pop_argframe(int n, long line, const char *file);
// CALL f+off, then the release of n argument bytes.
ocode_t *ovzk_call_direct(sym_t *f, int off, int n, long line, const char *file);
// A call through the pointer at p+off (two bytes, three when far), then the release of n bytes:
// CALLW, or without it an RCALL of an in-line trampoline that writes PCL. Overwrites PCLATH,
// PCLATU when far, and W.
ocode_t *ovzk_call_indirect(sym_t *p, int off, int banked, int n, int far_pointer, long line, const char *file);
// Reserves n bytes on the software stack (nothing for 0 or less).
ocode_t *ovzkStackAlloc(int n, long line, const char *file);
// Non-extended: FSR1 += n (nothing for 0 or less), by n steps of POSTINC1 up to longest_run,
// else by an addition to FSR1L (through W, which it overwrites).
ocode_t *ovzk_stack_advance(int n, int longest_run, long line, const char *file);
// The initializer bytes into the frame object at slot k without indexed operands
// (ovzk_initialize_stack_block); an item of another kind or byte index fails the check.
ocode_t *ovzkInitializeStackBlock(int k, idata_t *items, long line, const char *file);

// The most bytes a statement's code takes on the software stack above the level it found:
// pushes, pops, moves of FSR1, what the run-time routines pop and the frame link a called
// function pushes; -1 where the code moves the stack pointer in a way not followed here. Both
// arms of a choice count, one after the other.
long ovzk_stack_reach(const ocode_t *list);
