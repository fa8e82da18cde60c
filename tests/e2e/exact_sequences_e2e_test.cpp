// Sequences whose instruction order matters beyond the value they compute, listed by -s with the
// optimizer off: FSR2 stepped onto a slot at offset 1, program memory read into the math
// accumulator and into slots, a doubled byte's high bit rotated in before the low byte is
// stored, both bank selections of a 16-bit right shift from banked RAM; and -O as -O+.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../listing_code.h"
#include "harness.h"

namespace {

struct listed_case {
  const char *name;
  bool extended;
  const char *source;
  size_t line;  // the statement's line
  std::string code;
};

// The listing of one program run with -s and the options given.
run_result list(bool extended, const std::string &source, const std::vector<std::string> &options) {
  scratch_dir dir;
  dir.write("t.c", source);
  std::vector<std::string> argv{program(extended ? "vrcvzk-extended" : "vrcvzk-nonextended"), "-s"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("t.c");
  return run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
}

TEST(ExactSequencesE2E, ListedPerStatement) {
  const listed_case cases[] = {
      {"a byte constant into the slot at offset 1", false, "void f(void)\n{ char a; char x;\n  x = 0x12;\n}\n", 3,
       code_of("movf POSTINC2, 1, 0; movlw 18; movwf POSTDEC2, 0")},
      {"an address byte into the slot at offset 1", false,
       "char g;\nvoid f(void) { char a; char x;\n  x = (char)&g;\n}\n", 3,
       code_of("movf POSTINC2, 1, 0; movlw g; movwf POSTDEC2, 0")},
      {"a byte constant into the slot at offset 3", false, "void f(void)\n{ char a[3]; char x;\n  x = 0x12;\n}\n", 3,
       code_of("movlw 18; movwf PRODL, 0; movlw 3; movff PRODL>PLUSW2")},
      {"a product into the word at offset 1", false,
       "unsigned g16, h16;\nvoid f(void) { unsigned char b; unsigned y;\n  y = g16 * h16;\n}\n", 3,
       code_of("movff g16>AARGB1; movff g16 + 1>AARGB0; movff h16>BARGB1; movff h16 + 1>BARGB0; call FXM1616U, 0; "
               "movf POSTINC2, 1, 0; movff AARGB3>POSTINC2; movff AARGB2>POSTDEC2; movf POSTDEC2, 1, 0")},
      {"a long of program memory into the accumulator", false,
       "rom unsigned long k; unsigned long g, r;\nvoid f(void) {\n  r = k / g;\n}\n", 3,
       code_of("movlw k; movwf TBLPTRL, 0; movlw high( k ); movwf TBLPTRL + 1, 0; tblrdpostinc; movff TABLAT>AARGB3; "
               "tblrdpostinc; movff TABLAT>AARGB2; tblrdpostinc; movff TABLAT>AARGB1; tblrd; movff TABLAT>AARGB0; "
               "movff g>BARGB3; movff g + 1>BARGB2; movff g + 2>BARGB1; movff g + 3>BARGB0; call FXD3232U, 0; "
               "movff AARGB3>r; movff AARGB2>r + 1; movff AARGB1>r + 2; movff AARGB0>r + 3")},
      {"24 bits of program memory into a slot", false,
       "rom unsigned short long k24;\nvoid f(void) { unsigned char b; unsigned short long x;\n  x = k24;\n}\n", 3,
       code_of("movlw k24; movwf TBLPTRL, 0; movlw high( k24 ); movwf TBLPTRL + 1, 0; movlw 1; tblrdpostinc; "
               "movff TABLAT>PLUSW2; movlw 2; tblrdpostinc; movff TABLAT>PLUSW2; movlw 3; tblrdpostinc; "
               "movff TABLAT>PLUSW2")},
      {"32 bits of program memory into a slot", false,
       "rom unsigned long k32;\nvoid f(void) { unsigned char b; unsigned long x;\n  x = k32;\n}\n", 3,
       code_of("movlw k32; movwf TBLPTRL, 0; movlw high( k32 ); movwf TBLPTRL + 1, 0; movlw 1; tblrdpostinc; "
               "movff TABLAT>PLUSW2; movlw 2; tblrdpostinc; movff TABLAT>PLUSW2; movlw 3; tblrdpostinc; "
               "movff TABLAT>PLUSW2; movlw 4; tblrdpostinc; movff TABLAT>PLUSW2")},
      {"an aggregate of program memory into a slot", false,
       "struct T { unsigned char c[4]; }; rom struct T rt;\nvoid f(void) { unsigned char b; struct T t; char c;\n"
       "  t = rt;\n}\n",
       3,
       code_of("movlw rt; movwf TBLPTRL, 0; movlw high( rt ); movwf TBLPTRL + 1, 0; movlw 1; tblrdpostinc; "
               "movff TABLAT>PLUSW2; movlw 2; tblrdpostinc; movff TABLAT>PLUSW2; movlw 3; tblrdpostinc; "
               "movff TABLAT>PLUSW2; movlw 4; tblrdpostinc; movff TABLAT>PLUSW2")},
      // A last POSTINC2 would carry into FSR2H for a slot that ends at the top of a bank, which
      // the SUBWF on FSR2L does not take back: the last byte goes through INDF2.
      {"an aggregate behind FSR0 into a slot", false,
       "struct S { unsigned char c[5]; }; struct S *ps;\nvoid f(void) { unsigned char b; struct S s;\n  s = *ps;\n}\n",
       3,
       code_of("movff ps>FSR0L; movff ps + 1>FSR0L + 1; movlw 1; addwf FSR2L, 1, 0; movff POSTINC0>POSTINC2; "
               "movff POSTINC0>POSTINC2; movff POSTINC0>POSTINC2; movff POSTINC0>POSTINC2; movff POSTINC0>INDF2; "
               "movlw 5; subwf FSR2L, 1, 0")},
      {"a doubled byte of a slot at an offset", false,
       "#pragma udata access acc\nnear int ns16;\n#pragma udata\nvoid f(void) { unsigned char b; unsigned char a;\n"
       "  ns16 = (int)((int)a * 2);\n}\n",
       5,
       code_of("movlw 1; clrf ns16 + 1, 0; rlcf PLUSW2, 0, 0; andlw 254; rlcf ns16 + 1, 1, 0; movwf ns16, 0")},
      {"a doubled byte at FSR2", false,
       "#pragma udata access acc\nnear int ns16;\n#pragma udata\nvoid f(void) { unsigned char a; unsigned char b;\n"
       "  ns16 = (int)((int)a * 2);\n}\n",
       5, code_of("clrf ns16 + 1, 0; rlcf INDF2, 0, 0; andlw 254; rlcf ns16 + 1, 1, 0; movwf ns16, 0")},
      {"a banked word shifted right by 12 onto itself", true, "unsigned a;\nvoid f(void) {\n  a = a >> 12;\n}\n", 3,
       code_of("movlb high( a ); swapf a + 1, 0, 1; movlb high( a ); clrf a + 1, 1; andlw 15; movwf a, 1")},
      {"the same in the non-extended program", false, "unsigned a;\nvoid f(void) {\n  a = a >> 12;\n}\n", 3,
       code_of("movlb high( a ); swapf a + 1, 0, 1; movlb high( a ); clrf a + 1, 1; andlw 15; movwf a, 1")},
      {"a banked word shifted right by 15 into another", true, "unsigned a, b;\nvoid f(void) {\n  a = b >> 15;\n}\n",
       3, code_of("movlb high( b ); rlncf b + 1, 0, 1; movlb high( a ); clrf a + 1, 1; andlw 1; movwf a, 1")},
  };
  for (const listed_case &c : cases) {
    SCOPED_TRACE(c.name);
    const run_result r = list(c.extended, c.source, {"-O-"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(listing_by_line(r.out)[c.line], c.code);
  }
}

// -O alone turns the optimizer back on after -O-, in both programs.
TEST(ExactSequencesE2E, OptimizeAloneIsOptimizePlus) {
  const std::string source = "unsigned a;\nvoid f(void) {\n  a = a >> 12;\n}\n";
  for (const bool extended : {true, false}) {
    SCOPED_TRACE(extended ? "extended" : "non-extended");
    const std::vector<std::string> plain = listing_by_line(list(extended, source, {}).out);
    const std::vector<std::string> off = listing_by_line(list(extended, source, {"-O-"}).out);
    ASSERT_NE(off, plain);  // the bank is selected once with the optimizer on
    for (const std::vector<std::string> &options : {std::vector<std::string>{"-O-", "-O"}, {"-O"}, {"-O-", "-O+"}}) {
      const run_result r = list(extended, source, options);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(listing_by_line(r.out), plain) << options.size();
    }
  }
}

}  // namespace
