/*
 * Turns functions, declarations and control statements into flat statement lists in which
 * structured code becomes labels, jumps and conditional jumps. A definition passes through
 * trn_begin_function, its parameter declarations, trn_begin_function_body, its body and then
 * trnFunction, which wraps the finished list between begin and end statements. Loops and switches
 * open before their body is translated and close after it, so break, continue and case find their
 * targets on file-level stacks. After the last function, trnPostProcess settles the function lists
 * and appends the string literals. The state is global, so one function is translated at a time.
 */
#include "translate/trnlayer_stmt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

#include "frontend/asm.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/mode.h"
#include "translate/trnlayer.h"
#include "translate/trnlayer_decl.h"
#include "translate/trnlayer_expr.h"
#include "translate/trnvzk.h"

// ---- State ---------------------------------------------------------------------------------------

sym_t *s_current_function = nullptr;
// Set from trn_begin_function until trnFunction, while sInFunctionBodyFlag is set only from
// trn_begin_function_body on. In the gap between the two, trn_declare_sym takes a declaration for
// a parameter.
int sInFunctionFlag = 0;
int sInFunctionBodyFlag = 0;
int sInPrototypeFlag = 0;
int sCurParamNumber = 0;
sym_list_t *s_param_list = nullptr;
int s_param_frame_size = 0;
int s_stack_frame_size = 0;
sym_t *sReturnLabel = nullptr;
type_t *sReturnType = nullptr;
// s_process_function adds an entry at each accepted function declaration, so a function declared
// twice is listed twice; work done over these lists must stand being repeated.
sym_list_t *sStaticFunctionList = nullptr;
sym_list_t *sNonStaticFunctionList = nullptr;

// Labels named by a goto or by assembly but not yet defined. A definition unlinks its entry, and
// what is left at the end of the function is posted as undefined.
static sym_list_t *sLabelForwardReferenceList = nullptr;
// Kept apart from the continue targets because a switch pushes a break target alone: a continue
// inside a switch still reaches the enclosing loop.
static sym_list_t *sBreakStack = nullptr;
static sym_list_t *sContinueStack = nullptr;
// Linked through switch_t::next, which is the enclosing switch.
static switch_t *sSwitchStack = nullptr;
// The case values of each switch on that stack, innermost last: a switch of thousands of cases
// would search its list once per case.
static std::vector<std::unordered_set<int32_t>> s_case_values;

// Every switch record made: they live until the program ends, after their trees are freed.
struct switch_record_t {
  switch_t *rec;
  switch_record_t *next;
};
static switch_record_t *s_switch_records = nullptr;

// Trees and statements that a construct drops (constant or erroneous conditions, refused
// values): like every record of translation they live until the program ends.
struct dropped_t {
  pcodell_t *tree;
  stmt_t *list;
  dropped_t *next;
};
static dropped_t *s_dropped = nullptr;

// Runs on across functions, which keeps the internal label names of a whole module distinct.
static int s_label_counter = 0;
// Shared by all calls of sGetInternalLabelName: the next call overwrites the name, so a caller
// that needs it for longer copies it.
static char s_label_name[256];
static int s_temporary_counter = 0;

// Every frame (parameters, saved frame pointer, locals) must fit the indexed addressing range.
constexpr int MAX_FRAME_SIZE = 96;

// ---- Small helpers -------------------------------------------------------------------------------

static void *s_alloc(size_t size) {
  // The zero fill matters: trnDefaultStatement takes a null default_lbl to mean that no default
  // was seen, and the case list starts out empty.
  return checked_calloc(1, size);
}

void s_push_sym(sym_list_t **list, sym_t *sym) {
  sym_list_t *node = static_cast<sym_list_t *>(s_alloc(sizeof(sym_list_t)));
  node->sym = sym;
  node->next = *list;
  *list = node;
}

// Takes the address of a link, not of a node, so it can unlink from the middle of a list as well
// as from its head. Only the node is freed; the symbol is not owned by the list.
static void s_pop_sym(sym_list_t **list) {
  sym_list_t *node = *list;
  VRC_ASSERT(node != nullptr);
  *list = node->next;
  std::free(node);
}

static void s_free_sym_list(sym_list_t **list) {
  while (*list != nullptr) s_pop_sym(list);
}

// Unlinks the entry of that name; 1 when there was one.
static int s_remove_forward_reference(const char *name) {
  // p walks the links themselves, so the entry found is removed without keeping track of its
  // predecessor.
  for (sym_list_t **p = &sLabelForwardReferenceList; *p != nullptr; p = &(*p)->next) {
    if (std::strcmp((*p)->sym->name, name) == 0) {
      s_pop_sym(p);
      return 1;
    }
  }
  return 0;
}

// Keeps the tree reachable without freeing it. Callers count on that: several read the constant of
// a condition after they have dropped it.
static void s_drop(pcodell_t *tree, stmt_t *list = nullptr) {
  if (tree == nullptr && list == nullptr) return;
  dropped_t *d = static_cast<dropped_t *>(s_alloc(sizeof(dropped_t)));
  d->tree = tree;
  d->list = list;
  d->next = s_dropped;
  s_dropped = d;
}

static sym_t *s_new_internal_label(const char *prefix) {
  return sym_create_label(sGetInternalLabelName(prefix));
}

static stmt_t *s_statement(pcodell_t *tree) { return stmtCreate(tree); }

static stmt_t *s_nop(long line, const char *file) { return s_statement(trnNop(line, file)); }

static stmt_t *s_goto(sym_t *lbl, long line, const char *file) {
  return s_statement(ll_jump_statement(lbl, line, file));
}

// A label that the lowering places itself: the label keeps its statement.
static stmt_t *s_place_label(sym_t *lbl, long line, const char *file) {
  stmt_t *s = s_statement(ll_label(lbl, line, file));
  // Records the label's own statement in the symbol, which trnLabel does not do for labels written
  // in the source.
  lbl->data.label.stmt = s;
  return s;
}

// Joins the lists in order; NULL parts are skipped.
static stmt_t *s_join(std::initializer_list<stmt_t *> parts) {
  // Gives NULL when all the parts are NULL. Callers pass the parts in braces, whose elements C++
  // evaluates from left to right, so labels and trees are also built in the order in which they
  // are listed.
  stmt_t *list = nullptr;
  for (stmt_t *part : parts) {
    if (part == nullptr) continue;
    list = list == nullptr ? part : stmtAppend(list, part);
  }
  return list;
}

static int s_is_scalar(const pcodell_t *p) { return is_type_scalar(pcodellType(p)); }

// A constant whose value is zero, whatever its type (a null pointer constant included).
static int s_is_constant_zero(const pcodell_t *p) {
  if (!is_pcodell_constant(p)) return 0;
  const const_t &c = p->data.expr.cnst;
  // Compared as a number and not by its bits, so a negative zero counts as zero too.
  if (c.code == CONST_FLOAT) return get_float_constant_value(c) == 0.0f;
  return get_unsigned_constant_value(c) == 0;
}

static int s_is_basic(const type_t *t, int base) {
  // The kind is tested first because data.basic has a meaning only for a basic type.
  return is_type_basic(t) && t->data.basic.base == base;
}
static int s_is_integer(const type_t *t) { return s_is_basic(t, BT_CHAR) || s_is_basic(t, BT_INT); }
static int s_is_arithmetic(const type_t *t) { return s_is_integer(t) || s_is_basic(t, BT_FLOAT); }
static int s_is_void(const type_t *t) { return s_is_basic(t, BT_VOID); }
static int s_is_struct_or_union(const type_t *t) {
  return is_type_sue(t) && t->data.sue.tag != nullptr &&
         (t->data.sue.tag->kind == STRUCT_TAG || t->data.sue.tag->kind == UNION_TAG);
}

// ---- Internal labels, break and continue targets --------------------------------------------------

const char *sGetInternalLabelName(const char *prefix) {
  // The 13 counts three underscores, "_lbl", five digits and the terminator. The strict comparison
  // leaves one byte to spare, so a six-digit counter still fits. Prefix "if" with the counter at 7
  // gives "___if_lbl00007".
  VRC_ASSERT(std::strlen(prefix) + 13 < sizeof s_label_name);
  std::snprintf(s_label_name, sizeof s_label_name, "___%s_lbl%05d", prefix, s_label_counter++);
  return s_label_name;
}

// A reserved name, as the internal labels have, for an object the translation makes.
static std::string s_temporary_name() {
  char name[32];
  std::snprintf(name, sizeof name, "___tmp%05d", s_temporary_counter++);
  return name;
}

// Must be called inside a function body, since the object is an automatic one. It works on a copy
// of the type, so that clearing const (the temporary has to be assignable) and volatile and moving
// it to RAM leave the caller's type alone.
sym_t *trn_declare_temporary(const type_t *type, long line, const char *file) {
  VRC_ASSERT(sInFunctionBodyFlag);
  type_t *T = type_copy(type);
  T->is_const = T->is_volatile = 0;
  T->location = RAM_LOC;
  std::string name = s_temporary_name();
  sym_t *sym = trn_declare_sym(name.c_str(), T, AUTO, 0, 0, line, file);
  VRC_ASSERT(sym != nullptr);
  trnProcessInitializers(sym, nullptr);
  return sym;
}

void sPushBreakTarget(sym_t *label) { s_push_sym(&sBreakStack, label); }
void sPushContinueTarget(sym_t *label) { s_push_sym(&sContinueStack, label); }
void sPopBreakTarget() { s_pop_sym(&sBreakStack); }
void sPopContinueTarget() { s_pop_sym(&sContinueStack); }

// ---- Functions -----------------------------------------------------------------------------------

sym_t *trn_begin_function(const char *name, long line, const char *file) {
  // Functions do not nest: trnFunction has to clear the current function before the next one
  // begins. The name must have been declared already, as the lookup below asserts.
  VRC_ASSERT(s_current_function == nullptr);
  sCurParamNumber = 0;
  // This mode gives parameters their offsets while they are declared, so the sizes must be zero
  // before the first one. The extended mode does its counting in trn_begin_function_body.
  if constexpr (!vrc_extended_mode) s_param_frame_size = s_stack_frame_size = 0;
  sInFunctionFlag = 1;
  sReturnLabel = s_new_internal_label("return");
  s_current_function = sym_lookup_sym(name, 0);
  VRC_ASSERT(s_current_function != nullptr);
  if (!is_type_function(s_current_function->data.var.type)) {
    // The definition's declaration was refused with its message, leaving the name to an object:
    // the body is still checked, against a function that stands in for it.
    VRC_ASSERT(get_error_count() > 0);
    s_current_function = sym_create_symbol(name, type_copy(void_function_type), INTERNAL_LINKAGE, STATIC);
  }
  // A second body is reported, yet its translation goes on so that its own errors are found too.
  // The flag also tells sPostProcessNonStaticFunctions which functions this module defines.
  if (s_current_function->data.var.flags & SYM_BODY_SEEN)
    post_error(1504, name);
  else
    s_current_function->data.var.flags |= SYM_BODY_SEEN;
  VRC_ASSERT(is_type_function(s_current_function->data.var.type));
  // The return type outlives trnFunction and is released only when the next function begins or the
  // state is reset.
  type_free(sReturnType);
  sReturnType = type_function_return_type(s_current_function->data.var.type);
  trn_check_illegal_tag_reference(sReturnType);  // its value needs the size
  VRC_ASSERT(sLabelForwardReferenceList == nullptr);
  return s_current_function;
}

// The last parameter declared heads the list: it gets offset 0, the first parameter the highest.
// The non-extended program gave the parameters their offsets as they were declared.
void trn_begin_function_body() {
  // From here on trn_declare_sym treats declarations as locals, so the parameters must all have
  // been declared.
  sInFunctionBodyFlag = 1;
  if constexpr (!vrc_extended_mode) {
    // The parameters have their offsets; a return value over 4 bytes is written over them.
    const int returned = static_cast<int>(ll_sizeof_type(sReturnType));
    // Example: 3 bytes of parameters and an 8-byte return value raise the size to 8, while 10
    // bytes of parameters stay at 10.
    if (returned > 4 && returned > s_param_frame_size) s_param_frame_size = returned;
    s_stack_frame_size = 0;
    return;
  }
  s_param_frame_size = 0;
  // Example: for f(int a, char b) with a 2-byte int, b gets offset 0, a gets offset 1 and the
  // frame size becomes 3.
  for (sym_list_t *p = s_param_list; p != nullptr; p = p->next) {
    p->sym->data.var.offset = s_param_frame_size;
    s_param_frame_size += static_cast<int>(ll_sizeof_type(p->sym->data.var.type));
    if (s_param_frame_size > MAX_FRAME_SIZE) post_error(1300);
  }
  // The next function's parameters must start from an empty list, or the old ones would be given
  // offsets again.
  s_free_sym_list(&s_param_list);
  s_stack_frame_size = 0;
}

// Locals lie above the parameters and the saved frame pointer; slots are never reused.
void s_allocate_auto_local(sym_t *sym) {
  if constexpr (!vrc_extended_mode) {
    // Locals are counted from 0 in a frame of their own here, with a separate limit, and the
    // parameter size plays no part.
    sym->data.var.offset = s_stack_frame_size;
    s_stack_frame_size += static_cast<int>(ll_sizeof_type(sym->data.var.type));
    if (s_stack_frame_size > MAX_LOCAL_FRAME_SIZE) post_error(1300);
    return;
  }
  int fp = ll_get_frame_pointer_size();
  // Example: with 3 bytes of parameters and a frame pointer of 2 bytes, an int local of 2 bytes
  // gets offset 5 and a char after it gets 7. The parameter size must therefore be final before
  // the first local is allocated.
  sym->data.var.offset = s_param_frame_size + s_stack_frame_size + fp;
  s_stack_frame_size += static_cast<int>(ll_sizeof_type(sym->data.var.type));
  if (s_param_frame_size + s_stack_frame_size + fp > MAX_FRAME_SIZE) post_error(1300);
}

stmt_t *trnFunction(sym_t *fsym, stmt_t *params, stmt_t *body, long line, const char *file,
                    long end_line, const char *end_file) {
  // Return statements jump to this label, which s_join puts after the body and before the
  // function's end.
  stmt_t *ret = s_place_label(sReturnLabel, end_line, end_file);
  // Built only now, although it heads the list: the local frame size has been growing while the
  // body was translated.
  stmt_t *begin =
      s_statement(ll_function_begin(fsym, s_param_frame_size, s_stack_frame_size, line, file));
  sInFunctionFlag = 0;
  sInFunctionBodyFlag = 0;
  stmt_t *end = s_statement(
      ll_function_end(fsym, s_param_frame_size, s_stack_frame_size, end_line, end_file));
  stmt_t *list = s_join({begin, params, body, ret, end});
  // The whole body has been seen, so an entry still here is a label that was used but never
  // defined.
  for (sym_list_t *p = sLabelForwardReferenceList; p != nullptr; p = p->next)
    post_error(1111, p->sym->name, fsym->name);
  s_free_sym_list(&sLabelForwardReferenceList);
  s_current_function = nullptr;
  return list;
}

int trnInFunction() { return sInFunctionFlag; }
int trnInFunctionBody() { return sInFunctionBodyFlag; }

// ---- Declarations --------------------------------------------------------------------------------

// 1 when the declaration must be refused (static parameters of a function pointer).
static int s_process_function(sym_t *sym, long line, const char *file) {
  type_t *type = sym->data.var.type;
  // A result of 1 makes trn_declare_sym refuse the declaration in the non-extended mode; the
  // extended mode never refuses here.
  if (!is_type_function(type)) return vrc_extended_mode ? 0 : s_refuse_static_params_of_pointer(type, sym->name);
  s_push_sym(sym->data.var.linkage == INTERNAL_LINKAGE ? &sStaticFunctionList
                                                       : &sNonStaticFunctionList,
             sym);
  if constexpr (vrc_extended_mode) return 0;
  int number = 0;
  // Gives each static or overlay parameter an alias symbol, numbered by its position from 0. An
  // alias that is already set is kept, so the parameter does not get a second one.
  for (param_t *p = type->data.func.params; p != nullptr; p = p->next, ++number) {
    if (p->sclass == AUTO) continue;
    VRC_ASSERT(p->sclass == STATIC || p->sclass == OVERLAY);
    if (p->alias == nullptr) p->alias = s_declare_param_alias(sym, p->type, p->sclass, number, line, file);
  }
  return 0;
}

// Returns the symbol, or NULL when the declaration is refused. The type is stored in the symbol as
// it is and may be changed on the way, so a caller that still needs its own must pass a copy, as
// trn_declare_temporary does.
sym_t *trn_declare_sym(const char *name, type_t *type, int sclass, int prototype, int param,
                       long line, const char *file) {
  // P marks a parameter of the definition being read, or one the caller says is a parameter; F
  // marks file scope, outside functions and prototypes. The checks below depend on this pair.
  int P = (sInFunctionFlag && !sInFunctionBodyFlag) || param;
  int F = !sInFunctionFlag && !prototype;
  VRC_ASSERT(name != nullptr && type != nullptr);

  if (P) type = s_adjust_parameter_type(type);
  sclass = s_process_sclass(name, sclass, type, F, P || prototype, prototype);
  // Automatic objects get the far range in the extended mode. An explicit near range is reported
  // only for a prototype's parameter and overwritten in either case.
  if (vrc_extended_mode && sclass == AUTO) {
    if (type->range == NEAR_RANGE && prototype) post_error(2102, name);
    type->range = FAR_RANGE;
  }

  sym_t *previous = sym_lookup_sym(name, 0);
  // A linkage of 0 means none. Such a name always gets a new symbol below, even when a previous
  // one was found and the redeclaration check let it pass.
  int linkage = s_determine_linkage(previous, sclass, type, F);
  if (previous != nullptr && s_check_redeclaration(name, previous, linkage)) return nullptr;
  if (previous == nullptr && linkage != 0) s_process_implicit_redeclaration(name, type);

  if (std::strcmp(name, "main") == 0 && is_type_function(type) && linkage != INTERNAL_LINKAGE &&
      !are_types_compatible(type, void_function_type, 1))
    post_error(1157);

  sym_t *sym;
  if (previous != nullptr && linkage != 0) {
    // Runs while the previous symbol still holds its earlier type, so it must stay ahead of the
    // assignments below.
    s_process_redeclaration(previous, type);
    // The symbol is reused, so trees that already refer to it see the new type, storage class and
    // linkage.
    sym = previous;
    sym->data.var.type = type;
    sym->data.var.sclass = sclass;
    sym->data.var.linkage = linkage;
    if (sclass != EXTERN) sym_declare_symbol(sym, 0, line, file);
  } else {
    sym = sym_create_symbol(name, type, linkage, sclass);
    // The non-extended program declares a prototype's parameters in the prototype's scope.
    if (!prototype || !vrc_extended_mode) sym_declare_symbol(sym, 0, line, file);
  }

  // A refusal from here on comes after the symbol was entered, so a NULL result does not mean that
  // the name is undeclared.
  if (s_process_declaration(sym, sym->data.var.type, P || prototype, F)) return nullptr;
  if (s_process_function(sym, line, file) && !vrc_extended_mode) return nullptr;
  if ((P || prototype) && s_process_parameter(sym, prototype, line, file)) return nullptr;
  return sym;
}

stmt_t *trnDeclareType(type_t *type, long line, const char *file) {
  // Skips the derived levels down to the first struct, union or enum, which must end the type
  // chain when its tag has a type. A type declaration yields no statement, hence the NULL result.
  for (const type_t *t = type; t != nullptr; t = t->next) {
    if (!is_type_sue(t)) continue;
    if (t->data.sue.tag != nullptr && t->data.sue.tag->type != nullptr)
      VRC_ASSERT(t->next == nullptr);
    break;
  }
  return nullptr;
}

// The aliases of functions this module declares but does not define are allocated by the
// module that defines them.
static void sPostProcessNonStaticFunctions() {
  // Has to wait for the end of the module, because a body may follow a declaration at any
  // distance. Setting EXTERN again for a function listed twice changes nothing.
  for (sym_list_t *f = sNonStaticFunctionList; f != nullptr; f = f->next) {
    const sym_t *fn = f->sym;
    if (fn->data.var.flags & SYM_BODY_SEEN) continue;
    for (param_t *p = fn->data.var.type->data.func.params; p != nullptr; p = p->next) {
      if (p->sclass != STATIC && p->sclass != OVERLAY) continue;
      VRC_ASSERT(p->alias != nullptr);
      p->alias->data.var.sclass = EXTERN;
    }
  }
}

stmt_t *trnPostProcess(stmt_t *list) {
  // The function lists are gone through only after the last definition has been read. The string
  // literals go to the end of the list, and the result is NULL when there is neither code nor a
  // literal.
  sPostProcessInterruptList();
  sPostProcessStaticFunctions();
  if constexpr (!vrc_extended_mode) sPostProcessNonStaticFunctions();
  stmt_t *strings = sPostProcessStringLiteralTable();
  if (strings != nullptr) list = list != nullptr ? stmtAppend(list, strings) : strings;
  return list;
}

// ---- If ------------------------------------------------------------------------------------------

stmt_t *trnIfStatement(pcodell_t *cond, stmt_t *then_part, long line, const char *file) {
  // The name is made in every case so that numbering does not depend on the condition; with a
  // constant false condition the label is reached through goto and made by it.
  std::string name = sGetInternalLabelName("if");
  if (!s_is_scalar(cond)) {
    post_error(1117);
    s_drop(cond);
    return then_part;
  }
  if (is_pcodell_constant(cond)) {
    s_drop(cond);
    // The dropped condition can still be read here. When it is true the then part stands alone,
    // without test or label.
    if (!s_is_constant_zero(cond)) return then_part;
    // The then part stays in the list behind a jump, so a label inside it can still be the target
    // of a goto. trnJumpStatement makes the label and its forward entry, and trnLabel then finds
    // both and removes the entry.
    return s_join({trnJumpStatement(name.c_str(), line, file), then_part,
                   trnLabel(name.c_str(), s_nop(line, file), line, file)});
  }
  sym_t *lbl = sym_create_label(name.c_str());
  // The test is negated so that the then part is reached by falling through: "if (x) s;" becomes
  // "if !x goto lbl; s; lbl:".
  pcodell_t *test = trnTest(trnLogicalNot(cond, line, file), line, file);
  return s_join({s_statement(ll_if_statement(test, lbl, line, file)), then_part,
                 s_place_label(lbl, line, file), s_nop(line, file)});
}

stmt_t *trnIfElseStatement(pcodell_t *cond, stmt_t *then_part, stmt_t *else_part, long line,
                           const char *file, long else_line, const char *else_file) {
  // Both labels are made before any check, so that later label numbers do not depend on the kind
  // of condition.
  sym_t *if_lbl = s_new_internal_label("if");
  sym_t *else_lbl = s_new_internal_label("else");
  if (!s_is_scalar(cond)) {
    post_error(1117);
    s_drop(cond, else_part);
    return then_part;
  }
  if (!is_pcodell_constant(cond)) {
    // The jump over the else part belongs to the end of the then part.
    long goto_line = else_line;
    if (else_line > line && file != nullptr && else_file != nullptr &&
        std::strcmp(file, else_file) == 0)
      goto_line = else_line - 1;
    pcodell_t *test = trnTest(trnLogicalNot(cond, line, file), line, file);
    return s_join({s_statement(ll_if_statement(test, else_lbl, line, file)), then_part,
                   s_goto(if_lbl, goto_line, else_file), s_place_label(else_lbl, else_line, else_file),
                   else_part, s_place_label(if_lbl, else_line, else_file)});
  }
  s_drop(cond);
  // With a constant condition both parts are still kept and jumps pass over the one not chosen,
  // since labels in it may be used from outside.
  if (s_is_constant_zero(cond)) {
    post_error(2055);
    return s_join({s_goto(else_lbl, line, file), then_part, s_goto(if_lbl, else_line, else_file),
                   s_place_label(else_lbl, else_line, else_file), else_part,
                   s_place_label(if_lbl, else_line, else_file)});
  }
  // Nothing jumps to the else label in this case, so it is not placed.
  post_error(2056);
  return s_join({then_part, s_goto(if_lbl, else_line, else_file), else_part,
                 s_place_label(if_lbl, else_line, else_file)});
}

// ---- Loops ---------------------------------------------------------------------------------------

void trnEnterLoopStatement(const char *prefix, sym_t **continue_lbl, sym_t **break_lbl) {
  *continue_lbl = s_new_internal_label(prefix);
  *break_lbl = s_new_internal_label(prefix);
  // The two pushes are undone by s_leave_loop, so each entry into a loop must be matched by one of
  // the loop builders below.
  sPushBreakTarget(*break_lbl);
  sPushContinueTarget(*continue_lbl);
}

static void s_leave_loop(sym_t *continue_lbl, sym_t *break_lbl) {
  VRC_ASSERT(continue_lbl != nullptr && break_lbl != nullptr);
  sPopBreakTarget();
  sPopContinueTarget();
}

// The statement for a test that jumps to lbl when true: nothing to do, always, or I_IF.
static stmt_t *s_conditional_jump(pcodell_t *test, sym_t *lbl, long line, const char *file) {
  if (!is_pcodell_constant(test)) return s_statement(ll_if_statement(test, lbl, line, file));
  s_drop(test);
  if (s_is_constant_zero(test)) return s_nop(line, file);
  return s_goto(lbl, line, file);
}

stmt_t *trnWhileStatement(pcodell_t *cond, stmt_t *body, sym_t *continue_lbl, sym_t *break_lbl,
                          long line, const char *file) {
  // Done before the condition is checked, so that the stacks are also balanced when the loop is
  // refused and its bare body returned.
  s_leave_loop(continue_lbl, break_lbl);
  if (!s_is_scalar(cond)) {
    post_error(1118);
    s_drop(cond);
    return body;
  }
  // The continue label stands before the test, so a continue evaluates the condition again. The
  // negated test jumps out to the break label.
  pcodell_t *test = trnTest(trnLogicalNot(cond, line, file), line, file);
  return s_join({s_place_label(continue_lbl, line, file),
                 s_conditional_jump(test, break_lbl, line, file), body,
                 s_goto(continue_lbl, line, file), s_place_label(break_lbl, line, file)});
}

stmt_t *trnDoWhileStatement(pcodell_t *cond, stmt_t *body, sym_t *continue_lbl,
                            sym_t *break_lbl, long line, const char *file) {
  s_leave_loop(continue_lbl, break_lbl);
  if (!s_is_scalar(cond)) {
    post_error(1119);
    s_drop(cond);
    return body;
  }
  // This label is needed besides the continue label: the loop goes back to the top of the body,
  // whereas continue must go to the test at its end.
  sym_t *do_lbl = s_new_internal_label("do");
  // Not negated, unlike in the other loops: a true condition jumps backwards and a false one falls
  // out at the break label.
  pcodell_t *test = trnTest(cond, line, file);
  return s_join({s_place_label(do_lbl, line, file), body, s_place_label(continue_lbl, line, file),
                 s_conditional_jump(test, do_lbl, line, file),
                 s_place_label(break_lbl, line, file)});
}

stmt_t *trnForStatement(pcodell_t *init, pcodell_t *cond, pcodell_t *incr, stmt_t *body,
                        sym_t *continue_lbl, sym_t *break_lbl, long line, const char *file) {
  s_leave_loop(continue_lbl, break_lbl);
  // A missing condition counts as true and from here on takes the path of a constant one.
  if (cond == nullptr) cond = trnConstant(CONST_S8, 1, line, file);
  if (!s_is_scalar(cond)) {
    post_error(1120);
    s_drop(cond);
    s_drop(init);
    s_drop(incr);
    return body;
  }
  sym_t *for_lbl = s_new_internal_label("for");
  stmt_t *test = nullptr;
  // A constant true condition leaves test NULL, which s_join skips, so the loop has no test at
  // all. A constant zero becomes a plain jump to the break label.
  if (!is_pcodell_constant(cond))
    test = s_statement(
        ll_if_statement(trnTest(trnLogicalNot(cond, line, file), line, file), break_lbl, line, file));
  else if (s_is_constant_zero(cond))
    test = s_goto(break_lbl, line, file);
  // A condition that is not constant now belongs to the test tree and must not be dropped as well.
  if (is_pcodell_constant(cond)) s_drop(cond);
  // The continue label stands before the increment, so that a continue still performs it before
  // the jump back to the test.
  return s_join({s_statement(init != nullptr ? init : trnNop(line, file)),
                 s_place_label(for_lbl, line, file), test, body,
                 s_place_label(continue_lbl, line, file),
                 incr != nullptr ? s_statement(incr) : nullptr, s_goto(for_lbl, line, file),
                 s_place_label(break_lbl, line, file)});
}

stmt_t *trnBreakStatement(long line, const char *file) {
  if (sBreakStack == nullptr) {
    post_error(1125);
    // An empty statement takes the place of the refused one, so the caller still gets a list that
    // is not NULL.
    return s_nop(line, file);
  }
  return s_goto(sBreakStack->sym, line, file);
}

stmt_t *trnContinueStatement(long line, const char *file) {
  if (sContinueStack == nullptr) {
    post_error(1126);
    return s_nop(line, file);
  }
  return s_goto(sContinueStack->sym, line, file);
}

// ---- Switch --------------------------------------------------------------------------------------

pcodell_t *trnSwitchStatementBegin(pcodell_t *ctl, long line, const char *file) {
  // Must run before the body is translated, because case and default attach to the innermost
  // record. The record stack, s_case_values and the break target grow together here and shrink
  // together in trnSwitchStatementEnd.
  switch_t *sw = static_cast<switch_t *>(s_alloc(sizeof(switch_t)));
  switch_record_t *kept = static_cast<switch_record_t *>(s_alloc(sizeof(switch_record_t)));
  kept->rec = sw;
  kept->next = s_switch_records;
  s_switch_records = kept;
  sw->next = sSwitchStack;
  sSwitchStack = sw;
  s_case_values.emplace_back();
  if (!s_is_integer(pcodellType(ctl))) {
    post_error(1112);
    s_drop(ctl);
    // The substitute gives the switch an integer type, so the case values in its body can still be
    // converted and checked.
    ctl = ll_new_signed_const(0, line, file);
  }
  // Promoted before the type is copied, so that case values are converted to the type the
  // comparison is made in. The caller must hand the returned tree, not its own, to
  // trnSwitchStatementEnd.
  ctl = trn_integer_promotion(ctl, line, file);
  sw->exit_lbl = s_new_internal_label("switchexit");
  sw->type = type_copy(pcodellType(ctl));
  sPushBreakTarget(sw->exit_lbl);
  return ctl;
}

stmt_t *trnCaseStatement(pcodell_t *value, stmt_t *stmts, long line, const char *file) {
  // Each refusal in this function returns the statements without a label, so the code under the
  // case is still translated.
  if (!s_is_integer(pcodellType(value)) || !is_pcodell_constant(value)) {
    post_error(1113);
    s_drop(value);
    return stmts;
  }
  switch_t *sw = sSwitchStack;
  if (sw == nullptr) {
    post_error(1114);
    s_drop(value);
    return stmts;
  }
  // Converting first makes duplicates show up as the switch sees them: for an unsigned char
  // control, case 257 becomes 1 and clashes with case 1.
  pcodell_t *converted = trnCast(value, sw->type, line, file);
  s_drop(converted);  // only its value is kept
  const const_t &c = converted->data.expr.cnst;
  // Values are kept as 32-bit patterns: an unsigned long 4294967295 is stored as -1, and both the
  // duplicate message and the label name show it that way.
  int32_t v = pcodellType(converted)->is_signed ? get_signed_constant_value(c)
                                                : static_cast<int32_t>(get_unsigned_constant_value(c));
  // insert reports false in second when the value is already there, so one call both tests and
  // records it.
  if (!s_case_values.back().insert(v).second) {
    post_error(1515, static_cast<long>(v));
    return stmts;
  }
  std::string prefix = "case_" + std::to_string(static_cast<long>(v));
  case_item_t *item = static_cast<case_item_t *>(s_alloc(sizeof(case_item_t)));
  item->value = v;
  item->lbl = s_new_internal_label(prefix.c_str());
  // Added at the head, so the list holds the cases in reverse source order.
  item->next = sw->cases;
  sw->cases = item;
  return s_join({s_place_label(item->lbl, line, file), stmts});
}

stmt_t *trnDefaultStatement(stmt_t *stmts, long line, const char *file) {
  switch_t *sw = sSwitchStack;
  if (sw == nullptr) {
    post_error(1159);
    return stmts;
  }
  if (sw->default_lbl != nullptr) {
    post_error(1115);
    return stmts;
  }
  // The label is placed where the default stands in the body, so control can fall into it from the
  // case before and on into the next one.
  sw->default_lbl = s_new_internal_label("default");
  return s_join({s_place_label(sw->default_lbl, line, file), stmts});
}

stmt_t *trnSwitchStatementEnd(pcodell_t *ctl, stmt_t *body, long line, const char *file) {
  switch_t *sw = sSwitchStack;
  VRC_ASSERT(sw != nullptr);
  // Built after the body, when the record holds all its cases and the default. The dispatch comes
  // first in the list, and the exit label last is where break goes.
  stmt_t *list = s_join({s_statement(ll_switch_statement(ctl, sw, line, file)), body,
                         s_place_label(sw->exit_lbl, line, file)});
  sSwitchStack = sw->next;
  s_case_values.pop_back();
  sPopBreakTarget();
  return list;
}

// ---- Goto and labels -----------------------------------------------------------------------------

stmt_t *trnJumpStatement(const char *name, long line, const char *file) {
  sym_t *lbl = sym_lookup_label(name);
  if (lbl == nullptr) {
    lbl = sym_create_label(name);
    // Only a label made here is pending. One that was found either has its entry already or has
    // been defined, as for a backward goto.
    s_push_sym(&sLabelForwardReferenceList, lbl);
  }
  stmt_t *s = s_goto(lbl, line, file);
  // Each goto overwrites this, so the field names the last jump translated, whereas s_place_label
  // stores the label's own statement.
  lbl->data.label.stmt = s;
  return s;
}

stmt_t *trnLabel(const char *name, stmt_t *stmts, long line, const char *file) {
  sym_t *lbl = sym_lookup_label(name);
  int existed = lbl != nullptr;
  if (!existed) lbl = sym_create_label(name);
  // A label that existed without a pending entry was defined before, hence the duplicate message.
  // One that existed with an entry had only been used so far. The removal is tried first in every
  // case, so the entry never outlives the definition.
  if (!s_remove_forward_reference(name) && existed) post_error(1512, name);
  return s_join({s_statement(ll_label(lbl, line, file)), stmts});
}

// ---- Return --------------------------------------------------------------------------------------

// Pointed-to types that agree in qualifiers, space and range.
static int s_same_qualification(const type_t *a, const type_t *b) {
  // Applied when one side points to void: a const char * value does not pass silently as a void *
  // result, because const differs.
  return a->is_const == b->is_const && a->is_volatile == b->is_volatile &&
         a->location == b->location && a->range == b->range;
}

static int s_return_value_accepted(const type_t *R, const pcodell_t *value) {
  const type_t *V = pcodellType(value);
  if (s_is_arithmetic(R) && s_is_arithmetic(V)) return 1;
  if (s_is_struct_or_union(R) && s_is_struct_or_union(V)) return are_types_compatible(R, V, 0);
  if (is_type_pointer(R) && is_type_pointer(V)) {
    if (are_types_compatible(R->next, V->next, 0)) return 1;
    if ((s_is_void(R->next) || s_is_void(V->next)) && s_same_qualification(R->next, V->next))
      return 1;
  }
  // What is left is the null pointer constant: an integer constant zero for a pointer result.
  return is_type_pointer(R) && s_is_integer(V) && s_is_constant_zero(value);
}

stmt_t *trnReturnStatement(pcodell_t *value, long line, const char *file) {
  const type_t *R = sReturnType;
  if (value == nullptr) {
    if (!s_is_void(R)) post_error(2053);
    return s_goto(sReturnLabel, line, file);
  }
  // The dropped value is not put in the list, so its expression is not evaluated; only the jump to
  // the return label remains.
  if (s_is_void(R)) {
    post_error(2052);
    s_drop(value);
    return s_goto(sReturnLabel, line, file);
  }
  if (!s_return_value_accepted(R, value)) {
    // A mismatch between scalars is reported and then converted anyway, for instance an int
    // variable returned as a pointer. With a struct on either side there is no conversion, so the
    // value is dropped.
    if (!is_type_scalar(R) || !s_is_scalar(value)) {
      post_error(1116);
      s_drop(value);
      return s_goto(sReturnLabel, line, file);
    }
    post_error(2054);
  }
  // Accepted scalars are converted as well, for instance a char value in a function returning int.
  // Structs and unions pass through unchanged.
  if (is_type_scalar(R)) value = trnCast(value, sReturnType, line, file);
#if VRC_NONEXTENDED
  return s_statement(ll_return_statement(value, sReturnLabel, line, file));
#else
  // The parameter frame size is final by now, since trn_begin_function_body computed it before the
  // first statement of the body.
  return s_statement(ll_return_statement(value, s_param_frame_size, sReturnLabel, line, file));
#endif
}

// ---- Blocks, assembly, small trees ---------------------------------------------------------------

stmt_t *trnCompoundStatement(stmt_t *stmts, stmt_t *decls) { return s_join({decls, stmts}); }

// Names in in-line assembly are variables when declared, else labels of the function, which
// may be defined later (in C or in assembly).
stmt_t *trnAssembly(hinst_t *items) {
  if (s_current_function != nullptr) s_current_function->data.var.flags |= SYM_HAS_ASM;
  for (hinst_t *item = items; item != nullptr; item = item->next) {
    if (item->type == INST_HINST) {
      for (asm_operand_t *op = item->operands; op != nullptr; op = op->next) {
        if (op->name == nullptr) continue;
        // Variables win over labels of the same name. An unknown name becomes a pending label, so
        // a misspelt variable shows up as an undefined label at the end of the function.
        sym_t *sym = sym_lookup_sym(op->name, 0);
        if (sym == nullptr) sym = sym_lookup_label(op->name);
        if (sym == nullptr) {
          sym = sym_create_label(op->name);
          s_push_sym(&sLabelForwardReferenceList, sym);
        }
        op->sym = sym;
      }
    } else {
      VRC_ASSERT(item->type == LABEL_HINST);
      sym_t *lbl = sym_lookup_label(item->name);
      if (lbl == nullptr) lbl = sym_create_label(item->name);
      // A label defined in assembly also settles an earlier C goto to it, just as trnLabel does
      // for labels in C.
      s_remove_forward_reference(item->name);
      item->sym = lbl;
    }
  }
  return s_statement(ll_assembly(items));
}

pcodell_t *trnNop(long line, const char *file) { return ll_nop_statement(line, file); }

pcodell_t *trnRight(pcodell_t *a, pcodell_t *b, long line, const char *file) {
  pcodell_t *p = ll_right(a, b, line, file);
  // The result has the type of the right operand, copied because the new tree owns its type while
  // b keeps its own.
  pcodell_own_type(p, type_copy(pcodellType(b)));
  return p;
}

pcodell_t *trnLeft(pcodell_t *a, pcodell_t *b, long line, const char *file) {
  pcodell_t *p = ll_left(a, b, line, file);
  // Here the left operand gives the type, so a's type is the one copied.
  pcodell_own_type(p, type_copy(pcodellType(a)));
  return p;
}

// ---- Tests ---------------------------------------------------------------------------------------

void trn_stmt_reset() {
  s_current_function = nullptr;
  sInFunctionFlag = sInFunctionBodyFlag = sInPrototypeFlag = 0;
  sCurParamNumber = 0;
  s_param_frame_size = s_stack_frame_size = 0;
  sReturnLabel = nullptr;
  type_free(sReturnType);
  sReturnType = nullptr;
  s_free_sym_list(&s_param_list);
  s_free_sym_list(&sStaticFunctionList);
  s_free_sym_list(&sNonStaticFunctionList);
  s_free_sym_list(&sLabelForwardReferenceList);
  s_free_sym_list(&sBreakStack);
  s_free_sym_list(&sContinueStack);
  // Only forgotten here: the records on this stack are also on s_switch_records and are freed
  // through it below.
  sSwitchStack = nullptr;
  s_case_values.clear();
  // Frees each switch record with its type and case items. Trees built earlier may still point to
  // these records, so they must not be used after a reset.
  while (switch_record_t *kept = s_switch_records) {
    s_switch_records = kept->next;
    switch_t *sw = kept->rec;
    type_free(sw->type);
    for (case_item_t *c = sw->cases; c != nullptr;) {
      case_item_t *next = c->next;
      std::free(c);
      c = next;
    }
    std::free(sw);
    std::free(kept);
  }
  // Starting again from 0 gives the next translation the same label and temporary names as a fresh
  // run.
  s_label_counter = 0;
  s_temporary_counter = 0;
}
