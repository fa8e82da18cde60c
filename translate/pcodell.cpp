/*
 * Builds, copies, classifies, prints and frees the operator trees that code is selected from, and
 * links them into statement lists. Nodes come from one pool, s_nodes, and go back to it zeroed,
 * while statements are separate heap records. A node owns its kids, but owns a type only while
 * own_type or own_orig still equals the pointer in use; copying and freeing settle this through
 * the same two tests. A statement owns its tree: stmtFreeTree drops the tree early and leaves the
 * statement linked, and stmtFreeList frees what remains. The predicates compare opcode ranges, so
 * they rest on the order of the enum.
 */
#include "translate/pcodell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/mode.h"
#include "support/pool.h"

// ---- Nodes ---------------------------------------------------------------------------------

namespace {
// Every function's trees are made and freed whole: from the heap their nodes lay scattered
// among the records kept for the whole file, and a file of many functions paid a cache miss
// in the allocator for each.
record_pool_t s_nodes = record_pool_of<pcodell_t>();
}  // namespace

pcodell_t *pcodell_create(int opcode, pcodell_t *left, pcodell_t *right, long line,
                          const char *file) {
  // Only five fields are set below. The others, such as type and own_type, must already be zero,
  // or the ownership tests would act on stray pointers.
  pcodell_t *p = static_cast<pcodell_t *>(pool_take(s_nodes));
  p->opcode = opcode;
  p->left = left;
  p->right = right;
  p->line = static_cast<uint32_t>(line);
  p->file = file;
  return p;
}

namespace {
// Ownership lapses when type is pointed at another record: own_type no longer matches, and neither
// pcodell_retype nor pcodellFreeTree frees anything for it.
bool s_holds_type(const pcodell_t *p) { return p->own_type != nullptr && p->own_type == p->type; }
bool s_holds_orig(const pcodell_t *p) {
  // When orig_type and type are the same record, s_holds_type alone answers for it, so it is not
  // freed twice.
  return p->own_orig != nullptr && p->own_orig == p->orig_type && p->orig_type != p->type;
}
}  // namespace

void pcodell_own_type(pcodell_t *p, type_t *t) { p->type = p->own_type = type_move_to_tree(t); }

void pcodell_retype(pcodell_t *p, type_t *t) {
  // The old type is freed before t is moved, so t must not be that type or share records with it.
  if (s_holds_type(p)) {
    // orig_type may name the very record freed next; clearing it avoids a dangling pointer.
    if (p->orig_type == p->type) p->orig_type = nullptr;
    type_free(p->type);
  }
  pcodell_own_type(p, t);
}

void pcodell_own_orig(pcodell_t *p, type_t *t) {
  pcodell_drop_orig(p);
  p->orig_type = p->own_orig = type_move_to_tree(t);
}

void pcodell_drop_orig(pcodell_t *p) {
  if (s_holds_orig(p)) type_free(p->orig_type);
  // A type the node did not make is merely forgotten here, not freed.
  p->orig_type = p->own_orig = nullptr;
}

pcodell_t *pcodell_copy(const pcodell_t *tree) {
  if (tree == nullptr) return nullptr;
  pcodell_t *p = static_cast<pcodell_t *>(pool_take(s_nodes));
  *p = *tree;
  // The struct copy brought over the original's ownership marks; left in place, they would make
  // both nodes free the same records.
  p->own_type = p->own_orig = nullptr;
  // The original frees what it made: the copy makes its own.
  if (s_holds_type(tree)) {
    pcodell_own_type(p, type_copy(tree->type));
    if (tree->orig_type == tree->type) p->orig_type = p->type;
  }
  // own_orig is clear by now, so the drop inside pcodell_own_orig frees nothing of the original's.
  if (s_holds_orig(tree)) pcodell_own_orig(p, type_copy(tree->orig_type));
  // Until these two calls the copy's kid pointers still lead into the original tree.
  p->left = pcodell_copy(tree->left);
  p->right = pcodell_copy(tree->right);
  return p;
}

void pcodellFreeTree(pcodell_t *tree) {
  if (tree == nullptr) return;
  // Kids go first, because clearing the node below erases the links to them.
  pcodellFreeTree(tree->left);
  pcodellFreeTree(tree->right);
  if (s_holds_orig(tree)) type_free(tree->orig_type);
  if (s_holds_type(tree)) type_free(tree->type);
  // Keeps the pool's records zero-filled, which pcodell_create relies on for the fields it does
  // not set.
  std::memset(static_cast<void *>(tree), 0, sizeof *tree);
  pool_give(s_nodes, tree);
}

long pcodell_first_line(const pcodell_t *tree, const char **file) {
  long first = 0;
  *file = nullptr;
  // Without recursion: a tree may be as deep as the input nests.
  std::vector<const pcodell_t *> waiting;
  // Walks down the left links and leaves right kids on the stack; a null p means a left chain has
  // ended and the next waiting subtree is due. The walk ends when the stack is empty as well.
  for (const pcodell_t *p = tree; p != nullptr || !waiting.empty();) {
    if (p == nullptr) {
      p = waiting.back();
      waiting.pop_back();
    }
    if (p->line > 0 && (first == 0 || p->line < first)) {
      first = static_cast<long>(p->line);
      *file = p->file;
    }
    if (p->right != nullptr) waiting.push_back(p->right);
    p = p->left;
  }
  return first;
}

// ---- Statements ----------------------------------------------------------------------------

stmt_t *stmtCreate(pcodell_t *tree) {
  stmt_t *s = checked_new<stmt_t>();
  s->tree = tree;
  return s;
}

stmt_t *stmtLast(stmt_t *stmt) {
  // The mark may lag behind the end but still lies on the list, so the walk closes the gap: with
  // A, B, C linked and A's mark on B, it starts at B, reaches C and stores C. stmt must not be
  // null.
  stmt_t *last = stmt->last != nullptr ? stmt->last : stmt;
  while (last->next != nullptr) last = last->next;
  stmt->last = last;
  return last;
}

stmt_t *stmtAppend(stmt_t *list, stmt_t *stmt) {
  VRC_ASSERT(list != NULL);
  stmt_t *last = stmtLast(list);
  last->next = stmt;
  // A null stmt leaves the list as it was, since the last node's next was null already.
  if (stmt != nullptr) {
    stmt->prev = last;
    // Starts from the mark of the list being joined, so its nodes are not walked again from the
    // head.
    list->last = stmtLast(stmt);
  }
  return list;
}

void stmtInsertAfter(stmt_t *node, stmt_t *stmt) {
  // Overwrites stmt's own next, so stmt must be a single statement; the tail of a longer list
  // would be lost. Marks need no update, as stmtLast walks on from them.
  stmt->next = node->next;
  stmt->prev = node;
  if (node->next != nullptr) node->next->prev = stmt;
  node->next = stmt;
}

void stmtFreeList(stmt_t *list) {
  while (list != nullptr) {
    // Read before the free, since the record is gone afterwards.
    stmt_t *next = list->next;
    pcodellFreeTree(list->tree);
    std::free(list);
    list = next;
  }
}

void stmtFreeTree(stmt_t *stmt) {
  pcodellFreeTree(stmt->tree);
  // The statement stays in its list; with a null tree, a later stmtFreeList passes over the tree
  // and frees just the record.
  stmt->tree = nullptr;
  pool_trim(s_nodes);
  type_trim_tree_pool();
}

// ---- Predicates ----------------------------------------------------------------------------

static int in_range(const pcodell_t *p, int low, int high) {
  // A null node is in no range, so callers can test a kid without checking it first.
  return p != nullptr && p->opcode >= low && p->opcode <= high;
}

int isPcodellBitfield(const pcodell_t *p) { return in_range(p, I_BITFROM16, I_BITFRAM16); }
int isPcodellIdentifier(const pcodell_t *p) { return in_range(p, I_IDROM16, I_IDSTK); }
int is_identifier(const pcodell_t *p) { return isPcodellIdentifier(p); }
// The non-extended program's float additions (codes 145 and 150) carry an operation too.
int is_pcodell_commutativeOperator(const pcodell_t *p) {
  if (!vrc_extended_mode) return in_range(p, I_cop8, I_ADDFA);
  // Two ranges, 141 to 144 and 146 to 149, because I_ADDF (145) lies between the plain and the
  // compound codes.
  return in_range(p, I_cop8, I_cop32) || in_range(p, I_cop8A, I_cop32A);
}
// Compound assignments have codes outside this range and give 0.
int isPcodellSimpleAssignment(const pcodell_t *p) { return in_range(p, I_MOV8, I_MOVX); }
int isPcodellNop(const pcodell_t *p) { return in_range(p, I_NOP, I_NOP); }
int isPcodellIndirection(const pcodell_t *p) { return in_range(p, I_IND8RAM8, I_INDXROM24); }
int is_pcodell_constant(const pcodell_t *p) { return in_range(p, I_CNST8, I_CNSTF); }
// Takes a bare code, not a node. The range 326 to 355 also covers the conversions to and from
// float.
int is_opcode_cast(int opcode) { return opcode >= I_C8TO16S && opcode <= I_C32TO24; }

static int is_integer_type(const type_t *t) {
  return is_type_basic(t) && (t->data.basic.base == BT_CHAR || t->data.basic.base == BT_INT);
}
static int is_float_type(const type_t *t) {
  return is_type_basic(t) && t->data.basic.base == BT_FLOAT;
}

int isPcodellZero(const pcodell_t *p) {
  if (!is_pcodell_constant(p)) return 0;
  const const_t &c = p->data.expr.cnst;
  if (is_integer_type(p->type)) return get_unsigned_constant_value(c) == 0;
  // Negative zero compares equal to 0.0f and so counts as zero. A constant of any other type gives
  // 0 below, whatever its value.
  if (is_float_type(p->type)) return get_float_constant_value(c) == 0.0f;
  return 0;
}

sym_t *ll_get_function_sym(const pcodell_t *p) {
  // Looks at the operator alone and does not inspect the symbol.
  if (in_range(p, I_IDROM16, I_IDROM24)) return p->data.expr.var.sym;
  return nullptr;
}

void set_pcodell_lvalue(pcodell_t *p) {
  VRC_ASSERT(isPcodellIndirection (p));
  pcodell_t *k = p->left;
  unsigned mark;
  // An address that is not a member or bit-field designates an object directly, so it is
  // modifiable.
  if (!isPcodellBitfield(k) && !in_range(k, I_MEMBERRAM8, I_MEMBERROM24)) {
    mark = 1;
  } else {
    // For a member the answer comes from the enclosing object, whose own mark must be set already,
    // so nested accesses are marked from the inside out. In f().x.y the indirection for x gets 0
    // because its object is a call, and the one for y copies that 0.
    const pcodell_t *a = k->left;
    // A member of a temporary value (call result, assignment, ?:, comma) is not modifiable.
    if (in_range(a, I_CALL, I_CALLX) || isPcodellSimpleAssignment(a) ||
        in_range(a, I_COND, I_CONDX) || in_range(a, I_RIGHT, I_RIGHT))
      mark = 0;
    else if (isPcodellIndirection(a))
      mark = a->data.expr.lvalue;
    else
      VRC_ASSERT(0);
  }
  p->data.expr.lvalue = mark;
}

// ---- Names and dump ------------------------------------------------------------------------

struct opcode_name_t {
  int code;
  const char *name;
};

// Spells each name from the enumerator itself, so code and text cannot drift apart.
#define N(op) {op, #op}
// The selector's terminal names, ended by a NULL name.
static const opcode_name_t opcode_names[] = {
    N(I_NOP),
    N(I_PREINC8RAM), N(I_PREINC16RAM), N(I_PREINC24RAM), N(I_PREINC32RAM), N(I_PREINCFRAM),
    N(I_PSTINC8RAM), N(I_PSTINC16RAM), N(I_PSTINC24RAM), N(I_PSTINC32RAM), N(I_PSTINCFRAM),
    N(I_PREDEC8RAM), N(I_PREDEC16RAM), N(I_PREDEC24RAM), N(I_PREDEC32RAM), N(I_PREDECFRAM),
    N(I_PSTDEC8RAM), N(I_PSTDEC16RAM), N(I_PSTDEC24RAM), N(I_PSTDEC32RAM), N(I_PSTDECFRAM),
    N(I_PREINC8ROM), N(I_PREINC16ROM), N(I_PREINC24ROM), N(I_PREINC32ROM), N(I_PREINCFROM),
    N(I_PSTINC8ROM), N(I_PSTINC16ROM), N(I_PSTINC24ROM), N(I_PSTINC32ROM), N(I_PSTINCFROM),
    N(I_PREDEC8ROM), N(I_PREDEC16ROM), N(I_PREDEC24ROM), N(I_PREDEC32ROM), N(I_PREDECFROM),
    N(I_PSTDEC8ROM), N(I_PSTDEC16ROM), N(I_PSTDEC24ROM), N(I_PSTDEC32ROM), N(I_PSTDECFROM),
    N(I_SUB8), N(I_MUL8S), N(I_MUL8U), N(I_DIV8S), N(I_DIV8U), N(I_MOD8S), N(I_MOD8U),
    N(I_SUB16), N(I_MUL16S), N(I_MUL16U), N(I_DIV16S), N(I_DIV16U), N(I_MOD16S), N(I_MOD16U),
    N(I_SUB24), N(I_MUL24S), N(I_MUL24U), N(I_DIV24S), N(I_DIV24U), N(I_MOD24S), N(I_MOD24U),
    N(I_SUB32), N(I_MUL32S), N(I_MUL32U), N(I_DIV32S), N(I_DIV32U), N(I_MOD32S), N(I_MOD32U),
    N(I_SUBF), N(I_MULF), N(I_DIVF),
    N(I_SUB8A), N(I_MUL8AS), N(I_MUL8AU), N(I_DIV8AS), N(I_DIV8AU), N(I_MOD8AS), N(I_MOD8AU),
    N(I_SUB16A), N(I_MUL16AS), N(I_MUL16AU), N(I_DIV16AS), N(I_DIV16AU), N(I_MOD16AS),
    N(I_MOD16AU),
    N(I_SUB24A), N(I_MUL24AS), N(I_MUL24AU), N(I_DIV24AS), N(I_DIV24AU), N(I_MOD24AS),
    N(I_MOD24AU),
    N(I_SUB32A), N(I_MUL32AS), N(I_MUL32AU), N(I_DIV32AS), N(I_DIV32AU), N(I_MOD32AS),
    N(I_MOD32AU),
    N(I_SUBFA), N(I_MULFA), N(I_DIVFA),
    N(I_MOV8), N(I_MOV16), N(I_MOV24), N(I_MOV32), N(I_MOVX),
    N(I_COND), N(I_COND8), N(I_COND16), N(I_COND24), N(I_COND32), N(I_CONDX),
    N(I_CONDSEP),
    N(I_IDROM16), N(I_IDROM24), N(I_IDRAM8), N(I_IDRAM16), N(I_IDSTK),
    N(I_IND8RAM8), N(I_IND16RAM8), N(I_IND24RAM8), N(I_IND32RAM8), N(I_INDXRAM8),
    N(I_IND8RAM16), N(I_IND16RAM16), N(I_IND24RAM16), N(I_IND32RAM16), N(I_INDXRAM16),
    N(I_IND8ROM16), N(I_IND16ROM16), N(I_IND24ROM16), N(I_IND32ROM16), N(I_INDXROM16),
    N(I_IND8ROM24), N(I_IND16ROM24), N(I_IND24ROM24), N(I_IND32ROM24), N(I_INDXROM24),
    N(I_BITFROM16), N(I_BITFROM24), N(I_BITFRAM8), N(I_BITFRAM16),
    N(I_MEMBERRAM8), N(I_MEMBERRAM16), N(I_MEMBERROM16), N(I_MEMBERROM24),
    N(I_cop8), N(I_cop16), N(I_cop24), N(I_cop32), N(I_ADDF),
    N(I_cop8A), N(I_cop16A), N(I_cop24A), N(I_cop32A), N(I_ADDFA),
    N(I_SHR8), N(I_SHR16), N(I_SHR24), N(I_SHR32),
    N(I_SHR8A), N(I_SHR16A), N(I_SHR24A), N(I_SHR32A),
    N(I_SHL8), N(I_SHL16), N(I_SHL24), N(I_SHL32),
    N(I_SHL8A), N(I_SHL16A), N(I_SHL24A), N(I_SHL32A),
    N(I_COM8), N(I_COM16), N(I_COM24), N(I_COM32),
    N(I_EQ8), N(I_EQ16), N(I_EQ24), N(I_EQ32), N(I_EQF),
    N(I_GT8S), N(I_GT16S), N(I_GT24S), N(I_GT32S), N(I_GT8U), N(I_GT16U), N(I_GT24U),
    N(I_GT32U), N(I_GTF),
    N(I_LT8S), N(I_LT16S), N(I_LT24S), N(I_LT32S), N(I_LT8U), N(I_LT16U), N(I_LT24U),
    N(I_LT32U), N(I_LTF),
    N(I_TST8), N(I_TST16), N(I_TST24), N(I_TST32), N(I_TSTF),
    N(I_LOR), N(I_LAND), N(I_LNOT),
    N(I_JMP),
    N(I_CALL), N(I_CALL8), N(I_CALL16), N(I_CALL24), N(I_CALL32), N(I_CALLX),
    N(I_SWITCH8), N(I_SWITCH16), N(I_SWITCH24), N(I_SWITCH32),
    N(I_ARGNOP), N(I_ARG8), N(I_ARG16), N(I_ARG24), N(I_ARG32), N(I_ARGX),
    N(I_C8TO16S), N(I_C8TO16U), N(I_C8TO24S), N(I_C8TO24U), N(I_C8TO32S), N(I_C8TO32U),
    N(I_C16TO24S), N(I_C16TO24U), N(I_C16TO32S), N(I_C16TO32U), N(I_C24TO32S), N(I_C24TO32U),
    N(I_C8UTOF), N(I_C8STOF), N(I_C16UTOF), N(I_C16STOF), N(I_C24UTOF), N(I_C24STOF),
    N(I_C32UTOF), N(I_C32STOF),
    N(I_CFTO8), N(I_CFTO16), N(I_CFTO24), N(I_CFTO32),
    N(I_C16TO8), N(I_C24TO8), N(I_C32TO8), N(I_C24TO16), N(I_C32TO16), N(I_C32TO24),
    N(I_CNST8), N(I_CNST16), N(I_CNST24), N(I_CNST32), N(I_CNSTF),
    N(I_INITX),
    N(I_RIGHT), N(I_LEFT),
    N(I_PRAGMA),
    N(I_IF),
    N(I_LABEL),
    N(I_GOTO),
    N(I_RET), N(I_RET8), N(I_RET16), N(I_RET24), N(I_RET32), N(I_RETX),
    N(I_ASM),
    N(I_BFUNCT), N(I_EFUNCT),
    N(I_SECTION),
    {0, nullptr},
};
#undef N
// The codes run from 100 to 377, which makes 278 names plus the terminator, 279 entries. This
// checks the count only, not that each code appears once.
static_assert(sizeof opcode_names / sizeof opcode_names[0] == I_SECTION - I_NOP + 2,
              "one name per operator");

// Restarted by every lookup, so nothing carries over between calls, but two lookups must not run
// at the same time.
static const opcode_name_t *s_name_cursor;

const char *pcodell_get_opcode_name(int opcode) {
  // Searched from the start rather than indexed, because the table is not in code order: I_SUB8
  // (151) stands before I_cop8 (141).
  for (s_name_cursor = opcode_names; s_name_cursor->name != nullptr; ++s_name_cursor)
    if (s_name_cursor->code == opcode) return s_name_cursor->name;
  return nullptr;
}

// Indexed by data.expr.cop, so the order must follow B_ADD (0) to B_XOR (3); the dump checks that
// range before indexing.
static const char *const cop_names[] = {"B_ADD", "B_AND", "B_OR", "B_XOR"};

// Nesting level of the dump in progress; each call restores it, so it is back at 0 when the
// outermost one returns.
static int s_dump_depth;

void pcodell_dbg_dump_tree(const pcodell_t *tree) {
  if (tree == nullptr) return;
  const char *name = pcodell_get_opcode_name(tree->opcode);
  // The empty string padded to s_dump_depth * 4 makes the indent: a node two levels down gets 8
  // spaces.
  std::printf("%4ld: %*s%s", static_cast<long>(tree->line), s_dump_depth * 4, "",
              name != nullptr ? name : "--ERROR--");
  // data is a union, so the opcode decides which member may be read. A new operator that needs a
  // detail printed must get a branch that reads its own member.
  if (tree->opcode == I_JMP || tree->opcode == I_IF) {
    std::printf("(%s)\n", tree->data.jmp.lbl->name);
  } else if (tree->opcode == I_LABEL) {
    std::printf("(%s)\n", tree->data.label.sym->name);
  } else if (is_pcodell_constant(tree) && is_integer_type(tree->type)) {
    std::printf("(%ld)\n", static_cast<long>(get_signed_constant_value(tree->data.expr.cnst)));
  } else if (is_pcodell_constant(tree) && is_float_type(tree->type)) {
    std::printf("(%f)\n", static_cast<double>(get_float_constant_value(tree->data.expr.cnst)));
  } else if (isPcodellIdentifier(tree)) {
    std::printf("(%s)\n", tree->data.expr.var.sym->name);
  } else if (is_pcodell_commutativeOperator(tree) && tree->data.expr.cop >= B_ADD &&
             tree->data.expr.cop <= B_XOR) {
    std::printf("(%s)\n", cop_names[tree->data.expr.cop]);
  } else {
    std::printf("\n");
  }
  ++s_dump_depth;
  pcodell_dbg_dump_tree(tree->left);
  pcodell_dbg_dump_tree(tree->right);
  --s_dump_depth;
}
