#include "optimize/optpa.h"

// Not written yet: nothing is abstracted.
int perform_procedural_abstraction(sym_t *, ocode_t *) { return 0; }
