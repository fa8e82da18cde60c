// Numbered diagnostics, parser messages and the message listings.
#pragma once
#include <cstdarg>
#include <cstdio>

// Thrown on a fatal diagnostic or at the error limit; caught at the driver's abort point.
struct compile_abort {};

constexpr int maxerror = 25;

// Drops what an earlier run left under the run's error file (platform_drop_file) and opens the
// file for the preprocessor and the compile to append to, under a hidden name where the name is
// a regular file or nothing yet (platform_open_output); error_uninit keeps it (in place) if it
// then holds something, and a signal that ends the run in between does the same. Non-zero (errno
// set) when it cannot be opened, or when an earlier run's file can be neither removed nor emptied.
int error_init(const char *path);
// The name the error file is written under while the run lasts.
const char *error_file_written();
void error_uninit();
int get_error_count();
int get_warning_count();
int get_message_count();
void suppress_message(long n);
int is_message_suppressed(long n);
void post_error(int n, ...);
// post_error at the line of a file (the current file where null) instead of the current line,
// which stays as it was.
void post_error_at(const char *file, long line, int n, ...);
void vpost_error(int n, va_list args);
// Message n followed by ": " and the system's reason for the errno err.
void post_error_because(int n, int err, ...);
void retrieve_message(int n, char *buffer, int size);
// Fatal 101 once per run, for an allocation that failed where no diagnostic could be posted
// (std::bad_alloc caught by the driver); never throws, never allocates.
void post_out_of_memory();
// Ends the compile with fatal 105 at the current line when the stack is nearly used up; each
// level of a recursion that follows the input's shape calls it.
void check_nesting_depth();
void yyerror(const char *text, ...);
void yywarning(const char *text, ...);
void yymessage(const char *text, ...);
void show_message_list();
void show_message_help(int n);

void _err_output(FILE *stream, const char *format, ...);
void vprint_error(FILE *stream, const char *format, va_list args);
void print_error(FILE *stream, const char *text);

// Level of a diagnostic number: 0 fatal, 1 error, 2 warning, 3 message.
int message_level(long n);

// Back to the state before any diagnostic; for unit tests, which run many cases in one process.
void cerror_reset();
