// Objects and tokens at the sizes generated C reaches, and runs ended by a signal: a size the
// object file cannot hold is refused with its message, a token as long as a line is read, and
// nothing of the run's own is left behind however it ends.
#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

extern char **environ;

namespace {

const std::vector<std::string> no_leak_check{"ASAN_OPTIONS=detect_leaks=0"};

std::string section_size(const std::string &dump, const std::string &section) {
  const size_t s = dump.find("]: " + section + "\n");
  if (s == std::string::npos) return "no section " + section;
  const size_t size = dump.find("s_size=", s) + 7;
  return dump.substr(size, dump.find('\n', size) - size);
}

std::string text_of(char c, int n) { return std::string(static_cast<size_t>(n), c); }

struct limit_case {
  std::string name, source;
  int status;
  std::string message;  // in standard output after the source path; empty for a clean compile
  std::string section, size;  // where it compiles: a section of the object and its size
};

limit_case refused(const std::string &name, const std::string &source, const std::string &message) {
  return {name, source, 1, message, "", ""};
}
limit_case written(const std::string &name, const std::string &source, const std::string &section,
                   const std::string &size) {
  return {name, source, 0, "", section, size};
}

void PrintTo(const limit_case &c, std::ostream *os) { *os << c.name; }

class InputLimits : public ::testing::TestWithParam<limit_case> {};

TEST_P(InputLimits, RefusedWithMessageOrWrittenWhole) {
  const limit_case &c = GetParam();
  for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
    scratch_dir dir;
    dir.write("t.c", c.source);
    const run_result r = run_in(dir.path, {program(prog), "t.c"}, no_leak_check);
    EXPECT_EQ(r.status, c.status) << prog << "\n" << r.out.substr(0, 2000) << r.err.substr(0, 2000);
    EXPECT_EQ(r.err, "") << prog;
    if (c.message.empty()) {
      EXPECT_EQ(r.out, "") << prog;
      EXPECT_EQ(files_in(dir), (std::set<std::string>{"t.c", "t.o"})) << prog;
      const run_result d = run_in(dir.path, {program("coffdump"), "t.o"}, no_leak_check);
      EXPECT_EQ(section_size(d.out, c.section), c.size) << prog;
    } else {
      EXPECT_EQ(r.out, dir.path + "/t.c:" + c.message + "\n") << prog;
      EXPECT_EQ(files_in(dir), (std::set<std::string>{"t.c", "t.err"})) << prog;
    }
  }
}

const std::string too_large_data = "Error [1000] size of 'a' is too large for data memory";

INSTANTIATE_TEST_SUITE_P(
    Cases, InputLimits,
    ::testing::Values(
        refused("ram_65536", "unsigned char a[65536];\nunsigned char b;\n", "1:" + too_large_data),
        refused("ram_256x256", "int x;\nunsigned char a[256][256];\n", "2:" + too_large_data),
        refused("long_2p30", "long a[1073741824];\n", "1:" + too_large_data),
        refused("count_2p31", "unsigned char a[2147483648];\n", "1:" + too_large_data),
        refused("wrapping_product", "unsigned char a[65536][65536][65536][65536][65536];\n",
                "1:" + too_large_data),
        refused("extern_65536", "extern unsigned char a[65536];\n", "1:" + too_large_data),
        refused("struct_80000",
                "struct S { unsigned char a[40000]; unsigned char b[40000]; };\n\nstruct S s;\n",
                "3:Error [1000] size of 's' is too large for data memory"),
        written("ram_65535", "unsigned char a[65535];\n", ".udata_t.o", "65535"),
        written("rom_70000", "rom unsigned char r[70000];\n", ".romdata_t.o", "70000"),
        refused("rom_past_program_memory", "rom unsigned char a[2097153];\n",
                "1:Error [1000] size of 'a' is too large for program memory"),
        written("string_60000", "rom char s[] = \"" + text_of('a', 60000) + "\";\n", ".romdata_t.o",
                "60001"),
        written("char_constant_20000", "unsigned char c = '" + text_of('b', 20000) + "';\n",
                ".idata_t.o", "1"),
        written("float_20000", "float f = 0." + text_of('1', 20000) + ";\n", ".idata_t.o", "4"),
        refused("integer_20000", "int x;\nunsigned long n = " + text_of('1', 20000) + ";\n",
                "2:Error [1000] integer constant too large for any integer type")),
    [](const ::testing::TestParamInfo<limit_case> &info) { return info.param.name; });

// A program-memory object fits the program memory of the device -p names; the generic device,
// and one without program memory of its own, take the whole 2 MB address space.
TEST(ProgramMemory, AnObjectFitsTheNamedDevice) {
  struct device_case {
    std::vector<std::string> options;
    long size;
    bool fits;
    bool nonextended_only;  // the device has no extended mode
  };
  const std::vector<device_case> cases{
      {{}, 2097152, true, false},
      {{"-p", "TavoJ22"}, 65536, true, false},
      {{"-p", "TavoJ22"}, 65537, false, false},
      {{"-p", "TavoJ22"}, 2097152, false, false},
      {{"-p", "TavoG20"}, 32768, true, false},
      {{"-p", "TavoG20"}, 32769, false, false},
      {{"-p", "TavoM10"}, 2097152, true, false},
      {{"-p", "TavoM10"}, 2097153, false, false},
      {{"-p", "MiroA10"}, 2097152, true, true},
      {{"-p", "MiroA10"}, 2097153, false, true},
  };
  for (const device_case &c : cases)
    for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
      if (c.nonextended_only && std::string(prog) == "vrcvzk-extended") continue;
      scratch_dir dir;
      dir.write("t.c", "int x;\nrom unsigned char a[" + std::to_string(c.size) + "];\n");
      std::vector<std::string> args{program(prog)};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back("t.c");
      const run_result r = run_in(dir.path, args, no_leak_check);
      const std::string what = std::string(prog) + " " + (c.options.empty() ? "" : c.options[1]) +
                               " " + std::to_string(c.size);
      if (c.fits) {
        EXPECT_EQ(r.status, 0) << what << r.out << r.err;
        EXPECT_EQ(r.out, "") << what;
        const run_result d = run_in(dir.path, {program("coffdump"), "t.o"}, no_leak_check);
        EXPECT_EQ(section_size(d.out, ".romdata_t.o"), std::to_string(c.size)) << what;
      } else {
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.out, dir.path + "/t.c:2:Error [1000] size of 'a' is too large for program memory\n") << what;
        EXPECT_EQ(files_in(dir), (std::set<std::string>{"t.c", "t.err"})) << what;
      }
      EXPECT_EQ(r.err, "") << what;
    }
}

// A compile long enough to be caught in the middle: a few thousand small functions.
std::string long_compile() {
  std::string s = "int x, y;\n";
  for (int i = 0; i < 20000; ++i)
    s += "void f" + std::to_string(i) + "(void) { x = y + " + std::to_string(i) +
         "; if (x > y) y = x * 3; else x = y / 7; }\n";
  return s;
}

bool hidden_intermediate_in(const scratch_dir &dir) {
  for (const std::string &name : files_in(dir))
    if (name.size() > 2 && name[0] == '.' && name.compare(name.size() - 2, 2, ".i") == 0) return true;
  return false;
}

// The run's error file: its name, or the hidden one it is written under until the run ends; ""
// while there is none.
std::string error_file_of(const scratch_dir &dir) {
  for (const std::string &name : files_in(dir))
    if (name == "t.err" || name.rfind(".t.err.", 0) == 0) return name;
  return "";
}

// Whether a process of pid's still runs: the preprocessor, which ends the run its own way when a
// signal reaches it first.
bool has_child(pid_t pid) { return !children_of(pid).empty(); }

// Runs prog on t.c in dir and sends sig once the compile proper runs and ready(dir) holds: the
// hidden preprocessed file and the error file both stand then. Returns the wait status, or -1
// when the run ended before.
int interrupted(const char *prog, const scratch_dir &dir, int sig,
                bool (*ready)(const scratch_dir &)) {
  const std::string path = program(prog), out = dir.file("out.txt"), file = dir.file("t.c");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char *> argv{const_cast<char *>(path.c_str()), const_cast<char *>(file.c_str()), nullptr};
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  std::filesystem::current_path(cwd);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return -1;
    if (!error_file_of(dir).empty() && hidden_intermediate_in(dir) && !has_child(pid) && ready(dir)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, sig);
  waitpid(pid, &status, 0);
  return status;
}

bool at_once(const scratch_dir &) { return true; }

class SignalEnd : public ::testing::TestWithParam<int> {};

// Whatever the signal, the hidden file and the empty error file go, and the run dies by it.
TEST_P(SignalEnd, LeavesNothingAndDiesByTheSignal) {
  const int sig = GetParam();
  const std::string source = long_compile();
  for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
    scratch_dir dir;
    dir.write("t.c", source);
    const int status = interrupted(prog, dir, sig, at_once);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == sig)
        << prog << " status " << status;
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"out.txt", "t.c"})) << prog;
  }
}

// An error file that holds a warning is kept, whole, as at a normal end.
TEST(SignalEndKeeps, ErrorFileWithAWarning) {
  const std::string source = "void g(void) { return 1; }\n" + long_compile();
  for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
    scratch_dir dir;
    dir.write("t.c", source);
    const int status = interrupted(prog, dir, SIGTERM,
                                   [](const scratch_dir &d) {
                                     const std::string name = error_file_of(d);
                                     return !name.empty() && !d.read(name).empty();
                                   });
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << prog << " status " << status;
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"out.txt", "t.c", "t.err"})) << prog;
    EXPECT_EQ(dir.read("t.err"), "Warning[2052] " + dir.file("t.c") + " 1 : unexpected return value\n")
        << prog;
  }
}

bool runs(pid_t pid) { return kill(pid, 0) == 0; }

struct preprocessor_signal {
  std::string name;
  int sig;
  bool to_group;             // as a terminal's Ctrl-C sends it: the preprocessor gets it too
  std::string error_before;  // an error file of an earlier run, "" for none
};

void PrintTo(const preprocessor_signal &c, std::ostream *os) { *os << c.name; }

class PreprocessorSignal : public ::testing::TestWithParam<preprocessor_signal> {};

// A signal while the preprocessor runs (here one that never ends, waiting for a writer of its
// source, a FIFO): the run ends its preprocessor, reaps it, removes its files and dies by
// the signal; an error file it emptied goes too.
TEST_P(PreprocessorSignal, EndsThePreprocessorAndLeavesNothing) {
  const preprocessor_signal &c = GetParam();
  for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    ASSERT_EQ(mkfifo(dir.file("t.c").c_str(), 0600), 0);
    if (!c.error_before.empty()) dir.write("t.err", c.error_before);
    const std::string path = program(prog), out = dir.file("out.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    std::vector<char *> argv{const_cast<char *>(path.c_str()), const_cast<char *>("t.c"), nullptr};
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    std::filesystem::current_path(cwd);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ASSERT_EQ(started, 0);
    std::vector<pid_t> preprocessor;
    int status = 0;
    for (;;) {
      ASSERT_NE(waitpid(pid, &status, WNOHANG), pid) << dir.read("out.txt");
      preprocessor = children_of(pid);
      if (!preprocessor.empty() && hidden_intermediate_in(dir)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(c.to_group ? -pid : pid, c.sig);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
    // Reaped before the compiler died: gone at once, not handed on to another parent.
    for (pid_t child : preprocessor) {
      std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
      std::string line;
      std::getline(stat, line);
      EXPECT_FALSE(runs(child)) << "the preprocessor " << child << " goes on: " << line;
      if (runs(child)) kill(child, SIGKILL);
    }
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"out.txt", "t.c"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PreprocessorSignal,
    ::testing::Values(preprocessor_signal{"term", SIGTERM, false, ""},
                      preprocessor_signal{"int", SIGINT, false, ""},
                      preprocessor_signal{"hup", SIGHUP, false, ""},
                      preprocessor_signal{"quit", SIGQUIT, false, ""},
                      preprocessor_signal{"term_with_an_earlier_error_file", SIGTERM, false, "Error[1105] old\n"},
                      preprocessor_signal{"int_to_the_group", SIGINT, true, ""},
                      preprocessor_signal{"int_to_the_group_with_an_earlier_error_file", SIGINT, true,
                                          "Error[1105] old\n"}),
    [](const ::testing::TestParamInfo<preprocessor_signal> &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Signals, SignalEnd,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
