// Standard output of a piece of code, and writes limited as on a full disk.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

namespace capture_test {

// Standard output of fn, through a pipe: the file-size limit of a test does not apply to pipes.
inline std::string stdout_of(const std::function<void()> &fn) {
  std::fflush(stdout);
  int fds[2];
  if (pipe(fds) != 0) return "<no pipe>";
  const int saved = dup(1);
  dup2(fds[1], 1);
  close(fds[1]);
  fn();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  return text;
}

// Runs fn with files limited to `limit` bytes: a write past it fails as on a full disk.
inline void with_file_size_limit(rlim_t limit, const std::function<void()> &fn) {
  struct sigaction ignore = {};
  struct sigaction old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit lowered = saved;
  lowered.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &lowered);
  fn();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
}

}  // namespace capture_test
