// Inputs and paths a new user gets wrong: no file of theirs is lost, no error passes with
// status 0, and no internal consistency exit is reached; the same in both programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

const char *const programs[] = {"vrcvzk-extended", "vrcvzk-nonextended"};
const std::string kSource = "int x;\nvoid main(void)\n{\n  x = 1;\n}\n";

std::string repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

run_result compile(const scratch_dir &dir, const std::string &prog, const std::vector<std::string> &args) {
  std::vector<std::string> argv{program(prog)};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
}

// What no run may print, whatever its input; out of memory alone may show its -internal- fatal.
void expect_no_internal_exit(const run_result &r, bool out_of_memory = false) {
  for (const char *text : {"-internal-", "Bad terminal", "Internal compiler error", "unable to reduce"}) {
    if (out_of_memory && std::string(text) == "-internal-") continue;
    EXPECT_EQ((r.out + r.err).find(text), std::string::npos) << r.out << r.err;
  }
  EXPECT_LT(r.status, 128) << "ended by a signal\n" << r.out << r.err;
}

struct bad_case {
  std::string name;
  std::string source;               // t.c
  std::vector<std::string> args;    // t.c is not added
  std::string message;              // in standard output or standard error
  std::vector<std::string> absent;  // files the run must not leave
  std::function<void(const scratch_dir &)> setup = nullptr;
  std::vector<std::string> fresh = {};  // error files of the setup: this run's lines alone
};

void PrintTo(const bad_case &c, std::ostream *os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<bad_case> {};

TEST_P(BadInput, RefusedWithAMessageAndNothingLost) {
  const bad_case &c = GetParam();
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    dir.write("t.c", c.source);
    if (c.setup) c.setup(dir);
    const run_result r = compile(dir, prog, c.args);
    EXPECT_NE(r.status, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    expect_no_internal_exit(r);
    EXPECT_EQ(dir.read("t.c"), c.source);
    for (const std::string &name : c.absent) EXPECT_FALSE(dir.exists(name)) << name;
    for (const std::string &name : c.fresh) {
      ASSERT_TRUE(dir.exists(name)) << name;
      EXPECT_EQ(dir.read(name).rfind("Error[", 0), 0u) << name << ": " << dir.read(name);
    }
  }
}

// 66 functions of 1,000 instructions in one code section: more line numbers than the object
// format holds, and with an operand each, more relocations too.
std::string too_many(const std::string &instruction) {
  std::string s = "char x;\n";
  for (int f = 0; f < 66; ++f)
    s += "void f" + std::to_string(f) + "(void)\n{\n_asm\n" + repeat(repeat(instruction + " ", 100) + "\n", 10) +
         "_endasm\n}\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Driver, BadInput,
    ::testing::Values(
        bad_case{"ErrorFileIsTheSource", kSource, {"-fe=t.c", "t.c"}, "the error file 't.c' is also the source file", {"t.o"}},
        bad_case{"ObjectFileIsTheSource", kSource, {"-fo=t.c", "t.c"}, "is also the source file", {"t.err"}},
        bad_case{"ObjectFileIsAHardLinkOfTheSource", kSource, {"-fo=h.c", "t.c"}, "is also the source file",
                 {"t.o"}, [](const scratch_dir &d) { ASSERT_EQ(link(d.file("t.c").c_str(), d.file("h.c").c_str()), 0); }},
        bad_case{"ObjectFileIsThePreprocessedFile", kSource, {"-fo=t.i", "t.c"}, "is also the preprocessed file", {"t.i"}},
        bad_case{"ErrorFileIsThePreprocessedFile", kSource, {"-fe=./t.i", "t.c"}, "is also the preprocessed file",
                 {"t.i", "t.o"}},
        bad_case{"ObjectFileIsTheErrorFile", kSource, {"-fo=t.err", "t.c"}, "is also the error file", {"t.err"}},
        bad_case{"ObjectAndErrorFileAlike", kSource, {"-fo=x.o", "-fe=sub/../x.o", "t.c"}, "the object file 'x.o' is also the error file",
                 {"x.o", "t.o"}, [](const scratch_dir &d) { d.write("sub/keep", ""); }},
        bad_case{"SecondSourceFile", kSource, {"t.c", "u.c"}, "Error [1033] preprocessor can only input one file at a time",
                 {"t.o", "u.o"}},
        bad_case{"TooManyLineNumbers", too_many("nop"), {"t.c"}, "Error [1070] too many line numbers in section",
                 {"t.o"}},
        // An error file found is started afresh; an object of an earlier run goes.
        bad_case{"ErrorWithOutputsFound", "void f(void) { x = ; }\n", {"-fe=e.log", "-fo=x.o", "t.c"},
                 ":1:Error [1100] syntax error", {"x.o", "t.o", "t.err"},
                 [](const scratch_dir &d) {
                   d.write("e.log", "the user's log\n");
                   d.write("x.o", "an object of an earlier run");
                 },
                 {"e.log"}},
        bad_case{"TooManyRelocations", too_many("movwf x, 1"), {"t.c"},
                 "Error [1071] too many relocations in section '.code_t.o'", {"t.o"}},
        bad_case{"ConstantTooLarge", "long x = " + repeat("9", 1000) + ";\n", {"t.c"},
                 ":1:Error [1000] integer constant too large for any integer type", {"t.o"}},
        bad_case{"TypedefFunctionDefinition", "typedef void f(void) { }\n", {"t.c"}, ":1:Error [1100] syntax error",
                 {"t.o"}}),
    [](const ::testing::TestParamInfo<bad_case> &info) { return info.param.name; });

// Output names that are links, and a .i file of the user's: a link is written through, never
// removed; a dangling link counts as the file it would create; the intermediate preprocessed
// file never takes the place of the user's.
struct path_case {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // made before the run: name, text
  std::vector<std::pair<std::string, std::string>> links;  // made before the run: name, target
  std::vector<std::string> args;
  bool fails;
  std::string message;  // in the output; "" for none
  // Every regular file afterwards and its text: "<object>" for an object, "<any>" for any text,
  // "<has>x" for a text holding x. The links and the FIFO must stand as made, and nothing else.
  std::vector<std::pair<std::string, std::string>> after;
  std::string fifo = "";      // made with a reader open throughout the run
  std::string redirect = "";  // a shell's redirection of the run's output, "> out.txt"
};

void PrintTo(const path_case &c, std::ostream *os) { *os << c.name; }

// What the folder holds, directories aside: a link as "-> target", a FIFO as "<fifo>", an
// object as "<object>", any other file as its text.
std::map<std::string, std::string> contents_of(const scratch_dir &dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> found;
  for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir.path)) {
    const std::string name = e.path().lexically_relative(dir.path).string();
    if (e.is_symlink())
      found[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_fifo())
      found[name] = "<fifo>";
    else if (e.is_regular_file())
      found[name] = dir.read(name).compare(0, 2, "\x34\x12") == 0 ? "<object>" : dir.read(name);
  }
  return found;
}

bool text_fits(const std::string &text, const std::string &wanted) {
  if (wanted == "<any>") return true;
  if (wanted.compare(0, 5, "<has>") == 0) return text.find(wanted.substr(5)) != std::string::npos;
  return text == wanted;
}

class OutputPaths : public ::testing::TestWithParam<path_case> {};

TEST_P(OutputPaths, LinksStayAndTheUsersFilesAreKept) {
  const path_case &c = GetParam();
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    for (const auto &[name, text] : c.files) dir.write(name, text);
    for (const auto &[name, target] : c.links) {
      std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
      ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0) << name;
    }
    int reader = -1;
    if (!c.fifo.empty()) {
      ASSERT_EQ(mkfifo(dir.file(c.fifo).c_str(), 0600), 0);
      reader = open(dir.file(c.fifo).c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
    }
    std::vector<std::string> argv{program(prog)};
    if (!c.redirect.empty()) argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + c.redirect, program(prog)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const run_result r = run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
    if (reader >= 0) close(reader);
    EXPECT_EQ(r.status != 0, c.fails) << r.out << r.err;
    if (!c.message.empty()) {
      EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    }
    expect_no_internal_exit(r);

    std::map<std::string, std::string> wanted;
    for (const auto &[name, text] : c.after) wanted[name] = text;
    for (const auto &[name, target] : c.links) wanted[name] = "-> " + target;
    if (!c.fifo.empty()) wanted[c.fifo] = "<fifo>";
    const std::map<std::string, std::string> found = contents_of(dir);
    for (const auto &[name, text] : found) {
      const auto w = wanted.find(name);
      if (w == wanted.end())
        ADD_FAILURE() << "left behind: " << name;
      else
        EXPECT_TRUE(text_fits(text, w->second)) << name << " holds:\n" << text;
    }
    for (const auto &[name, text] : wanted) EXPECT_TRUE(found.count(name)) << "missing: " << name;
  }
}

const std::string kBad = "void main(void) { x = ; }\n";
const std::string kWarns = "#pragma nosuch\nint x;\n";
const std::string kKeep = "the user's text\n";
const std::string kObject = std::string("\x34\x12", 2) + "an object of an earlier run";

INSTANTIATE_TEST_SUITE_P(
    Driver, OutputPaths,
    ::testing::Values(
        // No object of an earlier run stays under the name asked for after an error: the regular
        // file a link names is emptied.
        path_case{"ObjectLinkOnAFailedCompile", {{"t.c", kBad}, {"old.o", kObject}}, {{"l.o", "old.o"}},
                  {"-fo=l.o", "t.c"}, true, "/t.c:1:Error [1100] syntax error",
                  {{"t.c", kBad}, {"old.o", ""}, {"t.err", "<has>syntax error"}}},
        path_case{"ObjectLinkOnAPreprocessorError", {{"t.c", "#error stop\n"}, {"old.o", kObject}},
                  {{"l.o", "old.o"}}, {"-fo=l.o", "t.c"}, true, "/t.c:1:Error [1099] stop",
                  {{"t.c", "#error stop\n"}, {"old.o", ""}, {"t.err", "<has>stop"}}},
        path_case{"ObjectOnAPreprocessorError", {{"t.c", "#error stop\n"}, {"t.o", kObject}}, {}, {"t.c"}, true,
                  "/t.c:1:Error [1099] stop", {{"t.c", "#error stop\n"}, {"t.err", "<has>stop"}}},
        path_case{"ObjectLinkIsWrittenThrough", {{"t.c", kSource}, {"keep.txt", kKeep}}, {{"l.o", "keep.txt"}},
                  {"-fo=l.o", "t.c"}, false, "", {{"t.c", kSource}, {"keep.txt", "<object>"}}},
        // The file an error-file link names is started afresh, and stays, emptied, when the run
        // has nothing to say.
        path_case{"ErrorFileLinkLeftEmpty", {{"t.c", kSource}, {"keep.txt", kKeep}}, {{"l.err", "keep.txt"}},
                  {"-fe=l.err", "t.c"}, false, "", {{"t.c", kSource}, {"keep.txt", ""}, {"t.o", "<object>"}}},
        // The shape of a link to the process's standard output: a link to a link to the file
        // the output goes to.
        path_case{"ErrorFileLinkToStandardOutput", {{"t.c", kSource}},
                  {{"dev/stdout", "../fd/1"}, {"fd/1", "../out.txt"}}, {"-fe=dev/stdout", "t.c"}, false, "",
                  {{"t.c", kSource}, {"out.txt", ""}, {"t.o", "<object>"}}, "", "> out.txt"},
        // The object may not be written over the run's messages: refused before it is begun.
        path_case{"ObjectIsStandardOutput", {{"ok.c", kWarns}}, {}, {"ok.c", "-verbose"}, true,
                  "/ok.o' is also standard output",
                  {{"ok.c", kWarns}, {"ok.o", "<has>mode)\nCopyright"}}, "", "> ok.o"},
        path_case{"ObjectIsStandardError", {{"ok.c", kWarns}}, {}, {"-fo=log", "ok.c"}, true, "",
                  {{"ok.c", kWarns}, {"log", "Error: the object file 'log' is also standard error\n"}}, "",
                  "2> log"},
        path_case{"ErrorFileLinkToAFifo", {{"t.c", kSource}}, {{"l.err", "pipe"}}, {"-fe=l.err", "t.c"}, false,
                  "", {{"t.c", kSource}, {"t.o", "<object>"}}, "pipe"},
        path_case{"DanglingErrorFileLinkToTheObject", {{"w.c", kWarns}}, {{"e.lnk", "w.o"}}, {"-fe=e.lnk", "w.c"},
                  true, "is also the error file", {{"w.c", kWarns}}},
        path_case{"DanglingLinksToTheObjectFromAnotherFolder", {{"w.c", kWarns}},
                  {{"a.lnk", "sub/b.lnk"}, {"sub/b.lnk", "../w.o"}}, {"-fe=a.lnk", "w.c"}, true,
                  "is also the error file", {{"w.c", kWarns}}},
        path_case{"DanglingErrorFileLinkToThePreprocessedFile", {{"w.c", kWarns}}, {{"e.lnk", "w.i"}},
                  {"-fe=e.lnk", "w.c"}, true, "the error file 'e.lnk' is also the preprocessed file",
                  {{"w.c", kWarns}}},
        path_case{"DanglingErrorFileLinkToANewFile", {{"w.c", kWarns}}, {{"e.lnk", "w.log"}}, {"-fe=e.lnk", "w.c"},
                  false, "/w.c:1:Warning [2002] unknown pragma 'nosuch'",
                  {{"w.c", kWarns}, {"w.o", "<object>"}, {"w.log", "<has>unknown pragma 'nosuch'"}}},
        path_case{"UsersDotIFileKept", {{"t.c", kSource}, {"t.i", kKeep}}, {}, {"t.c"}, false, "",
                  {{"t.c", kSource}, {"t.i", kKeep}, {"t.o", "<object>"}}},
        path_case{"UsersDotIFileKeptForASourceElsewhere", {{"sub/t.c", kSource}, {"t.i", kKeep}}, {}, {"sub/t.c"},
                  false, "", {{"sub/t.c", kSource}, {"t.i", kKeep}, {"t.o", "<object>"}}},
        path_case{"UsersDotIFileKeptOnAnError", {{"t.c", kBad}, {"t.i", kKeep}}, {}, {"t.c"}, true,
                  "/t.c:1:Error [1100] syntax error", {{"t.c", kBad}, {"t.i", kKeep}, {"t.err", "<any>"}}},
        path_case{"UsersDotIFileKeptOnAPreprocessorError", {{"t.c", "#error stop\n"}, {"t.i", kKeep}}, {}, {"t.c"},
                  true, "/t.c:1:Error [1099] stop",
                  {{"t.c", "#error stop\n"}, {"t.i", kKeep}, {"t.err", "<any>"}}},
        // With -E the .i file is the output: a file is overwritten, a link written through and
        // kept even when preprocessing fails.
        path_case{"PreprocessOnlyWritesTheDotIFile", {{"t.c", kSource}, {"t.i", kKeep}}, {}, {"-E", "t.c"}, false,
                  "", {{"t.c", kSource}, {"t.i", "<has>x = 1;"}}},
        path_case{"PreprocessOnlyKeepsADotILink", {{"t.c", "#error stop\n"}, {"keep.txt", kKeep}},
                  {{"t.i", "keep.txt"}}, {"-E", "t.c"}, true, "Error [1099] stop",
                  {{"t.c", "#error stop\n"}, {"keep.txt", kKeep}, {"t.err", "<any>"}}}),
    [](const ::testing::TestParamInfo<path_case> &info) { return info.param.name; });

// The intermediate file's name is the run's own and random: if it reached the object, the
// listing or a message, two runs would differ beyond the object's time stamp.
TEST(BadPaths, IntermediateNameReachesNoOutput) {
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    dir.write("t.c", kWarns + "void main(void)\n{\n  x = 2;\n}\n");
    std::string out[2], object[2];
    for (int i = 0; i < 2; ++i) {
      const run_result r = compile(dir, prog, {"-s", "-w3", "t.c"});
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      out[i] = r.out + r.err + dir.read("t.err");
      std::filesystem::remove(dir.file("t.err"));  // appended to otherwise
      object[i] = dir.read("t.o");
      ASSERT_GT(object[i].size(), 8u);
      object[i].replace(4, 4, 4, '\0');
    }
    EXPECT_NE(out[0].find("unknown pragma"), std::string::npos) << out[0];
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(object[0], object[1]);
  }
}

// However the run ends, its intermediate file goes: here the preprocessor is a script that
// writes it and then ends the compiler with a signal, and one that cannot start at all.
TEST(BadPaths, IntermediateFileGoesOnASignalAndAFailedStart) {
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir, alone;  // the compiler's copy lies in a folder of its own
    dir.write("t.c", kSource);
    dir.write("t.i", kKeep);
    std::filesystem::copy_file(program(prog), alone.file("cc"));
    const std::vector<std::string> argv{alone.file("cc"), "t.c"};
    const std::map<std::string, std::string> before = contents_of(dir);

    run_result r = run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("File or path is not found"), std::string::npos) << r.out;
    EXPECT_EQ(contents_of(dir), before);

    alone.write("cppvzk", "#!/bin/sh\nprintf 'int x;\\n' > \"$2\"\nkill -TERM $PPID\n");
    chmod(alone.file("cppvzk").c_str(), 0755);
    r = run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.out << r.err;
    EXPECT_EQ(contents_of(dir), before);
  }
}

// A section pragma in a body takes effect where it stands, never reaching the matcher: code
// from the next function on, data from the next declaration.
TEST(BadPaths, SectionPragmaInABodyTakesEffectForTheNextFunction) {
  const std::string source =
      "int x;\nvoid f(void)\n{\n  if (x) {\n#pragma code other\n    x = 1;\n  }\n"
      "#pragma romdata rd\n}\nvoid g(void)\n{\n  x = 2;\n}\nrom char r = 1;\n";
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    dir.write("t.c", source);
    const run_result r = compile(dir, prog, {"t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    expect_no_internal_exit(r);
    const run_result d = run_in(dir.path, {program("coffdump"), "t.o"});
    for (const char *part : {"Section[4]: .code_t.o\n", "Section[5]: other\n", "Section[6]: rd\n",
                             "'f' n_value=0x0 n_scnum=4 ", "'g' n_value=0x0 n_scnum=5 ", "'r' n_value=0x0 n_scnum=6 "})
      EXPECT_NE(d.out.find(part), std::string::npos) << part << "\n" << d.out;
  }
}

// A device or FIFO named as an output file is written in place or left alone, never removed;
// the device is made here, never one of the machine's own.
TEST(BadPaths, SpecialFilesAreNeverRemoved) {
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    dir.write("t.c", kSource);
    dir.write("bad.c", "void main(void) { x = ; }\n");
    // No reader ever opens the FIFO: only a run that fails before writing its object may name it.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    run_result r = compile(dir, prog, {"-fo=fifo", "bad.c"});
    EXPECT_NE(r.status, 0);
    expect_no_internal_exit(r);
    struct stat st;
    ASSERT_EQ(stat(dir.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    if (mknod(dir.file("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 ||
        mknod(dir.file("null2").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
      GTEST_SKIP() << "mknod is not allowed here: the device case needs a character device";
    }
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-fo=null", "t.c"}, {"-fe=null", "t.c"}, {"-fo=null", "-fe=null2", "bad.c"},
          {"-fo=null", "-fe=null", "t.c"}}) {
      SCOPED_TRACE(args[0] + " " + args[1]);
      r = compile(dir, prog, args);
      EXPECT_EQ(r.status != 0, args.back() == "bad.c") << r.out << r.err;
      expect_no_internal_exit(r);
      for (const char *name : {"null", "null2"}) {
        ASSERT_EQ(stat(dir.file(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << name;
      }
    }
  }
}

// Running out of memory under an address-space limit: the numbered message and a non-zero
// status, never a signal. The file needs about 75 MB of address space; the limits stop the
// compile in different stages.
TEST(BadPaths, OutOfMemoryIsMessage101) {
#if defined(VRC_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve more address space than any such limit allows";
#endif
  scratch_dir dir;
  std::string source;
  for (int i = 0; i < 50; ++i) source += "int x" + std::to_string(i) + ";\n";
  source += "void main(void)\n{\n";
  for (int i = 0; i < 15000; ++i) source += "  x" + std::to_string(i % 50) + " = x" + std::to_string(i % 47) + " + 1;\n";
  dir.write("big.c", source + "}\n");
  for (const char *prog : programs) {
    for (const char *kib : {"30000", "55000"}) {
      SCOPED_TRACE(std::string(prog) + " under " + kib + " KiB");
      const run_result r = run_in(dir.path, {"/bin/sh", "-c", std::string("ulimit -v ") + kib + " && exec \"$0\" big.c",
                                             program(prog)});
      expect_no_internal_exit(r, true);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find(":Fatal [101] -internal- Out of memory\n"), std::string::npos) << r.out << r.err;
      EXPECT_FALSE(dir.exists("big.o"));
    }
  }
}

}  // namespace
