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
