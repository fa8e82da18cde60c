// Removal of redundant bank selections and tracking of the value in WREG across a function's
// blocks.
#pragma once
#include "optimize/optvzk.h"

struct sym_t;  // frontend/symtbl.h

// Bits of bank_state::flags.
enum : unsigned {
  BANK_KNOWS_SYMBOL = 0x1,
  BANK_KNOWS_SECTION = 0x2,
  BANK_KNOWS_NUMBER = 0x4,
};

// A bank holds this many bytes of data memory.
constexpr long BANK_SIZE = 256;

void s_optimize_banking(block_t *blocks);
// Walks one block from its entry states; true when its exit knowledge changed.
bool s_optimize_banking_block(block_t *block);
// Passes the block's exit states on to its successors; true when an entry state was replaced.
bool s_update_successor_entry_bank(block_t *block);
bool s_is_sym_in_bank(const sym_t *sym, const bank_state *bank);
bool s_is_in_bank(int bank, const bank_state *state);
bool s_does_clobber_w(const ocode_t *oc);
// Whether the data this file places in the named section fit in one bank.
bool s_section_fits_bank(const char *name);
// Between these, s_section_fits_bank answers from an index of every section, which takes in
// the entries the symbol list, the section set and the section requests have gained since.
void s_begin_section_fit_cache();
void s_end_section_fit_cache();
