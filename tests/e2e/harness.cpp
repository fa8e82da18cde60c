/*
 * Starts programs in temporary directories, collects their exit status and output, and turns
 * compiler listings into text that tests can compare. The compile helpers write the source as t.c
 * in a scratch_dir and go through run_in, which calls start_in, waits, and reads the captured
 * files back. The directories are gone when a helper returns, so results are held in memory.
 * listing_by_line then sorts the captured output by source line. For tests that depend on folder
 * modes, unprivileged works out a command prefix and a program folder that a non-root user can
 * use.
 */
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace fs = std::filesystem;

scratch_dir::scratch_dir() {
  std::string tmpl = (fs::temp_directory_path() / "vrcvzk-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and path is
  // taken only afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path = tmpl;
}

scratch_dir::~scratch_dir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the test program.
  std::error_code ec;
  fs::remove_all(path, ec);
}

void scratch_dir::write(const std::string &name, const std::string &text) const {
  fs::path p = fs::path(path) / name;
  // Lets name contain subfolders, such as "inc/a.h".
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string scratch_dir::read(const std::string &name) const {
  // A missing file reads as "", just like an empty one; exists() tells them apart.
  std::ifstream in(fs::path(path) / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool scratch_dir::exists(const std::string &name) const { return fs::exists(fs::path(path) / name); }

std::string program(const std::string &name) { return std::string(VRC_BIN_DIR) + "/" + name; }

static std::string slurp(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

pid_t start_in(const std::string &cwd, const std::vector<std::string> &argv,
               const std::vector<std::string> &env, const std::string &out_file,
               const std::string &err_file, int stdout_fd) {
  std::vector<std::string> envs;
  for (char **e = environ; *e; ++e) envs.emplace_back(*e);
  for (const std::string &kv : env) {
    // The name ends at the first '=', so "ASAN_OPTIONS=detect_leaks=0" sets ASAN_OPTIONS to
    // "detect_leaks=0". The comparison below includes the '=', so PATH does not match PATHEXT.
    std::string name = kv.substr(0, kv.find('='));
    for (auto it = envs.begin(); it != envs.end();)
      it = (it->compare(0, name.size() + 1, name + "=") == 0) ? envs.erase(it) : it + 1;
    if (kv.size() > name.size() + 1) envs.push_back(kv);
  }
  // envp and argp point into the strings of envs and args, which must not change or go away before
  // the exec. Both are built before the fork and end in the null pointer that execvp expects.
  std::vector<char *> envp;
  for (std::string &s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = argv;
  std::vector<char *> argp;
  for (std::string &s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  // The child changes directory itself; posix_spawn has no portable chdir action.
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The output files are opened before the chdir, so relative names refer to the caller's
    // directory and not to cwd.
    int o = stdout_fd >= 0 ? stdout_fd : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int n = open("/dev/null", O_RDONLY);
    // _exit skips the exit handlers and stdio buffers copied from the test process. 126 means the
    // setup failed, 127 below that the program could not be started.
    if (o < 0 || e < 0 || n < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(n, 0);
    dup2(o, 1);
    dup2(e, 2);
    // What a test ignores is not the program's to inherit (a reader that goes first).
    signal(SIGPIPE, SIG_DFL);
    // A bare name is searched on the PATH of the environment given to the child.
    environ = envp.data();
    execvp(argp[0], argp.data());
    _exit(127);
  }
  return pid;
}

run_result run_in(const std::string &cwd, const std::vector<std::string> &argv,
                  const std::vector<std::string> &env) {
  // Captured in a directory of its own, so that files_in(cwd) does not list the output files.
  // Files, unlike pipes, cannot fill up and block the child while the parent waits.
  scratch_dir capture;
  std::string out_file = capture.file("out"), err_file = capture.file("err");
  const pid_t pid = start_in(cwd, argv, env, out_file, err_file);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  run_result r;
  // A run ended by SIGTERM (15) gives 143.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = slurp(out_file);
  r.err = slurp(err_file);
  return r;
}

std::set<std::string> files_in(const scratch_dir &dir) {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir.path)) names.insert(e.path().filename().string());
  return names;
}

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> found;
  std::error_code ec;
  // Linux lists children per thread, so each task of the process is read. If the process is
  // already gone, ec takes the error and the result is empty.
  for (const auto &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child; children >> child;) found.push_back(child);
  }
  return found;
}

unprivileged::unprivileged(const scratch_dir &dir) : bin_dir(VRC_BIN_DIR) {
  if (geteuid() != 0) return;
  other_user = true;
  const std::string setpriv = "/usr/bin/setpriv";
  if (access(setpriv.c_str(), X_OK) != 0) {
    why = "setpriv is missing";
    return;
  }
  prefix = {setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
  // mkdtemp creates directories with mode 0700, which would shut the other user out.
  fs::permissions(dir.path, fs::perms::all);
  fs::permissions(copies.path, fs::perms::all);
  auto reaches = [&]() {
    std::vector<std::string> argv = prefix;
    // program here is the member, which looks in bin_dir, so the second call of reaches() tests
    // the copies.
    argv.insert(argv.end(), {"/bin/sh", "-c", "test -x \"$0\" && test -w \"$1\"", program("cppvzk"), dir.path});
    return run_in(dir.path, argv).status == 0;
  };
  if (reaches()) return;
  // Must be set before the copying, because program(name) gives the destination there.
  bin_dir = copies.path;
  for (const char *name : {"vrcvzk-extended", "vrcvzk-nonextended", "cppvzk"})
    fs::copy_file(std::string(VRC_BIN_DIR) + "/" + name, program(name));
  if (!reaches()) why = "the user nobody cannot reach the scratch folder";
}

run_result list_unoptimized(const std::string &source) {
  scratch_dir dir;
  dir.write("t.c", source);
  return run_in(dir.path, {program("vrcvzk-extended"), "-s", "-O-", "t.c"}, {"ASAN_OPTIONS=detect_leaks=0"});
}

namespace {

run_result s_list(const char *compiler, const std::string &source, std::vector<std::string> options) {
  scratch_dir dir;
  dir.write("t.c", source);
  std::vector<std::string> argv{program(compiler), "-s"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("t.c");
  return run_in(dir.path, argv, {"ASAN_OPTIONS=detect_leaks=0"});
}

}  // namespace

run_result list_with(const std::string &source, const std::vector<std::string> &options) {
  return s_list("vrcvzk-extended", source, options);
}

run_result list_nonextended(const std::string &source, const std::vector<std::string> &options) {
  std::vector<std::string> all{"-O-"};
  all.insert(all.end(), options.begin(), options.end());
  return s_list("vrcvzk-nonextended", source, all);
}

size_t count_of(const std::string &text, const std::string &part) {
  size_t n = 0;
  // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::vector<std::string> listing_by_line(const std::string &out, size_t lines) {
  std::vector<std::string> at(lines);
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) {
    const size_t open = text.find('('), column = text.find("): ");
    if (open == std::string::npos || column == std::string::npos) continue;
    const size_t n = std::stoul(text.substr(open + 1, column - open - 1));
    std::string item = text.substr(column + 3);
    // For an item of blanks only, npos + 1 wraps to 0 and the whole item is erased.
    item.erase(item.find_last_not_of(' ') + 1);
    if (n >= at.size()) at.resize(n + 1);
    at[n] += item + "\n";
  }
  return at;
}

