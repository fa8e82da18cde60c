// 24- and 32-bit add, and, or, exclusive or and subtraction, constants, products by -1 and 256
// and the quotient by 256, listed by -s with the optimizer off: the code charged to each
// statement.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near unsigned long a, b, ra;\n"
    "near unsigned short long ha;\n"
    "#pragma udata\n"
    "unsigned long u, v, rb;\n"
    "long s;\n"
    "unsigned char c;\n"
    "rom unsigned long tbl[2];\n"
    "rom unsigned short long off;\n"
    "far rom char *fp;\n"
    "void f(void)\n"
    "{\n"
    "  unsigned long k;\n"
    "  ra = a ^ b;\n"                           // 14
    "  ha = ha - 1;\n"                          // 15
    "  c = *(fp - off);\n"                      // 16
    "  k = u + v;\n"                            // 17
    "  rb = u + 256;\n"                         // 18
    "  rb = tbl[1] + 5;\n"                      // 19
    "  c = (unsigned char)(u & 0x12FF);\n"      // 20
    "  rb = -1 * s;\n"                          // 21
    "  rb = u * 256;\n"                         // 22
    "  ra = a / 256;\n"                         // 23
    "}\n";

// The listed items of each source line, trailing blanks removed.
std::vector<std::string> by_line(const std::string &out) {
  std::vector<std::string> lines(32);
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) {
    const size_t open = text.find('('), column = text.find("): ");
    if (open == std::string::npos || column == std::string::npos) continue;
    // The number stands between the first "(" and "): ", so "(14): " gives 14. std::stoul throws
    // if no number is there.
    const size_t n = std::stoul(text.substr(open + 1, column - open - 1));
    std::string item = text.substr(column + 3);
    item.erase(item.find_last_not_of(' ') + 1);
    // Appending gathers the items of one statement in listed order, even if another line's items
    // come between them. Numbers past the end are dropped.
    if (n < lines.size()) lines[n] += item + "\n";
  }
  return lines;
}

// MOVFF takes two words, listed as two items, the second naming the destination. It carries full
// addresses, so no MOVLB is expected around these copies.
std::string copy4(const std::string &from, const std::string &to) {
  std::string s;
  for (const char *i : {"", " + 1", " + 2", " + 3"}) s += "movff " + from + i + "\nword2 " + to + i + "\n";
  return s;
}

TEST(Arith32E2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  // Stops the test here, since after a failed compile the comparisons below would only repeat the
  // failure.
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = by_line(r.out);
  // Exclusive or has no carry between bytes, so each byte is loaded, combined and stored by
  // itself; access RAM needs no MOVLB.
  EXPECT_EQ(at[14],
            "movf a, 0, 0\nxorwf b, 0, 0\nmovwf ra, 0\nmovf a + 1, 0, 0\nxorwf b + 1, 0, 0\nmovwf ra + 1, 0\n"
            "movf a + 2, 0, 0\nxorwf b + 2, 0, 0\nmovwf ra + 2, 0\nmovf a + 3, 0, 0\nxorwf b + 3, 0, 0\n"
            "movwf ra + 3, 0\n");
  // The constant after the value is in place: DECF, then the borrow through the upper bytes.
  EXPECT_NE(at[15].find("decf ha, 1, 0\nmovlw 0\nsubwfb ha + 1, 1, 0\nmovlw 0\nsubwfb ha + 2, 1, 0\n"),
            std::string::npos);
  // A difference that is the next far address: TBLPTR changes after the offset's last byte.
  EXPECT_EQ(at[16],
            "movlw off\nmovwf TBLPTRL, 0\nmovlw high( off )\nmovwf TBLPTRL + 1, 0\ntblrdpostinc\nmovf TABLAT, 0, 0\n"
            "movlb high( fp )\nsubwf fp, 0, 1\nmovwf PRODL, 0\ntblrdpostinc\nmovf TABLAT, 0, 0\n"
            "movlb high( fp + 1 )\nsubwfb fp + 1, 0, 1\nmovwf PRODL + 1, 0\ntblrdpostinc\nmovf TABLAT, 0, 0\n"
            "movlb high( fp + 2 )\nsubwfb fp + 2, 0, 1\nmovwf TBLPTRL + 2, 0\nmovff PRODL + 1\nword2 TBLPTRL + 1\n"
            "movff PRODL\nword2 TBLPTRL\ntblrd\nmovff TABLAT\nword2 c\n");
  // Into a temporary, combined in place.
  EXPECT_EQ(at[17].substr(0, at[17].find("movlb high( __tmp_0 )\nmovf __tmp_0, 0, 1")),
            copy4("u", "__tmp_0") +
                "movlb high( v )\nmovf v, 0, 1\nmovlb high( __tmp_0 )\naddwf __tmp_0, 1, 1\n"
                "movlb high( v + 1 )\nmovf v + 1, 0, 1\nmovlb high( __tmp_0 )\naddwfc __tmp_0 + 1, 1, 1\n"
                "movlb high( v + 2 )\nmovf v + 2, 0, 1\nmovlb high( __tmp_0 )\naddwfc __tmp_0 + 2, 1, 1\n"
                "movlb high( v + 3 )\nmovf v + 3, 0, 1\nmovlb high( __tmp_0 )\naddwfc __tmp_0 + 3, 1, 1\n");
  // Adding 256: byte 0 untouched, INCF on byte 1, the carry through the rest.
  EXPECT_EQ(at[18], copy4("u", "rb") +
                        "movlb high( rb )\nincf rb + 1, 1, 1\nmovlw 0\nmovlb high( rb )\naddwfc rb + 2, 1, 1\n"
                        "movlw 0\nmovlb high( rb )\naddwfc rb + 3, 1, 1\n");
  // Element 1 of a four-byte type lies at tbl + 4. The 5 goes into byte 0 and zeros with carry
  // into the rest; neither the table reads nor MOVLW and MOVWF disturb the carry between the
  // additions. The last read leaves TBLPTR where it is.
  EXPECT_EQ(at[19],
            "movlw tbl + 4\nmovwf TBLPTRL, 0\nmovlw high( tbl + 4 )\nmovwf TBLPTRL + 1, 0\nmovlb high( rb )\n"
            "tblrdpostinc\nmovlw 5\naddwf TABLAT, 0, 0\nmovwf rb, 1\ntblrdpostinc\nmovlw 0\naddwfc TABLAT, 0, 0\n"
            "movwf rb + 1, 1\ntblrdpostinc\nmovlw 0\naddwfc TABLAT, 0, 0\nmovwf rb + 2, 1\ntblrd\nmovlw 0\n"
            "addwfc TABLAT, 0, 0\nmovwf rb + 3, 1\n");
  // The cast keeps byte 0 alone, and its mask 0xFF changes nothing, so neither an ANDWF nor the
  // 0x12 appears.
  EXPECT_EQ(at[20], "movlb high( u )\nmovf u, 0, 1\nmovlb high( c )\nmovwf c, 1\n");
  // Two's complement over four bytes: NEGF sets the carry only when byte 0 was 0, and COMF and
  // MOVLW keep it for the additions. For 256 the bytes from the lowest are 0, 1, 0, 0; they become
  // 0, 0xFE, 0xFF, 0xFF, and the carry makes the second 0xFF, giving -256.
  EXPECT_EQ(at[21], copy4("s", "rb") +
                        "movlb high( rb )\nnegf rb, 1\ncomf rb + 1, 1, 1\ncomf rb + 2, 1, 1\ncomf rb + 3, 1, 1\n"
                        "movlw 0\naddwfc rb + 1, 1, 1\naddwfc rb + 2, 1, 1\naddwfc rb + 3, 1, 1\n");
  // The bytes move up within rb from the top down; starting at the bottom would overwrite byte 1
  // before it was copied. 0x11223344 becomes 0x22334400.
  EXPECT_EQ(at[22], copy4("u", "rb") +
                        "movff rb + 2\nword2 rb + 3\nmovff rb + 1\nword2 rb + 2\nmovff rb\nword2 rb + 1\n"
                        "movlb high( rb )\nclrf rb, 1\n");
  // Unsigned division by 256 drops byte 0 and moves the others down, so 0x11223344 becomes
  // 0x00112233. Source and destination differ, so the bytes go straight across without a first
  // copy.
  EXPECT_EQ(at[23], "movff a + 1\nword2 ra\nmovff a + 2\nword2 ra + 1\nmovff a + 3\nword2 ra + 2\nclrf ra + 3, 0\n");
}

}  // namespace
