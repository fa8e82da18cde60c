// Shifts and complements of frame slots in the non-extended program, listed by -s with the
// optimizer off: W shifted by a slot count, a slot shifted in place through PRODL, the 24-bit
// value at FSR2 moved up a byte, a 16-bit shift by a constant count of 0 (no loop) and the
// complement of a slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near unsigned int na;\n"
    "#pragma udata\n"
    "unsigned int g16;\n"
    "unsigned char g8;\n"
    "unsigned char side(void) { return g8; }\n"
    "void f(unsigned char k)\n"
    "{\n"
    "  unsigned short long t;\n"
    "  unsigned char c;\n"
    "  g8 = g8 << k;\n"                  // 11
    "  c = k; c <<= 3;\n"                // 12
    "  t <<= 8;\n"                       // 13
    "  na = g16 << (side(), 0);\n"       // 14
    "  g8 = ~c;\n"                       // 15
    "}\n";

TEST(NonextShiftE2E, ListedPerStatement) {
  const run_result r = list_nonextended(kSource);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // The value waits in PRODL while W counts; a zero count skips the loop.
  EXPECT_EQ(at[11],
            "movlb high( g8 )\nmovf g8, 0, 1\nmovwf PRODL, 0\nmovlw 254\nmovf PLUSW2, 0, 0\nbz 4\n"
            "bcf STATUS, 0, 0\nrlcf PRODL, 1, 0\ndecf WREG, 1, 0\nbnz -4\nmovf PRODL, 0, 0\nmovlb high( g8 )\n"
            "movwf g8, 1\n");
  EXPECT_EQ(at[12],
            "movlw 254\nmovf PLUSW2, 0, 0\nmovwf INDF1, 0\nmovlw 3\nmovff INDF1\nword2 PLUSW2\nmovlw 3\n"
            "movff PLUSW2\nword2 PRODL\nswapf PRODL, 0, 0\nrrncf WREG, 1, 0\nandlw 248\nmovwf PRODL, 0\n"
            "movlw 3\nmovff PRODL\nword2 PLUSW2\n");
  EXPECT_EQ(at[13],
            "movf INDF2, 0, 0\nclrf POSTINC2, 0\nmovff INDF2\nword2 PRODL + 1\nmovwf POSTINC2, 0\n"
            "movff PRODL + 1\nword2 POSTDEC2\nmovf POSTDEC2, 1, 0\n");
  // The value computed into the destination stays as it is: no loop for the count 0.
  EXPECT_EQ(at[14], "movff g16\nword2 na\nmovff g16 + 1\nword2 na + 1\nrcall side, 0\n");
  EXPECT_EQ(at[15], "movlw 3\ncomf PLUSW2, 0, 0\nmovlb high( g8 )\nmovwf g8, 1\n");
}

}  // namespace
