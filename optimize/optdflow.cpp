#include "optimize/optdflow.h"

#include <cstdlib>

#include "support/assert.h"

bitset_t *alloc_bitset() {
  auto *set = static_cast<bitset_t *>(std::calloc(1, sizeof(bitset_t)));
  VRC_ASSERT(set != nullptr);
  return set;
}

void free_bitset(bitset_t *set) {
  if (set == nullptr) return;
  std::free(set->bits);
  std::free(set);
}

// Not written yet: no tables are built, so dead code removal finds nothing to remove.
defuse_map_t *opt_bitmap_defs(block_t *) { return nullptr; }
void opt_reaching_defs(block_t *, defuse_map_t *) {}
defuse_map_t *opt_bitmap_uses(block_t *) { return nullptr; }
void opt_build_chains(defuse_map_t *, defuse_map_t *) {}
void free_bitset_map(defuse_map_t *) {}
