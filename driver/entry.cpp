#include "driver/main.h"
#include "support/cerror.h"
#include "support/platform.h"

#include <new>

int main(int argc, char **argv) {
  platform_tune_heap();
  try {
    return compiler_main(argc, argv);
  } catch (const std::bad_alloc &) {
    // Memory ran out outside the stages (option parsing, preprocessor start, clean-up).
    post_out_of_memory();
    return get_error_count() != 0 ? get_error_count() : 1;
  }
}
