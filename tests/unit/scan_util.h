// Runs the scanner over text in memory and records what it returns.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/const.h"
#include "frontend/cparse.h"
#include "frontend/cparse.tab.h"
#include "frontend/pragma.h"
#include "frontend/scan.h"
#include "optimize/optvzk.h"
#include "support/cerror.h"
#include "support/list.h"
#include "support/state.h"

// Holds copies, because yytext changes with the next yylex call and the heap values are freed by
// scan_text. Fields that a token kind does not use keep their defaults.
struct scanned_token {
  int token;
  std::string text;   // yytext; for PRAGMA the pragma's description
  const_t cnst{};     // CONSTANT, FLOAT_CONSTANT
  std::string value;  // heap text of the value (STRING_LITERAL bytes with their NULs)
  long line = 0;      // MNEMONIC and PRAGMA position
  std::string file;
};

struct scan_result {
  std::vector<scanned_token> tokens;
  std::string messages;  // what the diagnostics printed
};

inline std::string describe_pragma(const pragma_t &p) {
  std::string s;
  if (p.kind == SECTION_PRAGMA) {
    s = "section " + std::to_string(p.section.type) + " " + (p.section.name ? p.section.name : "-");
    if (p.section.overlay) s += " overlay";
    if (p.section.access) s += " access";
    if (p.section.share) s += " share";
    if (p.section.absolute) s += " @" + std::to_string(p.section.address);
  } else if (p.kind == INTERRUPT_PRAGMA) {
    s = std::string("interrupt ") + p.interrupt.function + " " +
        (p.interrupt.tmp_section ? p.interrupt.tmp_section : "-") + " " +
        std::to_string(p.interrupt.fast);
    for (save_name_t *n = p.interrupt.save_list; n; n = n->next)
      s += std::string(n->kind == SAVE_SECTION ? " s:" : " v:") + n->name;
  } else {
    s = "config";
    for (config_assignment_t *a = p.config.assignments; a; a = a->next)
      s += std::string(" ") + a->setting->name + "=" + a->value->name;
  }
  return s;
}

inline void free_pragma_value(pragma_t &p) {
  std::free(p.file);
  if (p.kind == SECTION_PRAGMA) {
    std::free(p.section.name);
  } else if (p.kind == INTERRUPT_PRAGMA) {
    std::free(p.interrupt.function);
    std::free(p.interrupt.tmp_section);
    while (save_name_t *n = p.interrupt.save_list) {
      // The head moves on before the node is freed, so next is never read from released memory and
      // the list ends up null.
      p.interrupt.save_list = n->next;
      std::free(n->name);
      std::free(n);
    }
  } else {
    while (config_assignment_t *a = p.config.assignments) {
      p.config.assignments = a->next;
      // Only the node is released; the setting and value it points to are left alone.
      std::free(a);
    }
  }
}

inline bool is_keyword(int token) {
  for (const keyword_t *k = keywords; k->text; ++k)
    if (k->token == token) return true;
  return false;
}

// Every token up to the end of the text, from a fresh scanner state; the values' heap parts
// are copied and freed.
inline scan_result scan_text(const std::string &text) {
  scan_result r;
  yyresetlex();
  // flex scans its own copy, taken up to the first NUL, so text after an embedded NUL would not be
  // seen.
  yy_scan_string(text.c_str());
  // gtest allows one stdout capture at a time, so this must be paired with GetCapturedStdout
  // below, and scan_text cannot run inside another capture.
  testing::internal::CaptureStdout();
  for (int t; (t = yylex()) != 0;) {
    scanned_token s;
    s.token = t;
    s.text = yytext;
    switch (t) {
      case CONSTANT: case FLOAT_CONSTANT: s.cnst = yylval.cnst; break;
      case STRING_LITERAL:
        // The explicit length keeps NUL bytes that a C string copy would cut off.
        s.value.assign(yylval.str.bytes, static_cast<size_t>(yylval.str.len));
        std::free(yylval.str.bytes);
        break;
      case TYPE_NAME:
        s.value = yylval.type_name.name;
        std::free(yylval.type_name.name);
        break;
      case MNEMONIC:
        s.value = yylval.mnemonic.name;
        s.line = yylval.mnemonic.where.line;
        s.file = yylval.mnemonic.where.file;
        std::free(yylval.mnemonic.name);
        std::free(yylval.mnemonic.where.file);
        break;
      case PRAGMA:
        s.text = "{" + describe_pragma(yylval.pragma) + "}";
        s.line = yylval.pragma.line;
        s.file = yylval.pragma.file;
        free_pragma_value(yylval.pragma);
        break;
      default:
        // Keywords carry a heap copy of their spelling just as identifiers do. Operators set no
        // name, so yylval.name must not be read or freed for them.
        if (t == IDENTIFIER || t == ASM_LABEL || is_keyword(t)) {
          s.value = yylval.name;
          std::free(yylval.name);
        }
        break;
    }
    r.tokens.push_back(s);
  }
  r.messages = testing::internal::GetCapturedStdout();
  return r;
}

// The tokens' texts joined by single blanks.
inline std::string joined(const scan_result &r) {
  std::string s;
  for (const scanned_token &t : r.tokens) s += (s.empty() ? "" : " ") + t.text;
  return s;
}

// A fresh scanner over a source named /src/t.c, with its dependent-file tables.
class ScannerTest : public ::testing::Test {
 protected:
  // The scanner's state is global, so each test rebuilds it. Line numbers start at 0 here, and the
  // line values expected in the tests depend on that.
  void SetUp() override {
    yyresetlex();
    cerror_reset();
    error_level = 2;
    yylineno = 0;
    yyfilename = "/src/t.c";
    SetProcessor(233);
    ASSERT_EQ(yyinitlex(), 0);
    dependent_file_list = list_create(sizeof(char *));
  }
  void TearDown() override {
    yyresetlex();
    yyuninitlex();
    // The callback gets the address of the list element, which is itself a char pointer, hence the
    // cast to char ** before freeing the string.
    list_free(dependent_file_list, [](void *e) { std::free(*static_cast<char **>(e)); });
    dependent_file_list = nullptr;
    opt_varlocate_reset();
    cerror_reset();
  }
};
