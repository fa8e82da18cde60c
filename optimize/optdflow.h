// Data-flow sets of one function: definitions, reaching definitions, uses and use-def chains
// over byte locations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "optimize/optvzk.h"

// A growable set of small non-negative integers; member i is bit i % 32 of word i / 32.
struct bitset_t {
  unsigned count;  // words in bits; 0 for an empty set that owns no array
  uint32_t *bits;
  unsigned capacity;  // words the array holds; a set grows by doubling it
};

// A set of definitions: a block's gen, in and out, and what reaches a record. The definitions
// of the locations are few at any point and held by number in rising order (a bit set of all
// the function's definitions per block or record would grow with the square of its size). The
// pointer and call definitions, "wide" as they may write any location and so are never killed,
// are a bit each by their order among themselves (see defuse_map_t::wide_defs).
// A block's kill set is the one other use: it holds location numbers in items, and nothing else.
struct numset_t {
  std::vector<unsigned> items;  // definition numbers, or a kill set's location numbers
  // The wide definitions: every one in the first wide_at words, then wide_bits from word wide_at
  // on. Most blocks are reached by nearly all that came before them: the full words in front
  // are counted, not stored. A block's sets keep no full word and no zero word at the ends of
  // wide_bits, so that equal sets compare equal.
  std::vector<uint32_t> wide_bits;
  unsigned wide_at = 0;
  // A record's set, and a block's gen, take their own by order in [wide_from, wide_to): those the
  // block makes before the record, or at all. A record's set takes its block's in set's too (base).
  const numset_t *base = nullptr;
  unsigned wide_from = 0, wide_to = 0;

  // Word w of the pointer and call definitions, and one past the last word that may be nonzero.
  uint32_t wide_word(size_t w) const {
    uint32_t bits = w < wide_at ? ~0u : w - wide_at < wide_bits.size() ? wide_bits[w - wide_at] : 0u;
    if (base != nullptr) bits |= base->wide_word(w);
    const size_t lo = w * 32, hi = lo + 32;
    if (wide_from < hi && wide_to > lo) {
      const unsigned a = static_cast<unsigned>(wide_from > lo ? wide_from - lo : 0);
      const unsigned b = static_cast<unsigned>(wide_to < hi ? wide_to - lo : 32);
      bits |= (b == 32 ? ~0u : (1u << b) - 1u) & ~((1u << a) - 1u);
    }
    return bits;
  }
  // Words below this one are full.
  size_t wide_full() const {
    const size_t own = wide_at;
    return base != nullptr && base->wide_at > own ? base->wide_at : own;
  }
  size_t wide_words() const {
    size_t n = wide_bits.empty() ? wide_at : wide_at + wide_bits.size();
    if (base != nullptr && base->wide_words() > n) n = base->wide_words();
    if (wide_to > wide_from && (wide_to + 31) / 32 > n) n = (wide_to + 31) / 32;
    return n;
  }
};

bitset_t *alloc_bitset();
void free_bitset(bitset_t *set);

// Sets only grow, except where a result is empty by definition (an intersection with nothing).
bitset_t *copy_bitset(const bitset_t *set);  // a null source gives an empty set
void set_bit(bitset_t *set, unsigned i);
int test_bit(const bitset_t *set, unsigned i);
void union_bitsets(bitset_t *a, const bitset_t *b);
void intersect_bitsets(bitset_t *a, const bitset_t *b);
void intersect_not_bitsets(bitset_t *a, const bitset_t *b);
// a := {0 .. n-1} - a, for a set whose members are all below n.
void complement_bitset(bitset_t *a, unsigned n);
void print_bitset(const bitset_t *set, unsigned width);

// defuse_ref_t::kind.
enum : int {
  SYMBOL_REF = 0,   // one byte of a symbol
  CC_REF = 1,       // one status flag
  POINTER_REF = 2,  // memory reached through an indirect-address register
  CALL_REF = 3,     // a call
};

// Status flags of a CC_REF, numbered as their bits in STATUS.
enum : int { FLAG_C = 0, FLAG_DC = 1, FLAG_Z = 2, FLAG_OV = 3, FLAG_N = 4, NUM_FLAGS = 5 };

struct defuse_ref_t;

// One link of a use's chain: a definition that reaches it.
struct defuse_chain_t {
  defuse_ref_t *def;
  defuse_chain_t *next;
};

// One definition or use of one location by one instruction; owned by its table.
// A table holds one per location an instruction reads or writes: the small fields share a word.
struct defuse_ref_t {
  int16_t kind;     // SYMBOL_REF .. CALL_REF
  int16_t flag;     // CC_REF: FLAG_C .. FLAG_N
  int offset;       // SYMBOL_REF: byte offset
  block_t *block;   // holds the record
  ocode_t *record;  // the instruction (or branch) record
  sym_t *sym;       // SYMBOL_REF
  int loc;          // the table's number of the location or flag; -1 for pointer and call records
  unsigned number;  // index in the table's ref
  defuse_ref_t *next_use;  // uses: the next use of the same record
};

// One location that has records in a table; keys ordered by symbol address, then offset.
struct symref_btree {
  sym_t *sym;
  int offset;
  bitset_t *set;  // numbers of the location's SYMBOL_REF records; owned by the table
  symref_btree *left;
  symref_btree *right;
};

int symrefkeycmp(const symref_btree *node, const sym_t *sym, int offset);
bitset_t *symref_btree_find(symref_btree *tree, const sym_t *sym, int offset);
symref_btree *symref_btree_add(symref_btree *tree, sym_t *sym, int offset, bitset_t *set);
void symref_btree_free(symref_btree *tree);

struct defuse_store_t;  // the table's records, chain links, location index and reaching sets

// The definitions or the uses table of one function; a record's index in ref is its number.
struct defuse_map_t {
  unsigned count;
  unsigned capacity;  // ref grows by 128 entries
  defuse_ref_t **ref;
  defuse_store_t *store;  // the records, and the location index with each location's record numbers
  const unsigned *wide_defs;  // by their order: the numbers of the pointer and call definitions
  const unsigned *wide_order;  // by definition number: a pointer or call definition's order
};

defuse_map_t *opt_build_defs(block_t *blocks);
// The blocks' four sets, like the records' reaching sets, live in the definitions table and go
// with it. A block's kill holds the locations it defines: it kills every definition of them.
void opt_reaching_defs(block_t *blocks, defuse_map_t *defs);
defuse_map_t *opt_build_uses(block_t *blocks);
void opt_build_chains(defuse_map_t *defs, defuse_map_t *uses);
// The definitions a pointer use (all but the immutable locations') or a call (all) may read;
// null for other uses. Set by opt_build_chains, owned by the definitions table.
const bitset_t *opt_use_class(const defuse_map_t *defs, const defuse_ref_t *use);
// Symbol and flag uses: the definitions that reach the use, falling numbers; uses of one location
// that the same definitions reach share one chain. Pointer and call uses have none (see
// opt_for_each_reaching_def). Set by opt_build_chains and kept beside the records, as only it
// makes them: dead code removal walks instead, and a function's tables are its peak.
const defuse_chain_t *opt_use_chain(const defuse_map_t *defs, const defuse_ref_t *use);
// A new copy of what reaches one record of a block; opt_build_chains keeps one only for the
// records with a pointer or call use, in their reaching field.
bitset_t *opt_reaching_set(const defuse_map_t *defs, block_t *block, const ocode_t *record);
// A new set of the definitions that a block kills.
bitset_t *opt_kill_set(const defuse_map_t *defs, const block_t *block);

// Pointer and call definitions, by their order, that a walk is done with: tested a word at a
// time, or the highest not done at or below a place found in near-constant time, so that a walk
// over the many that reach a late use costs what it finds.
struct wide_done_t {
  std::vector<uint32_t> bits;
  std::vector<unsigned> down;  // by order + 1: itself while not done, else toward a lower one; 0 ends

  explicit wide_done_t(size_t n) : bits((n + 31) / 32, 0), down(n + 1) {
    for (size_t i = 0; i <= n; ++i) down[i] = static_cast<unsigned>(i);
  }
  uint32_t word(size_t w) const { return w < bits.size() ? bits[w] : 0u; }
  void set(unsigned i) {
    bits[i / 32] |= 1u << (i % 32);
    down[i + 1] = i;
  }
  // The highest not done at or below i, or -1.
  long last_not_done(long i) {
    unsigned k = static_cast<unsigned>(i + 1);
    while (down[k] != k) {
      down[k] = down[down[k]];
      k = down[k];
    }
    return static_cast<long>(k) - 1;
  }
};

// Visits the definitions that reach a use, highest number first, leaving out those whose bit is
// set in skip (a word per 32 definitions; may be null) and, of the pointer and call definitions,
// those done in skip_wide (may be null). A pointer or call use would be linked to nearly every
// definition: what reaches it is its record's reaching set within its class.
template <typename F>
void opt_for_each_reaching_def(const defuse_map_t *defs, const defuse_ref_t *use, const uint32_t *skip,
                               wide_done_t *skip_wide, F visit) {
  auto skipped = [skip](unsigned n) { return skip != nullptr && ((skip[n / 32] >> (n % 32)) & 1u) != 0; };
  const bitset_t *cls = opt_use_class(defs, use);
  if (cls == nullptr) {
    for (const defuse_chain_t *link = opt_use_chain(defs, use); link != nullptr; link = link->next)
      if (!skipped(link->def->number)) visit(link->def);
    return;
  }
  const numset_t *reach = use->record->reaching;
  if (reach == nullptr) return;
  auto take = [&](unsigned n) {
    if (n / 32 < cls->count && ((cls->bits[n / 32] >> (n % 32)) & 1u) != 0 && !skipped(n)) visit(defs->ref[n]);
  };
  std::size_t k = reach->items.size();
  auto take_wide = [&](std::size_t order) {
    const unsigned n = defs->wide_defs[order];
    while (k > 0 && reach->items[k - 1] > n) take(reach->items[--k]);
    take(n);
  };
  const std::size_t full = reach->wide_full();
  for (std::size_t w = reach->wide_words(); w-- > full;) {
    for (uint32_t bits = reach->wide_word(w) & ~(skip_wide != nullptr ? skip_wide->word(w) : 0u); bits != 0;) {
      const unsigned top = 31u - static_cast<unsigned>(__builtin_clz(bits));
      bits &= ~(1u << top);
      take_wide(w * 32 + top);
    }
  }
  // The full words: every one not done.
  const long last = static_cast<long>(full * 32) - 1;
  for (long i = skip_wide != nullptr ? skip_wide->last_not_done(last) : last; i >= 0;
       i = skip_wide != nullptr ? skip_wide->last_not_done(i - 1) : i - 1)
    take_wide(static_cast<std::size_t>(i));
  while (k > 0) take(reach->items[--k]);
}
// Finds the definitions that reach a use by walking back from it: to the last record before it
// in its block that defines its location, else into each predecessor, and so on. A pointer or
// call use walks back every location of its class, and every block for the pointer and call
// definitions. Needs the definitions table and the blocks alone, no reaching sets: a walk stops
// at the blocks an earlier walk of the same finder passed for the same location, so the walks
// of one finder cost each block about once per location. A definition an earlier walk found may
// be left out: the finder suits a search that marks what it finds.
struct reach_finder_t;
reach_finder_t *opt_new_reach_finder(block_t *blocks, const defuse_map_t *defs);
void opt_free_reach_finder(reach_finder_t *finder);
// Appends the definitions that reach a use (of the uses table) to found.
void opt_find_reaching(reach_finder_t *finder, const defuse_ref_t *use, std::vector<const defuse_ref_t *> &found);
// Appends those that reach the start of a block: every pointer and call definition, and of the
// locations those that want accepts (given a definition of the location). Walks of its own:
// it leaves locations out, so the other walks must not stop where it passed.
void opt_find_reaching_start(reach_finder_t *finder, const block_t *block,
                             const std::function<bool(const defuse_ref_t *)> &want,
                             std::vector<const defuse_ref_t *> &found);
void free_bitset_map(defuse_map_t *table);
// Clears the sets of every block and record after dead code removal (and the marks); the
// definitions table frees them.
void opt_free_dataflow_sets(block_t *blocks);
