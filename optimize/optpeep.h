// Peephole and branch optimizations of one function, unreachable-block removal, and the
// post-peephole pass over a whole code section. Each returns whether it changed anything.
#pragma once
#include "optimize/optvzk.h"

// One pass of the branch steps over a function's list; the steps repeated until a pass changes
// nothing, which is what the optimizer runs, returns whether any pass did.
int s_branch_optimizations(ocode_t *bfunct);
int s_branch_steps(ocode_t *bfunct);
int s_peephole_optimizations(block_t *block);
int s_block_branch_optimizations(block_t *blocks);
int s_unreachable_code_removal(block_t *blocks);
int s_can_remove_block(const block_t *block);
int s_post_process_peephole_optimizations(ocode_t *first);

// Whether the Z and N flags are both written again, from `from` on to the end of its block,
// before anything may read either; a return ends the search with yes, the block's end with no.
// A rewrite that starts setting Z and N may be made only where this holds.
int s_zn_dead_from(const ocode_t *from);
