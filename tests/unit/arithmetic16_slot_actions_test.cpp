// 16-bit add, and, or, xor with a constant or stacked operand into RAM, and into frame slots:
// each family's rows run on hand-filled records and compared as listing text, the checks that
// stop a rule offered the wrong node, and a few sums labelled and reduced through the tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// Fixture for rules that write to RAM or a frame slot. Its three helpers cover two operand records
// (two), one record plus a literal leaf in the tree (one), and a run that must stop (dies). The
// first two return rows whose action runs later; dies runs the rule on the spot.
class Arith16SlotActions : public VariablesTest {
 protected:
  // The I_cop16 node; a literal leaf of value `word` stands on side `lit` (0 left, 1 right, -1 none).
  pcodell_t *cop16(int cop, int lit = -1, uint32_t word = 1) {
    // The side matters because a mirrored rule looks for its literal in the other child: rule 959
    // expects it on the right, rule 1006 on the left. The child without a literal is an I_NOP, and
    // its operand comes in as a record.
    pcodell_t *l = lit == 0 ? K(I_CNST16, CONST_U16, word) : N(I_NOP);
    pcodell_t *r = lit == 1 ? K(I_CNST16, CONST_U16, word) : N(I_NOP);
    // The sub-operator is set on the returned root, which is the I_cop16 node itself here.
    pcodell_t *p = tree(N(I_cop16, l, r));
    p->data.expr.cop = cop;
    return p;
  }
  // Two operands whose code lists are the markers "x" and "y"; `own` the destination.
  RuleCase two(const std::string &what, int rule, int cop, attrib_t own, attrib_t x, attrib_t y,
               const std::string &expected) {
    // Captured by value, as the row is run after this function has returned; `what` and `expected`
    // are copied into the row as well.
    return {what, rule,
            [=] {
              // Local copies, since captured values are const in the lambda. The marker replaces
              // any code list the caller's record had.
              attrib_t k0 = x, k1 = y;
              k0.ilist = marker("x");
              k1.ilist = marker("y");
              // cop16 is called without a literal, so both children are I_NOP, and a constant
              // operand is visible to the rule through its record alone.
              return run_rule(rule, cop16(cop), own, {k0, k1});
            },
            expected};
  }
  // A literal-leaf rule: the one operand's code is the marker "m".
  RuleCase one(const std::string &what, int rule, int cop, int lit, uint32_t word, attrib_t own, attrib_t m,
               const std::string &expected) {
    // Used where the literal is part of the rule's pattern. The prefix "OC_LABEL: m" is added
    // here, so `expected` holds the rule's own instructions and is empty when the rule adds none.
    return {what, rule,
            [=] {
              // One record for the one operand that is not a literal, whichever side of the node
              // it stands on.
              attrib_t k = m;
              k.ilist = marker("m");
              return run_rule(rule, cop16(cop, lit, word), own, {k});
            },
            "OC_LABEL: m\n" + expected};
  }
  // Runs a rule on a node it has to refuse. The destination is a fixed a, even for rules that
  // write to a slot, because the run should end before a result matters.
  void dies(int rule, pcodell_t *p, std::initializer_list<attrib_t> kids) {
    SCOPED_TRACE(rule);
    // The statement runs in a child process, so the test goes on after each stop, and a list of
    // dies() calls is checked to its end.
    EXPECT_DEATH(run_rule(rule, p, at(a, 0), kids), kDeath);
  }
};

// Single markers, kept apart so that the pair below can be put together in either order.
const std::string kX = "OC_LABEL: x\n", kY = "OC_LABEL: y\n";
// Built from the two strings above, so it must stay below them: objects in one source file are
// initialised in order of definition.
const std::string kXY = kX + kY, kYX = kY + kX;

// ---- Into RAM ----------------------------------------------------------------------------------

// A constant with a RAM operand: the constant's code first; an or whose low byte is 0 only moves
// the low byte; a banked source and result select their bank before every access.
TEST_F(Arith16SlotActions, ConstantWithRamOperand) {
  // Only the low byte of an or is tested for zero: 0x1200 turns the low half into movf and movwf,
  // while 0x0012 still emits movlw 0 and iorwf for the high half. Other operators get no such
  // shortcut, as xor with 0x8000 shows by its movlw 0. When the result is the operand, the
  // destination flag is 1 and the movwf drops out. Rule 892 does both: it goes through W into v +
  // 4, and in place at v + 2.
  check_rules({
      two("or 0x1200, access", 887, B_OR, at(a, 4), at(a, 0), gconst(INT_CONST, 0x1200),
          kYX + "movf a, 0, 0\nmovwf a + 4, 0\nmovlw 18\niorwf a + 1, 0, 0\n"
                "movwf a + 5, 0\n"),
      two("or 0x0012, access", 887, B_OR, at(a, 4), at(a, 0), gconst(INT_CONST, 0x0012),
          kYX + "movlw 18\niorwf a, 0, 0\nmovwf a + 4, 0\nmovlw 0\niorwf a + 1, 0, 0\n"
                "movwf a + 5, 0\n"),
      two("add, banked into banked", 892, B_ADD, at(v, 4), at(v, 0), gconst(INT_CONST, 0x1234),
          kYX + "movlw 52\nmovlb high( v )\naddwf v, 0, 1\nmovlb high( v + 4 )\n"
                "movwf v + 4, 1\nmovlw 18\nmovlb high( v )\naddwfc v + 1, 0, 1\n"
                "movlb high( v + 5 )\nmovwf v + 5, 1\n"),
      two("address on the left", 895, B_ADD, at(a, 4), address(v, 3), at(a, 0),
          kXY + "movlw v + 3\naddwf a, 0, 0\nmovwf a + 4, 0\nmovlw high( v + 3 )\n"
                "addwfc a + 1, 0, 0\nmovwf a + 5, 0\n"),
      two("xor, banked operand into access", 898, B_XOR, at(a, 4), gconst(INT_CONST, 0x8000), at(v, 0),
          kXY + "movlw 0\nmovlb high( v )\nxorwf v, 0, 1\nmovwf a + 4, 0\nmovlw 128\n"
                "movlb high( v )\nxorwf v + 1, 0, 1\nmovwf a + 5, 0\n"),
      two("the result is the operand", 892, B_ADD, at(v, 2), at(v, 2), gconst(INT_CONST, 0x0100),
          kYX + "movlw 0\nmovlb high( v + 2 )\naddwf v + 2, 1, 1\nmovlw 1\n"
                "movlb high( v + 2 )\naddwfc v + 3, 1, 1\n"),
      two("in place, or 0x0100", 905, B_OR, at(a, 2), at(a, 2), gconst(INT_CONST, 0x0100),
          kYX + "movf a + 2, 0, 0\nmovlw 1\niorwf a + 3, 1, 0\n"),
      two("in place, banked, constant on the left", 912, B_AND, at(v, 2), gconst(INT_CONST, 0x00FF), at(v, 2),
          kXY + "movlw 255\nmovlb high( v + 2 )\nandwf v + 2, 1, 1\nmovlw 0\n"
                "movlb high( v + 2 )\nandwf v + 3, 1, 1\n"),
  });
}

// A frame slot with a constant or a stacked argument into RAM: one BANKSEL first for a banked
// result; the stacked argument's code last and FSR1 two lower.
TEST_F(Arith16SlotActions, FrameSlotIntoRam) {
  // Slot 5 lies in bytes 5 and 6; 0x0FF0 splits into 240 and 15. A stacked word has its low byte
  // at FSR1 - 2 and its high byte at FSR1 - 1. As PLUSW1 adds W as a signed number, movlw 254 is
  // -2 and reads the low byte with FSR1 unmoved. Then subfsr steps to the high byte and POSTDEC1
  // reads it and drops the last byte. None of these steps changes C, so the carry gets through to
  // addwfc.
  check_rules({
      two("slot and constant into access", 889, B_AND, at(a, 2), in_slot(5), gconst(INT_CONST, 0x0FF0),
          kYX + "movlw 240\nandwf 5, 0, 0\nmovwf a + 2, 0\nmovlw 15\nandwf 6, 0, 0\n"
                "movwf a + 3, 0\n"),
      two("constant and slot into banked", 903, B_ADD, at(v, 2), gconst(INT_CONST, 0x00FF), in_slot(5),
          kXY + "movlb high( v + 2 )\nmovlw 255\naddwf 5, 0, 0\nmovwf v + 2, 1\n"
                "movlw 0\naddwfc 6, 0, 0\nmovwf v + 3, 1\n"),
      two("slot plus stacked into access", 913, B_ADD, at(a, 2), in_slot(5), code(nullptr),
          kXY + "movlw 254\nmovf PLUSW1, 0, 0\naddwf 5, 0, 0\nmovwf a + 2, 0\n"
                "subfsr 1, 1\nmovf POSTDEC1, 0, 0\naddwfc 6, 0, 0\nmovwf a + 3, 0\n"),
      two("stacked xor slot into banked", 916, B_XOR, at(v, 2), code(nullptr), in_slot(5),
          kYX + "movlb high( v + 2 )\nmovlw 254\nmovf PLUSW1, 0, 0\nxorwf 5, 0, 0\n"
                "movwf v + 2, 1\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\nxorwf 6, 0, 0\n"
                "movwf v + 3, 1\n"),
  });
}

// Adding 1 increments and carries into the high byte; and-ing with 0xFFFF in place does nothing.
TEST_F(Arith16SlotActions, IncrementsIntoRam) {
  // On PIC18 incf sets C, so a plain addwfc with W = 0 can follow: 0x00FF becomes 0x00 with C set,
  // then 0 + 0 + 1 = 1 gives 0x0100. The movlw 0 has to stay even though it adds nothing, because
  // addwfc adds W as well as C. In the 0xFFFF rows the operand's code is still emitted; just the
  // and itself disappears.
  check_rules({
      one("slot + 1 into banked", 894, B_ADD, 1, 1, at(v, 2), in_slot(5),
          "movlb high( v + 2 )\nincf 5, 0, 0\nmovwf v + 2, 1\nmovlw 0\n"
          "addwfc 6, 0, 0\nmovwf v + 3, 1\n"),
      one("1 + slot into access", 900, B_ADD, 0, 1, at(a, 2), in_slot(5),
          "incf 5, 0, 0\nmovwf a + 2, 0\nmovlw 0\naddwfc 6, 0, 0\n"
          "movwf a + 3, 0\n"),
      one("in place, access", 909, B_ADD, 1, 1, at(a, 2), at(a, 2), "incf a + 2, 1, 0\nmovlw 0\naddwfc a + 3, 1, 0\n"),
      one("in place, banked", 910, B_ADD, 1, 1, at(v, 2), at(v, 2),
          "movlb high( v + 2 )\nincf v + 2, 1, 1\nmovlw 0\naddwfc v + 3, 1, 1\n"),
      one("and 0xFFFF in place", 907, B_AND, 1, 0xFFFF, at(a, 2), at(a, 2), ""),
      one("and 0xFFFF in place, banked", 908, B_AND, 1, 0xFFFF, at(v, 2), at(v, 2), ""),
  });
}

// A constant added to W whose high byte is zero: the carry of ADDLW reaches the high byte.
TEST_F(Arith16SlotActions, ConstantPlusW) {
  // The high result byte is cleared while W still holds the operand, which clrf does not disturb.
  // With W = 1 and 0x12FF, addlw 255 leaves 0 and sets C, and the cleared byte becomes 0 + 0x12 +
  // 1 = 0x13, so 0x1300. The constant's own code precedes the code that loads W, so it cannot
  // overwrite it.
  check_rules({
      two("access", 896, B_ADD, at(a, 2), gconst(INT_CONST, 0x12FF), code(nullptr),
          kXY + "clrf a + 3, 0\naddlw 255\nmovwf a + 2, 0\nmovlw 18\n"
                "addwfc a + 3, 1, 0\n"),
      two("banked, an address", 897, B_ADD, at(v, 2), address(v, 6), code(nullptr),
          kXY + "movlb high( v + 2 )\nclrf v + 3, 1\naddlw v + 6\nmovwf v + 2, 1\n"
                "movlw high( v + 6 )\naddwfc v + 3, 1, 1\n"),
  });
}

// ---- Into frame slots --------------------------------------------------------------------------

// Form F: the row's low byte, the high byte derived from it; a combined slot that is the result
// is combined into.
TEST_F(Arith16SlotActions, TwoOperandsIntoSlot) {
  // Result slot 9 means bytes 9 and 10. The same rule number covers both forms: 948 stores through
  // W into slot 9 but combines straight into slot 5 when that is also the operand. Program memory
  // is read up and back, leaving TBLPTR where it was; where the other operand is already in W, the
  // combining is done on TABLAT. In the last row 0x1FF becomes 255 and the next byte, 0x200,
  // becomes 0, while 0x105 becomes 5: the offset is raised by one first and cut to 8 bits
  // afterwards.
  check_rules({
      two("slot + access", 948, B_ADD, in_slot(9), in_slot(5), at(a, 0),
          kXY + "movf a, 0, 0\naddwf 5, 0, 0\nmovwf 9, 0\nmovf a + 1, 0, 0\n"
                "addwfc 6, 0, 0\nmovwf 10, 0\n"),
      two("slot + access into the slot", 948, B_ADD, in_slot(5), in_slot(5), at(a, 0),
          kXY + "movf a, 0, 0\naddwf 5, 1, 0\nmovf a + 1, 0, 0\naddwfc 6, 1, 0\n"),
      two("PROD and banked", 918, B_AND, in_slot(9), at(PRODLsym, 0), at(v, 0),
          kYX + "movlb high( v )\nmovf v, 0, 1\nandwf PRODL, 0, 0\nmovwf 9, 0\n"
                "movf v + 1, 0, 1\nandwf PRODL + 1, 0, 0\nmovwf 10, 0\n"),
      two("PROD or slot into the slot", 919, B_OR, in_slot(5), at(PRODLsym, 0), in_slot(5),
          kYX + "movf PRODL, 0, 0\niorwf 5, 1, 0\nmovf PRODL + 1, 0, 0\niorwf 6, 1, 0\n"),
      two("banked xor PROD: the bank first", 935, B_XOR, in_slot(9), at(v, 0), at(PRODLsym, 0),
          kXY + "movlb high( v )\nmovf PRODL, 0, 0\nxorwf v, 0, 1\nmovwf 9, 0\n"
                "movf PRODL + 1, 0, 0\nxorwf v + 1, 0, 1\nmovwf 10, 0\n"),
      two("banked + stacked", 942, B_ADD, in_slot(9), at(v, 0), code(nullptr),
          kXY + "movlb high( v )\nmovlw 254\nmovf PLUSW1, 0, 0\naddwf v, 0, 1\n"
                "movwf 9, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\naddwfc v + 1, 0, 1\n"
                "movwf 10, 0\n"),
      two("access + program memory", 931, B_ADD, in_slot(9), at(a, 0), code(nullptr),
          kXY + "tblrdpostinc\nmovf TABLAT, 0, 0\naddwf a, 0, 0\nmovwf 9, 0\n"
                "tblrdpostdec\nmovf TABLAT, 0, 0\naddwfc a + 1, 0, 0\nmovwf 10, 0\n"),
      two("slot and FSR0 into the slot", 957, B_AND, in_slot(5), in_slot(5), code(nullptr),
          kXY + "movf POSTINC0, 0, 0\nandwf 5, 1, 0\nmovf POSTDEC0, 0, 0\n"
                "andwf 6, 1, 0\n"),
      two("slot + stacked into the slot", 955, B_ADD, in_slot(5), in_slot(5), code(nullptr),
          kXY + "movlw 254\nmovf PLUSW1, 0, 0\naddwf 5, 1, 0\nsubfsr 1, 1\n"
                "movf POSTDEC1, 0, 0\naddwfc 6, 1, 0\n"),
      two("stacked + PROD", 973, B_ADD, in_slot(9), code(nullptr), at(PRODLsym, 0),
          kXY + "movlw 254\nmovf PLUSW1, 0, 0\naddwf PRODL, 0, 0\nmovwf 9, 0\n"
                "subfsr 1, 1\nmovf POSTDEC1, 0, 0\naddwfc PRODL + 1, 0, 0\n"
                "movwf 10, 0\n"),
      two("stacked or banked", 975, B_OR, in_slot(9), code(nullptr), at(v, 0),
          kYX + "movlb high( v )\nmovlw 254\nmovf PLUSW1, 0, 0\niorwf v, 0, 1\n"
                "movwf 9, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\niorwf v + 1, 0, 1\n"
                "movwf 10, 0\n"),
      two("stacked + program memory", 980, B_ADD, in_slot(9), code(nullptr), code(nullptr),
          kXY + "movlw 254\nmovf PLUSW1, 0, 0\ntblrdpostinc\naddwf TABLAT, 0, 0\n"
                "movwf 9, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\ntblrdpostdec\n"
                "addwfc TABLAT, 0, 0\nmovwf 10, 0\n"),
      two("program memory + banked", 985, B_ADD, in_slot(9), code(nullptr), at(v, 0),
          kYX + "movlb high( v )\ntblrdpostinc\nmovf v, 0, 1\naddwf TABLAT, 0, 0\n"
                "movwf 9, 0\ntblrdpostdec\nmovf v + 1, 0, 1\naddwfc TABLAT, 0, 0\n"
                "movwf 10, 0\n"),
      two("program memory + stacked", 987, B_ADD, in_slot(9), code(nullptr), code(nullptr),
          kYX + "movlw 254\nmovf PLUSW1, 0, 0\ntblrdpostinc\naddwf TABLAT, 0, 0\n"
                "movwf 9, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\ntblrdpostdec\n"
                "addwfc TABLAT, 0, 0\nmovwf 10, 0\n"),
      two("program memory xor constant", 988, B_XOR, in_slot(9), code(nullptr), gconst(INT_CONST, 0x8001),
          kYX + "movlw 1\ntblrdpostinc\nxorwf TABLAT, 0, 0\nmovwf 9, 0\nmovlw 128\n"
                "tblrdpostdec\nxorwf TABLAT, 0, 0\nmovwf 10, 0\n"),
      two("FSR0 + slot into the slot", 992, B_ADD, in_slot(5), code(nullptr), in_slot(5),
          kYX + "movf POSTINC0, 0, 0\naddwf 5, 1, 0\nmovf POSTDEC0, 0, 0\n"
                "addwfc 6, 1, 0\n"),
      two("address + slot", 996, B_ADD, in_slot(9), address(v, 1), in_slot(5),
          kXY + "movlw v + 1\naddwf 5, 0, 0\nmovwf 9, 0\nmovlw high( v + 1 )\n"
                "addwfc 6, 0, 0\nmovwf 10, 0\n"),
      two("constant + program memory", 1001, B_ADD, in_slot(9), gconst(INT_CONST, 0x0100), code(nullptr),
          kXY + "movlw 0\ntblrdpostinc\naddwf TABLAT, 0, 0\nmovwf 9, 0\nmovlw 1\n"
                "tblrdpostdec\naddwfc TABLAT, 0, 0\nmovwf 10, 0\n"),
      two("banked + FSR0", 944, B_ADD, in_slot(9), at(v, 0), code(nullptr),
          kXY + "movlb high( v )\nmovf POSTINC0, 0, 0\naddwf v, 0, 1\nmovwf 9, 0\n"
                "movf POSTDEC0, 0, 0\naddwfc v + 1, 0, 1\nmovwf 10, 0\n"),
      two("FSR0 or stacked", 993, B_OR, in_slot(9), code(nullptr), code(nullptr),
          kYX + "movlw 254\nmovf PLUSW1, 0, 0\niorwf POSTINC0, 0, 0\nmovwf 9, 0\n"
                "subfsr 1, 1\nmovf POSTDEC1, 0, 0\niorwf POSTDEC0, 0, 0\nmovwf 10, 0\n"),
      two("program memory xor slot into the slot", 986, B_XOR, in_slot(5), code(nullptr), in_slot(5),
          kYX + "tblrdpostinc\nmovf TABLAT, 0, 0\nxorwf 5, 1, 0\ntblrdpostdec\n"
                "movf TABLAT, 0, 0\nxorwf 6, 1, 0\n"),
      two("stacked and access", 974, B_AND, in_slot(9), code(nullptr), at(a, 0),
          kYX + "movlw 254\nmovf PLUSW1, 0, 0\nandwf a, 0, 0\nmovwf 9, 0\nsubfsr 1, 1\n"
                "movf POSTDEC1, 0, 0\nandwf a + 1, 0, 0\nmovwf 10, 0\n"),
      two("offsets reach the instructions as their low 8 bits", 958, B_ADD, in_slot(0x1FF), in_slot(0x105),
          gconst(INT_CONST, 1),
          kXY + "movlw 1\naddwf 5, 0, 0\nmovwf 255, 0\nmovlw 0\naddwfc 6, 0, 0\n"
                "movwf 0, 0\n"),
  });
}

// Two banked operands need three bank selections; two slots combine into whichever is the result.
TEST_F(Arith16SlotActions, BankedPairAndSlotPair) {
  // A second banked variable, which may lie in another bank than v, so moving between the two
  // needs a BANKSEL.
  sym_t *w = variable("w", 2);
  // Three selections are enough for rule 937 because the high byte swaps roles: v's bank is still
  // selected after the low byte, so v + 1 is loaded and w + 1 is combined. Order does not matter
  // to these four operators, so the result is the same. For two slots, the one that is not the
  // result is loaded: into slot 5 it reads 3 and combines into 5. With one slot in all three
  // places operand 1's case applies, and the slot is combined with itself.
  check_rules({
      two("two banked", 937, B_ADD, in_slot(9), at(v, 0), at(w, 0),
          kXY + "movlb high( w )\nmovf w, 0, 1\nmovlb high( v )\naddwf v, 0, 1\n"
                "movwf 9, 0\nmovf v + 1, 0, 1\nmovlb high( w )\naddwfc w + 1, 0, 1\n"
                "movwf 10, 0\n"),
      two("two slots", 950, B_XOR, in_slot(9), in_slot(3), in_slot(5),
          kXY + "movf 5, 0, 0\nxorwf 3, 0, 0\nmovwf 9, 0\nmovf 6, 0, 0\nxorwf 4, 0, 0\n"
                "movwf 10, 0\n"),
      two("into operand 1", 950, B_ADD, in_slot(3), in_slot(3), in_slot(5),
          kXY + "movf 5, 0, 0\naddwf 3, 1, 0\nmovf 6, 0, 0\naddwfc 4, 1, 0\n"),
      two("into operand 2", 950, B_ADD, in_slot(5), in_slot(3), in_slot(5),
          kXY + "movf 3, 0, 0\naddwf 5, 1, 0\nmovf 4, 0, 0\naddwfc 6, 1, 0\n"),
      two("all one slot", 950, B_OR, in_slot(3), in_slot(3), in_slot(3),
          kXY + "movf 3, 0, 0\niorwf 3, 1, 0\nmovf 4, 0, 0\niorwf 4, 1, 0\n"),
  });
}

// A stacked argument with a constant: the literal instruction by sub-operator, popped by POSTDEC1.
TEST_F(Arith16SlotActions, StackedWithConstant) {
  // The low byte is in W, so a literal instruction can combine it: andlw, addlw, iorlw or xorlw.
  // For the high byte W takes the constant, as the low result is already stored, and POSTDEC1 is
  // combined directly, which also drops the last stacked byte. Adding 0xFFFF to 0x0001: 1 + 255
  // stores 0 and sets C, then 255 + 0 + 1 stores 0 again. Operand 1's code comes first on both
  // sides, unlike the rows that combine a constant with a slot on the left.
  check_rules({
      two("and", 982, B_AND, in_slot(9), code(nullptr), gconst(INT_CONST, 0x1234),
          kXY + "movlw 254\nmovf PLUSW1, 0, 0\nandlw 52\nmovwf 9, 0\nsubfsr 1, 1\n"
                "movlw 18\nandwf POSTDEC1, 0, 0\nmovwf 10, 0\n"),
      two("add", 982, B_ADD, in_slot(9), code(nullptr), gconst(INT_CONST, 0xFFFF),
          kXY + "movlw 254\nmovf PLUSW1, 0, 0\naddlw 255\nmovwf 9, 0\nsubfsr 1, 1\n"
                "movlw 255\naddwfc POSTDEC1, 0, 0\nmovwf 10, 0\n"),
      two("or, constant on the left", 1000, B_OR, in_slot(9), gconst(INT_CONST, 0x8000), code(nullptr),
          kXY + "movlw 254\nmovf PLUSW1, 0, 0\niorlw 0\nmovwf 9, 0\nsubfsr 1, 1\n"
                "movlw 128\niorwf POSTDEC1, 0, 0\nmovwf 10, 0\n"),
      two("xor an address", 1000, B_XOR, in_slot(9), address(v, 2), code(nullptr),
          kXY + "movlw 254\nmovf PLUSW1, 0, 0\nxorlw v + 2\nmovwf 9, 0\nsubfsr 1, 1\n"
                "movlw high( v + 2 )\nxorwf POSTDEC1, 0, 0\nmovwf 10, 0\n"),
  });
}

// Constants combined in place: no value treated specially.
TEST_F(Arith16SlotActions, ConstantInPlaceInSlot) {
  // The or with 0x0100 keeps its movlw 0 and iorwf on the low byte, where rule 905 for RAM leaves
  // the iorwf out. In the add of 0x00FF the movlw 0 is needed: addwfc still has to carry into byte
  // 6.
  check_rules({
      two("or 0x0100", 1010, B_OR, in_slot(5), in_slot(5), gconst(INT_CONST, 0x0100),
          kYX + "movlw 0\niorwf 5, 1, 0\nmovlw 1\niorwf 6, 1, 0\n"),
      two("constant on the left", 1011, B_ADD, in_slot(5), gconst(INT_CONST, 0x00FF), in_slot(5),
          kXY + "movlw 255\naddwf 5, 1, 0\nmovlw 0\naddwfc 6, 1, 0\n"),
  });
}

// Adding 1 by incf for the places an operand can come from, with the literal on either side.
// Mirrored rules such as 922 and 1003, or 983 and 1007, must give the same text, since only the
// place of the literal differs.
TEST_F(Arith16SlotActions, IncrementsIntoSlot) {
  // The high byte is read by addwfc with W = 0, so just the carry is added: slot 5 holding 0x12FF
  // gives 0 with C set, then 0x12 + 0 + 1 = 0x13. For a stacked operand W first holds 254, the
  // index for PLUSW1, and is set to 0 later, after the low result is stored. The steps of FSR1,
  // TBLPTR and FSR0 between the two halves leave C as incf set it.
  check_rules({
      one("slot + 1", 959, B_ADD, 1, 1, in_slot(9), in_slot(5),
          "incf 5, 0, 0\nmovwf 9, 0\nmovlw 0\naddwfc 6, 0, 0\nmovwf 10, 0\n"),
      one("slot + 1 into the slot", 959, B_ADD, 1, 1, in_slot(5), in_slot(5),
          "incf 5, 1, 0\nmovlw 0\naddwfc 6, 1, 0\n"),
      one("1 + slot into the slot", 1006, B_ADD, 0, 1, in_slot(5), in_slot(5),
          "incf 5, 1, 0\nmovlw 0\naddwfc 6, 1, 0\n"),
      one("banked", 1005, B_ADD, 0, 1, in_slot(9), at(v, 0),
          "movlb high( v )\nincf v, 0, 1\nmovwf 9, 0\nmovlw 0\n"
          "addwfc v + 1, 0, 1\nmovwf 10, 0\n"),
      one("PROD", 922, B_ADD, 1, 1, in_slot(9), at(PRODLsym, 0),
          "incf PRODL, 0, 0\nmovwf 9, 0\nmovlw 0\naddwfc PRODL + 1, 0, 0\n"
          "movwf 10, 0\n"),
      one("stacked", 983, B_ADD, 1, 1, in_slot(9), code(nullptr),
          "movlw 254\nincf PLUSW1, 0, 0\nmovwf 9, 0\nsubfsr 1, 1\nmovlw 0\n"
          "addwfc POSTDEC1, 0, 0\nmovwf 10, 0\n"),
      one("program memory", 989, B_ADD, 1, 1, in_slot(9), code(nullptr),
          "tblrdpostinc\nincf TABLAT, 0, 0\nmovwf 9, 0\nmovlw 0\ntblrdpostdec\n"
          "addwfc TABLAT, 0, 0\nmovwf 10, 0\n"),
      one("FSR0", 1009, B_ADD, 0, 1, in_slot(9), code(nullptr),
          "incf POSTINC0, 0, 0\nmovwf 9, 0\nmovlw 0\naddwfc POSTDEC0, 0, 0\n"
          "movwf 10, 0\n"),
      one("in place", 1012, B_ADD, 1, 1, in_slot(5), in_slot(5), "incf 5, 1, 0\nmovlw 0\naddwfc 6, 1, 0\n"),
      one("in place, literal on the left", 1013, B_ADD, 0, 1, in_slot(5), in_slot(5),
          "incf 5, 1, 0\nmovlw 0\naddwfc 6, 1, 0\n"),
      one("1 + PROD", 1003, B_ADD, 0, 1, in_slot(9), at(PRODLsym, 0),
          "incf PRODL, 0, 0\nmovwf 9, 0\nmovlw 0\naddwfc PRODL + 1, 0, 0\n"
          "movwf 10, 0\n"),
      one("1 + stacked", 1007, B_ADD, 0, 1, in_slot(9), code(nullptr),
          "movlw 254\nincf PLUSW1, 0, 0\nmovwf 9, 0\nsubfsr 1, 1\nmovlw 0\n"
          "addwfc POSTDEC1, 0, 0\nmovwf 10, 0\n"),
      one("1 + program memory", 1008, B_ADD, 0, 1, in_slot(9), code(nullptr),
          "tblrdpostinc\nincf TABLAT, 0, 0\nmovwf 9, 0\nmovlw 0\ntblrdpostdec\n"
          "addwfc TABLAT, 0, 0\nmovwf 10, 0\n"),
  });
}

// ---- W operands into frame slots ---------------------------------------------------------------

// W with a zero high byte: each sub-operator has its own high byte; an or with a slot copies it
// by MOVSS, which leaves W alone; with a stacked argument the and drops it at once.
TEST_F(Arith16SlotActions, WZeroExtended) {
  // A stacked operand is awkward because reading it by PLUSW1 needs W, where the other operand
  // lies. So add parks W in slot 9, clears 10 and adds into the slot. For or and xor the high byte
  // is popped into 10 first, which leaves FSR1 on the low byte for INDF1 to read. For and the high
  // byte is not needed: subfsr takes both bytes off and INDF1 is the low one. When the slot is the
  // result, or and xor leave its high byte as it is, so one instruction does it all.
  check_rules({
      two("add, access", 927, B_ADD, in_slot(9), at(a, 0), code(nullptr),
          kXY + "addwf a, 0, 0\nmovwf 9, 0\nmovlw 0\naddwfc a + 1, 0, 0\nmovwf 10, 0\n"),
      two("add, banked", 961, B_ADD, in_slot(9), code(nullptr), at(v, 0),
          kYX + "movlb high( v )\naddwf v, 0, 1\nmovwf 9, 0\nmovlw 0\n"
                "addwfc v + 1, 0, 1\nmovwf 10, 0\n"),
      two("add, slot", 952, B_ADD, in_slot(9), in_slot(5), code(nullptr),
          kXY + "addwf 5, 0, 0\nmovwf 9, 0\nmovlw 0\naddwfc 6, 0, 0\nmovwf 10, 0\n"),
      two("add, slot that is the result", 962, B_ADD, in_slot(5), code(nullptr), in_slot(5),
          kYX + "addwf 5, 1, 0\nmovlw 0\naddwfc 6, 1, 0\n"),
      two("add, stacked", 963, B_ADD, in_slot(9), code(nullptr), code(nullptr),
          kYX + "movwf 9, 0\nclrf 10, 0\nmovlw 254\nmovf PLUSW1, 0, 0\naddwf 9, 1, 0\n"
                "subfsr 1, 1\nmovf POSTDEC1, 0, 0\naddwfc 10, 1, 0\n"),
      two("and, access", 927, B_AND, in_slot(9), at(a, 0), code(nullptr),
          kXY + "andwf a, 0, 0\nmovwf 9, 0\nclrf 10, 0\n"),
      two("and, banked", 961, B_AND, in_slot(9), code(nullptr), at(v, 0),
          kYX + "movlb high( v )\nandwf v, 0, 1\nmovwf 9, 0\nclrf 10, 0\n"),
      two("and, slot", 952, B_AND, in_slot(9), in_slot(5), code(nullptr),
          kXY + "andwf 5, 0, 0\nmovwf 9, 0\nclrf 10, 0\n"),
      two("and, slot that is the result", 962, B_AND, in_slot(5), code(nullptr), in_slot(5),
          kYX + "andwf 5, 1, 0\nclrf 6, 0\n"),
      two("and, stacked", 963, B_AND, in_slot(9), code(nullptr), code(nullptr),
          kYX + "subfsr 1, 2\nandwf INDF1, 0, 0\nmovwf 9, 0\nclrf 10, 0\n"),
      two("or, access", 927, B_OR, in_slot(9), at(a, 0), code(nullptr),
          kXY + "iorwf a, 0, 0\nmovwf 9, 0\nmovf a + 1, 0, 0\nmovwf 10, 0\n"),
      two("or, banked", 961, B_OR, in_slot(9), code(nullptr), at(v, 0),
          kYX + "movlb high( v )\niorwf v, 0, 1\nmovwf 9, 0\nmovf v + 1, 0, 1\n"
                "movwf 10, 0\n"),
      two("or, slot", 952, B_OR, in_slot(9), in_slot(5), code(nullptr),
          kXY + "iorwf 5, 0, 0\nmovwf 9, 0\nmovss 6\nword2 10\n"),
      two("or, slot that is the result", 962, B_OR, in_slot(5), code(nullptr), in_slot(5), kYX + "iorwf 5, 1, 0\n"),
      two("or, stacked", 963, B_OR, in_slot(9), code(nullptr), code(nullptr),
          kYX + "movwf 9, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\nmovwf 10, 0\n"
                "movf INDF1, 0, 0\niorwf 9, 1, 0\n"),
      two("xor, access", 927, B_XOR, in_slot(9), at(a, 0), code(nullptr),
          kXY + "xorwf a, 0, 0\nmovwf 9, 0\nmovf a + 1, 0, 0\nmovwf 10, 0\n"),
      two("xor, banked", 961, B_XOR, in_slot(9), code(nullptr), at(v, 0),
          kYX + "movlb high( v )\nxorwf v, 0, 1\nmovwf 9, 0\nmovf v + 1, 0, 1\n"
                "movwf 10, 0\n"),
      two("xor, slot", 952, B_XOR, in_slot(9), in_slot(5), code(nullptr),
          kXY + "xorwf 5, 0, 0\nmovwf 9, 0\nmovss 6\nword2 10\n"),
      two("xor, slot that is the result", 962, B_XOR, in_slot(5), code(nullptr), in_slot(5), kYX + "xorwf 5, 1, 0\n"),
      two("xor, stacked", 963, B_XOR, in_slot(9), code(nullptr), code(nullptr),
          kYX + "movwf 9, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\nmovwf 10, 0\n"
                "movf INDF1, 0, 0\nxorwf 9, 1, 0\n"),
      two("and, stacked on the left", 979, B_AND, in_slot(9), code(nullptr), code(nullptr),
          kXY + "subfsr 1, 2\nandwf INDF1, 0, 0\nmovwf 9, 0\nclrf 10, 0\n"),
  });
}

// Here the operand in W has nine bits, with C as bit 8. An add must save C before its first
// addition replaces it, while and, or and xor leave C alone and can use it after the low byte is
// stored. Loading WREG by clrf and rlcf gives a high byte of 0 or 1.
TEST_F(Arith16SlotActions, WWithCarry) {
  // In rule 968 the slot is also the result, so there is no spare byte to hold the carry, and each
  // of its two incf stands behind a branch on no carry. Slot 0x02FF plus W 0x01 with C set: the
  // high byte goes to 3, the low sum 0x100 stores 0 and sets C, and the high byte goes to 4, so
  // 0x0400. An or needs no addition: bsf sets bit 0 of the high byte if C is set. In the stacked
  // rows W and C are both saved to the result slot before PLUSW1 or POSTDEC1 overwrites W.
  check_rules({
      two("add, access", 928, B_ADD, in_slot(9), at(a, 0), code(nullptr),
          kXY + "clrf 10, 0\nrlcf 10, 1, 0\naddwf a, 0, 0\nmovwf 9, 0\n"
                "movf a + 1, 0, 0\naddwfc 10, 1, 0\n"),
      two("and, access", 929, B_AND, in_slot(9), at(a, 0), code(nullptr),
          kXY + "andwf a, 0, 0\nmovwf 9, 0\nclrf WREG, 0\nrlcf WREG, 1, 0\n"
                "andwf a + 1, 0, 0\nmovwf 10, 0\n"),
      two("add, banked", 966, B_ADD, in_slot(9), code(nullptr), at(v, 0),
          kYX + "movlb high( v )\nclrf 10, 0\nrlcf 10, 1, 0\naddwf v, 0, 1\n"
                "movwf 9, 0\nmovf v + 1, 0, 1\naddwfc 10, 1, 0\n"),
      two("xor, banked", 941, B_XOR, in_slot(9), at(v, 0), code(nullptr),
          kXY + "movlb high( v )\nxorwf v, 0, 1\nmovwf 9, 0\nclrf WREG, 0\n"
                "rlcf WREG, 1, 0\nxorwf v + 1, 0, 1\nmovwf 10, 0\n"),
      two("add, slot", 951, B_ADD, in_slot(9), in_slot(5), code(nullptr),
          kXY + "clrf 10, 0\nrlcf 10, 1, 0\naddwf 5, 0, 0\nmovwf 9, 0\nmovf 6, 0, 0\n"
                "addwfc 10, 1, 0\n"),
      two("add, slot that is the result", 968, B_ADD, in_slot(5), code(nullptr), in_slot(5),
          kYX + "OC_BNC 2\nincf 6, 1, 0\naddwf 5, 1, 0\nOC_BNC 2\nincf 6, 1, 0\n"),
      two("or, slot", 953, B_OR, in_slot(9), in_slot(5), code(nullptr),
          kXY + "iorwf 5, 0, 0\nmovwf 9, 0\nmovss 6\nword2 10\nOC_BNC 2\nbsf 10, 0, 0\n"),
      two("or, slot that is the result", 969, B_OR, in_slot(5), code(nullptr), in_slot(5),
          kYX + "iorwf 5, 1, 0\nOC_BNC 2\nbsf 6, 0, 0\n"),
      two("xor, slot", 970, B_XOR, in_slot(9), code(nullptr), in_slot(5),
          kYX + "xorwf 5, 0, 0\nmovwf 9, 0\nclrf WREG, 0\nrlcf WREG, 1, 0\n"
                "xorwf 6, 0, 0\nmovwf 10, 0\n"),
      two("and, slot that is the result", 954, B_AND, in_slot(5), in_slot(5), code(nullptr),
          kXY + "andwf 5, 1, 0\nclrf WREG, 0\nrlcf WREG, 1, 0\nandwf 6, 1, 0\n"),
      two("add, stacked", 971, B_ADD, in_slot(9), code(nullptr), code(nullptr),
          kYX + "movwf 9, 0\nclrf 10, 0\nrlcf 10, 1, 0\nmovlw 254\nmovf PLUSW1, 0, 0\n"
                "addwf 9, 1, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\naddwfc 10, 1, 0\n"),
      two("or, stacked", 978, B_OR, in_slot(9), code(nullptr), code(nullptr),
          kXY + "movwf 9, 0\nclrf 10, 0\nrlcf 10, 1, 0\nsubfsr 1, 1\n"
                "movf POSTDEC1, 0, 0\niorwf 10, 1, 0\nmovf INDF1, 0, 0\niorwf 9, 1, 0\n"),
      two("add, stacked on the left", 977, B_ADD, in_slot(9), code(nullptr), code(nullptr),
          kXY + "movwf 9, 0\nclrf 10, 0\nrlcf 10, 1, 0\nmovlw 254\nmovf PLUSW1, 0, 0\n"
                "addwf 9, 1, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\naddwfc 10, 1, 0\n"),
      two("xor, stacked on the right", 972, B_XOR, in_slot(9), code(nullptr), code(nullptr),
          kYX + "movwf 9, 0\nclrf 10, 0\nrlcf 10, 1, 0\nsubfsr 1, 1\n"
                "movf POSTDEC1, 0, 0\nxorwf 10, 1, 0\nmovf INDF1, 0, 0\nxorwf 9, 1, 0\n"),
  });
}

// ---- Checks ------------------------------------------------------------------------------------

// Each rule of a shared text serves its group of sub-operators; the literal rules their value
// and B_ADD; a float constant is refused where its bytes would be loaded.
TEST_F(Arith16SlotActions, RuleOfferedTheWrongNodeStops) {
  // The three operands used below: w with no location, for W or a stacked word, s for a slot, and
  // f for a constant of the wrong type.
  const attrib_t w = code(nullptr), s = in_slot(5), f = gconst(FLOAT_CONST, 0x3F800000);
  // Rule 928 is the add with an access operand and 929 its logical partner, so each is offered an
  // operator of the other's group.
  dies(928, cop16(B_OR), {at(a, 0), w});
  dies(929, cop16(B_ADD), {at(a, 0), w});
  // Rule 953 sets the carry by bsf, which is right for or but not for xor: a bit already set would
  // have to be cleared.
  dies(953, cop16(B_XOR), {s, w});
  // Rule 954 brings the carry in through WREG; both or and add are refused, the first having its
  // own text in rule 953 and the second needing a carry between the bytes.
  dies(954, cop16(B_OR), {s, w});
  dies(954, cop16(B_ADD), {s, w});
  // Rule 978 combines the popped high byte before the low one. An add could not work in that
  // order, as its carry runs from low to high.
  dies(978, cop16(B_ADD), {w, w});
  // Rule 897 uses addlw and addwfc whatever the operands, so it has to refuse an operator other
  // than add.
  dies(897, cop16(B_OR), {gconst(INT_CONST, 1), w});
  // The operator is right and the literal is 2, which a single incf cannot add.
  dies(959, cop16(B_ADD, 1, 2), {s});
  // The other half of the check: the literal is 1 but the operator is or.
  dies(1013, cop16(B_OR, 0, 1), {s});
  dies(894, cop16(B_XOR, 1, 1), {s});
  // One bit short of 0xFFFF. Dropping this and would leave bit 0 of the operand uncleared.
  dies(907, cop16(B_AND, 1, 0xFFFE), {at(a, 0)});
  // The operator is one that the rule can serve; what has to stop it is the float constant, here
  // on the right and in the next two lines on the left.
  dies(889, cop16(B_ADD), {s, f});
  dies(999, cop16(B_ADD), {f, at(v, 0)});
  dies(1000, cop16(B_ADD), {f, w});
  // Rule 982 picks a literal instruction for the low byte by sub-operator, so a value it has none
  // for must stop it.
  dies(982, cop16(4), {w, gconst(INT_CONST, 1)});
}

// Rules 908 and 910 share a text: the labeller tells them apart by the literal and the
// sub-operator, and the in-place operand is the assignment's own target.
TEST_F(Arith16SlotActions, SameTextRulesByLabeller) {
  // The cases differ in sub-operator and literal while the tree's shape stays the same, so the
  // choice between the rules can rest on nothing else.
  const struct {
    int cop;
    uint32_t word;
    // The rule that the labeller has to settle on for the sum node, compared apart from the
    // listing.
    int rule;
    // The whole statement's listing. It starts by copying v to v, because the operand is first
    // brought to the assignment's target; the in-place rule then adds nothing for the and with
    // 0xFFFF, or the increment for the add.
    std::string expected;
  } cases[] = {
      {B_AND, 0xFFFF, 908, "movff v\nword2 v\nmovff v + 1\nword2 v + 1\n"},
      {B_ADD, 1, 910,
       "movff v\nword2 v\nmovff v + 1\nword2 v + 1\nmovlb high( v )\nincf v, 1, 1\nmovlw 0\naddwfc v + 1, 1, 1\n"},
  };
  // Each case builds a new tree, so no labelling from the case before is carried over.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rule);
    // The left operand and the target below both name v, which makes this v = v & 0xFFFF or v = v
    // + 1.
    pcodell_t *sum = N(I_cop16, N(I_IND16RAM16, id(I_IDRAM16, v)), K(I_CNST16, CONST_U16, c.word));
    sum->data.expr.cop = c.cop;
    pcodell_t *p = N(I_MOV16, N(I_IND16RAM16, id(I_IDRAM16, v)), sum);
    // Unlike the rows above, no rule number and no records are given here: the statement goes
    // through the tables from the top.
    const attrib_t r = reduce(p, NT_stmt);
    // Asked after reduce, when the tree has been labelled. The nonterminal is that of a result
    // going into banked RAM, so this looks at the choice for that one goal.
    EXPECT_EQ(chosen(sum, NT_rv16ram16), c.rule);
    EXPECT_EQ(listing(r.ilist), c.expected);
    free_list(r.ilist);
  }
}

}  // namespace
