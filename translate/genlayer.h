// Entry points of code generation that translation and the driver call.
#pragma once

struct stmt_t;

// Sets up instruction selection for the current device (which must be of the target family).
void genInit();
// Selects instructions for every statement of the list.
void genTranslate(stmt_t *list);
void genFree();

