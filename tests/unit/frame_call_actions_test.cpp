// Calls, arguments, returns, members and narrowing of the non-extended program, run through its
// action tables: arguments pushed from frame slots (INDF2, MOVLW and PLUSW2, the walk up and back),
// calls whose 3- and 4-byte values stay in the math accumulator, the member of a returned
// aggregate copied out before its bytes are dropped, aggregate returns placed below the frame
// pointer, members of frame objects and of aggregates behind FSR0, and narrowings of frame values
// that keep the record and emit nothing. The transfer and the drop are the calling routines' own
// code; the cases build their expected text from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk-call.h"
#include "codegen/genvzktmp.h"
#include "frontend/symtbl.h"

namespace {

using namespace action_test;

// Makes kid records whose code is a single named label, and builds the expected text from the same
// names. A case thus shows where an action puts each kid's code in relation to the markers, the
// transfer and the drop.
class FrameCalls : public NonextendedVariablesTest {
 protected:

  // The record comes in by value, so the caller's copy keeps its empty list and can serve for
  // several runs, each with a new marker.
  attrib_t rec(attrib_t r, const char *name) {
    r.ilist = marker(name);
    return r;
  }
  static std::string mark(const char *name) { return std::string("OC_LABEL: ") + name + "\n"; }
  static std::string rep(int n, const std::string &s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }
  // The own record as the call rules' pre-order action leaves it.
  static attrib_t opened() {
    // A call rule's post-order action takes the save marker from this list and sets it between the
    // callee's code and the arguments. A case that runs only the post-order action has to supply
    // it.
    attrib_t own{};
    own.ilist = objPushTemps(kLine, kFile);
    return own;
  }
  pcodell_t *call(int op, long arg_bytes, long value_bytes) {
    // The kids stand for the callee and the arguments. The node is returned without tree(), so
    // that it can still be hung below a member node first.
    pcodell_t *p = N(op, N(I_NOP), N(I_NOP));
    p->data.call.arg_size = arg_bytes;
    p->value_size = value_bytes;
    return p;
  }
  std::string direct(int n) { return listed(ovzk_call_direct(a, 0, n, kLine, kFile)); }
  static std::string drop(int n) { return listed(s_call_pop_argframe(n, kLine, kFile)); }
  static std::string room(int n) { return listed(ovzkStackAlloc(n, kLine, kFile)); }
  static std::string save() { return "<save temps>\n"; }
  static std::string restore() { return "<restore temps>\n"; }
  // The listing of a list with the save and restore markers, which it frees.
  static std::string shown(ocode_t *list) {
    // The two marker types get readable names here; everything else goes through listing() one
    // instruction at a time.
    std::string out;
    for (const ocode_t *oc = list; oc != nullptr; oc = oc->next) {
      if (oc->type == OC_PUSHTEMPS) out += save();
      else if (oc->type == OC_POPTEMPS) out += restore();
      else {
        ocode_t one = *oc;
        // Without cutting the link in the copy, listing() would print the rest of the list again
        // at every step. The original keeps its link, which the loop needs to go on.
        one.next = nullptr;
        out += listing(&one);
      }
    }
    // The list is gone after this, so a case may still read the symbol and offset of a record it
    // has shown, but not its list.
    free_list(list);
    return out;
  }
};

// ---- Arguments from frame slots ---------------------------------------------------------------

TEST_F(FrameCalls, SlotArguments) {
  auto arg = [&](const char *what, int rule, int offset, const std::string &pushes) -> RuleCase {
    // Kid 0 carries the arguments pushed so far and kid 1 the value, so a new argument always
    // follows the earlier ones.
    return {what, rule, [=] { return run_rule(rule, node, {}, {rec({}, "args"), rec(in_slot(offset), "v")}); },
            mark("args") + mark("v") + pushes};
  };
  // PLUSW2 adds W to FSR2 as a signed byte, which leaves FSR2 itself unchanged. Parameters lie at
  // negative offsets, written in two's complement: -3 is loaded as 256 - 3 = 253.
  const std::string from_plusw2 = "movff PLUSW2\nword2 POSTINC1\n";
  // The forms at FSR2 save the MOVLW but move the frame pointer, so their steps have to add up to
  // zero: +1 -1 for a word, and +1 +1 -1 for three bytes, with a dummy read for the last -1. An
  // address is a 16-bit sum: offset 6 adds 6 and then 0 with carry, offset -4 adds 252 and then
  // 255 with carry, since -4 is 0xFFFC. MOVWF and MOVLW between the two additions leave the carry
  // alone. Widening clears the upper byte.
  check_rules({
      arg("byte at 5", 3684, 5, "movlw 5\n" + from_plusw2),
      arg("byte of a parameter", 3684, -3, "movlw 253\n" + from_plusw2),
      arg("byte at FSR2", 3685, 0, "movff INDF2\nword2 POSTINC1\n"),
      arg("word at 4", 3692, 4, "movlw 4\n" + from_plusw2 + "movlw 5\n" + from_plusw2),
      arg("word of a parameter at -2", 3692, -2, "movlw 254\n" + from_plusw2 + "movlw 255\n" + from_plusw2),
      arg("word at FSR2: up and back", 3693, 0, "movff POSTINC2\nword2 POSTINC1\nmovff POSTDEC2\nword2 POSTINC1\n"),
      arg("address of the slot at FSR2", 3694, 0, "movff FSR2L\nword2 POSTINC1\nmovff FSR2L + 1\nword2 POSTINC1\n"),
      arg("address at offset 0", 3695, 0, "movff FSR2L\nword2 POSTINC1\nmovff FSR2L + 1\nword2 POSTINC1\n"),
      arg("address at offset 6: the carry into FSR2H", 3695, 6,
          "movf FSR2L, 0, 0\naddlw 6\nmovwf POSTINC1, 0\nmovlw 0\naddwfc FSR2L + 1, 0, 0\nmovwf POSTINC1, 0\n"),
      arg("address of a parameter", 3695, -4,
          "movf FSR2L, 0, 0\naddlw 252\nmovwf POSTINC1, 0\nmovlw 255\naddwfc FSR2L + 1, 0, 0\nmovwf POSTINC1, 0\n"),
      arg("byte at 3 widened", 3697, 3, "movlw 3\n" + from_plusw2 + "clrf POSTINC1, 0\n"),
      arg("byte at FSR2 widened", 3698, 0, "movff INDF2\nword2 POSTINC1\nclrf POSTINC1, 0\n"),
      arg("three bytes at -4", 3705, -4, "movlw 252\n" + from_plusw2 + "movlw 253\n" + from_plusw2 + "movlw 254\n" + from_plusw2),
      arg("three bytes at FSR2: FSR2 stepped home", 3706, 0,
          "movff POSTINC2\nword2 POSTINC1\nmovff POSTINC2\nword2 POSTINC1\nmovff POSTDEC2\nword2 POSTINC1\n"
          "movf POSTDEC2, 1, 0\n"),
  });
}

// ---- Calls --------------------------------------------------------------------------------------

TEST_F(FrameCalls, CallRulesOpenWithTheSaveMarker) {
  for (int rule : {3669, 3671, 3672, 3673, 3674, 3733, 3734, 3735, 3736, 3737, 3739, 3740, 3741, 3742, 3743})
    EXPECT_EQ(_action_0_tbl[rule], _action_0_tbl[3670]) << rule;
  // The loop only compares each entry with that of 3670, so it would also pass if all of them were
  // null.
  EXPECT_NE(_action_0_tbl[3670], nullptr);
}

TEST_F(FrameCalls, WideValuesStayInTheAccumulator) {
  sym_t *q = a;  // a pointer in access RAM
  // The fourth argument is the number of argument bytes and has to agree with the args column of
  // the rows that use this text: 3 here and 0 for the banked pointer.
  const std::string ptr16 = listed(ovzk_call_indirect(q, 0, 0, 3, 0, kLine, kFile));
  const std::string ptr24_banked = listed(ovzk_call_indirect(v, 0, 1, 0, 1, kLine, kFile));
  struct Row {
    int rule;
    attrib_t callee;
    long args;
    std::string transfer;
  };
  const Row rows[] = {
      {3733, at(a, 0), 2, direct(2)},    {3734, at(q, 0), 3, ptr16},        {3737, at(v, 0), 0, ptr24_banked},
      {3739, at(a, 0), 0, direct(0)},    {3740, at(q, 0), 3, ptr16},        {3743, at(v, 0), 0, ptr24_banked},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.rule);
    // Rule 3738 is the chain to the 4-byte class, so the call rules below it return three bytes
    // and those above it four.
    pcodell_t *p = tree(call(r.rule < 3738 ? I_CALL24 : I_CALL32, r.args, r.rule < 3738 ? 3 : 4));
    const attrib_t out = run_rule(r.rule, p, opened(), {rec(r.callee, "callee"), rec({}, "args")});
    // The callee's code comes before the save marker and the arguments after it. No copy follows
    // the transfer, and the restore marker ends the list.
    EXPECT_EQ(shown(out.ilist), mark("callee") + save() + mark("args") + r.transfer + restore());
  }
  // The chain to the accumulator classes keeps every word.
  attrib_t k = at(a, 5);
  // A size that fits neither a 3-byte nor a 4-byte value shows whether the chain rules copy the
  // record or work the size out anew.
  k.size = 7;
  for (int rule : {3732, 3738}) {
    const attrib_t r = run_rule(rule, node, stale(), {k});
    EXPECT_EQ(r.sym, a);
    EXPECT_EQ(r.offset, 5);
    EXPECT_EQ(r.size, 7);
  }
}

TEST_F(FrameCalls, NoMarkersInAnInterruptFunction) {
  // Between tmp_enter_int and tmp_exit_int the action must add no restore marker. The own record
  // is empty here, so there is no save marker for one to match.
  tmp_enter_int();
  pcodell_t *p = tree(call(I_CALL24, 1, 3));
  const attrib_t out = run_rule(3733, p, {}, {rec(at(a, 0), "callee"), rec({}, "args")});
  EXPECT_EQ(listed(out.ilist), mark("callee") + mark("args") + direct(1));
  tmp_exit_int("int_tmp");
}

// The returned aggregate lies in the call's stack bytes: it is copied out through POSTINC0 while
// they are still reserved (an interrupt pushes its context above FSR1), then they are dropped,
// and the restore marker stands last.
TEST_F(FrameCalls, MemberOfAReturnedAggregate) {
  struct Row {
    const char *what;
    int rule;
    long args, size, member;
    attrib_t callee;
    std::string transfer_head;  // the call without its drop
    int reserved, dropped;
  };
  // Built with zero argument bytes, so that the text holds the transfer alone; the drop has to
  // come later, after the copy.
  const std::string ptr_head = listed(ovzk_call_indirect(a, 0, 0, 0, 0, kLine, kFile));
  // The value needs its full size in stack bytes, and the arguments already supply some of them.
  // What is reserved is size minus args, or 0 if the arguments cover it, and what is dropped is
  // the larger of the two: a value of 6 with 2 argument bytes reserves 4 and drops 6, while 8
  // argument bytes reserve nothing and drop 8.
  const Row rows[] = {
      {"no arguments: the whole value reserved", 3669, 0, 6, 3, at(a, 0), direct(0), 6, 6},
      {"arguments cover the value", 3669, 8, 6, 0, at(a, 0), direct(0), 0, 8},
      {"a larger value: the rest reserved", 3671, 2, 6, 5, at(a, 0), ptr_head, 4, 6},
      {"a one-byte value", 3669, 1, 1, 0, at(a, 0), direct(0), 0, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    pcodell_t *c = call(I_CALLX, r.args, r.size);
    pcodell_t *m = tree(N(I_MEMBERRAM8, c));
    m->data.expr.member.offset = r.member;
    tmp_enter_main();
    // Ten bytes already in use show that the copy is put behind them. Entering and leaving main
    // around each row starts the count afresh, so that every row begins at offset 10.
    tmp_alloc(10);  // the statement's temporaries so far
    const attrib_t out = run_rule(r.rule, m, opened(), {rec(r.callee, "callee"), rec({}, "args")});
    const std::string tmp = tmp_get_sym()->name;
    std::string copy;
    // The whole aggregate is copied, whatever the member. Only the resulting record picks the
    // member out: member 3 of the first row is at 10 + 3 = 13.
    for (int i = 0; i < r.size; ++i) copy += "movff POSTINC0\nword2 " + tmp + " + " + std::to_string(10 + i) + "\n";
    EXPECT_EQ(shown(out.ilist), mark("callee") + save() + room(r.reserved) + mark("args") + r.transfer_head + copy +
                                     drop(r.dropped) + restore());
    EXPECT_EQ(out.sym, tmp_get_sym());
    EXPECT_EQ(out.offset, 10 + r.member);
    tmp_exit_main();
  }
}

TEST_F(FrameCalls, MemberOfAValueInTheAccumulator) {
  // The value named by its least significant byte's register; a member at m is that plus m.
  attrib_t k = rec(at(a, 7), "k");
  k.size = 3;
  // Symbol and offset are both replaced, so a and 7 must not show through, while the size and the
  // kid's list pass unchanged.
  for (auto [rule, place] : {std::pair{3665, AARGB2sym}, std::pair{3666, AARGB3sym}}) {
    const attrib_t r = run_rule(rule, node, stale(), {k});
    EXPECT_EQ(r.sym, place);
    EXPECT_EQ(r.offset, 0);
    EXPECT_EQ(r.size, 3);
    EXPECT_EQ(r.ilist, k.ilist);
  }
  // Both rules handed back the very list they were given, so it is freed once, after the loop.
  free_list(k.ilist);
  pcodell_t *m = tree(N(I_MEMBERRAM8, N(I_NOP)));
  m->data.expr.member.offset = 2;
  const attrib_t r = run_rule(3667, m, stale(), {at(AARGB2sym, 0)});
  EXPECT_EQ(r.sym, AARGB2sym);
  // The value lies low byte first, so offset 2 from AARGB2 is the most significant of three bytes.
  EXPECT_EQ(r.offset, 2);
}

TEST_F(FrameCalls, ConversionsCallTheLibrary) {
  const std::pair<int, sym_t *> rows[] = {
      {570, FLO0832Usym}, {571, FLO0832Ssym}, {572, FLO1632Usym}, {573, FLO1632Ssym},
      {574, FLO2432Usym}, {575, FLO2432Ssym}, {576, FLO3232Usym}, {577, FLO3232Ssym},
      {578, INT3208sym},  {579, INT3216sym},  {580, INT3224sym},  {581, INT3232sym},
  };
  for (const auto &[rule, routine] : rows) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, {}, {rec({}, "value")});
    // The value's code comes first and the library call is the only thing added, so source and
    // result stay in the places that the routine itself uses.
    EXPECT_EQ(listed(r.ilist), mark("value") + listed(ovzkCallKorlixvzk(routine, kLine, kFile)));
  }
}

// ---- Returns ------------------------------------------------------------------------------------

class FrameReturns : public FrameCalls {
 protected:
  sym_t *exit_label = nullptr;
  pcodell_t *ret(int op, long size = 0) {
    // One label serves all returns of a case. It is made by the first ret(), so ret() has to run
    // before branch(), which would otherwise pass on a null symbol.
    if (exit_label == nullptr) exit_label = sym_temp_label(kLine, kFile);
    pcodell_t *p = tree(N(op, N(I_NOP)));
    p->data.jmp.lbl = exit_label;
    p->data.jmp.size = size;
    return p;
  }
  std::string branch() { return listed(objBranchSymbol(exit_label, kLine, kFile)); }
};

TEST_F(FrameReturns, WideValuesAreInTheAccumulatorAlready) {
  for (int rule : {3760, 3762}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, ret(rule == 3760 ? I_RET24 : I_RET32), {}, {rec({}, "value")});
    // Nothing stands between the value's code and the branch: the value is where the caller
    // expects it.
    EXPECT_EQ(listed(r.ilist), mark("value") + branch());
  }
}

TEST_F(FrameReturns, ConstantsIntoTheAccumulatorWithoutBanksel) {
  struct Row {
    int rule, op;
    uint32_t value;
    std::string stores;
  };
  // Each byte is stored on its own, low byte first: 0 by CLRF, 0xFF by SETF and anything else
  // through W. 0x12FF00 thus gives clrf, setf and then movlw 18, as 0x12 is 18. The trailing 0 of
  // each store selects the access bank, which is why no bank has to be chosen.
  const Row rows[] = {
      {3761, I_RET24, 0, "clrf AARGB2, 0\nclrf AARGB2 + 1, 0\nclrf AARGB2 + 2, 0\n"},
      {3761, I_RET24, 0x12FF00, "clrf AARGB2, 0\nsetf AARGB2 + 1, 0\nmovlw 18\nmovwf AARGB2 + 2, 0\n"},
      {3763, I_RET32, 0xFFFFFFFF, "setf AARGB3, 0\nsetf AARGB3 + 1, 0\nsetf AARGB3 + 2, 0\nsetf AARGB3 + 3, 0\n"},
      {3763, I_RET32, 0x80000001, "movlw 1\nmovwf AARGB3, 0\nclrf AARGB3 + 1, 0\nclrf AARGB3 + 2, 0\nmovlw 128\n"
                                  "movwf AARGB3 + 3, 0\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.value);
    pcodell_t *p = ret(r.op);
    // ret() hangs a plain I_NOP below the node. The rule reads the constant from that kid and not
    // from its record, which therefore stays empty.
    p->left->opcode = r.op == I_RET24 ? I_CNST24 : I_CNST32;
    p->left->data.expr.cnst.value.word = r.value;
    EXPECT_EQ(listed(run_rule(r.rule, p, {}, {{}}).ilist), r.stores + branch());
  }
  // A long at FSR2: walked up, then FSR2 stepped home.
  EXPECT_EQ(listed(run_rule(3764, ret(I_RET32), {}, {rec(in_slot(0), "value")}).ilist),
            mark("value") + "movff POSTINC2\nword2 AARGB3\nmovff POSTINC2\nword2 AARGB3 + 1\nmovff POSTINC2\n"
                            "word2 AARGB3 + 2\nmovff POSTDEC2\nword2 AARGB3 + 3\nmovf POSTDEC2, 1, 0\n"
                            "movf POSTDEC2, 1, 0\n" + branch());
}

TEST_F(FrameReturns, AggregatesBelowTheFramePointer) {
  // The frame pointer is copied to FSR0 and the walk down is made there, so FSR2 itself never
  // moves.
  const std::string fsr0 = "movff FSR2L\nword2 FSR0L\nmovff FSR2L + 1\nword2 FSR0L + 1\n";
  const std::string down = "movf POSTDEC0, 0, 0\n";
  struct Row {
    const char *what;
    int rule;
    int size;
    bool multi_bank;
    std::string stores;
  };
  // The dummy reads step over the saved frame pointer: two of them lead to FSR2 - 2, and three to
  // FSR2 - 3 when FSR2H is saved as well. From there the value is stored downwards, high byte
  // first: three bytes from a + 6 to a + 4 land at FSR2 - 2 to FSR2 - 4. The last store uses
  // INDF0, so a single byte needs no further step.
  const Row rows[] = {
      {"three bytes", 3765, 3, false,
       rep(2, down) + "movff a + 6\nword2 POSTDEC0\nmovff a + 5\nword2 POSTDEC0\nmovff a + 4\nword2 INDF0\n"},
      {"one byte: INDF0 only", 3765, 1, false, rep(2, down) + "movff a + 4\nword2 INDF0\n"},
      {"a stack over several banks saves FSR2H too", 3766, 2, true,
       rep(3, down) + "movff a + 5\nword2 POSTDEC0\nmovff a + 4\nword2 INDF0\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    stack_multi_bank_flag = r.multi_bank ? 1 : 0;
    attrib_t x = at(a, 4);
    x.size = r.size;
    const attrib_t out = run_rule(r.rule, ret(I_RETX, r.size), {}, {rec(x, "value")});
    EXPECT_EQ(listed(out.ilist), mark("value") + fsr0 + r.stores + branch());
  }
  // The flag is global and would carry over into later tests. The loop only uses EXPECT, so a
  // failing row does not skip this reset.
  stack_multi_bank_flag = 0;
}

// ---- Members and narrowing without code -------------------------------------------------------

TEST_F(FrameCalls, MembersOfFrameObjectsAddTheOffset) {
  // Frame objects by address and frame aggregates by value: the slot's offset plus the member's.
  auto member = [&](int rule, int op, int slot, int m, int expected) {
    SCOPED_TRACE(rule);
    const bool direct = op == I_MEMBERRAM8 || op == I_MEMBERRAM16;
    // In the direct forms the member node is the root. Otherwise a load stands above it, and the
    // offset belongs to the node below the root.
    pcodell_t *p = tree(direct ? N(op, N(I_NOP)) : N(op, N(I_MEMBERRAM16, N(I_NOP))));
    pcodell_t *mem = direct ? p : p->left;
    mem->data.expr.member.offset = m;
    attrib_t k = rec(in_slot(slot), "k");
    k.size = 9;
    const attrib_t r = run_rule(rule, p, stale(), {k});
    EXPECT_EQ(r.sym, nullptr);
    EXPECT_EQ(r.offset, expected);
    EXPECT_EQ(r.size, 9);
    EXPECT_EQ(listed(r.ilist), mark("k"));
  };
  // The member's offset is added at compile time, also across the sign: slot 4 and member 3 give
  // 7, and slot -6 and member 2 give -4. The expected list is the kid's alone, so the addition
  // costs no code.
  for (int rule = 3501; rule <= 3505; ++rule) member(rule, I_MEMBERRAM16, 4, 3, 7);
  for (int rule = 3506; rule <= 3510; ++rule) member(rule, I_MEMBERRAM16, 0, 0, 0);
  for (int rule = 3511; rule <= 3515; ++rule) member(rule, I_MEMBERRAM8, -6, 2, -4);
  for (int rule = 3516; rule <= 3520; ++rule) member(rule, I_MEMBERRAM8, 0, 0, 0);
  for (int rule = 3608; rule <= 3612; ++rule) member(rule, I_IND8RAM16, 5, 3, 8);
}

TEST_F(FrameCalls, ChainsAndNarrowingsKeepTheRecord) {
  attrib_t k = rec(in_slot(5), "k");
  k.size = 4;
  // Values lie low byte first, so a narrowed value starts at the same slot as the wide one and
  // offset 5 still holds. Whoever uses the result simply reads fewer bytes; the size in the record
  // stays 4.
  for (int rule : {491, 492, 497, 500, 508, 513, 516, 524, 529, 532, 3571, 3572, 3573, 3574, 3575, 3576, 3577}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run_rule(rule, node, stale(), {k});
    EXPECT_EQ(r.sym, nullptr);
    EXPECT_EQ(r.offset, 5);
    EXPECT_EQ(r.size, 4);
    // The same list pointer has to come back, not merely an equal list, which is why one k can go
    // through all the rules and be freed once at the end.
    EXPECT_EQ(r.ilist, k.ilist);
  }
  free_list(k.ilist);
}

TEST_F(FrameCalls, MembersBehindFsr0) {
  auto bumped = [&](int rule, int op, int m, const attrib_t &own) {
    pcodell_t *p = tree(op == I_MEMBERRAM8 ? N(op, N(I_NOP)) : N(op, N(I_MEMBERRAM8, N(I_NOP))));
    // The member offset goes to the member node, but the size below always goes to the root. In
    // the direct form both are the same node.
    pcodell_t *mem = op == I_MEMBERRAM8 ? p : p->left;
    mem->data.expr.member.offset = m;
    p->data.expr.size = 12;
    return run_rule(rule, p, own, {rec({}, "k")});
  };
  const std::string k = mark("k");
  // The value: FSR0 moved on to the member; an aggregate takes the node's size.
  EXPECT_EQ(listed(bumped(3613, I_IND8RAM8, 0, {}).ilist), k);
  EXPECT_EQ(listed(bumped(3614, I_IND16RAM8, 1, {}).ilist), k + "movf POSTINC0, 1, 0\n");
  EXPECT_EQ(listed(bumped(3616, I_IND32RAM8, 300, {}).ilist),
            k + "movlw 44\naddwf FSR0L, 1, 0\nmovlw 1\naddwfc FSR0L + 1, 1, 0\n");
  const attrib_t x = bumped(3617, I_INDXRAM8, 2, {});
  EXPECT_EQ(x.size, 12);
  free_list(x.ilist);
  // The address: left in FSR0, or copied into the destination low byte first.
  EXPECT_EQ(listed(bumped(3531, I_MEMBERRAM8, 1, at(FSR0Lsym, 0)).ilist), k + "movf POSTINC0, 1, 0\n");
  // With member offset 0 the pointer is not moved at all, and the two copies to v + 2 and v + 3
  // are all that is added.
  EXPECT_EQ(listed(bumped(3535, I_MEMBERRAM8, 0, at(v, 2)).ilist),
            k + "movff FSR0L\nword2 v + 2\nmovff FSR0L + 1\nword2 v + 3\n");
}

}  // namespace
