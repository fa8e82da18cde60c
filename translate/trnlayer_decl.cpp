/*
 * Turns declaration syntax into type chains, tag definitions and checked storage classes.
 * trnResolveType walks a declaration's nodes from the declarator inwards with a small state
 * machine, and calls itself again through parameters and struct members; array sizes, bit-field
 * widths and enumerator values go through s_constant_expression, which always yields a constant.
 * The later functions settle class, linkage and redeclaration for a symbol, and
 * s_process_parameter gives parameters their place. Errors are mostly repaired with a plain
 * substitute so that translation can go on. Definitions and parameter records are kept in lists
 * that only trn_decl_reset empties.
 */
#include "translate/trnlayer_decl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frontend/const.h"
#include "frontend/interhl.h"
#include "frontend/pcodehl.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/mode.h"
#include "support/state.h"
#include "translate/ptrans.h"
#include "translate/pcodell.h"
#include "translate/trnlayer.h"
#include "translate/trnlayer_expr.h"
#include "translate/trnlayer_stmt.h"
#include "translate/trnvzk.h"

namespace {

// Line for enumeration constants, which are declared from a record without a position of its own.
constexpr long NO_LINENO = 0;

// Plain switch read and set through the two functions near the end; the resolution of storage
// classes here does not look at it.
int s_static_activation_records_flag = 0;

// Records this part makes that live to the end of the run; kept so that the test reset can free
// them (the symbol table frees neither tag definitions nor parameter records).
std::vector<tag_type_t *> s_definitions;
// Holds the records alone. The type of a parameter whose declaration was accepted is the very
// pointer its symbol holds.
std::vector<param_t *> s_params;
// Types that symbols dropped when they were redeclared: trees made earlier may still hold them.
std::vector<type_t *> s_retired_types;

// Passes NULL through, which an unnamed member needs: its name must stay NULL and not become an
// empty string.
char *s_strdup(const char *s) {
  return s != nullptr ? checked_strdup(s) : nullptr;
}

// Registers the definition at once, even before it has members, so it is found by the reset
// however the rest of the definition goes.
tag_type_t *s_new_definition(int kind) {
  tag_type_t *d = checked_new<tag_type_t>();
  d->type = kind;
  s_definitions.push_back(d);
  return d;
}

// The non-extended program's data may default to the access bank (near).
int s_default_range(int location) {
  if (location == ROM_LOC) return get_default_rom_range();
  return vrc_extended_mode ? FAR_RANGE : trnGetDefaultRange(RAM_LOC);
}

// True for char and int of any length and sign, and false for NULL, so it can be asked about a
// type that may be missing.
bool s_is_integer(const type_t *t) {
  return t != nullptr && t->type == BASIC_TYPE &&
         (t->data.basic.base == BT_CHAR || t->data.basic.base == BT_INT);
}

// A plain char of the shared type, in data memory.
type_t *s_plain_char() {
  // Stands in for a member type that had to be refused, so that the member still has a size and
  // later offsets can be worked out.
  type_t *t = type_copy(char_type);
  t->location = RAM_LOC;
  t->range = FAR_RANGE;
  return t;
}

// The constant value widened to 64 bits by its code's signedness.
int64_t s_const_value(const const_t &c) {
  // The code decides the reading: the byte 0xFF is -1 as CONST_S8 but 255 as CONST_U8. In 64 bits
  // both readings, and the full unsigned 32-bit range, compare correctly.
  switch (c.code) {
    case CONST_S8:
    case CONST_S16:
    case CONST_S24:
    case CONST_S32:
      return get_signed_constant_value(c);
    default:
      return get_unsigned_constant_value(c);
  }
}

// Frees a constant-expression tree that nothing else holds, with the types of its nodes.
void s_discard(pcodell_t *t) {
  // Children go first and are unhooked, so that pcodellFreeTree on the parent cannot reach them
  // again.
  if (t == nullptr) return;
  s_discard(t->left);
  s_discard(t->right);
  t->left = t->right = nullptr;
  type_free(t->type);
  // Both pointers may name one type; the comparison keeps it from being freed twice.
  if (t->orig_type != t->type) type_free(t->orig_type);
  t->type = t->orig_type = nullptr;
  pcodellFreeTree(t);
}

// ---- Type resolution state ------------------------------------------------------------------

struct resolve_t {
  // The chain built so far, outermost node first: for an array of pointers to int it holds array,
  // pointer, int. The tail lets a node be added without a walk.
  type_t *head = nullptr;
  type_t *tail = nullptr;
  type_t *function = nullptr;  // function node made last
  int state = RESOLVE_START;
  // Two separate facts: base_seen silences the implicit-int message, as for a lone "unsigned",
  // while sign_seen keeps the default sign from overriding a written one.
  bool base_seen = false;
  bool sign_seen = false;
  bool is_const = false;
  bool is_volatile = false;
  // Qualifiers are met before the node they belong to, so they wait here until a pointer, function
  // or base type takes them. NO_LOC and NO_RANGE mean that nothing was written.
  int space = NO_LOC;
  int range = NO_RANGE;

  void append(type_t *t) {
    if (head == nullptr)
      head = t;
    else
      tail->next = t;
    tail = t;
  }
  // Called once a node has taken the pending qualifiers; without it those of a pointer would also
  // land on the type it points to.
  void clear_pending() {
    is_const = is_volatile = false;
    space = NO_LOC;
    range = NO_RANGE;
  }
  // The pending qualifiers given to a node, as for a pointer.
  void qualify(type_t *t) const {
    // The location is settled first because the default range depends on it: an unwritten range in
    // ROM is the ROM default, otherwise the data-memory one.
    t->location = space != NO_LOC ? space : RAM_LOC;
    t->range = range != NO_RANGE ? range : s_default_range(t->location);
    t->is_const = is_const;
    t->is_volatile = is_volatile;
  }
  void fix_function() {
    // Gives the function the pending range. Calling it again before the range is cleared gives the
    // same result.
    if (function != nullptr) function->range = range != NO_RANGE ? range : get_default_rom_range();
  }
};

// Declares each parameter in a prototype scope of its own and hangs its record on the function. A
// parameter may itself be a pointer to a function, so this can run nested through trnResolveType.
void s_resolve_parameters(type_t *function, param_record_t *records, long line, const char *file) {
  // Saved and put back rather than cleared, since an outer prototype may still be in progress when
  // an inner one ends.
  int saved_flag = sInPrototypeFlag;
  sInPrototypeFlag = 1;
  sym_begin_prototype();
  param_t *last = nullptr;
  int counter = 1;
  for (param_record_t *r = records; r != nullptr; r = r->next) {
    // An ellipsis gets no record, only the mark on the function, and ends the list.
    if (r->ellipsis) {
      function->is_ellipsis = 1;
      break;
    }
    param_t *p = checked_new<param_t>();
    s_params.push_back(p);
    if (last == nullptr)
      function->data.func.params = p;
    else
      last->next = p;
    last = p;
    std::string name;
    if (r->name != nullptr && r->name->data.name != nullptr) {
      name = r->name->data.name;
    } else {
      // An unnamed parameter still needs a symbol, so it is named by its place: the second one
      // becomes __parameter_2. The counter also moves on for named ones.
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "__%s_%d", "parameter", counter);
      name = buffer;
    }
    ++counter;
    // The declaration may replace the type it is given; a refused one keeps the resolved type.
    type_t *type = trnResolveType(r->type, line, file);
    int sclass = trnResolveSclass(r->type);
    // The declaration gets a copy, because it may keep, change or replace what it is given. The
    // resolved type is still at hand if the declaration is refused.
    sym_t *sym = trn_declare_sym(name.c_str(), type_copy(type), sclass, 1, 1, line, file);
    if (sym != nullptr) {
      type_free(type);
      // Taken from the symbol and not from the specifiers, so that the record shows the adjusted
      // type and the storage class the checks settled on.
      p->type = sym->data.var.type;
      p->sclass = sym->data.var.sclass;
      p->alias = sym->data.var.alias;
    } else {
      p->type = type;
      // Without a symbol there is no settled class, so the record falls back on the default for
      // the mode.
      p->sclass = vrc_extended_mode ? AUTO : default_local_storage_class;
    }
  }
  sym_end_prototype();
  sInPrototypeFlag = saved_flag;
}

// A struct or union specifier (kind 0 or 1).
void s_resolve_su(resolve_t &r, const typenodehl_t *n, type_t *node, long line, const char *file) {
  int kind = n->code == D_STRUCT ? STRUCT_TAG : UNION_TAG;
  const char *name = n->word1.name;
  VRC_ASSERT(name != nullptr);
  typehl_t *members = n->word3.type;
  tag_t *tag;
  // A member list makes this a definition; without one it only mentions the tag, which is declared
  // empty if the lookup finds none and may be completed later.
  if (members != nullptr) {
    if (n->word2.type != nullptr) post_error(100, "inheritence not implemented yet");
    tag = sym_lookup_tag(name, 1);
    if (tag == nullptr) tag = sym_declare_tag(name, kind);
    VRC_ASSERT(tag != nullptr);
    // The tag is declared before its members are resolved, so a member may point to the struct
    // being defined. A new tag's type stays NULL until this assignment, so a member of the
    // struct's own type is refused as incomplete.
    tag->type = sDefineSUEtype(kind, members, line, file);
  } else {
    tag = sym_lookup_tag(name, 0);
    if (tag == nullptr) tag = sym_declare_tag(name, kind);
    VRC_ASSERT(tag != nullptr);
  }
  // The node refers to the tag and not to the definition, so types made while the tag was
  // incomplete see the definition once it comes.
  node->type = SUE_TYPE;
  node->data.sue.tag = tag;
  r.qualify(node);
}

// An enum specifier: the node becomes a copy of the enumeration's value type.
type_t *s_resolve_enum(resolve_t &r, const typenodehl_t *n) {
  const char *name = n->word1.name;
  VRC_ASSERT(name != nullptr);
  auto *enumerators = static_cast<enumerator_t *>(n->word2.p);
  const type_t *value_type = nullptr;
  if (enumerators != nullptr) {
    tag_t *tag = sym_lookup_tag(name, 1);
    // An enum already defined under the name is not defined again: the enumerators written here
    // are not looked at and the first value type is used.
    if (tag != nullptr && tag->type != nullptr && tag->type->type == ENUM_TAG) {
      value_type = tag->type->value_type;  // a second definition keeps the first
    } else {
      // A tag of another kind under this name gets a new enum tag beside it.
      if (tag == nullptr || tag->kind != ENUM_TAG) tag = sym_declare_tag(name, ENUM_TAG);
      VRC_ASSERT(tag != nullptr);
      tag->type = sDefineEnum(enumerators);
      value_type = tag->type->value_type;
    }
  } else {
    tag_t *tag = sym_lookup_tag(name, 0);
    if (tag != nullptr && tag->type != nullptr && tag->type->type == ENUM_TAG) {
      value_type = tag->type->value_type;
    } else {
      // Unlike a struct, an enum has no use while incomplete, as its size is that of its value
      // type. It is reported and treated as int.
      post_error(1168, name);
      value_type = int_type;
    }
  }
  // A copy, because the qualifiers of this one declaration are written onto the node; the
  // definition's value type must stay as it is for other users.
  type_t *node = type_copy(value_type);
  node->next = nullptr;
  r.qualify(node);
  return node;
}

}  // namespace

// Takes over the type it is given and returns the one to use: arrays and functions become
// pointers, any other type comes back unchanged. The caller must go on with the result, as an
// array node is freed here.
type_t *s_adjust_parameter_type(type_t *type) {
  if (!is_type_array(type) && !is_type_function(type)) return type;
  type_t *ptr = type_create();
  ptr->type = POINTER_TYPE;
  if (is_type_array(type)) {
    ptr->location = type->next->location;
    ptr->range = type->next->range;
    ptr->next = type->next;
    // The element type now belongs to the pointer, so it is cut off before the array node is
    // freed.
    type->next = nullptr;
    type_free(type);
  } else {
    // The pointer lives where one declared so would (near under -Oa+), so both spellings of a
    // parameter agree.
    ptr->location = RAM_LOC;
    ptr->range = s_default_range(RAM_LOC);
    // The function type is kept whole below the new pointer; nothing is freed in this case.
    ptr->next = type;
  }
  return ptr;
}

// ---- Type resolution -------------------------------------------------------------------------

int sTransitionOk(int state, int code) {
  // Base words may follow one another, as in "unsigned long int", and may start a type or follow a
  // function as its return type. After a struct, union or enum they are refused. The test relies
  // on the codes D_CHAR to D_LONG being consecutive.
  if (code >= D_CHAR && code <= D_LONG)
    return state == RESOLVE_START || state == RESOLVE_BASIC || state == RESOLVE_FUNCTION;
  if (code >= D_CONST && code <= D_OVERLAY) return 1;
  // Refused after a base word or another tag type, so "int struct s" fails, while a function may
  // return a pointer or a struct.
  if (code == D_POINTER || code == D_STRUCT || code == D_UNION || code == D_ENUM)
    return state == RESOLVE_START || state == RESOLVE_FUNCTION;
  // Allowed only in the start state, which a pointer and an array both leave in force. An array
  // directly after a function is therefore refused: a function cannot return an array, nor another
  // function.
  if (code == D_ARRAY || code == D_FUNCTION) return state == RESOLVE_START;
  return 0;
}

// Adds one word to a basic type in place. Words combine in any order: "long unsigned int" sets
// is_long, leaves is_signed clear and sets the base to BT_INT.
void sAddTypename(type_t *t, int code) {
  int base = 0;
  switch (code) {
    case D_CHAR: base = BT_CHAR; break;
    case D_INT: base = BT_INT; break;
    case D_FLOAT:
    case D_DOUBLE: base = BT_FLOAT; break;
    case D_VOID: base = BT_VOID; break;
    case D_UNSIGNED:
      // Unsigned leaves no mark on the type itself, so only an earlier "signed" can be noticed
      // here; the opposite order is caught by the caller through sign_seen.
      if (t->is_signed) post_error(1162);
      return;
    case D_SIGNED: t->is_signed = 1; return;
    case D_SHORT: t->is_short = 1; return;
    case D_LONG: t->is_long = 1; return;
    default: VRC_ASSERT(code >= D_CHAR && code <= D_LONG);
  }
  // A base of 0 means none was given yet. After the message for "int char" the later word wins.
  if (t->data.basic.base != 0) post_error(1161);
  t->data.basic.base = base;
}

// Returns a new chain owned by the caller, one node per declarator step and a base type at its
// end. An array of 4 pointers to rom char arrives as array, pointer, rom, char: the pointer closes
// the first part, and rom waits for the char.
type_t *trnResolveType(typehl_t *declared, long line, const char *file) {
  if (debug_trans_flag) hl_print_type(declared);
  resolve_t r;
  for (typenodehl_t *n = declared != nullptr ? declared->head : nullptr; n; n = n->next) {
    int code = n->code;
    if (!sTransitionOk(r.state, code)) {
      post_error(1166);
      return r.head;
    }
    if (code >= D_CHAR && code <= D_LONG) {
      // Catches "unsigned signed" and "signed signed"; "signed unsigned" is reported in
      // sAddTypename, so each of these pairs gives one message.
      if (code == D_SIGNED && r.sign_seen) post_error(1162);
      if (code == D_SIGNED || code == D_UNSIGNED) r.sign_seen = true;
      r.base_seen = true;
      if (r.state == RESOLVE_FUNCTION) r.fix_function();
      if (r.state != RESOLVE_BASIC) {
        if (r.state == RESOLVE_FUNCTION) {
          r.fix_function();
          // What was written between the function and its return type qualifies the function: the
          // range has just been given to it, and ram makes no sense for code. Both are cleared so
          // that the return type gets its own defaults.
          if (r.space == RAM_LOC) post_error(1163);
          r.space = NO_LOC;
          r.range = NO_RANGE;
        }
        type_t *basic = type_create();
        basic->type = BASIC_TYPE;
        r.append(basic);
        r.state = RESOLVE_BASIC;
      }
      // The tail is the basic node here, either just added or kept from an earlier word, so all
      // words of one base type gather in one node.
      sAddTypename(r.tail, code);
      continue;
    }
    switch (code) {
      case D_CONST: r.is_const = true; break;
      case D_VOLATILE: r.is_volatile = true; break;
      case D_ROM: r.space = ROM_LOC; break;
      case D_RAM: r.space = RAM_LOC; break;
      case D_NEAR: r.range = NEAR_RANGE; break;
      case D_FAR: r.range = FAR_RANGE; break;
      case D_POINTER: {
        r.base_seen = false;
        if (r.state == RESOLVE_FUNCTION) {
          r.fix_function();
          r.clear_pending();
        }
        type_t *pointer = type_create();
        pointer->type = POINTER_TYPE;
        // The qualifiers met so far are the pointer's own; they are cleared below, and those that
        // follow belong to what it points to.
        r.qualify(pointer);
        r.append(pointer);
        r.state = RESOLVE_START;
        r.clear_pending();
        break;
      }
      case D_ARRAY: {
        r.base_seen = false;
        type_t *array = type_create();
        array->type = ARRAY_TYPE;
        // The state stays at the start, which lets further dimensions follow: int a[2][3] becomes
        // array of 2, array of 3, int. Its location and range are filled in by the loop at the
        // end.
        r.append(array);
        // An array written without a size keeps its count as made; s_process_redeclaration reads a
        // count of 0 as no size given.
        if (pcodehl_t *size = n->word1.node) {
          pcodell_t *c = s_constant_expression(size);
          VRC_ASSERT(is_pcodell_constant(c));
          if (!s_is_integer(c->type)) {
            post_error(1219);
            array->data.array.count = 1;
          } else {
            // A number as written is never negative: 2147483648 is that many elements, though
            // the constant's code reads it signed.
            int64_t count = size->opcode == H_CNST ? get_unsigned_constant_value(c->data.expr.cnst)
                                                   : s_const_value(c->data.expr.cnst);
            // Zero and negative sizes give one element. For -1 the node is a minus and not a plain
            // constant, so the value is read with its sign and lands here.
            if (count < 1) {
              post_error(1516);
              count = 1;
            }
            array->data.array.count = static_cast<long>(count);
          }
          s_discard(c);
        }
        break;
      }
      case D_FUNCTION: {
        r.base_seen = false;
        VRC_ASSERT(r.state == RESOLVE_START);
        type_t *function = type_create();
        function->type = FUNCTION_TYPE;
        function->location = ROM_LOC;
        function->is_prototyped = (n->word2.i & 1) != 0;
        r.append(function);
        r.function = function;
        // Parameters are resolved before the return type, with a resolve_t of their own, so the
        // pending qualifiers here are not touched by them.
        if (auto *params = static_cast<param_record_t *>(n->word1.p))
          s_resolve_parameters(function, params, line, file);
        r.state = RESOLVE_FUNCTION;
        break;
      }
      case D_STRUCT:
      case D_UNION:
      case D_ENUM: {
        r.base_seen = true;
        if (r.state == RESOLVE_FUNCTION) {
          r.fix_function();
          r.clear_pending();
        }
        // After this state only qualifiers and storage classes are accepted, so a second type name
        // gives 1166.
        r.state = RESOLVE_SUE;
        if (code == D_ENUM) {
          r.append(s_resolve_enum(r, n));
        } else {
          type_t *node = type_create();
          r.append(node);
          s_resolve_su(r, n, node, line, file);
        }
        break;
      }
      default:
        break;  // storage classes: trnResolveSclass
    }
  }

  // The declaration ended without a base type, so an empty basic node is added and becomes int
  // just below. The chain thus always ends in a base or tag type.
  if (r.state == RESOLVE_START || r.state == RESOLVE_FUNCTION) {
    if (r.state == RESOLVE_FUNCTION) r.fix_function();
    type_t *basic = type_create();
    basic->type = BASIC_TYPE;
    r.append(basic);
  }
  type_t *last = r.tail;
  if (last->type == BASIC_TYPE) {
    // The message is for declarations with no type word at all; "unsigned x" or "long x" also have
    // no base yet, but become int silently.
    if (last->data.basic.base == 0) {
      if (!r.base_seen) post_error(2068);
      last->data.basic.base = BT_INT;
    }
    // With no sign word an int is signed and a char follows the plain-char option. sign_seen is
    // needed because an explicit "unsigned" leaves is_signed just as clear as no word at all.
    if (!last->is_signed && !r.sign_seen) {
      if (last->data.basic.base == BT_INT) last->is_signed = 1;
      if (last->data.basic.base == BT_CHAR) last->is_signed = plain_char_signed_flag ? 1 : 0;
    }
  }
  // Qualifiers still pending belong to the innermost type, whether they were written before or
  // after the type name, so this has to wait for the end of the list.
  r.qualify(last);

  for (type_t *t = r.head; t != nullptr && t->next != nullptr; t = t->next) {
    if (t->type == ARRAY_TYPE) {
      const type_t *element = t->next;
      while (element->type == ARRAY_TYPE && element->next != nullptr) element = element->next;
      // The array lies where its innermost element lies: for a rom char table with two dimensions,
      // both array nodes take ROM_LOC from the char. This needs the element qualified first, hence
      // the loop after qualify.
      t->location = element->location;
      t->range = element->range;
      t->is_const = 1;
      t->is_volatile = element->is_volatile;
    } else if (vrc_extended_mode && t->type == POINTER_TYPE && t->next->location == RAM_LOC) {
      // In extended mode whatever a data-memory pointer points to is taken as far, even if near
      // was written.
      t->next->range = FAR_RANGE;
    }
  }
  return r.head;
}

// Reads the same node list as trnResolveType but looks only at the storage classes. Returns 0 if
// none was written; register counts as automatic.
int trnResolveSclass(typehl_t *declared) {
  int sclass = 0;
  for (typenodehl_t *n = declared != nullptr ? declared->head : nullptr; n; n = n->next) {
    int found;
    switch (n->code) {
      case D_EXTERN: found = EXTERN; break;
      case D_STATIC: found = STATIC; break;
      case D_OVERLAY: found = OVERLAY; break;
      case D_AUTO:
      case D_REGISTER: found = AUTO; break;
      // Only a declaration the parser did not take as a typedef gets here, such as a function
      // definition written with typedef: an invalid function type definition.
      case D_TYPEDEF: post_error(1100); continue;
      default: continue;
    }
    // Reported for each class beyond the first; the last one written is the one returned.
    if (sclass != 0) post_error(1160);
    sclass = found;
  }
  return sclass;
}

// Returns 1 after reporting a struct or union whose definition has not been seen. Only arrays are
// looked through, not pointers, because a pointer to an incomplete type has a known size.
int trn_check_illegal_tag_reference(const type_t *t) {
  while (t != nullptr && t->type == ARRAY_TYPE) t = t->next;
  if (t != nullptr && t->type == SUE_TYPE && t->data.sue.tag != nullptr &&
      t->data.sue.tag->type == nullptr) {
    post_error(1165, t->data.sue.tag->name);
    return 1;
  }
  return 0;
}

// ---- Constant expressions --------------------------------------------------------------------

pcodell_t *s_build_constant_expression(pcodehl_t *node) {
  // Translates by recursion with the ordinary expression operations, which do the folding. Whether
  // the result is in fact a constant is checked only by s_constant_expression.
  VRC_ASSERT(node != nullptr);
  long line = node->line;
  const char *file = node->file;
  auto kid = [](pcodehl_t *n) { return s_build_constant_expression(n); };
  switch (node->opcode) {
    case H_ADD: {
      // The left operand is translated in a statement of its own: C++ leaves the order of two
      // calls in one argument list open, and messages should come in source order.
      pcodell_t *l = kid(node->left);
      return trnAdd(l, kid(node->right), 0, line, file);
    }
    case H_COMMA: {
      // The left side is still translated, so its errors are reported, and then thrown away.
      s_discard(kid(node->left));
      return kid(node->right);
    }
    case H_COND: {
      pcodehl_t *sep = node->right;
      VRC_ASSERT(sep != nullptr && sep->opcode == H_CONDSEP);
      pcodell_t *c = kid(node->left);
      bool zero = is_pcodell_constant(c) && isPcodellZero(c);
      s_discard(c);
      // Only the chosen branch is translated, so 1 ? 2 : 1 / 0 gives 2 and the division is never
      // looked at.
      return kid(zero ? sep->right : sep->left);
    }
    case H_PLUS: return kid(node->left);
    case H_IDENT: return trnIdent(node->data.name, 1, 0, line, file);
    case H_CNST: return trnConstant(node->data.cnst.code, node->data.cnst.value.word, line, file);
    case H_STRING: return trnStringLiteral(node->data.str, node->data.len, line, file);
    case H_SIZEOFTYPE: return trn_sizeof_type(node->data.type, line, file);
    case H_SIZEOFEXPR: return trnSizeofExpression(kid(node->left), line, file);
    case H_CAST: {
      pcodell_t *x = kid(node->left);
      return trnCast(x, trnResolveType(node->data.type, line, file), line, file);
    }
    case H_MEMBER:
      return trnMemberAccess(kid(node->left), node->data.name, static_cast<int>(node->data.is_dot),
                             line, file);
    case H_CALL: {
      pcodell_t *f = kid(node->left);
      if (is_type_function(f->type)) f = trnLvalueToRvalue(f, line, file);
      // The arguments are not translated; an empty statement takes their place.
      return trn_call(f, ll_nop_statement(line, file), line, file);
    }
    default: break;
  }

  using unary_fn = pcodell_t *(*)(pcodell_t *, long, const char *);
  using binary_fn = pcodell_t *(*)(pcodell_t *, pcodell_t *, long, const char *);
  // The tables cover operators whose functions share one signature. Addition and plain assignment
  // take an extra argument and are therefore written out by hand.
  struct unary_row { int op; unary_fn fn; };
  struct binary_row { int op; binary_fn fn; };
  static const unary_row unary[] = {
      {H_PREINC, trnPreIncrement}, {H_PSTINC, trnPostIncrement}, {H_PREDEC, trnPreDecrement},
      {H_PSTDEC, trnPostDecrement}, {H_MINUS, trnUnaryMinus},    {H_INDIR, trnIndir},
      {H_REF, trnReference},        {H_LNOT, trnLogicalNot},     {H_BNOT, trnBitwiseNot},
  };
  static const binary_row binary[] = {
      {H_SUB, trnSub},          {H_MUL, trnMul},
      {H_DIV, trnDiv},          {H_MOD, trnMod},
      {H_INDEX, trnIndex},      {H_EQ, trnEqual},
      {H_NE, trnNotEqual},      {H_LT, trnLessThan},
      {H_GT, trnGreaterThan},   {H_LTE, trnLessThanEqual},
      {H_GTE, trnGreaterThanEqual}, {H_LAND, trnLogicalAnd},
      {H_LOR, trn_logical_or},  {H_BAND, trnBitwiseAnd},
      {H_BOR, trnBitwiseOr},    {H_BXOR, trnBitwiseXor},
      {H_SHR, trnShiftRight},   {H_SHL, trnShiftLeft},
      {H_MULA, trnMulAssign},   {H_DIVA, trnDivAssign},
      {H_MODA, trnModAssign},   {H_ADDA, trnAddAssign},
      {H_SUBA, trnSubAssign},   {H_SHLA, trnShiftLeft_assign},
      {H_SHRA, trnShiftRight_assign}, {H_ANDA, trnAndAssign},
      {H_ORA, trnOrAssign},     {H_XORA, trnXorAssign},
  };
  for (const unary_row &u : unary)
    if (u.op == node->opcode) return u.fn(kid(node->left), line, file);
  for (const binary_row &b : binary) {
    if (b.op == node->opcode) {
      pcodell_t *l = kid(node->left);
      return b.fn(l, kid(node->right), line, file);
    }
  }
  if (node->opcode == H_ASSIGN) {
    pcodell_t *l = kid(node->left);
    return trnAssign(l, kid(node->right), 0, line, file);
  }
  post_error(100, "unhandled opcode in constant expression");
  return nullptr;  // not reached: the fatal message unwinds
}

// The caller may rely on getting a constant and then owns it. Anything else gives 1219, the tree
// is freed, and a constant 1 takes its place, a value that also works as an array size or a field
// width.
pcodell_t *s_constant_expression(pcodehl_t *node) {
  pcodell_t *t = s_build_constant_expression(node);
  if (t != nullptr && is_pcodell_constant(t)) return t;
  post_error(1219);
  s_discard(t);
  return trnConstant(CONST_S8, 1, node->line, node->file);
}

// ---- Struct, union and enum definitions -----------------------------------------------------

tag_type_t *sDefineSUEtype(int kind, typehl_t *members, long line, const char *file) {
  if (kind == STRUCT_TAG) return sDefineStruct(members, line, file);
  VRC_ASSERT(kind == UNION_TAG);
  return sDefineUnion(members, line, file);
}

member_t *sDefineSUMember(int is_union, const char *name, typehl_t *declared, pcodehl_t *width,
                          long offset, int bit_pos, long line, const char *file) {
  // Builds one member from the position where the previous one ended: offset is its byte, and
  // bit_pos the first free bit there, 0 if no bit-field is open. The caller goes on from the
  // offset and bit position stored in the member.
  type_t *t = trnResolveType(declared, line, file);
  VRC_ASSERT(t != nullptr);
  if (trn_check_illegal_tag_reference(t)) {
    VRC_ASSERT(width == nullptr);
    type_free(t);
    t = s_plain_char();
  }
  // A struct member with neither a name nor a width is reported and becomes a char, which still
  // takes its byte. Union members are not held to this.
  if (!is_union && name == nullptr && width == nullptr) {
    post_error(1169);
    type_free(t);
    t = s_plain_char();
  }
  if (t->type == FUNCTION_TYPE) {
    // A member cannot be a function, so after the message it becomes a pointer to that function.
    post_error(1156, name != nullptr ? name : "");
    t = type_reference(t);
    t->is_const = 0;
  }
  if (!vrc_extended_mode) s_refuse_static_params_of_pointer(t, name != nullptr ? name : "");

  member_t *m = checked_new<member_t>();
  m->name = s_strdup(name);
  m->type = t;
  bool ordinary = true;
  if (width != nullptr) {
    // A width on a type that is not an integer is reported and then ignored: the member is laid
    // out as an ordinary one.
    if (!s_is_integer(t)) {
      post_error(1170);
    } else {
      pcodell_t *c = s_constant_expression(width);
      VRC_ASSERT(is_pcodell_constant(c));
      uint32_t w;
      if (!s_is_integer(c->type)) {
        post_error(1170);
        w = 8;
      } else {
        // Read as unsigned, so a negative width becomes a large number and is caught by the test
        // for more than 8 bits.
        w = get_unsigned_constant_value(c->data.expr.cnst);
        if (w > 8) {
          post_error(1171);
          w = 8;
        }
        // A member of no bits cannot be read or written: only an unnamed one may be that narrow.
        if (w == 0 && name != nullptr) {
          const std::string text = "zero-width bitfield '" + std::string(name) + "' must not have a name";
          post_error(1000, text.c_str());
          w = 1;
        }
      }
      s_discard(c);
      // A bit-field is stored in a char whatever integer type was declared, since no field crosses
      // a byte.
      t->data.basic.base = BT_CHAR;
      t->is_long = 0;
      // A field of exactly 8 bits is treated as an ordinary char member and so starts on a byte of
      // its own.
      if (w < 8) {
        ordinary = false;
        int pos = bit_pos;
        // A field that does not fit moves to the next byte. At bit 5 a width of 3 still fits, as 5
        // + 3 = 8, but a width of 4 gives 9 and goes to bit 0 of the following byte.
        if (bit_pos + static_cast<int>(w) > 8) {
          ++offset;
          pos = 0;
        }
        t->is_bitfield = 1;
        t->bitfield_pos = pos;
        t->bitfield_width = static_cast<int>(w);
        m->offset = offset;
        m->is_bitfield = 1;
        m->bitfield_pos = pos;
        m->bitfield_width = static_cast<int>(w);
      }
    }
  }
  // An open bit-field byte is closed first: after a field ending at bit 3 of byte 0, a char member
  // starts at byte 1.
  if (ordinary) m->offset = bit_pos != 0 ? offset + 1 : offset;
  return m;
}

// Lays members out without padding. For a:3, b:6 and a char c, a takes byte 0, b no longer fits
// and takes byte 1, and c takes byte 2, which gives a size of 3.
tag_type_t *sDefineStruct(typehl_t *members, long line, const char *file) {
  tag_type_t *d = s_new_definition(STRUCT_TAG);
  member_t **tail = &d->members;
  long offset = 0;
  int bit_pos = 0;
  // The earlier members' names by hash, as a struct may have tens of thousands; the few
  // unnamed members are searched.
  std::unordered_set<std::string_view> named;
  std::vector<member_t *> unnamed;
  for (typenodehl_t *n = members != nullptr ? members->head : nullptr; n; n = n->next) {
    VRC_ASSERT(n->code == D_MEMBER);
    const char *name = n->word1.name;
    // Members of an unnamed aggregate are reached as if they were the struct's own, so a name
    // found inside one counts as a duplicate too. The second member is reported and left out of
    // the layout.
    if (name != nullptr &&
        (named.count(name) != 0 ||
         std::any_of(unnamed.begin(), unnamed.end(),
                     [name](member_t *u) { return type_lookup_in_member(u, name) != nullptr; }))) {
      post_error(1513, name);
      continue;
    }
    member_t *m = sDefineSUMember(0, name, n->word2.type, n->word3.node, offset, bit_pos, line, file);
    if (m->name != nullptr)
      named.insert(m->name);
    else
      unnamed.push_back(m);
    *tail = m;
    tail = &m->next;
    // For a bit-field the offset stays on its byte so that the next field can share it; for any
    // other member it moves past the member.
    offset = m->offset;
    if (m->is_bitfield) {
      bit_pos = m->bitfield_pos + m->bitfield_width;
    } else {
      offset = ll_size_sum(offset, ll_sizeof_type(m->type));
      bit_pos = 0;
    }
  }
  // A byte still open for bit-fields belongs to the struct and is counted. A struct without
  // members has size 0.
  d->size = offset + (bit_pos != 0 ? 1 : 0);
  return d;
}

int sMemberCompare(const member_t *a, const member_t *b) {
  // Unnamed members sort before named ones and count as equal among themselves.
  if (a->name == nullptr) return b->name == nullptr ? 0 : -1;
  if (b->name == nullptr) return 1;
  return std::strcmp(a->name, b->name);
}

// Places each member at offset 0 and takes the size of the largest: a char and a 4-byte long give
// 4. The members are gathered in a vector first because the finished list is sorted by name.
tag_type_t *sDefineUnion(typehl_t *members, long line, const char *file) {
  tag_type_t *d = s_new_definition(UNION_TAG);
  std::vector<member_t *> list;
  std::unordered_set<std::string_view> named;
  for (typenodehl_t *n = members != nullptr ? members->head : nullptr; n; n = n->next) {
    VRC_ASSERT(n->code == D_MEMBER);
    const char *name = n->word1.name;
    if (name != nullptr && named.count(name) != 0) {
      post_error(1513, name);
      continue;
    }
    member_t *m = sDefineSUMember(1, name, n->word2.type, n->word3.node, 0, 0, line, file);
    if (m->name != nullptr) named.insert(m->name);
    list.push_back(m);
    d->size = std::max(d->size, ll_sizeof_type(m->type));
  }
  // Taken before the sort, while the front of the list is still the member declared first.
  if (!list.empty()) d->value_type = type_copy(list.front()->type);
  // The stable sort keeps unnamed members, which compare equal, in the order they were declared.
  std::stable_sort(list.begin(), list.end(),
                   [](const member_t *a, const member_t *b) { return sMemberCompare(a, b) < 0; });
  member_t **tail = &d->members;
  for (member_t *m : list) {
    *tail = m;
    tail = &m->next;
  }
  *tail = nullptr;
  return d;
}

namespace {

// Code of the narrowest constant that holds a non-negative value.
int s_code_for_max(int64_t v) {
  // The signed code is tried first at each width: 127 gives CONST_S8, 128 gives CONST_U8 and 256
  // gives CONST_S16. A value above 0x7fffffff ends as CONST_U32.
  if (v <= 0x7f) return CONST_S8;
  if (v <= 0xff) return CONST_U8;
  if (v <= 0x7fff) return CONST_S16;
  if (v <= 0xffff) return CONST_U16;
  if (v <= 0x7fffff) return CONST_S24;
  if (v <= 0xffffff) return CONST_U24;
  if (v <= 0x7fffffff) return CONST_S32;
  return CONST_U32;
}

int s_code_for_min(int64_t v) {
  // Counterpart for the smallest value: -128 still fits CONST_S8 and -129 needs CONST_S16.
  if (v >= -0x80) return CONST_S8;
  if (v >= -0x8000) return CONST_S16;
  if (v >= -0x800000) return CONST_S24;
  return CONST_S32;
}

}  // namespace

// Works in two passes: the first gives each constant a value, the second converts all of them to
// one common type. For A, B = 5, C the values are 0, 5 and 6.
tag_type_t *sDefineEnum(enumerator_t *enumerators) {
  tag_type_t *d = s_new_definition(ENUM_TAG);
  enum_member_t **tail = &d->data.en.constants;
  const_t running{};
  running.code = CONST_S8;
  for (enumerator_t *e = enumerators; e != nullptr; e = e->next) {
    // The value this enumerator is given, when it is an integer constant.
    auto given = [e](const_t *out) -> bool {
      pcodell_t *c = s_constant_expression(e->value);
      VRC_ASSERT(is_pcodell_constant(c));
      bool ok = s_is_integer(c->type) && c->data.expr.cnst.code != CONST_FLOAT;
      if (ok)
        *out = c->data.expr.cnst;
      else
        post_error(1219);
      s_discard(c);
      return ok;
    };
    sym_t *sym = sym_lookup_sym(e->name, 1);
    // The name already belongs to something that is not an enumeration constant. The enumerator is
    // dropped, but the count still moves on, so the ones after it keep the values they would have
    // had.
    if (sym != nullptr && !sym->data.var.is_enum_const) {
      post_error(1109, e->name);
      const_inc(&running);
      continue;
    }
    const_t value = running;
    // If the given value is not an integer constant, value is left alone and the enumerator takes
    // the running count.
    if (e->value != nullptr) given(&value);
    // A constant known already is reused and must have the same value. If it differs, the message
    // is given and the symbol keeps its old value, while counting goes on from the new one.
    if (sym != nullptr) {
      if (s_const_value(value) != s_const_value(sym->data.var.enum_value))
        post_error(1172, e->name);
    } else {
      sym = sym_create_symbol(e->name, nullptr, INTERNAL_LINKAGE, STATIC);
      sym->data.var.is_enum_const = 1;
      sym_declare_symbol(sym, 0, NO_LINENO, "");
      sym->data.var.enum_value = value;
    }
    enum_member_t *em = checked_new<enum_member_t>();
    em->sym = sym;
    *tail = em;
    tail = &em->next;
    running = value;
    const_inc(&running);
  }

  // The value type: wide enough for the largest and the smallest constant.
  int64_t max = 0, min = 0;
  for (enum_member_t *em = d->data.en.constants; em; em = em->next) {
    int64_t v = s_const_value(em->sym->data.var.enum_value);
    max = std::max(max, v);
    min = std::min(min, v);
  }
  int code = s_code_for_max(max);
  if (min < 0) {
    // No 32-bit type holds both a negative value and one above 0x7fffffff; the enum stays unsigned
    // after the message.
    if (code == CONST_U32) {
      post_error(2069);
    } else {
      // Takes the wider of the two codes. If that is unsigned, one step up gives the next wider
      // signed code, which relies on the codes being ordered by width: for -1 and 200, CONST_U8
      // becomes CONST_S16.
      code = std::max(code, s_code_for_min(min));
      if (code == CONST_U8 || code == CONST_U16 || code == CONST_U24) ++code;
    }
  }
  for (enum_member_t *em = d->data.en.constants; em; em = em->next) {
    sym_t *sym = em->sym;
    VRC_ASSERT(sym->data.var.enum_value.code >= CONST_S8 &&
               sym->data.var.enum_value.code <= CONST_U32);
    do_convert_constant_type(&sym->data.var.enum_value, code);
    // A constant shared with an earlier definition already has a type that trees may point to, so
    // the old one is set aside for the reset and not freed here.
    if (sym->data.var.type != nullptr) s_retired_types.push_back(sym->data.var.type);
    sym->data.var.type = ll_get_constant_type(code);
  }
  if (d->data.en.constants != nullptr) {
    d->value_type = ll_get_constant_type(code);
  } else {
    // An enum left without constants, for instance because each was refused, gets int, so that its
    // value type is never missing.
    d->value_type = type_copy(int_type);
  }
  d->size = ll_sizeof_type(d->value_type);
  return d;
}

// ---- Storage classes, linkage, redeclarations -----------------------------------------------

int s_process_sclass(const char *name, int sclass, type_t *type, int F, int P, int prototype) {
  // Returns the class the symbol will really have. The steps build on each other: defaults are
  // filled in first, then classes a parameter cannot have are replaced, and last those that do not
  // suit a function or an object with F set.
  bool function = is_type_function(type);
  if constexpr (!vrc_extended_mode) {
    if (sclass == 0 && !F && !function) {
      sclass = default_local_storage_class;
      // Parameters are never overlaid: an overlay default makes them static, silently.
      if (P && sclass == OVERLAY) sclass = STATIC;
    }
    if (P && sclass == OVERLAY) {
      // Once, where the function type is resolved; the definition repeats its parameters.
      if (prototype) post_error(2071, name);
      sclass = STATIC;
    }
  }
  // In the non-extended mode the default local class was filled in above, so this acts only if
  // that default is 0; in extended mode it makes unmarked locals and parameters automatic.
  if (sclass == 0 && !F && !function) sclass = AUTO;
  if (vrc_extended_mode && P) {
    if (sclass == STATIC) {
      if (prototype) post_error(2101, name);
      sclass = AUTO;
    }
    if (sclass == OVERLAY) {
      if (prototype) post_error(2100, name);
      sclass = AUTO;
    }
  }
  // A static function declared with F clear is reported and its class dropped; the step below then
  // makes it extern, like any function without a class.
  if (function && sclass == STATIC && !F) {
    post_error(2072, name);
    sclass = 0;
  }
  if (F || function) {
    if (sclass == AUTO) {
      post_error(2072, name);
      sclass = 0;
    }
    if (function && sclass == 0) sclass = EXTERN;
  }
  return sclass;
}

int s_determine_linkage(sym_t *previous, int sclass, type_t *type, int F) {
  // The static test must come first. An extern declaration then follows an earlier one: after
  // "static int f();" an "extern int f();" keeps internal linkage. The result 0 means no linkage.
  if (sclass == STATIC && F) return INTERNAL_LINKAGE;
  if (sclass == EXTERN)
    return previous != nullptr && previous->data.var.linkage == INTERNAL_LINKAGE
               ? INTERNAL_LINKAGE
               : EXTERNAL_LINKAGE;
  if (is_type_function(type) || !F) return 0;
  return sclass == 0 ? EXTERNAL_LINKAGE : 0;
}

int s_check_redeclaration(const char *name, sym_t *previous, int linkage) {
  int before = previous->data.var.linkage;
  // A name without linkage may hide one from an outer level, so only a clash on the same nesting
  // level is an error.
  if (linkage == 0) {
    if (previous->nesting_level != sym_get_nesting_level()) return 0;
    post_error(1505, name);
    return 1;
  }
  if (before == linkage) return 0;
  // The earlier name has no linkage and the new one has, which is a plain redefinition (1505); two
  // different linkages are 1508.
  if (before == 0)
    post_error(1505, name);
  else
    post_error(1508, name);
  return 1;
}

// Compatible types may still give one array two sizes, at any level of pointers and arrays.
static bool s_array_sizes_differ(const type_t *a, const type_t *b) {
  // Walks both types in step and stops at the first node that is neither pointer nor array. A
  // count of 0 means the size was left out, which agrees with any size.
  for (; a != nullptr && b != nullptr && (is_type_pointer(a) || is_type_array(a)); a = a->next, b = b->next)
    if (is_type_array(a) && is_type_array(b) && a->data.array.count != 0 &&
        b->data.array.count != 0 && a->data.array.count != b->data.array.count)
      return true;
  return false;
}

int s_process_redeclaration(sym_t *previous, type_t *type) {
  // Returns 1 if the two declarations disagree, after reporting it. It also lets each type fill in
  // what the other lacks: after int a[] and int a[10], both have 10.
  type_t *old = previous->data.var.type;
  // Compared before either type is changed below, so that the completed sizes and parameters
  // cannot hide a difference.
  int differ = !are_types_compatible(old, type, 1);
  if (differ) {
    post_error(1109, previous->name);
  } else if (s_array_sizes_differ(old, type)) {
    // The later size would be taken silently, and what lies beside the object overwritten.
    post_error(1505, previous->name);
    differ = 1;
  }
  if (old != nullptr && type != nullptr) {
    if (old->type == ARRAY_TYPE && old->data.array.count == 0 && type->type == ARRAY_TYPE)
      old->data.array.count = type->data.array.count;
    // The symbol takes the later type: one without a size keeps the size given before.
    if (type->type == ARRAY_TYPE && type->data.array.count == 0 && old->type == ARRAY_TYPE)
      type->data.array.count = old->data.array.count;
    // An old-style declaration takes over the parameters of the later one. The list is shared by
    // both types, not copied.
    if (old->type == FUNCTION_TYPE && !old->is_prototyped && type->type == FUNCTION_TYPE) {
      old->is_prototyped = 1;
      old->data.func.params = type->data.func.params;
      old->is_ellipsis = type->is_ellipsis;
    }
  }
  return differ;
}

// Names declared by a call, with their calls whose value is used; and those calls, until a
// statement or an operator drops the value.
static std::unordered_map<std::string, int> s_implicit_names;
static std::unordered_map<const pcodell_t *, std::string> s_valued_implicit_calls;

void s_forget_implicit_declarations() {
  // Forgets the names of an earlier run; the nodes are used only as keys here, so clearing needs
  // no access to them.
  s_implicit_names.clear();
  s_valued_implicit_calls.clear();
}

void s_note_implicit_call(const pcodell_t *call, const char *name) {
  // Each call starts out as using its value. The count goes down again only if
  // s_note_value_dropped is told about that very node.
  ++s_implicit_names[name];
  s_valued_implicit_calls[call] = name;
}

void s_note_value_dropped(const pcodell_t *e) {
  // May be called for any expression; a node that was not noted is passed over, and a second
  // report for the same node does nothing because the entry is erased.
  auto it = s_valued_implicit_calls.find(e);
  if (it == s_valued_implicit_calls.end()) return;
  --s_implicit_names[it->second];
  s_valued_implicit_calls.erase(it);
}

// The implicit declaration lay in the call's block, which a later declaration no longer sees:
// without this a caller would read the value where an int function leaves it.
int s_process_implicit_redeclaration(const char *name, const type_t *type) {
  auto it = s_implicit_names.find(name);
  if (it == s_implicit_names.end()) return 0;
  const bool returns_void = is_type_function(type) && is_type_basic(type->next) &&
                            type->next->data.basic.base == BT_VOID;
  // A later void declaration does no harm if no call used a value: f(); followed by void f()
  // passes, while x = f(); before it gives 1109.
  if (returns_void && it->second == 0) return 0;
  if (are_types_compatible(default_function_type, type, 1)) return 0;
  post_error(1109, name);
  return 1;
}

int s_process_declaration(sym_t *sym, type_t *type, int P, int F) {
  // A reference, so replacing the class below changes the symbol itself. The result 1 means that
  // the declaration is refused.
  int &sclass = sym->data.var.sclass;
  bool function = is_type_function(type);
  if constexpr (!vrc_extended_mode) {
    struct check_t {
      bool fires;
      int number;
    };
    const bool in_rom = type->location == ROM_LOC;
    // The first check that fires is the only one reported, so the order matters: a parameter in
    // program memory gets 1173 and not the more general 1174 after it.
    const check_t checks[] = {
        {function && sclass == OVERLAY, 1506},
        {P && sclass == EXTERN, 1509},
        {sclass == OVERLAY && type->range == NEAR_RANGE, 1507},
        {P && in_rom, 1173},
        {!F && !function && in_rom && sclass != STATIC, 1174},
    };
    for (const check_t &c : checks) {
      if (!c.fires) continue;
      post_error(c.number, sym->name);
      return 1;
    }
    if (!F && sclass == OVERLAY) {
      VRC_ASSERT(s_current_function != nullptr);
      // Tells later stages that the function needs an activation record for its overlaid objects.
      s_current_function->data.var.act_rec = 1;
    }
    return 0;
  }
  if (function && sclass == OVERLAY) {
    post_error(1304, sym->name);
    sclass = 0;
    return 1;
  }
  if (P && sclass == EXTERN) {
    post_error(1509, sym->name);
    return 1;
  }
  if (sclass == OVERLAY && !F) {
    post_error(2100, sym->name);
    // Not a refusal: the local goes on as automatic, and the checks below already see the new
    // class. An overlay local in program memory therefore still gets 1174.
    sclass = AUTO;
  }
  if (P && type->location == ROM_LOC) {
    post_error(1173, sym->name);
    return 1;
  }
  if (!F && !function && type->location == ROM_LOC && sclass != STATIC) {
    post_error(1174, sym->name);
    return 1;
  }
  return 0;
}

sym_t *s_declare_param_alias(sym_t *function, type_t *type, int sclass, int number, long line,
                             const char *file) {
  VRC_ASSERT(function != nullptr);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, ":%d", number);
  // Parameter 2 of f gets "__f:2". The colon cannot occur in a C identifier, so the name never
  // meets one from the source.
  const std::string name = std::string("__") + function->name + buffer;
  // The prototype and the definition, or two declarations, must share one alias; the first one
  // made is returned again.
  if (sym_t *alias = sym_lookup_sym(name.c_str(), 2)) return alias;
  sym_t *alias = sym_create_symbol(name.c_str(), type_copy(type), function->data.var.linkage, sclass);
  alias->data.var.is_alias = 1;
  sym_declare_symbol(alias, 1, line, file);
  return alias;
}

int s_refuse_static_params_of_pointer(type_t *t, const char *name) {
  while (t != nullptr && (is_type_pointer(t) || is_type_array(t))) t = t->next;
  // Pointers and arrays are looked through to the type at their end, so an array of function
  // pointers is checked as well; anything but a function passes.
  if (!is_type_function(t)) return 0;
  int refused = 0;
  for (param_t *p = t->data.func.params; p != nullptr; p = p->next) {
    if (p->sclass == AUTO) continue;
    VRC_ASSERT(p->sclass == STATIC || p->sclass == OVERLAY);
    post_error(1175, name);
    // Set to automatic after the message, so that calls through the pointer are translated
    // consistently and the same parameter is not reported again.
    p->sclass = AUTO;
    refused = 1;
  }
  return refused;
}

int s_process_parameter(sym_t *sym, int prototype, long line, const char *file) {
  if (prototype)
    sym->data.var.flags |= SYM_PROTOTYPE_PARAM;
  else
    sym->data.var.flags &= static_cast<unsigned char>(~SYM_PROTOTYPE_PARAM);
  // Read after the storage class has been settled; the two assertions below depend on
  // s_process_sclass having replaced the classes a parameter cannot have.
  const int sclass = sym->data.var.sclass;
  if constexpr (!vrc_extended_mode) {
    if (sclass == AUTO && !prototype) {
      // Below the saved frame pointer, the first parameter nearest to it.
      const int size = static_cast<int>(ll_sizeof_type(sym->data.var.type));
      // The size is included because the offset names the lowest byte. With a saved frame pointer
      // of 2 bytes, a first parameter of 2 bytes gets -(2 + 0 + 2) = -4 and a second of 1 byte -(1
      // + 2 + 2) = -5.
      sym->data.var.offset = -(size + s_param_frame_size + ll_get_frame_pointer_size());
      s_param_frame_size += size;
      if (s_param_frame_size > MAX_PARAM_FRAME_SIZE) {
        post_error(1301);
        // The number moves on even for a refused parameter, as aliases are named by it and the
        // following ones must keep their places.
        ++sCurParamNumber;
        return 1;
      }
    } else if (sclass != AUTO) {
      VRC_ASSERT(sclass == STATIC || sclass == OVERLAY);
      // A prototype alone makes no alias here. One that the symbol already has is kept.
      if (!prototype && sym->data.var.alias == nullptr)
        sym->data.var.alias = s_declare_param_alias(s_current_function, sym->data.var.type, sclass,
                                                    sCurParamNumber, line, file);
    }
    ++sCurParamNumber;
    return 0;
  }
  VRC_ASSERT(sclass == AUTO);
  // In extended mode no offset is worked out here; the parameter is only put on s_param_list.
  if (!prototype) s_push_sym(&s_param_list, sym);
  ++sCurParamNumber;
  return 0;
}

void trnSetStaticActivationRecords(int flag) { s_static_activation_records_flag = flag ? 1 : 0; }
int areActivationRecordsStatic() { return s_static_activation_records_flag; }

// ---- Test support ----------------------------------------------------------------------------

void trn_decl_reset() {
  for (tag_type_t *d : s_definitions) {
    // The type decides which list the definition holds: an enum keeps its constants within the
    // data union, a struct or union its members in the field beside it.
    if (d->type == ENUM_TAG) {
      for (enum_member_t *em = d->data.en.constants; em;) {
        enum_member_t *next = em->next;
        // Only the list node is freed, as the constant's symbol belongs to the symbol table.
        std::free(em);
        em = next;
      }
    } else {
      for (member_t *m = d->members; m;) {
        member_t *next = m->next;
        std::free(m->name);
        type_free(m->type);
        std::free(m);
        m = next;
      }
    }
    type_free(d->value_type);
    std::free(d);
  }
  s_definitions.clear();
  // Only the records are freed: a declared parameter shares its type with its symbol, so freeing
  // it here as well would free it twice.
  for (param_t *p : s_params) std::free(p);
  s_params.clear();
  for (type_t *t : s_retired_types) type_free(t);
  s_retired_types.clear();
  s_static_activation_records_flag = 0;
}
