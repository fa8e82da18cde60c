// Declarations half of tree translation: declared types resolved into type_t chains, struct,
// union and enum definitions with their layout, the constant expressions of declarations,
// storage classes, linkage, redeclarations and parameters, and the declaring of names.
// The last two arguments named line and file are the source position charged to messages and
// to the trees made.
#pragma once

struct pcodehl_t;
struct pcodell_t;
struct typehl_t;
struct type_t;
struct sym_t;
struct member_t;
struct tag_type_t;
struct enumerator_t;

// ---- Type resolution ---------------------------------------------------------------------------
type_t *trnResolveType(typehl_t *declared, long line, const char *file);
// Storage class of a declared type: 0, EXTERN, STATIC, OVERLAY or AUTO.
int trnResolveSclass(typehl_t *declared);

// ---- Declaring names ---------------------------------------------------------------------------
// trn_declare_sym (translate/trnlayer_stmt.h) runs the steps below in a fixed order;
// trn_check_illegal_tag_reference (translate/trnlayer_expr.h) is defined with this part.

// ---- Constant expressions ----------------------------------------------------------------------
// Translates a syntax-tree expression straight through the expression operations.
pcodell_t *s_build_constant_expression(pcodehl_t *node);
// The constant tree of the expression; else posts 1219 and gives the signed 8-bit constant 1.
pcodell_t *s_constant_expression(pcodehl_t *node);

// ---- Pieces of type resolution, exposed for the tests ------------------------------------------
// Resolution states.
enum : int {
  RESOLVE_START = 0,
  RESOLVE_BASIC = 1,
  RESOLVE_SUE = 2,
  RESOLVE_FUNCTION = 3,
};
int sTransitionOk(int state, int code);
void sAddTypename(type_t *t, int code);
// kind 0 struct, 1 union; members: a list of D_MEMBER nodes.
tag_type_t *sDefineSUEtype(int kind, typehl_t *members, long line, const char *file);
tag_type_t *sDefineStruct(typehl_t *members, long line, const char *file);
tag_type_t *sDefineUnion(typehl_t *members, long line, const char *file);
member_t *sDefineSUMember(int is_union, const char *name, typehl_t *type, pcodehl_t *width,
                          long offset, int bit_pos, long line, const char *file);
int sMemberCompare(const member_t *a, const member_t *b);
tag_type_t *sDefineEnum(enumerator_t *enumerators);

// ---- Storage classes, linkage, redeclarations --------------------------------------------------
// F: file scope; P: parameter context; prototype: a prototype's parameter.
int s_process_sclass(const char *name, int sclass, type_t *type, int F, int P, int prototype);
int s_determine_linkage(sym_t *previous, int sclass, type_t *type, int F);
// 1 when the declaration must be refused.
int s_check_redeclaration(const char *name, sym_t *previous, int linkage);
// 1 when the types differ (1109 posted) or give an array two sizes (1505 posted).
int s_process_redeclaration(sym_t *previous, type_t *type);
// A call of an undeclared name declares it `extern int f();` in the call's block. The file keeps
// each such name, with the number of its calls whose value is used, to hold a later declaration
// of the name to that type.
void s_note_implicit_call(const pcodell_t *call, const char *name);
// A new translation unit starts without them.
void s_forget_implicit_declarations();
// The value of e is not used (trn_drop_value finds the nodes that give it).
void s_note_value_dropped(const pcodell_t *e);
// 1 when a declaration with linkage that sees no earlier one of its name differs from the
// implicit declaration a call made (1109 posted). A void function none of whose calls uses the
// value agrees.
int s_process_implicit_redeclaration(const char *name, const type_t *type);
// 1 when the declaration must be refused.
int s_process_declaration(sym_t *sym, type_t *type, int P, int F);
// A parameter of array or function type is a pointer (not const) to the element or function.
type_t *s_adjust_parameter_type(type_t *type);
// The position is the one charged to an alias the parameter declares.
int s_process_parameter(sym_t *sym, int prototype, long line, const char *file);
// The alias "__f:n" of static or overlay parameter n (from 0) of function, declared at file
// level on first use: the caller stores the argument there.
sym_t *s_declare_param_alias(sym_t *function, type_t *type, int sclass, int number, long line,
                             const char *file);

// A pointer reached through pointers and arrays of t (a function pointer variable, member or
// table) has no known callee to store a static or overlay argument in: 1175 with name for each
// such parameter, which becomes auto. 1 when any was found.
int s_refuse_static_params_of_pointer(type_t *t, const char *name);

// Static activation records: stored only (the non-extended program uses them).
void trnSetStaticActivationRecords(int flag);
int areActivationRecordsStatic();

// Back to the start state (definitions made so far freed), for unit tests.
void trn_decl_reset();
