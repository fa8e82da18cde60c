// The scanner's state and helpers (yylex and its set-up are declared with the parser).
#pragma once
#include <cstdio>

#include "frontend/const.h"

// Defined by the generated scanner.
extern char *yytext;
extern int yyleng;
extern FILE *yyin;

extern int yycolumn;
extern int in_asm;  // between _asm and _endasm

// The keyword table, alphabetical, ending with a null text.
struct keyword_t {
  const char *text;
  int token;
};
extern const keyword_t keywords[];

extern "C" int yywrap();

// Steps of the lexical actions, working on yytext.
void count();
// A line marker's number (its digits): the line that follows is that line.
void set_next_line(const char *digits);
int check_type();
void integer_constant();
void float_constant();
void character_constant();

// The typed constant an integer lexeme denotes; text is upper-cased in place.
const_t type_integer_constant(char *text);
// The value of a character constant's text (quotes and an optional L included).
const_t type_character_constant(const char *text);
// Converts the escapes of source into destination (room for strlen(source) + 1 bytes);
// returns the byte count without the terminating NUL.
long convert_escape_sequences(char *destination, const char *source);
// The value of the escape after a backslash at *cursor; advances *cursor past it.
int esc(const char **cursor);
// Digit values; -1 for a character that is no digit of the base.
int hex2bin(int c);
int oct2bin(int c);
// Trims white space at both ends in place; returns text.
char *strstrip(char *text);

// Back to the state of a fresh run: no buffer, INITIAL, outside _asm, column 0.
// For unit tests, which scan many texts in one process.
void yyresetlex();

// flex's in-memory input, for tests.
struct yy_buffer_state;
yy_buffer_state *yy_scan_string(const char *text);

// flex's own failures end the run with status 2, except running out of memory: that is
// message 101, as for every other failed allocation.
void scanner_out_of_memory(const char *text);
