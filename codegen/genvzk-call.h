// Calls of functions, directly or through a function pointer, with the release of the argument
// bytes the caller pushed on the software stack, and reservations on that stack. FSR1 points at
// the next free byte; ADDFSR and SUBFSR move it by at most 63 a step.
#pragma once
#include "codegen/genvzk.h"

// Removes n argument bytes from the software stack (nothing for 0).
ocode_t *s_call_pop_argframe(int n, long line, const char *file);
// CALL f+off, then the release of n argument bytes.
ocode_t *ovzk_call_direct(sym_t *f, int off, int n, long line, const char *file);
// CALLW through the pointer at p+off (two bytes, three when far), then the release of n bytes.
// Overwrites PCLATH, PCLATU when far, and W.
ocode_t *ovzk_call_indirect(sym_t *p, int off, int banked, int n, int far_pointer, long line, const char *file);
// Reserves n bytes on the software stack (nothing for 0 or less).
ocode_t *ovzkStackAlloc(int n, long line, const char *file);
