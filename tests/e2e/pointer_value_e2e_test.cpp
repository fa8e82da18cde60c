// Pointer values and loads through pointers listed by -s with the optimizer off: the code
// charged to each statement, with and without the large-stack option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "struct s5 { unsigned char a; int b; int c; };\n"
    "far rom unsigned int fri;\n"
    "far rom unsigned int *frp;\n"
    "unsigned char *p, **pp, x;\n"
    "rom unsigned char *rom *rpp;\n"
    "far rom unsigned long *far rom *frpp;\n"
    "unsigned long q;\n"
    "struct s5 st, *pst;\n"
    "void f(void)\n"
    "{\n"
    "  unsigned char l1, pad[4], l6;\n"
    "  frp = &fri;\n"                // 12
    "  p = &l1;\n"                   // 13
    "  p = &l6;\n"                   // 14
    "  x = **pp;\n"                  // 15
    "  x = **rpp;\n"                 // 16
    "  q = **frpp;\n"                // 17
    "  st = *pst;\n"                 // 18
    "}\n";

// The listing of kSource compiled with the options, by source line.
std::vector<std::string> listed(const std::vector<std::string> &options) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  std::vector<std::string> args{program("vrcvzk-extended"), "-s", "-O-"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("t.c");
  const run_result r = run_in(dir.path, args, {"ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(r.status, 0) << r.err;
  return listing_by_line(r.out);
}

TEST(PointerValueE2E, ListedPerStatement) {
  const std::vector<std::string> at = listed({});
  // A far program-memory address: three MOVLWs into one bank.
  EXPECT_EQ(at[12],
            "movlb high( frp )\nmovlw fri\nmovwf frp, 1\nmovlw high( fri )\nmovwf frp + 1, 1\nmovlw upper( fri )\n"
            "movwf frp + 2, 1\n");
  // A one-bank stack: FSR2H is copied, the carry dropped.
  EXPECT_EQ(at[14], "movlb high( p )\nmovf FSR2L, 0, 0\naddlw 6\nmovwf p, 1\nmovff FSR2L + 1\nword2 p + 1\n");
  // Pointers read through themselves: the new low byte is written last.
  EXPECT_EQ(at[15],
            "movff pp\nword2 FSR0L\nmovff pp + 1\nword2 FSR0L + 1\nmovf POSTINC0, 0, 0\nmovff INDF0\n"
            "word2 FSR0L + 1\nmovwf FSR0L, 0\nmovff INDF0\nword2 x\n");
  EXPECT_EQ(at[16],
            "movff rpp\nword2 TBLPTRL\nmovff rpp + 1\nword2 TBLPTRL + 1\ntblrdpostinc\nmovf TABLAT, 0, 0\ntblrd\n"
            "movff TABLAT\nword2 TBLPTRL + 1\nmovwf TBLPTRL, 0\ntblrd\nmovff TABLAT\nword2 x\n");
  EXPECT_EQ(at[17],
            "movff frpp\nword2 TBLPTRL\nmovff frpp + 1\nword2 TBLPTRL + 1\nmovff frpp + 2\nword2 TBLPTRL + 2\n"
            "tblrdpostinc\nmovf TABLAT, 0, 0\ntblrdpostinc\nmovff TABLAT\nword2 INDF1\ntblrd\nmovff TABLAT\n"
            "word2 TBLPTRL + 2\nmovff INDF1\nword2 TBLPTRL + 1\nmovwf TBLPTRL, 0\n"
            "tblrdpostinc\nmovff TABLAT\nword2 q\ntblrdpostinc\nmovff TABLAT\nword2 q + 1\n"
            "tblrdpostinc\nmovff TABLAT\nword2 q + 2\ntblrd\nmovff TABLAT\nword2 q + 3\n");
  // An aggregate through FSR0: each byte in turn, FSR0 left on the last.
  EXPECT_EQ(at[18],
            "movff pst\nword2 FSR0L\nmovff pst + 1\nword2 FSR0L + 1\nmovff POSTINC0\nword2 st\nmovff POSTINC0\n"
            "word2 st + 1\nmovff POSTINC0\nword2 st + 2\nmovff POSTINC0\nword2 st + 3\nmovff INDF0\nword2 st + 4\n");
}

// A stack that may span banks: the carry of the low byte reaches the high byte. The frame
// pointer then takes two slots, so the locals lie one slot further up.
TEST(PointerValueE2E, FrameAddressWithLargeStack) {
  const std::vector<std::string> at = listed({"-ls"});
  EXPECT_EQ(at[13],
            "movlb high( p )\nmovf FSR2L, 0, 0\naddlw 2\nmovwf p, 1\nmovlw 0\naddwfc FSR2L + 1, 0, 0\n"
            "movwf p + 1, 1\n");
  EXPECT_EQ(at[14],
            "movlb high( p )\nmovf FSR2L, 0, 0\naddlw 7\nmovwf p, 1\nmovlw 0\naddwfc FSR2L + 1, 0, 0\n"
            "movwf p + 1, 1\n");
}

}  // namespace
