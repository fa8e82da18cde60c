// Low-level operator trees and statement lists: the vocabulary the instruction selector matches.
#pragma once
#include <cstdint>

#include "frontend/const.h"
#include "support/mode.h"

struct type_t;       // frontend/type.h
struct sym_t;        // frontend/symtbl.h
struct section_t;    // frontend/symtbl.h
struct hinst_t;      // in-line assembly item, built by the parser
struct idata_t;      // initializer item of translation
struct switch_t;     // switch record of translation
struct brg_state_t;  // the selector's per-node labelling record

// Operator codes.  One numbering serves both programs; each code fixes the operand width and,
// where it matters, signedness, memory space and address range.  Suffixes: 8/16/24/32 bits,
// F float, X aggregate; S/U signed/unsigned; A compound assignment; RAM/ROM memory space;
// RAM8 access bank, RAM16 banked data, ROM16 near and ROM24 far program memory.
enum : int {
  I_NOP = 100,
  I_PREINC8RAM, I_PREINC16RAM, I_PREINC24RAM, I_PREINC32RAM, I_PREINCFRAM,            // 101
  I_PSTINC8RAM, I_PSTINC16RAM, I_PSTINC24RAM, I_PSTINC32RAM, I_PSTINCFRAM,            // 106
  I_PREDEC8RAM, I_PREDEC16RAM, I_PREDEC24RAM, I_PREDEC32RAM, I_PREDECFRAM,            // 111
  I_PSTDEC8RAM, I_PSTDEC16RAM, I_PSTDEC24RAM, I_PSTDEC32RAM, I_PSTDECFRAM,            // 116
  I_PREINC8ROM, I_PREINC16ROM, I_PREINC24ROM, I_PREINC32ROM, I_PREINCFROM,            // 121
  I_PSTINC8ROM, I_PSTINC16ROM, I_PSTINC24ROM, I_PSTINC32ROM, I_PSTINCFROM,            // 126
  I_PREDEC8ROM, I_PREDEC16ROM, I_PREDEC24ROM, I_PREDEC32ROM, I_PREDECFROM,            // 131
  I_PSTDEC8ROM, I_PSTDEC16ROM, I_PSTDEC24ROM, I_PSTDEC32ROM, I_PSTDECFROM,            // 136
  I_cop8, I_cop16, I_cop24, I_cop32, I_ADDF,                                          // 141
  I_cop8A, I_cop16A, I_cop24A, I_cop32A, I_ADDFA,                                     // 146
  I_SUB8, I_MUL8S, I_MUL8U, I_DIV8S, I_DIV8U, I_MOD8S, I_MOD8U,                       // 151
  I_SUB16, I_MUL16S, I_MUL16U, I_DIV16S, I_DIV16U, I_MOD16S, I_MOD16U,                // 158
  I_SUB24, I_MUL24S, I_MUL24U, I_DIV24S, I_DIV24U, I_MOD24S, I_MOD24U,                // 165
  I_SUB32, I_MUL32S, I_MUL32U, I_DIV32S, I_DIV32U, I_MOD32S, I_MOD32U,                // 172
  I_SUBF, I_MULF, I_DIVF,                                                             // 179
  I_SUB8A, I_MUL8AS, I_MUL8AU, I_DIV8AS, I_DIV8AU, I_MOD8AS, I_MOD8AU,                // 182
  I_SUB16A, I_MUL16AS, I_MUL16AU, I_DIV16AS, I_DIV16AU, I_MOD16AS, I_MOD16AU,         // 189
  I_SUB24A, I_MUL24AS, I_MUL24AU, I_DIV24AS, I_DIV24AU, I_MOD24AS, I_MOD24AU,         // 196
  I_SUB32A, I_MUL32AS, I_MUL32AU, I_DIV32AS, I_DIV32AU, I_MOD32AS, I_MOD32AU,         // 203
  I_SUBFA, I_MULFA, I_DIVFA,                                                          // 210
  I_MOV8, I_MOV16, I_MOV24, I_MOV32, I_MOVX,                                          // 213
  I_COND, I_COND8, I_COND16, I_COND24, I_COND32, I_CONDX,                             // 218
  I_CONDSEP,                                                                          // 224
  I_IDROM16, I_IDROM24, I_IDRAM8, I_IDRAM16, I_IDSTK,                                 // 225
  I_IND8RAM8, I_IND16RAM8, I_IND24RAM8, I_IND32RAM8, I_INDXRAM8,                      // 230
  I_IND8RAM16, I_IND16RAM16, I_IND24RAM16, I_IND32RAM16, I_INDXRAM16,                 // 235
  I_IND8ROM16, I_IND16ROM16, I_IND24ROM16, I_IND32ROM16, I_INDXROM16,                 // 240
  I_IND8ROM24, I_IND16ROM24, I_IND24ROM24, I_IND32ROM24, I_INDXROM24,                 // 245
  I_BITFROM16, I_BITFROM24, I_BITFRAM8, I_BITFRAM16,                                  // 250
  I_MEMBERRAM8, I_MEMBERRAM16, I_MEMBERROM16, I_MEMBERROM24,                          // 254
  I_SHR8, I_SHR16, I_SHR24, I_SHR32,                                                  // 258
  I_SHR8A, I_SHR16A, I_SHR24A, I_SHR32A,                                              // 262
  I_SHL8, I_SHL16, I_SHL24, I_SHL32,                                                  // 266
  I_SHL8A, I_SHL16A, I_SHL24A, I_SHL32A,                                              // 270
  I_COM8, I_COM16, I_COM24, I_COM32,                                                  // 274
  I_EQ8, I_EQ16, I_EQ24, I_EQ32, I_EQF,                                               // 278
  I_GT8S, I_GT16S, I_GT24S, I_GT32S, I_GT8U, I_GT16U, I_GT24U, I_GT32U, I_GTF,        // 283
  I_LT8S, I_LT16S, I_LT24S, I_LT32S, I_LT8U, I_LT16U, I_LT24U, I_LT32U, I_LTF,        // 292
  I_TST8, I_TST16, I_TST24, I_TST32, I_TSTF,                                          // 301
  I_LOR, I_LAND, I_LNOT,                                                              // 306
  I_JMP,                                                                              // 309
  I_CALL, I_CALL8, I_CALL16, I_CALL24, I_CALL32, I_CALLX,                             // 310
  I_SWITCH8, I_SWITCH16, I_SWITCH24, I_SWITCH32,                                      // 316
  I_ARGNOP, I_ARG8, I_ARG16, I_ARG24, I_ARG32, I_ARGX,                                // 320
  I_C8TO16S, I_C8TO16U, I_C8TO24S, I_C8TO24U, I_C8TO32S, I_C8TO32U,                   // 326
  I_C16TO24S, I_C16TO24U, I_C16TO32S, I_C16TO32U, I_C24TO32S, I_C24TO32U,             // 332
  I_C8UTOF, I_C8STOF, I_C16UTOF, I_C16STOF, I_C24UTOF, I_C24STOF, I_C32UTOF, I_C32STOF,  // 338
  I_CFTO8, I_CFTO16, I_CFTO24, I_CFTO32,                                              // 346
  I_C16TO8, I_C24TO8, I_C32TO8, I_C24TO16, I_C32TO16, I_C32TO24,                      // 350
  I_CNST8, I_CNST16, I_CNST24, I_CNST32, I_CNSTF,                                     // 356
  I_INITX,                                                                            // 361
  I_RIGHT, I_LEFT,                                                                    // 362
  I_PRAGMA,                                                                           // 364
  I_IF,                                                                               // 365
  I_LABEL,                                                                            // 366
  I_GOTO,                                                                             // 367
  I_RET, I_RET8, I_RET16, I_RET24, I_RET32, I_RETX,                                   // 368
  I_ASM,                                                                              // 374
  I_BFUNCT, I_EFUNCT,                                                                 // 375
  I_SECTION,                                                                          // 377
};
static_assert(I_cop8 == 141 && I_SUB8 == 151 && I_SUBFA == 210 && I_IDROM16 == 225 &&
                  I_SHR8 == 258 && I_GT8S == 283 && I_CALL == 310 && I_C8UTOF == 338 &&
                  I_CNST8 == 356 && I_RET == 368 && I_SECTION == 377,
              "operator numbering");

// The operation of a commutative operator (I_cop8 .. I_cop32A), data.expr.cop.
enum : int {
  B_ADD = 0,
  B_AND = 1,
  B_OR = 2,
  B_XOR = 3,
};

// One node of a low-level tree; a zero-filled heap record.  A node owns its kids and its
// selector state; symbols, labels, section, switch record, assembly items and file name are
// shared and not freed with it, and so are its types unless it made them (own_type, own_orig).
struct pcodell_t {
  uint32_t line;
  const char *file;
  pcodell_t *left;
  pcodell_t *right;
  type_t *type;
  int is_rvalue;        // made by the lvalue-to-rvalue conversion
  type_t *orig_type;    // with is_rvalue: the operand's type before that conversion
  int opcode;           // I_NOP .. I_SECTION
  union {
    struct {
      const_t cnst;                 // constants
      struct {
        sym_t *sym;
      } var;                        // identifiers
      long step;                    // increments and decrements
      long size;                    // indirections and assignments: bytes accessed
      unsigned lvalue : 1;          // indirections: designates a modifiable object
      struct {
        long offset;
        int bit_pos;
        int bit_size;
        int is_signed;
      } member;                     // members and bit-fields
      struct {
        sym_t *else_lbl;
        sym_t *end_lbl;
      } cond;                       // I_COND .. I_CONDX, I_CONDSEP
      struct {
        sym_t *lbl;
      } logic;                      // I_LOR, I_LAND
      int cop;                      // B_ADD .. B_XOR
    } expr;
    struct {
      idata_t *idata;
    } initx;
    struct {
      sym_t *lbl;                   // I_JMP, I_IF: target; I_RET..: the return label
      long size;                    // I_RET..: bytes returned
#if !VRC_NONEXTENDED
      long frame;                   // I_RET..: parameter frame size
#endif
    } jmp;
    struct {
      long arg_size;
    } call;
    struct {
      sym_t *sym;
    } label;
    struct {
      sym_t *sym;
      long locals;
      long params;
      long ret_size;
    } funct;
    struct {
      hinst_t *items;
    } inline_asm;                   // I_ASM ("asm" is a keyword)
    struct {
      switch_t *rec;
    } swtch;
    intptr_t pragma[10];            // I_PRAGMA: the directive's pragma_t, copied whole
    struct {
      section_t *scn;
    } section;
  } data;
  long value_size;      // assignments, indirections, calls (value returned), arguments
  // The types made for this node alone, freed with it while it still holds them: a file's
  // expressions make millions, which nothing needs once the statement's code is made.
  type_t *own_type;
  type_t *own_orig;
  // Selector state: NULL until labelled.  The selector owns it (a pool it empties after each
  // tree), so it is never freed or read here.
  brg_state_t *state;
};

// One statement: a tree in a doubly linked list addressed by its first node.
struct stmt_t {
  pcodell_t *tree;
  stmt_t *next;
  stmt_t *prev;
  // Where the end of the list this statement heads was found when it was last joined: lists are
  // joined after lists as deep as the input nests, so an append starts its walk there.
  stmt_t *last;
};

inline type_t *pcodellType(const pcodell_t *p) { return p->type; }
inline pcodell_t *&LEFT_CHILD(pcodell_t *p) { return p->left; }
inline pcodell_t *&RIGHT_CHILD(pcodell_t *p) { return p->right; }
inline pcodell_t *pcodell_right(const pcodell_t *p) { return p->right; }

// Nodes.  Allocation failures post message 101.
pcodell_t *pcodell_create(int opcode, pcodell_t *left, pcodell_t *right, long line,
                          const char *file);
// Deep copy of the nodes; the types a node made are copied, its other types, the symbols and
// the state pointer are shared with the original, so copy only trees that the selector has not
// labelled yet.
pcodell_t *pcodell_copy(const pcodell_t *tree);
void pcodellFreeTree(pcodell_t *tree);
// The earliest line a node of the tree was made at, with that node's file (0 and null for none):
// where a statement starts, as its tree records it.
long pcodell_first_line(const pcodell_t *tree, const char **file);
// Types the node takes as its own: t is a chain nothing else holds, moved to the tree nodes'
// type pool (t's records are gone). Whatever the node held before stays.
void pcodell_own_type(pcodell_t *p, type_t *t);
// As pcodell_own_type, but the type the node made before is freed: nothing else may hold it.
void pcodell_retype(pcodell_t *p, type_t *t);
// The same for orig_type, whose earlier record is freed if the node made it; and forgetting it.
void pcodell_own_orig(pcodell_t *p, type_t *t);
void pcodell_drop_orig(pcodell_t *p);

// Statements.
stmt_t *stmtCreate(pcodell_t *tree);
// Joins stmt (possibly the head of a list) after the last node of list; returns list.  Lists
// are never cut, so the walk from a statement's last mark to the end is short.
stmt_t *stmtAppend(stmt_t *list, stmt_t *stmt);
// The last node of the list from stmt on.
stmt_t *stmtLast(stmt_t *stmt);
void stmtInsertAfter(stmt_t *node, stmt_t *stmt);
void stmtFreeList(stmt_t *list);
// Frees a statement's tree once its code is made, and gives the emptied chunks of the node pool
// and of the nodes' types back.
void stmtFreeTree(stmt_t *stmt);

// Predicates on a node's operator (1 or 0).
int isPcodellBitfield(const pcodell_t *p);
int isPcodellIdentifier(const pcodell_t *p);
int is_identifier(const pcodell_t *p);
int is_pcodell_commutativeOperator(const pcodell_t *p);
int isPcodellSimpleAssignment(const pcodell_t *p);
int isPcodellNop(const pcodell_t *p);
int isPcodellIndirection(const pcodell_t *p);
int is_pcodell_constant(const pcodell_t *p);
int is_opcode_cast(int opcode);
// A constant of integer type whose value is 0, or of float type whose value equals 0.0.
int isPcodellZero(const pcodell_t *p);
// The function symbol of an I_IDROM16 or I_IDROM24 node, else NULL.
sym_t *ll_get_function_sym(const pcodell_t *p);
// Sets data.expr.lvalue of an indirection node from what it designates.
void set_pcodell_lvalue(pcodell_t *ind);

// The operator's name, NULL for a code without one.
const char *pcodell_get_opcode_name(int opcode);
// Prints the tree on standard output, one line per node in prefix order.
void pcodell_dbg_dump_tree(const pcodell_t *tree);
