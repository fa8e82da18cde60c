// Post-order action tests over the extended grammar's real action tables.
//
// Two ways to run an action:
//  - run_rule(rule, node, own, {kids}): one post-order action on hand-made records (the result
//    record as the parent left it, the operand records as their rules left them); run_action
//    does the same for an action function given directly;
//  - reduce(tree, goal, dest): the tree labelled and reduced for a goal nonterminal, the
//    destination written into the root's record first as a parent's pre-order action would.
//    Operands whose rules lie outside the test are stood in for: stand_in(node, fill) makes the
//    node's own (non-chain) rule write its record with `fill` instead of running its action, and
//    reduces nothing under it to code; chain rules on the node run as they are.
// Operand code is told apart by markers, one-record lists that list as "OC_LABEL: name".
#pragma once
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../listing_code.h"
#include "codegen/olayer.h"
#include "genvzk_width_util.h"
#include "selector/attrib.h"
#include "selector/brg.h"
#include "selector/grammar.h"
#include "selector/reducer.h"
#include "translate/pcodell.h"

namespace action_test {

using namespace gen_test;

// Writes the record of a stood-in operand.
using fill_t = std::function<void(attrib_t &)>;

namespace detail {

inline std::map<const pcodell_t *, fill_t> &stand_ins() {
  static std::map<const pcodell_t *, fill_t> m;
  return m;
}
inline std::set<const pcodell_t *> &silent() {
  static std::set<const pcodell_t *> s;
  return s;
}

inline void post(int rule, pcodell_t *p) {
  if (silent().count(p) != 0) {
    own_attrib().ilist = nullptr;
    return;
  }
  auto it = stand_ins().find(p);
  if (it != stand_ins().end()) {
    pcodell_t *kids[BRG_MAX_KIDS] = {};
    _kids(p, rule, kids);
    if (kids[0] != p) {  // the node's own rule, not a chain rule over it
      it->second(own_attrib());
      return;
    }
  }
  _action_2_tbl[rule](p);
}

inline void post_here(pcodell_t *p) { post(sActionRule(), p); }
inline const brg_action_t *harness_post_table() {
  static const auto t = [] {
    std::array<brg_action_t, BRG_RULE_COUNT + 1> t;
    t.fill(&post_here);
    return t;
  }();
  return t.data();
}

}  // namespace detail

class ActionTest : public WidthTest {
 protected:
  bool skipped = false;
  std::vector<pcodell_t *> roots;
  std::deque<sym_t> markers;
  std::deque<std::string> names;

  // The tables bind the extended grammar's rule numbers; a fixture whose cases hold in both
  // programs overrides this.
  virtual bool extended_only() const { return true; }

  void SetUp() override {
    if (extended_only() && VRC_NONEXTENDED) {
      skipped = true;
      GTEST_SKIP() << "the extended grammar's rules";
    }
    WidthTest::SetUp();
    gen_use_actions(nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    if (skipped) return;
    detail::stand_ins().clear();
    detail::silent().clear();
    for (pcodell_t *p : roots) pcodellFreeTree(p);
    gen_use_actions(nullptr, nullptr, nullptr);
    WidthTest::TearDown();
  }

  // ---- Trees ----
  static pcodell_t *N(int op, pcodell_t *l = nullptr, pcodell_t *r = nullptr) {
    return pcodell_create(op, l, r, kLine, kFile);
  }
  pcodell_t *tree(pcodell_t *p) {
    roots.push_back(p);
    return p;
  }
  // A constant leaf of a type code (CONST_S8 ..) and value word, typed `type` when given.
  static pcodell_t *K(int op, int code, uint32_t word, type_t *type = nullptr) {
    pcodell_t *p = N(op);
    p->data.expr.cnst.code = code;
    p->data.expr.cnst.value.word = word;
    p->type = type;
    return p;
  }
  // An identifier leaf naming sym.
  static pcodell_t *id(int op, sym_t *sym) {
    pcodell_t *p = N(op);
    p->data.expr.var.sym = sym;
    return p;
  }
  static pcodell_t *label_node(sym_t *label) {
    pcodell_t *p = N(I_LABEL);
    p->data.label.sym = label;
    return p;
  }

  // ---- Markers and records ----
  // A symbol that lists under its name (labels and branch targets).
  sym_t *named(const char *name) {
    names.emplace_back(name);
    markers.emplace_back();
    markers.back().type = LABEL;
    markers.back().name = names.back().data();
    return &markers.back();
  }
  ocode_t *marker(const char *name) { return objLabel(named(name), kLine, kFile); }

  static attrib_t at(sym_t *sym, int offset, ocode_t *code = nullptr) {
    attrib_t a{};
    a.sym = sym;
    a.offset = offset;
    a.ilist = code;
    return a;
  }
  static attrib_t in_slot(int k, ocode_t *code = nullptr) { return at(nullptr, k, code); }
  static attrib_t code(ocode_t *list) { return at(nullptr, 0, list); }
  static attrib_t gconst(int type, int32_t value, int offset = 0, ocode_t *list = nullptr) {
    attrib_t a = code(list);
    a.GCNST.type = type;
    a.GCNST.value = value;
    a.GCNST.offset = offset;
    return a;
  }
  static attrib_t address(sym_t *sym, int offset) {
    attrib_t a{};
    a.GCNST.type = RELOC_CONST;
    a.GCNST.sym = sym;
    a.GCNST.offset = offset;
    return a;
  }

  // A result record whose every word but its code list shows that no action wrote it.
  static attrib_t stale() {
    attrib_t r;
    std::memset(&r, 0x5a, sizeof r);
    r.ilist = nullptr;
    return r;
  }

  // ---- Running actions ----
  // One post-order action with the result record `own` and operand records `kids`; returns the
  // result record.
  static attrib_t run_rule(int rule, pcodell_t *p, const attrib_t &own, std::initializer_list<attrib_t> kids = {}) {
    return run_action(_action_2_tbl[rule], p, own, kids);
  }
  // The same for an action function itself (a family bound with its row's arguments).
  static attrib_t run_action(brg_action_t action, pcodell_t *p, const attrib_t &own,
                             std::initializer_list<attrib_t> kids = {}) {
    s_attrib_stack[0] = own;
    int i = 1;
    for (const attrib_t &k : kids) s_attrib_stack[i++] = k;
    s_attrib_stack_tos = s_attrib_stack + 1;
    action(p);
    s_attrib_stack_tos = s_attrib_stack;
    return s_attrib_stack[0];
  }

  // The node's own rule writes its record with `fill`; nothing under the node emits code.
  void stand_in(pcodell_t *p, fill_t fill) {
    detail::stand_ins()[p] = std::move(fill);
    silence_below(p);
  }
  static void silence_below(const pcodell_t *p) {
    for (const pcodell_t *k : {p->left, p->right})
      if (k != nullptr) {
        detail::silent().insert(k);
        silence_below(k);
      }
  }

  // Labels and reduces a tree for `goal`, the root's record holding `dest` first; returns the
  // root's record.
  attrib_t reduce(pcodell_t *p, int goal, const attrib_t &dest = {}) {
    tree(p);
    _label(p);
    gen_use_actions(nullptr, nullptr, detail::harness_post_table());
    s_attrib_stack[0] = dest;
    sReduce(p, goal);
    gen_use_actions(nullptr, nullptr, nullptr);
    return s_attrib_stack[0];
  }
  // The rule the labeller chose for the node and goal.
  static int chosen(const pcodell_t *p, int goal) { return _rule(p->state, goal); }
};

// Frees the operand lists a rule did not join into `list` (a record the rule has no operand for).
inline void free_unjoined(const ocode_t *list, std::initializer_list<ocode_t *> operands) {
  const std::vector<const ocode_t *> joined = records(list);
  for (ocode_t *o : operands)
    if (o != nullptr && std::find(joined.begin(), joined.end(), o) == joined.end()) free_list(o);
}

// A rule's action on hand-made records, and the listing its result record holds.
struct RuleCase {
  std::string what;
  int rule;
  std::function<attrib_t()> run;
  std::string expected;
};

inline void check_rules(const std::vector<RuleCase> &cases) {
  for (const RuleCase &c : cases) {
    SCOPED_TRACE(c.what + " (rule " + std::to_string(c.rule) + ")");
    ocode_t *list = c.run().ilist;
    EXPECT_EQ(listing(list), c.expected);
    for (const ocode_t *oc : records(list)) {
      EXPECT_EQ(oc->line, kLine);
      EXPECT_STREQ(oc->file, kFile);
    }
    free_list(list);
  }
}

// A banked and an access-RAM variable of 8 bytes and a node to charge code to.
class VariablesTest : public ActionTest {
 protected:
  sym_t *v = nullptr, *a = nullptr;
  pcodell_t *node = nullptr;

  void SetUp() override {
    ActionTest::SetUp();
    if (skipped) return;
    v = variable("v", 8);
    a = near_variable("a", 8);
    node = tree(N(I_NOP));
  }

  // A rule run on hand-made kid records (on `node` unless p is given); each kid's code is a
  // marker named after it, k0, k1 and k2.
  RuleCase rule(const char *what, int n, std::vector<attrib_t> kids, const std::string &expected,
                pcodell_t *p = nullptr, attrib_t own = {}) {
    if (p == nullptr) p = node;
    return {what, n,
            [=] {
              std::vector<attrib_t> k = kids;
              static const char *const names[] = {"k0", "k1", "k2"};
              for (size_t i = 0; i < k.size(); ++i) k[i].ilist = marker(names[i]);
              s_attrib_stack[0] = own;
              for (size_t i = 0; i < k.size(); ++i) s_attrib_stack[i + 1] = k[i];
              s_attrib_stack_tos = s_attrib_stack + 1;
              _action_2_tbl[n](p);
              s_attrib_stack_tos = s_attrib_stack;
              return s_attrib_stack[0];
            },
            expected};
  }
};

// The same for the rules of the non-extended grammar, run through its tables: skipped in the
// extended build.
class NonextendedVariablesTest : public VariablesTest {
 protected:
  bool extended_only() const override { return false; }
  void SetUp() override {
    if (!VRC_NONEXTENDED) {
      skipped = true;
      GTEST_SKIP() << "the non-extended program's rules";
    }
    VariablesTest::SetUp();
  }
};

}  // namespace action_test
