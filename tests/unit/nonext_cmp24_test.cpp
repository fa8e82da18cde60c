// 24-bit comparisons whose one operand is a library result left in the math registers (s24ram8),
// and the tests of the 24- and 32-bit accumulator against zero: which routine, which operand as
// x, signed or not, the operands' banked flags and the order their lists are joined in (the
// scratch operand's last, so nothing runs between its computation and the compare).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk-24.h"
#include "codegen/genvzk.h"
#include "selector/brg.h"

using namespace action_test;

namespace {

enum Routine { CMP, K1, K2, EQ, EQG };

// x: the kid passed first (for K1 and EQG the location, for K2 the constant); first1: kid 1's
// list is joined first.
struct Row {
  int rule;
  Routine routine;
  int x;
  int is_signed;
  int first1;
};

const std::vector<Row> kRows = {
    // a < b
    {1815, CMP, 0, 0, 1}, {1816, CMP, 0, 0, 0}, {1817, CMP, 0, 0, 0}, {1818, CMP, 0, 0, 1},
    {1841, CMP, 0, 1, 1}, {1842, CMP, 0, 1, 0}, {1843, CMP, 0, 1, 0}, {1844, CMP, 0, 1, 1},
    {1827, K1, 0, 0, 1}, {1832, K2, 0, 0, 0}, {1847, K1, 0, 1, 1}, {1851, K2, 0, 1, 0},
    // a > b as b < a
    {1859, CMP, 1, 0, 1}, {1860, CMP, 1, 0, 0}, {1861, CMP, 1, 0, 0}, {1862, CMP, 1, 0, 1},
    {1885, CMP, 1, 1, 1}, {1886, CMP, 1, 1, 0}, {1887, CMP, 1, 1, 0}, {1888, CMP, 1, 1, 1},
    {1871, K1, 1, 0, 0}, {1876, K2, 1, 0, 1}, {1891, K1, 1, 1, 0}, {1895, K2, 1, 1, 1},
    // a == b, kid 0 first
    {1902, EQ, 0, 0, 0}, {1903, EQ, 0, 0, 1}, {1904, EQ, 0, 0, 1}, {1905, EQ, 0, 0, 0},
    {1915, EQG, 1, 0, 0}, {1920, EQG, 0, 0, 1},
};

const int32_t kIconst = 5;
const int32_t kGconst = 0x7A0203;

class NonextCompare24Scratch : public NonextendedVariablesTest {
 protected:
  struct Loc {
    sym_t *sym;
    int off;
    int banked;
  };

  static std::vector<std::string> kinds(int rule) {
    const std::string t = dbg_brg_rule_string(rule);
    const size_t open = t.find('('), comma = t.find(',', open), close = t.find(')', comma);
    return {t.substr(open + 1, comma - open - 1), t.substr(comma + 1, close - comma - 1)};
  }
  // The scratch value in the accumulator, the access-RAM a+1, the banked v+2, the constants.
  attrib_t record(const std::string &k, int kid) {
    attrib_t r{};
    if (k == "s24ram8") r = at(AARGB2sym, 0);
    if (k == "v24ram8") r = at(a, 1);
    if (k == "v24ram16") r = at(v, 2);
    if (k == "icnst") r.ivalue = kIconst;
    if (k == "gcnst") r = gconst(INT_CONST, kGconst);
    r.ilist = marker(kid == 0 ? "kid0" : "kid1");
    return r;
  }
  Loc location(const std::string &k) const {
    if (k == "s24ram8") return {AARGB2sym, 0, 0};
    if (k == "v24ram16") return {v, 2, 1};
    return {a, 1, 0};
  }
  ocode_t *expected(const Row &r, const std::vector<std::string> &k) {
    ocode_t *list = objAppend(marker(r.first1 ? "kid1" : "kid0"), marker(r.first1 ? "kid0" : "kid1"));
    const Loc u = location(k[r.x]), w = location(k[1 - r.x]);
    ocode_t *own = nullptr;
    switch (r.routine) {
      case CMP: own = ovzkCompareLong(r.is_signed, 3, u.sym, u.off, u.banked, w.sym, w.off, w.banked, kLine, kFile); break;
      case K1: own = ovzkCompareLong_Iconst1(r.is_signed, 3, u.sym, u.off, u.banked, kIconst, kLine, kFile); break;
      case K2: own = ovzkCompareLong_Iconst2(r.is_signed, 3, w.sym, w.off, w.banked, kIconst, kLine, kFile); break;
      case EQ: own = ovzkEqual(3, u.sym, u.off, u.banked, w.sym, w.off, w.banked, kLine, kFile); break;
      case EQG: own = ovzkEqual_Gconst(3, u.sym, u.off, u.banked, INT_CONST, kGconst, 0, kLine, kFile); break;
    }
    return objAppend(list, own);
  }
};

std::string labels_as_l(const ocode_t *list) { return listing_labels_as_l(list, {"kid0", "kid1"}); }

TEST_F(NonextCompare24Scratch, ComparisonsThroughTheRoutines) {
  for (const Row &r : kRows) {
    SCOPED_TRACE("rule " + std::to_string(r.rule));
    const std::vector<std::string> k = kinds(r.rule);
    ocode_t *got = run_rule(r.rule, node, stale(), {record(k[0], 0), record(k[1], 1)}).ilist;
    ocode_t *want = expected(r, k);
    EXPECT_EQ(labels_as_l(got), labels_as_l(want));
    free_list(got);
    free_list(want);
  }
}

// x > 5 asks whether 5 < x: the second constant form; 5 > x the first.
TEST_F(NonextCompare24Scratch, ConstantOnEitherSide) {
  attrib_t k = code(nullptr);
  k.ivalue = 5;
  ocode_t *gt = run_rule(1895, node, stale(), {at(AARGB2sym, 0), k}).ilist;
  ocode_t *lt = run_rule(1891, node, stale(), {k, at(AARGB2sym, 0)}).ilist;
  ocode_t *k2 = ovzkCompareLong_Iconst2(1, 3, AARGB2sym, 0, 0, 5, kLine, kFile);
  ocode_t *k1 = ovzkCompareLong_Iconst1(1, 3, AARGB2sym, 0, 0, 5, kLine, kFile);
  EXPECT_EQ(labels_as_l(gt), labels_as_l(k2));
  EXPECT_EQ(labels_as_l(lt), labels_as_l(k1));
  EXPECT_NE(labels_as_l(k1), labels_as_l(k2));
  for (ocode_t *l : {gt, lt, k1, k2}) free_list(l);
}

// The accumulator's bytes ORed into W after the value's own code, whatever location the
// value's record names (a call's value leaves it unset).
TEST_F(NonextCompare24Scratch, AccumulatorAgainstZero) {
  check_rules({
      {"24 bits", 1927, [&] { return run_rule(1927, node, stale(), {at(a, 5, marker("k0"))}); },
       "OC_LABEL: k0\nmovf AARGB2, 0, 0\niorwf AARGB2 + 1, 0, 0\niorwf AARGB2 + 2, 0, 0\n"},
      {"32 bits", 2054, [&] { return run_rule(2054, node, stale(), {at(AARGB2sym, 0, marker("k0"))}); },
       "OC_LABEL: k0\nmovf AARGB3, 0, 0\niorwf AARGB3 + 1, 0, 0\niorwf AARGB3 + 2, 0, 0\niorwf AARGB3 + 3, 0, 0\n"},
  });
}

}  // namespace
