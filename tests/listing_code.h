// Listing text written compactly in the tests of both trees (units and end-to-end).
#pragma once
#include <sstream>
#include <string>

// "movlw 3; movff PLUSW2>INDF1" as an -s listing shows it: a two-word instruction written
// "first>second" lists its second word as word2.
inline std::string code_of(const std::string &text) {
  std::string out;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ';');) {
    item.erase(0, item.find_first_not_of(' '));
    if (item.empty()) continue;
    const size_t arrow = item.find('>');
    if ((item.rfind("movff ", 0) == 0 || item.rfind("call ", 0) == 0) && arrow != std::string::npos)
      out += item.substr(0, arrow) + "\nword2 " + item.substr(arrow + 1) + "\n";
    else
      out += item + "\n";
  }
  return out;
}
