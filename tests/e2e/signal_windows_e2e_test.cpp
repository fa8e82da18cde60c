// Signals that come while a run makes, writes or settles its files, each window held open by
// strace, which delays a system call of the run: whatever ends the run, no output is partial or
// cut, nothing of the run stays behind and no preprocessor of it runs on. So too for a name that
// another user changes in such a window. Both programs; skipped where strace is missing or cannot
// trace.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

const char *const programs[] = {"vrcvzk-extended", "vrcvzk-nonextended"};

// When the signal is sent: the system call that strace delays keeps the run there.
enum class window {
  object_written,        // a file holds an object's first bytes
  intermediate_made,     // the hidden preprocessed file stands
  preprocessor_started,  // the run has a child
  diagnostics_written,   // the error file ends inside a line, or holds ten
  preprocessed_written,  // the .i file of -E, under its name or a hidden one, holds a part
};

struct window_case {
  std::string name;
  window when;
  std::string inject;  // strace's tampering that holds the window open
  int sig;
  std::string source;  // t.c; "" for a FIFO that nobody writes
  std::vector<std::pair<std::string, std::string>> files = {};  // made before the run: name, text
  std::vector<std::pair<std::string, std::string>> links = {};  // made before the run: name, target
  std::vector<std::string> args = {};                            // before t.c
  // Every file afterwards but the links, with its text, or "<lines>" and a regular expression
  // that each of its lines matches ("<stdout>" names standard output). After SIGKILL hidden files
  // may stay too.
  std::vector<std::pair<std::string, std::string>> after = {};
  // A folder made to take no new names (mode 0555) once the files are made, where the run, as a
  // user folder modes bind, writes in place; "" for none.
  std::string folder = "";
  fs::perms folder_mode = fs::perms(0555);  // or shared (01777), the files another user's
  // Instead of a signal (sig 0): once the window is open, the first name is made a link to the
  // second, as another user of a shared folder may make it; the run then ends with `status`.
  std::pair<std::string, std::string> swap = {};
  int status = 0;
};

void PrintTo(const window_case &c, std::ostream *os) { *os << c.name; }

std::string strace_path() {
  const char *path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/strace").c_str(), X_OK) == 0) return dir + "/strace";
  return "";
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close == std::string::npos || line.compare(close + 2, 1, "Z") == 0;
}

// The names in the scratch folder, and in its folders as "folder/name"; not the folders.
std::vector<std::string> names_in(const scratch_dir &dir) {
  std::vector<std::string> names;
  for (const std::string &name : files_in(dir)) {
    if (!fs::is_directory(fs::symlink_status(dir.file(name)))) {
      names.push_back(name);
      continue;
    }
    for (const auto &e : fs::directory_iterator(dir.file(name)))
      names.push_back(name + "/" + e.path().filename().string());
  }
  return names;
}

bool window_open(window when, const scratch_dir &dir, pid_t compiler) {
  switch (when) {
    case window::object_written:
      for (const std::string &name : names_in(dir)) {
        if (!fs::is_regular_file(dir.file(name))) continue;
        const std::string text = dir.read(name);
        if (text.size() > 2 && text.compare(0, 2, "\x34\x12") == 0) return true;
      }
      return false;
    case window::intermediate_made:
      for (const std::string &name : files_in(dir))
        if (name.size() > 5 && name.compare(0, 3, ".t.") == 0 && name.compare(name.size() - 2, 2, ".i") == 0)
          return true;
      return false;
    case window::preprocessor_started:
      return !children_of(compiler).empty();
    case window::diagnostics_written:
      // Under its name, or the hidden one it is written under until the run ends.
      for (const std::string &name : files_in(dir)) {
        if (name != "t.err" && name.compare(0, 7, ".t.err.") != 0) continue;
        const std::string text = dir.read(name);
        if (!text.empty() && (text.back() != '\n' || std::count(text.begin(), text.end(), '\n') >= 10))
          return true;
      }
      return false;
    case window::preprocessed_written:
      // Through a link too; the text begins with a line marker.
      for (const std::string &name : files_in(dir))
        if ((name == "t.i" || name.compare(0, 5, ".t.i.") == 0) && dir.read(name).compare(0, 6, "#line ") == 0)
          return true;
      return false;
  }
  return false;
}

bool text_holds(const std::string &text, const std::string &wanted) {
  if (wanted.compare(0, 7, "<lines>") != 0) return text == wanted;
  if (text.empty() || text.back() != '\n') return false;
  const std::regex line(wanted.substr(7));
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!std::regex_match(l, line)) return false;
  return true;
}

// Where folder is not "", makes it take no new names (or, by mode, shared) once the files in it
// are writable and the run a user's whom folder modes bind (user: skipped where its `why` says
// so). Adds to argv what runs the program and returns the program's path.
std::string in_folder(const scratch_dir &dir, const std::string &folder,
                      const std::vector<std::pair<std::string, std::string>> &files, const char *prog,
                      std::unique_ptr<unprivileged> &user, std::vector<std::string> &argv,
                      fs::perms mode = fs::perms(0555)) {
  std::string path = program(prog);
  if (!folder.empty()) {
    user = std::make_unique<unprivileged>(dir);
    fs::permissions(dir.file("t.c"), fs::perms(0644));
    for (const auto &file : files) fs::permissions(dir.file(file.first), fs::perms(0666));
    fs::permissions(dir.file(folder), mode);
    argv.insert(argv.end(), user->prefix.begin(), user->prefix.end());
    path = user->program(prog);
  }
  argv.push_back(path);
  return path;
}

class SignalWindow : public ::testing::TestWithParam<window_case> {};

TEST_P(SignalWindow, OutputsWholeOrAbsentAndNothingLeft) {
#if defined(VRC_SANITIZED)
  GTEST_SKIP() << "a plain build's test: the windows are timed on the plain programs";
#endif
  const window_case &c = GetParam();
  const std::string strace = strace_path();
  if (strace.empty()) GTEST_SKIP() << "strace is missing";
  {
    scratch_dir probe;
    if (run_in(probe.path, {strace, "-o", probe.file("log"), "true"}).status != 0)
      GTEST_SKIP() << "strace cannot trace here";
  }
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir, capture;
    if (c.source.empty())
      ASSERT_EQ(mkfifo(dir.file("t.c").c_str(), 0600), 0);
    else
      dir.write("t.c", c.source);
    for (const auto &[name, text] : c.files) dir.write(name, text);
    for (const auto &[name, target] : c.links) fs::create_symlink(target, dir.file(name));
    const std::string syscalls = c.inject.substr(0, c.inject.find(':'));
    std::vector<std::string> argv{strace, "-f", "-o", capture.file("strace.log"), "-e", "trace=" + syscalls,
                                  "-e", "inject=" + c.inject, "--"};
    std::unique_ptr<unprivileged> user;
    const std::string path = in_folder(dir, c.folder, c.files, prog, user, argv, c.folder_mode);
    if (user && !user->why.empty()) GTEST_SKIP() << user->why;
    if (user && (c.folder_mode & fs::perms::sticky_bit) != fs::perms::none && !user->other_user)
      GTEST_SKIP() << "the files of another user are needed";
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back("t.c");
    const std::string out = capture.file("out");
    const pid_t tracer = start_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"}, out, capture.file("err"));

    // The compiler: strace's child once it runs the program.
    pid_t compiler = 0;
    std::vector<pid_t> started;
    int status = 0;
    bool early = false;
    for (;;) {
      if (waitpid(tracer, &status, WNOHANG) == tracer) {
        early = true;
        break;
      }
      if (compiler == 0)
        for (pid_t child : children_of(tracer)) {
          std::error_code ec;
          if (fs::read_symlink("/proc/" + std::to_string(child) + "/exe", ec) == fs::path(path))
            compiler = child;
        }
      if (compiler != 0 && window_open(c.when, dir, compiler)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(early) << "the run ended before the window: status " << status << "\n" << read_file(out);
    started = children_of(compiler);
    if (c.sig != 0) {
      kill(compiler, c.sig);
    } else {
      fs::remove(dir.file(c.swap.first));
      fs::create_symlink(c.swap.second, dir.file(c.swap.first));
    }

    // The run's preprocessor must end with it: one left running keeps strace waiting, and is
    // ended here a few seconds on.
    const auto signalled = std::chrono::steady_clock::now();
    while (waitpid(tracer, &status, WNOHANG) != tracer) {
      const auto waited = std::chrono::steady_clock::now() - signalled;
      if (ended(compiler) && waited > std::chrono::seconds(3))
        for (pid_t child : started)
          if (!ended(child)) {
            ADD_FAILURE() << "the preprocessor " << child << " runs on after the compiler";
            kill(child, SIGKILL);
          }
      if (waited > std::chrono::seconds(30)) {
        kill(tracer, SIGKILL);
        kill(compiler, SIGKILL);
        waitpid(tracer, &status, 0);
        FAIL() << "the run does not end";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (c.sig != 0)
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
    else
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "status " << status << "\n"
                                                                         << read_file(out);

    std::map<std::string, std::string> wanted(c.after.begin(), c.after.end());
    wanted.emplace("t.c", c.source);
    for (const auto &[name, target] : c.links) wanted.emplace(name, "-> " + target);
    if (const auto o = wanted.find("<stdout>"); o != wanted.end()) {
      EXPECT_TRUE(text_holds(read_file(out), o->second)) << "standard output:\n" << read_file(out);
      wanted.erase(o);
    }
    for (const std::string &name : names_in(dir)) {
      const auto w = wanted.find(name);
      const bool link = fs::is_symlink(dir.file(name));
      const std::string text = link ? "-> " + fs::read_symlink(dir.file(name)).string()
                                    : name == "t.c" && c.source.empty() ? "" : dir.read(name);
      if (w != wanted.end())
        EXPECT_TRUE(text_holds(text, w->second)) << name << " holds:\n" << text;
      else if (!(c.sig == SIGKILL && name[0] == '.'))
        ADD_FAILURE() << "left behind: " << name << " (" << text.size() << " bytes)";
    }
    for (const auto &[name, text] : wanted) EXPECT_TRUE(dir.exists(name) || fs::is_symlink(dir.file(name))) << "missing: " << name;
    if (!c.folder.empty()) fs::permissions(dir.file(c.folder), fs::perms::owner_all);
  }
}

// A rom table makes the object several writes long.
std::string object_source() {
  std::string s = "rom unsigned char table[3000] = {";
  for (int i = 0; i < 3000; ++i) s += std::to_string(i % 251) + ",";
  return s + "};\nunsigned char x;\nvoid main(void)\n{\n  x = table[x];\n}\n";
}

std::string bogus_pragmas(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "#pragma bogus\n";
  return s + "int x;\n";
}

const std::string kSource = "int x;\nvoid main(void)\n{\n  x = 1;\n}\n";
const std::string kEarlier = "the user's text\n";
const char *const kWarning = "<lines>Warning\\[2002\\] /.*/t\\.c [0-9]+ : unknown pragma 'bogus'";
const char *const kShown = "<lines>/.*/t\\.c:[0-9]+:Warning \\[2002\\] unknown pragma 'bogus'";

// The object is written part by part, each write held 30 ms.
window_case object_case(const std::string &name, int sig) {
  return {name, window::object_written, "write:delay_enter=30000", sig, object_source()};
}

// The hidden preprocessed file is made by an open held 100 ms: the handlers stand before it is.
window_case intermediate_case(const std::string &name, int sig) {
  return {name, window::intermediate_made, "openat:delay_exit=100000", sig, kSource};
}

// The preprocessor is started by a clone whose return is held 300 ms; the source, a FIFO with
// no writer, keeps it waiting.
window_case preprocessor_case(const std::string &name, int sig) {
  return {name, window::preprocessor_started, "clone3:delay_exit=300000", sig, ""};
}

std::string declarations(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "int a" + std::to_string(i) + ";\n";
  return s;
}

// The .i file of -E is written in two writes (whole blocks, then the rest), each held 300 ms.
window_case preprocessed_case(const std::string &name, int sig) {
  window_case c{name, window::preprocessed_written, "write:delay_enter=300000", sig, declarations(3000)};
  c.args = {"-E"};
  return c;
}

// 400 warnings, each write held 3 ms.
window_case diagnostics_case(const std::string &name, int sig) {
  window_case c{name, window::diagnostics_written, "write:delay_enter=3000", sig, bogus_pragmas(400)};
  c.after = {{"t.err", kWarning}, {"<stdout>", kShown}};
  return c;
}

std::vector<window_case> all_cases() {
  std::vector<window_case> cases = {
      object_case("ObjectTerm", SIGTERM), object_case("ObjectInt", SIGINT), object_case("ObjectHup", SIGHUP),
      object_case("ObjectAbrt", SIGABRT), object_case("ObjectSegvSent", SIGSEGV), object_case("ObjectKill", SIGKILL),
      intermediate_case("IntermediateHup", SIGHUP), intermediate_case("IntermediateAbrt", SIGABRT),
      intermediate_case("IntermediateInt", SIGINT), intermediate_case("IntermediateTerm", SIGTERM),
      preprocessor_case("PreprocessorStartSegv", SIGSEGV), preprocessor_case("PreprocessorStartBus", SIGBUS),
      preprocessor_case("PreprocessorStartFpe", SIGFPE), preprocessor_case("PreprocessorStartIll", SIGILL),
      diagnostics_case("DiagnosticsTerm", SIGTERM), diagnostics_case("DiagnosticsInt", SIGINT),
      diagnostics_case("DiagnosticsHup", SIGHUP),
      preprocessed_case("PreprocessedTerm", SIGTERM), preprocessed_case("PreprocessedInt", SIGINT),
      preprocessed_case("PreprocessedHup", SIGHUP), preprocessed_case("PreprocessedSegvSent", SIGSEGV)};
  // The .i file of -E through a link: the file it names is written only when the .i is whole.
  window_case preprocessed_through = preprocessed_case("PreprocessedThroughALinkTerm", SIGTERM);
  preprocessed_through.files = {{"keep.i", kEarlier}};
  preprocessed_through.links = {{"t.i", "keep.i"}};
  preprocessed_through.after = {{"keep.i", kEarlier}};
  cases.push_back(preprocessed_through);
  // An object written through a link: the file it names is emptied again.
  window_case through = object_case("ObjectThroughALinkTerm", SIGTERM);
  through.files = {{"keep.o", kEarlier}};
  through.links = {{"l.o", "keep.o"}};
  through.args = {"-fo=l.o"};
  through.after = {{"keep.o", ""}};
  cases.push_back(through);
  // A CPU-time limit's signal ends the run as the others do.
  cases.push_back(object_case("ObjectXcpu", SIGXCPU));
  cases.push_back(intermediate_case("IntermediateXcpu", SIGXCPU));
  // Written in place in a folder that takes no new name: emptied, never left partial.
  for (const auto &[name, sig] : {std::pair<const char *, int>{"ObjectInPlaceTerm", SIGTERM},
                                  {"ObjectInPlaceInt", SIGINT}, {"ObjectInPlaceXcpu", SIGXCPU}}) {
    window_case in_place = object_case(name, sig);
    in_place.files = {{"ro/t.o", kEarlier}};
    in_place.args = {"-fo=ro/t.o"};
    in_place.after = {{"ro/t.o", ""}};
    in_place.folder = "ro";
    cases.push_back(in_place);
  }
  // Copied into another user's object in a shared folder, whose name that user makes a link (to a
  // file of the runner's) while the rename waits: the copy goes only into the file the run found.
  window_case swapped{"ObjectCopiedIntoANameSwappedForALink", window::object_written, "/^rename:delay_enter=300000",
                      0, object_source()};
  swapped.files = {{"sh/t.o", kEarlier}, {"sh/mine.o", kEarlier}};
  swapped.args = {"-fo=sh/t.o"};
  swapped.folder = "sh";
  swapped.folder_mode = fs::perms(01777);
  swapped.swap = {"sh/t.o", "mine.o"};
  swapped.status = 1;
  swapped.after = {
      {"sh/mine.o", kEarlier},
      {"sh/t.o", "-> mine.o"},
      {"t.err", "<lines>Error\\[1000\\] /.*/t\\.c [0-9]+ : unable to write object file 'sh/t\\.o': Operation not permitted"},
      {"<stdout>", "<lines>/.*/t\\.c:[0-9]+:Error \\[1000\\] unable to write object file 'sh/t\\.o': Operation not "
                   "permitted"}};
  cases.push_back(swapped);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWindow, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<window_case> &info) { return info.param.name; });

struct limit_case {
  std::string name;
  std::string source;             // t.c
  std::vector<std::string> args;  // after the program
  std::vector<std::pair<std::string, std::string>> files = {};  // made before the run: name, text
  std::vector<std::pair<std::string, std::string>> links = {};  // made before the run: name, target
  std::string folder = "";        // as a window_case's
  std::string cwd = ".";          // where the run starts, in the scratch folder
  std::string said = "";          // a regular expression a part of standard output or error matches
  // Every file afterwards but t.c and the links, with its text, or "<has>" and a part of it.
  std::vector<std::pair<std::string, std::string>> after = {};
};

void PrintTo(const limit_case &c, std::ostream *os) { *os << c.name; }

class FileSizeLimit : public ::testing::TestWithParam<limit_case> {};

// A shell's file-size limit (ulimit -f) that an output outgrows: the write fails and says why
// instead of the run dying by SIGXFSZ; nothing hidden stays, nor a partial output.
TEST_P(FileSizeLimit, TheWriteFailsAndNoPartialObjectStays) {
#if defined(VRC_SANITIZED)
  GTEST_SKIP() << "a plain build's test: a limit on the plain programs";
#endif
  const limit_case &c = GetParam();
  for (const char *prog : programs) {
    SCOPED_TRACE(prog);
    scratch_dir dir;
    dir.write("t.c", c.source);
    for (const auto &[name, text] : c.files) dir.write(name, text);
    for (const auto &[name, target] : c.links) fs::create_symlink(target, dir.file(name));
    std::vector<std::string> argv;
    std::unique_ptr<unprivileged> user;
    in_folder(dir, c.folder, c.files, prog, user, argv);
    if (user && !user->why.empty()) GTEST_SKIP() << user->why;
    const std::string path = argv.back();
    argv.back() = "/bin/sh";
    argv.insert(argv.end(), {"-c", "cd \"$1\" && shift && ulimit -f 100 && exec \"$0\" \"$@\"", path, c.cwd});
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const run_result r = run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(std::regex_search(r.out + r.err, std::regex(c.said))) << r.out << r.err;
    std::vector<std::string> left{"t.c"};
    for (const auto &[name, text] : c.after) {
      left.push_back(name);
      if (text.compare(0, 5, "<has>") == 0)
        EXPECT_NE(dir.read(name).find(text.substr(5)), std::string::npos) << name << ": " << dir.read(name);
      else
        EXPECT_EQ(dir.read(name), text) << name;
    }
    for (const auto &link : c.links) left.push_back(link.first);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(names_in(dir), left);
    if (!c.folder.empty()) fs::permissions(dir.file(c.folder), fs::perms::owner_all);
  }
}

const std::string kTooLargeObject =
    "rom unsigned char tbl[300000];\nunsigned char x;\nvoid main(void)\n{\n  x = tbl[x];\n}\n";
const std::string kObjectTooLarge = "unable to write object file 'ro/t.o': File too large";

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    ::testing::Values(
        limit_case{"UnderAHiddenName", kTooLargeObject, {"-fo=t.o", "t.c"}, {{"t.o", kEarlier}}, {}, "", ".",
                   "Error \\[1000\\] unable to write object file 't\\.o': File too large\n",
                   {{"t.err", "<has>unable to write object file 't.o': File too large\n"}}},
        limit_case{"InPlace", kTooLargeObject, {"-fo=ro/t.o", "t.c"}, {{"ro/t.o", kEarlier}}, {}, "ro", ".",
                   "Error \\[1000\\] unable to write object file 'ro/t\\.o': File too large\n",
                   {{"t.err", "<has>" + kObjectTooLarge + "\n"}, {"ro/t.o", ""}}},
        // The .i file of -E: an earlier one is gone; the file a link names is written only when
        // the .i is whole; one written in place is emptied.
        limit_case{"PreprocessedUnderAHiddenName", declarations(20000), {"-E", "t.c"}, {{"t.i", kEarlier}}, {}, "",
                   ".", "cppvzk: cannot write '\\.t\\.i\\.[A-Za-z0-9]{6}': File too large\n"},
        limit_case{"PreprocessedThroughALink", declarations(20000), {"-E", "t.c"}, {{"keep.i", kEarlier}},
                   {{"t.i", "keep.i"}}, "", ".", "cppvzk: cannot write '\\.t\\.i\\.[A-Za-z0-9]{6}': File too large\n",
                   {{"keep.i", kEarlier}}},
        limit_case{"PreprocessedInPlace", declarations(20000), {"-E", "-fe=../t.err", "../t.c"}, {{"ro/t.i", kEarlier}},
                   {}, "ro", "ro", "cppvzk: cannot write 't\\.i': File too large\n", {{"ro/t.i", ""}}}),
    [](const ::testing::TestParamInfo<limit_case> &info) { return info.param.name; });

}  // namespace
