// Assembly-level optimizer: the driver, the varlocate requests, the register-operand
// normalisation and the records the passes share. The passes live in the companion modules
// (optblock, optbranch, optpeep, optbank, optdflow, optdead, optcopy, optpa, optstraight).
#pragma once

#include "codegen/ocode.h"  // block_t

struct sym_t;     // frontend/symtbl.h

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
