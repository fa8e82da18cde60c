// Conditions as 0/1 values and conditional values: each action on hand-set records compared as
// listing text, where the literal branches land, and conditional trees reduced through the real
// tables. The extended grammar's rules only.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "action_util.h"

namespace {

using namespace action_test;

class CondValueActions : public VariablesTest {
 protected:
  // The kid of a 0/1 value: a condition, or jumping code with the labels its pre-order action
  // made, its code showing as the marker "c".
  attrib_t condition() { return code(marker("c")); }
  attrib_t jumping() {
    attrib_t k = condition();
    k.LOGIC.true_lbl = named("T");
    k.LOGIC.false_lbl = named("F");
    k.sense = 0;
    return k;
  }
  attrib_t value(int rule, const attrib_t &dest) {
    const bool logic = (rule - 1493) % 5 == 0;
    return run_rule(rule, node, dest, {logic ? jumping() : condition()});
  }
  // A byte test that reaches a condition as bnzero; its code shows as the marker of its name.
  pcodell_t *byte_test(const char *name) {
    pcodell_t *t = N(I_TST8, N(I_IND8RAM8, id(I_IDRAM8, variable(name))));
    ocode_t *m = marker(name);
    stand_in(t, [m](attrib_t &r) { r.ilist = m; });
    return t;
  }
  // A conditional node with its two labels.
  pcodell_t *conditional(int op) {
    pcodell_t *p = tree(N(op, N(I_NOP), N(I_NOP)));
    p->data.expr.cond.else_lbl = named("ELSE");
    p->data.expr.cond.end_lbl = named("END");
    return p;
  }
};

// CLRF of bytes from..n-1 of the destination d ("a" in access RAM, "v" banked).
std::string clears(const std::string &d, int from, int n) {
  const std::string bank = d == "v" ? ", 1\n" : ", 0\n";
  std::string out;
  for (int i = from; i < n; ++i) out += "clrf " + d + (i != 0 ? " + " + std::to_string(i) : "") + bank;
  return out;
}

// The appended sequence of each kid class, n bytes into d (the rule texts' table).
std::string expected(int cls, const std::string &d, int n) {
  const std::string b = d == "v" ? "movlb high( v )\n" : "", f = d == "v" ? ", 1\n" : ", 0\n";
  switch (cls) {
    case 0: return "OC_LABEL: c\n" + b + clears(d, 0, n) + "rlcf " + d + ", 1" + f;
    case 1: return "OC_LABEL: c\n" + b + clears(d, 0, n) + "btg STATUS, 0, 0\nrlcf " + d + ", 1" + f;
    case 2:
    case 3:
      return "OC_LABEL: c\n" + b + (cls == 2 ? "OC_BNZ 4\n" : "OC_BZ 4\n") + "clrf " + d + f + "bsf " + d + ", 0" +
             f + "OC_BRANCH 2\n" + clears(d, 0, n);
    default:
      return "OC_LABEL: c\nOC_LABEL: F\nmovlw 0\nOC_BRANCH 2\nOC_LABEL: T\nmovlw 1\n" + b + "movwf " + d + f +
             clears(d, 1, n);
  }
}

// Every rule of the 0/1 values: classes bcarry, bncarry, bzero, bnzero, logic in rule order,
// destinations by width, access RAM before banked.
TEST_F(CondValueActions, ZeroOneIntoEveryDestination) {
  std::vector<RuleCase> cases;
  int rule = 1494;
  for (int n : {2, 3, 4})
    for (const char *d : {"a", "v"})
      for (int cls = 0; cls < 5; ++cls, ++rule) {
        attrib_t dest = stale();
        dest.sym = *d == 'a' ? a : v;
        dest.offset = 0;
        cases.push_back({std::string(d) + " width " + std::to_string(n) + " class " + std::to_string(cls), rule,
                         [=] { return value(rule, dest); }, expected(cls, d, n)});
      }
  // W needs no destination.
  cases.push_back({"logic into W", 1493, [=] { return value(1493, stale()); },
                   "OC_LABEL: c\nOC_LABEL: F\nmovlw 0\nOC_BRANCH 2\nOC_LABEL: T\nmovlw 1\n"});
  // A destination at an offset: every byte from there.
  cases.push_back({"at an offset", 1516, [=] { return value(1516, at(a, 4)); },
                   "OC_LABEL: c\nOC_BNZ 4\nclrf a + 4, 0\nbsf a + 4, 0, 0\nOC_BRANCH 2\nclrf a + 4, 0\n"
                   "clrf a + 5, 0\nclrf a + 6, 0\nclrf a + 7, 0\n"});
  check_rules(cases);
}

// The literal branches of the zero classes and of jumping code land where the value is chosen:
// BNZ/BZ +4 on the second CLRF, BRA +2 past it; in jumping code BRA +2 past MOVLW 1 (the label
// between them is no instruction word).
TEST_F(CondValueActions, LiteralBranchesLand) {
  // bzero into a banked word: BANKSEL, BNZ, CLRF, BSF, BRA, CLRF, CLRF at records 1 to 7.
  EXPECT_EQ(branch_targets(value(1501, at(v, 0)).ilist), (std::vector<std::pair<int, int>>{{2, 6}, {5, 7}}));
  EXPECT_EQ(branch_targets(value(1522, at(v, 0)).ilist), (std::vector<std::pair<int, int>>{{2, 6}, {5, 7}}));
  // logic into banked 3 bytes: the true path reaches the BANKSEL too.
  EXPECT_EQ(branch_targets(value(1513, at(v, 0)).ilist), (std::vector<std::pair<int, int>>{{3, 6}}));
  EXPECT_EQ(branch_targets(value(1493, {}).ilist), (std::vector<std::pair<int, int>>{{3, 6}}));
}

// Empty kid code: the sequence alone.
TEST_F(CondValueActions, KidWithoutCode) {
  attrib_t r = run_rule(1519, node, at(v, 0), {code(nullptr)});
  EXPECT_EQ(listing(r.ilist), "movlb high( v )\n" + clears("v", 0, 4) + "rlcf v, 1, 1\n");
  free_list(r.ilist);
}

// Conditional values: the test, the branch taken when it fails to the else label, the
// alternatives, the end label; the alternatives: the first, BRA to the end, the else label, the
// second. Every width and destination kind; the 8-bit memory form for a zero test only.
TEST_F(CondValueActions, SelectionsByTestClass) {
  const char *fails[] = {"OC_BNC ELSE", "OC_BC ELSE", "OC_BNZ ELSE", "OC_BZ ELSE"};
  std::vector<RuleCase> cases;
  auto select = [&](int rule, int cls) {
    pcodell_t *p = conditional(I_COND16);
    cases.push_back({fails[cls], rule,
                     [=] {
                       return run_rule(rule, p, at(a, 0),
                                       {code(marker("test")), code(marker("arms")), code(marker("end"))});
                     },
                     std::string("OC_LABEL: test\n") + fails[cls] + "\nOC_LABEL: arms\nOC_LABEL: end\n"});
  };
  auto alternatives = [&](int rule) {
    pcodell_t *p = conditional(I_CONDSEP);
    cases.push_back({"alternatives", rule,
                     [=] {
                       return run_rule(rule, p, at(a, 0),
                                       {code(marker("first")), code(marker("else")), code(marker("second"))});
                     },
                     "OC_LABEL: first\nOC_BRANCH END\nOC_LABEL: else\nOC_LABEL: second\n"});
  };
  for (int first : {1455, 1460, 1465, 1470, 1647, 1969, 1974, 2155, 2160}) {
    for (int cls = 0; cls < 4; ++cls) select(first + cls, cls);
    alternatives(first == 1647 ? 1651 : first + 4);
  }
  select(1652, 2);
  alternatives(1653);
  check_rules(cases);
}

// x = c ? k1 : k2 into an access-RAM word under a byte test (bnzero): both alternatives are
// stored into x, the destination handed down through the alternatives' node.
TEST_F(CondValueActions, WordSelectionReduced) {
  pcodell_t *test = byte_test("c");
  pcodell_t *sep = N(I_CONDSEP, K(I_CNST16, CONST_U16, 0x1234),
                     N(I_RIGHT, label_node(named("ELSE")), K(I_CNST16, CONST_U16, 0xFF00)));
  pcodell_t *p = N(I_COND16, test, N(I_LEFT, sep, label_node(named("END"))));
  for (pcodell_t *n : {p, sep}) {
    n->data.expr.cond.else_lbl = named("ELSE");
    n->data.expr.cond.end_lbl = named("END");
  }
  attrib_t r = reduce(p, NT_rv16ram8, at(a, 2));
  EXPECT_EQ(chosen(p, NT_rv16ram8), 1977);
  EXPECT_EQ(listing(r.ilist),
            "OC_LABEL: c\nOC_BZ ELSE\nmovlw 52\nmovwf a + 2, 0\nmovlw 18\nmovwf a + 3, 0\nOC_BRANCH END\n"
            "OC_LABEL: ELSE\nclrf a + 2, 0\nsetf a + 3, 0\nOC_LABEL: END\n");
  free_list(r.ilist);
}

// a && b as a banked word: the labels the pre-order action gave the jumping code reach the
// value's sequence through the operand's record, the true path joining before the BANKSEL.
TEST_F(CondValueActions, JumpingCodeValueReduced) {
  pcodell_t *p = N(I_LAND, byte_test("x"), byte_test("y"));
  attrib_t r = reduce(p, NT_rv16ram16, at(v, 2));
  EXPECT_EQ(chosen(p, NT_rv16ram16), 1503);
  // The operands' markers list as L1 and L3, like the labels.
  EXPECT_EQ(labelled(r.ilist),
            "OC_LABEL: L1\nOC_BZ L4\nOC_LABEL: L2\nOC_LABEL: L3\nOC_BNZ L5\nOC_LABEL: L4\nmovlw 0\nOC_BRANCH 2\n"
            "OC_LABEL: L5\nmovlw 1\nmovlb high( v + 2 )\nmovwf v + 2, 1\nclrf v + 3, 1\n");
  free_list(r.ilist);
}

}  // namespace
