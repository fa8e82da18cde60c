// Jumps, conditional jumps, jumping code and the OR chain of byte variables: each action on
// hand-set records, and small statement trees labelled and reduced with the real actions (byte
// tests of other constructs stood in for by markers). The extended grammar's rules only.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "action_util.h"

namespace {

using namespace action_test;

class BranchActions : public ActionTest {
 protected:
  static attrib_t logic(sym_t *t, sym_t *f, unsigned sense, ocode_t *list = nullptr) {
    attrib_t a = code(list);
    a.LOGIC.true_lbl = t;
    a.LOGIC.false_lbl = f;
    a.sense = sense;
    return a;
  }
  // A byte test that reaches jumping code as bnzero; its code shows as the marker of its name.
  pcodell_t *byte_test(const char *name) {
    pcodell_t *t = N(I_TST8, N(I_IND8RAM8, id(I_IDRAM8, variable(name))));
    ocode_t *m = marker(name);
    stand_in(t, [m](attrib_t &a) { a.ilist = m; });
    return t;
  }
  static pcodell_t *if_to(sym_t *target, pcodell_t *test) {
    pcodell_t *p = N(I_IF, test);
    p->data.jmp.lbl = target;
    return p;
  }
  ocode_t *reduce_stmt(pcodell_t *p) { return reduce(p, BRG_GOAL).ilist; }
};

// Fresh labels renamed L1, L2, ... in the order they first appear.
std::string renamed(const std::string &text) {
  std::map<std::string, std::string> seen;
  std::string out;
  std::regex fresh("__tmplbl_[0-9]+");
  auto it = std::sregex_iterator(text.begin(), text.end(), fresh);
  size_t at = 0;
  for (; it != std::sregex_iterator(); ++it) {
    out += text.substr(at, it->position() - at);
    auto [m, added] = seen.emplace(it->str(), "L" + std::to_string(seen.size() + 1));
    out += m->second;
    at = it->position() + it->length();
  }
  return out + text.substr(at);
}

// ---- Each action ---------------------------------------------------------------------------------

TEST_F(BranchActions, JumpsAndConditionalJumps) {
  sym_t *j = named("J");
  pcodell_t *jmp = tree(N(I_JMP));
  jmp->data.jmp.lbl = j;
  pcodell_t *p = tree(if_to(j, N(I_NOP)));
  auto test = [&](int rule) { return [=] { return run_rule(rule, p, {}, {code(marker("test"))}); }; };
  check_rules({
      {"jump", 1475, [=] { return run_rule(1475, jmp, {}); }, "OC_BRANCH J\n"},
      {"if carry", 1476, test(1476), "OC_LABEL: test\nOC_BC J\n"},
      {"if no carry", 1477, test(1477), "OC_LABEL: test\nOC_BNC J\n"},
      {"if zero", 1478, test(1478), "OC_LABEL: test\nOC_BZ J\n"},
      {"if not zero", 1479, test(1479), "OC_LABEL: test\nOC_BNZ J\n"},
  });
}

TEST_F(BranchActions, RelabellingAndToggles) {
  pcodell_t *p = tree(N(I_TST8, N(I_NOP)));
  // Tests, negations, jumping code passed on and the OR chain as a condition: the operand's code.
  for (int rule : {1480, 1481, 1482, 1483, 1484, 1485, 1486, 1487, 1488, 1489, 1490, 1491, 1492, 1529, 1536, 1538}) {
    SCOPED_TRACE(rule);
    attrib_t own = logic(named("T"), named("F"), 1);
    attrib_t r = run_rule(rule, p, own, {code(marker("c"))});
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: c\n");
    EXPECT_EQ(r.LOGIC.true_lbl, own.LOGIC.true_lbl);  // nothing else of the record is written
    EXPECT_EQ(static_cast<unsigned>(r.sense), 1u);
    EXPECT_EQ(run_rule(rule, p, {}, {code(nullptr)}).ilist, nullptr);
  }
  auto toggle = [&](int rule) { return [=] { return run_rule(rule, p, {}, {code(marker("c"))}); }; };
  check_rules({
      {"bzero from bnzero", 1524, toggle(1524), "OC_LABEL: c\nbtg STATUS, 2, 0\n"},
      {"bnzero from bzero", 1525, toggle(1525), "OC_LABEL: c\nbtg STATUS, 2, 0\n"},
      {"bcarry from bncarry", 1526, toggle(1526), "OC_LABEL: c\nbtg STATUS, 0, 0\n"},
      {"bncarry from bcarry", 1527, toggle(1527), "OC_LABEL: c\nbtg STATUS, 0, 0\n"},
  });
}

TEST_F(BranchActions, ConditionsAsJumpingCode) {
  pcodell_t *p = tree(N(I_NOP));
  sym_t *t = named("T"), *f = named("F");
  struct {
    int rule;
    unsigned sense;
    const char *branch;
  } cases[] = {
      {1530, 0, "OC_BNZ T"}, {1530, 1, "OC_BZ F"},  {1531, 0, "OC_BZ T"},  {1531, 1, "OC_BNZ F"},
      {1532, 0, "OC_BNC T"}, {1532, 1, "OC_BC F"},  {1533, 0, "OC_BC T"},  {1533, 1, "OC_BNC F"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rule << " sense " << c.sense);
    attrib_t r = run_rule(c.rule, p, logic(t, f, c.sense), {code(marker("c"))});
    EXPECT_EQ(listed(r.ilist), std::string("OC_LABEL: c\n") + c.branch + "\n");
    EXPECT_EQ(listed(run_rule(c.rule, p, logic(t, f, c.sense), {code(nullptr)}).ilist), std::string(c.branch) + "\n");
  }
}

TEST_F(BranchActions, IfLogicAndOperands) {
  pcodell_t *p = tree(N(I_IF, N(I_NOP)));
  // The if places the false label its pre-order action gave the operand right after the code.
  attrib_t r = run_rule(1528, p, {}, {logic(named("J"), named("F"), 0, marker("c"))});
  EXPECT_EQ(listed(r.ilist), "OC_LABEL: c\nOC_LABEL: F\n");
  // && and ||: the in-order action began the list with the left operand's code.
  for (int rule : {1534, 1535}) {
    SCOPED_TRACE(rule);
    attrib_t own = logic(named("T"), named("F"), 0, marker("left"));
    r = run_rule(rule, p, own, {logic(nullptr, nullptr, 1), logic(nullptr, nullptr, 0, marker("right"))});
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: left\nOC_LABEL: right\n");
  }
}

TEST_F(BranchActions, OrChainOfBankedBytes) {
  sym_t *x = variable("x", 4), *y = variable("y");
  pcodell_t *p = tree(N(I_TST8, N(I_NOP)));
  pcodell_t *lor = tree(N(I_LOR, N(I_NOP), N(I_TST8, N(I_IND8RAM16, id(I_IDRAM16, y)))));
  check_rules({
      {"first byte", 1537, [&] { return run_rule(1537, p, {}, {at(x, 2, marker("c"))}); },
       "OC_LABEL: c\nmovlb high( x + 2 )\nmovf x + 2, 0, 1\n"},
      // The variable comes from the leaf under the right operand, at offset 0.
      {"next byte", 1539, [&] { return run_rule(1539, lor, {}, {code(marker("c"))}); },
       "OC_LABEL: c\nmovlb high( y )\niorwf y, 0, 1\n"},
  });
}

// ---- Statement trees -----------------------------------------------------------------------------

TEST_F(BranchActions, JumpStatement) {
  pcodell_t *p = N(I_JMP);
  p->data.jmp.lbl = named("J");
  ocode_t *list = reduce_stmt(p);
  EXPECT_EQ(listing(list), "OC_BRANCH J\n");
  EXPECT_EQ(list->rule, 1475);
  free_list(list);
}

TEST_F(BranchActions, IfOverAnOrChain) {
  auto byte = [&](const char *name) { return N(I_TST8, N(I_IND8RAM16, id(I_IDRAM16, variable(name)))); };
  pcodell_t *p = if_to(named("J"), N(I_LOR, N(I_LOR, byte("x"), byte("y")), byte("z")));
  ocode_t *list = reduce_stmt(p);
  EXPECT_EQ(listing(list),
            "movlb high( x )\nmovf x, 0, 1\nmovlb high( y )\niorwf y, 0, 1\nmovlb high( z )\niorwf z, 0, 1\n"
            "OC_BNZ J\n");
  std::vector<int> rules;
  for (const ocode_t *oc : records(list)) rules.push_back(oc->rule);
  EXPECT_EQ(rules, (std::vector<int>{1537, 1537, 1539, 1539, 1539, 1539, 1479}));
  free_list(list);
}

TEST_F(BranchActions, JumpingCodeTrees) {
  struct {
    const char *what;
    std::function<pcodell_t *()> test;
    const char *expected;
  } cases[] = {
      {"a", [&] { return byte_test("a"); }, "OC_LABEL: a\nOC_BNZ J\n"},
      // A negation costs nothing: the if branches on the complementary flag.
      {"!a", [&] { return N(I_LNOT, byte_test("a")); }, "OC_LABEL: a\nOC_BZ J\n"},
      // When a fails, straight to the false label; the label after a's code stays.
      {"a && b", [&] { return N(I_LAND, byte_test("a"), byte_test("b")); },
       "OC_LABEL: a\nOC_BZ L1\nOC_LABEL: L2\nOC_LABEL: b\nOC_BNZ J\nOC_LABEL: L1\n"},
      {"a || b", [&] { return N(I_LOR, byte_test("a"), byte_test("b")); },
       "OC_LABEL: a\nOC_BNZ J\nOC_LABEL: L1\nOC_LABEL: b\nOC_BNZ J\nOC_LABEL: L2\n"},
      {"!(a && b)", [&] { return N(I_LNOT, N(I_LAND, byte_test("a"), byte_test("b"))); },
       "OC_LABEL: a\nOC_BZ J\nOC_LABEL: L1\nOC_LABEL: b\nOC_BZ J\nOC_LABEL: L2\n"},
      {"!(a || b) && c",
       [&] { return N(I_LAND, N(I_LNOT, N(I_LOR, byte_test("a"), byte_test("b"))), byte_test("c")); },
       "OC_LABEL: a\nOC_BNZ L1\nOC_LABEL: L2\nOC_LABEL: b\nOC_BNZ L1\nOC_LABEL: L3\nOC_LABEL: c\nOC_BNZ J\n"
       "OC_LABEL: L1\n"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(renamed(listed(reduce_stmt(if_to(named("J"), c.test())))), c.expected);
  }
}

// A double negation of jumping code swaps the targets twice: the same branches as without it.
TEST_F(BranchActions, DoubleNegationOfJumpingCode) {
  const std::string once =
      renamed(listed(reduce_stmt(if_to(named("J"), N(I_LAND, byte_test("a"), byte_test("b"))))));
  pcodell_t *p = if_to(named("J"), N(I_LNOT, N(I_LNOT, N(I_LAND, byte_test("a"), byte_test("b")))));
  EXPECT_EQ(renamed(listed(reduce_stmt(p))), once);
  EXPECT_EQ(chosen(p->left, NT_logic), 1492);
}

}  // namespace
