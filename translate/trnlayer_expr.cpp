/*
 * Builds typed low-level trees for C operators, member accesses, calls, casts and constants. An
 * operator function checks the types of its finished operand trees, converts them, folds simple
 * identities, and otherwise hands them to an ll_ builder and types the new node. A failed check
 * posts a message and gives back an operand, so translation goes on with a usable tree. Types are
 * copied before a step that may free or reuse the operand holding them. Objects are indirections
 * through an address, and trnLvalueToRvalue records the type before conversion, which sizeof and
 * the comma operator read later.
 */
#include "translate/trnlayer_expr.h"

#include <cstring>
#include <vector>

#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/mode.h"
#include "support/state.h"
#include "translate/pcodell.h"
#include "translate/trnlayer.h"
#include "translate/trnlayer_decl.h"
#include "translate/trnlayer_stmt.h"
#include "translate/trnvzk.h"

// ---- Type classes ----------------------------------------------------------------------------
// All of them answer 0 for a missing type (an identifier that names no variable is untyped).

static bool s_is_integer(const type_t *t) {
  // Enumerations are recognised through their tag instead; trnIdent and trnArg put the value type
  // in their place, which lets enumerated operands pass this test.
  return is_type_basic(t) && (t->data.basic.base == BT_CHAR || t->data.basic.base == BT_INT);
}
static bool s_is_floating(const type_t *t) {
  return is_type_basic(t) && t->data.basic.base == BT_FLOAT;
}
static bool s_is_arithmetic(const type_t *t) { return s_is_integer(t) || s_is_floating(t); }
static bool s_is_pointer(const type_t *t) { return is_type_pointer(t) != 0; }
static bool s_is_scalar(const type_t *t) { return is_type_scalar(t) != 0; }
static bool s_is_void(const type_t *t) { return is_type_basic(t) && t->data.basic.base == BT_VOID; }
static bool s_is_signed_integer(const type_t *t) { return s_is_integer(t) && t->is_signed; }
static bool s_is_unsigned_integer(const type_t *t) { return s_is_integer(t) && !t->is_signed; }
static bool s_is_bitfield(const type_t *t) { return s_is_integer(t) && t->is_bitfield; }

// A struct, union or enum type may still lack its tag, so callers test the result for null as they
// do for other types.
static tag_t *s_tag(const type_t *t) { return is_type_sue(t) ? t->data.sue.tag : nullptr; }

// A struct or union (defined or not), by the kind of its tag.
static bool s_is_su(const type_t *t) {
  tag_t *tag = s_tag(t);
  return tag != nullptr && (tag->kind == STRUCT_TAG || tag->kind == UNION_TAG);
}
static bool s_is_su_kind(const type_t *t, int kind) {
  tag_t *tag = s_tag(t);
  return tag != nullptr && tag->kind == kind;
}

// The value type of an enumeration type, else NULL.
static const type_t *s_enum_value_type(const type_t *t) {
  tag_t *tag = s_tag(t);
  // An enumeration that has no definition yet gives NULL too, so callers treat it like a type that
  // is no enumeration.
  if (tag == nullptr || tag->kind != ENUM_TAG || tag->type == nullptr) return nullptr;
  return tag->type->value_type;
}

static const char *s_tag_name(const tag_t *tag) {
  return tag != nullptr && tag->name != nullptr ? tag->name : "";
}

// Size of a type; a struct or union without definition (already reported) counts 0 instead of
// failing the builders' check.
static long s_sizeof(const type_t *t) {
  if (is_type_sue(t) && (t->data.sue.tag == nullptr || t->data.sue.tag->type == nullptr)) return 0;
  return ll_sizeof_type(t);
}

// Pointer arithmetic needs the pointed-to size: a struct or union without members is reported as
// incomplete (the step then counts 0, and the error fails the compile).
static bool s_incomplete_pointee(const type_t *pointer) {
  // Pointers to void, scalars and arrays pass without a look; s_pointee_size then takes the size
  // from s_sizeof.
  if (!s_is_su(pointer->next)) return false;
  const tag_t *tag = pointer->next->data.sue.tag;
  // A tag that was never defined and a definition with an empty member list are refused alike.
  if (tag != nullptr && tag->type != nullptr && tag->type->members != nullptr) return false;
  post_error(1207, s_tag_name(tag));
  return true;
}

static long s_pointee_size(const type_t *pointer) {
  return s_incomplete_pointee(pointer) ? 0 : s_sizeof(pointer->next);
}

// ---- Tree classes ----------------------------------------------------------------------------

static bool s_is_zero(const pcodell_t *p) { return isPcodellZero(p) != 0; }

// The value of any constant, as a test reads it.
static bool s_constant_is_zero(const pcodell_t *p) {
  const const_t &c = p->data.expr.cnst;
  // Compared as a number rather than as bits, so a negative zero, whose sign bit is set, is zero
  // as well.
  if (c.code == CONST_FLOAT) return get_float_constant_value(c) == 0.0f;
  return get_unsigned_constant_value(c) == 0;
}

// An integer constant 1 or a floating constant 1.0.
static bool s_is_one(const pcodell_t *p) {
  if (!is_pcodell_constant(p)) return false;
  const const_t &c = p->data.expr.cnst;
  // The type of the tree, not the code of the constant, decides how the word is read.
  if (s_is_floating(p->type)) return get_float_constant_value(c) == 1.0f;
  return s_is_integer(p->type) && get_unsigned_constant_value(c) == 1;
}

// A constant with every bit of its size set.
static bool s_is_all_ones(const pcodell_t *p) {
  if (!is_pcodell_constant(p)) return false;
  long size = ll_sizeof_type(p->type);
  VRC_ASSERT(size >= 1 && size <= 4);
  // Shifting a 32-bit value by 32 is undefined, so size 4 has its own mask. For size 2 the mask is
  // (1 << 16) - 1 = 0xffff, and higher bits of the word are ignored.
  uint32_t mask = size == 4 ? 0xffffffffu : (uint32_t{1} << (size * 8)) - 1;
  return (p->data.expr.cnst.value.word & mask) == mask;
}

// An indirection straight through a named object's address.
static bool s_is_plain_variable(const pcodell_t *p) {
  // Such an operand is one read of one name and holds no call or assignment. trnMul and
  // trnMulAssign rely on this when they discard an operand multiplied by zero.
  return isPcodellIndirection(p) && p->left != nullptr && isPcodellIdentifier(p->left);
}

static bool s_is_volatile(const pcodell_t *p) { return p->type != nullptr && p->type->is_volatile; }

// ---- Small helpers ---------------------------------------------------------------------------

static pcodell_t *s_typed(pcodell_t *p, const type_t *t) {
  // The node gets a copy of its own, so shared types such as default_function_type can be passed
  // in.
  pcodell_retype(p, type_copy(t));
  return p;
}

// Forgets the type recorded by the lvalue-to-rvalue conversion.
static pcodell_t *s_clear_mark(pcodell_t *p) {
  // From here on trnSizeofExpression measures the node's present type instead of the one it had
  // before conversion.
  p->is_rvalue = 0;
  pcodell_drop_orig(p);
  return p;
}

// A node whose value is no longer needed (a folded-away operand, the operand of sizeof).
static void s_drop(pcodell_t *p) { pcodellFreeTree(p); }

// An identity folded away: the other operand stands for the result.
static pcodell_t *s_keep(pcodell_t *kept, pcodell_t *dropped) {
  // The whole dropped tree is freed, so neither it nor a type pointer taken from it may be used
  // after this call. The kept operand comes first in the argument list.
  s_drop(dropped);
  return kept;
}

// Posts the message when an operand check fails; the caller then gives back its operand.
static bool s_check(bool ok, int message) {
  if (!ok) post_error(message);
  return ok;
}

// ll_cast to a type made for the purpose, which the conversion copies.
static pcodell_t *s_cast_to_own(pcodell_t *x, type_t *t, long line, const char *file) {
  pcodell_t *r = ll_cast(x, t, line, file);
  type_free(t);
  return r;
}

type_t *sGetTruthType() {
  // Comparisons and logic give a char when promotion is suppressed, else an int. The copy belongs
  // to the caller.
  return type_copy(suppress_integer_promotion_flag ? char_type : int_type);
}

static pcodell_t *s_truth_typed(pcodell_t *p) {
  pcodell_retype(p, sGetTruthType());
  return p;
}

// The constant 0 or 1 in the truth type.
static pcodell_t *s_truth_constant(bool value, long line, const char *file) {
  type_t *truth = sGetTruthType();
  // The constant starts out unsigned and trnCast turns it into the truth type; trnCast copies that
  // type, so it is freed here.
  pcodell_t *r = trnCast(ll_new_unsigned_const(value ? 1 : 0, line, file), truth, line, file);
  type_free(truth);
  return r;
}

type_t *sGetPtrdiff_t(long size) {
  const type_t *base;
  // The first type of the right size wins, with char tried first and long as the fallback. For
  // 2-byte pointers and a 2-byte int the answer is a signed int.
  if (ll_sizeof_type(char_type) == size)
    base = char_type;
  else if (ll_sizeof_type(int_type) == size)
    base = int_type;
  else if (ll_sizeof_type(short_int_type) == size)
    base = short_int_type;
  else if (ll_sizeof_type(short_long_int_type) == size)
    base = short_long_int_type;
  else
    base = long_int_type;
  // The sign is set on a copy, because the base types are shared and must keep their own
  // signedness.
  type_t *t = type_copy(base);
  t->is_signed = 1;
  return t;
}

static sym_t *s_internal_label(const char *prefix) {
  return sym_create_label(sGetInternalLabelName(prefix));
}

// ---- Conversions -----------------------------------------------------------------------------

pcodell_t *s_do_integer_promotion(pcodell_t *tree, long line, const char *file) {
  // Looks at the char base alone; int, floating and pointer trees come back unchanged. It ignores
  // the suppression flag, which trn_integer_promotion tests first and which trnArg passes over on
  // purpose for the printf family.
  if (is_type_basic(tree->type) && tree->type->data.basic.base == BT_CHAR)
    return ll_cast(tree, int_type, line, file);
  return tree;
}

pcodell_t *trn_integer_promotion(pcodell_t *tree, long line, const char *file) {
  if (suppress_integer_promotion_flag) return tree;
  return s_do_integer_promotion(tree, line, file);
}

// Replaces both operands through the pointers, so type pointers a caller took earlier may be stale
// afterwards. With a 2-byte int and a 4-byte long, char + long first promotes the char to int and
// then widens it to long.
void trnUsualArithmeticConversions(pcodell_t **left, pcodell_t **right, long line,
                                   const char *file) {
  pcodell_t *l = *left, *r = *right;
  // One floating operand makes both floating, and the integer side goes there directly without
  // being promoted first.
  if (s_is_floating(l->type) || s_is_floating(r->type)) {
    *left = ll_cast(l, float_type, line, file);
    *right = ll_cast(r, float_type, line, file);
    return;
  }
  l = trn_integer_promotion(l, line, file);
  r = trn_integer_promotion(r, line, file);
  // Compatible types need no further conversion. Otherwise the wider type wins, and at equal width
  // the unsigned one.
  if (!are_types_compatible(l->type, r->type, 0)) {
    long ls = ll_sizeof_type(l->type), rs = ll_sizeof_type(r->type);
    if (ls < rs) {
      l = ll_cast(l, r->type, line, file);
    } else if (ls > rs) {
      r = ll_cast(r, l->type, line, file);
    } else if (l->type->is_signed != r->type->is_signed) {
      // The widths are equal here, so the signed side takes the unsigned type: int with unsigned
      // int gives unsigned int.
      if (l->type->is_signed)
        l = ll_cast(l, r->type, line, file);
      else
        r = ll_cast(r, l->type, line, file);
    } else {
      // Same size and sign but still different types, such as an int and a short of equal width:
      // the right operand's type is taken.
      l = ll_cast(l, r->type, line, file);
    }
  }
  *left = l;
  *right = r;
}

// The address of x.  When the builder takes the address out of an indirection, the indirection
// node itself is freed and its operand kept.
static pcodell_t *s_address_of(pcodell_t *x, int location, int range) {
  pcodell_t *r = ll_reference(x, location, range);
  if (r != x) {
    // Freeing a node frees its kids, so the operand, which is now the result, has to be detached
    // first.
    x->left = nullptr;
    s_drop(x);
  }
  return r;
}

// An array becomes the address of its first element.
static pcodell_t *sConvertArrayToRvalue(pcodell_t *x) {
  const type_t *element = x->type->next;
  // The pointer type is complete before s_address_of runs, because that may free x and with it the
  // type that element points into.
  type_t *pointer = type_reference(type_copy(element));
  pointer->location = element->location;
  pointer->range = element->range;
  pcodell_t *r = s_address_of(x, x->type->location, x->type->range);
  pcodell_retype(r, pointer);
  return r;
}

// A function designator becomes the function's address.
static pcodell_t *sConvertFunctionToRvalue(pcodell_t *x) {
  // Built before the address is taken for the same reason as in sConvertArrayToRvalue: x may be
  // gone afterwards.
  type_t *pointer = type_reference(type_copy(x->type));
  pcodell_t *r = s_address_of(x, x->type->location, x->type->range);
  pcodell_retype(r, pointer);
  return r;
}

// Makes an operand a value: functions and arrays become addresses and small integers are promoted,
// while constants pass through unmarked. The earlier type stays on the result as orig_type. For
// char a[10] the tree becomes a pointer to char, but sizeof can still answer 10.
pcodell_t *trnLvalueToRvalue(pcodell_t *x, long line, const char *file) {
  if (is_pcodell_constant(x)) return x;
  // Copied before converting, since the conversion may free the node that owns the type.
  type_t *before = type_copy(x->type);
  pcodell_t *r = x;
  if (is_type_function(x->type))
    r = sConvertFunctionToRvalue(x);
  else if (is_type_array(x->type))
    r = sConvertArrayToRvalue(x);
  else if (s_is_integer(x->type))
    r = trn_integer_promotion(x, line, file);
  r->is_rvalue = 1;
  pcodell_own_orig(r, before);
  return r;
}

int trnConfirmLval(pcodell_t *x) {
  // A missing tree is refused with the same message as a tree that is no lvalue. Being an
  // indirection is not enough; the node must carry the lvalue flag too.
  if (x != nullptr && isPcodellIndirection(x) && x->data.expr.lvalue) return 1;
  post_error(1101);
  return 0;
}

// ---- Assignment compatibility ----------------------------------------------------------------

enum compat_t {
  // Not assignable. trnAssign refuses such a value, but trnArg still converts it when both sides
  // are scalars and neither is floating.
  COMPAT_NONE,
  COMPAT_OK,
  COMPAT_QUALIFIERS,  // pointed-to types compatible only without their qualifiers
};

// Judges a value against a target type without changing either, and posts nothing; trnAssign and
// trnArg choose the message.
static compat_t s_assignment_compatibility(const type_t *T, const pcodell_t *v) {
  const type_t *V = v->type;
  if (s_is_arithmetic(T) && s_is_arithmetic(V)) return COMPAT_OK;
  if (s_is_su(T) && s_is_su(V) && are_types_compatible(T, V, 0)) return COMPAT_OK;
  if (s_is_pointer(T) && s_is_pointer(V)) {
    const type_t *t = T->next, *u = V->next;
    // The strict comparison comes first, so COMPAT_QUALIFIERS is reached just when the qualifiers
    // are what differs.
    if (are_types_compatible(t, u, 1)) return COMPAT_OK;
    if (are_types_compatible(t, u, 0)) return COMPAT_QUALIFIERS;
    // A void pointer pairs with other object pointers provided that both pointees agree in const,
    // volatile, memory space and range.
    if ((s_is_void(t) || s_is_void(u)) && t->is_const == u->is_const &&
        t->is_volatile == u->is_volatile && t->location == u->location && t->range == u->range)
      return COMPAT_OK;
  }
  // A zero constant fits a pointer of whatever target. Coming after the pair tests, this also
  // accepts a zero that already has a pointer type.
  if (s_is_pointer(T) && s_is_zero(v)) return COMPAT_OK;
  return COMPAT_NONE;
}

// ---- Arithmetic ------------------------------------------------------------------------------

// The integer operand of pointer arithmetic in the signed type of the pointer's size, scaled by
// the pointed-to size when that is above 1.
static pcodell_t *s_pointer_offset(pcodell_t *i, const type_t *pointer, bool always, bool by_cast,
                                   bool scale, long line, const char *file) {
  long size = ll_sizeof_type(pointer);
  // Without always, an index that already has the pointer's size keeps its type, unsigned
  // included; a narrower or wider one becomes the signed type of that size.
  if (always || ll_sizeof_type(i->type) != size) {
    type_t *diff = sGetPtrdiff_t(size);
    i = by_cast ? trnCast(i, diff, line, file) : ll_cast(i, diff, line, file);
    type_free(diff);
  }
  // The size is asked for even when scale is off, so that an incomplete pointee is reported in
  // both cases.
  long step = s_pointee_size(pointer);
  // Index 3 on a pointer to 2-byte elements becomes 3 * 2 = 6 bytes. A step of 0 or 1 needs no
  // multiplication.
  if (scale && step > 1) i = trnMul(i, ll_new_unsigned_const(step, line, file), line, file);
  return i;
}

// Takes two arithmetic operands, or a pointer and an integer in either order. With scale 0 the
// integer is a byte offset that is not multiplied by the element size.
pcodell_t *trnAdd(pcodell_t *left, pcodell_t *right, int scale, long line, const char *file) {
  const type_t *lt = left->type, *rt = right->type;
  if (s_is_arithmetic(lt) && s_is_arithmetic(rt)) {
    trnUsualArithmeticConversions(&left, &right, line, file);
  } else if (s_is_pointer(lt) && s_is_integer(rt)) {
    right = s_pointer_offset(right, lt, false, false, scale, line, file);
  } else if (s_is_integer(lt) && s_is_pointer(rt)) {
    left = s_pointer_offset(left, rt, false, false, scale, line, file);
  } else {
    post_error(s_is_pointer(lt) || s_is_pointer(rt) ? 1141 : 1142);
    return left;
  }
  // Tested after the conversions, so the operand kept already has the result type: a char plus 0
  // is an int if promotion is on. Clearing the mark makes sizeof (a + 0) measure the pointer, not
  // the array a.
  if (s_is_zero(right)) return s_clear_mark(s_keep(left, right));
  if (s_is_zero(left)) return s_clear_mark(s_keep(right, left));
  // The sum has the pointer's type whichever side the pointer stood on. For arithmetic operands
  // both sides already share a type.
  const type_t *result = s_is_pointer(right->type) ? right->type : left->type;
  type_t *copy = type_copy(result);
  pcodell_t *p = ll_add(left, right, line, file);
  pcodell_own_type(p, copy);
  return p;
}

pcodell_t *trnSub(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  const type_t *lt = left->type, *rt = right->type;
  if (s_is_pointer(lt) && s_is_pointer(rt)) {
    // The pointees are compared without their qualifiers, but the two pointer types must also
    // agree in their own location and range.
    if (!are_types_compatible(lt->next, rt->next, 0) || lt->location != rt->location ||
        lt->range != rt->range) {
      post_error(1143);
      post_error(1144);
      return left;
    }
    // Both numbers are taken before ll_sub, because lt belongs to the left operand that is handed
    // over there.
    long size = ll_sizeof_type(lt);
    long step = s_pointee_size(lt);
    pcodell_t *p = ll_sub(left, right, line, file);
    pcodell_own_type(p, sGetPtrdiff_t(size));
    // The builder gives a distance in bytes: addresses 20 and 12 with 4-byte elements give 8, and
    // 8 / 4 = 2 elements. Steps of 0 and 1 skip the division, so an incomplete pointee, which
    // counts 0, cannot become a divisor.
    if (step >= 2) p = trnDiv(p, ll_new_unsigned_const(step, line, file), line, file);
    return p;
  }
  if (s_is_arithmetic(lt) && s_is_arithmetic(rt)) {
    trnUsualArithmeticConversions(&left, &right, line, file);
  } else if (s_is_pointer(lt) && s_is_integer(rt)) {
    // Unlike in trnAdd, the index is converted even if it already has the pointer's size, so an
    // unsigned index becomes signed here.
    right = s_pointer_offset(right, lt, true, true, true, line, file);
  } else {
    post_error(s_is_pointer(lt) ? 1144 : 1145);
    return left;
  }
  if (s_is_zero(right)) return s_keep(left, right);
  // 0 - x is built as x * -1, the form that trnUnaryMinus also gives for an operand that is not
  // constant.
  if (s_is_zero(left)) {
    s_drop(left);
    return trnMul(right, ll_new_signed_const(-1, line, file), line, file);
  }
  type_t *copy = type_copy(left->type);
  pcodell_t *p = ll_sub(left, right, line, file);
  pcodell_own_type(p, copy);
  return p;
}

// Both types integer (integer_only) or arithmetic, else the message.
static bool s_operand_class(const type_t *lt, const type_t *rt, bool integer_only, int message) {
  return s_check(integer_only ? s_is_integer(lt) && s_is_integer(rt)
                              : s_is_arithmetic(lt) && s_is_arithmetic(rt),
                 message);
}

// Both operands of the class, else the message; then the usual arithmetic conversions.
static bool s_arithmetic_operands(pcodell_t **left, pcodell_t **right, bool integer_only,
                                  int message, long line, const char *file) {
  const type_t *lt = (*left)->type, *rt = (*right)->type;
  // The class is checked before converting, so pointers and structures do not reach
  // trnUsualArithmeticConversions, which expects arithmetic operands.
  if (!s_operand_class(lt, rt, integer_only, message)) return false;
  trnUsualArithmeticConversions(left, right, line, file);
  return true;
}

using builder_t = pcodell_t *(*)(pcodell_t *, pcodell_t *, long, const char *);

// The node typed with a copy of the left operand's type (a compound assignment: the target's).
static pcodell_t *s_binary(builder_t build, pcodell_t *left, pcodell_t *right, long line,
                           const char *file) {
  type_t *copy = type_copy(left->type);
  pcodell_t *p = build(left, right, line, file);
  pcodell_own_type(p, copy);
  return p;
}

pcodell_t *trnMul(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  if (!s_arithmetic_operands(&left, &right, false, 1134, line, file)) return left;
  // The ones are looked for after the conversions, so the surviving operand has the common type; 1
  // * c with c a char gives an int if promotion is on.
  if (s_is_one(right)) return s_keep(left, right);
  if (s_is_one(left)) return s_keep(right, left);
  // x * 0 folds to the zero if x is a plain variable. For an operand such as f() the product is
  // built, so that the call still happens.
  if (s_is_plain_variable(left) && s_is_zero(right)) return s_keep(right, left);
  if (s_is_plain_variable(right) && s_is_zero(left)) return s_keep(left, right);
  return s_binary(ll_mul, left, right, line, file);
}

pcodell_t *trnDiv(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  if (!s_arithmetic_operands(&left, &right, false, 1158, line, file)) return left;
  // Just the divisor 1 is an identity; 1 / x has to be computed.
  if (s_is_one(right)) return s_keep(left, right);
  return s_binary(ll_div, left, right, line, file);
}

pcodell_t *trnMod(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  if (!s_arithmetic_operands(&left, &right, true, 1135, line, file)) return left;
  return s_binary(ll_mod, left, right, line, file);
}

// The count of a shift or shift-assignment is an unsigned char; a constant zero count warns and
// leaves the operand, unless reading it matters.
static pcodell_t *s_shift_node(builder_t build, pcodell_t *x, pcodell_t *count, long line,
                               const char *file) {
  count = trnCast(count, unsigned_char_type, line, file);
  // The count is examined after its conversion to unsigned char. A volatile operand keeps the
  // shift node, and with it the access that dropping the node could lose.
  if (s_is_zero(count) && !s_is_volatile(x)) {
    post_error(2060);
    return s_clear_mark(s_keep(x, count));
  }
  return s_binary(build, x, count, line, file);
}

static pcodell_t *s_shift(builder_t build, pcodell_t *left, pcodell_t *right, long line,
                          const char *file) {
  if (!s_operand_class(left->type, right->type, true, 1136)) return left;
  // The operands are promoted one by one and not brought to a common type: the result has the
  // promoted left type, so a char shifted by a long count is an int.
  left = trn_integer_promotion(left, line, file);
  right = trn_integer_promotion(right, line, file);
  return s_shift_node(build, left, right, line, file);
}

pcodell_t *trnShiftLeft(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  return s_shift(ll_shift_left, left, right, line, file);
}

pcodell_t *trnShiftRight(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  return s_shift(ll_shift_right, left, right, line, file);
}

pcodell_t *trnBitwiseAnd(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  if (!s_arithmetic_operands(&left, &right, true, 1137, line, file)) return left;
  // Judged in the common type: with a 2-byte int the mask 0xffff drops out and 0xff stays. When
  // two chars meet with promotion suppressed, 0xff is the identity.
  if (s_is_all_ones(left)) return s_keep(right, left);
  if (s_is_all_ones(right)) return s_keep(left, right);
  return s_binary(ll_bitwise_and, left, right, line, file);
}

pcodell_t *trnBitwiseOr(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  if (!s_arithmetic_operands(&left, &right, true, 1138, line, file)) return left;
  return s_binary(ll_bitwise_or, left, right, line, file);
}

pcodell_t *trnBitwiseXor(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  if (!s_arithmetic_operands(&left, &right, true, 1139, line, file)) return left;
  return s_binary(ll_bitwise_xor, left, right, line, file);
}

pcodell_t *trnBitwiseNot(pcodell_t *x, long line, const char *file) {
  if (!s_check(s_is_integer(x->type), 1140)) return x;
  x = trn_integer_promotion(x, line, file);
  type_t *copy = type_copy(x->type);
  pcodell_t *p = ll_bitwise_not(x, line, file);
  pcodell_own_type(p, copy);
  return p;
}

pcodell_t *trnUnaryPlus(pcodell_t *x, long line, const char *file) {
  if (!s_check(s_is_arithmetic(x->type), 1149)) return x;
  // The result is a new value, so sizeof +c measures the promoted type and not that of the char c.
  return s_clear_mark(trn_integer_promotion(x, line, file));
}

pcodell_t *trnUnaryMinus(pcodell_t *x, long line, const char *file) {
  if (!s_check(s_is_arithmetic(x->type), 1150)) return x;
  if (is_pcodell_constant(x) && s_is_floating(x->type)) {
    // The value is read out before the node that holds it is freed.
    float value = get_float_constant_value(x->data.expr.cnst);
    s_drop(x);
    return ll_new_float_const(float_to_constant_word(-value), line, file);
  }
  if (is_pcodell_constant(x)) {
    x = trn_integer_promotion(x, line, file);
    const const_t &c = x->data.expr.cnst;
    bool is_signed = x->type->is_signed;
    // Worked out in 64 bits, where negating the smallest 32-bit number cannot overflow.
    int64_t value = is_signed ? int64_t{get_signed_constant_value(c)}
                              : int64_t{get_unsigned_constant_value(c)};
    value = -value;
    // An unsigned constant wraps within its own size: -1 in 2 bytes is masked to 0xffff, that is
    // 65535. Size 4 needs no mask, as the cast to 32 bits below cuts it.
    if (!is_signed) {
      switch (ll_sizeof_type(x->type)) {
        case 1: value &= 0xff; break;
        case 2: value &= 0xffff; break;
        case 3: value &= 0xffffff; break;
        default: break;
      }
    }
    type_t *promoted = type_copy(x->type);
    s_drop(x);
    pcodell_t *n = ll_new_signed_const(static_cast<int32_t>(static_cast<uint32_t>(value)), line,
                                       file);
    type_t *made = n->type;
    pcodell_t *r = ll_cast(n, promoted, line, file);
    // The builder's type is freed once the cast has given the node another one; if the cast left
    // it in place, it is still in use.
    if (r->type != made) type_free(made);
    type_free(promoted);
    return r;
  }
  // Posted before promotion, which may turn an unsigned char into a signed int and hide that the
  // operand was unsigned. Constants have returned above and do not get this message.
  if (s_is_unsigned_integer(x->type)) post_error(2059);
  x = trn_integer_promotion(x, line, file);
  return trnMul(x, ll_new_signed_const(-1, line, file), line, file);
}

// ---- Comparisons, tests, logic ---------------------------------------------------------------

// The operands of ==, <, >: warnings for mixed signedness, then the usual conversions.
static void s_compare_arithmetic(pcodell_t **left, pcodell_t **right, long line,
                                 const char *file) {
  const type_t *lt = (*left)->type, *rt = (*right)->type;
  // Has to look at the operands first, since the conversions give both the same signedness.
  if (s_is_integer(lt) && s_is_integer(rt) && (lt->is_signed != 0) != (rt->is_signed != 0))
    post_error(3002);
  trnUsualArithmeticConversions(left, right, line, file);
}

static pcodell_t *s_ordered(builder_t build, pcodell_t *left, pcodell_t *right, long line,
                            const char *file) {
  // Pointers are compared as they stand and need compatible pointees. An integer zero against a
  // pointer, which trnEqual accepts, is refused here.
  const type_t *lt = left->type, *rt = right->type;
  bool pointers =
      s_is_pointer(lt) && s_is_pointer(rt) && are_types_compatible(lt->next, rt->next, 0);
  if (s_is_arithmetic(lt) && s_is_arithmetic(rt))
    s_compare_arithmetic(&left, &right, line, file);
  else if (!s_check(pointers, 1128))
    return left;
  return s_truth_typed(build(left, right, line, file));
}

pcodell_t *trnLessThan(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  return s_ordered(ll_less_than, left, right, line, file);
}

pcodell_t *trnGreaterThan(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  return s_ordered(ll_greater_than, left, right, line, file);
}

pcodell_t *trnLessThanEqual(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  // a <= b is made as !(a > b): for 3 and 3 the inner comparison gives 0 and the negation 1.
  return trnLogicalNot(trnGreaterThan(left, right, line, file), line, file);
}

pcodell_t *trnGreaterThanEqual(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  // Mirrors trnLessThanEqual: a >= b is !(a < b), so just two ordering builders are needed.
  return trnLogicalNot(trnLessThan(left, right, line, file), line, file);
}

// A one-bit bit-field compared with 1 is its own truth value.
static bool s_is_one_bit_field_tree(const pcodell_t *p) {
  return isPcodellBitfield(p) && p->type != nullptr && p->type->bitfield_width == 1;
}
// Asks the type alone, where s_is_one_bit_field_tree asks for a bit-field node. trnEqual uses this
// one for its left operand and the other for its right.
static bool s_has_one_bit_field_type(const pcodell_t *p) {
  return s_is_bitfield(p->type) && p->type->bitfield_width == 1;
}

pcodell_t *trnEqual(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  const type_t *lt = left->type, *rt = right->type;
  bool pointers = s_is_pointer(lt) && s_is_pointer(rt);
  bool arithmetic = s_is_arithmetic(lt) && s_is_arithmetic(rt);
  // Accepted are two arithmetic operands, two pointers with compatible pointees, a void pointer
  // with a pointer into the same space and range, and a pointer with a zero constant.
  bool accepted =
      arithmetic ||
      (pointers && are_types_compatible(lt->next, rt->next, 0)) ||
      (pointers && (s_is_void(lt->next) || s_is_void(rt->next)) &&
       lt->next->location == rt->next->location && lt->next->range == rt->next->range) ||
      (s_is_pointer(lt) && s_is_zero(right)) || (s_is_zero(left) && s_is_pointer(rt));
  if (!s_check(accepted, 1128)) return left;
  if (arithmetic) {
    if (s_is_floating(lt) || s_is_floating(rt)) post_error(3000);
    s_compare_arithmetic(&left, &right, line, file);
  } else if (s_is_pointer(lt)) {
    // The pointer keeps its type and the other side, a zero or a second pointer, becomes a signed
    // integer of the same size.
    right = s_cast_to_own(right, sGetPtrdiff_t(ll_sizeof_type(lt)), line, file);
  } else {
    VRC_ASSERT(s_is_pointer(rt));
    left = s_cast_to_own(left, sGetPtrdiff_t(ll_sizeof_type(rt)), line, file);
  }
  // x == 0 becomes !x. With two constants this folds completely: for 0 == 0 the test gives 0 and
  // the negation 1.
  if (s_is_zero(left)) return trnLogicalNot(trnTest(s_keep(right, left), line, file), line, file);
  if (s_is_zero(right)) return trnLogicalNot(trnTest(s_keep(left, right), line, file), line, file);
  if (s_is_one(left) && s_is_one_bit_field_tree(right)) return s_truth_typed(s_keep(right, left));
  if (s_is_one(right) && s_has_one_bit_field_type(left)) return s_truth_typed(s_keep(left, right));
  return s_truth_typed(ll_equal(left, right, line, file));
}

pcodell_t *trnNotEqual(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  return trnLogicalNot(trnEqual(left, right, line, file), line, file);
}

// A constant operand of a test (negate: of !) folds to its truth value.
static pcodell_t *s_constant_truth(pcodell_t *x, bool negate, long line, const char *file) {
  bool zero = s_constant_is_zero(x);
  s_drop(x);
  // For the constant 5, zero is false: a test (negate false) gives 1 and ! (negate true) gives 0.
  return s_truth_constant(zero == negate, line, file);
}

pcodell_t *trnTest(pcodell_t *x, long line, const char *file) {
  if (!s_check(s_is_scalar(x->type), 1128)) return x;
  if (is_pcodell_constant(x)) return s_constant_truth(x, false, line, file);
  return s_truth_typed(ll_test(x, line, file));
}

pcodell_t *trnLogicalNot(pcodell_t *x, long line, const char *file) {
  if (!s_check(s_is_scalar(x->type), 1122)) return x;
  if (is_pcodell_constant(x)) return s_constant_truth(x, true, line, file);
  // The operand passes through trnTest first, so the negation works on a truth value and not on a
  // raw integer, float or pointer.
  return s_truth_typed(ll_logical_not(trnTest(x, line, file), line, file));
}

using logic_builder_t = pcodell_t *(*)(pcodell_t *, pcodell_t *, sym_t *, long, const char *);

// || (is_or) and &&: a constant operand decides or drops out; a constant second operand that
// decides still lets the first be evaluated.
static pcodell_t *s_logical(bool is_or, pcodell_t *a, pcodell_t *b, long line, const char *file) {
  // Both operands must be scalar even where a constant first operand would discard the second, so
  // a bad second operand is still reported.
  if (!s_check(s_is_scalar(a->type) && s_is_scalar(b->type), is_or ? 1123 : 1124)) return a;
  if (is_pcodell_constant(a)) {
    bool decides = s_constant_is_zero(a) != is_or;  // || on non-zero, && on zero
    s_drop(a);
    // In 0 && b the zero decides: b is freed without being evaluated and the result is the
    // constant 0. In 1 && b the constant drops out and the truth value of b remains.
    if (decides) {
      s_drop(b);
      return s_truth_constant(is_or, line, file);
    }
    return trnTest(b, line, file);
  }
  if (is_pcodell_constant(b)) {
    bool decides = s_constant_is_zero(b) != is_or;
    s_drop(b);
    // a || 1 keeps a for its side effects and takes the constant as its value; a || 0 is simply
    // the truth value of a.
    if (decides) return s_truth_typed(ll_right(a, s_truth_constant(is_or, line, file), line, file));
    return trnTest(a, line, file);
  }
  sym_t *lbl = s_internal_label(is_or ? "||" : "&&");
  logic_builder_t build = is_or ? ll_logical_or : ll_logical_and;
  pcodell_t *ta = trnTest(a, line, file);
  pcodell_t *tb = trnTest(b, line, file);
  return s_truth_typed(build(ta, tb, lbl, line, file));
}

pcodell_t *trn_logical_or(pcodell_t *a, pcodell_t *b, long line, const char *file) {
  return s_logical(true, a, b, line, file);
}

pcodell_t *trnLogicalAnd(pcodell_t *a, pcodell_t *b, long line, const char *file) {
  return s_logical(false, a, b, line, file);
}

// Finds the common type of the arms, converts them to it, and then either picks one arm for a
// constant condition or builds the conditional node.
pcodell_t *trnConditional(pcodell_t *c, pcodell_t *a, pcodell_t *b, long line, const char *file) {
  if (!s_check(s_is_scalar(c->type), 1121)) return a;
  const type_t *at = a->type, *bt = b->type;
  bool pointers = s_is_pointer(at) && s_is_pointer(bt);
  bool arithmetic = s_is_arithmetic(at) && s_is_arithmetic(bt);
  // Structures pair with structures and unions with unions, and the two types must be compatible
  // as well.
  bool aggregates = ((s_is_su_kind(at, STRUCT_TAG) && s_is_su_kind(bt, STRUCT_TAG)) ||
                     (s_is_su_kind(at, UNION_TAG) && s_is_su_kind(bt, UNION_TAG))) &&
                    are_types_compatible(at, bt, 0);
  bool voids = s_is_void(at) && s_is_void(bt);
  // As in trnEqual, a pointer also pairs with void pointers and with a zero constant.
  bool pointer_pair =
      (pointers && are_types_compatible(at->next, bt->next, 0) &&
       at->next->location == bt->next->location && at->next->range == bt->next->range) ||
      (pointers && (s_is_void(at->next) || s_is_void(bt->next))) ||
      (s_is_pointer(at) && s_is_zero(b)) || (s_is_zero(a) && s_is_pointer(bt));
  type_t *result;
  if (arithmetic) {
    trnUsualArithmeticConversions(&a, &b, line, file);
    result = type_copy(a->type);
  } else if (pointer_pair) {
    // If just one arm is a pointer, the other is a zero and takes the pointer's type. The
    // qualifiers merged below are those of the pointers themselves, not of what they point to.
    result = type_copy(s_is_pointer(at) ? at : bt);
    // Both arms' qualifiers are read before the casts, which may replace the types that at and bt
    // refer to.
    result->is_const = at->is_const | bt->is_const;
    result->is_volatile = at->is_volatile | bt->is_volatile;
    a = ll_cast(a, result, line, file);
    b = ll_cast(b, result, line, file);
  } else if (aggregates || voids) {
    result = type_copy(at);
    // The result is a value and not an object, so the qualifiers of the arms do not carry over.
    result->is_const = 0;
    result->is_volatile = 0;
  } else {
    post_error(1127);
    return a;
  }
  // Decided after the conversions, so an arithmetic or pointer arm has the common type even though
  // the other is discarded: 1 ? c : l with c a char and l a long gives a long.
  if (is_pcodell_constant(c)) {
    bool zero = s_constant_is_zero(c);
    s_drop(c);
    type_free(result);
    s_drop(zero ? a : b);
    return zero ? b : a;
  }
  sym_t *l1 = s_internal_label("?:");
  sym_t *l2 = s_internal_label("?:");
  pcodell_t *p = ll_conditional(trnTest(c, line, file), a, b, l2, l1, line, file);
  pcodell_own_type(p, result);
  return p;
}

// ---- Assignments -----------------------------------------------------------------------------

pcodell_t *trnAssign(pcodell_t *target, pcodell_t *value, int check, long line, const char *file) {
  // With check 0 a const target is accepted, as when trnArg fills a parameter's alias or
  // s_in_temporary fills its temporary.
  const type_t *T = target->type;
  if (is_type_array(T)) post_error(1153);
  if (T != nullptr && T->is_const && check) post_error(1102);
  switch (s_assignment_compatibility(T, value)) {
    case COMPAT_NONE:
      post_error(1131);
      return value;
    case COMPAT_QUALIFIERS:
      if (!value->type->next->is_const && !value->type->next->is_volatile) post_error(2066);
      break;
    case COMPAT_OK:
      break;
  }
  // Scalars are converted to the target's type. Structures and unions go over unchanged, so for
  // them it is enough that the size is known.
  if (!s_is_su(T))
    value = ll_cast(value, T, line, file);
  else
    trn_check_illegal_tag_reference(T);  // the copy needs the size
  type_t *copy = type_copy(T);
  pcodell_t *p = ll_assign(target, value, ll_sizeof_type(T), line, file);
  pcodell_own_type(p, copy);
  return p;
}

// Posts the message without stopping the caller, which still checks the operands and builds its
// tree.
static void s_check_const_target(const pcodell_t *target) {
  if (target->type != nullptr && target->type->is_const) post_error(1102);
}

// += and -=: an arithmetic value in the target's type, or a pointer offset.  A zero += keeps a
// volatile target's access; a zero -= is dropped whatever the target.
static pcodell_t *s_additive_assign(bool subtract, pcodell_t *target, pcodell_t *value, long line,
                                    const char *file) {
  s_check_const_target(target);
  const type_t *T = target->type, *V = value->type;
  if (s_is_arithmetic(T) && s_is_arithmetic(V)) {
    value = ll_cast(value, T, line, file);
  } else if (s_is_pointer(T) && s_is_integer(V)) {
    value = s_pointer_offset(value, T, true, subtract, true, line, file);
  } else {
    post_error(!subtract ? 1131 : s_is_pointer(T) ? 1132 : 1133);
    return target;
  }
  // The value was converted before this test, so a zero is recognised in the type the operation
  // would use.
  if (s_is_zero(value) && (subtract || !s_is_volatile(target))) return s_keep(target, value);
  return s_binary(subtract ? ll_sub_assign : ll_add_assign, target, value, line, file);
}

pcodell_t *trnAddAssign(pcodell_t *target, pcodell_t *value, long line, const char *file) {
  return s_additive_assign(false, target, value, line, file);
}

pcodell_t *trnSubAssign(pcodell_t *target, pcodell_t *value, long line, const char *file) {
  return s_additive_assign(true, target, value, line, file);
}

pcodell_t *trnMulAssign(pcodell_t *target, pcodell_t *value, long line, const char *file) {
  s_check_const_target(target);
  if (!s_operand_class(target->type, value->type, false, 1134)) return target;
  value = ll_cast(value, target->type, line, file);
  if (s_is_one(value)) return s_clear_mark(s_keep(target, value));
  // x *= 0 on a plain variable turns into x = 0. A const target has been reported at the top, so
  // check is 0 to avoid a second message.
  if (s_is_plain_variable(target) && s_is_zero(value)) return trnAssign(target, value, 0, line, file);
  return s_binary(ll_mul_assign, target, value, line, file);
}

// /= and %=: a signed target divided by an unsigned value at least as wide divides unsigned; the
// target's type is unsigned only while the value is converted and the node built.
static pcodell_t *s_divide_assign(builder_t build, pcodell_t *target, pcodell_t *value,
                                  bool integer_only, int message, long line, const char *file) {
  s_check_const_target(target);
  type_t *T = target->type;
  const type_t *V = value->type;
  if (!s_operand_class(T, V, integer_only, message)) return target;
  // With 2-byte operands, an int target holding -6 divided by an unsigned value is divided as
  // 65530. A narrower unsigned value leaves the division signed.
  bool unsigned_division = s_is_signed_integer(T) && s_is_unsigned_integer(V) &&
                           ll_sizeof_type(V) >= ll_sizeof_type(T);
  // T is the target's own type and not a copy, so both ways out below must set the sign back.
  if (unsigned_division) T->is_signed = 0;
  value = ll_cast(value, T, line, file);
  // x /= 1 changes nothing and is dropped, while x %= 1 gives 0 and has to be built.
  if (!integer_only && s_is_one(value)) {
    if (unsigned_division) T->is_signed = 1;
    s_drop(value);
    return target;
  }
  pcodell_t *p = build(target, value, line, file);
  if (unsigned_division) T->is_signed = 1;
  // Copied after the sign is restored, so the result has the target's declared signedness although
  // the division was unsigned.
  pcodell_own_type(p, type_copy(T));
  return p;
}

pcodell_t *trnDivAssign(pcodell_t *target, pcodell_t *value, long line, const char *file) {
  return s_divide_assign(ll_div_assign, target, value, false, 1158, line, file);
}

pcodell_t *trnModAssign(pcodell_t *target, pcodell_t *value, long line, const char *file) {
  return s_divide_assign(ll_mod_assign, target, value, true, 1135, line, file);
}

static pcodell_t *s_shift_assign(builder_t build, pcodell_t *target, pcodell_t *value, long line,
                                 const char *file) {
  s_check_const_target(target);
  // The target is not promoted here, so the result keeps the target's type; the count is handled
  // as for a plain shift.
  if (!s_operand_class(target->type, value->type, true, 1136)) return target;
  return s_shift_node(build, target, value, line, file);
}

pcodell_t *trnShiftLeft_assign(pcodell_t *target, pcodell_t *value, long line, const char *file) {
  return s_shift_assign(ll_shift_left_assign, target, value, line, file);
}

pcodell_t *trnShiftRight_assign(pcodell_t *target, pcodell_t *value, long line,
                                const char *file) {
  return s_shift_assign(ll_shift_right_assign, target, value, line, file);
}

static pcodell_t *s_bitwise_assign(builder_t build, pcodell_t *target, pcodell_t *value,
                                   int message, bool zero_identity, long line, const char *file) {
  s_check_const_target(target);
  if (!s_operand_class(target->type, value->type, true, message)) return target;
  value = ll_cast(value, target->type, line, file);
  // Just ^= passes zero_identity. A volatile target keeps its operation even with zero, since the
  // access itself counts.
  if (zero_identity && s_is_zero(value) && !s_is_volatile(target))
    return s_clear_mark(s_keep(target, value));
  return s_binary(build, target, value, line, file);
}

pcodell_t *trnAndAssign(pcodell_t *target, pcodell_t *value, long line, const char *file) {
  return s_bitwise_assign(ll_and_assign, target, value, 1137, false, line, file);
}

pcodell_t *trnOrAssign(pcodell_t *target, pcodell_t *value, long line, const char *file) {
  return s_bitwise_assign(ll_or_assign, target, value, 1138, false, line, file);
}

pcodell_t *trnXorAssign(pcodell_t *target, pcodell_t *value, long line, const char *file) {
  return s_bitwise_assign(ll_xor_assign, target, value, 1139, true, line, file);
}

using step_builder_t = pcodell_t *(*)(pcodell_t *, long, long, const char *);

static pcodell_t *s_step(step_builder_t build, bool decrement, pcodell_t *target, long line,
                         const char *file) {
  const type_t *T = target->type;
  // T is known to be present after this check, because a missing type is not scalar; the const
  // test below depends on that.
  if (!s_check(s_is_scalar(T), decrement ? 1148 : 1147)) return target;
  if (T->is_const) post_error(1102);
  long step = 1;
  if (s_is_pointer(T)) {
    // The message has been posted by the test itself, and the target goes back unstepped.
    if (s_incomplete_pointee(T)) return target;
    // The builder gets the step in bytes: 2 for a pointer to 2-byte elements, 1 for arithmetic
    // targets and 0 for a void pointer.
    step = s_is_void(T->next) ? 0 : s_sizeof(T->next);
  }
  type_t *copy = type_copy(T);
  pcodell_t *p = build(target, step, line, file);
  pcodell_own_type(p, copy);
  return p;
}

pcodell_t *trnPreIncrement(pcodell_t *target, long line, const char *file) {
  return s_step(ll_pre_increment, false, target, line, file);
}

pcodell_t *trnPreDecrement(pcodell_t *target, long line, const char *file) {
  return s_step(ll_pre_decrement, true, target, line, file);
}

pcodell_t *trnPostIncrement(pcodell_t *target, long line, const char *file) {
  return s_step(ll_post_increment, false, target, line, file);
}

pcodell_t *trnPostDecrement(pcodell_t *target, long line, const char *file) {
  return s_step(ll_post_decrement, true, target, line, file);
}

// ---- Addresses, members, identifiers ---------------------------------------------------------

pcodell_t *trnIndir(pcodell_t *p, long line, const char *file) {
  // The order matters: the pointee is looked at once the type is known to be a pointer, and ||
  // stops after the first failure, so one message is posted.
  if (!s_check(s_is_pointer(p->type), 1130) || !s_check(!s_is_void(p->type->next), 1201)) return p;
  const type_t *T = p->type->next;
  type_t *copy = type_copy(T);
  // The pointee's space and range go into the node. An undefined struct or union counts size 0
  // here instead of failing the builder.
  pcodell_t *r = ll_indir(p, s_sizeof(T), T->location, T->range);
  pcodell_own_type(r, copy);
  return r;
}

pcodell_t *trnReference(pcodell_t *x, long line, const char *file) {
  // A bit-field has no address of its own to give.
  if (!s_check(!s_is_bitfield(x->type), 1200)) return x;
  type_t *T = type_copy(x->type);
  pcodell_t *r = s_address_of(x, T->location, T->range);
  // T becomes the pointee of the new pointer, so the changes to T below also alter what the
  // pointer points to.
  type_t *pointer = type_reference(T);
  pointer->location = T->location;
  // The non-extended program keeps the operand's range: data in the access bank stays near.
  if (vrc_extended_mode && T->location == RAM_LOC) {
    // Pointer and pointee are made far together, so an indirection through this address, which
    // takes its range from the pointee, agrees with the pointer.
    pointer->range = FAR_RANGE;
    T->range = FAR_RANGE;
  } else {
    pointer->range = T->range;
  }
  pointer->is_const = T->is_const;
  pointer->is_volatile = T->is_volatile;
  pcodell_retype(r, pointer);
  return r;
}

pcodell_t *trnIndex(pcodell_t *left, pcodell_t *right, long line, const char *file) {
  // Arrays become element addresses on either side, which makes both a[i] and i[a] work.
  if (is_type_array(left->type)) left = sConvertArrayToRvalue(left);
  if (is_type_array(right->type)) right = sConvertArrayToRvalue(right);
  bool ok = (s_is_pointer(left->type) && s_is_integer(right->type)) ||
            (s_is_integer(left->type) && s_is_pointer(right->type));
  if (!s_check(ok, 1129)) return left;
  // Adding with scale 1 turns an index of 3 on 2-byte elements into address + 6, and the
  // indirection makes that element an object again.
  return trnIndir(trnAdd(left, right, 1, line, file), line, file);
}

// The space and range of an object given to a member's type and, through arrays, its elements.
static void s_place_member_type(type_t *t, int location, int range) {
  // For int m[2][3] this sets both array levels and the int. It stops at a pointer member, whose
  // pointee lies elsewhere and keeps its own space.
  for (; t != nullptr; t = is_type_array(t) ? t->next : nullptr) {
    t->location = location;
    t->range = range;
  }
}

// Finds the member by name and leaves the tree to trnMemberOf. The kind of operand decides how it
// is reached; dot just serves to post a message when the wrong one of . and -> was written.
pcodell_t *trnMemberAccess(pcodell_t *x, const char *name, int dot, long line, const char *file) {
  const type_t *xt = x->type;
  bool pointer = s_is_pointer(xt) && s_is_su(xt->next);
  if (!s_check(s_is_su(xt) || pointer, 1151)) return x;
  tag_t *tag = pointer ? xt->next->data.sue.tag : xt->data.sue.tag;
  // Without a member list there is nothing to search, so an undefined struct or union gets its own
  // message instead of an unknown-member one.
  if (tag->type == nullptr || tag->type->members == nullptr) {
    post_error(1207, s_tag_name(tag));
    return x;
  }
  const member_t *member = type_lookup_su_member(tag->type, name);
  if (member == nullptr) {
    if (tag->name != nullptr)
      post_error(1205, name, tag->name);
    else
      post_error(1206, name);
    return x;
  }
  if (pointer && dot) post_error(2062);
  if (!pointer && !dot) post_error(2063);
  // p->m becomes (*p).m, so trnMemberOf deals with objects alone.
  if (pointer) x = trnIndir(x, line, file);
  return trnMemberOf(x, member, line, file);
}

// A structure value that is no object in memory: a call's result in the return registers or
// area, or what a ?: chose. The selector reads a scalar member of a small one in place and any
// plain member of a large call's result; an array or structure member, whose address gets used,
// any member of a large ?: and a bit-field of a large call's result need memory.
static bool s_member_needs_memory(const pcodell_t *x, const member_t *member) {
  while (x->opcode == I_RIGHT) x = x->right;
  if (x->opcode == I_CONDX || (x->opcode == I_CALLX && member->is_bitfield)) return true;
  // Relies on the sized call and conditional opcodes lying next to each other in their
  // enumeration.
  bool small = (x->opcode >= I_CALL8 && x->opcode <= I_CALL32) ||
               (x->opcode >= I_COND8 && x->opcode <= I_COND32);
  return small && (is_type_array(member->type) || s_is_su(member->type));
}

// (t = x, t) with t a new automatic object: the value then lies in memory like any object.
static pcodell_t *s_in_temporary(pcodell_t *x, long line, const char *file) {
  sym_t *t = trn_declare_temporary(x->type, line, file);
  // The temporary is found again by name, so it must be declared first. Two separate identifier
  // trees are made because the store and the value each own theirs.
  pcodell_t *store = trnAssign(trnIdent(t->name, 1, 0, line, file), x, 0, line, file);
  return trnRight(store, trnIdent(t->name, 1, 0, line, file), line, file);
}

pcodell_t *trnMemberOf(pcodell_t *x, const member_t *member, long line, const char *file) {
  // The temporary is an automatic object, so it is made just inside a function body.
  if (trnInFunctionBody() && s_member_needs_memory(x, member)) x = s_in_temporary(x, line, file);
  type_t *mt = type_copy(member->type);
  // The member is placed where its object lies. This is done on a copy, because the member's
  // declared type is shared by objects in different spaces.
  s_place_member_type(mt, x->type->location, x->type->range);
  pcodell_t *m = ll_member_access(x, member, line, file);
  // The access node is the member's address; the indirection below turns it into the member
  // itself, which can be assigned or have its address taken again.
  pcodell_own_type(m, type_reference(type_copy(mt)));
  pcodell_t *r = ll_indir(m, s_sizeof(mt), mt->location, mt->range);
  pcodell_own_type(r, mt);
  return r;
}

// In every array level whose final element lies in data memory, the levels and that element
// become far.
static void s_far_ram_arrays(type_t *t) {
  // The non-extended program keeps the declared range.
  if (!vrc_extended_mode || !is_type_array(t)) return;
  type_t *element = t;
  while (is_type_array(element)) element = element->next;
  // Arrays whose elements lie in another space, such as program memory, keep their declared range.
  if (element == nullptr || element->location != RAM_LOC) return;
  for (type_t *level = t; is_type_array(level); level = level->next) level->range = FAR_RANGE;
  element->range = FAR_RANGE;
}

// A name ends in one of several ways: an enumeration constant becomes a constant, a variable or
// function an indirection through its address, an unknown name an implicit function if the caller
// allows it, and otherwise an error with a placeholder symbol.
pcodell_t *trnIdent(const char *name, int variable, int implicit, long line, const char *file) {
  sym_t *sym = variable ? sym_lookup_sym(name, 0) : sym_lookup_label(name);
  if (sym != nullptr && sym->type != VARIABLE) {
    yywarning("-internal- non-variable identifier");
    return ll_ident(sym, line, file);
  }
  if (sym != nullptr && sym->data.var.is_enum_const) {
    const const_t &c = sym->data.var.enum_value;
    pcodell_t *p = trnConstant(c.code, c.value.word, line, file);
    // The basic type is taken over field by field; space, range and qualifiers stay those of the
    // fresh constant.
    if (const type_t *st = sym->data.var.type) {
      p->type->data.basic.base = st->data.basic.base;
      p->type->is_signed = st->is_signed;
      p->type->is_short = st->is_short;
      p->type->is_long = st->is_long;
      p->type->is_bitfield = st->is_bitfield;
      p->type->bitfield_pos = st->bitfield_pos;
      p->type->bitfield_width = st->bitfield_width;
    }
    return p;
  }
  if (sym != nullptr) {
    // Enumeration constants have returned above and are not counted, as they need no storage.
    sym->data.var.refcount++;
    const type_t *st = sym->data.var.type;
    type_t *T;
    if (const type_t *value_type = s_enum_value_type(st)) {
      // An enumeration variable is handled as its integer value type but keeps the space, range
      // and qualifiers it was declared with.
      T = type_copy(value_type);
      T->location = st->location;
      T->range = st->range;
      T->is_const = st->is_const;
      T->is_volatile = st->is_volatile;
    } else {
      T = type_copy(st);
    }
    // Done on the copy, so the symbol keeps its declared range, and before the nodes are typed, so
    // the address and the object agree.
    s_far_ram_arrays(T);
    pcodell_t *id = ll_ident(sym, line, file);
    pcodell_own_type(id, type_reference(type_copy(T)));
    pcodell_t *r = ll_indir(id, s_sizeof(T), T->location, T->range);
    pcodell_own_type(r, T);
    return r;
  }
  if (implicit) {
    sym_t *function = sym_create_symbol(name, type_copy(default_function_type), EXTERNAL_LINKAGE,
                                        EXTERN);
    sym_declare_symbol(function, 0, line, file);
    // The flag stays on the symbol, so later calls that find the name by lookup are noted by
    // trn_call as well.
    function->data.var.flags |= SYM_IMPLICIT;
    return s_typed(ll_ident(function, line, file), default_function_type);
  }
  post_error(1105, name);
  // VoidSym gives the tree a symbol and a type, so callers can go on after the message.
  return s_typed(ll_ident(VoidSym, line, file), VoidSym->data.var.type);
}

// ---- Calls -----------------------------------------------------------------------------------

static const type_t *s_called_function_type(const type_t *t) {
  // A function named directly also has to arrive as a pointer, which is what
  // sConvertFunctionToRvalue makes of it.
  return s_is_pointer(t) && is_type_function(t->next) ? t->next : nullptr;
}

static sym_t *s_ident_symbol(const pcodell_t *f) {
  switch (f->opcode) {
    case I_IDROM16:
    case I_IDROM24:
    case I_IDRAM8:
    case I_IDRAM16:
    case I_IDSTK: return f->data.expr.var.sym;
    default: return nullptr;
  }
}

// The function a call names, or NULL for a call through a pointer.
static sym_t *s_called_symbol(const pcodell_t *f) {
  sym_t *sym = s_ident_symbol(f);
  // The address of a variable is an identifier node as well, so the symbol must also have a
  // function type.
  return sym != nullptr && is_type_function(sym->data.var.type) ? sym : nullptr;
}

// The first symbol a callee expression names, for a message about it; "" when none does.
static const char *s_callee_name(const pcodell_t *f) {
  if (f == nullptr) return "";
  if (const sym_t *sym = s_ident_symbol(f)) return sym->name != nullptr ? sym->name : "";
  const char *name = s_callee_name(f->left);
  // The left subtree is searched completely before the right one is tried.
  return *name != '\0' ? name : s_callee_name(f->right);
}

pcodell_t *trn_call(pcodell_t *f, pcodell_t *args, long line, const char *file) {
  const type_t *ftype = s_called_function_type(f->type);
  if (!s_check(ftype != nullptr, 1202)) return f;
  // A callee without a prototype is reported but still called.
  if (!ftype->is_prototyped) post_error(2058);
  type_t *result = type_function_return_type(ftype);
  trn_check_illegal_tag_reference(result);  // the value returned needs the size
  pcodell_t *p = ll_call(f, args, line, file);
  pcodell_own_type(p, result);
  sym_t *callee = s_called_symbol(f);
  // The call node itself is handed over, so that trn_drop_value can later report that this very
  // call's value goes unused.
  if (callee != nullptr && (callee->data.var.flags & SYM_IMPLICIT))
    s_note_implicit_call(p, callee->name);
  // For a call through a pointer callee is null, and it is passed on as such.
  if (!vrc_extended_mode && s_current_function != nullptr) sym_add_call(s_current_function, callee);
  return p;
}

void trn_drop_value(const pcodell_t *e) {
  // A sequence gives the value of one kid, a conditional of either arm.
  std::vector<const pcodell_t *> work{e};
  while (!work.empty()) {
    const pcodell_t *p = work.back();
    work.pop_back();
    if (p == nullptr) continue;
    // The left kid of a sequence is not followed, because trnCommaExpression already dropped its
    // value when the sequence was built: dropping (f(), g()) reaches g here.
    if (p->opcode == I_RIGHT || (p->opcode >= I_COND && p->opcode <= I_CONDX)) {
      work.push_back(p->right);
    } else if (p->opcode == I_LEFT) {
      work.push_back(p->left);
    } else if (p->opcode == I_CONDSEP) {
      work.push_back(p->left);
      work.push_back(p->right);
    } else {
      s_note_value_dropped(p);
    }
  }
}

// The callees whose variable arguments are always promoted from char to int.
static bool s_is_printf_family(const pcodell_t *callee) {
  static const char *const names[] = {"printf",  "fprintf",  "sprintf",
                                      "vprintf", "vfprintf", "vsprintf"};
  const sym_t *sym = ll_get_function_sym(callee);
  // A call through a pointer has no name to compare and counts as an ordinary function.
  if (sym == nullptr || sym->name == nullptr) return false;
  for (const char *name : names)
    if (std::strcmp(sym->name, name) == 0) return true;
  return false;
}

pcodell_t *trnArg(pcodell_t *v, param_t *entry, pcodell_t *callee, int n, int extra, long line,
                  const char *file) {
  // An argument marked 1 pushes nothing. That is used for refused arguments and for those stored
  // straight into a static parameter.
  if (callee == nullptr) return ll_arg(v, 1, line, file);
  if (s_is_su(v->type)) trn_check_illegal_tag_reference(v->type);  // the copy needs the size
  // Retyped before the compatibility test, which knows no enumerations and would otherwise refuse
  // the value.
  if (const type_t *value_type = s_enum_value_type(v->type)) pcodell_retype(v, type_copy(value_type));
  if (entry != nullptr) {
    const type_t *P = entry->type;
    switch (s_assignment_compatibility(P, v)) {
      case COMPAT_QUALIFIERS:
        // Passing a char * where a const char * is wanted merely adds const and is silent; other
        // qualifier differences are reported.
        if (!(P->next->is_const && !v->type->next->is_const)) post_error(2066);
        break;
      case COMPAT_OK:
        break;
      case COMPAT_NONE:
        // Non-floating scalars that do not match, such as an integer for a pointer parameter, are
        // reported and then converted below; structures and floating values are refused.
        if (!s_is_scalar(P) || !s_is_scalar(v->type) || s_is_floating(P) ||
            s_is_floating(v->type)) {
          post_error(1146, n);
          return ll_arg(v, 1, line, file);
        }
        post_error(2054);
        break;
    }
    if (s_is_scalar(P)) v = trnCast(v, entry->type, line, file);
    if (!vrc_extended_mode && (entry->sclass == STATIC || entry->sclass == OVERLAY)) {
      // The callee reads a static parameter from its alias: store there, push nothing. A
      // pointer's type reached otherwise than through a declared object (a function's result, a
      // cast) has no callee whose alias could be known.
      if (entry->alias == nullptr) {
        post_error(1175, s_callee_name(callee));
        return ll_arg(v, 1, line, file);
      }
      // The store uses check 0, so a parameter declared const can still receive its argument.
      pcodell_t *alias = trnIdent(entry->alias->name, 1, 0, line, file);
      return ll_arg(trnAssign(alias, v, 0, line, file), 1, line, file);
    }
    return ll_arg(v, 0, line, file);
  }
  // No parameter entry is left for this argument, so it is accepted just when the caller says that
  // extra ones are allowed.
  if (!extra) {
    post_error(1204);
    return ll_arg(v, 1, line, file);
  }
  // Without a parameter type nothing above has looked at the value: a void one has no bytes
  // to pass.
  if (s_is_void(v->type)) {
    post_error(1146, n);
    return ll_arg(v, 1, line, file);
  }
  // The direct promotion ignores the suppression flag, so %d finds an int even for a char
  // argument; other callees get what the flag allows.
  if (s_is_printf_family(callee))
    v = s_do_integer_promotion(v, line, file);
  else
    v = trn_integer_promotion(v, line, file);
  return ll_arg(v, 0, line, file);
}

// ---- Casts, constants, sizeof, commas --------------------------------------------------------

pcodell_t *trnCast(pcodell_t *x, type_t *T, long line, const char *file) {
  // The const is cast away just to fit the parameter; the result is typed with a copy, so the
  // enumeration's shared value type is not handed to the node.
  if (const type_t *value_type = s_enum_value_type(T)) T = const_cast<type_t *>(value_type);
  if (s_is_void(T)) {
    // A cast to void states that the value is unused, which counts when an implicitly declared
    // function is later declared void.
    trn_drop_value(x);
    return s_typed(x, T);
  }
  if (!s_check(s_is_scalar(x->type) && s_is_scalar(T), 1152)) return x;
  // Kept as a pointer for comparison: if the same node comes back with this same type, the cast
  // left it untyped and it is retyped below.
  type_t *before = x->type;
  pcodell_t *r = ll_cast(x, T, line, file);
  // The conversion has already typed a node it made or changed with a copy of T.
  if (r != x || r->type == before) pcodell_retype(r, type_copy(T));
  // A converted value no longer designates the array it came from.
  return s_clear_mark(r);
}

pcodell_t *trnConstant(int code, uint32_t value, long line, const char *file) {
  pcodell_t *p = ll_constant(code, value, line, file);
  p->type = ll_get_constant_type(code);
  return p;
}

pcodell_t *trnSizeofExpression(pcodell_t *x, long line, const char *file) {
  // After conversion an array operand is a pointer and a char may be an int, so the recorded type
  // is measured: char a[10] gives 10. Trees whose mark was cleared are measured as they are.
  const type_t *measured = x->is_rvalue && x->orig_type != nullptr ? x->orig_type : x->type;
  // An incomplete type has been reported and counts 1, so the expression still has a nonzero size.
  // The size is taken before the operand is freed, since measured belongs to it.
  long size = trn_check_illegal_tag_reference(measured) ? 1 : s_sizeof(measured);
  s_drop(x);
  return trnConstant(CONST_U16, static_cast<uint32_t>(size), line, file);
}

pcodell_t *trn_sizeof_type(typehl_t *declared_type, long line, const char *file) {
  type_t *T = trnResolveType(declared_type, line, file);
  long size = trn_check_illegal_tag_reference(T) ? 1 : s_sizeof(T);
  return trnConstant(CONST_U16, static_cast<uint32_t>(size), line, file);
}

pcodell_t *trnCommaExpression(pcodell_t *a, pcodell_t *b, long line, const char *file) {
  // The comma's result is a value and no longer the array, so sizeof (0, a) measures the pointer.
  if (b->is_rvalue && is_type_array(b->orig_type)) s_clear_mark(b);
  trn_drop_value(a);
  // A constant has no effects and can go; other left operands stay in the tree to be evaluated.
  if (is_pcodell_constant(a)) {
    s_drop(a);
    return b;
  }
  // An aggregate that a call or a ?: computes is made where its user wants it, which a sequence
  // node in between would hide: the left operand joins the kid evaluated first instead, the
  // callee or the operand of the test, as if written there.
  if (b->opcode == I_CALLX) {
    // The call stays the top node with its aggregate type, and a is evaluated just before the
    // callee expression.
    b->left = trnRight(a, b->left, line, file);
    return b;
  }
  // The test opcodes must be contiguous for this range check. A conditional whose first kid is
  // something else falls through to the ordinary sequence.
  if (b->opcode == I_CONDX && b->left->opcode >= I_TST8 && b->left->opcode <= I_TSTF) {
    b->left->left = trnRight(a, b->left->left, line, file);
    return b;
  }
  return trnRight(a, b, line, file);
}
