// The non-extended program's frames, argument drops, calls through pointers and interrupt
// context, as its -s listing shows them without optimization.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "unsigned char h, v;\n"
    "unsigned long g4;\n"
    "typedef far unsigned char (*far_fn)(unsigned char, unsigned long);\n"
    "far_fn fp;\n"
    "#pragma udata access acc\n"
    "near unsigned char (*near np)(void);\n"
    "#pragma udata\n"
    "unsigned char f(unsigned char a, unsigned int b) { unsigned char l[2]; return h; }\n"
    "unsigned char f6(unsigned char a, unsigned long b) { unsigned char l[6]; return h; }\n"
    "void calls(void) { v = f(1, 2); v = f6(3, g4); v = fp(4, 5); v = np(); }\n"
    "#pragma interruptlow isr save=v\n"
    "void isr(void) { unsigned char l; h = 1; }\n";

// The listing's items by source line, from vrcvzk-nonextended -s -O- and the options.
std::vector<std::string> listed(const std::vector<std::string> &options) {
  scratch_dir dir;
  dir.write("t.c", kSource);
  std::vector<std::string> argv{program("vrcvzk-nonextended"), "-s", "-O-"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("t.c");
  const run_result r = run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return one. After a failed run the tests still index within bounds, since listing_by_line
  // gives at least 32 entries.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return listing_by_line(r.out);
}

// Pushes the caller's FSR2 and points FSR2 at the byte after it, where the locals begin. Inside
// one bank the low byte is enough; kFrame2 carries the high byte too, which can differ between
// frames once the stack crosses banks.
const std::string kFrame1 = "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\n";
const std::string kFrame2 =
    "movff FSR2L\nword2 POSTINC1\nmovff FSR2L + 1\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\n"
    "movff FSR1L + 1\nword2 FSR2L + 1\n";
const std::string kBody = "movlb high( h )\nmovf h, 0, 1\nbra 0\n";
// Offsets count words from the next instruction, and movff takes two. bra 7 passes 2+2+1+1+1 words
// to reach the rcall, whose -8 leads back to the first movff. The rcall thus pushes the address
// after itself as the return address, and the write to PCL makes the jump. PCLATU and PCLATH must
// be loaded before it, because that write takes them into the program counter.
const std::string kTrampolines =
    "bra 7\nmovff fp + 2\nword2 PCLATU\nmovff fp + 1\nword2 PCLATH\nmovlb high( fp )\nmovf fp, 0, 1\n"
    "movwf PCL, 0\nrcall -8\n";
// Two pointer bytes in access memory need no PCLATU and no movlb, so bra 4 passes 2+1+1 words and
// rcall -5 goes back over them.
const std::string kNearTrampoline = "bra 4\nmovff np + 1\nword2 PCLATH\nmovf np, 0, 0\nmovwf PCL, 0\nrcall -5\n";
// STATUS goes first, by movff, which leaves the flags alone. PREINC1 steps before it writes, so a
// byte the interrupted code is still to read at INDF1, as at the end of a frame's release,
// survives.
const std::string kLowSave = "OC_BFUNCT: isr\nmovff STATUS\nword2 PREINC1\nmovff BSR\nword2 PREINC1\nmovwf PREINC1, 0\n";
// Reloading W with movf alters the flags, so STATUS has to come back after it.
const std::string kLowRestore =
    "movf POSTDEC1, 0, 0\nmovff POSTDEC1\nword2 BSR\nmovff POSTDEC1\nword2 STATUS\nretfie 0\nOC_EFUNCT: isr\n";

TEST(FramesE2E, StackInOneBank) {
  const std::vector<std::string> at = listed({});
  // The result is already in W when the frame is released, so the release may use only movff and
  // movf with destination 1, which do not write W.
  EXPECT_EQ(at[8], "OC_BFUNCT: f\n" + kFrame1 + "movlw 2\naddwf FSR1L, 1, 0\n" + kBody +
                       "movff FSR2L\nword2 FSR1L\nmovf POSTDEC1, 1, 0\nmovff INDF1\nword2 FSR2L\nreturn 0\nOC_EFUNCT: f\n");
  // Three bytes dropped by steps, five by a subtraction that keeps the result in TABLAT.
  EXPECT_NE(at[10].find("rcall f, 0\nmovf POSTDEC1, 1, 0\nmovf POSTDEC1, 1, 0\nmovf POSTDEC1, 1, 0\n"
                        "movlb high( v )\n"),
            std::string::npos)
      << at[10];
  const std::string drop5 = "movwf TABLAT, 0\nmovlw 5\nsubwf FSR1L, 1, 0\nmovf TABLAT, 0, 0\n";
  EXPECT_NE(at[10].find("rcall f6, 0\n" + drop5), std::string::npos) << at[10];
  EXPECT_NE(at[10].find(kTrampolines + drop5), std::string::npos) << at[10];
  EXPECT_NE(at[10].find(kNearTrampoline + "movlb high( v )\n"), std::string::npos) << at[10];
  EXPECT_EQ(at[12], kLowSave + "movff FSR2L + 1\nword2 PREINC1\nmovff FSR1L + 1\nword2 FSR2L + 1\n"
                               "movff v\nword2 PREINC1\nmovf POSTINC1, 1, 0\n" +
                        kFrame1 + "movf POSTINC1, 1, 0\nmovlb high( h )\nmovlw 1\nmovwf h, 1\n"
                                  "movf POSTDEC1, 1, 0\nmovf POSTDEC1, 1, 0\nmovff INDF1\nword2 FSR2L\n"
                                  "movf POSTDEC1, 1, 0\nmovff POSTDEC1\nword2 v\nmovff POSTDEC1\nword2 FSR2L + 1\n" +
                        kLowRestore);
}

TEST(FramesE2E, StackOverSeveralBanks) {
  const std::vector<std::string> at = listed({"-ls"});
  const std::string release = "movf POSTDEC1, 1, 0\nmovff POSTDEC1\nword2 FSR2L + 1\nmovff INDF1\nword2 FSR2L\n";
  EXPECT_EQ(at[8], "OC_BFUNCT: f\n" + kFrame2 + "movf POSTINC1, 1, 0\nmovf POSTINC1, 1, 0\n" + kBody +
                       "movf POSTDEC1, 1, 0\nmovf POSTDEC1, 1, 0\n" + release + "return 0\nOC_EFUNCT: f\n");
  // Adding 6 to FSR1L may carry. From 0xFD the sum is 0x03 with carry: setf makes the low byte
  // 0xFF, the POSTINC1 access steps into the next bank, and movwf stores 0x03. The release needs W
  // to find a borrow, so the result waits in the first local's byte, INDF2.
  EXPECT_EQ(at[9], "OC_BFUNCT: f6\n" + kFrame2 +
                       "movlw 6\naddwf FSR1L, 0, 0\nbnc 2\nsetf FSR1L, 0\nmovf POSTINC1, 1, 0\nmovwf FSR1L, 0\n" +
                       kBody +
                       "movwf INDF2, 0\nmovf FSR2L, 0, 0\nsubwf FSR1L, 0, 0\nbc 1\nclrf FSR1L, 0\nmovf POSTDEC1, 1, 0\n"
                       "movff FSR2L\nword2 FSR1L\nmovf INDF2, 0, 0\n" + release +
                       "return 0\nOC_EFUNCT: f6\n");
  // With FSR1 at 0x203, subtracting 5 gives 0xFE and a borrow: clrf and POSTDEC1 take the pair to
  // 0x1FF, then movwf makes it 0x1FE.
  const std::string drop5 =
      "movwf TABLAT, 0\nmovlw 5\nsubwf FSR1L, 0, 0\nbc 2\nclrf FSR1L, 0\nmovf POSTDEC1, 1, 0\nmovwf FSR1L, 0\n"
      "movf TABLAT, 0, 0\n";
  EXPECT_NE(at[10].find("rcall f6, 0\n" + drop5), std::string::npos) << at[10];
  EXPECT_NE(at[10].find(kTrampolines + drop5), std::string::npos) << at[10];
  // No FSR2H of its own: the frame saves both bytes.
  EXPECT_EQ(at[12], kLowSave + "movff v\nword2 PREINC1\nmovf POSTINC1, 1, 0\n" + kFrame2 +
                        "movf POSTINC1, 1, 0\nmovlb high( h )\nmovlw 1\nmovwf h, 1\nmovf POSTDEC1, 1, 0\n" + release +
                        "movf POSTDEC1, 1, 0\nmovff POSTDEC1\nword2 v\n" + kLowRestore);
}

// A high-priority handler that saves a section: FSR0 kept first, the section copied by its
// 16-bit size, FSR0 loaded without LFSR on the default device.
TEST(FramesE2E, HighPriorityHandlerSavingASection) {
  scratch_dir dir;
  dir.write("t.c",
            "#pragma udata keep\n"
            "unsigned char k[300];\n"
            "#pragma udata\n"
            "#pragma interrupt isr save=section(\"keep\")\n"
            "void isr(void) { k[299] = 1; }\n");
  const run_result r =
      run_in(dir.path, {program("vrcvzk-nonextended"), "-s", "-O-", "t.c"}, {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // W holds the low byte of the count and __tmp_1 the high byte. For 300 (0x12C) W allows 44
  // copies, its borrow takes __tmp_1 from 1 to 0 and allows 256 more, and the next borrow from
  // both leaves through bnc 3.
  const std::string loop =
      "movlb high( __tmp_1 )\nmovlw .keep\nmovwf __tmp_1, 0\nmovlw .keep\ndecf WREG, 0, 0\nbc 2\n"
      "decf __tmp_1, 1, 0\nbnc 3\n";
  // retfie 1 restores W, STATUS and BSR from the shadow registers, so none of them is pushed. The
  // section is restored from its last byte down, as the stack gives the bytes back in reverse.
  EXPECT_EQ(listing_by_line(r.out)[5],
            "OC_BFUNCT: isr\nmovff FSR2L + 1\nword2 PREINC1\nmovff FSR1L + 1\nword2 FSR2L + 1\n"
            "movff FSR0L\nword2 PREINC1\nmovff FSR0L + 1\nword2 PREINC1\n"
            "movlw .keep\nmovwf FSR0L, 0\nmovlw high( .keep )\nmovwf FSR0L + 1, 0\n" +
                loop + "movff POSTINC0\nword2 PREINC1\nbra -7\nmovf POSTINC1, 1, 0\n"
                "movlb high( k + 299 )\nmovlw 1\nmovwf k + 299, 1\nmovf POSTDEC1, 1, 0\n"
                "movlw .keep\nmovwf FSR0L, 0\nmovlw .keep\nmovwf FSR0L + 1, 0\n" +  // the section's end
                loop + "movff POSTDEC1\nword2 POSTDEC0\nbra -7\n"
                "movff POSTDEC1\nword2 FSR0L + 1\nmovff POSTDEC1\nword2 FSR0L\nmovff POSTDEC1\nword2 FSR2L + 1\n"
                "retfie 1\nOC_EFUNCT: isr\n");
}

}  // namespace
