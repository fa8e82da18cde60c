#include "optimize/optpa.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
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
  int from, to;  // positions of start and end: replaced records are gone when they are compared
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
  return ocode_same_bit_operand(a, b);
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

uint64_t s_mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull + (h >> 29); }

// A hash of what s_equal compares: equal records hash alike.
uint64_t s_hash(const ocode_t *a) {
  uint64_t h = s_mix(0xcbf29ce484222325ull, static_cast<uint64_t>(a->type));
  if (a->type == OC_INST) {
    const inst_t *x = a->data.inst.ins;
    h = s_mix(h, static_cast<uint64_t>(x->opcode));
    for (int i = 0; i < 3 && hasOperand(static_cast<uint16_t>(x->opcode), INSTSET_RASTEL, i); ++i) {
      const inst_operand_t &op = x->operand[i];
      h = s_mix(h, static_cast<uint64_t>(op.type));
      if (op.type == SYMBOL_OP)
        h = s_mix(s_mix(s_mix(h, reinterpret_cast<uintptr_t>(op.data.symbol.sym)), static_cast<uint64_t>(op.offset)),
                  static_cast<uint64_t>(op.reloc_type));
      else if (op.type == LITERAL_OP)
        h = s_mix(h, static_cast<uint64_t>(op.data.literal));
    }
    return h;
  }
  h = s_mix(h, reinterpret_cast<uintptr_t>(s_target(a)));
  if (a->type < OC_BTFBS) return h;
  const auto &p = a->data.branch.data;
  h = s_mix(s_mix(h, static_cast<uint64_t>(ocode_bit_test_on_slot(a))), static_cast<uint64_t>(p.bit));
  if (ocode_bit_test_on_slot(a)) return s_mix(h, static_cast<uint64_t>(p.src_idx));
  return s_mix(s_mix(s_mix(h, reinterpret_cast<uintptr_t>(p.src)), static_cast<uint64_t>(p.src_offset)),
               static_cast<uint64_t>(p.access));
}

// Keys of a whole list in order: a record takes the key of the nearest earlier equal record,
// which is the last one of its class seen so far.
void s_assign_keys(ocode_t *first) {
  std::unordered_map<uint64_t, std::vector<const ocode_t *>> latest;  // hash -> one record per class
  for (ocode_t *oc = first; oc != nullptr; oc = oc->next) {
    if (!s_is_code(oc)) {
      oc->pa_key = s_key++;
      continue;
    }
    std::vector<const ocode_t *> &classes = latest[s_hash(oc)];
    auto it = std::find_if(classes.begin(), classes.end(), [&](const ocode_t *e) { return s_equal(e, oc); });
    if (it != classes.end()) {
      oc->pa_key = (*it)->pa_key;
      *it = oc;
    } else {
      oc->pa_key = s_key++;
      classes.push_back(oc);
    }
  }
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

bool s_is_word2(const ocode_t *oc) {
  return oc != nullptr && oc->type == OC_INST && oc->data.inst.ins->opcode == INST_WORD2;
}

// One searched block as an array, with a polynomial hash of its key prefixes so that the
// length of a common run is found by bisection.
struct pa_seq_t {
  pa_block_t *block;
  std::vector<ocode_t *> recs;
  std::vector<uint64_t> prefix;  // prefix[k]: hash of the keys of recs[0 .. k-1]
};

constexpr uint64_t kHashMod = (1ull << 61) - 1;
constexpr uint64_t kHashBase = 1000003;

uint64_t s_mulmod(uint64_t a, uint64_t b) {
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  uint64_t r = static_cast<uint64_t>(p & kHashMod) + static_cast<uint64_t>(p >> 61);
  return r >= kHashMod ? r - kHashMod : r;
}

// The dictionary while it is built: items in the order they were made, with the indexes that
// answer s_add_match's questions without scanning.
struct pa_dict_t {
  std::vector<pa_item_t> items;  // occurrences oldest first until finish()
  std::vector<std::map<int, int>> ranges;  // per item: start position -> end position
  std::vector<int> widest;  // per item: the largest end - start of its ranges
  // By start position: the earliest item of each length that holds the start.
  std::vector<std::vector<std::pair<long, size_t>>> first_with;
  std::vector<uint64_t> powers{1};

  uint64_t power(size_t n) {
    while (powers.size() <= n) powers.push_back(s_mulmod(powers.back(), kHashBase));
    return powers[n];
  }
  uint64_t hash(const pa_seq_t &s, size_t from, size_t len) {
    const uint64_t h = s.prefix[from + len] + kHashMod - s_mulmod(s.prefix[from], power(len));
    return h >= kHashMod ? h - kHashMod : h;
  }
  // Whether an occurrence of the item holds the record at position at.
  bool overlaps(size_t item, int at) const {
    const std::map<int, int> &r = ranges[item];
    for (auto it = r.upper_bound(at); it != r.begin();) {
      --it;
      if (it->second >= at) return true;
      if (it->first < at - widest[item]) break;
    }
    return false;
  }
  void add_occurrence(size_t item, const pa_match_t &m) {
    items[item].occurrences.push_back(m);
    ranges[item].emplace(m.from, m.to);
    widest[item] = std::max(widest[item], m.to - m.from);
    for (auto &entry : first_with[static_cast<size_t>(m.from)])
      if (entry.first == items[item].length) {
        entry.second = std::min(entry.second, item);
        return;
      }
    first_with[static_cast<size_t>(m.from)].emplace_back(items[item].length, item);
  }
  // The dictionary's order: longest first, items of one length as they were made.
  std::vector<pa_item_t> finish() {
    for (pa_item_t &item : items) std::reverse(item.occurrences.begin(), item.occurrences.end());
    std::stable_sort(items.begin(), items.end(),
                     [](const pa_item_t &x, const pa_item_t &y) { return x.length > y.length; });
    return std::move(items);
  }
};

// The pair joins the first item of its length that holds either start, or makes a new one.
void s_add_match(pa_dict_t &dict, const pa_match_t &a, const pa_match_t &b, long length) {
  auto find = [&](int at) {
    for (const auto &entry : dict.first_with[static_cast<size_t>(at)])
      if (entry.first == length) return entry.second;
    return SIZE_MAX;
  };
  const size_t in_a = find(a.from), in_b = find(b.from);
  const size_t item = std::min(in_a, in_b);
  if (item == SIZE_MAX) {
    dict.items.push_back(pa_item_t{length, 2, {}});
    dict.ranges.emplace_back();
    dict.widest.push_back(0);
    dict.add_occurrence(dict.items.size() - 1, b);
    dict.add_occurrence(dict.items.size() - 1, a);
    return;
  }
  for (const pa_match_t *add : {&a, &b}) {
    if ((add == &a ? in_a : in_b) == item) continue;
    pa_match_t m = *add;
    if (dict.overlaps(item, m.from) || dict.overlaps(item, m.to)) m.overlapped = true;
    if (!m.overlapped) ++dict.items[item].count;
    dict.add_occurrence(item, m);
  }
}

// The longest common run from positions pi of A and pj of B, never splitting a two-word
// instruction nor ending in a conditional branch; runs within one block stop where the other
// begins.
void s_find_match(pa_dict_t &dict, const pa_seq_t &A, size_t pi, const pa_seq_t &B, size_t pj) {
  size_t most = std::min(A.recs.size() - pi, B.recs.size() - pj);
  if (A.block == B.block) most = std::min(most, pi > pj ? pi - pj : pj - pi);
  size_t lo = 0, hi = most;  // the run is at least lo and at most hi long
  while (lo < hi) {
    const size_t mid = lo + (hi - lo + 1) / 2;
    if (dict.hash(A, pi, mid) == dict.hash(B, pj, mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  long n = static_cast<long>(lo);
  while (n > 0) {
    const ocode_t *last = A.recs[pi + static_cast<size_t>(n) - 1];
    if (!s_is_word2(last->next) && !is_conditional_branch(last) && last->type != OC_BTFBS && last->type != OC_BTFBC)
      break;
    --n;
  }
  if (n <= 2) return;
  auto match = [n](const pa_seq_t &s, size_t p) {
    ocode_t *start = s.recs[p], *end = s.recs[p + static_cast<size_t>(n) - 1];
    return pa_match_t{s.block, start, end, false, start->index, end->index};
  };
  s_add_match(dict, match(A, pi), match(B, pj), n);
}

// Every pair of starts with a common run of three or more, visited block pair by block pair
// and start by start as a scan of all pairs would meet them.
std::vector<pa_item_t> s_create_dictionary(const std::vector<pa_block_t *> &blocks) {
  pa_dict_t dict;
  std::vector<pa_seq_t> seqs;
  for (pa_block_t *b : blocks) {
    if (b->not_abstractable || b->count <= 2) continue;
    pa_seq_t s{b, {}, {0}};
    for (ocode_t *oc = b->b.bblock; oc != nullptr; oc = oc == b->b.eblock ? nullptr : oc->next) {
      if (static_cast<size_t>(oc->index) >= dict.first_with.size()) dict.first_with.resize(static_cast<size_t>(oc->index) + 1);
      s.recs.push_back(oc);
      s.prefix.push_back((s_mulmod(s.prefix.back(), kHashBase) + oc->pa_key + 1) % kHashMod);
    }
    seqs.push_back(std::move(s));
  }
  // Starts by the keys of their first three records, in block and position order.
  struct start_t {
    uint32_t seq;
    uint32_t pos;
  };
  auto gram = [&](const pa_seq_t &s, size_t p) {
    return (static_cast<uint64_t>(s.recs[p]->pa_key) << 42) ^ (static_cast<uint64_t>(s.recs[p + 1]->pa_key) << 21) ^
           s.recs[p + 2]->pa_key ^ (static_cast<uint64_t>(s.recs[p + 2]->pa_key) << 50);
  };
  auto eligible = [](const pa_seq_t &s, size_t p) { return p + 4 <= s.recs.size() && !s_is_word2(s.recs[p]); };
  std::unordered_map<uint64_t, std::vector<start_t>> starts;
  for (uint32_t k = 0; k < seqs.size(); ++k)
    for (uint32_t p = 0; p < seqs[k].recs.size(); ++p)
      if (eligible(seqs[k], p)) starts[gram(seqs[k], p)].push_back({k, p});
  auto same3 = [](const pa_seq_t &x, size_t p, const pa_seq_t &y, size_t q) {
    for (size_t d = 0; d < 3; ++d)
      if (x.recs[p + d]->pa_key != y.recs[q + d]->pa_key) return false;
    return true;
  };

  std::vector<uint64_t> pairs;  // (block, start in A, start in B) packed to sort
  for (uint32_t ia = 0; ia < seqs.size(); ++ia) {
    const pa_seq_t &A = seqs[ia];
    pairs.clear();
    for (uint32_t pi = 0; pi < A.recs.size(); ++pi) {
      if (!eligible(A, pi)) continue;
      const std::vector<start_t> &with = starts[gram(A, pi)];
      auto from = std::lower_bound(with.begin(), with.end(), ia,
                                   [](const start_t &s, uint32_t k) { return s.seq < k; });
      for (auto it = from; it != with.end(); ++it) {
        if (it->seq == ia && it->pos == pi) continue;
        if (!same3(A, pi, seqs[it->seq], it->pos)) continue;
        pairs.push_back(static_cast<uint64_t>(it->seq) << 42 | static_cast<uint64_t>(pi) << 21 | it->pos);
      }
    }
    std::sort(pairs.begin(), pairs.end());
    for (uint64_t p : pairs)
      s_find_match(dict, A, (p >> 21) & 0x1fffff, seqs[p >> 42], p & 0x1fffff);
  }
  return dict.finish();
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

// Whether a live occurrence of the item shares records with one already abstracted.
bool s_overlaps_taken(const pa_item_t &item, const std::map<int, int> &taken) {
  for (const pa_match_t &m : item.occurrences) {
    if (m.overlapped) continue;
    auto it = taken.upper_bound(m.to);
    if (it != taken.begin() && std::prev(it)->second >= m.from) return true;
  }
  return false;
}

bool s_perform_abstraction(std::vector<pa_block_t *> &blocks, std::vector<pa_item_t> &dict, ocode_t *&last) {
  bool changed = false;
  // Records of the occurrences replaced so far, as position ranges: an item that shares one
  // with an earlier item is dropped.
  std::map<int, int> taken;
  for (size_t n = 0; n < dict.size(); ++n) {
    pa_item_t &item = dict[n];
    if (s_overlaps_taken(item, taken)) continue;
    for (const pa_match_t &m : item.occurrences)
      if (!m.overlapped) taken.emplace(m.from, m.to);
    if (dump_procedural_abstraction) s_print_match(item);
    const pa_match_t *first = s_first_live(item);
    VRC_ASSERT(first != nullptr);
    bool transfer = s_ends_in_transfer(first->end);
    pa_block_t *body = nullptr;
    sym_t *proc = s_create_procedure(blocks, last, *first, transfer, body);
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
  if (first->pa_key == 0) s_assign_keys(first);
  std::vector<pa_item_t> dict = s_create_dictionary(blocks);
  s_sort_and_cut(dict);
  bool changed = s_perform_abstraction(blocks, dict, last);
  if (dump_procedural_abstraction) s_print_list("AFTER PROCEDURAL ABSTRACTION", first);
  s_convert_branches(blocks);
  for (pa_block_t *b : blocks) std::free(b);
  return changed ? 1 : 0;
}
