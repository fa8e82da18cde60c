// Procedural abstraction: repeated instruction sequences of a code section become procedures.
#pragma once
#include <cstdint>
#include <vector>

#include "optimize/optvzk.h"

// One pass over the section whose list starts at `first`; whether anything was abstracted.
int perform_procedural_abstraction(sym_t *section, ocode_t *first);

// For tests: when set, every hash the pass files records under goes through it first, so a test
// can make them collide. The results must not change.
extern uint64_t (*pa_hash_for_test)(uint64_t hash);

// The suffix array of `text`, whose symbols are 0 .. classes - 1: its places by the order of
// their suffixes, a suffix before the longer ones it begins.
std::vector<int> pa_suffix_array(const std::vector<int> &text, int classes);

// The least of a table's values over any range, in constant time. The values in pieces of 32:
// per place, the least from it to its piece's end and from its piece's start to it; over whole
// pieces, least[k][p], the least of pieces p .. p + 2^k - 1. A range within one piece, few of
// those asked, is read through. This keeps a few bytes per value: a table of every power of
// two's ranges took as much as the whole optimizer.
struct pa_minima_t {
  static constexpr uint32_t kPiece = 32;
  std::vector<int> value;
  std::vector<int> to_end, from_start;
  std::vector<std::vector<int>> least;

  // Makes the tables for `value`.
  void build();
  // The least of value[lo .. hi], lo <= hi.
  int least_of(uint32_t lo, uint32_t hi) const;
  // The first place of [from, to) with a value below x, or `to`.
  uint32_t first_below(uint32_t from, uint32_t to, int x) const;
  // One past the last place of [lo, to) with a value below x, or lo.
  uint32_t after_last_below(uint32_t lo, uint32_t to, int x) const;
};
