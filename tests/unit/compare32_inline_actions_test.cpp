// 24- and 32-bit ordered comparisons written out in line: a frame slot against a stacked value,
// a general constant, a byte in W or a value in program memory, and the comparisons with a bare
// 0. Each rule's action on hand-filled records compared as listing text: every template written
// out at one width or both, each greater-than rule against its less-than twin.
#include <gtest/gtest.h>

#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// Pins down, as exact text, the instructions that the comparison rules emit and the order in which
// they join their operands' code. two() and zero() pack a rule number, a deferred call of run_rule
// and the expected listing into a RuleCase. The template tests hand tables of these to
// check_rules; the twin and refusal tests call run() themselves and leave the expected text empty.
// Operand code is only a label, "s" for the slot and "o" for the other operand, so a changed join
// order fails just like a changed instruction.
const char *const kDeath = "Internal compiler error";
// The listing line of marker("s"), which stands in for whatever code would compute the slot
// operand; kO is the same for the other operand.
const std::string kS = "OC_LABEL: s\n";
const std::string kO = "OC_LABEL: o\n";

// Ends every line with a newline, the last one included, so the result can be appended directly to
// kSO, kOS or kS.
std::string L(std::initializer_list<const char *> lines) {
  std::string s;
  for (const char *l : lines) s += std::string(l) + "\n";
  return s;
}

// Each helper returns a case whose records and trees are built only when its run() is called, so a
// table row holds no code list until then. The slot stays at [8] in nearly all cases: byte n of it
// is listed as 8 + n, which puts the sign byte at 10 for 24 bits and at 11 for 32.
class Compare32Inline : public VariablesTest {
 protected:
  // The slot S (byte 0 at [8], code "s") as kid skid, the other operand (code "o") as the other.
  RuleCase two(const char *what, int rule, int skid, attrib_t other, const std::string &expected) {
    // skid decides only the order of the two records passed to the rule. The labels stay tied to
    // the operands, not to the kid positions, and this is what lets GreaterThanTwins compare
    // listings after swapping the kids.
    return {what, rule,
            [=] {
              // The lambda captures by value and is not mutable, so other is const inside it; the
              // local copy o is needed to attach a code list. Any ilist the caller left in other
              // is replaced here.
              attrib_t s = in_slot(8, marker("s")), o = other;
              o.ilist = marker("o");
              return skid == 0 ? run_rule(rule, node, stale(), {s, o}) : run_rule(rule, node, stale(), {o, s});
            },
            expected};
  }
  // A comparison with the constant leaf `k` on side cnst_kid; kid is the slot [8] or V.
  RuleCase zero(const char *what, int rule, int op, int cnst_op, int cnst_kid, uint32_t k, attrib_t kid,
                const std::string &expected) {
    // The constant is a leaf in the tree and has no record, so run_rule gets just the one for the
    // remaining operand. The rule has to read the constant from the node itself, hence cnst_kid
    // must match the side that the rule expects.
    return {what, rule,
            [=] {
              // A copy, because the captured kid is const here and the marker has to be attached
              // to its record.
              attrib_t v = kid;
              v.ilist = marker("s");
              pcodell_t *c = K(cnst_op, cnst_op == I_CNST24 ? CONST_S24 : CONST_S32, k);
              pcodell_t *p = tree(cnst_kid == 0 ? N(op, c, N(I_NOP)) : N(op, N(I_NOP), c));
              return run_rule(rule, p, stale(), {v});
            },
            expected};
  }
};

// Slot code first is what the stacked, W and program memory forms expect. For W the order matters:
// its value is live in the register, so slot code running afterwards could overwrite it. Forms
// with a general constant expect kOS instead.
const std::string kSO = kS + kO;
const std::string kOS = kO + kS;

// Unsigned x - y, byte by byte: Carry clear exactly when x < y. The 24-bit templates written
// out; the stacked operand is read below FSR1 and popped at the end.
TEST_F(Compare32Inline, UnsignedTemplates24) {
  // Only MOVLW and MOVF stand between the byte steps; neither touches Carry, so the borrow passes
  // through, and SUBFSR leaves it alone too. The literals 253 to 255 are -3 to -1 as PLUSW1
  // offsets. SUBFWB always takes a borrow in, so M2 and W2 set Carry first, while G2 starts with
  // SUBLW and needs no preset. 0x123456 splits into 86, 52, 18. For W1 with S = 1 and W = 2, 1 - 2
  // borrows, the two zero bytes pass the borrow on, and Carry ends clear: less.
  check_rules({
      two("M1: S - stacked", 2004, 0, code(nullptr),
          kSO + L({"movlw 253", "movf PLUSW1, 0, 0", "subwf 8, 0, 0", "movlw 254", "movf PLUSW1, 0, 0",
                   "subwfb 9, 0, 0", "movlw 255", "movf PLUSW1, 0, 0", "subwfb 10, 0, 0", "subfsr 1, 3"})),
      two("M2: stacked - S", 2005, 1, code(nullptr),
          kSO + L({"movlw 253", "movf PLUSW1, 0, 0", "bsf STATUS, 0, 0", "subfwb 8, 0, 0", "movlw 254",
                   "movf PLUSW1, 0, 0", "subfwb 9, 0, 0", "movlw 255", "movf PLUSW1, 0, 0", "subfwb 10, 0, 0",
                   "subfsr 1, 3"})),
      two("G1: S - K", 2010, 0, gconst(INT_CONST, 0x123456),
          kOS + L({"movlw 86", "subwf 8, 0, 0", "movlw 52", "subwfb 9, 0, 0", "movlw 18", "subwfb 10, 0, 0"})),
      two("G1 with an address", 2010, 0, address(v, 2),
          kOS + L({"movlw v + 2", "subwf 8, 0, 0", "movlw high( v + 2 )", "subwfb 9, 0, 0", "movlw upper( v + 2 )",
                   "subwfb 10, 0, 0"})),
      two("G2: K - S", 2011, 1, gconst(INT_CONST, 0x123456),
          kOS + L({"movf 8, 0, 0", "sublw 86", "movlw 52", "subfwb 9, 0, 0", "movlw 18", "subfwb 10, 0, 0"})),
      two("W1: S - W", 2012, 0, code(nullptr),
          kSO + L({"subwf 8, 0, 0", "movlw 0", "subwfb 9, 0, 0", "movlw 0", "subwfb 10, 0, 0"})),
      two("W2: W - S", 2013, 1, code(nullptr),
          kSO + L({"bsf STATUS, 0, 0", "subfwb 8, 0, 0", "movlw 0", "subfwb 9, 0, 0", "movlw 0", "subfwb 10, 0, 0"})),
  });
}

// 32 bits: one more byte, the stack literals from -4, four bytes popped; an address constant
// compares as a 32-bit value with a zero top byte.
TEST_F(Compare32Inline, UnsignedTemplates32) {
  // The first stack literal is now 252, that is -4, and the pop is 4 to match. In G2 the top byte
  // of 0x80123456 is subtracted as plain 128, with no sign step. W2 widens the byte in W by using
  // 0 for each of the three upper bytes.
  check_rules({
      two("M1", 2186, 0, code(nullptr),
          kSO + L({"movlw 252", "movf PLUSW1, 0, 0", "subwf 8, 0, 0", "movlw 253", "movf PLUSW1, 0, 0",
                   "subwfb 9, 0, 0", "movlw 254", "movf PLUSW1, 0, 0", "subwfb 10, 0, 0", "movlw 255",
                   "movf PLUSW1, 0, 0", "subwfb 11, 0, 0", "subfsr 1, 4"})),
      two("G1 with an address", 2192, 0, address(v, 2),
          kOS + L({"movlw v + 2", "subwf 8, 0, 0", "movlw high( v + 2 )", "subwfb 9, 0, 0", "movlw upper( v + 2 )",
                   "subwfb 10, 0, 0", "movlw 0", "subwfb 11, 0, 0"})),
      two("G2", 2193, 1, gconst(INT_CONST, static_cast<int32_t>(0x80123456)),
          kOS + L({"movf 8, 0, 0", "sublw 86", "movlw 52", "subfwb 9, 0, 0", "movlw 18", "subfwb 10, 0, 0",
                   "movlw 128", "subfwb 11, 0, 0"})),
      two("W2", 2195, 1, code(nullptr),
          kSO + L({"bsf STATUS, 0, 0", "subfwb 8, 0, 0", "movlw 0", "subfwb 9, 0, 0", "movlw 0", "subfwb 10, 0, 0",
                   "movlw 0", "subfwb 11, 0, 0"})),
  });
}

// Signed: Carry takes y's sign; when the signs differ a branch skips the subtraction. The
// literal targets land on the closing SUBFSR (stacked operand) or just past the sequence.
TEST_F(Compare32Inline, SignedTemplates24) {
  // A branch operand counts from the next instruction as 1: SM1 has eight instructions before
  // SUBFSR, so 9 reaches it and the pop of 2 still runs on both paths, completing the 3 bytes. A
  // known K fixes its sign at compile time: 0x00FFFFFF has bit 23 set, so Carry is preset to 1 and
  // BNN skips when S is not negative. An address has its sign tested at run time, reloading W
  // after RLCF overwrites it. In ST1, TBLPTR ends on the high byte whether or not the branch is
  // taken. SC1 and SC2 widen W into PRODL, with PRODL + 1 as 0 or 255.
  check_rules({
      two("SM1", 2029, 0, code(nullptr),
          kSO + L({"subfsr 1, 1", "rlcf INDF1, 0, 0", "movf 10, 0, 0", "xorwf INDF1, 0, 0", "OC_BN 9", "movlw 254",
                   "movf PLUSW1, 0, 0", "subwf 8, 0, 0", "movlw 255", "movf PLUSW1, 0, 0", "subwfb 9, 0, 0",
                   "movf INDF1, 0, 0", "subwfb 10, 0, 0", "subfsr 1, 2"})),
      two("SM2", 2030, 1, code(nullptr),
          kSO + L({"subfsr 1, 1", "rlcf 10, 0, 0", "movf 10, 0, 0", "xorwf INDF1, 0, 0", "OC_BN 10", "movlw 254",
                   "movf PLUSW1, 0, 0", "bsf STATUS, 0, 0", "subfwb 8, 0, 0", "movlw 255", "movf PLUSW1, 0, 0",
                   "subfwb 9, 0, 0", "movf INDF1, 0, 0", "subfwb 10, 0, 0", "subfsr 1, 2"})),
      two("ST1", 2031, 0, code(nullptr),
          kSO + L({"tblrdpreinc", "tblrdpreinc", "rlcf TABLAT, 0, 0", "movf 10, 0, 0", "xorwf TABLAT, 0, 0",
                   "OC_BN 12", "tblrdpostdec", "tblrdpostdec", "tblrdpostinc", "movf TABLAT, 0, 0", "subwf 8, 0, 0",
                   "tblrdpostinc", "movf TABLAT, 0, 0", "subwfb 9, 0, 0", "tblrd", "movf TABLAT, 0, 0",
                   "subwfb 10, 0, 0"})),
      two("ST2", 2032, 1, code(nullptr),
          kSO + L({"rlcf 10, 0, 0", "tblrdpreinc", "tblrdpreinc", "movf TABLAT, 0, 0", "xorwf 10, 0, 0", "OC_BN 12",
                   "movf 8, 0, 0", "tblrdpostdec", "tblrdpostdec", "tblrdpostinc", "subwf TABLAT, 0, 0",
                   "movf 9, 0, 0", "tblrdpostinc", "subwfb TABLAT, 0, 0", "movf 10, 0, 0", "tblrd",
                   "subwfb TABLAT, 0, 0"})),
      two("SG1, K = 0", 2039, 0, gconst(INT_CONST, 0),
          kOS + L({"bcf STATUS, 0, 0", "movf 10, 0, 0", "OC_BN 7", "movlw 0", "subwf 8, 0, 0", "movlw 0",
                   "subwfb 9, 0, 0", "movlw 0", "subwfb 10, 0, 0"})),
      two("SG1, K = -1 in 24 bits", 2039, 0, gconst(INT_CONST, 0x00FFFFFF),
          kOS + L({"bsf STATUS, 0, 0", "movf 10, 0, 0", "OC_BNN 7", "movlw 255", "subwf 8, 0, 0", "movlw 255",
                   "subwfb 9, 0, 0", "movlw 255", "subwfb 10, 0, 0"})),
      two("SG1 with an address", 2039, 0, address(v, 2),
          kOS + L({"movlw upper( v + 2 )", "rlcf WREG, 0, 0", "movlw upper( v + 2 )", "xorwf 10, 0, 0", "OC_BN 7",
                   "movlw v + 2", "subwf 8, 0, 0", "movlw high( v + 2 )", "subwfb 9, 0, 0", "movlw upper( v + 2 )",
                   "subwfb 10, 0, 0"})),
      two("SG2, K >= 0", 2040, 1, gconst(INT_CONST, 5),
          kOS + L({"rlcf 10, 0, 0", "OC_BC 7", "movf 8, 0, 0", "sublw 5", "movlw 0", "subfwb 9, 0, 0", "movlw 0",
                   "subfwb 10, 0, 0"})),
      two("SG2, K < 0", 2040, 1, gconst(INT_CONST, -2),
          kOS + L({"rlcf 10, 0, 0", "OC_BNC 7", "movf 8, 0, 0", "sublw 254", "movlw 255", "subfwb 9, 0, 0",
                   "movlw 255", "subfwb 10, 0, 0"})),
      two("SG2 with an address", 2040, 1, address(v, 2),
          kOS + L({"rlcf 10, 0, 0", "movlw upper( v + 2 )", "xorwf 10, 0, 0", "OC_BN 7", "movf 8, 0, 0",
                   "sublw v + 2", "movlw high( v + 2 )", "subfwb 9, 0, 0", "movlw upper( v + 2 )",
                   "subfwb 10, 0, 0"})),
      two("SC1", 2042, 0, code(nullptr),
          kSO + L({"movwf PRODL, 0", "clrf PRODL + 1, 0", "OC_BTFBC PRODL+0, 7, 0 --> 2", "setf PRODL + 1, 0",
                   "rlcf PRODL, 0, 0", "movf 10, 0, 0", "xorwf PRODL, 0, 0", "OC_BN 7", "movf PRODL, 0, 0",
                   "subwf 8, 0, 0", "movf PRODL + 1, 0, 0", "subwfb 9, 0, 0", "movf PRODL + 1, 0, 0",
                   "subwfb 10, 0, 0"})),
      two("SC2", 2043, 1, code(nullptr),
          kSO + L({"movwf PRODL, 0", "clrf PRODL + 1, 0", "OC_BTFBC PRODL+0, 7, 0 --> 2", "setf PRODL + 1, 0",
                   "rlcf 10, 0, 0", "movf 10, 0, 0", "xorwf PRODL, 0, 0", "OC_BN 7", "movf 8, 0, 0",
                   "subwf PRODL, 0, 0", "movf PRODL + 1, 0, 0", "subfwb 9, 0, 0", "movf PRODL + 1, 0, 0",
                   "subfwb 10, 0, 0"})),
      two("SW1", 2044, 0, code(nullptr),
          kSO + L({"movwf PRODL, 0", "bcf STATUS, 0, 0", "movf 10, 0, 0", "OC_BN 7", "movf PRODL, 0, 0",
                   "subwf 8, 0, 0", "movlw 0", "subwfb 9, 0, 0", "movlw 0", "subwfb 10, 0, 0"})),
      two("SW2", 2045, 1, code(nullptr),
          kSO + L({"movwf PRODL, 0", "rlcf 10, 0, 0", "OC_BC 7", "movf 8, 0, 0", "subwf PRODL, 0, 0", "movlw 0",
                   "subfwb 9, 0, 0", "movlw 0", "subfwb 10, 0, 0"})),
  });
}

// 32 bits: the targets move by the added byte step; the special rows.
TEST_F(Compare32Inline, SignedTemplates32) {
  // The sign is bit 31 now: 0x80000000 takes the preset-1 path, while 0x00800000 puts 128 in byte
  // 2 and still counts as positive. ST2 has fifteen instructions after its branch, so 16 lands
  // just past them. Rule 2234 can leave the byte in W because neither BCF nor the bit test on [11]
  // changes W; rule 2320 saves it in PRODL and reloads it, which adds one instruction inside the
  // skipped part and moves the target from 8 to 9.
  check_rules({
      two("SM1", 2223, 0, code(nullptr),
          kSO + L({"subfsr 1, 1", "rlcf INDF1, 0, 0", "movf 11, 0, 0", "xorwf INDF1, 0, 0", "OC_BN 12", "movlw 253",
                   "movf PLUSW1, 0, 0", "subwf 8, 0, 0", "movlw 254", "movf PLUSW1, 0, 0", "subwfb 9, 0, 0",
                   "movlw 255", "movf PLUSW1, 0, 0", "subwfb 10, 0, 0", "movf INDF1, 0, 0", "subwfb 11, 0, 0",
                   "subfsr 1, 3"})),
      two("ST2", 2226, 1, code(nullptr),
          kSO + L({"rlcf 11, 0, 0", "tblrdpreinc", "tblrdpreinc", "tblrdpreinc", "movf TABLAT, 0, 0",
                   "xorwf 11, 0, 0", "OC_BN 16", "movf 8, 0, 0", "tblrdpostdec", "tblrdpostdec", "tblrdpostdec",
                   "tblrdpostinc", "subwf TABLAT, 0, 0", "movf 9, 0, 0", "tblrdpostinc", "subwfb TABLAT, 0, 0",
                   "movf 10, 0, 0", "tblrdpostinc", "subwfb TABLAT, 0, 0", "movf 11, 0, 0", "tblrd",
                   "subwfb TABLAT, 0, 0"})),
      two("SG1, K < 0 by bit 31", 2229, 0, gconst(INT_CONST, static_cast<int32_t>(0x80000000)),
          kOS + L({"bsf STATUS, 0, 0", "movf 11, 0, 0", "OC_BNN 9", "movlw 0", "subwf 8, 0, 0", "movlw 0",
                   "subwfb 9, 0, 0", "movlw 0", "subwfb 10, 0, 0", "movlw 128", "subwfb 11, 0, 0"})),
      two("SG1, bit 23 set is positive", 2229, 0, gconst(INT_CONST, 0x00800000),
          kOS + L({"bcf STATUS, 0, 0", "movf 11, 0, 0", "OC_BN 9", "movlw 0", "subwf 8, 0, 0", "movlw 0",
                   "subwfb 9, 0, 0", "movlw 128", "subwfb 10, 0, 0", "movlw 0", "subwfb 11, 0, 0"})),
      two("SC1, sign from the high byte", 2318, 1, code(nullptr),
          kSO + L({"movwf PRODL, 0", "clrf PRODL + 1, 0", "OC_BTFBC PRODL+0, 7, 0 --> 2", "setf PRODL + 1, 0",
                   "rlcf PRODL + 1, 0, 0", "movf 11, 0, 0", "xorwf PRODL + 1, 0, 0", "OC_BN 9", "movf PRODL, 0, 0",
                   "subwf 8, 0, 0", "movf PRODL + 1, 0, 0", "subwfb 9, 0, 0", "movf PRODL + 1, 0, 0",
                   "subwfb 10, 0, 0", "movf PRODL + 1, 0, 0", "subwfb 11, 0, 0"})),
      two("SW1, the byte kept in W", 2234, 0, code(nullptr),
          kSO + L({"bcf STATUS, 0, 0", "OC_BTFBS [11], 7 --> 8", "subwf 8, 0, 0", "movlw 0", "subwfb 9, 0, 0",
                   "movlw 0", "subwfb 10, 0, 0", "movlw 0", "subwfb 11, 0, 0"})),
      two("SW1 through PRODL", 2320, 1, code(nullptr),
          kSO + L({"movwf PRODL, 0", "bcf STATUS, 0, 0", "OC_BTFBS [11], 7 --> 9", "movf PRODL, 0, 0",
                   "subwf 8, 0, 0", "movlw 0", "subwfb 9, 0, 0", "movlw 0", "subwfb 10, 0, 0", "movlw 0",
                   "subwfb 11, 0, 0"})),
      two("SW2", 2235, 1, code(nullptr),
          kSO + L({"movwf PRODL, 0", "rlcf 11, 0, 0", "OC_BC 9", "movf 8, 0, 0", "subwf PRODL, 0, 0", "movlw 0",
                   "subfwb 9, 0, 0", "movlw 0", "subfwb 10, 0, 0", "movlw 0", "subfwb 11, 0, 0"})),
  });
}

// a > b is b < a: each greater-than rule emits what its less-than twin with the operands
// swapped emits.
TEST_F(Compare32Inline, GreaterThanTwins) {
  // The less-than rule, its twin, and which kid of the less-than rule is the slot.
  struct twin_t {
    // skid is the slot's kid number under lt; under gt the slot is the other kid.
    int lt, gt, skid;
  };
  // Rules 2234 and 2320 are left out on purpose of this equality check: their listings differ, one
  // keeping the byte in W and the other going through PRODL, and SignedTemplates32 spells out
  // both. A new pair belongs here only if the two listings match, or if it gets its own exception
  // below.
  const twin_t twins[] = {{2004, 2072, 0}, {2005, 2071, 1}, {2010, 2078, 0}, {2011, 2077, 1}, {2012, 2080, 0}, {2013, 2079, 1}, {2186, 2276, 0}, {2187, 2275, 1}, {2192, 2282, 0}, {2193, 2281, 1}, {2194, 2284, 0}, {2195, 2283, 1}, {2029, 2100, 0}, {2030, 2099, 1}, {2031, 2102, 0}, {2032, 2101, 1}, {2039, 2108, 0}, {2040, 2107, 1}, {2042, 2111, 0}, {2043, 2110, 1}, {2044, 2113, 0}, {2045, 2112, 1}, {2223, 2310, 0}, {2224, 2309, 1}, {2225, 2312, 0}, {2226, 2311, 1}, {2229, 2316, 0}, {2230, 2315, 1}, {2232, 2318, 0}, {2233, 2317, 1}, {2235, 2319, 1}};
  // Both rules of a pair see the same two records with the kids exchanged, so the listings must
  // agree in the order of operand code as well as in the instructions.
  for (const twin_t &t : twins) {
    SCOPED_TRACE(std::to_string(t.lt) + " / " + std::to_string(t.gt));
    const int skid = t.skid;
    // Used as the other operand for every pair, including those that expect a stacked value or W.
    // Being negative at both widths, it takes the signed constant rules down their K < 0 path
    // only; its low bytes are 212, 254 and 255, all different, so a mixed-up byte would show.
    const attrib_t k = gconst(INT_CONST, -300);
    const std::string lt = listed(two("lt", t.lt, skid, k, "").run().ilist);
    // 1 - skid moves the slot to the opposite kid, turning x < y into y > x.
    const std::string gt = listed(two("gt", t.gt, 1 - skid, k, "").run().ilist);
    // Rule 2318 tests the sign in PRODL + 1, where 2232 tests it in PRODL. The outcome is the
    // same, since PRODL + 1 is 0 or 255 according to bit 7 of PRODL, but the text is not, so the
    // difference itself is asserted.
    if (t.gt == 2318)
      EXPECT_NE(lt, gt);  // reads the sign from PRODL + 1 instead
    else
      EXPECT_EQ(lt, gt);
  }
}

// With a bare 0: unsigned S < 0 never holds, 0 < S is the OR of the bytes, signed S < 0 is the
// sign bit; a banked V's sign bit is masked into Z.
TEST_F(Compare32Inline, ComparisonsWithZero) {
  // The answer's sense differs from the templates above. RLCF moves the sign bit into Carry, so
  // Carry set means S < 0, and the unsigned form clears Carry for a condition that is never true.
  // The OR and AND forms answer in Z, clear when the comparison holds: S = 0x000100 gives 0 | 1 |
  // 0 = 1, so 0 < S. The banked rows address the top byte, offset 4 + 2 = 6 for 24 bits and 0 + 3
  // for 32, after MOVLB selects the bank.
  check_rules({
      zero("unsigned S < 0", 2014, I_LT24U, I_CNST24, 1, 0, in_slot(8), kS + L({"bcf STATUS, 0, 0"})),
      zero("unsigned 0 > S", 2286, I_GT32U, I_CNST32, 0, 0, in_slot(8), kS + L({"bcf STATUS, 0, 0"})),
      zero("unsigned 0 < S", 2015, I_LT24U, I_CNST24, 0, 0, in_slot(8),
           kS + L({"movf 8, 0, 0", "iorwf 9, 0, 0", "iorwf 10, 0, 0"})),
      zero("unsigned S > 0", 2285, I_GT32U, I_CNST32, 1, 0, in_slot(8),
           kS + L({"movf 8, 0, 0", "iorwf 9, 0, 0", "iorwf 10, 0, 0", "iorwf 11, 0, 0"})),
      zero("signed S < 0", 2041, I_LT24S, I_CNST24, 1, 0, in_slot(8), kS + L({"rlcf 10, 0, 0"})),
      zero("signed 0 > S", 2321, I_GT32S, I_CNST32, 0, 0, in_slot(8), kS + L({"rlcf 11, 0, 0"})),
      zero("banked V < 0", 2027, I_LT24S, I_CNST24, 1, 0, at(v, 4),
           kS + L({"movlb high( v + 4 )", "movlw 128", "andwf v + 6, 0, 1"})),
      zero("banked V < 0, 32 bits", 2243, I_LT32S, I_CNST32, 1, 0, at(v, 0),
           kS + L({"movlb high( v )", "movlw 128", "andwf v + 3, 0, 1"})),
  });
}

// A constant other than 0 under a bare-0 rule, a float constant under an in-line one.
TEST_F(Compare32Inline, RefusedOperands) {
  // The constant 1 sits on the right, where these rules look for their 0. The operator in the node
  // is the same for all three, signed rule 2041 included; what is under test is the constant's
  // value. EXPECT_DEATH runs the statement in a child process, so the abort does not end the test
  // program.
  for (int rule : {2014, 2041, 2081})
    EXPECT_DEATH(zero("", rule, I_LT24U, I_CNST24, 1, 1, in_slot(8), "").run(),
                 kDeath);
  // The 32-bit counterparts with the constant on the left, as in 0 > S.
  for (int rule : {2197, 2286, 2321})
    EXPECT_DEATH(zero("", rule, I_LT32U, I_CNST32, 0, 1, in_slot(8), "").run(),
                 kDeath);
  // Rule 2229 accepts integer constants in SignedTemplates32, so the refusal here comes from the
  // constant's type and not from its bits, which are those of 1.0f.
  EXPECT_DEATH(two("", 2229, 0, gconst(FLOAT_CONST, 0x3f800000), "").run(), kDeath);
  // The same refusal at 24 bits, with the constant as the left operand.
  EXPECT_DEATH(two("", 2011, 1, gconst(FLOAT_CONST, 0x3f800000), "").run(), kDeath);
}

}  // namespace
