// Where the compiler and its preprocessor meet: file names reach markers, __FILE__, messages
// and the object as they are; lines are counted as written; the preprocessor's failures are
// never lost. The same in both programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

const char *const programs[] = {"vrcvzk-extended", "vrcvzk-nonextended"};

struct edge_case {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // made before the run: name, text
  std::vector<std::string> args;                           // "-fo=x.o" is added
  bool compiles;                                           // status 0 and an object, or neither
  std::vector<std::string> says = {};       // in the run's output
  std::vector<std::string> dump_has = {};   // in the object's dump
  std::vector<std::string> dump_lacks = {};
  std::vector<std::string> object_has = {};  // bytes in the object
  std::string preprocessor = {};  // a stand-in for cppvzk, beside a copy of the compiler
  std::vector<std::string> says_not = {};  // not in the run's output
  std::vector<std::pair<std::string, dev_t>> devices = {};  // character devices made before the run
};

void PrintTo(const edge_case &c, std::ostream *os) { *os << c.name; }

// "@" in a text stands for the scratch folder's path.
std::string placed(std::string text, const std::string &dir) {
  for (size_t at = 0; (at = text.find('@', at)) != std::string::npos; at += dir.size())
    text.replace(at, 1, dir);
  return text;
}

// Lines the preprocessor counts and the compiler has nothing to do with.
std::string many_lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "/* row */\n";
  return text;
}

const std::string kMain = "char x;\nvoid main(void)\n{\n  x = 1;\n}\n";

class PreprocessorEdges : public ::testing::TestWithParam<edge_case> {};

TEST_P(PreprocessorEdges, NamesAndLinesAsWrittenAndNoFailureLost) {
  const edge_case &c = GetParam();
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir, alone;
    for (const auto &[name, text] : c.files) {
      std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
      dir.write(name, placed(text, dir.path));
    }
    // A node of the scratch folder's own, never the machine's device.
    for (const auto &[name, device] : c.devices)
      if (mknod(dir.file(name).c_str(), S_IFCHR | 0600, device) != 0)
        GTEST_SKIP() << "mknod is not allowed here: the case needs a character device";
    std::vector<std::string> argv{program(prog)};
    if (!c.preprocessor.empty()) {
      argv[0] = alone.file("cc");
      std::filesystem::copy_file(program(prog), argv[0]);
      alone.write("cppvzk", c.preprocessor);
      chmod(alone.file("cppvzk").c_str(), 0755);
    }
    for (const std::string &a : c.args) argv.push_back(placed(a, dir.path));
    argv.push_back("-fo=x.o");
    const run_result r = run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
    const std::string said = r.out + r.err;
    for (const std::string &s : c.says) EXPECT_NE(said.find(placed(s, dir.path)), std::string::npos) << s << "\n" << said;
    for (const std::string &s : c.says_not) EXPECT_EQ(said.find(placed(s, dir.path)), std::string::npos) << s << "\n" << said;
    EXPECT_EQ(said.find("-2147483648"), std::string::npos) << said;
    if (!c.compiles) {
      EXPECT_EQ(r.status, 1) << said;
      EXPECT_FALSE(dir.exists("x.o"));
      continue;
    }
    ASSERT_EQ(r.status, 0) << said;
    ASSERT_TRUE(dir.exists("x.o"));
    const run_result dump = run_in(dir.path, {program("coffdump"), "x.o"});
    for (const std::string &s : c.dump_has) EXPECT_NE(dump.out.find(placed(s, dir.path)), std::string::npos) << s << "\n" << dump.out;
    for (const std::string &s : c.dump_lacks) EXPECT_EQ(dump.out.find(placed(s, dir.path)), std::string::npos) << s;
    const std::string object = dir.read("x.o");
    for (const std::string &s : c.object_has) EXPECT_NE(object.find(placed(s, dir.path)), std::string::npos) << s;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Preprocessor, PreprocessorEdges,
    ::testing::Values(
        // A header with a backslash in its name, found beside its includer in another folder;
        // its own include is found there too.
        edge_case{"BackslashHeaderError",
                  {{"src/t.c", "#include \"k\\q.h\"\n"},
                   {"src/k\\q.h", "#include \"inner.h\"\nchar e = ;\n"},
                   {"src/inner.h", "int inner;\n"}},
                  {"src/t.c"}, false, {"@/src/k\\q.h:2:Error [1100] syntax error"}},
        edge_case{"BackslashHeaderName",
                  {{"src/t.c", "#include \"k\\q.h\"\n" + kMain},
                   {"src/k\\q.h", "#include \"inner.h\"\nconst char *f = \"<\" __FILE__ \">\";\n"},
                   {"src/inner.h", "int inner;\n"}},
                  {"src/t.c"}, true, {}, {"(@/src/k\\q.h)"}, {}, {"<k\\q.h>"}},
        // Line markers of line 1, which the library left out.
        edge_case{"LineOneWithAName", {{"t.c", "char q;\n#line 1 \"zz.c\"\nchar e = ;\n"}}, {"t.c"}, false,
                  {"@/zz.c:1:Error [1100] syntax error"}},
        edge_case{"LineOneWithoutAName", {{"t.c", "char q;\n#line 1\nchar e = ;\n"}}, {"t.c"}, false,
                  {"@/t.c:1:Error [1100] syntax error"}},
        edge_case{"LineOneFirst", {{"t.c", "#line 1 \"zz.c\"\nchar e = ;\n"}}, {"t.c"}, false,
                  {"@/zz.c:1:Error [1100] syntax error"}},
        edge_case{"LineOneRecords", {{"t.c", "char q;\n#line 1 \"zz.c\"\n" + kMain}}, {"t.c"}, true, {},
                  {"l_lnno=4 ", "(@/zz.c)"}, {"l_lnno=6 "}},
        // The scanner's line counter ends at 2147483647.
        edge_case{"LinePastTheCounter", {{"t.c", "#line 2147483646\nchar a;\nchar b;\nchar c;\n"}}, {"t.c"}, false,
                  {"@/t.c:2147483647:Error [1000] line number past 2147483647"}},
        edge_case{"LastLineOfTheCounter", {{"t.c", "#line 2147483646\nchar a;\nchar b;\n"}}, {"t.c"}, true},
        // A header that ends on the last line: the marker back to its includer is no line past it.
        edge_case{"HeaderEndsOnTheLastLine",
                  {{"t.c", "#include \"h.h\"\nchar b;\n" + kMain}, {"h.h", "#line 2147483647\nint hh;\n"}},
                  {"t.c"}, true, {}, {}, {}, {}, {}, {"line number past"}},
        edge_case{"HeaderPastTheLastLine",
                  {{"t.c", "#include \"h.h\"\nchar b;\n"}, {"h.h", "#line 2147483647\nint hh;\nint hi;\n"}},
                  {"t.c"}, false, {"@/h.h:2147483647:Error [1000] line number past 2147483647"}},
        edge_case{"LineDirectiveToTheLastLine", {{"t.c", "#line 2147483647\nchar a;\n"}}, {"t.c"}, true,
                  {}, {}, {}, {}, {}, {"Line number"}},
        // Past 32,767 lines, as generated tables reach, without a word; the markers count on.
        edge_case{"ManyLines", {{"t.c", many_lines(40000) + "#include \"h.h\"\nchar e = ;\n"}, {"h.h", "char h;\n"}},
                  {"t.c"}, false, {"@/t.c:40002:Error [1100] syntax error"}, {}, {}, {}, {}, {"Warning"}},
        edge_case{"ManyLinesCompile", {{"t.c", many_lines(40000) + kMain}}, {"t.c"}, true, {}, {}, {}, {}, {},
                  {"Warning", "Line number"}},
        // A source that never ends, or one line of NUL bytes longer than the preprocessor's line,
        // ends at that limit: the NULs are reported as far as they were read.
        edge_case{"EndlessSource", {}, {"z.c"}, false,
                  {"@/z.c:1:Error: Too long source line", "@/z.c:1:Warning: null character taken as white space"},
                  {}, {}, {}, {}, {":2:"}, {{"z.c", makedev(1, 5)}}},
        edge_case{"LongLineOfNuls", {{"t.c", std::string(200000, '\0') + "\n" + kMain}}, {"t.c"}, false,
                  {"@/t.c:1:Error: Too long source line", "@/t.c:1:Warning: null character taken as white space"}},
        // A header wholly inside its guard is read again once its macro is gone; what stands
        // outside a guard, or in its #else, each time it is included.
        edge_case{"GuardedHeaderAfterItsMacroIsGone",
                  {{"t.c", "#define V char a;\n#include \"h.h\"\n#include \"h.h\"\n#undef H\n#undef V\n"
                           "#define V char e = ;\n#include \"h.h\"\n"},
                   {"h.h", "#ifndef H\n#define H\nV\n#endif\n"}},
                  {"t.c"}, false, {"@/h.h:3:Error [1100] syntax error"}},
        edge_case{"GuardedHeaderWhileItsMacroStands",
                  {{"t.c", "#define V char a;\n#include \"h.h\"\n#undef V\n#define V char e = ;\n#include \"h.h\"\n" + kMain},
                   {"h.h", "#ifndef H\n#define H\nV\n#endif\n"}},
                  {"t.c"}, true},
        edge_case{"PartOutsideTheGuard",
                  {{"t.c", "#define V char a;\n#include \"h.h\"\n#undef V\n#define V char e = ;\n#include \"h.h\"\n"},
                   {"h.h", "#ifndef H\n#define H\n#endif\nV\n"}},
                  {"t.c"}, false, {"@/h.h:4:Error [1100] syntax error"}},
        edge_case{"PartInTheGuardsElse",
                  {{"t.c", "#define V char a;\n#include \"h.h\"\n#undef V\n#define V char e = ;\n#include \"h.h\"\n"},
                   {"h.h", "#ifndef H\n#define H\n#else\nV\n#endif\n"}},
                  {"t.c"}, false, {"@/h.h:4:Error [1100] syntax error"}},
        // Program text is never rewritten, even where it equals a file's name.
        edge_case{"LiteralLikeTheFileName",
                  {{"b\\n.c", "const char *g = \"@/b\\n.c\";\nconst char *f = \"<\" __FILE__ \">\";\n" + kMain}},
                  {"b\\n.c"}, true, {}, {}, {}, {"@/b\n.c", "<@/b\\n.c>"}},
        // CR-only line ends are line ends.
        edge_case{"CarriageReturnLines", {{"t.c", "char a;\r// c\rchar b;\rchar e = ;\r"}}, {"t.c"}, false,
                  {"@/t.c:4:Error [1100] syntax error"}},
        edge_case{"CarriageReturnDefine", {{"t.c", "char a;\r#define V b\r// c\rchar V;\r"}}, {"t.c"}, true, {},
                  {"= 'a'", "= 'b'"}},
        // The preprocessor's failure is not read from the words of a file's name.
        edge_case{"ErrorInAFolderNamedLikeAWarning", {{"a: warning: b/t.c", "#error stop here\nint x;\n"}},
                  {"a: warning: b/t.c"}, false, {"b/t.c:1:Error [1099] stop here"}},
        edge_case{"MissingHeaderInAFolderNamedLikeAWarning",
                  {{"a: warning: b/t.c", "#include \"nothere.h\"\nint x;\n"}}, {"a: warning: b/t.c"}, false,
                  {"b/t.c:1:Error: Can't open include file \"nothere.h\""}},
        // A preprocessor that dies of a signal.
        edge_case{"PreprocessorKilled", {{"t.c", kMain}}, {"t.c"}, false,
                  {"cppvzk ended by signal 11 (Segmentation fault)"}, {}, {}, {},
                  "#!/bin/sh\nkill -SEGV $$\n"}),
    [](const ::testing::TestParamInfo<edge_case> &info) { return info.param.name; });

// A FIFO as the source, fed NUL bytes for as long as anyone reads it: the preprocessor stops at
// its line limit, and the run ends with the error.
TEST(PreprocessorEdges, SourceFifoFedForever) {
  std::signal(SIGPIPE, SIG_IGN);  // the reader goes first
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    const std::string fifo = dir.file("f.c");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    // Opened without blocking, so the feeder never waits on a reader that will not come.
    std::thread feeder([&] {
      const std::string zeros(4096, '\0');
      while (!done) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        while (!done) {
          if (write(fd, zeros.data(), zeros.size()) >= 0) continue;
          if (errno != EAGAIN) break;
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        close(fd);
      }
    });
    const run_result r = run_in(dir.path, {program(prog), "f.c", "-fo=x.o"}, {"ASAN_OPTIONS=detect_leaks=0"});
    done = true;
    feeder.join();
    const std::string said = r.out + r.err;
    EXPECT_EQ(r.status, 1) << said;
    EXPECT_NE(said.find(dir.path + "/f.c:1:Error: Too long source line"), std::string::npos) << said;
    EXPECT_FALSE(dir.exists("x.o"));
  }
}

}  // namespace
