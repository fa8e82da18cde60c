// The C parser: its token value, typedef scopes and entry points.
#pragma once
#include <type_traits>

#include "frontend/const.h"
#include "frontend/pragma.h"

struct pcodehl_t;
struct typehl_t;
struct typenodehl_t;
struct hinst_t;
struct asm_operand_t;
struct param_record_t;
struct enumerator_t;

// Line and file of a source position; file is a heap copy owned by the receiver.
struct lineno_t {
  long line;
  char *file;
};

// A declarator.
struct decl_value_t {
  pcodehl_t *ident;  // H_IDENT of the declared name, or none
  typehl_t *type;    // the declarator's own nodes
  pcodehl_t *width;  // bit-field width, or none
};

// A declaring list: the node built so far and the specifiers kept for further declarators.
struct dlist_value_t {
  pcodehl_t *node;
  typehl_t *specifiers;
};

// A member declaring list: the D_MEMBER nodes so far and the specifiers.
struct mlist_value_t {
  typehl_t *members;
  typehl_t *specifiers;
};

// The value of a token or grammar symbol.  Tokens (set by yylex):
//   CONSTANT, FLOAT_CONSTANT: cnst
//   STRING_LITERAL: str (heap bytes, NUL-terminated; len without the NUL)
//   IDENTIFIER, keywords, ASM_LABEL (without the colon): name (heap copy)
//   TYPE_NAME: type_name (heap copy of the name, the typedef's declared type)
//   MNEMONIC: mnemonic (heap copy of the text, then the getLineno pair)
//   PRAGMA: pragma (the whole record)
// The remaining views belong to the grammar's own symbols.  The stacks grow with realloc, so the
// value must stay trivially copyable.
union YYSTYPE {
  const_t cnst;
  struct {
    char *bytes;
    long len;
  } str;
  char *name;
  struct {
    char *name;
    typehl_t *type;
  } type_name;
  struct {
    char *name;
    lineno_t where;
  } mnemonic;
  pragma_t pragma;
  pcodehl_t *node;
  typehl_t *type;
  typenodehl_t *tnode;
  decl_value_t decl;
  dlist_value_t dlist;
  mlist_value_t mlist;
  param_record_t *params;
  enumerator_t *enums;
  hinst_t *insts;
  asm_operand_t *operands;
  int op;     // operator symbols: the character or token number
  long mark;  // the line at the mark
  lineno_t where;  // open_brace
};
#define YYSTYPE_IS_DECLARED 1
static_assert(std::is_trivially_copyable<YYSTYPE>::value, "the value stacks are moved with realloc");

extern YYSTYPE yylval;  // defined by the generated parser

// The scanner's side.
int yylex();
int yyinitlex();
void yyuninitlex();

// {line, heap copy of file}.
lineno_t getLineno(long line, const char *file);

// Typedef scopes: file level, and one per compound statement.
struct typedef_entry_t {
  int hidden;
  char *name;
  typehl_t *type;  // NULL when hidden
};
void enter_typedef_scope();
void exit_typedef_scope();
int typedef_scope_open();
// The innermost entry of the name; NULL when none has it or that entry is hidden.
typedef_entry_t *lookup_typedef(const char *name);
void override_typedef(const char *name);
void s_declare_typedef(const char *name, typehl_t *type);
// Nonzero when the declared type holds D_TYPEDEF.
int s_is_decl_typedef(const typehl_t *type);

int yyinitparse();
int yyparse();
pcodehl_t *hl_get_ast();
void yyuninitparse();
