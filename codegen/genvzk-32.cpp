/*
 * Emits the four-byte complement and the four-byte literal store one byte at a time, low byte
 * first, appending to one list whose head is returned.
 */
#include "codegen/genvzk-32.h"

#include "codegen/genvzk-float.h"
#include "support/assert.h"

ocode_t *ovzkCom32(sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int sbanked, long line,
                   const char *file) {
  ovzk_asm_t a(line, file);
  for (int i = 0; i < 4; ++i) {
    const ovzk_f_t x = ovzk_at(dsym, doff + i), y = ovzk_at(ssym, soff + i);
    // The byte travels through W, so the two operands may lie in different banks, each selected
    // just before its access.
    if (sbanked) a.banksel(y);
    a.comf(y, DEST_W);
    if (dbanked) a.banksel(x);
    a.movwf(x);
  }
  return a.head;
}

ocode_t *ovzkLoadLiteral32(sym_t *dsym, int doff, int dbanked, int type, ovzk_cvalue_t value, int, long line,
                           const char *file) {
  if (type == FLOAT_CONST) return ovzkMovLiteralFloat(dsym, doff, dbanked, static_cast<uint32_t>(value.value), line, file);
  VRC_ASSERT(type == INT_CONST);
  ovzk_asm_t a(line, file);
  for (int i = 0; i < 4; ++i) a.add(ovzkStoreLiteralF(dsym, doff + i, 0, INT_CONST, value, 0, i, line, file));
  return a.head;
}
