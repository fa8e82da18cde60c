// What a run leaves as build tools and users drive it: closed or broken standard streams, two
// runs on one source at once, the object of an earlier run, folders that take no new name, a
// full disk and the modes of the files made. Both programs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

const char *const programs[] = {"vrcvzk-extended", "vrcvzk-nonextended"};
const std::vector<std::string> no_leak_check{"ASAN_OPTIONS=detect_leaks=0"};

const std::string kSource = "int x;\nvoid main(void)\n{\n  x = 1;\n}\n";
const std::string kWarns = "#pragma nosuch\nint x;\n";
const std::string kWarnsAndFails = "#pragma nosuch\nint f(void) { return z; }\n";
const std::string kEarlier = std::string("\x34\x12", 2) + "an object of an earlier run";

// "$D" in a text stands for the scratch folder's path.
std::string placed(std::string text, const std::string &dir) {
  for (size_t at; (at = text.find("$D")) != std::string::npos;) text.replace(at, 2, dir);
  return text;
}

const std::string kWarningLine = "Warning[2002] $D/t.c 1 : unknown pragma 'nosuch'\n";
const std::string kErrorLine = "Error[1105] $D/t.c 2 : symbol 'z' has not been defined\n";

bool is_object(const std::string &text) { return text.size() > 20 && text.compare(0, 2, "\x34\x12") == 0; }

struct stream_case {
  std::string name;
  std::string redirect;  // a shell's redirection of the run's standard streams
  std::string source;    // t.c
  std::vector<std::string> args;
  int status;
  std::string error_file;  // t.err afterwards
};

void PrintTo(const stream_case &c, std::ostream *os) { *os << c.name; }

class ClosedStreams : public ::testing::TestWithParam<stream_case> {};

// A closed standard stream takes no file of the run: each diagnostic reaches the error file
// once, whole.
TEST_P(ClosedStreams, EachDiagnosticOnceInTheErrorFile) {
  const stream_case &c = GetParam();
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    dir.write("t.c", c.source);
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" " + c.redirect, program(prog)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back("t.c");
    const run_result r = run_in(dir.path, argv, no_leak_check);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(dir.read("t.err"), placed(c.error_file, dir.path));
    std::set<std::string> left{"t.c", "t.err"};
    if (c.status == 0) {
      EXPECT_TRUE(is_object(dir.read("t.o")));
      left.insert("t.o");
    }
    EXPECT_EQ(files_in(dir), left);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ClosedStreams,
    ::testing::Values(
        stream_case{"StandardOutputClosed", ">&-", kWarns, {"-verbose"}, 0, kWarningLine},
        stream_case{"StandardOutputClosedOnAnError", ">&-", kWarnsAndFails, {}, 1, kWarningLine + kErrorLine},
        stream_case{"AllThreeClosed", "<&- >&- 2>&-", kWarnsAndFails, {"-verbose"}, 1,
                    kWarningLine + kErrorLine}),
    [](const ::testing::TestParamInfo<stream_case> &info) { return info.param.name; });

class BrokenOutput : public ::testing::TestWithParam<stream_case> {};

// Standard output a pipe whose reader has gone: the compile goes on as if nobody listened, the
// preprocessor's own talk included, and the error file says what there was to say.
TEST_P(BrokenOutput, TheCompileGoesOn) {
  const stream_case &c = GetParam();
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir, capture;
    dir.write("t.c", c.source);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    close(pipe_ends[0]);
    std::vector<std::string> argv{program(prog)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back("t.c");
    const pid_t pid = start_in(dir.path, argv, no_leak_check, "", capture.file("err"), pipe_ends[1]);
    close(pipe_ends[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "status " << status << "\n"
                                                                       << capture.read("err");
    EXPECT_EQ(dir.read("t.err"), placed(c.error_file, dir.path));
    EXPECT_EQ(is_object(dir.read("t.o")), c.status == 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BrokenOutput,
    ::testing::Values(stream_case{"Verbose", "", kWarns, {"-verbose"}, 0, kWarningLine},
                      stream_case{"Listing", "", kWarns, {"-s", "-w3"}, 0, kWarningLine},
                      stream_case{"VerboseOnAnError", "", kWarnsAndFails, {"-verbose"}, 1,
                                  kWarningLine + kErrorLine}),
    [](const ::testing::TestParamInfo<stream_case> &info) { return info.param.name; });

// Two builds of one source at once (make -j building it twice), each with diagnostics of its
// own: afterwards the error file and the object are one run's, whole; never absent, cut or mixed.
TEST(RunOutputs, TwoRunsAtOnceLeaveOneRunsWholeFiles) {
  std::string source = "#ifdef __EXTENDEDVZK__\n";
  for (int i = 0; i < 1500; ++i) source += "#pragma extended_side\n";
  source += "#else\n";
  for (int i = 0; i < 1500; ++i) source += "#pragma other_side\n";
  source += "#endif\n" + kSource;
  scratch_dir dir;
  dir.write("t.c", source);
  auto masked = [](std::string object) { return object.size() > 8 ? object.replace(4, 4, 4, '\0') : object; };
  std::set<std::string> errors, objects;
  for (const char *prog : programs) {
    const run_result r = run_in(dir.path, {program(prog), "t.c"}, no_leak_check);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    errors.insert(dir.read("t.err"));
    objects.insert(masked(dir.read("t.o")));
  }
  ASSERT_EQ(errors.size(), 2u);
  for (int pair = 0; pair < 6; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    scratch_dir capture;
    pid_t pids[2];
    for (int i = 0; i < 2; ++i)
      pids[i] = start_in(dir.path, {program(programs[i]), "t.c"}, no_leak_check, capture.file("out" + std::to_string(i)),
                         capture.file("err" + std::to_string(i)));
    for (pid_t pid : pids) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(errors.count(dir.read("t.err")), 1u) << dir.read("t.err").size() << " bytes";
    EXPECT_EQ(objects.count(masked(dir.read("t.o"))), 1u);
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"t.c", "t.err", "t.o"}));
  }
}

// The names in a folder of the scratch folder.
std::set<std::string> files_in(const std::string &folder) {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

struct folder_case {
  std::string name;
  fs::perms folder;   // f's mode: no new names (0555) or shared (01777)
  fs::perms earlier;  // the earlier f/t.o's mode, one of the test's user
  std::string source;
  int status;
  std::string object;      // f/t.o afterwards: "<object>" for a whole new one, else its text
  std::string error_file;  // f/t.err afterwards
  std::string shown = "";  // a line of standard output
};

void PrintTo(const folder_case &c, std::ostream *os) { *os << c.name; }

class FolderWithoutNewNames : public ::testing::TestWithParam<folder_case> {};

const std::string kOldObject = "OLDOBJECT";
const std::string kOldLine = "old line\n";

// Where the folder lets no name go (no write access; another user's files in a sticky folder)
// but the files in it can be written, the run writes in place: the earlier object is emptied at
// once and the error file holds this run's lines only; a whole object lands under the name.
// Run as a user folder modes bind.
TEST_P(FolderWithoutNewNames, WrittenInPlaceWholeOrEmptied) {
  const folder_case &c = GetParam();
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    const unprivileged user(dir);
    if (!user.why.empty()) GTEST_SKIP() << user.why;
    if ((c.folder & fs::perms::sticky_bit) != fs::perms::none && !user.other_user)
      GTEST_SKIP() << "the files of another user are needed";
    dir.write("t.c", c.source);
    dir.write("f/t.o", kOldObject);
    dir.write("f/t.err", kOldLine);
    fs::permissions(dir.file("f/t.o"), c.earlier);
    fs::permissions(dir.file("f/t.err"), fs::perms(0666));
    fs::permissions(dir.file("f"), c.folder);
    std::vector<std::string> argv = user.prefix;
    argv.insert(argv.end(), {user.program(prog), "-fo=f/t.o", "-fe=f/t.err", "t.c"});
    const run_result r = run_in(dir.path, argv, no_leak_check);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(placed(c.shown, dir.path)), std::string::npos) << r.out;
    if (c.object == "<object>")
      EXPECT_TRUE(is_object(dir.read("f/t.o")));
    else
      EXPECT_EQ(dir.read("f/t.o"), c.object);
    EXPECT_EQ(dir.read("f/t.err"), placed(c.error_file, dir.path));
    EXPECT_EQ(files_in(dir.file("f")), (std::set<std::string>{"t.err", "t.o"}));
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"f", "t.c"}));
    fs::permissions(dir.file("f"), fs::perms::owner_all);
  }
}

const fs::perms kNoNewNames = fs::perms(0555), kShared = fs::perms(01777);
const std::string kWriteRefused =
    "Error[1000] $D/t.c 4 : unable to write object file 'f/t.o': Operation not permitted\n";

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderWithoutNewNames,
    ::testing::Values(
        folder_case{"NoNewNamesError", kNoNewNames, fs::perms(0666), kWarnsAndFails, 1, "", kWarningLine + kErrorLine},
        folder_case{"NoNewNamesClean", kNoNewNames, fs::perms(0666), kSource, 0, "<object>", ""},
        folder_case{"NoNewNamesWarning", kNoNewNames, fs::perms(0666), kWarns, 0, "<object>", kWarningLine},
        folder_case{"SharedError", kShared, fs::perms(0666), kWarnsAndFails, 1, "", kWarningLine + kErrorLine},
        folder_case{"SharedClean", kShared, fs::perms(0666), kSource, 0, "<object>", ""},
        folder_case{"SharedWarning", kShared, fs::perms(0666), kWarns, 0, "<object>", kWarningLine},
        // Neither renamed over nor written: refused, and the earlier object stays as it must.
        folder_case{"SharedObjectNotWritable", kShared, fs::perms(0644), kSource, 1, kOldObject, kWriteRefused,
                    "unable to write object file 'f/t.o': Operation not permitted\n"}),
    [](const ::testing::TestParamInfo<folder_case> &info) { return info.param.name; });

struct mode_case {
  std::string name;
  std::string umask;
  fs::perms mode;  // of the object and the error file
};

void PrintTo(const mode_case &c, std::ostream *os) { *os << c.name; }

class CreatedFiles : public ::testing::TestWithParam<mode_case> {};

// Written under hidden names and renamed, the files still take the modes a plain create gives.
TEST_P(CreatedFiles, TakeThePlainCreatesMode) {
  const mode_case &c = GetParam();
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    dir.write("t.c", kWarns);
    const run_result r =
        run_in(dir.path, {"/bin/sh", "-c", "umask " + c.umask + " && exec \"$0\" t.c", program(prog)}, no_leak_check);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char *name : {"t.o", "t.err"})
      EXPECT_EQ(fs::status(dir.file(name)).permissions(), c.mode) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Umasks, CreatedFiles,
                         ::testing::Values(mode_case{"Umask022", "022", fs::perms(0644)},
                                           mode_case{"Umask077", "077", fs::perms(0600)},
                                           mode_case{"Umask002", "002", fs::perms(0664)}),
                         [](const ::testing::TestParamInfo<mode_case> &info) { return info.param.name; });

struct full_case {
  std::string name;
  std::string source;  // more diagnostics than the file system takes
  std::string said;    // what the run says of the error file, on standard output or error
  std::string line;    // a regular expression each line of the error file matches
};

void PrintTo(const full_case &c, std::ostream *os) { *os << c.name; }

class FullDisk : public ::testing::TestWithParam<full_case> {};

std::string repeated(const std::string &line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

// The error file on a full file system (a tmpfs of 128 KiB mounted in a mount namespace of the
// run's own, so that it goes with the run whatever happens): the run says so and fails, and the
// file holds whole lines only. Skipped where no such file system can be mounted.
TEST_P(FullDisk, ErrorFileWholeLinesAndTheRunFails) {
  const full_case &c = GetParam();
  // The mount, the run and a copy of what is on the file system before it goes.
  const std::string script =
      "mount -t tmpfs -o size=128k tmpfs full || exit 125\n"
      "\"$0\" -fe=full/t.err t.c >\"$1/out\" 2>\"$1/err\"\n"
      "status=$?\n"
      "ls -A full >\"$1/listing\" && cp full/t.err \"$1/t.err\"\n"
      "exit $status\n";
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir, capture;
    dir.write("t.c", c.source);
    fs::create_directory(dir.file("full"));
    const run_result r = run_in(dir.path, {"unshare", "-m", "/bin/sh", "-c", script, program(prog), capture.path},
                                no_leak_check);
    if (r.status == 125 || !capture.exists("listing"))
      GTEST_SKIP() << "no file system can be mounted here: " << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE((capture.read("out") + capture.read("err")).find(c.said), std::string::npos) << capture.read("err");
    EXPECT_EQ(capture.read("listing"), "t.err\n");
    const std::string text = capture.read("t.err");
    EXPECT_TRUE(!text.empty() && text.back() == '\n') << text.size() << " bytes";
    std::istringstream lines(text);
    const std::regex line(c.line);
    size_t cut = 0;
    for (std::string l; std::getline(lines, l);) cut += !std::regex_match(l, line);
    EXPECT_EQ(cut, 0u);
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"full", "t.c"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disk, FullDisk,
    ::testing::Values(
        full_case{"CompilerWarnings", repeated("#pragma nosuch\n", 20000) + "int x;\n",
                  "Error [1000] unable to write error file 'full/t.err': No space left on device\n",
                  "Warning\\[2002\\] /.*/t\\.c [0-9]+ : unknown pragma 'nosuch'"},
        full_case{"PreprocessorWarnings", repeated("#define A 1\n#define A 2\n", 2500) + "int x;\n",
                  "cppvzk: cannot write error file '", "Warning\\[yy\\] /.*/t\\.c [0-9]+ : The macro is redefined"}),
    [](const ::testing::TestParamInfo<full_case> &info) { return info.param.name; });

struct earlier_case {
  std::string name;
  std::string source;  // t.c
  std::vector<std::string> args;
  int status;
  std::string object;      // t.o afterwards: "kept", "absent" or "new"
  int extended_status = -1;  // where vrcvzk-extended ends otherwise
};

void PrintTo(const earlier_case &c, std::ostream *os) { *os << c.name; }

class EarlierObject : public ::testing::TestWithParam<earlier_case> {};

// Which runs drop an object of an earlier run: every run that gets as far as knowing its file
// names, but for -E and a name that is another file of the run; a run refused before (its
// options, its device) keeps it.
TEST_P(EarlierObject, DroppedOnceTheNamesAreKnown) {
  const earlier_case &c = GetParam();
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    dir.write("t.c", c.source);
    dir.write("t.o", kEarlier);
    std::vector<std::string> argv{program(prog)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const run_result r = run_in(dir.path, argv, no_leak_check);
    const bool extended = std::string(prog) == programs[0];
    EXPECT_EQ(r.status, extended && c.extended_status != -1 ? c.extended_status : c.status) << r.out << r.err;
    if (c.object == "kept")
      EXPECT_EQ(dir.read("t.o"), kEarlier);
    else if (c.object == "absent")
      EXPECT_FALSE(dir.exists("t.o"));
    else
      EXPECT_TRUE(is_object(dir.read("t.o")) && dir.read("t.o") != kEarlier);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EarlierObject,
    ::testing::Values(
        earlier_case{"UnknownOption", kSource, {"-zz", "t.c"}, 1, "kept"},
        earlier_case{"BadWarningLevel", kSource, {"-w9", "t.c"}, 1, "kept"},
        earlier_case{"UnknownDevice", kSource, {"-p", "NoSuch10", "t.c"}, 1, "kept"},
        // Refused by vrcvzk-extended for want of the extended set first.
        earlier_case{"DeviceOfAnotherFamily", kSource, {"-p", "KeluF10", "t.c"}, 255, "kept", 1},
        earlier_case{"SecondSource", kSource, {"t.c", "u.c"}, 1, "kept"},
        earlier_case{"PreprocessOnly", kSource, {"-E", "t.c"}, 0, "kept"},
        earlier_case{"ErrorFileIsTheObject", kSource, {"-fe=t.o", "t.c"}, 1, "kept"},
        earlier_case{"SourceMissing", kSource, {"-fo=t.o", "missing.c"}, 1, "absent"},
        earlier_case{"IncludePathTooLong", kSource, {"-I", std::string(5000, 'd'), "t.c"}, 1, "absent"},
        earlier_case{"ErrorFileIsTheSource", kSource, {"-fe=t.c", "t.c"}, 1, "absent"},
        earlier_case{"PreprocessorError", "#error stop\n", {"t.c"}, 1, "absent"},
        earlier_case{"CompileError", kWarnsAndFails, {"t.c"}, 1, "absent"},
        earlier_case{"Compiled", kSource, {"t.c"}, 0, "new"}),
    [](const ::testing::TestParamInfo<earlier_case> &info) { return info.param.name; });

}  // namespace
