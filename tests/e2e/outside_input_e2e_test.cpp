// Input that other programs hand over as it comes: odd arguments, odd bytes, odd file names and
// long paths. Each case runs through both programs, with the defaults and with -O-, each run in a
// scratch folder of its own: the status, a message, and what the object defines.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

namespace {

struct outside_case {
  std::string name;
  std::string file = {};                      // the source, named last on the command line
  std::string text = {};                      // what it holds
  std::vector<std::string> options = {};      // before the file
  int status = 0;
  std::string message = {};                   // in standard output or error; {dir} is the run's folder
  std::vector<std::string> defined = {};      // symbols the object defines
  std::vector<std::string> not_defined = {};  // symbols it must not hold at all
  std::string in_object = {};                 // a text of the object's dump; {dir} as above
  std::vector<std::string> env = {};          // added to the environment
  double seconds = 0;                         // the longest one run may take; 0 bounds nothing
};

void PrintTo(const outside_case &c, std::ostream *os) { *os << c.name; }

std::string replaced(std::string text, const std::string &dir) {
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

// The object the driver names after the source: its base name (after the last '/' or '\'),
// with ".o" for the extension.
std::string object_of(const std::string &file) {
  std::string base = file.substr(file.find_last_of("/\\") + 1);
  return base.substr(0, base.rfind('.')) + ".o";
}

// The section number of a symbol's entry in the dump, or "" when it has none.
std::string section_of(const std::string &dump, const std::string &symbol) {
  std::smatch m;
  if (!std::regex_search(dump, m, std::regex("'" + symbol + "' n_value=\\S+ n_scnum=(-?\\d+)"))) return "";
  return m[1];
}

class OutsideInput : public ::testing::TestWithParam<outside_case> {};

TEST_P(OutsideInput, CompiledOrRefusedAsCSays) {
  const outside_case &c = GetParam();
  for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
    for (const std::vector<std::string> &level : {std::vector<std::string>{}, {"-O-"}}) {
      SCOPED_TRACE(std::string(prog) + (level.empty() ? "" : " -O-"));
      scratch_dir dir;
      dir.write(c.file, c.text);
      const std::string real = std::filesystem::canonical(dir.path).string();
      std::vector<std::string> argv{program(prog)};
      argv.insert(argv.end(), level.begin(), level.end());
      argv.insert(argv.end(), c.options.begin(), c.options.end());
      argv.push_back(c.file);
      std::vector<std::string> env = c.env;
      env.push_back("ASAN_OPTIONS=detect_leaks=0");
      const auto start = std::chrono::steady_clock::now();
      const run_result r = run_in(dir.path, argv, env);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      const std::string shown = r.out + r.err;
      if (c.seconds > 0) {
        EXPECT_LE(took.count(), c.seconds);
      }
      EXPECT_EQ(r.status, c.status) << shown;
      EXPECT_NE(shown.find(replaced(c.message, real)), std::string::npos) << shown;
      for (const char *text : {"Internal compiler error", "-internal-", "buffer overflow", "Sanitizer"})
        EXPECT_EQ(shown.find(text), std::string::npos) << shown;

      const std::string object = object_of(c.file);
      bool preprocess_only = false;
      for (const std::string &o : c.options) preprocess_only = preprocess_only || o == "-E";
      ASSERT_EQ(dir.exists(object), c.status == 0 && !preprocess_only) << object;
      if (!dir.exists(object)) continue;
      const std::string dump = run_in(dir.path, {program("coffdump"), object}).out;
      for (const std::string &s : c.defined) {
        const std::string section = section_of(dump, s);
        EXPECT_TRUE(!section.empty() && section != "0" && section[0] != '-') << s << "\n" << dump;
      }
      for (const std::string &s : c.not_defined) EXPECT_EQ(dump.find("'" + s + "'"), std::string::npos) << dump;
      EXPECT_NE(dump.find(replaced(c.in_object, real)), std::string::npos) << dump;
    }
  }
}

const std::string long_path = "/" + std::string(4096, 'p');  // one byte more than a path may hold
const std::string kProgram = "char ok;\nvoid main(void)\n{\n  ok = 1;\n}\n";

INSTANTIATE_TEST_SUITE_P(
    Driver, OutsideInput,
    ::testing::Values(
        // An argument must have a complete object type: void has no bytes to pass.
        outside_case{"VoidArgumentToUndeclared", "t.c",
                     "void f(void)\n"
                     "{\n  h((void)0);\n}\n",
                     {}, 1, ":3:Error [1146] type mismatch in argument 1"},
        outside_case{"VoidResultToOldStyle", "t.c",
                     "void g(void);\nvoid h();\n"
                     "void f(void)\n{\n  h(g());\n}\n",
                     {}, 1, ":5:Error [1146] type mismatch in argument 1"},
        outside_case{"VoidAmongVariableArguments", "t.c",
                     "void h(char, ...);\n"
                     "void f(void)\n{\n  h(1, (void)0);\n}\n",
                     {}, 1, ":4:Error [1146] type mismatch in argument 2"},
        outside_case{"VoidThroughAPointer", "t.c",
                     "void (*fp)();\nvoid g(void);\n"
                     "void f(void)\n{\n  fp(g());\n}\n",
                     {}, 1, ":5:Error [1146] type mismatch in argument 1"},
        // A bit-field of width zero has no name; a folded width counts alike.
        outside_case{"NamedZeroWidthField", "t.c",
                     "struct { unsigned b : 0; } s;\n"
                     "char x;\nvoid main(void)\n{\n  x = s.b;\n  s.b = 1;\n}\n",
                     {}, 1, ":1:Error [1000] zero-width bitfield 'b' must not have a name"},
        outside_case{"FoldedZeroWidthField", "t.c",
                     "struct { unsigned a : 3; unsigned : 0; unsigned b : 1 << 40; } s;\n"
                     "char x;\nvoid main(void)\n{\n  x = s.b;\n}\n",
                     {}, 1, ":1:Error [1000] zero-width bitfield 'b' must not have a name"},
        outside_case{"UnnamedZeroWidthField", "t.c",
                     "struct { unsigned a : 3; unsigned : 0; unsigned b : 2; } s;\n"
                     "char x;\nvoid main(void)\n{\n  x = s.b;\n}\n",
                     {}, 0, "", {"s", "x", "main"}},
        // A definition whose declaration is refused is still checked, as a function.
        outside_case{"DefinitionOverAnObject", "t.c",
                     "unsigned char a;\n"
                     "static void a(void)\n{\n  a = 1;\n}\n",
                     {}, 1, ":2:Error [1508] inconsistent linkage for a"},
        // A NUL byte is white space, wherever it stands in a line.
        outside_case{"NulInsideALine", "t.c", std::string("char a;\0char b;\nchar c;\n", 23), {}, 0,
                     "{dir}/t.c:1:Warning: null character taken as white space", {"a", "b", "c"}},
        outside_case{"NulsStartingALine", "t.c", std::string("char a;\n\0\0char b;\nchar c;\n", 25), {}, 0,
                     "{dir}/t.c:2:Warning: null character taken as white space", {"a", "b", "c"}},
        // A file's name is data: in the markers, in __FILE__, in messages and in the object.
        outside_case{"QuoteInTheName", "q\"uote.c", "char *f = __FILE__;\n" + kProgram, {}, 0, "",
                     {"f", "ok", "main"}, {}, "({dir}/q\"uote.c)"},
        outside_case{"NameHoldingCode", "a\"\nchar injected = 7;\n#line 1 \"b.c", "char *f = __FILE__;\n" + kProgram,
                     {}, 0, "", {"f", "ok"}, {"injected"}, "({dir}/a\"\nchar injected = 7;\n#line 1 \"b.c)"},
        outside_case{"NameHoldingDeclarators", "x\", injected = 7, *g = \"y.c", "char *f = __FILE__;\n", {}, 0, "",
                     {"f"}, {"injected", "g"}},
        outside_case{"BackslashesAndNewLinesInTheName", "sub/b\\\\s\n\\n.c", "char ok;\nint e = ;\n", {}, 1,
                     "{dir}/sub/b\\\\s\n\\n.c:2:Error [1100] syntax error"},
        // A name that starts with '-' is a file after "--", never the preprocessor's option.
        outside_case{"DashName", "-x.c", kProgram, {"--"}, 0, "", {"ok", "main"}},
        outside_case{"DashNameLikeTheErrorFileOption", "-e.c", kProgram, {"--"}, 0, "", {"ok"}},
        outside_case{"DashNameLikeTheOutputOption", "-ofoo.c", "char ok;\nint e = ;\n", {"--"}, 1,
                     "{dir}/-ofoo.c:2:Error [1100] syntax error"},
        // Paths longer than the preprocessor holds are refused before it starts.
        outside_case{"LongIncludePath", "t.c", kProgram, {"-I", long_path}, 1,
                     "Error: a path of -I is longer than 4096 characters"},
        outside_case{"LongPathInVrcInclude", "t.c", kProgram, {}, 1,
                     "Error: a path of VRC_INCLUDE is longer than 4096 characters", {}, {}, "",
                     {"VRC_INCLUDE=/usr:" + long_path}},
        outside_case{"LongestIncludePath", "t.c", kProgram, {"-I", long_path.substr(1)}, 0, "", {"ok"}, {}, "",
                     {"VRC_INCLUDE=" + long_path.substr(1)}}),
    [](const ::testing::TestParamInfo<outside_case> &info) { return info.param.name; });

}  // namespace
