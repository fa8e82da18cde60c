// Copy propagation and redundant store elimination inside basic blocks.
#pragma once
#include "optimize/optvzk.h"

int opt_copy_propagation(block_t *blocks);
int opt_redundant_store_elimination(block_t *blocks);
