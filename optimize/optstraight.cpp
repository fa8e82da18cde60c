#include "optimize/optstraight.h"

// Not written yet: the blocks keep their order and their tails.
int s_straighten(block_t *, int *) { return 0; }
int s_tail_merging(block_t *, int *) { return 0; }
