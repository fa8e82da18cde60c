// Word subtraction of operands in memory and through FSR0 or TBLPTR: each rule's action on
// hand-filled records compared as listing text.
#include <gtest/gtest.h>

#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// x, y, r banked; a, b, c in the access bank. Operand code is marked "x" and "y".
class Subtract16Actions : public ActionTest {
 protected:
  sym_t *x = nullptr, *y = nullptr, *r = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
  pcodell_t *node = nullptr;

  void SetUp() override {
    ActionTest::SetUp();
    // A return inside ActionTest::SetUp leaves only that function, so the flag has to stop this
    // one before it creates symbols and a tree.
    if (skipped) return;
    x = variable("x", 2);
    y = variable("y", 2);
    r = variable("r", 2);
    a = near_variable("a", 2);
    b = near_variable("b", 2);
    c = near_variable("c", 2);
    node = tree(N(I_NOP));
  }

  // Builds a table row whose action is deferred: the lambda copies the records and the rule
  // number, so they outlive this call. The record l is the minuend and rgt the subtrahend.
  RuleCase sub(const char *what, int rule, attrib_t dest, attrib_t l, attrib_t rgt, const std::string &expected) {
    return {what, rule,
            [=] {
              // The destination starts from stale() and takes only sym and offset from dest;
              // nothing else set in dest reaches the rule.
              attrib_t d = stale(), s = l, t = rgt;
              d.sym = dest.sym;
              d.offset = dest.offset;
              // The markers name the sides, not the variables: "x" is the minuend's code and "y"
              // the subtrahend's, even when the operands are a and b. They replace any list the
              // operand came with.
              s.ilist = marker("x");
              t.ilist = marker("y");
              return run_rule(rule, node, d, {s, t});
            },
            expected};
  }
};

const std::string kX = "OC_LABEL: x\n", kY = "OC_LABEL: y\n";
const std::string kXY = kX + kY, kYX = kY + kX;

// The movlb instruction changes neither W nor the flags, so a select can stand between a load and
// its subtraction, or between the two bytes.
std::string sel(const std::string &f) { return "movlb high( " + f + " )\n"; }
// A byte instruction: on a banked symbol, an access-bank symbol or register, or a frame slot.
std::string bk(const std::string &op, const std::string &f, int d) { return op + " " + f + ", " + std::to_string(d) + ", 1\n"; }
// With d at 0 the result stays in W, with 1 it is written back to f. The last operand is the
// access bit: 0 ignores the bank register and 1 uses it, so a bk line needs the matching select
// before it.
std::string ac(const std::string &op, const std::string &f, int d) { return op + " " + f + ", " + std::to_string(d) + ", 0\n"; }
std::string movwf_bk(const std::string &f) { return "movwf " + f + ", 1\n"; }
std::string movwf_ac(const std::string &f) { return "movwf " + f + ", 0\n"; }
// The instruction takes two words, listed as two lines. It bypasses W and leaves the flags alone,
// which the pointer destinations rely on.
std::string movff(const std::string &s, const std::string &d) { return "movff " + s + "\nword2 " + d + "\n"; }
// Both fetch a byte into TABLAT and then move TBLPTR, the first up and the second down. W and the
// flags are kept.
const std::string kRd = "tblrdpostinc\n", kRdBack = "tblrdpostdec\n";

// W takes the subtrahend's low byte, subwf subtracts it from the minuend, and subwfb does the high
// byte with the borrow. The instructions in between must keep the carry flag, as movwf, movf and
// movlb do. For 0x0100 - 0x0001 the low byte gives 0xFF with a borrow and the high byte 0x01 -
// 0x00 - 1 = 0x00, so the result is 0x00FF.
TEST_F(Subtract16Actions, MemoryOperandsByBankedLocations) {
  // A select is repeated when another bank was chosen in between. With only r banked, one serves
  // both bytes; with y and r banked the order is y, r, y, r; with all three it is y, x, r, twice
  // over. A slot's high byte is the next number, so slot 2 uses 2 and 3.
  check_rules({
      sub("none banked", 1021, at(c, 0), at(a, 0), at(b, 0),
          kXY + ac("movf", "b", 0) + ac("subwf", "a", 0) + movwf_ac("c") + ac("movf", "b + 1", 0) +
              ac("subwfb", "a + 1", 0) + movwf_ac("c + 1")),
      sub("result banked: one BANKSEL up front", 1017, at(r, 0), at(a, 0), at(b, 0),
          kXY + sel("r") + ac("movf", "b", 0) + ac("subwf", "a", 0) + movwf_bk("r") + ac("movf", "b + 1", 0) +
              ac("subwfb", "a + 1", 0) + movwf_bk("r + 1")),
      sub("minuend banked", 1020, at(c, 0), at(x, 0), at(b, 0),
          kXY + sel("x") + ac("movf", "b", 0) + bk("subwf", "x", 0) + movwf_ac("c") + ac("movf", "b + 1", 0) +
              bk("subwfb", "x + 1", 0) + movwf_ac("c + 1")),
      sub("subtrahend and result banked", 1015, at(r, 0), at(a, 0), at(y, 0),
          kXY + sel("y") + bk("movf", "y", 0) + ac("subwf", "a", 0) + sel("r") + movwf_bk("r") + sel("y") +
              bk("movf", "y + 1", 0) + ac("subwfb", "a + 1", 0) + sel("r") + movwf_bk("r + 1")),
      sub("all three banked", 1014, at(r, 0), at(x, 0), at(y, 0),
          kXY + sel("y") + bk("movf", "y", 0) + sel("x") + bk("subwf", "x", 0) + sel("r") + movwf_bk("r") +
              sel("y") + bk("movf", "y + 1", 0) + sel("x") + bk("subwfb", "x + 1", 0) + sel("r") +
              movwf_bk("r + 1")),
      sub("slots", 1130, at(c, 0), in_slot(2), in_slot(4),
          kXY + ac("movf", "4", 0) + ac("subwf", "2", 0) + movwf_ac("c") + ac("movf", "5", 0) + ac("subwfb", "3", 0) +
              movwf_ac("c + 1")),
  });
}
// Both operands banked and the result not: the high byte loads x+1 while x's bank is still on.
// Where the bank or the in-place form is placed otherwise, the row says so.
TEST_F(Subtract16Actions, Deviations) {
  // In 1018 W holds x + 1 and subfwb computes W - f - borrow, so the result is still x - y
  // although the operands changed places. Three selects (y, x, y) replace four, which works
  // because storing to c leaves x's bank on. In place, 1027 drops the second select since x's bank
  // was never left. 1162 may select before loading W because the result is the same either way.
  check_rules({
      sub("swapped high byte", 1018, at(c, 0), at(x, 0), at(y, 0),
          kXY + sel("y") + bk("movf", "y", 0) + sel("x") + bk("subwf", "x", 0) + movwf_ac("c") +
              bk("movf", "x + 1", 0) + sel("y") + bk("subfwb", "y + 1", 0) + movwf_ac("c + 1")),
      sub("swapped high byte into a slot", 1092, in_slot(6), at(x, 0), at(y, 0),
          kXY + sel("y") + bk("movf", "y", 0) + sel("x") + bk("subwf", "x", 0) + "movwf 6, 0\n" +
              bk("movf", "x + 1", 0) + sel("y + 1") + bk("subfwb", "y + 1", 0) + "movwf 7, 0\n"),
      sub("x+1 selected for the high byte", 1027, at(r, 0), at(x, 0), in_slot(4),
          kXY + ac("movf", "4", 0) + sel("x") + bk("subwf", "x", 0) + sel("r") + movwf_bk("r") + ac("movf", "5", 0) +
              sel("x + 1") + bk("subwfb", "x + 1", 0) + sel("r") + movwf_bk("r + 1")),
      sub("x+1 selected, in place", 1027, at(x, 0), at(x, 0), in_slot(4),
          kXY + ac("movf", "4", 0) + sel("x") + bk("subwf", "x", 1) + ac("movf", "5", 0) + bk("subwfb", "x + 1", 1)),
      sub("x selected before W is loaded", 1162, at(r, 0), at(x, 0), in_slot(4),
          kXY + sel("x") + ac("movf", "4", 0) + bk("subwf", "x", 0) + sel("r") + movwf_bk("r") + sel("x") +
              ac("movf", "5", 0) + bk("subwfb", "x + 1", 0) + sel("r") + movwf_bk("r + 1")),
      sub("x selected before W is loaded, in place", 1162, at(x, 0), at(x, 0), in_slot(4),
          kXY + sel("x") + ac("movf", "4", 0) + bk("subwf", "x", 1) + ac("movf", "5", 0) + bk("subwfb", "x + 1", 1)),
      sub("same text as 1162, no deviation", 1027, at(r, 0), at(x, 0), in_slot(4),
          kXY + ac("movf", "4", 0) + sel("x") + bk("subwf", "x", 0) + sel("r") + movwf_bk("r") + ac("movf", "5", 0) +
              sel("x + 1") + bk("subwfb", "x + 1", 0) + sel("r") + movwf_bk("r + 1")),
  });
}

// A result that is the minuend's own location is subtracted from in place, only by the members
// that have the form; the others store as usual.
TEST_F(Subtract16Actions, InPlace) {
  // The symbol and the offset must both match; then d is 1 and the movwf is dropped. A result at x
  // + 2 shares only the symbol with x, so it goes through W to x + 2 and x + 3, under the single
  // select of x. Slots compare by number: 2 into 2 is in place, 2 into 6 is not. Rule 1021 passes
  // through W even when the result is a.
  check_rules({
      sub("banked, PRODH:PRODL subtrahend", 1024, at(x, 0), at(x, 0), at(PRODLsym, 0),
          kXY + ac("movf", "PRODL", 0) + sel("x") + bk("subwf", "x", 1) + ac("movf", "PRODL + 1", 0) + sel("x") +
              bk("subwfb", "x + 1", 1)),
      sub("banked, other location", 1024, at(r, 0), at(x, 0), at(PRODLsym, 0),
          kXY + ac("movf", "PRODL", 0) + sel("x") + bk("subwf", "x", 0) + sel("r") + movwf_bk("r") +
              ac("movf", "PRODL + 1", 0) + sel("x") + bk("subwfb", "x + 1", 0) + sel("r") + movwf_bk("r + 1")),
      sub("banked, other offset", 1022, at(x, 2), at(x, 0), at(PRODLsym, 0),
          kXY + sel("x") + ac("movf", "PRODL", 0) + bk("subwf", "x", 0) + movwf_bk("x + 2") +
              ac("movf", "PRODL + 1", 0) + bk("subwfb", "x + 1", 0) + movwf_bk("x + 3")),
      sub("access bank", 1140, at(a, 0), at(a, 0), in_slot(4),
          kXY + ac("movf", "4", 0) + ac("subwf", "a", 1) + ac("movf", "5", 0) + ac("subwfb", "a + 1", 1)),
      sub("slot", 1054, in_slot(2), in_slot(2), in_slot(4),
          kXY + ac("movf", "4", 0) + ac("subwf", "2", 1) + ac("movf", "5", 0) + ac("subwfb", "3", 1)),
      sub("other slot", 1054, in_slot(6), in_slot(2), in_slot(4),
          kXY + ac("movf", "4", 0) + ac("subwf", "2", 0) + "movwf 6, 0\n" + ac("movf", "5", 0) + ac("subwfb", "3", 0) +
              "movwf 7, 0\n"),
      sub("no in-place form", 1021, at(a, 0), at(a, 0), at(b, 0),
          kXY + ac("movf", "b", 0) + ac("subwf", "a", 0) + movwf_ac("a") + ac("movf", "b + 1", 0) +
              ac("subwfb", "a + 1", 0) + movwf_ac("a + 1")),
      sub("same text as 1140, no in-place form", 1026, at(a, 0), at(a, 0), in_slot(4),
          kXY + ac("movf", "4", 0) + ac("subwf", "a", 1) + ac("movf", "5", 0) + ac("subwfb", "a + 1", 1)),
      sub("slot through FSR0", 1059, in_slot(2), in_slot(2), code(nullptr),
          kXY + ac("movf", "POSTINC0", 0) + ac("subwf", "2", 1) + ac("movf", "POSTDEC0", 0) + ac("subwfb", "3", 1)),
      sub("slot from program memory", 1061, in_slot(2), in_slot(2), code(nullptr),
          kXY + kRd + ac("movf", "TABLAT", 0) + ac("subwf", "2", 1) + kRdBack + ac("movf", "TABLAT", 0) +
              ac("subwfb", "3", 1)),
  });
}

// Registers that other code overwrites have their code joined last, whichever side they stand.
TEST_F(Subtract16Actions, JoinOrder) {
  // A minuend in PRODL or behind FSR0 is set up last, giving the order y, x, since y's code could
  // overwrite those registers. A subtrahend behind FSR0 is second already and keeps x, y. The
  // order of the operand code does not turn the subtraction round: W still takes the subtrahend
  // and subwf names the minuend.
  check_rules({
      sub("PRODH:PRODL minuend", 1028, at(r, 0), at(PRODLsym, 0), at(y, 0),
          kYX + sel("y") + bk("movf", "y", 0) + ac("subwf", "PRODL", 0) + sel("r") + movwf_bk("r") + sel("y") +
              bk("movf", "y + 1", 0) + ac("subwfb", "PRODL + 1", 0) + sel("r") + movwf_bk("r + 1")),
      sub("PRODH:PRODL subtrahend", 1031, at(c, 0), at(PRODLsym, 0), at(b, 0),
          kYX + ac("movf", "b", 0) + ac("subwf", "PRODL", 0) + movwf_ac("c") + ac("movf", "b + 1", 0) +
              ac("subwfb", "PRODL + 1", 0) + movwf_ac("c + 1")),
      sub("minuend through FSR0", 1039, at(c, 0), code(nullptr), at(b, 0),
          kYX + ac("movf", "b", 0) + ac("subwf", "POSTINC0", 0) + movwf_ac("c") + ac("movf", "b + 1", 0) +
              ac("subwfb", "POSTINC0", 0) + movwf_ac("c + 1")),
      sub("subtrahend through FSR0", 1033, at(c, 0), at(a, 0), code(nullptr),
          kXY + ac("movf", "POSTINC0", 0) + ac("subwf", "a", 0) + movwf_ac("c") + ac("movf", "POSTINC0", 0) +
              ac("subwfb", "a + 1", 0) + movwf_ac("c + 1")),
  });
}

// Into RAM from RAM the pointer ends past the value; with a slot on either side it comes back.
// A table read stands right before the instruction that uses TABLAT.
TEST_F(Subtract16Actions, PointerOperands) {
  // Starting at address p, two POSTINC0 accesses read p and p + 1 and leave p + 2; POSTINC0
  // followed by POSTDEC0 reads the same bytes and leaves p. Either way the low byte comes first,
  // as the borrow requires. TABLAT holds one byte, so the second table read must wait until the
  // first byte has been used. A single select is enough in 1032 and 1157, where only one location
  // is banked.
  check_rules({
      sub("FSR0 into a slot", 1079, in_slot(6), at(a, 0), code(nullptr),
          kXY + ac("movf", "POSTINC0", 0) + ac("subwf", "a", 0) + "movwf 6, 0\n" + ac("movf", "POSTDEC0", 0) +
              ac("subwfb", "a + 1", 0) + "movwf 7, 0\n"),
      sub("banked minuend, FSR0", 1032, at(c, 0), at(x, 0), code(nullptr),
          kXY + sel("x") + ac("movf", "POSTINC0", 0) + bk("subwf", "x", 0) + movwf_ac("c") + ac("movf", "POSTINC0", 0) +
              bk("subwfb", "x + 1", 0) + movwf_ac("c + 1")),
      sub("program memory minuend", 1044, at(r, 0), code(nullptr), at(y, 0),
          kYX + sel("y") + bk("movf", "y", 0) + kRd + ac("subwf", "TABLAT", 0) + sel("r") + movwf_bk("r") + sel("y") +
              bk("movf", "y + 1", 0) + kRd + ac("subwfb", "TABLAT", 0) + sel("r") + movwf_bk("r + 1")),
      sub("program memory subtrahend", 1047, at(c, 0), code(nullptr), at(b, 0),
          kYX + ac("movf", "b", 0) + kRd + ac("subwf", "TABLAT", 0) + movwf_ac("c") + ac("movf", "b + 1", 0) + kRd +
              ac("subwfb", "TABLAT", 0) + movwf_ac("c + 1")),
      sub("program memory into a slot", 1061, in_slot(6), in_slot(2), code(nullptr),
          kXY + kRd + ac("movf", "TABLAT", 0) + ac("subwf", "2", 0) + "movwf 6, 0\n" + kRdBack +
              ac("movf", "TABLAT", 0) + ac("subwfb", "3", 0) + "movwf 7, 0\n"),
      sub("program memory minuend, slot subtrahend", 1062, in_slot(6), code(nullptr), in_slot(4),
          kYX + ac("movf", "4", 0) + kRd + ac("subwf", "TABLAT", 0) + "movwf 6, 0\n" + ac("movf", "5", 0) + kRdBack +
              ac("subwfb", "TABLAT", 0) + "movwf 7, 0\n"),
      sub("banked result, slot minuend", 1157, at(r, 0), in_slot(2), code(nullptr),
          kXY + sel("r") + kRd + ac("movf", "TABLAT", 0) + ac("subwf", "2", 0) + movwf_bk("r") + kRdBack +
              ac("movf", "TABLAT", 0) + ac("subwfb", "3", 0) + movwf_bk("r + 1")),
  });
}

// A result that is the pointer being read gets its low byte after the last read through it:
// it waits in TABLAT beside FSR0, in PRODL beside TBLPTR. The other pointer register is stored
// at once.
TEST_F(Subtract16Actions, PointerDestinations) {
  const attrib_t fsr0 = at(FSR0Lsym, 0), tblptr = at(TBLPTRLsym, 0);
  // Writing FSR0L or TBLPTRL too early would send the high-byte read to a wrong address. When the
  // subtrahend is read through the pointer, movff stands between the last movf and subwfb, and W
  // and the borrow survive it. When the minuend is, movff follows subwfb while W keeps the high
  // result. TABLAT cannot hold the low byte beside TBLPTR because the next table read overwrites
  // it, hence PRODL.
  check_rules({
      sub("FSR0 subtrahend", 1032, fsr0, at(x, 0), code(nullptr),
          kXY + sel("x") + ac("movf", "POSTINC0", 0) + bk("subwf", "x", 0) + movwf_ac("TABLAT") +
              ac("movf", "POSTINC0", 0) + movff("TABLAT", "FSR0L") + bk("subwfb", "x + 1", 0) + movwf_ac("FSR0L + 1")),
      sub("FSR0 minuend", 1038, fsr0, code(nullptr), at(y, 0),
          kYX + sel("y") + bk("movf", "y", 0) + ac("subwf", "POSTINC0", 0) + movwf_ac("TABLAT") +
              bk("movf", "y + 1", 0) + ac("subwfb", "POSTINC0", 0) + movff("TABLAT", "FSR0L") +
              movwf_ac("FSR0L + 1")),
      sub("FSR0 minuend, slot", 1136, fsr0, code(nullptr), in_slot(4),
          kYX + ac("movf", "4", 0) + ac("subwf", "POSTINC0", 0) + movwf_ac("TABLAT") + ac("movf", "5", 0) +
              ac("subwfb", "POSTDEC0", 0) + movff("TABLAT", "FSR0L") + movwf_ac("FSR0L + 1")),
      sub("FSR0 subtrahend, banked result row", 1155, fsr0, in_slot(2), code(nullptr),
          kXY + sel("FSR0L") + ac("movf", "POSTINC0", 0) + ac("subwf", "2", 0) + movwf_ac("TABLAT") +
              ac("movf", "POSTDEC0", 0) + movff("TABLAT", "FSR0L") + ac("subwfb", "3", 0) + movwf_ac("FSR0L + 1")),
      sub("FSR0 minuend, banked result row", 1156, fsr0, code(nullptr), in_slot(4),
          kYX + sel("FSR0L") + ac("movf", "4", 0) + ac("subwf", "POSTINC0", 0) + movwf_ac("TABLAT") +
              ac("movf", "5", 0) + ac("subwfb", "POSTDEC0", 0) + movff("TABLAT", "FSR0L") + movwf_ac("FSR0L + 1")),
      sub("TBLPTR subtrahend", 1040, tblptr, at(x, 0), code(nullptr),
          kXY + sel("x") + kRd + ac("movf", "TABLAT", 0) + bk("subwf", "x", 0) + movwf_ac("PRODL") + kRd +
              ac("movf", "TABLAT", 0) + movff("PRODL", "TBLPTRL") + bk("subwfb", "x + 1", 0) +
              movwf_ac("TBLPTRL + 1")),
      sub("TBLPTR minuend", 1047, tblptr, code(nullptr), at(b, 0),
          kYX + ac("movf", "b", 0) + kRd + ac("subwf", "TABLAT", 0) + movwf_ac("PRODL") + ac("movf", "b + 1", 0) + kRd +
              ac("subwfb", "TABLAT", 0) + movff("PRODL", "TBLPTRL") + movwf_ac("TBLPTRL + 1")),
      sub("TBLPTR subtrahend, slot", 1137, tblptr, in_slot(2), code(nullptr),
          kXY + kRd + ac("movf", "TABLAT", 0) + ac("subwf", "2", 0) + movwf_ac("PRODL") + kRdBack +
              ac("movf", "TABLAT", 0) + movff("PRODL", "TBLPTRL") + ac("subwfb", "3", 0) + movwf_ac("TBLPTRL + 1")),
      sub("TBLPTR minuend, slot", 1138, tblptr, code(nullptr), in_slot(4),
          kYX + ac("movf", "4", 0) + kRd + ac("subwf", "TABLAT", 0) + movwf_ac("PRODL") + ac("movf", "5", 0) + kRdBack +
              ac("subwfb", "TABLAT", 0) + movff("PRODL", "TBLPTRL") + movwf_ac("TBLPTRL + 1")),
      sub("TBLPTR, banked result row", 1042, tblptr, at(x, 0), code(nullptr),
          kXY + kRd + ac("movf", "TABLAT", 0) + sel("x") + bk("subwf", "x", 0) + movwf_ac("PRODL") + kRd +
              ac("movf", "TABLAT", 0) + movff("PRODL", "TBLPTRL") + sel("x") + bk("subwfb", "x + 1", 0) +
              sel("TBLPTRL") + movwf_ac("TBLPTRL + 1")),
      sub("TBLPTR destination beside FSR0", 1033, tblptr, at(a, 0), code(nullptr),
          kXY + ac("movf", "POSTINC0", 0) + ac("subwf", "a", 0) + movwf_ac("TBLPTRL") + ac("movf", "POSTINC0", 0) +
              ac("subwfb", "a + 1", 0) + movwf_ac("TBLPTRL + 1")),
      sub("FSR0 destination beside TBLPTR", 1041, fsr0, at(a, 0), code(nullptr),
          kXY + kRd + ac("movf", "TABLAT", 0) + ac("subwf", "a", 0) + movwf_ac("FSR0L") + kRd +
              ac("movf", "TABLAT", 0) + ac("subwfb", "a + 1", 0) + movwf_ac("FSR0L + 1")),
  });
}

// Only the code list is written: the destination the parent chose stays as it was.
TEST_F(Subtract16Actions, ResultKeepsItsOtherWords) {
  // The words not set here keep what stale() put in them, and size and ivalue are later compared
  // with that.
  attrib_t own = stale();
  own.sym = c;
  own.offset = 0;
  // One rule each for operands in memory, in slots and in program memory. The last stores to c
  // here, not to the pointer it reads through.
  struct {
    int rule;
    attrib_t l, r;
  } cases[] = {{1021, at(a, 0), at(b, 0)}, {1054, in_slot(2), in_slot(4)}, {1137, in_slot(2), code(nullptr)}};
  for (auto &k : cases) {
    SCOPED_TRACE(k.rule);
    const attrib_t res = run_rule(k.rule, node, own, {k.l, k.r});
    EXPECT_EQ(res.sym, own.sym);
    EXPECT_EQ(res.offset, own.offset);
    EXPECT_EQ(res.size, own.size);
    EXPECT_EQ(res.ivalue, own.ivalue);
    // The code list is not compared in this test, so it is released here directly.
    free_list(res.ilist);
  }
}
}  // namespace
