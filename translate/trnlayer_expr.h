// Expression semantics of tree translation: one operation per C operator.  Each operation checks
// its operands' types, applies integer promotion, the usual arithmetic conversions, pointer
// scaling and assignment conversions, folds identities, builds the result with the node builders
// (translate/trnvzk.h) and types it.  On a type error it posts the message and returns its first
// operand (or the substitute its comment names) so that translation goes on.  The last two
// arguments of every operation are the source line and file charged to new trees.
#pragma once
#include <cstdint>

struct pcodell_t;
struct type_t;
struct param_t;
struct typehl_t;
struct member_t;

// ---- Conversions -------------------------------------------------------------------------------
// Char to signed int while -Oi+ is in force; otherwise the tree itself.
pcodell_t *trn_integer_promotion(pcodell_t *tree, long line, const char *file);
// Both operands (arithmetic) replaced in place by their converted trees.
void trnUsualArithmeticConversions(pcodell_t **left, pcodell_t **right, long line,
                                   const char *file);
// Functions and arrays decay to pointers, integers are promoted; records the operand's type.
pcodell_t *trnLvalueToRvalue(pcodell_t *x, long line, const char *file);
// 1 when x designates a modifiable object; else posts 1101 and gives 0.
int trnConfirmLval(pcodell_t *x);

// ---- Arithmetic, bitwise, shifts ---------------------------------------------------------------
// scale: 1 from the grammar (pointer operands scaled by the pointed-to size), 0 from constant
// expressions.
pcodell_t *trnAdd(pcodell_t *left, pcodell_t *right, int scale, long line, const char *file);
pcodell_t *trnSub(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnMul(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnDiv(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnMod(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnShiftLeft(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnShiftRight(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnBitwiseAnd(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnBitwiseOr(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnBitwiseXor(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnBitwiseNot(pcodell_t *x, long line, const char *file);
pcodell_t *trnUnaryPlus(pcodell_t *x, long line, const char *file);
pcodell_t *trnUnaryMinus(pcodell_t *x, long line, const char *file);

// ---- Comparisons, tests, logic: typed char, or int under -Oi+ ----------------------------------
pcodell_t *trnLessThan(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnGreaterThan(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnLessThanEqual(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnGreaterThanEqual(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnEqual(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnNotEqual(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnLogicalNot(pcodell_t *x, long line, const char *file);
pcodell_t *trn_logical_or(pcodell_t *a, pcodell_t *b, long line, const char *file);
pcodell_t *trnLogicalAnd(pcodell_t *a, pcodell_t *b, long line, const char *file);
pcodell_t *trnTest(pcodell_t *x, long line, const char *file);
pcodell_t *trnConditional(pcodell_t *c, pcodell_t *a, pcodell_t *b, long line, const char *file);

// ---- Assignments, increments -------------------------------------------------------------------
// check: 1 from the grammar (a const target is refused with 1102), 0 from initialisation and
// constant expressions.
pcodell_t *trnAssign(pcodell_t *target, pcodell_t *value, int check, long line, const char *file);
pcodell_t *trnAddAssign(pcodell_t *target, pcodell_t *value, long line, const char *file);
pcodell_t *trnSubAssign(pcodell_t *target, pcodell_t *value, long line, const char *file);
pcodell_t *trnMulAssign(pcodell_t *target, pcodell_t *value, long line, const char *file);
pcodell_t *trnDivAssign(pcodell_t *target, pcodell_t *value, long line, const char *file);
pcodell_t *trnModAssign(pcodell_t *target, pcodell_t *value, long line, const char *file);
pcodell_t *trnShiftLeft_assign(pcodell_t *target, pcodell_t *value, long line, const char *file);
pcodell_t *trnShiftRight_assign(pcodell_t *target, pcodell_t *value, long line,
                                const char *file);
pcodell_t *trnAndAssign(pcodell_t *target, pcodell_t *value, long line, const char *file);
pcodell_t *trnOrAssign(pcodell_t *target, pcodell_t *value, long line, const char *file);
pcodell_t *trnXorAssign(pcodell_t *target, pcodell_t *value, long line, const char *file);
pcodell_t *trnPreIncrement(pcodell_t *target, long line, const char *file);
pcodell_t *trnPreDecrement(pcodell_t *target, long line, const char *file);
pcodell_t *trnPostIncrement(pcodell_t *target, long line, const char *file);
pcodell_t *trnPostDecrement(pcodell_t *target, long line, const char *file);

// ---- Addresses, members, identifiers -----------------------------------------------------------
pcodell_t *trnIndex(pcodell_t *left, pcodell_t *right, long line, const char *file);
pcodell_t *trnIndir(pcodell_t *p, long line, const char *file);
pcodell_t *trnReference(pcodell_t *x, long line, const char *file);
// dot: 1 for '.', 0 for '->'.
pcodell_t *trnMemberAccess(pcodell_t *x, const char *name, int dot, long line, const char *file);
// The given member of the struct or union object x, x consumed.
pcodell_t *trnMemberOf(pcodell_t *x, const member_t *member, long line, const char *file);
// variable: 1 looks among all symbols, 0 among labels; implicit: the name is being called.
pcodell_t *trnIdent(const char *name, int variable, int implicit, long line, const char *file);

// ---- Calls -------------------------------------------------------------------------------------
// args: the I_ARG chain through `left`, ending in a no-op.
pcodell_t *trn_call(pcodell_t *f, pcodell_t *args, long line, const char *file);
// The value of e is not used (a statement, a for's first or third expression, a comma's left
// operand, a cast to void): a call in it of an implicitly declared function may be of a void one.
void trn_drop_value(const pcodell_t *e);
// One argument, numbered from 1; entry is the prototype parameter it meets (NULL beyond them),
// callee NULL when the call is not through a function pointer; extra: arguments beyond the
// prototype are allowed.
pcodell_t *trnArg(pcodell_t *v, param_t *entry, pcodell_t *callee, int n, int extra, long line,
                  const char *file);

// ---- Casts, constants, sizeof, commas ----------------------------------------------------------
pcodell_t *trnCast(pcodell_t *x, type_t *T, long line, const char *file);
pcodell_t *trnConstant(int code, uint32_t value, long line, const char *file);
pcodell_t *trnSizeofExpression(pcodell_t *x, long line, const char *file);
pcodell_t *trn_sizeof_type(typehl_t *declared_type, long line, const char *file);
// 1 (after posting 1165) when t, or an element type under its array levels, is an undefined
// struct or union; else 0.  Defined with the declarations (translate/trnlayer_decl.cpp).
int trn_check_illegal_tag_reference(const type_t *t);
pcodell_t *trnCommaExpression(pcodell_t *a, pcodell_t *b, long line, const char *file);

// ---- Module-internal, exposed for the tests ----------------------------------------------------
// Char to signed int whatever -Oi says (the printf family's variable arguments).
pcodell_t *s_do_integer_promotion(pcodell_t *tree, long line, const char *file);
// A signed copy of the shared integer type of that size (1 char, 2 int, 3 short long, else long).
type_t *sGetPtrdiff_t(long size);
// The truth type: char while promotion is off, int under -Oi+ (a copy).
type_t *sGetTruthType();
