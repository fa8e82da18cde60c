// Temporaries: bytes of a static area that hold intermediate values within one statement.
// Code outside interrupt functions shares one area (".tmpdata", overlay); each interrupt
// function has its own, in the section its interrupt record names, so an interrupt never
// overwrites the temporaries of the code it interrupts. Temporaries live across a call are
// saved on the software stack around it, at the markers the call rules leave.
#pragma once

struct sym_t;      // frontend/symtbl.h
struct ocode_t;    // codegen/ocode.h
struct pcodell_t;  // translate/pcodell.h

// The main-line area spans the whole statement list of the unit.
void tmp_enter_main();
void tmp_exit_main();
// An interrupt function's own area; sname is its temporary-data section name.
sym_t *tmp_enter_int();
void tmp_exit_int(const char *sname);
// 1 while an interrupt function is being selected: no save and restore markers are emitted.
int tmp_in_int();

// The current area's symbol; a temporary is this symbol plus the offset tmp_alloc returns.
sym_t *tmp_get_sym();
unsigned tmp_alloc(unsigned n);
// The bytes the statement has taken so far.
unsigned tmp_taken();
// End of a statement: the area grows to what the statement used, and offsets start again at 0.
// Returns the area's size.
unsigned tmp_clear();

// A statement whose temporaries pass a few values' bytes: each temporary's bytes serve again
// once its last use is behind, so the statement takes what it holds at once. Returns the list,
// its operands rewritten; run before the save and restore markers are replaced. `statement` is
// the tree the list was made of, for the place of an error (null: the current line).
ocode_t *tmp_reuse(ocode_t *list, const pcodell_t *statement);

// What one statement may hold at once, of temporaries and of software stack without -ls: one
// bank. Past it, error 1000 with `format`, which takes the bytes and the bound (two longs), at the
// line where the statement's tree starts (the current line without one).
constexpr long kStatementBankBytes = 256;
void tmp_post_past_one_bank(const pcodell_t *statement, const char *format, long bytes);

// Replaces the save and restore markers of one statement's list by the code that pushes the
// temporaries live across each call and pops them afterwards; returns the new head.
ocode_t *tmp_save_and_restore(ocode_t *list);

// Forgets both areas, for unit tests.
void tmp_reset();
