/*
 * Builds and frees the items of in-line assembly blocks and folds their operand expressions into a
 * symbol, an offset or a plain number. An operand is allocated zeroed, then filled from a syntax
 * tree, whose symbol name is moved out before the tree is discarded. Folding recurses through the
 * tree, and an expression that cannot be folded posts an error and counts as 0. Items own their
 * strings and operands, which end in std::free, so strings handed in must come from the malloc
 * family.
 */
#include "frontend/asm.h"

#include <cstdlib>
#include <cstring>

#include "frontend/interhl.h"
#include "frontend/pcodehl.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/state.h"

// Zeroing matters: links and symbols start out null, and a label's operand list is empty when
// free_asm_list walks it.
static void *zalloc(size_t bytes) {
  return checked_calloc(1, bytes);
}

hinst_t *asmInstruction(char *mnemonic, asm_operand_t *operands, long line, char *file) {
  hinst_t *item = static_cast<hinst_t *>(zalloc(sizeof(hinst_t)));
  item->type = INST_HINST;
  item->name = mnemonic;
  item->operands = operands;
  item->line = line;
  item->file = file;
  return item;
}

hinst_t *asmLabel(char *name) {
  hinst_t *item = static_cast<hinst_t *>(zalloc(sizeof(hinst_t)));
  item->type = LABEL_HINST;
  item->name = name;
  item->line = yylineno;
  item->file = checked_strdup(yyfilename.c_str());
  return item;
}

// Clearing the node's pointer leaves the operand as the only owner of the string once the tree is
// discarded.
static char *take_name(pcodehl_t *ident) {
  char *name = ident->data.name;
  ident->data.name = nullptr;
  return name;
}

void resolve_asm_constant_expression(asm_operand_t *operand, pcodehl_t *expression) {
  // Only the outermost cast is looked through. A symbol counts alone or as the left side of + or
  // -; elsewhere folding reaches the identifier and posts 1253.
  pcodehl_t *e = expression->opcode == H_CAST ? expression->left : expression;
  operand->name = nullptr;
  if (e->opcode == H_IDENT) {
    operand->name = take_name(e);
    operand->value = 0;
  } else if ((e->opcode == H_ADD || e->opcode == H_SUB) && e->left->opcode == H_IDENT) {
    operand->name = take_name(e->left);
    uint32_t offset = static_cast<uint32_t>(s_compute_asm_constant(e->right));
    // For sym - 4 the offset becomes 0xfffffffc, stored as -4.
    if (e->opcode == H_SUB) offset = 0u - offset;
    operand->value = static_cast<int32_t>(offset);
  } else {
    operand->value = s_compute_asm_constant(e);
  }
  // Must come last, since e points into this tree.
  discard_ast(expression);
}

asm_operand_t *asm_operand(pcodehl_t *expression) {
  asm_operand_t *operand = static_cast<asm_operand_t *>(zalloc(sizeof(asm_operand_t)));
  resolve_asm_constant_expression(operand, expression);
  return operand;
}

// Wrapping arithmetic goes through uint32_t, whose overflow is defined.
int32_t s_compute_asm_constant(const pcodehl_t *e) {
  auto value = [](const pcodehl_t *n) { return s_compute_asm_constant(n); };
  auto wrap = [](uint32_t u) { return static_cast<int32_t>(u); };
  switch (e->opcode) {
    case H_CNST:
      return get_signed_constant_value(e->data.cnst);
    case H_CAST:
    case H_PLUS:
      return value(e->left);
    case H_MINUS:
      return wrap(0u - static_cast<uint32_t>(value(e->left)));
    case H_BNOT:
      return ~value(e->left);
    case H_LNOT:
      return !value(e->left);
    case H_LAND:
      // The right side is folded only when the left is non-zero, so 0 && 1/0 gives 0 without error
      // 1104.
      return value(e->left) ? value(e->right) != 0 : 0;
    case H_LOR:
      return value(e->left) ? 1 : value(e->right) != 0;
    default:
      break;
  }
  // Operators are checked before both children are read, as other nodes need not have two.
  switch (e->opcode) {
    case H_ADD: case H_SUB: case H_MUL: case H_DIV: case H_MOD:
    case H_EQ: case H_NE: case H_LT: case H_GT: case H_LTE: case H_GTE:
    case H_BAND: case H_BOR: case H_BXOR: case H_SHL: case H_SHR:
      break;
    default:
      post_error(1253);
      return 0;
  }
  int32_t a = value(e->left);
  int32_t b = value(e->right);
  uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  switch (e->opcode) {
    case H_ADD: return wrap(ua + ub);
    case H_SUB: return wrap(ua - ub);
    case H_MUL: return wrap(ua * ub);
    case H_DIV:
    case H_MOD:
      if (b == 0) {
        post_error(1104);
        return 0;
      }
      if (b == -1) return e->opcode == H_DIV ? wrap(0u - ua) : 0;  // INT32_MIN / -1 wraps
      return e->opcode == H_DIV ? a / b : a % b;
    case H_EQ: return a == b;
    case H_NE: return a != b;
    case H_LT: return a < b;
    case H_GT: return a > b;
    case H_LTE: return a <= b;
    case H_GTE: return a >= b;
    case H_BAND: return a & b;
    case H_BOR: return a | b;
    case H_BXOR: return a ^ b;
    case H_SHL: return wrap(ua << (ub & 31));
    default: {  // H_SHR copies the sign bit
      unsigned n = ub & 31;
      // Complementing avoids shifting a negative number: -5 >> 1 goes through 4 and 2 to -3.
      return a >= 0 ? a >> n : ~(~a >> n);
    }
  }
}

void free_asm_operands(asm_operand_t *list) {
  while (list != nullptr) {
    asm_operand_t *next = list->next;
    std::free(list->name);
    std::free(list);
    list = next;
  }
}

// Frees the whole chain with names, operands and file copies; the symbols are left alone.
void free_asm_list(hinst_t *list) {
  while (list != nullptr) {
    hinst_t *next = list->next;
    std::free(list->name);
    free_asm_operands(list->operands);
    std::free(list->file);
    std::free(list);
    list = next;
  }
}
