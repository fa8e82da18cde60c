#include "optimize/optpa.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "optimize/optblock.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/mode.h"
#include "support/state.h"
#include "support/table.h"
#include "target/kqinst.h"
#include "target/kqproc.h"
#include "translate/trnlayer.h"

uint64_t (*pa_hash_for_test)(uint64_t hash) = nullptr;
// Sections whose searched blocks are all this long or shorter gather every pair at once; tests
// lower it to make every section build its lengths as they are wanted.
long pa_gather_all_up_to = 1024;
// Groups of starts this large or larger find a start's common runs with its partners by one walk
// over the group; tests change it to compare both ways.
size_t pa_walk_groups_from = 24;
// Repeats of one record giving this many starts or more have their pairs among themselves made
// from the repeat's bounds instead of searched; tests change it to compare both ways.
size_t pa_repeats_from = 64;
// Walked groups this large or larger look for starts a whole pattern apart in periodic stretches
// of a block, whose long pairs are made instead of walked; tests change it to compare both ways.
size_t pa_progressions_from = 24;
// Lengths are bounded as well by where each group's starts lie and, once items are taken, by the
// stretches of records left; tests turn it off to compare.
bool pa_narrow_bounds = true;
// A section's gathers look at pairs and walk groups as they always do up to a budget of this many
// looks per searched record and `pa_visits_at_least` more; past it, a start of a walked group looks
// only at the `pa_partners_when_spent` starts on each side of it in suffix order, those sharing the
// longest runs with it, so the search stays linear in the section. Tests change them.
size_t pa_visits_per_record = 8;
size_t pa_visits_at_least = size_t{1} << 17;
size_t pa_partners_when_spent = 8;
// Building the items of a length counts the pairs it plays and the repeats and progressions it
// asks; past a budget of this many per searched record and `pa_built_at_least` more, no further
// length of the pass is built. Tests change them.
size_t pa_built_per_record = 128;
size_t pa_built_at_least = size_t{1} << 18;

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

uint64_t s_filtered(uint64_t h) { return pa_hash_for_test != nullptr ? pa_hash_for_test(h) : h; }

uint64_t s_mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull + (h >> 29); }

// A hash of what s_equal compares: equal records hash alike.
uint64_t s_record_hash(const ocode_t *a) {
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

uint64_t s_hash(const ocode_t *a) { return s_filtered(s_record_hash(a)); }

// Keys of a whole list in order: a record takes the key of the nearest earlier equal record,
// which is the last one of its class seen so far.
void s_assign_keys(ocode_t *first) {
  std::unordered_map<uint64_t, std::vector<const ocode_t *>> latest;  // hash -> one record per class
  for (ocode_t *oc = first; oc != nullptr; oc = oc->next) {
    ocode_fetch_ahead(oc);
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
  pa_block_t *b = checked_new<pa_block_t>();
  b->b.number = s_block_id++;
  b->b.bblock = first;
  return b;
}

// The pass's blocks in record order; branches of the functions searched become block branches.
// `last_record` is the list's last record.
std::vector<pa_block_t *> s_calculate_blocks(ocode_t *first, ocode_t *&last_record, ocode_t **&kept_end) {
  if (dump_procedural_abstraction) s_print_list("BEFORE PROCEDURAL ABSTRACTION", first);
  // Records are numbered on the same walk, so leaders ahead are placed once it is done. Where a
  // block may begin is noted as it is met, and its leader is the real record there.
  int records = 0;
  std::vector<ocode_t *> leaders;
  std::vector<ocode_t *> ahead;
  auto lead = [&](ocode_t *oc) {
    if (oc != nullptr) ahead.push_back(oc);
  };
  std::vector<std::pair<ocode_t *, ocode_t *>> branches;  // branch, the record it reaches
  leaders.push_back(first);
  for (ocode_t *oc = first; oc != nullptr; last_record = oc, oc = oc->next) {
    ocode_fetch_ahead(oc);
    oc->index = records++;
    if (oc->type == OC_BFUNCT) {
      leaders.push_back(oc);
      if (s_has_asm(oc)) {
        while (oc->next != nullptr && oc->next->type != OC_EFUNCT) {
          oc = oc->next;
          oc->index = records++;
        }
        continue;
      }
      lead(oc->next);
    } else if (is_branch(oc)) {
      if (is_pseudo_branch(oc)) {
        branches.emplace_back(oc, s_target(oc));
        lead(branches.back().second);
      }
      lead(oc->next);
    } else if (is_return(oc)) {
      lead(oc->next);
    } else if (oc->type == OC_EFUNCT) {
      leaders.push_back(oc);
    }
  }
  std::vector<ocode_t *> after;
  real_records_t real(after, records);
  for (ocode_t *oc : ahead)
    if (ocode_t *l = real(oc)) leaders.push_back(l);
  for (auto &br : branches)
    if (br.second != nullptr) br.second = real(br.second);
  std::vector<ocode_t *> leader_at(static_cast<size_t>(records), nullptr);  // by position
  for (ocode_t *l : leaders) leader_at[static_cast<size_t>(l->index)] = l;

  std::vector<pa_block_t *> all;
  std::vector<pa_block_t *> by_leader(static_cast<size_t>(records), nullptr);  // by the leader's position
  for (ocode_t *l : leader_at)
    if (l != nullptr) {
      pa_block_t *b = s_new_block(l);
      all.push_back(b);
      by_leader[static_cast<size_t>(l->index)] = b;
    }
  std::vector<pa_block_t *> blocks;
  for (size_t i = 0; i < all.size(); ++i) {
    pa_block_t *b = all[i];
    const size_t led_at = static_cast<size_t>(b->b.bblock->index);
    ocode_t *stop = i + 1 < all.size() ? all[i + 1]->b.bblock : nullptr;
    ocode_t *last = b->b.bblock;
    for (; last->next != stop; last = last->next) ocode_fetch_ahead(last);
    b->b.eblock = last;
    if (b->b.bblock->type == OC_BFUNCT && s_has_asm(b->b.bblock)) {
      by_leader[led_at] = nullptr;
      std::free(b);
      continue;
    }
    // Labels go, kept in list order to be made again: branches name blocks until the pass ends.
    for (ocode_t *oc = b->b.bblock; oc != nullptr;) {
      ocode_fetch_ahead(oc);
      ocode_t *next = oc == b->b.eblock ? nullptr : oc->next;
      if (oc->type == OC_LABEL) {
        if (oc == b->b.bblock) b->b.bblock = oc == b->b.eblock ? nullptr : oc->next;
        if (oc == b->b.eblock) b->b.eblock = oc->prev;
        if (!oc->locked) opt_keep_label(oc, kept_end);
      } else {
        ++b->count;
        if (oc->locked || (oc->type == OC_INST && oc->data.inst.ins->inline_asm)) b->not_abstractable = true;
      }
      oc = next;
    }
    if (b->b.bblock == nullptr) {
      by_leader[led_at] = nullptr;
      std::free(b);
      continue;
    }
    blocks.push_back(b);
  }
  for (const auto &br : branches) {
    pa_block_t *to = br.second != nullptr ? by_leader[static_cast<size_t>(br.second->index)] : nullptr;
    if (to == nullptr) continue;
    br.first->data.branch.type = BLOCK_BRANCH;
    br.first->data.branch.data.block = &to->b;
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

// One searched block as an array; `base` is where its keys start in the joined string.
struct pa_seq_t {
  pa_block_t *block;
  std::vector<ocode_t *> recs;
  size_t base;
};

pa_match_t s_match(const std::vector<pa_seq_t> &seqs, uint32_t k, size_t p, long n) {
  const pa_seq_t &s = seqs[k];
  ocode_t *start = s.recs[p], *end = s.recs[p + static_cast<size_t>(n) - 1];
  return pa_match_t{s.block, start, end, false, start->index, end->index};
}

// Induced sorting (SA-IS) of the suffixes of s[0..n) over symbols 0..k-1, as if followed by an
// end mark smaller than every symbol. Linear where prefix doubling reads the whole text once
// per doubling, twenty times over a long periodic block. `sa` takes n entries; the reduced
// problem lives in its two halves, so each level needs only its types and buckets besides.
void s_sais(const int *s, int *sa, int n, int k) {
  if (n == 0) return;
  std::vector<uint8_t> is_s(static_cast<size_t>(n), 0);
  for (int i = n - 2; i >= 0; --i) is_s[i] = s[i] < s[i + 1] || (s[i] == s[i + 1] && is_s[i + 1]);
  auto lms = [&](int i) { return i > 0 && is_s[i] && !is_s[i - 1]; };
  std::vector<int> count(static_cast<size_t>(k), 0), bucket(static_cast<size_t>(k));
  for (int i = 0; i < n; ++i) ++count[s[i]];
  auto heads = [&] {
    for (int c = 0, sum = 0; c < k; ++c) bucket[c] = sum, sum += count[c];
  };
  auto ends = [&] {
    for (int c = 0, sum = 0; c < k; ++c) bucket[c] = sum += count[c];
  };
  // From LMS suffixes at the ends of their buckets, the L suffixes left to right (the end mark's
  // suffix, the least, brings n - 1 first), then every S suffix right to left.
  auto induce = [&] {
    heads();
    sa[bucket[s[n - 1]]++] = n - 1;
    for (int r = 0; r < n; ++r) {
      const int j = sa[r] - 1;
      if (j >= 0 && !is_s[j]) sa[bucket[s[j]]++] = j;
    }
    ends();
    for (int r = n; r-- > 0;) {
      const int j = sa[r] - 1;
      if (j >= 0 && is_s[j]) sa[--bucket[s[j]]] = j;
    }
  };
  // Sort the LMS substrings.
  std::fill(sa, sa + n, -1);
  ends();
  for (int i = 1; i < n; ++i)
    if (lms(i)) sa[--bucket[s[i]]] = i;
  induce();
  int m = 0;
  for (int r = 0; r < n; ++r)
    if (lms(sa[r])) sa[m++] = sa[r];
  // Name them by rank, equal substrings alike; LMS places are never adjacent, so place / 2 keys
  // the names in sa[m..n), and m <= n / 2.
  std::fill(sa + m, sa + n, -1);
  int names = 0;
  for (int r = 0, prev = -1; r < m; ++r) {
    const int p = sa[r];
    bool same = prev >= 0;
    for (int d = 0; same; ++d) {
      // The mark ends one substring only, so a substring reaching it is like no other.
      if (p + d == n || prev + d == n || s[p + d] != s[prev + d] || is_s[p + d] != is_s[prev + d]) {
        same = false;
      } else if (d > 0 && lms(p + d)) {
        break;
      }
    }
    if (!same) ++names;
    sa[m + p / 2] = names - 1;
    prev = p;
  }
  int *reduced = sa + n - m;
  for (int r = n, w = n; r-- > m;)
    if (sa[r] >= 0) sa[--w] = sa[r];
  // Sort the LMS suffixes: by their names alone where these differ, else by the reduced text's.
  if (names < m) {
    s_sais(reduced, sa, m, names);
  } else {
    for (int i = 0; i < m; ++i) sa[reduced[i]] = i;
  }
  for (int i = 1, j = 0; i < n; ++i)
    if (lms(i)) reduced[j++] = i;
  for (int r = 0; r < m; ++r) sa[r] = reduced[sa[r]];
  std::fill(sa + m, sa + n, -1);
  ends();
  for (int r = m; r-- > 0;) {
    const int p = sa[r];
    sa[r] = -1;
    sa[--bucket[s[p]]] = p;
  }
  induce();
}

// The length of the common run of keys from any two positions, exact and in constant time: a
// suffix array of the blocks' keys joined (each block ends in a mark of its own, so no run
// crosses into the next block), and the common prefix of each suffix with the one before it,
// with the least of those over ranges.
struct pa_runs_t {
  std::vector<int> rank;  // per position of the joined string
  std::vector<int> sa;    // positions by rank
  pa_minima_t lcp;        // per rank: the common prefix with the suffix of the rank before

  explicit pa_runs_t(const std::vector<pa_seq_t> &seqs) {
    std::vector<unsigned> keys;
    for (const pa_seq_t &s : seqs)
      for (const ocode_t *oc : s.recs) keys.push_back(oc->pa_key);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<int> text;
    int classes = static_cast<int>(keys.size());
    for (const pa_seq_t &s : seqs) {
      for (const ocode_t *oc : s.recs)
        text.push_back(static_cast<int>(std::lower_bound(keys.begin(), keys.end(), oc->pa_key) - keys.begin()));
      text.push_back(classes++);
    }
    const int n = static_cast<int>(text.size());
    sa = pa_suffix_array(text, classes);
    rank.assign(n, 0);
    for (int r = 0; r < n; ++r) rank[sa[r]] = r;
    std::vector<int> &common = lcp.value;
    common.assign(n, 0);
    for (int i = 0, h = 0; i < n; ++i) {
      if (rank[i] == 0) {
        h = 0;
        continue;
      }
      const int j = sa[rank[i] - 1];
      while (i + h < n && j + h < n && text[i + h] == text[j + h]) ++h;
      common[rank[i]] = h;
      if (h > 0) --h;
    }
    lcp.build();
  }
  // The common run of keys from two different positions of the joined string.
  size_t common(size_t a, size_t b) const { return common_ranks(static_cast<uint32_t>(rank[a]), static_cast<uint32_t>(rank[b])); }
  // The same, from the positions' ranks.
  size_t common_ranks(uint32_t ra, uint32_t rb) const {
    return static_cast<size_t>(lcp.least_of(std::min(ra, rb) + 1, std::max(ra, rb)));
  }
};

// The dictionary splits by length: a pair only ever touches items of its own length, and ties
// of saving go by length before creation. So the matched pairs are gathered per length, in the
// order the block pairs and starts meet them, and each length is built on its own with small
// dense tables; only the items that pass the cut are kept.
struct pa_dictionary_t {
  std::vector<pa_seq_t> seqs;
  std::vector<uint32_t> seq_of;  // per place of the joined string: its searched block
  std::vector<int> index;        // per place: the position of its record when the pass began
  std::vector<unsigned> keys;    // per place: its record's key
  std::vector<char> may_end;     // per place: a run may end at its record
  struct item_t {
    long length, count;
    uint32_t first, n;  // its live occurrences: occ[first, first + n), newest first
  };
  std::vector<item_t> items;  // cut, each length's as they were made
  std::vector<uint32_t> occ;  // places of the joined string

  uint32_t place(uint32_t k, size_t p) const { return static_cast<uint32_t>(seqs[k].base + p); }
  int from(uint32_t g) const { return index[g]; }
  int to(uint32_t g, long length) const { return index[g + static_cast<uint32_t>(length) - 1]; }
  // The item with its occurrences as records.
  pa_item_t whole(const item_t &it) const {
    pa_item_t item{it.length, it.count, {}};
    for (uint32_t o = it.first; o < it.first + it.n; ++o) {
      const uint32_t g = occ[o], k = seq_of[g];
      item.occurrences.push_back(s_match(seqs, k, g - seqs[k].base, it.length));
    }
    return item;
  }
};

long s_saving(long length, long count) { return length * (count - 1) - 2 * count; }

// The items of one length, built from its pairs in order: a pair joins the first item that
// holds either start, or makes a new one. An overlapped occurrence is neither counted nor
// replaced, so it only widens its item's held ranges.
struct pa_length_t {
  static constexpr uint32_t none = UINT32_MAX;
  std::vector<uint32_t> first_with;  // per place: the earliest item with an occurrence there
  std::vector<uint32_t> touched;
  struct item_t {
    long count;
    uint32_t newest;
  };
  std::vector<item_t> items;
  // Per item: disjoint ranges, last place by first; reused. A tree, as pairs come in suffix
  // order and an item of thousands of occurrences took each in the middle of an array.
  std::vector<std::map<int, int>> held;
  std::vector<uint32_t> made, older;  // live occurrences, each with the one before it

  explicit pa_length_t(size_t places) : first_with(places, none) {}

  bool overlaps(uint32_t item, int p) const {
    const auto &r = held[item];
    auto it = r.upper_bound(p);
    return it != r.begin() && std::prev(it)->second >= p;
  }
  void add(uint32_t item, uint32_t g, int lo, int hi, bool live) {
    if (live) {
      older.push_back(items[item].newest);
      items[item].newest = static_cast<uint32_t>(made.size());
      made.push_back(g);
    }
    auto &r = held[item];
    auto first = r.upper_bound(lo);
    if (first != r.begin() && std::prev(first)->second >= lo - 1) --first;
    auto last = first;
    while (last != r.end() && last->first <= hi + 1) ++last;
    if (first != last) {
      lo = std::min(lo, first->first);
      hi = std::max(hi, std::prev(last)->second);
      r.erase(first, last);
    }
    r.emplace_hint(last, lo, hi);
    if (first_with[g] == none) touched.push_back(g);
    first_with[g] = std::min(first_with[g], item);
  }
  void pair(const pa_dictionary_t &d, uint32_t a, uint32_t b, long length) {
    const uint32_t in_a = first_with[a], in_b = first_with[b], item = std::min(in_a, in_b);
    if (item == none) {
      const uint32_t made_item = static_cast<uint32_t>(items.size());
      items.push_back({2, none});
      if (held.size() < items.size()) held.emplace_back();
      held[made_item].clear();
      add(made_item, b, d.from(b), d.to(b, length), true);
      add(made_item, a, d.from(a), d.to(a, length), true);
      return;
    }
    for (uint32_t g : {a, b}) {
      if ((g == a ? in_a : in_b) == item) continue;
      const int lo = d.from(g), hi = d.to(g, length);
      const bool live = !overlaps(item, lo) && !overlaps(item, hi);
      if (live) ++items[item].count;
      add(item, g, lo, hi, live);
    }
  }
  // The items worth keeping go to the dictionary, as they were made; the tables are emptied.
  void finish(pa_dictionary_t &d, long length) {
    for (const item_t &it : items) {
      if (s_saving(length, it.count) - 1 <= 0) continue;
      d.items.push_back({length, it.count, static_cast<uint32_t>(d.occ.size()), 0});
      for (uint32_t o = it.newest; o != none; o = older[o]) d.occ.push_back(made[o]);
      d.items.back().n = static_cast<uint32_t>(d.occ.size()) - d.items.back().first;
    }
    for (uint32_t g : touched) first_with[g] = none;
    touched.clear();
    items.clear();
    made.clear();
    older.clear();
  }
};

// The longest common run from positions pi of A and pj of B, never splitting a two-word
// instruction nor ending in a conditional branch; runs within one block stop where the other
// begins. Runs of two or fewer records are no match.
size_t s_most(const pa_seq_t &A, size_t pi, const pa_seq_t &B, size_t pj) {
  const size_t most = std::min(A.recs.size() - pi, B.recs.size() - pj);
  return A.block == B.block ? std::min(most, pi > pj ? pi - pj : pj - pi) : most;
}

// A common run of keys from pi of A cut back to where a run may end.
long s_cut(const pa_dictionary_t &d, const pa_seq_t &A, size_t pi, size_t common) {
  long n = static_cast<long>(common);
  while (n > 0 && !d.may_end[A.base + pi + static_cast<size_t>(n) - 1]) --n;
  return n;
}

long s_match_length(const pa_dictionary_t &d, const pa_runs_t &runs, const pa_seq_t &A, size_t pi, const pa_seq_t &B,
                    size_t pj) {
  const size_t most = s_most(A, pi, B, pj);
  // Short runs are cheaper compared than looked up.
  size_t common = 0;
  if (most <= 32) {
    const unsigned *u = &d.keys[A.base + pi], *v = &d.keys[B.base + pj];
    while (common < most && u[common] == v[common]) ++common;
  } else {
    common = std::min(most, runs.common(A.base + pi, B.base + pj));
  }
  return s_cut(d, A, pi, common);
}

// A sequence of records appended in pieces that never move, and kept for reuse when it is
// cleared: one that grows by doubling holds three times its records while it grows.
template <class T>
struct pa_pieces_t {
  static constexpr uint32_t shift = 16;
  std::vector<std::unique_ptr<T[]>> pieces;
  uint32_t count = 0;

  uint32_t size() const { return count; }
  void clear() { count = 0; }
  // Clears and gives the pieces back.
  void release() {
    count = 0;
    pieces.clear();
  }
  void push_back(const T &v) {
    if ((count >> shift) == pieces.size()) pieces.emplace_back(new T[size_t{1} << shift]);
    pieces[count >> shift][count & ((1u << shift) - 1)] = v;
    ++count;
  }
  T &operator[](uint32_t i) { return pieces[i >> shift][i & ((1u << shift) - 1)]; }
};

// Matched pairs by length, each length in meeting order. A gather's pairs wait as they are met
// and are then laid out by length in one array of their own (the gathers' lengths never meet), so
// the many lengths holding a few pairs each cost no room of their own. They wait in pieces: an
// array grown by doubling held three times its pairs while it grew, the peak of long functions.
struct pa_pairs_t {
  static constexpr uint32_t none = UINT32_MAX;
  struct met_t {
    uint32_t length, a, b;
  };
  pa_pieces_t<met_t> waiting;  // of the gather under way
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> laid;  // per gather
  std::vector<uint32_t> gather_of;  // per length
  std::vector<size_t> first;        // per length: its pairs in its gather's array, up to the next length's

  explicit pa_pairs_t(size_t lengths) : gather_of(lengths, none), first(lengths + 1, 0) {}
  void add(size_t n, uint32_t a, uint32_t b) { waiting.push_back({static_cast<uint32_t>(n), a, b}); }
  // The gather of lengths lo to hi is done.
  void lay(size_t lo, size_t hi) {
    std::vector<size_t> at(hi - lo + 2, 0);
    for (uint32_t i = 0; i < waiting.size(); ++i) ++at[waiting[i].length - lo + 1];
    for (size_t k = 1; k < at.size(); ++k) at[k] += at[k - 1];
    for (size_t n = lo; n <= hi; ++n) {
      gather_of[n] = static_cast<uint32_t>(laid.size());
      first[n] = at[n - lo];
    }
    ends.push_back(at.back());
    std::vector<std::pair<uint32_t, uint32_t>> out(waiting.size());
    for (uint32_t i = 0; i < waiting.size(); ++i) {
      const met_t &m = waiting[i];
      out[at[m.length - lo]++] = {m.a, m.b};
    }
    laid.push_back(std::move(out));
    his.push_back(hi);
    waiting.release();
  }
  template <class F>
  void each(size_t n, F &&f) const {
    if (gather_of[n] == none) return;
    const auto &out = laid[gather_of[n]];
    const size_t stop = n == his[gather_of[n]] ? ends[gather_of[n]] : first[n + 1];
    for (size_t i = first[n]; i < stop; ++i) f(out[i].first, out[i].second);
  }

 private:
  std::vector<size_t> ends, his;  // per gather: its pairs, its last length
};

struct pa_hash_t {
  size_t operator()(uint64_t k) const { return hash_mix(k); }
};
// 64-bit keys to numbers.
using pa_table_t = open_table_t<uint64_t, uint32_t, pa_hash_t>;

// The pairs of large groups played through while they are gathered, as the items of their
// length will be built from them (a pair joins the earliest item either start is in): a pair
// whose starts are in one earliest item already would change nothing and is left out. The
// starts of a group sharing n keys are a range of it in suffix order, a class; once all of a
// class's starts are in its first item, no pair of length n within it is even looked at.
struct pa_joins_t {
  static constexpr uint32_t none = UINT32_MAX;
  struct class_t {
    uint32_t first, size, in_first;
  };
  std::vector<class_t> classes;
  pa_table_t class_at{none, 1024};  // (length, lowest place in suffix order) -> class
  // (length, start) -> the earliest item it is in: a start meets few lengths, so the first few
  // are kept beside it, and only the rest in a table.
  static constexpr size_t beside = 4;
  struct slot_t {
    uint32_t length, item;  // length 0: free
  };
  std::vector<slot_t> slots;  // `beside` per place, made at the first put
  size_t places;
  pa_table_t item_of{none, 1024};
  std::vector<uint32_t> made;  // per length: items made

  pa_joins_t(size_t lengths, size_t place_count) : places(place_count), made(lengths, 0) {}
  static uint64_t key(uint32_t n, uint32_t x) { return (static_cast<uint64_t>(n) << 32) | x; }
  uint32_t item_at(uint32_t n, uint32_t g) {
    if (slots.empty()) return none;
    for (const slot_t *s = &slots[size_t{g} * beside], *e = s + beside; s != e; ++s) {
      if (s->length == n) return s->item;
      if (s->length == 0) return none;
    }
    return item_of.get(key(n, g));
  }
  void set_item(uint32_t n, uint32_t g, uint32_t item) {
    if (slots.empty()) slots.assign(places * beside, slot_t{0, none});
    for (slot_t *s = &slots[size_t{g} * beside], *e = s + beside; s != e; ++s)
      if (s->length == n || s->length == 0) {
        *s = {n, item};
        return;
      }
    item_of.put(key(n, g), item);
  }
  uint32_t class_of(uint32_t n, uint32_t lowest, uint32_t size) {
    const uint64_t k = key(n, lowest);
    uint32_t c = class_at.get(k);
    if (c == none) {
      c = static_cast<uint32_t>(classes.size());
      classes.push_back({none, size, 0});
      class_at.put(k, c);
    }
    return c;
  }
  bool closed(uint32_t c) const { return classes[c].in_first == classes[c].size; }
  // Plays the pair of length n in class c; whether it changes anything.
  bool play(uint32_t n, uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t in_a = item_at(n, a), in_b = item_at(n, b);
    if (in_a == in_b && in_a != none) return false;
    class_t &cl = classes[c];
    uint32_t item = std::min(in_a, in_b);
    if (item == none) {
      item = made[n]++;
      if (cl.first == none) cl.first = item;
    }
    for (uint32_t g : {a, b}) {
      if ((g == a ? in_a : in_b) == item) continue;
      set_item(n, g, item);
      if (item == cl.first) ++cl.in_first;
    }
    return true;
  }
};

// The search of one pass: the searched blocks joined, the starts grouped by their first three
// keys, and the matched pairs of the lengths gathered so far.
struct pa_search_t {
  pa_dictionary_t dict;
  std::unique_ptr<pa_runs_t> runs;
  std::vector<char> can_start;                    // per place: a run may start there
  std::vector<uint32_t> starts;                   // start places by their first three keys, then place
  std::vector<uint32_t> group_begin, group_end;   // per start place: its group in `starts`
  std::vector<uint32_t> start_at;                 // per start place: its index in `starts`
  // Groups of many starts: each group's starts by suffix order (as indexes into `starts`), the
  // common run of each with the next, and where each start is in that order.
  std::vector<uint32_t> by_rank, rank_at;
  // The common run of each with the next. A walk finds its steps in these, not in the suffix
  // order's table: a group's are side by side, the suffix order's are spread over all ranks.
  pa_minima_t next_common;
  std::unique_ptr<pa_pairs_t> pairs;
  long longest = 0;                               // records of the longest searched block
  std::vector<char> gathered;                     // per length: its pairs are in `pairs`
  // Long repeats of a pattern of p records within a block, where a run may end at each record
  // of them: the starts s, s + p, ..., t, with the pattern repeated from s up to e (exclusive),
  // are the starts of their group but for a few others. Two of them, i and j, share
  // min(e - max(i, j), |i - j|) records, so their pairs are made from s, t, e and p as the
  // lengths are built, never searched: a long repeat gives pairs of nearly every length from
  // nearly every start. A pair with one of the few others shares no more than `others_run`
  // records: the most the pattern goes on from one of them.
  //
  // A group may also hold several long repeats of one record, each in a block of its own (like
  // functions of like statements): a family. Two of its starts from different blocks, i with
  // ri records of the repeat left and j with rj, share min(ri, rj) records where ri != rj, and
  // where ri = rj the repeat and what follows both ends: ri plus a cut of the runs after the
  // ends, the same for every ri. So their pairs are made too.
  static constexpr size_t most_others = 16;
  static constexpr size_t most_members = 16;
  static constexpr uint32_t no_family = UINT32_MAX;
  struct repeat_t {
    uint32_t s, t, e, p;
    uint32_t first, last;  // s and t in `starts`
    uint32_t family = no_family;
  };
  struct family_t {
    std::vector<uint32_t> members;  // repeats, by place
    std::vector<long> after;        // per two members i < j, at i * size + j: the cut of the runs after their ends
    std::vector<long> reach;        // per member: the longest run of length any pair of its starts has
  };
  // Starts of a walked group p records apart, s, s + p, ..., t, where a pattern of p records
  // repeats from s up to e (exclusive), are a progression (one place of a pattern of like
  // statements). A run may not end everywhere in the pattern, but where it may is periodic up
  // to e - 1. Two of them, g < h, share min(e - h, h - g) records, so their run, cut where a run
  // may end, is known from where it ends: d0 records are cut from a run of whole patterns, de
  // from one that stops where the later start's stops at e, dz from one ending at e (the visiting
  // start is the later one). Any two starts of the group sharing more than `above` records are
  // of one progression, so the pairs longer than that are made from the bounds and the walk
  // leaves them out.
  static constexpr uint32_t no_cut = UINT32_MAX;
  struct progression_t {
    uint32_t s, t, e, p;
    uint32_t d0, de, dz;  // no_cut where the run is cut to nothing
    long above;
  };
  std::vector<progression_t> progressions;
  std::vector<int> above;  // per group, at its first index in `starts`: as `above`, INT32_MAX without progressions
  long gap = 0;            // the most places in a row where a run may not end
  std::vector<repeat_t> repeats;  // by place
  std::vector<family_t> families;
  std::vector<char> in_repeat;    // per place: 1 a start of a repeat, 2 another start of its group
  std::vector<uint32_t> repeat_of;  // per group, at its first index in `starts`: its repeat, the first of a family
  bool interleaved = false;       // repeats of patterns longer than one record meet, or a family's
  long others_run = 0;            // of all repeats
  long visits_left = 0;           // looks the gathers may still take before walked groups are cut short

  explicit pa_search_t(const std::vector<pa_block_t *> &blocks);
  void gather(long lo, long hi);
  // Finds the progressions of the walked groups.
  void find_progressions();
  // Makes the group's family where its starts are long runs of one record, each in a block of
  // its own, and a few others.
  bool make_family(size_t i, size_t j);
  // Where the pattern of p records from s stops repeating, 0 where a run may not end at each
  // record up to there or it ends before t.
  uint32_t repeat_end(uint32_t s, uint32_t t, uint32_t p) const;
  // Marks o another start of the group of a repeat of p records from s ending at e. What o
  // shares with a start of the repeat is the pattern's run from o, and where the start has as
  // much left, what follows both.
  void mark_other(uint32_t o, uint32_t s, uint32_t p, uint32_t e);
  // The most live occurrences an item of length n holds in a family: its starts join items
  // through the pairs of the family's first block first, so one member, the first block's at
  // most four, the others' at most three, leads; each other member holds at most two.
  long family_most(const family_t &f, long n) const {
    long sum = 0, lead = 0;
    bool first = true;  // a member with no pair of n records leaves the first place to the next
    for (size_t k = 0; k < f.members.size(); ++k) {
      const repeat_t &r = repeats[f.members[k]];
      if (n > f.reach[k]) continue;
      const long within = std::max(1L, static_cast<long>(r.e - r.s) / n), two = std::min(within, 2L);
      sum += two;
      lead = std::max(lead, std::min(within, first ? 4L : 3L) - two);
      first = false;
    }
    return sum + lead;
  }
  // The most live occurrences an item of length n made of a repeat's pairs has. Where p divides
  // n, the starts are those of a repeat of one record, p apart: the first item made holds s,
  // s + n, e - n and s + 2n, and every start that joins it later overlaps them; the others hold
  // two. Where e - n is no start (a repeat ending its block, n = 3), the starts n apart join one
  // item in turn. Otherwise the only pairs are those of e - n: with the starts up to e - 2n, one
  // after another, each overlapping the one before where p < n.
  static long repeat_most(const repeat_t &r, long n) {
    const long s = r.s, t = r.t, e = r.e, p = r.p;
    const bool star = e - n >= s && e - n <= t && (e - n - s) % p == 0;
    if (n % p == 0) {
      const long within = (e - s) / n;
      return star ? std::min(within, 4L) : within;
    }
    if (!star || e - 2 * n < s) return 0;
    return n < p ? (e - 2 * n - s) / p + 2 : 2;
  }
  // Every pair of length n, gathered and made, in the order a scan of all pairs meets them.
  template <class F>
  void each_pair(long n, F &&f);

 private:
  std::vector<std::pair<uint32_t, uint32_t>> made_pairs;
  std::vector<uint64_t> made_keys, key_room;
};

// Sorts the keys by 11 bits at a time from the lowest, skipping the high bits no key has; `room`
// is space of the sort's own.
void s_sort_keys(std::vector<uint64_t> &keys, std::vector<uint64_t> &room) {
  constexpr int digit = 11;
  constexpr size_t buckets = size_t{1} << digit;
  uint64_t any = 0;
  for (uint64_t k : keys) any |= k;
  room.resize(keys.size());
  std::vector<size_t> count(buckets);
  for (int shift = 0; shift < 64 && (any >> shift) != 0; shift += digit) {
    if (((any >> shift) & (buckets - 1)) == 0) continue;
    std::fill(count.begin(), count.end(), size_t{0});
    for (uint64_t k : keys) ++count[(k >> shift) & (buckets - 1)];
    for (size_t b = 0, at = 0; b < buckets; ++b) at += std::exchange(count[b], at);
    for (uint64_t k : keys) room[count[(k >> shift) & (buckets - 1)]++] = k;
    keys.swap(room);
  }
}

// A repeat's pairs of length n, by start and then partner: each start pairs with the starts n
// before and n after it while the repeat goes on n past them (starts are p apart), and with
// e - n where that is a start; e - n pairs with every start up to e - 2n.
template <class F>
void s_repeat_pairs(const pa_search_t::repeat_t &r, long length, F &&f) {
  const int64_t s = r.s, t = r.t, e = r.e, p = r.p, n = length;
  if (e - 2 * n < s) return;
  const bool apart = n % p == 0, star = e - n <= t && (e - n - s) % p == 0;
  for (int64_t i = s; i <= t; i += p) {
    if (i == e - n) {
      for (int64_t j = s; j <= e - 2 * n; j += p) f(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
      continue;
    }
    if (apart && i - n >= s && i < e - n) f(static_cast<uint32_t>(i), static_cast<uint32_t>(i - n));
    if (apart && i + n <= e - n && i + n <= t) f(static_cast<uint32_t>(i), static_cast<uint32_t>(i + n));
    if (star && i <= e - 2 * n && e - n != i + n) f(static_cast<uint32_t>(i), static_cast<uint32_t>(e - n));
  }
}

// A family's pairs of length n between the starts of two members, i in an earlier block than j:
// every start of i with more than n left pairs with j's e - n, i's e - n pairs with every start
// of j with more than n left, and the starts as far from both ends pair where the runs after
// the ends make n.
template <class F>
void s_family_pairs(const pa_search_t &search, const pa_search_t::family_t &f, long length, F &&f_pair) {
  const size_t m = f.members.size();
  for (size_t a = 0; a < m; ++a)
    for (size_t b = a + 1; b < m; ++b) {
      const pa_search_t::repeat_t &ri = search.repeats[f.members[a]], &rj = search.repeats[f.members[b]];
      const int64_t n = length, c = f.after[a * m + b];
      auto in = [](const pa_search_t::repeat_t &r, int64_t g) { return g >= r.s && g <= r.t; };
      const int64_t xi = int64_t{ri.e} - n, yj = int64_t{rj.e} - n;
      if (in(rj, yj))
        for (int64_t x = ri.s; x <= std::min<int64_t>(ri.t, xi - 1); ++x) f_pair(static_cast<uint32_t>(x), static_cast<uint32_t>(yj));
      if (in(ri, xi)) {
        for (int64_t y = rj.s; y <= std::min<int64_t>(rj.t, yj - 1); ++y) f_pair(static_cast<uint32_t>(xi), static_cast<uint32_t>(y));
        if (c == 0 && in(rj, yj)) f_pair(static_cast<uint32_t>(xi), static_cast<uint32_t>(yj));
      }
      if (c > 0 && in(ri, xi + c) && in(rj, yj + c)) f_pair(static_cast<uint32_t>(xi + c), static_cast<uint32_t>(yj + c));
    }
}

// A progression's pairs of length n, where n is more than `above`: a start g pairs with h a whole
// number D of patterns after it while e - h >= D, and h with g while e - h > D; otherwise the
// pair stops at e, g with h where e - h < h - g, and h with g where e - h <= h - g.
template <class F>
void s_progression_pairs(const pa_search_t::progression_t &q, long length, F &&f) {
  if (length <= q.above) return;
  const int64_t s = q.s, t = q.t, e = q.e, p = q.p, n = length;
  auto in = [&](int64_t g) { return g >= s && g <= t && (g - s) % p == 0; };
  auto pair = [&](int64_t a, int64_t b) { f(static_cast<uint32_t>(a), static_cast<uint32_t>(b)); };
  if (q.d0 != pa_search_t::no_cut && (n + q.d0) % p == 0)
    for (int64_t g = s, d = n + q.d0; g + d <= t; g += p) {
      if (e - (g + d) >= d) pair(g, g + d);
      if (e - (g + d) > d) pair(g + d, g);
    }
  if (q.de != pa_search_t::no_cut && in(e - n - q.de))
    for (int64_t g = s, h = e - n - q.de; h - g > e - h; g += p) pair(g, h);
  if (q.dz != pa_search_t::no_cut && in(e - n - q.dz))
    for (int64_t g = s, h = e - n - q.dz; h - g >= e - h; g += p) pair(h, g);
}

template <class F>
void pa_search_t::each_pair(long n, F &&f) {
  made_pairs.clear();
  auto made = [&](uint32_t i, uint32_t j) { made_pairs.emplace_back(i, j); };
  for (const repeat_t &r : repeats) s_repeat_pairs(r, n, made);
  for (const family_t &f : families) s_family_pairs(*this, f, n, made);
  for (const progression_t &q : progressions) s_progression_pairs(q, n, made);
  // Pairs come by block of the first start, block of the second, first start, second.
  auto before = [&](const std::pair<uint32_t, uint32_t> &x, uint32_t a, uint32_t b) {
    const uint32_t k = dict.seq_of[x.first], l = dict.seq_of[x.second], ka = dict.seq_of[a], kb = dict.seq_of[b];
    if (k != ka) return k < ka;
    if (l != kb) return l < kb;
    return x.first != a ? x.first < a : x.second < b;
  };
  if (interleaved && families.empty()) {
    // Repeats and progressions pair starts of one block, so the order is that of the places:
    // sorted as numbers by digits, in time linear in the pairs.
    made_keys.clear();
    for (const auto &x : made_pairs) made_keys.push_back(uint64_t{x.first} << 32 | x.second);
    s_sort_keys(made_keys, key_room);
    for (size_t k = 0; k < made_keys.size(); ++k)
      made_pairs[k] = {static_cast<uint32_t>(made_keys[k] >> 32), static_cast<uint32_t>(made_keys[k])};
  } else if (interleaved) {
    std::sort(made_pairs.begin(), made_pairs.end(), [&](const std::pair<uint32_t, uint32_t> &x, const std::pair<uint32_t, uint32_t> &y) {
      return before(x, y.first, y.second);
    });
  }
  size_t m = 0;
  pairs->each(static_cast<size_t>(n), [&](uint32_t a, uint32_t b) {
    for (; m < made_pairs.size() && before(made_pairs[m], a, b); ++m) f(made_pairs[m].first, made_pairs[m].second);
    f(a, b);
  });
  for (; m < made_pairs.size(); ++m) f(made_pairs[m].first, made_pairs[m].second);
}

pa_search_t::pa_search_t(const std::vector<pa_block_t *> &blocks) {
  std::vector<pa_seq_t> &seqs = dict.seqs;
  size_t joined = 0;
  for (pa_block_t *b : blocks) {
    if (b->not_abstractable || b->count <= 2) continue;
    pa_seq_t s{b, {}, joined};
    // Whether a record may start a run is read with its instruction, in the one walk: a second
    // walk missed the cache again at every instruction of a long function.
    for (ocode_t *oc = b->b.bblock; oc != nullptr; oc = oc == b->b.eblock ? nullptr : oc->next) {
      ocode_fetch_ahead(oc);
      s.recs.push_back(oc);
      can_start.push_back(!s_is_word2(oc));
      dict.seq_of.push_back(static_cast<uint32_t>(seqs.size()));
      dict.index.push_back(oc->index);
      dict.keys.push_back(oc->pa_key);
      dict.may_end.push_back(!s_is_word2(oc->next) && !is_conditional_branch(oc) && oc->type != OC_BTFBS &&
                             oc->type != OC_BTFBC);
    }
    for (size_t k = 0; k < 3 && k < s.recs.size(); ++k) can_start[can_start.size() - 1 - k] = 0;  // too near the end
    can_start.push_back(0);
    dict.seq_of.push_back(UINT32_MAX);
    dict.index.push_back(-1);
    dict.keys.push_back(0);
    dict.may_end.push_back(0);
    joined += s.recs.size() + 1;
    longest = std::max(longest, static_cast<long>(s.recs.size()));
    seqs.push_back(std::move(s));
  }
  if (seqs.empty()) return;
  visits_left = static_cast<long>(std::min<size_t>(pa_visits_per_record * joined + pa_visits_at_least, LONG_MAX));
  runs = std::make_unique<pa_runs_t>(seqs);
  pairs = std::make_unique<pa_pairs_t>(static_cast<size_t>(longest) + 1);
  gathered.assign(static_cast<size_t>(longest) + 1, 0);
  for (uint32_t g = 0; g < joined; ++g)
    if (can_start[g]) starts.push_back(g);
  const unsigned *keys = dict.keys.data();
  std::sort(starts.begin(), starts.end(), [&](uint32_t g, uint32_t h) {
    if (keys[g] != keys[h]) return keys[g] < keys[h];
    if (keys[g + 1] != keys[h + 1]) return keys[g + 1] < keys[h + 1];
    if (keys[g + 2] != keys[h + 2]) return keys[g + 2] < keys[h + 2];
    return g < h;
  });
  group_begin.assign(joined, 0);
  group_end.assign(joined, 0);
  start_at.assign(joined, 0);
  for (size_t i = 0, j; i < starts.size(); i = j) {
    const unsigned *k = &keys[starts[i]];
    for (j = i + 1; j < starts.size() && std::equal(k, k + 3, &keys[starts[j]]); ++j) {
    }
    for (size_t m = i; m < j; ++m) {
      group_begin[starts[m]] = static_cast<uint32_t>(i);
      group_end[starts[m]] = static_cast<uint32_t>(j);
      start_at[starts[m]] = static_cast<uint32_t>(m);
    }
  }
  in_repeat.assign(joined, 0);
  for (size_t i = 0, j; i < starts.size(); i = j) {
    j = group_end[starts[i]];
    if (j - i < pa_repeats_from) continue;
    if (make_family(i, j)) continue;
    // The longest stretch of the group's starts the same distance apart.
    size_t first = i, last = i;
    for (size_t m = i + 1, b = i; m < j; ++m) {
      if (m - 1 > b && starts[m] - starts[m - 1] != starts[b + 1] - starts[b]) b = m - 1;
      if (m - b > last - first) first = b, last = m;
    }
    if (last == first || last - first + 1 < pa_repeats_from || (j - i) - (last - first + 1) > most_others) continue;
    const uint32_t s = starts[first], t = starts[last], p = starts[first + 1] - s;
    const uint32_t e = repeat_end(s, t, p);
    if (e == 0) continue;
    for (size_t m = i; m < j; ++m)
      if (m < first || m > last) mark_other(starts[m], s, p, e);
    repeats.push_back({s, t, e, p, static_cast<uint32_t>(first), static_cast<uint32_t>(last)});
    for (uint32_t g = s; g <= t; g += p) in_repeat[g] = 1;
    interleaved = interleaved || p > 1;
  }
  std::sort(repeats.begin(), repeats.end(), [](const repeat_t &x, const repeat_t &y) { return x.s < y.s; });
  repeat_of.assign(starts.size(), 0);
  for (size_t r = repeats.size(); r-- > 0;) repeat_of[group_begin[repeats[r].s]] = static_cast<uint32_t>(r);
  for (size_t r = 0; r < repeats.size(); ++r)
    if (repeats[r].family != no_family) families[repeats[r].family].members.push_back(static_cast<uint32_t>(r));
  by_rank.resize(starts.size());
  rank_at.resize(starts.size());
  next_common.value.assign(starts.size(), 0);
  std::vector<uint64_t> ranked;
  for (size_t i = 0, j; i < starts.size(); i = j) {
    j = group_end[starts[i]];
    for (size_t m = i; m < j; ++m) by_rank[m] = static_cast<uint32_t>(m);
    if (j - i < pa_walk_groups_from) continue;
    // Sorted with their ranks beside them: ranks differ, so the order is the same, without a
    // look into the rank table per comparison.
    ranked.clear();
    for (size_t m = i; m < j; ++m) ranked.push_back(uint64_t(static_cast<uint32_t>(runs->rank[starts[m]])) << 32 | m);
    std::sort(ranked.begin(), ranked.end());
    auto rank_of = [&](size_t q) { return static_cast<uint32_t>(ranked[q - i] >> 32); };
    for (size_t q = i; q < j; ++q) {
      by_rank[q] = static_cast<uint32_t>(ranked[q - i]);
      rank_at[by_rank[q]] = static_cast<uint32_t>(q);
      if (q + 1 < j) next_common.value[q] = static_cast<int>(runs->common_ranks(rank_of(q), rank_of(q + 1)));
    }
  }
  next_common.build();
  find_progressions();
}

void pa_search_t::find_progressions() {
  above.assign(starts.size(), INT32_MAX);
  for (size_t g = 0, run = 0; g < dict.may_end.size(); ++g) {
    run = dict.seq_of[g] == UINT32_MAX || dict.may_end[g] ? 0 : run + 1;
    gap = std::max(gap, static_cast<long>(run));
  }
  // Where a run may end is periodic up to e - 1; at e - 1 it depends on what follows. The
  // records cut from a run ending at `from`, no lower than `floor`.
  auto back = [&](uint32_t from, uint32_t floor) {
    for (uint32_t y = from;; --y) {
      if (dict.may_end[y]) return from - y;
      if (y == floor) return no_cut;
    }
  };
  std::vector<uint32_t> link, at;  // per place: the pattern to the next start of its progression; its progression + 1
  for (size_t i = 0, j; i < starts.size(); i = j) {
    j = group_end[starts[i]];
    if (j - i < pa_walk_groups_from || j - i < pa_progressions_from || in_repeat[starts[i]] != 0) continue;
    if (at.empty()) {
      link.assign(dict.keys.size(), 0);
      at.assign(dict.keys.size(), 0);
    }
    // The starts of a progression are next to each other in suffix order, in place order or
    // its reverse, and each shares more than the pattern with the next.
    for (size_t q = i; q + 1 < j; ++q) {
      const uint32_t a = starts[by_rank[q]], b = starts[by_rank[q + 1]], g = std::min(a, b), d = std::max(a, b) - g;
      if (dict.seq_of[a] == dict.seq_of[b] && next_common.value[q] >= static_cast<int>(d) && (link[g] == 0 || d < link[g])) link[g] = d;
    }
    const size_t made = progressions.size();
    for (size_t m = i; m < j; ++m) {
      const uint32_t g = starts[m], d = link[g];
      if (d == 0) continue;
      if (at[g] == 0) {
        const uint32_t e = g + d + static_cast<uint32_t>(runs->common(g, g + d));
        if (at[g + d] != 0 || e - g < 2 * d) continue;
        progressions.push_back({g, g, e, d, back(g + d - 1, g), back(e - 1 - d, e - 2 * d), back(e - 1, e - 1 - d), 0});
        at[g] = static_cast<uint32_t>(progressions.size());
      }
      progression_t &r = progressions[at[g] - 1];
      if (r.p != d || r.t != g || at[g + d] != 0) continue;
      r.t = g + d;
      at[g + d] = at[g];
    }
    if (progressions.size() == made) continue;
    int most = 0;
    for (size_t q = i; q + 1 < j; ++q) {
      const uint32_t a = at[starts[by_rank[q]]], b = at[starts[by_rank[q + 1]]];
      if (a == 0 || a != b) most = std::max(most, next_common.value[q]);
    }
    if (most >= longest) {
      progressions.resize(made);
      continue;
    }
    above[i] = most;
    for (size_t q = made; q < progressions.size(); ++q) progressions[q].above = most;
  }
  interleaved = interleaved || !progressions.empty();
}

uint32_t pa_search_t::repeat_end(uint32_t s, uint32_t t, uint32_t p) const {
  uint32_t e = s + p;
  while (dict.keys[e] == dict.keys[e - p]) ++e;
  if (t >= e || !std::all_of(dict.may_end.begin() + s, dict.may_end.begin() + e, [](char c) { return c != 0; })) return 0;
  return e;
}

void pa_search_t::mark_other(uint32_t o, uint32_t s, uint32_t p, uint32_t e) {
  const std::vector<unsigned> &keys = dict.keys;
  long n = 0;
  while (keys[o + static_cast<uint32_t>(n)] == keys[s + static_cast<uint32_t>(n) % p]) ++n;
  if (o + n != e) n += static_cast<long>(runs->common(o + static_cast<uint32_t>(n), e));
  others_run = std::max(others_run, n);
  in_repeat[o] = 2;
}

bool pa_search_t::make_family(size_t i, size_t j) {
  std::vector<repeat_t> made;
  size_t held = 0;
  for (size_t m = i, b; m < j; m = b) {
    for (b = m + 1; b < j && starts[b] == starts[b - 1] + 1; ++b) {
    }
    if (b - m < pa_repeats_from) continue;
    const uint32_t s = starts[m], t = starts[b - 1];
    if (!made.empty() && dict.seq_of[s] == dict.seq_of[made.back().s]) return false;
    const uint32_t e = repeat_end(s, t, 1);
    if (e == 0) return false;
    made.push_back({s, t, e, 1, static_cast<uint32_t>(m), static_cast<uint32_t>(b - 1)});
    held += b - m;
  }
  if (made.size() < 2 || made.size() > most_members || (j - i) - held > most_others) return false;
  const size_t size = made.size();
  family_t f;
  f.after.assign(size * size, 0);
  for (const repeat_t &r : made) f.reach.push_back(r.e - r.s);
  for (size_t a = 0; a < size; ++a)
    for (size_t b = a + 1; b < size; ++b) {
      const repeat_t &ri = made[a], &rj = made[b];
      const pa_seq_t &A = dict.seqs[dict.seq_of[ri.s]], &B = dict.seqs[dict.seq_of[rj.s]];
      const size_t most = std::min(A.base + A.recs.size() - ri.e, B.base + B.recs.size() - rj.e);
      const long c = s_cut(dict, A, ri.e - A.base, std::min(most, runs->common(ri.e, rj.e)));
      f.after[a * size + b] = c;
      f.reach[a] = std::max(f.reach[a], static_cast<long>(ri.e - ri.s) + c);
      f.reach[b] = std::max(f.reach[b], static_cast<long>(rj.e - rj.s) + c);
    }
  for (size_t m = i, k = 0; m < j; ++m) {
    while (k < size && made[k].last < m) ++k;
    if (k >= size || m < made[k].first)
      for (const repeat_t &r : made) mark_other(starts[m], made[0].s, 1, r.e);
  }
  for (repeat_t &r : made) {
    r.family = static_cast<uint32_t>(families.size());
    for (uint32_t g = r.s; g <= r.t; ++g) in_repeat[g] = 1;
    repeats.push_back(r);
  }
  families.push_back(std::move(f));
  interleaved = true;
  return true;
}

// Every pair of starts whose run has a length from lo to hi goes to `pairs`, met block pair by
// block pair and start by start as a scan of all pairs would meet them.
void pa_search_t::gather(long lo, long hi) {
  const std::vector<pa_seq_t> &seqs = dict.seqs;
  // The pairs of one block A, met start by start of A and then by block and start of B, are
  // put in block order by counting over the blocks of B they meet: within a block of B they
  // come in order already.
  struct met_t {
    uint32_t length, a, b, cls;  // cls: its class where the pair is played through
  };
  // Pairs met, start in A, start in B and the length of their run, in meeting order and linked
  // per block of B; they are played block by block. A copy of them in block order doubled the
  // peak of long functions.
  constexpr uint32_t no_met = UINT32_MAX;
  pa_pieces_t<met_t> found;
  pa_pieces_t<uint32_t> next_met;                   // per pair: the next of its block
  std::vector<uint32_t> first_met(seqs.size(), no_met), last_met(seqs.size(), no_met);  // per block of B
  std::vector<uint32_t> met_blocks;                 // the blocks of B with pairs
  std::vector<uint32_t> with_from;                  // per start of A: its first partner in `starts`
  std::vector<int> row(starts.size());              // per start: its common run with the one walked from
  std::vector<uint32_t> live;                       // the starts a walk leaves alive, by place
  struct step_t {
    uint32_t first, last;  // ranks
    int common;
  };
  std::vector<step_t> dead_steps;                   // of a listed walk, sharing two keys or more
  std::vector<uint32_t> own;                        // the partners in A's block worth a visit, by place
  std::vector<char> dead(starts.size());            // per start: a pair with the one walked from, from
                                                    // another block, gives nothing or changes nothing
  pa_joins_t joins(static_cast<size_t>(hi) + 1, dict.keys.size());
  std::vector<uint32_t> row_class(static_cast<size_t>(hi) + 1, pa_joins_t::none);  // per length: the walked start's class
  std::vector<uint32_t> row_lengths;                                               // lengths with a class there
  struct class_span_t {
    uint32_t lowest, highest, cls;  // ranks of a group
  };
  std::vector<class_span_t> spans;
  pa_table_t span_at{pa_joins_t::none, 1024};  // (length, group) -> its class last found
  // Below the longest block, pairs whose runs surely go on beyond hi are passed over without a
  // look: places are classed by the suffix order into runs sharing `far` keys, and `other`
  // leads from a start to the next one of its group in another class.
  const bool skips = hi < longest;
  // Large groups are walked. A group with a repeat is never walked: its pairs of other starts
  // are few.
  auto walked = [&](uint32_t g) { return in_repeat[g] == 0 && group_end[g] - group_begin[g] >= pa_walk_groups_from; };
  const size_t far = static_cast<size_t>(hi) + 8;
  std::vector<uint32_t> cls, other;
  if (skips) {
    cls.assign(dict.keys.size(), 0);
    const std::vector<int> &common = runs->lcp.value;
    for (size_t r = 0, c = 0; r < runs->sa.size(); ++r) {
      if (r > 0 && static_cast<size_t>(common[r]) < far) ++c;
      cls[static_cast<size_t>(runs->sa[r])] = static_cast<uint32_t>(c);
    }
    other.assign(starts.size(), 0);
    for (size_t m = starts.size(); m-- > 0;) {
      const size_t e = group_end[starts[m]];
      other[m] = static_cast<uint32_t>(m + 1 < e && cls[starts[m + 1]] == cls[starts[m]] ? other[m + 1] : m + 1);
    }
  }
  // Whether a run from pi of A of `far` records or more keeps more than hi after its cut: one of
  // the records after the hi-th, up to the far-th, may end a run.
  auto sure_long = [&](const pa_seq_t &A, size_t pi) {
    for (size_t m = static_cast<size_t>(hi) + 1; m <= far; ++m)
      if (pi + m <= A.recs.size() && dict.may_end[A.base + pi + m - 1]) return true;
    return false;
  };
  bool capped = false;  // the start looked at is of a walked group, past the budget
  std::vector<uint32_t> nearest;  // its partners then, by place
  // Per group, at its first index in `starts`: the block of A its bounds below are for, its first
  // start in A's block or later ones and its first one past A's block. Every start of a group
  // has the same: a long block holds thousands of a group's starts.
  std::vector<uint32_t> bounds_of(starts.size(), UINT32_MAX), from_at(starts.size()), past_at(starts.size());
  for (uint32_t ia = 0; ia < seqs.size(); ++ia) {
    const pa_seq_t &A = seqs[ia];
    with_from.assign(A.recs.size(), 0);
    // Partners in A's block or later ones: a group is in place order.
    for (uint32_t pi = 0; pi < A.recs.size(); ++pi) {
      const uint32_t g = dict.place(ia, pi);
      if (!can_start[g]) continue;
      const uint32_t b = group_begin[g];
      if (bounds_of[b] != ia) {
        const auto first = starts.begin() + b, last = starts.begin() + group_end[g];
        const auto from = std::lower_bound(first, last, static_cast<uint32_t>(A.base));
        bounds_of[b] = ia;
        from_at[b] = static_cast<uint32_t>(from - starts.begin());
        past_at[b] = static_cast<uint32_t>(std::lower_bound(from, last, static_cast<uint32_t>(A.base + A.recs.size())) - starts.begin());
      }
      with_from[pi] = from_at[b];
    }
    // The common runs of one start with every other of its group, walking the group in suffix
    // order: the run of two starts is the least of the runs of neighbours between them.
    uint32_t row_of = UINT32_MAX, row_at = 0;
    // The common run of the walked start with the start at rank q of its group.
    auto common_at = [&](uint32_t q) { return q > row_at ? next_common.least_of(row_at, q - 1) : next_common.least_of(q, row_at - 1); };
    // Where the partners a walk leaves alive are few, they are listed by place instead of marked.
    bool listed = false;
    // The class of the walked start for length n: the starts of its group sharing n keys.
    auto class_of = [&](uint32_t n) {
      uint32_t &c = row_class[n];
      if (c != pa_joins_t::none) return c;
      row_lengths.push_back(n);
      const uint32_t b = group_begin[row_of], e = group_end[row_of];
      // Sharing n keys is an equivalence: a start within the group's class last found for n
      // has that class.
      const uint64_t k = pa_joins_t::key(n, b);
      uint32_t at = span_at.get(k);
      if (at != pa_joins_t::none && spans[at].lowest <= row_at && row_at <= spans[at].highest) return c = spans[at].cls;
      const uint32_t lowest = next_common.after_last_below(b, row_at, static_cast<int>(n));
      const uint32_t highest = next_common.first_below(row_at, e - 1, static_cast<int>(n));
      c = joins.class_of(n, lowest, highest - lowest + 1);
      if (at == pa_joins_t::none) {
        at = static_cast<uint32_t>(spans.size());
        spans.emplace_back();
        span_at.put(k, at);
      }
      spans[at] = {lowest, highest, c};
      return c;
    };
    auto walk = [&](uint32_t g, uint32_t pi) {
      const uint32_t b = group_begin[g], e = group_end[g];
      const uint32_t at_g = rank_at[start_at[g]];
      // Partners of a step sharing more than `above` records are of g's progression: those
      // further away than that and a cut have pairs made elsewhere.
      const int most_made = above[b];
      const int near = most_made == INT32_MAX ? INT32_MAX : most_made + static_cast<int>(gap) + 1;
      for (uint32_t n : row_lengths) row_class[n] = pa_joins_t::none;
      row_lengths.clear();
      row_at = at_g;
      row_of = g;
      // The common run falls stepwise away from the start in suffix order: each step, a range
      // of ranks, is alive or dead as a whole. The steps are found in the minima of the
      // neighbours' runs, in the order the rank by rank walk below meets them, so the classes are
      // made in the same order.
      // Many steps or many live partners: the rank by rank walk costs less, and as it meets the
      // steps in the same order, the classes made so far come out of its cache.
      live.clear();
      dead_steps.clear();
      const size_t most = (e - b) / 8;
      size_t alive = 0, steps = 0;
      listed = true;
      // Where every run of `far` keys or more from the start keeps more than hi, the partners
      // sharing that many are dead together, whatever each shares: one step, whose partners
      // in the block nearer than `far` are looked at as for any dead step. In a long periodic
      // block they are the many starts of the same phase.
      const bool far_dead = skips && sure_long(A, pi);
      for (int side = 0; side < 2 && listed; ++side) {
        for (uint32_t q = at_g; listed && (side == 0 ? q + 1 < e : q > b);) {
          const uint32_t first = side == 0 ? q + 1 : q - 1;
          const int v = common_at(first);
          const bool far_step = far_dead && static_cast<size_t>(v) >= far;
          const int least_common = far_step ? static_cast<int>(far) : v;
          // The step ends before the first neighbour's run below it.
          const uint32_t last = side == 0 ? next_common.first_below(first, e - 1, least_common)
                                          : next_common.after_last_below(b, first, least_common);
          if (far_step) {
            dead_steps.push_back({std::min(first, last), std::max(first, last), std::min(least_common, near)});
            listed = ++steps <= most;
            q = last;
            continue;
          }
          const long n = s_cut(dict, A, pi, static_cast<size_t>(v));
          const bool nothing = n <= 2 || n < lo || n > hi || n > most_made || joins.closed(class_of(static_cast<uint32_t>(n)));
          if (!nothing) {
            alive += side == 0 ? last - first + 1 : first - last + 1;
            for (uint32_t r = std::min(first, last); alive <= most && r <= std::max(first, last); ++r) {
              live.push_back(by_rank[r]);
              row[by_rank[r]] = v;
            }
          } else if (v > 1) {
            dead_steps.push_back({std::min(first, last), std::max(first, last), std::min(v, near)});
          }
          listed = alive <= most && ++steps <= most;
          q = last;
        }
      }
      // A walk counts against the budget as the partners it looks at.
      if (listed) {
        visits_left -= static_cast<long>(steps);
        std::sort(live.begin(), live.end());
        return;
      }
      visits_left -= static_cast<long>(e - b);
      int run = INT32_MAX;
      for (uint32_t q = at_g; q + 1 < e; ++q) row[by_rank[q + 1]] = run = std::min(run, next_common.value[q]);
      run = INT32_MAX;
      for (uint32_t q = at_g; q > b; --q) row[by_rank[q - 1]] = run = std::min(run, next_common.value[q - 1]);
      // Partners in other blocks share no more keys than either block holds: their runs are
      // cut from the common run alone, so each step of it is looked at once.
      for (int side = 0; side < 2; ++side) {
        int last = -1;
        bool nothing = false;
        for (uint32_t q = at_g; side == 0 ? q + 1 < e : q > b;) {
          q = side == 0 ? q + 1 : q - 1;
          const int v = row[by_rank[q]];
          if (v != last) {
            last = v;
            const long n = s_cut(dict, A, pi, static_cast<size_t>(v));
            nothing = n <= 2 || n < lo || n > hi || n > most_made || joins.closed(class_of(static_cast<uint32_t>(n)));
          }
          dead[by_rank[q]] = nothing;
        }
      }
    };
    auto each = [&](auto &&visit) {
      for (uint32_t pi = 0; pi < A.recs.size(); ++pi) {
        const uint32_t g = dict.place(ia, pi);
        if (!can_start[g]) continue;
        const uint32_t end = group_end[g];
        if (in_repeat[g] == 1) {  // the partners not of its repeat, nor of its family
          uint32_t r = repeat_of[group_begin[g]];
          const uint32_t family = repeats[r].family;
          const std::vector<uint32_t> *members = family == no_family ? nullptr : &families[family].members;
          size_t k = 0;
          if (members != nullptr) r = (*members)[0];
          for (uint32_t m = with_from[pi]; m < end; ++m) {
            while (members != nullptr && repeats[r].last < m && ++k < members->size()) r = (*members)[k];
            if (m >= repeats[r].first && m <= repeats[r].last)
              m = repeats[r].last;
            else
              visit(pi, m);
          }
          continue;
        }
        capped = walked(g) && visits_left <= 0;
        if (capped) {
          if (lo > above[group_begin[g]]) continue;
          const uint32_t b = group_begin[g], at_g = rank_at[start_at[g]];
          const uint32_t k = static_cast<uint32_t>(std::min<size_t>(pa_partners_when_spent, end - b));
          nearest.clear();
          for (uint32_t q = std::max(b, at_g >= k ? at_g - k : 0); q < std::min(end, at_g + k + 1); ++q)
            if (q != at_g && by_rank[q] >= with_from[pi]) nearest.push_back(by_rank[q]);
          std::sort(nearest.begin(), nearest.end());
          for (uint32_t m : nearest) visit(pi, m);
          continue;
        }
        if (walked(g)) {
          if (lo > above[group_begin[g]]) continue;  // all its pairs are made
          if (row_of != g) walk(g, pi);
          const uint32_t own_end = static_cast<uint32_t>(A.base + A.recs.size());
          if (listed) {
            // Partners in its own block, then the live ones beyond it, by place. A partner in
            // its own block nearer than the common run has a run cut short by the distance, so
            // those of dead steps are looked at too; the others of dead steps give nothing.
            const auto own_lo = starts.begin() + with_from[pi];
            const uint32_t own_hi = past_at[group_begin[g]];
            own.clear();
            for (auto it = std::lower_bound(live.begin(), live.end(), with_from[pi]); it != live.end() && *it < own_hi; ++it)
              own.push_back(*it);
            for (const step_t &st : dead_steps) {
              const uint32_t near_lo = static_cast<uint32_t>(
                  std::lower_bound(own_lo, starts.begin() + own_hi, std::max<uint32_t>(static_cast<uint32_t>(A.base), g + 1 - std::min<uint32_t>(g + 1, static_cast<uint32_t>(st.common)))) - starts.begin());
              const uint32_t near_hi = static_cast<uint32_t>(
                  std::lower_bound(own_lo, starts.begin() + own_hi, static_cast<uint32_t>(std::min<uint64_t>(own_end, uint64_t{g} + static_cast<uint32_t>(st.common)))) - starts.begin());
              auto take = [&](uint32_t m) {
                if (starts[m] != g) {
                  row[m] = st.common;
                  own.push_back(m);
                }
              };
              if (near_hi - near_lo <= st.last - st.first) {
                for (uint32_t m = near_lo; m < near_hi; ++m)
                  if (rank_at[m] >= st.first && rank_at[m] <= st.last) take(m);
              } else {
                for (uint32_t r = st.first; r <= st.last; ++r)
                  if (by_rank[r] >= near_lo && by_rank[r] < near_hi) take(by_rank[r]);
              }
            }
            std::sort(own.begin(), own.end());
            own.erase(std::unique(own.begin(), own.end()), own.end());
            for (uint32_t m : own) visit(pi, m);
            for (auto it = std::lower_bound(live.begin(), live.end(), own_hi); it != live.end(); ++it) visit(pi, *it);
            continue;
          }
          for (uint32_t m = with_from[pi]; m < end; ++m)
            if (starts[m] != g && (starts[m] < own_end || !dead[m])) visit(pi, m);
          continue;
        }
        if (!skips || !sure_long(A, pi)) {
          for (uint32_t m = with_from[pi]; m < end; ++m)
            if (starts[m] != g) visit(pi, m);
          continue;
        }
        // Partners that share `far` or more keys with it and are not as near within its block
        // have runs that end beyond hi.
        const auto first = starts.begin() + group_begin[g], last = starts.begin() + end;
        const uint32_t near_lo = static_cast<uint32_t>(
            std::lower_bound(first, last, static_cast<uint32_t>(std::max<size_t>(A.base, g >= far ? g - far + 1 : 0))) -
            starts.begin());
        const uint32_t near_hi = static_cast<uint32_t>(
            std::lower_bound(first, last, static_cast<uint32_t>(std::min<size_t>(A.base + A.recs.size(), g + far))) -
            starts.begin());
        for (uint32_t m = with_from[pi]; m < end;) {
          if (m >= near_lo && m < near_hi) {
            if (starts[m] != g) visit(pi, m);
            ++m;
          } else if (cls[starts[m]] == cls[g]) {
            m = m < near_lo ? std::min(near_lo, other[m]) : other[m];
          } else {
            visit(pi, m);
            ++m;
          }
        }
      }
    };
    // The pair with the length of its run, none where it is no match of a length gathered now or
    // surely changes nothing.
    auto length = [&](uint32_t pi, uint32_t m) -> met_t {
      const uint32_t h = starts[m], ib = dict.seq_of[h], g = dict.place(ia, pi);
      const size_t pj = h - seqs[ib].base;
      const met_t no{0, g, h, pa_joins_t::none};
      --visits_left;
      if (!walked(g) || capped) {
        const long n = s_match_length(dict, *runs, A, pi, seqs[ib], pj);
        const long most = walked(g) ? above[group_begin[g]] : LONG_MAX;  // a progression's longer pairs are made
        return n > 2 && n >= lo && n <= hi && n <= most ? met_t{static_cast<uint32_t>(n), g, h, pa_joins_t::none} : no;
      }
      if (row_of != g) walk(g, pi);
      const long n = s_cut(dict, A, pi, std::min(s_most(A, pi, seqs[ib], pj), static_cast<size_t>(row[m])));
      if (n <= 2 || n < lo || n > hi || n > above[group_begin[g]]) return no;
      const uint32_t c = class_of(static_cast<uint32_t>(n));
      return joins.closed(c) ? no : met_t{static_cast<uint32_t>(n), g, h, c};
    };
    auto keep = [&](const met_t &p) {
      if ((p.cls == pa_joins_t::none || joins.play(p.length, p.a, p.b, p.cls)))
        pairs->add(p.length, p.a, p.b);
    };
    // Where every partner is in A's block the pairs come in order already.
    bool own_only = true;
    for (uint32_t pi = 0; pi < A.recs.size() && own_only; ++pi) {
      const uint32_t g = dict.place(ia, pi);
      own_only = !can_start[g] || starts[group_end[g] - 1] < A.base + A.recs.size();
    }
    if (own_only) {
      each([&](uint32_t pi, uint32_t m) {
        const met_t p = length(pi, m);
        if (p.length != 0) keep(p);
      });
      continue;
    }
    met_blocks.clear();
    found.clear();
    next_met.clear();
    each([&](uint32_t pi, uint32_t m) {
      const met_t p = length(pi, m);
      if (p.length == 0) return;
      const uint32_t k = dict.seq_of[p.b], i = static_cast<uint32_t>(found.size());
      if (first_met[k] == no_met) {
        met_blocks.push_back(k);
        first_met[k] = i;
      } else {
        next_met[last_met[k]] = i;
      }
      last_met[k] = i;
      found.push_back(p);
      next_met.push_back(no_met);
    });
    std::sort(met_blocks.begin(), met_blocks.end());
    for (uint32_t k : met_blocks) {
      for (uint32_t i = first_met[k]; i != no_met; i = next_met[i]) keep(found[i]);
      first_met[k] = last_met[k] = no_met;
    }
  }
  pairs->lay(static_cast<size_t>(lo), static_cast<size_t>(hi));
  std::fill(gathered.begin() + lo, gathered.begin() + hi + 1, 1);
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
  proc->data.var.section_name = checked_strdup(s_section->data.section.scn->name);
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
    // Only these records name the new procedure or its body: no earlier record equals one of
    // them, so the first occurrence's take new keys and the others share them.
    for (size_t k = 0; k < made.size(); ++k) {
      if (keys.size() <= k) keys.push_back(s_key++);
      made[k]->pa_key = keys[k];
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
bool s_overlaps_taken(const pa_dictionary_t &dict, const pa_dictionary_t::item_t &item, const std::map<int, int> &taken) {
  for (uint32_t o = item.first; o < item.first + item.n; ++o) {
    const uint32_t g = dict.occ[o];
    auto it = taken.upper_bound(dict.to(g, item.length));
    if (it != taken.begin() && std::prev(it)->second >= dict.from(g)) return true;
  }
  return false;
}

// The most live occurrences an item of length n still to be taken can have, from where the starts
// of each group lie: its occurrences begin with the same keys, so they are starts of one group,
// n places apart or more within a block, each n places before its block's end and on places not
// taken; those of one progression are moreover a whole number of patterns apart. Past the group's
// `above`, its items are each within one progression, made of its pairs alone; where no run of the
// progression is cut, those are the pairs of a repeat of its pattern with the same bounds, so an
// item holds no more than such a repeat's (but where n is the pattern, its starts do not overlap).
// Groups are looked at by their number of starts until that is no more than the most found; past
// a budget of looks the next group's number of starts stands for the rest.
struct pa_spread_t {
  struct stretch_t {
    uint32_t first, last, count, end, step;  // step: a progression's pattern, 0 for other starts
    uint32_t progression;
  };
  struct group_t {
    uint32_t from, to;  // its stretches, its progressions first
    uint32_t begin;     // its first index in `starts`
    long count, above;
  };
  const pa_search_t &search;
  std::vector<stretch_t> stretches;
  std::vector<group_t> groups;  // most starts first
  std::vector<uint32_t> free_of;  // per group, at its first index in `starts`: its starts not taken
  std::vector<uint32_t> free_tree;  // the places not taken, summed by a binary indexed tree
  long looks;

  explicit pa_spread_t(const pa_search_t &s);
  long most(size_t n);
  // A place taken by an item.
  void cover(uint32_t g) {
    if (search.can_start[g]) --free_of[search.group_begin[g]];
    for (size_t i = g + 1; i < free_tree.size(); i += i & (~i + 1)) --free_tree[i];
  }
  // The places not taken before place g.
  long free_before(uint32_t g) const {
    long sum = 0;
    for (size_t i = g; i > 0; i -= i & (~i + 1)) sum += free_tree[i];
    return sum;
  }
};

pa_spread_t::pa_spread_t(const pa_search_t &s) : search(s) {
  const pa_dictionary_t &dict = search.dict;
  const std::vector<uint32_t> &starts = search.starts;
  looks = static_cast<long>(std::min<size_t>(pa_visits_per_record * dict.keys.size() + pa_visits_at_least, LONG_MAX));
  free_of.assign(starts.size(), 0);
  free_tree.assign(dict.keys.size() + 1, 1);
  free_tree[0] = 0;
  for (size_t i = 1; i < free_tree.size(); ++i)
    if (const size_t up = i + (i & (~i + 1)); up < free_tree.size()) free_tree[up] += free_tree[i];
  std::vector<char> in_progression(search.progressions.empty() ? 0 : dict.keys.size(), 0);
  std::vector<std::pair<uint32_t, uint32_t>> progressions_of;  // (group's first index, progression), by group
  for (size_t q = 0; q < search.progressions.size(); ++q) {
    const pa_search_t::progression_t &r = search.progressions[q];
    for (uint32_t g = r.s; g <= r.t; g += r.p) in_progression[g] = 1;
    progressions_of.emplace_back(search.group_begin[r.s], static_cast<uint32_t>(q));
  }
  std::sort(progressions_of.begin(), progressions_of.end());
  auto next_progression = progressions_of.begin();
  auto block_end = [&](uint32_t g) {
    const pa_seq_t &seq = dict.seqs[dict.seq_of[g]];
    return static_cast<uint32_t>(seq.base + seq.recs.size());
  };
  for (size_t i = 0, j; i < starts.size(); i = j) {
    j = search.group_end[starts[i]];
    group_t gr{static_cast<uint32_t>(stretches.size()), 0, static_cast<uint32_t>(i), static_cast<long>(j - i), search.above[i]};
    free_of[i] = static_cast<uint32_t>(gr.count);
    if (gr.count < 2) continue;
    for (; next_progression != progressions_of.end() && next_progression->first == i; ++next_progression) {
      const pa_search_t::progression_t &r = search.progressions[next_progression->second];
      stretches.push_back({r.s, r.t, (r.t - r.s) / r.p + 1, block_end(r.s), r.p, next_progression->second});
    }
    for (size_t m = i; m < j; ++m) {
      const uint32_t g = starts[m];
      if (!in_progression.empty() && in_progression[g] != 0) continue;
      // The group's last stretch, if it has one, takes a start of its own block.
      if (stretches.size() > gr.from && stretches.back().step == 0 &&
          dict.seq_of[stretches.back().first] == dict.seq_of[g]) {
        ++stretches.back().count;
        stretches.back().last = g;
      } else {
        stretches.push_back({g, g, 1, block_end(g), 0, 0});
      }
    }
    gr.to = static_cast<uint32_t>(stretches.size());
    groups.push_back(gr);
  }
  std::sort(groups.begin(), groups.end(), [](const group_t &x, const group_t &y) { return x.count > y.count; });
}

long pa_spread_t::most(size_t n) {
  long found = 0;
  for (const group_t &gr : groups) {
    if (gr.count <= found) break;
    if (looks <= 0) return gr.count;
    const bool alone = static_cast<long>(n) > gr.above;  // each item within one progression
    long sum = 0;
    for (uint32_t k = gr.from; k < gr.to; ++k) {
      const stretch_t &st = stretches[k];
      if (alone && st.step == 0) break;
      --looks;
      long held = 0;
      if (st.end >= st.first + n) {
        const uint32_t last = std::min<uint32_t>(st.last, st.end - static_cast<uint32_t>(n));
        if (st.step == 0) {
          held = std::min<long>(st.count, (last - st.first) / n + 1);
        } else {
          const size_t apart = (n + st.step - 1) / st.step * st.step;
          held = static_cast<long>((last - st.first) / apart) + 1;
        }
        // Each occurrence n places not taken from the stretch's starts on.
        held = std::min(held, (free_before(last + static_cast<uint32_t>(n)) - free_before(st.first)) / static_cast<long>(n));
      }
      if (alone) {
        const pa_search_t::progression_t &q = search.progressions[st.progression];
        if (q.d0 == 0 && q.de == 0 && q.dz == 0 && n != q.p)
          held = std::min(held, pa_search_t::repeat_most({q.s, q.t, q.e, q.p, 0, 0}, static_cast<long>(n)));
        sum = std::max(sum, held);
      } else {
        sum += held;
      }
    }
    found = std::max(found, std::min(sum, static_cast<long>(free_of[gr.begin])));
  }
  return found;
}

// The items are abstracted most saving first (then longest first, then as they were made), and
// one that shares a record with an item taken before is dropped. A length's items are only
// built once one of them could come next: what an item of length n saves is bounded by the
// occurrences of n records the searched blocks can hold apart, and a length longer than every
// stretch of records not yet taken has no item left that could be taken. So where one item
// covers a long block, the longer lengths are never gathered nor built.
bool s_perform_abstraction(std::vector<pa_block_t *> &blocks, pa_search_t &search, ocode_t *&last) {
  pa_dictionary_t &dict = search.dict;
  if (dict.seqs.empty()) return false;
  const long longest = search.longest;
  // The most an item of each length could save. Its occurrences are starts n apart within
  // blocks. Where a repeat's pairs are the only ones of n records of its group, an item not of a
  // repeat starts between them, and a stretch of w such places holds at most 1 + (w - 1) / n,
  // none where its block ends fewer than n places from its first.
  std::vector<long> with_length(static_cast<size_t>(longest) + 2, 0);  // blocks of at least n records
  std::vector<long> apart(static_cast<size_t>(longest) + 2, 0);        // blocks and stretches of at least n
  std::vector<long> stretches(static_cast<size_t>(longest) + 2, 0);  // stretches with at least n places to their block's end
  const std::vector<pa_search_t::repeat_t> &repeats = search.repeats;
  const pa_search_t::repeat_t *widest = nullptr;
  std::vector<const pa_search_t::repeat_t *> longer;  // repeats of patterns longer than one record
  for (size_t k = 0, r = 0; k < dict.seqs.size(); ++k) {
    const pa_seq_t &s = dict.seqs[k];
    ++with_length[s.recs.size()];
    if (r == repeats.size() || dict.seq_of[repeats[r].s] != k) {
      ++apart[s.recs.size()];
      continue;
    }
    // The stretches are the places between starts of repeats.
    for (size_t from = s.base, to = s.base, end = s.base + s.recs.size(); from < end; from = to + 1) {
      for (to = from; to < end && search.in_repeat[to] != 1; ++to) {
      }
      if (to > from) ++stretches[end - from], ++apart[to - from - 1];
    }
    for (; r < repeats.size() && dict.seq_of[repeats[r].s] == k; ++r)
      if (repeats[r].p > 1)
        longer.push_back(&repeats[r]);
      else if (widest == nullptr || repeats[r].e - repeats[r].s > widest->e - widest->s)
        widest = &repeats[r];
  }
  for (long n = longest; n-- > 0;)
    with_length[n] += with_length[n + 1], apart[n] += apart[n + 1], stretches[n] += stretches[n + 1];
  std::vector<long> bound(static_cast<size_t>(longest) + 1, 0);
  std::vector<long> pending;  // lengths whose items might be worth their place
  pa_spread_t spread(search);
  for (long n = 3; n <= longest; ++n) {
    long most = 0;
    if (n <= search.others_run) {
      for (long k = n; k <= longest; k += n) most += with_length[k];
    } else {
      most = stretches[n];
      for (long k = n; k <= longest; k += n) most += apart[k];
      // Past four records the most of every repeat of one record grows with its length.
      if (n <= 4)
        for (const pa_search_t::repeat_t &r : repeats) most = std::max(most, pa_search_t::repeat_most(r, n));
      else if (widest != nullptr)
        most = std::max(most, pa_search_t::repeat_most(*widest, n));
      for (const pa_search_t::repeat_t *r : longer) most = std::max(most, pa_search_t::repeat_most(*r, n));
      for (const pa_search_t::family_t &f : search.families) most = std::max(most, search.family_most(f, n));
    }
    bound[n] = s_saving(n, most);
    if (bound[n] - 1 > 0) pending.push_back(n);
  }
  std::sort(pending.begin(), pending.end(), [&](long x, long y) { return bound[x] != bound[y] ? bound[x] > bound[y] : x > y; });
  // Small sections gather every length at once. Otherwise the first gather takes the lengths up
  // to the longest of those that could save nearly the most, but not past twice the length
  // wanted, and a later one takes the lengths not gathered yet from half the length wanted up to
  // twice it, or up to the longest that could beat the best item built so far: a gather walks
  // every start, and its pairs are only those of its lengths.
  const bool all_at_once = longest <= pa_gather_all_up_to;
  long first_hi = longest;
  if (!pending.empty() && !all_at_once) {
    first_hi = std::min(64L, longest);  // a floor, within the blocks
    for (long n : pending)
      if (100 * bound[n] >= 97 * bound[pending.front()]) first_hi = std::max(first_hi, n);
  }
  bool first_gather = true;
  auto before = [&](uint32_t x, uint32_t y) {  // item x is abstracted before item y
    const auto &a = dict.items[x], &b = dict.items[y];
    const long sa = s_saving(a.length, a.count), sb = s_saving(b.length, b.count);
    if (sa != sb) return sa > sb;
    if (a.length != b.length) return a.length > b.length;
    return x < y;
  };
  std::vector<uint32_t> heap;  // items built and not yet looked at
  auto heap_less = [&](uint32_t x, uint32_t y) { return before(y, x); };
  pa_length_t one(dict.keys.size());
  // Records of the occurrences replaced so far, as position ranges, and per place whether it
  // is one of them.
  std::map<int, int> taken;
  std::vector<char> covered(dict.keys.size(), 0);
  // The stretches of places not taken, longest first, and the sum of those before each: every
  // live occurrence of an item still to be taken lies within one of them.
  std::vector<long> free_runs, free_before;
  long takes = 0, runs_at = -1;  // items taken; how many when the stretches were found
  auto find_runs = [&]() {
    if (runs_at == takes) return;
    free_runs.clear();
    for (const pa_seq_t &s : dict.seqs) {
      long run = 0;
      for (size_t p = 0; p <= s.recs.size(); ++p) {
        if (p < s.recs.size() && !covered[s.base + p]) {
          ++run;
          continue;
        }
        if (run >= 3) free_runs.push_back(run);
        run = 0;
      }
    }
    std::sort(free_runs.begin(), free_runs.end(), std::greater<long>());
    free_before.assign(1, 0);
    for (long run : free_runs) free_before.push_back(free_before.back() + run);
    runs_at = takes;
  };
  auto longest_free = [&]() {
    find_runs();
    return free_runs.empty() ? 0L : free_runs.front();
  };
  // The most occurrences of n places the stretches hold apart: exact over the longest few, and
  // their sum over n for the rest.
  auto free_most = [&](long n) {
    if (!pa_narrow_bounds) return n > longest_free() ? 0L : static_cast<long>(dict.keys.size());
    find_runs();
    constexpr size_t exact = 64;
    long most = 0;
    size_t k = 0;
    for (; k < free_runs.size() && k < exact && free_runs[k] >= n; ++k) most += free_runs[k] / n;
    if (k == exact) {
      const size_t end = static_cast<size_t>(
          std::partition_point(free_runs.begin(), free_runs.end(), [&](long run) { return run >= n; }) - free_runs.begin());
      most += (free_before[end] - free_before[k]) / n;
    }
    return most;
  };
  auto gather_for = [&](long n, const long *best) {
    long lo = n, hi = n, lo_end = 3, hi_end = longest;
    if (!all_at_once) {
      lo_end = first_gather ? 3 : std::max(3L, n / 2);
      hi_end = std::min(2 * n, first_gather ? first_hi : longest_free());
      if (best != nullptr && !first_gather)
        while (hi_end > n && bound[static_cast<size_t>(hi_end)] < *best) --hi_end;
      hi_end = std::max(n, hi_end);
    }
    while (lo > lo_end && !search.gathered[static_cast<size_t>(lo - 1)]) --lo;
    while (hi < hi_end && !search.gathered[static_cast<size_t>(hi + 1)]) ++hi;
    search.gather(lo, hi);
    first_gather = false;
  };
  bool changed = false;
  // Lengths come most saving first, so those a spent budget leaves out could save less than the
  // bound of every length built; the next pass, over fewer records, has a budget of its own.
  long build_left = static_cast<long>(std::min<size_t>(pa_built_per_record * dict.keys.size() + pa_built_at_least, LONG_MAX));
  const long asked = static_cast<long>(1 + search.repeats.size() + search.families.size() + search.progressions.size());
  // `pending` is a heap of lengths by bound, then longer first. A length whose bound was made
  // before the last item was taken is bounded again by the stretches left and put back.
  auto length_less = [&](long x, long y) { return bound[x] != bound[y] ? bound[x] < bound[y] : x < y; };
  // Per length: the items taken when it was bounded, none before it first comes up.
  std::vector<long> bound_at(static_cast<size_t>(longest) + 1, pa_narrow_bounds ? -1 : 0);
  for (;;) {
    while (!pending.empty()) {
      const long n = pending.front();
      long best = 0;
      if (!heap.empty()) {
        const auto &top = dict.items[heap.front()];
        best = s_saving(top.length, top.count);
        if (bound[n] < best || (bound[n] == best && n < top.length)) break;
      }
      std::pop_heap(pending.begin(), pending.end(), length_less);
      pending.pop_back();
      if (bound_at[static_cast<size_t>(n)] != takes) {
        bound_at[static_cast<size_t>(n)] = takes;
        bound[n] = std::min(bound[n], s_saving(n, pa_narrow_bounds ? std::min(free_most(n), spread.most(static_cast<size_t>(n))) : free_most(n)));
        if (bound[n] - 1 > 0) {
          pending.push_back(n);
          std::push_heap(pending.begin(), pending.end(), length_less);
        }
        continue;
      }
      if (build_left <= 0) {
        pending.clear();
        break;
      }
      if (!search.gathered[static_cast<size_t>(n)]) gather_for(n, heap.empty() ? nullptr : &best);
      const uint32_t made = static_cast<uint32_t>(dict.items.size());
      build_left -= asked;
      search.each_pair(n, [&](uint32_t a, uint32_t b) {
        --build_left;
        one.pair(dict, a, b, n);
      });
      one.finish(dict, n);
      for (uint32_t i = made; i < dict.items.size(); ++i) {
        heap.push_back(i);
        std::push_heap(heap.begin(), heap.end(), heap_less);
      }
    }
    if (heap.empty()) break;
    std::pop_heap(heap.begin(), heap.end(), heap_less);
    const pa_dictionary_t::item_t kept = dict.items[heap.back()];
    heap.pop_back();
    if (s_overlaps_taken(dict, kept, taken)) continue;
    pa_item_t item = dict.whole(kept);
    for (const pa_match_t &m : item.occurrences)
      if (!m.overlapped) taken.emplace(m.from, m.to);
    for (uint32_t o = kept.first; o < kept.first + kept.n; ++o)
      for (uint32_t g = dict.occ[o], end = g + static_cast<uint32_t>(kept.length); g < end; ++g)
        if (covered[g] == 0) {
          covered[g] = 1;
          spread.cover(g);
        }
    ++takes;
    if (dump_procedural_abstraction) s_print_match(item);
    const pa_match_t *first = s_first_live(item);
    VRC_ASSERT(first != nullptr);
    bool transfer = s_ends_in_transfer(first->end);
    pa_block_t *body = nullptr;
    sym_t *proc = s_create_procedure(blocks, last, *first, transfer, body);
    s_replace(item, proc, body, transfer);
    changed = true;
  }
  return changed;
}

// `order` holds the blocks in list order as they were found; the procedures' blocks come after.
void s_convert_branches(const std::vector<pa_block_t *> &blocks, const std::vector<const block_t *> &order,
                        ocode_t **kept) {
  std::vector<ocode_t *> branches;
  for (const pa_block_t *b : blocks) {
    ocode_t *br = b->b.eblock;
    if (is_pseudo_branch(br) && br->data.branch.type == BLOCK_BRANCH) branches.push_back(br);
  }
  opt_label_block_branches(order, branches, kept);
}

}  // namespace

int perform_procedural_abstraction(sym_t *section, ocode_t *first) {
  s_section = section;
  ocode_t *last = first;
  s_block_id = 0;
  ocode_t *kept = nullptr, **kept_end = &kept;
  std::vector<pa_block_t *> blocks = s_calculate_blocks(first, last, kept_end);
  if (blocks.empty()) {
    opt_free_kept_labels(&kept);
    return 0;
  }
  std::vector<const block_t *> order;
  order.reserve(blocks.size());
  for (const pa_block_t *b : blocks) order.push_back(&b->b);
  if (first->pa_key == 0) s_assign_keys(first);
  pa_search_t search(blocks);
  bool changed = s_perform_abstraction(blocks, search, last);
  if (dump_procedural_abstraction) s_print_list("AFTER PROCEDURAL ABSTRACTION", first);
  s_convert_branches(blocks, order, &kept);
  for (pa_block_t *b : blocks) std::free(b);
  return changed ? 1 : 0;
}

void pa_minima_t::build() {
  const uint32_t n = static_cast<uint32_t>(value.size());
  to_end.assign(n, 0);
  from_start.assign(n, 0);
  least.clear();
  const uint32_t pieces = (n + kPiece - 1) / kPiece;
  std::vector<int> whole(pieces);
  for (uint32_t p = 0; p < pieces; ++p) {
    const uint32_t from = p * kPiece, to = std::min(from + kPiece, n);
    int m = INT_MAX;
    for (uint32_t r = from; r < to; ++r) from_start[r] = m = std::min(m, value[r]);
    m = INT_MAX;
    for (uint32_t r = to; r-- > from;) to_end[r] = m = std::min(m, value[r]);
    whole[p] = m;
  }
  least.push_back(std::move(whole));
  for (uint32_t w = 1; 2 * w <= pieces; w *= 2) {
    const std::vector<int> &half = least.back();
    std::vector<int> next(pieces - 2 * w + 1);
    for (size_t p = 0; p < next.size(); ++p) next[p] = std::min(half[p], half[p + w]);
    least.push_back(std::move(next));
  }
}

int pa_minima_t::least_of(uint32_t lo, uint32_t hi) const {
  const uint32_t pl = lo / kPiece, ph = hi / kPiece;
  if (pl == ph) return *std::min_element(value.begin() + lo, value.begin() + hi + 1);
  int m = std::min(to_end[lo], from_start[hi]);
  if (pl + 1 < ph) {
    const int k = 31 - __builtin_clz(ph - pl - 1);
    m = std::min({m, least[k][pl + 1], least[k][ph - (1u << k)]});
  }
  return m;
}

// The rest of from's piece, then whole pieces skipped, then the piece holding it. The skips
// widen from one piece until one holds a value below x, then narrow: most steps end within a
// few pieces, read from the narrow tables near from, and a skip past `to` ends the search.
uint32_t pa_minima_t::first_below(uint32_t from, uint32_t to, int x) const {
  if (from >= to) return to;
  uint32_t i = from;
  if (to_end[from] >= x) {
    const uint32_t pieces = static_cast<uint32_t>(least[0].size());
    const uint32_t past = (to - 1) / kPiece + 1;  // pieces from here on lie past `to`
    uint32_t p = from / kPiece + 1;
    size_t k = 0;
    for (; k < least.size() && p < past && p + (1u << k) <= pieces && least[k][p] >= x; ++k) p += 1u << k;
    while (k-- > 0 && p < past)
      if (p + (1u << k) <= pieces && least[k][p] >= x) p += 1u << k;
    if (p >= past) return to;
    i = p * kPiece;
  }
  while (i < to && value[i] >= x) ++i;
  return i;
}

uint32_t pa_minima_t::after_last_below(uint32_t lo, uint32_t to, int x) const {
  if (to <= lo) return lo;
  uint32_t j = to - 1;
  if (from_start[j] >= x) {
    const uint32_t before = lo / kPiece + 1;  // from lo's piece down, the answer is lo
    uint32_t p = j / kPiece;  // pieces [p, j's piece) hold nothing below x
    size_t k = 0;
    for (; k < least.size() && p >= before && p >= (1u << k) && least[k][p - (1u << k)] >= x; ++k) p -= 1u << k;
    while (k-- > 0 && p >= before)
      if (p >= (1u << k) && least[k][p - (1u << k)] >= x) p -= 1u << k;
    if (p < before) return lo;
    j = p * kPiece - 1;
  }
  for (;; --j) {
    if (value[j] < x) return j + 1;
    if (j == lo) return lo;
  }
}

std::vector<int> pa_suffix_array(const std::vector<int> &text, int classes) {
  std::vector<int> sa(text.size());
  s_sais(text.data(), sa.data(), static_cast<int>(text.size()), classes);
  return sa;
}
