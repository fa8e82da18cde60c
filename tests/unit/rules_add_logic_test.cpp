// Rules and costs of add, and, or and xor at every width, plain and compound, and of the
// floating-point add: how many rules each operator roots, and which rule each of the trees
// that matter records, at what own cost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_util.h"

namespace {

using namespace rules_test;

// Each expected record in these tests is a result class, the number of the rule that yields it,
// and that rule's own cost without the cost of its operands. A cost of 10000 marks a rule whose
// shape fits but which refuses the constant or sub-operator; it is still what gets recorded when
// nothing cheaper yields the class. On equal totals the lower-numbered rule stays.
class AddLogicRules : public RuleTest {
 protected:
  // object op= constant on a byte in a frame slot
  pcodell_t *slot(int cop, pcodell_t *value) {
    // The left operand is an indirection over the frame address, since a compound assignment needs
    // the place and not just its value. One opcode serves all the operators, and cop tells them
    // apart.
    return op(I_cop8A, node(I_IND8RAM16, x(NT_pstk_i)), value, cop);
  }
};

// Loops below also use these values as subscripts into four-entry tables, so they have to stay
// within 0 to 3.
const int kCops[] = {B_ADD, B_AND, B_OR, B_XOR};

// Pins the size of the rule set for three groups of root operators: the total, its split by root
// and its split by result class. Both splits add up to the total, 99 + 95 = 194 for the byte
// roots, so adding a rule or moving it to another class means changing several of these numbers
// together.
TEST_F(AddLogicRules, Counts) {
  Census c8 = census({"I_cop8", "I_cop8A"});
  EXPECT_EQ(c8.rules.size(), 194u);
  EXPECT_EQ(c8.by_root, (std::map<std::string, int>{{"I_cop8", 99}, {"I_cop8A", 95}}));
  EXPECT_EQ(c8.by_lhs, (std::map<std::string, int>{{"bitfoneram16", 1},
                                                   {"bitfoneram8", 1},
                                                   {"bitmaskram16", 1},
                                                   {"bitmaskram8", 1},
                                                   {"bitmaskstk_i", 1},
                                                   {"icnst", 14},
                                                   {"rv8fsr0", 23},
                                                   {"rv8tblptr", 12},
                                                   {"s8ram8", 6},
                                                   {"stmt", 3},
                                                   {"tablat", 15},
                                                   {"v8ram16", 23},
                                                   {"v8ram8", 19},
                                                   {"v8stk_i", 23},
                                                   {"wreg", 6},
                                                   {"wreg_Z", 45}}));
  // Ranges include both ends, and the list of rules outside them must be empty. A hole inside a
  // range goes unnoticed: these three span 96 + 97 + 3 = 196 numbers for 194 rules.
  EXPECT_EQ(outside(c8, {{467, 562}, {2456, 2552}, {4084, 4086}}), std::vector<int>{});

  Census wide = census({"I_cop16", "I_cop24", "I_cop32", "I_ADDF"});
  EXPECT_EQ(wide.rules.size(), 313u);
  EXPECT_EQ(wide.by_root,
            (std::map<std::string, int>{{"I_cop16", 242}, {"I_cop24", 30}, {"I_cop32", 40}, {"I_ADDF", 1}}));
  EXPECT_EQ(wide.by_lhs, (std::map<std::string, int>{{"marg32", 1},
                                                     {"pram16", 2},
                                                     {"pram8", 2},
                                                     {"prom16", 2},
                                                     {"prom24", 2},
                                                     {"pstk_i", 2},
                                                     {"rv16ram16", 62},
                                                     {"rv16ram8", 57},
                                                     {"rv16stk_i", 97},
                                                     {"rv24ram16", 14},
                                                     {"rv24ram8", 14},
                                                     {"rv32ram16", 19},
                                                     {"rv32ram8", 18},
                                                     {"tmp32", 3},
                                                     {"wregC", 9},
                                                     {"wregZE", 9}}));
  // The range 4308 to 4308 is the single float add, and 2371 to 2387 holds the rules that add a
  // constant to an address, which the word test below prices one by one.
  EXPECT_EQ(outside(wide, {{757, 1013}, {1261, 1288}, {1343, 1384}, {2371, 2387}, {4308, 4308}}), std::vector<int>{});

  // Here 36 + 30 + 34 + 5 = 105. The sixteen stmt rules are assignments whose value nobody takes.
  // The first and last ranges are exactly as long as the counts for I_cop16A and I_ADDFA, 36 and
  // 5.
  Census compound = census({"I_cop16A", "I_cop24A", "I_cop32A", "I_ADDFA"});
  EXPECT_EQ(compound.rules.size(), 105u);
  EXPECT_EQ(compound.by_root,
            (std::map<std::string, int>{{"I_cop16A", 36}, {"I_cop24A", 30}, {"I_cop32A", 34}, {"I_ADDFA", 5}}));
  EXPECT_EQ(compound.by_lhs, (std::map<std::string, int>{{"rv16fsr0", 4},
                                                         {"rv16tblptr", 4},
                                                         {"rv24ram16", 8},
                                                         {"rv24ram8", 2},
                                                         {"rv32fsr0", 1},
                                                         {"rv32ram16", 8},
                                                         {"rv32ram8", 2},
                                                         {"rv32tblptr", 1},
                                                         {"stmt", 16},
                                                         {"v16ram16", 7},
                                                         {"v16ram8", 7},
                                                         {"v16stk_i", 14},
                                                         {"v24ram16", 6},
                                                         {"v24ram8", 6},
                                                         {"v32ram16", 10},
                                                         {"v32ram8", 8},
                                                         {"v32stk_i", 1}}));
  EXPECT_EQ(outside(compound, {{2677, 2712}, {2749, 2840}, {4319, 4323}}), std::vector<int>{});
}

// x & 0xff, x ^ 0 and x + 0 are x itself, and x | 0 for the classes of that family; x ^ 0xff,
// x + 1 and x + 0xff take one instruction into W (two for a banked or program-memory byte).
TEST_F(AddLogicRules, ByteIdentitiesAndOneInstructionForms) {
  // A row stands for twelve consecutive rules, two for each of six byte classes: constant second,
  // then constant first. The field first is the number for the first class with the constant
  // second, and into_w tells a result in W from an operand that simply stays where it is.
  struct Family {
    const char *name;
    int cop;
    uint32_t c;
    int first;
    bool into_w;
  };
  const Family families[] = {{"& 0xff", B_AND, 0xff, 477, false}, {"^ 0", B_XOR, 0, 515, false},
                             {"+ 0", B_ADD, 0, 551, false},       {"^ 0xff", B_XOR, 0xff, 503, true},
                             {"+ 1", B_ADD, 1, 527, true},        {"+ 0xff", B_ADD, 0xff, 539, true}};
  std::vector<OwnCase> cases;
  for (const Family &f : families)
    for (int i = 0; i < 6; ++i) {
      // For "+ 1" and i = 1, which is v8ram8, the rule is 527 + 2 = 529, and 530 with the constant
      // first. The numbers depend on the order of kByteClasses.
      int cls = kByteClasses[i], rule = f.first + 2 * i;
      int nt = f.into_w ? NT_wreg_Z : cls;
      int own = !f.into_w ? 0 : (cls == NT_v8ram16 || cls == NT_rv8tblptr) ? 2 : 1;
      std::string name = std::string(_ntname[cls]) + " " + f.name;
      cases.push_back({"x " + name, op(I_cop8, x(cls), k8(f.c), f.cop), {{nt, rule, own}}});
      cases.push_back({"constant first, " + name, op(I_cop8, k8(f.c), x(cls), f.cop), {{nt, rule + 1, own}}});
    }
  // The or-with-0 family has wreg, v8ram16 and v8ram16 where the others have s8ram8 and v8ram8.
  const std::pair<int, int> or0[] = {
      {NT_wreg, 491}, {NT_v8ram16, 493}, {NT_v8stk_i, 497}, {NT_rv8fsr0, 499}, {NT_rv8tblptr, 501}};
  // The family runs from 491 to 502, but 495 and 496 are missing from the table: they are the
  // second v8ram16 pair, and at equal cost 493 and 494 stay recorded.
  for (auto [cls, rule] : or0) {
    cases.push_back(
        {std::string("x | 0, ") + _ntname[cls], op(I_cop8, x(cls), k8(0), B_OR), {{cls, rule, 0}}});
    cases.push_back(
        {std::string("0 | x, ") + _ntname[cls], op(I_cop8, k8(0), x(cls), B_OR), {{cls, rule + 1, 0}}});
  }
  // No or-with-0 rule takes this class or the next. What still fits are the identity rules of the
  // other operators, 479, 517 and 553 for v8ram8; all refuse at 10000, and the first of them is
  // kept.
  cases.push_back({"x | 0, v8ram8", op(I_cop8, x(NT_v8ram8), k8(0), B_OR), {{NT_v8ram8, 479, 10000}}});
  cases.push_back({"x | 0, s8ram8", op(I_cop8, x(NT_s8ram8), k8(0), B_OR), {{NT_s8ram8, 477, 10000}}});
  check(cases);
}

// A refused constant still leaves a record because the shape of the rule fits. x + 2 has v8ram8 by
// rule 479 at 10000 and W by rule 468 at 1. When the constant belongs to no class, 468 cannot
// match either, and W is left with 505, the first of the refusing rules.
TEST_F(AddLogicRules, ByteConstantsNoFamilyAccepts) {
  // The bit-mask rules want an and whose constant has exactly one bit set: 0x20 passes at cost 0,
  // 0x30 with two bits is refused, and so is an or with 0x20. They also want the mask second, so
  // 0x20 & x expects rule 0, which stands for no match. x & 0 and x | 0xff likewise expect no rule
  // that makes them constants.
  check({
      // Every constant family charges 10000; the general rules still take the constant in W.
      {"x + 2", op(I_cop8, x(NT_v8ram8), k8(2), B_ADD), {{NT_v8ram8, 479, 10000}, {NT_wreg_Z, 468, 1}}},
      {"x + 2, constant in no class",
       op(I_cop8, x(NT_v8ram8), bare(I_CNST8, 2), B_ADD),
       {{NT_wreg_Z, 505, 10000}}},
      {"x ^ 5", op(I_cop8, x(NT_v8ram8), k8(5), B_XOR), {{NT_v8ram8, 479, 10000}}},
      {"x & 0", op(I_cop8, x(NT_v8ram8), k8(0), B_AND), {{NT_icnst, 0, 0}}},
      {"0 & x", op(I_cop8, k8(0), x(NT_v8ram8), B_AND), {{NT_icnst, 0, 0}}},
      {"x | 0xff", op(I_cop8, x(NT_v8ram8), k8(0xff), B_OR), {{NT_icnst, 0, 0}}},
      {"x & 0x20", op(I_cop8, x(NT_v8ram8), k8(0x20), B_AND), {{NT_bitmaskram8, 4084, 0}}},
      {"0x20 & x", op(I_cop8, k8(0x20), x(NT_v8ram8), B_AND), {{NT_bitmaskram8, 0, 0}}},
      {"x & 0x30", op(I_cop8, x(NT_v8ram8), k8(0x30), B_AND), {{NT_bitmaskram8, 4084, 10000}}},
      {"x | 0x20", op(I_cop8, x(NT_v8ram8), k8(0x20), B_OR), {{NT_bitmaskram8, 4084, 10000}}},
      {"banked x & 0x80", op(I_cop8, x(NT_v8ram16), k8(0x80), B_AND), {{NT_bitmaskram16, 4085, 0}}},
      {"slot & 0x01", op(I_cop8, x(NT_v8stk_i), k8(0x01), B_AND), {{NT_bitmaskstk_i, 4086, 0}}},
      {"W ^ banked", op(I_cop8, x(NT_wreg), x(NT_v8ram16), B_XOR), {{NT_wreg_Z, 469, 2}}},
  });
}

// A program-memory byte can record two classes. rv8tblptr is valid for identities alone: rom += 1
// shows it at 10000, while the usable result is in TABLAT at cost 3. On an access-bank byte, 0xef
// clears one bit and has rule 2482, but 0x0f clears four and falls to 2456.
TEST_F(AddLogicRules, ByteCompoundAssignment) {
  auto ram8 = [&](int cop, uint32_t c) { return op(I_cop8A, node(I_IND8RAM8, x(NT_pram8)), k8(c), cop); };
  auto tbl = [&](int cop, uint32_t c) { return op(I_cop8A, x(NT_rv8tblptr), k8(c), cop); };
  // The indirection must suit the class: I_IND8RAM8 for an access-bank bit, I_IND8RAM16 for a
  // banked one or one in a frame slot.
  auto bitf = [&](int ind, int cls, int cop, uint32_t c) {
    return op(I_cop8A, node(ind, x(cls)), k8(c), cop);
  };
  // On a frame slot, rule 2459 costs one per zero bit of an and constant: 4 for 0xf0, 1 for 0xfe,
  // 0 for 0xff. Rule 2460 costs one per set bit of an or constant. The way through W totals 2, so
  // it wins for 0xf0, but 0x81 ties at 2 and stays with 2460. Clearing or setting the whole byte
  // takes one step and leaves a known value, hence the second record for NT_icnst.
  check({
      // Per bit on a frame slot; the constant taken in W (rule 2461, 1 + 1) wins only when cheaper.
      {"s &= 0xf0", slot(B_AND, k8(0xf0)), {{NT_v8stk_i, 2461, 1}}},
      {"s &= 0xf0, constant in no class", slot(B_AND, bare(I_CNST8, 0xf0)), {{NT_v8stk_i, 2459, 4}}},
      {"s &= 0xfe", slot(B_AND, k8(0xfe)), {{NT_v8stk_i, 2459, 1}}},
      {"s |= 0x81", slot(B_OR, k8(0x81)), {{NT_v8stk_i, 2460, 2}}},
      {"s &= 0", slot(B_AND, k8(0)), {{NT_v8stk_i, 2511, 1}, {NT_icnst, 2519, 1}}},
      {"s |= 0xff", slot(B_OR, k8(0xff)), {{NT_v8stk_i, 2501, 1}, {NT_icnst, 2502, 1}}},
      {"s |= 0x04", slot(B_OR, k8(0x04)), {{NT_v8stk_i, 2460, 1}}},
      {"s |= 0", slot(B_OR, k8(0)), {{NT_v8stk_i, 2460, 0}}},
      {"s &= 0xfb", slot(B_AND, k8(0xfb)), {{NT_v8stk_i, 2459, 1}}},
      {"s &= 0xff", slot(B_AND, k8(0xff)), {{NT_v8stk_i, 2459, 0}}},
      {"s ^= 0x40", slot(B_XOR, k8(0x40)), {{NT_v8stk_i, 2507, 1}}},
      {"s += 3", slot(B_ADD, k8(3)), {{NT_v8stk_i, 2461, 1}}},
      // The fourteen steps on an access-bank byte.
      {"a |= 0x10", ram8(B_OR, 0x10), {{NT_v8ram8, 2472, 1}}},
      {"a |= 0xff", ram8(B_OR, 0xff), {{NT_v8ram8, 2473, 1}, {NT_icnst, 2474, 1}}},
      {"a += 0xff", ram8(B_ADD, 0xff), {{NT_v8ram8, 2477, 1}}},
      {"a += 0", ram8(B_ADD, 0), {{NT_v8ram8, 2478, 0}}},
      {"a ^= 0xff", ram8(B_XOR, 0xff), {{NT_v8ram8, 2480, 1}}},
      {"a &= 0xef", ram8(B_AND, 0xef), {{NT_v8ram8, 2482, 1}}},
      {"a &= 0", ram8(B_AND, 0), {{NT_v8ram8, 2483, 1}, {NT_icnst, 2484, 1}}},
      {"a &= 0x0f", ram8(B_AND, 0x0f), {{NT_v8ram8, 2456, 1}}},
      {"banked b ^= 1", op(I_cop8A, node(I_IND8RAM16, x(NT_pram16)), k8(1), B_XOR), {{NT_v8ram16, 2493, 2}}},
      {"through FSR0 &= 0x7f", op(I_cop8A, x(NT_rv8fsr0), k8(0x7f), B_AND), {{NT_rv8fsr0, 2531, 1}}},
      // Program memory: identities stay in place, the rest go through TABLAT.
      {"rom |= 0", tbl(B_OR, 0), {{NT_rv8tblptr, 2535, 0}, {NT_tablat, 2542, 1}}},
      {"rom &= 0xff", tbl(B_AND, 0xff), {{NT_rv8tblptr, 2538, 0}, {NT_tablat, 2552, 1}}},
      {"rom += 1", tbl(B_ADD, 1), {{NT_tablat, 2543, 3}, {NT_rv8tblptr, 2535, 10000}}},
      {"rom |= 0xff", tbl(B_OR, 0xff), {{NT_tablat, 2540, 2}, {NT_icnst, 2541, 2}}},
      {"rom &= 0", tbl(B_AND, 0), {{NT_tablat, 2550, 2}, {NT_icnst, 2551, 2}}},
      {"rom ^= 0x02", tbl(B_XOR, 2), {{NT_tablat, 2546, 3}}},
      // One-bit fields cost the same whatever the operation and constant.
      {"bit ^= 7", bitf(I_IND8RAM16, NT_bitfonestk_i, B_XOR, 7), {{NT_stmt, 2512, 1}}},
      {"bit &= 0", bitf(I_IND8RAM16, NT_bitfonestk_i, B_AND, 0), {{NT_stmt, 2512, 1}}},
      {"banked bit += 9",
       bitf(I_IND8RAM16, NT_bitfoneram16, B_ADD, 9),
       {{NT_stmt, 2513, 2}, {NT_bitfoneram16, 2514, 2}}},
      {"access bit |= 1",
       bitf(I_IND8RAM8, NT_bitfoneram8, B_OR, 1),
       {{NT_stmt, 2515, 1}, {NT_bitfoneram8, 2516, 1}}},
      {"field through FSR0", op(I_cop8A, x(NT_rvbitffsr0), x(NT_v8ram16), B_AND), {{NT_wreg, 2466, 14}}},
      {"field through TBLPTR", op(I_cop8A, x(NT_rvbitftblptr), x(NT_v8ram8), B_OR), {{NT_wreg, 2467, 15}}},
      {"rom op= slot", op(I_cop8A, x(NT_rv8tblptr), x(NT_v8stk_i), B_ADD), {{NT_tablat, 2471, 4}}},
  });
}

// One tree can deliver its word to several classes, each by a rule of its own, so a case lists
// more than one record. In each row that names both, access RAM has the lower own cost than banked
// RAM.
TEST_F(AddLogicRules, WordsByOperandAndSubOperator) {
  // Adding 1 to a slot costs 5 by rule 890, against 6 for 0x302 by rule 889. For 2, the W rule
  // comes to 5 + 1 = 6, which is the tie with 889. In place, 1 costs 3 but 0x101 costs 6. & 0xffff
  // changes nothing and costs 0, while | 0xffff is no identity and pays 6.
  std::vector<OwnCase> cases = {
      {"x + 1",
       op(I_cop16, x(NT_v16stk_i), k16(1)),
       {{NT_rv16ram8, 890, 5}, {NT_rv16ram16, 894, 6}, {NT_rv16stk_i, 959, 5}}},
      {"1 + x",
       op(I_cop16, k16(1), x(NT_v16stk_i)),
       {{NT_rv16ram8, 900, 5}, {NT_rv16ram16, 904, 6}, {NT_rv16stk_i, 1006, 5}}},
      {"x + 0x302",
       op(I_cop16, x(NT_v16stk_i), k16(0x302)),
       {{NT_rv16ram8, 889, 6}, {NT_rv16ram16, 893, 7}, {NT_rv16stk_i, 958, 6}}},
      // A constant below 0x100 is also a zero-extended W (cost 1), and the W rules come first:
      // the same totals as the general rules, kept on the tie.
      {"x + 2",
       op(I_cop16, x(NT_v16stk_i), k16(2)),
       {{NT_rv16ram8, 830, 5}, {NT_rv16ram16, 832, 6}, {NT_rv16stk_i, 952, 5}}},
      {"x ^ 1", op(I_cop16, x(NT_v16stk_i), k16(1), B_XOR), {{NT_rv16ram8, 830, 4}}},
      {"x & 0xffff", op(I_cop16, x(NT_rv16ram8), k16(0xffff), B_AND), {{NT_rv16ram8, 907, 0}}},
      {"x | 0xffff", op(I_cop16, x(NT_rv16ram8), k16(0xffff), B_OR), {{NT_rv16ram8, 905, 6}}},
      {"banked x & 0xffff", op(I_cop16, x(NT_rv16ram16), k16(0xffff), B_AND), {{NT_rv16ram16, 908, 0}}},
      {"x + 1 in place", op(I_cop16, x(NT_rv16ram8), k16(1)), {{NT_rv16ram8, 909, 3}}},
      {"x + 0x101 in place", op(I_cop16, x(NT_rv16ram8), k16(0x101)), {{NT_rv16ram8, 905, 6}}},
      {"banked + banked",
       op(I_cop16, x(NT_v16ram16), x(NT_v16ram16), B_XOR),
       {{NT_rv16ram8, 761, 10}, {NT_rv16ram16, 757, 12}, {NT_rv16stk_i, 937, 9}}},
      {"rom + banked",
       op(I_cop16, x(NT_rv16tblptr), x(NT_v16ram16)),
       {{NT_rv16ram16, 786, 12}, {NT_rv16stk_i, 985, 9}}},
      {"bytes zero-extended from slots",
       op(I_cop16, node(I_C8TO16U, x(NT_v8stk_i)), node(I_C8TO16U, x(NT_v8stk_i))),
       {{NT_wregC, 834, 2}}},
      {"bytes zero-extended, xor",
       op(I_cop16, node(I_C8TO16U, x(NT_v8stk_i)), node(I_C8TO16U, x(NT_v8stk_i)), B_XOR),
       {{NT_wregZE, 835, 2}}},
      {"W and a banked byte",
       op(I_cop16, node(I_C8TO16U, x(NT_wreg)), node(I_C8TO16U, x(NT_v8ram16)), B_OR),
       {{NT_wregZE, 839, 2}}},
      {"byte + W", op(I_cop16, node(I_C8TO16U, x(NT_v8ram8)), x(NT_wregZE)), {{NT_wregC, 875, 1}}},
      // 845 repeats 840 and is never recorded.
      {"banked + wregC",
       op(I_cop16, x(NT_v16ram16), x(NT_wregC)),
       {{NT_rv16ram8, 840, 7}, {NT_rv16ram16, 843, 11}}},
      {"banked | wregC",
       op(I_cop16, x(NT_v16ram16), x(NT_wregC), B_OR),
       {{NT_rv16ram8, 862, 7}, {NT_rv16ram16, 860, 10}}},
      {"marg16 + slot",
       op(I_cop16, x(NT_marg16), x(NT_v16stk_i)),
       {{NT_rv16stk_i, 976, 8}, {NT_rv16ram16, 916, 9}}},
      {"slot + slot", op(I_cop16, x(NT_rv16stk_i), k16(1)), {{NT_rv16stk_i, 1012, 3}}},
      {"32-bit pointer plus a constant", op(I_cop32, x(NT_pram8), k(I_CNST32, 4)), {{NT_pram8, 0, 0}}},
      {"24-bit program address + constant",
       op(I_cop24, x(NT_prom24), k(I_CNST24, 4)),
       {{NT_prom24, 2386, 0}}},
      {"constant + 24-bit program address",
       op(I_cop24, k(I_CNST24, 4), x(NT_prom24)),
       {{NT_prom24, 2387, 0}}},
      {"24-bit program address & constant",
       op(I_cop24, x(NT_prom24), k(I_CNST24, 4), B_AND),
       {{NT_prom24, 2386, 10000}}},
      {"24-bit banked + banked",
       op(I_cop24, x(NT_v24ram16), x(NT_v24ram16), B_XOR),
       {{NT_rv24ram8, 1264, 15}, {NT_rv24ram16, 1268, 18}}},
      {"24-bit rom + access", op(I_cop24, x(NT_rv24tblptr), x(NT_v24ram8)), {{NT_rv24ram8, 1279, 16}}},
      {"32-bit temporary + banked", op(I_cop32, x(NT_tmp32), x(NT_v32ram16)), {{NT_tmp32, 1352, 9}}},
      {"32-bit rom + constant", op(I_cop32, x(NT_rv32tblptr), x(NT_icnst)), {{NT_rv32ram16, 1384, 18}}},
      {"float add", op(I_ADDF, x(NT_marg32), x(NT_marg32)), {{NT_marg32, 4308, 2}}},
  };
  // The sub-operator prices W-operand rules, and leaves addresses to B_ADD and 32 bits alone.
  const int by830[] = {5, 3, 4, 4}, by963[] = {8, 4, 6, 6}, by951[] = {951, 954, 953, 954};
  // Each number is the rule for address + constant, and the next one is the same with the operands
  // exchanged: 2382 and 2383 for prom16.
  const std::pair<int, int> addresses[] = {
      {NT_pram8, 2371}, {NT_pram16, 2375}, {NT_pstk_i, 2378}, {NT_prom16, 2382}};
  // With a wregZE operand the rule stays 830 or 963 and its cost moves with the sub-operator; add
  // is dearest, at 5 and 8, as it can carry into the high byte. With wregC the rule number moves
  // instead and the cost stays 6. At 32 bits neither changes.
  for (int cop : kCops) {
    std::string sub = std::to_string(cop);
    cases.push_back({"slot with wregZE, sub-operator " + sub,
                     op(I_cop16, x(NT_v16stk_i), x(NT_wregZE), cop),
                     {{NT_rv16ram8, 830, by830[cop]}}});
    cases.push_back({"wregZE with marg16, sub-operator " + sub,
                     op(I_cop16, x(NT_wregZE), x(NT_marg16), cop),
                     {{NT_rv16stk_i, 963, by963[cop]}}});
    cases.push_back({"slot with wregC, sub-operator " + sub,
                     op(I_cop16, x(NT_v16stk_i), x(NT_wregC), cop),
                     {{NT_rv16stk_i, by951[cop], 6}}});
    cases.push_back({"32-bit, sub-operator " + sub,
                     op(I_cop32, x(NT_v32ram8), x(NT_v32ram8), cop),
                     {{NT_rv32ram8, 1343, 12}, {NT_rv32ram16, 1347, 13}}});
    // An address takes in a constant at no cost, but by addition only. The other sub-operators fit
    // the same rule and are refused, so the expected rule number is the same for all four and just
    // the cost differs.
    int own = cop == B_ADD ? 0 : 10000;
    for (auto [cls, rule] : addresses) {
      cases.push_back({std::string(_ntname[cls]) + " + constant, sub-operator " + sub,
                       op(I_cop16, x(cls), k16(6), cop),
                       {{cls, rule, own}}});
      cases.push_back({"constant + " + std::string(_ntname[cls]) + ", sub-operator " + sub,
                       op(I_cop16, k16(6), x(cls), cop),
                       {{cls, rule + 1, own}}});
    }
  }
  check(cases);
}

// In RAM and in frame slots the record names the class of the place that was written. The 24- and
// 32-bit integer forms through FSR0 or TBLPTR hand their value over in a RAM class instead, or
// drop it as a statement.
TEST_F(AddLogicRules, WordAndWiderCompoundAssignment) {
  auto slot16 = [&](pcodell_t *value, int cop) {
    return op(I_cop16A, node(I_IND16RAM16, x(NT_pstk_i)), value, cop);
  };
  // Dropping the value halves the cost through FSR0: 12 against 6 at 24 bits, 16 against 8 at 32.
  // A narrower right operand is cheaper too: 11 for a zero-extended word, 8 for a byte.
  std::vector<OwnCase> cases = {
      {"slot += wregC", slot16(x(NT_wregC), B_ADD), {{NT_v16stk_i, 2705, 5}}},
      {"slot += marg16", slot16(x(NT_marg16), B_ADD), {{NT_v16stk_i, 2709, 6}}},
      {"slot += (int)W", slot16(node(I_C8TO16S, x(NT_wreg)), B_ADD), {{NT_v16stk_i, 2707, 6}}},
      {"slot += wregZE", slot16(x(NT_wregZE), B_XOR), {{NT_v16stk_i, 2704, 3}}},
      {"access += rom",
       op(I_cop16A, node(I_IND16RAM8, x(NT_pram8)), x(NT_rv16tblptr)),
       {{NT_v16ram8, 2682, 6}}},
      {"banked += slot",
       op(I_cop16A, node(I_IND16RAM16, x(NT_pram16)), x(NT_v16stk_i)),
       {{NT_v16ram16, 2687, 5}}},
      {"rom += constant", op(I_cop16A, x(NT_rv16tblptr), x(NT_icnst), B_OR), {{NT_rv16tblptr, 2697, 7}}},
      // Through FSR0 or TBLPTR at 24 and 32 bits: a value class and the statement, the
      // statement cheaper except at 32 bits through TBLPTR with a constant.
      {"24-bit through FSR0",
       op(I_cop24A, x(NT_rv24fsr0), x(NT_v24ram8)),
       {{NT_rv24ram16, 2761, 12}, {NT_stmt, 2762, 6}}},
      {"24-bit constant through FSR0",
       op(I_cop24A, x(NT_rv24fsr0), x(NT_icnst)),
       {{NT_rv24ram8, 2767, 10}, {NT_rv24ram16, 2768, 11}, {NT_stmt, 2769, 5}}},
      {"24-bit constant through TBLPTR",
       op(I_cop24A, x(NT_rv24tblptr), x(NT_icnst)),
       {{NT_rv24ram8, 2776, 16}, {NT_rv24ram16, 2777, 17}, {NT_stmt, 2778, 11}}},
      {"32-bit through FSR0",
       op(I_cop32A, x(NT_rv32fsr0), x(NT_v32stk_i)),
       {{NT_rv32ram16, 2827, 16}, {NT_stmt, 2828, 8}}},
      {"32-bit constant through TBLPTR",
       op(I_cop32A, x(NT_rv32tblptr), x(NT_icnst)),
       {{NT_rv32ram8, 2838, 15}, {NT_rv32ram16, 2839, 24}, {NT_stmt, 2840, 16}}},
      {"32-bit += zero-extended word",
       op(I_cop32A, node(I_IND32RAM16, x(NT_pram16)), node(I_C16TO32U, x(NT_v16ram16))),
       {{NT_v32ram16, 2817, 11}}},
      {"32-bit += zero-extended byte",
       op(I_cop32A, node(I_IND32RAM16, x(NT_pram16)), node(I_C8TO32U, x(NT_v8ram16))),
       {{NT_v32ram16, 2818, 8}}},
      {"float += in access RAM",
       op(I_ADDFA, node(I_IND32RAM8, x(NT_pram8)), x(NT_marg32)),
       {{NT_v32ram8, 4319, 19}}},
      {"float += in a slot",
       op(I_ADDFA, node(I_IND32RAM16, x(NT_pstk_i)), x(NT_marg32)),
       {{NT_v32stk_i, 4321, 19}}},
      {"float += through TBLPTR", op(I_ADDFA, x(NT_rv32tblptr), x(NT_marg32)), {{NT_rv32tblptr, 4323, 27}}},
  };
  // B_ADD is left out because the table above has its own rules for it. The other three share one
  // rule per operand, numbered right after the add: 2706 at 4 against 2705 at 5 for wregC, 2710 at
  // 5 against 2709 at 6 for marg16, and 2708 at 3 against 2707 at 6 for the sign-extended W.
  for (int cop : {B_AND, B_OR, B_XOR}) {
    std::string sub = std::to_string(cop);
    cases.push_back(
        {"slot op= wregC, sub-operator " + sub, slot16(x(NT_wregC), cop), {{NT_v16stk_i, 2706, 4}}});
    cases.push_back(
        {"slot op= marg16, sub-operator " + sub, slot16(x(NT_marg16), cop), {{NT_v16stk_i, 2710, 5}}});
    cases.push_back({"slot op= (int)W, sub-operator " + sub,
                     slot16(node(I_C8TO16S, x(NT_wreg)), cop),
                     {{NT_v16stk_i, 2708, 3}}});
  }
  // At 24 bits one rule serves all four operators at cost 6, so B_ADD belongs in this loop, unlike
  // the one before it.
  for (int cop : kCops)
    cases.push_back({"24-bit op= is priced alike, sub-operator " + std::to_string(cop),
                     op(I_cop24A, node(I_IND24RAM8, x(NT_pram8)), x(NT_v24ram8), cop),
                     {{NT_v24ram8, 2749, 6}}});
  check(cases);
}

}  // namespace
