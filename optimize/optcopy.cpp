#include "optimize/optcopy.h"

// Not written yet: operands and stores stay as generated.
int opt_copy_propagation(block_t *) { return 0; }
int opt_redundant_store_elimination(block_t *) { return 0; }
