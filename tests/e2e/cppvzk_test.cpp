// cppvzk started the way the compiler starts it, in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

struct source_file {
  std::string name, text;
};

struct cppvzk_case {
  const char *name;
  std::vector<source_file> files = {};  // the source is src/m.c
  std::vector<std::string> front = {};  // --include / --define, before -o
  std::vector<std::string> back = {};   // -i, --suppress-message, after the device macros
  std::vector<std::string> env = {};
  int level = 2;
  bool ok = true;
  std::vector<std::string> in_output = {};  // "$D" stands for the scratch directory
  std::vector<std::string> not_in_output = {};
  std::vector<std::string> on_stdout = {};
  std::vector<std::string> in_errors = {};
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const cppvzk_case &c, std::ostream *os) { *os << c.name; }

std::string subst(std::string s, const std::string &dir) {
  for (size_t at; (at = s.find("$D")) != std::string::npos;) s.replace(at, 2, dir);
  return s;
}

std::vector<std::string> compiler_argv(const cppvzk_case &c) {
  std::vector<std::string> argv = {program("cppvzk")};
  argv.insert(argv.end(), c.front.begin(), c.front.end());
  for (const char *a : {"-o", "m.i", "-e", "m.err", "src/m.c"}) argv.push_back(a);
  argv.push_back("--diagnostic-level=" + std::to_string(c.level));
  for (const char *a : {"-d__Rastel", "-d__DEV", "-d__SMALL__", "-d__EXTENDEDVZK__"})
    argv.push_back(a);
  argv.insert(argv.end(), c.back.begin(), c.back.end());
  return argv;
}

// About forty macros with names of many lengths in a header, and a line that uses them all:
// the library compares names over the longer one's length.
std::string macro_name(int i) {
  return (i % 2 ? "M" + std::string(i % 13, 'x') : "LONG_MACRO_NAME_" + std::string(i % 7, 'Q')) +
         std::to_string(i);
}

std::vector<source_file> many_macros() {
  std::string header, use = "#include \"h.h\"\n";
  for (int i = 0; i < 40; ++i) {
    header += "#define " + macro_name(i) + " " + std::to_string(i) + "\n";
    use += macro_name(i) + " ";
  }
  return {{"src/m.c", use + "\n"}, {"src/h.h", header}};
}

// The library sets each expansion off with blanks.
std::string numbers_below(int n) {
  std::string text = "\n0";
  for (int i = 1; i < n; ++i) text += "   " + std::to_string(i);
  return text;
}

const cppvzk_case cases[] = {
    {"macros_from_define_and_d",
     {{"src/m.c",
       "#if A != 2 || B != 1 || !defined(__Rastel) || !defined(__DEV) || !defined(__SMALL__)\n"
       "#error missing\n#endif\n#if __EXTENDEDVZK__ != 1 || defined(__LARGE__)\n#error wrong\n#endif\n"
       "F(3) ok_defines\n"}},
     {"--define", "A=2", "--define", "B", "--define", "F(x)=x+1"}, {}, {}, 2, true,
     {"3+1", "ok_defines"}},
    {"quoted_include_from_source_dir_then_include_option",
     {{"src/m.c", "#include \"here.h\"\n#include \"inc.h\"\n"},
      {"src/here.h", "here_h\n"},
      {"inc/here.h", "wrong_here\n"},
      {"inc/inc.h", "inc_h\n"}},
     {"--include", "inc"}, {}, {}, 2, true,
     {"#line 1 \"$D/src/here.h\"\nhere_h\n", "#line 1 \"$D/inc/inc.h\"\ninc_h\n",
      "#line 2 \"$D/src/m.c\""},
     {"wrong_here"}},
    {"angle_include_searches_include_then_system_paths",
     {{"src/m.c", "#include <both.h>\n#include <sys.h>\n"},
      {"inc/both.h", "from_inc\n"},
      {"sys/both.h", "from_sys\n"},
      {"sys/sys.h", "#include \"near.h\"\n"},
      {"sys/near.h", "near_sys\n"}},
     {"--include", "inc"}, {"-i", "nowhere;sys:also_nowhere"}, {}, 2, true,
     {"from_inc", "#line 1 \"$D/sys/near.h\"\nnear_sys\n"},
     {"from_sys"}},
    {"pragmas_stay_as_written",
     {{"src/m.c",
       "#define X 5\nint a;\n#pragma code my_sec=0x100\n#pragma interrupt isr save=X, "
       "section(\".tmp\")\n"}},
     {}, {}, {}, 2, true,
     {"#line 3 \"$D/src/m.c\"\n#pragma code my_sec=0x100\n",
      "#pragma interrupt isr save=X, section(\".tmp\")\n"}},
    {"no_host_macros",
     {{"src/m.c",
       "#if defined(__GNUC__) || defined(__linux__) || defined(__unix__) || defined(unix)\n"
       "#error host system\n#endif\n"
       "#if defined(__x86_64__) || defined(__amd64__) || defined(__i386__) || "
       "defined(__CHAR_BIT__) || defined(__MCPP)\n#error host cpu\n#endif\n"
       "#if !defined(__STDC__) || !defined(__STDC_VERSION__)\n#error standard\n#endif\n"
       "clean\n"}},
     {}, {}, {}, 2, true, {"clean"}},
    {"no_host_include_directories",
     {{"src/m.c", "#include <stdio.h>\n"}},
     {}, {}, {"INCLUDE=/usr/include", "C_INCLUDE_PATH=/usr/include"}, 2, false, {}, {},
     {"$D/src/m.c:1:Error: ", "stdio.h"}, {"stdio.h"}},
    {"error_directive",
     {{"src/m.c", "int a;\n#error stop here\n"}, {"m.i", "stale\n"}},
     {}, {"--suppress-message=1099"}, {}, 2, false, {}, {},
     {"$D/src/m.c:2:Error [1099] stop here\n"},
     {"Error[1099] $D/src/m.c 2 : stop here\n"}},
    {"missing_include",
     {{"src/m.c", "#include \"nope.h\"\n"}},
     {}, {}, {}, 2, false, {}, {},
     {"$D/src/m.c:1:Error: ", "nope.h"},
     {"Error[yy] $D/src/m.c 1 : "}},
    {"missing_source", {}, {}, {}, {}, 2, false, {}, {},
     {"$D/src/m.c:0:Error: "}, {"Error[yy] $D/src/m.c 0 : "}},
    {"warning_at_level_2",
     {{"src/m.c", "#define X 1\n#define X 2\n"}},
     {}, {}, {}, 2, true, {}, {},
     {"$D/src/m.c:2:Warning: "},
     {"Warning[yy] $D/src/m.c 2 : "}},
    {"no_warning_at_level_1", {{"src/m.c", "#define X 1\n#define X 2\n"}}, {}, {}, {}, 1, true},
    {"many_macros_of_many_name_lengths",
     many_macros(), {}, {}, {}, 2, true, {numbers_below(40)}},
    // Counted on past 32,767 lines without a word, as generated tables reach.
    {"lines_past_32767",
     {{"src/m.c", std::string(40000, '\n') + "#include \"h.h\"\nafter\n"}, {"src/h.h", "in_h\n"}},
     {}, {}, {}, 2, true, {"in_h\n#line 40002 \"$D/src/m.c\"\nafter\n"}},
    // A header wholly inside its guard is skipped while the guard is defined, and read again
    // once it is not; one with a part outside its guard, or an #else, is read each time.
    {"headers_inside_and_outside_their_guards",
     {{"src/m.c",
       "#define V one\n#include \"g.h\"\n#include \"p.h\"\n#include \"q.h\"\n#undef V\n#define V two\n"
       "#include \"g.h\"\n#include \"p.h\"\n#include \"q.h\"\n#undef G\n#include \"g.h\"\n"},
      {"src/g.h", "/* g */\n#ifndef G\n#define G\nV\n#endif\n"},
      {"src/p.h", "#ifndef P\n#define P\n#endif\nV\n"},
      {"src/q.h", "#ifndef Q\n#define Q\n#else\nV\n#endif\n"}},
     {}, {}, {}, 2, true,
     {"#line 1 \"$D/src/m.c\"\n"
      "#line 2 \"$D/src/m.c\"\n"
      "#line 1 \"$D/src/g.h\"\n\n\n\none\n"
      "#line 3 \"$D/src/m.c\"\n"
      "#line 1 \"$D/src/p.h\"\n\n\n\none\n"
      "#line 4 \"$D/src/m.c\"\n"
      "#line 1 \"$D/src/q.h\"\n"
      "#line 5 \"$D/src/m.c\"\n"
      "#line 7 \"$D/src/m.c\"\n"
      "#line 1 \"$D/src/g.h\"\n"
      "#line 8 \"$D/src/m.c\"\n"
      "#line 1 \"$D/src/p.h\"\n"
      "#line 4 \"$D/src/p.h\"\ntwo\n"
      "#line 9 \"$D/src/m.c\"\n"
      "#line 1 \"$D/src/q.h\"\n\n\n\ntwo\n"
      "#line 10 \"$D/src/m.c\"\n"
      "#line 11 \"$D/src/m.c\"\n"
      "#line 1 \"$D/src/g.h\"\n\n\n\ntwo\n"
      "#line 12 \"$D/src/m.c\"\n"}},
    {"locale_changes_nothing",
     {{"src/m.c", "char *s = \"caf\xe9\";\nchar c = '\xe9';\n"}},
     {}, {}, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "LC_CTYPE=de_DE.UTF-8"}, 2, true,
     {"char *s = \"caf\xe9\";\nchar c = '\xe9';\n"}},
};

class CppvzkCase : public ::testing::TestWithParam<cppvzk_case> {};

TEST_P(CppvzkCase, Runs) {
  const cppvzk_case &c = GetParam();
  scratch_dir dir;
  std::string d = std::filesystem::canonical(dir.path).string();
  for (const source_file &f : c.files) dir.write(f.name, f.text);
  std::vector<std::string> env;
  for (const std::string &e : c.env) env.push_back(subst(e, d));

  run_result r = run_in(dir.path, compiler_argv(c), env);

  EXPECT_EQ(r.status == 0, c.ok) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  if (c.ok && c.on_stdout.empty()) {
    EXPECT_EQ(r.out, "");
  }
  for (const std::string &s : c.on_stdout) EXPECT_NE(r.out.find(subst(s, d)), std::string::npos) << r.out;

  // A failed run leaves no output behind, not even an old one.
  EXPECT_EQ(dir.exists("m.i"), c.ok);
  std::string out = dir.read("m.i");
  for (const std::string &s : c.in_output) EXPECT_NE(out.find(subst(s, d)), std::string::npos) << out;
  for (const std::string &s : c.not_in_output) EXPECT_EQ(out.find(s), std::string::npos) << out;

  // The error file is written only when there is something to say.
  EXPECT_EQ(dir.exists("m.err"), !c.in_errors.empty()) << dir.read("m.err");
  std::string errors = dir.read("m.err");
  for (const std::string &s : c.in_errors) EXPECT_NE(errors.find(subst(s, d)), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(Cppvzk, CppvzkCase, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every output line that starts with a token Ln must sit on line n of the file
// named by the last marker, after comments, blank runs, splices, includes and
// macro calls over several lines. (A spliced line counts on its last physical
// line, so only the line after it is checked.)
TEST(Cppvzk, LineMarkersKeepLineNumbers) {
  scratch_dir dir;
  std::string blanks(30, '\n');
  dir.write("src/m.c", "/* a comment\n   over two lines */ L2\n#include \"h.h\"\nL4\n" + blanks +
                           "L35\n#define F(a, b) a b\nF(L37,\n  x)\nint spliced \\\n = 1;\nL41\n");
  dir.write("src/h.h", "L1\n#pragma list\nL3\n");

  run_result r = run_in(dir.path, {program("cppvzk"), "-o", "m.i", "-e", "m.err", "src/m.c"});
  ASSERT_EQ(r.status, 0) << r.out;

  std::istringstream in(dir.read("m.i"));
  std::vector<std::string> seen;
  std::string line, file;
  long number = 0;
  while (std::getline(in, line)) {
    if (line.rfind("#line ", 0) == 0) {
      size_t quote = line.find('"');
      number = std::stol(line.substr(6));
      file = std::filesystem::path(line.substr(quote + 1, line.size() - quote - 2)).filename();
      continue;
    }
    size_t at = line.find_first_not_of(" \t");
    if (at != std::string::npos && line[at] == 'L')
      seen.push_back(file + ":" + std::to_string(number) + "=" + line.substr(at, line.find(' ', at) - at));
    ++number;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"m.c:2=L2", "h.h:1=L1", "h.h:3=L3", "m.c:4=L4",
                                            "m.c:35=L35", "m.c:37=L37", "m.c:41=L41"}));
}

TEST(Cppvzk, BadArgumentVectorIsRefused) {
  scratch_dir dir;
  dir.write("m.c", "int a;\n");
  // One byte more than the library's path buffer holds.
  const std::string long_path = "/" + std::string(4096, 'p');
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"-o", "m.i", "m.c", "--bogus"},
        std::vector<std::string>{"-o", "m.i"},
        std::vector<std::string>{"-o", "m.i", "m.c", "--diagnostic-level=9"},
        std::vector<std::string>{"-o", "m.i", "--include", long_path, "m.c"},
        std::vector<std::string>{"-o", "m.i", "-i", "/usr;" + long_path, "m.c"},
        std::vector<std::string>{"-o", "m.i", "--", "m.c", "--verbose"}}) {
    std::vector<std::string> argv = {program("cppvzk")};
    argv.insert(argv.end(), args.begin(), args.end());
    run_result r = run_in(dir.path, argv);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("m.i"));
  }
}

// After "--" a name that starts with '-' is the source.
TEST(Cppvzk, DoubleDashEndsTheOptions) {
  scratch_dir dir;
  dir.write("-o.c", "int a;\n");
  run_result r = run_in(dir.path, {program("cppvzk"), "-o", "m.i", "--", "-o.c"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(dir.read("m.i").find("int a;"), std::string::npos);
}

}  // namespace
