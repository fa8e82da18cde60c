// Translation of functions and statements: the function being translated, its frame, the
// declaration of names, and the lowering of control flow into labels and jumps.
#pragma once
#include <cstdint>

#include "translate/pcodell.h"

struct sym_t;
struct type_t;
struct hinst_t;

// ---- Switch records --------------------------------------------------------------------------
// Made when a switch begins, hung on its I_SWITCH node when it ends; the switch actions of code
// generation read them.  Never freed.

// One accepted case label.
struct case_item_t {
  int32_t value;        // converted to the control type, sign- or zero-extended by its signedness
  sym_t *lbl;           // the case's internal label
  case_item_t *next;
};

struct switch_t {
  type_t *type;         // copy of the (promoted) control type
  sym_t *exit_lbl;      // "switchexit" label; the switch's break target
  sym_t *default_lbl;   // NULL without a default label
  case_item_t *cases;   // newest case first
  switch_t *next;       // enclosing switch
};

// ---- Translation state of the function being translated --------------------------------------

// A small list or stack node of symbols (newest first).
struct sym_list_t {
  sym_t *sym;
  sym_list_t *next;
};

extern sym_t *s_current_function;
extern int sInFunctionFlag;
extern int sInFunctionBodyFlag;
extern int sInPrototypeFlag;      // set while a prototype's parameters are declared
extern int sCurParamNumber;       // parameters declared since the function began
extern sym_list_t *s_param_list;  // parameters of the definition, last declared first
extern int s_param_frame_size;
extern int s_stack_frame_size;
extern sym_t *sReturnLabel;
extern type_t *sReturnType;
// Every function declaration, split by internal linkage.  At the end of the module the
// non-extended program makes the aliases of the non-static functions it does not define external.
extern sym_list_t *sStaticFunctionList;
extern sym_list_t *sNonStaticFunctionList;

// Pushes sym on a symbol list or stack.  Allocation failure posts 101.
void s_push_sym(sym_list_t **list, sym_t *sym);

// The non-extended program's limits: parameters and locals apart, each reached through PLUSW2.
constexpr int MAX_PARAM_FRAME_SIZE = 120;
constexpr int MAX_LOCAL_FRAME_SIZE = 120;

// Gives an AUTO local of the function body its frame offset and grows the local frame
// (error 1300 beyond 96 bytes with the parameters; in the non-extended program beyond
// MAX_LOCAL_FRAME_SIZE of locals, from offset 0).
void s_allocate_auto_local(sym_t *sym);

// "___<prefix>_lbl<counter>" in a module buffer, valid until the next call.
const char *sGetInternalLabelName(const char *prefix);
// An automatic object of the given type (unqualified, in data memory) in the current block, with a
// frame slot of its own; only inside a function body.
sym_t *trn_declare_temporary(const type_t *type, long line, const char *file);
void sPushBreakTarget(sym_t *label);
void sPushContinueTarget(sym_t *label);
void sPopBreakTarget();
void sPopContinueTarget();

// ---- Functions and declarations --------------------------------------------------------------
sym_t *trn_begin_function(const char *name, long line, const char *file);
void trn_begin_function_body();
stmt_t *trnFunction(sym_t *fsym, stmt_t *params, stmt_t *body, long line, const char *file,
                    long end_line, const char *end_file);
// Declares a name: the parameter adjustments, then the storage-class, linkage, redeclaration,
// declaration and parameter steps of translate/trnlayer_decl.h in their fixed order, and the
// check of main's type.  NULL when the declaration was refused.  Defined in trnlayer_stmt.cpp.
sym_t *trn_declare_sym(const char *name, type_t *type, int sclass, int prototype, int param,
                       long line, const char *file);
// Always NULL: a declaration without declarator makes no statement.
stmt_t *trnDeclareType(type_t *type, long line, const char *file);
int trnInFunction();
int trnInFunctionBody();
// Runs the end-of-unit checks and appends the string table's statements.
stmt_t *trnPostProcess(stmt_t *list);

// ---- Statements ------------------------------------------------------------------------------
stmt_t *trnIfStatement(pcodell_t *cond, stmt_t *then_part, long line, const char *file);
stmt_t *trnIfElseStatement(pcodell_t *cond, stmt_t *then_part, stmt_t *else_part, long line,
                           const char *file, long else_line, const char *else_file);
// Makes a loop's continue and break labels and pushes them as targets.
void trnEnterLoopStatement(const char *prefix, sym_t **continue_lbl, sym_t **break_lbl);
stmt_t *trnWhileStatement(pcodell_t *cond, stmt_t *body, sym_t *continue_lbl, sym_t *break_lbl,
                          long line, const char *file);
stmt_t *trnDoWhileStatement(pcodell_t *cond, stmt_t *body, sym_t *continue_lbl,
                            sym_t *break_lbl, long line, const char *file);
// init, cond and incr may be NULL.
stmt_t *trnForStatement(pcodell_t *init, pcodell_t *cond, pcodell_t *incr, stmt_t *body,
                        sym_t *continue_lbl, sym_t *break_lbl, long line, const char *file);
stmt_t *trnBreakStatement(long line, const char *file);
stmt_t *trnContinueStatement(long line, const char *file);
pcodell_t *trnSwitchStatementBegin(pcodell_t *ctl, long line, const char *file);
stmt_t *trnCaseStatement(pcodell_t *value, stmt_t *stmts, long line, const char *file);
stmt_t *trnDefaultStatement(stmt_t *stmts, long line, const char *file);
stmt_t *trnSwitchStatementEnd(pcodell_t *ctl, stmt_t *body, long line, const char *file);
stmt_t *trnLabel(const char *name, stmt_t *stmts, long line, const char *file);
stmt_t *trnJumpStatement(const char *name, long line, const char *file);
stmt_t *trnReturnStatement(pcodell_t *value, long line, const char *file);
// The declarations' statements (may be NULL), then the block's.
stmt_t *trnCompoundStatement(stmt_t *stmts, stmt_t *decls);
stmt_t *trnAssembly(hinst_t *items);
pcodell_t *trnNop(long line, const char *file);
pcodell_t *trnRight(pcodell_t *a, pcodell_t *b, long line, const char *file);
pcodell_t *trnLeft(pcodell_t *a, pcodell_t *b, long line, const char *file);

// Back to the state of a fresh run, for unit tests: clears the function state, the stacks, the
// function lists and the label and temporary counters, and frees the switch records (trees made
// earlier must not be read afterwards).
void trn_stmt_reset();
