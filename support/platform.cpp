#include "support/platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

static std::string strip_quotes(const std::string &s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

int platform_spawn_wait(const std::string &path, const std::vector<std::string> &args,
                        int *exit_status) {
  std::vector<std::string> plain;
  plain.reserve(args.size());
  for (const std::string &a : args) plain.push_back(strip_quotes(a));
  std::vector<char *> argv;
  for (std::string &a : plain) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid;
  int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return rc;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return 0;
}

std::string platform_self_dir() {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return std::string();
  buf.resize(static_cast<size_t>(n));
  size_t slash = buf.rfind('/');
  return slash == std::string::npos ? std::string() : buf.substr(0, slash + 1);
}

std::string platform_cwd() {
  std::string buf(PATH_MAX, '\0');
  if (!getcwd(buf.data(), buf.size())) return ".";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

std::string platform_absolute_path(const std::string &path) {
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(platform_cwd()) / p;
  return p.lexically_normal().string();
}

bool platform_file_exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool platform_is_plain_file(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The name itself must be a regular file: a link is the user's however it points (removing
// it would not even remove what it names), and so are a directory, device or FIFO.
void platform_remove_file(const std::string &path) {
  if (platform_is_plain_file(path.c_str())) unlink(path.c_str());
}

// Whether the open file is the one standard output or standard error writes to.
static bool is_standard_stream(const struct stat &st) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat out;
    if (fstat(fd, &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino) return true;
  }
  return false;
}

bool platform_empty_file(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Checked again on the open file: the name may have changed in between, and opening a FIFO
  // must not wait for a reader.
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool emptied = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !is_standard_stream(st) &&
                       ftruncate(fd, 0) == 0;
  close(fd);
  return emptied;
}

bool platform_is_special_file(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

namespace {

// Where a path leads: the file it names, or, when none is there yet, the folder and name a
// write through it would create, links at its end followed as open() follows them.
struct file_place {
  enum { existing, to_create, unknown } kind = unknown;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;  // to_create: the name in the folder; unknown: the lexical absolute path
};

std::string folder_of(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

file_place place_of(const std::string &path) {
  file_place place;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    place.kind = file_place::existing;
    place.dev = st.st_dev;
    place.ino = st.st_ino;
    return place;
  }
  // A dangling link: follow it by hand to the name that would be created.
  std::string at = path;
  for (int hops = 0; hops < 40 && lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) break;
    target.resize(static_cast<size_t>(n));
    at = target.front() == '/' ? target : folder_of(at) + "/" + target;
  }
  const size_t slash = at.rfind('/');
  const std::string name = slash == std::string::npos ? at : at.substr(slash + 1);
  if (lstat(at.c_str(), &st) != 0 && !name.empty() && name != "." && name != ".." &&
      stat(folder_of(at).c_str(), &st) == 0) {
    place.kind = file_place::to_create;
    place.dev = st.st_dev;
    place.ino = st.st_ino;
    place.name = name;
    return place;
  }
  place.name = platform_absolute_path(at);
  return place;
}

}  // namespace

bool platform_same_file(const std::string &a, const std::string &b) {
  const file_place pa = place_of(a), pb = place_of(b);
  if (pa.kind != pb.kind) return false;
  if (pa.kind == file_place::unknown) return pa.name == pb.name;
  return pa.dev == pb.dev && pa.ino == pb.ino && pa.name == pb.name;
}

std::string platform_create_unique_file(const std::string &prefix, const std::string &suffix) {
  std::string name = prefix + "XXXXXX" + suffix;
  const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::string();
  close(fd);
  return name;
}

namespace {

// Plain storage: read by a signal handler, and set where memory may have run out.
char pending_removal[PATH_MAX];
char removal_on_signal[PATH_MAX];

void remove_plain(char *path) {
  if (path[0] != '\0' && platform_is_plain_file(path)) unlink(path);
  path[0] = '\0';
}

void remove_pending() { remove_plain(pending_removal); }

// Allocates nothing, and runs on a stack of its own: a crash may come from an overflowing stack
// or a corrupted heap. Then the same signal ends the program as it would have without us.
void remove_pending_and_die(int sig) {
  remove_plain(pending_removal);
  remove_plain(removal_on_signal);
  signal(sig, SIG_DFL);
  raise(sig);
}

void set_path(char *slot, const char *path) {
  if (path == nullptr || std::strlen(path) >= PATH_MAX)
    slot[0] = '\0';
  else
    std::strcpy(slot, path);
}

void install_signal_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Mapped, not static: a thread's end may unmap the alternate stack it finds (the sanitizers'
  // runtime does).
  constexpr size_t alternate_size = size_t(1) << 16;
  void *alternate_stack =
      mmap(nullptr, alternate_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (alternate_stack != MAP_FAILED) {
    stack_t stack {};
    stack.ss_sp = alternate_stack;
    stack.ss_size = alternate_size;
    sigaltstack(&stack, nullptr);
  }
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction action {};
    action.sa_handler = remove_pending_and_die;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    struct sigaction old {};
    // A signal the caller chose to ignore stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

}  // namespace

void platform_remove_at_exit(const char *path) {
  static bool registered = false;
  set_path(pending_removal, path);
  if (path == nullptr || registered) return;
  registered = true;
  std::atexit(remove_pending);
  install_signal_handlers();
}

void platform_remove_on_signal(const char *path) {
  set_path(removal_on_signal, path);
  if (path != nullptr) install_signal_handlers();
}

// Only '/' separates folders: a backslash is an ordinary character of a name.
static const char *last_separator(const char *path) { return std::strrchr(path, '/'); }

size_t pathdir(char *dst, const char *path, size_t size) {
  const char *sep = last_separator(path);
  std::string dir = sep ? std::string(path, static_cast<size_t>(sep - path)) : std::string(".");
  if (dir.empty() || dir.back() != '/') dir += '/';
  // The separator and the terminating NUL must fit, whichever branch built the part.
  if (dir.size() + 1 > size) return dir.size() + 1;
  std::memcpy(dst, dir.c_str(), dir.size() + 1);
  return dir.size();
}

std::string pathdir(const std::string &path) {
  std::vector<char> buf(pathdir(nullptr, path.c_str(), 0));
  pathdir(buf.data(), path.c_str(), buf.size());
  return buf.data();
}

const char *pathfile(const char *path) {
  const char *sep = last_separator(path);
  return sep ? sep + 1 : path;
}

namespace {

// The deep walk's thread: its stack's lowest address a walk may reach, 0 elsewhere.
thread_local uintptr_t stack_floor = 0;

struct stack_run {
  int (*fn)(void *);
  void *arg;
  size_t size;
  int result;
};

void *run_on_thread(void *p) {
  stack_run *run = static_cast<stack_run *>(p);
  // Room below the floor for the deepest level's own frames and for the diagnostic that ends
  // the walk; the sanitizers' frames are several times larger.
  constexpr size_t margin = size_t(8) << 20;
  stack_floor = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - (run->size - margin);
  run->result = run->fn(run->arg);
  return nullptr;
}

}  // namespace

int platform_run_with_large_stack(int (*fn)(void *), void *arg) {
  stack_run run{fn, arg, size_t(512) << 20, 0};
  // Under a tight address-space limit a quarter of it.
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    run.size = std::min<size_t>(run.size, limit.rlim_cur / 4);
#if defined(__GLIBC__)
  // The compile allocates on the heap platform_tune_heap prepared, not in an arena of the thread's.
  mallopt(M_ARENA_MAX, 1);
#endif
  pthread_attr_t attr;
  pthread_t thread;
  bool started = run.size > (size_t(16) << 20) && pthread_attr_init(&attr) == 0;
  if (started) {
    started = pthread_attr_setstacksize(&attr, run.size) == 0 &&
              pthread_create(&thread, &attr, run_on_thread, &run) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!started) return fn(arg);
  // Signals go to the compile, which knows what to remove.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  pthread_join(thread, nullptr);
  return run.result;
}

bool platform_stack_low() {
  char here;
  return reinterpret_cast<uintptr_t>(&here) < stack_floor;
}

void platform_keep_heap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

size_t platform_tune_heap() {
  size_t advised = 0;
#if defined(__GLIBC__)
  platform_keep_heap();
  // Under a tight address-space limit the heap grows as it goes: growing it far ahead could
  // only fail, or leave too little for the compile.
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < (rlim_t(1) << 30))
    return 0;
  // The heap grows once, far ahead, into memory asked for huge pages: the
  // optimizer touches tens of megabytes, and a fault per small page cost
  // about as much as the work itself. Untouched memory costs nothing.
  mallopt(M_TOP_PAD, 256 << 20);
  malloc_trim(0);  // so that the probe below must grow the heap
  char *start = static_cast<char *>(sbrk(0));
  // volatile, or the pair is optimized away and the heap never grows
  void *volatile probe = std::malloc(1 << 20);
  std::free(probe);
  char *end = static_cast<char *>(sbrk(0));
  mallopt(M_TOP_PAD, 4 << 20);
  if (start != reinterpret_cast<char *>(-1) && end > start) {
    const uintptr_t huge = uintptr_t(2) << 20;
    uintptr_t from = (reinterpret_cast<uintptr_t>(start) + huge - 1) & ~(huge - 1);
    uintptr_t to = reinterpret_cast<uintptr_t>(end);
    if (from < to && madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE) == 0)
      advised = to - from;
  }
#endif
  return advised;
}
