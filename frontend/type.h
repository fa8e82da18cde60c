// Resolved types: type_t chains, parameter records, and the operations on them.
#pragma once

struct tag_t;         // frontend/symtbl.h
struct tag_type_t;    // translate/trnlayer.h
struct member_t;      // translate/trnlayer.h
struct param_t;
struct sym_t;         // frontend/symtbl.h

// Kinds of type_t::type.
enum : int {
  BASIC_TYPE = 0,     // char, int, float, void
  SUE_TYPE = 1,       // struct, union or enum through a tag
  POINTER_TYPE = 2,
  ARRAY_TYPE = 3,
  FUNCTION_TYPE = 4,
};

// Memory space, type_t::location.
enum : int {
  NO_LOC = 0,
  RAM_LOC = 100,      // data memory
  ROM_LOC = 101,      // program memory
};

// type_t::range.
enum : int {
  NO_RANGE = 0,
  FAR_RANGE = 100,
  NEAR_RANGE = 101,   // access bank for data; short pointers for program memory
};

// Base of a BASIC_TYPE, type_t::data.basic.base.
enum : int {
  BT_VOID = 1,
  BT_CHAR = 2,
  BT_INT = 3,
  BT_FLOAT = 4,       // float, double and long double
  // Code 5 passes the scalar test and is sized 4 bytes; no declaration produces it.
};

// Kinds of a tag (tag_t::kind) and of a tag definition (tag_type_t::type).
enum : int {
  STRUCT_TAG = 0,
  UNION_TAG = 1,
  ENUM_TAG = 2,
};

// One node of a type chain; a zero-filled heap record.  A derived type points to the type it
// derives from through `next`.  A chain is owned by whoever holds its first node.
struct type_t {
  int type;               // kind: BASIC_TYPE .. FUNCTION_TYPE
  int location;           // NO_LOC, RAM_LOC, ROM_LOC
  int range;              // NO_RANGE, FAR_RANGE, NEAR_RANGE
  // Qualifier bits.
  unsigned is_const : 1;
  unsigned is_volatile : 1;
  // Specifier bits of a BASIC_TYPE (int is 2 bytes, short 2, short long 3, long 4).
  unsigned is_signed : 1;
  unsigned is_short : 1;
  unsigned is_long : 1;
  // Specifier bits of a FUNCTION_TYPE.
  unsigned is_prototyped : 1;  // declared with a parameter list
  unsigned is_ellipsis : 1;
  // Bit-field member (then the base is BT_CHAR).
  unsigned is_bitfield : 1;
  // The record lies in the pool of tree nodes' types (type_move_to_tree); no part of the type.
  unsigned in_tree_pool : 1;
  int bitfield_pos;       // first bit of the bit-field in its byte
  int bitfield_width;     // width in bits, 1 to 8
  union {
    struct { int base; } basic;          // BASIC_TYPE: BT_VOID .. BT_FLOAT (or 5)
    struct { tag_t *tag; } sue;          // SUE_TYPE: the tag of the struct, union or enum
    struct { long count; } array;        // ARRAY_TYPE: element count, 0 = size not given
    struct { param_t *params; } func;    // FUNCTION_TYPE: parameter list (prototyped only)
  } data;
  type_t *next;           // pointee, element type, return type; NULL for basic and tagged types
};

// One parameter of a prototyped function type (made by the declarations part of translation).
struct param_t {
  type_t *type;
  int sclass;             // storage class: AUTO (103) unless given otherwise
  long unused;            // a word the type operations do not use
  sym_t *alias;           // a static or overlay parameter's alias variable, once declared
  param_t *next;
};

// A zeroed type_t; allocation failure posts message 101.
type_t *type_create();
// NULL for NULL; else a deep copy of the chain through `next` (tags and parameter lists shared).
type_t *type_copy(const type_t *type);
// Frees the node and every node reached through `next`.
void type_free(type_t *type);
// The chain, which nothing else holds, moved to a pool of its own for the types made for tree
// nodes: the trees are freed statement by statement, and among the types kept for the whole
// file their records would pin every chunk. The chain's old records are gone.
type_t *type_move_to_tree(type_t *type);
// Gives back the chunks of tree nodes' types that are all free (see pool_trim).
void type_trim_tree_pool();
// Tree nodes' types alive (for tests).
unsigned long type_tree_records();
// A new POINTER_TYPE node pointing to `type` (not copied): const, RAM_LOC, FAR_RANGE.
type_t *type_reference(type_t *type);
// type_copy(ftype->next); ftype must be a FUNCTION_TYPE with a return type.
type_t *type_function_return_type(const type_t *ftype);
// True for char, int, float (base 2 to 5) and pointer types.
int is_type_scalar(const type_t *type);
// The member record of that name in a struct or union definition, searching anonymous member
// aggregates and the parent; NULL when there is none.
member_t *type_lookup_su_member(const tag_type_t *definition, const char *name);
// The member itself when it has the name, or the one of that name within an unnamed member.
member_t *type_lookup_in_member(member_t *m, const char *name);
// 1 when a and b are compatible (the C compatibility rules of this compiler), else 0.
int are_types_compatible(const type_t *a, const type_t *b, int check_qualifiers);

// Predicates named by the internal consistency checks.
inline int is_type_function(const type_t *t) { return t != nullptr && t->type == FUNCTION_TYPE; }
inline int is_type_pointer(const type_t *t) { return t != nullptr && t->type == POINTER_TYPE; }
inline int is_type_array(const type_t *t) { return t != nullptr && t->type == ARRAY_TYPE; }
inline int is_type_sue(const type_t *t) { return t != nullptr && t->type == SUE_TYPE; }
inline int is_type_basic(const type_t *t) { return t != nullptr && t->type == BASIC_TYPE; }
