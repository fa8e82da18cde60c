// Directive lines kept by the preprocessor: #line markers and #pragma.
#pragma once
#include <cstdint>

#include "target/config_info.h"

struct hash_t;

// Kinds of pragma_t.
enum : int {
  SECTION_PRAGMA = 0,
  INTERRUPT_PRAGMA = 1,
  CONFIG_PRAGMA = 2,
};

// Kinds of save_name_t (and of the save items translation builds from them).
enum : int {
  SAVE_VARIABLE = 0,
  SAVE_SECTION = 1,
};

// One name of an interrupt pragma's save= list; lists are newest first.
struct save_name_t {
  int kind;  // SAVE_VARIABLE or SAVE_SECTION
  char *name;
  save_name_t *next;
};

// The value of a PRAGMA token: zero-filled, then filled by pragma_directive.  It travels
// whole through the parser's value and the syntax tree's ten data words.
struct pragma_t {
  int kind;  // SECTION_PRAGMA .. CONFIG_PRAGMA
  long line;
  char *file;
  union {
    struct {
      int type;      // CODE_SECTION .. ROMDATA_SECTION
      char *name;    // null: the default section of the type
      int overlay;
      int share;     // no pragma syntax sets it
      int access;
      int absolute;  // an address was given
      long address;
    } section;
    struct {
      char *function;
      char *tmp_section;  // null when not given
      int fast;           // 1 "interrupt", 0 "interruptlow"
      save_name_t *save_list;
    } interrupt;
    struct {
      config_assignment_t *assignments;
    } config;
  };
};
static_assert(sizeof(pragma_t) <= 10 * sizeof(void *), "a pragma_t fits in ten words");

// Files named by line markers, each recorded once; created by yyinitlex.
extern hash_t *dependent_file_hash;

// One-token lookahead over yylex; -1 when empty.
extern int yylookahead;
void advance();
int match(int token);
void resetlookahead();

// Called by the scanner after "#line" and "#pragma" at a line start.
void line_directive();
// Nonzero when the pragma is to reach the parser as a PRAGMA token.
int pragma_directive(pragma_t *pragma);

int s_parse_pragma_config(pragma_t *pragma);
config_assignment_t *s_locate_setting(const char *name);
int s_locate_value(config_assignment_t *assignment, const char *name);
