// Compound assignment to one byte with a byte operand or a constant: each family's member rules
// on hand-filled records compared as listing text, the words the result record names, and the
// checks of the constant forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "action_util.h"
#include "compound_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kBankV = "movlb high( v + 3 )\n";
const char *const kCopName[] = {"add", "and", "ior", "xor"};

using CompoundActions = ByteCompoundTest<VariablesTest>;

// Every byte rule but the bit-field ones (2465-2468, 2512-2518, 2560-2563) has its action.
TEST_F(CompoundActions, EveryRuleHasItsAction) {
  for (int rule = 2456; rule <= 2582; ++rule) {
    const bool bitfield =
        (rule >= 2465 && rule <= 2468) || (rule >= 2512 && rule <= 2518) || (rule >= 2560 && rule <= 2563);
    if (!bitfield) { EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule; }
  }
}

// A byte operand: with it in W the destination's code runs first; a pointer's code runs last,
// after the operand's, and W is loaded from the operand (its bank selected first).
TEST_F(CompoundActions, ByteOperandByOperator) {
  std::vector<RuleCase> cases;
  for (int cop = B_ADD; cop <= B_XOR + 1; ++cop) {
    const bool sub = cop > B_XOR;
    const std::string n = sub ? "subwf" : std::string(kCopName[cop]) + "wf";
    pcodell_t *p = sub ? op_node(I_SUB8A, 0) : op_node(I_cop8A, cop);
    auto rule = [&](int c, int s) { return sub ? s : c; };
    const std::string xy = kX + kY, yx = kY + kX;
    cases.push_back(two(n + " access, W", rule(2456, 2553), p, at(a, 2), code(nullptr), xy + n + " a + 2, 1, 0\n"));
    cases.push_back(two(n + " banked, W", rule(2457, 2554), p, at(v, 3), code(nullptr),
                        xy + kBankV + n + " v + 3, 1, 1\n"));
    cases.push_back(two(n + " banked, W, value in W", rule(2458, 2555), p, at(v, 3), code(nullptr),
                        xy + kBankV + n + " v + 3, 0, 1\nmovwf v + 3, 1\n"));
    cases.push_back(two(n + " slot, W", rule(2461, 2556), p, in_slot(0x107), code(nullptr), xy + n + " 7, 1, 0\n"));
    cases.push_back(two(n + " FSR0, access", rule(2462, 2557), p, code(nullptr), at(a, 2),
                        yx + "movf a + 2, 0, 0\n" + n + " INDF0, 1, 0\n"));
    cases.push_back(two(n + " FSR0, banked", rule(2463, 2558), p, code(nullptr), at(v, 3),
                        yx + kBankV + "movf v + 3, 0, 1\n" + n + " INDF0, 1, 0\n"));
    cases.push_back(two(n + " FSR0, slot", rule(2464, 2559), p, code(nullptr), in_slot(6),
                        yx + "movf 6, 0, 0\n" + n + " INDF0, 1, 0\n"));
    cases.push_back(two(n + " TBLPTR, access", rule(2469, 2564), p, code(nullptr), at(a, 2),
                        yx + "movf a + 2, 0, 0\ntblrd\n" + n + " TABLAT, 1, 0\ntblwt\n"));
    cases.push_back(two(n + " TBLPTR, banked", rule(2470, 2565), p, code(nullptr), at(v, 3),
                        yx + kBankV + "movf v + 3, 0, 1\ntblrd\n" + n + " TABLAT, 1, 0\ntblwt\n"));
    cases.push_back(two(n + " TBLPTR, slot", rule(2471, 2566), p, code(nullptr), in_slot(6),
                        yx + "movf 6, 0, 0\ntblrd\n" + n + " TABLAT, 1, 0\ntblwt\n"));
  }
  check_rules(cases);
}

// A variable destination is named by the result (a slot by its offset alone); through FSR0 or
// TBLPTR nothing is.
TEST_F(CompoundActions, ByteOperandResultRecord) {
  const attrib_t old = stale();
  pcodell_t *p = op_node(I_cop8A, B_ADD);
  struct {
    int rule;
    attrib_t x;
    bool sym, offset;
  } cases[] = {
      {2456, at(a, 2), true, true},       {2457, at(v, 3), true, true},       {2458, at(v, 3), true, true},
      {2461, in_slot(7), false, true},    {2553, at(a, 2), true, true},       {2555, at(v, 3), true, true},
      {2556, in_slot(7), false, true},    {2462, at(v, 3), false, false},     {2558, at(v, 3), false, false},
      {2469, at(v, 3), false, false},     {2566, at(v, 3), false, false},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run_rule(c.rule, p, old, {c.x, at(a, 5)});
    EXPECT_EQ(r.sym, c.sym ? c.x.sym : old.sym);
    EXPECT_EQ(r.offset, c.offset ? c.x.offset : old.offset);
    EXPECT_EQ(r.ivalue, old.ivalue);
    free_list(r.ilist);
  }
}

// The constant forms on every destination. Each row: the rules by destination (access, banked,
// slot, FSR0, TBLPTR into TABLAT), the operator, the constant and the instruction with D for
// the byte ("" for an identity).
struct ConstRow {
  int rules[5];
  int op, cop;
  uint32_t k;
  const char *inst;
};
const ConstRow kConstRows[] = {
    {{2472, 2486, 2500, 2521, 2539}, I_cop8A, B_OR, 0x10, "bsf D, 4, A"},
    {{2472, 2486, 2500, 2521, 2539}, I_cop8A, B_OR, 0x80, "bsf D, 7, A"},
    {{2473, 2487, 2501, 2522, 2540}, I_cop8A, B_OR, 0xFF, "setf D, A"},
    {{2474, 2488, 2502, 2523, 2541}, I_cop8A, B_OR, 0xFF, "setf D, A"},
    {{2475, 2489, 2503, 2524, 2542}, I_cop8A, B_OR, 0, ""},
    {{2476, 2490, 2504, 2525, 2543}, I_cop8A, B_ADD, 1, "incf D, 1, A"},
    {{2477, 2491, 2505, 2526, 2544}, I_cop8A, B_ADD, 0xFF, "decf D, 1, A"},
    {{2478, 2492, 2506, 2527, 2545}, I_cop8A, B_ADD, 0, ""},
    {{2479, 2493, 2507, 2528, 2546}, I_cop8A, B_XOR, 0x01, "btg D, 0, A"},
    {{2480, 2494, 2508, 2529, 2547}, I_cop8A, B_XOR, 0xFF, "comf D, 1, A"},
    {{2481, 2495, 2509, 2530, 2548}, I_cop8A, B_XOR, 0, ""},
    {{2482, 2496, 2510, 2531, 2549}, I_cop8A, B_AND, 0xEF, "bcf D, 4, A"},
    {{2482, 2496, 2510, 2531, 2549}, I_cop8A, B_AND, 0x7F, "bcf D, 7, A"},
    {{2483, 2497, 2511, 2532, 2550}, I_cop8A, B_AND, 0, "clrf D, A"},
    {{2484, 2498, 2519, 2533, 2551}, I_cop8A, B_AND, 0, "clrf D, A"},
    {{2485, 2499, 2520, 2534, 2552}, I_cop8A, B_AND, 0xFF, ""},
    {{2567, 2570, 2573, 2576, 2579}, I_SUB8A, 0, 0xFF, "incf D, 1, A"},
    {{2568, 2571, 2574, 2577, 2580}, I_SUB8A, 0, 1, "decf D, 1, A"},
    {{2569, 2572, 2575, 2578, 2582}, I_SUB8A, 0, 0, ""},
};

std::string with(std::string inst, const std::string &d, const char *access) {
  inst.replace(inst.find('D'), 1, d);
  inst.replace(inst.rfind('A'), 1, access);
  return inst + "\n";
}

// A banked byte's bank is selected before the instruction and not at all for an identity; a byte
// in program memory is read, changed and written back, but set or cleared whole without the
// read, and an identity wanted in TABLAT reads it alone.
TEST_F(CompoundActions, ConstantGrid) {
  std::vector<RuleCase> cases;
  for (const ConstRow &row : kConstRows) {
    pcodell_t *p = op_node(row.op, row.cop, row.k);
    const std::string i = row.inst, what = i.empty() ? "identity" : i;
    const bool whole = i.rfind("setf", 0) == 0 || i.rfind("clrf", 0) == 0;
    auto on = [&](const std::string &d, const char *acc) { return i.empty() ? "" : with(i, d, acc); };
    cases.push_back(one(what + ", access", row.rules[0], p, at(a, 2), on("a + 2", "0")));
    cases.push_back(one(what + ", banked", row.rules[1], p, at(v, 3), i.empty() ? "" : kBankV + on("v + 3", "1")));
    cases.push_back(one(what + ", slot", row.rules[2], p, in_slot(0x104), on("4", "0")));
    cases.push_back(one(what + ", FSR0", row.rules[3], p, code(nullptr), on("INDF0", "0")));
    cases.push_back(one(what + ", TBLPTR", row.rules[4], p, code(nullptr),
                        i.empty() ? "tblrd\n" : (whole ? "" : "tblrd\n") + on("TABLAT", "0") + "tblwt\n"));
  }
  // An identity whose value stays in program memory emits nothing at all.
  cases.push_back(one("or 0, left in program memory", 2535, op_node(I_cop8A, B_OR, 0), code(nullptr), ""));
  cases.push_back(one("add 0, left in program memory", 2536, op_node(I_cop8A, B_ADD, 0), code(nullptr), ""));
  cases.push_back(one("xor 0, left in program memory", 2537, op_node(I_cop8A, B_XOR, 0), code(nullptr), ""));
  cases.push_back(one("and 0xFF, left in program memory", 2538, op_node(I_cop8A, B_AND, 0xFF), code(nullptr), ""));
  cases.push_back(one("sub 0, left in program memory", 2581, op_node(I_SUB8A, 0, 0), code(nullptr), ""));
  check_rules(cases);
}

// Variables and slots are named by the result, the set-all and clear-all forms into a constant
// give it (their code kept in the list), the others nothing besides their code.
TEST_F(CompoundActions, ConstantResultRecord) {
  const attrib_t old = stale();
  for (const ConstRow &row : kConstRows) {
    pcodell_t *p = op_node(row.op, row.cop, row.k);
    const attrib_t xs[] = {at(a, 2), at(v, 3), in_slot(4), at(v, 5), at(v, 6)};
    const bool icnst = row.rules[2] == 2502 || row.rules[2] == 2519;
    for (int d = 0; d < 5; ++d) {
      SCOPED_TRACE(row.rules[d]);
      const attrib_t r = run_rule(row.rules[d], p, old, {xs[d]});
      const bool named = !icnst && d < 3;
      EXPECT_EQ(r.sym, named && d != 2 ? xs[d].sym : old.sym);
      EXPECT_EQ(r.offset, named ? xs[d].offset : old.offset);
      EXPECT_EQ(r.ivalue, icnst ? static_cast<int32_t>(row.k) : old.ivalue);
      if (icnst) { EXPECT_NE(r.ilist, nullptr); }  // the CLRF or SETF stays with the constant
      free_list(r.ilist);
    }
  }
}

// Any and-mask or or-mask on a slot, bit by bit, in rising order.
TEST_F(CompoundActions, MasksOnASlot) {
  check_rules({
      one("and 0x5A", 2459, op_node(I_cop8A, B_AND, 0x5A), in_slot(0x103),
          "bcf 3, 0, 0\nbcf 3, 2, 0\nbcf 3, 5, 0\nbcf 3, 7, 0\n"),
      one("and 0xFF", 2459, op_node(I_cop8A, B_AND, 0xFF), in_slot(3), ""),
      one("or 0x5A", 2460, op_node(I_cop8A, B_OR, 0x5A), in_slot(3),
          "bsf 3, 1, 0\nbsf 3, 3, 0\nbsf 3, 4, 0\nbsf 3, 6, 0\n"),
      one("or 0", 2460, op_node(I_cop8A, B_OR, 0), in_slot(3), ""),
  });
  const attrib_t r = run_rule(2460, op_node(I_cop8A, B_OR, 1), stale(), {in_slot(9)});
  EXPECT_EQ(r.offset, 9);
  free_list(r.ilist);
}

// A constant form stops on another operator or another constant.
TEST_F(CompoundActions, ConstantFormsCheckOperatorAndConstant) {
  expect_checks_fail({
      {2472, I_cop8A, B_XOR, 0x10}, {2476, I_cop8A, B_OR, 1},    {2480, I_cop8A, B_ADD, 0xFF},
      {2483, I_cop8A, B_OR, 0},     {2472, I_cop8A, B_OR, 0x11}, {2482, I_cop8A, B_AND, 0xEE},
      {2473, I_cop8A, B_OR, 0xFE},  {2568, I_SUB8A, 0, 2},       {2569, I_SUB8A, 0, 1},
      {2582, I_SUB8A, 0, 0xFF},
  }, [&](int) { return at(a, 2); });
}

}  // namespace
