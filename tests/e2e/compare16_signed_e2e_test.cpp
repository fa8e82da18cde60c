// Signed int comparisons listed by -s with the optimizer off: the code charged to each statement,
// one statement per main form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near int n;\n"
    "#pragma udata\n"
    "int b, c;\n"
    "int *p;\n"
    "unsigned char r;\n"
    "void f(int x, int y, signed char s)\n"
    "{\n"
    "  if (x < y) r = 1;\n"         // 9
    "  if (b > c) r = 2;\n"         // 10
    "  if (x < s) r = 3;\n"         // 11
    "  if (x < -5) r = 4;\n"        // 12
    "  if (n > (int)&b) r = 5;\n"   // 13
    "  if (*p < y) r = 6;\n"        // 14
    "  if (0 < x) r = 7;\n"         // 15
    "  if (x < 0) r = 8;\n"         // 16
    "}\n";

TEST(Compare16SignedE2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  auto then = [](int k) { return "bc 3\nmovlb high( r )\nmovlw " + std::to_string(k) + "\nmovwf r, 1\n"; };
  // Two frame slots (x at [3], y at [1]): the sign test, then the borrow of x - y.
  EXPECT_EQ(at[9], "rlcf 2, 0, 0\nmovf 4, 0, 0\nxorwf 2, 0, 0\nbn 4\nmovf 1, 0, 0\nsubwf 3, 0, 0\n"
                   "movf 2, 0, 0\nsubwfb 4, 0, 0\n" + then(1));
  // Both banked: c < b with a BANKSEL at each change of operand.
  EXPECT_EQ(at[10], "movlb high( b )\nrlcf b + 1, 0, 1\nmovf b + 1, 0, 1\nmovlb high( c )\nxorwf c + 1, 0, 1\nbn 8\n"
                    "movlb high( b )\nmovf b, 0, 1\nmovlb high( c )\nsubwf c, 0, 1\nmovlb high( b )\n"
                    "movf b + 1, 0, 1\nmovlb high( c )\nsubwfb c + 1, 0, 1\n" + then(2));
  // A sign-extended char: its high byte made in W.
  EXPECT_EQ(at[11], "rlcf 0, 0, 0\nmovf 4, 0, 0\nxorwf 0, 0, 0\nbn 6\nmovf 0, 0, 0\nsubwf 3, 0, 0\nmovlw 0\n"
                    "btfsc 0, 7, 0\nmovlw 255\nsubwfb 4, 0, 0\n" + then(3));
  // A negative constant: Carry preset, the skip when x is not negative.
  EXPECT_EQ(at[12], "bsf STATUS, 0, 0\nmovf 4, 0, 0\nbnn 4\nmovlw 251\nsubwf 3, 0, 0\nmovlw 255\n"
                    "subwfb 4, 0, 0\n" + then(4));
  // An address: its sign tested at run time.
  EXPECT_EQ(at[13], "rlcf n + 1, 0, 0\nmovlw high( b )\nxorwf n + 1, 0, 0\nbn 4\nmovf n, 0, 0\nsublw b\n"
                    "movlw high( b )\nsubfwb n + 1, 0, 0\n" + then(5));
  // Through FSR0 on the left: the high byte first, then back to the low byte.
  EXPECT_EQ(at[14], "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\nrlcf 2, 0, 0\nmovf PREINC0, 0, 0\n"
                    "xorwf 2, 0, 0\nbn 5\nsubfsr 0, 1\nmovf 1, 0, 0\nsubwf POSTINC0, 0, 0\nmovf 2, 0, 0\n"
                    "subwfb POSTDEC0, 0, 0\n" + then(6));
  // 0 in W, never negative: only x's sign is tested.
  EXPECT_EQ(at[15], "movlw 0\nmovwf PRODL, 0\nrlcf 4, 0, 0\nbc 4\nmovf 3, 0, 0\nsubwf PRODL, 0, 0\nmovlw 0\n"
                    "subfwb 4, 0, 0\n" + then(7));
  // Against 0: the sign alone.
  EXPECT_EQ(at[16], "rlcf 4, 0, 0\nbnc 3\nmovlb high( r )\nmovlw 8\nmovwf r, 1\n");
}

}  // namespace
