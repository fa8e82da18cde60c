// Byte compound multiplication, and division and remainder by the constants done in place: each
// rule's action on hand-filled records compared as listing text (the signed rule and its
// unsigned twin alike), the words each result names, and trees reduced through the real tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "action_util.h"
#include "frontend/const.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kX = "OC_LABEL: x\n";  // the destination's code (its address or pointer)
const std::string kY = "OC_LABEL: y\n";  // the operand's code

enum Dst { RAM8, RAM16, STK, FSR0, TBLPTR };
enum Opd { W, Y_RAM8, Y_RAM16, Y_STK };

class CompoundMulDivActions : public VariablesTest {
 protected:
  attrib_t dest(Dst d) const {
    switch (d) {
      case RAM8: return at(a, 2);
      case RAM16: return at(v, 3);
      case STK: return in_slot(5);
      default: return code(nullptr);
    }
  }
  attrib_t operand(Opd o) const {
    switch (o) {
      case Y_RAM8: return at(a, 4);
      case Y_RAM16: return at(v, 6);
      case Y_STK: return in_slot(7);
      default: return code(nullptr);
    }
  }
  // The node of a rule with the constant c on the right.
  pcodell_t *with_constant(int c) {
    return tree(N(I_NOP, N(I_NOP), K(I_CNST8, CONST_U8, static_cast<uint8_t>(c))));
  }
  attrib_t product(int rule, Dst d, Opd o, const attrib_t &own) {
    attrib_t x = dest(d), y = operand(o);
    x.ilist = marker("x");
    y.ilist = marker("y");
    return run_rule(rule, node, own, {x, y});
  }
  attrib_t by_constant(int rule, Dst d, int c, const attrib_t &own) {
    attrib_t x = dest(d);
    x.ilist = marker("x");
    return run_rule(rule, with_constant(c), own, {x});
  }
};

TEST_F(CompoundMulDivActions, EveryRuleHasItsAction) {
  for (int rule = 2583; rule <= 2676; ++rule)
    if ((rule < 2589 || rule > 2592) && (rule < 2621 || rule > 2624)) {  // bit-field destinations
      EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
    }
}

struct ProductCase {
  int rule;  // the signed rule; its unsigned twin is rule + 32
  Dst d;
  Opd o;
  std::string sequence;  // after the joined lists
};

// By a variable: MULWF on the destination, PRODL moved back (through W into a slot). With W
// the destination's code comes first; through a pointer the operand's code does, and the
// operand is loaded into W after the pointer. The prodl rules emit their counterparts' records.
TEST_F(CompoundMulDivActions, ProductsByAVariable) {
  const std::string movff_indf0 = "mulwf INDF0, 0\nmovff PRODL\nword2 INDF0\n";
  const std::string via_tablat = "tblrd\nmulwf TABLAT, 0\nmovff PRODL\nword2 TABLAT\ntblwt\n";
  const std::vector<ProductCase> cases = {
      {2583, RAM8, W, "mulwf a + 2, 0\nmovff PRODL\nword2 a + 2\n"},
      {2584, RAM16, W, "movlb high( v + 3 )\nmulwf v + 3, 1\nmovff PRODL\nword2 v + 3\n"},
      {2585, STK, W, "mulwf 5, 0\nmovf PRODL, 0, 0\nmovwf 5, 0\n"},
      {2586, FSR0, Y_RAM8, "movf a + 4, 0, 0\n" + movff_indf0},
      {2587, FSR0, Y_RAM16, "movlb high( v + 6 )\nmovf v + 6, 0, 1\n" + movff_indf0},
      {2588, FSR0, Y_STK, "movf 7, 0, 0\n" + movff_indf0},
      {2593, TBLPTR, Y_RAM8, "movf a + 4, 0, 0\n" + via_tablat},
      {2594, TBLPTR, Y_RAM16, "movlb high( v + 6 )\nmovf v + 6, 0, 1\n" + via_tablat},
      {2595, TBLPTR, Y_STK, "movf 7, 0, 0\n" + via_tablat},
  };
  const int prodl[] = {2596, 2597, 2598, 2599, 2600, 2601, 2602, 2603, 2604};
  std::vector<RuleCase> rules;
  for (size_t i = 0; i < cases.size(); ++i) {
    const ProductCase c = cases[i];
    const std::string joined = c.o == W ? kX + kY : kY + kX;
    for (int rule : {c.rule, c.rule + 32, prodl[i], prodl[i] + 32})
      rules.push_back({"product", rule, [=] { return product(rule, c.d, c.o, stale()); }, joined + c.sequence});
  }
  check_rules(rules);
}

// A byte result names the destination; a slot its offset; PRODL, INDF0 and TABLAT nothing.
TEST_F(CompoundMulDivActions, ProductResults) {
  const attrib_t old = stale();
  struct {
    int rule;
    Dst d;
    Opd o;
    bool sym, offset;
  } cases[] = {
      {2583, RAM8, W, true, true},       {2584, RAM16, W, true, true},     {2585, STK, W, false, true},
      {2586, FSR0, Y_RAM8, false, false}, {2593, TBLPTR, Y_RAM8, false, false},
      {2596, RAM8, W, false, false},     {2597, RAM16, W, false, false},   {2598, STK, W, false, false},
  };
  for (const auto &c : cases)
    for (int rule : {c.rule, c.rule + 32}) {
      SCOPED_TRACE(rule);
      const attrib_t r = product(rule, c.d, c.o, old);
      const attrib_t x = dest(c.d);
      EXPECT_EQ(r.sym, c.sym ? x.sym : old.sym);
      EXPECT_EQ(r.offset, c.offset ? x.offset : old.offset);
      EXPECT_EQ(r.ivalue, old.ivalue);
      free_list(r.ilist);
    }
}

struct ConstCase {
  int rule;
  Dst d;
  int c;  // the constant as C reads it
  std::string sequence;
};

// By a power of two an in-place left shift (nothing for 1, MULWF by 4 for a shift by 2), by
// its negation a NEGF first; a byte of program memory is read and written back around it.
TEST_F(CompoundMulDivActions, ProductsByAConstant) {
  const std::vector<ConstCase> cases = {
      {2605, RAM8, 1, ""},
      {2605, RAM8, 2, "bcf a + 2, 7, 0\nrlncf a + 2, 1, 0\n"},
      {2605, RAM8, 4, "movlw 4\nmulwf a + 2, 0\nmovff PRODL\nword2 a + 2\n"},
      {2606, RAM16, 8, "movlb high( v + 3 )\nswapf v + 3, 0, 1\nrrncf WREG, 1, 0\nandlw 248\nmovwf v + 3, 1\n"},
      {2607, STK, 128, "rrcf 5, 1, 0\nclrf 5, 0\nrrcf 5, 1, 0\n"},
      {2607, STK, 4, "movlw 4\nmulwf 5, 0\nmovf PRODL, 0, 0\nmovwf 5, 0\n"},
      {2608, FSR0, 16, "swapf INDF0, 0, 0\nandlw 240\nmovwf INDF0, 0\n"},
      {2609, TBLPTR, 1, "tblrd\ntblwt\n"},
      {2609, TBLPTR, 2, "tblrd\nbcf TABLAT, 7, 0\nrlncf TABLAT, 1, 0\ntblwt\n"},
      {2610, RAM8, -1, "negf a + 2, 0\n"},
      {2610, RAM8, -4, "negf a + 2, 0\nmovlw 4\nmulwf a + 2, 0\nmovff PRODL\nword2 a + 2\n"},
      {2611, RAM16, -2, "movlb high( v + 3 )\nnegf v + 3, 1\nbcf v + 3, 7, 1\nrlncf v + 3, 1, 1\n"},
      {2612, STK, -32, "negf 5, 0\nswapf 5, 0, 0\nrlncf WREG, 1, 0\nandlw 224\nmovwf 5, 0\n"},
      {2613, FSR0, -64, "negf INDF0, 0\nrrncf INDF0, 0, 0\nrrncf WREG, 1, 0\nandlw 192\nmovwf INDF0, 0\n"},
      {2614, TBLPTR, -128, "tblrd\nnegf TABLAT, 0\nrrcf TABLAT, 1, 0\nclrf TABLAT, 0\nrrcf TABLAT, 1, 0\ntblwt\n"},
  };
  std::vector<RuleCase> rules;
  for (const ConstCase &c : cases)
    for (int rule : {c.rule, c.rule + 32})
      rules.push_back({"by " + std::to_string(c.c), rule, [=] { return by_constant(rule, c.d, c.c, stale()); },
                       kX + c.sequence});
  check_rules(rules);
}

// Signed by 1 nothing (not even a table read), by -1 a NEGF; unsigned by 2^n a zero-filling
// right shift; a remainder by 1 (signed also by -1) a clear, a byte of program memory written
// without being read; unsigned by 2^n an and-mask of 2^n - 1.
TEST_F(CompoundMulDivActions, QuotientsAndRemainders) {
  const std::vector<ConstCase> cases = {
      {2647, RAM8, 1, ""},
      {2648, RAM16, 1, ""},
      {2649, STK, 1, ""},
      {2650, FSR0, 1, ""},
      {2651, TBLPTR, 1, ""},
      {2652, RAM8, -1, "negf a + 2, 0\n"},
      {2653, RAM16, -1, "movlb high( v + 3 )\nnegf v + 3, 1\n"},
      {2654, STK, -1, "negf 5, 0\n"},
      {2655, FSR0, -1, "negf INDF0, 0\n"},
      {2656, TBLPTR, -1, "tblrd\nnegf TABLAT, 0\ntblwt\n"},
      {2657, RAM8, 1, ""},
      {2657, RAM8, 2, "bcf a + 2, 0, 0\nrrncf a + 2, 1, 0\n"},
      {2658, RAM16, 8, "movlb high( v + 3 )\nswapf v + 3, 0, 1\nrlncf WREG, 1, 0\nandlw 31\nmovwf v + 3, 1\n"},
      {2659, STK, 4, "bcf STATUS, 0, 0\nrrcf 5, 1, 0\nbcf STATUS, 0, 0\nrrcf 5, 1, 0\n"},
      {2660, FSR0, 128, "rlcf INDF0, 1, 0\nclrf INDF0, 0\nrlcf INDF0, 1, 0\n"},
      {2661, TBLPTR, 64, "tblrd\nrlncf TABLAT, 0, 0\nrlncf WREG, 1, 0\nandlw 3\nmovwf TABLAT, 0\ntblwt\n"},
      {2662, RAM8, 1, "clrf a + 2, 0\n"},
      {2662, RAM8, -1, "clrf a + 2, 0\n"},
      {2663, RAM16, -1, "movlb high( v + 3 )\nclrf v + 3, 1\n"},
      {2664, STK, 1, "clrf 5, 0\n"},
      {2665, FSR0, -1, "clrf INDF0, 0\n"},
      {2666, TBLPTR, 1, "clrf TABLAT, 0\ntblwt\n"},
      {2667, RAM8, 1, "clrf a + 2, 0\n"},
      {2668, RAM16, 1, "movlb high( v + 3 )\nclrf v + 3, 1\n"},
      {2669, STK, 1, "clrf 5, 0\n"},
      {2670, FSR0, 1, "clrf INDF0, 0\n"},
      {2671, TBLPTR, 1, "clrf TABLAT, 0\ntblwt\n"},
      {2672, RAM8, 2, "movlw 1\nandwf a + 2, 1, 0\n"},
      {2673, RAM16, 128, "movlb high( v + 3 )\nmovlw 127\nandwf v + 3, 1, 1\n"},
      {2674, STK, 16, "movlw 15\nandwf 5, 1, 0\n"},
      {2675, FSR0, 4, "movlw 3\nandwf INDF0, 1, 0\n"},
      {2676, TBLPTR, 32, "tblrd\nmovlw 31\nandwf TABLAT, 1, 0\ntblwt\n"},
  };
  std::vector<RuleCase> rules;
  for (const ConstCase &c : cases)
    rules.push_back({"by " + std::to_string(c.c), c.rule, [=] { return by_constant(c.rule, c.d, c.c, stale()); },
                     kX + c.sequence});
  check_rules(rules);
}

// The constant forms name the destination as the product does; a remainder that is always 0 is
// the constant 0, with the clear in its list.
TEST_F(CompoundMulDivActions, ConstantResults) {
  const attrib_t old = stale();
  struct {
    int rule;
    Dst d;
    int c;
    bool sym, offset, zero;
  } cases[] = {
      {2605, RAM8, 2, true, true, false},    {2606, RAM16, 2, true, true, false},
      {2607, STK, 2, false, true, false},    {2608, FSR0, 2, false, false, false},
      {2614, TBLPTR, -2, false, false, false}, {2648, RAM16, 1, true, true, false},
      {2651, TBLPTR, 1, false, false, false}, {2659, STK, 2, false, true, false},
      {2673, RAM16, 2, true, true, false},   {2662, RAM8, 1, false, false, true},
      {2664, STK, -1, false, false, true},   {2671, TBLPTR, 1, false, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = by_constant(c.rule, c.d, c.c, old);
    const attrib_t x = dest(c.d);
    EXPECT_EQ(r.sym, c.sym ? x.sym : old.sym);
    EXPECT_EQ(r.offset, c.offset ? x.offset : old.offset);
    EXPECT_EQ(r.ivalue, c.zero ? 0 : old.ivalue);
    EXPECT_NE(r.ilist, nullptr);
    free_list(r.ilist);
  }
}

class CompoundMulDivReduced : public CompoundMulDivActions {
 protected:
  pcodell_t *banked(sym_t *s) { return N(I_IND8RAM16, id(I_IDRAM16, s)); }
};

// `r = (x %= 1)`: the remainder's clear travels in the constant's list, before the store of 0.
TEST_F(CompoundMulDivReduced, RemainderByOneValueUsed) {
  sym_t *r = variable("r", 1), *x = variable("x", 1);
  pcodell_t *mod = N(I_MOD8AU, banked(x), K(I_CNST8, CONST_U8, 1));
  pcodell_t *p = N(I_MOV8, banked(r), mod);
  const attrib_t res = reduce(p, NT_stmt);
  EXPECT_EQ(chosen(mod, NT_icnst), 2668);
  EXPECT_EQ(listing(res.ilist), "movlb high( x )\nclrf x, 1\nmovlb high( r )\nclrf r, 1\n");
  free_list(res.ilist);
}

// `x *= y`, both banked: y into W, then the product in place.
TEST_F(CompoundMulDivReduced, ProductOfBankedBytes) {
  sym_t *x = variable("x", 1), *y = variable("y", 1);
  pcodell_t *p = N(I_MUL8AU, banked(x), banked(y));
  const attrib_t res = reduce(p, NT_stmt);
  EXPECT_EQ(chosen(p, NT_v8ram16), 2616);
  EXPECT_EQ(listing(res.ilist),
            "movlb high( y )\nmovf y, 0, 1\nmovlb high( x )\nmulwf x, 1\nmovff PRODL\nword2 x\n");
  free_list(res.ilist);
}

}  // namespace
