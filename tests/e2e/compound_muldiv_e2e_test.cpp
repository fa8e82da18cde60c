// Byte compound multiplication, division and remainder listed by -s with the optimizer off:
// the code charged to each statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near unsigned char a;\n"
    "#pragma udata\n"
    "unsigned char x, y, r, *p;\n"
    "signed char s;\n"
    "rom unsigned char *grp;\n"
    "void f(unsigned char k)\n"
    "{\n"
    "  unsigned char l;\n"
    "  x *= y;\n"          // 10
    "  a *= y;\n"          // 11
    "  r = (k *= y);\n"    // 12
    "  *p *= l;\n"         // 13
    "  *grp *= y;\n"       // 14
    "  x *= 2;\n"          // 15
    "  a *= -2;\n"         // 16
    "  k *= 128;\n"        // 17
    "  x /= 8;\n"          // 18
    "  s /= -1;\n"         // 19
    "  k %= 16;\n"         // 20
    "  *p %= 1;\n"         // 21
    "  r = (x %= 1);\n"    // 22
    "  *grp /= 2;\n"       // 23
    "}\n";

TEST(CompoundMulDivE2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  const std::string load_y = "movlb high( y )\nmovf y, 0, 1\n";
  const std::string fsr0 = "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\n";
  const std::string tblptr = "movff grp\nword2 TBLPTRL\nmovff grp + 1\nword2 TBLPTRL + 1\n";
  // By a variable: the product's low byte moved back, through W into a slot.
  EXPECT_EQ(at[10], load_y + "movlb high( x )\nmulwf x, 1\nmovff PRODL\nword2 x\n");
  EXPECT_EQ(at[11], load_y + "mulwf a, 0\nmovff PRODL\nword2 a\n");
  // The value used is read from PRODL.
  EXPECT_EQ(at[12], load_y + "mulwf 0, 0\nmovf PRODL, 0, 0\nmovwf 0, 0\nmovff PRODL\nword2 r\n");
  EXPECT_EQ(at[13], fsr0 + "movf 2, 0, 0\nmulwf INDF0, 0\nmovff PRODL\nword2 INDF0\n");
  EXPECT_EQ(at[14], tblptr + load_y + "tblrd\nmulwf TABLAT, 0\nmovff PRODL\nword2 TABLAT\ntblwt\n");
  // By constants: shifts in place, a negation first for a negative one.
  EXPECT_EQ(at[15], "movlb high( x )\nbcf x, 7, 1\nrlncf x, 1, 1\n");
  EXPECT_EQ(at[16], "negf a, 0\nbcf a, 7, 0\nrlncf a, 1, 0\n");
  EXPECT_EQ(at[17], "rrcf 0, 1, 0\nclrf 0, 0\nrrcf 0, 1, 0\n");
  EXPECT_EQ(at[18], "movlb high( x )\nswapf x, 0, 1\nrlncf WREG, 1, 0\nandlw 31\nmovwf x, 1\n");
  EXPECT_EQ(at[19], "movlb high( s )\nnegf s, 1\n");
  EXPECT_EQ(at[20], "movlw 15\nandwf 0, 1, 0\n");
  EXPECT_EQ(at[21], fsr0 + "clrf INDF0, 0\n");
  // The remainder's clear comes with the constant 0 that is stored.
  EXPECT_EQ(at[22], "movlb high( x )\nclrf x, 1\nmovlb high( r )\nclrf r, 1\n");
  EXPECT_EQ(at[23], tblptr + "tblrd\nbcf TABLAT, 0, 0\nrrncf TABLAT, 1, 0\ntblwt\n");
}

}  // namespace
