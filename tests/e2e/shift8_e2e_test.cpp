// Byte shifts, a bit-field shift-assignment and the complement listed by -s with the optimizer
// off: the code charged to each statement.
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
    "void f(unsigned char k)\n"
    "{\n"
    "  r = z << y;\n"          // 9
    "  r = z >> k;\n"          // 10
    "  z <<= (y & 7);\n"       // 11
    "  r = (g.mid <<= y);\n"   // 12
    "  r = z >> 4;\n"          // 13
    "  r = z << 3;\n"          // 14
    "  z >>= 3;\n"             // 15
    "  r = ~z;\n"              // 16
    "  g.lo <<= 1;\n"          // 17
    "}\n";

TEST(Shift8E2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // W shifted by a copy of the count in the scratch byte INDF1: the count stays.
  EXPECT_EQ(at[9],
            "movlb high( z )\nmovf z, 0, 1\nmovff y\nword2 INDF1\nmovf INDF1, 1, 0\nbz 4\nrlncf WREG, 1, 0\n"
            "andlw 254\ndecf INDF1, 1, 0\nbnz -4\nmovlb high( r )\nmovwf r, 1\n");
  // A banked byte by a count in W, shifted in INDF1 modulo 8.
  EXPECT_EQ(at[10],
            "movf 0, 0, 0\nmovff z\nword2 INDF1\nandlw 7\nbz 4\nrrncf INDF1, 1, 0\nbcf INDF1, 7, 0\n"
            "decf WREG, 1, 0\nbnz -4\nmovf INDF1, 0, 0\nmovlb high( r )\nmovwf r, 1\n");
  // In place by a count in W: masked first, which sets Z for the skip of a count of 0.
  EXPECT_EQ(at[11],
            "movlw 7\nandwf y, 0, 0\nmovlb high( z )\nandlw 7\nbz 4\nrlncf z, 1, 1\nbcf z, 0, 1\n"
            "decf WREG, 1, 0\nbnz -4\n");
  // A field: extracted, shifted by a copy of the count, trimmed, merged, its value kept in W.
  EXPECT_EQ(at[12],
            "movlw g\nmovwf FSR0L, 0\nmovlw high( g )\nmovwf FSR0L + 1, 0\nmovf INDF0, 0, 0\nandlw 14\n"
            "rrncf WREG, 1, 0\nmovff y\nword2 INDF1\nmovf INDF1, 1, 0\nbz 4\nrlncf WREG, 1, 0\nandlw 254\n"
            "decf INDF1, 1, 0\nbnz -4\nmovwf PRODL, 0\nmovf PRODL, 0, 0\nandlw 7\nmovwf PRODL, 0\n"
            "movwf PRODL + 1, 0\nrlncf PRODL, 1, 0\nmovlw 241\nandwf INDF0, 0, 0\niorwf PRODL, 0, 0\n"
            "movwf INDF0, 0\nmovf PRODL + 1, 0, 0\nmovlb high( r )\nmovwf r, 1\n");
  // Constants: a nibble swap and a mask; the multiplier into PRODL; a swap in place.
  EXPECT_EQ(at[13], "movlb high( z )\nswapf z, 0, 1\nandlw 15\nmovlb high( r )\nmovwf r, 1\n");
  EXPECT_EQ(at[14], "movlb high( z )\nmovf z, 0, 1\nmullw 8\nmovff PRODL\nword2 r\n");
  EXPECT_EQ(at[15], "movlb high( z )\nswapf z, 0, 1\nrlncf WREG, 1, 0\nandlw 31\nmovwf z, 1\n");
  EXPECT_EQ(at[16], "movlb high( z )\ncomf z, 0, 1\nmovlb high( r )\nmovwf r, 1\n");
  // A one-bit field shifted left by a constant other than 0 is cleared.
  EXPECT_EQ(at[17], "movlb high( g )\nbcf g, 0, 1\n");
}

}  // namespace
