// Two-byte emit routines: the instruction sequences for each location kind and constant form.
#include <gtest/gtest.h>

#include "codegen/genvzk-16.h"
#include "genvzk_width_util.h"
#include "translate/pcodell.h"

namespace {

using namespace gen_test;

// Compares the instruction listings returned by the two-byte emit routines with expected text, for
// operands in banked and access RAM, behind FSR0, in program memory, and in W, PROD or a frame
// slot. Each test wraps a routine in lambdas that copy its operands and put off the call, so a
// table row holds a ready call and its listing. Straight sequences go to check_cases. Loops go to
// check_loops, which also checks where branches land, and the equality rows have a loop of their
// own because they end in a generated label. The fixture declares fresh variables before each
// test.
class Gen16 : public WidthTest {
 protected:
  // The last operand in the listings is the access bit, which follows the symbol and not the
  // banked argument: the row "and 255, two bytes" passes 0 for x and still expects movwf x, 1,
  // only without a movlb before it. For a the bit is 0 and no bank is selected.
  sym_t *x = nullptr, *y = nullptr, *a = nullptr;
  // Operand for the byte at the table pointer: routines given it work on TABLAT between tblrd and
  // tblwt. It is the address of an object, so it can be taken here, before SetUp runs.
  sym_t *const rom = &TBLPTRDEREFsym;

  void SetUp() override {
    // Must come first: variable() copies char_type and declares a symbol, and both the type and
    // the symbol table are prepared by the base set-up.
    WidthTest::SetUp();
    x = variable("x", 2);  // banked
    y = variable("y", 2);
    a = near_variable("a", 2);
  }
};

// A loop: its listing, then where its literal branches land.
struct LoopCase {
  const char *what;
  std::function<ocode_t *()> emit;
  const char *expected;
  // Pairs of a branch's index in the list and the index it lands on, counted from 0. The target is
  // the index plus the branch's operand: OC_BZ 7 at 3 gives 10 and OC_BNZ -4 at 9 gives 5. A
  // target equal to the list's length means just past the last record.
  std::vector<std::pair<int, int>> targets;
};

// Runs emit twice, once for the listing and once for the branch targets, so a routine must give
// the same list on each call.
void check_loops(const std::vector<LoopCase> &cases) {
  for (const LoopCase &c : cases) {
    SCOPED_TRACE(c.what);
    check_cases({{c.what, c.emit, c.expected}});
    // The listing shows only a distance. This check ties it to a record, so adding an instruction
    // inside a loop means changing both the text and the pair.
    EXPECT_EQ(branch_targets(c.emit()), c.targets);
  }
}

TEST_F(Gen16, CombineWithALiteral) {
  // A null destination leaves the result in W, which is why those rows use one byte. Both offsets
  // are fixed at 0, and the second byte is reached as + 1.
  auto lit = [&](int cop, int n, sym_t *d, int dbanked, int k, sym_t *s, int sbanked) {
    return [=] { return ovzkopLiteral16(cop, n, d, 0, dbanked, k, s, 0, sbanked, kLine, kFile); };
  };
  // Bytes go low first: 0x1234 gives 52, then 18. An addition takes addwf and then addwfc, and the
  // movlw, movlb and movwf between them leave the carry alone. AND with 255 keeps a byte, so it
  // becomes a plain movf; the high byte of that constant is 0 and is still combined.
  check_cases({
      {"and 255 into W", lit(B_AND, 1, nullptr, 0, 255, y, 1), "movlb high( y )\nmovf y, 0, 1\n"},
      {"add into W", lit(B_ADD, 1, nullptr, 0, 0x34, a, 0), "movlw 52\naddwf a, 0, 0\n"},
      {"two banked bytes", lit(B_XOR, 2, x, 1, 0x1234, y, 1),
       "movlw 52\nmovlb high( y )\nxorwf y, 0, 1\nmovlb high( x )\nmovwf x, 1\n"
       "movlw 18\nmovlb high( y )\nxorwf y + 1, 0, 1\nmovlb high( x + 1 )\nmovwf x + 1, 1\n"},
      {"in place", lit(B_ADD, 2, a, 0, 0x0102, a, 0), "movlw 2\naddwf a, 1, 0\nmovlw 1\naddwfc a + 1, 1, 0\n"},
      {"and 255, two bytes", lit(B_AND, 2, x, 0, 255, a, 0),
       "movf a, 0, 0\nmovwf x, 1\nmovlw 0\nandwf a + 1, 0, 0\nmovwf x + 1, 1\n"},
      {"and 255 in place", lit(B_AND, 1, a, 0, 255, a, 0), "movf a, 0, 0\n"},
  });
  // The constant is a number or a symbol, as the type argument says; goff is added to the symbol,
  // so y with 1 gives y + 1 and high( y + 1 ).
  auto gconst = [&](int cop, int n, sym_t *d, int dbanked, int type, ovzk_cvalue_t v, int goff, sym_t *s) {
    return [=] { return ovzkopGconst16(cop, n, d, 0, dbanked, type, v, goff, s, 0, 0, kLine, kFile); };
  };
  // A zero byte under OR is only copied, so 0x1200 needs iorwf for its high byte 18 alone. AND
  // with 0xFF keeps its movlw and andwf here, unlike in the literal routine above.
  check_cases({
      {"ior with a zero low byte", gconst(B_OR, 2, x, 1, INT_CONST, 0x1200, 0, a),
       "movf a, 0, 0\nmovlb high( x )\nmovwf x, 1\nmovlw 18\niorwf a + 1, 0, 0\nmovlb high( x + 1 )\nmovwf x + 1, 1\n"},
      {"address in place", gconst(B_ADD, 2, a, 0, RELOC_CONST, y, 1, a),
       "movlw y + 1\naddwf a, 1, 0\nmovlw high( y + 1 )\naddwfc a + 1, 1, 0\n"},
      {"no and shortcut", gconst(B_AND, 1, nullptr, 0, INT_CONST, 0xFF, 0, a), "movlw 255\nandwf a, 0, 0\n"},
  });
}

TEST_F(Gen16, CombineTwoSources) {
  // The first source is loaded into W, the second is combined with it and the result is stored,
  // one byte at a time. Each operand has its own offset and bank flag.
  auto f16 = [&](int cop, int n, sym_t *d, int db, sym_t *s1, int o1, int b1, sym_t *s2, int o2, int b2) {
    return [=] { return ovzkopF16(cop, n, d, 0, db, s1, o1, b1, s2, o2, b2, kLine, kFile); };
  };
  // A frame slot is read through PLUSW2 with its offset in W, so offset 4 becomes movlw 4, then
  // movlw 5. When FSR0 is the destination, the low result waits in INDF1 until the high byte is
  // done: writing FSR0L earlier would move the pointer the source is read through. POSTDEC1 steps
  // by itself, so both bytes are stored under the same name.
  check_cases({
      {"banked bytes", f16(B_ADD, 2, x, 1, y, 0, 1, a, 0, 0),
       "movlb high( y )\nmovf y, 0, 1\naddwf a, 0, 0\nmovlb high( x )\nmovwf x, 1\n"
       "movlb high( y + 1 )\nmovf y + 1, 0, 1\naddwfc a + 1, 0, 0\nmovlb high( x + 1 )\nmovwf x + 1, 1\n"},
      {"slot and banked second source", f16(B_AND, 2, a, 0, INDF2sym, 4, 0, y, 0, 1),
       "movlw 4\nmovf PLUSW2, 0, 0\nmovlb high( y )\nandwf y, 0, 1\nmovwf a, 0\n"
       "movlw 5\nmovf PLUSW2, 0, 0\nmovlb high( y )\nandwf y + 1, 0, 1\nmovwf a + 1, 0\n"},
      {"one byte into W", f16(B_XOR, 1, nullptr, 0, a, 0, 0, a, 1, 0), "movf a, 0, 0\nxorwf a + 1, 0, 0\n"},
      {"FSR0 changes last", f16(B_ADD, 2, FSR0Lsym, 0, POSTINC0sym, 0, 0, a, 0, 0),
       "movf POSTINC0, 0, 0\naddwf a, 0, 0\nmovwf INDF1, 0\nmovf POSTINC0 + 1, 0, 0\naddwfc a + 1, 0, 0\n"
       "movwf FSR0L + 1, 0\nmovff INDF1\nword2 FSR0L\n"},
      {"pushed through POSTDEC1", f16(B_OR, 2, POSTDEC1sym, 0, a, 0, 0, POSTINC0sym, 0, 0),
       "movf a, 0, 0\niorwf POSTINC0, 0, 0\nmovwf POSTDEC1, 0\nmovf a + 1, 0, 0\niorwf POSTINC0, 0, 0\n"
       "movwf POSTDEC1, 0\n"},
  });
}

TEST_F(Gen16, Product) {
  auto mul = [&](sym_t *d, int doff, int dbanked, sym_t *s1, int o1, sym_t *s2, int o2) {
    return [=] { return ovzkMul16(d, doff, dbanked, s1, o1, s2, o2, kLine, kFile); };
  };
  // Only 16 bits are kept: the low bytes' product, plus the low byte of each cross product added
  // to the high byte. For 0x0102 times 0x0304 that is 8, with 4 + 6 above it, giving 0x0A08. If
  // the destination is also a source, the cross products come first and its low byte is
  // overwritten last. Each mulwf overwrites PROD, so a result meant for PROD is built through FSR1
  // and read back high byte first, which leaves FSR1 where it began.
  check_cases({
      {"into a third location", mul(x, 0, 1, y, 0, a, 0),
       "movff a\nword2 WREG\nmulwf y, 1\nmovff PRODL\nword2 x\nmovff PRODL + 1\nword2 x + 1\nmulwf y + 1, 1\n"
       "movf PRODL, 0, 0\nmovlb high( x + 1 )\naddwf x + 1, 1, 1\nmovff a + 1\nword2 WREG\nmovlb high( y )\n"
       "mulwf y, 1\nmovf PRODL, 0, 0\nmovlb high( x + 1 )\naddwf x + 1, 1, 1\n"},
      {"into the second source", mul(a, 0, 0, y, 0, a, 0),
       "movff a + 1\nword2 WREG\nmulwf y, 1\nmovff PRODL\nword2 a + 1\nmovff a\nword2 WREG\nmulwf y + 1, 1\n"
       "movf PRODL, 0, 0\naddwf a + 1, 1, 0\nmovff a\nword2 WREG\nmulwf y, 1\nmovff PRODL\nword2 a\n"
       "movf PRODL + 1, 0, 0\naddwf a + 1, 1, 0\n"},
      {"into the first source", mul(x, 0, 1, x, 0, a, 0),
       "movff a\nword2 WREG\nmulwf x + 1, 1\nmovff PRODL\nword2 x + 1\nmovff a + 1\nword2 WREG\nmulwf x, 1\n"
       "movf PRODL, 0, 0\naddwf x + 1, 1, 1\nmovff a\nword2 WREG\nmulwf x, 1\nmovff PRODL\nword2 x\n"
       "movf PRODL + 1, 0, 0\naddwf x + 1, 1, 1\n"},
      // 0x0102 squared is 0x0404: the high byte is read before it is overwritten.
      {"a square into its own operand", mul(x, 0, 1, x, 0, x, 0),
       "movff x + 1\nword2 WREG\nmulwf x, 1\nmovf PRODL, 0, 0\naddwf PRODL, 0, 0\nmovlb high( x + 1 )\n"
       "movwf x + 1, 1\nmovff x\nword2 WREG\nmovlb high( x )\nmulwf x, 1\nmovff PRODL\nword2 x\n"
       "movf PRODL + 1, 0, 0\nmovlb high( x + 1 )\naddwf x + 1, 1, 1\n"},
      {"into PROD", mul(PRODLsym, 0, 0, y, 0, a, 0),
       "movff a\nword2 WREG\nmulwf y, 1\nmovff PRODL\nword2 POSTINC1\nmovff PRODL + 1\nword2 INDF1\n"
       "mulwf y + 1, 1\nmovf PRODL, 0, 0\naddwf INDF1, 1, 0\nmovff a + 1\nword2 WREG\nmulwf y, 1\n"
       "movf PRODL, 0, 0\naddwf INDF1, 1, 0\nmovff POSTDEC1\nword2 PRODL + 1\nmovff INDF1\nword2 PRODL\n"},
  });
}

TEST_F(Gen16, CompoundAssignmentFromALocation) {
  auto cop16 = [&](int cop, sym_t *d, int doff, int dbanked, sym_t *s, int soff, int sbanked) {
    return [=] { return ovzkcop16A(cop, d, doff, dbanked, s, soff, sbanked, kLine, kFile); };
  };
  // Subtraction has its own routine. subwf takes W from the register, so the source is loaded into
  // W and the destination stays the minuend; the high byte uses subwfb to take in the borrow.
  auto sub16 = [&](sym_t *d, int doff, int dbanked, sym_t *s, int soff, int sbanked) {
    return [=] { return ovzkSUB16A(d, doff, dbanked, s, soff, sbanked, kLine, kFile); };
  };
  // A destination behind a pointer is stepped up after its low byte and back after its high byte,
  // so FSR0 or the table pointer ends where it began. A source is stepped up after both bytes and
  // leaves the pointer two further on. Between two banked variables the bank is selected again for
  // each access.
  check_cases({
      {"into FSR0", cop16(B_ADD, INDF0sym, 0, 0, y, 0, 1),
       "movlb high( y )\nmovf y, 0, 1\naddwf POSTINC0, 1, 0\nmovf y + 1, 0, 1\naddwfc POSTDEC0, 1, 0\n"},
      {"into program memory", cop16(B_OR, rom, 0, 0, a, 0, 0),
       "movf a, 0, 0\ntblrd\niorwf TABLAT, 1, 0\ntblwtpostinc\nmovf a + 1, 0, 0\ntblrd\niorwf TABLAT, 1, 0\n"
       "tblwtpostdec\n"},
      {"banked into banked", cop16(B_XOR, x, 0, 1, y, 0, 1),
       "movlb high( y )\nmovf y, 0, 1\nmovlb high( x )\nxorwf x, 1, 1\nmovlb high( y )\nmovf y + 1, 0, 1\n"
       "movlb high( x )\nxorwf x + 1, 1, 1\n"},
      {"subtract FSR0", sub16(x, 0, 1, INDF0sym, 0, 0),
       "movf POSTINC0, 0, 0\nmovlb high( x )\nsubwf x, 1, 1\nmovf POSTINC0, 0, 0\nmovlb high( x )\n"
       "subwfb x + 1, 1, 1\n"},
      {"subtract program memory", sub16(a, 0, 0, rom, 0, 0),
       "tblrdpostinc\nmovf TABLAT, 0, 0\nsubwf a, 1, 0\ntblrdpostinc\nmovf TABLAT, 0, 0\nsubwfb a + 1, 1, 0\n"},
  });
}

TEST_F(Gen16, CompoundAssignmentWithAConstant) {
  // The constant is a plain int of which two bytes count, so -1 acts as 0xFFFF and gives 255
  // twice.
  auto cop16 = [&](int cop, sym_t *d, int dbanked, int c) {
    return [=] { return ovzkcop16A_Iconst(cop, d, 0, dbanked, c, kLine, kFile); };
  };
  auto sub16 = [&](sym_t *d, int dbanked, int c) {
    return [=] { return ovzkSUB16A_Iconst(d, 0, dbanked, c, kLine, kFile); };
  };
  // Each byte takes the shortest form for its value: nothing if it changes nothing, incf for 1,
  // setf, clrf or comf for a whole byte, and bsf, bcf or btg for a single bit. In 0xFF80 under OR,
  // the low byte becomes bsf 7 and the high byte setf. An unchanged byte behind a pointer still
  // needs a read to step the pointer. A low byte of 0 cannot carry or borrow, so the high byte
  // then uses incf, decf, addwf or subwf without carry.
  check_cases({
      {"add 0", cop16(B_ADD, x, 1, 0), ""},
      {"ior 0", cop16(B_OR, x, 1, 0), ""},
      {"xor 0", cop16(B_XOR, INDF0sym, 0, 0), ""},
      {"and 0xFFFF", cop16(B_AND, rom, 0, 0xFFFF), ""},
      {"add 0x100 to data", cop16(B_ADD, x, 1, 0x100), "movlb high( x )\nincf x + 1, 1, 1\n"},
      {"add 0x100 through FSR0", cop16(B_ADD, INDF0sym, 0, 0x100), "movf POSTINC0, 1, 0\nincf POSTDEC0, 1, 0\n"},
      {"add 1", cop16(B_ADD, a, 0, 1), "incf a, 1, 0\nmovlw 0\naddwfc a + 1, 1, 0\n"},
      {"and 0xFF00", cop16(B_AND, a, 0, 0xFF00), "clrf a, 0\n"},
      {"add in program memory", cop16(B_ADD, rom, 0, 0x1234),
       "movlw 52\ntblrd\naddwf TABLAT, 1, 0\ntblwtpostinc\nmovlw 18\ntblrd\naddwfc TABLAT, 1, 0\ntblwtpostdec\n"},
      {"bit and set in program memory", cop16(B_OR, rom, 0, 0xFF80),
       "tblrd\nbsf TABLAT, 7, 0\ntblwtpostinc\nsetf TABLAT, 0\ntblwtpostdec\n"},
      {"complement the low byte in program memory", cop16(B_XOR, rom, 0, 0x00FF),
       "tblrd\ncomf TABLAT, 1, 0\ntblwtpostinc\ntblrdpostdec\n"},
      {"clear a high bit", cop16(B_AND, x, 1, 0x7FFF), "movlb high( x )\nbcf x + 1, 7, 1\n"},
      {"ior banked", cop16(B_OR, x, 1, 0x1203),
       "movlw 3\nmovlb high( x )\niorwf x, 1, 1\nmovlw 18\nmovlb high( x )\niorwf x + 1, 1, 1\n"},
      {"add -1 has no DECF", cop16(B_ADD, INDF0sym, 0, -1),
       "movlw 255\naddwf POSTINC0, 1, 0\nmovlw 255\naddwfc POSTDEC0, 1, 0\n"},
      {"toggle through FSR0", cop16(B_XOR, INDF0sym, 0, 0x100), "movf POSTINC0, 1, 0\nbtg POSTDEC0, 0, 0\n"},
      {"and then clear in program memory", cop16(B_AND, rom, 0, 0x00F0),
       "movlw 240\ntblrd\nandwf TABLAT, 1, 0\ntblwtpostinc\nclrf TABLAT, 0\ntblwtpostdec\n"},
      {"subtract 0", sub16(x, 1, 0), ""},
      {"subtract 1", sub16(a, 0, 1), "decf a, 1, 0\nmovlw 0\nsubwfb a + 1, 1, 0\n"},
      {"subtract 0x200 through FSR0", sub16(INDF0sym, 0, 0x200), "movf POSTINC0, 1, 0\nmovlw 2\nsubwf POSTDEC0, 1, 0\n"},
      {"subtract 0x100 in program memory", sub16(rom, 0, 0x100), "tblrdpostinc\ntblrd\ndecf TABLAT, 1, 0\ntblwtpostdec\n"},
      {"subtract banked", sub16(x, 1, 0x1234),
       "movlw 52\nmovlb high( x )\nsubwf x, 1, 1\nmovlw 18\nmovlb high( x )\nsubwfb x + 1, 1, 1\n"},
  });
}

TEST_F(Gen16, ProductWithAConstant) {
  auto mul = [&](sym_t *d, int dbanked, int c) {
    return [=] { return ovzkMUL16A_Iconst(d, 0, dbanked, c, kLine, kFile); };
  };
  // A shift by one, written as the general loop with a count of 1. Carry is cleared first so that
  // a 0 enters at the bottom, and bit 7 of the low byte passes through carry into the high byte.
  const std::string shl1 = "movlw 1\nbcf STATUS, 0, 0\nrlcf a, 1, 0\nrlcf a + 1, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n";
  // Complements the high byte and adds the carry of negf, which is set only when the low byte was
  // 0. For 0x0100 the low byte stays 0 and the high byte goes from 0xFE to 0xFF, giving 0xFF00.
  const std::string negate = "negf a, 0\ncomf a + 1, 1, 0\nmovlw 0\naddwfc a + 1, 1, 0\n";
  // The scratch pair: FSR0L:FSR0H, or where there is a math library its A register.
  auto in_scratch = [](std::string text) {
    // Ends because AARGB1 does not contain FSR0L, so each pass removes one occurrence. With
    // VRC_NONEXTENDED zero the loop never starts and the text stays as written. A following + 1 is
    // kept.
    for (size_t p; VRC_NONEXTENDED && (p = text.find("FSR0L")) != std::string::npos;) text.replace(p, 5, "AARGB1");
    return text;
  };
  // Special constants avoid the general product: 0 clears, a power of two shifts, 256 moves a
  // byte, 0x101 adds the low byte to the high one, and 0xFFFE negates and then shifts. Otherwise
  // the high byte is built first, since the low byte is still needed: 0x0102 times 0x305 gives 5 +
  // 6 = 11 above and 10 below, so 0x0B0A. For program memory and PROD the general form works on a
  // copy in the scratch pair and writes it back; mulwf would overwrite PROD.
  check_cases({
      {"by 0", mul(x, 1, 0), "movlb high( x )\nclrf x, 1\nclrf x + 1, 1\n"},
      {"by 8", mul(a, 0, 8), "movlw 3\nbcf STATUS, 0, 0\nrlcf a, 1, 0\nrlcf a + 1, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {"by 256", mul(a, 0, 256), "movff a\nword2 a + 1\nclrf a, 0\n"},
      {"by 1", mul(a, 0, 1), ""},
      {"by -2", mul(a, 0, 0xFFFE), negate + shl1},
      {"by -1", mul(a, 0, -1), negate},
      {"by 0x101", mul(a, 0, 0x101), "movf a, 0, 0\naddwf a + 1, 1, 0\n"},
      {"low byte 0", mul(x, 1, 0x300), "movlb high( x )\nmovlw 3\nmulwf x, 1\nmovff PRODL\nword2 x + 1\nclrf x, 1\n"},
      {"low byte 0 through FSR0", mul(INDF0sym, 0, 0x300),
       "movlw 3\nmulwf POSTINC0, 0\nmovff PRODL\nword2 POSTDEC0\nclrf INDF0, 0\n"},
      {"low byte 1", mul(a, 0, 0x501), "movlw 5\nmulwf a, 0\nmovf PRODL, 0, 0\naddwf a + 1, 1, 0\n"},
      {"both bytes", mul(a, 0, 0x305),
       "movlw 5\nmulwf a + 1, 0\nmovff PRODL\nword2 a + 1\nmovlw 3\nmulwf a, 0\nmovf PRODL, 0, 0\naddwf a + 1, 1, 0\n"
       "movlw 5\nmulwf a, 0\nmovff PRODL\nword2 a\nmovf PRODL + 1, 0, 0\naddwf a + 1, 1, 0\n"},
      {"high byte 1 through FSR0", mul(INDF0sym, 0, 0x105),
       "movlw 5\nmulwf PREINC0, 0\nmovff PRODL\nword2 POSTDEC0\nmovf POSTINC0, 0, 0\naddwf POSTDEC0, 1, 0\n"
       "movlw 5\nmulwf INDF0, 0\nmovff PRODL\nword2 POSTINC0\nmovf PRODL + 1, 0, 0\naddwf POSTDEC0, 1, 0\n"},
      {"high byte 0, banked", mul(x, 1, 5),
       "movlb high( x )\nmovlw 5\nmulwf x + 1, 1\nmovff PRODL\nword2 x + 1\nmovlw 5\nmulwf x, 1\nmovff PRODL\n"
       "word2 x\nmovf PRODL + 1, 0, 0\naddwf x + 1, 1, 1\n"},
      {"program memory, low byte 0", mul(rom, 0, 0x300),
       "tblrdpostinc\nmovlw 3\nmulwf TABLAT, 0\nmovff PRODL\nword2 TABLAT\ntblwtpostdec\nclrf TABLAT, 0\ntblwt\n"},
      {"program memory by 0x101", mul(rom, 0, 0x101),
       "tblrdpostinc\nmovf TABLAT, 0, 0\ntblrd\naddwf TABLAT, 1, 0\ntblwtpostdec\n"},
      {"program memory, low byte 1", mul(rom, 0, 0x301),
       "tblrdpostinc\nmovlw 3\nmulwf TABLAT, 0\nmovf PRODL, 0, 0\ntblrd\naddwf TABLAT, 1, 0\ntblwtpostdec\n"},
      {"program memory through FSR0L", mul(rom, 0, 5),
       in_scratch("tblrdpostinc\nmovff TABLAT\nword2 FSR0L\ntblrdpostdec\nmovff TABLAT\nword2 FSR0L + 1\n"
       "movlw 5\nmulwf FSR0L + 1, 0\nmovff PRODL\nword2 FSR0L + 1\nmovlw 5\nmulwf FSR0L, 0\nmovff PRODL\n"
       "word2 FSR0L\nmovf PRODL + 1, 0, 0\naddwf FSR0L + 1, 1, 0\n"
       "movff FSR0L\nword2 TABLAT\ntblwtpostinc\nmovff FSR0L + 1\nword2 TABLAT\ntblwtpostdec\n")},
      {"PROD by 0x101 in place", mul(PRODLsym, 0, 0x101), "movf PRODL, 0, 0\naddwf PRODL + 1, 1, 0\n"},
      {"PROD through FSR0L", mul(PRODLsym, 0, 3),
       in_scratch("movff PRODL\nword2 FSR0L\nmovff PRODL + 1\nword2 FSR0L + 1\n"
       "movlw 3\nmulwf FSR0L + 1, 0\nmovff PRODL\nword2 FSR0L + 1\nmovlw 3\nmulwf FSR0L, 0\nmovff PRODL\n"
       "word2 FSR0L\nmovf PRODL + 1, 0, 0\naddwf FSR0L + 1, 1, 0\n"
       "movff FSR0L\nword2 PRODL\nmovff FSR0L + 1\nword2 PRODL + 1\n")},
  });
}

TEST_F(Gen16, LeftShifts) {
  // The last argument says that the count is known not to be 0, which drops the test and the OC_BZ
  // before the loop.
  auto shl_by = [&](sym_t *d, int doff, int dbanked, sym_t *c, int coff, int cbanked, int nonzero) {
    return [=] { return ovzkSHL16A(d, doff, dbanked, c, coff, cbanked, nonzero, kLine, kFile); };
  };
  // Without the zero test a count of 0 would be decremented to 255 and the loop would run 256
  // times. Carry is cleared inside the loop because each round's rotations and decf change it.
  // FSR0 and the table pointer go up and back within one round, so every round starts at the low
  // byte.
  check_loops({
      {"banked, count may be 0", shl_by(x, 0, 1, y, 0, 1, 0),
       "movlb high( y )\nmovf y, 0, 1\nmovf WREG, 0, 0\nOC_BZ 7\nmovlb high( x )\nbcf STATUS, 0, 0\nrlcf x, 1, 1\n"
       "rlcf x + 1, 1, 1\ndecf WREG, 1, 0\nOC_BNZ -4\n",
       {{3, 10}, {9, 5}}},
      {"access, count in W", shl_by(a, 0, 0, WREGsym, 0, 0, 0),
       "movf WREG, 0, 0\nOC_BZ 6\nbcf STATUS, 0, 0\nrlcf a, 1, 0\nrlcf a + 1, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n",
       {{1, 7}, {6, 2}}},
      {"FSR0, count in a slot", shl_by(INDF0sym, 0, 0, INDF2sym, 3, 0, 0),
       "movlw 3\nmovf PLUSW2, 0, 0\nmovf WREG, 0, 0\nOC_BZ 6\nbcf STATUS, 0, 0\nrlcf POSTINC0, 1, 0\n"
       "rlcf POSTDEC0, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n",
       {{3, 9}, {8, 4}}},
      {"program memory, count not 0", shl_by(rom, 0, 0, WREGsym, 0, 0, 1),
       "bcf STATUS, 0, 0\ntblrd\nrlcf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nrlcf TABLAT, 1, 0\ntblwtpostdec\n"
       "decf WREG, 1, 0\nOC_BNZ -8\n",
       {{8, 0}}},
      {"program memory", shl_by(rom, 0, 0, WREGsym, 0, 0, 0),
       "movf WREG, 0, 0\nOC_BZ 10\nbcf STATUS, 0, 0\ntblrd\nrlcf TABLAT, 1, 0\ntblwtpostinc\ntblrd\n"
       "rlcf TABLAT, 1, 0\ntblwtpostdec\ndecf WREG, 1, 0\nOC_BNZ -8\n",
       {{1, 11}, {10, 2}}},
      {"by 3: the loop keeps out the bank selection",
       [&] { return ovzkSHL16A_Iconst(x, 0, 1, 3, kLine, kFile); },
       "movlw 3\nmovlb high( x )\nbcf STATUS, 0, 0\nrlcf x, 1, 1\nrlcf x + 1, 1, 1\ndecf WREG, 1, 0\nOC_BNZ -4\n",
       {{6, 2}}},
  });
  auto shl = [&](sym_t *d, int dbanked, unsigned n) {
    return [=] { return ovzkSHL16A_Iconst(d, 0, dbanked, n, kLine, kFile); };
  };
  // Whole-byte shifts need no loop: by 8, 0x1234 becomes 0x3400 through one move and one clear.
  // Counts of 16 and more clear both bytes.
  check_cases({
      {"by 0", shl(x, 1, 0), ""},
      {"by 8", shl(x, 1, 8), "movff x\nword2 x + 1\nmovlb high( x )\nclrf x, 1\n"},
      {"by 8 through FSR0", shl(INDF0sym, 0, 8), "movf POSTINC0, 0, 0\nmovwf POSTDEC0, 0\nclrf INDF0, 0\n"},
      {"by 8 in program memory", shl(rom, 0, 8), "tblrdpostinc\ntblwtpostdec\nclrf TABLAT, 0\ntblwt\n"},
      {"by 16", shl(x, 1, 16), "movlb high( x )\nclrf x, 1\nclrf x + 1, 1\n"},
      {"by 20 through FSR0", shl(INDF0sym, 0, 20), "clrf POSTINC0, 0\nclrf POSTDEC0, 0\n"},
      {"by 16 in program memory", shl(rom, 0, 16), "clrf TABLAT, 0\ntblwtpostinc\nclrf TABLAT, 0\ntblwtpostdec\n"},
  });
}

TEST_F(Gen16, RightShifts) {
  // The first argument selects the signed form, in which the sign bit is shifted in instead of 0.
  auto shr = [&](int is_signed, sym_t *d, int dbanked, sym_t *c, int cbanked) {
    return [=] { return ovzkSHR16A(is_signed, d, 0, dbanked, c, 0, cbanked, kLine, kFile); };
  };
  // The count is masked with 15, and andlw sets the zero flag that OC_BZ tests; a movlb between
  // them does not disturb it. Rotation starts at the high byte. The signed form loads carry with
  // the sign by rlcf into W, so the count has to move to INDF1 first. One round on 0x8004 sets
  // carry, turns 0x80 into 0xC0 and 4 into 2, giving 0xC002. A constant count of 0 takes the same
  // path and skips the loop at run time.
  check_loops({
      {"banked", shr(0, x, 1, y, 1),
       "movlb high( y )\nmovf y, 0, 1\nandlw 15\nmovlb high( x )\nOC_BZ 6\nbcf STATUS, 0, 0\nrrcf x + 1, 1, 1\n"
       "rrcf x, 1, 1\ndecf WREG, 1, 0\nOC_BNZ -4\n",
       {{4, 10}, {9, 5}}},
      {"signed", shr(1, a, 0, WREGsym, 0),
       "andlw 15\nOC_BZ 7\nmovwf INDF1, 0\nrlcf a + 1, 0, 0\nrrcf a + 1, 1, 0\nrrcf a, 1, 0\ndecf INDF1, 1, 0\n"
       "OC_BNZ -4\n",
       {{1, 8}, {7, 3}}},
      {"FSR0", shr(0, INDF0sym, 0, WREGsym, 0),
       "andlw 15\nOC_BZ 7\nmovf PREINC0, 1, 0\nbcf STATUS, 0, 0\nrrcf POSTDEC0, 1, 0\nrrcf INDF0, 1, 0\n"
       "decf WREG, 1, 0\nOC_BNZ -5\n",
       {{1, 8}, {7, 2}}},
      {"FSR0, signed", shr(1, INDF0sym, 0, WREGsym, 0),
       "andlw 15\nOC_BZ 7\nmovwf INDF1, 0\nrlcf PREINC0, 0, 0\nrrcf POSTDEC0, 1, 0\nrrcf INDF0, 1, 0\n"
       "decf INDF1, 1, 0\nOC_BNZ -4\n",
       {{1, 8}, {7, 3}}},
      {"program memory", shr(0, rom, 0, WREGsym, 0),
       "andlw 15\nOC_BZ 10\nbcf STATUS, 0, 0\ntblrdpreinc\nrrcf TABLAT, 1, 0\ntblwtpostdec\ntblrd\n"
       "rrcf TABLAT, 1, 0\ntblwt\ndecf WREG, 1, 0\nOC_BNZ -8\n",
       {{1, 11}, {10, 2}}},
      {"program memory, signed", shr(1, rom, 0, WREGsym, 0),
       "andlw 15\nOC_BZ 11\nmovwf INDF1, 0\ntblrdpreinc\nrlcf TABLAT, 0, 0\nrrcf TABLAT, 1, 0\ntblwtpostdec\n"
       "tblrd\nrrcf TABLAT, 1, 0\ntblwt\ndecf INDF1, 1, 0\nOC_BNZ -8\n",
       {{1, 12}, {11, 3}}},
      {"by 0 still loops", [&] { return ovzkSHR16A_Iconst(0, a, 0, 0, 0, kLine, kFile); },
       "movlw 0\nandlw 15\nOC_BZ 6\nbcf STATUS, 0, 0\nrrcf a + 1, 1, 0\nrrcf a, 1, 0\ndecf WREG, 1, 0\n"
       "OC_BNZ -4\n",
       {{2, 8}, {7, 3}}},
  });
  // A constant 16 is handled apart from the loop, where the mask would turn it into 0 and leave
  // the value unchanged.
  check_cases({
      {"by 16", [&] { return ovzkSHR16A_Iconst(1, x, 0, 1, 16, kLine, kFile); },
       "movlb high( x )\nclrf x, 1\nclrf x + 1, 1\n"},
      {"by 16 through FSR0", [&] { return ovzkSHR16A_Iconst(0, INDF0sym, 0, 0, 16, kLine, kFile); },
       "clrf POSTINC0, 0\nclrf POSTDEC0, 0\n"},
  });
}

TEST_F(Gen16, MovesAndNegation) {
  // movff holds full addresses, so data moves need no bank selection. Moves through FSR0 or the
  // table pointer end on the low byte again, for a source as well as a destination. A constant's
  // bytes are chosen separately: 0x12FF gives setf and then 18. Negation touches the high byte
  // twice, so through FSR0 the complement uses INDF0 and only the final addwfc steps back.
  check_cases({
      {"onto itself", [&] { return ovzkMOV16(x, 1, x, 1, kLine, kFile); }, ""},
      {"data", [&] { return ovzkMOV16(x, 0, y, 0, kLine, kFile); }, "movff y\nword2 x\nmovff y + 1\nword2 x + 1\n"},
      {"into FSR0", [&] { return ovzkMOV16(INDF0sym, 0, a, 0, kLine, kFile); },
       "movff a\nword2 POSTINC0\nmovff a + 1\nword2 POSTDEC0\n"},
      {"into program memory", [&] { return ovzkMOV16(rom, 0, a, 0, kLine, kFile); },
       "movff a\nword2 TABLAT\ntblwtpostinc\nmovff a + 1\nword2 TABLAT\ntblwtpostdec\n"},
      {"from FSR0", [&] { return ovzkMOV16(x, 0, INDF0sym, 0, kLine, kFile); },
       "movff POSTINC0\nword2 x\nmovff POSTDEC0\nword2 x + 1\n"},
      {"from program memory", [&] { return ovzkMOV16(x, 0, rom, 0, kLine, kFile); },
       "tblrdpostinc\nmovff TABLAT\nword2 x\ntblrdpostdec\nmovff TABLAT\nword2 x + 1\n"},
      {"constant into data", [&] { return ovzkMOV16_Gconst(x, 0, 1, INT_CONST, 0x12FF, 0, kLine, kFile); },
       "movlb high( x )\nsetf x, 1\nmovlw 18\nmovwf x + 1, 1\n"},
      {"constant through FSR0", [&] { return ovzkMOV16_Gconst(INDF0sym, 0, 0, INT_CONST, 0x100, 0, kLine, kFile); },
       "clrf POSTINC0, 0\nmovlw 1\nmovwf POSTDEC0, 0\n"},
      {"address into program memory", [&] { return ovzkMOV16_Gconst(rom, 0, 0, RELOC_CONST, y, 1, kLine, kFile); },
       "movlw y + 1\nmovwf TABLAT, 0\ntblwtpostinc\nmovlw high( y + 1 )\nmovwf TABLAT, 0\ntblwtpostdec\n"},
      {"negate data", [&] { return ovzkNegate16(x, 0, 1, kLine, kFile); },
       "movlb high( x )\nnegf x, 1\ncomf x + 1, 1, 1\nmovlw 0\naddwfc x + 1, 1, 1\n"},
      {"negate through FSR0", [&] { return ovzkNegate16(INDF0sym, 0, 0, kLine, kFile); },
       "negf POSTINC0, 0\ncomf INDF0, 1, 0\nmovlw 0\naddwfc POSTDEC0, 1, 0\n"},
      {"negate in program memory", [&] { return ovzkNegate16(rom, 0, 0, kLine, kFile); },
       "tblrd\nnegf TABLAT, 0\ntblwtpostinc\ntblrd\ncomf TABLAT, 1, 0\nmovlw 0\naddwfc TABLAT, 1, 0\n"
       "tblwtpostdec\n"},
      {"complement of slot 0", [&] { return ovzkComplementStack16(0, x, 0, 1, kLine, kFile); },
       "comf POSTINC2, 0, 0\nmovwf x, 1\ncomf POSTDEC2, 0, 0\nmovwf x + 1, 1\n"},
      {"complement of slot 4 pushed", [&] { return ovzkComplementStack16(4, POSTDEC1sym, 0, 0, kLine, kFile); },
       "movlw 4\ncomf PLUSW2, 0, 0\nmovwf POSTDEC1, 0\nmovlw 5\ncomf PLUSW2, 0, 0\nmovwf POSTDEC1, 0\n"},
  });
}

TEST_F(Gen16, EqualityWithAConstant) {
  // Holds its expected text as a std::string and is checked by the loop below, since the name of
  // the closing label is known only after the routine has run.
  struct Row {
    const char *what;
    std::function<ocode_t *()> emit;
    std::string expected;  // L stands for the routine's own label
  };
  auto equal = [&](sym_t *d, int doff, int dbanked, int type, ovzk_cvalue_t v, int goff) {
    return [=] { return ovzkEqual16_Gconst(d, doff, dbanked, type, v, goff, kLine, kFile); };
  };
  // The zero flag at the label is the answer. A differing low byte jumps there with the flag
  // clear; otherwise the high byte decides. An integer byte of 0 needs only movf, while float
  // bytes are compared even when 0. Through FSR0 the pointer ends one byte on after an early exit
  // and two after a full comparison, so its position must not be relied on afterwards.
  const Row rows[] = {
      {"against 0", equal(x, 0, 0, INT_CONST, 0, 0),
       "movf x, 0, 1\nOC_BNZ L\nmovf x + 1, 0, 1\nOC_LABEL: L\n"},
      {"banked", equal(x, 0, 1, INT_CONST, 0x12FF, 0),
       "setf WREG, 0\nmovlb high( x )\nxorwf x, 0, 1\nOC_BNZ L\nmovlw 18\nxorwf x + 1, 0, 1\nOC_LABEL: L\n"},
      {"through FSR0", equal(INDF0sym, 0, 0, INT_CONST, 0x300, 0),
       "movf POSTINC0, 0, 0\nOC_BNZ L\nmovlw 3\nxorwf POSTINC0, 0, 0\nOC_LABEL: L\n"},
      {"address in program memory", equal(rom, 0, 0, RELOC_CONST, y, 0),
       "movlw y\ntblrdpostinc\nxorwf TABLAT, 0, 0\nOC_BNZ L\nmovlw high( y )\ntblrdpostinc\nxorwf TABLAT, 0, 0\n"
       "OC_LABEL: L\n"},
      {"float bytes always compared", equal(a, 0, 0, FLOAT_CONST, 0x3F800000, 0),
       "clrf WREG, 0\nxorwf a, 0, 0\nOC_BNZ L\nclrf WREG, 0\nxorwf a + 1, 0, 0\nOC_LABEL: L\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    ocode_t *list = r.emit();
    const std::vector<const ocode_t *> v = records(list);
    // Checked before the label's symbol is read, because that field has meaning only for an
    // OC_LABEL record.
    ASSERT_EQ(v.back()->type, OC_LABEL);
    sym_t *label = v.back()->data.label.sym;
    ASSERT_NE(label, nullptr);
    for (const ocode_t *oc : v)
      if (oc->type == OC_BNZ) {
        // Compares symbols, not names, so a branch to another label fails even if its text looked
        // the same.
        EXPECT_EQ(oc->data.branch.data.sym, label);
      }
    std::string text = listing(list);
    const std::string name = label->name;
    // Replaces every occurrence, in the branch as well as the label, so one expected text fits
    // whatever name was generated.
    for (size_t p; (p = text.find(name)) != std::string::npos;) text.replace(p, name.size(), "L");
    EXPECT_EQ(text, r.expected);
    free_list(list);
  }
}

TEST_F(Gen16, PointerSteps) {
  auto ram = [](int c) { return [=] { return ovzkBumpRamPointer(c, kLine, kFile); }; };
  auto near_rom = [](int c) { return [=] { return ovzkBumpNearRomPointer(c, kLine, kFile); }; };
  // A step of 1 reads a byte through POSTINC0 and writes it back just for the increment, so it
  // touches the memory pointed at; the program pointer is incremented directly. Larger steps add
  // byte by byte with carry: 0x0200 plus 0xFFFF gives 0xFF below without a carry and 2 + 255 = 1
  // above, so 0x01FF. With a low byte of 0 only the high half changes.
  check_cases({
      {"by 0", ram(0), ""},
      {"by 1", ram(1), "movf POSTINC0, 1, 0\n"},
      {"low byte 1", ram(0x501), "incf FSR0L, 1, 0\nmovlw 5\naddwfc FSR0L + 1, 1, 0\n"},
      {"both bytes", ram(0x234), "movlw 52\naddwf FSR0L, 1, 0\nmovlw 2\naddwfc FSR0L + 1, 1, 0\n"},
      {"by 0x100", ram(0x100), "incf FSR0L + 1, 1, 0\n"},
      {"by 0x300", ram(0x300), "movlw 3\naddwf FSR0L + 1, 1, 0\n"},
      {"by -1", ram(0xFFFF), "movlw 255\naddwf FSR0L, 1, 0\nmovlw 255\naddwfc FSR0L + 1, 1, 0\n"},
      {"program pointer by 0", near_rom(0), ""},
      {"program pointer by 1", near_rom(1), "incf TBLPTRL, 1, 0\nmovlw 0\naddwfc TBLPTRL + 1, 1, 0\n"},
      {"program pointer by 0x200", near_rom(0x200), "movlw 2\naddwf TBLPTRL + 1, 1, 0\n"},
  });
}

TEST_F(Gen16, ConsistencyFailures) {
  // The byte count is 1 or 2 in the rows above; 3 is refused. EXPECT_DEATH runs each call in a
  // child process, so a failure leaves the fixture usable for the next line.
  EXPECT_DEATH(ovzkopLiteral16(B_ADD, 3, x, 0, 0, 1, y, 0, 0, kLine, kFile), kDeath);
  // A count of 0 is an error too, not a request for an empty list.
  EXPECT_DEATH(ovzkopF16(B_ADD, 0, x, 0, 0, y, 0, 0, a, 0, 0, kLine, kFile), kDeath);
  // Combining refuses a float constant, although ovzkEqual16_Gconst accepts one.
  EXPECT_DEATH(ovzkopGconst16(B_ADD, 2, x, 0, 0, FLOAT_CONST, 0, 0, y, 0, 0, kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkcop16A(4, x, 0, 0, y, 0, 0, kLine, kFile), kDeath);
  // The operator is checked even for the constant 0, which yields no code at all for add, ior and
  // xor.
  EXPECT_DEATH(ovzkcop16A_Iconst(5, x, 0, 0, 0, kLine, kFile), kDeath);
  // A constant type the routine does not know stops it before any comparison is returned.
  EXPECT_DEATH(ovzkEqual16_Gconst(x, 0, 0, 3, 1, 0, kLine, kFile), kDeath);
}

}  // namespace
