// Bit-field values, stores and ++ / -- listed by -s with the optimizer off: the code charged to
// each statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "struct F { unsigned char lo:1; unsigned char mid:3; signed char hi:4; };\n"
    "#pragma udata access acc\n"
    "near struct F a;\n"
    "#pragma udata\n"
    "struct F g;\n"
    "unsigned char r, v;\n"
    "signed char sr;\n"
    "rom struct F k;\n"
    "void f(struct F *p)\n"
    "{\n"
    "  sr = a.hi;\n"              // 11
    "  g.mid = 5;\n"              // 12
    "  r = (p->mid = v);\n"       // 13
    "  a.lo = g.lo;\n"            // 14
    "  g.lo = !g.lo;\n"           // 15
    "  r = p->mid++;\n"           // 16
    "  r = k.lo;\n"               // 17
    "  p->lo = !a.lo;\n"          // 18
    "}\n";

TEST(BitfieldE2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  const std::string pointer = "movsf 0\nword2 FSR0L\nmovsf 1\nword2 FSR0L + 1\n";
  // A signed field read: masked, rotated down, extended from its top bit.
  EXPECT_EQ(at[11],
            "movf a, 0, 0\nandlw 240\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\n"
            "rrncf WREG, 1, 0\nbtfsc WREG, 3, 0\niorlw 240\nmovlb high( sr )\nmovwf sr, 1\n");
  // A constant bit by bit.
  EXPECT_EQ(at[12], "movlb high( g )\nbsf g, 1, 1\nbcf g, 2, 1\nbsf g, 3, 1\n");
  // W waits in a temporary while the pointer is loaded, then is merged and left in W.
  EXPECT_EQ(at[13],
            "movlb high( v )\nmovf v, 0, 1\nmovlb high( __tmp_0 )\nmovwf __tmp_0, 1\n" + pointer +
                "movlb high( __tmp_0 )\nmovf __tmp_0, 0, 1\nandlw 7\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n"
                "rlncf PRODL, 1, 0\nmovlw 241\nandwf INDF0, 0, 0\niorwf PRODL, 0, 0\nmovwf INDF0, 0\n"
                "movf PRODL + 1, 0, 0\nmovlb high( r )\nmovwf r, 1\n");
  // A one-bit copy: cleared, then set when the source bit is.
  EXPECT_EQ(at[14],
            "movlb high( g )\nbcf a, 0, 0\nmovlb high( g )\nmovf g, 0, 1\nandlw 1\nbz 1\nbsf a, 0, 0\n");
  // A field set to its own negation: one toggle, the byte kept first for the value.
  EXPECT_EQ(at[15], "movlb high( g )\nmovff g\nword2 __tmp_0\nbtg g, 0, 1\n");
  // Post-increment: the old value waits at the top of the software stack.
  EXPECT_EQ(at[16],
            pointer + "movf INDF0, 0, 0\nandlw 14\nrrncf WREG, 1, 0\nmovwf INDF1, 0\nincf WREG, 1, 0\n"
                      "andlw 7\nrlncf WREG, 1, 0\nmovwf PRODL, 0\nmovlw 241\nandwf INDF0, 0, 0\n"
                      "iorwf PRODL, 0, 0\nmovwf INDF0, 0\nmovf INDF1, 0, 0\nmovlb high( r )\nmovwf r, 1\n");
  // A one-bit field in program memory at a fixed address.
  EXPECT_EQ(at[17],
            "movlw k\nmovwf TBLPTRL, 0\nmovlw high( k )\nmovwf TBLPTRL + 1, 0\ntblrd\nmovf TABLAT, 0, 0\n"
            "andlw 1\nmovlb high( r )\nmovwf r, 1\n");
  // The inverted bit through FSR0, written once.
  EXPECT_EQ(at[18], pointer + "movf a, 0, 0\nandlw 1\nbz 2\nbcf INDF0, 0, 0\nbra 1\nbsf INDF0, 0, 0\n");
}

}  // namespace
