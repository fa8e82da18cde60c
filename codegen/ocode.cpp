#include "codegen/ocode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "codegen/inst.h"
#include "frontend/symtbl.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/pool.h"
#include "target/kqinst.h"

namespace {

ocode_t *s_stamp(ocode_t *oc, int type, long line, const char *file) {
  oc->type = type;
  oc->line = line;
  oc->file = file;
  return oc;
}

ocode_t *s_new(int type, long line, const char *file) { return s_stamp(ocodeCreate(), type, line, file); }

ocode_t *s_literal(int kind, long n, long line, const char *file) {
  ocode_t *oc = s_new(kind, line, file);
  oc->data.branch.type = LITERAL_BRANCH;
  oc->data.branch.data.literal = n;
  return oc;
}

ocode_t *s_symbol(int kind, sym_t *sym, long line, const char *file) {
  ocode_t *oc = s_new(kind, line, file);
  oc->data.branch.type = SYMBOL_BRANCH;
  oc->data.branch.data.sym = sym;
  return oc;
}

ocode_t *s_bit_symbol(ocode_t *oc, sym_t *sym, int off, int a, int b) {
  oc->data.branch.data.src_type = SRC_SYMBOL;
  oc->data.branch.data.src = sym;
  oc->data.branch.data.src_offset = off;
  oc->data.branch.data.access = a;
  oc->data.branch.data.bit = b;
  return oc;
}

// Without extended instructions an indexed operand is a plain access-bank address: it would
// silently read the math registers.
ocode_t *s_bit_idx(ocode_t *oc, int k, int b) {
  VRC_ASSERT(vrc_extended_mode);
  oc->data.branch.data.src_type = SRC_IDX;
  oc->data.branch.data.src_idx = k;
  oc->data.branch.data.bit = b;
  return oc;
}

int s_opcode(const ocode_t *oc) {
  return (oc != nullptr && oc->type == OC_INST && oc->data.inst.ins != nullptr)
             ? oc->data.inst.ins->opcode
             : static_cast<int>(INST_NONE);
}

bool s_counts_as_word(const ocode_t *oc) { return oc->type >= OC_INST && oc->type <= OC_BTFBC; }

const char *s_name(const sym_t *sym) { return (sym != nullptr && sym->name != nullptr) ? sym->name : ""; }

const char *s_label_name(const ocode_t *label) {
  return (label != nullptr && label->data.label.sym != nullptr) ? s_name(label->data.label.sym) : "NULL";
}

// "OC_BRANCH 12", "OC_BZ name", "OC_BC block #3" ...
void s_print_branch(const ocode_t *oc, const char *name, const char *end) {
  const auto &br = oc->data.branch;
  switch (br.type) {
    case LITERAL_BRANCH:
      std::printf("(%4ld): %s %ld%s", oc->line, name, br.data.literal, end);
      break;
    case SYMBOL_BRANCH:
      std::printf("(%4ld): %s %s%s", oc->line, name, s_name(br.data.sym), end);
      break;
    case LABEL_BRANCH:
      std::printf("(%4ld): %s %s%s", oc->line, name, s_label_name(br.data.label), end);
      break;
    case BLOCK_BRANCH:
      std::printf("(%4ld): %s block #%d%s", oc->line, name, br.data.block->number, end);
      break;
    default:
      std::printf("(%4ld): %s xxxx%s", oc->line, name, end);
      break;
  }
}

void s_print_bit_test(const ocode_t *oc, const char *name) {
  const auto &br = oc->data.branch;
  const bool known_target = br.type >= LITERAL_BRANCH && br.type <= BLOCK_BRANCH;
  // The non-extended line names an unknown target kind alone, under its own kind.
  if (!vrc_extended_mode && !known_target) {
    std::printf("(%4ld): %s xxxx", oc->line, name);
    return;
  }
  std::printf("(%4ld): %s ", oc->line, name);
  if (ocode_bit_test_on_slot(oc))
    std::printf("[%d], %d ", br.data.src_idx, br.data.bit);
  else if (!vrc_extended_mode || br.data.src_type == SRC_SYMBOL)
    std::printf("%s+%d, %d, %d ", s_name(br.data.src), br.data.src_offset, br.data.bit, br.data.access);
  switch (br.type) {
    case LITERAL_BRANCH: std::printf("--> %ld", br.data.literal); break;
    case SYMBOL_BRANCH: std::printf("--> %s", s_name(br.data.sym)); break;
    case LABEL_BRANCH: std::printf("--> %s", s_label_name(br.data.label)); break;
    case BLOCK_BRANCH: std::printf("--> block #%d", br.data.block->number); break;
    default: std::printf("(%4ld): OC_BTFBS xxxx", oc->line); break;
  }
}

}  // namespace

// ---- Creation ----------------------------------------------------------------------------------

namespace {
long s_untagged;

// While ends are remembered, a list's head keeps a record of the list from which its end is
// near, and the heads that keep one are listed, to be cleared when the statement ends. A record
// freed meanwhile waits, unlinked, until then, so that its address names no other record; an end
// found unlinked is not trusted, and the list is walked from its head.
constexpr std::size_t kKeptHeads = 4096;
bool s_remember;
std::vector<ocode_t *> s_heads, s_waiting;

void s_note_end(ocode_t *list, ocode_t *end) {
  if (list->near_end == nullptr) s_heads.push_back(list);
  list->near_end = end;
}

// Records lie together, in the order made, each starting a cache line: the passes that walk a
// function's list read its type and links from that one line.
record_pool_t s_records = record_pool_of<ocode_t, kOcodeLine>();
}  // namespace

ocode_t *ocodeCreate() {
  ++s_untagged;
  return static_cast<ocode_t *>(pool_take(s_records));
}

void ocode_free_record(ocode_t *oc) {
  if (oc == nullptr) return;
  if (oc->rule == 0) --s_untagged;
  if (s_remember) {
    oc->prev = oc->next = nullptr;
    s_waiting.push_back(oc);
    return;
  }
  pool_give(s_records, oc);
}

ocode_t *ocodeNop() { return ocodeCreate(); }

ocode_t *ocodeLabel(sym_t *sym, long line, const char *file) {
  ocode_t *oc = s_new(OC_LABEL, line, file);
  oc->data.label.sym = sym;
  if (sym != nullptr) sym->data.label.ocode = oc;
  return oc;
}

ocode_t *ocodeLabelIn(ocode_t *record, long line, const char *file) {
  // Made as ocodeCreate makes a record: zeroed, and counted as untagged.
  if (record->rule != 0) ++s_untagged;
  std::memset(static_cast<void *>(record), 0, sizeof *record);
  return s_stamp(record, OC_LABEL, line, file);
}

ocode_t *ocodeBFunct(sym_t *sym, long line, const char *file) {
  ocode_t *oc = s_new(OC_BFUNCT, line, file);
  oc->locked = 1;
  oc->data.funct.sym = sym;
  sym->data.var.bfunct = oc;
  return oc;
}

ocode_t *ocodeEFunct(sym_t *sym, long line, const char *file) {
  ocode_t *oc = s_new(OC_EFUNCT, line, file);
  oc->locked = 1;
  oc->data.funct.sym = sym;
  return oc;
}

ocode_t *ocodeInst(inst_t *ins, long line, const char *file) {
  ocode_t *oc = s_new(OC_INST, line, file);
  oc->data.inst.ins = ins;
  return oc;
}

ocode_t *ocodeFunction(void *x, long line, const char *file) {
  ocode_t *oc = s_new(OC_FUNCTION, line, file);
  oc->data.function = x;
  return oc;
}

ocode_t *ocodeBranchLiteral(long n, long line, const char *file) { return s_literal(OC_BRANCH, n, line, file); }
ocode_t *ocodeBranchSymbol(sym_t *sym, long line, const char *file) { return s_symbol(OC_BRANCH, sym, line, file); }

ocode_t *ocodeBranchBlock(block_t *block, long line, const char *file) {
  ocode_t *oc = s_new(OC_BRANCH, line, file);
  oc->data.branch.type = BLOCK_BRANCH;
  oc->data.branch.data.block = block;
  return oc;
}

ocode_t *ocodeBLabel(int kind, ocode_t *label, long line, const char *file) {
  ocode_t *oc = s_new(kind, line, file);
  oc->data.branch.type = LABEL_BRANCH;
  oc->data.branch.data.label = label;
  return oc;
}

ocode_t *ocodeBZLiteral(long n, long line, const char *file) { return s_literal(OC_BZ, n, line, file); }
ocode_t *ocodeBZSymbol(sym_t *sym, long line, const char *file) { return s_symbol(OC_BZ, sym, line, file); }
ocode_t *ocodeBNZLiteral(long n, long line, const char *file) { return s_literal(OC_BNZ, n, line, file); }
ocode_t *ocodeBNZSymbol(sym_t *sym, long line, const char *file) { return s_symbol(OC_BNZ, sym, line, file); }
ocode_t *ocodeBCLiteral(long n, long line, const char *file) { return s_literal(OC_BC, n, line, file); }
ocode_t *ocodeBCSymbol(sym_t *sym, long line, const char *file) { return s_symbol(OC_BC, sym, line, file); }
ocode_t *ocodeBNCLiteral(long n, long line, const char *file) { return s_literal(OC_BNC, n, line, file); }
ocode_t *ocodeBNCSymbol(sym_t *sym, long line, const char *file) { return s_symbol(OC_BNC, sym, line, file); }
ocode_t *ocodeBNLiteral(long n, long line, const char *file) { return s_literal(OC_BN, n, line, file); }
ocode_t *ocodeBNSymbol(sym_t *sym, long line, const char *file) { return s_symbol(OC_BN, sym, line, file); }
ocode_t *ocodeBNNLiteral(long n, long line, const char *file) { return s_literal(OC_BNN, n, line, file); }
ocode_t *ocodeBVLiteral(long n, long line, const char *file) { return s_literal(OC_BOV, n, line, file); }
ocode_t *ocodeBNVLiteral(long n, long line, const char *file) { return s_literal(OC_BNOV, n, line, file); }

ocode_t *ocodeBTFBSLiteral(sym_t *sym, int off, int a, int b, long n, long line, const char *file) {
  return s_bit_symbol(s_literal(OC_BTFBS, n, line, file), sym, off, a, b);
}
ocode_t *ocodeBTFBSSymbol(sym_t *sym, int off, int a, int b, sym_t *target, long line,
                          const char *file) {
  return s_bit_symbol(s_symbol(OC_BTFBS, target, line, file), sym, off, a, b);
}
ocode_t *ocodeBTFBSLiteral_idx(int k, int b, long n, long line, const char *file) {
  return s_bit_idx(s_literal(OC_BTFBS, n, line, file), k, b);
}
ocode_t *ocodeBTFBSSymbol_idx(int k, int b, sym_t *target, long line, const char *file) {
  return s_bit_idx(s_symbol(OC_BTFBS, target, line, file), k, b);
}
ocode_t *ocodeBTFBCLiteral(sym_t *sym, int off, int a, int b, long n, long line, const char *file) {
  return s_bit_symbol(s_literal(OC_BTFBC, n, line, file), sym, off, a, b);
}
ocode_t *ocodeBTFBCSymbol(sym_t *sym, int off, int a, int b, sym_t *target, long line,
                          const char *file) {
  return s_bit_symbol(s_symbol(OC_BTFBC, target, line, file), sym, off, a, b);
}
ocode_t *ocodeBTFBCLiteral_idx(int k, int b, long n, long line, const char *file) {
  return s_bit_idx(s_literal(OC_BTFBC, n, line, file), k, b);
}
ocode_t *ocodeBTFBCSymbol_idx(int k, int b, sym_t *target, long line, const char *file) {
  return s_bit_idx(s_symbol(OC_BTFBC, target, line, file), k, b);
}

ocode_t *ocodePushTemps(long line, const char *file) { return s_new(OC_PUSHTEMPS, line, file); }
ocode_t *ocodePopTemps(long line, const char *file) { return s_new(OC_POPTEMPS, line, file); }

// ---- Lists -------------------------------------------------------------------------------------

void ocode_free(ocode_t *oc) {
  if (oc == nullptr) return;
  if (oc->type == OC_INST) inst_free(oc->data.inst.ins);
  ocode_free_record(oc);
}

bool ocode_same_bit_operand(const ocode_t *a, const ocode_t *b) {
  const auto &x = a->data.branch.data, &y = b->data.branch.data;
  if (x.bit != y.bit || ocode_bit_test_on_slot(a) != ocode_bit_test_on_slot(b)) return false;
  if (ocode_bit_test_on_slot(a)) return x.src_idx == y.src_idx;
  return x.src == y.src && x.src_offset == y.src_offset && x.access == y.access;
}

long ocode_untagged() { return s_untagged; }

void ocode_tag(ocode_t *oc, int rule) {
  if (oc->rule == 0 && rule != 0) --s_untagged;
  oc->rule = rule;
}

void ocode_remember_ends(bool on) {
  for (ocode_t *oc : s_heads) oc->near_end = nullptr;
  for (ocode_t *oc : s_waiting) pool_give(s_records, oc);
  s_heads.clear();
  s_waiting.clear();
  // A long statement's lists go with it, not kept for the rest of the compile.
  if (s_heads.capacity() > kKeptHeads) std::vector<ocode_t *>().swap(s_heads);
  s_remember = on;
}

ocode_t *ocode_last(ocode_t *list) {
  if (list == nullptr) return nullptr;
  ocode_t *known = list->near_end;
  // An end still linked after a record lies in the list it was found in: while a statement is
  // selected, records leave a list only to be freed, or in whole runs moved within it.
  ocode_t *last = known != nullptr && (known == list || known->prev != nullptr) ? known : list;
  while (last->next != nullptr) last = last->next;
  if (s_remember) s_note_end(list, last);
  return last;
}

void ocode_ends_at(ocode_t *list, ocode_t *last) {
  if (s_remember && list != nullptr) s_note_end(list, last);
}

void ocode_ends_near(ocode_t *list, ocode_t *end) {
  VRC_ASSERT(!s_remember && list != nullptr);
  list->near_end = end;
}

void ocode_joined(ocode_t *list, ocode_t *tail) {
  if (!s_remember) return;
  s_note_end(list, tail->near_end != nullptr ? tail->near_end : tail);
}

int ocode_enumerate(ocode_t *list) {
  int n = 0;
  for (ocode_t *oc = list; oc != nullptr; oc = oc->next) {
    ocode_fetch_ahead(oc);
    VRC_ASSERT(oc->prev == nullptr || oc->prev->next == oc);
    VRC_ASSERT(oc->next == nullptr || oc->next->prev == oc);
    oc->index = n++;
  }
  return n;
}

namespace {
// Places of one kind of record, ascending, each with the list position of what it holds now.
template <typename T>
using places_t = std::vector<std::pair<T *, size_t>>;

// A list with a jump in fewer than one step of this many stays as it is: the exchanges would cost
// its walks more than the jumps do. A step ahead within a few pages is no jump.
constexpr size_t kJumpsTolerated = 32;
constexpr uintptr_t kNearRecords = 4096;
// Records fetched this many list positions or moves ahead of the one at hand.
constexpr size_t kAhead = 16;

// The list position of what a place holds; the count of places when it is none of them.
template <typename T>
size_t s_position(const places_t<T> &places, const T *record) {
  auto it = std::lower_bound(places.begin(), places.end(), std::make_pair(const_cast<T *>(record), size_t{0}));
  return it != places.end() && it->first == record ? it->second : places.size();
}

// Moves into place k what list position k holds, cycle by cycle: each place takes the record
// of the place holding its list position. A long list's cycles jump all over memory, so the
// cycles are listed first, through a small table, and then the records a few steps ahead are
// fetched while the one at hand moves.
template <typename T>
void s_move_into_order(places_t<T> &places) {
  static_assert(std::is_trivially_copyable_v<T>, "records move as bytes");
  const size_t n = places.size();
  VRC_ASSERT(n < UINT32_MAX);
  std::vector<uint32_t> from(n);  // per place: the place holding its list position
  for (size_t k = 0; k < n; ++k) from[places[k].second] = static_cast<uint32_t>(k);
  // The places of every cycle of two or more, in the order they take their records; each
  // cycle's first place is noted by its count.
  std::vector<T *> moves;
  std::vector<size_t> cycles;
  moves.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    if (from[k] == k) continue;
    const size_t first = moves.size();
    for (size_t at = k; from[at] != at;) {
      moves.push_back(places[at].first);
      const size_t next = from[at];
      from[at] = static_cast<uint32_t>(at);
      at = next;
    }
    cycles.push_back(moves.size() - first);
  }
  auto fetch = [&](size_t i) {
    if (i < moves.size())
      for (size_t b = 0; b < sizeof(T); b += 64) __builtin_prefetch(reinterpret_cast<const char *>(moves[i]) + b, 1);
  };
  for (size_t i = 0; i < kAhead; ++i) fetch(i);
  alignas(T) unsigned char spare[sizeof(T)];
  size_t i = 0;
  for (size_t count : cycles) {
    std::memcpy(spare, moves[i], sizeof(T));
    for (size_t last = i + count - 1; i < last; ++i) {
      fetch(i + kAhead);
      std::memcpy(static_cast<void *>(moves[i]), moves[i + 1], sizeof(T));
    }
    fetch(i + kAhead);
    std::memcpy(static_cast<void *>(moves[i++]), spare, sizeof(T));
  }
  for (size_t k = 0; k < n; ++k) places[k].second = k;
}
}  // namespace

ocode_t *ocode_lay_in_order(ocode_t *list, ocode_t **tail) {
  std::vector<ocode_t *> order;
  size_t jumps = 0;  // steps back, or far ahead, from one record to the next
  for (ocode_t *oc = list; oc != nullptr; oc = oc->next) {
    ocode_fetch_ahead(oc);
    order.push_back(oc);
    const uintptr_t here = reinterpret_cast<uintptr_t>(oc), next = reinterpret_cast<uintptr_t>(oc->next);
    if (oc->next != nullptr && (next < here || next - here > kNearRecords)) ++jumps;
  }
  const size_t n = order.size();
  if (jumps <= n / kJumpsTolerated) return list;
  places_t<ocode_t> places(n);
  for (size_t i = 0; i < n; ++i) places[i] = {order[i], i};
  std::sort(places.begin(), places.end());
  // Label branches to a record of the list, by list positions; the symbols are set at once, to
  // the place where their record goes. The records are read by list position, a few ahead
  // fetched, not by following the links.
  std::vector<std::pair<size_t, size_t>> targets;
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(order[i + kAhead]);
    ocode_t *oc = order[i];
    if (is_pseudo_branch(oc) && oc->data.branch.type == LABEL_BRANCH) {
      const size_t t = s_position(places, oc->data.branch.data.label);
      if (t < n) targets.emplace_back(i, t);
    }
    sym_t *label = oc->type == OC_LABEL ? oc->data.label.sym : nullptr;
    if (label != nullptr && label->data.label.ocode == oc) label->data.label.ocode = places[i].first;
    sym_t *function = oc->type == OC_BFUNCT ? oc->data.funct.sym : nullptr;
    if (function != nullptr && function->data.var.bfunct == oc) function->data.var.bfunct = places[i].first;
  }
  const size_t tail_at = tail != nullptr && *tail != nullptr ? s_position(places, *tail) : n;
  std::vector<ocode_t *>().swap(order);
  s_move_into_order(places);
  for (size_t k = 0; k < n; ++k) {
    places[k].first->prev = k > 0 ? places[k - 1].first : nullptr;
    places[k].first->next = k + 1 < n ? places[k + 1].first : nullptr;
  }
  for (const auto &[from, to] : targets) places[from].first->data.branch.data.label = places[to].first;
  if (tail_at < n) *tail = places[tail_at].first;

  // The instructions likewise, which the walks read beside their records. Records that share
  // one (none do before the optimizer) keep them where they are.
  places_t<inst_t> insts;
  insts.reserve(n);
  for (const auto &place : places)
    if (place.first->type == OC_INST && place.first->data.inst.ins != nullptr)
      insts.emplace_back(place.first->data.inst.ins, insts.size());
  std::sort(insts.begin(), insts.end());
  for (size_t k = 1; k < insts.size(); ++k)
    if (insts[k].first == insts[k - 1].first) return places[0].first;
  size_t m = 0;
  for (const auto &place : places)
    if (place.first->type == OC_INST && place.first->data.inst.ins != nullptr)
      place.first->data.inst.ins = insts[m++].first;
  s_move_into_order(insts);
  return places[0].first;
}

ocode_t *ocode_literal_target(ocode_t *from, long n) {
  VRC_ASSERT(from != nullptr);
  if (n == 0) return from;
  const bool forward = n > 0;
  const long wanted = forward ? n : -n;
  long counted = 0;
  for (ocode_t *oc = from;; oc = forward ? oc->next : oc->prev) {
    // Literal targets never leave their function.
    VRC_ASSERT(oc != nullptr);
    VRC_ASSERT(forward ? oc->type != OC_EFUNCT : oc->type != OC_BFUNCT);
    if (s_counts_as_word(oc) && ++counted == wanted) {
      ocode_t *target = forward ? oc->next : oc->prev;
      VRC_ASSERT(target != nullptr);
      return target;
    }
  }
}

// ---- Record classes ----------------------------------------------------------------------------

namespace {

bool s_is_skip_opcode(int opcode) {
  switch (opcode) {
    case INST_TSTFSZ: case INST_CPFSLT: case INST_CPFSGT: case INST_CPFSEQ: case INST_BTFSC:
    case INST_BTFSS: case INST_DECFSZ: case INST_DCFSNZ: case INST_INFSNZ: case INST_INCFSZ:
      return true;
    default:
      return false;
  }
}

bool s_is_conditional_branch_opcode(int opcode) {
  switch (opcode) {
    case INST_BC: case INST_BN: case INST_BNC: case INST_BNN: case INST_BNOV: case INST_BNZ:
    case INST_BOV: case INST_BZ:
      return true;
    default:
      return false;
  }
}

}  // namespace

int is_skip_conditional(const ocode_t *oc) { return s_is_skip_opcode(s_opcode(oc)); }

int is_return(const ocode_t *oc) {
  switch (s_opcode(oc)) {
    case INST_RETURN: case INST_RETFIE: case INST_RETLW: case INST_RESET:
      return 1;
    case INST_ADDULNK: case INST_SUBULNK:
      return vrc_extended_mode;
    default:
      return 0;
  }
}

int is_call(const ocode_t *oc) { return s_opcode(oc) == INST_CALL; }
int is_rcall(const ocode_t *oc) { return s_opcode(oc) == INST_RCALL; }
int is_callw(const ocode_t *oc) { return s_opcode(oc) == INST_CALLW; }

int is_unconditional_branch(const ocode_t *oc) {
  if (oc == nullptr) return 0;
  if (oc->type == OC_BRANCH) return 1;
  const int op = s_opcode(oc);
  return op == INST_BRA || op == INST_GOTO;
}

int is_conditional_branch(const ocode_t *oc) {
  if (oc == nullptr) return 0;
  if (oc->type >= OC_BZ && oc->type <= OC_BTFBC) return 1;
  return s_is_conditional_branch_opcode(s_opcode(oc));
}

int is_branch(const ocode_t *oc) {
  if (oc == nullptr) return 0;
  if (is_pseudo_branch(oc)) return 1;
  // Only an instruction record is left: one opcode test.
  const int opcode = s_opcode(oc);
  return s_is_conditional_branch_opcode(opcode) || opcode == INST_BRA || opcode == INST_GOTO ||
         s_is_skip_opcode(opcode) || opcode == INST_RESET;
}

// ---- Listing -----------------------------------------------------------------------------------

int printOcode(const ocode_t *oc, int newline) {
  int result = 0;
  switch (oc->type) {
    case OC_NOP:
      std::printf("(%4ld): OC_NOP", oc->line);
      break;
    case OC_LABEL:
      if (oc->data.label.sym != nullptr)
        std::printf("(%4ld): OC_LABEL: %s", oc->line, s_name(oc->data.label.sym));
      else
        std::printf("(%4ld): OC_LABEL", oc->line);
      break;
    case OC_BFUNCT:
      std::printf("(%4ld): OC_BFUNCT: %s", oc->line, s_name(oc->data.funct.sym));
      break;
    case OC_EFUNCT:
      std::printf("(%4ld): OC_EFUNCT: %s", oc->line, s_name(oc->data.funct.sym));
      break;
    case OC_INST:
      std::printf("(%4ld): %-25s", oc->line, inst_print(oc->data.inst.ins));
      result = 1;
      break;
    case OC_BRANCH: s_print_branch(oc, "OC_BRANCH", ""); result = 1; break;
    case OC_BZ: s_print_branch(oc, "OC_BZ", ""); result = 1; break;
    case OC_BNZ: s_print_branch(oc, "OC_BNZ", ""); result = 1; break;
    case OC_BC: s_print_branch(oc, "OC_BC", ""); result = 1; break;
    case OC_BNC: s_print_branch(oc, "OC_BNC", ""); result = 1; break;
    case OC_BOV: s_print_branch(oc, "OC_BOV", ""); result = 1; break;
    case OC_BNOV: s_print_branch(oc, "OC_BNOV", ""); result = 1; break;
    // These two end their own line as well; the listing shows the extra one.
    case OC_BN: s_print_branch(oc, "OC_BN", "\n"); result = 1; break;
    case OC_BNN: s_print_branch(oc, "OC_BNN", "\n"); result = 1; break;
    case OC_BTFBS: s_print_bit_test(oc, "OC_BTFBS"); result = 1; break;
    case OC_BTFBC: s_print_bit_test(oc, "OC_BTFBC"); result = 1; break;
    case OC_FUNCTION:
    case OC_PUSHTEMPS:
    case OC_POPTEMPS:
      _assert("printable output-code kind", __FILE__, __LINE__);
    default:
      break;
  }
  if (newline) std::printf("\n");
  return result;
}
