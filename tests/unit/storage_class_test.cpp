// Local storage classes of the non-extended program: the default class of locals and
// parameters, static parameters and their aliases, the frame offsets and limits, and data in
// the access bank by default.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decl_util.h"
#include "support/list.h"
#include "support/mode.h"

namespace {

// The tests change compiler defaults that are globals, so both are saved on the way in and put
// back on the way out; a default left changed would alter the tests that follow.
class StorageClass : public DeclUnit {
 protected:
  int saved_class = 0, saved_ram_range = 0;

  void SetUp() override {
    if (vrc_extended_mode) GTEST_SKIP() << "the extended program keeps every local on its stack";
    DeclUnit::SetUp();
    saved_class = default_local_storage_class;
    saved_ram_range = trnGetDefaultRange(RAM_LOC);
  }
  void TearDown() override {
    // GoogleTest still calls TearDown after a skip in SetUp, and that skip returns before the base
    // set-up and the saves. Without the same early return, the initial zeros would be written back
    // as defaults.
    if (vrc_extended_mode) return;
    default_local_storage_class = saved_class;
    set_default_range(RAM_LOC, saved_ram_range);
    DeclUnit::TearDown();
  }
  // Translates text afresh with the default class of locals.
  void translate_with(int sclass, const std::string &text) {
    // The old default goes back before SetUp saves again, so the class chosen for one case is not
    // saved as the original. The new default is set after SetUp for the same reason.
    TearDown();
    SetUp();
    default_local_storage_class = sclass;
    translate(text);
  }

  // The last variable of that name declared anywhere in the unit (closed scopes included).
  static sym_t *declared(const char *name) {
    sym_t *found = nullptr;
    for (void *e = list_first(master_symbol_list); e != nullptr; e = list_next(e)) {
      sym_t *s = *static_cast<sym_t **>(e);
      if (s->type == VARIABLE && std::strcmp(s->name, name) == 0) found = s;
    }
    if (found == nullptr) found = sym_lookup_sym(name, 0);
    // EXPECT is used because ASSERT cannot compile in a function that returns a value. The caller
    // gets nullptr back after the failure is recorded.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
};

// Each row's whole message list must match in number and order, so {} demands silence. Without a
// name the class goes unchecked and the 0 is filler. "__f:0" is the alias of f's first parameter
// and "__g:1" that of g's second; it is EXTERN after a prototype and STATIC once the function is
// defined.
TEST_F(StorageClass, ClassesAndTheirMessages) {
  const struct {
    int default_class;
    const char *text;
    const char *name;  // a symbol whose class is checked, or nullptr
    int sclass;
    std::vector<int> messages;
  } cases[] = {
      {AUTO, "overlay void f(void);", nullptr, 0, {1506}},
      {AUTO, "void f(extern int p);", nullptr, 0, {1509}},
      {AUTO, "void f(void) { overlay near char x; }", nullptr, 0, {1507}},
      {AUTO, "void f(rom char p);", nullptr, 0, {1173}},
      {AUTO, "void f(void) { rom char c; }", nullptr, 0, {1174}},
      {AUTO, "void f(void) { static rom char c; }", "c", STATIC, {}},
      {AUTO, "ram void f(void);", nullptr, 0, {1163}},
      {STATIC, "void f(char a) { }\nvoid f(char a) { }", "__f:0", STATIC, {1504}},
      {AUTO, "void (*p)(static char);", nullptr, 0, {1175}},
      {STATIC, "void (*p)(char);", nullptr, 0, {1175}},
      {AUTO, "void f(overlay char p);", "__f:0", EXTERN, {2071}},
      {AUTO, "void f(void) { static void g(void); }", nullptr, 0, {2072}},
      {AUTO, "auto int g;", "g", 0, {2072}},
      {AUTO, "overlay int g;", "g", STATIC, {1155}},
      // The defaults: an overlay default makes parameters static without a word.
      {STATIC, "void f(char p) { }", "__f:0", STATIC, {}},
      {OVERLAY, "void f(char p) { }", "__f:0", STATIC, {}},
      {OVERLAY, "void f(overlay char p) { }", "__f:0", STATIC, {2071}},
      {AUTO, "void f(void) { char x; }", "x", AUTO, {}},
      {STATIC, "void f(void) { char x; }", "x", STATIC, {}},
      {OVERLAY, "void f(void) { char x; }", "x", OVERLAY, {}},
      // The module that defines the function allocates the alias.
      {STATIC, "void g(char a);", "__g:0", EXTERN, {}},
      {STATIC, "void g(char a);\nvoid g(char a) { }", "__g:0", STATIC, {}},
      {AUTO, "void g(int a, static long b);", "__g:1", EXTERN, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.default_class) + ": " + c.text);
    translate_with(c.default_class, c.text);
    if (c.name != nullptr)
      if (sym_t *s = declared(c.name)) { EXPECT_EQ(s->data.var.sclass, c.sclass); }
    EXPECT_EQ(messages(), c.messages) << out;
  }
}

TEST_F(StorageClass, AliasesOfStaticParameters) {
  translate_with(AUTO, "#pragma udata other\nvoid f(char a, static int b);\n#pragma udata\n"
                       "void f(char a, static int b) { }\n");
  // The number in the alias name is the parameter's position: a is automatic and gets none, yet b
  // is still number 1. The plain lookup is used because declared() would report this expected
  // absence as a failure.
  EXPECT_EQ(sym_lookup_sym("__f:0", 0), nullptr);
  sym_t *alias = declared("__f:1");
  ASSERT_NE(alias, nullptr);
  EXPECT_TRUE(alias->data.var.is_alias);
  EXPECT_EQ(alias->data.var.linkage, EXTERNAL_LINKAGE);
  EXPECT_EQ(ll_sizeof_type(alias->data.var.type), 2);
  // The definition's parameter and the function type's record hold the one alias.
  EXPECT_EQ(declared("b")->data.var.alias, alias);
  const param_t *p = declared("f")->data.var.type->data.func.params;
  ASSERT_TRUE(p != nullptr && p->next != nullptr);
  EXPECT_EQ(p->sclass, AUTO);
  EXPECT_EQ(p->alias, nullptr);
  EXPECT_EQ(p->next->sclass, STATIC);
  EXPECT_EQ(p->next->alias, alias);
  EXPECT_TRUE(messages().empty()) << out;
}

// An explicit static or auto wins over the overlay default. The automatic a lands at offset 0
// because neither x nor s takes room in the frame.
TEST_F(StorageClass, LocalsOfEachDefaultAndTheOverlayRecord) {
  translate_with(OVERLAY, "void f(void) { char x; static char s; auto char a; }");
  EXPECT_EQ(std::string(declared("x")->data.var.section_name), std::string("t.o:f"));
  EXPECT_EQ(std::string(declared("s")->data.var.section_name), ".udata_t.o");
  EXPECT_EQ(declared("a")->data.var.offset, 0);
  EXPECT_TRUE(declared("f")->data.var.act_rec);
  translate_with(STATIC, "void f(void) { char x; }");
  EXPECT_EQ(std::string(declared("x")->data.var.section_name), ".udata_t.o");
  EXPECT_FALSE(declared("f")->data.var.act_rec);
}

TEST_F(StorageClass, FrameOffsetsAndLimits) {
  translate_with(AUTO, "void f(char a, int b) { char x; long y; int z; }");
  // The parameter a takes 1 byte, and b adds 2 to reach -(3 + fp). Locals are packed without
  // padding: x at 0, the 4-byte y at 1, z at 5.
  const int fp = ll_get_frame_pointer_size();
  // Parameters below the saved frame pointer, the first deepest; locals from 0 upward.
  EXPECT_EQ(declared("a")->data.var.offset, -(1 + fp));
  EXPECT_EQ(declared("b")->data.var.offset, -(3 + fp));
  EXPECT_EQ(declared("x")->data.var.offset, 0);
  EXPECT_EQ(declared("y")->data.var.offset, 1);
  EXPECT_EQ(declared("z")->data.var.offset, 5);

  // Locals and parameters have 120 bytes each: 100 + 20 fits and one more char brings 1300, while
  // two 60-byte structs fit and one more char brings 1301. The third row fills both, which shows
  // that the sums are separate. The static parameter of 121 bytes is not counted.
  const struct {
    const char *text;
    std::vector<int> messages;
  } limits[] = {
      {"void f(void) { char a[120]; }", {}},
      {"void f(void) { char a[100]; char b[20]; char c; }", {1300}},
      {"struct s { char b[60]; };\nvoid f(struct s p, struct s q) { char l[120]; }", {}},
      {"struct s { char b[60]; };\nvoid f(struct s p, struct s q, char r) { }", {1301}},
      // A prototype's parameters take no frame.
      {"struct s { char b[60]; };\nvoid f(struct s p, struct s q, char r);", {}},
      {"struct s { char b[121]; };\nvoid f(static struct s p) { }", {}},
  };
  for (const auto &c : limits) {
    SCOPED_TRACE(c.text);
    translate_with(AUTO, c.text);
    EXPECT_EQ(messages(), c.messages) << out;
  }
}

TEST_F(StorageClass, AccessBankByDefault) {
  TearDown();
  SetUp();
  // Set after SetUp, so that TearDown restores the earlier range, and before translate, whose
  // unqualified declarations take it. An explicit far still wins, as for d.
  set_default_range(RAM_LOC, NEAR_RANGE);
  translate("char c;\nchar *p;\nrom char r;\nfar char d;\n");
  EXPECT_EQ(declared("c")->data.var.type->range, NEAR_RANGE);
  EXPECT_EQ(declared("d")->data.var.type->range, FAR_RANGE);
  const type_t *p = declared("p")->data.var.type;
  EXPECT_EQ(p->range, NEAR_RANGE);
  EXPECT_EQ(p->next->range, NEAR_RANGE);
  EXPECT_EQ(declared("r")->data.var.type->location, ROM_LOC);
  // The default data sections lie in the access bank, the others do not.
  std::string access;
  // The names are joined in list order, so the comparison checks the order of the sections as well
  // as which ones have the attribute.
  for (void *e = list_first(section_set); e != nullptr; e = list_next(e)) {
    const section_t *s = static_cast<const section_t *>(e);
    if (s->attr & ACCESS_ATTR) access += std::string(s->name) + " ";
  }
  EXPECT_EQ(access, ".udata_t.o .idata_t.o ");
  EXPECT_TRUE(messages().empty()) << out;
}

}  // namespace
