// Run-time library multiply, divide and modulo: each rule's list on hand-made records compared
// as listing text (the operations, the results taken off the stack, the compound forms of every
// width and place, the bit-field forms).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "codegen/olayer.h"
#include "selector/attrib.h"
#include "selector/brg.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

std::string plus(const std::string &v, int i) { return i == 0 ? v : v + " + " + std::to_string(i); }
std::string movff(const std::string &src, const std::string &dst) { return "movff " + src + "\nword2 " + dst + "\n"; }
std::string call(const std::string &routine) { return "call " + routine + ", 0\nword2 " + routine + "\n"; }
const std::string kFreeByte = "movf POSTDEC1, 1, 0\n";

// n bytes pushed from, and popped into, each place: v + k in RAM, frame slots [k] up, FSR0, TBLPTR.
std::string push_ram(const std::string &v, int k, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += movff(plus(v, k + i), "POSTINC1");
  return s;
}
std::string pop_ram(const std::string &v, int k, int n) {
  std::string s = kFreeByte;
  for (int i = n - 1; i > 0; --i) s += movff("POSTDEC1", plus(v, k + i));
  return s + movff("INDF1", plus(v, k));
}
std::string push_slot(int k, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "movsf " + std::to_string(k + i) + "\nword2 POSTINC1\n";
  return s;
}
std::string pop_slot(int k, int n) {
  std::string s = kFreeByte;
  for (int i = n - 1; i > 0; --i) s += "movf POSTDEC1, 0, 0\nmovwf " + std::to_string(k + i) + ", 0\n";
  return s + "movf INDF1, 0, 0\nmovwf " + std::to_string(k) + ", 0\n";
}
std::string push_fsr0(int n) {
  std::string s;
  for (int i = 1; i < n; ++i) s += movff("POSTINC0", "POSTINC1");
  return s + movff("INDF0", "POSTINC1");
}
std::string pop_fsr0(int n) {
  std::string s = kFreeByte;
  for (int i = 1; i < n; ++i) s += movff("POSTDEC1", "POSTDEC0");
  return s + movff("INDF1", "INDF0");
}
std::string push_rom(int n) {
  std::string s;
  for (int i = 1; i < n; ++i) s += "tblrdpostinc\n" + movff("TABLAT", "POSTINC1");
  return s + "tblrd\n" + movff("TABLAT", "POSTINC1");
}
std::string pop_rom(int n) {
  std::string s = kFreeByte;
  for (int i = 1; i < n; ++i) s += movff("POSTDEC1", "TABLAT") + "tblwtpostdec\n";
  return s + movff("INDF1", "TABLAT") + "tblwt\n";
}

class MlibActions : public VariablesTest {
 protected:
  const std::string X = "OC_LABEL: x\n", Y = "OC_LABEL: y\n";
  // Kid 0's code lists as "x", kid 1's (when the rule has one) as "y".
  RuleCase rule(const std::string &what, int r, attrib_t x, const std::string &expected, bool two = true,
                attrib_t own = {}) {
    pcodell_t *p = node;
    return {what, r,
            [=] {
              attrib_t k0 = x, k1{};
              k0.ilist = marker("x");
              if (!two) return run_rule(r, p, own, {k0});
              k1.ilist = marker("y");
              return run_rule(r, p, own, {k0, k1});
            },
            expected};
  }
  static attrib_t field(attrib_t at, int pos, int width, bool is_signed) {
    at.bit_pos = pos;
    at.bit_width = width;
    at.bit_signed = is_signed;
    return at;
  }
};

// The routine each operator's rules call, in rule order.
struct routine_row_t {
  int first;
  int count;  // consecutive rules calling the routine
  const char *routine;
};

TEST_F(MlibActions, EveryRuleHasItsAction) {
  std::vector<int> rules = {4105, 4155, 4203, 4249};
  for (int r = 4114; r <= 4154; ++r) rules.push_back(r);
  for (int r = 4164; r <= 4202; ++r) rules.push_back(r);
  for (int r = 4211; r <= 4248; ++r) rules.push_back(r);
  for (int r = 4258; r <= 4295; ++r) rules.push_back(r);
  for (int r : rules) EXPECT_NE(_action_2_tbl[r], &brg_post_not_built) << r;
}

// The right operand is pushed first, so that the left one, the dividend, lies on top; one
// multiply routine serves both signednesses.
TEST_F(MlibActions, OperationsCallTheirRoutine) {
  const std::vector<routine_row_t> table = {
      {4115, 1, "__div08s"}, {4116, 1, "__div08u"}, {4117, 1, "__mod08s"}, {4118, 1, "__mod08u"},
      {4167, 2, "__mul16"},  {4169, 1, "__div16s"}, {4170, 1, "__div16u"}, {4171, 1, "__mod16s"},
      {4172, 1, "__mod16u"}, {4213, 2, "__mul24"},  {4215, 1, "__div24s"}, {4216, 1, "__div24u"},
      {4217, 1, "__mod24s"}, {4218, 1, "__mod24u"}, {4260, 2, "__mul32"},  {4262, 1, "__div32s"},
      {4263, 1, "__div32u"}, {4264, 1, "__mod32s"}, {4265, 1, "__mod32u"},
  };
  std::vector<RuleCase> cases;
  for (const routine_row_t &row : table)
    for (int r = row.first; r < row.first + row.count; ++r) cases.push_back(rule(row.routine, r, {}, Y + X + call(row.routine)));
  check_rules(cases);
}

// A left operand that needs more stack than the bound goes first; a routine that does not
// commute finds it pushed again over the right one, and the result is moved down over its first
// copy from the high byte, FSR1 on the byte being copied, so that nothing still to be copied
// lies above the stack pointer, where an interrupt pushes.
TEST_F(MlibActions, LeftOperandFirstKeepsNothingAboveTheStackPointer) {
  const auto again = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "movlw " + std::to_string(256 - 2 * n) + "\nmovf PLUSW1, 0, 0\nmovwf POSTINC1, 0\n";
    return s;
  };
  const auto down = [](int n) {
    std::string s = kFreeByte + "movlw " + std::to_string(256 - n) + "\n";
    for (int i = n - 1; i >= 0; --i) s += movff("INDF1", "PLUSW1") + (i > 0 ? kFreeByte : "");
    return s;
  };
  attrib_t deep{};
  deep.stack_need = 40;
  check_rules({
      rule("int quotient", 4169, deep, X + Y + again(2) + call("__div16s") + down(2)),
      rule("long remainder", 4265, deep, X + Y + again(4) + call("__mod32u") + down(4)),
      // A product commutes: the operands are taken as they lie.
      rule("int product", 4167, deep, X + Y + call("__mul16")),
  });
}

TEST_F(MlibActions, ResultsTakenOffTheStack) {
  const attrib_t dst = at(v, 2), frame = in_slot(5);
  check_rules({
      rule("byte thrown away", 4105, {}, X + "subfsr 1, 1\n", false),
      rule("long thrown away", 4249, {}, X + "subfsr 1, 4\n", false),
      rule("byte into W", 4114, {}, X + "subfsr 1, 1\nmovf INDF1, 0, 0\n", false),
      // No bank selection: MOVFF reaches every address.
      rule("word into RAM", 4165, {}, X + pop_ram("v", 2, 2), false, dst),
      rule("word into a frame slot", 4166, {}, X + pop_slot(5, 2), false, frame),
      rule("short long into access RAM", 4211, {}, X + pop_ram("v", 2, 3), false, dst),
      rule("long into banked RAM", 4259, {}, X + pop_ram("v", 2, 4), false, dst),
  });
}

TEST_F(MlibActions, CompoundAssignmentAtEachPlaceAndWidth) {
  check_rules({
      // Bytes: the dividend pushed, the result back with FSR1 on it.
      rule("byte in access RAM", 4119, at(a, 1), X + Y + movff("a + 1", "POSTINC1") + call("__div08s") +
                                                   "subfsr 1, 1\n" + movff("INDF1", "a + 1")),
      rule("byte in banked RAM", 4129, at(v, 0), X + Y + movff("v", "POSTINC1") + call("__div08u") +
                                                   "subfsr 1, 1\n" + movff("INDF1", "v")),
      rule("byte in a frame slot", 4139, in_slot(3),
           X + Y + "movsf 3\nword2 POSTINC1\n" + call("__mod08s") + "subfsr 1, 1\nmovf INDF1, 0, 0\nmovwf 3, 0\n"),
      // Through a pointer the right operand comes first: its code may move the pointer.
      rule("byte behind FSR0", 4149, {}, Y + X + movff("INDF0", "POSTINC1") + call("__mod08u") + "subfsr 1, 1\n" +
                                             movff("INDF1", "INDF0")),
      rule("byte in program memory", 4123, {}, Y + X + "tblrd\n" + movff("TABLAT", "POSTINC1") + call("__div08s") +
                                                   "subfsr 1, 1\n" + movff("INDF1", "TABLAT") + "tblwt\n"),
      rule("word in access RAM", 4173, at(a, 0), X + Y + push_ram("a", 0, 2) + call("__mul16") + pop_ram("a", 0, 2)),
      rule("word in banked RAM", 4189, at(v, 2), X + Y + push_ram("v", 2, 2) + call("__div16u") + pop_ram("v", 2, 2)),
      rule("word in a frame slot", 4195, in_slot(4), X + Y + push_slot(4, 2) + call("__mod16s") + pop_slot(4, 2)),
      rule("word behind FSR0", 4176, {}, Y + X + push_fsr0(2) + call("__mul16") + pop_fsr0(2)),
      rule("word in program memory", 4202, {}, Y + X + push_rom(2) + call("__mod16u") + pop_rom(2)),
      rule("short long in program memory", 4238, {}, Y + X + push_rom(3) + call("__div24u") + pop_rom(3)),
      rule("short long behind FSR0", 4227, {}, Y + X + push_fsr0(3) + call("__mul24") + pop_fsr0(3)),
      rule("long in a frame slot", 4268, in_slot(0), X + Y + push_slot(0, 4) + call("__mul32") + pop_slot(0, 4)),
      rule("long in banked RAM", 4292, at(v, 4), X + Y + push_ram("v", 4, 4) + call("__mod32u") + pop_ram("v", 4, 4)),
      rule("long in program memory", 4290, {}, Y + X + push_rom(4) + call("__mod32s") + pop_rom(4)),
  });
}

// Each operator's five rules call its routine.
TEST_F(MlibActions, CompoundRoutinesByOperator) {
  const std::vector<routine_row_t> table = {
      {4119, 5, "__div08s"}, {4128, 5, "__div08u"}, {4137, 5, "__mod08s"}, {4146, 5, "__mod08u"},
      {4173, 10, "__mul16"}, {4183, 5, "__div16s"}, {4188, 5, "__div16u"}, {4193, 5, "__mod16s"},
      {4198, 5, "__mod16u"}, {4219, 10, "__mul24"}, {4229, 5, "__div24s"}, {4234, 5, "__div24u"},
      {4239, 5, "__mod24s"}, {4244, 5, "__mod24u"}, {4266, 10, "__mul32"}, {4276, 5, "__div32s"},
      {4281, 5, "__div32u"}, {4286, 5, "__mod32s"}, {4291, 5, "__mod32u"},
  };
  for (const routine_row_t &row : table)
    for (int r = row.first; r < row.first + row.count; ++r) {
      attrib_t x = at(v, 0), y{};
      x.ilist = nullptr;
      const attrib_t out = run_rule(r, node, {}, {x, y});
      const std::string text = listing(out.ilist);
      EXPECT_NE(text.find(call(row.routine)), std::string::npos) << r << "\n" << text;
      free_list(out.ilist);
    }
}

TEST_F(MlibActions, CompoundNamesItsDestination) {
  attrib_t x = at(v, 6), y{};
  attrib_t r = run_rule(4174, node, stale(), {x, y});
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 6);
  free_list(r.ilist);
  // A frame slot is named by its offset alone.
  r = run_rule(4175, node, stale(), {in_slot(9), y});
  EXPECT_EQ(r.offset, 9);
  free_list(r.ilist);
}

// Bit-field dividends: extracted (sign-extended by the signed routines), divided, put back into
// the field's bits only.
TEST_F(MlibActions, BitFieldForms) {
  const std::string rr = "rrncf WREG, 1, 0\n";
  const std::string signed3 = "OC_BTFBC WREG+0, 2, 0 --> 2\niorlw 248\n";
  const std::string back_a = "rlncf INDF1, 1, 0\nrlncf INDF1, 1, 0\nmovlw 28\nandwf INDF1, 1, 0\nmovlw 227\n"
                             "andwf a, 1, 0\nmovf INDF1, 0, 0\niorwf a, 1, 0\n";
  check_rules({
      rule("signed, width 3 at bit 2, access RAM", 4124, field(at(a, 0), 2, 3, true),
           X + Y + "movf a, 0, 0\nandlw 28\n" + rr + rr + signed3 + "movwf POSTINC1, 0\n" + call("__div08s") +
               "subfsr 1, 1\n" + back_a),
      // The unsigned routines never extend, even for a signed field.
      rule("unsigned, same field", 4133, field(at(a, 0), 2, 3, true),
           X + Y + "movf a, 0, 0\nandlw 28\n" + rr + rr + "movwf POSTINC1, 0\n" + call("__div08u") + "subfsr 1, 1\n" +
               back_a),
      // One bank selection serves both sides of the call.
      rule("width 8 in banked RAM", 4143, field(at(v, 1), 0, 8, false),
           X + Y + "movlb high( v + 1 )\nmovf v + 1, 0, 1\nandlw 255\nOC_BTFBC WREG+0, 7, 0 --> 2\niorlw 0\nmovwf POSTINC1, 0\n" +
               call("__mod08s") + "subfsr 1, 1\nmovlw 255\nandwf INDF1, 1, 0\nmovlw 0\nandwf v + 1, 1, 1\n"
               "movf INDF1, 0, 0\niorwf v + 1, 1, 1\n"),
      rule("width 1 at bit 0 behind FSR0", 4153, field({}, 0, 1, false),
           Y + X + "movf INDF0, 0, 0\nandlw 1\nmovwf POSTINC1, 0\n" + call("__mod08u") +
               "subfsr 1, 1\nmovlw 1\nandwf INDF1, 1, 0\nmovlw 254\nandwf INDF0, 1, 0\nmovf INDF1, 0, 0\n"
               "iorwf INDF0, 1, 0\n"),
      rule("width 2 at bit 6 in program memory", 4127, field({}, 6, 2, false),
           Y + X + "tblrd\nmovf TABLAT, 0, 0\nandlw 192\n" + rr + rr + rr + rr + rr + rr +
               "OC_BTFBC WREG+0, 1, 0 --> 2\niorlw 252\nmovwf POSTINC1, 0\n" + call("__div08s") + "subfsr 1, 1\n" +
               "rlncf INDF1, 1, 0\nrlncf INDF1, 1, 0\nrlncf INDF1, 1, 0\nrlncf INDF1, 1, 0\nrlncf INDF1, 1, 0\n"
               "rlncf INDF1, 1, 0\nmovlw 192\nandwf INDF1, 1, 0\nmovlw 63\nandwf TABLAT, 1, 0\nmovf INDF1, 0, 0\n"
               "iorwf TABLAT, 1, 0\ntblwt\n"),
  });
}

}  // namespace
