// Dead code removal of one function: the definitions that reach each use of an essential
// record are found by walking back from the use (no reaching sets, see reach_finder_t).
#pragma once
#include "optimize/optdflow.h"

struct type_t;  // frontend/type.h

int opt_dead_code_removal(type_t *return_type, block_t *blocks, defuse_map_t *defs, defuse_map_t *uses);
// Diagnostic dump of the essential marks; no pass calls it.
void s_print_defs(block_t *blocks);
