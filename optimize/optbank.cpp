#include "optimize/optbank.h"
#include "optimize/optpeep.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "object/coffutil.h"
#include "optimize/optblock.h"
#include "support/assert.h"
#include "support/mode.h"
#include "support/list.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "translate/trnvzk.h"

namespace {

// When an instruction changes WREG.
enum clobber_t : int {
  CLOBBER_ALWAYS,
  CLOBBER_FILE_OR_DEST,  // its file operand is WREG, or its destination is W
  CLOBBER_FILE,          // its file operand is WREG
  CLOBBER_WORD2,         // a MOVFF or MOVSF second word naming WREG
};

struct clobber_row_t {
  unsigned type;
  clobber_t when;
};

const clobber_row_t kClobbers[] = {
    {INST_ADDLW, CLOBBER_ALWAYS},        {INST_ANDLW, CLOBBER_ALWAYS},
    {INST_DAW, CLOBBER_ALWAYS},          {INST_IORLW, CLOBBER_ALWAYS},
    {INST_MOVLW, CLOBBER_ALWAYS},        {INST_RETLW, CLOBBER_ALWAYS},
    {INST_SUBLW, CLOBBER_ALWAYS},        {INST_XORLW, CLOBBER_ALWAYS},
    {INST_ADDWF, CLOBBER_FILE_OR_DEST},  {INST_ADDWFC, CLOBBER_FILE_OR_DEST},
    {INST_ANDWF, CLOBBER_FILE_OR_DEST},  {INST_COMF, CLOBBER_FILE_OR_DEST},
    {INST_DCFSNZ, CLOBBER_FILE_OR_DEST}, {INST_DECF, CLOBBER_FILE_OR_DEST},
    {INST_DECFSZ, CLOBBER_FILE_OR_DEST}, {INST_INCF, CLOBBER_FILE_OR_DEST},
    {INST_INCFSZ, CLOBBER_FILE_OR_DEST}, {INST_INFSNZ, CLOBBER_FILE_OR_DEST},
    {INST_IORWF, CLOBBER_FILE_OR_DEST},  {INST_MOVF, CLOBBER_FILE_OR_DEST},
    {INST_RLCF, CLOBBER_FILE_OR_DEST},   {INST_RLNCF, CLOBBER_FILE_OR_DEST},
    {INST_RRCF, CLOBBER_FILE_OR_DEST},   {INST_RRNCF, CLOBBER_FILE_OR_DEST},
    {INST_SUBFWB, CLOBBER_FILE_OR_DEST}, {INST_SUBWF, CLOBBER_FILE_OR_DEST},
    {INST_SUBWFB, CLOBBER_FILE_OR_DEST}, {INST_SWAPF, CLOBBER_FILE_OR_DEST},
    {INST_XORWF, CLOBBER_FILE_OR_DEST},  {INST_BCF, CLOBBER_FILE},
    {INST_BSF, CLOBBER_FILE},            {INST_BTG, CLOBBER_FILE},
    {INST_CLRF, CLOBBER_FILE},           {INST_NEGF, CLOBBER_FILE},
    {INST_SETF, CLOBBER_FILE},           {INST_WORD2, CLOBBER_WORD2},
};

// How a literal instruction changes a known WREG; an empty step makes it unknown.
struct wreg_step_t {
  unsigned type;
  int (*apply)(int w, int k);
};

const wreg_step_t kWregSteps[] = {
    {INST_MOVLW, [](int, int k) { return k; }},
    {INST_ADDLW, [](int w, int k) { return w + k; }},
    {INST_ANDLW, [](int w, int k) { return w & k; }},
    {INST_IORLW, [](int w, int k) { return w | k; }},
    {INST_XORLW, [](int w, int k) { return w ^ k; }},
};

const inst_t *s_inst(const ocode_t *oc) { return oc != nullptr && oc->type == OC_INST ? oc->data.inst.ins : nullptr; }

bool s_is_named(const inst_operand_t &op, const char *name) {
  return op.type == SYMBOL_OP && op.data.symbol.sym != nullptr && op.data.symbol.sym->name != nullptr &&
         std::strcmp(op.data.symbol.sym->name, name) == 0;
}

// A MOVF sets Z and N where the MOVFF it replaces did not: only when both are set again before
// anything reads them, or a return comes first.
bool s_zn_dead_after(const ocode_t *oc) { return s_zn_dead_from(oc->next) != 0; }

long s_size_of(const sym_t *sym) {
  const type_t *type = sym->data.var.type;
  return type != nullptr ? ll_sizeof_type(type) : 0;
}

bool s_is_ram_variable(const sym_t *sym) {
  const type_t *type = sym->data.var.type;
  return sym->type == VARIABLE && (type == nullptr || (type->location == RAM_LOC && !is_type_function(type)));
}

bool s_same(const char *a, const char *b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

const char *s_section_of(const sym_t *sym) {
  return (sym->data.var.locate & SYM_LOCATE_SECTION) ? sym->data.var.section_name : nullptr;
}

bool s_has_bank(const sym_t *sym) { return (sym->data.var.locate & SYM_LOCATE_BANK) != 0; }

// "#f:x" names the storage of a function's local: every such name of one function shares a bank.
bool s_same_owner(const char *known, const char *name) {
  if (known == nullptr || name == nullptr || known[0] != '#') return false;
  const char *colon = std::strchr(known, ':');
  if (colon == nullptr) return false;
  const size_t n = static_cast<size_t>(colon - known);
  return std::strncmp(known, name, n) == 0 && name[n] == ':';
}

const bank_state kNothing{};

// The bank facts a selection for `sym` gives. A symbol larger than a bank gives none: the byte
// selected may lie in any of its banks.
bank_state s_facts_of(const sym_t *sym) {
  bank_state b{};
  if (s_size_of(sym) > BANK_SIZE) return b;
  b.flags = BANK_KNOWS_SYMBOL;
  b.symbol = const_cast<sym_t *>(sym);
  if (const char *section = s_section_of(sym)) {
    if (s_section_fits_bank(section)) {
      b.flags |= BANK_KNOWS_SECTION;
      b.section_name = section;
    }
  }
  if (s_has_bank(sym)) {
    b.flags |= BANK_KNOWS_NUMBER;
    b.bank = sym->data.var.bank;
  }
  return b;
}

// Adds what `more` knows to `b`.
void s_learn(bank_state &b, const bank_state &more) {
  if (more.flags & BANK_KNOWS_SYMBOL) b.symbol = more.symbol;
  if (more.flags & BANK_KNOWS_SECTION) b.section_name = more.section_name;
  if (more.flags & BANK_KNOWS_NUMBER) b.bank = more.bank;
  b.flags |= more.flags;
}

// Two exit states agree on the bank by the first fact both know.
bool s_banks_agree(const bank_state &a, const bank_state &b) {
  const unsigned both = a.flags & b.flags;
  if (both & BANK_KNOWS_NUMBER) return a.bank == b.bank;
  if (both & BANK_KNOWS_SECTION) return s_same(a.section_name, b.section_name);
  if (both & BANK_KNOWS_SYMBOL) return a.symbol == b.symbol;
  return false;
}

bool s_wregs_agree(const wreg_state &a, const wreg_state &b) {
  return (a.known & 1) && (b.known & 1) && a.value == b.value;
}

// Deletes a record the walk found redundant, unless it is all the block holds.
void s_delete_redundant(block_t *block, ocode_t *oc) {
  if (block->bblock == oc && block->eblock == oc) return;
  remove_instruction_from_block(block, oc);
  VRC_ASSERT(block->bblock->prev == nullptr);
}

// Rewrites a MOVFF whose other operand is WREG into the one-word form, in place.
void s_shorten_movff(block_t *block, ocode_t *oc, inst_t *shorter) {
  ocode_t *word2 = oc->next;
  inst_t *ins = oc->data.inst.ins;
  *ins = *shorter;
  inst_free(shorter);
  remove_instruction_from_block(block, word2);
}

sym_t *s_symbol_of(const ocode_t *oc) {
  const inst_t *ins = s_inst(oc);
  return ins != nullptr && ins->operand[0].type == SYMBOL_OP ? ins->operand[0].data.symbol.sym : nullptr;
}

bool s_is_word2(const ocode_t *oc) {
  const inst_t *ins = s_inst(oc);
  return ins != nullptr && ins->opcode == INST_WORD2;
}

void s_track_wreg(block_t *block, ocode_t *oc, wreg_state &w) {
  const inst_t *ins = s_inst(oc);
  VRC_ASSERT(ins != nullptr);
  for (const wreg_step_t &step : kWregSteps) {
    if (static_cast<unsigned>(ins->opcode) != step.type) continue;
    if (ins->operand[0].type != LITERAL_OP) break;
    const int k = ins->operand[0].data.literal;
    if (step.type == INST_MOVLW && (w.known & 1) && w.value == k) {
      s_delete_redundant(block, oc);
      return;
    }
    if (step.type == INST_MOVLW || (w.known & 1)) w = {1, step.apply(w.value, k)};
    return;
  }
  w = {};
}

// With WREG known to be 0, PLUSWn is INDFn.
void s_plusw_to_indf(ocode_t *oc, const wreg_state &w) {
  inst_t *ins = oc->data.inst.ins;
  if (!(w.known & 1) || w.value != 0 || oc->locked || ins->operand[0].type != SYMBOL_OP) return;
  sym_t *&sym = ins->operand[0].data.symbol.sym;
  if (sym != nullptr && sym == PLUSW2sym) sym = INDF2sym;
  else if (sym != nullptr && sym == PLUSW0sym) sym = INDF0sym;
}

}  // namespace

namespace {

// What s_section_fits_bank reads, summed for every section at once: the bytes of RAM variables
// placed in each (from the master list and the section requests, each symbol once) and the
// address of each section placed by address. While the optimizer runs the lists only grow (the
// master list and the section set at their ends, the requests at their head) and what an entry
// says is final, so the index takes in only the entries added since it last looked: procedural
// abstraction adds entries for each function it makes, and a walk of the whole list each time
// cost the square of the functions.
struct section_fit_index_t {
  const list_t *symbol_list = nullptr, *section_list = nullptr;
  int symbols = 0, sections = 0;  // entries of each taken in
  void *last_symbol = nullptr, *last_section = nullptr;
  const varlocate_item_t *locates = nullptr;
  std::unordered_map<std::string, long> totals, addresses;
  std::unordered_set<const sym_t *> seen;

  static int count_of(const list_t *list) { return list != nullptr ? list->count : 0; }

  void reset() {
    symbol_list = section_list = nullptr;
    symbols = sections = 0;
    last_symbol = last_section = nullptr;
    locates = nullptr;
    totals.clear();
    addresses.clear();
    seen.clear();
  }

  void count(const sym_t *sym) {
    if (sym == nullptr || sym->type != VARIABLE) return;
    const char *section = s_section_of(sym);
    if (section == nullptr || !s_is_ram_variable(sym) || !seen.insert(sym).second) return;
    totals[section] += s_size_of(sym);
  }

  // The entries of `list` after `last` (all of them without one); `taken` counts them.
  template <typename F>
  static void take_new(list_t *list, void *&last, int &taken, F f) {
    if (list == nullptr || list->count == taken) return;
    for (void *e = last != nullptr ? list_next(last) : list_first(list); e != nullptr; e = list_next(e)) {
      f(e);
      last = e;
      ++taken;
    }
  }

  void update() {
    // Another list, or one cleared, is taken in from its start.
    if (symbol_list != master_symbol_list || section_list != section_set ||
        symbols > count_of(master_symbol_list) || sections > count_of(section_set))
      reset();
    symbol_list = master_symbol_list;
    section_list = section_set;
    take_new(master_symbol_list, last_symbol, symbols, [&](void *e) { count(*static_cast<sym_t **>(e)); });
    // Requests are only added at the head; a list that does not reach the old head was
    // replaced, and everything is taken in again.
    const varlocate_item_t *item = s_var_locate_list;
    while (item != locates && item != nullptr) item = item->next;
    if (item != locates) {
      reset();
      update();
      return;
    }
    for (item = s_var_locate_list; item != locates; item = item->next)
      if (item->kind == VARLOCATE_SECTION) count(sym_lookup_sym(item->name, 0));
    locates = s_var_locate_list;
    take_new(section_set, last_section, sections, [&](void *e) {
      const section_t *scn = static_cast<const section_t *>(e);
      if ((scn->attr & ABSOLUTE_ATTR) && scn->name != nullptr) addresses.emplace(scn->name, scn->address);
    });
  }

  bool fits(const char *name) const {
    if (name == nullptr) return true;
    const auto t = totals.find(name);
    const long total = t != totals.end() ? t->second : 0;
    if (total > BANK_SIZE) return false;
    // A section placed by address may still straddle a bank boundary.
    const auto a = addresses.find(name);
    if (total > 0 && a != addresses.end()) return a->second / BANK_SIZE == (a->second + total - 1) / BANK_SIZE;
    return true;
  }
};

// Kept while the optimizer runs: every placement it reads is final by then.
section_fit_index_t *s_fit_index = nullptr;

}  // namespace

void s_begin_section_fit_cache() {
  if (s_fit_index == nullptr) s_fit_index = new section_fit_index_t;
  s_fit_index->reset();
}

void s_end_section_fit_cache() {
  delete s_fit_index;
  s_fit_index = nullptr;
}

bool s_section_fits_bank(const char *name) {
  if (s_fit_index == nullptr) {
    section_fit_index_t once;
    once.update();
    return once.fits(name);
  }
  s_fit_index->update();
  return s_fit_index->fits(name);
}

bool s_is_sym_in_bank(const sym_t *sym, const bank_state *b) {
  VRC_ASSERT(sym != nullptr && s_is_ram_variable(sym));
  if (s_size_of(sym) > BANK_SIZE) return false;
  if (b->flags & BANK_KNOWS_SYMBOL) {
    if (b->symbol == sym) return true;
    if (b->symbol != nullptr && s_same_owner(b->symbol->name, sym->name)) return true;
  }
  if ((b->flags & BANK_KNOWS_SECTION) && s_same(b->section_name, s_section_of(sym))) return true;
  return (b->flags & BANK_KNOWS_NUMBER) && s_has_bank(sym) && sym->data.var.bank == b->bank;
}

bool s_is_in_bank(int bank, const bank_state *b) { return (b->flags & BANK_KNOWS_NUMBER) && b->bank == bank; }

bool s_does_clobber_w(const ocode_t *oc) {
  const inst_t *ins = s_inst(oc);
  if (ins == nullptr || ins->opcode < 0 || ins->opcode > static_cast<int>(INST_LAST)) return false;
  // kClobbers by opcode; -1 where an opcode leaves WREG alone.
  static const auto kByOpcode = [] {
    std::array<int, INST_LAST + 1> by{};
    by.fill(-1);
    for (const clobber_row_t &row : kClobbers)
      if (by[row.type] < 0) by[row.type] = row.when;
    return by;
  }();
  const int when = kByOpcode[static_cast<size_t>(ins->opcode)];
  if (when < 0) return false;
  const inst_operand_t &file = ins->operand[0], &dest = ins->operand[1];
  switch (static_cast<clobber_t>(when)) {
    case CLOBBER_ALWAYS: return true;
    case CLOBBER_FILE_OR_DEST:
      return s_is_named(file, "WREG") || (dest.type == LITERAL_OP && dest.data.literal == DEST_W);
    case CLOBBER_FILE: return s_is_named(file, "WREG");
    case CLOBBER_WORD2: return s_is_named(file, "WREG") && file.reloc_type == REL_MOVFF2;
  }
  return false;
}

bool s_optimize_banking_block(block_t *block) {
  block->visited = 1;
  bank_state b = block->entry_bank;
  wreg_state w = block->entry_wreg;
  for (ocode_t *oc = block->bblock; oc != nullptr;) {
    ocode_fetch_ahead(oc);
    ocode_t *next = oc->next;
    inst_t *ins = oc->type == OC_INST ? oc->data.inst.ins : nullptr;
    const int opcode = ins != nullptr ? ins->opcode : -1;
    // The non-extended program has no CALLW and no MOVSF.
    if (opcode == INST_CALL || opcode == INST_RCALL || (vrc_extended_mode && opcode == INST_CALLW)) {
      b = kNothing;
      w = {};
    } else if (vrc_extended_mode && opcode == INST_MOVSF) {
      VRC_ASSERT(s_is_word2(next));
      if (s_symbol_of(next) == WREGsym) {
        w = {};
        oc = next->next;
        continue;
      }
      oc = next;
      continue;  // the second word under the general rule
    } else if (opcode == INST_MOVFF && s_is_word2(next)) {
      sym_t *src = s_symbol_of(oc), *dst = s_symbol_of(next);
      const int src_off = ins->operand[0].offset, dst_off = next->data.inst.ins->operand[0].offset;
      if (dst == WREGsym && src != nullptr && src != WREGsym && s_is_sym_in_bank(src, &b) && !oc->locked &&
          !next->locked && s_zn_dead_after(next)) {
        s_shorten_movff(block, oc, ivzk_opWF(INST_MOVF, src, src_off, DEST_W));
        w = {};
        oc = oc->next;
        continue;
      }
      if (src == WREGsym && dst != nullptr && dst != WREGsym && s_is_sym_in_bank(dst, &b) && !oc->locked &&
          !next->locked) {
        s_shorten_movff(block, oc, ivzk_MOVWF(dst, dst_off));
        oc = oc->next;
        continue;
      }
      // Not shortened: the first word under the general rule, the second word on its own.
    } else if (opcode == INST_MOVLB) {
      const inst_operand_t &op = ins->operand[0];
      bank_state facts{};
      bool selected = false;
      if (op.type == SYMBOL_OP) {
        selected = s_is_sym_in_bank(op.data.symbol.sym, &b);
        facts = s_facts_of(op.data.symbol.sym);
      } else {
        VRC_ASSERT(op.type == LITERAL_OP);
        selected = s_is_in_bank(op.data.literal & 255, &b);
        facts.flags = BANK_KNOWS_NUMBER;
        facts.bank = op.data.literal & 255;
      }
      if (selected) {
        s_learn(b, facts);
        if (do_banking_optimizations) s_delete_redundant(block, oc);
      } else {
        b = facts;
      }
      oc = next;
      continue;
    } else if (ins != nullptr && s_is_named(ins->operand[0], "BSR")) {
      // A write to BSR other than MOVLB: nothing is known of the bank.
      b = kNothing;
    }
    if (do_wreg_tracking && s_does_clobber_w(oc))
      s_track_wreg(block, oc, w);
    else if (ins != nullptr)
      s_plusw_to_indf(oc, w);
    oc = next;
  }

  bool changed = false;
  if (b.flags != block->exit_bank.flags) {
    block->exit_bank = b;
    changed = true;
  }
  if ((w.known & 1) != (block->exit_wreg.known & 1)) {
    block->exit_wreg = w;
    changed = true;
  }
  return changed;
}

bool s_update_successor_entry_bank(block_t *block) {
  bool changed = false;
  for (blockset_t *s = block->succ; s != nullptr; s = s->next) {
    block_t *succ = s->node;
    VRC_ASSERT(succ->pred != nullptr);
    if (succ->pred->next == nullptr) {
      VRC_ASSERT(succ->pred->node == block);
      succ->entry_bank = block->exit_bank;
      succ->entry_wreg = block->exit_wreg;
      succ->visited = 0;
      changed = true;
      continue;
    }
    bool bank_agrees = true, wreg_agrees = (block->exit_wreg.known & 1) != 0;
    // An answer is settled by the first other predecessor that disagrees; the walk ends once
    // both are.
    for (blockset_t *p = succ->pred; p != nullptr && (bank_agrees || wreg_agrees); p = p->next) {
      if (p->node == block) continue;
      bank_agrees = bank_agrees && s_banks_agree(block->exit_bank, p->node->exit_bank);
      wreg_agrees = wreg_agrees && s_wregs_agree(block->exit_wreg, p->node->exit_wreg);
    }
    if (bank_agrees) {
      succ->entry_bank = block->exit_bank;
      succ->visited = 0;
      changed = true;
    }
    if (wreg_agrees) {
      succ->entry_wreg = block->exit_wreg;
      succ->visited = 0;
      changed = true;
    }
  }
  return changed;
}

void s_optimize_banking(block_t *blocks) {
  for (block_t *block = blocks; block != nullptr; block = block->next) {
    block->visited = 0;
    block->entry_bank = block->exit_bank = kNothing;
    block->entry_wreg = block->exit_wreg = {};
  }
  // The states settle within a few sweeps (three at most in the tests and the benchmark's files).
  // A sweep drops selections on what it knows so far, so states that have not settled could keep
  // a wrong one: a run past this bound fails loudly rather than leave them.
  long sweeps_left = 16;
  for (const block_t *block = blocks; block != nullptr; block = block->next) sweeps_left += 4;
  for (bool changed = true; changed;) {
    VRC_ASSERT(--sweeps_left >= 0);
    changed = false;
    for (block_t *block = blocks; block != nullptr; block = block->next) {
      if (block->visited) continue;
      if (s_optimize_banking_block(block) && do_banking_optimizations && s_update_successor_entry_bank(block))
        changed = true;
    }
  }
}
