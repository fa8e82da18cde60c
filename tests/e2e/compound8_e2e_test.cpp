// Compound assignment to one byte listed by -s with the optimizer off: the code charged to each
// statement, for each destination and a few constant forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "unsigned char g, gy;\n"
    "#pragma udata access acc\n"
    "near unsigned char na, ny;\n"
    "#pragma udata\n"
    "unsigned char *p;\n"
    "rom unsigned char *rp;\n"
    "void f(void)\n"
    "{\n"
    "  unsigned char s, l;\n"
    "  na += ny;\n"          // 10
    "  g -= gy;\n"           // 11
    "  s ^= l;\n"            // 12
    "  *p |= gy;\n"          // 13
    "  *rp -= l;\n"          // 14
    "  g |= 0x10;\n"         // 15
    "  g &= 0xEF;\n"         // 16
    "  s -= 0xFF;\n"         // 17
    "  *rp |= 0xFF;\n"       // 18
    "  g |= 0;\n"            // 19
    "  l = (g &= 0);\n"      // 20
    "  s &= 0xFC;\n"         // 21
    "  *p += 0xFF;\n"        // 22
    "}\n";

TEST(Compound8E2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r =
      run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"}, {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // The operand into W, then the destination changed in place (its bank selected first).
  EXPECT_EQ(at[10], "movf ny, 0, 0\naddwf na, 1, 0\n");
  EXPECT_EQ(at[11], "movlb high( gy )\nmovf gy, 0, 1\nmovlb high( g )\nsubwf g, 1, 1\n");
  EXPECT_EQ(at[12], "movf 2, 0, 0\nxorwf 1, 1, 0\n");
  // Through FSR0 and TBLPTR: the pointer loaded, then the operand; a byte of program memory is
  // read into TABLAT, changed there and written back.
  EXPECT_EQ(at[13],
            "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\nmovlb high( gy )\nmovf gy, 0, 1\n"
            "iorwf INDF0, 1, 0\n");
  EXPECT_EQ(at[14],
            "movff rp\nword2 TBLPTRL\nmovff rp + 1\nword2 TBLPTRL + 1\nmovf 2, 0, 0\ntblrd\nsubwf TABLAT, 1, 0\n"
            "tblwt\n");
  // Constants that one instruction applies, or none.
  EXPECT_EQ(at[15], "movlb high( g )\nbsf g, 4, 1\n");
  EXPECT_EQ(at[16], "movlb high( g )\nbcf g, 4, 1\n");
  EXPECT_EQ(at[17], "incf 1, 1, 0\n");
  EXPECT_EQ(at[18], "movff rp\nword2 TBLPTRL\nmovff rp + 1\nword2 TBLPTRL + 1\nsetf TABLAT, 0\ntblwt\n");
  EXPECT_EQ(at[19], "");
  // The value of x &= 0 is the constant, stored besides the CLRF.
  EXPECT_EQ(at[20], "movlb high( g )\nclrf g, 1\nmovlw 0\nmovwf 2, 0\n");
  EXPECT_EQ(at[21], "bcf 1, 0, 0\nbcf 1, 1, 0\n");
  EXPECT_EQ(at[22], "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\ndecf INDF0, 1, 0\n");
}

}  // namespace
