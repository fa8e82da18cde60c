// The object writer: turns the master symbol list and the code sections' output-code lists into
// the object image and writes it. The first pass over the master list makes the sections, the
// data objects with their bytes and the debugging entries; the second encodes the code.
#include "object/emitter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "object/coffutil.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/hash.h"
#include "support/list.h"
#include "support/mode.h"
#include "support/platform.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "target/kqproc.h"
#include "translate/trnlayer.h"
#include "translate/trnvzk.h"

namespace {

// ---- State --------------------------------------------------------------------------------------

struct section_rec_t {
  // An owned copy. cSectionByName uses a view of these bytes as its key, so the name must stay
  // unchanged while the map is in use.
  char *name;
  int number;         // from 1, in the order the writer met the sections
  // A byte address, not an item count: code adds 2 per instruction word, data adds the size of the
  // object. s_add_section sets it for an absolute section and otherwise relies on the list handing
  // out zeroed records.
  uint32_t position;  // address of the next item
  // s_build_image takes the name, flags and s_paddr from here and works out the counts and the
  // size from the other fields.
  coff_scnhdr_t header;
  // reference_t keeps pointers to these elements, so an entry must stay at its address once
  // appended.
  list_t *relocs;  // 12-byte relocation entries in file form
  list_t *lines;   // 16-byte line-number entries in file form
  // Instruction words of code, bytes of data: a vector, as a table's bytes are most of a data
  // section and a list node apiece cost some forty times a byte.
  std::vector<uint16_t> *raw;
};

// Elements of the tables keyed by a record's address (the key is the first field).
struct sym_entry_t {
  const sym_t *sym;
  uint8_t *entry;
};
struct sym_index_t {
  const sym_t *sym;
  // Position of the symbol's entry in cCoffSymbolList, with auxiliary entries counted; relocations
  // name symbols by this number.
  int32_t index;
};
struct tag_index_t {
  const tag_t *tag;
  int32_t index;  // -1 while the tag's entries are being written
};
// Relocation entries and call-graph entries written against a symbol before it had an index.
struct reference_t {
  const sym_t *sym;
  list_t *relocs;  // uint8_t*: the entries to patch
  list_t *calls;   // uint8_t*: call-graph auxiliary entries whose first word gets the index
  const sym_t **slot;  // its element of cReferenceList
};
struct entered_file_t {
  char *path;
  int32_t index;
};
struct tag_ref_t {
  const tag_t *tag;
  uint8_t *aux;
};

// sym_entry leads to entries that are filled in or looked up later (functions, .bf, .ef, labels),
// sym_index to the numbers that relocations need. Variables are entered in sym_index alone, as
// their entries are complete when made.
struct obj_tables_t {
  hash_t *sym_entry;
  hash_t *sym_index;
  hash_t *tag_index;
};

Coff *cOutput;
std::string cObjFileName;
int cInstSet;
int cProcType;
list_t *cCoffSymbolList;  // 18-byte entries in file form; position = index
list_t *cCoffStringList;  // char*: the strings of the string table
// The offset that the next string will get. It starts at 4, past the table's own length field, so
// it also equals the total length once the last string is in.
uint32_t cCoffStringOffset;
list_t *cSectionList;  // section_rec_t
// The sections by name: a file may have one per function, too many to walk for each lookup.
std::unordered_map<std::string_view, section_rec_t *> cSectionByName;
// The section of each kind that s_section was last asked for. Data and instructions go to
// whichever is current, so the order of the master list decides their placement.
section_rec_t *cCurrentCodeSection;
section_rec_t *cCurrentIdataSection;
section_rec_t *cCurrentUdataSection;
section_rec_t *cCurrentRomdataSection;
section_rec_t *cCurrentFcnOverlaySection;
obj_tables_t cObjSymbolTable;
hash_t *cReferenceHash;  // reference_t
list_t *cReferenceList;  // const sym_t*, in the order of first reference; NULL once patched

hash_t *entered_file_hash;  // entered_file_t, on the path string
// Index of the first .file entry of the run; block entries carry it as their source file.
int32_t cSourceFileIndex;
// The latest .file entry, whose value is filled in when the next file begins. Null means that no
// file has been opened yet.
uint8_t *s_previous_file_entry;
uint8_t *s_previous_bf_aux;
list_t *cAuxBobfList;  // uint8_t*: .bb auxiliary entries still open, innermost first
uint8_t *s_previous_tag_aux;
list_t *s_forward_tag_references;  // tag_ref_t, newest first
// Counts over the whole object file rather than per struct, so the made-up names of unnamed
// members differ from one another.
int s_anonymous_member_counter;
// Set when the second pass reaches a function's start, and carried by the line entries that
// follow.
int32_t s_current_function_index;
const char *s_last_line_file;  // the file of the previous line entry and its .file index
int32_t s_last_line_file_index;

// ---- Small services -----------------------------------------------------------------------------

int32_t s_count() { return cCoffSymbolList->count; }

// Callers keep the returned pointer and patch the entry later, so a list element must not move.
// Fields they leave unset count on the element arriving zeroed. s_count() read just before this
// call is the index of the new entry.
uint8_t *s_new_entry() { return static_cast<uint8_t *>(checked_list_append(cCoffSymbolList)); }

// The key is the address of a char pointer. Hashing the text behind it lets two pointers to equal
// paths find the same element.
uint32_t s_path_hash(const void *key, int) {
  return hash_string(*static_cast<const char *const *>(key));
}
// The tables keyed by record addresses: heap records are 16-byte aligned, and the plain byte
// hash of an address would put nearly all of them in one chain.
uint32_t s_address_hash(const void *key, int) {
  // The shift drops the low bits that alignment makes equal, and the next line folds in the high
  // half. Address 0x1230 gives 0x123.
  uintptr_t a = reinterpret_cast<uintptr_t>(*static_cast<const void *const *>(key)) >> 4;
  return static_cast<uint32_t>(a ^ (a >> 32));
}
int s_path_compare(const void *key, const void *element, int) {
  return std::strcmp(*static_cast<const char *const *>(key),
                     *static_cast<const char *const *>(element));
}

// ---- Names --------------------------------------------------------------------------------------

uint32_t s_add_coff_string(const char *text) {
  char **slot = static_cast<char **>(checked_list_append(cCoffStringList));
  *slot = checked_strdup(text);
  // The offset is the string's place in the finished table. In an empty table "counter_a" gets 4
  // and moves the offset to 4 + 9 + 1 = 14, where the next string starts. Equal strings are stored
  // again, not shared.
  const uint32_t offset = cCoffStringOffset;
  cCoffStringOffset += static_cast<uint32_t>(std::strlen(text)) + 1;
  return offset;
}

// Writes one of two forms: NUL-padded text, or zeros in bytes 0 to 3 and a string-table offset in
// bytes 4 to 7. The first four bytes tell them apart. With a limit of 7, a name of 7 characters
// stays in place and one of 8 goes to the string table.
void s_set_name(uint8_t *field, const char *name, size_t in_place_max) {
  std::memset(field, 0, 8);
  const size_t length = std::strlen(name);
  if (length == 0) {
    field[1] = 1;  // the first four bytes must not read as a string-table reference
  } else if (length <= in_place_max) {
    std::memcpy(field, name, length);
  } else {
    coff_set32(field + 4, s_add_coff_string(name));
  }
}

// The limit of 7 leaves a NUL at the end of the 8-byte field.
void s_set_coff_symbol_name(uint8_t *entry, const char *name) {
  s_set_name(entry + COFF_N_NAME, name, 7);
}

// A section name of 7 characters already goes to the string table, where a symbol name of that
// length would stay in place.
void s_set_coff_section_name(coff_scnhdr_t *header, const char *name) {
  s_set_name(header->s_name, name, 6);
}

// The caller must append the promised numaux auxiliary entries directly afterwards, before another
// symbol is made, since they belong to an entry by position. Callers that pass 0 and then add some
// correct the byte themselves.
uint8_t *s_add_entry(const char *name, uint32_t value, int16_t scnum, uint16_t type, uint8_t sclass,
                     uint8_t numaux) {
  uint8_t *e = s_new_entry();
  s_set_coff_symbol_name(e, name != nullptr ? name : "");
  coff_set32(e + COFF_N_VALUE, value);
  coff_set16(e + COFF_N_SCNUM, static_cast<uint16_t>(scnum));
  coff_set16(e + COFF_N_TYPE, type);
  e[COFF_N_SCLASS] = sclass;
  e[COFF_N_NUMAUX] = numaux;
  return e;
}

// ---- Object symbol tables and references --------------------------------------------------------

void s_insert_index(const sym_t *sym, int32_t index) {
  // From here on s_lookup_var_func_label finds the symbol, and new relocations take the index
  // directly. Those made earlier get it from s_patch_references, so the two calls go together
  // wherever a symbol is written.
  sym_index_t *e = static_cast<sym_index_t *>(checked_hash_add(cObjSymbolTable.sym_index, &sym));
  e->index = index;
}
void s_insert_var(const sym_t *sym, int32_t index) { s_insert_index(sym, index); }
void s_insert_func(const sym_t *sym, int32_t index) { s_insert_index(sym, index); }
void s_insert_label(const sym_t *sym, int32_t index) { s_insert_index(sym, index); }

// Returns 1 when the symbol has an index. On 0 the output is left as it was; a null index_out asks
// about presence alone.
int s_lookup_var_func_label(const sym_t *sym, int32_t *index_out) {
  const sym_index_t *e =
      static_cast<const sym_index_t *>(hash_find(cObjSymbolTable.sym_index, &sym));
  if (e == nullptr) return 0;
  if (index_out != nullptr) *index_out = e->index;
  return 1;
}

void s_insert_sym(const sym_t *sym, uint8_t *entry) {
  sym_entry_t *e = static_cast<sym_entry_t *>(checked_hash_add(cObjSymbolTable.sym_entry, &sym));
  e->entry = entry;
}

uint8_t *s_lookup_syment(const sym_t *sym) {
  const sym_entry_t *e =
      static_cast<const sym_entry_t *>(hash_find(cObjSymbolTable.sym_entry, &sym));
  return e != nullptr ? e->entry : nullptr;
}

void s_insert_sue_def(const tag_t *tag, int32_t index) {
  tag_index_t *e = static_cast<tag_index_t *>(checked_hash_add(cObjSymbolTable.tag_index, &tag));
  e->index = index;
}

// A tag that is found may still yield -1, because it is registered before its entries exist.
int s_lookup_sue_def(const tag_t *tag, int32_t *index_out) {
  const tag_index_t *e =
      static_cast<const tag_index_t *>(hash_find(cObjSymbolTable.tag_index, &tag));
  if (e == nullptr) return 0;
  if (index_out != nullptr) *index_out = e->index;
  return 1;
}

int s_has_reference(const sym_t *sym) { return hash_find(cReferenceHash, &sym) != nullptr; }

// Does nothing for a symbol that is already waiting, so it can be called for each use. The list
// beside the hash keeps the order of first reference, which the hash, keyed by address, would
// lose.
void s_add_reference(const sym_t *sym) {
  if (s_has_reference(sym)) return;
  const sym_t **slot = static_cast<const sym_t **>(checked_list_append(cReferenceList));
  *slot = sym;
  reference_t *r = static_cast<reference_t *>(checked_hash_add(cReferenceHash, &sym));
  r->relocs = checked_list_create(sizeof(uint8_t *));
  r->calls = checked_list_create(sizeof(uint8_t *));
  r->slot = slot;
}

// The entry is already in its section's list; this notes where its symbol index has to be written
// once it is known.
void s_add_reference_reloc(const sym_t *sym, uint8_t *entry) {
  s_add_reference(sym);
  reference_t *r = static_cast<reference_t *>(hash_find(cReferenceHash, &sym));
  *static_cast<uint8_t **>(checked_list_append(r->relocs)) = entry;
}

// slot points to a whole auxiliary entry, of which the first four bytes are patched.
void s_add_reference_auxcall(const sym_t *sym, uint8_t *slot) {
  s_add_reference(sym);
  reference_t *r = static_cast<reference_t *>(hash_find(cReferenceHash, &sym));
  *static_cast<uint8_t **>(checked_list_append(r->calls)) = slot;
}

// Frees the two lists of pointers, not the entries pointed to: those belong to the section and
// symbol lists.
void s_free_pair_value_as_list(reference_t *r) {
  list_free(r->relocs, nullptr);
  list_free(r->calls, nullptr);
  r->relocs = r->calls = nullptr;
}

void s_release_reference(void *element) {
  s_free_pair_value_as_list(static_cast<reference_t *>(element));
}

// The list element is cleared rather than unlinked: finding it would walk the whole list.
void s_remove_reference(const sym_t *sym) {
  reference_t *r = static_cast<reference_t *>(hash_find(cReferenceHash, &sym));
  // Must come before the delete, which drops the record holding slot.
  // s_populate_external_references passes over a cleared element.
  if (r != nullptr) *r->slot = nullptr;
  hash_delete(cReferenceHash, &sym, s_release_reference);
}

// Called when a symbol gets its index. It completes the relocations and call-graph entries written
// before that moment and then drops the record; a symbol that nothing has referred to needs no
// work.
void s_patch_references(const sym_t *sym, int32_t index) {
  reference_t *r = static_cast<reference_t *>(hash_find(cReferenceHash, &sym));
  if (r == nullptr) return;
  for (void *e = list_first(r->relocs); e != nullptr; e = list_next(e)) {
    uint8_t *reloc = *static_cast<uint8_t **>(e);
    if (reloc == nullptr) break;
    coff_set32(reloc + COFF_R_SYMNDX, static_cast<uint32_t>(index));
  }
  for (void *e = list_first(r->calls); e != nullptr; e = list_next(e))
    coff_set32(*static_cast<uint8_t **>(e), static_cast<uint32_t>(index));
  s_remove_reference(sym);
}

bool s_is_code(const section_rec_t *s) { return getScnType(&s->header) == CODE_SECTION; }

void s_generate_relocation(section_rec_t *section, int32_t index, uint16_t type, int16_t addend,
                           const sym_t *sym, bool forward) {
  if (sym == nullptr) post_error(100, "attempting relocation on NULL symbol");
  uint8_t *r = static_cast<uint8_t *>(checked_list_append(section->relocs));
  // The address is that of the item appended next, counted from the section's start without its
  // s_paddr. With 5 items present a code section gives 10 and a data section 5. The relocation
  // must therefore be made before s_add_raw.
  const uint32_t items = static_cast<uint32_t>(section->raw->size());
  coff_set32(r + COFF_R_VADDR, s_is_code(section) ? 2 * items : items);
  coff_set32(r + COFF_R_SYMNDX, static_cast<uint32_t>(index));
  coff_set16(r + COFF_R_OFFSET, static_cast<uint16_t>(addend));
  coff_set16(r + COFF_R_TYPE, type);
  if (forward) s_add_reference_reloc(sym, r);
}

// A relocation against sym for the item appended next, with its index or a forward reference.
void s_relocate(section_rec_t *section, uint16_t type, int addend, const sym_t *sym) {
  int32_t index = 0;
  // An unknown symbol is written with index 0 for the moment and queued, so that
  // s_patch_references can overwrite it. The addend is cut to the 16 bits of its field.
  const bool known = sym != nullptr && s_lookup_var_func_label(sym, &index);
  s_generate_relocation(section, known ? index : 0, type, static_cast<int16_t>(addend), sym,
                        !known);
}

// An item is a full 16-bit word in code but a single byte in data, where s_build_image keeps the
// low eight bits.
void s_add_raw(section_rec_t *section, uint16_t item) {
  section->raw->push_back(item);
}

// ---- Sections -----------------------------------------------------------------------------------

section_rec_t *s_find_section(const char *name) {
  const auto hit = cSectionByName.find(name);
  return hit != cSectionByName.end() ? hit->second : nullptr;
}

int s_has_section(const char *name) { return s_find_section(name) != nullptr; }

section_rec_t *s_get_section(const char *name) {
  section_rec_t *s = s_find_section(name);
  VRC_ASSERT(s != nullptr);
  return s;
}

section_rec_t *s_add_section(const char *name, int kind, int share, int overlay, int access,
                             int absolute, long address) {
  section_rec_t *s = static_cast<section_rec_t *>(checked_list_append(cSectionList));
  s->name = checked_strdup(name);
  // The count already includes the new element, so the first section is number 1 and section n
  // lands at index n - 1 of the image.
  s->number = cSectionList->count;
  s_set_coff_section_name(&s->header, name);
  set_scn_flags(&s->header, kind, absolute, share, overlay, access);
  if (absolute) s->header.s_paddr = s->position = static_cast<uint32_t>(address);
  s->relocs = checked_list_create(COFF_RELOC_SIZE);
  s->lines = checked_list_create(COFF_LINENO_SIZE);
  // Allocated separately because a list element is plain memory in which no constructor or
  // destructor runs; s_release_section deletes it.
  s->raw = new std::vector<uint16_t>();
  // The key views s->name rather than name, since a caller may free its own string at once, as
  // s_function_begin does.
  cSectionByName.emplace(s->name, s);
  return s;
}

// Finds or makes the section and makes it the current one of its kind. For a known name the
// attributes and address stay as first given, and output continues at the old position. The second
// pass relies on this to return to the sections of the first.
section_rec_t *s_section(const char *name, int kind, int share, int overlay, int access,
                         int absolute, long address) {
  VRC_ASSERT(name != nullptr && *name != '\0');
  VRC_ASSERT(kind >= CODE_SECTION && kind <= ACTREC_SECTION);
  section_rec_t *s = s_has_section(name)
                         ? s_get_section(name)
                         : s_add_section(name, kind, share, overlay, access, absolute, address);
  switch (kind) {
    case CODE_SECTION: cCurrentCodeSection = s; break;
    case IDATA_SECTION: cCurrentIdataSection = s; break;
    case UDATA_SECTION: cCurrentUdataSection = s; break;
    case ROMDATA_SECTION: cCurrentRomdataSection = s; break;
    default: cCurrentFcnOverlaySection = s; break;
  }
  return s;
}

section_rec_t *s_section_of(const sym_t *entry) {
  const section_t *scn = entry->data.section.scn;
  VRC_ASSERT(scn != nullptr);
  return s_section(scn->name, scn->type, (scn->attr & SHARE_ATTR) != 0,
                   (scn->attr & OVERLAY_ATTR) != 0, (scn->attr & ACCESS_ATTR) != 0,
                   (scn->attr & ABSOLUTE_ATTR) != 0, scn->address);
}

// ---- Types and storage classes ------------------------------------------------------------------

uint16_t s_convert_type(const type_t *type) {
  // Derivation levels go in from bit 4 upwards, two bits each, and the base type in bits 0 to 3.
  // An array of pointers to signed int gives 3 << 4 | 1 << 6 | 4 = 0x74.
  uint16_t n_type = 0;
  int shift = 4;
  bool after_function = false;
  const type_t *t = type;
  for (; t != nullptr &&
         (t->type == POINTER_TYPE || t->type == ARRAY_TYPE || t->type == FUNCTION_TYPE);
       t = t->next) {
    uint16_t code = COFF_DT_POINTER;
    if (t->type == FUNCTION_TYPE) {
      code = COFF_DT_FUNCTION;
      // Array levels below this one are written as pointers.
      after_function = true;
    } else if (t->type == ARRAY_TYPE && !after_function) {
      code = COFF_DT_ARRAY;
    }
    // Six levels fit, at shifts 4 to 14. Deeper ones are dropped, but the walk goes on, because it
    // still has to reach the base type.
    if (shift < 16) n_type = static_cast<uint16_t>(n_type | code << shift);
    shift += 2;
  }
  VRC_ASSERT(t != nullptr);
  uint16_t base = COFF_T_NONE;
  if (t->type == BASIC_TYPE) {
    switch (t->data.basic.base) {
      case 0: base = COFF_T_NONE; break;
      case BT_VOID: base = COFF_T_VOID; break;
      case BT_CHAR: base = t->is_signed ? COFF_T_CHAR : COFF_T_UCHAR; break;
      case BT_INT:
        if (t->is_signed)
          base = t->is_short ? COFF_T_SHORT : t->is_long ? COFF_T_LONG : COFF_T_INT;
        else
          base = t->is_short ? COFF_T_USHORT : t->is_long ? COFF_T_ULONG : COFF_T_UINT;
        break;
      case BT_FLOAT: base = COFF_T_FLOAT; break;
      case 5: base = COFF_T_DOUBLE; break;
      default: _assert("basic type of a written symbol", __FILE__, __LINE__);
    }
  } else if (t->type == SUE_TYPE) {
    const tag_t *tag = t->data.sue.tag;
    // A tag without a definition has no kind of entry to describe it, so the type is written as
    // void.
    if (tag == nullptr || tag->type == nullptr) {
      base = COFF_T_VOID;
    } else {
      switch (tag->kind) {
        case STRUCT_TAG: base = COFF_T_STRUCT; break;
        case UNION_TAG: base = COFF_T_UNION; break;
        case ENUM_TAG: base = COFF_T_ENUM; break;
        default: _assert("tag kind of a written symbol", __FILE__, __LINE__);
      }
    }
  } else {
    _assert("base type of a written symbol", __FILE__, __LINE__);
  }
  return static_cast<uint16_t>(n_type | base);
}

// Linkage decides before storage class, so the second switch serves objects with neither external
// nor internal linkage. Labels are answered first, before data.var is read.
uint8_t s_convert_storage_class(const sym_t *sym) {
  if (sym->type == LABEL) return COFF_C_LABEL;
  switch (sym->data.var.linkage) {
    case EXTERNAL_LINKAGE: return COFF_C_EXTERNAL;
    case INTERNAL_LINKAGE: return COFF_C_STATIC;
  }
  switch (sym->data.var.sclass) {
    case STATIC:
    case OVERLAY: return COFF_C_STATIC;
    case AUTO: return COFF_C_AUTO;
  }
  _assert("storage class of a written symbol", __FILE__, __LINE__);
}

// ---- Tags and auxiliary entries -----------------------------------------------------------------

bool s_is_su_node(const type_t *t) {
  // Undefined tags are turned down here, so callers may use tag->type without a test of their own.
  // Enums fail the last condition and get no tag entries.
  return t->type == SUE_TYPE && t->data.sue.tag != nullptr && t->data.sue.tag->type != nullptr &&
         (t->data.sue.tag->type->type == STRUCT_TAG || t->data.sue.tag->type->type == UNION_TAG);
}

void s_define_sue_tag(const tag_t *tag);

// Must run before the caller reads s_count() for its own entry: defining a tag appends a whole run
// of entries, which would make that index wrong or separate an entry from its auxiliary ones.
void s_process_tag_type(const type_t *type) {
  for (const type_t *t = type; t != nullptr; t = t->next)
    if (s_is_su_node(t)) s_define_sue_tag(t->data.sue.tag);
}

// The index of the tag of the last struct or union node with a definition; 0 without one.
// A tag that was never written is an internal error (154).
int32_t s_last_tag_index(const type_t *type, const tag_t **tag_out) {
  int32_t index = 0;
  const tag_t *last = nullptr;
  for (const type_t *t = type; t != nullptr; t = t->next) {
    if (!s_is_su_node(t)) continue;
    last = t->data.sue.tag;
    // The index can come back as -1 for a tag whose definition is still under way; the error is
    // for a tag with no record at all.
    if (!s_lookup_sue_def(last, &index)) post_error(154, last->name);
  }
  if (tag_out != nullptr) *tag_out = last;
  return last != nullptr ? index : 0;
}

// Collects the counts of the array levels, outermost first, and passes over other levels: [2][3]
// gives 2 and 3. The limit matters, as a fifth count would land at offset 16, past the field.
void s_convert_array_dimensions(const type_t *type, uint8_t *aux) {
  int level = 0;
  for (const type_t *t = type; t != nullptr && level < 4; t = t->next)
    if (t->type == ARRAY_TYPE)
      coff_set16(aux + COFF_X_DIMEN + 2 * level++, static_cast<uint16_t>(t->data.array.count));
}

// Adds the one auxiliary entry that an array, struct or union variable needs and sets the count to
// match. The symbol entry must be the last one appended. Arrays are tested first, so an array of
// structs gets its dimensions as well as the tag's index.
void s_add_aux_arr_or_sue_var(const type_t *type, uint8_t *entry) {
  const tag_t *tag = nullptr;
  const int32_t index = s_last_tag_index(type, &tag);
  entry[COFF_N_NUMAUX] = 0;
  uint8_t *aux = nullptr;
  if (coff_isAry(entry)) {
    aux = s_new_entry();
    coff_set32(aux + COFF_X_TAGNDX, static_cast<uint32_t>(index));
    s_convert_array_dimensions(type, aux);
    coff_set16(aux + COFF_X_SIZE, static_cast<uint16_t>(ll_sizeof_type(type)));
  } else if (coff_is_sue_var(entry)) {
    VRC_ASSERT(tag != nullptr);
    aux = s_new_entry();
    coff_set32(aux + COFF_X_TAGNDX, static_cast<uint32_t>(index));
    // The size is that of the struct or union itself, also for a pointer to one.
    coff_set16(aux + COFF_X_SIZE, static_cast<uint16_t>(tag->type->size));
  } else {
    return;
  }
  entry[COFF_N_NUMAUX] = 1;
  // A tag still being written (a pointer back to an enclosing struct) gets its index when
  // its own entry is made.
  if (tag != nullptr && index == -1) {
    tag_ref_t *ref = static_cast<tag_ref_t *>(list_insert(s_forward_tag_references));
    if (ref == nullptr) post_error(101);
    ref->tag = tag;
    ref->aux = aux;
  }
}

// For a bit-field the size field holds the width in bits; its position is in the symbol entry's
// value.
void s_add_aux_field(const member_t *member, uint8_t *entry) {
  uint8_t *aux = s_new_entry();
  coff_set16(aux + COFF_X_SIZE, static_cast<uint16_t>(member->bitfield_width));
  entry[COFF_N_NUMAUX] = 1;
}

void s_sue_member(const member_t *member, int kind) {
  VRC_ASSERT(kind != ENUM_TAG);
  // Adds nothing when called from s_define_sue_tag, which has already gone through these types. No
  // other tag's entries can therefore land among the members.
  s_process_tag_type(member->type);
  std::string name;
  if (member->name != nullptr)
    name = member->name;
  else
    name = "__member_" + std::to_string(s_anonymous_member_counter++);
  uint8_t *e =
      s_add_entry(name.c_str(), 0, COFF_SCNUM_ABSOLUTE, s_convert_type(member->type), 0, 0);
  if (member->is_bitfield) {
    e[COFF_N_SCLASS] = COFF_C_BITFIELD;
    // The value of a bit-field is its distance in bits from the start of the struct: byte offset 2
    // and bit 3 give 19.
    coff_set32(e + COFF_N_VALUE, static_cast<uint32_t>(8 * member->offset + member->bitfield_pos));
    s_add_aux_field(member, e);
  } else {
    e[COFF_N_SCLASS] = kind == STRUCT_TAG ? COFF_C_STRUCT_MEMBER : COFF_C_UNION_MEMBER;
    coff_set32(e + COFF_N_VALUE, static_cast<uint32_t>(member->offset));
    s_add_aux_arr_or_sue_var(member->type, e);
  }
}

// Writes a struct or union as one unbroken run: the tag entry, its members and .eos. Tags that the
// members use are written first, by recursion, so their runs lie ahead of this one.
void s_define_sue_tag(const tag_t *tag) {
  if (s_lookup_sue_def(tag, nullptr)) return;
  // Registered before the recursion, so that a struct that reaches itself through a pointer is
  // found and not entered again.
  s_insert_sue_def(tag, -1);
  const tag_type_t *def = tag->type;
  for (const member_t *m = def->members; m != nullptr; m = m->next) s_process_tag_type(m->type);

  // Read only now, since the loop above may have appended other tags. If those took indices 10 to
  // 15, this tag gets 16.
  const int32_t index = s_count();
  static_cast<tag_index_t *>(hash_find(cObjSymbolTable.tag_index, &tag))->index = index;
  while (tag_ref_t *ref = static_cast<tag_ref_t *>(list_first(s_forward_tag_references))) {
    if (ref->tag != tag) break;
    coff_set32(ref->aux + COFF_X_TAGNDX, static_cast<uint32_t>(index));
    list_pop(s_forward_tag_references);
  }

  VRC_ASSERT(def->type == STRUCT_TAG || def->type == UNION_TAG);
  const bool is_struct = def->type == STRUCT_TAG;
  s_add_entry(tag->name, 0, COFF_SCNUM_DEBUG, is_struct ? COFF_T_STRUCT : COFF_T_UNION,
              is_struct ? COFF_C_STRUCT_TAG : COFF_C_UNION_TAG, 1);
  uint8_t *aux = s_new_entry();
  coff_set16(aux + COFF_X_SIZE, static_cast<uint16_t>(def->size));
  // The link is set afterwards: a tag learns the index of the tag written next, and the last one
  // is not linked onward.
  if (s_previous_tag_aux != nullptr)
    coff_set32(s_previous_tag_aux + COFF_X_ENDNDX, static_cast<uint32_t>(index));
  s_previous_tag_aux = aux;

  for (const member_t *m = def->members; m != nullptr; m = m->next) s_sue_member(m, def->type);

  s_add_entry(".eos", 0, COFF_SCNUM_DEBUG, 0, COFF_C_END_OF_STRUCT, 1);
  uint8_t *eos = s_new_entry();
  coff_set32(eos + COFF_X_TAGNDX, static_cast<uint32_t>(index));
  coff_set16(eos + COFF_X_SIZE, static_cast<uint16_t>(def->size));
}

// Must come before s_add_aux_calls: this sets the number of auxiliary entries to 1, and the call
// entries add to it. Activation record number 0 means that the function has none.
void s_add_aux_fcn(const sym_t *function, uint8_t *entry, const section_rec_t *act_rec) {
  uint8_t *aux = s_new_entry();
  coff_set32(aux + COFF_X_TAGNDX,
             static_cast<uint32_t>(s_last_tag_index(function->data.var.type, nullptr)));
  coff_set16(aux + COFF_X_ACTSCNUM,
             static_cast<uint16_t>(act_rec != nullptr ? act_rec->number : 0));
  entry[COFF_N_NUMAUX] = 1;
}

// The non-extended program's call graph for the linker: one entry per callee, in record order,
// then one marking an interrupt handler by its priority.
void s_add_aux_calls(const sym_t *function, uint8_t *entry) {
  constexpr uint32_t INDIRECT = 0xFFFFFFFF;
  // The first word of a call entry names the callee. A callee without an index has its entry
  // queued, and s_patch_references fills in the word later. An indirect call has no callee to name
  // and gets 0xFFFFFFFF.
  for (const call_record_t *c = function->data.var.calls; c != nullptr; c = c->next) {
    uint8_t *aux = s_new_entry();
    ++entry[COFF_N_NUMAUX];
    int32_t index = 0;
    if (c->type == CALL_INDIRECT)
      coff_set32(aux, INDIRECT);
    else if (s_lookup_var_func_label(c->callee, &index))
      coff_set32(aux, static_cast<uint32_t>(index));
    else
      s_add_reference_auxcall(c->callee, aux);
  }
  // This entry leaves the first word alone and puts its mark in the second: 2 for a fast
  // interrupt, 1 for another.
  if (const interrupt_info_t *irq = function->data.var.interrupt) {
    uint8_t *aux = s_new_entry();
    ++entry[COFF_N_NUMAUX];
    coff_set32(aux + 4, irq->fast ? 2 : 1);
  }
}

// ---- Debugging entries --------------------------------------------------------------------------

void s_source_file_end() { s_add_entry(".eof", 0, COFF_SCNUM_DEBUG, 0, COFF_C_END_OF_FILE, 0); }

int s_source_file_begin(const char *path, uint32_t first_line, int flag) {
  if (s_previous_file_entry != nullptr) {
    s_source_file_end();
    // Counted after the .eof, so it is the index the new .file entry is about to get. With .file
    // at 0, its auxiliary entry at 1 and .eof at 2, the old entry's value becomes 3.
    coff_set32(s_previous_file_entry + COFF_N_VALUE, static_cast<uint32_t>(s_count()));
  } else {
    cSourceFileIndex = s_count();
  }
  // A path that comes up again gets a further .file entry but keeps the index of its first, and
  // line entries refer to that one.
  if (hash_find(entered_file_hash, &path) == nullptr) {
    char *copy = checked_strdup(path);
    entered_file_t *f = static_cast<entered_file_t *>(hash_add(entered_file_hash, &copy));
    if (f == nullptr) {
      // The table did not take the copy, so s_release_entered_file will not free it.
      std::free(copy);
      post_error(101);
    }
    f->index = s_count();
  }
  uint8_t *e = s_add_entry(".file", 0, COFF_SCNUM_DEBUG, 0, COFF_C_FILE, 1);
  uint8_t *aux = s_new_entry();
  coff_set32(aux + COFF_X_OFFSET, s_add_coff_string(path));
  coff_set32(aux + COFF_X_INCLINE, first_line);
  aux[COFF_X_FILEFLAG] = static_cast<uint8_t>(flag);
  s_previous_file_entry = e;
  return 1;
}

// The .file index of the file an instruction is charged to.
int32_t s_file_index(const char *file) {
  // While the same name pointer keeps coming, the path need not be made absolute and hashed again.
  if (file != nullptr && file == s_last_line_file) return s_last_line_file_index;
  VRC_ASSERT(file != nullptr);
  // The table is keyed by the paths given to s_source_file_begin, so those must be absolute as
  // well; a file that was not entered there fails the assertion below.
  const std::string absolute = platform_absolute_path(file);
  const char *key = absolute.c_str();
  const entered_file_t *f = static_cast<const entered_file_t *>(hash_find(entered_file_hash, &key));
  VRC_ASSERT(f != nullptr);
  s_last_line_file = file;
  s_last_line_file_index = f->index;
  return f->index;
}

// The entries are made in the first pass, with address and section number 0. s_insert_sym records
// where they are, so that s_place_function can complete them when the second pass reaches the
// code.
void s_function_begin(const sym_t *bf_entry, const sym_t *function) {
  VRC_ASSERT(function != nullptr);
  // An index at this point means that the function was already begun.
  if (s_lookup_var_func_label(function, nullptr)) post_error(153, function->name);
  s_process_tag_type(function->data.var.type);

  section_rec_t *act_rec = nullptr;
  if (function->data.var.act_rec) {
    char *name = sym_make_act_rec_scn_name(function->name);
    // s_section also makes this the current overlay section, so overlay variables met from here on
    // are placed in it.
    act_rec = s_section(name, ACTREC_SECTION, 0, 0, 0, 0, 0);
    std::free(name);
  }

  const int32_t index = s_count();
  s_patch_references(function, index);
  s_insert_func(function, index);
  uint8_t *e = s_add_entry(function->name, 0, 0, s_convert_type(function->data.var.type),
                           s_convert_storage_class(function), 0);
  s_insert_sym(function, e);
  s_add_aux_fcn(function, e, act_rec);
  if constexpr (!vrc_extended_mode) s_add_aux_calls(function, e);

  const int32_t bf_index = s_count();
  s_insert_sym(bf_entry, s_add_entry(".bf", 0, 0, 0, COFF_C_FUNCTION, 1));
  uint8_t *aux = s_new_entry();
  coff_set16(aux + COFF_X_LNNO, static_cast<uint16_t>(bf_entry->line));
  // A .bf points to the .bf entry of the next function, unlike a .bb, which points to the
  // auxiliary entry of its own .eb.
  if (s_previous_bf_aux != nullptr)
    coff_set32(s_previous_bf_aux + COFF_X_ENDNDX, static_cast<uint32_t>(bf_index));
  s_previous_bf_aux = aux;
}

void s_function_end(const sym_t *ef_entry) {
  s_insert_sym(ef_entry, s_add_entry(".ef", 0, 0, 0, COFF_C_FUNCTION, 1));
  uint8_t *aux = s_new_entry();
  coff_set16(aux + COFF_X_LNNO, static_cast<uint16_t>(ef_entry->line));
}

// Blocks get the code section's position as it stands in the first pass: the start address.
void s_block_begin(const sym_t *bb_entry) {
  VRC_ASSERT(cCurrentCodeSection != nullptr);
  s_add_entry(".bb", cCurrentCodeSection->position,
              static_cast<int16_t>(cCurrentCodeSection->number), 0, COFF_C_BLOCK, 1);
  uint8_t *aux = s_new_entry();
  coff_set32(aux + COFF_X_SRCNDX, static_cast<uint32_t>(cSourceFileIndex));
  coff_set16(aux + COFF_X_LNNO, static_cast<uint16_t>(bb_entry->line));
  // Inserted at the front, so that with nested blocks the innermost one is closed first.
  uint8_t **slot = static_cast<uint8_t **>(list_insert(cAuxBobfList));
  if (slot == nullptr) post_error(101);
  *slot = aux;
}

void s_block_end(const sym_t *eb_entry) {
  VRC_ASSERT(cCurrentCodeSection != nullptr);
  s_add_entry(".eb", cCurrentCodeSection->position,
              static_cast<int16_t>(cCurrentCodeSection->number), 0, COFF_C_BLOCK, 1);
  // The index of the auxiliary entry about to be made, not of .eb itself: with .eb at 40 the
  // matching .bb gets 41.
  const int32_t aux_index = s_count();
  uint8_t *aux = s_new_entry();
  coff_set32(aux + COFF_X_SRCNDX, static_cast<uint32_t>(cSourceFileIndex));
  coff_set16(aux + COFF_X_LNNO, static_cast<uint16_t>(eb_entry->line));
  uint8_t **open = static_cast<uint8_t **>(list_first(cAuxBobfList));
  VRC_ASSERT(open != nullptr);
  coff_set32(*open + COFF_X_ENDNDX, static_cast<uint32_t>(aux_index));
  list_pop(cAuxBobfList);
}

// ---- Data objects -------------------------------------------------------------------------------

// Diagnostics about a symbol are reported at its declaration.
struct position_guard_t {
  // These initializers run before the constructor's body, so they hold the position as it was. The
  // destructor puts it back, also when post_error leaves by an exception.
  std::string file = yyfilename;
  int line = yylineno;
  position_guard_t(const sym_t *sym) {
    yyfilename = sym->file != nullptr ? sym->file : "";
    yylineno = static_cast<int>(sym->line);
  }
  ~position_guard_t() {
    yyfilename = file;
    yylineno = line;
  }
};

// Reports a RAM variable whose range does not fit the section it is headed for: an access section
// wants near variables, another section far ones.
void s_check_range(const sym_t *v) {
  const type_t *t = v->data.var.type;
  const int sclass = v->data.var.sclass;
  if (t == nullptr || t->location != RAM_LOC || sclass == EXTERN || sclass == AUTO) return;
  const section_rec_t *s =
      v->data.var.init != nullptr ? cCurrentIdataSection : cCurrentUdataSection;
  if (s == nullptr) return;
  const bool access = (s->header.s_flags & COFF_SCN_ACCESS) != 0;
  if (access && t->range != NEAR_RANGE) {
    position_guard_t at(v);
    post_error(2001, v->name, s->name);
  } else if (!access && t->range != FAR_RANGE) {
    position_guard_t at(v);
    post_error(1303, v->name, s->name);
  }
}

// Writes a data object's symbol entry and its bytes, then moves the section's position on. A
// symbol that already has an index is passed over, so its bytes are not stored twice.
void s_variable(const sym_t *sym, const idata_t *init) {
  if (s_lookup_var_func_label(sym, nullptr)) return;
  const type_t *type = sym->data.var.type;
  s_process_tag_type(type);

  const bool is_auto = sym->data.var.sclass == AUTO;
  section_rec_t *home = nullptr;
  if (!is_auto) {
    // The order of the tests matters: an object in ROM goes to romdata whatever its storage class,
    // and an overlay object goes to the overlay section even with an initializer.
    if (type->location == ROM_LOC)
      home = cCurrentRomdataSection;
    else if (sym->data.var.sclass == OVERLAY)
      home = cCurrentFcnOverlaySection;
    else if (init != nullptr)
      home = cCurrentIdataSection;
    else
      home = cCurrentUdataSection;
    VRC_ASSERT(home != nullptr);
  }
  const uint32_t size = static_cast<uint32_t>(ll_sizeof_type(type));
  // A static parameter's alias names the same bytes: written just before it, taking no room.
  if (const sym_t *alias = sym->data.var.alias) {
    VRC_ASSERT(home != nullptr && !s_lookup_var_func_label(alias, nullptr));
    const int32_t alias_index = s_count();
    s_patch_references(alias, alias_index);
    s_insert_var(alias, alias_index);
    uint8_t *a = s_add_entry(alias->name, home->position, static_cast<int16_t>(home->number),
                             s_convert_type(alias->data.var.type), s_convert_storage_class(alias),
                             0);
    s_add_aux_arr_or_sue_var(alias->data.var.type, a);
  }

  const int32_t index = s_count();
  s_patch_references(sym, index);
  s_insert_var(sym, index);
  uint8_t *e = is_auto ? s_add_entry(sym->name, static_cast<uint32_t>(sym->data.var.offset),
                                     COFF_SCNUM_ABSOLUTE, s_convert_type(type),
                                     s_convert_storage_class(sym), 0)
                       : s_add_entry(sym->name, home->position, static_cast<int16_t>(home->number),
                                     s_convert_type(type), s_convert_storage_class(sym), 0);
  s_add_aux_arr_or_sue_var(type, e);
  // An automatic object has no home section, so nothing below may run for it; its value is its
  // offset, not an address.
  if (is_auto) return;

  const bool in_rom = getScnType(&home->header) == ROMDATA_SECTION;
  if (in_rom) VRC_ASSERT(cInstSet == INSTSET_RASTEL);
  // Bytes and position advance separately: items are stored one by one, while position moves by
  // the whole size at the end. The initializer list must therefore cover the full size, or the
  // addresses of later objects no longer match their bytes.
  if (init != nullptr) {
    for (const idata_t *item = init; item != nullptr; item = item->next) {
      if (item->type == VALUE_INITIALIZER) {
        s_add_raw(home, item->data.value);
        continue;
      }
      if (item->type == BYTES_INITIALIZER) {
        for (int32_t i = 0; i < item->data.run.count; ++i) s_add_raw(home, item->data.run.bytes[i]);
        continue;
      }
      VRC_ASSERT(item->type == ADDRESS_INITIALIZER);
      // An address is stored one byte per item. A three-byte address takes items with byte 0, 1
      // and 2, and each gets its own relocation against the symbol.
      static const uint16_t by_byte[] = {REL_LOW, REL_HIGH, REL_UPPER};
      const int byte = item->data.address.byte;
      VRC_ASSERT(byte >= 0 && byte <= 2);
      s_relocate(home, by_byte[byte], item->data.address.offset, item->data.address.sym);
      s_add_raw(home, 0);
    }
  } else if (in_rom) {
    // The size of romdata is taken from the stored bytes, not from position, so an object without
    // an initializer needs its zeros written out. Udata does not.
    for (uint32_t i = 0; i < size; ++i) s_add_raw(home, 0);
  }
  home->position += size;
}

void s_first_pass_variable(const sym_t *v) {
  s_check_range(v);
  // A function's entry comes from s_function_begin, or from s_populate_external_references if it
  // is merely referred to.
  if (is_type_function(v->data.var.type)) return;
  const int sclass = v->data.var.sclass;
  // What passes is storage that this file provides. Another declaration is left out here and
  // becomes an undefined symbol if something refers to it.
  if (sclass != STATIC && sclass != AUTO && sclass != OVERLAY &&
      (v->data.var.flags & (SYM_TENTATIVE | SYM_INITIALIZED)) == 0)
    return;
  if (v->data.var.is_enum_const || (v->data.var.flags & SYM_PROTOTYPE_PARAM) != 0) return;
  // An alias is written with its parameter, in the parameter's section.
  if (v->data.var.is_alias) return;
  s_variable(v, v->data.var.init);
}

// ---- Code ---------------------------------------------------------------------------------------

int s_instruction(const inst_t *ins, long line, const char *file, int32_t function_index) {
  section_rec_t *s = cCurrentCodeSection;
  VRC_ASSERT(s != nullptr);
  if (line != 0) {
    uint8_t *l = static_cast<uint8_t *>(checked_list_append(s->lines));
    coff_set32(l + COFF_L_SRCNDX, static_cast<uint32_t>(s_file_index(file)));
    coff_set16(l + COFF_L_LNNO, static_cast<uint16_t>(line));
    // Taken from position, this address includes the base of an absolute section, whereas a
    // relocation's address does not.
    coff_set32(l + COFF_L_PADDR, s->position);
    coff_set32(l + COFF_L_FCNNDX, static_cast<uint32_t>(function_index));
  }
  VRC_ASSERT(ins->opcode != INST_BANKSEL);
  uint16_t word = 0;
  setInstType(&word, static_cast<unsigned>(ins->opcode), cInstSet);
  // Literals are put into the word now. A symbol operand instead adds a relocation, which has to
  // precede s_add_raw in order to name this word.
  for (int i = 0; i < 3; ++i) {
    const inst_operand_t &op = ins->operand[i];
    if (op.type == SYMBOL_OP) {
      if (op.reloc_type != REL_NONE) s_relocate(s, op.reloc_type, op.offset, op.data.symbol.sym);
    } else if (op.type == LITERAL_OP) {
      const unsigned value = static_cast<uint16_t>(op.data.literal);
      if (i == 0) setOperandOne(&word, value, cInstSet);
      if (i == 1) setOperandTwo(&word, value, cInstSet);
      if (i == 2) setOperandThree(&word, value, cInstSet);
    }
  }
  s_add_raw(s, word);
  s->position += 2;
  return 1;
}

// Labels get their entries in the second pass, when position is the real address. Earlier uses of
// the label were queued and are patched here; later ones find the index.
void s_label(const ocode_t *oc) {
  VRC_ASSERT(oc->data.label.used_in_relocation);
  const sym_t *label = oc->data.label.sym;
  VRC_ASSERT(label != nullptr);
  section_rec_t *s = cCurrentCodeSection;
  const int32_t index = s_count();
  s_insert_sym(label, s_add_entry(label->name, s->position, static_cast<int16_t>(s->number), 0,
                                  COFF_C_LABEL, 0));
  s_patch_references(label, index);
  s_insert_label(label, index);
}

void s_place_function(const ocode_t *oc) {
  const sym_t *function = oc->data.funct.sym;
  VRC_ASSERT(function != nullptr);
  section_rec_t *s = cCurrentCodeSection;
  const uint16_t scnum = static_cast<uint16_t>(s->number);
  if (oc->type == OC_BFUNCT) {
    uint8_t *e = s_lookup_syment(function);
    VRC_ASSERT(e != nullptr);
    // The lookup also sets s_current_function_index, which s_code_section hands to the
    // instructions that follow.
    const int found = s_lookup_var_func_label(function, &s_current_function_index);
    VRC_ASSERT(found);
    uint8_t *bf = s_lookup_syment(function->data.var.bf);
    VRC_ASSERT(bf != nullptr);
    for (uint8_t *entry : {e, bf}) {
      coff_set32(entry + COFF_N_VALUE, s->position);
      coff_set16(entry + COFF_N_SCNUM, scnum);
    }
  } else {
    uint8_t *ef = s_lookup_syment(function->data.var.ef);
    VRC_ASSERT(ef != nullptr);
    // position is already past the last word, and .ef gets the address of that word: three words
    // from 0x10 leave position at 0x16 and .ef at 0x14.
    coff_set32(ef + COFF_N_VALUE, s->position - 2);
    coff_set16(ef + COFF_N_SCNUM, scnum);
  }
}

void s_code_section(const section_t *scn) {
  int counter = 0;
  for (const ocode_t *oc = scn->code; oc != nullptr; oc = oc->next) {
    // The listing is a side output; counter runs on by what printOcode returns and does not affect
    // the object.
    if (emit_assembly_flag) {
      std::printf("%4d", counter);
      counter += printOcode(oc, 1);
    }
    switch (oc->type) {
      case OC_INST:
        s_instruction(oc->data.inst.ins, oc->line, oc->file, s_current_function_index);
        break;
      case OC_BFUNCT:
      case OC_EFUNCT: s_place_function(oc); break;
      case OC_LABEL: s_label(oc); break;
      default: break;
    }
  }
}

// ---- Writing ------------------------------------------------------------------------------------

void s_populate_external_references() {
  // Runs after both passes, when a symbol still waiting for an index has not been written by this
  // file. Such symbols go at the end of the symbol table, in order of first reference.
  void *next = nullptr;
  for (void *e = list_first(cReferenceList); e != nullptr; e = next) {
    next = list_next(e);
    const sym_t *sym = *static_cast<const sym_t **>(e);
    if (sym == nullptr) continue;
    // Storage of this file should have been written in the first pass, so a reference left over
    // for it is an error, not an external symbol.
    if (sym->type == VARIABLE &&
        (sym->data.var.sclass == STATIC || sym->data.var.sclass == OVERLAY ||
         (sym->data.var.flags & (SYM_TENTATIVE | SYM_INITIALIZED)) != 0))
      post_error(151, sym->name);
    const int32_t index = s_count();
    s_add_entry(sym->name, 0, COFF_SCNUM_UNDEFINED,
                sym->type == VARIABLE ? s_convert_type(sym->data.var.type) : 0,
                s_convert_storage_class(sym), 0);
    s_patch_references(sym, index);
  }
}

template <typename F>
void s_for_each(list_t *list, F f) {
  for (void *e = list_first(list); e != nullptr; e = list_next(e)) f(e);
}

// Copies the lists into the image's contiguous arrays. Patching must be finished by now, as the
// pointers kept elsewhere reach the lists and not these copies.
void s_build_image() {
  Coff *img = cOutput;
  img->filehdr.f_nsyms = static_cast<uint32_t>(cCoffSymbolList->count);
  img->symbols.reserve(COFF_SYMENT_SIZE * cCoffSymbolList->count);
  s_for_each(cCoffSymbolList, [img](void *e) {
    const uint8_t *p = static_cast<const uint8_t *>(e);
    img->symbols.insert(img->symbols.end(), p, p + COFF_SYMENT_SIZE);
  });

  // The four bytes of the length come first and count towards it: "ab" and "cde" get offsets 4 and
  // 7, and the length is 11.
  img->strings.assign(4, 0);
  img->strings.reserve(cCoffStringOffset);
  coff_set32(img->strings.data(), cCoffStringOffset);
  s_for_each(cCoffStringList, [img](void *e) {
    const char *text = *static_cast<char **>(e);
    img->strings.insert(img->strings.end(), text, text + std::strlen(text) + 1);
  });

  img->sections.resize(static_cast<size_t>(cSectionList->count));
  size_t i = 0;
  s_for_each(cSectionList, [img, &i](void *e) {
    const section_rec_t *rec = static_cast<const section_rec_t *>(e);
    coff_section_t &s = img->sections[i++];
    std::memcpy(s.header.s_name, rec->header.s_name, 8);
    s.header.s_flags = rec->header.s_flags;
    // The header's count is 16 bits wide, so 65535 entries are the most a section can hold; the
    // same goes for line entries.
    if (rec->relocs->count > 0xffff) {
      post_error(1071, rec->name);
    } else {
      s.header.s_nreloc = static_cast<uint16_t>(rec->relocs->count);
      s_for_each(rec->relocs, [&s](void *r) {
        const uint8_t *p = static_cast<const uint8_t *>(r);
        s.relocs.insert(s.relocs.end(), p, p + COFF_RELOC_SIZE);
      });
    }
    if (rec->lines->count > 0xffff) {
      post_error(1070, rec->name);
    } else {
      s.header.s_nlnno = static_cast<uint16_t>(rec->lines->count);
      s_for_each(rec->lines, [&s](void *l) {
        const uint8_t *p = static_cast<const uint8_t *>(l);
        s.lines.insert(s.lines.end(), p, p + COFF_LINENO_SIZE);
      });
    }
    s.header.s_paddr = rec->header.s_paddr;
    const int kind = getScnType(&rec->header);
    // These sections have no raw data, so position supplies the size. An absolute section at 0x200
    // with 16 bytes of variables ends at 0x210 and has size 0x10.
    if (kind == UDATA_SECTION || kind == ACTREC_SECTION) {
      s.header.s_size = rec->position - rec->header.s_paddr;
    } else {
      const bool code = kind == CODE_SECTION;
      s.data.reserve(rec->raw->size() * (code ? 2 : 1));
      for (const uint16_t item : *rec->raw) {
        s.data.push_back(static_cast<uint8_t>(item));
        // Low byte first: the word 0xEF01 is stored as 01 EF.
        if (code) s.data.push_back(static_cast<uint8_t>(item >> 8));
      }
      s.header.s_size = static_cast<uint32_t>(s.data.size());
    }
  });
  img->filehdr.f_nscns = static_cast<uint16_t>(cSectionList->count);
}

// Symbols name their section by a signed 16-bit number; past it no object is written.
constexpr int kMostSections = 32767;

void s_write() {
  if (cSectionList->count > kMostSections) {
    const std::string text = "object file '" + cObjFileName + "': too many sections (" +
                             std::to_string(cSectionList->count) + ", at most " + std::to_string(kMostSections) + ")";
    post_error(1000, text.c_str());
    return;
  }
  // Has to precede s_build_image, because it still adds entries and names, while the image fixes
  // the symbol count and the string table's length.
  s_populate_external_references();
  // The image's vectors throw when memory runs out; that is turned into the diagnostic used
  // elsewhere for a failed allocation.
  try {
    s_build_image();
  } catch (const std::bad_alloc &) {
    post_error(101);
  }
  coff_preWrite(cOutput);
  // A failed write must not pass unnoticed: the run fails and no partial file stays behind.
  if (!coff_write(cOutput)) {
    if (errno == ENOMEM) post_error(101);
    // Copied at once, before a later call can change errno or the text that strerror returned.
    const std::string reason = std::strerror(errno);
    const std::string text = "unable to write object file '" + cObjFileName + "': " + reason;
    post_error(1000, text.c_str());
  }
}

// ---- Set-up and clean-up
// -------------------------------------------------------------------------

void s_release_string(void *element) { std::free(*static_cast<char **>(element)); }
void s_release_entered_file(void *element) {
  std::free(static_cast<entered_file_t *>(element)->path);
}
void s_release_section(void *element) {
  section_rec_t *s = static_cast<section_rec_t *>(element);
  std::free(s->name);
  list_free(s->relocs, nullptr);
  list_free(s->lines, nullptr);
  delete s->raw;
  s->raw = nullptr;
}

// Returns the writer to its starting state, ready for another file. It also runs after an
// incomplete set-up, when some tables were not created and are still null.
void s_free() {
  coff_free(cOutput);
  cOutput = nullptr;
  cObjFileName.clear();
  list_free(cCoffSymbolList, nullptr);
  list_free(cCoffStringList, s_release_string);
  list_free(cSectionList, s_release_section);
  // The keys view names that were freed just above, so the map has to be emptied before it is
  // searched again.
  cSectionByName.clear();
  list_free(cReferenceList, nullptr);
  list_free(s_forward_tag_references, nullptr);
  list_free(cAuxBobfList, nullptr);
  hash_free(cReferenceHash, s_release_reference);
  hash_free(cObjSymbolTable.sym_entry, nullptr);
  hash_free(cObjSymbolTable.sym_index, nullptr);
  hash_free(cObjSymbolTable.tag_index, nullptr);
  hash_free(entered_file_hash, s_release_entered_file);
  cCoffSymbolList = cCoffStringList = cSectionList = cReferenceList = nullptr;
  s_forward_tag_references = cAuxBobfList = nullptr;
  cReferenceHash = entered_file_hash = nullptr;
  cObjSymbolTable = obj_tables_t{};
  cCurrentCodeSection = cCurrentIdataSection = cCurrentUdataSection = nullptr;
  cCurrentRomdataSection = cCurrentFcnOverlaySection = nullptr;
  s_previous_file_entry = s_previous_bf_aux = s_previous_tag_aux = nullptr;
  cSourceFileIndex = 0;
  s_anonymous_member_counter = 0;
  s_current_function_index = 0;
  s_last_line_file = nullptr;
  s_last_line_file_index = 0;
  cCoffStringOffset = 0;
}

// The object file's path has no length limit.
int s_init(const char *path, int instruction_set, int processor, int generic) {
  // Returns 0 with nothing created when there is no path; the caller then stops without writing an
  // object.
  if (path == nullptr) return 0;
  cOutput = coff_create();
  if (cOutput == nullptr) post_error(101);
  cObjFileName = path;
  cOutput->path = path;
  cInstSet = instruction_set;
  cProcType = processor;
  cOutput->opthdr.proc_type = static_cast<uint16_t>(getDvsProcType(processor));
  cOutput->opthdr.ram_width_bits = static_cast<uint16_t>(getRamWidth(processor));
  cOutput->opthdr.rom_width_bits = static_cast<uint16_t>(getRomWidth(processor));
  // The mode flag tells a reader which instruction set the code uses.
  const uint16_t mode = vrc_extended_mode ? COFF_F_EXTENDED : 0;
  cOutput->filehdr.f_flags = static_cast<uint16_t>(generic ? mode | COFF_F_GENERIC : mode);
  cCoffSymbolList = checked_list_create(COFF_SYMENT_SIZE);
  cCoffStringList = checked_list_create(sizeof(char *));
  cCoffStringOffset = 4;
  cSectionList = checked_list_create(sizeof(section_rec_t));
  cReferenceList = checked_list_create(sizeof(const sym_t *));
  s_forward_tag_references = checked_list_create(sizeof(tag_ref_t));
  cAuxBobfList = checked_list_create(sizeof(uint8_t *));
  cReferenceHash = checked_hash_create(sizeof(reference_t), sizeof(const sym_t *), 1024);
  cObjSymbolTable.sym_entry = checked_hash_create(sizeof(sym_entry_t), sizeof(const sym_t *), 1024);
  cObjSymbolTable.sym_index = checked_hash_create(sizeof(sym_index_t), sizeof(const sym_t *), 1024);
  cObjSymbolTable.tag_index = checked_hash_create(sizeof(tag_index_t), sizeof(const tag_t *), 1024);
  // These four tables identify a record by its address, so two symbols of the same name stay
  // apart.
  for (hash_t *t : {cReferenceHash, cObjSymbolTable.sym_entry, cObjSymbolTable.sym_index,
                    cObjSymbolTable.tag_index})
    hash_set_hash(t, s_address_hash);
  entered_file_hash = checked_hash_create(sizeof(entered_file_t), sizeof(char *), 32);
  hash_set_hash(entered_file_hash, s_path_hash);
  hash_set_compare(entered_file_hash, s_path_compare);
  return 1;
}

// Code comes second because it looks up what the first pass makes: sections, function entries and
// the indices of source files. Both passes follow the master list, so its order fixes the symbol
// numbers.
void s_run() {
  // First pass: sections, data, debugging entries.
  for (void *e = list_first(master_symbol_list); e != nullptr; e = list_next(e)) {
    const sym_t *sym = *static_cast<const sym_t **>(e);
    // A SECTION record must precede the objects meant for it, since it is what switches the
    // current section.
    switch (sym->type) {
      case VARIABLE: s_first_pass_variable(sym); break;
      case BEGIN_FUNCTION: s_function_begin(sym, sym->data.marker.sym); break;
      case END_FUNCTION: s_function_end(sym); break;
      case SOURCE_FILE: s_source_file_begin(sym->name, 0, sym->data.file.included); break;
      case BEGIN_BLOCK: s_block_begin(sym); break;
      case END_BLOCK: s_block_end(sym); break;
      case SECTION: s_section_of(sym); break;
      default: _assert("entry kind of the master symbol list", __FILE__, __LINE__);
    }
  }
  // Entered ahead of the second pass, in which s_file_index expects to find the files that code is
  // charged to.
  if (dependent_file_list != nullptr)
    for (void *e = list_first(dependent_file_list); e != nullptr; e = list_next(e))
      s_source_file_begin(*static_cast<char **>(e), 0, 1);
  // Closes the last file, which no later s_source_file_begin will do.
  s_source_file_end();

  // Second pass: the code of each code section.
  for (void *e = list_first(master_symbol_list); e != nullptr; e = list_next(e)) {
    const sym_t *sym = *static_cast<const sym_t **>(e);
    if (sym->type != SECTION || sym->data.section.scn->type != CODE_SECTION) continue;
    // Makes the section current again. The first pass did not move its position, so code starts at
    // the base address, or goes on after code already placed there.
    s_section_of(sym);
    s_code_section(sym->data.section.scn);
  }

  // Once errors have been counted, in this stage or before it, no object is written.
  if (get_error_count() == 0) s_write();
}

}  // namespace

// Runs the writer from set-up to clean-up. The state is global, so calls must not overlap, and
// s_free is reached on each way out: without a path, after a normal run and on an exception.
void emit_write_object_file(const char *path) {
  const int processor = GetProcessor();
  try {
    if (!s_init(path, getInstSet(processor), processor, generic_processor_flag)) {
      s_free();
      return;
    }
    s_run();
  } catch (...) {
    // A fatal diagnostic unwinds to the driver's abort point: no file, nothing kept.
    s_free();
    throw;
  }
  s_free();
}
