%{
// The tree-walk grammar: parses the flattened syntax tree (one token per node, in prefix order)
// and calls the translation layer in the order the rules reduce.  byacc generates the parser
// from this file into the build tree, with the prefix zz.
#include <cstdlib>
#include <cstring>

// The parser reports a token it cannot take, or a stack that cannot grow, straight through the
// diagnostics' yyerror ("syntax error" is counted as error 1100).
#undef yyerror
#define YYERROR_DECL() yyerror(const char *text, ...)

#include "frontend/pcodehl.h"
#include "frontend/pragma.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/cerror.h"
#include "translate/pcodell.h"
#include "translate/ptrans.h"
#include "translate/trnlayer.h"
#include "translate/trnlayer_decl.h"
#include "translate/trnlayer_expr.h"
#include "translate/trnlayer_stmt.h"

#define YYSTYPE zz_value_t
#define YYSTYPE_IS_DECLARED 1

// The stacks start at 200 entries and double as deep input needs, up to 16M entries: a list
// of n items comes in prefix order as n list nodes before its first item.
#define YYINITSTACKSIZE 200
#define YYMAXDEPTH (1 << 24)
// The stacks are freed when the parse returns: a deep nest's would otherwise last through the
// later stages.
#define YY_NO_LEAKS 1

// The generated function; zzparse (ptrans.cpp) folds its results into 0 and 1.
#undef yyparse
#define yyparse tree_walk_parse

// Word 0 of a value read as what it holds.
#define NODE(v) ((v).w[0].node)
#define TREE(v) (static_cast<pcodell_t *>((v).w[0].p))
#define LIST(v) (static_cast<stmt_t *>((v).w[0].p))
#define SYM(v) (static_cast<sym_t *>((v).w[0].p))
#define SYM_W1(v) (static_cast<sym_t *>((v).w[1].p))

// One copy of each file name, kept to the end of the run.
struct file_name_t {
  char *name;
  file_name_t *next;
};
static file_name_t *s_file_names = nullptr;

static const char *file_name(const char *file) {
  if (file == nullptr) return nullptr;
  for (file_name_t *f = s_file_names; f != nullptr; f = f->next)
    if (std::strcmp(f->name, file) == 0) return f->name;
  file_name_t *f = static_cast<file_name_t *>(std::calloc(1, sizeof(file_name_t)));
  char *copy = strdup(file);
  if (f == nullptr || copy == nullptr) post_error(101);
  f->name = copy;
  f->next = s_file_names;
  s_file_names = f;
  return copy;
}

// Line and file of a token's node.  Trees and symbols keep the file name after the syntax tree
// is freed, so they get a copy that lives as long as the program.
#define FILE_OF(node) file_name((node)->file)
#define POS(v) NODE(v)->line, FILE_OF(NODE(v))

static pcodell_t *word_tree(const zz_value_t &v, int k) { return static_cast<pcodell_t *>(v.w[k].p); }

// The directive record travels whole in the node's data words.
static pragma_t pragma_of(const pcodehl_t *node) {
  pragma_t pragma;
  std::memcpy(&pragma, &node->data.pragma, sizeof pragma);
  return pragma;
}

// The list rules below are left-deep over a whole file or block; an append starts at the end the
// list's head keeps.
static void join_lists(zz_value_t &out, const zz_value_t &list, const zz_value_t &item) {
  out.w[0].p = stmtAppend(LIST(list), LIST(item));  // checks that there is a list
}

// Initializer lists are left-deep too, over every element of an aggregate: a list carries its
// head again in word 3, marking word 4 as its last item, so that each append starts there.
// Elsewhere only the call rules write word 3, and no pointer.
static init_item_t *last_item(const zz_value_t &v) {
  init_item_t *last = v.w[3].p == v.w[0].p && v.w[4].p != nullptr
                          ? static_cast<init_item_t *>(v.w[4].p)
                          : static_cast<init_item_t *>(v.w[0].p);
  while (last->next != nullptr) last = last->next;
  return last;
}

static void join_items(zz_value_t &out, const zz_value_t &a, const zz_value_t &b, int brace) {
  init_item_t *list = static_cast<init_item_t *>(a.w[0].p);
  init_item_t *more = static_cast<init_item_t *>(b.w[0].p);
  init_item_t *last = list != nullptr ? last_item(a) : nullptr;
  if (list == nullptr)
    list = more;
  else
    trnInitializerList(last, more, 0);  // links more after last
  if (more != nullptr) last = last_item(b);
  if (brace) {
    list = trnInitializerList(nullptr, list, 1);  // walks the list once to close it
    for (last = list; last->next != nullptr;) last = last->next;
  }
  out.w[0].p = list;
  out.w[3].p = list;
  out.w[4].p = last;
}

// A lone statement holding a no-op at the node's position.
static stmt_t *nop_statement(const pcodehl_t *node) {
  return stmtCreate(trnNop(node->line, file_name(node->file)));
}

// Loop markers: word 0 the break label, word 1 the continue label.
static void enter_loop(zz_value_t *v, const char *prefix) {
  sym_t *continue_lbl = nullptr;
  sym_t *break_lbl = nullptr;
  trnEnterLoopStatement(prefix, &continue_lbl, &break_lbl);
  v->w[0].p = break_lbl;
  v->w[1].p = continue_lbl;
}

// Call markers (call_begin, arg_begin): word 0 bit 0 prototyped, bit 1 ellipsis; word 1 the
// argument tree; word 2 the prototype parameters still expected; word 3 the argument number;
// word 4 the callee tree.
enum { CALL_PROTOTYPED = 1, CALL_ELLIPSIS = 2 };
%}

%token H_NOP 1000
%token H_ADD 1001
%token H_SUB 1002
%token H_MUL 1003
%token H_DIV 1004
%token H_MOD 1005
%token H_PREINC 1006
%token H_PSTINC 1007
%token H_MINUS 1008
%token H_PLUS 1009
%token H_PREDEC 1010
%token H_PSTDEC 1011
%token H_INDIR 1012
%token H_REF 1013
%token H_INDEX 1014
%token H_EQ 1015
%token H_NE 1016
%token H_LT 1017
%token H_GT 1018
%token H_LTE 1019
%token H_GTE 1020
%token H_LNOT 1021
%token H_LAND 1022
%token H_LOR 1023
%token H_BNOT 1024
%token H_BAND 1025
%token H_BOR 1026
%token H_BXOR 1027
%token H_SHR 1028
%token H_SHL 1029
%token H_IF 1030
%token H_IFE 1031
%token H_JMP 1032
%token H_CALL 1033
%token H_SWITCH 1034
%token H_CASE 1035
%token H_WHILE 1036
%token H_DO 1037
%token H_FORPRE 1038
%token H_FORCOND 1039
%token H_FORPOST 1040
%token H_BREAK 1041
%token H_CONTINUE 1042
%token H_ELSE 1043
%token H_RETURN 1044
%token H_DEFAULT 1045
%token H_ASSIGN 1046
%token H_MULA 1047
%token H_DIVA 1048
%token H_MODA 1049
%token H_ADDA 1050
%token H_SUBA 1051
%token H_SHLA 1052
%token H_SHRA 1053
%token H_ANDA 1054
%token H_ORA 1055
%token H_XORA 1056
%token H_COMMA 1057
%token H_MEMBER 1058
%token H_COND 1059
%token H_CONDSEP 1060
%token H_IDENT 1061
%token H_CNST 1062
%token H_STRING 1063
%token H_ASM 1064
%token H_SIZEOFEXPR 1065
%token H_SIZEOFTYPE 1066
%token H_CAST 1067
%token H_STMTLST 1068
%token H_LABEL 1069
%token H_CSTMT 1070
%token H_DECL 1071
%token H_DECLLST 1072
%token H_FUNCT 1073
%token H_DEF 1074
%token H_DEFLST 1075
%token H_ARG 1076
%token H_ILIST 1077
%token H_PRAGMA 1078

%start program

%%

/* ---- Translation unit, functions, declarations ---- */

program
  : unit  { sPcodeLL = trnPostProcess(LIST($1)); }
  ;

unit
  : deflist
  | decls
  | function
  | H_PRAGMA
      {
        // At file level the position is the one recorded with the directive.
        pragma_t pragma = pragma_of(NODE($1));
        $$.w[0].p = stmtCreate(trnPragma(&pragma, pragma.line, file_name(pragma.file)));
      }
  ;

deflist
  : H_DEFLST unit unit  { join_lists($$, $2, $3); }
  ;

funct_begin
  : /* empty; H_FUNCT below */
      {
        pcodehl_t *f = NODE($0);
        sym_t *fsym = trn_begin_function(f->data.name, f->line, FILE_OF(f));
        $$.w[0].p = fsym;
        sym_begin_function(fsym, f->line, FILE_OF(f));
      }
  ;

funct_body_begin
  : /* empty */  { trn_begin_function_body(); }
  ;

function
  : H_FUNCT funct_begin params funct_body_begin compound
      {
        long end_line = $5.w[1].i;
        const char *end_file = static_cast<const char *>($5.w[2].p);
        sym_end_function(SYM($2), end_line, end_file);
        $$.w[0].p = trnFunction(SYM($2), LIST($3), LIST($5), POS($1), end_line, end_file);
      }
  ;

params
  : H_NOP  { $$.w[0].p = nop_statement(NODE($1)); }
  | decls
  ;

decls
  : H_DECLLST decls decls  { join_lists($$, $2, $3); }
  | decl
  ;

decl_begin
  : /* empty; H_IDENT, then H_DECL below */
      {
        pcodehl_t *ident = NODE($0);
        pcodehl_t *d = NODE($-1);
        decl_sym = nullptr;
        type_t *type = trnResolveType(d->data.type, d->line, FILE_OF(d));
        $$.w[0].p = type;
        if (!trn_check_illegal_tag_reference(type)) {
          int param = trnInFunction() && !trnInFunctionBody();
          decl_sym = trn_declare_sym(ident->data.name, type, trnResolveSclass(d->data.type), 0,
                                     param, d->line, FILE_OF(d));
        }
      }
  ;

decl
  : H_DECL H_IDENT decl_begin init
      {
        // A refused declaration has been reported; a no-op keeps the lists joinable.
        if (decl_sym != nullptr)
          $$.w[0].p = trnProcessInitializers(decl_sym, static_cast<init_item_t *>($4.w[0].p));
        else
          $$.w[0].p = nop_statement(NODE($1));
      }
  | H_DECL H_NOP
      {
        pcodehl_t *d = NODE($1);
        stmt_t *list = nullptr;
        if (d->data.type != nullptr)
          list = trnDeclareType(trnResolveType(d->data.type, d->line, FILE_OF(d)), d->line,
                                FILE_OF(d));
        $$.w[0].p = list != nullptr ? list : nop_statement(d);
      }
  ;

init
  : H_NOP  { $$.w[0].p = nullptr; }
  | expr   { $$.w[0].p = trnInitializerValue(TREE($1)); }
  | H_ILIST init init
      {
        join_items($$, $2, $3, hl_ilist_braced(NODE($1)));
      }
  ;

/* ---- Expressions ---- */

expr
  : H_ADD expr expr   { $$.w[0].p = trnAdd(TREE($2), TREE($3), 1, POS($1)); }
  | H_SUB expr expr   { $$.w[0].p = trnSub(TREE($2), TREE($3), POS($1)); }
  | H_MUL expr expr   { $$.w[0].p = trnMul(TREE($2), TREE($3), POS($1)); }
  | H_DIV expr expr   { $$.w[0].p = trnDiv(TREE($2), TREE($3), POS($1)); }
  | H_MOD expr expr   { $$.w[0].p = trnMod(TREE($2), TREE($3), POS($1)); }
  | H_BAND expr expr  { $$.w[0].p = trnBitwiseAnd(TREE($2), TREE($3), POS($1)); }
  | H_BOR expr expr   { $$.w[0].p = trnBitwiseOr(TREE($2), TREE($3), POS($1)); }
  | H_BXOR expr expr  { $$.w[0].p = trnBitwiseXor(TREE($2), TREE($3), POS($1)); }
  | H_SHL expr expr   { $$.w[0].p = trnShiftLeft(TREE($2), TREE($3), POS($1)); }
  | H_SHR expr expr   { $$.w[0].p = trnShiftRight(TREE($2), TREE($3), POS($1)); }
  | H_BNOT expr       { $$.w[0].p = trnBitwiseNot(TREE($2), POS($1)); }
  | H_ASSIGN lvalue expr
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnAssign(TREE($2), TREE($3), 1, POS($1)) : TREE($3); }
  | H_ADDA lvalue expr
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnAddAssign(TREE($2), TREE($3), POS($1)) : TREE($3); }
  | H_SUBA lvalue expr
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnSubAssign(TREE($2), TREE($3), POS($1)) : TREE($3); }
  | H_MULA lvalue expr
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnMulAssign(TREE($2), TREE($3), POS($1)) : TREE($3); }
  | H_DIVA lvalue expr
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnDivAssign(TREE($2), TREE($3), POS($1)) : TREE($3); }
  | H_MODA lvalue expr
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnModAssign(TREE($2), TREE($3), POS($1)) : TREE($3); }
  | H_SHLA lvalue expr
      {
        $$.w[0].p = trnConfirmLval(TREE($2)) ? trnShiftLeft_assign(TREE($2), TREE($3), POS($1))
                                             : TREE($3);
      }
  | H_SHRA lvalue expr
      {
        $$.w[0].p = trnConfirmLval(TREE($2)) ? trnShiftRight_assign(TREE($2), TREE($3), POS($1))
                                             : TREE($3);
      }
  | H_ANDA lvalue expr
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnAndAssign(TREE($2), TREE($3), POS($1)) : TREE($3); }
  | H_ORA lvalue expr
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnOrAssign(TREE($2), TREE($3), POS($1)) : TREE($3); }
  | H_XORA lvalue expr
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnXorAssign(TREE($2), TREE($3), POS($1)) : TREE($3); }
  | H_EQ expr expr    { $$.w[0].p = trnEqual(TREE($2), TREE($3), POS($1)); }
  | H_NE expr expr    { $$.w[0].p = trnNotEqual(TREE($2), TREE($3), POS($1)); }
  | H_LT expr expr    { $$.w[0].p = trnLessThan(TREE($2), TREE($3), POS($1)); }
  | H_LTE expr expr   { $$.w[0].p = trnLessThanEqual(TREE($2), TREE($3), POS($1)); }
  | H_GT expr expr    { $$.w[0].p = trnGreaterThan(TREE($2), TREE($3), POS($1)); }
  | H_GTE expr expr   { $$.w[0].p = trnGreaterThanEqual(TREE($2), TREE($3), POS($1)); }
  | H_LOR expr expr   { $$.w[0].p = trn_logical_or(TREE($2), TREE($3), POS($1)); }
  | H_LAND expr expr  { $$.w[0].p = trnLogicalAnd(TREE($2), TREE($3), POS($1)); }
  | H_COND expr H_CONDSEP expr expr
      { $$.w[0].p = trnConditional(TREE($2), TREE($4), TREE($5), POS($1)); }
  | H_COMMA expr expr { $$.w[0].p = trnCommaExpression(TREE($2), TREE($3), POS($1)); }
  | lvalue            { $$.w[0].p = trnLvalueToRvalue(TREE($1), TREE($1)->line, TREE($1)->file); }
  | H_REF lvalue
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnReference(TREE($2), POS($1)) : TREE($2); }
  | H_LNOT expr       { $$.w[0].p = trnLogicalNot(TREE($2), POS($1)); }
  | H_PLUS expr       { $$.w[0].p = trnUnaryPlus(TREE($2), POS($1)); }
  | H_MINUS expr      { $$.w[0].p = trnUnaryMinus(TREE($2), POS($1)); }
  | H_PREINC lvalue
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnPreIncrement(TREE($2), POS($1)) : TREE($2); }
  | H_PSTINC lvalue
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnPostIncrement(TREE($2), POS($1)) : TREE($2); }
  | H_PREDEC lvalue
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnPreDecrement(TREE($2), POS($1)) : TREE($2); }
  | H_PSTDEC lvalue
      { $$.w[0].p = trnConfirmLval(TREE($2)) ? trnPostDecrement(TREE($2), POS($1)) : TREE($2); }
  | H_CAST expr
      {
        pcodehl_t *c = NODE($1);
        $$.w[0].p = trnCast(TREE($2), trnResolveType(c->data.type, POS($1)), POS($1));
      }
  | H_CNST
      {
        const_t c = NODE($1)->data.cnst;
        $$.w[0].p = trnConstant(c.code, c.value.word, hl_constant_line(NODE($1)), FILE_OF(NODE($1)));
      }
  | H_SIZEOFEXPR expr { $$.w[0].p = trnSizeofExpression(TREE($2), POS($1)); }
  | H_SIZEOFTYPE      { $$.w[0].p = trn_sizeof_type(NODE($1)->data.type, POS($1)); }
  | H_CALL expr call_begin args
      { $$.w[0].p = trn_call(TREE($2), word_tree($4, 1), POS($1)); }
  ;

lvalue
  : H_IDENT
      {
        pcodehl_t *id = NODE($1);
        $$.w[0].p = trnIdent(id->data.name, 1, static_cast<int>(id->data.is_callee), POS($1));
      }
  | H_INDIR expr        { $$.w[0].p = trnIndir(TREE($2), POS($1)); }
  | H_INDEX expr expr   { $$.w[0].p = trnIndex(TREE($2), TREE($3), POS($1)); }
  | H_MEMBER expr
      {
        pcodehl_t *m = NODE($1);
        $$.w[0].p = trnMemberAccess(TREE($2), m->data.name, static_cast<int>(m->data.is_dot),
                                    POS($1));
      }
  | H_STRING
      {
        pcodehl_t *s = NODE($1);
        $$.w[0].p = trnStringLiteral(s->data.str, s->data.len, POS($1));
      }
  ;

/* ---- Calls ---- */

call_begin
  : /* empty; the callee tree below */
      {
        pcodell_t *callee = TREE($0);
        const type_t *t = callee->type;
        if (is_type_pointer(t) && is_type_function(t->next)) {
          $$.w[0].i = (t->next->is_prototyped ? CALL_PROTOTYPED : 0) |
                      (t->next->is_ellipsis ? CALL_ELLIPSIS : 0);
          $$.w[2].p = t->next->data.func.params;
          $$.w[4].p = callee;
        }
      }
  ;

arg_begin
  : /* empty; the argument tree, H_ARG, then the previous marker below */
      {
        const zz_value_t &m = $-2;
        param_t *expected = static_cast<param_t *>(m.w[2].p);
        int n = static_cast<int>(m.w[3].i) + 1;
        int extra = (m.w[0].i & (CALL_PROTOTYPED | CALL_ELLIPSIS)) == CALL_PROTOTYPED ? 0 : 1;
        $$.w[0].i = m.w[0].i;
        $$.w[1].p = trnArg(TREE($0), expected, word_tree(m, 4), n, extra, POS($-1));
        $$.w[2].p = expected != nullptr ? expected->next : nullptr;
        $$.w[3].i = n;
        $$.w[4].p = m.w[4].p;
      }
  ;

args
  : H_ARG expr arg_begin args
      {
        // The argument trees are chained through left in source order.
        $$ = $3;
        word_tree($3, 1)->left = word_tree($4, 1);
      }
  | H_NOP
      {
        if ($0.w[2].p != nullptr) post_error(1203);
        $$ = zz_value_t{};
        $$.w[1].p = trnNop(POS($1));
      }
  ;

/* ---- Blocks and statements ---- */

compound
  : block_begin decls stmts
      {
        pcodehl_t *b = NODE($1);
        const char *end_file = file_name(b->data.end_file);
        sym_end_block(b->data.end_line, end_file);
        $$.w[0].p = trnCompoundStatement(LIST($3), LIST($2));
        $$.w[1].i = b->data.end_line;
        $$.w[2].p = const_cast<char *>(end_file);
      }
  | block_begin H_NOP stmts
      {
        pcodehl_t *b = NODE($1);
        const char *end_file = file_name(b->data.end_file);
        sym_end_block(b->data.end_line, end_file);
        $$.w[0].p = trnCompoundStatement(LIST($3), nullptr);
        $$.w[1].i = b->data.end_line;
        $$.w[2].p = const_cast<char *>(end_file);
      }
  ;

block_begin
  : H_CSTMT  { sym_begin_block(POS($1)); }
  ;

stmts
  : H_STMTLST stmts statement  { join_lists($$, $2, $3); }
  | statement
  ;

statement
  : compound
  | H_ASM    { $$.w[0].p = trnAssembly(NODE($1)->data.asm_list); }
  | expr
      {
        trn_drop_value(TREE($1));
        $$.w[0].p = stmtCreate(TREE($1));
      }
  | H_NOP    { $$.w[0].p = nop_statement(NODE($1)); }
  | H_PRAGMA
      {
        pragma_t pragma = pragma_of(NODE($1));
        $$.w[0].p = stmtCreate(trnPragma(&pragma, POS($1)));
      }
  | H_IF expr statement  { $$.w[0].p = trnIfStatement(TREE($2), LIST($3), POS($1)); }
  | H_IFE expr H_ELSE statement statement
      { $$.w[0].p = trnIfElseStatement(TREE($2), LIST($4), LIST($5), POS($1), POS($3)); }
  | H_JMP H_IDENT  { $$.w[0].p = trnJumpStatement(NODE($2)->data.name, POS($1)); }
  | H_SWITCH expr switch_begin statement
      { $$.w[0].p = trnSwitchStatementEnd(TREE($2), LIST($4), POS($1)); }
  | H_WHILE while_begin expr statement
      { $$.w[0].p = trnWhileStatement(TREE($3), LIST($4), SYM_W1($2), SYM($2), POS($1)); }
  | H_DO do_begin expr statement
      {
        pcodell_t *cond = TREE($3);
        $$.w[0].p = trnDoWhileStatement(cond, LIST($4), SYM_W1($2), SYM($2), cond->line, cond->file);
      }
  | H_FORPRE opt_expr for_begin H_FORCOND opt_expr H_FORPOST opt_expr statement
      {
        trn_drop_value(TREE($2));
        trn_drop_value(TREE($7));
        $$.w[0].p = trnForStatement(TREE($2), TREE($5), TREE($7), LIST($8), SYM_W1($3), SYM($3),
                                    POS($1));
      }
  | H_RETURN H_NOP   { $$.w[0].p = trnReturnStatement(nullptr, POS($1)); }
  | H_RETURN expr    { $$.w[0].p = trnReturnStatement(TREE($2), POS($1)); }
  | H_BREAK          { $$.w[0].p = trnBreakStatement(POS($1)); }
  | H_CONTINUE       { $$.w[0].p = trnContinueStatement(POS($1)); }
  | H_LABEL statement
      { $$.w[0].p = trnLabel(NODE($1)->data.name, LIST($2), POS($1)); }
  | H_CASE expr statement  { $$.w[0].p = trnCaseStatement(TREE($2), LIST($3), POS($1)); }
  | H_DEFAULT statement    { $$.w[0].p = trnDefaultStatement(LIST($2), POS($1)); }
  ;

switch_begin
  : /* empty; the control tree, then H_SWITCH below */
      {
        pcodehl_t *s = NODE($-1);
        $0.w[0].p = trnSwitchStatementBegin(TREE($0), s->line, FILE_OF(s));
      }
  ;

while_begin
  : /* empty */  { enter_loop(&$$, "while"); }
  ;

do_begin
  : /* empty */  { enter_loop(&$$, "do"); }
  ;

for_begin
  : /* empty */  { enter_loop(&$$, "for"); }
  ;

opt_expr
  : expr
  | H_NOP  { $$.w[0].p = nullptr; }
  ;

%%
