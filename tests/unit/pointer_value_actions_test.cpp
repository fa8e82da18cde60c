// Pointer values and loads through FSR0 and TBLPTR: each rule's action on hand-filled records
// compared as listing text, and a few trees reduced through the real tables.
#include <gtest/gtest.h>

#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "support/state.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kX = "OC_LABEL: x\n";

class PointerValueActions : public VariablesTest {
 protected:
  // The rule's one kid (its code the marker "x") into the destination `dest`.
  RuleCase into(const char *what, int rule, attrib_t dest, attrib_t kid, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t k = kid;
              k.ilist = marker("x");
              return run_rule(rule, node, dest, {k});
            },
            kX + expected};
  }
  static attrib_t sized(attrib_t a, int size) {
    a.size = size;
    return a;
  }
  // The frame slot of a local at `frame_offset`.
  sym_t *local(const char *name, int frame_offset) {
    sym_t *s = variable(name);
    s->data.var.offset = frame_offset;
    return s;
  }
};

// Each byte of the address by MOVLW: banked destinations select their bank once.
TEST_F(PointerValueActions, AddressesAsPointerValues) {
  check_rules({
      into("data address into the access bank", 2390, at(a, 2), at(v, 3),
           "movlw v + 3\nmovwf a + 2, 0\nmovlw high( v + 3 )\nmovwf a + 3, 0\n"),
      into("data address into banked RAM", 2391, at(v, 0), at(a, 0),
           "movlb high( v )\nmovlw a\nmovwf v, 1\nmovlw high( a )\nmovwf v + 1, 1\n"),
      into("data address into FSR0", 2390, at(FSR0Lsym, 0), at(v, 0),
           "movlw v\nmovwf FSR0L, 0\nmovlw high( v )\nmovwf FSR0L + 1, 0\n"),
      into("near rom address into TBLPTR", 2394, at(TBLPTRLsym, 0), at(v, 1),
           "movlw v + 1\nmovwf TBLPTRL, 0\nmovlw high( v + 1 )\nmovwf TBLPTRL + 1, 0\n"),
      into("near rom address into banked RAM", 2395, at(v, 4), at(a, 0),
           "movlb high( v + 4 )\nmovlw a\nmovwf v + 4, 1\nmovlw high( a )\nmovwf v + 5, 1\n"),
      into("far rom address into TBLPTR", 2396, at(TBLPTRLsym, 0), at(v, 2),
           "movlw v + 2\nmovwf TBLPTRL, 0\nmovlw high( v + 2 )\nmovwf TBLPTRL + 1, 0\nmovlw upper( v + 2 )\n"
           "movwf TBLPTRL + 2, 0\n"),
      into("far rom address into banked RAM", 2397, at(v, 0), at(a, 0),
           "movlb high( v )\nmovlw a\nmovwf v, 1\nmovlw high( a )\nmovwf v + 1, 1\nmovlw upper( a )\n"
           "movwf v + 2, 1\n"),
  });
}

// FSR2 plus the slot: slot 0 copies FSR2 without a bank; otherwise the high byte takes the
// carry only with a stack that may span banks, or for a slot below the frame.
TEST_F(PointerValueActions, FrameAddresses) {
  for (int wide : {0, 1}) {
    SCOPED_TRACE(wide);
    stack_multi_bank_flag = wide;  // the fixture restores it
    const std::string carry = "movlw 0\naddwfc FSR2L + 1, 0, 0\n";
    check_rules({
        into("slot 0 into the access bank", 2392, at(a, 0), in_slot(0),
             "movff FSR2L\nword2 a\nmovff FSR2L + 1\nword2 a + 1\n"),
        into("slot 0 into banked RAM: no bank", 2393, at(v, 2), in_slot(0),
             "movff FSR2L\nword2 v + 2\nmovff FSR2L + 1\nword2 v + 3\n"),
        into("slot 5 into the access bank", 2392, at(a, 0), in_slot(5),
             "movf FSR2L, 0, 0\naddlw 5\nmovwf a, 0\n" +
                 (wide ? carry + "movwf a + 1, 0\n" : "movff FSR2L + 1\nword2 a + 1\n")),
        into("slot 95 into banked RAM", 2393, at(v, 0), in_slot(95),
             "movlb high( v )\nmovf FSR2L, 0, 0\naddlw 95\nmovwf v, 1\n" +
                 (wide ? carry + "movwf v + 1, 1\n" : "movff FSR2L + 1\nword2 v + 1\n")),
        into("slot 1 into FSR0", 2392, at(FSR0Lsym, 0), in_slot(1),
             "movf FSR2L, 0, 0\naddlw 1\nmovwf FSR0L, 0\n" +
                 (wide ? carry + "movwf FSR0L + 1, 0\n" : "movff FSR2L + 1\nword2 FSR0L + 1\n")),
        into("a slot below the frame", 2393, at(v, 0), in_slot(-3),
             "movlb high( v )\nmovf FSR2L, 0, 0\naddlw 253\nmovwf v, 1\nmovlw 255\naddwfc FSR2L + 1, 0, 0\n"
             "movwf v + 1, 1\n"),
    });
  }
}

// Each byte through FSR0 in turn, FSR0 left on the last; a word read into FSR0 itself waits
// in W for its low byte.
TEST_F(PointerValueActions, LoadsThroughFsr0) {
  check_rules({
      into("byte", 2398, at(v, 2), code(nullptr), "movff INDF0\nword2 v + 2\n"),
      into("word into the access bank", 2399, at(a, 0), code(nullptr),
           "movff POSTINC0\nword2 a\nmovff INDF0\nword2 a + 1\n"),
      into("word into banked RAM", 2400, at(v, 1), code(nullptr),
           "movff POSTINC0\nword2 v + 1\nmovff INDF0\nword2 v + 2\n"),
      into("three bytes", 2401, at(v, 0), code(nullptr),
           "movff POSTINC0\nword2 v\nmovff POSTINC0\nword2 v + 1\nmovff INDF0\nword2 v + 2\n"),
      into("four bytes", 2402, at(a, 4), code(nullptr),
           "movff POSTINC0\nword2 a + 4\nmovff POSTINC0\nword2 a + 5\nmovff POSTINC0\nword2 a + 6\n"
           "movff INDF0\nword2 a + 7\n"),
      into("aggregate of the record's size", 2403, sized(at(v, 1), 3), code(nullptr),
           "movff POSTINC0\nword2 v + 1\nmovff POSTINC0\nword2 v + 2\nmovff INDF0\nword2 v + 3\n"),
      into("aggregate of one byte", 2403, sized(at(v, 0), 1), code(nullptr), "movff INDF0\nword2 v\n"),
      into("aggregate of no byte", 2403, sized(at(v, 0), 0), code(nullptr), ""),
      into("pointer read through itself", 2399, at(FSR0Lsym, 0), code(nullptr),
           "movf POSTINC0, 0, 0\nmovff INDF0\nword2 FSR0L + 1\nmovwf FSR0L, 0\n"),
      into("pointer read through itself, its bank selected first", 2400, at(FSR0Lsym, 0), code(nullptr),
           "movlb high( FSR0L )\nmovf POSTINC0, 0, 0\nmovff INDF0\nword2 FSR0L + 1\nmovwf FSR0L, 0\n"),
  });
}

// An aggregate of a pointer's size read into TBLPTR is no pointer: each byte in turn.
TEST_F(PointerValueActions, AggregateIntoTblptrByteByByte) {
  check_rules({
      into("two bytes", 2410, sized(at(TBLPTRLsym, 0), 2), code(nullptr),
           "tblrdpostinc\nmovff TABLAT\nword2 TBLPTRL\ntblrd\nmovff TABLAT\nword2 TBLPTRL + 1\n"),
  });
}

// `p = &l` for a local at frame offset 6, and `x = **pp`, all in banked variables.
TEST_F(PointerValueActions, FrameAddressStoredReduced) {
  sym_t *ptr = variable("p", 2);
  pcodell_t *p = N(I_MOV16, N(I_IND16RAM16, id(I_IDRAM16, ptr)), id(I_IDSTK, local("l", 6)));
  const attrib_t r = reduce(p, NT_stmt);
  EXPECT_EQ(chosen(p->right, NT_rv16ram16), 2393);
  EXPECT_EQ(listing(r.ilist), "movlb high( p )\nmovf FSR2L, 0, 0\naddlw 6\nmovwf p, 1\nmovff FSR2L + 1\nword2 p + 1\n");
  free_list(r.ilist);
}

TEST_F(PointerValueActions, PointerReadThroughPointerReduced) {
  sym_t *pp = variable("pp", 2);
  pcodell_t *load = N(I_IND8RAM16, N(I_IND16RAM16, N(I_IND16RAM16, id(I_IDRAM16, pp))));
  pcodell_t *p = N(I_MOV8, N(I_IND8RAM16, id(I_IDRAM16, v)), load);
  const attrib_t r = reduce(p, NT_stmt);
  EXPECT_EQ(chosen(p, NT_stmt), 100);
  EXPECT_EQ(chosen(p, NT_rvstructfsr0), 3720);
  EXPECT_EQ(chosen(load->left, NT_rv16ram8), 2399);
  EXPECT_EQ(listing(r.ilist),
            "movff pp\nword2 FSR0L\nmovff pp + 1\nword2 FSR0L + 1\n"
            "movf POSTINC0, 0, 0\nmovff INDF0\nword2 FSR0L + 1\nmovwf FSR0L, 0\nmovff INDF0\nword2 v\n");
  free_list(r.ilist);
}

}  // namespace
