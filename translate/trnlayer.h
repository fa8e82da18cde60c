// Tag definition and member records of the declarations part of tree translation.
// Only the records live here for now; the operations that build them (sDefineSUEtype,
// sDefineStruct, sDefineUnion, sDefineSUMember, sDefineEnum, ...) belong to this module too.
// The type operations (frontend/type.cpp) read them for member lookup and type compatibility.
#pragma once
#include "frontend/type.h"

struct sym_t;  // frontend/symtbl.h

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
