// 24- and 32-bit add, and, or, exclusive or and subtraction on memory operands and with
// constants, the products by -1 and 256 and the quotient by 256: each rule's action on
// hand-filled records compared as listing text.
//
// Locations: x, y, r banked, a, b, c in the access bank, four bytes each. Operand 1's code is
// the marker "x", operand 2's "y".
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "action_util.h"
#include "codegen/genvzk-24.h"
#include "codegen/genvzk.h"
#include "selector/brg.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kXY = "OC_LABEL: x\nOC_LABEL: y\n";
const std::string kYX = "OC_LABEL: y\nOC_LABEL: x\n";
const std::string kX = "OC_LABEL: x\n";

// "f + i", or "f" for byte 0.
std::string B(const std::string &f, int i) { return i == 0 ? f : f + " + " + std::to_string(i); }
std::string sel(const std::string &f) { return "movlb high( " + f + " )\n"; }
// A byte instruction with its destination on a banked (bk) or access-bank (ac) byte.
std::string bk(const std::string &op, const std::string &f, int d) {
  return op + " " + f + ", " + std::to_string(d) + ", 1\n";
}
std::string ac(const std::string &op, const std::string &f, int d) {
  return op + " " + f + ", " + std::to_string(d) + ", 0\n";
}
std::string st_bk(const std::string &f) { return "movwf " + f + ", 1\n"; }
std::string st_ac(const std::string &f) { return "movwf " + f + ", 0\n"; }
std::string movff(const std::string &s, const std::string &d) { return "movff " + s + "\nword2 " + d + "\n"; }
const std::string kRd = "tblrdpostinc\n";

class Arith32Actions : public ActionTest {
 protected:
  sym_t *x = nullptr, *y = nullptr, *r = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;

  void SetUp() override {
    ActionTest::SetUp();
    if (skipped) return;
    x = variable("x", 4);
    y = variable("y", 4);
    r = variable("r", 4);
    a = near_variable("a", 4);
    b = near_variable("b", 4);
    c = near_variable("c", 4);
  }
  pcodell_t *op_node(int op, int cop) {
    pcodell_t *p = N(op);
    p->data.expr.cop = cop;
    return tree(p);
  }
  // Two operand records under an operator node with the sub-operator cop.
  RuleCase run2(const char *what, int rule, int cop, attrib_t k1, attrib_t k2, attrib_t dest,
                const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t d = stale(), s = k1, t = k2;
              d.sym = dest.sym;
              d.offset = dest.offset;
              s.ilist = marker("x");
              t.ilist = marker("y");
              return run_rule(rule, op_node(I_cop32, cop), d, {s, t});
            },
            expected};
  }
  // One operand record.
  RuleCase run1(const char *what, int rule, pcodell_t *p, attrib_t k1, attrib_t dest, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t d = stale(), s = k1;
              d.sym = dest.sym;
              d.offset = dest.offset;
              s.ilist = marker("x");
              return run_rule(rule, p, d, {s});
            },
            expected};
  }
  static attrib_t konst(int32_t value) {
    attrib_t k{};
    k.ivalue = value;
    return k;
  }
};

// Template C: byte i of x loaded, byte i of y combined, stored into r; each banked access
// selects the very byte it names.
TEST_F(Arith32Actions, CommutativeOperators) {
  std::string add3, xor3, add4, and4;
  for (int i = 0; i < 4; ++i) {
    const std::string X = B("x", i), Y = B("y", i), R = B("r", i);
    const std::string step = sel(X) + bk("movf", X, 0) + sel(Y) + bk(i == 0 ? "addwf" : "addwfc", Y, 0) + sel(R) +
                             st_bk(R);
    if (i < 3) add3 += step;
    add4 += step;
    if (i < 3) xor3 += sel(X) + bk("movf", X, 0) + sel(Y) + bk("xorwf", Y, 0) + sel(R) + st_bk(R);
    and4 += ac("movf", B("a", i), 0) + ac("andwf", B("b", i), 0) + st_ac(B("c", i));
  }
  check_rules({
      run2("24-bit add, all banked", 1268, B_ADD, at(x, 0), at(y, 0), at(r, 0), kXY + add3),
      run2("24-bit xor, all banked", 1268, B_XOR, at(x, 0), at(y, 0), at(r, 0), kXY + xor3),
      run2("32-bit add, all banked", 1350, B_ADD, at(x, 0), at(y, 0), at(r, 0), kXY + add4),
      run2("32-bit and, access", 1343, B_AND, at(a, 0), at(b, 0), at(c, 0), kXY + and4),
  });
}

// Every member of templates C and S, read off its rule text: the byte count from the operator,
// banked flags from the classes, a pointer operand by its marker; an operand read through a
// pointer or a special register has its list joined last.
TEST_F(Arith32Actions, MemberTableOfTheByteLoops) {
  int members = 0;
  for (int rule = 1261; rule <= 1416; ++rule) {
    const std::string text = _string[rule] != nullptr ? _string[rule] : "";
    const size_t open = text.find('('), comma = text.find(','), close = text.find(')');
    const bool cop = text.find("I_cop") != std::string::npos, sub = text.find("I_SUB") != std::string::npos;
    if (!(cop || sub) || text.find("icnst") != std::string::npos || text.find("tmp32") != std::string::npos ||
        text.find("I_C32TO8") != std::string::npos)
      continue;
    ++members;
    SCOPED_TRACE(text);
    const int n = text.find("24(") != std::string::npos ? 3 : 4;
    const std::string cls[3] = {text.substr(0, text.find(':')), text.substr(open + 1, comma - open - 1),
                                text.substr(comma + 1, close - comma - 1)};
    auto ends = [](const std::string &c, const char *e) {
      return c.size() >= strlen(e) && c.compare(c.size() - strlen(e), strlen(e), e) == 0;
    };
    sym_t *syms[3] = {r, x, y}, *near_syms[3] = {c, a, b};
    sym_t *loc[3];
    int banked[3];
    attrib_t rec[3];
    for (int i = 0; i < 3; ++i) {
      banked[i] = ends(cls[i], "ram16") ? 1 : 0;
      loc[i] = ends(cls[i], "fsr0")     ? INDF0sym
               : ends(cls[i], "tblptr") ? &TBLPTRDEREFsym
               : banked[i]              ? syms[i]
                                        : near_syms[i];
      rec[i] = at(loc[i] == INDF0sym || loc[i] == &TBLPTRDEREFsym ? nullptr : loc[i], 0);
    }
    const bool x_last = cls[1].compare(0, 3, "s32") == 0 || ends(cls[1], "fsr0") || ends(cls[1], "tblptr");
    const int cop_of = B_OR;
    ocode_t *want = sub ? ovzkSUBLong(n, loc[0], 0, banked[0], loc[1], 0, banked[1], loc[2], 0, banked[2], kLine,
                                      kFile)
                        : ovzkcopLong(cop_of, n, loc[0], 0, banked[0], loc[1], 0, banked[1], loc[2], 0, banked[2],
                                      kLine, kFile);
    const std::string expected = (x_last ? kYX : kXY) + listing(want);
    free_list(want);
    check_rules({run2("member", rule, cop_of, rec[1], rec[2], rec[0], expected)});
  }
  EXPECT_EQ(members, 24 + 24 + 8 + 24 + 32);
}

// An operand read through FSR0 or TBLPTR, or a special register, has its list joined last and
// keeps its place as x or y.
TEST_F(Arith32Actions, PointerOperandsAndJoinOrder) {
  std::string fsr0_or, rom_add, sfr_sub, fsr0_sub;
  for (int i = 0; i < 3; ++i) {
    fsr0_or += ac("movf", "POSTINC0", 0) + ac("iorwf", B("a", i), 0) + st_ac(B("c", i));
    rom_add += kRd + ac("movf", "TABLAT", 0) + sel(B("y", i)) + bk(i == 0 ? "addwf" : "addwfc", B("y", i), 0) +
               sel(B("r", i)) + st_bk(B("r", i));
    fsr0_sub += ac("movf", B("b", i), 0) + ac(i == 0 ? "subwf" : "subwfb", "POSTINC0", 0) + st_ac(B("c", i));
  }
  for (int i = 0; i < 4; ++i)
    sfr_sub += sel(B("y", i)) + bk("movf", B("y", i), 0) + ac(i == 0 ? "subwf" : "subwfb", B("PRODL", i), 0) +
               st_ac(B("c", i));
  check_rules({
      run2("FSR0 first", 1271, B_OR, code(nullptr), at(a, 0), at(c, 0), kYX + fsr0_or),
      run2("program memory first", 1284, B_ADD, code(nullptr), at(y, 0), at(r, 0), kYX + rom_add),
      run2("FSR0 minuend", 1299, B_ADD, code(nullptr), at(b, 0), at(c, 0), kYX + fsr0_sub),
      run2("special register minuend", 1396, B_ADD, at(PRODLsym, 0), at(y, 0), at(c, 0), kYX + sfr_sub),
  });
}

// Template S: the subtrahend into W, subtracted from the minuend, the borrow taken on.
TEST_F(Arith32Actions, Subtraction) {
  std::string access, banked;
  for (int i = 0; i < 4; ++i) {
    access += ac("movf", B("b", i), 0) + ac(i == 0 ? "subwf" : "subwfb", B("a", i), 0) + st_ac(B("c", i));
    if (i < 3)
      banked += sel(B("y", i)) + bk("movf", B("y", i), 0) + ac(i == 0 ? "subwf" : "subwfb", B("a", i), 0) +
                sel(B("r", i)) + st_bk(B("r", i));
  }
  check_rules({
      run2("32 bits, access", 1385, B_ADD, at(a, 0), at(b, 0), at(c, 0), kXY + access),
      run2("24 bits, banked subtrahend and result", 1295, B_ADD, at(a, 0), at(y, 0), at(r, 0), kXY + banked),
  });
}

// A far pointer result is read through TBLPTR: the bytes wait in PRODL:PRODH until the operand's
// last byte is read, for the sum and for the difference alike.
TEST_F(Arith32Actions, FarPointerResult) {
  const attrib_t tblptr = at(TBLPTRLsym, 0);
  const std::string tail = movff("PRODL + 1", "TBLPTRL + 1") + movff("PRODL", "TBLPTRL");
  check_rules({
      run2("sum", 1277, B_ADD, at(a, 0), code(nullptr), tblptr,
           kXY + ac("movf", "a", 0) + kRd + ac("addwf", "TABLAT", 0) + st_ac("PRODL") + ac("movf", "a + 1", 0) + kRd +
               ac("addwfc", "TABLAT", 0) + st_ac("PRODL + 1") + ac("movf", "a + 2", 0) + kRd +
               ac("addwfc", "TABLAT", 0) + st_ac("TBLPTRL + 2") + tail),
      run2("pointer less an offset in program memory", 1305, B_ADD, at(a, 0), code(nullptr), tblptr,
           kXY + kRd + ac("movf", "TABLAT", 0) + ac("subwf", "a", 0) + st_ac("PRODL") + kRd + ac("movf", "TABLAT", 0) +
               ac("subwfb", "a + 1", 0) + st_ac("PRODL + 1") + kRd + ac("movf", "TABLAT", 0) +
               ac("subwfb", "a + 2", 0) + st_ac("TBLPTRL + 2") + tail),
      run2("pointer in program memory less a banked offset", 1308, B_ADD, code(nullptr), at(y, 0), tblptr,
           kYX + sel("y") + bk("movf", "y", 0) + kRd + ac("subwf", "TABLAT", 0) + st_ac("PRODL") + sel("y + 1") +
               bk("movf", "y + 1", 0) + kRd + ac("subwfb", "TABLAT", 0) + st_ac("PRODL + 1") + sel("y + 2") +
               bk("movf", "y + 2", 0) + kRd + ac("subwfb", "TABLAT", 0) + st_ac("TBLPTRL + 2") + tail),
  });
}

// Template A: the temporary combined in place; the result record names it.
TEST_F(Arith32Actions, Temporary) {
  std::string from_bank, from_fsr0;
  for (int i = 0; i < 4; ++i) {
    from_bank += sel(B("y", i)) + bk("movf", B("y", i), 0) + sel("r") + bk(i == 0 ? "addwf" : "addwfc", B("r", i), 1);
    from_fsr0 += ac("movf", "POSTINC0", 0) + sel("r") + bk("xorwf", B("r", i), 1);
  }
  check_rules({
      run2("banked operand", 1352, B_ADD, at(r, 0), at(y, 0), stale(), kXY + from_bank),
      run2("FSR0 operand first", 1353, B_XOR, code(nullptr), at(r, 0), stale(), kYX + from_fsr0),
  });
  for (int rule : {1351, 1353}) {
    SCOPED_TRACE(rule);
    const bool t_first = rule == 1351;
    const attrib_t t = at(r, 0), other = t_first ? at(a, 0) : code(nullptr);
    const attrib_t res = run_rule(rule, op_node(I_cop32, B_AND), stale(), {t_first ? t : other, t_first ? other : t});
    EXPECT_EQ(res.sym, r);
    EXPECT_EQ(res.offset, 0);
    free_list(res.ilist);
  }
}

// Forms K and KS: the constant combined in place into the result (operand 2's list first on
// either side), bytes left unchanged skipped, one instruction where a byte value has one.
TEST_F(Arith32Actions, ConstantsInPlace) {
  const std::string add0 = "movlw 0\n";
  check_rules({
      run2("24-bit + 1, access", 1285, B_ADD, at(c, 0), konst(1), at(c, 0),
           kYX + ac("incf", "c", 1) + add0 + ac("addwfc", "c + 1", 1) + add0 + ac("addwfc", "c + 2", 1)),
      run2("32-bit + 256, banked", 1381, B_ADD, at(r, 0), konst(256), at(r, 0),
           kYX + sel("r") + bk("incf", "r + 1", 1) + add0 + sel("r") + bk("addwfc", "r + 2", 1) + add0 + sel("r") +
               bk("addwfc", "r + 3", 1)),
      run2("+ 0: nothing", 1380, B_ADD, at(c, 0), konst(0), at(c, 0), kYX),
      run2("and 0xFFFF00FF", 1380, B_AND, at(c, 0), konst(static_cast<int32_t>(0xFFFF00FF)), at(c, 0),
           kYX + "clrf c + 1, 0\n"),
      run2("or 0x00800001, constant first", 1382, B_OR, konst(0x00800001), at(c, 0), at(c, 0),
           kYX + "bsf c, 0, 0\nbsf c + 2, 7, 0\n"),
      run2("xor 0xFF0000FF", 1383, B_XOR, konst(static_cast<int32_t>(0xFF0000FF)), at(r, 0), at(r, 0),
           kYX + sel("r") + bk("comf", "r", 1) + sel("r") + bk("comf", "r + 3", 1)),
      run2("and 0xFFFFFFFE", 1380, B_AND, at(c, 0), konst(-2), at(c, 0), kYX + "bcf c, 0, 0\n"),
      run2("24-bit add, byte 3 unused", 1286, B_ADD, at(r, 0), konst(0x7F000203), at(r, 0),
           kYX + "movlw 3\n" + sel("r") + bk("addwf", "r", 1) + "movlw 2\n" + sel("r") + bk("addwfc", "r + 1", 1) +
               add0 + sel("r") + bk("addwfc", "r + 2", 1)),
      run2("24-bit - 1", 1313, B_ADD, at(c, 0), konst(1), at(c, 0),
           kYX + ac("decf", "c", 1) + add0 + ac("subwfb", "c + 1", 1) + add0 + ac("subwfb", "c + 2", 1)),
      run2("24-bit - 512", 1313, B_ADD, at(c, 0), konst(512), at(c, 0),
           kYX + "movlw 2\n" + ac("subwf", "c + 1", 1) + add0 + ac("subwfb", "c + 2", 1)),
      run2("32-bit - 0x80, banked", 1418, B_ADD, at(r, 0), konst(0x80), at(r, 0),
           kYX + "movlw 128\n" + sel("r") + bk("subwf", "r", 1) + add0 + sel("r") + bk("subwfb", "r + 1", 1) + add0 +
               sel("r") + bk("subwfb", "r + 2", 1) + add0 + sel("r") + bk("subwfb", "r + 3", 1)),
  });
}

// Form T: every byte, TBLPTR left on the fourth; one BANKSEL for the four stores.
TEST_F(Arith32Actions, ProgramMemoryWithAConstant) {
  std::string plus0;
  for (int i = 0; i < 4; ++i)
    plus0 += (i < 3 ? kRd : "tblrd\n") + "movlw 0\n" + ac(i == 0 ? "addwf" : "addwfc", "TABLAT", 0) + st_bk(B("r", i));
  check_rules({run2("+ 0", 1384, B_ADD, code(nullptr), konst(0), at(r, 0), kYX + sel("r") + plus0)});
}

// Form L: the low byte of a value and-ed with 0x...FF is the value's low byte.
TEST_F(Arith32Actions, LowByteOfAMask) {
  auto masked = [&](int cop, uint32_t k) {
    pcodell_t *op = N(I_cop32, N(I_NOP), K(I_CNST32, CONST_U32, k));
    op->data.expr.cop = cop;
    return tree(N(I_C32TO8, op));
  };
  check_rules({
      run1("access", 1354, masked(B_AND, 0x12FF), at(a, 1), stale(), kX + ac("movf", "a + 1", 0)),
      run1("banked", 1355, masked(B_AND, 0xFFFFFFFF), at(x, 0), stale(), kX + sel("x") + bk("movf", "x", 0)),
  });
  EXPECT_DEATH(run_rule(1354, masked(B_OR, 0xFF), stale(), {at(a, 0)}), kDeath);
  EXPECT_DEATH(run_rule(1355, masked(B_AND, 0xFE), stale(), {at(x, 0)}), kDeath);
}

// Forms N, M and D: -x, r * 256 in place, x / 256.
TEST_F(Arith32Actions, ProductsAndQuotient) {
  pcodell_t *node = tree(N(I_NOP));
  check_rules({
      run1("x * -1", 1419, node, at(x, 0), at(r, 0),
           kX + movff("x", "r") + movff("x + 1", "r + 1") + movff("x + 2", "r + 2") + movff("x + 3", "r + 3") +
               sel("r") + "negf r, 1\n" + bk("comf", "r + 1", 1) + bk("comf", "r + 2", 1) + bk("comf", "r + 3", 1) +
               "movlw 0\n" + bk("addwfc", "r + 1", 1) + bk("addwfc", "r + 2", 1) + bk("addwfc", "r + 3", 1)),
      run1("r * 256", 1420, node, at(r, 0), at(r, 0),
           kX + movff("r + 2", "r + 3") + movff("r + 1", "r + 2") + movff("r", "r + 1") + sel("r") + "clrf r, 1\n"),
      run1("x / 256, banked", 1421, node, at(x, 0), at(r, 0),
           kX + movff("x + 1", "r") + movff("x + 2", "r + 1") + movff("x + 3", "r + 2") + sel("r + 3") +
               "clrf r + 3, 1\n"),
      run1("a / 256 into itself", 1422, node, at(a, 0), at(a, 0),
           kX + movff("a + 1", "a") + movff("a + 2", "a + 1") + movff("a + 3", "a + 2") + "clrf a + 3, 0\n"),
  });
}

}  // namespace
