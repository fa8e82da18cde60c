/*
 * Reports a failed VRC_ASSERT on standard error, with the source position being compiled while
 * show_assert_lineno is set, and then ends the process.
 */
#include "support/assert.h"

#include <cstdio>
#include <cstdlib>

#include "support/state.h"

int show_assert_lineno = 1;

void _assert(const char *expression, const char *file, int line) {
  if (show_assert_lineno)
    std::fprintf(stderr, "Internal compiler error processing %s: %lu\n", yyfilename.c_str(),
                 static_cast<unsigned long>(yylineno));
  else
    std::fprintf(stderr, "Internal compiler error\n");
  std::fflush(stderr);
  // abort raises SIGABRT without unwinding the stack, so unlike a fatal diagnostic this never
  // reaches a handler for compile_abort and runs no destructors.
  std::abort();
}
