// Straightening and tail merging of a function's blocks; new blocks take numbers from *counter.
#pragma once
#include "optimize/optvzk.h"

int s_straighten(block_t *blocks, int *counter);
int s_tail_merging(block_t *blocks, int *counter);
