// The selector engine over the extended grammar: labelling and closures on hand-built trees,
// the reducer's order of actions, record addressing, tagging and trace, the pre-order and
// in-order actions, and the per-statement driver. The reducer runs test action tables that
// record what it calls. The non-extended program will select with a grammar of its own, so
// these tests skip themselves in its build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "codegen/genvzktmp.h"
#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "gen_util.h"
#include "rules_util.h"
#include "selector/attrib.h"
#include "selector/brg.h"
#include "selector/grammar.h"
#include "selector/reducer.h"
#include "support/cerror.h"
#include "support/state.h"
#include "translate/pcodell.h"
#include "translate/trnlayer.h"
#include "translate/trnvzk.h"

namespace {

using namespace gen_test;

constexpr int kNone = BRG_NO_COST;  // not derivable

// ---- Test action tables -------------------------------------------------------------------------

struct Call {
  char kind;  // '0' pre-order, '1' in-order, '2' post-order
  int rule;
  const pcodell_t *node;
  long own;  // index of the own record
  bool operator==(const Call &o) const {
    return kind == o.kind && rule == o.rule && node == o.node && own == o.own;
  }
};
std::ostream &operator<<(std::ostream &os, const Call &c) {
  return os << c.kind << ":" << c.rule << "@" << c.own;
}

std::vector<Call> g_calls;
bool g_scribble;  // pre-order and in-order actions write every kid record an action may write
std::vector<int> g_in_interrupt;  // tmp_in_int() at each post-order action of rule 5

constexpr int kRules[] = {1,    2,    3,    5,    12,   13,   62,   63,   99,   102,  107,
                          2384, 3822, 3857, 3885, 1493, 1644, 1534, 1535, 1529, 2369, 2412};

bool s_list_started(int rule) { return rule == 1534 || rule == 1535 || (rule >= 3805 && rule <= 3893); }

template <char K>
void record(pcodell_t *p) {
  const int R = sActionRule();
  g_calls.push_back({K, R, p, static_cast<long>(s_attrib_stack_tos - s_attrib_stack) - 1});
  if (K != '2' && g_scribble)
    for (int i = K == '0' ? 0 : 1; i < BRG_MAX_KIDS; ++i) kid_attrib(i).offset = 0x5a5a;
  if (K != '2') return;
  if (R == 5) g_in_interrupt.push_back(tmp_in_int());
  // The kids' code in order, then a record of this rule's own.
  attrib_t &own = own_attrib();
  ocode_t *list = s_list_started(R) ? own.ilist : nullptr;
  int nkids = 0;
  while (_nts[R][nkids] != 0) ++nkids;
  for (int k = 0; k < nkids; ++k) list = objAppend(list, kid_attrib(k).ilist);
  own.ilist = objAppend(list, ocodeNop());
}

template <char K>
void record_unknown(pcodell_t *p) {
  g_calls.push_back({K, -1, p, static_cast<long>(s_attrib_stack_tos - s_attrib_stack) - 1});
  if (K == '2') own_attrib().ilist = nullptr;
}

using Table = std::array<brg_action_t, 4369>;

template <char K>
Table recording_table() {
  Table t;
  t.fill(record_unknown<K>);
  t[0] = nullptr;
  for (int r : kRules) t[r] = record<K>;
  return t;
}

// ---- Fixture -------------------------------------------------------------------------------------

class Selector : public CodegenTest {
 protected:
  bool skipped = false;
  std::vector<pcodell_t *> roots;
  std::deque<sym_t> syms;
  std::deque<type_t> types;
  Table pre = recording_table<'0'>(), in = recording_table<'1'>(), post = recording_table<'2'>();

  void SetUp() override {
    if (VRC_NONEXTENDED) {
      skipped = true;
      GTEST_SKIP() << "the extended grammar";
    }
    CodegenTest::SetUp();
    g_calls.clear();
    g_in_interrupt.clear();
    g_scribble = false;
  }
  void TearDown() override {
    if (skipped) return;
    for (pcodell_t *p : roots) pcodellFreeTree(p);
    brg_release_states();
    gen_use_actions(nullptr, nullptr, nullptr);
    debug_code_gen_flag = 0;
    CodegenTest::TearDown();
  }

  static pcodell_t *N(int op, pcodell_t *l = nullptr, pcodell_t *r = nullptr, long line = 7) {
    return pcodell_create(op, l, r, line, kFile);
  }
  pcodell_t *tree(pcodell_t *p) {
    roots.push_back(p);
    return p;
  }
  static pcodell_t *K(int op, uint32_t word) {
    pcodell_t *p = N(op);
    p->data.expr.cnst.value.word = word;
    return p;
  }
  // Identifier leaves of a symbol with a frame offset or a volatile type.
  pcodell_t *id(int op, int offset = 0, bool is_volatile = false) {
    types.emplace_back();
    types.back().is_volatile = is_volatile;
    syms.emplace_back();
    syms.back().data.var.offset = offset;
    syms.back().data.var.type = &types.back();
    pcodell_t *p = N(op);
    p->data.expr.var.sym = &syms.back();
    return p;
  }
  pcodell_t *labelled(pcodell_t *p) {
    _label(tree(p));
    return p;
  }

  // A state as a labeller leaves it, with the costs given for some nonterminals.
  static void fake_state(pcodell_t *p, std::vector<std::pair<int, int>> costs = {}) {
    rules_test::set_state(p, costs);
  }

  static int cost(const pcodell_t *p, int nt) { return p->state->cost[nt]; }
  static int rule(const pcodell_t *p, int nt) { return _rule(p->state, nt); }
  static int derivable(const pcodell_t *p) {
    int n = 0;
    for (int nt = 1; nt <= BRG_NT_COUNT; ++nt) n += p->state->cost[nt] < kNone;
    return n;
  }

  void use_recording() { gen_use_actions(pre.data(), in.data(), post.data()); }
  ocode_t *reduce(pcodell_t *p) {
    _label(tree(p));
    sReduce(p, BRG_GOAL);
    return s_attrib_stack[0].ilist;
  }

  // Runs one action with the own record at `own` and zeroed records above it.
  static void run(const brg_action_t *table, int r, pcodell_t *p, int own = 0) {
    s_attrib_stack_tos = s_attrib_stack + own + 1;
    table[r](p);
    s_attrib_stack_tos = s_attrib_stack;
  }
  static attrib_t &rec(int i) { return s_attrib_stack[i]; }
  static void clear_records() {
    for (int i = 0; i < 8; ++i) s_attrib_stack[i] = attrib_t{};
  }
};

struct Expect {
  int nt, cost, rule;
};
void expect_state(const pcodell_t *p, std::vector<Expect> want) {
  for (const Expect &e : want) {
    EXPECT_EQ(p->state->cost[e.nt], e.cost) << _ntname[e.nt];
    EXPECT_EQ(_rule(p->state, e.nt), e.rule) << _ntname[e.nt];
  }
}

// The matcher's fatal messages go to standard output; the child sends them to the death test.
#define EXPECT_FATAL(statement, text) \
  EXPECT_EXIT((dup2(2, 1), statement), ::testing::ExitedWithCode(1), "^" text "$")

// ---- Labelling -----------------------------------------------------------------------------------

TEST_F(Selector, LabelAndNopStatements) {
  pcodell_t *l = labelled(N(I_LABEL));
  expect_state(l, {{NT_label, 0, 13}, {NT_stmt, 0, 12}});
  EXPECT_EQ(derivable(l), 2);
  pcodell_t *nop = labelled(N(I_NOP));
  expect_state(nop, {{NT_stmt, 0, 5}, {NT_args, 0, 3822}});
}

TEST_F(Selector, MatcherFailures) {
  pcodell_t *p = tree(N(I_NOP));
  pcodell_t *kids[BRG_MAX_KIDS];
  EXPECT_FATAL(_label(nullptr), "Null tree\n\n");
  EXPECT_FATAL(_label(tree(N(I_SECTION))), "Bad terminal I_SECTION\n");
  EXPECT_FATAL(_label(tree(N(I_GOTO))), "Bad terminal I_GOTO\n");
  EXPECT_FATAL(_label(tree(N(999))), "Bad terminal 999\n");
  EXPECT_FATAL(_label(tree(N(I_TST8))), "Null tree\n\n");  // its kid is missing
  EXPECT_FATAL(_rule(nullptr, 0), "Bad goal nonterminal 0\n\n");
  EXPECT_FATAL(_rule(nullptr, 134), "Bad goal nonterminal 134\n\n");
  EXPECT_FATAL(_kids(nullptr, 1, kids), "Null tree\n\n");
  EXPECT_FATAL(_kids(p, 1, nullptr), "Null kids\n\n");
  EXPECT_FATAL(_kids(p, 0, kids), "Bad rule number 0\n\n");
  EXPECT_FATAL(_kids(p, 4369, kids), "Bad rule number 4369\n\n");
  EXPECT_FATAL(fatal("x", "Bad terminal %d\n", 50), "Bad terminal 50\n");
  for (int goal = 1; goal <= BRG_NT_COUNT; ++goal) EXPECT_EQ(_rule(nullptr, goal), 0);
}

TEST_F(Selector, KidsOfARule) {
  pcodell_t *c = N(I_TST8, N(I_NOP)), *sep = N(I_CONDSEP), *lbl = N(I_LABEL);
  pcodell_t *p = tree(N(I_COND, c, N(I_LEFT, sep, lbl)));
  pcodell_t *kids[BRG_MAX_KIDS] = {};
  _kids(p, 7, kids);
  EXPECT_EQ(std::vector<pcodell_t *>(kids, kids + 3), (std::vector<pcodell_t *>{c, sep, lbl}));
  pcodell_t *none[BRG_MAX_KIDS] = {};
  _kids(p, 1, none);
  EXPECT_EQ(none[0], nullptr);
}

// ---- Closures ------------------------------------------------------------------------------------

TEST_F(Selector, ClosureOfWreg) {
  pcodell_t *p = tree(N(I_NOP));
  fake_state(p, {{NT_wreg, 5}});
  _closure_wreg(p, 5);
  // rv8ram8 first gets 7 through rule 116 from rv8ram16's closure, then 6 through rule 144;
  // s8ram8 keeps the derivation through tablat, which v8ram16's closure tries first.
  expect_state(p, {{NT_stmt, 5, 63},       {NT_marg8, 6, 4113},       {NT_rv8ram8, 6, 144},
                   {NT_rv8ram16, 7, 145},  {NT_tmp8, 107, 132},       {NT_v8ram16, 107, 128},
                   {NT_vstructram16, 107, 3710}, {NT_tablat, 109, 137}, {NT_prodl, 109, 136},
                   {NT_wreg_Z, 109, 123},  {NT_s8ram8, 109, 142}});
}

TEST_F(Selector, ClosuresOfConstantsConditionsAndLabels) {
  pcodell_t *k = labelled(K(I_CNST8, 3));
  expect_state(k, {{NT_icnst, 0, 102}, {NT_gcnst, 0, 107}, {NT_stmt, 0, 99}, {NT_wreg, 1, 127},
                   {NT_rv8ram8, 1, 169}, {NT_marg8, 2, 4112}, {NT_rv16ram16, 4, 172},
                   {NT_rv16stk_i, 4, 173}, {NT_marg32, 8, 4254}});

  pcodell_t *c = tree(N(I_NOP));
  fake_state(c, {{NT_bcarry, 0}});
  _closure_bcarry(c, 0);
  expect_state(c, {{NT_logic, 1, 1533}, {NT_bncarry, 1, 1527}, {NT_wreg, 4, 1493}, {NT_stmt, 4, 63}});

  // A cost that improves nothing stores nothing.
  pcodell_t *l = tree(N(I_NOP));
  fake_state(l, {{NT_label, 0}, {NT_stmt, 0}});
  _closure_label(l, 0);
  EXPECT_EQ(rule(l, NT_stmt), 0);
}

// ---- Rules and costs: statements, calls, arguments, returns, identifiers --------------------------

TEST_F(Selector, ConditionalPatternsTestTheInnerOperators) {
  pcodell_t *bad = labelled(N(I_COND, N(I_TST8, N(I_IND8RAM8, N(I_IDRAM8))), N(I_NOP)));
  EXPECT_EQ(derivable(bad), 0);
  pcodell_t *sep = labelled(N(I_CONDSEP, N(I_NOP), N(I_NOP)));
  EXPECT_EQ(derivable(sep), 0);
  pcodell_t *good = labelled(N(I_CONDSEP, N(I_NOP), N(I_RIGHT, N(I_LABEL), N(I_NOP))));
  expect_state(good, {{NT_condstmt, 1, 11}});
}

TEST_F(Selector, ByteConstantArguments) {
  struct {
    uint32_t word;
    int rule, cost;
  // The low byte decides. Any other byte costs 2 through rule 3824 (the constant as marg8 at 2),
  // which is tried before rule 3827 and keeps the derivation at that equal cost.
  } cases[] = {{0, 3825, 1}, {0xFF, 3826, 1}, {0xFFFFFFFF, 3826, 1}, {0x100, 3825, 1}, {0x7F, 3824, 2}};
  for (auto &c : cases) {
    pcodell_t *p = labelled(N(I_ARG8, N(I_NOP), K(I_CNST8, c.word)));
    expect_state(p, {{NT_args, c.cost, c.rule}});
  }
}

TEST_F(Selector, AggregateArgumentsAndCalls) {
  pcodell_t *in_place = labelled(N(I_ARGX, N(I_NOP), N(I_INDXRAM16, N(I_IDRAM16))));
  expect_state(in_place, {{NT_args, 10, 3854}});
  // A call's aggregate result can only be computed into a temporary.
  pcodell_t *call = N(I_CALLX, N(I_IDROM24), N(I_NOP));
  pcodell_t *p = labelled(N(I_ARGX, N(I_NOP), call));
  expect_state(call, {{NT_rvXram16, 12, 3884}, {NT_stmt, 2, 3885}});
  expect_state(p, {{NT_args, 112, 3855}});
}

TEST_F(Selector, ReturnsLeftAndFrameAddresses) {
  EXPECT_EQ(derivable(labelled(N(I_RET))), 0);
  pcodell_t *cond = labelled(N(I_COND8, N(I_NOP), N(I_LEFT, N(I_NOP), N(I_LABEL))));
  EXPECT_EQ(derivable(cond->right), 0);
  expect_state(labelled(id(I_IDSTK, -1)), {{NT_pstk_i, 10000, 2377}});
  expect_state(labelled(id(I_IDSTK, 0)), {{NT_pstk_i, 0, 2377}});
  expect_state(labelled(N(I_INITX, id(I_IDSTK, 4))), {{NT_stmt, 0, 6}});
  expect_state(labelled(N(I_INITX, id(I_IDSTK, -4))), {{NT_stmt, 10000, 6}});
}

// ---- Rules and costs: constants, tests, logical operators ----------------------------------------

TEST_F(Selector, WordConstantsInWreg) {
  expect_state(labelled(K(I_CNST16, 0x00FF)), {{NT_wregZE, 1, 110}, {NT_icnst, 0, 103}});
  expect_state(labelled(K(I_CNST16, 0x0100)), {{NT_wregZE, 10000, 110}, {NT_icnst, 0, 103}});
  expect_state(labelled(K(I_CNST16, 0xFFFF)), {{NT_wregZE, 10000, 110}});
}

TEST_F(Selector, NegationsSwapTheFlagSense) {
  pcodell_t *tst = N(I_TST8, N(I_IND8RAM8, N(I_IDRAM8)));
  pcodell_t *inner = N(I_LNOT, tst);
  labelled(N(I_LNOT, inner));
  // The byte derives wreg_Z at 1 through rule 121, so rule 465 reaches bnzero's cost 1 before
  // rule 1644 does.
  expect_state(tst, {{NT_bnzero, 1, 465}});
  expect_state(inner, {{NT_bzero, 1, 1490}});
  expect_state(roots.back(), {{NT_bnzero, 1, 1491}});
}

TEST_F(Selector, MaskedWordTests) {
  struct {
    uint32_t mask;
    int cop;
    bool constant_left;
    int rule, cost;
  } cases[] = {
      {0x0080, B_AND, false, 1948, 2},     {0x8000, B_AND, false, 1949, 2}, {0x0180, B_AND, false, 1948, 10000},
      {0x0080, B_OR, false, 1948, 10000},  {0x0000, B_AND, false, 1948, 2}, {0x0080, B_AND, true, 1958, 2},
      {0x8000, B_AND, true, 1959, 2},      {0x0180, B_XOR, true, 1958, 10000}};
  for (auto &c : cases) {
    pcodell_t *x = N(I_IND16RAM8, N(I_IDRAM8)), *k = K(I_CNST16, c.mask);
    pcodell_t *op = c.constant_left ? N(I_cop16, k, x) : N(I_cop16, x, k);
    op->data.expr.cop = c.cop;
    pcodell_t *t = labelled(N(I_TST16, op));
    if (c.cost < 10000) {
      expect_state(t, {{NT_bnzero, c.cost, c.rule}});
    } else {
      // A mask the one-byte test cannot take leaves the word to the general test of a computed
      // value.
      EXPECT_EQ(rule(t, NT_bnzero), 1946) << std::hex << c.mask;
      EXPECT_LT(cost(t, NT_bnzero), 10000);
    }
  }
}

TEST_F(Selector, OrChainOfBankedBytes) {
  for (bool last_volatile : {false, true}) {
    auto byte = [&](bool v) { return N(I_TST8, N(I_IND8RAM16, id(I_IDRAM16, 0, v))); };
    pcodell_t *inner = N(I_LOR, byte(false), byte(false));
    pcodell_t *outer = N(I_LOR, inner, byte(last_volatile));
    pcodell_t *p = labelled(N(I_IF, outer));
    expect_state(inner->left, {{NT_lor_wreg, 2, 1537}});
    expect_state(inner, {{NT_lor_wreg, 4, 1539}});
    if (!last_volatile) {
      expect_state(outer, {{NT_lor_wreg, 6, 1539}});
      expect_state(p, {{NT_stmt, 7, 1479}});
    } else {
      expect_state(outer, {{NT_lor_wreg, 10004, 1539}});
      EXPECT_EQ(rule(p, NT_stmt), 1528);
      EXPECT_LT(cost(p, NT_stmt), 10000);
    }
  }
}

TEST_F(Selector, FloatTestAndFloatConstants) {
  pcodell_t *f = K(I_CNSTF, 0x3F800000);
  pcodell_t *p = labelled(N(I_TSTF, f));
  // gcnst's closure reaches the costs of rules 108 and 109 first, through rules 176 and 177.
  expect_state(f, {{NT_gcnst, 0, 106}, {NT_rv32ram8, 8, 176}, {NT_rv32ram16, 9, 177}, {NT_marg32, 8, 4254}});
  expect_state(p, {{NT_bnzero, 19, 4318}});
}

// ---- Rules and costs: indirection and members ----------------------------------------------------

TEST_F(Selector, IndirectionThroughEachAddressClass) {
  pcodell_t *kid = N(I_NOP), *p = tree(N(I_IND16RAM16, kid));
  fake_state(kid, {{NT_pram16, 0}, {NT_pstk_i, 0}, {NT_rv16ram8, 0}});
  fake_state(p);
  _label_I_IND16RAM16(p);
  expect_state(p, {{NT_v16ram16, 0, 2419}, {NT_v16stk_i, 0, 2420}, {NT_rv16fsr0, 0, 2418}});
}

// A sum of costs past 32766 still derives (a deep tree's cover costs that much), and one that
// reaches the widest cost saturates just below "not derivable"; a rule's own cost of 32767 or
// more still means it does not apply (BitFieldReadsFollowWidthAndOffset).
TEST_F(Selector, DeepSumsStillDerive) {
  for (auto [kid_cost, cost] : {std::pair{32767, 32767}, {40000, 40000}, {kNone - 1, kNone - 1}}) {
    pcodell_t *kid = N(I_NOP), *p = tree(N(I_IND16RAM16, kid));
    fake_state(kid, {{NT_pram16, kid_cost}});
    fake_state(p);
    _label_I_IND16RAM16(p);
    expect_state(p, {{NT_v16ram16, cost, 2419}});
  }
}

TEST_F(Selector, BitFieldReadsFollowWidthAndOffset) {
  struct {
    int op, bitf, width;
    long offset;
    int one_cost, one_rule, any_cost, any_rule;
  } cases[] = {
      // Through FSR0 the cost follows the member offset. A one-bit field derives the any-width
      // class through chain rule 3931 at the same cost first.
      {I_IND8RAM8, I_BITFRAM8, 1, 3, 3, 3945, 3, 3931},
      {I_IND8RAM8, I_BITFRAM8, 3, 3, 1000, 3945, 3, 3953},
      {I_IND8RAM8, I_BITFRAM8, 1, 0, 0, 3945, 0, 3931},
      {I_IND8RAM16, I_BITFRAM16, 3, 5, 1000, 3946, 5, 3954},
      {I_IND8RAM8, I_BITFRAM8, 1, 32767, kNone, 0, kNone, 0},
      {I_IND8RAM8, I_BITFRAM8, 1, 40000, kNone, 0, kNone, 0},
      // Through TBLPTR it does not.
      {I_IND8ROM16, I_BITFROM16, 1, 9, 2, 3947, 2, 3932},
      {I_IND8ROM16, I_BITFROM16, 4, 9, 1000, 3947, 2, 3955},
      {I_IND8ROM24, I_BITFROM24, 4, 9, 1000, 3948, 3, 3956},
  };
  for (auto &c : cases) {
    bool fsr0 = c.op == I_IND8RAM8 || c.op == I_IND8RAM16;
    pcodell_t *base = N(I_NOP), *bitf = N(c.bitf, base), *p = tree(N(c.op, bitf));
    bitf->data.expr.member.bit_size = c.width;
    bitf->data.expr.member.offset = c.offset;
    fake_state(base, {{fsr0 ? NT_rvstructfsr0 : NT_rvstructtblptr, 0}});
    fake_state(bitf);
    fake_state(p);
    switch (c.op) {
      case I_IND8RAM8: _label_I_IND8RAM8(p); break;
      case I_IND8RAM16: _label_I_IND8RAM16(p); break;
      case I_IND8ROM16: _label_I_IND8ROM16(p); break;
      default: _label_I_IND8ROM24(p); break;
    }
    SCOPED_TRACE(c.offset);
    expect_state(p, {{fsr0 ? NT_rvbitfonefsr0 : NT_rvbitfonetblptr, c.one_cost, c.one_rule},
                     {fsr0 ? NT_rvbitffsr0 : NT_rvbitftblptr, c.any_cost, c.any_rule}});
  }
}

TEST_F(Selector, MembersOfFrameObjectsAndCallResults) {
  // Rules 3750 to 3754 have I_IND8RAM16 at the root whatever the width.
  pcodell_t *direct = labelled(N(I_IND16RAM16, N(I_MEMBERRAM16, N(I_NOP))));
  EXPECT_EQ(derivable(direct), 0);
  pcodell_t *member = N(I_MEMBERRAM16, N(I_INDXRAM16, id(I_IDSTK, 2)));
  pcodell_t *p = labelled(N(I_IND16RAM16, member));
  expect_state(member, {{NT_pstk_i, 0, 3669}});
  expect_state(p, {{NT_v16stk_i, 0, 2420}});

  pcodell_t *callee = N(I_NOP), *args = N(I_NOP), *call = N(I_CALLX, callee, args);
  pcodell_t *m = tree(N(I_MEMBERRAM16, call));
  fake_state(callee, {{NT_v16ram8, 5}});
  fake_state(args, {{NT_args, 7}});
  fake_state(call);
  fake_state(m);
  _label_I_MEMBERRAM16(m);
  expect_state(m, {{NT_pram16, 32, 3806}});
}

// ---- Reducer ----------------------------------------------------------------------------------------

// stmt: I_RIGHT(stmt,stmt) over a label and a no-operation.
TEST_F(Selector, ReductionOrderAndRecordAddressing) {
  use_recording();
  pcodell_t *lbl = N(I_LABEL), *nop = N(I_NOP), *p = N(I_RIGHT, lbl, nop);
  ocode_t *list = reduce(p);
  std::vector<Call> want = {
      {'0', 62, p, 0},  {'0', 12, lbl, 1}, {'0', 13, lbl, 2}, {'2', 13, lbl, 2}, {'1', 12, lbl, 1},
      {'2', 12, lbl, 1}, {'1', 62, p, 0},  {'0', 5, nop, 2},  {'2', 5, nop, 2},  {'2', 62, p, 0}};
  EXPECT_EQ(g_calls, want);
  EXPECT_EQ(s_attrib_stack_tos, s_attrib_stack);
  // Every record carries the innermost rule whose list held it.
  std::vector<int> tags;
  for (const ocode_t *o = list; o != nullptr; o = o->next) tags.push_back(o->rule);
  EXPECT_EQ(tags, (std::vector<int>{13, 12, 5, 62}));
  free_list(list);
}

// A byte read that takes temporaries as it is worked out: 40 bytes on line 1, one on line 2,
// where its value is left. Its record stands for the operand's whole code: its kids' go.
ocode_t *g_lighter_leaf;  // the record on line 2
void leaf_with_temporaries(pcodell_t *p) {
  for (int k = 0; _nts[sActionRule()][k] != 0; ++k) objFree(kid_attrib(k).ilist);
  attrib_t &own = own_attrib();
  own.sym = tmp_get_sym();
  own.offset = static_cast<int32_t>(tmp_alloc(p->line == 1 ? 40 : 1));
  own.ilist = objInst(ivzk_MOVWF(own.sym, own.offset), p->line, kFile);
  if (p->line == 2) g_lighter_leaf = own.ilist;
}
// The rule of a byte operation in WREG with one in memory, its operands' code joined as given.
void operands_joined_together(pcodell_t *) {
  own_attrib().ilist = objAppend(objAppend(kid_attrib(0).ilist, kid_attrib(1).ilist), ocodeNop());
}
void operands_joined_apart(pcodell_t *) {
  own_attrib().ilist = objAppend(objAppend(objAppend(kid_attrib(0).ilist, ocodeNop()), kid_attrib(1).ilist), ocodeNop());
}
// The operands' code last, in the other order: together, the heavier operand's code is the end;
// apart, the lighter one's.
void operands_joined_last(pcodell_t *) {
  own_attrib().ilist = objAppend(ocodeNop(), objAppend(kid_attrib(1).ilist, kid_attrib(0).ilist));
}
void operands_last_apart(pcodell_t *) {
  own_attrib().ilist = objAppend(objAppend(objAppend(ocodeNop(), kid_attrib(0).ilist), ocodeNop()), kid_attrib(1).ilist);
}
void first_operand_left_out(pcodell_t *) { own_attrib().ilist = objAppend(kid_attrib(1).ilist, ocodeNop()); }
void second_operand_left_out(pcodell_t *) { own_attrib().ilist = objAppend(kid_attrib(0).ilist, ocodeNop()); }

TEST_F(Selector, HeavierOperandFirstOrTheRulesOrder) {
  // a + b in bytes, a's code taking 40 bytes of temporaries and b's one: past the bound a is
  // worked out first and its WREG value kept meanwhile, where the action joins the operands'
  // code together; an action that puts code between them, or leaves one out, gets the rule's
  // order and no keeping. The NOPs are the rules' own records.
  struct Row {
    brg_action_t action;
    const char *code;
  } rows[] = {
      {operands_joined_together,
       "movwf T, 1\nOC_NOP\nOC_NOP\nmovff WREG\nword2 T\nmovwf T + 1, 1\nmovff T\nword2 WREG\nOC_NOP\nOC_NOP\nOC_NOP\n"},
      {operands_joined_apart, "movwf T, 1\nOC_NOP\nOC_NOP\nOC_NOP\nmovwf T, 1\nOC_NOP\nOC_NOP\nOC_NOP\n"},
      {operands_joined_last,
       "OC_NOP\nmovwf T, 1\nOC_NOP\nOC_NOP\nmovff WREG\nword2 T\nmovwf T + 1, 1\nmovff T\nword2 WREG\nOC_NOP\nOC_NOP\n"},
      {operands_last_apart, "OC_NOP\nmovwf T, 1\nOC_NOP\nOC_NOP\nOC_NOP\nmovwf T, 1\nOC_NOP\nOC_NOP\n"},
      {first_operand_left_out, "movwf T, 1\nOC_NOP\nOC_NOP\nOC_NOP\n"},
      {second_operand_left_out, "movwf T, 1\nOC_NOP\nOC_NOP\nOC_NOP\nOC_NOP\nOC_NOP\n"},
  };
  for (const Row &r : rows) {
    for (int rule : {123, 464, 2373}) post[rule] = record<'2'>;
    post[2414] = leaf_with_temporaries;
    post[469] = r.action;
    use_recording();
    tmp_enter_main();
    auto byte = [&](long line) { return N(I_IND8RAM16, id(I_IDRAM16), nullptr, line); };
    pcodell_t *sum = N(I_cop8, byte(1), byte(2));
    sum->data.expr.cop = B_ADD;
    ocode_t *list = reduce(sum);
    std::string text = listing(list);
    const char *area = tmp_get_sym()->name;
    for (size_t at; (at = text.find(area)) != std::string::npos;) text.replace(at, std::strlen(area), "T");
    EXPECT_EQ(text, r.code);
    // The lighter operand's code that an action leaves out stays out, unlinked, as it would
    // without the reordering (the heavier one's the reordering frees).
    bool held = false;
    for (const ocode_t *o = list; o != nullptr; o = o->next) held = held || o == g_lighter_leaf;
    if (!held) free_list(g_lighter_leaf);
    free_list(list);
    tmp_clear();
    tmp_reset();
  }
}

TEST_F(Selector, NullEntriesRunNothing) {
  in.fill(nullptr);
  pre[62] = nullptr;
  use_recording();
  ocode_t *list = reduce(N(I_RIGHT, N(I_NOP), N(I_NOP)));
  std::string kinds;
  for (const Call &c : g_calls) kinds += std::string(1, c.kind) + ":" + std::to_string(c.rule) + " ";
  EXPECT_EQ(kinds, "0:5 2:5 0:5 2:5 2:62 ");
  free_list(list);
}

TEST_F(Selector, TraceLines) {
  use_recording();
  debug_code_gen_flag = 1;
  testing::internal::CaptureStdout();
  ocode_t *list = reduce(N(I_RIGHT, N(I_LABEL, nullptr, nullptr, 1234), N(I_NOP), 12));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  12: <   62>    stmt: I_RIGHT(stmt,stmt)\n"
            "1234: <   12>        stmt: label\n"
            "1234: <   13>            label: I_LABEL\n"
            "   7: <    5>        stmt: I_NOP\n");
  free_list(list);
}

TEST_F(Selector, TreeThatCannotBeReduced) {
  use_recording();
  testing::internal::CaptureStdout();
  EXPECT_THROW(reduce(N(I_RET)), compile_abort);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("   7: I_RET"), std::string::npos) << out;
  EXPECT_NE(out.find("-internal- unable to reduce tree:"), std::string::npos) << out;
  EXPECT_EQ(g_calls.size(), 0u);
}

// Markers left by calls become save and restore code, charged to the statement's rule, except in
// a statement of in-line assembly.
TEST_F(Selector, StatementListsAndTemporaryMarkers) {
  tmp_enter_main();
  for (bool inline_asm : {true, false}) {
    if (inline_asm)
      post[3] = [](pcodell_t *p) {
        inst_t *ins = ivzk_NOP();
        ins->inline_asm = 1;
        own_attrib().ilist = objAppend(objAppend(objInst(ins, p->line, p->file), objPushTemps(p->line, p->file)),
                                       objPopTemps(p->line, p->file));
      };
    else  // a temporary read after the call is live across it
      post[3] = [](pcodell_t *p) {
        ocode_t *l = objAppend(objLabel(nullptr, p->line, p->file), objPushTemps(p->line, p->file));
        l = objAppend(l, objPopTemps(p->line, p->file));
        own_attrib().ilist = objAppend(l, objInst(ivzk_MULWF(tmp_get_sym(), 0), p->line, p->file));
      };
    use_recording();
    ocode_t *list = reduce(N(I_ASM));
    std::vector<int> types;
    for (const ocode_t *o = list; o != nullptr; o = o->next) {
      types.push_back(o->type);
      EXPECT_EQ(o->rule, 3);
    }
    if (inline_asm) {
      EXPECT_EQ(types, (std::vector<int>{OC_INST, OC_PUSHTEMPS, OC_POPTEMPS}));
    } else {
      EXPECT_EQ(std::count(types.begin(), types.end(), OC_PUSHTEMPS), 0);
      EXPECT_EQ(std::count(types.begin(), types.end(), OC_POPTEMPS), 0);
      EXPECT_GT(std::count(types.begin(), types.end(), OC_INST), 3);
    }
    free_list(list);
  }
  tmp_exit_main();
}

// A derivation deeper than the records the stack starts with grows it; actions still write the
// records of kids not pushed yet (under the sanitizers, a write past the end would show).
TEST_F(Selector, AttributeStackGrowsWithTheDerivation) {
  auto chain = [&](int depth) {
    pcodell_t *p = N(I_NOP);
    for (int i = 0; i < depth; ++i) p = N(I_RIGHT, N(I_NOP), p);
    return p;
  };
  g_scribble = true;
  use_recording();
  for (int depth : {511, 512, 5000}) {
    g_calls.clear();
    free_list(reduce(chain(depth)));
    long deepest = 0;
    for (const Call &c : g_calls) deepest = std::max(deepest, c.own);
    EXPECT_EQ(deepest, 2 * depth) << depth;  // each level holds its own and its left kid's record
    EXPECT_EQ(s_attrib_stack_tos, s_attrib_stack) << depth;
  }
}

// ---- Pre-order and in-order actions ---------------------------------------------------------------

TEST_F(Selector, ActionCounts) {
  int pre_count = 0, in_count = 0;
  for (int r = 1; r <= BRG_RULE_COUNT; ++r) {
    pre_count += _action_0_tbl[r] != nullptr;
    in_count += _action_1_tbl[r] != nullptr;
    EXPECT_NE(_action_2_tbl[r], nullptr);
  }
  // Rule 1011 hands its destination to its second operand in its in-order action.
  EXPECT_EQ(pre_count, 243);
  EXPECT_EQ(in_count, 68);
  EXPECT_EQ(_action_0_tbl[0], nullptr);
  EXPECT_DEATH(brg_post_not_built(nullptr), kDeath);  // what a rule without its action runs
}

TEST_F(Selector, StatementActions) {
  gen_use_actions(nullptr, nullptr, nullptr);
  pcodell_t *lbl = N(I_LABEL);
  lbl->data.label.sym = sym_temp_label(7, kFile);
  ocode_t *list = reduce(lbl);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->type, OC_LABEL);
  EXPECT_EQ(list->data.label.sym, lbl->data.label.sym);
  EXPECT_EQ(list->rule, 13);  // rule 12 copied the label's record
  EXPECT_EQ(list->next, nullptr);
  free_list(list);
  EXPECT_EQ(reduce(N(I_NOP)), nullptr);

  // An initialized frame object: the address operand's code, then a byte per item.
  idata_t items[2] = {};
  items[0].type = items[1].type = VALUE_INITIALIZER;
  items[1].data.value = 0x42;
  items[0].next = &items[1];
  pcodell_t *init = tree(N(I_INITX, N(I_NOP)));
  init->data.initx.idata = items;
  clear_records();
  ocode_t *operand = ocodeNop();
  rec(1).ilist = operand;
  rec(1).offset = 3;
  run(_action_2_tbl, 6, init);
  EXPECT_EQ(rec(0).ilist, operand);
  EXPECT_EQ(records(operand).size(), 4u);  // clrf [3]; movlw 0x42; movwf [4]
  free_list(operand);
}

TEST_F(Selector, DestinationsHandedDown) {
  sym_t *v = variable("v", 8);
  pcodell_t *p = tree(N(I_NOP));
  struct {
    const brg_action_t *table;
    int rule;
    int kid;      // the record written, above the own record
    bool sym, size;
  } cases[] = {{_action_0_tbl, 116, 0, true, false},  {_action_0_tbl, 120, 0, true, true},
               {_action_0_tbl, 1010, 0, false, false}, {_action_1_tbl, 911, 1, true, false},
               {_action_1_tbl, 1465, 1, true, true},   {_action_1_tbl, 1459, 2, true, false},
               {_action_1_tbl, 1469, 2, true, true},   {_action_1_tbl, 1011, 1, false, false}};
  for (auto &c : cases) {
    clear_records();
    rec(0).sym = v;
    rec(0).offset = 5;
    rec(0).size = 6;
    run(c.table, c.rule, p);
    SCOPED_TRACE(c.rule);
    const attrib_t &k = rec(1 + c.kid);
    EXPECT_EQ(k.sym, c.sym ? v : nullptr);
    EXPECT_EQ(k.offset, 5);
    EXPECT_EQ(k.size, c.size ? 6 : 0);
  }
}

// Rule 1011 hands its frame slot to its second operand after the constant operand is reduced,
// whose own derivation may use that record meanwhile.
TEST_F(Selector, SlotOfRule1011SurvivesTheConstantOperand) {
  pcodell_t *p = tree(N(I_NOP));
  clear_records();
  rec(0).offset = 12;
  EXPECT_EQ(_action_0_tbl[1011], nullptr);
  rec(2).offset = 99;  // what a record of the constant's derivation left there
  run(_action_1_tbl, 1011, p);
  EXPECT_EQ(rec(2).offset, 12);
}

TEST_F(Selector, StoresAndAggregateTemporaries) {
  sym_t *v = variable("v", 8);
  tmp_enter_main();
  pcodell_t *ind = N(I_INDXRAM16, N(I_IDRAM16));
  ind->value_size = 6;
  pcodell_t *mov = tree(N(I_MOVX, ind, N(I_NOP)));
  clear_records();
  rec(1).sym = v;
  rec(1).offset = 3;
  run(_action_1_tbl, 185, mov);
  EXPECT_EQ(rec(2).sym, v);
  EXPECT_EQ(rec(2).offset, 3);
  run(_action_1_tbl, 365, mov);
  EXPECT_EQ(rec(2).size, 6);
  clear_records();
  rec(1).offset = 4;
  run(_action_1_tbl, 276, mov);
  EXPECT_EQ(rec(2).sym, nullptr);
  EXPECT_EQ(rec(2).offset, 4);

  // Temporaries: 1, 2, 3 and 4 bytes, an aggregate of the indirection's, kid 0's, the returned
  // and the argument's size.
  sym_t *tmp = tmp_get_sym();
  pcodell_t *ret = tree(N(I_RETX, N(I_NOP)));
  ret->data.jmp.size = 7;
  pcodell_t *arg = tree(N(I_ARGX, N(I_NOP), N(I_NOP)));
  arg->value_size = 9;
  struct {
    const brg_action_t *table;
    int rule;
    pcodell_t *node;
    int kid, offset, size;
  } cases[] = {{_action_0_tbl, 132, mov, 0, 0, 0},    {_action_0_tbl, 133, mov, 0, 1, 0},
               {_action_0_tbl, 134, mov, 0, 3, 0},    {_action_0_tbl, 135, mov, 0, 6, 0},
               {_action_1_tbl, 368, mov, 1, 10, 6},   {_action_1_tbl, 374, mov, 1, 16, 5},
               {_action_0_tbl, 3906, ret, 0, 21, 7},  {_action_1_tbl, 3855, arg, 1, 28, 9}};
  for (auto &c : cases) {
    clear_records();
    rec(1).size = 5;  // kid 0's aggregate size, for rule 374
    run(c.table, c.rule, c.node);
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(rec(1 + c.kid).sym, tmp);
    EXPECT_EQ(rec(1 + c.kid).offset, c.offset);
    if (c.size) {
      EXPECT_EQ(rec(1 + c.kid).size, c.size);
    }
  }
  tmp_clear();
  tmp_exit_main();
}

TEST_F(Selector, PointerRegisters) {
  pcodell_t *p = tree(N(I_NOP));
  for (int r : {2411, 2433}) {
    clear_records();
    run(_action_0_tbl, r, p);
    EXPECT_EQ(rec(1).sym, FSR0Lsym);
    EXPECT_EQ(rec(1).offset, 0);
  }
  for (int r : {2436, 2454}) {
    clear_records();
    run(_action_0_tbl, r, p);
    EXPECT_EQ(rec(1).sym, TBLPTRLsym);
  }
}

TEST_F(Selector, JumpingCode) {
  pcodell_t *p = tree(N(I_NOP));
  sym_t *t = sym_temp_label(1, kFile), *f = sym_temp_label(1, kFile);
  auto own_labels = [&](unsigned sense) {
    clear_records();
    rec(0).LOGIC.true_lbl = t;
    rec(0).LOGIC.false_lbl = f;
    rec(0).sense = sense;
  };
  // A negation exchanges the targets and inverts the sense; twice gives them back.
  own_labels(0);
  run(_action_0_tbl, 1492, p);
  run(_action_0_tbl, 1492, p, 1);
  EXPECT_EQ(rec(1).LOGIC.true_lbl, f);
  EXPECT_EQ(rec(1).LOGIC.false_lbl, t);
  EXPECT_EQ(rec(1).sense, 1u);
  EXPECT_EQ(rec(2).LOGIC.true_lbl, t);
  EXPECT_EQ(rec(2).LOGIC.false_lbl, f);
  EXPECT_EQ(rec(2).sense, 0u);
  clear_records();
  EXPECT_DEATH(run(_action_0_tbl, 1492, p), kDeath);
  rec(0).LOGIC.true_lbl = t;
  EXPECT_DEATH(run(_action_0_tbl, 1492, p), kDeath);

  // A 0/1 value gets fresh targets, the true label made first.
  own_labels(1);
  run(_action_0_tbl, 1498, p);
  int last = std::atoi(f->name + std::strlen("__tmplbl_"));
  EXPECT_EQ(rec(1).LOGIC.true_lbl->name, "__tmplbl_" + std::to_string(last + 1));
  EXPECT_EQ(rec(1).LOGIC.false_lbl->name, "__tmplbl_" + std::to_string(last + 2));
  EXPECT_EQ(rec(1).sense, 0u);
  own_labels(1);
  run(_action_0_tbl, 1529, p);
  EXPECT_EQ(rec(1).LOGIC.true_lbl, t);
  EXPECT_EQ(rec(1).sense, 1u);
}

// if (a && b): the if gives the condition its label and a fresh false label; the left operand
// branches there when it fails and falls through into a fresh label before the right operand,
// which gets the if's own targets.
TEST_F(Selector, LogicalAndAsAnIfTest) {
  pcodell_t *p = tree(N(I_IF, N(I_NOP)));
  sym_t *target = sym_temp_label(1, kFile);
  p->data.jmp.lbl = target;
  clear_records();
  run(_action_0_tbl, 1528, p);
  sym_t *false_lbl = rec(1).LOGIC.false_lbl;
  EXPECT_EQ(rec(1).LOGIC.true_lbl, target);
  EXPECT_EQ(rec(1).sense, 0u);
  run(_action_0_tbl, 1534, p, 1);
  EXPECT_EQ(rec(2).LOGIC.false_lbl, false_lbl);
  EXPECT_EQ(rec(2).sense, 1u);
  sym_t *between = rec(2).LOGIC.true_lbl;
  ocode_t *left_code = ocodeNop();
  rec(2).ilist = left_code;
  run(_action_1_tbl, 1534, p, 1);
  ASSERT_EQ(rec(1).ilist, left_code);
  ASSERT_NE(left_code->next, nullptr);
  EXPECT_EQ(left_code->next->type, OC_LABEL);
  EXPECT_EQ(left_code->next->data.label.sym, between);
  EXPECT_EQ(rec(3).LOGIC.true_lbl, target);
  EXPECT_EQ(rec(3).LOGIC.false_lbl, false_lbl);
  EXPECT_EQ(rec(3).sense, 0u);
  free_list(left_code);

  // In || the left operand branches to the common true target and falls through when it fails.
  clear_records();
  rec(0).LOGIC.true_lbl = target;
  rec(0).LOGIC.false_lbl = false_lbl;
  run(_action_0_tbl, 1535, p);
  EXPECT_EQ(rec(1).LOGIC.true_lbl, target);
  EXPECT_NE(rec(1).LOGIC.false_lbl, false_lbl);
  EXPECT_EQ(rec(1).sense, 0u);
}

TEST_F(Selector, CallsOpenTheirListWithAMarkerOutsideInterrupts) {
  pcodell_t *p = tree(N(I_NOP));
  clear_records();
  run(_action_0_tbl, 3857, p);
  ASSERT_NE(rec(0).ilist, nullptr);
  EXPECT_EQ(rec(0).ilist->type, OC_PUSHTEMPS);
  EXPECT_EQ(rec(0).ilist->next, nullptr);
  free_list(rec(0).ilist);
  tmp_enter_int();
  run(_action_0_tbl, 3885, p);
  EXPECT_EQ(rec(0).ilist, nullptr);
  tmp_exit_int("isr_tmp");
}

// ---- Per-statement driver -------------------------------------------------------------------------

class StatementDriver : public Selector {
 protected:
  interrupt_info_t info{};
  std::vector<section_t *> sections;

  void TearDown() override {
    for (section_t *s : sections) {
      free_list(s->code);
      s->code = nullptr;
    }
    Selector::TearDown();
  }

  sym_t *function(const char *name) {
    type_t *f = type_create();
    f->type = FUNCTION_TYPE;
    f->location = ROM_LOC;
    f->range = NEAR_RANGE;
    f->next = type_copy(void_type);
    return sym_create_symbol(name, f, EXTERNAL_LINKAGE, 0);
  }
  pcodell_t *funct(int op, sym_t *f) {
    pcodell_t *p = N(op);
    p->data.funct.sym = f;
    return p;
  }
  section_t *section(int type, const char *name) {
    section_t *s = sym_enter_section(type, name, 0, 0, 0, 0, 0)->data.section.scn;
    sections.push_back(s);
    return s;
  }
  pcodell_t *section_stmt(section_t *s) {
    pcodell_t *p = N(I_SECTION);
    p->data.section.scn = s;
    return p;
  }
  // Runs generate_code on the trees as a statement list, and frees the list afterwards.
  void select(std::vector<pcodell_t *> trees) {
    stmt_t *list = nullptr;
    for (pcodell_t *t : trees) list = list ? stmtAppend(list, stmtCreate(t)) : stmtCreate(t);
    generate_code(list);
    stmtFreeList(list);
  }
  void use_driver_actions() {
    post[1] = _action_2_tbl[1];
    post[2] = _action_2_tbl[2];
    use_recording();
  }
  static std::vector<std::string> kinds(const ocode_t *list) {
    std::vector<std::string> out;
    for (const ocode_t *o = list; o != nullptr; o = o->next)
      out.push_back(o->type == OC_BFUNCT   ? "begin " + std::string(o->data.funct.sym->name)
                    : o->type == OC_EFUNCT ? "end " + std::string(o->data.funct.sym->name)
                    : o->type == OC_NOP    ? "nop " + std::to_string(o->rule)
                                           : "code");
    return out;
  }
};

TEST_F(StatementDriver, FunctionsGoToTheCodeSectionCurrentAtTheirBeginning) {
  use_driver_actions();
  section_t *dflt = sym_get_default_code_section();
  sections.push_back(dflt);
  section_t *other = section(CODE_SECTION, "other"), *data = section(UDATA_SECTION, "vars");
  sym_t *f = function("f"), *g = function("g");
  select({funct(I_BFUNCT, f), N(I_NOP), N(I_NOP), funct(I_EFUNCT, f), section_stmt(data), section_stmt(other),
          funct(I_BFUNCT, g), funct(I_EFUNCT, g)});
  std::vector<std::string> code = kinds(dflt->code);
  ASSERT_GE(code.size(), 4u);
  EXPECT_EQ(code.front(), "begin f");
  EXPECT_EQ(code.back(), "end f");
  EXPECT_EQ(std::count(code.begin(), code.end(), "nop 5"), 2);
  code = kinds(other->code);
  ASSERT_GE(code.size(), 2u);
  EXPECT_EQ(code.front(), "begin g");
  EXPECT_EQ(code.back(), "end g");
  EXPECT_EQ(data->code, nullptr);
  EXPECT_TRUE(f->data.var.locate & SYM_LOCATE_SECTION);
  EXPECT_STREQ(f->data.var.section_name, dflt->name);
  EXPECT_STREQ(g->data.var.section_name, "other");
}

TEST_F(StatementDriver, InterruptFunctionsSelectInTheirOwnTemporaries) {
  use_driver_actions();
  sections.push_back(sym_get_default_code_section());
  sym_t *isr = function("isr"), *f = function("f");
  info.function = isr;
  info.fast = 1;
  info.tmp_section = const_cast<char *>("isr_tmp");
  isr->data.var.interrupt = &info;
  select({funct(I_BFUNCT, isr), N(I_NOP), funct(I_EFUNCT, isr), funct(I_BFUNCT, f), N(I_NOP),
          funct(I_EFUNCT, f)});
  EXPECT_EQ(g_in_interrupt, (std::vector<int>{1, 0}));
}

TEST_F(StatementDriver, BrokenStatementLists) {
  use_driver_actions();
  sections.push_back(sym_get_default_code_section());
  sym_t *f = function("f");
  // A statement outside a function must emit nothing.
  post[5] = [](pcodell_t *) { own_attrib().ilist = nullptr; };
  use_recording();
  select({N(I_NOP)});
  post[5] = [](pcodell_t *) { own_attrib().ilist = ocodeNop(); };
  use_recording();
  EXPECT_DEATH(select({N(I_NOP)}), kDeath);
  EXPECT_DEATH(select({funct(I_BFUNCT, f)}), kDeath);
}

// A code section met inside a body is never given to the matcher: it takes effect for the
// next function, as it would standing after this one.
TEST_F(StatementDriver, ASectionInABodyTakesEffectForTheNextFunction) {
  use_driver_actions();
  section_t *dflt = sym_get_default_code_section();
  sections.push_back(dflt);
  section_t *other = section(CODE_SECTION, "other"), *data = section(UDATA_SECTION, "vars");
  sym_t *f = function("f"), *g = function("g");
  select({funct(I_BFUNCT, f), N(I_NOP), section_stmt(other), section_stmt(data), N(I_NOP), funct(I_EFUNCT, f),
          funct(I_BFUNCT, g), funct(I_EFUNCT, g)});
  std::vector<std::string> code = kinds(dflt->code);
  ASSERT_GE(code.size(), 4u);
  EXPECT_EQ(code.front(), "begin f");
  EXPECT_EQ(code.back(), "end f");
  EXPECT_EQ(std::count(code.begin(), code.end(), "nop 5"), 2);
  code = kinds(other->code);
  ASSERT_GE(code.size(), 2u);
  EXPECT_EQ(code.front(), "begin g");
  EXPECT_EQ(data->code, nullptr);
  EXPECT_STREQ(g->data.var.section_name, "other");
}

}  // namespace
