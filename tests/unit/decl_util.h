// Declarations of C text translated as the tree walk translates them: declarations, initializers,
// pragmas and function heads with the declarations of their blocks (other statements are not
// translated).  A fixture owns one unit per test.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/cerror.h"
#include "driver/main.h"
#include "support/mode.h"
#include "support/state.h"
#include "frontend/pcodehl.h"
#include "frontend/pragma.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "parse_util.h"
#include "target/config_info.h"
#include "target/pragma_config.h"
#include "translate/pcodell.h"
#include "translate/trnlayer.h"
#include "translate/trnlayer_decl.h"
#include "translate/trnlayer_expr.h"
#include "translate/ptrans.h"
#include "translate/trnlayer_stmt.h"
#include "translate/trnvzk.h"

// Types and the trees that folding drops are not freed while a run lasts; the leak checker is
// told so while a unit is translated.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

class DeclUnit : public ::testing::Test {
 protected:
  static constexpr int kDevice = 233;  // the default device of the extended program

  std::filesystem::path old_cwd, dir;
  int saved_level = 0, saved_processor = 0, saved_merge = 0, saved_plain = 0, saved_generic = 0,
      saved_rom_range = 0;
  std::vector<config_byte_t> saved_bytes;
  std::string out;       // what translation printed
  stmt_t *list = nullptr;

  void SetUp() override {
    old_cwd = std::filesystem::current_path();
    // mkdtemp writes the final name over the X's, so the template must be a writable array and not
    // a string literal.
    char tmpl[] = "/tmp/vrc-decl-XXXXXX";
    dir = mkdtemp(tmpl);
    // The compiler refuses a source it can't locate, so an empty t.c has to exist before
    // _initialize_compiler; the text under test reaches the parser directly.
    std::ofstream(dir / "t.c") << "";
    std::filesystem::current_path(dir);
    cerror_reset();
    saved_processor = processor;
    saved_merge = merge_duplicate_strings_flag;
    saved_plain = plain_char_signed_flag;
    saved_generic = generic_processor_flag;
    processor = kDevice;
    generic_processor_flag = 0;  // a named device: #pragma config is allowed
    saved_rom_range = get_default_rom_range();
    set_default_rom_range(NEAR_RANGE);  // the small memory model
    ASSERT_EQ(_initialize_compiler("t.c", nullptr, "t.o", kDevice), 0);
    saved_bytes.assign(config_bytes, config_bytes + number_of_config_bytes);
    saved_level = error_level;
  }

  // Runs even when the assertion in SetUp fails; `saved_bytes` is then empty and the copy below
  // writes nothing.
  void TearDown() override {
    stmtFreeList(list);
    sym_reset();
    trn_stmt_reset();
    trn_decl_reset();
    trn_layer_reset();
    std::copy(saved_bytes.begin(), saved_bytes.end(), config_bytes);
    processor = saved_processor;
    generic_processor_flag = saved_generic;
    set_default_rom_range(saved_rom_range);
    merge_duplicate_strings_flag = saved_merge;
    plain_char_signed_flag = saved_plain;
    error_level = saved_level;
    _uninitialize_compiler();
    cerror_reset();
    // Leave the directory before deleting it: a process standing in a removed directory gets an
    // error from the current_path() call of the next SetUp.
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
  }

  // Parses and translates text; the end-of-unit checks run with `post`.  Messages printed
  // while parsing and translating land in `out`.
  void translate(const std::string &text, bool post = true) {
    parse_result r = parse_text(text);
    // A failed ASSERT returns from translate() only, not from the test; `list` then stays null and
    // `out` empty.
    ASSERT_EQ(r.status, 0) << text << "\n" << r.messages;
    error_level = 3;
    // The function is weak, so its address is null when no leak checker is linked in and must be
    // tested before the call.
    if (__lsan_disable) __lsan_disable();
    // Capture starts after parsing, since the parser's messages come back in r.messages; they are
    // put in front below, so `out` keeps the order parse, then translate.
    testing::internal::CaptureStdout();
    sym_begin_module();
    trnInitialize();
    list = unit(r.root);
    if (post) list = trnPostProcess(list);
    out = r.messages + testing::internal::GetCapturedStdout();
    if (__lsan_enable) __lsan_enable();
  }

  // The configuration sections of the unit; its messages land in `out`.
  void generate_config() {
    // Replaces `out`, so a test that wants the messages of translate() has to read them before
    // calling this.
    if (__lsan_disable) __lsan_disable();
    testing::internal::CaptureStdout();
    pragma_config_generate_info();
    out = testing::internal::GetCapturedStdout();
    if (__lsan_enable) __lsan_enable();
  }

  // Numbers of the messages in `out`, in order.
  std::vector<int> messages() const {
    // Takes whatever digits stand alone in square brackets, so "Error [1303] ..." yields 1303.
    // Bracketed digits inside quoted source text would be counted as well.
    std::vector<int> found;
    static const std::regex number(R"(\[(\d+)\])");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), number);
         it != std::sregex_iterator(); ++it)
      found.push_back(std::stoi((*it)[1]));
    return found;
  }

  // The expectation is not fatal: an unknown name is reported and null still goes back to the
  // caller.
  static sym_t *find(const char *name) {
    sym_t *sym = sym_lookup_sym(name, 0);
    EXPECT_NE(sym, nullptr) << name;
    return sym;
  }

  static const tag_type_t *tag(const char *name) {
    tag_t *t = sym_lookup_tag(name, 0);
    EXPECT_TRUE(t != nullptr && t->type != nullptr) << name;
    return t != nullptr ? t->type : nullptr;
  }

  // "xx xx" for value items, "@sym+off.byte" for address items.
  static std::string image(const idata_t *item) {
    // Items are separated by one blank. Bytes 5 and 0 give "05 00"; byte 0 of the address c+1
    // gives "@c+1.0", and the sign is printed for a zero offset too, as in "@c+0.0".
    std::string s;
    for (; item != nullptr; item = item->next) {
      if (!s.empty()) s += ' ';
      char buffer[64];
      if (item->type == BYTES_INITIALIZER) {
        // A run shows as its bytes one by one.
        for (int32_t i = 0; i < item->data.run.count; ++i) {
          std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : " %02x", item->data.run.bytes[i]);
          s += buffer;
        }
        continue;
      }
      if (item->type == VALUE_INITIALIZER)
        std::snprintf(buffer, sizeof buffer, "%02x", item->data.value);
      else if (item->type == ADDRESS_INITIALIZER)
        std::snprintf(buffer, sizeof buffer, "@%s%+d.%d", item->data.address.sym->name,
                      item->data.address.offset, item->data.address.byte);
      else
        std::snprintf(buffer, sizeof buffer, "expr");
      s += buffer;
    }
    return s;
  }

  // Operator names of the statements' roots (prefix dropped), blank-separated.
  std::string statements() const {
    std::string s;
    for (const stmt_t *st = list; st != nullptr; st = st->next)
      s += (s.empty() ? "" : " ") + std::string(pcodell_get_opcode_name(st->tree->opcode) + 2);
    return s;
  }

 private:
  // Either side may be null, meaning no statements, so stmtAppend is called only with two real
  // lists.
  static stmt_t *join(stmt_t *a, stmt_t *b) {
    if (a == nullptr) return b;
    if (b == nullptr) return a;
    return stmtAppend(a, b);
  }

  // Null means that the node is not one of these lvalue forms; expr() relies on that to tell the
  // two kinds apart. Operands inside an lvalue are needed as values and so go back through expr().
  static pcodell_t *lvalue(pcodehl_t *n) {
    switch (n->opcode) {
      case H_IDENT: return trnIdent(n->data.name, 1, static_cast<int>(n->data.is_callee), n->line, n->file);
      case H_STRING: return trnStringLiteral(n->data.str, n->data.len, n->line, n->file);
      case H_INDEX: return trnIndex(expr(n->left), expr(n->right), n->line, n->file);
      case H_INDIR: return trnIndir(expr(n->left), n->line, n->file);
      case H_MEMBER:
        return trnMemberAccess(expr(n->left), n->data.name, static_cast<int>(n->data.is_dot),
                               n->line, n->file);
    }
    return nullptr;
  }

  // An lvalue is built first and then converted to its value. Other operators are translated by
  // case, and a node that matches none is left to s_build_constant_expression.
  static pcodell_t *expr(pcodehl_t *n) {
    if (pcodell_t *l = lvalue(n)) return trnLvalueToRvalue(l, n->line, n->file);
    switch (n->opcode) {
      // Taking an address needs the object itself, so the operand goes through lvalue() and skips
      // the conversion to a value.
      case H_REF: return trnReference(lvalue(n->left), n->line, n->file);
      case H_CNST: return trnConstant(n->data.cnst.code, n->data.cnst.value.word, n->line, n->file);
      case H_MINUS: return trnUnaryMinus(expr(n->left), n->line, n->file);
      case H_ADD: {
        // The left operand gets a statement of its own because C++ leaves the order of argument
        // evaluation open; this keeps its messages ahead of the right operand's.
        pcodell_t *a = expr(n->left);
        return trnAdd(a, expr(n->right), 1, n->line, n->file);
      }
      case H_SUB: {
        pcodell_t *a = expr(n->left);
        return trnSub(a, expr(n->right), n->line, n->file);
      }
      case H_CAST:
        return trnCast(expr(n->left), trnResolveType(n->data.type, n->line, n->file), n->line,
                       n->file);
    }
    return s_build_constant_expression(n);
  }

  // Walks an initializer tree whose left branch holds the earlier items; H_NOP ends the list and
  // gives null, which also stands for a declaration without initializer.
  static init_item_t *init(pcodehl_t *n) {
    if (n->opcode == H_NOP) return nullptr;
    // Such a node carries its last constant in itself and not in a right child, so the constant is
    // wrapped here and added behind the items on the left.
    if (hl_holds_constant(n)) {
      const const_t c = n->data.cnst;
      return trnInitializerList(init(n->left),
                                trnInitializerValue(trnConstant(c.code, c.value.word, hl_constant_line(n), n->file)),
                                0);
    }
    if (n->opcode == H_ILIST)
      return trnInitializerList(init(n->left), init(n->right), hl_ilist_braced(n));
    return trnInitializerValue(expr(n));
  }

  // A declaration without a name, such as a lone struct definition, only declares its type. It
  // still yields a nop statement, so the caller gets a list that isn't null.
  static stmt_t *decl(pcodehl_t *d) {
    if (d->left->opcode != H_IDENT) {
      if (d->data.type != nullptr)
        trnDeclareType(trnResolveType(d->data.type, d->line, d->file), d->line, d->file);
      return stmtCreate(trnNop(d->line, d->file));
    }
    type_t *t = trnResolveType(d->data.type, d->line, d->file);
    sym_t *sym = nullptr;
    if (!trn_check_illegal_tag_reference(t)) {
      // True just for what function() translates from the head, between trn_begin_function and
      // trn_begin_function_body.
      int param = trnInFunction() && !trnInFunctionBody();
      sym = trn_declare_sym(d->left->data.name, t, trnResolveSclass(d->data.type), 0, param,
                            d->line, d->file);
    }
    // Translated before `sym` is tested, so the initializers' own messages appear even when the
    // declaration was refused.
    init_item_t *items = init(d->right);
    if (sym == nullptr) return stmtCreate(trnNop(d->line, d->file));
    return trnProcessInitializers(sym, items);
  }

  static stmt_t *pragma(pcodehl_t *n) {
    pragma_t p;
    std::memcpy(&p, n->data.pragma, sizeof p);
    return stmtCreate(trnPragma(&p, n->line, n->file));
  }

  // Declarations and pragmas of a block; other statements are passed over.
  static stmt_t *statements_of(pcodehl_t *n) {
    // Null is accepted and returned for a statement kind that is passed over; join() then drops
    // it.
    if (n == nullptr) return nullptr;
    switch (n->opcode) {
      case H_STMTLST: {
        stmt_t *a = statements_of(n->left);
        return join(a, statements_of(n->right));
      }
      case H_PRAGMA: return pragma(n);
      case H_CSTMT: return compound(n);
    }
    return nullptr;
  }

  static stmt_t *compound(pcodehl_t *c) {
    sym_begin_block(c->line, c->file);
    // An absent declaration list is an H_NOP node, which unit() would report as unexpected, hence
    // the test here.
    stmt_t *decls = c->left->opcode == H_NOP ? nullptr : unit(c->left);
    stmt_t *stmts = statements_of(c->right);
    sym_end_block(c->data.end_line, c->data.end_file);
    return join(decls, stmts);
  }

  // The order matters: the function is begun in both layers before its parameters are declared,
  // the body is announced before its block opens, and the symbol table's function scope closes
  // before trnFunction combines the parts.
  static stmt_t *function(pcodehl_t *f) {
    sym_t *fsym = trn_begin_function(f->data.name, f->line, f->file);
    sym_begin_function(fsym, f->line, f->file);
    stmt_t *params = f->left->opcode == H_NOP ? stmtCreate(trnNop(f->line, f->file)) : unit(f->left);
    trn_begin_function_body();
    stmt_t *body = compound(f->right);
    sym_end_function(fsym, f->right->data.end_line, f->right->data.end_file);
    return trnFunction(fsym, params, body, f->line, f->file, f->right->data.end_line,
                       f->right->data.end_file);
  }

  static stmt_t *unit(pcodehl_t *n) {
    switch (n->opcode) {
      case H_DEFLST:
      case H_DECLLST: {
        stmt_t *a = unit(n->left);
        return join(a, unit(n->right));
      }
      case H_DECL: return decl(n);
      case H_FUNCT: return function(n);
      case H_PRAGMA: return pragma(n);
    }
    ADD_FAILURE() << "unexpected node " << s_get_opcode_name(n->opcode);
    return nullptr;
  }
};
