// 24- and 32-bit multiply, divide and modulo and floating point through the math library in the
// non-extended program, listed by -s with the optimizer off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../listing_code.h"
#include "harness.h"

namespace {

// Two C sources are compiled by the non-extended program, and the instructions listed for a
// statement are compared with the expected use of the math library. list_nonextended gives the
// compiler's output, listing_by_line groups it so that at[n] holds the code of C line n, and
// code_of takes the expected text, in which a two-word move is written source>destination. A
// statement's place in its source is therefore its key: a line added above it shifts the indexes.
// Apart from the multiplication by 8, the operands go into the A and B registers, the library is
// called, and the result is taken from the A registers.
const char *const kWide =
    "#pragma udata access acc\n"
    "near short long n;\n"
    "#pragma udata\n"
    "short long x, y;\n"
    "unsigned short long ux;\n"
    "unsigned long ul;\n"
    "long l, m;\n"
    "void f(short long p, long q)\n"
    "{\n"
    "  n = x * y + n;\n"
    "  x = p % y;\n"
    "  ux = ux % 0xFFFFF0;\n"
    "  n = n * 8;\n"
    "  l = q / m;\n"
    "  ul = ul % 0xFFFFFFF0;\n"
    "  l = m % -10;\n"
    "  m = 1000000 % ul;\n"
    "}\n";

const char *const kFloat =
    "float a, b, c;\n"
    "rom float rf;\n"
    "unsigned char t;\n"
    "void f(float p)\n"
    "{\n"
    "  float q;\n"
    "  a = b * 2.5;\n"
    "  q = a / p;\n"
    "  t = a < b;\n"
    "  if (c) t = 1;\n"
    "  q++;\n"
    "  a = q--;\n"
    "  a += b;\n"
    "  rf *= 2.0;\n"
    "  rf += 1.0;\n"
    "  rf /= b;\n"
    "}\n";

// Byte numbers in the library's registers run against significance: AARGB2 is the low byte of a
// 24-bit operand, AARGB3 that of a 32-bit one, AARGB0 the high byte of both. The product is stored
// from AARGB5, AARGB4 and AARGB3, a quotient from AARGB3 to AARGB0, a remainder from AARGB6 (24
// bits) or AARGB7 (32 bits) up to AARGB4. Slots are addressed by W as a signed offset from FSR2:
// 252 to 254 is p at -4 to -2, 248 to 251 is q at -8 to -5.
TEST(NonextLibraryE2E, WideArithmetic) {
  // Constants appear byte by byte, low byte first: 1000000 is 0x000F4240 and gives 64, 66, 15 and
  // a CLRF, while -10 is 0xFFFFFFF6 and gives 246 and three SETF.
  const run_result r = list_nonextended(kWide);
  // A failed compilation has to end the test here, since the entries read below would not exist;
  // the compiler's own messages are printed with the failure.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Indexes 10 to 17 are the C lines of kWide from `n = x * y + n` to `m = 1000000 % ul`. The
  // vector's [] has no range check, so an index must be a line that the listing covers.
  const std::vector<std::string> at = listing_by_line(r.out);
  // A library product plus an access variable: the variable's list first, its bank flag set.
  EXPECT_EQ(at[10], code_of("movff x>AARGB2; movff x + 1>AARGB1; movff x + 2>AARGB0; movff y>BARGB2; "
                            "movff y + 1>BARGB1; movff y + 2>BARGB0; call FXM2424U, 0; movf AARGB5, 0, 0; "
                            "movlb high( n ); addwf n, 0, 0; movwf n, 0; movf AARGB4, 0, 0; "
                            "movlb high( n + 1 ); addwfc n + 1, 0, 0; movwf n + 1, 0; movf AARGB3, 0, 0; "
                            "movlb high( n + 2 ); addwfc n + 2, 0, 0; movwf n + 2, 0"));
  // A slot dividend by a banked divisor: the divisor into B, its sign kept in TABLAT for the remainder.
  EXPECT_EQ(at[11], code_of("movff y>BARGB2; movff y + 1>BARGB1; movff y + 2>BARGB0; movlw 252; "
                            "movff PLUSW2>AARGB2; movlw 253; movff PLUSW2>AARGB1; movlw 254; "
                            "movff PLUSW2>AARGB0; movff BARGB0>TABLAT; call FXD2424S, 0; btfss TABLAT, 7, 0; "
                            "bra 6; movlw 0; negf AARGB6, 0; comf AARGB5, 1, 0; addwfc AARGB5, 1, 0; "
                            "comf AARGB4, 1, 0; addwfc AARGB4, 1, 0; movff AARGB6>x; movff AARGB5>x + 1; "
                            "movff AARGB4>x + 2"));
  // An unsigned remainder by 0xFFFFF0 (a power of two's complement) goes to the library.
  EXPECT_EQ(at[12], code_of("movff ux>ux; movff ux + 1>ux + 1; movff ux + 2>ux + 2; movlw 240; "
                            "movwf BARGB2, 0; setf BARGB1, 0; setf BARGB0, 0; movff ux>AARGB2; "
                            "movff ux + 1>AARGB1; movff ux + 2>AARGB0; call FXD2424U, 0; movff AARGB6>ux; "
                            "movff AARGB5>ux + 1; movff AARGB4>ux + 2"));
  // By 8 in place: a shift.
  EXPECT_EQ(at[13], code_of("movff n>n; movff n + 1>n + 1; movff n + 2>n + 2; movlw 3; bcf STATUS, 0, 0; "
                            "rlcf n, 1, 0; rlcf n + 1, 1, 0; rlcf n + 2, 1, 0; decf WREG, 1, 0; bnz -6"));
  // A 32-bit slot dividend: the divisor into B first.
  EXPECT_EQ(at[14], code_of("movff m>BARGB3; movff m + 1>BARGB2; movff m + 2>BARGB1; movff m + 3>BARGB0; "
                            "movlw 248; movff PLUSW2>AARGB3; movlw 249; movff PLUSW2>AARGB2; movlw 250; "
                            "movff PLUSW2>AARGB1; movlw 251; movff PLUSW2>AARGB0; call FXD3232S, 0; "
                            "movff AARGB3>l; movff AARGB2>l + 1; movff AARGB1>l + 2; movff AARGB0>l + 3"));
  EXPECT_EQ(at[15], code_of("movff ul>ul; movff ul + 1>ul + 1; movff ul + 2>ul + 2; movff ul + 3>ul + 3; "
                            "movlw 240; movwf BARGB3, 0; setf BARGB2, 0; setf BARGB1, 0; setf BARGB0, 0; "
                            "movff ul>AARGB3; movff ul + 1>AARGB2; movff ul + 2>AARGB1; movff ul + 3>AARGB0; "
                            "call FXD3232U, 0; movff AARGB7>ul; movff AARGB6>ul + 1; movff AARGB5>ul + 2; "
                            "movff AARGB4>ul + 3"));
  // A signed remainder by a negative constant: negated after the call.
  EXPECT_EQ(at[16], code_of("movff m>l; movff m + 1>l + 1; movff m + 2>l + 2; movff m + 3>l + 3; movlw 246; "
                            "movwf BARGB3, 0; setf BARGB2, 0; setf BARGB1, 0; setf BARGB0, 0; movff l>AARGB3; "
                            "movff l + 1>AARGB2; movff l + 2>AARGB1; movff l + 3>AARGB0; call FXD3232S, 0; "
                            "comf AARGB7, 1, 0; comf AARGB6, 1, 0; comf AARGB5, 1, 0; comf AARGB4, 1, 0; "
                            "incf AARGB7, 1, 0; movlw 0; addwfc AARGB6, 1, 0; addwfc AARGB5, 1, 0; "
                            "addwfc AARGB4, 1, 0; movff AARGB7>l; movff AARGB6>l + 1; movff AARGB5>l + 2; "
                            "movff AARGB4>l + 3"));
  // A constant dividend: the divisor computed into B, the constant into A.
  EXPECT_EQ(at[17], code_of("movff ul>BARGB3; movff ul + 1>BARGB2; movff ul + 2>BARGB1; movff ul + 3>BARGB0; "
                            "movlw 64; movwf AARGB3, 0; movlw 66; movwf AARGB2, 0; movlw 15; movwf AARGB1, 0; "
                            "clrf AARGB0, 0; call FXD3232U, 0; movff AARGB7>m; movff AARGB6>m + 1; "
                            "movff AARGB5>m + 2; movff AARGB4>m + 3"));
}

// A float lies in memory with its low byte first and its top byte goes into AEXP or BEXP: 2.5 is
// 0x40200000, so B receives 0, 0, 32 and BEXP 64. The left operand goes into A and the right one
// into B, which matters for the division, the subtraction and the comparison.
TEST(NonextLibraryE2E, FloatingPoint) {
  // The frame offsets in the expected code follow from kFloat's declarations: the parameter p is
  // four bytes at FSR2 - 5 to FSR2 - 2 (251 to 254), and q, the single local, starts at FSR2 + 0.
  const run_result r = list_nonextended(kFloat);
  // Stops before the indexing below when nothing was listed.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Indexes 7 to 16 are C lines of kFloat, from `a = b * 2.5` to `rf /= b`.
  const std::vector<std::string> at = listing_by_line(r.out);
  // The constant straight into B, the variable into A, the product stored.
  EXPECT_EQ(at[7], code_of("clrf BARGB2, 0; clrf BARGB1, 0; movlw 32; movwf BARGB0, 0; movlw 64; "
                            "movwf BEXP, 0; movff b>AARGB2; movff b + 1>AARGB1; movff b + 2>AARGB0; "
                            "movff b + 3>AEXP; call FPM32, 0; movff AARGB2>a; movff AARGB1>a + 1; "
                            "movff AARGB0>a + 2; movff AEXP>a + 3"));
  // The divisor p is a slot: it is copied to __tmp_0 first and from there into B. The quotient is
  // stored into q by moving FSR2 itself, so the steps must cancel out: three POSTINC2 and three
  // POSTDEC2, the last two being MOVF that read a byte just to step back. Without them the slots
  // of the following statements would be addressed from the wrong base.
  EXPECT_EQ(at[8], code_of("movlw 251; movff PLUSW2>__tmp_0; movlw 252; movff PLUSW2>__tmp_0 + 1; movlw 253; "
                            "movff PLUSW2>__tmp_0 + 2; movlw 254; movff PLUSW2>__tmp_0 + 3; "
                            "movff __tmp_0>BARGB2; movff __tmp_0 + 1>BARGB1; movff __tmp_0 + 2>BARGB0; "
                            "movff __tmp_0 + 3>BEXP; movff a>AARGB2; movff a + 1>AARGB1; movff a + 2>AARGB0; "
                            "movff a + 3>AEXP; call FPD32, 0; movff AARGB2>POSTINC2; movff AARGB1>POSTINC2; "
                            "movff AARGB0>POSTINC2; movff AEXP>POSTDEC2; movf POSTDEC2, 1, 0; "
                            "movf POSTDEC2, 1, 0"));
  // A comparison: XORLW 1 sets Z when it holds.
  EXPECT_EQ(at[9], code_of("movff b>BARGB2; movff b + 1>BARGB1; movff b + 2>BARGB0; movff b + 3>BEXP; "
                            "movff a>AARGB2; movff a + 1>AARGB1; movff a + 2>AARGB0; movff a + 3>AEXP; "
                            "call TALTB32, 0; xorlw 1; bz 2; movlw 0; bra 1; movlw 1; movlb high( t ); "
                            "movwf t, 1"));
  // A test against 0.0.
  EXPECT_EQ(at[10], code_of("clrf BARGB2, 0; clrf BARGB1, 0; clrf BARGB0, 0; clrf BEXP, 0; movff c>AARGB2; "
                            "movff c + 1>AARGB1; movff c + 2>AARGB0; movff c + 3>AEXP; call TAEQB32, 0; "
                            "xorlw 1; bz 3; movlb high( t ); movlw 1; movwf t, 1"));
  // ++ of the slot at offset 0 through a copy of FSR2 in FSR0.
  EXPECT_EQ(at[11], code_of("movff FSR2L>FSR0L; movff FSR2L + 1>FSR0L + 1; movff POSTINC0>AARGB2; "
                            "movff POSTINC0>AARGB1; movff POSTINC0>AARGB0; movff INDF0>AEXP; clrf BARGB2, 0; "
                            "clrf BARGB1, 0; movlw 128; movwf BARGB0, 0; movlw 63; movwf BEXP, 0; "
                            "call FPA32, 0; movff AEXP>POSTDEC0; movff AARGB0>POSTDEC0; movff AARGB1>POSTDEC0; "
                            "movff AARGB2>INDF0"));
  // q-- with its value: the old value into the destination, the new one back into the slot.
  EXPECT_EQ(at[12], code_of("movff POSTINC2>AARGB2; movff POSTDEC2>AARGB1; movlw 2; movff PLUSW2>AARGB0; "
                            "incf WREG, 0, 0; movff PLUSW2>AEXP; clrf BARGB2, 0; clrf BARGB1, 0; movlw 128; "
                            "movwf BARGB0, 0; movlw 63; movwf BEXP, 0; call FPS32, 0; movlw 3; "
                            "movff PLUSW2>a + 3; decf WREG, 0, 0; movff PLUSW2>a + 2; decf WREG, 0, 0; "
                            "movff PLUSW2>a + 1; decf WREG, 0, 0; movff PLUSW2>a; movff AARGB2>PLUSW2; "
                            "incf WREG, 0, 0; movff AARGB1>PLUSW2; incf WREG, 0, 0; movff AARGB0>PLUSW2; "
                            "incf WREG, 0, 0; movff AEXP>PLUSW2"));
  // The compound form gives the code of `a = a + b`: the right operand into B, the destination
  // into A, and the sum back to a. No temporary is needed because both operands are banked
  // variables that MOVFF can reach directly.
  EXPECT_EQ(at[13], code_of("movff b>BARGB2; movff b + 1>BARGB1; movff b + 2>BARGB0; movff b + 3>BEXP; "
                            "movff a>AARGB2; movff a + 1>AARGB1; movff a + 2>AARGB0; movff a + 3>AEXP; "
                            "call FPA32, 0; movff AARGB2>a; movff AARGB1>a + 1; movff AARGB0>a + 2; "
                            "movff AEXP>a + 3"));
  // *= 2.0 in program memory: bytes 00 00 00 40, one MOVLW for the three zeros; TBLPTR not saved.
  EXPECT_EQ(at[14], code_of("movlw rf; movwf TBLPTRL, 0; movlw high( rf ); movwf TBLPTRL + 1, 0; movlw 0; "
                            "movwf BARGB2, 0; tblrdpostinc; movff TABLAT>AARGB2; movwf BARGB1, 0; "
                            "tblrdpostinc; movff TABLAT>AARGB1; movwf BARGB0, 0; tblrdpostinc; "
                            "movff TABLAT>AARGB0; movlw 64; movwf BEXP, 0; tblrd; movff TABLAT>AEXP; "
                            "call FPM32, 0; movff AEXP>TABLAT; tblwtpostdec; movff AARGB0>TABLAT; "
                            "tblwtpostdec; movff AARGB1>TABLAT; tblwtpostdec; movff AARGB2>TABLAT; tblwt"));
  // += 1.0: TBLPTR saved around the call.
  EXPECT_EQ(at[15], code_of("movlw rf; movwf TBLPTRL, 0; movlw high( rf ); movwf TBLPTRL + 1, 0; movlw 0; "
                            "movwf BARGB2, 0; tblrdpostinc; movff TABLAT>AARGB2; movwf BARGB1, 0; "
                            "tblrdpostinc; movff TABLAT>AARGB1; movlw 128; movwf BARGB0, 0; tblrdpostinc; "
                            "movff TABLAT>AARGB0; movlw 63; movwf BEXP, 0; tblrd; movff TABLAT>AEXP; "
                            "movff TBLPTRL>POSTINC1; movff TBLPTRL + 1>POSTINC1; movff TBLPTRL + 2>POSTINC1; "
                            "call FPA32, 0; movf POSTDEC1, 1, 0; movff POSTDEC1>TBLPTRL + 2; "
                            "movff POSTDEC1>TBLPTRL + 1; movff INDF1>TBLPTRL; movff AEXP>TABLAT; tblwtpostdec; "
                            "movff AARGB0>TABLAT; tblwtpostdec; movff AARGB1>TABLAT; tblwtpostdec; "
                            "movff AARGB2>TABLAT; tblwt"));
  // /= a variable: the float first, then the operand.
  EXPECT_EQ(at[16], code_of("movlw rf; movwf TBLPTRL, 0; movlw high( rf ); movwf TBLPTRL + 1, 0; tblrdpostinc; "
                            "movff TABLAT>AARGB2; tblrdpostinc; movff TABLAT>AARGB1; tblrdpostinc; "
                            "movff TABLAT>AARGB0; tblrd; movff TABLAT>AEXP; movff b>BARGB2; "
                            "movff b + 1>BARGB1; movff b + 2>BARGB0; movff b + 3>BEXP; movff TBLPTRL>POSTINC1; "
                            "movff TBLPTRL + 1>POSTINC1; movff TBLPTRL + 2>POSTINC1; call FPD32, 0; "
                            "movf POSTDEC1, 1, 0; movff POSTDEC1>TBLPTRL + 2; movff POSTDEC1>TBLPTRL + 1; "
                            "movff INDF1>TBLPTRL; movff AEXP>TABLAT; tblwtpostdec; movff AARGB0>TABLAT; "
                            "tblwtpostdec; movff AARGB1>TABLAT; tblwtpostdec; movff AARGB2>TABLAT; tblwt"));
}

}  // namespace
