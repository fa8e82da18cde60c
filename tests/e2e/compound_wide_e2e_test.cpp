// 16-, 24- and 32-bit compound assignment listed by -s with the optimizer off: the code charged
// to each statement, one statement per main form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near unsigned int a, b;\n"
    "near unsigned long la;\n"
    "#pragma udata\n"
    "unsigned int u, *p;\n"
    "unsigned long lu, *q;\n"
    "short long h;\n"
    "rom unsigned int rc;\n"
    "int r;\n"
    "void f(signed char c)\n"
    "{\n"
    "  unsigned int k;\n"
    "  unsigned long m;\n"
    "  a += b;\n"                               // 14
    "  u -= rc;\n"                              // 15
    "  *p |= 1;\n"                              // 16
    "  k = u;\n"                                // 17
    "  k += c;\n"                               // 18
    "  u ^= k;\n"                               // 19
    "  lu &= 0x0000FFFF;\n"                     // 20
    "  la -= lu;\n"                             // 21
    "  h += 1;\n"                               // 22
    "  m = lu;\n"                               // 23
    "  r = (*q -= m);\n"                        // 24
    "  lu *= 256;\n"                            // 25
    "}\n";

TEST(CompoundWideE2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // access += access
  EXPECT_EQ(at[14],
            "movf b, 0, 0\naddwf a, 1, 0\nmovf b + 1, 0, 0\naddwfc a + 1, 1, 0\n");
  // banked -= a word in program memory
  EXPECT_EQ(at[15],
            "movlw rc\nmovwf TBLPTRL, 0\nmovlw high( rc )\nmovwf TBLPTRL + 1, 0\ntblrdpostinc\n"
            "movf TABLAT, 0, 0\nmovlb high( u )\nsubwf u, 1, 1\ntblrdpostinc\nmovf TABLAT, 0, 0\n"
            "movlb high( u )\nsubwfb u + 1, 1, 1\n");
  // |= 1 through FSR0: the pointer steps back
  EXPECT_EQ(at[16],
            "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\nbsf POSTINC0, 0, 0\n"
            "movf POSTDEC0, 1, 0\n");
  // a frame slot += a signed byte
  EXPECT_EQ(at[18],
            "movf 0, 0, 0\nclrf PRODL + 1, 0\nbtfsc WREG, 7, 0\nsetf PRODL + 1, 0\naddwf 2, 1, 0\n"
            "movf PRODL + 1, 0, 0\naddwfc 3, 1, 0\n");
  // banked ^= a frame slot: one BANKSEL
  EXPECT_EQ(at[19],
            "movlb high( u )\nmovf 2, 0, 0\nxorwf u, 1, 1\nmovf 3, 0, 0\nxorwf u + 1, 1, 1\n");
  // &= 0x0000FFFF clears the two high bytes only
  EXPECT_EQ(at[20],
            "movlb high( lu )\nclrf lu + 2, 1\nmovlb high( lu )\nclrf lu + 3, 1\n");
  // access -= banked
  EXPECT_EQ(at[21],
            "movlb high( lu )\nmovf lu, 0, 1\nsubwf la, 1, 0\nmovlb high( lu + 1 )\nmovf lu + 1, 0, 1\n"
            "subwfb la + 1, 1, 0\nmovlb high( lu + 2 )\nmovf lu + 2, 0, 1\nsubwfb la + 2, 1, 0\n"
            "movlb high( lu + 3 )\nmovf lu + 3, 0, 1\nsubwfb la + 3, 1, 0\n");
  // 24-bit += 1
  EXPECT_EQ(at[22],
            "movlb high( h )\nincf h, 1, 1\nmovlw 0\nmovlb high( h )\naddwfc h + 1, 1, 1\nmovlw 0\n"
            "movlb high( h )\naddwfc h + 2, 1, 1\n");
  // the value through FSR0 used: each byte copied out
  EXPECT_EQ(at[24],
            "movff q\nword2 FSR0L\nmovff q + 1\nword2 FSR0L + 1\nmovf 4, 0, 0\nsubwf INDF0, 1, 0\n"
            "movff POSTINC0\nword2 __tmp_0\nmovf 5, 0, 0\nsubwfb INDF0, 1, 0\nmovff POSTINC0\n"
            "word2 __tmp_0 + 1\nmovf 6, 0, 0\nsubwfb INDF0, 1, 0\nmovff POSTINC0\nword2 __tmp_0 + 2\n"
            "movf 7, 0, 0\nsubwfb INDF0, 1, 0\nmovff POSTINC0\nword2 __tmp_0 + 3\nmovff __tmp_0\n"
            "word2 r\nmovff __tmp_0 + 1\nword2 r + 1\n");
  // in place by 256
  EXPECT_EQ(at[25],
            "movff lu + 2\nword2 lu + 3\nmovff lu + 1\nword2 lu + 2\nmovff lu\nword2 lu + 1\n"
            "movlb high( lu )\nclrf lu, 1\n");
}

}  // namespace
