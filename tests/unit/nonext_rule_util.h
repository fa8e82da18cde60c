// Rules of the non-extended grammar run through its real action tables on hand-made operand
// records, and expected listings written as assembly text.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "action_util.h"

namespace action_test {

// "movlw 3; movff PLUSW2>INDF1; call f, 0" as the listing shows it: the two-word MOVFF and CALL
// with their second words.
inline std::string code_of(const std::string &text) {
  std::string out;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ';')) {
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

class NonextRuleTest : public NonextendedVariablesTest {
 protected:
  // A rule run with the result record `own` and kid records; a kid without code gets a marker
  // named after it (k0, k1).
  RuleCase rule(const char *what, int n, std::vector<attrib_t> kids, const std::string &expected,
                attrib_t own = {}, pcodell_t *p = nullptr) {
    if (p == nullptr) p = node;
    return {what, n,
            [=] {
              std::vector<attrib_t> k = kids;
              static const char *const names[] = {"k0", "k1"};
              for (size_t i = 0; i < k.size(); ++i)
                if (k[i].ilist == nullptr) k[i].ilist = marker(names[i]);
              return run_rule(n, p, own, {k.size() > 0 ? k[0] : attrib_t{}, k.size() > 1 ? k[1] : attrib_t{}});
            },
            expected};
  }
  // The markers of the operand lists, in the order joined.
  static std::string lists(const char *first, const char *second = nullptr) {
    std::string s = std::string("OC_LABEL: ") + first + "\n";
    if (second != nullptr) s += std::string("OC_LABEL: ") + second + "\n";
    return s;
  }
};

}  // namespace action_test
