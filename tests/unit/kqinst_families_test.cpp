// Decoding tables of the four families, the validity test and the disassembler.
#include "target/kqinst.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "target/kqinst_families.h"
#include "target/kqproc.h"

namespace {

constexpr int R = INSTSET_RASTEL;

// A type's pattern as the encoder shows it: the bits setInstType forces, and their values.
struct Pattern {
  unsigned type;
  // Mask of the bits the type dictates; bits that setInstType leaves alone are 0 in it.
  uint16_t fixed;
  // Values of the bits in fixed, so a word matches when (word & fixed) == opcode.
  uint16_t opcode;
};

// Derives the patterns by watching setInstType. A type is written over 0x0000 and over 0xFFFF;
// bits that come out equal are forced, bits that differ are free. If the results are 0x0E00 and
// 0x0EFF, their XOR is 0x00FF, so fixed is 0xFF00 and opcode is 0x0E00.
std::vector<Pattern> patterns(int set) {
  std::vector<Pattern> out;
  for (unsigned t = 1; t <= INST_LAST; ++t) {
    unsigned found = 0;
    // Types whose mnemonic the family lacks are skipped before setInstType sees them. Just the
    // return value matters here, not found.
    if (!mnemonic2type(getInstName(t), &found, set, 1)) continue;
    uint16_t zeros = 0, ones = 0xFFFF;
    setInstType(&zeros, t, set);
    setInstType(&ones, t, set);
    // The XOR is computed as int, so ~ sets the upper bits too and the cast cuts them off.
    const uint16_t fixed = static_cast<uint16_t>(~(zeros ^ ones));
    out.push_back({t, fixed, static_cast<uint16_t>(zeros & fixed)});
  }
  return out;
}

}  // namespace

// How many words match no pattern, and which words match more than one and what they decode to.
TEST(KqInstTables, UndecodableWordsAndOverlaps) {
  struct Family {
    int set;
    // Counted over all 65536 words, so free bits above the width multiply it: 371 undecodable
    // 14-bit values times 4 give the 1484 of INSTSET_PEVRIN.
    int undecodable;
    std::map<uint16_t, unsigned> overlaps;  // by the word's bits inside the family's width
    // Applied before the lookup in overlaps: 0xC062 & 0x3FFF is 0x0062, so one entry covers the
    // four words that differ in the top two bits.
    uint16_t width;
  };
  std::map<uint16_t, unsigned> rastel;
  // These 64 words fit both ADDULNK and ADDFSR, and ADDULNK has to win; the next loop does the
  // same for SUBULNK over SUBFSR.
  for (unsigned w = 0xE8C0; w <= 0xE8FF; ++w) rastel[static_cast<uint16_t>(w)] = INST_ADDULNK;
  for (unsigned w = 0xE9C0; w <= 0xE9FF; ++w) rastel[static_cast<uint16_t>(w)] = INST_SUBULNK;
  const Family families[] = {
      {INSTSET_PEVRIN, 1484,
       {{0x0060, INST_NOP}, {0x0062, INST_OPTION}, {0x0063, INST_SLEEP}, {0x0064, INST_CLRWDT}},
       0x3FFF},
      {INSTSET_QUORIN, 2040, {}, 0xFFFF},
      {INSTSET_OSTREL, 752,
       {{0x000, INST_NOP}, {0x002, INST_OPTION}, {0x003, INST_SLEEP}, {0x004, INST_CLRWDT}},
       0x0FFF},
      {R, 422, rastel, 0xFFFF},
  };
  for (const Family &f : families) {
    const std::vector<Pattern> pats = patterns(f.set);
    int undecodable = 0;
    // The counter is wider than 16 bits because a uint16_t would wrap to 0 before reaching 0x10000
    // and the loop would not end.
    for (unsigned v = 0; v < 0x10000; ++v) {
      const uint16_t word = static_cast<uint16_t>(v);
      std::vector<unsigned> matches;
      for (const Pattern &p : pats)
        if ((word & p.fixed) == p.opcode) matches.push_back(p.type);
      ASSERT_EQ(isOpcodeValid(word, f.set, 1), matches.empty() ? 0 : 1) << f.set << std::hex << " " << v;
      // Such a word must not reach getInstType, which aborts when nothing matches.
      if (matches.empty()) {
        ++undecodable;
        continue;
      }
      const auto named = f.overlaps.find(static_cast<uint16_t>(word & f.width));
      // A word that is not listed must match a single pattern, so a new ambiguity between two
      // types fails here.
      if (named == f.overlaps.end()) {
        ASSERT_EQ(matches.size(), 1u) << f.set << std::hex << " " << v;
        ASSERT_EQ(getInstType(word, f.set), matches[0]);
      } else {
        // The listed type and its rival: ADDFSR or SUBFSR for R, TRIS for the other families. For
        // 0x0062 in INSTSET_PEVRIN the set is OPTION and TRIS, and decoding must give OPTION.
        const std::set<unsigned> expected = {
            named->second, f.set == R ? (named->second == INST_ADDULNK ? INST_ADDFSR : INST_SUBFSR)
                                      : INST_TRIS};
        ASSERT_EQ(std::set<unsigned>(matches.begin(), matches.end()), expected) << std::hex << v;
        ASSERT_EQ(getInstType(word, f.set), named->second) << std::hex << v;
      }
    }
    EXPECT_EQ(undecodable, f.undecodable) << "family " << f.set;
  }
}

// Decode, rebuild from an empty word, decode again: type and operands survive.
// A family's table by type, made with it: the first pattern of each type; others fail.
TEST(KqInstTables, LookupByTypeTakesTheFirstPattern) {
  // INST_NOP appears at index 0 and again at index 2; by_type has to keep 0, so a lookup by type
  // does not return the 0xF000 form.
  static constexpr kq_pattern kPatterns[] = {
      {INST_NOP, 0x0000, {kq_nofield, kq_nofield, kq_nofield}, 0, 0},
      {INST_MOVLW, 0x0E00, {kq_bits(7, 0), kq_nofield, kq_nofield}, 0, 0},
      {INST_NOP, 0xF000, {kq_nofield, kq_nofield, kq_nofield}, 0x0FFF, 0},
  };
  static constexpr kq_family kFamily = kq_make_family(kPatterns, 0xFFFF);
  static_assert(kFamily.count == 3 && kFamily.by_type[INST_NOP] == 0 && kFamily.by_type[INST_MOVLW] == 1);
  EXPECT_EQ(kq_lookup(kFamily, INST_NOP), &kPatterns[0]);
  EXPECT_EQ(kq_lookup(kFamily, INST_MOVLW), &kPatterns[1]);
  // INST_ADDLW is a type this family lacks, and INST_LAST + 1 lies beyond the known types; both
  // must abort.
  EXPECT_DEATH(kq_lookup(kFamily, INST_ADDLW), "Internal compiler error");
  EXPECT_DEATH(kq_lookup(kFamily, INST_LAST + 1), "Internal compiler error");
}

TEST(KqInstTables, OlderFamiliesRoundTrip) {
  for (int set = 1; set <= 3; ++set) {
    std::set<unsigned> seen;
    for (unsigned v = 0; v < 0x10000; ++v) {
      const uint16_t word = static_cast<uint16_t>(v);
      if (!isOpcodeValid(word, set, 0)) continue;
      const unsigned type = getInstType(word, set);
      // Recorded before the TRIS skip, so TRIS still counts towards the totals checked below.
      seen.insert(type);
      // TRIS cannot be rebuilt from an empty word: without its operand it decodes as NOP, so the
      // setter would store nothing.
      if (type == INST_TRIS) continue;
      uint16_t x = 0;
      // Must come before the operand setters, which go by the type the word decodes to. For 0xC707
      // in INSTSET_PEVRIN this gives 0x0700, and operand 7 then makes it 0x0707.
      setInstType(&x, type, set);
      for (int i = 0; i < 3; ++i) {
        const unsigned value = getOperand(word, set, i);
        if (i == 0) setOperandOne(&x, value, set);
        if (i == 1) setOperandTwo(&x, value, set);
        if (i == 2) setOperandThree(&x, value, set);
      }
      // The words themselves are not compared, because free bits such as the top two of 0xC707 are
      // not carried over.
      ASSERT_EQ(getInstType(x, set), type) << set << std::hex << " " << v;
      for (int i = 0; i < 3; ++i) ASSERT_EQ(getOperand(x, set, i), getOperand(word, set, i));
    }
    EXPECT_EQ(seen.size(), std::vector<size_t>({37, 61, 33})[set - 1]) << set;
  }
}

TEST(KqInstTables, OlderFamiliesKeepFreeAndUnusedBits) {
  struct Case {
    int set;
    uint16_t before;
    unsigned type;
    uint16_t after;
  };
  // CLRW over 0x00FF sets bit 8 and clears bit 7, giving 0x017F; the low seven bits keep their
  // value.
  const Case cases[] = {
      {INSTSET_PEVRIN, 0xC000, INST_ADDWF, 0xC700},  {INSTSET_PEVRIN, 0x00FF, INST_CLRW, 0x017F},
      {INSTSET_PEVRIN, 0x3FFF, INST_MOVLW, 0x33FF},  {INSTSET_PEVRIN, 0x0000, INST_TRIS, 0x0060},
      {INSTSET_OSTREL, 0xF000, INST_MOVLW, 0xFC00},  {INSTSET_QUORIN, 0x00FF, INST_MOVLB, 0xB8FF},
      {INSTSET_QUORIN, 0x01FF, INST_MOVLR, 0xBBFF},  {INSTSET_QUORIN, 0xFFFF, INST_TLRD, 0xA3FF},
  };
  for (const Case &c : cases) {
    uint16_t w = c.before;
    setInstType(&w, c.type, c.set);
    EXPECT_EQ(w, c.after) << c.set << " " << getInstName(c.type);
  }
  // An empty TRIS decodes as NOP first, so its operand is not taken.
  uint16_t w = 0;
  setInstType(&w, INST_TRIS, INSTSET_PEVRIN);
  setOperandOne(&w, 5, INSTSET_PEVRIN);
  EXPECT_EQ(w, 0x0060);
  EXPECT_EQ(getInstType(0xC707, INSTSET_PEVRIN), INST_ADDWF);
}

TEST(KqInstValidity, RastelExtendedOnlyWords) {
  EXPECT_EQ(isOpcodeValid(0x0014, R, 1), 1);
  EXPECT_EQ(isOpcodeValid(0x0014, R, 0), 0);
  EXPECT_EQ(isOpcodeValid(0x0002, R, 1), 0);
  EXPECT_EQ(isOpcodeValid(0x0002, R, 0), 0);
  EXPECT_EQ(isOpcodeValid(0xF123, R, 0), 1);
  for (unsigned v = 0; v < 0x10000; ++v) {
    const uint16_t word = static_cast<uint16_t>(v);
    // CALLW, and the block holding ADDFSR, SUBFSR, ADDULNK, SUBULNK, PUSHL, MOVSF and MOVSS.
    // Without the flag these words are invalid, while the others keep their result.
    const bool extended_only = v == 0x0014 || (v >= 0xE800 && v <= 0xEBFF);
    ASSERT_EQ(isOpcodeValid(word, R, 0), isOpcodeValid(word, R, 1) && !extended_only) << std::hex << v;
  }
  EXPECT_EQ(isOpcodeValid(0x0001, INSTSET_PEVRIN, 0), 0);
  EXPECT_EQ(isOpcodeValid(0x0006, INSTSET_QUORIN, 0), 0);
  EXPECT_EQ(isOpcodeValid(0x0010, INSTSET_OSTREL, 0), 0);
}

TEST(KqInstDisasm, Texts) {
  struct Case {
    int set;
    // In extended mode an access bit of 0 with an address below 0x60 prints in brackets, as
    // [0x5f]; 0x60 stays plain.
    int extended;
    // Matters for relative branches, whose target is address + 2 + 2 * offset. BZ 0xE07F at 0x100
    // gives 0x102 + 0xFE = 0x200. BRA 0xD400 at 0x100 has offset -1024 and wraps to 0xfffff902.
    uint32_t address;
    uint16_t word;
    uint16_t next;
    // The mnemonic is padded to ten columns even without operands; a longer one such as
    // TBLRDPOSTDEC is not cut.
    const char *text;
    int words;
  };
  const Case cases[] = {
      // older families: raw field values, always one word
      {INSTSET_PEVRIN, 0, 0, 0xC707, 0xF000, "ADDWF     0x7,0x0", 1},
      {INSTSET_PEVRIN, 0, 0, 0x0062, 0, "OPTION    ", 1},
      {INSTSET_PEVRIN, 0, 0, 0x0063, 0, "SLEEP     ", 1},
      {INSTSET_PEVRIN, 0, 0, 0x0065, 0, "TRIS      0x5", 1},
      {INSTSET_PEVRIN, 0, 0, 0x1234, 0, "BCF       0x34,0x4", 1},
      {INSTSET_OSTREL, 0, 0, 0x0004, 0, "CLRWDT    ", 1},
      {INSTSET_OSTREL, 0, 0, 0x0002, 0, "OPTION    ", 1},
      {INSTSET_OSTREL, 0, 0, 0x0006, 0, "TRIS      0x6", 1},
      {INSTSET_OSTREL, 0, 0, 0x0494, 0, "BCF       0x14,0x4", 1},
      {INSTSET_QUORIN, 0, 0, 0xB834, 0, "MOVLB     0x4", 1},
      {INSTSET_QUORIN, 0, 0, 0xBA34, 0, "MOVLR     0x3", 1},
      {INSTSET_QUORIN, 0, 0, 0x8C34, 0, "BCF       0x34,0x4", 1},
      {INSTSET_QUORIN, 0, 0, 0x5234, 0, "MOVPF     0x12,0x34", 1},
      {INSTSET_QUORIN, 0, 0, 0x7234, 0, "MOVFP     0x34,0x12", 1},
      {INSTSET_QUORIN, 0, 0, 0xAB56, 0, "TABLRD    0x1,0x1,0x56", 1},
      {INSTSET_QUORIN, 0, 0, 0x0000, 0, "NOP       ", 1},
      // target family: byte and bit operations, plain and indexed
      {R, 0, 0, 0x2645, 0, "ADDWF     0x45,0x1,0x0", 1},
      {R, 1, 0, 0x2645, 0, "ADDWF     [0x45],0x1", 1},
      {R, 1, 0, 0x8A45, 0, "BSF       [0x45],0x5", 1},
      {R, 0, 0, 0x8A45, 0, "BSF       0x45,0x5,0x0", 1},
      {R, 1, 0, 0x6E5F, 0, "MOVWF     [0x5f]", 1},
      {R, 0, 0, 0x6E5F, 0, "MOVWF     0x5f,0x0", 1},
      {R, 1, 0, 0x6E60, 0, "MOVWF     0x60,0x0", 1},
      {R, 0, 0, 0x6E60, 0, "MOVWF     0x60,0x0", 1},
      {R, 1, 0, 0x6F5F, 0, "MOVWF     0x5f,0x1", 1},
      {R, 0, 0, 0x6F5F, 0, "MOVWF     0x5f,0x1", 1},
      // one operand, FSR arithmetic, no operands
      {R, 1, 0, 0xE8C5, 0, "ADDULNK   0x5", 1},
      {R, 1, 0, 0xE845, 0, "ADDFSR    0x1,0x5", 1},
      {R, 0, 0, 0x0013, 0, "RETURN    0x1", 1},
      {R, 0, 0, 0xF123, 0, "WORD2     0x123", 1},
      {R, 0, 0, 0x0105, 0, "MOVLB     0x5", 1},
      {R, 1, 0, 0xEA12, 0, "PUSHL     0x12", 1},
      {R, 1, 0, 0x0014, 0xF000, "CALLW     ", 1},
      {R, 0, 0, 0x000A, 0, "TBLRDPOSTDEC", 1},
      {R, 0, 0, 0x0000, 0, "NOP       ", 1},
      // branches
      {R, 0, 0x100, 0xE07F, 0, "BZ        0x200", 1},
      {R, 0, 0x10, 0xE1FE, 0, "BNZ       0xe", 1},
      {R, 0, 0x100, 0xD400, 0, "BRA       0xfffff902", 1},
      {R, 0, 0, 0xD805, 0, "RCALL     0xc", 1},
      // two-word instructions, with and without their second word
      {R, 0, 0, 0xEC12, 0xF034, "CALL      0x6824,0x0", 2},
      {R, 0, 0, 0xEC12, 0x1234, "CALL      ???,0x0", 1},
      {R, 0, 0, 0xEDFF, 0xFFFF, "CALL      0x1ffffe,0x1", 2},
      {R, 0, 0, 0xEF12, 0xF034, "GOTO      0x6824", 2},
      {R, 0, 0, 0xEF12, 0x1234, "GOTO      ???", 1},
      {R, 0, 0, 0xEE1F, 0xF0AB, "LFSR      0x1,0xfab", 2},
      {R, 0, 0, 0xEE1F, 0x00AB, "LFSR      0x1,???", 1},
      {R, 0, 0, 0xC123, 0xF456, "MOVFF     0x123,0x456", 2},
      {R, 0, 0, 0xC123, 0xC456, "MOVFF     0x123,???", 1},
      {R, 1, 0, 0xEB05, 0xF123, "MOVSF     [0x5],0x123", 2},
      {R, 1, 0, 0xEB05, 0x0002, "MOVSF     [0x5],???", 1},
      {R, 1, 0, 0xEB85, 0xF7FF, "MOVSS     [0x5],[0x7f]", 2},
  };
  for (const Case &c : cases) {
    // 99 matches no expected count, so a call that does not write it is noticed.
    uint8_t used = 99;
    EXPECT_EQ(std::string(disasm(c.address, c.word, c.next, &used, c.set, c.extended)), c.text)
        << c.set << std::hex << " " << c.word;
    EXPECT_EQ(used, c.words) << c.text;
  }
}

// The returned text lasts until the next call for the same family, while calls for another family
// leave it alone. Copy it if it must be kept longer.
TEST(KqInstDisasm, EachFamilyOwnsItsBuffer) {
  uint8_t used;
  const char *rastel = disasm(0, 0x0E12, 0, &used, R, 0);
  const char *pevrin = disasm(0, 0x0000, 0, &used, INSTSET_PEVRIN, 0);
  EXPECT_STREQ(rastel, "MOVLW     0x12");
  EXPECT_STREQ(pevrin, "NOP       ");
  // The result is not stored: the old pointer in rastel has to show the new text.
  disasm(0, 0x0013, 0, &used, R, 0);
  EXPECT_STREQ(rastel, "RETURN    0x1") << "the next call for the same family overwrites";
}

TEST(KqInstDeath, UndecodableWordsAndBadCodes) {
  const char *msg = "Internal compiler error";
  uint8_t used;
  EXPECT_DEATH(disasm(0, 0x0002, 0, &used, R, 1), msg);
  EXPECT_DEATH(disasm(0, 0x0001, 0, &used, INSTSET_PEVRIN, 0), msg);
  EXPECT_DEATH(getInstType(0x0006, INSTSET_QUORIN), msg);
  EXPECT_DEATH(getOperandOne(0x0010, INSTSET_OSTREL), msg);
  // 5 here and 0 below are not family codes, and they have to abort just as undecodable words do.
  EXPECT_DEATH(disasm(0, 0, 0, &used, 5, 0), msg);
  EXPECT_DEATH(isOpcodeValid(0, 0, 1), msg);
}
