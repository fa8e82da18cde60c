#include "support/platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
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
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

static std::string strip_quotes(const std::string &s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

namespace {

// The preprocessor while it runs: a signal that ends the run ends it too, and waits for it, so
// that nothing of the run goes on writing after the run is gone. Zero when none runs.
volatile sig_atomic_t running_child = 0;

// The signals whose handler settles the run's files: the ending signals (a CPU-time limit's among
// them) and the crashes, which a watchdog may send too. Each is blocked while the preprocessor is
// started and reaped and while a file of the run is made or settled, so that the handler never
// meets one of those steps half-done.
constexpr int handled[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGXCPU,
                           SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : handled) sigaddset(&set, sig);
  return set;
}

// Blocks the handled signals for its lifetime; a signal that comes meanwhile waits.
struct signals_held {
  sigset_t before;
  signals_held() {
    const sigset_t held = handled_signals();
    pthread_sigmask(SIG_BLOCK, &held, &before);
  }
  ~signals_held() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
  signals_held(const signals_held &) = delete;
  signals_held &operator=(const signals_held &) = delete;
};

}  // namespace

int platform_spawn_wait(const std::string &path, const std::vector<std::string> &args,
                        int *exit_status) {
  std::vector<std::string> plain;
  plain.reserve(args.size());
  for (const std::string &a : args) plain.push_back(strip_quotes(a));
  std::vector<char *> argv;
  for (std::string &a : plain) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The child runs with the mask the caller had; between its start and running_child being set
  // a signal waits.
  const sigset_t held = handled_signals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &held, &before);
  posix_spawnattr_t attr;
  int rc = posix_spawnattr_init(&attr);
  if (rc == 0) {
    posix_spawnattr_setsigmask(&attr, &before);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc == 0) running_child = pid;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (rc != 0) return rc;
  const pid_t pid = running_child;
  // Waited for without reaping it: until it is reaped, with the signals blocked, its number
  // cannot name another process when the handler signals it.
  siginfo_t info;
  int err = 0;
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0)
    if (errno != EINTR) {
      err = errno;
      break;
    }
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  running_child = 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (err != 0) return err;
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

// The standard stream that writes to the open file, or nullptr.
static const char *standard_stream_of(const struct stat &st) {
  const struct {
    int fd;
    const char *name;
  } streams[] = {{STDOUT_FILENO, "standard output"}, {STDERR_FILENO, "standard error"}};
  for (const auto &stream : streams) {
    struct stat out;
    if (fstat(stream.fd, &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino)
      return stream.name;
  }
  return nullptr;
}

static bool is_standard_stream(const struct stat &st) { return standard_stream_of(st) != nullptr; }

// The name itself must be a regular file: a link is the user's however it points (removing
// it would not even remove what it names), and so are a directory, device or FIFO; and the file
// standard output or error goes to is the user's log. Only system calls: a signal handler asks.
static bool removable(const char *path, struct stat *st) {
  return lstat(path, st) == 0 && S_ISREG(st->st_mode) && !is_standard_stream(*st);
}

static void remove_plain(const char *path) {
  struct stat st;
  if (removable(path, &st)) unlink(path);
}

void platform_remove_file(const std::string &path) { remove_plain(path.c_str()); }

// One run at a time writes a file in place or copies into it: it holds the file's lock from before
// it empties the file until the file is whole. False only where the lock is another's and the
// caller does not wait; a file system without locks is written as if it had them.
static bool lock_file(int fd, bool wait) {
  while (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EINTR) continue;
    return errno != EWOULDBLOCK;
  }
  return true;
}

static bool same_file(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Drops the regular file path leads to (only the file `only`, where that is given).
static int drop_file(const char *path, std::initializer_list<const char *> spared, const struct stat *only) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || is_standard_stream(st)) return 0;
  if (only != nullptr && !same_file(*only, st)) return 0;
  for (const char *other : spared) {
    struct stat o;
    if (stat(other, &o) == 0 && same_file(o, st)) return 0;
  }
  struct stat name;
  if (removable(path, &name) && same_file(name, st) && unlink(path) == 0) return 0;
  // Through a link, or a name the folder does not let go (no write access, another user's file
  // in a sticky folder): emptied. Checked again on the open file, as the name may have changed in
  // between, and opening a FIFO must not wait for a reader.
  const int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return st.st_size == 0 ? 0 : errno;
  int err = 0;
  struct stat opened;
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && !is_standard_stream(opened) &&
      same_file(opened, st)) {
    lock_file(fd, true);
    if (ftruncate(fd, 0) != 0) err = errno;
  }
  close(fd);
  return err;
}

int platform_drop_file(const char *path, std::initializer_list<const char *> spared) {
  return drop_file(path, spared, nullptr);
}

const char *platform_standard_stream_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISCHR(st.st_mode) ? standard_stream_of(st) : nullptr;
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

namespace {

// The run's files, for the handler and exit: plain storage, set where memory may have run out.
struct run_file {
  char path[PATH_MAX];  // the file written; "" when none
  // Where a hidden output goes when kept; "" for a file written in place or the run's own.
  char name[PATH_MAX];
  bool own = false;           // made for the run alone: removed however the run ends
  bool through_link = false;  // name is a link: a kept output is copied into the file it names
  int held = -1;              // a regular file written in place: a descriptor holding its lock
  // The regular file under name when the output was opened: the only one it is copied into.
  bool looked = false;
  dev_t dev = 0;
  ino_t ino = 0;
};
run_file run_files[run_file_kinds];

// The file each kind was settled into when kept, for a run that fails after all.
struct stat kept_files[run_file_kinds];

void forget(run_file &f) {
  f.path[0] = f.name[0] = '\0';
  f.own = f.through_link = f.looked = false;
  if (f.held >= 0) close(f.held);
  f.held = -1;
}

bool is_empty_file(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && st.st_size == 0;
}

// Writes all the bytes to the descriptor, through interrupted and short writes; false (errno
// set) when a write fails or takes nothing. Only system calls: the signal handler uses it.
bool write_all(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The file a kept hidden output is copied into, opened for writing: the file the link under the
// name leads to, or the regular file the run found under the name (never a link put there since,
// nor another file). -1 with errno the rename's refusal where the name leads elsewhere.
int open_copy_target(const run_file &f, int refused) {
  const int fd = f.through_link
                     ? open(f.name, O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666)
                     : open(f.name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (!f.through_link) errno = refused;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !is_standard_stream(st) &&
      (f.through_link || (f.looked && st.st_dev == f.dev && st.st_ino == f.ino)))
    return fd;
  close(fd);
  errno = refused;
  return -1;
}

// Copies the file at path into to, emptied first; to is emptied again where that fails. 0 or the
// errno. Only system calls and static storage.
int copy_into(const char *path, int to) {
  const int from = open(path, O_RDONLY | O_CLOEXEC);
  if (from < 0) return errno;
  int err = ftruncate(to, 0) != 0 ? errno : 0;
  static char buffer[1 << 16];
  while (err == 0) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    if (!write_all(to, buffer, static_cast<size_t>(n))) err = errno;
  }
  if (err != 0 && ftruncate(to, 0) != 0) {
    // Nothing else can be done with it.
  }
  close(from);
  return err;
}

// Puts a hidden file into place: renamed over the name, or copied into the file under it (through
// a link; or where the folder refuses the rename, a shared sticky folder whose earlier file of
// that name is another user's), whole, once no other run writes that file. The copy itself is
// made with the handled signals held. Returns 0 (placed: the file now under the name, where
// given) or the errno; the hidden file is removed once copied. Only system calls and static
// storage: the signal handler places an error file so, without waiting for another run.
int place_file(const run_file &f, bool wait, struct stat *placed) {
  int refused = EPERM;
  if (!f.through_link) {
    struct stat hidden;
    const bool known = lstat(f.path, &hidden) == 0;
    if (rename(f.path, f.name) == 0) {
      if (placed != nullptr && known) *placed = hidden;
      return 0;
    }
    refused = errno;
    if (refused != EPERM && refused != EACCES) return refused;
  }
  const int to = open_copy_target(f, refused);
  if (to < 0) return errno;
  int err = EWOULDBLOCK;
  if (lock_file(to, wait)) {
    const signals_held held;
    err = copy_into(f.path, to);
    if (err == 0) remove_plain(f.path);
    if (err == 0 && placed != nullptr && fstat(to, placed) != 0) placed->st_ino = 0;
  }
  close(to);
  return err;
}

// Empties the regular file written in place, whose lock the run holds; removes it where the name
// itself is that file and the folder lets it go. Only system calls.
void empty_held(const run_file &f) {
  struct stat held, name;
  if (fstat(f.held, &held) != 0) return;
  if (removable(f.path, &name) && same_file(name, held) && unlink(f.path) == 0) return;
  if (ftruncate(f.held, 0) != 0) {
    // Left as it is: nothing else can be done with it.
  }
}

// What an early end does with the run's files. Allocates nothing, and only through system calls.
void settle_run_files() {
  for (int kind = 0; kind < run_file_kinds; ++kind) {
    run_file &f = run_files[kind];
    if (f.path[0] == '\0') continue;
    if (f.name[0] != '\0') {
      // What was said stays, whole.
      const bool said = kind == error_file && !is_empty_file(f.path);
      if (!said || place_file(f, false, nullptr) != 0) remove_plain(f.path);
    } else if (f.own) {
      remove_plain(f.path);
    } else if (f.held >= 0 && (kind != error_file || is_empty_file(f.path))) {
      empty_held(f);
    }
    f.path[0] = f.name[0] = '\0';
  }
}

// Runs on a stack of its own: a crash may come from an overflowing stack or a corrupted heap. The
// preprocessor is ended first, or it would write the files again once they are gone; then the
// same signal ends the program as it would have without us.
void end_run(int sig) {
  const pid_t child = running_child;
  if (child > 0) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    running_child = 0;
  }
  settle_run_files();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Once, before the first file of the run is made; at exit too, for an exit() in the middle.
void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(settle_run_files);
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
  for (int sig : handled) {
    struct sigaction action {};
    action.sa_handler = end_run;
    action.sa_flags = SA_ONSTACK;
    // One handler at a time: a second signal waits for the first to end the run.
    action.sa_mask = handled_signals();
    struct sigaction old {};
    // A signal the caller chose to ignore stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

// Makes a new file named prefix, six characters and suffix in name, exclusively; its descriptor,
// or -1 (errno set).
int create_exclusive(char *name, const char *prefix, const char *suffix, int flags, mode_t mode) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static uint64_t state = 0;
  if (state == 0) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    state = ((uint64_t(now.tv_sec) << 32) ^ uint64_t(now.tv_nsec) ^ (uint64_t(getpid()) << 16) ^
             reinterpret_cast<uintptr_t>(name)) | 1;
  }
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char random[7];
    for (int i = 0; i < 6; ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      random[i] = letters[state % (sizeof letters - 1)];
    }
    random[6] = '\0';
    const int length = std::snprintf(name, PATH_MAX, "%s%s%s", prefix, random, suffix);
    if (length < 0 || length >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int fd = open(name, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The hidden file an output is written under, beside its name, where the name is a regular file
// the run may replace or nothing yet (or, where links count, a link to a regular file or to
// nothing yet); notes the file found under the name. Its descriptor, or -1.
int make_hidden(run_file &f, const char *path, int flags, bool links_too) {
  struct stat st;
  const bool exists = lstat(path, &st) == 0;
  const bool replaceable = exists ? removable(path, &st) : errno == ENOENT;
  bool through_link = false;
  if (links_too && exists && S_ISLNK(st.st_mode)) {
    struct stat target;
    through_link = stat(path, &target) != 0 ? errno == ENOENT
                                            : S_ISREG(target.st_mode) && !is_standard_stream(target);
  }
  const char *file = pathfile(path);
  const size_t folder = static_cast<size_t>(file - path);
  if (!(replaceable || through_link) || *file == '\0' || folder + 40 >= PATH_MAX) return -1;
  // The hidden name: the folder, a dot and the name's first 32 characters, and six more.
  char prefix[PATH_MAX];
  std::snprintf(prefix, sizeof prefix, "%.*s.%.32s.", static_cast<int>(folder), path, file);
  const int fd = create_exclusive(f.path, prefix, "", flags, 0666);
  if (fd < 0) return -1;
  std::strcpy(f.name, path);
  f.through_link = through_link;
  f.looked = exists && S_ISREG(st.st_mode);
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  return fd;
}

// A regular file written in place (not standard output's or error's): the run waits for its
// lock with the signals free, then empties it and keeps a descriptor that holds the lock until
// the file is settled. 0, or the errno.
int hold_in_place(run_file &f, int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) || is_standard_stream(st)) return 0;
  lock_file(fd, true);
  const signals_held held;
  f.held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (f.held < 0 || ftruncate(fd, 0) != 0) return errno;
  return 0;
}

// The name itself, where no hidden file stands for it; false where it is too long.
bool note_in_place(run_file &f, const char *path) {
  forget(f);
  if (std::strlen(path) >= PATH_MAX) return false;
  // Known before it is opened: a write through a link may create the file.
  std::strcpy(f.path, path);
  return true;
}

}  // namespace

std::string platform_create_run_file(run_file_kind kind, const std::string &prefix,
                                     const std::string &suffix) {
  run_file &f = run_files[kind];
  {
    const signals_held held;
    install_handlers();
    const int fd = create_exclusive(f.path, prefix.c_str(), suffix.c_str(), O_RDWR, 0600);
    if (fd < 0) {
      forget(f);
      return std::string();
    }
    f.own = true;
    close(fd);
  }
  return f.path;
}

int platform_open_output(run_file_kind kind, const char *path, bool append) {
  run_file &f = run_files[kind];
  const int mode = O_WRONLY | O_NOCTTY | (append ? O_APPEND : 0);
  {
    const signals_held held;
    install_handlers();
    const int fd = make_hidden(f, path, mode, false);
    if (fd >= 0) return fd;
    if (!note_in_place(f, path)) {
      errno = ENAMETOOLONG;
      return -1;
    }
  }
  // With the signals free: a FIFO waits for its reader, and a run for another's lock.
  const int fd = open(path, mode | O_CREAT | O_CLOEXEC, 0666);
  const int err = fd < 0 ? errno : hold_in_place(f, fd);
  if (err != 0) {
    if (fd >= 0) close(fd);
    const signals_held held;
    forget(f);
    errno = err;
    return -1;
  }
  return fd;
}

std::string platform_prepare_output(run_file_kind kind, const char *path) {
  run_file &f = run_files[kind];
  {
    const signals_held held;
    install_handlers();
    const int fd = make_hidden(f, path, O_WRONLY | O_NOCTTY, true);
    if (fd >= 0) {
      close(fd);
      return f.path;
    }
    if (!note_in_place(f, path)) return std::string();
  }
  // A device or FIFO is the writer's to open, and so is a file that cannot be opened here: the
  // writer says why.
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return path;
  const int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) {
    if (hold_in_place(f, fd) != 0) {
      // Written without the lock, as the writer would write it alone.
    }
    close(fd);
  }
  return path;
}

const char *platform_run_file_name(run_file_kind kind) { return run_files[kind].path; }

int platform_drop_kept_file(run_file_kind kind, const char *path) {
  struct stat &kept = kept_files[kind];
  if (kept.st_ino == 0) return 0;
  const struct stat only = kept;
  kept.st_ino = 0;
  return drop_file(path, {}, &only);
}

int platform_finish_run_file(run_file_kind kind, bool keep) {
  run_file &f = run_files[kind];
  if (f.path[0] == '\0') return 0;
  struct stat &kept = kept_files[kind];
  kept.st_ino = 0;
  // With the signals free: a copy waits for the lock of the file it is copied into.
  const int err = keep && f.name[0] != '\0' ? place_file(f, true, &kept) : 0;
  const signals_held held;
  if (keep && f.name[0] == '\0' && f.held >= 0 && fstat(f.held, &kept) != 0) kept.st_ino = 0;
  if (f.name[0] != '\0' || f.own)
    remove_plain(f.path);  // what was not renamed or copied
  else if (!keep && platform_is_plain_file(f.path) && f.held >= 0)
    empty_held(f);  // removed, or emptied where the folder does not let it go
  forget(f);
  return err;
}

namespace {

// The reason of the first write standard output did not take; 0 while none failed.
int standard_output_errno = 0;

void note_standard_output_failure(int err) {
  if (standard_output_errno == 0 && err != EPIPE) standard_output_errno = err;
}

// Standard output's buffer goes out here: a failure is noted, and what it held is dropped as the
// stream's own would drop it.
ssize_t write_standard_output(void *, const char *data, size_t size) {
  if (!write_all(STDOUT_FILENO, data, size)) note_standard_output_failure(errno);
  return static_cast<ssize_t>(size);
}

}  // namespace

void platform_prepare_process() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one.
    const int held = open("/dev/null", O_RDWR);
    if (held >= 0 && held != fd) close(held);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  // Likewise a write past the file-size limit fails (EFBIG) and is reported, instead of ending
  // the run with a partial file; the preprocessor inherits that too.
  sigaction(SIGXFSZ, &ignore, nullptr);
  platform_watch_standard_output();
}

void platform_watch_standard_output() {
  // The stream's own writes keep no reason: they go through a stream of ours, buffered as the
  // stream was (by lines on a terminal), in a buffer that needs no memory later.
  static char buffer[BUFSIZ];
  cookie_io_functions_t io {};
  io.write = write_standard_output;
  std::FILE *watched = fopencookie(nullptr, "w", io);
  if (watched == nullptr) return;
  setvbuf(watched, buffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof buffer);
  stdout = watched;
}

int platform_standard_output_error() {
  std::fflush(stdout);
  return standard_output_errno;
}

bool platform_append_whole(std::FILE *stream, const char *data, size_t size) {
  std::fflush(stream);
  struct stat st;
  const bool regular = fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode);
  if (platform_write_whole(stream, data, size)) return true;
  const int err = errno;
  if (regular && ftruncate(fileno(stream), st.st_size) != 0) {
    // Left as it is: nothing else can be done with it.
  }
  errno = err;
  return false;
}

bool platform_write_whole(std::FILE *stream, const char *data, size_t size) {
  // What the stream holds goes first; a failure there does not keep this line back.
  std::fflush(stream);
  const bool out = stream == stdout;
  if (write_all(out ? STDOUT_FILENO : fileno(stream), data, size)) return true;
  if (out) note_standard_output_failure(errno);
  return false;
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

// The compile's stack: the lowest address a walk may reach, 0 on another thread.
thread_local uintptr_t stack_floor = 0;

// Room above the floor's stack bottom for the deepest level's own frames and for the diagnostic
// that ends the walk: a quarter of the stack, at most 8 MB (the sanitizers' frames are several
// times larger than ours).
void set_stack_floor(uintptr_t bottom, size_t size) {
  stack_floor = bottom + std::min(size / 4, size_t(8) << 20);
}

struct stack_run {
  int (*fn)(void *);
  void *arg;
  size_t size;
  int result;
  sigset_t mask;  // the caller's
};

void *run_on_thread(void *p) {
  stack_run *run = static_cast<stack_run *>(p);
  const uintptr_t top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  set_stack_floor(top - run->size, run->size);
  pthread_sigmask(SIG_SETMASK, &run->mask, nullptr);
  run->result = run->fn(run->arg);
  return nullptr;
}

// Touches the next bytes of the stack below the caller, page by page from the top: under an
// address-space limit a stack grows only while the heap has left it room.
__attribute__((noinline)) void touch_stack(size_t bytes) {
  volatile char *below = static_cast<volatile char *>(__builtin_alloca(bytes));
  for (size_t at = bytes; at >= 4096; at -= 4096) below[at - 4096] = 0;
}

// Where no thread can be made the compile runs on the caller's stack, and the walk must know
// that stack's bounds instead: at most as deep as the thread's would have been.
int run_on_caller(const stack_run &run) {
  const uintptr_t top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t bottom = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void *low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0) bottom = reinterpret_cast<uintptr_t>(low);
    pthread_attr_destroy(&attr);
  }
  if (bottom == 0 || bottom >= top) {
    // Unknown: the stack limit, less a quarter for what lies above us (the arguments and
    // environment may take that much).
    struct rlimit limit;
    size_t size = size_t(8) << 20;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) size = limit.rlim_cur;
    bottom = top - size / 4 * 3;
  }
  const size_t size = std::min<size_t>(top - bottom, run.size);
  set_stack_floor(top - size, size);
  // The stack is grown now, before the heap can take the room it needs.
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > (size_t(64) << 10))
    touch_stack(size - (size_t(64) << 10));
  const int result = run.fn(run.arg);
  stack_floor = 0;
  return result;
}

}  // namespace

int platform_run_with_large_stack(int (*fn)(void *), void *arg) {
  stack_run run{fn, arg, size_t(512) << 20, 0, {}};
  // Under a tight address-space limit an eighth of it: the heap needs the rest.
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    run.size = std::min<size_t>(run.size, limit.rlim_cur / 8);
#if defined(__GLIBC__)
  // The compile allocates on the heap platform_tune_heap prepared, not in an arena of the thread's.
  mallopt(M_ARENA_MAX, 1);
#endif
  // Signals go to the compile, which knows what to remove and which preprocessor to end: this
  // thread takes none from before the compile's starts, and the compile unblocks them itself.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &run.mask);
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0;
  if (started) {
    started = pthread_attr_setstacksize(&attr, run.size) == 0 &&
              pthread_create(&thread, &attr, run_on_thread, &run) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!started) {
    pthread_sigmask(SIG_SETMASK, &run.mask, nullptr);
    return run_on_caller(run);
  }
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
  const bool limited = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  if (limited && limit.rlim_cur < (rlim_t(1) << 30)) return 0;
  // The heap grows once, far ahead, into memory asked for huge pages: the
  // optimizer touches tens of megabytes, and a fault per small page cost
  // about as much as the work itself. Untouched memory costs nothing. A
  // statement of tens of thousands of terms takes hundreds of megabytes, and
  // the small pages past the region cost a fifth of its compile: the region
  // covers that much where memory allows (an eighth of it, a quarter of an
  // address-space limit).
  size_t ahead = size_t(1) << 30;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) ahead = std::min(ahead, std::max(size_t(256) << 20, size_t(pages) / 8 * size_t(page)));
  if (limited) ahead = std::min(ahead, static_cast<size_t>(limit.rlim_cur / 4));
  // A trim gives the region back, and the heap grown again afterwards is not asked for huge
  // pages: what is freed stays while less than the region and half a gigabyte lies free.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(ahead + (size_t(512) << 20)));
  mallopt(M_TOP_PAD, static_cast<int>(ahead));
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
