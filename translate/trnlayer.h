// Translation layer: tag definitions and member records, the shared basic types, interrupt
// records, initializer items, string literals and pragmas.  The operations that build tag
// definitions are in translate/trnlayer_decl.h; the type operations (frontend/type.cpp) read
// the records for member lookup and type compatibility.
#pragma once
#include "frontend/const.h"
#include "frontend/pragma.h"
#include "frontend/type.h"

struct sym_t;      // frontend/symtbl.h
struct pcodell_t;  // translate/pcodell.h
struct stmt_t;     // translate/pcodell.h

// One enumeration constant of an enum definition, in declaration order.
struct enum_member_t {
  sym_t *sym;              // the enumeration constant's symbol
  enum_member_t *next;
};

// One member of a struct or union definition.
struct member_t {
  char *name;              // NULL for an anonymous member (aggregate)
  type_t *type;
  long offset;             // byte offset in the aggregate
  int is_bitfield;         // 1 for a bit-field member
  int bitfield_pos;        // first bit in its byte (bit-fields only)
  int bitfield_width;      // width in bits (bit-fields only)
  member_t *next;
};

// The definition of a struct, union or enum tag, hung at the tag (tag_t::type).
struct tag_type_t {
  int type;                // STRUCT_TAG, UNION_TAG or ENUM_TAG
  long size;               // bytes of an object of this type
  union {
    struct { type_t *parent; } su;              // struct/union: enclosing aggregate (always NULL)
    struct { enum_member_t *constants; } en;    // enum: its constants in declaration order
  } data;
  type_t *value_type;      // enum: the basic type of its constants; union: first member's type
  member_t *members;       // struct and union (a union's sorted by name)
};

// ---- Shared basic types ------------------------------------------------------------------------
// Made once by translation's initializer when translation starts, in this order: long double,
// double, float, long int, short long int, short int, int, char, unsigned char, void, then the
// two function types. Everything else copies them; they are never freed while a run lasts.
extern type_t *long_double_type;
extern type_t *double_type;
extern type_t *float_type;
extern type_t *long_int_type;
extern type_t *short_long_int_type;
extern type_t *short_int_type;
extern type_t *int_type;
extern type_t *char_type;             // plain char: signed as the plain-char option says
extern type_t *unsigned_char_type;
extern type_t *void_type;
extern type_t *default_function_type; // not prototyped, returns int
extern type_t *void_function_type;    // prototyped, no parameters, returns void

// ---- Interrupt records -------------------------------------------------------------------------
// One per interrupt or interruptlow pragma; hung on the function's symbol (data.var.interrupt) at
// the end of the unit; code generation reads them for the context save.  The save kinds
// SAVE_VARIABLE and SAVE_SECTION are those of the pragma's save list (frontend/pragma.h).

struct save_item_t {
  int kind;            // SAVE_VARIABLE, SAVE_SECTION
  sym_t *sym;          // the variable, or the section's symbol ".name"
  long size;           // bytes of a variable; 0 for a section (only the linker knows it)
  save_item_t *next;   // in source order
  save_item_t *prev;
};

struct interrupt_info_t {
  sym_t *function;
  char *tmp_section;       // udata section of the function's temporaries (heap string)
  int fast;                // the pragma's flag word: 1 interrupt (high priority), 0 interruptlow
  save_item_t *save_list;  // head
};

// ---- Initializer items -------------------------------------------------------------------------
// The initializer of one declaration as the tree walk collects it: brace marks and expressions
// in source order, consumed by ll_process_initializers (translate/trnvzk_init.h).
enum : int {
  INIT_LIST_BEGIN = 0,  // "{"
  INIT_LIST_END = 1,    // "}"
  INIT_EXPRESSION = 2,
};

struct init_item_t {
  int kind;             // INIT_LIST_BEGIN .. INIT_EXPRESSION
  pcodell_t *expr;      // INIT_EXPRESSION; NULL for a plain constant kept as `cnst`
  const_t cnst;         // the constant trnConstant(cnst, line, file) gives again
  long line;
  const char *file;
  init_item_t *next;
};

// ---- Sizes of the shared basic types, recorded as they are made ---------------------------------
extern long CharSize, UCharSize, IntSize, ShortIntSize, ShortLongIntSize, LongIntSize;
extern long FloatSize, DoubleSize, LongDoubleSize;

// "__VoidSym": stands in for undefined identifiers; typed with char_type itself.
extern sym_t *VoidSym;

// ---- Operations --------------------------------------------------------------------------------
// Makes the shared types and VoidSym; once, before the first declaration is translated.
void trnInitialize();
// Places the declared object and turns its initializer (or NULL) into data or statements.
stmt_t *trnProcessInitializers(sym_t *sym, init_item_t *init);
// One expression item carrying e with e's position.
init_item_t *trnInitializerValue(pcodell_t *e);
// b appended to a (b alone for a NULL a); with brace set the whole is enclosed in brace items.
init_item_t *trnInitializerList(init_item_t *a, init_item_t *b, int brace);
// The identifier of the (pooled) string symbol holding the bytes.  The symbol keeps a copy of
// them: the syntax tree is freed before the object file is written.
pcodell_t *trnStringLiteral(const char *bytes, long len, long line, const char *file);
// The tree of a #pragma: config and interrupt pragmas are applied here and give a no-op;
// section pragmas give ll_pragma's tree.
pcodell_t *trnPragma(const pragma_t *pragma, long line, const char *file);

// 1 when applied; 0 when every bit of the setting was already set by an earlier item.
int s_set_config_value(const config_assignment_t *item);
// Queues an interrupt record; tmp NULL: "<function>_tmp".
void sMarkFunctionAsInterrupt(sym_t *function, const char *tmp, save_name_t *saves, int fast);
// End of the unit, in this order (trnPostProcess).
void sPostProcessInterruptList();
void sPostProcessStaticFunctions();
stmt_t *sPostProcessStringLiteralTable();

// Back to the state before trnInitialize (types, pool and queue dropped), for unit tests; after
// sym_reset, which tells the shared types apart by their addresses.
void trn_layer_reset();
