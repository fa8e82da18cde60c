// 16-bit differences with frame slots, products, quotients and remainders through the math
// library, constant divisors, slot increments and compound *=, /=, %= in the non-extended
// program, listed by -s: the math registers appear as the registers holding each byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "int g, h;\n"
    "unsigned int ug, uh;\n"
    "#pragma udata access acc\n"
    "near int n;\n"
    "near rom unsigned char *near rp;\n"
    "#pragma udata\n"
    "rom unsigned int roff = 1;\n"
    "void f(int p)\n"
    "{\n"
    "  int l;\n"
    "  int k;\n"
    "  n = g - l;\n"            // 12
    "  n = n - k;\n"            // 13
    "  n = g * l;\n"            // 14
    "  n = g / k;\n"            // 15
    "  n = g % l;\n"            // 16
    "  n = h % k;\n"            // 17
    "  ug = ug / 0xFFFF;\n"     // 18
    "  n = n % -3;\n"           // 19
    "  l++;\n"                  // 20
    "  n = ++k;\n"              // 21
    "  n = l * -1;\n"           // 22
    "  ug *= uh;\n"             // 23
    "  g %= h;\n"               // 24
    "  n = *(rp - roff);\n"     // 25
    "  n = p % g;\n"            // 26
    "}\n";

// The remainder's sign fixed from the divisor tested at `test`: REMB1 lies in AARGB5:AARGB4.
std::string negated_if(const std::string &test) {
  return code_of(test + "; bra 4; negf AARGB5, 0; comf AARGB4, 1, 0; movlw 0; addwfc AARGB4, 1, 0");
}

TEST(NonextArith16E2E, ListedPerStatement) {
  const run_result r = list_nonextended(kSource);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // Differences with a slot at offset 0 and at offset 2 (in place).
  EXPECT_EQ(at[12], code_of("movlb high( g ); movf POSTINC2, 0, 0; subwf g, 0, 1; movwf n, 0; movf POSTDEC2, 0, 0; "
                            "subwfb g + 1, 0, 1; movwf n + 1, 0"));
  EXPECT_EQ(at[13], code_of("movlw 2; movf PLUSW2, 0, 0; subwf n, 1, 0; movlw 3; movf PLUSW2, 0, 0; "
                            "subwfb n + 1, 1, 0"));
  // The library: the slot into the free register pair, walked back to FSR2 at offset 0.
  EXPECT_EQ(at[14], code_of("movff g>AARGB1; movff g + 1>AARGB0; movff POSTINC2>BARGB1; movff POSTDEC2>BARGB0; "
                            "call FXM1616S, 0>FXM1616S; movff AARGB3>n; movff AARGB2>n + 1"));
  EXPECT_EQ(at[15], code_of("movff g>AARGB1; movff g + 1>AARGB0; movlw 2; movff PLUSW2>BARGB1; movlw 3; "
                            "movff PLUSW2>BARGB0; call FXD1616S, 0>FXD1616S; movff AARGB1>n; movff AARGB0>n + 1"));
  // A signed remainder tests the divisor's sign where it lies: at FSR2, which the test walks
  // back, at PLUSW2, in banked RAM, or in TABLAT for a divisor loaded into BARGB1 first.
  EXPECT_EQ(at[16], code_of("movff g>AARGB1; movff g + 1>AARGB0; movff POSTINC2>BARGB1; movff INDF2>BARGB0; "
                            "call FXD1616S, 0>FXD1616S") +
                        negated_if("btfss POSTDEC2, 7, 0") + code_of("movff AARGB5>n; movff AARGB4>n + 1"));
  EXPECT_EQ(at[17], code_of("movff h>AARGB1; movff h + 1>AARGB0; movlw 2; movff PLUSW2>BARGB1; movlw 3; "
                            "movff PLUSW2>BARGB0; call FXD1616S, 0>FXD1616S; movlw 3") +
                        negated_if("btfss PLUSW2, 7, 0") + code_of("movff AARGB5>n; movff AARGB4>n + 1"));
  EXPECT_EQ(at[26], code_of("movlw 253; movff PLUSW2>AARGB1; movlw 254; movff PLUSW2>AARGB0; movff g>BARGB1; "
                            "movff g + 1>BARGB0; call FXD1616S, 0>FXD1616S; movlb high( g )") +
                        negated_if("btfss g + 1, 7, 1") + code_of("movff AARGB5>n; movff AARGB4>n + 1"));
  // An unsigned divisor 0xFFFF goes to the library; a negative constant modulus negates the
  // remainder without a test.
  EXPECT_EQ(at[18], code_of("movff ug>ug; movff ug + 1>ug + 1; setf BARGB1, 0; setf BARGB0, 0; movff ug>AARGB1; "
                            "movff ug + 1>AARGB0; call FXD1616U, 0>FXD1616U; movff AARGB1>ug; movff AARGB0>ug + 1"));
  EXPECT_EQ(at[19], code_of("movff n>n; movff n + 1>n + 1; movlw 253; movwf BARGB1, 0; setf BARGB0, 0; "
                            "movff n>AARGB1; movff n + 1>AARGB0; call FXD1616S, 0>FXD1616S; comf AARGB5, 1, 0; "
                            "comf AARGB4, 1, 0; incf AARGB5, 1, 0; movlw 0; addwfc AARGB4, 1, 0; movff AARGB5>n; "
                            "movff AARGB4>n + 1"));
  // Slot increments carry over a branch; the new value copied out.
  EXPECT_EQ(at[20], code_of("incf INDF2, 1, 0; movlw 1; bnc 1; incf PLUSW2, 1, 0"));
  EXPECT_EQ(at[21], code_of("movlw 2; incf PLUSW2, 1, 0; movff PLUSW2>n; movlw 3; bnc 1; incf PLUSW2, 1, 0; "
                            "movff PLUSW2>n + 1"));
  EXPECT_EQ(at[22], code_of("movff POSTINC2>n; movff POSTDEC2>n + 1; negf n, 0; comf n + 1, 1, 0; movlw 0; "
                            "addwfc n + 1, 1, 0"));
  // Compound assignments: one library call; a signed remainder keeps the divisor's sign in TABLAT.
  EXPECT_EQ(at[24], code_of("movff h>BARGB1; movff h + 1>BARGB0; movff g>AARGB1; movff g + 1>AARGB0; "
                            "movff BARGB0>TABLAT; call FXD1616S, 0>FXD1616S; btfss TABLAT, 7, 0; bra 5; "
                            "comf AARGB5, 1, 0; comf AARGB4, 1, 0; incf AARGB5, 1, 0; movlw 0; addwfc AARGB4, 1, 0; "
                            "movff AARGB5>g; movff AARGB4>g + 1"));
  // A rom pointer less an offset read through TBLPTR: TBLPTRL is written after the last read.
  EXPECT_EQ(at[25], code_of("movlw roff; movwf TBLPTRL, 0; movlw high( roff ); movwf TBLPTRL + 1, 0; tblrdpostinc; "
                            "movf TABLAT, 0, 0; subwf rp, 0, 0; movwf PRODL, 0; tblrdpostinc; movf TABLAT, 0, 0; "
                            "movff PRODL>TBLPTRL; subwfb rp + 1, 0, 0; movwf TBLPTRL + 1, 0; tblrd; "
                            "movf TABLAT, 0, 0; movwf n, 0; clrf n + 1, 0"));
}

// x *= y on words calls the unsigned product routine with the operands in the byte registers,
// optimized or not.
TEST(NonextArith16E2E, CompoundProductOfWords) {
  const char *const source =
      "unsigned int x, y;\n"
      "void main(void)\n"
      "{\n"
      "  x *= y;\n"
      "}\n";
  const std::string expected = code_of("movff y>BARGB1; movff y + 1>BARGB0; movff x>AARGB1; movff x + 1>AARGB0; "
                                       "call FXM1616U, 0>FXM1616U; movff AARGB3>x; movff AARGB2>x + 1");
  for (const std::vector<std::string> &options : {std::vector<std::string>{}, std::vector<std::string>{"-O+"}}) {
    const run_result r = list_nonextended(source, options);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(listing_by_line(r.out)[4], expected);
    EXPECT_EQ(count_of(r.out, "ARGB1 + 1"), 0u);
  }
}

}  // namespace
