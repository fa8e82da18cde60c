// Byte compound assignments of the non-extended grammar run through its action tables: with an
// operand in W or a location, by the hardware multiplier, by constants and on one-bit fields,
// on the slot at FSR2, a slot at an offset (changed in the scratch byte INDF1), behind FSR0
// and in program memory behind TBLPTR.
#include <gtest/gtest.h>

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

// "movff a>b" as the listing shows a two-word MOVFF.
std::string movff(const std::string &from, const std::string &to) { return "movff " + from + "\nword2 " + to + "\n"; }
// The slot at offset k into the scratch byte and back (from `back`).
std::string park(int k) { return "movlw " + std::to_string(k) + "\n" + movff("PLUSW2", "INDF1"); }
std::string unpark(int k, const std::string &back = "INDF1") {
  return "movlw " + std::to_string(k) + "\n" + movff(back, "PLUSW2");
}

// The operand kinds of kid 1: its record (by kind) and the code that loads it into W.
enum { Y_ACCESS, Y_BANKED, Y_SLOT0, Y_SLOT7, Y_FSR0, Y_TBLPTR };
struct Operand {
  const char *what;
  int kind;
  const char *load;
};
const Operand kAccess{"access", Y_ACCESS, "movf a + 2, 0, 0\n"};
const Operand kBanked{"banked", Y_BANKED, "movlb high( v + 3 )\nmovf v + 3, 0, 1\n"};
const Operand kSlot0{"slot 0", Y_SLOT0, "movf INDF2, 0, 0\n"};
const Operand kSlot7{"slot 7", Y_SLOT7, "movlw 7\nmovf PLUSW2, 0, 0\n"};
const Operand kFsr0{"FSR0", Y_FSR0, "movf INDF0, 0, 0\n"};
const Operand kTblptr{"TBLPTR", Y_TBLPTR, "tblrd\nmovf TABLAT, 0, 0\n"};

class NonextCmpd8 : public ByteCompoundTest<NonextendedVariablesTest> {
 protected:
  attrib_t operand(const Operand &o) {
    switch (o.kind) {
      case Y_ACCESS: return at(a, 2);
      case Y_BANKED: return at(v, 3);
      case Y_SLOT0: return in_slot(0);
      case Y_SLOT7: return in_slot(7);
    }
    return code(nullptr);
  }
};

TEST_F(NonextCmpd8, EveryRuleHasItsAction) {
  for (int rule = 2152; rule <= 2433; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
}

// ---- An operand in W or a location -------------------------------------------------------------

// Each destination with each operand, for every sub-operator and for subtraction. W's operand
// is loaded by its own code, after the destination's; otherwise the operand is loaded into W
// after both codes, a pointer's code coming last.
TEST_F(NonextCmpd8, OperandByOperator) {
  std::vector<RuleCase> cases;
  const std::string xy = kX + kY, yx = kY + kX;
  for (int cop = B_ADD; cop <= B_XOR + 1; ++cop) {
    const bool sub = cop > B_XOR;
    const std::string n = sub ? "subwf" : std::string(kCopName[cop]) + "wf";
    pcodell_t *p = sub ? op_node(I_SUB8A, 0) : op_node(I_cop8A, cop);
    auto rule = [&](int c, int s) { return sub ? s : c; };
    cases.push_back(two(n + " access, W, value in W", rule(2153, 2287), p, at(a, 2), code(nullptr),
                        xy + n + " a + 2, 0, 0\nmovwf a + 2, 0\n"));
    cases.push_back(two(n + " slot 0, W", rule(2156, 2290), p, in_slot(0), code(nullptr), xy + n + " INDF2, 1, 0\n"));
    cases.push_back(two(n + " slot 0, W, value in W", rule(2157, 2291), p, in_slot(0), code(nullptr),
                        xy + n + " INDF2, 0, 0\nmovwf INDF2, 0\n"));
    // A slot at an offset: the scratch byte holds it while W carries the operand.
    const Operand *slot_ops[] = {&kAccess, &kAccess, &kBanked, &kSlot0, &kSlot7, &kFsr0, &kTblptr};
    for (int i = 0; i < 7; ++i)
      cases.push_back(two(n + " slot 5, " + slot_ops[i]->what, rule(2160 + i, 2292 + i), p, in_slot(5),
                          operand(*slot_ops[i]),
                          xy + park(5) + slot_ops[i]->load + n + " INDF1, 1, 0\n" + unpark(5)));
    // Behind FSR0: into the byte, or into W and stored.
    struct {
      int cop_rule, sub_rule;
      const Operand *y;
      bool in_w;
    } fsr0[] = {{2168, 2300, &kAccess, true}, {2170, 2302, &kBanked, true}, {2171, 2303, &kSlot0, false},
                {2172, 2304, &kSlot0, true},  {2173, 2305, &kSlot7, false}, {2174, 2306, &kSlot7, true}};
    for (auto &f : fsr0)
      cases.push_back(two(n + " FSR0, " + f.y->what, rule(f.cop_rule, f.sub_rule), p, code(nullptr), operand(*f.y),
                          yx + f.y->load + n + (f.in_w ? " INDF0, 0, 0\nmovwf INDF0, 0\n" : " INDF0, 1, 0\n")));
    // In program memory: read into TABLAT, changed, written back.
    struct {
      int cop_rule, sub_rule;
      const Operand *y;
      bool in_w;
    } table[] = {{2179, 0, &kAccess, false},   {2180, 2311, &kAccess, true}, {2181, 0, &kBanked, false},
                 {2182, 2312, &kBanked, true}, {2183, 0, &kSlot0, false},    {2184, 2313, &kSlot0, true},
                 {2185, 0, &kSlot7, false},    {2186, 2314, &kSlot7, true},  {2189, 2317, &kSlot0, false},
                 {2190, 2318, &kSlot7, false}};
    for (auto &t : table) {
      if (sub && t.sub_rule == 0) continue;
      cases.push_back(two(n + " TBLPTR, " + t.y->what, rule(t.cop_rule, t.sub_rule), p, code(nullptr), operand(*t.y),
                          yx + t.y->load + "tblrd\n" + n +
                              (t.in_w ? " TABLAT, 0, 0\nmovwf TABLAT, 0\n" : " TABLAT, 1, 0\n") + "tblwt\n"));
    }
  }
  check_rules(cases);
}

// The sequences of the worked examples, written out.
TEST_F(NonextCmpd8, OperandExamples) {
  check_rules({
      two("x += w at FSR2", 2156, op_node(I_cop8A, B_ADD), in_slot(0), code(nullptr), kX + kY + "addwf INDF2, 1, 0\n"),
      two("x -= y at offset 5", 2293, op_node(I_SUB8A, 0), in_slot(5), at(a, 2),
          kX + kY + park(5) + "movf a + 2, 0, 0\nsubwf INDF1, 1, 0\n" + unpark(5)),
      // The same slot on both sides: the copy is taken before W is reloaded.
      two("x |= x at offset 6", 2164, op_node(I_cop8A, B_OR), in_slot(6), in_slot(6),
          kX + kY + park(6) + "movlw 6\nmovf PLUSW2, 0, 0\niorwf INDF1, 1, 0\n" + unpark(6)),
      two("*p ^= y in program memory, value in W", 2180, op_node(I_cop8A, B_XOR), code(nullptr), at(a, 2),
          kY + kX + "movf a + 2, 0, 0\ntblrd\nxorwf TABLAT, 0, 0\nmovwf TABLAT, 0\ntblwt\n"),
  });
}

// A variable is named by the result, a slot at an offset by its offset; the value at FSR2 and
// behind a pointer is named by nothing.
TEST_F(NonextCmpd8, OperandResultRecord) {
  const attrib_t old = stale();
  pcodell_t *p = op_node(I_cop8A, B_ADD);
  struct {
    int rule;
    attrib_t x;
    bool sym, offset;
  } cases[] = {
      {2153, at(a, 2), true, true},    {2287, at(a, 2), true, true},    {2156, in_slot(0), false, false},
      {2157, in_slot(0), false, false}, {2290, in_slot(0), false, false}, {2291, in_slot(0), false, false},
      {2162, in_slot(9), false, true}, {2296, in_slot(9), false, true}, {2171, code(nullptr), false, false},
      {2174, code(nullptr), false, false}, {2306, code(nullptr), false, false}, {2180, code(nullptr), false, false},
      {2190, code(nullptr), false, false}, {2318, code(nullptr), false, false},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run_rule(c.rule, p, old, {c.x, at(v, 5)});
    EXPECT_EQ(r.sym, c.sym ? c.x.sym : old.sym);
    EXPECT_EQ(r.offset, c.offset ? c.x.offset : old.offset);
    EXPECT_EQ(r.ivalue, old.ivalue);
    free_list(r.ilist);
  }
}

// ---- Multiplication ----------------------------------------------------------------------------

// Signed and unsigned forms (48 rules apart) emit the same code: the hardware's product, its
// low byte moved from PRODL.
TEST_F(NonextCmpd8, MultiplyByOperand) {
  std::vector<RuleCase> cases;
  const std::string xy = kX + kY, yx = kY + kX;
  pcodell_t *p = op_node(I_MUL8AS, 0);
  for (int u : {0, 48}) {
    const std::string sign = u ? "unsigned " : "signed ";
    for (int prodl : {0, 20}) {
      const std::string form = sign + (prodl ? "into PRODL, " : "");
      cases.push_back(two(form + "slot 0, W", 2340 + prodl + u, p, in_slot(0), code(nullptr),
                          xy + "mulwf INDF2, 0\n" + movff("PRODL", "INDF2")));
      const Operand *slot_ops[] = {&kAccess, &kAccess, &kBanked, &kSlot0, &kSlot7};
      for (int i = 0; i < 5; ++i)
        cases.push_back(two(form + "slot 3, " + slot_ops[i]->what, 2341 + i + prodl + u, p, in_slot(3),
                            operand(*slot_ops[i]),
                            xy + park(3) + slot_ops[i]->load + "mulwf INDF1, 0\n" + unpark(3, "PRODL")));
      for (int i = 0; i < 2; ++i) {
        const Operand &y = i == 0 ? kSlot0 : kSlot7;
        cases.push_back(two(form + "FSR0, " + y.what, 2348 + i + prodl + u, p, code(nullptr), operand(y),
                            yx + y.load + "mulwf INDF0, 0\n" + movff("PRODL", "INDF0")));
        cases.push_back(two(form + "TBLPTR, " + y.what, 2356 + i + (prodl ? 16 : 0) + u, p, code(nullptr), operand(y),
                            yx + y.load + "tblrd\nmulwf TABLAT, 0\n" + movff("PRODL", "TABLAT") + "tblwt\n"));
      }
    }
  }
  check_rules(cases);
}

// A slot is named by its offset (0 at FSR2); a product handed on in PRODL names nothing.
TEST_F(NonextCmpd8, MultiplyResultRecord) {
  const attrib_t old = stale();
  pcodell_t *p = op_node(I_MUL8AS, 0, 8);
  for (int u : {0, 48}) {
    struct {
      int rule;
      attrib_t x;
      bool offset;
    } cases[] = {{2340, in_slot(0), true}, {2345, in_slot(3), true},  {2360, in_slot(0), false},
                 {2365, in_slot(3), false}, {2376, in_slot(0), true}, {2377, in_slot(3), true},
                 {2383, in_slot(3), true}, {2349, code(nullptr), false}, {2373, code(nullptr), false}};
    for (auto &c : cases) {
      SCOPED_TRACE(c.rule + u);
      const attrib_t r = run_rule(c.rule + u, p, old, {c.x, in_slot(7)});
      EXPECT_EQ(r.offset, c.offset ? c.x.offset : old.offset);
      EXPECT_EQ(r.sym, old.sym);
      free_list(r.ilist);
    }
  }
}

// By a power of two or its negation: an in-place left shift (nothing for 1), after NEGF for a
// negation; a slot at an offset is shifted in the scratch byte, as the shift may use W.
TEST_F(NonextCmpd8, MultiplyByConstant) {
  const std::string shl3 = "swapf D, 0, 0\nrrncf WREG, 1, 0\nandlw 248\nmovwf D, 0\n";
  const std::string shl7 = "rrcf D, 1, 0\nclrf D, 0\nrrcf D, 1, 0\n";
  auto on = [](std::string s, const std::string &d) {
    for (size_t i = s.find('D'); i != std::string::npos; i = s.find('D', i + d.size())) s.replace(i, 1, d);
    return s;
  };
  std::vector<RuleCase> cases;
  for (int u : {0, 48}) {
    const std::string sign = u ? "unsigned " : "signed ";
    struct {
      int rule;
      uint32_t k;
      attrib_t x;
      std::string code;
    } rows[] = {
        {2376, 1, in_slot(0), ""},
        {2376, 8, in_slot(0), on(shl3, "INDF2")},
        {2376, 0x80, in_slot(0), on(shl7, "INDF2")},
        {2377, 1, in_slot(3), park(3) + unpark(3)},
        {2377, 8, in_slot(3), park(3) + on(shl3, "INDF1") + unpark(3)},
        {2377, 0x80, in_slot(3), park(3) + on(shl7, "INDF1") + unpark(3)},
        {2382, 0xFF, in_slot(0), "negf INDF2, 0\n"},
        {2382, 0xF8, in_slot(0), "negf INDF2, 0\n" + on(shl3, "INDF2")},
        {2382, 0x80, in_slot(0), "negf INDF2, 0\n" + on(shl7, "INDF2")},
        {2383, 0xFF, in_slot(3), park(3) + "negf INDF1, 0\n" + unpark(3)},
        {2383, 0xC0, in_slot(3), park(3) + "negf INDF1, 0\nrrncf INDF1, 0, 0\nrrncf WREG, 1, 0\nandlw 192\n"
                                           "movwf INDF1, 0\n" + unpark(3)},
        // The extended program's actions of these texts.
        {2379, 2, code(nullptr), "tblrd\nbcf TABLAT, 7, 0\nrlncf TABLAT, 1, 0\ntblwt\n"},
        {2384, 0xFE, code(nullptr), "negf INDF0, 0\nbcf INDF0, 7, 0\nrlncf INDF0, 1, 0\n"},
    };
    for (auto &r : rows) {
      pcodell_t *q = op_node(u ? I_MUL8AU : I_MUL8AS, 0, r.k);
      cases.push_back(one(sign + std::to_string(r.k), r.rule + u, q, r.x, r.code));
    }
  }
  check_rules(cases);
}

// ---- Constants ---------------------------------------------------------------------------------

// Each constant form on the slot at FSR2 and on a slot at an offset. Rows: the rules (slot 0,
// slot at an offset), the operator, the constant, the instruction with D for the byte ("" for
// none, and then no MOVLW either), and whether the value is the constant.
struct ConstRow {
  int rules[2];
  int op, cop;
  uint32_t k;
  const char *inst;
  bool icnst;
};
const ConstRow kConstRows[] = {
    {{2219, 2233}, I_cop8A, B_OR, 0x10, "bsf D, 4, 0", false},
    {{2219, 2233}, I_cop8A, B_OR, 0x01, "bsf D, 0, 0", false},
    {{2219, 2233}, I_cop8A, B_OR, 0x80, "bsf D, 7, 0", false},
    {{2220, 2234}, I_cop8A, B_OR, 0xFF, "setf D, 0", false},
    {{2221, 2235}, I_cop8A, B_OR, 0xFF, "setf D, 0", true},
    {{2222, 2236}, I_cop8A, B_OR, 0, "", false},
    {{2223, 2237}, I_cop8A, B_ADD, 1, "incf D, 1, 0", false},
    {{2224, 2238}, I_cop8A, B_ADD, 0xFF, "decf D, 1, 0", false},
    {{2225, 2239}, I_cop8A, B_ADD, 0, "", false},
    {{2226, 2240}, I_cop8A, B_XOR, 0x20, "btg D, 5, 0", false},
    {{2227, 2241}, I_cop8A, B_XOR, 0xFF, "comf D, 1, 0", false},
    {{2228, 2242}, I_cop8A, B_XOR, 0, "", false},
    {{2229, 2243}, I_cop8A, B_AND, 0xEF, "bcf D, 4, 0", false},
    {{2229, 2243}, I_cop8A, B_AND, 0x7F, "bcf D, 7, 0", false},
    {{2230, 2244}, I_cop8A, B_AND, 0, "clrf D, 0", false},
    {{2231, 2252}, I_cop8A, B_AND, 0, "clrf D, 0", true},
    {{2232, 2253}, I_cop8A, B_AND, 0xFF, "", false},
    {{2325, 2328}, I_SUB8A, 0, 0xFF, "incf D, 1, 0", false},
    {{2326, 2329}, I_SUB8A, 0, 1, "decf D, 1, 0", false},
    {{2327, 2330}, I_SUB8A, 0, 0, "", false},
};

std::string with(std::string inst, const std::string &d) {
  if (inst.empty()) return "";
  inst.replace(inst.find('D'), 1, d);
  return inst + "\n";
}

TEST_F(NonextCmpd8, ConstantGrid) {
  std::vector<RuleCase> cases;
  for (const ConstRow &row : kConstRows) {
    pcodell_t *p = op_node(row.op, row.cop, row.k);
    const std::string what = *row.inst ? row.inst : "identity";
    cases.push_back(one(what + ", slot 0", row.rules[0], p, in_slot(0), with(row.inst, "INDF2")));
    cases.push_back(one(what + ", slot 7", row.rules[1], p, in_slot(7),
                        *row.inst ? "movlw 7\n" + with(row.inst, "PLUSW2") : ""));
  }
  // Behind FSR0 and in program memory: the extended program's actions of these texts.
  cases.push_back(one("|= 0x08, FSR0", 2254, op_node(I_cop8A, B_OR, 0x08), code(nullptr), "bsf INDF0, 3, 0\n"));
  cases.push_back(one("+= 1, FSR0", 2258, op_node(I_cop8A, B_ADD, 1), code(nullptr), "incf INDF0, 1, 0\n"));
  cases.push_back(one("+= 0xFF, FSR0", 2259, op_node(I_cop8A, B_ADD, 0xFF), code(nullptr), "decf INDF0, 1, 0\n"));
  cases.push_back(one("-= 1, FSR0", 2332, op_node(I_SUB8A, 0, 1), code(nullptr), "decf INDF0, 1, 0\n"));
  cases.push_back(one("-= 1, TBLPTR", 2335, op_node(I_SUB8A, 0, 1), code(nullptr), "tblrd\ndecf TABLAT, 1, 0\ntblwt\n"));
  check_rules(cases);
}

// A slot at an offset is named by it (also where nothing is emitted); the slot at FSR2 by offset
// 0 after a combine and by nothing after a subtraction; a form whose value is the constant gives
// it in ivalue alone.
TEST_F(NonextCmpd8, ConstantResultRecord) {
  const attrib_t old = stale();
  for (const ConstRow &row : kConstRows) {
    pcodell_t *p = op_node(row.op, row.cop, row.k);
    for (int d = 0; d < 2; ++d) {
      SCOPED_TRACE(row.rules[d]);
      const attrib_t x = in_slot(d == 0 ? 0 : 7);
      const attrib_t r = run_rule(row.rules[d], p, old, {x});
      const bool named = !row.icnst && (d == 1 || row.op == I_cop8A);
      EXPECT_EQ(r.offset, named ? x.offset : old.offset);
      EXPECT_EQ(r.sym, old.sym);
      EXPECT_EQ(r.ivalue, row.icnst ? static_cast<int32_t>(row.k) : old.ivalue);
      free_list(r.ilist);
    }
  }
}

// Any and-mask or or-mask on a slot at an offset: one MOVLW, then the bits in rising order.
TEST_F(NonextCmpd8, MasksOnASlot) {
  check_rules({
      one("and 0x5A", 2158, op_node(I_cop8A, B_AND, 0x5A), in_slot(4),
          "movlw 4\nbcf PLUSW2, 0, 0\nbcf PLUSW2, 2, 0\nbcf PLUSW2, 5, 0\nbcf PLUSW2, 7, 0\n"),
      one("or 0x5A", 2159, op_node(I_cop8A, B_OR, 0x5A), in_slot(4),
          "movlw 4\nbsf PLUSW2, 1, 0\nbsf PLUSW2, 3, 0\nbsf PLUSW2, 4, 0\nbsf PLUSW2, 6, 0\n"),
      one("or 0x81", 2159, op_node(I_cop8A, B_OR, 0x81), in_slot(0x104), "movlw 4\nbsf PLUSW2, 0, 0\nbsf PLUSW2, 7, 0\n"),
  });
  const attrib_t r = run_rule(2158, op_node(I_cop8A, B_AND, 0x3C), stale(), {in_slot(9)});
  EXPECT_EQ(r.offset, 9);
  free_list(r.ilist);
}

// A constant form stops on another sub-operator or another constant.
TEST_F(NonextCmpd8, ConstantFormsCheckOperatorAndConstant) {
  expect_checks_fail({
      {2219, I_cop8A, B_XOR, 0x10}, {2219, I_cop8A, B_OR, 0x11},  {2233, I_cop8A, B_AND, 0x10},
      {2233, I_cop8A, B_OR, 0x30},  {2221, I_cop8A, B_OR, 0xFE},  {2223, I_cop8A, B_ADD, 2},
      {2237, I_cop8A, B_OR, 1},     {2238, I_cop8A, B_ADD, 0xFE}, {2240, I_cop8A, B_XOR, 0},
      {2229, I_cop8A, B_AND, 0xEE}, {2243, I_cop8A, B_OR, 0xEF},  {2244, I_cop8A, B_AND, 1},
      {2252, I_cop8A, B_XOR, 0},    {2253, I_cop8A, B_AND, 0xFE}, {2232, I_cop8A, B_OR, 0xFF},
      {2325, I_SUB8A, 0, 1},        {2329, I_SUB8A, 0, 2},        {2330, I_SUB8A, 0, 0xFF},
  }, [](int rule) { return in_slot(rule % 2 ? 0 : 7); });
}

// ---- One-bit fields ----------------------------------------------------------------------------

attrib_t one_bit(attrib_t x, int pos) {
  x.bit_pos = pos;
  x.bit_width = 1;
  x.bit_signed = 1;
  return x;
}

// A one-bit field in a slot at an offset: the offset's MOVLW even when the bit stays, then the
// one bit instruction by the sub-operator and the constant's low bit; minus an odd constant
// toggles it.
TEST_F(NonextCmpd8, OneBitFields) {
  const attrib_t f = one_bit(in_slot(3), 5);
  check_rules({
      one("|= 2", 2245, op_node(I_cop8A, B_OR, 2), f, "movlw 3\n"),
      one("|= 1", 2245, op_node(I_cop8A, B_OR, 1), f, "movlw 3\nbsf PLUSW2, 5, 0\n"),
      one("^= 1", 2245, op_node(I_cop8A, B_XOR, 1), f, "movlw 3\nbtg PLUSW2, 5, 0\n"),
      one("+= 3", 2245, op_node(I_cop8A, B_ADD, 3), f, "movlw 3\nbtg PLUSW2, 5, 0\n"),
      one("&= 2", 2245, op_node(I_cop8A, B_AND, 2), f, "movlw 3\nbcf PLUSW2, 5, 0\n"),
      one("&= 1", 2245, op_node(I_cop8A, B_AND, 1), f, "movlw 3\n"),
      one("-= 3", 2251, op_node(I_SUB8A, 0, 3), f, "movlw 3\nbtg PLUSW2, 5, 0\n"),
      // The extended program's actions of the texts of the fields in data memory.
      one("-= 3, banked", 2250, op_node(I_SUB8A, 0, 3), one_bit(at(v, 3), 6), kBankV + "btg v + 3, 6, 1\n"),
      one("|= 2, banked", 2246, op_node(I_cop8A, B_OR, 2), one_bit(at(v, 3), 6), kBankV),
      one("|= 1, access", 2248, op_node(I_cop8A, B_OR, 1), one_bit(at(a, 2), 0), "bsf a + 2, 0, 0\n"),
  });
  // The statement form keeps the field's description; the subtraction only its code.
  attrib_t r = run_rule(2245, op_node(I_cop8A, B_XOR, 1), stale(), {f});
  EXPECT_EQ(r.bit_pos, 5);
  EXPECT_EQ(r.bit_width, 1);
  EXPECT_EQ(r.bit_signed, 1);
  free_list(r.ilist);
  r = run_rule(2251, op_node(I_SUB8A, 0, 1), stale(), {f});
  EXPECT_EQ(r.bit_pos, stale().bit_pos);
  free_list(r.ilist);
  EXPECT_DEATH(run_rule(2251, op_node(I_SUB8A, 0, 2), stale(), {f}), kDeath);
}

}  // namespace
