// Stores of a computed value into named variables and frame slots: each rule's action run on
// hand-filled records and compared as listing text, the words its result record names, and a
// few stores labelled and reduced through the real tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// Adds builders for table cases to the shared variables. Each builder returns a closure that runs
// one rule on hand-filled records, paired with the listing it must produce; the marker labels at
// the front of that listing show in which order the rule joined its operands' code.
class AssignActions : public VariablesTest {
 protected:
  // The rule run on a target whose code is the marker "x" and a value whose code is "y".
  RuleCase store(const char *what, int rule, attrib_t target, attrib_t value, const std::string &expected) {
    return {what, rule,
            [=] {
              // The lambda's captures are const, so the records are copied before their lists are
              // set. The markers are made here too, which gives each run its own lists.
              attrib_t t = target, s = value;
              t.ilist = marker("x");
              s.ilist = marker("y");
              return run_rule(rule, node, stale(), {t, s});
            },
            "OC_LABEL: x\nOC_LABEL: y\n" + expected};
  }

  // A general-constant rule: the constant's code (marker "k") comes before the target's ("x").
  RuleCase constant(const char *what, int rule, attrib_t target, attrib_t k, const std::string &expected) {
    // The records are still passed target first; only the joined code is the other way round. A
    // rule that joined its lists in operand order would print x before k and fail.
    return {what, rule,
            [=] {
              attrib_t t = target, c = k;
              t.ilist = marker("x");
              c.ilist = marker("k");
              return run_rule(rule, node, stale(), {t, c});
            },
            "OC_LABEL: k\nOC_LABEL: x\n" + expected};
  }
  // A literal-leaf rule, the leaf holding `word` at 8 or 16 bits.
  pcodell_t *literal_node(int bits, uint32_t word) {
    // The literal sits in the tree as the right kid of the move, because these rules take its
    // value from the leaf and get no record for it.
    return tree(N(bits == 8 ? I_MOV8 : I_MOV16, N(I_NOP),
                  K(bits == 8 ? I_CNST8 : I_CNST16, bits == 8 ? CONST_U8 : CONST_U16, word)));
  }
  RuleCase literal(const char *what, int rule, int bits, uint32_t word, attrib_t target,
                   const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t t = target;
              t.ilist = marker("x");
              // Only the target has a record here; a second one for the value would not match the
              // rule's operand list.
              return run_rule(rule, literal_node(bits, word), stale(), {t});
            },
            "OC_LABEL: x\n" + expected};
  }

  // The frame offset set here is the slot number that shows up in the listing when the variable is
  // reached through I_IDSTK.
  sym_t *local(const char *name, int frame_offset) {
    sym_t *s = variable(name);
    s->data.var.offset = frame_offset;
    return s;
  }
};

// ---- Into named variables ----------------------------------------------------------------------

TEST_F(AssignActions, MovesBetweenDataLocations) {
  // MOVFF carries full data addresses in its two words, source first and destination in `word2`,
  // so even banked operands need no MOVLB. Wider values are copied from the lowest byte up, one
  // MOVFF for each byte: the three-byte case runs from v + 4 to v + 6.
  check_rules({
      store("byte, access to access", 181, at(a, 0), at(a, 4), "movff a + 4\nword2 a\n"),
      store("byte, banked to access", 182, at(a, 1), at(v, 3), "movff v + 3\nword2 a + 1\n"),
      store("PROD into a banked word: no BANKSEL", 246, at(v, 2), at(PRODLsym, 0),
            "movff PRODL\nword2 v + 2\nmovff PRODL + 1\nword2 v + 3\n"),
      store("word, banked to banked", 248, at(v, 0), at(v, 4), "movff v + 4\nword2 v\nmovff v + 5\nword2 v + 1\n"),
      store("three bytes", 307, at(v, 0), at(v, 4),
            "movff v + 4\nword2 v\nmovff v + 5\nword2 v + 1\nmovff v + 6\nword2 v + 2\n"),
      store("return area into a banked long", 332, at(v, 4), at(a, 0),
            "movff a\nword2 v + 4\nmovff a + 1\nword2 v + 5\nmovff a + 2\nword2 v + 6\nmovff a + 3\nword2 v + 7\n"),
  });
}

// A word read uses POSTINC0 and then POSTDEC0: with FSR0 at 100 it reads 100, steps to 101, reads
// 101 and steps back to 100. The program word does the same with TBLPTR. Later code can therefore
// use the pointer again as if it had not moved. Frame sources count up from the slot number, so a
// long in slot 6 is read from 6 to 9.
TEST_F(AssignActions, MovesFromPointersAndSlots) {
  check_rules({
      store("byte through FSR0, which stays", 183, at(a, 1), code(nullptr), "movff INDF0\nword2 a + 1\n"),
      store("word through FSR0, up and back", 250, at(v, 0), code(nullptr),
            "movff POSTINC0\nword2 v\nmovff POSTDEC0\nword2 v + 1\n"),
      store("program byte, TBLPTR stays", 196, at(v, 2), code(nullptr), "tblrd\nmovff TABLAT\nword2 v + 2\n"),
      store("program word, up and back", 237, at(a, 0), code(nullptr),
            "tblrdpostinc\nmovff TABLAT\nword2 a\ntblrdpostdec\nmovff TABLAT\nword2 a + 1\n"),
      store("frame byte", 178, at(a, 1), in_slot(5), "movsf 5\nword2 a + 1\n"),
      store("frame long into banked RAM", 335, at(v, 0), in_slot(6),
            "movsf 6\nword2 v\nmovsf 7\nword2 v + 1\nmovsf 8\nword2 v + 2\nmovsf 9\nword2 v + 3\n"),
  });
}

// The last operand is the bank bit: 0 for access RAM, 1 for the bank chosen by MOVLB. Zero
// extension clears the high byte with CLRF, which leaves W alone, so the stored byte is still
// there afterwards. In the banked word the CLRF relies on the bank selected for the low byte.
TEST_F(AssignActions, StoresOfW) {
  check_rules({
      store("byte, access", 179, at(a, 1), code(nullptr), "movwf a + 1, 0\n"),
      store("byte, banked", 190, at(v, 1), code(nullptr), "movlb high( v + 1 )\nmovwf v + 1, 1\n"),
      store("zero-extended, access", 231, at(a, 0), code(nullptr), "movwf a, 0\nclrf a + 1, 0\n"),
      store("zero-extended, banked: one BANKSEL", 245, at(v, 2), code(nullptr),
            "movlb high( v + 2 )\nmovwf v + 2, 1\nclrf v + 3, 1\n"),
  });
}

// The value's own code has already written the target, so no move is added. The two operand lists
// must still be joined and kept, which the markers in front of the empty expectation check.
TEST_F(AssignActions, InPlaceFormsEmitNothing) {
  std::vector<RuleCase> cases;
  for (int rule : {185, 197, 238, 252, 304, 309, 330, 339})
    cases.push_back(store("in place", rule, at(v, 2), at(v, 2), ""));
  check_rules(cases);
}

// ---- Into frame slots --------------------------------------------------------------------------

TEST_F(AssignActions, SlotFromSlotAndW) {
  // MOVSS copies slot to slot without touching W. When both offsets are equal the copy would do
  // nothing and is left out: rule 203 emits an instruction for 7 into 3 but none for 4 into 4. The
  // decision depends on the offsets, not on the rule number.
  check_rules({
      store("byte", 203, in_slot(3), in_slot(7), "movss 7\nword2 3\n"),
      store("three bytes", 314, in_slot(1), in_slot(8), "movss 8\nword2 1\nmovss 9\nword2 2\nmovss 10\nword2 3\n"),
      store("x = x, byte", 203, in_slot(4), in_slot(4), ""),
      store("x = x, word", 266, in_slot(4), in_slot(4), ""),
      store("x = x, long", 346, in_slot(4), in_slot(4), ""),
      store("W", 204, in_slot(4), code(nullptr), "movwf 4, 0\n"),
      store("in place", 276, in_slot(4), in_slot(4), ""),
  });
}

// Each byte goes through W: MOVF with a middle operand of 0 loads it, and MOVWF puts it in the
// slot. The slot store has bank bit 0 and does not change the bank register, so a single MOVLB
// before the first byte serves the entire value. What W held before is lost.
TEST_F(AssignActions, SlotFromDataThroughW) {
  check_rules({
      store("PROD: no BANKSEL", 260, in_slot(2), at(PRODLsym, 0),
            "movf PRODL, 0, 0\nmovwf 2, 0\nmovf PRODL + 1, 0, 0\nmovwf 3, 0\n"),
      store("banked word: one BANKSEL", 263, in_slot(5), at(v, 0),
            "movlb high( v )\nmovf v, 0, 1\nmovwf 5, 0\nmovf v + 1, 0, 1\nmovwf 6, 0\n"),
      store("access three bytes", 312, in_slot(0), at(a, 1),
            "movf a + 1, 0, 0\nmovwf 0, 0\nmovf a + 2, 0, 0\nmovwf 1, 0\nmovf a + 3, 0, 0\nmovwf 2, 0\n"),
      store("banked long", 345, in_slot(8), at(v, 4),
            "movlb high( v + 4 )\nmovf v + 4, 0, 1\nmovwf 8, 0\nmovf v + 5, 0, 1\nmovwf 9, 0\n"
            "movf v + 6, 0, 1\nmovwf 10, 0\nmovf v + 7, 0, 1\nmovwf 11, 0\n"),
  });
}

// Where the pointer ends depends on the width. A word goes up and back to its first byte. Three
// and four bytes step up and read the last one without a step, so from address 100 a three-byte
// read ends with FSR0 at 102. Reads through TBLPTR follow the same pattern, with each byte passing
// through TABLAT and W.
TEST_F(AssignActions, SlotFromPointers) {
  check_rules({
      store("byte through FSR0", 205, in_slot(4), code(nullptr), "movf INDF0, 0, 0\nmovwf 4, 0\n"),
      store("word through FSR0", 268, in_slot(4), code(nullptr),
            "movf POSTINC0, 0, 0\nmovwf 4, 0\nmovf POSTDEC0, 0, 0\nmovwf 5, 0\n"),
      store("three bytes through FSR0", 315, in_slot(4), code(nullptr),
            "movf POSTINC0, 0, 0\nmovwf 4, 0\nmovf POSTINC0, 0, 0\nmovwf 5, 0\nmovf INDF0, 0, 0\nmovwf 6, 0\n"),
      store("four bytes through FSR0", 347, in_slot(0), code(nullptr),
            "movf POSTINC0, 0, 0\nmovwf 0, 0\nmovf POSTINC0, 0, 0\nmovwf 1, 0\n"
            "movf POSTINC0, 0, 0\nmovwf 2, 0\nmovf INDF0, 0, 0\nmovwf 3, 0\n"),
      store("program byte", 206, in_slot(4), code(nullptr), "tblrd\nmovf TABLAT, 0, 0\nmovwf 4, 0\n"),
      store("program word", 270, in_slot(4), code(nullptr),
            "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 4, 0\ntblrdpostdec\nmovf TABLAT, 0, 0\nmovwf 5, 0\n"),
      store("program three bytes", 316, in_slot(4), code(nullptr),
            "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 4, 0\ntblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 5, 0\n"
            "tblrd\nmovf TABLAT, 0, 0\nmovwf 6, 0\n"),
      store("program four bytes", 348, in_slot(0), code(nullptr),
            "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 0, 0\ntblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 1, 0\n"
            "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 2, 0\ntblrd\nmovf TABLAT, 0, 0\nmovwf 3, 0\n"),
  });
}

// The target is a long in slot 4, so `high2` clears its upper half, slots 6 and 7. A byte source
// also needs slot 5 cleared, while a word source fills slots 4 and 5 itself.
TEST_F(AssignActions, ZeroExtendingStores) {
  const std::string high2 = "clrf 6, 0\nclrf 7, 0\n";
  check_rules({
      store("banked byte", 336, in_slot(4), at(v, 1),
            "movlb high( v + 1 )\nmovf v + 1, 0, 1\nmovwf 4, 0\nclrf 5, 0\n" + high2),
      store("program byte", 337, in_slot(4), code(nullptr), "tblrd\nmovf TABLAT, 0, 0\nmovwf 4, 0\nclrf 5, 0\n" + high2),
      store("banked word", 338, in_slot(4), at(v, 2),
            "movlb high( v + 2 )\nmovf v + 2, 0, 1\nmovwf 4, 0\nmovf v + 3, 0, 1\nmovwf 5, 0\n" + high2),
  });
}

// ---- Result records ----------------------------------------------------------------------------

TEST_F(AssignActions, ResultNamesWhereTheValueStands) {
  // The result record starts out with known leftover contents, so a field the rule should not
  // write can be compared with what it held before.
  const attrib_t old = stale();
  // Each row gives the words the rule must write. A null `sym` or a false `offset_written` means
  // that the old content has to survive. Rules 260 and 262 get the same operands but report
  // different places: the first names the target slot, the second PRODL, from which the word can
  // still be read.
  struct {
    int rule;
    attrib_t target, value;
    sym_t *sym;  // null: left as it was
    bool offset_written;
    int offset;
  } cases[] = {
      {246, at(v, 2), at(PRODLsym, 0), PRODLsym, true, 0},    // the special register, read again
      {182, at(a, 1), at(v, 3), v, true, 3},                  // the source variable
      {178, at(a, 1), in_slot(5), nullptr, true, 5},          // the source slot
      {339, at(v, 4), at(v, 4), v, true, 4},                  // computed into the target
      {276, in_slot(6), in_slot(6), nullptr, true, 6},        // computed into the target slot
      {204, in_slot(6), code(nullptr), nullptr, true, 6},     // W stored: read back from the slot
      {260, in_slot(6), at(PRODLsym, 0), nullptr, true, 6},   // the target slot
      {262, in_slot(6), at(PRODLsym, 0), PRODLsym, true, 0},  // the special register
      {266, in_slot(6), in_slot(9), nullptr, true, 9},        // the source slot
      {179, at(a, 1), code(nullptr), nullptr, false, 0},      // still in W
      {245, at(v, 0), code(nullptr), nullptr, false, 0},
      {183, at(a, 1), code(nullptr), nullptr, false, 0},      // still behind FSR0
      {237, at(a, 1), code(nullptr), nullptr, false, 0},      // still behind TBLPTR
      {268, in_slot(6), code(nullptr), nullptr, false, 0},
      {206, in_slot(6), code(nullptr), nullptr, false, 0},    // in TABLAT
      {338, in_slot(6), at(v, 0), nullptr, false, 0},         // a statement
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run_rule(c.rule, node, old, {c.target, c.value});
    // A frame slot is named by its offset alone. For rule 178 the offset becomes 5 while the
    // symbol keeps its leftover value, so code that reads a slot record must not rely on `sym`.
    EXPECT_EQ(r.sym, c.sym != nullptr ? c.sym : old.sym);
    EXPECT_EQ(r.offset, c.offset_written ? c.offset : old.offset);
    // These fields must stay unchanged for all rows, including those that write a symbol or an
    // offset.
    EXPECT_EQ(r.size, old.size);
    EXPECT_EQ(r.ivalue, old.ivalue);
    EXPECT_EQ(r.GCNST.sym, old.GCNST.sym);
    free_list(r.ilist);
  }
}

// ---- Trees -------------------------------------------------------------------------------------

// A word from the access bank into a banked variable, labelled and reduced: the chosen rule's
// moves, tagged with its number.
TEST_F(AssignActions, WordIntoBankedVariable) {
  // The address leaf decides the class of the operand: I_IDRAM16 stands for the banked v and
  // I_IDRAM8 for the access variable a.
  pcodell_t *p = N(I_MOV16, N(I_IND16RAM16, id(I_IDRAM16, v)), N(I_IND16RAM8, id(I_IDRAM8, a)));
  // The goal describes the value of the assignment, not its target: a word in access RAM, here the
  // source a. That is why the record is expected to name a although v was written.
  const attrib_t r = reduce(p, NT_v16ram8);
  ASSERT_EQ(chosen(p, NT_v16ram8), 247);
  EXPECT_EQ(listing(r.ilist), "movff a\nword2 v\nmovff a + 1\nword2 v + 1\n");
  // The tag check also shows that the two operands added no instructions of their own, since those
  // would carry another rule's number.
  for (const ocode_t *oc : records(r.ilist)) EXPECT_EQ(oc->rule, 247);
  EXPECT_EQ(r.sym, a);
  free_list(r.ilist);
}

// A long computed straight into a banked variable: the target reaches the value's rules as
// their destination, and the store itself adds nothing.
TEST_F(AssignActions, LongComputedIntoVariable) {
  pcodell_t *sum = N(I_cop32, N(I_IND32RAM16, id(I_IDRAM16, v)), N(I_IND32RAM8, id(I_IDRAM8, a)));
  sum->data.expr.cop = B_ADD;
  pcodell_t *p = N(I_MOV32, N(I_IND32RAM16, id(I_IDRAM16, v)), sum);
  attrib_t seen{};
  // The record is copied as it arrives, before the marker is put in, so `seen` holds what the
  // parent passed down: the symbol v and the offset 0.
  stand_in(sum, [&](attrib_t &k) {
    seen = k;
    k.ilist = marker("sum");
  });
  const attrib_t r = reduce(p, NT_v32ram16);
  ASSERT_EQ(chosen(p, NT_v32ram16), 339);
  EXPECT_EQ(seen.sym, v);
  EXPECT_EQ(seen.offset, 0);
  EXPECT_EQ(listing(r.ilist), "OC_LABEL: sum\n");
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 0);
  free_list(r.ilist);
}

// A banked word into a local's frame slot.
TEST_F(AssignActions, WordIntoFrameSlot) {
  // The local is placed at frame offset 5, so the word has to land in slots 5 and 6. The result
  // names the target slot, and its offset is 5 again.
  pcodell_t *p = N(I_MOV16, N(I_IND16RAM16, id(I_IDSTK, local("l", 5))), N(I_IND16RAM16, id(I_IDRAM16, v)));
  const attrib_t r = reduce(p, NT_v16stk_i);
  ASSERT_EQ(chosen(p, NT_v16stk_i), 263);
  EXPECT_EQ(listing(r.ilist), "movlb high( v )\nmovf v, 0, 1\nmovwf 5, 0\nmovf v + 1, 0, 1\nmovwf 6, 0\n");
  EXPECT_EQ(r.offset, 5);
  free_list(r.ilist);
}

// ---- Stores of constants -----------------------------------------------------------------------

TEST_F(AssignActions, ConstantsIntoVariables) {
  // Apart from the byte forms that go through W, each byte is chosen separately, lowest first: 0
  // becomes CLRF, 0xFF becomes SETF, anything else MOVLW and MOVWF. So 0x12FF00 gives CLRF, SETF
  // and then 18. The float is stored by its bit pattern: 0x3F800000 has the bytes 0, 0, 128 and
  // 63. An address fills three bytes by its low, high and upper parts, and the fourth byte of a
  // long is cleared.
  check_rules({
      constant("byte through W, even 0", 186, at(a, 1), gconst(INT_CONST, 0), "movlw 0\nmovwf a + 1, 0\n"),
      constant("byte through W, banked: BANKSEL right before the store", 199, at(v, 1), gconst(INT_CONST, 0x12),
               "movlw 18\nmovlb high( v + 1 )\nmovwf v + 1, 1\n"),
      constant("byte 0xFF", 187, at(a, 0), gconst(INT_CONST, 0xFF), "setf a, 0\n"),
      constant("byte 0, banked", 200, at(v, 1), gconst(INT_CONST, 0), "movlb high( v + 1 )\nclrf v + 1, 1\n"),
      constant("word 0x8000", 239, at(a, 0), gconst(INT_CONST, 0x8000), "clrf a, 0\nmovlw 128\nmovwf a + 1, 0\n"),
      constant("three bytes, banked: one BANKSEL", 310, at(v, 0), gconst(INT_CONST, 0x12FF00),
               "movlb high( v )\nclrf v, 1\nsetf v + 1, 1\nmovlw 18\nmovwf v + 2, 1\n"),
      constant("address into a long: top byte zero", 331, at(a, 0), address(v, 1),
               "movlw v + 1\nmovwf a, 0\nmovlw high( v + 1 )\nmovwf a + 1, 0\nmovlw upper( v + 1 )\n"
               "movwf a + 2, 0\nclrf a + 3, 0\n"),
      constant("float 1.0, banked", 340, at(v, 0), gconst(FLOAT_CONST, 0x3F800000),
               "movlb high( v )\nclrf v, 1\nclrf v + 1, 1\nmovlw 128\nmovwf v + 2, 1\nmovlw 63\nmovwf v + 3, 1\n"),
  });
}

// Frame slots: CLRF and SETF for 0 and 0xFF bytes, except the two-byte form (277), which
// loads W for every byte.
TEST_F(AssignActions, ConstantsIntoFrameSlots) {
  // The bytes of 0xFFFF00FF, lowest first, are FF, 00, FF, FF, which gives SETF, CLRF, SETF, SETF.
  // Rule 261 does not remember what W holds, so 0x1212 loads 18 twice. Address parts are symbolic
  // operands and always pass through W, because their values are not available for choosing CLRF
  // or SETF.
  check_rules({
      constant("byte 0xFF", 207, in_slot(4), gconst(INT_CONST, 0xFF), "setf 4, 0\n"),
      constant("byte", 207, in_slot(4), gconst(INT_CONST, 0x80), "movlw 128\nmovwf 4, 0\n"),
      constant("word 0xFF00 through W", 277, in_slot(4), gconst(INT_CONST, 0xFF00),
               "movlw 0\nmovwf 4, 0\nmovlw 255\nmovwf 5, 0\n"),
      constant("word address", 277, in_slot(4), address(v, 1),
               "movlw v + 1\nmovwf 4, 0\nmovlw high( v + 1 )\nmovwf 5, 0\n"),
      constant("three bytes", 317, in_slot(4), gconst(INT_CONST, 0x12FF00),
               "clrf 4, 0\nsetf 5, 0\nmovlw 18\nmovwf 6, 0\n"),
      constant("float 1.0 by its bits", 349, in_slot(4), gconst(FLOAT_CONST, 0x3F800000),
               "clrf 4, 0\nclrf 5, 0\nmovlw 128\nmovwf 6, 0\nmovlw 63\nmovwf 7, 0\n"),
      constant("long 0xFFFF00FF", 349, in_slot(0), gconst(INT_CONST, static_cast<int32_t>(0xFFFF00FF)),
               "setf 0, 0\nclrf 1, 0\nsetf 2, 0\nsetf 3, 0\n"),
      constant("address: top byte cleared", 349, in_slot(4), address(v, 1),
               "movlw v + 1\nmovwf 4, 0\nmovlw high( v + 1 )\nmovwf 5, 0\nmovlw upper( v + 1 )\nmovwf 6, 0\n"
               "clrf 7, 0\n"),
      literal("any word: 0x00FF", 261, 16, 0x00FF, in_slot(4), "setf 4, 0\nclrf 5, 0\n"),
      literal("any word: W loaded again for an equal byte", 261, 16, 0x1212, in_slot(4),
              "movlw 18\nmovwf 4, 0\nmovlw 18\nmovwf 5, 0\n"),
  });
}

// Through FSR0 a word goes up and back; wider values leave FSR0 past them. Program memory is
// written byte by byte through TABLAT.
TEST_F(AssignActions, ConstantsThroughPointers) {
  // The word forms return the pointer to the first byte. The wider stores step after every byte,
  // the last included: three bytes written from address 100 leave FSR0 at 103, unlike the
  // three-byte read into a slot, which ends on the last byte. For program memory each byte must be
  // in TABLAT before its TBLWT, and the step belongs to that write.
  check_rules({
      constant("byte through W", 216, code(nullptr), gconst(INT_CONST, 0x12), "movlw 18\nmovwf INDF0, 0\n"),
      constant("byte", 217, code(nullptr), gconst(INT_CONST, 0), "clrf INDF0, 0\n"),
      constant("word 0x00FF", 284, code(nullptr), gconst(INT_CONST, 0x00FF), "setf POSTINC0, 0\nclrf POSTDEC0, 0\n"),
      constant("three bytes", 321, code(nullptr), gconst(INT_CONST, 0x12FF00),
               "clrf POSTINC0, 0\nsetf POSTINC0, 0\nmovlw 18\nmovwf POSTINC0, 0\n"),
      constant("address into a long", 353, code(nullptr), address(v, 0),
               "movlw v\nmovwf POSTINC0, 0\nmovlw high( v )\nmovwf POSTINC0, 0\nmovlw upper( v )\n"
               "movwf POSTINC0, 0\nclrf POSTINC0, 0\n"),
      constant("program byte through W", 227, code(nullptr), address(v, 1), "movlw v + 1\nmovwf TABLAT, 0\ntblwt\n"),
      constant("program byte", 228, code(nullptr), gconst(INT_CONST, 0xFF), "setf TABLAT, 0\ntblwt\n"),
      constant("program word, up and back", 295, code(nullptr), gconst(INT_CONST, 0x1200),
               "clrf TABLAT, 0\ntblwtpostinc\nmovlw 18\nmovwf TABLAT, 0\ntblwtpostdec\n"),
      constant("program three bytes", 325, code(nullptr), gconst(INT_CONST, 0xFF0000),
               "clrf TABLAT, 0\ntblwtpostinc\nclrf TABLAT, 0\ntblwtpostinc\nsetf TABLAT, 0\ntblwtpostinc\n"),
      constant("program address into a long", 357, code(nullptr), address(v, 0),
               "movlw v\nmovwf TABLAT, 0\ntblwtpostinc\nmovlw high( v )\nmovwf TABLAT, 0\ntblwtpostinc\n"
               "movlw upper( v )\nmovwf TABLAT, 0\ntblwtpostinc\nclrf TABLAT, 0\ntblwtpostinc\n"),
  });
}

// Literal leaves of one value: CLRF and SETF only; below 256: the low byte through W, also 0.
TEST_F(AssignActions, LiteralStores) {
  // Two families are tested. The single-value rules need no W, so their bytes are CLRF or SETF.
  // The rules for words below 256 load the low byte into W even when it is 0, because their result
  // is the value left in W, and CLRF then writes the high byte without disturbing it. In the
  // banked form, rule 255, MOVLB comes before MOVLW, whereas the general byte rule 199 loads W
  // first.
  check_rules({
      literal("0", 188, 8, 0, at(a, 1), "clrf a + 1, 0\n"),
      literal("0xFF, banked", 202, 8, 0xFF, at(v, 1), "movlb high( v + 1 )\nsetf v + 1, 1\n"),
      literal("0xFF into a slot", 209, 8, 0xFF, in_slot(4), "setf 4, 0\n"),
      literal("0xFF through FSR0", 219, 8, 0xFF, code(nullptr), "setf INDF0, 0\n"),
      literal("0 into program memory", 229, 8, 0, code(nullptr), "clrf TABLAT, 0\ntblwt\n"),
      literal("0xFF00", 243, 16, 0xFF00, at(a, 0), "clrf a, 0\nsetf a + 1, 0\n"),
      literal("0, banked: one BANKSEL", 256, 16, 0, at(v, 2), "movlb high( v + 2 )\nclrf v + 2, 1\nclrf v + 3, 1\n"),
      literal("0x00FF through FSR0, up and back", 287, 16, 0x00FF, code(nullptr),
              "setf POSTINC0, 0\nclrf POSTDEC0, 0\n"),
      literal("0xFFFF into program memory", 300, 16, 0xFFFF, code(nullptr),
              "setf TABLAT, 0\ntblwtpostinc\nsetf TABLAT, 0\ntblwtpostdec\n"),
      literal("below 256: 0 still through W", 240, 16, 0, at(a, 0), "movlw 0\nmovwf a, 0\nclrf a + 1, 0\n"),
      literal("below 256, banked", 255, 16, 0xFF, at(v, 0), "movlb high( v )\nmovlw 255\nmovwf v, 1\nclrf v + 1, 1\n"),
      literal("below 256 through FSR0", 285, 16, 0x42, code(nullptr),
              "movlw 66\nmovwf POSTINC0, 0\nclrf POSTDEC0, 0\n"),
      literal("below 256 into program memory", 296, 16, 0x42, code(nullptr),
              "movlw 66\nmovwf TABLAT, 0\ntblwtpostinc\nclrf TABLAT, 0\ntblwtpostdec\n"),
  });
}

TEST_F(AssignActions, ConstantStoreResults) {
  // The leftover contents serve all the checks below: a field that still equals `old` was not
  // written by the rule.
  const attrib_t old = stale();
  // A general-constant store reports the constant, not the place it was written to. For an address
  // this means that the type, symbol and offset are all carried over into GCNST, while `sym` stays
  // as it was.
  const attrib_t g = run_rule(340, node, old, {at(v, 0), address(a, 3)});
  EXPECT_EQ(g.GCNST.type, RELOC_CONST);
  EXPECT_EQ(g.GCNST.sym, a);
  EXPECT_EQ(g.GCNST.offset, 3);
  EXPECT_EQ(g.sym, old.sym);
  free_list(g.ilist);
  const attrib_t f = run_rule(277, node, old, {in_slot(2), gconst(INT_CONST, 0x1234)});
  EXPECT_EQ(f.GCNST.type, INT_CONST);
  EXPECT_EQ(f.GCNST.value, 0x1234);
  free_list(f.ilist);
  // Literal rules report a plain integer in `ivalue` and leave GCNST alone. The value is
  // zero-extended: 0xFF00 must come back as 65280, not as a negative number.
  struct {
    int rule, bits;
    uint32_t word;
    int32_t ivalue;
  } literals[] = {{189, 8, 0xFF, 0xFF}, {242, 16, 0x00FF, 0xFF}, {258, 16, 0xFF00, 0xFF00}, {300, 16, 0xFFFF, 0xFFFF}};
  for (auto &c : literals) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run_rule(c.rule, literal_node(c.bits, c.word), old, {code(nullptr)});
    EXPECT_EQ(r.ivalue, c.ivalue);
    EXPECT_EQ(r.GCNST.sym, old.GCNST.sym);
    free_list(r.ilist);
  }
  // Rule 261 accepts any word, and it reports the slot that now holds the value instead of the
  // constant.
  const attrib_t s = run_rule(261, literal_node(16, 0x1234), old, {in_slot(6)});
  EXPECT_EQ(s.offset, 6);
  free_list(s.ilist);
  for (int rule : {186, 240}) {  // the value stays in W
    // One call serves both rules: 186 gets the constant 0x12 from the second record, while 240
    // reads it from the literal leaf. Neither may name a place, so symbol, offset and integer
    // value all keep their old contents.
    const attrib_t w = run_rule(rule, literal_node(16, 0x12), old, {at(a, 0), gconst(INT_CONST, 0x12)});
    EXPECT_EQ(w.sym, old.sym);
    EXPECT_EQ(w.offset, old.offset);
    EXPECT_EQ(w.ivalue, old.ivalue);
    free_list(w.ilist);
  }
}

// Each literal just misses what its rule accepts: 0xFE for 0xFF, 0xFF01 for 0xFF00, and 0x100 for
// the limit of 255. The rule has to abort instead of storing a wrong constant. The death test runs
// the call in a child process, so the test itself goes on.
TEST_F(AssignActions, LiteralOfAnotherValueIsRefused) {
  EXPECT_DEATH(run_rule(189, literal_node(8, 0xFE), {}, {at(a, 0)}), kDeath);
  EXPECT_DEATH(run_rule(258, literal_node(16, 0xFF01), {}, {at(v, 0)}), kDeath);
  EXPECT_DEATH(run_rule(240, literal_node(16, 0x100), {}, {at(a, 0)}), kDeath);
}

// The matcher offers a single-value rule for its value; any other word goes to the general
// constant rules.
TEST_F(AssignActions, LiteralRuleChosenForItsValue) {
  pcodell_t *p = N(I_MOV16, N(I_IND16RAM16, id(I_IDRAM16, v)), K(I_CNST16, CONST_U16, 0xFF00));
  // Asking for an integer constant as the value of the store leads to the rule that reports
  // `ivalue`, here 0xFF00.
  const attrib_t r = reduce(p, NT_icnst);
  ASSERT_EQ(chosen(p, NT_icnst), 258);
  EXPECT_EQ(listing(r.ilist), "movlb high( v )\nclrf v, 1\nsetf v + 1, 1\n");
  EXPECT_EQ(r.ivalue, 0xFF00);
  free_list(r.ilist);
}

}  // namespace

// ---- Values behind TBLPTR into the destination the parent named ---------------------------------

class TblptrLoads : public AssignActions {
 protected:
  // The destination is not an operand: it is passed in the result record, as a parent would hand
  // it down. The only operand is the pointer's code, which must come first in the listing.
  RuleCase load(const char *what, int rule, attrib_t dest, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t pointer = code(marker("x"));
              return run_rule(rule, node, dest, {pointer});
            },
            "OC_LABEL: x\n" + expected};
  }
};

// Every byte but the last is read with a post-increment, and the last with a plain TBLRD, so a
// long read from address 100 leaves TBLPTR at 103. This differs from the word store, rule 237,
// which steps back to the start.
TEST_F(TblptrLoads, EachByteInTurnTblptrEndsOnTheLast) {
  attrib_t five = at(v, 1);
  // Rule 2410 has no fixed width and takes the byte count from the destination record: size 5
  // gives four stepping reads and one plain read, into v + 1 to v + 5.
  five.size = 5;
  check_rules({
      load("byte", 2404, at(v, 2), "tblrd\nmovff TABLAT\nword2 v + 2\n"),
      load("word", 2406, at(v, 0), "tblrdpostinc\nmovff TABLAT\nword2 v\ntblrd\nmovff TABLAT\nword2 v + 1\n"),
      load("long", 2409, at(a, 0),
           "tblrdpostinc\nmovff TABLAT\nword2 a\ntblrdpostinc\nmovff TABLAT\nword2 a + 1\n"
           "tblrdpostinc\nmovff TABLAT\nword2 a + 2\ntblrd\nmovff TABLAT\nword2 a + 3\n"),
      load("aggregate of the record's size", 2410, five,
           "tblrdpostinc\nmovff TABLAT\nword2 v + 1\ntblrdpostinc\nmovff TABLAT\nword2 v + 2\n"
           "tblrdpostinc\nmovff TABLAT\nword2 v + 3\ntblrdpostinc\nmovff TABLAT\nword2 v + 4\n"
           "tblrd\nmovff TABLAT\nword2 v + 5\n"),
  });
}

// The destination is the pointer being read through, so no part of it may change before the last
// TBLRD. The near form keeps the low byte in W, reads the high byte, writes that to TBLPTRL + 1
// and stores W last. The far form has one byte more to hold: the middle byte waits in INDF1, the
// location FSR1 points to, until the upper byte has been read and stored. Writing TBLPTRL early
// would send the following reads to a wrong address.
TEST_F(TblptrLoads, PointerReadThroughItself) {
  check_rules({
      load("near pointer", 2405, at(TBLPTRLsym, 0),
           "tblrdpostinc\nmovf TABLAT, 0, 0\ntblrd\nmovff TABLAT\nword2 TBLPTRL + 1\nmovwf TBLPTRL, 0\n"),
      load("far pointer, its bank selected first", 2408, at(TBLPTRLsym, 0),
           "movlb high( TBLPTRL )\ntblrdpostinc\nmovf TABLAT, 0, 0\ntblrdpostinc\nmovff TABLAT\nword2 INDF1\ntblrd\nmovff TABLAT\n"
           "word2 TBLPTRL + 2\nmovff INDF1\nword2 TBLPTRL + 1\nmovwf TBLPTRL, 0\n"),
  });
}
