// What a run leaves as build tools and users drive it: closed or broken standard streams, two
// runs on one source at once, and the object of an earlier run. Both programs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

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
