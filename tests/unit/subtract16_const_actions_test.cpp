// 16-bit subtraction with a constant, a value in W or a stacked value as one operand: each
// rule's action on hand-filled records compared as listing text. Operand lists are markers
// "x" (operand 1) and "y" (operand 2), so the listings show the join order too.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// The operand records carry these labels in place of real operand code, so a listing shows where a
// rule put each operand's code without any instructions of its own.
const std::string kX = "OC_LABEL: x\n";
const std::string kY = "OC_LABEL: y\n";
// Built from kX and kY, which must stay defined above it: objects at namespace scope in one file
// are initialised in the order of their definitions.
const std::string kXY = kX + kY;
// The expected prefix where the right operand's code has to run before the left one's, which for
// most such rows means that the left value sits in W, PROD or a pointer that the other code could
// overwrite.
const std::string kYX = kY + kX;
// The low byte of the stacked word into W; FSR1 down onto its high byte and that byte into W.
const std::string kLow = "movlw 254\nmovf PLUSW1, 0, 0\n";
// Together with kLow this reads a word whose low byte is at FSR1-2 and high byte at FSR1-1. SUBFSR
// steps down onto the high byte and POSTDEC1 reads it and steps again, so FSR1 ends on the low
// byte, two lower than before. MOVF changes only Z and N, so the borrow of the low-byte
// subtraction is still in the carry for the high byte.
const std::string kHigh = "subfsr 1, 1\nmovf POSTDEC1, 0, 0\n";

// Fixture that turns one table row into a runnable case. The builders `two` and `one` store a
// closure that marks the operand records and runs the rule on a new subtraction node; check_rules
// then sets the listing against the expected text. The closures call a member function and so hold
// `this`: they must run while the fixture is alive.
class Sub16Special : public VariablesTest {
 protected:
  // 0x1234 splits into 0x34 = 52 and 0x12 = 18. The bytes differ, so a listing with low and high
  // swapped cannot match.
  const attrib_t k = gconst(INT_CONST, 0x1234);  // MOVLW 52 and 18
  // The record names no place. The rule number alone decides whether the listing takes the value
  // from W, TABLAT, FSR0 or the stack, which is why one row can pass this record for both
  // operands.
  const attrib_t w = code(nullptr);  // W, a pointer's code or a stacked word
  attrib_t prod = {};                // PROD, set up with the register symbols

  void SetUp() override {
    VariablesTest::SetUp();
    // This has to come after the base SetUp and cannot be a member initialiser, because members
    // are initialised before SetUp runs and PRODLsym would be read too early.
    prod = at(PRODLsym, 0);
  }

  // The subtraction node, its literal leaf `one` on the right.
  pcodell_t *sub(int one = 1) { return tree(N(I_SUB16, N(I_NOP), K(I_CNST16, CONST_U16, one))); }
  // Here x is the minuend and y the subtrahend, whatever places they name; r is the destination
  // record. Nothing runs when the row is built: the rule is applied only when the closure is
  // called.
  RuleCase two(const char *what, int rule, attrib_t r, attrib_t x, attrib_t y, const std::string &expected) {
    return {what, rule,
            [=] {
              // The captured records are const inside the closure, so copies take the markers. A
              // second run therefore starts from the same records and gets new marker lists.
              attrib_t l = x, m = y;
              l.ilist = marker("x");
              m.ilist = marker("y");
              // The records go in operand order, left then right. The node is built anew for each
              // run, with the literal leaf at its default of 1, which these rules do not get a
              // record for.
              return run_rule(rule, sub(), r, {l, m});
            },
            expected};
  }
  // A rule with the literal leaf: the minuend's record alone.
  RuleCase one(const char *what, int rule, attrib_t r, attrib_t x, const std::string &expected) {
    // The constant 1 has no record here; the rule finds it in the node's right leaf, so only one
    // marker can appear in the listing.
    return {what, rule,
            [=] {
              attrib_t l = x;
              l.ilist = marker("x");
              return run_rule(rule, sub(), r, {l});
            },
            expected};
  }
};

// K1 to K3 work on the destination the operand's code has filled; K4 to K6 read the operand.
TEST_F(Sub16Special, ConstantMembers) {
  // Low and high bytes are neighbours: slot 3 is bytes 3 and 4, slot 5 bytes 5 and 6. Sources and
  // separate destinations do not overlap, so storing the low result cannot spoil the high byte
  // still to be read. Operands on `a` are listed with a last digit of 0; those on `v` need MOVLB
  // first and end in 1.
  const attrib_t r5 = in_slot(5), a4 = at(a, 4), v4 = at(v, 4), s3 = in_slot(3), a2 = at(a, 2), v2 = at(v, 2);
  // SUBWF and SUBWFB take W from the register, SUBLW and SUBFWB take the register from W, and the
  // carry is clear after a borrow. For 0x1234 - 0x0150, SUBLW gives 0x34 - 0x50 = 0xE4 with a
  // borrow, then SUBFWB gives 0x12 - 0x01 - 1 = 0x10: 0x10E4. The MOVWF and MOVLW between them
  // leave the carry alone. DECF sets it too, so minus 1 needs only a SUBWFB with W = 0: 0x0100
  // becomes 0xFF with a borrow, then 0x00. SUBFWB as the first step needs BSF STATUS, 0, as it
  // would otherwise subtract a stale borrow.
  check_rules({
      two("minus c in place, access", 1048, a4, a4, k,
          kYX + "movlw 52\nsubwf a + 4, 1, 0\nmovlw 18\nsubwfb a + 5, 1, 0\n"),
      one("minus 1 in place, access", 1049, a4, a4, kX + "decf a + 4, 1, 0\nmovlw 0\nsubwfb a + 5, 1, 0\n"),
      one("minus 1 in place, banked", 1050, v4, v4,
          kX + "movlb high( v + 4 )\ndecf v + 4, 1, 1\nmovlw 0\nsubwfb v + 5, 1, 1\n"),
      two("minus c in place, banked", 1051, v4, v4, k,
          kYX + "movlb high( v + 4 )\nmovlw 52\nsubwf v + 4, 1, 1\nmovlw 18\nsubwfb v + 5, 1, 1\n"),
      two("c minus, in place, access", 1052, a4, k, a4,
          kYX + "movlw 52\nbsf STATUS, 0, 0\nsubfwb a + 4, 1, 0\nmovlw 18\nsubfwb a + 5, 1, 0\n"),
      two("c minus, in place, banked", 1053, v4, k, v4,
          kYX + "movlb high( v + 4 )\nmovlw 52\nbsf STATUS, 0, 0\nsubfwb v + 4, 1, 1\nmovlw 18\nsubfwb v + 5, 1, 1\n"),
      two("slot minus c", 1067, r5, s3, k,
          kXY + "movlw 52\nsubwf 3, 0, 0\nmovwf 5, 0\nmovlw 18\nsubwfb 4, 0, 0\nmovwf 6, 0\n"),
      two("c minus slot", 1068, r5, k, s3,
          kXY + "movf 3, 0, 0\nsublw 52\nmovwf 5, 0\nmovlw 18\nsubfwb 4, 0, 0\nmovwf 6, 0\n"),
      one("slot minus 1", 1069, r5, s3, kX + "decf 3, 0, 0\nmovwf 5, 0\nmovlw 0\nsubwfb 4, 0, 0\nmovwf 6, 0\n"),
      two("access minus c", 1085, r5, a2, k,
          kXY + "movlw 52\nsubwf a + 2, 0, 0\nmovwf 5, 0\nmovlw 18\nsubwfb a + 3, 0, 0\nmovwf 6, 0\n"),
      two("c minus access", 1086, r5, k, a2,
          kXY + "movf a + 2, 0, 0\nsublw 52\nmovwf 5, 0\nmovlw 18\nsubfwb a + 3, 0, 0\nmovwf 6, 0\n"),
      one("access minus 1", 1087, r5, a2,
          kX + "decf a + 2, 0, 0\nmovwf 5, 0\nmovlw 0\nsubwfb a + 3, 0, 0\nmovwf 6, 0\n"),
      two("banked minus c", 1101, r5, v2, k,
          kXY + "movlb high( v + 2 )\nmovlw 52\nsubwf v + 2, 0, 1\nmovwf 5, 0\nmovlw 18\nsubwfb v + 3, 0, 1\n"
                "movwf 6, 0\n"),
      two("c minus banked", 1102, r5, k, v2,
          kXY + "movlb high( v + 2 )\nmovf v + 2, 0, 1\nsublw 52\nmovwf 5, 0\nmovlw 18\nsubfwb v + 3, 0, 1\n"
                "movwf 6, 0\n"),
      one("banked minus 1", 1103, r5, v2,
          kX + "movlb high( v + 2 )\ndecf v + 2, 0, 1\nmovwf 5, 0\nmovlw 0\nsubwfb v + 3, 0, 1\nmovwf 6, 0\n"),
      two("PROD minus c: PROD's code last", 1121, r5, prod, k,
          kYX + "movlw 52\nsubwf PRODL, 0, 0\nmovwf 5, 0\nmovlw 18\nsubwfb PRODL + 1, 0, 0\nmovwf 6, 0\n"),
      two("c minus PROD", 1122, r5, k, prod,
          kXY + "movf PRODL, 0, 0\nsublw 52\nmovwf 5, 0\nmovlw 18\nsubfwb PRODL + 1, 0, 0\nmovwf 6, 0\n"),
      one("PROD minus 1", 1123, r5, prod,
          kX + "decf PRODL, 0, 0\nmovwf 5, 0\nmovlw 0\nsubwfb PRODL + 1, 0, 0\nmovwf 6, 0\n"),
      two("program memory minus c: up and back", 1124, r5, w, k,
          kYX + "movlw 52\ntblrdpostinc\nsubwf TABLAT, 0, 0\nmovwf 5, 0\nmovlw 18\ntblrdpostdec\n"
                "subwfb TABLAT, 0, 0\nmovwf 6, 0\n"),
      two("c minus program memory", 1125, r5, k, w,
          kXY + "tblrdpostinc\nmovf TABLAT, 0, 0\nsublw 52\nmovwf 5, 0\nmovlw 18\ntblrdpostdec\n"
                "subfwb TABLAT, 0, 0\nmovwf 6, 0\n"),
      one("program memory minus 1", 1126, r5, w,
          kX + "tblrdpostinc\ndecf TABLAT, 0, 0\nmovwf 5, 0\nmovlw 0\ntblrdpostdec\nsubwfb TABLAT, 0, 0\n"
               "movwf 6, 0\n"),
      two("through FSR0 minus c: up and back", 1127, r5, w, k,
          kYX + "movlw 52\nsubwf POSTINC0, 0, 0\nmovwf 5, 0\nmovlw 18\nsubwfb POSTDEC0, 0, 0\nmovwf 6, 0\n"),
      two("c minus through FSR0", 1128, r5, k, w,
          kXY + "movf POSTINC0, 0, 0\nsublw 52\nmovwf 5, 0\nmovlw 18\nsubfwb POSTDEC0, 0, 0\nmovwf 6, 0\n"),
      one("through FSR0 minus 1", 1129, r5, w,
          kX + "decf POSTINC0, 0, 0\nmovwf 5, 0\nmovlw 0\nsubwfb POSTDEC0, 0, 0\nmovwf 6, 0\n"),
      two("slot minus c into access", 1143, a4, s3, k,
          kXY + "movlw 52\nsubwf 3, 0, 0\nmovwf a + 4, 0\nmovlw 18\nsubwfb 4, 0, 0\nmovwf a + 5, 0\n"),
      two("c minus slot into access", 1144, a4, k, s3,
          kXY + "movf 3, 0, 0\nsublw 52\nmovwf a + 4, 0\nmovlw 18\nsubfwb 4, 0, 0\nmovwf a + 5, 0\n"),
      one("slot minus 1 into access", 1145, a4, s3,
          kX + "decf 3, 0, 0\nmovwf a + 4, 0\nmovlw 0\nsubwfb 4, 0, 0\nmovwf a + 5, 0\n"),
      two("slot minus c into banked", 1163, v4, s3, k,
          kXY + "movlb high( v + 4 )\nmovlw 52\nsubwf 3, 0, 0\nmovwf v + 4, 1\nmovlw 18\nsubwfb 4, 0, 0\n"
                "movwf v + 5, 1\n"),
      two("c minus slot into banked", 1164, v4, k, s3,
          kXY + "movlb high( v + 4 )\nmovf 3, 0, 0\nsublw 52\nmovwf v + 4, 1\nmovlw 18\nsubfwb 4, 0, 0\n"
                "movwf v + 5, 1\n"),
      one("slot minus 1 into banked", 1165, v4, s3,
          kX + "movlb high( v + 4 )\ndecf 3, 0, 0\nmovwf v + 4, 1\nmovlw 0\nsubwfb 4, 0, 0\nmovwf v + 5, 1\n"),
  });
}

// Only a frame-slot minuend that is the destination slot is subtracted in place; a constant
// minuend has no such form. A constant of 0 is loaded like any other; an address gives the
// low and high bytes of its relocation.
TEST_F(Sub16Special, ConstantEdges) {
  // The in-place rows show the middle digit turning to 1, which writes the result back to the
  // register and drops the MOVWF. With a constant minuend the result comes out in W, so the MOVWF
  // stays even when source and destination are the same slot; storing byte 3 is harmless there, as
  // only byte 4 is still to be read. For minus 0 the SUBWF still matters: it sets the carry that
  // the SUBWFB reads.
  check_rules({
      two("in place", 1067, in_slot(3), in_slot(3), k, kXY + "movlw 52\nsubwf 3, 1, 0\nmovlw 18\nsubwfb 4, 1, 0\n"),
      one("minus 1 in place", 1069, in_slot(3), in_slot(3), kX + "decf 3, 1, 0\nmovlw 0\nsubwfb 4, 1, 0\n"),
      two("c minus the destination slot", 1068, in_slot(3), k, in_slot(3),
          kXY + "movf 3, 0, 0\nsublw 52\nmovwf 3, 0\nmovlw 18\nsubfwb 4, 0, 0\nmovwf 4, 0\n"),
      two("minus 0", 1085, in_slot(5), at(a, 2), gconst(INT_CONST, 0),
          kXY + "movlw 0\nsubwf a + 2, 0, 0\nmovwf 5, 0\nmovlw 0\nsubwfb a + 3, 0, 0\nmovwf 6, 0\n"),
      two("address minus slot", 1068, in_slot(5), address(v, 1), in_slot(3),
          kXY + "movf 3, 0, 0\nsublw v + 1\nmovwf 5, 0\nmovlw high( v + 1 )\nsubfwb 4, 0, 0\nmovwf 6, 0\n"),
  });
}

// The checks stop the compiler before anything is emitted: a float constant on the side the
// rule checks, a literal leaf other than 1. The in-place rules leave floats to the literal loader.
TEST_F(Sub16Special, ConstantChecks) {
  // The same float record is tried as subtrahend and as minuend, since the rules differ in which
  // operand holds the constant.
  const attrib_t f = gconst(FLOAT_CONST, 0x3F800000);
  // EXPECT_DEATH runs the statement in a child process, so the stop does not end the test and the
  // next line starts with the fixture unharmed.
  EXPECT_DEATH(run_rule(1067, sub(), in_slot(5), {in_slot(3), f}), kDeath);
  EXPECT_DEATH(run_rule(1125, sub(), in_slot(5), {f, w}), kDeath);
  // The in-place rules must die as well, though by another path: the stop comes when the constant
  // is loaded.
  EXPECT_DEATH(run_rule(1048, sub(), at(a, 4), {at(a, 4), f}), kDeath);
  EXPECT_DEATH(run_rule(1053, sub(), at(v, 4), {f, at(v, 4)}), kDeath);
  EXPECT_DEATH(run_rule(1049, sub(2), at(a, 4), {at(a, 4)}), kDeath);
  // 0x101 has a low byte of 1, so this stops only if the whole literal is compared; a check of the
  // low byte alone would let it pass.
  EXPECT_DEATH(run_rule(1069, sub(0x101), in_slot(5), {in_slot(3)}), kDeath);
}

// WZ1 and WZ2 for a zero high byte; WC1 and WC2 turn the carry into a byte in the result's
// high byte first. The W value's code comes last.
TEST_F(Sub16Special, WMembers) {
  // The same places as in ConstantMembers, so the two tables can be read side by side.
  const attrib_t r5 = in_slot(5), a4 = at(a, 4), v4 = at(v, 4), s3 = in_slot(3), a2 = at(a, 2), v2 = at(v, 2);
  // With a carry, W is the low byte and the carry is bit 8. CLRF leaves the carry alone and RLCF
  // moves it into bit 0 of the cleared byte, leaving the carry clear; a SUBFWB as the first
  // subtraction therefore needs its BSF after the RLCF. For 0x0200 minus W = 0x34 with the carry
  // set, the result's high byte becomes 1, the low byte is 0x00 - 0x34 = 0xCC with a borrow, and
  // the high byte is 0x02 - 1 - 1 = 0: 0x00CC. W's code must come last, since the other operand's
  // code could change W or the carry.
  check_rules({
      two("slot minus W", 1070, r5, s3, w, kXY + "subwf 3, 0, 0\nmovwf 5, 0\nmovlw 0\nsubwfb 4, 0, 0\nmovwf 6, 0\n"),
      two("W minus slot", 1071, r5, w, s3,
          kYX + "bsf STATUS, 0, 0\nsubfwb 3, 0, 0\nmovwf 5, 0\nmovlw 0\nsubfwb 4, 0, 0\nmovwf 6, 0\n"),
      two("slot minus W and carry", 1072, r5, s3, w,
          kXY + "clrf 6, 0\nrlcf 6, 1, 0\nsubwf 3, 0, 0\nmovwf 5, 0\nmovf 4, 0, 0\nsubfwb 6, 1, 0\n"),
      two("W and carry minus slot", 1073, r5, w, s3,
          kYX + "clrf 6, 0\nrlcf 6, 1, 0\nbsf STATUS, 0, 0\nsubfwb 3, 0, 0\nmovwf 5, 0\nmovf 4, 0, 0\n"
                "subwfb 6, 1, 0\n"),
      two("access minus W", 1088, r5, a2, w,
          kXY + "subwf a + 2, 0, 0\nmovwf 5, 0\nmovlw 0\nsubwfb a + 3, 0, 0\nmovwf 6, 0\n"),
      two("W minus access", 1089, r5, w, a2,
          kYX + "bsf STATUS, 0, 0\nsubfwb a + 2, 0, 0\nmovwf 5, 0\nmovlw 0\nsubfwb a + 3, 0, 0\nmovwf 6, 0\n"),
      two("access minus W and carry", 1090, r5, a2, w,
          kXY + "clrf 6, 0\nrlcf 6, 1, 0\nsubwf a + 2, 0, 0\nmovwf 5, 0\nmovf a + 3, 0, 0\nsubfwb 6, 1, 0\n"),
      two("W and carry minus access", 1091, r5, w, a2,
          kYX + "clrf 6, 0\nrlcf 6, 1, 0\nbsf STATUS, 0, 0\nsubfwb a + 2, 0, 0\nmovwf 5, 0\nmovf a + 3, 0, 0\n"
                "subwfb 6, 1, 0\n"),
      two("banked minus W: one BANKSEL", 1104, r5, v2, w,
          kXY + "movlb high( v + 2 )\nsubwf v + 2, 0, 1\nmovwf 5, 0\nmovlw 0\nsubwfb v + 3, 0, 1\nmovwf 6, 0\n"),
      two("W minus banked", 1105, r5, w, v2,
          kYX + "movlb high( v + 2 )\nbsf STATUS, 0, 0\nsubfwb v + 2, 0, 1\nmovwf 5, 0\nmovlw 0\n"
                "subfwb v + 3, 0, 1\nmovwf 6, 0\n"),
      two("banked minus W and carry", 1106, r5, v2, w,
          kXY + "movlb high( v + 2 )\nclrf 6, 0\nrlcf 6, 1, 0\nsubwf v + 2, 0, 1\nmovwf 5, 0\nmovf v + 3, 0, 1\n"
                "subfwb 6, 1, 0\n"),
      two("W and carry minus banked", 1107, r5, w, v2,
          kYX + "movlb high( v + 2 )\nclrf 6, 0\nrlcf 6, 1, 0\nbsf STATUS, 0, 0\nsubfwb v + 2, 0, 1\nmovwf 5, 0\n"
                "movf v + 3, 0, 1\nsubwfb 6, 1, 0\n"),
      two("slot minus W into access", 1146, a4, s3, w,
          kXY + "subwf 3, 0, 0\nmovwf a + 4, 0\nmovlw 0\nsubwfb 4, 0, 0\nmovwf a + 5, 0\n"),
      two("W minus slot into access", 1147, a4, w, s3,
          kYX + "bsf STATUS, 0, 0\nsubfwb 3, 0, 0\nmovwf a + 4, 0\nmovlw 0\nsubfwb 4, 0, 0\nmovwf a + 5, 0\n"),
      two("slot minus W and carry into access", 1148, a4, s3, w,
          kXY + "clrf a + 5, 0\nrlcf a + 5, 1, 0\nsubwf 3, 0, 0\nmovwf a + 4, 0\nmovf 4, 0, 0\nsubfwb a + 5, 1, 0\n"),
      two("W and carry minus slot into access", 1149, a4, w, s3,
          kYX + "clrf a + 5, 0\nrlcf a + 5, 1, 0\nbsf STATUS, 0, 0\nsubfwb 3, 0, 0\nmovwf a + 4, 0\nmovf 4, 0, 0\n"
                "subwfb a + 5, 1, 0\n"),
      two("slot minus W into banked", 1166, v4, s3, w,
          kXY + "movlb high( v + 4 )\nsubwf 3, 0, 0\nmovwf v + 4, 1\nmovlw 0\nsubwfb 4, 0, 0\nmovwf v + 5, 1\n"),
      two("W minus slot into banked", 1167, v4, w, s3,
          kYX + "movlb high( v + 4 )\nbsf STATUS, 0, 0\nsubfwb 3, 0, 0\nmovwf v + 4, 1\nmovlw 0\nsubfwb 4, 0, 0\n"
                "movwf v + 5, 1\n"),
      two("slot minus W and carry into banked", 1168, v4, s3, w,
          kXY + "movlb high( v + 4 )\nclrf v + 5, 1\nrlcf v + 5, 1, 1\nsubwf 3, 0, 0\nmovwf v + 4, 1\nmovf 4, 0, 0\n"
                "subfwb v + 5, 1, 1\n"),
      two("W and carry minus slot into banked", 1169, v4, w, s3,
          kYX + "movlb high( v + 4 )\nclrf v + 5, 1\nrlcf v + 5, 1, 1\nbsf STATUS, 0, 0\nsubfwb 3, 0, 0\n"
                "movwf v + 4, 1\nmovf 4, 0, 0\nsubwfb v + 5, 1, 1\n"),
  });
}

// In place the carry byte waits in INDF1, FSR1 unmoved; a slot that is not the destination,
// or a member without the form, goes through the result as usual.
TEST_F(Sub16Special, WInPlace) {
  // In place, the result's high byte is also the operand's high byte, so the carry cannot be
  // parked there before the subtraction has read it. INDF1 addresses the byte at FSR1 without
  // moving it, just above a stacked word, whose bytes lie at FSR1-2 and FSR1-1. The zero-extended
  // form needs no such byte, as MOVLW 0 supplies the high byte.
  check_rules({
      two("minus W in place", 1070, in_slot(3), in_slot(3), w, kXY + "subwf 3, 1, 0\nmovlw 0\nsubwfb 4, 1, 0\n"),
      two("minus W and carry in place", 1072, in_slot(3), in_slot(3), w,
          kXY + "clrf INDF1, 0\nrlcf INDF1, 1, 0\nsubwf 3, 1, 0\nmovf INDF1, 0, 0\nsubwfb 4, 1, 0\n"),
      two("W and carry minus, in place", 1073, in_slot(3), w, in_slot(3),
          kYX + "clrf INDF1, 0\nrlcf INDF1, 1, 0\nbsf STATUS, 0, 0\nsubfwb 3, 1, 0\nmovf INDF1, 0, 0\n"
                "subfwb 4, 1, 0\n"),
      two("minus W and carry, another slot", 1072, in_slot(4), in_slot(3), w,
          kXY + "clrf 5, 0\nrlcf 5, 1, 0\nsubwf 3, 0, 0\nmovwf 4, 0\nmovf 4, 0, 0\nsubfwb 5, 1, 0\n"),
      two("W minus the destination slot: no in-place form", 1071, in_slot(3), w, in_slot(3),
          kYX + "bsf STATUS, 0, 0\nsubfwb 3, 0, 0\nmovwf 3, 0\nmovlw 0\nsubfwb 4, 0, 0\nmovwf 4, 0\n"),
  });
}

// How far a listing moves FSR1: SUBFSR 1,n and POSTDEC1 down, ADDFSR 1,n and POSTINC1 up.
int fsr1_moved(const std::string &text) {
  // Group 1 or 2 holds the count of an explicit step; the last two alternatives have no group and
  // stand for one byte each. PLUSW1 and INDF1 are left out because they access memory without
  // moving FSR1, and the FSR0 names do not match.
  static const std::regex step(R"(subfsr 1, (\d+)|addfsr 1, (\d+)|POSTDEC1|POSTINC1)");
  int moved = 0;
  // A default-constructed iterator marks the end, so a listing without a match gives 0.
  for (std::sregex_iterator i(text.begin(), text.end(), step), end; i != end; ++i) {
    const std::string s = (*i)[0];
    // A group that took no part in the match reports matched as false, which tells the three kinds
    // of step apart. kHigh, for example, gives -1 for SUBFSR 1, 1 and -1 for POSTDEC1, in all -2.
    if ((*i)[1].matched) moved -= std::stoi((*i)[1]);
    else if ((*i)[2].matched) moved += std::stoi((*i)[2]);
    else moved += s == "POSTINC1" ? 1 : -1;
  }
  return moved;
}

// Every member pops the stacked word: FSR1 ends two bytes lower.
TEST_F(Sub16Special, StackedMembers) {
  // Destinations and sources keep the places of the other tables; the stacked operand is the
  // placeless `w`.
  const attrib_t r5 = in_slot(5), a4 = at(a, 4), v4 = at(v, 4), s3 = in_slot(3), a2 = at(a, 2), v2 = at(v, 2);
  // SUBFWB has no form without a borrow, so the carry must be set before the low byte. Neither the
  // stack read nor a table read changes the carry, so the BSF may stand on either side of them.
  const std::string m2 = "bsf STATUS, 0, 0\n";  // ahead of the first SUBFWB
  // For a stacked minuend: W already holds the subtrahend's high byte, and the stacked high byte
  // is subtracted from and popped in one instruction, with the low byte's borrow taken in.
  const std::string pop = "subfsr 1, 1\nsubwfb POSTDEC1, 0, 0\n";
  // An operand in W must be parked in the result first, as reading the stack overwrites W. When
  // the other operand sits in W, PROD or a pointer, the push is listed first. Stacked minus c runs
  // high byte first, so the low byte's borrow is applied afterwards by DECF, which the branch
  // skips when the carry is set: for 0x2030 - 0x1234, 0x20 - 0x12 = 0x0E, 0x30 - 0x34 = 0xFC with
  // a borrow, then 0x0E drops to 0x0D, giving 0x0DFC.
  const std::vector<RuleCase> cases = {
      two("slot minus stacked", 1055, r5, s3, w,
          kXY + kLow + "subwf 3, 0, 0\nmovwf 5, 0\n" + kHigh + "subwfb 4, 0, 0\nmovwf 6, 0\n"),
      two("stacked minus slot", 1056, r5, w, s3,
          kXY + kLow + m2 + "subfwb 3, 0, 0\nmovwf 5, 0\nmovf 4, 0, 0\n" + pop + "movwf 6, 0\n"),
      two("access minus stacked", 1075, r5, a2, w,
          kXY + kLow + "subwf a + 2, 0, 0\nmovwf 5, 0\n" + kHigh + "subwfb a + 3, 0, 0\nmovwf 6, 0\n"),
      two("stacked minus access", 1076, r5, w, a2,
          kXY + kLow + m2 + "subfwb a + 2, 0, 0\nmovwf 5, 0\nmovf a + 3, 0, 0\n" + pop + "movwf 6, 0\n"),
      two("banked minus stacked", 1093, r5, v2, w,
          kXY + "movlb high( v + 2 )\n" + kLow + "subwf v + 2, 0, 1\nmovwf 5, 0\n" + kHigh +
              "subwfb v + 3, 0, 1\nmovwf 6, 0\n"),
      two("stacked minus banked", 1094, r5, w, v2,
          kXY + "movlb high( v + 2 )\n" + kLow + m2 + "subfwb v + 2, 0, 1\nmovwf 5, 0\nmovf v + 3, 0, 1\n" + pop +
              "movwf 6, 0\n"),
      two("stacked minus PROD", 1108, r5, w, prod,
          kXY + kLow + m2 + "subfwb PRODL, 0, 0\nmovwf 5, 0\nmovf PRODL + 1, 0, 0\n" + pop + "movwf 6, 0\n"),
      two("PROD minus stacked: the push first", 1109, r5, prod, w,
          kYX + kLow + "subwf PRODL, 0, 0\nmovwf 5, 0\n" + kHigh + "subwfb PRODL + 1, 0, 0\nmovwf 6, 0\n"),
      two("stacked minus through FSR0", 1110, r5, w, w,
          kXY + kLow + m2 + "subfwb POSTINC0, 0, 0\nmovwf 5, 0\nmovf POSTDEC0, 0, 0\n" + pop + "movwf 6, 0\n"),
      two("through FSR0 minus stacked", 1111, r5, w, w,
          kYX + kLow + "subwf POSTINC0, 0, 0\nmovwf 5, 0\n" + kHigh + "subwfb POSTDEC0, 0, 0\nmovwf 6, 0\n"),
      two("stacked minus program memory: the read after BSF", 1112, r5, w, w,
          kXY + kLow + m2 + "tblrdpostinc\nsubfwb TABLAT, 0, 0\nmovwf 5, 0\ntblrdpostdec\nmovf TABLAT, 0, 0\n" +
              pop + "movwf 6, 0\n"),
      two("program memory minus stacked", 1113, r5, w, w,
          kYX + kLow + "tblrdpostinc\nsubwf TABLAT, 0, 0\nmovwf 5, 0\n" + kHigh +
              "tblrdpostdec\nsubwfb TABLAT, 0, 0\nmovwf 6, 0\n"),
      two("stacked minus c: high byte first, the low byte's borrow after", 1114, r5, w, k,
          kYX + "movlw 18\nsubfsr 1, 1\nsubwf POSTDEC1, 0, 0\nmovwf 6, 0\nmovlw 52\nsubwf INDF1, 0, 0\n"
                "movwf 5, 0\nOC_BTFBS STATUS+0, 0, 0 --> 2\ndecf 6, 1, 0\n"),
      two("c minus stacked", 1115, r5, k, w,
          kXY + kLow + "sublw 52\nmovwf 5, 0\nmovlw 18\nsubfsr 1, 1\nsubfwb POSTDEC1, 0, 0\nmovwf 6, 0\n"),
      one("stacked minus 1", 1116, r5, w,
          kX + "movlw 254\ndecf PLUSW1, 0, 0\nmovwf 5, 0\nmovlw 0\n" + pop + "movwf 6, 0\n"),
      two("stacked minus W", 1117, r5, w, w,
          kXY + "movwf 5, 0\nclrf 6, 0\n" + kLow + m2 + "subfwb 5, 1, 0\n" + kHigh + "subfwb 6, 1, 0\n"),
      two("W minus stacked", 1118, r5, w, w,
          kYX + "movwf 5, 0\nclrf 6, 0\n" + kLow + "subwf 5, 1, 0\n" + kHigh + "subwfb 6, 1, 0\n"),
      two("stacked minus W and carry", 1119, r5, w, w,
          kXY + "movwf 5, 0\nclrf 6, 0\nrlcf 6, 1, 0\n" + kLow + m2 + "subfwb 5, 1, 0\n" + kHigh +
              "subfwb 6, 1, 0\n"),
      two("W and carry minus stacked", 1120, r5, w, w,
          kYX + "movwf 5, 0\nclrf 6, 0\nrlcf 6, 1, 0\n" + kLow + "subwf 5, 1, 0\n" + kHigh + "subwfb 6, 1, 0\n"),
      two("slot minus stacked into access", 1131, a4, s3, w,
          kXY + kLow + "subwf 3, 0, 0\nmovwf a + 4, 0\n" + kHigh + "subwfb 4, 0, 0\nmovwf a + 5, 0\n"),
      two("stacked minus slot into access", 1132, a4, w, s3,
          kXY + kLow + m2 + "subfwb 3, 0, 0\nmovwf a + 4, 0\nmovf 4, 0, 0\n" + pop + "movwf a + 5, 0\n"),
      two("slot minus stacked into banked", 1151, v4, s3, w,
          kXY + "movlb high( v + 4 )\n" + kLow + "subwf 3, 0, 0\nmovwf v + 4, 1\n" + kHigh +
              "subwfb 4, 0, 0\nmovwf v + 5, 1\n"),
      two("stacked minus slot into banked", 1152, v4, w, s3,
          kXY + "movlb high( v + 4 )\n" + kLow + m2 + "subfwb 3, 0, 0\nmovwf v + 4, 1\nmovf 4, 0, 0\n" + pop +
              "movwf v + 5, 1\n"),
      two("slot minus stacked in place", 1055, in_slot(3), in_slot(3), w,
          kXY + kLow + "subwf 3, 1, 0\n" + kHigh + "subwfb 4, 1, 0\n"),
      two("stacked minus the destination slot: no in-place form", 1056, in_slot(3), w, in_slot(3),
          kXY + kLow + m2 + "subfwb 3, 0, 0\nmovwf 3, 0\nmovf 4, 0, 0\n" + pop + "movwf 4, 0\n"),
  };
  // The rows are kept in a named vector because they are used twice, here for the listings and
  // below for the stack balance.
  check_rules(cases);
  // This scans the expected text, not the rule's output; it speaks for the rules only together
  // with the comparison above. It guards against a row whose expected text was changed to match a
  // listing that leaves the stack unbalanced. Rules 1055 and 1056 have two rows each, so the
  // printed number alone may not name the row.
  for (const RuleCase &c : cases) EXPECT_EQ(fsr1_moved(c.expected), -2) << c.rule;
}

// The stacked forms need the same stops: a float as subtrahend, a float as minuend, and a literal
// leaf of 2 where the listing could only subtract 1.
TEST_F(Sub16Special, StackedChecks) {
  EXPECT_DEATH(run_rule(1114, sub(), in_slot(5), {w, gconst(FLOAT_CONST, 0x3F800000)}), kDeath);
  EXPECT_DEATH(run_rule(1115, sub(), in_slot(5), {gconst(FLOAT_CONST, 0x3F800000), w}), kDeath);
  EXPECT_DEATH(run_rule(1116, sub(2), in_slot(5), {w}), kDeath);
}

}  // namespace
