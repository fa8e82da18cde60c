// 16-bit left shifts listed by -s with the optimizer off: the code charged to each statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "#pragma udata access acc\n"
    "near unsigned int a, ra;\n"
    "#pragma udata\n"
    "unsigned int u, rb;\n"
    "unsigned char c, n;\n"
    "unsigned int *p;\n"
    "rom unsigned int roff;\n"
    "void f(void)\n"
    "{\n"
    "  unsigned int k, m;\n"
    "  rb = u << 11;\n"                   // 11
    "  ra = a << 12;\n"                   // 12
    "  k = k << 3;\n"                     // 13
    "  m = k << 7;\n"                     // 14
    "  k = *p << 1;\n"                    // 15
    "  k = roff << 4;\n"                  // 16
    "  rb = k << 9;\n"                    // 17
    "  rb = u << n;\n"                    // 18
    "  k = k << n;\n"                     // 19
    "  ra = (unsigned int)1 << n;\n"      // 20
    "  k = (unsigned int)c << 13;\n"      // 21
    "}\n";

TEST(Shift16E2E, LeftShiftsListedPerStatement) {
  const run_result r = list_unoptimized(kSource);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // Into RAM from RAM: the low byte read in its bank, the destination's selected to clear it.
  EXPECT_EQ(at[11],
            "movlb high( u )\nmovf u, 0, 1\nmovlb high( rb )\nclrf rb, 1\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\n"
            "rlcf WREG, 0, 0\nandlw 248\nmovwf rb + 1, 1\n");
  EXPECT_EQ(at[12], "swapf a, 0, 0\nclrf ra, 0\nandlw 240\nmovwf ra + 1, 0\n");
  // In its own slot (the chain into the slot copies it onto itself): the counted loop.
  EXPECT_EQ(at[13],
            "movss 1\nword2 1\nmovss 2\nword2 2\nmovlw 3\nbcf STATUS, 0, 0\nrlcf 1, 1, 0\nrlcf 2, 1, 0\n"
            "decf WREG, 1, 0\nbnz -5\n");
  EXPECT_EQ(at[14], "rrcf 2, 0, 0\nrrcf 1, 0, 0\nmovwf 4, 0\nclrf 3, 0\nbnc 1\nbsf 3, 7, 0\n");
  // Through FSR0 up and back; from program memory the low byte twice while TABLAT holds it.
  EXPECT_EQ(at[15],
            "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\nbcf STATUS, 0, 0\nrlcf POSTINC0, 0, 0\n"
            "movwf 1, 0\nrlcf POSTDEC0, 0, 0\nmovwf 2, 0\n");
  EXPECT_EQ(at[16],
            "movlw roff\nmovwf TBLPTRL, 0\nmovlw high( roff )\nmovwf TBLPTRL + 1, 0\ntblrdpostinc\n"
            "swapf TABLAT, 0, 0\nandlw 15\nmovwf 2, 0\nswapf TABLAT, 0, 0\nandlw 240\nmovwf 1, 0\n"
            "tblrdpostdec\nswapf TABLAT, 0, 0\nandlw 240\niorwf 2, 1, 0\n");
  EXPECT_EQ(at[17], "movlb high( rb )\nrlncf 1, 0, 0\nandlw 254\nmovwf rb + 1, 1\nclrf rb, 1\n");
  // Counts in W: RAM into RAM skips the loop on Z; a slot enters its loop at the decrement.
  EXPECT_EQ(at[18],
            "movlb high( n )\nmovf n, 0, 1\nmovff u\nword2 rb\nmovff u + 1\nword2 rb + 1\nbz 6\n"
            "movlb high( rb )\nbcf STATUS, 0, 0\nrlcf rb, 1, 1\nrlcf rb + 1, 1, 1\ndecf WREG, 0, 0\nbnz -5\n");
  EXPECT_EQ(at[19],
            "movlb high( n )\nmovf n, 0, 1\nbra 3\nbcf STATUS, 0, 0\nrlcf 1, 1, 0\nrlcf 2, 1, 0\n"
            "decf WREG, 0, 0\nbnn -5\n");
  EXPECT_EQ(at[20],
            "movlb high( n )\nmovf n, 0, 1\ncall __pow2x16, 0\nword2 __pow2x16\nmovff PRODL\nword2 ra\n"
            "movff PRODL + 1\nword2 ra + 1\n");
  EXPECT_EQ(at[21],
            "movlb high( c )\nmovf c, 0, 1\nswapf WREG, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nclrf 1, 0\nmovwf 2, 0\n");
}

}  // namespace
