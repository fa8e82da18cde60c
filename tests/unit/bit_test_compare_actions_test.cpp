// The byte and word comparisons of the non-extended program, run through its action tables:
// signed comparisons that decide on the signs by a bit test of W or of the operand, unsigned and
// equality comparisons with frame slots (INDF2, PLUSW2 after MOVLW of the offset, the walk up and
// back to a word's high byte), the unsigned word comparisons that subtract from a literal in W,
// and the and-tests of words in frame slots. Every branch distance counts instruction words, a
// BANKSEL one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_util.h"
#include "frontend/const.h"

namespace {

using namespace action_test;

// The expected listings share one convention: subwf computes file minus W, subfwb computes W minus
// file, and a clear carry afterwards means a borrow, so "less than". Equality and mask tests are
// read from the zero flag instead.
class BitTestCompares : public NonextendedVariablesTest {
 protected:

  // A record with its code shown as the marker "k<i>".
  attrib_t rec(attrib_t r, int i) {
    // The record is a by-value copy, so constants such as s0 can be used in several cases without
    // keeping a marker.
    r.ilist = marker(i == 0 ? "k0" : "k1");
    return r;
  }
  RuleCase two(const char *what, int rule, attrib_t x, attrib_t y, const std::string &seq,
               const char *order = "k0k1") {
    std::string joined;
    // The order string is read two characters at a time, so its length must be even; "k1k0" yields
    // the label k1, then the label k0.
    for (const char *c = order; *c != '\0'; c += 2) joined += std::string("OC_LABEL: ") + c[0] + c[1] + "\n";
    // Operands are captured by copy and marked inside the lambda, so the marker lists are built
    // when the case runs, not when the table is.
    return {what, rule, [=] { return run_rule(rule, node, {}, {rec(x, 0), rec(y, 1)}); }, joined + seq};
  }
  RuleCase one(const char *what, int rule, pcodell_t *p, attrib_t x, const std::string &seq) {
    return {what, rule, [=] { return run_rule(rule, p, {}, {rec(x, 0)}); }, "OC_LABEL: k0\n" + seq};
  }
  // A record without a symbol stands for the operand that is already in W.
  static attrib_t w() { return at(nullptr, 0); }
  // I_NOP takes the place of the compared byte; the literal goes on the side that the rule under
  // test expects.
  pcodell_t *with_byte(bool left, uint32_t k) {
    pcodell_t *c = K(I_CNST8, CONST_U8, k);
    return tree(left ? N(I_EQ8, c, N(I_NOP)) : N(I_EQ8, N(I_NOP), c));
  }
  // I_TST16 over I_cop16 with the mask on the given side.
  pcodell_t *and_test(bool mask_left, uint32_t mask) {
    pcodell_t *m = K(I_CNST16, CONST_U16, mask);
    pcodell_t *op = mask_left ? N(I_cop16, m, N(I_NOP)) : N(I_cop16, N(I_NOP), m);
    // The node kind does not say which operation this is; the operator is a separate field and has
    // to be set by hand.
    op->data.expr.cop = B_AND;
    return tree(N(I_TST16, op));
  }
};

TEST_F(BitTestCompares, SignedBytesWithW) {
  const attrib_t A = at(a, 1), V = at(v, 3);
  // With a = -1 and W = 1 the xor sets bit 7, so the rotate runs and moves W's sign, 0, into
  // carry: a borrow, hence less. With equal signs the skip lands on the movf and the unsigned a -
  // W decides. INDF1 keeps W because the xor overwrites it.
  const std::string lt = "movwf INDF1, 0\nxorwf a + 1, 0, 0\nOC_BTFBC WREG+0, 7, 0 --> 3\nrlcf INDF1, 0, 0\nOC_BRANCH 3\n"
                         "movf INDF1, 0, 0\nsubwf a + 1, 0, 0\n";
  // Greater-than is tested as W < a, so the sign moved into carry is a's. The bsf adds a third
  // instruction to the subtraction, which is why that branch is 4 and not 3.
  check_rules({
      two("a < W", 1675, A, w(), lt),
      two("banked a < W", 1676, V, w(),
          "movlb high( v + 3 )\nmovwf INDF1, 0\nxorwf v + 3, 0, 1\nOC_BTFBC WREG+0, 7, 0 --> 3\nrlcf INDF1, 0, 0\nOC_BRANCH 3\n"
          "movf INDF1, 0, 0\nsubwf v + 3, 0, 1\n"),
      two("a > W: W - a with no borrow in", 1682, A, w(),
          "movwf INDF1, 0\nxorwf a + 1, 0, 0\nOC_BTFBC WREG+0, 7, 0 --> 3\nrlcf a + 1, 0, 0\nOC_BRANCH 4\n"
          "movf INDF1, 0, 0\nbsf STATUS, 0, 0\nsubfwb a + 1, 0, 0\n"),
      two("banked a > W", 1683, V, w(),
          "movlb high( v + 3 )\nmovwf INDF1, 0\nxorwf v + 3, 0, 1\nOC_BTFBC WREG+0, 7, 0 --> 3\nrlcf v + 3, 0, 1\nOC_BRANCH 4\n"
          "movf INDF1, 0, 0\nbsf STATUS, 0, 0\nsubfwb v + 3, 0, 1\n"),
  });
}

TEST_F(BitTestCompares, UnsignedAndEqualBytesInSlots) {
  const attrib_t s0 = in_slot(0), s5 = in_slot(5), sm2 = in_slot(-2);
  // PLUSW2 takes its index from W, so a compared value in W must first move to PRODL. The index is
  // a signed byte: offset -2 is loaded as 254. Equality may subtract in either direction, since
  // the zero flag is the same.
  check_rules({
      two("slot 0 < W", 1680, s0, w(), "subwf INDF2, 0, 0\n"),
      two("slot 5 < W: W waits in PRODL", 1681, s5, w(),
          "movwf PRODL, 0\nmovlw 5\nmovff PLUSW2\nword2 PRODL + 1\nmovf PRODL, 0, 0\nsubwf PRODL + 1, 0, 0\n"),
      two("a parameter < W", 1681, sm2, w(),
          "movwf PRODL, 0\nmovlw 254\nmovff PLUSW2\nword2 PRODL + 1\nmovf PRODL, 0, 0\nsubwf PRODL + 1, 0, 0\n"),
      two("slot 0 > W", 1686, s0, w(), "bsf STATUS, 0, 0\nsubfwb INDF2, 0, 0\n"),
      two("slot 0 == W", 1690, s0, w(), "subwf INDF2, 0, 0\n"),
      two("slot 1 == W", 1691, in_slot(1), w(), "movwf PRODL, 0\nmovlw 1\nmovf PLUSW2, 0, 0\nsubwf PRODL, 0, 0\n"),
      one("slot 5 == 1", 1695, with_byte(false, 1), s5, "movlw 5\ndecf PLUSW2, 0, 0\n"),
      one("1 == a parameter", 1696, with_byte(true, 1), in_slot(-1), "movlw 255\ndecf PLUSW2, 0, 0\n"),
      one("slot 0 == 1", 1697, with_byte(false, 1), s0, "decf INDF2, 0, 0\n"),
      one("1 == slot 0", 1698, with_byte(true, 1), s0, "decf INDF2, 0, 0\n"),
  });
}

// A decrement gives zero just for a byte of 1, so a rule that accepted 2 or 0xFF would compare
// with the wrong value; it has to abort instead.
TEST_F(BitTestCompares, OnlyTheLiteralOneIsTestedByDecrement) {
  EXPECT_DEATH(run_rule(1697, with_byte(false, 2), {}, {in_slot(0)}), kDeath);
  EXPECT_DEATH(run_rule(1696, with_byte(true, 0xFF), {}, {in_slot(3)}), kDeath);
}

TEST_F(BitTestCompares, UnsignedWordsSubtractFromTheLiteral) {
  const attrib_t k = gconst(INT_CONST, 0x1234), A = at(a, 2), V = at(v, 4);
  // 0x1234 splits into 52 (0x34) and 18 (0x12). The bsf starts the low subtraction without a
  // borrow, and movlw leaves carry alone, so the low byte's borrow reaches the high byte. A final
  // borrow means k < a.
  const std::string seq = "movlw 52\nbsf STATUS, 0, 0\nsubfwb a + 2, 0, 0\nmovlw 18\nsubfwb a + 3, 0, 0\n";
  check_rules({
      two("k < a", 1721, k, A, seq),
      two("banked: BANKSEL first", 1722, k, V,
          "movlb high( v + 4 )\nmovlw 52\nbsf STATUS, 0, 0\nsubfwb v + 4, 0, 1\nmovlw 18\nsubfwb v + 5, 0, 1\n"),
      two("a > k: the constant's code first", 1741, A, k, seq, "k1k0"),
      two("banked a > 0xFFFF", 1742, V, gconst(INT_CONST, 0xFFFF),
          "movlb high( v + 4 )\nmovlw 255\nbsf STATUS, 0, 0\nsubfwb v + 4, 0, 1\nmovlw 255\nsubfwb v + 5, 0, 1\n",
          "k1k0"),
  });
}

TEST_F(BitTestCompares, SignedWords) {
  const attrib_t A = at(a, 2), B = at(a, 4), V = at(v, 0), U = at(v, 6);
  // x < y, each operand given as its low and high byte: the sign test on the high bytes, then
  // the borrow of x - y.
  auto seq = [](const std::string &xl, const std::string &xh, const std::string &yl, const std::string &yh) {
    // The signs sit in the high bytes, so those are xored first. If they differ, carry takes y's
    // sign and the branch of 5 passes the four instructions of the subtraction. The movf between
    // subwf and subwfb does not touch carry.
    return "movf " + xh + "\nxorwf " + yh + "\nOC_BTFBC WREG+0, 7, 0 --> 3\nrlcf " + yh + "\nOC_BRANCH 5\nmovf " +
           yl + "\nsubwf " + xl + "\nmovf " + yh + "\nsubwfb " + xh + "\n";
  };
  const std::string a2 = "a + 2, 0, 0", a3 = "a + 3, 0, 0", a4 = "a + 4, 0, 0", a5 = "a + 5, 0, 0";
  const std::string v0 = "v, 0, 1", v1 = "v + 1, 0, 1";
  // Greater-than swaps the operands passed to seq. With two banked operands three bank selections
  // fall inside the subtraction, so the branch over it grows from 5 to 8.
  check_rules({
      two("a < b", 1727, A, B, seq(a2, a3, a4, a5)),
      two("banked a < b: one BANKSEL", 1728, V, B, "movlb high( v )\n" + seq(v0, v1, a4, a5)),
      two("a < banked b", 1730, A, V, "movlb high( v )\n" + seq(a2, a3, v0, v1)),
      two("a > b is b < a", 1750, A, B, seq(a4, a5, a2, a3)),
      two("banked a > b", 1751, V, B, "movlb high( v )\n" + seq(a4, a5, v0, v1)),
      two("a > banked b", 1752, A, V, "movlb high( v )\n" + seq(v0, v1, a2, a3)),
      two("two banked: a BANKSEL wherever the operand changes", 1731, V, U,
          "movlb high( v )\nmovf v + 1, 0, 1\nmovlb high( v + 6 )\nxorwf v + 7, 0, 1\nOC_BTFBC WREG+0, 7, 0 --> 3\nrlcf v + 7, 0, 1\n"
          "OC_BRANCH 8\nmovf v + 6, 0, 1\nmovlb high( v )\nsubwf v, 0, 1\nmovlb high( v + 6 )\nmovf v + 7, 0, 1\nmovlb high( v )\n"
          "subwfb v + 1, 0, 1\n"),
      two("two banked, a > b", 1753, V, U,
          "movlb high( v + 6 )\nmovf v + 7, 0, 1\nmovlb high( v )\nxorwf v + 1, 0, 1\nOC_BTFBC WREG+0, 7, 0 --> 3\nrlcf v + 1, 0, 1\n"
          "OC_BRANCH 8\nmovf v, 0, 1\nmovlb high( v + 6 )\nsubwf v + 6, 0, 1\nmovlb high( v )\nmovf v + 1, 0, 1\nmovlb high( v + 6 )\n"
          "subwfb v + 7, 0, 1\n"),
  });
}

// W is the low byte of a word whose high byte is 0, so a negative a is less at once: bcf reports
// the borrow and the branch of 4 skips the subtraction. Against zero, the sign bit (mask 128 on
// the high byte) is the whole answer.
TEST_F(BitTestCompares, SignedWordAgainstWAndZero) {
  pcodell_t *zero = tree(N(I_LT16S, N(I_NOP), K(I_CNST16, CONST_U16, 0)));
  check_rules({
      two("banked a < 0:W", 1729, at(v, 2), w(),
          "movlb high( v + 2 )\nOC_BTFBC v+3, 7, 1 --> 3\nbcf STATUS, 0, 0\nOC_BRANCH 4\nsubwf v + 2, 0, 1\nmovlw 0\n"
          "subwfb v + 3, 0, 1\n"),
      one("banked a < 0", 1736, zero, at(v, 2), "movlb high( v + 2 )\nmovlw 128\nandwf v + 3, 0, 1\n"),
  });
  // The sign bit alone cannot decide a < 1, because 0 is also below 1, so the rule must reject
  // this literal.
  pcodell_t *one = tree(N(I_LT16S, N(I_NOP), K(I_CNST16, CONST_U16, 1)));
  EXPECT_DEATH(run_rule(1736, one, {}, {at(v, 2)}), kDeath);
}

TEST_F(BitTestCompares, WordEqualityWithSlots) {
  const attrib_t s0 = in_slot(0), s4 = in_slot(4), A = at(a, 2);
  // POSTINC2 with destination 1 writes the low byte back to itself, keeps W and steps FSR2 to the
  // high byte; POSTDEC2 reads that byte and steps back. The branch skips both or neither, so FSR2
  // ends unchanged. For the word at -1 the high byte is at offset 0, so INDF2 saves a movlw and
  // the branch drops from 5 to 4.
  check_rules({
      two("slot 0 == a: the high byte by the walk", 1762, s0, A,
          "movf a + 2, 0, 0\nxorwf INDF2, 0, 0\nOC_BNZ 4\nmovf a + 3, 0, 0\nmovf POSTINC2, 1, 0\n"
          "xorwf POSTDEC2, 0, 0\n"),
      two("a == slot 4", 1763, A, s4,
          "movlw 4\nmovf PLUSW2, 0, 0\nxorwf a + 2, 0, 0\nOC_BNZ 4\nmovlw 5\nmovf PLUSW2, 0, 0\n"
          "xorwf a + 3, 0, 0\n"),
      two("slot 0 == slot 4", 1764, s0, s4,
          "movlw 4\nmovf PLUSW2, 0, 0\nxorwf INDF2, 0, 0\nOC_BNZ 5\nmovlw 5\nmovf PLUSW2, 0, 0\n"
          "movf POSTINC2, 1, 0\nxorwf POSTDEC2, 0, 0\n"),
      two("slot 0 == a parameter's word at -1: its high byte at FSR2", 1764, s0, in_slot(-1),
          "movlw 255\nmovf PLUSW2, 0, 0\nxorwf INDF2, 0, 0\nOC_BNZ 4\nmovf INDF2, 0, 0\n"
          "movf POSTINC2, 1, 0\nxorwf POSTDEC2, 0, 0\n"),
      two("a == slot 0: kid 1's code first", 1765, A, s0,
          "movf INDF2, 0, 0\nxorwf a + 2, 0, 0\nOC_BNZ 4\nmovf POSTINC2, 1, 0\nmovf POSTDEC2, 0, 0\n"
          "xorwf a + 3, 0, 0\n",
          "k1k0"),
  });
}

TEST_F(BitTestCompares, WordsInSlotsAndedWithAMask) {
  const attrib_t s0 = in_slot(0), s6 = in_slot(6);
  // Each mask has bits in one byte, so one byte is read and the mask is reduced to it: 0x8000 on
  // slot 6 reads offset 7 and ands with 128.
  check_rules({
      one("slot 0 & 0x0080", 1783, and_test(false, 0x0080), s0, "movf INDF2, 0, 0\nandlw 128\n"),
      one("slot 0 & 0x0300: the high byte only", 1784, and_test(false, 0x0300), s0,
          "movlw 1\nmovf PLUSW2, 0, 0\nandlw 3\n"),
      one("slot 6 & 0x00FF", 1785, and_test(false, 0x00FF), s6, "movlw 6\nmovf PLUSW2, 0, 0\nandlw 255\n"),
      one("slot 6 & 0x8000", 1786, and_test(false, 0x8000), s6, "movlw 7\nmovf PLUSW2, 0, 0\nandlw 128\n"),
      one("0x0001 & slot 0", 1795, and_test(true, 0x0001), s0, "movf INDF2, 0, 0\nandlw 1\n"),
      one("0xFF00 & slot 0", 1796, and_test(true, 0xFF00), s0, "movlw 1\nmovf PLUSW2, 0, 0\nandlw 255\n"),
      one("0x0040 & a parameter", 1797, and_test(true, 0x0040), in_slot(-2),
          "movlw 254\nmovf PLUSW2, 0, 0\nandlw 64\n"),
      one("0x0100 & a parameter", 1798, and_test(true, 0x0100), in_slot(-2),
          "movlw 255\nmovf PLUSW2, 0, 0\nandlw 1\n"),
  });
}

}  // namespace
