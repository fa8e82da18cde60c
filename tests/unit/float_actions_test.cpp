// Floating-point actions: each rule's list on hand-made records compared as listing text.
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

std::string times(int n, const std::string &s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
// A listing shows offset 0 as the bare name, so plus("v", 0) is "v" and plus("v", 3) is "v + 3".
std::string plus(const std::string &v, int i) { return i == 0 ? v : v + " + " + std::to_string(i); }
// MOVFF takes two instruction words, and the listing gives the second a line of its own with the
// destination.
std::string movff(const std::string &src, const std::string &dst) { return "movff " + src + "\nword2 " + dst + "\n"; }
std::string call(const std::string &routine) { return "call " + routine + ", 0\nword2 " + routine + "\n"; }

// The float 1.0 is 0x3F800000 in IEEE 754 single precision; pushed low byte first, its bytes are
// 0, 0, 128 and 63.
const std::string kOne = "movlw 0\nmovwf POSTINC1, 0\nmovlw 0\nmovwf POSTINC1, 0\n"
                         "movlw 128\nmovwf POSTINC1, 0\nmovlw 63\nmovwf POSTINC1, 0\n";
// FSR1 rests on the first free byte, one above the top of the stack. This dummy read steps it down
// onto the top byte, which a pop needs before it can read anything.
const std::string kFreeByte = "movf POSTDEC1, 1, 0\n";

// Pushes and pops of a float at each place: v in RAM, frame slots [4] to [7], FSR0, TBLPTR.
std::string push_ram(const std::string &v, int k = 0) {
  // The bytes go up low byte first, so the most significant byte of the float ends on top of the
  // stack.
  std::string s;
  for (int i = 0; i < 4; ++i) s += movff(plus(v, k + i), "POSTINC1");
  return s;
}
std::string pop_ram(const std::string &v, int k = 0) {
  // Bytes come off in the reverse order of the push, from k + 3 down to k. The last one is read
  // through INDF1 without a step, so FSR1 moves by four in all, one in kFreeByte and three here,
  // and ends on the first free byte again.
  return kFreeByte + movff("POSTDEC1", plus(v, k + 3)) + movff("POSTDEC1", plus(v, k + 2)) +
         movff("POSTDEC1", plus(v, k + 1)) + movff("INDF1", plus(v, k));
}
const std::string kPushSlot = "movsf 4\nword2 POSTINC1\nmovsf 5\nword2 POSTINC1\nmovsf 6\nword2 POSTINC1\n"
                              "movsf 7\nword2 POSTINC1\n";
// MOVSF only reads from a frame slot, so the way back goes through W, one byte at a time from slot
// 7 down to slot 4.
const std::string kPopSlot = kFreeByte +
                             "movf POSTDEC1, 0, 0\nmovwf 7, 0\nmovf POSTDEC1, 0, 0\nmovwf 6, 0\n"
                             "movf POSTDEC1, 0, 0\nmovwf 5, 0\nmovf INDF1, 0, 0\nmovwf 4, 0\n";
// The last byte is read through INDF0, which leaves FSR0 on byte 3 of the float and not behind it.
// kPopFsr0 depends on that: it starts there, steps down three times and stores byte 0 where the
// pointer first stood.
const std::string kPushFsr0 = times(3, movff("POSTINC0", "POSTINC1")) + movff("INDF0", "POSTINC1");
const std::string kPopFsr0 = kFreeByte + times(3, movff("POSTDEC1", "POSTDEC0")) + movff("INDF1", "INDF0");
// The same walk as through FSR0, with TBLPTR: three reads that step up and a plain one, so that
// kPopRom can write from byte 3 back down to byte 0.
const std::string kPushRom = times(3, "tblrdpostinc\n" + movff("TABLAT", "POSTINC1")) + "tblrd\n" +
                             movff("TABLAT", "POSTINC1");
const std::string kPopRom = kFreeByte + times(3, movff("POSTDEC1", "TABLAT") + "tblwtpostdec\n") +
                            movff("INDF1", "TABLAT") + "tblwt\n";

class FloatActions : public VariablesTest {
 protected:
  // Kid 0's code lists as "x", kid 1's as "y".
  RuleCase rule(const char *what, int r, attrib_t x, const std::string &expected, bool two = false,
                attrib_t own = {}) {
    // The closure copies the rule, the records and this pointer by value, since it runs only after
    // the row has been built and the arguments of rule() are gone.
    pcodell_t *p = node;
    return {what, r,
            [=] {
              // The markers are made inside the closure, so that each run gets lists of its own.
              // The own record is handed on as given; the post forms use it to name the
              // destination of the old value.
              attrib_t k0 = x, k1{};
              k0.ilist = marker("x");
              if (!two) return run_rule(r, p, own, {k0});
              k1.ilist = marker("y");
              return run_rule(r, p, own, {k0, k1});
            },
            expected};
  }
  const std::string X = "OC_LABEL: x\n", Y = "OC_LABEL: y\n";
};

TEST_F(FloatActions, EveryRuleHasItsAction) {
  // This only shows that no rule from 4296 to 4368 is left on the placeholder; what the actions
  // emit is checked for a selection of them below.
  for (int r = 4296; r <= 4368; ++r) EXPECT_NE(_action_2_tbl[r], &brg_post_not_built) << r;
}

// The word and the byte form of a comparison expect the same text. The test against zero pushes
// four zero bytes, calls the equality routine and flips the lowest bit of W, so that the answer to
// "equal to zero" becomes the answer to "not zero".
TEST_F(FloatActions, ConversionsOperationsAndComparisonsCallTheirRoutine) {
  check_rules({
      rule("signed byte to float", 4296, {}, X + call("__cast08sFP")),
      rule("unsigned long to float", 4303, {}, X + call("__cast32uFP")),
      rule("float to byte", 4304, {}, X + call("__castFP08")),
      rule("float to short long", 4306, {}, X + call("__castFP24")),
      // The right operand is pushed first, so that the left one lies on top.
      rule("subtraction", 4309, {}, Y + X + call("__subFP"), true),
      rule("division", 4311, {}, Y + X + call("__divFP"), true),
      rule("less than, as a word", 4312, {}, Y + X + call("__ltFP"), true),
      rule("less than, as a byte", 4315, {}, Y + X + call("__ltFP"), true),
      rule("equality, as a byte", 4317, {}, Y + X + call("__eqFP"), true),
      rule("test against zero", 4318, {}, X + times(4, "movlw 0\nmovwf POSTINC1, 0\n") + call("__eqFP") + "xorlw 1\n"),
  });
}

// For a named variable or a slot the kids' code keeps its order and the old value is pushed last,
// on top of the right operand. Through a pointer the order is turned round, because the code of
// the right operand may itself use FSR0 or TBLPTR. The pop does not reload the pointer, so it has
// to come through the call where the push left it.
TEST_F(FloatActions, CompoundAssignmentAtEachPlace) {
  check_rules({
      rule("-= in the access bank", 4324, at(a, 0), X + Y + push_ram("a") + call("__subFP") + pop_ram("a"), true),
      rule("+= anywhere in RAM", 4320, at(v, 4), X + Y + push_ram("v", 4) + call("__addFP") + pop_ram("v", 4),
           true),
      rule("*= in a frame slot", 4331, in_slot(4), X + Y + kPushSlot + call("__mulFP") + kPopSlot, true),
      // The pointer is loaded after the right operand.
      rule("/= through FSR0", 4337, {}, Y + X + kPushFsr0 + call("__divFP") + kPopFsr0, true),
      rule("+= in program memory", 4323, {}, Y + X + kPushRom + call("__addFP") + kPopRom, true),
  });
}

TEST_F(FloatActions, CompoundAssignmentNamesTheVariable) {
  attrib_t x = at(v, 4);
  x.ilist = marker("x");
  // This kid brings no code, so the action also has to cope with an empty list.
  attrib_t y{};
  const attrib_t r = run_rule(4320, node, stale(), {x, y});
  // The own record went in as stale(), yet it has to come out naming the assigned variable and its
  // offset, so that a parent can read the result there.
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 4);
  free_list(r.ilist);
}

TEST_F(FloatActions, IncrementsAndDecrements) {
  // In the value forms through W each old byte is read once and stored twice, on the stack and in
  // the destination. Through a pointer this matters: a separate copy would walk FSR0 or TBLPTR up
  // a second time, and the pop would then start from the wrong byte. MOVLB stands before the
  // constant because pushing it leaves the bank alone. The banked form copies with MOVFF, which
  // carries full addresses, and needs no MOVLB.
  attrib_t d = at(v, 0);  // the post forms' destination, written by the parent
  check_rules({
      rule("pre-increment in a frame slot", 4341, in_slot(4), X + kOne + kPushSlot + call("__addFP") + kPopSlot),
      rule("pre-decrement through TBLPTR", 4348, {}, X + kOne + kPushRom + call("__subFP") + kPopRom),
      // A statement emits the pre form's code.
      rule("post-decrement statement in a frame slot", 4366, in_slot(4),
           X + kOne + kPushSlot + call("__subFP") + kPopSlot),
      rule("post-increment value from the access bank", 4349, at(a, 0),
           X + "movlb high( v )\n" + kOne +
               "movf a, 0, 0\nmovwf POSTINC1, 0\nmovwf v, 1\nmovf a + 1, 0, 0\nmovwf POSTINC1, 0\nmovwf v + 1, 1\n"
               "movf a + 2, 0, 0\nmovwf POSTINC1, 0\nmovwf v + 2, 1\nmovf a + 3, 0, 0\nmovwf POSTINC1, 0\n"
               "movwf v + 3, 1\n" +
               call("__addFP") + pop_ram("a"),
           false, d),
      rule("post-increment value from banked RAM", 4350, at(a, 4),
           X + movff("a + 4", "v") + movff("a + 5", "v + 1") + movff("a + 6", "v + 2") + movff("a + 7", "v + 3") +
               kOne + push_ram("a", 4) + call("__addFP") + pop_ram("a", 4),
           false, d),
      rule("post-decrement value through FSR0", 4362, {},
           X + "movlb high( v )\n" + kOne +
               "movf POSTINC0, 0, 0\nmovwf POSTINC1, 0\nmovwf v, 1\nmovf POSTINC0, 0, 0\nmovwf POSTINC1, 0\n"
               "movwf v + 1, 1\nmovf POSTINC0, 0, 0\nmovwf POSTINC1, 0\nmovwf v + 2, 1\nmovf INDF0, 0, 0\n"
               "movwf POSTINC1, 0\nmovwf v + 3, 1\n" +
               call("__subFP") + kPopFsr0,
           false, d),
      rule("post-increment value from program memory", 4353, {},
           X + "movlb high( v )\n" + kOne +
               "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf POSTINC1, 0\nmovwf v, 1\n"
               "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf POSTINC1, 0\nmovwf v + 1, 1\n"
               "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf POSTINC1, 0\nmovwf v + 2, 1\n"
               "tblrd\nmovf TABLAT, 0, 0\nmovwf POSTINC1, 0\nmovwf v + 3, 1\n" +
               call("__addFP") + kPopRom,
           false, d),
  });
}

}  // namespace
