// The non-extended program's math-library symbols and the emit routines that load its registers,
// call its routines and fix or store their results, and its 24- and 32-bit comparisons.
#include <gtest/gtest.h>

#include "codegen/genvzk-16.h"
#include "codegen/genvzk-24.h"
#include "codegen/genvzk-float.h"
#include "frontend/symtbl.h"
#include "genvzk_width_util.h"
#include "translate/genlayer.h"
#include "translate/pcodell.h"
#include "translate/trnvzk.h"

namespace {

using namespace gen_test;

// Adds no state of its own: the operands a, b, x, y and rom used below come from outside this
// class. In the expected code a and b are reached through the access bank, x and y need a bank
// selection by movlb for most instructions, and rom is read and written through TABLAT and the
// table pointer. A movff carries full addresses, so it needs no selection even for x and y.
class MathLib : public FourByteTest {
 protected:
  // The base set-up runs before the form is tested, so a skipped test has been through it too.
  // GoogleTest does not run a test body after a skip in SetUp, but it still calls TearDown.
  void SetUp() override {
    FourByteTest::SetUp();
    // This is an ordinary condition and not a preprocessor one, so the test bodies below must
    // compile in either form. In the other form they are reported as skipped, not as passed.
    if (!VRC_NONEXTENDED) GTEST_SKIP() << "the non-extended form";
  }
};

// ---- Symbols -----------------------------------------------------------------------------------

TEST_F(MathLib, RegistersAfterTheStackInTheirOrder) {
  // The table copies the symbol pointers themselves, which is enough because nothing in this test
  // remakes the symbols after SetUp. The routine table in the next test has to hold addresses of
  // the pointers instead.
  const std::pair<sym_t *, const char *> rows[] = {
      {AEXPsym, "AEXP"},     {BEXPsym, "BEXP"},     {AARGB0sym, "AARGB0"}, {AARGB1sym, "AARGB1"}, {AARGB2sym, "AARGB2"},
      {AARGB3sym, "AARGB3"}, {AARGB4sym, "AARGB4"}, {AARGB5sym, "AARGB5"}, {AARGB6sym, "AARGB6"}, {AARGB7sym, "AARGB7"},
      {BARGB1sym, "BARGB1"}, {BARGB0sym, "BARGB0"}, {BARGB2sym, "BARGB2"}, {BARGB3sym, "BARGB3"}, {REMB1sym, "REMB1"},
      {REMB2sym, "REMB2"},   {REMB3sym, "REMB3"},   {REMB0sym, "REMB0"},
  };
  for (const auto &r : rows) {
    // The checks share their line numbers between rows, so the trace adds the register name to a
    // failure message.
    SCOPED_TRACE(r.second);
    // A fatal check, because the lines after it go through the pointer.
    ASSERT_NE(r.first, nullptr);
    EXPECT_STREQ(r.first->name, r.second);
    // Pointer identity is wanted here, not just an equal name: a lookup by name and the global
    // used by the emit routines must lead to one symbol.
    EXPECT_EQ(sym_lookup_sym(r.second, 2), r.first);
    EXPECT_EQ(r.first->data.var.linkage, EXTERNAL_LINKAGE);
    EXPECT_EQ(r.first->data.var.sclass, EXTERN);
    EXPECT_EQ(r.first->line, 0);
    const type_t *t = r.first->data.var.type;
    EXPECT_TRUE(is_type_basic(t));
    // The type has to be an object apart from char_type. The location, range and signedness
    // checked below are set for the register, and setting them on the shared type would reach
    // plain char variables as well.
    EXPECT_NE(t, char_type);
    // Each symbol is one byte, so wider operands are written as a start register plus an offset.
    // In the integer tests below the low byte lies at AARGB1 or BARGB1 for 16 bits, at AARGB2 or
    // BARGB2 for 24 and at AARGB3 or BARGB3 for 32, with the higher bytes at + 1, + 2 and + 3.
    EXPECT_EQ(ll_sizeof_type(t), 1);
    EXPECT_EQ(t->location, RAM_LOC);
    // The expected code below relies on this: "movwf BARGB1, 0" ends in 0, the access bank, and
    // has no movlb in front of it.
    EXPECT_EQ(t->range, NEAR_RANGE);  // reached through the access bank
    EXPECT_EQ(t->is_signed, 0u);
    EXPECT_EQ(t->is_volatile, 0u);
  }
  // The stack, but no return area: results come back in the math registers.
  ASSERT_NE(StackSym, nullptr);
  EXPECT_STREQ(StackSym->name, "_stack");
  EXPECT_EQ(StackSym->data.var.type->range, FAR_RANGE);
  // The global pointer and the symbol table are checked separately, since a null pointer alone
  // would not show that the name is missing from the table.
  EXPECT_EQ(RETVALsym, nullptr);
  EXPECT_EQ(sym_lookup_sym("__RETVAL0", 2), nullptr);
}

// Checks the routine symbols twice: first as the set-up made them, then after making them again
// under ranges chosen here. The second pass shows that the types take the default ranges in force
// when genInitSymbols runs, and not fixed ones.
TEST_F(MathLib, RoutinesInTheirOrderWithTheDefaultRanges) {
  // A row holds the address of a global pointer, because the symbols are made again halfway
  // through and copied pointers would still refer to the first set. The variable and the symbol
  // name need not agree: TALT32sym stands for "TALTB32". The string is what a lookup must use.
  const std::pair<sym_t **, const char *> rows[] = {
      {&FXD0808Usym, "FXD0808U"}, {&FXD0808Ssym, "FXD0808S"}, {&FXD1616Usym, "FXD1616U"}, {&FXD1616Ssym, "FXD1616S"},
      {&FXD2424Usym, "FXD2424U"}, {&FXD2424Ssym, "FXD2424S"}, {&FXD3232Usym, "FXD3232U"}, {&FXD3232Ssym, "FXD3232S"},
      {&FXM0808Usym, "FXM0808U"}, {&FXM0808Ssym, "FXM0808S"}, {&FXM1616Usym, "FXM1616U"}, {&FXM1616Ssym, "FXM1616S"},
      {&FXM2424Usym, "FXM2424U"}, {&FXM2424Ssym, "FXM2424S"}, {&FXM3232Usym, "FXM3232U"}, {&FXM3232Ssym, "FXM3232S"},
      {&FXM3232sym, "FXM3232"},   {&FPA32sym, "FPA32"},       {&FPS32sym, "FPS32"},       {&FPM32sym, "FPM32"},
      {&FPD32sym, "FPD32"},       {&INT3232sym, "INT3232"},   {&INT3224sym, "INT3224"},   {&INT3216sym, "INT3216"},
      {&INT3208sym, "INT3208"},   {&FLO3232Ssym, "FLO3232S"}, {&FLO2432Ssym, "FLO2432S"}, {&FLO1632Ssym, "FLO1632S"},
      {&FLO0832Ssym, "FLO0832S"}, {&FLO3232Usym, "FLO3232U"}, {&FLO2432Usym, "FLO2432U"}, {&FLO1632Usym, "FLO1632U"},
      {&FLO0832Usym, "FLO0832U"}, {&TALT32sym, "TALTB32"},    {&TALE32sym, "TALEB32"},    {&TAGT32sym, "TAGTB32"},
      {&TAGE32sym, "TAGEB32"},    {&TAEQ32sym, "TAEQB32"},    {&pow2x16sym, "pow2x16"},
  };
  // Takes the ranges to expect, so both passes share one set of checks. A fatal assertion inside a
  // lambda returns from the lambda alone and not from the test, so after a failure in the second
  // pass the lines that put the default ranges back still run.
  auto check = [&](int rom_range, int ram_range) {
    const type_t *previous = nullptr;
    for (const auto &r : rows) {
      SCOPED_TRACE(r.second);
      sym_t *sym = *r.first;  // made anew below
      ASSERT_NE(sym, nullptr);
      EXPECT_STREQ(sym->name, r.second);
      EXPECT_EQ(sym_lookup_sym(r.second, 2), sym);
      EXPECT_EQ(sym->data.var.sclass, EXTERN);
      const type_t *t = sym->data.var.type;
      ASSERT_TRUE(is_type_function(t));
      // A pointer comparison with the row before; previous starts as null, so the first row has
      // nothing to clash with. If two neighbours shared a type, changing the range or another
      // attribute of one routine would change the other too.
      EXPECT_NE(t, previous);  // each its own copy
      previous = t;
      EXPECT_EQ(t->location, ROM_LOC);
      EXPECT_EQ(t->range, rom_range);
      EXPECT_EQ(t->is_prototyped, 1u);
      ASSERT_NE(t->next, nullptr);
      // The type behind next is void with a RAM location. The type therefore describes no result;
      // the emit routines tested below fetch it from the math registers with their own moves.
      EXPECT_EQ(t->next->data.basic.base, BT_VOID);
      EXPECT_EQ(t->next->location, RAM_LOC);
      EXPECT_EQ(t->next->range, ram_range);
    }
  };
  // The expected values are asked for and not written as constants, so this pass holds whatever
  // defaults the set-up left in force.
  check(trnGetDefaultRange(ROM_LOC), trnGetDefaultRange(RAM_LOC));
  // The stack routines are the other program's.
  for (const char *name : {"__mul16", "__div16s", "__addFP", "__pow2x16"}) EXPECT_EQ(sym_lookup_sym(name, 2), nullptr);
  EXPECT_EQ(__mul16sym, nullptr);
  // The defaults are saved before they are changed below, so that they can be put back at the end
  // of the test.
  const int rom = trnGetDefaultRange(ROM_LOC), ram = trnGetDefaultRange(RAM_LOC);
  // The order from here matters. The old symbols are dropped and a module is begun, then the
  // ranges are set, and genInitSymbols comes last because it builds the types from the ranges it
  // finds. With the ranges set after it, the second pass would still see the earlier ones.
  sym_reset();
  sym_begin_module();
  set_default_range(ROM_LOC, FAR_RANGE);
  set_default_range(RAM_LOC, NEAR_RANGE);
  genInitSymbols();
  check(FAR_RANGE, NEAR_RANGE);
  // The defaults are set through free functions and not through the fixture, so they are restored
  // by hand. The symbols made in the second pass keep the ranges they were built with.
  set_default_range(ROM_LOC, rom);
  set_default_range(RAM_LOC, ram);
}

// ---- Emit routines -----------------------------------------------------------------------------

TEST_F(MathLib, SixteenBitMultiplyDivideModulo) {
  // In the expected text, word2 gives the second word of the instruction before it: the target of
  // a movff or of a call. In file register operations such as "comf REMB1, 1, 0", the first number
  // picks the destination, 0 for WREG and 1 for the register itself, and the second picks the
  // access bank with 0 or the selected bank with 1. Numeric branch distances count from the branch
  // itself, so "--> 6" passes over five instructions.
  sym_t *A = AARGB1sym, *B = BARGB1sym;
  // The source is loaded into B, then the destination into A; a product is stored from AARGB3, a
  // quotient from AARGB1 and a remainder from REMB1. Multiplication commutes, so a source already
  // in A stays there and the destination goes into B. POSTINC0 then POSTDEC0 leaves FSR0 where it
  // was, ready for the store. For a signed remainder the divisor's high byte is kept in TABLAT
  // across the call, and a set bit 7 negates the result. The second argument of ovzkMOD16A
  // replaces that test when the sign is known: 1 for not negative, 2 for negative.
  check_labelled({
      {"x *= y", [&] { return ovzkMUL16A(x, 0, y, 0, kLine, kFile); },
       "movff y\nword2 BARGB1\nmovff y + 1\nword2 BARGB1 + 1\nmovff x\nword2 AARGB1\nmovff x + 1\n"
       "word2 AARGB1 + 1\ncall FXM1616U, 0\nword2 FXM1616U\nmovff AARGB3\nword2 x\nmovff AARGB3 + 1\n"
       "word2 x + 1\n"},
      {"source already in A: the destination into B", [&] { return ovzkMUL16A(x, 2, A, 0, kLine, kFile); },
       "movff x + 2\nword2 BARGB1\nmovff x + 3\nword2 BARGB1 + 1\ncall FXM1616U, 0\nword2 FXM1616U\n"
       "movff AARGB3\nword2 x + 2\nmovff AARGB3 + 1\nword2 x + 3\n"},
      {"source in B, destination at FSR0", [&] { return ovzkMUL16A(INDF0sym, 0, B, 0, kLine, kFile); },
       "movff POSTINC0\nword2 AARGB1\nmovff POSTDEC0\nword2 AARGB1 + 1\ncall FXM1616U, 0\n"
       "word2 FXM1616U\nmovff AARGB3\nword2 POSTINC0\nmovff AARGB3 + 1\nword2 POSTDEC0\n"},
      {"source in program memory", [&] { return ovzkMUL16A(a, 0, rom, 0, kLine, kFile); },
       "tblrdpostinc\nmovff TABLAT\nword2 BARGB1\ntblrdpostdec\nmovff TABLAT\nword2 BARGB1 + 1\n"
       "movff a\nword2 AARGB1\nmovff a + 1\nword2 AARGB1 + 1\ncall FXM1616U, 0\nword2 FXM1616U\n"
       "movff AARGB3\nword2 a\nmovff AARGB3 + 1\nword2 a + 1\n"},
      {"unsigned x /= y", [&] { return ovzkDIV16A(0, x, 0, y, 0, kLine, kFile); },
       "movff y\nword2 BARGB1\nmovff y + 1\nword2 BARGB1 + 1\nmovff x\nword2 AARGB1\nmovff x + 1\n"
       "word2 AARGB1 + 1\ncall FXD1616U, 0\nword2 FXD1616U\nmovff AARGB1\nword2 x\nmovff AARGB1 + 1\n"
       "word2 x + 1\n"},
      {"signed, divisor in B", [&] { return ovzkDIV16A(1, a, 0, B, 0, kLine, kFile); },
       "movff a\nword2 AARGB1\nmovff a + 1\nword2 AARGB1 + 1\ncall FXD1616S, 0\nword2 FXD1616S\n"
       "movff AARGB1\nword2 a\nmovff AARGB1 + 1\nword2 a + 1\n"},
      {"unsigned x %= y", [&] { return ovzkMOD16A(0, 0, x, 0, y, 0, kLine, kFile); },
       "movff y\nword2 BARGB1\nmovff y + 1\nword2 BARGB1 + 1\nmovff x\nword2 AARGB1\nmovff x + 1\n"
       "word2 AARGB1 + 1\ncall FXD1616U, 0\nword2 FXD1616U\nmovff REMB1\nword2 x\nmovff REMB1 + 1\n"
       "word2 x + 1\n"},
      {"signed, sign tested", [&] { return ovzkMOD16A(1, 0, x, 0, y, 0, kLine, kFile); },
       "movff y\nword2 BARGB1\nmovff y + 1\nword2 BARGB1 + 1\nmovff x\nword2 AARGB1\nmovff x + 1\n"
       "word2 AARGB1 + 1\nmovff BARGB1 + 1\nword2 TABLAT\ncall FXD1616S, 0\nword2 FXD1616S\n"
       "OC_BTFBC TABLAT+0, 7, 0 --> 6\ncomf REMB1, 1, 0\ncomf REMB1 + 1, 1, 0\nincf REMB1, 1, 0\n"
       "movlw 0\naddwfc REMB1 + 1, 1, 0\nmovff REMB1\nword2 x\nmovff REMB1 + 1\nword2 x + 1\n"},
      {"signed, divisor from program memory: its high byte already in TABLAT",
       [&] { return ovzkMOD16A(1, 0, a, 0, rom, 0, kLine, kFile); },
       "tblrdpostinc\nmovff TABLAT\nword2 BARGB1\ntblrdpostdec\nmovff TABLAT\nword2 BARGB1 + 1\n"
       "movff a\nword2 AARGB1\nmovff a + 1\nword2 AARGB1 + 1\ncall FXD1616S, 0\nword2 FXD1616S\n"
       "OC_BTFBC TABLAT+0, 7, 0 --> 6\ncomf REMB1, 1, 0\ncomf REMB1 + 1, 1, 0\nincf REMB1, 1, 0\n"
       "movlw 0\naddwfc REMB1 + 1, 1, 0\nmovff REMB1\nword2 a\nmovff REMB1 + 1\nword2 a + 1\n"},
      {"signed, divisor not negative", [&] { return ovzkMOD16A(1, 1, a, 0, b, 0, kLine, kFile); },
       "movff b\nword2 BARGB1\nmovff b + 1\nword2 BARGB1 + 1\nmovff a\nword2 AARGB1\nmovff a + 1\n"
       "word2 AARGB1 + 1\ncall FXD1616S, 0\nword2 FXD1616S\nmovff REMB1\nword2 a\nmovff REMB1 + 1\n"
       "word2 a + 1\n"},
      {"signed, divisor negative", [&] { return ovzkMOD16A(1, 2, INDF0sym, 0, b, 0, kLine, kFile); },
       "movff b\nword2 BARGB1\nmovff b + 1\nword2 BARGB1 + 1\nmovff POSTINC0\nword2 AARGB1\n"
       "movff POSTDEC0\nword2 AARGB1 + 1\ncall FXD1616S, 0\nword2 FXD1616S\ncomf REMB1, 1, 0\n"
       "comf REMB1 + 1, 1, 0\nincf REMB1, 1, 0\nmovlw 0\naddwfc REMB1 + 1, 1, 0\nmovff REMB1\n"
       "word2 POSTINC0\nmovff REMB1 + 1\nword2 POSTDEC0\n"},
  });
}

// Constant operands let the emit routine choose shorter code. Zero divisors emit nothing, unsigned
// powers of two become shifts or masks, and a signed division by -1 becomes a negation. For
// 0x0100, negf leaves the low byte 0 and sets carry, comf turns the high byte 0x01 into 0xFE, and
// addwfc makes it 0xFF, giving 0xFF00 or -256. The movlw between them leaves the carry alone.
TEST_F(MathLib, SixteenBitByAConstant) {
  // Returns a closure for a table row instead of emitting at once. The inner capture is by value
  // because sg, s, banked and k are parameters of this lambda and are gone by the time the row
  // runs.
  auto div = [&](int sg, sym_t *s, int banked, int k) {
    return [=] { return ovzkDIV16A_Iconst(sg, s, 0, banked, k, kLine, kFile); };
  };
  // Takes the same arguments as div, so a constant can be tried as divisor and as modulus. The
  // same k means different things by sg: 0x8000 is a power of two when unsigned and -32768 when
  // signed.
  auto mod = [&](int sg, sym_t *s, int banked, int k) {
    return [=] { return ovzkMOD16A_Iconst(sg, s, 0, banked, k, kLine, kFile); };
  };
  // Unsigned / 8 loads 3 and shifts that many times, clearing carry on each pass so that a zero
  // enters at the top. Signed / 8 calls the library, since an arithmetic shift would turn -1 / 8
  // into -1 instead of 0. Unsigned % 0x200 masks with 0x01FF: the low byte is left as it is, and
  // "movf POSTINC0, 1, 0" just steps over it. A signed modulus has a known sign, so the negation
  // is emitted without a test or not at all. In the in-line product the low byte of A is
  // overwritten last because earlier steps still need it.
  check_labelled({
      {"/ 0", div(0, x, 1, 0), ""},
      {"unsigned / 8: shift", div(0, a, 0, 8),
       "movlw 3\nandlw 15\nOC_BZ 6\nbcf STATUS, 0, 0\nrrcf a + 1, 1, 0\nrrcf a, 1, 0\ndecf WREG, 1, 0\n"
       "OC_BNZ -4\n"},
      {"signed / 8: library", div(1, a, 0, 8),
       "movlw 8\nmovwf BARGB1, 0\nclrf BARGB1 + 1, 0\nmovff a\nword2 AARGB1\nmovff a + 1\n"
       "word2 AARGB1 + 1\ncall FXD1616S, 0\nword2 FXD1616S\nmovff AARGB1\nword2 a\nmovff AARGB1 + 1\n"
       "word2 a + 1\n"},
      {"signed / -1: negation", div(1, x, 1, -1),
       "movlb high( x )\nnegf x, 1\ncomf x + 1, 1, 1\nmovlw 0\naddwfc x + 1, 1, 1\n"},
      {"unsigned / 0xFFFF: library", div(0, a, 0, 0xFFFF),
       "setf BARGB1, 0\nsetf BARGB1 + 1, 0\nmovff a\nword2 AARGB1\nmovff a + 1\nword2 AARGB1 + 1\n"
       "call FXD1616U, 0\nword2 FXD1616U\nmovff AARGB1\nword2 a\nmovff AARGB1 + 1\nword2 a + 1\n"},
      {"unsigned / 0x8000: shift by 15", div(0, a, 0, 0x8000),
       "movlw 15\nandlw 15\nOC_BZ 6\nbcf STATUS, 0, 0\nrrcf a + 1, 1, 0\nrrcf a, 1, 0\ndecf WREG, 1, 0\n"
       "OC_BNZ -4\n"},
      {"signed / 0x8000: library", div(1, a, 0, 0x8000),
       "clrf BARGB1, 0\nmovlw 128\nmovwf BARGB1 + 1, 0\nmovff a\nword2 AARGB1\nmovff a + 1\n"
       "word2 AARGB1 + 1\ncall FXD1616S, 0\nword2 FXD1616S\nmovff AARGB1\nword2 a\nmovff AARGB1 + 1\n"
       "word2 a + 1\n"},
      {"unsigned / 7", div(0, rom, 0, 7),
       "movlw 7\nmovwf BARGB1, 0\nclrf BARGB1 + 1, 0\ntblrdpostinc\nmovff TABLAT\nword2 AARGB1\n"
       "tblrdpostdec\nmovff TABLAT\nword2 AARGB1 + 1\ncall FXD1616U, 0\nword2 FXD1616U\nmovff AARGB1\n"
       "word2 TABLAT\ntblwtpostinc\nmovff AARGB1 + 1\nword2 TABLAT\ntblwtpostdec\n"},
      {"% 0", mod(1, x, 1, 0), ""},
      {"unsigned % 1: cleared", mod(0, x, 1, 1), "movlb high( x )\nclrf x, 1\nclrf x + 1, 1\n"},
      {"signed % -1: cleared", mod(1, a, 0, -1), "clrf a, 0\nclrf a + 1, 0\n"},
      {"unsigned % 16, banked", mod(0, x, 1, 16),
       "movlb high( x )\nmovlb high( x + 1 )\nclrf x + 1, 1\nmovlw 15\nmovlb high( x )\nandwf x, 1, 1\n"},
      {"unsigned % 0x8000", mod(0, a, 0, 0x8000), "bcf a + 1, 7, 0\n"},
      {"unsigned % 2 through FSR0", mod(0, INDF0sym, 0, 2), "movlw 1\nandwf POSTINC0, 1, 0\nclrf POSTDEC0, 0\n"},
      {"unsigned % 0x200 through FSR0", mod(0, INDF0sym, 0, 0x200),
       "movf POSTINC0, 1, 0\nmovlw 1\nandwf POSTDEC0, 1, 0\n"},
      {"unsigned % 16 in program memory", mod(0, rom, 0, 16),
       "tblrd\nmovlw 15\nandwf TABLAT, 1, 0\ntblwtpostinc\nclrf TABLAT, 0\ntblwtpostdec\n"},
      {"unsigned % 0x200 in program memory", mod(0, rom, 0, 0x200),
       "tblrdpostinc\ntblrd\nmovlw 1\nandwf TABLAT, 1, 0\ntblwtpostdec\n"},
      {"unsigned % 0xFFFF: library", mod(0, a, 0, 0xFFFF),
       "setf BARGB1, 0\nsetf BARGB1 + 1, 0\nmovff a\nword2 AARGB1\nmovff a + 1\nword2 AARGB1 + 1\n"
       "call FXD1616U, 0\nword2 FXD1616U\nmovff REMB1\nword2 a\nmovff REMB1 + 1\nword2 a + 1\n"},
      {"signed % -7: always negated", mod(1, a, 0, -7),
       "movlw 249\nmovwf BARGB1, 0\nsetf BARGB1 + 1, 0\nmovff a\nword2 AARGB1\nmovff a + 1\n"
       "word2 AARGB1 + 1\ncall FXD1616S, 0\nword2 FXD1616S\ncomf REMB1, 1, 0\ncomf REMB1 + 1, 1, 0\n"
       "incf REMB1, 1, 0\nmovlw 0\naddwfc REMB1 + 1, 1, 0\nmovff REMB1\nword2 a\nmovff REMB1 + 1\n"
       "word2 a + 1\n"},
      {"signed % 7: never", mod(1, a, 0, 7),
       "movlw 7\nmovwf BARGB1, 0\nclrf BARGB1 + 1, 0\nmovff a\nword2 AARGB1\nmovff a + 1\n"
       "word2 AARGB1 + 1\ncall FXD1616S, 0\nword2 FXD1616S\nmovff REMB1\nword2 a\nmovff REMB1 + 1\n"
       "word2 a + 1\n"},
      {"signed % 0x8000: negative", mod(1, a, 0, 0x8000),
       "clrf BARGB1, 0\nmovlw 128\nmovwf BARGB1 + 1, 0\nmovff a\nword2 AARGB1\nmovff a + 1\n"
       "word2 AARGB1 + 1\ncall FXD1616S, 0\nword2 FXD1616S\ncomf REMB1, 1, 0\ncomf REMB1 + 1, 1, 0\n"
       "incf REMB1, 1, 0\nmovlw 0\naddwfc REMB1 + 1, 1, 0\nmovff REMB1\nword2 a\nmovff REMB1 + 1\n"
       "word2 a + 1\n"},
      {"signed % 16: library", mod(1, a, 0, 16),
       "movlw 16\nmovwf BARGB1, 0\nclrf BARGB1 + 1, 0\nmovff a\nword2 AARGB1\nmovff a + 1\n"
       "word2 AARGB1 + 1\ncall FXD1616S, 0\nword2 FXD1616S\nmovff REMB1\nword2 a\nmovff REMB1 + 1\n"
       "word2 a + 1\n"},
      {"in-line product of PRODL in A", [&] { return ovzkMUL16A_Iconst(PRODLsym, 0, 0, 3, kLine, kFile); },
       "movff PRODL\nword2 AARGB1\nmovff PRODL + 1\nword2 AARGB1 + 1\nmovlw 3\nmulwf AARGB1 + 1, 0\n"
       "movff PRODL\nword2 AARGB1 + 1\nmovlw 3\nmulwf AARGB1, 0\nmovff PRODL\nword2 AARGB1\n"
       "movf PRODL + 1, 0, 0\naddwf AARGB1 + 1, 1, 0\nmovff AARGB1\nword2 PRODL\nmovff AARGB1 + 1\n"
       "word2 PRODL + 1\n"},
      {"in-line product in program memory", [&] { return ovzkMUL16A_Iconst(rom, 0, 0, 0x203, kLine, kFile); },
       "tblrdpostinc\nmovff TABLAT\nword2 AARGB1\ntblrdpostdec\nmovff TABLAT\nword2 AARGB1 + 1\n"
       "movlw 3\nmulwf AARGB1 + 1, 0\nmovff PRODL\nword2 AARGB1 + 1\nmovlw 2\nmulwf AARGB1, 0\n"
       "movf PRODL, 0, 0\naddwf AARGB1 + 1, 1, 0\nmovlw 3\nmulwf AARGB1, 0\nmovff PRODL\nword2 AARGB1\n"
       "movf PRODL + 1, 0, 0\naddwf AARGB1 + 1, 1, 0\nmovff AARGB1\nword2 TABLAT\ntblwtpostinc\n"
       "movff AARGB1 + 1\nword2 TABLAT\ntblwtpostdec\n"},
  });
}

// These forms leave their result in the math registers and store nothing. The width picks the
// start register and the routine: three bytes from AARGB2 with FXM2424U, four from AARGB3 with
// FXM3232. Multiplication takes no sign argument because the low bytes of a product are the same
// for signed and unsigned operands. Divide and remainder do take one, and choose between the S and
// U routines by it.
TEST_F(MathLib, LongMultiplyDivideModulo) {
  // The start registers by width, named for operands that are already in place. The emit routines
  // must recognise them, or a load could overwrite an operand before it has been used.
  sym_t *A3 = AARGB2sym, *B3 = BARGB2sym, *A4 = AARGB3sym, *B4 = BARGB3sym;
  // Gives both operands an offset, which the frame slot row needs: from INDF2 with offset 2 the
  // bytes are read through PLUSW2 with 2, 3, 4 and 5 loaded into WREG in turn.
  auto mul = [&](int n, sym_t *s1, int o1, sym_t *s2, int o2) {
    return [=] { return ovzkMULLong(n, s1, o1, s2, o2, kLine, kFile); };
  };
  // Normally the first operand goes into A and the second into B. A product may swap them to save
  // moves, but a quotient may not: with the divisor in A, it is copied to B before the dividend is
  // loaded over it. Signed remainders save the divisor's top byte in TABLAT before the call. The
  // negation ripples a carry upwards, which comf does not disturb: for 0x010000 the low two bytes
  // come out as 0 with carry set, and the top byte goes from 0x01 to 0xFE to 0xFF, giving
  // 0xFF0000.
  check_labelled({
      {"24 bits, both in memory", mul(3, a, 0, b, 0),
       "movff a\nword2 AARGB2\nmovff a + 1\nword2 AARGB2 + 1\nmovff a + 2\nword2 AARGB2 + 2\nmovff b\n"
       "word2 BARGB2\nmovff b + 1\nword2 BARGB2 + 1\nmovff b + 2\nword2 BARGB2 + 2\ncall FXM2424U, 0\n"
       "word2 FXM2424U\n"},
      {"32 bits, the first from a frame slot", mul(4, INDF2sym, 2, x, 0),
       "movlw 2\nmovff PLUSW2\nword2 AARGB3\nmovlw 3\nmovff PLUSW2\nword2 AARGB3 + 1\nmovlw 4\n"
       "movff PLUSW2\nword2 AARGB3 + 2\nmovlw 5\nmovff PLUSW2\nword2 AARGB3 + 3\nmovff x\nword2 BARGB3\n"
       "movff x + 1\nword2 BARGB3 + 1\nmovff x + 2\nword2 BARGB3 + 2\nmovff x + 3\nword2 BARGB3 + 3\n"
       "call FXM3232, 0\nword2 FXM3232\n"},
      {"second in A: the first into B", mul(4, a, 0, A4, 0),
       "movff a\nword2 BARGB3\nmovff a + 1\nword2 BARGB3 + 1\nmovff a + 2\nword2 BARGB3 + 2\n"
       "movff a + 3\nword2 BARGB3 + 3\ncall FXM3232, 0\nword2 FXM3232\n"},
      {"first in B, second in neither: the second into A", mul(3, B3, 0, y, 0),
       "movff y\nword2 AARGB2\nmovff y + 1\nword2 AARGB2 + 1\nmovff y + 2\nword2 AARGB2 + 2\n"
       "call FXM2424U, 0\nword2 FXM2424U\n"},
      {"both in place", mul(4, B4, 0, A4, 0), "call FXM3232, 0\nword2 FXM3232\n"},
      {"a square of A", mul(3, A3, 0, A3, 0),
       "movff AARGB2\nword2 BARGB2\nmovff AARGB2 + 1\nword2 BARGB2 + 1\nmovff AARGB2 + 2\n"
       "word2 BARGB2 + 2\ncall FXM2424U, 0\nword2 FXM2424U\n"},
      {"unsigned 24-bit divide", [&] { return ovzkDIVLong(0, 3, a, 0, rom, 0, kLine, kFile); },
       "movff a\nword2 AARGB2\nmovff a + 1\nword2 AARGB2 + 1\nmovff a + 2\nword2 AARGB2 + 2\n"
       "tblrdpostinc\nmovff TABLAT\nword2 BARGB2\ntblrdpostinc\nmovff TABLAT\nword2 BARGB2 + 1\n"
       "tblrdpostinc\nmovff TABLAT\nword2 BARGB2 + 2\ncall FXD2424U, 0\nword2 FXD2424U\n"},
      {"signed 32-bit divide, divisor in A", [&] { return ovzkDIVLong(1, 4, b, 0, A4, 0, kLine, kFile); },
       "movff AARGB3\nword2 BARGB3\nmovff AARGB3 + 1\nword2 BARGB3 + 1\nmovff AARGB3 + 2\n"
       "word2 BARGB3 + 2\nmovff AARGB3 + 3\nword2 BARGB3 + 3\nmovff b\nword2 AARGB3\nmovff b + 1\n"
       "word2 AARGB3 + 1\nmovff b + 2\nword2 AARGB3 + 2\nmovff b + 3\nword2 AARGB3 + 3\n"
       "call FXD3232S, 0\nword2 FXD3232S\n"},
      {"unsigned 32-bit remainder", [&] { return ovzkMODLong(0, 4, a, 0, b, 0, kLine, kFile); },
       "movff a\nword2 AARGB3\nmovff a + 1\nword2 AARGB3 + 1\nmovff a + 2\nword2 AARGB3 + 2\n"
       "movff a + 3\nword2 AARGB3 + 3\nmovff b\nword2 BARGB3\nmovff b + 1\nword2 BARGB3 + 1\n"
       "movff b + 2\nword2 BARGB3 + 2\nmovff b + 3\nword2 BARGB3 + 3\ncall FXD3232U, 0\nword2 FXD3232U\n"},
      {"signed 24-bit remainder", [&] { return ovzkMODLong(1, 3, a, 0, INDF0sym, 0, kLine, kFile); },
       "movff a\nword2 AARGB2\nmovff a + 1\nword2 AARGB2 + 1\nmovff a + 2\nword2 AARGB2 + 2\n"
       "movff POSTINC0\nword2 BARGB2\nmovff POSTINC0\nword2 BARGB2 + 1\nmovff POSTINC0\n"
       "word2 BARGB2 + 2\nmovff BARGB2 + 2\nword2 TABLAT\ncall FXD2424S, 0\nword2 FXD2424S\n"
       "OC_BTFBC TABLAT+0, 7, 0 --> 7\nmovlw 0\nnegf REMB2, 0\ncomf REMB2 + 1, 1, 0\n"
       "addwfc REMB2 + 1, 1, 0\ncomf REMB2 + 2, 1, 0\naddwfc REMB2 + 2, 1, 0\n"},
      {"signed 32-bit remainder", [&] { return ovzkMODLong(1, 4, A4, 0, B4, 0, kLine, kFile); },
       "movff BARGB3 + 3\nword2 TABLAT\ncall FXD3232S, 0\nword2 FXD3232S\n"
       "OC_BTFBC TABLAT+0, 7, 0 --> 9\nmovlw 0\nnegf REMB3, 0\ncomf REMB3 + 1, 1, 0\n"
       "addwfc REMB3 + 1, 1, 0\ncomf REMB3 + 2, 1, 0\naddwfc REMB3 + 2, 1, 0\ncomf REMB3 + 3, 1, 0\n"
       "addwfc REMB3 + 3, 1, 0\n"},
  });
}

// Compound assignment loads the source into B before the destination into A, then stores the
// result back. The low bytes of a product start at AARGB5 for 24 bits and at AARGB7 for 32, while
// quotients start where A was loaded and remainders at REMB2 or REMB3. Fetching a 24-bit product
// from AARGB2 would give its upper half.
TEST_F(MathLib, LongCompoundAssignment) {
  // Operands for the rows whose source is already in a math register. A divisor in A must be moved
  // to B first, while a divisor in B needs no move.
  sym_t *A3 = AARGB2sym, *B4 = BARGB3sym;
  // A destination behind FSR0 or the table pointer is read upwards, with no step after the last
  // byte, and written back from the top byte down, so the pointer ends at the low byte where it
  // began. In ovzkMODLongA the third argument is 0 to test the divisor's sign at run time, 1 for
  // not negative and 2 for negative. The negation complements all the bytes before adding one:
  // 0x000100 becomes 0xFFFEFF, then the increment carries once, giving 0xFFFF00 or -256.
  check_labelled({
      {"24-bit *=", [&] { return ovzkMULLongA(3, x, 0, y, 0, kLine, kFile); },
       "movff y\nword2 BARGB2\nmovff y + 1\nword2 BARGB2 + 1\nmovff y + 2\nword2 BARGB2 + 2\nmovff x\n"
       "word2 AARGB2\nmovff x + 1\nword2 AARGB2 + 1\nmovff x + 2\nword2 AARGB2 + 2\ncall FXM2424U, 0\n"
       "word2 FXM2424U\nmovff AARGB5\nword2 x\nmovff AARGB5 + 1\nword2 x + 1\nmovff AARGB5 + 2\n"
       "word2 x + 2\n"},
      {"32-bit *= at FSR0, source in A", [&] { return ovzkMULLongA(4, INDF0sym, 0, AARGB3sym, 0, kLine, kFile); },
       "movff POSTINC0\nword2 BARGB3\nmovff POSTINC0\nword2 BARGB3 + 1\nmovff POSTINC0\n"
       "word2 BARGB3 + 2\nmovff INDF0\nword2 BARGB3 + 3\ncall FXM3232, 0\nword2 FXM3232\n"
       "movff AARGB7 + 3\nword2 POSTDEC0\nmovff AARGB7 + 2\nword2 POSTDEC0\nmovff AARGB7 + 1\n"
       "word2 POSTDEC0\nmovff AARGB7\nword2 INDF0\n"},
      {"24-bit *= in program memory, source in B", [&] { return ovzkMULLongA(3, rom, 0, BARGB2sym, 0, kLine, kFile); },
       "tblrdpostinc\nmovff TABLAT\nword2 AARGB2\ntblrdpostinc\nmovff TABLAT\nword2 AARGB2 + 1\ntblrd\n"
       "movff TABLAT\nword2 AARGB2 + 2\ncall FXM2424U, 0\nword2 FXM2424U\nmovff AARGB5 + 2\n"
       "word2 TABLAT\ntblwtpostdec\nmovff AARGB5 + 1\nword2 TABLAT\ntblwtpostdec\nmovff AARGB5\n"
       "word2 TABLAT\ntblwt\n"},
      {"signed 32-bit /=", [&] { return ovzkDIVLongA(1, 4, a, 0, b, 0, kLine, kFile); },
       "movff b\nword2 BARGB3\nmovff b + 1\nword2 BARGB3 + 1\nmovff b + 2\nword2 BARGB3 + 2\n"
       "movff b + 3\nword2 BARGB3 + 3\nmovff a\nword2 AARGB3\nmovff a + 1\nword2 AARGB3 + 1\n"
       "movff a + 2\nword2 AARGB3 + 2\nmovff a + 3\nword2 AARGB3 + 3\ncall FXD3232S, 0\nword2 FXD3232S\n"
       "movff AARGB3\nword2 a\nmovff AARGB3 + 1\nword2 a + 1\nmovff AARGB3 + 2\nword2 a + 2\n"
       "movff AARGB3 + 3\nword2 a + 3\n"},
      {"unsigned 24-bit /= at FSR0", [&] { return ovzkDIVLongA(0, 3, INDF0sym, 0, A3, 0, kLine, kFile); },
       "movff AARGB2\nword2 BARGB2\nmovff AARGB2 + 1\nword2 BARGB2 + 1\nmovff AARGB2 + 2\n"
       "word2 BARGB2 + 2\nmovff POSTINC0\nword2 AARGB2\nmovff POSTINC0\nword2 AARGB2 + 1\nmovff INDF0\n"
       "word2 AARGB2 + 2\ncall FXD2424U, 0\nword2 FXD2424U\nmovff AARGB2 + 2\nword2 POSTDEC0\n"
       "movff AARGB2 + 1\nword2 POSTDEC0\nmovff AARGB2\nword2 INDF0\n"},
      {"unsigned 32-bit %=", [&] { return ovzkMODLongA(0, 4, 0, a, 0, b, 0, kLine, kFile); },
       "movff b\nword2 BARGB3\nmovff b + 1\nword2 BARGB3 + 1\nmovff b + 2\nword2 BARGB3 + 2\n"
       "movff b + 3\nword2 BARGB3 + 3\nmovff a\nword2 AARGB3\nmovff a + 1\nword2 AARGB3 + 1\n"
       "movff a + 2\nword2 AARGB3 + 2\nmovff a + 3\nword2 AARGB3 + 3\ncall FXD3232U, 0\nword2 FXD3232U\n"
       "movff REMB3\nword2 a\nmovff REMB3 + 1\nword2 a + 1\nmovff REMB3 + 2\nword2 a + 2\n"
       "movff REMB3 + 3\nword2 a + 3\n"},
      {"signed 24-bit %=, sign tested", [&] { return ovzkMODLongA(1, 3, 0, x, 0, y, 0, kLine, kFile); },
       "movff y\nword2 BARGB2\nmovff y + 1\nword2 BARGB2 + 1\nmovff y + 2\nword2 BARGB2 + 2\nmovff x\n"
       "word2 AARGB2\nmovff x + 1\nword2 AARGB2 + 1\nmovff x + 2\nword2 AARGB2 + 2\nmovff BARGB2 + 2\n"
       "word2 TABLAT\ncall FXD2424S, 0\nword2 FXD2424S\nOC_BTFBC TABLAT+0, 7, 0 --> 8\n"
       "comf REMB2, 1, 0\ncomf REMB2 + 1, 1, 0\ncomf REMB2 + 2, 1, 0\nincf REMB2, 1, 0\nmovlw 0\n"
       "addwfc REMB2 + 1, 1, 0\naddwfc REMB2 + 2, 1, 0\nmovff REMB2\nword2 x\nmovff REMB2 + 1\n"
       "word2 x + 1\nmovff REMB2 + 2\nword2 x + 2\n"},
      {"signed 32-bit %=, divisor from program memory",
       [&] { return ovzkMODLongA(1, 4, 0, a, 0, rom, 0, kLine, kFile); },
       "tblrdpostinc\nmovff TABLAT\nword2 BARGB3\ntblrdpostinc\nmovff TABLAT\nword2 BARGB3 + 1\n"
       "tblrdpostinc\nmovff TABLAT\nword2 BARGB3 + 2\ntblrdpostinc\nmovff TABLAT\nword2 BARGB3 + 3\n"
       "movff a\nword2 AARGB3\nmovff a + 1\nword2 AARGB3 + 1\nmovff a + 2\nword2 AARGB3 + 2\n"
       "movff a + 3\nword2 AARGB3 + 3\ncall FXD3232S, 0\nword2 FXD3232S\n"
       "OC_BTFBC TABLAT+0, 7, 0 --> 10\ncomf REMB3, 1, 0\ncomf REMB3 + 1, 1, 0\ncomf REMB3 + 2, 1, 0\n"
       "comf REMB3 + 3, 1, 0\nincf REMB3, 1, 0\nmovlw 0\naddwfc REMB3 + 1, 1, 0\n"
       "addwfc REMB3 + 2, 1, 0\naddwfc REMB3 + 3, 1, 0\nmovff REMB3\nword2 a\nmovff REMB3 + 1\n"
       "word2 a + 1\nmovff REMB3 + 2\nword2 a + 2\nmovff REMB3 + 3\nword2 a + 3\n"},
      {"signed 32-bit %= in program memory, divisor negative",
       [&] { return ovzkMODLongA(1, 4, 2, rom, 0, B4, 0, kLine, kFile); },
       "tblrdpostinc\nmovff TABLAT\nword2 AARGB3\ntblrdpostinc\nmovff TABLAT\nword2 AARGB3 + 1\n"
       "tblrdpostinc\nmovff TABLAT\nword2 AARGB3 + 2\ntblrd\nmovff TABLAT\nword2 AARGB3 + 3\n"
       "call FXD3232S, 0\nword2 FXD3232S\ncomf REMB3, 1, 0\ncomf REMB3 + 1, 1, 0\ncomf REMB3 + 2, 1, 0\n"
       "comf REMB3 + 3, 1, 0\nincf REMB3, 1, 0\nmovlw 0\naddwfc REMB3 + 1, 1, 0\n"
       "addwfc REMB3 + 2, 1, 0\naddwfc REMB3 + 3, 1, 0\nmovff REMB3 + 3\nword2 TABLAT\ntblwtpostdec\n"
       "movff REMB3 + 2\nword2 TABLAT\ntblwtpostdec\nmovff REMB3 + 1\nword2 TABLAT\ntblwtpostdec\n"
       "movff REMB3\nword2 TABLAT\ntblwt\n"},
      {"signed 24-bit %=, divisor not negative", [&] { return ovzkMODLongA(1, 3, 1, a, 0, b, 0, kLine, kFile); },
       "movff b\nword2 BARGB2\nmovff b + 1\nword2 BARGB2 + 1\nmovff b + 2\nword2 BARGB2 + 2\nmovff a\n"
       "word2 AARGB2\nmovff a + 1\nword2 AARGB2 + 1\nmovff a + 2\nword2 AARGB2 + 2\ncall FXD2424S, 0\n"
       "word2 FXD2424S\nmovff REMB2\nword2 a\nmovff REMB2 + 1\nword2 a + 1\nmovff REMB2 + 2\n"
       "word2 a + 2\n"},
  });
}

// Multiplying and dividing by a constant take a short form where one exists and otherwise load the
// constant into B and call the library. When B is loaded, a byte of 0 is written by clrf, a byte
// of 0xFF by setf and other values through WREG, so 7 in 24 bits takes one movlw, one movwf and
// two clrf.
TEST_F(MathLib, LongByAConstant) {
  // The product has no sign argument: k alone decides. Negative powers of two are handled as well,
  // so -2 first negates the operand and then shifts it once, as 3 becomes -3 and then -6.
  auto mul = [&](int n, sym_t *s, int banked, int32_t k) {
    return [=] { return ovzkMULLongA_Iconst(n, s, 0, banked, k, kLine, kFile); };
  };
  // The sign argument matters as k is a signed 32-bit number even for unsigned work. With sg at 0,
  // -1 stands for 0xFFFFFFFF and INT32_MIN for 0x80000000, which is two to the power 31.
  auto div = [&](int sg, int n, sym_t *s, int banked, int32_t k) {
    return [=] { return ovzkDIVLongA_Iconst(sg, n, s, 0, banked, k, kLine, kFile); };
  };
  // A shift by one place is written straight out, and longer ones loop on WREG: * 0x8000 loads 15,
  // and "OC_BNZ -5" returns to the bcf so that each pass starts with carry clear. Left shifts
  // begin at the low byte and right shifts at the top byte, because each rotate hands its lost bit
  // to the next through carry. For a four-byte operand 0xFFFF is 65535 and not -1, so it goes to
  // the library. Signed / -1 does so as well, unlike the 16-bit form, which negates in line.
  check_labelled({
      {"* 0", mul(3, x, 1, 0),
       "movlb high( x )\nclrf x, 1\nmovlb high( x )\nclrf x + 1, 1\nmovlb high( x )\nclrf x + 2, 1\n"},
      {"* 1", mul(4, x, 1, 1), ""},
      {"* 2", mul(3, a, 0, 2), "bcf STATUS, 0, 0\nrlcf a, 1, 0\nrlcf a + 1, 1, 0\nrlcf a + 2, 1, 0\n"},
      {"* -2", mul(4, a, 0, -2),
       "movlw 0\nnegf a, 0\ncomf a + 1, 1, 0\naddwfc a + 1, 1, 0\ncomf a + 2, 1, 0\naddwfc a + 2, 1, 0\n"
       "comf a + 3, 1, 0\naddwfc a + 3, 1, 0\nbcf STATUS, 0, 0\nrlcf a, 1, 0\nrlcf a + 1, 1, 0\n"
       "rlcf a + 2, 1, 0\nrlcf a + 3, 1, 0\n"},
      {"* 0x8000", mul(3, a, 0, 0x8000),
       "movlw 15\nbcf STATUS, 0, 0\nrlcf a, 1, 0\nrlcf a + 1, 1, 0\nrlcf a + 2, 1, 0\ndecf WREG, 1, 0\n"
       "OC_BNZ -5\n"},
      {"* 0xFFFF: library", mul(4, a, 0, 0xFFFF),
       "setf BARGB3, 0\nsetf BARGB3 + 1, 0\nclrf BARGB3 + 2, 0\nclrf BARGB3 + 3, 0\nmovff a\n"
       "word2 AARGB3\nmovff a + 1\nword2 AARGB3 + 1\nmovff a + 2\nword2 AARGB3 + 2\nmovff a + 3\n"
       "word2 AARGB3 + 3\ncall FXM3232, 0\nword2 FXM3232\nmovff AARGB7\nword2 a\nmovff AARGB7 + 1\n"
       "word2 a + 1\nmovff AARGB7 + 2\nword2 a + 2\nmovff AARGB7 + 3\nword2 a + 3\n"},
      {"24-bit * 7: the product's low bytes from AARGB5", mul(3, a, 0, 7),
       "movlw 7\nmovwf BARGB2, 0\nclrf BARGB2 + 1, 0\nclrf BARGB2 + 2, 0\nmovff a\nword2 AARGB2\n"
       "movff a + 1\nword2 AARGB2 + 1\nmovff a + 2\nword2 AARGB2 + 2\ncall FXM2424U, 0\nword2 FXM2424U\n"
       "movff AARGB5\nword2 a\nmovff AARGB5 + 1\nword2 a + 1\nmovff AARGB5 + 2\nword2 a + 2\n"},
      {"/ 0", div(1, 4, x, 1, 0), ""},
      {"unsigned / 2", div(0, 3, a, 0, 2), "bcf STATUS, 0, 0\nrrcf a + 2, 1, 0\nrrcf a + 1, 1, 0\nrrcf a, 1, 0\n"},
      {"signed / 2: library", div(1, 3, a, 0, 2),
       "movlw 2\nmovwf BARGB2, 0\nclrf BARGB2 + 1, 0\nclrf BARGB2 + 2, 0\nmovff a\nword2 AARGB2\n"
       "movff a + 1\nword2 AARGB2 + 1\nmovff a + 2\nword2 AARGB2 + 2\ncall FXD2424S, 0\nword2 FXD2424S\n"
       "movff AARGB2\nword2 a\nmovff AARGB2 + 1\nword2 a + 1\nmovff AARGB2 + 2\nword2 a + 2\n"},
      {"unsigned / 0xFFFFFFFF: library", div(0, 4, a, 0, -1),
       "setf BARGB3, 0\nsetf BARGB3 + 1, 0\nsetf BARGB3 + 2, 0\nsetf BARGB3 + 3, 0\nmovff a\n"
       "word2 AARGB3\nmovff a + 1\nword2 AARGB3 + 1\nmovff a + 2\nword2 AARGB3 + 2\nmovff a + 3\n"
       "word2 AARGB3 + 3\ncall FXD3232U, 0\nword2 FXD3232U\nmovff AARGB3\nword2 a\nmovff AARGB3 + 1\n"
       "word2 a + 1\nmovff AARGB3 + 2\nword2 a + 2\nmovff AARGB3 + 3\nword2 a + 3\n"},
      {"signed / -1: library", div(1, 4, a, 0, -1),
       "setf BARGB3, 0\nsetf BARGB3 + 1, 0\nsetf BARGB3 + 2, 0\nsetf BARGB3 + 3, 0\nmovff a\n"
       "word2 AARGB3\nmovff a + 1\nword2 AARGB3 + 1\nmovff a + 2\nword2 AARGB3 + 2\nmovff a + 3\n"
       "word2 AARGB3 + 3\ncall FXD3232S, 0\nword2 FXD3232S\nmovff AARGB3\nword2 a\nmovff AARGB3 + 1\n"
       "word2 a + 1\nmovff AARGB3 + 2\nword2 a + 2\nmovff AARGB3 + 3\nword2 a + 3\n"},
      {"unsigned / 0x80000000: shift by 31", div(0, 4, a, 0, INT32_MIN),
       "movlw 31\nbcf STATUS, 0, 0\nrrcf a + 3, 1, 0\nrrcf a + 2, 1, 0\nrrcf a + 1, 1, 0\nrrcf a, 1, 0\n"
       "decf WREG, 1, 0\nOC_BNZ -6\n"},
  });
}

// The remainder replaces the operand and may also be copied to a second place. Unsigned powers of
// two are done byte by byte with the mask k - 1, and other moduli call the library and store from
// REMB2 or REMB3, first into the operand and then into the copy.
TEST_F(MathLib, LongRemainderByAConstant) {
  // c is the place for the copy and s the operand, each with its own bank flag. A null c means
  // that no copy is wanted, and a c equal to s must not lead to the same bytes being written
  // twice.
  auto mod = [&](int sg, int n, sym_t *c, int cbanked, sym_t *s, int banked, int32_t k) {
    return [=] { return ovzkMODLongA_Iconst(sg, n, c, 0, cbanked, s, 0, banked, k, kLine, kFile); };
  };
  // The mask for 0x10000 is 0xFFFF, so the low two bytes of a plain variable need no code and the
  // others are cleared. Behind FSR0 the untouched bytes must still be stepped over; with a copy,
  // the movff that copies such a byte does the stepping. For signed 24-bit work bit 23 is the
  // sign, not bit 31: 0xFFFFFF counts as -1 and clears the result, and 0x800000 is negative, so
  // its remainder is negated without a test, although both are positive as 32-bit numbers.
  check_labelled({
      {"% 0", mod(0, 4, y, 1, x, 1, 0), ""},
      {"unsigned % 1, with a copy", mod(0, 3, y, 1, x, 1, 1),
       "movlb high( x )\nclrf x, 1\nmovlb high( x )\nclrf x + 1, 1\nmovlb high( x )\nclrf x + 2, 1\n"
       "movlb high( y )\nclrf y, 1\nmovlb high( y )\nclrf y + 1, 1\nmovlb high( y )\nclrf y + 2, 1\n"},
      {"signed % -1, copy onto itself", mod(1, 4, a, 0, a, 0, -1),
       "clrf a, 0\nclrf a + 1, 0\nclrf a + 2, 0\nclrf a + 3, 0\n"},
      {"signed 24-bit % 0xFFFFFF is % -1", mod(1, 3, nullptr, 0, a, 0, 0xFFFFFF),
       "clrf a, 0\nclrf a + 1, 0\nclrf a + 2, 0\n"},
      {"unsigned % 16, banked, with a banked copy", mod(0, 3, y, 1, x, 1, 16),
       "movlb high( x )\nmovlw 15\nmovlb high( x )\nandwf x, 1, 1\nmovff x\nword2 y\n"
       "movlb high( x + 1 )\nclrf x + 1, 1\nmovlb high( y + 1 )\nclrf y + 1, 1\nmovlb high( x + 2 )\n"
       "clrf x + 2, 1\nmovlb high( y + 2 )\nclrf y + 2, 1\n"},
      {"unsigned % 0x10000 without a copy", mod(0, 4, nullptr, 0, a, 0, 0x10000), "clrf a + 2, 0\nclrf a + 3, 0\n"},
      {"unsigned % 0x8000 through FSR0", mod(0, 4, nullptr, 0, INDF0sym, 0, 0x8000),
       "movf POSTINC0, 1, 0\nbcf POSTINC0, 7, 0\nclrf POSTINC0, 0\nclrf POSTINC0, 0\n"},
      {"unsigned % 0x100 through FSR0 with a copy", mod(0, 3, b, 0, INDF0sym, 0, 0x100),
       "movff POSTINC0\nword2 b\nclrf POSTINC0, 0\nclrf b + 1, 0\nclrf POSTINC0, 0\nclrf b + 2, 0\n"},
      {"unsigned % 0x10 in program memory", mod(0, 4, nullptr, 0, rom, 0, 0x10),
       "tblrd\nmovlw 15\nandwf TABLAT, 1, 0\ntblwtpostinc\nclrf TABLAT, 0\ntblwtpostinc\n"
       "clrf TABLAT, 0\ntblwtpostinc\nclrf TABLAT, 0\ntblwtpostinc\n"},
      {"unsigned % 0x10000 in program memory with a copy", mod(0, 3, b, 0, rom, 0, 0x10000),
       "tblrdpostinc\nmovff TABLAT\nword2 b\ntblrdpostinc\nmovff TABLAT\nword2 b + 1\nclrf TABLAT, 0\n"
       "tblwtpostinc\nclrf b + 2, 0\n"},
      {"unsigned % 0xFFFF: library", mod(0, 4, nullptr, 0, a, 0, 0xFFFF),
       "setf BARGB3, 0\nsetf BARGB3 + 1, 0\nclrf BARGB3 + 2, 0\nclrf BARGB3 + 3, 0\nmovff a\n"
       "word2 AARGB3\nmovff a + 1\nword2 AARGB3 + 1\nmovff a + 2\nword2 AARGB3 + 2\nmovff a + 3\n"
       "word2 AARGB3 + 3\ncall FXD3232U, 0\nword2 FXD3232U\nmovff REMB3\nword2 a\nmovff REMB3 + 1\n"
       "word2 a + 1\nmovff REMB3 + 2\nword2 a + 2\nmovff REMB3 + 3\nword2 a + 3\n"},
      {"signed % -7 with a copy: always negated", mod(1, 4, b, 0, a, 0, -7),
       "movlw 249\nmovwf BARGB3, 0\nsetf BARGB3 + 1, 0\nsetf BARGB3 + 2, 0\nsetf BARGB3 + 3, 0\n"
       "movff a\nword2 AARGB3\nmovff a + 1\nword2 AARGB3 + 1\nmovff a + 2\nword2 AARGB3 + 2\n"
       "movff a + 3\nword2 AARGB3 + 3\ncall FXD3232S, 0\nword2 FXD3232S\ncomf REMB3, 1, 0\n"
       "comf REMB3 + 1, 1, 0\ncomf REMB3 + 2, 1, 0\ncomf REMB3 + 3, 1, 0\nincf REMB3, 1, 0\nmovlw 0\n"
       "addwfc REMB3 + 1, 1, 0\naddwfc REMB3 + 2, 1, 0\naddwfc REMB3 + 3, 1, 0\nmovff REMB3\nword2 a\n"
       "movff REMB3 + 1\nword2 a + 1\nmovff REMB3 + 2\nword2 a + 2\nmovff REMB3 + 3\nword2 a + 3\n"
       "movff REMB3\nword2 b\nmovff REMB3 + 1\nword2 b + 1\nmovff REMB3 + 2\nword2 b + 2\n"
       "movff REMB3 + 3\nword2 b + 3\n"},
      {"signed % 7: never", mod(1, 4, nullptr, 0, a, 0, 7),
       "movlw 7\nmovwf BARGB3, 0\nclrf BARGB3 + 1, 0\nclrf BARGB3 + 2, 0\nclrf BARGB3 + 3, 0\nmovff a\n"
       "word2 AARGB3\nmovff a + 1\nword2 AARGB3 + 1\nmovff a + 2\nword2 AARGB3 + 2\nmovff a + 3\n"
       "word2 AARGB3 + 3\ncall FXD3232S, 0\nword2 FXD3232S\nmovff REMB3\nword2 a\nmovff REMB3 + 1\n"
       "word2 a + 1\nmovff REMB3 + 2\nword2 a + 2\nmovff REMB3 + 3\nword2 a + 3\n"},
      {"signed 24-bit % 0x800000: bit 23 makes it negative", mod(1, 3, nullptr, 0, a, 0, 0x800000),
       "clrf BARGB2, 0\nclrf BARGB2 + 1, 0\nmovlw 128\nmovwf BARGB2 + 2, 0\nmovff a\nword2 AARGB2\n"
       "movff a + 1\nword2 AARGB2 + 1\nmovff a + 2\nword2 AARGB2 + 2\ncall FXD2424S, 0\nword2 FXD2424S\n"
       "comf REMB2, 1, 0\ncomf REMB2 + 1, 1, 0\ncomf REMB2 + 2, 1, 0\nincf REMB2, 1, 0\nmovlw 0\n"
       "addwfc REMB2 + 1, 1, 0\naddwfc REMB2 + 2, 1, 0\nmovff REMB2\nword2 a\nmovff REMB2 + 1\n"
       "word2 a + 1\nmovff REMB2 + 2\nword2 a + 2\n"},
  });
}

// Floats start at AARGB2 and BARGB2 and take four bytes, unlike 32-bit integers, which start at
// AARGB3 and BARGB3. The step loaded into B is 1.0, in IEEE 754 form 0x3F800000, so its bytes from
// the low end are 0, 0, 128 and 63. Incrementing adds it through FPA32, and decrementing subtracts
// it through FPS32 instead of loading -1.0.
TEST_F(MathLib, FloatInProgramMemoryStepsByOne) {
  // Three stepping reads and a final plain tblrd leave the table pointer on the top byte; the
  // result is then written downwards, which brings the pointer back to the low byte. The postfix
  // forms copy TABLAT a second time after each read, so the old value is saved before the sum is
  // formed. With offset 4 it goes to x + 4 up to x + 7.
  check_labelled({
      {"++", [&] { return ovzkPreIncROMFloat(kLine, kFile); },
       "tblrdpostinc\nmovff TABLAT\nword2 AARGB2\ntblrdpostinc\nmovff TABLAT\nword2 AARGB2 + 1\n"
       "tblrdpostinc\nmovff TABLAT\nword2 AARGB2 + 2\ntblrd\nmovff TABLAT\nword2 AARGB2 + 3\n"
       "clrf BARGB2, 0\nclrf BARGB2 + 1, 0\nmovlw 128\nmovwf BARGB2 + 2, 0\nmovlw 63\n"
       "movwf BARGB2 + 3, 0\ncall FPA32, 0\nword2 FPA32\nmovff AARGB2 + 3\nword2 TABLAT\ntblwtpostdec\n"
       "movff AARGB2 + 2\nword2 TABLAT\ntblwtpostdec\nmovff AARGB2 + 1\nword2 TABLAT\ntblwtpostdec\n"
       "movff AARGB2\nword2 TABLAT\ntblwt\n"},
      {"--", [&] { return ovzkPreDecROMFloat(kLine, kFile); },
       "tblrdpostinc\nmovff TABLAT\nword2 AARGB2\ntblrdpostinc\nmovff TABLAT\nword2 AARGB2 + 1\n"
       "tblrdpostinc\nmovff TABLAT\nword2 AARGB2 + 2\ntblrd\nmovff TABLAT\nword2 AARGB2 + 3\n"
       "clrf BARGB2, 0\nclrf BARGB2 + 1, 0\nmovlw 128\nmovwf BARGB2 + 2, 0\nmovlw 63\n"
       "movwf BARGB2 + 3, 0\ncall FPS32, 0\nword2 FPS32\nmovff AARGB2 + 3\nword2 TABLAT\ntblwtpostdec\n"
       "movff AARGB2 + 2\nword2 TABLAT\ntblwtpostdec\nmovff AARGB2 + 1\nword2 TABLAT\ntblwtpostdec\n"
       "movff AARGB2\nword2 TABLAT\ntblwt\n"},
      {"post ++ into a", [&] { return ovzkPstIncROMFloat(a, 0, kLine, kFile); },
       "tblrdpostinc\nmovff TABLAT\nword2 AARGB2\nmovff TABLAT\nword2 a\ntblrdpostinc\nmovff TABLAT\n"
       "word2 AARGB2 + 1\nmovff TABLAT\nword2 a + 1\ntblrdpostinc\nmovff TABLAT\nword2 AARGB2 + 2\n"
       "movff TABLAT\nword2 a + 2\ntblrd\nmovff TABLAT\nword2 AARGB2 + 3\nmovff TABLAT\nword2 a + 3\n"
       "clrf BARGB2, 0\nclrf BARGB2 + 1, 0\nmovlw 128\nmovwf BARGB2 + 2, 0\nmovlw 63\n"
       "movwf BARGB2 + 3, 0\ncall FPA32, 0\nword2 FPA32\nmovff AARGB2 + 3\nword2 TABLAT\ntblwtpostdec\n"
       "movff AARGB2 + 2\nword2 TABLAT\ntblwtpostdec\nmovff AARGB2 + 1\nword2 TABLAT\ntblwtpostdec\n"
       "movff AARGB2\nword2 TABLAT\ntblwt\n"},
      {"post -- into x+4", [&] { return ovzkPstDecROMFloat(x, 4, kLine, kFile); },
       "tblrdpostinc\nmovff TABLAT\nword2 AARGB2\nmovff TABLAT\nword2 x + 4\ntblrdpostinc\n"
       "movff TABLAT\nword2 AARGB2 + 1\nmovff TABLAT\nword2 x + 5\ntblrdpostinc\nmovff TABLAT\n"
       "word2 AARGB2 + 2\nmovff TABLAT\nword2 x + 6\ntblrd\nmovff TABLAT\nword2 AARGB2 + 3\n"
       "movff TABLAT\nword2 x + 7\nclrf BARGB2, 0\nclrf BARGB2 + 1, 0\nmovlw 128\nmovwf BARGB2 + 2, 0\n"
       "movlw 63\nmovwf BARGB2 + 3, 0\ncall FPS32, 0\nword2 FPS32\nmovff AARGB2 + 3\nword2 TABLAT\n"
       "tblwtpostdec\nmovff AARGB2 + 2\nword2 TABLAT\ntblwtpostdec\nmovff AARGB2 + 1\nword2 TABLAT\n"
       "tblwtpostdec\nmovff AARGB2\nword2 TABLAT\ntblwt\n"},
  });
}

// ---- Comparisons -------------------------------------------------------------------------------

TEST_F(MathLib, LongComparisons) {
  // The answer is left in carry: clear means that the first operand is less. The bytes are
  // subtracted from the low end up, and the moves between them leave the borrow intact. In signed
  // mode the top bytes are compared first. If their signs differ, the second operand's sign bit is
  // rotated into carry and the subtraction is skipped: for -1 < 1 that bit is 0, so carry is clear
  // and the answer is yes.
  auto cmp = [&](int sg, int n, sym_t *s1, int o1, int b1, sym_t *s2, int o2, int b2) {
    return [=] { return ovzkCompareLong(sg, n, s1, o1, b1, s2, o2, b2, kLine, kFile); };
  };
  // Tests s < k. The sign of k is known when the code is emitted, so for operands of different
  // sign the carry is simply set or cleared. With k = -2 and x = 3 the signs differ and bsf sets
  // carry, so x is not less.
  auto lt = [&](int sg, int n, sym_t *s, int banked, int32_t k) {
    return [=] { return ovzkCompareLong_Iconst1(sg, n, s, 0, banked, k, kLine, kFile); };
  };
  // Tests k < s, the other way round. The subtraction is k minus s through subfwb, which takes a
  // borrow in, so carry must be set before the first byte. With 1 < 5, 1 - 5 borrows and leaves
  // carry clear. When the signs differ, the variable's own sign bit becomes the carry.
  auto gt = [&](int sg, int n, sym_t *s, int banked, int32_t k) {
    return [=] { return ovzkCompareLong_Iconst2(sg, n, s, 0, banked, k, kLine, kFile); };
  };
  // Where the sign byte of an FSR0 operand is needed early, it is read through PLUSW0 with the top
  // offset in WREG, which does not move FSR0, so the subtraction can still start at the low byte.
  // On the right-hand side it is kept in PRODL because it is used twice, for the sign comparison
  // and for the carry. Unsigned rows have no sign test and so no branch, but the label is still
  // emitted. Bank selections are repeated for each byte because the two operands may lie in
  // different banks.
  check_labelled({
      {"signed a < b in access RAM", cmp(1, 4, a, 0, 0, b, 0, 0),
       "movf a + 3, 0, 0\nxorwf b + 3, 0, 0\nOC_BTFBC WREG+0, 7, 0 --> 3\nrlcf b + 3, 0, 0\n"
       "OC_BRANCH L1\nmovf b, 0, 0\nsubwf a, 0, 0\nmovf b + 1, 0, 0\nsubwfb a + 1, 0, 0\n"
       "movf b + 2, 0, 0\nsubwfb a + 2, 0, 0\nmovf b + 3, 0, 0\nsubwfb a + 3, 0, 0\nOC_LABEL: L1\n"},
      {"signed, both banked", cmp(1, 3, x, 0, 1, y, 0, 1),
       "movlb high( x )\nmovf x + 2, 0, 1\nmovlb high( y )\nxorwf y + 2, 0, 1\n"
       "OC_BTFBC WREG+0, 7, 0 --> 3\nrlcf y + 2, 0, 1\nOC_BRANCH L1\nmovlb high( y )\nmovf y, 0, 1\n"
       "movlb high( x )\nsubwf x, 0, 1\nmovlb high( y )\nmovf y + 1, 0, 1\nmovlb high( x )\n"
       "subwfb x + 1, 0, 1\nmovlb high( y )\nmovf y + 2, 0, 1\nmovlb high( x )\nsubwfb x + 2, 0, 1\n"
       "OC_LABEL: L1\n"},
      {"signed, right through FSR0", cmp(1, 3, a, 0, 0, INDF0sym, 0, 0),
       "movlw 2\nmovff PLUSW0\nword2 PRODL\nmovf a + 2, 0, 0\nxorwf PRODL, 0, 0\n"
       "OC_BTFBC WREG+0, 7, 0 --> 3\nrlcf PRODL, 0, 0\nOC_BRANCH L1\nmovf POSTINC0, 0, 0\n"
       "subwf a, 0, 0\nmovf POSTINC0, 0, 0\nsubwfb a + 1, 0, 0\nmovf POSTINC0, 0, 0\n"
       "subwfb a + 2, 0, 0\nOC_LABEL: L1\n"},
      {"signed, left through FSR0, right banked", cmp(1, 4, INDF0sym, 0, 0, y, 0, 1),
       "movlw 3\nmovf PLUSW0, 0, 0\nmovlb high( y )\nxorwf y + 3, 0, 1\nOC_BTFBC WREG+0, 7, 0 --> 3\n"
       "rlcf y + 3, 0, 1\nOC_BRANCH L1\nmovlb high( y )\nmovf y, 0, 1\nsubwf POSTINC0, 0, 0\n"
       "movlb high( y )\nmovf y + 1, 0, 1\nsubwfb POSTINC0, 0, 0\nmovlb high( y )\nmovf y + 2, 0, 1\n"
       "subwfb POSTINC0, 0, 0\nmovlb high( y )\nmovf y + 3, 0, 1\nsubwfb POSTINC0, 0, 0\nOC_LABEL: L1\n"},
      {"unsigned, program memory and banked", cmp(0, 3, rom, 0, 0, x, 0, 1),
       "movlb high( x )\nmovf x, 0, 1\ntblrdpostinc\nsubwf TABLAT, 0, 0\nmovlb high( x )\n"
       "movf x + 1, 0, 1\ntblrdpostinc\nsubwfb TABLAT, 0, 0\nmovlb high( x )\nmovf x + 2, 0, 1\n"
       "tblrdpostinc\nsubwfb TABLAT, 0, 0\nOC_LABEL: L1\n"},
      {"unsigned, FSR0", cmp(0, 4, a, 0, 0, INDF0sym, 0, 0),
       "movf POSTINC0, 0, 0\nsubwf a, 0, 0\nmovf POSTINC0, 0, 0\nsubwfb a + 1, 0, 0\n"
       "movf POSTINC0, 0, 0\nsubwfb a + 2, 0, 0\nmovf POSTINC0, 0, 0\nsubwfb a + 3, 0, 0\nOC_LABEL: L1\n"},
      {"signed x < -2, banked", lt(1, 3, x, 1, -2),
       "movlb high( x )\nmovf x + 2, 0, 1\nxorlw 255\nOC_BTFBC WREG+0, 7, 0 --> 3\nbsf STATUS, 0, 0\n"
       "OC_BRANCH L1\nmovlw 254\nmovlb high( x )\nsubwf x, 0, 1\nmovlw 255\nmovlb high( x )\n"
       "subwfb x + 1, 0, 1\nmovlw 255\nmovlb high( x )\nsubwfb x + 2, 0, 1\nOC_LABEL: L1\n"},
      {"signed through FSR0 < 5", lt(1, 4, INDF0sym, 0, 5),
       "movlw 3\nmovf PLUSW0, 0, 0\nxorlw 0\nOC_BTFBC WREG+0, 7, 0 --> 3\nbcf STATUS, 0, 0\n"
       "OC_BRANCH L1\nmovlw 5\nsubwf POSTINC0, 0, 0\nmovlw 0\nsubwfb POSTINC0, 0, 0\nmovlw 0\n"
       "subwfb POSTINC0, 0, 0\nmovlw 0\nsubwfb POSTINC0, 0, 0\nOC_LABEL: L1\n"},
      {"signed 24-bit: the sign of 0x800000 is bit 23", lt(1, 3, a, 0, 0x800000),
       "movf a + 2, 0, 0\nxorlw 128\nOC_BTFBC WREG+0, 7, 0 --> 3\nbsf STATUS, 0, 0\nOC_BRANCH L1\n"
       "movlw 0\nsubwf a, 0, 0\nmovlw 0\nsubwfb a + 1, 0, 0\nmovlw 128\nsubwfb a + 2, 0, 0\n"
       "OC_LABEL: L1\n"},
      {"unsigned, program memory", lt(0, 3, rom, 0, 0x102),
       "movlw 2\ntblrdpostinc\nsubwf TABLAT, 0, 0\nmovlw 1\ntblrdpostinc\nsubwfb TABLAT, 0, 0\nmovlw 0\n"
       "tblrdpostinc\nsubwfb TABLAT, 0, 0\nOC_LABEL: L1\n"},
      {"signed 1 < x, banked", gt(1, 4, x, 1, 1),
       "movlw 0\nmovlb high( x )\nxorwf x + 3, 0, 1\nOC_BTFBC WREG+0, 7, 0 --> 3\nrlcf x + 3, 0, 1\n"
       "OC_BRANCH L1\nmovlw 1\nbsf STATUS, 0, 0\nmovlb high( x )\nsubfwb x, 0, 1\nmovlw 0\n"
       "movlb high( x )\nsubfwb x + 1, 0, 1\nmovlw 0\nmovlb high( x )\nsubfwb x + 2, 0, 1\nmovlw 0\n"
       "movlb high( x )\nsubfwb x + 3, 0, 1\nOC_LABEL: L1\n"},
      {"signed, through FSR0", gt(1, 3, INDF0sym, 0, -1),
       "movlw 2\nmovff PLUSW0\nword2 PRODL\nmovlw 255\nxorwf PRODL, 0, 0\nOC_BTFBC WREG+0, 7, 0 --> 3\n"
       "rlcf PRODL, 0, 0\nOC_BRANCH L1\nmovlw 255\nbsf STATUS, 0, 0\nsubfwb POSTINC0, 0, 0\nmovlw 255\n"
       "subfwb POSTINC0, 0, 0\nmovlw 255\nsubfwb POSTINC0, 0, 0\nOC_LABEL: L1\n"},
      {"unsigned, program memory", gt(0, 3, rom, 0, 0x10203),
       "movlw 3\nbsf STATUS, 0, 0\ntblrdpostinc\nsubfwb TABLAT, 0, 0\nmovlw 2\ntblrdpostinc\n"
       "subfwb TABLAT, 0, 0\nmovlw 1\ntblrdpostinc\nsubfwb TABLAT, 0, 0\nOC_LABEL: L1\n"},
      {"unsigned, banked", gt(0, 3, x, 1, 0x10203),
       "movlw 3\nbsf STATUS, 0, 0\nmovlb high( x )\nsubfwb x, 0, 1\nmovlw 2\nmovlb high( x )\n"
       "subfwb x + 1, 0, 1\nmovlw 1\nmovlb high( x )\nsubfwb x + 2, 0, 1\nOC_LABEL: L1\n"},
  });
}

// Equality is reported in the zero flag at L1: set if all the bytes matched, clear if a branch
// left early. A pointer operand is stepped with each byte read, so after an early exit FSR0 or the
// table pointer stands just past the byte that differed and not at a fixed place.
TEST_F(MathLib, LongEquality) {
  // Comparing with a constant drops work where the byte allows it. For 0x00120000 the zero bytes
  // need just a movf, which sets the zero flag itself, and the byte 0x12 is compared by loading 18
  // and using xorwf. The last byte has no branch, since the label follows directly. With one
  // banked operand a single movlb serves all its bytes.
  check_labelled({
      {"24-bit variables: a BNZ after every byte", [&] { return ovzkEqual(3, a, 0, 0, b, 0, 0, kLine, kFile); },
       "movf a, 0, 0\nxorwf b, 0, 0\nOC_BNZ L1\nmovf a + 1, 0, 0\nxorwf b + 1, 0, 0\nOC_BNZ L1\n"
       "movf a + 2, 0, 0\nxorwf b + 2, 0, 0\nOC_BNZ L1\nOC_LABEL: L1\n"},
      {"banked: a selection before every access", [&] { return ovzkEqual(3, x, 0, 1, a, 0, 0, kLine, kFile); },
       "movlb high( x )\nmovf x, 0, 1\nxorwf a, 0, 0\nOC_BNZ L1\nmovlb high( x )\nmovf x + 1, 0, 1\n"
       "xorwf a + 1, 0, 0\nOC_BNZ L1\nmovlb high( x )\nmovf x + 2, 0, 1\nxorwf a + 2, 0, 0\nOC_BNZ L1\n"
       "OC_LABEL: L1\n"},
      {"FSR0 with program memory", [&] { return ovzkEqual(4, INDF0sym, 0, 0, rom, 0, 0, kLine, kFile); },
       "movf POSTINC0, 0, 0\ntblrdpostinc\nxorwf TABLAT, 0, 0\nOC_BNZ L1\nmovf POSTINC0, 0, 0\n"
       "tblrdpostinc\nxorwf TABLAT, 0, 0\nOC_BNZ L1\nmovf POSTINC0, 0, 0\ntblrdpostinc\n"
       "xorwf TABLAT, 0, 0\nOC_BNZ L1\nmovf POSTINC0, 0, 0\ntblrdpostinc\nxorwf TABLAT, 0, 0\n"
       "OC_BNZ L1\nOC_LABEL: L1\n"},
      {"the integer 0x00120000", [&] { return ovzkEqual_Gconst(4, a, 0, 0, INT_CONST, 0x00120000, 0, kLine, kFile); },
       "movf a, 0, 0\nOC_BNZ L1\nmovf a + 1, 0, 0\nOC_BNZ L1\nmovlw 18\nxorwf a + 2, 0, 0\nOC_BNZ L1\n"
       "movf a + 3, 0, 0\nOC_LABEL: L1\n"},
      {"banked: one selection", [&] { return ovzkEqual_Gconst(3, x, 0, 1, INT_CONST, 0x1FF, 0, kLine, kFile); },
       "setf WREG, 0\nmovlb high( x )\nxorwf x, 0, 1\nOC_BNZ L1\nmovlw 1\nxorwf x + 1, 0, 1\nOC_BNZ L1\n"
       "movf x + 2, 0, 1\nOC_LABEL: L1\n"},
  });
}

// The signed forms begin with the top byte and then go back to the low one, while the program
// memory rows above read upwards from the low byte and are all unsigned. Signed operands there
// must be brought into RAM or the math registers first. Each of the three comparison entry points
// has to refuse them on its own.
TEST_F(MathLib, SignedComparisonInProgramMemoryIsAnInternalError) {
  // EXPECT_DEATH runs the statement in a child process and matches its error output against
  // kDeath, so the test goes on to the next entry point after each failure.
  EXPECT_DEATH(ovzkCompareLong(1, 4, rom, 0, 0, a, 0, 0, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkCompareLong_Iconst1(1, 3, rom, 0, 0, 1, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkCompareLong_Iconst2(1, 3, rom, 0, 0, 1, kLine, kFile), kDeath);
}

// Complements the symbol test above, where looking up "__addFP" finds nothing in this form. A call
// to it has no routine to refer to, so emitting one must stop the program instead of producing
// code.
TEST_F(MathLib, AStackRoutineIsAnInternalError) {
  // Shared actions that still name one fail loudly here.
  EXPECT_DEATH(ovzkCallKorlixvzk(__addFPsym, kLine, kFile), kDeath);
}

}  // namespace
