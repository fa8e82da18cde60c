// Width-specific emit routines: tables of cases compared as listing text (their labels named in
// order where they define any), and where the literal branches of a list land.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "gen_util.h"
#include "support/mode.h"

// Routines whose non-extended forms differ are checked in the extended build only.
#ifndef SKIP_UNLESS_EXTENDED
#define SKIP_UNLESS_EXTENDED() \
  if (VRC_NONEXTENDED) GTEST_SKIP() << "the extended form"
#endif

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

// Four-byte operands: x and y banked, a and b in the access bank, and program memory at TBLPTR.
class FourByteTest : public WidthTest {
 protected:
  sym_t *x = nullptr, *y = nullptr, *a = nullptr, *b = nullptr;
  sym_t *const rom = &TBLPTRDEREFsym;

  void SetUp() override {
    WidthTest::SetUp();
    x = variable("x", 4);
    y = variable("y", 4);
    a = near_variable("a", 4);
    b = near_variable("b", 4);
  }
};

// The listing with the labels the list defines named L1, L2, ... in the order they stand.
inline std::string labelled(const ocode_t *list) {
  std::string text = listing(list);
  int k = 0;
  for (const ocode_t *oc : records(list)) {
    if (oc->type != OC_LABEL || oc->data.label.sym == nullptr) continue;
    const std::string name = oc->data.label.sym->name, to = "L" + std::to_string(++k);
    for (size_t p; (p = text.find(name)) != std::string::npos;) text.replace(p, name.size(), to);
  }
  return text;
}

// Every case gives exactly its listing with its labels named, every record charged to kLine.
inline void check_labelled(const std::vector<EmitCase> &cases) {
  for (const EmitCase &c : cases) {
    SCOPED_TRACE(c.what);
    ocode_t *list = c.emit();
    EXPECT_EQ(labelled(list), c.expected);
    for (const ocode_t *oc : records(list)) EXPECT_EQ(oc->line, kLine);
    free_list(list);
  }
}

// A loop: its listing, then where its literal branches land (record positions; the size of the
// list is the record just past it).
struct LoopCase {
  const char *what;
  std::function<ocode_t *()> emit;
  std::string expected;
  std::vector<std::pair<int, int>> targets;
};

inline void check_loops(const std::vector<LoopCase> &cases) {
  for (const LoopCase &c : cases) {
    SCOPED_TRACE(c.what);
    check_cases({{c.what, c.emit, c.expected}});
    EXPECT_EQ(branch_targets(c.emit()), c.targets);
  }
}

inline std::string times(int n, const std::string &s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace gen_test
