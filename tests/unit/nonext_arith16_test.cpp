// The non-extended grammar's 16-bit subtraction with frame slots, products, quotients and
// remainders through the math library, the in-line special constants, slot increments and the
// compound *=, /=, %=, run through its real action tables on hand-made records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_util.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

using namespace action_test;

namespace {

// Checks emitted instructions as text: a test gives rule() a rule number, a destination and
// operand records, and the code of the resulting record is held against a listing written out in
// the test. The operands' own code is replaced by the labels k0 and k1, so a listing also fixes
// the order in which operands are evaluated. Actions work on the shared s_attrib_stack, with the
// parent's record in entry 0 and the kids from entry 1, and s_attrib_stack_tos is raised by one
// around the call. Tests concerned with the record rather than the code use run_rule() or call an
// action table directly.
const std::string k0 = "OC_LABEL: k0\n", k1 = "OC_LABEL: k1\n";
// k01 expects kid 0's code ahead of kid 1's, k10 the reverse. The order is part of what is
// checked: in the library rules the kid whose value waits in the math registers has its label
// last, so the other kid's code cannot overwrite it.
const std::string k01 = k0 + k1, k10 = k1 + k0;

// rule() only builds a case; nothing runs until the stored function is called. A run refills the
// stack entries it uses, so the cases of a table do not depend on their order.
class NonextArith16 : public NonextendedVariablesTest {
 protected:
  // A rule run on kid records whose code is a marker named after each kid, the parent's record
  // holding `dest`.
  RuleCase rule(const char *what, int n, attrib_t dest, std::vector<attrib_t> kids, const std::string &expected,
                pcodell_t *p = nullptr) {
    // The default is settled here, outside the lambda, so the stored function holds a final
    // pointer. Cases that need a step in the node pass one made by stepped().
    if (p == nullptr) p = node;
    // The lambda copies dest and kids because the case runs after rule() has returned, when
    // references to its parameters would dangle.
    return {what, n,
            [=] {
              // Two labels, so a case can have at most two kids; a third would index past the
              // array.
              static const char *const names[] = {"k0", "k1"};
              // Only sym and offset are carried over from dest. The other fields keep what stale()
              // put there, so a value set in another field of dest has no effect on the case.
              attrib_t own = stale();
              own.sym = dest.sym;
              own.offset = dest.offset;
              s_attrib_stack[0] = own;
              for (size_t i = 0; i < kids.size(); ++i) {
                s_attrib_stack[i + 1] = kids[i];
                // The label replaces any code list the kid record came with, so a kid is described
                // by its location or constant alone. Kid 0 lands in entry 1 and kid 1 in entry 2,
                // leaving entry 0 to the parent.
                s_attrib_stack[i + 1].ilist = marker(names[i]);
              }
              // The top points at the first kid while the action runs and goes back to the base
              // afterwards. A test that calls an action table by hand has to set up the same
              // arrangement.
              s_attrib_stack_tos = s_attrib_stack + 1;
              // Table 2 is called when the kid records are complete and leaves its result in entry
              // 0. Passing a destination down to a kid is the work of _action_0_tbl, which has a
              // test of its own below.
              _action_2_tbl[n](p);
              s_attrib_stack_tos = s_attrib_stack;
              return s_attrib_stack[0];
            },
            expected};
  }
  // The parameter is 32 bits wide so that a case can pass a constant that does not fit the
  // operation, such as 0x1FFFF, and see it cut to 0xFFFF.
  static attrib_t icnst(int32_t value) {
    attrib_t k{};
    k.ivalue = value;
    return k;
  }
  // A zeroed record, without symbol or offset. As a kid it stands for a value that needs no name,
  // being in the math registers, behind a pointer or already in the destination.
  static attrib_t none() { return {}; }
  // A node with a step, for the increments.
  pcodell_t *stepped(int step) {
    // The step is kept in the node and not in an attribute record, so these cases get a node of
    // their own; setting it in the shared node would carry it into other cases.
    pcodell_t *p = tree(N(I_NOP));
    p->data.expr.step = step;
    return p;
  }
};

// The remainder's sign fix-up: a branch over the negation of REMB1.
std::string fixup(const std::string &tested) {
  // The number after the arrow counts instructions from the branch: 5 passes the four that follow
  // it. Negating the low byte gives a carry only when that byte is 0, and the last two
  // instructions add it to the complemented high byte. For 0x0100 the low byte stays 0x00 with a
  // carry, and the high byte goes from 0x01 to 0xFE to 0xFF, giving 0xFF00.
  return tested + " --> 5\nnegf REMB1, 0\ncomf REMB1 + 1, 1, 0\nmovlw 0\naddwfc REMB1 + 1, 1, 0\n";
}

// ---- Subtraction ----------------------------------------------------------------------------------

TEST_F(NonextArith16, SubtractionWithSlots) {
  // a is reached with access bit 0, v with bit 1 after a movlb. The destinations share the symbols
  // of the operands but lie 4 bytes on, so a match in symbol alone must not count as in place.
  // Slot 0 is read with POSTINC2 and then POSTDEC2, which brings FSR2 back. Other slots go through
  // PLUSW2, where W is a signed offset: slot 5 uses 5 and 6, slot -2 uses 254 and 255.
  const attrib_t av = at(a, 0), vv = at(v, 0), d = at(a, 4), dv = at(v, 4);
  // The subtrahend goes to W because subwf takes W from the file register; subwfb then uses up the
  // borrow, which the moves and bank selections in between leave alone. For 0x0100 - 0x0001 the
  // low bytes give 0xFF and a borrow, and 0x01 - 0x00 - 1 gives 0x00, so the result is 0x00FF. The
  // parent's record decides the form: rule 1073 writes back into a when the destination is a + 0,
  // and passes through W to a + 4 when it is not.
  check_rules({
      rule("slot 0 from access RAM, in place", 1073, av, {av, in_slot(0)},
           k01 + code_of("movf POSTINC2, 0, 0; subwf a, 1, 0; movf POSTDEC2, 0, 0; subwfb a + 1, 1, 0")),
      rule("slot 0 from access RAM into another", 1073, d, {av, in_slot(0)},
           k01 + code_of("movf POSTINC2, 0, 0; subwf a, 0, 0; movwf a + 4, 0; movf POSTDEC2, 0, 0; "
                         "subwfb a + 1, 0, 0; movwf a + 5, 0")),
      rule("banked destination selected once", 1075, dv, {av, in_slot(0)},
           k01 + code_of("movlb high( v + 4 ); movf POSTINC2, 0, 0; subwf a, 0, 0; movwf v + 4, 1; "
                         "movf POSTDEC2, 0, 0; subwfb a + 1, 0, 0; movwf v + 5, 1")),
      rule("banked minuend in place: a BANKSEL before each access", 1074, vv, {vv, in_slot(0)},
           k01 + code_of("movf POSTINC2, 0, 0; movlb high( v ); subwf v, 1, 1; movf POSTDEC2, 0, 0; "
                         "movlb high( v ); subwfb v + 1, 1, 1")),
      rule("banked minuend, access destination", 1072, d, {vv, in_slot(0)},
           k01 + code_of("movlb high( v ); movf POSTINC2, 0, 0; subwf v, 0, 1; movwf a + 4, 0; "
                         "movf POSTDEC2, 0, 0; subwfb v + 1, 0, 1; movwf a + 5, 0")),
      rule("slot 0 minuend: the subtrahend's code first", 1079, d, {in_slot(0), av},
           k10 + code_of("movf a, 0, 0; subwf POSTINC2, 0, 0; movwf a + 4, 0; movf a + 1, 0, 0; "
                         "subwfb POSTDEC2, 0, 0; movwf a + 5, 0")),
      rule("slot 0 minuend, banked subtrahend", 1078, d, {in_slot(0), vv},
           k10 + code_of("movlb high( v ); movf v, 0, 1; subwf POSTINC2, 0, 0; movwf a + 4, 0; movf v + 1, 0, 1; "
                         "subwfb POSTDEC2, 0, 0; movwf a + 5, 0")),
      rule("slot 0 minuend, banked subtrahend and destination", 1076, dv, {in_slot(0), vv},
           k10 + code_of("movlb high( v ); movf v, 0, 1; subwf POSTINC2, 0, 0; movlb high( v + 4 ); "
                         "movwf v + 4, 1; movlb high( v ); movf v + 1, 0, 1; subwfb POSTDEC2, 0, 0; "
                         "movlb high( v + 4 ); movwf v + 5, 1")),
      rule("slot 0 minuend, banked destination", 1077, dv, {in_slot(0), av},
           k10 + code_of("movlb high( v + 4 ); movf a, 0, 0; subwf POSTINC2, 0, 0; movwf v + 4, 1; "
                         "movf a + 1, 0, 0; subwfb POSTDEC2, 0, 0; movwf v + 5, 1")),
      rule("slot 5, in place", 1058, av, {av, in_slot(5)},
           k01 + code_of("movlw 5; movf PLUSW2, 0, 0; subwf a, 1, 0; movlw 6; movf PLUSW2, 0, 0; "
                         "subwfb a + 1, 1, 0")),
      rule("parameter slot -2, into another", 1058, d, {av, in_slot(-2)},
           k01 + code_of("movlw 254; movf PLUSW2, 0, 0; subwf a, 0, 0; movwf a + 4, 0; movlw 255; "
                         "movf PLUSW2, 0, 0; subwfb a + 1, 0, 0; movwf a + 5, 0")),
      rule("slot 5 from banked, x+1 selected for the high byte", 1059, dv, {vv, in_slot(5)},
           k01 + code_of("movlw 5; movf PLUSW2, 0, 0; movlb high( v ); subwf v, 0, 1; movlb high( v + 4 ); "
                         "movwf v + 4, 1; movlw 6; movf PLUSW2, 0, 0; movlb high( v + 1 ); subwfb v + 1, 0, 1; "
                         "movlb high( v + 4 ); movwf v + 5, 1")),
      rule("slot 5 from banked, in place", 1059, vv, {vv, in_slot(5)},
           k01 + code_of("movlw 5; movf PLUSW2, 0, 0; movlb high( v ); subwf v, 1, 1; movlw 6; "
                         "movf PLUSW2, 0, 0; subwfb v + 1, 1, 1")),
  });
}

// A rom pointer minus an offset read through TBLPTR, stored into TBLPTR itself: the low byte
// waits in PRODL until the second table read is done (in TABLAT beside FSR0).
TEST_F(NonextArith16, SubtractionIntoThePointerRead) {
  // The pointer operand has an empty record because its value is read through the register pair
  // that the destination tp names. Writing the low byte there between the two reads would move the
  // second read to another address.
  const attrib_t av = at(a, 0), vv = at(v, 0), tp = at(TBLPTRLsym, 0), ptr = none();
  // The waiting byte is moved with movff, which changes neither W nor the carry. It can therefore
  // stand between loading the second subtrahend byte and the subwfb that needs both. The first and
  // last cases run the same rule 1081 with the same kids, so the detour through PRODL depends on
  // the destination alone.
  check_rules({
      rule("offset read through TBLPTR", 1081, tp, {av, ptr},
           k01 + code_of("tblrdpostinc; movf TABLAT, 0, 0; subwf a, 0, 0; movwf PRODL, 0; tblrdpostinc; "
                         "movf TABLAT, 0, 0; movff PRODL>TBLPTRL; subwfb a + 1, 0, 0; movwf TBLPTRL + 1, 0")),
      rule("banked pointer", 1080, tp, {vv, ptr},
           k01 + code_of("movlb high( v ); tblrdpostinc; movf TABLAT, 0, 0; subwf v, 0, 1; movwf PRODL, 0; "
                         "tblrdpostinc; movf TABLAT, 0, 0; movff PRODL>TBLPTRL; subwfb v + 1, 0, 1; "
                         "movwf TBLPTRL + 1, 0")),
      rule("minuend through TBLPTR", 1087, tp, {ptr, av},
           k10 + code_of("movf a, 0, 0; tblrdpostinc; subwf TABLAT, 0, 0; movwf PRODL, 0; movf a + 1, 0, 0; "
                         "tblrdpostinc; subwfb TABLAT, 0, 0; movff PRODL>TBLPTRL; movwf TBLPTRL + 1, 0")),
      rule("FSR0L from a word read through FSR0: the low byte waits in TABLAT", 1065, at(FSR0Lsym, 0), {av, ptr},
           k01 + code_of("movf POSTINC0, 0, 0; subwf a, 0, 0; movwf TABLAT, 0; movf POSTINC0, 0, 0; "
                         "movff TABLAT>FSR0L; subwfb a + 1, 0, 0; movwf FSR0L + 1, 0")),
      rule("another destination stores at once", 1081, at(a, 4), {av, ptr},
           k01 + code_of("tblrdpostinc; movf TABLAT, 0, 0; subwf a, 0, 0; movwf a + 4, 0; tblrdpostinc; "
                         "movf TABLAT, 0, 0; subwfb a + 1, 0, 0; movwf a + 5, 0")),
  });
}

// ---- The math library -----------------------------------------------------------------------------

TEST_F(NonextArith16, LibraryCalls) {
  // d serves the last two cases, where the quotient is copied from AARGB1 to a variable. The cases
  // with an empty destination end at the call, leaving the result in the math registers.
  const attrib_t av = at(a, 0), vv = at(v, 0), d = at(a, 4);
  // The kid with the empty record is already in A or B, and the rule number tells which, so code
  // is expected for moving the other kid only. Rules 1096 and 1099 show the difference: the same
  // variable goes to B in one and to A in the other. The unsigned remainder makes the same call as
  // the unsigned quotient, since the routine yields both.
  check_rules({
      rule("product, slot 0 into B", 1094, none(), {none(), in_slot(0)},
           k10 + code_of("movff POSTINC2>BARGB1; movff POSTDEC2>BARGB1 + 1; call FXM1616S, 0>FXM1616S")),
      rule("product, slot 4 into B", 1095, none(), {none(), in_slot(4)},
           k10 + code_of("movlw 4; movff PLUSW2>BARGB1; movlw 5; movff PLUSW2>BARGB1 + 1; "
                         "call FXM1616S, 0>FXM1616S")),
      rule("product, variable on the left into B", 1096, none(), {vv, none()},
           k01 + code_of("movff v>BARGB1; movff v + 1>BARGB1 + 1; call FXM1616S, 0>FXM1616S")),
      rule("product, B operand: the variable into A", 1099, none(), {none(), vv},
           k10 + code_of("movff v>AARGB1; movff v + 1>AARGB1 + 1; call FXM1616S, 0>FXM1616S")),
      rule("unsigned product, slot into A", 1133, none(), {in_slot(2), none()},
           k01 + code_of("movlw 2; movff PLUSW2>AARGB1; movlw 3; movff PLUSW2>AARGB1 + 1; "
                         "call FXM1616U, 0>FXM1616U")),
      rule("quotient, divisor in B", 1143, none(), {in_slot(0), none()},
           k01 + code_of("movff POSTINC2>AARGB1; movff POSTDEC2>AARGB1 + 1; call FXD1616S, 0>FXD1616S")),
      rule("unsigned quotient", 1154, none(), {none(), vv},
           k10 + code_of("movff v>BARGB1; movff v + 1>BARGB1 + 1; call FXD1616U, 0>FXD1616U")),
      rule("unsigned remainder", 1178, none(), {none(), in_slot(6)},
           k10 + code_of("movlw 6; movff PLUSW2>BARGB1; movlw 7; movff PLUSW2>BARGB1 + 1; "
                         "call FXD1616U, 0>FXD1616U")),
      // The divisor's code runs before the dividend's, which is in the math registers.
      rule("quotient stored, slot divisor", 1145, d, {none(), in_slot(3)},
           k10 + code_of("movlw 3; movff PLUSW2>BARGB1; movlw 4; movff PLUSW2>BARGB1 + 1; "
                         "call FXD1616S, 0>FXD1616S; movff AARGB1>a + 4; movff AARGB1 + 1>a + 5")),
      rule("quotient stored, slot 0 divisor", 1146, d, {none(), in_slot(0)},
           k10 + code_of("movff POSTINC2>BARGB1; movff POSTDEC2>BARGB1 + 1; call FXD1616S, 0>FXD1616S; "
                         "movff AARGB1>a + 4; movff AARGB1 + 1>a + 5")),
  });
  (void)av;
}

// A signed remainder is negated when the divisor is negative, its sign read where the call
// leaves it intact: the divisor's own location, or a copy in TABLAT.
TEST_F(NonextArith16, SignedRemainderTestsTheDivisor) {
  // Offset 2 puts the high byte, which holds the sign, at offset 3. The tests must therefore name
  // a+3 and v+3, not the location in the record.
  const attrib_t av = at(a, 2), vv = at(v, 2);
  const std::string call = code_of("call FXD1616S, 0>FXD1616S");
  // With divisor -3, or 0xFFFD, bit 7 of the high byte 0xFF is set and the negation runs; with 7
  // the high byte is 0x00 and the branch passes it. For slot 0 the second copy reads INDF2,
  // leaving FSR2 on the high byte, and the POSTDEC2 of the test both reads the sign and restores
  // FSR2. For slot 6 the offset 7 is loaded again, as W is not relied on across the call.
  check_rules({
      rule("access divisor", 1167, none(), {none(), av},
           k10 + code_of("movff a + 2>BARGB1; movff a + 3>BARGB1 + 1") + call + fixup("OC_BTFBC a+3, 7, 0")),
      rule("banked divisor", 1168, none(), {none(), vv},
           k10 + code_of("movff v + 2>BARGB1; movff v + 3>BARGB1 + 1") + call + "movlb high( v + 2 )\n" +
               fixup("OC_BTFBC v+3, 7, 1")),
      rule("slot 0: FSR2 one byte up across the call", 1169, none(), {none(), in_slot(0)},
           k10 + code_of("movff POSTINC2>BARGB1; movff INDF2>BARGB1 + 1") + call + fixup("OC_BTFBC POSTDEC2+0, 7, 0")),
      rule("slot 6", 1170, none(), {none(), in_slot(6)},
           k10 + code_of("movlw 6; movff PLUSW2>BARGB1; movlw 7; movff PLUSW2>BARGB1 + 1") + call +
               "movlw 7\n" + fixup("OC_BTFBC PLUSW2+0, 7, 0")),
      rule("divisor in B: its high byte kept in TABLAT", 1171, none(), {vv, none()},
           k01 + code_of("movff v + 2>AARGB1; movff v + 3>AARGB1 + 1; movff BARGB1 + 1>TABLAT") + call +
               fixup("OC_BTFBC TABLAT+0, 7, 0")),
      rule("slot 0 dividend, divisor in B", 1172, none(), {in_slot(0), none()},
           k01 + code_of("movff POSTINC2>AARGB1; movff POSTDEC2>AARGB1 + 1; movff BARGB1 + 1>TABLAT") + call +
               fixup("OC_BTFBC TABLAT+0, 7, 0")),
  });
}

// Quotients and remainders by a constant, in place on the destination the left operand was
// computed into; the constant cut to 16 bits and sign-extended.
TEST_F(NonextArith16, ConstantDivisorsInPlace) {
  // Kid 0 has an empty record in these cases: the code has to find the operand through the
  // parent's destination, where it was computed.
  const attrib_t av = at(a, 0), vv = at(v, 0);
  // Both bytes of the divisor 0xFFFF are 0xFF, hence two setf instructions. The quotient and
  // remainder cases share this text and differ in whether AARGB1 or REMB1 is copied back.
  const std::string lib_u = code_of("setf BARGB1, 0; setf BARGB1 + 1, 0; movff a>AARGB1; movff a + 1>AARGB1 + 1; "
                                    "call FXD1616U, 0>FXD1616U");
  // Division by 8 is three shifts. The andlw sets the zero flag that movlw leaves alone, so a
  // count of 0 would skip the loop. Each pass clears the carry, then rotates the high byte first
  // so that its lowest bit enters the low byte: 0x0150 becomes 0x002A. The signedness of the rule
  // matters for 0xFFFF, which is -1 and a negation when signed but 65535 and a library call when
  // unsigned. A constant divisor of -3 is loaded as 253 and 0xFF, and its known sign makes a
  // run-time test needless.
  check_rules({
      rule("0: no code", 1147, vv, {none(), icnst(0)}, k10),
      rule("unsigned by 8: a logical shift", 1161, av, {none(), icnst(8)},
           k10 + code_of("movlw 3; andlw 15; OC_BZ 6; bcf STATUS, 0, 0; rrcf a + 1, 1, 0; rrcf a, 1, 0; "
                         "decf WREG, 1, 0; OC_BNZ -4")),
      rule("unsigned by 0xFFFF: the library", 1161, av, {none(), icnst(0xFFFF)},
           k10 + lib_u + code_of("movff AARGB1>a; movff AARGB1 + 1>a + 1")),
      rule("unsigned modulo 0xFFFF: the library", 1183, av, {none(), icnst(-1)},
           k10 + lib_u + code_of("movff REMB1>a; movff REMB1 + 1>a + 1")),
      rule("signed by -1 beyond 16 bits: a negation", 1148, av, {none(), icnst(0x1FFFF)},
           k10 + code_of("negf a, 0; comf a + 1, 1, 0; movlw 0; addwfc a + 1, 1, 0")),
      rule("signed modulo a negative constant: negated unconditionally", 1175, av, {none(), icnst(-3)},
           k10 + code_of("movlw 253; movwf BARGB1, 0; setf BARGB1 + 1, 0; movff a>AARGB1; movff a + 1>AARGB1 + 1; "
                         "call FXD1616S, 0>FXD1616S; comf REMB1, 1, 0; comf REMB1 + 1, 1, 0; incf REMB1, 1, 0; "
                         "movlw 0; addwfc REMB1 + 1, 1, 0; movff REMB1>a; movff REMB1 + 1>a + 1")),
      rule("signed modulo a positive constant: no fix-up", 1175, av, {none(), icnst(7)},
           k10 + code_of("movlw 7; movwf BARGB1, 0; clrf BARGB1 + 1, 0; movff a>AARGB1; movff a + 1>AARGB1 + 1; "
                         "call FXD1616S, 0>FXD1616S; movff REMB1>a; movff REMB1 + 1>a + 1")),
      rule("unsigned modulo 16, banked: a mask", 1182, vv, {none(), icnst(16)},
           k10 + code_of("movlb high( v ); movlb high( v + 1 ); clrf v + 1, 1; movlw 15; movlb high( v ); "
                         "andwf v, 1, 1")),
  });
}

// The in-place rules work on the parent's destination without moving the operand there. They are
// right only if the first action has passed that destination down, which is checked here for the
// constant divisors and the two slot negations.
TEST_F(NonextArith16, InPlaceConstantRulesComputeTheOperandIntoTheDestination) {
  for (int rule : {1114, 1115, 1147, 1148, 1160, 1161, 1174, 1175, 1182, 1183}) {
    SCOPED_TRACE(rule);
    s_attrib_stack[0] = at(v, 6);
    // Reset for each rule, so that the v and 6 written by the rule before cannot satisfy the
    // checks.
    s_attrib_stack[1] = stale();
    s_attrib_stack_tos = s_attrib_stack + 1;
    _action_0_tbl[rule](node);
    s_attrib_stack_tos = s_attrib_stack;
    EXPECT_EQ(s_attrib_stack[1].sym, v);
    EXPECT_EQ(s_attrib_stack[1].offset, 6);
  }
}

// ---- Special constants in line, slot increments and the high byte of x / 256 -----------------

TEST_F(NonextArith16, SlotNegationAndDoubling) {
  // The results go to a variable of their own: negation copies the slot to a + 2 first and works
  // on the copy, and doubling rotates into W, so the slot keeps its value.
  const attrib_t d = at(a, 2);
  // Doubling widens a byte to 16 bits. The rotate puts bit 7 in the carry and the old carry in bit
  // 0, which andlw 254 clears without touching the new carry; that carry then enters the zeroed
  // high byte. For 0x90 the low byte is 0x20 and the high byte 0x01, or 0x0120.
  check_rules({
      rule("negated slot 0", 1114, d, {in_slot(0)},
           k0 + code_of("movff POSTINC2>a + 2; movff POSTDEC2>a + 3; negf a + 2, 0; comf a + 3, 1, 0; movlw 0; "
                        "addwfc a + 3, 1, 0")),
      rule("negated slot 16", 1115, d, {in_slot(16)},
           k0 + code_of("movlw 16; movff PLUSW2>a + 2; movlw 17; movff PLUSW2>a + 3; negf a + 2, 0; "
                        "comf a + 3, 1, 0; movlw 0; addwfc a + 3, 1, 0")),
      rule("byte at slot 3 doubled", 1117, d, {in_slot(3)},
           k0 + code_of("movlw 3; clrf a + 3, 0; rlcf PLUSW2, 0, 0; andlw 254; rlcf a + 3, 1, 0; movwf a + 2, 0")),
      rule("byte at FSR2 doubled", 1118, d, {in_slot(0)},
           k0 + code_of("clrf a + 3, 0; rlcf INDF2, 0, 0; andlw 254; rlcf a + 3, 1, 0; movwf a + 2, 0")),
  });
}

TEST_F(NonextArith16, SlotIncrementsCarryOverABranch) {
  // v is banked, yet no bank selection is expected, because movff carries the full address of its
  // destination.
  const attrib_t d = at(v, 2);
  // The low byte is stepped first and the high byte only on overflow or borrow: 0x00FF gives low
  // 0x00 with the carry set, so the branch falls through, while a decrement of 0x0100 gives 0xFF
  // with the carry clear. The movlw and movff before the branch keep the carry. An old value is
  // copied byte by byte before each step. A new high byte is copied at the branch target, so it is
  // stored whether or not the step was skipped.
  check_rules({
      rule("post-increment statement, slot 0", 1196, none(), {in_slot(0)},
           k0 + "incf INDF2, 1, 0\nmovlw 1\nOC_BNC 2\nincf PLUSW2, 1, 0\n", stepped(1)),
      rule("pre-increment statement, slot 4", 1198, none(), {in_slot(4)},
           k0 + "movlw 4\nincf PLUSW2, 1, 0\nmovlw 5\nOC_BNC 2\nincf PLUSW2, 1, 0\n", stepped(1)),
      rule("old value, slot 0", 1197, d, {in_slot(0)},
           k0 + code_of("movff INDF2>v + 2; incf INDF2, 1, 0; movlw 1; movff PLUSW2>v + 3; OC_BNC 2; "
                        "incf PLUSW2, 1, 0"),
           stepped(1)),
      rule("new value, slot 4", 1199, d, {in_slot(4)},
           k0 + code_of("movlw 4; incf PLUSW2, 1, 0; movff PLUSW2>v + 2; movlw 5; OC_BNC 2; incf PLUSW2, 1, 0; "
                        "movff PLUSW2>v + 3"),
           stepped(1)),
      rule("post-decrement statement, parameter at -2", 1212, none(), {in_slot(-2)},
           k0 + "movlw 254\ndecf PLUSW2, 1, 0\nmovlw 255\nOC_BC 2\ndecf PLUSW2, 1, 0\n", stepped(1)),
      rule("old value, decremented", 1213, d, {in_slot(4)},
           k0 + code_of("movlw 4; movff PLUSW2>v + 2; decf PLUSW2, 1, 0; movlw 5; movff PLUSW2>v + 3; OC_BC 2; "
                        "decf PLUSW2, 1, 0"),
           stepped(1)),
      rule("pre-decrement statement", 1214, none(), {in_slot(0)},
           k0 + "decf INDF2, 1, 0\nmovlw 1\nOC_BC 2\ndecf PLUSW2, 1, 0\n", stepped(1)),
      rule("new value, decremented", 1215, d, {in_slot(0)},
           k0 + code_of("decf INDF2, 1, 0; movff INDF2>v + 2; movlw 1; OC_BC 2; decf PLUSW2, 1, 0; "
                        "movff PLUSW2>v + 3"),
           stepped(1)),
  });
}

TEST_F(NonextArith16, HighByteOfASlotOver256) {
  for (int rule : {1153, 1166}) {
    SCOPED_TRACE(rule);
    // The signed rule 1153 and the unsigned 1166 get the matching division operator; the constant
    // 256 sits in the node, where the rule can check it.
    pcodell_t *p = tree(N(I_C16TO8, N(rule == 1153 ? I_DIV16S : I_DIV16U, N(I_NOP), K(I_CNST16, CONST_U16, 256))));
    const attrib_t r = run_rule(rule, p, stale(), {in_slot(6, marker("slot"))});
    EXPECT_EQ(r.sym, nullptr);
    // Slots hold the low byte first, so the high byte of the word at 6 is at 7. Naming that byte
    // is the whole result: 0x1234 / 256 is 0x12, and no instruction is added to the slot's code.
    EXPECT_EQ(r.offset, 7);
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: slot\n");
  }
  // With another divisor the high byte would be the wrong answer: 0x1234 / 128 is 0x24, not 0x12.
  // The rule has to stop instead of naming the byte.
  pcodell_t *p = tree(N(I_C16TO8, N(I_DIV16S, N(I_NOP), K(I_CNST16, CONST_U16, 128))));
  EXPECT_DEATH(run_rule(1153, p, stale(), {in_slot(6)}), kDeath);
}

// ---- Compound *=, /=, %= ----------------------------------------------------------------------------

TEST_F(NonextArith16, CompoundAssignments) {
  // Here the destination to change is kid 0, a variable or an empty record for a pointer, and the
  // parent's record is empty. This is the reverse of the constant divisors above, which look to
  // the parent.
  const attrib_t av = at(a, 0), vv = at(v, 0), wv = at(v, 4), ptr = none();
  // The product's low 16 bits are taken from AARGB3, whereas a quotient is taken from AARGB1 and a
  // remainder from REMB1.
  const std::string store_product = code_of("movff AARGB3>a; movff AARGB3 + 1>a + 1");
  // One call serves signed and unsigned products because only the low 16 bits are stored, and
  // these agree: 0xFFFF * 2 is 0x1FFFE, whose low half 0xFFFE is also -1 * 2.
  const std::string product_in_b = code_of("movff a>AARGB1; movff a + 1>AARGB1 + 1; call FXM1616U, 0>FXM1616U");
  // Through a pointer the value is read with an increment and then a decrement, so the pointer is
  // back on the low byte for the store, which repeats the pattern. The sign branch skips 6 here,
  // since this negation takes five instructions. Constants are again cut to 16 bits: 0x3FFFF
  // becomes -1 and a negation. For the unsigned quotient 0x8000 counts as 2 to the 15th, hence a
  // shift count of 15, while 0xFFFE is no power of two and goes to the library.
  check_rules({
      rule("product, operand in B", 2627, none(), {av, none()}, k01 + product_in_b + store_product),
      rule("unsigned twin: the same call", 2645, none(), {av, none()}, k01 + product_in_b + store_product),
      rule("product, operand in A: the variable into B", 2629, none(), {av, none()},
           k01 + code_of("movff a>BARGB1; movff a + 1>BARGB1 + 1; call FXM1616U, 0>FXM1616U") + store_product),
      rule("signed remainder through FSR0", 2692, none(), {ptr, wv},
           k10 + code_of("movff v + 4>BARGB1; movff v + 5>BARGB1 + 1; movff POSTINC0>AARGB1; "
                         "movff POSTDEC0>AARGB1 + 1; movff BARGB1 + 1>TABLAT; call FXD1616S, 0>FXD1616S; "
                         "OC_BTFBC TABLAT+0, 7, 0 --> 6; comf REMB1, 1, 0; comf REMB1 + 1, 1, 0; incf REMB1, 1, 0; "
                         "movlw 0; addwfc REMB1 + 1, 1, 0; movff REMB1>POSTINC0; movff REMB1 + 1>POSTDEC0")),
      rule("unsigned quotient in program memory", 2683, none(), {ptr, wv},
           k10 + code_of("movff v + 4>BARGB1; movff v + 5>BARGB1 + 1; tblrdpostinc; movff TABLAT>AARGB1; "
                         "tblrdpostdec; movff TABLAT>AARGB1 + 1; call FXD1616U, 0>FXD1616U; movff AARGB1>TABLAT; "
                         "tblwtpostinc; movff AARGB1 + 1>TABLAT; tblwtpostdec")),
      rule("product by -1 given beyond 16 bits: a negation", 2638, none(), {vv, icnst(0x3FFFF)},
           k01 + code_of("movlb high( v ); negf v, 1; comf v + 1, 1, 1; movlw 0; addwfc v + 1, 1, 1")),
      rule("unsigned quotient by 0x8000 in place: a shift", 2675, none(), {av, icnst(0x8000)},
           k01 + code_of("movlw 15; andlw 15; OC_BZ 6; bcf STATUS, 0, 0; rrcf a + 1, 1, 0; rrcf a, 1, 0; "
                         "decf WREG, 1, 0; OC_BNZ -4")),
      rule("unsigned modulo 0xFFFE: the library", 2700, none(), {av, icnst(0xFFFE)},
           k01 + code_of("movlw 254; movwf BARGB1, 0; setf BARGB1 + 1, 0; movff a>AARGB1; movff a + 1>AARGB1 + 1; "
                         "call FXD1616U, 0>FXD1616U; movff REMB1>a; movff REMB1 + 1>a + 1")),
  });
}

// The value of the expression: the variable named for the variable forms, nothing else for the
// forms that leave it in the math registers.
TEST_F(NonextArith16, CompoundResultLocation) {
  // The first element spells out std::pair so that the type of the list can be deduced; the bare
  // braces after it are converted to that type.
  for (auto [rule, named] : {std::pair{2627, true}, {2628, false}, {2632, true}, {2633, false}, {2663, true},
                             {2665, false}, {2691, true}, {2690, false}, {2702, false}, {2703, true}}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, stale(), {at(v, 2), icnst(7)});
    // For the false cases this asks only that the record does not name v + 2; what it holds
    // instead is left open.
    EXPECT_EQ(r.sym == v && r.offset == 2, named);
    // The code is not compared in this test, so its list is released here.
    free_list(r.ilist);
  }
}

}  // namespace
