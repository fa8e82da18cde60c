// Byte comparisons listed by -s with the optimizer off: the code charged to each statement, one
// statement per main form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near signed char n;\n"
    "near unsigned char un;\n"
    "#pragma udata\n"
    "unsigned char r;\n"
    "void f(signed char x, signed char y, unsigned char u, unsigned char w)\n"
    "{\n"
    "  unsigned char s;\n"
    "  if (x < y) r = 1;\n"                                 // 9
    "  if (n < (signed char)(x + y)) r = 2;\n"              // 10
    "  if (x < 5) r = 3;\n"                                 // 11
    "  if ((signed char)-3 < x) r = 4;\n"                   // 12
    "  if (un < (unsigned char)(u + w)) r = 5;\n"           // 13
    "  if ((unsigned char)(u + w) < un) r = 6;\n"           // 14
    "  if (u == 1) r = 7;\n"                                // 15
    "  if (u) r = 8;\n"                                     // 16
    "  if (x < 0) r = 9;\n"                                 // 17
    "  if ((unsigned char)(u * w) < (s = w * w)) r = 10;\n" // 18
    "  if (u > (unsigned char)(w + w)) r = 11;\n"           // 19
    "}\n";

TEST(Compare8E2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // The store of r after each test, taken when it holds.
  auto then = [](int k) { return "movlb high( r )\nmovlw " + std::to_string(k) + "\nmovwf r, 1\n"; };
  // Two frame slots, signed: the sign test, then the borrow (x at [3], y at [2]).
  EXPECT_EQ(at[9], "rlcf 2, 0, 0\nmovf 2, 0, 0\nxorwf 3, 0, 0\nbn 2\nmovf 2, 0, 0\nsubwf 3, 0, 0\nbc 3\n" + then(1));
  // W kept in INDF1 against an access byte.
  EXPECT_EQ(at[10], "movf 3, 0, 0\naddwf 2, 0, 0\nmovwf INDF1, 0\nxorwf n, 0, 0\nbnn 2\nrlcf INDF1, 0, 0\nbra 2\n"
                    "movf INDF1, 0, 0\nsubwf n, 0, 0\nbc 3\n" + then(2));
  // A constant of either sign on either side.
  EXPECT_EQ(at[11], "bcf STATUS, 0, 0\nmovf 3, 0, 0\nbn 2\nmovlw 5\nsubwf 3, 0, 0\nbc 3\n" + then(3));
  EXPECT_EQ(at[12], "rlcf 3, 0, 0\nbnc 2\nmovf 3, 0, 0\nsublw 253\nbc 3\n" + then(4));
  // Unsigned with W as y, then W as x.
  EXPECT_EQ(at[13], "movf 1, 0, 0\naddwf 0, 0, 0\nsubwf un, 0, 0\nbc 3\n" + then(5));
  // W into a temporary, then compared as the banked byte against the access byte loaded into W.
  EXPECT_EQ(at[14], "movf 1, 0, 0\naddwf 0, 0, 0\nmovlb high( __tmp_0 )\nmovwf __tmp_0, 1\nmovf un, 0, 0\n"
                    "movlb high( __tmp_0 )\nsubwf __tmp_0, 0, 1\nbc 3\n" + then(6));
  EXPECT_EQ(at[19], "movf 0, 0, 0\naddwf 0, 0, 0\nbsf STATUS, 0, 0\nsubfwb 1, 0, 0\nbc 3\n" + then(11));
  // Equality with 1, the truth test, the sign alone.
  EXPECT_EQ(at[15], "decf 1, 0, 0\nbnz 3\n" + then(7));
  EXPECT_EQ(at[16], "movf 1, 0, 0\nbz 3\n" + then(8));
  EXPECT_EQ(at[17], "rlcf 3, 0, 0\nbnc 3\n" + then(9));
  // A product in PRODL against a slot whose own code multiplies again: the slot's code first.
  EXPECT_EQ(at[18], "movf 0, 0, 0\nmulwf 0, 0\nmovf PRODL, 0, 0\nmovwf 5, 0\nmovf 1, 0, 0\nmulwf 0, 0\n"
                    "movf 5, 0, 0\nsubwf PRODL, 0, 0\nbc 3\n" + then(10));
}

}  // namespace
