#include "frontend/pcodehl.h"

// Syntax trees are not built yet; there is nothing to free.
void hl_free_ast(pcodehl_t *) {}
