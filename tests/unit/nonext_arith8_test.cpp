// The non-extended grammar's 8-bit arithmetic on frame slots and through the math library, and
// its 16-bit combine forms with frame slots and W, run through its real action tables.
#include <gtest/gtest.h>

#include "action_util.h"
#include "selector/main_actions.h"

using namespace action_test;

namespace {

// Runs single grammar rules by number on prepared operand records and holds the emitted code
// against listings written out in the tests. Labels k0 and k1 stand for the operands' own code, so
// the listings also fix the order of evaluation. Sub-operators and literal operands reach a rule
// through the node built by op(), and locations through the attribute records. Tests about where a
// result lies call run_rule() with a stale parent record and look at the fields that come back,
// which also shows the fields a rule leaves unwritten. One test calls an action table directly and
// has to place the records and the stack top itself.
class NonextArith8 : public NonextendedVariablesTest {
 protected:
  // A node of operator op with sub-operator cop and, when given, a literal right operand.
  pcodell_t *op(int o, int cop = 0, int right = -1) {
    // A negative right means no literal, which keeps 0 usable as one. Negative byte constants are
    // given as their unsigned pattern, for instance 0xFD for -3.
    pcodell_t *p = tree(N(o, N(I_NOP), right < 0 ? N(I_NOP) : K(I_CNST8, CONST_U8, right)));
    p->data.expr.cop = cop;
    return p;
  }
  // A value in W has no location to record. The listings still show a label for such a kid,
  // marking where its code runs.
  static attrib_t w() { return code(nullptr); }
};

const std::string k0 = "OC_LABEL: k0\n", k1 = "OC_LABEL: k1\n";
// The names give the order of evaluation, k1k0 meaning that the second operand's code comes first.
const std::string k0k1 = k0 + k1, k1k0 = k1 + k0;

// ---- W with a frame slot --------------------------------------------------------------------------

TEST_F(NonextArith8, WWithASlot) {
  // The slot at an offset is pushed before W's code and read back as INDF1 after it.
  const std::string push5 = code_of("movlw 5; movff PLUSW2>POSTINC1"), pop = "movf POSTDEC1, 1, 0\n";
  // Addition and exclusive or share the operator I_cop8 and differ in cop, which has to select
  // addwf or xorwf. The signed product node also serves the unsigned rule 800, where the same
  // mulwf is expected.
  pcodell_t *add = op(I_cop8, B_ADD), *xr = op(I_cop8, B_XOR), *sub = op(I_SUB8), *mul = op(I_MUL8S);
  // The slot's code comes first and W's last, so W still holds its value at the operation. Slot 0
  // needs no offset and is read as INDF2, but slot 5 would need W for the 5, hence the push
  // beforehand. The pop writes the byte back to itself, which moves FSR1 down and leaves W alone.
  // W minus a file register exists only as an instruction with borrow, so the carry is set to mean
  // none: 9 - 4 gives 5, but would give 4 with the carry clear.
  check_rules({
      rule("W + slot 0", 590, {w(), in_slot(0)}, k1k0 + "addwf INDF2, 0, 0\n", add),
      rule("slot 0 ^ W", 591, {in_slot(0), w()}, k0k1 + "xorwf INDF2, 0, 0\n", xr),
      rule("W + slot 5", 592, {w(), in_slot(5)}, k1 + push5 + k0 + pop + "addwf INDF1, 0, 0\n", add),
      rule("slot 5 ^ W", 593, {in_slot(5), w()}, k0 + push5 + k1 + pop + "xorwf INDF1, 0, 0\n", xr),
      rule("W - slot 0: the carry set first", 702, {w(), in_slot(0)}, k1k0 + "bsf STATUS, 0, 0\nsubfwb INDF2, 0, 0\n",
           sub),
      rule("slot 0 - W", 703, {in_slot(0), w()}, k0k1 + "subwf INDF2, 0, 0\n", sub),
      rule("W - slot 5", 704, {w(), in_slot(5)}, k1 + push5 + k0 + pop + "bsf STATUS, 0, 0\nsubfwb INDF1, 0, 0\n", sub),
      rule("slot 5 - W", 705, {in_slot(5), w()}, k0 + push5 + k1 + pop + "subwf INDF1, 0, 0\n", sub),
      rule("W * slot 0", 739, {w(), in_slot(0)}, k1k0 + "mulwf INDF2, 0\n", mul),
      rule("slot 0 * W", 740, {in_slot(0), w()}, k0k1 + "mulwf INDF2, 0\n", mul),
      rule("W * slot 5", 741, {w(), in_slot(5)}, k1 + push5 + k0 + pop + "mulwf INDF1, 0\n", mul),
      rule("slot 5 * W, unsigned", 800, {in_slot(5), w()}, k0 + push5 + k1 + pop + "mulwf INDF1, 0\n", mul),
      rule("slot -2 * W: the offset's low byte", 742, {in_slot(-2), w()},
           k0 + code_of("movlw 254; movff PLUSW2>POSTINC1") + k1 + pop + "mulwf INDF1, 0\n", mul),
  });
}

// ---- A slot with a constant -----------------------------------------------------------------------

TEST_F(NonextArith8, ConstantsThatLeaveTheSlot) {
  // and 0xFF, or 0, xor 0, + 0, - 0, * 1, / 1: no code, the slot at its offset.
  // The slot at FSR2 is read as INDF2 whatever its record says: its offset is left unwritten.
  const std::vector<int> at0{604, 605, 620, 621, 648, 649, 690, 691, 731, 751, 752, 807, 808, 846, 860},
      at_offset{606, 607, 622, 623, 650, 651, 692, 693, 732, 753, 754, 809, 810, 847, 861};
  // Each tuple holds a list of rules, the slot offset given to them and the offset expected back.
  // The first spells out std::tuple so that the type of the list can be deduced. The negative
  // offset -3 shows that a slot below FSR2 is passed on with its sign.
  for (auto [rules, offset, named] : {std::tuple{at0, 0, stale().offset}, {at_offset, -3, -3}})
    for (int rule : rules) {
      SCOPED_TRACE(rule);
      // The parent starts as a stale record, which makes an unwritten offset recognisable: it
      // still equals stale().offset.
      const attrib_t r = run_rule(rule, node, stale(), {in_slot(offset, marker("slot"))});
      EXPECT_EQ(listed(r.ilist), "OC_LABEL: slot\n");
      EXPECT_EQ(r.offset, named);
    }
  // % 1 and signed % -1: the constant 0, the slot's code kept.
  for (int rule : {887, 897}) {
    // The result is a constant and the slot is not read for it, but the operand's code remains in
    // the list, so whatever that code does still takes place.
    const attrib_t r = run_rule(rule, node, stale(), {in_slot(4, marker("slot"))});
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: slot\n");
    EXPECT_EQ(r.ivalue, 0);
  }
}

TEST_F(NonextArith8, OneInstructionIntoW) {
  // The results go to W and the slot is unchanged; at an offset, W serves first as the index and
  // is then overwritten. Byte arithmetic wraps, so adding 0xFF is a decrement and subtracting it
  // an increment: 5 + 255 gives 4 and 5 - 255 gives 6. 0xFF minus a slot takes the increment and
  // negates it: 5 becomes 6 and then 250, which is 255 - 5.
  check_rules({
      rule("slot 0 ^ 0xFF", 634, {in_slot(0)}, k0 + "comf INDF2, 0, 0\n"),
      rule("0xFF ^ slot 6", 637, {in_slot(6)}, k0 + "movlw 6\ncomf PLUSW2, 0, 0\n"),
      rule("slot 0 + 1", 662, {in_slot(0)}, k0 + "incf INDF2, 0, 0\n"),
      rule("1 + slot 6", 665, {in_slot(6)}, k0 + "movlw 6\nincf PLUSW2, 0, 0\n"),
      rule("0xFF + slot 0", 677, {in_slot(0)}, k0 + "decf INDF2, 0, 0\n"),
      rule("slot 6 + 0xFF", 678, {in_slot(6)}, k0 + "movlw 6\ndecf PLUSW2, 0, 0\n"),
      rule("slot 0 - 1", 710, {in_slot(0)}, k0 + "decf INDF2, 0, 0\n"),
      rule("slot 6 - 1", 711, {in_slot(6)}, k0 + "movlw 6\ndecf PLUSW2, 0, 0\n"),
      rule("slot 0 - 0xFF", 720, {in_slot(0)}, k0 + "incf INDF2, 0, 0\n"),
      rule("0xFF - slot 0", 721, {in_slot(0)}, k0 + "incf INDF2, 0, 0\nnegf WREG, 0\n"),
      rule("slot 6 - 0xFF", 722, {in_slot(6)}, k0 + "movlw 6\nincf PLUSW2, 0, 0\n"),
      rule("0xFF - slot 6", 723, {in_slot(6)}, k0 + "movlw 6\nincf PLUSW2, 0, 0\nnegf WREG, 0\n"),
  });
}

// ---- Division and remainder through the math library ---------------------------------------------

TEST_F(NonextArith8, DivisionThroughTheLibrary) {
  // Signed and unsigned rules differ in the routine called, while the moves into AARGB0 and BARGB0
  // are the same for both.
  const std::string s = code_of("call FXD0808S, 0>FXD0808S"), u = code_of("call FXD0808U, 0>FXD0808U");
  // reg is an operand already in its math register, so it needs no location. The side it stands on
  // decides where the other operand goes: a dividend to AARGB0, a divisor to BARGB0.
  const attrib_t x = at(v, 2), reg{};
  // The operand in a math register has its code last; the other one is moved.
  check_rules({
      rule("banked / B", 837, {x, reg}, k0k1 + code_of("movff v + 2>AARGB0") + s),
      rule("A / banked", 838, {reg, x}, k1k0 + code_of("movff v + 2>BARGB0") + s),
      rule("slot 0 / B", 839, {in_slot(0), reg}, k0k1 + code_of("movff INDF2>AARGB0") + s),
      rule("A / slot 0", 840, {reg, in_slot(0)}, k1k0 + code_of("movff INDF2>BARGB0") + s),
      rule("slot 7 / B", 841, {in_slot(7), reg}, k0k1 + code_of("movlw 7; movff PLUSW2>AARGB0") + s),
      rule("A / slot 7", 842, {reg, in_slot(7)}, k1k0 + code_of("movlw 7; movff PLUSW2>BARGB0") + s),
      rule("unsigned banked / B", 851, {x, reg}, k0k1 + code_of("movff v + 2>AARGB0") + u),
      rule("unsigned A / slot 7", 856, {reg, in_slot(7)}, k1k0 + code_of("movlw 7; movff PLUSW2>BARGB0") + u),
      // The unsigned remainder's code is the quotient's; the class names REMB0.
      rule("unsigned slot 0 % B", 892, {in_slot(0), reg}, k0k1 + code_of("movff INDF2>AARGB0") + u),
      rule("unsigned A % slot 0", 893, {reg, in_slot(0)}, k1k0 + code_of("movff INDF2>BARGB0") + u),
  });
}

TEST_F(NonextArith8, SignedRemainderTestsTheDivisorWhereTheCallLeftIt) {
  // The 8-bit negation is one instruction, so the branch skips 2 where the 16-bit fix-up above it
  // in width needs more.
  const std::string call = code_of("call FXD0808S, 0>FXD0808S"), neg = "negf REMB0, 0\n";
  // For divisors reached with access bit 0. The banked divisor writes its test out in full,
  // because its access bit is 1 and a bank selection goes before it.
  auto fix = [&](const std::string &where) { return "OC_BTFBC " + where + ", 7, 0 --> 2\n" + neg; };
  const attrib_t x = at(v, 2), y = at(this->a, 3), reg{};
  // The sign is read after the call from the place the divisor came from, not from BARGB0. With
  // divisor 0xFD bit 7 is set and the remainder is negated; with 3 the negation is skipped. The
  // movff that loads a banked divisor needs no bank, so the bank is first selected for the test.
  // Slot 7 needs its offset in W again. A divisor in program memory is read once, without moving
  // the pointer, and is then tested in TABLAT.
  check_rules({
      rule("banked % TABLAT", 871, {x, reg}, k0k1 + code_of("movff v + 2>AARGB0; movff TABLAT>BARGB0") + call + fix("TABLAT+0")),
      rule("slot 0 % TABLAT", 872, {in_slot(0), reg},
           k0k1 + code_of("movff INDF2>AARGB0; movff TABLAT>BARGB0") + call + fix("TABLAT+0")),
      rule("slot 7 % TABLAT", 873, {in_slot(7), reg},
           k0k1 + code_of("movlw 7; movff PLUSW2>AARGB0; movff TABLAT>BARGB0") + call + fix("TABLAT+0")),
      rule("A % access", 874, {reg, y}, k1k0 + code_of("movff a + 3>BARGB0") + call + fix("a+3")),
      rule("A % banked: its bank selected for the test", 875, {reg, x},
           k1k0 + code_of("movff v + 2>BARGB0") + call + "movlb high( v + 2 )\nOC_BTFBC v+2, 7, 1 --> 2\n" + neg),
      rule("A % slot 0", 876, {reg, in_slot(0)}, k1k0 + code_of("movff INDF2>BARGB0") + call + fix("INDF2+0")),
      rule("A % slot 7: the offset loaded again", 877, {reg, in_slot(7)},
           k1k0 + code_of("movlw 7; movff PLUSW2>BARGB0") + call + "movlw 7\n" + fix("PLUSW2+0")),
      rule("banked % behind FSR0", 878, {x, reg}, k0k1 + code_of("movff v + 2>AARGB0; movff INDF0>BARGB0") + call + fix("INDF0+0")),
      rule("slot 0 % behind FSR0", 879, {in_slot(0), reg},
           k0k1 + code_of("movff INDF2>AARGB0; movff INDF0>BARGB0") + call + fix("INDF0+0")),
      rule("slot 7 % behind FSR0", 880, {in_slot(7), reg},
           k0k1 + code_of("movlw 7; movff PLUSW2>AARGB0; movff INDF0>BARGB0") + call + fix("INDF0+0")),
      rule("banked % program memory", 881, {x, reg},
           k0k1 + code_of("movff v + 2>AARGB0; tblrd; movff TABLAT>BARGB0") + call + fix("TABLAT+0")),
      rule("slot 0 % program memory", 882, {in_slot(0), reg},
           k0k1 + code_of("movff INDF2>AARGB0; tblrd; movff TABLAT>BARGB0") + call + fix("TABLAT+0")),
      rule("slot 7 % program memory", 883, {in_slot(7), reg},
           k0k1 + code_of("movlw 7; movff PLUSW2>AARGB0; tblrd; movff TABLAT>BARGB0") + call + fix("TABLAT+0")),
  });
}

TEST_F(NonextArith8, SignedRemainderByAConstant) {
  const std::string call = code_of("call FXD0808S, 0>FXD0808S");
  // The sign of a constant is known beforehand, so the rule number takes the place of the run-time
  // test: 884 for 0 to 0x7F and 885 for 0x80 to 0xFF, with both sides of the border covered. The
  // loading depends on the value: clrf for 0, setf for 0xFF, and movlw with movwf otherwise, so -3
  // appears as 253.
  check_rules({
      rule("% 3: no negation", 884, {code(nullptr)}, k0 + "movlw 3\nmovwf BARGB0, 0\n" + call, op(I_MOD8S, 0, 3)),
      rule("% 0: the routine called all the same", 884, {code(nullptr)}, k0 + "clrf BARGB0, 0\n" + call,
           op(I_MOD8S, 0, 0)),
      rule("% 0x7F", 884, {code(nullptr)}, k0 + "movlw 127\nmovwf BARGB0, 0\n" + call, op(I_MOD8S, 0, 0x7F)),
      rule("% -3: negated without a test", 885, {code(nullptr)}, k0 + "movlw 253\nmovwf BARGB0, 0\n" + call + "negf REMB0, 0\n",
           op(I_MOD8S, 0, 0xFD)),
      rule("% -1", 885, {code(nullptr)}, k0 + "setf BARGB0, 0\n" + call + "negf REMB0, 0\n", op(I_MOD8S, 0, 0xFF)),
      rule("% -128", 885, {code(nullptr)}, k0 + "movlw 128\nmovwf BARGB0, 0\n" + call + "negf REMB0, 0\n",
           op(I_MOD8S, 0, 0x80)),
  });
}

// ---- Increments and decrements of a slot -----------------------------------------------------------

TEST_F(NonextArith8, StepsOfASlot) {
  // An old value at slot 0 can go straight to W, since INDF2 needs no index. At slot 4, W has to
  // keep the 4 until the step is done, so the old byte waits in PRODL and is loaded last. Prefix
  // forms emit the same code with and without a value, because the new value is then simply the
  // slot.
  check_rules({
      rule("x++ at 0", 905, {in_slot(0)}, k0 + "incf INDF2, 1, 0\n"),
      rule("old x++ at 0", 906, {in_slot(0)}, k0 + "movf INDF2, 0, 0\nincf INDF2, 1, 0\n"),
      rule("x++ at 4", 907, {in_slot(4)}, k0 + "movlw 4\nincf PLUSW2, 1, 0\n"),
      rule("old x++ at 4: the old value waits in PRODL", 908, {in_slot(4)},
           k0 + code_of("movlw 4; movff PLUSW2>PRODL; incf PLUSW2, 1, 0; movf PRODL, 0, 0")),
      rule("x-- at 0", 917, {in_slot(0)}, k0 + "decf INDF2, 1, 0\n"),
      rule("old x-- at 0", 918, {in_slot(0)}, k0 + "movf INDF2, 0, 0\ndecf INDF2, 1, 0\n"),
      rule("x-- at 4", 919, {in_slot(4)}, k0 + "movlw 4\ndecf PLUSW2, 1, 0\n"),
      rule("old x-- at 4", 920, {in_slot(4)}, k0 + code_of("movlw 4; movff PLUSW2>PRODL; decf PLUSW2, 1, 0; movf PRODL, 0, 0")),
      rule("++x at 0", 929, {in_slot(0)}, k0 + "incf INDF2, 1, 0\n"),
      rule("++x at 0, value", 930, {in_slot(0)}, k0 + "incf INDF2, 1, 0\n"),
      rule("++x at 4", 931, {in_slot(4)}, k0 + "movlw 4\nincf PLUSW2, 1, 0\n"),
      rule("--x at 0", 941, {in_slot(0)}, k0 + "decf INDF2, 1, 0\n"),
      rule("--x at 4, value", 944, {in_slot(4)}, k0 + "movlw 4\ndecf PLUSW2, 1, 0\n"),
  });
  // ++x and --x at an offset name the slot; at FSR2 the record keeps its offset unwritten.
  for (auto [rule, offset, want] : {std::tuple{932, -5, -5}, {944, 3, 3}, {930, 0, stale().offset}, {942, 0, stale().offset}}) {
    const attrib_t r = run_rule(rule, node, stale(), {in_slot(offset)});
    EXPECT_EQ(r.offset, want) << rule;
    free_list(r.ilist);
  }
}

// ---- 16-bit combine with frame slots and W -----------------------------------------------------------

TEST_F(NonextArith8, WordSlotWithAVariable) {
  // Addition needs the carry between its bytes and or does not, so the two nodes lead to different
  // instructions for the high byte.
  pcodell_t *add = op(I_cop16, B_ADD), *orr = op(I_cop16, B_OR);
  // x and d are in access RAM, bx and bd are banked. Passing the operand's own record as the
  // destination asks for the in-place form, passing d or bd for the form through W.
  const attrib_t x = at(this->a, 2), bx = at(v, 2), d = at(this->a, 6), bd = at(v, 6);
  // One selection is used for both bytes of a word: v + 3 is reached after selecting the bank of v
  // + 2.
  const std::string bx_ = "movlb high( v + 2 )\n", bd_ = "movlb high( v + 6 )\n";
  // The variable's code comes first and the slot's second, whichever side they stand on. The
  // instructions between the two bytes keep the carry: 0x01FF + 0x0001 gives low 0x00 with a
  // carry, then 0x01 + 0x00 + 1, or 0x0200. Slot -1 is the edge case: its low byte is at offset
  // 255, meaning -1, and its high byte at offset 0, so INDF2 is read without an index.
  check_rules({
      // In place: combined into the variable, FSR2 walked up and back.
      rule("access += slot 0", 977, {in_slot(0), x},
           k1k0 + "movf POSTINC2, 0, 0\naddwf a + 2, 1, 0\nmovf POSTDEC2, 0, 0\naddwfc a + 3, 1, 0\n", add, x),
      rule("access | slot 0, elsewhere", 979, {x, in_slot(0)},
           k0k1 + "movf POSTINC2, 0, 0\niorwf a + 2, 0, 0\nmovwf a + 6, 0\nmovf POSTDEC2, 0, 0\niorwf a + 3, 0, 0\n"
                  "movwf a + 7, 0\n",
           orr, d),
      rule("banked += slot 0: each byte selects its bank", 978, {in_slot(0), bx},
           k1k0 + "movf POSTINC2, 0, 0\n" + bx_ + "addwf v + 2, 1, 1\nmovf POSTDEC2, 0, 0\n" + bx_ +
               "addwfc v + 3, 1, 1\n",
           add, bx),
      rule("banked + slot 0, elsewhere", 980, {bx, in_slot(0)},
           k0k1 + "movf POSTINC2, 0, 0\n" + bx_ + "addwf v + 2, 0, 1\n" + bd_ + "movwf v + 6, 1\nmovf POSTDEC2, 0, 0\n" +
               bx_ + "addwfc v + 3, 0, 1\n" + bd_ + "movwf v + 7, 1\n",
           add, bd),
      rule("slot 4 + access, in place", 981, {in_slot(4), x},
           k1k0 + "movlw 4\nmovf PLUSW2, 0, 0\naddwf a + 2, 1, 0\nmovlw 5\nmovf PLUSW2, 0, 0\naddwfc a + 3, 1, 0\n", add, x),
      rule("access | slot 4, elsewhere", 983, {x, in_slot(4)},
           k0k1 + "movlw 4\nmovf PLUSW2, 0, 0\niorwf a + 2, 0, 0\nmovwf a + 6, 0\nmovlw 5\nmovf PLUSW2, 0, 0\n"
                  "iorwf a + 3, 0, 0\nmovwf a + 7, 0\n",
           orr, d),
      rule("slot -1 + banked: its high byte at FSR2", 982, {in_slot(-1), bx},
           k1k0 + "movlw 255\nmovf PLUSW2, 0, 0\n" + bx_ + "addwf v + 2, 0, 1\n" + bd_ +
               "movwf v + 6, 1\nmovf INDF2, 0, 0\n" + bx_ + "addwfc v + 3, 0, 1\n" + bd_ + "movwf v + 7, 1\n",
           add, bd),
      rule("banked | slot 4, in place", 984, {bx, in_slot(4)},
           k0k1 + "movlw 4\nmovf PLUSW2, 0, 0\n" + bx_ + "iorwf v + 2, 1, 1\nmovlw 5\nmovf PLUSW2, 0, 0\n" + bx_ +
               "iorwf v + 3, 1, 1\n",
           orr, bx),
  });
}

TEST_F(NonextArith8, WordSlotWithWZeroExtended) {
  const attrib_t d = at(this->a, 6);
  // W is needed as the index for copying the slot, so its value is parked in INDF1 without moving
  // FSR1 and fetched back afterwards. The slot itself is not changed, as the operation works on
  // the copy in the destination.
  const std::string head = k0k1 + code_of("movwf INDF1, 0; movlw 4; movff PLUSW2>a + 6; movlw 5; movff PLUSW2>a + 7; "
                                          "movf INDF1, 0, 0");
  // The same rule ends differently for each cop, because W's high byte is 0. Adding passes on the
  // carry: 0x12F0 + 0x20 gives low 0x10 and high 0x13. And with 0 clears the high byte, while or
  // and xor with 0 leave the copied byte as it is.
  check_rules({
      rule("add: the carry into the high byte", 993, {in_slot(4), w()}, head + "addwf a + 6, 1, 0\nmovlw 0\naddwfc a + 7, 1, 0\n",
           op(I_cop16, B_ADD), d),
      rule("and: the high byte cleared", 993, {in_slot(4), w()}, head + "andwf a + 6, 1, 0\nclrf a + 7, 0\n",
           op(I_cop16, B_AND), d),
      rule("or: the high byte as copied", 993, {in_slot(4), w()}, head + "iorwf a + 6, 1, 0\n", op(I_cop16, B_OR), d),
      rule("xor", 993, {in_slot(4), w()}, head + "xorwf a + 6, 1, 0\n", op(I_cop16, B_XOR), d),
  });
}

// The carry as W's high byte with a banked variable: into the variable itself too, the low byte
// is written after it is read and the high byte read before it is written, through W; one bank
// selection serves then.
TEST_F(NonextArith8, WordCarryLogicInPlaceGoesThroughW) {
  const attrib_t bx = at(v, 2), bd = at(v, 6);
  const std::string bx_ = "movlb high( v + 2 )\n", bd_ = "movlb high( v + 6 )\n";
  // Turns the carry into a byte of 0 or 1. It must still be the carry left by W's code, which
  // holds because clrf, xorwf, movwf and movlb do not change it.
  const std::string carry = "clrf WREG, 0\nrlcf WREG, 0, 0\n";
  // The operand is a 9-bit value with its top bit in the carry. For 0x0105 with W 0x03 and the
  // carry set, the low byte becomes 0x06 and the high byte 0x01 ^ 0x01, or 0x00. With another
  // destination the banks alternate between v + 2 and v + 6, so each access selects its own again.
  check_rules({
      rule("banked ^= W:C", 1013, {bx, w()},
           k0k1 + bx_ + "xorwf v + 2, 0, 1\nmovwf v + 2, 1\n" + carry + "xorwf v + 3, 0, 1\nmovwf v + 3, 1\n",
           op(I_cop16, B_XOR), bx),
      rule("banked ^ W:C elsewhere", 1013, {bx, w()},
           k0k1 + bx_ + "xorwf v + 2, 0, 1\n" + bd_ + "movwf v + 6, 1\n" + carry + bx_ + "xorwf v + 3, 0, 1\n" + bd_ +
               "movwf v + 7, 1\n",
           op(I_cop16, B_XOR), bd),
  });
}

TEST_F(NonextArith8, DestinationHandedToTheSecondOperand) {
  for (int rule : {978, 980}) {
    s_attrib_stack[0] = at(v, 4);
    s_attrib_stack[1] = in_slot(0);
    // The second operand's record is made stale for each rule, so the v and 4 written by the first
    // rule cannot satisfy the checks of the second.
    s_attrib_stack[2] = stale();
    s_attrib_stack_tos = s_attrib_stack + 1;
    // Table 1 is called with the first operand described and the second still open. It has to copy
    // the parent's destination to entry 2.
    _action_1_tbl[rule](node);
    s_attrib_stack_tos = s_attrib_stack;
    EXPECT_EQ(s_attrib_stack[2].sym, v) << rule;
    EXPECT_EQ(s_attrib_stack[2].offset, 4) << rule;
  }
}

TEST_F(NonextArith8, AndWithAllOnesChecksItsConstant) {
  pcodell_t *p = tree(N(I_cop16, N(I_NOP), K(I_CNST16, CONST_U16, 0xFFFF)));
  p->data.expr.cop = B_AND;
  // The operand and the parent's destination are the same location, so with a mask of 0xFFFF
  // nothing is left to do and the operand's code is the whole result.
  const attrib_t r = run_rule(1043, p, at(this->a, 2), {at(this->a, 2, marker("value"))});
  EXPECT_EQ(listed(r.ilist), "OC_LABEL: value\n");
  // Leaving out the instruction is right for 0xFFFF alone: 0x8001 & 0x7FFF is 0x0001, so keeping
  // the value would lose the mask. The rule is expected to stop when the node holds such a
  // constant.
  pcodell_t *q = tree(N(I_cop16, N(I_NOP), K(I_CNST16, CONST_U16, 0x7FFF)));
  q->data.expr.cop = B_AND;
  EXPECT_DEATH(run_rule(1043, q, {}, {at(this->a, 2)}), kDeath);
}

}  // namespace
