#include "support/cerror.h"

#include <sys/stat.h>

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
static std::string efilename;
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
  platform_remove_on_signal(nullptr);
  if (ferrptr) std::fclose(ferrptr);
  ferrptr = nullptr;
  efilename.clear();
  hash_free(suppressed_messages_table, nullptr);
  suppressed_messages_table = nullptr;
  error_count = warning_count = message_count = 0;
  out_of_memory_posted = false;
}

// The file holds this run's diagnostics alone, the preprocessor's among them: it is emptied
// here, before the preprocessor starts, and what is written to it is shown at the diagnostic
// level, so it is kept exactly when it holds something, however the run ends.
int error_init(const char *path) {
  // Named before it is emptied or made: a signal may come as soon as it is the run's.
  platform_remove_on_signal(path);
  platform_empty_file(path);
  ferrptr = std::fopen(path, "a");
  if (!ferrptr) {
    const int err = errno;
    platform_remove_on_signal(nullptr);
    errno = err;
    return 1;
  }
  efilename = path;
  // Each diagnostic reaches the file whole when it is posted: a run that a signal ends keeps
  // what it said.
  std::setvbuf(ferrptr, nullptr, _IOLBF, BUFSIZ);
  return 0;
}

void error_uninit() {
  platform_remove_on_signal(nullptr);
  struct stat st;
  const bool empty = ferrptr && fstat(fileno(ferrptr), &st) == 0 && st.st_size == 0;
  if (ferrptr) std::fclose(ferrptr);
  ferrptr = nullptr;
  hash_free(suppressed_messages_table, nullptr);
  suppressed_messages_table = nullptr;
  if (empty) platform_remove_file(efilename);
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

void post_error(int n, ...) {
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

void vpost_error(int n, va_list args) {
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
    va_list again;
    va_copy(again, args);
    // Before the source is known (the options are read) no file is named.
    if (yyfilename.empty())
      _err_output(stdout, "%s [%ld] ", level_names[level], static_cast<long>(n));
    else
      _err_output(stdout, "%s:%ld:%s [%ld] ", path, static_cast<long>(yylineno),
                  level_names[level], static_cast<long>(n));
    _err_output(ferrptr, "%s", level_names[level]);
    _err_output(ferrptr, "[%d] %s %d : ", n, path, yylineno);
    vprint_error(stdout, text, args);
    vprint_error(ferrptr, text, again);
    va_end(again);
    print_error(stdout, "\n");
    print_error(ferrptr, "\n");
  }
  if (level == 0 || error_count >= maxerror) throw compile_abort();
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
  if (ferrptr) std::fflush(ferrptr);
  va_list again;
  va_copy(again, args);
  _err_output(stdout, "%s:%d:%s: ", shown_path.c_str(), yylineno, level_names[level]);
  vprint_error(stdout, text, args);
  print_error(stdout, "\n");
  _err_output(ferrptr, "%s[yy] %s %d : ", level_names[level], path.c_str(), yylineno);
  vprint_error(ferrptr, text, again);
  print_error(ferrptr, "\n");
  va_end(again);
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
