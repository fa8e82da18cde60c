// 8-bit products, and quotients and remainders by the constants done in line: each rule's
// action on hand-filled records compared as listing text, the W sequences run over every byte
// on a small model of the instructions they use, and a few trees reduced through the real tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "action_util.h"
#include "frontend/const.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kM = "OC_LABEL: m\n";  // the code of the operand not in W (or of the only one)
const std::string kW = "OC_LABEL: w\n";  // the code of the W operand

class Multiply8Actions : public VariablesTest {
 protected:
  // The node of a rule whose constant c stands on the left or the right of op.
  pcodell_t *with_constant(int op, int c, bool left) {
    pcodell_t *k = K(I_CNST8, CONST_U8, static_cast<uint8_t>(c));
    return tree(left ? N(op, k, N(I_NOP)) : N(op, N(I_NOP), k));
  }
  // A rule with one operand (its code the marker "m"): the listing its action leaves.
  std::string one(int rule, pcodell_t *p, attrib_t operand, attrib_t own = stale()) {
    operand.ilist = marker("m");
    const attrib_t r = run_rule(rule, p, own, {operand});
    const std::string text = listing(r.ilist);
    free_list(r.ilist);
    return text;
  }
};

// What the W sequences do to W: ANDLW, the rotations without carry, SWAPF, NEGF, ADDWF WREG,W
// and CLRF on WREG. Any other line, or code before the operand's, makes the result -1.
int run_on_w(const std::string &text, int w) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "OC_LABEL: m") return -1;
  while (std::getline(in, line)) {
    if (line.rfind("andlw ", 0) == 0)
      w &= std::stoi(line.substr(6));
    else if (line == "rlncf WREG, 1, 0")
      w = (w << 1 | w >> 7) & 0xFF;
    else if (line == "rrncf WREG, 1, 0")
      w = (w >> 1 | w << 7) & 0xFF;
    else if (line == "swapf WREG, 1, 0")
      w = (w << 4 | w >> 4) & 0xFF;
    else if (line == "negf WREG, 0")
      w = -w & 0xFF;
    else if (line == "addwf WREG, 0, 0")
      w = (w + w) & 0xFF;
    else if (line == "clrf WREG, 0")
      w = 0;
    else
      return -1;
  }
  return w;
}

TEST_F(Multiply8Actions, EveryRuleHasItsAction) {
  for (int rule = 594; rule <= 716; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
}

// The operand not in W comes first, whichever side W stands on; signed and unsigned alike.
TEST_F(Multiply8Actions, HardwareProduct) {
  attrib_t k = code(nullptr);
  k.ivalue = -3;  // the low byte is the multiplier
  struct {
    int rule;
    attrib_t m;
    bool w_first;
    std::string sequence;
  } cases[] = {
      {594, at(a, 2), true, "mulwf a + 2, 0\n"},
      {595, at(a, 2), false, "mulwf a + 2, 0\n"},
      {596, at(v, 3), true, "movlb high( v + 3 )\nmulwf v + 3, 1\n"},
      {597, at(v, 3), false, "movlb high( v + 3 )\nmulwf v + 3, 1\n"},
      {598, in_slot(5), true, "mulwf 5, 0\n"},
      {599, in_slot(5), false, "mulwf 5, 0\n"},
      {600, k, true, "mullw 253\n"},
      {601, k, false, "mullw 253\n"},
      {648, at(a, 2), true, "mulwf a + 2, 0\n"},
      {649, at(a, 2), false, "mulwf a + 2, 0\n"},
      {650, at(v, 3), true, "movlb high( v + 3 )\nmulwf v + 3, 1\n"},
      {651, at(v, 3), false, "movlb high( v + 3 )\nmulwf v + 3, 1\n"},
      {652, in_slot(5), true, "mulwf 5, 0\n"},
      {653, in_slot(5), false, "mulwf 5, 0\n"},
      {666, k, true, "mullw 253\n"},
      {667, k, false, "mullw 253\n"},
  };
  std::vector<RuleCase> rules;
  for (const auto &c : cases)
    rules.push_back({c.w_first ? "W first" : "W second", c.rule,
                     [=] {
                       attrib_t m = c.m, w = code(marker("w"));
                       m.ilist = marker("m");
                       return c.w_first ? run_rule(c.rule, node, stale(), {w, m})
                                        : run_rule(c.rule, node, stale(), {m, w});
                     },
                     kM + kW + c.sequence});
  check_rules(rules);
  // With no operand code the product is the whole list.
  const attrib_t r = run_rule(600, node, stale(), {code(nullptr), k});
  EXPECT_EQ(listing(r.ilist), "mullw 253\n");
  free_list(r.ilist);
}

// By 1 (and divided by 1) nothing is emitted; the result names the operand where it lies.
TEST_F(Multiply8Actions, ByOneIsTheOperand) {
  enum { BOTH, OFFSET, NONE };
  const std::vector<std::pair<std::vector<int>, int>> groups = {
      {{602, 603, 604, 605, 606, 607, 654, 655, 656, 657, 658, 659, 688, 689, 690, 695, 696, 697}, BOTH},
      {{608, 609, 660, 661, 691, 698}, OFFSET},
      {{610, 611, 612, 613, 662, 663, 664, 665, 692, 693, 699, 700}, NONE},
  };
  const attrib_t old = stale();
  for (const auto &g : groups)
    for (int rule : g.first) {
      SCOPED_TRACE(rule);
      attrib_t x = at(v, 4, marker("m"));
      const attrib_t r = run_rule(rule, node, old, {x});
      EXPECT_EQ(listing(r.ilist), kM);
      EXPECT_EQ(r.sym, g.second == BOTH ? v : old.sym);
      EXPECT_EQ(r.offset, g.second == NONE ? old.offset : 4);
      EXPECT_EQ(r.ivalue, old.ivalue);
      free_list(r.ilist);
    }
}

// A byte times -1 is copied into the parent's destination and negated there; into the byte
// itself (s = s * -1) the copy is kept, harmless.
TEST_F(Multiply8Actions, MinusOneIntoDestination) {
  check_rules({
      {"banked", 614, [&] { return run_rule(614, node, at(v, 6), {at(v, 2, marker("m"))}); },
       kM + "movff v + 2\nword2 v + 6\nmovlb high( v + 6 )\nnegf v + 6, 1\n"},
      {"banked onto itself", 614, [&] { return run_rule(614, node, at(v, 2), {at(v, 2, marker("m"))}); },
       kM + "movff v + 2\nword2 v + 2\nmovlb high( v + 2 )\nnegf v + 2, 1\n"},
      {"access bank", 615, [&] { return run_rule(615, node, at(a, 1), {at(a, 3, marker("m"))}); },
       kM + "movff a + 3\nword2 a + 1\nnegf a + 1, 0\n"},
  });
}

struct WCase {
  int rule;
  int c;      // the constant as C reads it
  bool left;  // the constant stands on the left
  std::string sequence;
};

// W times a power of two: a mask and rotations, negated for the signed negative constants;
// the twin with the constant on the left emits the same.
const std::vector<WCase> kPowersOfTwo = {
    {616, 2, false, "andlw 127\nrlncf WREG, 1, 0\n"},
    {618, 4, false, "andlw 63\nrlncf WREG, 1, 0\nrlncf WREG, 1, 0\n"},
    {620, 8, false, "andlw 31\nrlncf WREG, 1, 0\nrlncf WREG, 1, 0\nrlncf WREG, 1, 0\n"},
    {622, 16, false, "andlw 15\nswapf WREG, 1, 0\n"},
    {624, 32, false, "andlw 7\nswapf WREG, 1, 0\nrlncf WREG, 1, 0\n"},
    {626, 64, false, "andlw 3\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\n"},
    {628, -2, false, "andlw 127\nrlncf WREG, 1, 0\nnegf WREG, 0\n"},
    {630, -4, false, "andlw 63\nrlncf WREG, 1, 0\nrlncf WREG, 1, 0\nnegf WREG, 0\n"},
    {632, -8, false, "andlw 31\nrlncf WREG, 1, 0\nrlncf WREG, 1, 0\nrlncf WREG, 1, 0\nnegf WREG, 0\n"},
    {634, -16, false, "andlw 15\nswapf WREG, 1, 0\nnegf WREG, 0\n"},
    {636, -32, false, "andlw 7\nswapf WREG, 1, 0\nrlncf WREG, 1, 0\nnegf WREG, 0\n"},
    {638, -64, false, "andlw 3\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\nnegf WREG, 0\n"},
    {640, -128, false, "andlw 1\nrrncf WREG, 1, 0\nnegf WREG, 0\n"},
    {668, 2, false, "andlw 127\nrlncf WREG, 1, 0\n"},
    {670, 4, false, "andlw 63\nrlncf WREG, 1, 0\nrlncf WREG, 1, 0\n"},
    {672, 8, false, "andlw 31\nrlncf WREG, 1, 0\nrlncf WREG, 1, 0\nrlncf WREG, 1, 0\n"},
    {674, 16, false, "andlw 15\nswapf WREG, 1, 0\n"},
    {676, 32, false, "andlw 7\nswapf WREG, 1, 0\nrlncf WREG, 1, 0\n"},
    {678, 64, false, "andlw 3\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\n"},
    {680, 128, false, "andlw 1\nrrncf WREG, 1, 0\n"},
};

// W times 2, 4 and 0 by additions of W to itself or a clear.
const std::vector<WCase> kAdditions = {
    {642, 2, false, "addwf WREG, 0, 0\n"}, {643, 2, true, "addwf WREG, 0, 0\n"},
    {644, 4, false, "addwf WREG, 0, 0\naddwf WREG, 0, 0\n"}, {645, 4, true, "addwf WREG, 0, 0\naddwf WREG, 0, 0\n"},
    {646, 0, false, "clrf WREG, 0\n"}, {647, 0, true, "clrf WREG, 0\n"},
    {682, 2, false, "addwf WREG, 0, 0\n"}, {683, 2, true, "addwf WREG, 0, 0\n"},
    {684, 4, false, "addwf WREG, 0, 0\naddwf WREG, 0, 0\n"}, {685, 4, true, "addwf WREG, 0, 0\naddwf WREG, 0, 0\n"},
    {686, 0, false, "clrf WREG, 0\n"}, {687, 0, true, "clrf WREG, 0\n"},
};

// Unsigned W divided by a power of two: a mask and rotations, a logical shift right.
const std::vector<WCase> kQuotients = {
    {701, 2, false, "andlw 254\nrrncf WREG, 1, 0\n"},
    {702, 4, false, "andlw 252\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\n"},
    {703, 8, false, "andlw 248\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\n"},
    {704, 16, false, "andlw 240\nswapf WREG, 1, 0\n"},
    {705, 32, false, "andlw 224\nswapf WREG, 1, 0\nrrncf WREG, 1, 0\n"},
    {706, 64, false, "andlw 192\nrlncf WREG, 1, 0\nrlncf WREG, 1, 0\n"},
    {707, 128, false, "andlw 128\nrlncf WREG, 1, 0\n"},
};

// Unsigned W modulo a power of two: one ANDLW with the divisor less 1.
const std::vector<WCase> kRemainders = {
    {716, 2, false, "andlw 1\n"},   {716, 4, false, "andlw 3\n"},    {716, 8, false, "andlw 7\n"},
    {716, 16, false, "andlw 15\n"}, {716, 32, false, "andlw 31\n"},  {716, 64, false, "andlw 63\n"},
    {716, 128, false, "andlw 127\n"},
};

class WSequences : public Multiply8Actions {
 protected:
  // Each case's listing, its twin's (the next rule, constant on the left) for products by
  // powers of two, and the value W ends with for every input byte against `expect`.
  void check(const std::vector<WCase> &cases, int op, bool twins, int (*expect)(int x, int c)) {
    for (const WCase &c : cases) {
      std::vector<std::pair<int, bool>> runs = {{c.rule, c.left}};
      if (twins) runs.push_back({c.rule + 1, true});
      for (auto [rule, left] : runs) {
        SCOPED_TRACE("rule " + std::to_string(rule) + ", constant " + std::to_string(c.c));
        const std::string text = one(rule, with_constant(op, c.c, left), code(nullptr));
        EXPECT_EQ(text, kM + c.sequence);
        for (int x = 0; x < 256; ++x) ASSERT_EQ(run_on_w(text, x), expect(x, c.c)) << "W = " << x;
      }
    }
  }
  static int product(int x, int c) { return (x * c) & 0xFF; }
  static int quotient(int x, int c) { return x / c; }
  static int remainder(int x, int c) { return x % c; }
};

TEST_F(WSequences, ProductsByPowersOfTwo) {
  std::vector<WCase> s, u;
  for (const WCase &c : kPowersOfTwo) (c.rule < 648 ? s : u).push_back(c);
  check(s, I_MUL8S, true, product);
  check(u, I_MUL8U, true, product);
}

TEST_F(WSequences, ProductsByAdditions) {
  std::vector<WCase> s, u;
  for (const WCase &c : kAdditions) (c.rule < 648 ? s : u).push_back(c);
  check(s, I_MUL8S, false, product);
  check(u, I_MUL8U, false, product);
}

TEST_F(WSequences, QuotientsAndRemainders) {
  check(kQuotients, I_DIV8U, false, quotient);
  check(kRemainders, I_MOD8U, false, remainder);
  // Signed by -1: -128 stays -128, as NEGF leaves it.
  check({{694, -1, false, "negf WREG, 0\n"}}, I_DIV8S, false,
        [](int x, int) { return (-static_cast<int8_t>(x)) & 0xFF; });
}

// The additions check the constant of their rule text before they emit anything.
TEST_F(Multiply8Actions, AdditionsRefuseAnotherConstant) {
  for (const WCase &c : kAdditions) {
    SCOPED_TRACE(c.rule);
    const int op = c.rule < 648 ? I_MUL8S : I_MUL8U;
    EXPECT_DEATH(one(c.rule, with_constant(op, c.c + 1, c.left), code(nullptr)), kDeath);
    // The constant on the other side is not the one checked (the side checked holds 0).
    if (c.c != 0) { EXPECT_DEATH(one(c.rule, with_constant(op, c.c, !c.left), code(nullptr)), kDeath); }
  }
}

// A remainder by 1, or signed by -1, is the constant 0; the dividend's code stays.
TEST_F(Multiply8Actions, RemainderZero) {
  const attrib_t old = stale();
  for (int rule = 708; rule <= 715; ++rule) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, old, {at(v, 1, marker("m"))});
    EXPECT_EQ(listing(r.ilist), kM);
    EXPECT_EQ(r.ivalue, 0);
    EXPECT_EQ(r.sym, old.sym);
    free_list(r.ilist);
  }
}

// ---- Trees -------------------------------------------------------------------------------------

// A banked byte times a constant, reduced into W: 2 and 0 are the additions and the clear, 4
// and the other powers of two the hardware product (the constant in W, the byte multiplied in
// place), which costs no more; unsigned quotients and remainders by powers of two in W.
TEST_F(Multiply8Actions, ChosenForms) {
  const std::string load = "movlb high( v )\nmovf v, 0, 1\n";
  auto product = [](int c) { return "movlw " + std::to_string(c) + "\nmovlb high( v )\nmulwf v, 1\nmovf PRODL, 0, 0\n"; };
  struct {
    int op, c;
    std::string code;
  } cases[] = {
      {I_MUL8U, 2, load + "addwf WREG, 0, 0\n"},
      {I_MUL8S, 0, load + "clrf WREG, 0\n"},
      {I_MUL8U, 4, product(4)},
      {I_MUL8U, 16, product(16)},
      {I_MUL8S, 0x80, product(128)},
      {I_MUL8U, 10, product(10)},
      {I_DIV8U, 8, load + "andlw 248\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\n"},
      {I_MOD8U, 64, load + "andlw 63\n"},
      {I_DIV8S, 0xFF, load + "negf WREG, 0\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.c);
    pcodell_t *p = N(c.op, N(I_IND8RAM16, id(I_IDRAM16, v)), K(I_CNST8, CONST_U8, c.c));
    const attrib_t r = reduce(p, NT_wreg);
    EXPECT_EQ(listing(r.ilist), c.code);
    free_list(r.ilist);
  }
}

}  // namespace
