/*
 * Emits float constants as four literal byte stores, and steps a program-memory float by 1.0 with
 * a load, library call and store sequence shared by the four increment and decrement entry points.
 */
#include "codegen/genvzk-float.h"

#include "codegen/genvzk-24.h"
#include "support/float.h"

ocode_t *ovzkMovLiteralFloat(sym_t *dsym, int doff, int, uint32_t bits, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const int32_t pattern = static_cast<int32_t>(get_float_representation(bits));
  // The pattern is already converted, so INT_CONST picks its bytes as a plain number; banked is 0
  // whatever the caller passed.
  for (int i = 0; i < 4; ++i) a.add(ovzkStoreLiteralF(dsym, doff + i, 0, INT_CONST, pattern, 0, i, line, file));
  return a.head;
}

namespace {

// Still a value word: ovzkMovLiteralFloat converts it before storing.
constexpr uint32_t kOne = 0x3F800000;  // 1.0

ocode_t *s_step_rom_float(sym_t *routine, sym_t *dsym, int doff, long line, const char *file) {
  ovzk_asm_t a(line, file);
  a.add(ovzkLoadCompoundLong(4, &TBLPTRDEREFsym, 0, AARGB2sym, dsym, doff, line, file));
  a.add(ovzkMovLiteralFloat(BARGB2sym, 0, 0, kOne, line, file));
  a.add(ovzkCallKorlixvzk(routine, line, file));
  // Writes A back only after the call; dsym, filled during the load, keeps the old value.
  a.add(ovzkStoreCompoundLong(4, &TBLPTRDEREFsym, 0, AARGB2sym, line, file));
  return a.head;
}

}  // namespace

ocode_t *ovzkPreIncROMFloat(long line, const char *file) { return s_step_rom_float(FPA32sym, nullptr, 0, line, file); }
ocode_t *ovzkPreDecROMFloat(long line, const char *file) { return s_step_rom_float(FPS32sym, nullptr, 0, line, file); }

ocode_t *ovzkPstIncROMFloat(sym_t *dsym, int doff, long line, const char *file) {
  return s_step_rom_float(FPA32sym, dsym, doff, line, file);
}

ocode_t *ovzkPstDecROMFloat(sym_t *dsym, int doff, long line, const char *file) {
  return s_step_rom_float(FPS32sym, dsym, doff, line, file);
}
