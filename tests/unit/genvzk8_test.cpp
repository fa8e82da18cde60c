// One-byte emit routines: the instruction sequences for each location kind and constant form.
#include <gtest/gtest.h>

#include "codegen/genvzk-8.h"
#include "genvzk_width_util.h"
#include "translate/pcodell.h"

namespace {

using namespace gen_test;

class Gen8 : public WidthTest {};

// DEST_W and DEST_F print as 0 and 1 in the middle operand. The last operand is the access bit: 0
// for the access bank, 1 for the bank in BSR.
constexpr int W = DEST_W;
constexpr int F = DEST_F;

TEST_F(Gen8, SingleInstructions) {
  sym_t *x = variable("x", 2);
  sym_t *a = near_variable("a");
  // Addition needs another opcode for the later bytes of a value, ADDWFC, which takes in the carry
  // of the byte below; AND has no carry to pass on. Slot 6 needs its number in W, because PLUSW2
  // addresses FSR2 + W; slot 0 is INDF2 itself.
  check_cases({
      {"add, first byte", [&] { return ovzkcopWF(B_ADD, x, 1, W, 1, kLine, kFile); }, "addwf x + 1, 0, 1\n"},
      {"and", [&] { return ovzkcopWF(B_AND, a, 0, F, 0, kLine, kFile); }, "andwf a, 1, 0\n"},
      {"ior", [&] { return ovzkcopWF(B_OR, a, 0, F, 0, kLine, kFile); }, "iorwf a, 1, 0\n"},
      {"xor", [&] { return ovzkcopWF(B_XOR, a, 0, W, 0, kLine, kFile); }, "xorwf a, 0, 0\n"},
      {"add, next byte", [&] { return ovzkcopWFNext(B_ADD, x, 0, F, 1, kLine, kFile); }, "addwfc x, 1, 1\n"},
      {"and, next byte", [&] { return ovzkcopWFNext(B_AND, x, 1, W, 1, kLine, kFile); }, "andwf x + 1, 0, 1\n"},
      {"subtract", [&] { return ovzkSubWF(x, 0, F, 1, kLine, kFile); }, "subwf x, 1, 1\n"},
      {"xor literal", [&] { return ovzkcopLW(B_XOR, 0x80, kLine, kFile); }, "xorlw 128\n"},
      {"add literal", [&] { return ovzkcopLW(B_ADD, 1, kLine, kFile); }, "addlw 1\n"},
      {"complement of slot 0", [&] { return ovzkComplementStack8(0, kLine, kFile); }, "comf INDF2, 0, 0\n"},
      {"complement of slot 6", [&] { return ovzkComplementStack8(6, kLine, kFile); },
       "movlw 6\ncomf PLUSW2, 0, 0\n"},
  });
  // The slot number is the file operand itself, cut to eight bits: 300 - 256 = 44. W stays free
  // for the other operand.
  check_slot_cases(std::vector<EmitCase>{
      {"ior on a slot", [&] { return ovzkcopWF_idx(B_OR, 5, W, kLine, kFile); }, "iorwf 5, 0, 0\n"},
      {"add, next byte of a slot", [&] { return ovzkcopWFNext_idx(B_ADD, 300, F, kLine, kFile); },
       "addwfc 44, 1, 0\n"},
  }, check_cases);
}

TEST_F(Gen8, LiteralsIntoW) {
  sym_t *x = variable("x", 4);
  const int32_t k = 0x12345678;
  // The offset belongs to addresses: the 99 given with an integer leaves byte 3 at 0x12 = 18.
  // Literals are cut to one byte, so 0x1234 adds 52, -1 masks with 255 and 0x105 becomes 5. SUBLW
  // computes the literal minus W, not W minus the literal.
  check_cases({
      {"a plain literal", [&] { return ovzkLoadLW(0x5A, kLine, kFile); }, "movlw 90\n"},
      {"byte 0", [&] { return ovzkLoadLiteralW(INT_CONST, k, 0, kLine, kFile); }, "movlw 120\n"},
      {"byte 1", [&] { return ovzkLoadLiteralHighW(INT_CONST, k, 0, kLine, kFile); }, "movlw 86\n"},
      {"byte 2", [&] { return ovzkLoadLiteralUpperW(INT_CONST, k, 0, kLine, kFile); }, "movlw 52\n"},
      {"byte 3", [&] { return ovzkLoadLiteralVeryUpperW(INT_CONST, k, 99, kLine, kFile); }, "movlw 18\n"},
      {"low address", [&] { return ovzkLoadLiteralW(RELOC_CONST, x, 2, kLine, kFile); }, "movlw x + 2\n"},
      {"high address", [&] { return ovzkLoadLiteralHighW(RELOC_CONST, x, 2, kLine, kFile); },
       "movlw high( x + 2 )\n"},
      {"upper address", [&] { return ovzkLoadLiteralUpperW(RELOC_CONST, x, 2, kLine, kFile); },
       "movlw upper( x + 2 )\n"},
      {"add the low byte", [&] { return ovzkAddLiteralW(INT_CONST, 0x1234, 0, kLine, kFile); }, "addlw 52\n"},
      {"and -1", [&] { return ovzkAndLiteralW(INT_CONST, -1, 0, kLine, kFile); }, "andlw 255\n"},
      {"ior an address", [&] { return ovzkORLiteralW(RELOC_CONST, x, 1, kLine, kFile); }, "iorlw x + 1\n"},
      {"xor", [&] { return ovzkXORLiteralW(INT_CONST, 0x0F, 0, kLine, kFile); }, "xorlw 15\n"},
      {"literal minus W", [&] { return ovzkSubLiteralW(INT_CONST, 0x105, 0, kLine, kFile); }, "sublw 5\n"},
      {"address minus W", [&] { return ovzkSubLiteralW(RELOC_CONST, x, 0, kLine, kFile); }, "sublw x\n"},
  });
}

TEST_F(Gen8, LiteralStores) {
  sym_t *x = variable("x", 2);
  sym_t *a = near_variable("a");
  const int32_t one = 0x3F800000;  // 1.0f
  // goff is added to an address and i picks the byte, 0 being the lowest. The inner lambda copies
  // its captures, since the parameters of store are gone when the emission runs.
  auto store = [&](sym_t *s, int off, int type, ovzk_cvalue_t v, int goff, int i) {
    return [=] { return ovzkStoreLiteralF(s, off, 1, type, v, goff, i, kLine, kFile); };
  };
  // With WREG as destination, MOVLW alone completes the store. A single byte is cut out after the
  // shift, so the sign does not leak: 0x80000000 has 128 in byte 3. A float comes as its bit
  // pattern, 0x3F800000, with 0x3F = 63 in byte 3 and 0 in byte 0. An address has three bytes, and
  // a fourth counts as 0.
  check_cases({
      {"0 clears", store(x, 0, INT_CONST, 0, 0, 0), "clrf x, 1\n"},
      {"0xFF sets", store(a, 0, INT_CONST, 0xFF00, 0, 1), "setf a, 0\n"},
      {"other bytes through W", store(x, 1, INT_CONST, 0x1200, 0, 1), "movlw 18\nmovwf x + 1, 1\n"},
      {"byte 3", store(a, 0, INT_CONST, int32_t(0x80000000u), 0, 3), "movlw 128\nmovwf a, 0\n"},
      {"arithmetic shift", store(a, 0, INT_CONST, -2, 0, 1), "setf a, 0\n"},
      {"0xFF into W", store(WREGsym, 0, INT_CONST, 0xFF, 0, 0), "setf WREG, 0\n"},
      {"0 into W", store(WREGsym, 0, INT_CONST, 0, 0, 0), "clrf WREG, 0\n"},
      {"a byte into W", store(WREGsym, 0, INT_CONST, 7, 0, 0), "movlw 7\n"},
      {"float, high byte", store(a, 0, FLOAT_CONST, one, 0, 3), "movlw 63\nmovwf a, 0\n"},
      {"float, low byte", store(a, 0, FLOAT_CONST, one, 0, 0), "clrf a, 0\n"},
      {"upper address", store(a, 0, RELOC_CONST, x, 1, 2), "movlw upper( x + 1 )\nmovwf a, 0\n"},
      {"low address into W", store(WREGsym, 0, RELOC_CONST, x, 1, 0), "movlw x + 1\n"},
      {"an address has no fourth byte", store(a, 0, RELOC_CONST, x, 1, 3), "clrf a, 0\n"},
      {"nor in W", store(WREGsym, 0, RELOC_CONST, x, 1, 3), "clrf WREG, 0\n"},
      {"nor as a literal", [&] { return ovzkLoadLiteralVeryUpperW(RELOC_CONST, x, 0, kLine, kFile); }, "movlw 0\n"},
  });
}

TEST_F(Gen8, CombineWithALiteralByte) {
  sym_t *a = near_variable("a");
  struct Row {
    int cop, k;
    const char *first, *next;
  };
  // first is the lowest byte and next a higher one. They differ for addition alone: adding 0 to a
  // higher byte must still run ADDWFC to take in the carry, which MOVLW leaves intact. One odd bit
  // in the constant becomes a bit instruction: 0xFB lacks only 0x04, so AND clears bit 2.
  const Row rows[] = {
      {B_ADD, 0, "", "movlw 0\naddwfc a, 1, 0\n"},
      {B_ADD, 1, "movlw 1\naddwf a, 1, 0\n", "movlw 1\naddwfc a, 1, 0\n"},
      {B_AND, 0xFF, "", ""},
      {B_AND, 0xFB, "bcf a, 2, 0\n", "bcf a, 2, 0\n"},
      {B_AND, 0, "clrf a, 0\n", "clrf a, 0\n"},
      {B_AND, 0x0F, "movlw 15\nandwf a, 1, 0\n", "movlw 15\nandwf a, 1, 0\n"},
      {B_OR, 0, "", ""},
      {B_OR, 0x10, "bsf a, 4, 0\n", "bsf a, 4, 0\n"},
      {B_OR, -1, "setf a, 0\n", "setf a, 0\n"},
      {B_OR, 0x11, "movlw 17\niorwf a, 1, 0\n", "movlw 17\niorwf a, 1, 0\n"},
      {B_XOR, 0, "", ""},
      {B_XOR, 0x80, "btg a, 7, 0\n", "btg a, 7, 0\n"},
      {B_XOR, 0xFF, "comf a, 1, 0\n", "comf a, 1, 0\n"},
      {B_XOR, 0x81, "movlw 129\nxorwf a, 1, 0\n", "movlw 129\nxorwf a, 1, 0\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "cop " << r.cop << " k " << r.k);
    check_cases({
        {"first", [&] { return ovzkcopLiteralF(r.cop, a, 0, r.k, 0, kLine, kFile); }, r.first},
        {"next", [&] { return ovzkcopLiteralFNext(r.cop, a, 0, r.k, 0, kLine, kFile); }, r.next},
    });
  }
}

TEST_F(Gen8, OneBitFields) {
  sym_t *x = variable("x");
  // The field is bit 3, and just the lowest bit of v counts: 2 acts as 0 and 3 as 1. Within one
  // bit, addition is XOR, so both toggle.
  auto field = [&](int cop, int v) { return [=] { return ovzkcopBitfieldOneLiteral(cop, x, 0, 1, 3, v, kLine, kFile); }; };
  auto slot = [&](int cop, int v) { return [=] { return ovzkcopBitfieldOneLiteral_idx(cop, 4, 3, v, kLine, kFile); }; };
  check_cases({
      {"add 1 toggles", field(B_ADD, 1), "btg x, 3, 1\n"},
      {"add an even value", field(B_ADD, 2), ""},
      {"xor 1 toggles", field(B_XOR, 3), "btg x, 3, 1\n"},
      {"and 0 clears", field(B_AND, 2), "bcf x, 3, 1\n"},
      {"and an odd value", field(B_AND, 1), ""},
      {"ior 1 sets", field(B_OR, 1), "bsf x, 3, 1\n"},
      {"ior 0", field(B_OR, 0), ""},
  });
  check_slot_cases(std::vector<EmitCase>{
      {"slot toggled", slot(B_ADD, 1), "btg 4, 3, 0\n"},
      {"slot cleared", slot(B_AND, 0), "bcf 4, 3, 0\n"},
      {"slot set", slot(B_OR, 1), "bsf 4, 3, 0\n"},
      {"slot xor 0", slot(B_XOR, 0), ""},
  }, check_cases);
}

TEST_F(Gen8, ShiftsByAVariableCount) {
  sym_t *x = variable("x", 2);
  sym_t *a = near_variable("a");
  struct Row {
    const char *what;
    std::function<ocode_t *()> emit;
    const char *expected;
    std::vector<std::pair<int, int>> targets;  // BZ past the loop, BNZ to its first instruction
  };
  // Distances count from the branch's own record: BZ at 1 with 5 lands on 6, past the end, and BNZ
  // at 5 with -3 lands on 2. Without the BZ, a count of 0 would wrap to 255 in DECF and loop on.
  // Each pass rotates by one and clears the bit that came round. A count in W is reduced modulo 8;
  // a count in a byte is tested as it is and ends at 0.
  const Row rows[] = {
      {"byte right by W", [&] { return ovzkSHR8InPlaceByW(x, 1, 1, kLine, kFile); },
       "andlw 7\nOC_BZ 5\nrrncf x + 1, 1, 1\nbcf x + 1, 7, 1\ndecf WREG, 1, 0\nOC_BNZ -3\n", {{1, 6}, {5, 2}}},
      {"byte left by W", [&] { return ovzkSHL8InPlaceByW(a, 0, 0, kLine, kFile); },
       "andlw 7\nOC_BZ 5\nrlncf a, 1, 0\nbcf a, 0, 0\ndecf WREG, 1, 0\nOC_BNZ -3\n", {{1, 6}, {5, 2}}},
      {"W left by a byte", [&] { return ovzkSHL8WInPlaceByF(a, 0, 0, kLine, kFile); },
       "movf a, 1, 0\nOC_BZ 5\nrlncf WREG, 1, 0\nandlw 254\ndecf a, 1, 0\nOC_BNZ -3\n", {{1, 6}, {5, 2}}},
      {"W right by a byte", [&] { return ovzkSHR8WInPlaceByF(x, 0, 1, kLine, kFile); },
       "movf x, 1, 1\nOC_BZ 5\nrrncf WREG, 1, 0\nandlw 127\ndecf x, 1, 1\nOC_BNZ -3\n", {{1, 6}, {5, 2}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    check_cases({{r.what, r.emit, r.expected}});
    EXPECT_EQ(branch_targets(r.emit()), r.targets);
  }
}

// Shifting left by 2 takes the low byte of a product with 4. For 3 to 5, SWAPF rotates four
// places, one more rotation corrects that for 3 and 5, and a mask drops the bits that came round:
// 0xB5 left by 3 goes 0x5B, 0xAD, then 0xAD & 248 = 0xA8.
TEST_F(Gen8, ShiftsInPlaceByAConstant) {
  sym_t *a = near_variable("a");
  sym_t *x = variable("x");
  // % stands for the byte: a variable in the access bank, or frame slot 3.
  const char *const left[] = {
      "",
      "bcf %, 7, 0\nrlncf %, 1, 0\n",
      "movlw 4\nmulwf %, 0\nmovff PRODL\nword2 %\n",
      "swapf %, 0, 0\nrrncf WREG, 1, 0\nandlw 248\nmovwf %, 0\n",
      "swapf %, 0, 0\nandlw 240\nmovwf %, 0\n",
      "swapf %, 0, 0\nrlncf WREG, 1, 0\nandlw 224\nmovwf %, 0\n",
      "rrncf %, 0, 0\nrrncf WREG, 1, 0\nandlw 192\nmovwf %, 0\n",
      "rrcf %, 1, 0\nclrf %, 0\nrrcf %, 1, 0\n",
  };
  // RRCF leaves the old bit 0 in the carry, so a shift by 2 clears the carry before each step. A
  // shift by 7 keeps one bit: RLCF takes bit 7 into the carry, CLRF does not touch the carry, and
  // the second RLCF brings it back as bit 0.
  const char *const right[] = {
      "",
      "bcf %, 0, 0\nrrncf %, 1, 0\n",
      "bcf STATUS, 0, 0\nrrcf %, 1, 0\nbcf STATUS, 0, 0\nrrcf %, 1, 0\n",
      "swapf %, 0, 0\nrlncf WREG, 1, 0\nandlw 31\nmovwf %, 0\n",
      "swapf %, 0, 0\nandlw 15\nmovwf %, 0\n",
      "swapf %, 0, 0\nrrncf WREG, 1, 0\nandlw 7\nmovwf %, 0\n",
      "rlncf %, 0, 0\nrlncf WREG, 1, 0\nandlw 3\nmovwf %, 0\n",
      "rlcf %, 1, 0\nclrf %, 0\nrlcf %, 1, 0\n",
  };
  // The search restarts at the beginning each time, so f must not contain % or the loop would not
  // end.
  auto on = [](std::string text, const char *f) {
    for (size_t p; (p = text.find('%')) != std::string::npos;) text.replace(p, 1, f);
    return text;
  };
  // Sizes in program words, indexed by the count. MOVFF takes two words, so left by 2 costs 4 both
  // with it and with the two moves through W.
  const int words[] = {0, 2, 4, 4, 3, 4, 4, 3};
  for (unsigned n = 0; n < 8; ++n) {
    SCOPED_TRACE(n);
    // The frame slot has no MOVFF: a left shift by 2 goes back through W.
    const std::string slot_left = n == 2 ? "movlw 4\nmulwf 3, 0\nmovf PRODL, 0, 0\nmovwf 3, 0\n" : on(left[n], "3");
    check_cases({
        {"left", [&] { return ovzkSHL8InPlaceByConst(a, 0, 0, n, kLine, kFile); }, on(left[n], "a")},
        {"right", [&] { return ovzkSHR8InPlaceByConst(a, 0, 0, n, kLine, kFile); }, on(right[n], "a")},
    });
    check_slot_cases(std::vector<EmitCase>{
        {"slot left", [&] { return ovzkSHL8InPlaceByConst_idx(3, n, kLine, kFile); }, slot_left},
        {"slot right", [&] { return ovzkSHR8InPlaceByConst_idx(3, n, kLine, kFile); }, on(right[n], "3")},
    }, check_cases);
    EXPECT_EQ(ovzkSHL8InPlaceByConstCost(n), words[n]);
    EXPECT_EQ(ovzkSHR8InPlaceByConstCost(n), words[n]);
    EXPECT_EQ(ovzkSHL8InPlaceByConstCost_idx(n), words[n]);
    EXPECT_EQ(ovzkSHR8InPlaceByConstCost_idx(n), words[n]);
  }
  // Counts above 7 give a null list and cost 0, not a cleared byte. 0xFFFFFFFF is -1 as unsigned
  // and must fail the range check too.
  for (unsigned n : {8u, 9u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ovzkSHL8InPlaceByConst(a, 0, 0, n, kLine, kFile), nullptr);
    EXPECT_EQ(ovzkSHR8InPlaceByConst_idx(3, n, kLine, kFile), nullptr);
    EXPECT_EQ(ovzkSHL8InPlaceByConstCost(n), 0);
    EXPECT_EQ(ovzkSHR8InPlaceByConstCost_idx(n), 0);
  }
  check_cases({{"a banked byte: the caller selects the bank",
                [&] { return ovzkSHL8InPlaceByConst(x, 0, 1, 1, kLine, kFile); }, "bcf x, 7, 1\nrlncf x, 1, 1\n"}});
}

TEST_F(Gen8, ShiftsOfWByAConstant) {
  // The mask comes first here, so the rotation brings in zeros. By 5 with W = 0xB5, & 224 gives
  // 0xA0, the swap 0x0A, the rotation 0x05. For 6 and 7, rotating left is the shorter way round.
  const char *const right[] = {
      "",
      "andlw 254\nrrncf WREG, 1, 0\n",
      "andlw 252\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\n",
      "andlw 248\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\n",
      "andlw 240\nswapf WREG, 1, 0\n",
      "andlw 224\nswapf WREG, 1, 0\nrrncf WREG, 1, 0\n",
      "andlw 192\nrlncf WREG, 1, 0\nrlncf WREG, 1, 0\n",
      "andlw 128\nrlncf WREG, 1, 0\n",
      "",
  };
  // MULLW by 1 << n leaves the shifted byte in PRODL. The loop stops at 7 because 1 << 8 = 256
  // does not fit an eight-bit literal.
  for (unsigned n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    check_cases({{"left into PRODL", [&] { return ovzkSHL8WbyConst(n, kLine, kFile); },
                  "mullw " + std::to_string(1 << n) + "\n"}});
  }
  for (unsigned n = 0; n <= 8; ++n) {
    SCOPED_TRACE(n);
    check_cases({{"right", [&] { return ovzkSHR8WbyConst(n, kLine, kFile); }, right[n]}});
  }
  check_cases({
      {"left by 8 clears PRODL", [&] { return ovzkSHL8WbyConst(8, kLine, kFile); }, "clrf PRODL, 0\n"},
      {"left by 0 copies W", [&] { return ovzkSHL8WbyConst(0, kLine, kFile); }, "movwf PRODL, 0\n"},
      {"left by 9 copies W", [&] { return ovzkSHL8WbyConst(9, kLine, kFile); }, "movwf PRODL, 0\n"},
  });
}

struct WordsCase {
  const char *what;
  std::function<ocode_t *(int *)> emit;
  const char *expected;
  int words;
};

void check_words(const std::vector<WordsCase> &cases) {
  for (const WordsCase &c : cases) {
    SCOPED_TRACE(c.what);
    // -1 is no possible size, so a routine that leaves the size unwritten fails even where 0 is
    // expected.
    int words = -1;
    ocode_t *list = c.emit(&words);
    EXPECT_EQ(listing(list), c.expected);
    EXPECT_EQ(words, c.words);
    free_list(list);
  }
}

TEST_F(Gen8, CompoundAssignmentFromALocation) {
  sym_t *x = variable("x");
  sym_t *y = variable("y");
  sym_t *a = near_variable("a");
  auto cop8 = [&](int cop, sym_t *d, int doff, int dbanked, sym_t *s, int soff, int sbanked) {
    return [=](int *words) { return ovzkcop8A(cop, d, doff, dbanked, s, soff, sbanked, words, kLine, kFile); };
  };
  // Program memory goes through TABLAT: TBLRD, the operation, TBLWT. Slot 3 as destination needs W
  // for its number and for the operand, so it is copied to INDF1, changed there and copied back,
  // in 9 words. A source slot can use W for its number, because the read then replaces it. With
  // dbanked 0 no MOVLB is emitted, yet x keeps access bit 1.
  check_words({
      {"banked into banked", cop8(B_ADD, x, 0, 1, y, 0, 1),
       "movlb high( y )\nmovf y, 0, 1\nmovlb high( x )\naddwf x, 1, 1\n", 4},
      {"banked into program memory", cop8(B_ADD, TBLPTRLsym, 0, 0, y, 0, 1),
       "movlb high( y )\nmovf y, 0, 1\ntblrd\naddwf TABLAT, 1, 0\ntblwt\n", 5},
      {"W into FSR0", cop8(B_AND, INDF0sym, 0, 0, WREGsym, 0, 0), "andwf INDF0, 1, 0\n", 1},
      {"FSR0 into slot 0", cop8(B_OR, INDF2sym, 0, 0, INDF0sym, 0, 0), "movf INDF0, 0, 0\niorwf INDF2, 1, 0\n", 2},
      {"program memory into slot 3", cop8(B_XOR, INDF2sym, 3, 0, TBLPTRLsym, 0, 0),
       "movlw 3\nmovff PLUSW2\nword2 INDF1\ntblrd\nmovf TABLAT, 0, 0\nxorwf INDF1, 1, 0\nmovlw 3\nmovff INDF1\n"
       "word2 PLUSW2\n",
       9},
      {"slot 0 into access data", cop8(B_ADD, a, 0, 0, INDF2sym, 0, 0), "movf INDF2, 0, 0\naddwf a, 1, 0\n", 2},
      {"slot 7 into access data", cop8(B_ADD, a, 0, 0, INDF2sym, 7, 0),
       "movlw 7\nmovf PLUSW2, 0, 0\naddwf a, 1, 0\n", 3},
      {"bank already selected", cop8(B_ADD, x, 0, 0, a, 0, 0), "movf a, 0, 0\naddwf x, 1, 1\n", 2},
  });
  // The size pointer may be null. MOVLB leaves W alone, so the operand already there survives.
  ocode_t *list = ovzkcop8A(B_ADD, x, 0, 1, WREGsym, 0, 0, nullptr, kLine, kFile);
  EXPECT_EQ(listing(list), "movlb high( x )\naddwf x, 1, 1\n");
  free_list(list);
}

TEST_F(Gen8, CompoundAssignmentWithAConstant) {
  sym_t *x = variable("x");
  sym_t *a = near_variable("a");
  auto cop8 = [&](int cop, sym_t *d, int doff, int dbanked, int c) {
    return [=](int *words) { return ovzkcop8A_Iconst(cop, d, doff, dbanked, c, words, kLine, kFile); };
  };
  // An operation that changes nothing yields an empty list and 0 words. Bit, set, clear and
  // increment forms hold no literal in W, so slot 5 is reached as PLUSW2 directly, while adding 5
  // to slot 3 needs W twice and goes through INDF1. AND with 0 skips TBLRD, as the old byte does
  // not matter, but must still write.
  check_words({
      {"add 0", cop8(B_ADD, x, 0, 1, 0), "", 0},
      {"and 0xFF", cop8(B_AND, x, 0, 1, 0xFF), "", 0},
      {"ior 0", cop8(B_OR, x, 0, 1, 0), "", 0},
      {"xor 0", cop8(B_XOR, x, 0, 1, 0), "", 0},
      {"add 1 to banked data", cop8(B_ADD, x, 0, 1, 1), "movlb high( x )\nincf x, 1, 1\n", 2},
      {"add -1 through FSR0", cop8(B_ADD, INDF0sym, 0, 0, -1), "decf INDF0, 1, 0\n", 1},
      {"xor 0xFF in program memory", cop8(B_XOR, TBLPTRLsym, 0, 0, 0xFF), "tblrd\ncomf TABLAT, 1, 0\ntblwt\n", 3},
      {"and 0 in program memory", cop8(B_AND, TBLPTRLsym, 0, 0, 0), "clrf TABLAT, 0\ntblwt\n", 2},
      {"ior 0xFF into slot 0", cop8(B_OR, INDF2sym, 0, 0, 0xFF), "setf INDF2, 0\n", 1},
      {"ior one bit into slot 5", cop8(B_OR, INDF2sym, 5, 0, 0x20), "movlw 5\nbsf PLUSW2, 5, 0\n", 2},
      {"xor one bit", cop8(B_XOR, a, 0, 0, 0x01), "btg a, 0, 0\n", 1},
      {"and all but one bit", cop8(B_AND, x, 0, 1, 0x7F), "movlb high( x )\nbcf x, 7, 1\n", 2},
      {"add 5 to slot 3", cop8(B_ADD, INDF2sym, 3, 0, 5),
       "movlw 3\nmovff PLUSW2\nword2 INDF1\nmovlw 5\naddwf INDF1, 1, 0\nmovlw 3\nmovff INDF1\nword2 PLUSW2\n", 8},
      {"and into banked data", cop8(B_AND, x, 0, 1, 0x0F), "movlw 15\nmovlb high( x )\nandwf x, 1, 1\n", 3},
      {"ior into program memory", cop8(B_OR, TBLPTRLsym, 0, 0, 0x30), "movlw 48\ntblrd\niorwf TABLAT, 1, 0\ntblwt\n",
       4},
      {"add 5 to slot 0", cop8(B_ADD, INDF2sym, 0, 0, 5), "movlw 5\naddwf INDF2, 1, 0\n", 2},
      {"add 2 through FSR0", cop8(B_ADD, INDF0sym, 0, 0, 2), "movlw 2\naddwf INDF0, 1, 0\n", 2},
  });
}

TEST_F(Gen8, ConsistencyFailures) {
  sym_t *x = variable("x");
  // EXPECT_DEATH runs the call in a child process, so the test goes on after each abort. Operators
  // 4, -1 and 5 are outside the accepted set.
  EXPECT_DEATH(ovzkcopWF(4, x, 0, F, 0, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkcopLW(-1, 0, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkcop8A_Iconst(4, x, 0, 0, 0, nullptr, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkcopBitfieldOneLiteral(5, x, 0, 0, 1, 0, kLine, kFile), kDeath);
  // FLOAT_CONST is refused by the loads into W, although ovzkStoreLiteralF accepts it.
  EXPECT_DEATH(ovzkLoadLiteralW(FLOAT_CONST, 0, 0, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkAddLiteralW(FLOAT_CONST, 0, 0, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkLoadLiteralVeryUpperW(FLOAT_CONST, 0, 0, kLine, kFile), kDeath);
  // Byte 3 of an address is stored as 0, but a byte 4 is refused.
  EXPECT_DEATH(ovzkStoreLiteralF(x, 0, 0, RELOC_CONST, x, 0, 4, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkStoreLiteralF(x, 0, 0, 3, 0, 0, 0, kLine, kFile), kDeath);
}

}  // namespace
