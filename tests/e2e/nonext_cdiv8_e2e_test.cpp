// Byte compound division and remainder in the non-extended program, listed by -s with the
// optimizer off: the library call with its operands in AARGB0 and BARGB0, the sign fix-up of a
// signed remainder, and the forms done in place on frame slots. REMB0 is listed as the register
// that holds it, AARGB4.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near signed char na;\n"
    "#pragma udata\n"
    "unsigned char x, y, r, *p;\n"
    "signed char sx, sy, *sp;\n"
    "rom unsigned char *grp;\n"
    "rom signed char *gsp;\n"
    "void f(signed char k)\n"
    "{\n"
    "  unsigned char l, m;\n"
    "  signed char s;\n"
    "  x /= y;\n"          // 12
    "  sx %= sy;\n"        // 13
    "  s %= na;\n"         // 14
    "  *p /= y;\n"         // 15
    "  *sp %= s;\n"        // 16
    "  *grp /= l;\n"       // 17
    "  *gsp %= na;\n"      // 18
    "  r = (x %= y);\n"    // 19
    "  r = (m /= y);\n"    // 20
    "  s %= -3;\n"         // 21
    "  s %= 5;\n"          // 22
    "  m /= 8;\n"          // 23
    "  m %= 16;\n"         // 24
    "  l %= 128;\n"        // 25
    "  k /= -1;\n"         // 26
    "  k %= -1;\n"         // 27
    "}\n";

TEST(NonextCompoundDivideE2E, ListedPerStatement) {
  const run_result r = list_nonextended(kSource);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  const std::string callu = "call FXD0808U, 0; word2 FXD0808U; ", calls = "call FXD0808S, 0; word2 FXD0808S; ";
  // The divisor into BARGB0 by its own rule, the dividend into AARGB0, the quotient back.
  EXPECT_EQ(at[12], code_of("movff y>BARGB0; movff x>AARGB0; " + callu + "movff AARGB0>x"));
  // A signed remainder keeps the divisor's sign in TABLAT, which the routine leaves alone.
  EXPECT_EQ(at[13], code_of("movff sy>BARGB0; movff sx>AARGB0; movff BARGB0>TABLAT; " + calls +
                            "btfsc TABLAT, 7, 0; negf AARGB4, 0; movff AARGB4>sx"));
  // The slot's offset into W again after the call.
  EXPECT_EQ(at[14], code_of("movff na>BARGB0; movlw 2; movff PLUSW2>AARGB0; movff BARGB0>TABLAT; " + calls +
                            "btfsc TABLAT, 7, 0; negf AARGB4, 0; movlw 2; movff AARGB4>PLUSW2"));
  const std::string fsr0 = "movff p>FSR0L; movff p + 1>FSR0L + 1; ";
  EXPECT_EQ(at[15], code_of(fsr0 + "movff INDF0>AARGB0; movff y>BARGB0; " + callu + "movff AARGB0>INDF0"));
  // A divisor in a slot: its sign bit tested there.
  EXPECT_EQ(at[16], code_of("movff sp>FSR0L; movff sp + 1>FSR0L + 1; movff INDF0>AARGB0; movlw 2; "
                            "movff PLUSW2>BARGB0; " + calls +
                            "movlw 2; btfsc PLUSW2, 7, 0; negf AARGB4, 0; movff AARGB4>INDF0"));
  // Program memory read and written back at the same TBLPTR.
  EXPECT_EQ(at[17], code_of("movff grp>TBLPTRL; movff grp + 1>TBLPTRL + 1; tblrd; movff TABLAT>AARGB0; "
                            "movff INDF2>BARGB0; " + callu + "movff AARGB0>TABLAT; tblwt"));
  // An access-RAM divisor tested without a bank.
  EXPECT_EQ(at[18], code_of("movff gsp>TBLPTRL; movff gsp + 1>TBLPTRL + 1; tblrd; movff TABLAT>AARGB0; "
                            "movff na>BARGB0; " + calls +
                            "btfsc na, 7, 0; negf AARGB4, 0; movff AARGB4>TABLAT; tblwt"));
  // The value used: stored back and read from the register.
  EXPECT_EQ(at[19], code_of("movff y>BARGB0; movff x>AARGB0; " + callu + "movff AARGB4>x; movff AARGB4>r"));
  EXPECT_EQ(at[20], code_of("movff y>BARGB0; movlw 1; movff PLUSW2>AARGB0; " + callu +
                            "movlw 1; movff AARGB0>PLUSW2; movff AARGB0>r"));
  // Signed remainders by constants: negated after the call exactly when the constant is negative.
  EXPECT_EQ(at[21], code_of("movlw 2; movff PLUSW2>AARGB0; movlw 253; movwf BARGB0, 0; " + calls +
                            "negf AARGB4, 0; movlw 2; movff AARGB4>PLUSW2"));
  EXPECT_EQ(at[22], code_of("movlw 2; movff PLUSW2>AARGB0; movlw 5; movwf BARGB0, 0; " + calls +
                            "movlw 2; movff AARGB4>PLUSW2"));
  // In place: a slot at an offset shifted and masked in INDF1, the one at 0 masked there.
  EXPECT_EQ(at[23], code_of("movlw 1; movff PLUSW2>INDF1; swapf INDF1, 0, 0; rlncf WREG, 1, 0; andlw 31; "
                            "movwf INDF1, 0; movlw 1; movff INDF1>PLUSW2"));
  EXPECT_EQ(at[24], code_of("movlw 1; movff PLUSW2>INDF1; movlw 15; andwf INDF1, 1, 0; movlw 1; "
                            "movff INDF1>PLUSW2"));
  EXPECT_EQ(at[25], code_of("movlw 127; andwf INDF2, 1, 0"));
  // A parameter below the frame pointer negated, and cleared by % -1.
  EXPECT_EQ(at[26], code_of("movlw 254; negf PLUSW2, 0"));
  EXPECT_EQ(at[27], code_of("movlw 254; clrf PLUSW2, 0"));
}

}  // namespace
