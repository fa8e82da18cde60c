// Compound assignment of bit-fields and the selections that reach them: each family's rules on
// hand-filled records compared as listing text, and the words their records pass on.
#include <gtest/gtest.h>

#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kX = "OC_LABEL: x\n";
// The operand's code is expected before the destination's, so the pointer that x sets up is loaded
// last and still holds when the field's byte is read through it.
const std::string kYX = "OC_LABEL: y\nOC_LABEL: x\n";
// EXPECT_DEATH matches this text against what the dying child process writes to stderr.
const char *const kDeath = "Internal compiler error";

// The RuleCase helpers store a lambda that builds the node and runs the rule only when called.
// Each lambda captures the fixture's this pointer, so a case must not outlive the test that made
// it.
class CompoundBitsActions : public VariablesTest {
 protected:
  static attrib_t field(attrib_t r, int pos, int width, bool is_signed) {
    r.bit_pos = pos;
    r.bit_width = width;
    r.bit_signed = is_signed ? 1 : 0;
    return r;
  }
  // Kid 0 (marker "x") leaves the pointer at the field's byte, kid 1 (marker "y") is the operand.
  RuleCase rmw(const char *what, int rule, int cop, int pos, int width, bool is_signed, attrib_t y,
               const std::string &expected) {
    return {what, rule,
            [=] {
              // The node has no kids because the operands reach the rule through the records x and
              // o. It stays I_cop8A even for the subtraction and product rules: there the rule
              // number decides which instruction comes out.
              pcodell_t *p = tree(N(I_cop8A));
              p->data.expr.cop = cop;
              attrib_t x = field(code(marker("x")), pos, width, is_signed), o = y;
              o.ilist = marker("y");
              return run_rule(rule, p, stale(), {x, o});
            },
            kYX + expected};
  }
  pcodell_t *one_node(int cop, int c) {
    // The constant is cut to its low byte. The first kid is only a placeholder, as the destination
    // comes from the record passed to run_rule.
    pcodell_t *p = tree(N(cop < 0 ? I_SUB8A : I_cop8A, N(I_NOP), K(I_CNST8, CONST_U8, c & 0xff)));
    p->data.expr.cop = cop < 0 ? 0 : cop;
    return p;
  }
  // A one-bit field at bit 5 of the kid's byte; cop -1 stands for the subtraction.
  RuleCase one(const char *what, int rule, int cop, int c, attrib_t byte, const std::string &expected) {
    return {what, rule,
            [=] { return run_rule(rule, one_node(cop, c), stale(), {field(byte, 5, 1, false)}); },
            expected};
  }
  // The node is not passed to tree() here, so that a caller can use it as the root or hang it
  // under an indirection first. is_signed is an int to let a test pass a value other than 0 and 1.
  pcodell_t *selection(int op, long offset, int pos, int width, int is_signed) {
    pcodell_t *p = N(op, N(I_NOP));
    p->data.expr.member.offset = offset;
    p->data.expr.member.bit_pos = pos;
    p->data.expr.member.bit_size = width;
    p->data.expr.member.is_signed = is_signed;
    return p;
  }
  // The byte indirection over a selection at member offset k of the structure kid 0 addresses.
  RuleCase through(const char *what, int rule, long k, const std::string &expected) {
    return {what, rule,
            [=] {
              pcodell_t *p = tree(N(I_IND8RAM16, selection(I_BITFRAM16, k, 3, 1, 1)));
              return run_rule(rule, p, stale(), {code(marker("x"))});
            },
            kX + expected};
  }
};

// The read-modify-write: extract, (sign-extend), combine, trim, shift into place, merge, result.
TEST_F(CompoundBitsActions, ReadModifyWrite) {
  // A 3-bit field at bit 2 of the byte d: to bit 0 of W, and from PRODL back into place.
  auto extract3 = [](const std::string &d) {
    // The mask 28 is 7 << 2. Masking comes before the two rotations, so only zeros wrap round and
    // W ends up holding the bare field value, 0 to 7.
    return "movf " + d + ", 0, 0\nandlw 28\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\n";
  };
  auto insert3 = [](const std::string &d) {
    // The trimmed value is copied to PRODL + 1 before the shift, because the shift destroys it in
    // PRODL and the assignment's result still needs it. A new value of 5 becomes 20 in PRODL; 227
    // is 255 - 28 and keeps the five neighbouring bits of the byte, to which the 20 is then or-ed.
    return "movf PRODL, 0, 0\nandlw 7\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\nrlncf PRODL, 1, 0\n"
           "rlncf PRODL, 1, 0\nmovlw 227\nandwf " + d + ", 0, 0\niorwf PRODL, 0, 0\nmovwf " + d + ", 0\n";
  };
  auto times = [](int n, const std::string &line) {
    std::string out;
    while (n-- > 0) out += line;
    return out;
  };
  const std::string result = "movf PRODL + 1, 0, 0\n";
  // The field's top bit is tested and, when it is set, the bits above it are filled: 0x40 in a
  // 7-bit field becomes 0xC0, which is -64. For one bit the fill is 254, so 1 becomes -1.
  const std::string extend7 = "OC_BTFBC WREG+0, 6, 0 --> 2\niorlw 128\n";
  const std::string extend1 = "OC_BTFBC WREG+0, 0, 0 --> 2\niorlw 254\n";
  const std::string bank = "movlb high( v + 2 )\n";
  // A signed field is extended twice: after extraction, so that the operator sees its true value,
  // and on the result, because trimming has cut the sign off again. A banked operand's movlb can
  // stand after the extraction since it leaves W alone. SUBFWB takes the operand and the borrow
  // from W, so carry is set first to mean no borrow. MULWF leaves its low byte in PRODL itself,
  // hence no movwf there. In program memory tblwt must follow the merge into TABLAT.
  check_rules({
      rmw("unsigned, width 3 at bit 2", 2465, B_ADD, 2, 3, false, at(a, 1),
          extract3("INDF0") + "addwf a + 1, 0, 0\nmovwf PRODL, 0\n" + insert3("INDF0") + result),
      rmw("unsigned, width 7 at bit 0: no rotation", 2465, B_XOR, 0, 7, false, at(a, 1),
          "movf INDF0, 0, 0\nandlw 127\nxorwf a + 1, 0, 0\nmovwf PRODL, 0\n"
          "movf PRODL, 0, 0\nandlw 127\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n"
          "movlw 128\nandwf INDF0, 0, 0\niorwf PRODL, 0, 0\nmovwf INDF0, 0\nmovf PRODL + 1, 0, 0\n"),
      rmw("signed, width 7 at bit 0: extended before and after", 2465, B_ADD, 0, 7, true, at(a, 1),
          "movf INDF0, 0, 0\nandlw 127\n" + extend7 + "addwf a + 1, 0, 0\nmovwf PRODL, 0\n"
          "movf PRODL, 0, 0\nandlw 127\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n"
          "movlw 128\nandwf INDF0, 0, 0\niorwf PRODL, 0, 0\nmovwf INDF0, 0\nmovf PRODL + 1, 0, 0\n" + extend7),
      rmw("8 bits: all of the byte replaced", 2465, B_AND, 0, 8, false, at(a, 1),
          "movf INDF0, 0, 0\nandlw 255\nandwf a + 1, 0, 0\nmovwf PRODL, 0\n"
          "movf PRODL, 0, 0\nandlw 255\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n"
          "movlw 0\nandwf INDF0, 0, 0\niorwf PRODL, 0, 0\nmovwf INDF0, 0\nmovf PRODL + 1, 0, 0\n"),
      rmw("signed one bit at the top", 2466, B_OR, 7, 1, true, at(v, 2),
          "movf INDF0, 0, 0\nandlw 128\n" + times(7, "rrncf WREG, 1, 0\n") + extend1 + bank +
              "iorwf v + 2, 0, 1\nmovwf PRODL, 0\nmovf PRODL, 0, 0\nandlw 1\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n" +
              times(7, "rlncf PRODL, 1, 0\n") + "movlw 127\nandwf INDF0, 0, 0\niorwf PRODL, 0, 0\nmovwf INDF0, 0\n" +
              result + extend1),
      rmw("program memory, banked operand", 2468, B_ADD, 2, 3, false, at(v, 2),
          "tblrd\n" + extract3("TABLAT") + bank + "addwf v + 2, 0, 1\nmovwf PRODL, 0\n" + insert3("TABLAT") +
              "tblwt\n" + result),
      rmw("subtraction", 2560, 0, 2, 3, false, at(a, 1),
          extract3("INDF0") + "bsf STATUS, 0, 0\nsubfwb a + 1, 0, 0\nmovwf PRODL, 0\n" + insert3("INDF0") + result),
      rmw("subtraction, banked", 2561, 0, 2, 3, false, at(v, 2),
          extract3("INDF0") + bank + "bsf STATUS, 0, 0\nsubfwb v + 2, 0, 1\nmovwf PRODL, 0\n" + insert3("INDF0") + result),
      rmw("subtraction in program memory", 2562, 0, 2, 3, false, at(a, 1),
          "tblrd\n" + extract3("TABLAT") + "bsf STATUS, 0, 0\nsubfwb a + 1, 0, 0\nmovwf PRODL, 0\n" +
              insert3("TABLAT") + "tblwt\n" + result),
      rmw("signed product", 2589, 0, 2, 3, false, at(a, 1), extract3("INDF0") + "mulwf a + 1, 0\n" + insert3("INDF0") + result),
      rmw("unsigned product, banked", 2622, 0, 2, 3, false, at(v, 2),
          extract3("INDF0") + bank + "mulwf v + 2, 1\n" + insert3("INDF0") + result),
      rmw("product in program memory", 2623, 0, 2, 3, false, at(a, 1),
          "tblrd\n" + extract3("TABLAT") + "mulwf a + 1, 0\n" + insert3("TABLAT") + "tblwt\n" + result),
  });
}

// The signed and the unsigned product emit the same records.
TEST_F(CompoundBitsActions, ProductsAgreeInSignedness) {
  // The unsigned twin of a product rule is 32 higher, 2589 with 2621 for instance. They can agree
  // because a field of at most 8 bits keeps only the product's low byte, which does not depend on
  // signedness.
  for (int rule : {2589, 2590, 2591, 2592}) {
    SCOPED_TRACE(rule);
    attrib_t y = at(v, 1);
    auto listed_by = [&](int r) {
      pcodell_t *p = tree(N(I_MUL8AS));
      const attrib_t out = run_rule(r, p, stale(), {field(code(nullptr), 4, 3, true), y});
      // The text is taken before the list is freed; the destination and operand bring no code of
      // their own.
      const std::string text = listing(out.ilist);
      free_list(out.ilist);
      return text;
    };
    EXPECT_EQ(listed_by(rule), listed_by(rule + 32));
  }
}

// One-bit fields with a constant: one bit instruction or none; a banked byte gets its BANKSEL
// even when the bit stays.
TEST_F(CompoundBitsActions, OneBitWithAConstant) {
  const std::string bank = "movlb high( v + 3 )\n";
  // Only bit 0 of the constant counts for a one-bit field. Adding or subtracting an odd number
  // flips the bit, so 1, 3 and 0x81 all give btg, while adding 2 changes nothing; and-ing with
  // 0x41 keeps the bit because its bit 0 is set.
  check_rules({
      one("slot += 1 toggles", 2512, B_ADD, 1, in_slot(4), "btg 4, 5, 0\n"),
      one("slot += 2 leaves it", 2512, B_ADD, 2, in_slot(4), ""),
      one("slot &= 0 clears", 2512, B_AND, 0, in_slot(4), "bcf 4, 5, 0\n"),
      one("slot &= 1 leaves it", 2512, B_AND, 0x41, in_slot(4), ""),
      one("banked |= 1 sets", 2513, B_OR, 1, at(v, 3), bank + "bsf v + 3, 5, 1\n"),
      one("banked ^= 2: the bank alone", 2513, B_XOR, 2, at(v, 3), bank),
      one("banked += 2 as a field", 2514, B_ADD, 2, at(v, 3), bank),
      one("access ^= 0xFF toggles", 2515, B_XOR, 0xff, at(a, 1), "btg a + 1, 5, 0\n"),
      one("access |= 0 leaves it", 2516, B_OR, 0, at(a, 1), ""),
      one("banked -= 3 toggles", 2517, -1, 3, at(v, 3), bank + "btg v + 3, 5, 1\n"),
      one("slot -= 0x81 toggles", 2518, -1, 0x81, in_slot(0), "btg 0, 5, 0\n"),
  });
}

TEST_F(CompoundBitsActions, OneBitRecords) {
  attrib_t byte = field(at(v, 3), 5, 1, true);
  byte.ilist = marker("x");
  attrib_t r = run_rule(2514, one_node(B_AND, 0), stale(), {byte});
  // The kid's own code stays in front of the bank selection and the bit instruction.
  EXPECT_EQ(listing(r.ilist), kX + "movlb high( v + 3 )\nbcf v + 3, 5, 1\n");
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 3);
  EXPECT_EQ(r.bit_pos, 5);
  EXPECT_EQ(r.bit_width, 1);
  EXPECT_EQ(r.bit_signed, 1u);
  free_list(r.ilist);
  r = run_rule(2512, one_node(B_OR, 1), stale(), {field(in_slot(7), 2, 1, false)});
  EXPECT_EQ(r.bit_pos, 2);
  EXPECT_EQ(r.bit_signed, 0u);
  EXPECT_EQ(r.offset, stale().offset);  // the statement names no byte
  free_list(r.ilist);
}

TEST_F(CompoundBitsActions, SubtractionTakesOnlyOddConstants) {
  // An even constant would leave the bit as it is, yet these two rules stop on it instead of
  // emitting nothing, unlike the addition of 2 accepted by rule 2512.
  EXPECT_DEATH(run_rule(2517, one_node(-1, 2), stale(), {field(at(v, 0), 0, 1, false)}), kDeath);
  EXPECT_DEATH(run_rule(2518, one_node(-1, 0), stale(), {field(in_slot(0), 0, 1, false)}), kDeath);
}

// Selections in place name the field's byte; through FSR0 and TBLPTR the pointer moves to it.
TEST_F(CompoundBitsActions, Selections) {
  attrib_t s = at(v, 2, marker("x"));
  // The member offset is added to the variable's, 2 + 5 = 7, with no code emitted. The signedness
  // 3 must arrive in the record as 1.
  attrib_t r = run_rule(3942, tree(selection(I_BITFRAM16, 5, 6, 1, 3)), stale(), {s});
  EXPECT_EQ(listing(r.ilist), kX);
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 7);
  EXPECT_EQ(r.bit_pos, 6);
  EXPECT_EQ(r.bit_width, 1);
  EXPECT_EQ(r.bit_signed, 1u);
  free_list(r.ilist);
  // The starting record is kept so that words the rule leaves unwritten can be compared with it
  // afterwards.
  attrib_t w = stale();
  r = run_rule(3952, tree(selection(I_BITFRAM16, 1, 0, 1, 0)), w, {in_slot(4)});
  EXPECT_EQ(r.sym, w.sym);  // a slot: the symbol word is not written
  EXPECT_EQ(r.offset, 5);
  EXPECT_EQ(r.bit_signed, 0u);
  // Behind a pointer the record carries only the field's position, width and sign. Rule 3953
  // accepts a width of 3.
  r = run_rule(3953, tree(N(I_IND8RAM8, selection(I_BITFRAM8, 0, 4, 3, 1))), w, {code(nullptr)});
  EXPECT_EQ(r.offset, w.offset);
  EXPECT_EQ(r.bit_pos, 4);
  EXPECT_EQ(r.bit_width, 3);
  EXPECT_EQ(r.bit_signed, 1u);
  // Rules 3941 and 3946 serve one-bit fields only and stop on widths 2 and 3.
  EXPECT_DEATH(run_rule(3941, tree(selection(I_BITFRAM8, 0, 0, 2, 0)), stale(), {at(a, 0)}), kDeath);
  EXPECT_DEATH(run_rule(3946, tree(N(I_IND8RAM16, selection(I_BITFRAM16, 0, 0, 3, 0))), stale(),
                        {code(nullptr)}),
               kDeath);
}

// Up to offset 3, FSR0 is advanced by reading POSTINC0 once per byte, which leaves W intact; from
// 4 on the offset is added through W. 0x123 splits into 35 and 1, and the high byte is added with
// addwfc to take in the carry, which the movlw in between does not disturb. TBLPTR gets the
// addition even for offset 2. A far pointer carries on into its third byte by adding 0, while a
// near one stops after two.
TEST_F(CompoundBitsActions, PointerSteps) {
  check_rules({
      through("offset 0", 3954, 0, ""),
      through("offset 3", 3946, 3, "movf POSTINC0, 1, 0\nmovf POSTINC0, 1, 0\nmovf POSTINC0, 1, 0\n"),
      through("offset 4", 3954, 4, "movlw 4\naddwf FSR0L, 1, 0\nmovlw 0\naddwfc FSR0H, 1, 0\n"),
      through("offset 0x123", 3953, 0x123, "movlw 35\naddwf FSR0L, 1, 0\nmovlw 1\naddwfc FSR0H, 1, 0\n"),
      through("near program memory, offset 0", 3955, 0, ""),
      through("near program memory", 3947, 2, "movlw 2\naddwf TBLPTRL, 1, 0\nmovlw 0\naddwfc TBLPTRL + 1, 1, 0\n"),
      through("far program memory", 3956, 0x123,
              "movlw 35\naddwf TBLPTRL, 1, 0\nmovlw 1\naddwfc TBLPTRL + 1, 1, 0\nmovlw 0\naddwfc TBLPTRL + 2, 1, 0\n"),
  });
}

}  // namespace
