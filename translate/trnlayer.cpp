#include "translate/trnlayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "frontend/symtbl.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/mode.h"
#include "support/state.h"
#include "target/kqproc.h"
#include "translate/genlayer.h"
#include "translate/ptrans.h"
#include "translate/pcodell.h"
#include "translate/trnlayer_decl.h"
#include "translate/trnlayer_expr.h"
#include "translate/trnlayer_stmt.h"
#include "translate/trnvzk.h"
#include "translate/trnvzk_init.h"

// Shared basic types: translation makes them when it starts.
type_t *long_double_type = nullptr;
type_t *double_type = nullptr;
type_t *float_type = nullptr;
type_t *long_int_type = nullptr;
type_t *short_long_int_type = nullptr;
type_t *short_int_type = nullptr;
type_t *int_type = nullptr;
type_t *char_type = nullptr;
type_t *unsigned_char_type = nullptr;
type_t *void_type = nullptr;
type_t *default_function_type = nullptr;
type_t *void_function_type = nullptr;

// Zero until trnInitialize has run; each is measured directly after its type is made, so it never
// describes a later change to that type.
long CharSize, UCharSize, IntSize, ShortIntSize, ShortLongIntSize, LongIntSize;
long FloatSize, DoubleSize, LongDoubleSize;

sym_t *VoidSym = nullptr;

namespace {

constexpr long NO_LINENO = 0;

// One pooled string literal; its symbol's copy of the bytes serves the comparisons.
struct string_entry_t {
  // The symbol is the symbol table's; the entry only points to it, so freeing an entry leaves the
  // symbol and its bytes alone.
  sym_t *sym;
  string_entry_t *next;
};
string_entry_t *sStringLiteralTable = nullptr;
// The newest entry of each content, so that merging finds it without walking the table; the
// keys are views of the symbols' bytes, which stay as long as the symbols.
std::unordered_map<std::string_view, string_entry_t *> sStringLiteralIndex;

struct interrupt_entry_t {
  interrupt_info_t *info;
  interrupt_entry_t *next;
};
interrupt_entry_t *sInterruptTable = nullptr;

char *s_strdup(const std::string &s) {
  return checked_strdup(s.c_str());
}

// Leaves location, range and volatility as type_create set them. A type made here has no placement
// until its user or a later step gives it one.
type_t *s_basic(int base, bool is_signed, bool is_short, bool is_long) {
  type_t *t = type_create();
  t->type = BASIC_TYPE;
  t->data.basic.base = base;
  t->is_signed = is_signed;
  t->is_short = is_short;
  t->is_long = is_long;
  return t;
}

// The function node lies in program memory while its return type, a private copy, lies in data
// memory. The basic types must exist before this is called, as returns is copied at once.
type_t *s_function_type(const type_t *returns, int prototyped) {
  type_t *f = type_create();
  f->type = FUNCTION_TYPE;
  f->location = ROM_LOC;
  f->range = get_default_rom_range();
  f->is_prototyped = prototyped;
  f->next = type_copy(returns);
  f->next->location = RAM_LOC;
  f->next->range = vrc_extended_mode ? FAR_RANGE : trnGetDefaultRange(RAM_LOC);
  return f;
}

}  // namespace

// ---- Shared types ----------------------------------------------------------------------------

void trnInitialize() {
  // The three floating types are made by the same call, so long double, double and float come out
  // alike and differ only by their addresses.
  long_double_type = s_basic(BT_FLOAT, false, false, false);
  LongDoubleSize = ll_sizeof_type(long_double_type);
  double_type = s_basic(BT_FLOAT, false, false, false);
  DoubleSize = ll_sizeof_type(double_type);
  float_type = s_basic(BT_FLOAT, false, false, false);
  FloatSize = ll_sizeof_type(float_type);
  long_int_type = s_basic(BT_INT, true, false, true);
  LongIntSize = ll_sizeof_type(long_int_type);
  short_long_int_type = s_basic(BT_INT, true, true, true);
  ShortLongIntSize = ll_sizeof_type(short_long_int_type);
  short_int_type = s_basic(BT_INT, true, true, false);
  ShortIntSize = ll_sizeof_type(short_int_type);
  int_type = s_basic(BT_INT, true, false, false);
  IntSize = ll_sizeof_type(int_type);
  // Plain char takes its sign from the option here, once; a change of the flag after this point
  // would not reach the type or its copies.
  char_type = s_basic(BT_CHAR, plain_char_signed_flag != 0, false, false);
  CharSize = ll_sizeof_type(char_type);
  unsigned_char_type = s_basic(BT_CHAR, false, false, false);
  UCharSize = ll_sizeof_type(unsigned_char_type);
  void_type = s_basic(BT_VOID, false, false, false);

  // The symbol is given char_type itself, not a copy. The location and range set next therefore
  // show through the symbol as well, and the type must not be freed while VoidSym is in use.
  VoidSym = sym_create_symbol("__VoidSym", char_type, EXTERNAL_LINKAGE, EXTERN);
  char_type->location = RAM_LOC;
  char_type->range = FAR_RANGE;

  // Made last because both copy a basic type made above. In extended mode void_function_type
  // counts as prototyped, otherwise not.
  default_function_type = s_function_type(int_type, 0);
  void_function_type = s_function_type(void_type, vrc_extended_mode ? 1 : 0);
  s_forget_implicit_declarations();
}

// ---- Declared objects and their initializers ------------------------------------------------

// The program memory of the device -p names; the generic device, and a device without program
// memory of its own, have the whole address space.
static long s_program_memory_size() {
  // The highest address is inclusive, so one is added to get a size: a highest address of 0x1FFFF
  // gives 0x20000 bytes.
  const int n = GetProcessor();
  const int locations = generic_processor_flag ? 0 : getProgramLocations(n);
  return locations > 0 ? locations : getMaxROMAddr(n) + 1L;
}

// The object file gives a data-memory object's size in 16 bits, and a program-memory object must
// fit the device's program memory: a larger object would be written with a wrapped size,
// overlapping its neighbours, or would never link. Locals have the frame's own limit.
static void s_check_object_size(const sym_t *sym) {
  const auto &var = sym->data.var;
  // Enumeration constants own no storage, automatic objects live in the frame, and functions have
  // no object size to measure.
  if (var.is_enum_const || var.sclass == AUTO || var.type == nullptr || is_type_function(var.type))
    return;
  const bool rom = var.type->location == ROM_LOC;
  // For data memory 65535 bytes still pass and 65536 are refused, as that value would need a
  // seventeenth bit.
  if (ll_sizeof_type(var.type) <= (rom ? s_program_memory_size() : 0xFFFFL)) return;
  const std::string text = "size of '" + std::string(sym->name) + "' is too large for " +
                           (rom ? "program" : "data") + " memory";
  post_error(1000, text.c_str());
}

// Takes over the item list and frees it, so the caller must not touch init afterwards. The
// returned statements are those ll_process_initializers made.
stmt_t *trnProcessInitializers(sym_t *sym, init_item_t *init) {
  auto &var = sym->data.var;
  // At the outermost level an object may be initialized once only: SYM_INITIALIZED remembers the
  // first time and a second gives 1504. Without an initializer and with no class or static, the
  // declaration counts as tentative.
  if (sym_get_nesting_level() == 0) {
    if (init != nullptr) {
      if (var.flags & SYM_INITIALIZED)
        post_error(1504, sym->name);
      else
        var.flags |= SYM_INITIALIZED;
    } else if (var.sclass == 0 || var.sclass == STATIC) {
      var.flags |= SYM_TENTATIVE;
    }
  } else if (var.sclass == EXTERN && init != nullptr) {
    // Inside a block an extern declaration only refers to an object defined elsewhere, so it
    // cannot carry an initializer.
    post_error(1510, sym->name);
  }

  stmt_t *result = ll_process_initializers(sym, init);
  // The items are used up (their trees now lie in the image or the statements); a table's
  // would otherwise stay to the end of the compile.
  while (init != nullptr) {
    // The link is read before the item is freed. Only the item goes; its expression tree now
    // belongs to whatever ll_process_initializers built.
    init_item_t *next = init->next;
    std::free(init);
    init = next;
  }
  s_check_object_size(sym);

  // Only objects in data memory get a section here. Extern ones are placed where they are defined,
  // and automatic ones go to the frame further down.
  if (!var.is_enum_const && var.type != nullptr && var.type->location == RAM_LOC) {
    bool placed = false;
    switch (var.sclass) {
      case 0:
      case STATIC: placed = true; break;
      case EXTERN:
      case AUTO: break;
      case OVERLAY:
        if constexpr (!vrc_extended_mode) {
          if (trnInFunction()) {
            // Overlaid with the other functions' records that the linker finds never live at once.
            std::free(var.section_name);
            var.locate |= SYM_LOCATE_SECTION;
            var.section_name = sym_make_act_rec_scn_name(s_current_function->name);
            break;
          }
          // Outside a function there is no activation record to overlay, so the object is reported
          // and goes on as an ordinary static one, placed below.
          post_error(1155, sym->name);
          var.sclass = STATIC;
        } else {
          post_error(1304, sym->name);
          var.sclass = 0;
        }
        placed = true;
        break;
      default: VRC_ASSERT(var.sclass == 0 || var.sclass == STATIC);
    }
    if (placed) {
      // Any earlier name is a heap string and is freed before it is replaced. The choice rests on
      // var.init, so this must stay behind the call to ll_process_initializers.
      std::free(var.section_name);
      var.locate |= SYM_LOCATE_SECTION;
      var.section_name = var.init != nullptr ? sym_get_current_idata_scn_name()
                                             : sym_get_current_udata_scn_name();
    }
  }

  // Frame space is handed out only within a function body; automatic symbols declared elsewhere,
  // such as parameters of a prototype, are passed over.
  if (trnInFunctionBody() && var.sclass == AUTO) s_allocate_auto_local(sym);
  return result;
}

// Whether e is the very node trnConstant makes of its value: then the value alone can stand for
// it until the initializer is laid out, as a table holds hundreds of thousands.
static bool s_is_plain_constant(const pcodell_t *e) {
  // A constant node that has operands or lacks a type carries more than its value, so it could not
  // be made again from the value alone.
  if (!is_pcodell_constant(e) || e->left != nullptr || e->right != nullptr || e->type == nullptr)
    return false;
  const const_t &c = e->data.expr.cnst;
  // Built with the same line and file as e, so that a difference in the byte comparison can only
  // come from the contents of the node.
  pcodell_t *fresh = trnConstant(c.code, c.value.word, e->line, e->file);
  type_t *fresh_type = fresh->type;
  // Byte copies, padding and all (both records are zero-filled when made).
  pcodell_t a, b;
  std::memcpy(static_cast<void *>(&a), e, sizeof a);
  std::memcpy(static_cast<void *>(&b), fresh, sizeof b);
  // These pointers differ between two equal nodes, so they are cleared on both copies; the types
  // they lead to are compared by content below.
  a.type = b.type = nullptr;
  a.own_type = b.own_type = a.own_orig = b.own_orig = nullptr;
  // The pool a record lies in is no part of the type.
  type_t ta, tb;
  std::memcpy(static_cast<void *>(&ta), e->type, sizeof ta);
  std::memcpy(static_cast<void *>(&tb), fresh_type, sizeof tb);
  ta.in_tree_pool = tb.in_tree_pool = 0;
  // The type must be a single node, since the comparison covers the first record only and would
  // miss a difference further down the chain.
  const bool same = std::memcmp(&a, &b, sizeof a) == 0 && e->type->next == nullptr &&
                    std::memcmp(&ta, &tb, sizeof(type_t)) == 0;
  // The probe node is taken apart again: its type is freed first and unhooked, so that freeing the
  // tree does not meet it a second time.
  type_free(fresh_type);
  fresh->type = nullptr;
  pcodellFreeTree(fresh);
  return same;
}

// Takes ownership of e. Either the tree is kept in the item, or its constant is copied out and the
// tree freed, so the caller must not use e after the call.
init_item_t *trnInitializerValue(pcodell_t *e) {
  init_item_t *item = checked_new<init_item_t>();
  item->kind = INIT_EXPRESSION;
  item->line = e->line;
  item->file = e->file;
  // The constant, line and file are enough for trnConstant to make the same node later; expr then
  // stays unset, which tells the reader of the item to use cnst.
  if (s_is_plain_constant(e)) {
    item->cnst = e->data.expr.cnst;
    type_free(e->type);
    e->type = nullptr;
    pcodellFreeTree(e);
  } else {
    item->expr = e;
  }
  return item;
}

// Relinks the items without copying them. For a list 1, 2 in braces the result is begin, 1, 2,
// end; a nested list keeps its own pair of marks within that sequence.
init_item_t *trnInitializerList(init_item_t *a, init_item_t *b, int brace) {
  init_item_t *list = b;
  if (a != nullptr) {
    init_item_t *last = a;
    while (last->next != nullptr) last = last->next;
    last->next = b;
    list = a;
  }
  if (!brace) return list;
  init_item_t *open = checked_new<init_item_t>();
  init_item_t *close = checked_new<init_item_t>();
  open->kind = INIT_LIST_BEGIN;
  close->kind = INIT_LIST_END;
  // Both brace marks take the position of the first item inside. With nothing between the braces
  // there is no position to take.
  if (list != nullptr) {
    open->line = close->line = list->line;
    open->file = close->file = list->file;
  }
  // Starting the walk at the opening mark makes an empty list work as well: the closing mark is
  // then hung directly on the opening one.
  open->next = list;
  init_item_t *last = open;
  while (last->next != nullptr) last = last->next;
  last->next = close;
  return open;
}

// ---- String literals ------------------------------------------------------------------------

pcodell_t *trnStringLiteral(const char *bytes, long len, long line, const char *file) {
  // The length is passed separately because a literal may contain zero bytes; bytes need not end
  // with one.
  VRC_ASSERT(bytes != nullptr);
  sym_t *sym = nullptr;
  if (merge_duplicate_strings_flag) {
    // The lookup compares exactly len bytes, so "a" and "a\0b" remain two literals. A hit shares
    // the symbol, and both places then have the same address.
    auto found = sStringLiteralIndex.find(std::string_view(bytes, static_cast<size_t>(len)));
    if (found != sStringLiteralIndex.end()) sym = found->second->sym;
  }
  if (sym == nullptr) {
    sym = sym_string_symbol(static_cast<int>(len));
    VRC_ASSERT(sym != nullptr);
    // The symbol keeps a copy: the syntax tree is freed before the object file is written.
    auto *copy = static_cast<unsigned char *>(checked_malloc(static_cast<size_t>(len) + 1));
    std::memcpy(copy, bytes, static_cast<size_t>(len));
    copy[len] = 0;
    sym->data.var.str = copy;
    sym->data.var.str_len = static_cast<int>(len);
    string_entry_t *e = checked_new<string_entry_t>();
    e->sym = sym;
    e->next = sStringLiteralTable;
    sStringLiteralTable = e;
    // The key must view the copy, not the argument: the caller's bytes go away with the syntax
    // tree and would leave a dangling key. When merging is off, a repeated content simply points
    // to its newest entry.
    sStringLiteralIndex[std::string_view(reinterpret_cast<const char *>(copy), static_cast<size_t>(len))] = e;
  }
  // Counts each use of the literal, shared or new. The walk at the end of the unit gives no data
  // to a literal whose count is zero by then.
  ++sym->data.var.refcount;
  pcodell_t *id = ll_ident(sym, line, file);
  // The identifier gets its own copy of the type, so changing or freeing the type of one use does
  // not disturb the pooled symbol.
  pcodell_own_type(id, type_copy(sym->data.var.type));
  return id;
}

stmt_t *sPostProcessStringLiteralTable() {
  if (sStringLiteralTable == nullptr) return nullptr;
  static char name[] = ".stringtable";
  pragma_t pragma{};
  pragma.kind = SECTION_PRAGMA;
  pragma.section.type = ROMDATA_SECTION;
  pragma.section.name = name;
  stmt_t *result = stmtCreate(ll_pragma(&pragma, NO_LINENO, ""));
  for (string_entry_t *e = sStringLiteralTable; e != nullptr; e = e->next) {
    if (e->sym->data.var.refcount == 0) continue;
    ll_initialize_string_literal(e->sym);
    sym_declare_symbol(e->sym, 1, NO_LINENO, "");
  }
  return result;
}

// ---- Pragmas --------------------------------------------------------------------------------

int s_set_config_value(const config_assignment_t *item) {
  config_byte_t *byte = item->byte;
  auto mask = static_cast<uint8_t>(item->setting->mask);
  // Refused only if every bit of the setting was set before. With mask 0x0E, an earlier mask 0x06
  // does not block it, while 0x0F does.
  if ((byte->set_mask & mask) == mask) return 0;
  // Only the bits under the mask change: a byte 0xFF with mask 0x0E and value 0x04 becomes 0xF1 |
  // 0x04 = 0xF5.
  byte->value = static_cast<uint8_t>((byte->value & ~mask) | (item->value->value & mask));
  byte->set_mask = static_cast<uint8_t>(byte->set_mask | mask);
  return 1;
}

pcodell_t *trnPragma(const pragma_t *pragma, long line, const char *file) {
  switch (pragma->kind) {
    case CONFIG_PRAGMA:
      if (trnInFunction()) {
        post_error(1222);
      } else {
        // Each assignment is tried on its own; a setting that was already given is reported by
        // name and the remaining ones are still applied.
        for (const config_assignment_t *a = pragma->config.assignments; a; a = a->next)
          if (!s_set_config_value(a)) post_error(1223, a->setting->name);
      }
      return ll_nop_statement(line, file);

    case INTERRUPT_PRAGMA: {
      if (trnInFunction()) {
        post_error(1208);
        return ll_nop_statement(line, file);
      }
      const char *name = pragma->interrupt.function;
      // A function not declared yet gets an external declaration as void without parameters, which
      // then passes the checks below.
      sym_t *f = sym_lookup_sym(name, 0);
      if (f == nullptr) {
        f = sym_create_symbol(name, type_copy(void_function_type), EXTERNAL_LINKAGE, EXTERN);
        sym_declare_symbol(f, 1, line, file);
      }
      const type_t *t = f->type == VARIABLE ? f->data.var.type : nullptr;
      if (!is_type_function(t)) {
        post_error(1106, name);
      } else {
        bool ok = true;
        const type_t *returns = t->next;
        // Both checks run even if the first one fails, so a function with a wrong return type and
        // with parameters gets both messages. Nothing is queued unless both pass.
        if (!(returns != nullptr && returns->type == BASIC_TYPE &&
              returns->data.basic.base == BT_VOID)) {
          post_error(1108);
          ok = false;
        }
        if (t->data.func.params != nullptr) {
          post_error(1107);
          ok = false;
        }
        if (ok)
          sMarkFunctionAsInterrupt(f, pragma->interrupt.tmp_section, pragma->interrupt.save_list,
                                   pragma->interrupt.fast);
      }
      return ll_nop_statement(line, file);
    }

    default:
      return ll_pragma(pragma, line, file);
  }
}

// ---- Interrupt functions ---------------------------------------------------------------------

void sMarkFunctionAsInterrupt(sym_t *function, const char *tmp, save_name_t *saves, int fast) {
  interrupt_info_t *info = checked_new<interrupt_info_t>();
  info->function = function;
  // Always a heap string of its own, since the reset frees it: without a given section, a function
  // isr gets "isr_tmp".
  info->tmp_section = s_strdup(tmp != nullptr ? std::string(tmp)
                                              : std::string(function->name) + "_tmp");
  info->fast = fast;
  for (save_name_t *s = saves; s != nullptr; s = s->next) {
    save_item_t *item;
    if (s->kind == SAVE_SECTION) {
      type_t *t = type_copy(void_type);
      t->location = RAM_LOC;
      t->range = FAR_RANGE;
      // A saved section is stood for by an external symbol named after it with a dot in front, so
      // that the linker can supply its place.
      sym_t *scn = sym_create_symbol(("." + std::string(s->name)).c_str(), t, EXTERNAL_LINKAGE,
                                     EXTERN);
      VRC_ASSERT(scn != nullptr && scn->name != nullptr);
      sym_declare_symbol(scn, 1, NO_LINENO, "");
      item = checked_new<save_item_t>();
      item->kind = SAVE_SECTION;
      item->sym = scn;
    } else {
      sym_t *v = sym_lookup_sym(s->name, 0);
      if (v == nullptr) {
        // An unknown variable is reported and left out; the rest of the save list is still taken.
        post_error(1210, s->name);
        continue;
      }
      item = checked_new<save_item_t>();
      item->kind = SAVE_VARIABLE;
      item->sym = v;
      item->size = v->type == VARIABLE ? ll_sizeof_type(v->data.var.type) : 0;
    }
    // Each item goes in at the head, so the record's list runs opposite to the list passed in. The
    // old head's back link is set before the head moves.
    item->next = info->save_list;
    if (info->save_list != nullptr) info->save_list->prev = item;
    info->save_list = item;
  }
  interrupt_entry_t *e = checked_new<interrupt_entry_t>();
  e->info = info;
  e->next = sInterruptTable;
  sInterruptTable = e;
}

// Attaches the queued records now that bodies have been seen; a function whose body never came is
// reported and gets no record. The list runs from the newest record, so of two for one function
// the one queued first is stored last and stays.
void sPostProcessInterruptList() {
  for (interrupt_entry_t *e = sInterruptTable; e != nullptr; e = e->next) {
    sym_t *f = e->info->function;
    if (f->data.var.flags & SYM_BODY_SEEN)
      f->data.var.interrupt = e->info;
    else
      post_error(1211, f->name);
  }
}

// Sorts static functions by two facts, used and defined. Used without a body is 1212, a body never
// used is 2065, and neither is 2064; used and defined gives no message.
void sPostProcessStaticFunctions() {
  for (sym_list_t *n = sStaticFunctionList; n != nullptr; n = n->next) {
    sym_t *f = n->sym;
    bool referenced = f->data.var.refcount != 0;
    bool defined = (f->data.var.flags & SYM_BODY_SEEN) != 0;
    if (referenced && !defined)
      post_error(1212, f->name);
    else if (!referenced && defined)
      post_error(2065, f->name);
    else if (!referenced && !defined)
      post_error(2064, f->name);
  }
}

// ---- Test support ----------------------------------------------------------------------------

void trn_layer_reset() {
  // Holds the addresses of the globals, not their values, so that each can be set to NULL after
  // its type is freed.
  type_t **shared[] = {&long_double_type,   &double_type,    &float_type,
                       &long_int_type,      &short_long_int_type, &short_int_type,
                       &int_type,           &char_type,      &unsigned_char_type,
                       &void_type,          &default_function_type, &void_function_type};
  for (type_t **t : shared) {
    type_free(*t);
    *t = nullptr;
  }
  VoidSym = nullptr;
  sStringLiteralIndex.clear();
  while (string_entry_t *e = sStringLiteralTable) {
    sStringLiteralTable = e->next;
    std::free(e);
  }
  while (interrupt_entry_t *e = sInterruptTable) {
    sInterruptTable = e->next;
    // The entry owns the record, its save items and the section name, but not the symbols they
    // point to. The items go first, as they are reached only through the record.
    while (save_item_t *s = e->info->save_list) {
      e->info->save_list = s->next;
      std::free(s);
    }
    std::free(e->info->tmp_section);
    std::free(e->info);
    std::free(e);
  }
}
