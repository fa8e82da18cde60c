// Low-level node builders: operator choice, folding, casts, sizes and statement nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frontend/asm.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/cerror.h"
#include "support/state.h"
#include "translate/pcodell.h"
#include "translate/trnlayer.h"
#include "translate/trnvzk.h"

namespace {

using binary_fn = pcodell_t *(*)(pcodell_t *, pcodell_t *, long, const char *);
using unary_fn = pcodell_t *(*)(pcodell_t *, long, const char *);
using step_fn = pcodell_t *(*)(pcodell_t *, long, long, const char *);

// Turns an opcode into its mnemonic so that a failed comparison prints names instead of bare
// numbers. A code without a name falls back to its decimal value, because building a std::string
// from a null pointer is undefined.
std::string op(int code) {
  const char *name = pcodell_get_opcode_name(code);
  return name != nullptr ? name : std::to_string(code);
}

// Owns every type, symbol, tag and node a test makes.  Builders make types of their own
// (constants, casts, folded members) and drop folded operands; teardown frees every node reachable
// from a tracked root and every node type the test did not make.
class Builders : public ::testing::Test {
 protected:
  // This container, tags and definitions must stay declared above the type members further down.
  // Those members have initialisers that call basic(), pointer() and sue(), which insert here, and
  // C++ initialises members in declaration order. Being a set, it tolerates the same type being
  // registered twice.
  std::set<type_t *> owned;
  // Entry points from which TearDown finds the nodes. A node may be listed twice, or be listed and
  // also hang below another root, but a pointer to a freed node must not stay here because
  // TearDown reads through each entry.
  std::vector<pcodell_t *> roots;
  std::vector<sym_t *> syms;
  std::vector<tag_t *> tags;
  std::vector<tag_type_t *> definitions;

  // Works in phases: gather the reachable nodes, sort their types by who frees them, free the
  // nodes, then free the types. The sorting has to come first because it reads fields of nodes
  // that are gone afterwards.
  void TearDown() override {
    std::set<pcodell_t *> nodes;
    std::vector<pcodell_t *> work(roots.begin(), roots.end());
    while (!work.empty()) {
      pcodell_t *p = work.back();
      work.pop_back();
      // A node is expanded once, on its first insertion. Operands made by value() are tracked
      // themselves and are also children of the node built on them, so without this check they
      // would be processed, and later freed, twice.
      if (p == nullptr || !nodes.insert(p).second) continue;
      work.push_back(p->left);
      work.push_back(p->right);
    }
    // The types a node made for itself go with it.
    std::set<type_t *> held;
    // Only a type that the node still carries counts as held. If a test or a builder has since put
    // another type in its place, own_type differs from type, and the current type is judged by the
    // next loop instead.
    for (pcodell_t *p : nodes) {
      if (p->own_type != nullptr && p->own_type == p->type) held.insert(p->type);
      if (p->own_orig != nullptr && p->own_orig == p->orig_type) held.insert(p->orig_type);
    }
    std::set<type_t *> made;
    // What remains is a type that neither the test registered nor a node holds as its own, such as
    // one attached by a builder. Collecting these in a set means a type shared by two nodes is
    // freed once.
    for (pcodell_t *p : nodes)
      if (p->type != nullptr && owned.count(p->type) == 0 && held.count(p->type) == 0) made.insert(p->type);
    for (pcodell_t *p : nodes) {
      // The links are cut first so that each call frees a single node. The set already lists every
      // reachable node, so following a child pointer here would free that child a second time.
      p->left = p->right = nullptr;
      pcodellFreeTree(p);
    }
    for (type_t *t : made) type_free(t);
    for (type_t *t : owned) type_free(t);
    // Mirrors sym(), which takes the record from calloc and the name from strdup, so both go back
    // through free. Tags and definitions come from new and therefore need delete.
    for (sym_t *s : syms) {
      std::free(s->name);
      std::free(s);
    }
    for (tag_t *t : tags) delete t;
    for (tag_type_t *d : definitions) delete d;
    // Clears the error state at the end of each test, since one test expects exactly one reported
    // error and another expects none, whichever order they run in.
    cerror_reset();
  }

  // ---- types
  type_t *own(type_t *t) {
    // Registers the type for teardown and hands it back, so a creation call can be wrapped in
    // place. A type registered here must not also be freed by the test or belong to another
    // registered type.
    owned.insert(t);
    return t;
  }
  // Width comes from the flags together: for BT_INT, no flag or is_short gives 2 bytes, is_long
  // gives 4, and both flags at once give the 3-byte type. Location and range default to far data
  // memory.
  type_t *basic(int base, bool is_signed, bool is_short = false, bool is_long = false,
                int location = RAM_LOC, int range = FAR_RANGE) {
    type_t *t = type_create();
    t->type = BASIC_TYPE;
    t->data.basic.base = base;
    t->is_signed = is_signed;
    t->is_short = is_short;
    t->is_long = is_long;
    t->location = location;
    t->range = range;
    return own(t);
  }
  // The location and range describe the char pointed at, not where the pointer itself is stored;
  // the pointer's size follows from them. Only the reference is registered, since the char type c
  // becomes part of it.
  type_t *pointer(int location, int range) {
    type_t *c = type_create();
    c->type = BASIC_TYPE;
    c->data.basic.base = BT_CHAR;
    c->location = location;
    c->range = range;
    return own(type_reference(c));
  }
  // The element is copied, so the caller's type stays separately owned and can serve in several
  // arrays. Nesting works the same way: array(array(s24, 3), 2) registers the inner array and
  // gives the outer one a copy of it.
  type_t *array(const type_t *element, long count) {
    type_t *t = type_create();
    t->type = ARRAY_TYPE;
    t->data.array.count = count;
    t->next = type_copy(element);
    return own(t);
  }
  // Builds a struct, union or enum type from a tag and its definition, with the size given
  // directly instead of being computed from members. The type only points at the tag, so tag and
  // definition go into lists of their own for teardown.
  type_t *sue(int kind, long size, member_t *members = nullptr, int location = RAM_LOC,
              int range = FAR_RANGE) {
    tag_type_t *d = new tag_type_t{};
    d->type = kind;
    d->size = size;
    d->members = members;
    definitions.push_back(d);
    tag_t *tag = new tag_t{};
    tag->kind = kind;
    tag->type = d;
    tags.push_back(tag);
    type_t *t = type_create();
    t->type = SUE_TYPE;
    t->data.sue.tag = tag;
    t->location = location;
    t->range = range;
    return own(t);
  }
  // A function type is placed in program memory, and its range decides the size: 2 bytes near, 3
  // bytes far. The return type is copied, so shared types such as sint can be passed in.
  type_t *function(const type_t *ret, int range = FAR_RANGE) {
    type_t *t = type_create();
    t->type = FUNCTION_TYPE;
    t->location = ROM_LOC;
    t->range = range;
    t->next = type_copy(ret);
    return own(t);
  }
  // Changes a copy, because the argument is usually one of the shared fixture types and altering
  // it in place would change the other rows of the same test.
  type_t *with_space(const type_t *t, int location, int range) {
    type_t *copy = own(type_copy(t));
    copy->location = location;
    copy->range = range;
    return copy;
  }

  // The usual types (data memory, far).
  type_t *schar = basic(BT_CHAR, true);
  // These members are built anew for each test, because GoogleTest constructs a fresh fixture
  // object every time. Nodes borrow the pointers, and the owned set frees them.
  type_t *uchar = basic(BT_CHAR, false);
  type_t *sint = basic(BT_INT, true);
  type_t *uint = basic(BT_INT, false);
  type_t *sshort = basic(BT_INT, true, true);
  // Both is_short and is_long are set here; that combination is how the 3-byte integer is
  // represented.
  type_t *s24 = basic(BT_INT, true, true, true);
  type_t *u24 = basic(BT_INT, false, true, true);
  type_t *slong = basic(BT_INT, true, false, true);
  type_t *ulong = basic(BT_INT, false, false, true);
  type_t *flt = basic(BT_FLOAT, true);
  type_t *void_t = basic(BT_VOID, false);
  type_t *ptr_ram = pointer(RAM_LOC, FAR_RANGE);      // 2 bytes
  type_t *ptr_rom_near = pointer(ROM_LOC, NEAR_RANGE);  // 2 bytes
  type_t *ptr_rom_far = pointer(ROM_LOC, FAR_RANGE);    // 3 bytes
  // Five bytes match none of the 1 to 4 byte operator widths, so this type drives the builders
  // into their X opcodes, such as I_CALLX, I_ARGX and I_RETX.
  type_t *struct5 = sue(STRUCT_TAG, 5);

  // ---- symbols and nodes
  sym_t *sym(const char *name, type_t *type = nullptr, int sclass = 0) {
    // calloc leaves the fields not set below at zero. The name is duplicated so that teardown can
    // free it the same way for every symbol. Labels are made with no type, and a storage class of
    // 0 means none was given.
    sym_t *s = static_cast<sym_t *>(std::calloc(1, sizeof(sym_t)));
    s->type = VARIABLE;
    s->name = strdup(name);
    s->data.var.type = type;
    s->data.var.sclass = sclass;
    syms.push_back(s);
    return s;
  }
  // Returns its argument so that a builder call can be wrapped directly. Tracking the top of a
  // tree is enough, as TearDown walks left and right from there.
  pcodell_t *track(pcodell_t *p) {
    roots.push_back(p);
    return p;
  }
  // A fold frees the operands it does not return.
  pcodell_t *folded(pcodell_t *p, pcodell_t *l, pcodell_t *r) {
    // Forgets the operands that the fold has freed; leaving them in roots would make TearDown read
    // released memory. If the fold returned one of its operands, that one stays listed, and
    // tracking it again below is harmless.
    for (pcodell_t *operand : {l, r})
      if (operand != p) roots.erase(std::remove(roots.begin(), roots.end(), operand), roots.end());
    return track(p);
  }
  // A non-constant operand of type t.
  pcodell_t *value(type_t *t) {
    // The opcode stays I_IND16RAM16 whatever t is, so tests that vary t show that a builder goes
    // by the operand's type and not by its opcode. Some rows of the cast test rely on this opcode
    // coming back unchanged.
    pcodell_t *p = track(pcodell_create(I_IND16RAM16, nullptr, nullptr, 1, "f.c"));
    p->type = t;
    return p;
  }
  // ll_constant stores the word as given and leaves the type null, so the type is set here. Code,
  // word and type are independent, which lets a test put bits above the code's width or pair a
  // code with a type that disagrees with it.
  pcodell_t *cnst(int code, uint32_t word, type_t *t) {
    pcodell_t *p = track(ll_constant(code, word, 1, "f.c"));
    p->type = t;
    return p;
  }
  pcodell_t *fcnst(float f) { return cnst(CONST_FLOAT, float_to_constant_word(f), flt); }
};

// ---- Sizes ---------------------------------------------------------------------------------

TEST_F(Builders, SizeofEveryType) {
  // A far program-memory pointer is the only pointer here of 3 bytes. An array with count 0 is
  // expected to measure one element, so long[] gives 4. Nested arrays multiply out: short
  // long[2][3] is 2 * 3 * 3 = 18.
  struct {
    const char *what;
    const type_t *type;
    long size;
  } cases[] = {
      {"char", schar, 1},
      {"unsigned char", uchar, 1},
      {"int", sint, 2},
      {"short", sshort, 2},
      {"short long", s24, 3},
      {"long", slong, 4},
      {"float", flt, 4},
      {"base 5", basic(5, false), 4},
      {"void", void_t, 0},
      {"pointer to data memory, far", ptr_ram, 2},
      {"pointer to data memory, near", pointer(RAM_LOC, NEAR_RANGE), 2},
      {"pointer to near program memory", ptr_rom_near, 2},
      {"pointer to far program memory", ptr_rom_far, 3},
      {"int[3]", array(sint, 3), 6},
      {"long[]", array(slong, 0), 4},
      {"short long[2][3]", array(array(s24, 3), 2), 18},
      {"struct", struct5, 5},
      {"union", sue(UNION_TAG, 3), 3},
      {"enum", sue(ENUM_TAG, 1), 1},
      {"near function", function(sint, NEAR_RANGE), 2},
      {"far function", function(sint, FAR_RANGE), 3},
  };
  for (const auto &c : cases) EXPECT_EQ(ll_sizeof_type(c.type), c.size) << c.what;
}

// EXPECT_DEATH runs the call in a child process and matches the text against what that process
// writes to stderr, so the test itself survives. A missing range is fatal even for data memory,
// where near and far pointers have the same size.
TEST_F(Builders, SizeofInternalErrors) {
  type_t *nowhere = pointer(NO_LOC, FAR_RANGE);
  EXPECT_DEATH(ll_sizeof_type(nowhere), "Internal compiler error");
  type_t *no_range = pointer(RAM_LOC, NO_RANGE);
  EXPECT_DEATH(ll_sizeof_type(no_range), "Internal compiler error");
}

TEST_F(Builders, FramePointerSizeFollowsTheLargeStackOption) {
  // The flag is a global that outlives this test, so its value is put back at the end. The checks
  // between are EXPECT and not ASSERT because an ASSERT would return early and skip the restore.
  int saved = stack_multi_bank_flag;
  stack_multi_bank_flag = 0;
  EXPECT_EQ(ll_get_frame_pointer_size(), 1);
  stack_multi_bank_flag = 1;
  EXPECT_EQ(ll_get_frame_pointer_size(), 2);
  stack_multi_bank_flag = saved;
}

// ---- Constants -----------------------------------------------------------------------------

TEST_F(Builders, ConstantTypes) {
  // The 16-bit constant types carry is_short, unlike the fixture's sint and uint, which leave it
  // clear; both forms are 2 bytes wide. The sign column has no meaning for the float row.
  struct {
    int code, base, is_signed, is_short, is_long;
    long size;
    int opcode;
  } cases[] = {
      {CONST_S8, BT_CHAR, 1, 0, 0, 1, I_CNST8},   {CONST_U8, BT_CHAR, 0, 0, 0, 1, I_CNST8},
      {CONST_S16, BT_INT, 1, 1, 0, 2, I_CNST16},  {CONST_U16, BT_INT, 0, 1, 0, 2, I_CNST16},
      {CONST_S24, BT_INT, 1, 1, 1, 3, I_CNST24},  {CONST_U24, BT_INT, 0, 1, 1, 3, I_CNST24},
      {CONST_S32, BT_INT, 1, 0, 1, 4, I_CNST32},  {CONST_U32, BT_INT, 0, 0, 1, 4, I_CNST32},
      {CONST_FLOAT, BT_FLOAT, 0, 0, 0, 4, I_CNSTF},
  };
  for (const auto &c : cases) {
    // The call returns a type that the test has to free, hence own().
    type_t *t = own(ll_get_constant_type(c.code));
    EXPECT_EQ(t->type, BASIC_TYPE) << c.code;
    EXPECT_EQ(t->data.basic.base, c.base) << c.code;
    EXPECT_EQ(t->is_short, c.is_short) << c.code;
    EXPECT_EQ(t->is_long, c.is_long) << c.code;
    if (c.code != CONST_FLOAT) {
      EXPECT_EQ(t->is_signed, c.is_signed) << c.code;
    }
    EXPECT_EQ(ll_sizeof_type(t), c.size) << c.code;

    // The same full 32-bit word goes in for every code. It must come back unchanged even for the
    // 8-bit codes, which shows that narrowing is not done at creation and that upper bytes can
    // survive in a constant.
    pcodell_t *p = track(ll_constant(c.code, 0x12345678u, 9, "g.c"));
    EXPECT_EQ(p->opcode, c.opcode) << c.code;
    // The builder leaves the constant untyped, so whoever creates it has to attach a type before
    // handing it to a builder that chooses by type.
    EXPECT_EQ(p->type, nullptr);
    EXPECT_EQ(p->line, 9u);
    const_t v = ll_get_constant_value(p);
    EXPECT_EQ(v.code, c.code);
    EXPECT_EQ(v.value.word, 0x12345678u);
  }
  EXPECT_DEATH(ll_constant(9, 0, 1, "f.c"), "Internal compiler error");
}

// The outermost values of a width already go to the next one. Unsigned 254 is still CONST_U8 but
// 255 becomes CONST_U16; signed -127 to 126 fit CONST_S8 while 127 and -128 become CONST_S16. The
// same pattern holds at the 16-bit and 24-bit limits.
TEST_F(Builders, NarrowestConstantCodes) {
  struct {
    bool is_signed;
    int64_t v;
    int code;
    // The stored word is cut to the width for 8-bit and 16-bit codes, so -127 is 0x81 and -128 is
    // 0xff80. A signed 24-bit constant keeps its sign extension through all 32 bits: -32768 is
    // stored as 0xffff8000.
    uint32_t word;
  } cases[] = {
      {false, 0, CONST_U8, 0},
      {false, 254, CONST_U8, 254},
      {false, 255, CONST_U16, 255},
      {false, 65534, CONST_U16, 65534},
      {false, 65535, CONST_U24, 65535},
      {false, 16777214, CONST_U24, 16777214},
      {false, 16777215, CONST_U32, 16777215},
      {false, 0xffffffff, CONST_U32, 0xffffffffu},
      {true, -127, CONST_S8, 0x81},
      {true, 126, CONST_S8, 0x7e},
      {true, 127, CONST_S16, 0x7f},
      {true, -128, CONST_S16, 0xff80},
      {true, -32767, CONST_S16, 0x8001},
      {true, 32766, CONST_S16, 0x7ffe},
      {true, 32767, CONST_S24, 0x7fff},
      {true, -32768, CONST_S24, 0xffff8000u},
      {true, 8388606, CONST_S24, 8388606},
      {true, -8388607, CONST_S24, 0xff800001u},
      {true, 8388607, CONST_S32, 8388607},
      {true, -8388608, CONST_S32, 0xff800000u},
      {true, INT32_MIN, CONST_S32, 0x80000000u},
  };
  for (const auto &c : cases) {
    // The table holds int64_t so that one column can carry both 0xffffffff and INT32_MIN; the
    // casts bring each value back to the range of the builder that takes it.
    pcodell_t *p = track(c.is_signed ? ll_new_signed_const(static_cast<int32_t>(c.v), 2, "f.c")
                                     : ll_new_unsigned_const(static_cast<uint32_t>(c.v), 2, "f.c"));
    EXPECT_EQ(p->data.expr.cnst.code, c.code) << c.v;
    EXPECT_EQ(p->data.expr.cnst.value.word, c.word) << c.v;
    ASSERT_NE(p->type, nullptr);
    // Relies on the integer constant opcodes being numbered consecutively by width. For I_CNST24
    // the difference from I_CNST8 is 2, and adding 1 gives the expected 3 bytes.
    EXPECT_EQ(ll_sizeof_type(p->type), p->opcode - I_CNST8 + 1) << c.v;
    EXPECT_EQ(static_cast<bool>(p->type->is_signed), c.is_signed) << c.v;
  }
  // The argument is the bit pattern of the float held in an integer, not a number to convert, so
  // the same word has to come back.
  pcodell_t *f = track(ll_new_float_const(0x40490fdbu, 2, "f.c"));
  EXPECT_EQ(f->opcode, I_CNSTF);
  EXPECT_EQ(f->data.expr.cnst.code, CONST_FLOAT);
  EXPECT_EQ(f->data.expr.cnst.value.word, 0x40490fdbu);
  EXPECT_EQ(f->type->data.basic.base, BT_FLOAT);
}

// ---- Leaves, references and members -------------------------------------------------------

TEST_F(Builders, IdentifierByStorageClassSpaceAndRange) {
  // The first row shows the precedence: an AUTO symbol gives the stack opcode although its type
  // says near program memory. In the other rows location and range decide, and STATIC and EXTERN
  // do not alter the choice.
  struct {
    int sclass, location, range, opcode;
  } cases[] = {
      {AUTO, ROM_LOC, NEAR_RANGE, I_IDSTK},     {0, ROM_LOC, NEAR_RANGE, I_IDROM16},
      {STATIC, ROM_LOC, FAR_RANGE, I_IDROM24},  {EXTERN, RAM_LOC, NEAR_RANGE, I_IDRAM8},
      {0, RAM_LOC, FAR_RANGE, I_IDRAM16},
  };
  for (const auto &c : cases) {
    sym_t *s = sym("v", with_space(sint, c.location, c.range), c.sclass);
    pcodell_t *p = track(ll_ident(s, 4, "f.c"));
    EXPECT_EQ(op(p->opcode), op(c.opcode));
    EXPECT_EQ(p->data.expr.var.sym, s);
    EXPECT_EQ(p->line, 4u);
  }
}

TEST_F(Builders, IndirectionBySpaceRangeAndSize) {
  // Two independent choices meet in the opcode. The size gives 8, 16, 24, 32 or X, with 5 and 7
  // falling into X; the space and range give the address width, for instance ROM16 for near and
  // ROM24 for far program memory.
  struct {
    int space, range;
    long size;
    int opcode;
  } cases[] = {
      {RAM_LOC, NEAR_RANGE, 1, I_IND8RAM8},    {RAM_LOC, NEAR_RANGE, 5, I_INDXRAM8},
      {RAM_LOC, FAR_RANGE, 2, I_IND16RAM16},   {ROM_LOC, NEAR_RANGE, 3, I_IND24ROM16},
      {ROM_LOC, FAR_RANGE, 4, I_IND32ROM24},   {ROM_LOC, FAR_RANGE, 7, I_INDXROM24},
  };
  for (const auto &c : cases) {
    pcodell_t *addr = track(pcodell_create(I_IDRAM16, nullptr, nullptr, 77, "a.c"));
    pcodell_t *p = track(ll_indir(addr, c.size, c.space, c.range));
    EXPECT_EQ(op(p->opcode), op(c.opcode));
    EXPECT_EQ(p->left, addr);
    EXPECT_EQ(p->data.expr.size, c.size);
    EXPECT_EQ(p->value_size, c.size);
    EXPECT_EQ(p->data.expr.lvalue, 1u);
    EXPECT_EQ(p->line, 77u);
    EXPECT_STREQ(p->file, "a.c");
  }
}

TEST_F(Builders, ReferenceTakesTheAddressOfAnIndirection) {
  pcodell_t *addr = track(pcodell_create(I_IDRAM8, nullptr, nullptr, 1, "f.c"));
  // Both nodes stay tracked, so this test depends on ll_reference leaving the indirection alive
  // when it returns the address beneath it.
  pcodell_t *ind = track(ll_indir(addr, 1, RAM_LOC, NEAR_RANGE));
  EXPECT_EQ(ll_reference(ind, RAM_LOC, NEAR_RANGE), addr);
  // A node that is not an indirection comes back as it is, even though the space and range passed
  // here do not match it. The space and range are still validated, as the two fatal calls below
  // show with the same node.
  EXPECT_EQ(ll_reference(addr, ROM_LOC, FAR_RANGE), addr);
  EXPECT_DEATH(ll_reference(addr, NO_LOC, FAR_RANGE), "Internal compiler error");
  EXPECT_DEATH(ll_reference(addr, RAM_LOC, NO_RANGE), "Internal compiler error");
}

TEST_F(Builders, MemberAccessBySpaceRangeAndKind) {
  member_t field{};  // signed 3-bit field at bits 2..4 of byte 1
  field.type = with_space(schar, RAM_LOC, FAR_RANGE);
  field.offset = 1;
  field.is_bitfield = 1;
  field.bitfield_pos = 2;
  field.bitfield_width = 3;
  member_t plain{};
  // The plain member gets an unsigned type, so the signedness check at the end of the loop
  // separates it from the signed field.
  plain.type = uint;
  plain.offset = 3;
  // Space and range come from the object, not from the member's own type. The field's type says
  // far data memory, yet inside a near program-memory struct it must give I_BITFROM16.
  struct {
    const member_t *member;
    int location, range, opcode;
  } cases[] = {
      {&field, ROM_LOC, NEAR_RANGE, I_BITFROM16},   {&field, ROM_LOC, FAR_RANGE, I_BITFROM24},
      {&field, RAM_LOC, NEAR_RANGE, I_BITFRAM8},    {&field, RAM_LOC, FAR_RANGE, I_BITFRAM16},
      {&plain, ROM_LOC, NEAR_RANGE, I_MEMBERROM16}, {&plain, ROM_LOC, FAR_RANGE, I_MEMBERROM24},
      {&plain, RAM_LOC, NEAR_RANGE, I_MEMBERRAM8},  {&plain, RAM_LOC, FAR_RANGE, I_MEMBERRAM16},
  };
  for (const auto &c : cases) {
    pcodell_t *obj = value(sue(STRUCT_TAG, 5, nullptr, c.location, c.range));
    // Shapes the operand like an indirection to an aggregate. The address below it is an
    // identifier and not a constant, so the access stays a node of its own instead of folding into
    // the address.
    obj->opcode = I_INDXRAM16;
    // This address is not tracked because TearDown reaches it through obj->left.
    obj->left = pcodell_create(I_IDRAM16, nullptr, nullptr, 1, "f.c");
    pcodell_t *p = track(ll_member_access(obj, c.member, 6, "f.c"));
    EXPECT_EQ(op(p->opcode), op(c.opcode));
    EXPECT_EQ(p->left, obj);
    EXPECT_EQ(p->data.expr.member.offset, c.member->offset);
    EXPECT_EQ(p->data.expr.member.bit_pos, c.member->bitfield_pos);
    EXPECT_EQ(p->data.expr.member.bit_size, c.member->bitfield_width);
    EXPECT_EQ(p->data.expr.member.is_signed, c.member == &field ? 1 : 0);
  }
}

TEST_F(Builders, MemberOfAConstantAddressFoldsIntoTheAddress) {
  member_t m{};
  m.type = slong;
  m.offset = 3;
  // The offset is added within the pointer's width. With 16 bits, 0xfffe + 3 wraps to 0x0001 and
  // the upper half 0xabcd stays; with 24 bits, 0xfffffe + 3 wraps to 0x000001.
  struct {
    type_t *address_type;
    uint32_t address, folded;
  } cases[] = {
      {ptr_ram, 0x00000010u, 0x00000013u},
      {ptr_ram, 0xabcdfffeu, 0xabcd0001u},  // 16 bits wrap, upper bytes untouched
      {ptr_rom_far, 0x00fffffeu, 0x00000001u},
  };
  for (const auto &c : cases) {
    // The constant code is matched to the pointer's width, 2 bytes for ptr_ram and 3 for
    // ptr_rom_far, because the wrap depends on it. The address and the object are left untracked
    // here, since the fold takes them over.
    pcodell_t *address = ll_constant(c.address_type == ptr_ram ? CONST_U16 : CONST_U24,
                                     c.address, 1, "f.c");
    address->type = c.address_type;
    pcodell_t *obj = pcodell_create(I_IND32RAM16, address, nullptr, 1, "f.c");
    obj->type = slong;
    pcodell_t *p = track(ll_member_access(obj, &m, 1, "f.c"));  // obj is freed
    EXPECT_TRUE(is_pcodell_constant(p));
    EXPECT_EQ(p->data.expr.cnst.value.word, c.folded);
    ASSERT_TRUE(is_type_pointer(p->type));
    // The result points to a copy of the member's type. Sharing slong itself would give two owners
    // to a type that the fixture also frees.
    EXPECT_NE(p->type->next, slong);
    EXPECT_TRUE(are_types_compatible(p->type->next, slong, 1));
  }
}

// ---- Operator choice -----------------------------------------------------------------------

TEST_F(Builders, BinaryOperatorsByWidthSignednessAndKind) {
  // Addition and the bitwise operators share the I_cop opcodes and differ in the cop field, so
  // both must be checked; -1 marks rows without one. Elsewhere the left operand decides width and
  // sign: a far pointer plus an int is 24 bits, and pointers compare as unsigned. Right shift has
  // one opcode for signed and unsigned.
  struct {
    const char *what;
    binary_fn build;
    type_t *l, *r;
    int opcode, cop;
  } cases[] = {
      {"char + char", ll_add, schar, schar, I_cop8, B_ADD},
      {"int + int", ll_add, sint, sint, I_cop16, B_ADD},
      {"short long + short long", ll_add, s24, s24, I_cop24, B_ADD},
      {"unsigned long + unsigned long", ll_add, ulong, ulong, I_cop32, B_ADD},
      {"float + float", ll_add, flt, flt, I_ADDF, -1},
      {"near pointer + int", ll_add, ptr_ram, sint, I_cop16, B_ADD},
      {"far pointer + int", ll_add, ptr_rom_far, sint, I_cop24, B_ADD},
      {"uchar - uchar", ll_sub, uchar, uchar, I_SUB8, -1},
      {"int - int", ll_sub, sint, sint, I_SUB16, -1},
      {"short long - short long", ll_sub, u24, u24, I_SUB24, -1},
      {"long - long", ll_sub, slong, slong, I_SUB32, -1},
      {"float - float", ll_sub, flt, flt, I_SUBF, -1},
      {"far pointer - far pointer", ll_sub, ptr_rom_far, ptr_rom_far, I_SUB24, -1},
      {"schar * schar", ll_mul, schar, schar, I_MUL8S, -1},
      {"uchar * uchar", ll_mul, uchar, uchar, I_MUL8U, -1},
      {"uint * uint", ll_mul, uint, uint, I_MUL16U, -1},
      {"unsigned short long *", ll_mul, u24, u24, I_MUL24U, -1},
      {"long * long", ll_mul, slong, slong, I_MUL32S, -1},
      {"float * float", ll_mul, flt, flt, I_MULF, -1},
      {"int / int", ll_div, sint, sint, I_DIV16S, -1},
      {"ulong / ulong", ll_div, ulong, ulong, I_DIV32U, -1},
      {"uchar / schar (left decides)", ll_div, uchar, schar, I_DIV8U, -1},
      {"float / float", ll_div, flt, flt, I_DIVF, -1},
      {"schar % schar", ll_mod, schar, schar, I_MOD8S, -1},
      {"unsigned short long %", ll_mod, u24, u24, I_MOD24U, -1},
      {"long % long", ll_mod, slong, slong, I_MOD32S, -1},
      {"uchar & uchar", ll_bitwise_and, uchar, uchar, I_cop8, B_AND},
      {"int | int", ll_bitwise_or, sint, sint, I_cop16, B_OR},
      {"short long ^", ll_bitwise_xor, s24, s24, I_cop24, B_XOR},
      {"long ^ long", ll_bitwise_xor, slong, slong, I_cop32, B_XOR},
      {"uchar << char", ll_shift_left, uchar, uchar, I_SHL8, -1},
      {"short long << char", ll_shift_left, s24, uchar, I_SHL24, -1},
      {"int >> char", ll_shift_right, sint, uchar, I_SHR16, -1},
      {"uint >> char (same operator)", ll_shift_right, uint, uchar, I_SHR16, -1},
      {"long >> char", ll_shift_right, slong, uchar, I_SHR32, -1},
      {"schar < schar", ll_less_than, schar, schar, I_LT8S, -1},
      {"uint < uint", ll_less_than, uint, uint, I_LT16U, -1},
      {"short long < short long", ll_less_than, s24, s24, I_LT24S, -1},
      {"ulong < ulong", ll_less_than, ulong, ulong, I_LT32U, -1},
      {"far pointer < far pointer", ll_less_than, ptr_rom_far, ptr_rom_far, I_LT24U, -1},
      {"float < float", ll_less_than, flt, flt, I_LTF, -1},
      {"long > long", ll_greater_than, slong, slong, I_GT32S, -1},
      {"unsigned short long >", ll_greater_than, u24, u24, I_GT24U, -1},
      {"near pointer > near pointer", ll_greater_than, ptr_ram, ptr_ram, I_GT16U, -1},
      {"float > float", ll_greater_than, flt, flt, I_GTF, -1},
      {"uchar == uchar", ll_equal, uchar, uchar, I_EQ8, -1},
      {"pointer == pointer", ll_equal, ptr_ram, ptr_ram, I_EQ16, -1},
      {"short long ==", ll_equal, s24, s24, I_EQ24, -1},
      {"long == long", ll_equal, slong, slong, I_EQ32, -1},
      {"float == float", ll_equal, flt, flt, I_EQF, -1},
  };
  for (const auto &c : cases) {
    // Operands from value() are not constants, so the builders must produce an operator node here.
    // Constant operands would take the folding path, which has tests of its own below.
    pcodell_t *l = value(c.l), *r = value(c.r);
    pcodell_t *p = track(c.build(l, r, 8, "f.c"));
    EXPECT_EQ(op(p->opcode), op(c.opcode)) << c.what;
    EXPECT_EQ(p->left, l) << c.what;
    EXPECT_EQ(p->right, r) << c.what;
    // The operator nodes come back without a type, so the caller has to set one before using them
    // as operands of another builder that looks at types.
    EXPECT_EQ(p->type, nullptr) << c.what;
    EXPECT_EQ(p->line, 8u) << c.what;
    if (c.cop >= 0) {
      EXPECT_EQ(p->data.expr.cop, c.cop) << c.what;
    }
  }
}

TEST_F(Builders, UnaryOperatorsByWidth) {
  // Testing and complementing choose by operand width and, for the test, have a separate float
  // form; signedness plays no part. Logical not has an opcode without a width.
  struct {
    const char *what;
    unary_fn build;
    type_t *t;
    int opcode;
  } cases[] = {
      {"test char", ll_test, schar, I_TST8},
      {"test int", ll_test, uint, I_TST16},
      {"test far pointer", ll_test, ptr_rom_far, I_TST24},
      {"test long", ll_test, slong, I_TST32},
      {"test float", ll_test, flt, I_TSTF},
      {"~char", ll_bitwise_not, uchar, I_COM8},
      {"~short long", ll_bitwise_not, s24, I_COM24},
      {"~long", ll_bitwise_not, slong, I_COM32},
      {"!", ll_logical_not, sint, I_LNOT},
  };
  for (const auto &c : cases) {
    // The operand has to be non-constant: complementing a constant changes it in place and returns
    // the operand instead of a new node.
    pcodell_t *x = value(c.t);
    pcodell_t *p = track(c.build(x, 3, "f.c"));
    EXPECT_EQ(op(p->opcode), op(c.opcode)) << c.what;
    EXPECT_EQ(p->left, x) << c.what;
    EXPECT_EQ(p->right, nullptr) << c.what;
  }
}

TEST_F(Builders, CompoundAssignmentsByTargetType) {
  // The opcodes are the assigning counterparts of the plain operators, and again several share an
  // I_cop form told apart by cop. Signedness matters for multiply, divide and modulo, as in
  // I_MUL8AS against I_MUL32AU, but not for the shifts.
  struct {
    const char *what;
    binary_fn build;
    type_t *t;
    int opcode, cop;
  } cases[] = {
      {"int +=", ll_add_assign, sint, I_cop16A, B_ADD},
      {"far pointer +=", ll_add_assign, ptr_rom_far, I_cop24A, B_ADD},
      {"long +=", ll_add_assign, ulong, I_cop32A, B_ADD},
      {"float +=", ll_add_assign, flt, I_ADDFA, -1},
      {"uchar -=", ll_sub_assign, uchar, I_SUB8A, -1},
      {"short long -=", ll_sub_assign, s24, I_SUB24A, -1},
      {"float -=", ll_sub_assign, flt, I_SUBFA, -1},
      {"schar *=", ll_mul_assign, schar, I_MUL8AS, -1},
      {"ulong *=", ll_mul_assign, ulong, I_MUL32AU, -1},
      {"float *=", ll_mul_assign, flt, I_MULFA, -1},
      {"uint /=", ll_div_assign, uint, I_DIV16AU, -1},
      {"long /=", ll_div_assign, slong, I_DIV32AS, -1},
      {"float /=", ll_div_assign, flt, I_DIVFA, -1},
      {"short long %=", ll_mod_assign, s24, I_MOD24AS, -1},
      {"uchar %=", ll_mod_assign, uchar, I_MOD8AU, -1},
      {"long <<=", ll_shift_left_assign, slong, I_SHL32A, -1},
      {"uchar >>=", ll_shift_right_assign, uchar, I_SHR8A, -1},
      {"int >>=", ll_shift_right_assign, sint, I_SHR16A, -1},
      {"uchar &=", ll_and_assign, uchar, I_cop8A, B_AND},
      {"int |=", ll_or_assign, sint, I_cop16A, B_OR},
      {"short long ^=", ll_xor_assign, u24, I_cop24A, B_XOR},
  };
  for (const auto &c : cases) {
    pcodell_t *t = value(c.t), *v = value(c.t);
    pcodell_t *p = track(c.build(t, v, 3, "f.c"));
    EXPECT_EQ(op(p->opcode), op(c.opcode)) << c.what;
    EXPECT_EQ(p->left, t) << c.what;
    EXPECT_EQ(p->right, v) << c.what;
    if (c.cop >= 0) {
      EXPECT_EQ(p->data.expr.cop, c.cop) << c.what;
    }
  }
}

TEST_F(Builders, AssignmentBySize) {
  // The size argument alone picks the move. Both operands below are ints in every row, yet size 1
  // must give I_MOV8, and anything above 4 bytes gives I_MOVX, which depends on the size field to
  // know how much to copy.
  struct {
    long size;
    int opcode;
  } cases[] = {{1, I_MOV8}, {2, I_MOV16}, {3, I_MOV24}, {4, I_MOV32}, {5, I_MOVX}, {40, I_MOVX}};
  for (const auto &c : cases) {
    pcodell_t *t = value(sint), *v = value(sint);
    pcodell_t *p = track(ll_assign(t, v, c.size, 3, "f.c"));
    EXPECT_EQ(op(p->opcode), op(c.opcode));
    EXPECT_EQ(p->data.expr.size, c.size);
    EXPECT_EQ(p->value_size, c.size);
    EXPECT_EQ(p->left, t);
    EXPECT_EQ(p->right, v);
  }
}

TEST_F(Builders, IncrementsByWidthAndSpace) {
  // One type is far and the other near, and both lead to the ROM opcodes: the increment opcodes
  // distinguish the space of the target but not its range.
  type_t *rom_long = with_space(slong, ROM_LOC, FAR_RANGE);
  type_t *rom_float = with_space(flt, ROM_LOC, NEAR_RANGE);
  // The far pointer row expects a RAM opcode because the program memory in ptr_rom_far belongs to
  // what it points at, not to the pointer being stepped.
  struct {
    const char *what;
    step_fn build;
    type_t *t;
    int opcode;
  } cases[] = {
      {"++char", ll_pre_increment, schar, I_PREINC8RAM},
      {"int++", ll_post_increment, uint, I_PSTINC16RAM},
      {"--short long", ll_pre_decrement, s24, I_PREDEC24RAM},
      {"far pointer--", ll_post_decrement, ptr_rom_far, I_PSTDEC24RAM},
      {"++rom long", ll_pre_increment, rom_long, I_PREINC32ROM},
      {"rom long--", ll_post_decrement, rom_long, I_PSTDEC32ROM},
      {"float++", ll_post_increment, flt, I_PSTINCFRAM},
      {"--rom float", ll_pre_decrement, rom_float, I_PREDECFROM},
      {"rom float++", ll_post_increment, rom_float, I_PSTINCFROM},
  };
  for (const auto &c : cases) {
    pcodell_t *t = value(c.t);
    // The step is an arbitrary number that the node has to carry unchanged, for floats as well as
    // for integers and pointers.
    pcodell_t *p = track(c.build(t, 7, 3, "f.c"));
    EXPECT_EQ(op(p->opcode), op(c.opcode)) << c.what;
    EXPECT_EQ(p->data.expr.step, 7) << c.what;
    EXPECT_EQ(p->left, t) << c.what;
  }
}

// ---- Folding -------------------------------------------------------------------------------

struct FoldCase {
  const char *what;
  binary_fn build;
  // Codes and words are given raw. Several rows set bits above the code's width on purpose, to
  // show whether a fold masks them, ignores them or keeps them.
  int lcode;
  uint32_t lword;
  int rcode;
  uint32_t rword;
  uint32_t word;  // the result, of the left operand's code
};

// 8-bit and 16-bit folds replace the low bytes and keep the rest of the word: 0x1234ffff + 1 gives
// 0x12340000. 24-bit arithmetic and shifts mask to three bytes, so 0xffffff + 1 is 0, but 24-bit
// xor works on the whole word. The right operand is cut to the left width: 5 - 0x0103 in 8 bits is
// 5 - 3 = 2.
TEST_F(Builders, FoldingInTheLeftOperandsType) {
  // The operand type follows the constant code.
  type_t *type_of[] = {schar, uchar, sint, uint, s24, u24, slong, ulong};
  // Right shifts bring in zeros even for signed types. A 32-bit shift uses the count modulo 32, so
  // 33 shifts by 1, while narrower types give 0 once the count reaches their width. Division is
  // signed if either code is signed, so 0xfffa / 0xfffe is -6 / -2 = 3; modulo looks at the left
  // code alone, so 0xfffa % 0xfffe stays 0xfffa when the left is unsigned.
  const FoldCase cases[] = {
      {"200 + 100 in unsigned char", ll_add, CONST_U8, 200, CONST_U8, 100, 44},
      {"8-bit add keeps the upper bytes", ll_add, CONST_S8, 0xabcdef01u, CONST_S8, 1, 0xabcdef02u},
      {"16-bit add keeps the upper bytes", ll_add, CONST_S16, 0x1234ffffu, CONST_S16, 1, 0x12340000u},
      {"24-bit add is masked", ll_add, CONST_S24, 0x00ffffffu, CONST_S24, 1, 0},
      {"24-bit 0 - 1", ll_sub, CONST_U24, 0, CONST_U24, 1, 0x00ffffffu},
      {"right operand's low byte only", ll_sub, CONST_U8, 5, CONST_U16, 0x0103, 2},
      {"32-bit multiply wraps", ll_mul, CONST_S32, 0x10000, CONST_S32, 0x10000, 0},
      {"8-bit multiply", ll_mul, CONST_S8, 0xf0, CONST_S8, 3, 0xd0},
      {"signed char -128 >> 1 shifts in zeros", ll_shift_right, CONST_S8, 0x80, CONST_U8, 1, 0x40},
      {"int 0x8000 >> 15", ll_shift_right, CONST_S16, 0x8000, CONST_U8, 15, 1},
      {"32-bit >> 33 shifts by 1", ll_shift_right, CONST_S32, 0x80000000u, CONST_U8, 33, 0x40000000u},
      {"32-bit >> 31", ll_shift_right, CONST_S32, 0x80000000u, CONST_U8, 31, 1},
      {"count -1 is 31", ll_shift_right, CONST_U32, 0x80000000u, CONST_S8, 0xff, 1},
      {"24-bit >> 24 gives 0", ll_shift_right, CONST_S24, 0x00ffffffu, CONST_U8, 24, 0},
      {"24-bit >> masks first", ll_shift_right, CONST_U24, 0xff800000u, CONST_U8, 4, 0x00080000u},
      {"8-bit << 8 gives 0", ll_shift_left, CONST_U8, 0xff, CONST_U8, 8, 0},
      {"16-bit << 20 gives 0", ll_shift_left, CONST_S16, 0x1234, CONST_U8, 20, 0},
      {"24-bit << is masked", ll_shift_left, CONST_U24, 0x00f00001u, CONST_U8, 4, 0x00000010u},
      {"32-bit << 31", ll_shift_left, CONST_S32, 3, CONST_U8, 31, 0x80000000u},
      {"32-bit << 32 is << 0", ll_shift_left, CONST_S32, 3, CONST_U8, 32, 3},
      {"INT32_MIN / -1 wraps", ll_div, CONST_S32, 0x80000000u, CONST_S32, 0xffffffffu, 0x80000000u},
      {"INT32_MIN % -1", ll_mod, CONST_S32, 0x80000000u, CONST_S32, 0xffffffffu, 0},
      {"-32768 / -1 wraps in 16 bits", ll_div, CONST_S16, 0x8000, CONST_S16, 0xffff, 0x8000},
      {"-128 / -1 wraps in 8 bits", ll_div, CONST_S8, 0x80, CONST_S8, 0xff, 0x80},
      {"24-bit -6 / 4 truncates", ll_div, CONST_S24, 0x00fffffau, CONST_S24, 4, 0x00ffffffu},
      {"-7 % 2 has the dividend's sign", ll_mod, CONST_S16, 0xfff9, CONST_S16, 2, 0xffff},
      {"unsigned 0xfff9 / 2", ll_div, CONST_U16, 0xfff9, CONST_U16, 2, 0x7ffc},
      {"unsigned 32-bit / 2", ll_div, CONST_U32, 0xffffffffu, CONST_U32, 2, 0x7fffffffu},
      {"unsigned 24-bit words divide whole", ll_div, CONST_U24, 0x00fffffau, CONST_U24, 3, 0x555553u},
      {"div: a signed right operand divides signed", ll_div, CONST_U16, 0xfffa, CONST_S16, 0xfffe, 3},
      {"div: a signed left operand divides signed", ll_div, CONST_S16, 0xfffa, CONST_U16, 4, 0xffff},
      {"mod: an unsigned left code is unsigned", ll_mod, CONST_U16, 0xfffa, CONST_S16, 0xfffe, 0xfffa},
      {"mod: a signed left code is signed", ll_mod, CONST_S16, 0xfffa, CONST_U16, 4, 0xfffe},
      {"8-bit and keeps the upper bytes", ll_bitwise_and, CONST_U8, 0xabcd00ffu, CONST_U8, 0x0f, 0xabcd000fu},
      {"16-bit or", ll_bitwise_or, CONST_S16, 0x00f0, CONST_S16, 0x0f0f, 0x0fff},
      {"24-bit xor uses the whole word", ll_bitwise_xor, CONST_S24, 0xffffffffu, CONST_S24, 1, 0xfffffffeu},
      {"32-bit xor", ll_bitwise_xor, CONST_U32, 0xf0f0f0f0u, CONST_U32, 0xffffffffu, 0x0f0f0f0fu},
  };
  for (const FoldCase &c : cases) {
    // The code indexes type_of directly, so that array must list the types in the numeric order of
    // the integer constant codes. CONST_FLOAT has no entry there; float folds are tested
    // separately.
    pcodell_t *l = cnst(c.lcode, c.lword, type_of[c.lcode]);
    pcodell_t *r = cnst(c.rcode, c.rword, type_of[c.rcode]);
    pcodell_t *p = folded(c.build(l, r, 5, "f.c"), l, r);
    ASSERT_TRUE(is_pcodell_constant(p)) << c.what;
    // A successful fold returns a fresh node and releases both operands, which is why folded()
    // takes l and r off the root list before tracking the result. Division by zero differs and
    // gives back l itself.
    EXPECT_NE(p, l) << c.what;
    EXPECT_EQ(p->data.expr.cnst.code, c.lcode) << c.what;
    EXPECT_EQ(p->data.expr.cnst.value.word, c.word) << c.what << std::hex << " got 0x"
                                                    << p->data.expr.cnst.value.word;
    EXPECT_EQ(p->type, nullptr) << c.what;
    EXPECT_EQ(p->line, 5u) << c.what;
  }
}

TEST_F(Builders, DivisionByZeroKeepsTheLeftOperand) {
  for (binary_fn build : {ll_div, ll_mod}) {
    // This operand is used in two divisions below. That works because each zero divisor makes the
    // builder return l itself, so it stays alive and tracked.
    pcodell_t *l = cnst(CONST_S16, 1234, sint);
    pcodell_t *zero = cnst(CONST_S16, 0, sint);
    EXPECT_EQ(folded(build(l, zero, 1, "f.c"), l, zero), l);
    // Only the code's bytes count for the test; a divisor that vanishes in the left width too.
    pcodell_t *low_zero = cnst(CONST_S8, 0x100, schar);
    // The word 0x100 is not zero, but an 8-bit constant counts only its low byte, which is 0x00.
    EXPECT_EQ(folded(build(l, low_zero, 1, "f.c"), l, low_zero), l);
    // Here the divisor is a genuine 256 in its own 16-bit code. The division is done in the left
    // operand's 8 bits, where 0x100 becomes 0, so this too must be caught as a division by zero.
    pcodell_t *c = cnst(CONST_U8, 10, uchar), *wide = cnst(CONST_U16, 0x100, uint);
    EXPECT_EQ(folded(build(c, wide, 1, "f.c"), c, wide), c);
  }
  // Folding a division by zero is silent: the operand is kept without an error being counted.
  EXPECT_EQ(get_error_count(), 0);
}

TEST_F(Builders, FloatFolding) {
  // Unlike the integer folds, float division by zero is carried out and follows IEEE arithmetic,
  // giving an infinity with the sign of the dividend.
  struct {
    binary_fn build;
    float l, r, result;
  } cases[] = {
      {ll_add, 1.5f, 2.25f, 3.75f},
      {ll_sub, 1.0f, 4.0f, -3.0f},
      {ll_mul, 1.5f, -2.0f, -3.0f},
      {ll_div, 1.0f, 4.0f, 0.25f},
      {ll_div, 1.0f, 0.0f, INFINITY},
      {ll_div, -1.0f, 0.0f, -INFINITY},
  };
  for (const auto &c : cases) {
    pcodell_t *l = fcnst(c.l), *r = fcnst(c.r);
    pcodell_t *p = folded(c.build(l, r, 1, "f.c"), l, r);
    ASSERT_EQ(p->opcode, I_CNSTF);
    // Exact equality is justified because every finite operand and result in the table can be
    // represented exactly in binary.
    EXPECT_EQ(constant_word_to_float(p->data.expr.cnst.value.word), c.result) << c.l << " " << c.r;
  }
  // Zero by zero is checked apart from the table because a NaN compares unequal to everything,
  // itself included, so an equality check could not confirm it.
  pcodell_t *zl = fcnst(0.0f), *zr = fcnst(0.0f);
  pcodell_t *nan = folded(ll_div(zl, zr, 1, "f.c"), zl, zr);
  EXPECT_TRUE(std::isnan(constant_word_to_float(nan->data.expr.cnst.value.word)));
}

TEST_F(Builders, ComparisonFolding) {
  // The operand nodes of every row are created, and tracked, while this table is initialised. Each
  // pair leaves the root list when its row is folded, so if an ASSERT ends the loop early, the
  // remaining pairs are still freed by TearDown.
  struct {
    const char *what;
    binary_fn build;
    pcodell_t *l, *r;
    uint32_t result;
  } cases[] = {
      {"signed -1 < 1", ll_less_than, cnst(CONST_S16, 0xffff, sint), cnst(CONST_S16, 1, sint), 1},
      {"unsigned 0xffff < 1", ll_less_than, cnst(CONST_U16, 0xffff, uint), cnst(CONST_U16, 1, uint), 0},
      {"signed -1 > -2", ll_greater_than, cnst(CONST_S8, 0xff, schar), cnst(CONST_S8, 0xfe, schar), 1},
      {"float 2.5 > 1", ll_greater_than, fcnst(2.5f), fcnst(1.0f), 1},
      {"float 2.5 < 1", ll_less_than, fcnst(2.5f), fcnst(1.0f), 0},
      {"long == long", ll_equal, cnst(CONST_S32, 7, slong), cnst(CONST_S32, 7, slong), 1},
      {"pointer == pointer", ll_equal, cnst(CONST_U16, 0x1234, ptr_ram), cnst(CONST_U16, 0x1234, ptr_ram), 1},
      {"pointer != pointer", ll_equal, cnst(CONST_U16, 0x1234, ptr_ram), cnst(CONST_U16, 0x1235, ptr_ram), 0},
  };
  for (const auto &c : cases) {
    pcodell_t *p = folded(c.build(c.l, c.r, 1, "f.c"), c.l, c.r);
    // Whatever the operand type, the answer is an 8-bit unsigned constant holding 0 or 1.
    // Signedness shows in the value: 0xffff < 1 is true for int, where it means -1, and false for
    // unsigned int, where it means 65535.
    ASSERT_EQ(p->opcode, I_CNST8) << c.what;
    EXPECT_EQ(p->data.expr.cnst.code, CONST_U8) << c.what;
    EXPECT_EQ(p->data.expr.cnst.value.word, c.result) << c.what;
  }
  // Ordered comparisons of pointers are not folded.
  pcodell_t *p = track(ll_less_than(cnst(CONST_U16, 1, ptr_ram), cnst(CONST_U16, 2, ptr_ram), 1, "f.c"));
  // Getting the operator node back shows that the comparison was left in place even though both
  // operands are constants. Equality of pointers, in the table above, does fold.
  EXPECT_EQ(op(p->opcode), op(I_LT16U));
}

TEST_F(Builders, ComplementOfAConstantInPlace) {
  // The widths treat the upper bytes as the other folds do: ~0x12 is 0xed in the low byte with
  // 0xabcd00 kept above it, and the 16-bit row keeps 0x1234. The 24-bit result is masked, so the
  // 0xff at the top of the word is cleared.
  struct {
    int code;
    type_t *type;
    uint32_t word, result;
  } cases[] = {
      {CONST_S8, schar, 0xabcd0012u, 0xabcd00edu},
      {CONST_U16, uint, 0x12340001u, 0x1234fffeu},
      {CONST_S24, s24, 0xff000001u, 0x00fffffeu},
      {CONST_U32, ulong, 1, 0xfffffffeu},
  };
  for (const auto &c : cases) {
    pcodell_t *x = cnst(c.code, c.word, c.type);
    // The operand itself is returned with its word changed, so nothing was freed and folded() is
    // not needed. A caller that still holds x sees the new value.
    EXPECT_EQ(ll_bitwise_not(x, 1, "f.c"), x);
    EXPECT_EQ(x->data.expr.cnst.value.word, c.result) << c.code;
  }
}

TEST_F(Builders, FoldingInternalErrors) {
  // The same operands can be reused across the fatal calls, because each call runs in a child
  // process and whatever it does to the nodes is not seen here.
  pcodell_t *f = fcnst(1.0f);
  pcodell_t *one = cnst(CONST_U8, 1, uchar);
  pcodell_t *wide = cnst(CONST_S16, 1, sint);
  EXPECT_DEATH(ll_shift_left(f, one, 1, "f.c"), "Internal compiler error");
  // As a left operand a 16-bit constant is fine, as the folding table shows. What is fatal here is
  // the shift count, which has to be an 8-bit constant.
  EXPECT_DEATH(ll_shift_right(wide, wide, 1, "f.c"), "Internal compiler error");
  // The mismatch between code and type is deliberate: the integer type gets past a choice made on
  // types, so the float code itself has to be rejected by the fold.
  pcodell_t *fmod = cnst(CONST_FLOAT, 0, sint);  // a float code in an integer type
  EXPECT_DEATH(ll_mod(fmod, one, 1, "f.c"), "Internal compiler error");
}

// ---- Casts ---------------------------------------------------------------------------------

TEST_F(Builders, Casts) {
  // The four outcomes of a cast. NODE puts a conversion node above the operand, RETYPE returns the
  // operand with a new type, CONVERT rewrites a constant in place with a new code and value, and
  // SAME returns the operand with nothing changed.
  enum { NODE, RETYPE, CONVERT, SAME };
  // Integer widening follows the sign of the source, so schar to unsigned short long uses
  // I_C8TO24S, whereas widening to or from a pointer uses the unsigned form even for schar. Float
  // constants are truncated, 3.75 becoming 3. An integer constant made from a pointer keeps an
  // unsigned code: 0x123456 cast to schar is CONST_U8 0x56.
  struct {
    const char *what;
    type_t *from;
    int code;  // -1: not a constant
    uint32_t word;
    type_t *to;
    int how, opcode;
    int result_code = 0;
    uint32_t value = 0;  // unsigned value of a converted integer, or the float bits
  } cases[] = {
      {"uchar to long", uchar, -1, 0, slong, NODE, I_C8TO32U},
      {"schar to int", schar, -1, 0, sint, NODE, I_C8TO16S},
      {"schar to short long", schar, -1, 0, u24, NODE, I_C8TO24S},
      {"int to short long", sint, -1, 0, s24, NODE, I_C16TO24S},
      {"uint to ulong", uint, -1, 0, ulong, NODE, I_C16TO32U},
      {"short long to long", s24, -1, 0, slong, NODE, I_C24TO32S},
      {"long to char", slong, -1, 0, schar, NODE, I_C32TO8},
      {"short long to char", u24, -1, 0, schar, NODE, I_C24TO8},
      {"int to uchar", sint, -1, 0, uchar, NODE, I_C16TO8},
      {"short long to int", s24, -1, 0, sint, NODE, I_C24TO16},
      {"long to int", slong, -1, 0, uint, NODE, I_C32TO16},
      {"long to short long", slong, -1, 0, s24, NODE, I_C32TO24},
      {"int to uint", sint, -1, 0, uint, RETYPE, I_IND16RAM16},
      {"int constant -1 to uchar", sint, CONST_S16, 0xffff, uchar, CONVERT, I_CNST8, CONST_U8, 255},
      {"schar constant -1 to ulong", schar, CONST_S8, 0xff, ulong, CONVERT, I_CNST32, CONST_U32, 0xffffffffu},
      {"same width still converts", sint, CONST_U16, 0x8000, sint, CONVERT, I_CNST16, CONST_S16, 0x8000},
      {"schar to float", schar, -1, 0, flt, NODE, I_C8STOF},
      {"uint to float", uint, -1, 0, flt, NODE, I_C16UTOF},
      {"short long to float", s24, -1, 0, flt, NODE, I_C24STOF},
      {"ulong to float", ulong, -1, 0, flt, NODE, I_C32UTOF},
      {"int constant to float", sint, CONST_S16, 0xfffe, flt, CONVERT, I_CNSTF, CONST_FLOAT, 0xc0000000u},
      {"float to float", flt, -1, 0, flt, SAME, I_IND16RAM16},
      {"float to uchar", flt, -1, 0, uchar, NODE, I_CFTO8},
      {"float to int", flt, -1, 0, sint, NODE, I_CFTO16},
      {"float to long", flt, -1, 0, slong, NODE, I_CFTO32},
      {"float constant to long", flt, CONST_FLOAT, 0x40700000u, slong, CONVERT, I_CNST32, CONST_S32, 3},
      {"int to near pointer", sint, -1, 0, ptr_ram, RETYPE, I_IND16RAM16},
      {"uchar to near pointer", uchar, -1, 0, ptr_ram, NODE, I_C8TO16U},
      {"schar to far pointer", schar, -1, 0, ptr_rom_far, NODE, I_C8TO24U},
      {"int to far pointer", sint, -1, 0, ptr_rom_far, NODE, I_C16TO24U},
      {"short long to near pointer", s24, -1, 0, ptr_rom_near, NODE, I_C24TO16},
      {"long to near pointer", slong, -1, 0, ptr_ram, NODE, I_C32TO16},
      {"long to far pointer", slong, -1, 0, ptr_rom_far, NODE, I_C32TO24},
      {"long constant to far pointer", slong, CONST_S32, 0x12345, ptr_rom_far, CONVERT, I_CNST24, CONST_U24, 0x12345},
      {"short long constant to far pointer", s24, CONST_S24, 0x123456, ptr_rom_far, RETYPE, I_CNST24},
      {"near to near pointer", ptr_ram, -1, 0, ptr_rom_near, RETYPE, I_IND16RAM16},
      {"far to near pointer", ptr_rom_far, -1, 0, ptr_ram, NODE, I_C24TO16},
      {"near to far pointer", ptr_ram, -1, 0, ptr_rom_far, NODE, I_C16TO24U},
      {"pointer constant to far pointer", ptr_ram, CONST_U16, 0x1234, ptr_rom_far, CONVERT, I_CNST24, CONST_U24, 0x1234},
      {"pointer to uint", ptr_ram, -1, 0, uint, RETYPE, I_IND16RAM16},
      {"near pointer to char", ptr_ram, -1, 0, schar, NODE, I_C16TO8},
      {"near pointer to short long", ptr_ram, -1, 0, s24, NODE, I_C16TO24U},
      {"near pointer to long", ptr_rom_near, -1, 0, slong, NODE, I_C16TO32U},
      {"far pointer to char", ptr_rom_far, -1, 0, uchar, NODE, I_C24TO8},
      {"far pointer to int", ptr_rom_far, -1, 0, sint, NODE, I_C24TO16},
      {"far pointer to long", ptr_rom_far, -1, 0, slong, NODE, I_C24TO32U},
      {"far pointer constant to schar", ptr_rom_far, CONST_U24, 0x123456, schar, CONVERT, I_CNST8, CONST_U8, 0x56},
  };
  for (const auto &c : cases) {
    pcodell_t *x = c.code < 0 ? value(c.from) : cnst(c.code, c.word, c.from);
    // Taken before the cast because a RETYPE or CONVERT works on x itself and may overwrite the
    // opcode.
    int x_opcode = x->opcode;
    pcodell_t *p = track(ll_cast(x, c.to, 2, "f.c"));
    if (c.how == NODE) {
      ASSERT_NE(p, x) << c.what;
      EXPECT_EQ(p->left, x) << c.what;
      // The new node gets the target type, while the operand below must keep its own: the
      // conversion still has to know what it converts from.
      EXPECT_EQ(x->type, c.from) << c.what;
    } else {
      ASSERT_EQ(p, x) << c.what;
    }
    // A constant that is merely retyped must keep the opcode it had, so that row is compared with
    // the saved one. The other rows use the opcode from the table.
    EXPECT_EQ(op(p->opcode), op(c.how == RETYPE && c.code >= 0 ? x_opcode : c.opcode)) << c.what;
    if (c.how == SAME) {
      EXPECT_EQ(p->type, c.from) << c.what;
    } else {
      ASSERT_NE(p->type, nullptr) << c.what;
      EXPECT_NE(p->type, c.to) << c.what << ": the type is a copy";
      EXPECT_TRUE(are_types_compatible(p->type, c.to, 1)) << c.what;
    }
    if (c.how == CONVERT) {
      EXPECT_EQ(p->data.expr.cnst.code, c.result_code) << c.what;
      // Float results are compared bit for bit through the raw word. Integer results go through
      // get_unsigned_constant_value, so the table gives the unsigned reading of the value, such as
      // 255 for -1 cast to unsigned char.
      uint32_t value = c.result_code == CONST_FLOAT ? p->data.expr.cnst.value.word
                                                    : get_unsigned_constant_value(p->data.expr.cnst);
      EXPECT_EQ(value, c.value) << c.what;
    }
  }
}

TEST_F(Builders, CastOfAPointerToFloatIsAnError) {
  pcodell_t *x = value(ptr_ram);
  // The message is written to standard output and not to stderr, so it has to be captured around
  // the call.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ll_cast(x, flt, 1, "f.c"), x);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("cast of a pointer to floating point is undefined"), std::string::npos) << out;
  // An exact count of one depends on the error state having been cleared by the teardown of
  // earlier tests.
  EXPECT_EQ(get_error_count(), 1);
  // After the error the operand comes back with its pointer type, so a caller that goes on does
  // not hold a float-typed node.
  EXPECT_EQ(x->type, ptr_ram);
}

TEST_F(Builders, CastInternalErrors) {
  // Aggregates can be neither the source nor the target of a cast; either one ends in an internal
  // error and not in a reported user error.
  pcodell_t *s = value(struct5);
  EXPECT_DEATH(ll_cast(s, sint, 1, "f.c"), "Internal compiler error");
  pcodell_t *i = value(sint);
  EXPECT_DEATH(ll_cast(i, struct5, 1, "f.c"), "Internal compiler error");
}

// ---- Calls, arguments, conditionals --------------------------------------------------------

TEST_F(Builders, CallByReturnSizeAndArgumentBytes) {
  // The opcode follows the return type of the function that f points to. Void gives I_CALL with
  // size 0, and the 5-byte struct gives I_CALLX.
  struct {
    type_t *ret;
    int opcode;
    long size;
  } cases[] = {{void_t, I_CALL, 0},   {uchar, I_CALL8, 1},  {sint, I_CALL16, 2},
               {s24, I_CALL24, 3},    {slong, I_CALL32, 4}, {struct5, I_CALLX, 5}};
  for (const auto &c : cases) {
    // Chain: ARG16 -> ARGNOP -> ARG8 -> I_NOP -> (beyond the end).
    pcodell_t *a1 = ll_arg(value(sint), 0, 1, "f.c");
    pcodell_t *a2 = ll_arg(value(slong), 1, 1, "f.c");
    pcodell_t *a3 = ll_arg(value(schar), 0, 1, "f.c");
    pcodell_t *end = ll_nop_statement(1, "f.c");
    a1->left = a2;
    a2->left = a3;
    a3->left = end;
    // This long sits behind the I_NOP that ends the list, so its 4 bytes must not be counted.
    end->left = ll_arg(value(slong), 0, 1, "f.c");
    pcodell_t *f = value(pointer(RAM_LOC, FAR_RANGE));
    // The builder finds the return type through a pointer to a function type. function() registers
    // its result, so the reference is built on a copy and each of the two has one owner.
    f->type = own(type_reference(type_copy(function(c.ret))));
    pcodell_t *p = track(ll_call(f, a1, 3, "f.c"));
    EXPECT_EQ(op(p->opcode), op(c.opcode));
    EXPECT_EQ(p->value_size, c.size);
    // The sum is 2 bytes for the int plus 1 for the char. The I_ARGNOP in the middle has a value
    // size of 4 but adds nothing, and the walk stops at the I_NOP.
    EXPECT_EQ(p->data.call.arg_size, 3);
    EXPECT_EQ(p->left, f);
    EXPECT_EQ(p->right, a1);
  }
}

TEST_F(Builders, ArgumentByValueSize) {
  // Only the size of the value counts for the opcode, so float shares I_ARG32 with long. With
  // is_nop set the opcode becomes I_ARGNOP, but the value size is still recorded.
  struct {
    type_t *type;
    int is_nop, opcode;
    long size;
  } cases[] = {{uchar, 0, I_ARG8, 1},  {sint, 0, I_ARG16, 2},    {u24, 0, I_ARG24, 3},
               {slong, 0, I_ARG32, 4}, {struct5, 0, I_ARGX, 5},  {flt, 0, I_ARG32, 4},
               {slong, 1, I_ARGNOP, 4}};
  for (const auto &c : cases) {
    pcodell_t *v = value(c.type);
    pcodell_t *p = track(ll_arg(v, c.is_nop, 1, "f.c"));
    EXPECT_EQ(op(p->opcode), op(c.opcode));
    EXPECT_EQ(p->value_size, c.size);
    EXPECT_EQ(p->right, v);
    // left starts out null because it is the link to the next argument, which the caller fills in
    // when building the list.
    EXPECT_EQ(p->left, nullptr);
  }
  pcodell_t *nothing = value(void_t);
  // A void value has size 0, for which there is no argument opcode.
  EXPECT_DEATH(ll_arg(nothing, 0, 1, "f.c"), "Internal compiler error");
}

TEST_F(Builders, ConditionalShape) {
  sym_t *else_lbl = sym("else"), *end_lbl = sym("end");
  // The opcode follows the size of the selected values, not the 1-byte test. Void arms use the
  // plain I_COND, and float shares I_COND32 with long.
  struct {
    type_t *type;
    int opcode;
  } cases[] = {{void_t, I_COND},  {uchar, I_COND8},  {sint, I_COND16},   {s24, I_COND24},
               {slong, I_COND32}, {flt, I_COND32},   {struct5, I_CONDX}};
  for (const auto &c : cases) {
    pcodell_t *test = value(uchar), *a = value(c.type), *b = value(c.type);
    pcodell_t *p = track(ll_conditional(test, a, b, else_lbl, end_lbl, 4, "f.c"));
    EXPECT_EQ(op(p->opcode), op(c.opcode));
    EXPECT_EQ(p->left, test);
    // The tree encodes the evaluation order: I_COND holds the test and an I_LEFT, whose left is
    // I_CONDSEP and whose right is the end label. I_CONDSEP holds the first value on its left and,
    // on its right, an I_RIGHT pairing the else label with the second value. Each label thus sits
    // at the point a jump must reach.
    ASSERT_EQ(p->right->opcode, I_LEFT);
    pcodell_t *sep = p->right->left;
    ASSERT_EQ(sep->opcode, I_CONDSEP);
    EXPECT_EQ(sep->left, a);
    ASSERT_EQ(sep->right->opcode, I_RIGHT);
    EXPECT_EQ(sep->right->left->opcode, I_LABEL);
    EXPECT_EQ(sep->right->left->data.label.sym, else_lbl);
    EXPECT_EQ(sep->right->right, b);
    EXPECT_EQ(p->right->right->opcode, I_LABEL);
    EXPECT_EQ(p->right->right->data.label.sym, end_lbl);
    // Both labels are stored on the condition and on the separator, so each of these nodes can
    // name its jump target without looking at the other.
    for (pcodell_t *q : {p, sep}) {
      EXPECT_EQ(q->data.expr.cond.else_lbl, else_lbl);
      EXPECT_EQ(q->data.expr.cond.end_lbl, end_lbl);
    }
  }
}

TEST_F(Builders, LogicalOperators) {
  // The short-circuit operators carry a label supplied by the caller, so the node itself creates
  // no symbol. One label can be shared by several nodes here because the nodes only point to it.
  sym_t *lbl = sym("L");
  pcodell_t *a = value(uchar), *b = value(uchar);
  pcodell_t *o = track(ll_logical_or(a, b, lbl, 1, "f.c"));
  EXPECT_EQ(o->opcode, I_LOR);
  EXPECT_EQ(o->data.expr.logic.lbl, lbl);
  EXPECT_EQ(o->left, a);
  EXPECT_EQ(o->right, b);
  pcodell_t *n = track(ll_logical_and(value(uchar), value(uchar), lbl, 1, "f.c"));
  EXPECT_EQ(n->opcode, I_LAND);
  EXPECT_EQ(n->data.expr.logic.lbl, lbl);
  pcodell_t *r = track(ll_right(value(uchar), value(sint), 1, "f.c"));
  EXPECT_EQ(r->opcode, I_RIGHT);
  pcodell_t *l = track(ll_left(value(uchar), value(sint), 1, "f.c"));
  EXPECT_EQ(l->opcode, I_LEFT);
}

// ---- Statements and functions --------------------------------------------------------------

TEST_F(Builders, JumpsLabelsAndSwitches) {
  sym_t *lbl = sym("L");
  pcodell_t *nop = track(ll_nop_statement(9, "s.c"));
  EXPECT_EQ(nop->opcode, I_NOP);
  EXPECT_EQ(nop->line, 9u);
  EXPECT_STREQ(nop->file, "s.c");
  pcodell_t *label = track(ll_label(lbl, 1, "f.c"));
  EXPECT_EQ(label->opcode, I_LABEL);
  EXPECT_EQ(label->data.label.sym, lbl);
  pcodell_t *jump = track(ll_jump_statement(lbl, 1, "f.c"));
  EXPECT_EQ(jump->opcode, I_JMP);
  EXPECT_EQ(jump->data.jmp.lbl, lbl);
  // The conditional jump keeps its test on left and its target in the same jmp record that the
  // plain jump uses.
  pcodell_t *test = value(uchar);
  pcodell_t *cond = track(ll_if_statement(test, lbl, 1, "f.c"));
  EXPECT_EQ(cond->opcode, I_IF);
  EXPECT_EQ(cond->left, test);
  EXPECT_EQ(cond->data.jmp.lbl, lbl);

  switch_t *sw = reinterpret_cast<switch_t *>(lbl);  // only carried, never read
  // The width of the controlling value picks the opcode; signedness does not appear in it, as the
  // signed char and unsigned int rows show.
  struct {
    type_t *type;
    int opcode;
  } cases[] = {{schar, I_SWITCH8}, {uint, I_SWITCH16}, {s24, I_SWITCH24}, {slong, I_SWITCH32}};
  for (const auto &c : cases) {
    pcodell_t *ctl = value(c.type);
    pcodell_t *p = track(ll_switch_statement(ctl, sw, 1, "f.c"));
    EXPECT_EQ(op(p->opcode), op(c.opcode));
    EXPECT_EQ(p->left, ctl);
    EXPECT_EQ(p->data.swtch.rec, sw);
  }
}

TEST_F(Builders, ReturnBySize) {
  sym_t *ret = sym("return");
  struct {
    // A null value and a value of type void both yield I_RET with size 0, but they differ in the
    // child node, which is checked at the end of the loop.
    type_t *type;  // NULL: no value
    int opcode;
    long size;
  } cases[] = {{nullptr, I_RET, 0}, {void_t, I_RET, 0},  {uchar, I_RET8, 1}, {sint, I_RET16, 2},
               {u24, I_RET24, 3},   {slong, I_RET32, 4}, {struct5, I_RETX, 5}};
  for (const auto &c : cases) {
    pcodell_t *v = c.type != nullptr ? value(c.type) : nullptr;
#if VRC_NONEXTENDED
    pcodell_t *p = track(ll_return_statement(v, ret, 6, "f.c"));
#else
    // This configuration has an extra frame argument, which must reach data.jmp.frame unchanged;
    // the other one has no such parameter.
    pcodell_t *p = track(ll_return_statement(v, 5, ret, 6, "f.c"));
    EXPECT_EQ(p->data.jmp.frame, 5);
#endif
    EXPECT_EQ(op(p->opcode), op(c.opcode));
    EXPECT_EQ(p->data.jmp.size, c.size);
    EXPECT_EQ(p->data.jmp.lbl, ret);
    // Code that walks the tree can count on a child here: when there is no value, the builder
    // supplies an I_NOP node, and otherwise the value itself is used, void included.
    ASSERT_NE(p->left, nullptr);
    if (v == nullptr)
      EXPECT_EQ(p->left->opcode, I_NOP);
    else
      EXPECT_EQ(p->left, v);
  }
}

TEST_F(Builders, FunctionBeginAndEnd) {
  // The return size is not passed to the builders; it is derived from the symbol's function type,
  // which gives 4 for long and 0 for void. Distinct numbers for parameters and locals would reveal
  // swapped arguments.
  sym_t *f = sym("f", function(slong));
  sym_t *g = sym("g", function(void_t));
  pcodell_t *begin = track(ll_function_begin(f, 3, 7, 1, "f.c"));
  EXPECT_EQ(begin->opcode, I_BFUNCT);
  EXPECT_EQ(begin->data.funct.sym, f);
  EXPECT_EQ(begin->data.funct.params, 3);
  EXPECT_EQ(begin->data.funct.locals, 7);
  EXPECT_EQ(begin->data.funct.ret_size, 4);
  pcodell_t *end = track(ll_function_end(g, 0, 2, 9, "f.c"));
  EXPECT_EQ(end->opcode, I_EFUNCT);
  EXPECT_EQ(end->data.funct.sym, g);
  EXPECT_EQ(end->data.funct.locals, 2);
  EXPECT_EQ(end->data.funct.ret_size, 0);
  EXPECT_EQ(end->line, 9u);
}

TEST_F(Builders, AssemblyTakesThePositionOfItsFirstItem) {
  // The items live on the stack and are gone by the time TearDown runs, so freeing the node must
  // not touch the list it points to.
  hinst_t second{};
  hinst_t first{};
  char file[] = "a.c";
  first.line = 31;
  first.file = file;
  first.next = &second;
  second.line = 32;
  pcodell_t *p = track(ll_assembly(&first));
  EXPECT_EQ(p->opcode, I_ASM);
  EXPECT_EQ(p->data.inline_asm.items, &first);
  EXPECT_EQ(p->line, 31u);
  // Compares pointers and not text: the node has to refer to the item's own file string. The
  // second item has a different line, so taking the position from the wrong item would show up.
  EXPECT_EQ(p->file, file);
}

TEST_F(Builders, DumpOfAnAssignmentToABankedChar) {
  sym_t *x = sym("x", schar);  // far data memory: banked
  // The nested nodes need no tracking of their own, since they are reached from the assignment
  // below. The symbol is far data memory without a storage class, giving I_IDRAM16, and reading 1
  // byte through it gives I_IND8RAM16.
  pcodell_t *target = ll_indir(ll_ident(x, 3, "f.c"), 1, RAM_LOC, FAR_RANGE);
  pcodell_t *tree = track(ll_assign(target, ll_new_signed_const(5, 3, "f.c"), 1, 3, "f.c"));
  testing::internal::CaptureStdout();
  pcodell_dbg_dump_tree(tree);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "   3: I_MOV8\n"
            "   3:     I_IND8RAM16\n"
            "   3:         I_IDRAM16(x)\n"
            "   3:     I_CNST8(5)\n");
}

}  // namespace
