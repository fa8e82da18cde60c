// Syntax-tree records.
#pragma once

struct pcodehl_t;

void hl_free_ast(pcodehl_t *node);
