// 24- and 32-bit shifts and the wide complement listed by -s with the optimizer off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

TEST(Shift32E2E, ListedPerStatement) {
  const run_result r = list_unoptimized(
      "unsigned long a, b;\n"
      "short long s;\n"
      "unsigned char n;\n"
      "void f(void)\n"
      "{\n"
      "  b = a >> n;\n"  // 6
      "  s <<= 3;\n"     // 7
      "  b = ~a;\n"      // 8
      "}\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // The count taken modulo 32, the source copied, zeros entering at the top.
  EXPECT_EQ(at[6],
            "movlb high( n )\nmovf n, 0, 1\nandlw 31\nmovff a\nword2 b\nmovff a + 1\nword2 b + 1\nmovff a + 2\n"
            "word2 b + 2\nmovff a + 3\nword2 b + 3\nbz 8\nmovlb high( b )\nbcf STATUS, 0, 0\nrrcf b + 3, 1, 1\n"
            "rrcf b + 2, 1, 1\nrrcf b + 1, 1, 1\nrrcf b, 1, 1\ndecf WREG, 1, 0\nbnz -7\n");
  // A constant count: loaded, no mask and no zero test.
  EXPECT_EQ(at[7], "movlw 3\nmovlb high( s )\nbcf STATUS, 0, 0\nrlcf s, 1, 1\nrlcf s + 1, 1, 1\nrlcf s + 2, 1, 1\n"
                   "decf WREG, 1, 0\nbnz -6\n");
  EXPECT_EQ(at[8], "movff a\nword2 b\nmovff a + 1\nword2 b + 1\nmovff a + 2\nword2 b + 2\nmovff a + 3\n"
                   "word2 b + 3\nmovlb high( b )\ncomf b, 1, 1\ncomf b + 1, 1, 1\ncomf b + 2, 1, 1\ncomf b + 3, 1, 1\n");
}

}  // namespace
