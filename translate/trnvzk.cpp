/*
 * Builds the nodes of a compiler's low-level expression and statement tree, choosing opcodes by
 * operand size, signedness and memory space. Opcodes come from adding offsets to the first member
 * of an operator family, so the arithmetic here depends on how the opcode enumeration is laid out.
 * Sizes come from ll_sizeof_type, so an operand must carry its type before it is handed to a
 * builder that selects by width. When both operands of an arithmetic, bitwise or shift builder are
 * constants, the result is computed at once and leftover operands are freed, so callers must go on
 * with the returned node alone. Casts may likewise change their operand in place, wrap it or
 * return it as it was.
 */
#include "translate/trnvzk.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "frontend/asm.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/state.h"
#include "translate/trnlayer.h"

// ---- Type classes --------------------------------------------------------------------------

static int s_is_integer(const type_t *t) {
  return is_type_basic(t) && (t->data.basic.base == BT_CHAR || t->data.basic.base == BT_INT);
}
static int s_is_float(const type_t *t) {
  return is_type_basic(t) && t->data.basic.base == BT_FLOAT;
}
static int s_is_arithmetic(const type_t *t) { return s_is_integer(t) || s_is_float(t); }
// Pointers and every other kind count as unsigned.
static int s_is_signed(const type_t *t) { return is_type_basic(t) && t->is_signed; }

// Asserts through ll_sizeof_type when the node has no type yet.
static long s_size(const pcodell_t *p) { return ll_sizeof_type(p->type); }

// Offset of a 1- to 4-byte width within an operator family.
static int s_width(long size) {
  // The result is added to a family's 8-bit opcode, so the 8-, 16-, 24- and 32-bit members must be
  // consecutive: size 3 gives offset 2, the 24-bit member. A void or aggregate size stops here.
  VRC_ASSERT(size >= 1 && size <= 4);
  return static_cast<int>(size - 1);
}
// As s_width, with the aggregate (X) member of the family for every other size.
static int s_width_or_x(long size) { return size >= 1 && size <= 4 ? static_cast<int>(size - 1) : 4; }

// Families of seven per width: SUB, MUL S/U, DIV S/U, MOD S/U.
constexpr int ARITH_STRIDE = I_SUB16 - I_SUB8;

static pcodell_t *s_node(int opcode, pcodell_t *left, pcodell_t *right, long line,
                         const char *file) {
  return pcodell_create(opcode, left, right, line, file);
}

// ---- Sizes and constants -------------------------------------------------------------------

long ll_sizeof_type(const type_t *type) {
  // Sizes are in target bytes. An int takes 2, 3 or 4 of them depending on its short and long
  // flags, and a plain int has the same size as a short one.
  VRC_ASSERT(type != NULL);
  switch (type->type) {
    case BASIC_TYPE:
      switch (type->data.basic.base) {
        case BT_VOID: return 0;
        case BT_CHAR: return 1;
        case BT_FLOAT:
        case 5: return 4;
        default:
          VRC_ASSERT(type->data.basic.base == BT_INT);
          // Short and long set together mean the 3-byte integer. This test has to come before the
          // one for long alone, or such a type would be given 4 bytes.
          if (type->is_short && type->is_long) return 3;
          if (type->is_long) return 4;
          return 2;
      }
    case POINTER_TYPE:
      // A pointer's size depends on where its target lives, so the target's location and range
      // must be settled before the size is asked for. A pointer to data memory takes 2 bytes
      // whatever its range; elsewhere a near one takes 2 and the others 3.
      VRC_ASSERT(type->next != NULL);
      VRC_ASSERT(type->next->location != NO_LOC);
      VRC_ASSERT(type->next->range != NO_RANGE);
      if (type->next->location == RAM_LOC) return 2;
      return type->next->range == NEAR_RANGE ? 2 : 3;
    case ARRAY_TYPE: {
      VRC_ASSERT(type->next != NULL);
      // An array of count zero is sized as one element, which also keeps the division below from
      // dividing by zero.
      const long count = type->data.array.count != 0 ? type->data.array.count : 1;
      const long element = ll_sizeof_type(type->next);
      // The limit is tested by division, so the product is formed only when it fits under
      // LL_SIZE_CAP. Nested arrays stay bounded too, because the element size of an inner array
      // has already passed through this cap.
      return element > LL_SIZE_CAP / count ? LL_SIZE_CAP : element * count;
    }
    case SUE_TYPE:
      VRC_ASSERT(type->data.sue.tag != NULL);
      if (type->data.sue.tag->type == NULL) {
        // An incomplete tag has had its message; one byte lets translation go on.
        VRC_ASSERT(get_error_count() > 0);
        return 1;
      }
      return type->data.sue.tag->type->size;
    // A function is measured as its address, with the same 2 or 3 bytes as a pointer to it outside
    // data memory.
    case FUNCTION_TYPE:
      return type->range == NEAR_RANGE ? 2 : 3;
  }
  VRC_ASSERT(0);
}

// The cap is applied after the addition, so a + b must itself fit in a long.
long ll_size_sum(long a, long b) { return std::min(a + b, LL_SIZE_CAP); }

int ll_get_frame_pointer_size() { return stack_multi_bank_flag ? 2 : 1; }

// Indexed by constant code. The codes must run signed then unsigned for each width from 8 to 32
// bits, with float last; both signs of a width share an opcode, and the code kept in the node
// tells them apart.
static const int constant_opcode[] = {I_CNST8,  I_CNST8,  I_CNST16, I_CNST16, I_CNST24,
                                      I_CNST24, I_CNST32, I_CNST32, I_CNSTF};

// The value is stored as given, without masking to the width of the code. No type is assigned
// here; s_typed_constant adds one, while folded results leave that to whoever receives them.
pcodell_t *ll_constant(int code, uint32_t value, long line, const char *file) {
  VRC_ASSERT(code >= CONST_S8 && code <= CONST_FLOAT);
  pcodell_t *p = s_node(constant_opcode[code], nullptr, nullptr, line, file);
  p->data.expr.cnst.code = code;
  p->data.expr.cnst.value.word = value;
  return p;
}

static pcodell_t *s_typed_constant(int code, uint32_t word, long line, const char *file) {
  pcodell_t *p = ll_constant(code, word, line, file);
  p->type = ll_get_constant_type(code);
  return p;
}

// Each range stops one below its width's largest value.
pcodell_t *ll_new_unsigned_const(uint32_t v, long line, const char *file) {
  // For example, 254 gets CONST_U8, 255 already moves to CONST_U16, 65535 to CONST_U24 and
  // 16777215 to CONST_U32.
  int code = v <= 254u        ? CONST_U8
             : v <= 65534u    ? CONST_U16
             : v < 16777215u  ? CONST_U24
                              : CONST_U32;
  return s_typed_constant(code, v, line, file);
}

// Both ends of each range are one step inside the width's limits.
pcodell_t *ll_new_signed_const(int32_t v, long line, const char *file) {
  // Going through uint32_t gives the two's complement pattern. For -5 this is 0xFFFFFFFB, stored
  // as 0xFB under CONST_S8. The 3-byte case is not masked, so -40000 is stored as 0xFFFF63C0 with
  // its sign still in the top byte.
  uint32_t word = static_cast<uint32_t>(v);
  if (v >= -127 && v <= 126) return s_typed_constant(CONST_S8, word & 0xffu, line, file);
  if (v > -32768 && v < 32767) return s_typed_constant(CONST_S16, word & 0xffffu, line, file);
  if (v > -8388608 && v < 8388607) return s_typed_constant(CONST_S24, word, line, file);
  return s_typed_constant(CONST_S32, word, line, file);
}

// The argument is the bit pattern of the float, stored without conversion.
pcodell_t *ll_new_float_const(uint32_t bits, long line, const char *file) {
  return s_typed_constant(CONST_FLOAT, bits, line, file);
}

const_t ll_get_constant_value(const pcodell_t *node) {
  VRC_ASSERT(is_pcodell_constant(node));
  return node->data.expr.cnst;
}

// Returns a newly created type on every call, so the caller may hang it on a node without sharing
// it.
type_t *ll_get_constant_type(int code) {
  VRC_ASSERT(code >= CONST_S8 && code <= CONST_FLOAT);
  type_t *t = type_create();
  t->type = BASIC_TYPE;
  if (code == CONST_FLOAT) {
    t->data.basic.base = BT_FLOAT;
    return t;
  }
  // Integer codes alternate between signed and unsigned, so an even code is signed. s_integer_code
  // relies on the same order in the other direction.
  t->is_signed = (code % 2 == 0);
  switch (code) {
    case CONST_S8:
    case CONST_U8: t->data.basic.base = BT_CHAR; break;
    case CONST_S16:
    case CONST_U16: t->data.basic.base = BT_INT; t->is_short = 1; break;
    case CONST_S24:
    // Both flags together are how ll_sizeof_type recognises 3 bytes; setting just one would change
    // the width.
    case CONST_U24: t->data.basic.base = BT_INT; t->is_short = 1; t->is_long = 1; break;
    default: t->data.basic.base = BT_INT; t->is_long = 1; break;
  }
  return t;
}

// ---- Leaves, references and members --------------------------------------------------------

pcodell_t *ll_ident(sym_t *sym, long line, const char *file) {
  // Automatic variables take the stack opcode without a look at their type's location or range.
  // For other storage classes both are read from the type, and a location other than ROM_LOC is
  // handled as data memory.
  int opcode;
  if (sym->data.var.sclass == AUTO) {
    opcode = I_IDSTK;
  } else {
    const type_t *t = sym->data.var.type;
    bool near = t->range == NEAR_RANGE;
    if (t->location == ROM_LOC)
      opcode = near ? I_IDROM16 : I_IDROM24;
    else
      opcode = near ? I_IDRAM8 : I_IDRAM16;
  }
  pcodell_t *p = s_node(opcode, nullptr, nullptr, line, file);
  p->data.expr.var.sym = sym;
  return p;
}

// Two choices make the opcode: memory space and range pick the group, then the size picks the
// member within it. Sizes outside 1 to 4 bytes take the aggregate member, whose opcode does not
// tell the length, so the exact size is stored in the node as well. The result is marked as an
// lvalue and takes its source position from the address.
pcodell_t *ll_indir(pcodell_t *addr, long size, int space, int range) {
  int group;
  if (space == RAM_LOC)
    group = range == NEAR_RANGE ? I_IND8RAM8 : I_IND8RAM16;
  else
    group = range == NEAR_RANGE ? I_IND8ROM16 : I_IND8ROM24;
  pcodell_t *p = s_node(group + s_width_or_x(size), addr, nullptr, addr->line, addr->file);
  p->data.expr.size = size;
  p->value_size = size;
  set_pcodell_lvalue(p);
  return p;
}

// Taking the address of an indirection yields the address expression beneath it; other nodes come
// back unchanged. Location and range are checked but do not influence the result.
pcodell_t *ll_reference(pcodell_t *x, int location, int range) {
  VRC_ASSERT(location == RAM_LOC || location == ROM_LOC);
  VRC_ASSERT(range == NEAR_RANGE || range == FAR_RANGE);
  return isPcodellIndirection(x) ? x->left : x;
}

// A member of an object at a constant address: the address constant itself moves by the offset.
static pcodell_t *s_fold_member_address(pcodell_t *p, const member_t *member) {
  // Reached from ll_member_access for a member that is not a bit-field when the object's address
  // is a constant. No member node is needed then, as the offset can be added during translation.
  VRC_ASSERT(isPcodellIndirection (p));
  pcodell_t *c = p->left;
  uint32_t word = c->data.expr.cnst.value.word;
  uint32_t moved = word + static_cast<uint32_t>(member->offset);
  switch (ll_sizeof_type(c->type)) {
    // The sum wraps within the address width. A 2-byte address 0xFFFE moved by 4 becomes 0x0002,
    // the carry is dropped and the upper half of the stored word is left alone; a 3-byte address
    // is cut to 24 bits.
    case 2: word = (word & 0xffff0000u) | (moved & 0xffffu); break;
    case 3: word = moved & 0x00ffffffu; break;
    default: VRC_ASSERT(0);
  }
  c->data.expr.cnst.value.word = word;
  // The new type replaces the old one after the switch above has read the old address width.
  pcodell_own_type(c, type_reference(type_copy(member->type)));
  // The constant lies inside the tree of p, so it has to be copied before that tree is freed. The
  // caller's object node is gone afterwards.
  pcodell_t *result = pcodell_copy(c);
  pcodellFreeTree(p);
  return result;
}

// The object must have a left child, its address, and its own type supplies the memory space and
// range. On the folding path the object is consumed; otherwise it becomes the child of the new
// node.
pcodell_t *ll_member_access(pcodell_t *obj, const member_t *member, long line, const char *file) {
  VRC_ASSERT(obj->left);
  bool rom = obj->type->location == ROM_LOC;
  bool near = obj->type->range == NEAR_RANGE;
  int opcode;
  // Bit-fields are tested before the constant address because a folded address could not carry the
  // bit position and width. A bit-field at a constant address therefore still gets its own node.
  if (member->is_bitfield)
    opcode = rom ? (near ? I_BITFROM16 : I_BITFROM24) : (near ? I_BITFRAM8 : I_BITFRAM16);
  else if (is_pcodell_constant(obj->left))
    return s_fold_member_address(obj, member);
  else
    opcode = rom ? (near ? I_MEMBERROM16 : I_MEMBERROM24) : (near ? I_MEMBERRAM8 : I_MEMBERRAM16);
  pcodell_t *p = s_node(opcode, obj, nullptr, line, file);
  p->data.expr.member.offset = member->offset;
  p->data.expr.member.bit_pos = member->bitfield_pos;
  p->data.expr.member.bit_size = member->bitfield_width;
  p->data.expr.member.is_signed = s_is_signed(member->type);
  return p;
}

pcodell_t *ll_right(pcodell_t *a, pcodell_t *b, long line, const char *file) {
  return s_node(I_RIGHT, a, b, line, file);
}

pcodell_t *ll_left(pcodell_t *a, pcodell_t *b, long line, const char *file) {
  return s_node(I_LEFT, a, b, line, file);
}

// ---- Constant folding ----------------------------------------------------------------------
// Integer results are computed in 32- or 64-bit arithmetic, which wraps where the target wraps
// and never overflows on the host (most negative value / -1, shift counts of the width or more).

enum fold_op_t { F_ADD, F_SUB, F_MUL, F_DIV, F_MOD, F_AND, F_OR, F_XOR, F_SHL, F_SHR };

static int s_both_constant(const pcodell_t *l, const pcodell_t *r) {
  return is_pcodell_constant(l) && is_pcodell_constant(r);
}

static uint32_t s_mask(long size) {
  switch (size) {
    case 1: return 0xffu;
    case 2: return 0xffffu;
    case 3: return 0xffffffu;
    case 4: return 0xffffffffu;
  }
  VRC_ASSERT(0);
}

// A result in the left operand's width: 1 and 2 bytes replace the low bytes of the left word and
// keep its upper bytes, 3 bytes are masked to 24 bits, 4 bytes take the whole word.
static uint32_t s_store(uint32_t left, uint32_t result, long size) {
  // With a left word of 0x1234, a result of 0x1FF and size 1, the stored word is 0x12FF: the low
  // byte is replaced and the carry above it is lost.
  if (size <= 2) return (left & ~s_mask(size)) | (result & s_mask(size));
  return result & s_mask(size);
}

// Works in 64 bits so that the 4-byte case fits. For 0xFB in one byte, v is 251 and the sign bit
// 128 is set, so 256 is subtracted and -5 returned. Bits above the given width are ignored.
static int64_t s_sign_extend(uint32_t word, long size) {
  uint32_t mask = s_mask(size);
  int64_t v = word & mask;
  int64_t sign = int64_t{1} << (size * 8 - 1);
  return (v & sign) ? v - (sign << 1) : v;
}

// Any constant as a float: the float itself, or an integer read by its code.
static float s_float_value(const const_t &c) {
  if (c.code == CONST_FLOAT) return get_float_constant_value(c);
  if (c.code % 2 == 0) return static_cast<float>(get_signed_constant_value(c));
  return static_cast<float>(get_unsigned_constant_value(c));
}

// IEEE division, spelt out so that a zero divisor is defined behaviour on the host too.
static float s_float_divide(float a, float b) {
  // Zero or NaN over zero gives NaN; other dividends give an infinity. The sign comes from signbit
  // rather than a comparison with zero, so that 1 divided by -0.0 yields negative infinity.
  if (b != 0.0f) return a / b;
  if (a == 0.0f || std::isnan(a)) return std::numeric_limits<float>::quiet_NaN();
  bool negative = std::signbit(a) != std::signbit(b);
  return negative ? -std::numeric_limits<float>::infinity()
                  : std::numeric_limits<float>::infinity();
}

static pcodell_t *s_fold_float(fold_op_t op, const pcodell_t *l, const pcodell_t *r, long line,
                               const char *file) {
  // Both operands are read through s_float_value, so an integer constant on the right of a float
  // works as well. The result takes the left operand's code.
  float a = s_float_value(l->data.expr.cnst);
  float b = s_float_value(r->data.expr.cnst);
  float result;
  switch (op) {
    case F_ADD: result = a + b; break;
    case F_SUB: result = a - b; break;
    case F_MUL: result = a * b; break;
    case F_DIV: result = s_float_divide(a, b); break;
    default: VRC_ASSERT(0);
  }
  return ll_constant(l->data.expr.cnst.code, float_to_constant_word(result), line, file);
}

// Quotient or remainder in the left operand's width; a zero divisor keeps the left operand.
static pcodell_t *s_fold_divide(fold_op_t op, bool is_signed, pcodell_t *l, const pcodell_t *r,
                                long line, const char *file) {
  // This hands back l itself and not a copy. s_folded notices that by comparing pointers and frees
  // the divisor alone.
  if (get_unsigned_constant_value(r->data.expr.cnst) == 0) return l;
  long size = s_size(l);
  uint32_t lw = l->data.expr.cnst.value.word;
  uint32_t rw = r->data.expr.cnst.value.word;
  int64_t a, b;
  if (is_signed) {
    // Both words are sign-extended at the left operand's width. In one byte 0xF9 / 2 is -7 / 2,
    // which truncates to -3 and is stored as 0xFD, and the remainder is -1. The quotient -128 / -1
    // is 128 in 64 bits and wraps back to 0x80 when stored.
    a = s_sign_extend(lw, size);
    b = s_sign_extend(rw, size);
  } else if (size <= 2) {
    // The upper bytes of a narrow constant may hold leftovers, since s_store preserves them, so
    // they are masked off before dividing.
    a = lw & s_mask(size);
    b = rw & s_mask(size);
  } else {  // 24- and 32-bit words are divided whole
    a = lw;
    b = rw;
  }
  // The divisor may still vanish in the left width (a wider right operand): keep the left too.
  if (b == 0) return l;
  int64_t result = op == F_DIV ? a / b : a % b;
  return ll_constant(l->data.expr.cnst.code, s_store(lw, static_cast<uint32_t>(result), size),
                     line, file);
}

static pcodell_t *s_fold_value(fold_op_t op, pcodell_t *l, pcodell_t *r, long line,
                               const char *file) {
  // The value to be shifted must not be a float, and the count must already have been cast to one
  // byte.
  if (op == F_SHL || op == F_SHR) {
    VRC_ASSERT(!s_is_float (pcodellType (l)));
    VRC_ASSERT(ll_sizeof_type (pcodellType (r)) == 1);
  }
  // The left operand alone decides whether the calculation is done in float, so operands have to
  // be brought to a common type beforehand.
  if (s_is_float(l->type) && (op == F_ADD || op == F_SUB || op == F_MUL || op == F_DIV))
    return s_fold_float(op, l, r, line, file);
  if (op == F_DIV) return s_fold_divide(op, s_is_signed(l->type) || s_is_signed(r->type), l, r, line, file);
  if (op == F_MOD) {
    // The remainder takes its signedness from the constant's code, where an even code means
    // signed, and has no float form.
    int code = l->data.expr.cnst.code;
    VRC_ASSERT(code != CONST_FLOAT);
    return s_fold_divide(op, code % 2 == 0, l, r, line, file);
  }
  long size = s_size(l);
  VRC_ASSERT(size >= 1 && size <= 4);
  uint32_t lw = l->data.expr.cnst.value.word;
  uint32_t rw = r->data.expr.cnst.value.word;
  uint32_t word;
  switch (op) {
    // Unsigned 32-bit arithmetic wraps without undefined behaviour, and s_store then cuts the
    // result to the left width. In one byte 0xFF + 1 is 0x100, which is stored as 0x00. Signed
    // operands need no separate path because the low bits come out the same.
    case F_ADD: word = s_store(lw, lw + rw, size); break;
    case F_SUB: word = s_store(lw, lw - rw, size); break;
    case F_MUL: word = s_store(lw, lw * rw, size); break;
    // Bitwise results of three bytes keep the whole word.
    case F_AND: word = size <= 2 ? s_store(lw, lw & rw, size) : lw & rw; break;
    case F_OR: word = size <= 2 ? s_store(lw, lw | rw, size) : lw | rw; break;
    case F_XOR: word = size <= 2 ? s_store(lw, lw ^ rw, size) : lw ^ rw; break;
    // The count is reduced modulo 32 because the host leaves larger shifts undefined, so a count
    // of 33 shifts by 1. A count from 8 to 31 on a one-byte value clears it.
    case F_SHL: word = s_store(lw, lw << ((rw & 0xffu) % 32), size); break;
    // Zeros enter at the top for signed values too.
    case F_SHR: word = s_store(lw, (lw & s_mask(size)) >> ((rw & 0xffu) % 32), size); break;
    default: VRC_ASSERT(0);
  }
  return ll_constant(l->data.expr.cnst.code, word, line, file);
}

// The operands a fold leaves behind are freed: a file's constant expressions would otherwise
// keep their nodes, and the chunks they lie in, to the end of the run.
static pcodell_t *s_folded(pcodell_t *result, pcodell_t *l, pcodell_t *r) {
  // The pointer tests matter because a division by zero returns the left operand itself, which
  // must survive. After this call the caller must not use l or r unless one of them is the result.
  if (result != l) pcodellFreeTree(l);
  if (result != r) pcodellFreeTree(r);
  return result;
}

static pcodell_t *s_fold(fold_op_t op, pcodell_t *l, pcodell_t *r, long line, const char *file) {
  return s_folded(s_fold_value(op, l, r, line, file), l, r);
}

// ---- Arithmetic, bitwise, shifts -----------------------------------------------------------

static pcodell_t *s_cop(int opcode, int cop, pcodell_t *l, pcodell_t *r, long line,
                        const char *file) {
  // Addition and the bitwise operators share one opcode per width; the cop field tells which
  // operation is meant, so it must be set on every node of this family.
  pcodell_t *p = s_node(opcode, l, r, line, file);
  p->data.expr.cop = cop;
  return p;
}

pcodell_t *ll_add(pcodell_t *l, pcodell_t *r, long line, const char *file) {
  if (s_both_constant(l, r)) return s_fold(F_ADD, l, r, line, file);
  // The opcode follows the left operand's type and width. The right operand is not converted here,
  // so it must already match.
  if (s_is_arithmetic(l->type) && s_is_arithmetic(r->type)) {
    if (s_is_float(l->type)) return s_node(I_ADDF, l, r, line, file);
    return s_cop(I_cop8 + s_width(s_size(l)), B_ADD, l, r, line, file);
  }
  // The left operand is expected to be the pointer, and its size sets the width of the addition.
  // The right operand is used as it stands: scaling an index by the element size has to be done
  // before the call.
  long size = s_size(l);  // pointer arithmetic
  VRC_ASSERT(size >= 1 && size <= 3);
  return s_cop(I_cop8 + s_width(size), B_ADD, l, r, line, file);
}

pcodell_t *ll_sub(pcodell_t *l, pcodell_t *r, long line, const char *file) {
  if (s_both_constant(l, r)) return s_fold(F_SUB, l, r, line, file);
  if (s_is_arithmetic(l->type) && s_is_arithmetic(r->type)) {
    if (s_is_float(l->type)) return s_node(I_SUBF, l, r, line, file);
    // Subtraction has a single member per width, but the widths lie ARITH_STRIDE apart, so a
    // 3-byte operand takes the opcode 14 places after I_SUB8 rather than 2.
    return s_node(I_SUB8 + ARITH_STRIDE * s_width(s_size(l)), l, r, line, file);
  }
  long size = s_size(l);
  VRC_ASSERT(size >= 1 && size <= 3);
  return s_node(I_SUB8 + ARITH_STRIDE * s_width(size), l, r, line, file);
}

// MUL, DIV or MOD of an integer left operand, by its width and signedness.
static int s_signed_family(int op8s, const pcodell_t *l) {
  // The unsigned form directly follows the signed one. An unsigned 2-byte operand therefore lands
  // 7 + 1 = 8 places after the signed 8-bit opcode passed in.
  return op8s + ARITH_STRIDE * s_width(s_size(l)) + (s_is_signed(l->type) ? 0 : 1);
}

pcodell_t *ll_mul(pcodell_t *l, pcodell_t *r, long line, const char *file) {
  if (s_both_constant(l, r)) return s_fold(F_MUL, l, r, line, file);
  // A left operand that is not an integer falls through to the float opcode, so pointers and
  // aggregates must not reach this point.
  int opcode = s_is_integer(l->type) ? s_signed_family(I_MUL8S, l) : I_MULF;
  return s_node(opcode, l, r, line, file);
}

pcodell_t *ll_div(pcodell_t *l, pcodell_t *r, long line, const char *file) {
  if (s_both_constant(l, r)) return s_fold(F_DIV, l, r, line, file);
  int opcode = s_is_integer(l->type) ? s_signed_family(I_DIV8S, l) : I_DIVF;
  return s_node(opcode, l, r, line, file);
}

pcodell_t *ll_mod(pcodell_t *l, pcodell_t *r, long line, const char *file) {
  if (s_both_constant(l, r)) return s_fold(F_MOD, l, r, line, file);
  return s_node(s_signed_family(I_MOD8S, l), l, r, line, file);
}

static pcodell_t *s_bitwise(fold_op_t op, int cop, pcodell_t *l, pcodell_t *r, long line,
                            const char *file) {
  if (s_both_constant(l, r)) return s_fold(op, l, r, line, file);
  // Signedness plays no part in these operators, so the width alone selects the opcode.
  return s_cop(I_cop8 + s_width(s_size(l)), cop, l, r, line, file);
}

pcodell_t *ll_bitwise_and(pcodell_t *l, pcodell_t *r, long line, const char *file) {
  return s_bitwise(F_AND, B_AND, l, r, line, file);
}
pcodell_t *ll_bitwise_or(pcodell_t *l, pcodell_t *r, long line, const char *file) {
  return s_bitwise(F_OR, B_OR, l, r, line, file);
}
pcodell_t *ll_bitwise_xor(pcodell_t *l, pcodell_t *r, long line, const char *file) {
  return s_bitwise(F_XOR, B_XOR, l, r, line, file);
}

pcodell_t *ll_bitwise_not(pcodell_t *x, long line, const char *file) {
  long size = s_size(x);
  if (!is_pcodell_constant(x)) return s_node(I_COM8 + s_width(size), x, nullptr, line, file);
  // A constant is changed in place and returned as the same node with its code and type intact. In
  // one byte 0x0F becomes 0xF0 with the upper bytes of the word unchanged; in three bytes it
  // becomes 0xFFFFF0 and the top byte is cleared.
  uint32_t &word = x->data.expr.cnst.value.word;
  word = size <= 2 ? (word ^ s_mask(size)) : (~word & s_mask(size));
  return x;
}

pcodell_t *ll_shift_left(pcodell_t *v, pcodell_t *n, long line, const char *file) {
  if (s_both_constant(v, n)) return s_fold(F_SHL, v, n, line, file);
  return s_node(I_SHL8 + s_width(s_size(v)), v, n, line, file);
}

pcodell_t *ll_shift_right(pcodell_t *v, pcodell_t *n, long line, const char *file) {
  if (s_both_constant(v, n)) return s_fold(F_SHR, v, n, line, file);
  // The opcode depends on the width and not on the sign, in line with the folded form, which
  // shifts zeros in for signed values too.
  return s_node(I_SHR8 + s_width(s_size(v)), v, n, line, file);
}

// ---- Comparisons and logic -----------------------------------------------------------------

enum compare_t { C_LT, C_GT, C_EQ };

// The left operand's type decides whether both constants are read as float, signed or unsigned.
// The result is the unsigned byte constant 1 or 0, and with a NaN on either side it is 0 for all
// three comparisons.
static pcodell_t *s_compare_value(compare_t how, const pcodell_t *l, const pcodell_t *r,
                                  long line, const char *file) {
  const const_t &a = l->data.expr.cnst;
  const const_t &b = r->data.expr.cnst;
  bool result;
  if (s_is_float(l->type)) {
    float x = s_float_value(a), y = s_float_value(b);
    result = how == C_LT ? x < y : how == C_GT ? x > y : x == y;
  } else if (s_is_signed(l->type)) {
    int32_t x = get_signed_constant_value(a), y = get_signed_constant_value(b);
    result = how == C_LT ? x < y : how == C_GT ? x > y : x == y;
  } else {
    uint32_t x = get_unsigned_constant_value(a), y = get_unsigned_constant_value(b);
    result = how == C_LT ? x < y : how == C_GT ? x > y : x == y;
  }
  return ll_constant(CONST_U8, result ? 1 : 0, line, file);
}

static pcodell_t *s_fold_compare(compare_t how, pcodell_t *l, pcodell_t *r, long line,
                                 const char *file) {
  return s_folded(s_compare_value(how, l, r, line, file), l, r);
}

static pcodell_t *s_ordered(compare_t how, pcodell_t *l, pcodell_t *r, long line,
                            const char *file) {
  // Ordering is folded for arithmetic operands only; two constant pointers still produce a
  // comparison node. Pointers use the unsigned opcodes because s_is_signed is false for them.
  bool arithmetic = s_is_arithmetic(l->type) && s_is_arithmetic(r->type);
  if (arithmetic && s_both_constant(l, r)) return s_fold_compare(how, l, r, line, file);
  // The distance from signed to unsigned members is measured on the less-than family and applied
  // to greater-than as well, so both families must keep the same layout.
  int first = how == C_LT ? I_LT8S : I_GT8S;
  int opcode;
  if (arithmetic && s_is_float(l->type))
    opcode = how == C_LT ? I_LTF : I_GTF;
  else
    opcode = first + s_width(s_size(l)) + (s_is_signed(l->type) ? 0 : I_LT8U - I_LT8S);
  return s_node(opcode, l, r, line, file);
}

pcodell_t *ll_less_than(pcodell_t *l, pcodell_t *r, long line, const char *file) {
  return s_ordered(C_LT, l, r, line, file);
}

pcodell_t *ll_greater_than(pcodell_t *l, pcodell_t *r, long line, const char *file) {
  return s_ordered(C_GT, l, r, line, file);
}

pcodell_t *ll_equal(pcodell_t *l, pcodell_t *r, long line, const char *file) {
  if (s_both_constant(l, r)) return s_fold_compare(C_EQ, l, r, line, file);
  // Equality does not depend on the sign, so there is one opcode per width. Unlike s_ordered, this
  // function folds any two constants, pointers included.
  int opcode = s_is_float(l->type) ? I_EQF : I_EQ8 + s_width(s_size(l));
  return s_node(opcode, l, r, line, file);
}

pcodell_t *ll_test(pcodell_t *x, long line, const char *file) {
  // Types other than integers and pointers are tested as floats, so an aggregate must not be
  // passed.
  int opcode = s_is_integer(x->type) || is_type_pointer(x->type) ? I_TST8 + s_width(s_size(x))
                                                                  : I_TSTF;
  return s_node(opcode, x, nullptr, line, file);
}

pcodell_t *ll_logical_not(pcodell_t *t, long line, const char *file) {
  return s_node(I_LNOT, t, nullptr, line, file);
}

pcodell_t *ll_logical_or(pcodell_t *a, pcodell_t *b, sym_t *lbl, long line, const char *file) {
  pcodell_t *p = s_node(I_LOR, a, b, line, file);
  // The label is recorded in the node and no I_LABEL node is built for it here, in contrast to
  // ll_conditional, which places its labels in the tree.
  p->data.expr.logic.lbl = lbl;
  return p;
}

pcodell_t *ll_logical_and(pcodell_t *a, pcodell_t *b, sym_t *lbl, long line, const char *file) {
  pcodell_t *p = s_node(I_LAND, a, b, line, file);
  p->data.expr.logic.lbl = lbl;
  return p;
}

pcodell_t *ll_conditional(pcodell_t *test, pcodell_t *a, pcodell_t *b, sym_t *else_lbl,
                          sym_t *end_lbl, long line, const char *file) {
  int opcode;
  // Void arms yield no value and have their own opcode. Without this test, size 0 would select the
  // aggregate member through s_width_or_x. For other types the size of the first arm decides, so
  // both arms must already agree.
  if (is_type_basic(a->type) && a->type->data.basic.base == BT_VOID)
    opcode = I_COND;
  else
    opcode = I_COND8 + s_width_or_x(s_size(a));
  // The pieces are nested so that a left-to-right walk meets the test, the first arm, the else
  // label, the second arm and then the end label.
  pcodell_t *third = ll_right(ll_label(else_lbl, line, file), b, line, file);
  pcodell_t *sep = s_node(I_CONDSEP, a, third, line, file);
  pcodell_t *p = s_node(opcode, test, ll_left(sep, ll_label(end_lbl, line, file), line, file),
                        line, file);
  // The separator gets both labels as well, so it can be handled without access to its parent.
  for (pcodell_t *q : {p, sep}) {
    q->data.expr.cond.else_lbl = else_lbl;
    q->data.expr.cond.end_lbl = end_lbl;
  }
  return p;
}

// ---- Assignments, increments, calls --------------------------------------------------------

pcodell_t *ll_assign(pcodell_t *target, pcodell_t *value, long size, long line, const char *file) {
  // The width comes from the size argument and not from the target's type. Aggregates share one
  // opcode, so the byte count must also be kept in the node.
  pcodell_t *p = s_node(I_MOV8 + s_width_or_x(size), target, value, line, file);
  p->data.expr.size = size;
  p->value_size = size;
  return p;
}

static int s_scalar_not_float(const type_t *t) { return is_type_scalar(t) && !s_is_float(t); }

pcodell_t *ll_add_assign(pcodell_t *t, pcodell_t *v, long line, const char *file) {
  // The target occurs once in the tree, as the left child, rather than being repeated as an
  // operand and a destination. Compound assignments are not folded. Targets that are not
  // integer-like scalars take the float opcode.
  if (!s_scalar_not_float(t->type)) return s_node(I_ADDFA, t, v, line, file);
  return s_cop(I_cop8A + s_width(s_size(t)), B_ADD, t, v, line, file);
}

pcodell_t *ll_sub_assign(pcodell_t *t, pcodell_t *v, long line, const char *file) {
  int opcode = s_scalar_not_float(t->type) ? I_SUB8A + ARITH_STRIDE * s_width(s_size(t)) : I_SUBFA;
  return s_node(opcode, t, v, line, file);
}

pcodell_t *ll_mul_assign(pcodell_t *t, pcodell_t *v, long line, const char *file) {
  // s_signed_family is reused with the assigning opcodes, which requires them to have the same
  // stride and the same signed-then-unsigned order as the plain ones.
  int opcode = s_scalar_not_float(t->type) ? s_signed_family(I_MUL8AS, t) : I_MULFA;
  return s_node(opcode, t, v, line, file);
}

pcodell_t *ll_div_assign(pcodell_t *t, pcodell_t *v, long line, const char *file) {
  int opcode = s_scalar_not_float(t->type) ? s_signed_family(I_DIV8AS, t) : I_DIVFA;
  return s_node(opcode, t, v, line, file);
}

pcodell_t *ll_mod_assign(pcodell_t *t, pcodell_t *v, long line, const char *file) {
  // There is no float branch, so the caller has to reject a float target first.
  return s_node(s_signed_family(I_MOD8AS, t), t, v, line, file);
}

pcodell_t *ll_shift_left_assign(pcodell_t *t, pcodell_t *v, long line, const char *file) {
  return s_node(I_SHL8A + s_width(s_size(t)), t, v, line, file);
}

pcodell_t *ll_shift_right_assign(pcodell_t *t, pcodell_t *v, long line, const char *file) {
  return s_node(I_SHR8A + s_width(s_size(t)), t, v, line, file);
}

pcodell_t *ll_and_assign(pcodell_t *t, pcodell_t *v, long line, const char *file) {
  // The target's width selects the opcode and the value's width is not checked, so the value must
  // have been converted to the target's type.
  return s_cop(I_cop8A + s_width(s_size(t)), B_AND, t, v, line, file);
}

pcodell_t *ll_or_assign(pcodell_t *t, pcodell_t *v, long line, const char *file) {
  return s_cop(I_cop8A + s_width(s_size(t)), B_OR, t, v, line, file);
}

pcodell_t *ll_xor_assign(pcodell_t *t, pcodell_t *v, long line, const char *file) {
  return s_cop(I_cop8A + s_width(s_size(t)), B_XOR, t, v, line, file);
}

// first8ram: the 8-bit data-memory member of the family; program memory lies 20 codes on,
// the float member 4 on.
static pcodell_t *s_step(int first8ram, pcodell_t *t, long step, long line, const char *file) {
  // The distances to the program-memory and float members are taken from the pre-increment family
  // and used for all four, which must therefore be laid out alike. A 3-byte operand in program
  // memory ends up 20 + 2 places after first8ram.
  int opcode = first8ram + (t->type->location == RAM_LOC ? 0 : I_PREINC8ROM - I_PREINC8RAM);
  if (s_is_integer(t->type) || is_type_pointer(t->type))
    opcode += s_width(s_size(t));
  else
    opcode += I_PREINCFRAM - I_PREINC8RAM;
  pcodell_t *p = s_node(opcode, t, nullptr, line, file);
  // The step is stored as given; for a pointer, any scaling by the size of its target must already
  // be included.
  p->data.expr.step = step;
  return p;
}

pcodell_t *ll_pre_increment(pcodell_t *t, long step, long line, const char *file) {
  return s_step(I_PREINC8RAM, t, step, line, file);
}
pcodell_t *ll_post_increment(pcodell_t *t, long step, long line, const char *file) {
  return s_step(I_PSTINC8RAM, t, step, line, file);
}
pcodell_t *ll_pre_decrement(pcodell_t *t, long step, long line, const char *file) {
  return s_step(I_PREDEC8RAM, t, step, line, file);
}
pcodell_t *ll_post_decrement(pcodell_t *t, long step, long line, const char *file) {
  return s_step(I_PSTDEC8RAM, t, step, line, file);
}

pcodell_t *ll_call(pcodell_t *f, pcodell_t *args, long line, const char *file) {
  // The callee may be a function or a pointer to one; a single pointer level is removed to reach
  // the function type.
  const type_t *ftype = f->type;
  if (is_type_pointer(ftype)) ftype = ftype->next;
  VRC_ASSERT(is_type_function(ftype) && ftype->next != NULL);
  long size = ll_sizeof_type(ftype->next);
  // A void result has size 0 and needs its own opcode, as s_width_or_x would otherwise treat it as
  // an aggregate.
  int opcode = size == 0 ? I_CALL : I_CALL8 + s_width_or_x(size);
  pcodell_t *p = s_node(opcode, f, args, line, file);
  p->value_size = size;
  long bytes = 0;
  // Arguments are chained through left and hold their value in right; the walk ends at null or at
  // an I_NOP. Placeholders of kind I_ARGNOP add no bytes, so a one-byte and a four-byte argument
  // with a placeholder between them give 5. The chain must be complete, and its values typed,
  // before the call node is built.
  for (const pcodell_t *a = args; a != nullptr && a->opcode != I_NOP; a = a->left)
    if (a->opcode != I_ARGNOP) bytes += ll_sizeof_type(a->right->type);
  p->data.call.arg_size = bytes;
  return p;
}

pcodell_t *ll_arg(pcodell_t *v, int is_nop, long line, const char *file) {
  // A missing or untyped value counts as size 0, which is accepted for a placeholder only. The
  // left child is created empty, leaving room for the link that ll_call follows.
  long size = v != nullptr && v->type != nullptr ? s_size(v) : 0;
  int opcode;
  if (is_nop) {
    opcode = I_ARGNOP;
  } else {
    VRC_ASSERT(size != 0);
    opcode = I_ARG8 + s_width_or_x(size);
  }
  pcodell_t *p = s_node(opcode, nullptr, v, line, file);
  p->value_size = size;
  return p;
}

// ---- Casts ---------------------------------------------------------------------------------

static int s_integer_code(long size, bool is_signed) {
  // Inverse of the code reading in ll_get_constant_type: three unsigned bytes give 2 * 2 + 1 = 5,
  // which is CONST_U24.
  return 2 * s_width(size) + (is_signed ? 0 : 1);
}

// A constant converted in place to `code`, retyped as T.
static pcodell_t *s_convert(pcodell_t *x, int code, const type_t *T) {
  // Value, opcode and type have to change together, because folding reads the code in some places
  // and the type in others. T is copied and remains the caller's.
  do_convert_constant_type(&x->data.expr.cnst, code);
  x->opcode = constant_opcode[code];
  pcodell_retype(x, type_copy(T));
  return x;
}

// Changes the type without emitting a conversion, for casts between equal sizes. A constant keeps
// its old code here.
static pcodell_t *s_retype(pcodell_t *x, const type_t *T) {
  pcodell_retype(x, type_copy(T));
  return x;
}

static pcodell_t *s_conversion(int opcode, pcodell_t *x, const type_t *T, long line,
                               const char *file) {
  pcodell_t *p = s_node(opcode, x, nullptr, line, file);
  pcodell_own_type(p, type_copy(T));
  return p;
}

// Widening from os to ts bytes; the unsigned form follows the signed one.
static int s_widening(long os, long ts, bool is_signed) {
  // Zero stands for a pairing without an opcode and is caught by the assertion below. For 2 to 4
  // bytes unsigned, the result is the code right after I_C16TO32S.
  int opcode = 0;
  if (os == 1) opcode = ts == 2 ? I_C8TO16S : ts == 3 ? I_C8TO24S : I_C8TO32S;
  if (os == 2) opcode = ts == 3 ? I_C16TO24S : I_C16TO32S;
  if (os == 3) opcode = I_C24TO32S;
  VRC_ASSERT(opcode != 0 && os < ts && ts <= 4);
  return is_signed ? opcode : opcode + 1;
}

static int s_narrowing(long os, long ts) {
  // Dropping high bytes gives the same bits for signed and unsigned values, so narrowing has no
  // signed variants.
  VRC_ASSERT(ts >= 1 && ts < os && os <= 4);
  if (ts == 1) return os == 2 ? I_C16TO8 : os == 3 ? I_C24TO8 : I_C32TO8;
  if (ts == 2) return os == 3 ? I_C24TO16 : I_C32TO16;
  return I_C32TO24;
}

static pcodell_t *s_integer_to_pointer(pcodell_t *x, const type_t *T, long os, long ts,
                                       long line, const char *file) {
  VRC_ASSERT(ts == 2 || ts == 3);
  // Equal sizes need no instruction. Otherwise addresses count as unsigned, so a shorter integer
  // is widened with zeros even when its own type is signed.
  if (os == ts) return s_retype(x, T);
  if (is_pcodell_constant(x)) return s_convert(x, ts == 2 ? CONST_U16 : CONST_U24, T);
  int opcode;
  switch (os) {
    case 1: opcode = ts == 2 ? I_C8TO16U : I_C8TO24U; break;
    case 2: VRC_ASSERT(ts == 3); opcode = I_C16TO24U; break;
    case 3: VRC_ASSERT(ts == 2); opcode = I_C24TO16; break;
    case 4: opcode = ts == 2 ? I_C32TO16 : I_C32TO24; break;
    default: VRC_ASSERT(0);
  }
  return s_conversion(opcode, x, T, line, file);
}

static pcodell_t *s_pointer_to_pointer(pcodell_t *x, const type_t *T, long os, long ts,
                                       long line, const char *file) {
  if (os == ts) return s_retype(x, T);
  if (ts != 2 && ts != 3) {
    post_error(100, "invalid pointer size detected");
    return x;
  }
  if (is_pcodell_constant(x)) return s_convert(x, ts == 2 ? CONST_U16 : CONST_U24, T);
  // Equal sizes have already returned and pointers take 2 or 3 bytes, so the target size alone
  // settles the direction.
  return s_conversion(ts == 2 ? I_C24TO16 : I_C16TO24U, x, T, line, file);
}

static pcodell_t *s_pointer_to_integer(pcodell_t *x, const type_t *T, long os, long ts,
                                       long line, const char *file) {
  if (os == ts) return s_retype(x, T);
  VRC_ASSERT(os == 2 || os == 3);
  // The address is read as unsigned whatever the sign of T, matching the unsigned widening opcodes
  // below.
  if (is_pcodell_constant(x)) return s_convert(x, s_integer_code(ts, false), T);
  int opcode = 0;
  if (os == 2) opcode = ts == 1 ? I_C16TO8 : ts == 3 ? I_C16TO24U : ts == 4 ? I_C16TO32U : 0;
  if (os == 3) opcode = ts == 1 ? I_C24TO8 : ts == 2 ? I_C24TO16 : ts == 4 ? I_C24TO32U : 0;
  VRC_ASSERT(opcode != 0);
  return s_conversion(opcode, x, T, line, file);
}

pcodell_t *ll_cast(pcodell_t *x, const type_t *T, long line, const char *file) {
  // The old type and both sizes are read first because retyping replaces the type of x. Each
  // branch returns straight after the change, so xt is not used once it may be stale.
  const type_t *xt = x->type;
  long os = ll_sizeof_type(xt);
  long ts = ll_sizeof_type(T);
  bool constant = is_pcodell_constant(x);
  if (s_is_integer(xt) && s_is_integer(T)) {
    // Constants are handled before the equal-size shortcut so that a change of sign also updates
    // the code: signed char to unsigned char moves from code 0 to code 1, which a plain retype
    // would leave at 0.
    if (constant) return s_convert(x, s_integer_code(ts, s_is_signed(T)), T);
    if (os == ts) return s_retype(x, T);
    // The source's sign governs widening, not the target's. A signed char of -1 cast to an
    // unsigned 2-byte integer becomes 0xFFFF.
    if (os < ts) return s_conversion(s_widening(os, ts, s_is_signed(xt)), x, T, line, file);
    return s_conversion(s_narrowing(os, ts), x, T, line, file);
  }
  if (s_is_integer(xt) && s_is_float(T)) {
    if (constant) return s_convert(x, CONST_FLOAT, T);
    // Widths lie two codes apart in this family, so a 3-byte source is 4 places on before the
    // offset for signed sources is added.
    int opcode = I_C8UTOF + 2 * s_width(os) + (s_is_signed(xt) ? I_C8STOF - I_C8UTOF : 0);
    return s_conversion(opcode, x, T, line, file);
  }
  if (s_is_float(xt) && s_is_float(T)) return x;
  if (s_is_float(xt) && s_is_integer(T)) {
    if (constant) return s_convert(x, s_integer_code(ts, s_is_signed(T)), T);
    // The opcode depends on the target's width only; signed and unsigned targets share it.
    return s_conversion(I_CFTO8 + s_width(ts), x, T, line, file);
  }
  if (s_is_integer(xt) && is_type_pointer(T)) return s_integer_to_pointer(x, T, os, ts, line, file);
  if (is_type_pointer(xt) && is_type_pointer(T))
    return s_pointer_to_pointer(x, T, os, ts, line, file);
  if (is_type_pointer(xt) && s_is_integer(T)) return s_pointer_to_integer(x, T, os, ts, line, file);
  if (is_type_pointer(xt) && s_is_float(T)) {
    // The operand is returned with its pointer type after the error, so translation can continue.
    post_error(1514);
    return x;
  }
  // Remaining pairings, such as a float to a pointer or a cast involving void or an aggregate,
  // must be dealt with before this function is called.
  VRC_ASSERT(0);
}

// ---- Statements and functions --------------------------------------------------------------

pcodell_t *ll_nop_statement(long line, const char *file) {
  // Besides standing for an empty statement, this node fills the operand of a return without a
  // value.
  return s_node(I_NOP, nullptr, nullptr, line, file);
}

pcodell_t *ll_label(sym_t *sym, long line, const char *file) {
  pcodell_t *p = s_node(I_LABEL, nullptr, nullptr, line, file);
  p->data.label.sym = sym;
  return p;
}

pcodell_t *ll_jump_statement(sym_t *lbl, long line, const char *file) {
  pcodell_t *p = s_node(I_JMP, nullptr, nullptr, line, file);
  p->data.jmp.lbl = lbl;
  return p;
}

pcodell_t *ll_if_statement(pcodell_t *test, sym_t *lbl, long line, const char *file) {
  pcodell_t *p = s_node(I_IF, test, nullptr, line, file);
  p->data.jmp.lbl = lbl;
  return p;
}

pcodell_t *ll_switch_statement(pcodell_t *ctl, switch_t *sw, long line, const char *file) {
  // The controlling value must be 1 to 4 bytes wide. The switch record is stored by pointer, so it
  // has to stay alive as long as the node is used.
  pcodell_t *p = s_node(I_SWITCH8 + s_width(s_size(ctl)), ctl, nullptr, line, file);
  p->data.swtch.rec = sw;
  return p;
}

static pcodell_t *s_return(pcodell_t *v, sym_t *ret_lbl, long line, const char *file) {
  long size = 0;
  pcodell_t *p;
  if (v == nullptr) {
    // The empty statement keeps the left child from being null, so a return node has an operand in
    // both cases.
    p = s_node(I_RET, ll_nop_statement(line, file), nullptr, line, file);
  } else {
    size = s_size(v);
    // A void expression may be returned as well; its size 0 selects the plain opcode instead of
    // the aggregate one. The exact size goes into the node below, since the aggregate opcode does
    // not reveal it.
    p = s_node(size == 0 ? I_RET : I_RET8 + s_width_or_x(size), v, nullptr, line, file);
  }
  p->data.jmp.lbl = ret_lbl;
  p->data.jmp.size = size;
  return p;
}

#if VRC_NONEXTENDED
pcodell_t *ll_return_statement(pcodell_t *v, sym_t *ret_lbl, long line, const char *file) {
  return s_return(v, ret_lbl, line, file);
}
#else
// This variant takes the parameter frame size in addition and stores it in the node, so call sites
// must match the build setting.
pcodell_t *ll_return_statement(pcodell_t *v, long param_frame, sym_t *ret_lbl, long line,
                               const char *file) {
  pcodell_t *p = s_return(v, ret_lbl, line, file);
  p->data.jmp.frame = param_frame;
  return p;
}
#endif

static pcodell_t *s_function_mark(int opcode, sym_t *fsym, long param_frame, long local_frame,
                                  long line, const char *file) {
  // The begin and end marks carry the same data and differ in their opcode only. A function type
  // without a return type is recorded with a return size of 0.
  const type_t *ftype = fsym->data.var.type;
  VRC_ASSERT(is_type_function(ftype));
  pcodell_t *p = s_node(opcode, nullptr, nullptr, line, file);
  p->data.funct.sym = fsym;
  p->data.funct.params = param_frame;
  p->data.funct.locals = local_frame;
  p->data.funct.ret_size = ftype->next != nullptr ? ll_sizeof_type(ftype->next) : 0;
  return p;
}

pcodell_t *ll_function_begin(sym_t *fsym, long param_frame, long local_frame, long line,
                             const char *file) {
  return s_function_mark(I_BFUNCT, fsym, param_frame, local_frame, line, file);
}

pcodell_t *ll_function_end(sym_t *fsym, long param_frame, long local_frame, long line,
                           const char *file) {
  return s_function_mark(I_EFUNCT, fsym, param_frame, local_frame, line, file);
}

pcodell_t *ll_assembly(hinst_t *items) {
  // The list must not be empty because its first item supplies the source position. The node
  // refers to the caller's items and does not copy them.
  VRC_ASSERT(items != NULL);
  pcodell_t *p = s_node(I_ASM, nullptr, nullptr, items->line, items->file);
  p->data.inline_asm.items = items;
  return p;
}
