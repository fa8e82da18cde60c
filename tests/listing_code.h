// Listing text written compactly in the tests of both trees (units and end-to-end).
#pragma once
#include <sstream>
#include <string>
#include <vector>

// "movlw 3; movff PLUSW2>INDF1; call f, 0" as an -s listing shows it, one item a line: a
// two-word instruction written "first>second" lists its second word as word2; a CALL written
// without one gets "word2 <routine>" unless the next item gives it.
inline std::string code_of(const std::string &text) {
  std::vector<std::string> items;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ';');) {
    item.erase(0, item.find_first_not_of(' '));
    if (!item.empty()) items.push_back(item);
  }
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string &item = items[i];
    const size_t arrow = item.find('>');
    const bool two_words = item.rfind("movff ", 0) == 0 || item.rfind("call ", 0) == 0;
    if (two_words && arrow != std::string::npos)
      out += item.substr(0, arrow) + "\nword2 " + item.substr(arrow + 1) + "\n";
    else if (item.rfind("call ", 0) == 0 && (i + 1 == items.size() || items[i + 1].rfind("word2 ", 0) != 0))
      out += item + "\nword2 " + item.substr(5, item.find(',') - 5) + "\n";
    else
      out += item + "\n";
  }
  return out;
}
