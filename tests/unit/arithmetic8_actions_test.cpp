// Post-order actions of the 8-bit commutative operators, the 8-bit test and the 8-bit
// subtraction: each family's member rules on hand-filled records compared as listing text, and
// a few trees reduced through the real tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "action_util.h"
#include "frontend/const.h"
#include "selector/arithmetic8_actions.h"

namespace {

using namespace action_test;

const std::string kM = "OC_LABEL: m\n";  // the code of the operand that is not in W
const std::string kW = "OC_LABEL: w\n";  // the code of the operand in W
const std::string kX = "OC_LABEL: x\n";  // the code of a rule's one operand

const char *const kCopName[] = {"add", "and", "ior", "xor"};

class Arith8Actions : public VariablesTest {
 protected:
  pcodell_t *op_node(int op, int cop = 0) {
    pcodell_t *p = tree(N(op, N(I_NOP), N(I_NOP)));
    p->data.expr.cop = cop;
    return p;
  }
  // The operand m (record `m`, kid `side`) and W (the other kid) under node p.
  RuleCase with_w(const std::string &what, int rule, pcodell_t *p, int side, attrib_t m, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t mm = m, w = code(marker("w"));
              mm.ilist = marker("m");
              return side == 0 ? run_rule(rule, p, stale(), {mm, w}) : run_rule(rule, p, stale(), {w, mm});
            },
            kM + kW + expected};
  }
  // A rule with a literal leaf: its one operand x.
  RuleCase one(const std::string &what, int rule, pcodell_t *p, attrib_t x, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t xx = x;
              xx.ilist = marker("x");
              return run_rule(rule, p, stale(), {xx});
            },
            kX + expected};
  }
  static attrib_t icnst(int32_t value) {
    attrib_t k = code(nullptr);
    k.ivalue = value;
    return k;
  }
};

TEST_F(Arith8Actions, EveryRuleHasItsAction) {
  for (int rule = 465; rule <= 593; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
}

// The test of a value whose code has set Z hands on the whole record.
TEST_F(Arith8Actions, TestKeepsTheOperandRecord) {
  for (int rule : {465, 466}) {
    SCOPED_TRACE(rule);
    attrib_t k = at(v, 5, marker("x"));
    k.ivalue = 77;
    const attrib_t r = run_rule(rule, node, stale(), {k});
    EXPECT_EQ(std::memcmp(&r, &k, sizeof r), 0);
    free_list(r.ilist);
  }
}

// W with a byte or a constant, by sub-operator: m's code first also when W stands first.
TEST_F(Arith8Actions, WithAnOperandBySubOperator) {
  std::vector<RuleCase> cases;
  for (int cop = B_ADD; cop <= B_XOR; ++cop) {
    const std::string n = kCopName[cop];
    pcodell_t *p = op_node(I_cop8, cop);
    for (int side : {1, 0}) {
      const std::string s = side == 1 ? n + ", W first" : n + ", W second";
      cases.push_back(with_w(s + ", access", 468 - side, p, side, at(a, 2), n + "wf a + 2, 0, 0\n"));
      cases.push_back(with_w(s + ", banked", 470 - side, p, side, at(v, 3),
                             "movlb high( v + 3 )\n" + n + "wf v + 3, 0, 1\n"));
      cases.push_back(with_w(s + ", slot", 472 - side, p, side, in_slot(7), n + "wf 7, 0, 0\n"));
      cases.push_back(with_w(s + ", constant", 474 - side, p, side, icnst(0x1A5), n + "lw 165\n"));
    }
  }
  check_rules(cases);
}

// The identities: the operand's code, no instruction, and the words its class defines.
TEST_F(Arith8Actions, IdentitiesAreTheOperandItself) {
  struct {
    std::vector<int> rules;
    bool sym, offset;
  } groups[] = {
      {{477, 478, 479, 480, 481, 482, 491, 492, 493, 494, 495, 496, 515, 516, 517, 518, 519, 520, 551, 552, 553,
        554, 555, 556, 588, 589, 590},
       true, true},
      {{483, 484, 497, 498, 521, 522, 557, 558, 591}, false, true},
      {{485, 486, 487, 488, 499, 500, 501, 502, 523, 524, 525, 526, 559, 560, 561, 562, 592, 593}, false, false},
  };
  const attrib_t old = stale();
  for (auto &g : groups)
    for (int rule : g.rules) {
      SCOPED_TRACE(rule);
      const attrib_t r = run_rule(rule, node, old, {at(v, 5, marker("x"))});
      EXPECT_EQ(listing(r.ilist), kX);
      EXPECT_EQ(r.sym, g.sym ? v : old.sym);
      EXPECT_EQ(r.offset, g.offset ? 5 : old.offset);
      EXPECT_EQ(r.ivalue, old.ivalue);
      free_list(r.ilist);
    }
}

// And with 0 and inclusive or with 0xFF give a constant whatever the operand.
TEST_F(Arith8Actions, ConstantResults) {
  for (auto [rule, value] : {std::pair{475, 0}, {476, 0}, {489, 255}, {490, 255}}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, stale(), {code(marker("x"))});
    EXPECT_EQ(r.ivalue, value);
    EXPECT_EQ(listing(r.ilist), kX);
    free_list(r.ilist);
  }
}

// One instruction into W on the operand's byte, for each class and both sides of the literal.
TEST_F(Arith8Actions, OneInstructionIntoW) {
  struct {
    int first;
    const char *inst;
  } ops[] = {{503, "comf"}, {527, "incf"}, {539, "decf"}};
  std::vector<RuleCase> cases;
  for (auto &o : ops) {
    const std::string i = o.inst;
    for (int side : {0, 1}) {
      const int r = o.first + side;
      cases.push_back(one(i + ", access temporary", r, node, at(a, 1), i + " a + 1, 0, 0\n"));
      cases.push_back(one(i + ", access", r + 2, node, at(a, 2), i + " a + 2, 0, 0\n"));
      cases.push_back(one(i + ", banked", r + 4, node, at(v, 3), "movlb high( v + 3 )\n" + i + " v + 3, 0, 1\n"));
      cases.push_back(one(i + ", slot", r + 6, node, in_slot(4), i + " 4, 0, 0\n"));
      cases.push_back(one(i + ", through FSR0", r + 8, node, at(v, 3), i + " INDF0, 0, 0\n"));
      cases.push_back(one(i + ", through TBLPTR", r + 10, node, at(v, 3), "tblrd\n" + i + " TABLAT, 0, 0\n"));
    }
  }
  check_rules(cases);
}

// W minus m borrows nothing: the carry is set right before SUBFWB, after the bank selection.
TEST_F(Arith8Actions, SubtractionWithW) {
  pcodell_t *p = op_node(I_SUB8);
  const std::string bsf = "bsf STATUS, 0, 0\n";
  check_rules({
      with_w("W - access", 563, p, 1, at(a, 2), bsf + "subfwb a + 2, 0, 0\n"),
      with_w("access - W", 564, p, 0, at(a, 2), "subwf a + 2, 0, 0\n"),
      with_w("W - banked", 565, p, 1, at(v, 3), "movlb high( v + 3 )\n" + bsf + "subfwb v + 3, 0, 1\n"),
      with_w("banked - W", 566, p, 0, at(v, 3), "movlb high( v + 3 )\nsubwf v + 3, 0, 1\n"),
      with_w("W - slot", 567, p, 1, in_slot(7), bsf + "subfwb 7, 0, 0\n"),
      with_w("slot - W", 568, p, 0, in_slot(7), "subwf 7, 0, 0\n"),
      with_w("W - 0", 569, p, 1, icnst(0), "addlw 0\n"),
      with_w("W - 1", 569, p, 1, icnst(1), "addlw 255\n"),
      with_w("W - 0xFF", 569, p, 1, icnst(0xFF), "addlw 1\n"),
      with_w("W - (-1)", 569, p, 1, icnst(-1), "addlw 1\n"),
  });
}

// x - 1, x - 0xFF and 0xFF - x in one or two instructions into W.
TEST_F(Arith8Actions, SubtractionOfConstants) {
  pcodell_t *ff_left = tree(N(I_SUB8, K(I_CNST8, CONST_U8, 0xFF), N(I_NOP)));
  const std::string neg = "negf WREG, 0\n";
  std::vector<RuleCase> cases;
  struct {
    const char *what;
    attrib_t x;
    std::string loc, pre;
  } classes[] = {
      {"access temporary", at(a, 1), "a + 1, 0, 0", ""},
      {"access", at(a, 2), "a + 2, 0, 0", ""},
      {"banked", at(v, 3), "v + 3, 0, 1", "movlb high( v + 3 )\n"},
      {"slot", in_slot(4), "4, 0, 0", ""},
      {"through FSR0", at(v, 3), "INDF0, 0, 0", ""},
      {"through TBLPTR", at(v, 3), "TABLAT, 0, 0", "tblrd\n"},
  };
  for (int i = 0; i < 6; ++i) {
    auto &c = classes[i];
    const std::string w = c.what;
    cases.push_back(one(w + " - 1", 570 + i, node, c.x, c.pre + "decf " + c.loc + "\n"));
    cases.push_back(one(w + " - 0xFF", 576 + 2 * i, node, c.x, c.pre + "incf " + c.loc + "\n"));
    cases.push_back(one("0xFF - " + w, 577 + 2 * i, ff_left, c.x, c.pre + "incf " + c.loc + "\n" + neg));
  }
  check_rules(cases);
}

// Rule 577 alone checks its literal, before it emits anything; its twins trust the labeller.
TEST_F(Arith8Actions, OnlyRule577ChecksItsLiteral) {
  pcodell_t *fe_left = tree(N(I_SUB8, K(I_CNST8, CONST_U8, 0xFE), N(I_NOP)));
  EXPECT_DEATH(run_rule(577, fe_left, stale(), {at(a, 1)}), kDeath);
  const attrib_t r = run_rule(579, fe_left, stale(), {at(a, 2)});
  EXPECT_EQ(listing(r.ilist), "incf a + 2, 0, 0\nnegf WREG, 0\n");
  free_list(r.ilist);
}

// A value left in W writes the code list and no other word of the result record.
TEST_F(Arith8Actions, ValuesInWWriteOnlyTheList) {
  std::vector<int> rules;
  for (int r = 467; r <= 474; ++r) rules.push_back(r);
  for (int r = 503; r <= 514; ++r) rules.push_back(r);
  for (int r = 527; r <= 550; ++r) rules.push_back(r);
  for (int r = 563; r <= 587; ++r) rules.push_back(r);
  pcodell_t *ff_left = tree(N(I_SUB8, K(I_CNST8, CONST_U8, 0xFF), N(I_NOP)));
  const attrib_t old = stale();
  for (int rule : rules) {
    SCOPED_TRACE(rule);
    attrib_t r = run_rule(rule, ff_left, old, {at(v, 5), at(a, 6)});
    EXPECT_NE(r.ilist, nullptr);
    free_list(r.ilist);
    r.ilist = nullptr;
    EXPECT_EQ(std::memcmp(&r, &old, sizeof r), 0);
  }
}

// ---- Trees through the real tables ----------------------------------------------------------------

TEST_F(Arith8Actions, Trees) {
  sym_t *b = variable("b", 1), *c = variable("c", 1);
  auto var = [&](sym_t *s) { return N(I_IND8RAM16, id(I_IDRAM16, s)); };
  // (b + c) - v: the sum in W, the carry set after v's bank is selected.
  pcodell_t *sum = N(I_cop8, var(b), var(c));
  sum->data.expr.cop = B_ADD;
  pcodell_t *diff = N(I_SUB8, sum, var(v));
  const attrib_t r = reduce(diff, NT_wreg_Z);
  EXPECT_EQ(chosen(diff, NT_wreg_Z), 565);
  EXPECT_EQ(listing(r.ilist), "movlb high( b )\nmovf b, 0, 1\nmovlb high( c )\naddwf c, 0, 1\n"
                              "movlb high( v )\nbsf STATUS, 0, 0\nsubfwb v, 0, 1\n");
  free_list(r.ilist);
  // 0xFF ^ b: one COMF into W.
  pcodell_t *inv = N(I_cop8, K(I_CNST8, CONST_U8, 0xFF), var(b));
  inv->data.expr.cop = B_XOR;
  const attrib_t q = reduce(inv, NT_wreg_Z);
  EXPECT_EQ(chosen(inv, NT_wreg_Z), 508);
  EXPECT_EQ(listing(q.ilist), "movlb high( b )\ncomf b, 0, 1\n");
  for (const ocode_t *oc : records(q.ilist)) EXPECT_EQ(oc->rule, 508);
  free_list(q.ilist);
  // b & 0xFF is b itself.
  pcodell_t *same = N(I_cop8, var(b), K(I_CNST8, CONST_U8, 0xFF));
  same->data.expr.cop = B_AND;
  const attrib_t s = reduce(same, NT_v8ram16);
  EXPECT_EQ(chosen(same, NT_v8ram16), 481);
  EXPECT_EQ(s.sym, b);
  EXPECT_EQ(s.offset, 0);
  EXPECT_EQ(s.ilist, nullptr);
}

}  // namespace
