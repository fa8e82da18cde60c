// Procedural abstraction: repeated instruction sequences of a code section become procedures.
#pragma once
#include "optimize/optvzk.h"

// One pass over the section whose list starts at `first`; whether anything was abstracted.
int perform_procedural_abstraction(sym_t *section, ocode_t *first);
