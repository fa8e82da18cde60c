// The non-extended grammar's shifts and complements of frame slots run through its real action
// tables: W shifted by a count in a slot, slot values shifted by counts in registers, behind FSR0
// and in program memory, slots shifted in place, and the 16- to 32-bit loops and routines.
#include <gtest/gtest.h>


#include "action_util.h"
#include "selector/main_actions.h"
#include "translate/trnvzk.h"

using namespace action_test;

namespace {

// Runs single shift and complement rules on hand-made operand records and compares the complete
// listing, so a changed instruction, operand order or branch distance fails. run() passes the
// rule's table entry to the shared runner; out() turns the resulting list into text and frees it.
// A count reaches a rule inside the node built by by() or in a kid record, as with icnst().
// Markers stand for the kids' own code and show in which order the rule joins them. Branch numbers
// count instruction words from the branch itself, with movff taking two.
class NonextShifts : public NonextendedVariablesTest {
 protected:
  // One rule on hand-made kid records (their code lists are markers) and the result record.
  attrib_t run(int n, pcodell_t *p, std::initializer_list<attrib_t> kids, attrib_t own = {}) {
    return run_action(_action_2_tbl[n], p, own, kids);
  }
  // A shift node whose right child is the 8-bit constant c.
  pcodell_t *by(int op, int c) { return tree(N(op, N(I_IND8RAM16), K(I_CNST8, CONST_U8, static_cast<uint32_t>(c)))); }
  attrib_t slot_k(int o, const char *name) { return in_slot(o, marker(name)); }
  // The count travels in ivalue here, not in the tree as with by(); the marker shows where the
  // kid's list lands.
  attrib_t icnst(int v, const char *name) {
    attrib_t k = code(marker(name));
    k.ivalue = v;
    return k;
  }
  // The listing of one rule's result, its operand markers included.
  std::string out(int n, pcodell_t *p, std::initializer_list<attrib_t> kids, attrib_t own = {}) {
    ocode_t *list = run(n, p, kids, own).ilist;
    std::string s = listing(list);
    // The result list has taken in the kids' markers, so a record passed to out() needs a new
    // marker before it is used again.
    free_list(list);
    return s;
  }
};

// Each rule's sequence: counts in slots at offset 0 and above, in PRODL, behind FSR0 and in
// program memory; constants; in place through PRODL, INDF2, INDF0 and TABLAT; wider loops and
// routines; a 16-bit loop by the icnst count 0 (no loop) and 1 (one pass).
TEST_F(NonextShifts, Sequences) {
  // The loop tests its count at the end, so 0 must be caught first: PRODL would wrap to 255 and
  // 256 passes would run. Counting down a copy in PRODL keeps the slot's value. OC_BZ 7 passes
  // movff's two words, three loop instructions and OC_BNZ.
  EXPECT_EQ(out(3068, node, {code(marker("k0")), slot_k(0, "k1")}), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movf INDF2, 1, 0\n"
            "OC_BZ 7\n"
            "movff INDF2\n"
            "word2 PRODL\n"
            "rlncf WREG, 1, 0\n"
            "andlw 254\n"
            "decf PRODL, 1, 0\n"
            "OC_BNZ -3\n") << "3068";
  EXPECT_EQ(out(3104, node, {code(marker("k0")), slot_k(0, "k1")}), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movf INDF2, 1, 0\n"
            "OC_BZ 7\n"
            "movff INDF2\n"
            "word2 PRODL\n"
            "rrcf WREG, 1, 0\n"
            "andlw 127\n"
            "decf PRODL, 1, 0\n"
            "OC_BNZ -3\n") << "3104";
  // W is needed for the count, so the value moves to PRODL. OC_BZ 5 lands on the last movf, not
  // behind it, so a count of 0 also returns the value in W.
  EXPECT_EQ(out(3069, node, {code(marker("k0")), slot_k(0, "k1")}), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movwf PRODL, 0\n"
            "movf INDF2, 0, 0\n"
            "OC_BZ 5\n"
            "bcf STATUS, 0, 0\n"
            "rlcf PRODL, 1, 0\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -3\n"
            "movf PRODL, 0, 0\n") << "3069 o0";
  // PLUSW2 adds W to FSR2, so the value must be in PRODL before movlw 5 overwrites W.
  EXPECT_EQ(out(3069, node, {code(marker("k0")), slot_k(5, "k1")}), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movwf PRODL, 0\n"
            "movlw 5\n"
            "movf PLUSW2, 0, 0\n"
            "OC_BZ 5\n"
            "bcf STATUS, 0, 0\n"
            "rlcf PRODL, 1, 0\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -3\n"
            "movf PRODL, 0, 0\n") << "3069 o5";
  EXPECT_EQ(out(3073, node, {slot_k(5, "k0"), at(PRODLsym, 0, marker("k1"))}), "OC_LABEL: k0\n"
            "OC_LABEL: k1\n"
            "movlw 5\n"
            "movf PLUSW2, 0, 0\n"
            "movf PRODL, 1, 0\n"
            "OC_BZ 5\n"
            "rlncf WREG, 1, 0\n"
            "andlw 254\n"
            "decf PRODL, 1, 0\n"
            "OC_BNZ -3\n") << "3073";
  // The count is copied to INDF1 and counted down there, so the object behind FSR0 stays
  // unchanged. movff sets no flags, hence the separate movf INDF1 before OC_BZ.
  EXPECT_EQ(out(3076, node, {slot_k(0, "k0"), code(marker("k1"))}), "OC_LABEL: k0\n"
            "OC_LABEL: k1\n"
            "movf INDF2, 0, 0\n"
            "movff INDF0\n"
            "word2 INDF1\n"
            "movf INDF1, 1, 0\n"
            "OC_BZ 5\n"
            "rlncf WREG, 1, 0\n"
            "andlw 254\n"
            "decf INDF1, 1, 0\n"
            "OC_BNZ -3\n") << "3076";
  EXPECT_EQ(out(3081, node, {slot_k(5, "k0"), code(marker("k1"))}), "OC_LABEL: k0\n"
            "OC_LABEL: k1\n"
            "movlw 5\n"
            "movf PLUSW2, 0, 0\n"
            "tblrd\n"
            "movf TABLAT, 1, 0\n"
            "OC_BZ 5\n"
            "rlncf WREG, 1, 0\n"
            "andlw 254\n"
            "decf TABLAT, 1, 0\n"
            "OC_BNZ -3\n") << "3081";
  EXPECT_EQ(out(3088, by(I_SHL8, 1), {slot_k(5, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "movlw 5\n"
            "rlncf PLUSW2, 0, 0\n"
            "andlw 254\n") << "3088";
  // The mask is 255 >> 2 = 63: 0xB5 rotates to 0xDA, then 0x6D, and the mask leaves 0x2D.
  EXPECT_EQ(out(3139, by(I_SHR8, 2), {slot_k(5, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "movlw 5\n"
            "rrncf PLUSW2, 0, 0\n"
            "rrncf WREG, 0, 0\n"
            "andlw 63\n") << "3139";
  EXPECT_EQ(out(3140, by(I_SHR8, 3), {slot_k(0, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "rrncf INDF2, 0, 0\n"
            "rrncf WREG, 0, 0\n"
            "rrncf WREG, 0, 0\n"
            "andlw 31\n") << "3140 o0";
  // One rotate to the left replaces seven to the right, since just the old bit 7 survives, in bit
  // 0.
  EXPECT_EQ(out(3145, by(I_SHR8, 7), {slot_k(5, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "movlw 5\n"
            "rlncf PLUSW2, 0, 0\n"
            "andlw 1\n") << "3145";
  // A nibble swap is a rotate by 4, and one step back makes it 3 to the left: 0x35 gives 0x53,
  // then 0xA9, and the mask 248 leaves 0xA8.
  EXPECT_EQ(out(3150, by(I_SHL8A, 3), {slot_k(0, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "swapf INDF2, 0, 0\n"
            "rrncf WREG, 1, 0\n"
            "andlw 248\n"
            "movwf INDF2, 0\n") << "3150";
  // The mask keeps three bits of the count, so a count of 8 acts like 0 and changes nothing.
  EXPECT_EQ(out(3151, node, {slot_k(0, "k0"), code(marker("k1"))}), "OC_LABEL: k0\n"
            "OC_LABEL: k1\n"
            "andlw 7\n"
            "OC_BZ 5\n"
            "rlncf INDF2, 1, 0\n"
            "bcf INDF2, 0, 0\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -3\n") << "3151";
  // W can't hold the offset for PLUSW2 and the result at once. The byte is therefore worked on in
  // PRODL, and movlw 5 is repeated before the store because the shift has overwritten W.
  EXPECT_EQ(out(3152, by(I_SHL8A, 3), {slot_k(5, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "movlw 5\n"
            "movff PLUSW2\n"
            "word2 PRODL\n"
            "swapf PRODL, 0, 0\n"
            "rrncf WREG, 1, 0\n"
            "andlw 248\n"
            "movwf PRODL, 0\n"
            "movlw 5\n"
            "movff PRODL\n"
            "word2 PLUSW2\n") << "3152 c3";
  EXPECT_EQ(out(3152, by(I_SHL8A, 0), {slot_k(5, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "movlw 5\n"
            "movff PLUSW2\n"
            "word2 PRODL\n"
            "movlw 5\n"
            "movff PRODL\n"
            "word2 PLUSW2\n") << "3152 c0";
  // The shift is a multiplication by 1 << 2 = 4; storing PRODL alone drops the bits that moved
  // past bit 7.
  EXPECT_EQ(out(3153, by(I_SHL8A, 2), {slot_k(5, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "movlw 5\n"
            "movf PLUSW2, 0, 0\n"
            "mullw 4\n"
            "movlw 5\n"
            "movff PRODL\n"
            "word2 PLUSW2\n") << "3153";
  // These instructions write back to the slot, so W keeps the offset 5 throughout. Swap and one
  // rotate left equal three to the right: 0xB5 gives 0x5B, 0xB6 and, with bits 7 to 5 cleared,
  // 0x16.
  EXPECT_EQ(out(3174, by(I_SHR8A, 3), {slot_k(5, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "movlw 5\n"
            "swapf PLUSW2, 1, 0\n"
            "rlncf PLUSW2, 1, 0\n"
            "bcf PLUSW2, 7, 0\n"
            "bcf PLUSW2, 6, 0\n"
            "bcf PLUSW2, 5, 0\n") << "3174";
  EXPECT_EQ(out(3175, by(I_SHR8A, 4), {slot_k(5, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "movlw 5\n"
            "swapf PLUSW2, 0, 0\n"
            "andlw 15\n"
            "movwf PRODL, 0\n"
            "movlw 5\n"
            "movff PRODL\n"
            "word2 PLUSW2\n") << "3175";
  EXPECT_EQ(out(3176, by(I_SHR8A, 0), {slot_k(5, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "movlw 5\n"
            "movff PLUSW2\n"
            "word2 PRODL\n"
            "movlw 5\n"
            "movff PRODL\n"
            "word2 PLUSW2\n") << "3176 c0";
  EXPECT_EQ(out(3158, node, {code(marker("k0")), slot_k(5, "k1")}), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movlw 5\n"
            "movf PLUSW2, 0, 0\n"
            "andlw 7\n"
            "OC_BZ 5\n"
            "rlncf INDF0, 1, 0\n"
            "bcf INDF0, 0, 0\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -3\n") << "3158";
  // tblrd may stand before the mask because it leaves W alone. OC_BZ 5 lands on tblwt, so a count
  // of 0 writes the byte back unchanged.
  EXPECT_EQ(out(3189, node, {code(marker("k0")), slot_k(0, "k1")}), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movf INDF2, 0, 0\n"
            "tblrd\n"
            "andlw 7\n"
            "OC_BZ 5\n"
            "rrncf TABLAT, 1, 0\n"
            "bcf TABLAT, 7, 0\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -3\n"
            "tblwt\n") << "3189";
  EXPECT_EQ(out(3195, node, {slot_k(5, "k0")}), "OC_LABEL: k0\n"
            "movlw 5\n"
            "comf PLUSW2, 0, 0\n") << "3195";
  // comf replaces the offset in W with the result, so the second byte needs its own movlw 6.
  EXPECT_EQ(out(3346, node, {slot_k(5, "k0")}, at(v, 2)), "OC_LABEL: k0\n"
            "movlb high( v + 2 )\n"
            "movlw 5\n"
            "comf PLUSW2, 0, 0\n"
            "movwf v + 2, 1\n"
            "movlw 6\n"
            "comf PLUSW2, 0, 0\n"
            "movwf v + 3, 1\n") << "3346";
  // POSTINC2 followed by POSTDEC2 reads bytes 0 and 1 and leaves FSR2 where it started.
  EXPECT_EQ(out(3345, node, {slot_k(0, "k0")}, at(a, 2)), "OC_LABEL: k0\n"
            "comf POSTINC2, 0, 0\n"
            "movwf a + 2, 0\n"
            "comf POSTDEC2, 0, 0\n"
            "movwf a + 3, 0\n") << "3345";
  // A constant 0 must give no loop: without a zero test at run time the counter would wrap and
  // make 256 passes.
  EXPECT_EQ(out(3214, node, {code(marker("k0")), icnst(0, "k1")}, at(a, 2)), "OC_LABEL: k0\n"
            "OC_LABEL: k1\n") << "3214 n0";
  // The bit rotated out of a + 2 enters a + 3 through the carry. OC_BNZ -4 goes back to bcf, so
  // the carry is clear again before the low byte of a further pass.
  EXPECT_EQ(out(3214, node, {code(marker("k0")), icnst(1, "k1")}, at(a, 2)), "OC_LABEL: k0\n"
            "OC_LABEL: k1\n"
            "movlw 1\n"
            "bcf STATUS, 0, 0\n"
            "rlcf a + 2, 1, 0\n"
            "rlcf a + 3, 1, 0\n"
            "decf WREG, 0, 0\n"
            "OC_BNZ -4\n") << "3214 n1";
  EXPECT_EQ(out(3322, node, {slot_k(0, "k0"), at(a, 3, marker("k1"))}), "OC_LABEL: k0\n"
            "OC_LABEL: k1\n"
            "movf a + 3, 0, 0\n"
            "OC_BZ 6\n"
            "bcf STATUS, 0, 0\n"
            "rlcf POSTINC2, 1, 0\n"
            "rlcf POSTDEC2, 1, 0\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -4\n") << "3322";
  EXPECT_EQ(out(3323, node, {slot_k(0, "k0"), slot_k(4, "k1")}), "OC_LABEL: k0\n"
            "OC_LABEL: k1\n"
            "movlw 4\n"
            "movf PLUSW2, 0, 0\n"
            "OC_BZ 6\n"
            "bcf STATUS, 0, 0\n"
            "rlcf POSTINC2, 1, 0\n"
            "rlcf POSTDEC2, 1, 0\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -4\n") << "3323";
  // andlw sets Z long before OC_BZ uses it. The copies in between are movff, which changes neither
  // flags nor W, so the value reaches a + 2 even for a count of 0.
  EXPECT_EQ(out(3358, node, {code(marker("k0")), slot_k(4, "k1")}, at(a, 2)), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movlw 4\n"
            "movf PLUSW2, 0, 0\n"
            "andlw 31\n"
            "movff POSTINC0\n"
            "word2 a + 2\n"
            "movff POSTINC0\n"
            "word2 a + 3\n"
            "movff POSTINC0\n"
            "word2 a + 4\n"
            "OC_BZ 7\n"
            "bcf STATUS, 0, 0\n"
            "rlcf a + 2, 1, 0\n"
            "rlcf a + 3, 1, 0\n"
            "rlcf a + 4, 1, 0\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -5\n") << "3358";
  // A right shift starts at the top byte, v + 4, so the carry enters the byte below. movlb stands
  // outside the loop: OC_BNZ -5 returns to bcf, and OC_BZ 8 skips movlb as well.
  EXPECT_EQ(out(3381, node, {code(marker("k0")), slot_k(4, "k1")}, at(v, 2)), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movlw 4\n"
            "movf PLUSW2, 0, 0\n"
            "andlw 31\n"
            "tblrdpostinc\n"
            "movff TABLAT\n"
            "word2 v + 2\n"
            "tblrdpostinc\n"
            "movff TABLAT\n"
            "word2 v + 3\n"
            "tblrdpostinc\n"
            "movff TABLAT\n"
            "word2 v + 4\n"
            "OC_BZ 8\n"
            "movlb high( v + 2 )\n"
            "bcf STATUS, 0, 0\n"
            "rrcf v + 4, 1, 1\n"
            "rrcf v + 3, 1, 1\n"
            "rrcf v + 2, 1, 1\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -5\n") << "3381";
  // W is needed for the offsets 1 and 2, so the count lives in INDF1. movlw sets no flags, which
  // lets the carry pass from byte to byte.
  EXPECT_EQ(out(3388, node, {code(marker("k0")), slot_k(4, "k1")}), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movlw 4\n"
            "movf PLUSW2, 0, 0\n"
            "movwf INDF1, 0\n"
            "OC_BZ 9\n"
            "bcf STATUS, 0, 0\n"
            "rlcf INDF0, 1, 0\n"
            "movlw 1\n"
            "rlcf PLUSW0, 1, 0\n"
            "movlw 2\n"
            "rlcf PLUSW0, 1, 0\n"
            "decf INDF1, 1, 0\n"
            "OC_BNZ -7\n") << "3388";
  // The bytes move up by one, with W and PRODL + 1 as buffers: 33 22 11, low byte first, becomes
  // 00 33 22. The final movf is there to step FSR2 back, so two increments are balanced by two
  // decrements.
  EXPECT_EQ(out(3390, by(I_SHL24A, 8), {slot_k(0, "k0"), code(nullptr)}), "OC_LABEL: k0\n"
            "movf INDF2, 0, 0\n"
            "clrf POSTINC2, 0\n"
            "movff INDF2\n"
            "word2 PRODL + 1\n"
            "movwf POSTINC2, 0\n"
            "movff PRODL + 1\n"
            "word2 POSTDEC2\n"
            "movf POSTDEC2, 1, 0\n") << "3390";
  // The table instructions leave the carry alone, so it links the three bytes. Two writes step the
  // table pointer forward and two reads step it back, so a further pass begins at the low byte
  // again.
  EXPECT_EQ(out(3393, node, {code(marker("k0")), slot_k(4, "k1")}), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movlw 4\n"
            "movf PLUSW2, 0, 0\n"
            "andlw 31\n"
            "OC_BZ 15\n"
            "bcf STATUS, 0, 0\n"
            "tblrd\n"
            "rlcf TABLAT, 1, 0\n"
            "tblwtpostinc\n"
            "tblrd\n"
            "rlcf TABLAT, 1, 0\n"
            "tblwtpostinc\n"
            "tblrd\n"
            "rlcf TABLAT, 1, 0\n"
            "tblwt\n"
            "tblrdpostdec\n"
            "tblrdpostdec\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -13\n") << "3393";
  // The copies move FSR2 by +3 and -1, and the two movf by -2. It must be back before PLUSW2
  // fetches the count, or offset 4 would reach the wrong byte.
  EXPECT_EQ(out(3425, node, {slot_k(0, "k0"), slot_k(4, "k1")}, at(v, 2)), "OC_LABEL: k0\n"
            "OC_LABEL: k1\n"
            "movff POSTINC2\n"
            "word2 v + 2\n"
            "movff POSTINC2\n"
            "word2 v + 3\n"
            "movff POSTINC2\n"
            "word2 v + 4\n"
            "movff POSTDEC2\n"
            "word2 v + 5\n"
            "movf POSTDEC2, 1, 0\n"
            "movf POSTDEC2, 1, 0\n"
            "movlw 4\n"
            "movf PLUSW2, 0, 0\n"
            "OC_BZ 9\n"
            "movlb high( v + 2 )\n"
            "bcf STATUS, 0, 0\n"
            "rlcf v + 2, 1, 1\n"
            "rlcf v + 3, 1, 1\n"
            "rlcf v + 4, 1, 1\n"
            "rlcf v + 5, 1, 1\n"
            "decf WREG, 0, 0\n"
            "OC_BNZ -6\n") << "3425";
  EXPECT_EQ(out(3452, node, {code(marker("k0")), slot_k(0, "k1")}), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movf INDF2, 0, 0\n"
            "movwf INDF1, 0\n"
            "OC_BZ 11\n"
            "bcf STATUS, 0, 0\n"
            "rlcf INDF0, 1, 0\n"
            "movlw 1\n"
            "rlcf PLUSW0, 1, 0\n"
            "movlw 2\n"
            "rlcf PLUSW0, 1, 0\n"
            "movlw 3\n"
            "rlcf PLUSW0, 1, 0\n"
            "decf INDF1, 1, 0\n"
            "OC_BNZ -9\n") << "3452";
  // The fourth write already steps back, so +3 - 1 - 2 returns the table pointer to the low byte.
  EXPECT_EQ(out(3456, node, {code(marker("k0")), slot_k(4, "k1")}), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movlw 4\n"
            "movf PLUSW2, 0, 0\n"
            "OC_BZ 18\n"
            "bcf STATUS, 0, 0\n"
            "tblrd\n"
            "rlcf TABLAT, 1, 0\n"
            "tblwtpostinc\n"
            "tblrd\n"
            "rlcf TABLAT, 1, 0\n"
            "tblwtpostinc\n"
            "tblrd\n"
            "rlcf TABLAT, 1, 0\n"
            "tblwtpostinc\n"
            "tblrd\n"
            "rlcf TABLAT, 1, 0\n"
            "tblwtpostdec\n"
            "tblrdpostdec\n"
            "tblrdpostdec\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -16\n") << "3456";
  // The count is saved to INDF1 outside the loop. OC_BNZ -9 returns to bcf; one instruction
  // further back would store the offset left in W as the count.
  EXPECT_EQ(out(3467, node, {code(marker("k0")), slot_k(4, "k1")}), "OC_LABEL: k1\n"
            "OC_LABEL: k0\n"
            "movlw 4\n"
            "movf PLUSW2, 0, 0\n"
            "andlw 31\n"
            "OC_BZ 12\n"
            "movwf INDF1, 0\n"
            "bcf STATUS, 0, 0\n"
            "movlw 3\n"
            "rrcf PLUSW0, 1, 0\n"
            "movlw 2\n"
            "rrcf PLUSW0, 1, 0\n"
            "movlw 1\n"
            "rrcf PLUSW0, 1, 0\n"
            "rrcf INDF0, 1, 0\n"
            "decf INDF1, 1, 0\n"
            "OC_BNZ -9\n") << "3467";
  EXPECT_EQ(out(3426, node, {at(a, 0, marker("k0")), code(marker("k1"))}), "OC_LABEL: k0\n"
            "OC_LABEL: k1\n"
            "andlw 31\n"
            "OC_BZ 8\n"
            "bcf STATUS, 0, 0\n"
            "rlcf a, 1, 0\n"
            "rlcf a + 1, 1, 0\n"
            "rlcf a + 2, 1, 0\n"
            "rlcf a + 3, 1, 0\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -6\n") << "3426";
  // A constant other than 0 needs no test before the loop; three passes run, from a + 3 down to a.
  EXPECT_EQ(out(3445, node, {at(a, 0, marker("k0")), icnst(3, "k1")}), "OC_LABEL: k0\n"
            "OC_LABEL: k1\n"
            "movlw 3\n"
            "bcf STATUS, 0, 0\n"
            "rrcf a + 3, 1, 0\n"
            "rrcf a + 2, 1, 0\n"
            "rrcf a + 1, 1, 0\n"
            "rrcf a, 1, 0\n"
            "decf WREG, 1, 0\n"
            "OC_BNZ -6\n") << "3445";
  EXPECT_EQ(out(3099, by(I_SHL8A, 0), {at(v, 1, marker("k0")), code(nullptr)}), "OC_LABEL: k0\n") << "3099 c0";
}

// A one-bit banked field shifted left by a constant is cleared, except by 0, which keeps it.
TEST_F(NonextShifts, OneBitFieldShiftedByAConstant) {
  // The field is the single bit 3 of v + 1, so a left shift by 1 or more leaves 0 in it and one
  // bcf is enough.
  attrib_t f = at(v, 1, marker("k0"));
  f.bit_pos = 3;
  EXPECT_EQ(out(3099, by(I_SHL8A, 0), {f}), "OC_LABEL: k0\n");
  // out() freed the first marker along with its result, and f still points to it.
  f.ilist = marker("k0");
  EXPECT_EQ(out(3099, by(I_SHL8A, 2), {f}), "OC_LABEL: k0\nmovlb high( v + 1 )\nbcf v + 1, 3, 1\n");
}

// The rules chosen for one count check it first.
TEST_F(NonextShifts, CountsAreChecked) {
  // The code of these rules is fixed for one count, so another would give a wrong shift. Sequences
  // shows the accepted count for all but 3138: 3139 takes 2 and gets 1 here, 3390 takes 8 and gets
  // 16.
  for (auto [rule, op, wrong] : {std::tuple{3138, I_SHR8, 2}, {3139, I_SHR8, 1}, {3140, I_SHR8, 4},
                                 {3145, I_SHR8, 6}, {3153, I_SHL8A, 3}, {3174, I_SHR8A, 4}, {3175, I_SHR8A, 3},
                                 {3390, I_SHL24A, 16}}) {
    SCOPED_TRACE(rule);
    pcodell_t *p = by(op, wrong);
    // The node is built before this statement, so a failure in by() can't pass for the expected
    // death.
    EXPECT_DEATH(run(rule, p, {in_slot(5)}), kDeath);
  }
}

}  // namespace
