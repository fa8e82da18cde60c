// Resolved types: creation, copying, pointer types, the scalar test, member lookup
// and the compatibility test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "translate/trnlayer.h"

namespace {

// Owns every record a test makes, so that nothing leaks under AddressSanitizer.
class Types : public ::testing::Test {
 protected:
  // Holds only root nodes. type_free also releases what hangs from a node's `next`, so a node
  // reachable through another entry's `next` must not be listed here as well, or it would be freed
  // twice.
  std::vector<type_t *> types;
  std::vector<member_t *> members;
  std::vector<tag_type_t *> definitions;
  std::vector<tag_t *> tags;
  std::vector<param_t *> params;

  // Runs after each test body, before the fixture object is destroyed. Types go first, while the
  // members, definitions, tags and parameters they refer to still exist. Tags are released with
  // free because tag() gets them from calloc; the other records come from new.
  void TearDown() override {
    for (type_t *t : types) type_free(t);
    for (member_t *m : members) delete m;
    for (tag_type_t *d : definitions) delete d;
    for (tag_t *t : tags) std::free(t);
    for (param_t *p : params) delete p;
  }

  // Takes ownership of a root node and hands the same pointer back, so that a creating call can be
  // wrapped in place.
  type_t *keep(type_t *t) {
    types.push_back(t);
    return t;
  }
  // type_create leaves location and range at NO_LOC and NO_RANGE, so both are filled in here. Two
  // nodes built with the same arguments then agree in their qualifiers too, and a test changes
  // just the one field it is about.
  type_t *basic(int base, bool is_signed = true, bool is_short = false, bool is_long = false) {
    type_t *t = keep(type_create());
    t->type = BASIC_TYPE;
    t->data.basic.base = base;
    t->is_signed = is_signed;
    t->is_short = is_short;
    t->is_long = is_long;
    t->location = RAM_LOC;
    t->range = FAR_RANGE;
    return t;
  }
  // A derived node owned through `types` (its `next` is not owned).
  type_t *derived(int kind, type_t *next, int location = RAM_LOC) {
    // Not passed to keep(): `next` is normally a node that `types` already owns, and freeing this
    // node from there would free that one a second time.
    type_t *t = type_create();
    t->type = kind;
    t->next = next;
    t->location = location;
    t->range = FAR_RANGE;
    loose.push_back(t);
    return t;
  }
  // Nodes listed here may point at nodes owned by `types`, so they are released one at a time with
  // the link cut.
  std::vector<type_t *> loose;  // single nodes whose `next` belongs to others
  struct LooseFree {
    std::vector<type_t *> *v;
    // Runs when the fixture is destroyed, after TearDown, when the `next` nodes may already be
    // gone. The pointer is therefore cleared without being followed before type_free sees it. This
    // member is declared after `loose`, so it is destroyed first and the vector is still alive
    // here.
    ~LooseFree() {
      for (type_t *t : *v) {
        t->next = nullptr;
        type_free(t);
      }
    }
  } loose_free{&loose};

  // The zeroed record has a null name unless the test sets one. Passing nullptr as the definition
  // makes a tag that is declared but not defined.
  tag_t *tag(tag_type_t *definition) {
    tag_t *t = static_cast<tag_t *>(std::calloc(1, sizeof(tag_t)));
    t->type = definition;
    tags.push_back(t);
    return t;
  }
  // Each call makes a fresh node, so two calls with one tag give different nodes that share a tag
  // entry. Tests use this to tell node identity from tag identity.
  type_t *sue(tag_t *t) {
    type_t *s = keep(type_create());
    s->type = SUE_TYPE;
    s->data.sue.tag = t;
    s->location = RAM_LOC;
    s->range = FAR_RANGE;
    return s;
  }
  // Lists are built from the tail: the inner call in member("x", ..., member("y", ...)) makes y,
  // which becomes the `next` of x. A null name makes an anonymous member. Names are string
  // literals, so they are never freed.
  member_t *member(const char *name, type_t *type, long offset, member_t *next = nullptr) {
    member_t *m = new member_t{};
    m->name = const_cast<char *>(name);
    m->type = type;
    m->offset = offset;
    m->next = next;
    members.push_back(m);
    return m;
  }
  member_t *bitfield(const char *name, long offset, int pos, int width, member_t *next = nullptr) {
    // Position and width are written to both the type node and the member record, so the two
    // descriptions of the field agree whichever one is read.
    type_t *t = basic(BT_CHAR, false);
    t->is_bitfield = 1;
    t->bitfield_pos = pos;
    t->bitfield_width = width;
    member_t *m = member(name, t, offset, next);
    m->is_bitfield = 1;
    m->bitfield_pos = pos;
    m->bitfield_width = width;
    return m;
  }
  tag_type_t *definition(int kind, member_t *list) {
    tag_type_t *d = new tag_type_t{};
    d->type = kind;
    d->members = list;
    definitions.push_back(d);
    return d;
  }
  // Parameter lists are also built from the tail. The storage class has a default so that tests
  // not concerned with it get equal values.
  param_t *param(type_t *type, param_t *next = nullptr, int sclass = 103) {
    param_t *p = new param_t{};
    p->type = type;
    p->sclass = sclass;
    p->next = next;
    params.push_back(p);
    return p;
  }
  type_t *function(type_t *ret, bool prototyped, param_t *list, bool ellipsis = false) {
    // The node goes to `loose`, so `ret` stays with its owner and may be null, which the death
    // test relies on.
    type_t *f = derived(FUNCTION_TYPE, ret, ROM_LOC);
    f->is_prototyped = prototyped;
    f->is_ellipsis = ellipsis;
    f->data.func.params = list;
    return f;
  }
};

TEST_F(Types, CreateIsZeroed) {
  type_t *t = keep(type_create());
  EXPECT_EQ(t->type, BASIC_TYPE);
  EXPECT_EQ(t->location, NO_LOC);
  EXPECT_EQ(t->range, NO_RANGE);
  EXPECT_EQ(t->is_const, 0u);
  EXPECT_EQ(t->next, nullptr);
  EXPECT_EQ(t->data.basic.base, 0);
}

TEST_F(Types, CopyIsDeepThroughNext) {
  // Builds pointer to pointer to int: three nodes linked through `next`, enough to show that the
  // copy goes past the first link.
  type_t *chain = type_reference(type_reference(basic(BT_INT)));
  types.pop_back();  // the int now belongs to the chain
  keep(chain);
  // type_reference gives RAM_LOC, so changing the middle node gives the copy a value it can only
  // have taken from the original, not from a default.
  chain->next->location = ROM_LOC;
  type_t *copy = keep(type_copy(chain));
  EXPECT_NE(copy, chain);
  EXPECT_NE(copy->next, chain->next);
  EXPECT_NE(copy->next->next, chain->next->next);
  EXPECT_EQ(copy->type, POINTER_TYPE);
  EXPECT_EQ(copy->next->location, ROM_LOC);
  EXPECT_EQ(copy->next->next->data.basic.base, BT_INT);
  EXPECT_EQ(copy->next->next->next, nullptr);
  // Null is accepted by both calls: copying it gives null, and freeing it does nothing, so the end
  // of a chain needs no special case.
  EXPECT_EQ(type_copy(nullptr), nullptr);
  type_free(nullptr);
}

TEST_F(Types, CopySharesTagsAndParameters) {
  tag_t *t = tag(nullptr);
  type_t *s = sue(t);
  type_t *copy = keep(type_copy(s));
  // The copy holds the same tag pointer, not a duplicate, so the tag must outlive both nodes. The
  // same goes for the parameter list below, while the return type behind `next` is duplicated.
  EXPECT_EQ(copy->data.sue.tag, t);
  param_t *p = param(basic(BT_INT));
  type_t *f = function(basic(BT_CHAR), true, p);
  type_t *fc = keep(type_copy(f));
  EXPECT_EQ(fc->data.func.params, p);
  EXPECT_NE(fc->next, f->next);
  EXPECT_TRUE(fc->is_prototyped);
}

TEST_F(Types, ReferenceMakesAConstFarRamPointer) {
  type_t *c = basic(BT_CHAR);
  c->is_volatile = 1;
  c->location = ROM_LOC;
  type_t *p = type_reference(c);
  // The pointer refers to `c` itself, which `types` already owns, so it goes to `loose` instead of
  // through keep().
  loose.push_back(p);
  EXPECT_EQ(p->type, POINTER_TYPE);
  EXPECT_EQ(p->next, c);  // not copied
  // The new node's qualifiers are its own. The pointee is volatile and in ROM, yet the pointer is
  // const, not volatile, and in RAM.
  EXPECT_EQ(p->is_const, 1u);
  EXPECT_EQ(p->is_volatile, 0u);
  EXPECT_EQ(p->location, RAM_LOC);
  EXPECT_EQ(p->range, FAR_RANGE);
  EXPECT_TRUE(is_type_scalar(p));
}

TEST_F(Types, FunctionReturnTypeIsACopy) {
  type_t *ret = basic(BT_INT, false);
  type_t *f = function(ret, false, nullptr);
  // The caller owns the returned copy, so it is kept here separately from `ret`.
  type_t *r = keep(type_function_return_type(f));
  EXPECT_NE(r, ret);
  EXPECT_EQ(r->data.basic.base, BT_INT);
  EXPECT_FALSE(r->is_signed);
}

TEST_F(Types, FunctionReturnTypeChecksDeathTest) {
  type_t *i = basic(BT_INT);
  // EXPECT_DEATH runs the call in a child process and matches the message on its stderr, so the
  // test itself carries on. The first case passes a node that is not a function, the second a
  // function without a return type.
  EXPECT_DEATH(type_function_return_type(i), "Internal compiler error");
  type_t *f = function(nullptr, false, nullptr);
  EXPECT_DEATH(type_function_return_type(f), "Internal compiler error");
}

TEST_F(Types, ScalarTest) {
  EXPECT_FALSE(is_type_scalar(basic(BT_VOID)));
  EXPECT_TRUE(is_type_scalar(basic(BT_CHAR)));
  EXPECT_TRUE(is_type_scalar(basic(BT_INT)));
  EXPECT_TRUE(is_type_scalar(basic(BT_FLOAT)));
  // Plain numbers probe the edges of the accepted base codes: 5 still counts as scalar, while 6
  // and the zero that type_create leaves do not.
  EXPECT_TRUE(is_type_scalar(basic(5)));
  EXPECT_FALSE(is_type_scalar(basic(6)));
  EXPECT_FALSE(is_type_scalar(basic(0)));
  EXPECT_TRUE(is_type_scalar(derived(POINTER_TYPE, basic(BT_VOID))));
  EXPECT_FALSE(is_type_scalar(derived(ARRAY_TYPE, basic(BT_CHAR))));
  EXPECT_FALSE(is_type_scalar(function(basic(BT_INT), false, nullptr)));
  EXPECT_FALSE(is_type_scalar(sue(tag(nullptr))));
}

TEST_F(Types, BasicCompatibility) {
  EXPECT_TRUE(are_types_compatible(basic(BT_INT), basic(BT_INT), 1));
  EXPECT_FALSE(are_types_compatible(basic(BT_INT), basic(BT_CHAR), 0));
  // With the last argument 0 qualifiers are ignored, but signedness, short and long still decide,
  // since they belong to the type itself.
  EXPECT_FALSE(are_types_compatible(basic(BT_INT, true), basic(BT_INT, false), 0));
  EXPECT_FALSE(are_types_compatible(basic(BT_INT, true, true), basic(BT_INT), 0));
  EXPECT_FALSE(are_types_compatible(basic(BT_INT, true, false, true), basic(BT_INT), 0));
  EXPECT_TRUE(are_types_compatible(basic(BT_INT, true, true, true), basic(BT_INT, true, true, true), 0));
  // Qualifiers count only when asked.
  type_t *ci = basic(BT_INT);
  ci->is_const = 1;
  EXPECT_TRUE(are_types_compatible(ci, basic(BT_INT), 0));
  EXPECT_FALSE(are_types_compatible(ci, basic(BT_INT), 1));
  type_t *vi = basic(BT_INT);
  vi->is_volatile = 1;
  EXPECT_FALSE(are_types_compatible(vi, basic(BT_INT), 1));
  type_t *ni = basic(BT_INT);
  // The range counts as a qualifier, like const and volatile: NEAR against FAR fails with 1 and
  // passes with 0.
  ni->range = NEAR_RANGE;
  EXPECT_FALSE(are_types_compatible(ni, basic(BT_INT), 1));
  EXPECT_TRUE(are_types_compatible(ni, basic(BT_INT), 0));
  // Different kinds.
  EXPECT_FALSE(are_types_compatible(basic(BT_INT), derived(POINTER_TYPE, basic(BT_INT)), 0));
  // The same node, even with a kind outside the table.
  type_t *odd = basic(BT_INT);
  odd->type = 9;
  EXPECT_TRUE(are_types_compatible(odd, odd, 1));
}

TEST_F(Types, PointerInRamAndRom) {
  type_t *ram = derived(POINTER_TYPE, basic(BT_INT), RAM_LOC);
  type_t *rom = derived(POINTER_TYPE, basic(BT_INT), ROM_LOC);
  // The flag covers only the location of the pointer itself, so RAM against ROM matters with 1 and
  // not with 0.
  EXPECT_TRUE(are_types_compatible(ram, rom, 0));
  EXPECT_FALSE(are_types_compatible(ram, rom, 1));
  // The pointees always take part with their qualifiers.
  type_t *cint = basic(BT_INT);
  cint->is_const = 1;
  type_t *to_const = derived(POINTER_TYPE, cint);
  EXPECT_FALSE(are_types_compatible(ram, to_const, 0));
  type_t *rom_int = basic(BT_INT);
  rom_int->location = ROM_LOC;
  // Both pointers are in RAM and the flag is 0, yet the result is false because the pointed-to
  // ints differ in location.
  EXPECT_FALSE(are_types_compatible(ram, derived(POINTER_TYPE, rom_int), 0));
}

TEST_F(Types, ArraysIgnoreCounts) {
  type_t *a = derived(ARRAY_TYPE, basic(BT_CHAR));
  a->data.array.count = 3;
  type_t *b = derived(ARRAY_TYPE, basic(BT_CHAR));
  b->data.array.count = 10;
  // Counts 3 and 10 still match, even with qualifiers compared; only the element type can separate
  // two arrays.
  EXPECT_TRUE(are_types_compatible(a, b, 1));
  EXPECT_FALSE(are_types_compatible(a, derived(ARRAY_TYPE, basic(BT_INT)), 0));
}

TEST_F(Types, FunctionCompatibility) {
  type_t *proto_int = function(basic(BT_INT), true, param(basic(BT_INT)));
  type_t *no_proto = function(basic(BT_INT), false, nullptr);
  type_t *proto_ellipsis = function(basic(BT_INT), true, param(basic(BT_INT)), true);
  type_t *proto_int2 = function(basic(BT_INT), true, param(basic(BT_INT)));
  type_t *proto_two = function(basic(BT_INT), true, param(basic(BT_INT), param(basic(BT_CHAR))));
  type_t *proto_char = function(basic(BT_INT), true, param(basic(BT_CHAR)));
  type_t *returns_char = function(basic(BT_CHAR), false, nullptr);
  type_t *proto_static = function(basic(BT_INT), true, param(basic(BT_INT), nullptr, 101));
  type_t *proto_void = function(basic(BT_INT), true, nullptr);
  // When one side has no prototype its parameters are not compared, so it matches a one-parameter
  // and a two-parameter function alike. Both argument orders are tried.
  EXPECT_TRUE(are_types_compatible(proto_int, no_proto, 1));
  EXPECT_TRUE(are_types_compatible(no_proto, proto_two, 1));
  EXPECT_FALSE(are_types_compatible(proto_int, proto_ellipsis, 1));
  EXPECT_TRUE(are_types_compatible(proto_int, proto_int2, 1));
  // The lists int and int, char agree on the first parameter and differ in length. Unlike struct
  // members, a shorter list is not enough, whichever side it is on.
  EXPECT_FALSE(are_types_compatible(proto_int, proto_two, 0));
  EXPECT_FALSE(are_types_compatible(proto_two, proto_int, 0));
  EXPECT_FALSE(are_types_compatible(proto_int, proto_char, 0));
  // The return type is compared even when neither side has a prototype.
  EXPECT_FALSE(are_types_compatible(no_proto, returns_char, 0));
  // Equal parameter types do not suffice: the storage classes 103 and 101 differ.
  EXPECT_FALSE(are_types_compatible(proto_int, proto_static, 0));
  // A prototype with an empty list means no parameters, which is not the same as having no
  // prototype, so it does not match one int.
  EXPECT_FALSE(are_types_compatible(proto_void, proto_int, 0));
  // Parameter qualifiers count.
  type_t *cint = basic(BT_INT);
  cint->is_const = 1;
  EXPECT_FALSE(are_types_compatible(proto_int, function(basic(BT_INT), true, param(cint)), 0));
}

TEST_F(Types, StructsCompareMembersNotTagNames) {
  // struct A { int x; char y; } and struct B { int x; char y; }
  tag_type_t *da = definition(STRUCT_TAG, member("x", basic(BT_INT), 0, member("y", basic(BT_CHAR), 2)));
  tag_type_t *db = definition(STRUCT_TAG, member("x", basic(BT_INT), 0, member("y", basic(BT_CHAR), 2)));
  tag_t *ta = tag(da);
  tag_t *tb = tag(db);
  ta->name = const_cast<char *>("A");
  tb->name = const_cast<char *>("B");
  EXPECT_TRUE(are_types_compatible(sue(ta), sue(tb), 1));
  // A member named differently.
  tag_t *tc = tag(definition(STRUCT_TAG, member("x", basic(BT_INT), 0, member("z", basic(BT_CHAR), 2))));
  EXPECT_FALSE(are_types_compatible(sue(ta), sue(tc), 0));
  // A member of a different type.
  tag_t *td = tag(definition(STRUCT_TAG, member("x", basic(BT_INT), 0, member("y", basic(BT_INT), 2))));
  EXPECT_FALSE(are_types_compatible(sue(ta), sue(td), 0));
  // Member lists are compared up to the end of the shorter one.
  tag_t *te = tag(definition(STRUCT_TAG, member("x", basic(BT_INT), 0)));
  // After x matches, the shorter list ends and y is never looked at. A true result therefore does
  // not mean that both structs have the same members or size.
  EXPECT_TRUE(are_types_compatible(sue(ta), sue(te), 0));
  // A struct and a union with the same members.
  tag_t *tu = tag(definition(UNION_TAG, member("x", basic(BT_INT), 0, member("y", basic(BT_CHAR), 0))));
  EXPECT_FALSE(are_types_compatible(sue(ta), sue(tu), 0));
  // Anonymous members count as the empty name.
  tag_t *an1 = tag(definition(UNION_TAG, member(nullptr, basic(BT_INT), 0)));
  tag_t *an2 = tag(definition(UNION_TAG, member(nullptr, basic(BT_INT), 0)));
  tag_t *empty = tag(definition(UNION_TAG, member("", basic(BT_INT), 0)));
  EXPECT_TRUE(are_types_compatible(sue(an1), sue(an2), 0));
  EXPECT_TRUE(are_types_compatible(sue(an1), sue(empty), 0));
  // Qualifiers of the top node.
  type_t *cs = sue(ta);
  cs->is_const = 1;
  // Const on the struct node is tested by the flag, although the members behind both tags are
  // identical.
  EXPECT_FALSE(are_types_compatible(cs, sue(tb), 1));
  EXPECT_TRUE(are_types_compatible(cs, sue(tb), 0));
}

TEST_F(Types, StructParents) {
  // The two parents differ only in the member name, p against q, so a mismatch below must come
  // from comparing the parents' contents.
  tag_t *pa = tag(definition(STRUCT_TAG, member("p", basic(BT_INT), 0)));
  tag_t *pb = tag(definition(STRUCT_TAG, member("q", basic(BT_INT), 0)));
  tag_type_t *d1 = definition(STRUCT_TAG, member("x", basic(BT_INT), 0));
  tag_type_t *d2 = definition(STRUCT_TAG, member("x", basic(BT_INT), 0));
  tag_type_t *d3 = definition(STRUCT_TAG, member("x", basic(BT_INT), 0));
  tag_type_t *d4 = definition(STRUCT_TAG, member("x", basic(BT_INT), 0));
  // d1 and d2 get separate parent nodes for the same tag, so their match does not depend on
  // sharing a node.
  d1->data.su.parent = sue(pa);
  d2->data.su.parent = sue(pa);
  type_t *const_parent = sue(pa);
  const_parent->is_const = 1;
  d3->data.su.parent = const_parent;  // compared without qualifiers
  d4->data.su.parent = sue(pb);
  tag_type_t *none = definition(STRUCT_TAG, member("x", basic(BT_INT), 0));
  EXPECT_TRUE(are_types_compatible(sue(tag(d1)), sue(tag(d2)), 1));
  EXPECT_TRUE(are_types_compatible(sue(tag(d1)), sue(tag(d3)), 1));
  EXPECT_FALSE(are_types_compatible(sue(tag(d1)), sue(tag(d4)), 1));
  // A parent on one side only is a mismatch, even though the structs' own members are equal.
  EXPECT_FALSE(are_types_compatible(sue(tag(d1)), sue(tag(none)), 1));
}

TEST_F(Types, BitFields) {
  // f takes positions 0 to 2 and g takes 3 to 6. Below, `wider` stretches g to 3 to 7 and `moved`
  // shifts it to 4 to 7, so each changes one property.
  tag_t *a = tag(definition(STRUCT_TAG, bitfield("f", 0, 0, 3, bitfield("g", 0, 3, 4))));
  tag_t *b = tag(definition(STRUCT_TAG, bitfield("f", 0, 0, 3, bitfield("g", 0, 3, 4))));
  tag_t *wider = tag(definition(STRUCT_TAG, bitfield("f", 0, 0, 3, bitfield("g", 0, 3, 5))));
  tag_t *moved = tag(definition(STRUCT_TAG, bitfield("f", 0, 0, 3, bitfield("g", 0, 4, 4))));
  // Same name, base type, signedness and offset as the bit field f. The list also ends after this
  // member, so the mismatch has to come from f being a bit field on one side only.
  member_t *plain = member("f", basic(BT_CHAR, false), 0);
  tag_t *not_field = tag(definition(STRUCT_TAG, plain));
  EXPECT_TRUE(are_types_compatible(sue(a), sue(b), 1));
  EXPECT_FALSE(are_types_compatible(sue(a), sue(wider), 1));
  EXPECT_FALSE(are_types_compatible(sue(a), sue(moved), 1));
  EXPECT_FALSE(are_types_compatible(sue(a), sue(not_field), 1));
}

TEST_F(Types, UndefinedTagsMatchOnlyTheSameEntry) {
  tag_t *fwd = tag(nullptr);
  tag_t *other = tag(nullptr);
  tag_t *defined = tag(definition(STRUCT_TAG, member("x", basic(BT_INT), 0)));
  EXPECT_TRUE(are_types_compatible(sue(fwd), sue(fwd), 1));
  // With no members to compare, two undefined tags are told apart by their entry, so distinct ones
  // do not match. One defined side does not help, in either order.
  EXPECT_FALSE(are_types_compatible(sue(fwd), sue(other), 0));
  EXPECT_FALSE(are_types_compatible(sue(fwd), sue(defined), 0));
  EXPECT_FALSE(are_types_compatible(sue(defined), sue(fwd), 0));
  // A pointer to an incomplete struct and one to the same entry.
  EXPECT_TRUE(are_types_compatible(derived(POINTER_TYPE, sue(fwd)), derived(POINTER_TYPE, sue(fwd)), 1));
}

TEST_F(Types, Enumerations) {
  tag_type_t *e1 = definition(ENUM_TAG, nullptr);
  tag_type_t *e2 = definition(ENUM_TAG, nullptr);
  tag_type_t *e3 = definition(ENUM_TAG, nullptr);
  // An enumeration is compared through its value type; the member lists are null here.
  e1->value_type = basic(BT_CHAR, false);
  e2->value_type = basic(BT_CHAR, false);
  e2->value_type->location = ROM_LOC;  // compared without qualifiers
  e3->value_type = basic(BT_INT, true);
  EXPECT_TRUE(are_types_compatible(sue(tag(e1)), sue(tag(e2)), 1));
  EXPECT_FALSE(are_types_compatible(sue(tag(e1)), sue(tag(e3)), 1));
  tag_t *s = tag(definition(STRUCT_TAG, nullptr));
  // The struct has no members either, so the tag kind is what separates it from the enumeration.
  EXPECT_FALSE(are_types_compatible(sue(tag(e1)), sue(s), 0));
}

TEST_F(Types, MemberLookup) {
  // struct { int a; char b; }
  member_t *b = member("b", basic(BT_CHAR), 2);
  member_t *a = member("a", basic(BT_INT), 0, b);
  tag_type_t *d = definition(STRUCT_TAG, a);
  // The lookup returns the list's own record, not a copy, so the tests compare pointers. A missing
  // name or an empty list gives null.
  EXPECT_EQ(type_lookup_su_member(d, "a"), a);
  EXPECT_EQ(type_lookup_su_member(d, "b"), b);
  EXPECT_EQ(type_lookup_su_member(d, "c"), nullptr);
  EXPECT_EQ(type_lookup_su_member(definition(STRUCT_TAG, nullptr), "a"), nullptr);
}

TEST_F(Types, MemberLookupThroughAnonymousMembers) {
  // union { struct { char lo; char hi; }; int word; struct inner named; }
  member_t *hi = member("hi", basic(BT_CHAR), 1);
  member_t *lo = member("lo", basic(BT_CHAR), 0, hi);
  tag_t *inner = tag(definition(STRUCT_TAG, lo));
  member_t *hidden = member("hidden", basic(BT_CHAR), 0);
  tag_t *named_tag = tag(definition(STRUCT_TAG, hidden));
  member_t *named = member("named", sue(named_tag), 0);
  member_t *word = member("word", basic(BT_INT), 0, named);
  // The union's list runs anon, word, named. The first two lookups must descend into `inner`
  // through the unnamed member, and the next two must carry on past it.
  member_t *anon = member(nullptr, sue(inner), 0, word);
  tag_type_t *u = definition(UNION_TAG, anon);
  EXPECT_EQ(type_lookup_su_member(u, "hi"), hi);  // offset 1 relative to the anonymous member
  EXPECT_EQ(type_lookup_su_member(u, "lo"), lo);
  EXPECT_EQ(type_lookup_su_member(u, "word"), word);
  EXPECT_EQ(type_lookup_su_member(u, "named"), named);
  // A named aggregate member is not searched.
  EXPECT_EQ(type_lookup_su_member(u, "hidden"), nullptr);
  // Anonymous members nested two deep.
  member_t *outer_anon = member(nullptr, sue(tag(u)), 0);
  tag_type_t *outer = definition(STRUCT_TAG, outer_anon);
  EXPECT_EQ(type_lookup_su_member(outer, "hi"), hi);
  // An anonymous member that is not an aggregate, or an enum, is passed over.
  tag_type_t *en = definition(ENUM_TAG, nullptr);
  // Gives the enumeration a member list on purpose: ghost would be found if the search entered an
  // anonymous member without checking its tag kind.
  en->members = member("ghost", basic(BT_INT), 0);
  member_t *anon_enum = member(nullptr, sue(tag(en)), 0, member(nullptr, basic(BT_CHAR), 0));
  EXPECT_EQ(type_lookup_su_member(definition(STRUCT_TAG, anon_enum), "ghost"), nullptr);
  // An anonymous member whose tag is not defined is passed over.
  member_t *anon_fwd = member(nullptr, sue(tag(nullptr)), 0, member("z", basic(BT_CHAR), 0));
  EXPECT_NE(type_lookup_su_member(definition(STRUCT_TAG, anon_fwd), "z"), nullptr);
}

TEST_F(Types, MemberLookupInTheParent) {
  member_t *base_x = member("x", basic(BT_INT), 0);
  tag_t *base = tag(definition(STRUCT_TAG, base_x));
  member_t *own = member("y", basic(BT_INT), 2);
  tag_type_t *d = definition(STRUCT_TAG, own);
  // The parent is reached through a type node, not through the member list. A struct's own members
  // are found as usual, x is found only in the parent, and w, in neither, gives null.
  d->data.su.parent = sue(base);
  EXPECT_EQ(type_lookup_su_member(d, "y"), own);
  EXPECT_EQ(type_lookup_su_member(d, "x"), base_x);
  EXPECT_EQ(type_lookup_su_member(d, "w"), nullptr);
}

}  // namespace
