#include "support/platform.h"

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

void remove_pending() {
  if (pending_removal[0] != '\0' && platform_is_plain_file(pending_removal)) unlink(pending_removal);
  pending_removal[0] = '\0';
}

void remove_pending_and_die(int sig) {
  remove_pending();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void platform_remove_at_exit(const char *path) {
  static bool installed = false;
  if (path == nullptr || std::strlen(path) >= sizeof pending_removal) {
    pending_removal[0] = '\0';
    return;
  }
  std::strcpy(pending_removal, path);
  if (installed) return;
  installed = true;
  std::atexit(remove_pending);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGABRT}) {
    struct sigaction action {};
    action.sa_handler = remove_pending_and_die;
    sigemptyset(&action.sa_mask);
    struct sigaction old {};
    // A signal the caller chose to ignore stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

static const char *last_separator(const char *path) {
  const char *s = std::strrchr(path, '/');
  return s ? s : std::strrchr(path, '\\');
}

size_t pathdir(char *dst, const char *path, size_t size) {
  const char *sep = last_separator(path);
  std::string dir = sep ? std::string(path, static_cast<size_t>(sep - path)) : std::string(".");
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';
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
