#include "optimize/optpa.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "optimize/optblock.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/mode.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "target/kqproc.h"
#include "translate/trnlayer.h"

// Repeated runs of records across a section's functions move into procedures "__pa_N": each
// occurrence becomes a CALL of the procedure, or a branch into it when the run ends by leaving.
// Records get keys that are equal exactly when the records compare equal, so matching is a
// comparison of numbers.

namespace {

// The pass keeps blocks of its own over the joined section list, which stays linked: a block
// is a range of it. Branch records point at the embedded block_t while the pass runs.
struct pa_block_t {
  block_t b;
  long count;
  bool not_abstractable;
};

struct pa_match_t {
  pa_block_t *block;
  ocode_t *start;
  ocode_t *end;
  bool overlapped;
};

struct pa_item_t {
  long length;
  long count;  // occurrences not overlapped
  std::vector<pa_match_t> occurrences;  // newest first
};

unsigned s_key = 1;
unsigned long s_procedure_number = 0;
int s_block_id = 0;
sym_t *s_section = nullptr;


bool s_is_code(const ocode_t *oc) { return oc->type >= OC_INST && oc->type <= OC_BTFBC; }

// The first function end, instruction or branch record at or after oc.
ocode_t *s_real(ocode_t *oc) {
  while (oc != nullptr && !(oc->type >= OC_EFUNCT && oc->type <= OC_BTFBC)) oc = oc->next;
  return oc;
}

ocode_t *s_target(const ocode_t *br) {
  switch (br->data.branch.type) {
    case SYMBOL_BRANCH: {
      const sym_t *s = br->data.branch.data.sym;
      return s->type == LABEL ? s->data.label.ocode : nullptr;
    }
    case LABEL_BRANCH: return br->data.branch.data.label;
    case BLOCK_BRANCH: return br->data.branch.data.block->bblock;
    default: return nullptr;
  }
}

bool s_has_asm(const ocode_t *bfunct) { return (bfunct->data.funct.sym->data.var.flags & SYM_HAS_ASM) != 0; }

bool s_same_operand(const inst_operand_t &x, const inst_operand_t &y) {
  if (x.type != y.type) return false;
  switch (x.type) {
    case NO_OPERAND: return true;
    case SYMBOL_OP:
      return x.data.symbol.sym == y.data.symbol.sym && x.offset == y.offset && x.reloc_type == y.reloc_type;
    case LITERAL_OP: return x.data.literal == y.data.literal;
    default: VRC_ASSERT(!"operand kind"); return false;
  }
}

// Whether two instruction or branch records do the same.
bool s_equal(const ocode_t *a, const ocode_t *b) {
  if (a->type != b->type) return false;
  if (a->type == OC_INST) {
    const inst_t *x = a->data.inst.ins, *y = b->data.inst.ins;
    if (x->opcode != y->opcode) return false;
    for (int i = 0; i < 3 && hasOperand(static_cast<uint16_t>(x->opcode), INSTSET_RASTEL, i); ++i)
      if (!s_same_operand(x->operand[i], y->operand[i])) return false;
    return true;
  }
  VRC_ASSERT(is_pseudo_branch(a));
  if (s_target(a) != s_target(b)) return false;
  if (a->type < OC_BTFBS) return true;
  const auto &p = a->data.branch.data, &q = b->data.branch.data;
  if (p.src_type != q.src_type || p.bit != q.bit) return false;
  if (p.src_type == SRC_IDX) return p.src_idx == q.src_idx;
  return p.src == q.src && p.src_offset == q.src_offset && p.access == q.access;
}

void s_assign_key(ocode_t *oc) {
  if (s_is_code(oc))
    for (const ocode_t *e = oc->prev; e != nullptr; e = e->prev)
      if (s_is_code(e) && s_equal(e, oc)) {
        oc->pa_key = e->pa_key;
        return;
      }
  oc->pa_key = s_key++;
}

void s_print_block(const pa_block_t *b) {
  std::printf("BLOCK %d\n%s\n", b->b.number, std::string(56, '=').c_str());
  for (const ocode_t *oc = b->b.bblock; oc != nullptr; oc = oc == b->b.eblock ? nullptr : oc->next)
    printOcode(oc, 1);
  std::printf("%s\n\n", std::string(56, '=').c_str());
}

void s_print_list(const char *title, const ocode_t *first) {
  std::printf("\n\n%s\n\n", title);
  for (const ocode_t *oc = first; oc != nullptr; oc = oc->next) printOcode(oc, 1);
  std::printf("\n\n");
}

pa_block_t *s_new_block(ocode_t *first) {
  pa_block_t *b = static_cast<pa_block_t *>(std::calloc(1, sizeof(pa_block_t)));
  if (b == nullptr) post_error(101);
  b->b.number = s_block_id++;
  b->b.bblock = first;
  return b;
}

// The pass's blocks in record order; branches of the functions searched become block branches.
std::vector<pa_block_t *> s_calculate_blocks(ocode_t *first) {
  if (dump_procedural_abstraction) s_print_list("BEFORE PROCEDURAL ABSTRACTION", first);
  ocode_enumerate(first);
  std::map<int, ocode_t *> leaders;  // by position
  auto lead = [&](ocode_t *oc) {
    if (oc != nullptr) leaders[oc->index] = oc;
  };
  std::vector<std::pair<ocode_t *, ocode_t *>> branches;  // branch, the record it reaches
  lead(first);
  for (ocode_t *oc = first; oc != nullptr; oc = oc->next) {
    if (oc->type == OC_BFUNCT) {
      lead(oc);
      if (s_has_asm(oc)) {
        while (oc->next != nullptr && oc->next->type != OC_EFUNCT) oc = oc->next;
        continue;
      }
      lead(s_real(oc->next));
    } else if (is_branch(oc)) {
      if (is_pseudo_branch(oc)) {
        branches.emplace_back(oc, s_real(s_target(oc)));
        lead(branches.back().second);
      }
      lead(s_real(oc->next));
    } else if (is_return(oc)) {
      lead(s_real(oc->next));
    } else if (oc->type == OC_EFUNCT) {
      lead(oc);
    }
  }

  std::vector<pa_block_t *> all;
  std::map<ocode_t *, pa_block_t *> by_leader;
  for (auto &l : leaders) {
    pa_block_t *b = s_new_block(l.second);
    all.push_back(b);
    by_leader[l.second] = b;
  }
  std::vector<pa_block_t *> blocks;
  for (size_t i = 0; i < all.size(); ++i) {
    pa_block_t *b = all[i];
    ocode_t *stop = i + 1 < all.size() ? all[i + 1]->b.bblock : nullptr;
    ocode_t *last = b->b.bblock;
    while (last->next != stop) last = last->next;
    b->b.eblock = last;
    if (b->b.bblock->type == OC_BFUNCT && s_has_asm(b->b.bblock)) {
      by_leader.erase(b->b.bblock);
      std::free(b);
      continue;
    }
    // Labels go: branches name blocks until the pass ends.
    for (ocode_t *oc = b->b.bblock; oc != nullptr;) {
      ocode_t *next = oc == b->b.eblock ? nullptr : oc->next;
      if (oc->type == OC_LABEL) {
        if (oc == b->b.bblock) b->b.bblock = oc == b->b.eblock ? nullptr : oc->next;
        if (oc == b->b.eblock) b->b.eblock = oc->prev;
        remove_instruction(oc);
      } else {
        ++b->count;
        if (oc->locked || (oc->type == OC_INST && oc->data.inst.ins->inline_asm)) b->not_abstractable = true;
      }
      oc = next;
    }
    if (b->b.bblock == nullptr) {
      for (auto it = by_leader.begin(); it != by_leader.end();)
        it = it->second == b ? by_leader.erase(it) : std::next(it);
      std::free(b);
      continue;
    }
    blocks.push_back(b);
  }
  for (const auto &br : branches) {
    auto it = by_leader.find(br.second);
    if (it == by_leader.end()) continue;
    br.first->data.branch.type = BLOCK_BRANCH;
    br.first->data.branch.data.block = &it->second->b;
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i]->b.prev = i > 0 ? &blocks[i - 1]->b : nullptr;
    blocks[i]->b.next = i + 1 < blocks.size() ? &blocks[i + 1]->b : nullptr;
  }
  if (dump_procedural_abstraction)
    for (const pa_block_t *b : blocks) s_print_block(b);
  return blocks;
}

bool s_in_range(const ocode_t *oc, const pa_match_t &m) {
  for (const ocode_t *r = m.start; r != nullptr; r = r == m.end ? nullptr : r->next)
    if (r == oc) return true;
  return false;
}

bool s_overlap(const pa_match_t &x, long xlen, const pa_match_t &y, long ylen) {
  const pa_match_t &longer = xlen >= ylen ? x : y, &shorter = xlen >= ylen ? y : x;
  return s_in_range(shorter.start, longer) || s_in_range(shorter.end, longer);
}

ocode_t *s_nth(ocode_t *oc, long n) {
  while (n-- > 0) oc = oc->next;
  return oc;
}

void s_add_match(std::vector<pa_item_t> &dict, const pa_match_t &a, const pa_match_t &b, long length) {
  for (pa_item_t &item : dict) {
    if (item.length != length) continue;
    bool has_a = false, has_b = false;
    for (const pa_match_t &m : item.occurrences) {
      has_a = has_a || m.start == a.start;
      has_b = has_b || m.start == b.start;
    }
    if (!has_a && !has_b) continue;
    for (const pa_match_t *add : {&a, &b}) {
      if (add == &a ? has_a : has_b) continue;
      pa_match_t m = *add;
      for (const pa_match_t &old : item.occurrences)
        if (s_in_range(m.start, old) || s_in_range(m.end, old)) m.overlapped = true;
      if (!m.overlapped) ++item.count;
      item.occurrences.insert(item.occurrences.begin(), m);
    }
    return;
  }
  auto at = std::find_if(dict.begin(), dict.end(), [&](const pa_item_t &i) { return i.length < length; });
  dict.insert(at, pa_item_t{length, 2, {a, b}});
}

bool s_is_word2(const ocode_t *oc) {
  return oc != nullptr && oc->type == OC_INST && oc->data.inst.ins->opcode == INST_WORD2;
}

// The longest common run from i and j, never splitting a two-word instruction nor ending in a
// conditional branch.
void s_find_match(std::vector<pa_item_t> &dict, pa_block_t *A, ocode_t *i, pa_block_t *B, ocode_t *j) {
  long n = 0;
  ocode_t *x = i, *y = j;
  while (x != nullptr && y != nullptr && x->pa_key == y->pa_key && (n == 0 || (x != j && y != i))) {
    ++n;
    x = x == A->b.eblock ? nullptr : x->next;
    y = y == B->b.eblock ? nullptr : y->next;
  }
  while (n > 0) {
    ocode_t *last = s_nth(i, n - 1);
    if (!s_is_word2(last->next) && !is_conditional_branch(last) && last->type != OC_BTFBS && last->type != OC_BTFBC)
      break;
    --n;
  }
  if (n > 2) s_add_match(dict, {A, i, s_nth(i, n - 1), false}, {B, j, s_nth(j, n - 1), false}, n);
}

std::vector<pa_item_t> s_create_dictionary(const std::vector<pa_block_t *> &blocks) {
  std::vector<pa_item_t> dict;
  for (size_t ia = 0; ia < blocks.size(); ++ia)
    for (size_t ib = ia; ib < blocks.size(); ++ib) {
      pa_block_t *A = blocks[ia], *B = blocks[ib];
      if (A->not_abstractable || B->not_abstractable || A->count <= 2 || B->count <= 2) continue;
      ocode_t *i = A->b.bblock;
      for (long pi = 0; pi <= A->count - 4; ++pi, i = i->next) {
        if (s_is_word2(i)) continue;
        ocode_t *j = B->b.bblock;
        for (long pj = 0; pj <= B->count - 4; ++pj, j = j->next)
          if (!s_is_word2(j) && j != i) s_find_match(dict, A, i, B, j);
      }
    }
  return dict;
}

long s_saving(const pa_item_t &item) { return item.length * (item.count - 1) - 2 * item.count; }

void s_sort_and_cut(std::vector<pa_item_t> &dict) {
  std::stable_sort(dict.begin(), dict.end(), [](const pa_item_t &x, const pa_item_t &y) {
    long sx = s_saving(x), sy = s_saving(y);
    return sx != sy ? sx > sy : x.length > y.length;
  });
  auto cut = std::find_if(dict.begin(), dict.end(), [](const pa_item_t &i) { return s_saving(i) - 1 <= 0; });
  dict.erase(cut, dict.end());
}

void s_print_match(const pa_item_t &item) {
  std::printf("%ld Matching instructions (Blocks", item.length);
  for (const pa_match_t &m : item.occurrences)
    if (!m.overlapped) std::printf(" #%d", m.block->b.number);
  std::printf(")\n");
  int n = 0;
  for (const pa_match_t &m : item.occurrences) {
    if (m.overlapped) continue;
    std::printf("********** MATCH %d\n", n++);
    for (const ocode_t *oc = m.start; oc != nullptr; oc = oc == m.end ? nullptr : oc->next) {
      std::printf("%5ld: ", static_cast<long>(oc->pa_key));
      printOcode(oc, 1);
    }
  }
  std::printf("\n");
}

ocode_t *s_append(ocode_t *&last, ocode_t *oc) {
  last->next = oc;
  oc->prev = last;
  last = oc;
  return oc;
}

// The procedure: a function of the section's own, placed after its last record, whose body
// shares the occurrence's instruction records.
sym_t *s_create_procedure(std::vector<pa_block_t *> &blocks, ocode_t *&last, const pa_match_t &m,
                          bool ends_in_transfer, pa_block_t *&body_block) {
  pa_block_t *begin = s_new_block(nullptr), *body = s_new_block(nullptr), *end = s_new_block(nullptr);
  begin->not_abstractable = body->not_abstractable = end->not_abstractable = true;
  char name[32];
  std::snprintf(name, sizeof name, "__pa_%lu", s_procedure_number++);
  sym_t *proc = sym_create_symbol(name, type_copy(default_function_type), INTERNAL_LINKAGE, STATIC);
  proc->data.var.locate |= SYM_LOCATE_SECTION;
  proc->data.var.section_name = strdup(s_section->data.section.scn->name);
  sym_begin_function(proc, m.start->line, m.start->file);
  sym_begin_block(m.start->line, m.start->file);  // closes the scopes the function opened

  ocode_t *bf = s_append(last, ocodeBFunct(proc, m.start->line, m.start->file));
  bf->locked = 1;
  proc->data.var.bfunct = bf;
  begin->b.bblock = begin->b.eblock = bf;
  begin->count = 1;
  for (ocode_t *oc = m.start; oc != nullptr; oc = oc == m.end ? nullptr : oc->next) {
    ocode_t *copy;
    if (oc->type == OC_INST) {
      copy = ocodeInst(oc->data.inst.ins, oc->line, oc->file);
    } else {
      copy = ocodeCreate();
      copy->type = oc->type;
      copy->data.branch = oc->data.branch;
      copy->line = oc->line;
      copy->file = oc->file;
    }
    copy->pa_key = oc->pa_key;
    s_append(last, copy);
    if (body->b.bblock == nullptr) body->b.bblock = copy;
    ++body->count;
  }
  if (!ends_in_transfer) {
    s_append(last, ocodeInst(ivzk_RETURN(0), last->line, last->file));
    s_assign_key(last);
    ++body->count;
  }
  body->b.eblock = last;
  ocode_t *ef = s_append(last, ocodeEFunct(proc, last->line, last->file));
  ef->locked = 1;
  end->b.bblock = end->b.eblock = ef;
  end->count = 1;
  sym_end_block(last->line, last->file);
  sym_end_function(proc, last->line, last->file);
  blocks.insert(blocks.begin(), {body, end, begin});
  if (dump_procedural_abstraction)
    for (const pa_block_t *b : {begin, body, end}) s_print_block(b);
  body_block = body;
  return proc;
}

// Each occurrence gives way to a new CALL of the procedure, or a new branch into its body.
void s_replace(pa_item_t &item, sym_t *proc, pa_block_t *body, bool ends_in_transfer) {
  std::vector<unsigned> keys;
  for (pa_match_t &m : item.occurrences) {
    if (m.overlapped) continue;
    VRC_ASSERT(m.start != nullptr && m.start->next != nullptr && m.start->next->next != nullptr);
    std::vector<ocode_t *> made;
    if (ends_in_transfer) {
      made.push_back(ocodeBranchBlock(&body->b, m.start->line, m.start->file));
    } else {
      made.push_back(ocodeInst(ivzk_CALL(proc, 0, 0), m.start->line, m.start->file));
      made.push_back(ocodeInst(ivzk_CALL2(proc, 0), m.start->line, m.start->file));
    }
    ocode_t *before = m.start->prev;
    for (ocode_t *oc : made) {
      oc->prev = before;
      oc->next = m.start;
      before->next = oc;
      m.start->prev = oc;
      before = oc;
    }
    pa_block_t *b = m.block;
    if (b->b.bblock == m.start) b->b.bblock = made.front();
    if (b->b.eblock == m.end) b->b.eblock = made.back();
    for (ocode_t *oc = m.start, *stop = m.end->next; oc != stop;) {
      ocode_t *next = oc->next;
      remove_instruction(oc);
      --b->count;
      oc = next;
    }
    b->count += static_cast<long>(made.size());
    for (size_t k = 0; k < made.size(); ++k) {
      if (keys.size() <= k) {
        s_assign_key(made[k]);
        keys.push_back(made[k]->pa_key);
      } else {
        made[k]->pa_key = keys[k];
      }
    }
  }
}

const pa_match_t *s_first_live(const pa_item_t &item) {
  for (const pa_match_t &m : item.occurrences)
    if (!m.overlapped) return &m;
  return nullptr;
}

bool s_ends_in_transfer(const ocode_t *oc) {
  if (is_unconditional_branch(oc)) return true;
  if (oc->type != OC_INST) return false;
  switch (oc->data.inst.ins->opcode) {
    case INST_RETURN: case INST_RETLW: case INST_RETFIE: return true;
    case INST_ADDULNK: case INST_SUBULNK: return vrc_extended_mode;
    default: return false;
  }
}

bool s_perform_abstraction(std::vector<pa_block_t *> &blocks, std::vector<pa_item_t> &dict, ocode_t *&last) {
  bool changed = false;
  for (size_t n = 0; n < dict.size(); ++n) {
    pa_item_t &item = dict[n];
    if (dump_procedural_abstraction) s_print_match(item);
    const pa_match_t *first = s_first_live(item);
    VRC_ASSERT(first != nullptr);
    bool transfer = s_ends_in_transfer(first->end);
    pa_block_t *body = nullptr;
    sym_t *proc = s_create_procedure(blocks, last, *first, transfer, body);
    // Later items that share records with this one are dropped.
    for (size_t k = n + 1; k < dict.size();) {
      bool overlaps = false;
      for (const pa_match_t &x : item.occurrences)
        for (const pa_match_t &y : dict[k].occurrences)
          if (!x.overlapped && !y.overlapped && s_overlap(x, item.length, y, dict[k].length)) overlaps = true;
      if (overlaps)
        dict.erase(dict.begin() + static_cast<long>(k));
      else
        ++k;
    }
    s_replace(dict[n], proc, body, transfer);
    changed = true;
  }
  return changed;
}

void s_convert_branches(const std::vector<pa_block_t *> &blocks) {
  for (const pa_block_t *b : blocks) {
    ocode_t *br = b->b.eblock;
    if (!is_pseudo_branch(br) || br->data.branch.type != BLOCK_BRANCH) continue;
    ocode_t *label = objInsertLabel(br->data.branch.data.block->bblock);
    br->data.branch.type = LABEL_BRANCH;
    br->data.branch.data.label = label;
  }
}

}  // namespace

int perform_procedural_abstraction(sym_t *section, ocode_t *first) {
  s_section = section;
  ocode_t *last = first;
  while (last->next != nullptr) last = last->next;
  s_block_id = 0;
  std::vector<pa_block_t *> blocks = s_calculate_blocks(first);
  if (blocks.empty()) return 0;
  if (first->pa_key == 0)
    for (ocode_t *oc = first; oc != nullptr; oc = oc->next) s_assign_key(oc);
  std::vector<pa_item_t> dict = s_create_dictionary(blocks);
  s_sort_and_cut(dict);
  bool changed = s_perform_abstraction(blocks, dict, last);
  if (dump_procedural_abstraction) s_print_list("AFTER PROCEDURAL ABSTRACTION", first);
  s_convert_branches(blocks);
  for (pa_block_t *b : blocks) std::free(b);
  return changed ? 1 : 0;
}
