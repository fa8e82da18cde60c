#include "optimize/optbranch.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "frontend/symtbl.h"
#include "object/coffutil.h"
#include "optimize/optblock.h"
#include "support/assert.h"
#include "target/kqinst.h"

namespace {

bool s_is_bit_test(const ocode_t *oc) { return oc->type == OC_BTFBS || oc->type == OC_BTFBC; }

// The record a pseudo-record or a CALL measures to; null when it is not measured.
ocode_t *s_distance_target(ocode_t *oc) {
  if (is_call(oc)) {
    const inst_operand_t &op = oc->data.inst.ins->operand[0];
    if (op.type != SYMBOL_OP || op.data.symbol.sym == nullptr || op.data.symbol.sym->type != VARIABLE)
      return nullptr;
    return op.data.symbol.sym->data.var.bfunct;
  }
  VRC_ASSERT(is_pseudo_branch(oc));
  const auto &br = oc->data.branch;
  switch (br.type) {
    case SYMBOL_BRANCH:
      VRC_ASSERT(br.data.sym != nullptr);
      if (br.data.sym->type != LABEL) return nullptr;
      VRC_ASSERT(br.data.sym->data.label.ocode != nullptr);
      return br.data.sym->data.label.ocode;
    case LABEL_BRANCH:
      VRC_ASSERT(br.data.label != nullptr);
      return br.data.label;
  }
  // Literal and block targets are gone by now.
  _assert("label or symbol branch", __FILE__, __LINE__);
}

bool s_is_forward(const ocode_t *oc, const ocode_t *target) { return target->index > oc->index; }

// The record at the target of a BRA-sized form: for a label without a symbol, a temporary
// symbol is made (not marked as used) so that every label reached has a name.
ocode_t *s_cond_target(ocode_t *oc) {
  ocode_t *target = s_distance_target(oc);
  VRC_ASSERT(target != nullptr);
  if (oc->data.branch.type == LABEL_BRANCH && target->data.label.sym == nullptr) {
    sym_t *sym = sym_temp_label(target->line, target->file);
    target->data.label.sym = sym;
    sym->data.label.ocode = target;
  }
  return target;
}

// The GOTO operand: the branch's own symbol, or a temporary symbol for its label.
sym_t *s_goto_symbol(ocode_t *oc) {
  const auto &br = oc->data.branch;
  if (br.type == SYMBOL_BRANCH) {
    sym_t *sym = br.data.sym;
    if (sym->type == LABEL && sym->data.label.ocode != nullptr)
      sym->data.label.ocode->data.label.used_in_relocation = 1;
    return sym;
  }
  VRC_ASSERT(br.type == LABEL_BRANCH);
  ocode_t *label = br.data.label;
  VRC_ASSERT(label != nullptr && label->type == OC_LABEL);
  // Each label is made for one branch; one that has a name already keeps it.
  if (label->data.label.sym == nullptr) {
    label->data.label.sym = sym_temp_label(label->line, label->file);
    label->data.label.sym->data.label.ocode = label;
  }
  label->data.label.used_in_relocation = 1;
  return label->data.label.sym;
}

inst_t *s_flag_branch(int kind, bool invert, int n) {
  switch (kind) {
    case OC_BZ: return invert ? ivzk_BNZ(n) : ivzk_BZ(n);
    case OC_BNZ: return invert ? ivzk_BZ(n) : ivzk_BNZ(n);
    case OC_BC: return invert ? ivzk_BNC(n) : ivzk_BC(n);
    case OC_BNC: return invert ? ivzk_BC(n) : ivzk_BNC(n);
    case OC_BOV: return invert ? ivzk_BNOV(n) : ivzk_BOV(n);
    case OC_BNOV: return invert ? ivzk_BOV(n) : ivzk_BNOV(n);
    case OC_BN: return invert ? ivzk_BNN(n) : ivzk_BN(n);
    case OC_BNN: return invert ? ivzk_BN(n) : ivzk_BNN(n);
  }
  _assert("flag branch", __FILE__, __LINE__);
}

// The skip that lets the next word run exactly when the branch would not be taken; with
// `invert` the skip that lets it run when the branch is taken.
inst_t *s_bit_skip(const ocode_t *oc, bool invert) {
  const auto &d = oc->data.branch.data;
  const bool skip_if_set = (oc->type == OC_BTFBS) != invert;
  if (ocode_bit_test_on_slot(oc))
    return skip_if_set ? ivzk_BTFSS_idx(d.src_idx, d.bit) : ivzk_BTFSC_idx(d.src_idx, d.bit);
  return skip_if_set ? ivzk_BTFSS(d.src, d.src_offset, d.bit, d.access)
                     : ivzk_BTFSC(d.src, d.src_offset, d.bit, d.access);
}

// The branch condition, inverted, as the instruction that precedes a BRA or GOTO.
inst_t *s_inverted_condition(const ocode_t *oc, int n) {
  if (s_is_bit_test(oc)) return s_bit_skip(oc, true);
  return s_flag_branch(oc->type, true, n);
}

// The pseudo-record becomes the first instruction of its sequence.
void s_make_instruction(ocode_t *oc, inst_t *ins) {
  std::memset(&oc->data, 0, sizeof oc->data);
  oc->type = OC_INST;
  oc->data.inst.ins = ins;
}

ocode_t *s_append_instruction(ocode_t *after, inst_t *ins) {
  ocode_t *oc = ocodeInst(ins, after->line, after->file);
  oc->prev = after;
  oc->next = after->next;
  if (after->next != nullptr) after->next->prev = oc;
  after->next = oc;
  return oc;
}

int s_bra_operand(long d, bool forward) { return static_cast<int>(forward ? d - 1 : -d - 1); }

// The functions whose begin record lies in the list: only those can be measured for RCALL.
std::unordered_set<const ocode_t *> s_begin_records(ocode_t *first) {
  std::unordered_set<const ocode_t *> set;
  for (ocode_t *oc = first; oc != nullptr; oc = oc->next)
    if (oc->type == OC_BFUNCT) set.insert(oc);
  return set;
}

bool s_same_section(const sym_t *a, const sym_t *b) {
  return (a->data.var.locate & SYM_LOCATE_SECTION) && (b->data.var.locate & SYM_LOCATE_SECTION) &&
         a->data.var.section_name != nullptr && b->data.var.section_name != nullptr &&
         std::strcmp(a->data.var.section_name, b->data.var.section_name) == 0;
}

// The largest sizes of a list's records by position, numbered once for all sweeps over it: a
// distance is a difference of two prefix sums, kept as the sweeps shorten and remove records
// (a removed record keeps its position with size 0).
struct size_index_t {
  std::vector<long> tree;  // Fenwick tree over positions

  explicit size_index_t(ocode_t *first) {
    tree.assign(static_cast<size_t>(ocode_enumerate(first)) + 1, 0);
    for (const ocode_t *oc = first; oc != nullptr; oc = oc->next)
      tree[static_cast<size_t>(oc->index) + 1] = s_max_instruction_size(oc);
    for (size_t i = 1; i < tree.size(); ++i) {
      const size_t up = i + (i & -i);
      if (up < tree.size()) tree[up] += tree[i];
    }
  }
  void add(int at, long delta) {
    for (size_t i = static_cast<size_t>(at) + 1; i < tree.size(); i += i & -i) tree[i] += delta;
  }
  long before(int at) const {  // sum over positions below at
    long sum = 0;
    for (size_t i = static_cast<size_t>(at); i > 0; i -= i & -i) sum += tree[i];
    return sum;
  }
  // As s_max_distance_to_branch_target, for records of the list.
  long distance(ocode_t *oc) const {
    const ocode_t *target = s_distance_target(oc);
    if (target == nullptr) return UNKNOWN_DISTANCE;
    if (target->index < oc->index) return before(oc->index) - before(target->index);
    if (target->index > oc->index) return 1 + before(target->index + 1) - before(oc->index + 1);
    return 0;
  }
  // Sets a record's resolution, keeping its size in the sums.
  void resolve(ocode_t *oc, int resolved) {
    const int old = s_max_instruction_size(oc);
    oc->data.branch.resolved = resolved;
    add(oc->index, s_max_instruction_size(oc) - old);
  }
};

// The records resolution may change, in list order, with the function each lies in.
struct candidate_t {
  ocode_t *oc;
  const sym_t *function;
};

// What every sweep over one list shares.
struct resolution_t {
  std::unordered_set<const ocode_t *> begins;
  size_index_t sizes;
  std::vector<candidate_t> candidates;

  explicit resolution_t(ocode_t *first) : begins(s_begin_records(first)), sizes(first) {
    const sym_t *function = nullptr;
    for (ocode_t *oc = first; oc != nullptr; oc = oc->next) {
      ocode_fetch_ahead(oc);
      if (oc->type == OC_BFUNCT) function = oc->data.funct.sym;
      if (oc->type == OC_EFUNCT) function = nullptr;
      if (is_call(oc) || is_pseudo_branch(oc)) candidates.push_back({oc, function});
    }
  }
};

// A CALL generated for a callee of the same section within reach becomes RCALL. A locked
// second word stays in the list: its size is given back once the sweep is over.
bool s_try_rcall(ocode_t *oc, const sym_t *function, resolution_t &r, std::vector<ocode_t *> &kept) {
  inst_t *ins = oc->data.inst.ins;
  if (ins->inline_asm) return false;
  const inst_operand_t &op = ins->operand[0];
  if (op.type != SYMBOL_OP || op.data.symbol.sym == nullptr) return false;
  const sym_t *callee = op.data.symbol.sym;
  if (callee->type != VARIABLE || !s_same_section(callee, function)) return false;
  // A section name alone does not place the callee in this list (a varlocate request may name
  // an external function): without its begin record here there is nothing to measure.
  if (r.begins.count(callee->data.var.bfunct) == 0) return false;
  if (r.sizes.distance(oc) > MAX_BRA_DISTANCE) return false;
  ins->opcode = INST_RCALL;
  ins->operand[0].reloc_type = REL_RELATIVE;
  VRC_ASSERT(oc->next != nullptr);
  r.sizes.add(oc->next->index, -s_max_instruction_size(oc->next));
  if (oc->next->locked) kept.push_back(oc->next);
  remove_instruction(oc->next);
  return true;
}

bool s_short_forms_sweep(resolution_t &r) {
  bool changed = false;
  std::vector<ocode_t *> kept;
  for (const candidate_t &c : r.candidates) {
    ocode_t *oc = c.oc;
    if (is_call(oc)) {
      VRC_ASSERT(c.function != nullptr);
      if (s_try_rcall(oc, c.function, r, kept)) changed = true;
      continue;
    }
    if (!is_pseudo_branch(oc) || oc->data.branch.resolved != NOT_RESOLVED) continue;
    const long d = r.sizes.distance(oc);
    if (oc->type == OC_BRANCH) {
      if (d > MAX_BRA_DISTANCE) continue;
      r.sizes.resolve(oc, RESOLVED_BRA);
    } else if (s_is_bit_test(oc)) {
      if (d != 2 || !s_is_forward(oc, s_distance_target(oc))) continue;
      r.sizes.resolve(oc, RESOLVED_BCOND);
    } else {
      if (d > MAX_BCOND_DISTANCE) continue;
      r.sizes.resolve(oc, RESOLVED_BCOND);
    }
    changed = true;
  }
  for (const ocode_t *oc : kept) r.sizes.add(oc->index, s_max_instruction_size(oc));
  return changed;
}

bool s_short_over_long_sweep(resolution_t &r) {
  bool changed = false;
  for (const candidate_t &c : r.candidates) {
    ocode_t *oc = c.oc;
    if (!is_pseudo_branch(oc) || oc->type == OC_BRANCH || oc->data.branch.resolved != NOT_RESOLVED) continue;
    if (r.sizes.distance(oc) > MAX_BRA_DISTANCE) continue;
    r.sizes.resolve(oc, RESOLVED_BRACOND);
    changed = true;
  }
  return changed;
}

void s_bra_form(ocode_t *oc, long d) {
  const bool forward = s_is_forward(oc, s_distance_target(oc));
  s_make_instruction(oc, ivzk_BRA(s_bra_operand(d, forward)));
}

void s_bcond_form(ocode_t *oc, long d) {
  if (s_is_bit_test(oc)) {
    // The skip passes over the one word between the test and its target.
    VRC_ASSERT(d == 2);
    s_make_instruction(oc, s_bit_skip(oc, false));
    return;
  }
  const bool forward = s_is_forward(oc, s_distance_target(oc));
  s_make_instruction(oc, s_flag_branch(oc->type, false, s_bra_operand(d, forward)));
}

void s_bracond_form(ocode_t *oc, bool forward, long d) {
  // The BRA stands one word after the branch's own word.
  const int n = static_cast<int>(forward ? d - 1 : -d - 2);
  s_make_instruction(oc, s_inverted_condition(oc, 1));
  s_append_instruction(oc, ivzk_BRA(n));
}

// Each resolved record becomes its instructions; sizes are the final ones, so its distance is
// what a walk over the rewritten list would count.
void s_rewrite(ocode_t *oc, const size_index_t &sizes) {
  switch (oc->data.branch.resolved) {
    case RESOLVED_BRA: s_bra_form(oc, sizes.distance(oc)); break;
    case RESOLVED_BCOND: s_bcond_form(oc, sizes.distance(oc)); break;
    case RESOLVED_BRACOND: {
      const bool forward = s_is_forward(oc, s_cond_target(oc));
      s_bracond_form(oc, forward, sizes.distance(oc));
      break;
    }
    case RESOLVED_GOTO: s_resolve_to_GOTO(oc); break;
    case RESOLVED_GOTOCOND: s_resolve_to_GOTOCOND(oc); break;
    default: _assert("resolution state", __FILE__, __LINE__);
  }
}

}  // namespace

int s_max_instruction_size(const ocode_t *oc) {
  if (oc->type == OC_INST) return 1;
  if (!is_pseudo_branch(oc)) return 0;
  switch (oc->data.branch.resolved) {
    case NOT_RESOLVED: return oc->type == OC_BRANCH ? 2 : 3;
    case RESOLVED_BRA:
    case RESOLVED_BCOND: return 1;
    case RESOLVED_BRACOND:
    case RESOLVED_GOTO: return 2;
    case RESOLVED_GOTOCOND: return 3;
  }
  _assert("resolution state", __FILE__, __LINE__);
}

long s_max_distance_to_branch_target(ocode_t *oc) {
  const ocode_t *target = s_distance_target(oc);
  if (target == nullptr) return UNKNOWN_DISTANCE;
  long distance = 0;
  if (target->index < oc->index) {
    for (const ocode_t *r = target; r != oc; r = r->next) {
      VRC_ASSERT(r != nullptr);
      distance += s_max_instruction_size(r);
    }
  } else if (target->index > oc->index) {
    distance = 1;
    const ocode_t *r = oc;
    do {
      r = r->next;
      VRC_ASSERT(r != nullptr);
      distance += s_max_instruction_size(r);
    } while (r != target);
  }
  return distance;
}

void s_resolve_to_BRA(ocode_t *oc) {
  VRC_ASSERT(oc->type == OC_BRANCH && oc->data.branch.resolved == RESOLVED_BRA);
  s_bra_form(oc, s_max_distance_to_branch_target(oc));
}

void s_resolve_to_BCOND(ocode_t *oc) {
  VRC_ASSERT(oc->type >= OC_BZ && oc->type <= OC_BTFBC && oc->data.branch.resolved == RESOLVED_BCOND);
  s_bcond_form(oc, s_max_distance_to_branch_target(oc));
}

void s_resolve_to_BRACOND(ocode_t *oc) {
  VRC_ASSERT(oc->type >= OC_BZ && oc->type <= OC_BTFBC && oc->data.branch.resolved == RESOLVED_BRACOND);
  const bool forward = s_is_forward(oc, s_cond_target(oc));
  s_bracond_form(oc, forward, s_max_distance_to_branch_target(oc));
}

void s_resolve_to_GOTO(ocode_t *oc) {
  VRC_ASSERT(oc->type == OC_BRANCH && oc->data.branch.resolved == RESOLVED_GOTO);
  sym_t *sym = s_goto_symbol(oc);
  s_make_instruction(oc, ivzk_GOTO(sym, 0));
  s_append_instruction(oc, ivzk_GOTO2(sym, 0));
}

void s_resolve_to_GOTOCOND(ocode_t *oc) {
  VRC_ASSERT(oc->type >= OC_BZ && oc->type <= OC_BTFBC && oc->data.branch.resolved == RESOLVED_GOTOCOND);
  sym_t *sym = s_goto_symbol(oc);
  s_make_instruction(oc, s_inverted_condition(oc, 2));
  ocode_t *go = s_append_instruction(oc, ivzk_GOTO(sym, 0));
  s_append_instruction(go, ivzk_GOTO2(sym, 0));
}

ocode_t *s_resolve_branches(ocode_t *first) {
  if (first == nullptr) return nullptr;
  resolution_t r(first);
  // A sweep that changes anything settles a candidate for good, so each repeats at most once more
  // than there are candidates; one left unsettled takes the long form below.
  for (size_t sweeps = 0; sweeps <= r.candidates.size() && s_short_forms_sweep(r); ++sweeps) {
  }
  for (size_t sweeps = 0; sweeps <= r.candidates.size() && s_short_over_long_sweep(r); ++sweeps) {
  }
  for (const candidate_t &c : r.candidates) {
    ocode_t *oc = c.oc;
    if (!is_pseudo_branch(oc) || oc->data.branch.resolved != NOT_RESOLVED) continue;
    r.sizes.resolve(oc, oc->type == OC_BRANCH ? RESOLVED_GOTO : RESOLVED_GOTOCOND);
  }
  for (const candidate_t &c : r.candidates)
    if (is_pseudo_branch(c.oc)) s_rewrite(c.oc, r.sizes);

  // Functions with in-line assembly keep every named label: their instructions may use any.
  bool has_asm = false;
  ocode_t *head = first;
  for (ocode_t *oc = first; oc != nullptr;) {
    ocode_fetch_ahead(oc);
    ocode_t *next = oc->next;
    if (oc->type == OC_BFUNCT) has_asm = (oc->data.funct.sym->data.var.flags & SYM_HAS_ASM) != 0;
    if (oc->type == OC_EFUNCT) has_asm = false;
    if (oc->type == OC_LABEL) {
      if (has_asm && oc->data.label.sym != nullptr) oc->data.label.used_in_relocation = 1;
      if (!oc->data.label.used_in_relocation) {
        if (oc == head) head = next;
        remove_instruction(oc);
      }
    }
    oc = next;
  }
  return head;
}
