#include "translate/genlayer.h"

#include "frontend/type.h"
#include "selector/reducer.h"
#include "support/assert.h"
#include "support/state.h"
#include "target/kqproc.h"

static int s_default_rom_range = NEAR_RANGE;
static int s_default_ram_range = FAR_RANGE;

void genInit() {
  // The driver refuses other core families earlier; reaching here with one is our fault.
  VRC_ASSERT(getInstSet(GetProcessor()) == INSTSET_RASTEL);
  gen_init();
}

void genTranslate(stmt_t *list) { generate_code(list); }

void genFree() {}

void set_default_rom_range(int range) { s_default_rom_range = range; }
int get_default_rom_range() { return s_default_rom_range; }

void set_default_range(int kind, int range) {
  VRC_ASSERT(kind == RAM_LOC || kind == ROM_LOC);
  if (kind == RAM_LOC)
    s_default_ram_range = range;
  else
    s_default_rom_range = range;
}

int trnGetDefaultRange(int kind) {
  VRC_ASSERT(kind == RAM_LOC || kind == ROM_LOC);
  return kind == RAM_LOC ? s_default_ram_range : s_default_rom_range;
}
