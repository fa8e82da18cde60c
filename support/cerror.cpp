#include "support/cerror.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "support/checked.h"
#include "support/errdefs.h"
#include "support/hash.h"
#include "support/platform.h"
#include "support/state.h"

static const char *const level_names[] = {"Fatal", "Error", "Warning", "Message"};

static int error_count, warning_count, message_count;
static hash_t *suppressed_messages_table;
static FILE *ferrptr;
// The error file's name as given, and the errno of its first failed write (0 while none failed):
// from then on nothing more is written to it, so it holds whole lines, in order.
static char error_name[4096];
static int error_file_errno;
static bool out_of_memory_posted;
// The path shown with a diagnostic: a buffer of its own, since message 101 is posted when
// memory has run out and its formatting must not allocate.
static char shown_path[4096];

int message_level(long n) {
  if (n < 1000) return 0;
  if (n < 2000) return 1;
  if (n < 3000) return 2;
  return 3;
}

void cerror_reset() {
  if (ferrptr) std::fclose(ferrptr);
  ferrptr = nullptr;
  platform_finish_run_file(error_file, false);
  hash_free(suppressed_messages_table, nullptr);
  suppressed_messages_table = nullptr;
  error_count = warning_count = message_count = 0;
  out_of_memory_posted = false;
  error_file_errno = 0;
}

// A diagnostic that could not reach the error file, or an error file that could not be put in
// place, fails the run as an object that cannot be written does: once, on standard output.
static void error_file_failed(int err) {
  if (error_file_errno != 0) return;
  error_file_errno = err;
  static char text[sizeof error_name + 128];
  std::snprintf(text, sizeof text, "unable to write error file '%s': %s", error_name,
                std::strerror(err));
  try {
    post_error(1000, text);
  } catch (const compile_abort &) {
    // The error limit: the diagnostic that failed ends the compile itself.
  }
}

// The file holds this run's diagnostics alone, the preprocessor's among them: what an earlier
// run left goes here, before the preprocessor starts, and what is written to it is shown at the
// diagnostic level, so it is kept exactly when it holds something, however the run ends.
int error_init(const char *path) {
  std::snprintf(error_name, sizeof error_name, "%s", path);
  error_file_errno = 0;
  // An earlier run's diagnostics that can be neither removed nor emptied would pass for this run's.
  if (const int err = platform_drop_file(path)) {
    errno = err;
    return 1;
  }
  const int fd = platform_open_output(error_file, path, true);
  if (fd >= 0) ferrptr = fdopen(fd, "a");
  if (!ferrptr) {
    const int err = errno;
    if (fd >= 0) close(fd);
    platform_finish_run_file(error_file, false);
    errno = err;
    return 1;
  }
  return 0;
}

const char *error_file_written() { return platform_run_file_name(error_file); }

void error_uninit() {
  struct stat st;
  const bool empty = ferrptr && fstat(fileno(ferrptr), &st) == 0 && st.st_size == 0;
  if (ferrptr) std::fclose(ferrptr);
  ferrptr = nullptr;
  hash_free(suppressed_messages_table, nullptr);
  suppressed_messages_table = nullptr;
  if (const int err = platform_finish_run_file(error_file, !empty)) error_file_failed(err);
}

int get_error_count() { return error_count; }
int get_warning_count() { return warning_count; }
int get_message_count() { return message_count; }

void suppress_message(long n) {
  if (!suppressed_messages_table) suppressed_messages_table = checked_hash_create(4, 4, 32);
  int32_t key = static_cast<int32_t>(n);
  checked_hash_add(suppressed_messages_table, &key);
}

int is_message_suppressed(long n) {
  if (!suppressed_messages_table) return 0;
  int32_t key = static_cast<int32_t>(n);
  return hash_find(suppressed_messages_table, &key) ? 1 : 0;
}

void _err_output(FILE *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vprint_error(stream, format, args);
  va_end(args);
}

void vprint_error(FILE *stream, const char *format, va_list args) {
  if (!stream) return;
  std::vfprintf(stream, format, args);
  std::fflush(stream);
}

void print_error(FILE *stream, const char *text) {
  if (!stream) return;
  std::fputs(text, stream);
  std::fflush(stream);
}

namespace {

// A diagnostic's heads on standard output and in the error file, its text and its line; a longer
// text or line is formatted on the heap. Static: message 101 is shown when memory has run out.
char out_head[sizeof shown_path + 64], file_head[sizeof shown_path + 64];
char text_room[16384];
char line_room[sizeof text_room + sizeof file_head];

// The head, the text and a new line with one write: a signal that ends the run leaves the line
// whole or absent. The error file is appended to whole or not at all. False (errno set) when the
// write failed.
bool write_line(FILE *stream, const char *head, const char *text, size_t size) {
  const auto put = stream == ferrptr ? platform_append_whole : platform_write_whole;
  const size_t head_size = std::strlen(head), whole = head_size + size + 1;
  if (whole <= sizeof line_room) {
    std::memcpy(line_room, head, head_size);
    std::memcpy(line_room + head_size, text, size);
    line_room[whole - 1] = '\n';
    return put(stream, line_room, whole);
  }
  try {
    std::string line;
    line.reserve(whole);
    line.append(head).append(text, size) += '\n';
    return put(stream, line.data(), line.size());
  } catch (const std::bad_alloc &) {
    // In pieces rather than not at all.
    return put(stream, head, head_size) && put(stream, text, size) && put(stream, "\n", 1);
  }
}

// The text formatted once (followed by ": " and reason where there is one), then the line with
// each head on standard output and in the error file.
void show(const char *format, va_list args, const char *reason = nullptr) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(text_room, sizeof text_room, format, args);
  const char *text = text_room;
  size_t size = n > 0 ? static_cast<size_t>(n) : 0;
  std::string grown;
  if (size >= sizeof text_room) {
    try {
      grown.resize(size + 1);
      std::vsnprintf(grown.data(), size + 1, format, again);
      text = grown.data();
    } catch (const std::bad_alloc &) {
      size = sizeof text_room - 1;  // memory has run out: as much as there is room for
    }
  }
  va_end(again);
  if (reason != nullptr) {
    try {
      grown = std::string(text, size) + ": " + reason;
      text = grown.data();
      size = grown.size();
    } catch (const std::bad_alloc &) {
      // Memory has run out: the text without its reason.
    }
  }
  write_line(stdout, out_head, text, size);
  if (ferrptr && error_file_errno == 0 && !write_line(ferrptr, file_head, text, size))
    error_file_failed(errno);
}

}  // namespace

void post_error(int n, ...) {
  va_list args;
  va_start(args, n);
  vpost_error(n, args);
  va_end(args);
}

void post_error_at(const char *file, long line, int n, ...) {
  // Put back however the post ends: at the error limit it throws.
  struct kept_t {
    std::string file = yyfilename;
    int line = yylineno;
    ~kept_t() {
      yyfilename = file;
      yylineno = line;
    }
  } kept;
  if (file != nullptr) yyfilename = file;
  yylineno = static_cast<int>(line);
  va_list args;
  va_start(args, n);
  vpost_error(n, args);
  va_end(args);
}

static const char *absolute_yyfilename() {
  try {
    std::snprintf(shown_path, sizeof shown_path, "%s", platform_absolute_path(yyfilename).c_str());
  } catch (const std::bad_alloc &) {
    std::snprintf(shown_path, sizeof shown_path, "%s", yyfilename.c_str());
  }
  return shown_path;
}

namespace {

void post(int n, const char *reason, va_list args) {
  const char *path = absolute_yyfilename();
  if (is_message_suppressed(n)) return;
  if (n == 101) out_of_memory_posted = true;
  const message_t *m = find_message(n);
  const char *text = m ? m->text : "unknown diagnostic";
  int level = message_level(n);
  if (level <= 1)
    error_count++;
  else if (level == 2)
    warning_count++;
  else if (n < 4000)
    message_count++;

  if (level <= error_level) {
    // Before the source is known (the options are read) no file is named.
    if (yyfilename.empty())
      std::snprintf(out_head, sizeof out_head, "%s [%ld] ", level_names[level], static_cast<long>(n));
    else
      std::snprintf(out_head, sizeof out_head, "%s:%ld:%s [%ld] ", path, static_cast<long>(yylineno),
                    level_names[level], static_cast<long>(n));
    std::snprintf(file_head, sizeof file_head, "%s[%d] %s %d : ", level_names[level], n, path, yylineno);
    show(text, args, reason);
  }
  if (level == 0 || error_count >= maxerror) throw compile_abort();
}

}  // namespace

void vpost_error(int n, va_list args) { post(n, nullptr, args); }

void post_error_because(int n, int err, ...) {
  va_list args;
  va_start(args, err);
  post(n, std::strerror(err), args);
  va_end(args);
}

void post_out_of_memory() {
  if (out_of_memory_posted) return;
  out_of_memory_posted = true;
  try {
    post_error(101);
  } catch (const compile_abort &) {
  }
}

static void free_text(int level, int *counter, const std::string &shown_path, const char *text,
                      va_list args);
static void fatal_text(const char *text, ...) {
  va_list args;
  va_start(args, text);
  free_text(0, &error_count, platform_absolute_path(yyfilename), text, args);
  va_end(args);
  throw compile_abort();
}

// Input nested deeper than the compile's stack holds ends the run at its line, as a fatal
// message of the parsers' kind: no numbered message fits.
void check_nesting_depth() {
  if (platform_stack_low()) fatal_text("input nested too deeply");
}

void retrieve_message(int n, char *buffer, int size) {
  if (size <= 0) return;
  const message_t *m = find_message(n);
  std::strncpy(buffer, m ? m->text : "", static_cast<size_t>(size));
  buffer[size - 1] = '\0';
}

// The parsers' free-text messages: counted, shown without a number, never unwinding.
static void free_text(int level, int *counter, const std::string &shown_path, const char *text,
                      va_list args) {
  std::string path = platform_absolute_path(yyfilename);
  (*counter)++;
  std::snprintf(out_head, sizeof out_head, "%s:%d:%s: ", shown_path.c_str(), yylineno, level_names[level]);
  std::snprintf(file_head, sizeof file_head, "%s[yy] %s %d : ", level_names[level], path.c_str(), yylineno);
  show(text, args);
}

void yyerror(const char *text, ...) {
  if (std::strcmp(text, "syntax error") == 0) {
    post_error(1100);
    return;
  }
  // A generated parser whose stack cannot grow: memory ran out, unless the stack reached its
  // depth limit, which fails before allocating and leaves errno alone.
  if (std::strcmp(text, "memory exhausted") == 0 ||
      (std::strcmp(text, "yacc stack overflow") == 0 && errno == ENOMEM)) {
    post_error(101);
    return;
  }
  va_list args;
  va_start(args, text);
  if (error_level > 0)
    free_text(1, &error_count, platform_absolute_path(yyfilename), text, args);
  else
    error_count++;
  va_end(args);
}

void yywarning(const char *text, ...) {
  if (error_level <= 1) return;
  va_list args;
  va_start(args, text);
  free_text(2, &warning_count, platform_absolute_path(yyfilename), text, args);
  va_end(args);
}

void yymessage(const char *text, ...) {
  if (error_level <= 2) return;
  va_list args;
  va_start(args, text);
  free_text(3, &message_count, yyfilename, text, args);
  va_end(args);
}

void show_message_list() {
  for (const message_t &m : message_table)
    if (m.number >= 500) std::printf("%d: %s\n", m.number, m.text);
}

void show_message_help(int n) {
  if (n == 0) {
    for (const message_t &m : message_table)
      if (m.number >= 500) std::printf("%d: %s\n%s\n\n", m.number, m.text, m.explanation);
    return;
  }
  if (const message_t *m = find_message(n)) std::printf("%d: %s\n%s\n", m->number, m->text, m->explanation);
}
