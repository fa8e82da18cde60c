// Expected listings that name the compiler's temporaries.
#pragma once
#include <regex>
#include <string>

#include "support/mode.h"

// The text with the access bits of this program's temporaries: written for far temporaries,
// it names them in the access bank in the non-extended program, which keeps them there.
inline std::string tmp_access(const std::string &text) {
  if (vrc_extended_mode) return text;
  static const std::regex far_tmp(R"((__tmp_\d+(?: \+ \d+)?(?:, [01])?), 1(?=[\n; ]|$))");
  return std::regex_replace(text, far_tmp, "$1, 0");
}
