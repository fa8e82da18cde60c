// 8-bit arithmetic with frame slots and through the math library, and a 16-bit add of a slot
// and a byte in W, in the non-extended program's -s listing with the optimizer off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "unsigned char g, *pc;\n"
    "signed char sg;\n"
    "#pragma udata access acc\n"
    "near unsigned int nd;\n"
    "#pragma udata\n"
    "void f(unsigned char p, signed char q)\n"
    "{\n"
    "  unsigned char a, b;\n"
    "  signed char c;\n"
    "  unsigned int w;\n"
    "  g = a ^ *pc;\n"    // 11
    "  g = b - *pc;\n"    // 12
    "  g = *pc * b;\n"    // 13
    "  g = 0xFF - b;\n"   // 14
    "  g = a / b;\n"      // 15
    "  sg = c % sg;\n"    // 16
    "  sg = c % -3;\n"    // 17
    "  g = b++;\n"        // 18
    "  nd = w + g;\n"     // 19
    "}\n";

TEST(NonextArith8E2E, ListedPerStatement) {
  const run_result r = list_nonextended(kSource);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  const std::string pc = code_of("movff pc>FSR0L; movff pc + 1>FSR0L + 1; movf INDF0, 0, 0");
  const std::string to_g = "movlb high( g )\nmovwf g, 1\n";
  // The slot at FSR2 meets W as INDF2; one at an offset waits in INDF1 while W's code runs.
  EXPECT_EQ(at[11], pc + "xorwf INDF2, 0, 0\n" + to_g);
  EXPECT_EQ(at[12], code_of("movlw 1; movff PLUSW2>POSTINC1") + pc + "movf POSTDEC1, 1, 0\nsubwf INDF1, 0, 0\n" + to_g);
  EXPECT_EQ(at[13], code_of("movlw 1; movff PLUSW2>POSTINC1") + pc + code_of("movf POSTDEC1, 1, 0; mulwf INDF1, 0; movff PRODL>g"));
  EXPECT_EQ(at[14], "movlw 1\nincf PLUSW2, 0, 0\nnegf WREG, 0\n" + to_g);
  // The divisor loaded by its own code, the dividend moved last.
  EXPECT_EQ(at[15], code_of("movlw 1; movff PLUSW2>__tmp_0; movff __tmp_0>BARGB0; movff INDF2>AARGB0; "
                            "call FXD0808U, 0>FXD0808U; movff AARGB0>g"));
  // The remainder's sign follows the divisor's, tested in TABLAT, which the call leaves alone.
  EXPECT_EQ(at[16], code_of("movff sg>TABLAT; movlw 2; movff PLUSW2>AARGB0; movff TABLAT>BARGB0; "
                            "call FXD0808S, 0>FXD0808S; btfsc TABLAT, 7, 0; negf AARGB4, 0; movff AARGB4>sg"));
  EXPECT_EQ(at[17], code_of("movlw 2; movff PLUSW2>__tmp_0; movff __tmp_0>AARGB0; movlw 253; movwf BARGB0, 0; "
                            "call FXD0808S, 0>FXD0808S; negf AARGB4, 0; movff AARGB4>sg"));
  // The old value waits in PRODL while W holds the offset.
  EXPECT_EQ(at[18], code_of("movlw 1; movff PLUSW2>PRODL; incf PLUSW2, 1, 0; movf PRODL, 0, 0") + to_g);
  EXPECT_EQ(at[19], code_of("movlb high( g ); movf g, 0, 1; movwf INDF1, 0; movlw 3; movff PLUSW2>nd; movlw 4; "
                            "movff PLUSW2>nd + 1; movf INDF1, 0, 0; addwf nd, 1, 0; movlw 0; addwfc nd + 1, 1, 0"));
}

}  // namespace
