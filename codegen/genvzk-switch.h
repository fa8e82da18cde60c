// Lowering of a switch on a 16-, 24- or 32-bit value into a chain of equality tests, each
// followed by BZ to its case's label, in the order of the case list (newest case first), then
// a branch to the default label, or to the exit label without a default. No jump table.
#pragma once
#include "codegen/genvzk.h"

struct switch_t;  // translate/trnlayer_stmt.h

// The selector at sym+off (frame slot at off when sym is null). A value at FSR0 or TBLPTR is
// read by every test and left where it was, the one at TBLPTR through the free byte at INDF1.
ocode_t *ovzkSwitch16(sym_t *sym, int off, int banked, const switch_t *sw, long line, const char *file);
ocode_t *ovzkSwitch24(sym_t *sym, int off, int banked, const switch_t *sw, long line, const char *file);
ocode_t *ovzkSwitch32(sym_t *sym, int off, int banked, const switch_t *sw, long line, const char *file);
