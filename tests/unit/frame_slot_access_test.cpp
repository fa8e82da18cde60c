// The frame-slot accesses of the action builder where no indexed operand reaches a slot: INDF2
// and the walk through POSTINC2/POSTDEC2 for the value at FSR2 itself, MOVLW and PLUSW2 for a
// slot at an offset, the bytes parked in INDF1 or PRODL while W carries an offset. The builder
// is the same in both programs.
#include <gtest/gtest.h>

#include <functional>

#include "action_util.h"
#include "selector/action.h"

using namespace action_test;

namespace {

// Checks the instruction text for frame-slot accesses: a table row builds a sequence on a new
// action, and the whole listing is compared, so an extra or reordered instruction fails as surely
// as a wrong operand.
class FrameSlotAccess : public VariablesTest {
 protected:
  // The expected sequences use no indexed operand, so one table serves both modes.
  bool extended_only() const override { return false; }

  // The name goes into the failure trace; build receives the action to fill by reference, and
  // expected holds one line per record, with the second word of a MOVFF on a line of its own.
  struct Case {
    const char *what;
    std::function<void(act_t &)> build;
    const char *expected;
  };
  void check(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      act_t a(node);
      c.build(a);
      EXPECT_EQ(listed(a.list), c.expected);
    }
  }
};

// MOVLW takes the low byte of the offset, so -1 becomes 255, which PLUSW2 reads as a signed step
// back. Offset 256 also has a low byte of 0 but must not turn into INDF2, so the choice has to
// test the full offset.
TEST_F(FrameSlotAccess, OneByteOfASlot) {
  const attrib_t s0 = in_slot(0), s1 = in_slot(1), sm1 = in_slot(-1), s256 = in_slot(256);
  check({
      {"the value at FSR2 keeps W", [&](act_t &a) { a.load_w(ACC_STK0, s0); }, "movf INDF2, 0, 0\n"},
      {"offset 0 is INDF2", [&](act_t &a) { a.load_w(ACC_STKW, s0); }, "movf INDF2, 0, 0\n"},
      {"offset 1", [&](act_t &a) { a.load_w(ACC_STKW, s1); }, "movlw 1\nmovf PLUSW2, 0, 0\n"},
      {"a parameter below FSR2", [&](act_t &a) { a.load_w(ACC_STKW, sm1); }, "movlw 255\nmovf PLUSW2, 0, 0\n"},
      {"only the whole offset 0 is INDF2", [&](act_t &a) { a.load_w(ACC_STKW, s256); },
       "movlw 0\nmovf PLUSW2, 0, 0\n"},
      {"bytes of a slot", [&](act_t &a) { a.clrf(a.stkw(-2 + 2)).setf(a.stkw(-2 + 1)); },
       "clrf INDF2, 0\nmovlw 255\nsetf PLUSW2, 0\n"},
  });
}

// For n bytes the walk steps up n-1 times and its last access steps down once; the remaining n-2
// steps are dummy MOVFs. Four bytes give three POSTINC2, one POSTDEC2 and two dummies, a net move
// of 0.
TEST_F(FrameSlotAccess, WalkFromFsr2LeavesItWhereItWas) {
  const attrib_t s0 = in_slot(0);
  check({
      {"one byte", [&](act_t &a) { a.move(1, ACC_STK0, s0, ACC_RAM8, at(this->a, 0)); },
       "movff INDF2\nword2 a\n"},
      {"two bytes", [&](act_t &a) { a.move(2, ACC_STK0, s0, ACC_RAM16, at(v, 2)); },
       "movff POSTINC2\nword2 v + 2\nmovff POSTDEC2\nword2 v + 3\n"},
      {"four bytes", [&](act_t &a) { a.move(4, ACC_RAM8, at(this->a, 4), ACC_STK0, s0); },
       "movff a + 4\nword2 POSTINC2\nmovff a + 5\nword2 POSTINC2\nmovff a + 6\nword2 POSTINC2\n"
       "movff a + 7\nword2 POSTDEC2\nmovf POSTDEC2, 1, 0\nmovf POSTDEC2, 1, 0\n"},
      {"through FSR0, both up and back", [&](act_t &a) { a.move(2, ACC_FSR0, code(nullptr), ACC_STK0, s0); },
       "movff POSTINC0\nword2 POSTINC2\nmovff POSTDEC0\nword2 POSTDEC2\n"},
      {"into program memory", [&](act_t &a) { a.move(2, ACC_STK0, s0, ACC_TBLPTR, code(nullptr)); },
       "movff POSTINC2\nword2 TABLAT\ntblwtpostinc\nmovff POSTDEC2\nword2 TABLAT\ntblwtpostdec\n"},
  });
}

// W is reloaded for each byte at an offset, and a byte that lands on offset 0 uses INDF2 without
// W. The walk is the exception: after POSTINC2 the same 3 in W reaches byte 4. Two slots need two
// offsets, so the byte waits in INDF1 between the loads.
TEST_F(FrameSlotAccess, SlotsAtOffsets) {
  const attrib_t s3 = in_slot(3), sm1 = in_slot(-1), sm2 = in_slot(-2), s0 = in_slot(0);
  check({
      {"a word below FSR2 reaches byte 1 at FSR2", [&](act_t &a) { a.move(2, ACC_STKW, sm1, ACC_RAM8, at(this->a, 0)); },
       "movlw 255\nmovff PLUSW2\nword2 a\nmovff INDF2\nword2 a + 1\n"},
      {"three bytes from offset -2", [&](act_t &a) { a.move(3, ACC_RAM16, at(v, 0), ACC_STKW, sm2); },
       "movlw 254\nmovff v\nword2 PLUSW2\nmovlw 255\nmovff v + 1\nword2 PLUSW2\nmovff v + 2\nword2 INDF2\n"},
      {"slot to slot through INDF1", [&](act_t &a) { a.move(1, ACC_STKW, s3, ACC_STKW, sm1); },
       "movlw 3\nmovff PLUSW2\nword2 INDF1\nmovlw 255\nmovff INDF1\nword2 PLUSW2\n"},
      {"into the walk, one MOVLW for both bytes", [&](act_t &a) { a.move(2, ACC_STKW, s3, ACC_STK0, s0); },
       "movlw 3\nmovff PLUSW2\nword2 POSTINC2\nmovff PLUSW2\nword2 POSTDEC2\n"},
      {"from the value at FSR2", [&](act_t &a) { a.move(1, ACC_STK0, s0, ACC_STKW, s3); },
       "movlw 3\nmovff INDF2\nword2 PLUSW2\n"},
      {"a byte of program memory", [&](act_t &a) { a.move(1, ACC_TBLPTR, code(nullptr), ACC_STKW, s3); },
       "tblrd\nmovlw 3\nmovff TABLAT\nword2 PLUSW2\n"},
      {"a wider value forward through FSR0", [&](act_t &a) { a.move(3, ACC_STKW, s3, ACC_FSR0, code(nullptr)); },
       "movlw 3\nmovff PLUSW2\nword2 POSTINC0\nmovlw 4\nmovff PLUSW2\nword2 POSTINC0\nmovlw 5\nmovff PLUSW2\n"
       "word2 POSTINC0\n"},
  });
}

// PLUSW2 takes its offset from W, so a value in W has to be parked before MOVLW overwrites it. The
// pop needs two instructions because POSTDEC1 reads before it steps: the first moves FSR1 back
// onto the byte, the second loads it.
TEST_F(FrameSlotAccess, WParkedWhileItCarriesTheOffset) {
  const attrib_t s0 = in_slot(0), s2 = in_slot(2);
  check({
      {"into the value at FSR2", [&](act_t &a) { a.move(1, ACC_W, code(nullptr), ACC_STK0, s0); }, "movwf INDF2, 0\n"},
      {"into offset 0", [&](act_t &a) { a.move(1, ACC_W, code(nullptr), ACC_STKW, s0); }, "movwf INDF2, 0\n"},
      {"into an offset, through INDF1", [&](act_t &a) { a.move(1, ACC_W, code(nullptr), ACC_STKW, s2); },
       "movwf INDF1, 0\nmovlw 2\nmovff INDF1\nword2 PLUSW2\n"},
      {"through PRODL", [&](act_t &a) { a.movlw(0x12).movwf_stk(2, reg(PRODLsym)); },
       "movlw 18\nmovwf PRODL, 0\nmovlw 2\nmovff PRODL\nword2 PLUSW2\n"},
      {"pushed while other code runs", [&](act_t &a) { a.push_w().movlw(7).pop_w(); },
       "movwf POSTINC1, 0\nmovlw 7\nmovf POSTDEC1, 1, 0\nmovf INDF1, 0, 0\n"},
  });
}

// A record of a frame slot names its offset alone; the emit routines take INDF2sym and the offset.
TEST_F(FrameSlotAccess, RecordsAndRoutineOperands) {
  // Both access kinds must carry offset 5 through, including the one whose moves above start at
  // FSR2 itself.
  for (int acc : {ACC_STK0, ACC_STKW}) {
    attrib_t r = stale();
    const sym_t *before = r.sym;
    name_in_place(r, acc, in_slot(5));
    EXPECT_EQ(r.sym, before);
    EXPECT_EQ(r.offset, 5);
    const routine_operand_t o = routine_operand(acc, in_slot(5));
    EXPECT_EQ(o.sym, INDF2sym);
    EXPECT_EQ(o.off, 5);
    EXPECT_EQ(o.banked, 0);
  }
}

}  // namespace
