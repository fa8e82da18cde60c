// Post-order actions of the width conversions: truncations pass the operand's record on, the
// extensions write the added high bytes of the destination the operand computed into.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "action_util.h"
#include "frontend/const.h"
#include "selector/convert_actions.h"

namespace {

using namespace action_test;

class ConvertActions : public ActionTest {
 protected:
  sym_t *v = nullptr, *a = nullptr;  // banked and access-RAM variables of 8 bytes
  pcodell_t *node = nullptr;

  void SetUp() override {
    ActionTest::SetUp();
    if (skipped) return;
    v = variable("v", 8);
    a = near_variable("a", 8);
    node = tree(N(I_NOP));
  }

  // The rule run with the destination `own` and an operand whose code is the marker "x".
  RuleCase into(const char *what, int rule, attrib_t own, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t k = own;  // the pre-order action handed the destination down
              k.ilist = marker("x");
              return run_rule(rule, node, own, {k});
            },
            "OC_LABEL: x\n" + expected};
  }
};

std::string lines(const std::string &op, const std::string &loc, int from, int to, const std::string &tail) {
  std::string out;
  for (int i = from; i <= to; ++i) out += op + " " + loc + " + " + std::to_string(i) + ", " + tail + "\n";
  return out;
}

TEST_F(ConvertActions, EveryRuleHasItsAction) {
  for (int rule = 381; rule <= 464; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
}

// Truncations, the zero extension of W and the chain rules hand on the whole record and emit
// nothing: a constant keeps its full value, a pointer register stays where the operand left it.
TEST_F(ConvertActions, PassThroughKeepsEveryWord) {
  std::vector<int> rules;
  for (int r = 381; r <= 429; ++r) rules.push_back(r);
  for (int r : {432, 435, 463, 464}) rules.push_back(r);
  for (int rule : rules) {
    SCOPED_TRACE(rule);
    attrib_t k = at(v, 5, marker("x"));
    k.size = 3;
    k.bit_pos = 2;
    k.bit_width = 4;
    k.bit_signed = 1;
    k.ivalue = 0x1234;
    k.GCNST.type = RELOC_CONST;
    k.GCNST.sym = a;
    k.GCNST.offset = 7;
    k.LOGIC.true_lbl = named("t");
    k.LOGIC.false_lbl = named("f");
    k.sense = 1;
    const attrib_t r = run_rule(rule, node, at(a, 1), {k});
    EXPECT_EQ(r.sym, v);
    EXPECT_EQ(r.offset, 5);
    EXPECT_EQ(r.size, 3);
    EXPECT_EQ(r.bit_pos, 2);
    EXPECT_EQ(r.bit_width, 4);
    EXPECT_EQ(r.bit_signed, 1u);
    EXPECT_EQ(r.ivalue, 0x1234);
    EXPECT_EQ(r.GCNST.type, RELOC_CONST);
    EXPECT_EQ(r.GCNST.sym, a);
    EXPECT_EQ(r.GCNST.offset, 7);
    EXPECT_EQ(r.ilist, k.ilist);
    EXPECT_EQ(listing(r.ilist), "OC_LABEL: x\n");
    EXPECT_EQ(r.LOGIC.true_lbl, k.LOGIC.true_lbl);
    EXPECT_EQ(r.LOGIC.false_lbl, k.LOGIC.false_lbl);
    EXPECT_EQ(r.sense, 1u);
    free_list(r.ilist);
  }
}

TEST_F(ConvertActions, ZeroExtensionsClearTheAddedBytes) {
  const std::string bank = "movlb high( v + 2 )\n";
  check_rules({
      // 430 and 431 stand with 24-bit classes, yet clear only the byte their operator adds.
      into("8 to 16", 430, at(a, 2), "clrf a + 3, 0\n"),
      into("8 to 16, banked", 431, at(v, 2), bank + "clrf v + 3, 1\n"),
      into("8 to 24", 433, at(a, 2), lines("clrf", "a", 3, 4, "0")),
      into("8 to 24, banked", 434, at(v, 2), bank + lines("clrf", "v", 3, 4, "1")),
      into("8 to 32", 436, at(a, 2), lines("clrf", "a", 3, 5, "0")),
      into("8 to 32, banked: one BANKSEL", 437, at(v, 2), bank + lines("clrf", "v", 3, 5, "1")),
      into("16 to 24", 438, at(a, 2), "clrf a + 4, 0\n"),
      into("16 to 24, banked", 439, at(v, 2), bank + "clrf v + 4, 1\n"),
      into("16 to 32", 440, at(a, 2), lines("clrf", "a", 4, 5, "0")),
      into("16 to 32, banked", 441, at(v, 2), bank + lines("clrf", "v", 4, 5, "1")),
      into("24 to 32", 442, at(a, 2), "clrf a + 5, 0\n"),
      into("24 to 32, banked", 443, at(v, 2), bank + "clrf v + 5, 1\n"),
  });
}

TEST_F(ConvertActions, SignExtensionsOfW) {
  const std::string bank = "movlb high( v + 2 )\n";
  check_rules({
      into("8 to 16", 444, at(a, 2),
           "movwf a + 2, 0\nclrf a + 3, 0\nandlw 128\nOC_BZ 2\nsetf a + 3, 0\n"),
      into("8 to 16, banked", 445, at(v, 2),
           bank + "movwf v + 2, 1\nclrf v + 3, 1\nandlw 128\nOC_BZ 2\nsetf v + 3, 1\n"),
      into("8 to 24", 449, at(a, 2),
           "movwf a + 2, 0\n" + lines("clrf", "a", 3, 4, "0") + "andlw 128\nOC_BZ 3\n" + lines("setf", "a", 3, 4, "0")),
      into("8 to 24, banked", 450, at(v, 2),
           bank + "movwf v + 2, 1\n" + lines("clrf", "v", 3, 4, "1") + "andlw 128\nOC_BZ 3\n" +
               lines("setf", "v", 3, 4, "1")),
      into("8 to 32", 453, at(a, 2),
           "movwf a + 2, 0\n" + lines("clrf", "a", 3, 5, "0") + "andlw 128\nOC_BZ 4\n" + lines("setf", "a", 3, 5, "0")),
      into("8 to 32, banked", 454, at(v, 2),
           bank + "movwf v + 2, 1\n" + lines("clrf", "v", 3, 5, "1") + "andlw 128\nOC_BZ 4\n" +
               lines("setf", "v", 3, 5, "1")),
      // Into a frame slot W is tested in place and kept.
      into("8 to 16, frame", 446, in_slot(6), "movwf 6, 0\nclrf 7, 0\nOC_BTFBC WREG+0, 7, 0 --> 2\nsetf 7, 0\n"),
      into("8 to 16, top of the frame", 446, in_slot(255), "movwf 255, 0\nclrf 0, 0\nOC_BTFBC WREG+0, 7, 0 --> 2\nsetf 0, 0\n"),
  });
}

// The test reads the top byte of the source, banked as the destination is.
TEST_F(ConvertActions, SignExtensionsInPlace) {
  const std::string bank = "movlb high( v + 2 )\n";
  auto test = [](const std::string &loc, int n, const char *access) {
    return "OC_BTFBC " + loc + ", 7, " + access + " --> " + std::to_string(n) + "\n";
  };
  check_rules({
      into("8 to 16", 447, at(a, 2), "clrf a + 3, 0\n" + test("a+2", 2, "0") + "setf a + 3, 0\n"),
      into("8 to 16, banked", 448, at(v, 2), bank + "clrf v + 3, 1\n" + test("v+2", 2, "1") + "setf v + 3, 1\n"),
      into("8 to 24", 451, at(a, 2), lines("clrf", "a", 3, 4, "0") + test("a+2", 3, "0") + lines("setf", "a", 3, 4, "0")),
      into("8 to 24, banked", 452, at(v, 2),
           bank + lines("clrf", "v", 3, 4, "1") + test("v+2", 3, "1") + lines("setf", "v", 3, 4, "1")),
      into("8 to 32", 455, at(a, 2), lines("clrf", "a", 3, 5, "0") + test("a+2", 4, "0") + lines("setf", "a", 3, 5, "0")),
      into("8 to 32, banked", 456, at(v, 2),
           bank + lines("clrf", "v", 3, 5, "1") + test("v+2", 4, "1") + lines("setf", "v", 3, 5, "1")),
      into("16 to 24", 457, at(a, 2), "clrf a + 4, 0\n" + test("a+3", 2, "0") + "setf a + 4, 0\n"),
      into("16 to 24, banked", 458, at(v, 2), bank + "clrf v + 4, 1\n" + test("v+3", 2, "1") + "setf v + 4, 1\n"),
      into("16 to 32: bit 7 of r+1", 459, at(a, 2),
           lines("clrf", "a", 4, 5, "0") + test("a+3", 3, "0") + lines("setf", "a", 4, 5, "0")),
      into("16 to 32, banked", 460, at(v, 2),
           bank + lines("clrf", "v", 4, 5, "1") + test("v+3", 3, "1") + lines("setf", "v", 4, 5, "1")),
      into("24 to 32", 461, at(a, 2), "clrf a + 5, 0\n" + test("a+4", 2, "0") + "setf a + 5, 0\n"),
      into("24 to 32, banked", 462, at(v, 2), bank + "clrf v + 5, 1\n" + test("v+4", 2, "1") + "setf v + 5, 1\n"),
  });
}

// Every sign extension's branch lands on the first instruction after its last SETF, and the
// result record keeps the destination its parent chose.
TEST_F(ConvertActions, BranchesSkipTheSetBytesAndTheDestinationStays) {
  for (int rule : {444, 445, 446, 447, 448, 449, 450, 451, 452, 453, 454, 455, 456, 457, 458, 459, 460, 461, 462}) {
    SCOPED_TRACE(rule);
    const attrib_t own = rule == 446 ? in_slot(3) : at(rule % 2 == 0 ? v : a, 1);
    attrib_t k = own;
    k.ilist = nullptr;
    const attrib_t r = run_rule(rule, node, own, {k});
    EXPECT_EQ(r.sym, own.sym);
    EXPECT_EQ(r.offset, own.offset);
    const int size = static_cast<int>(records(r.ilist).size());
    const auto targets = branch_targets(r.ilist);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].second, size);
  }
}

// ---- Trees through the real tables ----------------------------------------------------------------

TEST_F(ConvertActions, TruncationsCostNothing) {
  const attrib_t k = reduce(N(I_C16TO8, K(I_CNST16, CONST_U16, 0x1234)), NT_icnst);
  EXPECT_EQ(k.ivalue, 0x1234);
  EXPECT_EQ(k.ilist, nullptr);
  const attrib_t low = reduce(N(I_C32TO8, N(I_IND32RAM16, id(I_IDRAM16, v))), NT_v8ram16);
  EXPECT_EQ(low.sym, v);
  EXPECT_EQ(low.offset, 0);
  EXPECT_EQ(low.ilist, nullptr);
}

// A byte wanted in W: the load sets Z, which the chain rule forgets.
TEST_F(ConvertActions, ByteIntoW) {
  pcodell_t *load = N(I_IND8RAM16, id(I_IDRAM16, v));
  const attrib_t r = reduce(load, NT_wreg);
  EXPECT_EQ(chosen(load, NT_wreg), 464);
  EXPECT_EQ(listing(r.ilist), "movlb high( v )\nmovf v, 0, 1\n");
  for (const ocode_t *oc : records(r.ilist)) EXPECT_EQ(oc->rule, 123);
  free_list(r.ilist);
}

TEST_F(ConvertActions, ExtensionTrees) {
  sym_t *b = variable("b", 1);
  // The byte is moved straight into the destination's low byte, then extended there.
  pcodell_t *widen = N(I_C8TO32S, N(I_IND8RAM16, id(I_IDRAM16, b)));
  const attrib_t r = reduce(widen, NT_rv32ram16, at(v, 0));
  EXPECT_EQ(chosen(widen, NT_rv32ram16), 456);
  EXPECT_EQ(listing(r.ilist), "movff b\nword2 v\nmovlb high( v )\n" + lines("clrf", "v", 1, 3, "1") +
                                  "OC_BTFBC v+0, 7, 1 --> 4\n" + lines("setf", "v", 1, 3, "1"));
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 0);
  free_list(r.ilist);
  // Into a frame slot the byte comes through W.
  pcodell_t *into_slot = N(I_C8TO16S, N(I_IND8RAM16, id(I_IDRAM16, b)));
  const attrib_t s = reduce(into_slot, NT_rv16stk_i, in_slot(4));
  EXPECT_EQ(chosen(into_slot, NT_rv16stk_i), 446);
  EXPECT_EQ(listing(s.ilist),
            "movlb high( b )\nmovf b, 0, 1\nmovwf 4, 0\nclrf 5, 0\nOC_BTFBC WREG+0, 7, 0 --> 2\nsetf 5, 0\n");
  free_list(s.ilist);
}

}  // namespace
