// Width-specific emit routines: tables of cases compared as listing text, and where the literal
// branches of a list land.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "gen_util.h"

namespace gen_test {

inline constexpr long kLine = 12;

struct EmitCase {
  std::string what;
  std::function<ocode_t *()> emit;
  std::string expected;
};

// Every case gives exactly its listing, every record charged to kLine and kFile.
inline void check_cases(const std::vector<EmitCase> &cases) {
  for (const EmitCase &c : cases) {
    SCOPED_TRACE(c.what);
    ocode_t *list = c.emit();
    EXPECT_EQ(listing(list), c.expected);
    for (const ocode_t *oc : records(list)) {
      EXPECT_EQ(oc->line, kLine);
      EXPECT_STREQ(oc->file, kFile);
    }
    free_list(list);
  }
}

// For each literal branch of the list, its position and the position of the record it designates;
// the record just past the list has position size.
inline std::vector<std::pair<int, int>> branch_targets(ocode_t *list) {
  ocode_t *end = objInst(ivzk_NOP(), kLine, kFile);
  list = objAppend(list, end);
  const std::vector<const ocode_t *> v = records(list);
  std::vector<std::pair<int, int>> out;
  for (size_t i = 0; i < v.size(); ++i) {
    const ocode_t *oc = v[i];
    if (oc->type < OC_BRANCH || oc->type > OC_BTFBC || oc->data.branch.type != LITERAL_BRANCH) continue;
    const ocode_t *t = ocode_literal_target(const_cast<ocode_t *>(oc), oc->data.branch.data.literal);
    int at = -1;
    for (size_t j = 0; j < v.size(); ++j)
      if (v[j] == t) at = static_cast<int>(j);
    out.emplace_back(static_cast<int>(i), at);
  }
  free_list(list);
  return out;
}

class WidthTest : public CodegenTest {
 protected:
  // A variable in the access bank.
  sym_t *near_variable(const char *name, long n = 1) {
    sym_t *sym = variable(name, n);
    sym->data.var.type->range = NEAR_RANGE;
    if (sym->data.var.type->next != nullptr) sym->data.var.type->next->range = NEAR_RANGE;
    return sym;
  }
};

}  // namespace gen_test
