// Expected listings written as assembly text.
#pragma once
#include <sstream>
#include <string>

// "movlw 3; movff PLUSW2>INDF1; call f, 0" as a listing shows it, one item a line: the two-word
// MOVFF and CALL with their second words.
inline std::string code_of(const std::string &text) {
  std::string out;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ';');) {
    item.erase(0, item.find_first_not_of(' '));
    if (item.empty()) continue;
    const size_t arrow = item.find('>');
    if (item.rfind("movff ", 0) == 0 && arrow != std::string::npos)
      out += item.substr(0, arrow) + "\nword2 " + item.substr(arrow + 1) + "\n";
    else if (item.rfind("call ", 0) == 0)
      out += item + "\nword2 " + item.substr(5, item.find(',') - 5) + "\n";
    else
      out += item + "\n";
  }
  return out;
}
