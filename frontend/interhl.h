// Syntax-tree construction: one constructor per construct of the grammar.
#pragma once

#include "frontend/const.h"
#include "frontend/pcodehl.h"

struct lineno_t;

// One parameter of a prototype; the list hangs in word 1 of a D_FUNCTION node.
struct param_record_t {
  pcodehl_t *name;  // H_IDENT, or NULL
  typehl_t *type;   // the declarator's nodes, then the specifiers
  int ellipsis;     // 1 only in the record that stands for "..."
  param_record_t *next;
  param_record_t *last;  // in a list's first record: its last, so that appending takes no walk
};

// One enumerator; the list hangs in word 2 of a D_ENUM node.
struct enumerator_t {
  char *name;
  pcodehl_t *value;  // NULL without "="
  enumerator_t *next;
  enumerator_t *last;  // in a list's first record: its last, so that appending takes no walk
};

// Names and string bytes handed in are heap blocks the node takes over.  Every node gets a heap
// copy of `file`.
pcodehl_t *identifier(char *name, long line, const char *file);
pcodehl_t *constant_primary_expression(const_t constant, long line, const char *file);
pcodehl_t *string_literal_expression(char *bytes, long len, long line, const char *file);
pcodehl_t *index_expression(pcodehl_t *array, pcodehl_t *index, long line, const char *file);
// args NULL: no arguments.  An H_IDENT callee is marked as such.
pcodehl_t *call_expression(pcodehl_t *callee, pcodehl_t *args, long line, const char *file);
pcodehl_t *pre_increment_expression(pcodehl_t *operand, long line, const char *file);
pcodehl_t *post_increment_expression(pcodehl_t *operand, long line, const char *file);
pcodehl_t *pre_decrement_expression(pcodehl_t *operand, long line, const char *file);
pcodehl_t *post_decrement_expression(pcodehl_t *operand, long line, const char *file);
// op: '.' or PTR_OP.
pcodehl_t *member_access_expression(pcodehl_t *aggregate, char *member, int op, long line,
                                    const char *file);
// Appends H_ARG(arg, H_NOP) to the chain (NULL: starts one); returns the chain.
pcodehl_t *argument_expression(pcodehl_t *list, pcodehl_t *arg, long line, const char *file);
// op: one of & * + - ~ !
pcodehl_t *unary_expression(int op, pcodehl_t *operand, long line, const char *file);
pcodehl_t *sizeof_expression_expression(pcodehl_t *operand, long line, const char *file);
pcodehl_t *sizeof_type_expression(typehl_t *type, long line, const char *file);
pcodehl_t *explicit_cast_expression(typehl_t *type, pcodehl_t *operand, long line,
                                    const char *file);
// Binary operators by token: * / %; + -; LEFT_OP RIGHT_OP; < > LE_OP GE_OP EQ_OP NE_OP;
// & ^ |; AND_OP OR_OP.
pcodehl_t *multiplicative_expression(pcodehl_t *a, int op, pcodehl_t *b, long line,
                                     const char *file);
pcodehl_t *additive_expression(pcodehl_t *a, int op, pcodehl_t *b, long line, const char *file);
pcodehl_t *shift_expression(pcodehl_t *a, int op, pcodehl_t *b, long line, const char *file);
pcodehl_t *comparison_expression(pcodehl_t *a, int op, pcodehl_t *b, long line, const char *file);
pcodehl_t *binary_bitwise_expression(pcodehl_t *a, int op, pcodehl_t *b, long line,
                                     const char *file);
pcodehl_t *logical_expression(pcodehl_t *a, int op, pcodehl_t *b, long line, const char *file);
pcodehl_t *conditional_expression(pcodehl_t *cond, pcodehl_t *yes, pcodehl_t *no, long line,
                                  const char *file);
// op: '=' or one of the compound assignment tokens.
pcodehl_t *assignment_expression(pcodehl_t *target, int op, pcodehl_t *value, long line,
                                 const char *file);
pcodehl_t *comma_expression(pcodehl_t *a, pcodehl_t *b, long line, const char *file);
pcodehl_t *constant_expression(pcodehl_t *operand);

pcodehl_t *label_statement(char *name, pcodehl_t *statement, long line, const char *file);
pcodehl_t *case_label_statement(pcodehl_t *value, pcodehl_t *statement, long line,
                                const char *file);
pcodehl_t *default_label_statement(pcodehl_t *statement, long line, const char *file);
pcodehl_t *if_statement(pcodehl_t *cond, pcodehl_t *statement, long line, const char *file);
pcodehl_t *if_else_statement(pcodehl_t *cond, pcodehl_t *yes, pcodehl_t *no, long else_line,
                             const char *else_file, long line, const char *file);
pcodehl_t *switch_statement(pcodehl_t *value, pcodehl_t *statement, long line, const char *file);
pcodehl_t *while_statement(pcodehl_t *cond, pcodehl_t *statement, long line, const char *file);
pcodehl_t *do_statement(pcodehl_t *statement, pcodehl_t *cond, long line, const char *file);
pcodehl_t *for_statement(pcodehl_t *first, pcodehl_t *cond, pcodehl_t *post, pcodehl_t *statement,
                         long line, const char *file);
pcodehl_t *goto_statement(char *label, long line, const char *file);
pcodehl_t *continue_statement(long line, const char *file);
pcodehl_t *break_statement(long line, const char *file);
pcodehl_t *return_statement(pcodehl_t *value, long line, const char *file);
// decls, statements NULL: none.  Takes over open.file.
pcodehl_t *compound_statement(pcodehl_t *decls, pcodehl_t *statements, lineno_t open,
                              long end_line, const char *end_file);
// A node of the operator with the list on the left and the new item on the right.
pcodehl_t *pcodehl_head_list(int op, pcodehl_t *item, pcodehl_t *list, long line,
                             const char *file);

// Declarations.  The declarator's type list is taken over; the specifiers stay with the caller
// (each declarator gets a copy).  A typedef declaration enters the name in the current typedef
// scope and becomes H_DECL(H_NOP).
pcodehl_t *new_declaring_list(const typehl_t *specifiers, pcodehl_t *name, typehl_t *type,
                              pcodehl_t *init, long line, const char *file);
pcodehl_t *declaring_list(pcodehl_t *list, const typehl_t *specifiers, pcodehl_t *name,
                          typehl_t *type, pcodehl_t *init, long line, const char *file);
pcodehl_t *declaration_list(pcodehl_t *list, pcodehl_t *decl, long line, const char *file);
// A declaration of specifiers alone: H_DECL(H_NOP) typed by the struct, union or enum node, or
// H_NOP without one.  Takes over the specifiers.
pcodehl_t *sue_specifier(typehl_t *specifiers, long line, const char *file);
// Appends a D_MEMBER for the declarator (name and type may be NULL) to members (NULL: starts a
// list); returns the list.
typehl_t *member_declaring_list(typehl_t *members, const typehl_t *specifiers, pcodehl_t *name,
                                typehl_t *type, pcodehl_t *width);
// key 0 struct, 1 union; name NULL: a made-up tag.  members NULL: a reference.
typehl_t *aggregate_name(int key, char *name, typehl_t *inheritance, typehl_t *members);
typenodehl_t *enum_specifier(char *name, enumerator_t *enumerators);
enumerator_t *enumerator(enumerator_t *list, char *name, pcodehl_t *value);
// Parameter records; parameter_type_list drops a lone unnamed-or-named "void".
param_record_t *parameter_declaration(pcodehl_t *name, typehl_t *type);
param_record_t *parameter_list(param_record_t *list, param_record_t *param);
param_record_t *parameter_type_list(param_record_t *list, int ellipsis);
// A D_FUNCTION node; prototype 0 for "()".
typenodehl_t *function_declarator(param_record_t *params, int prototype);
// H_DEFLST(H_DECL(name), H_FUNCT(parameters, body)); specifiers may be NULL.
pcodehl_t *function_definition(typehl_t *specifiers, pcodehl_t *name, typehl_t *type,
                               pcodehl_t *body);
// Appends to the left-nested H_ILIST chain (NULL: starts one).
pcodehl_t *initializer_list(pcodehl_t *list, pcodehl_t *init, long line, const char *file);
// Marks a list written in braces on its outermost H_ILIST.
pcodehl_t *braced_initializer_list(pcodehl_t *list);

// Declared-type lists.
typehl_t *typehl_of(typenodehl_t *node);
// Moves the nodes of `from` to the end of `to` and frees `from`; returns `to`.
typehl_t *typehl_join(typehl_t *to, typehl_t *from);

// Freeing of values the grammar drops.  discard_ast also frees what hl_free_ast leaves to
// translation (closing file names, member and label names, type names, in-line assembly).
void discard_ast(pcodehl_t *node);
void free_param_list(param_record_t *list);
void free_enumerator_list(enumerator_t *list);

// An extern declaration without an initializer at file level that repeats the last declaration
// of its name, with only such declarations between (a header included again), declares nothing
// new: it is freed and true returned. Any other item ends the run.
bool drop_repeated_declaration(pcodehl_t *item);
// Forgets the declarations seen, at the start of a parse.
void reset_repeated_declarations();
