// Data-flow sets of one function: definitions, reaching definitions, uses and use-def chains
// over byte locations.
#pragma once
#include <cstdint>

#include "optimize/optvzk.h"

// A growable set of small non-negative integers; member i is bit i % 32 of word i / 32.
struct bitset_t {
  unsigned count;  // words in bits; 0 for an empty set that owns no array
  uint32_t *bits;
};

bitset_t *alloc_bitset();
void free_bitset(bitset_t *set);

// The definitions or the uses table of one function.
struct defuse_map_t;

defuse_map_t *opt_bitmap_defs(block_t *blocks);
void opt_reaching_defs(block_t *blocks, defuse_map_t *defs);
defuse_map_t *opt_bitmap_uses(block_t *blocks);
void opt_build_chains(defuse_map_t *defs, defuse_map_t *uses);
void free_bitset_map(defuse_map_t *table);
