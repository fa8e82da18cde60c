// Frame slots in the non-extended program listed by -s with the optimizer off: locals reached
// through INDF2 and PLUSW2, their addresses, run-time initialisation and assignments between
// slots, data memory, FSR0 targets, program memory and constants; comparisons, narrowing and
// members of slots, slot arguments, aggregate results and returns, accumulator values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../listing_code.h"
#include "harness.h"

namespace {

const char *const kSource =
    "unsigned char g8; unsigned int g16; unsigned long g32;\n"
    "rom unsigned int rt[2] = {1, 2};\n"
    "struct P { char x; int y; char z[3]; };\n"
    "struct P gs;\n"
    "unsigned int *gp;\n"
    "unsigned char *gpc;\n"
    "void f(unsigned char q)\n"
    "{\n"
    "  unsigned char a;\n"
    "  unsigned int b;\n"
    "  unsigned long c;\n"
    "  struct P s;\n"
    "  char arr[4] = \"abc\";\n"  // 13
    "  a = g8;\n"                 // 14
    "  g8 = a;\n"                 // 15
    "  b = 0x1234;\n"             // 16
    "  b = 0;\n"                  // 17
    "  c = g32;\n"                // 18
    "  gpc = (unsigned char *)&b;\n"  // 19
    "  *gp = b;\n"                // 20
    "  b = rt[1];\n"              // 21
    "  gs = s;\n"                 // 22
    "  c = 0x12FF0034;\n"         // 23
    "  a = q;\n"                  // 24
    "}\n";

TEST(NonextFrameSlotE2E, ListedPerStatement) {
  const run_result r = list_nonextended(kSource);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // Several initial bytes through FSR0 pointed at the array.
  EXPECT_EQ(at[13], code_of("movf FSR2L, 0, 0; addlw 13; movwf FSR0L, 0; movff FSR2L + 1>FSR0L + 1; movlw 97; "
                            "movwf POSTINC0, 0; movlw 98; movwf POSTINC0, 0; movlw 99; movwf POSTINC0, 0; "
                            "clrf POSTINC0, 0"));
  EXPECT_EQ(at[14], code_of("movff g8>INDF2"));
  EXPECT_EQ(at[15], code_of("movff INDF2>g8"));
  // A byte computed in W waits in PRODL while W carries the slot's offset.
  EXPECT_EQ(at[16], code_of("movlw 52; movwf PRODL, 0; movlw 1; movff PRODL>PLUSW2; movlw 18; movwf PRODL, 0; "
                            "movlw 2; movff PRODL>PLUSW2"));
  EXPECT_EQ(at[17], code_of("movlw 1; clrf PLUSW2, 0; movlw 2; clrf PLUSW2, 0"));
  EXPECT_EQ(at[18], code_of("movlw 3; movff g32>PLUSW2; movlw 4; movff g32 + 1>PLUSW2; movlw 5; "
                            "movff g32 + 2>PLUSW2; movlw 6; movff g32 + 3>PLUSW2"));
  // The address of a local: FSR2 plus its offset, the high byte copied in a one-bank stack.
  EXPECT_EQ(at[19], code_of("movlb high( gpc ); movf FSR2L, 0, 0; addlw 1; movwf gpc, 1; movff FSR2L + 1>gpc + 1"));
  EXPECT_EQ(at[20], code_of("movff gp>FSR0L; movff gp + 1>FSR0L + 1; movlw 1; movff PLUSW2>POSTINC0; movlw 2; "
                            "movff PLUSW2>POSTDEC0"));
  EXPECT_EQ(at[21], code_of("movlw rt + 2; movwf TBLPTRL, 0; movlw high( rt + 2 ); movwf TBLPTRL + 1, 0; "
                            "tblrdpostinc; movlw 1; movff TABLAT>PLUSW2; tblrdpostdec; movlw 2; movff TABLAT>PLUSW2"));
  EXPECT_EQ(at[22], code_of("movlw 7; movff PLUSW2>gs; movlw 8; movff PLUSW2>gs + 1; movlw 9; movff PLUSW2>gs + 2; "
                            "movlw 10; movff PLUSW2>gs + 3; movlw 11; movff PLUSW2>gs + 4; movlw 12; "
                            "movff PLUSW2>gs + 5"));
  EXPECT_EQ(at[23], code_of("movlw 52; movwf PRODL, 0; movlw 3; movff PRODL>PLUSW2; movlw 4; clrf PLUSW2, 0; "
                            "movlw 5; setf PLUSW2, 0; movlw 18; movwf PRODL, 0; movlw 6; movff PRODL>PLUSW2"));
  // A parameter lies below the saved frame pointer.
  EXPECT_EQ(at[24], code_of("movlw 254; movf PLUSW2, 0, 0; movwf INDF2, 0"));
}

// With a stack over several banks the address of a local carries into its high byte.
TEST(NonextFrameSlotE2E, AddressOfALocalOverSeveralBanks) {
  const run_result r = list_nonextended(kSource, {"-ls"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  EXPECT_EQ(at[19], code_of("movlb high( gpc ); movf FSR2L, 0, 0; addlw 1; movwf gpc, 1; movlw 0; "
                            "addwfc FSR2L + 1, 0, 0; movwf gpc + 1, 1"));
}

// Comparisons, narrowing, members, calls and returns with frame slots, and tests of values the
// callee leaves in the math accumulator.
const char *const kCalls =
    "struct P { unsigned char a; unsigned int b; unsigned char c[3]; };\n"
    "unsigned char g8; unsigned int g16; unsigned long g32;\n"
    "unsigned char r;\n"
    "#pragma udata access acc\n"
    "near unsigned short long n24;\n"
    "#pragma udata\n"
    "struct P gp;\n"
    "unsigned short long f24(void) { return 0; }\n"           // 8
    "unsigned long f32(void) { return 0x12FF0034; }\n"        // 9
    "struct P fp(unsigned char k) { return gp; }\n"           // 10
    "void take(unsigned char a, unsigned int b, unsigned short long c) {}\n"
    "void f(void)\n"
    "{\n"
    "  unsigned char u;\n"
    "  int w;\n"
    "  struct P s;\n"
    "  unsigned long l;\n"
    "  unsigned short long t;\n"
    "  if (u == 1) r = 2;\n"          // 19
    "  if (w & 0x0300) r = 3;\n"      // 20
    "  take(u, w, t);\n"              // 21
    "  g8 = (unsigned char)w;\n"      // 22
    "  g16 = (unsigned int)l;\n"      // 23
    "  g8 = s.a;\n"                   // 24
    "  g16 = s.b;\n"                  // 25
    "  g8 = fp(1).c[2];\n"            // 26
    "  if (f24() < n24) r = 4;\n"     // 27
    "  if (f32()) r = 5;\n"           // 28
    "}\n";

TEST(NonextFrameSlotE2E, CallsReturnsMembersAndComparisons) {
  const run_result r = list_nonextended(kCalls);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  // Constants into the accumulator byte by byte; an aggregate below the caller's frame.
  EXPECT_EQ(at[8], code_of("OC_BFUNCT: f24; clrf AARGB2, 0; clrf AARGB1, 0; clrf AARGB0, 0; bra 0; return 0; "
                           "OC_EFUNCT: f24"));
  EXPECT_EQ(at[9], code_of("OC_BFUNCT: f32; movlw 52; movwf AARGB3, 0; clrf AARGB2, 0; setf AARGB1, 0; movlw 18; "
                           "movwf AARGB0, 0; bra 0; return 0; OC_EFUNCT: f32"));
  const std::string aggregate_return = code_of(
      "movff FSR2L>FSR0L; movff FSR2L + 1>FSR0L + 1; movf POSTDEC0, 0, 0; movf POSTDEC0, 0, 0; "
      "movff gp + 5>POSTDEC0; movff gp + 4>POSTDEC0; movff gp + 3>POSTDEC0; movff gp + 2>POSTDEC0; "
      "movff gp + 1>POSTDEC0; movff gp>INDF0; bra 0");
  EXPECT_NE(at[10].find(aggregate_return), std::string::npos) << at[10];
  // A slot holding 1 at offset 0; the high byte of a masked word alone.
  EXPECT_EQ(at[19], code_of("decf INDF2, 0, 0; bnz 3; movlb high( r ); movlw 2; movwf r, 1"));
  EXPECT_EQ(at[20], code_of("movlw 2; movf PLUSW2, 0, 0; andlw 3; bz 3; movlb high( r ); movlw 3; movwf r, 1"));
  // Slot arguments, innermost first, each lowest byte first.
  EXPECT_EQ(at[21], code_of("movlw 13; movff PLUSW2>POSTINC1; movlw 14; movff PLUSW2>POSTINC1; movlw 15; "
                            "movff PLUSW2>POSTINC1; movlw 1; movff PLUSW2>POSTINC1; movlw 2; movff PLUSW2>POSTINC1; "
                            "movff INDF2>POSTINC1; rcall take, 0; movwf TABLAT, 0; movlw 6; subwf FSR1L, 1, 0; "
                            "movf TABLAT, 0, 0"));
  // Narrowing and members of a frame structure are the slot itself.
  EXPECT_EQ(at[22], code_of("movlw 1; movff PLUSW2>g8"));
  EXPECT_EQ(at[23], code_of("movlw 9; movff PLUSW2>g16; movlw 10; movff PLUSW2>g16 + 1"));
  EXPECT_EQ(at[24], code_of("movlw 3; movff PLUSW2>g8"));
  EXPECT_EQ(at[25], code_of("movlw 4; movff PLUSW2>g16; movlw 5; movff PLUSW2>g16 + 1"));
  // Room beyond the argument, the aggregate copied out before the call's bytes are dropped.
  EXPECT_EQ(at[26], code_of("movlw 5; addwf FSR1L, 1, 0; movlw 1; movwf POSTINC1, 0; rcall fp, 0; "
                            "movff POSTINC0>__tmp_0; movff POSTINC0>__tmp_0 + 1; movff POSTINC0>__tmp_0 + 2; "
                            "movff POSTINC0>__tmp_0 + 3; movff POSTINC0>__tmp_0 + 4; movff POSTINC0>__tmp_0 + 5; "
                            "movwf TABLAT, 0; movlw 6; subwf FSR1L, 1, 0; movf TABLAT, 0, 0; "
                            "movff __tmp_0 + 5>g8"));
  // Values in the accumulator compared and tested where they are.
  EXPECT_EQ(at[27], code_of("rcall f24, 0; movf n24, 0, 0; subwf AARGB2, 0, 0; movf n24 + 1, 0, 0; "
                            "subwfb AARGB1, 0, 0; movf n24 + 2, 0, 0; subwfb AARGB0, 0, 0; bc 3; movlb high( r ); "
                            "movlw 4; movwf r, 1"));
  EXPECT_EQ(at[28], code_of("rcall f32, 0; movf AARGB3, 0, 0; iorwf AARGB2, 0, 0; iorwf AARGB1, 0, 0; "
                            "iorwf AARGB0, 0, 0; bz 3; movlb high( r ); movlw 5; movwf r, 1"));
}

// With a stack over several banks the saved frame pointer takes two bytes: the aggregate lies
// one byte lower.
TEST(NonextFrameSlotE2E, AggregateReturnOverSeveralBanks) {
  const run_result r = list_nonextended(kCalls, {"-ls"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  EXPECT_NE(at[10].find(code_of("movff FSR2L + 1>FSR0L + 1; movf POSTDEC0, 0, 0; movf POSTDEC0, 0, 0; "
                                "movf POSTDEC0, 0, 0; movff gp + 5>POSTDEC0")),
            std::string::npos)
      << at[10];
}

}  // namespace
