// The reducer's attribute stack: one record per derivation step. During every action of a
// rule the node's own record lies just below s_attrib_stack_tos and kid i's record i places
// above it, so a consumer hands destinations and jump labels down by writing its kids'
// records before they are reduced, and reads what they computed afterwards.
#pragma once
#include <cstdint>

#include "codegen/genvzk-8.h"  // INT_CONST, FLOAT_CONST, RELOC_CONST

struct sym_t;    // frontend/symtbl.h
struct ocode_t;  // codegen/ocode.h

struct attrib_t {
  sym_t *sym;          // storage holding or receiving the value; null for a frame slot
  int32_t offset;      // added to sym; a frame slot's offset from the frame pointer
  int32_t size;        // bytes of an aggregate value or destination
  int32_t bit_pos;     // bit-field or one-bit mask
  int32_t bit_width;
  unsigned bit_signed : 1;
  int32_t ivalue;      // integer constant, extended as its type is signed or not
  struct {
    int32_t type;      // INT_CONST .. RELOC_CONST
    union {
      int32_t value;   // an integer, or the bits of a float
      sym_t *sym;      // the symbol of an address
    };
    int32_t offset;    // added to the symbol of an address
  } GCNST;
  ocode_t *ilist;      // the code of the subtree; null when it emitted none
  struct {
    sym_t *true_lbl;
    sym_t *false_lbl;
  } LOGIC;
  // Set: branch to false_lbl when the condition fails, fall through when it holds.
  // Clear: branch to true_lbl when it holds, fall through when it fails.
  unsigned sense : 1;
  // Bytes of software stack above its level on entry that the subtree's code reaches at most,
  // the value it leaves there included; the reducer sets it to its kids' greatest before the
  // post-order action, which raises it where the action pushes.
  int32_t stack_need;
  // Bytes of temporaries taken while the subtree was selected.
  int32_t temps_taken;
};

// The records the stack starts with; a deeper derivation grows it, so a record's address holds
// only while no push happens (the reducer keeps indices across its kids' reductions).
constexpr int sATTRIBSTACKSIZE = 1024;
// Pre-order and in-order actions write the records of kids not pushed yet, up to three above
// their own; a push leaves room for those writes.
constexpr int sATTRIBSTACKSPARE = 3;
extern attrib_t *s_attrib_stack;
extern attrib_t *s_attrib_stack_tos;

// The record of the node whose action runs, and the record of its kid i.
inline attrib_t &own_attrib() { return s_attrib_stack_tos[-1]; }
inline attrib_t &kid_attrib(int i) { return s_attrib_stack_tos[i]; }

// Points the record at n fresh bytes of the current temporary area.
void sAllocTempStorage(attrib_t *a, int n);

// The kid to join first of two whose code is independent and whose values lie in memory: `first`
// as the rule has it, or, where the statement's temporaries pass a few values, the kid that took
// more of them, so that the other's value is not held while it runs.
int join_first_by_temps(const attrib_t &x, const attrib_t &y, int first);
