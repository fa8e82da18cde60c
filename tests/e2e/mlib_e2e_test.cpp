// Library multiply, divide and modulo listed by -s with the optimizer off: operands pushed right
// first, the routine called, the result taken off the stack into its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// Bytes go lowest address first, and the first carries no offset: for b and 2, the sources are b,
// then b + 1.
std::string pushes(const std::string &v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "movff " + v + (i ? " + " + std::to_string(i) : "") + "\nword2 POSTINC1\n";
  return s;
}
// Here k is the frame offset of the value's lowest byte.
std::string slot_pushes(int k, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "movsf " + std::to_string(k + i) + "\nword2 POSTINC1\n";
  return s;
}

TEST(MlibE2E, ListedPerStatement) {
  const run_result r = list_unoptimized(
      "int a, b, q;\n"
      "unsigned char c, d;\n"
      "void f(long x, long y)\n"
      "{\n"
      "  q = a / b;\n"   // 5
      "  x %= y;\n"      // 6
      "  c /= d;\n"      // 7
      "}\n");
  // A failed run must stop here, since the listing is indexed by source line below.
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // The divisor b goes first. The result comes off high byte first, and the last read uses INDF1,
  // which leaves the pointer still.
  EXPECT_EQ(at[5], pushes("b", 2) + pushes("a", 2) +
                       "call __div16s, 0\nword2 __div16s\nmovf POSTDEC1, 1, 0\nmovff POSTDEC1\nword2 q + 1\n"
                       "movff INDF1\nword2 q\n");
  // y fills slots 0 to 3 and x slots 4 to 7, so the result is stored from 7 down to 4.
  EXPECT_EQ(at[6], slot_pushes(0, 4) + slot_pushes(4, 4) +
                       "call __mod32s, 0\nword2 __mod32s\nmovf POSTDEC1, 1, 0\nmovf POSTDEC1, 0, 0\nmovwf 7, 0\n"
                       "movf POSTDEC1, 0, 0\nmovwf 6, 0\nmovf POSTDEC1, 0, 0\nmovwf 5, 0\nmovf INDF1, 0, 0\n"
                       "movwf 4, 0\n");
  EXPECT_EQ(at[7], pushes("d", 1) + pushes("c", 1) +
                       "call __div08u, 0\nword2 __div08u\nsubfsr 1, 1\nmovff INDF1\nword2 c\n");
}

}  // namespace
