// Post-order actions of the byte comparisons: each family's member rules on hand-filled records
// compared as listing text, the literal checks, and a few trees reduced through the real tables.
//
// Sequences are written compactly: items separated by "; ", where "op A" and "op B" stand for
// the instruction on kid 0's or kid 1's byte with the result in W ("op A, 0, access"), "op W1"
// for the one on INDF1, and anything else is a listing line as it stands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "action_util.h"
#include "frontend/const.h"
#include "selector/compare8_actions.h"

namespace {

using namespace action_test;

struct kind_t {
  char code;         // S slot, A access, V banked, P special register, M stack top, F FSR0,
                     // T TBLPTR, W in W, K integer, R address, X float constant
  std::string text;  // the byte as listed, empty when not addressed
  bool banked;
};

class Compare8Actions : public VariablesTest {
 protected:
  // A record of the kind, kid i; its code shows as the marker "k<i>".
  attrib_t record(char code, int i) {
    attrib_t r;
    switch (code) {
      case 'S': r = in_slot(i + 1); break;
      case 'A': r = at(a, 1); break;
      case 'V': r = at(v, 3); break;
      case 'P': r = at(PRODLsym, 0); break;
      case 'K': r = gconst(INT_CONST, kconst); break;
      case 'R': r = address(v, 2); break;
      case 'X': r = gconst(FLOAT_CONST, 0x3f800000); break;
      default: r = code_only(); break;
    }
    r.ilist = marker(i == 0 ? "k0" : "k1");
    return r;
  }
  static attrib_t code_only() { return at(nullptr, 0); }
  static std::string byte_text(char code, int i) {
    switch (code) {
      case 'S': return std::to_string(i + 1) + ", 0, 0";
      case 'A': return "a + 1, 0, 0";
      case 'V': return "v + 3, 0, 1";
      case 'P': return "PRODL, 0, 0";
      case 'M': return "INDF1, 0, 0";
      case 'F': return "INDF0, 0, 0";
      case 'T': return "TABLAT, 0, 0";
    }
    return "?";
  }
  // The compact sequence expanded for operand kinds ka, kb.
  static std::string expand(const std::string &seq, char ka, char kb) {
    std::string out;
    size_t at = 0;
    while (at < seq.size()) {
      size_t end = seq.find("; ", at);
      if (end == std::string::npos) end = seq.size();
      std::string item = seq.substr(at, end - at);
      at = end + 2;
      const size_t sp = item.rfind(' ');
      const std::string last = sp == std::string::npos ? "" : item.substr(sp + 1);
      if (last == "A") item = item.substr(0, sp + 1) + byte_text(ka, 0);
      else if (last == "B") item = item.substr(0, sp + 1) + byte_text(kb, 1);
      else if (last == "W1") item = item.substr(0, sp + 1) + "INDF1, 0, 0";
      out += item + "\n";
    }
    return out;
  }
  // A two-operand rule with kinds ka, kb ("SV": slot, banked); `order` the kids' code order.
  RuleCase two(int rule, const char *kinds, const std::string &seq, const char *order = "01") {
    const char ka = kinds[0], kb = kinds[1];
    std::string joined;
    for (const char *o = order; *o != 0; ++o) joined += std::string("OC_LABEL: k") + *o + "\n";
    return {kinds, rule, [=] { return run_rule(rule, node, stale(), {record(ka, 0), record(kb, 1)}); },
            joined + expand(seq, ka, kb)};
  }
  // A rule with a literal leaf (no kid) or a test: its one operand of kind k.
  RuleCase one(int rule, char k, const std::string &seq, pcodell_t *p) {
    return {std::string(1, k), rule, [=] { return run_rule(rule, p, stale(), {record(k, 0)}); },
            "OC_LABEL: k0\n" + expand(seq, k, k)};
  }
  // A node whose left or right kid is the literal `value`.
  pcodell_t *leaf_node(int side, int value) {
    pcodell_t *k = K(I_CNST8, CONST_S8, static_cast<uint32_t>(value) & 0xff);
    return tree(side == 0 ? N(I_LT8S, k, N(I_NOP)) : N(I_LT8S, N(I_NOP), k));
  }
  int32_t kconst = 0;
};

TEST_F(Compare8Actions, EveryRuleHasItsAction) {
  for (int rule = 1540; rule <= 1646; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
}

// Template S: the sign test, then the borrow of x - y. Preparations first, a kid whose byte other
// code would destroy joined last.
TEST_F(Compare8Actions, SignedTwoOperands) {
  // x < y with x the first operand: RLCF y; MOVF b; XORWF a; BN over; MOVF y; SUBWF x.
  const std::string lt = "rlcf B; movf B; xorwf A; OC_BN 3; movf B; subwf A";
  // x < y with x the second operand.
  const std::string gt = "rlcf A; movf B; xorwf A; OC_BN 3; movf A; subwf B";
  // The sign test the other way round (1548, 1550, 1552).
  const std::string swapped = "rlcf B; movf A; xorwf B; OC_BN 3; movf B; subwf A";
  check_rules({
      two(1547, "SM", "subfsr 1, 1; " + lt),
      two(1548, "MS", "subfsr 1, 1; " + swapped, "10"),
      two(1549, "SF", lt),
      two(1550, "FS", swapped, "10"),
      two(1551, "ST", "tblrd; " + lt),
      two(1552, "TS", "rlcf B; tblrd; movf A; xorwf B; OC_BN 3; movf B; subwf A", "10"),
      two(1555, "SS", lt),
      two(1556, "SA", lt),
      two(1557, "AS", lt),
      two(1558, "SP", lt),
      two(1559, "PS", lt, "10"),
      two(1560, "SV", "movlb high( v + 3 ); " + lt),
      two(1561, "VS", "movlb high( v + 3 ); " + lt),
      two(1587, "SS", gt),
      two(1588, "SM", "subfsr 1, 1; " + gt),
      two(1589, "MS", "subfsr 1, 1; " + gt, "10"),
      two(1590, "SF", gt),
      two(1591, "FS", gt, "10"),
      two(1592, "ST", "tblrd; " + gt),
      two(1593, "TS", "tblrd; " + gt, "10"),
      two(1596, "SP", gt),
      two(1597, "PS", gt, "10"),
      two(1598, "SA", gt),
      two(1599, "AS", gt),
      two(1600, "SV", "movlb high( v + 3 ); " + gt),
      two(1601, "VS", "movlb high( v + 3 ); " + gt),
  });
}

// Template W: W kept in INDF1, the sign test on the other operand, the carry from y's sign when
// the signs differ; W's code last.
TEST_F(Compare8Actions, SignedWithW) {
  const std::string w = "movwf INDF1, 0; ";
  // W is y, then W is x (B for the slot on the right).
  const std::string w_y = w + "xorwf A; OC_BNN 3; rlcf W1; OC_BRANCH 3; movf W1; subwf A";
  const std::string w_x = w + "xorwf A; OC_BNN 3; rlcf A; OC_BRANCH 3; movf A; subwf W1";
  check_rules({
      two(1542, "AW", w_y),
      two(1543, "VW", "movlb high( v + 3 ); " + w_y),
      two(1553, "SW", w_y),
      two(1554, "WS", w + "xorwf B; OC_BNN 3; rlcf B; OC_BRANCH 3; movf B; subwf W1", "10"),
      two(1585, "AW", w_x),
      two(1586, "VW", "movlb high( v + 3 ); " + w_x),
      two(1594, "SW", w_x),
      two(1595, "WS", w + "xorwf B; OC_BNN 3; rlcf W1; OC_BRANCH 3; movf W1; subwf B", "10"),
  });
}

// A general constant k against a frame slot: the answer for different signs preset or taken
// from the slot's sign, the skip chosen by k's sign; an address's sign tested at run time.
TEST_F(Compare8Actions, SignedConstant) {
  struct {
    int32_t k;
    const char *set, *skip_y, *skip_x;
  } signs[] = {{0, "bcf", "OC_BN", "OC_BC"},     {0x7F, "bcf", "OC_BN", "OC_BC"},
               {0x80, "bsf", "OC_BNN", "OC_BNC"}, {0xFF, "bsf", "OC_BNN", "OC_BNC"},
               {-1, "bsf", "OC_BNN", "OC_BNC"},   {5, "bcf", "OC_BN", "OC_BC"}};
  for (auto &c : signs) {
    SCOPED_TRACE(c.k);
    kconst = c.k;
    const std::string lit = std::to_string(c.k & 0xff);
    const std::string set = std::string(c.set) + " STATUS, 0, 0; ";
    check_rules({
        two(1562, "SK", set + "movf A; " + c.skip_y + " 3; movlw " + lit + "; subwf A"),
        two(1605, "KS", set + "movf B; " + c.skip_y + " 3; movlw " + lit + "; subwf B"),
        two(1563, "KS", std::string("rlcf B; ") + c.skip_x + " 3; movf B; sublw " + lit),
        two(1604, "SK", std::string("rlcf A; ") + c.skip_x + " 3; movf A; sublw " + lit),
    });
  }
  const std::string k = "v + 2";  // the low byte of the address
  check_rules({
      two(1562, "SR", "movlw " + k + "; rlcf WREG, 0, 0; movlw " + k + "; xorwf A; OC_BN 3; movlw " + k + "; subwf A"),
      two(1605, "RS", "movlw " + k + "; rlcf WREG, 0, 0; movlw " + k + "; xorwf B; OC_BN 3; movlw " + k + "; subwf B"),
      two(1563, "RS", "rlcf B; movlw " + k + "; xorwf B; OC_BN 3; movf B; sublw " + k),
      two(1604, "SR", "rlcf A; movlw " + k + "; xorwf A; OC_BN 3; movf A; sublw " + k),
  });
}

// One subtraction, the borrow in C: MOVF y; SUBWF x, or with W as y SUBWF x alone, with W as x
// BSF STATUS,0; SUBFWB y, with a constant MOVLW k; SUBWF x or MOVF y; SUBLW k.
TEST_F(Compare8Actions, UnsignedAndEquality) {
  kconst = 0xFF;
  const std::string lt = "movf B; subwf A", gt = "movf A; subwf B", bank = "movlb high( v + 3 ); ";
  const std::string pop = "subfsr 1, 1; ", set = "bsf STATUS, 0, 0; ";
  check_rules({
      two(1566, "SS", lt),       two(1569, "SM", pop + lt),        two(1570, "MS", pop + lt, "10"),
      two(1571, "SF", lt),       two(1572, "FS", lt, "10"),        two(1573, "ST", "tblrd; " + lt),
      two(1574, "TS", "tblrd; " + lt, "10"),                       two(1575, "SA", lt),
      two(1576, "AS", lt),       two(1577, "SP", lt),              two(1578, "PS", lt, "10"),
      two(1579, "SV", bank + lt), two(1580, "VS", bank + lt),
      two(1609, "SS", gt),       two(1610, "SM", pop + gt),        two(1611, "MS", pop + gt, "10"),
      two(1612, "SF", gt),       two(1613, "FS", gt, "10"),        two(1614, "ST", "tblrd; " + gt),
      two(1615, "TS", "tblrd; " + gt, "10"),                       two(1618, "SA", gt),
      two(1619, "AS", gt),       two(1620, "SP", gt),              two(1621, "PS", gt, "10"),
      two(1622, "SV", bank + gt), two(1623, "VS", bank + gt),
      // y in W, x in W.
      two(1564, "AW", "subwf A"), two(1565, "VW", bank + "subwf A"), two(1567, "SW", "subwf A"),
      two(1617, "WS", "subwf B", "10"),
      two(1568, "WS", set + "subfwb B", "10"), two(1606, "AW", set + "subfwb A"),
      two(1607, "VW", bank + set + "subfwb A"), two(1616, "SW", set + "subfwb A"),
      // A constant, 0xFF: x < 0xFF holds for all but 0xFF.
      two(1581, "SK", "movlw 255; subwf A"), two(1582, "KS", "movf B; sublw 255"),
      two(1624, "SK", "movf A; sublw 255"), two(1625, "KS", "movlw 255; subwf B"),
      two(1608, "WK", "sublw 255", "10"),
      // Equality: the difference's zero, W's code last whichever side it stands on.
      two(1628, "AW", "subwf A"), two(1629, "VW", bank + "subwf A"), two(1630, "SW", "subwf A"),
      two(1631, "WS", "subwf B", "10"), two(1632, "WA", "subwf B", "10"),
      two(1633, "WV", bank + "subwf B", "10"), two(1634, "WK", "sublw 255", "10"),
  });
  const std::string k = "v + 2";  // the low byte of the address
  check_rules({two(1625, "RS", "movlw " + k + "; subwf B"), two(1582, "RS", "movf B; sublw " + k)});
}

// The rules with a literal leaf (0 or 1, no kid) and the truth tests.
TEST_F(Compare8Actions, LiteralLeavesAndTests) {
  pcodell_t *zero_r = leaf_node(1, 0), *zero_l = leaf_node(0, 0), *one_r = leaf_node(1, 1), *one_l = leaf_node(0, 1);
  const std::string bank = "movlb high( v + 3 ); ", positive = "rlcf A; OC_BC 3; movf A; sublw 0";
  check_rules({
      one(1540, 'V', bank + "rlcf A", zero_r),
      one(1541, 'A', "rlcf A", zero_r),
      one(1544, 'V', bank + "movlw 128; andwf A", zero_r),
      one(1545, 'S', "rlcf A", zero_r),
      one(1546, 'S', positive, zero_l),
      one(1602, 'S', positive, zero_r),
      one(1603, 'S', "rlcf A", zero_l),
      one(1583, 'S', "bcf STATUS, 0, 0", zero_r),
      one(1627, 'S', "bcf STATUS, 0, 0", zero_l),
      one(1584, 'S', "movf A", zero_l),
      one(1626, 'S', "movf A", zero_r),
      one(1635, 'F', "decf A", one_r),
      one(1636, 'F', "decf A", one_l),
      one(1637, 'A', "decf A", one_r),
      one(1638, 'A', "decf A", one_l),
      one(1639, 'V', bank + "decf A", one_r),
      one(1640, 'V', bank + "decf A", one_l),
      one(1641, 'S', "decf A", one_r),
      one(1642, 'S', "decf A", one_l),
      one(1643, 'W', "iorlw 0", node),
      one(1644, 'A', "movf A", node),
      one(1645, 'V', bank + "movf A", node),
      one(1646, 'S', "movf A", node),
  });
}

// The checked literals stop the compilation when they are not what the rule was offered for;
// 1544 and 1635 to 1640 take the labeller's word.
TEST_F(Compare8Actions, LiteralChecks) {
  for (int side : {0, 1}) {
    pcodell_t *five = leaf_node(side, 5);
    const std::vector<int> checked =
        side == 1 ? std::vector<int>{1540, 1541, 1545, 1602, 1583, 1626, 1641} : std::vector<int>{1546, 1603, 1584, 1627, 1642};
    for (int rule : checked) {
      SCOPED_TRACE(rule);
      EXPECT_DEATH(run_rule(rule, five, stale(), {record('S', 0)}), kDeath);
    }
  }
  const attrib_t r = run_rule(1544, leaf_node(1, 5), stale(), {record('V', 0)});
  EXPECT_EQ(listing(r.ilist), "OC_LABEL: k0\nmovlb high( v + 3 )\nmovlw 128\nandwf v + 3, 0, 1\n");
  free_list(r.ilist);
  const attrib_t q = run_rule(1637, leaf_node(0, 5), stale(), {record('A', 0)});
  EXPECT_EQ(listing(q.ilist), "OC_LABEL: k0\ndecf a + 1, 0, 0\n");
  free_list(q.ilist);
}

// A floating constant stops every general-constant comparison before any code is built; those
// against W stop inside the literal routine.
TEST_F(Compare8Actions, FloatConstantsStop) {
  for (int rule : {1562, 1604, 1581, 1624}) {
    SCOPED_TRACE(rule);
    EXPECT_DEATH(run_rule(rule, node, stale(), {record('S', 0), record('X', 1)}), kDeath);
  }
  for (int rule : {1563, 1605, 1582, 1625}) {
    SCOPED_TRACE(rule);
    EXPECT_DEATH(run_rule(rule, node, stale(), {record('X', 0), record('S', 1)}), kDeath);
  }
  for (int rule : {1608, 1634}) {
    SCOPED_TRACE(rule);
    EXPECT_DEATH(run_rule(rule, node, stale(), {record('W', 0), record('X', 1)}), kDeath);
  }
}

// A comparison writes only the code list of its result record.
TEST_F(Compare8Actions, OnlyTheListIsWritten) {
  const attrib_t before = stale();
  for (int rule : {1555, 1542, 1562, 1566, 1628, 1545}) {
    SCOPED_TRACE(rule);
    const attrib_t x = record('S', 0), y = record('S', 1);
    attrib_t r = run_rule(rule, leaf_node(1, 0), before, {x, y});
    free_unjoined(r.ilist, {x.ilist, y.ilist});
    free_list(r.ilist);
    r.ilist = nullptr;
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
  }
}

// Trees labelled and reduced through the real tables.
TEST_F(Compare8Actions, Trees) {
  sym_t *b = variable("b", 1), *c = variable("c", 1);
  auto var = [&](sym_t *s) { return N(I_IND8RAM16, id(I_IDRAM16, s)); };
  // Two banked bytes: one into W, kept in INDF1; each access selects its bank.
  pcodell_t *lt = N(I_LT8S, var(b), var(c));
  const attrib_t r = reduce(lt, NT_bncarry);
  EXPECT_EQ(chosen(lt, NT_bncarry), 1543);
  EXPECT_EQ(listing(r.ilist), "movlb high( c )\nmovf c, 0, 1\nmovlb high( b )\nmovwf INDF1, 0\nxorwf b, 0, 1\nOC_BNN 3\n"
                              "rlcf INDF1, 0, 0\nOC_BRANCH 3\nmovf INDF1, 0, 0\nsubwf b, 0, 1\n");
  free_list(r.ilist);
  pcodell_t *eq = N(I_EQ8, var(b), K(I_CNST8, CONST_U8, 1));
  const attrib_t q = reduce(eq, NT_bzero);
  EXPECT_EQ(chosen(eq, NT_bzero), 1639);
  EXPECT_EQ(listing(q.ilist), "movlb high( b )\ndecf b, 0, 1\n");
  free_list(q.ilist);
  // A product in PRODL against a slot whose own code runs first.
  pcodell_t *prod = N(I_MUL8U, var(b), var(c));
  ocode_t *pm = marker("product");
  stand_in(prod, [pm](attrib_t &a) { a.sym = PRODLsym; a.offset = 0; a.ilist = pm; });
  sym_t *l = variable("l");
  l->data.var.offset = 4;
  pcodell_t *sl = N(I_IND8RAM16, id(I_IDSTK, l));
  ocode_t *sm = marker("slot");
  stand_in(sl, [sm](attrib_t &a) { a.sym = nullptr; a.offset = 4; a.ilist = sm; });
  pcodell_t *pl = N(I_LT8U, prod, sl);
  const attrib_t w = reduce(pl, NT_bncarry);
  EXPECT_EQ(chosen(pl, NT_bncarry), 1578);
  EXPECT_EQ(listing(w.ilist), "OC_LABEL: slot\nOC_LABEL: product\nmovf 4, 0, 0\nsubwf PRODL, 0, 0\n");
  free_list(w.ilist);
}
}  // namespace
