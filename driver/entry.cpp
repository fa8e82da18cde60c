#include "driver/main.h"
#include "support/cerror.h"
#include "support/platform.h"

#include <new>

int main(int argc, char **argv) {
  platform_tune_heap();
  try {
    return compiler_main(argc, argv);
  } catch (const std::bad_alloc &) {
    // Memory ran out before the preprocessed file existed (options, file names, the
    // preprocessor's start): nothing to clean up.
    post_out_of_memory();
  } catch (const compile_abort &) {
    // The same, noticed where 101 is posted instead of thrown.
  }
  return get_error_count() != 0 ? get_error_count() : 1;
}
