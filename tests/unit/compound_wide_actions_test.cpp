// 16-, 24- and 32-bit compound assignment: each family's rules on hand-filled records compared
// as listing text. v is a banked variable, a one in the access bank; the destination's code is
// the marker "x", the operand's "y".
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kX = "OC_LABEL: x\n";
const std::string kY = "OC_LABEL: y\n";
// Within one source file these strings are built in the order they are written, so the two joined
// forms must stay below kX and kY. kXY is the order for a variable or frame-slot destination. kYX
// is the order for a destination behind a pointer, where the code of x comes last and so sits
// directly before the accesses through FSR0 or TBLPTR.
const std::string kXY = kX + kY;
const std::string kYX = kY + kX;

// Runs single rules by number on records filled in by hand, with no rule selection involved. on()
// packs one run and its expected listing into a RuleCase, and check_rules gets the whole table of
// them. ptr() and k() build the operand records that carry no symbol; what such a record means is
// settled by the rule number it is run with.
class CompoundWideActions : public VariablesTest {
 protected:
  // The rule on a node with sub-operator cop; the result record names v+6 (r), or rsym.
  RuleCase on(const char *what, int rule, int cop, attrib_t dst, attrib_t src, const std::string &expected,
              sym_t *rsym = nullptr) {
    // The lambda runs after on() has returned, so it has to copy dst, src, cop and rsym; capturing
    // them by reference would leave it reading dead parameters. The node and the markers are
    // created inside it, so they exist just for the case being run.
    return {what, rule,
            [=] {
              // A bare I_NOP node is enough, because the rule comes in by number and the node only
              // has to carry the sub-operator. Subtraction is also settled by the number: the -=
              // cases pass B_ADD and still expect subwf and subwfb, and so do the fixed *= and /=
              // cases, whose text has no use for a sub-operator.
              pcodell_t *p = tree(N(I_NOP));
              p->data.expr.cop = cop;
              // The captured records are const inside the lambda, so copies take the markers.
              attrib_t d = dst, s = src, r = stale();
              d.ilist = marker("x");
              s.ilist = marker("y");
              // By default the result goes to v+6, clear of the operands in these tables, which
              // reach v+5 at most (rule 2817 reads v+4 and v+5). A four-byte result thus lists as
              // v+6 to v+9. With rsym given, the offset is 0 and the bytes list from the symbol
              // itself, as in rule 2829, which stores to a, a+1, a+2 and a+3.
              r.sym = rsym != nullptr ? rsym : v;
              r.offset = rsym != nullptr ? 0 : 6;
              const attrib_t got = run_rule(rule, p, r, {d, s});
              // Both operands always get a marker, but the rules with a fixed constant (2746 to
              // 2748, 2871 to 2874) put just the x marker in their list. The y marker then belongs
              // to no result and has to be released on its own. This must follow run_rule, as the
              // result list tells which markers were joined; d and s still hold their pointers
              // because the rule was given copies.
              free_unjoined(got.ilist, {d.ilist, s.ilist});
              return got;
            },
            expected};
  }
  // The same empty record serves for both pointers: rule 2692 turns it into POSTINC0 and POSTDEC0,
  // rule 2695 into table reads and writes through TABLAT.
  static attrib_t ptr() { return code(nullptr); }  // behind FSR0 or TBLPTR
  // The constant travels in ivalue, with no symbol or code of its own. The frame-slot rules 2703
  // and 2738 are given a gconst() record instead, which also states the type of the constant.
  static attrib_t k(int32_t c) {
    attrib_t a = code(nullptr);
    a.ivalue = c;
    return a;
  }
};

// W1, W3: the two-byte routines. A pointer destination's operand code runs first; a variable
// destination names itself.
TEST_F(CompoundWideActions, WordRoutines) {
  // The low byte goes first, since the carry or borrow of addwf or subwf feeds addwfc or subwfb;
  // the movf, movlb and table steps between them leave the carry alone. With both operands banked,
  // the bank is selected again before each access, as v and v+2 may lie in different banks. A
  // pointer destination steps up after the low byte and down after the high one (POSTINC0 then
  // POSTDEC0, tblwtpostinc then tblwtpostdec), so it ends where it began.
  check_rules({
      on("access += access", 2677, B_ADD, at(a, 0), at(a, 2),
          kXY + "movf a + 2, 0, 0\naddwf a, 1, 0\nmovf a + 3, 0, 0\naddwfc a + 1, 1, 0\n"),
      on("banked ^= banked", 2685, B_XOR, at(v, 0), at(v, 2),
          kXY + "movlb high( v + 2 )\nmovf v + 2, 0, 1\nmovlb high( v )\nxorwf v, 1, 1\n"
            "movlb high( v + 2 )\nmovf v + 3, 0, 1\nmovlb high( v )\nxorwf v + 1, 1, 1\n"),
      on("access -= FSR0", 2716, B_ADD, at(a, 0), ptr(),
          kXY + "movf POSTINC0, 0, 0\nsubwf a, 1, 0\nmovf POSTINC0, 0, 0\nsubwfb a + 1, 1, 0\n"),
      on("banked -= program memory", 2723, B_ADD, at(v, 0), ptr(),
          kXY + "tblrdpostinc\nmovf TABLAT, 0, 0\nmovlb high( v )\nsubwf v, 1, 1\ntblrdpostinc\n"
            "movf TABLAT, 0, 0\nmovlb high( v )\nsubwfb v + 1, 1, 1\n"),
      on("FSR0 += banked", 2692, B_ADD, ptr(), at(v, 2),
          kYX + "movlb high( v + 2 )\nmovf v + 2, 0, 1\naddwf POSTINC0, 1, 0\nmovf v + 3, 0, 1\n"
            "addwfc POSTDEC0, 1, 0\n"),
      on("program memory |= access", 2695, B_OR, ptr(), at(a, 2),
          kYX + "movf a + 2, 0, 0\ntblrd\niorwf TABLAT, 1, 0\ntblwtpostinc\nmovf a + 3, 0, 0\ntblrd\n"
            "iorwf TABLAT, 1, 0\ntblwtpostdec\n"),
      on("program memory -= banked", 2729, B_ADD, ptr(), at(v, 2),
          kYX + "movlb high( v + 2 )\nmovf v + 2, 0, 1\ntblrd\nsubwf TABLAT, 1, 0\ntblwtpostinc\n"
            "movf v + 3, 0, 1\ntblrd\nsubwfb TABLAT, 1, 0\ntblwtpostdec\n"),
  });
}

// Each constant byte is judged separately, and a byte that changes nothing costs no code. 0x0100
// has a zero low byte, so += is a single incf of a+1, while += 1 must still add the carry to the
// high byte. 0x1234 splits into 52 (0x34) and 18 (0x12). Through FSR0 a skipped byte still needs
// its pointer step: |= 1 ends with movf POSTDEC0, 1, 0, which writes the byte back unchanged just
// to bring the pointer back, and -= 0x0100 starts with the matching step upwards.
TEST_F(CompoundWideActions, WordConstants) {
  check_rules({
      on("+= 1", 2683, B_ADD, at(a, 0), k(1), kXY + "incf a, 1, 0\nmovlw 0\naddwfc a + 1, 1, 0\n"),
      on("+= 0x0100", 2683, B_ADD, at(a, 0), k(0x100), kXY + "incf a + 1, 1, 0\n"),
      on("+= 0", 2683, B_ADD, at(a, 0), k(0), kXY),
      on("&= 0xFFFF", 2683, B_AND, at(a, 0), k(0xFFFF), kXY),
      on("|= 0", 2683, B_OR, at(a, 0), k(0), kXY),
      on("&= 0xFF00", 2690, B_AND, at(v, 0), k(0xFF00), kXY + "movlb high( v )\nclrf v, 1\n"),
      on("|= 0x00FF", 2690, B_OR, at(v, 0), k(0x00FF), kXY + "movlb high( v )\nsetf v, 1\n"),
      on("^= 0x8000", 2683, B_XOR, at(a, 0), k(0x8000), kXY + "btg a + 1, 7, 0\n"),
      on("&= 0xFFFE", 2683, B_AND, at(a, 0), k(0xFFFE), kXY + "bcf a, 0, 0\n"),
      on("-= 1", 2718, B_ADD, at(a, 0), k(1), kXY + "decf a, 1, 0\nmovlw 0\nsubwfb a + 1, 1, 0\n"),
      on("-= 0x0100", 2724, B_ADD, at(v, 0), k(0x100), kXY + "movlb high( v )\ndecf v + 1, 1, 1\n"),
      on("-= 0", 2718, B_ADD, at(a, 0), k(0), kXY),
      on("FSR0 += 5", 2693, B_ADD, ptr(), k(5),
          kYX + "movlw 5\naddwf POSTINC0, 1, 0\nmovlw 0\naddwfc POSTDEC0, 1, 0\n"),
      on("FSR0 |= 1", 2693, B_OR, ptr(), k(1), kYX + "bsf POSTINC0, 0, 0\nmovf POSTDEC0, 1, 0\n"),
      on("FSR0 -= 0x0100", 2727, B_ADD, ptr(), k(0x100), kYX + "movf POSTINC0, 1, 0\ndecf POSTDEC0, 1, 0\n"),
      on("program memory += 0x1234", 2697, B_ADD, ptr(), k(0x1234),
          kYX + "movlw 52\ntblrd\naddwf TABLAT, 1, 0\ntblwtpostinc\nmovlw 18\ntblrd\n"
            "addwfc TABLAT, 1, 0\ntblwtpostdec\n"),
      on("program memory -= 2", 2730, B_ADD, ptr(), k(2),
          kYX + "movlw 2\ntblrd\nsubwf TABLAT, 1, 0\ntblwtpostinc\nmovlw 0\ntblrd\nsubwfb TABLAT, 1, 0\n"
            "tblwtpostdec\n"),
  });
}

// W2: a frame-slot operand into a variable (one BANKSEL) or through a pointer (left as found).
TEST_F(CompoundWideActions, WordFromSlot) {
  // Slot bytes 4 and 5 are read with the access bit 0, which does not involve the bank register. A
  // banked destination therefore stays selected from the first byte to the second, unlike the
  // banked pair of rule 2685. Since subwf takes W from the file register, the operand is loaded
  // into W for subtraction just as for addition.
  check_rules({
      on("access += [4]", 2680, B_ADD, at(a, 0), in_slot(4),
          kXY + "movf 4, 0, 0\naddwf a, 1, 0\nmovf 5, 0, 0\naddwfc a + 1, 1, 0\n"),
      on("banked &= [4]", 2687, B_AND, at(v, 0), in_slot(4),
          kXY + "movlb high( v )\nmovf 4, 0, 0\nandwf v, 1, 1\nmovf 5, 0, 0\nandwf v + 1, 1, 1\n"),
      on("FSR0 ^= [4]", 2694, B_XOR, ptr(), in_slot(4),
          kYX + "movf 4, 0, 0\nxorwf POSTINC0, 1, 0\nmovf 5, 0, 0\nxorwf POSTDEC0, 1, 0\n"),
      on("program memory += [4]", 2698, B_ADD, ptr(), in_slot(4),
          kYX + "movf 4, 0, 0\ntblrd\naddwf TABLAT, 1, 0\ntblwtpostinc\nmovf 5, 0, 0\ntblrd\n"
            "addwfc TABLAT, 1, 0\ntblwtpostdec\n"),
      on("access -= [4]", 2742, B_ADD, at(a, 0), in_slot(4),
          kXY + "movf 4, 0, 0\nsubwf a, 1, 0\nmovf 5, 0, 0\nsubwfb a + 1, 1, 0\n"),
      on("banked -= [4]", 2743, B_ADD, at(v, 0), in_slot(4),
          kXY + "movlb high( v )\nmovf 4, 0, 0\nsubwf v, 1, 1\nmovf 5, 0, 0\nsubwfb v + 1, 1, 1\n"),
      on("program memory -= [4]", 2744, B_ADD, ptr(), in_slot(4),
          kYX + "movf 4, 0, 0\ntblrd\nsubwf TABLAT, 1, 0\ntblwtpostinc\nmovf 5, 0, 0\ntblrd\n"
            "subwfb TABLAT, 1, 0\ntblwtpostdec\n"),
      on("FSR0 -= [4]", 2745, B_ADD, ptr(), in_slot(4),
          kYX + "movf 4, 0, 0\nsubwf POSTINC0, 1, 0\nmovf 5, 0, 0\nsubwfb POSTDEC0, 1, 0\n"),
  });
}

// W4: frame-slot destinations [2] with every operand kind.
TEST_F(CompoundWideActions, WordIntoSlot) {
  // Low byte 0x34 is listed as 52 and high byte 0x12 as 18, in rules 2703 and 2738.
  attrib_t g = gconst(INT_CONST, 0x1234);
  // What is left of a flag or of W decides the order here. Rule 2705 adds the incoming carry to
  // byte 3 before addwf overwrites it; 2706 can wait, as xorwf keeps the carry. A stacked word
  // lies at FSR1-2 (low) and FSR1-1 (high). Addition peeks at the low byte with W = 254, that is
  // -2, then subfsr and POSTDEC1 read the high byte and drop both. Rule 2710 needs no carry and
  // simply pops high, then low. Skips of 2 count from the branch itself, so they pass over one
  // instruction.
  check_rules({
      on("+= [4]", 2699, B_ADD, in_slot(2), in_slot(4),
          kXY + "movf 4, 0, 0\naddwf 2, 1, 0\nmovf 5, 0, 0\naddwfc 3, 1, 0\n"),
      on("|= access", 2700, B_OR, in_slot(2), at(a, 2),
          kXY + "movf a + 2, 0, 0\niorwf 2, 1, 0\nmovf a + 3, 0, 0\niorwf 3, 1, 0\n"),
      on("+= banked", 2701, B_ADD, in_slot(2), at(v, 2),
          kXY + "movlb high( v + 2 )\nmovf v + 2, 0, 1\naddwf 2, 1, 0\nmovf v + 3, 0, 1\naddwfc 3, 1, 0\n"),
      on("^= pair", 2702, B_XOR, in_slot(2), at(PRODLsym, 0),
          kXY + "movf PRODL, 0, 0\nxorwf 2, 1, 0\nmovf PRODL + 1, 0, 0\nxorwf 3, 1, 0\n"),
      on("+= constant", 2703, B_ADD, in_slot(2), g,
          kXY + "movlw 52\naddwf 2, 1, 0\nmovlw 18\naddwfc 3, 1, 0\n"),
      on("+= W zero-extended", 2704, B_ADD, in_slot(2), code(nullptr),
          kXY + "addwf 2, 1, 0\nmovlw 0\naddwfc 3, 1, 0\n"),
      on("+= W and carry", 2705, B_ADD, in_slot(2), code(nullptr),
          kXY + "OC_BNC 2\nincf 3, 1, 0\naddwf 2, 1, 0\nmovlw 0\naddwfc 3, 1, 0\n"),
      on("^= W and carry", 2706, B_XOR, in_slot(2), code(nullptr),
          kXY + "xorwf 2, 1, 0\nclrf WREG, 0\nrlcf WREG, 0, 0\nxorwf 3, 1, 0\n"),
      on("+= W sign-extended", 2707, B_ADD, in_slot(2), code(nullptr),
          kXY + "clrf PRODL + 1, 0\nOC_BTFBC WREG+0, 7, 0 --> 2\nsetf PRODL + 1, 0\naddwf 2, 1, 0\n"
            "movf PRODL + 1, 0, 0\naddwfc 3, 1, 0\n"),
      on("&= W sign-extended", 2708, B_AND, in_slot(2), code(nullptr),
          kXY + "andwf 2, 1, 0\nOC_BTFBS WREG+0, 7, 0 --> 2\nclrf 3, 0\n"),
      on("|= W sign-extended", 2708, B_OR, in_slot(2), code(nullptr),
          kXY + "iorwf 2, 1, 0\nOC_BTFBC WREG+0, 7, 0 --> 2\nsetf 3, 0\n"),
      on("^= W sign-extended", 2708, B_XOR, in_slot(2), code(nullptr),
          kXY + "xorwf 2, 1, 0\nOC_BTFBC WREG+0, 7, 0 --> 2\ncomf 3, 1, 0\n"),
      on("+= stacked", 2709, B_ADD, in_slot(2), code(nullptr),
          kXY + "movlw 254\nmovf PLUSW1, 0, 0\naddwf 2, 1, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\n"
            "addwfc 3, 1, 0\n"),
      on("&= stacked", 2710, B_AND, in_slot(2), code(nullptr),
          kXY + "subfsr 1, 1\nmovf POSTDEC1, 0, 0\nandwf 3, 1, 0\nmovf INDF1, 0, 0\nandwf 2, 1, 0\n"),
      on("+= FSR0", 2711, B_ADD, in_slot(2), ptr(),
          kXY + "movf POSTINC0, 0, 0\naddwf 2, 1, 0\nmovf INDF0, 0, 0\naddwfc 3, 1, 0\n"),
      on("|= program memory", 2712, B_OR, in_slot(2), ptr(),
          kXY + "tblrdpostinc\nmovf TABLAT, 0, 0\niorwf 2, 1, 0\ntblrd\nmovf TABLAT, 0, 0\n"
            "iorwf 3, 1, 0\n"),
      on("-= [4]", 2731, B_ADD, in_slot(2), in_slot(4),
          kXY + "movf 4, 0, 0\nsubwf 2, 1, 0\nmovf 5, 0, 0\nsubwfb 3, 1, 0\n"),
      on("-= access", 2732, B_ADD, in_slot(2), at(a, 2),
          kXY + "movf a + 2, 0, 0\nsubwf 2, 1, 0\nmovf a + 3, 0, 0\nsubwfb 3, 1, 0\n"),
      on("-= banked", 2733, B_ADD, in_slot(2), at(v, 2),
          kXY + "movlb high( v + 2 )\nmovf v + 2, 0, 1\nsubwf 2, 1, 0\nmovf v + 3, 0, 1\nsubwfb 3, 1, 0\n"),
      on("-= stacked", 2735, B_ADD, in_slot(2), code(nullptr),
          kXY + "movlw 254\nmovf PLUSW1, 0, 0\nsubwf 2, 1, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\n"
            "subwfb 3, 1, 0\n"),
      on("-= FSR0", 2736, B_ADD, in_slot(2), ptr(),
          kXY + "movf POSTINC0, 0, 0\nsubwf 2, 1, 0\nmovf POSTDEC0, 0, 0\nsubwfb 3, 1, 0\n"),
      on("-= program memory", 2737, B_ADD, in_slot(2), ptr(),
          kXY + "tblrdpostinc\nmovf TABLAT, 0, 0\nsubwf 2, 1, 0\ntblrdpostdec\nmovf TABLAT, 0, 0\n"
            "subwfb 3, 1, 0\n"),
      on("-= constant", 2738, B_ADD, in_slot(2), g,
          kXY + "movlw 52\nsubwf 2, 1, 0\nmovlw 18\nsubwfb 3, 1, 0\n"),
      on("-= W zero-extended", 2739, B_ADD, in_slot(2), code(nullptr),
          kXY + "subwf 2, 1, 0\nmovlw 0\nsubwfb 3, 1, 0\n"),
      on("-= W and carry", 2740, B_ADD, in_slot(2), code(nullptr),
          kXY + "clrf PRODL + 1, 0\nrlcf PRODL + 1, 1, 0\nsubwf 2, 1, 0\nmovf PRODL + 1, 0, 0\n"
            "subwfb 3, 1, 0\n"),
      on("-= W sign-extended", 2741, B_ADD, in_slot(2), code(nullptr),
          kXY + "clrf PRODL + 1, 0\nOC_BTFBC WREG+0, 7, 0 --> 2\nsetf PRODL + 1, 0\nsubwf 2, 1, 0\n"
            "movf PRODL + 1, 0, 0\nsubwfb 3, 1, 0\n"),
  });
}

// W5 and L8: in place by fixed constants, one BANKSEL each.
TEST_F(CompoundWideActions, FixedConstants) {
  // The carry is cleared before each rlcf pass so that a 0 enters bit 0; *= 4 is two such passes.
  // The moves by 256 copy in the direction that reads a byte before it is overwritten: from the
  // top for *=, from the bottom for /=. For *= -1, negf sets the carry only when the low byte was
  // 0, and comf keeps it. With 0x00000100 the low byte stays 00 with carry 1, the others become FE
  // FF FF, and adding the carry gives 0xFFFFFF00.
  check_rules({
      on("word *= 2", 2746, B_ADD, at(v, 0), code(nullptr),
          kX + "movlb high( v )\nbcf STATUS, 0, 0\nrlcf v, 1, 1\nrlcf v + 1, 1, 1\n"),
      on("word *= 4", 2747, B_ADD, at(v, 0), code(nullptr),
          kX + "movlb high( v )\nbcf STATUS, 0, 0\nrlcf v, 1, 1\nrlcf v + 1, 1, 1\nbcf STATUS, 0, 0\n"
            "rlcf v, 1, 1\nrlcf v + 1, 1, 1\n"),
      on("word /= 256", 2748, B_ADD, at(v, 0), code(nullptr),
          kX + "movff v + 1\nword2 v\nmovlb high( v + 1 )\nclrf v + 1, 1\n"),
      on("long *= -1", 2871, B_ADD, at(v, 0), code(nullptr),
          kX + "movlb high( v )\nnegf v, 1\ncomf v + 1, 1, 1\ncomf v + 2, 1, 1\ncomf v + 3, 1, 1\n"
            "movlw 0\naddwfc v + 1, 1, 1\naddwfc v + 2, 1, 1\naddwfc v + 3, 1, 1\n"),
      on("long *= 256", 2872, B_ADD, at(v, 0), code(nullptr),
          kX + "movff v + 2\nword2 v + 3\nmovff v + 1\nword2 v + 2\nmovff v\nword2 v + 1\n"
            "movlb high( v )\nclrf v, 1\n"),
      on("banked long /= 256", 2873, B_ADD, at(v, 0), code(nullptr),
          kX + "movff v + 1\nword2 v\nmovff v + 2\nword2 v + 1\nmovff v + 3\nword2 v + 2\n"
            "movlb high( v + 3 )\nclrf v + 3, 1\n"),
      on("access long /= 256", 2874, B_ADD, at(a, 0), code(nullptr),
          kX + "movff a + 1\nword2 a\nmovff a + 2\nword2 a + 1\nmovff a + 3\nword2 a + 2\n"
            "clrf a + 3, 0\n"),
  });
}

// L1, L2, L5, L6: the n-byte routines; through a pointer the bytes go on to r (v+6) unless the
// rule is a statement, and trailing pointer steps are dropped.
TEST_F(CompoundWideActions, LongRoutines) {
  // When the value is wanted in r, the operation works on INDF0 and the copying movff POSTINC0
  // does the step; in a statement the operation itself uses POSTINC0. movff leaves the carry
  // intact between bytes. Where |= 0xFF makes a byte known, r gets its own setf instead of a copy.
  // A leading byte left unchanged is stepped over, as by the first tblrdpostinc of ^= 0x0000FF00,
  // but nothing follows the last changed byte. In -= 0x000100 byte 0 is untouched, yet the borrow
  // must still run into a+2.
  check_rules({
      on("24-bit access += banked", 2750, B_ADD, at(a, 0), at(v, 0),
          kXY + "movlb high( v )\nmovf v, 0, 1\naddwf a, 1, 0\nmovlb high( v + 1 )\nmovf v + 1, 0, 1\n"
            "addwfc a + 1, 1, 0\nmovlb high( v + 2 )\nmovf v + 2, 0, 1\naddwfc a + 2, 1, 0\n"),
      on("32-bit banked -= FSR0", 2852, B_ADD, at(v, 0), ptr(),
          kXY + "movf POSTINC0, 0, 0\nmovlb high( v )\nsubwf v, 1, 1\nmovf POSTINC0, 0, 0\n"
            "movlb high( v )\nsubwfb v + 1, 1, 1\nmovf POSTINC0, 0, 0\nmovlb high( v )\n"
            "subwfb v + 2, 1, 1\nmovf POSTINC0, 0, 0\nmovlb high( v )\nsubwfb v + 3, 1, 1\n"),
      on("24-bit FSR0 ^= access into r", 2761, B_XOR, ptr(), at(a, 0),
          kYX + "movf a, 0, 0\nxorwf INDF0, 1, 0\nmovff POSTINC0\nword2 v + 6\nmovf a + 1, 0, 0\n"
            "xorwf INDF0, 1, 0\nmovff POSTINC0\nword2 v + 7\nmovf a + 2, 0, 0\nxorwf INDF0, 1, 0\n"
            "movff POSTINC0\nword2 v + 8\n"),
      on("24-bit FSR0 ^= access", 2762, B_XOR, ptr(), at(a, 0),
          kYX + "movf a, 0, 0\nxorwf POSTINC0, 1, 0\nmovf a + 1, 0, 0\nxorwf POSTINC0, 1, 0\n"
            "movf a + 2, 0, 0\nxorwf POSTINC0, 1, 0\n"),
      on("32-bit program memory -= banked into r", 2865, B_ADD, ptr(), at(v, 0),
          kYX + "movlb high( v )\nmovf v, 0, 1\ntblrd\nsubwf TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\n"
            "word2 v + 6\nmovlb high( v + 1 )\nmovf v + 1, 0, 1\ntblrd\nsubwfb TABLAT, 1, 0\n"
            "tblwtpostinc\nmovff TABLAT\nword2 v + 7\nmovlb high( v + 2 )\nmovf v + 2, 0, 1\ntblrd\n"
            "subwfb TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 v + 8\nmovlb high( v + 3 )\n"
            "movf v + 3, 0, 1\ntblrd\nsubwfb TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 v + 9\n"),
      on("32-bit access += 1", 2813, B_ADD, at(a, 0), k(1),
          kXY + "incf a, 1, 0\nmovlw 0\naddwfc a + 1, 1, 0\nmovlw 0\naddwfc a + 2, 1, 0\nmovlw 0\n"
            "addwfc a + 3, 1, 0\n"),
      on("32-bit banked &= 0x0000FFFF", 2822, B_AND, at(v, 0), k(0x0000FFFF),
          kXY + "movlb high( v )\nclrf v + 2, 1\nmovlb high( v )\nclrf v + 3, 1\n"),
      on("24-bit FSR0 += 0", 2769, B_ADD, ptr(), k(0), kYX),
      on("32-bit FSR0 |= 0xFF into banked r", 2830, B_OR, ptr(), k(0xFF),
          kYX + "movlb high( v + 6 )\nsetf v + 6, 1\nsetf POSTINC0, 0\nmovff POSTINC0\nword2 v + 7\n"
            "movff POSTINC0\nword2 v + 8\nmovff POSTINC0\nword2 v + 9\n"),
      on("32-bit FSR0 |= 0xFF into access r", 2829, B_OR, ptr(), k(0xFF),
          kYX + "setf a, 0\nsetf POSTINC0, 0\nmovff POSTINC0\nword2 a + 1\nmovff POSTINC0\nword2 a + 2\n"
            "movff POSTINC0\nword2 a + 3\n", a),
      on("32-bit FSR0 |= 1", 2831, B_OR, ptr(), k(1), kYX + "bsf POSTINC0, 0, 0\n"),
      on("32-bit program memory ^= 0x0000FF00", 2840, B_XOR, ptr(), k(0xFF00),
          kYX + "tblrdpostinc\ntblrd\ncomf TABLAT, 1, 0\ntblwtpostinc\n"),
      on("24-bit access -= 0x000100", 2784, B_ADD, at(a, 0), k(0x100),
          kXY + "decf a + 1, 1, 0\nmovlw 0\nsubwfb a + 2, 1, 0\n"),
      on("32-bit program memory -= 1", 2870, B_ADD, ptr(), k(1),
          kYX + "tblrd\ndecf TABLAT, 1, 0\ntblwtpostinc\nmovlw 0\ntblrd\nsubwfb TABLAT, 1, 0\n"
            "tblwtpostinc\nmovlw 0\ntblrd\nsubwfb TABLAT, 1, 0\ntblwtpostinc\nmovlw 0\ntblrd\n"
            "subwfb TABLAT, 1, 0\ntblwtpostinc\n"),
  });
}

// L3, L4, L7: in line. Through a pointer a three-byte result is stored from W, a four-byte one
// copied; rule 2774 hands its low byte to the latch before r.
TEST_F(CompoundWideActions, LongInLine) {
  // A slot operand needs no bank, so a single movlb covers all bytes of a banked destination. In
  // the three-byte forms into r that movlb selects the bank of r, the result is formed in W and
  // movwf stores it twice, which keeps the carry for the next byte. The four-byte forms change the
  // target in place and use movff, which needs no bank selected. For a zero-extended operand, W is
  // loaded with 0 once and serves all the upper bytes, because the results go to the file
  // registers.
  check_rules({
      on("24-bit access += [4]", 2751, B_ADD, at(a, 0), in_slot(4),
          kXY + "movf 4, 0, 0\naddwf a, 1, 0\nmovf 5, 0, 0\naddwfc a + 1, 1, 0\nmovf 6, 0, 0\n"
            "addwfc a + 2, 1, 0\n"),
      on("32-bit banked -= [4]", 2850, B_ADD, at(v, 0), in_slot(4),
          kXY + "movlb high( v )\nmovf 4, 0, 0\nsubwf v, 1, 1\nmovf 5, 0, 0\nsubwfb v + 1, 1, 1\n"
            "movf 6, 0, 0\nsubwfb v + 2, 1, 1\nmovf 7, 0, 0\nsubwfb v + 3, 1, 1\n"),
      on("32-bit |= 16-bit zero-extended", 2817, B_OR, at(v, 0), at(v, 4),
          kXY + "movlb high( v + 4 )\nmovf v + 4, 0, 1\nmovlb high( v )\niorwf v, 1, 1\n"
            "movlb high( v + 5 )\nmovf v + 5, 0, 1\nmovlb high( v )\niorwf v + 1, 1, 1\nmovlw 0\n"
            "iorwf v + 2, 1, 1\niorwf v + 3, 1, 1\n"),
      on("32-bit += byte zero-extended", 2818, B_ADD, at(v, 0), at(v, 4),
          kXY + "movlb high( v + 4 )\nmovf v + 4, 0, 1\nmovlb high( v )\naddwf v, 1, 1\nmovlw 0\n"
            "addwfc v + 1, 1, 1\naddwfc v + 2, 1, 1\naddwfc v + 3, 1, 1\n"),
      on("24-bit FSR0 += [4] into r", 2765, B_ADD, ptr(), in_slot(4),
          kYX + "movlb high( v + 6 )\nmovf 4, 0, 0\naddwf INDF0, 0, 0\nmovwf POSTINC0, 0\n"
            "movwf v + 6, 1\nmovf 5, 0, 0\naddwfc INDF0, 0, 0\nmovwf POSTINC0, 0\nmovwf v + 7, 1\n"
            "movf 6, 0, 0\naddwfc INDF0, 0, 0\nmovwf POSTINC0, 0\nmovwf v + 8, 1\n"),
      on("24-bit FSR0 -= [4]", 2796, B_ADD, ptr(), in_slot(4),
          kYX + "movf 4, 0, 0\nsubwf POSTINC0, 1, 0\nmovf 5, 0, 0\nsubwfb POSTINC0, 1, 0\nmovf 6, 0, 0\n"
            "subwfb POSTINC0, 1, 0\n"),
      on("24-bit program memory += [4] into r", 2774, B_ADD, ptr(), in_slot(4),
          kYX + "movlb high( v + 6 )\nmovf 4, 0, 0\ntblrd\naddwf TABLAT, 0, 0\nmovwf TABLAT, 0\n"
            "movwf v + 6, 1\ntblwtpostinc\nmovf 5, 0, 0\ntblrd\naddwfc TABLAT, 0, 0\nmovwf v + 7, 1\n"
            "movwf TABLAT, 0\ntblwtpostinc\nmovf 6, 0, 0\ntblrd\naddwfc TABLAT, 0, 0\n"
            "movwf v + 8, 1\nmovwf TABLAT, 0\ntblwtpostinc\n"),
      on("24-bit program memory -= [4] into r", 2803, B_ADD, ptr(), in_slot(4),
          kYX + "movlb high( v + 6 )\nmovf 4, 0, 0\ntblrd\nsubwf TABLAT, 0, 0\nmovwf v + 6, 1\n"
            "movwf TABLAT, 0\ntblwtpostinc\nmovf 5, 0, 0\ntblrd\nsubwfb TABLAT, 0, 0\n"
            "movwf v + 7, 1\nmovwf TABLAT, 0\ntblwtpostinc\nmovf 6, 0, 0\ntblrd\n"
            "subwfb TABLAT, 0, 0\nmovwf v + 8, 1\nmovwf TABLAT, 0\ntblwtpostinc\n"),
      on("32-bit program memory &= [4]", 2837, B_AND, ptr(), in_slot(4),
          kYX + "movf 4, 0, 0\ntblrd\nandwf TABLAT, 1, 0\ntblwtpostinc\nmovf 5, 0, 0\ntblrd\n"
            "andwf TABLAT, 1, 0\ntblwtpostinc\nmovf 6, 0, 0\ntblrd\nandwf TABLAT, 1, 0\n"
            "tblwtpostinc\nmovf 7, 0, 0\ntblrd\nandwf TABLAT, 1, 0\ntblwtpostinc\n"),
      on("32-bit FSR0 -= [4] into r", 2859, B_ADD, ptr(), in_slot(4),
          kYX + "movf 4, 0, 0\nsubwf INDF0, 1, 0\nmovff POSTINC0\nword2 v + 6\nmovf 5, 0, 0\n"
            "subwfb INDF0, 1, 0\nmovff POSTINC0\nword2 v + 7\nmovf 6, 0, 0\nsubwfb INDF0, 1, 0\n"
            "movff POSTINC0\nword2 v + 8\nmovf 7, 0, 0\nsubwfb INDF0, 1, 0\nmovff POSTINC0\n"
            "word2 v + 9\n"),
      on("32-bit program memory += [4] into r", 2836, B_ADD, ptr(), in_slot(4),
          kYX + "movf 4, 0, 0\ntblrd\naddwf TABLAT, 1, 0\nmovff TABLAT\nword2 v + 6\ntblwtpostinc\n"
            "movf 5, 0, 0\ntblrd\naddwfc TABLAT, 1, 0\nmovff TABLAT\nword2 v + 7\ntblwtpostinc\n"
            "movf 6, 0, 0\ntblrd\naddwfc TABLAT, 1, 0\nmovff TABLAT\nword2 v + 8\ntblwtpostinc\n"
            "movf 7, 0, 0\ntblrd\naddwfc TABLAT, 1, 0\nmovff TABLAT\nword2 v + 9\ntblwtpostinc\n"),
  });
}

// A variable or frame-slot destination is the value's location; one through a pointer leaves
// the parent's result location alone.
TEST_F(CompoundWideActions, ResultRecord) {
  // One rule each from the word routines, the fixed constants and the zero-extended forms is among
  // these. The numbers for banked destinations are run on an access variable too, as only the
  // returned record is examined.
  for (int rule : {2685, 2746, 2817, 2854, 2874}) {
    SCOPED_TRACE(rule);
    pcodell_t *p = tree(N(I_NOP));
    p->data.expr.cop = B_AND;
    // The destination a+1 differs from the operand v+0 in symbol and offset, so the expected pair
    // can only have been taken from the destination.
    const attrib_t r = run_rule(rule, p, stale(), {at(a, 1), at(v, 0)});
    EXPECT_EQ(r.sym, a);
    EXPECT_EQ(r.offset, 1);
    free_list(r.ilist);
  }
  // A frame-slot destination names its slot, which the parent reads the value from.
  const attrib_t g = gconst(INT_CONST, 0x1234);
  // Only the first entry spells out std::tuple; it fixes the element type to which the other
  // braces convert. The sub-operators of 2705 to 2710 must be ones the rule accepts, or the
  // program stops before a record comes back.
  for (auto [rule, cop, y] : {std::tuple{2699, B_ADD, in_slot(4)}, {2700, B_OR, at(a, 2)}, {2701, B_ADD, at(v, 2)},
                              {2702, B_XOR, at(PRODLsym, 0)}, {2703, B_ADD, g}, {2704, B_ADD, code(nullptr)},
                              {2705, B_ADD, code(nullptr)}, {2706, B_XOR, code(nullptr)}, {2707, B_ADD, code(nullptr)},
                              {2708, B_AND, code(nullptr)}, {2709, B_ADD, code(nullptr)}, {2710, B_AND, code(nullptr)},
                              {2711, B_ADD, ptr()}, {2712, B_OR, ptr()}, {2731, B_ADD, in_slot(4)},
                              {2732, B_ADD, at(a, 2)}, {2733, B_ADD, at(v, 2)}, {2734, B_ADD, at(PRODLsym, 0)},
                              {2735, B_ADD, code(nullptr)}, {2736, B_ADD, ptr()}, {2737, B_ADD, ptr()},
                              {2738, B_ADD, g}, {2739, B_ADD, code(nullptr)}, {2740, B_ADD, code(nullptr)},
                              {2741, B_ADD, code(nullptr)}}) {
    SCOPED_TRACE(rule);
    pcodell_t *p = tree(N(I_NOP));
    p->data.expr.cop = cop;
    // None of the operands in the table sits at offset 3, so finding 3 in the result shows that
    // the slot came from the destination and not from y.
    const attrib_t r = run_rule(rule, p, stale(), {in_slot(3), y});
    EXPECT_EQ(r.offset, 3);
    free_list(r.ilist);
  }
  // The opposite case: rule 2761 writes through FSR0 and copies the bytes to the location its
  // parent asked for. That location, v+6, is passed in as the result record, and neither operand
  // names it, so it must come back unchanged.
  pcodell_t *p = tree(N(I_NOP));
  p->data.expr.cop = B_ADD;
  const attrib_t r = run_rule(2761, p, at(v, 6), {code(nullptr), at(a, 0)});
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 6);
  free_list(r.ilist);
}

// Rules 2705 to 2710 share their texts in pairs: the action stops on the other pair's
// sub-operator, and the constant floating-point operand of 2703 stops too.
TEST_F(CompoundWideActions, ChecksOfTheSubOperator) {
  // The accepted sub-operators are B_ADD for 2705, 2707 and 2709 and the bitwise ones for 2706,
  // 2708 and 2710, so each entry here passes one from the other side. The texts cannot stand in
  // for each other: 2710, for example, handles the high byte first, which would leave an addition
  // without the carry from the low byte.
  for (auto [rule, cop] : {std::pair{2705, B_OR}, {2706, B_ADD}, {2707, B_XOR}, {2708, B_ADD}, {2709, B_AND},
                           {2710, B_ADD}}) {
    SCOPED_TRACE(rule);
    pcodell_t *p = tree(N(I_NOP));
    p->data.expr.cop = cop;
    // The rule runs in a child process that ends there, so no result list comes back to be freed
    // and the loop goes on in the parent.
    EXPECT_DEATH(run_rule(rule, p, stale(), {in_slot(2), code(nullptr)}), kDeath);
  }
  pcodell_t *p = tree(N(I_NOP));
  p->data.expr.cop = B_ADD;
  // B_ADD is accepted by this rule with the integer constant in WordIntoSlot, so the constant's
  // type is what stops it here.
  EXPECT_DEATH(run_rule(2703, p, stale(), {in_slot(2), gconst(FLOAT_CONST, 0)}), kDeath);
}

}  // namespace
