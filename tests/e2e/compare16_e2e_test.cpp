// 16-bit comparisons listed by -s with the optimizer off: the code charged to each statement, one
// statement per main form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near unsigned int an;\n"
    "#pragma udata\n"
    "unsigned int bv, bw;\n"
    "unsigned char r;\n"
    "rom unsigned int rt[2];\n"
    "void f(unsigned int x, unsigned int y, unsigned char c, unsigned int *p)\n"
    "{\n"
    "  if (x < y) r = 1;\n"            // 9
    "  if (bv < bw) r = 2;\n"          // 10
    "  if (an > bv) r = 3;\n"          // 11
    "  if (c < x) r = 4;\n"            // 12
    "  if (x < 0x1234) r = 5;\n"       // 13
    "  if (p == &bv) r = 6;\n"         // 14
    "  if (x == 0) r = 7;\n"           // 15
    "  if (bv == 0xFFFF) r = 8;\n"     // 16
    "  if (x != 0x0100) r = 9;\n"      // 17
    "  if (bv & 0x0100) r = 10;\n"     // 18
    "  if (y) r = 11;\n"               // 19
    "  if (*p < x) r = 12;\n"          // 20
    "  if (rt[c] > y) r = 13;\n"       // 21
    "}\n";

TEST(Compare16E2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // The store of r after each test, taken when it holds. Slots: p [0], c [2], y [3], x [5].
  auto then = [](int k) { return "movlb high( r )\nmovlw " + std::to_string(k) + "\nmovwf r, 1\n"; };
  // x - y: the borrow out of the high byte.
  EXPECT_EQ(at[9], "movf 3, 0, 0\nsubwf 5, 0, 0\nmovf 4, 0, 0\nsubwfb 6, 0, 0\nbc 3\n" + then(1));
  // Both banked: a BANKSEL before each access to the other operand.
  EXPECT_EQ(at[10], "movlb high( bw )\nmovf bw, 0, 1\nmovlb high( bv )\nsubwf bv, 0, 1\nmovlb high( bw )\n"
                    "movf bw + 1, 0, 1\nmovlb high( bv )\nsubwfb bv + 1, 0, 1\nbc 3\n" + then(2));
  // a > b as b - a, one banked operand: one BANKSEL first.
  EXPECT_EQ(at[11], "movlb high( bv )\nmovf an, 0, 0\nsubwf bv, 0, 1\nmovf an + 1, 0, 0\nsubwfb bv + 1, 0, 1\nbc 3\n" +
                        then(3));
  // A zero-extended byte: its high byte the literal 0.
  EXPECT_EQ(at[12], "movf 5, 0, 0\nsubwf 2, 0, 0\nmovlw 0\nsubfwb 6, 0, 0\nbc 3\n" + then(4));
  EXPECT_EQ(at[13], "movlw 52\nsubwf 5, 0, 0\nmovlw 18\nsubwfb 6, 0, 0\nbc 3\n" + then(5));
  // Equality with an address: XOR per byte, the high pair skipped when the low one differs.
  EXPECT_EQ(at[14], "movlw bv\nxorwf 0, 0, 0\nbnz 2\nmovlw high( bv )\nxorwf 1, 0, 0\nbnz 3\n" + then(6));
  EXPECT_EQ(at[15], "movf 5, 0, 0\niorwf 6, 0, 0\nbnz 3\n" + then(7));
  // 0xFFFF by complement; 0x0100 with its zero low byte tested alone.
  EXPECT_EQ(at[16], "movlb high( bv )\ncomf bv, 0, 1\nbnz 1\ncomf bv + 1, 0, 1\nbnz 3\n" + then(8));
  EXPECT_EQ(at[17], "movf 5, 0, 0\nbnz 2\nmovlw 1\nxorwf 6, 0, 0\nbz 3\n" + then(9));
  // A one-byte mask, and the truth test.
  EXPECT_EQ(at[18], "movlb high( bv )\nmovf bv + 1, 0, 1\nandlw 1\nbz 3\n" + then(10));
  EXPECT_EQ(at[19], "movf 3, 0, 0\niorwf 4, 0, 0\nbz 3\n" + then(11));
  // Behind FSR0 and in program memory: the pointer's code last, the pointer back where it was.
  EXPECT_EQ(at[20], "movsf 0\nword2 FSR0L\nmovsf 1\nword2 FSR0L + 1\nmovf 5, 0, 0\nsubwf POSTINC0, 0, 0\n"
                    "movf 6, 0, 0\nsubwfb POSTDEC0, 0, 0\nbc 3\n" + then(12));
  EXPECT_EQ(at[21], "clrf TBLPTRL + 1, 0\nrlcf 2, 0, 0\nandlw 254\nmovwf TBLPTRL, 0\nrlcf TBLPTRL + 1, 1, 0\n"
                    "movlw rt\naddwf TBLPTRL, 1, 0\nmovlw high( rt )\naddwfc TBLPTRL + 1, 1, 0\ntblrdpostinc\n"
                    "movf TABLAT, 0, 0\nsubwf 3, 0, 0\ntblrdpostdec\nmovf TABLAT, 0, 0\nsubwfb 4, 0, 0\nbc 3\n" +
                        then(13));
}

// With integer promotion a comparison's value is an int: 0/1 into two bytes, access and banked.
TEST(Compare16E2E, ValuesIntoWordsWithPromotion) {
  scratch_dir dir;
  dir.write("t.c",
            "#pragma udata access acc\n"
            "near unsigned int aw;\n"
            "#pragma udata\n"
            "unsigned int bw, bv;\n"
            "void f(unsigned int x, unsigned int y)\n"
            "{\n"
            "  aw = x < y;\n"    // 7
            "  bw = bv == x;\n"  // 8
            "}\n");
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "-Oi+", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // The borrow, turned into the carry and rotated into the cleared word (x at [2], y at [0]).
  EXPECT_EQ(at[7], "movf 0, 0, 0\nsubwf 2, 0, 0\nmovf 1, 0, 0\nsubwfb 3, 0, 0\nbtg STATUS, 0, 0\nclrf aw, 0\n"
                   "clrf aw + 1, 0\nrlcf aw, 1, 0\n");
  EXPECT_EQ(at[8], "movlb high( bv )\nmovf 2, 0, 0\nxorwf bv, 0, 1\nbnz 2\nmovf 3, 0, 0\nxorwf bv + 1, 0, 1\nbz 2\n"
                   "movlw 0\nbra 1\nmovlw 1\nmovlb high( bw )\nmovwf bw, 1\nclrf bw + 1, 1\n");
}

}  // namespace
