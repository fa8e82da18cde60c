// Code-generation tests: a compilation set up as far as code generation needs it (device,
// symbol table, shared basic types, register and routine symbols), hand-made symbols, and the
// listing text of output-code lists.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "tmp_util.h"
#include "codegen/ocode.h"
#include "driver/main.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/cerror.h"
#include "support/mode.h"
#include "support/state.h"
#include "translate/ptrans.h"
#include "translate/trnlayer.h"

namespace gen_test {

inline const char *const kDeath = "Internal compiler error";
inline const char *const kFile = "t.c";

inline type_t *basic(int base, bool is_signed, bool is_short = false, bool is_long = false) {
  type_t *t = type_create();
  t->type = BASIC_TYPE;
  t->data.basic.base = base;
  t->is_signed = is_signed;
  t->is_short = is_short;
  t->is_long = is_long;
  return t;
}

class CodegenTest : public ::testing::Test {
 protected:
  std::filesystem::path old_cwd, dir;
  int saved_lfsr = 0, saved_wide = 0, saved_rom_range = 0;

  void SetUp() override {
    old_cwd = std::filesystem::current_path();
    char tmpl[] = "/tmp/vrc-codegen-XXXXXX";
    dir = mkdtemp(tmpl);
    std::ofstream(dir / "prog.c") << "";
    std::filesystem::current_path(dir);
    cerror_reset();
    saved_lfsr = lfsr_valid;
    saved_wide = stack_multi_bank_flag;
    saved_rom_range = get_default_rom_range();
    ASSERT_EQ(_initialize_compiler("prog.c", nullptr, "prog.o", vrc_extended_mode ? 233 : 179), 0);
    sym_begin_module();
    char_type = basic(BT_CHAR, true);
    int_type = basic(BT_INT, true);
    short_long_int_type = basic(BT_INT, true, true, true);
    void_type = basic(BT_VOID, false);
    genInitSymbols();
  }

  void TearDown() override {
    tmp_reset();
    sym_reset();
    gen_symbols_reset();
    for (type_t **t : {&char_type, &int_type, &short_long_int_type, &void_type}) {
      type_free(*t);
      *t = nullptr;
    }
    lfsr_valid = saved_lfsr;
    stack_multi_bank_flag = saved_wide;
    set_default_rom_range(saved_rom_range);
    _uninitialize_compiler();
    cerror_reset();
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
  }

  // A file-level variable of n bytes in banked data memory.
  sym_t *variable(const char *name, long n = 1) {
    type_t *t = type_copy(char_type);
    t->location = RAM_LOC;
    t->range = FAR_RANGE;
    if (n > 1) {
      type_t *array = type_create();
      array->type = ARRAY_TYPE;
      array->location = RAM_LOC;
      array->range = FAR_RANGE;
      array->data.array.count = n;
      array->next = t;
      t = array;
    }
    sym_t *sym = sym_create_symbol(name, t, EXTERNAL_LINKAGE, 0);
    sym_declare_symbol(sym, 1, 1, kFile);
    return sym;
  }

  // The symbol of a section ".name", as the interrupt save list makes it.
  sym_t *section_symbol(const char *name) {
    type_t *t = type_copy(void_type);
    t->location = RAM_LOC;
    t->range = FAR_RANGE;
    sym_t *sym = sym_create_symbol(name, t, EXTERNAL_LINKAGE, EXTERN);
    sym_declare_symbol(sym, 1, 0, "");
    return sym;
  }
};

// The listing lines of a list, without the line-number column and trailing blanks.
inline std::string listing(const ocode_t *list) {
  testing::internal::CaptureStdout();
  for (const ocode_t *oc = list; oc != nullptr; oc = oc->next) printOcode(oc, 1);
  std::istringstream in(testing::internal::GetCapturedStdout());
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const size_t column = line.find("): ");
    if (column != std::string::npos) line = line.substr(column + 3);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

inline std::vector<const ocode_t *> records(const ocode_t *list) {
  std::vector<const ocode_t *> v;
  for (const ocode_t *oc = list; oc != nullptr; oc = oc->next) v.push_back(oc);
  return v;
}

// The listing with each label the code made itself named L (routines label their exits with
// fresh temporaries); labels named in `kept` keep their names.
inline std::string listing_labels_as_l(const ocode_t *list, std::initializer_list<const char *> kept) {
  std::string text = listing(list);
  for (const ocode_t *oc : records(list)) {
    if (oc->type != OC_LABEL || oc->data.label.sym == nullptr) continue;
    const std::string name = oc->data.label.sym->name;
    if (std::find_if(kept.begin(), kept.end(), [&](const char *k) { return name == k; }) != kept.end()) continue;
    for (size_t p; (p = text.find(name)) != std::string::npos;) text.replace(p, name.size(), "L");
  }
  return text;
}

inline void free_list(ocode_t *list) {
  while (list != nullptr) {
    ocode_t *next = list->next;
    ocode_free(list);
    list = next;
  }
}

// The listing of a list nothing reads afterwards, which it frees.
inline std::string listed(ocode_t *list) {
  std::string text = listing(list);
  free_list(list);
  return text;
}

// Frame-slot forms: without indexed addressing every one that emits something fails the
// consistency check; `check` takes a list of cases.
template <typename Case, typename Check>
void check_slot_cases(const std::vector<Case> &cases, Check check) {
  for (const Case &c : cases) {
    if (vrc_extended_mode || std::string(c.expected).empty())
      check({c});
    else
      EXPECT_DEATH(c.emit(), kDeath) << c.what;
  }
}

}  // namespace gen_test
