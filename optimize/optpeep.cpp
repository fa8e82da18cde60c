#include "optimize/optpeep.h"

#include <cstring>
#include <vector>

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "object/coffutil.h"
#include "optimize/optblock.h"
#include "optimize/optbranch.h"
#include "support/assert.h"
#include "target/kqinst.h"

namespace {

int s_opcode(const ocode_t *oc) {
  return oc != nullptr && oc->type == OC_INST ? oc->data.inst.ins->opcode : static_cast<int>(INST_NONE);
}

bool s_is_conditional(const ocode_t *oc) { return oc->type >= OC_BZ && oc->type <= OC_BTFBC; }
bool s_is_bit_test(const ocode_t *oc) { return oc->type == OC_BTFBS || oc->type == OC_BTFBC; }

// A literal operand's value; an operand left out (in-line assembly) counts as 0.
int s_literal(const inst_operand_t &op) { return op.type == LITERAL_OP ? op.data.literal : 0; }

// Overwrites an instruction with a freshly built one, so that the record keeps its own.
void s_assign(inst_t *ins, inst_t *fresh) {
  *ins = *fresh;
  inst_free(fresh);
}

// ---- Branch optimizations on the record list ---------------------------------------------------

// One run of the branch steps over a function, numbered in list order. Nested statements pile
// labels before one record, and every branch to one of them would walk the pile, so each record
// passed over keeps, by number, the real record it leads to. The steps delete only branches,
// never add a record, and leave every real record real; a deleted record keeps the record that
// followed it and is freed when the run ends, so that its number can still be read. Chains of
// branches shorten by one step a pass, so the passes after the first visit only the branches.
struct branch_run_t {
  std::vector<ocode_t *> after;     // by number; null while unknown, and for every live real record
  std::vector<ocode_t *> branches;  // the unlocked pseudo-records, in list order
  std::vector<ocode_t *> deleted;   // unlinked, freed in this order when the run ends

  ocode_t *find(ocode_t *oc) {
    ocode_t *real = oc;
    while (real != nullptr) {
      ocode_t *known = after[slot(real)];
      if (known == nullptr && opt_is_real_record(real)) break;
      real = known != nullptr ? known : real->next;
    }
    while (oc != real) {
      ocode_t *&known = after[slot(oc)];
      ocode_t *next = known != nullptr ? known : oc->next;
      known = real;
      oc = next;
    }
    return real;
  }
  void remove(ocode_t *r) {
    if (r->locked) return;
    after[slot(r)] = r->next;
    if (r->prev != nullptr) r->prev->next = r->next;
    if (r->next != nullptr) r->next->prev = r->prev;
    deleted.push_back(r);
  }
  size_t slot(const ocode_t *oc) const {
    VRC_ASSERT(oc->index >= 0 && static_cast<size_t>(oc->index) < after.size());
    return static_cast<size_t>(oc->index);
  }
};
branch_run_t s_run;

// The first real record at the branch's target; null for a symbol that labels nothing in this
// list (a function), which these steps leave alone.
ocode_t *s_real_target(ocode_t *branch) {
  const auto &br = branch->data.branch;
  if (br.type == SYMBOL_BRANCH &&
      (br.data.sym == nullptr || br.data.sym->type != LABEL || br.data.sym->data.label.ocode == nullptr))
    return nullptr;
  return s_run.find(opt_get_branch_target(branch));
}

bool s_loops_on_itself(ocode_t *branch) { return s_real_target(branch) == branch; }

// A pseudo-record whose target can be followed and that is not a branch to itself.
bool s_is_followable(ocode_t *branch) {
  ocode_t *target = s_real_target(branch);
  return target != nullptr && target != branch;
}

bool s_same_bit_operand(const ocode_t *a, const ocode_t *b) { return ocode_same_bit_operand(a, b); }

// r branches where `from` branches, keeping its own kind and bit-test operand.
void s_take_destination(ocode_t *r, const ocode_t *from) {
  auto &to = r->data.branch;
  const auto &br = from->data.branch;
  to.type = br.type;
  switch (br.type) {
    case SYMBOL_BRANCH: to.data.sym = br.data.sym; break;
    case LABEL_BRANCH: to.data.label = br.data.label; break;
    case BLOCK_BRANCH: to.data.block = br.data.block; break;
    default: to.data.literal = br.data.literal; break;
  }
}

// Nothing of any size stands between the branch and its target, which lies after it.
bool s_targets_next_word(ocode_t *branch) {
  const ocode_t *target = opt_get_branch_target(branch);
  for (const ocode_t *oc = branch->next; oc != nullptr; oc = oc->next) {
    if (oc == target) return true;
    if (s_max_instruction_size(oc) != 0) return false;
  }
  return false;
}

// The steps on one branch record; returns whether it changed anything.
bool s_optimize_branch(ocode_t *r, ocode_t *target) {
  // A conditional branch to a branch that tests the same condition goes where that one goes.
  if (s_is_conditional(r) && target->type == r->type && target != r && !s_loops_on_itself(target) &&
      (!s_is_bit_test(r) || s_same_bit_operand(r, target))) {
    s_take_destination(r, target);
    return true;
  }
  if (s_targets_next_word(r)) {
    s_run.remove(r);
    return true;
  }
  if (target->type == OC_BRANCH && s_is_followable(target)) {
    s_take_destination(r, target);
    return true;
  }
  if (r->type == OC_BRANCH && target->type == OC_INST && is_return(target)) {
    inst_t *copy = inst_copy(target->data.inst.ins);
    std::memset(&r->data, 0, sizeof r->data);
    r->type = OC_INST;
    r->data.inst.ins = copy;
    return true;
  }
  return false;
}

// ---- Peephole ----------------------------------------------------------------------------------

bool s_is_near(const sym_t *sym) {
  const type_t *type = sym->data.var.type;
  return type != nullptr && type->range == NEAR_RANGE;
}

const sym_t *s_symbol_of(const inst_operand_t &op) { return op.type == SYMBOL_OP ? op.data.symbol.sym : nullptr; }

// A MOVFF with its second word; the operands are null unless they are symbols.
struct movff_t {
  ocode_t *first = nullptr;
  ocode_t *second = nullptr;
  const inst_operand_t *src = nullptr;
  const inst_operand_t *dst = nullptr;
};

bool s_is_wreg(const inst_operand_t &op) {
  return WREGsym != nullptr && s_symbol_of(op) == WREGsym && op.offset == 0;
}

movff_t s_movff(ocode_t *r) {
  movff_t m;
  if (s_opcode(r) != INST_MOVFF || s_opcode(r->next) != INST_WORD2) return m;
  m.first = r;
  m.second = r->next;
  m.src = &r->data.inst.ins->operand[0];
  m.dst = &r->next->data.inst.ins->operand[0];
  return m;
}

// Registers whose access moves a pointer or reaches memory through one.
sym_t *const *const kIndirectRegisters[] = {
    &INDF0sym,  &INDF1sym,    &INDF2sym,    &POSTINC0sym, &POSTINC1sym, &POSTINC2sym, &POSTDEC0sym, &POSTDEC1sym,
    &POSTDEC2sym, &PREINC0sym, &PREINC1sym, &PREINC2sym,  &PLUSW0sym,   &PLUSW1sym,   &PLUSW2sym,
};

bool s_is_volatile(const sym_t *sym) {
  for (const type_t *t = sym->data.var.type; t != nullptr; t = t->type == ARRAY_TYPE ? t->next : nullptr) {
    if (t->is_volatile) return true;
    // A member of an aggregate may be volatile on its own.
    if (t->type == SUE_TYPE) return true;
  }
  return false;
}

// A byte that reading and writing leave as it was: no pointer register and nothing volatile.
bool s_is_plain_location(const sym_t *sym) {
  for (sym_t *const *reg : kIndirectRegisters)
    if (sym == *reg) return false;
  return !s_is_volatile(sym);
}

bool s_movff_to_wreg(block_t *, ocode_t *r) {
  const movff_t m = s_movff(r);
  if (m.first == nullptr) return false;
  const sym_t *src = s_symbol_of(*m.src);
  // MOVF sets Z and N, which MOVFF leaves alone.
  return src != nullptr && s_is_near(src) && s_is_wreg(*m.dst) && s_zn_dead_from(m.second->next);
}

bool s_movff_from_wreg(block_t *, ocode_t *r) {
  const movff_t m = s_movff(r);
  if (m.first == nullptr) return false;
  const sym_t *dst = s_symbol_of(*m.dst);
  return s_is_wreg(*m.src) && dst != nullptr && s_is_near(dst);
}

bool s_movff_onto_itself(block_t *block, ocode_t *r) {
  const movff_t m = s_movff(r);
  if (m.first == nullptr) return false;
  const sym_t *src = s_symbol_of(*m.src);
  return src != nullptr && src == s_symbol_of(*m.dst) && m.src->offset == m.dst->offset &&
         s_is_plain_location(src) && (block->bblock != m.first || block->eblock != m.second);
}

ocode_t *s_next_real(ocode_t *r) { return opt_get_real_instruction(r->next); }

bool s_movlw_then_return(block_t *, ocode_t *r) {
  if (s_opcode(r) != INST_MOVLW || r->data.inst.ins->operand[0].type != LITERAL_OP) return false;
  const ocode_t *ret = s_next_real(r);
  return s_opcode(ret) == INST_RETURN && s_literal(ret->data.inst.ins->operand[0]) == 0 && !ret->locked;
}

// Each rewrite returns the record the walk goes on with.
ocode_t *s_movff_into(block_t *block, ocode_t *r, inst_t *(*make)(const movff_t &)) {
  const movff_t m = s_movff(r);
  s_assign(r->data.inst.ins, make(m));
  remove_instruction_from_block(block, m.second);
  return r->next;
}

ocode_t *s_to_movf(block_t *block, ocode_t *r) {
  return s_movff_into(block, r, [](const movff_t &m) {
    return ivzk_opWF(INST_MOVF, m.src->data.symbol.sym, m.src->offset, 0);
  });
}

ocode_t *s_to_movwf(block_t *block, ocode_t *r) {
  return s_movff_into(block, r, [](const movff_t &m) { return ivzk_MOVWF(m.dst->data.symbol.sym, m.dst->offset); });
}

ocode_t *s_delete_move(block_t *block, ocode_t *r) {
  ocode_t *after = r->next->next;
  remove_instruction_from_block(block, r->next);
  remove_instruction_from_block(block, r);
  VRC_ASSERT(block->bblock != nullptr && block->bblock->prev == nullptr);
  return after;
}

ocode_t *s_to_retlw(block_t *block, ocode_t *r) {
  ocode_t *ret = s_next_real(r);
  s_assign(ret->data.inst.ins, ivzk_RETLW(r->data.inst.ins->operand[0].data.literal));
  remove_instruction_from_block(block, r);
  return ret->next;
}

struct peephole_row_t {
  const char *name;
  bool (*applies)(block_t *block, ocode_t *r);
  ocode_t *(*rewrite)(block_t *block, ocode_t *r);
};

// The first row that applies is used.
const peephole_row_t kPeephole[] = {
    {"MOVFF src, WREG -> MOVF src, W", s_movff_to_wreg, s_to_movf},
    {"MOVFF WREG, dst -> MOVWF dst", s_movff_from_wreg, s_to_movwf},
    {"MOVFF x, x -> nothing", s_movff_onto_itself, s_delete_move},
    {"MOVLW k; RETURN 0 -> RETLW k", s_movlw_then_return, s_to_retlw},
};

// ---- Z and N -----------------------------------------------------------------------------------

// Instructions that write both Z and N from their result.
const int kWritesZN[] = {
    INST_ADDLW, INST_ADDWF, INST_ADDWFC, INST_ANDLW, INST_ANDWF, INST_COMF,   INST_DECF,  INST_INCF,
    INST_IORLW, INST_IORWF, INST_MOVF,  INST_NEGF,  INST_RLCF,  INST_RLNCF,  INST_RRCF,  INST_RRNCF,
    INST_SUBFWB, INST_SUBLW, INST_SUBWF, INST_SUBWFB, INST_XORLW, INST_XORWF,
};

bool s_names_status(const inst_t *ins) {
  for (const inst_operand_t &op : ins->operand)
    if (op.type == SYMBOL_OP && op.data.symbol.sym != nullptr && op.data.symbol.sym == STATUSsym) return true;
  return false;
}

// ---- Inversion ---------------------------------------------------------------------------------

const int kInverse[][2] = {
    {OC_BZ, OC_BNZ}, {OC_BC, OC_BNC}, {OC_BOV, OC_BNOV}, {OC_BN, OC_BNN}, {OC_BTFBS, OC_BTFBC},
};

int s_inverse(int kind) {
  for (const auto &pair : kInverse) {
    if (pair[0] == kind) return pair[1];
    if (pair[1] == kind) return pair[0];
  }
  _assert("conditional branch kind", __FILE__, __LINE__);
}

bool s_has_one(const blockset_t *set) { return set != nullptr && set->next == nullptr; }

// B ends with a conditional branch over N, which holds only a branch and is reached only from B;
// returns whether B's branch was inverted to N's target and N dropped.
bool s_invert_over(block_t *b) {
  ocode_t *cond = b->eblock;
  block_t *n = b->next;
  if (!s_is_conditional(cond) || cond->data.branch.type != BLOCK_BRANCH || cond->locked || n == nullptr) return false;
  ocode_t *bra = n->bblock;
  if (bra != n->eblock || bra->type != OC_BRANCH || n->isImmutable || n->next == nullptr ||
      cond->data.branch.data.block != n->next || !s_has_one(n->pred))
    return false;
  VRC_ASSERT(n->pred->node == b && bra->data.branch.type == BLOCK_BRANCH);
  VRC_ASSERT(s_has_one(n->succ));
  block_t *t = n->succ->node;
  VRC_ASSERT(t == bra->data.branch.data.block);
  cond->type = s_inverse(cond->type);
  cond->data.branch.data.block = t;
  // n's one successor stands for t's predecessors, which may be many.
  VRC_ASSERT(opt_is_adjacency(n->succ, t) && opt_is_adjacency(b->succ, n));
  opt_remove_adjacency(n, t);
  opt_remove_adjacency(b, n);
  opt_add_adjacency(b, t);
  opt_remove_block(n);
  return true;
}

}  // namespace

int s_zn_dead_from(const ocode_t *from) {
  for (const ocode_t *oc = from; oc != nullptr; oc = oc->next) {
    if (oc->type != OC_INST) {
      // Every branch ends its block, so the block's end follows.
      if (is_pseudo_branch(oc)) return 0;
      continue;
    }
    if (is_return(oc)) return 1;
    const inst_t *ins = oc->data.inst.ins;
    if (is_call(oc) || is_rcall(oc) || is_callw(oc) || is_branch(oc) || s_names_status(ins)) return 0;
    for (int op : kWritesZN)
      if (ins->opcode == op) return 1;
  }
  return 0;
}

namespace {

// Numbers the function's records and lists its branches for a run.
void s_begin_run(ocode_t *bfunct) {
  s_run.branches.clear();
  s_run.deleted.clear();
  int records = 0;
  bool ended = false;
  for (ocode_t *oc = bfunct; oc != nullptr; oc = oc->next) {
    ocode_fetch_ahead(oc);
    oc->index = records++;
    if (oc->type == OC_EFUNCT) ended = true;
    if (!ended && is_pseudo_branch(oc) && !oc->locked) s_run.branches.push_back(oc);
  }
  s_run.after.assign(static_cast<size_t>(records), nullptr);
}

// A long function's tables would otherwise last through its data-flow tables, the optimizer's peak.
void s_release_if_large(std::vector<ocode_t *> &table) {
  if (table.capacity() > (1u << 16)) std::vector<ocode_t *>().swap(table);
}

void s_end_run() {
  for (ocode_t *oc : s_run.deleted) ocode_free_record(oc);
  s_run.deleted.clear();
  s_release_if_large(s_run.after);
  s_release_if_large(s_run.branches);
  s_release_if_large(s_run.deleted);
}

// One pass over the listed branches, in list order; keeps those still branches for the next.
bool s_branch_pass() {
  bool changed = false;
  size_t kept = 0;
  int done = -1;  // the number of the last record visited: a visit may take the next branch too
  for (size_t i = 0; i < s_run.branches.size(); ++i) {
    ocode_t *r = s_run.branches[i];
    if (r->index <= done) continue;
    // A conditional branch followed by an unconditional one to the same place is not needed.
    ocode_t *next = r->next;
    if (s_is_conditional(r) && next != nullptr && next->type == OC_BRANCH) {
      ocode_t *target = s_real_target(r);
      if (target != nullptr && target == s_real_target(next)) {
        s_run.remove(r);
        r = next;
      }
    }
    done = r->index;
    ocode_t *target = s_real_target(r);
    if (target != nullptr && !r->locked && s_optimize_branch(r, target)) changed = true;
    const bool live = s_run.deleted.empty() || s_run.deleted.back() != r;
    if (live && is_pseudo_branch(r) && !r->locked) s_run.branches[kept++] = r;
  }
  s_run.branches.resize(kept);
  return changed;
}

}  // namespace

int s_branch_optimizations(ocode_t *bfunct) {
  s_begin_run(bfunct);
  const bool changed = s_branch_pass();
  s_end_run();
  return changed ? 1 : 0;
}

int s_branch_steps(ocode_t *bfunct) {
  s_begin_run(bfunct);
  bool changed = false;
  // A pass takes every branch a step along the chain of branches it leads to, or deletes it, and
  // no step makes a chain longer; chains pass through a listed branch at most once, and rings of
  // branches shrink each pass. So the passes end before this bound, and a run stopped there would
  // leave the code right, as every step keeps its meaning.
  const size_t most = s_run.branches.size() + 2;
  for (size_t passes = 0; passes < most && s_branch_pass(); ++passes) changed = true;
  s_end_run();
  return changed ? 1 : 0;
}

int s_peephole_optimizations(block_t *block) {
  for (ocode_t *r = block->bblock; r != nullptr;) {
    VRC_ASSERT(r->next == nullptr || r->next->prev == r);
    const peephole_row_t *row = nullptr;
    if (!r->locked)
      for (const peephole_row_t &p : kPeephole)
        if (p.applies(block, r)) {
          row = &p;
          break;
        }
    r = row != nullptr ? row->rewrite(block, r) : r->next;
  }
  return 0;
}

int s_block_branch_optimizations(block_t *blocks) {
  bool changed = false;
  for (block_t *b = blocks; b != nullptr; b = b->next)
    if (s_invert_over(b)) changed = true;
  return changed ? 1 : 0;
}

int s_unreachable_code_removal(block_t *blocks) {
  bool changed = false;
  for (block_t *b = blocks; b != nullptr;) {
    block_t *next = b->next;
    if (b->pred == nullptr && s_can_remove_block(b)) {
      while (b->succ != nullptr) opt_remove_adjacency(b, b->succ->node);
      opt_remove_block(b);
      changed = true;
    }
    b = next;
  }
  return changed ? 1 : 0;
}

int s_can_remove_block(const block_t *block) { return !block->isImmutable; }

int s_post_process_peephole_optimizations(ocode_t *first) {
  for (ocode_t *call = first; call != nullptr; call = call->next) {
    if (!is_call(call) || call->locked || call->next == nullptr) continue;
    ocode_t *word2 = call->next, *ret = word2->next;
    if (s_opcode(ret) != INST_RETURN || ret->locked) continue;
    inst_t *ins = call->data.inst.ins;
    // A fast call or return restores W, STATUS and BSR, which a GOTO would lose.
    if (s_literal(ins->operand[1]) != 0 || s_literal(ret->data.inst.ins->operand[0]) != 0) continue;
    VRC_ASSERT(s_opcode(word2) == INST_WORD2);
    ins->opcode = INST_GOTO;
    ins->operand[1] = inst_operand_t{};
    if (ins->operand[0].type == SYMBOL_OP) {
      ins->operand[0].reloc_type = REL_GOTO;
      word2->data.inst.ins->operand[0].reloc_type = REL_WORD2;
    }
    remove_instruction(ret);
  }
  return 0;
}
