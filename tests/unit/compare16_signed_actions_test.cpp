// Post-order actions of the 16-bit signed comparisons: every rule's sequence on hand-filled
// records, compared as listing text; the constant checks; one tree reduced through the tables.
//
// Sequences are written compactly: items separated by "; ", where an item ending in "A" or "B"
// is the instruction on kid 0's or kid 1's low byte with the result in W, "A+" and "B+" on its
// high byte, and "cA" or "cB" on the byte of a sign-extended operand; anything else is a listing
// line as it stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_util.h"
#include "frontend/const.h"
#include "selector/compare16_signed_actions.h"

namespace {

using namespace action_test;

class Compare16SignedActions : public VariablesTest {
 protected:
  // A record of the kind, kid i (S slot, A access, V banked, P register pair, K integer, R address,
  // X float; c, a, v, p the same as bytes; anything else only code); its code shows as "k<i>".
  attrib_t record(char code, int i) {
    attrib_t r;
    switch (code) {
      case 'S': case 'c': r = in_slot(i == 0 ? 1 : 4); break;
      case 'A': case 'a': r = at(a, 1); break;
      case 'V': case 'v': r = at(v, 3); break;
      case 'P': case 'p': r = at(PRODLsym, 0); break;
      case 'K': r = gconst(INT_CONST, kconst); break;
      case 'R': r = address(v, 2); break;
      case 'X': r = gconst(FLOAT_CONST, 0x3f800000); break;
      default: r = at(nullptr, 0); break;
    }
    r.ilist = marker(i == 0 ? "k0" : "k1");
    return r;
  }
  static std::string byte_text(char code, int i, int hi) {
    const int slot = i == 0 ? 1 : 4;
    switch (code) {
      case 'S': case 'c': return std::to_string(slot + hi) + ", 0, 0";
      case 'A': case 'a': return hi ? "a + 2, 0, 0" : "a + 1, 0, 0";
      case 'V': case 'v': return hi ? "v + 4, 0, 1" : "v + 3, 0, 1";
      case 'P': case 'p': return hi ? "PRODL + 1, 0, 0" : "PRODL, 0, 0";
    }
    return "?";
  }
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
      const std::string head = item.substr(0, sp + 1);
      if (last == "A" || last == "cA") item = head + byte_text(ka, 0, 0);
      else if (last == "A+") item = head + byte_text(ka, 0, 1);
      else if (last == "B" || last == "cB") item = head + byte_text(kb, 1, 0);
      else if (last == "B+") item = head + byte_text(kb, 1, 1);
      out += item + "\n";
    }
    return out;
  }
  RuleCase two(int rule, const char *kinds, const std::string &seq, const char *order = "01") {
    const char ka = kinds[0], kb = kinds[1];
    std::string joined;
    for (const char *o = order; *o != 0; ++o) joined += std::string("OC_LABEL: k") + *o + "\n";
    return {kinds, rule, [=] { return run_rule(rule, node, stale(), {record(ka, 0), record(kb, 1)}); },
            joined + expand(seq, ka, kb)};
  }
  pcodell_t *leaf_node(int side, int value) {
    pcodell_t *k = K(I_CNST16, CONST_S16, static_cast<uint32_t>(value) & 0xffff);
    return tree(side == 0 ? N(I_GT16S, k, N(I_NOP)) : N(I_LT16S, N(I_NOP), k));
  }
  int32_t kconst = 0;
};

TEST_F(Compare16SignedActions, EveryRuleHasItsAction) {
  for (int rule = 1713; rule <= 1770; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
  for (int rule = 1831; rule <= 1886; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
}

// S1: RLCF y.hi; MOVF x.hi; XORWF y.hi; BN over the borrow of x - y. For >, x is the right kid.
TEST_F(Compare16SignedActions, BothInMemory) {
  const std::string lt = "rlcf B+; movf A+; xorwf B+; OC_BN 5; movf B; subwf A; movf B+; subwfb A+";
  const std::string gt = "rlcf A+; movf B+; xorwf A+; OC_BN 5; movf A; subwf B; movf A+; subwfb B+";
  const std::string bank = "movlb high( v + 3 ); ";
  check_rules({
      two(1713, "AA", lt), two(1714, "VA", bank + lt), two(1716, "AV", bank + lt), two(1723, "SS", lt),
      two(1730, "SP", lt), two(1731, "PS", lt, "10"), two(1732, "SA", lt), two(1733, "AS", lt),
      two(1734, "SV", bank + lt), two(1735, "VS", bank + lt),
      two(1831, "AA", gt), two(1832, "VA", bank + gt), two(1833, "AV", bank + gt), two(1839, "SS", gt),
      two(1846, "SP", gt), two(1847, "PS", gt, "10"), two(1848, "SA", gt), two(1849, "AS", gt),
      two(1850, "SV", bank + gt), two(1851, "VS", bank + gt),
      // Both banked: a BANKSEL before each access that changes operand, y's bank serving the RLCF
      // and the MOVF of the sign test.
      two(1717, "VV", bank + "rlcf B+; movf B+; " + bank + "xorwf A+; OC_BN 9; " + bank + "movf B; " + bank +
                          "subwf A; " + bank + "movf B+; " + bank + "subwfb A+"),
      two(1834, "VV", bank + "rlcf A+; movf A+; " + bank + "xorwf B+; OC_BN 9; " + bank + "movf A; " + bank +
                          "subwf B; " + bank + "movf A+; " + bank + "subwfb B+"),
  });
}

// SE1/SE2: the byte stands for the sign and the low byte; its high byte is made in W.
TEST_F(Compare16SignedActions, SignExtendedByte) {
  const std::string made_b = "movlw 0; OC_BTFBC [4], 7 --> 2; movlw 255; ";
  const std::string made_a = "movlw 0; OC_BTFBC [1], 7 --> 2; movlw 255; ";
  // The byte on the right of <, then on the left.
  const std::string se1 = "rlcf cB; movf A+; xorwf cB; OC_BN 7; movf cB; subwf A; " + made_b + "subwfb A+";
  const std::string se2 = "rlcf B+; movf cA; xorwf B+; OC_BN 7; movf B; subwf cA; " + made_a + "subfwb B+";
  // For >: the byte is A (the left kid) on the right of <, or B.
  const std::string gt_a = "rlcf cA; movf B+; xorwf cA; OC_BN 7; movf cA; subwf B; " + made_a + "subwfb B+";
  const std::string gt_b = "rlcf A+; movf cB; xorwf A+; OC_BN 7; movf A; subwf cB; " + made_b + "subfwb A+";
  check_rules({
      two(1740, "Sc", se1), two(1745, "Pc", se1, "10"), two(1761, "Ac", se1),
      two(1741, "cS", se2), two(1744, "cP", se2), two(1760, "cA", se2),
      two(1854, "Sc", gt_b), two(1855, "cS", gt_a), two(1866, "cP", gt_a),
      two(1862, "cA", "rlcf cA; movf cA; xorwf B+; OC_BN 7; movf cA; subwf B; " + made_a + "subwfb B+"),
      two(1863, "Ac", gt_b, "10"),
      // A banked byte: BANKSEL first, access bit 1 in the bit test.
      two(1762, "Sv", "movlb high( v + 3 ); rlcf cB; movf A+; xorwf cB; OC_BN 7; movf cB; subwf A; movlw 0; "
                      "OC_BTFBC v+3, 7, 1 --> 2; movlw 255; subwfb A+"),
      two(1857, "vS", "movlb high( v + 3 ); rlcf cA; movf B+; xorwf cA; OC_BN 7; movf cA; subwf B; movlw 0; "
                      "OC_BTFBC v+3, 7, 1 --> 2; movlw 255; subwfb B+", "10"),
      two(1860, "Sa", "rlcf A+; movf A+; xorwf cB; OC_BN 7; movf A; subwf cB; movlw 0; "
                      "OC_BTFBC a+1, 7, 0 --> 2; movlw 255; subfwb A+"),
      two(1864, "Sp", "rlcf A+; movf A+; xorwf cB; OC_BN 7; movf A; subwf cB; movlw 0; "
                      "OC_BTFBC PRODL+0, 7, 0 --> 2; movlw 255; subfwb A+"),
  });
}

// Operands through FSR0 and TBLPTR (high byte first), on the stack, and a byte in W.
TEST_F(Compare16SignedActions, PointersStackAndW) {
  const std::string pop = "subfsr 1, 1; ";
  const std::string low_back = "tblrdpostdec; tblrdpostinc; ";
  const std::string made = "movlw 0; OC_BTFBC [4], 7 --> 2; movlw 255; ";
  const std::string made_a = "movlw 0; OC_BTFBC [1], 7 --> 2; movlw 255; ";
  const std::string made_w = "movlw 0; OC_BTFBC PRODL+0, 7, 0 --> 2; movlw 255; ";
  check_rules({
      two(1724, "ST", "tblrdpreinc; rlcf TABLAT, 0, 0; movf A+; xorwf TABLAT, 0, 0; OC_BN 8; " + low_back +
                      "movf TABLAT, 0, 0; subwf A; tblrdpostdec; movf TABLAT, 0, 0; subwfb A+"),
      two(1725, "TS", "rlcf B+; tblrdpreinc; movf TABLAT, 0, 0; xorwf B+; OC_BN 8; movf B; " + low_back +
                      "subwf TABLAT, 0, 0; movf B+; tblrdpostdec; subwfb TABLAT, 0, 0", "10"),
      two(1726, "SF", "rlcf PREINC0, 0, 0; movf A+; xorwf POSTDEC0, 0, 0; OC_BN 5; movf POSTINC0, 0, 0; subwf A; "
                      "movf POSTDEC0, 0, 0; subwfb A+"),
      two(1727, "FS", "rlcf B+; movf PREINC0, 0, 0; xorwf B+; OC_BN 6; subfsr 0, 1; movf B; subwf POSTINC0, 0, 0; "
                      "movf B+; subwfb POSTDEC0, 0, 0", "10"),
      two(1728, "SM", pop + "rlcf INDF1, 0, 0; movf A+; xorwf INDF1, 0, 0; OC_BN 6; movlw 255; movf PLUSW1, 0, 0; "
                            "subwf A; movf INDF1, 0, 0; subwfb A+; " + pop),
      two(1729, "MS", "rlcf B+; " + pop + "movf INDF1, 0, 0; xorwf B+; OC_BN 7; movlw 255; movf PLUSW1, 0, 0; "
                      "bsf STATUS, 0, 0; subfwb B; movf B+; subwfb INDF1, 0, 0; " + pop, "10"),
      two(1748, "cM", pop + "rlcf INDF1, 0, 0; movf cA; xorwf INDF1, 0, 0; OC_BN 8; movlw 255; movf PLUSW1, 0, 0; "
                            "subwf cA; " + made_a + "subfwb INDF1, 0, 0; " + pop),
      two(1749, "Mc", pop + "rlcf cB; movf INDF1, 0, 0; xorwf cB; OC_BN 9; movlw 255; movf PLUSW1, 0, 0; "
                            "bsf STATUS, 0, 0; subfwb cB; " + made + "subwfb INDF1, 0, 0; " + pop, "10"),
      two(1746, "Sm", pop + "rlcf INDF1, 0, 0; movf A+; xorwf INDF1, 0, 0; OC_BN 7; movf INDF1, 0, 0; subwf A; "
                            "movlw 0; OC_BTFBC INDF1+0, 7, 0 --> 2; movlw 255; subwfb A+"),
      two(1753, "Fc", "rlcf cB; movf PREINC0, 0, 0; xorwf cB; OC_BN 8; subfsr 0, 1; movf cB; subwf POSTINC0, 0, 0; " +
                      made + "subwfb POSTDEC0, 0, 0", "10"),
      two(1752, "cF", "rlcf PREINC0, 0, 0; movf cA; xorwf POSTDEC0, 0, 0; OC_BN 7; movf POSTINC0, 0, 0; subwf cA; " +
                      made_a + "subfwb POSTDEC0, 0, 0"),
      two(1754, "St", "tblrd; rlcf TABLAT, 0, 0; movf A+; xorwf TABLAT, 0, 0; OC_BN 7; movf TABLAT, 0, 0; subwf A; "
                      "movlw 0; OC_BTFBC TABLAT+0, 7, 0 --> 2; movlw 255; subwfb A+"),
      two(1755, "tS", "rlcf B+; tblrd; movf TABLAT, 0, 0; xorwf B+; OC_BN 7; movf B; subwf TABLAT, 0, 0; "
                      "movlw 0; OC_BTFBC TABLAT+0, 7, 0 --> 2; movlw 255; subfwb B+", "10"),
      two(1756, "cT", "tblrdpreinc; rlcf TABLAT, 0, 0; movf cA; xorwf TABLAT, 0, 0; OC_BN 10; " + low_back +
                      "movf TABLAT, 0, 0; subwf cA; " + made_a + "tblrdpostdec; subfwb TABLAT, 0, 0"),
      two(1757, "Tc", "rlcf cB; tblrdpreinc; movf TABLAT, 0, 0; xorwf cB; OC_BN 10; movf cB; " + low_back +
                      "subwf TABLAT, 0, 0; " + made + "tblrdpostdec; subwfb TABLAT, 0, 0", "10"),
      two(1766, "Sw", "movwf PRODL, 0; rlcf PRODL, 0, 0; movf A+; xorwf PRODL, 0, 0; OC_BN 7; movf PRODL, 0, 0; "
                      "subwf A; " + made_w + "subwfb A+"),
      two(1767, "wS", "movwf PRODL, 0; rlcf B+; movf B+; xorwf PRODL, 0, 0; OC_BN 7; movf B; subwf PRODL, 0, 0; " +
                      made_w + "subfwb B+", "10"),
      two(1841, "TS", "tblrdpreinc; rlcf TABLAT, 0, 0; movf B+; xorwf TABLAT, 0, 0; OC_BN 8; " + low_back +
                      "movf TABLAT, 0, 0; subwf B; tblrdpostdec; movf TABLAT, 0, 0; subwfb B+", "10"),
      two(1842, "SF", "rlcf A+; movf PREINC0, 0, 0; xorwf A+; OC_BN 6; subfsr 0, 1; movf A; subwf POSTINC0, 0, 0; "
                      "movf A+; subwfb POSTDEC0, 0, 0"),
      two(1843, "FS", "rlcf PREINC0, 0, 0; movf B+; xorwf POSTDEC0, 0, 0; OC_BN 5; movf POSTINC0, 0, 0; subwf B; "
                      "movf POSTDEC0, 0, 0; subwfb B+", "10"),
      two(1844, "SM", pop + "rlcf A+; movf INDF1, 0, 0; xorwf A+; OC_BN 7; movlw 255; movf PLUSW1, 0, 0; "
                            "bsf STATUS, 0, 0; subfwb A; movf A+; subwfb INDF1, 0, 0; " + pop),
      two(1870, "cM", pop + "rlcf cA; movf INDF1, 0, 0; xorwf cA; OC_BN 9; movlw 255; movf PLUSW1, 0, 0; "
                            "bsf STATUS, 0, 0; subfwb cA; " + made_a + "subwfb INDF1, 0, 0; " + pop),
      // The step back to the high byte before the made high byte.
      two(1879, "Tc", "tblrdpreinc; rlcf TABLAT, 0, 0; movf cB; xorwf TABLAT, 0, 0; OC_BN 10; " + low_back +
                      "movf TABLAT, 0, 0; subwf cB; tblrdpostdec; " + made + "subfwb TABLAT, 0, 0", "10"),
      two(1880, "Sw", "movwf PRODL, 0; rlcf A+; movf A+; xorwf PRODL, 0, 0; OC_BN 7; movf A; subwf PRODL, 0, 0; " +
                      made_w + "subfwb A+"),
  });
}

// A W value is never negative: only the memory operand's sign is tested.
TEST_F(Compare16SignedActions, ValueInW) {
  const std::string widen = "clrf PRODL + 1, 0; OC_BNC 2; incf PRODL + 1, 1, 0; ";
  check_rules({
      two(1715, "VZ", "movlb high( v + 3 ); bcf STATUS, 0, 0; OC_BTFBS v+4, 7, 1 --> 4; subwf A; movlw 0; subwfb A+"),
      two(1736, "SZ", "bcf STATUS, 0, 0; OC_BTFBS [2], 7 --> 4; subwf A; movlw 0; subwfb A+"),
      two(1737, "ZS", "movwf PRODL, 0; rlcf B+; OC_BC 5; movf B; subwf PRODL, 0, 0; movlw 0; subfwb B+", "10"),
      two(1738, "SC", widen + "OC_BTFBS [2], 7 --> 4; subwf A; movf PRODL + 1, 0, 0; subwfb A+"),
      two(1739, "CS", widen + "movwf PRODL, 0; rlcf B+; OC_BC 5; movf B; subwf PRODL, 0, 0; movf PRODL + 1, 0, 0; "
                      "subfwb B+", "10"),
      two(1882, "SZ", "movwf PRODL, 0; rlcf A+; OC_BC 5; movf A; subwf PRODL, 0, 0; movlw 0; subfwb A+"),
      two(1883, "ZS", "movwf PRODL, 0; bcf STATUS, 0, 0; OC_BTFBS [5], 7 --> 5; movf PRODL, 0, 0; subwf B; movlw 0; "
                      "subwfb B+", "10"),
      two(1884, "SC", widen + "movwf PRODL, 0; rlcf A+; OC_BC 5; movf A; subwf PRODL, 0, 0; movf PRODL + 1, 0, 0; "
                      "subfwb A+"),
      two(1885, "CS", "movwf PRODL, 0; " + widen + "OC_BTFBS [5], 7 --> 5; movf PRODL, 0, 0; subwf B; "
                      "movf PRODL + 1, 0, 0; subwfb B+", "10"),
  });
}

// An integer constant's sign picks the preset Carry and the skip; an address's is tested at run time.
TEST_F(Compare16SignedActions, Constants) {
  struct {
    int32_t k;
    const char *set, *skip_right, *skip_left;
  } signs[] = {{0, "bcf", "OC_BN", "OC_BC"},        {0x7FFF, "bcf", "OC_BN", "OC_BC"},
               {0x8000, "bsf", "OC_BNN", "OC_BNC"}, {0xFFFF, "bsf", "OC_BNN", "OC_BNC"},
               {-1, "bsf", "OC_BNN", "OC_BNC"},     {0x1234, "bcf", "OC_BN", "OC_BC"}};
  for (auto &c : signs) {
    SCOPED_TRACE(c.k);
    kconst = c.k;
    const std::string lo = "movlw " + std::to_string(c.k & 0xff), hi = "movlw " + std::to_string((c.k >> 8) & 0xff);
    const std::string sub = "sublw " + std::to_string(c.k & 0xff);
    const std::string set = std::string(c.set) + " STATUS, 0, 0; ";
    // v < k, then k < v.
    const std::string vk = set + "movf A+; " + c.skip_right + " 5; " + lo + "; subwf A; " + hi + "; subwfb A+";
    const std::string kv = std::string("rlcf B+; ") + c.skip_left + " 5; movf B; " + sub + "; " + hi + "; subfwb B+";
    const std::string vk_gt = set + "movf B+; " + c.skip_right + " 5; " + lo + "; subwf B; " + hi + "; subwfb B+";
    const std::string kv_gt = std::string("rlcf A+; ") + c.skip_left + " 5; movf A; " + sub + "; " + hi + "; subfwb A+";
    check_rules({
        two(1718, "AK", vk, "10"), two(1719, "VK", "movlb high( v + 3 ); " + vk, "10"), two(1768, "SK", vk, "10"),
        two(1720, "KA", kv), two(1721, "KV", "movlb high( v + 3 ); " + kv), two(1769, "KS", kv),
        two(1837, "KA", vk_gt), two(1838, "KV", "movlb high( v + 3 ); " + vk_gt), two(1853, "KS", vk_gt),
        two(1835, "AK", kv_gt, "10"), two(1836, "VK", "movlb high( v + 3 ); " + kv_gt, "10"), two(1852, "SK", kv_gt, "10"),
    });
  }
  const std::string lo = "movlw v + 2", hi = "movlw high( v + 2 )";
  check_rules({
      two(1768, "SR", hi + "; rlcf WREG, 0, 0; " + hi + "; xorwf A+; OC_BN 5; " + lo + "; subwf A; " + hi + "; subwfb A+", "10"),
      two(1769, "RS", "rlcf B+; " + hi + "; xorwf B+; OC_BN 5; movf B; sublw v + 2; " + hi + "; subfwb B+"),
      two(1853, "RS", hi + "; rlcf WREG, 0, 0; " + hi + "; xorwf B+; OC_BN 5; " + lo + "; subwf B; " + hi + "; subwfb B+"),
      two(1852, "SR", "rlcf A+; " + hi + "; xorwf A+; OC_BN 5; movf A; sublw v + 2; " + hi + "; subfwb A+", "10"),
  });
}

// Against 0: the sign alone, after the check of the literal.
TEST_F(Compare16SignedActions, AgainstZero) {
  const struct { int rule, side; char k; std::string seq; } rows[] = {
      {1722, 1, 'V', "movlb high( v + 3 )\nrlcf v + 4, 0, 1\n"},
      {1770, 1, 'S', "rlcf 2, 0, 0\n"},
      {1886, 0, 'S', "rlcf 2, 0, 0\n"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.rule);
    const attrib_t z = run_rule(r.rule, leaf_node(r.side, 0), stale(), {record(r.k, 0)});
    EXPECT_EQ(listing(z.ilist), "OC_LABEL: k0\n" + r.seq);
    free_list(z.ilist);
    EXPECT_DEATH(run_rule(r.rule, leaf_node(r.side, 5), stale(), {record(r.k, 0)}), kDeath);
  }
}

// A floating constant stops the rule before any code is built.
TEST_F(Compare16SignedActions, FloatConstantsStop) {
  for (int rule : {1718, 1719, 1768, 1835, 1836, 1852}) {
    SCOPED_TRACE(rule);
    EXPECT_DEATH(run_rule(rule, node, stale(), {record('S', 0), record('X', 1)}), kDeath);
  }
  for (int rule : {1720, 1721, 1769, 1837, 1838, 1853}) {
    SCOPED_TRACE(rule);
    EXPECT_DEATH(run_rule(rule, node, stale(), {record('X', 0), record('S', 1)}), kDeath);
  }
}

}  // namespace
