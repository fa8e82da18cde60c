#include "frontend/symtbl.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/hash.h"
#include "support/mode.h"
#include "support/platform.h"
#include "support/state.h"
#include "translate/ptrans.h"
#include "translate/trnlayer.h"

list_t *master_symbol_list = nullptr;
list_t *section_set = nullptr;

namespace {

// section_set by name: a file may have one section per function, too many to walk for each.
std::unordered_map<std::string_view, section_t *> s_section_by_name;

// Most scopes hold a few names; a table grows with what it holds (the file scope).
constexpr unsigned SCOPE_BUCKETS = 16;

struct scope_t {
  hash_t *tbl;
  scope_t *next;
  size_t slot;  // the table's place in s_tables
};

// Every table and heap entry the module makes. Entries must outlive their scopes (code
// generation and the object writer hold on to them), so closed tables that hold entries stay
// registered here; a freed one leaves a null table, and null tables at the end are dropped.
struct table_rec_t {
  hash_t *tbl;
  hash_release_fn release;
};
std::vector<table_rec_t> s_tables;
std::vector<sym_t *> s_entries;

bool s_module_begun = false;
scope_t *s_sym_namespace = nullptr;
scope_t *s_tag_namespace = nullptr;
scope_t *s_label_namespace = nullptr;
scope_t *s_sym_file_namespace = nullptr;

// The open scopes above the file's that declare each name, innermost last, and the
// declarations in the order made: a lookup deep in a nest would search every scope on its way
// out. A name's key is the declared symbol's own, which lives to the module's end.
std::unordered_map<std::string_view, std::vector<scope_t *>> s_declaring;
std::vector<std::vector<scope_t *> *> s_declared;

int s_in_function_flag = 0;
int s_first_block_in_function_flag = 0;
int s_nesting_level = 0;

section_t *s_cur_code = nullptr;
section_t *s_cur_idata = nullptr;
section_t *s_cur_udata = nullptr;
section_t *s_cur_romdata = nullptr;
section_t *s_default_code = nullptr;
section_t *s_default_idata = nullptr;
section_t *s_default_udata = nullptr;
section_t *s_default_romdata = nullptr;

bool s_have_path = false;
std::string s_last_path;
// The path last found missing from the dependency list, and the names appended to the list by
// then: entries of one file come in runs, and the list grows only by appending and shrinks only
// here, so while no name is appended the path is still missing and the walk is not repeated.
std::string s_missing_path;
long s_missing_appends = -1;
long s_dependencies_forgotten = 0;

int s_tag_counter = 0;
int s_temp_counter = 0;
int s_label_counter = 0;
int s_string_counter = 0;
int s_config_counter = 0;

char *s_strdup(const char *s) {
  VRC_ASSERT(s != nullptr);
  return checked_strdup(s);
}

char *s_strdup(const std::string &s) { return s_strdup(s.c_str()); }

sym_t *s_new_entry(int kind) {
  sym_t *sym = checked_new<sym_t>();
  sym->type = kind;
  s_entries.push_back(sym);
  return sym;
}

std::string s_numbered(const char *prefix, int &counter) {
  return prefix + std::to_string(counter++);
}

// Symbol scopes hold sym_t* elements; the key is a pointer to such a pointer.
const char *s_sym_key_name(const void *key) { return (*static_cast<sym_t *const *>(key))->name; }
uint32_t s_sym_hash(const void *key, int) { return hash_string(s_sym_key_name(key)); }
int s_sym_compare(const void *key, const void *element, int) {
  return std::strcmp(s_sym_key_name(key), (*static_cast<sym_t *const *>(element))->name);
}

// Tag scopes hold tag_t; the key is the name pointer, which lands in tag_t::name.
static_assert(offsetof(tag_t, name) == 0, "a tag's key bytes are its name pointer");
const char *s_tag_key_name(const void *key) { return *static_cast<const char *const *>(key); }
uint32_t s_tag_hash(const void *key, int) { return hash_string(s_tag_key_name(key)); }
int s_tag_compare(const void *key, const void *element, int) {
  return std::strcmp(s_tag_key_name(key), static_cast<const tag_t *>(element)->name);
}
void s_release_tag(void *element) { std::free(static_cast<tag_t *>(element)->name); }

// Label scopes hold whole sym_t records; the key is a full record, copied in on insertion.
uint32_t s_label_hash(const void *key, int) {
  return hash_string(static_cast<const sym_t *>(key)->name);
}
int s_label_compare(const void *key, const void *element, int) {
  return std::strcmp(static_cast<const sym_t *>(key)->name,
                     static_cast<const sym_t *>(element)->name);
}
void s_release_label(void *element) { std::free(static_cast<sym_t *>(element)->name); }

void s_open_scope(scope_t **ns, int element_size, int key_size, hash_fn hash,
                  hash_compare_fn compare, hash_release_fn release) {
  scope_t *scope = checked_new<scope_t>();
  scope->tbl = checked_hash_create(element_size, key_size, SCOPE_BUCKETS);
  hash_set_hash(scope->tbl, hash);
  hash_set_compare(scope->tbl, compare);
  scope->slot = s_tables.size();
  s_tables.push_back({scope->tbl, release});
  scope->next = *ns;
  *ns = scope;
}

// A table that nothing points into is freed as its scope closes: a nest of 100,000 blocks would
// otherwise keep 200,000 of them to the end of the run.
void s_close_scope(scope_t **ns, bool free_table) {
  scope_t *scope = *ns;
  VRC_ASSERT(scope != nullptr && scope->next != nullptr);
  *ns = scope->next;
  if (free_table) {
    table_rec_t &t = s_tables[scope->slot];
    hash_free(t.tbl, t.release);
    t.tbl = nullptr;
    while (!s_tables.empty() && s_tables.back().tbl == nullptr) s_tables.pop_back();
  }
  std::free(scope);
}

// A tag scope's table holds the tags themselves, which types point to, so only an empty one
// goes.
void s_close_tag_scope() { s_close_scope(&s_tag_namespace, s_tag_namespace->tbl->count == 0); }

void s_open_sym_scope() {
  s_open_scope(&s_sym_namespace, sizeof(sym_t *), sizeof(sym_t *), s_sym_hash, s_sym_compare,
               nullptr);
  s_nesting_level++;
}

void s_close_sym_scope() {
  // Declarations go to the innermost scope alone (or the file's), so the scope's are the last.
  while (!s_declared.empty() && s_declared.back()->back() == s_sym_namespace) {
    s_declared.back()->pop_back();
    s_declared.pop_back();
  }
  // The table holds pointers to entries, which live on in s_entries.
  s_close_scope(&s_sym_namespace, true);
  s_nesting_level--;
}

void s_open_tag_scope() {
  s_open_scope(&s_tag_namespace, sizeof(tag_t), sizeof(char *), s_tag_hash, s_tag_compare,
               s_release_tag);
}

void s_open_label_scope() {
  s_open_scope(&s_label_namespace, sizeof(sym_t), sizeof(sym_t), s_label_hash, s_label_compare,
               s_release_label);
}

sym_t *s_find_sym(scope_t *scope, const char *name) {
  sym_t probe{};
  probe.name = const_cast<char *>(name);
  sym_t *key = &probe;
  void *element = hash_find(scope->tbl, &key);
  return element ? *static_cast<sym_t **>(element) : nullptr;
}

void s_append(sym_t *sym) {
  *static_cast<sym_t **>(checked_list_append(master_symbol_list)) = sym;
}

void s_forget_dependent_file(const std::string &path) {
  if (dependent_file_list == nullptr) return;
  const long appends = dependent_file_list->count + s_dependencies_forgotten;
  if (appends == s_missing_appends && path == s_missing_path) return;
  for (void *e = list_first(dependent_file_list); e; e = list_next(e)) {
    char *name = *static_cast<char **>(e);
    if (name != nullptr && path == name) {
      std::free(name);
      list_delete(dependent_file_list, e);
      ++s_dependencies_forgotten;
      break;
    }
  }
  s_missing_path = path;
  s_missing_appends = appends;
}

// Every run of entries from one file is preceded by a SOURCE_FILE entry naming it.
void s_add_to_master_list(sym_t *sym) {
  const char *path = sym->type == SOURCE_FILE ? sym->name : sym->file;
  if (path != nullptr && *path != '\0') {
    std::string absolute = platform_absolute_path(path);
    if (!s_have_path) {
      s_have_path = true;
      s_last_path = absolute;
    } else if (absolute != s_last_path) {
      s_last_path = absolute;
      sym_t *file = s_new_entry(SOURCE_FILE);
      file->name = s_strdup(absolute);
      file->line = sym->line;
      file->file = sym->file;
      file->data.file.included = 1;
      s_add_to_master_list(file);
    }
    s_forget_dependent_file(absolute);
  }
  s_append(sym);
}

sym_t *s_marker(int kind, long line, const char *file) {
  sym_t *sym = s_new_entry(kind);
  sym->line = line;
  sym->file = file;
  return sym;
}

section_t *s_find_section(const char *name) {
  const auto hit = s_section_by_name.find(name);
  return hit != s_section_by_name.end() ? hit->second : nullptr;
}

section_t **s_current_of(int type) {
  switch (type) {
    case CODE_SECTION: return &s_cur_code;
    case IDATA_SECTION: return &s_cur_idata;
    case UDATA_SECTION: return &s_cur_udata;
    case ROMDATA_SECTION: return &s_cur_romdata;
  }
  VRC_ASSERT(type >= CODE_SECTION && type <= ROMDATA_SECTION);
  return nullptr;
}

section_t **s_default_of(int type) {
  switch (type) {
    case CODE_SECTION: return &s_default_code;
    case IDATA_SECTION: return &s_default_idata;
    case UDATA_SECTION: return &s_default_udata;
    case ROMDATA_SECTION: return &s_default_romdata;
  }
  VRC_ASSERT(type >= CODE_SECTION && type <= ROMDATA_SECTION);
  return nullptr;
}

bool s_is_shared_type(const type_t *t) {
  const type_t *shared[] = {long_double_type, double_type,   float_type,
                            long_int_type,    short_long_int_type, short_int_type,
                            int_type,         char_type,     unsigned_char_type,
                            void_type,        default_function_type, void_function_type};
  for (const type_t *s : shared)
    if (s == t) return true;
  return false;
}

// A copy of char_type at the given location and range.
type_t *s_char_copy(int location, int range) {
  VRC_ASSERT(char_type != nullptr);
  type_t *t = type_copy(char_type);
  t->location = location;
  t->range = range;
  return t;
}

sym_t *s_made_up_symbol(const std::string &name, type_t *type) {
  return sym_create_symbol(name.c_str(), type, INTERNAL_LINKAGE, STATIC);
}

}  // namespace

// ---- Module and scopes ------------------------------------------------------------------------

void sym_begin_module() {
  VRC_ASSERT(!s_module_begun);
  s_module_begun = true;
  master_symbol_list = checked_list_create(sizeof(sym_t *));
  section_set = checked_list_create(sizeof(section_t));

  // Names grow with the object file's name; there is no length limit.
  std::string object = pathfile(getObjectFileName());
  const struct { int type; const char *prefix; } defaults[] = {
      {UDATA_SECTION, ".udata_"},
      {IDATA_SECTION, ".idata_"},
      {ROMDATA_SECTION, ".romdata_"},
      {CODE_SECTION, ".code_"},
  };
  // Data without a range lies in the access bank when near is the default.
  const int near_data = !vrc_extended_mode && trnGetDefaultRange(RAM_LOC) == NEAR_RANGE;
  for (const auto &d : defaults) {
    std::string name = d.prefix + object;
    int data = d.type == UDATA_SECTION || d.type == IDATA_SECTION;
    sym_t *entry = sym_enter_section(d.type, name.c_str(), 0, 0, data && near_data, 0, 0);
    *s_default_of(d.type) = entry->data.section.scn;
  }

  s_open_sym_scope();
  s_open_tag_scope();
  s_open_label_scope();
  s_sym_file_namespace = s_sym_namespace;
  s_nesting_level = 0;
}

void sym_begin_prototype() {
  s_open_sym_scope();
  s_open_tag_scope();
}

void sym_end_prototype() {
  s_close_sym_scope();
  s_close_tag_scope();
}

void sym_begin_function(sym_t *function, long line, const char *file) {
  VRC_ASSERT(!s_in_function_flag);
  VRC_ASSERT(function != nullptr);
  sym_t *bf = s_marker(BEGIN_FUNCTION, line, file);
  bf->data.marker.sym = function;
  s_add_to_master_list(bf);
  function->data.var.bf = bf;
  s_open_label_scope();
  s_open_sym_scope();
  s_open_tag_scope();
  s_first_block_in_function_flag = 1;
  s_in_function_flag = 1;
}

// The symbol and tag scopes opened above are closed by the outermost block's sym_end_block.
void sym_end_function(sym_t *function, long line, const char *file) {
  VRC_ASSERT(s_in_function_flag);
  VRC_ASSERT(function != nullptr);
  sym_t *ef = s_marker(END_FUNCTION, line, file);
  ef->data.marker.sym = function;
  s_add_to_master_list(ef);
  function->data.var.ef = ef;
  s_close_scope(&s_label_namespace, false);
  s_in_function_flag = 0;
}

void sym_begin_block(long line, const char *file) {
  VRC_ASSERT(s_in_function_flag);
  s_add_to_master_list(s_marker(BEGIN_BLOCK, line, file));
  if (s_first_block_in_function_flag) {
    s_first_block_in_function_flag = 0;  // the function's scopes serve its outermost block
    return;
  }
  s_open_sym_scope();
  s_open_tag_scope();
}

void sym_end_block(long line, const char *file) {
  s_add_to_master_list(s_marker(END_BLOCK, line, file));
  s_close_sym_scope();
  s_close_tag_scope();
}

int sym_get_nesting_level() { return s_nesting_level; }

// ---- Symbols ----------------------------------------------------------------------------------

sym_t *sym_create_symbol(const char *name, type_t *type, int linkage, int sclass) {
  sym_t *sym = s_new_entry(VARIABLE);
  sym->name = s_strdup(name);
  sym->data.var.type = type;
  sym->data.var.linkage = linkage;
  sym->data.var.sclass = sclass;
  // The non-extended declaration checks refuse such an object themselves (1173, 1174).
  if (vrc_extended_mode && sclass == AUTO && type != nullptr && type->location == ROM_LOC) {
    post_error(1174, sym->name);
    type->location = RAM_LOC;
    type->range = FAR_RANGE;
  }
  return sym;
}

void sym_declare_symbol(sym_t *sym, int file_level, long line, const char *file) {
  VRC_ASSERT(sym != nullptr && s_sym_namespace != nullptr);
  scope_t *scope = file_level ? s_sym_file_namespace : s_sym_namespace;
  checked_hash_add(scope->tbl, &sym);
  if (scope != s_sym_file_namespace) {
    std::vector<scope_t *> &declaring = s_declaring[sym->name];
    declaring.push_back(scope);
    s_declared.push_back(&declaring);
  }
  sym->nesting_level = file_level ? 0 : s_nesting_level;
  sym->line = line;
  sym->file = file;
  if (sym->type == VARIABLE && sym->data.var.sclass != EXTERN) s_add_to_master_list(sym);
}

sym_t *sym_lookup_sym(const char *name, int mode) {
  if (s_sym_namespace == nullptr) return nullptr;
  if (sym_t *sym = s_find_sym(s_sym_namespace, name)) return sym;
  if (mode == 0) {
    auto it = s_declaring.find(name);
    if (it != s_declaring.end() && !it->second.empty()) return s_find_sym(it->second.back(), name);
    if (s_sym_namespace != s_sym_file_namespace) return s_find_sym(s_sym_file_namespace, name);
  } else if (mode == 2) {
    return s_find_sym(s_sym_file_namespace, name);
  }
  return nullptr;
}

// ---- Tags -------------------------------------------------------------------------------------

tag_t *sym_declare_tag(const char *name, int kind) {
  VRC_ASSERT(s_tag_namespace != nullptr);
  char *copy = s_strdup(name);
  tag_t *tag = static_cast<tag_t *>(checked_hash_add(s_tag_namespace->tbl, &copy));
  tag->kind = kind;
  return tag;
}

tag_t *sym_lookup_tag(const char *name, int current_only) {
  for (scope_t *scope = s_tag_namespace; scope; scope = scope->next) {
    if (void *element = hash_find(scope->tbl, &name)) return static_cast<tag_t *>(element);
    if (current_only) break;
  }
  return nullptr;
}

int sym_get_fake_tag_name(char *buffer, int size) {
  int length = std::snprintf(buffer, size > 0 ? static_cast<size_t>(size) : 0, "__tag_%d",
                             s_tag_counter++);
  if (length >= size) post_error(100, "compiler tag name buffer too small");
  return length + 1;
}

// ---- Labels -----------------------------------------------------------------------------------

sym_t *sym_create_label(const char *name) {
  VRC_ASSERT(s_label_namespace != nullptr);
  sym_t label{};
  label.type = LABEL;
  label.name = s_strdup(name);
  return static_cast<sym_t *>(checked_hash_add(s_label_namespace->tbl, &label));
}

sym_t *sym_lookup_label(const char *name) {
  if (s_label_namespace == nullptr) return nullptr;
  sym_t probe{};
  probe.name = const_cast<char *>(name);
  return static_cast<sym_t *>(hash_find(s_label_namespace->tbl, &probe));
}

sym_t *sym_temp_label(long line, const char *file) {
  sym_t *label = s_new_entry(LABEL);
  label->name = s_strdup(s_numbered("__tmplbl_", s_label_counter));
  label->line = line;
  label->file = file;
  return label;
}

// ---- Compiler-made symbols --------------------------------------------------------------------

sym_t *sym_temp_symbol(int size) {
  // The non-extended program keeps its temporaries in the access bank.
  const int range = vrc_extended_mode ? FAR_RANGE : NEAR_RANGE;
  type_t *array = type_create();
  array->type = ARRAY_TYPE;
  array->location = RAM_LOC;
  array->range = range;
  array->data.array.count = size;
  array->next = s_char_copy(RAM_LOC, range);
  return s_made_up_symbol(s_numbered("__tmp_", s_temp_counter), array);
}

sym_t *sym_string_symbol(int length) {
  int range = get_default_rom_range();
  type_t *array = type_create();
  array->type = ARRAY_TYPE;
  array->location = ROM_LOC;
  array->range = range;
  array->is_const = 1;
  array->data.array.count = length + 1;
  array->next = s_char_copy(ROM_LOC, range);
  array->next->is_const = 1;
  return s_made_up_symbol(s_numbered("__string_", s_string_counter), array);
}

sym_t *sym_config_symbol() {
  type_t *byte = s_char_copy(ROM_LOC, get_default_rom_range());
  return s_made_up_symbol(s_numbered("__config_", s_config_counter), byte);
}

// ---- Call graph -------------------------------------------------------------------------------

void sym_add_call(sym_t *caller, sym_t *callee) {
  VRC_ASSERT(caller->type == VARIABLE);
  VRC_ASSERT(is_type_function(caller->data.var.type));
  VRC_ASSERT(!callee || callee->type == VARIABLE);
  VRC_ASSERT(!callee || is_type_function(callee->data.var.type));
  const int kind = callee != nullptr ? CALL_DIRECT : CALL_INDIRECT;
  for (call_record_t *c = caller->data.var.calls; c != nullptr; c = c->next) {
    VRC_ASSERT(c->type == CALL_DIRECT || c->type == CALL_INDIRECT);
    if (c->type == kind && c->callee == callee) {
      ++c->count;
      return;
    }
  }
  auto *c = checked_new<call_record_t>();
  c->type = kind;
  c->callee = callee;
  c->count = 1;
  c->next = caller->data.var.calls;
  if (c->next != nullptr) c->next->prev = c;
  caller->data.var.calls = c;
}

void sym_remove_call(sym_t *, sym_t *) { VRC_ASSERT(!"sym_remove_call is not used"); }

// ---- Sections ---------------------------------------------------------------------------------

// Re-selecting a data section adds a SECTION entry (data declared after it goes there);
// re-selecting a code section adds none.
sym_t *sym_enter_section(int type, const char *name, int share, int overlay, int access,
                         int absolute, long address) {
  VRC_ASSERT(type >= CODE_SECTION && type <= ROMDATA_SECTION);
  section_t *scn;
  bool existed;
  if (name != nullptr) {
    scn = s_find_section(name);
    existed = scn != nullptr;
    if (existed) {
      if (absolute) post_error(1050);
      if (type != scn->type) post_error(1054);
      if ((access != 0) != ((scn->attr & ACCESS_ATTR) != 0)) post_error(1055);
      if ((share != 0) != ((scn->attr & SHARE_ATTR) != 0)) post_error(1053);
      if ((overlay != 0) != ((scn->attr & OVERLAY_ATTR) != 0)) post_error(1052);
    } else {
      scn = static_cast<section_t *>(checked_list_append(section_set));
      scn->type = type;
      scn->name = s_strdup(name);
      scn->attr = static_cast<unsigned char>((share ? SHARE_ATTR : 0) |
                                             (overlay ? OVERLAY_ATTR : 0) |
                                             (access ? ACCESS_ATTR : 0) |
                                             (absolute ? ABSOLUTE_ATTR : 0));
      scn->address = address;
      s_section_by_name.emplace(scn->name, scn);
    }
  } else {
    scn = *s_default_of(type);
    VRC_ASSERT(scn != nullptr);
    existed = true;
  }

  *s_current_of(scn->type) = scn;
  if (existed && scn->type == CODE_SECTION) return scn->symbol;

  sym_t *entry = s_new_entry(SECTION);
  entry->name = s_strdup(scn->name);
  entry->file = "";
  entry->data.section.scn = scn;
  s_append(entry);
  if (scn->symbol == nullptr) scn->symbol = entry;
  return entry;
}

section_t *sym_get_default_code_section() { return s_default_code; }
section_t *sym_get_current_romdata_scn() { return s_cur_romdata; }

char *sym_get_current_udata_scn_name() {
  VRC_ASSERT(s_cur_udata != nullptr);
  return s_strdup(s_cur_udata->name);
}

char *sym_get_current_idata_scn_name() {
  VRC_ASSERT(s_cur_idata != nullptr);
  return s_strdup(s_cur_idata->name);
}

char *sym_make_act_rec_scn_name(const char *function_name) {
  const char *object = getObjectFileName();
  VRC_ASSERT(function_name != nullptr && object != nullptr);
  return s_strdup(std::string(object) + ":" + function_name);
}

// ---- Master list and files --------------------------------------------------------------------

void sym_enter_file(const char *path, long line, const char *file, int included) {
  sym_t *entry = s_marker(SOURCE_FILE, line, file);
  entry->name = s_strdup(path);
  entry->data.file.included = static_cast<unsigned char>(included);
  s_add_to_master_list(entry);
}

void sym_dump_symtbl() {
  if (master_symbol_list == nullptr) return;
  for (void *e = list_first(master_symbol_list); e; e = list_next(e)) {
    const sym_t *sym = *static_cast<sym_t **>(e);
    switch (sym->type) {
      case LABEL: std::printf("%ld: label: %s\n", sym->line, sym->name); break;
      case VARIABLE: std::printf("%ld: var: %s\n", sym->line, sym->name); break;
      case BEGIN_FUNCTION: std::printf("%ld: bf\n", sym->line); break;
      case END_FUNCTION: std::printf("%ld: ef\n", sym->line); break;
      case BEGIN_BLOCK: std::printf("%ld: bb\n", sym->line); break;
      case END_BLOCK: std::printf("%ld: eb\n", sym->line); break;
      case SOURCE_FILE: std::printf(".file: %s\n", sym->name); break;
      case SECTION: std::printf(".section: %s\n", sym->name); break;
      default:
        std::fflush(stdout);
        std::fprintf(stderr, "unexpected symbol table entry: %d\n", sym->type);
        _assert("unexpected symbol table entry", __FILE__, __LINE__);
    }
  }
}

// ---- Test support -----------------------------------------------------------------------------

void sym_reset() {
  for (sym_t *sym : s_entries) {
    std::free(sym->name);
    if (sym->type == VARIABLE) {
      if (!s_is_shared_type(sym->data.var.type)) type_free(sym->data.var.type);
      std::free(sym->data.var.section_name);
      std::free(sym->data.var.str);
      while (call_record_t *c = sym->data.var.calls) {
        sym->data.var.calls = c->next;
        std::free(c);
      }
    }
    std::free(sym);
  }
  s_declaring.clear();
  s_declared.clear();
  s_entries.clear();
  for (const table_rec_t &t : s_tables) hash_free(t.tbl, t.release);
  s_tables.clear();
  for (scope_t **ns : {&s_sym_namespace, &s_tag_namespace, &s_label_namespace}) {
    while (scope_t *scope = *ns) {
      *ns = scope->next;
      std::free(scope);
    }
  }
  if (section_set != nullptr)
    for (void *e = list_first(section_set); e; e = list_next(e))
      std::free(static_cast<section_t *>(e)->name);
  s_section_by_name.clear();
  list_free(section_set, nullptr);
  list_free(master_symbol_list, nullptr);
  section_set = master_symbol_list = nullptr;

  s_module_begun = false;
  s_sym_file_namespace = nullptr;
  s_in_function_flag = s_first_block_in_function_flag = s_nesting_level = 0;
  s_cur_code = s_cur_idata = s_cur_udata = s_cur_romdata = nullptr;
  s_default_code = s_default_idata = s_default_udata = s_default_romdata = nullptr;
  s_have_path = false;
  s_last_path.clear();
  s_missing_path.clear();
  s_missing_appends = -1;
  s_dependencies_forgotten = 0;
  s_tag_counter = s_temp_counter = s_label_counter = s_string_counter = s_config_counter = 0;
}
