#include "optimize/optstraight.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "optimize/optblock.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "target/kqproc.h"

namespace {

bool s_has_one(const blockset_t *set) { return set != nullptr && set->next == nullptr; }

bool s_is_conditional(const ocode_t *oc) { return oc->type >= OC_BZ && oc->type <= OC_BTFBC; }

void s_insert_after(block_t *at, block_t *block) {
  block->prev = at;
  block->next = at->next;
  if (at->next != nullptr) at->next->prev = block;
  at->next = block;
}

// Takes a block out of the list and frees it with its sets; its records live on elsewhere.
void s_drop_block(block_t *block) {
  if (block->prev != nullptr) block->prev->next = block->next;
  if (block->next != nullptr) block->next->prev = block->prev;
  opt_free_block(block);
}

// B's last record, its branch, gives way to T's records.
void s_replace_branch_with(block_t *b, block_t *t) {
  ocode_t *branch = b->eblock;
  if (branch == b->bblock) {
    remove_instruction(branch);
    b->bblock = t->bblock;
  } else {
    ocode_t *prev = branch->prev;
    remove_instruction(branch);
    prev->next = t->bblock;
    t->bblock->prev = prev;
  }
  b->eblock = t->eblock;
}

// B, which ends with a branch to T, takes T's records in place of that branch.
void s_move_into(block_t *b, block_t *t, int *counter) {
  ocode_t *tlast = t->eblock;
  block_t *next = t->next;
  s_replace_branch_with(b, t);
  for (blockset_t *s = t->succ; s != nullptr; s = s->next) s->node->pred = remove_from_blockset(s->node->pred, t);
  b->succ = remove_from_blockset(b->succ, t);
  opt_add_adjacency(b, tlast->data.branch.data.block);
  if (tlast->type != OC_BRANCH) {
    // T's fall-through becomes a branch of its own right after B.
    block_t *c = opt_new_block(counter);
    c->bblock = c->eblock = ocodeBranchBlock(next, tlast->line, tlast->file);
    s_insert_after(b, c);
    opt_add_adjacency(b, c);
    opt_add_adjacency(c, next);
  }
  s_drop_block(t);
}

// ---- Tail merging ------------------------------------------------------------------------------

enum ending_t { ENDS_BRANCH, ENDS_RETURN, ENDS_PLAIN, ENDS_CONDITIONAL };

ending_t s_ending(const block_t *block) {
  const ocode_t *last = block->eblock;
  if (last->type == OC_BRANCH) return ENDS_BRANCH;
  if (s_is_conditional(last)) return ENDS_CONDITIONAL;
  return is_return(last) ? ENDS_RETURN : ENDS_PLAIN;
}

// The two blocks of a merge: the branching one gives up its tail and jumps to the straight
// one's copy; x and y are the first pair to compare.
struct roles_t {
  block_t *branching = nullptr;
  block_t *straight = nullptr;
  ocode_t *x = nullptr;
  ocode_t *y = nullptr;
  bool returns = false;
};

bool s_roles(block_t *a, block_t *b, roles_t *r) {
  const ending_t ea = s_ending(a), eb = s_ending(b);
  if (ea == ENDS_BRANCH && eb == ENDS_BRANCH) {
    VRC_ASSERT(a->eblock->data.branch.data.block == b->eblock->data.branch.data.block);
    *r = {a, b, a->eblock->prev, b->eblock->prev, false};
    return true;
  }
  if (ea == ENDS_RETURN && eb == ENDS_RETURN) {
    *r = {a, b, a->eblock, b->eblock, true};
    return true;
  }
  if (ea == ENDS_BRANCH && eb == ENDS_PLAIN) {
    *r = {a, b, a->eblock->prev, b->eblock, false};
    return true;
  }
  if (ea == ENDS_PLAIN && eb == ENDS_BRANCH) {
    *r = {b, a, b->eblock->prev, a->eblock, false};
    return true;
  }
  // A block that falls off into the exit, or ends with a conditional branch, has no partner.
  return false;
}

enum merge_t { MERGED, NEXT_PARTNER, GIVE_UP };

// The branching block's last record becomes a branch to `to`.
void s_branch_to(block_t *block, block_t *to) {
  ocode_t *last = block->eblock;
  std::memset(&last->data, 0, sizeof last->data);
  last->type = OC_BRANCH;
  last->data.branch.type = BLOCK_BRANCH;
  last->data.branch.data.block = to;
}

merge_t s_merge(block_t *a, block_t *b, block_t *s, int *counter) {
  roles_t r;
  if (!s_roles(a, b, &r)) return NEXT_PARTNER;
  ocode_t *pb = nullptr, *ps = nullptr;
  for (ocode_t *x = r.x, *y = r.y; x != nullptr && y != nullptr; x = x->prev, y = y->prev) {
    if (x->locked || y->locked || s_compare_instructions(x, y) != 0) break;
    pb = x;
    ps = y;
  }
  if (pb == nullptr) return r.returns ? GIVE_UP : NEXT_PARTNER;
  // The second word of a two-word instruction stays with its first.
  if (pb->type == OC_INST && pb->data.inst.ins->opcode == INST_WORD2) {
    pb = pb->next;
    ps = ps->next;
  }
  block_t *branching = r.branching, *straight = r.straight;
  if (pb == branching->eblock || branching->eblock->locked) return NEXT_PARTNER;

  while (pb != branching->eblock) {
    ocode_t *next = pb->next;
    remove_instruction_from_block(branching, pb);
    pb = next;
  }
  if (ps == straight->bblock) {
    s_branch_to(branching, straight);
    opt_remove_adjacency(branching, s);
    opt_add_adjacency(branching, straight);
    return MERGED;
  }
  block_t *c = opt_new_block(counter);
  c->bblock = ps;
  c->eblock = straight->eblock;
  straight->eblock = ps->prev;
  ps->prev->next = nullptr;
  ps->prev = nullptr;
  s_insert_after(straight, c);
  s_branch_to(branching, c);
  opt_remove_adjacency(straight, s);
  opt_remove_adjacency(branching, s);
  opt_add_adjacency(straight, c);
  opt_add_adjacency(branching, c);
  opt_add_adjacency(c, s);
  return MERGED;
}

bool s_operands_equal(const inst_operand_t &a, const inst_operand_t &b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case NO_OPERAND: return true;
    case LITERAL_OP: return a.data.literal == b.data.literal;
    case SYMBOL_OP:
      return a.data.symbol.sym == b.data.symbol.sym && a.offset == b.offset && a.reloc_type == b.reloc_type;
  }
  _assert("operand kind", __FILE__, __LINE__);
}

enum step_t { STEP_NEXT, STEP_MOVE, STEP_STOP };

// What straightening does at b: moves in the target t of b's closing branch, goes on with the
// next block, or ends the run.
step_t s_step_at(block_t *b, block_t **target) {
  ocode_t *branch = b->eblock;
  if (branch == nullptr || branch->type != OC_BRANCH) return STEP_NEXT;
  // A skipped branch cannot move.
  if (branch == b->bblock && b->prev != nullptr && is_skip_conditional(b->prev->eblock)) return STEP_NEXT;
  VRC_ASSERT(branch->data.branch.type == BLOCK_BRANCH);
  block_t *t = branch->data.branch.data.block;
  if (t == b || !s_has_one(t->pred)) return STEP_NEXT;
  VRC_ASSERT(t->pred->node == b);
  // Immutable records are never moved nor rewritten.
  if (branch->locked || t->isImmutable) return STEP_NEXT;
  ocode_t *tlast = t->eblock;
  // An edge lies in both sets, so t's successors, two at most, tell whether t reaches b:
  // b's predecessors may be a join of many arms.
  if (tlast->type == OC_BRANCH) {
    VRC_ASSERT(s_has_one(t->succ));
  } else if (!s_is_conditional(tlast) || opt_is_adjacency(t->succ, b)) {
    return STEP_STOP;
  }
  *target = t;
  return STEP_MOVE;
}

// Whether t, which ends with a conditional branch, falls through blocks, each reached from the one
// before alone, into b, reached from the last of them alone: a ring that nothing enters, which
// moving t into b would only turn round, move after move, without end.
bool s_closes_ring(const block_t *b, const block_t *t) {
  if (!s_has_one(b->pred)) return false;
  for (const block_t *x = t; s_is_conditional(x->eblock); x = x->next) {
    const block_t *n = x->next;
    if (n == b) return true;
    if (n == nullptr || !s_has_one(n->pred) || n->isImmutable) return false;
  }
  return false;
}

}  // namespace

int s_straighten(block_t *blocks, int *counter) {
  // A bound besides, which functions stay far below (under one move a block): every move keeps
  // the code's meaning, so a run stopped there leaves it right.
  long left = 64;
  for (const block_t *b = blocks; b != nullptr; b = b->next) left += 4;
  bool moved = false;
  // A chain of moves: each one's block is the last one's, or the branch the last one left after
  // it. A chain takes in the blocks a ring holds one by one, and so comes back to its first block
  // only round a ring; one that starts on a ring is not begun.
  block_t *chain_at = nullptr, *head = nullptr;
  // A move keeps the blocks before b as they were, so the run goes on at b.
  for (block_t *b = blocks; b != nullptr && left > 0;) {
    block_t *t = nullptr;
    step_t step = s_step_at(b, &t);
    if (step == STEP_STOP) break;
    if (step == STEP_MOVE && b != chain_at) {
      head = b;
      if (t->eblock->type != OC_BRANCH && s_closes_ring(b, t)) step = STEP_NEXT;
    }
    if (step == STEP_NEXT || t == head) {
      if (b == chain_at) chain_at = nullptr;
      b = b->next;
      continue;
    }
    const bool falls = t->eblock->type != OC_BRANCH;
    s_move_into(b, t, counter);
    moved = true;
    --left;
    chain_at = falls ? b->next : b;
  }
  return moved ? 1 : 0;
}

namespace {

// Places of the blocks in list order. A block made by a merge takes a place between its
// neighbours'; when none is left between them, all are placed again. Kept by block number, which
// is unique in a function and grows with every block made. A new place may renumber every block,
// so places compared with each other are read only once all of them are known.
struct places_t {
  static constexpr int64_t kUnset = -1;
  static constexpr int64_t kGap = int64_t{1} << 20;  // between neighbours placed afresh
  std::vector<int64_t> at;  // by block number less `base`
  int base = INT_MAX;
  block_t *blocks;
  explicit places_t(block_t *b) : blocks(b) {
    for (const block_t *x = blocks; x != nullptr; x = x->next) base = std::min(base, x->number);
    number();
  }
  int64_t &slot(const block_t *b) {
    VRC_ASSERT(b->number >= base);
    const size_t i = static_cast<size_t>(b->number - base);
    if (i >= at.size()) at.resize(i + 1, kUnset);
    return at[i];
  }
  bool known(const block_t *b) const {
    const size_t i = static_cast<size_t>(b->number - base);
    return b->number >= base && i < at.size() && at[i] != kUnset;
  }
  // Places kGap, 2 kGap, ...: 0 stays free before the first block.
  void number() {
    std::fill(at.begin(), at.end(), kUnset);
    int64_t n = 0;
    for (block_t *b = blocks; b != nullptr; b = b->next) slot(b) = n += kGap;
  }
  // Gives b a place, and the run of new blocks around it theirs, renumbering all when no room is
  // left between b's placed neighbours.
  void place(const block_t *b) {
    if (known(b)) return;
    const block_t *first = b, *last = b;
    while (first->prev != nullptr && !known(first->prev)) first = first->prev;
    while (last->next != nullptr && !known(last->next)) last = last->next;
    int64_t run = 1;
    for (const block_t *x = first; x != last; x = x->next) ++run;
    const int64_t before = first->prev != nullptr ? slot(first->prev) : 0;
    const int64_t after = last->next != nullptr ? slot(last->next) : before + (run + 1) * kGap;
    const int64_t step = (after - before) / (run + 1);
    if (step == 0) {
      number();
      return;
    }
    int64_t n = before;
    for (const block_t *x = first;; x = x->next) {
      slot(x) = n += step;
      if (x == last) break;
    }
  }
  // The place of a block given one since the last renumbering.
  int64_t of(const block_t *b) {
    VRC_ASSERT(known(b));
    return slot(b);
  }
};

// What decides whether a block can end another's search for a partner: the first record a merge
// compares (the one before a closing branch, else the last) and how the block ends.
enum slot_kind_t { SLOT_NONE, SLOT_ENDER, SLOT_RETURN, SLOT_BRANCH, SLOT_PLAIN };

struct slot_t {
  slot_kind_t kind = SLOT_NONE;
  uint64_t key = 0;
};

uint64_t s_mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ULL + (h >> 29); }

template <typename T>
void s_append(std::string *out, const T &v) {
  out->append(reinterpret_cast<const char *>(&v), sizeof v);
}

// What s_compare_instructions compares of a record: equal texts for two instructions exactly
// when they are alike; a record of another kind shows only its kind.
std::string s_record_text(const ocode_t *oc) {
  std::string out(1, oc->type == OC_INST ? 'i' : 't');
  if (oc->type != OC_INST) {
    s_append(&out, oc->type);
    return out;
  }
  const inst_t *ins = oc->data.inst.ins;
  s_append(&out, ins->opcode);
  const int set = getInstSet(GetProcessor());
  for (int i = 0; i < 3; ++i) {
    if (!hasOperand(static_cast<uint16_t>(ins->opcode), set, i)) break;
    const inst_operand_t &op = ins->operand[i];
    s_append(&out, op.type);
    if (op.type == LITERAL_OP) s_append(&out, op.data.literal);
    if (op.type == SYMBOL_OP) {
      s_append(&out, op.data.symbol.sym);
      s_append(&out, op.offset);
      s_append(&out, op.reloc_type);
    }
  }
  return out;
}

// Equal for any two records s_compare_instructions finds alike.
uint64_t s_instruction_key(const ocode_t *oc) { return std::hash<std::string>()(s_record_text(oc)); }

// Equal for two records exactly when s_compare_instructions finds them alike and neither is
// locked; a record of another kind, or a locked one, is equal to itself alone.
std::string s_exact_key(const ocode_t *oc) {
  if (!oc->locked && oc->type == OC_INST) return s_record_text(oc);
  std::string out(1, 'u');
  s_append(&out, oc);
  return out;
}

// The key of a first compared record. A merge that takes a second word takes its first word
// too, so the two of them are the key; none when they cannot be taken.
bool s_first_key(const ocode_t *x, uint64_t *key) {
  if (x->locked) return false;
  *key = s_instruction_key(x);
  if (x->type != OC_INST || x->data.inst.ins->opcode != INST_WORD2) return true;
  if (x->prev == nullptr || x->prev->locked) return false;
  *key = s_mix(*key, s_instruction_key(x->prev));
  return true;
}

slot_t s_slot(const block_t *b) {
  if (b->bblock == b->eblock) return {SLOT_ENDER, 0};
  slot_t slot;
  switch (s_ending(b)) {
    case ENDS_RETURN: return {SLOT_RETURN, 0};
    case ENDS_BRANCH:
      if (s_first_key(b->eblock->prev, &slot.key)) slot.kind = SLOT_BRANCH;
      return slot;
    case ENDS_PLAIN:
      if (s_first_key(b->eblock, &slot.key)) slot.kind = SLOT_PLAIN;
      return slot;
    case ENDS_CONDITIONAL: return slot;
  }
  return slot;
}

// Blocks in list order. Places only grow apart or are renumbered in the same order, and no block
// moves, so a set stays sorted through the merges of one call.
struct place_less {
  places_t *places;
  bool operator()(const block_t *x, const block_t *y) const { return places->of(x) < places->of(y); }
};
using by_place_t = std::set<block_t *, place_less>;

// A join block's predecessors that have no other successor, by the slots that can end a search:
// a one-record block or a returning one ends any search of its kind, others only a search for
// the same first record.
struct join_index_t {
  // A returning block's return, and the key of the record before it when a merge could take it.
  struct returning_t {
    std::string ret;
    bool tail_ok = false;
    uint64_t tail = 0;
    uint64_t both() const { return s_mix(std::hash<std::string>()(ret), tail); }
  };
  by_place_t enders;
  std::unordered_map<uint64_t, by_place_t> branching, plain;
  // Returning blocks: all of them, those whose return differs from the one before them, and
  // those that could merge, by their return and the record before it. Two returns that differ
  // end a search; two alike whose records before differ say to try the next.
  std::map<block_t *, returning_t, place_less> returns;
  by_place_t breaks;
  std::unordered_map<uint64_t, by_place_t> mergeable;
  places_t *places;
  explicit join_index_t(places_t *p) : enders(place_less{p}), returns(place_less{p}), breaks(place_less{p}), places(p) {}

  static returning_t returning_of(const block_t *b) {
    returning_t r;
    r.ret = s_exact_key(b->eblock);
    r.tail_ok = s_first_key(b->eblock->prev, &r.tail);
    return r;
  }
  by_place_t *set_of(std::unordered_map<uint64_t, by_place_t> *sets, uint64_t key, bool make) {
    auto it = sets->find(key);
    if (it != sets->end()) return &it->second;
    if (!make) return nullptr;
    return &sets->emplace(key, by_place_t(place_less{places})).first->second;
  }
  by_place_t *set_of(const slot_t &slot, bool make) {
    switch (slot.kind) {
      case SLOT_ENDER: return &enders;
      case SLOT_BRANCH: return set_of(&branching, slot.key, make);
      case SLOT_PLAIN: return set_of(&plain, slot.key, make);
      case SLOT_NONE:
      case SLOT_RETURN: break;
    }
    return nullptr;
  }
  void refresh_break(std::map<block_t *, returning_t, place_less>::iterator it) {
    if (it == returns.end()) return;
    if (it == returns.begin() || std::prev(it)->second.ret != it->second.ret)
      breaks.insert(it->first);
    else
      breaks.erase(it->first);
  }
  void add(block_t *b) {
    places->place(b);
    const slot_t slot = s_slot(b);
    if (slot.kind != SLOT_RETURN) {
      if (by_place_t *set = set_of(slot, true)) set->insert(b);
      return;
    }
    const auto it = returns.emplace(b, returning_of(b)).first;
    refresh_break(it);
    refresh_break(std::next(it));
    if (it->second.tail_ok) set_of(&mergeable, it->second.both(), true)->insert(b);
  }
  // By the slot b had when added, since a merge has changed it since.
  void remove(block_t *b, const slot_t &slot) {
    if (slot.kind != SLOT_RETURN) {
      if (by_place_t *set = set_of(slot, false)) set->erase(b);
      return;
    }
    const auto it = returns.find(b);
    if (it == returns.end()) return;
    if (it->second.tail_ok) set_of(&mergeable, it->second.both(), false)->erase(b);
    breaks.erase(b);
    refresh_break(returns.erase(it));
  }
  // For a returning block with return `ret`: from the first returning block at or after `from`
  // (past it when `past`), the first that differs in its return.
  block_t *first_other_return(const std::string &ret, block_t *from, bool past) {
    const auto it = past ? returns.upper_bound(from) : returns.lower_bound(from);
    if (it == returns.end()) return nullptr;
    if (it->second.ret != ret) return it->first;
    const auto brk = breaks.upper_bound(it->first);
    return brk != breaks.end() ? *brk : nullptr;
  }
};

bool s_only_into(const block_t *b, const block_t *s) { return s_has_one(b->succ) && b->succ->node == s; }

}  // namespace

int opt_tail_walk = 64;

int s_tail_merging(block_t *blocks, int *counter) {
  bool changed = false;
  places_t places(blocks);
  std::unordered_map<const block_t *, std::unique_ptr<join_index_t>> joins;
  auto index_of = [&](block_t *s) {
    std::unique_ptr<join_index_t> &index = joins[s];
    if (index == nullptr) {
      index = std::make_unique<join_index_t>(&places);
      for (blockset_t *p = s->pred; p != nullptr; p = p->next)
        if (s_only_into(p->node, s)) index->add(p->node);
    }
    return index.get();
  };
  for (block_t *a = blocks; a != nullptr && a->next != nullptr; a = a->next) {
    VRC_ASSERT(a->succ != nullptr);
    if (!s_has_one(a->succ) || a->bblock->type == OC_BFUNCT) continue;
    // A block of one record, or one ending with a conditional branch, merges with none.
    const slot_t sa = s_slot(a);
    if (sa.kind == SLOT_ENDER || s_ending(a) == ENDS_CONDITIONAL) continue;
    block_t *s = a->succ->node;
    // Whether the partner b ends the search for a; a merge keeps the indexes of the joins right.
    auto done = [&](block_t *b) {
      if (b->bblock == b->eblock) return true;
      const slot_t sb = s_slot(b);
      const merge_t m = s_merge(a, b, s, counter);
      if (m != MERGED) return m != NEXT_PARTNER;
      changed = true;
      const auto found = joins.find(s);
      join_index_t *index = found != joins.end() ? found->second.get() : nullptr;
      block_t *made = nullptr;
      for (const auto &[x, slot] : {std::make_pair(a, sa), std::make_pair(b, sb)}) {
        if (s_only_into(x, s)) continue;
        if (index != nullptr) index->remove(x, slot);
        block_t *t = x->succ->node;
        if (t != a && t != b) made = t;
        const auto into = joins.find(t);
        if (into != joins.end()) into->second->add(x);
      }
      // The block split off a tail is a new predecessor of s.
      if (made != nullptr) {
        places.place(made);
        if (index != nullptr) index->add(made);
      }
      return true;
    };
    block_t *b = a->next;
    bool ended = false;
    for (int walked = 0; b != nullptr && walked < opt_tail_walk && !ended; b = b->next, ++walked) {
      VRC_ASSERT(b->next == nullptr || b->succ != nullptr);
      if (!s_only_into(b, s)) continue;
      ended = done(b);
    }
    if (ended || b == nullptr) continue;
    // Past the walk, only partners that are one record long, of a's kind with a's first compared
    // record, or returning with another return, can end the search: the others would each say
    // to try the next.
    join_index_t *index = index_of(s);
    places.place(b);
    std::vector<by_place_t *> sets{&index->enders};
    std::string ret;
    if (sa.kind == SLOT_RETURN) {
      const join_index_t::returning_t r = join_index_t::returning_of(a);
      if (r.tail_ok)
        if (by_place_t *same = index->set_of(&index->mergeable, r.both(), false)) sets.push_back(same);
      ret = r.ret;
    }
    if (sa.kind == SLOT_BRANCH || sa.kind == SLOT_PLAIN) {
      if (by_place_t *same = index->set_of({SLOT_BRANCH, sa.key}, false)) sets.push_back(same);
      if (sa.kind == SLOT_BRANCH)
        if (by_place_t *same = index->set_of({SLOT_PLAIN, sa.key}, false)) sets.push_back(same);
    }
    for (bool first = true;; first = false) {
      block_t *next = nullptr;
      auto take = [&](block_t *candidate) {
        if (candidate != nullptr && (next == nullptr || places.of(candidate) < places.of(next))) next = candidate;
      };
      for (by_place_t *set : sets) {
        const auto it = first ? set->lower_bound(b) : set->upper_bound(b);
        if (it != set->end()) take(*it);
      }
      if (sa.kind == SLOT_RETURN) take(index->first_other_return(ret, b, !first));
      if (next == nullptr) break;
      b = next;
      VRC_ASSERT(s_only_into(b, s));
      if (done(b)) break;
    }
  }
  return changed ? 1 : 0;
}

int s_compare_instructions(const ocode_t *a, const ocode_t *b) {
  VRC_ASSERT(a->type == OC_INST || is_pseudo_branch(a));
  VRC_ASSERT(b->type == OC_INST || is_pseudo_branch(b));
  if (a->type != b->type) return 1;
  if (a->type != OC_INST) {
    VRC_ASSERT(a->type != OC_BTFBS && a->type != OC_BTFBC);
    return opt_get_branch_target(const_cast<ocode_t *>(a)) != opt_get_branch_target(const_cast<ocode_t *>(b));
  }
  const inst_t *x = a->data.inst.ins, *y = b->data.inst.ins;
  if (x->opcode != y->opcode) return 1;
  const int set = getInstSet(GetProcessor());
  for (int i = 0; i < 3; ++i) {
    if (!hasOperand(static_cast<uint16_t>(x->opcode), set, i)) break;
    if (!s_operands_equal(x->operand[i], y->operand[i])) return 1;
  }
  return 0;
}
