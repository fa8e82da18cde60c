#include "optimize/optvzk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unordered_set>

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "optimize/optbank.h"
#include "optimize/optblock.h"
#include "optimize/optbranch.h"
#include "optimize/optcopy.h"
#include "optimize/optdead.h"
#include "optimize/optdflow.h"
#include "optimize/optpa.h"
#include "optimize/optpeep.h"
#include "optimize/optstraight.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/list.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "target/kqproc.h"

varlocate_item_t *s_var_locate_list = nullptr;

static varlocate_item_t *new_item(int kind, const char *name) {
  auto *item = checked_new<varlocate_item_t>();
  item->kind = kind;
  item->name = checked_strdup(name);
  return item;
}

void opt_varlocate_bank(const char *name, int bank) {
  varlocate_item_t *item = new_item(VARLOCATE_BANK, name);
  item->data.bank = bank;
  item->next = s_var_locate_list;
  s_var_locate_list = item;
}

void opt_varlocate_section(const char *name, const char *section) {
  varlocate_item_t *item = new_item(VARLOCATE_SECTION, name);
  item->data.sname = checked_strdup(section);
  item->next = s_var_locate_list;
  s_var_locate_list = item;
}

void opt_varlocate_reset() {
  while (varlocate_item_t *item = s_var_locate_list) {
    s_var_locate_list = item->next;
    if (item->kind == VARLOCATE_SECTION) std::free(item->data.sname);
    std::free(item->name);
    std::free(item);
  }
}

namespace {

// A function's pass sequence runs at most this often.
constexpr int MAX_ITERATIONS = 10;

void s_apply_varlocate() {
  for (varlocate_item_t *item = s_var_locate_list; item != nullptr; item = item->next) {
    sym_t *sym = sym_lookup_sym(item->name, 0);
    if (sym == nullptr) {
      yywarning("symbol '%s' unknown in varlocate", item->name);
      continue;
    }
    // The list runs newest first, so the request that stands first in the source wins.
    switch (item->kind) {
      case VARLOCATE_SECTION: {
        char *name = checked_strdup(item->data.sname);
        std::free(sym->data.var.section_name);
        sym->data.var.section_name = name;
        sym->data.var.locate |= SYM_LOCATE_SECTION;
        break;
      }
      case VARLOCATE_BANK:
        sym->data.var.bank = item->data.bank;
        sym->data.var.locate |= SYM_LOCATE_BANK;
        break;
      default:
        _assert("varlocate kind", __FILE__, __LINE__);
    }
  }
}

struct alias_row_t {
  sym_t **reg;
  int offset;
  sym_t **result;
  int result_offset;
};

// Every byte of a multi-byte register is named by its low register plus an offset afterwards.
const alias_row_t kAliases[] = {
    {&FSR0Hsym, 0, &FSR0Lsym, 1},    {&POSTINC0sym, 1, &INDF0sym, 0}, {&POSTDEC0sym, 1, &POSTINC0sym, 0},
    {&POSTDEC0sym, 2, &INDF0sym, 0}, {&FSR0sym, 0, &FSR0Lsym, 0},     {&FSR0sym, 1, &FSR0Lsym, 1},
    {&FSR1Hsym, 0, &FSR1Lsym, 1},    {&FSR1sym, 0, &FSR1Lsym, 0},     {&FSR1sym, 1, &FSR1Lsym, 1},
    {&FSR2Hsym, 0, &FSR2Lsym, 1},    {&FSR2sym, 0, &FSR2Lsym, 0},     {&FSR2sym, 1, &FSR2Lsym, 1},
    {&PRODHsym, 0, &PRODLsym, 1},    {&PRODsym, 0, &PRODLsym, 0},     {&PRODsym, 1, &PRODLsym, 1},
    {&TBLPTRHsym, 0, &TBLPTRLsym, 1}, {&TBLPTRUsym, 0, &TBLPTRLsym, 2},
};

// Searched after kAliases in the non-extended program: an n-byte value named by the register
// of its least significant byte plus an offset is written as the byte register at that address
// (AARGBi + 1 is AARGB(i-1), above AARGB0 lies AEXP, REMBn is AARGB(4+n)).
const alias_row_t kMathAliases[] = {
    {&AARGB0sym, 1, &AEXPsym, 0},
    {&AARGB1sym, 2, &AEXPsym, 0}, {&AARGB1sym, 1, &AARGB0sym, 0},
    {&AARGB2sym, 3, &AEXPsym, 0}, {&AARGB2sym, 2, &AARGB0sym, 0}, {&AARGB2sym, 1, &AARGB1sym, 0},
    {&AARGB3sym, 4, &AEXPsym, 0}, {&AARGB3sym, 3, &AARGB0sym, 0}, {&AARGB3sym, 2, &AARGB1sym, 0},
    {&AARGB3sym, 1, &AARGB2sym, 0},
    {&AARGB4sym, 5, &AEXPsym, 0}, {&AARGB4sym, 4, &AARGB0sym, 0}, {&AARGB4sym, 3, &AARGB1sym, 0},
    {&AARGB4sym, 2, &AARGB2sym, 0}, {&AARGB4sym, 1, &AARGB3sym, 0},
    {&REMB0sym, 0, &AARGB4sym, 0},
    {&AARGB5sym, 6, &AEXPsym, 0}, {&AARGB5sym, 5, &AARGB0sym, 0}, {&AARGB5sym, 4, &AARGB1sym, 0},
    {&AARGB5sym, 3, &AARGB2sym, 0}, {&AARGB5sym, 2, &AARGB3sym, 0}, {&AARGB5sym, 1, &AARGB4sym, 0},
    {&REMB1sym, 1, &AARGB4sym, 0}, {&REMB1sym, 0, &AARGB5sym, 0},
    {&AARGB6sym, 7, &AEXPsym, 0}, {&AARGB6sym, 6, &AARGB0sym, 0}, {&AARGB6sym, 5, &AARGB1sym, 0},
    {&AARGB6sym, 4, &AARGB2sym, 0}, {&AARGB6sym, 3, &AARGB3sym, 0}, {&AARGB6sym, 2, &AARGB4sym, 0},
    {&AARGB6sym, 1, &AARGB5sym, 0},
    {&REMB2sym, 2, &AARGB4sym, 0}, {&REMB2sym, 1, &AARGB5sym, 0}, {&REMB2sym, 0, &AARGB6sym, 0},
    {&AARGB7sym, 8, &AEXPsym, 0}, {&AARGB7sym, 7, &AARGB0sym, 0}, {&AARGB7sym, 6, &AARGB1sym, 0},
    {&AARGB7sym, 5, &AARGB2sym, 0}, {&AARGB7sym, 4, &AARGB3sym, 0}, {&AARGB7sym, 3, &AARGB4sym, 0},
    {&AARGB7sym, 2, &AARGB5sym, 0}, {&AARGB7sym, 1, &AARGB6sym, 0},
    {&REMB3sym, 3, &AARGB4sym, 0}, {&REMB3sym, 2, &AARGB5sym, 0}, {&REMB3sym, 1, &AARGB6sym, 0},
    {&REMB3sym, 0, &AARGB7sym, 0},
    {&BARGB0sym, 1, &BEXPsym, 0},
    {&BARGB1sym, 2, &BEXPsym, 0}, {&BARGB1sym, 1, &BARGB0sym, 0},
    {&BARGB2sym, 3, &BEXPsym, 0}, {&BARGB2sym, 2, &BARGB0sym, 0}, {&BARGB2sym, 1, &BARGB1sym, 0},
    {&BARGB3sym, 4, &BEXPsym, 0}, {&BARGB3sym, 3, &BARGB0sym, 0}, {&BARGB3sym, 2, &BARGB1sym, 0},
    {&BARGB3sym, 1, &BARGB2sym, 0},
};

// The registers some alias row names: any other symbol is left as it is without a search.
using register_set_t = std::unordered_set<const sym_t *>;

register_set_t s_aliased_registers() {
  register_set_t set;
  for (const alias_row_t &row : kAliases) set.insert(*row.reg);
  if (!vrc_extended_mode)
    for (const alias_row_t &row : kMathAliases) set.insert(*row.reg);
  set.erase(nullptr);
  return set;
}

void s_normalize_ref(const register_set_t &aliased, sym_t **sym, int *offset) {
  if (aliased.count(*sym) != 0) s_normalize_symref(sym, offset);
}

void s_normalize_operand(const register_set_t &aliased, inst_operand_t &op) {
  if (op.type == SYMBOL_OP) s_normalize_ref(aliased, &op.data.symbol.sym, &op.offset);
}

void s_normalize_list(const register_set_t &aliased, ocode_t *first) {
  for (ocode_t *oc = first; oc != nullptr; oc = oc->next) {
    ocode_fetch_ahead(oc);
    if (oc->type == OC_BTFBS || oc->type == OC_BTFBC) {
      if (!ocode_bit_test_on_slot(oc))
        s_normalize_ref(aliased, &oc->data.branch.data.src, &oc->data.branch.data.src_offset);
      continue;
    }
    if (oc->type != OC_INST) continue;
    inst_t *ins = oc->data.inst.ins;
    if (hasOperandOne(static_cast<uint16_t>(ins->opcode), INSTSET_RASTEL)) s_normalize_operand(aliased, ins->operand[0]);
    switch (ins->opcode) {
      case INST_CALL:
      case INST_GOTO:
        if (oc->next != nullptr) oc = oc->next;
        break;
      case INST_LFSR:
        s_normalize_operand(aliased, ins->operand[1]);
        [[fallthrough]];
      case INST_MOVFF:
        if (oc->next != nullptr) {
          oc = oc->next;
          if (oc->type == OC_INST) s_normalize_operand(aliased, oc->data.inst.ins->operand[0]);
        }
        break;
      default:
        break;
    }
  }
}

// Calls f(entry, section) for each code section with output code, in master-list order.
template <typename F>
void s_for_each_code_section(F f) {
  if (master_symbol_list == nullptr) return;
  for (void *e = list_first(master_symbol_list); e != nullptr; e = list_next(e)) {
    sym_t *entry = *static_cast<sym_t **>(e);
    if (entry == nullptr || entry->type != SECTION) continue;
    section_t *scn = entry->data.section.scn;
    if (scn == nullptr || scn->type != CODE_SECTION || scn->code == nullptr) continue;
    f(entry, scn);
  }
}

bool s_is_dropped_kind(int type) {
  return type == OC_NOP || type == OC_FUNCTION || type == OC_PUSHTEMPS || type == OC_POPTEMPS;
}

// Unlinks and frees a record that no pass wants; its instruction is not freed.
void s_drop_record(ocode_t *oc) {
  if (oc->prev != nullptr) oc->prev->next = oc->next;
  if (oc->next != nullptr) oc->next->prev = oc->prev;
  ocode_free_record(oc);
}

long s_records_in(const block_t *blocks) {
  long n = 0;
  for (const block_t *b = blocks; b != nullptr; b = b->next)
    for (const ocode_t *oc = b->bblock; oc != nullptr; oc = oc == b->eblock ? nullptr : oc->next) ++n;
  return n;
}

// Runs a pass until it changes nothing. Each of these passes takes away a record at least
// whenever it changes something, so it changes the code fewer times than `records` + 1, a bound
// no run reaches; one stopped there would leave the code right, as every change keeps its meaning.
template <typename F>
bool s_until_unchanged(long records, F pass) {
  bool changed = false;
  for (long runs = 0; runs <= records && pass() != 0; ++runs) changed = true;
  return changed;
}

bool s_remove_dead_code(sym_t *function, block_t *blocks) {
  type_t *return_type = type_function_return_type(function->data.var.type);
  defuse_map_t *defs = opt_build_defs(blocks);
  defuse_map_t *uses = opt_build_uses(blocks);
  const int changed = opt_dead_code_removal(return_type, blocks, defs, uses);
  type_free(return_type);
  opt_free_dataflow_sets(blocks);
  free_bitset_map(defs);
  free_bitset_map(uses);
  return changed != 0;
}

}  // namespace

void s_normalize_symref(sym_t **sym, int *offset) {
  if (FSR0Hsym == nullptr || *sym == nullptr) return;
  auto apply = [&](const auto &rows) {
    for (const alias_row_t &row : rows) {
      if (*sym == *row.reg && *offset == row.offset) {
        *sym = *row.result;
        *offset = row.result_offset;
        return true;
      }
    }
    return false;
  };
  if (apply(kAliases) || vrc_extended_mode) return;
  apply(kMathAliases);
}

void s_normalize_all_symrefs() {
  const register_set_t aliased = s_aliased_registers();
  s_for_each_code_section([&](sym_t *, section_t *scn) { s_normalize_list(aliased, scn->code); });
}

flist_t *s_build_function_list(ocode_t *first) {
  flist_t *head = nullptr, *tail = nullptr;
  for (ocode_t *oc = first; oc != nullptr;) {
    ocode_fetch_ahead(oc);
    if (oc->type != OC_BFUNCT) {
      // Nothing outside a function survives optimization.
      ocode_t *next = oc->next;
      s_drop_record(oc);
      oc = next;
      continue;
    }
    auto *item = checked_new<flist_t>();
    item->sym = oc->data.funct.sym;
    item->bfunct = oc;
    item->prev = tail;
    if (tail != nullptr)
      tail->next = item;
    else
      head = item;
    tail = item;
    if (oc->prev != nullptr) oc->prev->next = nullptr;
    oc->prev = nullptr;
    ocode_t *r = oc->next;
    while (r != nullptr && r->type != OC_EFUNCT) {
      ocode_t *next = r->next;
      if (s_is_dropped_kind(r->type)) s_drop_record(r);
      r = next;
    }
    VRC_ASSERT(r != nullptr);
    oc = r->next;
    r->next = nullptr;
    if (oc != nullptr) oc->prev = nullptr;
  }
  return head;
}

void s_free_function_list(flist_t *flist) {
  while (flist != nullptr) {
    flist_t *next = flist->next;
    std::free(flist);
    flist = next;
  }
}

void s_optimize_function(flist_t *item) {
  ocode_t *bfunct = item->bfunct;
  int counter = 1;
  for (int iteration = 0; iteration < MAX_ITERATIONS; ++iteration) {
    bool changed = false;
    // The branch steps number the records themselves, in the walk that lists the branches.
    if (do_branch_optimizations) {
      if (s_branch_steps(bfunct)) changed = true;
    } else {
      ocode_enumerate(bfunct);
    }

    block_t *blocks = opt_calculate_basic_blocks(bfunct, &counter);
    if (dump_assembly_level_basic_blocks) {
      std::printf("\n\n++++++++++ Dump of assembly level basic blocks\n");
      dumpBasicBlocks(blocks);
      std::printf("\n++++++++++ end of assembly level basic block dump\n");
    }
    for (block_t *block = blocks; block != nullptr; block = block->next) s_peephole_optimizations(block);
    if (do_banking_optimizations || do_wreg_tracking) s_optimize_banking(blocks);
    if (do_code_straightening && s_straighten(blocks, &counter)) changed = true;
    const long records = s_records_in(blocks);
    if (do_tail_merging && s_until_unchanged(records, [&] { return s_tail_merging(blocks, &counter); }))
      changed = true;
    if (do_branch_optimizations && s_until_unchanged(records, [&] { return s_block_branch_optimizations(blocks); }))
      changed = true;
    if (do_unreachable_code_removal && s_until_unchanged(records, [&] { return s_unreachable_code_removal(blocks); }))
      changed = true;
    if (do_copy_propagation && opt_copy_propagation(blocks)) changed = true;
    if (do_redundant_store_elimination && opt_redundant_store_elimination(blocks)) changed = true;
    opt_convert_block_branches(blocks);
    opt_free_basic_blocks(blocks);

    blocks = opt_calculate_basic_blocks(bfunct, &counter);
    if (do_dead_code_removal && s_remove_dead_code(item->sym, blocks)) changed = true;
    opt_convert_block_branches(blocks);
    opt_free_basic_blocks(blocks);
    if (!changed) break;
  }
}

void optimize_assembly() {
  s_apply_varlocate();
  s_normalize_all_symrefs();
  s_begin_section_fit_cache();
  s_for_each_code_section([](sym_t *entry, section_t *scn) {
    // Every pass below walks the lists, the conversion of literal branches first: laid out in
    // list order, records and instructions stream from memory.
    if (global_optimize_flag) scn->code = ocode_lay_in_order(scn->code, &scn->code_tail);
    opt_convert_literal_branches(scn->code);
    // A label inserted before the first record becomes the head.
    while (scn->code->prev != nullptr) scn->code = scn->code->prev;
    if (global_optimize_flag) {
      flist_t *flist = s_build_function_list(scn->code);
      VRC_ASSERT(flist != nullptr);
      for (flist_t *item = flist; item != nullptr; item = item->next)
        if (!(item->sym->data.var.flags & SYM_HAS_ASM)) s_optimize_function(item);
      for (flist_t *item = flist; item->next != nullptr; item = item->next) {
        ocode_t *end = item->bfunct;
        while (end->next != nullptr) end = end->next;
        end->next = item->next->bfunct;
        item->next->bfunct->prev = end;
      }
      scn->code = flist->bfunct;
      if (do_procedural_abstraction)
        for (int i = 0; i < procedural_abstraction_count; ++i) {
          // A round that changes nothing makes its labels again in the records it took them
          // from; what a round that changes something keeps lies scattered among the records it
          // freed: laid out again, the walks that follow stream once more.
          if (!perform_procedural_abstraction(entry, scn->code)) break;
          scn->code = ocode_lay_in_order(scn->code, nullptr);
        }
      s_post_process_peephole_optimizations(scn->code);
      s_free_function_list(flist);
    }
    scn->code = s_resolve_branches(scn->code);
  });
  s_end_section_fit_cache();
}
