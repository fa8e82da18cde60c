// 16-bit right shifts and shift assignments listed by -s with the optimizer off: the code charged
// to each statement, one statement per main form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near unsigned int a;\n"
    "#pragma udata\n"
    "unsigned int u, *p;\n"
    "unsigned char n;\n"
    "unsigned int g(void);\n"
    "void f(unsigned int q)\n"
    "{\n"
    "  unsigned int k;\n"
    "  a = u >> n;\n"         // 10
    "  u = (u + 1) >> 12;\n"  // 11
    "  k = q >> 4;\n"         // 12
    "  k = *p >> 7;\n"        // 13
    "  a = k >> 9;\n"         // 14
    "  u >>= 8;\n"            // 15
    "  k <<= 3;\n"            // 16
    "  *p >>= n;\n"           // 17
    "  a = a >> (g(), 0);\n"  // 18
    "}\n";

TEST(Shift16rE2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r =
      run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"}, {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // banked into access by a count in W that sets Z: copied, then the zero-tested loop
  EXPECT_EQ(at[10],
            "movlb high( n )\nmovf n, 0, 1\nmovff u\nword2 a\nmovff u + 1\nword2 a + 1\nbz 5\n"
            "bcf STATUS, 0, 0\nrrcf a + 1, 1, 0\nrrcf a, 1, 0\ndecf WREG, 0, 0\nbnz -5\n");
  // computed into banked RAM, then by 12 there: the high byte read before it is cleared
  EXPECT_EQ(at[11].substr(at[11].find("movlb high( u )\nswapf")),
            "movlb high( u )\nswapf u + 1, 0, 1\nclrf u + 1, 1\nandlw 15\nmovwf u, 1\n");
  // a parameter into a local by 4: nibble swaps
  EXPECT_EQ(at[12],
            "swapf 0, 0, 0\nandlw 15\nmovwf 3, 0\nswapf 1, 0, 0\nandlw 240\niorwf 3, 1, 0\nswapf 1, 0, 0\n"
            "andlw 15\nmovwf 4, 0\n");
  // through FSR0 by 7: a rotate left, one byte higher
  EXPECT_EQ(at[13],
            "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\nrlcf POSTINC0, 0, 0\nrlcf POSTDEC0, 0, 0\n"
            "movwf 3, 0\nclrf 4, 0\nbnc 1\nbsf 4, 0, 0\n");
  // a local into access RAM by 9
  EXPECT_EQ(at[14], "rrncf 4, 0, 0\nandlw 127\nmovwf a, 0\nclrf a + 1, 0\n");
  // >>= 8 of a banked word
  EXPECT_EQ(at[15], "movff u + 1\nword2 u\nmovlb high( u + 1 )\nclrf u + 1, 1\n");
  // <<= 3 of a local: a counted loop
  EXPECT_EQ(at[16], "movlw 3\nbcf STATUS, 0, 0\nrlcf 3, 1, 0\nrlcf 4, 1, 0\ndecf WREG, 0, 0\nbnz -5\n");
  // >>= a byte through FSR0: the count's low four bits, the pointer back on the low byte
  EXPECT_EQ(at[17],
            "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\nmovlb high( n )\nmovf n, 0, 1\nandlw 15\n"
            "bz 6\nmovf PREINC0, 1, 0\nbcf STATUS, 0, 0\nrrcf POSTDEC0, 1, 0\nrrcf INDF0, 1, 0\n"
            "decf WREG, 1, 0\nbnz -6\n");
  // a count that is a sequence's constant 0: no loop, the value stays
  EXPECT_EQ(at[18], "call g, 0\nword2 g\nmovff a\nword2 a\nmovff a + 1\nword2 a + 1\n");
}

}  // namespace
