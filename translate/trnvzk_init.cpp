#include "translate/trnvzk_init.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/const.h"
#include "frontend/pragma.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/float.h"
#include "translate/pcodell.h"
#include "translate/trnlayer.h"
#include "translate/trnlayer_expr.h"
#include "translate/trnvzk.h"

namespace {

// A null item is not bytes, so the tail of an empty list can be tested directly.
bool s_is_bytes(const idata_t *item) {
  return item != nullptr && (item->type == VALUE_INITIALIZER || item->type == BYTES_INITIALIZER);
}

// Adds a value or a run to the run `to`, which a single value becomes first.
void s_add_to_run(idata_t *to, const idata_t *from) {
  // The byte is saved first because value and run share a union: setting up the run overwrites it.
  if (to->type == VALUE_INITIALIZER) {
    const unsigned char first = to->data.value;
    to->type = BYTES_INITIALIZER;
    to->data.run.bytes = static_cast<unsigned char *>(checked_malloc(16));
    to->data.run.bytes[0] = first;
    to->data.run.count = 1;
    to->data.run.capacity = 16;
  }
  const bool one = from->type == VALUE_INITIALIZER;
  const unsigned char *bytes = one ? &from->data.value : from->data.run.bytes;
  const int32_t n = one ? 1 : from->data.run.count;
  auto &run = to->data.run;
  // Capacity doubles until the new bytes fit, so a long table is not copied again for each byte. A
  // full run of 16 that takes one more byte grows to 32.
  if (run.count + n > run.capacity) {
    int32_t capacity = run.capacity;
    while (run.count + n > capacity) capacity *= 2;
    run.bytes = static_cast<unsigned char *>(
        checked_realloc(run.bytes, static_cast<size_t>(capacity)));
    run.capacity = capacity;
  }
  std::memcpy(run.bytes + run.count, bytes, static_cast<size_t>(n));
  run.count += n;
}

// Frees the item and, for a run, its block. A tree or symbol the item points to is left alone.
void s_free_item(idata_t *item) {
  if (item->type == BYTES_INITIALIZER) std::free(item->data.run.bytes);
  std::free(item);
}

// An item list under construction. A packed list, a static object's image, joins bytes of
// value in a row into runs as they come.
struct idata_list_t {
  idata_t *head = nullptr;
  // Last item of the list, null exactly when head is null.
  idata_t *tail = nullptr;
  bool packed = false;

  explicit idata_list_t(bool pack = false) : packed(pack) {}

  // Takes over a single item or a whole chain; null adds nothing. A packed list may free items as
  // it joins them, so a caller must not use a pointer it has handed to one.
  void append(idata_t *item) {
    if (item == nullptr) return;
    if (packed) {
      // Leading bytes of the chain go into the existing tail. The next pointer is read before the
      // item is freed.
      while (item != nullptr && s_is_bytes(tail) && s_is_bytes(item)) {
        idata_t *next = item->next;
        s_add_to_run(tail, item);
        s_free_item(item);
        item = next;
      }
      if (item == nullptr) return;
    }
    if (head == nullptr)
      head = item;
    else
      tail->next = item;
    tail = item;
    // What was linked may be a chain, so tail moves on to its real end, and in a packed list
    // neighbouring bytes are joined on the way.
    while (tail->next != nullptr) {
      if (packed && s_is_bytes(tail) && s_is_bytes(tail->next)) {
        idata_t *next = tail->next;
        tail->next = next->next;
        s_add_to_run(tail, next);
        s_free_item(next);
        // The tail stays where it is after a join, because the item now following it may be bytes
        // too.
        continue;
      }
      tail = tail->next;
    }
  }
};

idata_t *s_new_item(int type) {
  idata_t *item = checked_new<idata_t>();
  item->type = type;
  return item;
}

idata_t *s_value(unsigned char byte) {
  idata_t *item = s_new_item(VALUE_INITIALIZER);
  item->data.value = byte;
  return item;
}

// One item per byte; a count of zero or less gives null, which append ignores.
idata_t *s_zeros(long n) {
  idata_list_t list;
  for (long i = 0; i < n; ++i) list.append(s_value(0));
  return list.head;
}

idata_t *s_expression(pcodell_t *tree) {
  idata_t *item = s_new_item(EXPRESSION_INITIALIZER);
  item->data.tree = tree;
  return item;
}

void s_free_items(idata_t *list) {
  while (list != nullptr) {
    idata_t *next = list->next;
    s_free_item(list);
    list = next;
  }
}

// Bytes the items give.
long s_count(const idata_t *list) {
  // A run counts its length, any other item one byte. An address item is one byte of the address,
  // so a two-byte pointer counts 2 through its two items.
  long n = 0;
  for (; list != nullptr; list = list->next)
    n += list->type == BYTES_INITIALIZER ? list->data.run.count : 1;
  return n;
}

// Frees an initializer expression that nothing else holds, with the types of its nodes.
void s_discard(pcodell_t *t) {
  if (t == nullptr) return;
  s_discard(t->left);
  s_discard(t->right);
  // The kids are already gone, so they are cut off before the node itself is freed. The types go
  // separately, and only once when type and orig_type are the same pointer.
  t->left = t->right = nullptr;
  type_free(t->type);
  if (t->orig_type != t->type) type_free(t->orig_type);
  t->type = t->orig_type = nullptr;
  pcodellFreeTree(t);
}

// False for a null item, so the end of the items needs no test of its own.
bool s_at(const init_item_t *item, int kind) { return item != nullptr && item->kind == kind; }

// The pooled string symbol an expression item names, or NULL.
sym_t *s_string_of(const init_item_t *item) {
  if (!s_at(item, INIT_EXPRESSION) || item->expr == nullptr) return nullptr;
  if (!isPcodellIdentifier(item->expr)) return nullptr;
  sym_t *sym = item->expr->data.expr.var.sym;
  return sym != nullptr && sym->data.var.str != nullptr ? sym : nullptr;
}

// Moves the cursor past the end item that closes the current list, nested lists included.
void s_skip_to_close(init_item_t **cursor) {
  // Depth counts lists opened on the way. With "2, {3}, 4 }" left, the inner pair raises and
  // lowers it, and the cursor stops just after the last brace. Without a closing item it ends up
  // null.
  int depth = 0;
  while (init_item_t *item = *cursor) {
    *cursor = item->next;
    if (item->kind == INIT_LIST_BEGIN) {
      ++depth;
    } else if (item->kind == INIT_LIST_END) {
      if (depth == 0) return;
      --depth;
    }
  }
}

// At the end of a braced list: the closing item must follow.
void s_close_list(init_item_t **cursor) {
  if (*cursor == nullptr) return;
  // Items left before the brace are one too many: the error is posted, then they are skipped so
  // that the enclosing list goes on at the right place.
  if (!s_at(*cursor, INIT_LIST_END)) post_error(1218);
  s_skip_to_close(cursor);
}

// A bit-field takes a byte of its own where it begins one; a zero-width field has no storage,
// even at bit 0, as the layout gives it none.
bool s_begins_byte(const member_t *m) { return m->bitfield_pos == 0 && m->bitfield_width > 0; }

// Zero bytes of a member when it is zero-filled.
long s_zero_size(const member_t *m) {
  // Bit-fields sharing a byte count it once: widths 3 and 5 at positions 0 and 3 give 1 + 0.
  if (m->is_bitfield) return s_begins_byte(m) ? 1 : 0;
  return ll_sizeof_type(m->type);
}

// I_INITX(address of target) storing bytes into an automatic object.
idata_t *s_initx(pcodell_t *target, idata_t *bytes) {
  long line = target->line;
  const char *file = target->file;
  pcodell_t *x = pcodell_create(I_INITX, trnReference(target, line, file), nullptr, line, file);
  x->data.initx.idata = bytes;
  return s_expression(x);
}

// Builders use up the tree they are given, so each use of a target gets its own copy and the
// caller still frees the original. Static images have no target and pass null.
pcodell_t *s_copy(const pcodell_t *target) { return target ? pcodell_copy(target) : nullptr; }

idata_t *s_initialize_scalar(type_t *type, init_item_t **cursor, int mode, pcodell_t *target);
idata_t *s_initialize_struct(type_t *type, init_item_t **cursor, int mode, pcodell_t *target);
idata_t *s_initialize_union(type_t *type, init_item_t **cursor, int mode, pcodell_t *target);
idata_t *s_initialize_enum(type_t *type, init_item_t **cursor, int mode, pcodell_t *target);
idata_t *s_initialize_array(type_t *type, init_item_t **cursor, int mode, pcodell_t *target);

// Takes one value, with or without braces. With mode set the result is one assignment expression;
// otherwise it is one item per byte of the type, lowest byte first.
idata_t *s_initialize_scalar(type_t *type, init_item_t **cursor, int mode, pcodell_t *target) {
  bool braced = s_at(*cursor, INIT_LIST_BEGIN);
  if (braced) {
    *cursor = (*cursor)->next;
    // Braces around a braced scalar: the inner list is taken as the value.
    if (s_at(*cursor, INIT_LIST_BEGIN)) {
      idata_t *items = s_initialize_scalar(type, cursor, mode, target);
      s_close_list(cursor);
      return items;
    }
  }
  init_item_t *item = *cursor;
  // A missing value, as in an empty pair of braces, is an error. The cursor still leaves the
  // braces, so the items after them can be read.
  if (!s_at(item, INIT_EXPRESSION)) {
    post_error(1214);
    if (braced) s_close_list(cursor);
    return nullptr;
  }
  pcodell_t *e = item->expr;
  type_t *made_type = nullptr;  // the type of a constant made here, which nothing else holds
  // An item holds either a tree or a bare constant; the constant becomes a node here so that both
  // take the same path.
  if (e == nullptr) {
    e = trnConstant(item->cnst.code, item->cnst.value.word, item->line, item->file);
    made_type = e->type;
  }
  item->expr = nullptr;  // the item no longer holds the tree: it is used up here
  pcodell_t *v = ll_cast(e, type, item->line, item->file);
  // A constant converted in place is retyped with a copy of the type: the one it had goes.
  if (made_type != nullptr && v == e && v->type != made_type && v->orig_type != made_type)
    type_free(made_type);
  idata_t *result = nullptr;
  if (mode) {
    result = s_expression(trnAssign(s_copy(target), v, 0, item->line, item->file));
  } else {
    // A constant is split from the low end: 300 in a two-byte int is 0x012C and gives 0x2C, then
    // 0x01. Bytes past the fourth are zero, as the word has only 32 bits to shift.
    long size = ll_sizeof_type(type);
    if (is_pcodell_constant(v)) {
      const const_t c = v->data.expr.cnst;
      bool is_float = type->type == BASIC_TYPE && type->data.basic.base == BT_FLOAT;
      uint32_t word = is_float ? get_float_representation(c.value.word)
                               : get_unsigned_constant_value(c);
      idata_list_t list;
      for (long i = 0; i < size; ++i)
        list.append(s_value(static_cast<unsigned char>(i < 4 ? word >> (8 * i) : 0)));
      result = list.head;
    } else {
      pcodell_t *s = v;
      while (is_opcode_cast(s->opcode)) s = s->left;
      // This test must come first: s_resolve_constant_address asserts on trees that it refuses.
      if (s_is_address_expression(s)) {
        sym_t *sym = nullptr;
        long offset = 0;
        s_resolve_constant_address(&sym, &offset, s);
        // The width is that of the address below the casts, not of the object. A two-byte address
        // stored in a four-byte long gives address bytes 0 and 1, then two zero bytes.
        long width = ll_sizeof_type(s->type);
        idata_list_t list;
        for (long i = 0; i < size; ++i) {
          if (i < width) {
            idata_t *a = s_new_item(ADDRESS_INITIALIZER);
            a->data.address.sym = sym;
            a->data.address.offset = static_cast<int32_t>(offset);
            a->data.address.byte = static_cast<int>(i);
            list.append(a);
          } else {
            list.append(s_value(0));
          }
        }
        result = list.head;
      } else {
        post_error(1214);
      }
    }
    // The items keep only numbers and the symbol pointer, so the tree is finished with. In the
    // other mode it lives on inside the assignment.
    s_discard(v);
  }
  *cursor = item->next;
  if (braced) s_close_list(cursor);
  return result;
}

// Gives values to members in list order until the items or the braces end, then clears the rest.
// The static image must hold a byte for every byte of the struct, since an item's place in the
// list is its offset.
idata_t *s_initialize_struct(type_t *type, init_item_t **cursor, int mode, pcodell_t *target) {
  VRC_ASSERT(type->type == SUE_TYPE && type->data.sue.tag->type != NULL && type->data.sue.tag->type->type == STRUCT_TAG);
  VRC_ASSERT(type->data.sue.tag->type->data.su.parent == NULL);
  const tag_type_t *d = type->data.sue.tag->type;
  bool braced = s_at(*cursor, INIT_LIST_BEGIN);
  if (braced) *cursor = (*cursor)->next;

  idata_list_t list;
  const member_t *m = d->members;
  for (; m != nullptr && *cursor != nullptr && !s_at(*cursor, INIT_LIST_END); m = m->next) {
    // An unnamed member takes no item: in {1, 2} for a, an unnamed field and b, the 2 goes to b.
    if (m->name == nullptr) {
      // Unnamed: a bit-field, or a field of width 8 laid out as a plain byte.
      if (!mode) list.append(s_zeros(s_zero_size(m)));
      continue;
    }
    pcodell_t *mt = nullptr;
    if (mode) mt = trnMemberAccess(s_copy(target), m->name, 1, target->line, target->file);
    // The same cursor goes down, so a nested aggregate without braces takes its values from this
    // list: {1, 2, 3} fills an int and then an array of two.
    idata_t *items = s_initializer(m->type, cursor, mode, mt);
    pcodellFreeTree(mt);
    if (items == nullptr) {
      s_free_items(list.head);
      return nullptr;
    }
    if (!mode && m->is_bitfield) {
      // The field's value must come as a single byte. It is cut to the field's width and moved
      // into place: 13 in a field of width 3 at position 2 becomes 5, then 20.
      unsigned v = 0;
      if (items->type == VALUE_INITIALIZER && items->next == nullptr)
        v = items->data.value;
      else
        post_error(1219);  // an address has no place in a bit-field's byte
      s_free_items(items);
      auto bits = static_cast<unsigned char>((v & ((1u << m->bitfield_width) - 1)) << m->bitfield_pos);
      if (s_begins_byte(m)) {
        list.append(s_value(bits));
      } else if (m->bitfield_width > 0) {
        // A field at a nonzero position shares the byte the list ends with, so its bits are ORed
        // into that byte and add nothing to the length.
        VRC_ASSERT(s_is_bytes(list.tail));
        unsigned char &last = list.tail->type == VALUE_INITIALIZER
                                  ? list.tail->data.value
                                  : list.tail->data.run.bytes[list.tail->data.run.count - 1];
        last = static_cast<unsigned char>(last | bits);
      }
      continue;
    }
    list.append(items);
  }
  if (braced) s_close_list(cursor);

  // Members left over are zero-filled.
  if (!mode) {
    // A leftover field inside a byte already begun adds nothing: its bits there are zero.
    for (; m != nullptr; m = m->next) list.append(s_zeros(s_zero_size(m)));
  } else {
    // Named bit-fields are cleared one by one up to the first named ordinary member; unnamed
    // members hold nothing worth clearing.
    for (; m != nullptr && (m->is_bitfield || m->name == nullptr); m = m->next) {
      if (m->name == nullptr || m->bitfield_width == 0) continue;
      // A zero constant is wrapped in a one-item list on the stack and sent down the normal path,
      // so only the field's own bits are stored and neighbours set earlier keep theirs. The scalar
      // routine takes the tree out of the item, so nothing is left to free.
      pcodell_t *zero = ll_constant(CONST_U8, 0, target->line, target->file);
      zero->type = ll_get_constant_type(CONST_U8);
      init_item_t one{};
      one.kind = INIT_EXPRESSION;
      one.expr = zero;
      one.line = target->line;
      one.file = target->file;
      init_item_t *c = &one;
      pcodell_t *mt = trnMemberAccess(s_copy(target), m->name, 1, target->line, target->file);
      list.append(s_initializer(m->type, &c, mode, mt));
      pcodellFreeTree(mt);
    }
    // From the first ordinary member on, one I_INITX clears everything to the end of the struct.
    // Members lie without padding, so their sizes add up: a char, an int and a bit-field byte make
    // 1 + 2 + 1 = 4 bytes.
    if (m != nullptr) {
      long n = 0;
      for (const member_t *r = m; r != nullptr; r = r->next) n += s_zero_size(r);
      pcodell_t *mt = trnMemberAccess(s_copy(target), m->name, 1, target->line, target->file);
      list.append(s_initx(mt, s_zeros(n)));
    }
  }
  return list.head;
}

// Only the first declared member receives a value. A static image is filled with zeros up to the
// union's size; an automatic union gets just the store to that member.
idata_t *s_initialize_union(type_t *type, init_item_t **cursor, int mode, pcodell_t *target) {
  VRC_ASSERT(type->type == SUE_TYPE && type->data.sue.tag->type != NULL && type->data.sue.tag->type->type == UNION_TAG);
  const tag_type_t *d = type->data.sue.tag->type;
  VRC_ASSERT(d->value_type != nullptr);
  pcodell_t *vt = nullptr;
  if (mode) {
    // The first declared member, at offset 0 as every member of a union; the list is sorted by
    // name, so the record is made from the value type. Its access has the member's own width.
    const type_t *t = d->value_type;
    const member_t first{nullptr, const_cast<type_t *>(t), 0, static_cast<int>(t->is_bitfield),
                         t->bitfield_pos, t->bitfield_width, nullptr};
    vt = trnMemberOf(s_copy(target), &first, target->line, target->file);
  }
  bool braced = s_at(*cursor, INIT_LIST_BEGIN);
  if (braced) *cursor = (*cursor)->next;
  idata_t *items = s_initializer(d->value_type, cursor, mode, vt);
  if (braced) s_close_list(cursor);
  pcodellFreeTree(vt);
  if (items == nullptr || mode) return items;
  // This list is not packed, so append links the items without freeing any and s_count can still
  // walk them. A two-byte member in a four-byte union is followed by two zeros.
  idata_list_t list;
  list.append(items);
  list.append(s_zeros(d->size - s_count(items)));
  return list.head;
}

// An enum is initialized as its value type, with the same cursor and target.
idata_t *s_initialize_enum(type_t *type, init_item_t **cursor, int mode, pcodell_t *target) {
  const tag_type_t *d = type->data.sue.tag->type;
  VRC_ASSERT(d != nullptr && d->type == ENUM_TAG);
  return s_initializer(d->value_type, cursor, mode, target);
}

// Elements from..count-1 of an array zero-filled.
idata_t *s_zero_elements(type_t *type, long from, long count, int mode, pcodell_t *target) {
  long n = ll_sizeof_type(type->next);
  if (!mode) return s_zeros((count - from) * n);
  // One I_INITX starting at the first missing element covers all the rest: an array of 10 ints
  // with 3 given clears 14 bytes from element 3.
  pcodell_t *element = trnIndex(s_copy(target), ll_new_unsigned_const(static_cast<uint32_t>(from),
                                target->line, target->file),
                                target->line, target->file);
  return s_initx(element, s_zeros((count - from) * n));
}

// A count of zero means the array takes its size from the initializer, and the count is then
// written into the type itself.
idata_t *s_initialize_array(type_t *type, init_item_t **cursor, int mode, pcodell_t *target) {
  type_t *element = type->next;
  long n = ll_sizeof_type(element);
  long c = type->data.array.count;

  // A string alone in braces, for an array of bytes, is the bare string.
  bool string_braced = false;
  init_item_t *item = *cursor;
  // Only for one-byte elements: in a braced list for an array of pointers, the string is the value
  // of an element and must go through the scalar path.
  if (n == 1 && s_at(item, INIT_LIST_BEGIN) && s_string_of(item->next) != nullptr &&
      s_at(item->next->next, INIT_LIST_END)) {
    string_braced = true;
    item = item->next;
  }
  if (sym_t *str = s_string_of(item)) {
    *cursor = item->next;
    if (string_braced) *cursor = (*cursor)->next;
    s_discard(item->expr);
    item->expr = nullptr;
    if (n != 1) {
      post_error(1216);
      return nullptr;
    }
    // The characters are copied into the array, so this use of the pooled string no longer counts.
    --str->data.var.refcount;
    // The length leaves out the closing zero: "abc" has 3 and sizes an open array to 4. A smaller
    // array gets error 2073 and the first bytes that fit; a larger one is filled with zeros.
    long len = str->data.var.str_len;
    if (c == 0) {
      c = len + 1;
      type->data.array.count = c;
    } else if (c < len + 1) {
      post_error(2073);
    }
    idata_list_t bytes(!mode);
    for (long i = 0; i < c; ++i) bytes.append(s_value(i < len ? str->data.var.str[i] : 0));
    if (!mode) return bytes.head;
    return s_initx(s_copy(target), bytes.head);
  }

  // Builds element j. The initializers copy their target, so the indexed tree is freed here
  // afterwards.
  auto element_at = [&](long j) -> idata_t * {
    pcodell_t *et = nullptr;
    if (mode)
      et = trnIndex(s_copy(target),
                    ll_new_unsigned_const(static_cast<uint32_t>(j), target->line, target->file),
                    target->line, target->file);
    idata_t *items = s_initializer(element, cursor, mode, et);
    pcodellFreeTree(et);
    return items;
  };

  // Packing as elements arrive keeps a large static table in few items. Automatic arrays collect
  // expressions, which cannot be joined.
  idata_list_t list(!mode);
  bool braced = s_at(*cursor, INIT_LIST_BEGIN);
  if (braced) *cursor = (*cursor)->next;
  long j = 0;
  if (c == 0) {
    while (*cursor != nullptr && !s_at(*cursor, INIT_LIST_END)) {
      idata_t *items = element_at(j++);
      if (items == nullptr) {
        s_free_items(list.head);
        return nullptr;
      }
      list.append(items);
    }
    type->data.array.count = j;
    // The loop stops only at the closing item or at the end of the items, so one step is enough to
    // leave the list.
    if (braced && *cursor != nullptr) *cursor = (*cursor)->next;
    return list.head;
  }

  // Stops at the declared count even if items remain. Without braces these belong to the enclosing
  // list: for a 2 by 2 array given {1, 2, 3}, the first row takes 1 and 2, the second takes 3 and
  // a zero.
  while (j < c && *cursor != nullptr && !s_at(*cursor, INIT_LIST_END)) {
    idata_t *items = element_at(j++);
    if (items == nullptr) {
      s_free_items(list.head);
      return nullptr;
    }
    list.append(items);
  }
  if (braced) {
    if (s_at(*cursor, INIT_LIST_END)) {
      *cursor = (*cursor)->next;
      if (j < c) list.append(s_zero_elements(type, j, c, mode, target));
    } else {
      // Reached when the array is full but items remain, which s_close_list reports, or when the
      // items ran out without a closing brace.
      s_close_list(cursor);
    }
  } else if (j < c) {
    // The items or the enclosing list ended early. An enclosing end item is not stepped over: it
    // belongs to the caller.
    list.append(s_zero_elements(type, j, c, mode, target));
  }
  return list.head;
}

}  // namespace

// Picks the routine for the type. It moves the cursor past what was used, and the target stays the
// caller's to free. With the mode flag set, the items returned are expressions to execute in list
// order.
idata_t *s_initializer(type_t *type, init_item_t **cursor, int isAutoOrOverlay, pcodell_t *target) {
  switch (type->type) {
    case SUE_TYPE: {
      const tag_type_t *d = type->data.sue.tag != nullptr ? type->data.sue.tag->type : nullptr;
      VRC_ASSERT(d != nullptr);
      if (d->type == STRUCT_TAG) return s_initialize_struct(type, cursor, isAutoOrOverlay, target);
      if (d->type == UNION_TAG) return s_initialize_union(type, cursor, isAutoOrOverlay, target);
      return s_initialize_enum(type, cursor, isAutoOrOverlay, target);
    }
    case ARRAY_TYPE: return s_initialize_array(type, cursor, isAutoOrOverlay, target);
    case BASIC_TYPE:
    case POINTER_TYPE: return s_initialize_scalar(type, cursor, isAutoOrOverlay, target);
  }
  VRC_ASSERT(0);
}

stmt_t *ll_process_initializers(sym_t *sym, init_item_t *items) {
  stmt_t *result = stmtCreate(ll_nop_statement(sym->line, sym->file));
  if (items == nullptr) return result;
  int sclass = sym->data.var.sclass;
  // These two classes are initialized by code each time; every other class gets an image and only
  // the empty statement comes back.
  int mode = sclass == OVERLAY || sclass == AUTO;
  pcodell_t *target = mode ? trnIdent(sym->name, 1, 0, sym->line, sym->file) : nullptr;
  type_t *type = sym->data.var.type;

  bool aggregate = type->type == ARRAY_TYPE ||
                   (type->type == SUE_TYPE && type->data.sue.tag->type != nullptr &&
                    type->data.sue.tag->type->type == STRUCT_TAG);
  // An array or struct needs braces, except an array given a bare string. A union is not counted
  // as an aggregate here, so a plain value may initialize it.
  if (aggregate && !s_at(items, INIT_LIST_BEGIN) &&
      !(type->type == ARRAY_TYPE && s_string_of(items) != nullptr)) {
    post_error(1213);
    pcodellFreeTree(target);
    return result;
  }

  init_item_t *cursor = items;
  idata_t *list = s_initializer(type, &cursor, mode, target);
  pcodellFreeTree(target);
  // Anything still under the cursor is more than the object can take.
  if (cursor != nullptr) post_error(1218);
  if (!mode) {
    s_free_items(sym->data.var.init);
    // Struct and union lists come back unpacked, so the whole image passes through a packed list
    // once to join its bytes into runs. The old image is freed first.
    idata_list_t image(true);
    image.append(list);
    sym->data.var.init = image.head;
    return result;
  }
  stmt_t *last = result;  // a single statement so far; each element's joins at the end
  while (idata_t *item = list) {
    // Zero fills and strings arrive wrapped in I_INITX expressions, so each item here is
    // executable.
    VRC_ASSERT(item->type == EXPRESSION_INITIALIZER);
    list = item->next;
    last = stmtAppend(last, stmtCreate(item->data.tree))->next;
    // Only the item goes; its tree now belongs to the statement.
    std::free(item);
  }
  return result;
}

// Accepts a symbol, an address plus or minus a constant, or a member. The constant may stand on
// either side of a sum but only on the right of a difference. A member is accepted without a look
// at its operand, which is examined on resolving.
int s_is_address_expression(pcodell_t *t) {
  if (isPcodellIdentifier(t)) return 1;
  switch (t->opcode) {
    case I_cop16:
    case I_cop24:
      if (t->data.expr.cop != B_ADD) return 0;
      if (is_pcodell_constant(t->left)) return s_is_address_expression(t->right);
      return is_pcodell_constant(t->right) && s_is_address_expression(t->left);
    case I_SUB16:
    case I_SUB24:
      return is_pcodell_constant(t->right) && s_is_address_expression(t->left);
    case I_MEMBERRAM8:
    case I_MEMBERRAM16:
    case I_MEMBERROM16:
    case I_MEMBERROM24:
      return 1;
  }
  return 0;
}

// Goes down to the symbol, which sets the offset to 0, then applies each constant on the way back:
// (x + 6) - 2 gives 0, 6, 4. Constants are read as signed, so adding -1 moves back one byte.
void s_resolve_constant_address(sym_t **sym, long *offset, pcodell_t *p) {
  if (isPcodellIdentifier(p)) {
    *sym = p->data.expr.var.sym;
    *offset = 0;
    return;
  }
  switch (p->opcode) {
    case I_cop16:
    case I_cop24: {
      VRC_ASSERT(p->data.expr.cop == B_ADD);
      bool left_constant = is_pcodell_constant(p->left);
      pcodell_t *c = left_constant ? p->left : p->right;
      s_resolve_constant_address(sym, offset, left_constant ? p->right : p->left);
      *offset += get_signed_constant_value(c->data.expr.cnst);
      return;
    }
    case I_SUB16:
    case I_SUB24:
      VRC_ASSERT(is_pcodell_constant (pcodell_right (p)));
      s_resolve_constant_address(sym, offset, p->left);
      *offset -= get_signed_constant_value(p->right->data.expr.cnst);
      return;
    case I_MEMBERRAM8:
    case I_MEMBERRAM16:
    case I_MEMBERROM16:
    case I_MEMBERROM24: {
      pcodell_t *kid = p->left;
      // The base address sits below the indirection, and the member's offset is added to whatever
      // it resolves to. Any other operand is an error and yields VoidSym, so the caller still gets
      // a symbol to put in its items.
      if (kid != nullptr && kid->left != nullptr &&
          (isPcodellIndirection(kid) || isPcodellIdentifier(kid->left))) {
        s_resolve_constant_address(sym, offset, kid->left);
      } else {
        post_error(1219);
        *sym = VoidSym;
        *offset = 0;
      }
      *offset += p->data.expr.member.offset;
      return;
    }
  }
  VRC_ASSERT(0);
}

void ll_initialize_string_literal(sym_t *sym) {
  if (sym->data.var.str == nullptr) return;
  idata_list_t list(true);
  // The loop runs one step past the length for the closing zero: "abc" becomes one run of four
  // bytes, while an empty string is a single zero byte.
  for (int i = 0; i <= sym->data.var.str_len; ++i)
    list.append(s_value(i < sym->data.var.str_len ? sym->data.var.str[i] : 0));
  s_free_items(sym->data.var.init);
  sym->data.var.init = list.head;
}

pcodell_t *ll_pragma(const pragma_t *pragma, long line, const char *file) {
  if (pragma->kind == SECTION_PRAGMA) {
    const auto &s = pragma->section;
    sym_t *entry =
        sym_enter_section(s.type, s.name, s.share, s.overlay, s.access, s.absolute, s.address);
    pcodell_t *node = pcodell_create(I_SECTION, nullptr, nullptr, line, file);
    node->data.section.scn = entry->data.section.scn;
    return node;
  }
  pcodell_t *node = pcodell_create(I_PRAGMA, nullptr, nullptr, line, file);
  static_assert(sizeof(pragma_t) <= sizeof node->data.pragma, "a pragma fits the node");
  std::memcpy(node->data.pragma, pragma, sizeof(pragma_t));
  return node;
}
