// Large inputs that machine-written C reaches: each compiles, or ends with its own message, with
// both programs and in time.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

std::string repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string in_main(const std::string &body) { return "int a, x;\nvoid main(void)\n{\n" + body + "\n}\n"; }

std::string deep_sum(int terms) { return in_main("  x = a" + repeat(" + a", terms - 1) + ";"); }
std::string deep_parens(int n) { return in_main("  x = " + repeat("(", n) + "a" + repeat(")", n) + ";"); }
std::string deep_blocks(int n) { return in_main(repeat("{", n) + " x = a; " + repeat("}", n)); }

// f(f(...f(0, 1)..., 1), 1): each call's second argument waits on the stack while the first is
// worked out, two bytes a level, and the innermost call's frame link one more.
std::string nested_calls(int n) {
  return "int x;\nint f(int a, int b) { return a + b; }\nvoid main(void) { x = " + repeat("f(", n) + "0" +
         repeat(", 1)", n) + "; }\n";
}
// f(f(...f(x)...)), a hundred calls a line: nothing waits on the stack, and the code of each
// call holds that of every call within it.
std::string nested_calls_of_one(int n) {
  return "int x;\nint f(int a) { return a + 1; }\nvoid main(void) { x =\n" + repeat(repeat("f(", 100) + "\n", n / 100) +
         "x\n" + repeat(repeat(")", 100) + "\n", n / 100) + "; }\n";
}
const char *const kStackPastItsBank = ":3:Error [1000] statement takes 257 bytes of software stack, more than one bank (256)";

// A macro doubled 11 times: 2,048 statements on one line.
std::string doubled_macro() {
  std::string s = "int a, x;\n#define S0 x = x + a;\n";
  for (int i = 1; i <= 11; ++i) s += "#define S" + std::to_string(i) + " S" + std::to_string(i - 1) + " S" + std::to_string(i - 1) + "\n";
  return s + "void main(void)\n{\n  S11\n}\n";
}

std::vector<std::string> many(const std::string &option, const std::string &prefix, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(option);
    out.push_back(prefix + std::to_string(i) + (option == "-D" ? "=1" : ""));
  }
  return out;
}

struct large_case {
  std::string name, source;
  std::vector<std::string> options;
  int status;
  std::string message;  // in standard output; empty for a clean compile
  // Set where vrcvzk-nonextended lacks an action the input needs yet: it runs the extended one only.
  const char *nonext_waits = nullptr;
  double seconds = 60;  // under the sanitizers; a hang runs far past it
};

void PrintTo(const large_case &c, std::ostream *os) { *os << c.name; }

class LargeInput : public ::testing::TestWithParam<large_case> {};

TEST_P(LargeInput, CompilesOrEndsWithItsMessageInTime) {
  const large_case &c = GetParam();
  for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
    if (c.nonext_waits != nullptr && std::string(prog) == "vrcvzk-nonextended") continue;
    scratch_dir dir;
    dir.write("t.c", c.source);
    std::vector<std::string> argv{program(prog)};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back("t.c");
    const auto start = std::chrono::steady_clock::now();
    run_result r = run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, c.status) << prog << "\n" << r.out.substr(0, 2000) << r.err.substr(0, 2000);
    if (c.message.empty())
      EXPECT_EQ(r.out, "") << prog;
    else
      EXPECT_NE(r.out.find(c.message), std::string::npos) << prog << "\n" << r.out.substr(0, 2000);
    EXPECT_EQ(r.err, "") << prog;
    EXPECT_LT(seconds, c.seconds) << prog;
  }
}

std::vector<std::string> definitions(int defines, int includes) {
  std::vector<std::string> o = many("-D", "D", defines), i = many("-I", "inc", includes);
  o.insert(o.end(), i.begin(), i.end());
  return o;
}

const char *const kSumsWait = "issue 44: 16-bit arithmetic on a temporary";
const char *const kUsesDefinitions = "int x;\nvoid main(void) { x = D0 + D251; }\n";

// Without the optimizer where one statement or one function is code it would take long over.
INSTANTIATE_TEST_SUITE_P(
    Large, LargeInput,
    ::testing::Values(
        large_case{"sum_of_300", deep_sum(300), {}, 0, "", kSumsWait},
        large_case{"sum_of_1000", deep_sum(1000), {"-O-"}, 0, "", kSumsWait},
        // Each partial sum's temporaries serve again once it is added.
        large_case{"sum_of_10000", deep_sum(10000), {}, 0, "", nullptr, 20},
        large_case{"parens_4000", deep_parens(4000), {}, 0, ""},
        large_case{"parens_10000", deep_parens(10000), {}, 0, ""},
        large_case{"blocks_1000", deep_blocks(1000), {}, 0, ""},
        large_case{"defines_252_includes_300", kUsesDefinitions, definitions(252, 300), 0, ""},
        // The preprocessor library takes 255 definitions, three of them the compiler's own.
        large_case{"defines_253", kUsesDefinitions, definitions(253, 0), 1, ":0:Error: Too many -D options."},
        large_case{"macro_doubled_to_2048_statements", doubled_macro(), {"-O-"}, 0, ""},
        // A statement whose pushes would wrap the stack inside its bank, unless it spans banks.
        large_case{"calls_nested_126", nested_calls(126), {}, 0, ""},
        large_case{"calls_nested_127", nested_calls(127), {}, 1, kStackPastItsBank},
        large_case{"calls_nested_127_large_stack", nested_calls(127), {"-ls"}, 0, ""},
        large_case{"calls_of_one_nested_40000", nested_calls_of_one(40000), {}, 0, "", nullptr, 30}),
    [](const ::testing::TestParamInfo<large_case> &i) { return i.param.name; });

// Statements are selected once the whole file is read: the errors of one past its bank name the
// line where the statement starts, its first where it spreads over several, wherever it stands.
TEST(BankErrors, NameTheStatementsFirstLine) {
  const std::string calls = repeat("f(", 127) + "0" + repeat(", 1)", 127);
  const std::string head = "int x, y;\nint f(int a, int b) { return a + b; }\nvoid main(void)\n{\n";
  struct Case {
    const char *name;
    std::string source, message;
  } cases[] = {
      {"stack, a statement followed by others", head + "  x = " + calls + ";\n\n\n  y = 2;\n}\n",
       ":5:Error [1000] statement takes 257 bytes of software stack"},
      {"stack, a function's last statement", head + "  x = " + calls + ";\n}\n\n\nint z;\n",
       ":5:Error [1000] statement takes 257 bytes of software stack"},
      {"stack, a statement over three lines", head + "  x = " + repeat("f(", 60) + "\n    " + repeat("f(", 67) + "0" +
       repeat(", 1)", 67) + "\n    " + repeat(", 1)", 60) + ";\n  y = 2;\n}\n",
       ":5:Error [1000] statement takes 257 bytes of software stack"},
      // The structs two calls return lie in temporaries whose addresses are taken, 260 bytes.
      {"temporaries, a statement over two lines",
       "struct S { char b[130]; };\nstruct S s0;\nstruct S g(void) { return s0; }\nunsigned char d;\n"
       "void main(void)\n{\n  d = g().b[1] +\n    g().b[2] + g().b[3];\n  d = 1;\n}\n",
       ":7:Error [1000] statement needs 260 bytes of temporaries at once"},
  };
  for (const Case &c : cases)
    for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + prog);
      scratch_dir dir;
      dir.write("t.c", c.source);
      const run_result r = run_in(dir.path, {program(prog), "t.c"}, {"ASAN_OPTIONS=detect_leaks=0"});
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_EQ(count_of(r.out, "Error"), 1u) << r.out;
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
      EXPECT_FALSE(dir.exists("t.o"));
    }
}

}  // namespace
