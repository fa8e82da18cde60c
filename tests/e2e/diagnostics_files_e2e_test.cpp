// Errors that are always counted, each run's own error file, whole file names and refused
// declarations, in both programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

using files = std::vector<std::pair<std::string, std::string>>;

const std::string absent = "<absent>";
const std::string present = "<present>";

struct expect {
  int status;
  // Parts of standard output ("$D" the scratch directory); one after '!' must not be there.
  std::vector<std::string> out_has;
};

struct diag_case {
  std::string name;
  files before;  // written first
  files links;   // link name, target
  std::vector<std::string> args;
  expect ext, nonext;
  // Exact text, absent, present, "<starts>" and the text's beginning, or "<dump>" and a part of
  // the printed object.
  files after;
  std::string redirect = "";  // a shell's redirection of the run's output, "2>> log"
};

void PrintTo(const diag_case &c, std::ostream *os) { *os << c.name; }

std::string subst(std::string s, const std::string &dir) {
  for (size_t at; (at = s.find("$D")) != std::string::npos;) s.replace(at, 2, dir);
  return s;
}

std::string frame_of(int bytes) {
  return "unsigned char g;\nvoid main(void) { auto unsigned char b[" + std::to_string(bytes) +
         "]; b[5] = 1; b[101] = 2; g = b[5]; }\n";
}

std::string errors(int n) {
  std::string s = "int f(void) {\n";
  for (int i = 0; i < n; ++i) s += "  nosuch" + std::to_string(i) + ";\n";
  return s + "}\n";
}

const std::string undefined_z = "int f(void) { return z; }\n";
const std::string z_line = "Error[1105] $D/e.c 1 : symbol 'z' has not been defined\n";
const std::string stale = "Error[1105] $D/e.c 1 : symbol 'y' has not been defined\n";

// A pointer to a function whose parameter is static (-scs) or overlay (-sco) in the
// non-extended program: refused like a plain pointer variable, never an internal error.
std::vector<diag_case> pointer_cases() {
  const struct {
    const char *name, *source;
    int errors;
    const char *named;
  } shapes[] = {
      {"member", "struct s { int (*init)(unsigned char m); } v;\nint g(void) { return v.init(5); }\n", 1,
       "init"},
      {"table", "int (*tab[2])(unsigned char m);\nint g(void) { return tab[0](5); }\n", 1, "tab"},
      {"member_through_pointer",
       "struct s { int (*init)(unsigned char m); };\nstruct s v, *p = &v;\n"
       "int g(void) { return (*p->init)(5); }\n", 1, "init"},
      {"plain", "int (*fp)(unsigned char m);\nint g(void) { return fp(5); }\n", 1, "fp"},
      {"result", "int (*getf(void))(unsigned char m);\nint g(void) { return getf()(4); }\n", 1, "getf"},
      {"cast", "int g(void *x) { return ((int (*)(unsigned char))x)(4); }\n", 1, "x"},
  };
  std::vector<diag_case> cases;
  for (const char *option : {"-scs", "-sco"})
    for (const auto &s : shapes)
      cases.push_back({std::string("pointer_") + s.name + "_" + (option + 1),
                       {{"e.c", s.source}},
                       {},
                       {option, "e.c"},
                       {0, {}},
                       {s.errors, {std::string("Error [1175] static parameter detected in function pointer '") +
                                   s.named + "'"}},
                       {}});
  return cases;
}

// A call of an undeclared name declares it `extern int f();`, and the name's later declaration in
// the file is held to that type at its own line, wherever the call stood. A void function
// whose calls drop the value compiles as it did.
std::vector<diag_case> late_declaration_cases() {
  const std::string warned = "e.c:2:Warning [2058] call of function without prototype";
  const std::string mismatch = "e.c:3:Error [1109] type mismatch in redeclaration of 'f'";
  const struct {
    const char *name, *call, *later;
    bool refused;
  } rows[] = {
      {"unsigned_char", "x = f();", "unsigned char f(void) { return 200; }", true},
      {"char", "x = f();", "char f(void) { return -2; }", true},
      {"unsigned_int", "x = f();", "unsigned int f(void) { return 40000; }", true},
      {"long", "x = f();", "long f(void) { return 100000; }", true},
      {"float", "x = f();", "float f(float a) { return a / 2; }", true},
      {"pointer", "x = f();", "int *f(void) { return &x; }", true},
      {"struct", "x = f();", "struct s { int a; } f(void) { struct s r; r.a = 1; return r; }", true},
      {"prototype_only", "x = f();", "unsigned char f(void);", true},
      {"in_another_function", "x = f();", "void g(void) { long f(void); }", true},
      {"void_value_used", "x = f();", "void f(void) { x = 5; }", true},
      {"void_value_tested", "if (f()) x = 1;", "void f(void) { x = 5; }", true},
      {"int_without_parameters", "x = f();", "int f(void) { return 7; }", false},
      {"int_with_parameters", "x = f(3);", "int f(int a) { return a; }", false},
      {"int_not_prototyped", "x = f();", "int f() { return 7; }", false},
      {"void_as_statement", "f();", "void f(void) { x = 5; }", false},
      {"void_value_dropped", "(void)f(); for (f(); x < 3; f()) x = x ? f(), 2 : 3;",
       "void f(void) { x = 5; }", false},
  };
  std::vector<diag_case> cases;
  for (const auto &r : rows) {
    const std::string source =
        std::string("int x;\nvoid main(void) { ") + r.call + " }\n" + r.later + "\n";
    const expect want = r.refused ? expect{1, {warned, mismatch}} : expect{0, {warned, "!Error"}};
    cases.push_back({std::string("call_before_") + r.name,
                     {{"e.c", source}},
                     {},
                     {"e.c"},
                     want,
                     want,
                     {{"e.o", r.refused ? absent : present}}});
  }
  // After a compatible definition, calls use its prototype: no 2058 there.
  const expect later_calls{0, {warned, "!e.c:4:", "!Error"}};
  cases.push_back({"call_after_the_definition",
                   {{"e.c", "int x;\nvoid main(void) { x = f(3); }\nint f(int a) { return a; }\n"
                            "void g(void) { x = f(4); }\n"}},
                   {},
                   {"e.c"},
                   later_calls,
                   later_calls,
                   {{"e.o", present}}});
  return cases;
}

std::vector<diag_case> all_cases() {
  std::vector<diag_case> cases = {
      // An error is never suppressed: -nw refuses it and the run goes on to report it.
      {"nw_refuses_an_error", {{"e.c", frame_of(300)}}, {}, {"-nw", "1300", "e.c"},
       {1, {"1300:  error messages cannot be suppressed\n", "Error [1300] stack frame too large"}},
       {1, {"1300:  error messages cannot be suppressed\n", "Error [1300] stack frame too large"}},
       {{"e.o", absent}, {"e.err", present}}},
      {"nw_hides_a_warning", {{"e.c", "int f();\nint g(void) { return f(); }\n"}}, {}, {"-nw", "2000", "-nw", "2058", "e.c"},
       {0, {}}, {0, {}}, {{"e.o", present}, {"e.err", absent}}},
      // Each run's error file holds that run's diagnostics alone.
      {"error_file_of_this_run", {{"e.c", undefined_z}, {"e.err", stale}}, {}, {"e.c"},
       {1, {}}, {1, {}}, {{"e.err", z_line}}},
      {"error_file_through_a_link", {{"e.c", undefined_z}, {"kept.txt", stale}},
       {{"e.err", "kept.txt"}}, {"e.c"}, {1, {}}, {1, {}}, {{"kept.txt", z_line}}},
      {"error_file_of_the_preprocessor", {{"e.c", "#error stop\n"}, {"e.err", stale}}, {}, {"e.c"},
       {1, {}}, {1, {}}, {{"e.err", "Error[1099] $D/e.c 1 : stop\n"}}},
      {"error_file_named_with_fe", {{"e.c", undefined_z}, {"mine.txt", stale}}, {},
       {"-fe", "mine.txt", "e.c"}, {1, {}}, {1, {}}, {{"mine.txt", z_line}}},
      // Standard output appended to a log, and the error file a link to it: never emptied.
      {"error_file_is_standard_output", {{"e.c", undefined_z}, {"out.txt", "earlier\n"}},
       {{"e.err", "out.txt"}}, {"e.c"}, {1, {}}, {1, {}}, {{"out.txt", "<starts>earlier\n"}}, ">> out.txt"},
      // Named itself, the log standard output or error goes to is never emptied or removed, even
      // by a clean run.
      {"error_file_is_the_log_of_standard_output", {{"e.c", "int x;\n"}, {"log", "earlier\n"}}, {},
       {"-fe", "log", "-verbose", "e.c"}, {0, {}}, {0, {}}, {{"log", "<starts>earlier\nvrcvzk-"}, {"e.o", present}},
       ">> log"},
      {"error_file_is_the_log_of_standard_error", {{"e.c", "int x;\n"}, {"log", "earlier\n"}}, {},
       {"-fe", "log", "-verbose", "e.c"}, {0, {"Errors:    0\n"}}, {0, {"Errors:    0\n"}},
       {{"log", "earlier\n"}, {"e.o", present}}, "2>> log"},
      // The preprocessor's warnings are the run's: its error file keeps them.
      {"preprocessor_warning_kept", {{"e.c", "int x;\nvoid main(void) { x = 1; }"}}, {}, {"e.c"},
       {0, {}}, {0, {}},
       {{"e.err", "Warning[yy] $D/e.c 2 : End of input with no newline, supplemented newline\n"},
        {"e.o", present}}},
      {"preprocessor_warning_of_line_ends_kept", {{"e.c", "int x;\r\nvoid main(void) { x = 1; }\r\n"}}, {},
       {"e.c"}, {0, {}}, {0, {}},
       {{"e.err", "Warning[yy] $D/e.c 1 : Converted [CR+LF] to [LF]\n"}, {"e.o", present}}},
      {"preprocessor_warning_beside_an_error", {{"e.c", "int x;\nint f(void) { return z; }"}}, {}, {"e.c"},
       {1, {}}, {1, {}},
       {{"e.err", "Warning[yy] $D/e.c 2 : End of input with no newline, supplemented newline\n"
                  "Error[1105] $D/e.c 2 : symbol 'z' has not been defined\n"}}},
      {"preprocessor_warning_not_shown_at_level_1", {{"e.c", "int x;\nvoid main(void) { x = 1; }"}}, {},
       {"-w1", "e.c"}, {0, {}}, {0, {}}, {{"e.err", absent}, {"e.o", present}}},
      // What the option reader prints itself is no diagnostic of the compile: -w and -nw do not
      // hide it and the error file does not hold it.
      {"option_reader_warnings_beside_the_compile", {{"e.c", undefined_z}}, {},
       {"-w1", "-nw", "2025", "-nw", "2029", "-sco", "-Oa+", "e.c"},
       {1, {"Warning [2025] default overlay locals is unsupported in extended mode, -sco ignored\n",
            "Warning [2029] default access RAM is unsupported in extended mode, -Oa ignored\n"}},
       {1, {"!Warning"}}, {{"e.err", z_line}, {"e.o", absent}}},
      {"clean_run_removes_the_error_file", {{"e.c", "int x;\n"}, {"e.err", stale}}, {}, {"e.c"},
       {0, {}}, {0, {}}, {{"e.err", absent}, {"e.o", present}}},
      // Only '/' separates folders.
      {"backslash_is_part_of_the_name", {{"back\\slash.c", "int x;\n"}, {"slash.o", "mine\n"}}, {},
       {"back\\slash.c"}, {0, {}}, {0, {}}, {{"back\\slash.o", present}, {"slash.o", "mine\n"}}},
      {"backslash_in_the_error_file", {{"back\\slash.c", undefined_z}}, {}, {"back\\slash.c"},
       {1, {}}, {1, {}}, {{"back\\slash.err", present}, {"slash.err", absent}}},
      // One object declared with two sizes.
      {"array_sizes_differ_later_smaller",
       {{"e.c", "unsigned char a[300];\nunsigned char a[3];\nvoid f(void) { a[100] = 1; }\n"}}, {},
       {"e.c"}, {1, {"e.c:2:Error [1505] redeclaration of 'a'"}},
       {1, {"e.c:2:Error [1505] redeclaration of 'a'"}}, {{"e.o", absent}}},
      {"array_sizes_differ_later_larger", {{"e.c", "unsigned char a[3];\nextern unsigned char a[300];\n"}},
       {}, {"e.c"}, {1, {"Error [1505] redeclaration of 'a'"}}, {1, {"Error [1505] redeclaration of 'a'"}},
       {}},
      {"inner_array_sizes_differ", {{"e.c", "int m[2][3];\nint m[2][4];\n"}}, {}, {"e.c"},
       {1, {"Error [1505] redeclaration of 'm'"}}, {1, {"Error [1505] redeclaration of 'm'"}}, {}},
      // A size given once holds, whichever declaration gives it.
      {"one_size_given_once",
       {{"e.c", "extern unsigned char e[];\nunsigned char e[4];\nunsigned char t[];\nunsigned char t[3];\n"
                "unsigned char c[5];\nextern unsigned char c[];\nint m[2][3];\nextern int m[][3];\n"
                "void f(void) { e[3] = 1; t[2] = 2; c[4] = 3; m[1][2] = 4; }\n"}},
       {}, {"e.c"}, {0, {}}, {0, {}},
       {{"e.o", "<dump>x_size=4 x_dimen=4,0,0,0"}, {"e.o", "<dump>x_size=3 x_dimen=3,0,0,0"},
        {"e.o", "<dump>x_size=5 x_dimen=5,0,0,0"}, {"e.o", "<dump>x_size=12 x_dimen=2,3,0,0"}}},
      {"array_types_differ", {{"e.c", "unsigned char a[3];\nint a[3];\n"}}, {}, {"e.c"},
       {1, {"Error [1109] type mismatch in redeclaration of 'a'"}},
       {1, {"Error [1109] type mismatch in redeclaration of 'a'"}}, {}},
      // The exit status: the number of errors, at most the 25 after which the run stops.
      {"status_counts_errors", {{"e.c", errors(3)}}, {}, {"e.c"}, {3, {}}, {3, {}}, {}},
      {"status_stops_at_25", {{"e.c", errors(30)}}, {}, {"e.c"}, {25, {"'nosuch24'", "!'nosuch25'"}},
       {25, {"'nosuch24'", "!'nosuch25'"}}, {}},
  };
  for (diag_case &c : pointer_cases()) cases.push_back(std::move(c));
  for (diag_case &c : late_declaration_cases()) cases.push_back(std::move(c));
  return cases;
}

class DiagnosticsAndFiles
    : public ::testing::TestWithParam<std::pair<diag_case, bool>> {};

TEST_P(DiagnosticsAndFiles, Hold) {
  const diag_case &c = GetParam().first;
  const bool extended = GetParam().second;
  const expect &want = extended ? c.ext : c.nonext;
  scratch_dir dir;
  for (const auto &[name, text] : c.before) dir.write(name, subst(text, dir.path));
  for (const auto &[name, target] : c.links) fs::create_symlink(target, dir.file(name));
  std::vector<std::string> argv{program(extended ? "vrcvzk-extended" : "vrcvzk-nonextended")};
  if (!c.redirect.empty()) argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + c.redirect, argv[0]};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const run_result r = run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(r.status, want.status) << r.out << r.err;
  EXPECT_EQ(r.out.find("nternal"), std::string::npos) << r.out;
  for (const std::string &part : want.out_has) {
    if (part[0] == '!')
      EXPECT_EQ(r.out.find(subst(part.substr(1), dir.path)), std::string::npos) << part << "\n" << r.out;
    else
      EXPECT_NE(r.out.find(subst(part, dir.path)), std::string::npos) << part << "\n" << r.out;
  }
  for (const auto &[name, text] : c.after) {
    if (text == absent)
      EXPECT_FALSE(dir.exists(name)) << name;
    else if (text == present)
      EXPECT_TRUE(dir.exists(name)) << name;
    else if (text.compare(0, 8, "<starts>") == 0)
      EXPECT_EQ(dir.read(name).rfind(text.substr(8), 0), 0u) << name << ": " << dir.read(name);
    else if (text.compare(0, 6, "<dump>") == 0)
      EXPECT_NE(run_in(dir.path, {program("coffdump"), name}, {"ASAN_OPTIONS=detect_leaks=0"}).out.find(text.substr(6)), std::string::npos)
          << text;
    else
      EXPECT_EQ(dir.read(name), subst(text, dir.path)) << name;
  }
  for (const auto &[name, target] : c.links) EXPECT_TRUE(fs::is_symlink(dir.file(name))) << name;
}

std::vector<std::pair<diag_case, bool>> over_both_programs() {
  std::vector<std::pair<diag_case, bool>> runs;
  for (const diag_case &c : all_cases())
    for (bool extended : {true, false}) runs.emplace_back(c, extended);
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Rows, DiagnosticsAndFiles, ::testing::ValuesIn(over_both_programs()),
                         [](const ::testing::TestParamInfo<std::pair<diag_case, bool>> &info) {
                           return info.param.first.name + (info.param.second ? "_ext" : "_nonext");
                         });

}  // namespace
