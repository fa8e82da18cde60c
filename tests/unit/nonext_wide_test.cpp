// The non-extended grammar's 24- and 32-bit arithmetic through the math library, run through its
// real action tables: combines with a library result, products, quotients and remainders
// between the math registers and variables or frame slots, in place by constants, and with a
// constant loaded straight into the other operand's registers.
#include <gtest/gtest.h>

#include "nonext_rule_util.h"
#include "nonextended/wide_actions.h"

using namespace action_test;

namespace {

// Checks how wide arithmetic rules move operands into the math library's registers, call it and
// store the result, or replace the call by a shift or a mask. Most tests are tables of rule()
// cases given to check_rules(), whose expected text is the operand markers from lists() followed
// by the code from code_of(). Constants come in through k() and ck(), operators through the node
// from cop(). One test works differently: it calls the tables for kids 0 and 1 directly and reads
// the destinations they leave in s_attrib_stack.
class NonextWide : public NonextRuleTest {
 protected:
  // The record has no list, so rule() gives it the marker k0 or k1 by its position.
  static attrib_t k(int32_t value) {
    attrib_t r{};
    r.ivalue = value;
    return r;
  }
  // rule() keeps a list that is already set, so these constants show up as "k" in the expected
  // text.
  attrib_t ck(int32_t value) {
    attrib_t r = k(value);
    r.ilist = marker("k");
    return r;
  }
  pcodell_t *cop(int c) {
    pcodell_t *p = tree(N(I_cop24));
    p->data.expr.cop = c;
    return p;
  }
};

// The carry or borrow must survive from one byte to the next; the movf, movwf and movlb in between
// don't touch it. subwf computes register minus W, so the scratch byte is loaded into W and the
// variable is the operand it is taken from.
TEST_F(NonextWide, CombineWithALibraryResult) {
  // The variable's list first; each location with the table's bank flag (a v24ram8 behind the
  // scratch operand counts as banked).
  check_rules({
      rule("access + scratch into access", 1232, {at(a, 0), at(AARGB5sym, 0)},
           lists("k0", "k1") +
               code_of("movf a, 0, 0; addwf AARGB5, 0, 0; movwf a + 8, 0; movf a + 1, 0, 0; "
                       "addwfc AARGB5 + 1, 0, 0; movwf a + 9, 0; movf a + 2, 0, 0; addwfc AARGB5 + 2, 0, 0; "
                       "movwf a + 10, 0"),
           at(a, 8), cop(B_ADD)),
      rule("scratch | access into banked", 1238, {at(AARGB2sym, 0), at(a, 0)},
           lists("k1", "k0") +
               code_of("movf AARGB2, 0, 0; movlb high( a ); iorwf a, 0, 0; movlb high( v ); movwf v, 1; "
                       "movf AARGB2 + 1, 0, 0; movlb high( a + 1 ); iorwf a + 1, 0, 0; movlb high( v + 1 ); "
                       "movwf v + 1, 1; movf AARGB2 + 2, 0, 0; movlb high( a + 2 ); iorwf a + 2, 0, 0; "
                       "movlb high( v + 2 ); movwf v + 2, 1"),
           at(v, 0), cop(B_OR)),
      rule("banked - scratch into access", 1269, {at(v, 4), at(REMB2sym, 0)},
           lists("k0", "k1") +
               code_of("movf REMB2, 0, 0; movlb high( v + 4 ); subwf v + 4, 0, 1; movwf a, 0; "
                       "movf REMB2 + 1, 0, 0; movlb high( v + 5 ); subwfb v + 5, 0, 1; movwf a + 1, 0; movf REMB2 + 2, 0, 0; "
                       "movlb high( v + 6 ); subwfb v + 6, 0, 1; movwf a + 2, 0"),
           at(a, 0)),
  });
}

TEST_F(NonextWide, ProductsQuotientsAndRemaindersWithTheRegisters) {
  // A product may take its operands in either order, so the variable goes into whichever register
  // group is free. Signed and unsigned share FXM2424U because the low 24 bits are equal. A
  // quotient fixes the places: dividend in A, divisor in B. The signed remainder is negated if the
  // saved divisor sign is set; with W at 0, addwfc adds just the carry, so 0x000100 becomes
  // 0xFFFF00.
  check_rules({
      rule("A * banked: the variable into B", 1294, {at(AARGB2sym, 0), at(v, 0)},
           lists("k1", "k0") + code_of("movff v>BARGB2; movff v + 1>BARGB2 + 1; movff v + 2>BARGB2 + 2; "
                                       "call FXM2424U, 0")),
      rule("unsigned: the same code", 1306, {at(AARGB2sym, 0), at(v, 0)},
           lists("k1", "k0") + code_of("movff v>BARGB2; movff v + 1>BARGB2 + 1; movff v + 2>BARGB2 + 2; "
                                       "call FXM2424U, 0")),
      rule("slot at 0 * A, variable first in the rule", 1297, {in_slot(0), at(AARGB2sym, 0)},
           lists("k0", "k1") + code_of("movff INDF2>BARGB2; movlw 1; movff PLUSW2>BARGB2 + 1; movlw 2; "
                                       "movff PLUSW2>BARGB2 + 2; call FXM2424U, 0")),
      rule("B * slot: the slot into A", 1299, {at(BARGB2sym, 0), in_slot(5)},
           lists("k1", "k0") + code_of("movlw 5; movff PLUSW2>AARGB2; movlw 6; movff PLUSW2>AARGB2 + 1; movlw 7; "
                                       "movff PLUSW2>AARGB2 + 2; call FXM2424U, 0")),
      rule("32 bits: A * banked", 1446, {at(AARGB3sym, 0), at(v, 0)},
           lists("k1", "k0") + code_of("movff v>BARGB3; movff v + 1>BARGB3 + 1; movff v + 2>BARGB3 + 2; "
                                       "movff v + 3>BARGB3 + 3; call FXM3232, 0")),
      rule("A / banked, signed", 1318, {at(AARGB2sym, 0), at(v, 0)},
           lists("k1", "k0") + code_of("movff v>BARGB2; movff v + 1>BARGB2 + 1; movff v + 2>BARGB2 + 2; "
                                       "call FXD2424S, 0")),
      rule("slot / B: the dividend into A", 1327, {in_slot(3), at(BARGB2sym, 0)},
           lists("k0", "k1") + code_of("movlw 3; movff PLUSW2>AARGB2; movlw 4; movff PLUSW2>AARGB2 + 1; movlw 5; "
                                       "movff PLUSW2>AARGB2 + 2; call FXD2424U, 0")),
      // The divisor's sign waits in TABLAT: the library leaves |B| in the B registers.
      rule("A % slot, signed", 1331, {at(AARGB2sym, 0), in_slot(0)},
           lists("k1", "k0") + code_of("movff INDF2>BARGB2; movlw 1; movff PLUSW2>BARGB2 + 1; movlw 2; "
                                       "movff PLUSW2>BARGB2 + 2; movff BARGB2 + 2>TABLAT; call FXD2424S, 0; "
                                       "OC_BTFBC TABLAT+0, 7, 0 --> 7; movlw 0; negf REMB2, 0; "
                                       "comf REMB2 + 1, 1, 0; addwfc REMB2 + 1, 1, 0; comf REMB2 + 2, 1, 0; "
                                       "addwfc REMB2 + 2, 1, 0")),
      rule("banked % B, unsigned, 32 bits", 1499, {at(v, 0), at(BARGB3sym, 0)},
           lists("k0", "k1") + code_of("movff v>AARGB3; movff v + 1>AARGB3 + 1; movff v + 2>AARGB3 + 2; "
                                       "movff v + 3>AARGB3 + 3; call FXD3232U, 0")),
  });
}

TEST_F(NonextWide, InPlaceByConstants) {
  // Powers of two avoid the library: 8 gives a loop of 3 passes, and % 16 keeps the low byte's
  // bits under 15 and clears the rest. For the others the constant is loaded into B byte by byte,
  // with setf for 0xFF: -7 is 0xFFFFF9, so its low byte is 249. The sign of -7 is known here, so
  // the negation has no test before it.
  check_rules({
      // Kid 1's list, then kid 0's (computed into the destination).
      rule("banked * 8: a shift", 1303, {code(nullptr), k(8)}, lists("k1", "k0") + code_of(
          "movlw 3; movlb high( v ); bcf STATUS, 0, 0; rlcf v, 1, 1; rlcf v + 1, 1, 1; rlcf v + 2, 1, 1; "
          "decf WREG, 1, 0; OC_BNZ -5"), at(v, 0)),
      rule("8 * access, constant first", 1304, {ck(8), code(nullptr)}, lists("k1", "k") + code_of(
          "movlw 3; bcf STATUS, 0, 0; rlcf a, 1, 0; rlcf a + 1, 1, 0; rlcf a + 2, 1, 0; decf WREG, 1, 0; "
          "OC_BNZ -5"), at(a, 0)),
      rule("by 0: nothing", 1322, {code(nullptr), k(0)}, lists("k1", "k0"), at(a, 0)),
      rule("modulo 0: nothing", 1340, {code(nullptr), k(0)}, lists("k1", "k0"), at(a, 0)),
      rule("unsigned % 16: a mask", 1340, {code(nullptr), k(16)}, lists("k1", "k0") + code_of(
          "movlw 15; andwf a, 1, 0; clrf a + 1, 0; clrf a + 2, 0"), at(a, 0)),
      // 0xFFFFF0 is no power of two: its two's complement is.
      rule("unsigned % 0xFFFFF0: the library", 1341, {code(nullptr), k(0xFFFFF0)}, lists("k1", "k0") + code_of(
          "movlw 240; movwf BARGB2, 0; setf BARGB2 + 1, 0; setf BARGB2 + 2, 0; movff v>AARGB2; "
          "movff v + 1>AARGB2 + 1; movff v + 2>AARGB2 + 2; call FXD2424U, 0; movff REMB2>v; "
          "movff REMB2 + 1>v + 1; movff REMB2 + 2>v + 2"), at(v, 0)),
      rule("unsigned / 0xFFFFFFF0: the library", 1486, {code(nullptr), k(static_cast<int32_t>(0xFFFFFFF0))},
           lists("k1", "k0") + code_of(
               "movlw 240; movwf BARGB3, 0; setf BARGB3 + 1, 0; setf BARGB3 + 2, 0; setf BARGB3 + 3, 0; "
               "movff v>AARGB3; movff v + 1>AARGB3 + 1; movff v + 2>AARGB3 + 2; movff v + 3>AARGB3 + 3; "
               "call FXD3232U, 0; movff AARGB3>v; movff AARGB3 + 1>v + 1; movff AARGB3 + 2>v + 2; "
               "movff AARGB3 + 3>v + 3"), at(v, 0)),
      rule("signed % -7 into the accumulator", 1334, {code(nullptr), k(-7)}, lists("k1", "k0") + code_of(
          "movlw 249; movwf BARGB2, 0; setf BARGB2 + 1, 0; setf BARGB2 + 2, 0; call FXD2424S, 0; "
          "comf REMB2, 1, 0; comf REMB2 + 1, 1, 0; comf REMB2 + 2, 1, 0; incf REMB2, 1, 0; movlw 0; "
          "addwfc REMB2 + 1, 1, 0; addwfc REMB2 + 2, 1, 0; movff REMB2>AARGB2; movff REMB2 + 1>AARGB2 + 1; movff REMB2 + 2>AARGB2 + 2"),
           at(AARGB2sym, 0)),
  });
}

TEST_F(NonextWide, ConstantsStraightIntoTheOtherRegisters) {
  // Bytes of 0 and 0xFF become clrf and setf, others go through W: 0x11FF0044 loads 68, 0, 0xFF
  // and 17, low byte first. 1000000 is 0x0F4240, hence 64, 66, 15 and 0, and as the dividend it
  // goes into A. The remainder is negated for -10 and left alone for 10.
  check_rules({
      rule("signed % -10: the remainder negated", 1496, {code(nullptr), ck(-10)}, lists("k", "k0") + code_of(
          "movlw 246; movwf BARGB3, 0; setf BARGB3 + 1, 0; setf BARGB3 + 2, 0; setf BARGB3 + 3, 0; "
          "call FXD3232S, 0; movlw 0; negf REMB3, 0; comf REMB3 + 1, 1, 0; addwfc REMB3 + 1, 1, 0; "
          "comf REMB3 + 2, 1, 0; addwfc REMB3 + 2, 1, 0; comf REMB3 + 3, 1, 0; addwfc REMB3 + 3, 1, 0")),
      rule("signed % 10: no negation", 1496, {code(nullptr), ck(10)}, lists("k", "k0") + code_of(
          "movlw 10; movwf BARGB3, 0; clrf BARGB3 + 1, 0; clrf BARGB3 + 2, 0; clrf BARGB3 + 3, 0; "
          "call FXD3232S, 0")),
      rule("product by a general constant", 1459, {code(nullptr), gconst(INT_CONST, 0x11FF0044)},
           lists("k1", "k0") + code_of("movlw 68; movwf BARGB3, 0; clrf BARGB3 + 1, 0; setf BARGB3 + 2, 0; "
                                       "movlw 17; movwf BARGB3 + 3, 0; call FXM3232, 0")),
      rule("a constant modulo a computed divisor", 1504, {gconst(INT_CONST, 1000000), code(nullptr)},
           lists("k0", "k1") + code_of("movlw 64; movwf AARGB3, 0; movlw 66; movwf AARGB3 + 1, 0; movlw 15; "
                                       "movwf AARGB3 + 2, 0; clrf AARGB3 + 3, 0; call FXD3232U, 0")),
  });
  // An address is no constant for the library.
  sym_t *s = variable("s", 2);
  // The empty pattern accepts any message, so this checks that the rule dies, not why.
  EXPECT_DEATH(run_rule(1480, node, {}, {code(nullptr), address(s, 0)}), "");
}

TEST_F(NonextWide, WhereOperandsAreComputed) {
  // Into the accumulator (kid 0) or the second operand's registers (kid 1, after kid 0).
  s_attrib_stack[0] = at(v, 4);
  s_attrib_stack[1] = stale();
  s_attrib_stack[2] = stale();
  // Entry 0 holds the destination v + 4, while entries 1 and 2 receive those of kids 0 and 1. They
  // start out stale, so a table action that writes nothing is noticed.
  s_attrib_stack_tos = s_attrib_stack + 1;
  _action_0_tbl[1480](node);
  EXPECT_EQ(s_attrib_stack[1].sym, AARGB3sym);
  EXPECT_EQ(s_attrib_stack[1].offset, 0);
  _action_1_tbl[1504](node);
  EXPECT_EQ(s_attrib_stack[2].sym, BARGB3sym);
  EXPECT_EQ(s_attrib_stack[2].offset, 0);
  // The entries aren't reset between calls. Entry 1 still holds AARGB3 here, so finding v + 4
  // proves that this rule passed the destination on to kid 0.
  _action_0_tbl[1335](node);
  EXPECT_EQ(s_attrib_stack[1].sym, v);
  EXPECT_EQ(s_attrib_stack[1].offset, 4);
  _action_1_tbl[1305](node);
  EXPECT_EQ(s_attrib_stack[2].sym, v);
  // The test moved the stack pointer by hand, so it puts it back to the base; the EXPECT checks
  // above don't return early, so this line is reached even after a mismatch.
  s_attrib_stack_tos = s_attrib_stack;
}

TEST_F(NonextWide, TemporariesAndProgramMemoryInAccessRam) {
  // cop() builds a 24-bit node, so the 32-bit one is made here.
  pcodell_t *p = tree(N(I_cop32));
  p->data.expr.cop = B_ADD;
  // Both operands of the first case lie in access RAM, so no movlb appears. In the second,
  // 0x11223344 is added from its low byte up as 68, 51, 34 and 17. The last read is a plain tblrd,
  // which leaves the table pointer on the fourth byte.
  check_rules({
      rule("temporary | access: no bank", 1378, {at(a, 4), at(a, 0)}, lists("k0", "k1") + code_of(
          "movf a, 0, 0; addwf a + 4, 1, 0; movf a + 1, 0, 0; addwfc a + 5, 1, 0; movf a + 2, 0, 0; "
          "addwfc a + 6, 1, 0; movf a + 3, 0, 0; addwfc a + 7, 1, 0"), {}, p),
      rule("rom + 0x11223344 into access RAM", 1411, {code(nullptr), ck(0x11223344)}, lists("k", "k0") + code_of(
          "tblrdpostinc; movlw 68; addwf TABLAT, 0, 0; movwf a, 0; tblrdpostinc; movlw 51; addwfc TABLAT, 0, 0; "
          "movwf a + 1, 0; tblrdpostinc; movlw 34; addwfc TABLAT, 0, 0; movwf a + 2, 0; tblrd; movlw 17; "
          "addwfc TABLAT, 0, 0; movwf a + 3, 0"), at(a, 0), p),
  });
}

}  // namespace
