// Byte compound division and remainder in the non-extended program, run through its action
// tables: the library call with the dividend in AARGB0 and the divisor in BARGB0, the sign
// fix-up of a signed remainder on the divisor's own location, the constant divisors, and the
// forms done in place on frame slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "action_util.h"
#include "../listing_code.h"
#include "frontend/const.h"
#include "translate/pcodell.h"

using namespace action_test;

namespace {

enum Kind { RAM8, RAM16, STK0, STKW, FSR0, TBLPTR, BARG };

const std::string kX = "OC_LABEL: x\n";  // the destination's code (its address or pointer)
const std::string kY = "OC_LABEL: y\n";  // the divisor's code

// The dividend's load from a destination, and the quotient's or remainder's store back.
std::string load(Kind d) {
  switch (d) {
    case RAM8: return code_of("movff a + 2>AARGB0");
    case RAM16: return code_of("movff v + 3>AARGB0");
    case STK0: return code_of("movff INDF2>AARGB0");
    case STKW: return code_of("movlw 5; movff PLUSW2>AARGB0");
    case FSR0: return code_of("movff INDF0>AARGB0");
    default: return code_of("tblrd; movff TABLAT>AARGB0");
  }
}
std::string store(Kind d, const std::string &from) {
  switch (d) {
    case RAM8: return code_of("movff " + from + ">a + 2");
    case RAM16: return code_of("movff " + from + ">v + 3");
    case STK0: return code_of("movff " + from + ">INDF2");
    case STKW: return code_of("movlw 5; movff " + from + ">PLUSW2");
    case FSR0: return code_of("movff " + from + ">INDF0");
    default: return code_of("movff " + from + ">TABLAT; tblwt");
  }
}
// The divisor into BARGB0 (already there for BARG), and the test of its sign bit after the call.
std::string divisor(Kind s) {
  switch (s) {
    case RAM8: return code_of("movff a + 4>BARGB0");
    case RAM16: return code_of("movff v + 6>BARGB0");
    case STK0: return code_of("movff INDF2>BARGB0");
    case STKW: return code_of("movlw 7; movff PLUSW2>BARGB0");
    default: return "";
  }
}
std::string sign_test(Kind s) {
  switch (s) {
    case RAM8: return "OC_BTFBC a+4, 7, 0 --> 2\n";
    case RAM16: return "movlb high( v + 6 )\nOC_BTFBC v+6, 7, 1 --> 2\n";
    case STK0: return "OC_BTFBC INDF2+0, 7, 0 --> 2\n";
    case STKW: return "movlw 7\nOC_BTFBC PLUSW2+0, 7, 0 --> 2\n";
    default: return "OC_BTFBC TABLAT+0, 7, 0 --> 2\n";
  }
}
std::string call(bool is_signed) {
  const std::string r = is_signed ? "FXD0808S" : "FXD0808U";
  return "call " + r + ", 0\nword2 " + r + "\n";
}
const std::string kNegate = "negf REMB0, 0\n";

struct LibraryCase {
  int rule;  // 0: the operator has no rule of this shape
  int twin;  // the unsigned rule, 0 where there is none
  Kind d, s;
};

class NonextCompoundDivide : public NonextendedVariablesTest {
 protected:
  attrib_t dest(Kind d) const {
    switch (d) {
      case RAM8: return at(a, 2);
      case RAM16: return at(v, 3);
      case STK0: return in_slot(0);
      case STKW: return in_slot(5);
      default: return code(nullptr);
    }
  }
  attrib_t operand(Kind s) const {
    switch (s) {
      case RAM8: return at(a, 4);
      case RAM16: return at(v, 6);
      case STK0: return in_slot(0);
      case STKW: return in_slot(7);
      default: return code(nullptr);
    }
  }
  // The rule on the node op(x, y), both records marked with their code.
  attrib_t by_divisor(int rule, int op, Kind d, Kind s, const attrib_t &own) {
    attrib_t x = dest(d), y = operand(s);
    x.ilist = marker("x");
    y.ilist = marker("y");
    return run_rule(rule, tree(N(op, N(I_NOP), N(I_NOP))), own, {x, y});
  }
  // The rule on the node op(x, k) with the literal k.
  attrib_t by_constant(int rule, int op, Kind d, int k, const attrib_t &own) {
    attrib_t x = dest(d);
    x.ilist = marker("x");
    return run_rule(rule, tree(N(op, N(I_NOP), K(I_CNST8, CONST_U8, static_cast<uint8_t>(k)))), own, {x});
  }
  // Each signed rule and its unsigned twin of a library table: the operands' lists (a pointer's
  // last), the dividend into AARGB0, the divisor into BARGB0, the call, the sign fix-up of a
  // signed remainder, and the quotient or remainder stored back.
  void check_library(const std::vector<LibraryCase> &cases, bool remainder) {
    std::vector<RuleCase> rules;
    for (const LibraryCase &c : cases)
      for (const bool is_signed : {true, false}) {
        const int rule = is_signed ? c.rule : c.twin;
        const int op = remainder ? (is_signed ? I_MOD8AS : I_MOD8AU) : (is_signed ? I_DIV8AS : I_DIV8AU);
        if (rule == 0) continue;
        std::string seq = (c.d == FSR0 || c.d == TBLPTR ? kY + kX : kX + kY) + load(c.d) + divisor(c.s);
        const bool fix = remainder && is_signed;
        if (fix && c.s == BARG) seq += code_of("movff BARGB0>TABLAT");
        seq += call(is_signed) + (fix ? sign_test(c.s) + kNegate : "") + store(c.d, remainder ? "REMB0" : "AARGB0");
        rules.push_back({remainder ? "remainder" : "quotient", rule,
                         [=] { return by_divisor(rule, op, c.d, c.s, stale()); }, seq});
      }
    check_rules(rules);
  }
};

TEST_F(NonextCompoundDivide, EveryRuleHasItsAction) {
  for (int rule = 2434; rule <= 2587; ++rule) {
    const bool bitfield = rule == 2451 || rule == 2452 || rule == 2475 || rule == 2476 ||
                          (rule >= 2504 && rule <= 2507) || rule == 2561 || rule == 2562;
    if (!bitfield) { EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule; }
  }
}

// The operands' lists (a pointer's last), the dividend into AARGB0, the divisor into BARGB0, the
// call, the quotient back; a slot at an offset is addressed again after the call. The aarg8
// rules emit the code of the destination rule of the same operands.
TEST_F(NonextCompoundDivide, Quotients) {
  const std::vector<LibraryCase> cases = {
      {2434, 2468, RAM8, BARG},   {2435, 2469, RAM16, BARG},  {2436, 2470, STK0, BARG},
      {2437, 2471, STKW, BARG},   {2438, 2472, FSR0, RAM16},  {2439, 2473, FSR0, STK0},
      {2440, 2474, FSR0, STKW},   {2441, 2477, TBLPTR, RAM16}, {2442, 2478, TBLPTR, STK0},
      {2443, 2479, TBLPTR, STKW}, {2444, 2480, RAM8, BARG},   {2445, 2481, RAM16, BARG},
      {2446, 2482, STK0, BARG},   {2447, 2483, STKW, BARG},   {2448, 2484, FSR0, RAM16},
      {2449, 2485, FSR0, STK0},   {2450, 2486, FSR0, STKW},   {2453, 2487, TBLPTR, RAM16},
      {2454, 2488, TBLPTR, STK0}, {2455, 2489, TBLPTR, STKW},
  };
  check_library(cases, false);
}

// As the quotient, from REMB0; a signed remainder keeps a divisor held in BARGB0 in TABLAT
// before the call and negates REMB0 after it when the divisor's bit 7 is set. The rem8 rules
// emit the code of the destination rule of the same operands.
TEST_F(NonextCompoundDivide, Remainders) {
  const std::vector<LibraryCase> cases = {
      {2496, 2554, RAM8, BARG},   {2497, 2555, RAM16, BARG},   {2498, 2556, STK0, BARG},
      {2499, 2557, STKW, BARG},   {2500, 0, FSR0, RAM8},       {2501, 2558, FSR0, RAM16},
      {2502, 2559, FSR0, STK0},   {2503, 2560, FSR0, STKW},    {2508, 0, TBLPTR, RAM8},
      {2509, 2563, TBLPTR, RAM16}, {2510, 2564, TBLPTR, STK0}, {2511, 2565, TBLPTR, STKW},
      {2512, 2566, RAM8, BARG},   {2513, 2567, RAM16, BARG},   {2514, 2568, STK0, BARG},
      {2515, 2569, STKW, BARG},   {2516, 0, FSR0, RAM8},       {2517, 2570, FSR0, RAM16},
      {2518, 2571, FSR0, STK0},   {2519, 2572, FSR0, STKW},    {2520, 0, TBLPTR, RAM8},
      {2521, 2573, TBLPTR, RAM16}, {2522, 2574, TBLPTR, STK0}, {2523, 2575, TBLPTR, STKW},
  };
  check_library(cases, true);
}

// The worked sequences, written out whole.
TEST_F(NonextCompoundDivide, WorkedExamples) {
  check_rules({
      {"slot 5 /= BARGB0", 2437, [=] { return by_divisor(2437, I_DIV8AS, STKW, BARG, stale()); },
       kX + kY + code_of("movlw 5; movff PLUSW2>AARGB0; call FXD0808S, 0; movlw 5; "
                         "movff AARGB0>PLUSW2")},
      {"rom byte /= banked", 2441, [=] { return by_divisor(2441, I_DIV8AS, TBLPTR, RAM16, stale()); },
       kY + kX + code_of("tblrd; movff TABLAT>AARGB0; movff v + 6>BARGB0; call FXD0808S, 0; "
                         "movff AARGB0>TABLAT; tblwt")},
      {"*p %= slot 7", 2503, [=] { return by_divisor(2503, I_MOD8AS, FSR0, STKW, stale()); },
       kY + kX + code_of("movff INDF0>AARGB0; movlw 7; movff PLUSW2>BARGB0; call FXD0808S, 0; "
                         "movlw 7; OC_BTFBC PLUSW2+0, 7, 0 --> 2; negf REMB0, 0; movff REMB0>INDF0")},
      {"unsigned *p %= slot 7", 2560, [=] { return by_divisor(2560, I_MOD8AU, FSR0, STKW, stale()); },
       kY + kX + code_of("movff INDF0>AARGB0; movlw 7; movff PLUSW2>BARGB0; call FXD0808U, 0; "
                         "movff REMB0>INDF0")},
  });
}

// A signed remainder by a constant: k into BARGB0 in its shortest form, the call, and NEGF
// REMB0 in the rule for a k with bit 7 set. k 0 is called like any other.
TEST_F(NonextCompoundDivide, RemaindersByAConstant) {
  const Kind dests[] = {RAM8, RAM16, STK0, STKW, FSR0, TBLPTR};
  std::vector<RuleCase> rules;
  for (int i = 0; i < 6; ++i)
    for (const int rule : {2524 + 2 * i, 2536 + 2 * i}) {
      const Kind d = dests[i];
      for (const auto &[k, barg] : {std::pair{5, std::string("movlw 5\nmovwf BARGB0, 0\n")},
                                    std::pair{0, std::string("clrf BARGB0, 0\n")},
                                    std::pair{0x7F, std::string("movlw 127\nmovwf BARGB0, 0\n")}})
        rules.push_back({"by " + std::to_string(k), rule,
                         [=] { return by_constant(rule, I_MOD8AS, d, k, stale()); },
                         kX + load(d) + barg + call(true) + store(d, "REMB0")});
      for (const auto &[k, barg] : {std::pair{-5, std::string("movlw 251\nmovwf BARGB0, 0\n")},
                                    std::pair{-1, std::string("setf BARGB0, 0\n")},
                                    std::pair{-128, std::string("movlw 128\nmovwf BARGB0, 0\n")}})
        rules.push_back({"by " + std::to_string(k), rule + 1,
                         [=] { return by_constant(rule + 1, I_MOD8AS, d, k, stale()); },
                         kX + load(d) + barg + call(true) + kNegate + store(d, "REMB0")});
    }
  check_rules(rules);
}

// In place on a frame slot: signed by 1 nothing, by -1 a NEGF (W free for PLUSW2); unsigned by
// 2^n a zero-filling shift, in INDF1 for a slot at an offset, copied there and back even for
// n 0; a remainder by 1 (signed also -1) a clear; unsigned by 2^n an and-mask.
TEST_F(NonextCompoundDivide, InPlaceOnSlots) {
  struct Case {
    int rule, op;
    Kind d;
    int k;
    std::string sequence;
  };
  const std::string to_indf1 = code_of("movlw 5; movff PLUSW2>INDF1"), back = code_of("movlw 5; movff INDF1>PLUSW2");
  const std::vector<Case> cases = {
      {2458, I_DIV8AS, STK0, 1, ""},
      {2459, I_DIV8AS, STKW, 1, ""},
      {2464, I_DIV8AS, STK0, -1, "negf INDF2, 0\n"},
      {2465, I_DIV8AS, STKW, -1, "movlw 5\nnegf PLUSW2, 0\n"},
      {2492, I_DIV8AU, STK0, 1, ""},
      {2492, I_DIV8AU, STK0, 2, "bcf INDF2, 0, 0\nrrncf INDF2, 1, 0\n"},
      {2492, I_DIV8AU, STK0, 16, "swapf INDF2, 0, 0\nandlw 15\nmovwf INDF2, 0\n"},
      {2492, I_DIV8AU, STK0, 128, "rlcf INDF2, 1, 0\nclrf INDF2, 0\nrlcf INDF2, 1, 0\n"},
      {2493, I_DIV8AU, STKW, 1, to_indf1 + back},
      {2493, I_DIV8AU, STKW, 8, to_indf1 + "swapf INDF1, 0, 0\nrlncf WREG, 1, 0\nandlw 31\nmovwf INDF1, 0\n" + back},
      {2493, I_DIV8AU, STKW, 128, to_indf1 + "rlcf INDF1, 1, 0\nclrf INDF1, 0\nrlcf INDF1, 1, 0\n" + back},
      {2550, I_MOD8AS, STK0, 1, "clrf INDF2, 0\n"},
      {2550, I_MOD8AS, STK0, -1, "clrf INDF2, 0\n"},
      {2551, I_MOD8AS, STKW, -1, "movlw 5\nclrf PLUSW2, 0\n"},
      {2578, I_MOD8AU, STK0, 1, "clrf INDF2, 0\n"},
      {2579, I_MOD8AU, STKW, 1, "movlw 5\nclrf PLUSW2, 0\n"},
      {2584, I_MOD8AU, STK0, 2, "movlw 1\nandwf INDF2, 1, 0\n"},
      {2584, I_MOD8AU, STK0, 128, "movlw 127\nandwf INDF2, 1, 0\n"},
      {2585, I_MOD8AU, STKW, 64, to_indf1 + "movlw 63\nandwf INDF1, 1, 0\n" + back},
  };
  std::vector<RuleCase> rules;
  for (const Case &c : cases)
    rules.push_back({"by " + std::to_string(c.k), c.rule, [=] { return by_constant(c.rule, c.op, c.d, c.k, stale()); },
                     kX + c.sequence});
  check_rules(rules);
}

// The in-place and constant rules are offered only for their constants, elsewhere at most at a
// penalty (the actions trust them): by 1 and -1 a signed slot is kept or negated, by 2^n an unsigned one shifted; a
// signed remainder takes the rule of its constant's bit 7, by 1 or -1 the constant 0; an
// unsigned remainder by 2^n (n 1 to 7) is a mask, by 1 the constant 0.
TEST_F(NonextCompoundDivide, RulesOfferedForTheirConstants) {
  sym_t *slot0 = variable("slot0", 1), *slot5 = variable("slot5", 1);
  slot0->data.var.offset = 0;
  slot5->data.var.offset = 5;
  const struct {
    int op;
    sym_t *x;
    int k, goal, rule;  // rule 0: none of the in-place or constant rules
  } cases[] = {
      {I_DIV8AS, slot0, 1, NT_v8stk0, 2458},    {I_DIV8AS, slot5, 1, NT_v8stk, 2459},
      {I_DIV8AS, slot0, 0xFF, NT_v8stk0, 2464}, {I_DIV8AS, slot5, 0xFF, NT_v8stk, 2465},
      {I_DIV8AS, slot0, 2, NT_v8stk0, 0},       {I_DIV8AS, slot5, 0xFE, NT_v8stk, 0},
      {I_DIV8AU, slot0, 1, NT_v8stk0, 2492},    {I_DIV8AU, slot0, 128, NT_v8stk0, 2492},
      {I_DIV8AU, slot5, 64, NT_v8stk, 2493},    {I_DIV8AU, slot0, 3, NT_v8stk0, 0},
      {I_DIV8AU, slot5, 0xFE, NT_v8stk, 0},     {I_MOD8AS, slot0, 5, NT_v8stk0, 2528},
      {I_MOD8AS, slot0, 0, NT_v8stk0, 2528},    {I_MOD8AS, slot0, 0x7F, NT_v8stk0, 2528},
      {I_MOD8AS, slot0, 0xFB, NT_v8stk0, 2529}, {I_MOD8AS, slot0, 0x80, NT_v8stk0, 2529},
      {I_MOD8AS, slot5, 3, NT_v8stk, 2530},     {I_MOD8AS, slot5, 0xFD, NT_v8stk, 2531},
      {I_MOD8AS, slot0, 1, NT_icnst, 2550},     {I_MOD8AS, slot5, 0xFF, NT_icnst, 2551},
      {I_MOD8AS, slot0, 2, NT_icnst, 0},        {I_MOD8AU, slot0, 1, NT_icnst, 2578},
      {I_MOD8AU, slot5, 1, NT_icnst, 2579},     {I_MOD8AU, slot0, 0xFF, NT_icnst, 0},
      {I_MOD8AU, slot0, 2, NT_v8stk0, 2584},    {I_MOD8AU, slot0, 128, NT_v8stk0, 2584},
      {I_MOD8AU, slot5, 16, NT_v8stk, 2585},    {I_MOD8AU, slot0, 1, NT_v8stk0, 0},
      {I_MOD8AU, slot5, 6, NT_v8stk, 0},
  };
  const int in_place[] = {2458, 2459, 2464, 2465, 2492, 2493, 2528, 2529, 2530, 2531,
                          2550, 2551, 2578, 2579, 2584, 2585};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + " by " + std::to_string(c.k) + " at " + std::to_string(c.x->data.var.offset));
    pcodell_t *p = tree(N(c.op, N(I_IND8RAM16, id(I_IDSTK, c.x)), K(I_CNST8, CONST_U8, c.k)));
    _label(p);
    const int r = chosen(p, c.goal);
    if (c.rule != 0) {
      EXPECT_EQ(r, c.rule);
    } else if (std::count(std::begin(in_place), std::end(in_place), r) != 0) {
      EXPECT_GE(p->state->cost[c.goal], 10000) << r;  // the penalty that anything beats
    }
  }
}

// What the result record names, by the rule's left-hand class: a variable its symbol and offset,
// a slot its offset alone; through a pointer, or in AARGB0 or REMB0, nothing; an icnst the
// constant 0.
TEST_F(NonextCompoundDivide, Results) {
  const attrib_t old = stale();
  const struct {
    int rule, op;
    Kind d, s;
    bool sym, offset;
  } by_var[] = {
      {2434, I_DIV8AS, RAM8, BARG, true, true},    {2469, I_DIV8AU, RAM16, BARG, true, true},
      {2436, I_DIV8AS, STK0, BARG, false, true},   {2471, I_DIV8AU, STKW, BARG, false, true},
      {2440, I_DIV8AS, FSR0, STKW, false, false},  {2477, I_DIV8AU, TBLPTR, RAM16, false, false},
      {2444, I_DIV8AS, RAM8, BARG, false, false},  {2483, I_DIV8AU, STKW, BARG, false, false},
      {2497, I_MOD8AS, RAM16, BARG, true, true},   {2557, I_MOD8AU, STKW, BARG, false, true},
      {2513, I_MOD8AS, RAM16, BARG, false, false}, {2575, I_MOD8AU, TBLPTR, STKW, false, false},
  };
  for (const auto &c : by_var) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = by_divisor(c.rule, c.op, c.d, c.s, old), x = dest(c.d);
    EXPECT_EQ(r.sym, c.sym ? x.sym : old.sym);
    EXPECT_EQ(r.offset, c.offset ? x.offset : old.offset);
    EXPECT_EQ(r.ivalue, old.ivalue);
    free_list(r.ilist);
  }
  const struct {
    int rule, op;
    Kind d;
    int k;
    bool offset, zero;
  } by_const[] = {
      {2530, I_MOD8AS, STKW, 3, true, false},  {2531, I_MOD8AS, STKW, -3, true, false},
      {2543, I_MOD8AS, STKW, -3, false, false}, {2459, I_DIV8AS, STKW, 1, true, false},
      {2493, I_DIV8AU, STKW, 4, true, false},  {2585, I_MOD8AU, STKW, 4, true, false},
      {2551, I_MOD8AS, STKW, 1, false, true},  {2578, I_MOD8AU, STK0, 1, false, true},
  };
  for (const auto &c : by_const) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = by_constant(c.rule, c.op, c.d, c.k, old);
    EXPECT_EQ(r.sym, old.sym);
    EXPECT_EQ(r.offset, c.offset ? 5 : old.offset);
    EXPECT_EQ(r.ivalue, c.zero ? 0 : old.ivalue);
    free_list(r.ilist);
  }
}

}  // namespace
