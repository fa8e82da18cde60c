// In-line assembly blocks: their items and the folding of constant operands.
#pragma once
#include <cstdint>

struct pcodehl_t;
struct sym_t;

// Kinds of hinst_t.
enum : int {
  LABEL_HINST = 0,
  INST_HINST = 1,
};

// One operand of an instruction item.
struct asm_operand_t {
  char *name;   // symbol name, or NULL for a plain value
  sym_t *sym;   // filled by translation
  long value;   // the value, or the offset from the symbol
  asm_operand_t *next;
};

// One item of a block, in source order through next.
struct hinst_t {
  int type;     // LABEL_HINST or INST_HINST
  char *name;   // the label, or the mnemonic as written
  sym_t *sym;   // the label's symbol, filled by translation
  asm_operand_t *operands;
  long line;
  char *file;   // heap copy
  hinst_t *next;
};

// An instruction item; takes over the mnemonic and file.
hinst_t *asmInstruction(char *mnemonic, asm_operand_t *operands, long line, char *file);
// A label item (takes over the name) at the current source position.
hinst_t *asmLabel(char *name);
// Fills the operand from the expression (a symbol, a symbol plus or minus a constant, or a
// constant) and frees the expression.
void resolve_asm_constant_expression(asm_operand_t *operand, pcodehl_t *expression);
// A new operand resolved from the expression.
asm_operand_t *asm_operand(pcodehl_t *expression);
// The expression folded in 32-bit signed arithmetic.
int32_t s_compute_asm_constant(const pcodehl_t *expression);
void free_asm_list(hinst_t *list);
void free_asm_operands(asm_operand_t *list);
