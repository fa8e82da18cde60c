#include "optimize/optpeep.h"

// Not written yet: each pass leaves the code as it is and reports no change.

int s_branch_optimizations(ocode_t *) { return 0; }
int s_peephole_optimizations(block_t *) { return 0; }
int s_block_branch_optimizations(block_t *) { return 0; }
int s_unreachable_code_removal(block_t *) { return 0; }
int s_can_remove_block(const block_t *block) { return !block->isImmutable; }
int s_post_process_peephole_optimizations(ocode_t *) { return 0; }
