#include "optimize/optbank.h"

// Not written yet: the bank selections stay as generated.
void s_optimize_banking(block_t *) {}
