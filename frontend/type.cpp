/*
 * Makes, copies, frees and compares chains of type records. Records come from one of two pools,
 * and a flag in each record tells which, so a single chain may mix both and still be freed
 * correctly. The two member lookups call each other to go down into unnamed aggregates and up
 * through parents. Compatibility starts at are_types_compatible, which hands tagged and function
 * types to helpers that call back into it for members, parents, parameters and return types.
 */
#include "frontend/type.h"

#include <cstdlib>
#include <cstring>

#include "frontend/symtbl.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/pool.h"
#include "translate/trnlayer.h"

namespace {
// A file's expressions make millions of type records, most kept to the end: a pool of their own
// saves the allocator's room beside each.
record_pool_t s_types = record_pool_of<type_t, alignof(type_t) < sizeof(void *) ? sizeof(void *) : alignof(type_t)>();
// Records taken from here must carry in_tree_pool = 1, since type_free picks the pool by that bit
// alone.
record_pool_t s_tree_types = record_pool_of<type_t, alignof(type_t) < sizeof(void *) ? sizeof(void *) : alignof(type_t)>();
}  // namespace

type_t *type_create() { return static_cast<type_t *>(pool_take(s_types)); }

type_t *type_copy(const type_t *type) {
  if (type == nullptr) return nullptr;
  type_t *copy = type_create();
  *copy = *type;
  // The assignment also copied the source's pool bit, but this record came from s_types; left set,
  // it would be given back to the wrong pool.
  copy->in_tree_pool = 0;
  copy->next = type_copy(type->next);
  return copy;
}

// Tags and parameter lists hanging on a node are left alone, because type_copy shares them between
// chains.
void type_free(type_t *type) {
  while (type != nullptr) {
    type_t *next = type->next;
    pool_give(type->in_tree_pool ? s_tree_types : s_types, type);
    type = next;
  }
}

type_t *type_move_to_tree(type_t *type) {
  type_t *head = nullptr;
  // link is the address of the pointer that must hold the next node. A moved record still has its
  // old next, naming a record about to be given back, until the following pass overwrites it.
  for (type_t **link = &head; type != nullptr; link = &(*link)->next) {
    type_t *next = type->next;
    if (type->in_tree_pool) {
      *link = type;
    } else {
      auto *moved = static_cast<type_t *>(pool_take(s_tree_types));
      *moved = *type;
      moved->in_tree_pool = 1;
      pool_give(s_types, type);
      *link = moved;
    }
    type = next;
  }
  return head;
}

void type_trim_tree_pool() { pool_trim(s_tree_types); }

unsigned long type_tree_records() { return s_tree_types.live; }

// The new node takes over the chain it is given, so freeing the pointer type frees the pointee as
// well.
type_t *type_reference(type_t *type) {
  type_t *pointer = type_create();
  pointer->type = POINTER_TYPE;
  pointer->next = type;
  pointer->is_const = 1;
  pointer->is_volatile = 0;
  pointer->location = RAM_LOC;
  pointer->range = FAR_RANGE;
  return pointer;
}

type_t *type_function_return_type(const type_t *ftype) {
  VRC_ASSERT(is_type_function (ftype));
  VRC_ASSERT(ftype->next != NULL);
  return type_copy(ftype->next);
}

int is_type_scalar(const type_t *type) {
  if (type == nullptr) return 0;
  if (type->type == POINTER_TYPE) return 1;
  // Void (base 1) falls below the range, and an enum gives 0 because it is a SUE_TYPE.
  return type->type == BASIC_TYPE && type->data.basic.base >= BT_CHAR && type->data.basic.base <= 5;
}

// The definition of a struct or union reached through a SUE_TYPE, or NULL.
static const tag_type_t *su_definition(const type_t *type) {
  if (type == nullptr || type->type != SUE_TYPE || type->data.sue.tag == nullptr) return nullptr;
  const tag_type_t *definition = type->data.sue.tag->type;
  if (definition == nullptr) return nullptr;
  if (definition->type != STRUCT_TAG && definition->type != UNION_TAG) return nullptr;
  return definition;
}

member_t *type_lookup_in_member(member_t *m, const char *name) {
  // A named member is matched by its own name only; its inner members are not searched.
  if (m->name != nullptr) return std::strcmp(m->name, name) == 0 ? m : nullptr;
  const tag_type_t *inner = su_definition(m->type);
  return inner != nullptr ? type_lookup_su_member(inner, name) : nullptr;
}

member_t *type_lookup_su_member(const tag_type_t *definition, const char *name) {
  if (definition == nullptr || name == nullptr) return nullptr;
  for (member_t *m = definition->members; m != nullptr; m = m->next)
    if (member_t *hit = type_lookup_in_member(m, name)) return hit;
  // The parent is tried last, so a member declared here hides one of the same name in the parent.
  if (const tag_type_t *parent = su_definition(definition->data.su.parent))
    return type_lookup_su_member(parent, name);
  return nullptr;
}

static int compatible_sue(const type_t *a, const type_t *b) {
  const tag_t *ta = a->data.sue.tag;
  const tag_t *tb = b->data.sue.tag;
  const tag_type_t *da = ta != nullptr ? ta->type : nullptr;
  const tag_type_t *db = tb != nullptr ? tb->type : nullptr;
  // Without both definitions there is nothing to compare, so only the very same tag matches.
  if (da == nullptr || db == nullptr) return ta == tb;
  if (da->type != db->type) return 0;
  if (da->type == ENUM_TAG) return are_types_compatible(da->value_type, db->value_type, 0);
  int r;
  const type_t *pa = da->data.su.parent;
  const type_t *pb = db->data.su.parent;
  if (pa == nullptr && pb == nullptr)
    r = 1;
  else if (pa != nullptr && pb != nullptr)
    r = are_types_compatible(pa, pb, 0);
  else
    r = 0;
  if (!r) return 0;
  for (const member_t *ma = da->members, *mb = db->members; ma != nullptr && mb != nullptr;
       ma = ma->next, mb = mb->next) {
    // Unnamed members compare as empty names, so an unnamed one never matches a named one.
    if (std::strcmp(ma->name != nullptr ? ma->name : "", mb->name != nullptr ? mb->name : "") != 0)
      return 0;
    if (!are_types_compatible(ma->type, mb->type, 1)) return 0;
    if ((ma->is_bitfield != 0) != (mb->is_bitfield != 0)) return 0;
    if (ma->is_bitfield &&
        (ma->bitfield_pos != mb->bitfield_pos || ma->bitfield_width != mb->bitfield_width))
      return 0;
  }
  return 1;
}

static int compatible_function(const type_t *a, const type_t *b) {
  int r = are_types_compatible(a->next, b->next, 1);
  // If either side lacks a parameter list, the return types alone decide.
  if (a->is_prototyped && b->is_prototyped) {
    const param_t *pa = a->data.func.params;
    const param_t *pb = b->data.func.params;
    for (; pa != nullptr && pb != nullptr; pa = pa->next, pb = pb->next)
      if (!are_types_compatible(pa->type, pb->type, 1) || pa->sclass != pb->sclass) r = 0;
    // A list with nodes left over means the parameter counts differ.
    if (pa != nullptr || pb != nullptr) r = 0;
    if (a->is_ellipsis != b->is_ellipsis) r = 0;
  }
  return r;
}

int are_types_compatible(const type_t *a, const type_t *b, int check_qualifiers) {
  if (a == b) return 1;
  // A missing type (absent return or pointee) matches only another missing one.
  if (a == nullptr || b == nullptr) return 0;
  if (a->type != b->type) return 0;
  int r;
  switch (a->type) {
    case BASIC_TYPE:
      // The specifier bits count, not the size: int and short both take 2 bytes, yet differ in
      // is_short and are incompatible.
      r = a->data.basic.base == b->data.basic.base && a->is_signed == b->is_signed &&
          a->is_short == b->is_short && a->is_long == b->is_long;
      break;
    case POINTER_TYPE:
    case ARRAY_TYPE:
      // Qualifiers below the top level are compared even when the caller passes check_qualifiers
      // as 0.
      r = are_types_compatible(a->next, b->next, 1);
      break;
    case FUNCTION_TYPE:
      r = compatible_function(a, b);
      break;
    case SUE_TYPE:
      r = compatible_sue(a, b);
      break;
    default:
      VRC_ASSERT(0);
  }
  if (check_qualifiers) {
    r = r && a->location == b->location && a->range == b->range && a->is_const == b->is_const &&
        a->is_volatile == b->is_volatile;
  }
  return r ? 1 : 0;
}
