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
  defuse_chain_t *chain;  // uses: the definitions that reach this use, falling numbers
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
  bitset_t *flags[NUM_FLAGS];
  bitset_t *pointers;
  bitset_t *calls;
  symref_btree *symref_map;
  defuse_store_t *store;
};

defuse_map_t *opt_bitmap_defs(block_t *blocks);
// The records' reaching sets live in the definitions table and go with it.
void opt_reaching_defs(block_t *blocks, defuse_map_t *defs);
defuse_map_t *opt_bitmap_uses(block_t *blocks);
void opt_build_chains(defuse_map_t *defs, defuse_map_t *uses);
void free_bitset_map(defuse_map_t *table);
// The sets of every block and record, dropped after dead code removal (the marks cleared too).
void opt_free_dataflow_sets(block_t *blocks);
