// What a run leaves as build tools and users drive it: closed or broken standard streams, two
// runs on one source at once, the object of an earlier run, folders that take no new name, a
// full disk and the modes of the files made. Both programs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <thread>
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
const std::string kOldObject = "OLDOBJECT";
const std::string kOldLine = "old line\n";

// "$D" in a text stands for the scratch folder's path.
std::string placed(std::string text, const std::string &dir) {
  for (size_t at; (at = text.find("$D")) != std::string::npos;) text.replace(at, 2, dir);
  return text;
}

const std::string kWarningLine = "Warning[2002] $D/t.c 1 : unknown pragma 'nosuch'\n";
const std::string kErrorLine = "Error[1105] $D/t.c 2 : symbol 'z' has not been defined\n";
const std::string kRedefines = "#define A 1\n#define A 2\nint x;\n";
const std::string kRedefinedLine = "Warning[yy] $D/t.c 2 : The macro is redefined\n";
const std::string kNoRoom = "Error: unable to write standard output: No space left on device\n";

// 300 stores, each kept: a long trace and listing.
std::string stores() {
  std::string s = "volatile unsigned char v;\nvoid main(void)\n{\n";
  for (int i = 0; i < 300; ++i) s += "  v = " + std::to_string(i % 7) + ";\n";
  return s + "}\n";
}
const std::string kStores = stores();

bool is_object(const std::string &text) { return text.size() > 20 && text.compare(0, 2, "\x34\x12") == 0; }

struct stream_case {
  std::string name;
  std::string redirect;  // a shell's redirection of the run's standard streams
  std::string source;    // t.c
  std::vector<std::string> args;
  int status;
  std::string error_file;  // t.err afterwards
  std::string said = "";    // what standard error says, once
  std::string before = "";  // the shell's commands before the run ("ulimit -f 100 && ")
  std::string device = "";  // a full device's node, made for the redirection to name
  std::set<std::string> beside = {};  // the files the redirection makes
};

void PrintTo(const stream_case &c, std::ostream *os) { *os << c.name; }

// A node of the device that no write fits (the kernel's full device), made at path; false where
// none can be made or written here.
bool make_full_device(const std::string &path) {
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) return false;
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

class ClosedStreams : public ::testing::TestWithParam<stream_case> {};

// A closed standard stream takes no file of the run: each diagnostic reaches the error file
// once, whole. A standard output that takes nothing more (a full device, the file-size limit)
// fails the run, said once on standard error; the error file holds the diagnostics as always.
TEST_P(ClosedStreams, EachDiagnosticOnceInTheErrorFile) {
  const stream_case &c = GetParam();
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    dir.write("t.c", c.source);
    if (!c.device.empty() && !make_full_device(dir.file(c.device)))
      GTEST_SKIP() << "no device node can be made here";
    std::vector<std::string> argv{"/bin/sh", "-c", c.before + "exec \"$0\" \"$@\" " + c.redirect, program(prog)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back("t.c");
    const run_result r = run_in(dir.path, argv, no_leak_check);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (!c.said.empty()) {
      EXPECT_EQ(count_of(r.err, c.said), 1u) << r.err;
    }
    EXPECT_EQ(dir.read("t.err"), placed(c.error_file, dir.path));
    std::set<std::string> left{"t.c", "t.err"};
    left.insert(c.beside.begin(), c.beside.end());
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
                    kWarningLine + kErrorLine},
        stream_case{"StandardOutputOnAFullDevice", "> full", kWarns, {}, 1, kWarningLine, kNoRoom, "", "full",
                    {"full"}},
        stream_case{"PreprocessorOutputOnAFullDevice", "> full", kRedefines, {}, 1, kRedefinedLine,
                    "cppvzk: cannot write standard output: No space left on device\n", "", "full", {"full"}},
        // The trace and listing outgrow the limit; the object and the error file do not.
        stream_case{"StandardOutputPastTheFileSizeLimit", "> out", kWarns + kStores, {"-x", "-s", "-O-"}, 1,
                    kWarningLine, "Error: unable to write standard output: File too large\n", "ulimit -f 100 && ",
                    "", {"out"}}),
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

// The names in a folder of the scratch folder.
std::set<std::string> files_in(const std::string &folder) {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

struct together_case {
  std::string name;
  fs::perms folder;  // f's mode, where the runs write f/t.o and f/t.err of the test's user
};

void PrintTo(const together_case &c, std::ostream *os) { *os << c.name; }

class TwoRunsAtOnce : public ::testing::TestWithParam<together_case> {};

// The two programs' runs of one source give diagnostics of their own.
std::string two_sided_source() {
  std::string source = "#ifdef __EXTENDEDVZK__\n";
  for (int i = 0; i < 1500; ++i) source += "#pragma extended_side\n";
  source += "#else\n";
  for (int i = 0; i < 1500; ++i) source += "#pragma other_side\n";
  return source + "#endif\n" + kSource;
}

// How the case's runs are started: the command words before a program's name and the words after.
struct together_runs {
  std::vector<std::string> prefix;
  std::string bin = program("");
  std::vector<std::string> names{"t.c"};
  std::string object = "t.o", error_file = "t.err";
  std::unique_ptr<unprivileged> user;

  std::vector<std::string> argv_of(const char *prog) const {
    std::vector<std::string> argv = prefix;
    argv.push_back(bin + prog);
    argv.insert(argv.end(), names.begin(), names.end());
    return argv;
  }
};

// Where the case's folder is not "none", the runs write f/t.o and f/t.err, files of the test's
// user that hold `earlier`, as a user folder modes bind. Empty, or why it is skipped.
std::string set_up(const together_case &c, const scratch_dir &dir, together_runs &runs, const std::string &earlier) {
  if (c.folder == fs::perms::none) return "";
  runs.user = std::make_unique<unprivileged>(dir);
  if (!runs.user->why.empty()) return runs.user->why;
  if ((c.folder & fs::perms::sticky_bit) != fs::perms::none && !runs.user->other_user)
    return "the files of another user are needed";
  runs.prefix = runs.user->prefix;
  runs.bin = runs.user->program("");
  runs.object = "f/t.o";
  runs.error_file = "f/t.err";
  runs.names = {"-fo=" + runs.object, "-fe=" + runs.error_file, "t.c"};
  for (const std::string &name : {runs.object, runs.error_file}) {
    dir.write(name, earlier);
    fs::permissions(dir.file(name), fs::perms(0666));
  }
  fs::permissions(dir.file("f"), c.folder);
  return "";
}

// Two builds of one source at once (make -j building it twice), each with diagnostics of its
// own, 0 to 0.25 s apart: afterwards the error file and the object are one run's, whole; never
// absent, cut or mixed. So too where they are written in place (a folder that takes no new name)
// or copied into (another user's files in a sticky folder), by a user folder modes bind.
TEST_P(TwoRunsAtOnce, LeaveOneRunsWholeFiles) {
  const together_case &c = GetParam();
  scratch_dir dir;
  dir.write("t.c", two_sided_source());
  together_runs runs;
  if (const std::string why = set_up(c, dir, runs, ""); !why.empty()) GTEST_SKIP() << why;
  auto masked = [](std::string object) { return object.size() > 8 ? object.replace(4, 4, 4, '\0') : object; };
  std::set<std::string> errors, objects;
  for (const char *prog : programs) {
    const run_result r = run_in(dir.path, runs.argv_of(prog), no_leak_check);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    errors.insert(dir.read(runs.error_file));
    objects.insert(masked(dir.read(runs.object)));
  }
  ASSERT_EQ(errors.size(), 2u);
  for (int pair = 0; pair < 6; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    scratch_dir capture;
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
      if (i == 1) std::this_thread::sleep_for(std::chrono::milliseconds(50 * pair));
      pids[i] = start_in(dir.path, runs.argv_of(programs[i]), no_leak_check, capture.file("out" + std::to_string(i)),
                         capture.file("err" + std::to_string(i)));
    }
    for (pid_t pid : pids) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(errors.count(dir.read(runs.error_file)), 1u) << dir.read(runs.error_file).size() << " bytes";
    EXPECT_EQ(objects.count(masked(dir.read(runs.object))), 1u);
    if (runs.user) {
      EXPECT_EQ(files_in(dir), (std::set<std::string>{"f", "t.c"}));
      EXPECT_EQ(files_in(dir.file("f")), (std::set<std::string>{"t.err", "t.o"}));
    } else {
      EXPECT_EQ(files_in(dir), (std::set<std::string>{"t.c", "t.err", "t.o"}));
    }
  }
  if (runs.user) fs::permissions(dir.file("f"), fs::perms::owner_all);
}

// A run that writes a file in place or copies into it holds the file's lock until the file is
// whole: another run waits for it before it empties the file, then writes its own whole. Here the
// test holds the error file's lock as such a run would.
class OneWriterAtATime : public ::testing::TestWithParam<together_case> {};

TEST_P(OneWriterAtATime, TheOtherRunWaits) {
  const together_case &c = GetParam();
  scratch_dir dir, capture;
  dir.write("t.c", two_sided_source());
  together_runs runs;
  if (const std::string why = set_up(c, dir, runs, kOldLine); !why.empty()) GTEST_SKIP() << why;
  const int held = open(dir.file(runs.error_file).c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const pid_t pid = start_in(dir.path, runs.argv_of(programs[0]), no_leak_check, capture.file("out"),
                             capture.file("err"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the run did not wait";
  EXPECT_EQ(dir.read(runs.error_file), kOldLine);
  close(held);
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << capture.read("out");
  const std::string text = dir.read(runs.error_file);
  EXPECT_EQ(count_of(text, "unknown pragma 'extended_side'"), 1500u);
  EXPECT_EQ(text.find(kOldLine), std::string::npos);
  EXPECT_TRUE(is_object(dir.read(runs.object)));
  fs::permissions(dir.file("f"), fs::perms::owner_all);
}

const together_case kWrittenInPlace{"WrittenInPlace", fs::perms(0555)}, kCopiedInto{"CopiedInto", fs::perms(01777)};

INSTANTIATE_TEST_SUITE_P(Folders, TwoRunsAtOnce,
                         ::testing::Values(together_case{"Renamed", fs::perms::none}, kWrittenInPlace, kCopiedInto),
                         [](const ::testing::TestParamInfo<together_case> &info) { return info.param.name; });
// Renamed into place, a file is never written under its name.
INSTANTIATE_TEST_SUITE_P(Folders, OneWriterAtATime, ::testing::Values(kWrittenInPlace, kCopiedInto),
                         [](const ::testing::TestParamInfo<together_case> &info) { return info.param.name; });

struct folder_case {
  std::string name;
  fs::perms folder;   // f's mode: no new names (0555) or shared (01777)
  fs::perms earlier;  // the earlier f/t.o's mode, one of the test's user
  std::string source;
  int status;
  std::string object;      // f/t.o afterwards: "<object>" for a whole new one, else its text
  std::string error_file;  // f/t.err afterwards
  std::string shown = "";  // a line of standard output
  fs::perms earlier_error = fs::perms(0666);  // the earlier f/t.err's mode
};

void PrintTo(const folder_case &c, std::ostream *os) { *os << c.name; }

class FolderWithoutNewNames : public ::testing::TestWithParam<folder_case> {};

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
    fs::permissions(dir.file("f/t.err"), c.earlier_error);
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
                    "unable to write object file 'f/t.o': Operation not permitted\n"},
        // An earlier error file that can be neither removed nor emptied would pass for this run's:
        // the run fails at once, whatever the folder.
        folder_case{"NoNewNamesErrorFileNotWritable", kNoNewNames, fs::perms(0666), kSource, 1, "", kOldLine,
                    "unable to open file f/t.err: Permission denied\n", fs::perms(0644)},
        folder_case{"SharedErrorFileNotWritable", kShared, fs::perms(0666), kSource, 1, "", kOldLine,
                    "unable to open file f/t.err: Permission denied\n", fs::perms(0644)}),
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
  std::string source;  // more than the file system takes
  std::string run;     // the shell's line that runs the program ("$0"), $1 a folder for its output
  std::vector<std::string> said;  // parts of what the run says on standard output or error, once each
  std::string listing;            // the names left on the file system, one a line
  std::string line = "";          // a regular expression each line of full/t.err matches
  std::set<std::string> left = {"full", "t.c"};  // the names in the scratch folder afterwards
};

void PrintTo(const full_case &c, std::ostream *os) { *os << c.name; }

class FullDisk : public ::testing::TestWithParam<full_case> {};

std::string repeated(const std::string &line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

// A full file system (a tmpfs of 128 KiB mounted in a mount namespace of the run's own, so that it
// goes with the run whatever happens): the run says what it could not write and fails; the error
// file holds whole lines only, and nothing partial or hidden is left. Skipped where no such file
// system can be mounted.
TEST_P(FullDisk, ErrorFileWholeLinesAndTheRunFails) {
  const full_case &c = GetParam();
  // The mount, the run and a copy of what is on the file system before it goes.
  const std::string script =
      "mount -t tmpfs -o size=128k tmpfs full || exit 125\n" + c.run +
      "\n"
      "status=$?\n"
      "ls -A full >\"$1/listing\"\n"
      "if [ -f full/t.err ]; then cp full/t.err \"$1/t.err\"; fi\n"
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
    const std::string said = capture.read("out") + capture.read("err");
    for (const std::string &part : c.said) EXPECT_EQ(count_of(said, part), 1u) << part << "\n" << said;
    EXPECT_EQ(capture.read("listing"), c.listing);
    if (!c.line.empty()) {
      const std::string text = capture.read("t.err");
      EXPECT_TRUE(!text.empty() && text.back() == '\n') << text.size() << " bytes";
      std::istringstream lines(text);
      const std::regex line(c.line);
      size_t cut = 0;
      for (std::string l; std::getline(lines, l);) cut += !std::regex_match(l, line);
      EXPECT_EQ(cut, 0u);
    }
    EXPECT_EQ(files_in(dir), c.left);
  }
}

const std::string kErrorFileOnTheFullDisk = "\"$0\" -fe=full/t.err t.c >\"$1/out\" 2>\"$1/err\"";

std::string declarations(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "int a" + std::to_string(i) + ";\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Disk, FullDisk,
    ::testing::Values(
        full_case{"CompilerWarnings", repeated("#pragma nosuch\n", 20000) + "int x;\n", kErrorFileOnTheFullDisk,
                  {"Error [1000] unable to write error file 'full/t.err': No space left on device\n"}, "t.err\n",
                  "Warning\\[2002\\] /.*/t\\.c [0-9]+ : unknown pragma 'nosuch'"},
        full_case{"PreprocessorWarnings", repeated("#define A 1\n#define A 2\n", 2500) + "int x;\n",
                  kErrorFileOnTheFullDisk, {"cppvzk: cannot write error file '"}, "t.err\n",
                  "Warning\\[yy\\] /.*/t\\.c [0-9]+ : The macro is redefined"},
        // The .i file of -E lies in the current folder, here the full one.
        full_case{"PreprocessedFile", declarations(20000),
                  "(cd full && exec \"$0\" -E -fe=../t.err ../t.c) >\"$1/out\" 2>\"$1/err\"",
                  {"cppvzk: cannot write '.t.i.", "': No space left on device\n"}, ""},
        // Through a link to the full file system: the whole .i does not fit the file the link
        // names, which is emptied again.
        full_case{"PreprocessedFileThroughALink", declarations(20000),
                  "ln -s full/t.i t.i && \"$0\" -E -fe=\"$1/t.err\" t.c >\"$1/out\" 2>\"$1/err\"",
                  {"Error [1000] unable to write preprocessed file 't.i': No space left on device\n"}, "t.i\n", "",
                  {"full", "t.c", "t.i"}},
        // Standard output on a file system that something else has filled.
        full_case{"StandardOutput", kSource, "yes >full/fill 2>\"$1/fill\"; \"$0\" -s t.c >full/out 2>\"$1/err\"",
                  {kNoRoom}, "fill\nout\n"}),
    [](const ::testing::TestParamInfo<full_case> &info) { return info.param.name; });

struct earlier_case {
  std::string name;
  std::string source;  // t.c
  std::vector<std::string> args;
  int status;
  std::string object;      // t.o afterwards: "kept", "absent" or "new"
  std::string error_file;  // t.err afterwards: "kept", "absent" or "new" (this run's diagnostics)
  int extended_status = -1;  // where vrcvzk-extended ends otherwise
  std::string folder = "";   // the run's current folder, made to take no new names ("" the scratch folder)
  std::string shown = "";    // a part of standard output
};

void PrintTo(const earlier_case &c, std::ostream *os) { *os << c.name; }

class EarlierObject : public ::testing::TestWithParam<earlier_case> {};

const std::string kEarlierLine = "Error[1105] an earlier run's line\n";

// Which runs drop an object of an earlier run: every run that gets as far as knowing its file
// names, but for -E and a name that is another file of the run; a run refused before (its
// options, its device) keeps it. An earlier error file goes with it, so that no failure leaves an
// earlier run's diagnostics under the name; a run that gets further writes its own there.
TEST_P(EarlierObject, DroppedOnceTheNamesAreKnown) {
  const earlier_case &c = GetParam();
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    dir.write("t.c", c.source);
    dir.write("t.o", kEarlier);
    dir.write("t.err", kEarlierLine);
    std::vector<std::string> argv{program(prog)};
    std::string cwd = dir.path;
    std::unique_ptr<unprivileged> user;
    if (!c.folder.empty()) {
      user = std::make_unique<unprivileged>(dir);
      if (!user->why.empty()) GTEST_SKIP() << user->why;
      fs::create_directory(dir.file(c.folder));
      fs::permissions(dir.file(c.folder), fs::perms(0555));
      argv = user->prefix;
      argv.push_back(user->program(prog));
      cwd = dir.file(c.folder);
    }
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const run_result r = run_in(cwd, argv, no_leak_check);
    const bool extended = std::string(prog) == programs[0];
    EXPECT_EQ(r.status, extended && c.extended_status != -1 ? c.extended_status : c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(placed(c.shown, dir.path)), std::string::npos) << r.out;
    if (c.object == "kept")
      EXPECT_EQ(dir.read("t.o"), kEarlier);
    else if (c.object == "absent")
      EXPECT_FALSE(dir.exists("t.o"));
    else
      EXPECT_TRUE(is_object(dir.read("t.o")) && dir.read("t.o") != kEarlier);
    if (c.error_file == "kept")
      EXPECT_EQ(dir.read("t.err"), kEarlierLine);
    else if (c.error_file == "absent")
      EXPECT_FALSE(dir.exists("t.err")) << dir.read("t.err");
    else
      EXPECT_TRUE(!dir.read("t.err").empty() && dir.read("t.err").find(kEarlierLine) == std::string::npos)
          << dir.read("t.err");
    if (!c.folder.empty()) {
      EXPECT_TRUE(fs::is_empty(dir.file(c.folder)));
      fs::permissions(dir.file(c.folder), fs::perms::owner_all);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EarlierObject,
    ::testing::Values(
        earlier_case{"UnknownOption", kSource, {"-zz", "t.c"}, 1, "kept", "kept"},
        earlier_case{"BadWarningLevel", kSource, {"-w9", "t.c"}, 1, "kept", "kept"},
        earlier_case{"UnknownDevice", kSource, {"-p", "NoSuch10", "t.c"}, 1, "kept", "kept"},
        // Refused by vrcvzk-extended for want of the extended set first.
        earlier_case{"DeviceOfAnotherFamily", kSource, {"-p", "KeluF10", "t.c"}, 255, "kept", "kept", 1},
        earlier_case{"SecondSource", kSource, {"t.c", "u.c"}, 1, "kept", "kept"},
        earlier_case{"PreprocessOnly", kSource, {"-E", "t.c"}, 0, "kept", "absent"},
        // t.err is no file of these runs.
        earlier_case{"ErrorFileIsTheObject", kSource, {"-fe=t.o", "t.c"}, 1, "kept", "kept"},
        earlier_case{"ErrorFileIsTheSource", kSource, {"-fe=t.c", "t.c"}, 1, "absent", "kept"},
        earlier_case{"SourceMissing", kSource, {"-fo=t.o", "-fe=t.err", "missing.c"}, 1, "absent", "absent"},
        earlier_case{"IncludePathTooLong", kSource, {"-I", std::string(5000, 'd'), "t.c"}, 1, "absent", "absent"},
        // The hidden preprocessed file cannot be made: the folder and why are said.
        earlier_case{"NoNewFileInTheCurrentFolder", kSource, {"-fo=../t.o", "-fe=../t.err", "../t.c"}, 1, "absent",
                     "absent", -1, "ro", "Error [1500] unable to open file '$D/ro/': Permission denied\n"},
        earlier_case{"PreprocessorError", "#error stop\n", {"t.c"}, 1, "absent", "new"},
        earlier_case{"CompileError", kWarnsAndFails, {"t.c"}, 1, "absent", "new"},
        earlier_case{"Compiled", kSource, {"t.c"}, 0, "new", "absent"}),
    [](const ::testing::TestParamInfo<earlier_case> &info) { return info.param.name; });

}  // namespace
