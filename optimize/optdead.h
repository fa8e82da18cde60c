// Dead code removal over the use-def chains of one function.
#pragma once
#include "optimize/optdflow.h"

struct type_t;  // frontend/type.h

int opt_dead_code_removal(type_t *return_type, block_t *blocks, defuse_map_t *defs, defuse_map_t *uses);
// Diagnostic dump of the essential marks; no pass calls it.
void s_print_defs(block_t *blocks);
