// The non-extended grammar's floating point through the math library's register routines, run
// through its real action tables: constants, arithmetic, comparisons and tests, ++ and -- by
// 1.0 in every place a float lies, and the compound assignments.
#include <gtest/gtest.h>

#include "nonext_rule_util.h"
#include "nonextended/float_actions.h"

using namespace action_test;

namespace {


// n MOVFF from a+i to b+i, i from `first` up ("a" and "b" as the listing names them).
std::string copies(const std::string &from, const std::string &to, int n = 4) {
  // Every piece ends in "; ", so a caller can append the next instruction or another run of copies
  // directly. The expected lists may also end in that separator, as those that finish on copies()
  // do.
  std::string s;
  for (int i = 0; i < n; ++i) {
    // Offset 0 is written as the bare name, the way the listings below show it: copies("v",
    // "AARGB2") begins "movff v>AARGB2; movff v + 1>AARGB2 + 1; ". Bytes go lowest address first,
    // so a rule that copies downward has to be spelled out by hand.
    const std::string k = i == 0 ? "" : " + " + std::to_string(i);
    s += "movff " + from + k + ">" + to + k + "; ";
  }
  return s;
}

// 1.0 is 0x3F800000, stored low byte first as 00 00 80 3F: the two zero bytes are cleared, then
// 128 (0x80) and 63 (0x3F) go through W. W therefore holds 63 afterwards, so code that indexes a
// slot through PLUSW2 has to load its offset again.
const std::string kOneIntoB = "clrf BARGB2, 0; clrf BARGB2 + 1, 0; movlw 128; movwf BARGB2 + 2, 0; movlw 63; "
                              "movwf BARGB2 + 3, 0; ";

// Adds to the rule fixture a tree for rules that take a float constant from the node itself, not
// from an operand's record.
class NonextFloat : public NonextRuleTest {
 protected:
  // Builds a node whose second kid is the float constant; the first is only a placeholder for the
  // operand that the rule receives as a record. The compound assignments with a constant right
  // side use it, with a single record in their operand list.
  pcodell_t *constant(float f) {
    uint32_t bits;
    // Copies the bit pattern, where a cast would convert the value: 2.0f has to become 0x40000000,
    // not 2. The fixed count of 4 relies on a 32-bit float.
    std::memcpy(&bits, &f, 4);
    return tree(N(I_NOP, N(I_NOP), K(I_CNSTF, CONST_FLOAT, bits)));
  }
};

// Operands reach the library in AARGB2 and BARGB2, left one in A. The list that computes the
// operand already in a register comes after the memory operand's list, so nothing but the copying
// stands between it and the call; that is why the rules with A on the left expect k1 before k0.
// The comparison routines answer in W, and XORLW 1 turns an answer of 1 into 0, which sets Z.
TEST_F(NonextFloat, ConstantsArithmeticAndComparisons) {
  // Here the constant is the root of the tree, unlike in constant(). Low byte first it is 00 00 C0
  // 3F, hence two CLRFs and then 192 and 63.
  pcodell_t *k = tree(K(I_CNSTF, CONST_FLOAT, 0x3FC00000));  // 1.5
  // Each entry gives a label, the rule number, the operand records and the expected code, then
  // optionally the rule's own destination record and its tree; {} fills the destination when only
  // the tree matters. In the slot-at-0 entry FSR2 goes up by three, the read of byte 3 takes it
  // down by one and the two dummy MOVFs by two more, so the frame pointer ends where it began.
  check_rules({
      rule("1.5 into A", 1557, {}, code_of("clrf AARGB2, 0; clrf AARGB2 + 1, 0; movlw 192; movwf AARGB2 + 2, 0; "
                                          "movlw 63; movwf AARGB2 + 3, 0"), {}, k),
      rule("banked - B", 1593, {at(v, 0), code(nullptr)},
           lists("k0", "k1") + code_of(copies("v", "AARGB2") + "call FPS32, 0")),
      rule("A * slot: the register operand last", 1596, {code(nullptr), in_slot(6)},
           lists("k1", "k0") + code_of("movlw 6; movff PLUSW2>BARGB2; movlw 7; movff PLUSW2>BARGB2 + 1; movlw 8; "
                                       "movff PLUSW2>BARGB2 + 2; movlw 9; movff PLUSW2>BARGB2 + 3; call FPM32, 0")),
      rule("access / B into a destination", 1598, {at(a, 0), code(nullptr)},
           lists("k0", "k1") + code_of(copies("a", "AARGB2") + "call FPD32, 0; " + copies("AARGB2", "v")),
           at(v, 0)),
      rule("A / slot at 0: FSR2 walked and back", 1602, {code(nullptr), in_slot(0)},
           lists("k1", "k0") + code_of("movff POSTINC2>BARGB2; movff POSTINC2>BARGB2 + 1; movff POSTINC2>BARGB2 + 2; "
                                       "movff POSTDEC2>BARGB2 + 3; movf POSTDEC2, 1, 0; movf POSTDEC2, 1, 0; "
                                       "call FPD32, 0; " + copies("AARGB2", "v")),
           at(v, 0)),
      rule("banked < B: Z set when it holds", 1603, {at(v, 0), code(nullptr)},
           lists("k0", "k1") + code_of(copies("v", "AARGB2") + "call TALTB32, 0; xorlw 1")),
      rule("A tested: 0.0 into B", 1606, {code(nullptr)},
           lists("k0") + code_of("clrf BARGB2, 0; clrf BARGB2 + 1, 0; clrf BARGB2 + 2, 0; clrf BARGB2 + 3, 0; "
                                 "call TAEQB32, 0; xorlw 1")),
      rule("banked tested: 0.0 first", 1607, {at(v, 0)},
           lists("k0") + code_of("clrf BARGB2, 0; clrf BARGB2 + 1, 0; clrf BARGB2 + 2, 0; clrf BARGB2 + 3, 0; " +
                                 copies("v", "AARGB2") + "call TAEQB32, 0; xorlw 1")),
  });
}

// The sum or difference is formed in A while memory still holds the old value, so a post form
// copies the old value out before storing the new one. If the destination is A itself the two
// collide, and B, free once the call has consumed the 1.0, holds one of them. Reading through FSR0
// with three POSTINC0 and one INDF0 leaves the pointer on byte 3, so the next pass over the float
// runs downward.
TEST_F(NonextFloat, StepsByOneInData) {
  const std::string one = kOneIntoB;
  // The pre form stores with four POSTDEC0, so FSR0 ends at the float's address minus 1. The post
  // forms pass over the float three times: up to read it, down to fetch the old value, and up to
  // store the new one, which leaves FSR0 on byte 3.
  check_rules({
      rule("banked statement: no bank select", 1570, {at(v, 0)},
           lists("k0") + code_of(copies("v", "AARGB2") + one + "call FPA32, 0; " + copies("AARGB2", "v"))),
      rule("post, old value into a destination", 1577, {at(v, 0)},
           lists("k0") + code_of(copies("v", "AARGB2") + one + "call FPS32, 0; " + copies("v", "a") +
                                 copies("AARGB2", "v")),
           at(a, 0)),
      rule("post, old value into A through B", 1565, {at(v, 0)},
           lists("k0") + code_of(copies("v", "AARGB2") + one + "call FPA32, 0; " + copies("v", "BARGB2") +
                                 copies("AARGB2", "v") + copies("BARGB2", "AARGB2")),
           at(AARGB2sym, 0)),
      rule("pre through FSR0: left one byte below", 1562, {code(nullptr)},
           lists("k0") + code_of("movff POSTINC0>AARGB2; movff POSTINC0>AARGB2 + 1; movff POSTINC0>AARGB2 + 2; "
                                 "movff INDF0>AARGB2 + 3; " + one + "call FPA32, 0; movff AARGB2 + 3>POSTDEC0; "
                                 "movff AARGB2 + 2>POSTDEC0; movff AARGB2 + 1>POSTDEC0; movff AARGB2>POSTDEC0")),
      rule("post through FSR0 into a destination", 1569, {code(nullptr)},
           lists("k0") + code_of("movlb high( v ); movff POSTINC0>AARGB2; movff POSTINC0>AARGB2 + 1; "
                                 "movff POSTINC0>AARGB2 + 2; movff INDF0>AARGB2 + 3; " + one + "call FPA32, 0; "
                                 "movff POSTDEC0>v + 3; movff POSTDEC0>v + 2; movff POSTDEC0>v + 1; movff INDF0>v; "
                                 "movff AARGB2>POSTINC0; movff AARGB2 + 1>POSTINC0; movff AARGB2 + 2>POSTINC0; "
                                 "movff AARGB2 + 3>INDF0"),
           at(v, 0)),
      rule("post through FSR0 into A", 1588, {code(nullptr)},
           lists("k0") + code_of("movlb high( AARGB2 ); movff POSTINC0>AARGB2; movff POSTINC0>AARGB2 + 1; "
                                 "movff POSTINC0>AARGB2 + 2; movff INDF0>AARGB2 + 3; " + one + "call FPS32, 0; " +
                                 copies("AARGB2", "BARGB2") + "movff POSTDEC0>AARGB2 + 3; movff POSTDEC0>AARGB2 + 2; "
                                 "movff POSTDEC0>AARGB2 + 1; movff INDF0>AARGB2; movff BARGB2>POSTINC0; "
                                 "movff BARGB2 + 1>POSTINC0; movff BARGB2 + 2>POSTINC0; movff BARGB2 + 3>INDF0"),
           at(AARGB2sym, 0)),
  });
}

// PLUSW2 addresses FSR2 plus W, and MOVFF leaves W alone, so one MOVLW followed by INCF or DECF
// steps can walk the four bytes. After the call W is loaded afresh, with 4 for an upward walk from
// slot 4 or with 7 (4 + 3) for a downward one. At slot 0 bytes 0 and 1 can be reached with a
// POSTINC2 and POSTDEC2 pair, which leaves FSR2 unchanged.
TEST_F(NonextFloat, StepsByOneInFrameSlots) {
  const std::string one = kOneIntoB;
  // In the post -- forms the old value is fetched downward, so W ends on the slot's first byte and
  // the new value is stored upward without another MOVLW. The post ++ into A does both in one
  // downward walk: each old byte goes to B just before its new byte overwrites it, and B is copied
  // to A at the end.
  check_rules({
      rule("statement ++ at 4", 1572, {in_slot(4)},
           lists("k0") + code_of("movlw 4; movff PLUSW2>AARGB2; movlw 5; movff PLUSW2>AARGB2 + 1; movlw 6; "
                                 "movff PLUSW2>AARGB2 + 2; movlw 7; movff PLUSW2>AARGB2 + 3; " + one +
                                 "call FPA32, 0; movlw 7; movff AARGB2 + 3>PLUSW2; decf WREG, 0, 0; "
                                 "movff AARGB2 + 2>PLUSW2; decf WREG, 0, 0; movff AARGB2 + 1>PLUSW2; "
                                 "decf WREG, 0, 0; movff AARGB2>PLUSW2")),
      rule("statement -- at 4", 1581, {in_slot(4)},
           lists("k0") + code_of("movlw 4; movff PLUSW2>AARGB2; incf WREG, 0, 0; movff PLUSW2>AARGB2 + 1; "
                                 "incf WREG, 0, 0; movff PLUSW2>AARGB2 + 2; incf WREG, 0, 0; movff PLUSW2>AARGB2 + 3; " +
                                 one + "call FPS32, 0; movlw 4; movff AARGB2>PLUSW2; incf WREG, 0, 0; "
                                 "movff AARGB2 + 1>PLUSW2; incf WREG, 0, 0; movff AARGB2 + 2>PLUSW2; "
                                 "incf WREG, 0, 0; movff AARGB2 + 3>PLUSW2")),
      rule("post -- at 4 into a destination", 1582, {in_slot(4)},
           lists("k0") + code_of("movlw 4; movff PLUSW2>AARGB2; incf WREG, 0, 0; movff PLUSW2>AARGB2 + 1; "
                                 "incf WREG, 0, 0; movff PLUSW2>AARGB2 + 2; incf WREG, 0, 0; movff PLUSW2>AARGB2 + 3; " +
                                 one + "call FPS32, 0; movlw 7; movff PLUSW2>a + 3; decf WREG, 0, 0; "
                                 "movff PLUSW2>a + 2; decf WREG, 0, 0; movff PLUSW2>a + 1; decf WREG, 0, 0; "
                                 "movff PLUSW2>a; movff AARGB2>PLUSW2; incf WREG, 0, 0; movff AARGB2 + 1>PLUSW2; "
                                 "incf WREG, 0, 0; movff AARGB2 + 2>PLUSW2; incf WREG, 0, 0; movff AARGB2 + 3>PLUSW2"),
           at(a, 0)),
      rule("post ++ at 4 into A through B", 1567, {in_slot(4)},
           lists("k0") + code_of("movlw 4; movff PLUSW2>AARGB2; incf WREG, 0, 0; movff PLUSW2>AARGB2 + 1; "
                                 "incf WREG, 0, 0; movff PLUSW2>AARGB2 + 2; incf WREG, 0, 0; movff PLUSW2>AARGB2 + 3; " +
                                 one + "call FPA32, 0; movlw 7; movff PLUSW2>BARGB2 + 3; movff AARGB2 + 3>PLUSW2; "
                                 "decf WREG, 0, 0; movff PLUSW2>BARGB2 + 2; movff AARGB2 + 2>PLUSW2; decf WREG, 0, 0; "
                                 "movff PLUSW2>BARGB2 + 1; movff AARGB2 + 1>PLUSW2; decf WREG, 0, 0; "
                                 "movff PLUSW2>BARGB2; movff AARGB2>PLUSW2; " + copies("BARGB2", "AARGB2")),
           at(AARGB2sym, 0)),
      rule("statement ++ at 0 through a copy of FSR2", 1574, {in_slot(0)},
           lists("k0") + code_of("movff FSR2L>FSR0L; movff FSR2L + 1>FSR0L + 1; movff POSTINC0>AARGB2; "
                                 "movff POSTINC0>AARGB2 + 1; movff POSTINC0>AARGB2 + 2; movff INDF0>AARGB2 + 3; " +
                                 one + "call FPA32, 0; movff AARGB2 + 3>POSTDEC0; movff AARGB2 + 2>POSTDEC0; "
                                 "movff AARGB2 + 1>POSTDEC0; movff AARGB2>INDF0")),
      rule("statement -- at 0", 1585, {in_slot(0)},
           lists("k0") + code_of("movff POSTINC2>AARGB2; movff POSTDEC2>AARGB2 + 1; movlw 2; movff PLUSW2>AARGB2 + 2; "
                                 "incf WREG, 0, 0; movff PLUSW2>AARGB2 + 3; " + one + "call FPS32, 0; "
                                 "movff AARGB2>POSTINC2; movff AARGB2 + 1>POSTDEC2; movlw 2; movff AARGB2 + 2>PLUSW2; "
                                 "incf WREG, 0, 0; movff AARGB2 + 3>PLUSW2")),
      rule("post -- at 0 into a destination", 1586, {in_slot(0)},
           lists("k0") + code_of("movff POSTINC2>AARGB2; movff POSTDEC2>AARGB2 + 1; movlw 2; movff PLUSW2>AARGB2 + 2; "
                                 "incf WREG, 0, 0; movff PLUSW2>AARGB2 + 3; " + one + "call FPS32, 0; movlw 3; "
                                 "movff PLUSW2>v + 3; decf WREG, 0, 0; movff PLUSW2>v + 2; decf WREG, 0, 0; "
                                 "movff PLUSW2>v + 1; decf WREG, 0, 0; movff PLUSW2>v; movff AARGB2>PLUSW2; "
                                 "incf WREG, 0, 0; movff AARGB2 + 1>PLUSW2; incf WREG, 0, 0; movff AARGB2 + 2>PLUSW2; "
                                 "incf WREG, 0, 0; movff AARGB2 + 3>PLUSW2"),
           at(v, 0)),
  });
}

// Table reads step TBLPTR up three times and leave it on byte 3; the writes go down from there and
// end on byte 0, so the pointer is back at the float's start. TABLAT must be loaded before each
// TBLWT. The post form takes the old value from TABLAT during the first read, which spares a
// second pass over program memory.
TEST_F(NonextFloat, StepsByOneInProgramMemory) {
  check_rules({
      rule("pre ++: the new value in A", 1589, {code(nullptr)},
           lists("k0") + code_of("tblrdpostinc; movff TABLAT>AARGB2; tblrdpostinc; movff TABLAT>AARGB2 + 1; tblrdpostinc; "
                                 "movff TABLAT>AARGB2 + 2; tblrd; movff TABLAT>AARGB2 + 3; " + kOneIntoB +
                                 "call FPA32, 0; movff AARGB2 + 3>TABLAT; tblwtpostdec; movff AARGB2 + 2>TABLAT; tblwtpostdec; "
                                 "movff AARGB2 + 1>TABLAT; tblwtpostdec; movff AARGB2>TABLAT; tblwt")),
      rule("post --: the old value into a destination", 1592, {code(nullptr)},
           lists("k0") + code_of("tblrdpostinc; movff TABLAT>AARGB2; movff TABLAT>v; tblrdpostinc; movff TABLAT>AARGB2 + 1; "
                                 "movff TABLAT>v + 1; tblrdpostinc; movff TABLAT>AARGB2 + 2; movff TABLAT>v + 2; tblrd; "
                                 "movff TABLAT>AARGB2 + 3; movff TABLAT>v + 3; " + kOneIntoB + "call FPS32, 0; "
                                 "movff AARGB2 + 3>TABLAT; tblwtpostdec; movff AARGB2 + 2>TABLAT; tblwtpostdec; "
                                 "movff AARGB2 + 1>TABLAT; tblwtpostdec; movff AARGB2>TABLAT; tblwt"),
           at(v, 0)),
  });
}

// A variable's list runs before the pointer's, so computing the right side cannot disturb FSR0 or
// TBLPTR once it is set. The rules differ in how the operands are loaded, interleaved byte by byte
// or one after the other, and in whether TBLPTR is kept on the stack across the call.
TEST_F(NonextFloat, CompoundAssignments) {
  // Pushes the three bytes of TBLPTR, low byte first, through FSR1, which ends three higher, on
  // the next free byte.
  const std::string save = "movff TBLPTRL>POSTINC1; movff TBLPTRL + 1>POSTINC1; movff TBLPTRL + 2>POSTINC1; ";
  // Undoes the push in reverse order. The MOVF only steps FSR1 back from the free byte to the last
  // one pushed; two POSTDEC1 reads follow, and the final INDF1 read leaves FSR1 at its value
  // before the push.
  const std::string restore = "movf POSTDEC1, 1, 0; movff POSTDEC1>TBLPTRL + 2; movff POSTDEC1>TBLPTRL + 1; "
                              "movff INDF1>TBLPTRL; ";
  // Expects TBLPTR on byte 3, where the reads leave it, so any restore has to come first. It has
  // no trailing separator because it closes each list it is used in.
  const std::string write_back = "movff AARGB2 + 3>TABLAT; tblwtpostdec; movff AARGB2 + 2>TABLAT; tblwtpostdec; "
                                 "movff AARGB2 + 1>TABLAT; tblwtpostdec; movff AARGB2>TABLAT; tblwt";
  // Loads A upward and stops on byte 3: the last TBLRD does not increment, which is what the
  // downward write relies on.
  const std::string read = "tblrdpostinc; movff TABLAT>AARGB2; tblrdpostinc; movff TABLAT>AARGB2 + 1; tblrdpostinc; "
                           "movff TABLAT>AARGB2 + 2; tblrd; movff TABLAT>AARGB2 + 3; ";
  // With 2.0 (00 00 00 40) a single MOVLW 0 serves three bytes of B, since MOVWF keeps W. The same
  // holds in the interleaved form, because TBLRD and MOVFF do not touch W either.
  check_rules({
      rule("banked += B", 3482, {at(v, 0), code(nullptr)},
           lists("k0", "k1") + code_of(copies("v", "AARGB2") + "call FPA32, 0; " + copies("AARGB2", "v"))),
      rule("behind FSR0 /= a variable: the pointer's list last", 3498, {code(nullptr), at(v, 0)},
           lists("k1", "k0") + code_of("movff POSTINC0>AARGB2; movff POSTINC0>AARGB2 + 1; movff POSTINC0>AARGB2 + 2; "
                                       "movff INDF0>AARGB2 + 3; " + copies("v", "BARGB2") + "call FPD32, 0; "
                                       "movff AARGB2 + 3>POSTDEC0; movff AARGB2 + 2>POSTDEC0; "
                                       "movff AARGB2 + 1>POSTDEC0; movff AARGB2>INDF0")),
      // 1.0 is 00 00 80 3F: the second 0 needs no MOVLW.
      rule("rom += 1.0, interleaved", 3484, {code(nullptr)},
           lists("k0") + code_of("movlw 0; movwf BARGB2, 0; tblrdpostinc; movff TABLAT>AARGB2; movwf BARGB2 + 1, 0; "
                                 "tblrdpostinc; movff TABLAT>AARGB2 + 1; movlw 128; movwf BARGB2 + 2, 0; tblrdpostinc; "
                                 "movff TABLAT>AARGB2 + 2; movlw 63; movwf BARGB2 + 3, 0; tblrd; "
                                 "movff TABLAT>AARGB2 + 3; " + save + "call FPA32, 0; " + restore + write_back),
           {}, constant(1.0f)),
      rule("rom *= a variable: no TBLPTR saved", 3495, {code(nullptr), at(v, 0)},
           lists("k1", "k0") + code_of("tblrdpostinc; movff TABLAT>AARGB2; movff v>BARGB2; tblrdpostinc; movff TABLAT>AARGB2 + 1; "
                                       "movff v + 1>BARGB2 + 1; tblrdpostinc; movff TABLAT>AARGB2 + 2; "
                                       "movff v + 2>BARGB2 + 2; tblrd; movff TABLAT>AARGB2 + 3; "
                                       "movff v + 3>BARGB2 + 3; call FPM32, 0; " + write_back)),
      rule("rom /= 2.0: the constant first", 3499, {code(nullptr)},
           lists("k0") + code_of("movlw 0; movwf BARGB2, 0; movwf BARGB2 + 1, 0; movwf BARGB2 + 2, 0; movlw 64; "
                                 "movwf BARGB2 + 3, 0; " + read + save + "call FPD32, 0; " + restore + write_back),
           {}, constant(2.0f)),
      rule("rom /= a variable: the float first", 3500, {code(nullptr), at(v, 0)},
           lists("k1", "k0") + code_of(read + copies("v", "BARGB2") + save + "call FPD32, 0; " + restore + write_back)),
  });
}

}  // namespace
