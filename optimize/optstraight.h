// Straightening and tail merging of a function's blocks; new blocks take numbers from *counter.
#pragma once
#include "optimize/optvzk.h"

// A block ending with a branch to a block reached from it alone takes that block's records in
// place of the branch, all through the blocks in one run; says whether any moved.
int s_straighten(block_t *blocks, int *counter);
int s_tail_merging(block_t *blocks, int *counter);
// How many blocks past a block tail merging walks the list for partners (64); past them it takes
// from the successor's predecessors, in list order, only those that can end the search, which
// makes the same merges in the same order. Tests set it to compare the two.
extern int opt_tail_walk;
// 0 when two instruction or branch records do the same, else non-zero.
int s_compare_instructions(const ocode_t *a, const ocode_t *b);
