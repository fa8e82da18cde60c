// Structure members: a member at a known place is its structure's record moved by the offset;
// through FSR0 or TBLPTR the pointer moves on, and an address wanted elsewhere is copied out.
#include <gtest/gtest.h>

#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

class MemberActions : public VariablesTest {
 protected:
  // The member node `op` of offset k, under the indirection `over` of `size` bytes (none: the
  // member node is the root).
  pcodell_t *member(int op, long k, int over = I_NOP, long size = 0) {
    pcodell_t *m = N(op, N(I_INDXRAM16, N(I_NOP)));
    m->data.expr.member.offset = k;
    if (over == I_NOP) return tree(m);
    pcodell_t *p = N(over, m);
    p->data.expr.size = size;
    return tree(p);
  }
  // Kid 0's code (marker "s") loads the pointer; the result record as the consumer left it.
  RuleCase through(const char *what, int rule, pcodell_t *p, attrib_t own, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t kid = code(marker("s"));
              return run_rule(rule, p, own, {kid});
            },
            expected};
  }
};

const std::string kS = "OC_LABEL: s\n";

TEST_F(MemberActions, KnownPlacesAreMovedByTheOffset) {
  struct {
    const char *what;
    int rule;
    pcodell_t *p;
    attrib_t kid;
    int offset, size;
  } cases[] = {
      {"offset 0 in banked RAM", 3745, member(I_MEMBERRAM16, 0, I_IND8RAM16), at(v, 2), 2, 9},
      {"offset 5 of a frame slot 12", 3665, member(I_MEMBERRAM16, 5), in_slot(12), 17, 9},
      {"offset 5 in the frame, read by the byte rule", 3751, member(I_MEMBERRAM16, 5, I_IND8RAM16), in_slot(12),
       17, 9},
      {"offset 300 in the access bank", 3742, member(I_MEMBERRAM8, 300, I_IND24RAM8), at(a, 1), 301, 9},
      {"address in program memory", 3690, member(I_MEMBERROM24, 300), at(v, 0), 300, 9},
      {"value in program memory", 3762, member(I_MEMBERROM16, 7, I_IND24ROM16), at(v, 1), 8, 9},
      // An aggregate member takes its own size, whatever the structure's place.
      {"aggregate in banked RAM", 3749, member(I_MEMBERRAM16, 1, I_INDXRAM16, 6), at(v, 0), 1, 6},
      {"aggregate in RAM under a program-memory member", 3794, member(I_MEMBERROM16, 1, I_INDXROM16, 6),
       at(v, 0), 1, 6},
      {"aggregate in the frame", 3754, member(I_MEMBERRAM16, 1, I_IND8RAM16, 6), in_slot(12), 13, 6},
      {"aggregate in far program memory", 3769, member(I_MEMBERROM24, 1, I_INDXROM24, 6), at(v, 0), 1, 6},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    attrib_t kid = c.kid;
    kid.size = 9;
    kid.bit_pos = 3;
    kid.ilist = marker("s");
    const attrib_t r = run_rule(c.rule, c.p, stale(), {kid});
    EXPECT_EQ(r.sym, kid.sym);
    EXPECT_EQ(r.offset, c.offset);
    EXPECT_EQ(r.size, c.size);
    EXPECT_EQ(r.bit_pos, 3);  // the whole record copied
    EXPECT_EQ(listing(r.ilist), kS);
    free_list(r.ilist);
  }
}

// The offset's bytes by the pointer-advance routines: nothing for 0, MOVF POSTINC0,F for 1 in
// RAM, the carry running through every higher byte.
TEST_F(MemberActions, AddressesThroughAPointer) {
  const attrib_t in_fsr0 = at(FSR0Lsym, 0), in_tblptr = at(TBLPTRLsym, 0), in_v = at(v, 4);
  const std::string bump300 = "movlw 44\naddwf FSR0L, 1, 0\nmovlw 1\naddwfc FSR0L + 1, 1, 0\n";
  check_rules({
      through("offset 0, wanted in FSR0", 3680, member(I_MEMBERRAM16, 0), in_fsr0, kS),
      through("offset 1, wanted in FSR0", 3681, member(I_MEMBERRAM16, 1), in_fsr0, kS + "movf POSTINC0, 1, 0\n"),
      through("offset 300, wanted in FSR0", 3684, member(I_MEMBERRAM16, 300), in_fsr0, kS + bump300),
      through("offset 300, wanted in RAM", 3682, member(I_MEMBERRAM16, 300), in_v,
              kS + bump300 + "movff FSR0L\nword2 v + 4\nmovff FSR0L + 1\nword2 v + 5\n"),
      through("offset 0, wanted in RAM", 3683, member(I_MEMBERRAM16, 0), in_v,
              kS + "movff FSR0L\nword2 v + 4\nmovff FSR0L + 1\nword2 v + 5\n"),
      through("near program memory, offset 1, wanted in TBLPTR", 3696, member(I_MEMBERROM16, 1), in_tblptr,
              kS + "incf TBLPTRL, 1, 0\nmovlw 0\naddwfc TBLPTRL + 1, 1, 0\n"),
      through("near program memory, offset 0x200, wanted in RAM", 3699, member(I_MEMBERROM16, 0x200), in_v,
              kS + "movlw 2\naddwf TBLPTRL + 1, 1, 0\nmovff TBLPTRL\nword2 v + 4\nmovff TBLPTRL + 1\nword2 v + 5\n"),
      through("far program memory, offset 2, wanted in RAM", 3700, member(I_MEMBERROM24, 2), at(v, 0),
              kS + "movlw 2\naddwf TBLPTRL, 1, 0\nmovlw 0\naddwfc TBLPTRL + 1, 1, 0\nmovlw 0\n"
                   "addwfc TBLPTRL + 2, 1, 0\nmovff TBLPTRL\nword2 v\nmovff TBLPTRL + 1\nword2 v + 1\n"
                   "movff TBLPTRL + 2\nword2 v + 2\n"),
      through("far program memory, offset 0, wanted in TBLPTR", 3704, member(I_MEMBERROM24, 0), in_tblptr, kS),
  });
}

// A member's value is read where the moved pointer points; only an aggregate's record gains
// its size, and no record names a location.
TEST_F(MemberActions, ValuesThroughAPointer) {
  check_rules({
      through("byte at offset 1 in RAM", 3755, member(I_MEMBERRAM16, 1, I_IND8RAM16), stale(),
              kS + "movf POSTINC0, 1, 0\n"),
      through("long at offset 0 in RAM", 3758, member(I_MEMBERRAM16, 0, I_IND32RAM16), stale(), kS),
      through("word at offset 128 in near program memory", 3771, member(I_MEMBERROM16, 128, I_IND16ROM16), stale(),
              kS + "movlw 128\naddwf TBLPTRL, 1, 0\nmovlw 0\naddwfc TBLPTRL + 1, 1, 0\n"),
      through("byte at offset 1 in far program memory", 3775, member(I_MEMBERROM24, 1, I_IND8ROM24), stale(),
              kS + "incf TBLPTRL, 1, 0\nmovlw 0\naddwfc TBLPTRL + 1, 1, 0\nmovlw 0\naddwfc TBLPTRL + 2, 1, 0\n"),
  });
  const attrib_t old = stale();
  for (int rule : {3759, 3774, 3779, 3757}) {
    SCOPED_TRACE(rule);
    const int op = rule == 3759 ? I_MEMBERRAM16 : rule == 3774 ? I_MEMBERROM16 : I_MEMBERROM24;
    const attrib_t r = run_rule(rule, member(op, 1, rule == 3757 ? I_IND24RAM16 : I_INDXRAM16, 6), old,
                                {code(nullptr)});
    EXPECT_EQ(r.size, rule == 3757 ? old.size : 6);
    EXPECT_EQ(r.sym, old.sym);
    EXPECT_EQ(r.offset, old.offset);
    free_list(r.ilist);
  }
}

// Through the real tables: s.m of a banked structure and p->m of a structure in the frame cost
// nothing; the member of a structure behind a pointer in RAM is the load plus the advance.
TEST_F(MemberActions, Trees) {
  sym_t *s = variable("s", 8);
  auto member_of = [&](pcodell_t *structure, long k, int ind, int op = I_MEMBERRAM16) {
    pcodell_t *m = N(op, structure);
    m->data.expr.member.offset = k;
    return N(ind, m);
  };
  auto whole = [](int ind, pcodell_t *address) {
    pcodell_t *p = N(ind, address);
    p->data.expr.size = 8;
    return p;
  };
  attrib_t r = reduce(member_of(whole(I_INDXRAM16, id(I_IDRAM16, s)), 5, I_IND16RAM16), NT_v16ram16);
  EXPECT_EQ(r.sym, s);
  EXPECT_EQ(r.offset, 5);
  EXPECT_EQ(r.ilist, nullptr);
  sym_t *l = variable("l", 8);
  l->data.var.offset = 12;
  r = reduce(member_of(whole(I_INDXRAM16, id(I_IDSTK, l)), 5, I_IND8RAM16), NT_v8stk_i);
  EXPECT_EQ(r.offset, 17);
  EXPECT_EQ(r.ilist, nullptr);
  sym_t *rs = variable("rs", 8);
  r = reduce(member_of(whole(I_INDXROM16, id(I_IDROM16, rs)), 3, I_IND8ROM16, I_MEMBERROM16), NT_v8rom16);
  EXPECT_EQ(r.sym, rs);
  EXPECT_EQ(r.offset, 3);
}

}  // namespace
