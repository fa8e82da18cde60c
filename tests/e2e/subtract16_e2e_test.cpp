// Word subtractions listed by -s with the optimizer off: the code charged to each statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near unsigned int a, b, ra;\n"
    "#pragma udata\n"
    "unsigned int u, v, rb;\n"
    "unsigned char c, *gdp;\n"
    "unsigned int *ptwo;\n"
    "rom unsigned char *grp;\n"
    "rom unsigned int roff;\n"
    "void f(void)\n"
    "{\n"
    "  unsigned int k, m;\n"
    "  rb = u - v;\n"               // 12
    "  ra = a - b;\n"               // 13
    "  ra = u - v;\n"               // 14
    "  k = k - m;\n"                // 15
    "  k = k - roff;\n"             // 16
    "  c = *(gdp - *ptwo);\n"       // 17
    "  c = *(grp - roff);\n"        // 18
    "}\n";

TEST(Subtract16E2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // Every location banked: each access selects its bank.
  EXPECT_EQ(at[12],
            "movlb high( v )\nmovf v, 0, 1\nmovlb high( u )\nsubwf u, 0, 1\nmovlb high( rb )\nmovwf rb, 1\n"
            "movlb high( v )\nmovf v + 1, 0, 1\nmovlb high( u )\nsubwfb u + 1, 0, 1\nmovlb high( rb )\n"
            "movwf rb + 1, 1\n");
  EXPECT_EQ(at[13], "movf b, 0, 0\nsubwf a, 0, 0\nmovwf ra, 0\nmovf b + 1, 0, 0\nsubwfb a + 1, 0, 0\nmovwf ra + 1, 0\n");
  // Banked operands into the access bank: the high byte starts in u's bank, still selected.
  EXPECT_EQ(at[14],
            "movlb high( v )\nmovf v, 0, 1\nmovlb high( u )\nsubwf u, 0, 1\nmovwf ra, 0\nmovf u + 1, 0, 1\n"
            "movlb high( v )\nsubfwb v + 1, 0, 1\nmovwf ra + 1, 0\n");
  EXPECT_EQ(at[15], "movf 3, 0, 0\nsubwf 1, 1, 0\nmovf 4, 0, 0\nsubwfb 2, 1, 0\n");
  // Into a slot the table pointer comes back to the value.
  EXPECT_EQ(at[16],
            "movlw roff\nmovwf TBLPTRL, 0\nmovlw high( roff )\nmovwf TBLPTRL + 1, 0\ntblrdpostinc\n"
            "movf TABLAT, 0, 0\nsubwf 1, 1, 0\ntblrdpostdec\nmovf TABLAT, 0, 0\nsubwfb 2, 1, 0\n");
  // A difference that is the next address: its low byte reaches the pointer after the last read.
  EXPECT_EQ(at[17],
            "movff ptwo\nword2 FSR0L\nmovff ptwo + 1\nword2 FSR0L + 1\nmovlb high( gdp )\nmovf POSTINC0, 0, 0\n"
            "subwf gdp, 0, 1\nmovwf TABLAT, 0\nmovf POSTINC0, 0, 0\nmovff TABLAT\nword2 FSR0L\n"
            "subwfb gdp + 1, 0, 1\nmovwf FSR0L + 1, 0\nmovff INDF0\nword2 c\n");
  EXPECT_EQ(at[18],
            "movlw roff\nmovwf TBLPTRL, 0\nmovlw high( roff )\nmovwf TBLPTRL + 1, 0\nmovlb high( grp )\n"
            "tblrdpostinc\nmovf TABLAT, 0, 0\nsubwf grp, 0, 1\nmovwf PRODL, 0\ntblrdpostinc\nmovf TABLAT, 0, 0\n"
            "movff PRODL\nword2 TBLPTRL\nsubwfb grp + 1, 0, 1\nmovwf TBLPTRL + 1, 0\ntblrd\nmovff TABLAT\n"
            "word2 c\n");
}

}  // namespace
