#include "driver/main.h"
#include "support/cerror.h"
#include "support/platform.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

struct arguments {
  int argc;
  char **argv;
};

int compile(void *p) {
  const arguments *a = static_cast<const arguments *>(p);
  try {
    return compiler_main(a->argc, a->argv);
  } catch (const std::bad_alloc &) {
    // Memory ran out before the preprocessed file existed (options, file names, the
    // preprocessor's start): nothing to clean up.
    post_out_of_memory();
  } catch (const compile_abort &) {
    // The same, noticed where 101 is posted instead of thrown.
  }
  return get_error_count() != 0 ? get_error_count() : 1;
}

}  // namespace

int main(int argc, char **argv) {
  platform_prepare_process();
  platform_tune_heap();
  arguments a{argc, argv};
  int status = platform_run_with_large_stack(compile, &a);
  // A listing, a message or help that standard output did not take is said once, and fails the
  // run (which then left no object).
  if (const int err = platform_standard_output_error()) {
    std::fprintf(stderr, "Error: unable to write standard output: %s\n", std::strerror(err));
    if (status == 0) status = 1;
  }
  return status;
}
