// 24- and 32-bit comparisons, equality and zero tests listed by -s with the optimizer off: the
// code charged to each statement, literal branches as the listing resolves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near short long a, b;\n"
    "near unsigned short long ua;\n"
    "#pragma udata\n"
    "unsigned long u, v;\n"
    "long s;\n"
    "unsigned char r, c;\n"
    "void f(long k)\n"
    "{\n"
    "  if (a < b) r = 1;\n"             // 10
    "  if (ua > 0x030201) r = 2;\n"     // 11
    "  if (0x030201 > ua) r = 3;\n"     // 12
    "  if (s > k) r = 4;\n"             // 13
    "  if (u == v) r = 5;\n"            // 14
    "  if (k == -2) r = 6;\n"           // 15
    "  if (k) r = 7;\n"                 // 16
    "  if (u) r = 8;\n"                 // 17
    "  if (k == c) r = 9;\n"            // 18
    "}\n";

TEST(Compare32E2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // Signed, both in the access bank: the sign bytes decide when they differ.
  EXPECT_EQ(at[10],
            "rlcf b + 2, 0, 0\nmovf a + 2, 0, 0\nxorwf b + 2, 0, 0\nbn 6\nmovf b, 0, 0\n"
            "subwf a, 0, 0\nmovf b + 1, 0, 0\nsubwfb a + 1, 0, 0\nmovf b + 2, 0, 0\n"
            "subwfb a + 2, 0, 0\nbc 3\nmovlb high( r )\nmovlw 1\nmovwf r, 1\n");
  // a > K is K < a: the constant less the variable, the carry set first.
  EXPECT_EQ(at[11],
            "bsf STATUS, 0, 0\nmovlw 1\nsubfwb ua, 0, 0\nmovlw 2\nsubfwb ua + 1, 0, 0\nmovlw 3\n"
            "subfwb ua + 2, 0, 0\nbc 3\nmovlb high( r )\nmovlw 2\nmovwf r, 1\n");
  // K > a is a < K: the variable less the constant.
  EXPECT_EQ(at[12],
            "movlw 1\nsubwf ua, 0, 0\nmovlw 2\nsubwfb ua + 1, 0, 0\nmovlw 3\n"
            "subwfb ua + 2, 0, 0\nbc 3\nmovlb high( r )\nmovlw 3\nmovwf r, 1\n");
  // Signed, a > b tested as b < a: the slot less the banked value.
  EXPECT_EQ(at[13],
            "movlb high( s )\nrlcf s + 3, 0, 1\nmovf 3, 0, 0\nxorwf s + 3, 0, 1\nbn 9\n"
            "movlb high( s )\nmovf s, 0, 1\nsubwf 0, 0, 0\nmovf s + 1, 0, 1\nsubwfb 1, 0, 0\n"
            "movf s + 2, 0, 1\nsubwfb 2, 0, 0\nmovf s + 3, 0, 1\nsubwfb 3, 0, 0\nbc 3\n"
            "movlb high( r )\nmovlw 4\nmovwf r, 1\n");
  // Equality: the first difference leaves with Z clear.
  EXPECT_EQ(at[14],
            "movlw u\nmovwf FSR0L, 0\nmovlw high( u )\nmovwf FSR0L + 1, 0\nmovf POSTINC0, 0, 0\n"
            "movlb high( v )\nxorwf v, 0, 1\nbnz 8\nmovf POSTINC0, 0, 0\nxorwf v + 1, 0, 1\n"
            "bnz 5\nmovf POSTINC0, 0, 0\nxorwf v + 2, 0, 1\nbnz 2\nmovf POSTINC0, 0, 0\n"
            "xorwf v + 3, 0, 1\nbnz 3\nmovlb high( r )\nmovlw 5\nmovwf r, 1\n");
  // A frame slot against a constant: 0xFF bytes by SETF.
  EXPECT_EQ(at[15],
            "movlw 254\nxorwf 0, 0, 0\nbnz 8\nsetf WREG, 0\nxorwf 1, 0, 0\nbnz 5\nsetf WREG, 0\n"
            "xorwf 2, 0, 0\nbnz 2\nsetf WREG, 0\nxorwf 3, 0, 0\nbnz 3\nmovlb high( r )\nmovlw 6\n"
            "movwf r, 1\n");
  // Zero tests: the OR of the bytes, a slot and a banked value.
  EXPECT_EQ(at[16],
            "movf 0, 0, 0\niorwf 1, 0, 0\niorwf 2, 0, 0\niorwf 3, 0, 0\nbz 3\nmovlb high( r )\n"
            "movlw 7\nmovwf r, 1\n");
  EXPECT_EQ(at[17],
            "movlb high( u )\nmovf u, 0, 1\niorwf u + 1, 0, 1\niorwf u + 2, 0, 1\n"
            "iorwf u + 3, 0, 1\nbz 3\nmovlb high( r )\nmovlw 8\nmovwf r, 1\n");
  // A slot against a zero-extended byte in W.
  EXPECT_EQ(at[18],
            "movlb high( c )\nmovf c, 0, 1\nxorwf 0, 0, 0\nbnz 3\nmovf 1, 0, 0\niorwf 2, 0, 0\n"
            "iorwf 3, 0, 0\nbnz 3\nmovlb high( r )\nmovlw 9\nmovwf r, 1\n");
}

}  // namespace
