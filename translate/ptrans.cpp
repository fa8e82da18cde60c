#include "translate/ptrans.h"

#include "driver/assert.h"

// Tree translation is not built yet: it produces no statements.

static int s_default_rom_range = 101;
static int s_default_ram_range = 100;

stmt_t *trnTranslateAST(pcodehl_t *) { return nullptr; }
void genInit() {}
void genTranslate(stmt_t *) {}
void genFree() {}

void set_default_rom_range(int range) { s_default_rom_range = range; }
int get_default_rom_range() { return s_default_rom_range; }

void set_default_range(int kind, int range) {
  VRC_ASSERT(kind == 100 || kind == 101);
  if (kind == 100)
    s_default_ram_range = range;
  else
    s_default_rom_range = range;
}

int trnGetDefaultRange(int kind) {
  VRC_ASSERT(kind == 100 || kind == 101);
  return kind == 100 ? s_default_ram_range : s_default_rom_range;
}
