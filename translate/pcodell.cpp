#include "translate/pcodell.h"

// Statement lists are not built yet; there is nothing to free.
void stmtFreeList(stmt_t *) {}
