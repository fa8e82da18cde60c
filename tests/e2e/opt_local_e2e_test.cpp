// The peephole, branch and block passes seen in -s listings: each acts where it should, and its
// switch turns it off. One function per source line, so a listing line is one function.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "unsigned char a, b, r;\n"                                                            // 1
    "void g(void);\n"                                                                     // 2
    "unsigned char k(void) { return 5; }\n"                                               // 3
    "void h(void) { a = 1; g(); }\n"                                                      // 4
    "void u(void) { r = 1; return; r = 2; }\n"                                            // 5
    "void q(void) { if (a) goto out; b = 1; out: r = 2; }\n"                              // 6
    "void t(void) { goto one; two: r = 2; return; one: r = 1; goto two; }\n"              // 7
    "void m(void) { if (a) { b = 1; r = 3; } else { b = 2; r = 3; } }\n"                  // 8
    "volatile unsigned char v; void s(void) { v = v; r = r; }\n";                         // 9

run_result listing(const std::vector<std::string> &options) { return list_with(kSource, options); }

// Program words of the listing: the address after its last function.
long words(const std::string &out) {
  long n = -1;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.find("OC_EFUNCT") != std::string::npos) n = std::stol(line);
  return n;
}

TEST(OptLocalE2E, EachPassActsAndItsSwitchTurnsItOff) {
  const run_result on = listing({});
  ASSERT_EQ(on.status, 0) << on.err;
  const std::vector<std::string> at = listing_by_line(on.out);
  struct Case {
    const char *what;
    size_t line;
    const char *option;  // the switch that turns the pass off
    const char *text;
    size_t with, without;  // times the text is listed with the pass and without
  };
  const Case cases[] = {
      {"a constant return is one RETLW", 3, "-Ob-", "retlw 5", 1, 0},
      {"a final call becomes GOTO", 4, "-O-", "goto g", 1, 0},
      {"... and loses its RETURN", 4, "-O-", "return", 0, 1},
      {"code after a return goes", 5, "-Ou-", "movlw 2", 0, 1},
      {"a branch over a branch is inverted", 6, "-Ob-", "bra", 0, 1},
      {"blocks come out straight", 7, "-Os-", "bra", 0, 2},
      {"arms with a common tail keep one copy", 8, "-Ot-", "movlw 3", 1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const run_result off = listing({c.option});
    ASSERT_EQ(off.status, 0) << off.err;
    EXPECT_EQ(count_of(at[c.line], c.text), c.with) << at[c.line];
    EXPECT_EQ(count_of(listing_by_line(off.out)[c.line], c.text), c.without) << listing_by_line(off.out)[c.line];
  }
}

// A self-assignment of a volatile byte is a read and a write; of a plain byte it is nothing.
TEST(OptLocalE2E, VolatileSelfAssignmentStays) {
  const run_result on = listing({}), off = listing({"-O-"});
  ASSERT_EQ(on.status, 0) << on.err;
  ASSERT_EQ(off.status, 0) << off.err;
  const std::string with = listing_by_line(on.out)[9], without = listing_by_line(off.out)[9];
  EXPECT_EQ(count_of(with, "movff v\nword2 v\n"), 1) << with;
  EXPECT_EQ(count_of(with, "movff r\n"), 0) << with;
  EXPECT_EQ(count_of(without, "movff r\nword2 r\n"), 1) << without;
}

TEST(OptLocalE2E, OptimizedCodeIsSmaller) {
  const run_result on = listing({}), off = listing({"-O-"});
  ASSERT_EQ(on.status, 0) << on.err;
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_GT(words(on.out), 0);
  EXPECT_LT(words(on.out) + 10, words(off.out));
}

// In-line assembly: a plain call before a return folds into GOTO, a fast one does not.
TEST(OptLocalE2E, FastCallsAndReturnsDoNotFold) {
  scratch_dir dir;
  dir.write("t.c",
            "void g(void) { }\n"
            "void plain(void) { _asm call g, 0 return 0 _endasm }\n"
            "void fast_call(void) { _asm call g, 1 return 0 _endasm }\n"
            "void fast_return(void) { _asm call g, 0 return 1 _endasm }\n");
  const run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-s", "t.c"}, {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  EXPECT_EQ(count_of(at[2], "goto g\nword2 g\n"), 1) << at[2];
  EXPECT_EQ(count_of(at[3], "call g, 1\nword2 g\nreturn 0\n"), 1) << at[3];
  EXPECT_EQ(count_of(at[4], "call g, 0\nword2 g\nreturn 1\n"), 1) << at[4];
}

// An arm whose test is always false leaves a loop nothing enters, whose blocks are a ring, each
// reached from the one before alone; moving them one into another came round to the same shape
// without end. Both programs compile it in time, with and without -Oi+ (a run without end is
// killed at the limit).
TEST(OptLocalE2E, LoopNothingEntersCompilesInTime) {
  scratch_dir dir;
  dir.write("t.c",
            "long g, h;\n"
            "void main(void)\n"
            "{\n"
            "  long p;\n"
            "  if (~1)\n"
            "    h = 1;\n"
            "  else\n"
            "    for (p = 0; p == 11; ++p)\n"
            "      g = g + p;\n"
            "}\n");
  for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"})
    for (const std::vector<std::string> &options : {std::vector<std::string>{}, {"-Oi+"}}) {
      SCOPED_TRACE(std::string(prog) + (options.empty() ? "" : " -Oi+"));
      std::vector<std::string> argv{"timeout", "-s", "KILL", "60", program(prog)};
      argv.insert(argv.end(), options.begin(), options.end());
      argv.push_back("t.c");
      const run_result r = run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_TRUE(dir.exists("t.o"));
    }
}

}  // namespace
