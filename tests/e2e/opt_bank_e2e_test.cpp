// Bank selection and WREG tracking seen in -s listings: one MOVLB serves a small section and a
// varlocate bank, a section larger than a bank keeps its selections, a repeated constant loads
// once; each switch turns its part off. The optimized code is smaller.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "unsigned char a, b;\n"            // 1
    "#pragma udata other\n"            // 2
    "unsigned char big[255];\n"        // 3
    "unsigned char c, d;\n"            // 4
    "#pragma udata fixed=0x200\n"      // 5
    "unsigned char v1, v2;\n"          // 6
    "#pragma udata\n"                  // 7
    "#pragma varlocate 2 v1, v2\n"     // 8
    "void main(void)\n"                // 9
    "{\n"                              // 10
    "  a = 5;\n"                       // 11
    "  b = 5;\n"                       // 12
    "  c = 1;\n"                       // 13
    "  d = 1;\n"                       // 14
    "  v1 = 2;\n"                      // 15
    "  v2 = 2;\n"                      // 16
    "  if (a) b = 3; else a = 4;\n"    // 17
    "  a = 6;\n"                       // 18
    "  if (a) b = 3; else v1 = 3;\n"   // 19
    "  a = 7;\n"                       // 20
    "}\n";

run_result compile(const scratch_dir &dir, const std::vector<std::string> &options) {
  // Redundant store elimination off: it drops a repeated MOVLW on its own.
  std::vector<std::string> argv{program("vrcvzk-extended"), "-s", "-Or-"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("t.c");
  return run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
}

TEST(OptBankE2E, EachSwitchOnItsOwn) {
  struct Case {
    std::vector<std::string> options;
    const char *b, *d, *v2;
  };
  // b shares a's section and constant; d lies past a large array in a section larger than a
  // bank; v2 shares v1's varlocate bank and constant.
  const Case cases[] = {
      {{}, "movwf b, 1\n", "movlb high( d )\nmovwf d, 1\n", "movwf v2, 1\n"},
      {{"-On1"}, "movwf b, 1\n", "movlb high( d )\nmovwf d, 1\n", "movwf v2, 1\n"},
      {{"-On2"}, "movwf b, 1\n", "movlb high( d )\nmovwf d, 1\n", "movwf v2, 1\n"},
      {{"-On-"}, "movlb high( b )\nmovwf b, 1\n", "movlb high( d )\nmovwf d, 1\n", "movlb high( v2 )\nmovwf v2, 1\n"},
      {{"-On0"}, "movlb high( b )\nmovwf b, 1\n", "movlb high( d )\nmovwf d, 1\n", "movlb high( v2 )\nmovwf v2, 1\n"},
      {{"-Ow-"}, "movlw 5\nmovwf b, 1\n", "movlb high( d )\nmovlw 1\nmovwf d, 1\n", "movlw 2\nmovwf v2, 1\n"},
      {{"-On-", "-Ow-"}, "movlb high( b )\nmovlw 5\nmovwf b, 1\n", "movlb high( d )\nmovlw 1\nmovwf d, 1\n",
       "movlb high( v2 )\nmovlw 2\nmovwf v2, 1\n"},
      {{"-O-"}, "movlb high( b )\nmovlw 5\nmovwf b, 1\n", "movlb high( d )\nmovlw 1\nmovwf d, 1\n",
       "movlb high( v2 )\nmovlw 2\nmovwf v2, 1\n"},
  };
  for (const Case &c : cases) {
    std::string name;
    for (const std::string &o : c.options) name += o + " ";
    SCOPED_TRACE(name);
    scratch_dir dir;
    dir.write("t.c", kSource);
    const run_result r = compile(dir, c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> at = listing_by_line(r.out);
    EXPECT_EQ(at[11], "movlb high( a )\nmovlw 5\nmovwf a, 1\n");
    EXPECT_EQ(at[12], c.b);
    EXPECT_EQ(at[14], c.d);
    EXPECT_EQ(at[16], c.v2);
  }
}

// Facts cross block boundaries only with -On, where every predecessor agrees: both arms of the
// first if leave a's section selected, those of the second disagree.
TEST(OptBankE2E, JoinKeepsOnlyWhatAllPredecessorsAgreeOn) {
  const std::vector<std::string> options[] = {{}, {"-On-"}};
  const char *const after_first[] = {"movlw 6\nmovwf a, 1\n", "movlb high( a )\nmovlw 6\nmovwf a, 1\n"};
  for (int i = 0; i < 2; ++i) {
    scratch_dir dir;
    dir.write("t.c", kSource);
    const run_result r = compile(dir, options[i]);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> at = listing_by_line(r.out);
    EXPECT_EQ(at[18], after_first[i]);
    EXPECT_EQ(at[20], "movlb high( a )\nmovlw 7\nmovwf a, 1\n");
  }
}

long code_size(const scratch_dir &dir) {
  const run_result r = run_in(dir.path, {program("coffdump"), "t.o"}, {"ASAN_OPTIONS=detect_leaks=0"});
  std::istringstream in(r.out);
  bool code = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Section[", 0) == 0) code = line.find(": .code_") != std::string::npos;
    if (code && line.rfind("s_size=", 0) == 0) return std::stol(line.substr(7));
  }
  return -1;
}

TEST(OptBankE2E, OptimizedCodeIsSmaller) {
  long sizes[2] = {};
  const std::vector<std::string> options[2] = {{"-On-", "-Ow-"}, {}};
  for (int i = 0; i < 2; ++i) {
    scratch_dir dir;
    dir.write("t.c", kSource);
    ASSERT_EQ(compile(dir, options[i]).status, 0);
    sizes[i] = code_size(dir);
  }
  ASSERT_GT(sizes[0], 0);
  // Two MOVLB and three MOVLW fewer in the straight part alone.
  EXPECT_LE(sizes[1], sizes[0] - 10);
}

}  // namespace
