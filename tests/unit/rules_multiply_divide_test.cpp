// Rules and costs of multiplication, division and remainder at every width, plain and
// compound, and of the floating-point product and quotient: how many rules each operator roots,
// and which rule each of the trees that matter records, at what own cost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_util.h"

namespace {

using namespace rules_test;

// Lets the compound tests name a byte destination by a number from 0 to 4. The same number indexes
// kDestClasses and serves as the offset into each set of five rules, so dest8, kDestClasses and
// the rule numbers must keep one order: destination 2, the frame slot, expects v8stk_i and, for a
// signed power of two, rule 2605 + 2 = 2607.
class MultiplyDivideRules : public RuleTest {
 protected:
  // The five byte destinations of the compound rules, in rule order.
  pcodell_t *dest8(int i) {
    // Destinations 0 to 2 are memory reads built over an address leaf, while 3 and 4 are
    // references with a class of their own and enter as bare leaves. An index outside 0 to 4 falls
    // into the last case and quietly yields the TBLPTR reference.
    switch (i) {
      case 0:
        return node(I_IND8RAM8, x(NT_pram8));
      case 1:
        return node(I_IND8RAM16, x(NT_pram16));
      // Same operator as the banked destination: the address class alone tells a frame slot from
      // banked RAM, and so decides which rule matches.
      case 2:
        return node(I_IND8RAM16, x(NT_pstk_i));
      case 3:
        return x(NT_rv8fsr0);
      default:
        return x(NT_rv8tblptr);
    }
  }
};

// The class in which a compound rule leaves its result, by destination number. The last entry is
// tablat although dest8(4) supplies rv8tblptr: the shift, negate and mask rules end in tablat.
// Rules that leave the reference itself as the result, such as division by one, need the separate
// table in CompoundQuotientsAndRemainders.
const int kDestClasses[] = {NT_v8ram8, NT_v8ram16, NT_v8stk_i, NT_rv8fsr0, NT_tablat};

// Pins each operator group from four sides: the total, the split by root, the split by result
// class and the number ranges. A rule added, dropped or renumbered shows in at least one of them,
// and the sides have to be updated together.
TEST_F(MultiplyDivideRules, Counts) {
  Census mul =
      census({"I_MUL8S", "I_MUL8U", "I_MUL16S", "I_MUL16U", "I_MUL24S", "I_MUL24U", "I_MUL32S", "I_MUL32U", "I_MULF",
              "I_MUL8AS", "I_MUL8AU", "I_MUL16AS", "I_MUL16AU", "I_MUL24AS", "I_MUL24AU", "I_MUL32AS", "I_MUL32AU"});
  EXPECT_EQ(mul.rules.size(), 222u);
  // The entries add up to the 222 above. Signed and unsigned counts differ at 8 and 16 bits, so
  // one cannot be derived from the other.
  EXPECT_EQ(mul.by_root, (std::map<std::string, int>{{"I_MUL8S", 54},
                                                     {"I_MUL8U", 40},
                                                     {"I_MUL16S", 17},
                                                     {"I_MUL16U", 6},
                                                     {"I_MUL24S", 1},
                                                     {"I_MUL24U", 1},
                                                     {"I_MUL32S", 2},
                                                     {"I_MUL32U", 2},
                                                     {"I_MULF", 1},
                                                     {"I_MUL8AS", 32},
                                                     {"I_MUL8AU", 32},
                                                     {"I_MUL16AS", 7},
                                                     {"I_MUL16AU", 5},
                                                     {"I_MUL24AS", 5},
                                                     {"I_MUL24AU", 5},
                                                     {"I_MUL32AS", 6},
                                                     {"I_MUL32AU", 6}}));
  // The same 222 rules split by the class they derive. A rule that keeps its root but changes its
  // result class leaves the map above intact and shows only here.
  EXPECT_EQ(mul.by_lhs, (std::map<std::string, int>{
                            {"marg16", 2},     {"marg24", 2},    {"marg32", 3},    {"prod", 2},       {"prodl", 34},
                            {"rv16fsr0", 2},   {"rv16ram16", 9}, {"rv16ram8", 10}, {"rv16tblptr", 2}, {"rv24fsr0", 2},
                            {"rv24tblptr", 2}, {"rv32fsr0", 2},  {"rv32ram16", 2}, {"rv32tblptr", 2}, {"rv8fsr0", 14},
                            {"rv8ram16", 1},   {"rv8ram8", 1},   {"rv8tblptr", 4}, {"s8ram8", 4},     {"tablat", 10},
                            {"v16ram16", 4},   {"v16ram8", 2},   {"v16stk_i", 2},  {"v24ram16", 2},   {"v24ram8", 2},
                            {"v24stk_i", 2},   {"v32ram16", 4},  {"v32ram8", 2},   {"v32stk_i", 2},   {"v8ram16", 10},
                            {"v8ram8", 10},    {"v8stk_i", 10},  {"wreg", 12},     {"wreg_Z", 48}}));
  // The ranges hold exactly 222 numbers, so with the total above an empty result also means that
  // no number inside them belongs to another operator. The first range, 594 to 687, is 94 long:
  // the 54 signed and 40 unsigned byte products.
  EXPECT_EQ(outside(mul, {{594, 687},
                          {1170, 1190},
                          {1419, 1420},
                          {2583, 2646},
                          {2746, 2747},
                          {2871, 2872},
                          {4167, 4168},
                          {4173, 4182},
                          {4213, 4214},
                          {4219, 4228},
                          {4260, 4261},
                          {4266, 4275},
                          {4310, 4310}}),
            std::vector<int>{});

  // Quotients and remainders share one census because their rules share number ranges: 688 to 716
  // holds both for plain bytes.
  Census div = census({"I_DIV8S",   "I_DIV8U",   "I_MOD8S",   "I_MOD8U",   "I_DIV16S",  "I_DIV16U",  "I_MOD16S",
                       "I_MOD16U",  "I_DIV24S",  "I_DIV24U",  "I_MOD24S",  "I_MOD24U",  "I_DIV32S",  "I_DIV32U",
                       "I_MOD32S",  "I_MOD32U",  "I_DIVF",    "I_DIV8AS",  "I_DIV8AU",  "I_MOD8AS",  "I_MOD8AU",
                       "I_DIV16AS", "I_DIV16AU", "I_MOD16AS", "I_MOD16AU", "I_DIV24AS", "I_DIV24AU", "I_MOD24AS",
                       "I_MOD24AU", "I_DIV32AS", "I_DIV32AU", "I_MOD32AS", "I_MOD32AU"});
  EXPECT_EQ(div.rules.size(), 181u);
  // The counts can be traced to the tests below. I_DIV8S has 8: rules 688 to 693 for a divisor of
  // one, 694 for minus one and the routine 4115.
  EXPECT_EQ(div.by_root, (std::map<std::string, int>{
                             {"I_DIV8S", 8},   {"I_DIV8U", 14},  {"I_MOD8S", 5},   {"I_MOD8U", 6},   {"I_DIV16S", 3},
                             {"I_DIV16U", 3},  {"I_MOD16S", 1},  {"I_MOD16U", 1},  {"I_DIV24S", 1},  {"I_DIV24U", 1},
                             {"I_MOD24S", 1},  {"I_MOD24U", 1},  {"I_DIV32S", 1},  {"I_DIV32U", 3},  {"I_MOD32S", 1},
                             {"I_MOD32U", 1},  {"I_DIVF", 1},    {"I_DIV8AS", 19}, {"I_DIV8AU", 14}, {"I_MOD8AS", 14},
                             {"I_MOD8AU", 19}, {"I_DIV16AS", 5}, {"I_DIV16AU", 6}, {"I_MOD16AS", 5}, {"I_MOD16AU", 5},
                             {"I_DIV24AS", 5}, {"I_DIV24AU", 5}, {"I_MOD24AS", 5}, {"I_MOD24AU", 5}, {"I_DIV32AS", 5},
                             {"I_DIV32AU", 7}, {"I_MOD32AS", 5}, {"I_MOD32AU", 5}}));
  // Ten of the 18 icnst rules are the compound remainders 2662 to 2671, whose result is a known
  // zero; the other eight belong to plain remainders.
  EXPECT_EQ(div.by_lhs,
            (std::map<std::string, int>{
                {"icnst", 18},     {"marg16", 4},    {"marg24", 4},     {"marg32", 5},       {"marg8", 4},
                {"rv16fsr0", 4},   {"rv16ram16", 2}, {"rv16ram8", 2},   {"rv16tblptr", 4},   {"rv24fsr0", 4},
                {"rv24tblptr", 4}, {"rv32fsr0", 4},  {"rv32ram16", 1},  {"rv32ram8", 1},     {"rv32tblptr", 4},
                {"rv8fsr0", 10},   {"rv8tblptr", 7}, {"rvbitffsr0", 4}, {"rvbitftblptr", 4}, {"s8ram8", 2},
                {"tablat", 3},     {"v16ram16", 5},  {"v16ram8", 4},    {"v16stk_i", 4},     {"v24ram16", 4},
                {"v24ram8", 4},    {"v24stk_i", 4},  {"v32ram16", 5},   {"v32ram8", 5},      {"v32stk_i", 4},
                {"v8ram16", 10},   {"v8ram8", 10},   {"v8stk_i", 10},   {"vbitfram16", 4},   {"vbitfram8", 4},
                {"wreg", 1},       {"wreg_Z", 8}}));
  // The ranges add up to 181, the total above, so they are filled without gaps. Numbers 1193 to
  // 1195 are left out on purpose of the check: a quotient or remainder rule there would be
  // reported.
  EXPECT_EQ(outside(div, {{688, 716},
                          {1191, 1192},
                          {1196, 1197},
                          {1421, 1422},
                          {2647, 2676},
                          {2748, 2748},
                          {2873, 2874},
                          {4115, 4154},
                          {4169, 4172},
                          {4183, 4202},
                          {4215, 4218},
                          {4229, 4248},
                          {4262, 4265},
                          {4276, 4295},
                          {4311, 4311}}),
            std::vector<int>{});
}

// Each row gives a tree and, per class, the rule expected and its own cost. A rule matches on the
// shape of the tree and judges the constant through its cost, so a refused constant still records
// a rule, at 10000: W * 3 with a bare factor keeps 668 in wreg_Z because nothing cheaper derives
// that class.
TEST_F(MultiplyDivideRules, ByteProducts) {
  // Constants are byte patterns, so negative factors appear as 0xfe for -2, 0xf8 for -8 and 0xff
  // for -1. Operand order matters too: W * 2 and 2 * W are two rules, 642 and 643.
  std::vector<OwnCase> cases = {
      {"signed W * 2", op(I_MUL8S, x(NT_wreg), k8(2)), {{NT_wreg_Z, 642, 1}}},
      {"2 * signed W", op(I_MUL8S, k8(2), x(NT_wreg)), {{NT_wreg_Z, 643, 1}}},
      {"signed W * 0", op(I_MUL8S, x(NT_wreg), k8(0)), {{NT_wreg_Z, 646, 1}}},
      {"unsigned W * 2", op(I_MUL8U, x(NT_wreg), k8(2)), {{NT_wreg_Z, 682, 1}}},
      // The hardware product (PRODL, then W through s8ram8) costs 2 and keeps every other
      // factor; with a factor in no class the shift and equality rules show their own costs.
      {"signed W * 8", op(I_MUL8S, x(NT_wreg), k8(8)), {{NT_prodl, 600, 1}, {NT_wreg_Z, 122, 1}}},
      {"signed W * 4, factor in no class", op(I_MUL8S, x(NT_wreg), bare(I_CNST8, 4)), {{NT_wreg_Z, 644, 2}}},
      {"signed W * 8, factor in no class", op(I_MUL8S, x(NT_wreg), bare(I_CNST8, 8)), {{NT_wreg_Z, 620, 4}}},
      {"signed W * 16, factor in no class", op(I_MUL8S, x(NT_wreg), bare(I_CNST8, 16)), {{NT_wreg, 622, 2}}},
      {"signed W * 0x80, factor in no class",
       op(I_MUL8S, x(NT_wreg), bare(I_CNST8, 0x80)),
       {{NT_wreg_Z, 640, 3}}},
      {"signed W * 0xfe, factor in no class",
       op(I_MUL8S, x(NT_wreg), bare(I_CNST8, 0xfe)),
       {{NT_wreg_Z, 628, 3}}},
      {"0xf8 * signed W, factor in no class",
       op(I_MUL8S, bare(I_CNST8, 0xf8), x(NT_wreg)),
       {{NT_wreg_Z, 633, 5}}},
      {"unsigned W * 0x80, factor in no class",
       op(I_MUL8U, x(NT_wreg), bare(I_CNST8, 0x80)),
       {{NT_wreg_Z, 680, 2}}},
      {"16 * unsigned W, factor in no class",
       op(I_MUL8U, bare(I_CNST8, 16), x(NT_wreg)),
       {{NT_wreg, 675, 2}}},
      {"unsigned W * 3, factor in no class",
       op(I_MUL8U, x(NT_wreg), bare(I_CNST8, 3)),
       {{NT_wreg_Z, 668, 10000}}},
      {"W * 3 in PRODL", op(I_MUL8U, x(NT_wreg), k8(3)), {{NT_prodl, 666, 1}}},
      {"signed W * banked", op(I_MUL8S, x(NT_wreg), x(NT_v8ram16)), {{NT_prodl, 596, 2}}},
      {"unsigned slot * W", op(I_MUL8U, x(NT_v8stk_i), x(NT_wreg)), {{NT_prodl, 653, 1}}},
      {"signed banked * -1", op(I_MUL8S, x(NT_v8ram16), k8(0xff)), {{NT_rv8ram16, 614, 4}}},
      {"signed access * -1", op(I_MUL8S, x(NT_v8ram8), k8(0xff)), {{NT_rv8ram8, 615, 3}}},
  };
  // A factor of one leaves each operand where it is, on either side.
  for (auto [code, first] : {std::pair{I_MUL8S, 602}, {I_MUL8U, 654}})
    for (int i = 0; i < 6; ++i) {
      // The class is both the operand's and the expected result's, since multiplying by one emits
      // nothing and costs 0. kByteClasses has to follow rule order, as its index picks the rule
      // number.
      int cls = kByteClasses[i];
      // Each class owns two neighbouring rules, the constant on the right coming first. For signed
      // products and i = 5 this is 602 + 10 = 612.
      cases.push_back(
          {std::string(_ntname[cls]) + " * 1", op(code, x(cls), k8(1)), {{cls, first + 2 * i, 0}}});
      // The mirrored form takes the odd offset, 613 for the same class. The signed run therefore
      // ends just before 614, the first of the rules for a factor of -1.
      cases.push_back(
          {"1 * " + std::string(_ntname[cls]), op(code, k8(1), x(cls)), {{cls, first + 2 * i + 1, 0}}});
    }
  check(cases);
}

// Covers products where the constant limits which rule applies, and the routines, which take both
// operands and leave the result in one marg class at cost 2.
TEST_F(MultiplyDivideRules, WiderProducts) {
  // The rows at 255 and 256 mark the edge of rule 1185: its factor has to fit in a byte, so 256
  // raises the cost from 1 to 10000. In the 32-bit rows, 0x10100 has the low half 0x0100, which is
  // 256; a comparison of 16 bits alone would accept it and record cost 7 instead of 10000.
  std::vector<OwnCase> cases = {
      {"W * 255 into PROD", op(I_MUL16S, x(NT_wregZE), k16(255)), {{NT_prod, 1185, 1}}},
      {"W * 256 into PROD", op(I_MUL16S, x(NT_wregZE), k16(256)), {{NT_prod, 1185, 10000}}},
      {"unsigned W * 200 into PROD", op(I_MUL16U, x(NT_wregZE), k16(200)), {{NT_prod, 1190, 1}}},
      {"slot * -1",
       op(I_MUL16S, x(NT_v16stk_i), k16(0xffff)),
       {{NT_rv16ram8, 1171, 8}, {NT_rv16ram16, 1172, 9}}},
      {"in place * 2", op(I_MUL16S, x(NT_rv16ram8), k16(2)), {{NT_rv16ram8, 1177, 3}}},
      {"banked in place * 4", op(I_MUL16S, x(NT_rv16ram16), k16(4)), {{NT_rv16ram16, 1178, 7}}},
      {"in place * 7", op(I_MUL16S, x(NT_rv16ram8), k16(7)), {{NT_rv16ram8, 1180, 9}}},
      {"unsigned in place * 7", op(I_MUL16U, x(NT_rv16ram16), k16(7)), {{NT_rv16ram16, 1186, 10}}},
      {"zero-extended slot * 2",
       op(I_MUL16S, node(I_C8TO16U, x(NT_v8stk_i)), k16(2)),
       {{NT_rv16ram8, 1182, 5}}},
      {"-1 * banked, 32 bits", op(I_MUL32S, k32(0xffffffff), x(NT_v32ram16)), {{NT_rv32ram16, 1419, 17}}},
      {"in place * 256, 32 bits", op(I_MUL32U, x(NT_rv32ram16), k32(256)), {{NT_rv32ram16, 1420, 7}}},
      // 32-bit constants are judged by all their bits.
      {"in place * 0x10100, 32 bits",
       op(I_MUL32U, x(NT_rv32ram16), k32(0x10100)),
       {{NT_rv32ram16, 1420, 10000}}},
      {"16-bit routine", op(I_MUL16U, x(NT_marg16), x(NT_marg16)), {{NT_marg16, 4168, 2}}},
      {"24-bit routine", op(I_MUL24S, x(NT_marg24), x(NT_marg24)), {{NT_marg24, 4213, 2}}},
      {"32-bit routine", op(I_MUL32U, x(NT_marg32), x(NT_marg32)), {{NT_marg32, 4261, 2}}},
      {"float product", op(I_MULF, x(NT_marg32), x(NT_marg32)), {{NT_marg32, 4310, 2}}},
  };
  check(cases);
}

// Destination and factor both choose the rule here. A product with a factor from W or memory is
// recorded twice at the same cost, once as the destination and once in PRODL, so those rows check
// two classes of one tree.
TEST_F(MultiplyDivideRules, CompoundProducts) {
  // Builds the tree from a destination number. The expected class in a row must be the one that
  // belongs to that number, usually kDestClasses[dest].
  auto mul8 = [&](int code, int dest, pcodell_t *factor) { return op(code, dest8(dest), factor); };
  // The rule is the start of a set plus the destination: 2605 for signed powers of two, 2610 for
  // their negatives, 2637 and 2642 for the unsigned pair. A negative power costs one more than the
  // positive one, for the negation: banked *= -4 is base 1, shift 4 and 1, giving 6, and rom *=
  // 0xc0, or -64, is 2 + 4 + 1 = 7. Zero is no power of two, hence 10000.
  std::vector<OwnCase> cases = {
      {"unsigned slot *= 0x80", mul8(I_MUL8AU, 2, k8(0x80)), {{NT_v8stk_i, 2639, 3}}},
      {"signed access *= 0x80", mul8(I_MUL8AS, 0, k8(0x80)), {{NT_v8ram8, 2605, 3}}},
      // The factor taken in W (rule 2583: 3 + 1) undercuts the shifts for minus 8.
      {"signed access *= -8", mul8(I_MUL8AS, 0, k8(0xf8)), {{NT_v8ram8, 2583, 3}}},
      {"signed access *= -8, factor in no class",
       mul8(I_MUL8AS, 0, bare(I_CNST8, 0xf8)),
       {{NT_v8ram8, 2610, 5}}},
      {"access *= 0, factor in no class", mul8(I_MUL8AS, 0, bare(I_CNST8, 0)), {{NT_v8ram8, 2605, 10000}}},
      {"rom *= 1", mul8(I_MUL8AS, 4, k8(1)), {{NT_tablat, 2609, 2}}},
      {"unsigned rom *= 0x80", mul8(I_MUL8AU, 4, bare(I_CNST8, 0x80)), {{NT_tablat, 2641, 5}}},
      {"unsigned rom *= 0xc0", mul8(I_MUL8AU, 4, bare(I_CNST8, 0xc0)), {{NT_tablat, 2646, 7}}},
      {"unsigned slot *= -1", mul8(I_MUL8AU, 2, bare(I_CNST8, 0xff)), {{NT_v8stk_i, 2644, 1}}},
      {"unsigned banked *= 0x80, factor in no class",
       mul8(I_MUL8AU, 1, bare(I_CNST8, 0x80)),
       {{NT_v8ram16, 2638, 4}}},
      {"signed banked *= -4", mul8(I_MUL8AS, 1, bare(I_CNST8, 0xfc)), {{NT_v8ram16, 2611, 6}}},
      {"access *= W", mul8(I_MUL8AS, 0, x(NT_wreg)), {{NT_v8ram8, 2583, 3}, {NT_prodl, 2596, 3}}},
      {"through FSR0 *= banked",
       mul8(I_MUL8AU, 3, x(NT_v8ram16)),
       {{NT_rv8fsr0, 2619, 5}, {NT_prodl, 2632, 5}}},
      {"rom *= slot", mul8(I_MUL8AS, 4, x(NT_v8stk_i)), {{NT_tablat, 2595, 6}, {NT_prodl, 2604, 6}}},
      {"field through TBLPTR *= banked",
       op(I_MUL8AU, x(NT_rvbitftblptr), x(NT_v8ram16)),
       {{NT_wreg, 2624, 15}}},
      {"banked word *= 2", op(I_MUL16AS, node(I_IND16RAM16, x(NT_pram16)), k16(2)), {{NT_v16ram16, 2746, 4}}},
      {"banked word *= 4", op(I_MUL16AS, node(I_IND16RAM16, x(NT_pram16)), k16(4)), {{NT_v16ram16, 2747, 7}}},
      {"banked word *= 3",
       op(I_MUL16AS, node(I_IND16RAM16, x(NT_pram16)), k16(3)),
       {{NT_v16ram16, 4174, 11}}},
      {"rom word *= marg16", op(I_MUL16AU, x(NT_rv16tblptr), x(NT_marg16)), {{NT_rv16tblptr, 4182, 15}}},
      {"24 bits through TBLPTR", op(I_MUL24AU, x(NT_rv24tblptr), x(NT_marg24)), {{NT_rv24tblptr, 4228, 21}}},
      {"24 bits in a slot",
       op(I_MUL24AS, node(I_IND24RAM16, x(NT_pstk_i)), x(NT_marg24)),
       {{NT_v24stk_i, 4221, 15}}},
      {"32 bits *= -1",
       op(I_MUL32AS, node(I_IND32RAM16, x(NT_pram16)), k32(0xffffffff)),
       {{NT_v32ram16, 2871, 9}}},
      {"32 bits *= 256", op(I_MUL32AU, node(I_IND32RAM16, x(NT_pram16)), k32(256)), {{NT_v32ram16, 2872, 8}}},
      {"32 bits *= 0x10100",
       op(I_MUL32AU, node(I_IND32RAM16, x(NT_pram16)), k32(0x10100)),
       {{NT_v32ram16, 4272, 19}}},
      {"32 bits through FSR0", op(I_MUL32AS, x(NT_rv32fsr0), x(NT_marg32)), {{NT_rv32fsr0, 4269, 19}}},
  };
  // The shift sets by power: a base per destination plus the cost of the shift.
  const int shl[] = {0, 2, 4, 4, 3, 4, 4, 3}, base[] = {0, 1, 0, 0, 2};
  // Adds 40 rows, eight powers by five destinations. For n = 3 and d = 4 the factor is 8, the rule
  // 2609 and the cost 2 + 4 = 6. The factor is bare so that rules taking it in W cannot undercut
  // the shift and hide its cost.
  for (int n = 0; n < 8; ++n)
    for (int d = 0; d < 5; ++d)
      cases.push_back({"signed destination " + std::to_string(d) + " *= " + std::to_string(1 << n),
                       mul8(I_MUL8AS, d, bare(I_CNST8, 1u << n)),
                       {{kDestClasses[d], 2605 + d, base[d] + shl[n]}}});
  check(cases);
}

// In the remainder loop, rule 716 costs 1 for 2 to 128. 128 & 127 is 0 and passes, 3 & 2 is 2 and
// fails. The separate test b >= 2 is needed because 0 and 1 also give 0 under the mask; 1 is
// served by the constant-zero rules instead.
TEST_F(MultiplyDivideRules, ByteQuotientsAndRemainders) {
  // The sign of the operator decides what 0xff means. Signed, it is -1: the quotient is a negation
  // (694) and the remainder is a constant 0 in icnst at no cost. Unsigned, it is 255: the quotient
  // goes to the routine 4116 and the constant-zero rule 712 refuses it with 10000.
  std::vector<OwnCase> cases = {
      {"signed W / -1", op(I_DIV8S, x(NT_wreg), k8(0xff)), {{NT_wreg_Z, 694, 1}}},
      {"unsigned W / 16", op(I_DIV8U, x(NT_wreg), k8(16)), {{NT_wreg, 704, 2}}},
      {"unsigned W / 2", op(I_DIV8U, x(NT_wreg), k8(2)), {{NT_wreg_Z, 701, 2}}},
      {"unsigned W / 128", op(I_DIV8U, x(NT_wreg), k8(128)), {{NT_wreg_Z, 707, 2}}},
      {"unsigned W / 1", op(I_DIV8U, x(NT_wreg), k8(1)), {{NT_wreg_Z, 701, 10000}}},
      {"unsigned / 3 by the routine", op(I_DIV8U, x(NT_marg8), k8(3)), {{NT_marg8, 4116, 2}}},
      {"unsigned W / -1 by the routine",
       op(I_DIV8U, x({{NT_wreg, 0}, {NT_marg8, 1}}), k8(0xff)),
       {{NT_marg8, 4116, 2}}},
      {"signed slot % -1", op(I_MOD8S, x(NT_v8stk_i), k8(0xff)), {{NT_icnst, 709, 0}}},
      {"signed banked % 1", op(I_MOD8S, x(NT_v8ram16), k8(1)), {{NT_icnst, 708, 0}}},
      {"unsigned rom % 1", op(I_MOD8U, x(NT_rv8tblptr), k8(1)), {{NT_icnst, 715, 0}}},
      {"unsigned banked % 0xff", op(I_MOD8U, x(NT_v8ram16), k8(0xff)), {{NT_icnst, 712, 10000}}},
      {"signed remainder by the routine", op(I_MOD8S, x(NT_marg8), x(NT_marg8)), {{NT_marg8, 4117, 2}}},
  };
  // W % 2^n is a mask for n of 1 to 7.
  for (uint32_t b : {2u, 4u, 8u, 16u, 32u, 64u, 128u, 1u, 0u, 3u})
    cases.push_back({"unsigned W % " + std::to_string(b),
                     op(I_MOD8U, x(NT_wreg), k8(b)),
                     {{NT_wreg_Z, 716, b >= 2 && (b & (b - 1)) == 0 ? 1 : 10000}}});
  // A divisor of one leaves each dividend where it is.
  for (int i = 0; i < 6; ++i) {
    // Dividing by one emits nothing, so the dividend's class is also the result's, at cost 0.
    int cls = kByteClasses[i];
    // Signed rules run from 688 to 693, one per class. Only the constant on the right is listed,
    // since division does not commute.
    cases.push_back(
        {std::string(_ntname[cls]) + " / 1 signed", op(I_DIV8S, x(cls), k8(1)), {{cls, 688 + i, 0}}});
    // The unsigned run starts at 695, not 694, which is the signed division by -1; it ends at 700,
    // just before the first power-of-two rule, 701.
    cases.push_back(
        {std::string(_ntname[cls]) + " / 1 unsigned", op(I_DIV8U, x(cls), k8(1)), {{cls, 695 + i, 0}}});
  }
  check(cases);
}

// The loop covers sets that have one rule per destination in a fixed order; the table after it
// samples the power-of-two quotients, the routines and the refused constants.
TEST_F(MultiplyDivideRules, CompoundQuotientsAndRemainders) {
  // Result classes for division by one, which leaves the destination as it was. It differs from
  // kDestClasses in the last entry only: the TBLPTR reference stays rv8tblptr and does not become
  // tablat.
  const int one[] = {NT_v8ram8, NT_v8ram16, NT_v8stk_i, NT_rv8fsr0, NT_rv8tblptr};
  // Costs by destination number for negating, for storing a zero remainder and for masking. Banked
  // RAM costs one more than access RAM in each; program memory adds two when negating or masking
  // but one when storing zero.
  const int minus_one[] = {1, 2, 1, 1, 3}, mod_zero[] = {1, 2, 1, 1, 2}, mask[] = {2, 3, 2, 2, 4};
  std::vector<OwnCase> cases;
  // The sets are five rules long, so each base below is a multiple of five from 2647. The set from
  // 2657 to 2661, unsigned division by a power of two, is missing here and is sampled in the table
  // below.
  for (int d = 0; d < 5; ++d) {
    std::string dest = "destination " + std::to_string(d);
    cases.push_back({dest + " /= 1", op(I_DIV8AS, dest8(d), k8(1)), {{one[d], 2647 + d, 0}}});
    cases.push_back(
        {dest + " /= -1", op(I_DIV8AS, dest8(d), k8(0xff)), {{kDestClasses[d], 2652 + d, minus_one[d]}}});
    // The remainder by -1 is zero whatever the destination held, so the value is an icnst. Unlike
    // the plain remainder it is not free, because the destination still has to become zero.
    cases.push_back(
        {dest + " %= -1 signed", op(I_MOD8AS, dest8(d), k8(0xff)), {{NT_icnst, 2662 + d, mod_zero[d]}}});
    // The unsigned form accepts 1 in place of -1 and has its own five rules, 2667 to 2671, at the
    // same costs as the signed set.
    cases.push_back(
        {dest + " %= 1 unsigned", op(I_MOD8AU, dest8(d), k8(1)), {{NT_icnst, 2667 + d, mod_zero[d]}}});
    // A remainder by 8 keeps the low three bits, so it is a mask with 7; for destination 4 that is
    // rule 2676 at cost 4.
    cases.push_back(
        {dest + " %= 8 unsigned", op(I_MOD8AU, dest8(d), k8(8)), {{kDestClasses[d], 2672 + d, mask[d]}}});
  }
  // Unsigned quotients by a power of two cost the same as the product by that power: rom /= 128 is
  // 2 + 3 = 5 and slot /= 4 is 0 + 4 = 4. The divisor 0x10100 is bare to keep the routine from
  // taking it, so the refusal of rule 2874 stays visible; with a usable constant, the matching
  // product above falls back to its routine at 19.
  std::vector<OwnCase> more = {
      {"unsigned rom /= 128", op(I_DIV8AU, dest8(4), k8(128)), {{NT_tablat, 2661, 5}}},
      {"unsigned rom /= 0", op(I_DIV8AU, dest8(4), bare(I_CNST8, 0)), {{NT_tablat, 2661, 10000}}},
      {"unsigned slot /= 4", op(I_DIV8AU, dest8(2), k8(4)), {{NT_v8stk_i, 2659, 4}}},
      {"unsigned banked /= 16", op(I_DIV8AU, dest8(1), k8(16)), {{NT_v8ram16, 2658, 4}}},
      {"unsigned access %= 0xff by the routine", op(I_MOD8AU, dest8(0), x(NT_marg8)), {{NT_v8ram8, 4146, 7}}},
      {"signed field /=",
       op(I_DIV8AS, node(I_IND8RAM8, x(NT_bitfram8)), x(NT_marg8)),
       {{NT_vbitfram8, 4124, 20}}},
      {"unsigned field through TBLPTR /=",
       op(I_DIV8AU, x(NT_rvbitftblptr), x(NT_marg8)),
       {{NT_rvbitftblptr, 4136, 20}}},
      {"unsigned rom %=", op(I_MOD8AU, dest8(4), x(NT_marg8)), {{NT_rv8tblptr, 4150, 9}}},
      {"banked word /= 256",
       op(I_DIV16AU, node(I_IND16RAM16, x(NT_pram16)), k16(256)),
       {{NT_v16ram16, 2748, 4}}},
      {"banked word /= 3",
       op(I_DIV16AU, node(I_IND16RAM16, x(NT_pram16)), k16(3)),
       {{NT_v16ram16, 4189, 11}}},
      {"rom word /=", op(I_DIV16AS, x(NT_rv16tblptr), x(NT_marg16)), {{NT_rv16tblptr, 4187, 15}}},
      {"24-bit rom %=", op(I_MOD24AU, x(NT_rv24tblptr), x(NT_marg24)), {{NT_rv24tblptr, 4248, 21}}},
      {"32-bit access %=",
       op(I_MOD32AU, node(I_IND32RAM8, x(NT_pram8)), x(NT_marg32)),
       {{NT_v32ram8, 4291, 19}}},
      {"32-bit banked /= 256",
       op(I_DIV32AU, node(I_IND32RAM16, x(NT_pram16)), k32(256)),
       {{NT_v32ram16, 2873, 8}}},
      {"32-bit access /= 256",
       op(I_DIV32AU, node(I_IND32RAM8, x(NT_pram8)), k32(256)),
       {{NT_v32ram8, 2874, 7}}},
      {"32-bit access /= 0x10100",
       op(I_DIV32AU, node(I_IND32RAM8, x(NT_pram8)), bare(I_CNST32, 0x10100)),
       {{NT_v32ram8, 2874, 10000}}},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  check(cases);
}

// Checks the few shortcuts for wide plain quotients, then the routines they fall back on.
TEST_F(MultiplyDivideRules, WiderQuotients) {
  // Rules 1191, 1192, 1196 and 1197 serve a divisor of 2 and no other power: 4 already gives
  // 10000. Results in banked RAM cost one more than in access RAM, 5 against 4 for words and 8
  // against 7 for 32 bits.
  std::vector<OwnCase> cases = {
      {"signed W / 2", op(I_DIV16S, x(NT_wregZE), k16(2)), {{NT_rv16ram16, 1191, 5}, {NT_rv16ram8, 1192, 4}}},
      {"unsigned W / 2",
       op(I_DIV16U, x(NT_wregZE), k16(2)),
       {{NT_rv16ram16, 1196, 5}, {NT_rv16ram8, 1197, 4}}},
      {"unsigned W / 4", op(I_DIV16U, x(NT_wregZE), k16(4)), {{NT_rv16ram16, 1196, 10000}}},
      {"banked / 256, 32 bits", op(I_DIV32U, x(NT_v32ram16), k32(256)), {{NT_rv32ram16, 1421, 8}}},
      {"access / 256, 32 bits", op(I_DIV32U, x(NT_v32ram8), k32(256)), {{NT_rv32ram8, 1422, 7}}},
      {"banked / 0x10100, 32 bits",
       op(I_DIV32U, x(NT_v32ram16), k32(0x10100)),
       {{NT_rv32ram16, 1421, 10000}}},
  };
  // Every routine form costs 2.
  const std::pair<int, int> routines[] = {{I_DIV8S, 4115},  {I_MOD8U, 4118},  {I_DIV16S, 4169},
                                          {I_MOD16U, 4172}, {I_DIV24S, 4215}, {I_MOD24U, 4218},
                                          {I_DIV32S, 4262}, {I_DIV32U, 4263}, {I_MOD32S, 4264},
                                          {I_MOD32U, 4265}, {I_DIVF, 4311}};
  // At 8, 16 and 24 bits the table takes the first and last of four consecutive rules, the signed
  // quotient and the unsigned remainder; at 32 bits it takes all four. Each number listed must
  // have a text in _string, because a std::string cannot be built from a null pointer.
  for (auto [code, rule] : routines) {
    std::string t = _string[rule];
    // A rule's text begins with the class it derives, so the prefix gives the class without a
    // further column in the table. None of the prefixes begins another, so their order is free.
    // Everything unmatched becomes marg32, which covers the 32-bit routines and I_DIVF.
    int cls = t.compare(0, 5, "marg8") == 0    ? NT_marg8
              : t.compare(0, 6, "marg16") == 0 ? NT_marg16
              : t.compare(0, 6, "marg24") == 0 ? NT_marg24
                                               : NT_marg32;
    // One class serves as both operands and as the result. The rule's own text names the row, so a
    // failure shows which rule was meant.
    cases.push_back({t, op(code, x(cls), x(cls)), {{cls, rule, 2}}});
  }
  check(cases);
}

}  // namespace
