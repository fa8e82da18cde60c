// Bit-fields in the non-extended program, listed by -s with the optimizer off: a constant into a
// field of the structure at FSR2, a post-increment behind FSR0 whose old value waits in AARGB0,
// and a field divided through the library, its new value kept in the byte above AARGB0 (AEXP);
// single-bit tests of slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "struct F { unsigned a : 1; signed b : 3; unsigned c : 4; };\n"
    "signed char m;\n"
    "unsigned char r;\n"
    "void f(struct F *p)\n"
    "{\n"
    "  struct F x;\n"
    "  x.b = 6;\n"               // 7
    "  r = p->c++;\n"            // 8
    "  r = (p->b /= m);\n"       // 9
    "}\n";

TEST(NonextFieldE2E, ListedPerStatement) {
  const run_result r = list_nonextended(kSource);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  EXPECT_EQ(at[7], "bcf INDF2, 1, 0\nbsf INDF2, 2, 0\nbsf INDF2, 3, 0\n");
  EXPECT_EQ(at[8],
            "movlw 253\nmovff PLUSW2\nword2 FSR0L\nmovlw 254\nmovff PLUSW2\nword2 FSR0L + 1\nmovf INDF0, 0, 0\n"
            "andlw 240\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\nmovwf AARGB0, 0\n"
            "incf WREG, 1, 0\nmovwf PRODL, 0\nmovf PRODL, 0, 0\nandlw 15\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n"
            "rlncf PRODL, 1, 0\nrlncf PRODL, 1, 0\nrlncf PRODL, 1, 0\nrlncf PRODL, 1, 0\nmovlw 15\n"
            "andwf INDF0, 0, 0\niorwf PRODL, 0, 0\nmovwf INDF0, 0\nmovff AARGB0\nword2 r\n");
  EXPECT_EQ(at[9],
            "movlw 253\nmovff PLUSW2\nword2 FSR0L\nmovlw 254\nmovff PLUSW2\nword2 FSR0L + 1\nmovf INDF0, 0, 0\n"
            "andlw 14\nrrncf WREG, 1, 0\nbtfsc WREG, 2, 0\niorlw 248\nmovwf AARGB0, 0\nmovff m\nword2 BARGB0\n"
            "call FXD0808S, 0\nword2 FXD0808S\nmovf AARGB0, 0, 0\nandlw 7\nmovwf AARGB0, 0\nmovwf AEXP, 0\n"
            "rlncf AARGB0, 1, 0\nmovlw 241\nandwf INDF0, 0, 0\niorwf AARGB0, 0, 0\nmovwf INDF0, 0\n"
            "movf AEXP, 0, 0\nbtfsc WREG, 2, 0\niorlw 248\nmovlb high( r )\nmovwf r, 1\n");
}

// One bit of a slot tested by an if: a single bit-test branch on INDF2, or on PLUSW2 after the
// slot's offset, set or clear as the negation says.
TEST(NonextFieldE2E, BitTestsOfSlots) {
  const run_result r = list_nonextended(
      "unsigned char r;\n"
      "void f(unsigned char k)\n"
      "{\n"
      "  unsigned char l, m;\n"
      "  l = k; m = k;\n"
      "  if (l & 0x80) r = 1;\n"        // 6
      "  if (!(m & 0x04)) r = 2;\n"     // 7
      "}\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  EXPECT_EQ(at[6], "btfss INDF2, 7, 0\nbra 3\nmovlb high( r )\nmovlw 1\nmovwf r, 1\n");
  EXPECT_EQ(at[7], "movlw 1\nbtfsc PLUSW2, 2, 0\nbra 3\nmovlb high( r )\nmovlw 2\nmovwf r, 1\n");
}

}  // namespace
