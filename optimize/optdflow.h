// Data-flow sets of one function: definitions, reaching definitions, uses and use-def chains
// over byte locations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "optimize/optvzk.h"

// A growable set of small non-negative integers; member i is bit i % 32 of word i / 32.
struct bitset_t {
  unsigned count;  // words in bits; 0 for an empty set that owns no array
  uint32_t *bits;
  unsigned capacity;  // words the array holds; a set grows by doubling it
};

// A block's or a record's definitions: of the locations, few definitions reach a point, held by
// number in rising order (a bit set of all the function's definitions per block or record would
// grow with the square of its size). Pointer and call definitions, never killed, are a bit each
// by their order among themselves (see defuse_map_t::wide_defs), with no zero word at the end.
// A block's kill set holds location numbers in items instead.
struct numset_t {
  std::vector<unsigned> items;
  std::vector<uint32_t> wide;
};

bitset_t *alloc_bitset();
void free_bitset(bitset_t *set);

// Sets only grow, except where a result is empty by definition (an intersection with nothing).
bitset_t *s_copy_bitset(const bitset_t *set);  // a null source gives an empty set
void s_set_bit(bitset_t *set, unsigned i);
int s_test_bit(const bitset_t *set, unsigned i);
void s_union_bitsets(bitset_t *a, const bitset_t *b);
void s_intersect_bitsets(bitset_t *a, const bitset_t *b);
void s_intersect_not_bitsets(bitset_t *a, const bitset_t *b);
// a := {0 .. n-1} - a, for a set whose members are all below n.
void s_complement_bitset(bitset_t *a, unsigned n);
void s_print_bitset(const bitset_t *set, unsigned width);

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
struct defuse_ref_t {
  int kind;         // SYMBOL_REF .. CALL_REF
  block_t *block;   // holds the record
  ocode_t *record;  // the instruction (or branch) record
  sym_t *sym;       // SYMBOL_REF
  int offset;       // SYMBOL_REF: byte offset
  int flag;         // CC_REF: FLAG_C .. FLAG_N
  int loc;          // the table's number of the location or flag; -1 for pointer and call records
  unsigned number;  // index in the table's ref
  // Symbol and flag uses: the definitions that reach this use, falling numbers; uses of one
  // location that the same definitions reach share one chain. Pointer and call uses have none
  // (see opt_for_each_reaching_def).
  defuse_chain_t *chain;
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
};

defuse_map_t *opt_bitmap_defs(block_t *blocks);
// The blocks' four sets, like the records' reaching sets, live in the definitions table and go
// with it. A block's kill holds the locations it defines: it kills every definition of them.
void opt_reaching_defs(block_t *blocks, defuse_map_t *defs);
defuse_map_t *opt_bitmap_uses(block_t *blocks);
void opt_build_chains(defuse_map_t *defs, defuse_map_t *uses);
// The definitions a pointer use (all but the immutable locations') or a call (all) may read;
// null for other uses. Set by opt_build_chains, owned by the definitions table.
const bitset_t *opt_use_class(const defuse_map_t *defs, const defuse_ref_t *use);
// A new copy of what reaches one record of a block; opt_build_chains keeps one only for the
// records with a pointer or call use, in their reaching field.
bitset_t *opt_reaching_set(const defuse_map_t *defs, block_t *block, const ocode_t *record);
// A new set of the definitions that a block kills.
bitset_t *opt_kill_set(const defuse_map_t *defs, const block_t *block);

// Visits the definitions that reach a use, highest number first, leaving out those whose bit is
// set in skip (a word per 32 definitions; may be null). A pointer or call use would be linked to
// nearly every definition: what reaches it is its record's reaching set within its class.
template <typename F>
void opt_for_each_reaching_def(const defuse_map_t *defs, const defuse_ref_t *use, const uint32_t *skip, F visit) {
  auto skipped = [skip](unsigned n) { return skip != nullptr && ((skip[n / 32] >> (n % 32)) & 1u) != 0; };
  const bitset_t *cls = opt_use_class(defs, use);
  if (cls == nullptr) {
    for (const defuse_chain_t *link = use->chain; link != nullptr; link = link->next)
      if (!skipped(link->def->number)) visit(link->def);
    return;
  }
  const numset_t *reach = use->record->reaching;
  if (reach == nullptr) return;
  auto take = [&](unsigned n) {
    if (n / 32 < cls->count && ((cls->bits[n / 32] >> (n % 32)) & 1u) != 0 && !skipped(n)) visit(defs->ref[n]);
  };
  std::size_t k = reach->items.size();
  for (std::size_t w = reach->wide.size(); w-- > 0;) {
    for (uint32_t bits = reach->wide[w]; bits != 0;) {
      const unsigned top = 31u - static_cast<unsigned>(__builtin_clz(bits));
      bits &= ~(1u << top);
      const unsigned n = defs->wide_defs[w * 32 + top];
      while (k > 0 && reach->items[k - 1] > n) take(reach->items[--k]);
      take(n);
    }
  }
  while (k > 0) take(reach->items[--k]);
}
void free_bitset_map(defuse_map_t *table);
// Clears the sets of every block and record after dead code removal (and the marks); the
// definitions table frees them.
void opt_free_dataflow_sets(block_t *blocks);
