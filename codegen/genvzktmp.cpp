#include "codegen/genvzktmp.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "frontend/symtbl.h"
#include "object/coffutil.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/mode.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "target/kqproc.h"
#include "translate/pcodell.h"

namespace {

// The non-extended program's temporaries are near: their sections lie in the access bank.
constexpr int TMP_ACCESS = vrc_extended_mode ? 0 : 1;

sym_t *s_main_tmp_sym = nullptr;
sym_t *s_int_tmp_sym = nullptr;
unsigned s_main_tmp_next_off = 0;
unsigned s_int_tmp_next_off = 0;
unsigned s_main_tmp_scn_sz = 0;
unsigned s_int_tmp_scn_sz = 0;
unsigned char s_in_int = 0;

// One bit per byte offset of the current area.
constexpr unsigned LIVE_WORDS = 129;
constexpr unsigned LIVE_OFFSETS = LIVE_WORDS * 32;
using live_set_t = std::array<uint32_t, LIVE_WORDS>;

live_set_t s_live;
// The sets taken at restore markers whose save markers the backward scan has not reached yet.
// It grows as deep as calls nest in argument lists.
std::vector<live_set_t> s_popped_temps;

unsigned &s_next_off() { return s_in_int ? s_int_tmp_next_off : s_main_tmp_next_off; }
unsigned &s_scn_sz() { return s_in_int ? s_int_tmp_scn_sz : s_main_tmp_scn_sz; }

unsigned s_checked_offset(int off) {
  const unsigned u = static_cast<unsigned>(off);
  if (u >= LIVE_OFFSETS) {
    // Fatal whatever the error count: the statement cannot be completed.
    try {
      post_error(1511);
    } catch (const compile_abort &) {
    }
    std::exit(1);
  }
  return u;
}

void s_set_live(int off) {
  const unsigned u = s_checked_offset(off);
  s_live[u / 32] |= 1u << (u % 32);
}

void s_clear_live(int off) {
  const unsigned u = s_checked_offset(off);
  s_live[u / 32] &= ~(1u << (u % 32));
}

bool s_is_live(const live_set_t &live, unsigned off) { return (live[off / 32] >> (off % 32)) & 1u; }

// The temporaries of the statement being selected, in the order they were taken.
struct chunk_t {
  unsigned off, size;
};
std::vector<chunk_t> s_chunks;

// A statement whose temporaries take more than this reuses the bytes of those whose values are
// spent; below it each keeps its own, as laid out.
constexpr unsigned kReuseBound = 32;
// What a statement may take before reuse: reuse must bring it within the scan's reach.
constexpr unsigned kMaxStatementTemps = 1u << 26;

// ---- Units: an instruction and its second word are stepped over together ----------------------

bool s_is_word2(const ocode_t *oc) {
  return oc != nullptr && oc->type == OC_INST && oc->data.inst.ins->opcode == INST_WORD2;
}

bool s_is_two_word(const ocode_t *oc) {
  return oc != nullptr && oc->type == OC_INST &&
         hasWord2(static_cast<uint16_t>(oc->data.inst.ins->opcode), getInstSet(GetProcessor()));
}

// A second word written in in-line assembly belongs to the record before it only when that is
// a two-word instruction; the user may have written a stray one.
ocode_t *s_next_unit(ocode_t *oc) {
  ocode_t *next = oc->next;
  if (oc->type == OC_INST && s_is_word2(next) &&
      (!next->data.inst.ins->inline_asm || s_is_two_word(oc)))
    return next->next;
  return next;
}

ocode_t *s_prev_unit(ocode_t *oc) {
  ocode_t *prev = oc->prev;
  if (!s_is_word2(prev)) return prev;
  if (!prev->data.inst.ins->inline_asm) {
    VRC_ASSERT(s_is_two_word(prev->prev));
    return prev->prev;
  }
  return s_is_two_word(prev->prev) ? prev->prev : prev;
}

// ---- Liveness ----------------------------------------------------------------------------------

struct byte_ref_t {
  sym_t *sym = nullptr;  // none unless the operand is symbolic
  int off = 0;
};

byte_ref_t s_ref(const inst_operand_t &op) {
  byte_ref_t r;
  if (op.type == SYMBOL_OP) {
    r.sym = op.data.symbol.sym;
    r.off = op.offset;
  }
  return r;
}

// Only whole-byte writes (CLRF, SETF, MOVWF, MOVFF) end a temporary's life; every other
// instruction naming it counts as a use.
void s_source_and_destination(const ocode_t *oc, byte_ref_t *src, byte_ref_t *dst) {
  VRC_ASSERT(oc->type == OC_INST);
  const inst_t *ins = oc->data.inst.ins;
  switch (ins->opcode) {
    case INST_LFSR:
      *src = s_ref(ins->operand[1]);
      break;
    case INST_CLRF:
    case INST_SETF:
    case INST_MOVWF:
      *dst = s_ref(ins->operand[0]);
      break;
    case INST_MOVFF:
      *src = s_ref(ins->operand[0]);
      VRC_ASSERT(oc->next != nullptr && oc->next->type == OC_INST);
      *dst = s_ref(oc->next->data.inst.ins->operand[0]);
      break;
    default:
      *src = s_ref(ins->operand[0]);
      break;
  }
}

void s_track(const ocode_t *oc, const sym_t *tmp) {
  byte_ref_t src, dst;
  s_source_and_destination(oc, &src, &dst);
  if (dst.sym != nullptr && dst.sym == tmp) s_clear_live(dst.off);
  if (src.sym != nullptr && src.sym == tmp) s_set_live(src.off);
}

ocode_t *s_save_sequence(const live_set_t &live, sym_t *tmp, long line, const char *file) {
  ovzk_code_t a(line, file);
  for (unsigned k = 0; k < LIVE_OFFSETS; ++k)
    if (s_is_live(live, k)) a.movff(tmp, static_cast<int>(k), POSTINC1sym, 0);
  return a.head;
}

// Pops in the reverse order of the pushes.
ocode_t *s_restore_sequence(const live_set_t &live, sym_t *tmp, long line, const char *file) {
  ovzk_code_t a(line, file);
  for (unsigned k = LIVE_OFFSETS; k-- > 0;) {
    if (!s_is_live(live, k)) continue;
    a.movf(POSTDEC1sym, 0, DEST_F);
    a.movff(INDF1sym, 0, tmp, static_cast<int>(k));
  }
  return a.head;
}

// The set to restore at a restore marker: what is live after it, less the temporaries that the
// code between the transfer and the marker writes (a call's aggregate result, copied out while
// the call block is still reserved), which restoring would overwrite. The transfer is a CALL,
// a CALLW, or the RCALL into the trampoline of a call through a pointer without CALLW; the
// drop of the block on a stack of several banks branches.
live_set_t s_restored_set(ocode_t *marker, const sym_t *tmp) {
  live_set_t kept = s_live;
  for (ocode_t *oc = s_prev_unit(marker); oc != nullptr; oc = s_prev_unit(oc)) {
    if (oc->type == OC_PUSHTEMPS || oc->type == OC_POPTEMPS) break;
    if (oc->type != OC_INST) continue;
    const int op = oc->data.inst.ins->opcode;
    if (op == INST_CALL || op == INST_CALLW || op == INST_RCALL) return kept;
    byte_ref_t src, dst;
    s_source_and_destination(oc, &src, &dst);
    if (dst.sym != nullptr && dst.sym == tmp) {
      const unsigned u = s_checked_offset(dst.off);
      kept[u / 32] &= ~(1u << (u % 32));
    }
  }
  return s_live;
}

// Links `seq` (possibly empty) in the marker's place and frees the marker.
void s_replace(ocode_t **head, ocode_t *marker, ocode_t *seq) {
  ocode_t *before = marker->prev;
  ocode_t *after = marker->next;
  ocode_t *first = after;
  ocode_t *last = before;
  if (seq != nullptr) {
    first = seq;
    last = seq;
    while (last->next != nullptr) last = last->next;
    seq->prev = before;
    last->next = after;
  }
  if (before != nullptr)
    before->next = first;
  else
    *head = first;
  if (after != nullptr) after->prev = last;
  ocode_free(marker);
}

// Like every variable this file places, an area names its section: the optimizer's bank
// tracking reads it.
void s_name_section(sym_t *sym, const char *section) {
  std::free(sym->data.var.section_name);
  sym->data.var.section_name = checked_strdup(section);
  sym->data.var.locate |= SYM_LOCATE_SECTION;
}

}  // namespace

// ---- Areas -------------------------------------------------------------------------------------

void tmp_enter_main() {
  s_in_int = 0;
  s_main_tmp_next_off = 0;
  s_main_tmp_scn_sz = 0;
  s_main_tmp_sym = sym_temp_symbol(0);
}

void tmp_exit_main() {
  VRC_ASSERT(s_main_tmp_sym != nullptr);
  if (s_main_tmp_scn_sz == 0) return;
  s_main_tmp_sym->data.var.type->data.array.count = s_main_tmp_scn_sz;
  sym_enter_section(UDATA_SECTION, ".tmpdata", 0, 1, TMP_ACCESS, 0, 0);
  s_name_section(s_main_tmp_sym, ".tmpdata");
  sym_declare_symbol(s_main_tmp_sym, 1, 0, "");
}

sym_t *tmp_enter_int() {
  s_in_int = 1;
  s_int_tmp_next_off = 0;
  s_int_tmp_scn_sz = 0;
  s_int_tmp_sym = sym_temp_symbol(0);
  return s_int_tmp_sym;
}

void tmp_exit_int(const char *sname) {
  VRC_ASSERT(sname != nullptr);
  VRC_ASSERT(s_int_tmp_sym != nullptr);
  if (s_int_tmp_scn_sz != 0) {
    s_int_tmp_sym->data.var.type->data.array.count = s_int_tmp_scn_sz;
    sym_enter_section(UDATA_SECTION, sname, 0, 0, TMP_ACCESS, 0, 0);
    s_name_section(s_int_tmp_sym, sname);
    sym_declare_symbol(s_int_tmp_sym, 1, 0, "");
  }
  // An unused symbol is simply dropped: it was never declared.
  s_int_tmp_sym = nullptr;
  s_in_int = 0;
}

int tmp_in_int() { return s_in_int; }

sym_t *tmp_get_sym() { return s_in_int ? s_int_tmp_sym : s_main_tmp_sym; }

unsigned tmp_alloc(unsigned n) {
  unsigned &next = s_next_off();
  // Past what reuse could bring back within reach, the statement ends here, before the rest of
  // its code is made.
  if (next + n > kMaxStatementTemps) s_checked_offset(static_cast<int>(LIVE_OFFSETS));
  const unsigned off = next;
  if (n > 0) s_chunks.push_back({off, n});
  next += n;
  return off;
}

unsigned tmp_taken() { return s_next_off(); }

unsigned tmp_clear() {
  unsigned &next = s_next_off();
  unsigned &size = s_scn_sz();
  if (next > size) size = next;
  next = 0;
  s_chunks.clear();
  return size;
}

// ---- Reuse within a statement ----------------------------------------------------------------

namespace {

// Where a temporary is named in a statement's code, as positions in its list.
struct chunk_use_t {
  long first = -1, last = -1;
  bool pinned = false;  // its address is taken: it keeps a place of its own for the statement
  unsigned place = 0;
};

// An operand that names the area: its byte, or its address (LFSR, MOVLW of its low byte, ...).
bool s_names_area(const inst_operand_t &op, const sym_t *tmp) {
  return op.type == SYMBOL_OP && op.data.symbol.sym == tmp;
}

bool s_takes_address(const ocode_t *oc, const inst_operand_t &op) {
  switch (oc->data.inst.ins->opcode) {
    // A bank selection names the byte it selects for.
    case INST_MOVLB:
      return false;
    case INST_LFSR:
    case INST_MOVLW:
    case INST_ADDLW:
    case INST_ANDLW:
    case INST_IORLW:
    case INST_XORLW:
    case INST_SUBLW:
    case INST_MULLW:
    case INST_RETLW:
    case INST_PUSHL:
      return true;
    default:
      // A file operand is relocated by its low byte (CLRF, SETF, BSF, ...): that names the byte.
      switch (op.reloc_type) {
        case REL_HIGH:
        case REL_UPPER:
        case REL_LFSR1:
        case REL_LFSR2:
          return true;
        default:
          return false;
      }
  }
}

// The label a record jumps or calls to, as the key the statement's labels are listed under.
const void *s_target(const ocode_t *oc) {
  if (is_pseudo_branch(oc)) {
    if (oc->data.branch.type == LABEL_BRANCH) return oc->data.branch.data.label;
    if (oc->data.branch.type == SYMBOL_BRANCH) return oc->data.branch.data.sym;
    return nullptr;
  }
  if (oc->type == OC_INST) {
    const inst_operand_t &op = oc->data.inst.ins->operand[0];
    if (op.type == SYMBOL_OP) return op.data.symbol.sym;
  }
  return nullptr;
}

bool s_is_rcall(const ocode_t *oc) { return oc->type == OC_INST && oc->data.inst.ins->opcode == INST_RCALL; }

// Ranges of positions that run more than once (a loop: a jump back), or out of their order (a
// subroutine of the statement's own, called before the code between the call and it), merged
// where they overlap; a temporary named inside one is live through all of it.
std::vector<std::pair<long, long>> s_repeated_ranges(ocode_t *list, long count) {
  std::unordered_map<const void *, long> labels;
  long pos = 0;
  for (ocode_t *oc = list; oc != nullptr; oc = oc->next, ++pos)
    if (oc->type == OC_LABEL) {
      labels[oc] = pos;
      if (oc->data.label.sym != nullptr) labels[oc->data.label.sym] = pos;
    }
  std::vector<std::pair<long, long>> ranges;
  if (labels.empty()) return ranges;
  pos = 0;
  for (ocode_t *oc = list; oc != nullptr; oc = oc->next, ++pos) {
    const void *target = s_target(oc);
    if (target == nullptr) continue;
    const auto at = labels.find(target);
    if (at == labels.end()) continue;
    if (at->second < pos)
      ranges.push_back({at->second, pos});
    else if (s_is_rcall(oc))
      ranges.push_back({pos, count - 1});
  }
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<long, long>> merged;
  for (const auto &r : ranges)
    if (!merged.empty() && r.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, r.second);
    else
      merged.push_back(r);
  return merged;
}

// Widens [first, last] to the whole of any repeated range it reaches into.
void s_cover_repeats(chunk_use_t &u, const std::vector<std::pair<long, long>> &ranges) {
  const auto containing = [&](long at) -> const std::pair<long, long> * {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(at, LONG_MAX));
    if (it == ranges.begin()) return nullptr;
    --it;
    return it->second >= at ? &*it : nullptr;
  };
  if (const auto *r = containing(u.first)) u.first = r->first;
  if (const auto *r = containing(u.last)) u.last = r->second;
}

// The area is one data section, which a linker keeps inside one bank: a statement that holds
// more at once could not be linked, or would have a value split across two banks.
void s_check_bank(const pcodell_t *statement, unsigned used) {
  if (used > kStatementBankBytes)
    tmp_post_past_one_bank(statement,
                           "statement needs %ld bytes of temporaries at once, more than one bank (%ld): break it into "
                           "simpler statements",
                           used);
}

// Places the temporaries lowest first, each where no temporary live at the same time lies;
// returns the bytes the statement then needs.
unsigned s_place(std::vector<chunk_use_t> &uses) {
  std::vector<size_t> order;
  for (size_t i = 0; i < uses.size(); ++i)
    if (uses[i].first >= 0) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return uses[a].first < uses[b].first; });
  // Live temporaries by the position of their last use; free bytes as runs by offset.
  std::priority_queue<std::pair<long, size_t>, std::vector<std::pair<long, size_t>>, std::greater<>> live;
  std::map<unsigned, unsigned> free_runs;
  unsigned top = 0;
  const auto give_back = [&](unsigned off, unsigned n) {
    auto next = free_runs.lower_bound(off);
    if (next != free_runs.end() && next->first == off + n) {
      n += next->second;
      next = free_runs.erase(next);
    }
    if (next != free_runs.begin()) {
      auto prev = std::prev(next);
      if (prev->first + prev->second == off) {
        prev->second += n;
        return;
      }
    }
    free_runs[off] = n;
  };
  for (size_t i : order) {
    chunk_use_t &u = uses[i];
    while (!live.empty() && live.top().first < u.first) {
      const size_t done = live.top().second;
      live.pop();
      give_back(uses[done].place, s_chunks[done].size);
    }
    const unsigned n = s_chunks[i].size;
    auto run = free_runs.begin();
    while (run != free_runs.end() && run->second < n) ++run;
    if (run != free_runs.end()) {
      u.place = run->first;
      const unsigned left = run->second - n;
      free_runs.erase(run);
      if (left > 0) free_runs[u.place + n] = left;
    } else {
      // The run ending at the top grows.
      unsigned at = top;
      if (!free_runs.empty()) {
        auto last = std::prev(free_runs.end());
        if (last->first + last->second == top) {
          at = last->first;
          free_runs.erase(last);
        }
      }
      u.place = at;
      top = at + n;
    }
    live.push({u.last, i});
  }
  return top;
}

}  // namespace

ocode_t *tmp_reuse(ocode_t *list, const pcodell_t *statement) {
  unsigned &next = s_next_off();
  if (next <= kReuseBound || list == nullptr) return list;
  sym_t *tmp = tmp_get_sym();
  // The temporary each byte of the area belongs to.
  std::vector<unsigned> owner(next, 0);
  for (unsigned c = 0; c < s_chunks.size(); ++c)
    for (unsigned k = 0; k < s_chunks[c].size; ++k) owner[s_chunks[c].off + k] = c;
  std::vector<chunk_use_t> uses(s_chunks.size());
  // Each place that names the area, to be rewritten once the temporaries are placed.
  std::vector<int *> offsets;
  std::vector<unsigned> named;
  long pos = 0;
  bool sound = true;
  const auto note = [&](int *off, bool address) {
    if (*off < 0 || static_cast<unsigned>(*off) >= next) {
      sound = false;
      return;
    }
    const unsigned c = owner[static_cast<unsigned>(*off)];
    chunk_use_t &u = uses[c];
    if (u.first < 0) u.first = pos;
    u.last = pos;
    if (address) u.pinned = true;
    offsets.push_back(off);
    named.push_back(c);
  };
  for (ocode_t *oc = list; oc != nullptr && sound; oc = oc->next, ++pos) {
    if (oc->type == OC_INST) {
      inst_t *ins = oc->data.inst.ins;
      for (inst_operand_t &op : ins->operand)
        if (s_names_area(op, tmp)) note(&op.offset, s_takes_address(oc, op));
    } else if ((oc->type == OC_BTFBS || oc->type == OC_BTFBC) && !ocode_bit_test_on_slot(oc) &&
               oc->data.branch.data.src == tmp) {
      note(&oc->data.branch.data.src_offset, false);
    }
  }
  if (!sound) {
    s_check_bank(statement, next);
    return list;
  }
  const std::vector<std::pair<long, long>> ranges = s_repeated_ranges(list, pos);
  for (chunk_use_t &u : uses) {
    if (u.first < 0) continue;
    if (u.pinned) {
      u.first = 0;
      u.last = pos;
    } else if (!ranges.empty()) {
      s_cover_repeats(u, ranges);
    }
  }
  const unsigned used = s_place(uses);
  for (size_t i = 0; i < offsets.size(); ++i) {
    const unsigned c = named[i];
    *offsets[i] = static_cast<int>(uses[c].place + (static_cast<unsigned>(*offsets[i]) - s_chunks[c].off));
  }
  next = used;
  s_checked_offset(used == 0 ? 0 : static_cast<int>(used - 1));
  s_check_bank(statement, used);
  return list;
}

void tmp_post_past_one_bank(const pcodell_t *statement, const char *format, long bytes) {
  char text[160];
  std::snprintf(text, sizeof text, format, bytes, kStatementBankBytes);
  // Selection runs once the whole file is read: the current line is long past the statement.
  const char *file = nullptr;
  const long line = statement != nullptr ? pcodell_first_line(statement, &file) : 0;
  if (line > 0)
    post_error_at(file, line, 1000, text);
  else
    post_error(1000, text);
}

// ---- Saving around calls -----------------------------------------------------------------------

ocode_t *tmp_save_and_restore(ocode_t *list) {
  s_live.fill(0);
  s_popped_temps.clear();
  if (list == nullptr) return nullptr;

  sym_t *tmp = tmp_get_sym();
  ocode_t *head = list;
  ocode_t *oc = list;
  for (ocode_t *next = s_next_unit(oc); next != nullptr; next = s_next_unit(oc)) oc = next;

  // Backwards, so that the set at each marker is what is live after it.
  while (oc != nullptr) {
    ocode_t *prev = s_prev_unit(oc);
    switch (oc->type) {
      case OC_INST:
        s_track(oc, tmp);
        break;
      case OC_POPTEMPS: {
        const live_set_t restored = s_restored_set(oc, tmp);
        s_popped_temps.push_back(restored);
        s_replace(&head, oc, s_restore_sequence(restored, tmp, oc->line, oc->file));
        break;
      }
      case OC_PUSHTEMPS: {
        VRC_ASSERT(!s_popped_temps.empty());
        const live_set_t live = s_popped_temps.back();
        s_popped_temps.pop_back();
        s_replace(&head, oc, s_save_sequence(live, tmp, oc->line, oc->file));
        break;
      }
      default:
        break;
    }
    oc = prev;
  }
  return head;
}

void tmp_reset() {
  s_main_tmp_sym = s_int_tmp_sym = nullptr;
  s_main_tmp_next_off = s_int_tmp_next_off = 0;
  s_main_tmp_scn_sz = s_int_tmp_scn_sz = 0;
  s_in_int = 0;
  s_popped_temps.clear();
  s_chunks.clear();
}
