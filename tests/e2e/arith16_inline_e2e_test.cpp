// Word products and quotients done in line, and word increments and decrements, listed by -s
// with the optimizer off: the code charged to each statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near unsigned int a, ra;\n"
    "#pragma udata\n"
    "unsigned int u, rb, *pw;\n"
    "unsigned char c; int s;\n"
    "char (*big)[257];\n"
    "rom unsigned int rk;\n"
    "void f(void)\n"
    "{\n"
    "  unsigned int k, m;\n"
    "  rb = s * 2;\n"                    // 11
    "  ra = a * -1;\n"                   // 12
    "  rb = k * -1;\n"                   // 13
    "  rb = u * 3;\n"                    // 14
    "  c = (unsigned char)(u / 256);\n"  // 15
    "  rb = (unsigned int)c / 2;\n"      // 16
    "  rb = (unsigned int)c * 200;\n"    // 17
    "  rb = u++;\n"                      // 18
    "  k = m--;\n"                       // 19
    "  big++;\n"                         // 20
    "  rb = (*pw)++;\n"                  // 21
    "  rb = ++rk;\n"                     // 22
    "}\n";

TEST(Arith16InlineE2E, ListedPerStatement) {
  const run_result r = list_unoptimized(kSource);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  const std::string copy_u = "movff u\nword2 rb\nmovff u + 1\nword2 rb + 1\n";
  // A signed word doubled in place: the carry cleared, both bytes rotated.
  EXPECT_EQ(at[11],
            "movff s\nword2 rb\nmovff s + 1\nword2 rb + 1\nmovlb high( rb )\nbcf STATUS, 0, 0\nrlcf rb, 1, 1\nrlcf "
            "rb + 1, 1, 1\n");
  EXPECT_EQ(at[12],
            "movff a\nword2 ra\nmovff a + 1\nword2 ra + 1\nnegf ra, 0\ncomf ra + 1, 1, 0\nmovlw 0\n"
            "addwfc ra + 1, 1, 0\n");
  // From a frame slot: the moves reach any address, the bank is selected after them.
  EXPECT_EQ(at[13],
            "movsf 1\nword2 rb\nmovsf 2\nword2 rb + 1\nmovlb high( rb )\nnegf rb, 1\ncomf rb + 1, 1, 1\n"
            "movlw 0\naddwfc rb + 1, 1, 1\n");
  EXPECT_EQ(at[14], copy_u +
                        "movlb high( rb )\nmovlw 3\nmulwf rb + 1, 1\nmovff PRODL\nword2 rb + 1\nmovlw 3\n"
                        "mulwf rb, 1\nmovff PRODL\nword2 rb\nmovf PRODL + 1, 0, 0\naddwf rb + 1, 1, 1\n");
  // The low byte of a quotient by 256 is the high byte where it lies.
  EXPECT_EQ(at[15], "movff u + 1\nword2 c\n");
  EXPECT_EQ(at[16],
            "movlb high( c )\nmovf c, 0, 1\nmovlb high( rb )\nclrf rb + 1, 1\nrrcf WREG, 0, 0\nandlw 127\n"
            "movwf rb, 1\n");
  EXPECT_EQ(at[17],
            "movlb high( c )\nmovf c, 0, 1\nmullw 200\nmovff PRODL\nword2 rb\nmovff PRODL + 1\nword2 rb + 1\n");
  EXPECT_EQ(at[18], "movlb high( u )\n" + copy_u + "incf u, 1, 1\nmovlw 0\naddwfc u + 1, 1, 1\n");
  EXPECT_EQ(at[19], "movss 3\nword2 1\nmovss 4\nword2 2\ndecf 3, 1, 0\nmovlw 0\nsubwfb 4, 1, 0\n");
  // A pointer to 257 bytes: one INCF for the step's low byte, its high byte added with the carry.
  EXPECT_EQ(at[20], "movlb high( big )\nincf big, 1, 1\nmovlw 1\naddwfc big + 1, 1, 1\n");
  EXPECT_EQ(at[21],
            "movff pw\nword2 FSR0L\nmovff pw + 1\nword2 FSR0L + 1\nmovff POSTINC0\nword2 rb\n"
            "movff POSTDEC0\nword2 rb + 1\nincf POSTINC0, 1, 0\nmovlw 0\naddwfc INDF0, 1, 0\n");
  EXPECT_EQ(at[22],
            "movlw rk\nmovwf TBLPTRL, 0\nmovlw high( rk )\nmovwf TBLPTRL + 1, 0\ntblrd\nincf TABLAT, 1, 0\n"
            "tblwtpostinc\nmovff TABLAT\nword2 rb\ntblrd\nmovlw 0\naddwfc TABLAT, 1, 0\ntblwt\nmovff TABLAT\n"
            "word2 rb + 1\n");
}

}  // namespace
