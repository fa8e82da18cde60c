#include "driver/main.h"
#include "support/platform.h"

int main(int argc, char **argv) {
  platform_tune_heap();
  return compiler_main(argc, argv);
}
