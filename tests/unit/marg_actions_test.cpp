// Run-time library operands: each rule's action on hand-made kid records, its list compared as
// listing text, and an 8-bit call argument derived through the library operand class by the
// real labeller and reducer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "selector/attrib.h"
#include "selector/brg.h"
#include "support/state.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

std::string repeat(int n, const std::string &s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A two-word move onto the stack, listed as its two words.
std::string mv(const std::string &src) { return "movff " + src + "\nword2 POSTINC1\n"; }
std::string ms(int k) { return "movsf " + std::to_string(k) + "\nword2 POSTINC1\n"; }

const std::string kPush = "movwf POSTINC1, 0\n";
const std::string kZero = "clrf POSTINC1, 0\n";
const std::string kOnes = "setf POSTINC1, 0\n";

class MargActions : public ActionTest {
 protected:
  // The kid's code: one instruction, which must come first.
  static ocode_t *kid_code() { return objInst(ivzk_MOVLW(7), kLine, kFile); }
  static constexpr const char *kKid = "movlw 7\n";

  RuleCase rule(const char *what, int r, attrib_t kid, const std::string &pushes) {
    kid.ilist = kid_code();
    pcodell_t *p = tree(N(I_NOP));
    return {what, r, [=] { return run_rule(r, p, {}, {kid}); }, kKid + pushes};
  }
};

TEST_F(MargActions, EveryRuleHasItsAction) {
  for (int r : {4106, 4107, 4108, 4109, 4110, 4111, 4112, 4113, 4156, 4157, 4158, 4159, 4160, 4161, 4162, 4163,
                4204, 4205, 4206, 4207, 4208, 4209, 4210, 4250, 4251, 4252, 4253, 4254, 4255, 4256, 4257})
    EXPECT_NE(_action_2_tbl[r], &brg_post_not_built) << r;
}

TEST_F(MargActions, PushesFromEachClass) {
  sym_t *v = variable("v", 4);
  const std::string fsr0 = mv("POSTINC0");
  const std::string tbl = "tblrdpostinc\n" + mv("TABLAT");
  check_rules({
      rule("PRODL", 4106, at(PRODLsym, 0), mv("PRODL")),
      rule("access byte", 4107, at(v, 3), mv("v + 3")),
      rule("banked byte", 4108, at(v, 0), mv("v")),
      rule("frame byte", 4109, in_slot(6), ms(6)),
      rule("byte at FSR0", 4110, {}, mv("INDF0")),
      rule("program byte", 4111, {}, "tblrd\n" + mv("TABLAT")),
      rule("W", 4113, {}, kPush),
      rule("PROD", 4156, at(PRODLsym, 0), mv("PRODL") + mv("PRODL + 1")),
      rule("RAM word", 4157, at(v, 1), mv("v + 1") + mv("v + 2")),
      // k+i wraps within the byte.
      rule("frame word", 4158, in_slot(255), ms(255) + ms(0)),
      rule("word at FSR0", 4159, {}, repeat(2, fsr0)),
      rule("program word", 4160, {}, repeat(2, tbl)),
      rule("zero-extended W", 4162, {}, kPush + kZero),
      rule("RAM 3 bytes", 4204, at(v, 0), mv("v") + mv("v + 1") + mv("v + 2")),
      rule("frame 3 bytes", 4205, in_slot(2), ms(2) + ms(3) + ms(4)),
      rule("3 bytes at FSR0", 4206, {}, repeat(3, fsr0)),
      rule("program 3 bytes", 4207, {}, repeat(3, tbl)),
      rule("RAM long", 4250, at(v, 0), mv("v") + mv("v + 1") + mv("v + 2") + mv("v + 3")),
      rule("frame long", 4251, in_slot(0), ms(0) + ms(1) + ms(2) + ms(3)),
      rule("long at FSR0", 4252, {}, repeat(4, fsr0)),
      rule("program long", 4253, {}, repeat(4, tbl)),
      // Widening: the narrower value is on the stack already.
      rule("8 to 24", 4209, {}, repeat(2, kZero)),
      rule("16 to 24", 4210, {}, kZero),
      rule("8 to 32", 4255, {}, repeat(3, kZero)),
      rule("16 to 32", 4256, {}, repeat(2, kZero)),
      rule("24 to 32", 4257, {}, kZero),
  });
}

TEST_F(MargActions, Constants) {
  sym_t *v = variable("v", 4);
  check_rules({
      rule("byte 0", 4112, gconst(INT_CONST, 0x100), kZero),
      rule("byte 0xFF", 4112, gconst(INT_CONST, -1), kOnes),
      rule("byte 5", 4112, gconst(INT_CONST, 5), "movlw 5\n" + kPush),
      rule("0x00FF", 4161, gconst(INT_CONST, 0x00FF), kOnes + kZero),
      rule("0x1234", 4161, gconst(INT_CONST, 0x1234), "movlw 52\n" + kPush + "movlw 18\n" + kPush),
      rule("0xFF0080", 4208, gconst(INT_CONST, 0xFF0080), "movlw 128\n" + kPush + kZero + kOnes),
      rule("long -2", 4254, gconst(INT_CONST, -2), "movlw 254\n" + kPush + repeat(3, kOnes)),
      rule("float 1.0", 4254, gconst(FLOAT_CONST, 0x3F800000),
           repeat(2, kZero) + "movlw 128\n" + kPush + "movlw 63\n" + kPush),
      // Address bytes always go through W; a fourth byte is zero.
      rule("address byte", 4112, address(v, 1), "movlw v + 1\n" + kPush),
      rule("address word", 4161, address(v, 0), "movlw v\n" + kPush + "movlw high( v )\n" + kPush),
      rule("address 3 bytes", 4208, address(v, 2),
           "movlw v + 2\n" + kPush + "movlw high( v + 2 )\n" + kPush + "movlw upper( v + 2 )\n" + kPush),
      rule("address long", 4254, address(v, 0),
           "movlw v\n" + kPush + "movlw high( v )\n" + kPush + "movlw upper( v )\n" + kPush + kZero),
  });
}

TEST_F(MargActions, FloatOrUnknownConstantsFailTheCheck) {
  pcodell_t *p = tree(N(I_NOP));
  for (int r : {4112, 4161, 4208})
    EXPECT_DEATH(run_rule(r, p, {}, {gconst(FLOAT_CONST, 0x3F800000)}), kDeath) << r;
  EXPECT_DEATH(run_rule(4254, p, {}, {gconst(3, 0)}), kDeath);
}

TEST_F(MargActions, AddressOfAFrameSlot) {
  const std::string add5 = "movf FSR2L, 0, 0\naddlw 5\n" + kPush;
  check_rules({
      rule("slot 0", 4163, in_slot(0), mv("FSR2L") + mv("FSR2L + 1")),
      // In one bank the high byte is FSR2H as it is.
      rule("slot 5", 4163, in_slot(5), add5 + mv("FSR2L + 1")),
      rule("slot 0x105", 4163, in_slot(0x105), add5 + "movlw 1\naddwfc FSR2L + 1, 0, 0\n" + kPush),
  });
  stack_multi_bank_flag = 1;  // the fixture restores it
  check_rules({
      rule("slot 0 with -ls", 4163, in_slot(0), mv("FSR2L") + mv("FSR2L + 1")),
      rule("slot 5 with -ls", 4163, in_slot(5), add5 + "movlw 0\naddwfc FSR2L + 1, 0, 0\n" + kPush),
  });
}

// A byte in W widened to three bytes: its push, then the two zero bytes.
TEST_F(MargActions, WidenedFromW) {
  pcodell_t *p = tree(N(I_NOP));
  const attrib_t byte = run_rule(4113, p, {}, {code(kid_code())});
  const attrib_t wide = run_rule(4209, p, {}, {byte});
  EXPECT_EQ(listing(wide.ilist), kKid + kPush + kZero + kZero);
  free_list(wide.ilist);
}

// Only the list is written: the location words of the record stay as they were.
TEST_F(MargActions, OnlyTheListIsWritten) {
  sym_t *v = variable("v", 2);
  attrib_t own = at(v, 9);
  own.size = 3;
  attrib_t kid = at(PRODLsym, 0, kid_code());
  const attrib_t r = run_rule(4156, tree(N(I_NOP)), own, {kid});
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 9);
  EXPECT_EQ(r.size, 3);
  EXPECT_EQ(r.ilist, kid.ilist);
  free_list(r.ilist);
}

// An 8-bit variable argument goes through the library operand class: the argument rule itself
// adds nothing, the chain rule pushes the byte.
TEST_F(MargActions, VariableByteArgumentThroughTheReducer) {
  tmp_enter_main();
  sym_t *f = variable("f");
  sym_t *v = variable("v");
  pcodell_t *arg = N(I_ARG8, N(I_NOP), N(I_IND8RAM16, id(I_IDRAM16, v)));
  pcodell_t *c = N(I_CALL, id(I_IDROM16, f), arg);
  c->data.call.arg_size = 1;
  const attrib_t r = reduce(c, BRG_GOAL);
  EXPECT_EQ(chosen(arg, NT_args), 3824);
  EXPECT_EQ(chosen(arg->right, NT_marg8), 4108);
  EXPECT_EQ(listing(r.ilist), mv("v") + "call f, 0\nword2 f\nsubfsr 1, 1\n");
  free_list(r.ilist);
  tmp_exit_main();
}

}  // namespace
