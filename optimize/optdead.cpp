#include "optimize/optdead.h"

// Not written yet: every instruction stays.
int opt_dead_code_removal(type_t *, block_t *, defuse_map_t *, defuse_map_t *) { return 0; }
