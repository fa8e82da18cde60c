// Long macro expansions through the preprocessor alone and through both compilers with -E: in
// time, and where the preprocessor's buffers end, a clear message and a plain failure.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// `#define M0 token`, each further level twice the one below, then `x = M<levels>;`.
std::string doubling_chain(int levels, const std::string &token) {
  std::string s = "#define M0 " + token + "\n";
  for (int i = 1; i <= levels; ++i)
    s += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" + std::to_string(i - 1) + "\n";
  return s + "x = M" + std::to_string(levels) + ";\n";
}

// One call of a macro that writes its argument eight times, on 8,000 tokens over 160 lines.
std::string long_argument() {
  std::string s = "#define F(a) a a a a a a a a\nx = F(";
  for (int line = 0; line < 160; ++line) {
    for (int i = 0; i < 50; ++i) s += "yyy ";
    s += "\n";
  }
  return s + ");\n";
}

// Processor time of the children reaped so far, grandchildren included.
double children_seconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

size_t words_in_code(const std::string &text, const std::string &word) {
  std::istringstream in(text);
  std::string line, w;
  size_t n = 0;
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) == 0) continue;
    std::istringstream words(line);
    while (words >> w) n += w == word;
  }
  return n;
}

struct chain_case {
  const char *name;
  std::string source;
  size_t xs;  // the x's in the output; 0 where the run ends with the limit message
  // Each expansion takes a block the sanitizers' allocator maps and unmaps: minutes there.
  bool heavy;
};

void PrintTo(const chain_case &c, std::ostream *os) { *os << c.name; }

#if defined(VRC_SANITIZED)
const double kSeconds = 30;  // an instrumented start and leak check; a hang still shows
#else
// The chains took 2 to 20 seconds where each expansion mapped and unmapped its block.
const double kSeconds = 1;
#endif

const char *const kLimit = "Error: macro expansion too long for the preprocessor's buffer (Buffer overflow ";

const chain_case cases[] = {
    {"fourteen_levels", doubling_chain(14, "x"), 16384 + 1, true},
    {"sixteen_levels", doubling_chain(16, "x"), 0, true},
    // The library's message quotes the expansion; formatted in its own buffer, it aborted.
    {"message_quoting_a_long_expansion", doubling_chain(15, "yyy"), 0, true},
    {"long_argument", long_argument(), 0, false},
};

class MacroChain : public ::testing::TestWithParam<chain_case> {};

TEST_P(MacroChain, InTimeOrEndsWithTheLimitMessage) {
  const chain_case &c = GetParam();
#if defined(VRC_SANITIZED)
  if (c.heavy) GTEST_SKIP() << "an allocation mapped per expansion under the sanitizers";
#endif
  for (const std::vector<std::string> &argv :
       {std::vector<std::string>{program("cppvzk"), "-o", "t.i", "t.c"},
        std::vector<std::string>{program("vrcvzk-extended"), "-E", "t.c"},
        std::vector<std::string>{program("vrcvzk-nonextended"), "-E", "t.c"}}) {
    scratch_dir dir;
    dir.write("t.c", c.source);
    const double before = children_seconds();
    run_result r = run_in(dir.path, argv);
    const double seconds = children_seconds() - before;
    const std::string &prog = argv[0];

    EXPECT_EQ(r.err, "") << prog;
    if (c.xs != 0) {
      EXPECT_EQ(r.status, 0) << prog << "\n" << r.out.substr(0, 2000);
      EXPECT_EQ(r.out, "") << prog;
      EXPECT_EQ(words_in_code(dir.read("t.i"), "x"), c.xs) << prog;
    } else {
      // A plain failure, no signal, one short message per overflow and no output.
      EXPECT_EQ(r.status, 1) << prog << "\n" << r.out.substr(0, 2000);
      EXPECT_NE(r.out.find("t.c:"), std::string::npos) << prog << "\n" << r.out.substr(0, 2000);
      EXPECT_NE(r.out.find(kLimit), std::string::npos) << prog << "\n" << r.out.substr(0, 2000);
      EXPECT_LT(r.out.size(), 1000u) << prog;
      EXPECT_FALSE(dir.exists("t.i")) << prog;
    }
    EXPECT_LT(seconds, kSeconds) << prog;
  }
}

INSTANTIATE_TEST_SUITE_P(Preprocessor, MacroChain, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
