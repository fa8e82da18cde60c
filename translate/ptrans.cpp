#include "translate/ptrans.h"

#include <cstdio>
#include <vector>

#include "frontend/pcodehl.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/state.h"
#include "translate/genlayer.h"
#include "translate/pcodell.h"
#include "translate/trnlayer.h"

// The generated parser (ptrans.y) and its token value.
int tree_walk_parse();
extern zz_value_t zzlval;

stmt_t *sPcodeLL = nullptr;
sym_t *decl_sym = nullptr;

static pcodehl_t *ast = nullptr;

static int s_default_rom_range = NEAR_RANGE;
static int s_default_ram_range = FAR_RANGE;

void set_default_rom_range(int range) { s_default_rom_range = range; }
int get_default_rom_range() { return s_default_rom_range; }

void set_default_range(int kind, int range) {
  VRC_ASSERT(kind == RAM_LOC || kind == ROM_LOC);
  if (kind == RAM_LOC)
    s_default_ram_range = range;
  else
    s_default_rom_range = range;
}

int trnGetDefaultRange(int kind) {
  VRC_ASSERT(kind == RAM_LOC || kind == ROM_LOC);
  return kind == RAM_LOC ? s_default_ram_range : s_default_rom_range;
}

// Lexer state: the node to hand out next, and whether the stream has ended or not begun.
static pcodehl_t *s_next_node = nullptr;
static int s_end_of_input = 0;
static int s_first_call = 1;

// Flattener state: the node linked last.
static pcodehl_t *s_last_flat = nullptr;

// A link that holds a constant stands in the stream twice: as the H_ILIST, followed by its left
// subtree, and after that as the H_CNST, which the stream names with the low bit set. The
// H_CNST's successor is in flat_next; the H_ILIST's is always its left child.
static pcodehl_t *s_as_constant(pcodehl_t *link) {
  return reinterpret_cast<pcodehl_t *>(reinterpret_cast<uintptr_t>(link) | 1u);
}
static bool s_is_constant_mark(const pcodehl_t *p) { return (reinterpret_cast<uintptr_t>(p) & 1u) != 0; }
static pcodehl_t *s_node_of(pcodehl_t *p) {
  return reinterpret_cast<pcodehl_t *>(reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(1u));
}

static void s_link(pcodehl_t *p) {
  if (s_last_flat != nullptr) s_node_of(s_last_flat)->flat_next = p;
  s_last_flat = p;
}

stmt_t *trnTranslateAST(pcodehl_t *tree) {
  ast = tree;
  yyfilename.clear();
  yylineno = 1;

  sym_begin_module();
  trnInitialize();
  genInit();
  if (debug_trans_flag) {
    hl_print_ast(ast);
    std::fflush(stdout);
  }

  trnFlattenAST(ast);
  if (ast != nullptr) {
    zzparse();
    if (debug_code_gen_flag && get_error_count() == 0) {
      for (stmt_t *s = sPcodeLL; s != nullptr; s = s->next) pcodell_dbg_dump_tree(s->tree);
      // The trace must survive a later stage that ends the program abnormally.
      std::fflush(stdout);
    }
  }
  return sPcodeLL;
}

// Prefix order with the right subtrees waiting on a stack of their own: statement and
// definition lists are left-nested, argument chains and else-parts right-nested, and either
// may be as long as the input.
void trnFlattenAST(pcodehl_t *p) {
  std::vector<pcodehl_t *> rights;
  for (;;) {
    for (; p != nullptr; p = p->left) {
      s_link(p);
      if (p->right != nullptr)
        rights.push_back(p->right);
      else if (hl_holds_constant(p))
        rights.push_back(s_as_constant(p));
    }
    if (rights.empty()) return;
    p = rights.back();
    rights.pop_back();
    if (s_is_constant_mark(p)) {
      s_node_of(p)->flat_next = nullptr;
      s_link(p);
      p = nullptr;
    }
  }
}

int trnStreamToken(pcodehl_t **place, pcodehl_t **node, long *line) {
  const bool held = s_is_constant_mark(*place);
  pcodehl_t *n = s_node_of(*place);
  *node = n;
  *line = held ? n->data.held.held_line : n->line;
  *place = !held && hl_holds_constant(n) ? n->left : n->flat_next;
  return held ? H_CNST : n->opcode;
}

int zzlex() {
  if (s_first_call) {
    s_first_call = 0;
    s_next_node = ast;
    s_end_of_input = ast == nullptr;
    sym_enter_file(getSourceFilePath(), 0, "", 0);
  }
  if (s_end_of_input) return -1;

  pcodehl_t *node = nullptr;
  long line = 0;
  const int opcode = trnStreamToken(&s_next_node, &node, &line);
  yylineno = static_cast<int>(line);
  yyfilename = node->file != nullptr ? node->file : "";
  zzlval = zz_value_t{};
  zzlval.w[0].node = node;
  if (s_next_node == nullptr) s_end_of_input = 1;
  return opcode;
}

int zzparse() { return tree_walk_parse() == 0 ? 0 : 1; }
