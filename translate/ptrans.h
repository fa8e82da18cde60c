// Tree translation entry points and the code-generation entry.
#pragma once

struct pcodehl_t;
struct stmt_t;

stmt_t *trnTranslateAST(pcodehl_t *ast);
void genInit();
void genTranslate(stmt_t *list);
void genFree();

// Default ranges of objects declared without one: kind 100 RAM data, 101 program memory.
void set_default_rom_range(int range);
int get_default_rom_range();
void set_default_range(int kind, int range);
int trnGetDefaultRange(int kind);
