// Calls with the release of their argument bytes, and reservations on the software stack.
#include <gtest/gtest.h>

#include <deque>

#include "codegen/genvzk-call.h"
#include "genvzk_width_util.h"
#include "target/kqinst.h"
#include "translate/trnvzk.h"

namespace {

using namespace gen_test;

using GenCall = WidthTest;

TEST_F(GenCall, DirectCalls) {
  SKIP_UNLESS_EXTENDED();
  sym_t *f = variable("f");
  // SUBFSR holds at most 63 in its literal, so larger frames are released in steps: 64 = 63 + 1,
  // 100 = 63 + 37. The caller releases the arguments, after the call returns.
  auto call = [&](int off, int n) { return [=] { return ovzk_call_direct(f, off, n, kLine, kFile); }; };
  check_cases({
      {"no arguments", call(0, 0), "call f, 0\nword2 f\n"},
      {"63 bytes", call(0, 63), "call f, 0\nword2 f\nsubfsr 1, 63\n"},
      {"64 bytes", call(0, 64), "call f, 0\nword2 f\nsubfsr 1, 63\nsubfsr 1, 1\n"},
      {"100 bytes, with an offset", call(2, 100), "call f + 2, 0\nword2 f + 2\nsubfsr 1, 63\nsubfsr 1, 37\n"},
      {"release alone", [] { return s_call_pop_argframe(3, kLine, kFile); }, "subfsr 1, 3\n"},
      {"release nothing", [] { return s_call_pop_argframe(0, kLine, kFile); }, ""},
  });
}

TEST_F(GenCall, CallsThroughAPointer) {
  SKIP_UNLESS_EXTENDED();
  sym_t *p = variable("p", 2), *q = near_variable("q", 3);
  // A near pointer has two bytes, a far one three. PCLATU and PCLATH are filled first and the low
  // byte goes to W last, since CALLW jumps to the address these three form. MOVFF carries full
  // addresses, so MOVLB is needed just for the MOVF.
  check_cases({
      {"banked near pointer", [&] { return ovzk_call_indirect(p, 0, 1, 0, 0, kLine, kFile); },
       "movff p + 1\nword2 PCLATH\nmovlb high( p )\nmovf p, 0, 1\ncallw\n"},
      {"far pointer with arguments", [&] { return ovzk_call_indirect(q, 0, 0, 5, 1, kLine, kFile); },
       "movff q + 2\nword2 PCLATU\nmovff q + 1\nword2 PCLATH\nmovf q, 0, 0\ncallw\nsubfsr 1, 5\n"},
  });
}

TEST_F(GenCall, StackReservations) {
  SKIP_UNLESS_EXTENDED();
  auto alloc = [](int n) { return [=] { return ovzkStackAlloc(n, kLine, kFile); }; };
  check_cases({
      {"none", alloc(0), ""},
      {"negative", alloc(-3), ""},
      {"63", alloc(63), "addfsr 1, 63\n"},
      {"100", alloc(100), "addfsr 1, 63\naddfsr 1, 37\n"},
  });
}

TEST_F(GenCall, StackReachOfAStatement) {
  sym_t *f = variable("f");
  const auto code = [](std::vector<inst_t *> insts) {
    ocode_t *list = nullptr;
    for (inst_t *i : insts) list = objAppend(list, objInst(i, kLine, kFile));
    return list;
  };
  // A push stores W through POSTINC1 and moves FSR1 up. The pop reads POSTDEC1 back onto itself,
  // which moves FSR1 down and leaves W alone.
  const auto push = [] { return ivzk_MOVWF(POSTINC1sym, 0); };
  const auto pop = [] { return ivzk_opWF(INST_MOVF, POSTDEC1sym, 0, DEST_F); };
  struct Row {
    const char *what;
    std::vector<inst_t *> insts;
    long reach;
  };
  // reach is the greatest depth in bytes, not the final one: +3, -2, +1 ends at 2 but reaches 3. A
  // call of f counts one byte more for the frame link, 2 + 1 = 3. ADDWF and SUBWF on FSR1L are
  // followed through the literal loaded into W; -1 means the depth cannot be told.
  std::vector<Row> rows = {
      {"nothing", {}, 0},
      {"three pushes, two pops, a push", {push(), push(), push(), pop(), pop(), push()}, 3},
      {"a call of two arguments: its frame link", {push(), push(), ivzk_CALL(f, 0, 0), ivzk_CALL2(f, 0), pop(), pop()}, 3},
      {"a copy pushed and popped", {ivzk_MOVFF(f, 0), ivzk_MOVFF2(f, 0, POSTINC1sym, 0), ivzk_MOVFF(POSTDEC1sym, 0),
                                    ivzk_MOVFF2(POSTDEC1sym, 0, f, 0)}, 1},
      {"FSR1L moved by a literal, then back", {ivzk_MOVLW(200), ivzk_opWF(INST_ADDWF, FSR1Lsym, 0, DEST_F), ivzk_MOVLW(200),
                                               ivzk_opWF(INST_SUBWF, FSR1Lsym, 0, DEST_F), push()}, 200},
      {"FSR1 set otherwise: not followed", {push(), ivzk_MOVFF(FSR2Lsym, 0), ivzk_MOVFF2(FSR2Lsym, 0, FSR1Lsym, 0)}, -1},
  };
  // The called routines take operands off the stack themselves, which the count must honour: 4 - 2
  // + 3 = 5 for the multiplication, where ignoring the pop would give 7. The comparison stays at
  // 8, as its last push follows the removal of both operands. ADDFSR on FSR2 does not move the
  // stack.
  if (vrc_extended_mode) {
    rows.push_back({"reserved and released", {ivzk_ADDFSR(1, 63), ivzk_ADDFSR(1, 37), ivzk_SUBFSR(1, 100), push()}, 100});
    rows.push_back({"a routine pops its left operand", {push(), push(), push(), push(), ivzk_CALL(__mul16sym, 0, 0),
                                                        ivzk_CALL2(__mul16sym, 0), push(), push(), push()}, 5});
    rows.push_back({"a comparison pops both", {push(), push(), push(), push(), push(), push(), push(), push(),
                                               ivzk_CALL(__ltFPsym, 0, 0), ivzk_CALL2(__ltFPsym, 0), push()}, 8});
    rows.push_back({"the other frame pointer moves nothing", {ivzk_ADDFSR(2, 40), push()}, 1});
  }
  for (const Row &r : rows) {
    ocode_t *list = code(r.insts);
    EXPECT_EQ(ovzk_stack_reach(list), r.reach) << r.what;
    objFree(list);
  }
}

// ---- Without extended instructions -------------------------------------------------------------

#define SKIP_UNLESS_NONEXTENDED() \
  if (!VRC_NONEXTENDED) GTEST_SKIP() << "the non-extended form"

// Each moves FSR1 by one in a single word, across a bank border too, and leaves W unchanged.
const std::string kInc = "movf POSTINC1, 1, 0\n", kDec = "movf POSTDEC1, 1, 0\n";

// Runs an emit routine with the stack of one bank (0) or of several (1).
std::function<ocode_t *()> in_stack(int wide, std::function<ocode_t *()> emit) {
  // The flag is set when the emission runs, not when the table is built, so rows for both stack
  // widths can share one table.
  return [=] {
    stack_multi_bank_flag = wide;
    return emit();
  };
}

TEST_F(GenCall, NonExtendedArgumentPopsKeepW) {
  SKIP_UNLESS_NONEXTENDED();
  sym_t *f = variable("f");
  auto pop = [](int n) { return [=] { return s_call_pop_argframe(n, kLine, kFile); }; };
  // Up to four bytes go by single steps. Beyond that, W is parked in TABLAT while it does the
  // arithmetic. Over several banks SUBWF leaves the new low byte in W, and a clear carry means a
  // borrow: from 0x250, 0x50 - 120 gives 0xD8, CLRF makes FSR1 0x200, POSTDEC1 takes it to 0x1FF,
  // and writing the low byte gives 0x1D8. Without a borrow, BC skips the CLRF and the step down.
  check_loops({
      {"nothing", pop(0), "", {}},
      {"one byte", pop(1), kDec, {}},
      {"four bytes", pop(4), times(4, kDec), {}},
      {"five bytes in one bank", in_stack(0, pop(5)),
       "movwf TABLAT, 0\nmovlw 5\nsubwf FSR1L, 1, 0\nmovf TABLAT, 0, 0\n", {}},
      {"120 bytes over several banks", in_stack(1, pop(120)),
       "movwf TABLAT, 0\nmovlw 120\nsubwf FSR1L, 0, 0\nOC_BC 3\nclrf FSR1L, 0\nmovf POSTDEC1, 1, 0\n"
       "movwf FSR1L, 0\nmovf TABLAT, 0, 0\n",
       {{3, 6}}},
      {"direct call without arguments", [&] { return ovzk_call_direct(f, 0, 0, kLine, kFile); },
       "call f, 0\nword2 f\n", {}},
      {"direct call with four bytes", [&] { return ovzk_call_direct(f, 2, 4, kLine, kFile); },
       "call f + 2, 0\nword2 f + 2\n" + times(4, kDec), {}},
  });
}

// The trampoline: BRA to the RCALL, which calls the word after the BRA; there the pointer's
// bytes go to PCLATU, PCLATH and W, and the write of PCL jumps.
TEST_F(GenCall, NonExtendedTrampolines) {
  SKIP_UNLESS_NONEXTENDED();
  sym_t *p = variable("p", 2), *q = near_variable("q", 2), *w = variable("w", 6), *r = near_variable("r", 3);
  struct Row {
    const char *what;
    sym_t *ptr;
    // k is the index of the RCALL: 5 for a near pointer in access RAM, one more for MOVLB, two
    // more for the MOVFF that fills PCLATU. RCALL pushes the address after itself, so the called
    // function returns to the argument release there.
    int off, banked, far_pointer, n, k;
    std::string expected;
  };
  const Row rows[] = {
      {"near pointer in access RAM", q, 0, 0, 0, 0, 5,
       "OC_BRANCH 5\nmovff q + 1\nword2 PCLATH\nmovf q, 0, 0\nmovwf PCL, 0\nrcall -5\n"},
      {"near pointer in banked RAM", p, 0, 1, 0, 2, 6,
       "OC_BRANCH 6\nmovff p + 1\nword2 PCLATH\nmovlb high( p )\nmovf p, 0, 1\nmovwf PCL, 0\nrcall -6\n" +
           times(2, kDec)},
      {"far pointer in access RAM", r, 0, 0, 1, 5, 7,
       "OC_BRANCH 7\nmovff r + 2\nword2 PCLATU\nmovff r + 1\nword2 PCLATH\nmovf r, 0, 0\nmovwf PCL, 0\nrcall -7\n"
       "movwf TABLAT, 0\nmovlw 5\nsubwf FSR1L, 1, 0\nmovf TABLAT, 0, 0\n"},
      {"far pointer in banked RAM", w, 3, 1, 1, 1, 8,
       "OC_BRANCH 8\nmovff w + 5\nword2 PCLATU\nmovff w + 4\nword2 PCLATH\nmovlb high( w + 3 )\nmovf w + 3, 0, 1\n"
       "movwf PCL, 0\nrcall -8\n" + kDec},
  };
  for (const Row &c : rows) {
    SCOPED_TRACE(c.what);
    auto emit = [&] { return ovzk_call_indirect(c.ptr, c.off, c.banked, c.n, c.far_pointer, kLine, kFile); };
    check_cases({{c.what, emit, c.expected}});
    // One record a word: the RCALL stands k words after the BRA, which lands on it, and calls
    // back k - 1 words before the word after it.
    EXPECT_EQ(branch_targets(emit()), (std::vector<std::pair<int, int>>{{0, c.k}}));
    ocode_t *list = emit();
    const std::vector<const ocode_t *> v = records(list);
    ASSERT_GT(v.size(), static_cast<size_t>(c.k));
    EXPECT_TRUE(is_rcall(v[c.k]));
    EXPECT_EQ(v[c.k]->data.inst.ins->operand[0].data.literal, -c.k);
    // The records from BRA to RCALL are locked, since both distances hold just while the number of
    // records between them is unchanged; the argument release after them is not.
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i]->locked, i <= static_cast<size_t>(c.k) ? 1 : 0) << i;
    free_list(list);
  }
}

TEST_F(GenCall, NonExtendedStackReservations) {
  SKIP_UNLESS_NONEXTENDED();
  auto alloc = [](int wide, int n) { return in_stack(wide, [=] { return ovzkStackAlloc(n, kLine, kFile); }); };
  // W gets the new low byte; on a carry, SETF and POSTINC1 raise the high byte. From 0x1FD, 5 more
  // gives 0x02 with carry: FSR1 becomes 0x1FF, 0x200, then 0x202. Neither SETF nor the MOVF
  // disturbs W.
  const std::string carry5 =
      "movlw 5\naddwf FSR1L, 0, 0\nOC_BNC 3\nsetf FSR1L, 0\nmovf POSTINC1, 1, 0\nmovwf FSR1L, 0\n";
  check_loops({
      {"none", alloc(0, 0), "", {}},
      {"one bank, 2", alloc(0, 2), times(2, kInc), {}},
      {"one bank, 3", alloc(0, 3), "movlw 3\naddwf FSR1L, 1, 0\n", {}},
      {"one bank, 5", alloc(0, 5), "movlw 5\naddwf FSR1L, 1, 0\n", {}},
      {"several banks, 1", alloc(1, 1), kInc, {}},
      {"several banks, 4", alloc(1, 4), times(4, kInc), {}},
      {"several banks, 5", alloc(1, 5), carry5, {{2, 5}}},
  });
}

// Two items or more go through FSR0; one item reaches its slot as INDF2, or as PLUSW2 with the
// byte parked in the stack's free byte while W holds the offset.
TEST_F(GenCall, FrameObjectInitialization) {
  sym_t *s = variable("s", 2);
  std::deque<idata_t> kept;  // items live to the end of the test
  // A deque keeps its elements in place as it grows at the end, so the next pointers stay valid.
  // link points at the place to fill, first head and then the next of the item just added; an
  // empty list gives null.
  auto items = [&](std::vector<idata_t> list) -> idata_t * {
    idata_t *head = nullptr, **link = &head;
    for (const idata_t &item : list) {
      kept.push_back(item);
      *link = &kept.back();
      link = &kept.back().next;
    }
    return head;
  };
  auto value = [](unsigned char v) {
    idata_t item{};
    item.type = VALUE_INITIALIZER;
    item.data.value = v;
    return item;
  };
  auto address = [&](int byte) {
    idata_t item{};
    item.type = ADDRESS_INITIALIZER;
    item.data.address.sym = s;
    item.data.address.offset = 1;
    item.data.address.byte = byte;
    return item;
  };
  auto init = [&](int wide, int k, std::vector<idata_t> list) {
    return in_stack(wide, [=] { return ovzkInitializeStackBlock(k, items(list), kLine, kFile); });
  };
  // 0x00 and 0xFF need no W for the data, so PLUSW2 can be used at once. For FSR0 = FSR2 + 3 in
  // one bank, the high byte is copied as it is; over several, ADDWFC with 0 adds the carry, which
  // MOVWF and MOVLW leave alone. POSTINC0 then steps through the items.
  check_cases({
      {"no items", init(0, 3, {}), ""},
      {"zero at slot 0", init(0, 0, {value(0)}), "clrf INDF2, 0\n"},
      {"0xFF at slot 5", init(0, 5, {value(0xFF)}), "movlw 5\nsetf PLUSW2, 0\n"},
      {"a byte at slot 0", init(0, 0, {value(0x12)}), "movlw 18\nmovwf INDF2, 0\n"},
      {"a byte at slot 4", init(0, 4, {value(0x12)}), "movlw 18\nmovwf INDF1, 0\nmovlw 4\nmovff INDF1\nword2 PLUSW2\n"},
      {"an address byte at slot 3", init(0, 3, {address(1)}),
       "movlw high( s + 1 )\nmovwf INDF1, 0\nmovlw 3\nmovff INDF1\nword2 PLUSW2\n"},
      {"two bytes at slot 0", init(0, 0, {value(0), value(0x12)}),
       "movff FSR2L\nword2 FSR0L\nmovff FSR2L + 1\nword2 FSR0L + 1\nclrf POSTINC0, 0\nmovlw 18\nmovwf POSTINC0, 0\n"},
      {"two bytes at slot 3", init(0, 3, {value(0), value(0x12)}),
       "movf FSR2L, 0, 0\naddlw 3\nmovwf FSR0L, 0\nmovff FSR2L + 1\nword2 FSR0L + 1\nclrf POSTINC0, 0\n"
       "movlw 18\nmovwf POSTINC0, 0\n"},
      {"addresses and a value over several banks", init(1, 3, {address(0), value(0xFF), address(2)}),
       "movf FSR2L, 0, 0\naddlw 3\nmovwf FSR0L, 0\nmovlw 0\naddwfc FSR2L + 1, 0, 0\nmovwf FSR0L + 1, 0\n"
       "movlw s + 1\nmovwf POSTINC0, 0\nsetf POSTINC0, 0\nmovlw upper( s + 1 )\nmovwf POSTINC0, 0\n"},
  });
  idata_t expression{};
  expression.type = EXPRESSION_INITIALIZER;
  // The expression comes second in a list of two, which takes the path through FSR0; address byte
  // 3 is tried alone, on the path for one item.
  EXPECT_DEATH(ovzkInitializeStackBlock(0, items({value(0), expression}), kLine, kFile), kDeath);
  EXPECT_DEATH(ovzkInitializeStackBlock(2, items({address(3)}), kLine, kFile), kDeath);
}

}  // namespace
