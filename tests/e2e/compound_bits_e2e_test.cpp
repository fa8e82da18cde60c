// Compound assignment of bit-fields listed by -s with the optimizer off: the code charged to each
// statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "struct F { unsigned char lo:1; unsigned char mid:3; signed char hi:4; };\n"
    "#pragma udata access acc\n"
    "near unsigned char y;\n"
    "#pragma udata\n"
    "struct F g;\n"
    "unsigned char z, r;\n"
    "signed char sz;\n"
    "rom struct F k;\n"
    "void f(struct F *p)\n"
    "{\n"
    "  struct F l;\n"
    "  r = (g.mid += y);\n"          // 12
    "  p->hi -= sz;\n"               // 13
    "  l.lo += 1;\n"                 // 14
    "  g.lo &= 0;\n"                 // 15
    "  r = (k.mid *= z);\n"          // 16
    "}\n";

TEST(CompoundBitsE2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // A banked structure: its address into FSR0, the field read, combined, merged and kept in W.
  EXPECT_EQ(at[12],
            "movlw g\nmovwf FSR0L, 0\nmovlw high( g )\nmovwf FSR0L + 1, 0\nmovf INDF0, 0, 0\nandlw 14\n"
            "rrncf WREG, 1, 0\naddwf y, 0, 0\nmovwf PRODL, 0\nmovf PRODL, 0, 0\nandlw 7\nmovwf PRODL, 0\n"
            "movwf PRODL + 1, 0\nrlncf PRODL, 1, 0\nmovlw 241\nandwf INDF0, 0, 0\niorwf PRODL, 0, 0\n"
            "movwf INDF0, 0\nmovf PRODL + 1, 0, 0\nmovlb high( r )\nmovwf r, 1\n");
  // A signed field through a pointer: sign-extended before the subtraction and after.
  EXPECT_EQ(at[13],
            "movsf 0\nword2 FSR0L\nmovsf 1\nword2 FSR0L + 1\nmovf INDF0, 0, 0\nandlw 240\n"
            "rrncf WREG, 1, 0\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\nbtfsc WREG, 3, 0\n"
            "iorlw 240\nmovlb high( sz )\nbsf STATUS, 0, 0\nsubfwb sz, 0, 1\nmovwf PRODL, 0\n"
            "movf PRODL, 0, 0\nandlw 15\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\nrlncf PRODL, 1, 0\n"
            "rlncf PRODL, 1, 0\nrlncf PRODL, 1, 0\nrlncf PRODL, 1, 0\nmovlw 15\nandwf INDF0, 0, 0\n"
            "iorwf PRODL, 0, 0\nmovwf INDF0, 0\nmovf PRODL + 1, 0, 0\nbtfsc WREG, 3, 0\niorlw 240\n");
  // One-bit fields with a constant: one bit instruction in place.
  EXPECT_EQ(at[14], "btg 3, 0, 0\n");
  EXPECT_EQ(at[15], "movlb high( g )\nbcf g, 0, 1\n");
  // Program memory: read once into TABLAT, written once to the latch.
  EXPECT_EQ(at[16],
            "movlw k\nmovwf TBLPTRL, 0\nmovlw high( k )\nmovwf TBLPTRL + 1, 0\ntblrd\nmovf TABLAT, 0, 0\n"
            "andlw 14\nrrncf WREG, 1, 0\nmovlb high( z )\nmulwf z, 1\nmovf PRODL, 0, 0\nandlw 7\n"
            "movwf PRODL, 0\nmovwf PRODL + 1, 0\nrlncf PRODL, 1, 0\nmovlw 241\nandwf TABLAT, 0, 0\n"
            "iorwf PRODL, 0, 0\nmovwf TABLAT, 0\ntblwt\nmovf PRODL + 1, 0, 0\nmovlb high( r )\nmovwf r, 1\n");
}

}  // namespace
