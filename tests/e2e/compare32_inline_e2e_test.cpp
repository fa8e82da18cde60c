// In-line 24- and 32-bit ordered comparisons listed by -s with the optimizer off: one statement
// per main form, the literal branches as the listing resolves them (words skipped).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// Each number at the right is the statement's line within this string and also its index into the
// split listing, so adding or removing a line shifts the expectations after it. Every branch
// stores 0, which gives all statements the same tail.
const char *const kSource =
    "long g;\n"
    "rom long k;\n"
    "unsigned char r, b;\n"
    "signed char sb;\n"
    "void f(long x, unsigned long u, short long s)\n"
    "{\n"
    "  if (x < 5) r = 0;\n"            // 7: slot - constant, signed
    "  if (u > 5) r = 0;\n"            // 8: constant - slot, unsigned
    "  if (x < (long)&g) r = 0;\n"     // 9: a stacked address
    "  if (x < b) r = 0;\n"            // 10: a zero-extended byte
    "  if (sb > x) r = 0;\n"           // 11: a sign-extended byte
    "  if (x < k) r = 0;\n"            // 12: program memory
    "  if (u < 0) r = 0;\n"            // 13: bare 0
    "  if (u > 0) r = 0;\n"            // 14
    "  if (s < 0) r = 0;\n"            // 15
    "  if (g < 0) r = 0;\n"            // 16
    "}\n";

// Ends every instruction with a newline, the last one too, so that another fragment can be
// appended directly.
std::string lines(std::initializer_list<const char *> l) {
  std::string s;
  for (const char *i : l) s += std::string(i) + "\n";
  return s;
}

TEST(Compare32InlineE2E, ListedPerStatement) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  // A leak report from a sanitizer build would turn the exit status nonzero and fail the check
  // below.
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // Two one-word instructions, hence the final skip of 2 in each test.
  const std::string clear_r = "movlb high( r )\nclrf r, 1\n";
  // x lies in slots 7 to 10, u in 3 to 6, s in 0 to 2.
  EXPECT_EQ(at[7], lines({"bcf STATUS, 0, 0", "movf 10, 0, 0", "bn 8", "movlw 5", "subwf 7, 0, 0", "movlw 0",
                          "subwfb 8, 0, 0", "movlw 0", "subwfb 9, 0, 0", "movlw 0", "subwfb 10, 0, 0", "bc 2"}) +
                       clear_r);
  // u > 5 is tested as 5 - u: for u = 6 the low byte borrows, the borrow runs through the zero
  // bytes, and Carry ends clear, so the store runs. For u = 5 Carry stays set and BC skips it.
  EXPECT_EQ(at[8], lines({"movf 3, 0, 0", "sublw 5", "movlw 0", "subfwb 4, 0, 0", "movlw 0", "subfwb 5, 0, 0",
                          "movlw 0", "subfwb 6, 0, 0", "bc 2"}) +
                       clear_r);
  // The sign branch lands on the pop.
  EXPECT_EQ(at[9], lines({"movlw g", "movwf POSTINC1, 0", "movlw high( g )", "movwf POSTINC1, 0", "clrf POSTINC1, 0",
                          "clrf POSTINC1, 0", "subfsr 1, 1", "rlcf INDF1, 0, 0", "movf 10, 0, 0",
                          "xorwf INDF1, 0, 0", "bn 11", "movlw 253", "movf PLUSW1, 0, 0", "subwf 7, 0, 0",
                          "movlw 254", "movf PLUSW1, 0, 0", "subwfb 8, 0, 0", "movlw 255", "movf PLUSW1, 0, 0",
                          "subwfb 9, 0, 0", "movf INDF1, 0, 0", "subwfb 10, 0, 0", "subfsr 1, 3", "bc 2"}) +
                       clear_r);
  // BTFSC tests the sign of x without disturbing b in W. A negative x takes the BRA to the final
  // BC with Carry already clear, so the store runs.
  EXPECT_EQ(at[10], lines({"movlb high( b )", "movf b, 0, 1", "bcf STATUS, 0, 0", "btfsc 10, 7, 0", "bra 7",
                           "subwf 7, 0, 0", "movlw 0", "subwfb 8, 0, 0", "movlw 0", "subwfb 9, 0, 0", "movlw 0",
                           "subwfb 10, 0, 0", "bc 2"}) +
                        clear_r);
  // PRODL + 1 becomes 0 or 255 and serves as the upper three bytes of sb. RLCF leaves the sign of
  // sb in Carry, which MOVF and XORWF preserve. If the signs differ, BN goes straight to BC: sb =
  // -1 and x = 3 give Carry set, and the store is skipped.
  EXPECT_EQ(at[11], lines({"movlb high( sb )", "movf sb, 0, 1", "movwf PRODL, 0", "clrf PRODL + 1, 0",
                           "btfsc PRODL, 7, 0", "setf PRODL + 1, 0", "rlcf PRODL + 1, 0, 0", "movf 10, 0, 0",
                           "xorwf PRODL + 1, 0, 0", "bn 8", "movf PRODL, 0, 0", "subwf 7, 0, 0",
                           "movf PRODL + 1, 0, 0", "subwfb 8, 0, 0", "movf PRODL + 1, 0, 0", "subwfb 9, 0, 0",
                           "movf PRODL + 1, 0, 0", "subwfb 10, 0, 0", "bc 2"}) +
                        clear_r);
  // The sign byte is at offset 3, so the pointer climbs there first, then steps back to 0 for the
  // subtraction. Table reads leave the flags alone, so the borrow survives between bytes.
  EXPECT_EQ(at[12], lines({"movlw k", "movwf TBLPTRL, 0", "movlw high( k )", "movwf TBLPTRL + 1, 0", "tblrdpreinc",
                           "tblrdpreinc", "tblrdpreinc", "rlcf TABLAT, 0, 0", "movf 10, 0, 0", "xorwf TABLAT, 0, 0",
                           "bn 15", "tblrdpostdec", "tblrdpostdec", "tblrdpostdec", "tblrdpostinc",
                           "movf TABLAT, 0, 0", "subwf 7, 0, 0", "tblrdpostinc", "movf TABLAT, 0, 0",
                           "subwfb 8, 0, 0", "tblrdpostinc", "movf TABLAT, 0, 0", "subwfb 9, 0, 0", "tblrd",
                           "movf TABLAT, 0, 0", "subwfb 10, 0, 0", "bc 2"}) +
                        clear_r);
  // No unsigned value is below 0: Carry is cleared, BNC is taken, and the store stays in the
  // listing unreached.
  EXPECT_EQ(at[13], lines({"bcf STATUS, 0, 0", "bnc 2"}) + clear_r);
  // For an unsigned value, above 0 means nonzero, so no subtraction is needed.
  EXPECT_EQ(at[14], lines({"movf 3, 0, 0", "iorwf 4, 0, 0", "iorwf 5, 0, 0", "iorwf 6, 0, 0", "bz 2"}) + clear_r);
  // Slot 2 is the top byte of the three-byte s; its sign bit goes to Carry.
  EXPECT_EQ(at[15], lines({"rlcf 2, 0, 0", "bnc 2"}) + clear_r);
  // The banked long has its sign bit masked in W instead, leaving g unchanged; Z set means not
  // negative.
  EXPECT_EQ(at[16], lines({"movlb high( g )", "movlw 128", "andwf g + 3, 0, 1", "bz 2"}) + clear_r);
}

}  // namespace
