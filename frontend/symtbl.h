// Symbol table: scoped symbols, tags and labels; sections; the ordered master list that the
// later stages walk; and the compiler's own made-up symbols.
#pragma once
#include "frontend/const.h"
#include "frontend/type.h"
#include "support/list.h"

struct ocode_t;            // codegen: output-code record
struct idata_t;            // translate: initializer item
struct interrupt_info_t;   // translate: interrupt function record
struct tag_type_t;         // translate: tag definition
struct stmt_t;             // translate: statement list node
struct section_t;
struct call_record_t;

// Entry kinds, sym_t::type.
enum : int {
  LABEL = 0,
  VARIABLE = 1,
  BEGIN_FUNCTION = 2,
  END_FUNCTION = 3,
  SOURCE_FILE = 4,
  BEGIN_BLOCK = 5,
  END_BLOCK = 6,
  SECTION = 7,
};

// data.var.linkage (0: none).
enum : int {
  EXTERNAL_LINKAGE = 100,
  INTERNAL_LINKAGE = 101,
};

// data.var.sclass (0: none given).
enum : int {
  EXTERN = 100,
  STATIC = 101,
  OVERLAY = 102,
  AUTO = 103,
};

// Bits of data.var.flags.
enum : unsigned char {
  SYM_PROTOTYPE_PARAM = 0x01,  // parameter of a prototype, not of a definition
  SYM_TENTATIVE = 0x02,        // file level, no initializer, no class or static
  SYM_INITIALIZED = 0x04,      // file level with an initializer
  SYM_BODY_SEEN = 0x08,        // function body seen
  SYM_HAS_ASM = 0x10,          // function holds in-line assembly
  SYM_IMPLICIT = 0x20,         // declared `extern int f();` by a call of an undeclared name
};

// Bits of data.var.locate.
enum : unsigned char {
  SYM_LOCATE_SECTION = 0x01,   // data.var.section_name is known
  SYM_LOCATE_BANK = 0x02,      // data.var.bank is known
};

// One symbol-table entry; a zero-filled heap record (labels live inside their scope's table).
struct sym_t {
  int type;              // LABEL .. SECTION
  char *name;            // heap copy; the path of a SOURCE_FILE, the name of a SECTION
  long line;
  const char *file;      // shared, not owned
  union {
    struct {
      type_t *type;
      int linkage;
      int sclass;
      int offset;        // frame offset of an AUTO object or parameter
      unsigned char flags;
      interrupt_info_t *interrupt;
      ocode_t *bfunct;   // the function's OC_BFUNCT record
      unsigned char act_rec;  // the function declares an overlay local: it has an activation record
      sym_t *bf;         // BEGIN_FUNCTION entry
      sym_t *ef;         // END_FUNCTION entry
      unsigned char is_enum_const;
      const_t enum_value;
      int refcount;      // uses of a string-literal symbol
      unsigned char *str;
      int str_len;
      unsigned char locate;
      char *section_name;
      int bank;
      idata_t *init;
      sym_t *alias;      // a static or overlay parameter's alias variable
      unsigned char is_alias;        // an alias variable: written only with its parameter
      call_record_t *calls;          // the callees of a defined function, newest first
    } var;
    struct {
      ocode_t *ocode;    // the label's OC_LABEL record
      stmt_t *stmt;      // the statement that defines the label
    } label;
    struct {
      sym_t *sym;        // the function's VARIABLE entry
    } marker;
    struct {
      unsigned char included;  // 0 main source file, 1 inserted on a change of file
    } file;
    struct {
      section_t *scn;
    } section;
  } data;
  int nesting_level;     // symbol-scope depth of a VARIABLE's declaration, 0 at file level
};

// One callee of a function, on the caller's symbol (the non-extended program's call graph).
enum : int {
  CALL_DIRECT = 0,    // a named function
  CALL_INDIRECT = 1,  // through a pointer
};
struct call_record_t {
  int type;           // CALL_DIRECT or CALL_INDIRECT
  sym_t *callee;      // NULL for CALL_INDIRECT
  int count;          // calls of this kind and callee
  call_record_t *next;
  call_record_t *prev;
};

// Tag kinds: STRUCT_TAG, UNION_TAG, ENUM_TAG (frontend/type.h).
struct tag_t {
  char *name;            // heap copy
  int kind;
  tag_type_t *type;      // the definition, NULL until defined
};

// Section types.
enum : int {
  CODE_SECTION = 1,
  IDATA_SECTION = 2,
  UDATA_SECTION = 3,
  ROMDATA_SECTION = 4,
};

// Section attribute bits, section_t::attr.
enum : unsigned char {
  SHARE_ATTR = 0x01,
  OVERLAY_ATTR = 0x02,
  ACCESS_ATTR = 0x04,
  ABSOLUTE_ATTR = 0x08,  // an address was given
};

// Element of section_set, held by value.
struct section_t {
  int type;              // CODE_SECTION .. ROMDATA_SECTION
  char *name;            // heap copy
  unsigned char attr;
  long address;          // with ABSOLUTE_ATTR
  sym_t *symbol;         // the first SECTION entry made for the section
  ocode_t *code;         // output-code list of a code section
  ocode_t *code_tail;    // its last record, while code generation appends
};

// sym_t* of every entry in the order added; walked by the object writer and the optimizer.
extern list_t *master_symbol_list;
// section_t of every section, in the order created.
extern list_t *section_set;

// Module and scopes.
void sym_begin_module();
void sym_begin_prototype();
void sym_end_prototype();
void sym_begin_function(sym_t *function, long line, const char *file);
void sym_end_function(sym_t *function, long line, const char *file);
void sym_begin_block(long line, const char *file);
void sym_end_block(long line, const char *file);
int sym_get_nesting_level();

// Symbols.
sym_t *sym_create_symbol(const char *name, type_t *type, int linkage, int sclass);
void sym_declare_symbol(sym_t *sym, int file_level, long line, const char *file);
// mode 0: all scopes outwards; 2: current scope, then the file scope; else current scope only.
sym_t *sym_lookup_sym(const char *name, int mode);

// Counts a call of callee (NULL: through a pointer) in caller's call records.
void sym_add_call(sym_t *caller, sym_t *callee);
// Not used: always an internal consistency failure.
void sym_remove_call(sym_t *caller, sym_t *callee);

// Tags.
tag_t *sym_declare_tag(const char *name, int kind);
tag_t *sym_lookup_tag(const char *name, int current_only);
int sym_get_fake_tag_name(char *buffer, int size);

// Labels.
sym_t *sym_create_label(const char *name);
sym_t *sym_lookup_label(const char *name);
sym_t *sym_temp_label(long line, const char *file);

// Compiler-made variables: internal, static, entered in no scope.
sym_t *sym_temp_symbol(int size);
sym_t *sym_string_symbol(int length);
sym_t *sym_config_symbol();

// Sections.
sym_t *sym_enter_section(int type, const char *name, int share, int overlay, int access,
                         int absolute, long address);
section_t *sym_get_default_code_section();
section_t *sym_get_current_romdata_scn();
char *sym_get_current_udata_scn_name();
char *sym_get_current_idata_scn_name();
char *sym_make_act_rec_scn_name(const char *function_name);

// Master list and files.
void sym_enter_file(const char *path, long line, const char *file, int included);
void sym_dump_symtbl();

// Back to the state before sym_begin_module, counters included, for unit tests. Frees every
// entry, table, section and list the module made, with each entry's name, type, section name
// and string bytes; records of other modules hung on entries or sections are not touched.
void sym_reset();
