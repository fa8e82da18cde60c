// Initializers, string literals, pragmas and interrupts: byte images of static objects with brace
// elision and bit-field packing, statements of automatic ones, string pooling, configuration
// settings and sections, interrupt records and the end-of-unit checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decl_util.h"
#include "translate/trnvzk_init.h"

namespace {

// Adds to the DeclUnit fixture a view of the block stores in the translated statements. A test
// that translates several sources calls TearDown() and SetUp() before each further one, so that
// symbols and messages of one source do not count against the next.
class Init : public DeclUnit {
 protected:
  // The bytes of each block store (I_INITX) among the statements.
  std::vector<std::string> block_stores() const {
    // The images keep statement order, so a test can match each one to the object it fills by
    // position.
    std::vector<std::string> bytes;
    for (const stmt_t *s = list; s != nullptr; s = s->next)
      if (s->tree->opcode == I_INITX) bytes.push_back(image(s->tree->data.initx.idata));
    return bytes;
  }
};

// Symbols declared in the string table's section, in master-list order.
std::vector<const sym_t *> string_table() {
  // The master list is flat: a section symbol is followed by the variables placed in it.
  // Membership is therefore worked out from the last section symbol passed, not read from the
  // variable.
  std::vector<const sym_t *> names;
  bool in_table = false;
  for (void *e = list_first(master_symbol_list); e != nullptr; e = list_next(e)) {
    // List entries are handed out as untyped pointers to the stored symbol pointer, hence the cast
    // and then the dereference.
    const sym_t *s = *static_cast<sym_t **>(e);
    // Each section symbol sets the flag afresh, so another section closes the table and a later
    // return to the table opens it again.
    if (s->type == SECTION) in_table = std::string(s->name) == ".stringtable";
    else if (in_table && s->type == VARIABLE) names.push_back(s);
  }
  return names;
}

// Images list bytes from the lowest address up, low byte first. Bit-fields fill a byte from bit 0:
// {13, 1} in widths 3 and 5 gives 13 & 7 = 5, plus 1 << 3 = 8, so 0d. In widths 2, 3 unnamed and
// 3, {1, 2} gives 1 + (2 << 5) = 0x41: the unnamed field takes bits but no value from the list.
TEST_F(Init, StaticByteImages) {
  struct {
    const char *text;
    const char *name;
    // Members without a value show up as 00 bytes. An empty string means that no image is left, as
    // when the initializer is refused outright; surplus values instead keep the bytes that fitted.
    const char *image;
    // The complete list of expected message numbers, in order; an empty list demands that nothing
    // at all is reported.
    std::vector<int> messages;
  } cases[] = {
      {"int x = 0x1234;", "x", "34 12", {}},
      {"long x = -2;", "x", "fe ff ff ff", {}},
      {"float x = 1.0;", "x", "00 00 80 3f", {}},
      {"short long x = 1;", "x", "01 00 00", {}},
      {"char x = {7};", "x", "07", {}},
      {"char a[5] = \"abc\";", "a", "61 62 63 00 00", {}},
      {"char a[3] = \"abc\";", "a", "61 62 63", {2073}},
      {"char a[] = { \"ab\" };", "a", "61 62 00", {}},
      {"struct { int a; char b; } s = {1};", "s", "01 00 00", {}},
      {"struct { unsigned f:3; unsigned g:5; } s = {13, 1};", "s", "0d", {}},
      {"struct { unsigned f:3; unsigned g:5; } s = {13, 0};", "s", "05", {}},
      {"struct { unsigned a:2; unsigned :3; unsigned b:3; char c; } s = {1, 2};", "s", "41 00", {}},
      {"struct { char c; unsigned a:4; unsigned b:4; unsigned d:1; } s = {1, 2};", "s",
       "01 02 00", {}},
      // A zero-width field takes no byte, at bit 0 or within a byte; an unnamed 8-bit one does.
      {"struct { char a; unsigned :0; char b; } s = {1, 2};", "s", "01 02", {}},
      {"struct { char a, b; unsigned :0; } s = {1};", "s", "01 00", {}},
      {"struct { unsigned :0; unsigned a:5; unsigned :0; int w; unsigned :0; } s = {3, 4};", "s",
       "03 04 00", {}},
      {"struct { unsigned :0; unsigned a:5; unsigned :0; int w; unsigned :0; } s = {3};", "s",
       "03 00 00", {}},
      {"struct { char a; unsigned :3; unsigned b:4; unsigned :8; char c; } s = {1, 5, 9};", "s",
       "01 28 00 09", {}},
      // Brace elision through nested aggregates.
      {"struct { char a[2]; int b; } s = { 1, 2, 3 };", "s", "01 02 03 00", {}},
      {"int m[2][2] = { 1, 2, 3 };", "m", "01 00 02 00 03 00 00 00", {}},
      {"int m[2][2] = { {1}, {2, 3} };", "m", "01 00 00 00 02 00 03 00", {}},
      {"struct p { char x, y; } v[] = { {1, 2}, 3, 4, {5} };", "v", "01 02 03 04 05 00", {}},
      {"union { char c; long l; } u = {7};", "u", "07 00 00 00", {}},
      {"enum e { A, B }; struct { enum e k; char c; } s = { B, 2 };", "s", "01 02", {}},
      // Addresses: the symbol, the offset and the byte of the address.
      {"char arr[5]; char *p = &arr[2];", "p", "@arr+2.0 @arr+2.1", {}},
      {"rom far char arr[5]; rom far char *p = &arr[2];", "p", "@arr+2.0 @arr+2.1 @arr+2.2", {}},
      {"int arr[4]; int *p = arr + 1;", "p", "@arr+2.0 @arr+2.1", {}},
      {"struct { char a; int b; } s; int *p = &s.b;", "p", "@s+1.0 @s+1.1", {}},
      {"int i; long l = (long)&i;", "l", "@i+0.0 @i+0.1 00 00", {}},
      // Refused initializers.
      {"char x = {1, 2};", "x", "01", {1218}},
      {"int a[2] = {1, 2, 3};", "a", "01 00 02 00", {1218}},
      {"struct { int a; } s = 1;", "s", "", {1213}},
      {"int a[2] = 1;", "a", "", {1213}},
      {"int i; int y = i;", "y", "", {1214}},
      {"int w[2] = \"ab\";", "w", "", {1216}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    translate(c.text);
    // The guard keeps a missing symbol from being dereferenced; the messages are compared either
    // way.
    if (sym_t *s = find(c.name)) { EXPECT_EQ(image(s->data.var.init), c.image); }
    EXPECT_EQ(messages(), c.messages) << out;
  }
}

// A static image keeps bytes of value in a row as one run; an address breaks it.
TEST_F(Init, ByteValuesInARowAreOneRun) {
  // The cases mix the sources a run can come from. In t the fourth element has no value, yet its
  // zeros join the run of the three given. In b the two bit-fields make one byte, 5 + (9 << 3) =
  // 77 = 0x4d, and c follows in the same run.
  translate("char s[] = \"ab\"; int t[4] = {1, -2, 0x303}; char *p[2] = {s, 0};\n"
            "struct B { unsigned a : 3; unsigned b : 4; char c; } b = {5, 9, 7};");
  struct {
    const char *name;
    const char *image;
    int items;
  } cases[] = {
      {"s", "61 62 00", 1},
      {"t", "01 00 fe ff 03 03 00 00", 1},
      {"p", "@s+0.0 @s+0.1 00 00", 3},
      {"b", "4d 07", 1},
  };
  for (const auto &c : cases) {
    const idata_t *init = find(c.name)->data.var.init;
    EXPECT_EQ(image(init), c.image) << c.name;
    int items = 0;
    // Counts list nodes, not bytes: p has four bytes in three nodes, one for each of the two
    // address bytes and one for the pair of zeros.
    for (const idata_t *i = init; i != nullptr; i = i->next) ++items;
    EXPECT_EQ(items, c.items) << c.name;
  }
  EXPECT_TRUE(messages().empty()) << out;
}

TEST_F(Init, UnsizedArraysTakeTheirCountFromTheInitializer) {
  // Three ways to reach a count: the literal's 3 characters and its terminator make 4, the three
  // values of b make 3, and for c the three values spread over rows of two make 2 rows, the last
  // one filled up with 00.
  translate("char a[] = \"abc\"; int b[] = {1, 2, 3}; char c[][2] = { 1, 2, 3 };");
  EXPECT_EQ(find("a")->data.var.type->data.array.count, 4);
  EXPECT_EQ(image(find("a")->data.var.init), "61 62 63 00");
  EXPECT_EQ(find("b")->data.var.type->data.array.count, 3);
  EXPECT_EQ(find("c")->data.var.type->data.array.count, 2);
  EXPECT_EQ(image(find("c")->data.var.init), "01 02 03 00");
  EXPECT_TRUE(messages().empty()) << out;
}

TEST_F(Init, PlacementAndDefinitionMarks) {
  translate("int a = 1; int b; static char c; extern int d; rom char e = 1; overlay int o;");
  // Returns "-" both for an unknown symbol and for one without a section name, so the result can
  // be compared as a string without a null check at each use.
  auto section = [this](const char *name) {
    const sym_t *s = find(name);
    return s != nullptr && s->data.var.section_name != nullptr ? std::string(s->data.var.section_name)
                                                               : std::string("-");
  };
  EXPECT_EQ(section("a"), ".idata_t.o");
  EXPECT_EQ(section("b"), ".udata_t.o");
  EXPECT_EQ(section("c"), ".udata_t.o");
  EXPECT_EQ(section("d"), "-");
  EXPECT_EQ(section("e"), "-");  // program memory is placed elsewhere
  EXPECT_EQ(section("o"), ".udata_t.o");
  // Overlay data outside a function: the non-extended program makes it static.
  EXPECT_EQ(find("o")->data.var.sclass, vrc_extended_mode ? 0 : STATIC);
  // The mask leaves out the other flag bits. An initializer makes a definition, a plain
  // declaration a tentative one, and extern without an initializer sets neither mark.
  EXPECT_EQ(find("a")->data.var.flags & (SYM_INITIALIZED | SYM_TENTATIVE), SYM_INITIALIZED);
  EXPECT_EQ(find("b")->data.var.flags & (SYM_INITIALIZED | SYM_TENTATIVE), SYM_TENTATIVE);
  EXPECT_EQ(find("d")->data.var.flags & (SYM_INITIALIZED | SYM_TENTATIVE), 0);
  // The single message comes from the overlay declaration; its number depends on the mode, as does
  // the storage class checked above.
  EXPECT_EQ(messages(), (std::vector<int>{vrc_extended_mode ? 1304 : 1155})) << out;
}

TEST_F(Init, SectionPragmasSelectWhereDataGoes) {
  translate("#pragma udata mine\nint z;\n#pragma idata\nint y = 1;\n");
  EXPECT_EQ(std::string(find("z")->data.var.section_name), "mine");
  EXPECT_EQ(std::string(find("y")->data.var.section_name), ".idata_t.o");
  EXPECT_EQ(statements(), "SECTION NOP SECTION NOP");
  EXPECT_EQ(list->tree->data.section.scn->type, UDATA_SECTION);
}

TEST_F(Init, AutomaticObjectsBecomeStatements) {
  // Assignments for the values given, then one block store of zeros for the rest.
  translate("void f(void) { char a[10] = {1, 2}; struct { char x; int y; char z; } s = {3}; "
            "int i = 4; static int k = 5; }");
  EXPECT_EQ(statements(),
            "NOP BFUNCT NOP NOP MOV8 MOV8 INITX NOP MOV8 INITX NOP MOV16 NOP LABEL EFUNCT");
  EXPECT_EQ(block_stores(), (std::vector<std::string>{"00 00 00 00 00 00 00 00", "00 00 00"}));
  EXPECT_TRUE(messages().empty()) << out;
}

TEST_F(Init, AutomaticStringAndBitFields) {
  translate("void f(void) { char s[4] = \"hi\"; struct { unsigned a:1; unsigned b:2; int c; } t = {1}; }");
  // The string table is opened once there are strings, used or not.
  EXPECT_EQ(statements(), "NOP BFUNCT NOP NOP INITX NOP MOV8 MOV8 INITX LABEL EFUNCT SECTION");
  // The string arrives as one block that already includes the terminator and the padding up to 4
  // bytes. In t the byte shared by a and b is left to the MOV8 statements, so the zeros cover just
  // the 2 bytes of c.
  EXPECT_EQ(block_stores(), (std::vector<std::string>{"68 69 00 00", "00 00"}));
  // The literal went into the array: it needs no storage of its own.
  EXPECT_TRUE(string_table().empty());
}

TEST_F(Init, AutomaticUnnamedFields) {
  // Zero-width fields are not counted in the zeros; an unnamed byte before the first named
  // member left over does not stop the clearing.
  translate("void f(void) { struct { char a, b; unsigned :0; } t = {1}; "
            "struct { char a; unsigned :0; unsigned :8; char c; unsigned :0; } u = {2}; }");
  EXPECT_EQ(statements(), "NOP BFUNCT NOP NOP MOV8 INITX NOP MOV8 INITX LABEL EFUNCT");
  EXPECT_EQ(block_stores(), (std::vector<std::string>{"00", "00"}));
  EXPECT_TRUE(messages().empty()) << out;
}

TEST_F(Init, AutomaticUnionsStoreThroughTheFirstMember) {
  // The store has the first member's width, whatever the union's size.
  translate("void f(void) { union { unsigned char c; int *p; } u = {0xB9}; "
            "union { int i; long l; } w = {0x1234}; union { long l; char c; } x = {5}; }");
  std::vector<std::string> stores;
  for (const stmt_t *s = list; s != nullptr; s = s->next) {
    const pcodell_t *t = s->tree;
    // Relies on the move opcodes standing together between I_MOV8 and I_MOVX. Skipping two
    // characters drops the prefix of each opcode name, and the left operand tells the width of the
    // access through the address.
    if (t->opcode >= I_MOV8 && t->opcode <= I_MOVX)
      stores.push_back(std::string(pcodell_get_opcode_name(t->opcode) + 2) + " " +
                       (pcodell_get_opcode_name(t->left->opcode) + 2));
  }
  // In the first union the pointer is wider than the char, and in the second the long is wider
  // than the int, yet the stores stay at 8 and 16 bits.
  EXPECT_EQ(stores, (std::vector<std::string>{"MOV8 IND8RAM16", "MOV16 IND16RAM16", "MOV32 IND32RAM16"}));
  EXPECT_TRUE(messages().empty()) << out;
}

TEST_F(Init, StringPooling) {
  const char *text = "char *p = \"hi\"; char *q = \"hi\"; rom char *r = \"ho\"; char a[] = \"hu\";";
  for (int merge : {1, 0}) {
    SCOPED_TRACE(merge);
    TearDown();
    SetUp();
    // Has to be set before translate(), since the pooling it controls is done for the strings met
    // there.
    merge_duplicate_strings_flag = merge;
    translate(text);
    const idata_t *p = find("p")->data.var.init;
    const idata_t *q = find("q")->data.var.init;
    ASSERT_TRUE(p != nullptr && q != nullptr);
    // Pooled literals share one symbol, so identity of the symbols, not equality of their bytes,
    // is what tells the two settings apart.
    EXPECT_EQ(p->data.address.sym == q->data.address.sym, merge == 1);
    // With merging the two "hi" literals count once beside "ho", giving 2; without it each has its
    // own entry, giving 3.
    EXPECT_EQ(string_table().size(), merge ? 2u : 3u);  // "hu" lives in the array only
    // The length is that of the printed image: three bytes are three hex pairs and two blanks, 8
    // characters.
    for (const sym_t *str : string_table())
      EXPECT_EQ(image(str->data.var.init).size(), 8u) << str->name;  // 2 bytes and the 0
    EXPECT_EQ(image(p->data.address.sym->data.var.init), "68 69 00");
    EXPECT_TRUE(messages().empty()) << out;
  }
}

TEST_F(Init, ConfigurationPragmas) {
  translate("#pragma config WDT = ON, WDTPS = 128\n");
  config_byte_t *byte = nullptr;
  ASSERT_NE(pragma_config_find_setting("WDT", &byte), nullptr);
  EXPECT_EQ(byte->value, 0x0f);
  EXPECT_EQ(byte->set_mask, 0x1f);
  EXPECT_TRUE(messages().empty()) << out;

  // The setting written last wins; the earlier one is refused.
  TearDown();
  SetUp();
  translate("#pragma config WDT = ON, WDT = OFF\n#pragma config WDTPS = 2\n#pragma config WDTPS = 4\n");
  ASSERT_NE(pragma_config_find_setting("WDT", &byte), nullptr);
  // Compares just the five bits that the two settings cover, as seen in the set mask above; the
  // rest of the byte is not part of this check.
  EXPECT_EQ(byte->value & 0x1f, 0x02);
  EXPECT_EQ(messages(), (std::vector<int>{1223, 1223})) << out;
  EXPECT_NE(out.find("'WDT' has already"), std::string::npos);
  EXPECT_NE(out.find("'WDTPS' has already"), std::string::npos);

  TearDown();
  SetUp();
  translate("void f(void) {\n#pragma config WDT = ON\n}\n#pragma config wdt = ON\n"
            "#pragma config WDT = on\n");
  ASSERT_NE(pragma_config_find_setting("WDT", &byte), nullptr);
  EXPECT_EQ(byte->set_mask, 0);
  EXPECT_EQ(messages(), (std::vector<int>{1224, 1225, 1222})) << out;

  // Without a named device no setting reaches translation.
  TearDown();
  SetUp();
  generic_processor_flag = 1;
  translate("#pragma config WDT = ON\nint x;\n");
  ASSERT_NE(pragma_config_find_setting("WDT", &byte), nullptr);
  EXPECT_EQ(byte->set_mask, 0);
  EXPECT_EQ(messages(), (std::vector<int>{1227})) << out;
}

TEST_F(Init, ConfigurationSections) {
  translate("#pragma config WDTPS = 128\n#pragma config OSC = HS\n");
  // The sections are produced by this separate step, which needs the settings gathered by
  // translate() first.
  generate_config();
  std::vector<std::string> entries;
  for (void *e = list_first(master_symbol_list); e != nullptr; e = list_next(e)) {
    const sym_t *s = *static_cast<sym_t **>(e);
    // rfind with position 0 can match at the start alone, so it serves as a prefix test.
    if (s->type == SECTION && std::string(s->name).rfind(".config_", 0) == 0)
      entries.push_back(s->name + std::string(s->data.section.scn->attr & ABSOLUTE_ATTR ? " abs" : ""));
    if (s->type == VARIABLE && std::string(s->name).rfind("__config_", 0) == 0)
      entries.push_back(s->name + std::string(" ") + image(s->data.var.init));
  }
  config_byte_t *osc = nullptr, *wdt = nullptr;
  ASSERT_NE(pragma_config_find_setting("OSC", &osc), nullptr);
  ASSERT_NE(pragma_config_find_setting("WDTPS", &wdt), nullptr);
  // Addresses and values are taken from the device's table instead of being fixed here. The
  // section name carries the byte's address in hex, while the variable's number just counts the
  // bytes written.
  char expected[4][64];
  std::snprintf(expected[0], 64, ".config_%x_t.o abs", osc->address);
  std::snprintf(expected[1], 64, "__config_0 %02x", osc->value);
  std::snprintf(expected[2], 64, ".config_%x_t.o abs", wdt->address);
  std::snprintf(expected[3], 64, "__config_1 %02x", wdt->value);
  EXPECT_EQ(entries, (std::vector<std::string>(expected, expected + 4)));
  ASSERT_LT(osc->address, wdt->address);
  // The romdata section selected before is selected again.
  const sym_t *last = *static_cast<sym_t **>(list_last(master_symbol_list));
  EXPECT_EQ(std::string(last->name), ".romdata_t.o");
  EXPECT_TRUE(messages().empty()) << out;
}

TEST_F(Init, ConfigurationAndTheObsoleteMacro) {
  translate("char _configuration;\n#pragma config WDT = ON\n");
  generate_config();
  EXPECT_EQ(messages(), (std::vector<int>{1226})) << out;
  EXPECT_NE(out.find("t.c:1:"), std::string::npos) << out;
  // The conflict also suppresses the output: no configuration section may be in the list.
  for (void *e = list_first(master_symbol_list); e != nullptr; e = list_next(e))
    EXPECT_NE(std::string((*static_cast<sym_t **>(e))->name).rfind(".config_", 0), 0u);

  // Without a pragma the macro's symbol is harmless.
  TearDown();
  SetUp();
  translate("char _configuration;\n");
  generate_config();
  EXPECT_TRUE(messages().empty()) << out;
}

TEST_F(Init, InterruptRecords) {
  translate("int a; long b;\n#pragma interrupt isr save = a, section(\"data\"), b\n"
            "void isr(void) { }\n#pragma interruptlow low lowtmp\nvoid low(void) { }\n");
  const interrupt_info_t *info = find("isr")->data.var.interrupt;
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->tmp_section, "isr_tmp");
  EXPECT_EQ(info->fast, 1);
  std::string saves;
  for (const save_item_t *s = info->save_list; s != nullptr; s = s->next) {
    saves += std::string(s->sym->name) + ":" + std::to_string(s->kind) + ":" +
             std::to_string(s->size) + " ";
    // The list is linked both ways, so each back link is checked along with the forward walk.
    if (s->next != nullptr) { EXPECT_EQ(s->next->prev, s); }
  }
  EXPECT_EQ(saves, "a:0:2 .data:1:0 b:0:4 ");
  const interrupt_info_t *low = find("low")->data.var.interrupt;
  ASSERT_NE(low, nullptr);
  EXPECT_STREQ(low->tmp_section, "lowtmp");
  EXPECT_EQ(low->fast, 0);
  EXPECT_TRUE(messages().empty()) << out;
}

TEST_F(Init, InterruptPragmaMessages) {
  struct {
    const char *text;
    std::vector<int> messages;
  } cases[] = {
      {"#pragma interrupt nowhere\n", {1211}},
      {"#pragma interrupt isr save = ghost\nvoid isr(void) { }\n", {1210}},
      {"int v;\n#pragma interrupt v\n", {1106}},
      {"int g(void);\n#pragma interrupt g\nint g(void) { }\n", {1108}},
      {"void h(int);\n#pragma interrupt h\n", {1107}},
      {"void f(void) {\n#pragma interrupt f\n}\n", {1208}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    translate(c.text);
    EXPECT_EQ(messages(), c.messages) << out;
  }
  // A name declared nowhere becomes a function without parameters returning void.
  TearDown();
  SetUp();
  translate("#pragma interrupt later\nvoid later(void) { }\n");
  EXPECT_TRUE(messages().empty()) << out;
  EXPECT_NE(find("later")->data.var.interrupt, nullptr);
}

TEST_F(Init, StaticFunctionChecks) {
  // Covers the combinations of defined and used: s1 is declared twice but neither defined nor
  // used, s2 is defined but unused, s3 is used but not defined, and s4 is both. Taking the address
  // in an initializer is the use here.
  translate("static void s1(void); static void s1(void);\nstatic void s2(void) { }\n"
            "static void s3(void); void (*fp)(void) = s3;\nstatic void s4(void) { }\n"
            "void (*fq)(void) = s4;\n");
  EXPECT_EQ(messages(), (std::vector<int>{1212, 2065, 2064, 2064})) << out;
}

}  // namespace
