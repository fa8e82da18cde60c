// Assembly-level optimizer: the driver, the varlocate requests, the register-operand
// normalisation and the records the passes share. The passes live in the companion modules
// (optblock, optbranch, optpeep, optbank, optdflow, optdead, optcopy, optpa, optstraight).
#pragma once

struct ocode_t;   // codegen/ocode.h
struct sym_t;     // frontend/symtbl.h
struct bitset_t;  // optimize/optdflow.h
struct block_t;

// One element of a block set; a set never holds a block twice and grows at the front.
struct blockset_t {
  block_t *node;
  blockset_t *prev;
  blockset_t *next;
};

// What is known about the bank that BSR selects; no flag set knows nothing.
struct bank_state {
  unsigned flags;            // bit 0 symbol known, bit 1 section known, bit 2 bank number known
  sym_t *symbol;             // a RAM variable in the selected bank
  const char *section_name;  // a section whose variables lie in the selected bank
  int bank;
};

// What is known about WREG; the value is not reduced to 8 bits after an addition.
struct wreg_state {
  unsigned known;  // bit 0
  int value;
};

// One basic block of one function; its records form a list of their own while blocks exist.
struct block_t {
  int number;              // from the function's block counter; shown in dumps and listings
  ocode_t *bblock;         // first record
  ocode_t *eblock;         // last record
  int isImmutable;         // never removed or emptied
  blockset_t *succ;
  blockset_t *pred;
  bank_state entry_bank;
  bank_state exit_bank;
  int visited;             // exit states up to date with the current entry states
  wreg_state entry_wreg;
  wreg_state exit_wreg;
  bitset_t *gen;
  bitset_t *kill;
  bitset_t *in;
  bitset_t *out;
  block_t *next;
  block_t *prev;
};

// Kinds of varlocate_item_t.
enum : int {
  VARLOCATE_BANK = 0,
  VARLOCATE_SECTION = 1,
};

// One #pragma varlocate request for one symbol.
struct varlocate_item_t {
  int kind;  // VARLOCATE_BANK or VARLOCATE_SECTION
  union {
    char *sname;  // VARLOCATE_SECTION: the section name (own copy)
    int bank;     // VARLOCATE_BANK
  } data;
  char *name;  // the symbol's name (own copy)
  varlocate_item_t *next;
};

// The requests, newest first; filled while the source is read.
extern varlocate_item_t *s_var_locate_list;

void opt_varlocate_bank(const char *name, int bank);
void opt_varlocate_section(const char *name, const char *section);
// Frees the requests; for unit tests, which read many sources in one process.
void opt_varlocate_reset();

// Optimizes every code section and leaves each list with no branch pseudo-record and no label
// that is not used by a relocation; runs once, after instruction selection.
void optimize_assembly();

// Rewrites a multi-byte register plus an offset into the one-byte register at that address.
void s_normalize_symref(sym_t **sym, int *offset);
void s_normalize_all_symrefs();

// One function of the code section being optimized; a list of its own from its begin record
// to its end record while the section is optimized.
struct flist_t {
  sym_t *sym;
  ocode_t *bfunct;  // OC_BFUNCT
  flist_t *next;
  flist_t *prev;
};

// Cuts the functions out of a section's list; records outside functions are dropped.
flist_t *s_build_function_list(ocode_t *first);
void s_free_function_list(flist_t *flist);
void s_optimize_function(flist_t *item);
