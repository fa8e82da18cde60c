// Test-only: reads an object file and prints it through the object printer.
#include <cstdio>

#include "object/coffutil.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: coffdump file.o\n");
    return 2;
  }
  Coff *image = coff_read(argv[1]);
  if (image == nullptr) return 1;
  coff_print(image);
  coff_free(image);
  return 0;
}
