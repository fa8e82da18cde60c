#include "codegen/genvzk-float.h"

#include "support/float.h"

ocode_t *ovzkMovLiteralFloat(sym_t *dsym, int doff, int, uint32_t bits, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const int32_t pattern = static_cast<int32_t>(get_float_representation(bits));
  for (int i = 0; i < 4; ++i) a.add(ovzkStoreLiteralF(dsym, doff + i, 0, INT_CONST, pattern, 0, i, line, file));
  return a.head;
}
