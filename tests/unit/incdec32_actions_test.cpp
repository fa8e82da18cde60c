// 24- and 32-bit increments and decrements: each rule's action on hand-filled records compared
// as listing text, for the steps whose bytes take each case of the byte update (1, 2, 0x0100,
// 0x0101, 0xFF), and small trees reduced through the real tables.
#include <gtest/gtest.h>

#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// Every case built by on() expects this text in front of its own. That makes each comparison also
// check that the rule keeps the operand's code and puts its update after it; a rule that dropped
// the operand's list, or placed the update first, would fail.
const std::string kX = "OC_LABEL: x\n";

// Each case pairs a rule number with a step and an operand record, and holds the exact listing
// expected. In the listings the last field of an instruction is 0 for access bank and 1 for the
// bank chosen by movlb, and "word2" shows the second word of a movff, its destination. The
// operands lie in a (access) or v (banked), or behind a pointer register.
class IncDecLongActions : public VariablesTest {
 protected:
  // The operand's code is the marker "x"; the result record names v+4 (r), with its other
  // words stale.
  RuleCase on(const char *what, int rule, long step, attrib_t operand, const std::string &expected,
              sym_t *rsym = nullptr) {
    // The closure outlives this call, so it captures by value; references to step, operand or rsym
    // would dangle by the time the case runs. The expected text, in contrast, is put together at
    // once.
    return {what, rule,
            [=] {
              // The rule is selected by number, not by matching the tree, so a bare NOP node is
              // enough to carry the step.
              pcodell_t *p = tree(N(I_NOP));
              // The 24-bit rules split the step into bytes, low byte first: 0x0101 gives 1, 1, 0
              // and 0x010000 gives 0, 0, 1, so the latter touches only a + 2. The 32-bit rules
              // produce the same code as for a step of 1 even when 2 is stored here.
              p->data.expr.step = step;
              // Values captured by a lambda that is not mutable are const, so the code list has to
              // be attached to a local copy.
              attrib_t x = operand;
              x.ilist = marker("x");
              attrib_t r = stale();
              // For the forms "into r" this is where the copied bytes go. Operands in v end at v +
              // 3 at the latest, so a result at v + 4 up to v + 7 never overlaps the bytes being
              // updated. A case that passes its own symbol gets offset 0 instead; both lines must
              // test the same condition, or TBLPTRL would be paired with offset 4.
              r.sym = rsym != nullptr ? rsym : v;
              r.offset = rsym != nullptr ? 0 : 4;
              // The rule receives r already filled in, because it reads its destination from
              // there. Forms that make no copy leave v + 4 out of their code, as in rule 1327.
              return run_rule(rule, p, r, {x});
            },
            kX + expected};
  }
  // The same record serves both pointer registers; the rule number alone decides whether the code
  // goes through FSR0 or TBLPTR. The list given here does not matter to on(), which replaces it
  // with the marker.
  attrib_t ptr() { return code(nullptr); }  // behind FSR0 or TBLPTR: no location words
};

// Variables, forms P and Q: one BANKSEL for a banked variable; a byte whose step byte is 0
// before any carry emits nothing (Q still copies it); after the first update every byte takes
// the carry or borrow, zero step bytes included.
TEST_F(IncDecLongActions, Variables24) {
  // The first updated byte uses incf or decf when its step byte is 1, otherwise movlw with addwf
  // or subwf. Later bytes need addwfc or subwfb even for a step byte of 1, since incf would lose
  // the carry. Adding 0x0101 to 0x00FFFF: the low byte becomes 00 with carry, the middle FF + 1 +
  // 1 = 01 with carry, the high 00 + 0 + 1 = 01, giving 0x010100. The movlw and movff in between
  // leave the carry alone. Forms into r copy each byte before updating it, so r gets the old
  // value.
  check_rules({
      on("access x++", 1327, 1, at(a, 0),
         "incf a, 1, 0\nmovlw 0\naddwfc a + 1, 1, 0\nmovlw 0\naddwfc a + 2, 1, 0\n"),
      on("banked pointer to words p++", 1329, 2, at(v, 0),
         "movlb high( v )\nmovlw 2\naddwf v, 1, 1\nmovlw 0\naddwfc v + 1, 1, 1\nmovlw 0\n"
         "addwfc v + 2, 1, 1\n"),
      on("access ++x by 0x0100", 1315, 0x100, at(a, 1), "incf a + 2, 1, 0\nmovlw 0\naddwfc a + 3, 1, 0\n"),
      on("access --x", 1321, 1, at(a, 0),
         "decf a, 1, 0\nmovlw 0\nsubwfb a + 1, 1, 0\nmovlw 0\nsubwfb a + 2, 1, 0\n"),
      on("banked --x by 0xFF", 1322, 0xFF, at(v, 0),
         "movlb high( v )\nmovlw 255\nsubwf v, 1, 1\nmovlw 0\nsubwfb v + 1, 1, 1\nmovlw 0\n"
         "subwfb v + 2, 1, 1\n"),
      on("banked --x by 0x0100", 1322, 0x100, at(v, 0),
         "movlb high( v )\ndecf v + 1, 1, 1\nmovlw 0\nsubwfb v + 2, 1, 1\n"),
      on("banked ++x", 1316, 1, at(v, 1),
         "movlb high( v + 1 )\nincf v + 1, 1, 1\nmovlw 0\naddwfc v + 2, 1, 1\nmovlw 0\n"
         "addwfc v + 3, 1, 1\n"),
      on("access x-- by 0x010000", 1335, 0x10000, at(a, 0), "decf a + 2, 1, 0\n"),
      on("banked x-- by 0x0101", 1337, 0x101, at(v, 0),
         "movlb high( v )\ndecf v, 1, 1\nmovlw 1\nsubwfb v + 1, 1, 1\nmovlw 0\n"
         "subwfb v + 2, 1, 1\n"),
      on("access x++ into r", 1328, 1, at(a, 0),
         "movff a\nword2 v + 4\nincf a, 1, 0\nmovff a + 1\nword2 v + 5\nmovlw 0\n"
         "addwfc a + 1, 1, 0\nmovff a + 2\nword2 v + 6\nmovlw 0\naddwfc a + 2, 1, 0\n"),
      on("banked x++ into r by 0x0101", 1330, 0x101, at(v, 0),
         "movlb high( v )\nmovff v\nword2 v + 4\nincf v, 1, 1\nmovff v + 1\nword2 v + 5\nmovlw 1\n"
         "addwfc v + 1, 1, 1\nmovff v + 2\nword2 v + 6\nmovlw 0\naddwfc v + 2, 1, 1\n"),
      on("access x-- into r by 0x0100", 1336, 0x100, at(a, 0),
         "movff a\nword2 v + 4\nmovff a + 1\nword2 v + 5\ndecf a + 1, 1, 0\nmovff a + 2\n"
         "word2 v + 6\nmovlw 0\nsubwfb a + 2, 1, 0\n"),
      on("banked x-- into r by 2", 1338, 2, at(v, 0),
         "movlb high( v )\nmovff v\nword2 v + 4\nmovlw 2\nsubwf v, 1, 1\nmovff v + 1\n"
         "word2 v + 5\nmovlw 0\nsubwfb v + 1, 1, 1\nmovff v + 2\nword2 v + 6\nmovlw 0\n"
         "subwfb v + 2, 1, 1\n"),
  });
}

// Through FSR0 (F, FP, FQ) and TBLPTR (R, RP, RQ): every form leaves the pointer three bytes
// past the value; a skipped byte still steps it.
TEST_F(IncDecLongActions, Pointers24) {
  // Each byte must step the pointer exactly once. Pre forms into r update INDF0, then copy the new
  // byte through POSTINC0; post forms copy the old byte through INDF0, then update through
  // POSTINC0. For a byte that is skipped, the copy itself steps the pointer, or without a copy a
  // movf of the byte onto itself does. In program memory tblrd keeps TBLPTR in place so that
  // tblwtpostinc writes to the address just read; a skipped byte needs only tblrdpostinc. A step
  // of 0 therefore changes no data but still moves FSR0 by three.
  check_rules({
      on("*p++ by 0x0100", 1318, 0x100, ptr(),
         "movf POSTINC0, 1, 0\nincf POSTINC0, 1, 0\nmovlw 0\naddwfc POSTINC0, 1, 0\n"),
      on("*p++", 1332, 1, ptr(),
         "incf POSTINC0, 1, 0\nmovlw 0\naddwfc POSTINC0, 1, 0\nmovlw 0\naddwfc POSTINC0, 1, 0\n"),
      on("--*p by 2", 1324, 2, ptr(),
         "movlw 2\nsubwf POSTINC0, 1, 0\nmovlw 0\nsubwfb POSTINC0, 1, 0\nmovlw 0\n"
         "subwfb POSTINC0, 1, 0\n"),
      on("*p-- by 0", 1340, 0, ptr(), "movf POSTINC0, 1, 0\nmovf POSTINC0, 1, 0\nmovf POSTINC0, 1, 0\n"),
      on("++*p into r", 1317, 1, ptr(),
         "incf INDF0, 1, 0\nmovff POSTINC0\nword2 v + 4\nmovlw 0\naddwfc INDF0, 1, 0\n"
         "movff POSTINC0\nword2 v + 5\nmovlw 0\naddwfc INDF0, 1, 0\nmovff POSTINC0\nword2 v + 6\n"),
      on("--*p into r by 0x0100", 1323, 0x100, ptr(),
         "movff POSTINC0\nword2 v + 4\ndecf INDF0, 1, 0\nmovff POSTINC0\nword2 v + 5\nmovlw 0\n"
         "subwfb INDF0, 1, 0\nmovff POSTINC0\nword2 v + 6\n"),
      on("*p++ into r by 0x0100", 1331, 0x100, ptr(),
         "movff POSTINC0\nword2 v + 4\nmovff INDF0\nword2 v + 5\nincf POSTINC0, 1, 0\n"
         "movff INDF0\nword2 v + 6\nmovlw 0\naddwfc POSTINC0, 1, 0\n"),
      on("*p-- into r", 1339, 1, ptr(),
         "movff INDF0\nword2 v + 4\ndecf POSTINC0, 1, 0\nmovff INDF0\nword2 v + 5\nmovlw 0\n"
         "subwfb POSTINC0, 1, 0\nmovff INDF0\nword2 v + 6\nmovlw 0\nsubwfb POSTINC0, 1, 0\n"),
      on("rom ++ by 0x0100", 1320, 0x100, ptr(),
         "tblrdpostinc\ntblrd\nincf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovlw 0\n"
         "addwfc TABLAT, 1, 0\ntblwtpostinc\n"),
      on("rom --", 1326, 1, ptr(),
         "tblrd\ndecf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovlw 0\nsubwfb TABLAT, 1, 0\n"
         "tblwtpostinc\ntblrd\nmovlw 0\nsubwfb TABLAT, 1, 0\ntblwtpostinc\n"),
      on("rom ++ by 2", 1334, 2, ptr(),
         "tblrd\nmovlw 2\naddwf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovlw 0\naddwfc TABLAT, 1, 0\n"
         "tblwtpostinc\ntblrd\nmovlw 0\naddwfc TABLAT, 1, 0\ntblwtpostinc\n"),
      on("rom -- by 0x0101", 1342, 0x101, ptr(),
         "tblrd\ndecf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovlw 1\nsubwfb TABLAT, 1, 0\n"
         "tblwtpostinc\ntblrd\nmovlw 0\nsubwfb TABLAT, 1, 0\ntblwtpostinc\n"),
      on("rom ++ into r", 1319, 1, ptr(),
         "tblrd\nincf TABLAT, 1, 0\nmovff TABLAT\nword2 v + 4\ntblwtpostinc\ntblrd\nmovlw 0\n"
         "addwfc TABLAT, 1, 0\nmovff TABLAT\nword2 v + 5\ntblwtpostinc\ntblrd\nmovlw 0\n"
         "addwfc TABLAT, 1, 0\nmovff TABLAT\nword2 v + 6\ntblwtpostinc\n"),
      on("rom -- into r by 0x0100", 1325, 0x100, ptr(),
         "tblrdpostinc\nmovff TABLAT\nword2 v + 4\ntblrd\ndecf TABLAT, 1, 0\nmovff TABLAT\n"
         "word2 v + 5\ntblwtpostinc\ntblrd\nmovlw 0\nsubwfb TABLAT, 1, 0\nmovff TABLAT\n"
         "word2 v + 6\ntblwtpostinc\n"),
      on("rom ++ old into r by 0x0100", 1333, 0x100, ptr(),
         "tblrdpostinc\nmovff TABLAT\nword2 v + 4\ntblrd\nmovff TABLAT\nword2 v + 5\n"
         "incf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\nword2 v + 6\nmovlw 0\n"
         "addwfc TABLAT, 1, 0\ntblwtpostinc\n"),
      on("rom -- old into r", 1341, 1, ptr(),
         "tblrd\nmovff TABLAT\nword2 v + 4\ndecf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\n"
         "word2 v + 5\nmovlw 0\nsubwfb TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\n"
         "word2 v + 6\nmovlw 0\nsubwfb TABLAT, 1, 0\ntblwtpostinc\n"),
  });
}

// A far pointer kept in program memory and dereferenced: the result goes to TBLPTR itself,
// which still addresses the bytes being written back. The bytes wait in PRODL, PRODH and INDF1
// until the last table write.
TEST_F(IncDecLongActions, FarPointerInProgramMemory) {
  // These are the same rules as the "into r" forms above; only the destination symbol differs, and
  // it switches them to the delayed copy. Writing TBLPTRL after the first byte would send the next
  // table access to a wrong address, so the three closing movff must follow the last tblwtpostinc.
  // With 0x012345 stored, rule 1319 by 1 leaves 0x012346 both in memory and in TBLPTR, while rule
  // 1333 by 2 stores 0x012347 and leaves the old 0x012345 in TBLPTR.
  check_rules({
      on("++p", 1319, 1, ptr(),
         "tblrd\nincf TABLAT, 1, 0\nmovff TABLAT\nword2 PRODL\ntblwtpostinc\ntblrd\nmovlw 0\n"
         "addwfc TABLAT, 1, 0\nmovff TABLAT\nword2 PRODL + 1\ntblwtpostinc\ntblrd\nmovlw 0\n"
         "addwfc TABLAT, 1, 0\nmovff TABLAT\nword2 INDF1\ntblwtpostinc\nmovff PRODL\n"
         "word2 TBLPTRL\nmovff PRODL + 1\nword2 TBLPTRL + 1\nmovff INDF1\nword2 TBLPTRL + 2\n", TBLPTRLsym),
      on("--p by 0x0100", 1325, 0x100, ptr(),
         "tblrdpostinc\nmovff TABLAT\nword2 PRODL\ntblrd\ndecf TABLAT, 1, 0\nmovff TABLAT\n"
         "word2 PRODL + 1\ntblwtpostinc\ntblrd\nmovlw 0\nsubwfb TABLAT, 1, 0\nmovff TABLAT\n"
         "word2 INDF1\ntblwtpostinc\nmovff PRODL\nword2 TBLPTRL\nmovff PRODL + 1\n"
         "word2 TBLPTRL + 1\nmovff INDF1\nword2 TBLPTRL + 2\n", TBLPTRLsym),
      on("p++ by 2", 1333, 2, ptr(),
         "tblrd\nmovff TABLAT\nword2 PRODL\nmovlw 2\naddwf TABLAT, 1, 0\ntblwtpostinc\ntblrd\n"
         "movff TABLAT\nword2 PRODL + 1\nmovlw 0\naddwfc TABLAT, 1, 0\ntblwtpostinc\ntblrd\n"
         "movff TABLAT\nword2 INDF1\nmovlw 0\naddwfc TABLAT, 1, 0\ntblwtpostinc\nmovff PRODL\n"
         "word2 TBLPTRL\nmovff PRODL + 1\nword2 TBLPTRL + 1\nmovff INDF1\nword2 TBLPTRL + 2\n", TBLPTRLsym),
      on("p-- by 0x0100", 1341, 0x100, ptr(),
         "tblrdpostinc\nmovff TABLAT\nword2 PRODL\ntblrd\nmovff TABLAT\nword2 PRODL + 1\n"
         "decf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\nword2 INDF1\nmovlw 0\n"
         "subwfb TABLAT, 1, 0\ntblwtpostinc\nmovff PRODL\nword2 TBLPTRL\nmovff PRODL + 1\n"
         "word2 TBLPTRL + 1\nmovff INDF1\nword2 TBLPTRL + 2\n", TBLPTRLsym),
  });
}

// 32 bits: by 1 whatever the step, W holding the 0 of the carry bytes; FSR0 ends four bytes
// past the value in form F, on its last byte in FP and FQ, TBLPTR on its last byte.
TEST_F(IncDecLongActions, Forms32) {
  // One movlw 0 serves all three upper bytes because addwfc and subwfb write to the file register,
  // and neither movff nor the table instructions change W. Incrementing 0x0000FFFF gives 00, 00,
  // 01, 00 from the low byte up, that is 0x00010000. Variable forms into r copy all four bytes
  // before the first update; pointer forms alternate copy and update. In "rom ++ into r" the copy
  // may follow tblwtpostinc, since TABLAT keeps the new byte until the next tblrd. The closing
  // tblwt or INDF0 access is what leaves the pointer on the last byte.
  check_rules({
      on("access ++x", 1423, 2, at(a, 0),
         "incf a, 1, 0\nmovlw 0\naddwfc a + 1, 1, 0\naddwfc a + 2, 1, 0\naddwfc a + 3, 1, 0\n"),
      on("access ++x as a value", 1424, 2, at(a, 4),
         "incf a + 4, 1, 0\nmovlw 0\naddwfc a + 5, 1, 0\naddwfc a + 6, 1, 0\naddwfc a + 7, 1, 0\n"),
      on("access x++", 1425, 2, at(a, 0),
         "incf a, 1, 0\nmovlw 0\naddwfc a + 1, 1, 0\naddwfc a + 2, 1, 0\naddwfc a + 3, 1, 0\n"),
      on("access x++ into r", 1426, 2, at(a, 0),
         "movff a\nword2 v + 4\nmovff a + 1\nword2 v + 5\nmovff a + 2\nword2 v + 6\nmovff a + 3\n"
         "word2 v + 7\nincf a, 1, 0\nmovlw 0\naddwfc a + 1, 1, 0\naddwfc a + 2, 1, 0\n"
         "addwfc a + 3, 1, 0\n"),
      on("access --x", 1427, 2, at(a, 0),
         "decf a, 1, 0\nmovlw 0\nsubwfb a + 1, 1, 0\nsubwfb a + 2, 1, 0\nsubwfb a + 3, 1, 0\n"),
      on("access --x as a value", 1428, 2, at(a, 0),
         "decf a, 1, 0\nmovlw 0\nsubwfb a + 1, 1, 0\nsubwfb a + 2, 1, 0\nsubwfb a + 3, 1, 0\n"),
      on("access x--", 1429, 2, at(a, 0),
         "decf a, 1, 0\nmovlw 0\nsubwfb a + 1, 1, 0\nsubwfb a + 2, 1, 0\nsubwfb a + 3, 1, 0\n"),
      on("access x-- into r", 1430, 2, at(a, 0),
         "movff a\nword2 v + 4\nmovff a + 1\nword2 v + 5\nmovff a + 2\nword2 v + 6\nmovff a + 3\n"
         "word2 v + 7\ndecf a, 1, 0\nmovlw 0\nsubwfb a + 1, 1, 0\nsubwfb a + 2, 1, 0\n"
         "subwfb a + 3, 1, 0\n"),
      on("banked ++x", 1431, 2, at(v, 0),
         "movlb high( v )\nincf v, 1, 1\nmovlw 0\naddwfc v + 1, 1, 1\naddwfc v + 2, 1, 1\n"
         "addwfc v + 3, 1, 1\n"),
      on("banked ++x as a value", 1432, 2, at(v, 0),
         "movlb high( v )\nincf v, 1, 1\nmovlw 0\naddwfc v + 1, 1, 1\naddwfc v + 2, 1, 1\n"
         "addwfc v + 3, 1, 1\n"),
      on("banked x++", 1433, 2, at(v, 0),
         "movlb high( v )\nincf v, 1, 1\nmovlw 0\naddwfc v + 1, 1, 1\naddwfc v + 2, 1, 1\n"
         "addwfc v + 3, 1, 1\n"),
      on("banked x++ into r", 1434, 2, at(v, 0),
         "movlb high( v )\nmovff v\nword2 v + 4\nmovff v + 1\nword2 v + 5\nmovff v + 2\n"
         "word2 v + 6\nmovff v + 3\nword2 v + 7\nincf v, 1, 1\nmovlw 0\naddwfc v + 1, 1, 1\n"
         "addwfc v + 2, 1, 1\naddwfc v + 3, 1, 1\n"),
      on("banked --x", 1435, 2, at(v, 0),
         "movlb high( v )\ndecf v, 1, 1\nmovlw 0\nsubwfb v + 1, 1, 1\nsubwfb v + 2, 1, 1\n"
         "subwfb v + 3, 1, 1\n"),
      on("banked --x as a value", 1436, 2, at(v, 0),
         "movlb high( v )\ndecf v, 1, 1\nmovlw 0\nsubwfb v + 1, 1, 1\nsubwfb v + 2, 1, 1\n"
         "subwfb v + 3, 1, 1\n"),
      on("banked x--", 1437, 2, at(v, 0),
         "movlb high( v )\ndecf v, 1, 1\nmovlw 0\nsubwfb v + 1, 1, 1\nsubwfb v + 2, 1, 1\n"
         "subwfb v + 3, 1, 1\n"),
      on("banked x-- into r", 1438, 2, at(v, 0),
         "movlb high( v )\nmovff v\nword2 v + 4\nmovff v + 1\nword2 v + 5\nmovff v + 2\n"
         "word2 v + 6\nmovff v + 3\nword2 v + 7\ndecf v, 1, 1\nmovlw 0\nsubwfb v + 1, 1, 1\n"
         "subwfb v + 2, 1, 1\nsubwfb v + 3, 1, 1\n"),
      on("++*p", 1439, 2, ptr(),
         "incf POSTINC0, 1, 0\nmovlw 0\naddwfc POSTINC0, 1, 0\naddwfc POSTINC0, 1, 0\n"
         "addwfc POSTINC0, 1, 0\n"),
      on("++*p into r", 1440, 2, ptr(),
         "incf INDF0, 1, 0\nmovff POSTINC0\nword2 v + 4\nmovlw 0\naddwfc INDF0, 1, 0\n"
         "movff POSTINC0\nword2 v + 5\naddwfc INDF0, 1, 0\nmovff POSTINC0\nword2 v + 6\n"
         "addwfc INDF0, 1, 0\nmovff INDF0\nword2 v + 7\n"),
      on("*p++", 1441, 2, ptr(),
         "incf POSTINC0, 1, 0\nmovlw 0\naddwfc POSTINC0, 1, 0\naddwfc POSTINC0, 1, 0\n"
         "addwfc POSTINC0, 1, 0\n"),
      on("*p++ into r", 1442, 2, ptr(),
         "movff INDF0\nword2 v + 4\nincf POSTINC0, 1, 0\nmovlw 0\nmovff INDF0\nword2 v + 5\n"
         "addwfc POSTINC0, 1, 0\nmovff INDF0\nword2 v + 6\naddwfc POSTINC0, 1, 0\nmovff INDF0\n"
         "word2 v + 7\naddwfc INDF0, 1, 0\n"),
      on("--*p", 1443, 2, ptr(),
         "decf POSTINC0, 1, 0\nmovlw 0\nsubwfb POSTINC0, 1, 0\nsubwfb POSTINC0, 1, 0\n"
         "subwfb POSTINC0, 1, 0\n"),
      on("--*p into r", 1444, 2, ptr(),
         "decf INDF0, 1, 0\nmovff POSTINC0\nword2 v + 4\nmovlw 0\nsubwfb INDF0, 1, 0\n"
         "movff POSTINC0\nword2 v + 5\nsubwfb INDF0, 1, 0\nmovff POSTINC0\nword2 v + 6\n"
         "subwfb INDF0, 1, 0\nmovff INDF0\nword2 v + 7\n"),
      on("*p--", 1445, 2, ptr(),
         "decf POSTINC0, 1, 0\nmovlw 0\nsubwfb POSTINC0, 1, 0\nsubwfb POSTINC0, 1, 0\n"
         "subwfb POSTINC0, 1, 0\n"),
      on("*p-- into r", 1446, 2, ptr(),
         "movff INDF0\nword2 v + 4\ndecf POSTINC0, 1, 0\nmovlw 0\nmovff INDF0\nword2 v + 5\n"
         "subwfb POSTINC0, 1, 0\nmovff INDF0\nword2 v + 6\nsubwfb POSTINC0, 1, 0\nmovff INDF0\n"
         "word2 v + 7\nsubwfb INDF0, 1, 0\n"),
      on("rom ++", 1447, 2, ptr(),
         "tblrd\nincf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovlw 0\naddwfc TABLAT, 1, 0\n"
         "tblwtpostinc\ntblrd\naddwfc TABLAT, 1, 0\ntblwtpostinc\ntblrd\naddwfc TABLAT, 1, 0\n"
         "tblwt\n"),
      on("rom ++ into r", 1448, 2, ptr(),
         "tblrd\nincf TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 v + 4\ntblrd\nmovlw 0\n"
         "addwfc TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 v + 5\ntblrd\n"
         "addwfc TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 v + 6\ntblrd\n"
         "addwfc TABLAT, 1, 0\ntblwt\nmovff TABLAT\nword2 v + 7\n"),
      on("rom ++ post", 1449, 2, ptr(),
         "tblrd\nincf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovlw 0\naddwfc TABLAT, 1, 0\n"
         "tblwtpostinc\ntblrd\naddwfc TABLAT, 1, 0\ntblwtpostinc\ntblrd\naddwfc TABLAT, 1, 0\n"
         "tblwt\n"),
      on("rom ++ old into r", 1450, 2, ptr(),
         "tblrd\nmovff TABLAT\nword2 v + 4\nincf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\n"
         "word2 v + 5\nmovlw 0\naddwfc TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\n"
         "word2 v + 6\naddwfc TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\nword2 v + 7\n"
         "addwfc TABLAT, 1, 0\ntblwt\n"),
      on("rom --", 1451, 2, ptr(),
         "tblrd\ndecf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovlw 0\nsubwfb TABLAT, 1, 0\n"
         "tblwtpostinc\ntblrd\nsubwfb TABLAT, 1, 0\ntblwtpostinc\ntblrd\nsubwfb TABLAT, 1, 0\n"
         "tblwt\n"),
      on("rom -- into r", 1452, 2, ptr(),
         "tblrd\ndecf TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 v + 4\ntblrd\nmovlw 0\n"
         "subwfb TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 v + 5\ntblrd\n"
         "subwfb TABLAT, 1, 0\ntblwtpostinc\nmovff TABLAT\nword2 v + 6\ntblrd\n"
         "subwfb TABLAT, 1, 0\ntblwt\nmovff TABLAT\nword2 v + 7\n"),
      on("rom -- post", 1453, 2, ptr(),
         "tblrd\ndecf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovlw 0\nsubwfb TABLAT, 1, 0\n"
         "tblwtpostinc\ntblrd\nsubwfb TABLAT, 1, 0\ntblwtpostinc\ntblrd\nsubwfb TABLAT, 1, 0\n"
         "tblwt\n"),
      on("rom -- old into r", 1454, 2, ptr(),
         "tblrd\nmovff TABLAT\nword2 v + 4\ndecf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\n"
         "word2 v + 5\nmovlw 0\nsubwfb TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\n"
         "word2 v + 6\nsubwfb TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\nword2 v + 7\n"
         "subwfb TABLAT, 1, 0\ntblwt\n"),
  });
}

// The pre forms used as a value name the updated variable; every other form writes only its
// code list.
TEST_F(IncDecLongActions, ResultNamesTheVariable) {
  // This record is both the starting result for each rule and the baseline for the checks, so a
  // word the rule leaves alone must come back equal.
  attrib_t old = stale();
  // Symbol a and offset 5 differ from the operand's v and 2, so a rule that names the operand
  // cannot be mistaken for one that writes nothing.
  old.sym = a;  // r, where the copies go
  old.offset = 5;
  // All rules get the same banked operand, even those meant for access variables or pointers,
  // because only the result record is checked here and not the code.
  for (int rule = 1315; rule <= 1454; ++rule) {
    // Numbers 1343 to 1422 lie between the 24-bit and the 32-bit groups and have no cases in the
    // tests above.
    if (rule > 1342 && rule < 1423) continue;
    SCOPED_TRACE(rule);
    // For 32 bits the naming is what separates paired rules: 1423 and 1424 emit the same
    // instructions, but only 1424 tells its user where the value lies. The same holds for 1427 and
    // 1428, 1431 and 1432, and 1435 and 1436.
    const bool named = rule == 1315 || rule == 1316 || rule == 1321 || rule == 1322 || rule == 1424 ||
                       rule == 1428 || rule == 1432 || rule == 1436;
    const attrib_t x = at(v, 2);
    pcodell_t *p = tree(N(I_NOP));
    p->data.expr.step = 1;
    const attrib_t r = run_rule(rule, p, old, {x});
    // A named result needs no copy: the new value is read from the variable itself, so the symbol
    // and offset must both come from the operand. Otherwise both must still be those of r, the
    // destination.
    EXPECT_EQ(r.sym, named ? v : old.sym);
    EXPECT_EQ(r.offset, named ? 2 : old.offset);
    EXPECT_EQ(r.size, old.size);
    EXPECT_EQ(r.ivalue, old.ivalue);
    // The list returned for each rule is released here before the next one runs. The checks above
    // are EXPECT rather than ASSERT, so a mismatch neither skips this nor ends the loop.
    free_list(r.ilist);
  }
}

}  // namespace
