// The non-extended program's wider compound assignments listed by -s with the optimizer off:
// words, 24- and 32-bit values combined with frame slots in line or byte by byte, the value at
// FSR2 walked up and back, and 24- and 32-bit *=, /= and %= through the math library (the
// math-register operands as the registers that hold each byte).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near int ga;\n"
    "near short long sa;\n"
    "near long la;\n"
    "#pragma udata\n"
    "short long sb;\n"
    "long lb;\n"
    "unsigned short long usb;\n"
    "short long *ps;\n"
    "long *pl;\n"
    "rom short long *rs;\n"
    "rom long *rl;\n"
    "void f(void)\n"
    "{\n"
    "  long l0;\n"
    "  int w;\n"
    "  short long s;\n"
    "  long l;\n"
    "  ga += w;\n"  // 19
    "  sa += s;\n"
    "  sb -= s;\n"
    "  *ps &= s;\n"
    "  sb = (*ps |= s);\n"
    "  *rs -= s;\n"
    "  lb ^= l;\n"
    "  *pl += l;\n"
    "  l0 += la;\n"  // 27
    "  sa *= s;\n"  // 28
    "  *ps %= s;\n"
    "  *ps *= sb;\n"
    "  usb %= 0xFFFFF0;\n"
    "  usb /= 0xFFFFF0;\n"
    "  sa *= sb;\n"
    "  lb %= l;\n"  // 34
    "  *rl /= lb;\n"
    "}\n"
    "void g(void)\n"
    "{\n"
    "  int w0;\n"
    "  unsigned char c;\n"
    "  ga -= w0;\n"
    "  ga ^= w0;\n"  // 42
    "  w0 += c;\n"
    "  w0 &= c;\n"
    "  w0 |= c;\n"  // 45
    "}\n";

TEST(NonextCwideE2E, ListedPerStatement) {
  const run_result r = list_nonextended(kSource);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out, 48);
  // a word slot at an offset: MOVLW before each byte
  EXPECT_EQ(at[19], code_of("movlw 4; movf PLUSW2, 0, 0; addwf ga, 1, 0; movlw 5; movf PLUSW2, 0, 0; addwfc ga + 1, 1, 0"));
  // 24-bit slot into access RAM
  EXPECT_EQ(at[20], code_of("movlw 6; movf PLUSW2, 0, 0; addwf sa, 1, 0; movlw 7; movf PLUSW2, 0, 0; addwfc sa + 1, 1, 0; "
                           "movlw 8; movf PLUSW2, 0, 0; addwfc sa + 2, 1, 0"));
  // 24-bit slot subtracted from banked RAM, a bank selection a byte
  EXPECT_EQ(at[21], code_of("movlw 6; movf PLUSW2, 0, 0; movlb high( sb ); subwf sb, 1, 1; movlw 7; movf PLUSW2, 0, 0; "
                           "movlb high( sb ); subwfb sb + 1, 1, 1; movlw 8; movf PLUSW2, 0, 0; movlb high( sb ); "
                           "subwfb sb + 2, 1, 1"));
  // through FSR0, a statement
  EXPECT_EQ(at[22], code_of("movff ps>FSR0L; movff ps + 1>FSR0L + 1; movlw 6; movf PLUSW2, 0, 0; andwf POSTINC0, 1, 0; "
                           "movlw 7; movf PLUSW2, 0, 0; andwf POSTINC0, 1, 0; movlw 8; movf PLUSW2, 0, 0; "
                           "andwf POSTINC0, 1, 0"));
  // through FSR0, the value into the parent's destination
  EXPECT_EQ(at[23], code_of("movff ps>FSR0L; movff ps + 1>FSR0L + 1; movlw 6; movf PLUSW2, 0, 0; iorwf INDF0, 1, 0; "
                           "movff POSTINC0>sb; movlw 7; movf PLUSW2, 0, 0; iorwf INDF0, 1, 0; movff POSTINC0>sb + 1; "
                           "movlw 8; movf PLUSW2, 0, 0; iorwf INDF0, 1, 0; movff POSTINC0>sb + 2"));
  // in program memory
  EXPECT_EQ(at[24], code_of("movff rs>TBLPTRL; movff rs + 1>TBLPTRL + 1; movlw 6; movf PLUSW2, 0, 0; tblrd; "
                           "subwf TABLAT, 1, 0; tblwtpostinc; movlw 7; movf PLUSW2, 0, 0; tblrd; subwfb TABLAT, 1, 0; "
                           "tblwtpostinc; movlw 8; movf PLUSW2, 0, 0; tblrd; subwfb TABLAT, 1, 0; tblwtpostinc"));
  // 32-bit slot into banked RAM
  EXPECT_EQ(at[25], code_of("movlw 9; movf PLUSW2, 0, 0; movlb high( lb ); xorwf lb, 1, 1; movlw 10; movf PLUSW2, 0, 0; "
                           "movlb high( lb ); xorwf lb + 1, 1, 1; movlw 11; movf PLUSW2, 0, 0; movlb high( lb ); "
                           "xorwf lb + 2, 1, 1; movlw 12; movf PLUSW2, 0, 0; movlb high( lb ); xorwf lb + 3, 1, 1"));
  // 32-bit slot through FSR0
  EXPECT_EQ(at[26], code_of("movff pl>FSR0L; movff pl + 1>FSR0L + 1; movlw 9; movf PLUSW2, 0, 0; addwf POSTINC0, 1, 0; "
                           "movlw 10; movf PLUSW2, 0, 0; addwfc POSTINC0, 1, 0; movlw 11; movf PLUSW2, 0, 0; "
                           "addwfc POSTINC0, 1, 0; movlw 12; movf PLUSW2, 0, 0; addwfc POSTINC0, 1, 0"));
  // 32-bit value at FSR2 walked up and back
  EXPECT_EQ(at[27], code_of("movf la, 0, 0; addwf POSTINC2, 1, 0; movf la + 1, 0, 0; addwfc POSTINC2, 1, 0; "
                           "movf la + 2, 0, 0; addwfc POSTINC2, 1, 0; movf la + 3, 0, 0; addwfc POSTDEC2, 1, 0; "
                           "movf POSTDEC2, 1, 0; movf POSTDEC2, 1, 0"));
  // product with a slot operand, the variable reached through FSR0
  EXPECT_EQ(at[28], code_of("movlw sa; movwf FSR0L, 0; movlw high( sa ); movwf FSR0L + 1, 0; movlw 6; movff PLUSW2>BARGB2; "
                           "movlw 7; movff PLUSW2>BARGB1; movlw 8; movff PLUSW2>BARGB0; movff POSTINC0>AARGB2; "
                           "movff POSTINC0>AARGB1; movff INDF0>AARGB0; call FXM2424U, 0; word2 FXM2424U; "
                           "movff AARGB3>POSTDEC0; movff AARGB4>POSTDEC0; movff AARGB5>INDF0"));
  // signed remainder: the sign tested in TABLAT
  EXPECT_EQ(at[29], code_of("movff ps>FSR0L; movff ps + 1>FSR0L + 1; movlw 6; movff PLUSW2>BARGB2; movlw 7; "
                           "movff PLUSW2>BARGB1; movlw 8; movff PLUSW2>BARGB0; movff POSTINC0>AARGB2; movff POSTINC0>AARGB1; "
                           "movff INDF0>AARGB0; movff BARGB0>TABLAT; call FXD2424S, 0; word2 FXD2424S; btfss TABLAT, 7, 0; "
                           "bra 7; comf AARGB6, 1, 0; comf AARGB5, 1, 0; comf AARGB4, 1, 0; incf AARGB6, 1, 0; movlw 0; "
                           "addwfc AARGB5, 1, 0; addwfc AARGB4, 1, 0; movff AARGB4>POSTDEC0; movff AARGB5>POSTDEC0; "
                           "movff AARGB6>INDF0"));
  // product with a banked operand
  EXPECT_EQ(at[30], code_of("movff ps>FSR0L; movff ps + 1>FSR0L + 1; movff sb>BARGB2; movff sb + 1>BARGB1; "
                           "movff sb + 2>BARGB0; movff POSTINC0>AARGB2; movff POSTINC0>AARGB1; movff INDF0>AARGB0; "
                           "call FXM2424U, 0; word2 FXM2424U; movff AARGB3>POSTDEC0; movff AARGB4>POSTDEC0; "
                           "movff AARGB5>INDF0"));
  // unsigned remainder by 0xFFFFF0 through the library
  EXPECT_EQ(at[31], code_of("movlw 240; movwf BARGB2, 0; setf BARGB1, 0; setf BARGB0, 0; movff usb>AARGB2; "
                           "movff usb + 1>AARGB1; movff usb + 2>AARGB0; call FXD2424U, 0; word2 FXD2424U; movff AARGB6>usb; "
                           "movff AARGB5>usb + 1; movff AARGB4>usb + 2"));
  // unsigned quotient by 0xFFFFF0 through the library
  EXPECT_EQ(at[32], code_of("movlw 240; movwf BARGB2, 0; setf BARGB1, 0; setf BARGB0, 0; movff usb>AARGB2; "
                           "movff usb + 1>AARGB1; movff usb + 2>AARGB0; call FXD2424U, 0; word2 FXD2424U; movff AARGB2>usb; "
                           "movff AARGB1>usb + 1; movff AARGB0>usb + 2"));
  // product of access RAM by B
  EXPECT_EQ(at[33], code_of("movff sb>BARGB2; movff sb + 1>BARGB1; movff sb + 2>BARGB0; movff sa>AARGB2; movff sa + 1>AARGB1; "
                           "movff sa + 2>AARGB0; call FXM2424U, 0; word2 FXM2424U; movff AARGB5>sa; movff AARGB4>sa + 1; "
                           "movff AARGB3>sa + 2"));
  // 32-bit signed remainder by a slot
  EXPECT_EQ(at[34], code_of("movlw lb; movwf FSR0L, 0; movlw high( lb ); movwf FSR0L + 1, 0; movlw 9; movff PLUSW2>BARGB3; "
                           "movlw 10; movff PLUSW2>BARGB2; movlw 11; movff PLUSW2>BARGB1; movlw 12; movff PLUSW2>BARGB0; "
                           "movff POSTINC0>AARGB3; movff POSTINC0>AARGB2; movff POSTINC0>AARGB1; movff INDF0>AARGB0; "
                           "movff BARGB0>TABLAT; call FXD3232S, 0; word2 FXD3232S; btfss TABLAT, 7, 0; bra 9; "
                           "comf AARGB7, 1, 0; comf AARGB6, 1, 0; comf AARGB5, 1, 0; comf AARGB4, 1, 0; incf AARGB7, 1, 0; "
                           "movlw 0; addwfc AARGB6, 1, 0; addwfc AARGB5, 1, 0; addwfc AARGB4, 1, 0; movff AARGB4>POSTDEC0; "
                           "movff AARGB5>POSTDEC0; movff AARGB6>POSTDEC0; movff AARGB7>INDF0"));
  // 32-bit quotient in program memory
  EXPECT_EQ(at[35], code_of("movff rl>TBLPTRL; movff rl + 1>TBLPTRL + 1; movff lb>BARGB3; movff lb + 1>BARGB2; "
                           "movff lb + 2>BARGB1; movff lb + 3>BARGB0; tblrdpostinc; movff TABLAT>AARGB3; tblrdpostinc; "
                           "movff TABLAT>AARGB2; tblrdpostinc; movff TABLAT>AARGB1; tblrd; movff TABLAT>AARGB0; "
                           "call FXD3232S, 0; word2 FXD3232S; movff AARGB0>TABLAT; tblwtpostdec; movff AARGB1>TABLAT; "
                           "tblwtpostdec; movff AARGB2>TABLAT; tblwtpostdec; movff AARGB3>TABLAT; tblwt"));
  // word at FSR2 into access RAM
  EXPECT_EQ(at[42], code_of("movf POSTINC2, 0, 0; xorwf ga, 1, 0; movf POSTDEC2, 0, 0; xorwf ga + 1, 1, 0"));
  // word at FSR2 plus a byte
  EXPECT_EQ(at[43], code_of("movlw 2; movf PLUSW2, 0, 0; addwf POSTINC2, 1, 0; movlw 0; addwfc POSTDEC2, 1, 0"));
  // and with a byte clears the high byte
  EXPECT_EQ(at[44], code_of("movlw 2; movf PLUSW2, 0, 0; andwf POSTINC2, 1, 0; clrf POSTDEC2, 0"));
  // or with a byte leaves the high byte
  EXPECT_EQ(at[45], code_of("movlw 2; movf PLUSW2, 0, 0; iorwf INDF2, 1, 0"));
}

}  // namespace
