#include "optimize/optblock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "frontend/symtbl.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/pool.h"
#include "target/kqinst.h"

namespace {

// Unlinks a record from its neighbours.
void s_unlink_record(ocode_t *oc) {
  if (oc->prev != nullptr) oc->prev->next = oc->next;
  if (oc->next != nullptr) oc->next->prev = oc->prev;
  // A label symbol must not keep pointing at a record that is gone.
  if (oc->type == OC_LABEL && oc->data.label.sym != nullptr &&
      oc->data.label.sym->data.label.ocode == oc)
    oc->data.label.sym->data.label.ocode = nullptr;
}

// Unlinks a record and frees it, leaving its instruction alone: other records may still share it.
void s_free_record(ocode_t *oc) {
  s_unlink_record(oc);
  ocode_free_record(oc);
}

int s_literal_operand_kind(int opcode) {
  switch (opcode) {
    case INST_BC: return OC_BC;
    case INST_BN: return OC_BN;
    case INST_BNC: return OC_BNC;
    case INST_BNN: return OC_BNN;
    case INST_BNOV: return OC_BNOV;
    case INST_BNZ: return OC_BNZ;
    case INST_BOV: return OC_BOV;
    case INST_BZ: return OC_BZ;
    case INST_BRA:
    case INST_GOTO: return OC_BRANCH;
  }
  // RESET is the only other branch, and only in-line assembly may hold it.
  _assert("branch instruction outside in-line assembly", __FILE__, __LINE__);
}

// A branch instruction written by the code generator becomes the pseudo-record of its kind.
void s_convert_branch_instruction(ocode_t *oc) {
  const inst_t *ins = oc->data.inst.ins;
  const int kind = s_literal_operand_kind(ins->opcode);
  if (ins->opcode == INST_GOTO) {
    VRC_ASSERT(oc->next != nullptr && oc->next->type == OC_INST);
    s_free_record(oc->next);
  }
  const inst_operand_t op = ins->operand[0];
  std::memset(&oc->data, 0, sizeof oc->data);
  oc->type = kind;
  if (op.type == SYMBOL_OP) {
    VRC_ASSERT(op.offset == 0);
    oc->data.branch.type = SYMBOL_BRANCH;
    oc->data.branch.data.sym = op.data.symbol.sym;
    return;
  }
  VRC_ASSERT(op.type == LITERAL_OP);
  oc->data.branch.type = LITERAL_BRANCH;
  // The operand counts from the word after the branch, the displacement from the branch.
  oc->data.branch.data.literal = static_cast<long>(op.data.literal) + 1;
  opt_do_convert_literal_branch(oc);
}

block_t *s_new_block(ocode_t *leader, int *counter) {
  block_t *block = opt_new_block(counter);
  block->bblock = leader;
  block->eblock = leader;
  return block;
}

// A label left in a block; none may be, since every leader is a real record.
[[noreturn]] void s_label_in_block(const ocode_t *oc) {
  char text[512];
  if (oc->data.label.sym != nullptr)
    std::snprintf(text, sizeof text, "%s:%ld:OC_LABEL '%s' found in basic block.\n",
                  oc->file ? oc->file : "", oc->line, oc->data.label.sym->name);
  else
    std::snprintf(text, sizeof text, "%s:%ld:OC_LABEL found in basic block.\n",
                  oc->file ? oc->file : "", oc->line);
  post_error(100, text);
  throw compile_abort{};  // 100 is fatal: post_error has thrown already
}

// Splits the function's list at every block's leader, marks the blocks holding an immutable
// record, and takes the labels out, in one walk of the list: the blocks are in record order, so
// the next leader met is always the next block's. The labels are kept, in list order, for the
// conversion that puts labels back: made in the same records, they stay where the list was laid
// out, where new ones would lie wherever the pool gives them.
void s_cut_blocks(block_t *blocks) {
  block_t *block = blocks;
  ocode_t **kept_end = &blocks->kept_labels;  // the blocks are new: none kept yet
  for (ocode_t *oc = blocks->bblock; oc != nullptr;) {
    ocode_fetch_ahead(oc);
    ocode_t *next = oc->next;
    const bool cut = next != nullptr && block->next != nullptr && next == block->next->bblock;
    if (cut) {
      oc->next = nullptr;
      next->prev = nullptr;
    }
    if (cut || next == nullptr) block->eblock = oc;
    if (oc->locked) block->isImmutable = 1;
    VRC_ASSERT(oc->type != OC_EFUNCT || block->next == nullptr);
    if (oc->type == OC_LABEL) {
      if (oc == block->bblock) s_label_in_block(oc);
      if (oc == block->eblock) block->eblock = oc->prev;
      opt_keep_label(oc, kept_end);
    }
    if (cut) block = block->next;
    oc = next;
  }
  // Every leader lies in this function.
  VRC_ASSERT(block->next == nullptr);
}

void s_add_edges(block_t *blocks) {
  block_t *exit = blocks;
  while (exit->next != nullptr) exit = exit->next;
  for (block_t *block = blocks; block != nullptr; block = block->next) {
    ocode_t *last = block->eblock;
    if (is_pseudo_branch(last)) {
      VRC_ASSERT(last->data.branch.type == BLOCK_BRANCH && last->data.branch.data.block != nullptr);
      opt_add_adjacency(block, last->data.branch.data.block);
      if (last->type != OC_BRANCH) {
        VRC_ASSERT(block->next != nullptr);
        opt_add_adjacency(block, block->next);
      }
    } else if (is_return(last)) {
      opt_add_adjacency(block, exit);
    } else if (block->next != nullptr) {
      opt_add_adjacency(block, block->next);
    }
  }
}

// The blocks of one function as its leaders are found, by record position, so that adding a
// leader is no walk along the blocks. As with opt_add_leader, every mention takes a number and a
// block keeps the number of its first mention.
struct leaders_t {
  std::vector<block_t *> &at;
  int *counter;

  // One table serves every call, sized afresh for each function: no two cuttings overlap.
  leaders_t(int records, int *numbers) : at(s_table()), counter(numbers) {
    at.assign(static_cast<size_t>(records), nullptr);
  }
  static std::vector<block_t *> &s_table() {
    static std::vector<block_t *> table;
    return table;
  }

  block_t *add(ocode_t *leader) {
    VRC_ASSERT(leader != nullptr && leader->index >= 0 && static_cast<size_t>(leader->index) < at.size());
    int number = (*counter)++;
    block_t *&block = at[static_cast<size_t>(leader->index)];
    if (block == nullptr) block = s_new_block(leader, &number);
    return block;
  }

  // Links the blocks in record order; returns the first.
  block_t *chain() {
    block_t *first = nullptr, *last = nullptr;
    for (block_t *block : at) {
      if (block == nullptr) continue;
      block->prev = last;
      if (last != nullptr)
        last->next = block;
      else
        first = block;
      last = block;
    }
    return first;
  }
};

void s_print_blockset(const blockset_t *set) {
  for (; set != nullptr; set = set->next) std::printf("#%d ", set->node->number);
}

}  // namespace

// ---- Literal branches --------------------------------------------------------------------------

ocode_t *opt_find_literal_branch_target(ocode_t *branch) {
  VRC_ASSERT(is_pseudo_branch(branch) && branch->data.branch.type == LITERAL_BRANCH);
  return ocode_literal_target(branch, branch->data.branch.data.literal);
}

void opt_do_convert_literal_branch(ocode_t *branch) {
  ocode_t *label = objInsertLabel(opt_find_literal_branch_target(branch));
  branch->data.branch.type = LABEL_BRANCH;
  branch->data.branch.data.label = label;
}

void opt_convert_literal_branches(ocode_t *first) {
  for (ocode_t *oc = first; oc != nullptr; oc = oc->next) {
    ocode_fetch_ahead(oc);
    if (is_pseudo_branch(oc)) {
      if (oc->data.branch.type == LITERAL_BRANCH) opt_do_convert_literal_branch(oc);
    } else if (oc->type == OC_INST && !oc->data.inst.ins->inline_asm && is_branch(oc) &&
               !is_skip_conditional(oc)) {
      s_convert_branch_instruction(oc);
    }
  }
}

// ---- Branch targets ----------------------------------------------------------------------------

ocode_t *opt_get_branch_target(ocode_t *branch) {
  ocode_t *target = nullptr;
  if (is_pseudo_branch(branch)) {
    const auto &br = branch->data.branch;
    switch (br.type) {
      case SYMBOL_BRANCH:
        if (br.data.sym != nullptr && br.data.sym->type == LABEL) target = br.data.sym->data.label.ocode;
        break;
      case LABEL_BRANCH: target = br.data.label; break;
      case BLOCK_BRANCH:
        if (br.data.block != nullptr) target = br.data.block->bblock;
        break;
      default: break;
    }
  }
  if (target == nullptr) {
    printOcode(branch, 1);
    _assert("branch target", __FILE__, __LINE__);
  }
  return target;
}

ocode_t *opt_get_real_instruction(ocode_t *oc) {
  for (; oc != nullptr; oc = oc->next)
    if (opt_is_real_record(oc)) return oc;
  return nullptr;
}

real_records_t::real_records_t(std::vector<ocode_t *> &table, int records) : after(table) {
  after.assign(static_cast<size_t>(records), nullptr);
}

ocode_t *real_records_t::operator()(ocode_t *oc) {
  VRC_ASSERT(oc == nullptr || (oc->index >= 0 && static_cast<size_t>(oc->index) < after.size()));
  ocode_t *stop = oc;
  while (stop != nullptr && !opt_is_real_record(stop) && after[static_cast<size_t>(stop->index)] == nullptr)
    stop = stop->next;
  ocode_t *real = stop == nullptr || opt_is_real_record(stop) ? stop : after[static_cast<size_t>(stop->index)];
  for (; oc != stop; oc = oc->next) after[static_cast<size_t>(oc->index)] = real;
  return real;
}

// ---- Block sets --------------------------------------------------------------------------------

namespace {
// Blocks and edges are made and dropped by the hundred thousand as every round rebuilds them.
record_pool_t s_blocks = record_pool_of<block_t>();
record_pool_t s_edges = record_pool_of<blockset_t>();
}  // namespace

block_t *opt_new_block(int *counter) {
  auto *block = static_cast<block_t *>(pool_take(s_blocks));
  block->number = (*counter)++;
  return block;
}

void opt_free_block(block_t *block) {
  if (block == nullptr) return;
  free_blockset(block->succ);
  free_blockset(block->pred);
  opt_free_kept_labels(&block->kept_labels);
  pool_give(s_blocks, block);
}

namespace {
blockset_t *s_push(blockset_t *set, block_t *block) {
  auto *element = static_cast<blockset_t *>(pool_take(s_edges));
  element->node = block;
  element->next = set;
  if (set != nullptr) set->prev = element;
  return element;
}
}  // namespace

blockset_t *add_to_blockset(blockset_t *set, block_t *block) {
  if (opt_is_adjacency(set, block)) return set;
  return s_push(set, block);
}

namespace {
// The element of a set that holds the block; null when none does.
blockset_t *s_find(const blockset_t *set, const block_t *block) {
  for (; set != nullptr; set = set->next)
    if (set->node == block) return const_cast<blockset_t *>(set);
  return nullptr;
}

void s_unlink(blockset_t **set, blockset_t *e) {
  if (e->prev != nullptr) e->prev->next = e->next;
  if (e->next != nullptr) e->next->prev = e->prev;
  if (e == *set) *set = e->next;
  if (e->twin != nullptr) e->twin->twin = nullptr;
  pool_give(s_edges, e);
}
}  // namespace

blockset_t *remove_from_blockset(blockset_t *set, const block_t *block) {
  if (blockset_t *e = s_find(set, block)) s_unlink(&set, e);
  return set;
}

void free_blockset(blockset_t *set) {
  while (set != nullptr) {
    blockset_t *next = set->next;
    if (set->twin != nullptr) set->twin->twin = nullptr;
    pool_give(s_edges, set);
    set = next;
  }
}

int opt_is_adjacency(const blockset_t *set, const block_t *block) { return s_find(set, block) != nullptr; }

void opt_add_adjacency(block_t *from, block_t *to) {
  // An edge is in both sets or in neither, so the successors (a few) say whether it exists:
  // the target's predecessors, which may be many, are not searched.
  if (opt_is_adjacency(from->succ, to)) return;
  from->succ = s_push(from->succ, to);
  to->pred = s_push(to->pred, from);
  from->succ->twin = to->pred;
  to->pred->twin = from->succ;
}

void opt_remove_adjacency(block_t *from, block_t *to) {
  // An edge made by opt_add_adjacency has its twin in the target's predecessors; one made a side
  // at a time (add_to_blockset) has none, and only then are the predecessors searched.
  blockset_t *twin = nullptr;
  if (blockset_t *e = s_find(from->succ, to)) {
    twin = e->twin;
    s_unlink(&from->succ, e);
  }
  if (twin != nullptr)
    s_unlink(&to->pred, twin);
  else
    to->pred = remove_from_blockset(to->pred, from);
}

// ---- Blocks ------------------------------------------------------------------------------------

block_t *opt_add_leader(block_t **blocks, ocode_t *leader, int *counter) {
  VRC_ASSERT(leader != nullptr);
  block_t *block = s_new_block(leader, counter);
  if (*blocks == nullptr) {
    *blocks = block;
    return block;
  }
  block_t *at = *blocks;
  while (at->bblock->index < leader->index && at->next != nullptr) at = at->next;
  if (at->bblock == leader) {
    opt_free_block(block);
    return at;
  }
  if (at->next == nullptr && at->bblock->index < leader->index) {
    block->prev = at;
    at->next = block;
  } else {
    block->next = at;
    block->prev = at->prev;
    if (at->prev != nullptr)
      at->prev->next = block;
    else
      *blocks = block;
    at->prev = block;
  }
  return block;
}

// The tables below serve every function; a long function's are freed once it is cut, as they
// would otherwise last through the data-flow tables built next, the optimizer's peak.
template <typename T>
static void s_release_if_large(std::vector<T> &table) {
  if (table.capacity() > (1u << 16)) std::vector<T>().swap(table);
}

block_t *opt_calculate_basic_blocks(ocode_t *bfunct, int *counter) {
  VRC_ASSERT(bfunct != nullptr && bfunct->type == OC_BFUNCT);
  // The leaders in the order met, each with the branch that targets it; numbering the records
  // in the same walk leaves them to be taken once the walk is done.
  struct mention_t {
    ocode_t *leader;
    ocode_t *branch;
  };
  static std::vector<mention_t> mentions;
  mentions.clear();
  mentions.push_back({bfunct->next, nullptr});
  ocode_t *end = nullptr;
  int records = 0;
  for (ocode_t *oc = bfunct; oc != nullptr; oc = oc->next) {
    ocode_fetch_ahead(oc);
    VRC_ASSERT(oc->prev == nullptr || oc->prev->next == oc);
    VRC_ASSERT(oc->next == nullptr || oc->next->prev == oc);
    oc->index = records++;
    if (end != nullptr) continue;
    if (oc->type == OC_EFUNCT) {
      end = oc;
      continue;
    }
    if (is_branch(oc)) {
      // Optimized functions hold no skips and no branch instructions, only pseudo-records.
      VRC_ASSERT(is_pseudo_branch(oc));
      mentions.push_back({opt_get_branch_target(oc), oc});
      mentions.push_back({oc->next, nullptr});
    } else if (is_return(oc)) {
      mentions.push_back({oc->next, nullptr});
    }
  }
  VRC_ASSERT(end != nullptr && end->next == nullptr);
  mentions.push_back({end, nullptr});
  // A mention names the record where its block may begin; the leader is the real one there,
  // found once every record has its number.
  static std::vector<ocode_t *> after;
  real_records_t real(after, records);
  leaders_t leaders(records, counter);
  leaders.add(bfunct);
  for (const mention_t &m : mentions) {
    block_t *block = leaders.add(real(m.leader));
    if (m.branch == nullptr) continue;
    m.branch->data.branch.type = BLOCK_BRANCH;
    m.branch->data.branch.data.block = block;
  }
  block_t *blocks = leaders.chain();
  s_release_if_large(mentions);
  s_release_if_large(after);
  s_release_if_large(leaders.at);

  s_cut_blocks(blocks);
  s_add_edges(blocks);
  block_t *exit = blocks;
  while (exit->next != nullptr) exit = exit->next;
  blocks->isImmutable = 1;
  exit->isImmutable = 1;
  return blocks;
}

void opt_keep_label(ocode_t *label, ocode_t **&kept_end) {
  s_unlink_record(label);
  label->prev = label->next = nullptr;
  *kept_end = label;
  kept_end = &label->next;
}

void opt_free_kept_labels(ocode_t **kept) {
  for (ocode_t *oc = *kept; oc != nullptr;) {
    ocode_t *next = oc->next;
    ocode_free_record(oc);
    oc = next;
  }
  *kept = nullptr;
}

void opt_label_block_branches(const std::vector<const block_t *> &order, const std::vector<ocode_t *> &branches,
                              ocode_t **kept) {
  // The kept labels go back in list order: the branches are taken by their targets' places, and
  // those to one target as given, as each label goes right before its target.
  std::vector<std::pair<const block_t *, size_t>> places;  // by address
  places.reserve(order.size());
  for (const block_t *block : order) places.emplace_back(block, places.size());
  std::sort(places.begin(), places.end());
  std::vector<std::pair<size_t, ocode_t *>> by_place;  // the target's place, the branch
  by_place.reserve(branches.size());
  for (ocode_t *branch : branches) {
    const block_t *target = branch->data.branch.data.block;
    const auto at = std::lower_bound(places.begin(), places.end(), std::make_pair(target, size_t(0)));
    by_place.emplace_back(at != places.end() && at->first == target ? at->second : places.size(), branch);
  }
  std::stable_sort(by_place.begin(), by_place.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &entry : by_place) {
    ocode_t *branch = entry.second, *record = *kept;
    if (record != nullptr) *kept = record->next;
    ocode_t *label = objInsertLabel(branch->data.branch.data.block->bblock, record);
    branch->data.branch.type = LABEL_BRANCH;
    branch->data.branch.data.label = label;
  }
  opt_free_kept_labels(kept);
}

void opt_convert_block_branches(block_t *blocks) {
  for (block_t *block = blocks; block != nullptr && block->next != nullptr; block = block->next) {
    block->eblock->next = block->next->bblock;
    block->next->bblock->prev = block->eblock;
  }
  std::vector<const block_t *> order;
  std::vector<ocode_t *> branches;
  for (block_t *block = blocks; block != nullptr; block = block->next) {
    order.push_back(block);
    ocode_t *last = block->eblock;
    if (!is_branch(last)) continue;
    VRC_ASSERT(is_pseudo_branch(last) && last->data.branch.type == BLOCK_BRANCH);
    branches.push_back(last);
  }
  opt_label_block_branches(order, branches, &blocks->kept_labels);
  // Only a block's last record branches, and none still names a block. A label inserted before
  // a block's first record lies between two blocks' records.
  block_t *block = blocks;
  for (ocode_t *oc = blocks->bblock; oc != nullptr; oc = oc->next) {
    ocode_fetch_ahead(oc);
    const bool at_end = block != nullptr && oc == block->eblock;
    if (is_branch(oc)) {
      VRC_ASSERT(at_end);
      VRC_ASSERT(!is_pseudo_branch(oc) || oc->data.branch.type != BLOCK_BRANCH);
    }
    if (at_end) block = block->next;
  }
}

void opt_free_basic_blocks(block_t *blocks) {
  while (blocks != nullptr) {
    block_t *next = blocks->next;
    opt_free_block(blocks);
    blocks = next;
  }
}

// ---- Deleting records and blocks ---------------------------------------------------------------

void remove_instruction(ocode_t *oc) {
  if (oc->locked) return;
  s_free_record(oc);
}

void remove_instruction_from_block(block_t *block, ocode_t *oc) {
  if (oc->locked) return;
  if (oc == block->bblock) block->bblock = oc->next;
  if (oc == block->eblock) block->eblock = oc->prev;
  s_free_record(oc);
  if (block->bblock != nullptr) return;

  // The block is empty: whatever entered it now falls through to the next block.
  VRC_ASSERT(!block->isImmutable);
  block->eblock = nullptr;
  block_t *next = block->next;
  VRC_ASSERT(next != nullptr);
  for (blockset_t *s = block->succ; s != nullptr; s = s->next)
    s->node->pred = remove_from_blockset(s->node->pred, block);
  for (blockset_t *p = block->pred; p != nullptr; p = p->next) {
    block_t *pred = p->node;
    if (pred == block) continue;
    pred->succ = remove_from_blockset(pred->succ, block);
    pred->succ = add_to_blockset(pred->succ, next);
    next->pred = add_to_blockset(next->pred, pred);
    ocode_t *last = pred->eblock;
    if (is_pseudo_branch(last) && last->data.branch.type == BLOCK_BRANCH &&
        last->data.branch.data.block == block)
      last->data.branch.data.block = next;
  }
  opt_remove_block(block);
}

void opt_remove_block(block_t *block) {
  VRC_ASSERT(block->bblock == nullptr || block->bblock->type != OC_BFUNCT);
  for (ocode_t *oc = block->bblock; oc != nullptr;) {
    ocode_fetch_ahead(oc);
    ocode_t *next = oc == block->eblock ? nullptr : oc->next;
    if (oc->type != OC_BFUNCT && oc->type != OC_EFUNCT) remove_instruction(oc);
    oc = next;
  }
  if (block->prev != nullptr) block->prev->next = block->next;
  if (block->next != nullptr) block->next->prev = block->prev;
  opt_free_block(block);
}

// ---- Dump --------------------------------------------------------------------------------------

void dumpBasicBlocks(block_t *blocks) {
  for (block_t *block = blocks; block != nullptr; block = block->next) {
    std::printf("\nBLOCK #%d:\n", block->number);
    std::printf("    predecessors: ");
    if (block->pred == nullptr)
      std::printf("none\n");
    else
      s_print_blockset(block->pred);
    std::printf("\n    successors: ");
    if (block->succ == nullptr)
      std::printf("none");
    else
      s_print_blockset(block->succ);
    std::printf("\n");
    for (ocode_t *oc = block->bblock; oc != nullptr; oc = oc->next) printOcode(oc, 1);
  }
}
