// Switch chains and single-bit tests: each rule's action on hand-filled records compared as
// listing text, and trees of tests and negations reduced through the real tables.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"
#include "translate/trnlayer_stmt.h"

namespace {

using namespace action_test;

class SwitchActions : public VariablesTest {
 protected:
  std::deque<case_item_t> items;
  std::deque<switch_t> switches;

  // A switch node whose cases are declared in source order (the list holds the last first).
  pcodell_t *switch_node(int op, std::initializer_list<int32_t> values, bool with_default = true) {
    switches.emplace_back();
    switch_t &sw = switches.back();
    sw.exit_lbl = named("done");
    sw.default_lbl = with_default ? named("other") : nullptr;
    for (int32_t value : values) {
      items.push_back(case_item_t{value, named(("c" + std::to_string(value)).c_str()), sw.cases});
      sw.cases = &items.back();
    }
    pcodell_t *p = tree(N(op, N(I_NOP)));
    p->data.swtch.rec = &sw;
    return p;
  }
  // Kid 0's code shows as the marker "x" ("kid" where the fresh labels are renamed).
  RuleCase chain(const char *what, int rule, pcodell_t *p, attrib_t value, const std::string &expected,
                 const char *name = "x") {
    return {what, rule,
            [=] {
              attrib_t x = value;
              x.ilist = marker(name);
              return run_rule(rule, p, stale(), {x});
            },
            expected};
  }
  RuleCase chain_kid(const char *what, int rule, pcodell_t *p, attrib_t value, const std::string &expected) {
    return chain(what, rule, p, value, expected, "kid");
  }
};

const std::string kX = "OC_LABEL: x\n";
const std::string kL1 = "OC_LABEL: L1\n";  // the kid's marker, named as the first label
const char *const kDeath = "Internal compiler error";

// W is compared with each case through the exclusive-or of its value with the previous one; a
// value in W whose Z flag is known needs none for a first case 0.
TEST_F(SwitchActions, EightBitChains) {
  check_rules({
      chain("first case 0 in W", 4064, switch_node(I_SWITCH8, {2, 0}), code(nullptr),
            kX + "xorlw 0\nOC_BZ c0\nxorlw 2\nOC_BZ c2\nOC_BRANCH other\n"),
      chain("first case 0, Z known", 4065, switch_node(I_SWITCH8, {2, 0}), code(nullptr),
            kX + "OC_BZ c0\nxorlw 2\nOC_BZ c2\nOC_BRANCH other\n"),
      chain("a later case 0", 4065, switch_node(I_SWITCH8, {0, 5}), code(nullptr),
            kX + "xorlw 5\nOC_BZ c5\nxorlw 5\nOC_BZ c0\nOC_BRANCH other\n"),
      chain("list order 5, 3, 0", 4064, switch_node(I_SWITCH8, {0, 3, 5}), code(nullptr),
            kX + "xorlw 5\nOC_BZ c5\nxorlw 6\nOC_BZ c3\nxorlw 3\nOC_BZ c0\nOC_BRANCH other\n"),
      chain("signed -1 then 1, low bytes only", 4064, switch_node(I_SWITCH8, {1, -1}, false), code(nullptr),
            kX + "xorlw 255\nOC_BZ c-1\nxorlw 254\nOC_BZ c1\nOC_BRANCH done\n"),
      chain("no case, no default", 4064, switch_node(I_SWITCH8, {}, false), code(nullptr),
            kX + "OC_BRANCH done\n"),
      chain("no case, Z known", 4065, switch_node(I_SWITCH8, {}), code(nullptr), kX + "OC_BRANCH other\n"),
  });
}

// The wider switches hand the chain to the n-byte routines with the value's place: a zero byte
// tested by MOVF, 0xFF loaded by SETF, a banked value's bank selected in each case.
TEST_F(SwitchActions, WideChains) {
  std::vector<RuleCase> cases = {
      chain_kid("16 bits in the access bank", 4066, switch_node(I_SWITCH16, {0x1200}, false), at(a, 2),
            kL1 + "movf a + 2, 0, 0\nOC_BNZ L2\nmovlw 18\nxorwf a + 3, 0, 0\nOC_LABEL: L2\nOC_BZ c4608\n"
                 "OC_BRANCH done\n"),
      chain_kid("16 bits in PRODH:PRODL", 4067, switch_node(I_SWITCH16, {0xFF}), at(PRODLsym, 0),
            kL1 + "setf WREG, 0\nxorwf PRODL, 0, 0\nOC_BNZ L2\nmovf PRODL + 1, 0, 0\nOC_LABEL: L2\nOC_BZ c255\n"
                 "OC_BRANCH other\n"),
      chain_kid("16 bits banked", 4068, switch_node(I_SWITCH16, {256}), at(v, 0),
            kL1 + "movlb high( v )\nmovf v, 0, 1\nOC_BNZ L2\nmovlw 1\nxorwf v + 1, 0, 1\nOC_LABEL: L2\n"
                 "OC_BZ c256\nOC_BRANCH other\n"),
      chain_kid("24 bits through FSR0, one case", 4073, switch_node(I_SWITCH24, {1}), code(nullptr),
            kL1 + "movf INDF0, 0, 0\nxorlw 1\nOC_BNZ L2\nmovlw 1\nmovf PLUSW0, 0, 0\nOC_BNZ L2\nmovlw 2\n"
                 "movf PLUSW0, 0, 0\nOC_LABEL: L2\nOC_BZ c1\nOC_BRANCH other\n"),
      chain_kid("32 bits, -1", 4075, switch_node(I_SWITCH32, {-1}), at(a, 0),
            kL1 + "setf WREG, 0\nxorwf a, 0, 0\nOC_BNZ L2\nsetf WREG, 0\nxorwf a + 1, 0, 0\nOC_BNZ L2\n"
                 "setf WREG, 0\nxorwf a + 2, 0, 0\nOC_BNZ L2\nsetf WREG, 0\nxorwf a + 3, 0, 0\nOC_LABEL: L2\n"
                 "OC_BZ c-1\nOC_BRANCH other\n"),
      chain_kid("32 bits banked, no case", 4077, switch_node(I_SWITCH32, {}, false), at(v, 0),
            kL1 + "OC_BRANCH done\n"),
  };
  for (const RuleCase &c : cases) {
    SCOPED_TRACE(c.what);
    ocode_t *list = c.run().ilist;
    EXPECT_EQ(labelled(list), c.expected);
    free_list(list);
  }
}

// ---- Single-bit tests ------------------------------------------------------------------------

class BitTestActions : public SwitchActions {
 protected:
  static pcodell_t *and_k(pcodell_t *byte, uint32_t k, int cop = B_AND) {
    pcodell_t *p = N(I_cop8, byte, K(I_CNST8, CONST_U8, k));
    p->data.expr.cop = cop;
    return p;
  }
  pcodell_t *if_to(pcodell_t *test) {
    pcodell_t *p = N(I_IF, test);
    p->data.jmp.lbl = named("taken");
    return p;
  }
};

// The mask names the byte and its bit, and passes the byte's code on; nothing is emitted.
TEST_F(BitTestActions, MaskNamesTheByteAndBit) {
  struct {
    int rule;
    uint32_t k;
    attrib_t byte;
    int bit;
  } cases[] = {
      {4084, 0x80, at(a, 3), 7}, {4085, 0x01, at(v, 1), 0}, {4086, 0x10, in_slot(7), 4},
      {4084, 0x180, at(a, 0), 7},  // the constant read as a byte
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    attrib_t byte = c.byte;
    byte.ilist = marker("x");
    const attrib_t r = run_rule(c.rule, tree(and_k(N(I_NOP), c.k)), stale(), {byte});
    EXPECT_EQ(r.sym, c.byte.sym);
    EXPECT_EQ(r.offset, c.byte.offset);
    EXPECT_EQ(r.bit_pos, c.bit);
    EXPECT_EQ(listing(r.ilist), kX);
    free_list(r.ilist);
  }
}

TEST_F(BitTestActions, MaskRulesCheckTheirNode) {
  for (auto [k, cop] : {std::pair<uint32_t, int>{0, B_AND}, {0x06, B_AND}, {0x04, B_OR}}) {
    SCOPED_TRACE(k);
    pcodell_t *p = tree(and_k(N(I_NOP), k, cop));
    EXPECT_DEATH(run_rule(4084, p, stale(), {at(a, 0)}), kDeath);
  }
}

// Each `if` is one bit-test branch after the byte's code; a banked byte has its bank selected.
TEST_F(BitTestActions, IfOnOneBit) {
  auto bit_of = [](attrib_t byte, int b) {
    byte.bit_pos = b;
    return byte;
  };
  check_rules({
      chain("set, frame slot", 4099, tree(if_to(N(I_NOP))), bit_of(in_slot(5), 2), kX + "OC_BTFBS [5], 2 --> taken\n"),
      chain("clear, frame slot", 4100, tree(if_to(N(I_NOP))), bit_of(in_slot(5), 0), kX + "OC_BTFBC [5], 0 --> taken\n"),
      chain("set, access bank", 4101, tree(if_to(N(I_NOP))), bit_of(at(a, 1), 7), kX + "OC_BTFBS a+1, 7, 0 --> taken\n"),
      chain("clear, access bank", 4102, tree(if_to(N(I_NOP))), bit_of(at(a, 1), 3), kX + "OC_BTFBC a+1, 3, 0 --> taken\n"),
      chain("set, banked", 4103, tree(if_to(N(I_NOP))), bit_of(at(v, 2), 6),
            kX + "movlb high( v + 2 )\nOC_BTFBS v+2, 6, 1 --> taken\n"),
      chain("clear, banked", 4104, tree(if_to(N(I_NOP))), bit_of(at(v, 0), 0),
            kX + "movlb high( v )\nOC_BTFBC v+0, 0, 1 --> taken\n"),
  });
}

// Through the real tables: each ! swaps the sense and each test keeps it, so an even number of
// negations tests the bit set and an odd number tests it clear, with no load of the byte.
TEST_F(BitTestActions, NegationsChooseTheSense) {
  sym_t *x = near_variable("x"), *y = variable("y");
  sym_t *l = variable("l");
  l->data.var.offset = 9;
  auto wrap = [](pcodell_t *t, int nots, bool test) {
    for (int i = 0; i < nots; ++i) t = N(I_LNOT, t);
    return test ? N(I_TST8, t) : t;
  };
  struct {
    const char *what;
    pcodell_t *byte;
    uint32_t k;
    int nots;
    std::string expected;
  } cases[] = {
      {"x & 0x80, access bank", N(I_IND8RAM8, id(I_IDRAM8, x)), 0x80, 0, "OC_BTFBS x+0, 7, 0 --> taken\n"},
      {"!(y & 1), banked", N(I_IND8RAM16, id(I_IDRAM16, y)), 0x01, 1,
       "movlb high( y )\nOC_BTFBC y+0, 0, 1 --> taken\n"},
      {"!!(y & 4)", N(I_IND8RAM16, id(I_IDRAM16, y)), 0x04, 2, "movlb high( y )\nOC_BTFBS y+0, 2, 1 --> taken\n"},
      {"!!!(l & 8), frame slot", N(I_IND8RAM16, id(I_IDSTK, l)), 0x08, 3, "OC_BTFBC [9], 3 --> taken\n"},
      {"!!(l & 8), frame slot", N(I_IND8RAM16, id(I_IDSTK, l)), 0x08, 2, "OC_BTFBS [9], 3 --> taken\n"},
  };
  for (auto &c : cases) {
    for (bool test : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (test ? " under a test" : ""));
      pcodell_t *p = if_to(wrap(and_k(pcodell_copy(c.byte), c.k), c.nots, test));
      const attrib_t r = reduce(p, BRG_GOAL);
      EXPECT_EQ(listing(r.ilist), c.expected);
      free_list(r.ilist);
    }
    pcodellFreeTree(c.byte);
  }
}

}  // namespace
