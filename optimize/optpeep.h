// Peephole and branch optimizations of one function, unreachable-block removal, and the
// post-peephole pass over a whole code section. Each returns whether it changed anything.
#pragma once
#include "optimize/optvzk.h"

int s_branch_optimizations(ocode_t *bfunct);
int s_peephole_optimizations(block_t *block);
int s_block_branch_optimizations(block_t *blocks);
int s_unreachable_code_removal(block_t *blocks);
int s_can_remove_block(const block_t *block);
int s_post_process_peephole_optimizations(ocode_t *first);
