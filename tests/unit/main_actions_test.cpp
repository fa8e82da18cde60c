// Post-order actions of the main grammar file: conditionals without a value, sequencing, chain
// rules, constants and transfers between value classes, run through the real action tables.
#include <gtest/gtest.h>

#include "action_util.h"
#include "frontend/const.h"
#include "selector/main_actions.h"

namespace {

using namespace action_test;

// Fixture that turns a rule number, the node's own attribute record and one operand record into a
// table entry for check_rules. The operand carries a marker label as its code, so the expected
// text also shows where the rule puts that code.
class MainActions : public VariablesTest {
 protected:
  // The case: rule run on `own` and one operand whose code is the marker "x".
  RuleCase one(const char *what, int rule, attrib_t own, attrib_t x, const std::string &expected) {
    // The closure copies both records and makes its marker only when it runs, so entries share no
    // instruction list. The expected text starts with the marker because the operand's code has to
    // run before the instructions that use its result.
    return {what, rule,
            [=] {
              attrib_t k = x;
              k.ilist = marker("x");
              return run_rule(rule, node, own, {k});
            },
            "OC_LABEL: x\n" + expected};
  }
};

// ---- Transfers between value classes ----------------------------------------------------------

TEST_F(MainActions, LoadsIntoW) {
  // The last operand of movf selects the bank: access RAM and frame slots use 0, while the banked
  // symbol uses 1 and needs a movlb first. An integer constant is cut to its low byte, so 0x1234
  // loads 0x34, printed as 52; an address is left as an expression.
  check_rules({
      one("access RAM", 121, {}, at(a, 1), "movf a + 1, 0, 0\n"),
      one("special register", 122, {}, at(PRODLsym, 0), "movf PRODL, 0, 0\n"),
      one("banked RAM", 123, {}, at(v, 2), "movlb high( v + 2 )\nmovf v + 2, 0, 1\n"),
      one("frame slot", 124, {}, in_slot(4), "movf 4, 0, 0\n"),
      one("through FSR0, which stays", 125, {}, code(nullptr), "movf INDF0, 0, 0\n"),
      one("through TBLPTR, which stays", 126, {}, code(nullptr), "tblrd\nmovf TABLAT, 0, 0\n"),
      one("integer constant", 127, {}, gconst(INT_CONST, 0x1234), "movlw 52\n"),
      one("address constant", 127, {}, address(v, 3), "movlw v + 3\n"),
  });
}

TEST_F(MainActions, MultiplierAndTableLatch) {
  // movff and movsf take two words, so each byte copied shows a word2 line with the destination.
  // Words go low byte first. The zero-extended case clears the high half of the product register,
  // because W holds just the low byte.
  check_rules({
      one("byte into PRODL", 136, {}, at(v, 1), "movff v + 1\nword2 PRODL\n"),
      one("byte into TABLAT", 137, {}, at(v, 1), "movff v + 1\nword2 TABLAT\n"),
      one("word into PROD", 138, {}, at(v, 2), "movff v + 2\nword2 PRODL\nmovff v + 3\nword2 PRODL + 1\n"),
      one("frame word into PROD", 139, {}, in_slot(3), "movsf 3\nword2 PRODL\nmovsf 4\nword2 PRODL + 1\n"),
      one("zero-extended W into PROD", 140, {}, code(nullptr), "movwf PRODL, 0\nclrf PRODL + 1, 0\n"),
  });
  // Loads from memory name the register; the others leave the record's location alone.
  for (auto [rule, reg] : std::vector<std::pair<int, sym_t *>>{{136, PRODLsym}, {137, TABLATsym}, {138, PRODLsym}}) {
    // The node starts with a location that is neither the operand's nor the register's, so the
    // check tells a record that was rewritten from one left alone.
    const attrib_t r = run_rule(rule, node, at(v, 7), {at(a, 0)});
    EXPECT_EQ(r.sym, reg);
    EXPECT_EQ(r.offset, 0);
    free_list(r.ilist);
  }
  for (int rule : {139, 140}) {
    // Here the location put in at the start, v + 7, has to come back unchanged.
    const attrib_t r = run_rule(rule, node, at(v, 7), {in_slot(0)});
    EXPECT_EQ(r.sym, v);
    EXPECT_EQ(r.offset, 7);
    free_list(r.ilist);
  }
}

TEST_F(MainActions, StoresOfW) {
  // For the carry cases the low byte is stored, the high byte cleared and the carry then rotated
  // into it, which leaves 0 or 1 there. The carry must survive the instructions in between, so
  // nothing that changes it may be added before the rlcf. One movlb serves both bytes of a banked
  // word.
  check_rules({
      one("byte, access RAM", 144, at(a, 2), code(nullptr), "movwf a + 2, 0\n"),
      one("byte, banked", 145, at(v, 2), code(nullptr), "movlb high( v + 2 )\nmovwf v + 2, 1\n"),
      one("carry as high byte", 146, at(a, 2), code(nullptr), "movwf a + 2, 0\nclrf a + 3, 0\nrlcf a + 3, 1, 0\n"),
      one("carry as high byte, banked", 147, at(v, 0), code(nullptr),
          "movlb high( v )\nmovwf v, 1\nclrf v + 1, 1\nrlcf v + 1, 1, 1\n"),
      one("carry as high byte, frame", 148, in_slot(6), code(nullptr), "movwf 6, 0\nclrf 7, 0\nrlcf 7, 1, 0\n"),
      one("zero high byte", 149, at(a, 0), code(nullptr), "movwf a, 0\nclrf a + 1, 0\n"),
      one("zero high byte, banked", 150, at(v, 4), code(nullptr), "movlb high( v + 4 )\nmovwf v + 4, 1\nclrf v + 5, 1\n"),
      one("zero high byte, frame", 151, in_slot(6), code(nullptr), "movwf 6, 0\nclrf 7, 0\n"),
  });
}

TEST_F(MainActions, MovesBetweenLocations) {
  // The aggregate rules take their byte count from the destination record. Size 3 gives three
  // moves, and size 0 gives no instruction beyond the operand's own code.
  attrib_t aggregate = at(v, 1);
  aggregate.size = 3;
  attrib_t empty = at(v, 1);
  empty.size = 0;
  // A move into the frame from the product register or from data memory goes through W, one byte
  // at a time. For the banked source the bank is selected once, since the movwf to the slot uses
  // access addressing and leaves the selection alone. A frame word copied onto itself still
  // produces its moves.
  check_rules({
      one("special register to banked", 152, at(v, 1), at(PRODLsym, 0), "movff PRODL\nword2 v + 1\n"),
      one("PROD to banked", 153, at(v, 0), at(PRODLsym, 0), "movff PRODL\nword2 v\nmovff PRODL + 1\nword2 v + 1\n"),
      one("PROD to frame", 154, in_slot(2), at(PRODLsym, 0),
          "movf PRODL, 0, 0\nmovwf 2, 0\nmovf PRODL + 1, 0, 0\nmovwf 3, 0\n"),
      one("return area to banked", 155, at(v, 0), at(a, 4),
          "movff a + 4\nword2 v\nmovff a + 5\nword2 v + 1\nmovff a + 6\nword2 v + 2\nmovff a + 7\nword2 v + 3\n"),
      one("byte", 156, at(v, 0), at(a, 1), "movff a + 1\nword2 v\n"),
      one("word", 157, at(a, 2), at(v, 4), "movff v + 4\nword2 a + 2\nmovff v + 5\nword2 a + 3\n"),
      one("access word to frame", 158, in_slot(9), at(a, 0), "movf a, 0, 0\nmovwf 9, 0\nmovf a + 1, 0, 0\nmovwf 10, 0\n"),
      one("banked word to frame: one BANKSEL", 159, in_slot(9), at(v, 2),
          "movlb high( v + 2 )\nmovf v + 2, 0, 1\nmovwf 9, 0\nmovf v + 3, 0, 1\nmovwf 10, 0\n"),
      one("three bytes", 160, at(v, 0), at(a, 0),
          "movff a\nword2 v\nmovff a + 1\nword2 v + 1\nmovff a + 2\nword2 v + 2\n"),
      one("four bytes", 161, at(v, 4), at(a, 0),
          "movff a\nword2 v + 4\nmovff a + 1\nword2 v + 5\nmovff a + 2\nword2 v + 6\nmovff a + 3\nword2 v + 7\n"),
      one("aggregate of the destination's size", 162, aggregate, at(a, 0),
          "movff a\nword2 v + 1\nmovff a + 1\nword2 v + 2\nmovff a + 2\nword2 v + 3\n"),
      one("empty aggregate", 162, empty, at(a, 0), ""),
      one("frame byte", 163, at(v, 3), in_slot(5), "movsf 5\nword2 v + 3\n"),
      one("frame word", 164, at(v, 0), in_slot(5), "movsf 5\nword2 v\nmovsf 6\nword2 v + 1\n"),
      one("frame word to itself", 165, in_slot(5), in_slot(5), "movss 5\nword2 5\nmovss 6\nword2 6\n"),
      one("frame word to frame", 165, in_slot(1), in_slot(8), "movss 8\nword2 1\nmovss 9\nword2 2\n"),
      one("frame, three bytes", 166, at(v, 0), in_slot(0),
          "movsf 0\nword2 v\nmovsf 1\nword2 v + 1\nmovsf 2\nword2 v + 2\n"),
      one("frame, four bytes", 167, at(v, 0), in_slot(0),
          "movsf 0\nword2 v\nmovsf 1\nword2 v + 1\nmovsf 2\nword2 v + 2\nmovsf 3\nword2 v + 3\n"),
      one("frame aggregate", 168, aggregate, in_slot(4),
          "movsf 4\nword2 v + 1\nmovsf 5\nword2 v + 2\nmovsf 6\nword2 v + 3\n"),
      one("empty frame aggregate", 168, empty, in_slot(4), ""),
  });
}

TEST_F(MainActions, StoresOfConstants) {
  // Bytes are written from low to high, and each picks its own form: 0 becomes clrf, 0xFF becomes
  // setf, anything else goes through W. So 0x12FF gives setf and then movlw 18, and -2 gives 254
  // followed by three setf. An address supplies its low, high and upper byte, and a fourth byte is
  // cleared.
  check_rules({
      one("byte", 169, at(a, 0), gconst(INT_CONST, 0x12), "movlw 18\nmovwf a, 0\n"),
      one("byte, banked", 170, at(v, 1), gconst(INT_CONST, 0xFF), "movlb high( v + 1 )\nsetf v + 1, 1\n"),
      one("word 0", 171, at(a, 0), gconst(INT_CONST, 0), "clrf a, 0\nclrf a + 1, 0\n"),
      one("word 0x12FF, banked", 172, at(v, 0), gconst(INT_CONST, 0x12FF),
          "movlb high( v )\nsetf v, 1\nmovlw 18\nmovwf v + 1, 1\n"),
      one("address word, banked", 172, at(v, 0), address(a, 2),
          "movlb high( v )\nmovlw a + 2\nmovwf v, 1\nmovlw high( a + 2 )\nmovwf v + 1, 1\n"),
      one("frame word 0x00FF", 173, in_slot(4), gconst(INT_CONST, 0x00FF), "setf 4, 0\nclrf 5, 0\n"),
      one("frame word 0x1234", 173, in_slot(4), gconst(INT_CONST, 0x1234),
          "movlw 52\nmovwf 4, 0\nmovlw 18\nmovwf 5, 0\n"),
      one("frame address", 173, in_slot(4), address(v, 1),
          "movlw v + 1\nmovwf 4, 0\nmovlw high( v + 1 )\nmovwf 5, 0\n"),
      one("three bytes", 174, at(a, 0), gconst(INT_CONST, 0x123456),
          "movlw 86\nmovwf a, 0\nmovlw 52\nmovwf a + 1, 0\nmovlw 18\nmovwf a + 2, 0\n"),
      one("three-byte address, banked", 175, at(v, 0), address(a, 0),
          "movlb high( v )\nmovlw a\nmovwf v, 1\nmovlw high( a )\nmovwf v + 1, 1\nmovlw upper( a )\nmovwf v + 2, 1\n"),
      one("four bytes", 176, at(a, 0), gconst(INT_CONST, -2),
          "movlw 254\nmovwf a, 0\nsetf a + 1, 0\nsetf a + 2, 0\nsetf a + 3, 0\n"),
      one("four-byte address: no byte above the upper", 176, at(a, 0), address(v, 1),
          "movlw v + 1\nmovwf a, 0\nmovlw high( v + 1 )\nmovwf a + 1, 0\nmovlw upper( v + 1 )\nmovwf a + 2, 0\n"
          "clrf a + 3, 0\n"),
      one("float 1.0, banked", 177, at(v, 0), gconst(FLOAT_CONST, 0x3F800000),
          "movlb high( v )\nclrf v, 1\nclrf v + 1, 1\nmovlw 128\nmovwf v + 2, 1\nmovlw 63\nmovwf v + 3, 1\n"),
  });
}

TEST_F(MainActions, FloatsRefusedWhereBytesGoThroughW) {
  EXPECT_DEATH(run_rule(127, node, {}, {gconst(FLOAT_CONST, 0x3F800000)}), kDeath);
  // The value is 0 here, which as an integer would need just two clears, so it is the constant's
  // type that is refused and not its bits.
  EXPECT_DEATH(run_rule(173, node, in_slot(0), {gconst(FLOAT_CONST, 0)}), kDeath);
}

// ---- Constants ---------------------------------------------------------------------------------

TEST_F(MainActions, IntegerConstantsExtendByType) {
  // Sign extension needs both a signed operator code and a signed type: 0x80 becomes -128 only
  // with CONST_S8 and the signed type. In the other pairings the value is cut to its width and
  // zero-extended, so 0x1FF as CONST_U8 becomes 0xFF.
  type_t *s = basic(BT_INT, true), *u = basic(BT_INT, false);
  struct {
    int rule, op, code;
    uint32_t word;
    type_t *type;
    int32_t ivalue;
  } cases[] = {
      {102, I_CNST8, CONST_S8, 0x80, s, -128},
      {102, I_CNST8, CONST_S8, 0x80, u, 0x80},
      {102, I_CNST8, CONST_U8, 0x1FF, s, 0xFF},
      {103, I_CNST16, CONST_S16, 0xFFFF, s, -1},
      {103, I_CNST16, CONST_U16, 0xFFFF, s, 0xFFFF},
      {103, I_CNST16, CONST_S16, 0xFFFF, u, 0xFFFF},
      {103, I_CNST16, CONST_S16, 0xFFFF, nullptr, 0xFFFF},  // not a basic type: unsigned
      {104, I_CNST24, CONST_U24, 0x00ABCDEF, s, 0x00ABCDEF},
      {105, I_CNST32, CONST_S32, 0x80000001, u, int32_t(0x80000001u)},
      {105, I_CNST32, CONST_U8, 0x12345678, s, 0x12345678},  // taken as it is, whatever the code
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    // The record comes in with a list attached, to show that a constant starts without code
    // instead of passing on what was there. The old list therefore stays with the test, which
    // frees it.
    attrib_t old = code(marker("old"));
    const attrib_t r = run_rule(c.rule, tree(K(c.op, c.code, c.word, c.type)), old);
    EXPECT_EQ(r.ivalue, c.ivalue);
    EXPECT_EQ(r.ilist, nullptr);
    free_list(old.ilist);
  }
  type_free(s);
  type_free(u);
}

TEST_F(MainActions, GeneralConstants) {
  attrib_t r = run_rule(106, tree(K(I_CNSTF, CONST_FLOAT, 0x3F800000)), {});
  EXPECT_EQ(r.GCNST.type, FLOAT_CONST);
  EXPECT_EQ(r.GCNST.value, 0x3F800000);
  EXPECT_EQ(r.ilist, nullptr);

  attrib_t before{};
  // Rule 107 writes the constant's type and value but must not touch this word; 77 makes an
  // unwanted write visible.
  before.GCNST.offset = 77;  // an integer's offset is not written
  // Unlike the float leaf above, this rule has an operand, so the code that came with the integer
  // has to be passed on.
  attrib_t k = code(marker("k"));
  k.ivalue = -5;
  r = run_rule(107, node, before, {k});
  EXPECT_EQ(r.GCNST.type, INT_CONST);
  EXPECT_EQ(r.GCNST.value, -5);
  EXPECT_EQ(r.GCNST.offset, 77);
  EXPECT_EQ(listing(r.ilist), "OC_LABEL: k\n");
  free_list(r.ilist);
}

TEST_F(MainActions, FloatConstantIntoFourBytes) {
  // Builds the closure for a table entry. The inner lambda copies the rule, the bits and the
  // destination, because it runs after this helper has returned.
  auto store = [&](int rule, uint32_t bits, attrib_t dest) {
    return [=] { return run_rule(rule, tree(K(I_CNSTF, CONST_FLOAT, bits)), dest); };
  };
  // A float is stored as its four raw bytes, low byte first: 0x3F800000 gives 0, 0, 128 and 63.
  // There is no marker line, since the constant is a leaf without operand code.
  check_rules({
      {"1.0", 108, store(108, 0x3F800000, at(a, 4)),
       "clrf a + 4, 0\nclrf a + 5, 0\nmovlw 128\nmovwf a + 6, 0\nmovlw 63\nmovwf a + 7, 0\n"},
      {"1.0, banked", 109, store(109, 0x3F800000, at(v, 0)),
       "movlb high( v )\nclrf v, 1\nclrf v + 1, 1\nmovlw 128\nmovwf v + 2, 1\nmovlw 63\nmovwf v + 3, 1\n"},
      {"0.0", 108, store(108, 0, at(a, 0)), "clrf a, 0\nclrf a + 1, 0\nclrf a + 2, 0\nclrf a + 3, 0\n"},
      {"all ones", 108, store(108, 0xFFFFFFFF, at(a, 0)), "setf a, 0\nsetf a + 1, 0\nsetf a + 2, 0\nsetf a + 3, 0\n"},
  });
}

TEST_F(MainActions, ZeroExtendedWordConstantInW) {
  check_rules({{"0x0042", 110, [&] { return run_rule(110, tree(K(I_CNST16, CONST_U16, 0x42)), {}); }, "movlw 66\n"}});
  // W can stand for a zero-extended word only if the high byte is 0. 0x142 has a 1 there, which
  // would be lost, so the rule dies instead.
  EXPECT_DEATH(run_rule(110, tree(K(I_CNST16, CONST_U16, 0x142)), {}), kDeath);
}

// ---- Sequencing and chain rules ------------------------------------------------------------------

TEST_F(MainActions, SequencesPassTheValuesWords) {
  // Groups the sequencing rules by the words of the record that come from the value; the other
  // words keep what the node held before. Between them the rows hold each rule from 14 to 62 once,
  // so a rule moved to another group must leave its old row.
  struct {
    unsigned words;
    std::vector<int> rules;
  } table[] = {
      {0, {14, 43, 44, 45, 46, 48, 49, 50, 51, 62}},
      {WORD_LOCATION, {15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 30, 31, 33, 34, 35, 36, 57, 58, 60, 61}},
      {WORD_LOCATION | WORD_SIZE, {22, 27, 32, 37}},
      {WORD_OFFSET, {38, 39, 40, 41, 53, 54, 59}},
      {WORD_OFFSET | WORD_SIZE, {42}},
      {WORD_SIZE, {47, 52}},
      {WORD_IVALUE, {55}},
      {WORD_GCNST, {56}},
  };
  // The two records differ in each word compared below, so every check can tell which of them a
  // word came from.
  attrib_t old{};
  old.sym = a;
  old.offset = 1;
  old.size = 2;
  old.ivalue = 3;
  old.GCNST = {INT_CONST, {4}, 5};
  attrib_t value = at(v, 11);
  value.size = 12;
  value.ivalue = 13;
  value.GCNST.type = RELOC_CONST;
  value.GCNST.sym = v;
  value.GCNST.offset = 15;
  for (auto &row : table)
    for (int rule : row.rules) {
      SCOPED_TRACE(rule);
      attrib_t s = code(marker("stmt")), x = value;
      x.ilist = marker("value");
      const attrib_t r = run_rule(rule, node, old, {s, x});
      // The statement's code comes before the value's, whichever words are passed on.
      EXPECT_EQ(listing(r.ilist), "OC_LABEL: stmt\nOC_LABEL: value\n");
      EXPECT_EQ(r.sym, row.words & WORD_SYM ? value.sym : old.sym);
      EXPECT_EQ(r.offset, row.words & WORD_OFFSET ? value.offset : old.offset);
      EXPECT_EQ(r.size, row.words & WORD_SIZE ? value.size : old.size);
      EXPECT_EQ(r.ivalue, row.words & WORD_IVALUE ? value.ivalue : old.ivalue);
      EXPECT_EQ(r.GCNST.type, row.words & WORD_GCNST ? RELOC_CONST : INT_CONST);
      EXPECT_EQ(r.GCNST.offset, row.words & WORD_GCNST ? 15 : 5);
      free_list(r.ilist);
    }
  // An empty statement: exactly the value's list.
  attrib_t x = code(marker("value"));
  const attrib_t r = run_rule(14, node, {}, {code(nullptr), x});
  // Compares pointers, not text: with nothing to put in front, the value's list is handed on as it
  // is and not copied.
  EXPECT_EQ(r.ilist, x.ilist);
  free_list(r.ilist);
}

TEST_F(MainActions, ChainRulesWithoutCode) {
  // The whole record passes on.
  std::vector<int> whole;
  for (int r = 63; r <= 101; ++r) whole.push_back(r);
  for (int r : {111, 112, 113, 114, 115, 128, 129, 130, 131, 132, 133, 134, 135}) whole.push_back(r);
  // The values are unlike those of the empty record that the node starts with, so a word that is
  // not passed on shows up.
  attrib_t x = at(a, 6, nullptr);
  x.size = 9;
  x.ivalue = 10;
  for (int rule : whole) {
    SCOPED_TRACE(rule);
    // A new marker for each rule, because the list is freed at the end of the round.
    x.ilist = marker("x");
    const attrib_t r = run_rule(rule, node, {}, {x});
    EXPECT_EQ(r.ilist, x.ilist);
    EXPECT_EQ(r.sym, a);  // an access-RAM location stays one even where a banked one is wanted
    EXPECT_EQ(r.offset, 6);
    EXPECT_EQ(r.size, 9);
    EXPECT_EQ(r.ivalue, 10);
    free_list(r.ilist);
  }
  // A banked computation into the parent's access-RAM destination: only the code passes on.
  for (int rule : {116, 117, 118, 119, 120}) {
    SCOPED_TRACE(rule);
    // Source and destination name the same symbol here, so it is the offset, 2 against 6, and the
    // size, 5 against 9, that show the parent's record was kept.
    attrib_t dest = at(a, 2);
    dest.size = 5;
    x.ilist = marker("x");
    const attrib_t r = run_rule(rule, node, dest, {x});
    EXPECT_EQ(r.ilist, x.ilist);
    EXPECT_EQ(r.sym, a);
    EXPECT_EQ(r.offset, 2);
    EXPECT_EQ(r.size, 5);
    free_list(r.ilist);
  }
  // The multiplier and the table latch named as locations.
  for (auto [rule, reg] : std::vector<std::pair<int, sym_t *>>{{141, PRODLsym}, {142, TABLATsym}, {143, PRODLsym}}) {
    SCOPED_TRACE(rule);
    x.ilist = marker("x");
    // Neither input has offset 0 or the register's symbol, so both must have been written by the
    // rule.
    const attrib_t r = run_rule(rule, node, at(v, 3), {x});
    EXPECT_EQ(r.ilist, x.ilist);
    EXPECT_EQ(r.sym, reg);
    EXPECT_EQ(r.offset, 0);
    free_list(r.ilist);
  }
}

// ---- Conditionals without a value ----------------------------------------------------------------

TEST_F(MainActions, ConditionalStatements) {
  // Both nodes get both labels, as the test rules branch to the else label and rule 11 jumps to
  // the end label. The branch is taken on the opposite of the tested condition, so a true test
  // falls through into the first alternative.
  pcodell_t *cond = tree(N(I_COND)), *sep = tree(N(I_CONDSEP));
  cond->data.expr.cond.else_lbl = sep->data.expr.cond.else_lbl = named("A");
  cond->data.expr.cond.end_lbl = sep->data.expr.cond.end_lbl = named("B");
  const char *branch[] = {"OC_BNC A", "OC_BC A", "OC_BNZ A", "OC_BZ A"};  // bcarry .. bnzero
  std::vector<RuleCase> cases;
  for (int rule = 7; rule <= 10; ++rule)
    cases.push_back({"test class", rule,
                     [=] { return run_rule(rule, cond, {}, {code(marker("test")), code(marker("alternatives")), code(marker("B"))}); },
                     std::string("OC_LABEL: test\n") + branch[rule - 7] + "\nOC_LABEL: alternatives\nOC_LABEL: B\n"});
  cases.push_back({"alternatives", 11,
                   [=] { return run_rule(11, sep, {}, {code(marker("first")), code(marker("A")), code(marker("second"))}); },
                   "OC_LABEL: first\nOC_BRANCH B\nOC_LABEL: A\nOC_LABEL: second\n"});
  // Neither the jump nor the label may be left out when the alternatives are empty, since the
  // test's branch still needs its target.
  cases.push_back({"the first alternative jumps over an empty second", 11,
                   [=] { return run_rule(11, sep, {}, {code(nullptr), code(marker("A")), code(nullptr)}); },
                   "OC_BRANCH B\nOC_LABEL: A\n"});
  check_rules(cases);
}

// ---- Families as both programs bind them -------------------------------------------------------

class MainFamilies : public MainActions {
 protected:
  // The cases below hold with and without extended mode, so the fixture must not be limited to one
  // of them.
  bool extended_only() const override { return false; }
};

TEST_F(MainFamilies, TransfersOnDataMemory) {
  // Calls an action template directly instead of going through a rule, which is why the entries
  // carry 0 as their rule number. Otherwise it works like the fixture's helper: copied records and
  // a fresh marker for each run.
  auto run = [&](brg_action_t action, attrib_t own, attrib_t x) {
    return [=] {
      attrib_t k = x;
      k.ilist = marker("x");
      return run_action(action, node, own, {k});
    };
  };
  // The carry case depends on the mode. Without extended mode the cleared high byte gets 0 plus
  // the carry through addwfc; the movlw 0 overwrites W, so it may come only after the low byte has
  // been stored. The constant 0xFF01 shows both forms of a byte: 1 goes through W, 0xFF becomes
  // setf.
  check_rules({
      {"load, banked", 0, run(post_load_w<ACC_RAM16>, {}, at(v, 1)), "OC_LABEL: x\nmovlb high( v + 1 )\nmovf v + 1, 0, 1\n"},
      {"move", 0, run(post_move<2, ACC_RAM8, ACC_RAM16>, at(v, 0), at(a, 2)),
       "OC_LABEL: x\nmovff a + 2\nword2 v\nmovff a + 3\nword2 v + 1\n"},
      {"W with the carry", 0, run(post_store_w<W_CARRY, ACC_RAM16>, at(v, 2), code(nullptr)),
       std::string("OC_LABEL: x\nmovlb high( v + 2 )\nmovwf v + 2, 1\nclrf v + 3, 1\n") +
           (vrc_extended_mode ? "rlcf v + 3, 1, 1\n" : "movlw 0\naddwfc v + 3, 1, 1\n")},
      {"constant", 0, run(post_store_gconst<2, ACC_RAM8>, at(a, 0), gconst(INT_CONST, 0xFF01)),
       "OC_LABEL: x\nmovlw 1\nmovwf a, 0\nsetf a + 1, 0\n"},
  });
}

// ---- Whole trees ---------------------------------------------------------------------------------

// if-less ?: of void type: the test's code, the branch, both alternatives and the two labels, each
// record tagged with the rule that made it.
TEST_F(MainActions, ConditionalStatementReduced) {
  sym_t *A = named("A"), *B = named("B");
  // The tree nests the parts in the order in which they have to be emitted: the test, then the two
  // alternatives with the else label between them, then the end label.
  pcodell_t *test = N(I_TST8, N(I_IND8RAM16, id(I_IDRAM16, v)));
  pcodell_t *first = N(I_NOP), *second = N(I_NOP);
  pcodell_t *sep = N(I_CONDSEP, first, N(I_RIGHT, label_node(A), second));
  pcodell_t *p = N(I_COND, test, N(I_LEFT, sep, label_node(B)));
  // The labels are stored in both nodes because different rules read them: the one at the top
  // needs the else label and the separator's needs the end label.
  for (pcodell_t *q : {p, sep}) {
    q->data.expr.cond.else_lbl = A;
    q->data.expr.cond.end_lbl = B;
  }
  stand_in(test, [&](attrib_t &r) { r.ilist = marker("test"); });
  stand_in(first, [&](attrib_t &r) { r.ilist = marker("first"); });
  const attrib_t r = reduce(p, NT_stmt);
  // Which of the four rules wins depends on the flag that the test leaves its result in, so the
  // expected branch is looked up from the rule chosen.
  const int rule = chosen(p, NT_stmt);
  ASSERT_TRUE(rule >= 7 && rule <= 10) << rule;
  const char *branch[] = {"OC_BNC A", "OC_BC A", "OC_BNZ A", "OC_BZ A"};
  EXPECT_EQ(listing(r.ilist), std::string("OC_LABEL: test\n") + branch[rule - 7] +
                                  "\nOC_LABEL: first\nOC_BRANCH B\nOC_LABEL: A\nOC_LABEL: B\n");
  std::vector<int> tags;
  // Six records are expected: test, branch, first alternative, jump, else label, end label.
  // Indexes 1 and 3 are the instructions made by the conditional's own rules, and 4 and 5 are the
  // labels.
  for (const ocode_t *oc : records(r.ilist)) tags.push_back(oc->rule);
  EXPECT_EQ(tags[1], rule);
  EXPECT_EQ(tags[3], 11);
  EXPECT_EQ(tags[4], 13);
  EXPECT_EQ(tags[5], 13);
  free_list(r.ilist);
}

// A constant computed into a fresh temporary that is then used as a banked word: the
// temporaries symbol and the offset reserved for this statement.
TEST_F(MainActions, ConstantThroughATemporary) {
  // Temporaries are handed out between this call and tmp_exit_main, so the reduction has to happen
  // inside the pair.
  tmp_enter_main();
  pcodell_t *k = K(I_CNST16, CONST_S16, 0x1234, int_type);
  const attrib_t r = reduce(k, NT_v16ram16);
  // The top rule just passes the location on and emits nothing; the store below it, rule 172,
  // makes the code and is therefore the tag on all the records.
  ASSERT_EQ(chosen(k, NT_v16ram16), 129);
  EXPECT_EQ(r.sym, tmp_get_sym());
  // An offset of 0 is not printed, so the text depends on where the temporary landed. The second
  // byte has an offset of at least 1 and needs no such choice.
  const std::string t = r.sym->name, at_t = r.offset == 0 ? t : t + " + " + std::to_string(r.offset);
  EXPECT_EQ(listing(r.ilist), "movlb high( " + at_t + " )\nmovlw 52\nmovwf " + at_t + ", 1\nmovlw 18\nmovwf " +
                                  t + " + " + std::to_string(r.offset + 1) + ", 1\n");
  for (const ocode_t *oc : records(r.ilist)) EXPECT_EQ(oc->rule, 172);
  free_list(r.ilist);
  tmp_exit_main();
}

// A value in W after a statement: the statement's code first.
TEST_F(MainActions, SequenceIntoW) {
  pcodell_t *s = N(I_NOP), *w = N(I_IND8RAM16, id(I_IDRAM16, v));
  pcodell_t *p = N(I_RIGHT, s, w);
  stand_in(s, [&](attrib_t &r) { r.ilist = marker("stmt"); });
  stand_in(w, [&](attrib_t &r) {
    r.sym = v;
    r.offset = 1;
    r.ilist = marker("address");
  });
  const attrib_t r = reduce(p, NT_wreg_Z);
  EXPECT_EQ(listing(r.ilist), "OC_LABEL: stmt\nOC_LABEL: address\nmovlb high( v + 1 )\nmovf v + 1, 0, 1\n");
  free_list(r.ilist);
}

// A float constant stored straight into a banked destination chosen by the parent.
TEST_F(MainActions, FloatIntoBankedDestination) {
  pcodell_t *f = K(I_CNSTF, CONST_FLOAT, 0x3F800000);
  // The third argument is the record the parent prepared; the rule reads its destination from it,
  // so the bytes go to v + 4 up to v + 7.
  const attrib_t r = reduce(f, NT_rv32ram16, at(v, 4));
  // Rule 109, or the equally cheap store of the general constant: the same code.
  EXPECT_TRUE(chosen(f, NT_rv32ram16) == 109 || chosen(f, NT_rv32ram16) == 177);
  EXPECT_EQ(listing(r.ilist),
            "movlb high( v + 4 )\nclrf v + 4, 1\nclrf v + 5, 1\nmovlw 128\nmovwf v + 6, 1\nmovlw 63\nmovwf v + 7, 1\n");
  EXPECT_EQ(r.sym, v);  // the destination stays as the parent wrote it
  EXPECT_EQ(r.offset, 4);
  free_list(r.ilist);
}

}  // namespace
