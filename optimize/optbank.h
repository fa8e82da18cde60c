// Removal of redundant bank selections and tracking of the value in WREG across a function's
// blocks.
#pragma once
#include "optimize/optvzk.h"

void s_optimize_banking(block_t *blocks);
