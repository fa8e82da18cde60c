// Expression semantics: operator checks, conversions, promotion, identities, casts, calls,
// members and sizeof, over trees built from declared variables as the tree walk builds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "frontend/pcodehl.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/cerror.h"
#include "support/mode.h"
#include "support/state.h"
#include "translate/pcodell.h"
#include "translate/trnlayer.h"
#include "translate/trnlayer_decl.h"
#include "translate/trnlayer_expr.h"
#include "translate/trnlayer_stmt.h"
#include "translate/trnvzk.h"
#include "trn_unit_util.h"

namespace {

using trn_test::numbers;

// The line and file handed to the tree builders. They are fixed, since the tests compare message
// numbers and tree shapes, not positions.
constexpr long L = 7;
constexpr const char *F = "t.c";

// ---- Readable forms of trees and types -------------------------------------------------------

std::string describe(const type_t *t) {
  // Some nodes may carry no type, and the recursion below may run off the end of a chain, so null
  // has a text of its own.
  if (t == nullptr) return "none";
  switch (t->type) {
    case BASIC_TYPE: {
      // Const is printed for basic types alone. In "*const c" it therefore belongs to the char
      // pointed to, and a pointer that is itself const looks like any other pointer.
      std::string s = t->is_const ? "const " : "";
      switch (t->data.basic.base) {
        case BT_VOID: return s + "v";
        case BT_FLOAT: return s + "f";
        case BT_CHAR: s += t->is_signed ? "c" : "uc"; break;
        default:
          s += t->is_signed ? "" : "u";
          // Short and long together must be tested first. A lone short prints as "s", which keeps
          // "us" apart from "ui" although both take two bytes; the type of a sizeof result is
          // "us".
          s += t->is_short && t->is_long ? "sl" : t->is_long ? "l" : t->is_short ? "s" : "i";
      }
      // The width sets a bit-field apart from a plain member of the same base: a one-bit unsigned
      // char field is "uc:1".
      if (t->is_bitfield) s += ":" + std::to_string(t->bitfield_width);
      return s;
    }
    case POINTER_TYPE: return "*" + describe(t->next);
    case ARRAY_TYPE: return "[" + std::to_string(t->data.array.count) + "]" + describe(t->next);
    // The tag is left out, so this text cannot tell struct S from struct P; tests that care look
    // at the tree or the size.
    case SUE_TYPE: return "struct";
    case FUNCTION_TYPE: return "fn";
  }
  return "?";
}

// Operator names without their prefix; a variable read is its name, an address "&name", a
// constant "#value", a step ":n".
std::string shape(const pcodell_t *p) {
  // A missing left operand shows as "-". An argument node built alone has no chain below it and
  // prints as "ARG16(-,p)".
  if (p == nullptr) return "-";
  // A variable read is an indirection over the address of its symbol. Folding the pair into the
  // bare name keeps the expected strings short, and an "&" then marks a place where the address
  // itself is used.
  if (isPcodellIndirection(p) && p->left != nullptr && isPcodellIdentifier(p->left))
    return p->left->data.expr.var.sym->name;
  if (isPcodellIdentifier(p)) return std::string("&") + p->data.expr.var.sym->name;
  if (is_pcodell_constant(p)) {
    const const_t &c = p->data.expr.cnst;
    if (c.code == CONST_FLOAT) {
      char buffer[32];
      // The %g format drops needless zeros, so the float constant -1.0 appears as "#-1", just like
      // an integer constant. The operator name or the type column tells them apart.
      std::snprintf(buffer, sizeof buffer, "#%g", get_float_constant_value(c));
      return buffer;
    }
    // Even codes hold signed values and odd codes unsigned ones. The same 8-bit pattern of ones
    // therefore prints as "#-1" or "#255", and the expected strings check the signedness of a
    // folded constant.
    if (c.code % 2 == 0) return "#" + std::to_string(get_signed_constant_value(c));
    return "#" + std::to_string(get_unsigned_constant_value(c));
  }
  // Label names end in "lbl" and a number, and the text after the last 'l' is that number:
  // "___||_lbl00003" becomes "L00003". The name has to contain an 'l' for this to work.
  if (p->opcode == I_LABEL) return std::string("L") + (std::strrchr(p->data.label.sym->name, 'l') + 1);
  // Skips the two characters "I_" that begin the opcode names.
  std::string name = pcodell_get_opcode_name(p->opcode) + 2;
  if (is_pcodell_commutativeOperator(p)) {
    static const char *const ops[] = {"add", "and", "or", "xor"};
    // Commutative operators share opcodes and keep the actual operation in cop, which indexes this
    // table, so the order of the table must match the values of cop. Replacing the first three
    // letters leaves the width and the assignment mark in place, as in "add16" and "add16A".
    name = ops[p->data.expr.cop] + name.substr(3);
  }
  // This range test depends on the increment and decrement opcodes standing together in the
  // enumeration, from I_PREINC8RAM to I_PSTDECFROM. The step is not an operand, so without this
  // suffix a wrong pointer scale would not show.
  if (p->opcode >= I_PREINC8RAM && p->opcode <= I_PSTDECFROM)
    name += ":" + std::to_string(p->data.expr.step);
  // Leaves such as the no-op at the end of an argument chain print without parentheses.
  if (p->left == nullptr && p->right == nullptr) return name;
  // The left operand is printed even when it is null, the right one just when it exists. A node
  // with nothing but a right operand therefore cannot be mistaken for a unary one.
  std::string s = name + "(" + shape(p->left);
  if (p->right != nullptr) s += "," + shape(p->right);
  return s + ")";
}

// One row of a table test. The tree is given as a function rather than a finished tree because the
// promotion option and the capture of messages must be in place before the first operand is built.
struct Case {
  const char *what;
  std::function<pcodell_t *()> build;
  const char *tree;
  const char *type;                // nullptr: not checked
  std::vector<int> messages;
  bool promote = false;            // -Oi+
};

// ---- The fixture: a unit with the shared types and a set of declared objects ----------------

class Expr : public trn_test::TrnUnit {
 protected:
  void SetUp() override {
    // Returns from SetUp if the unit could not be opened, so that no objects are declared in a
    // half-made one.
    ASSERT_NO_FATAL_FAILURE(open_unit("/tmp/vrc-expr-XXXXXX"));
    declare_objects();
  }

  void TearDown() override {
    // The address is tested before the call, so the fixture also works in a build where the leak
    // checker is not linked in and the symbol is null.
    if (__lsan_enable) __lsan_enable();
    // The symbol table and the translator state are emptied before the unit is closed. The next
    // test declares the same names again and expects label and temporary numbers to start afresh.
    sym_reset();
    trn_stmt_reset();
    trn_layer_reset();
    close_unit();
  }

  // ---- types
  static type_t *placed(type_t *t, int location = RAM_LOC, int range = FAR_RANGE) {
    // Changes the type it is given and returns the same pointer, so it can wrap other calls. It
    // sets just the outermost node; an element or pointed-to type needs its own call, as the near
    // array below shows.
    t->location = location;
    t->range = range;
    return t;
  }
  // The basic types are shared by the whole unit, so an object gets a copy before its location,
  // range or qualifiers are set.
  static type_t *copy(const type_t *shared) { return placed(type_copy(shared)); }
  static type_t *pointer_to(type_t *to) {
    type_t *p = type_reference(to);
    // A declared pointer must be assignable. With is_const left set, assignments to p or pi would
    // report 1102, as they do for ci.
    p->is_const = 0;
    return p;
  }
  static type_t *unsigned_of(const type_t *shared) {
    type_t *t = copy(shared);
    // Clears the flag on the copy, which leaves the shared type signed for the other users.
    t->is_signed = 0;
    return t;
  }
  static param_t *params(std::initializer_list<type_t *> types) {
    // The tail points at the link to fill next, so entries are appended in source order and the
    // first needs no special case. An empty list returns null.
    param_t *head = nullptr, **tail = &head;
    for (type_t *t : types) {
      *tail = static_cast<param_t *>(std::calloc(1, sizeof(param_t)));
      (*tail)->type = t;
      (*tail)->sclass = AUTO;
      tail = &(*tail)->next;
    }
    return head;
  }
  static type_t *function(const type_t *returns, int prototyped, param_t *list, int ellipsis) {
    // Functions live in near program memory, unlike the far data memory that is the default for
    // objects.
    type_t *f = placed(type_create(), ROM_LOC, NEAR_RANGE);
    f->type = FUNCTION_TYPE;
    f->is_prototyped = prototyped;
    f->is_ellipsis = ellipsis;
    f->data.func.params = list;
    // The return type is copied, so the caller still owns the one it passed and has to free it if
    // it was made for this call. The parameter list, in contrast, is stored as it is.
    f->next = copy(returns);
    return f;
  }
  static member_t *member(const char *name, type_t *type, long offset, member_t *next) {
    // The zeroed record leaves fields not set here, such as the bit position, at 0.
    member_t *m = static_cast<member_t *>(std::calloc(1, sizeof(member_t)));
    m->name = strdup(name);
    m->type = type;
    m->offset = offset;
    // The bit-field mark and width are taken from the type, so the member and its type cannot
    // disagree.
    m->is_bitfield = type->is_bitfield;
    m->bitfield_width = type->bitfield_width;
    m->next = next;
    return m;
  }
  static type_t *struct_type(tag_t *tag) {
    type_t *t = placed(type_create());
    t->type = SUE_TYPE;
    // The type refers to the tag and not to the definition. Whether the structure is complete thus
    // depends on the tag's own type: S has one, T does not.
    t->data.sue.tag = tag;
    return t;
  }

  static sym_t *declare(const char *name, type_t *type, int sclass = 0) {
    // External linkage goes with the EXTERN class alone; the ordinary objects are declared with
    // neither a class nor a linkage.
    sym_t *sym = sym_create_symbol(name, type, sclass == EXTERN ? EXTERNAL_LINKAGE : 0, sclass);
    sym_declare_symbol(sym, 1, 1, F);
    return sym;
  }

  // c i ... as in C; p: char *, pi/pi2: int *, pf/pf2: far program-memory int *, pv: void *,
  // pcc: const char *, vi: volatile int, ci: const int, s: struct S {char a; int b;
  // unsigned char bf:1;}, ps: struct S *, t/pt: an undefined struct, arr: int[10].
  void declare_objects() {
    // Each name is declared once and used by the tests through lv() and v(). Changing a type here
    // changes the expected trees of many rows.
    declare("c", copy(char_type));
    declare("uc", copy(unsigned_char_type));
    declare("i", copy(int_type));
    declare("ui", unsigned_of(int_type));
    declare("sl", copy(short_long_int_type));
    declare("f", copy(float_type));
    declare("p", pointer_to(copy(char_type)));
    declare("pi", pointer_to(copy(int_type)));
    declare("pi2", pointer_to(copy(int_type)));
    // Far pointers into program memory take three bytes, which is why arithmetic on pf is done in
    // 24 bits while pi uses 16.
    declare("pf", pointer_to(placed(type_copy(int_type), ROM_LOC, FAR_RANGE)));
    declare("pf2", pointer_to(placed(type_copy(int_type), ROM_LOC, FAR_RANGE)));
    declare("pv", pointer_to(copy(void_type)));
    type_t *const_char = copy(char_type);
    const_char->is_const = 1;
    declare("pcc", pointer_to(const_char));
    type_t *vi = copy(int_type);
    vi->is_volatile = 1;
    declare("vi", vi);
    type_t *ci = copy(int_type);
    ci->is_const = 1;
    declare("ci", ci);

    type_t *bf = unsigned_of(unsigned_char_type);
    bf->is_bitfield = 1;
    bf->bitfield_width = 1;
    tag_type_t *definition = static_cast<tag_type_t *>(std::calloc(1, sizeof(tag_type_t)));
    definition->type = STRUCT_TAG;
    // The size and the offsets are written by hand and must agree: a at 0, b in bytes 1 and 2, bf
    // in byte 3, d at 4, five bytes in all. Incrementing ps steps by this size.
    definition->size = 5;
    definition->members =
        member("a", copy(char_type), 0,
               member("b", copy(int_type), 1,
                      member("bf", bf, 3, member("d", copy(char_type), 4, nullptr))));
    // The tag gets its definition before the objects of its type are declared, so s, s2 and ps
    // refer to a complete structure.
    tag_t *S = sym_declare_tag("S", STRUCT_TAG);
    S->type = definition;
    declare("s", struct_type(S));
    declare("s2", struct_type(S));
    declare("ps", pointer_to(struct_type(S)));
    // T is left without a definition on purpose: t and pt drive the rows that expect 1207.
    tag_t *T = sym_declare_tag("T", STRUCT_TAG);
    declare("t", struct_type(T));
    declare("pt", pointer_to(struct_type(T)));

    type_t *arr = placed(type_create());
    arr->type = ARRAY_TYPE;
    arr->data.array.count = 10;
    arr->next = copy(int_type);
    declare("arr", arr);
    type_t *narr = placed(type_create(), RAM_LOC, NEAR_RANGE);
    narr->type = ARRAY_TYPE;
    narr->data.array.count = 3;
    // The element type is placed near as well, because placing the array does not reach into its
    // element.
    narr->next = placed(type_copy(char_type), RAM_LOC, NEAR_RANGE);
    declare("narr", narr);

    // The functions differ in what the call checks look at: fn has a full prototype, np has none,
    // and vf takes further arguments.
    declare("fn", function(int_type, 1, params({copy(int_type), copy(char_type)}), 0), EXTERN);
    declare("np", function(int_type, 0, nullptr, 0), EXTERN);
    declare("vf", function(int_type, 1, params({pointer_to(copy(char_type))}), 1), EXTERN);
    // Has the same type as vf, so where the two are treated differently, the name is the reason.
    declare("printf", function(int_type, 1, params({pointer_to(copy(char_type))}), 1), EXTERN);
    declare("ff", function(void_type, 1, params({copy(float_type)}), 0), EXTERN);
    declare("fp", function(void_type, 1, params({pointer_to(copy(char_type))}), 0), EXTERN);
    // A copy is needed because const_char itself already belongs to the type of pcc.
    declare("fcc", function(void_type, 1, params({pointer_to(type_copy(const_char))}), 0), EXTERN);
    type_t *returned = struct_type(S);
    declare("fs", function(returned, 1, nullptr, 0), EXTERN);
    // The function type holds its own copy of the return type, so this one is released here.
    type_free(returned);

    // struct P {char a; unsigned char c[2];}, returned like an integer by fp3.
    type_t *pair = placed(type_create());
    pair->type = ARRAY_TYPE;
    pair->data.array.count = 2;
    pair->next = unsigned_of(unsigned_char_type);
    tag_type_t *small = static_cast<tag_type_t *>(std::calloc(1, sizeof(tag_type_t)));
    small->type = STRUCT_TAG;
    // One byte for a plus two for the array c. At three bytes the structure is moved and returned
    // with 24-bit operators, whereas the five-byte S needs the block forms ending in X.
    small->size = 3;
    small->members = member("a", copy(char_type), 0, member("c", pair, 1, nullptr));
    tag_t *P = sym_declare_tag("P", STRUCT_TAG);
    P->type = small;
    declare("sp", struct_type(P));
    returned = struct_type(P);
    declare("fp3", function(returned, 1, nullptr, 0), EXTERN);
    type_free(returned);
    // Gives the test of computed structures a function whose body it can open.
    declare("host", function(void_type, 1, nullptr, 0), EXTERN);
  }

  // ---- operands as the tree walk makes them
  static pcodell_t *lv(const char *name) { return trnIdent(name, 1, 0, L, F); }
  // Reading a value is also where conversions happen: arrays and functions turn into addresses,
  // and a char is widened if promotion is on. The promotion flag must therefore be set before this
  // is called.
  static pcodell_t *v(const char *name) { return trnLvalueToRvalue(lv(name), L, F); }
  // The value is the raw bit pattern for the code: CONST_S16 with 0xffff is -1, CONST_U16 with
  // 0xffff is 65535.
  static pcodell_t *k(int code, uint32_t value) { return trnConstant(code, value, L, F); }
  static pcodell_t *k1() { return k(CONST_S8, 1); }
  static pcodell_t *k0() { return k(CONST_S8, 0); }
  // A float constant travels as the bits of the float in the same 32-bit word as integers.
  static pcodell_t *kf(float value) { return k(CONST_FLOAT, float_to_constant_word(value)); }

  // The callee of a call and its argument chain in source order, ended by a no-op.
  static pcodell_t *callee(const char *name) { return v(name); }
  // Builds a whole call from variable names. Conversion to the parameter types happens while the
  // arguments are chained, so the callee must be made first.
  static pcodell_t *call(const char *name, std::vector<const char *> args) {
    pcodell_t *f = callee(name);
    // The callee has already turned into a pointer, and the function type is one step below it.
    const type_t *ftype = f->type->next;
    param_t *entry = ftype->data.func.params;
    // Further arguments are allowed when the callee has no prototype or ends in an ellipsis. For
    // fn this is 0, so a third argument reports 1204.
    int extra = !(ftype->is_prototyped && !ftype->is_ellipsis);
    pcodell_t *head = nullptr, **tail = &head;
    int n = 0;
    for (const char *a : args) {
      *tail = trnArg(v(a), entry, f, ++n, extra, L, F);
      // The next argument goes to the left of the current one. The first argument thus ends up
      // outermost and the last one next to the no-op: fn(i, c) gives ARG16(ARG8(NOP,c),i).
      tail = &(*tail)->left;
      // The entry stays null once the parameters run out; the remaining arguments are then judged
      // by the extra flag.
      if (entry != nullptr) entry = entry->next;
    }
    *tail = trnNop(L, F);
    return trn_call(f, head, L, F);
  }
  // Makes a single argument for the n-th parameter, counted from 1, without a chain or a call, so
  // that a row can look at one conversion in isolation.
  static pcodell_t *arg(const char *value, const char *function, int n, int extra) {
    pcodell_t *f = callee(function);
    param_t *entry = f->type->next->data.func.params;
    for (int i = 1; i < n && entry != nullptr; i++) entry = entry->next;
    return trnArg(v(value), entry, f, n, extra, L, F);
  }

  void run(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
      // The flag suppresses promotion, so it is the inverse of the row's field. It is set for each
      // row and does not carry over from the one before.
      suppress_integer_promotion_flag = c.promote ? 0 : 1;
      cerror_reset();
      // Capture covers nothing but the build, so the messages compared below belong to this row.
      testing::internal::CaptureStdout();
      pcodell_t *result = c.build();
      std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(shape(result), c.tree) << c.what;
      // Rows that end in an error leave the type out, and for them the result's type is not
      // touched.
      if (c.type != nullptr) {
        EXPECT_EQ(describe(result->type), c.type) << c.what;
      }
      // The whole list is compared in order, so an unexpected extra message fails a row just as a
      // missing one does.
      EXPECT_EQ(numbers(out), c.messages) << c.what << "\n" << out;
    }
  }
};

// ---- Arithmetic ------------------------------------------------------------------------------

TEST_F(Expr, ArithmeticOperators) {
  // Pointer arithmetic multiplies the integer by the size pointed to: a constant is scaled at
  // once, so pi + 1 adds 2, while a variable gets a MUL node in the pointer's width. A pointer
  // difference is divided by that size, except for char, where it is 1. Adding 0 or multiplying by
  // 1 returns the other operand, and multiplying by 0 gives a constant. Where the operands are
  // refused, the left one comes back unchanged, which lets the caller go on building.
  run({
      {"char + char stays 8-bit", [] { return trnAdd(v("c"), v("c"), 1, L, F); }, "add8(c,c)", "c", {}},
      {"char + char under -Oi+", [] { return trnAdd(v("c"), v("c"), 1, L, F); },
       "add16(C8TO16S(c),C8TO16S(c))", "i", {}, true},
      {"unsigned char + int", [] { return trnAdd(v("uc"), v("i"), 1, L, F); }, "add16(C8TO16U(uc),i)", "i", {}},
      {"int + unsigned int", [] { return trnAdd(v("i"), v("ui"), 1, L, F); }, "add16(i,ui)", "ui", {}},
      {"unsigned int + short long", [] { return trnAdd(v("ui"), v("sl"), 1, L, F); },
       "add24(C16TO24U(ui),sl)", "sl", {}},
      {"signed char + unsigned char", [] { return trnAdd(v("c"), v("uc"), 1, L, F); }, "add8(c,uc)", "uc", {}},
      // The float addition is a commutative operator in the non-extended program.
      {"float + int", [] { return trnAdd(v("f"), v("i"), 1, L, F); },
       vrc_extended_mode ? "ADDF(f,C16STOF(i))" : "addF(f,C16STOF(i))", "f", {}},
      {"pointer + 1 scales", [] { return trnAdd(v("pi"), k1(), 1, L, F); }, "add16(pi,#2)", "*i", {}},
      {"1 + pointer scales", [] { return trnAdd(k1(), v("pi"), 1, L, F); }, "add16(#2,pi)", "*i", {}},
      {"pointer + 1 unscaled", [] { return trnAdd(v("pi"), k1(), 0, L, F); }, "add16(pi,#1)", "*i", {}},
      {"far pointer + char", [] { return trnAdd(v("pf"), v("c"), 1, L, F); },
       "add24(pf,MUL24S(C8TO24S(c),#2))", "*i", {}},
      {"pointer + 0", [] { return trnAdd(v("pi"), k0(), 1, L, F); }, "pi", "*i", {}},
      {"0 + int", [] { return trnAdd(k0(), v("i"), 1, L, F); }, "i", "i", {}},
      {"pointer + pointer", [] { return trnAdd(v("pi"), v("p"), 1, L, F); }, "pi", nullptr, {1141}},
      {"struct + int", [] { return trnAdd(v("s"), v("i"), 1, L, F); }, "s", nullptr, {1142}},
      {"int pointers differ", [] { return trnSub(v("pi"), v("pi2"), L, F); }, "DIV16S(SUB16(pi,pi2),#2)", "i", {}},
      {"far pointers differ", [] { return trnSub(v("pf"), v("pf2"), L, F); },
       "DIV24S(SUB24(pf,pf2),#2)", "sl", {}},
      {"char pointers differ", [] { return trnSub(v("p"), v("p"), L, F); }, "SUB16(p,p)", "i", {}},
      {"pointer - 1", [] { return trnSub(v("pi"), k1(), L, F); }, "SUB16(pi,#2)", "*i", {}},
      {"incompatible pointers", [] { return trnSub(v("pi"), v("p"), L, F); }, "pi", nullptr, {1143, 1144}},
      {"pointer - float", [] { return trnSub(v("pi"), v("f"), L, F); }, "pi", nullptr, {1144}},
      {"struct - int", [] { return trnSub(v("s"), v("i"), L, F); }, "s", nullptr, {1145}},
      {"int - 0", [] { return trnSub(v("i"), k0(), L, F); }, "i", "i", {}},
      {"0 - int", [] { return trnSub(k0(), v("i"), L, F); }, "MUL16S(i,#-1)", "i", {}},
      {"int * 1", [] { return trnMul(v("i"), k1(), L, F); }, "i", "i", {}},
      {"1 * int", [] { return trnMul(k1(), v("i"), L, F); }, "i", "i", {}},
      {"float * 1.0", [] { return trnMul(v("f"), kf(1.0f), L, F); }, "f", "f", {}},
      {"variable * 0", [] { return trnMul(v("i"), k0(), L, F); }, "#0", "i", {}},
      {"0 * variable", [] { return trnMul(k0(), v("i"), L, F); }, "#0", "i", {}},
      {"unsigned int * int", [] { return trnMul(v("ui"), v("i"), L, F); }, "MUL16U(ui,i)", "ui", {}},
      {"struct * int", [] { return trnMul(v("s"), v("i"), L, F); }, "s", nullptr, {1134}},
      {"int / 1", [] { return trnDiv(v("i"), k1(), L, F); }, "i", "i", {}},
      {"int / unsigned int", [] { return trnDiv(v("i"), v("ui"), L, F); }, "DIV16U(i,ui)", "ui", {}},
      {"float / pointer", [] { return trnDiv(v("f"), v("p"), L, F); }, "f", nullptr, {1158}},
      {"int % 3", [] { return trnMod(v("i"), k(CONST_S8, 3), L, F); }, "MOD16S(i,#3)", "i", {}},
      {"float % int", [] { return trnMod(v("f"), v("i"), L, F); }, "f", nullptr, {1135}},
      {"7 * 6 folds", [] { return trnMul(k(CONST_S8, 7), k(CONST_S8, 6), L, F); }, "#42", "c", {}},
  });
}

// Whether a mask is all ones depends on the operand's width. 0xff vanishes beside an unsigned char
// but stays beside an int, where it clears the high byte; there 0xffff is needed.
TEST_F(Expr, BitwiseAndShiftOperators) {
  // A shift takes its type from the left operand alone, and the count is cut to 8 bits, hence
  // C16TO8 on an int count. A shift by 0 is dropped with message 2060, but a volatile operand
  // keeps the operator and gets no message.
  run({
      {"unsigned char & 0xff", [] { return trnBitwiseAnd(v("uc"), k(CONST_U8, 0xff), L, F); }, "uc", "uc", {}},
      {"0xff & unsigned char", [] { return trnBitwiseAnd(k(CONST_U8, 0xff), v("uc"), L, F); }, "uc", "uc", {}},
      {"int & 0xff is not all ones", [] { return trnBitwiseAnd(v("i"), k(CONST_U8, 0xff), L, F); },
       "and16(i,#255)", "i", {}},
      {"int & 0xffff", [] { return trnBitwiseAnd(v("i"), k(CONST_U16, 0xffff), L, F); }, "i", "us", {}},
      {"int | unsigned char", [] { return trnBitwiseOr(v("i"), v("uc"), L, F); }, "or16(i,C8TO16U(uc))", "i", {}},
      {"int ^ unsigned char", [] { return trnBitwiseXor(v("i"), v("uc"), L, F); }, "xor16(i,C8TO16U(uc))", "i", {}},
      {"float & int", [] { return trnBitwiseAnd(v("f"), v("i"), L, F); }, "f", nullptr, {1137}},
      {"float | int", [] { return trnBitwiseOr(v("f"), v("i"), L, F); }, "f", nullptr, {1138}},
      {"float ^ int", [] { return trnBitwiseXor(v("f"), v("i"), L, F); }, "f", nullptr, {1139}},
      {"~unsigned char", [] { return trnBitwiseNot(v("uc"), L, F); }, "COM8(uc)", "uc", {}},
      {"~unsigned char under -Oi+", [] { return trnBitwiseNot(v("uc"), L, F); }, "COM16(C8TO16U(uc))", "i", {}, true},
      {"~5 folds", [] { return trnBitwiseNot(k(CONST_S8, 5), L, F); }, "#-6", "c", {}},
      {"~float", [] { return trnBitwiseNot(v("f"), L, F); }, "f", nullptr, {1140}},
      {"int << char", [] { return trnShiftLeft(v("i"), v("c"), L, F); }, "SHL16(i,c)", "i", {}},
      {"char >> int", [] { return trnShiftRight(v("c"), v("i"), L, F); }, "SHR8(c,C16TO8(i))", "c", {}},
      {"char << 1 under -Oi+", [] { return trnShiftLeft(v("c"), k1(), L, F); }, "SHL16(C8TO16S(c),#1)", "i", {}, true},
      {"int >> 0", [] { return trnShiftRight(v("i"), k0(), L, F); }, "i", "i", {2060}},
      {"volatile int >> 0", [] { return trnShiftRight(v("vi"), k0(), L, F); }, "SHR16(vi,#0)", "i", {}},
      {"float << int", [] { return trnShiftLeft(v("f"), v("i"), L, F); }, "f", nullptr, {1136}},
  });
}

// Negating a variable multiplies by minus one in the operand's own type. For an unsigned char that
// factor is 255, which comes with message 2059.
TEST_F(Expr, UnaryOperators) {
  // Promotion changes the folded result as well. Negating the unsigned 16-bit 1 wraps to 65535,
  // but an unsigned char 1 first becomes an int under promotion and gives -1.
  run({
      {"+unsigned char", [] { return trnUnaryPlus(v("uc"), L, F); }, "uc", "uc", {}},
      {"+char under -Oi+", [] { return trnUnaryPlus(v("c"), L, F); }, "C8TO16S(c)", "i", {}, true},
      {"+pointer", [] { return trnUnaryPlus(v("p"), L, F); }, "p", nullptr, {1149}},
      {"-int", [] { return trnUnaryMinus(v("i"), L, F); }, "MUL16S(i,#-1)", "i", {}},
      {"-unsigned char", [] { return trnUnaryMinus(v("uc"), L, F); }, "MUL8U(uc,#255)", "uc", {2059}},
      {"-(unsigned int)1", [] { return trnUnaryMinus(k(CONST_U16, 1), L, F); }, "#65535", "us", {}},
      {"-(unsigned char)1 under -Oi+", [] { return trnUnaryMinus(k(CONST_U8, 1), L, F); }, "#-1", "i", {}, true},
      {"-5", [] { return trnUnaryMinus(k(CONST_S8, 5), L, F); }, "#-5", "c", {}},
      {"-2.5", [] { return trnUnaryMinus(kf(2.5f), L, F); }, "#-2.5", "f", {}},
      {"-float", [] { return trnUnaryMinus(v("f"), L, F); }, "MULF(f,#-1)", "f", {}},
      {"-pointer", [] { return trnUnaryMinus(v("p"), L, F); }, "p", nullptr, {1150}},
  });
}

// ---- Comparisons and logic -------------------------------------------------------------------

TEST_F(Expr, ComparisonsAreTypedWithTheTruthType) {
  // There are no operators for <= and >=: they are built as the negation of > and <. A comparison
  // with 0 becomes a test, negated once for == and twice for !=, and a one-bit field compared with
  // 1 is just the field. Message 3002 marks operands of mixed sign, and goes away when promotion
  // makes both int. The result is a char, or an int under promotion.
  run({
      {"signed < unsigned char", [] { return trnLessThan(v("c"), v("uc"), L, F); }, "LT8U(c,uc)", "c", {3002}},
      {"signed < unsigned char under -Oi+", [] { return trnLessThan(v("c"), v("uc"), L, F); },
       "LT16S(C8TO16S(c),C8TO16U(uc))", "i", {}, true},
      {"int > unsigned int", [] { return trnGreaterThan(v("i"), v("ui"), L, F); }, "GT16U(i,ui)", "c", {3002}},
      {"pointers <", [] { return trnLessThan(v("pi"), v("pi2"), L, F); }, "LT16U(pi,pi2)", "c", {}},
      {"pointer < int", [] { return trnLessThan(v("pi"), v("i"), L, F); }, "pi", nullptr, {1128}},
      {"int <= int", [] { return trnLessThanEqual(v("i"), v("i"), L, F); }, "LNOT(TST8(GT16S(i,i)))", "c", {}},
      {"int >= int", [] { return trnGreaterThanEqual(v("i"), v("i"), L, F); }, "LNOT(TST8(LT16S(i,i)))", "c", {}},
      {"3 < 5 folds", [] { return trnLessThan(k(CONST_S8, 3), k(CONST_S8, 5), L, F); }, "#1", "c", {}},
      {"float == float", [] { return trnEqual(v("f"), v("f"), L, F); }, "EQF(f,f)", "c", {3000}},
      {"int == char", [] { return trnEqual(v("i"), v("c"), L, F); }, "EQ16(i,C8TO16S(c))", "c", {}},
      {"pointers ==", [] { return trnEqual(v("pi"), v("pi2"), L, F); }, "EQ16(pi,pi2)", "c", {}},
      {"pointer == void pointer", [] { return trnEqual(v("pi"), v("pv"), L, F); }, "EQ16(pi,pv)", "c", {}},
      {"pointer == 0", [] { return trnEqual(v("pi"), k0(), L, F); }, "LNOT(TST8(TST16(pi)))", "c", {}},
      {"0 == pointer", [] { return trnEqual(k0(), v("pi"), L, F); }, "LNOT(TST8(TST16(pi)))", "c", {}},
      {"incompatible pointers ==", [] { return trnEqual(v("pi"), v("p"), L, F); }, "pi", nullptr, {1128}},
      {"int != 0", [] { return trnNotEqual(v("i"), k0(), L, F); }, "LNOT(TST8(LNOT(TST8(TST16(i)))))", "c", {}},
      {"one-bit field == 1", [] { return trnEqual(trnLvalueToRvalue(trnMemberAccess(v("s"), "bf", 1, L, F), L, F), k1(), L, F); },
       "IND8RAM16(BITFRAM16(s))", "c", {3002}},
      {"5 == 5 folds", [] { return trnEqual(k(CONST_S8, 5), k(CONST_S8, 5), L, F); }, "#1", "c", {}},
      {"int == int under -Oi+", [] { return trnEqual(v("i"), v("i"), L, F); }, "EQ16(i,i)", "i", {}, true},
  });
}

TEST_F(Expr, TestsAndLogicalOperators) {
  sym_t *fsym = declare("main", function(void_type, 1, nullptr, 0), EXTERN);
  sym_begin_function(fsym, L, F);
  // A constant on the left decides at once, and the right operand is either tested alone or
  // dropped. A constant on the right cannot remove the left operand, which still has to be
  // evaluated: i || 1 becomes RIGHT(i,#1), and i && 0 becomes RIGHT(i,#0). Just i || 0 and i && 1
  // reduce to a test of i.
  run({
      {"int || char", [] { return trn_logical_or(v("i"), v("c"), L, F); }, "LOR(TST16(i),TST8(c))", "c", {}},
      {"int && char", [] { return trnLogicalAnd(v("i"), v("c"), L, F); }, "LAND(TST16(i),TST8(c))", "c", {}},
      {"int || char under -Oi+", [] { return trn_logical_or(v("i"), v("c"), L, F); },
       "LOR(TST16(i),TST16(C8TO16S(c)))", "i", {}, true},
      {"0 || int", [] { return trn_logical_or(k0(), v("i"), L, F); }, "TST16(i)", "c", {}},
      {"1 || int", [] { return trn_logical_or(k1(), v("i"), L, F); }, "#1", "c", {}},
      {"int || 0", [] { return trn_logical_or(v("i"), k0(), L, F); }, "TST16(i)", "c", {}},
      {"int || 1", [] { return trn_logical_or(v("i"), k1(), L, F); }, "RIGHT(i,#1)", "c", {}},
      {"1 && int", [] { return trnLogicalAnd(k1(), v("i"), L, F); }, "TST16(i)", "c", {}},
      {"0 && int", [] { return trnLogicalAnd(k0(), v("i"), L, F); }, "#0", "c", {}},
      {"int && 1", [] { return trnLogicalAnd(v("i"), k1(), L, F); }, "TST16(i)", "c", {}},
      {"int && 0", [] { return trnLogicalAnd(v("i"), k0(), L, F); }, "RIGHT(i,#0)", "c", {}},
      {"struct || int", [] { return trn_logical_or(v("s"), v("i"), L, F); }, "s", nullptr, {1123}},
      {"int && struct", [] { return trnLogicalAnd(v("i"), v("s"), L, F); }, "i", nullptr, {1124}},
      {"!int", [] { return trnLogicalNot(v("i"), L, F); }, "LNOT(TST16(i))", "c", {}},
      {"!0", [] { return trnLogicalNot(k0(), L, F); }, "#1", "c", {}},
      {"!2.0 under -Oi+", [] { return trnLogicalNot(kf(2.0f), L, F); }, "#0", "i", {}, true},
      {"!struct", [] { return trnLogicalNot(v("s"), L, F); }, "s", nullptr, {1122}},
      {"test of a float", [] { return trnTest(v("f"), L, F); }, "TSTF(f)", "c", {}},
      {"test of a struct", [] { return trnTest(v("s"), L, F); }, "s", nullptr, {1128}},
  });
  // The short-circuit labels are the unit's internal labels.
  pcodell_t *p = trn_logical_or(v("i"), v("c"), L, F);
  // The number is 3 because three of the rows above built a real LOR or LAND and took labels 0 to
  // 2. Folded and refused rows take none, so adding an unfolded row changes this name.
  EXPECT_STREQ(p->data.expr.logic.lbl->name, "___||_lbl00003");
}

TEST_F(Expr, ConditionalOperator) {
  sym_t *fsym = declare("main", function(void_type, 1, nullptr, 0), EXTERN);
  sym_begin_function(fsym, L, F);
  // An unfolded ?: takes two labels, so the numbers run 0 and 1, 2 and 3, and so on through the
  // rows; inserting such a row shifts those after it. A constant condition picks its arm without
  // labels, but the arm is still converted to the common type, so 1 ? c : i is a widened c. For
  // pointers the common type keeps the const of either side, and void wins over int.
  run({
      // The else label is the second one made, the end label the first.
      {"int ? char : int", [] { return trnConditional(v("i"), v("c"), v("i"), L, F); },
       "COND16(TST16(i),LEFT(CONDSEP(C8TO16S(c),RIGHT(L00001,i)),L00000))", "i", {}},
      {"1 ? char : int", [] { return trnConditional(k1(), v("c"), v("i"), L, F); }, "C8TO16S(c)", "i", {}},
      {"0 ? char : int", [] { return trnConditional(k0(), v("c"), v("i"), L, F); }, "i", "i", {}},
      {"int ? pointer : 0", [] { return trnConditional(v("i"), v("pi"), k0(), L, F); },
       "COND16(TST16(i),LEFT(CONDSEP(pi,RIGHT(L00003,#0)),L00002))", "*i", {}},
      {"int ? const char * : char *", [] { return trnConditional(v("i"), v("pcc"), v("p"), L, F); },
       "COND16(TST16(i),LEFT(CONDSEP(pcc,RIGHT(L00005,p)),L00004))", "*const c", {}},
      {"int ? void * : int *", [] { return trnConditional(v("i"), v("pv"), v("pi"), L, F); },
       "COND16(TST16(i),LEFT(CONDSEP(pv,RIGHT(L00007,pi)),L00006))", "*v", {}},
      {"int ? struct : struct", [] { return trnConditional(v("i"), v("s"), v("s2"), L, F); },
       "CONDX(TST16(i),LEFT(CONDSEP(s,RIGHT(L00009,s2)),L00008))", "struct", {}},
      {"struct ? int : int", [] { return trnConditional(v("s"), v("i"), v("i"), L, F); }, "i", nullptr, {1121}},
      {"int ? struct : int", [] { return trnConditional(v("i"), v("s"), v("i"), L, F); }, "s", nullptr, {1127}},
      {"int ? int * : char *", [] { return trnConditional(v("i"), v("pi"), v("p"), L, F); }, "pi", nullptr, {1127}},
  });
}

// ---- Assignments -----------------------------------------------------------------------------

TEST_F(Expr, Assignments) {
  // The value is converted to the type of the target, and constants are cut on the spot: 300
  // stored in a char is 300 - 256 = 44. Incompatible operands return the right operand here, not
  // the left as the arithmetic operators do. The fourth argument turns on the check for const
  // targets; the assignment is built either way.
  run({
      {"int = char", [] { return trnAssign(lv("i"), v("c"), 1, L, F); }, "MOV16(i,C8TO16S(c))", "i", {}},
      {"char = long constant", [] { return trnAssign(lv("c"), k(CONST_S32, 300), 1, L, F); }, "MOV8(c,#44)", "c", {}},
      {"const char * = char *", [] { return trnAssign(lv("pcc"), v("p"), 1, L, F); }, "MOV16(pcc,p)", "*const c", {2066}},
      {"char * = const char *", [] { return trnAssign(lv("p"), v("pcc"), 1, L, F); }, "MOV16(p,pcc)", "*c", {}},
      {"pointer = 0", [] { return trnAssign(lv("pi"), k0(), 1, L, F); }, "MOV16(pi,#0)", "*i", {}},
      {"int * = void *", [] { return trnAssign(lv("pi"), v("pv"), 1, L, F); }, "MOV16(pi,pv)", "*i", {}},
      {"int * = char *", [] { return trnAssign(lv("pi"), v("p"), 1, L, F); }, "p", nullptr, {1131}},
      {"struct = struct", [] { return trnAssign(lv("s"), v("s2"), 1, L, F); }, "MOVX(s,s2)", "struct", {}},
      {"array = pointer", [] { return trnAssign(lv("arr"), v("pi"), 1, L, F); }, "pi", nullptr, {1153, 1131}},
      {"const = int", [] { return trnAssign(lv("ci"), v("i"), 1, L, F); }, "MOV16(ci,i)", "const i", {1102}},
      {"const = int unchecked", [] { return trnAssign(lv("ci"), v("i"), 0, L, F); }, "MOV16(ci,i)", "const i", {}},
  });
}

// The right operand is converted to the width of the left, and the result keeps the left operand's
// type. For division the sign still comes from both: int with unsigned int divides unsigned, but
// an unsigned char fits in an int, so that division stays signed.
TEST_F(Expr, CompoundAssignments) {
  // Operations that change nothing, such as += 0 or *= 1, reduce to the bare target unless it is
  // volatile, where the access itself must remain. |= 0 is kept in full, and *= 0 turns into a
  // plain store of 0.
  run({
      {"int += char", [] { return trnAddAssign(lv("i"), v("c"), L, F); }, "add16A(i,C8TO16S(c))", "i", {}},
      {"int += 0", [] { return trnAddAssign(lv("i"), k0(), L, F); }, "i", "i", {}},
      {"volatile += 0", [] { return trnAddAssign(lv("vi"), k0(), L, F); }, "add16A(vi,#0)", "i", {}},
      {"pointer += 1", [] { return trnAddAssign(lv("pi"), k1(), L, F); }, "add16A(pi,#2)", "*i", {}},
      {"pointer += float", [] { return trnAddAssign(lv("pi"), v("f"), L, F); }, "pi", nullptr, {1131}},
      {"const += 1", [] { return trnAddAssign(lv("ci"), k1(), L, F); }, "add16A(ci,#1)", "const i", {1102}},
      {"pointer -= 1", [] { return trnSubAssign(lv("pi"), k1(), L, F); }, "SUB16A(pi,#2)", "*i", {}},
      {"int -= 0", [] { return trnSubAssign(lv("i"), k0(), L, F); }, "i", "i", {}},
      {"pointer -= float", [] { return trnSubAssign(lv("pi"), v("f"), L, F); }, "pi", nullptr, {1132}},
      {"struct -= int", [] { return trnSubAssign(lv("s"), v("i"), L, F); }, "s", nullptr, {1133}},
      {"int *= 1", [] { return trnMulAssign(lv("i"), k1(), L, F); }, "i", "i", {}},
      {"int *= 0", [] { return trnMulAssign(lv("i"), k0(), L, F); }, "MOV16(i,#0)", "i", {}},
      {"int *= char", [] { return trnMulAssign(lv("i"), v("c"), L, F); }, "MUL16AS(i,C8TO16S(c))", "i", {}},
      {"struct *= int", [] { return trnMulAssign(lv("s"), v("i"), L, F); }, "s", nullptr, {1134}},
      {"int /= unsigned int divides unsigned", [] { return trnDivAssign(lv("i"), v("ui"), L, F); },
       "DIV16AU(i,ui)", "i", {}},
      {"int /= unsigned char stays signed", [] { return trnDivAssign(lv("i"), v("uc"), L, F); },
       "DIV16AS(i,C8TO16U(uc))", "i", {}},
      {"char %= unsigned char", [] { return trnModAssign(lv("c"), v("uc"), L, F); }, "MOD8AU(c,uc)", "c", {}},
      {"int /= 1", [] { return trnDivAssign(lv("i"), k1(), L, F); }, "i", "i", {}},
      {"struct /= int", [] { return trnDivAssign(lv("s"), v("i"), L, F); }, "s", nullptr, {1158}},
      {"float %= int", [] { return trnModAssign(lv("f"), v("i"), L, F); }, "f", nullptr, {1135}},
      {"int <<= 0", [] { return trnShiftLeft_assign(lv("i"), k0(), L, F); }, "i", "i", {2060}},
      {"volatile <<= 0", [] { return trnShiftLeft_assign(lv("vi"), k0(), L, F); }, "SHL16A(vi,#0)", "i", {}},
      {"int >>= int", [] { return trnShiftRight_assign(lv("i"), v("i"), L, F); }, "SHR16A(i,C16TO8(i))", "i", {}},
      {"float <<= int", [] { return trnShiftLeft_assign(lv("f"), v("i"), L, F); }, "f", nullptr, {1136}},
      {"int &= unsigned char", [] { return trnAndAssign(lv("i"), v("uc"), L, F); }, "and16A(i,C8TO16U(uc))", "i", {}},
      {"int |= 0", [] { return trnOrAssign(lv("i"), k0(), L, F); }, "or16A(i,#0)", "i", {}},
      {"int ^= 0", [] { return trnXorAssign(lv("i"), k0(), L, F); }, "i", "i", {}},
      {"float &= int", [] { return trnAndAssign(lv("f"), v("i"), L, F); }, "f", nullptr, {1137}},
      {"float |= int", [] { return trnOrAssign(lv("f"), v("i"), L, F); }, "f", nullptr, {1138}},
      {"float ^= int", [] { return trnXorAssign(lv("f"), v("i"), L, F); }, "f", nullptr, {1139}},
  });
}

TEST_F(Expr, IncrementsAndDecrements) {
  // The step is 1 for arithmetic types and the size pointed to for pointers: 2 for int, 5 for
  // struct S, 0 for void. An undefined structure has no size to step by, so 1207 is reported and
  // no operator is built.
  run({
      {"++int", [] { return trnPreIncrement(lv("i"), L, F); }, "PREINC16RAM:1(i)", "i", {}},
      {"pointer++", [] { return trnPostIncrement(lv("pi"), L, F); }, "PSTINC16RAM:2(pi)", "*i", {}},
      {"--float", [] { return trnPreDecrement(lv("f"), L, F); }, "PREDECFRAM:1(f)", "f", {}},
      {"void pointer--", [] { return trnPostDecrement(lv("pv"), L, F); }, "PSTDEC16RAM:0(pv)", "*v", {}},
      {"struct pointer++", [] { return trnPostIncrement(lv("ps"), L, F); }, "PSTINC16RAM:5(ps)", "*struct", {}},
      {"++const", [] { return trnPreIncrement(lv("ci"), L, F); }, "PREINC16RAM:1(ci)", "const i", {1102}},
      {"++struct", [] { return trnPreIncrement(lv("s"), L, F); }, "s", nullptr, {1147}},
      {"--struct", [] { return trnPreDecrement(lv("s"), L, F); }, "s", nullptr, {1148}},
      {"++ on an undefined struct's pointer", [] { return trnPreIncrement(lv("pt"), L, F); }, "pt", nullptr, {1207}},
  });
}

// ---- Addresses, members, identifiers ---------------------------------------------------------

TEST_F(Expr, IndirectionAddressAndIndex) {
  // In names such as IND16ROM24 the first number is the width of the value, followed by the memory
  // and the width of the address. Indexing is a scaled addition under an indirection: element 2 of
  // an int array lies at +4. The order of the operands is kept, so 2[array] has the constant on
  // the left. An address taken of an indirection cancels it.
  run({
      {"*pointer", [] { return trnIndir(v("pi"), L, F); }, "IND16RAM16(pi)", "i", {}},
      {"*far pointer", [] { return trnIndir(v("pf"), L, F); }, "IND16ROM24(pf)", "i", {}},
      {"*int", [] { return trnIndir(v("i"), L, F); }, "i", nullptr, {1130}},
      {"*void pointer", [] { return trnIndir(v("pv"), L, F); }, "pv", nullptr, {1201}},
      {"&int", [] { return trnReference(lv("i"), L, F); }, "&i", "*i", {}},
      {"&*pointer", [] { return trnReference(trnIndir(v("pi"), L, F), L, F); }, "pi", "*i", {}},
      {"&bit-field", [] { return trnReference(trnMemberAccess(v("s"), "bf", 1, L, F), L, F); },
       "IND8RAM16(BITFRAM16(s))", nullptr, {1200}},
      {"array[2]", [] { return trnIndex(v("arr"), k(CONST_S8, 2), L, F); }, "IND16RAM16(add16(&arr,#4))", "i", {}},
      {"2[array]", [] { return trnIndex(k(CONST_S8, 2), v("arr"), L, F); }, "IND16RAM16(add16(#4,&arr))", "i", {}},
      {"unconverted array[1]", [] { return trnIndex(lv("arr"), k1(), L, F); }, "IND16RAM16(add16(&arr,#2))", "i", {}},
      {"int[int]", [] { return trnIndex(v("i"), v("i"), L, F); }, "i", nullptr, {1129}},
  });
}

// Using a dot on a pointer or an arrow on a structure is reported, but the tree is the one the
// right operator would have given.
TEST_F(Expr, MemberAccess) {
  // Access through a pointer differs from access to an object by the INDX node around the pointer.
  // The member's offset does not show in these shapes; the address check below the table covers
  // it.
  run({
      {"s.b", [] { return trnMemberAccess(v("s"), "b", 1, L, F); }, "IND16RAM16(MEMBERRAM16(s))", "i", {}},
      {"ps->b", [] { return trnMemberAccess(v("ps"), "b", 0, L, F); },
       "IND16RAM16(MEMBERRAM16(INDXRAM16(ps)))", "i", {}},
      {"ps.b", [] { return trnMemberAccess(v("ps"), "b", 1, L, F); },
       "IND16RAM16(MEMBERRAM16(INDXRAM16(ps)))", "i", {2062}},
      {"s->b", [] { return trnMemberAccess(v("s"), "b", 0, L, F); }, "IND16RAM16(MEMBERRAM16(s))", "i", {2063}},
      {"s.bf", [] { return trnMemberAccess(v("s"), "bf", 1, L, F); }, "IND8RAM16(BITFRAM16(s))", "uc:1", {}},
      {"i.b", [] { return trnMemberAccess(v("i"), "b", 1, L, F); }, "i", nullptr, {1151}},
      {"s.zz", [] { return trnMemberAccess(v("s"), "zz", 1, L, F); }, "s", nullptr, {1205}},
      {"t.b", [] { return trnMemberAccess(v("t"), "b", 1, L, F); }, "t", nullptr, {1207}},
  });
  // A member of an object at a constant address folds into the address.
  type_t *S = type_copy(lv("s")->type);
  type_t *pointer = type_reference(S);
  pcodell_t *at = trnCast(k(CONST_U16, 0x100), pointer, L, F);
  pcodell_t *m = trnMemberAccess(at, "b", 0, L, F);
  // The constant address 0x100 is 256 and b lies at offset 1, so the folded address is 257.
  EXPECT_EQ(shape(m), "IND16RAM16(#257)");
  // The member's lvalue mark follows the object's.
  EXPECT_EQ(trnConfirmLval(trnMemberAccess(v("s"), "b", 1, L, F)), 1);
}

// A member of a structure value that lies in no object is read from a new automatic object
// where its address gets used (an array or structure member of a small one, any member of a
// large ?:, a bit-field of a large call's result); a scalar member of a small result and a plain
// member of a large call's result are read in place.
TEST_F(Expr, MemberOfAComputedStructure) {
  auto member_of = [](pcodell_t *x, const char *name) { return trnMemberAccess(x, name, 1, L, F); };
  // A ?: with a call in one arm gives a structure that may come from either place, so the result
  // as a whole lies in no object.
  auto choice = [](const char *function, const char *object) {
    return trnConditional(v("c"), call(function, {}), v(object), L, F);
  };
  // Kept in a variable because the same rows run twice, outside and inside a function body, and
  // must give the same trees both times.
  const std::vector<Case> in_place = {
      {"small call, scalar", [=] { return member_of(call("fp3", {}), "a"); },
       "IND8RAM16(MEMBERRAM16(CALL24(&fp3,NOP)))", "c", {}},
      {"large call", [=] { return member_of(call("fs", {}), "b"); },
       "IND16RAM16(MEMBERRAM16(CALLX(&fs,NOP)))", "i", {}},
      {"object", [=] { return member_of(v("sp"), "c"); }, "IND16RAM16(MEMBERRAM16(sp))", "[2]uc", {}},
  };
  // Outside a function body (a sizeof at file level) nothing is stored.
  run(in_place);
  // The same expression gets a temporary inside a body; see the first row of the later table. Here
  // there is no frame to hold one.
  run({{"small call, array, outside a function", [=] { return member_of(call("fp3", {}), "c"); },
        "IND16RAM16(MEMBERRAM16(CALL24(&fp3,NOP)))", "[2]uc", {}}});

  // Temporaries are automatic variables, so they need a function that has been begun and whose
  // body has been opened.
  sym_t *host = trn_begin_function("host", L, F);
  ASSERT_NE(host, nullptr);
  trn_begin_function_body();
  run(in_place);
  // Each row here stores the structure in a new temporary and takes the member's address from
  // that, so the temporaries are numbered by row. In the comma case the left operand sits inside
  // the stored value and is evaluated once, before the call. The three-byte structure is stored
  // with MOV24, the five-byte one with MOVX.
  run({
      {"small call, array", [=] { return member_of(call("fp3", {}), "c"); },
       "IND16RAM16(MEMBERRAM16(RIGHT(MOV24(___tmp00000,CALL24(&fp3,NOP)),___tmp00000)))", "[2]uc", {}},
      {"comma, small call, array", [=] { return member_of(trnCommaExpression(v("i"), call("fp3", {}), L, F), "c"); },
       "IND16RAM16(MEMBERRAM16(RIGHT(MOV24(___tmp00001,RIGHT(i,CALL24(&fp3,NOP))),___tmp00001)))", "[2]uc", {}},
      {"small ?:, array", [=] { return member_of(choice("fp3", "sp"), "c"); },
       "IND16RAM16(MEMBERRAM16(RIGHT(MOV24(___tmp00002,COND24(TST8(c),LEFT(CONDSEP(CALL24(&fp3,NOP),RIGHT(L00002,sp)),L00001))),___tmp00002)))", "[2]uc", {}},
      {"large ?:, scalar", [=] { return member_of(choice("fs", "s"), "d"); },
       "IND8RAM16(MEMBERRAM16(RIGHT(MOVX(___tmp00003,CONDX(TST8(c),LEFT(CONDSEP(CALLX(&fs,NOP),RIGHT(L00004,s)),L00003))),___tmp00003)))", "c", {}},
      {"large call, bit-field", [=] { return member_of(call("fs", {}), "bf"); },
       "IND8RAM16(BITFRAM16(RIGHT(MOVX(___tmp00004,CALLX(&fs,NOP)),___tmp00004)))", "uc:1", {}},
  });
  // Each temporary has a frame slot of its own.
  sym_t *first = sym_lookup_sym("___tmp00000", 0);
  sym_t *last = sym_lookup_sym("___tmp00003", 0);
  ASSERT_TRUE(first != nullptr && last != nullptr);
  EXPECT_EQ(first->data.var.sclass, AUTO);
  // Temporaries 0, 1 and 2 hold the three-byte struct P, so temporary 3 starts 3 * 3 = 9 bytes
  // after the first. A shared slot would give a smaller distance.
  EXPECT_EQ(last->data.var.offset - first->data.var.offset, 9);
}

TEST_F(Expr, Identifiers) {
  run({
      {"undefined name", [] { return trnIdent("zz", 1, 0, L, F); }, "&__VoidSym", "c", {1105}},
      {"called undefined name", [] { return trnIdent("g", 1, 1, L, F); }, "&g", "fn", {}},
      {"a variable", [] { return lv("i"); }, "i", "i", {}},
      {"an array in the access bank", [] { return lv("narr"); }, "narr", "[3]c", {}},
  });
  // The lookup finds what the second row above declared: a called unknown name becomes an external
  // function.
  sym_t *g = sym_lookup_sym("g", 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->data.var.sclass, EXTERN);
  EXPECT_EQ(g->data.var.linkage, EXTERNAL_LINKAGE);
  // Arrays of data memory are reached through far addresses; the non-extended program keeps
  // an array in the access bank near.
  pcodell_t *narr = lv("narr");
  const int range = vrc_extended_mode ? FAR_RANGE : NEAR_RANGE;
  // A near array is reached through an 8-bit address and a far one through a 16-bit address. The
  // opcode and both ranges, the array's and its element's, have to change together.
  EXPECT_EQ(narr->opcode, vrc_extended_mode ? I_IND24RAM16 : I_IND24RAM8);
  EXPECT_EQ(narr->type->range, range);
  EXPECT_EQ(narr->type->next->range, range);
  // One read of i has been built so far in this test, so this check must stay ahead of the later
  // one that reads i again.
  EXPECT_EQ(sym_lookup_sym("i", 0)->data.var.refcount, 1);

  // An enumeration constant is declared without a type. Both the value and the type of the
  // resulting node come from the stored constant: code CONST_U8 with 200 gives an unsigned char
  // 200.
  sym_t *e = declare("RED", nullptr, STATIC);
  e->data.var.is_enum_const = 1;
  e->data.var.enum_value.code = CONST_U8;
  e->data.var.enum_value.value.word = 200;
  pcodell_t *red = trnIdent("RED", 1, 0, L, F);
  EXPECT_EQ(shape(red), "#200");
  EXPECT_EQ(describe(red->type), "uc");

  EXPECT_EQ(trnConfirmLval(lv("i")), 1);
  // The second check reports 1101, so its output is captured; the variable above is a proper
  // lvalue.
  testing::internal::CaptureStdout();
  EXPECT_EQ(trnConfirmLval(k1()), 0);
  EXPECT_EQ(numbers(testing::internal::GetCapturedStdout()), std::vector<int>{1101});
}

// ---- Calls and arguments ---------------------------------------------------------------------

TEST_F(Expr, CallsAndArguments) {
  // Arguments nest from last to first, and the number in ARG8 or ARG16 is the width passed. An
  // argument that cannot be passed becomes ARGNOP, which keeps the chain whole. A char beyond the
  // fixed parameters stays 8 bits wide for vf unless promotion is on, but is widened for printf
  // even without it. A call without a prototype reports 2058 and still builds.
  run({
      {"prototyped call", [] { return call("fn", {"i", "c"}); }, "CALL16(&fn,ARG16(ARG8(NOP,c),i))", "i", {}},
      {"arguments converted to the parameters", [] { return call("fn", {"c", "i"}); },
       "CALL16(&fn,ARG16(ARG8(NOP,C16TO8(i)),C8TO16S(c)))", "i", {}},
      {"call without prototype", [] { return call("np", {"c"}); }, "CALL16(&np,ARG8(NOP,c))", "i", {2058}},
      {"char to a variadic callee", [] { return call("vf", {"p", "c"}); }, "CALL16(&vf,ARG16(ARG8(NOP,c),p))", "i", {}},
      {"char to a variadic callee under -Oi+", [] { return call("vf", {"p", "c"}); },
       "CALL16(&vf,ARG16(ARG16(NOP,C8TO16S(c)),p))", "i", {}, true},
      {"char to printf", [] { return call("printf", {"p", "c"}); },
       "CALL16(&printf,ARG16(ARG16(NOP,C8TO16S(c)),p))", "i", {}},
      {"too many arguments", [] { return call("fn", {"i", "c", "i"}); },
       "CALL16(&fn,ARG16(ARG8(ARGNOP(NOP,i),c),i))", "i", {1204}},
      {"call of an int", [] { return trn_call(v("i"), trnNop(L, F), L, F); }, "i", nullptr, {1202}},
      {"undeclared callee", [] { return trn_call(trnLvalueToRvalue(trnIdent("g", 1, 1, L, F), L, F), trnNop(L, F), L, F); },
       "CALL16(&g,NOP)", "i", {2058}},
      {"pointer to an int parameter", [] { return arg("p", "fn", 1, 0); }, "ARG16(-,p)", nullptr, {2054}},
      {"pointer to a float parameter", [] { return arg("p", "ff", 1, 0); }, "ARGNOP(-,p)", nullptr, {1146}},
      {"char * to a const char * parameter", [] { return arg("p", "fcc", 1, 0); }, "ARG16(-,p)", nullptr, {}},
      {"const char * to a char * parameter", [] { return arg("pcc", "fp", 1, 0); }, "ARG16(-,pcc)", nullptr, {2066}},
      {"int to a pointer parameter", [] { return arg("i", "fp", 1, 0); }, "ARG16(-,i)", nullptr, {2054}},
      {"no callee", [] { return trnArg(v("c"), nullptr, nullptr, 1, 1, L, F); }, "ARGNOP(-,c)", nullptr, {}},
  });
}

// ---- Casts, sizeof, commas -------------------------------------------------------------------

// A call of an undeclared name declares it `extern int f();` in its block. A later declaration
// of the name is held to that type; a void one agrees while every call drops the value: as a
// statement, under a cast to void, as a comma's left operand, as an arm of a dropped ?:.
TEST_F(Expr, LaterDeclarationsOfAnImplicitlyDeclaredCallee) {
  // Builds a call without arguments to a name not declared before, which declares it on the way
  // and reports 2058.
  auto undeclared = [](const char *name) {
    return trn_call(trnLvalueToRvalue(trnIdent(name, 1, 1, L, F), L, F), trnNop(L, F), L, F);
  };
  // Three later declarations to try: void and char returns, and an int return with a char
  // parameter.
  type_t *void_fn = function(void_type, 1, nullptr, 0);
  type_t *char_fn = function(char_type, 1, nullptr, 0);
  type_t *int_fn = function(int_type, 1, params({copy(char_type)}), 0);
  testing::internal::CaptureStdout();
  // Telling the translator that a value is dropped is what later allows a void declaration. The
  // following lines do this for each place a call can stand in a dropped expression, both arms of
  // a ?: included.
  trn_drop_value(undeclared("statement"));
  trn_drop_value(trnCast(undeclared("cast"), copy(void_type), L, F));
  trn_drop_value(trnCommaExpression(undeclared("comma"), v("i"), L, F));
  trn_drop_value(trnConditional(v("i"), undeclared("arms"), undeclared("arms"), L, F));
  trn_drop_value(trnCommaExpression(v("i"), undeclared("last"), L, F));
  // This call and the one in the ?: below are not dropped, so their int results count as used.
  undeclared("used");
  trnConditional(v("i"), undeclared("arm_used"), k1(), L, F);
  // Eight calls were built, since "arms" is called twice, and each reports 2058 even though the
  // name is known by its second call.
  EXPECT_EQ(numbers(testing::internal::GetCapturedStdout()), std::vector<int>(8, 2058));
  testing::internal::CaptureStdout();
  for (const char *dropped : {"statement", "cast", "comma", "arms", "last"}) {
    // A result of 0 means that the declaration agrees, 1 that it was reported as a mismatch. Void
    // is accepted for these names because their values were dropped; char clashes with the implied
    // int in any case.
    EXPECT_EQ(s_process_implicit_redeclaration(dropped, void_fn), 0) << dropped;
    EXPECT_EQ(s_process_implicit_redeclaration(dropped, char_fn), 1) << dropped;
  }
  EXPECT_EQ(s_process_implicit_redeclaration("used", void_fn), 1);
  EXPECT_EQ(s_process_implicit_redeclaration("arm_used", void_fn), 1);
  // The implied declaration has no prototype, so a later one may add parameters as long as it
  // returns int.
  EXPECT_EQ(s_process_implicit_redeclaration("used", int_fn), 0);
  // A name that was not called has no implied declaration to clash with.
  EXPECT_EQ(s_process_implicit_redeclaration("never_called", char_fn), 0);
  std::string out = testing::internal::GetCapturedStdout();
  // Seven mismatches: char for the five dropped names, and void for "used" and "arm_used".
  EXPECT_EQ(numbers(out), std::vector<int>(7, 1109)) << out;
  EXPECT_NE(out.find("type mismatch in redeclaration of 'arm_used'"), std::string::npos) << out;
  // These types were not given to a symbol, so the test still owns them and frees them.
  for (type_t *t : {void_fn, char_fn, int_fn}) type_free(t);
}

TEST_F(Expr, Casts) {
  // A cast adds a node just when the representation changes. Pointer to int keeps its 16 bits and
  // void simply retypes the operand. Constants are converted at once, so -1 as an unsigned char is
  // 255. A structure is refused and keeps its own type.
  run({
      {"(unsigned char) int", [] { return trnCast(v("i"), unsigned_char_type, L, F); }, "C16TO8(i)", "uc", {}},
      {"(long) unsigned char", [] { return trnCast(v("uc"), long_int_type, L, F); }, "C8TO32U(uc)", "l", {}},
      {"(int) pointer", [] { return trnCast(v("p"), int_type, L, F); }, "p", "i", {}},
      {"(unsigned char) -1", [] { return trnCast(k(CONST_S16, 0xffff), unsigned_char_type, L, F); }, "#255", "uc", {}},
      {"(float) int", [] { return trnCast(v("i"), float_type, L, F); }, "C16STOF(i)", "f", {}},
      {"(void) int", [] { return trnCast(v("i"), void_type, L, F); }, "i", "v", {}},
      {"(int) struct", [] { return trnCast(v("s"), int_type, L, F); }, "s", "struct", {1152}},
  });
}

TEST_F(Expr, SizeofMeasuresTheTypeBeforeConversion) {
  // The array itself measures 10 * 2 = 20 bytes, but as soon as it takes part in an expression it
  // is a two-byte pointer, even where the addition of 0 or the constant left of the comma leaves
  // no node behind.
  struct {
    const char *what;
    std::function<pcodell_t *()> operand;
    uint32_t size;
  } cases[] = {
      {"array", [] { return v("arr"); }, 20},
      {"array + 0", [] { return trnAdd(v("arr"), k0(), 1, L, F); }, 2},
      {"comma ending in the array", [] { return trnCommaExpression(v("i"), v("arr"), L, F); }, 2},
      {"constant comma ending in the array", [] { return trnCommaExpression(k1(), v("arr"), L, F); }, 2},
      {"+char under promotion is int", [] {
         // Turned on inside the operand because the loop switches promotion off before it calls
         // this. Unary plus makes an int of the char, so the size is 2.
         suppress_integer_promotion_flag = 0;
         return trnUnaryPlus(v("c"), L, F);
       }, 2},
      {"char under promotion is still char", [] {
         // The read of c is widened here too, but sizeof goes by the type before that conversion,
         // so the answer stays 1.
         suppress_integer_promotion_flag = 0;
         return v("c");
       }, 1},
      {"far pointer", [] { return v("pf"); }, 3},
      {"struct", [] { return v("s"); }, 5},
      {"cast array", [] { return trnCast(v("arr"), pointer_to(copy(char_type)), L, F); }, 2},
  };
  for (auto &c : cases) {
    // Two of the operands switch promotion on, so the default is restored before each one is
    // built.
    suppress_integer_promotion_flag = 1;
    pcodell_t *size = trnSizeofExpression(c.operand(), L, F);
    EXPECT_EQ(shape(size), "#" + std::to_string(c.size)) << c.what;
    EXPECT_EQ(describe(size->type), "us") << c.what;
  }
  // Promotion is off again by now, so c is read as a plain char and the comma has its type.
  pcodell_t *comma = trnCommaExpression(v("i"), v("c"), L, F);
  EXPECT_EQ(shape(comma), "RIGHT(i,c)");
  EXPECT_EQ(describe(comma->type), "c");
}

// A structure that a call or ?: makes takes the left operand into the kid evaluated first.
TEST_F(Expr, CommaBeforeAComputedStructure) {
  // A call evaluates its callee first and a ?: its condition, so the left operand of the comma
  // goes in there and the structure operator stays at the root. Nested commas keep their order, c
  // before i. A call that returns an int is wrapped in RIGHT like any other value, and so is a
  // structure that is already an object.
  run({
      {"struct value", [] { return trnCommaExpression(v("i"), v("s"), L, F); }, "RIGHT(i,s)", "struct", {}},
      {"struct call", [] { return trnCommaExpression(v("i"), call("fs", {}), L, F); },
       "CALLX(RIGHT(i,&fs),NOP)", "struct", {}},
      {"nested", [] { return trnCommaExpression(v("c"), trnCommaExpression(v("i"), call("fs", {}), L, F), L, F); },
       "CALLX(RIGHT(c,RIGHT(i,&fs)),NOP)", "struct", {}},
      {"struct ?:", [] { return trnCommaExpression(v("i"), trnConditional(v("c"), v("s"), v("s2"), L, F), L, F); },
       "CONDX(TST8(RIGHT(i,c)),LEFT(CONDSEP(s,RIGHT(L00001,s2)),L00000))", "struct", {}},
      {"int call", [] { return trnCommaExpression(v("c"), call("fn", {"i", "c"}), L, F); },
       "RIGHT(c,CALL16(&fn,ARG16(ARG8(NOP,c),i)))", "i", {}},
  });
}

TEST_F(Expr, SizeofATypeName) {
  struct {
    // Type codes from the outside in, so a pointer to char is D_POINTER followed by D_CHAR.
    std::vector<int> codes;
    uint32_t size;
    std::vector<int> messages;
  } cases[] = {
      {{D_LONG, D_INT}, 4, {}},
      {{D_POINTER, D_CHAR}, 2, {}},
      {{D_STRUCT}, 1, {1165}},  // an undefined tag
  };
  for (auto &c : cases) {
    typehl_t *declared = new_typehl();
    for (int code : c.codes) {
      typenodehl_t *node = new_typenodehl(code);
      // A structure node needs the name of its tag. The cast is there because the field is not
      // const; the literal must not be written to.
      if (code == D_STRUCT) node->word1.name = const_cast<char *>("Q");
      typehl_append(declared, node);
    }
    cerror_reset();
    testing::internal::CaptureStdout();
    pcodell_t *size = trn_sizeof_type(declared, L, F);
    // The undefined tag is reported, and the size is then taken as 1 so that a constant can still
    // be returned.
    EXPECT_EQ(numbers(testing::internal::GetCapturedStdout()), c.messages);
    EXPECT_EQ(shape(size), "#" + std::to_string(c.size));
    EXPECT_EQ(describe(size->type), "us");
  }
}

// The types made for a tree's nodes go with the tree, conversions made in place included, and a
// copy of the tree makes its own.
TEST_F(Expr, TreesFreeTheTypesTheyMade) {
  struct {
    const char *what;
    std::function<pcodell_t *()> build;
  } cases[] = {
      {"ps->b = s.a + c * 3", [] {
         // Combines a promoted sum, a folded-in constant and two member accesses, so types made at
         // several levels have to be released together.
         pcodell_t *sum = trnAdd(trnMemberAccess(v("s"), "a", 1, L, F), trnMul(v("c"), k(CONST_S8, 3), L, F), 1, L, F);
         return trnAssign(trnMemberAccess(v("ps"), "b", 0, L, F), sum, 1, L, F);
       }},
      {"arr[i] += c", [] { return trnAddAssign(trnIndex(v("arr"), v("i"), L, F), v("c"), L, F); }},
      {"narr[1] -= 0", [] { return trnSubAssign(trnIndex(v("narr"), k1(), L, F), k0(), L, F); }},
      {"c ? (unsigned char) i : uc", [] {
         return trnConditional(v("c"), trnCast(v("i"), unsigned_char_type, L, F), v("uc"), L, F);
       }},
      {"fn(i, c) < 2 under promotion", [] {
         // Switched on inside the build so that the conversions made by promotion are covered as
         // well; the loop turns it off for the next case.
         suppress_integer_promotion_flag = 0;
         return trnLessThan(call("fn", {"i", "c"}), k(CONST_S8, 2), L, F);
       }},
      {"!-i", [] { return trnLogicalNot(trnUnaryMinus(v("i"), L, F), L, F); }},
      {"&i == pi", [] { return trnEqual(trnReference(lv("i"), L, F), v("pi"), L, F); }},
      {"p++, sl / uc", [] {
         return trnCommaExpression(trnPostIncrement(lv("p"), L, F), trnDiv(v("sl"), v("uc"), L, F), L, F);
       }},
  };
  for (auto &c : cases) {
    suppress_integer_promotion_flag = 1;
    cerror_reset();
    // The baseline is taken after the flag and messages are reset and right before the build, so
    // that later counts cover this tree alone.
    const unsigned long before = type_tree_records();
    pcodell_t *tree = c.build();
    // Makes sure that the tree created types of its own. Without this, the final comparison could
    // pass without having tested anything.
    EXPECT_GT(type_tree_records(), before) << c.what;
    // The texts are taken while the tree still exists, since the copy is compared with them after
    // the original is gone.
    const std::string made = shape(tree), type = describe(tree->type);
    pcodell_t *copy = pcodell_copy(tree);
    pcodellFreeTree(tree);
    // The original has already been freed, so reading shape and type from the copy checks that it
    // does not lean on the types of the original.
    EXPECT_EQ(shape(copy), made) << c.what;
    EXPECT_EQ(describe(copy->type), type) << c.what;
    pcodellFreeTree(copy);
    // After both trees are gone the count must be back at the baseline; a higher one means that a
    // type outlived its tree.
    EXPECT_EQ(type_tree_records(), before) << c.what << ": " << made;
  }
}

// ---- Conversions -----------------------------------------------------------------------------

TEST_F(Expr, PointerDifferenceTypesBySize) {
  // Indexed by size - 1, one signed integer type for each size from one to four bytes. The
  // three-byte short long is what differences of far pointers use.
  const char *expected[] = {"c", "i", "sl", "l"};
  for (long size = 1; size <= 4; size++) {
    type_t *t = sGetPtrdiff_t(size);
    EXPECT_EQ(describe(t), expected[size - 1]);
    EXPECT_EQ(ll_sizeof_type(t), size);
  }
}

TEST_F(Expr, IntegerPromotionFollowsTheOption) {
  // With promotion suppressed, the general function leaves a char alone, while the one that does
  // the promotion widens it regardless of the option. An int passes through unchanged.
  suppress_integer_promotion_flag = 1;
  EXPECT_EQ(shape(trn_integer_promotion(v("c"), L, F)), "c");
  EXPECT_EQ(shape(s_do_integer_promotion(lv("c"), L, F)), "C8TO16S(c)");
  EXPECT_EQ(shape(s_do_integer_promotion(lv("i"), L, F)), "i");
  EXPECT_EQ(describe(sGetTruthType()), "c");
  suppress_integer_promotion_flag = 0;
  pcodell_t *uc = v("uc");
  // With promotion on, the read alone widens the char. Its type is then int, while orig_type keeps
  // the unsigned char that sizeof needs.
  EXPECT_EQ(shape(uc), "C8TO16U(uc)");
  EXPECT_EQ(describe(uc->type), "i");
  EXPECT_EQ(describe(uc->orig_type), "uc");
  // The type of comparison results follows the same option: char when promotion is suppressed, int
  // otherwise.
  EXPECT_EQ(describe(sGetTruthType()), "i");
}

}  // namespace
