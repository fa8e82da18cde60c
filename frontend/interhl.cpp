/*
 * Turns what the grammar recognises into a tree of pcodehl_t nodes for expressions, statements and
 * declarations, and into typehl_t lists for declared types. The constructors take over the
 * strings, nodes and lists passed to them and return the root built so far; specifier lists passed
 * as const are copied. A node has two children, so constructs with more parts are nested. Typedefs
 * enter the current typedef scope while their declaration is being built. Subtrees that are thrown
 * away go through discard_ast, and drop_repeated_declaration compares written-out type keys to
 * discard an extern declaration that repeats an earlier one.
 */
#include "frontend/interhl.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/asm.h"
#include "frontend/cparse.h"
#include "frontend/cparse.tab.h"
#include "frontend/symtbl.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"

namespace {

pcodehl_t *nop(long line, const char *file) { return new_pcodehl(H_NOP, nullptr, nullptr, line, file); }

// An absent optional child becomes an H_NOP node, so a reader of the tree can test its opcode
// without a null check.
pcodehl_t *or_nop(pcodehl_t *node, long line, const char *file) {
  return node != nullptr ? node : nop(line, file);
}

pcodehl_t *unary(int opcode, pcodehl_t *operand, long line, const char *file) {
  return new_pcodehl(opcode, operand, nullptr, line, file);
}

pcodehl_t *binary(int opcode, pcodehl_t *a, pcodehl_t *b, long line, const char *file) {
  return new_pcodehl(opcode, a, b, line, file);
}

// One row of a constructor's token table. The second column is normally the node's opcode;
// member_access_expression stores its is_dot flag there instead.
struct op_row_t {
  int token;
  int opcode;
};

// The operator of `token` in `table`; a token outside the table is an internal error.
template <size_t N>
int opcode_of(const op_row_t (&table)[N], int token) {
  for (const op_row_t &row : table)
    if (row.token == token) return row.opcode;
  // The negated literal is false, so the assertion fails whenever the loop above found no row.
  VRC_ASSERT(!"operator token in the constructor's table");
  return H_NOP;
}

// Returns a heap copy, because the tag node that receives it holds a heap string when the source
// names the tag too.
char *made_up_tag_name() {
  char buffer[32];
  sym_get_fake_tag_name(buffer, sizeof buffer);
  return checked_strdup(buffer);
}

// The declarator's own nodes, then a copy of the specifiers; takes over `type`.
typehl_t *declared_type(typehl_t *type, const typehl_t *specifiers) {
  // A null `type` means the declarator added no nodes of its own. The specifiers are copied
  // because one list serves several declarators: in `int a, *b;` a gets D_INT, while b gets
  // D_POINTER followed by its own D_INT.
  if (type == nullptr) type = new_typehl();
  return typehl_join(type, typehl_copy(specifiers));
}

// Builds H_DECL(name, init) with the type in its data; `init` must be a node, H_NOP when there is
// no initializer. For a typedef, s_declare_typedef takes D_TYPEDEF out of `type` and stores a copy
// without struct or union members. The original list still goes into the H_DECL, so a definition
// inside the typedef is kept there.
pcodehl_t *declaration(pcodehl_t *name, typehl_t *type, pcodehl_t *init, long line,
                       const char *file) {
  if (s_is_decl_typedef(type)) {
    // The error text and s_declare_typedef both read the name, so the identifier is freed after
    // them.
    if (init->opcode != H_NOP) post_error(1220, name->data.name);
    s_declare_typedef(name->data.name, type);
    hl_free_ast(name);
    discard_ast(init);
    // A typedef declares no object: H_DECL(H_NOP) without an initializer.
    name = nop(line, file);
    init = nullptr;
  }
  pcodehl_t *decl = binary(H_DECL, name, init, line, file);
  decl->data.type = type;
  return decl;
}

}  // namespace

typehl_t *typehl_of(typenodehl_t *node) {
  typehl_t *list = new_typehl();
  typehl_append(list, node);
  return list;
}

// Moves the nodes of `from` to the end of `to`. They belong to `to` afterwards, so std::free
// releases the emptied header alone. A null `from` leaves `to` as it is.
typehl_t *typehl_join(typehl_t *to, typehl_t *from) {
  if (from == nullptr) return to;
  typehl_append(to, from->head);
  std::free(from);
  return to;
}

// ---- Expressions ------------------------------------------------------------------------------

pcodehl_t *identifier(char *name, long line, const char *file) {
  pcodehl_t *node = new_pcodehl(H_IDENT, nullptr, nullptr, line, file);
  node->data.name = name;
  return node;
}

pcodehl_t *constant_primary_expression(const_t constant, long line, const char *file) {
  pcodehl_t *node = new_pcodehl(H_CNST, nullptr, nullptr, line, file);
  node->data.cnst = constant;
  return node;
}

// `len` leaves out the closing NUL and is stored beside the bytes, so a literal with zero bytes
// inside keeps its full length.
pcodehl_t *string_literal_expression(char *bytes, long len, long line, const char *file) {
  pcodehl_t *node = new_pcodehl(H_STRING, nullptr, nullptr, line, file);
  node->data.str = bytes;
  node->data.len = len;
  return node;
}

pcodehl_t *index_expression(pcodehl_t *array, pcodehl_t *index, long line, const char *file) {
  return binary(H_INDEX, array, index, line, file);
}

// Marks a callee that is a plain identifier: `f(1)` sets is_callee on f, while a callee that is
// itself an expression, such as `(*p)(1)`, gets no mark. A call without arguments has H_NOP on the
// right.
pcodehl_t *call_expression(pcodehl_t *callee, pcodehl_t *args, long line, const char *file) {
  if (callee->opcode == H_IDENT) callee->data.is_callee = 1;
  return binary(H_CALL, callee, or_nop(args, line, file), line, file);
}

pcodehl_t *pre_increment_expression(pcodehl_t *operand, long line, const char *file) {
  return unary(H_PREINC, operand, line, file);
}
pcodehl_t *post_increment_expression(pcodehl_t *operand, long line, const char *file) {
  return unary(H_PSTINC, operand, line, file);
}
pcodehl_t *pre_decrement_expression(pcodehl_t *operand, long line, const char *file) {
  return unary(H_PREDEC, operand, line, file);
}
pcodehl_t *post_decrement_expression(pcodehl_t *operand, long line, const char *file) {
  return unary(H_PSTDEC, operand, line, file);
}

// For `p->x` the left child is p, the name is x and is_dot is 0; for `s.x` is_dot is 1.
pcodehl_t *member_access_expression(pcodehl_t *aggregate, char *member, int op, long line,
                                    const char *file) {
  static const op_row_t table[] = {{'.', 1}, {PTR_OP, 0}};
  pcodehl_t *node = unary(H_MEMBER, aggregate, line, file);
  node->data.is_dot = opcode_of(table, op);
  node->data.name = member;
  return node;
}

// Arguments form a chain nested to the right and ended by H_NOP: `f(a, b)` gives H_ARG(a, H_ARG(b,
// H_NOP)). To append, it walks to the last link, frees that link's H_NOP and puts the new link in
// its place. The walk reads last->right->opcode, so a link's right child must not be null.
pcodehl_t *argument_expression(pcodehl_t *list, pcodehl_t *arg, long line, const char *file) {
  pcodehl_t *item = binary(H_ARG, arg, nop(line, file), line, file);
  if (list == nullptr) return item;
  pcodehl_t *last = list;
  while (last->right->opcode == H_ARG) last = last->right;
  hl_free_ast(last->right);
  last->right = item;
  return list;
}

// The token alone doesn't fix the meaning: '&' is H_REF here and H_BAND in
// binary_bitwise_expression, so each constructor has its own table.
pcodehl_t *unary_expression(int op, pcodehl_t *operand, long line, const char *file) {
  static const op_row_t table[] = {{'&', H_REF},   {'*', H_INDIR}, {'+', H_PLUS},
                                   {'-', H_MINUS}, {'~', H_BNOT},  {'!', H_LNOT}};
  return unary(opcode_of(table, op), operand, line, file);
}

pcodehl_t *sizeof_expression_expression(pcodehl_t *operand, long line, const char *file) {
  return unary(H_SIZEOFEXPR, operand, line, file);
}

// The type is held in the node's data, not as a child; discard_ast therefore releases it
// separately, as it does for H_CAST.
pcodehl_t *sizeof_type_expression(typehl_t *type, long line, const char *file) {
  pcodehl_t *node = new_pcodehl(H_SIZEOFTYPE, nullptr, nullptr, line, file);
  node->data.type = type;
  return node;
}

pcodehl_t *explicit_cast_expression(typehl_t *type, pcodehl_t *operand, long line,
                                    const char *file) {
  pcodehl_t *node = unary(H_CAST, operand, line, file);
  node->data.type = type;
  return node;
}

pcodehl_t *multiplicative_expression(pcodehl_t *a, int op, pcodehl_t *b, long line,
                                     const char *file) {
  static const op_row_t table[] = {{'*', H_MUL}, {'/', H_DIV}, {'%', H_MOD}};
  return binary(opcode_of(table, op), a, b, line, file);
}

pcodehl_t *additive_expression(pcodehl_t *a, int op, pcodehl_t *b, long line, const char *file) {
  static const op_row_t table[] = {{'+', H_ADD}, {'-', H_SUB}};
  return binary(opcode_of(table, op), a, b, line, file);
}

pcodehl_t *shift_expression(pcodehl_t *a, int op, pcodehl_t *b, long line, const char *file) {
  static const op_row_t table[] = {{LEFT_OP, H_SHL}, {RIGHT_OP, H_SHR}};
  return binary(opcode_of(table, op), a, b, line, file);
}

pcodehl_t *comparison_expression(pcodehl_t *a, int op, pcodehl_t *b, long line, const char *file) {
  static const op_row_t table[] = {{'<', H_LT},    {'>', H_GT},    {LE_OP, H_LTE},
                                   {GE_OP, H_GTE}, {EQ_OP, H_EQ}, {NE_OP, H_NE}};
  return binary(opcode_of(table, op), a, b, line, file);
}

pcodehl_t *binary_bitwise_expression(pcodehl_t *a, int op, pcodehl_t *b, long line,
                                     const char *file) {
  static const op_row_t table[] = {{'&', H_BAND}, {'^', H_BXOR}, {'|', H_BOR}};
  return binary(opcode_of(table, op), a, b, line, file);
}

pcodehl_t *logical_expression(pcodehl_t *a, int op, pcodehl_t *b, long line, const char *file) {
  static const op_row_t table[] = {{AND_OP, H_LAND}, {OR_OP, H_LOR}};
  return binary(opcode_of(table, op), a, b, line, file);
}

// The third operand needs a second node: H_COND(cond, H_CONDSEP(yes, no)).
pcodehl_t *conditional_expression(pcodehl_t *cond, pcodehl_t *yes, pcodehl_t *no, long line,
                                  const char *file) {
  return binary(H_COND, cond, binary(H_CONDSEP, yes, no, line, file), line, file);
}

// Compound assignments keep opcodes of their own and aren't rewritten as an operation plus
// H_ASSIGN. The target therefore stands once in the tree, and `a[i++] += 2` holds a single
// increment.
pcodehl_t *assignment_expression(pcodehl_t *target, int op, pcodehl_t *value, long line,
                                 const char *file) {
  static const op_row_t table[] = {
      {'=', H_ASSIGN},         {MUL_ASSIGN, H_MULA},  {DIV_ASSIGN, H_DIVA},
      {MOD_ASSIGN, H_MODA},    {ADD_ASSIGN, H_ADDA},  {SUB_ASSIGN, H_SUBA},
      {LEFT_ASSIGN, H_SHLA},   {RIGHT_ASSIGN, H_SHRA}, {AND_ASSIGN, H_ANDA},
      {XOR_ASSIGN, H_XORA},    {OR_ASSIGN, H_ORA}};
  return binary(opcode_of(table, op), target, value, line, file);
}

pcodehl_t *comma_expression(pcodehl_t *a, pcodehl_t *b, long line, const char *file) {
  return binary(H_COMMA, a, b, line, file);
}

// Passes the tree through unchanged: nothing is folded or checked for constness at this point.
pcodehl_t *constant_expression(pcodehl_t *operand) { return operand; }

// ---- Statements -------------------------------------------------------------------------------

pcodehl_t *label_statement(char *name, pcodehl_t *statement, long line, const char *file) {
  pcodehl_t *node = unary(H_LABEL, statement, line, file);
  node->data.name = name;
  return node;
}

// The labelled statement is the right child, so stacked labels nest: `case 1: case 2: x;` gives
// H_CASE(1, H_CASE(2, x)).
pcodehl_t *case_label_statement(pcodehl_t *value, pcodehl_t *statement, long line,
                                const char *file) {
  return binary(H_CASE, value, statement, line, file);
}

pcodehl_t *default_label_statement(pcodehl_t *statement, long line, const char *file) {
  return unary(H_DEFAULT, statement, line, file);
}

pcodehl_t *if_statement(pcodehl_t *cond, pcodehl_t *statement, long line, const char *file) {
  return binary(H_IF, cond, statement, line, file);
}

// H_IFE(cond, H_ELSE(yes, no)); the inner node carries the position of the `else`, which may be
// many lines below the `if`.
pcodehl_t *if_else_statement(pcodehl_t *cond, pcodehl_t *yes, pcodehl_t *no, long else_line,
                             const char *else_file, long line, const char *file) {
  return binary(H_IFE, cond, binary(H_ELSE, yes, no, else_line, else_file), line, file);
}

pcodehl_t *switch_statement(pcodehl_t *value, pcodehl_t *statement, long line, const char *file) {
  return binary(H_SWITCH, value, statement, line, file);
}

pcodehl_t *while_statement(pcodehl_t *cond, pcodehl_t *statement, long line, const char *file) {
  return binary(H_WHILE, cond, statement, line, file);
}

// The condition goes on the left although it comes last in the source, which gives H_DO the same
// layout as H_WHILE.
pcodehl_t *do_statement(pcodehl_t *statement, pcodehl_t *cond, long line, const char *file) {
  return binary(H_DO, cond, statement, line, file);
}

// Four parts take three nodes: H_FORPRE(first, H_FORCOND(cond, H_FORPOST(post, statement))). The
// parts are stored as passed; no H_NOP is substituted here for a null one.
pcodehl_t *for_statement(pcodehl_t *first, pcodehl_t *cond, pcodehl_t *post, pcodehl_t *statement,
                         long line, const char *file) {
  pcodehl_t *tail = binary(H_FORPOST, post, statement, line, file);
  return binary(H_FORPRE, first, binary(H_FORCOND, cond, tail, line, file), line, file);
}

pcodehl_t *goto_statement(char *label, long line, const char *file) {
  return unary(H_JMP, identifier(label, line, file), line, file);
}

pcodehl_t *continue_statement(long line, const char *file) {
  return new_pcodehl(H_CONTINUE, nullptr, nullptr, line, file);
}

pcodehl_t *break_statement(long line, const char *file) {
  return new_pcodehl(H_BREAK, nullptr, nullptr, line, file);
}

pcodehl_t *return_statement(pcodehl_t *value, long line, const char *file) {
  return unary(H_RETURN, value, line, file);
}

// Takes over open.file, the heap copy made by getLineno, and frees it after the last node that is
// given it has been built. The closing position is stored in the node with its own copy of the
// file name, which discard_ast releases.
pcodehl_t *compound_statement(pcodehl_t *decls, pcodehl_t *statements, lineno_t open,
                              long end_line, const char *end_file) {
  pcodehl_t *node = binary(H_CSTMT, or_nop(decls, open.line, open.file),
                           or_nop(statements, open.line, open.file), open.line, open.file);
  std::free(open.file);
  node->data.end_line = end_line;
  node->data.end_file = end_file != nullptr ? checked_strdup(end_file) : nullptr;
  return node;
}

// The parameters come as item then list, but the list becomes the left child. Starting from L,
// adding a and then b gives op(op(L, a), b), so the newest item is at the root.
pcodehl_t *pcodehl_head_list(int op, pcodehl_t *item, pcodehl_t *list, long line,
                             const char *file) {
  return binary(op, list, item, line, file);
}

// ---- Declarations -----------------------------------------------------------------------------

pcodehl_t *new_declaring_list(const typehl_t *specifiers, pcodehl_t *name, typehl_t *type,
                              pcodehl_t *init, long line, const char *file) {
  return declaration(name, declared_type(type, specifiers), init, line, file);
}

pcodehl_t *declaring_list(pcodehl_t *list, const typehl_t *specifiers, pcodehl_t *name,
                          typehl_t *type, pcodehl_t *init, long line, const char *file) {
  pcodehl_t *decl = new_declaring_list(specifiers, name, type, init, line, file);
  return binary(H_DECLLST, list, decl, line, file);
}

// Uses the same opcode as declaring_list, so the right child may itself be an H_DECLLST when one
// declaration names several objects.
pcodehl_t *declaration_list(pcodehl_t *list, pcodehl_t *decl, long line, const char *file) {
  return binary(H_DECLLST, list, decl, line, file);
}

// Handles specifiers that come without a declarator, such as `struct s { int x; };`. The first
// struct, union or enum node is moved into an H_DECL whose name is H_NOP and whose initializer is
// null, the same shape a typedef gets. Without a tag, as in `int;`, the result is H_NOP. The
// specifier list is consumed either way.
pcodehl_t *sue_specifier(typehl_t *specifiers, long line, const char *file) {
  typenodehl_t *tag = specifiers->head;
  while (tag != nullptr && tag->code != D_STRUCT && tag->code != D_UNION && tag->code != D_ENUM)
    tag = tag->next;
  if (tag == nullptr) {
    typehl_free(specifiers);
    return nop(line, file);
  }
  // Unlink the tag node; the other specifier words are dropped.
  if (tag->prev != nullptr) tag->prev->next = tag->next;
  else specifiers->head = tag->next;
  if (tag->next != nullptr) tag->next->prev = tag->prev;
  else specifiers->tail = tag->prev;
  // typehl_append also takes whole chains, as typehl_join shows, so the links are cleared to keep
  // the old neighbours out of the new list. The tag must be off the list before typehl_free runs.
  tag->next = tag->prev = nullptr;
  typehl_free(specifiers);
  pcodehl_t *decl = binary(H_DECL, nop(line, file), nullptr, line, file);
  decl->data.type = typehl_of(tag);
  return decl;
}

// Appends one D_MEMBER node holding the name, the full type and the bit-field width. A null
// `members` starts the list; otherwise the same list comes back extended. An unnamed member is
// accepted and gets no name.
typehl_t *member_declaring_list(typehl_t *members, const typehl_t *specifiers, pcodehl_t *name,
                                typehl_t *type, pcodehl_t *width) {
  typenodehl_t *member = new_typenodehl(D_MEMBER);
  if (name != nullptr) {
    member->word1.name = name->data.name;
    // The string now belongs to the member, so the identifier gives up its pointer before it is
    // freed.
    name->data.name = nullptr;
    hl_free_ast(name);
  }
  member->word2.type = declared_type(type, specifiers);
  member->word3.node = width;
  if (members == nullptr) return typehl_of(member);
  typehl_append(members, member);
  return members;
}

// A `key` of 0 means struct and any other value union. When `members` is null, word3 stays null,
// which s_append_key requires of a tag that is mentioned and not defined.
typehl_t *aggregate_name(int key, char *name, typehl_t *inheritance, typehl_t *members) {
  typenodehl_t *node = new_typenodehl(key == 0 ? D_STRUCT : D_UNION);
  node->word1.name = name != nullptr ? name : made_up_tag_name();
  node->word2.type = inheritance;
  node->word3.type = members;
  return typehl_of(node);
}

typenodehl_t *enum_specifier(char *name, enumerator_t *enumerators) {
  typenodehl_t *node = new_typenodehl(D_ENUM);
  node->word1.name = name != nullptr ? name : made_up_tag_name();
  node->word2.p = enumerators;
  return node;
}

namespace {

// Appends one record to a list of enumerators or parameters.
template <typename T>
T *s_append(T *list, T *item) {
  // The first record doubles as the list head and its `last` points to the tail. After a, b and c
  // are appended, a.last is c, so the next append starts there and needn't walk the list. The
  // `last` of later records isn't kept up to date, so a list must be entered at its head.
  if (list == nullptr) {
    item->last = item;
    return item;
  }
  // A list may begin with a record the grammar hands over as it is, which knows no last.
  T *last = list->last != nullptr ? list->last : list;
  while (last->next != nullptr) last = last->next;
  last->next = item;
  list->last = item;
  return list;
}

}  // namespace

enumerator_t *enumerator(enumerator_t *list, char *name, pcodehl_t *value) {
  enumerator_t *item = checked_new<enumerator_t>();
  item->name = name;
  item->value = value;
  return s_append(list, item);
}

// Fills in one record without linking it; parameter_list does that. `name` is null for an unnamed
// parameter.
param_record_t *parameter_declaration(pcodehl_t *name, typehl_t *type) {
  param_record_t *param = checked_new<param_record_t>();
  param->name = name;
  param->type = type;
  return param;
}

param_record_t *parameter_list(param_record_t *list, param_record_t *param) {
  return s_append(list, param);
}

// An ellipsis becomes a final record with neither name nor type, so code walking the list must
// test `ellipsis` before reading the type. A lone parameter whose type is the single node D_VOID
// means no parameters, and the list becomes null. `(void *)` has two nodes, D_POINTER and D_VOID,
// and is kept.
param_record_t *parameter_type_list(param_record_t *list, int ellipsis) {
  if (ellipsis) {
    param_record_t *dots = parameter_declaration(nullptr, nullptr);
    dots->ellipsis = 1;
    return parameter_list(list, dots);
  }
  if (list->next == nullptr && list->type->head != nullptr && list->type->head->next == nullptr &&
      list->type->head->code == D_VOID) {
    free_param_list(list);
    return nullptr;
  }
  return list;
}

// The parameter list may be null, so the prototype flag is kept beside it in word2. s_append_key
// writes the flag into its key, and declarations that differ in it don't count as repeats.
typenodehl_t *function_declarator(param_record_t *params, int prototype) {
  typenodehl_t *node = new_typenodehl(D_FUNCTION);
  node->word1.p = params;
  node->word2.i = prototype;
  return node;
}

// Returns H_DEFLST(H_DECL of the function, H_FUNCT(parameters, body)) and takes over all its
// arguments, the specifiers included. The type must begin with D_FUNCTION: `int *f(int)` does,
// while `int (*f)(int)` begins with D_POINTER and gives error 1100. In that case the body is
// discarded and H_NOP replaces H_FUNCT, but the H_DECL is still built.
pcodehl_t *function_definition(typehl_t *specifiers, pcodehl_t *name, typehl_t *type,
                               pcodehl_t *body) {
  long line = name->line;
  const char *file = name->file;
  pcodehl_t *funct;
  if (type->head == nullptr || type->head->code != D_FUNCTION) {
    post_error(1100);
    discard_ast(body);
    funct = nop(line, file);
  } else {
    pcodehl_t *params = nullptr;
    int position = 0;
    // The records stay inside the function's type, so the body's parameter declarations get copies
    // of the name and type. The ellipsis record ends the loop before its null name could be taken
    // for a missing one.
    for (param_record_t *p = static_cast<param_record_t *>(type->head->word1.p);
         p != nullptr && !p->ellipsis; p = p->next) {
      // Counted before the name test, so the message gives the place in the list, from 1: `int
      // f(int a, int)` reports 2. The loop then goes on, and later unnamed parameters are reported
      // as well.
      position++;
      if (p->name == nullptr) {
        post_error(1154, position, name->data.name);
        continue;
      }
      char *pname_text = checked_strdup(p->name->data.name);
      pcodehl_t *pname = identifier(pname_text, p->name->line, p->name->file);
      pcodehl_t *decl = binary(H_DECL, pname, nop(p->name->line, p->name->file), p->name->line,
                               p->name->file);
      decl->data.type = typehl_copy(p->type);
      params = params == nullptr ? decl : binary(H_DECLLST, params, decl, line, file);
    }
    funct = binary(H_FUNCT, or_nop(params, line, file), body, line, file);
    funct->data.name = checked_strdup(name->data.name);
  }
  pcodehl_t *decl = binary(H_DECL, name, nop(line, file), line, file);
  decl->data.type = declared_type(type, specifiers);
  // A definition has one declarator, so nothing needs the specifiers after declared_type has
  // copied them.
  typehl_free(specifiers);
  return binary(H_DEFLST, decl, funct, line, file);
}

// The first element makes H_ILIST(init, H_NOP); later ones make H_ILIST(list, init), so the root
// is the link of the last element. In the first link the element is therefore on the left, in
// later links on the right.
pcodehl_t *initializer_list(pcodehl_t *list, pcodehl_t *init, long line, const char *file) {
  if (list == nullptr) return binary(H_ILIST, init, nop(line, file), line, file);
  // A constant of the link's file becomes the link: a table of constants keeps one node per
  // element, not two.
  if (init->opcode == H_CNST && init->file != nullptr && file != nullptr && std::strcmp(init->file, file) == 0) {
    // The constant stays in the node's data while the node changes into the link, and its own line
    // moves to held_line because `line` now holds the link's. There is no room for a second file,
    // hence the comparison above. The right child isn't set, so readers must check
    // hl_holds_constant before they use it.
    init->data.held.held = 1;
    init->data.held.held_line = init->line;
    init->opcode = H_ILIST;
    init->left = list;
    init->line = static_cast<int32_t>(line);
    return init;
  }
  return binary(H_ILIST, list, init, line, file);
}

// Marks the root link of a finished `{...}`. For `{1, 2}` that root is the link holding 2: it gets
// a new H_CNST node as its right child and becomes an ordinary link before the mark is set.
pcodehl_t *braced_initializer_list(pcodehl_t *list) {
  if (hl_holds_constant(list)) {
    // The outermost link keeps its mark in the word the constant takes: the constant goes
    // back to a node of its own.
    pcodehl_t *c = new_pcodehl(H_CNST, nullptr, nullptr, list->data.held.held_line, list->file);
    // The constant must be copied out before the two words are cleared, and they must be cleared
    // before `braced` is set, or leftover bits of the constant would mix with the mark.
    c->data.cnst = list->data.cnst;
    list->data.word[0].i = 0;
    list->data.word[1].i = 0;
    list->right = c;
  }
  list->data.braced |= 1;
  return list;
}

// Releases a subtree together with the strings, types and asm lists its nodes own. The first pass
// frees those and clears the pointers but leaves the nodes alone, so child links stay readable;
// hl_free_ast then frees the nodes. An explicit stack replaces recursion because long lists nest
// one level per item.
void discard_ast(pcodehl_t *root) {
  std::vector<pcodehl_t *> pending;
  if (root != nullptr) pending.push_back(root);
  while (!pending.empty()) {
    pcodehl_t *node = pending.back();
    pending.pop_back();
    switch (node->opcode) {
      case H_CSTMT:
        std::free(node->data.end_file);
        node->data.end_file = nullptr;
        break;
      case H_MEMBER:
      case H_LABEL:
        std::free(node->data.name);
        node->data.name = nullptr;
        break;
      case H_CAST:
      case H_SIZEOFTYPE:
        typehl_free(node->data.type);
        node->data.type = nullptr;
        break;
      case H_ASM:
        free_asm_list(node->data.asm_list);
        node->data.asm_list = nullptr;
        break;
      default:
        break;
    }
    if (node->left != nullptr) pending.push_back(node->left);
    if (node->right != nullptr) pending.push_back(node->right);
  }
  hl_free_ast(root);
}

void free_param_list(param_record_t *list) {
  while (list != nullptr) {
    param_record_t *next = list->next;
    hl_free_ast(list->name);
    typehl_free(list->type);
    std::free(list);
    list = next;
  }
}

// Values go through discard_ast, not hl_free_ast, because an enumerator's expression may contain a
// cast or sizeof that owns a type.
void free_enumerator_list(enumerator_t *list) {
  while (list != nullptr) {
    enumerator_t *next = list->next;
    std::free(list->name);
    discard_ast(list->value);
    std::free(list);
    list = next;
  }
}

// ---- Repeated declarations --------------------------------------------------------------------

namespace {

// The type of the last extern declaration of each name, as a key, over a run of file-level items
// that are all such declarations; anything else ends the run.
std::unordered_map<std::string, std::string> s_extern_keys;
// Never destroyed: what it holds stays reachable to the end, as a kept declaration's words do.
std::vector<const void *> &s_dropped_words = *new std::vector<const void *>;

// Declared ahead because the two key writers call each other. The nesting stops after one level:
// with `parameter` set, D_FUNCTION is refused.
bool s_append_key(const typehl_t *type, bool parameter, std::string &key);

// Writes '(' before a parameter, then its name, ':' and its type. Names are part of the key, so
// `f(int a)` and `f(int b)` are not repeats of each other. On false the key is left half written
// and must not be used.
bool s_append_parameters_key(const param_record_t *p, std::string &key) {
  for (; p != nullptr; p = p->next) {
    key += '(';
    if (p->ellipsis) {
      key += "...";
      continue;
    }
    if (p->name != nullptr && p->name->data.name != nullptr) key += p->name->data.name;
    key += ':';
    if (!s_append_key(p->type, true, key)) return false;
  }
  return true;
}

// The declared type written out, where it is one that translation takes without a message and
// the same way each time: a plain specifier, tags only behind a pointer, small arrays of
// numbered size (an object of at most 4 KB, within the program memory of any device), a
// function's parameters only on the declared function itself. Else false.
bool s_append_key(const typehl_t *type, bool parameter, std::string &key) {
  // Walks the list from the outermost node inwards and writes each node's code, any details and a
  // space. The flags record what has been passed so far, so a later node is judged by what stands
  // before it.
  if (type == nullptr) return false;
  bool has_base = false, behind_pointer = false, function = false, in_memory_space = false;
  long elements = 1;
  for (const typenodehl_t *n = type->head; n != nullptr; n = n->next) {
    key += std::to_string(n->code);
    switch (n->code) {
      case D_CHAR: case D_INT: case D_FLOAT: case D_DOUBLE: case D_UNSIGNED: case D_SIGNED:
      case D_SHORT: case D_LONG:
        has_base = true;
        break;
      case D_VOID:
        // Accepts void behind a pointer or as a function's result; an object of type void is left
        // for translation to handle.
        if (!behind_pointer && !function) return false;
        has_base = true;
        break;
      case D_CONST: case D_VOLATILE:
        break;
      case D_ROM: case D_RAM: case D_NEAR: case D_FAR:
        in_memory_space = true;
        break;
      case D_EXTERN:
        if (parameter) return false;
        break;
      case D_POINTER:
        behind_pointer = true;
        break;
      case D_ARRAY: {
        // An array without a size, or with one that isn't yet a plain constant, is refused.
        const pcodehl_t *size = n->word1.node;
        if (size == nullptr || size->opcode != H_CNST) return false;
        const uint32_t count = size->data.cnst.value.word;
        if (size->data.cnst.code == CONST_FLOAT || count < 1 || count > 1024) return false;
        // Dimensions multiply: [32][32] makes 1024 elements and passes, [32][33] makes 1056 and is
        // refused. Both factors are at most 1024 here, so the product can't overflow.
        elements *= count;
        if (elements > 1024) return false;
        key += '[' + std::to_string(size->data.cnst.code) + ':' + std::to_string(count) + ']';
        break;
      }
      case D_FUNCTION:
        // A function must be the outermost node, so a pointer to a function, where D_POINTER comes
        // first, is refused.
        if (n != type->head || parameter) return false;
        function = true;
        key += std::to_string(n->word2.i);
        if (!s_append_parameters_key(static_cast<const param_record_t *>(n->word1.p), key))
          return false;
        break;
      case D_STRUCT:
      case D_UNION:
        if (!behind_pointer || n->word2.type != nullptr || n->word3.type != nullptr ||
            n->word1.name == nullptr)
          return false;
        key += n->word1.name;
        has_base = true;
        break;
      default:
        return false;
    }
    key += ' ';
  }
  // Also refuses a type without a base word, and a function whose type mentions rom, ram, near or
  // far.
  return has_base && !(function && in_memory_space);
}

bool s_is_extern(const typehl_t *type) {
  for (const typenodehl_t *n = type != nullptr ? type->head : nullptr; n != nullptr; n = n->next)
    if (n->code == D_EXTERN) return true;
  return false;
}

}  // namespace

// Ends the current run, so the next extern declaration of any name is kept.
void reset_repeated_declarations() { s_extern_keys.clear(); }

// Returns true when the item repeated the last declaration of its name and has been freed; the
// caller must not touch it then. On false the item remains the caller's. In `extern int a; extern
// int b; extern int a;` the third is dropped, but with `int x;` in place of b it is kept, because
// x clears the table.
bool drop_repeated_declaration(pcodehl_t *item) {
  const bool plain_extern = item != nullptr && item->opcode == H_DECL && item->left != nullptr &&
                            item->left->opcode == H_IDENT && item->left->data.name != nullptr &&
                            item->right != nullptr && item->right->opcode == H_NOP &&
                            s_is_extern(item->data.type);
  std::string key;
  // For a null item plain_extern is false, and the short circuit keeps item->data from being read.
  if (!plain_extern || !s_append_key(item->data.type, false, key)) {
    s_extern_keys.clear();
    return false;
  }
  // A new name starts with an empty string, which can't equal a key, since an accepted type has
  // written at least one code. A different type replaces the stored key, so `int`, `char`, `int`
  // for one name are all kept.
  std::string &last = s_extern_keys[item->left->data.name];
  if (last != key) {
    last = std::move(key);
    return false;
  }
  // A type's parameter list and array size may be shared with a typedef's type: they live on,
  // as those of a kept declaration do, and stay reachable.
  for (const typenodehl_t *n = item->data.type->head; n != nullptr; n = n->next) {
    if (n->code == D_FUNCTION && n->word1.p != nullptr) s_dropped_words.push_back(n->word1.p);
    if (n->code == D_ARRAY && n->word1.node != nullptr) s_dropped_words.push_back(n->word1.node);
  }
  // Must follow the loop above, which still reads the item's type.
  discard_ast(item);
  return true;
}
