/*
 * Makes, links, frees and prints the records of the syntax tree and of declared types. new_pcodehl
 * picks a node's allocator and size by its opcode, and free_node repeats the same choice, so both
 * sides have to agree on s_pooled. Type lists are spliced from chains by typehl_append and
 * typehl_insert, which keep head, tail and both link directions in step. Freeing a tree walks it
 * with an explicit stack, whereas printing recurses. File names are shared by the nodes and
 * outlive them.
 */
#include "frontend/pcodehl.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/pool.h"

const opcodename_t opcodenames[] = {
    {H_NOP, "H_NOP"},
    {H_ADD, "H_ADD"},
    {H_SUB, "H_SUB"},
    {H_MUL, "H_MUL"},
    {H_DIV, "H_DIV"},
    {H_MOD, "H_MOD"},
    {H_PREINC, "H_PREINC"},
    {H_PSTINC, "H_PSTINC"},
    {H_MINUS, "H_MINUS"},
    {H_PLUS, "H_PLUS"},
    {H_PREDEC, "H_PREDEC"},
    {H_PSTDEC, "H_PSTDEC"},
    {H_INDIR, "H_INDIR"},
    {H_REF, "H_REF"},
    {H_INDEX, "H_INDEX"},
    {H_EQ, "H_EQ"},
    {H_NE, "H_NE"},
    {H_LT, "H_LT"},
    {H_GT, "H_GT"},
    {H_LTE, "H_LTE"},
    {H_GTE, "H_GTE"},
    {H_LNOT, "H_LNOT"},
    {H_LAND, "H_LAND"},
    {H_LOR, "H_LOR"},
    {H_BNOT, "H_BNOT"},
    {H_BAND, "H_BAND"},
    {H_BOR, "H_BOR"},
    {H_BXOR, "H_BXOR"},
    {H_SHR, "H_SHR"},
    {H_SHL, "H_SHL"},
    {H_IF, "H_IF"},
    {H_IFE, "H_IFE"},
    {H_JMP, "H_JMP"},
    {H_CALL, "H_CALL"},
    {H_SWITCH, "H_SWITCH"},
    {H_CASE, "H_CASE"},
    {H_WHILE, "H_WHILE"},
    {H_DO, "H_DO"},
    {H_FORPRE, "H_FORPRE"},
    {H_FORCOND, "H_FORCOND"},
    {H_FORPOST, "H_FORPOST"},
    {H_BREAK, "H_BREAK"},
    {H_CONTINUE, "H_CONTINUE"},
    {H_ELSE, "H_ELSE"},
    {H_RETURN, "H_RETURN"},
    {H_DEFAULT, "H_DEFAULT"},
    {H_ASSIGN, "H_ASSIGN"},
    {H_MULA, "H_MULA"},
    {H_DIVA, "H_DIVA"},
    {H_MODA, "H_MODA"},
    {H_ADDA, "H_ADDA"},
    {H_SUBA, "H_SUBA"},
    {H_SHLA, "H_SHLA"},
    {H_SHRA, "H_SHRA"},
    {H_ANDA, "H_ANDA"},
    {H_ORA, "H_ORA"},
    {H_XORA, "H_XORA"},
    {H_COMMA, "H_COMMA"},
    {H_MEMBER, "H_MEMBER"},
    {H_COND, "H_COND"},
    {H_CONDSEP, "H_CONDSEP"},
    {H_IDENT, "H_IDENT"},
    {H_CNST, "H_CNST"},
    {H_STRING, "H_STRING"},
    {H_ASM, "H_ASM"},
    {H_SIZEOFEXPR, "H_SIZEOFEXPR"},
    {H_SIZEOFTYPE, "H_SIZEOFTYPE"},
    {H_CAST, "H_CAST"},
    {H_STMTLST, "H_STMTLST"},
    {H_LABEL, "H_LABEL"},
    {H_CSTMT, "H_CSTMT"},
    {H_DECL, "H_DECL"},
    {H_DECLLST, "H_DECLLST"},
    {H_FUNCT, "H_FUNCT"},
    {H_DEF, "H_DEF"},
    {H_DEFLST, "H_DEFLST"},
    {H_ARG, "H_ARG"},
    {H_ILIST, "H_ILIST"},
    {H_PRAGMA, "H_PRAGMA"},
    {0, nullptr},
};

// Node file names: a handful per compile, each stored once.
static const char *s_file_name(const char *file) {
  // A std::set does not move its elements on insertion, so the pointer kept in last and the
  // c_str() results held by nodes stay valid. Runs of nodes from one file match last and need no
  // lookup. Since the text belongs to the set, freeing a node must leave its file alone.
  static std::set<std::string> names;
  static const std::string *last = nullptr;
  if (last == nullptr || *last != file) last = &*names.insert(file).first;
  return last->c_str();
}

static void *zalloc(size_t bytes) {
  return checked_calloc(1, bytes);
}

// Only a pragma uses all ten words; every other node is made with the two it reads, as a file of
// large tables holds a node or two per element. A table's nodes, constants and list links, come
// from a pool of their own, which saves the allocator's room per element; other nodes do not,
// since a type may keep some past the tree (a parameter list) and pin the pool's chunks.
static constexpr size_t kShortNodeBytes = offsetof(pcodehl_t, data) + 2 * sizeof(hlword_t);
// Blocks here have room for two data words, so an opcode that needs more must not be added to
// s_pooled. The alignment is the larger of the node's own and a pointer's.
static record_pool_t s_short_nodes(kShortNodeBytes, alignof(pcodehl_t) > sizeof(void *) ? alignof(pcodehl_t) : sizeof(void *));

// Asked at both allocation and release: a node whose opcode is changed from a pooled to an
// unpooled one, or the reverse, would go back to the wrong allocator.
static bool s_pooled(int opcode) { return opcode == H_CNST || opcode == H_ILIST; }

pcodehl_t *new_pcodehl(int opcode, pcodehl_t *left, pcodehl_t *right, long line, const char *file) {
  pcodehl_t *node = static_cast<pcodehl_t *>(
      s_pooled(opcode) ? pool_take(s_short_nodes)
                       : zalloc(offsetof(pcodehl_t, data) + (opcode == H_PRAGMA ? 10 : 2) * sizeof(hlword_t)));
  node->opcode = opcode;
  node->left = left;
  node->right = right;
  node->line = static_cast<int32_t>(line);
  if (file != nullptr) node->file = s_file_name(file);
  return node;
}

typenodehl_t *new_typenodehl(int code) {
  typenodehl_t *node = static_cast<typenodehl_t *>(zalloc(sizeof(typenodehl_t)));
  node->code = code;
  return node;
}

typehl_t *new_typehl() { return static_cast<typehl_t *>(zalloc(sizeof(typehl_t))); }

typehl_t *typehl_copy(const typehl_t *list) {
  if (list == nullptr) return nullptr;
  typehl_t *copy = new_typehl();
  for (const typenodehl_t *n = list->head; n != nullptr; n = n->next) {
    // Only the words are copied, not what they point to. Original and copy can still be freed
    // separately, because typehl_free leaves the words alone.
    typenodehl_t *c = new_typenodehl(n->code);
    c->word1 = n->word1;
    c->word2 = n->word2;
    c->word3 = n->word3;
    typehl_append(copy, c);
  }
  return copy;
}

// Needs a chain of at least one node; both callers return early on NULL.
static typenodehl_t *chain_last(typenodehl_t *chain) {
  while (chain->next != nullptr) chain = chain->next;
  return chain;
}

// Takes one node or a whole chain already linked inside itself; only its first prev and the list's
// tail are set here. The nodes must not be in a list already, as their links are reused rather
// than copied.
typenodehl_t *typehl_append(typehl_t *typehl, typenodehl_t *chain) {
  if (chain == nullptr) return nullptr;
  chain->prev = nullptr;
  typenodehl_t *last = chain_last(chain);
  // Head and tail are either both NULL or both set; the assertion catches a list where only the
  // head was cleared.
  if (typehl->head == nullptr) {
    VRC_ASSERT(typehl->tail == NULL);
    typehl->head = chain;
  } else {
    typehl->tail->next = chain;
    chain->prev = typehl->tail;
  }
  typehl->tail = last;
  return chain;
}

typenodehl_t *typehl_insert(typehl_t *typehl, typenodehl_t *chain) {
  if (chain == nullptr) return nullptr;
  chain->prev = nullptr;
  // Has to be found before the chain is joined to the old head, or the walk would run on to the
  // end of the list. Inserting A-B before C gives A-B-C, where last is B and the tail stays C.
  typenodehl_t *last = chain_last(chain);
  if (typehl->head == nullptr) {
    VRC_ASSERT(typehl->tail == NULL);
    typehl->tail = last;
  } else {
    last->next = typehl->head;
    typehl->head->prev = last;
  }
  typehl->head = chain;
  return chain;
}

void typenodehl_free(typenodehl_t *node) {
  while (node != nullptr) {
    // Read before the free, since the node's memory is gone afterwards.
    typenodehl_t *next = node->next;
    std::free(node);
    node = next;
  }
}

void typehl_free(typehl_t *list) {
  if (list == nullptr) return;
  typenodehl_free(list->head);
  std::free(list);
}

void hl_type_free(typehl_t *list) { typehl_free(list); }

// Frees one node and the data it owns, without following left or right; hl_free_ast has dealt with
// the children by then.
static void free_node(pcodehl_t *node) {
  switch (node->opcode) {
    case H_IDENT:
    case H_FUNCT:
      std::free(node->data.name);
      break;
    case H_STRING:
      std::free(node->data.str);
      break;
    case H_DECL:
      hl_type_free(node->data.type);
      break;
    default:
      break;
  }
  // The opcode is read before the block is given up, and it must still be the kind the node was
  // made with.
  if (s_pooled(node->opcode))
    pool_give(s_short_nodes, node);
  else
    std::free(node);
}

// Bottom-up: left subtree, right subtree, then the node.  The walk keeps its own stack, since
// statement and definition lists nest one level per item and a large unit would be deep.
void hl_free_ast(pcodehl_t *root) {
  if (root == nullptr) return;
  struct frame_t {
    pcodehl_t *node;
    int state;  // 0: left next, 1: right next, 2: the node itself
  };
  std::vector<frame_t> stack;
  stack.push_back({root, 0});
  while (!stack.empty()) {
    frame_t &top = stack.back();
    pcodehl_t *node = top.node;
    if (top.state == 0) {
      // The state moves on before the push, because push_back may move the frames and leave top
      // dangling. For the same reason node was copied out of the frame.
      top.state = 1;
      if (node->left != nullptr) stack.push_back({node->left, 0});
    } else if (top.state == 1) {
      top.state = 2;
      if (node->right != nullptr) stack.push_back({node->right, 0});
    } else {
      stack.pop_back();
      free_node(node);
    }
  }
}

const char *s_get_opcode_name(int opcode) {
  // Compares codes instead of indexing by opcode - H_NOP, so a code outside the table runs to the
  // NULL row and yields NULL.
  for (const opcodename_t *row = opcodenames; row->name != nullptr; row++)
    if (row->code == opcode) return row->name;
  return nullptr;
}

// Line and opcode come as arguments because a constant held inside an H_ILIST link has no node of
// its own; only the file is taken from the node.
static void print_line(const pcodehl_t *node, long line, int opcode, int depth) {
  const char *name = s_get_opcode_name(opcode);
  int indent = depth * 4;
  // Width and precision pad an empty string to the indent: depth 2 gives 8 blanks before the name.
  std::printf("%10s:%4ld: %*.*s%s\n", node->file != nullptr ? node->file : "(null)", line,
              indent, indent, "", name != nullptr ? name : "--ERRROR--");
}

// Prints a node before its children, each level one step deeper. It recurses per level, so a long
// nested list uses call stack in proportion to its length.
static void print_ast(const pcodehl_t *node, int depth) {
  if (node == nullptr) return;
  print_line(node, node->line, node->opcode, depth);
  print_ast(node->left, depth + 1);
  // A link's held constant prints as the right child it stands for.
  if (hl_holds_constant(node))
    print_line(node, node->data.held.held_line, H_CNST, depth + 1);
  else
    print_ast(node->right, depth + 1);
}

void hl_print_ast(const pcodehl_t *node) { print_ast(node, 0); }

void hl_print_type(const typehl_t *list) {
  // Indexed directly by the D_ codes 0 to 23, so the order of the words must follow that enum.
  static const char *const words[] = {
      "char ",   "int ",   "float ",   "double ",   "void ",    "unsigned ", "signed ", "short ",
      "long ",   "const ", "volatile ", "rom ",     "ram ",     "near ",     "far ",    "extern ",
      "static ", "register ", "typedef ", "auto ", "overlay ", "* ",        "[] ",     "() ",
  };
  if (list != nullptr)
    for (const typenodehl_t *n = list->head; n != nullptr; n = n->next)
      std::fputs(n->code >= 0 && n->code <= D_FUNCTION ? words[n->code] : "??? ", stdout);
  std::fputs("\n", stdout);
}
