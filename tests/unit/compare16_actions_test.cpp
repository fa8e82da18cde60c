// Post-order actions of the 16-bit comparisons: each family's member rules on hand-filled
// records compared as listing text (every deviation row among them), the literal checks, and
// the refused floating constants.
#include <gtest/gtest.h>

#include <utility>
#include <string>
#include <vector>

#include "action_util.h"
#include "frontend/const.h"
#include "selector/compare16_actions.h"

namespace {

using namespace action_test;

class Compare16Actions : public VariablesTest {
 protected:
  sym_t *u = nullptr;
  void SetUp() override {
    VariablesTest::SetUp();
    if (skipped) return;
    u = variable("u", 8);
  }
  // A record of the kind for kid i, its code the marker "k<i>": S slot (1 for kid 0, 4 for
  // kid 1), A access RAM, V banked (v + 2 for kid 0, u for kid 1), P the PROD pair, K the
  // integer 0x1234, R the address v + 2, X a float, anything else code only.
  attrib_t record(char code, int i) {
    attrib_t r;
    switch (code) {
      case 'S': r = in_slot(i == 0 ? 1 : 4); break;
      case 'A': r = at(a, i == 0 ? 1 : 4); break;
      case 'V': r = i == 0 ? at(v, 2) : at(u, 0); break;
      case 'P': r = at(PRODLsym, 0); break;
      case 'K': r = gconst(INT_CONST, 0x1234); break;
      case 'R': r = address(v, 2); break;
      case 'X': r = gconst(FLOAT_CONST, 0x3f800000); break;
      default: r = at(nullptr, 0); break;
    }
    r.ilist = marker(i == 0 ? "k0" : "k1");
    return r;
  }
  // Kinds as two characters; seq the listing, the kids' markers included, lines split by "; ".
  RuleCase two(int rule, const char *kinds, const std::string &seq) {
    const char ka = kinds[0], kb = kinds[1];
    return {kinds, rule, [=] { return run_rule(rule, node, stale(), {record(ka, 0), record(kb, 1)}); },
            lines(seq)};
  }
  // One kid of kind k under node p.
  RuleCase one(int rule, char k, const std::string &seq, pcodell_t *p, const std::string &what = "") {
    return {what.empty() ? std::string(1, k) : what, rule,
            [=] { return run_rule(rule, p, stale(), {record(k, 0)}); }, lines(seq)};
  }
  static std::string lines(const std::string &seq) {
    std::string out;
    size_t at = 0;
    while (at < seq.size()) {
      size_t end = seq.find("; ", at);
      if (end == std::string::npos) end = seq.size();
      out += seq.substr(at, end - at) + "\n";
      at = end + 2;
    }
    return out;
  }
  // A node whose left (side 0) or right kid is the 16-bit literal `value`.
  pcodell_t *leaf(int side, int value) {
    pcodell_t *k = K(I_CNST16, CONST_U16, static_cast<uint32_t>(value) & 0xffff);
    return tree(side == 0 ? N(I_LT16U, k, N(I_NOP)) : N(I_LT16U, N(I_NOP), k));
  }
  // A test of (X & mask) with the mask on the given side of the operator.
  pcodell_t *masked(int side, int mask) {
    pcodell_t *k = K(I_CNST16, CONST_U16, static_cast<uint32_t>(mask) & 0xffff);
    return tree(N(I_TST16, side == 0 ? N(I_cop16, k, N(I_NOP)) : N(I_cop16, N(I_NOP), k)));
  }
};

TEST_F(Compare16Actions, EveryRuleHasItsAction) {
  for (int rule = 1654; rule <= 1712; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
  for (int rule = 1771; rule <= 1830; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
  for (int rule = 1887; rule <= 1968; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
}

// a - b: the low step (b.lo into W and SUBWF a.lo; a stacked or W-held a loaded with the carry
// set; a constant a by SUBLW), the high step with the borrow (H2 when a's high byte is a literal,
// in PRODH or stacked). Two banked operands alternate their BANKSELs; one gets a single one first.
TEST_F(Compare16Actions, UnsignedLess) {
  check_rules({
      two(1654, "AA", "OC_LABEL: k0; OC_LABEL: k1; movf a + 4, 0, 0; subwf a + 1, 0, 0; movf a + 5, 0, 0; subwfb a + 2, 0, 0"),
      two(1657, "VV", "OC_LABEL: k0; OC_LABEL: k1; movlb high( u ); movf u, 0, 1; movlb high( v + 2 ); subwf v + 2, 0, 1; movlb high( u ); movf u + 1, 0, 1; movlb high( v + 2 ); subwfb v + 3, 0, 1"),
      two(1659, "VK", "OC_LABEL: k1; OC_LABEL: k0; movlb high( v + 2 ); movlw 52; subwf v + 2, 0, 1; movlw 18; subwfb v + 3, 0, 1"),
      two(1660, "KA", "OC_LABEL: k0; OC_LABEL: k1; movf a + 4, 0, 0; sublw 52; movlw 18; subfwb a + 5, 0, 0"),
      two(1663, "ST", "OC_LABEL: k0; OC_LABEL: k1; tblrdpostinc; movf TABLAT, 0, 0; subwf 1, 0, 0; tblrdpostdec; movf TABLAT, 0, 0; subwfb 2, 0, 0"),
      two(1664, "TS", "OC_LABEL: k1; OC_LABEL: k0; movf 4, 0, 0; tblrdpostinc; subwf TABLAT, 0, 0; movf 5, 0, 0; tblrdpostdec; subwfb TABLAT, 0, 0"),
      two(1665, "SF", "OC_LABEL: k0; OC_LABEL: k1; movf POSTINC0, 0, 0; subwf 1, 0, 0; movf POSTDEC0, 0, 0; subwfb 2, 0, 0"),
      two(1666, "FS", "OC_LABEL: k1; OC_LABEL: k0; movf 4, 0, 0; subwf POSTINC0, 0, 0; movf 5, 0, 0; subwfb POSTDEC0, 0, 0"),
      two(1667, "SM", "OC_LABEL: k0; OC_LABEL: k1; movlw 254; movf PLUSW1, 0, 0; subwf 1, 0, 0; subfsr 1, 1; movf POSTDEC1, 0, 0; subwfb 2, 0, 0"),
      two(1668, "MS", "OC_LABEL: k1; OC_LABEL: k0; movlw 254; movf PLUSW1, 0, 0; bsf STATUS, 0, 0; subfwb 4, 0, 0; subfsr 1, 1; movf POSTDEC1, 0, 0; subfwb 5, 0, 0"),
      two(1677, "VV", "OC_LABEL: k0; OC_LABEL: k1; movlb high( u ); movf u, 0, 1; movlb high( v + 2 ); subwf v + 2, 0, 1; movlw 0; movlb high( u ); subfwb u + 1, 0, 1"),
      two(1687, "SM", "OC_LABEL: k0; OC_LABEL: k1; subfsr 1, 1; movf INDF1, 0, 0; subwf 1, 0, 0; movlw 0; subwfb 2, 0, 0"),
      two(1688, "MS", "OC_LABEL: k1; OC_LABEL: k0; subfsr 1, 1; movf 4, 0, 0; subwf INDF1, 0, 0; movlw 0; subfwb 5, 0, 0"),
      two(1689, "SM", "OC_LABEL: k0; OC_LABEL: k1; movlw 254; movf PLUSW1, 0, 0; subwf 1, 0, 0; movlw 0; subfsr 1, 1; subfwb POSTDEC1, 0, 0"),
      two(1690, "MS", "OC_LABEL: k1; OC_LABEL: k0; movlw 254; movf PLUSW1, 0, 0; bsf STATUS, 0, 0; subfwb 4, 0, 0; movlw 0; subfsr 1, 1; subwfb POSTDEC1, 0, 0"),
      two(1695, "ST", "OC_LABEL: k0; OC_LABEL: k1; tblrd; movf TABLAT, 0, 0; subwf 1, 0, 0; movlw 0; subwfb 2, 0, 0"),
      two(1696, "TS", "OC_LABEL: k1; OC_LABEL: k0; tblrd; movf 4, 0, 0; subwf TABLAT, 0, 0; movlw 0; subfwb 5, 0, 0"),
      two(1697, "ST", "OC_LABEL: k0; OC_LABEL: k1; tblrdpostinc; movf TABLAT, 0, 0; subwf 1, 0, 0; movlw 0; tblrdpostdec; subfwb TABLAT, 0, 0"),
      two(1698, "TS", "OC_LABEL: k1; OC_LABEL: k0; movf 4, 0, 0; tblrdpostinc; subwf TABLAT, 0, 0; movlw 0; tblrdpostdec; subwfb TABLAT, 0, 0"),
      two(1707, "SW", "OC_LABEL: k0; OC_LABEL: k1; subwf 1, 0, 0; movlw 0; subwfb 2, 0, 0"),
      two(1708, "WS", "OC_LABEL: k1; OC_LABEL: k0; bsf STATUS, 0, 0; subfwb 4, 0, 0; movlw 0; subfwb 5, 0, 0"),
      two(1709, "SC", "OC_LABEL: k0; OC_LABEL: k1; clrf PRODL + 1, 0; OC_BNC 2; incf PRODL + 1, 1, 0; subwf 1, 0, 0; movf PRODL + 1, 0, 0; subwfb 2, 0, 0"),
      two(1710, "CS", "OC_LABEL: k1; OC_LABEL: k0; clrf PRODL + 1, 0; OC_BNC 2; incf PRODL + 1, 1, 0; bsf STATUS, 0, 0; subfwb 4, 0, 0; movf PRODL + 1, 0, 0; subfwb 5, 0, 0"),
      two(1682, "SS", "OC_LABEL: k0; OC_LABEL: k1; movf 4, 0, 0; subwf 1, 0, 0; movlw 0; subwfb 2, 0, 0"),
      two(1685, "PS", "OC_LABEL: k1; OC_LABEL: k0; movf 4, 0, 0; subwf PRODL, 0, 0; movlw 0; subwfb PRODL + 1, 0, 0"),
  });
}

// b - a: the same steps with the operands swapped; a stacked b keeps its high byte as the file
// operand, the TBLRD* of a widened program-memory byte stands before its read, and rules 1800,
// 1828 (BANKSEL after the byte's load) and 1819 (TBLRD*- before MOVLW 0) as given.
TEST_F(Compare16Actions, UnsignedGreater) {
  check_rules({
      two(1771, "AA", "OC_LABEL: k0; OC_LABEL: k1; movf a + 1, 0, 0; subwf a + 4, 0, 0; movf a + 2, 0, 0; subwfb a + 5, 0, 0"),
      two(1774, "VV", "OC_LABEL: k0; OC_LABEL: k1; movlb high( v + 2 ); movf v + 2, 0, 1; movlb high( u ); subwf u, 0, 1; movlb high( v + 2 ); movf v + 3, 0, 1; movlb high( u ); subwfb u + 1, 0, 1"),
      two(1775, "AK", "OC_LABEL: k1; OC_LABEL: k0; movf a + 1, 0, 0; sublw 52; movlw 18; subfwb a + 2, 0, 0"),
      two(1785, "SM", "OC_LABEL: k0; OC_LABEL: k1; movlw 254; movf PLUSW1, 0, 0; bsf STATUS, 0, 0; subfwb 1, 0, 0; movf 2, 0, 0; subfsr 1, 1; subwfb POSTDEC1, 0, 0"),
      two(1786, "MS", "OC_LABEL: k1; OC_LABEL: k0; movlw 254; movf PLUSW1, 0, 0; subwf 4, 0, 0; subfsr 1, 1; movf POSTDEC1, 0, 0; subwfb 5, 0, 0"),
      two(1797, "SC", "OC_LABEL: k0; OC_LABEL: k1; clrf PRODL + 1, 0; OC_BNC 2; incf PRODL + 1, 1, 0; bsf STATUS, 0, 0; subfwb 1, 0, 0; movf PRODL + 1, 0, 0; subfwb 2, 0, 0"),
      two(1799, "VV", "OC_LABEL: k0; OC_LABEL: k1; movlb high( v + 2 ); movf v + 2, 0, 1; movlb high( u ); subwf u, 0, 1; movlw 0; subwfb u + 1, 0, 1"),
      two(1800, "AV", "OC_LABEL: k0; OC_LABEL: k1; movf a + 1, 0, 0; movlb high( u ); subwf u, 0, 1; movlw 0; subwfb u + 1, 0, 1"),
      two(1809, "SM", "OC_LABEL: k0; OC_LABEL: k1; subfsr 1, 1; movf 1, 0, 0; subwf INDF1, 0, 0; movlw 0; subfwb 2, 0, 0"),
      two(1812, "MS", "OC_LABEL: k1; OC_LABEL: k0; movlw 254; movf PLUSW1, 0, 0; subwf 4, 0, 0; movlw 0; subfsr 1, 1; subfwb POSTDEC1, 0, 0"),
      two(1817, "ST", "OC_LABEL: k0; OC_LABEL: k1; movf 1, 0, 0; tblrd; subwf TABLAT, 0, 0; movlw 0; subfwb 2, 0, 0"),
      two(1818, "TS", "OC_LABEL: k1; OC_LABEL: k0; tblrd; movf TABLAT, 0, 0; subwf 4, 0, 0; movlw 0; subwfb 5, 0, 0"),
      two(1819, "TS", "OC_LABEL: k1; OC_LABEL: k0; tblrdpostinc; movf TABLAT, 0, 0; subwf 4, 0, 0; tblrdpostdec; movlw 0; subfwb TABLAT, 0, 0"),
      two(1820, "ST", "OC_LABEL: k0; OC_LABEL: k1; movf 1, 0, 0; tblrdpostinc; subwf TABLAT, 0, 0; movlw 0; tblrdpostdec; subwfb TABLAT, 0, 0"),
      two(1828, "SV", "OC_LABEL: k0; OC_LABEL: k1; movf 1, 0, 0; movlb high( u ); subwf u, 0, 1; movlw 0; subwfb u + 1, 0, 1"),
      two(1802, "AA", "OC_LABEL: k0; OC_LABEL: k1; movf a + 1, 0, 0; subwf a + 4, 0, 0; movlw 0; subwfb a + 5, 0, 0"),
      two(1803, "SS", "OC_LABEL: k0; OC_LABEL: k1; movf 1, 0, 0; subwf 4, 0, 0; movlw 0; subfwb 2, 0, 0"),
  });
}

// Byte pairs by XOR, BNZ past the high pair; a byte known zero tested alone, a sign extension
// loaded as three records, a stacked operand high pair first; 1887 names each byte's bank,
// 1889, 1892, 1897 select the bank right before the XOR.
TEST_F(Compare16Actions, Equality) {
  check_rules({
      two(1887, "VV", "OC_LABEL: k0; OC_LABEL: k1; movlb high( u ); movf u, 0, 1; movlb high( v + 2 ); xorwf v + 2, 0, 1; OC_BNZ 5; movlb high( u + 1 ); movf u + 1, 0, 1; movlb high( v + 3 ); xorwf v + 3, 0, 1"),
      two(1888, "AV", "OC_LABEL: k0; OC_LABEL: k1; movlb high( u ); movf u, 0, 1; xorwf a + 1, 0, 0; OC_BNZ 3; movf u + 1, 0, 1; xorwf a + 2, 0, 0"),
      two(1889, "VA", "OC_LABEL: k0; OC_LABEL: k1; movf a + 4, 0, 0; movlb high( v + 2 ); xorwf v + 2, 0, 1; OC_BNZ 3; movf a + 5, 0, 0; xorwf v + 3, 0, 1"),
      two(1890, "AA", "OC_LABEL: k0; OC_LABEL: k1; movf a + 4, 0, 0; xorwf a + 1, 0, 0; OC_BNZ 3; movf a + 5, 0, 0; xorwf a + 2, 0, 0"),
      two(1892, "VK", "OC_LABEL: k0; OC_LABEL: k1; movlw 52; movlb high( v + 2 ); xorwf v + 2, 0, 1; OC_BNZ 3; movlw 18; xorwf v + 3, 0, 1"),
      two(1897, "KV", "OC_LABEL: k1; OC_LABEL: k0; movlw 52; movlb high( u ); xorwf u, 0, 1; OC_BNZ 3; movlw 18; xorwf u + 1, 0, 1"),
      two(1899, "AR", "OC_LABEL: k0; OC_LABEL: k1; movlw v + 2; xorwf a + 1, 0, 0; OC_BNZ 3; movlw high( v + 2 ); xorwf a + 2, 0, 0"),
      two(1903, "SM", "OC_LABEL: k0; OC_LABEL: k1; subfsr 1, 1; movf POSTDEC1, 0, 0; xorwf 2, 0, 0; OC_BNZ 3; movf INDF1, 0, 0; xorwf 1, 0, 0"),
      two(1904, "MS", "OC_LABEL: k1; OC_LABEL: k0; subfsr 1, 1; movf 5, 0, 0; xorwf POSTDEC1, 0, 0; OC_BNZ 3; movf 4, 0, 0; xorwf INDF1, 0, 0"),
      two(1907, "ST", "OC_LABEL: k0; OC_LABEL: k1; tblrdpostinc; movf TABLAT, 0, 0; xorwf 1, 0, 0; OC_BNZ 4; tblrdpostdec; movf TABLAT, 0, 0; xorwf 2, 0, 0"),
      two(1906, "FS", "OC_LABEL: k1; OC_LABEL: k0; movf 4, 0, 0; xorwf POSTINC0, 0, 0; OC_BNZ 3; movf 5, 0, 0; xorwf POSTDEC0, 0, 0"),
      two(1915, "SP", "OC_LABEL: k0; OC_LABEL: k1; movf PRODL, 0, 0; xorwf 1, 0, 0; OC_BNZ 2; movf PRODL + 1, 0, 0"),
      two(1917, "SM", "OC_LABEL: k0; OC_LABEL: k1; subfsr 1, 1; movf POSTDEC1, 0, 0; OC_BNZ 3; movf INDF1, 0, 0; xorwf 1, 0, 0"),
      two(1918, "MS", "OC_LABEL: k1; OC_LABEL: k0; subfsr 1, 1; movf POSTDEC1, 0, 0; OC_BNZ 3; movf 4, 0, 0; xorwf INDF1, 0, 0"),
      two(1927, "SP", "OC_LABEL: k0; OC_LABEL: k1; movf PRODL, 0, 0; xorwf 1, 0, 0; OC_BNZ 5; movlw 0; OC_BTFBC [1], 7 --> 2; movlw 255; xorwf PRODL + 1, 0, 0"),
      two(1929, "SM", "OC_LABEL: k0; OC_LABEL: k1; subfsr 1, 1; movlw 0; OC_BTFBC [1], 7 --> 2; movlw 255; xorwf POSTDEC1, 0, 0; OC_BNZ 3; movf INDF1, 0, 0; xorwf 1, 0, 0"),
      two(1930, "MS", "OC_LABEL: k1; OC_LABEL: k0; subfsr 1, 1; movlw 0; OC_BTFBC [4], 7 --> 2; movlw 255; xorwf POSTDEC1, 0, 0; OC_BNZ 3; movf 4, 0, 0; xorwf INDF1, 0, 0"),
      two(1939, "SW", "OC_LABEL: k0; OC_LABEL: k1; xorwf 1, 0, 0; OC_BNZ 5; movlw 0; OC_BTFBC [1], 7 --> 2; movlw 255; xorwf 2, 0, 0"),
      two(1940, "WS", "OC_LABEL: k1; OC_LABEL: k0; xorwf 4, 0, 0; OC_BNZ 5; movlw 0; OC_BTFBC [4], 7 --> 2; movlw 255; xorwf 5, 0, 0"),
      two(1941, "SW", "OC_LABEL: k0; OC_LABEL: k1; xorwf 1, 0, 0; OC_BNZ 2; movf 2, 0, 0"),
      two(1942, "WS", "OC_LABEL: k1; OC_LABEL: k0; xorwf 4, 0, 0; OC_BNZ 2; movf 5, 0, 0"),
  });
}

// Against the literal leaf: 0 (never below; above exactly when not 0), 0xFFFF by COMF, any
// value byte by byte with a zero byte tested alone, and b - c through FSR0.
TEST_F(Compare16Actions, AgainstTheLeaf) {
  check_rules({
      one(1711, 'S', "OC_LABEL: k0; bcf STATUS, 0, 0", leaf(1, 0x0), "0x0"),
      one(1712, 'S', "OC_LABEL: k0; movf 1, 0, 0; iorwf 2, 0, 0", leaf(0, 0x0), "0x0"),
      one(1829, 'S', "OC_LABEL: k0; movf 1, 0, 0; iorwf 2, 0, 0", leaf(1, 0x0), "0x0"),
      one(1830, 'S', "OC_LABEL: k0; bcf STATUS, 0, 0", leaf(0, 0x0), "0x0"),
      one(1777, 'F', "OC_LABEL: k0; movlw 52; bsf STATUS, 0, 0; subfwb POSTINC0, 0, 0; movlw 18; subfwb POSTDEC0, 0, 0", leaf(1, 0x1234), "0x1234"),
      one(1777, 'F', "OC_LABEL: k0; movlw 0; bsf STATUS, 0, 0; subfwb POSTINC0, 0, 0; movlw 0; subfwb POSTDEC0, 0, 0", leaf(1, 0x0), "0x0"),
      one(1893, 'V', "OC_LABEL: k0; movlb high( v + 2 ); comf v + 2, 0, 1; OC_BNZ 2; comf v + 3, 0, 1", leaf(1, 0xffff), "0xffff"),
      one(1943, 'S', "OC_LABEL: k0; comf 1, 0, 0; OC_BNZ 2; comf 2, 0, 0", leaf(1, 0xffff), "0xffff"),
      one(1894, 'V', "OC_LABEL: k0; movlb high( v + 2 ); movf v + 2, 0, 1; OC_BNZ 2; movf v + 3, 0, 1", leaf(1, 0x0), "0x0"),
      one(1894, 'V', "OC_LABEL: k0; movlb high( v + 2 ); movf v + 2, 0, 1; OC_BNZ 3; movlw 1; xorwf v + 3, 0, 1", leaf(1, 0x100), "0x100"),
      one(1895, 'A', "OC_LABEL: k0; movf a + 1, 0, 0; OC_BNZ 3; movlw 18; xorwf a + 2, 0, 0", leaf(1, 0x1200), "0x1200"),
      one(1896, 'F', "OC_LABEL: k0; movlw 52; xorwf POSTINC0, 0, 0; OC_BNZ 3; movlw 18; xorwf POSTDEC0, 0, 0", leaf(1, 0x1234), "0x1234"),
      one(1944, 'S', "OC_LABEL: k0; movlw 255; xorwf 1, 0, 0; OC_BNZ 2; movf 2, 0, 0", leaf(1, 0xff), "0xff"),
  });
}

// The whole value ORed, or one byte under a one-byte mask; through TBLPTR the high byte is read
// ahead and TBLPTR stays one byte higher.
TEST_F(Compare16Actions, TestsAndMasks) {
  check_rules({
      one(1945, 'A', "OC_LABEL: k0; movf a + 1, 0, 0; iorwf a + 2, 0, 0", tree(N(I_TST16, N(I_NOP)))),
      one(1946, 'V', "OC_LABEL: k0; movlb high( v + 2 ); movf v + 2, 0, 1; iorwf v + 3, 0, 1", tree(N(I_TST16, N(I_NOP)))),
      one(1947, 'F', "OC_LABEL: k0; movf POSTINC0, 0, 0; iorwf POSTDEC0, 0, 0", tree(N(I_TST16, N(I_NOP)))),
      one(1968, 'S', "OC_LABEL: k0; movf 1, 0, 0; iorwf 2, 0, 0", tree(N(I_TST16, N(I_NOP)))),
      one(1948, 'A', "OC_LABEL: k0; movf a + 1, 0, 0; andlw 128", masked(1, 0x80), "mask 0x80"),
      one(1949, 'A', "OC_LABEL: k0; movf a + 2, 0, 0; andlw 128", masked(1, 0x8000), "mask 0x8000"),
      one(1952, 'V', "OC_LABEL: k0; movlb high( v + 2 ); movf v + 2, 0, 1; andlw 128", masked(1, 0x80), "mask 0x80"),
      one(1953, 'V', "OC_LABEL: k0; movlb high( v + 2 ); movf v + 3, 0, 1; andlw 128", masked(1, 0x8000), "mask 0x8000"),
      one(1956, 'T', "OC_LABEL: k0; tblrd; movf TABLAT, 0, 0; andlw 1", masked(1, 0x1), "mask 0x1"),
      one(1957, 'T', "OC_LABEL: k0; tblrdpreinc; movf TABLAT, 0, 0; andlw 1", masked(1, 0x100), "mask 0x100"),
      one(1960, 'P', "OC_LABEL: k0; movf PRODL, 0, 0; andlw 64", masked(0, 0x40), "mask 0x40"),
      one(1965, 'S', "OC_LABEL: k0; movf 2, 0, 0; andlw 2", masked(0, 0x200), "mask 0x200"),
      one(1967, 'T', "OC_LABEL: k0; tblrdpreinc; movf TABLAT, 0, 0; andlw 128", masked(0, 0x8000), "mask 0x8000"),
  });
}

// The checked literals stop the compilation when they are not what the rule was offered for;
// 1893 takes the labeller's word.
TEST_F(Compare16Actions, LiteralChecks) {
  for (auto [rule, side] : {std::pair{1711, 1}, {1712, 0}, {1829, 1}, {1830, 0}}) {
    SCOPED_TRACE(rule);
    EXPECT_DEATH(run_rule(rule, leaf(side, 1), stale(), {record('S', 0)}), kDeath);
  }
  EXPECT_DEATH(run_rule(1943, leaf(1, 0xFFFE), stale(), {record('S', 0)}), kDeath);
  const attrib_t r = run_rule(1893, leaf(1, 0x1234), stale(), {record('V', 0)});
  EXPECT_EQ(listing(r.ilist), "OC_LABEL: k0\nmovlb high( v + 2 )\ncomf v + 2, 0, 1\nOC_BNZ 2\ncomf v + 3, 0, 1\n");
  free_list(r.ilist);
}

// A floating constant stops the comparisons with a frame slot before any code is built, and the
// others inside the literal routines.
TEST_F(Compare16Actions, FloatConstantsStop) {
  for (int rule : {1675, 1793, 1913, 1659, 1776, 1892}) {
    SCOPED_TRACE(rule);
    EXPECT_DEATH(run_rule(rule, node, stale(), {record('S', 0), record('X', 1)}), kDeath);
  }
  for (int rule : {1676, 1794, 1914, 1661, 1779, 1897}) {
    SCOPED_TRACE(rule);
    EXPECT_DEATH(run_rule(rule, node, stale(), {record('X', 0), record('S', 1)}), kDeath);
  }
}

}  // namespace
