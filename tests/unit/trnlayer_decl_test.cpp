// Declarations: type resolution, struct, union and bit-field layout, enumeration value types,
// storage classes, linkage and redeclarations with their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decl_util.h"

namespace {

using Decl = DeclUnit;

// "name@offset" per member, "name@offset.pos:width" for a bit-field, "?" for an anonymous one.
std::string layout(const tag_type_t *d) {
  // The total size leads the string, so one comparison checks both the size and the offsets: "6:
  // a@0 f@2" is a six-byte structure, a two-byte int followed by a four-byte float.
  std::string s = std::to_string(d->size) + ":";
  // Members are printed in the order of the linked list, so the expected strings for unions also
  // pin down how that list is sorted.
  for (const member_t *m = d->members; m != nullptr; m = m->next) {
    s += std::string(" ") + (m->name != nullptr ? m->name : "?") + "@" + std::to_string(m->offset);
    // Position and width are added just for members still marked as bit-fields. That is how a
    // field of width 8 is seen to have become an ordinary char: it prints as "w@1", with no ".0:8"
    // behind it.
    if (m->is_bitfield)
      s += "." + std::to_string(m->bitfield_pos) + ":" + std::to_string(m->bitfield_width);
  }
  return s;
}

// Base, signedness and size of a basic type: "c1", "uc1", "i2", "ui2", "sl3", "l4", "f4".
std::string basic(const type_t *t) {
  // The sign prefix is set up first for the integer types; the float and void branches return
  // early and drop it, so their sign flag has no effect on the text.
  std::string s = t->is_signed ? "" : "u";
  switch (t->data.basic.base) {
    case BT_CHAR: s += "c"; break;
    case BT_FLOAT: return "f" + std::to_string(ll_sizeof_type(t));
    case BT_VOID: return "v";
    // The test for both flags has to come before the one for is_long, because a short long sets
    // both and would otherwise print as "l".
    default: s += t->is_short && t->is_long ? "sl" : t->is_long ? "l" : "i";
  }
  return s + std::to_string(ll_sizeof_type(t));
}

// In the first case a and b share byte 1, using 3 + 4 = 7 bits. One bit is left, too few for the
// two bits of d, so d starts byte 2 and i follows at 3, which gives a size of 5.
TEST_F(Decl, StructAndUnionLayout) {
  struct {
    const char *text;
    const char *tag;
    const char *layout;
    std::vector<int> messages;
  } cases[] = {
      {"struct s { char c; unsigned a:3; unsigned b:4; unsigned d:2; int i; };", "s",
       "5: c@0 a@1.0:3 b@1.3:4 d@2.0:2 i@3", {}},
      // Width 8 is an ordinary char; a wider field is cut to 8.
      {"struct s { unsigned a:1; int w:8; long x:9; char z; };", "s", "4: a@0.0:1 w@1 x@2 z@3",
       {1171}},
      {"struct s { unsigned a:5; unsigned :3; unsigned b:1; };", "s", "2: a@0.0:5 ?@0.5:3 b@1.0:1",
       {}},
      {"struct s { long l; float f; char *p; rom far char *q; short long t; };", "s",
       "16: l@0 f@4 p@8 q@10 t@13", {}},
      {"struct s { int a; char a; float f:2; };", "s", "6: a@0 f@2", {1513, 1170}},
      // Unions list anonymous members first, then the named ones by name.
      {"union u { char b; long a; unsigned :4; };", "u", "4: ?@0.0:4 a@0 b@0", {}},
      {"union u { char a; int b; long a; };", "u", "2: a@0 b@0", {1513}},
      {"struct n { struct n *next; char v[3]; };", "n", "5: next@0 v@2", {}},
      {"struct t { struct t self; int f(void); };", "t", "3: self@0 f@1", {1165, 1156}},
  };
  // Most cases reuse the tag s, and a second definition in one scope is itself reported. Tearing
  // down and setting up again gives each case an empty unit, and the calls stay paired with the
  // ones the test framework makes around the body.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    translate(c.text);
    // The layout function dereferences its argument, so the comparison runs just when the tag was
    // found. The messages are compared either way.
    if (const tag_type_t *d = tag(c.tag)) { EXPECT_EQ(layout(d), c.layout); }
    EXPECT_EQ(messages(), c.messages) << out;
  }
}

// The member list is sorted by name, so a comes before z there, yet the value type must follow
// declaration order and be the char z. The variable still takes the size of the largest member,
// the four-byte long.
TEST_F(Decl, UnionValueTypeIsTheFirstDeclaredMember) {
  translate("union u { char z; long a; } v;");
  const tag_type_t *d = tag("u");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(basic(d->value_type), "c1");
  EXPECT_EQ(ll_sizeof_type(find("v")->data.var.type), 4);
}

// The value type grows with the range of the constants. 0 to 200 fits an unsigned char, but -1 to
// 200 fits neither kind of char and becomes int; 0x7fffff with -1 still fits three signed bytes,
// while 0x800000 with -1 needs four.
TEST_F(Decl, EnumerationValueTypes) {
  struct {
    const char *text;
    const char *value_type;
    std::vector<long long> values;
    std::vector<int> messages;
  } cases[] = {
      {"enum e { A, B = 200 };", "uc1", {0, 200}, {}},
      {"enum e { A = -1, B = 200 };", "i2", {-1, 200}, {}},
      {"enum e { A, B = 300 };", "i2", {0, 300}, {}},
      {"enum e { A = -200 };", "i2", {-200}, {}},
      {"enum e { A = 255, B };", "i2", {255, 256}, {}},
      {"enum e { A = 0x7fffff, B = -1 };", "sl3", {0x7fffff, -1}, {}},
      {"enum e { A = 0x800000, B = -1 };", "l4", {0x800000, -1}, {}},
      {"enum e { A = -1, B = 0xffffffff };", "ul4", {0xffffffffLL, 0xffffffffLL}, {2069}},
      {"enum e { A = 1.5, B };", "c1", {0, 1}, {1219}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    translate(c.text);
    const tag_type_t *d = tag("e");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(basic(d->value_type), c.value_type);
    // The size stored in the tag is held apart from the value type, so the two are checked against
    // each other.
    EXPECT_EQ(d->size, ll_sizeof_type(d->value_type));
    std::vector<long long> values;
    for (const enum_member_t *m = d->data.en.constants; m != nullptr; m = m->next) {
      const const_t &v = m->sym->data.var.enum_value;
      // Even constant codes are signed and odd ones unsigned. Picking the reader by the code keeps
      // -1 as -1 in a signed enumeration and shows it as 0xffffffff in the unsigned four-byte one.
      values.push_back(v.code % 2 == 0 ? static_cast<long long>(get_signed_constant_value(v))
                                       : static_cast<long long>(get_unsigned_constant_value(v)));
      // The constants take the type of the whole enumeration, not the smallest type for their own
      // value: A = 0 beside B = 300 is an int.
      EXPECT_EQ(basic(m->sym->data.var.type), c.value_type) << m->sym->name;
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(messages(), c.messages) << out;
  }
}

TEST_F(Decl, EnumerationTagsAndConstants) {
  // The second definition in one scope keeps the first and declares nothing.
  translate("enum e { A = 5 }; enum e { B }; enum e x; enum f y; int z = B;");
  // The first message belongs to the repeated definition of e, the second to the use of B in the
  // initializer of z, where B is an undefined name.
  EXPECT_EQ(messages(), (std::vector<int>{1168, 1105})) << out;
  EXPECT_EQ(find("A")->data.var.enum_value.value.word, 5u);
  EXPECT_EQ(sym_lookup_sym("B", 0), nullptr);
  EXPECT_EQ(basic(find("x")->data.var.type), "c1");
  // The tag f is never defined, and a variable of it falls back to int without a message. The
  // variable x, in contrast, has the char type that the value 5 gave to e.
  EXPECT_EQ(basic(find("y")->data.var.type), "i2");

  // A and e are declared again below with other meanings, so the second half needs a fresh unit.
  TearDown();
  SetUp();
  // A, B and C are each declared a second time here, but just two messages follow. B = 1 repeats
  // the value B already has, while C = 2 differs from the earlier C = 1.
  translate("int A; enum e { A, B }; enum g { C = 1, B = 1 }; enum h { C = 2 };");
  // A names a variable: it only advances the count.
  EXPECT_EQ(messages(), (std::vector<int>{1109, 1172})) << out;
  // B is 1 because the refused A still used up the value 0.
  EXPECT_EQ(find("B")->data.var.enum_value.value.word, 1u);
}

// Conflicting specifiers are reported but still resolve to a usable type, so both the type and the
// message are checked. For example "int char x" reports 1161 and goes on as a char.
TEST_F(Decl, ResolvedTypes) {
  struct {
    const char *text;
    const char *name;
    const char *type;  // outermost first: * pointer, [n] array, () function, then the basic type
    std::vector<int> messages;
    // Rows that leave this out get signed plain chars; the two that set it to false show that an
    // explicit "signed" overrides the option.
    bool plain_char_signed = true;
  } cases[] = {
      {"static x;", "x", "i2", {2068}},
      {"unsigned x;", "x", "ui2", {}},
      {"unsigned signed int x;", "x", "i2", {1162}},
      {"signed unsigned char x;", "x", "c1", {1162}},
      {"int char x;", "x", "c1", {1161}},
      {"char x;", "x", "uc1", {}, false},
      {"signed char x;", "x", "c1", {}, false},
      {"long double d;", "d", "f4", {}},
      {"short long s;", "s", "sl3", {}},
      {"int a[0];", "a", "[1]i2", {1516}},
      {"int n; int a[n];", "a", "[1]i2", {1219}},
      {"char a[2][3];", "a", "[2][3]c1", {}},
      {"char *p[4];", "p", "[4]*c1", {}},
      {"int (*f)(void);", "f", "*()i2", {}},
      {"typedef int A[3]; A f(void);", "f", "()", {1166}},
      {"ram void f(void);", "f", "()v", {1163}},
      {"static extern int x;", "x", "i2", {1160}},
  };
  // Walking the next links prints a type from the outside in: "char *p[4]" is an array of
  // pointers, "[4]*c1", and "int (*f)(void)" is a pointer to a function, "*()i2". Type kinds
  // without a branch add nothing to the text.
  auto render = [](const type_t *t) {
    std::string s;
    for (; t != nullptr; t = t->next) {
      if (t->type == POINTER_TYPE) s += "*";
      else if (t->type == ARRAY_TYPE) s += "[" + std::to_string(t->data.array.count) + "]";
      else if (t->type == FUNCTION_TYPE) s += "()";
      else if (t->type == BASIC_TYPE) s += basic(t);
    }
    return s;
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    // Set again for each case before translating, so that a false from one row does not reach the
    // next.
    plain_char_signed_flag = c.plain_char_signed;
    translate(c.text);
    if (sym_t *s = find(c.name)) { EXPECT_EQ(render(s->data.var.type), c.type); }
    EXPECT_EQ(messages(), c.messages) << out;
  }
}

// A qualifier before the star describes what is pointed to, and one after it describes the
// pointer. So p lies in data memory and points into program memory, while q itself lies in program
// memory.
TEST_F(Decl, SpaceAndRangeOfResolvedTypes) {
  translate("rom char *p; char * rom q; near char n; rom far char r[2]; rom char s;"
            "near ram char * near t;");
  const type_t *p = find("p")->data.var.type;
  EXPECT_EQ(p->location, RAM_LOC);
  EXPECT_EQ(p->next->location, ROM_LOC);
  EXPECT_EQ(p->next->range, NEAR_RANGE);  // the small model's default
  // A pointer into near program memory takes two bytes.
  EXPECT_EQ(ll_sizeof_type(p), 2);
  EXPECT_EQ(find("q")->data.var.type->location, ROM_LOC);
  EXPECT_EQ(find("n")->data.var.type->range, NEAR_RANGE);
  const type_t *r = find("r")->data.var.type;
  EXPECT_EQ(r->location, ROM_LOC);
  EXPECT_EQ(r->range, FAR_RANGE);
  // No const is written for r; placing it in program memory is what makes it const.
  EXPECT_TRUE(r->is_const);
  EXPECT_EQ(find("s")->data.var.type->range, NEAR_RANGE);
  // What a pointer reaches in data memory is far (the non-extended program keeps the range
  // given); the pointer itself keeps its range.
  const type_t *t = find("t")->data.var.type;
  EXPECT_EQ(t->range, NEAR_RANGE);
  EXPECT_EQ(t->next->range, vrc_extended_mode ? FAR_RANGE : NEAR_RANGE);
  EXPECT_TRUE(messages().empty()) << out;
}

// Order matters for linkage: "extern" followed by "static" reports 1508, while "static" followed
// by "extern" is accepted and leaves the symbol EXTERN. A class of 0 in a row means that the
// symbol carries no storage class.
TEST_F(Decl, StorageClassesAndTheirMessages) {
  constexpr bool X = vrc_extended_mode;
  struct {
    const char *text;
    const char *name;  // a symbol whose class is checked, or nullptr
    int sclass;
    std::vector<int> messages;
  } cases[] = {
      // The non-extended program's own classes and messages: see its storage-class tests.
      {"overlay int g;", "g", X ? 0 : STATIC, {X ? 1304 : 1155}},
      {"void f(void) { overlay int x; }", nullptr, 0, X ? std::vector<int>{2100} : std::vector<int>{}},
      {"overlay void f(void);", nullptr, 0, {X ? 1304 : 1506}},
      {"auto int g;", "g", 0, {2072}},
      {"void f(static int p);", nullptr, 0, X ? std::vector<int>{2101} : std::vector<int>{}},
      {"void f(overlay int p);", nullptr, 0, {X ? 2100 : 2071}},
      {"void f(near int p);", nullptr, 0, X ? std::vector<int>{2102} : std::vector<int>{}},
      {"void f(extern int p);", nullptr, 0, {1509}},
      {"void f(void) { static void g(void); }", nullptr, 0, {2072}},
      {"void f(void) { rom char c; }", nullptr, 0, {1174}},
      {"void f(void) { static rom char c; }", nullptr, 0, {}},
      {"void f(void) { int a; char a; }", nullptr, 0, {1505}},
      {"void f(void) { extern int e = 1; }", nullptr, 0, {1510}},
      {"extern int x; static int x;", nullptr, 0, {1508}},
      {"static int x; extern int x;", "x", EXTERN, {}},
      {"int x; int x = 1; int x = 2;", "x", 0, {1504}},
      {"int x; int x;", "x", 0, {}},
      {"int x; char x;", "x", 0, {1109}},
      {"int f(); int f(char); char f(char);", nullptr, 0, {1109}},
      {"struct s; struct s x;", nullptr, 0, {1165}},
      {"struct s; struct s *p; struct s { int a; }; struct s y;", "y", 0, {}},
      {"void f(void); void f(void) { } void f(void) { }", nullptr, 0, {1504}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    translate(c.text);
    // Rows without a name check just the messages, since they declare locals, parameters or
    // functions whose class is not of interest.
    if (c.name != nullptr)
      if (sym_t *s = find(c.name)) { EXPECT_EQ(s->data.var.sclass, c.sclass); }
    EXPECT_EQ(messages(), c.messages) << out;
  }
}

TEST_F(Decl, OverlayLocalsAndParametersBecomeAuto) {
  // The skip returns from the test body, so the expectations below run in extended mode alone.
  if (!vrc_extended_mode) GTEST_SKIP() << "the non-extended program keeps them: StorageClass tests";
  // Three of the four declarations are reported, in source order: p as overlay, q as static, x as
  // overlay. The register local y passes without a message.
  translate("void f(overlay int p, static char q) { overlay int x; register char y; }");
  // The prototype made from the definition reports each parameter once; the definition's
  // own parameters and the locals are declared auto.
  EXPECT_EQ(messages(), (std::vector<int>{2100, 2101, 2100})) << out;
  const param_t *p = find("f")->data.var.type->data.func.params;
  ASSERT_TRUE(p != nullptr && p->next != nullptr);
  EXPECT_EQ(p->sclass, AUTO);
  EXPECT_EQ(p->next->sclass, AUTO);
}

// The unnamed third parameter must still get an entry of its own, and the list must end right
// after it.
TEST_F(Decl, ParametersOfPrototypesAndDefinitions) {
  translate("void f(char a[4], int g(void), int);");
  const type_t *f = find("f")->data.var.type;
  ASSERT_TRUE(f->is_prototyped);
  const param_t *p = f->data.func.params;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type->type, POINTER_TYPE);  // arrays and functions are passed as pointers
  EXPECT_FALSE(p->type->is_const);
  ASSERT_NE(p->next, nullptr);
  EXPECT_EQ(p->next->type->type, POINTER_TYPE);
  // The pointer made for g keeps the function type beneath it, so the parameter stays a pointer to
  // a function.
  EXPECT_EQ(p->next->type->next->type, FUNCTION_TYPE);
  ASSERT_NE(p->next->next, nullptr);
  EXPECT_EQ(p->next->next->next, nullptr);
}

// With K = 3 and a four-byte long, the bounds are 3 * 2 + 1 = 7, 4 << 1 = 8, 5 because 3 > 2, and
// -3 + 4 = 1. They exercise enumeration constants, sizeof, ?: and unary minus in array bounds.
TEST_F(Decl, ConstantExpressionsOfDeclarations) {
  translate("enum { K = 3 }; char a[K * 2 + 1]; char b[sizeof(long) << 1];"
            "char c[(K > 2) ? 5 : 7]; char d[-K + 4];");
  EXPECT_EQ(find("a")->data.var.type->data.array.count, 7);
  EXPECT_EQ(find("b")->data.var.type->data.array.count, 8);
  EXPECT_EQ(find("c")->data.var.type->data.array.count, 5);
  EXPECT_EQ(find("d")->data.var.type->data.array.count, 1);
  EXPECT_TRUE(messages().empty()) << out;
}

}  // namespace
