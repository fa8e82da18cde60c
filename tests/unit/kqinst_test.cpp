// Instruction types, mnemonic lookup, the target family's encoder and its
// operand metadata.
#include "target/kqinst.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "object/coffutil.h"
#include "target/kqproc.h"

namespace {

// The encoding and table tests below run against this one family. The other instruction sets are
// reached by number, 1 to 3, through familyTypes.
constexpr int R = INSTSET_RASTEL;

// Linear, case-sensitive search over the numbers 1 to INST_LAST. A misspelled name records a
// non-fatal failure and returns 0, which is no instruction type, so a following metadata call
// would end in the consistency check.
unsigned typeOf(const char *name) {
  for (unsigned t = 1; t <= INST_LAST; ++t)
    if (std::strcmp(getInstName(t), name) == 0) return t;
  ADD_FAILURE() << "no type " << name;
  return 0;
}

// Feeds the name of each type back through mnemonic2type with the extended flag set, so the result
// includes instructions that a lookup without the flag would refuse. Pseudo-instructions drop out
// for the Rastel set because their names are not found there.
std::vector<unsigned> familyTypes(int set) {
  std::vector<unsigned> out;
  for (unsigned t = 1; t <= INST_LAST; ++t) {
    unsigned found = 0;
    if (mnemonic2type(getInstName(t), &found, set, 1)) out.push_back(found);
  }
  return out;
}

// Builds a word the way the object writer does: opcode, then the literal operands.
uint16_t encode(unsigned type, std::initializer_list<unsigned> operands) {
  // Starting from zero matters: setInstType keeps bits that lie inside the new type's operand
  // fields, so a dirty word would leak into operands that the caller leaves out.
  uint16_t w = 0;
  // The opcode has to go in first. The operand setters find their field by decoding the word they
  // are given, and they die on a word such as 0x0002 that decodes to nothing.
  setInstType(&w, type, R);
  int i = 0;
  for (unsigned v : operands) {
    // The position in the list picks the setter; a fourth value would be dropped silently.
    if (i == 0) setOperandOne(&w, v, R);
    if (i == 1) setOperandTwo(&w, v, R);
    if (i == 2) setOperandThree(&w, v, R);
    ++i;
  }
  return w;
}

}  // namespace

TEST(KqInstNames, NumberingIsAlphabeticalWithPseudoInstructionsLast) {
  // Stops at 104 because the two pseudo-instructions break the order: BANKSEL, number 105, would
  // sort before XORWF, number 104.
  for (unsigned t = 2; t <= 104; ++t)
    EXPECT_LT(std::strcmp(getInstName(t - 1), getInstName(t)), 0) << t;
  EXPECT_STREQ(getInstName(1), "ADDFSR");
  EXPECT_STREQ(getInstName(50), "MOVLW");
  EXPECT_STREQ(getInstName(102), "WORD2");
  EXPECT_STREQ(getInstName(104), "XORWF");
  EXPECT_STREQ(getInstName(105), "BANKSEL");
  EXPECT_STREQ(getInstName(106), "PAGESEL");
  EXPECT_EQ(typeOf("TBLRDPOSTINC"), INST_TBLRDPOSTINC);
}

// Checks the return value and the output together. A name must match in full, whatever its case:
// MOVL and MOVLWX both miss although MOVLW exists.
TEST(KqInstLookup, CaseExtendedFlagAndMisses) {
  struct Case {
    const char *name;
    int extended;
    unsigned expected;  // 0: not found
  };
  const Case cases[] = {
      {"MOVLW", 1, 50},  {"movlw", 0, 50},     {"MoVlW", 1, 50}, {"WORD2", 0, 102},
      {"word2", 1, 102}, {"PUSHL", 1, 64},     {"PUSHL", 0, 0},  {"pushl", 0, 0},
      {"BANKSEL", 1, 0}, {"PAGESEL", 1, 0},    {"CLRW", 1, 0},   {"TRIS", 1, 0},
      {"MOVL", 1, 0},    {"MOVLWX", 1, 0},     {"", 1, 0},       {"ADDULNK", 1, 3},
  };
  for (const Case &c : cases) {
    // No type has the number 999, so finding it unchanged after a miss shows that a failed lookup
    // does not write its output.
    unsigned out = 999;
    EXPECT_EQ(mnemonic2type(c.name, &out, R, c.extended), c.expected ? 1 : 0) << c.name;
    EXPECT_EQ(out, c.expected ? c.expected : 999u) << c.name;
  }
}

// Ties the family sizes together: 104 real types less the 14 names foreign to Rastel leave 90, and
// taking off the 8 that need the extended flag leaves 82.
TEST(KqInstLookup, FamilyMembership) {
  const char *const kExtendedOnly[] = {"ADDFSR", "ADDULNK", "CALLW",  "MOVSF",
                                       "MOVSS",  "PUSHL",   "SUBFSR", "SUBULNK"};
  const char *const kNotRastel[] = {"CLRW", "LCALL", "MOVFP", "MOVLR",  "MOVPF", "NEGW", "OPTION",
                                    "RLF",  "RRF",   "TABLRD", "TABLWT", "TLRD", "TLWT", "TRIS"};
  const std::vector<unsigned> rastel = familyTypes(R);
  EXPECT_EQ(rastel.size(), 90u);
  for (const char *n : kNotRastel) {
    unsigned out;
    EXPECT_EQ(mnemonic2type(n, &out, R, 1), 0) << n;
  }
  int without_flag = 0;
  for (unsigned t : rastel) {
    unsigned out;
    // The lookup returns 1 or 0, so adding up the results counts the names that are found without
    // the flag.
    without_flag += mnemonic2type(getInstName(t), &out, R, 0);
  }
  EXPECT_EQ(without_flag, 82);
  for (const char *n : kExtendedOnly) {
    unsigned out;
    EXPECT_EQ(mnemonic2type(n, &out, R, 0), 0) << n;
    EXPECT_EQ(mnemonic2type(n, &out, R, 1), 1) << n;
  }
  // The older families ignore the flag.
  const size_t sizes[] = {37, 61, 33};
  // familyTypes asks with the flag set, while the movlw lookup below asks with it clear.
  for (int set = 1; set <= 3; ++set) {
    EXPECT_EQ(familyTypes(set).size(), sizes[set - 1]) << set;
    unsigned out = 0;
    EXPECT_EQ(mnemonic2type("movlw", &out, set, 0), 1) << set;
    EXPECT_EQ(out, INST_MOVLW);
  }
  unsigned out;
  EXPECT_EQ(mnemonic2type("tris", &out, INSTSET_PEVRIN, 0), 1);
  // The set flag does not open another family's instructions: BRA stays unknown here.
  EXPECT_EQ(mnemonic2type("BRA", &out, INSTSET_OSTREL, 1), 0);
}

TEST(KqInstRastelEncoding, NamedExamples) {
  struct Case {
    const char *what;
    unsigned type;
    std::initializer_list<unsigned> operands;
    uint16_t word;
  };
  // Operands arrive already split the way the two words need them. For CALL 0x6824 the word
  // address is 0x3412: its low byte 0x12 goes into 0xEC12, and 0x6824 >> 9 = 0x34 goes into the
  // second word 0xF034. Oversized values are masked: BSF with 0x1FF, 9, 3 keeps 0xFF, 1 and 1,
  // which gives 0x8000 + 0x200 + 0x100 + 0xFF = 0x83FF. ADDFSR 3 turns the word into 0xE8C0, which
  // decodes as ADDULNK, so the next setter finds no second field.
  const Case cases[] = {
      {"MOVLW 0x12", INST_MOVLW, {0x12}, 0x0E12},
      {"ADDWF 0x45,1,0", INST_ADDWF, {0x45, 1, 0}, 0x2645},
      {"BCF 0x45,1,0", INST_BCF, {0x45, 1, 0}, 0x9245},
      {"BRA -5", INST_BRA, {static_cast<unsigned>(-5)}, 0xD7FB},
      {"RETURN 1", INST_RETURN, {1}, 0x0013},
      {"WORD2 0xABCD", INST_WORD2, {0xABCD}, 0xFBCD},
      {"CALL 0x6824,0 first word", INST_CALL, {0x6824 >> 1, 0}, 0xEC12},
      {"CALL second word", INST_WORD2, {0x6824 >> 9}, 0xF034},
      {"LFSR 1,0xFAB first word", INST_LFSR, {1, 0xFAB >> 8}, 0xEE1F},
      {"LFSR second word", INST_WORD2, {0xFAB & 0xFF}, 0xF0AB},
      {"MOVFF source, destination ignored", INST_MOVFF, {0x123, 0x456}, 0xC123},
      {"MOVSF destination ignored", INST_MOVSF, {0x05, 0x456}, 0xEB05},
      {"MOVSS destination ignored", INST_MOVSS, {0x05, 0x7F}, 0xEB85},
      {"ADDFSR 3 becomes ADDULNK, k ignored", INST_ADDFSR, {3, 5}, 0xE8C0},
      {"ADDFSR 2,5", INST_ADDFSR, {2, 5}, 0xE885},
      {"SUBULNK 0x3f", INST_SUBULNK, {0x3F}, 0xE9FF},
      {"NOP ignores operands", INST_NOP, {0xFF, 1, 1}, 0x0000},
      {"operands cut to their fields", INST_BSF, {0x1FF, 9, 3}, 0x83FF},
  };
  for (const Case &c : cases) EXPECT_EQ(encode(c.type, c.operands), c.word) << c.what;

  uint16_t w = 0x0E12;
  setOperandOne(&w, 0xFF, R);
  EXPECT_EQ(w, 0x0EFF) << "the field is replaced, not combined";
  w = 0xFFFF;
  setInstType(&w, INST_MOVLW, R);
  EXPECT_EQ(w, 0x0EFF) << "operand bits survive the opcode";
  // The low twelve bits of 0x2645 all fall into BCF's three fields, so 0x645 stays and just the
  // top digit changes to 9.
  w = 0x2645;
  setInstType(&w, INST_BCF, R);
  EXPECT_EQ(w, 0x9645) << "bits inside the new type's fields are kept";
}

// Every decodable word rebuilds from its type and operands; every type is reached.
TEST(KqInstRastelEncoding, RoundTripOfEveryWord) {
  // Indexed by type number, hence one element more than INST_LAST; element 0 stays unused.
  std::vector<bool> seen(INST_LAST + 1, false);
  // The counter is wider than the word, because a 16-bit one would wrap to 0 and the loop would
  // not end.
  for (unsigned v = 0; v < 0x10000; ++v) {
    const uint16_t word = static_cast<uint16_t>(v);
    // Must come before getInstType, which dies on a word that decodes to no instruction.
    if (!isOpcodeValid(word, R, 1)) continue;
    const unsigned type = getInstType(word, R);
    seen[type] = true;
    uint16_t rebuilt = 0;
    setInstType(&rebuilt, type, R);
    // The three setters run for every type. Where the type lacks an operand, the getter has to
    // return something that leaves the word unchanged.
    setOperandOne(&rebuilt, getOperandOne(word, R), R);
    setOperandTwo(&rebuilt, getOperandTwo(word, R), R);
    setOperandThree(&rebuilt, getOperandThree(word, R), R);
    // ASSERT stops at the first bad word, so one broken encoding does not report thousands of
    // failures.
    ASSERT_EQ(rebuilt, word) << std::hex << v;
  }
  for (unsigned t : familyTypes(R)) EXPECT_TRUE(seen[t]) << getInstName(t);
}

// getOperand counts from 0, so index 2 is the third operand. In 0x9E45 the second operand sits in
// bits 9 to 11, which are all ones and give 7. In 0xE8C5 the two top bits of the low byte are set,
// which selects ADDULNK and leaves 5 as its operand.
TEST(KqInstRastelEncoding, OperandExtraction) {
  EXPECT_EQ(getOperandOne(0x2645, R), 0x45u);
  EXPECT_EQ(getOperandTwo(0x2645, R), 1u);
  EXPECT_EQ(getOperand(0x2645, R, 2), 0u);
  EXPECT_EQ(getOperand(0x9E45, R, 1), 7u);
  EXPECT_EQ(getOperandOne(0xD7FB, R), 0x7FBu) << "unsigned, not sign-extended";
  EXPECT_EQ(getOperandOne(0xC123, R), 0x123u);
  EXPECT_EQ(getOperandTwo(0xC123, R), 0u) << "MOVFF destination lives in the second word";
  EXPECT_EQ(getOperandOne(0xFBCD, R), 0xBCDu);
  EXPECT_EQ(getOperandOne(0xE8C5, R), 5u) << "ADDULNK, not ADDFSR 3";
  EXPECT_EQ(getOperandTwo(0xE8C5, R), 0u);
  EXPECT_EQ(getInstType(0xE8C5, R), INST_ADDULNK);
  EXPECT_EQ(getInstType(0xE9FF, R), INST_SUBULNK);
  EXPECT_EQ(getInstType(0xE8BF, R), INST_ADDFSR);
}

TEST(KqInstRastelMetadata, TableByGroup) {
  constexpr uint16_t NO = REL_NONE;
  // Expected answers shared by a group of types: whether operands one to three and a second word
  // exist, then the relocation of each. The last field tells which operand the second word
  // carries, counted from 1, with -1 for none: 1 for CALL's address, 2 for MOVFF's destination.
  struct Row {
    std::vector<const char *> types;
    int one, two, three, word2;
    uint16_t r1, r2, r3, rw2;
    int arg;
  };
  const Row rows[] = {
      {{"ADDWF", "ADDWFC", "ANDWF", "COMF", "DCFSNZ", "DECF", "DECFSZ", "INCF", "INCFSZ", "INFSNZ",
        "IORWF", "MOVF", "RLCF", "RLNCF", "RRCF", "RRNCF", "SUBFWB", "SUBWF", "SUBWFB", "SWAPF",
        "XORWF", "BCF", "BSF", "BTFSC", "BTFSS", "BTG"},
       1, 1, 1, 0, REL_FILE, NO, NO, NO, -1},
      {{"CLRF", "CPFSEQ", "CPFSGT", "CPFSLT", "MOVWF", "MULWF", "NEGF", "SETF", "TSTFSZ"},
       1, 1, 0, 0, REL_FILE, NO, NO, NO, -1},
      {{"ADDLW", "ANDLW", "IORLW", "MOVLW", "MULLW", "RETLW", "SUBLW", "XORLW"},
       1, 0, 0, 0, REL_FILE, NO, NO, NO, -1},
      {{"MOVLB"}, 1, 0, 0, 0, REL_MOVLB, NO, NO, NO, -1},
      {{"PUSHL"}, 1, 0, 0, 0, REL_LOW, NO, NO, NO, -1},
      {{"BC", "BN", "BNC", "BNN", "BNOV", "BNZ", "BOV", "BZ"}, 1, 0, 0, 0, REL_CONDBRA, NO, NO, NO, -1},
      {{"BRA", "RCALL"}, 1, 0, 0, 0, REL_RELATIVE, NO, NO, NO, -1},
      {{"CALL"}, 1, 1, 0, 1, REL_CALL, NO, NO, REL_WORD2, 1},
      {{"GOTO"}, 1, 0, 0, 1, REL_GOTO, NO, NO, REL_WORD2, 1},
      {{"LFSR"}, 1, 1, 0, 1, NO, REL_LFSR1, NO, REL_LFSR2, 2},
      {{"MOVFF"}, 1, 1, 0, 1, REL_MOVFF1, NO, NO, REL_MOVFF2, 2},
      {{"MOVSF"}, 1, 1, 0, 1, NO, NO, NO, REL_MOVFF2, 2},
      {{"MOVSS"}, 1, 1, 0, 1, NO, NO, NO, NO, 2},
      {{"ADDFSR", "SUBFSR"}, 1, 1, 0, 0, NO, NO, NO, NO, -1},
      {{"ADDULNK", "SUBULNK", "RETFIE", "RETURN", "WORD2"}, 1, 0, 0, 0, NO, NO, NO, NO, -1},
      {{"CALLW", "CLRWDT", "DAW", "HALT", "LOG", "NOP", "PAUSE", "POP", "PUSH", "RESET", "SLEEP",
        "STOP", "TBLRD", "TBLRDPOSTDEC", "TBLRDPOSTINC", "TBLRDPREINC", "TBLWT", "TBLWTPOSTDEC",
        "TBLWTPOSTINC", "TBLWTPREINC", "TRAP", "TRET"},
       0, 0, 0, 0, NO, NO, NO, NO, -1},
  };
  size_t covered = 0;
  for (const Row &row : rows) {
    for (const char *name : row.types) {
      const uint16_t t = static_cast<uint16_t>(typeOf(name));
      ++covered;
      EXPECT_EQ(hasOperandOne(t, R), row.one) << name;
      EXPECT_EQ(hasOperandTwo(t, R), row.two) << name;
      EXPECT_EQ(hasOperandThree(t, R), row.three) << name;
      // Packs the three answers into one number so that a single comparison covers them: 7 for
      // ADDWF, 6 for CLRF, 4 for MOVLW.
      EXPECT_EQ(hasOperand(t, R, 0) * 4 + hasOperand(t, R, 1) * 2 + hasOperand(t, R, 2),
                row.one * 4 + row.two * 2 + row.three)
          << name;
      EXPECT_EQ(hasWord2(t, R), row.word2) << name;
      EXPECT_EQ(getOperandOneReloct(t, R), row.r1) << name;
      EXPECT_EQ(getOperandTwoReloct(t, R), row.r2) << name;
      EXPECT_EQ(getOperandThreeReloct(t, R), row.r3) << name;
      EXPECT_EQ(getOperandReloct(t, R, 0), row.r1) << name;
      EXPECT_EQ(getOperandReloct(t, R, 1), row.r2) << name;
      EXPECT_EQ(getOperandReloct(t, R, 2), row.r3) << name;
      EXPECT_EQ(getWord2Reloct(t, R), row.rw2) << name;
      EXPECT_EQ(getWord2Arg(t, R), row.arg) << name;
    }
  }
  // The same 90 as the family size checked above, so a type missing from the rows is noticed as
  // long as no name is listed twice.
  EXPECT_EQ(covered, 90u);
}

// An operand exists exactly where the first word has a field for it, except the
// destinations that only the second word carries.
TEST(KqInstMetadata, OperandsMatchFieldsInEveryFamily) {
  for (int set = 1; set <= 4; ++set) {
    for (unsigned t : familyTypes(set)) {
      if (t == INST_TRIS) continue;  // an empty TRIS decodes as NOP
      const uint16_t type = static_cast<uint16_t>(t);
      uint16_t base = 0;
      setInstType(&base, t, set);
      for (int i = 0; i < 3; ++i) {
        // Writing all ones over zeroed fields changes the word exactly when the first word has a
        // field for this operand. Each operand starts from a fresh copy of the base, so one write
        // cannot hide another.
        uint16_t w = base;
        if (i == 0) setOperandOne(&w, 0xFFFF, set);
        if (i == 1) setOperandTwo(&w, 0xFFFF, set);
        if (i == 2) setOperandThree(&w, 0xFFFF, set);
        // LFSR and CALL need no such exception, since part of their split operand lies in the
        // first word.
        const bool second_word_only =
            set == R && i == 1 && (t == INST_MOVFF || t == INST_MOVSF || t == INST_MOVSS);
        EXPECT_EQ(hasOperand(type, set, i), (w != base || second_word_only) ? 1 : 0)
            << set << " " << getInstName(t) << " " << i;
      }
    }
  }
}

TEST(KqInstMetadata, OlderFamiliesHaveNoSecondWordAndOneRelocation) {
  for (int set = 1; set <= 3; ++set) {
    for (unsigned t : familyTypes(set)) {
      const uint16_t type = static_cast<uint16_t>(t);
      EXPECT_EQ(hasWord2(type, set), 0);
      EXPECT_EQ(getWord2Arg(type, set), -1);
      EXPECT_EQ(getWord2Reloct(type, set), REL_NONE);
      // The single relocation that the three older sets have; the same mnemonic in the other two
      // sets gets none.
      const bool quorin_addlw = set == INSTSET_QUORIN && t == INST_ADDLW;
      EXPECT_EQ(getOperandReloct(type, set, 0), quorin_addlw ? REL_FILE : REL_NONE)
          << set << " " << getInstName(t);
      EXPECT_EQ(getOperandReloct(type, set, 1), REL_NONE);
      EXPECT_EQ(getOperandReloct(type, set, 2), REL_NONE);
    }
  }
  // Checks the raw numbers too, so renumbering REL_FILE or REL_NONE fails here even though the
  // symbolic comparisons above would still agree.
  EXPECT_EQ(getOperandOneReloct(INST_ADDLW, INSTSET_QUORIN), 10);
  EXPECT_EQ(getOperandOneReloct(INST_ADDLW, INSTSET_PEVRIN), 0xFFFF);
}

// A name that is not found is an ordinary miss, but asking about a type outside the family, an
// operand index outside 0 to 2 or a set outside 1 to 4 ends the program. Each statement runs in a
// child process, so what it writes to w does not reach the next check.
TEST(KqInstDeath, ImpossibleRequestsFailTheConsistencyCheck) {
  const char *msg = "Internal compiler error";
  EXPECT_DEATH(getInstName(0), msg);
  EXPECT_DEATH(getInstName(107), msg);
  EXPECT_DEATH(hasOperandOne(INST_CLRW, R), msg);
  EXPECT_DEATH(hasWord2(INST_BANKSEL, R), msg);
  EXPECT_DEATH(getWord2Arg(INST_PAGESEL, R), msg);
  EXPECT_DEATH(getOperandReloct(0, R, 0), msg);
  EXPECT_DEATH(hasOperand(INST_ADDWF, R, 3), msg);
  EXPECT_DEATH(getOperandReloct(INST_ADDWF, R, -1), msg);
  EXPECT_DEATH(getOperand(0x2645, R, 3), msg);
  uint16_t w = 0;
  EXPECT_DEATH(setInstType(&w, INST_TRIS, R), msg);
  EXPECT_DEATH(setInstType(&w, INST_BANKSEL, R), msg);
  EXPECT_DEATH(setInstType(&w, INST_BRA, INSTSET_PEVRIN), msg);
  EXPECT_DEATH(hasOperandOne(INST_WORD2, INSTSET_QUORIN), msg);
  EXPECT_DEATH(getInstType(0x0002, R), msg);
  // A word that decodes to no instruction has no fields, so both writing and reading an operand
  // must die.
  w = 0x0002;
  EXPECT_DEATH(setOperandOne(&w, 1, R), msg);
  EXPECT_DEATH(getOperandOne(0x0002, R), msg);
  unsigned out;
  EXPECT_DEATH(mnemonic2type("NOP", &out, 0, 1), msg);
  EXPECT_DEATH(getInstType(0, 5), msg);
  EXPECT_DEATH(hasWord2(INST_CALL, -1), msg);
}
