// Post-order actions of arguments, calls, call results and returns: each action run on a node
// with hand-filled operand records, its list compared as listing text. The non-extended program
// will select with actions of its own, so these tests skip themselves in its build.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "codegen/olayer.h"
#include "selector/attrib.h"
#include "selector/brg.h"
#include "target/kqinst.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// The listing of a list, the save and restore markers written as such and the second word of
// a two-word instruction joined to its first ("movff a, b").
std::string text(const ocode_t *list) {
  std::string out;
  for (const ocode_t *oc = list; oc != nullptr; oc = oc->next) {
    if (oc->type == OC_PUSHTEMPS) {
      out += "<save temps>\n";
    } else if (oc->type == OC_POPTEMPS) {
      out += "<restore temps>\n";
    } else {
      // printOcode writes to standard output, so one record at a time is captured; that keeps a
      // second word apart until it is joined below.
      testing::internal::CaptureStdout();
      printOcode(oc, 1);
      std::string line = testing::internal::GetCapturedStdout();
      const size_t column = line.find("): ");
      if (column != std::string::npos) line = line.substr(column + 3);
      // For a line of blanks alone the search gives npos, and npos + 1 is 0, so the whole line is
      // erased and then skipped.
      line.erase(line.find_last_not_of(" \n") + 1);
      // A second word goes in before the newline that ends the previous line: "movff a" followed
      // by "word2 b" becomes "movff a, b".
      if (line.rfind("word2 ", 0) == 0 && !out.empty())
        out.insert(out.size() - 1, ", " + line.substr(6));
      else if (!line.empty())
        out += line + "\n";
    }
  }
  return out;
}

std::string repeat(int n, const std::string &s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Runs single post-order actions without the labeller or reducer: helpers build the node and the
// operand records, act places the records on the global attribute stack and calls the rule's table
// entry, and listing_of turns the resulting list into text. Since the list is freed there, a
// record with code serves for one run.
class CallActions : public ActionTest {
 protected:
  // The value is set as a raw 32-bit word, so a test can put bits above the operand's width and
  // see them ignored.
  static pcodell_t *constant(int op, uint32_t word) {
    pcodell_t *p = N(op);
    p->data.expr.cnst.value.word = word;
    return p;
  }
  // The two I_NOP kids stand for the callee and the arguments; what the actions know of them comes
  // from the records. arg_bytes is the space the arguments take, value_bytes the size of the
  // result.
  pcodell_t *call(int op, long arg_bytes, long value_bytes = 0) {
    pcodell_t *p = tree(N(op, N(I_NOP), N(I_NOP)));
    p->data.call.arg_size = arg_bytes;
    p->value_size = value_bytes;
    return p;
  }
  // Copies label into the node, so make_label has to run first or the jump target is null.
  pcodell_t *ret(int op, long size, long params = 0) {
    pcodell_t *p = tree(N(op, N(I_NOP)));
    p->data.jmp.lbl = label;
    p->data.jmp.size = size;
#if !VRC_NONEXTENDED
    // This field is set in the extended build alone; params has no effect otherwise.
    p->data.jmp.frame = params;
#endif
    return p;
  }

  // Made on demand and then reused within a test. Its name is generated, so expected texts take it
  // from label->name.
  sym_t *label = nullptr;
  void make_label() {
    if (label == nullptr) label = sym_temp_label(kLine, kFile);
  }

  // Runs the rule's action with the own record and the kids' records given; returns the own record.
  static attrib_t act(int rule, pcodell_t *p, std::vector<attrib_t> kids, attrib_t own = {}) {
    // Slot 0 is the action's own record and slots 1 to 3 are its kids from left to right. Kids not
    // given are cleared, so nothing left by an earlier run can reach the action.
    s_attrib_stack[0] = own;
    for (size_t i = 0; i < 3; ++i) s_attrib_stack[1 + i] = i < kids.size() ? kids[i] : attrib_t{};
    // During the action the top of the stack is the first kid, one above the own record; it is put
    // back afterwards so that the next run starts from the same state.
    s_attrib_stack_tos = s_attrib_stack + 1;
    _action_2_tbl[rule](p);
    s_attrib_stack_tos = s_attrib_stack;
    return s_attrib_stack[0];
  }
  // The listing of the list the action leaves, which is freed.
  static std::string listing_of(int rule, pcodell_t *p, std::vector<attrib_t> kids, attrib_t own = {}) {
    ocode_t *list = act(rule, p, kids, own).ilist;
    std::string s = text(list);
    free_list(list);
    return s;
  }

  // The size comes before the list, so at(b, 0, 3) is three bytes at b with no code.
  static attrib_t at(sym_t *sym, int offset = 0, int size = 0, ocode_t *list = nullptr) {
    attrib_t a{};
    a.sym = sym;
    a.offset = offset;
    a.size = size;
    a.ilist = list;
    return a;
  }
  // A frame operand has no symbol, and its offset is the slot number that shows up in movsf.
  static attrib_t slot(int k) { return at(nullptr, k); }
  static attrib_t gcnst(int type, int32_t value, int32_t offset = 0) {
    attrib_t a{};
    a.GCNST.type = type;
    a.GCNST.value = value;
    a.GCNST.offset = offset;
    return a;
  }
  // A record whose code is one instruction, to show where an operand's list goes.
  static attrib_t code(int k) {
    // The number tells the operands apart in a listing: in the call tests, for instance, movlw 6
    // is the callee's code and movlw 7 the arguments'.
    attrib_t a{};
    a.ilist = objInst(ivzk_MOVLW(k), kLine, kFile);
    return a;
  }
};

// brg_post_not_built is the table's entry for a rule with no action, so a rule of this range
// without one is named by its number. Both ends are included.
TEST_F(CallActions, EveryRuleHasItsAction) {
  for (int rule = 3800; rule <= 3906; ++rule)
    EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
}

// ---- Arguments ----------------------------------------------------------------------------------

TEST_F(CallActions, ArgumentPushes) {
  sym_t *b = variable("b", 4);
  struct Row {
    const char *what;
    int rule;
    attrib_t value;
    std::string expected;
  };
  const std::string mark = "movlw 1\nmovlw 2\n";  // the rest of the list, then the value's code
  // Gives the value its own instruction. The list is made per row because listing_of frees it.
  auto with = [](attrib_t a) {
    a.ilist = objInst(ivzk_MOVLW(2), kLine, kFile);
    return a;
  };
  // Multi-byte values are pushed low byte first: 0x12FF gives setf for 0xFF and then 18 for 0x12,
  // and float 1.0, 0x3F800000, gives two clears, 128 and 63. Scalar reads through FSR0 or the
  // table pointer do not step past the last byte, so the last move uses INDF0 or a plain tblrd.
  // For the address of slot 5, movlw 0 leaves the carry of addlw untouched, which addwfc then adds
  // to the high byte; slot 0 needs no addition and is copied directly.
  const Row rows[] = {
      {"value in W", 3829, with({}), "movwf POSTINC1, 0\n"},
      {"zero-extended W", 3840, with({}), "movwf POSTINC1, 0\nclrf POSTINC1, 0\n"},
      {"frame byte", 3828, with(slot(3)), "movsf 3, POSTINC1\n"},
      {"frame word", 3836, with(slot(255)), "movsf 255, POSTINC1\nmovsf 0, POSTINC1\n"},
      {"zero-extended frame byte", 3839, with(slot(4)),
       "movsf 4, POSTINC1\nclrf POSTINC1, 0\n"},
      {"3 frame bytes", 3847, with(slot(1)),
       "movsf 1, POSTINC1\nmovsf 2, POSTINC1\nmovsf 3, POSTINC1\n"},
      {"RAM byte", 3831, with(at(b, 1)), "movff b + 1, POSTINC1\n"},
      {"RAM long", 3849, with(at(b)),
       "movff b, POSTINC1\nmovff b + 1, POSTINC1\nmovff b + 2, POSTINC1\nmovff b + 3, POSTINC1\n"},
      {"byte at FSR0", 3830, with({}), "movff INDF0, POSTINC1\n"},
      {"word at FSR0", 3835, with({}), "movff POSTINC0, POSTINC1\nmovff INDF0, POSTINC1\n"},
      {"long at FSR0", 3850, with({}),
       repeat(3, "movff POSTINC0, POSTINC1\n") + "movff INDF0, POSTINC1\n"},
      {"program byte", 3832, with({}), "tblrd\nmovff TABLAT, POSTINC1\n"},
      {"program word", 3841, with({}),
       "tblrdpostinc\nmovff TABLAT, POSTINC1\ntblrd\nmovff TABLAT, POSTINC1\n"},
      {"program 3 bytes", 3846, with({}),
       repeat(2, "tblrdpostinc\nmovff TABLAT, POSTINC1\n") + "tblrd\nmovff TABLAT, POSTINC1\n"},
      {"aggregate in RAM", 3854, with(at(b, 0, 3)),
       "movff b, POSTINC1\nmovff b + 1, POSTINC1\nmovff b + 2, POSTINC1\n"},
      {"pushed already", 3824, with({}), ""},
      {"int 0x12FF", 3838, with(gcnst(INT_CONST, 0x12FF)),
       "setf POSTINC1, 0\nmovlw 18\nmovwf POSTINC1, 0\n"},
      {"float 1.0", 3851, with(gcnst(FLOAT_CONST, 0x3F800000)),
       "clrf POSTINC1, 0\nclrf POSTINC1, 0\nmovlw 128\nmovwf POSTINC1, 0\nmovlw 63\nmovwf POSTINC1, 0\n"},
      {"3-byte address", 3845, with(address(b, 2)),
       "movlw b + 2\nmovwf POSTINC1, 0\nmovlw high( b + 2 )\nmovwf POSTINC1, 0\n"
       "movlw upper( b + 2 )\nmovwf POSTINC1, 0\n"},
      // The fourth byte of an address is zero.
      {"4-byte address", 3851, with(address(b, 0)),
       "movlw b\nmovwf POSTINC1, 0\nmovlw high( b )\nmovwf POSTINC1, 0\n"
       "movlw upper( b )\nmovwf POSTINC1, 0\nclrf POSTINC1, 0\n"},
      {"address of slot 0", 3837, with(slot(0)),
       "movff FSR2L, POSTINC1\nmovff FSR2L + 1, POSTINC1\n"},
      {"address of slot 5", 3837, with(slot(5)),
       "movf FSR2L, 0, 0\naddlw 5\nmovwf POSTINC1, 0\nmovlw 0\naddwfc FSR2L + 1, 0, 0\nmovwf POSTINC1, 0\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    // The node is the same for bytes, longs and aggregates: the expected width follows from the
    // rule and the records.
    pcodell_t *p = tree(N(I_ARG8));
    EXPECT_EQ(listing_of(r.rule, p, {code(1), r.value}), mark + r.expected);
  }
}

TEST_F(CallActions, ConstantByteArguments) {
  // Zero and 0xFF have one-instruction forms that leave W alone. Other values go through W, cut to
  // the low byte: 0x105 pushes 5.
  for (auto [k, expected] : std::vector<std::pair<uint32_t, std::string>>{
           {0, "clrf POSTINC1, 0\n"}, {0xFF, "setf POSTINC1, 0\n"}, {0x105, "movlw 5\nmovwf POSTINC1, 0\n"}}) {
    // Here the constant is read from the node's right kid, so the tree needs a real constant and
    // no value record is passed.
    pcodell_t *p = tree(N(I_ARG8, N(I_NOP), constant(I_CNST8, k)));
    EXPECT_EQ(listing_of(3825, p, {code(1)}), "movlw 1\n" + expected) << k;
  }
}

TEST_F(CallActions, AggregateArgumentsByNodeSizeOrLoop) {
  pcodell_t *p = tree(N(I_ARGX));
  // Rule 3853 takes the size from the node: five moves are expected although the record says 99.
  // Rule 3856 below goes by the record's size instead, while the node keeps its 5.
  p->value_size = 5;
  EXPECT_EQ(listing_of(3853, p, {{}, at(nullptr, 0, 99)}), repeat(5, "movff POSTINC0, POSTINC1\n"));

  // The counter stays in W, which neither the table read nor movff changes. The branch distance is
  // in words counted from the branch itself: one for the table read, two for movff and one for
  // decf make 4.
  const std::string loop = "tblrdpostinc\nmovff TABLAT, POSTINC1\ndecf WREG, 0, 0\nOC_BNZ -4\n";
  EXPECT_EQ(listing_of(3856, p, {{}, at(nullptr, 0, 3)}), "movlw 3\n" + loop);
  // The count is a single byte that is decremented before it is tested, so 0 wraps to 255 and
  // gives 256 passes. A size of 300 is therefore one loop with count 0 and one with 44, and 512 is
  // two loops with count 0.
  EXPECT_EQ(listing_of(3856, p, {{}, at(nullptr, 0, 256)}), "movlw 0\n" + loop);
  // Every byte is pushed, one loop per 256 bytes.
  EXPECT_EQ(listing_of(3856, p, {{}, at(nullptr, 0, 300)}),
            "movlw 0\n" + loop + "movlw 44\n" + loop);
  EXPECT_EQ(listing_of(3856, p, {{}, at(nullptr, 0, 512)}), "movlw 0\n" + loop + "movlw 0\n" + loop);
  const auto targets = branch_targets(act(3856, p, {{}, at(nullptr, 0, 3)}).ilist);
  ASSERT_EQ(targets.size(), 1u);
  // Positions count records, and movff takes two of them: movlw is 0, the table read 1, movff 2
  // and 3, decf 4 and the branch 5. The target is 1, so the counter is not loaded again on each
  // pass.
  EXPECT_EQ(targets[0], std::make_pair(5, 1));
}

TEST_F(CallActions, EndOfListClearsTheRecord) {
  // All the fields checked below start with a value other than zero, so a field the action leaves
  // alone makes the test fail.
  attrib_t stale = at(variable("x"), 7, 9);
  stale.ivalue = 3;
  stale.ilist = objInst(ivzk_MOVLW(1), kLine, kFile);
  const attrib_t r = act(3822, tree(N(I_NOP)), {}, stale);
  EXPECT_EQ(r.sym, nullptr);
  EXPECT_EQ(r.offset, 0);
  EXPECT_EQ(r.size, 0);
  EXPECT_EQ(r.ivalue, 0);
  EXPECT_EQ(r.ilist, nullptr);
  // The action drops its pointer without freeing the list, so the test's copy of the record still
  // owns it.
  free_list(stale.ilist);
}

// ---- Calls --------------------------------------------------------------------------------------

class Calls : public CallActions {
 protected:
  // f is the function called directly. p and q hold function pointers, p in banked RAM and q in
  // access RAM. d has 8 bytes, just enough for a 6-byte result at offset 2.
  sym_t *f = nullptr, *ptr = nullptr, *nptr = nullptr, *dst = nullptr;
  void SetUp() override {
    CallActions::SetUp();
    // Skipping in the base SetUp returns from that function alone, so this one has to stop by
    // itself before it makes symbols.
    if (skipped) return;
    f = variable("f");
    ptr = variable("p", 3);
    nptr = near_variable("q", 3);
    dst = variable("d", 8);
  }
  // The own record as the pre-order action leaves it.
  attrib_t opened() {
    attrib_t own{};
    // The marker is already in the own record when the post-order action runs. An interrupt
    // function gets no list here, and its calls are expected to have no restore marker either.
    own.ilist = tmp_in_int() ? nullptr : objPushTemps(kLine, kFile);
    return own;
  }
  std::string run_call(int rule, pcodell_t *p, attrib_t callee, attrib_t own = {}) {
    // Takes the destination from own but keeps the list of the opened record, so a list in own is
    // ignored. The second kid is the argument code, movlw 7.
    attrib_t o = opened();
    o.sym = own.sym;
    o.offset = own.offset;
    o.size = own.size;
    return listing_of(rule, p, {callee, code(7)}, o);
  }
};

TEST_F(Calls, DirectAndIndirectTransfers) {
  struct Row {
    const char *what;
    int rule;
    int op;
    long args;
    attrib_t callee;
    std::string transfer;
  };
  // The call takes two words, and the second, which names the function again, is joined on by
  // text.
  const std::string callf = "call f, 0, f\n";
  // One subfsr drops at most 63 bytes, so 64 takes 63 and 1, and 126 takes 63 twice; with no
  // arguments there is none. For a pointer the upper parts go to PCLATU and PCLATH first and the
  // low byte is loaded into W last, since callw takes it from there. A pointer in banked RAM needs
  // movlb before that load, while movff carries a full address and needs no bank.
  const Row rows[] = {
      {"no arguments, no value", 3857, I_CALL, 0, at(f), callf},
      {"63 bytes", 3863, I_CALL8, 63, at(f), callf + "subfsr 1, 63\n"},
      {"64 bytes", 3869, I_CALL16, 64, at(f),
       callf + "subfsr 1, 63\nsubfsr 1, 1\n"},
      {"126 bytes", 3879, I_CALL32, 126, at(f),
       callf + "subfsr 1, 63\nsubfsr 1, 63\n"},
      {"2-byte pointer in banked RAM", 3860, I_CALL, 2, at(ptr),
       "movff p + 1, PCLATH\nmovlb high( p )\nmovf p, 0, 1\ncallw\nsubfsr 1, 2\n"},
      {"3-byte pointer in access RAM", 3859, I_CALL, 1, at(nptr),
       "movff q + 2, PCLATU\nmovff q + 1, PCLATH\nmovf q, 0, 0\ncallw\nsubfsr 1, 1\n"},
      {"2-byte pointer in access RAM", 3858, I_CALL, 0, at(nptr),
       "movff q + 1, PCLATH\nmovf q, 0, 0\ncallw\n"},
      {"3-byte pointer in banked RAM", 3861, I_CALL, 0, at(ptr, 0),
       "movff p + 2, PCLATU\nmovff p + 1, PCLATH\nmovlb high( p )\nmovf p, 0, 1\ncallw\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    attrib_t callee = r.callee;
    // The row's record is copied and given a new list, which the run frees.
    callee.ilist = objInst(ivzk_MOVLW(6), kLine, kFile);
    // The callee's code, the save marker, the arguments, the transfer, the restore marker.
    EXPECT_EQ(run_call(r.rule, call(r.op, r.args), callee),
              "movlw 6\n<save temps>\nmovlw 7\n" + r.transfer + "<restore temps>\n");
  }
}

TEST_F(Calls, NoMarkersInAnInterruptFunction) {
  // This makes opened return an empty list. It has to be paired with tmp_exit_int, or later tests
  // would still count as being inside an interrupt function.
  tmp_enter_int();
  EXPECT_EQ(run_call(3857, call(I_CALL, 1), at(f)),
            "movlw 7\ncall f, 0, f\nsubfsr 1, 1\n");
  tmp_exit_int("int_tmp");
}

TEST_F(Calls, AggregateResults) {
  // Six moves to d + 2 through d + 7, the record's offset plus the byte number. FSR0 is not loaded
  // before them: the called function leaves it at the first byte of the result, as the order of
  // stores in AggregateReturns shows.
  const std::string copy6 = [] {
    std::string s;
    for (int i = 0; i < 6; ++i) s += "movff POSTINC0, d" + (i ? " + " + std::to_string(i + 2) : std::string(" + 2")) + "\n";
    return s;
  }();
  // Used as a value: room for the result, and the result copied out before the block is dropped.
  EXPECT_EQ(run_call(3884, call(I_CALLX, 2, 6), at(f), at(dst, 2, 6)),
            "<save temps>\naddfsr 1, 4\nmovlw 7\ncall f, 0, f\n" + copy6 + "subfsr 1, 6\n<restore temps>\n");
  // The block is as large as the larger of arguments and result. With 2 argument bytes and a
  // 6-byte result, 4 more are reserved before the arguments and 6 dropped; with 8 argument bytes
  // the result fits in their space, so nothing is reserved and 8 are dropped.
  EXPECT_EQ(run_call(3884, call(I_CALLX, 8, 6), at(f), at(dst, 2, 6)),
            "<save temps>\nmovlw 7\ncall f, 0, f\n" + copy6 + "subfsr 1, 8\n<restore temps>\n");
  // As a statement: the same room and drop, no copy.
  EXPECT_EQ(run_call(3885, call(I_CALLX, 2, 6), at(f)),
            "<save temps>\naddfsr 1, 4\nmovlw 7\ncall f, 0, f\nsubfsr 1, 6\n<restore temps>\n");
  EXPECT_EQ(run_call(3889, call(I_CALLX, 8, 6), at(ptr)),
            "<save temps>\nmovlw 7\nmovff p + 1, PCLATH\nmovlb high( p )\nmovf p, 0, 1\ncallw\nsubfsr 1, 8\n"
            "<restore temps>\n");
  // Room beyond 63 bytes.
  EXPECT_EQ(run_call(3885, call(I_CALLX, 0, 100), at(f)),
            "<save temps>\naddfsr 1, 63\naddfsr 1, 37\nmovlw 7\ncall f, 0, f\nsubfsr 1, 63\nsubfsr 1, 37\n"
            "<restore temps>\n");
}

TEST_F(Calls, MemberOfAnAggregateResult) {
  // The action runs on the member node but works on the call below it, so the sizes are set on
  // this inner node and the records passed are those of the call's kids.
  pcodell_t *c = N(I_CALLX, N(I_NOP), N(I_NOP));
  c->data.call.arg_size = 0;
  c->value_size = 6;
  pcodell_t *m = tree(N(I_MEMBERRAM16, c));
  m->data.expr.member.offset = 3;
  tmp_enter_main();
  // Takes offsets 0 to 9, so the 6-byte result goes to 10 through 15 and the member at offset 3 is
  // found at 13.
  tmp_alloc(10);  // the statement's temporaries so far
  const attrib_t r = act(3805, m, {at(f), code(7)}, opened());
  const std::string tmp = tmp_get_sym()->name;
  std::string copy;
  for (int i = 0; i < 6; ++i) copy += "movff POSTINC0, " + tmp + " + " + std::to_string(10 + i) + "\n";
  EXPECT_EQ(text(r.ilist), "<save temps>\naddfsr 1, 6\nmovlw 7\ncall f, 0, f\n" + copy + "subfsr 1, 6\n<restore temps>\n");
  EXPECT_EQ(r.sym, tmp_get_sym());
  EXPECT_EQ(r.offset, 13);
  free_list(r.ilist);
  tmp_exit_main();
}

TEST_F(Calls, MemberOfAResultThroughAPointer) {
  pcodell_t *c = N(I_CALLX, N(I_NOP), N(I_NOP));
  c->data.call.arg_size = 8;
  c->value_size = 6;
  pcodell_t *m = tree(N(I_MEMBERRAM16, c));
  m->data.expr.member.offset = 1;
  tmp_enter_main();
  const attrib_t r = act(3808, m, {at(ptr), code(7)}, opened());
  const std::string tmp = tmp_get_sym()->name;
  std::string copy;
  // No temporaries were taken before, so the result starts at offset 0, which is printed as the
  // bare name, and the member is at 1. The 8 argument bytes leave room for the 6-byte result, so
  // no addfsr appears.
  for (int i = 0; i < 6; ++i) copy += "movff POSTINC0, " + tmp + (i ? " + " + std::to_string(i) : "") + "\n";
  EXPECT_EQ(text(r.ilist), "<save temps>\nmovlw 7\nmovff p + 1, PCLATH\nmovlb high( p )\nmovf p, 0, 1\ncallw\n" +
                               copy + "subfsr 1, 8\n<restore temps>\n");
  EXPECT_EQ(r.offset, 1);
  free_list(r.ilist);
  tmp_exit_main();
}

// The result copied into a temporary before the call block is dropped is neither saved before the
// call nor restored after it, while another temporary live across the call still is.
TEST_F(Calls, ResultCopiedIntoATemporarySurvivesTheRestore) {
  tmp_enter_main();
  sym_t *t = tmp_get_sym();
  // The first allocation gets offset 0 and the result the six bytes from 1 on, which is why the
  // expected text names the live byte without an offset.
  const int live = static_cast<int>(tmp_alloc(1));
  const int result = static_cast<int>(tmp_alloc(6));
  // Writing this byte before the call and reading it after makes it live across the call, so it
  // has to be saved.
  ocode_t *list = objInst(ivzk_CLRF(t, live), kLine, kFile);
  attrib_t o = opened();
  o.sym = t;
  o.offset = result;
  o.size = 6;
  list = objAppend(list, act(3884, call(I_CALLX, 0, 6), {at(f), {}}, o).ilist);
  // Reads the first byte of the result after the restore. If the result were treated as live
  // across the call, the restore would overwrite it with what it held before.
  list = objAppend(list, objInst(ivzk_opWF(INST_MOVF, t, result, DEST_W), kLine, kFile));
  list = objAppend(list, objInst(ivzk_opWF(INST_MOVF, t, live, DEST_W), kLine, kFile));
  // Replaces the two markers with real code. The live byte is pushed before the room for the
  // result is made and restored after that room is dropped, so the stack pointer is just past it
  // again; movf on POSTDEC1 steps back and INDF1 reads the byte.
  list = tmp_save_and_restore(list);
  const std::string n = t->name;
  std::string copy;
  for (int i = 0; i < 6; ++i) copy += "movff POSTINC0, " + n + " + " + std::to_string(result + i) + "\n";
  EXPECT_EQ(text(list), "clrf " + n + ", 1\nmovff " + n + ", POSTINC1\naddfsr 1, 6\ncall f, 0, f\n" + copy +
                            "subfsr 1, 6\nmovf POSTDEC1, 1, 0\nmovff INDF1, " + n + "\nmovf " + n +
                            " + 1, 0, 1\nmovf " + n + ", 0, 1\n");
  free_list(list);
  tmp_exit_main();
}

// A whole call through the labeller and the reducer: the save marker of the pre-order action, the
// arguments pushed from the last to the first, the transfer and the drop.
TEST_F(Calls, ConstantArgumentsThroughTheReducer) {
  tmp_enter_main();
  pcodell_t *callee = id(I_IDROM16, f);
  // The left kid of an argument node is the rest of the list, and I_NOP ends it. The second
  // argument is therefore the deepest node, and its code, setf for 0xFF, comes before the clrf of
  // the first.
  pcodell_t *second = N(I_ARG8, N(I_NOP), K(I_CNST8, CONST_S8, 0xFF));
  pcodell_t *first = N(I_ARG8, second, K(I_CNST8, CONST_S8, 0));
  pcodell_t *c = N(I_CALL8, callee, first);
  // Has to match the two one-byte pushes, since the action drops this many bytes after the call.
  c->data.call.arg_size = 2;
  c->value_size = 1;
  const attrib_t r = reduce(c, NT_wreg);
  EXPECT_EQ(chosen(c, NT_wreg), 3863);
  EXPECT_EQ(chosen(first, NT_args), 3825);
  EXPECT_EQ(chosen(second, NT_args), 3826);
  EXPECT_EQ(text(r.ilist), "<save temps>\nsetf POSTINC1, 0\nclrf POSTINC1, 0\ncall f, 0, f\nsubfsr 1, 2\n<restore temps>\n");
  free_list(r.ilist);
  tmp_exit_main();
}

// ---- Results ------------------------------------------------------------------------------------

TEST_F(CallActions, ResultLocations) {
  attrib_t kid = code(1);
  // The symbol and offset are meant to be replaced by the result's location, while the size and
  // the list pass through unchanged.
  kid.sym = variable("stale");
  kid.offset = 9;
  kid.size = 4;
  attrib_t r = act(3801, tree(N(I_NOP)), {kid});
  EXPECT_EQ(r.sym, PRODLsym);
  EXPECT_EQ(r.offset, 0);
  EXPECT_EQ(r.size, 4);
  EXPECT_EQ(r.ilist, kid.ilist);
  r = act(3803, tree(N(I_NOP)), {kid});
  EXPECT_EQ(r.sym, RETVALsym);

  pcodell_t *m = tree(N(I_MEMBERRAM16));
  m->data.expr.member.offset = 2;
  // The member's offset is added to that of the operand: 0 + 2.
  r = act(3804, m, {at(RETVALsym, 0)});
  EXPECT_EQ(r.sym, RETVALsym);
  EXPECT_EQ(r.offset, 2);
  // Both results above share this list with the kid, so it is freed once, after the last
  // comparison.
  free_list(kid.ilist);
}

TEST_F(CallActions, MovesIntoAndOutOfTheReturnArea) {
  sym_t *v = variable("v", 4);
  struct Row {
    const char *what;
    int rule;
    attrib_t kid, own;
    std::string expected;
  };
  // Rows that move a result out take the destination from the own record, and rows that move one
  // in take the source from the kid. Constants go low byte first: 0x12FF0078 gives 120, a clear, a
  // set and 18. These stores use banked access and need the leading movlb, which movff does
  // without. Unlike the argument pushes, reads through FSR0 and the table pointer step past the
  // last byte too.
  const Row rows[] = {
      {"3 bytes out", 3810, {}, at(v, 1),
       "movff __RETVAL0, v + 1\nmovff __RETVAL0 + 1, v + 2\nmovff __RETVAL0 + 2, v + 3\n"},
      {"4 bytes out", 3811, {}, at(v),
       "movff __RETVAL0, v\nmovff __RETVAL0 + 1, v + 1\nmovff __RETVAL0 + 2, v + 2\nmovff __RETVAL0 + 3, v + 3\n"},
      {"PROD out", 3895, {}, at(v, 2), "movff PRODL, v + 2\nmovff PRODL + 1, v + 3\n"},
      {"frame bytes in", 3812, slot(4),
       {}, "movsf 4, __RETVAL0\nmovsf 5, __RETVAL0 + 1\nmovsf 6, __RETVAL0 + 2\n"},
      {"RAM in", 3818, at(v), {},
       "movff v, __RETVAL0\nmovff v + 1, __RETVAL0 + 1\nmovff v + 2, __RETVAL0 + 2\nmovff v + 3, __RETVAL0 + 3\n"},
      {"FSR0 in", 3814, {}, {},
       "movff POSTINC0, __RETVAL0\nmovff POSTINC0, __RETVAL0 + 1\nmovff POSTINC0, __RETVAL0 + 2\n"},
      {"TBLPTR in", 3815, {}, {},
       "tblrdpostinc\nmovff TABLAT, __RETVAL0\ntblrdpostinc\nmovff TABLAT, __RETVAL0 + 1\n"
       "tblrdpostinc\nmovff TABLAT, __RETVAL0 + 2\n"},
      {"int constant", 3821, gcnst(INT_CONST, 0x12FF0078), {},
       "movlb high( __RETVAL0 )\nmovlw 120\nmovwf __RETVAL0, 1\nclrf __RETVAL0 + 1, 1\nsetf __RETVAL0 + 2, 1\n"
       "movlw 18\nmovwf __RETVAL0 + 3, 1\n"},
      {"3-byte address", 3816, address(v, 1), {},
       "movlb high( __RETVAL0 )\nmovlw v + 1\nmovwf __RETVAL0, 1\nmovlw high( v + 1 )\nmovwf __RETVAL0 + 1, 1\n"
       "movlw upper( v + 1 )\nmovwf __RETVAL0 + 2, 1\n"},
      {"4-byte address", 3821, address(v, 0), {},
       "movlb high( __RETVAL0 )\nmovlw v\nmovwf __RETVAL0, 1\nmovlw high( v )\nmovwf __RETVAL0 + 1, 1\n"
       "movlw upper( v )\nmovwf __RETVAL0 + 2, 1\nclrf __RETVAL0 + 3, 1\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    attrib_t kid = r.kid;
    kid.ilist = objInst(ivzk_MOVLW(1), kLine, kFile);
    EXPECT_EQ(listing_of(r.rule, tree(N(I_NOP)), {kid}, r.own), "movlw 1\n" + r.expected);
  }
}

TEST_F(CallActions, ConstantOfAnUnknownKindStops) {
  attrib_t kid = gcnst(3, 0);
  // The action runs in a child process, so the stack pointer it leaves changed does not affect
  // later tests.
  EXPECT_DEATH(act(3816, tree(N(I_NOP)), {kid}), kDeath);
}

// ---- Returns ------------------------------------------------------------------------------------

TEST_F(CallActions, Returns) {
  make_label();
  const std::string bra = std::string("OC_BRANCH ") + label->name + "\n";
  // Three sources of a byte result: already in W, in PRODL and moved to W, or a constant in the
  // record's ivalue, of which the low byte is loaded: 0x1F4 is 500 and gives 0xF4, 244.
  EXPECT_EQ(listing_of(3897, ret(I_RET8, 1), {code(1)}), "movlw 1\n" + bra);
  EXPECT_EQ(listing_of(3896, ret(I_RET8, 1), {code(1)}), "movlw 1\nmovf PRODL, 0, 0\n" + bra);
  attrib_t k = code(1);
  k.ivalue = 0x1F4;
  EXPECT_EQ(listing_of(3898, ret(I_RET8, 1), {k}), "movlw 1\nmovlw 244\n" + bra);

  struct Row {
    int rule;
    int op, cnst;
    uint32_t value;
    std::string expected;
  };
  // The constant comes from the node's left kid, low byte first. A 16-bit result goes to PRODL and
  // the byte after it, and bits above 16 are ignored, so 0xABCD0000 gives two clears. Results of
  // 24 and 32 bits go to the return area, after a movlb: 0x00FF0100 gives a clear, 1 and a set.
  const Row rows[] = {
      {3900, I_RET16, I_CNST16, 0x1234, "movlw 52\nmovwf PRODL, 0\nmovlw 18\nmovwf PRODL + 1, 0\n"},
      {3900, I_RET16, I_CNST16, 0x00FF, "setf PRODL, 0\nclrf PRODL + 1, 0\n"},
      {3900, I_RET16, I_CNST16, 0xABCD0000, "clrf PRODL, 0\nclrf PRODL + 1, 0\n"},
      {3902, I_RET24, I_CNST24, 0x00FF0100,
       "movlb high( __RETVAL0 )\nclrf __RETVAL0, 1\nmovlw 1\nmovwf __RETVAL0 + 1, 1\nsetf __RETVAL0 + 2, 1\n"},
      {3904, I_RET32, I_CNST32, 0x12FF0078,
       "movlb high( __RETVAL0 )\nmovlw 120\nmovwf __RETVAL0, 1\nclrf __RETVAL0 + 1, 1\nsetf __RETVAL0 + 2, 1\n"
       "movlw 18\nmovwf __RETVAL0 + 3, 1\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.value);
    pcodell_t *p = ret(r.op, 4);
    // The placeholder that ret made is freed before its pointer is overwritten, since nothing else
    // refers to it.
    pcodellFreeTree(p->left);
    p->left = constant(r.cnst, r.value);
    EXPECT_EQ(listing_of(r.rule, p, {}), r.expected + bra);
  }
}

TEST_F(CallActions, AggregateReturns) {
  make_label();
  sym_t *s = variable("s", 80);
  const std::string bra = std::string("OC_BRANCH ") + label->name + "\n";
  // FSR0 starts as a copy of the frame pointer FSR2 and is moved to the last byte of the result.
  // The bytes are then stored downwards, and byte 0 goes through INDF0 without a step, so FSR0
  // ends on the first byte, where the caller starts copying.
  auto body = [](int n, const std::string &adjust) {
    std::string out = "movlw 1\nmovff FSR2L, FSR0L\nmovff FSR2L + 1, FSR0L + 1\n" + adjust;
    for (int i = n - 1; i >= 1; --i) out += "movff s + " + std::to_string(i) + ", POSTDEC0\n";
    return out + "movff s, INDF0\n";
  };
  struct Row {
    int size, params;
    std::string adjust;
  };
  // The distance from FSR2 to the last result byte is the smaller of the two sizes minus 1: 8 and
  // 2 give 1, 8 and 10 give 7, 8 and 0 give -1, 8 and 1 give 0 and so no instruction. For 80 and
  // 90 it is 79, split into 63 and 16. This fits the block the caller reserves, where missing room
  // lies below the parameters and a result smaller than they are starts at the bottom.
  const Row rows[] = {
      {8, 2, "addfsr 0, 1\n"}, {8, 10, "addfsr 0, 7\n"}, {8, 0, "subfsr 0, 1\n"}, {8, 1, ""},
      {80, 90, "addfsr 0, 63\naddfsr 0, 16\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.size << " bytes, " << r.params << " parameter bytes");
    attrib_t kid = at(s, 0, r.size);
    kid.ilist = objInst(ivzk_MOVLW(1), kLine, kFile);
    EXPECT_EQ(listing_of(3905, ret(I_RETX, r.size, r.params), {kid}), body(r.size, r.adjust) + bra);
  }
  // The operand has 7 bytes but the return node says 8, and the action stops on such a mismatch.
  EXPECT_DEATH(act(3905, ret(I_RETX, 8, 2), {at(s, 0, 7)}), kDeath);
}

}  // namespace
