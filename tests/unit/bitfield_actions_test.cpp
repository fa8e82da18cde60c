// Bit-field values, tests, stores, ++ and --: each family's rules on hand-filled records compared
// as listing text, and the words their records pass on.
#include <gtest/gtest.h>

#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "frontend/type.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kX = "OC_LABEL: x\n";
const std::string kY = "OC_LABEL: y\n";
// The two orders state which kid's code has to come first, so a rule that joins its lists the
// other way round fails on the text.
const std::string kXY = kX + kY;
const std::string kYX = kY + kX;

// A count of zero gives an empty string. The tests use it for rotations, where the count equals
// the field's bit position.
std::string times(int n, const std::string &line) {
  std::string out;
  while (n-- > 0) out += line;
  return out;
}

// Rules are run with stale() as the incoming result record, so a word that a rule leaves alone can
// be told from one it writes. Kid records get their marker code inside the case's lambda, which
// makes a new list for each run.
class BitfieldActions : public VariablesTest {
 protected:
  // The record is changed as a copy and returned, so one base location can serve for several
  // fields.
  static attrib_t field(attrib_t r, int pos, int width, bool is_signed) {
    r.bit_pos = pos;
    r.bit_width = width;
    r.bit_signed = is_signed ? 1 : 0;
    return r;
  }
  // One kid, the field (marker "x").
  RuleCase one(const char *what, int rule, attrib_t x, const std::string &expected) {
    return {what, rule,
            [=] {
              // Captured variables are const inside this lambda, so the marker is put on a local
              // copy.
              attrib_t k = x;
              k.ilist = marker("x");
              return run_rule(rule, node, stale(), {k});
            },
            kX + expected};
  }
  // Kid 0 the destination field (marker "x"), kid 1 the source or value (marker "y").
  RuleCase two(const char *what, int rule, attrib_t x, attrib_t y, const std::string &expected) {
    return {what, rule,
            [=] {
              // The markers follow the kid's position, not the order of emission; that order is
              // part of the expected text, which the caller gives in full as kXY or kYX.
              attrib_t d = x, s = y;
              d.ilist = marker("x");
              s.ilist = marker("y");
              return run_rule(rule, node, stale(), {d, s});
            },
            expected};
  }
  // The store of the literal leaf c (the rules with I_CNST8).
  pcodell_t *literal(int c) { return tree(N(I_MOV8, N(I_NOP), K(I_CNST8, CONST_U8, c & 0xff))); }
  // Here the constant comes from the tree's leaf, not from a kid record, so one record is passed
  // and one marker is expected.
  RuleCase lit(const char *what, int rule, attrib_t x, int c, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t k = x;
              k.ilist = marker("x");
              return run_rule(rule, literal(c), stale(), {k});
            },
            kX + expected};
  }
  // A constant kid carries its value in ivalue and has no code of its own until the marker is
  // added.
  static attrib_t konst(int c) {
    attrib_t k = code(nullptr);
    k.ivalue = c;
    return k;
  }
};

const std::string kBank = "movlb high( v + 2 )\n";

// One-bit fields into W and tested: the byte, the bit, then 0/1 or 0/0xFF; a banked byte has its
// bank selected twice.
TEST_F(BitfieldActions, OneBitValues) {
  // The mask is 1 shifted to the bit position, 8 for bit 3. A zero result is already the value 0,
  // so OC_BZ 2 steps over the movlw that loads 1 or 255; unsigned bit 0 needs neither. Negated
  // values flip the masked bit with an xorlw of the same mask. A negated test emits the same code
  // as a plain one.
  check_rules({
      one("unsigned at bit 0", 4024, field(at(a, 1), 0, 1, false), "movf a + 1, 0, 0\nandlw 1\n"),
      one("signed at bit 3, banked", 4025, field(at(v, 2), 3, 1, true),
          kBank + kBank + "movf v + 2, 0, 1\nandlw 8\nOC_BZ 2\nmovlw 255\n"),
      one("unsigned at bit 7 through FSR0", 4026, field(code(nullptr), 7, 1, false),
          "movf INDF0, 0, 0\nandlw 128\nOC_BZ 2\nmovlw 1\n"),
      one("in program memory", 4027, field(code(nullptr), 0, 1, true),
          "tblrd\nmovf TABLAT, 0, 0\nandlw 1\nOC_BZ 2\nmovlw 255\n"),
      one("negated at bit 0", 4028, field(at(a, 1), 0, 1, false), "movf a + 1, 0, 0\nandlw 1\nxorlw 1\n"),
      one("negated signed at bit 3", 4030, field(code(nullptr), 3, 1, true),
          "movf INDF0, 0, 0\nandlw 8\nxorlw 8\nOC_BZ 2\nmovlw 255\n"),
      one("test", 4016, field(at(a, 1), 5, 1, false), "movf a + 1, 0, 0\nandlw 32\n"),
      one("negated test, banked", 4019, field(at(v, 2), 5, 1, false), kBank + kBank + "movf v + 2, 0, 1\nandlw 32\n"),
      one("test through FSR0", 4021, field(code(nullptr), 2, 1, false), "movf INDF0, 0, 0\nandlw 4\n"),
      one("test in program memory", 4022, field(code(nullptr), 6, 1, false), "tblrd\nmovf TABLAT, 0, 0\nandlw 64\n"),
  });
}

// Fields of any width: masked, rotated down one bit at a time, extended when signed.
TEST_F(BitfieldActions, FieldValues) {
  // Three bits at bit 5 give the mask 7 << 5 = 224 and five rotations. For a signed field of width
  // w, bit w-1 is tested after the rotations and the bits above the field are set: width 3 tests
  // bit 2 and ors in 248. Width 8 has nothing above it, hence iorlw 0.
  check_rules({
      one("unsigned 3 bits at bit 5", 4032, field(at(a, 1), 5, 3, false),
          "movf a + 1, 0, 0\nandlw 224\n" + times(5, "rrncf WREG, 1, 0\n")),
      one("signed 8 bits at bit 0, banked", 4033, field(at(v, 2), 0, 8, true),
          kBank + "movf v + 2, 0, 1\nandlw 255\nOC_BTFBC WREG+0, 7, 0 --> 2\niorlw 0\n"),
      one("signed 3 bits at bit 4 through FSR0", 4034, field(code(nullptr), 4, 3, true),
          "movf INDF0, 0, 0\nandlw 112\n" + times(4, "rrncf WREG, 1, 0\n") + "OC_BTFBC WREG+0, 2, 0 --> 2\niorlw 248\n"),
      one("in program memory", 4035, field(code(nullptr), 1, 7, false),
          "tblrd\nmovf TABLAT, 0, 0\nandlw 254\nrrncf WREG, 1, 0\n"),
  });
}

// `!` reads 0 or 1 even for a signed field; the complement and the chains keep the whole record.
TEST_F(BitfieldActions, NegationAndCopies) {
  // The kid is signed so that the first loop can see the sign being cleared and the second can see
  // it kept.
  const attrib_t kid = field(at(v, 3, marker("x")), 4, 1, true);
  // These rules must change the sign and nothing else: symbol, offset, bit position and code list
  // are compared with the kid's.
  for (int rule : {4002, 4003, 4006, 4007, 4009, 4011, 4013, 4015}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, stale(), {kid});
    EXPECT_EQ(r.bit_signed, 0);
    EXPECT_EQ(r.sym, v);
    EXPECT_EQ(r.offset, 3);
    EXPECT_EQ(r.bit_pos, 4);
    EXPECT_EQ(r.ilist, kid.ilist);
  }
  for (int rule : {3907, 3915, 3917, 3926, 3930, 3936, 4000, 4005, 4010, 4014}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, stale(), {kid});
    EXPECT_EQ(r.bit_signed, 1);
    EXPECT_EQ(r.sym, v);
    EXPECT_EQ(r.ilist, kid.ilist);
  }
  // The results carry the kid's own list pointer, so it is freed once here; freeing it inside the
  // loops would leave later runs with a dangling list.
  free_list(kid.ilist);
}

// Selections in place name the byte (a frame slot by its offset alone); a structure at a fixed
// program-memory address has it loaded into TBLPTR.
TEST_F(BitfieldActions, Selections) {
  struct {
    int rule;
    int acc_sym;  // 1: the symbol is written
  } cases[] = {{3943, 1}, {3944, 1}, {3949, 1}, {3950, 1}, {3951, 0}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    pcodell_t *p = tree(N(I_BITFRAM16, N(I_NOP)));
    // The member offset is added to the kid's: 300 + 5 = 305, which would come out wrong if the
    // sum were cut to a byte.
    p->data.expr.member.offset = 300;
    p->data.expr.member.bit_pos = 3;
    // Rules 3943 and 3944 get a one-bit field, the others a field of three bits.
    p->data.expr.member.bit_size = c.rule == 3943 || c.rule == 3944 ? 1 : 3;
    p->data.expr.member.is_signed = 1;
    const attrib_t old = stale();
    const attrib_t r = run_rule(c.rule, p, old, {at(v, 5)});
    // Where the rule does not write the symbol, the stale record's symbol has to come through
    // unchanged.
    EXPECT_EQ(r.sym, c.acc_sym ? v : old.sym);
    EXPECT_EQ(r.offset, 305);
    EXPECT_EQ(r.bit_pos, 3);
    EXPECT_EQ(r.bit_signed, 1);
  }
  // A near address fills the two low bytes of TBLPTR and a far one the upper byte as well. The bit
  // position plays no part in the address.
  check_rules({
      one("near address", 3937, field(at(v, 2), 3, 1, false),
          "movlw v + 2\nmovwf TBLPTRL, 0\nmovlw high( v + 2 )\nmovwf TBLPTRL + 1, 0\n"),
      one("far address", 3940, field(at(v, 2), 3, 4, false),
          "movlw v + 2\nmovwf TBLPTRL, 0\nmovlw high( v + 2 )\nmovwf TBLPTRL + 1, 0\n"
          "movlw upper( v + 2 )\nmovwf TBLPTRL + 2, 0\n"),
  });
}

// A one-bit field set from a constant's bit 0; the value left is the field's.
TEST_F(BitfieldActions, OneBitFromAConstant) {
  // Only bit 0 of the constant counts: 3 and 1 set the bit, 0x10 and 2 clear it. In program memory
  // the byte is read into TABLAT, changed there and written back.
  check_rules({
      two("odd, access", 3957, field(at(a, 1), 3, 1, false), konst(3), kYX + "bsf a + 1, 3, 0\n"),
      two("even, banked", 3958, field(at(v, 2), 3, 1, true), konst(0x10), kYX + kBank + "bcf v + 2, 3, 1\n"),
      two("through FSR0", 3959, field(code(nullptr), 7, 1, false), konst(1), kYX + "bsf INDF0, 7, 0\n"),
      two("program memory", 3960, field(code(nullptr), 0, 1, false), konst(2),
          kYX + "tblrd\nbcf TABLAT, 0, 0\ntblwt\n"),
      lit("frame slot", 3988, field(in_slot(4), 6, 1, true), 0xFF, "bsf 4, 6, 0\n"),
  });
  // The value left depends on the field's sign: a set bit is 1 when unsigned and -1 when signed,
  // while a clear bit is 0.
  struct {
    int rule;
    bool is_signed;
    int c, value;
  } cases[] = {{3957, false, 3, 1}, {3957, true, 3, -1}, {3959, true, 2, 0}, {3960, true, 1, -1}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run_rule(c.rule, node, stale(), {field(code(nullptr), 2, 1, c.is_signed), konst(c.c)});
    EXPECT_EQ(r.ivalue, c.value);
    free_list(r.ilist);
  }
  // With the literal taken from the tree, a set signed bit is left as the byte 0xFF and not as -1.
  for (int c : {1, 2}) {
    const attrib_t r = run_rule(3988, literal(c), stale(), {field(in_slot(4), 6, 1, true)});
    EXPECT_EQ(r.ivalue, c == 1 ? 0xFF : 0);
    free_list(r.ilist);
  }
}

// One-bit copies, plain (clear, then set when the source bit is) or written once; the
// same bit emits nothing after its bank selections.
TEST_F(BitfieldActions, OneBitCopies) {
  sym_t *vol = variable("vol", 4);
  // A volatile destination must not show a passing 0, so it gets the form with one write on each
  // path.
  vol->data.var.type->is_volatile = 1;
  const attrib_t d8 = field(at(a, 1), 3, 1, false), d16 = field(at(v, 2), 3, 1, false);
  const attrib_t s8 = field(at(a, 5), 6, 1, false), s16 = field(at(v, 6), 0, 1, false);
  const attrib_t ptr = field(code(nullptr), 2, 1, false), dvol = field(at(vol, 0), 1, 1, false);
  const std::string bank_s = "movlb high( v + 6 )\n", bank_vol = "movlb high( vol )\n";
  // The destination is cleared first, then OC_BZ 2 skips the bsf if the source bit is 0. This is
  // sound for two different bits of one byte, but the same bit would lose its value, so that case
  // expects the markers alone.
  const std::string plain8 = "bcf a + 1, 3, 0\nmovf a + 5, 0, 0\nandlw 64\nOC_BZ 2\nbsf a + 1, 3, 0\n";
  // In the written-once form OC_BZ 3 goes to the bcf and OC_BRANCH 2 jumps past it after the bsf,
  // so one of the two runs. Bank selections and tblrd may stand between the andlw and the OC_BZ
  // because they leave the zero flag alone.
  check_rules({
      two("access to access", 3961, d8, s8, kXY + plain8),
      two("same bit", 3961, d8, d8, kXY),
      two("banked to access", 3962, d8, s16,
          kXY + bank_s + "bcf a + 1, 3, 0\n" + bank_s + "movf v + 6, 0, 1\nandlw 1\nOC_BZ 2\nbsf a + 1, 3, 0\n"),
      two("access to banked", 3963, d16, s8,
          kXY + kBank + "bcf v + 2, 3, 1\nmovf a + 5, 0, 0\nandlw 64\nOC_BZ 2\nbsf v + 2, 3, 1\n"),
      two("banked to banked", 3964, d16, s16,
          kXY + bank_s + bank_s + "movf v + 6, 0, 1\n" + kBank + "bcf v + 2, 3, 1\nandlw 1\nOC_BZ 2\nbsf v + 2, 3, 1\n"),
      two("same bit, banked", 3964, d16, d16, kXY),
      two("volatile, banked", 3964, dvol, s16,
          kXY + bank_s + bank_s + "movf v + 6, 0, 1\n" + bank_vol +
              "andlw 1\nOC_BZ 3\nbsf vol, 1, 1\nOC_BRANCH 2\nbcf vol, 1, 1\n"),
      two("into FSR0", 3965, ptr, s8,
          kYX + "movf a + 5, 0, 0\nandlw 64\nOC_BZ 3\nbsf INDF0, 2, 0\nOC_BRANCH 2\nbcf INDF0, 2, 0\n"),
      two("banked into FSR0", 3966, ptr, s16,
          kYX + bank_s + bank_s + "movf v + 6, 0, 1\nandlw 1\nOC_BZ 3\nbsf INDF0, 2, 0\nOC_BRANCH 2\nbcf INDF0, 2, 0\n"),
      two("into program memory", 3967, ptr, s8,
          kYX + "movf a + 5, 0, 0\nandlw 64\ntblrd\nOC_BZ 3\nbsf TABLAT, 2, 0\nOC_BRANCH 2\nbcf TABLAT, 2, 0\ntblwt\n"),
      // Read through FSR0 first: the source may be the destination's own byte.
      two("from FSR0", 3969, d8, ptr,
          kXY + "movf INDF0, 0, 0\nandlw 4\nOC_BZ 3\nbsf a + 1, 3, 0\nOC_BRANCH 2\nbcf a + 1, 3, 0\n"),
      two("from FSR0 into a bank", 3970, d16, ptr,
          kXY + kBank + "movf INDF0, 0, 0\nandlw 4\nOC_BZ 3\nbsf v + 2, 3, 1\nOC_BRANCH 2\nbcf v + 2, 3, 1\n"),
      two("from program memory", 3971, d8, ptr,
          kXY + "tblrd\nbcf a + 1, 3, 0\nmovf TABLAT, 0, 0\nandlw 4\nOC_BZ 2\nbsf a + 1, 3, 0\n"),
      two("from program memory, volatile", 3972, dvol, ptr,
          kXY + "tblrd\n" + bank_vol + "movf TABLAT, 0, 0\nandlw 4\nOC_BZ 3\nbsf vol, 1, 1\nOC_BRANCH 2\nbcf vol, 1, 1\n"),
  });
}

// The inverted bit, written once; a field set to its own negation is toggled.
TEST_F(BitfieldActions, NegatedCopies) {
  const attrib_t d8 = field(at(a, 1), 3, 1, false), d16 = field(at(v, 2), 3, 1, false);
  const attrib_t s8 = field(at(a, 5), 6, 1, false), s16 = field(at(v, 6), 0, 1, false);
  const attrib_t ptr = field(code(nullptr), 2, 1, false);
  const std::string bank_s = "movlb high( v + 6 )\n";
  // A zero source bit branches to the bsf and a set one falls through to the bcf, the reverse of a
  // plain copy.
  const std::string inv8 = "OC_BZ 3\nbcf a + 1, 3, 0\nOC_BRANCH 2\nbsf a + 1, 3, 0\n";
  const std::string inv16 = "OC_BZ 3\nbcf v + 2, 3, 1\nOC_BRANCH 2\nbsf v + 2, 3, 1\n";
  const std::string invp = "OC_BZ 3\nbcf INDF0, 2, 0\nOC_BRANCH 2\nbsf INDF0, 2, 0\n";
  // For a field negated into itself, the byte is copied to PRODL before btg changes it, so the old
  // bit can still be read afterwards.
  check_rules({
      two("access", 3973, d8, s8, kXY + "movf a + 5, 0, 0\nandlw 64\n" + inv8),
      two("same bit, access", 3973, d8, d8, kXY + "movff a + 1\nword2 PRODL\nbtg a + 1, 3, 0\n"),
      two("banked source", 3974, d8, s16, kXY + bank_s + bank_s + "movf v + 6, 0, 1\nandlw 1\n" + inv8),
      two("banked destination", 3975, d16, s8, kXY + kBank + "movf a + 5, 0, 0\nandlw 64\n" + inv16),
      two("both banked", 3976, d16, s16, kXY + bank_s + bank_s + "movf v + 6, 0, 1\n" + kBank + "andlw 1\n" + inv16),
      two("through FSR0", 3977, ptr, s8, kYX + "movf a + 5, 0, 0\nandlw 64\n" + invp),
      two("banked, through FSR0", 3978, ptr, s16, kYX + bank_s + bank_s + "movf v + 6, 0, 1\nandlw 1\n" + invp),
      two("program memory", 3979, ptr, s8,
          kYX + "movf a + 5, 0, 0\nandlw 64\ntblrd\nOC_BZ 3\nbcf TABLAT, 2, 0\nOC_BRANCH 2\nbsf TABLAT, 2, 0\ntblwt\n"),
      two("from FSR0", 3981, d8, ptr, kXY + "movf INDF0, 0, 0\nandlw 4\n" + inv8),
      two("from FSR0 into a bank", 3982, d16, ptr, kXY + kBank + "movf INDF0, 0, 0\nandlw 4\n" + inv16),
      two("from program memory", 3983, d8, ptr, kXY + "tblrd\nmovf TABLAT, 0, 0\nandlw 4\n" + inv8),
      two("from program memory into a bank", 3984, d16, ptr,
          kXY + kBank + "tblrd\nmovf TABLAT, 0, 0\nandlw 4\n" + inv16),
  });
}

// The value left is the source bit, now the destination's, read with the destination's sign; a
// field toggled in place leaves a copy of its byte from before the toggle, whose inverted bit is
// the new value.
TEST_F(BitfieldActions, CopiesLeaveTheNewValue) {
  const attrib_t old = stale();
  // The destination is signed and the source is not, so a result with bit_signed 1 must have taken
  // its sign from the destination while its location comes from the source.
  const attrib_t d = field(at(v, 2), 3, 1, true), s = field(at(a, 5), 6, 1, false);
  for (int rule : {3963, 3975}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, old, {d, s});
    EXPECT_EQ(r.sym, a);
    EXPECT_EQ(r.offset, 5);
    EXPECT_EQ(r.bit_pos, 6);
    EXPECT_EQ(r.bit_signed, 1);
    free_list(r.ilist);
  }
  // A source read through FSR0 has no symbol to pass on, so the stale symbol stays; the bit
  // position is still the source's.
  for (int rule : {3970, 3982}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, old, {d, field(code(nullptr), 2, 1, false)});
    EXPECT_EQ(r.sym, old.sym);
    EXPECT_EQ(r.bit_pos, 2);
    EXPECT_EQ(r.bit_signed, 1);
    free_list(r.ilist);
  }
  // The in-place toggle of a banked field needs a temporary for the old byte, so the case runs
  // between tmp_enter_main and tmp_exit_main, and the temporary's symbol is looked up before the
  // exit.
  tmp_enter_main();
  const attrib_t r = run_rule(3976, node, old, {d, d});
  EXPECT_EQ(r.sym, tmp_get_sym());
  EXPECT_EQ(r.bit_pos, 3);
  const std::string t = tmp_get_sym()->name;
  // The movff must come before the btg, or the copy would hold the new bit and its inversion would
  // give the wrong value.
  EXPECT_EQ(listing(r.ilist), "movlb high( v + 2 )\nmovff v + 2\nword2 " + t + "\nbtg v + 2, 3, 1\n");
  free_list(r.ilist);
  tmp_exit_main();
}

// A constant into a field of any width, through W or bit by bit; the value left is the
// field's, a negative one as its byte.
TEST_F(BitfieldActions, FieldFromAConstant) {
  // For 5 into three bits at bit 2 the field's mask is 7 << 2 = 28: andwf with 227 clears the
  // field and iorlw adds 5 << 2 = 20. Excess bits of the constant are dropped, so 0x30 into four
  // bits stores 0. Bit by bit, 5 is 101 in binary: set, clear, set.
  check_rules({
      two("5 into 3 bits at bit 2", 3985, field(at(a, 1), 2, 3, false), konst(5),
          kYX + "movlw 227\nandwf a + 1, 0, 0\niorlw 20\nmovwf a + 1, 0\n"),
      two("0 into 4 bits at bit 4, banked", 3986, field(at(v, 2), 4, 4, false), konst(0x30),
          kYX + kBank + "movlw 15\nandwf v + 2, 0, 1\niorlw 0\nmovwf v + 2, 1\n"),
      lit("bit by bit in a slot", 3987, field(in_slot(4), 5, 3, false), 5, "bsf 4, 5, 0\nbcf 4, 6, 0\nbsf 4, 7, 0\n"),
      lit("bit by bit, banked", 3989, field(at(v, 2), 0, 2, false), 2, kBank + "bcf v + 2, 0, 1\nbsf v + 2, 1, 1\n"),
      two("through FSR0", 3990, field(code(nullptr), 1, 7, true), konst(0xFF),
          kYX + "movlw 1\nandwf INDF0, 0, 0\niorlw 254\nmovwf INDF0, 0\n"),
      two("program memory", 3991, field(code(nullptr), 2, 3, false), konst(5),
          kYX + "movlw 227\ntblrd\nandwf TABLAT, 0, 0\niorlw 20\nmovwf TABLAT, 0\ntblwt\n"),
  });
  // The constant is cut to the width and then extended: 5 in three signed bits is 101, or -3, left
  // as 0xFD. In seven bits 0x80 loses its one set bit and leaves 0.
  struct {
    int width;
    bool is_signed;
    int c, value;
  } cases[] = {{3, false, 5, 5}, {3, true, 5, 0xFD}, {3, true, 3, 3}, {1, true, 1, 0xFF}, {7, false, 0x80, 0}, {8, true, 0x80, 0x80}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.c);
    const attrib_t r = run_rule(3985, node, stale(), {field(at(a, 1), 0, c.width, c.is_signed), konst(c.c)});
    EXPECT_EQ(r.ivalue, c.value);
    free_list(r.ilist);
  }
}

// W masked, rotated into place in PRODL and merged; the value forms leave the field in W.
TEST_F(BitfieldActions, FieldFromW) {
  // The field is cleared in W and not in memory, then joined with the rotated value from PRODL, so
  // the byte is written once. 227 is the complement of 7 << 2.
  const std::string merge_a = "movlw 227\nandwf a + 1, 0, 0\niorwf PRODL, 0, 0\nmovwf a + 1, 0\n";
  const std::string up2 = times(2, "rlncf PRODL, 1, 0\n");
  // PRODL is rotated into position, so the value forms keep the masked, unrotated value in PRODL +
  // 1 and reload it at the end. The statement form has no such copy, and at bit 0 no rotations
  // either. A signed one-bit value is extended from bit 0 with 254.
  check_rules({
      two("value, 3 bits at bit 2", 3992, field(at(a, 1), 2, 3, false), code(nullptr),
          kXY + "andlw 7\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n" + up2 + merge_a + "movf PRODL + 1, 0, 0\n"),
      two("value, signed at bit 7, banked", 3993, field(at(v, 2), 7, 1, true), code(nullptr),
          kXY + kBank + "andlw 1\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n" + times(7, "rlncf PRODL, 1, 0\n") +
              "movlw 127\nandwf v + 2, 0, 1\niorwf PRODL, 0, 0\nmovwf v + 2, 1\nmovf PRODL + 1, 0, 0\n"
              "OC_BTFBC WREG+0, 0, 0 --> 2\niorlw 254\n"),
      two("statement at bit 0", 3996, field(at(a, 1), 0, 3, true), code(nullptr),
          kXY + "andlw 7\nmovwf PRODL, 0\nmovlw 248\nandwf a + 1, 0, 0\niorwf PRODL, 0, 0\nmovwf a + 1, 0\n"),
  });
  // Through a pointer W waits in a temporary of the statement while the pointer's code runs.
  tmp_enter_main();
  // Temporaries taken earlier in this scope are not reused, so the n-th rule's byte is at offset
  // n, and offset 0 prints as the bare name.
  int k = 0;  // each a fresh byte
  for (int rule : {3994, 3995, 3998, 3999}) {
    SCOPED_TRACE(rule);
    attrib_t x = field(code(marker("x")), 2, 3, true), y = code(marker("y"));
    const attrib_t r = run_rule(rule, node, stale(), {x, y});
    const std::string t = tmp_get_sym()->name + (k > 0 ? " + " + std::to_string(k) : std::string());
    ++k;
    // The value's code runs first and W is parked at once, because the pointer's code at label x
    // may overwrite it. The bank is selected again before the reload for the same reason: that
    // code may have changed it.
    const std::string wait = "OC_LABEL: y\nmovlb high( " + t + " )\nmovwf " + t + ", 1\nOC_LABEL: x\nmovlb high( " +
                             t + " )\nmovf " + t + ", 0, 1\nandlw 7\nmovwf PRODL, 0\n";
    const bool value = rule < 3996, table = rule == 3995 || rule == 3999;
    const std::string b = table ? "TABLAT" : "INDF0";
    // Value forms add the copy in PRODL + 1, its reload and the sign extension; table forms add
    // tblrd before the merge and tblwt after it. The extension comes last, after the write, so it
    // affects W and not the stored field.
    std::string want = wait + (value ? "movwf PRODL + 1, 0\n" : "") + up2 + (table ? "tblrd\n" : "") + "movlw 227\nandwf " +
                       b + ", 0, 0\niorwf PRODL, 0, 0\nmovwf " + b + ", 0\n" + (value ? "movf PRODL + 1, 0, 0\n" : "") +
                       (table ? "tblwt\n" : "") + (value ? "OC_BTFBC WREG+0, 2, 0 --> 2\niorlw 248\n" : "");
    EXPECT_EQ(listing(r.ilist), want);
    free_list(r.ilist);
  }
  tmp_exit_main();
}

// ++ and -- of one-bit fields toggle the bit; as a condition the byte is read after (pre) or
// before (post) the toggle.
TEST_F(BitfieldActions, OneBitSteps) {
  // Adding or subtracting 1 modulo 2 gives the same bit, so ++ and -- share the toggle. The andlw
  // follows the btg even in the post form: W already holds the old byte, and btg changes neither W
  // nor the flags.
  const attrib_t f = field(code(nullptr), 4, 1, true);
  check_rules({
      one("statement", 4036, f, "btg INDF0, 4, 0\n"),
      one("statement --", 4042, f, "btg INDF0, 4, 0\n"),
      one("pre, condition", 4039, f, "btg INDF0, 4, 0\nmovf INDF0, 0, 0\nandlw 16\n"),
      one("post, condition", 4041, f, "movf INDF0, 0, 0\nbtg INDF0, 4, 0\nandlw 16\n"),
      one("statement in program memory", 4046, f, "tblrd\nbtg TABLAT, 4, 0\ntblwt\n"),
      one("pre in program memory", 4045, f, "tblrd\nbtg TABLAT, 4, 0\nmovf TABLAT, 0, 0\nandlw 16\ntblwt\n"),
      one("post in program memory", 4051, f, "tblrd\nmovf TABLAT, 0, 0\nbtg TABLAT, 4, 0\nandlw 16\ntblwt\n"),
  });
}

// Fields of any width count modulo 2^w; the byte is written once from the byte first read.
TEST_F(BitfieldActions, FieldSteps) {
  // One field needs rotations and no extension, the other extension and no rotations, so between
  // them they cover both steps.
  const attrib_t u = field(code(nullptr), 5, 3, false), s = field(code(nullptr), 0, 3, true);
  const std::string read_u = "movf INDF0, 0, 0\nandlw 224\n" + times(5, "rrncf WREG, 1, 0\n");
  // Three signed bits have their sign in bit 2; 248 sets the five bits above them.
  const std::string ext = "OC_BTFBC WREG+0, 2, 0 --> 2\niorlw 248\n";
  const std::string read_s = "movf INDF0, 0, 0\nandlw 7\n" + ext;
  const std::string up5 = times(5, "rlncf PRODL, 1, 0\n");
  // The andlw 7 makes the count wrap: 7 + 1 = 8 is stored as 0. The wrapped value is kept in PRODL
  // + 1 before the rotations, and 31 clears bits 5 to 7 of the byte for the merge.
  const std::string store_u = "movf PRODL, 0, 0\nandlw 7\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n" + up5 +
                              "movlw 31\nandwf INDF0, 0, 0\niorwf PRODL, 0, 0\nmovwf INDF0, 0\n";
  // At bit 0 nothing is rotated, and the mask that clears the field is 248.
  const std::string store_s = "movf PRODL, 0, 0\nandlw 7\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n"
                              "movlw 248\nandwf INDF0, 0, 0\niorwf PRODL, 0, 0\nmovwf INDF0, 0\n";
  // The signed pre form extends twice, since masking drops the upper bits: -4 - 1 is 0xFB, masked
  // to 3, and bit 2 is clear, so the value is 3. The post forms save the old value in INDF1 before
  // stepping and reload it after the store. Statement ++ emits the pre ++ code with its value,
  // while statement -- leaves the final reload out.
  check_rules({
      one("pre ++", 4052, u, read_u + "incf WREG, 1, 0\nmovwf PRODL, 0\n" + store_u + "movf PRODL + 1, 0, 0\n"),
      one("pre --, signed at bit 0", 4053, s,
          read_s + "decf WREG, 1, 0\nmovwf PRODL, 0\n" + store_s + "movf PRODL + 1, 0, 0\n" + ext),
      one("statement ++ as pre ++", 4055, u, read_u + "incf WREG, 1, 0\nmovwf PRODL, 0\n" + store_u + "movf PRODL + 1, 0, 0\n"),
      one("statement --: no value", 4057, u, read_u + "decf WREG, 1, 0\nmovwf PRODL, 0\n" + store_u),
      one("post ++", 4054, u,
          read_u + "movwf INDF1, 0\nincf WREG, 1, 0\nandlw 7\n" + times(5, "rlncf WREG, 1, 0\n") +
              "movwf PRODL, 0\nmovlw 31\nandwf INDF0, 0, 0\niorwf PRODL, 0, 0\nmovwf INDF0, 0\nmovf INDF1, 0, 0\n"),
      one("post -- in program memory", 4062, u,
          "tblrd\nmovf TABLAT, 0, 0\nandlw 224\n" + times(5, "rrncf WREG, 1, 0\n") +
              "movwf INDF1, 0\ndecf WREG, 1, 0\nandlw 7\nmovwf PRODL, 0\n" + up5 +
              "movlw 31\nandwf TABLAT, 0, 0\niorwf PRODL, 0, 0\nmovwf TABLAT, 0\ntblwt\nmovf INDF1, 0, 0\n"),
      one("pre ++ in program memory", 4058, s,
          "tblrd\nmovf TABLAT, 0, 0\nandlw 7\n" + ext + "incf WREG, 1, 0\nmovwf PRODL, 0\n"
          "movf PRODL, 0, 0\nandlw 7\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n"
          "movlw 248\nandwf TABLAT, 0, 0\niorwf PRODL, 0, 0\nmovwf TABLAT, 0\ntblwt\nmovf PRODL + 1, 0, 0\n" + ext),
      one("statement -- in program memory", 4063, s,
          "tblrd\nmovf TABLAT, 0, 0\nandlw 7\n" + ext + "decf WREG, 1, 0\nmovwf PRODL, 0\n"
          "movf PRODL, 0, 0\nandlw 7\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n"
          "movlw 248\nandwf TABLAT, 0, 0\niorwf PRODL, 0, 0\nmovwf TABLAT, 0\ntblwt\n"),
  });
}
}  // namespace
