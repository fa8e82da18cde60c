// Tree translation: the syntax tree is flattened into a token stream in prefix order and parsed
// again by the tree-walk grammar, whose actions build the statement list.
#pragma once
#include <cstdint>


struct pcodehl_t;
struct stmt_t;
struct sym_t;

// The tree-walk parser's value: five words.  Tokens put their syntax-tree node in word 0;
// nonterminals use the words as their rules say.
union zzword_t {
  intptr_t i;
  void *p;
  pcodehl_t *node;
};
struct zz_value_t {
  zzword_t w[5];
};

// The statement list of the unit; NULL until a unit was accepted.
extern stmt_t *sPcodeLL;
// The symbol the declaration being parsed declares, or NULL.
extern sym_t *decl_sym;

// Range of program-memory objects declared without one: NEAR_RANGE (small model) or FAR_RANGE.
void set_default_rom_range(int range);
int get_default_rom_range();
// The range of objects declared without one, by location: RAM_LOC or ROM_LOC.
void set_default_range(int kind, int range);
int trnGetDefaultRange(int kind);

// Translates the whole unit and returns its statement list.
stmt_t *trnTranslateAST(pcodehl_t *ast);
// Links the tree in prefix order through flat_next.
void trnFlattenAST(pcodehl_t *node);
// The token at a place of the flattened stream (the tree's root first): its operator, node and
// line; moves the place on, to NULL after the last.
int trnStreamToken(pcodehl_t **place, pcodehl_t **node, long *line);
// The next node's operator (its node in zzlval), -1 after the last.
int zzlex();
// 0 when the unit was accepted, 1 on a syntax error or stack exhaustion.
int zzparse();
