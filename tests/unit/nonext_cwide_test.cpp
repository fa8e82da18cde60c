// The non-extended program's wider compound assignments, run through its action tables: +=, &=,
// |=, ^= and -= of words, 24- and 32-bit values with frame-slot and scratch operands (slots at
// FSR2 walked up and back, other slots by MOVLW and PLUSW2 for every byte), and the 24- and 32-bit
// *=, /= and %= through the math library with operands in the math registers, banked variables,
// frame slots and constants. a is a variable in access RAM, v a banked one; the destination's code
// is the marker "x", the operand's "y"; the parent's destination, where one is named, is v+6.
#include <gtest/gtest.h>

#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// The marker lists that run attaches to the two sides are listed as these label lines, so the
// prefix of an expected text shows the order in which the action joined the code of the two sides.
// Cases with a destination in a variable or a slot expect kXY. Cases behind FSR0 or TBLPTR expect
// kYX: the code that sets up the pointer runs last, so the operand's code can't disturb it.
const std::string kX = "OC_LABEL: x\n";
const std::string kY = "OC_LABEL: y\n";
const std::string kXY = kX + kY;
const std::string kYX = kY + kX;

// Each case is a rule number plus two hand-built records. The action is looked up by that number
// and not by the node, so a rule has to be paired with the kind of destination and operand it was
// written for; nothing here checks that pairing.
class NonextCwide : public NonextendedVariablesTest {
 protected:
  // The rule on a node with sub-operator cop; the result record as the parent leaves it: v+6.
  RuleCase on(const char *what, int rule, int cop, attrib_t dst, attrib_t src, const std::string &expected) {
    // The lambda copies the two records but also captures this, as run is a member. The cases
    // therefore have to be run while the fixture is alive, which holds because each test passes
    // them straight to check_rules.
    return {what, rule, [=] { return run(rule, cop, dst, src); }, expected};
  }
  // Runs one action on a node that carries nothing but the sub-operator. Subtraction,
  // multiplication, division and remainder are told apart by the rule alone, so their cases pass
  // B_ADD just to fill the parameter. The returned list belongs to the caller, which is why the
  // record tests end with free_list.
  attrib_t run(int rule, int cop, attrib_t dst, attrib_t src, attrib_t own = {}) {
    pcodell_t *p = tree(N(I_NOP));
    p->data.expr.cop = cop;
    attrib_t d = dst, s = src;
    // A null sym means that the caller gave no record, and v+6 takes its place. A test that passes
    // its own record must therefore give it a symbol, or its offset and other fields are silently
    // replaced too.
    if (own.sym == nullptr) own = at(v, 6);
    // The markers are made anew for every run and hung on local copies. The records held in a case
    // stay without code, so one case's list is never shared with another's.
    d.ilist = marker("x");
    s.ilist = marker("y");
    const attrib_t got = run_rule(rule, p, own, {d, s});
    // An action need not join both lists into its result, so the result is handed over together
    // with both markers and the ones left out can be told from the ones in use.
    free_unjoined(got.ilist, {d.ilist, s.ilist});
    return got;
  }
  // This builds the same record as regs below, and as the operand in W: one that names nothing.
  // Where the value really is follows from the rule number; the two names only tell the reader of
  // a case what to expect.
  static attrib_t ptr() { return code(nullptr); }  // behind FSR0 or TBLPTR
  static attrib_t regs() { return code(nullptr); } // in the math registers
  // The constant travels in ivalue as a signed 32-bit number. 0xFFFFFFF0 therefore needs a cast
  // and gives the same record as -16, while the 24-bit 0xFFFFF0 fits and stays the positive
  // 16777200. The local a hides the fixture's variable of that name.
  static attrib_t k(int32_t c) {
    attrib_t a = code(nullptr);
    a.ivalue = c;
    return a;
  }
};

// ---- Words and longs combined in line ---------------------------------------------------------

// A slot at an offset is read by MOVLW and PLUSW2 for every byte, INDF2 where the whole offset is
// 0; the value at FSR2 is walked up and back; and and clear, or and xor leave the high byte of a
// zero-extended W alone.
TEST_F(NonextCwide, InLine) {
  // MOVLW and MOVF leave the carry alone, so they can stand between ADDWF and ADDWFC. W is a
  // signed index for PLUSW2: the word at -1 has its low byte at 255 and its high byte at 0. Every
  // walk must bring FSR2 back, since the other slots are found relative to it. The 32-bit one
  // steps up three times to offset 3 and then down three times, the last two by a MOVF of the byte
  // onto itself, which keeps W and the carry.
  check_rules({
      on("access += [5]", 2591, B_ADD, at(a, 0), in_slot(5),
         kXY + code_of("movlw 5; movf PLUSW2, 0, 0; addwf a, 1, 0; movlw 6; movf PLUSW2, 0, 0; addwfc a + 1, 1, 0")),
      on("access ^= [5]", 2591, B_XOR, at(a, 2), in_slot(5),
         kXY + code_of("movlw 5; movf PLUSW2, 0, 0; xorwf a + 2, 1, 0; movlw 6; movf PLUSW2, 0, 0; xorwf a + 3, 1, 0")),
      on("access |= a parameter at -1", 2591, B_OR, at(a, 0), in_slot(-1),
         kXY + code_of("movlw 255; movf PLUSW2, 0, 0; iorwf a, 1, 0; movf INDF2, 0, 0; iorwf a + 1, 1, 0")),
      on("access += [FSR2]", 2592, B_ADD, at(a, 0), in_slot(0),
         kXY + code_of("movf POSTINC2, 0, 0; addwf a, 1, 0; movf POSTDEC2, 0, 0; addwfc a + 1, 1, 0")),
      on("access &= [FSR2]", 2592, B_AND, at(a, 0), in_slot(0),
         kXY + code_of("movf POSTINC2, 0, 0; andwf a, 1, 0; movf POSTDEC2, 0, 0; andwf a + 1, 1, 0")),
      on("[FSR2] += W", 2605, B_ADD, in_slot(0), code(nullptr),
         kXY + code_of("addwf POSTINC2, 1, 0; movlw 0; addwfc POSTDEC2, 1, 0")),
      on("[FSR2] &= W", 2605, B_AND, in_slot(0), code(nullptr), kXY + code_of("andwf POSTINC2, 1, 0; clrf POSTDEC2, 0")),
      on("[FSR2] |= W", 2605, B_OR, in_slot(0), code(nullptr), kXY + code_of("iorwf INDF2, 1, 0")),
      on("[FSR2] ^= W", 2605, B_XOR, in_slot(0), code(nullptr), kXY + code_of("xorwf INDF2, 1, 0")),
      on("32-bit [FSR2] += access", 2900, B_ADD, in_slot(0), at(a, 0),
         kXY + code_of("movf a, 0, 0; addwf POSTINC2, 1, 0; movf a + 1, 0, 0; addwfc POSTINC2, 1, 0; "
                       "movf a + 2, 0, 0; addwfc POSTINC2, 1, 0; movf a + 3, 0, 0; addwfc POSTDEC2, 1, 0; "
                       "movf POSTDEC2, 1, 0; movf POSTDEC2, 1, 0")),
      on("32-bit [FSR2] &= access", 2900, B_AND, in_slot(0), at(a, 4),
         kXY + code_of("movf a + 4, 0, 0; andwf POSTINC2, 1, 0; movf a + 5, 0, 0; andwf POSTINC2, 1, 0; "
                       "movf a + 6, 0, 0; andwf POSTINC2, 1, 0; movf a + 7, 0, 0; andwf POSTDEC2, 1, 0; "
                       "movf POSTDEC2, 1, 0; movf POSTDEC2, 1, 0")),
  });
}

TEST_F(NonextCwide, InLineRecords) {
  // The word at FSR2 names its slot; its symbol word is left as it was.
  attrib_t own = stale();
  // The parent's record goes in without any code of its own, so the list in the result can only
  // come from the action. The symbol and the other fields keep their stale values, against which
  // an untouched field is recognized.
  own.ilist = nullptr;
  const attrib_t r = run(2605, B_OR, in_slot(0), code(nullptr), own);
  EXPECT_EQ(r.offset, 0);
  EXPECT_EQ(r.sym, stale().sym);
  free_list(r.ilist);
}

// Sub-operators outside add, and, or and xor are internal consistency failures.
TEST_F(NonextCwide, SubOperatorChecks) {
  // The four operators are numbered from B_ADD at 0 to B_XOR at 3, so 4 is the first value out of
  // range. EXPECT_DEATH runs the statement in a child process, so there is no result to free here.
  // The four rules cover a word in a slot, a word in access RAM, a 32-bit slot and a 24-bit
  // variable.
  EXPECT_DEATH(run(2605, 4, in_slot(0), code(nullptr)), kDeath);
  EXPECT_DEATH(run(2591, 5, at(a, 0), in_slot(5)), kDeath);
  EXPECT_DEATH(run(2900, 7, in_slot(0), at(a, 0)), kDeath);
  EXPECT_DEATH(run(2712, 4, at(a, 0), in_slot(4)), kDeath);
}

// ---- 24- and 32-bit routines with slot and scratch operands ----------------------------------

TEST_F(NonextCwide, LongRoutinesWithSlots) {
  // Each string loads one byte of the operand at offset 4 into W and ends in a separator, so the
  // instruction using the byte can follow directly. Neither instruction touches the carry, which
  // has to live from one byte to the next.
  const std::string slot4 = "movlw 4; movf PLUSW2, 0, 0; ";
  const std::string slot5 = "movlw 5; movf PLUSW2, 0, 0; ";
  const std::string slot6 = "movlw 6; movf PLUSW2, 0, 0; ";
  // The low byte uses ADDWF or SUBWF and the later ones ADDWFC or SUBWFB, so bytes must go from
  // low to high. When the parent wants the value, the operation works on INDF0 and the MOVFF after
  // it steps the pointer; otherwise the operation itself uses POSTINC0. In program memory TBLRD
  // leaves the pointer in place and the write steps it, so each byte goes back where it was read.
  // The 32-bit parameter at -2 crosses zero: its bytes are at 254, 255, 0 (read through INDF2) and
  // 1.
  check_rules({
      on("access += [4]", 2712, B_ADD, at(a, 0), in_slot(4),
         kXY + code_of(slot4 + "addwf a, 1, 0; " + slot5 + "addwfc a + 1, 1, 0; " + slot6 + "addwfc a + 2, 1, 0")),
      on("banked += [4], a bank selection before each byte", 2719, B_ADD, at(v, 0), in_slot(4),
         kXY + code_of(slot4 + "movlb high( v ); addwf v, 1, 1; " + slot5 + "movlb high( v ); addwfc v + 1, 1, 1; " +
                       slot6 + "movlb high( v ); addwfc v + 2, 1, 1")),
      on("access ^= scratch", 2713, B_XOR, at(a, 0), at(a, 4),
         kXY + code_of("movf a + 4, 0, 0; xorwf a, 1, 0; movf a + 5, 0, 0; xorwf a + 1, 1, 0; movf a + 6, 0, 0; "
                       "xorwf a + 2, 1, 0")),
      on("banked |= scratch", 2720, B_OR, at(v, 0), at(a, 4),
         kXY + code_of("movf a + 4, 0, 0; movlb high( v ); iorwf v, 1, 1; movf a + 5, 0, 0; movlb high( v ); "
                       "iorwf v + 1, 1, 1; movf a + 6, 0, 0; movlb high( v ); iorwf v + 2, 1, 1")),
      on("FSR0 += [4], the value into the parent's destination", 2728, B_ADD, ptr(), in_slot(4),
         kYX + code_of(slot4 + "addwf INDF0, 1, 0; movff POSTINC0>v + 6; " + slot5 +
                       "addwfc INDF0, 1, 0; movff POSTINC0>v + 7; " + slot6 + "addwfc INDF0, 1, 0; movff POSTINC0>v + 8")),
      on("FSR0 &= [4]", 2729, B_AND, ptr(), in_slot(4),
         kYX + code_of(slot4 + "andwf POSTINC0, 1, 0; " + slot5 + "andwf POSTINC0, 1, 0; " + slot6 +
                       "andwf POSTINC0, 1, 0")),
      on("program memory += [4], the value into the parent's destination", 2737, B_ADD, ptr(), in_slot(4),
         kYX + code_of(slot4 + "tblrd; addwf TABLAT, 1, 0; tblwtpostinc; movff TABLAT>v + 6; " + slot5 +
                       "tblrd; addwfc TABLAT, 1, 0; tblwtpostinc; movff TABLAT>v + 7; " + slot6 +
                       "tblrd; addwfc TABLAT, 1, 0; tblwtpostinc; movff TABLAT>v + 8")),
      on("program memory ^= [4]", 2738, B_XOR, ptr(), in_slot(4),
         kYX + code_of(slot4 + "tblrd; xorwf TABLAT, 1, 0; tblwtpostinc; " + slot5 +
                       "tblrd; xorwf TABLAT, 1, 0; tblwtpostinc; " + slot6 + "tblrd; xorwf TABLAT, 1, 0; tblwtpostinc")),
      on("access -= [0]", 2744, B_ADD, at(a, 0), in_slot(0),
         kXY + code_of("movf INDF2, 0, 0; subwf a, 1, 0; movlw 1; movf PLUSW2, 0, 0; subwfb a + 1, 1, 0; movlw 2; "
                       "movf PLUSW2, 0, 0; subwfb a + 2, 1, 0")),
      on("banked -= scratch", 2752, B_ADD, at(v, 0), at(a, 4),
         kXY + code_of("movf a + 4, 0, 0; movlb high( v ); subwf v, 1, 1; movf a + 5, 0, 0; movlb high( v ); "
                       "subwfb v + 1, 1, 1; movf a + 6, 0, 0; movlb high( v ); subwfb v + 2, 1, 1")),
      on("FSR0 -= [4], the value into the parent's destination", 2760, B_ADD, ptr(), in_slot(4),
         kYX + code_of(slot4 + "subwf INDF0, 1, 0; movff POSTINC0>v + 6; " + slot5 +
                       "subwfb INDF0, 1, 0; movff POSTINC0>v + 7; " + slot6 + "subwfb INDF0, 1, 0; movff POSTINC0>v + 8")),
      on("program memory -= [4]", 2769, B_ADD, ptr(), in_slot(4),
         kYX + code_of(slot4 + "tblrd; subwf TABLAT, 1, 0; tblwtpostinc; " + slot5 +
                       "tblrd; subwfb TABLAT, 1, 0; tblwtpostinc; " + slot6 + "tblrd; subwfb TABLAT, 1, 0; tblwtpostinc")),
      on("32-bit access += [254], a parameter", 2886, B_ADD, at(a, 0), in_slot(-2),
         kXY + code_of("movlw 254; movf PLUSW2, 0, 0; addwf a, 1, 0; movlw 255; movf PLUSW2, 0, 0; addwfc a + 1, 1, 0; "
                       "movf INDF2, 0, 0; addwfc a + 2, 1, 0; movlw 1; movf PLUSW2, 0, 0; addwfc a + 3, 1, 0")),
      on("32-bit banked -= [4]", 2928, B_ADD, at(v, 0), in_slot(4),
         kXY + code_of(slot4 + "movlb high( v ); subwf v, 1, 1; " + slot5 + "movlb high( v ); subwfb v + 1, 1, 1; " +
                       slot6 + "movlb high( v ); subwfb v + 2, 1, 1; movlw 7; movf PLUSW2, 0, 0; movlb high( v ); "
                       "subwfb v + 3, 1, 1")),
      on("32-bit FSR0 |= [4]", 2906, B_OR, ptr(), in_slot(4),
         kYX + code_of(slot4 + "iorwf POSTINC0, 1, 0; " + slot5 + "iorwf POSTINC0, 1, 0; " + slot6 +
                       "iorwf POSTINC0, 1, 0; movlw 7; movf PLUSW2, 0, 0; iorwf POSTINC0, 1, 0")),
      on("32-bit program memory -= [4], the value into the parent's destination", 2945, B_ADD, ptr(), in_slot(4),
         kYX + code_of(slot4 + "tblrd; subwf TABLAT, 1, 0; tblwtpostinc; movff TABLAT>v + 6; " + slot5 +
                       "tblrd; subwfb TABLAT, 1, 0; tblwtpostinc; movff TABLAT>v + 7; " + slot6 +
                       "tblrd; subwfb TABLAT, 1, 0; tblwtpostinc; movff TABLAT>v + 8; movlw 7; movf PLUSW2, 0, 0; "
                       "tblrd; subwfb TABLAT, 1, 0; tblwtpostinc; movff TABLAT>v + 9")),
  });
}

// The variable destinations name themselves; through a pointer the record is the parent's.
TEST_F(NonextCwide, LongRoutineRecords) {
  // The variable and the parent's destination share the symbol v, so only the offset tells them
  // apart: 2 is the variable's own, while the 6 expected from rule 2737 below is the one run put
  // into the parent's record.
  attrib_t r = run(2719, B_ADD, at(v, 2), in_slot(4));
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 2);
  free_list(r.ilist);
  r = run(2737, B_ADD, ptr(), in_slot(4));
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 6);
  free_list(r.ilist);
}

// ---- 24- and 32-bit *=, /= and %= through the math library -----------------------------------

namespace lib {
// Byte k of a register or of a variable at name+o, as listed.
std::string byte(const std::string &name, int k, int o = 0) {
  // An offset of zero is listed as the bare name: byte("a", 0) gives "a", and byte("v", 1, 2)
  // gives "v + 3".
  return o + k == 0 ? name : name + " + " + std::to_string(o + k);
}
// The n bytes of `from` (+fo) into `to` (+to_off) by MOVFF, low byte first.
std::string copy(int n, const std::string &from, const std::string &to, int fo = 0, int to_off = 0) {
  // The source offset comes before the target offset. copy(3, "AARGB5", "v", 0, 2) gives "movff
  // AARGB5>v + 2; movff AARGB5 + 1>v + 3; movff AARGB5 + 2>v + 4; ". The closing separator lets
  // further code be appended as it is.
  std::string s;
  for (int i = 0; i < n; ++i) s += "movff " + byte(from, i, fo) + ">" + byte(to, i, to_off) + "; ";
  return s;
}
// A slot's n bytes at offset o into `to`.
std::string from_slot(int n, int o, const std::string &to) {
  // from_slot(3, 6, "BARGB2") loads 6, 7 and 8 into W in turn, each followed by a MOVFF from
  // PLUSW2. Offsets are printed as given, neither reduced to a byte nor turned into INDF2 at zero,
  // so this suits slots at positive offsets such as the 6 used below.
  std::string s;
  for (int i = 0; i < n; ++i)
    s += "movlw " + std::to_string(o + i) + "; movff PLUSW2>" + to + (i == 0 ? "" : " + " + std::to_string(i)) + "; ";
  return s;
}
// CALL takes two program words, and the listing shows the second on a line of its own with the
// same target.
std::string call(const std::string &routine) { return "call " + routine + ", 0; word2 " + routine + "; "; }
// A signed remainder negated when the divisor, whose sign waits in TABLAT, is negative.
std::string sign_fix(int n) {
  // The low byte of the remainder is REMB2 for three bytes and REMB3 for four; the higher bytes
  // follow at rising addresses.
  const std::string rem = "REMB" + std::to_string(n - 1);
  // The branch is taken when the sign bit is clear and has to skip the whole negation: n COMF, one
  // INCF, one MOVLW and n - 1 ADDWFC, which is 2n + 1 instructions. The target is counted from the
  // branch itself, hence one more: 8 for three bytes, 10 for four.
  std::string s = "OC_BTFBC TABLAT+0, 7, 0 --> " + std::to_string(2 * n + 2) + "; ";
  for (int i = 0; i < n; ++i) s += "comf " + rem + (i == 0 ? "" : " + " + std::to_string(i)) + ", 1, 0; ";
  // The increment after the complement completes the two's complement. INCF sets the carry when
  // the low byte wraps to 0, and MOVLW 0 keeps it, so each ADDWFC adds the carry alone. For
  // 0x000100 the complement is 0xFFFEFF; the low byte wraps to 0x00, the middle one becomes 0xFF,
  // and the result is 0xFFFF00, or -256.
  s += "incf " + rem + ", 1, 0; movlw 0; ";
  for (int i = 1; i < n; ++i) s += "addwfc " + rem + " + " + std::to_string(i) + ", 1, 0; ";
  return s;
}
}  // namespace lib

TEST_F(NonextCwide, LibraryWithOperands) {
  using namespace lib;
  // One routine serves both signs because only the low three bytes of the product are kept, and
  // these don't depend on the sign. For -1 * 2, 0xFFFFFF * 2 is 0x1FFFFFE, whose low 24 bits are
  // 0xFFFFFE, or -2.
  const std::string mul24 = call("FXM2424U");
  // The last byte is read through INDF0 and not POSTINC0, so FSR0 stays on the high byte. The
  // write-back relies on that: it stores from the high byte down and ends with FSR0 on the low
  // byte again.
  const std::string from_fsr0 =
      "movff POSTINC0>AARGB2; movff POSTINC0>AARGB2 + 1; movff INDF0>AARGB2 + 2; ";
  // The lambda is called at once, so this is a finished string for the product in AARGB5. The
  // quotients and remainders stored behind FSR0 are written out in their cases.
  const std::string to_fsr0 = [](const std::string &r) {
    return "movff " + r + " + 2>POSTDEC0; movff " + r + " + 1>POSTDEC0; movff " + r + ">INDF0; ";
  }("AARGB5");
  // The same walk as through FSR0: two reads step TBLPTR and the third does not, so the write-back
  // can go down from the high byte. Every byte passes through TABLAT, so whatever it held before
  // is lost.
  const std::string from_rom =
      "tblrdpostinc; movff TABLAT>AARGB2; tblrdpostinc; movff TABLAT>AARGB2 + 1; tblrd; movff TABLAT>AARGB2 + 2; ";
  auto to_rom = [](const std::string &r) {
    return "movff " + r + " + 2>TABLAT; tblwtpostdec; movff " + r + " + 1>TABLAT; tblwtpostdec; movff " + r +
           ">TABLAT; tblwt; ";
  };
  // Shared by three rules. Rule 2773, which hands the product on in A, needs no extra code because
  // the product is there already; its difference shows only in the result record, checked in
  // LibraryRecords.
  const std::string a_by_b = kXY + code_of(copy(3, "a", "AARGB2") + mul24 + copy(3, "AARGB5", "a"));
  // The operand goes into B before a destination behind a pointer is read into A. With the operand
  // already in A, a product takes the variable into B instead, as the factors can be swapped. For
  // a signed remainder the divisor's top byte must enter TABLAT after the reads from program
  // memory and be tested before the write-back, since both pass their bytes through TABLAT.
  check_rules({
      // Signed and unsigned products make the same call.
      on("access *= B", 2772, B_ADD, at(a, 0), regs(), a_by_b),
      on("access *= B, unsigned", 2792, B_ADD, at(a, 0), regs(), a_by_b),
      on("access *= B, the product in A", 2773, B_ADD, at(a, 0), regs(), a_by_b),
      on("access *= A: the variable into B", 2774, B_ADD, at(a, 0), regs(),
         kXY + code_of(copy(3, "a", "BARGB2") + mul24 + copy(3, "AARGB5", "a"))),
      on("banked *= A", 2799, B_ADD, at(v, 2), regs(),
         kXY + code_of(copy(3, "v", "BARGB2", 2) + mul24 + copy(3, "AARGB5", "v", 0, 2))),
      on("FSR0 *= banked", 2782, B_ADD, ptr(), at(v, 4),
         kYX + code_of(copy(3, "v", "BARGB2", 4) + from_fsr0 + mul24 + to_fsr0)),
      on("program memory *= [6]", 2809, B_ADD, ptr(), in_slot(6),
         kYX + code_of(from_slot(3, 6, "BARGB2") + from_rom + mul24 + to_rom("AARGB5"))),
      on("32-bit banked *= B", 2954, B_ADD, at(v, 0), regs(),
         kXY + code_of(copy(4, "v", "AARGB3") + call("FXM3232") + copy(4, "AARGB7", "v"))),
      on("signed access /= B", 2812, B_ADD, at(a, 0), regs(),
         kXY + code_of(copy(3, "a", "AARGB2") + call("FXD2424S") + copy(3, "AARGB2", "a"))),
      on("unsigned banked /= B, the quotient in A", 2832, B_ADD, at(v, 0), regs(),
         kXY + code_of(copy(3, "v", "AARGB2") + call("FXD2424U") + copy(3, "AARGB2", "v"))),
      on("signed FSR0 /= [6]", 2820, B_ADD, ptr(), in_slot(6),
         kYX + code_of(from_slot(3, 6, "BARGB2") + from_fsr0 + call("FXD2424S") +
                       "movff AARGB2 + 2>POSTDEC0; movff AARGB2 + 1>POSTDEC0; movff AARGB2>INDF0; ")),
      on("32-bit FSR0 /= [6]: MOVLW 6 to 9", 2999, B_ADD, ptr(), in_slot(6),
         kYX + code_of(from_slot(4, 6, "BARGB3") +
                       "movff POSTINC0>AARGB3; movff POSTINC0>AARGB3 + 1; movff POSTINC0>AARGB3 + 2; "
                       "movff INDF0>AARGB3 + 3; " + call("FXD3232S") +
                       "movff AARGB3 + 3>POSTDEC0; movff AARGB3 + 2>POSTDEC0; movff AARGB3 + 1>POSTDEC0; "
                       "movff AARGB3>INDF0")),
      on("unsigned program memory /= banked", 2839, B_ADD, ptr(), at(v, 0),
         kYX + code_of(copy(3, "v", "BARGB2") + from_rom + call("FXD2424U") + to_rom("AARGB2"))),
      on("signed access %= B: the divisor's sign kept in TABLAT", 2844, B_ADD, at(a, 0), regs(),
         kXY + code_of(copy(3, "a", "AARGB2") + "movff BARGB2 + 2>TABLAT; " + call("FXD2424S") + sign_fix(3) +
                       copy(3, "REMB2", "a"))),
      on("unsigned banked %= B, the remainder in REM", 2868, B_ADD, at(v, 0), regs(),
         kXY + code_of(copy(3, "v", "AARGB2") + call("FXD2424U") + copy(3, "REMB2", "v"))),
      on("signed FSR0 %= [6]", 2852, B_ADD, ptr(), in_slot(6),
         kYX + code_of(from_slot(3, 6, "BARGB2") + from_fsr0 + "movff BARGB2 + 2>TABLAT; " + call("FXD2424S") +
                       sign_fix(3) + "movff REMB2 + 2>POSTDEC0; movff REMB2 + 1>POSTDEC0; movff REMB2>INDF0")),
      on("signed program memory %= [6]", 2859, B_ADD, ptr(), in_slot(6),
         kYX + code_of(from_slot(3, 6, "BARGB2") + from_rom + "movff BARGB2 + 2>TABLAT; " + call("FXD2424S") +
                       sign_fix(3) + to_rom("REMB2"))),
      on("32-bit signed banked %= B", 3028, B_ADD, at(v, 0), regs(),
         kXY + code_of(copy(4, "v", "AARGB3") + "movff BARGB3 + 3>TABLAT; " + call("FXD3232S") + sign_fix(4) +
                       copy(4, "REMB3", "v"))),
      on("32-bit unsigned program memory %= banked", 3058, B_ADD, ptr(), at(v, 0),
         kYX + code_of(copy(4, "v", "BARGB3") +
                       "tblrdpostinc; movff TABLAT>AARGB3; tblrdpostinc; movff TABLAT>AARGB3 + 1; tblrdpostinc; "
                       "movff TABLAT>AARGB3 + 2; tblrd; movff TABLAT>AARGB3 + 3; " +
                       call("FXD3232U") +
                       "movff REMB3 + 3>TABLAT; tblwtpostdec; movff REMB3 + 2>TABLAT; tblwtpostdec; "
                       "movff REMB3 + 1>TABLAT; tblwtpostdec; movff REMB3>TABLAT; tblwt")),
  });
}

// By constants: the whole value word reaches the routines, which shift, mask, negate or clear in
// line where the constant allows and call the library otherwise. An unsigned /= or %= by a
// constant whose negation is a power of two is no shift or mask: it goes to the library. Products
// and quotients by 1 and quotients by 0 emit nothing (translation drops x *= 1 and x /= 1).
TEST_F(NonextCwide, LibraryByConstants) {
  using namespace lib;
  // 240 is 0xF0 and the bytes above it are 0xFF, so the divisor is 0xFFFFF0. The signed -16 and
  // the unsigned 0xFFFFF0 load the same bytes and differ only in the routine called.
  const std::string b24_240 = "movlw 240; movwf BARGB2, 0; setf BARGB2 + 1, 0; setf BARGB2 + 2, 0; ";
  const std::string b32_240 = "movlw 240; movwf BARGB3, 0; setf BARGB3 + 1, 0; setf BARGB3 + 2, 0; setf BARGB3 + 3, 0; ";
  const std::string rom32_into_a =
      "tblrdpostinc; movff TABLAT>AARGB3; tblrdpostinc; movff TABLAT>AARGB3 + 1; tblrdpostinc; "
      "movff TABLAT>AARGB3 + 2; tblrd; movff TABLAT>AARGB3 + 3; ";
  auto rom32_from = [](const std::string &r) {
    return "movff " + r + " + 3>TABLAT; tblwtpostdec; movff " + r + " + 2>TABLAT; tblwtpostdec; movff " + r +
           " + 1>TABLAT; tblwtpostdec; movff " + r + ">TABLAT; tblwt";
  };
  // One pass shifts the three bytes left by one bit, with the number of passes waiting in W. The
  // carry is cleared inside the loop because RLCF and DECF both change it. The branch distance is
  // counted from the branch: five instructions back is the BCF, so the MOVLW that loads the count
  // is not repeated.
  const std::string shl_a = "bcf STATUS, 0, 0; rlcf a, 1, 0; rlcf a + 1, 1, 0; rlcf a + 2, 1, 0; decf WREG, 1, 0; "
                            "OC_BNZ -5";
  // 8 is 2 to the 3rd, so three passes; -4 is a negation and two passes; 10 is no power of two and
  // goes to the library. 0x10000 takes 16 passes and would be 0 if cut to a word; behind FSR0 the
  // count is kept in INDF1, as W holds the index for PLUSW0. Of the quotients by 1, the unsigned
  // one emits nothing and the signed one calls the library. For %= -7 the sign is known
  // beforehand, so sign_fix is used without its leading branch, cut off after the first separator.
  check_rules({
      on("*= 1", 2776, B_ADD, at(a, 0), k(1), kXY),
      on("*= 0", 2776, B_ADD, at(a, 0), k(0), kXY + code_of("clrf a, 0; clrf a + 1, 0; clrf a + 2, 0")),
      on("*= 8", 2776, B_ADD, at(a, 0), k(8), kXY + code_of("movlw 3; " + shl_a)),
      on("banked *= -4: negated and shifted", 2781, B_ADD, at(v, 0), k(-4),
         kXY + code_of("movlw 0; movlb high( v ); negf v, 1; movlb high( v ); comf v + 1, 1, 1; addwfc v + 1, 1, 1; "
                       "movlb high( v ); comf v + 2, 1, 1; addwfc v + 2, 1, 1; movlw 2; movlb high( v ); "
                       "bcf STATUS, 0, 0; rlcf v, 1, 1; rlcf v + 1, 1, 1; rlcf v + 2, 1, 1; decf WREG, 1, 0; OC_BNZ -5")),
      on("*= 10, unsigned", 2796, B_ADD, at(a, 0), k(10),
         kXY + code_of("movlw 10; movwf BARGB2, 0; clrf BARGB2 + 1, 0; clrf BARGB2 + 2, 0; " + copy(3, "a", "AARGB2") +
                       call("FXM2424U") + copy(3, "AARGB5", "a"))),
      on("32-bit FSR0 *= 0x10000, the whole word", 2964, B_ADD, ptr(), k(0x10000),
         kYX + code_of("movlw 16; movwf INDF1, 0; bcf STATUS, 0, 0; rlcf INDF0, 1, 0; movlw 1; rlcf PLUSW0, 1, 0; "
                       "movlw 2; rlcf PLUSW0, 1, 0; movlw 3; rlcf PLUSW0, 1, 0; decf INDF1, 1, 0; OC_BNZ -9")),
      on("unsigned /= 1", 2830, B_ADD, at(a, 0), k(1), kXY),
      on("signed /= 1", 2814, B_ADD, at(a, 0), k(1),
         kXY + code_of("movlw 1; movwf BARGB2, 0; clrf BARGB2 + 1, 0; clrf BARGB2 + 2, 0; " + copy(3, "a", "AARGB2") +
                       call("FXD2424S") + copy(3, "AARGB2", "a"))),
      on("unsigned /= 0", 2830, B_ADD, at(a, 0), k(0), kXY),
      on("unsigned banked /= 16", 2833, B_ADD, at(v, 0), k(16),
         kXY + code_of("movlw 4; movlb high( v ); bcf STATUS, 0, 0; rrcf v + 2, 1, 1; rrcf v + 1, 1, 1; rrcf v, 1, 1; "
                       "decf WREG, 1, 0; OC_BNZ -5")),
      on("signed /= -16", 2814, B_ADD, at(a, 0), k(-16),
         kXY + code_of(b24_240 + copy(3, "a", "AARGB2") + call("FXD2424S") + copy(3, "AARGB2", "a"))),
      on("unsigned /= 0xFFFFF0", 2830, B_ADD, at(a, 0), k(0xFFFFF0),
         kXY + code_of(b24_240 + copy(3, "a", "AARGB2") + call("FXD2424U") + copy(3, "AARGB2", "a"))),
      on("32-bit unsigned program memory /= 0xFFFFFFF0", 3024, B_ADD, ptr(), k(static_cast<int32_t>(0xFFFFFFF0)),
         kYX + code_of(b32_240 + rom32_into_a + call("FXD3232U") + rom32_from("AARGB3"))),
      on("unsigned %= 16", 2866, B_ADD, at(a, 0), k(16),
         kXY + code_of("movlw 15; andwf a, 1, 0; clrf a + 1, 0; clrf a + 2, 0")),
      on("unsigned %= 0xFFFFF0", 2866, B_ADD, at(a, 0), k(0xFFFFF0),
         kXY + code_of(b24_240 + copy(3, "a", "AARGB2") + call("FXD2424U") + copy(3, "REMB2", "a"))),
      on("32-bit unsigned FSR0 %= 0xFFFFFFF0", 3057, B_ADD, ptr(), k(static_cast<int32_t>(0xFFFFFFF0)),
         kYX + code_of(b32_240 +
                       "movff POSTINC0>AARGB3; movff POSTINC0>AARGB3 + 1; movff POSTINC0>AARGB3 + 2; "
                       "movff INDF0>AARGB3 + 3; " + call("FXD3232U") +
                       "movff REMB3 + 3>POSTDEC0; movff REMB3 + 2>POSTDEC0; movff REMB3 + 1>POSTDEC0; "
                       "movff REMB3>INDF0")),
      on("32-bit unsigned program memory %= 0xFFFFFFF0", 3064, B_ADD, ptr(), k(static_cast<int32_t>(0xFFFFFFF0)),
         kYX + code_of(b32_240 + rom32_into_a + call("FXD3232U") + rom32_from("REMB3"))),
      on("signed %= -1", 2846, B_ADD, at(a, 0), k(-1), kXY + code_of("clrf a, 0; clrf a + 1, 0; clrf a + 2, 0")),
      on("signed banked %= -7: negated without a test", 2849, B_ADD, at(v, 0), k(-7),
         kXY + code_of("movlw 249; movwf BARGB2, 0; setf BARGB2 + 1, 0; setf BARGB2 + 2, 0; " + copy(3, "v", "AARGB2") +
                       call("FXD2424S") + sign_fix(3).substr(sign_fix(3).find("; ") + 2) + copy(3, "REMB2", "v"))),
      on("signed FSR0 %= 7, a statement", 2856, B_ADD, ptr(), k(7),
         kYX + code_of("movlw 7; movwf BARGB2, 0; clrf BARGB2 + 1, 0; clrf BARGB2 + 2, 0; "
                       "movff POSTINC0>AARGB2; movff POSTINC0>AARGB2 + 1; movff INDF0>AARGB2 + 2; " +
                       call("FXD2424S") + "movff REMB2 + 2>POSTDEC0; movff REMB2 + 1>POSTDEC0; movff REMB2>INDF0")),
      on("signed FSR0 %= 7 into the parent's banked destination", 2855, B_ADD, ptr(), k(7),
         kYX + code_of("movlw 7; movwf BARGB2, 0; clrf BARGB2 + 1, 0; clrf BARGB2 + 2, 0; "
                       "movff POSTINC0>AARGB2; movff POSTINC0>AARGB2 + 1; movff INDF0>AARGB2 + 2; " +
                       call("FXD2424S") + "movff REMB2 + 2>POSTDEC0; movff REMB2 + 1>POSTDEC0; movff REMB2>INDF0; " +
                       copy(3, "REMB2", "v", 0, 6))),
      on("unsigned program memory %= 16 into the parent's banked destination", 2882, B_ADD, ptr(), k(16),
         kYX + code_of("tblrd; movlw 15; andwf TABLAT, 1, 0; tblwtpostinc; movff TABLAT>v + 6; clrf TABLAT, 0; "
                       "tblwtpostinc; movlb high( v + 7 ); clrf v + 7, 1; clrf TABLAT, 0; tblwtpostinc; "
                       "movlb high( v + 8 ); clrf v + 8, 1")),
  });
}

// The forms translation drops for a variable that is not volatile still compile to nothing.
TEST_F(NonextCwide, DroppedByTranslation) {
  // The expected text is the two markers alone: the code of both sides is still joined, in the
  // usual order, so its effects are kept even though the operation adds no instruction.
  check_rules({
      on("word += 0", 2595, B_ADD, at(a, 0), k(0), kXY),
      on("24-bit += 0", 2716, B_ADD, at(a, 0), k(0), kXY),
      on("24-bit banked |= 0", 2723, B_OR, at(v, 0), k(0), kXY),
      on("32-bit += 0", 2890, B_ADD, at(a, 0), k(0), kXY),
      on("32-bit -= 0", 2925, B_ADD, at(a, 0), k(0), kXY),
      on("32-bit banked *= 1", 2959, B_ADD, at(v, 0), k(1), kXY),
      on("32-bit unsigned /= 1", 3009, B_ADD, at(a, 0), k(1), kXY),
      on("24-bit FSR0 *= 1", 2806, B_ADD, ptr(), k(1), kYX),
  });
}

// The product, quotient or remainder left in the math registers names nothing; a variable
// destination names itself; a remainder through a pointer keeps the parent's destination.
TEST_F(NonextCwide, LibraryRecords) {
  // The parent's record is v+6 here, so offset 2 shows that the destination's own name replaced
  // it. Rule 2772 takes its operand in the registers, the other three the constant 3.
  for (int rule : {2772, 2817, 2869, 3012}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run(rule, B_ADD, at(v, 2), rule == 2772 ? regs() : k(3));
    EXPECT_EQ(r.sym, v);
    EXPECT_EQ(r.offset, 2);
    free_list(r.ilist);
  }
  // The first five rules have a variable as destination and the last three a pointer. In both
  // groups the stale symbol and offset must come back unchanged, which shows that the action wrote
  // neither.
  for (int rule : {2773, 2813, 2845, 2950, 3029, 2782, 2787, 2856}) {
    SCOPED_TRACE(rule);
    attrib_t own = stale();
    own.ilist = nullptr;
    const bool via_pointer = rule == 2782 || rule == 2787 || rule == 2856;
    const attrib_t r = run(rule, B_ADD, via_pointer ? ptr() : at(a, 0), rule == 2856 ? k(3) : at(v, 0), own);
    EXPECT_EQ(r.sym, stale().sym);
    EXPECT_EQ(r.offset, stale().offset);
    free_list(r.ilist);
  }
  // The parent's destination is a+4 instead of the default v+6, so the expected name can't come
  // from run's own filling in. The pointer and the constant name nothing, which leaves the
  // parent's record as the only source.
  for (int rule : {2854, 2855, 3035, 3062}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run(rule, B_ADD, ptr(), k(9), at(a, 4));
    EXPECT_EQ(r.sym, a);
    EXPECT_EQ(r.offset, 4);
    free_list(r.ilist);
  }
}

}  // namespace
