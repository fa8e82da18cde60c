#include "translate/genlayer.h"

#include "selector/reducer.h"
#include "support/assert.h"
#include "support/state.h"
#include "target/kqproc.h"

void genInit() {
  // The driver refuses other core families earlier; reaching here with one is our fault.
  VRC_ASSERT(getInstSet(GetProcessor()) == INSTSET_RASTEL);
  gen_init();
}

void genTranslate(stmt_t *list) { generate_code(list); }

void genFree() {}
