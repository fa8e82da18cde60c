#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "selector/brg.h"
#include "translate/pcodell.h"

void fatal(const char *name, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  if (std::strncmp(fmt, "Bad terminal", 12) == 0) {
    int code = va_arg(args, int);
    const char *op = code >= I_NOP && code <= I_SECTION ? pcodell_get_opcode_name(code) : nullptr;
    if (op != nullptr)
      std::printf("Bad terminal %s\n", op);
    else
      std::printf("Bad terminal %d\n", code);
  } else {
    std::vprintf(fmt, args);
    std::printf("\n");
  }
  va_end(args);
  // The run ends here, as at a failed consistency check: nothing is unwound or destroyed, but
  // what the streams hold is written out.
  std::fflush(nullptr);
  std::_Exit(1);
}
