// Parses C text in memory and renders syntax trees compactly for comparison.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/cparse.h"
#include "frontend/pcodehl.h"
#include "frontend/scan.h"
#include "support/cerror.h"
#include "support/state.h"

struct parse_result {
  int status;
  pcodehl_t *root;
  std::string messages;  // what the diagnostics printed
};

// Trees stay reachable to the end (the list is never destroyed): their declared-type words pass
// to translation, which frees them.
inline std::vector<pcodehl_t *> &kept_trees() {
  static auto *trees = new std::vector<pcodehl_t *>;
  return *trees;
}

inline parse_result parse_text(const std::string &text) {
  cerror_reset();
  error_level = 2;
  yyfilename = "t.c";
  yylineno = 1;
  yyresetlex();
  yyinitparse();
  yy_scan_string(text.c_str());
  testing::internal::CaptureStdout();
  int status = yyparse();
  std::string messages = testing::internal::GetCapturedStdout();
  pcodehl_t *root = hl_get_ast();
  kept_trees().push_back(root);
  yyuninitparse();
  yyresetlex();
  return {status, root, messages};
}

// "NAME(left,right)" with the H_ prefix dropped and absent children left out; a list link that
// holds its constant shows it as its right child.
inline std::string render(const pcodehl_t *n) {
  if (n == nullptr) return "";
  std::string s = s_get_opcode_name(n->opcode) + 2;
  if (n->left == nullptr && n->right == nullptr) return s;
  s += "(" + render(n->left);
  if (n->right != nullptr) s += "," + render(n->right);
  if (hl_holds_constant(n)) s += ",CNST";
  return s + ")";
}

// Codes of a declared type, separated by blanks.
inline std::string render_type(const typehl_t *type) {
  static const char *const names[] = {
      "char",   "int",      "float",  "double", "void",    "unsigned", "signed",
      "short",  "long",     "const",  "volatile", "rom",   "ram",      "near",
      "far",    "extern",   "static", "register", "typedef", "auto",   "overlay",
      "pointer", "array",   "function", "struct", "union", "enum",     "member"};
  std::string s;
  for (const typenodehl_t *n = type ? type->head : nullptr; n; n = n->next)
    s += (s.empty() ? "" : " ") + std::string(names[n->code]);
  return s;
}
