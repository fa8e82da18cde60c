// Conditions as 0/1 values and conditional values listed by -s with the optimizer off: the code
// charged to each statement, literal branches as the listing resolves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near unsigned char na;\n"
    "#pragma udata\n"
    "unsigned char a, b, c, r;\n"
    "unsigned int u, v, w;\n"
    "unsigned long l, m, n;\n"
    "void f(void)\n"
    "{\n"
    "  r = !a;\n"                     // 9
    "  r = a || b;\n"                 // 10
    "  r = a && !b;\n"                // 11
    "  r = c ? a : b;\n"              // 12
    "  na = (c ? a : 5) + 1;\n"       // 13
    "  w = c ? u : v;\n"              // 14
    "  l = (b & c) ? m : n;\n"        // 15
    "}\n";

TEST(CondValueE2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // Jumping code into W: falls through to MOVLW 0, jumps to MOVLW 1.
  const std::string zero_one = "movlw 0\nbra 1\nmovlw 1\nmovlb high( r )\nmovwf r, 1\n";
  EXPECT_EQ(at[9], "movlb high( a )\nmovf a, 0, 1\nbz 2\n" + zero_one);
  EXPECT_EQ(at[10], "movlb high( a )\nmovf a, 0, 1\nmovlb high( b )\niorwf b, 0, 1\nbnz 2\n" + zero_one);
  EXPECT_EQ(at[11], "movlb high( a )\nmovf a, 0, 1\nbz 3\nmovlb high( b )\nmovf b, 0, 1\nbz 2\n" + zero_one);
  // A banked byte has its own form for a zero test only: the byte test is toggled into one.
  EXPECT_EQ(at[12],
            "movlb high( c )\nmovf c, 0, 1\nbtg STATUS, 2, 0\nbnz 3\nmovff a\nword2 r\nbra 2\nmovff b\nword2 r\n");
  // In W, both arms meet before the operator.
  EXPECT_EQ(at[13], "movlb high( c )\nmovf c, 0, 1\nbz 3\nmovlb high( a )\nmovf a, 0, 1\nbra 1\nmovlw 5\naddlw 1\n"
                    "movwf na, 0\n");
  EXPECT_EQ(at[14], "movlb high( c )\nmovf c, 0, 1\nbz 5\nmovff u\nword2 w\nmovff u + 1\nword2 w + 1\nbra 4\n"
                    "movff v\nword2 w\nmovff v + 1\nword2 w + 1\n");
  EXPECT_EQ(at[15], "movlb high( b )\nmovf b, 0, 1\nmovlb high( c )\nandwf c, 0, 1\nbz 9\n"
                    "movff m\nword2 l\nmovff m + 1\nword2 l + 1\nmovff m + 2\nword2 l + 2\nmovff m + 3\nword2 l + 3\n"
                    "bra 8\n"
                    "movff n\nword2 l\nmovff n + 1\nword2 l + 1\nmovff n + 2\nword2 l + 2\nmovff n + 3\nword2 l + 3\n");
}

}  // namespace
