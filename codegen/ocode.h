// Output-code records: the doubly linked lists that hold generated code until the object
// writer encodes it. Rule actions build them through the obj layer (codegen/olayer.h);
// the optimizer uses the ocode names directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include "support/mode.h"

struct sym_t;         // frontend/symtbl.h
struct inst_t;        // codegen/inst.h
struct block_t;       // below
struct bitset_t;      // optimizer: data-flow bit set
struct numset_t;      // optimizer: data-flow set of few members
struct defuse_ref_t;  // optimizer: definition or use record

// ocode_t::type.
enum : int {
  OC_NOP = 0,
  OC_LABEL = 1,
  OC_BFUNCT = 2,
  OC_EFUNCT = 3,
  OC_INST = 4,
  OC_BRANCH = 5,
  OC_BZ = 6,
  OC_BNZ = 7,
  OC_BC = 8,
  OC_BNC = 9,
  OC_BOV = 10,
  OC_BNOV = 11,
  OC_BN = 12,
  OC_BNN = 13,
  OC_BTFBS = 14,
  OC_BTFBC = 15,
  OC_FUNCTION = 16,
  OC_PUSHTEMPS = 17,
  OC_POPTEMPS = 18,
};

// data.branch.type: how the target is given.
enum : int {
  LITERAL_BRANCH = 0,
  SYMBOL_BRANCH = 1,
  LABEL_BRANCH = 2,
  BLOCK_BRANCH = 3,
};

// data.branch.data.src_type of a bit-test branch; the non-extended program has no frame-slot
// operands, so there the operand is always the symbol, whatever the field says.
enum : int {
  SRC_IDX = 0,     // a frame slot
  SRC_SYMBOL = 1,  // a symbol with offset and access bit
};

// data.branch.resolved.
enum : int {
  NOT_RESOLVED = 0,
  RESOLVED_BRA = 1,       // short unconditional branch
  RESOLVED_BCOND = 2,     // short conditional branch
  RESOLVED_BRACOND = 3,   // inverted short conditional branch over a BRA
  RESOLVED_GOTO = 4,      // GOTO
  RESOLVED_GOTOCOND = 5,  // inverted conditional branch over a GOTO
};

// One output-code record; every field is zero when it is created.
struct ocode_t {
  int type;         // OC_NOP .. OC_POPTEMPS
  int index;        // position in its list, from ocode_enumerate
  unsigned pa_key;  // procedural abstraction: records whose instructions compare equal share it
  int locked;       // function begin and end: never removed, moved or rewritten
  // The fields the optimizer's walks read lie in the first cache line, up to the instruction.
  ocode_t *prev;
  ocode_t *next;
  unsigned dce_marks;  // dead-code bookkeeping: bit 0 essential, bit 1 marked, bit 2 queued
  int rule;            // grammar rule whose action emitted the record; 0 until tagged
  defuse_ref_t *uses;  // data flow: head of the record's use list
  union {
    struct {
      sym_t *sym;  // none for an unnamed label
      unsigned char used_in_relocation;
    } label;
    struct {
      sym_t *sym;
    } funct;
    struct {
      inst_t *ins;  // owned by the record
    } inst;
    struct {
      int type;  // LITERAL_BRANCH .. BLOCK_BRANCH
      struct {
        union {
          long literal;    // displacement counted as ocode_literal_target does
          sym_t *sym;      // a label or function symbol
          ocode_t *label;  // an OC_LABEL record
          block_t *block;
        };
        // Bit-test operand of OC_BTFBS and OC_BTFBC.
        union {
          sym_t *src;
          int src_idx;  // frame offset
        };
        int src_type;  // SRC_IDX, SRC_SYMBOL
        int src_offset;
        int access;
        int bit;
      } data;
      int resolved;  // NOT_RESOLVED .. RESOLVED_GOTOCOND
    } branch;
    void *function;  // OC_FUNCTION: the caller's reference
  } data;
  long line;
  const char *file;   // shared, not owned
  numset_t *reaching;  // data flow
  ocode_t *near_end;   // while a statement is selected: a record near the end of the list it heads
};
// Records start a cache line each (their pool's alignment), and the walks over a function's list
// read a record's type, links and instruction from that one line.
constexpr std::size_t kOcodeLine = 64;
static_assert(offsetof(ocode_t, data) + sizeof(void *) <= kOcodeLine, "a record's instruction lies in its first cache line");

// A list laid out in order (ocode_lay_in_order) holds its records one after another, so a walk
// fetches the record some places ahead before it gets there: following the links alone waits for
// memory at every record once a list outgrows the cache. Only a guess at an address: a prefetch
// never faults.
constexpr std::size_t kOcodeAhead = 8;
inline void ocode_fetch_ahead(const ocode_t *oc) {
  __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(oc) + kOcodeAhead * sizeof(ocode_t)));
}

// The optimizer's basic blocks, which branch records may target.

// One element of a block set; a set never holds a block twice and grows at the front.
struct blockset_t {
  block_t *node;
  blockset_t *prev;
  blockset_t *next;
  blockset_t *twin;  // the same edge in the other end's set, when both were made together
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
  numset_t *gen;   // definitions
  numset_t *kill;  // locations: the block kills their definitions
  numset_t *in;    // definitions
  numset_t *out;
  block_t *next;
  block_t *prev;
  ocode_t *kept_labels;  // first block: the labels the cut took out, in list order, linked by next
};

// Creation; every constructor but ocodeCreate and ocodeNop stamps line and file.
ocode_t *ocodeCreate();
ocode_t *ocodeNop();
ocode_t *ocodeLabel(sym_t *sym, long line, const char *file);
// An unnamed label made, as ocodeLabel makes one, in a record taken out of its list: a pass that
// takes labels out and puts as many back keeps them where the list was laid out.
ocode_t *ocodeLabelIn(ocode_t *record, long line, const char *file);
ocode_t *ocodeBFunct(sym_t *sym, long line, const char *file);
ocode_t *ocodeEFunct(sym_t *sym, long line, const char *file);
ocode_t *ocodeInst(inst_t *ins, long line, const char *file);
ocode_t *ocodeFunction(void *x, long line, const char *file);
ocode_t *ocodeBranchLiteral(long n, long line, const char *file);
ocode_t *ocodeBranchSymbol(sym_t *sym, long line, const char *file);
ocode_t *ocodeBranchBlock(block_t *block, long line, const char *file);
ocode_t *ocodeBLabel(int kind, ocode_t *label, long line, const char *file);
ocode_t *ocodeBZLiteral(long n, long line, const char *file);
ocode_t *ocodeBZSymbol(sym_t *sym, long line, const char *file);
ocode_t *ocodeBNZLiteral(long n, long line, const char *file);
ocode_t *ocodeBNZSymbol(sym_t *sym, long line, const char *file);
ocode_t *ocodeBCLiteral(long n, long line, const char *file);
ocode_t *ocodeBCSymbol(sym_t *sym, long line, const char *file);
ocode_t *ocodeBNCLiteral(long n, long line, const char *file);
ocode_t *ocodeBNCSymbol(sym_t *sym, long line, const char *file);
ocode_t *ocodeBNLiteral(long n, long line, const char *file);
ocode_t *ocodeBNSymbol(sym_t *sym, long line, const char *file);
ocode_t *ocodeBNNLiteral(long n, long line, const char *file);
ocode_t *ocodeBVLiteral(long n, long line, const char *file);
ocode_t *ocodeBNVLiteral(long n, long line, const char *file);
ocode_t *ocodeBTFBSLiteral(sym_t *sym, int off, int a, int b, long n, long line, const char *file);
ocode_t *ocodeBTFBSSymbol(sym_t *sym, int off, int a, int b, sym_t *target, long line,
                          const char *file);
// The frame-slot forms fail the consistency check in the non-extended program.
ocode_t *ocodeBTFBSLiteral_idx(int k, int b, long n, long line, const char *file);
ocode_t *ocodeBTFBSSymbol_idx(int k, int b, sym_t *target, long line, const char *file);
ocode_t *ocodeBTFBCLiteral(sym_t *sym, int off, int a, int b, long n, long line, const char *file);
ocode_t *ocodeBTFBCSymbol(sym_t *sym, int off, int a, int b, sym_t *target, long line,
                          const char *file);
ocode_t *ocodeBTFBCLiteral_idx(int k, int b, long n, long line, const char *file);
ocode_t *ocodeBTFBCSymbol_idx(int k, int b, sym_t *target, long line, const char *file);
ocode_t *ocodePushTemps(long line, const char *file);
ocode_t *ocodePopTemps(long line, const char *file);

// Whether a bit-test record's operand is a frame slot rather than a symbol.
inline bool ocode_bit_test_on_slot(const ocode_t *oc) {
  return vrc_extended_mode && oc->data.branch.data.src_type == SRC_IDX;
}
// Whether two bit-test records test the same bit of the same operand.
bool ocode_same_bit_operand(const ocode_t *a, const ocode_t *b);

// Frees the record and, for OC_INST, its instruction; null is ignored.
void ocode_free(ocode_t *oc);
// Frees the record alone: whatever it points to stays (the optimizer's records may share an
// instruction). Both keep the count of untagged records and the remembered ends right.
void ocode_free_record(ocode_t *oc);
// Records alive whose rule is still 0, and the tagging that lowers the count: the selector stops
// walking a list once it has tagged every record made since its statement began.
long ocode_untagged();
void ocode_tag(ocode_t *oc, int rule);
// While on (one statement's selection), a list's end is searched from the record last joined to
// it, so that a list built by many appends costs time in proportion to its length. Records freed
// meanwhile go back to their pool when it is turned off. `ocode_ends_at` tells the end of a list
// whose last records were moved or freed.
void ocode_remember_ends(bool on);
ocode_t *ocode_last(ocode_t *list);
void ocode_joined(ocode_t *list, ocode_t *tail);
void ocode_ends_at(ocode_t *list, ocode_t *last);
// Outside a statement's selection: a record near the end of a list, its last as a rule, for the
// appends of a caller that already knows it (null forgets it again). While told, the list's end
// is searched from there.
void ocode_ends_near(ocode_t *list, ocode_t *end);
// Numbers the records 0, 1, 2 ... checking the links; returns the count.
int ocode_enumerate(ocode_t *list);
// Moves the records of a whole list among the places they hold so that the list runs up through
// memory, and returns its new head. A statement's records are made in the order its operands are
// selected, not in the order they run, and the optimizer's walks over a long function then miss
// the cache at every jump. What points at the records follows them: their neighbours, the
// symbols of labels and functions, label branches within the list, and `*tail` when it names
// one of them. Nothing else may point at a record of the list. The records' instructions are
// laid out in the same order among their own places. A list that runs up through memory but
// for a few jumps stays as it is.
ocode_t *ocode_lay_in_order(ocode_t *list, ocode_t **tail);

// The record a literal displacement n designates from `from`: instruction and branch records
// count one each (a two-word instruction is two records), `from` first; labels and markers
// are passed over. n > 0: the record after the n-th counted one going forward; n < 0: the
// record before the |n|-th counted one going backward; 0: `from` itself. Running off the list
// or past the function's end (forward) or begin (backward) fails the consistency check.
ocode_t *ocode_literal_target(ocode_t *from, long n);

// Record classes.
int is_skip_conditional(const ocode_t *oc);
int is_return(const ocode_t *oc);
int is_call(const ocode_t *oc);
int is_rcall(const ocode_t *oc);
int is_callw(const ocode_t *oc);
int is_unconditional_branch(const ocode_t *oc);
int is_conditional_branch(const ocode_t *oc);
int is_branch(const ocode_t *oc);
// Kinds OC_BRANCH to OC_BTFBC.
inline bool is_pseudo_branch(const ocode_t *oc) {
  return oc != nullptr && oc->type >= OC_BRANCH && oc->type <= OC_BTFBC;
}

// One listing line on standard output; 1 for kinds OC_INST to OC_BTFBC, else 0.
int printOcode(const ocode_t *oc, int newline);
