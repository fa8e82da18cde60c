// Low-level node builders: the only code that chooses a low-level operator.  Each builder picks
// the operator whose width, signedness, memory space and range match its operands' types, folds
// operations on constants, and returns the tree.  Unless said otherwise a builder does not type
// the node it makes (the caller does), and the last two arguments are the line and file charged
// to the new node.  Folded or dropped operands are not freed.
#pragma once
#include <cstdint>

#include "frontend/const.h"
#include "support/mode.h"
#include "translate/pcodell.h"

struct type_t;
struct sym_t;
struct member_t;
struct hinst_t;
struct switch_t;

// ---- Sizes and constants ---------------------------------------------------------------------
// Bytes of an object of type t: char 1, int and short 2, short long 3, long and float 4, void 0;
// pointers 2 (data memory, near program memory) or 3 (far program memory); an array without a
// count counts one element; structs and unions as their definition records (no padding).
long ll_sizeof_type(const type_t *t);
// Sizes stop growing here, far above any memory: a type too large for every object keeps a size
// the checks can refuse instead of one that wrapped round to something small.
constexpr long LL_SIZE_CAP = 1L << 48;
long ll_size_sum(long a, long b);
// Bytes of the saved frame pointer: 2 with the large-stack option, else 1.
int ll_get_frame_pointer_size();
// Untyped constant node of the width of `code`.
pcodell_t *ll_constant(int code, uint32_t value, long line, const char *file);
// Typed constant nodes of the narrowest code that holds v one step inside its limits.
pcodell_t *ll_new_unsigned_const(uint32_t v, long line, const char *file);
pcodell_t *ll_new_signed_const(int32_t v, long line, const char *file);
pcodell_t *ll_new_float_const(uint32_t bits, long line, const char *file);
const_t ll_get_constant_value(const pcodell_t *node);
// A new basic type for a constant code.
type_t *ll_get_constant_type(int code);

// ---- Leaves, references and members ---------------------------------------------------------
pcodell_t *ll_ident(sym_t *sym, long line, const char *file);
// Line and file are the address node's.
pcodell_t *ll_indir(pcodell_t *addr, long size, int space, int range);
// The address of x: the kid of an indirection (whose node is dropped), else x; makes no node.
pcodell_t *ll_reference(pcodell_t *x, int location, int range);
// A member of a constant address folds into a copy of the address constant (typed as a pointer
// to the member) and frees obj.
pcodell_t *ll_member_access(pcodell_t *obj, const member_t *member, long line, const char *file);
pcodell_t *ll_right(pcodell_t *a, pcodell_t *b, long line, const char *file);
pcodell_t *ll_left(pcodell_t *a, pcodell_t *b, long line, const char *file);

// ---- Arithmetic, bitwise, shifts: chosen and folded in the left operand's type -------------
pcodell_t *ll_add(pcodell_t *l, pcodell_t *r, long line, const char *file);
pcodell_t *ll_sub(pcodell_t *l, pcodell_t *r, long line, const char *file);
pcodell_t *ll_mul(pcodell_t *l, pcodell_t *r, long line, const char *file);
pcodell_t *ll_div(pcodell_t *l, pcodell_t *r, long line, const char *file);
pcodell_t *ll_mod(pcodell_t *l, pcodell_t *r, long line, const char *file);
pcodell_t *ll_bitwise_and(pcodell_t *l, pcodell_t *r, long line, const char *file);
pcodell_t *ll_bitwise_or(pcodell_t *l, pcodell_t *r, long line, const char *file);
pcodell_t *ll_bitwise_xor(pcodell_t *l, pcodell_t *r, long line, const char *file);
// A constant is complemented in place and returned.
pcodell_t *ll_bitwise_not(pcodell_t *x, long line, const char *file);
// One right shift serves signed and unsigned values: zeros enter at the top.
pcodell_t *ll_shift_left(pcodell_t *v, pcodell_t *n, long line, const char *file);
pcodell_t *ll_shift_right(pcodell_t *v, pcodell_t *n, long line, const char *file);

// ---- Comparisons and logic ------------------------------------------------------------------
pcodell_t *ll_less_than(pcodell_t *l, pcodell_t *r, long line, const char *file);
pcodell_t *ll_greater_than(pcodell_t *l, pcodell_t *r, long line, const char *file);
pcodell_t *ll_equal(pcodell_t *l, pcodell_t *r, long line, const char *file);
pcodell_t *ll_test(pcodell_t *x, long line, const char *file);
pcodell_t *ll_logical_not(pcodell_t *t, long line, const char *file);
pcodell_t *ll_logical_or(pcodell_t *a, pcodell_t *b, sym_t *lbl, long line, const char *file);
pcodell_t *ll_logical_and(pcodell_t *a, pcodell_t *b, sym_t *lbl, long line, const char *file);
// C(test, I_LEFT(I_CONDSEP(a, I_RIGHT(I_LABEL else_lbl, b)), I_LABEL end_lbl)).
pcodell_t *ll_conditional(pcodell_t *test, pcodell_t *a, pcodell_t *b, sym_t *else_lbl,
                          sym_t *end_lbl, long line, const char *file);

// ---- Assignments, increments, calls ---------------------------------------------------------
pcodell_t *ll_assign(pcodell_t *target, pcodell_t *value, long size, long line, const char *file);
pcodell_t *ll_add_assign(pcodell_t *t, pcodell_t *v, long line, const char *file);
pcodell_t *ll_sub_assign(pcodell_t *t, pcodell_t *v, long line, const char *file);
pcodell_t *ll_mul_assign(pcodell_t *t, pcodell_t *v, long line, const char *file);
pcodell_t *ll_div_assign(pcodell_t *t, pcodell_t *v, long line, const char *file);
pcodell_t *ll_mod_assign(pcodell_t *t, pcodell_t *v, long line, const char *file);
pcodell_t *ll_shift_left_assign(pcodell_t *t, pcodell_t *v, long line, const char *file);
pcodell_t *ll_shift_right_assign(pcodell_t *t, pcodell_t *v, long line, const char *file);
pcodell_t *ll_and_assign(pcodell_t *t, pcodell_t *v, long line, const char *file);
pcodell_t *ll_or_assign(pcodell_t *t, pcodell_t *v, long line, const char *file);
pcodell_t *ll_xor_assign(pcodell_t *t, pcodell_t *v, long line, const char *file);
pcodell_t *ll_pre_increment(pcodell_t *t, long step, long line, const char *file);
pcodell_t *ll_post_increment(pcodell_t *t, long step, long line, const char *file);
pcodell_t *ll_pre_decrement(pcodell_t *t, long step, long line, const char *file);
pcodell_t *ll_post_decrement(pcodell_t *t, long step, long line, const char *file);
// f's type is a pointer to the called function; args is an I_ARG.. chain through `left`.
pcodell_t *ll_call(pcodell_t *f, pcodell_t *args, long line, const char *file);
pcodell_t *ll_arg(pcodell_t *v, int is_nop, long line, const char *file);
// Conversion of x to T: retypes x, converts a constant in place, or wraps x in a node.
pcodell_t *ll_cast(pcodell_t *x, const type_t *T, long line, const char *file);

// ---- Statements and functions ---------------------------------------------------------------
pcodell_t *ll_nop_statement(long line, const char *file);
pcodell_t *ll_label(sym_t *sym, long line, const char *file);
pcodell_t *ll_jump_statement(sym_t *lbl, long line, const char *file);
// Jumps to lbl when the test is true.
pcodell_t *ll_if_statement(pcodell_t *test, sym_t *lbl, long line, const char *file);
pcodell_t *ll_switch_statement(pcodell_t *ctl, switch_t *sw, long line, const char *file);
#if VRC_NONEXTENDED
pcodell_t *ll_return_statement(pcodell_t *v, sym_t *ret_lbl, long line, const char *file);
#else
pcodell_t *ll_return_statement(pcodell_t *v, long param_frame, sym_t *ret_lbl, long line,
                               const char *file);
#endif
pcodell_t *ll_function_begin(sym_t *fsym, long param_frame, long local_frame, long line,
                             const char *file);
pcodell_t *ll_function_end(sym_t *fsym, long param_frame, long local_frame, long line,
                           const char *file);
// Line and file are those of the first item.
pcodell_t *ll_assembly(hinst_t *items);

// ---- Initializer items -----------------------------------------------------------------------
// One per byte of a static object's image (data.var.init) or of an automatic object's
// initializer (I_INITX); built by ll_process_initializers (translate/trnvzk_init.h). In a
// static object's image, bytes of value in a row are one BYTES_INITIALIZER run: a table holds
// hundreds of thousands of them.

// idata_t::type.
enum : int {
  VALUE_INITIALIZER = 0,
  ADDRESS_INITIALIZER = 1,
  EXPRESSION_INITIALIZER = 2,
  BYTES_INITIALIZER = 3,
};

struct idata_t {
  int type;  // VALUE_INITIALIZER .. BYTES_INITIALIZER
  union {
    unsigned char value;  // VALUE_INITIALIZER: the byte
    struct {
      unsigned char *bytes;  // heap block of `capacity` bytes, owned by the item
      int32_t count;
      int32_t capacity;
    } run;                // BYTES_INITIALIZER
    struct {
      sym_t *sym;
      int32_t offset;     // added to the symbol's address
      int byte;           // 0 low, 1 high, 2 upper byte of the address
    } address;            // ADDRESS_INITIALIZER
    pcodell_t *tree;      // EXPRESSION_INITIALIZER: executed as a statement
  } data;
  idata_t *next;
};
