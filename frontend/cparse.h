// The C parser.
#pragma once

struct pcodehl_t;

int yyinitparse();
int yyparse();
pcodehl_t *hl_get_ast();
void yyuninitparse();
