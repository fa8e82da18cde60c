#include "frontend/cparse.h"

// The parser is not built yet: it reads nothing and builds no tree.
int yyinitparse() { return 0; }
int yyparse() { return 0; }
pcodehl_t *hl_get_ast() { return nullptr; }
void yyuninitparse() {}
