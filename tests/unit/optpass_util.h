// Tests of the block passes: named labels and symbol branches, near and volatile variables, and
// the shape of a block list (number, predecessors, successors, records).
#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "opt_util.h"
#include "optimize/optblock.h"

namespace opt_test {

class PassTest : public OptTest {
 protected:
  sym_t *f = nullptr, *g = nullptr, *x = nullptr, *y = nullptr, *n = nullptr, *v = nullptr;
  int counter = 1;
  // Registers the base fixture does not make.
  std::vector<sym_t **> extra_registers;

  void SetUp() override {
    OptTest::SetUp();
    f = function("f");
    g = function("g");
    x = global("x");
    y = global("y");
    n = global("n", byte_type(false));
    v = global("v", byte_type(true));
    const std::vector<std::pair<sym_t **, const char *>> extra = {
        {&STATUSsym, "STATUS"},     {&INDF1sym, "INDF1"},       {&INDF2sym, "INDF2"},       {&POSTINC1sym, "POSTINC1"},
        {&POSTINC2sym, "POSTINC2"}, {&POSTDEC1sym, "POSTDEC1"}, {&POSTDEC2sym, "POSTDEC2"}, {&PREINC1sym, "PREINC1"},
        {&PREINC2sym, "PREINC2"},   {&PLUSW0sym, "PLUSW0"},     {&PLUSW1sym, "PLUSW1"},     {&PLUSW2sym, "PLUSW2"}};
    for (const auto &r : extra) {
      *r.first = global(r.second);
      extra_registers.push_back(r.first);
    }
  }
  void TearDown() override {
    for (sym_t **r : extra_registers) *r = nullptr;
    OptTest::TearDown();
  }

  // An access-bank byte, volatile when asked.
  static type_t *byte_type(bool is_volatile) {
    type_t *t = type_create();
    t->type = BASIC_TYPE;
    t->data.basic.base = BT_CHAR;
    t->location = RAM_LOC;
    t->range = NEAR_RANGE;
    t->is_volatile = is_volatile ? 1 : 0;
    return t;
  }

  static sym_t *lab(const char *name) {
    sym_t *sym = sym_lookup_label(name);
    return sym != nullptr ? sym : sym_create_label(name);
  }
  ocode_t *L(const char *name) { return label(lab(name)); }
  // A pseudo-record of any kind to a named label.
  ocode_t *br(int kind, const char *to) {
    ocode_t *oc = ocodeBranchSymbol(lab(to), 1, kFile);
    oc->type = kind;
    return oc;
  }
  ocode_t *bit(int kind, const char *to, sym_t *reg, int b) {
    ocode_t *oc = br(kind, to);
    oc->data.branch.data.src_type = SRC_SYMBOL;
    oc->data.branch.data.src = reg;
    oc->data.branch.data.bit = b;
    oc->data.branch.data.access = 1;
    return oc;
  }
  ocode_t *bit_idx(int kind, const char *to, int slot, int b) {
    ocode_t *oc = br(kind, to);
    oc->data.branch.data.src_type = SRC_IDX;
    oc->data.branch.data.src_idx = slot;
    oc->data.branch.data.bit = b;
    return oc;
  }
  std::vector<ocode_t *> movff(sym_t *src, int soff, sym_t *dst, int doff) {
    return I2(ivzk_MOVFF(src, soff), ivzk_MOVFF2(src, soff, dst, doff));
  }
  static ocode_t *locked(ocode_t *oc) {
    oc->locked = 1;
    return oc;
  }
  ocode_t *ret(int fast = 0) { return I(ivzk_RETURN(fast)); }

  // The function f with this body, cut into blocks.
  block_t *blocks_of(const std::vector<std::vector<ocode_t *>> &body) {
    return opt_calculate_basic_blocks(link(fn(f, body)), &counter);
  }
  // The blocks joined again and freed: the function's text without its begin and end records.
  static std::string joined(block_t *blocks) {
    ocode_t *head = blocks->bblock;
    opt_convert_block_branches(blocks);
    opt_free_basic_blocks(blocks);
    const std::string t = text(head);
    return t.substr(4, t.size() - 8);
  }

  static std::string numbers(const blockset_t *set) {
    std::vector<int> v;
    for (; set != nullptr; set = set->next) v.push_back(set->node->number);
    std::sort(v.begin(), v.end());
    std::string s;
    for (int i : v) s += (s.empty() ? "#" : " #") + std::to_string(i);
    return s;
  }
  // One line per block: "#n <preds> >succs> records", with "!" after an immutable block's number;
  // also checks that each block's records form a list of their own.
  static std::string shape(block_t *blocks) {
    std::string s;
    for (block_t *bl = blocks; bl != nullptr; bl = bl->next) {
      s += "#" + std::to_string(bl->number) + (bl->isImmutable ? "!" : "") + " <" + numbers(bl->pred) + "> >" +
           numbers(bl->succ) + "> " + text(bl->bblock) + "\n";
      EXPECT_EQ(bl->bblock->prev, nullptr);
      const ocode_t *last = bl->bblock;
      while (last->next != nullptr) last = last->next;
      EXPECT_EQ(last, bl->eblock);
      EXPECT_TRUE(bl->next == nullptr || bl->next->prev == bl);
      for (const blockset_t *e = bl->succ; e != nullptr; e = e->next) EXPECT_TRUE(opt_is_adjacency(e->node->pred, bl));
      for (const blockset_t *e = bl->pred; e != nullptr; e = e->next) EXPECT_TRUE(opt_is_adjacency(e->node->succ, bl));
    }
    return s;
  }
};

}  // namespace opt_test
