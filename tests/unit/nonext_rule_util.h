// Rules of the non-extended grammar run through its real action tables on hand-made operand
// records; expected listings are written as assembly text (tests/listing_code.h).
#pragma once
#include <string>
#include <vector>

#include "action_util.h"
#include "../listing_code.h"

namespace action_test {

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
