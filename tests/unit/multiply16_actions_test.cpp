// 16-bit products and quotients done in line: each rule's action on hand-filled records
// compared as listing text, and a few trees reduced through the real tables.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "action_util.h"
#include "codegen/genvzk-16.h"
#include "codegen/genvzk.h"
#include "frontend/const.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kX = "OC_LABEL: x\n";

class Multiply16Actions : public VariablesTest {
 protected:
  // The node of a rule with the constant c on the right of op.
  static pcodell_t *by(int op, int c) { return N(op, N(I_NOP), K(I_CNST16, CONST_S16, static_cast<uint16_t>(c))); }
  pcodell_t *times(int op, int c) { return tree(by(op, c)); }
  // The I_C16TO8 over a quotient by c.
  pcodell_t *low_of_quotient(int op, int c) { return tree(N(I_C16TO8, by(op, c))); }

  // A rule with one operand whose code is the marker "x", into the destination r.
  RuleCase one(const char *what, int rule, attrib_t operand, attrib_t r, const std::string &expected,
               pcodell_t *p = nullptr) {
    return {what, rule,
            [=] {
              attrib_t x = operand;
              x.ilist = marker("x");
              return run_rule(rule, p != nullptr ? p : node, r, {x});
            },
            kX + expected};
  }
  // The listing of an emit routine's list, freed.
  static std::string routine(ocode_t *list) {
    const std::string text = listing(list);
    free_list(list);
    return text;
  }
};

// Runs the byte sequences on a model of the instructions they use (CLRF, RLCF, RRCF, ANDLW,
// MOVWF; BANKSEL and markers skipped) over bytes named as listed, W being "WREG" and c the carry.
// False on any other line.
bool run_bytes(const std::string &text, std::map<std::string, int> &m, int c) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t sp = line.find(' ');
    const std::string inst = line.substr(0, sp), args = line.substr(sp + 1);
    const std::string f = args.substr(0, args.find(','));
    const bool to_w = args.find(", 0, ") != std::string::npos;
    if (inst == "OC_LABEL:" || inst == "movlb") continue;
    if (inst == "clrf") {
      m[f] = 0;
    } else if (inst == "movwf") {
      m[f] = m["WREG"];
    } else if (inst == "andlw") {
      m["WREG"] &= std::stoi(args);
    } else if (inst == "rlcf" || inst == "rrcf") {
      const int v = m[f];
      const int t = inst == "rlcf" ? (v << 1 | c) & 0xFF : (v >> 1 | c << 7);
      c = inst == "rlcf" ? v >> 7 : v & 1;
      m[to_w ? "WREG" : f] = t;
    } else {
      return false;
    }
  }
  return true;
}

TEST_F(Multiply16Actions, EveryRuleHasItsAction) {
  for (int rule = 1170; rule <= 1200; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
}

// Two banked words: both lists, then the bank of x for the routine's first MULWF; a square into
// its own operand too.
TEST_F(Multiply16Actions, ProductOfTwoWords) {
  struct {
    const char *what;
    attrib_t x, y, r;
  } cases[] = {
      {"into a third word", at(v, 0), at(v, 2), at(v, 4)},
      {"a square into its operand", at(v, 2), at(v, 2), at(v, 2)},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    attrib_t x = c.x, y = c.y;
    x.ilist = marker("x");
    y.ilist = marker("y");
    const attrib_t r = run_rule(1170, node, c.r, {x, y});
    EXPECT_EQ(listing(r.ilist), kX + "OC_LABEL: y\nmovlb high( " + (c.x.offset ? "v + 2" : "v") + " )\n" +
                                    routine(ovzkMul16(v, c.r.offset, 1, v, c.x.offset, v, c.y.offset, kLine, kFile)));
    free_list(r.ilist);
  }
}

// Any constant in place on the destination: the constant's list, the operand's, then the routine
// with the low 16 bits of the constant and the destination's banked flag.
TEST_F(Multiply16Actions, AnyConstantInPlace) {
  struct {
    int rule;
    sym_t *r;
    int dbanked;
  } cases[] = {{1173, v, 1}, {1186, v, 1}, {1180, a, 0}, {1187, a, 0}};
  for (auto &c : cases)
    for (int k : {3, -3, 0x0101, 0}) {
      SCOPED_TRACE(std::to_string(c.rule) + " by " + std::to_string(k));
      attrib_t x = code(marker("x")), kc = code(marker("k"));
      kc.ivalue = k | 0x10000;  // only the low 16 bits count
      const attrib_t r = run_rule(c.rule, node, at(c.r, 4), {x, kc});
      EXPECT_EQ(listing(r.ilist),
                "OC_LABEL: k\n" + kX + routine(ovzkMUL16A_Iconst(c.r, 4, c.dbanked, k, kLine, kFile)));
      free_list(r.ilist);
    }
}

TEST_F(Multiply16Actions, NegationShiftsAndBytes) {
  const std::string neg_v = "negf v + 4, 1\ncomf v + 5, 1, 1\nmovlw 0\naddwfc v + 5, 1, 1\n";
  const std::string neg_a = "negf a + 4, 0\ncomf a + 5, 1, 0\nmovlw 0\naddwfc a + 5, 1, 0\n";
  const std::string bank = "movlb high( v + 4 )\n";
  const std::string shl_v = "bcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\n";
  const std::string shl_a = "bcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\n";
  const std::string dbl_v = "clrf v + 5, 1\nrlcf WREG, 0, 0\nandlw 254\nrlcf v + 5, 1, 1\nmovwf v + 4, 1\n";
  const std::string dbl_a = "clrf a + 5, 0\nrlcf WREG, 0, 0\nandlw 254\nrlcf a + 5, 1, 0\nmovwf a + 4, 0\n";
  const std::string half_v = "clrf v + 5, 1\nrrcf WREG, 0, 0\nandlw 127\nmovwf v + 4, 1\n";
  const std::string half_a = "clrf a + 5, 0\nrrcf WREG, 0, 0\nandlw 127\nmovwf a + 4, 0\n";
  const attrib_t rv = at(v, 4), ra = at(a, 4), w = code(nullptr), k = in_slot(5);
  check_rules({
      // The slot is copied before the bank is selected: MOVSF reaches any address.
      one("-1 from a slot", 1171, k, ra, "movsf 5\nword2 a + 4\nmovsf 6\nword2 a + 5\n" + neg_a),
      one("-1 from a slot, banked", 1172, k, rv, "movsf 5\nword2 v + 4\nmovsf 6\nword2 v + 5\n" + bank + neg_v),
      one("-1 in place, banked", 1174, rv, rv, bank + neg_v),
      one("-1 in place", 1175, ra, ra, neg_a),
      one("2, banked", 1176, rv, rv, bank + shl_v),
      one("2", 1177, ra, ra, shl_a),
      one("4, banked: one BANKSEL", 1178, rv, rv, bank + shl_v + shl_v),
      one("4", 1179, ra, ra, shl_a + shl_a),
      one("byte in W doubled, banked", 1181, w, rv, bank + dbl_v),
      one("slot byte doubled", 1182, k, ra,
          "clrf a + 5, 0\nrlcf 5, 0, 0\nandlw 254\nmovwf a + 4, 0\nrlcf a + 5, 1, 0\n"),
      one("byte behind FSR0 doubled", 1183, w, ra,
          "rlcf INDF0, 0, 0\nclrf a + 5, 0\nandlw 254\nrlcf a + 5, 1, 0\nmovwf a + 4, 0\n"),
      one("byte in W doubled", 1184, w, ra, dbl_a),
      one("unsigned, banked", 1188, w, rv, bank + dbl_v),
      one("unsigned", 1189, w, ra, dbl_a),
      one("byte in W halved, banked", 1191, w, rv, bank + half_v),
      one("byte in W halved", 1192, w, ra, half_a),
      one("unsigned, banked", 1196, w, rv, bank + half_v),
      one("unsigned", 1197, w, ra, half_a),
      one("byte times 255 into PROD", 1185, w, stale(), "mullw 255\n", times(I_MUL16S, 255)),
      one("unsigned", 1190, w, stale(), "mullw 0\n", times(I_MUL16U, 0)),
  });
  // Only a constant below 256 gives an exact byte product.
  EXPECT_DEATH(run_rule(1185, times(I_MUL16S, 256), stale(), {w}), kDeath);
}

// A zero-extended byte doubled or halved, from W, a slot or FSR0, gives the same word whatever
// the carry was before.
TEST_F(Multiply16Actions, BytesDoubledAndHalvedWhateverTheCarry) {
  struct {
    int rule;
    const char *byte;  // where the byte is
    bool banked, doubled;
  } cases[] = {
      {1181, "WREG", true, true},   {1182, "5", false, true},     {1183, "INDF0", false, true},
      {1184, "WREG", false, true},  {1188, "WREG", true, true},   {1189, "WREG", false, true},
      {1191, "WREG", true, false},  {1192, "WREG", false, false}, {1196, "WREG", true, false},
      {1197, "WREG", false, false},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r =
        run_rule(c.rule, node, at(c.banked ? v : a, 4), {c.byte[0] == '5' ? in_slot(5) : code(nullptr)});
    const std::string text = listing(r.ilist), low = c.banked ? "v + 4" : "a + 4",
                      high = c.banked ? "v + 5" : "a + 5";
    free_list(r.ilist);
    for (int b : {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x5A})
      for (int carry : {0, 1}) {
        std::map<std::string, int> m{{c.byte, b}, {low, 0x33}, {high, 0x33}};
        ASSERT_TRUE(run_bytes(text, m, carry)) << text;
        const int want = c.doubled ? b * 2 : b / 2;
        EXPECT_EQ(m[low] | m[high] << 8, want) << "byte " << b << ", carry " << carry;
      }
  }
}

// The low byte of a quotient by 256 is the dividend's high byte where it lies: no code, for a
// signed dividend too (its floor).
TEST_F(Multiply16Actions, LowByteOfQuotientBy256) {
  const attrib_t old = stale();
  struct {
    int rule, op;
    attrib_t x;
  } cases[] = {
      {1193, I_DIV16S, at(v, 2)}, {1194, I_DIV16S, at(a, 2)}, {1195, I_DIV16S, in_slot(7)},
      {1198, I_DIV16U, at(v, 2)}, {1199, I_DIV16U, at(a, 2)}, {1200, I_DIV16U, in_slot(95)},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    attrib_t x = c.x;
    x.ilist = marker("x");
    const attrib_t r = run_rule(c.rule, low_of_quotient(c.op, 256), old, {x});
    EXPECT_EQ(listing(r.ilist), kX);
    EXPECT_EQ(r.sym, c.x.sym != nullptr ? c.x.sym : old.sym);
    EXPECT_EQ(r.offset, c.x.offset + 1);
    free_list(r.ilist);
    EXPECT_DEATH(run_rule(c.rule, low_of_quotient(c.op, 128), old, {c.x}), kDeath);
  }
}

// Whole trees: the rule the labeller picks for the constant, and the code.
TEST_F(Multiply16Actions, Trees) {
  auto word = [&](sym_t *s) { return N(I_IND16RAM16, id(I_IDRAM16, s)); };
  const attrib_t r = reduce(N(I_MUL16S, word(v), K(I_CNST16, CONST_S16, 4)), NT_rv16ram16, at(v, 4));
  EXPECT_EQ(listed(r.ilist),
            "movff v\nword2 v + 4\nmovff v + 1\nword2 v + 5\nmovlb high( v + 4 )\n"
            "bcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\n"
            "bcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\n");
  pcodell_t *q = N(I_C16TO8, N(I_DIV16S, word(v), K(I_CNST16, CONST_S16, 256)));
  const attrib_t b = reduce(q, NT_v8ram16);
  EXPECT_EQ(chosen(q, NT_v8ram16), 1193);
  EXPECT_EQ(b.sym, v);
  EXPECT_EQ(b.offset, 1);
}

}  // namespace
