// Syntax-tree and declared-type records.
#pragma once
#include <cstdint>

#include "frontend/const.h"

struct pcodehl_t;
struct typehl_t;
struct typenodehl_t;
struct hinst_t;  // in-line assembly item, built by the parser

// Operators of pcodehl_t, numbered from 1000 in the order of the table `opcodenames`.
enum : int {
  H_NOP = 1000,
  H_ADD,
  H_SUB,
  H_MUL,
  H_DIV,
  H_MOD,
  H_PREINC,
  H_PSTINC,
  H_MINUS,
  H_PLUS,
  H_PREDEC,  // 1010
  H_PSTDEC,
  H_INDIR,
  H_REF,
  H_INDEX,
  H_EQ,
  H_NE,
  H_LT,
  H_GT,
  H_LTE,
  H_GTE,  // 1020
  H_LNOT,
  H_LAND,
  H_LOR,
  H_BNOT,
  H_BAND,
  H_BOR,
  H_BXOR,
  H_SHR,
  H_SHL,
  H_IF,  // 1030
  H_IFE,
  H_JMP,
  H_CALL,
  H_SWITCH,
  H_CASE,
  H_WHILE,
  H_DO,
  H_FORPRE,
  H_FORCOND,
  H_FORPOST,  // 1040
  H_BREAK,
  H_CONTINUE,
  H_ELSE,
  H_RETURN,
  H_DEFAULT,
  H_ASSIGN,
  H_MULA,
  H_DIVA,
  H_MODA,
  H_ADDA,  // 1050
  H_SUBA,
  H_SHLA,
  H_SHRA,
  H_ANDA,
  H_ORA,
  H_XORA,
  H_COMMA,
  H_MEMBER,
  H_COND,
  H_CONDSEP,  // 1060
  H_IDENT,
  H_CNST,
  H_STRING,
  H_ASM,
  H_SIZEOFEXPR,
  H_SIZEOFTYPE,
  H_CAST,
  H_STMTLST,
  H_LABEL,
  H_CSTMT,  // 1070
  H_DECL,
  H_DECLLST,
  H_FUNCT,
  H_DEF,
  H_DEFLST,
  H_ARG,
  H_ILIST,
  H_PRAGMA,  // 1078
};
static_assert(H_PREDEC == 1010 && H_GTE == 1020 && H_IF == 1030 && H_FORPOST == 1040 &&
                  H_ADDA == 1050 && H_CONDSEP == 1060 && H_CSTMT == 1070 && H_PRAGMA == 1078,
              "operator numbering");

// Table `opcodenames`: one {code, name} row per operator, ending with a NULL name.
struct opcodename_t {
  int code;
  const char *name;
};
extern const opcodename_t opcodenames[];

// One 8-byte word of a record whose meaning depends on its kind; pointers fit.
union hlword_t {
  intptr_t i;
  void *p;
  char *name;
  pcodehl_t *node;
  typehl_t *type;
  typenodehl_t *tnode;
};
static_assert(sizeof(hlword_t) == sizeof(void *), "one word");

// The ten data words of a pcodehl_t.  Named views by operator:
//   H_IDENT:    name (heap string), is_callee (1 when the callee of an H_CALL)
//   H_MEMBER:   name (member), is_dot (1 for ".", 0 for "->")
//   H_LABEL, H_FUNCT: name
//   H_CNST:     cnst (the const_t code and value)
//   H_STRING:   str (bytes, adjacent literals joined), len
//   H_CAST, H_SIZEOFTYPE, H_DECL: type (the typehl_t of the type name / declared type)
//   H_CSTMT:    end_line, end_file (of the "}")
//   H_ILIST:    braced (bit 0 on the outermost H_ILIST of a braced list); a link whose next
//               initializer is a constant holds it instead (cnst, held): tables keep a node per
//               element, and its right is NULL
//   H_ASM:      asm_list (the block's hinst_t list; `data.asm` of the Part)
//   H_PRAGMA:   pragma (the whole pragma_t of the directive reader, ten words, copied in with memcpy)
union pcodehl_data_t {
  hlword_t word[10];
  hlword_t pragma[10];
  struct {
    union {  // word 0
      char *name;
      char *str;
      typehl_t *type;
      const_t cnst;
      long end_line;
      long braced;
      hinst_t *asm_list;
    };
    union {  // word 1
      long is_callee;
      long is_dot;
      long len;
      char *end_file;
      struct {
        int32_t held;       // 1 when an H_ILIST holds its next initializer, a constant
        int32_t held_line;  // that constant's line (its file is the link's)
      } held;
    };
  };
};
static_assert(sizeof(pcodehl_data_t) == 10 * sizeof(hlword_t), "ten data words");

// One syntax-tree node; a zero-filled heap record that holds only data.word[0] and [1], but for
// an H_PRAGMA, which holds all ten.
struct pcodehl_t {
  int opcode;             // H_NOP .. H_PRAGMA
  int32_t line;           // lines are counted to 2,147,483,647; beside the operator it packs
  pcodehl_t *left;
  pcodehl_t *right;
  pcodehl_t *flat_next;   // set by tree flattening; NULL when built
  const char *file;       // the file name, kept once per name for the whole compile
  pcodehl_data_t data;
};

// An H_ILIST that holds its next initializer, a constant, in place of a right child.
inline bool hl_holds_constant(const pcodehl_t *node) {
  return node->opcode == H_ILIST && node->data.held.held != 0;
}
// Bit 0 of a link's braced mark: a link that holds a constant is never the outermost of braces.
inline int hl_ilist_braced(const pcodehl_t *node) {
  return hl_holds_constant(node) ? 0 : static_cast<int>(node->data.braced & 1);
}
// The line of an H_CNST token: a held constant's own.
inline long hl_constant_line(const pcodehl_t *node) {
  return hl_holds_constant(node) ? node->data.held.held_line : node->line;
}

// Codes of a typenodehl_t.
enum : int {
  D_CHAR = 0,
  D_INT = 1,
  D_FLOAT = 2,
  D_DOUBLE = 3,
  D_VOID = 4,
  D_UNSIGNED = 5,
  D_SIGNED = 6,
  D_SHORT = 7,
  D_LONG = 8,
  D_CONST = 9,
  D_VOLATILE = 10,
  D_ROM = 11,
  D_RAM = 12,
  D_NEAR = 13,
  D_FAR = 14,
  D_EXTERN = 15,
  D_STATIC = 16,
  D_REGISTER = 17,
  D_TYPEDEF = 18,
  D_AUTO = 19,
  D_OVERLAY = 20,
  D_POINTER = 21,
  D_ARRAY = 22,     // word1.node: size expression, NULL for "[]"
  D_FUNCTION = 23,  // word1.p: parameter list (param_record_t, built by the parser), NULL for "()" and
                    // "(void)"; word2.i bit 0: 1 when a parameter list was written
  D_STRUCT = 24,    // word1.name: tag name; word2.type: the type after ":" or NULL;
                    // word3.type: member list (D_MEMBER nodes), NULL for a reference
  D_UNION = 25,     // as D_STRUCT
  D_ENUM = 26,      // word1.name: tag name; word2.p: enumerator list (enumerator_t), NULL for a
                    // reference
  D_MEMBER = 27,    // word1.name: member name or NULL; word2.type: the member's typehl_t;
                    // word3.node: bit-field width expression or NULL
};

// One node of a declared type.
struct typenodehl_t {
  int code;               // D_CHAR .. D_MEMBER
  hlword_t word1, word2, word3;
  typenodehl_t *next;
  typenodehl_t *prev;
};

// A declared type: a doubly linked list of typenodehl_t, read from the name outwards (declarator
// nodes in the order they apply, then the specifiers in source order).
struct typehl_t {
  typenodehl_t *head;
  typenodehl_t *tail;
};

// A zeroed node with a heap copy of file (NULL stays NULL); allocation failure posts 101.
pcodehl_t *new_pcodehl(int opcode, pcodehl_t *left, pcodehl_t *right, long line, const char *file);
// Zeroed records; allocation failure posts 101.
typenodehl_t *new_typenodehl(int code);
typehl_t *new_typehl();
// NULL for NULL; else a new list with a copy of each node (the words are shared).
typehl_t *typehl_copy(const typehl_t *list);
// Links the chain after the tail (before the head); returns the chain.
typenodehl_t *typehl_append(typehl_t *list, typenodehl_t *chain);
typenodehl_t *typehl_insert(typehl_t *list, typenodehl_t *chain);
// Free a list with its nodes; a chain of nodes.  The words are not freed.
void typehl_free(typehl_t *list);
void typenodehl_free(typenodehl_t *node);
// Frees the subtree bottom-up with the heap data of H_IDENT, H_STRING, H_FUNCT and the declared
// type of H_DECL; other data stays allocated.
void hl_free_ast(pcodehl_t *node);
// Frees the nodes and the list.
void hl_type_free(typehl_t *list);
// The operator's name, NULL for a code outside the table.
const char *s_get_opcode_name(int opcode);
// Debug printers (standard output).
void hl_print_ast(const pcodehl_t *node);
void hl_print_type(const typehl_t *list);
