%{
// The C grammar.  byacc generates the parser from this file into the build tree.
#include <cstdlib>
#include <cstring>

#include "frontend/asm.h"
#include "frontend/cparse.h"
#include "frontend/interhl.h"
#include "frontend/pcodehl.h"
#include "support/cerror.h"
#include "support/state.h"

// The value stack starts at 200 entries and doubles as deep input needs, up to 16M entries.
#define YYINITSTACKSIZE 200
#define YYMAXDEPTH (1 << 24)
// The stacks are freed when the parse returns: a deep nest's would otherwise last through the
// later stages.
#define YY_NO_LEAKS 1
#define YYERROR_DECL() yyerror(const char *text, ...)
// The generated function; yyparse (cparse.cpp) folds its results into 0 and 1.
#define yyparse parse_translation_unit

// The current source position, as constructors take it.
#define HERE yylineno, yyfilename.c_str()

static pcodehl_t *ast = nullptr;

// The parser reads through next_token; the scanner stays reachable under its own name.
static int (*const scan_token)() = yylex;
static int next_token();
#define yylex next_token

static decl_value_t make_decl(pcodehl_t *ident, typehl_t *type, pcodehl_t *width) {
  return decl_value_t{ident, type, width};
}

// A declarator that reuses a typedef name hides the typedef in the current scope.
static decl_value_t typedef_declarator(char *name, typehl_t *suffix) {
  override_typedef(name);
  return make_decl(identifier(name, HERE), suffix != nullptr ? suffix : new_typehl(), nullptr);
}

static decl_value_t with_suffix(decl_value_t d, typehl_t *suffix) {
  typehl_join(d.type, suffix);
  return d;
}

// The qualifiers (may be NULL), then D_POINTER, after the declarator's nodes.
static decl_value_t with_pointer(decl_value_t d, typehl_t *qualifiers) {
  typehl_join(d.type, qualifiers);
  typehl_append(d.type, new_typenodehl(D_POINTER));
  return d;
}

static typehl_t *append_node(typehl_t *list, typenodehl_t *node) {
  typehl_append(list, node);
  return list;
}

static typehl_t *pointer_to(typehl_t *list) { return append_node(list, new_typenodehl(D_POINTER)); }

static typenodehl_t *array_declarator(pcodehl_t *size) {
  typenodehl_t *node = new_typenodehl(D_ARRAY);
  node->word1.node = size;
  return node;
}

static void free_decl(decl_value_t d) {
  hl_free_ast(d.ident);
  typehl_free(d.type);
  discard_ast(d.width);
}

static void join_strings(decltype(YYSTYPE::str) *to, decltype(YYSTYPE::str) more) {
  char *bytes = static_cast<char *>(std::realloc(to->bytes, static_cast<size_t>(to->len + more.len + 1)));
  if (bytes == nullptr) post_error(101);
  std::memcpy(bytes + to->len, more.bytes, static_cast<size_t>(more.len));
  bytes[to->len + more.len] = '\0';
  to->bytes = bytes;
  to->len += more.len;
  std::free(more.bytes);
}

static pcodehl_t *pragma_statement(const pragma_t &pragma) {
  pcodehl_t *node = new_pcodehl(H_PRAGMA, nullptr, nullptr, pragma.line, pragma.file);
  std::memcpy(&node->data.pragma, &pragma, sizeof pragma);
  return node;
}

static pcodehl_t *asm_statement(hinst_t *items) {
  if (items == nullptr) return new_pcodehl(H_NOP, nullptr, nullptr, HERE);
  pcodehl_t *node = new_pcodehl(H_ASM, nullptr, nullptr, HERE);
  node->data.asm_list = items;
  return node;
}

template <typename T>
static T *append_item(T *list, T *item) {
  if (list == nullptr) return item;
  T *last = list;
  while (last->next != nullptr) last = last->next;
  last->next = item;
  return list;
}

// An old-style definition is refused and ends the parse.
#define OLD_STYLE \
  do {                  \
    post_error(1302);   \
    YYABORT;            \
  } while (0)

static pcodehl_t *nop_here() { return new_pcodehl(H_NOP, nullptr, nullptr, HERE); }
%}

%token <cnst> CONSTANT 257
%token <cnst> FLOAT_CONSTANT 258
%token <name> IDENTIFIER 259
%token <str> STRING_LITERAL 260
%token KW_SIZEOF 261
%token PTR_OP 262
%token INC_OP 263
%token DEC_OP 264
%token LEFT_OP 265
%token RIGHT_OP 266
%token LE_OP 267
%token GE_OP 268
%token EQ_OP 269
%token NE_OP 270
%token AND_OP 271
%token OR_OP 272
%token MUL_ASSIGN 273
%token DIV_ASSIGN 274
%token MOD_ASSIGN 275
%token ADD_ASSIGN 276
%token SUB_ASSIGN 277
%token LEFT_ASSIGN 278
%token RIGHT_ASSIGN 279
%token AND_ASSIGN 280
%token XOR_ASSIGN 281
%token OR_ASSIGN 282
%token KW_TYPEDEF 284
%token KW_EXTERN 285
%token KW_STATIC 286
%token KW_AUTO 287
%token KW_REGISTER 288
%token KW_CHAR 289
%token KW_SHORT 290
%token KW_INT 291
%token KW_LONG 292
%token KW_SIGNED 293
%token KW_UNSIGNED 294
%token KW_FLOAT 295
%token KW_DOUBLE 296
%token KW_CONST 297
%token KW_VOLATILE 298
%token KW_VOID 299
%token KW_STRUCT 300
%token KW_UNION 301
%token KW_ENUM 302
%token ELLIPSIS 303
%token KW_CASE 304
%token KW_DEFAULT 305
%token KW_IF 306
%token KW_SWITCH 307
%token KW_WHILE 308
%token KW_DO 309
%token KW_FOR 310
%token KW_GOTO 311
%token KW_CONTINUE 312
%token KW_BREAK 313
%token KW_RETURN 314
%token KW_ELSE 315
%token KW_OVERLAY 316
%token <type_name> TYPE_NAME 700
%token SCOPE_OP 701
%token KW_NEAR 806
%token KW_FAR 807
%token KW_RAM 808
%token KW_ROM 809
%token ASM_BEGIN 900
%token ASM_END 901
%token <mnemonic> MNEMONIC 902
%token <name> ASM_LABEL 903
%token <pragma> PRAGMA 1000
%token NEWLINE 10

%type <cnst> constant
%type <str> string_list
%type <name> member_name any_name
%type <op> unary_operator assignment_operator aggregate_key
%type <mark> label_mark case_mark default_mark else_mark switch_mark while_mark do_mark for_mark
%type <where> open_brace
%type <node> primary_expression postfix_expression argument_list unary_expression
%type <node> cast_expression multiplicative_expression additive_expression shift_expression
%type <node> relational_expression equality_expression and_expression xor_expression
%type <node> or_expression logical_and_expression logical_or_expression conditional_expression
%type <node> assignment_expression comma_expression constant_expression comma_expression_opt
%type <node> any_statement pragma_line labeled_statement compound_statement declaration_list
%type <node> statement_list expression_statement selection_statement iteration_statement
%type <node> jump_statement asm_statement declaration bit_field_width enumerator_value_opt
%type <node> initializer_opt initializer initializer_list external_item function_definition
%type <insts> asm_body asm_items asm_item
%type <operands> asm_operands_opt asm_operands asm_operand
%type <dlist> implicit_declaring_list declaring_list
%type <type> storage_specifiers type_specifiers storage_qualifiers qualifiers
%type <type> storage_basic_specifiers basic_specifiers storage_tag_specifiers tag_specifiers
%type <type> storage_typedef_specifiers typedef_specifiers tag_type aggregate_name
%type <type> inheritance_opt member_declaration_list member_declaration type_name
%type <type> abstract_declarator postfix_abstract array_abstract pointer_abstract paren_abstract
%type <tnode> storage_or_qualifier qualifier storage_class basic_type_word enum_specifier
%type <mlist> implicit_member_declaring_list member_declaring_list
%type <decl> member_declarator implicit_member_declarator declarator retyped_declarator
%type <decl> retyped_parameter_declarator retyped_pointer_declarator retyped_paren_declarator
%type <decl> retyped_clean_declarator retyped_clean_postfix_declarator plain_retyped_name
%type <decl> name_declarator derived_name_declarator postfix_name_declarator
%type <decl> plain_name_declarator
%type <enums> enumerator_list
%type <params> parameter_type_list parameter_list parameter_declaration

// What an aborted parse leaves on the stack.
%destructor { discard_ast($$); } <node>
%destructor { std::free($$); } <name>
%destructor { std::free($$.bytes); } <str>
%destructor { std::free($$.name); } <type_name>
%destructor { std::free($$.name); std::free($$.where.file); } <mnemonic>
%destructor { std::free($$.file); } <where>
%destructor { typehl_free($$); } <type>
%destructor { typenodehl_free($$); } <tnode>
%destructor { free_decl($$); } <decl>
%destructor { discard_ast($$.node); typehl_free($$.specifiers); } <dlist>
%destructor { typehl_free($$.members); typehl_free($$.specifiers); } <mlist>
%destructor { free_param_list($$); } <params>
%destructor { free_enumerator_list($$); } <enums>
%destructor { free_asm_list($$); } <insts>
%destructor { free_asm_operands($$); } <operands>

// Dangling "else", and "struct tag :" (inheritance or a bit-field): both shift.
%expect 2
%start translation_unit

%%
/* Expressions */

constant
  : CONSTANT        { $$ = $1; }
  | FLOAT_CONSTANT  { $$ = $1; }
  ;

string_list
  : STRING_LITERAL              { $$ = $1; }
  | string_list STRING_LITERAL  { $$ = $1; join_strings(&$$, $2); }
  ;

primary_expression
  : IDENTIFIER              { $$ = identifier($1, HERE); }
  | constant                { $$ = constant_primary_expression($1, HERE); }
  | string_list             { $$ = string_literal_expression($1.bytes, $1.len, HERE); }
  | '(' comma_expression ')'  { $$ = $2; }
  ;

postfix_expression
  : primary_expression                               { $$ = $1; }
  | postfix_expression '[' comma_expression ']'     { $$ = index_expression($1, $3, HERE); }
  | postfix_expression '(' ')'                       { $$ = call_expression($1, nullptr, HERE); }
  | postfix_expression '(' argument_list ')'         { $$ = call_expression($1, $3, HERE); }
  | postfix_expression '.' member_name               { $$ = member_access_expression($1, $3, '.', HERE); }
  | postfix_expression PTR_OP member_name            { $$ = member_access_expression($1, $3, PTR_OP, HERE); }
  | postfix_expression INC_OP                        { $$ = post_increment_expression($1, HERE); }
  | postfix_expression DEC_OP                        { $$ = post_decrement_expression($1, HERE); }
  ;

member_name
  : IDENTIFIER  { $$ = $1; }
  | TYPE_NAME   { $$ = $1.name; }
  ;

argument_list
  : assignment_expression                    { $$ = argument_expression(nullptr, $1, HERE); }
  | argument_list ',' assignment_expression  { $$ = argument_expression($1, $3, HERE); }
  ;

unary_expression
  : postfix_expression                { $$ = $1; }
  | INC_OP unary_expression           { $$ = pre_increment_expression($2, HERE); }
  | DEC_OP unary_expression           { $$ = pre_decrement_expression($2, HERE); }
  | unary_operator cast_expression    { $$ = unary_expression($1, $2, HERE); }
  | KW_SIZEOF unary_expression        { $$ = sizeof_expression_expression($2, HERE); }
  | KW_SIZEOF '(' type_name ')'       { $$ = sizeof_type_expression($3, HERE); }
  ;

unary_operator
  : '&'  { $$ = '&'; }
  | '*'  { $$ = '*'; }
  | '+'  { $$ = '+'; }
  | '-'  { $$ = '-'; }
  | '~'  { $$ = '~'; }
  | '!'  { $$ = '!'; }
  ;

cast_expression
  : unary_expression                    { $$ = $1; }
  | '(' type_name ')' cast_expression   { $$ = explicit_cast_expression($2, $4, HERE); }
  ;

multiplicative_expression
  : cast_expression                                  { $$ = $1; }
  | multiplicative_expression '*' cast_expression    { $$ = multiplicative_expression($1, '*', $3, HERE); }
  | multiplicative_expression '/' cast_expression    { $$ = multiplicative_expression($1, '/', $3, HERE); }
  | multiplicative_expression '%' cast_expression    { $$ = multiplicative_expression($1, '%', $3, HERE); }
  ;

additive_expression
  : multiplicative_expression                          { $$ = $1; }
  | additive_expression '+' multiplicative_expression  { $$ = additive_expression($1, '+', $3, HERE); }
  | additive_expression '-' multiplicative_expression  { $$ = additive_expression($1, '-', $3, HERE); }
  ;

shift_expression
  : additive_expression                            { $$ = $1; }
  | shift_expression LEFT_OP additive_expression   { $$ = shift_expression($1, LEFT_OP, $3, HERE); }
  | shift_expression RIGHT_OP additive_expression  { $$ = shift_expression($1, RIGHT_OP, $3, HERE); }
  ;

relational_expression
  : shift_expression                                { $$ = $1; }
  | relational_expression '<' shift_expression      { $$ = comparison_expression($1, '<', $3, HERE); }
  | relational_expression '>' shift_expression      { $$ = comparison_expression($1, '>', $3, HERE); }
  | relational_expression LE_OP shift_expression    { $$ = comparison_expression($1, LE_OP, $3, HERE); }
  | relational_expression GE_OP shift_expression    { $$ = comparison_expression($1, GE_OP, $3, HERE); }
  ;

equality_expression
  : relational_expression                              { $$ = $1; }
  | equality_expression EQ_OP relational_expression    { $$ = comparison_expression($1, EQ_OP, $3, HERE); }
  | equality_expression NE_OP relational_expression    { $$ = comparison_expression($1, NE_OP, $3, HERE); }
  ;

and_expression
  : equality_expression                      { $$ = $1; }
  | and_expression '&' equality_expression   { $$ = binary_bitwise_expression($1, '&', $3, HERE); }
  ;

xor_expression
  : and_expression                       { $$ = $1; }
  | xor_expression '^' and_expression    { $$ = binary_bitwise_expression($1, '^', $3, HERE); }
  ;

or_expression
  : xor_expression                       { $$ = $1; }
  | or_expression '|' xor_expression     { $$ = binary_bitwise_expression($1, '|', $3, HERE); }
  ;

logical_and_expression
  : or_expression                                  { $$ = $1; }
  | logical_and_expression AND_OP or_expression    { $$ = logical_expression($1, AND_OP, $3, HERE); }
  ;

logical_or_expression
  : logical_and_expression                               { $$ = $1; }
  | logical_or_expression OR_OP logical_and_expression   { $$ = logical_expression($1, OR_OP, $3, HERE); }
  ;

conditional_expression
  : logical_or_expression  { $$ = $1; }
  | logical_or_expression '?' comma_expression ':' conditional_expression
      { $$ = conditional_expression($1, $3, $5, HERE); }
  ;

assignment_expression
  : conditional_expression  { $$ = $1; }
  | unary_expression assignment_operator assignment_expression
      { $$ = assignment_expression($1, $2, $3, HERE); }
  ;

assignment_operator
  : '='           { $$ = '='; }
  | MUL_ASSIGN    { $$ = MUL_ASSIGN; }
  | DIV_ASSIGN    { $$ = DIV_ASSIGN; }
  | MOD_ASSIGN    { $$ = MOD_ASSIGN; }
  | ADD_ASSIGN    { $$ = ADD_ASSIGN; }
  | SUB_ASSIGN    { $$ = SUB_ASSIGN; }
  | LEFT_ASSIGN   { $$ = LEFT_ASSIGN; }
  | RIGHT_ASSIGN  { $$ = RIGHT_ASSIGN; }
  | AND_ASSIGN    { $$ = AND_ASSIGN; }
  | XOR_ASSIGN    { $$ = XOR_ASSIGN; }
  | OR_ASSIGN     { $$ = OR_ASSIGN; }
  ;

comma_expression
  : assignment_expression                       { $$ = $1; }
  | comma_expression ',' assignment_expression  { $$ = comma_expression($1, $3, HERE); }
  ;

constant_expression
  : conditional_expression  { $$ = constant_expression($1); }
  ;

/* Statements */

comma_expression_opt
  : /* empty */        { $$ = nop_here(); }
  | comma_expression   { $$ = $1; }
  ;

any_statement
  : labeled_statement     { $$ = $1; }
  | compound_statement    { $$ = $1; }
  | expression_statement  { $$ = $1; }
  | selection_statement   { $$ = $1; }
  | iteration_statement   { $$ = $1; }
  | jump_statement        { $$ = $1; }
  | asm_statement         { $$ = $1; }
  | pragma_line           { $$ = $1; }
  ;

pragma_line
  : PRAGMA  { $$ = pragma_statement($1); }
  ;

label_mark : /* empty */ { $$ = yylineno; } ;

labeled_statement
  : any_name label_mark ':' any_statement
      { $$ = label_statement($1, $4, $2, yyfilename.c_str()); }
  ;

case_mark : /* empty */ { $$ = yylineno; } ;

labeled_statement
  : KW_CASE case_mark constant_expression ':' any_statement
      { $$ = case_label_statement($3, $5, $2, yyfilename.c_str()); }
  ;

default_mark : /* empty */ { $$ = yylineno; } ;

labeled_statement
  : KW_DEFAULT default_mark ':' any_statement
      { $$ = default_label_statement($4, $2, yyfilename.c_str()); }
  ;

compound_statement
  : open_brace '}'
      { $$ = compound_statement(nullptr, nullptr, $1, HERE); exit_typedef_scope(); }
  | open_brace declaration_list '}'
      { $$ = compound_statement($2, nullptr, $1, HERE); exit_typedef_scope(); }
  | open_brace statement_list '}'
      { $$ = compound_statement(nullptr, $2, $1, HERE); exit_typedef_scope(); }
  | open_brace declaration_list statement_list '}'
      { $$ = compound_statement($2, $3, $1, HERE); exit_typedef_scope(); }
  ;

open_brace
  : '{'  { $$ = getLineno(HERE); enter_typedef_scope(); }
  ;

declaration_list
  : declaration                   { $$ = $1; }
  | declaration_list declaration  { $$ = declaration_list($1, $2, HERE); }
  ;

statement_list
  : any_statement                 { $$ = $1; }
  | statement_list any_statement  { $$ = pcodehl_head_list(H_STMTLST, $2, $1, HERE); }
  ;

expression_statement
  : comma_expression_opt ';'  { $$ = $1; }
  ;

selection_statement
  : KW_IF '(' comma_expression ')' any_statement
      { $$ = if_statement($3, $5, $3->line, $3->file); }
  ;

else_mark : /* empty */ { $$ = yylineno; } ;

selection_statement
  : KW_IF '(' comma_expression ')' any_statement KW_ELSE else_mark any_statement
      { $$ = if_else_statement($3, $5, $8, $7, yyfilename.c_str(), $3->line, $3->file); }
  ;

switch_mark : /* empty */ { $$ = yylineno; } ;

selection_statement
  : KW_SWITCH switch_mark '(' comma_expression ')' any_statement
      { $$ = switch_statement($4, $6, $2, yyfilename.c_str()); }
  ;

while_mark : /* empty */ { $$ = yylineno; } ;

iteration_statement
  : KW_WHILE while_mark '(' comma_expression ')' any_statement
      { $$ = while_statement($4, $6, $2, yyfilename.c_str()); }
  ;

do_mark : /* empty */ { $$ = yylineno; } ;

iteration_statement
  : KW_DO do_mark any_statement KW_WHILE '(' comma_expression ')' ';'
      { $$ = do_statement($3, $6, $2, yyfilename.c_str()); }
  ;

for_mark : /* empty */ { $$ = yylineno; } ;

iteration_statement
  : KW_FOR for_mark '(' comma_expression_opt ';' comma_expression_opt ';' comma_expression_opt ')' any_statement
      { $$ = for_statement($4, $6, $8, $10, $2, yyfilename.c_str()); }
  ;

jump_statement
  : KW_GOTO any_name ';'                { $$ = goto_statement($2, HERE); }
  | KW_CONTINUE ';'                     { $$ = continue_statement(HERE); }
  | KW_BREAK ';'                        { $$ = break_statement(HERE); }
  | KW_RETURN comma_expression_opt ';'  { $$ = return_statement($2, HERE); }
  ;

/* In-line assembly */

asm_statement
  : ASM_BEGIN asm_body ASM_END  { $$ = asm_statement($2); }
  ;

asm_body
  : asm_items    { $$ = $1; }
  | /* empty */  { $$ = nullptr; }
  ;

asm_items
  : asm_items asm_item  { $$ = append_item($1, $2); }
  | asm_item            { $$ = $1; }
  ;

asm_item
  : MNEMONIC asm_operands_opt  { $$ = asmInstruction($1.name, $2, $1.where.line, $1.where.file); }
  | ASM_LABEL                  { $$ = asmLabel($1); }
  ;

asm_operands_opt
  : asm_operands  { $$ = $1; }
  | /* empty */   { $$ = nullptr; }
  ;

asm_operands
  : asm_operands ',' asm_operand  { $$ = append_item($1, $3); }
  | asm_operand                   { $$ = $1; }
  ;

asm_operand
  : constant_expression  { $$ = asm_operand($1); }
  ;

/* Declarations and specifiers */

declaration
  : storage_tag_specifiers ';'   { $$ = sue_specifier($1, HERE); }
  | tag_specifiers ';'           { $$ = sue_specifier($1, HERE); }
  | declaring_list ';'           { $$ = $1.node; typehl_free($1.specifiers); }
  | implicit_declaring_list ';'  { $$ = $1.node; typehl_free($1.specifiers); }
  ;

implicit_declaring_list
  : storage_qualifiers name_declarator initializer_opt
      { $$ = dlist_value_t{new_declaring_list($1, $2.ident, $2.type, $3, HERE), $1}; }
  | qualifiers name_declarator initializer_opt
      { $$ = dlist_value_t{new_declaring_list($1, $2.ident, $2.type, $3, HERE), $1}; }
  | implicit_declaring_list ',' name_declarator initializer_opt
      { $$ = $1; $$.node = declaring_list($1.node, $1.specifiers, $3.ident, $3.type, $4, HERE); }
  ;

declaring_list
  : storage_specifiers declarator initializer_opt
      { $$ = dlist_value_t{new_declaring_list($1, $2.ident, $2.type, $3, HERE), $1}; }
  | type_specifiers declarator initializer_opt
      { $$ = dlist_value_t{new_declaring_list($1, $2.ident, $2.type, $3, HERE), $1}; }
  | declaring_list ',' declarator initializer_opt
      { $$ = $1; $$.node = declaring_list($1.node, $1.specifiers, $3.ident, $3.type, $4, HERE); }
  ;

storage_specifiers
  : storage_basic_specifiers    { $$ = $1; }
  | storage_tag_specifiers      { $$ = $1; }
  | storage_typedef_specifiers  { $$ = $1; }
  ;

type_specifiers
  : basic_specifiers    { $$ = $1; }
  | tag_specifiers      { $$ = $1; }
  | typedef_specifiers  { $$ = $1; }
  ;

storage_qualifiers
  : storage_class                                { $$ = typehl_of($1); }
  | qualifiers storage_class                     { $$ = append_node($1, $2); }
  | storage_qualifiers storage_or_qualifier      { $$ = append_node($1, $2); }
  ;

qualifiers
  : qualifier             { $$ = typehl_of($1); }
  | qualifiers qualifier  { $$ = append_node($1, $2); }
  ;

storage_or_qualifier
  : storage_class  { $$ = $1; }
  | qualifier      { $$ = $1; }
  ;

qualifier
  : KW_CONST     { $$ = new_typenodehl(D_CONST); }
  | KW_VOLATILE  { $$ = new_typenodehl(D_VOLATILE); }
  | KW_RAM       { $$ = new_typenodehl(D_RAM); }
  | KW_ROM       { $$ = new_typenodehl(D_ROM); }
  | KW_NEAR      { $$ = new_typenodehl(D_NEAR); }
  | KW_FAR       { $$ = new_typenodehl(D_FAR); }
  ;

storage_basic_specifiers
  : storage_qualifiers basic_type_word              { $$ = append_node($1, $2); }
  | basic_specifiers storage_class                  { $$ = append_node($1, $2); }
  | storage_basic_specifiers storage_or_qualifier   { $$ = append_node($1, $2); }
  | storage_basic_specifiers basic_type_word        { $$ = append_node($1, $2); }
  ;

basic_specifiers
  : basic_type_word                    { $$ = typehl_of($1); }
  | qualifiers basic_type_word         { $$ = append_node($1, $2); }
  | basic_specifiers qualifier         { $$ = append_node($1, $2); }
  | basic_specifiers basic_type_word   { $$ = append_node($1, $2); }
  ;

storage_tag_specifiers
  : storage_qualifiers tag_type                   { $$ = typehl_join($1, $2); }
  | tag_specifiers storage_class                  { $$ = append_node($1, $2); }
  | storage_tag_specifiers storage_or_qualifier   { $$ = append_node($1, $2); }
  ;

tag_specifiers
  : tag_type                   { $$ = $1; }
  | qualifiers tag_type        { $$ = typehl_join($1, $2); }
  | tag_specifiers qualifier   { $$ = append_node($1, $2); }
  ;

storage_typedef_specifiers
  : typedef_specifiers storage_class
      { $$ = append_node($1, $2); }
  | storage_qualifiers TYPE_NAME
      { $$ = typehl_join($1, typehl_copy($2.type)); std::free($2.name); }
  | storage_typedef_specifiers storage_or_qualifier
      { $$ = append_node($1, $2); }
  ;

typedef_specifiers
  : TYPE_NAME
      { $$ = typehl_join(new_typehl(), typehl_copy($1.type)); std::free($1.name); }
  | qualifiers TYPE_NAME
      { $$ = typehl_join($1, typehl_copy($2.type)); std::free($2.name); }
  | typedef_specifiers qualifier
      { $$ = append_node($1, $2); }
  ;

storage_class
  : KW_TYPEDEF   { $$ = new_typenodehl(D_TYPEDEF); }
  | KW_EXTERN    { $$ = new_typenodehl(D_EXTERN); }
  | KW_STATIC    { $$ = new_typenodehl(D_STATIC); }
  | KW_OVERLAY   { $$ = new_typenodehl(D_OVERLAY); }
  | KW_AUTO      { $$ = new_typenodehl(D_AUTO); }
  | KW_REGISTER  { $$ = new_typenodehl(D_REGISTER); }
  ;

basic_type_word
  : KW_INT       { $$ = new_typenodehl(D_INT); }
  | KW_CHAR      { $$ = new_typenodehl(D_CHAR); }
  | KW_SHORT     { $$ = new_typenodehl(D_SHORT); }
  | KW_LONG      { $$ = new_typenodehl(D_LONG); }
  | KW_FLOAT     { $$ = new_typenodehl(D_FLOAT); }
  | KW_DOUBLE    { $$ = new_typenodehl(D_DOUBLE); }
  | KW_SIGNED    { $$ = new_typenodehl(D_SIGNED); }
  | KW_UNSIGNED  { $$ = new_typenodehl(D_UNSIGNED); }
  | KW_VOID      { $$ = new_typenodehl(D_VOID); }
  ;

/* Struct, union and enum specifiers */

tag_type
  : aggregate_name  { $$ = $1; }
  | enum_specifier  { $$ = typehl_of($1); }
  ;

aggregate_name
  : aggregate_key '{' member_declaration_list '}'
      { $$ = aggregate_name($1, nullptr, nullptr, $3); }
  | aggregate_key any_name inheritance_opt '{' member_declaration_list '}'
      { $$ = aggregate_name($1, $2, $3, $5); }
  | aggregate_key any_name
      { $$ = aggregate_name($1, $2, nullptr, nullptr); }
  ;

inheritance_opt
  : /* empty */             { $$ = nullptr; }
  | ':' '(' type_name ')'   { $$ = $3; }
  | ':' TYPE_NAME
      { /* Translation has nothing for this form: refuse it here. */
        yyerror("syntax error");
        YYABORT; }
  ;

aggregate_key
  : KW_STRUCT  { $$ = 0; }
  | KW_UNION   { $$ = 1; }
  ;

member_declaration_list
  : member_declaration                          { $$ = $1; }
  | member_declaration_list member_declaration  { $$ = typehl_join($1, $2); }
  ;

member_declaration
  : tag_specifiers ';'
      { $$ = member_declaring_list(nullptr, $1, nullptr, nullptr, nullptr); typehl_free($1); }
  | member_declaring_list ';'
      { $$ = $1.members; typehl_free($1.specifiers); }
  | implicit_member_declaring_list ';'
      { $$ = $1.members; typehl_free($1.specifiers); }
  ;

implicit_member_declaring_list
  : qualifiers implicit_member_declarator
      { $$ = mlist_value_t{member_declaring_list(nullptr, $1, $2.ident, $2.type, $2.width), $1}; }
  | implicit_member_declaring_list ',' implicit_member_declarator
      { $$ = $1; member_declaring_list($1.members, $1.specifiers, $3.ident, $3.type, $3.width); }
  ;

member_declaring_list
  : type_specifiers member_declarator
      { $$ = mlist_value_t{member_declaring_list(nullptr, $1, $2.ident, $2.type, $2.width), $1}; }
  | member_declaring_list ',' member_declarator
      { $$ = $1; member_declaring_list($1.members, $1.specifiers, $3.ident, $3.type, $3.width); }
  ;

member_declarator
  : declarator bit_field_width  { $$ = $1; $$.width = $2; }
  | declarator                  { $$ = $1; }
  | bit_field_width             { $$ = make_decl(nullptr, nullptr, $1); }
  ;

implicit_member_declarator
  : name_declarator bit_field_width  { $$ = $1; $$.width = $2; }
  | name_declarator                  { $$ = $1; }
  | bit_field_width                  { $$ = make_decl(nullptr, nullptr, $1); }
  ;

bit_field_width
  : ':' constant_expression  { $$ = $2; }
  ;

enum_specifier
  : KW_ENUM '{' enumerator_list '}'                  { $$ = enum_specifier(nullptr, $3); }
  | KW_ENUM any_name '{' enumerator_list '}'         { $$ = enum_specifier($2, $4); }
  | KW_ENUM any_name '{' enumerator_list ',' '}'     { $$ = enum_specifier($2, $4); }
  | KW_ENUM any_name                                 { $$ = enum_specifier($2, nullptr); }
  ;

enumerator_list
  : any_name enumerator_value_opt                      { $$ = enumerator(nullptr, $1, $2); }
  | enumerator_list ',' any_name enumerator_value_opt  { $$ = enumerator($1, $3, $4); }
  ;

enumerator_value_opt
  : /* empty */              { $$ = nullptr; }
  | '=' constant_expression  { $$ = $2; }
  ;

/* Parameters and type names */

parameter_type_list
  : parameter_list                { $$ = parameter_type_list($1, 0); }
  | parameter_list ',' ELLIPSIS   { $$ = parameter_type_list($1, 1); }
  ;

parameter_list
  : parameter_declaration                     { $$ = $1; }
  | parameter_list ',' parameter_declaration  { $$ = parameter_list($1, $3); }
  ;

parameter_declaration
  : storage_specifiers                                { $$ = parameter_declaration(nullptr, $1); }
  | storage_specifiers abstract_declarator            { $$ = parameter_declaration(nullptr, typehl_join($2, $1)); }
  | storage_specifiers name_declarator                { $$ = parameter_declaration($2.ident, typehl_join($2.type, $1)); }
  | storage_specifiers retyped_parameter_declarator   { $$ = parameter_declaration($2.ident, typehl_join($2.type, $1)); }
  | storage_qualifiers                                { $$ = parameter_declaration(nullptr, $1); }
  | storage_qualifiers abstract_declarator            { $$ = parameter_declaration(nullptr, typehl_join($2, $1)); }
  | storage_qualifiers name_declarator                { $$ = parameter_declaration($2.ident, typehl_join($2.type, $1)); }
  | type_specifiers                                   { $$ = parameter_declaration(nullptr, $1); }
  | type_specifiers abstract_declarator               { $$ = parameter_declaration(nullptr, typehl_join($2, $1)); }
  | type_specifiers name_declarator                   { $$ = parameter_declaration($2.ident, typehl_join($2.type, $1)); }
  | type_specifiers retyped_parameter_declarator      { $$ = parameter_declaration($2.ident, typehl_join($2.type, $1)); }
  | qualifiers                                        { $$ = parameter_declaration(nullptr, $1); }
  | qualifiers abstract_declarator                    { $$ = parameter_declaration(nullptr, typehl_join($2, $1)); }
  | qualifiers name_declarator                        { $$ = parameter_declaration($2.ident, typehl_join($2.type, $1)); }
  ;

identifier_list
  : IDENTIFIER                      { std::free($1); }
  | identifier_list ',' IDENTIFIER  { std::free($3); }
  ;

any_name
  : IDENTIFIER  { $$ = $1; }
  | TYPE_NAME   { $$ = $1.name; }
  ;

type_name
  : type_specifiers                       { $$ = $1; }
  | type_specifiers abstract_declarator   { $$ = typehl_join($2, $1); }
  | qualifiers                            { $$ = $1; }
  | qualifiers abstract_declarator        { $$ = typehl_join($2, $1); }
  ;

/* Initializers */

initializer_opt
  : /* empty */      { $$ = nop_here(); }
  | '=' initializer  { $$ = $2; }
  ;

initializer
  : '{' initializer_list '}'       { $$ = braced_initializer_list($2); }
  | '{' initializer_list ',' '}'   { $$ = braced_initializer_list($2); }
  | assignment_expression          { $$ = $1; }
  | '{' '}'
      { /* Refused; the value stands for no initializer so that nothing reads garbage. */
        post_error(1221);
        $$ = nop_here(); }
  ;

initializer_list
  : initializer                       { $$ = initializer_list(nullptr, $1, HERE); }
  | initializer_list ',' initializer  { $$ = initializer_list($1, $3, HERE); }
  ;

/* Declarators */

declarator
  : name_declarator     { $$ = $1; }
  | retyped_declarator  { $$ = $1; }
  ;

retyped_declarator
  : retyped_clean_declarator      { $$ = $1; }
  | retyped_parameter_declarator  { $$ = $1; }
  ;

retyped_parameter_declarator
  : TYPE_NAME                      { $$ = typedef_declarator($1.name, nullptr); }
  | TYPE_NAME postfix_abstract     { $$ = typedef_declarator($1.name, $2); }
  | retyped_pointer_declarator     { $$ = $1; }
  ;

retyped_pointer_declarator
  : retyped_paren_declarator                     { $$ = $1; }
  | '*' retyped_parameter_declarator             { $$ = with_pointer($2, nullptr); }
  | '*' qualifiers retyped_parameter_declarator  { $$ = with_pointer($3, $2); }
  ;

retyped_paren_declarator
  : '(' retyped_pointer_declarator ')'                   { $$ = $2; }
  | '(' retyped_pointer_declarator ')' postfix_abstract  { $$ = with_suffix($2, $4); }
  ;

retyped_clean_declarator
  : retyped_clean_postfix_declarator                 { $$ = $1; }
  | '*' '(' plain_retyped_name ')'                   { $$ = with_pointer($3, nullptr); }
  | '*' qualifiers '(' plain_retyped_name ')'        { $$ = with_pointer($4, $2); }
  | '*' retyped_clean_declarator                     { $$ = with_pointer($2, nullptr); }
  | '*' qualifiers retyped_clean_declarator          { $$ = with_pointer($3, $2); }
  ;

retyped_clean_postfix_declarator
  : '(' retyped_clean_declarator ')'                     { $$ = $2; }
  | '(' plain_retyped_name postfix_abstract ')'          { $$ = with_suffix($2, $3); }
  | '(' retyped_clean_declarator ')' postfix_abstract    { $$ = with_suffix($2, $4); }
  ;

plain_retyped_name
  : TYPE_NAME                   { $$ = typedef_declarator($1.name, nullptr); }
  | '(' plain_retyped_name ')'  { $$ = $2; }
  ;

name_declarator
  : derived_name_declarator  { $$ = $1; }
  | plain_name_declarator    { $$ = $1; }
  ;

derived_name_declarator
  : postfix_name_declarator         { $$ = $1; }
  | '*' name_declarator             { $$ = with_pointer($2, nullptr); }
  | '*' qualifiers name_declarator  { $$ = with_pointer($3, $2); }
  ;

postfix_name_declarator
  : plain_name_declarator postfix_abstract            { $$ = with_suffix($1, $2); }
  | '(' derived_name_declarator ')'                   { $$ = $2; }
  | '(' derived_name_declarator ')' postfix_abstract  { $$ = with_suffix($2, $4); }
  ;

plain_name_declarator
  : IDENTIFIER                       { $$ = make_decl(identifier($1, HERE), new_typehl(), nullptr); }
  | '(' plain_name_declarator ')'    { $$ = $2; }
  ;

old_style_declarator
  : old_style_postfix_declarator
  | '*' old_style_declarator
  | '*' qualifiers old_style_declarator  { typehl_free($2); }
  ;

old_style_postfix_declarator
  : plain_name_declarator '(' identifier_list ')'    { free_decl($1); }
  | '(' old_style_declarator ')'
  | '(' old_style_declarator ')' postfix_abstract    { typehl_free($4); }
  ;

abstract_declarator
  : pointer_abstract  { $$ = $1; }
  | paren_abstract    { $$ = $1; }
  | postfix_abstract  { $$ = $1; }
  ;

postfix_abstract
  : array_abstract                 { $$ = $1; }
  | '(' ')'                        { $$ = typehl_of(function_declarator(nullptr, 0)); }
  | '(' parameter_type_list ')'    { $$ = typehl_of(function_declarator($2, 1)); }
  ;

array_abstract
  : '[' ']'                                   { $$ = typehl_of(array_declarator(nullptr)); }
  | '[' constant_expression ']'               { $$ = typehl_of(array_declarator($2)); }
  | array_abstract '[' constant_expression ']'  { $$ = append_node($1, array_declarator($3)); }
  ;

pointer_abstract
  : '*'                                  { $$ = pointer_to(new_typehl()); }
  | '*' qualifiers                       { $$ = pointer_to($2); }
  | '*' abstract_declarator              { $$ = pointer_to($2); }
  | '*' qualifiers abstract_declarator   { $$ = pointer_to(typehl_join($3, $2)); }
  ;

paren_abstract
  : '(' pointer_abstract ')'                    { $$ = $2; }
  | '(' paren_abstract ')'                      { $$ = $2; }
  | '(' postfix_abstract ')'                    { $$ = $2; }
  | '(' pointer_abstract ')' postfix_abstract   { $$ = typehl_join($2, $4); }
  ;

/* Translation unit and function definitions */

translation_unit
  : external_list
  ;

external_list
  : external_item                { ast = $1; drop_repeated_declaration($1); }  // repeats nothing
  | external_list external_item
      {
        if (!drop_repeated_declaration($2)) ast = pcodehl_head_list(H_DEFLST, $2, ast, HERE);
      }
  ;

external_item
  : function_definition  { $$ = $1; }
  | declaration          { $$ = $1; }
  | pragma_line          { $$ = $1; }
  ;

function_definition
  : name_declarator compound_statement
      { $$ = function_definition(nullptr, $1.ident, $1.type, $2); }
  | storage_specifiers name_declarator compound_statement
      { $$ = function_definition($1, $2.ident, $2.type, $3); }
  | type_specifiers name_declarator compound_statement
      { $$ = function_definition($1, $2.ident, $2.type, $3); }
  | storage_qualifiers name_declarator compound_statement
      { $$ = function_definition($1, $2.ident, $2.type, $3); }
  | qualifiers name_declarator compound_statement
      { $$ = function_definition($1, $2.ident, $2.type, $3); }
  | old_style_declarator compound_statement                                        { OLD_STYLE; }
  | storage_specifiers old_style_declarator compound_statement                     { OLD_STYLE; }
  | type_specifiers old_style_declarator compound_statement                        { OLD_STYLE; }
  | storage_qualifiers old_style_declarator compound_statement                     { OLD_STYLE; }
  | qualifiers old_style_declarator compound_statement                             { OLD_STYLE; }
  | old_style_declarator declaration_list compound_statement                       { OLD_STYLE; }
  | storage_specifiers old_style_declarator declaration_list compound_statement    { OLD_STYLE; }
  | type_specifiers old_style_declarator declaration_list compound_statement       { OLD_STYLE; }
  | storage_qualifiers old_style_declarator declaration_list compound_statement    { OLD_STYLE; }
  | qualifiers old_style_declarator declaration_list compound_statement            { OLD_STYLE; }
  ;

%%

// Keyword tokens carry a copy of their text, which no rule uses.
static int next_token() {
  int token = scan_token();
  if (token == KW_SIZEOF || (token >= KW_TYPEDEF && token <= KW_OVERLAY && token != ELLIPSIS) ||
      (token >= KW_NEAR && token <= KW_ROM)) {
    std::free(yylval.name);
    yylval.name = nullptr;
  }
  return token;
}

int yyinitparse() {
  ast = nullptr;
  reset_repeated_declarations();
  int failed = yyinitlex();
  enter_typedef_scope();
  return failed ? 1 : 0;
}

pcodehl_t *hl_get_ast() { return ast; }

// Also closes the scopes of blocks a failed parse left open.
void yyuninitparse() {
  while (typedef_scope_open()) exit_typedef_scope();
  yyuninitlex();
}
