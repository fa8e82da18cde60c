// 16-bit add, and, or and exclusive or with a constant or stacked operand into RAM and into frame
// slots, compiled whole: the code that -s lists for f with the optimizer off, one statement of
// each main form, in access and banked RAM.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// The listed code of f: the text of each line after the address and line columns, trailing
// blanks removed.
std::string code_of_f(const std::string &out) {
  std::string s;
  bool inside = false;
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) {
    // The first "): " in a line ends its address and line columns, so the item starts three
    // characters further on; lines without that mark are skipped.
    const size_t column = text.find("): ");
    if (column == std::string::npos) continue;
    std::string item = text.substr(column + 3);
    // For an item of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
    // item is erased.
    item.erase(item.find_last_not_of(' ') + 1);
    if (item == "OC_BFUNCT: f")
      inside = true;
    else if (item == "OC_EFUNCT: f")
      break;
    else if (inside)
      s += item + "\n";
  }
  // Empty if f's opening mark never came, which then fails against the expected code.
  return s;
}

const char *const kGlobals =
    "#pragma udata access acc\nnear unsigned int a, b;\n#pragma udata\nunsigned int g, h;\n"
    "unsigned char c;\nunsigned int same(unsigned int x)\n{\n  return x;\n}\n";

struct Case {
  const char *what;
  const char *body;  // f's parameters and body
  std::string code;
};

void check(const Case &c) {
  SCOPED_TRACE(c.what);
  scratch_dir dir;
  dir.write("t.c", std::string(kGlobals) + "void f" + c.body);
  const run_result r =
      run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"}, {"ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(code_of_f(r.out), c.code);
}

// A function with a frame saves FSR2 on the software stack and restores it on the way out.
const std::string kEnter = "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\n";
// INDF1 must already be the saved byte, so each body first lowers FSR1: by 1 without locals, by 3
// with a two-byte local.
const std::string kLeave = "movff INDF1\nword2 FSR2L\nreturn 0\n";

TEST(Arith16SlotE2E, ConstantIntoRam) {
  // ORing with 0 changes nothing, so the low byte is simply copied; 18 is 0x12, the high byte.
  check({"or with a zero low byte, access", "(void)\n{\n  b = a | 0x1200;\n}\n",
         "movf a, 0, 0\nmovwf b, 0\nmovlw 18\niorwf a + 1, 0, 0\nmovwf b + 1, 0\n"
         "return 0\n"});
  // 0x1234 splits into 52 (0x34) and 18 (0x12). MOVLB, MOVWF and MOVLW leave the carry alone, so
  // ADDWFC still sees the one from the low byte.
  check({"add, banked", "(void)\n{\n  h = g + 0x1234;\n}\n",
         "movlw 52\nmovlb high( g )\naddwf g, 0, 1\nmovlb high( h )\nmovwf h, 1\n"
         "movlw 18\nmovlb high( g )\naddwfc g + 1, 0, 1\nmovlb high( h + 1 )\n"
         "movwf h + 1, 1\nreturn 0\n"});
  check({"in place, banked", "(void)\n{\n  g = 0x8000 ^ g;\n}\n",
         "movlw 0\nmovlb high( g )\nxorwf g, 1, 1\nmovlw 128\nmovlb high( g )\n"
         "xorwf g + 1, 1, 1\nreturn 0\n"});
}

TEST(Arith16SlotE2E, FrameSlotIntoRam) {
  // After SUBFSR, p lies at offsets 0 and 1 and the saved FSR2L at 2. INCF sets the carry, so
  // 0x00FF + 1 reaches the high byte as 0x0100.
  check({"slot plus 1, banked", "(unsigned int p)\n{\n  g = p + 1;\n}\n",
         kEnter +
             "subfsr 2, 3\nmovlb high( g )\nincf 0, 0, 0\nmovwf g, 1\nmovlw 0\n"
             "addwfc 1, 0, 0\nmovwf g + 1, 1\nsubfsr 1, 1\n" +
             kLeave});
  check({"slot and constant, access", "(unsigned int p)\n{\n  a = p & 0x0FF0;\n}\n",
         kEnter +
             "subfsr 2, 3\nmovlw 240\nandwf 0, 0, 0\nmovwf a, 0\nmovlw 15\nandwf 1, 0, 0\n"
             "movwf a + 1, 0\nsubfsr 1, 1\n" +
             kLeave});
}

TEST(Arith16SlotE2E, IntoFrameSlots) {
  check({"slot plus access RAM, in place", "(unsigned int p)\n{\n  p = p + a;\n}\n",
         kEnter +
             "subfsr 2, 3\nmovf a, 0, 0\naddwf 0, 1, 0\nmovf a + 1, 0, 0\naddwfc 1, 1, 0\n"
             "subfsr 1, 1\n" +
             kLeave});
  // Without a parameter the saved FSR2L is at offset 0 and l at 1 and 2; ADDFSR reserves those two
  // bytes.
  check({"two banked", "(void)\n{\n  unsigned int l;\n  l = g + h;\n}\n",
         kEnter +
             "subfsr 2, 1\naddfsr 1, 2\nmovlb high( h )\nmovf h, 0, 1\nmovlb high( g )\n"
             "addwf g, 0, 1\nmovwf 1, 0\nmovf g + 1, 0, 1\nmovlb high( h )\n"
             "addwfc h + 1, 0, 1\nmovwf 2, 0\nsubfsr 1, 3\n" +
             kLeave});
  // Here p is at 0 and 1, the saved byte at 2 and l at 3 and 4.
  check({"two slots", "(unsigned int p)\n{\n  unsigned int l;\n  l = p ^ l;\n}\n",
         kEnter +
             "subfsr 2, 3\naddfsr 1, 2\nmovf 0, 0, 0\nxorwf 3, 1, 0\nmovf 1, 0, 0\n"
             "xorwf 4, 1, 0\nsubfsr 1, 3\n" +
             kLeave});
  // The table reads do not touch the carry, so the one from INCF survives until the high byte is
  // in TABLAT.
  check({"program memory plus 1", "(void)\n{\n  unsigned int l;\n  l = *(rom unsigned int *)g + 1;\n}\n",
         kEnter +
             "subfsr 2, 1\naddfsr 1, 2\nmovff g\nword2 TBLPTRL\nmovff g + 1\n"
             "word2 TBLPTRL + 1\ntblrdpostinc\nincf TABLAT, 0, 0\nmovwf 1, 0\nmovlw 0\n"
             "tblrdpostdec\naddwfc TABLAT, 0, 0\nmovwf 2, 0\nsubfsr 1, 3\n" +
             kLeave});
}

TEST(Arith16SlotE2E, WOperandIntoFrameSlots) {
  // The constant's high byte is 0, so p's high byte at offset 1 goes unchanged to l's at 4.
  check({"or with a byte constant: the high byte by MOVSS",
         "(unsigned int p)\n{\n  unsigned int l;\n  l = p | 0xFF;\n}\n",
         kEnter +
             "subfsr 2, 3\naddfsr 1, 2\nmovlw 255\niorwf 0, 0, 0\nmovwf 3, 0\nmovss 1\n"
             "word2 4\nsubfsr 1, 3\n" +
             kLeave});
  // The result is pushed from PRODL while c is loaded; lowering FSR1 by 2 then puts INDF1 on its
  // low byte. A widened byte has a zero high byte, so l's is just cleared.
  check({"a call's result and-ed with a widened byte",
         "(void)\n{\n  unsigned int l;\n  l = same(g) & (unsigned int)c;\n}\n",
         kEnter +
             "subfsr 2, 1\naddfsr 1, 2\nmovff g\nword2 POSTINC1\nmovff g + 1\nword2 POSTINC1\n"
             "rcall same, 0\nsubfsr 1, 2\nmovff PRODL\nword2 POSTINC1\nmovff PRODL + 1\n"
             "word2 POSTINC1\nmovlb high( c )\nmovf c, 0, 1\nsubfsr 1, 2\nandwf INDF1, 0, 0\n"
             "movwf 1, 0\nclrf 2, 0\nsubfsr 1, 3\n" +
             kLeave});
}

}  // namespace
