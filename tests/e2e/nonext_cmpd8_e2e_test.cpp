// Byte compound assignments of the non-extended program listed by -s with the optimizer off:
// the slot at FSR2 changed in place, a slot at an offset changed in the scratch byte INDF1,
// slots as operands behind FSR0 and in program memory, products and constants on slots, and
// the value of an assignment used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "unsigned char g8;\n"
    "unsigned char gx;\n"
    "unsigned char *gpc;\n"
    "rom unsigned char *grp;\n"
    "void f(unsigned char q)\n"
    "{\n"
    "  unsigned char s0, s1;\n"
    "  s0 += g8;\n"                  // 8
    "  g8 = (s0 -= g8);\n"           // 9
    "  s1 ^= g8;\n"                  // 10
    "  s1 -= s0;\n"                  // 11
    "  s1 *= g8;\n"                  // 12
    "  *gpc |= s1;\n"                // 13
    "  if (*grp -= s1) g8 = 3;\n"    // 14
    "  g8 = (*grp -= s0);\n"         // 15
    "  s1 |= 0x10;\n"                // 16
    "  s1 &= 0x5A;\n"                // 17
    "  s0 ^= 0xFF;\n"                // 18
    "  q += 0xFF;\n"                 // 19
    "  s1 *= 8;\n"                   // 20
    "  s0 *= -2;\n"                  // 21
    "  g8 = (s1 *= g8);\n"           // 22
    "  s0 *= g8;\n"                  // 23
    "}\n";

TEST(NonextCmpd8E2E, ListedPerStatement) {
  const run_result r = list_nonextended(kSource);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // The slot at FSR2 with the operand in W; the value read back from the slot.
  EXPECT_EQ(at[8], code_of("movlb high( g8 ); movf g8, 0, 1; addwf INDF2, 1, 0"));
  EXPECT_EQ(at[9], code_of("movlb high( g8 ); movf g8, 0, 1; subwf INDF2, 1, 0; movff INDF2>g8"));
  // A slot at an offset: its byte in INDF1 while W carries the operand.
  EXPECT_EQ(at[10], code_of("movlw 1; movff PLUSW2>INDF1; movlb high( g8 ); movf g8, 0, 1; xorwf INDF1, 1, 0; "
                            "movlw 1; movff INDF1>PLUSW2"));
  EXPECT_EQ(at[11], code_of("movlw 1; movff PLUSW2>INDF1; movf INDF2, 0, 0; subwf INDF1, 1, 0; movlw 1; "
                            "movff INDF1>PLUSW2"));
  EXPECT_EQ(at[12], code_of("movlw 1; movff PLUSW2>INDF1; movlb high( g8 ); movf g8, 0, 1; mulwf INDF1, 0; "
                            "movlw 1; movff PRODL>PLUSW2"));
  // Slots as operands behind FSR0 and in program memory; the value in W sets Z.
  EXPECT_EQ(at[13], code_of("movff gpc>FSR0L; movff gpc + 1>FSR0L + 1; movlw 1; movf PLUSW2, 0, 0; "
                            "iorwf INDF0, 1, 0"));
  EXPECT_EQ(at[14], code_of("movff grp>TBLPTRL; movff grp + 1>TBLPTRL + 1; movlw 1; movf PLUSW2, 0, 0; tblrd; "
                            "subwf TABLAT, 0, 0; movwf TABLAT, 0; tblwt; bz 3; movlb high( g8 ); movlw 3; "
                            "movwf g8, 1"));
  EXPECT_EQ(at[15], code_of("movff grp>TBLPTRL; movff grp + 1>TBLPTRL + 1; movf INDF2, 0, 0; tblrd; "
                            "subwf TABLAT, 1, 0; tblwt; movff TABLAT>g8"));
  // Constants: one instruction, or a mask bit by bit, after the offset's MOVLW.
  EXPECT_EQ(at[16], code_of("movlw 1; bsf PLUSW2, 4, 0"));
  EXPECT_EQ(at[17], code_of("movlw 1; bcf PLUSW2, 0, 0; bcf PLUSW2, 2, 0; bcf PLUSW2, 5, 0; bcf PLUSW2, 7, 0"));
  EXPECT_EQ(at[18], code_of("comf INDF2, 1, 0"));
  EXPECT_EQ(at[19], code_of("movlw 254; decf PLUSW2, 1, 0"));
  // By a power of two in the scratch byte, as the shift goes through W; by -2 negated first.
  EXPECT_EQ(at[20], code_of("movlw 1; movff PLUSW2>INDF1; swapf INDF1, 0, 0; rrncf WREG, 1, 0; andlw 248; "
                            "movwf INDF1, 0; movlw 1; movff INDF1>PLUSW2"));
  EXPECT_EQ(at[21], code_of("negf INDF2, 0; bcf INDF2, 7, 0; rlncf INDF2, 1, 0"));
  // The product handed on from PRODL.
  EXPECT_EQ(at[22], code_of("movlw 1; movff PLUSW2>INDF1; movlb high( g8 ); movf g8, 0, 1; mulwf INDF1, 0; "
                            "movlw 1; movff PRODL>PLUSW2; movff PRODL>g8"));
  EXPECT_EQ(at[23], code_of("movlb high( g8 ); movf g8, 0, 1; mulwf INDF2, 0; movff PRODL>INDF2"));
}

}  // namespace
