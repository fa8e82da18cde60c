// Deep and long input as scripts write it: each shape compiles, or ends with a numbered message
// where the object format's limits are passed, with both programs and never by a signal, and
// leaves nothing of the run's own behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// The items joined by sep, twenty to a line: the preprocessor's lines stay short, and the
// line numbers within the object format's range.
std::string lines_of(const std::vector<std::string> &items, const std::string &sep, size_t per_line = 20) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += sep + (i % per_line == 0 ? "\n" : "");
    out += items[i];
  }
  return out;
}

std::vector<std::string> copies(const std::string &s, int n) { return std::vector<std::string>(n, s); }

std::string numbered(const std::string &before, const std::string &after, int n, const std::string &sep,
                     size_t per_line = 20) {
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) items.push_back(before + std::to_string(i) + after);
  return lines_of(items, sep, per_line);
}

std::string in_main(const std::string &body) {
  return "int i16, a, b, x, y;\nvoid main(void)\n{\n" + body + "\n}\n";
}

std::string chain(const std::string &op, int terms) {
  std::vector<std::string> items = copies("b", terms);
  items[0] = "a";
  return in_main("  i16 = " + lines_of(items, " " + op + " ") + ";");
}

std::string comma(int n) { return in_main("  " + lines_of(copies("y++", n), ", ") + ";"); }
std::string rom_table(int n) {
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) items.push_back(std::to_string(i % 256));
  return "rom unsigned char t[] = {" + lines_of(items, ",", 200) + "};\n";
}
std::string statements(int n) { return in_main(lines_of(copies("x++;", n), " ")); }
std::string definitions(int n) { return numbered("unsigned char v", ";", n, " ", 200) + "\n"; }
std::string else_ifs(int n) {
  return in_main("  if (x == 0) y = 0;\n" + numbered("else if (x == ", ") y = 1;", n - 1, "\n"));
}
std::string labels(int n) { return in_main("  switch (x) {\n" + numbered("case ", ":", n, "\n") + "    y = 1;\n  }"); }
std::string nested(const std::string &head, int n) { return in_main(lines_of(copies(head, n), " ") + " y++;"); }
std::string parens(int n) { return in_main("  y = " + lines_of(copies("(", n), "") + "x" + lines_of(copies(")", n), "") + ";"); }
// A code section per function, besides the file's four others.
std::string sections(int n) {
  std::string out = "char x;\n";
  for (int i = 0; i < n; ++i)
    out += "#pragma code s" + std::to_string(i) + "\nvoid f" + std::to_string(i) + "(void) { x = " + std::to_string(i % 256) + "; }\n";
  return out;
}
std::string blocks(int n) { return in_main(lines_of(copies("{", n), "") + " y = x; " + lines_of(copies("}", n), "")); }
// Each level tests, then nests in its else part; or declares a name of its own and reads the
// file's, which every enclosing scope lies between.
std::string nested_else(int n) {
  return in_main(numbered("if (x == ", ") y = 1; else {", n, "\n", 1) + " y++; " + lines_of(copies("}", n), ""));
}
std::string declaring_blocks(int n) {
  return in_main(lines_of(copies("{ static char v; v = x;", n), "\n", 1) + lines_of(copies("}", n), ""));
}

struct deep_case {
  std::string name, source;
  int settings;  // -O- only (0), -O- and the defaults (1), the defaults only (2)
  bool compiles;
  std::string message;  // in standard output; empty for a clean compile
  bool large = false;   // skipped under the sanitizers, where it runs for minutes
};

void PrintTo(const deep_case &c, std::ostream *os) { *os << c.name; }

std::set<std::string> entries(const std::string &dir) {
  std::set<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class DeepInput : public ::testing::TestWithParam<deep_case> {};

TEST_P(DeepInput, CompilesOrEndsWithItsNumberedMessage) {
  const deep_case &c = GetParam();
#if defined(VRC_SANITIZED)
  if (c.large) GTEST_SKIP() << "takes minutes under the sanitizers";
#endif
  std::vector<std::vector<std::string>> option_sets;
  if (c.settings != 2) option_sets.push_back({"-O-"});
  if (c.settings != 0) option_sets.push_back({});
  for (const auto &options : option_sets)
  for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
    scratch_dir dir;
    dir.write("t.c", c.source);
    std::vector<std::string> argv{program(prog)};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("t.c");
    run_result r = run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
    // The status is the count of errors.
    const int errors = static_cast<int>(count_of(r.out, ":Error ["));
    EXPECT_EQ(r.status, c.compiles ? 0 : errors) << prog << "\n" << r.out.substr(0, 2000) << r.err.substr(0, 2000);
    EXPECT_EQ(errors == 0, c.compiles) << prog;
    if (c.message.empty())
      EXPECT_EQ(r.out, "") << prog;
    else
      EXPECT_NE(r.out.find(c.message), std::string::npos) << prog << "\n" << r.out.substr(0, 2000);
    EXPECT_EQ(r.err, "") << prog;
    // The object where it compiles, the error file where anything was said, and nothing else.
    std::set<std::string> left{"t.c", c.compiles ? "t.o" : "t.err"};
    if (!c.message.empty()) left.insert("t.err");
    EXPECT_EQ(entries(dir.path), left) << prog;
  }
}

// One expression too deep for the stack the compile runs on where its own thread is smaller
// or cannot be made: the depth guard knows that stack's bounds, so the run ends with its
// message (or with memory run out first), never by a signal.
struct small_stack_case {
  std::string name;
  std::string limits;  // the shell's ulimit options, "" for none
  bool no_thread;      // the thread cannot be made: the compile runs on the main thread
  int terms;
};

void PrintTo(const small_stack_case &c, std::ostream *os) { *os << c.name; }

class SmallStack : public ::testing::TestWithParam<small_stack_case> {};

TEST_P(SmallStack, EndsWithAMessage) {
#if defined(VRC_SANITIZED) || !defined(VRC_FAILALLOC)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
#else
  const small_stack_case &c = GetParam();
  for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    // Operators that need no temporaries: a sum's partial results run out of them first.
    dir.write("t.c", in_main("  x = " + lines_of(copies("~", c.terms), " ") + " x;"));
    // The library is loaded into the compiler alone: it leaves the environment of a shell.
    std::string script = c.no_thread ? "exec env LD_PRELOAD=" VRC_FAILALLOC " FAILALLOC_THREADS=0 \"$0\" t.c"
                                     : "exec \"$0\" t.c";
    if (!c.limits.empty()) script = "ulimit " + c.limits + " && " + script;
    const run_result r = run_in(dir.path, {"/bin/sh", "-c", script, program(prog)});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const bool deep = r.out.find(":Fatal: input nested too deeply\n") != std::string::npos;
    const bool memory = r.out.find(":Fatal [101] -internal- Out of memory\n") != std::string::npos;
    // Only under an address-space limit may memory run out first.
    EXPECT_TRUE(deep || (memory && c.limits.find("-v") != std::string::npos)) << r.out << r.err;
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"t.c", "t.err"}));
    EXPECT_NE(dir.read("t.err").find("Fatal["), std::string::npos) << dir.read("t.err");
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Deep, SmallStack,
    ::testing::Values(small_stack_case{"address_space_64000", "-v 64000", false, 60000},
                      small_stack_case{"no_thread", "", true, 60000},
                      small_stack_case{"no_thread_stack_2048", "-s 2048", true, 60000},
                      small_stack_case{"no_thread_address_space_64000", "-v 64000", true, 60000}),
    [](const ::testing::TestParamInfo<small_stack_case> &i) { return i.param.name; });

const char *const kLineNumbers = ":Error [1070] too many line numbers in section '.code_t.o'";
const char *const kRelocations = ":Error [1071] too many relocations in section '.code_t.o'";

// The largest runs go without the optimizer, which takes minutes over a statement of 100,000
// operators.
INSTANTIATE_TEST_SUITE_P(
    Deep, DeepInput,
    ::testing::Values(
        // One expression of many operators: the tree is as deep as the chain is long.
        // Its temporaries serve again term by term; unoptimized, its code passes what a section holds.
        deep_case{"sum_38000", chain("+", 38000), 0, false, kLineNumbers},
        deep_case{"or_38000", chain("||", 38000), false, false, kLineNumbers, true},
        deep_case{"and_38000", chain("&&", 38000), false, false, kLineNumbers, true},
        deep_case{"comma_100000", comma(100000), false, false, kLineNumbers, true},
        // Long lists.
        deep_case{"rom_initializer_790000", rom_table(790000), false, true, "", true},
        deep_case{"statements_790000", statements(790000), false, false, kRelocations, true},
        deep_case{"definitions_790000", definitions(790000), false, true, "", true},
        // A symbol names its section by a signed 16-bit number. (Two lines a function pass
        // 32,767 lines without a word.)
        deep_case{"sections_32767", sections(32763), false, true, "", true},
        deep_case{"sections_32768", sections(32764), false, false, "too many sections (32768, at most 32767)", true},
        // Long chains of statements and deep nesting.
        // Each arm's code has its line numbers, more than a section holds.
        deep_case{"else_if_10000", else_ifs(10000), false, false, kLineNumbers},
        deep_case{"case_labels_10000", labels(10000), true, false, kLineNumbers},
        // Unoptimized, the loops' code passes what a section holds.
        deep_case{"nested_while_10000", nested("while (x)", 10000), 2, true, ""},
        deep_case{"nested_while_10000_unoptimized", nested("while (x)", 10000), 0, false, kRelocations},
        deep_case{"nested_if_10000", nested("if (x)", 10000), true, true, ""},
        deep_case{"parentheses_10000", parens(10000), true, true, ""},
        deep_case{"blocks_10000", blocks(10000), true, true, ""},
        deep_case{"nested_else_4000", nested_else(4000), true, true, ""},
        deep_case{"declaring_blocks_4000", declaring_blocks(4000), true, true, ""},
        deep_case{"nested_if_100000", nested("if (x)", 100000), 2, false, kRelocations, true}),
    [](const ::testing::TestParamInfo<deep_case> &i) { return i.param.name; });

}  // namespace
