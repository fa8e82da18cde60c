#include "optimize/optdead.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "optimize/optblock.h"
#include "support/assert.h"
#include "support/mode.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "target/kqproc.h"
#include "translate/trnvzk.h"

namespace {

constexpr unsigned DCE_ESSENTIAL = 1;
constexpr unsigned DCE_MARKED = 2;  // s_mark has run on the record
constexpr unsigned DCE_QUEUED = 4;  // the record has entered the worklist
constexpr unsigned DCE_WORD2 = 8;   // a two-word instruction: noted in the walk in order, as the
                                    // marks reach records out of order and its instruction lies apart

bool s_has_word2(const ocode_t *oc) {
  return oc->type == OC_INST &&
         hasWord2(static_cast<uint16_t>(oc->data.inst.ins->opcode), getInstSet(GetProcessor())) != 0;
}

// The record and, for a two-word instruction, its second word must stay.
void s_mark(ocode_t *oc) {
  if (oc->dce_marks & DCE_MARKED) return;
  oc->dce_marks |= DCE_ESSENTIAL | DCE_MARKED;
  if ((oc->dce_marks & DCE_WORD2) && oc->next != nullptr) oc->next->dce_marks |= DCE_ESSENTIAL;
}

bool s_is_volatile(const sym_t *sym) {
  return sym != nullptr && sym->data.var.type != nullptr && sym->data.var.type->is_volatile;
}

bool s_is_tblwt(const ocode_t *oc) {
  if (oc->type != OC_INST) return false;
  switch (oc->data.inst.ins->opcode) {
    case INST_TBLWT: case INST_TBLWTPOSTINC: case INST_TBLWTPOSTDEC: case INST_TBLWTPREINC:
      return true;
    default:
      return false;
  }
}

// An interrupt reads the stack pointer between any two instructions: the pushes it makes go
// where it points, so a write of it is never dead, though the function writes it again.
bool s_is_stack_pointer(const sym_t *sym) { return sym == FSR1Lsym || sym == FSR1Hsym || sym == FSR1sym; }

// Registers whose values at the function's end nobody reads.
bool s_is_scratch_register(const sym_t *sym) {
  return sym != nullptr && (sym == TBLPTRLsym || sym == TABLATsym || sym == BSRsym);
}

// A use of a volatile location that the instruction names as its own operand: reading a device
// register has effects, so the read stays even when its result is dead.
bool s_reads_volatile(const ocode_t *oc) {
  if (oc->type != OC_INST) return false;
  const inst_operand_t &f = oc->data.inst.ins->operand[0];
  if (f.type != SYMBOL_OP || !s_is_volatile(f.data.symbol.sym)) return false;
  for (const defuse_ref_t *use = oc->uses; use != nullptr; use = use->next_use)
    if (use->kind == SYMBOL_REF && use->sym == f.data.symbol.sym) return true;
  return false;
}

// Whether a definition that reaches the function's end is needed; a location of no kind known
// here reaches it only by a fault.
enum { OUTLIVES_NO, OUTLIVES_YES, OUTLIVES_UNKNOWN };
int s_outlives(type_t *return_type, const defuse_ref_t *def) {
  switch (def->kind) {
    case CC_REF: return OUTLIVES_NO;
    case POINTER_REF:
    case CALL_REF: return OUTLIVES_YES;
  }
  const sym_t *sym = def->sym;
  if (sym->data.var.sclass == OVERLAY || s_is_scratch_register(sym)) return OUTLIVES_NO;
  if (sym == WREGsym) return ll_sizeof_type(return_type) == 1 ? OUTLIVES_YES : OUTLIVES_NO;
  if (sym->data.var.sclass == STATIC) return std::strncmp(sym->name, "__tmp", 5) != 0 ? OUTLIVES_YES : OUTLIVES_NO;
  if (sym->data.var.linkage == EXTERNAL_LINKAGE) return OUTLIVES_YES;
  return OUTLIVES_UNKNOWN;
}

void s_initialize_essential(type_t *return_type, block_t *blocks, defuse_map_t *defs, reach_finder_t *finder) {
  for (block_t *block = blocks; block != nullptr; block = block->next) {
    for (ocode_t *oc = block->bblock; oc != nullptr; oc = oc == block->eblock ? nullptr : oc->next) {
      ocode_fetch_ahead(oc);
      if (s_has_word2(oc)) oc->dce_marks |= DCE_WORD2;
      if (is_call(oc) || is_rcall(oc) || (vrc_extended_mode && is_callw(oc)) || s_is_tblwt(oc) || s_reads_volatile(oc)) s_mark(oc);
    }
    ocode_t *last = block->eblock;
    if (last != nullptr && (is_pseudo_branch(last) || is_skip_conditional(last) || is_return(last)))
      s_mark(last);
  }
  block_t *exit = blocks;
  while (exit->next != nullptr) exit = exit->next;
  // What reaches the function's end, of the locations that may outlive it.
  std::vector<const defuse_ref_t *> found;
  opt_find_reaching_start(
      finder, exit, [return_type](const defuse_ref_t *def) { return s_outlives(return_type, def) != OUTLIVES_NO; },
      found);
  for (const defuse_ref_t *def : found) {
    const int outlives = s_outlives(return_type, def);
    if (outlives == OUTLIVES_UNKNOWN) _assert("location at the end of a function", __FILE__, __LINE__);
    if (outlives == OUTLIVES_YES) s_mark(def->record);
  }
  for (unsigned i = 0; i < defs->count; ++i) {
    const defuse_ref_t *def = defs->ref[i];
    if (def->kind == SYMBOL_REF && (s_is_volatile(def->sym) || s_is_stack_pointer(def->sym))) s_mark(def->record);
  }
}

// Essential records whose uses are still to be followed; the last one pushed is taken first.
struct worklist_item_t {
  block_t *block;
  ocode_t *record;
};

std::vector<worklist_item_t> s_initialize_worklist(block_t *blocks) {
  std::vector<worklist_item_t> list;
  for (block_t *block = blocks; block != nullptr; block = block->next)
    for (ocode_t *oc = block->bblock; oc != nullptr; oc = oc == block->eblock ? nullptr : oc->next) {
      ocode_fetch_ahead(oc);
      if (oc->dce_marks & DCE_ESSENTIAL) {
        oc->dce_marks |= DCE_QUEUED;
        list.push_back({block, oc});
      }
    }
  return list;
}

}  // namespace

void s_print_defs(block_t *blocks) {
  std::printf("'y' marks essential defs\n");
  for (block_t *block = blocks; block != nullptr; block = block->next) {
    std::printf("block %d:\n", block->number);
    for (ocode_t *oc = block->bblock; oc != nullptr; oc = oc == block->eblock ? nullptr : oc->next) {
      std::printf("%c ", (oc->dce_marks & DCE_ESSENTIAL) ? 'y' : ' ');
      printOcode(oc, 1);
    }
  }
}

int opt_dead_code_removal(type_t *return_type, block_t *blocks, defuse_map_t *defs, defuse_map_t *) {
  reach_finder_t *finder = opt_new_reach_finder(blocks, defs);
  s_initialize_essential(return_type, blocks, defs, finder);
  std::vector<worklist_item_t> work = s_initialize_worklist(blocks);
  std::vector<const defuse_ref_t *> found;
  while (!work.empty()) {
    ocode_t *record = work.back().record;
    work.pop_back();
    // Each record is followed once: the essential set is the same in any order.
    for (const defuse_ref_t *use = record->uses; use != nullptr; use = use->next_use) {
      found.clear();
      opt_find_reaching(finder, use, found);
      for (const defuse_ref_t *d : found) {
        ocode_t *def = d->record;
        s_mark(def);
        if (!(def->dce_marks & DCE_QUEUED)) {
          def->dce_marks |= DCE_QUEUED;
          work.push_back({d->block, def});
        }
      }
    }
  }
  opt_free_reach_finder(finder);

  int removed = 0;
  for (block_t *block = blocks; block != nullptr;) {
    block_t *next_block = block->next;
    for (ocode_t *oc = block->bblock; oc != nullptr;) {
      ocode_fetch_ahead(oc);
      ocode_t *next = oc == block->eblock ? nullptr : oc->next;
      if (!(oc->dce_marks & DCE_ESSENTIAL) && !oc->locked) {
        oc->reaching = nullptr;  // the definitions table's, as are the block's sets
        if (block->bblock == block->eblock)
          for (numset_t **set : {&block->gen, &block->kill, &block->in, &block->out}) *set = nullptr;
        remove_instruction_from_block(block, oc);
        removed = 1;
      }
      oc = next;
    }
    block = next_block;
  }
  return removed;
}
