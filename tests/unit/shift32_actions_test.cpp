// 24- and 32-bit shifts and shift assignments, and the complement of 16 to 32 bits: each rule's
// list on hand-made records compared as listing text, and where every literal branch lands.
#include <gtest/gtest.h>

#include <initializer_list>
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

// Joins the lines with a newline after each, the last one included, so the result can be added
// straight onto X and Y. A two-word instruction takes two entries, such as "movff TABLAT" and
// "word2 a".
std::string L(std::initializer_list<const char *> lines) {
  std::string s;
  for (const char *l : lines) s += std::string(l) + "\n";
  return s;
}

// Builds the rows that check_rules runs. Each row pairs a rule number with a lambda that makes
// fresh kid records, runs the rule and returns its record, whose list is then compared with the
// expected text.
class Shift32Actions : public VariablesTest {
 protected:
  // The text that marker("x") and marker("y") list as. Where they stand in an expected string
  // shows the order in which the rule joined its kids' code: Y + X means the count's code runs
  // before the value's.
  const std::string X = "OC_LABEL: x\n", Y = "OC_LABEL: y\n";
  // Kid 0 (marker x) is the value or target, kid 1 (marker y) the count; own is the destination.
  RuleCase rule(const std::string &what, int r, attrib_t x, attrib_t y, attrib_t own, const std::string &expected,
                pcodell_t *p = nullptr) {
    // Most rules work from their records alone and share the default node. The shifts by 8 and 16
    // into a destination read their constant from the tree, so those rows pass a node of their
    // own.
    pcodell_t *n = p != nullptr ? p : node;
    return {what, r,
            [=] {
              // The lambda outlives this call, so it captures by value. Those captures are const
              // inside it, hence the second copies, which can take a marker list made anew for
              // every run.
              attrib_t k0 = x, k1 = y;
              k0.ilist = marker("x");
              k1.ilist = marker("y");
              const attrib_t out = run_rule(r, n, own, {k0, k1});
              // A rule that uses only kid 0 leaves the y marker out of its result, as the rows for
              // 3615 and 3616 show by expecting X without Y. Such a list has no other owner and is
              // released here; one that was joined now belongs to out.
              free_unjoined(out.ilist, {k0.ilist, k1.ilist});  // the one-kid rules
              return out;
            },
            expected};
  }
  // The form for the complements, which have a single operand. Every expected text passed here
  // starts with X, so the kid's list is always part of the result and needs no separate release.
  RuleCase one(const std::string &what, int r, attrib_t x, attrib_t own, const std::string &expected) {
    return {what, r,
            [=] {
              attrib_t k0 = x;
              k0.ilist = marker("x");
              return run_rule(r, node, own, {k0});
            },
            expected};
  }
  // A constant count as a kid record: the number sits in ivalue and every other field is zero, so
  // the record names no symbol or slot.
  static attrib_t count(int k) {
    attrib_t c{};
    c.ivalue = k;
    return c;
  }
  // A right shift whose right child is the byte constant k. Rules 3615 and 3616 take the count
  // from here, and their rows leave the kid 1 record empty but for its marker.
  pcodell_t *shift_by(int k) { return tree(N(I_SHR32, N(I_NOP), K(I_CNST8, CONST_U8, k))); }
};

// Both ends are included, which makes 145 rules. A rule added outside 3520 to 3664 is not covered
// by the two tests that loop over this list until the bounds are moved.
std::vector<int> all_rules() {
  std::vector<int> r;
  for (int i = 3520; i <= 3664; ++i) r.push_back(i);
  return r;
}

// A table entry that still points to brg_post_not_built has no action. EXPECT rather than ASSERT
// lets the loop go on, so one run names every rule that lacks one.
TEST_F(Shift32Actions, EveryRuleHasItsAction) {
  for (int r : all_rules()) EXPECT_NE(_action_2_tbl[r], &brg_post_not_built) << r;
}

// Every literal branch of every rule lands on a record of its list or just past it.
TEST_F(Shift32Actions, LiteralBranchesLandOnRecords) {
  for (int r : all_rules()) {
    if (r == 3615 || r == 3616) continue;  // need their constant node
    SCOPED_TRACE(r);
    // One set of records has to serve every rule, whether it wants a variable, a count or a
    // destination. The value at v and the destination at v + 4 do not overlap even at 32 bits.
    attrib_t x = at(v, 0), y = at(a, 6), own = at(v, 4);
    // For rules that take a constant count. The value 5 avoids 0, 1, 8 and 24, the counts for
    // which ShiftAssignments expects a list without a loop.
    y.ivalue = 5;
    x.ilist = marker("x");
    y.ilist = marker("y");
    const attrib_t out = run_rule(r, node, own, {x, y});
    free_unjoined(out.ilist, {x.ilist, y.ilist});
    // Distances count records from the branch itself, with the second word of a two-word
    // instruction not a target in any of the loops below. In a loop of seven records after OC_BZ,
    // a distance of 8 lands just past the end, which is allowed; a negative target means that no
    // record is there.
    for (const auto &[from, to] : branch_targets(out.ilist)) EXPECT_GE(to, 0) << "branch at " << from;
  }
}

// Left shifts rotate from the lowest byte up and right shifts from the highest down, so the carry
// takes each lost bit into the next byte. Carry is cleared at the top of every pass, which is why
// OC_BNZ goes back to the bcf: in the 24-bit loop, -5 steps over decf and three rlcf. A count of
// zero must skip the loop, since decf would otherwise wrap it to 255.
TEST_F(Shift32Actions, ShiftsIntoADestination) {
  const attrib_t dst = at(v, 4), cnt = at(v, 1);
  // When the value comes through FSR0 or TBLPTR its code runs after the count's, so that the
  // count's code cannot move the pointer. Z from the count has to last until OC_BZ; only
  // instructions that keep the flags, such as movff, movlb and the table reads, may stand between.
  // The shifts by whole bytes need no loop: 0x12345678 right by 16 copies bytes 2 and 3 down and
  // clears the upper two, giving 0x00001234.
  check_rules({
      // Through the routine: the count masked, the source copied, one bit a pass.
      rule("24 bits left, FSR0 source, banked count, banked destination", 3545, {}, cnt, dst,
           Y + X +
               L({"movlb high( v + 1 )", "movf v + 1, 0, 1", "andlw 31", "movff POSTINC0", "word2 v + 4",
                  "movff POSTINC0", "word2 v + 5", "movff POSTINC0", "word2 v + 6", "OC_BZ 8",
                  "movlb high( v + 4 )", "bcf STATUS, 0, 0", "rlcf v + 4, 1, 1", "rlcf v + 5, 1, 1",
                  "rlcf v + 6, 1, 1", "decf WREG, 1, 0", "OC_BNZ -5"})),
      rule("32 bits right, program memory, banked count, access destination", 3627, {}, cnt, at(a, 0),
           Y + X +
               L({"movlb high( v + 1 )", "movf v + 1, 0, 1", "andlw 31", "tblrdpostinc", "movff TABLAT",
                  "word2 a", "tblrdpostinc", "movff TABLAT", "word2 a + 1", "tblrdpostinc", "movff TABLAT",
                  "word2 a + 2", "tblrdpostinc", "movff TABLAT", "word2 a + 3", "OC_BZ 8",
                  "bcf STATUS, 0, 0", "rrcf a + 3, 1, 0", "rrcf a + 2, 1, 0", "rrcf a + 1, 1, 0", "rrcf a, 1, 0",
                  "decf WREG, 1, 0", "OC_BNZ -6"})),
      // A count in a frame slot: the whole byte, a loop of the action's own.
      rule("24 bits left, FSR0 source, slot count, banked destination", 3547, {}, in_slot(3), dst,
           Y + X +
               L({"movff POSTINC0", "word2 v + 4", "movff POSTINC0", "word2 v + 5", "movff POSTINC0",
                  "word2 v + 6", "movf 3, 0, 0", "movlb high( v + 4 )", "OC_BZ 7", "bcf STATUS, 0, 0",
                  "rlcf v + 4, 1, 1", "rlcf v + 5, 1, 1", "rlcf v + 6, 1, 1", "decf WREG, 0, 0",
                  "OC_BNZ -5"})),
      rule("32 bits right, program memory, slot count, access destination", 3629, {}, in_slot(3), at(a, 0),
           Y + X +
               L({"tblrdpostinc", "movff TABLAT", "word2 a", "tblrdpostinc", "movff TABLAT", "word2 a + 1",
                  "tblrdpostinc", "movff TABLAT", "word2 a + 2", "tblrdpostinc", "movff TABLAT", "word2 a + 3",
                  "movf 3, 0, 0", "OC_BZ 8", "bcf STATUS, 0, 0", "rrcf a + 3, 1, 0", "rrcf a + 2, 1, 0",
                  "rrcf a + 1, 1, 0", "rrcf a, 1, 0", "decf WREG, 0, 0", "OC_BNZ -6"})),
      // The count is loaded before the table reads, which keep the flags.
      rule("32 bits left, program memory, access count", 3606, {}, at(a, 6), at(a, 0),
           Y + X +
               L({"movf a + 6, 0, 0", "tblrdpostinc", "movff TABLAT", "word2 a", "tblrdpostinc", "movff TABLAT",
                  "word2 a + 1", "tblrdpostinc", "movff TABLAT", "word2 a + 2", "tblrd", "movff TABLAT",
                  "word2 a + 3", "OC_BZ 8", "bcf STATUS, 0, 0", "rlcf a, 1, 0", "rlcf a + 1, 1, 0",
                  "rlcf a + 2, 1, 0", "rlcf a + 3, 1, 0", "decf WREG, 1, 0", "OC_BNZ -6"})),
      rule("right by 16 into access RAM", 3615, at(v, 0), {}, at(a, 0),
           X + L({"movff v + 2", "word2 a", "movff v + 3", "word2 a + 1", "movlb high( a )", "clrf a + 2, 0",
                  "clrf a + 3, 0"}),
           shift_by(16)),
      rule("right by 8 into access RAM", 3616, at(v, 0), {}, at(a, 0),
           X + L({"movff v + 1", "word2 a", "movff v + 2", "word2 a + 1", "movff v + 3", "word2 a + 2",
                  "movlb high( a )", "clrf a + 3, 0"}),
           shift_by(8)),
  });
}

// The two rules have fixed byte moves that fit one count each, so the other's constant must stop
// the compiler rather than give a wrong result. EXPECT_DEATH runs the call in a child process,
// which leaves this one able to go on.
TEST_F(Shift32Actions, ByteShiftsCheckTheirConstant) {
  EXPECT_DEATH(run_rule(3615, shift_by(8), at(a, 0), {at(v, 0), {}}), kDeath);
  EXPECT_DEATH(run_rule(3616, shift_by(16), at(a, 0), {at(v, 0), {}}), kDeath);
}

// The target is both source and destination here, so the order of byte moves matters. Left by 8
// copies from the top down, v + 2 to v + 3 first, and right by 8 from the bottom up; the reverse
// order would overwrite bytes not yet moved.
TEST_F(Shift32Actions, ShiftAssignments) {
  // With the count in W the object's code comes first, so W is still intact when andlw masks it.
  // Counts of 0 and 24 on a 24-bit object add nothing to the kids' code. Through FSR0 the count
  // moves to INDF1, because W is needed as the index for PLUSW0; movlw leaves the carry alone
  // between the rotations. The moves by 8 hold one byte in W and one in PRODL + 1, and three
  // increments are undone by subfsr 0, 3 or three tblrdpostdec.
  check_rules({
      rule("object by W", 3572, at(v, 0), {}, {},
           X + Y +
               L({"andlw 31", "OC_BZ 8", "movlb high( v )", "bcf STATUS, 0, 0", "rlcf v, 1, 1",
                  "rlcf v + 1, 1, 1", "rlcf v + 2, 1, 1", "decf WREG, 1, 0", "OC_BNZ -5"})),
      rule("object by 0", 3633, at(a, 0), count(0), {}, X + Y),
      rule("object by the width", 3571, at(a, 0), count(24), {}, X + Y),
      rule("object by 1", 3573, at(v, 0), count(1), {},
           X + Y + L({"movlb high( v )", "bcf STATUS, 0, 0", "rlcf v, 1, 1", "rlcf v + 1, 1, 1", "rlcf v + 2, 1, 1"})),
      rule("object by 8: bytes moved", 3635, at(v, 0), count(8), {},
           X + Y + L({"movff v + 2", "word2 v + 3", "movff v + 1", "word2 v + 2", "movff v", "word2 v + 1",
                      "movlb high( v )", "clrf v, 1"})),
      rule("FSR0 by an access count", 3574, {}, at(a, 6), {},
           Y + X +
               L({"movf a + 6, 0, 0", "andlw 31", "OC_BZ 10", "movwf INDF1, 0", "bcf STATUS, 0, 0",
                  "rlcf INDF0, 1, 0", "movlw 1", "rlcf PLUSW0, 1, 0", "movlw 2", "rlcf PLUSW0, 1, 0",
                  "decf INDF1, 1, 0", "OC_BNZ -7"})),
      // By 8 through a pointer the pointer comes back to the value's first byte.
      rule("24 bits through FSR0 by 8", 3577, {}, count(8), {},
           Y + X + L({"movf INDF0, 0, 0", "clrf POSTINC0, 0", "movff INDF0", "word2 PRODL + 1", "movwf POSTINC0, 0",
                      "movff PRODL + 1", "word2 POSTINC0", "subfsr 0, 3"})),
      rule("32 bits through FSR0 by 8", 3638, {}, count(8), {},
           Y + X + L({"movf INDF0, 0, 0", "clrf POSTINC0, 0", "movff INDF0", "word2 PRODL + 1", "movwf POSTINC0, 0",
                      "movf INDF0, 0, 0", "movff PRODL + 1", "word2 POSTINC0", "movwf INDF0, 0", "subfsr 0, 3"})),
      rule("32 bits in program memory by 8", 3642, {}, count(8), {},
           Y + X + L({"tblrd", "movf TABLAT, 0, 0", "clrf TABLAT, 0", "tblwtpostinc", "tblrd", "movff TABLAT",
                      "word2 PRODL + 1", "movwf TABLAT, 0", "tblwtpostinc", "tblrd", "movf TABLAT, 0, 0",
                      "movff PRODL + 1", "word2 TABLAT", "tblwtpostinc", "movwf TABLAT, 0", "tblwt",
                      "tblrdpostdec", "tblrdpostdec", "tblrdpostdec"})),
      rule("right by 8 in place, banked", 3646, at(v, 0), {}, {},
           X + L({"movlb high( v )", "movff v + 1", "word2 v", "movff v + 2", "word2 v + 1", "movff v + 3",
                  "word2 v + 2", "clrf v + 3, 1"})),
      rule("right by 8 in place, access", 3647, at(a, 0), {}, {},
           X + L({"movff a + 1", "word2 a", "movff a + 2", "word2 a + 1", "movff a + 3", "word2 a + 2",
                  "clrf a + 3, 0"})),
  });
}

// The loops of the action's own through FSR0 and TBLPTR, each leaving the pointer on byte 0.
TEST_F(Shift32Actions, PointerLoops) {
  // A frame slot is listed by its bare number, so this count shows up as "movf 2, 0, 0" with no
  // bank selection before it.
  const attrib_t slot = in_slot(2);
  // The pointer must be in the same place at the start of every pass. In 3576 it goes 0, 1, 2, 1,
  // 0, the last step being a movf that is there only to move it; its effect on Z does not matter
  // because decf follows. The right shifts 3588, 3592 and 3655 idle on a middle byte instead, so a
  // zero count branches to the closing step back, not past it: OC_BZ 8 in 3588 lands on the final
  // movf. In 3588 the first pointer step precedes the count's load, as movf would spoil its Z.
  check_rules({
      rule("3576", 3576, {}, slot, {},
           Y + X + L({"movf 2, 0, 0", "OC_BZ 8", "bcf STATUS, 0, 0", "rlcf POSTINC0, 1, 0",
                      "rlcf POSTINC0, 1, 0", "rlcf POSTDEC0, 1, 0", "movf POSTDEC0, 1, 0", "decf WREG, 1, 0",
                      "OC_BNZ -6"})),
      rule("3588", 3588, {}, slot, {},
           Y + X + L({"movf POSTINC0, 1, 0", "movf 2, 0, 0", "OC_BZ 8", "bcf STATUS, 0, 0",
                      "rrcf PREINC0, 1, 0", "movf POSTDEC0, 1, 0", "rrcf POSTDEC0, 1, 0", "rrcf POSTINC0, 1, 0",
                      "decf WREG, 1, 0", "OC_BNZ -6", "movf POSTDEC0, 1, 0"})),
      rule("3637", 3637, {}, at(v, 3), {},
           Y + X + L({"movlb high( v + 3 )", "movf v + 3, 0, 1", "movwf INDF1, 0", "OC_BZ 11",
                      "bcf STATUS, 0, 0", "rlcf INDF0, 1, 0", "movlw 1", "rlcf PLUSW0, 1, 0", "movlw 2",
                      "rlcf PLUSW0, 1, 0", "movlw 3", "rlcf PLUSW0, 1, 0", "decf INDF1, 1, 0", "OC_BNZ -9"})),
      rule("3651", 3651, {}, slot, {},
           Y + X + L({"movf 2, 0, 0", "movwf PRODL, 0", "OC_BZ 11", "bcf STATUS, 0, 0", "movlw 3",
                      "rrcf PLUSW0, 1, 0", "movlw 2", "rrcf PLUSW0, 1, 0", "movlw 1", "rrcf PLUSW0, 1, 0",
                      "rrcf INDF0, 1, 0", "decf PRODL, 1, 0", "OC_BNZ -9"})),
      rule("3580", 3580, {}, slot, {},
           Y + X + L({"movf 2, 0, 0", "OC_BZ 14", "bcf STATUS, 0, 0", "tblrd", "rlcf TABLAT, 1, 0",
                      "tblwtpostinc", "tblrd", "rlcf TABLAT, 1, 0", "tblwtpostinc", "tblrd", "rlcf TABLAT, 1, 0",
                      "tblwtpostdec", "tblrdpostdec", "decf WREG, 1, 0", "OC_BNZ -12"})),
      rule("3639", 3639, {}, at(a, 6), {},
           Y + X + L({"movf a + 6, 0, 0", "OC_BZ 18", "bcf STATUS, 0, 0", "tblrd", "rlcf TABLAT, 1, 0",
                      "tblwtpostinc", "tblrd", "rlcf TABLAT, 1, 0", "tblwtpostinc", "tblrd", "rlcf TABLAT, 1, 0",
                      "tblwtpostinc", "tblrd", "rlcf TABLAT, 1, 0", "tblwtpostdec", "tblrdpostdec", "tblrdpostdec",
                      "decf WREG, 1, 0", "OC_BNZ -16"})),
      rule("3592", 3592, {}, slot, {},
           Y + X + L({"movf 2, 0, 0", "tblrdpostinc", "OC_BZ 13", "bcf STATUS, 0, 0", "tblrdpreinc",
                      "rrcf TABLAT, 1, 0", "tblwtpostdec", "tblrd", "rrcf TABLAT, 1, 0", "tblwtpostdec", "tblrd",
                      "rrcf TABLAT, 1, 0", "tblwtpostinc", "decf WREG, 1, 0", "OC_BNZ -11", "tblrdpostdec"})),
      rule("3655", 3655, {}, slot, {},
           Y + X + L({"tblrdpostinc", "tblrdpostinc", "movf 2, 0, 0", "OC_BZ 17", "bcf STATUS, 0, 0",
                      "tblrdpreinc", "rrcf TABLAT, 1, 0", "tblwtpostdec", "tblrd", "rrcf TABLAT, 1, 0",
                      "tblwtpostdec", "tblrd", "rrcf TABLAT, 1, 0", "tblwtpostdec", "tblrd", "rrcf TABLAT, 1, 0",
                      "tblwtpostinc", "tblrdpostinc", "decf WREG, 1, 0", "OC_BNZ -15", "tblrdpostdec",
                      "tblrdpostdec"})),
  });
}

// In place, comf writes back to the byte; otherwise each byte passes through W. Rule 3525 chooses
// by comparing the slots: 6 onto 6 is done in place, 255 onto 6 goes through W. Rows with an empty
// own record leave the low byte's complement in W.
TEST_F(Shift32Actions, Complements) {
  const attrib_t dst = at(v, 4), frame = in_slot(6);
  // An extended byte has its high half worked out, not read. A zero high byte complements to 255,
  // hence setf, and a carry as bit 8 then clears bit 0 of it. For a signed byte W still holds the
  // original: 5 gives 250 and 255, while -1 gives 0 and 0. The stack form pops the high byte
  // first, so slot 7 is written before slot 6. Banked to banked selects a bank before every
  // access, as source and destination may lie in different ones.
  check_rules({
      one("16 bits in place, banked", 3521, at(v, 4), dst, X + L({"movlb high( v + 4 )", "comf v + 4, 1, 1", "comf v + 5, 1, 1"})),
      one("16 bits in place, slots", 3524, in_slot(6), frame, X + L({"comf 6, 1, 0", "comf 7, 1, 0"})),
      one("low byte, banked", 3523, at(v, 0), {}, X + L({"movlb high( v )", "comf v, 0, 1"})),
      one("low byte, slot", 3537, in_slot(2), {}, X + L({"comf 2, 0, 0"})),
      one("same slots", 3525, in_slot(6), frame, X + L({"comf 6, 1, 0", "comf 7, 1, 0"})),
      one("other slots", 3525, in_slot(255), frame, X + L({"comf 255, 0, 0", "movwf 6, 0", "comf 0, 0, 0", "movwf 7, 0"})),
      one("PRODH:PRODL", 3526, at(PRODLsym, 0), frame,
          X + L({"comf PRODL, 0, 0", "movwf 6, 0", "comf PRODL + 1, 0, 0", "movwf 7, 0"})),
      one("banked into slots", 3528, at(v, 0), frame,
          X + L({"movlb high( v )", "comf v, 0, 1", "movwf 6, 0", "comf v + 1, 0, 1", "movwf 7, 0"})),
      one("popped off the stack", 3529, {}, frame,
          X + L({"subfsr 1, 1", "comf POSTDEC1, 0, 0", "movwf 7, 0", "comf INDF1, 0, 0", "movwf 6, 0"})),
      one("through FSR0", 3530, {}, frame,
          X + L({"comf POSTINC0, 0, 0", "movwf 6, 0", "comf POSTDEC0, 0, 0", "movwf 7, 0"})),
      one("program memory", 3531, {}, frame,
          X + L({"tblrdpostinc", "comf TABLAT, 0, 0", "movwf 6, 0", "tblrdpostdec", "comf TABLAT, 0, 0",
                 "movwf 7, 0"})),
      one("zero-extended byte", 3532, {}, frame, X + L({"movwf 6, 0", "comf 6, 1, 0", "setf 7, 0"})),
      one("byte and carry", 3533, {}, frame,
          X + L({"movwf 6, 0", "comf 6, 1, 0", "setf 7, 0", "OC_BTFBC STATUS+0, 0, 0 --> 2", "bcf 7, 0, 0"})),
      one("sign-extended byte", 3534, {}, frame,
          X + L({"movwf 6, 0", "comf 6, 1, 0", "clrf 7, 0", "OC_BTFBS WREG+0, 7, 0 --> 2", "setf 7, 0"})),
      one("slots into banked RAM", 3536, in_slot(2), dst,
          X + L({"movlb high( v + 4 )", "comf 2, 0, 0", "movwf v + 4, 1", "comf 3, 0, 0", "movwf v + 5, 1"})),
      one("24 bits in place, access", 3594, at(a, 0), at(a, 0), X + L({"comf a, 1, 0", "comf a + 1, 1, 0", "comf a + 2, 1, 0"})),
      one("32 bits, banked to banked", 3659, at(v, 0), dst,
          X + L({"movlb high( v )", "comf v, 0, 1", "movlb high( v + 4 )", "movwf v + 4, 1", "movlb high( v + 1 )",
                 "comf v + 1, 0, 1", "movlb high( v + 5 )", "movwf v + 5, 1", "movlb high( v + 2 )",
                 "comf v + 2, 0, 1", "movlb high( v + 6 )", "movwf v + 6, 1", "movlb high( v + 3 )",
                 "comf v + 3, 0, 1", "movlb high( v + 7 )", "movwf v + 7, 1"})),
      one("32 bits from program memory", 3664, {}, dst,
          X + L({"movlb high( v + 4 )", "tblrdpostinc", "comf TABLAT, 0, 0", "movwf v + 4, 1", "tblrdpostinc",
                 "comf TABLAT, 0, 0", "movwf v + 5, 1", "tblrdpostinc", "comf TABLAT, 0, 0", "movwf v + 6, 1",
                 "tblrd", "comf TABLAT, 0, 0", "movwf v + 7, 1"})),
  });
}

}  // namespace
