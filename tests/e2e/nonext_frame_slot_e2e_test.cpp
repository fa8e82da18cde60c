// Frame slots in the non-extended program listed by -s with the optimizer off: locals reached
// through INDF2 and PLUSW2, their addresses, run-time initialisation and assignments between
// slots, data memory, FSR0 targets, program memory and constants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
