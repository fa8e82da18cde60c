#include "selector/reducer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codegen/genvzk-call.h"
#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "frontend/symtbl.h"
#include "selector/attrib.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/pool.h"
#include "support/state.h"
#include "translate/pcodell.h"
#include "translate/trnlayer.h"

namespace {
std::vector<attrib_t> s_attrib_records(sATTRIBSTACKSIZE + sATTRIBSTACKSPARE);
}  // namespace

attrib_t *s_attrib_stack = s_attrib_records.data();
attrib_t *s_attrib_stack_tos = s_attrib_stack;

namespace {
ocode_t *s_statement_end = nullptr;  // the last record of the statement selected last

// Pushes a record and returns its index, growing the stack first when the kids' records that
// actions write before pushing them would not fit.
[[gnu::noinline]] long s_push() {
  long own = s_attrib_stack_tos - s_attrib_stack;
  if (static_cast<size_t>(own + 1 + sATTRIBSTACKSPARE) > s_attrib_records.size()) {
    s_attrib_records.resize(s_attrib_records.size() * 2);
    s_attrib_stack = s_attrib_records.data();
  }
  s_attrib_stack_tos = s_attrib_stack + own + 1;
  return own;
}

int level = 1;  // reduction depth, for the trace's indentation
// Operands whose temporaries stay within this many bytes are joined in the rule's order.
constexpr int32_t kTempOrderBound = 32;
// The kids of the nodes being reduced, BRG_MAX_KIDS per level: kept off the machine stack, so
// that a deep tree's reduction takes little of it per level.
std::vector<pcodell_t *> s_kids;

// Tables that tests put in place of the grammar's.
const brg_action_t *s_pre_override, *s_in_override, *s_post_override;
int s_rule;  // the rule whose action was last started

void s_dispatch(const brg_action_t *table, int rule, pcodell_t *p) {
  if (brg_action_t action = table[rule]) {
    s_rule = rule;
    action(p);
  }
}

}  // namespace

void _action_0(int rule, pcodell_t *p) { s_dispatch(s_pre_override ? s_pre_override : _action_0_tbl, rule, p); }
void _action_1(int rule, pcodell_t *p) { s_dispatch(s_in_override ? s_in_override : _action_1_tbl, rule, p); }
void _action_2(int rule, pcodell_t *p) { s_dispatch(s_post_override ? s_post_override : _action_2_tbl, rule, p); }

void gen_use_actions(const brg_action_t *pre, const brg_action_t *in, const brg_action_t *post) {
  s_pre_override = pre;
  s_in_override = in;
  s_post_override = post;
  s_attrib_stack_tos = s_attrib_stack;
  level = 1;
}

const char *dbg_brg_rule_string(int rule) { return _string[rule]; }

int sActionRule() { return s_rule; }

void brg_post_not_built(pcodell_t *) { _assert("post-order action built", __FILE__, __LINE__); }

int join_first_by_temps(const attrib_t &x, const attrib_t &y, int first) {
  const attrib_t &f = first == 0 ? x : y, &s = first == 0 ? y : x;
  // A first operand that took none holds none while the other runs.
  if (f.temps_taken == 0 || f.temps_taken + s.temps_taken <= kTempOrderBound || s.temps_taken <= f.temps_taken)
    return first;
  return 1 - first;
}

void sAllocTempStorage(attrib_t *a, int n) {
  a->sym = tmp_get_sym();
  a->offset = static_cast<int32_t>(tmp_alloc(static_cast<unsigned>(n)));
}

namespace {

long s_visit(ocode_t *o, int rule) {
  if (o->rule != 0) return 0;
  ocode_tag(o, rule);
  return 1;
}

// The helpers below are not inlined: the reducer's own frame stays small, so that a deep tree
// fits the machine stack.
[[gnu::noinline]] void s_begin_statement() {
  ocode_remember_ends(true);
  s_kids.clear();
}

// Decodes the rule's kids onto the kid stack; returns where they begin.
[[gnu::noinline]] size_t s_take_kids(pcodell_t *p, int rule) {
  const size_t at = s_kids.size();
  s_kids.resize(at + BRG_MAX_KIDS);
  _kids(p, rule, &s_kids[at]);
  return at;
}

// Gives the rule number to the records of `list` that have none. Only records made since the
// node's reduction began (`untagged_before` awaited one then) await one, and an action's own
// records lie mostly at either end of its list: the walk runs in from both ends and stops once it
// has met them all. What the enclosing nodes made before it began is not counted: a call makes a
// record before its arguments, and each of a thousand nested calls walked all the code within it.
[[gnu::noinline]] void s_tag(ocode_t *list, int rule, long untagged_before) {
  long awaiting = ocode_untagged() - untagged_before;
  if (list == nullptr || awaiting <= 0) return;
  ocode_t *front = list, *back = ocode_last(list);
  for (;;) {
    awaiting -= s_visit(front, rule);
    if (front == back || awaiting == 0) return;
    front = front->next;
    if (front == nullptr) return;
    awaiting -= s_visit(back, rule);
    if (front == back || awaiting == 0) return;
    if (back->prev == nullptr || back->prev->next != back) break;  // no sound way back: forward alone
    back = back->prev;
  }
  for (; front != nullptr && awaiting > 0; front = front->next) awaiting -= s_visit(front, rule);
}

// A subtree whose kids leave nothing on the stack reaches what its deepest kid reaches.
void s_take_stack_need(int nkids) {
  int32_t need = 0;
  for (int i = 0; i < nkids; ++i)
    if (s_attrib_stack_tos[i].stack_need > need) need = s_attrib_stack_tos[i].stack_need;
  s_attrib_stack_tos[-1].stack_need = need;
}

// ---- Heavier operand first ---------------------------------------------------------------------
// A family joins its operands' code in the rule's order, or with the one in a register that
// other code overwrites last. In a long chain the operand whose code takes many temporaries
// then runs while the other's value waits in a temporary, and every level of the chain holds
// one. So, past a few values' bytes, the heavier operand's code runs first: a value it leaves
// in a register is kept in a temporary of its own while the other's code runs, and put back.
// The kid's list is a marker meanwhile: the action must leave it right beside the joined code,
// or the rule's order is restored.
struct reorder_t {
  ocode_t *marker = nullptr;
  ocode_t *heavy_first = nullptr, *heavy_last = nullptr;  // the heavier operand's code
  ocode_t *spill = nullptr, *spill_last = nullptr;       // the keeping, none without a register
  ocode_t *reload = nullptr;
  ocode_t *joined_last = nullptr;  // the last record of the joined code
};

// Where a kid's value lies: in a temporary of the area, in a register that other code
// overwrites (WREG, the product, the math registers, the return area), or elsewhere.
enum { VAL_ELSEWHERE, VAL_TEMP, VAL_REGISTER };
struct value_t {
  int kind = VAL_ELSEWHERE;
  sym_t *sym = nullptr;
  int off = 0, bytes = 0;
};

// What a nonterminal's record says of where its value lies: WREG ("wreg"), n bytes of memory
// that may be a scratch register ("sNram8"), memory ("vNramM", "tmpN"), the math registers by
// the name alone ("aargN", "bargN", "remN" of N bits, "aargF" and "bargF" of a float), or nothing
// this knows. A record's symbol means something only for the memory classes: records are reused.
enum { NT_OTHER, NT_WREG, NT_SCRATCH, NT_MEMORY, NT_MATH };
struct nt_class_t {
  signed char kind = NT_OTHER, bytes = 0;
  sym_t *const *low = nullptr;  // NT_MATH: the register of the value's low byte
};

// The math registers' classes by name: N bits lie from the low byte's register up to the set's
// top byte (AARGB0 for "aargN"), a float ("aargF", "bargF") from AARGB2 or BARGB2 up to its
// exponent.
nt_class_t s_math_class(const std::string &name) {
  static sym_t *const *const kAarg[] = {&AARGB0sym, &AARGB1sym, &AARGB2sym, &AARGB3sym,
                                        &AARGB4sym, &AARGB5sym, &AARGB6sym, &AARGB7sym};
  static sym_t *const *const kBarg[] = {&BARGB0sym, &BARGB1sym, &BARGB2sym, &BARGB3sym};
  static sym_t *const *const kRem[] = {&REMB0sym, &REMB1sym, &REMB2sym, &REMB3sym};
  const struct {
    const char *prefix;
    sym_t *const *const *regs;
    long count;
    bool floats;
  } sets[] = {{"aarg", kAarg, 8, true}, {"barg", kBarg, 4, true}, {"rem", kRem, 4, false}};
  for (const auto &set : sets) {
    const size_t n = std::strlen(set.prefix);
    if (name.compare(0, n, set.prefix) != 0) continue;
    const char *rest = name.c_str() + n;
    if (set.floats && std::strcmp(rest, "F") == 0) return {NT_MATH, 4, set.regs[2]};
    char *end = nullptr;
    const long bits = std::strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || bits % 8 != 0 || bits < 8 || bits / 8 > set.count) return {};
    return {NT_MATH, static_cast<signed char>(bits / 8), set.regs[bits / 8 - 1]};
  }
  return {};
}

nt_class_t s_nt_class(int nt) {
  static std::vector<nt_class_t> classes;
  if (classes.empty()) {
    classes.assign(static_cast<size_t>(brg_nt_count) + 1, nt_class_t{});
    for (int n = 1; n <= brg_nt_count; ++n) {
      const std::string name = _ntname[n];
      int bits = 0;
      char rest[8] = "";
      if (name == "wreg")
        classes[n] = {NT_WREG, 1};
      else if (std::sscanf(name.c_str(), "s%d%7s", &bits, rest) == 2 && std::strcmp(rest, "ram8") == 0)
        classes[n] = {NT_SCRATCH, static_cast<signed char>(bits / 8)};
      else if (const nt_class_t math = s_math_class(name); math.kind == NT_MATH)
        classes[n] = math;
      else if (name.rfind("tmp", 0) == 0 ||
               (name[0] == 'v' && (name.find("ram8") != std::string::npos || name.find("ram16") != std::string::npos) &&
                name.find("bitf") == std::string::npos && name.find("struct") == std::string::npos &&
                name.find("call") == std::string::npos))
        classes[n] = {NT_MEMORY, 0};
    }
  }
  return nt > 0 && nt <= brg_nt_count ? classes[nt] : nt_class_t{};
}

bool s_scratch_register(const sym_t *sym) {
  if (sym == nullptr) return false;
  for (const sym_t *r : {PRODLsym, PRODHsym, TABLATsym, RETVALsym, AEXPsym, BEXPsym, AARGB0sym, AARGB1sym, AARGB2sym,
                         AARGB3sym, AARGB4sym, AARGB5sym, AARGB6sym, AARGB7sym, BARGB0sym, BARGB1sym, BARGB2sym,
                         BARGB3sym, REMB0sym, REMB1sym, REMB2sym, REMB3sym})
    if (sym == r) return true;
  return false;
}

value_t s_value(const attrib_t &a, int nt) {
  const nt_class_t c = s_nt_class(nt);
  value_t v;
  if (c.kind == NT_WREG) {
    v = {VAL_REGISTER, WREGsym, 0, 1};
  } else if ((c.kind == NT_MEMORY || c.kind == NT_SCRATCH) && a.sym != nullptr && a.sym == tmp_get_sym()) {
    v.kind = VAL_TEMP;
  } else if (c.kind == NT_SCRATCH && c.bytes > 0 && s_scratch_register(a.sym)) {
    v = {VAL_REGISTER, a.sym, a.offset, c.bytes};
  } else if (c.kind == NT_MATH && *c.low != nullptr) {
    v = {VAL_REGISTER, *c.low, 0, c.bytes};
  }
  return v;
}

[[gnu::noinline]] reorder_t s_heavier_first(const short *nts, int nkids, long line, const char *file) {
  reorder_t ro;
  if (nkids != 2 || tmp_in_int() || tmp_get_sym() == nullptr) return ro;
  attrib_t &x = s_attrib_stack_tos[0], &y = s_attrib_stack_tos[1];
  if (x.ilist == nullptr || y.ilist == nullptr || x.temps_taken == y.temps_taken ||
      x.temps_taken + y.temps_taken <= kTempOrderBound)
    return ro;
  const int h = x.temps_taken > y.temps_taken ? 0 : 1;
  attrib_t &heavy = h == 0 ? x : y, &light = h == 0 ? y : x;
  const value_t hv = s_value(heavy, nts[h]), lv = s_value(light, nts[1 - h]);
  // A value kept in a temporary meanwhile must not be put back over the other's.
  if (hv.kind == VAL_ELSEWHERE || lv.kind == VAL_ELSEWHERE || (hv.kind == VAL_REGISTER && lv.kind != VAL_TEMP))
    return ro;
  ro.heavy_first = heavy.ilist;
  ro.heavy_last = ocode_last(heavy.ilist);
  ocode_t *joined = heavy.ilist;
  if (hv.kind == VAL_REGISTER) {
    sym_t *tmp = tmp_get_sym();
    const int keep = static_cast<int>(tmp_alloc(static_cast<unsigned>(hv.bytes)));
    ro.spill = ovzkMovFFX(hv.bytes, hv.sym, hv.off, tmp, keep, line, file);
    ro.spill_last = ocode_last(ro.spill);
    ro.reload = ovzkMovFFX(hv.bytes, tmp, keep, hv.sym, hv.off, line, file);
    joined = objAppend(joined, ro.spill);
  }
  joined = objAppend(joined, light.ilist);
  if (ro.reload != nullptr) joined = objAppend(joined, ro.reload);
  ro.joined_last = ocode_last(joined);
  ro.marker = ocodeCreate();
  ro.marker->type = OC_NOP;
  ro.marker->line = line;
  ro.marker->file = file;
  light.ilist = joined;
  heavy.ilist = ro.marker;
  return ro;
}

void s_unlink(ocode_t **head, ocode_t *first, ocode_t *last) {
  if (first->prev != nullptr)
    first->prev->next = last->next;
  else
    *head = last->next;
  if (last->next != nullptr) last->next->prev = first->prev;
  first->prev = last->next = nullptr;
}

// Links [first, last] before `at`, a record of the list.
void s_link_before(ocode_t **head, ocode_t *at, ocode_t *first, ocode_t *last) {
  first->prev = at->prev;
  last->next = at;
  if (at->prev != nullptr)
    at->prev->next = first;
  else
    *head = first;
  at->prev = last;
}

void s_free_records(ocode_t *first) {
  for (ocode_t *oc = first, *next; oc != nullptr; oc = next) {
    next = oc->next;
    ocode_free(oc);
  }
}

bool s_linked(const ocode_t *oc, ocode_t *const *head) { return oc->prev != nullptr || *head == oc; }

[[gnu::noinline]] void s_settle(reorder_t &ro, ocode_t **head) {
  ocode_t *marker = ro.marker;
  ocode_t *const joined_last = ro.joined_last;
  // An action that leaves out an operand's code leaves out the marker or the joined code.
  ocode_t *detached = ro.heavy_first;
  const bool joined_in = s_linked(ro.heavy_first, head), marker_in = s_linked(marker, head);
  ocode_t **joined_head = joined_in ? head : &detached;
  const bool beside =
      joined_in && marker_in && (marker->prev == joined_last || marker->next == ro.heavy_first);
  // The list's end, where the records taken out below leave it: known, it costs no walk later.
  ocode_t *end = ocode_last(*head);
  if (!beside) {
    // The rule's order: the heavier operand's code where the marker lies, nothing kept.
    if (ro.reload != nullptr) {
      if (end == joined_last) end = ro.reload->prev;
      s_unlink(joined_head, ro.reload, joined_last);
      s_unlink(joined_head, ro.spill, ro.spill_last);
      s_free_records(ro.spill);
      s_free_records(ro.reload);
    }
    s_unlink(joined_head, ro.heavy_first, ro.heavy_last);
    if (marker_in)
      s_link_before(head, marker, ro.heavy_first, ro.heavy_last);
    else
      s_free_records(ro.heavy_first);
  }
  if (marker_in) {
    if (end == marker) end = marker->prev;
    s_unlink(head, marker, marker);
  }
  ocode_free(marker);
  ocode_ends_at(*head, end);
}

// A statement's pushes must stay within the stack's bank: without -ls only the low byte of the
// stack pointer moves, and a stack that passes the bank's end wraps over its own start.
[[gnu::noinline]] void s_check_stack(const ocode_t *list, const pcodell_t *statement) {
  const long reach = ovzk_stack_reach(list);
  if (reach > kStatementBankBytes)
    tmp_post_past_one_bank(statement,
                           "statement takes %ld bytes of software stack, more than one bank (%ld): break it into "
                           "simpler statements or compile with -ls",
                           reach);
}

}  // namespace

void sReduce(pcodell_t *p, int goal) {
  check_nesting_depth();
  int rule = _rule(p->state, goal);
  if (rule == 0) {
    pcodell_dbg_dump_tree(p);
    post_error(100, "unable to reduce tree:");
  }
  const short *nts = _nts[rule];
  if (debug_code_gen_flag) {
    std::printf("%4ld: <%5d>", static_cast<long>(p->line), rule);
    for (int i = 0; i < level; ++i) std::fputs("    ", stdout);
    std::printf("%s\n", _string[rule]);
    std::fflush(stdout);  // the trace matters most when the selector then stops
  }

  const long own_index = s_push();
  const unsigned temps_before = tmp_taken();
  ++level;
  if (own_index == 0) s_begin_statement();
  const long untagged_before = ocode_untagged();
  const size_t kids = s_take_kids(p, rule);
  _action_0(rule, p);
  int nkids = 0;
  while (nts[nkids] != 0) ++nkids;
  if (nkids > 0) {
    sReduce(s_kids[kids], nts[0]);
    const long tos = s_attrib_stack_tos - s_attrib_stack;
    s_attrib_stack_tos = s_attrib_stack + own_index + 1;
    _action_1(rule, p);
    s_attrib_stack_tos = s_attrib_stack + tos;
    for (int i = 1; i < nkids; ++i) sReduce(s_kids[kids + i], nts[i]);
  }
  s_kids.resize(kids);
  s_attrib_stack_tos -= nkids;
  VRC_ASSERT(s_attrib_stack_tos > s_attrib_stack);
  s_take_stack_need(nkids);
  reorder_t ro = s_heavier_first(nts, nkids, p->line, p->file);
  _action_2(rule, p);
  attrib_t *const own = s_attrib_stack + own_index;
  if (ro.marker != nullptr) s_settle(ro, &own->ilist);
  own->temps_taken = static_cast<int32_t>(tmp_taken() - temps_before);

  if (goal == BRG_GOAL && own == s_attrib_stack) {
    // Calls leave markers where the temporaries live across them are saved and restored; a
    // statement of in-line assembly is taken as written.
    ocode_t *head = own->ilist;
    if (head == nullptr || head->type != OC_INST || !head->data.inst.ins->inline_asm)
      own->ilist = tmp_save_and_restore(tmp_reuse(head, p));
    if (!stack_multi_bank_flag) s_check_stack(own->ilist, p);
  }
  s_tag(own->ilist, rule, untagged_before);
  --level;

  if (own == s_attrib_stack) {
    if (goal == BRG_GOAL) tmp_clear();
    s_attrib_stack_tos = own;
    // Found from the end last joined while it is still known: a long statement is not walked.
    s_statement_end = ocode_last(own->ilist);
    ocode_remember_ends(false);
  }
}

// ---- Per-statement driver ---------------------------------------------------------------------

namespace {

// A state holds a cost and a rule for every nonterminal and serves only its tree's reduction:
// released at once, the states of a file never add up.
std::vector<pcodell_t *> s_lefts;  // left kids awaiting, reused from tree to tree

void s_free_states(pcodell_t *p) {
  std::vector<pcodell_t *> &lefts = s_lefts;
  for (;;) {
    for (; p != nullptr; p = p->right) {
      p->state = nullptr;
      if (p->left != nullptr) lefts.push_back(p->left);
    }
    if (lefts.empty()) return;
    p = lefts.back();
    lefts.pop_back();
  }
}

// The tree's code; *end, when asked for, is its last record.
ocode_t *s_select(pcodell_t *tree, ocode_t **end = nullptr) {
  _label(tree);
  brg_release_costs();
  sReduce(tree, BRG_GOAL);
  s_free_states(tree);
  brg_release_states();
  ocode_t *code = s_attrib_stack[0].ilist;
  if (end != nullptr) *end = s_statement_end;
  VRC_ASSERT(code == nullptr ? s_statement_end == nullptr : s_statement_end->next == nullptr);
  // A deep tree's records go with it, not kept for the rest of the compile.
  if (s_attrib_records.size() > 8 * static_cast<size_t>(sATTRIBSTACKSIZE + sATTRIBSTACKSPARE)) {
    std::vector<attrib_t>(sATTRIBSTACKSIZE + sATTRIBSTACKSPARE).swap(s_attrib_records);
    s_attrib_stack = s_attrib_stack_tos = s_attrib_records.data();
  }
  return code;
}

// Emptied after every tree, so labelling costs no heap traffic once the largest tree has been
// seen. The costs go back before the reduction and the states after it: in chunks of 2 MB the
// room of either is whole again for the records and the optimizer's tables, not holes between
// the other's chunks.
arena_t s_arena_of_large_chunks() {
  arena_t arena;
  arena.chunk_bytes = std::size_t{2} << 20;
  return arena;
}
arena_t s_states = s_arena_of_large_chunks();
arena_t s_costs = s_arena_of_large_chunks();

// Appends at the section's last record, which only this driver adds to, so that a section's code
// costs time in proportion to its length. The new end is searched from `inside`, a record of the
// list known to lie near its end, or from its head.
void s_append(section_t *scn, ocode_t *list, ocode_t *inside = nullptr) {
  if (list == nullptr) return;
  if (scn->code == nullptr)
    scn->code = list;
  else
    objAppend(scn->code_tail, list);
  scn->code_tail = inside != nullptr ? inside : list;
  while (scn->code_tail->next != nullptr) scn->code_tail = scn->code_tail->next;
}

}  // namespace

// The labeller takes a state per node on its way down the tree.
void *brg_state_alloc(std::size_t size) {
  check_nesting_depth();
  return arena_take(s_states, size);
}

int *brg_cost_alloc(std::size_t count) { return static_cast<int *>(arena_take(s_costs, count * sizeof(int))); }

void brg_release_costs() { arena_reset(s_costs); }

void brg_release_states() {
  arena_reset(s_costs);
  arena_reset(s_states);
}

void gen_init() { genInitSymbols(); }

void generate_code(stmt_t *list) {
  s_attrib_stack_tos = s_attrib_stack;
  level = 1;
  section_t *scn = sym_get_default_code_section();
  tmp_enter_main();
  for (stmt_t *stmt = list; stmt != nullptr; stmt = stmt->next) {
    pcodell_t *tree = stmt->tree;
    if (tree->opcode == I_SECTION) {
      if (tree->data.section.scn->type == CODE_SECTION) scn = tree->data.section.scn;
      stmtFreeTree(stmt);
      continue;
    }
    section_t *next_scn = scn;
    if (tree->opcode != I_BFUNCT) {
      s_select(tree);
      VRC_ASSERT(s_attrib_stack[0].ilist == NULL);
      stmtFreeTree(stmt);
      continue;
    }

    // A function: its begin, its body wrapped with prologue and epilogue, its end.
    sym_t *fsym = tree->data.funct.sym;
    fsym->data.var.locate |= SYM_LOCATE_SECTION;
    std::free(fsym->data.var.section_name);
    fsym->data.var.section_name = checked_strdup(scn->name);
    interrupt_info_t *interrupt = fsym->data.var.interrupt;
    if (interrupt != nullptr) tmp_enter_int();
    s_append(scn, s_select(tree));
    long line = tree->line;
    const char *file = tree->file;
    // Each tree goes as soon as its code is made: a file's trees would otherwise all wait.
    stmtFreeTree(stmt);

    ocode_t *body = nullptr;
    ocode_t *last = nullptr;  // of body: each statement's code joins there
    for (stmt = stmt->next; stmt != nullptr && stmt->tree->opcode != I_EFUNCT; stmt = stmt->next) {
      // A section pragma in a body takes effect where it stands: a data section from the next
      // declaration (translation has entered it), a code section from the next function.
      if (stmt->tree->opcode == I_SECTION) {
        if (stmt->tree->data.section.scn->type == CODE_SECTION) next_scn = stmt->tree->data.section.scn;
        stmtFreeTree(stmt);
        continue;
      }
      ocode_t *end = nullptr;
      ocode_t *code = s_select(stmt->tree, &end);
      stmtFreeTree(stmt);
      if (code == nullptr) continue;
      if (body == nullptr)
        body = code;
      else
        objAppend(last, code);
      last = end;
    }
    VRC_ASSERT(stmt != nullptr && stmt->tree->opcode == I_EFUNCT);
    pcodell_t *end = stmt->tree;
    // The wrapping keeps the body's records and adds its epilogue after the last: neither it
    // nor the append walks the body again.
    if (body != nullptr) ocode_ends_near(body, last);
    ocode_t *wrapped = ovzkProcessFunction(body, static_cast<int>(end->data.funct.locals),
                                           static_cast<int>(end->data.funct.params), end->data.funct.sym, line,
                                           file, end->line, end->file);
    if (body != nullptr) ocode_ends_near(body, nullptr);
    s_append(scn, wrapped, last);
    s_append(scn, s_select(end));
    stmtFreeTree(stmt);
    if (interrupt != nullptr) tmp_exit_int(interrupt->tmp_section);
    scn = next_scn;
  }
  tmp_exit_main();
}
