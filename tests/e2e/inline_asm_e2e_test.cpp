// In-line assembly of the non-extended program through whole compilations: the math registers
// named as a base register plus an offset reach the listing as the byte registers they name,
// with and without optimization, and the extended-only mnemonics are no instructions there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

run_result compile_nonext(const scratch_dir &dir, const std::string &source, const std::vector<std::string> &options) {
  dir.write("t.c", source);
  std::vector<std::string> args{program("vrcvzk-nonextended")};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("t.c");
  return run_in(dir.path, args, {"ASAN_OPTIONS=detect_leaks=0"});
}

TEST(InlineAsmE2E, MathRegistersAreListedAsTheirBytes) {
  const std::string source =
      "void f(void)\n"
      "{\n"
      "  _asm\n"
      "    movf AARGB3, 0, 0\n"
      "    movf AARGB3 + 1, 0, 0\n"
      "    movf AARGB3 + 2, 0, 0\n"
      "    movf AARGB3 + 3, 0, 0\n"
      "    movwf REMB1 + 1, 0\n"
      "    movwf BARGB0 + 1, 0\n"
      "    movwf AARGB0 + 2, 0\n"
      "    movwf REMB0 + 1, 0\n"
      "    movff BARGB1 + 1, AARGB1 + 2\n"
      "    btfsc AARGB2 + 1, 7, 0\n"
      "  _endasm\n"
      "}\n";
  // Indexed by source line.
  const std::vector<std::string> expected = {
      "",
      "",
      "",
      "",
      "movf AARGB3, 0, 0",
      "movf AARGB2, 0, 0",
      "movf AARGB1, 0, 0",
      "movf AARGB0, 0, 0",
      "movwf AARGB4, 0",
      "movwf BEXP, 0",
      "movwf AARGB0 + 2, 0",  // beyond the value: left as written
      "movwf REMB0 + 1, 0",
      "movff BARGB0, AARGB1 + 2\nword2 AEXP",  // the second word carries the destination
      "btfsc AARGB1, 7, 0",
  };
  for (const char *optimize : {"-O-", "-O+"}) {
    SCOPED_TRACE(optimize);
    scratch_dir dir;
    const run_result r = compile_nonext(dir, source, {"-s", optimize});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> listed = listing_by_line(r.out);
    for (size_t line = 4; line < expected.size(); ++line)
      EXPECT_EQ(listed[line], expected[line] + "\n") << "line " << line;
  }
}

TEST(InlineAsmE2E, ExtendedOnlyMnemonicIsNoInstruction) {
  scratch_dir dir;
  const run_result r = compile_nonext(dir, "void f(void)\n{\n  _asm\n    addfsr 1, 2\n  _endasm\n}\n", {"-O-"});
  // An ordinary word where an instruction must stand.
  EXPECT_NE(r.status, 0);
  const std::string messages = r.out + r.err;
  EXPECT_EQ(messages.substr(messages.find("t.c:")), "t.c:4:Error [1100] syntax error\n");
}

}  // namespace
