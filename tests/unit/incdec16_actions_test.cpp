// 16-bit increments and decrements: each rule's action on hand-filled records compared as
// listing text for the steps that matter, the words a pre form names, and trees reduced through
// the real tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kX = "OC_LABEL: x\n";

// Byte instructions on a byte named `f` with destination F and access bit `acc`.
std::string op(const char *inst, const std::string &f, const char *acc) {
  return std::string(inst) + " " + f + ", 1, " + acc + "\n";
}
std::string movff(const std::string &from, const std::string &to) { return "movff " + from + "\nword2 " + to + "\n"; }

// The two halves of the update by the step bytes s0 and s1, incrementing or decrementing.
struct Update {
  bool inc;
  int s0, s1;
  bool one;  // the low byte in one INCF or DECF
  std::string low(const std::string &f, const char *acc) const {
    if (one) return op(inc ? "incf" : "decf", f, acc);
    return "movlw " + std::to_string(s0) + "\n" + op(inc ? "addwf" : "subwf", f, acc);
  }
  std::string high(const std::string &f, const char *acc) const {
    return "movlw " + std::to_string(s1) + "\n" + op(inc ? "addwfc" : "subwfb", f, acc);
  }
};

class IncDec16Actions : public VariablesTest {
 protected:
  pcodell_t *stepped(long step) {
    pcodell_t *p = tree(N(I_PREINC16RAM, N(I_NOP)));
    p->data.expr.step = step;
    return p;
  }
  RuleCase on(const std::string &what, int rule, long step, attrib_t operand, attrib_t r,
              const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t x = operand;
              x.ilist = marker("x");
              return run_rule(rule, stepped(step), r, {x});
            },
            kX + expected};
  }
};

TEST_F(IncDec16Actions, EveryRuleHasItsAction) {
  for (int rule = 1201; rule <= 1260; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
}

// The update by the steps that matter: only the step's low byte picks INCF or DECF in data
// memory, the high-byte pair stays for a zero high byte; in program memory INCF or DECF only
// for the step 1.
TEST_F(IncDec16Actions, Steps) {
  const std::string bank = "movlb high( v + 2 )\n";
  const std::string rd = "tblrd\n", wt_inc = "tblwtpostinc\n", wt = "tblwt\n";
  check_rules({
      on("1", 1205, 1, at(v, 2), stale(), bank + "incf v + 2, 1, 1\nmovlw 0\naddwfc v + 3, 1, 1\n"),
      on("2", 1205, 2, at(v, 2), stale(), bank + "movlw 2\naddwf v + 2, 1, 1\nmovlw 0\naddwfc v + 3, 1, 1\n"),
      on("0x0100", 1205, 0x100, at(v, 2), stale(),
         bank + "movlw 0\naddwf v + 2, 1, 1\nmovlw 1\naddwfc v + 3, 1, 1\n"),
      on("0x0101", 1205, 0x101, at(v, 2), stale(), bank + "incf v + 2, 1, 1\nmovlw 1\naddwfc v + 3, 1, 1\n"),
      on("1", 1229, 1, at(v, 2), stale(), bank + "decf v + 2, 1, 1\nmovlw 0\nsubwfb v + 3, 1, 1\n"),
      on("0x0101", 1229, 0x101, at(v, 2), stale(), bank + "decf v + 2, 1, 1\nmovlw 1\nsubwfb v + 3, 1, 1\n"),
      on("0x0100", 1229, 0x100, at(v, 2), stale(),
         bank + "movlw 0\nsubwf v + 2, 1, 1\nmovlw 1\nsubwfb v + 3, 1, 1\n"),
      on("FSR0, 0x0101", 1209, 0x101, code(nullptr), stale(), "incf POSTINC0, 1, 0\nmovlw 1\naddwfc INDF0, 1, 0\n"),
      on("FSR0, 0x0100", 1233, 0x100, code(nullptr), stale(),
         "movlw 0\nsubwf POSTINC0, 1, 0\nmovlw 1\nsubwfb INDF0, 1, 0\n"),
      on("rom, 1", 1249, 1, code(nullptr), stale(),
         rd + "incf TABLAT, 1, 0\n" + wt_inc + rd + "movlw 0\naddwfc TABLAT, 1, 0\n" + wt),
      on("rom, 0x0101", 1249, 0x101, code(nullptr), stale(),
         rd + "movlw 1\naddwf TABLAT, 1, 0\n" + wt_inc + rd + "movlw 1\naddwfc TABLAT, 1, 0\n" + wt),
      on("rom, 0x0100", 1255, 0x100, code(nullptr), stale(),
         rd + "movlw 0\nsubwf TABLAT, 1, 0\n" + wt_inc + rd + "movlw 1\nsubwfb TABLAT, 1, 0\n" + wt),
      on("rom, 1", 1253, 1, code(nullptr), stale(),
         rd + "decf TABLAT, 1, 0\n" + wt_inc + rd + "movlw 0\nsubwfb TABLAT, 1, 0\n" + wt),
  });
}

// Every form by the step 2, the increments and the decrements (24 rules on) alike. A banked
// variable gets one BANKSEL before everything, copies included; destinations none. Through FSR0
// the forms that copy after the update, and the copies into a slot, step back to the low byte.
TEST_F(IncDec16Actions, DataForms) {
  const attrib_t bx = at(v, 2), ax = at(a, 2), k = in_slot(5), ptr = code(nullptr), rv = at(v, 6), j = in_slot(9);
  const std::string bank = "movlb high( v + 2 )\n";
  for (bool inc : {true, false}) {
    const Update u{inc, 2, 0, false};
    const int d = inc ? 0 : 24;
    auto U = [&](const std::string &lo, const std::string &hi, const char *acc) {
      return u.low(lo, acc) + u.high(hi, acc);
    };
    const std::string ub = U("v + 2", "v + 3", "1"), ua = U("a + 2", "a + 3", "0"), uk = U("5", "6", "0");
    const std::string ufsr0 = U("POSTINC0", "INDF0", "0"), uback = U("POSTINC0", "POSTDEC0", "0");
    const std::string to_r = movff("POSTINC0", "v + 6") + movff("POSTDEC0", "v + 7");
    const std::string to_j = "movf POSTINC0, 0, 0\nmovwf 9, 0\nmovf POSTDEC0, 0, 0\nmovwf 10, 0\n";
    const std::string slot_to_rv = "movsf 5\nword2 v + 6\nmovsf 6\nword2 v + 7\n";
    const std::string slot_to_j = "movss 5\nword2 9\nmovss 6\nword2 10\n";
    check_rules({
        on("banked, tested", 1201 + d, 2, bx, stale(), bank + ub),
        on("access, tested", 1202 + d, 2, ax, stale(), ua),
        on("banked, itself", 1203 + d, 2, bx, stale(), bank + ub),
        on("access, itself", 1204 + d, 2, ax, stale(), ua),
        on("banked", 1205 + d, 2, bx, stale(), bank + ub),
        on("access", 1206 + d, 2, ax, stale(), ua),
        on("banked into r", 1207 + d, 2, bx, rv, bank + movff("v + 2", "v + 6") + movff("v + 3", "v + 7") + ub),
        on("access into r", 1208 + d, 2, ax, rv, movff("a + 2", "v + 6") + movff("a + 3", "v + 7") + ua),
        on("FSR0", 1209 + d, 2, ptr, stale(), ufsr0),
        on("FSR0 into r", 1210 + d, 2, ptr, rv, to_r + ufsr0),
        on("FSR0, tested", 1211 + d, 2, ptr, stale(), ufsr0),
        on("FSR0, pre into r", 1212 + d, 2, ptr, rv, uback + to_r),
        on("slot", 1213 + d, 2, k, stale(), uk),
        on("slot into access r", 1214 + d, 2, k, at(a, 6), "movsf 5\nword2 a + 6\nmovsf 6\nword2 a + 7\n" + uk),
        on("slot into r", 1215 + d, 2, k, rv, slot_to_rv + uk),
        on("access into a slot", 1216 + d, 2, ax, j,
           "movf a + 2, 0, 0\nmovwf 9, 0\nmovf a + 3, 0, 0\nmovwf 10, 0\n" + ua),
        on("banked into a slot", 1217 + d, 2, bx, j,
           bank + "movf v + 2, 0, 1\nmovwf 9, 0\nmovf v + 3, 0, 1\nmovwf 10, 0\n" + ub),
        on("slot into a slot", 1218 + d, 2, k, j, slot_to_j + uk),
        on("slot into itself", 1218 + d, 2, k, k, uk),
        on("FSR0 into a slot", 1219 + d, 2, ptr, j, to_j + uback),
        on("slot, pre", 1220 + d, 2, k, stale(), uk),
        on("slot, pre into access r", 1221 + d, 2, k, at(a, 6), uk + "movsf 5\nword2 a + 6\nmovsf 6\nword2 a + 7\n"),
        on("slot, pre into r", 1222 + d, 2, k, rv, uk + slot_to_rv),
        on("slot, pre into a slot", 1223 + d, 2, k, j, uk + slot_to_j),
        on("slot, pre into itself", 1223 + d, 2, k, k, uk),
        on("FSR0, pre into a slot", 1224 + d, 2, ptr, j, uback + to_j),
    });
  }
}

// The destination FSR0 itself: the copies wait in PRODL:PRODH until the update is done.
TEST_F(IncDec16Actions, DestinationInFsr0) {
  const attrib_t fsr0 = at(FSR0Lsym, 0), ptr = code(nullptr);
  check_rules({
      on("post, step 1", 1210, 1, ptr, fsr0,
         movff("POSTINC0", "PRODL") + movff("POSTDEC0", "PRODH") +
             "incf POSTINC0, 1, 0\nmovlw 0\naddwfc INDF0, 1, 0\n" + movff("PRODL", "FSR0L") +
             movff("PRODH", "FSR0H")),
      on("pre", 1236, 2, ptr, fsr0,
         "movlw 2\nsubwf POSTINC0, 1, 0\nmovlw 0\nsubwfb POSTDEC0, 1, 0\n" + movff("POSTINC0", "PRODL") +
             movff("POSTDEC0", "PRODH") + movff("PRODL", "FSR0L") + movff("PRODH", "FSR0L + 1")),
  });
}

// Program memory: post forms copy each byte right after its read, pre forms the low byte after
// its write and the high byte at the end; TBLPTR as destination is loaded after both writes.
TEST_F(IncDec16Actions, ProgramMemoryForms) {
  const attrib_t ptr = code(nullptr), rv = at(v, 6), j = in_slot(9), tp = at(TBLPTRLsym, 0);
  const std::string rd = "tblrd\n", wt_inc = "tblwtpostinc\n", wt = "tblwt\n";
  const std::string tj = "movf TABLAT, 0, 0\nmovwf 9, 0\n", tj1 = "movf TABLAT, 0, 0\nmovwf 10, 0\n";
  for (bool inc : {true, false}) {
    const Update u{inc, 2, 0, false}, one{inc, 1, 0, true};
    auto lo = [&](const Update &s) { return s.low("TABLAT", "0"); };
    auto hi = [&](const Update &s) { return s.high("TABLAT", "0"); };
    const std::string plain = rd + lo(u) + wt_inc + rd + hi(u) + wt;
    const int pre = inc ? 1249 : 1253, post = inc ? 1251 : 1255;
    const int pre_j = inc ? 1257 : 1258, post_j = inc ? 1260 : 1259;
    check_rules({
        on("pre", pre, 2, ptr, stale(), plain),
        on("post", post, 2, ptr, stale(), plain),
        on("pre into r", pre + 1, 2, ptr, rv,
           rd + lo(u) + wt_inc + movff("TABLAT", "v + 6") + rd + hi(u) + wt + movff("TABLAT", "v + 7")),
        on("post into r", post + 1, 2, ptr, rv,
           rd + movff("TABLAT", "v + 6") + lo(u) + wt_inc + rd + movff("TABLAT", "v + 7") + hi(u) + wt),
        on("pre into a slot, step 1", pre_j, 1, ptr, j, rd + lo(one) + wt_inc + tj + rd + hi(one) + wt + tj1),
        on("post into a slot", post_j, 2, ptr, j, rd + tj + lo(u) + wt_inc + rd + tj1 + hi(u) + wt),
        on("pre into TBLPTR", pre + 1, 2, ptr, tp,
           rd + lo(u) + wt_inc + movff("TABLAT", "PRODL") + rd + hi(u) + wt + movff("PRODL", "TBLPTRL") +
               movff("TABLAT", "TBLPTRL + 1")),
        on("post into TBLPTR", post + 1, 2, ptr, tp,
           rd + movff("TABLAT", "PRODL") + lo(u) + wt_inc + rd + movff("TABLAT", "PRODH") + hi(u) + wt +
               movff("PRODL", "TBLPTRL") + movff("PRODH", "TBLPTRL + 1")),
    });
  }
}

// A pre form used as a value names the variable itself; the others leave the location words.
TEST_F(IncDec16Actions, ResultNamesTheVariable) {
  const attrib_t old = stale();
  struct {
    int rule;
    attrib_t x;
    bool named;
  } cases[] = {{1203, at(v, 2), true},  {1204, at(a, 4), true},  {1227, at(v, 2), true},   {1228, at(a, 4), true},
               {1201, at(v, 2), false}, {1206, at(a, 4), false}, {1213, in_slot(3), false}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run_rule(c.rule, stepped(1), old, {c.x});
    EXPECT_EQ(r.sym, c.named ? c.x.sym : old.sym);
    EXPECT_EQ(r.offset, c.named ? c.x.offset : old.offset);
    free_list(r.ilist);
  }
}

// Whole trees: the rule the labeller picks and the code.
TEST_F(IncDec16Actions, Trees) {
  struct {
    const char *what;
    int op, goal, rule;
    long step;
    std::string expected;
  } cases[] = {
      {"++w tested", I_PREINC16RAM, NT_stmt_Z, 1201, 1,
       "movlb high( v + 2 )\nincf v + 2, 1, 1\nmovlw 0\naddwfc v + 3, 1, 1\n"},
      {"w-- by a 257-byte step", I_PSTDEC16RAM, NT_stmt, 1229, 0x101,
       "movlb high( v + 2 )\ndecf v + 2, 1, 1\nmovlw 1\nsubwfb v + 3, 1, 1\n"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    pcodell_t *sum = N(I_cop16, id(I_IDRAM16, v), K(I_CNST16, CONST_U16, 2));
    sum->data.expr.cop = B_ADD;
    pcodell_t *p = N(c.op, N(I_IND16RAM16, sum));
    p->data.expr.step = c.step;
    const attrib_t r = reduce(p, c.goal);
    EXPECT_EQ(chosen(p, c.goal), c.rule);
    EXPECT_EQ(listed(r.ilist), c.expected);
  }
}

}  // namespace
