// Entry points of code generation that translation and the driver call, and the default
// ranges of objects declared without one.
#pragma once

struct stmt_t;

// Sets up instruction selection for the current device (which must be of the target family).
void genInit();
// Selects instructions for every statement of the list.
void genTranslate(stmt_t *list);
void genFree();

// Range of program-memory objects declared without one: NEAR_RANGE (small model) or FAR_RANGE.
void set_default_rom_range(int range);
int get_default_rom_range();
// The same by kind: 100 data memory, 101 program memory (the non-extended command line).
void set_default_range(int kind, int range);
int trnGetDefaultRange(int kind);
