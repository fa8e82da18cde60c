// Stores through FSR0 and members reached through a pointer: each rule's action on hand-filled
// records compared as listing text, and a few trees reduced through the real tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

class Fsr0StoreActions : public VariablesTest {
 protected:
  // Kid 0's code (marker "x") loads FSR0, kid 1's (marker "y") gives the value.
  RuleCase through(const char *what, int rule, attrib_t target, attrib_t value, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t t = target, s = value;
              t.ilist = marker("x");
              s.ilist = marker("y");
              return run_rule(rule, node, stale(), {t, s});
            },
            expected};
  }

  // A member at offset m of the structure a pointer addresses: the store (or, for rule 275, the
  // load) over it, the stored literal being `word`.
  pcodell_t *member_node(int rule, long m, uint32_t word = 0) {
    pcodell_t *member = N(I_MEMBERRAM16, N(I_INDXRAM16, N(I_NOP)));
    member->data.expr.member.offset = m;
    if (rule == 275) return tree(N(I_IND8RAM16, member));
    if (rule == 274) return tree(N(I_MOV8, N(I_IND8RAM16, member), N(I_NOP)));
    return tree(N(I_MOV16, N(I_IND16RAM16, member), K(I_CNST16, CONST_U16, word)));
  }
  RuleCase member(int rule, long m, attrib_t pointer, const std::string &expected) {
    const std::string what = "offset " + std::to_string(m);
    return {what, rule,
            [=] {
              attrib_t ptr = pointer, val = at(a, 2);
              ptr.ilist = marker("x");
              pcodell_t *p = member_node(rule, m);
              if (rule != 273 && rule != 274) return run_rule(rule, p, stale(), {ptr});
              val.ilist = marker("y");  // only a rule with a value joins its code
              return run_rule(rule, p, stale(), {ptr, val});
            },
            expected};
  }
};

const char *const kX = "OC_LABEL: x\n";
const char *const kY = "OC_LABEL: y\n";
const std::string kYX = std::string(kY) + kX;
const std::string kXY = std::string(kX) + kY;

// The value's code comes first, the pointer's last. A word goes up and back; from a data
// location wider values leave FSR0 past them, from a slot on their last byte.
TEST_F(Fsr0StoreActions, LocationsThroughFsr0) {
  check_rules({
      through("byte from banked RAM", 210, code(nullptr), at(v, 3), kYX + "movff v + 3\nword2 INDF0\n"),
      through("word from the access bank", 279, code(nullptr), at(a, 1),
              kYX + "movff a + 1\nword2 POSTINC0\nmovff a + 2\nword2 POSTDEC0\n"),
      through("three bytes", 318, code(nullptr), at(a, 0),
              kYX + "movff a\nword2 POSTINC0\nmovff a + 1\nword2 POSTINC0\nmovff a + 2\nword2 POSTINC0\n"),
      through("four bytes", 351, code(nullptr), at(v, 4),
              kYX + "movff v + 4\nword2 POSTINC0\nmovff v + 5\nword2 POSTINC0\nmovff v + 6\nword2 POSTINC0\n"
                    "movff v + 7\nword2 POSTINC0\n"),
      through("byte from a slot", 213, code(nullptr), in_slot(5), kYX + "movsf 5\nword2 INDF0\n"),
      through("word from a slot", 281, code(nullptr), in_slot(5),
              kYX + "movsf 5\nword2 POSTINC0\nmovsf 6\nword2 POSTDEC0\n"),
      through("three bytes from a slot", 320, code(nullptr), in_slot(5),
              kYX + "movsf 5\nword2 POSTINC0\nmovsf 6\nword2 POSTINC0\nmovsf 7\nword2 INDF0\n"),
      through("four bytes from a slot", 352, code(nullptr), in_slot(0),
              kYX + "movsf 0\nword2 POSTINC0\nmovsf 1\nword2 POSTINC0\nmovsf 2\nword2 POSTINC0\n"
                    "movsf 3\nword2 INDF0\n"),
  });
}

TEST_F(Fsr0StoreActions, ResultNamesTheValueOrNothing) {
  const attrib_t old = stale();
  struct {
    int rule;
    attrib_t value;
    sym_t *sym;  // null: left as it was
    bool offset_written;
  } cases[] = {
      {210, at(v, 3), nullptr, false}, {278, at(v, 3), nullptr, false},  // read again through FSR0
      {213, in_slot(5), nullptr, false}, {281, in_slot(5), nullptr, false},
      {211, at(a, 3), a, true},          {280, at(v, 3), v, true},
      {319, at(v, 3), v, true},          {350, at(a, 3), a, true},
      {214, in_slot(5), nullptr, true},  {282, in_slot(5), nullptr, true},
      {320, in_slot(5), nullptr, true},  {352, in_slot(5), nullptr, true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run_rule(c.rule, node, old, {code(nullptr), c.value});
    EXPECT_EQ(r.sym, c.sym != nullptr ? c.sym : old.sym);
    EXPECT_EQ(r.offset, c.offset_written ? c.value.offset : old.offset);
    EXPECT_EQ(r.size, old.size);
    free_list(r.ilist);
  }
}

// Through a pointer whose code may use W, W waits on the software stack; a pointer held in a
// variable is copied into FSR0 after both lists, which leaves W alone.
TEST_F(Fsr0StoreActions, StoresOfW) {
  const std::string pop = "movf POSTDEC1, 1, 0\nmovf INDF1, 0, 0\n";
  const std::string load = "movff v + 2\nword2 FSR0L\nmovff v + 3\nword2 FSR0L + 1\n";
  check_rules({
      through("byte, pointer computed", 215, code(nullptr), code(nullptr),
              kY + std::string("movwf POSTINC1, 0\n") + kX + pop + "movwf INDF0, 0\n"),
      through("word with a zero high byte, pointer computed", 283, code(nullptr), code(nullptr),
              kY + std::string("movwf POSTINC1, 0\n") + kX + pop + "movwf POSTINC0, 0\nclrf POSTDEC0, 0\n"),
      through("byte, pointer in a variable", 198, at(v, 2), code(nullptr), kXY + load + "movwf INDF0, 0\n"),
      through("word, pointer in a variable", 253, at(v, 2), code(nullptr),
              kXY + load + "movwf POSTINC0, 0\nclrf POSTDEC0, 0\n"),
  });
}

// Up to offset 127 a member is reached through PLUSW0, which adds W as a signed byte; a member
// reaching past it moves FSR0 to the member and takes the offset-0 form.
TEST_F(Fsr0StoreActions, MembersByOffset) {
  const std::string load = std::string(kX) + "movff v + 2\nword2 FSR0L\nmovff v + 3\nword2 FSR0L + 1\n";
  const std::string load_y = std::string(kX) + kY + "movff v + 2\nword2 FSR0L\nmovff v + 3\nword2 FSR0L + 1\n";
  auto bump = [](int lo, int hi) {
    return "movlw " + std::to_string(lo) + "\naddwf FSR0L, 1, 0\nmovlw " + std::to_string(hi) +
           "\naddwfc FSR0H, 1, 0\n";
  };
  const attrib_t p = at(v, 2);
  check_rules({
      member(272, 0, p, load + "clrf POSTINC0, 0\nclrf POSTDEC0, 0\n"),
      member(272, 4, p, load + "movlw 4\nclrf PLUSW0, 0\nmovlw 5\nclrf PLUSW0, 0\n"),
      member(272, 126, p, load + "movlw 126\nclrf PLUSW0, 0\nmovlw 127\nclrf PLUSW0, 0\n"),
      member(272, 127, p, load + bump(127, 0) + "clrf POSTINC0, 0\nclrf POSTDEC0, 0\n"),
      member(272, 300, p, load + bump(44, 1) + "clrf POSTINC0, 0\nclrf POSTDEC0, 0\n"),
      member(273, 0, p, load_y + "movff a + 2\nword2 POSTINC0\nmovff a + 3\nword2 POSTDEC0\n"),
      member(273, 4, p, load_y + "movlw 4\nmovff a + 2\nword2 PLUSW0\nmovlw 5\nmovff a + 3\nword2 PLUSW0\n"),
      member(273, 128, p, load_y + bump(128, 0) + "movff a + 2\nword2 POSTINC0\nmovff a + 3\nword2 POSTDEC0\n"),
      member(273, 200, p, load_y + bump(200, 0) + "movff a + 2\nword2 POSTINC0\nmovff a + 3\nword2 POSTDEC0\n"),
      member(274, 0, p, load_y + "movff a + 2\nword2 INDF0\n"),
      member(274, 127, p, load_y + "movlw 127\nmovff a + 2\nword2 PLUSW0\n"),
      member(274, 128, p, load_y + bump(128, 0) + "movff a + 2\nword2 INDF0\n"),
      member(274, 300, p, load_y + bump(44, 1) + "movff a + 2\nword2 INDF0\n"),
      member(275, 0, p, load + "movf INDF0, 0, 0\n"),
      member(275, 4, p, load + "movlw 4\nmovf PLUSW0, 0, 0\n"),
      member(275, 127, p, load + "movlw 127\nmovf PLUSW0, 0, 0\n"),
      member(275, 200, p, load + bump(200, 0) + "movf INDF0, 0, 0\n"),
      // The pointer in a frame slot: loaded from the slot, the member addressed the same way.
      member(271, 0, in_slot(6), std::string(kX) + "movsf 6\nword2 FSR0L\nmovsf 7\nword2 FSR0H\n"
                                                   "clrf POSTINC0, 0\nclrf POSTDEC0, 0\n"),
      member(271, 4, in_slot(6), std::string(kX) + "movsf 6\nword2 FSR0L\nmovsf 7\nword2 FSR0H\n"
                                                   "movlw 4\nclrf PLUSW0, 0\nmovlw 5\nclrf PLUSW0, 0\n"),
      member(271, 200, in_slot(6), std::string(kX) + "movsf 6\nword2 FSR0L\nmovsf 7\nword2 FSR0H\n" + bump(200, 0) +
                                                     "clrf POSTINC0, 0\nclrf POSTDEC0, 0\n"),
  });
}

// The clearing rules are offered for 0 only; any other literal stops before anything is emitted.
TEST_F(Fsr0StoreActions, MemberClearOfAnotherValueIsRefused) {
  EXPECT_DEATH(run_rule(272, member_node(272, 4, 1), {}, {at(v, 2)}), kDeath);
  EXPECT_DEATH(run_rule(271, member_node(271, 0, 0x100), {}, {in_slot(6)}), kDeath);
}

// `p->m = y` with the pointer and y in banked variables, labelled and reduced.
TEST_F(Fsr0StoreActions, MemberStoreReduced) {
  sym_t *ptr = variable("p", 2);
  pcodell_t *member = N(I_MEMBERRAM16, N(I_INDXRAM16, N(I_IND16RAM16, id(I_IDRAM16, ptr))));
  member->data.expr.member.offset = 200;
  pcodell_t *p = N(I_MOV8, N(I_IND8RAM16, member), N(I_IND8RAM16, id(I_IDRAM16, v)));
  const attrib_t r = reduce(p, NT_stmt);
  ASSERT_EQ(chosen(p, NT_stmt), 274);
  EXPECT_EQ(listing(r.ilist),
            "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\nmovlw 200\naddwf FSR0L, 1, 0\nmovlw 0\n"
            "addwfc FSR0H, 1, 0\nmovff v\nword2 INDF0\n");
  free_list(r.ilist);
}

// `*p = y` for a word, the pointer and y in banked variables: y's moves follow the pointer's
// load, and the store reaches `stmt` through the structure class's chain rules.
TEST_F(Fsr0StoreActions, StoreThroughPointerReduced) {
  sym_t *ptr = variable("p", 2);
  pcodell_t *p =
      N(I_MOV16, N(I_IND16RAM16, N(I_IND16RAM16, id(I_IDRAM16, ptr))), N(I_IND16RAM16, id(I_IDRAM16, v)));
  const attrib_t r = reduce(p, NT_stmt);
  EXPECT_EQ(chosen(p, NT_stmt), 100);
  EXPECT_EQ(chosen(p, NT_rvstructfsr0), 3721);
  EXPECT_EQ(chosen(p, NT_rv16fsr0), 278);
  EXPECT_EQ(listing(r.ilist),
            "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\n"
            "movff v\nword2 POSTINC0\nmovff v + 1\nword2 POSTDEC0\n");
  free_list(r.ilist);
}

}  // namespace
