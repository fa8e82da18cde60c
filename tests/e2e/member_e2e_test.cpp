// Structure members, switch chains and single-bit tests listed by -s with the optimizer off:
// the code charged to each statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "struct S { char a; char pad[299]; int b; };\n"
    "#pragma udata access acc\n"
    "near struct T { char m; int n; } q;\n"
    "near unsigned char z;\n"
    "#pragma udata\n"
    "struct S s;\n"
    "struct S *p;\n"
    "rom struct S *rp;\n"
    "char y;\n"
    "int w;\n"
    "long *lp;\n"
    "void f(char c)\n"
    "{\n"
    "  struct T l;\n"
    "  y = q.n;\n"                                              // 15
    "  y = s.b;\n"                                              // 16
    "  w = p->b;\n"                                             // 17
    "  y = rp->pad[0];\n"                                       // 18
    "  l.n = w;\n"                                              // 19
    "  switch (y) { case 0: y = 1; break; case -1: y = 2; }\n"  // 20
    "  switch (*lp) { case 256: y = 1; }\n"                     // 21
    "  if (z & 0x80) y = 3;\n"                                  // 22
    "  if (!(c & 4)) y = 4;\n"                                  // 23
    "}\n";

TEST(MemberE2E, ListedPerStatement) {
  const run_result r = list_unoptimized(kSource);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // Members of structures at known places are their structures' locations plus the offset.
  EXPECT_EQ(at[15], "movff q + 1\nword2 y\n");
  EXPECT_EQ(at[16], "movff s + 300\nword2 y\n");
  EXPECT_EQ(at[19], "movlb high( w )\nmovf w, 0, 1\nmovwf 3, 0\nmovf w + 1, 0, 1\nmovwf 4, 0\n");
  // Through a pointer the register moves on to the member: 300 in two bytes, 1 in program memory.
  EXPECT_EQ(at[17],
            "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\nmovlw 44\naddwf FSR0L, 1, 0\nmovlw 1\n"
            "addwfc FSR0L + 1, 1, 0\nmovff POSTINC0\nword2 w\nmovff POSTDEC0\nword2 w + 1\n");
  EXPECT_EQ(at[18],
            "movff rp\nword2 TBLPTRL\nmovff rp + 1\nword2 TBLPTRL + 1\nincf TBLPTRL, 1, 0\nmovlw 0\n"
            "addwfc TBLPTRL + 1, 1, 0\ntblrd\nmovff TABLAT\nword2 y\n");
  // The last case first; W carries the exclusive-or from one case to the next, and the Z flag of
  // the load tests the case 0.
  EXPECT_EQ(at[20],
            "movlb high( y )\nmovf y, 0, 1\nxorlw 255\nbz 7\nxorlw 255\nbz 1\nbra 7\nmovlb high( y )\nmovlw 1\n"
            "movwf y, 1\nbra 3\nmovlb high( y )\nmovlw 2\nmovwf y, 1\n");
  // One case through FSR0: the bytes read beside the pointer, which stays.
  EXPECT_EQ(at[21],
            "movff lp\nword2 FSR0L\nmovff lp + 1\nword2 FSR0L + 1\nmovf INDF0, 0, 0\nbnz 9\nmovlw 1\n"
            "movf PLUSW0, 0, 0\nxorlw 1\nbnz 5\nmovlw 2\nmovf PLUSW0, 0, 0\nbnz 2\nmovlw 3\nmovf PLUSW0, 0, 0\n"
            "bz 1\nbra 3\nmovlb high( y )\nmovlw 1\nmovwf y, 1\n");
  // One bit tested in place: the access bank, then a parameter's frame slot.
  EXPECT_EQ(at[22], "btfss z, 7, 0\nbra 3\nmovlb high( y )\nmovlw 3\nmovwf y, 1\n");
  EXPECT_EQ(at[23], "btfsc 0, 2, 0\nbra 3\nmovlb high( y )\nmovlw 4\nmovwf y, 1\n");
}

}  // namespace
