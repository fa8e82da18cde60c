/*
 * Tests the compiler's symbol table: sections, nested scopes of names, tags and labels, made-up
 * symbols, the master list and call records. The table, types and error state are global to the
 * process, so the fixture begins a new module over an empty prog.c in a scratch directory for each
 * test. The tests build symbols with small helpers, declare or enter them, then compare pointers,
 * counts, a printed dump or captured message numbers. Scopes must be opened and closed as nested
 * pairs, a function around its blocks. Calls out of order end the process, so those run as death
 * tests. Some expectations depend on vrc_extended_mode.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "driver/main.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/cerror.h"
#include "support/list.h"
#include "support/mode.h"
#include "support/platform.h"
#include "support/state.h"
#include "translate/ptrans.h"
#include "translate/trnlayer.h"

namespace {

// The diagnostic numbers in captured console output, as "[1050][1054]".
std::string numbers_in(const std::string &out) {
  // Six characters are taken from each bracket on, which fits four-digit numbers exactly, as in
  // "[1050]". A shorter number would bring along the text after it.
  std::string numbers;
  for (size_t p = out.find('['); p != std::string::npos; p = out.find('[', p + 1))
    numbers += out.substr(p, 6);
  return numbers;
}

std::string dump() {
  testing::internal::CaptureStdout();
  sym_dump_symtbl();
  return testing::internal::GetCapturedStdout();
}

// Copies a heap string returned by the symbol table and frees it, so a check fits in one
// expression. The pointer must not be null, since std::string can't be built from null.
std::string take(char *heap) {
  std::string s = heap;
  std::free(heap);
  return s;
}

type_t *basic(int base, int location, int range) {
  type_t *t = type_create();
  t->type = BASIC_TYPE;
  t->data.basic.base = base;
  t->location = location;
  t->range = range;
  return t;
}

sym_t *variable(const char *name, int sclass = 0) {
  return sym_create_symbol(name, basic(BT_INT, RAM_LOC, FAR_RANGE), EXTERNAL_LINKAGE, sclass);
}

class SymbolTable : public ::testing::Test {
 protected:
  std::filesystem::path old_cwd, dir;
  int saved_rom_range = 0;  // a test may change the memory model's default

  void SetUp() override {
    old_cwd = std::filesystem::current_path();
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/vrc-symtbl-XXXXXX";
    dir = mkdtemp(tmpl);
    std::ofstream(dir / "prog.c") << "";
    std::filesystem::current_path(dir);
    cerror_reset();
    saved_rom_range = get_default_rom_range();
    start("out/prog.o");
    char_type = basic(BT_CHAR, NO_LOC, NO_RANGE);
    char_type->is_signed = 1;
  }

  void TearDown() override {
    // The symbols go before the char type and the compiler state, the reverse of the order in
    // which SetUp made them.
    sym_reset();
    type_free(char_type);
    char_type = nullptr;
    set_default_rom_range(saved_rom_range);
    _uninitialize_compiler();
    cerror_reset();
    // Leave the scratch directory before deleting it, so the process doesn't keep a working
    // directory that is gone.
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
  }

  // A fresh run whose object file has the given name.
  void start(const std::string &object) {
    // The list of dependent files tells whether a run is still initialised, so a test may call
    // this again after SetUp did. The reset comes first because a second sym_begin_module in the
    // same run is an internal error. A failed ASSERT leaves only this method: the caller goes on,
    // without a module.
    sym_reset();
    if (dependent_file_list) _uninitialize_compiler();
    ASSERT_EQ(_initialize_compiler("prog.c", nullptr, object.c_str(), vrc_extended_mode ? 233 : 179),
              0);
    sym_begin_module();
  }
};

TEST_F(SymbolTable, DefaultSectionsAreNamedAfterTheObjectFile) {
  std::string long_name(300, 'n');
  // Default section names use what follows the last slash of the object path, so "out/prog.o"
  // gives ".udata_prog.o".
  struct { std::string object, file; } cases[] = {
      {"out/prog.o", "prog.o"},
      {"c:\\obj\\p.o", "c:\\obj\\p.o"},  // a backslash is part of the name
      {"x.obj", "x.obj"},
      {"deep/" + long_name + ".o", long_name + ".o"},  // no length limit
  };
  for (const auto &c : cases) {
    start(c.object);
    const std::string &f = c.file;
    EXPECT_EQ(dump(), ".section: .udata_" + f + "\n.section: .idata_" + f + "\n.section: .romdata_" +
                          f + "\n.section: .code_" + f + "\n")
        << c.object;
    EXPECT_EQ(std::string(sym_get_default_code_section()->name), ".code_" + f);
    EXPECT_EQ(std::string(sym_get_current_romdata_scn()->name), ".romdata_" + f);
    EXPECT_EQ(take(sym_get_current_udata_scn_name()), ".udata_" + f);
    EXPECT_EQ(take(sym_get_current_idata_scn_name()), ".idata_" + f);
    // This name keeps the whole object path instead: "out/prog.o:f".
    EXPECT_EQ(take(sym_make_act_rec_scn_name("f")), c.object + ":f");
  }
}

struct selection {
  int type;
  const char *name;
  int share, overlay, access, absolute;
  long address;
  sym_t *enter() const {
    return sym_enter_section(type, name, share, overlay, access, absolute, address);
  }
};

TEST_F(SymbolTable, ReselectingASectionChecksItsAttributesAndKeepsTheFirst) {
  const int U = UDATA_SECTION, C = CODE_SECTION;
  // Each kind of mismatch has its own number, and several in one call come out in the order of the
  // last row. 1050 covers both the absolute flag and the address: in that row both selections are
  // absolute and only 0x200 against 0 differs. The count of added entries follows the section that
  // already exists, not the type asked for: code "c" reselected as udata adds none, while udata
  // "s" reselected as code adds one.
  struct {
    selection first, second;
    const char *messages;
    int added;  // SECTION entries added by the second selection
  } cases[] = {
      {{U, "s", 0, 0, 0, 0, 0}, {U, "s", 0, 0, 0, 0, 0}, "", 1},
      {{C, "c", 0, 0, 0, 0, 0}, {C, "c", 0, 0, 0, 0, 0}, "", 0},
      {{U, "s", 0, 0, 0, 0, 0}, {U, "s", 0, 0, 0, 1, 0x100}, "[1050]", 1},
      {{U, "s", 0, 0, 0, 0, 0}, {C, "s", 0, 0, 0, 0, 0}, "[1054]", 1},
      {{U, "s", 0, 0, 1, 0, 0}, {U, "s", 0, 0, 0, 0, 0}, "[1055]", 1},
      {{U, "s", 0, 0, 0, 0, 0}, {U, "s", 1, 0, 0, 0, 0}, "[1053]", 1},
      {{U, "s", 0, 1, 0, 0, 0}, {U, "s", 0, 0, 0, 0, 0}, "[1052]", 1},
      {{C, "c", 0, 0, 0, 1, 0x200}, {U, "c", 1, 1, 1, 1, 0}, "[1050][1054][1055][1053][1052]", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.first.name) + " " + c.messages);
    // A new table for each row; otherwise "s" and "c" would still carry the attributes of an
    // earlier row.
    start("out/prog.o");
    sym_t *first = c.first.enter();
    section_t *scn = first->data.section.scn;
    // A copy by value: the second selection returns the same section object, so a change to it
    // would not show through the pointer.
    section_t kept = *scn;
    int count = master_symbol_list->count;
    testing::internal::CaptureStdout();
    sym_t *second = c.second.enter();
    EXPECT_EQ(numbers_in(testing::internal::GetCapturedStdout()), c.messages);
    EXPECT_EQ(master_symbol_list->count - count, c.added);
    EXPECT_EQ(second == first, c.added == 0);
    EXPECT_EQ(second->data.section.scn, scn);
    EXPECT_EQ(scn->symbol, first);
    EXPECT_EQ(scn->type, kept.type);
    EXPECT_EQ(scn->attr, kept.attr);
    EXPECT_EQ(scn->address, kept.address);
    // Four default sections and the named one; reselecting must not create a sixth.
    EXPECT_EQ(section_set->count, 5);
  }
}

TEST_F(SymbolTable, SelectingByNameOrDefaultMakesTheSectionCurrent) {
  sym_t *code_entry = sym_get_default_code_section()->symbol;
  sym_t *abs = sym_enter_section(ROMDATA_SECTION, "table", 0, 0, 1, 1, 0x1234);
  section_t *table = abs->data.section.scn;
  EXPECT_EQ(table->attr, ACCESS_ATTR | ABSOLUTE_ATTR);
  EXPECT_EQ(table->address, 0x1234);
  EXPECT_EQ(sym_get_current_romdata_scn(), table);
  sym_enter_section(UDATA_SECTION, "u1", 0, 0, 0, 0, 0);
  EXPECT_EQ(take(sym_get_current_udata_scn_name()), "u1");
  sym_enter_section(IDATA_SECTION, "i1", 0, 0, 0, 0, 0);
  EXPECT_EQ(take(sym_get_current_idata_scn_name()), "i1");

  // Without a name: the default of the type; a data section adds an entry, code does not.
  sym_t *u = sym_enter_section(UDATA_SECTION, nullptr, 0, 0, 0, 0, 0);
  EXPECT_STREQ(u->name, ".udata_prog.o");
  EXPECT_EQ(take(sym_get_current_udata_scn_name()), ".udata_prog.o");
  // Selecting another code section first means the unnamed selection has to go back to the
  // default, not just stay on it.
  sym_enter_section(CODE_SECTION, "c1", 0, 0, 0, 0, 0);
  int count = master_symbol_list->count;
  EXPECT_EQ(sym_enter_section(CODE_SECTION, nullptr, 0, 0, 0, 0, 0), code_entry);
  EXPECT_EQ(master_symbol_list->count, count);
  EXPECT_EQ(u->line, 0);
  EXPECT_STREQ(u->file, "");
}

TEST_F(SymbolTable, MadeUpNamesCountFromZeroEachOnItsOwn) {
  char buffer[32];
  struct { const char *prefix; std::function<std::string()> make; } cases[] = {
      {"__tmp_", [] { return std::string(sym_temp_symbol(2)->name); }},
      {"__tmplbl_", [] { return std::string(sym_temp_label(7, "f.c")->name); }},
      {"__string_", [] { return std::string(sym_string_symbol(3)->name); }},
      {"__config_", [] { return std::string(sym_config_symbol()->name); }},
      {"__tag_", [&] {
         // The result counts the terminating null: seven characters of "__tag_0" and one more.
         // This holds because the rounds stop at a one-digit number.
         EXPECT_EQ(sym_get_fake_tag_name(buffer, sizeof buffer), 8);
         return std::string(buffer);
       }},
  };
  int count = master_symbol_list->count;
  // The kinds take turns within a round, so a counter shared by two of them would already give a
  // wrong name in round 0.
  for (int round = 0; round < 3; ++round)
    for (const auto &c : cases) EXPECT_EQ(c.make(), c.prefix + std::to_string(round));
  // None of them is declared anywhere.
  EXPECT_EQ(master_symbol_list->count, count);
  EXPECT_EQ(sym_lookup_sym("__tmp_0", 0), nullptr);
  EXPECT_EQ(sym_lookup_label("__tmplbl_0"), nullptr);
}

TEST_F(SymbolTable, FakeTagNameThatDoesNotFitIsFatal) {
  char exact[8];
  EXPECT_EQ(sym_get_fake_tag_name(exact, sizeof exact), 8);
  EXPECT_STREQ(exact, "__tag_0");
  char small[8];
  testing::internal::CaptureStdout();
  // The next name, "__tag_1", needs eight bytes as well, so the stated size of seven is one short.
  EXPECT_THROW(sym_get_fake_tag_name(small, 7), compile_abort);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[100] -internal- compiler tag name buffer too small"),
            std::string::npos);
}

TEST_F(SymbolTable, MadeUpVariablesAndTheirTypes) {
  // The default is near while the symbols are made and far again before they are checked, so the
  // ROM rows show that a symbol keeps the range it was created with. In the string row, length 3
  // gives four elements, one more for the terminating null.
  set_default_rom_range(NEAR_RANGE);
  struct {
    sym_t *sym;
    int kind, location, range, is_const;
    long count;  // array elements; 0 for a single char
  } cases[] = {
      // The non-extended program keeps its temporaries in the access bank.
      {sym_temp_symbol(5), ARRAY_TYPE, RAM_LOC, vrc_extended_mode ? FAR_RANGE : NEAR_RANGE, 0, 5},
      {sym_string_symbol(3), ARRAY_TYPE, ROM_LOC, NEAR_RANGE, 1, 4},
      {sym_config_symbol(), BASIC_TYPE, ROM_LOC, NEAR_RANGE, 0, 0},
  };
  set_default_rom_range(FAR_RANGE);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sym->name);
    EXPECT_EQ(c.sym->type, VARIABLE);
    EXPECT_EQ(c.sym->data.var.linkage, INTERNAL_LINKAGE);
    EXPECT_EQ(c.sym->data.var.sclass, STATIC);
    const type_t *t = c.sym->data.var.type;
    // Stops the test on a wrong kind, because the kind decides whether data.array and next may be
    // read.
    ASSERT_EQ(t->type, c.kind);
    EXPECT_EQ(t->location, c.location);
    EXPECT_EQ(t->range, c.range);
    EXPECT_EQ(t->is_const, c.is_const);
    const type_t *element = t;
    if (c.kind == ARRAY_TYPE) {
      EXPECT_EQ(t->data.array.count, c.count);
      element = t->next;
    }
    // A copy of plain char, moved to the symbol's memory.
    ASSERT_NE(element, char_type);
    EXPECT_EQ(element->data.basic.base, BT_CHAR);
    EXPECT_EQ(element->is_signed, 1u);
    EXPECT_EQ(element->location, c.location);
    EXPECT_EQ(element->range, c.range);
    EXPECT_EQ(element->is_const, c.is_const);
  }
  // The shared char type must stay without a location, or other symbols copied from it would start
  // out in the wrong memory.
  EXPECT_EQ(char_type->location, NO_LOC);
}

TEST_F(SymbolTable, AutoObjectInProgramMemoryMovesToDataMemory) {
  // The non-extended program leaves the object as it is: its declaration checks refuse it.
  const bool moves = vrc_extended_mode;
  // In the extended program the first row changes both location and range, from near ROM to far
  // RAM. A static object in ROM and an auto one already in near RAM stay as they are.
  struct { int sclass, location, range; const char *messages; int location_after, range_after; } cases[] = {
      {AUTO, ROM_LOC, NEAR_RANGE, moves ? "[1174]" : "", moves ? RAM_LOC : ROM_LOC, moves ? FAR_RANGE : NEAR_RANGE},
      {STATIC, ROM_LOC, NEAR_RANGE, "", ROM_LOC, NEAR_RANGE},
      {AUTO, RAM_LOC, NEAR_RANGE, "", RAM_LOC, NEAR_RANGE},
  };
  for (const auto &c : cases) {
    testing::internal::CaptureStdout();
    sym_t *s = sym_create_symbol("buf", basic(BT_CHAR, c.location, c.range), 0, c.sclass);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(numbers_in(out), c.messages);
    if (*c.messages) {
      EXPECT_NE(out.find("local 'buf' in program memory can not be 'auto'"), std::string::npos);
    }
    EXPECT_EQ(s->data.var.type->location, c.location_after);
    EXPECT_EQ(s->data.var.type->range, c.range_after);
  }
}

TEST_F(SymbolTable, LookupModesAcrossNestedScopes) {
  sym_t *gx = variable("x"), *gg = variable("g"), *f = variable("f");
  for (sym_t *s : {gx, gg, f}) sym_declare_symbol(s, 1, 1, "prog.c");
  // Opening the function adds no nesting level but its first block does, so y ends up at level 1
  // and z at level 2.
  sym_begin_function(f, 2, "prog.c");
  sym_begin_block(2, "prog.c");  // the function's own scope
  sym_t *y = variable("y"), *lg = variable("g");
  sym_declare_symbol(y, 0, 3, "prog.c");
  sym_declare_symbol(lg, 0, 3, "prog.c");
  sym_begin_block(4, "prog.c");
  sym_t *z = variable("z"), *w1 = variable("w"), *w2 = variable("w"), *late = variable("late");
  for (sym_t *s : {z, w1, w2}) sym_declare_symbol(s, 0, 5, "prog.c");
  // A second argument of 1 declares at file level even from inside a block, so late gets nesting
  // level 0 and mode 1 misses it here.
  sym_declare_symbol(late, 1, 5, "prog.c");
  EXPECT_EQ(sym_get_nesting_level(), 2);

  // Mode 0 searches outward from the innermost scope and mode 1 looks in the current scope only.
  // Mode 2 tries the current scope, then goes straight to file level: "g" gives gg, passing over
  // the function's lg, and "y" gives nothing. The other values tried, 3, 7 and -1, act like mode
  // 1. Of two declarations of "w" in one scope, the later is found.
  struct { const char *name; int mode; sym_t *found; } cases[] = {
      {"x", 0, gx},   {"x", 1, nullptr}, {"x", 2, gx},      {"x", 3, nullptr}, {"x", -1, nullptr},
      {"g", 0, lg},   {"g", 2, gg},      {"y", 0, y},       {"y", 1, nullptr}, {"y", 2, nullptr},
      {"z", 0, z},    {"z", 1, z},       {"z", 2, z},       {"z", 7, z},       {"w", 1, w2},
      {"late", 0, late}, {"late", 1, nullptr}, {"late", 2, late}, {"nope", 0, nullptr},
  };
  for (const auto &c : cases)
    EXPECT_EQ(sym_lookup_sym(c.name, c.mode), c.found) << c.name << " mode " << c.mode;
  EXPECT_EQ(gx->nesting_level, 0);
  EXPECT_EQ(y->nesting_level, 1);
  EXPECT_EQ(z->nesting_level, 2);
  EXPECT_EQ(late->nesting_level, 0);

  sym_end_block(6, "prog.c");
  EXPECT_EQ(sym_lookup_sym("z", 0), nullptr);
  EXPECT_EQ(sym_lookup_sym("y", 1), y);
  sym_end_block(7, "prog.c");
  sym_end_function(f, 7, "prog.c");
  EXPECT_EQ(sym_get_nesting_level(), 0);
  EXPECT_EQ(sym_lookup_sym("y", 0), nullptr);
  EXPECT_EQ(sym_lookup_sym("g", 1), gg);
  EXPECT_EQ(sym_lookup_sym("late", 1), late);
  EXPECT_STREQ(z->name, "z");  // closed scopes keep their entries alive
  EXPECT_EQ(f->data.var.bf->data.marker.sym, f);
  EXPECT_EQ(f->data.var.ef->type, END_FUNCTION);
}

// Deep in a nest of blocks a name is the innermost declaration still open, and the file's
// once the blocks that declared it are closed.
TEST_F(SymbolTable, LookupsInDeepNestsSeeTheInnermostOpenDeclaration) {
  sym_t *gv = variable("v"), *f = variable("f");
  for (sym_t *s : {gv, f}) sym_declare_symbol(s, 1, 1, "prog.c");
  sym_begin_function(f, 2, "prog.c");
  sym_begin_block(2, "prog.c");
  constexpr int depth = 50;
  std::vector<sym_t *> declared(depth + 1, nullptr);
  for (int level = 1; level <= depth; ++level) {
    sym_begin_block(level + 2, "prog.c");
    // Levels 3, 13, 23, 33 and 43 declare v, with runs of blocks that declare nothing between
    // them.
    if (level % 10 == 3) sym_declare_symbol(declared[level] = variable("v"), 0, level + 2, "prog.c");
  }
  for (int level = depth; level >= 1; --level) {
    // Works out the answer without the table, by walking outward to the nearest recorded
    // declaration. At level 50 that is level 43's, at level 13 its own, and at levels 2 and 1 the
    // file's gv.
    sym_t *expected = gv;
    for (int l = level; l >= 1 && expected == gv; --l)
      if (declared[l] != nullptr) expected = declared[l];
    EXPECT_EQ(sym_lookup_sym("v", 0), expected) << "level " << level;
    EXPECT_EQ(sym_lookup_sym("v", 1), declared[level]) << "level " << level;
    EXPECT_EQ(sym_lookup_sym("v", 2), declared[level] != nullptr ? declared[level] : gv);
    sym_end_block(100, "prog.c");
  }
  EXPECT_EQ(sym_lookup_sym("v", 0), gv);
  sym_end_block(101, "prog.c");
  sym_end_function(f, 101, "prog.c");
  EXPECT_EQ(sym_lookup_sym("v", 0), gv);
}

TEST_F(SymbolTable, TagScopesFollowPrototypesAndBlocks) {
  tag_t *s = sym_declare_tag("s", STRUCT_TAG);
  tag_t *t = sym_declare_tag("t", ENUM_TAG);
  EXPECT_STREQ(s->name, "s");
  EXPECT_EQ(s->type, nullptr);
  // A prototype opens a scope of its own with no function open. The union declared in it hides the
  // struct "s" until the prototype ends, then the struct is found again.
  sym_begin_prototype();
  EXPECT_EQ(sym_get_nesting_level(), 1);
  tag_t *inner = sym_declare_tag("s", UNION_TAG);
  struct { const char *name; int current_only; tag_t *found; } cases[] = {
      {"s", 1, inner}, {"s", 0, inner}, {"t", 1, nullptr}, {"t", 0, t}, {"u", 0, nullptr},
  };
  for (const auto &c : cases)
    EXPECT_EQ(sym_lookup_tag(c.name, c.current_only), c.found) << c.name << " " << c.current_only;
  sym_end_prototype();
  EXPECT_EQ(sym_get_nesting_level(), 0);
  EXPECT_EQ(sym_lookup_tag("s", 1), s);
  EXPECT_EQ(sym_lookup_tag("s", 1)->kind, STRUCT_TAG);
}

// A closed block's table of names goes, and so does an empty table of tags; the entries, and
// the tags of a table that holds some, stay for the stages after.
TEST_F(SymbolTable, ClosedScopesKeepTheirEntriesAndTags) {
  sym_t *f = variable("f");
  sym_declare_symbol(f, 1, 1, "prog.c");
  sym_begin_function(f, 2, "prog.c");
  sym_begin_block(2, "prog.c");
  struct made_t {
    sym_t *var;
    tag_t *tag;
    int kind;
  };
  std::vector<made_t> made;
  // The second round opens as many blocks again after the first set is closed, so entries of the
  // first round could be overwritten if their storage had been released.
  for (int round = 0; round < 2; ++round) {
    constexpr int depth = 30;
    for (int level = 1; level <= depth; ++level) {
      sym_begin_block(level + 2, "prog.c");
      // Levels 2, 9, 16, 23 and 30 pass, five in each round, which makes the ten entries expected
      // below. The other blocks close with no names and no tags.
      if (level % 7 != 2) continue;
      sym_t *v = variable("v");
      sym_declare_symbol(v, 0, level + 2, "prog.c");
      const int kind = level % 2 != 0 ? STRUCT_TAG : UNION_TAG;
      made.push_back({v, sym_declare_tag("s", kind), kind});
    }
    for (int level = depth; level >= 1; --level) sym_end_block(100, "prog.c");
    EXPECT_EQ(sym_lookup_sym("v", 0), nullptr);
    EXPECT_EQ(sym_lookup_tag("s", 0), nullptr);
  }
  ASSERT_EQ(made.size(), 10u);
  for (const made_t &m : made) {
    EXPECT_STREQ(m.var->name, "v");
    EXPECT_STREQ(m.tag->name, "s");
    EXPECT_EQ(m.tag->kind, m.kind);
  }
  sym_end_block(101, "prog.c");
  sym_end_function(f, 101, "prog.c");
}

TEST_F(SymbolTable, LabelsBelongToTheirFunction) {
  sym_t *f = variable("f"), *g = variable("g");
  sym_begin_function(f, 1, "prog.c");
  sym_t *l1 = sym_create_label("L");
  EXPECT_EQ(l1->type, LABEL);
  EXPECT_EQ(l1->file, nullptr);
  EXPECT_EQ(sym_lookup_label("L"), l1);
  sym_begin_block(1, "prog.c");
  sym_begin_block(2, "prog.c");
  EXPECT_EQ(sym_lookup_label("L"), l1);  // blocks open no label scope
  sym_end_block(3, "prog.c");
  sym_end_block(4, "prog.c");
  sym_end_function(f, 4, "prog.c");
  EXPECT_EQ(sym_lookup_label("L"), nullptr);
  sym_begin_function(g, 5, "prog.c");
  sym_t *l2 = sym_create_label("L");
  // The first function's label entry outlives its function, as the last check reads its name, so
  // the second "L" must be a new entry.
  EXPECT_NE(l2, l1);
  EXPECT_EQ(sym_lookup_label("L"), l2);
  EXPECT_STREQ(l1->name, "L");
}

TEST_F(SymbolTable, MasterListMarksEveryChangeOfSourceFile) {
  std::string main = platform_absolute_path("prog.c"), inc = platform_absolute_path("inc.h"),
              other = platform_absolute_path("other.h");
  // list_append returns the address of the new element, and the string pointer is stored through
  // it. The strings are heap copies because the list is still there in TearDown, after these
  // locals are gone.
  for (const std::string &path : {inc, other})
    *static_cast<char **>(list_append(dependent_file_list)) = strdup(path.c_str());

  sym_enter_file(main.c_str(), 1, main.c_str(), 0);
  sym_declare_symbol(variable("a"), 1, 2, "prog.c");  // relative names compare by absolute form
  sym_declare_symbol(variable("b"), 1, 1, "inc.h");
  sym_declare_symbol(variable("e", EXTERN), 1, 2, "inc.h");  // extern objects stay out
  sym_declare_symbol(variable("r"), 1, 3, "");               // no file: no change of file
  sym_t *f = variable("f");
  sym_declare_symbol(f, 1, 5, "prog.c");
  sym_begin_function(f, 5, "prog.c");
  sym_begin_block(5, "prog.c");
  sym_declare_symbol(variable("c", AUTO), 0, 6, "prog.c");
  sym_end_block(7, "prog.c");
  sym_end_function(f, 7, "prog.c");

  // A .file line appears where the file differs from that of the entries before. r, with an empty
  // file name, stays under inc.h, and going back to prog.c for f names that file a second time.
  EXPECT_EQ(dump(), ".section: .udata_prog.o\n.section: .idata_prog.o\n.section: .romdata_prog.o\n"
                    ".section: .code_prog.o\n"
                    ".file: " + main + "\n2: var: a\n"
                    ".file: " + inc + "\n1: var: b\n3: var: r\n"
                    ".file: " + main + "\n5: var: f\n5: bf\n5: bb\n6: var: c\n7: eb\n7: ef\n");
  std::vector<int> included;
  for (void *e = list_first(master_symbol_list); e; e = list_next(e)) {
    sym_t *s = *static_cast<sym_t **>(e);
    if (s->type == SOURCE_FILE) included.push_back(s->data.file.included);
  }
  // The 0 comes from the last argument of sym_enter_file. Entries added on a later change of file
  // carry 1, even the one that returns to the main file.
  EXPECT_EQ(included, (std::vector<int>{0, 1, 1}));
  // Files that hold entries need no dependency entry of their own.
  ASSERT_EQ(dependent_file_list->count, 1);
  EXPECT_EQ(*static_cast<char **>(list_first(dependent_file_list)), other);
}

// A file named for the dependencies after its entries began is still no dependency of its own.
TEST_F(SymbolTable, ADependencyNamedWithinARunOfItsFileIsForgotten) {
  const std::string main = platform_absolute_path("prog.c"), inc = platform_absolute_path("inc.h");
  sym_enter_file(main.c_str(), 1, main.c_str(), 0);
  sym_declare_symbol(variable("a"), 1, 2, "prog.c");
  sym_declare_symbol(variable("b"), 1, 3, "prog.c");
  // prog.c becomes a dependency in the middle of its own run of entries. Declaring c and d brings
  // no change of file, so dropping it can't depend on one. inc.h holds no entries and stays.
  for (const std::string &path : {inc, main})
    *static_cast<char **>(list_append(dependent_file_list)) = strdup(path.c_str());
  sym_declare_symbol(variable("c"), 1, 4, "prog.c");
  sym_declare_symbol(variable("d"), 1, 5, "prog.c");
  ASSERT_EQ(dependent_file_list->count, 1);
  EXPECT_EQ(*static_cast<char **>(list_first(dependent_file_list)), inc);
}

TEST_F(SymbolTable, BrokenCallSequencesAreInternalErrors) {
  sym_t *f = variable("f");
  struct { const char *what; std::function<void()> call; const char *stderr_text; } cases[] = {
      {"second module", [] { sym_begin_module(); }, "Internal compiler error"},
      {"function in function", [&] { sym_begin_function(f, 1, "a.c"); sym_begin_function(f, 2, "a.c"); },
       "Internal compiler error"},
      {"end outside function", [&] { sym_end_function(f, 1, "a.c"); }, "Internal compiler error"},
      {"block outside function", [] { sym_begin_block(1, "a.c"); }, "Internal compiler error"},
      {"section type", [] { sym_enter_section(5, "x", 0, 0, 0, 0, 0); }, "Internal compiler error"},
      {"act rec without name", [] { sym_make_act_rec_scn_name(nullptr); }, "Internal compiler error"},
      {"no udata section", [] { sym_reset(); sym_get_current_udata_scn_name(); }, "Internal compiler error"},
      {"unexpected entry",
       [] {
         static sym_t odd{};
         odd.type = 99;
         // Emptying the list first leaves the odd entry as the only one the dump can meet.
         list_clear(master_symbol_list, nullptr);
         *static_cast<sym_t **>(list_append(master_symbol_list)) = &odd;
         sym_dump_symtbl();
       },
       "unexpected symbol table entry: 99\nInternal compiler error"},
  };
  // A death test runs the call in a child process, so what one row does, such as sym_reset or
  // opening f, doesn't reach the next.
  for (const auto &c : cases) EXPECT_DEATH(c.call(), c.stderr_text) << c.what;
}

TEST_F(SymbolTable, CallRecordsCountEachCalleeNewestFirst) {
  auto function = [](const char *name) {
    type_t *f = type_create();
    f->type = FUNCTION_TYPE;
    f->next = basic(BT_VOID, RAM_LOC, FAR_RANGE);
    return sym_create_symbol(name, f, EXTERNAL_LINKAGE, EXTERN);
  };
  sym_t *caller = function("f"), *g = function("g"), *h = function("h");
  // The casts give the elements one type, since a bare nullptr would keep the list's type from
  // being deduced. A null callee records an indirect call.
  for (sym_t *callee : {g, g, static_cast<sym_t *>(nullptr), h, static_cast<sym_t *>(nullptr), g})
    sym_add_call(caller, callee);
  std::string records;
  const call_record_t *previous = nullptr;
  for (const call_record_t *c = caller->data.var.calls; c != nullptr; c = c->next) {
    EXPECT_EQ(c->prev, previous);
    previous = c;
    records += (c->type == CALL_INDIRECT ? std::string("*") : std::string(c->callee->name)) +
               std::to_string(c->count) + " ";
  }
  // Records stand in reverse order of each callee's first call, and a repeated call only raises
  // the count in place: g is called last, yet its record, now at 3, stays at the end. Both
  // indirect calls share one record, printed as "*".
  EXPECT_EQ(records, "h1 *2 g3 ");
  EXPECT_EQ(g->data.var.calls, nullptr);

  sym_t *data = variable("x");
  const struct {
    const char *what;
    std::function<void()> call;
  } broken[] = {
      {"caller not a function", [&] { sym_add_call(data, g); }},
      {"callee not a function", [&] { sym_add_call(caller, data); }},
      {"caller not a variable", [&] { sym_add_call(sym_temp_label(1, "a.c"), g); }},
      {"removal", [&] { sym_remove_call(caller, g); }},
  };
  for (const auto &c : broken) EXPECT_DEATH(c.call(), "Internal compiler error") << c.what;
}

}  // namespace
