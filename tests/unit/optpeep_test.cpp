/*
 * Runs the branch steps, the block peephole, the call and return fold and two block passes over
 * small hand-made functions, and compares the printed records with an expected text. A body
 * function builds the records, which are linked as function f between its begin and end records.
 * The branch steps and the fold work on that flat list, while the other passes have it cut into
 * blocks first and joined again for printing. Bodies that must stay as they are sit beside those
 * that change, so a rewrite that reaches too far shows up as a wrong text.
 */
#include "optimize/optpeep.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "object/coffutil.h"
#include "optpass_util.h"

namespace {

using namespace opt_test;

using Body = std::function<std::vector<std::vector<ocode_t *>>()>;

// Works on the flat record list: no blocks are cut, so labels keep their names in the text, as in
// L(a).
class BranchSteps : public PassTest {
 protected:
  // The branch steps run once on f; the body's text after them.
  std::string run(const std::vector<std::vector<ocode_t *>> &body, int *changed) {
    ocode_t *head = link(fn(f, body));
    // The records are enumerated once they are linked and before the steps see them; the other
    // tests that call the steps directly keep the same order.
    ocode_enumerate(head);
    *changed = s_branch_optimizations(head);
    const std::string t = text(head);
    // Drops the four characters "{f; " in front and "; }f" behind. For "{f; nop; }f", 11
    // characters long, substr(4, 3) leaves "nop". At least one record has to remain between the
    // two, or the length would wrap below zero.
    return t.substr(4, t.size() - 8);
  }
};

// One call of the pass for each body. The cases share the label names a, b and c, so a body is a
// function that makes its records only when its case is run.
TEST_F(BranchSteps, EachStepAndItsNonCases) {
  struct Case {
    const char *name;
    Body body;
    const char *expected;
    // What the pass reports, which is not the same as whether the text differs: the first case
    // loses its BZ and still expects 0.
    int changed;
  };
  // A run of equal records prints once with a count, so "return 0*2" is two returns. The
  // piled-label case shows the order of work: the first branch takes c from the branch at a and b,
  // that branch is then deleted as it leads to the next word, and the last branch, to b, becomes
  // the return now found there. In the loop cases the target is a branch to its own label, so
  // taking its target would change nothing and must not be reported as a change.
  const Case cases[] = {
      // Step 1: not counted as a change.
      {"conditional before a branch to the same place goes",
       [&] { return Body::result_type{{br(OC_BZ, "a"), br(OC_BRANCH, "b"), nop(), L("a"), L("b"), I(ivzk_MOVWF(x, 0))}}; },
       "BRANCH->b; nop; L(a); L(b); movwf x, 1", 0},
      {"conditional before a branch elsewhere stays",
       [&] { return Body::result_type{{br(OC_BZ, "a"), br(OC_BRANCH, "b"), nop(), L("a"), nop(), L("b"), nop()}}; },
       "BZ->a; BRANCH->b; nop; L(a); nop; L(b); nop", 0},
      // Step 2.
      {"BZ to a BZ takes its target",
       [&] { return Body::result_type{{br(OC_BZ, "a"), nop(), L("a"), br(OC_BZ, "b"), nop(), L("b"), nop()}}; },
       "BZ->b; nop; L(a); BZ->b; nop; L(b); nop", 1},
      {"BZ to a BNZ keeps its target",
       [&] { return Body::result_type{{br(OC_BZ, "a"), nop(), L("a"), br(OC_BNZ, "b"), nop(), L("b"), nop()}}; },
       "BZ->a; nop; L(a); BNZ->b; nop; L(b); nop", 0},
      {"BC to a BC that loops on itself keeps its target",
       [&] { return Body::result_type{{br(OC_BC, "a"), nop(), L("a"), br(OC_BC, "a"), nop()}}; },
       "BC->a; nop; L(a); BC->a; nop", 0},
      {"bit test to the same bit test takes its target",
       [&] { return Body::result_type{{bit(OC_BTFBS, "a", x, 3), nop(), L("a"), bit(OC_BTFBS, "b", x, 3), nop(), L("b"), nop()}}; },
       "BTFBS->b; nop; L(a); BTFBS->b; nop; L(b); nop", 1},
      {"frame-slot bit test to the same slot and bit takes its target",
       [&] { return Body::result_type{{bit_idx(OC_BTFBC, "a", 4, 1), nop(), L("a"), bit_idx(OC_BTFBC, "b", 4, 1), nop(), L("b"), nop()}}; },
       "BTFBC->b; nop; L(a); BTFBC->b; nop; L(b); nop", 1},
      {"bit test to another bit keeps its target",
       [&] { return Body::result_type{{bit(OC_BTFBS, "a", x, 3), nop(), L("a"), bit(OC_BTFBS, "b", x, 4), nop(), L("b"), nop()}}; },
       "BTFBS->a; nop; L(a); BTFBS->b; nop; L(b); nop", 0},
      {"bit test to another register keeps its target",
       [&] { return Body::result_type{{bit(OC_BTFBS, "a", x, 3), nop(), L("a"), bit(OC_BTFBS, "b", y, 3), nop(), L("b"), nop()}}; },
       "BTFBS->a; nop; L(a); BTFBS->b; nop; L(b); nop", 0},
      {"bit test to another frame slot keeps its target",
       [&] { return Body::result_type{{bit_idx(OC_BTFBS, "a", 4, 1), nop(), L("a"), bit_idx(OC_BTFBS, "b", 5, 1), nop(), L("b"), nop()}}; },
       "BTFBS->a; nop; L(a); BTFBS->b; nop; L(b); nop", 0},
      // Step 3.
      {"BRA to the next word goes",
       [&] { return Body::result_type{{nop(), br(OC_BRANCH, "a"), L("b"), L("a"), nop()}}; }, "nop; L(b); L(a); nop", 1},
      {"BNZ to the next word goes", [&] { return Body::result_type{{br(OC_BNZ, "a"), L("a"), nop()}}; }, "L(a); nop", 1},
      {"backward branch stays", [&] { return Body::result_type{{L("a"), nop(), br(OC_BRANCH, "a")}}; },
       "L(a); nop; BRANCH->a", 0},
      {"a branch deleted after piled labels leaves them to what follows it",
       [&] { return Body::result_type{{br(OC_BRANCH, "a"), nop(), L("a"), L("b"), br(OC_BRANCH, "c"), L("c"), ret(), br(OC_BRANCH, "b")}}; },
       "BRANCH->c; nop; L(a); L(b); L(c); return 0*2", 1},
      // Step 4.
      {"BRA to a BRA takes its target",
       [&] { return Body::result_type{{br(OC_BRANCH, "a"), nop(), L("a"), br(OC_BRANCH, "b"), nop(), L("b"), nop()}}; },
       "BRANCH->b; nop; L(a); BRANCH->b; nop; L(b); nop", 1},
      {"BN to a BRA keeps its kind",
       [&] { return Body::result_type{{br(OC_BN, "a"), nop(), L("a"), br(OC_BRANCH, "b"), nop(), L("b"), nop()}}; },
       "BN->b; nop; L(a); BRANCH->b; nop; L(b); nop", 1},
      {"bit test to a BRA keeps its operand",
       [&] { return Body::result_type{{bit(OC_BTFBC, "a", x, 2), nop(), L("a"), br(OC_BRANCH, "b"), nop(), L("b"), nop()}}; },
       "BTFBC->b; nop; L(a); BRANCH->b; nop; L(b); nop", 1},
      {"BRA to a BRA that loops on itself keeps its target",
       [&] { return Body::result_type{{br(OC_BRANCH, "a"), nop(), L("a"), br(OC_BRANCH, "a")}}; },
       "BRANCH->a; nop; L(a); BRANCH->a", 0},
      {"BRA to a function symbol is left alone",
       [&] { return Body::result_type{{ocodeBranchSymbol(g, 1, kFile), nop()}}; }, "BRANCH->g; nop", 0},
      // Step 5.
      {"BRA to a RETURN becomes that RETURN",
       [&] { return Body::result_type{{br(OC_BRANCH, "a"), nop(), L("a"), ret(1)}}; }, "return 1; nop; L(a); return 1", 1},
      {"BRA to a RETLW becomes that RETLW",
       [&] { return Body::result_type{{br(OC_BRANCH, "a"), nop(), L("a"), I(ivzk_RETLW(7))}}; },
       "retlw 7; nop; L(a); retlw 7", 1},
      {"BZ to a RETURN stays", [&] { return Body::result_type{{br(OC_BZ, "a"), nop(), L("a"), ret()}}; },
       "BZ->a; nop; L(a); return 0", 0},
      // Immutable records are never rewritten.
      {"locked BRA to the next word stays",
       [&] { return Body::result_type{{locked(br(OC_BRANCH, "a")), L("a"), nop()}}; }, "BRANCH->a; L(a); nop", 0},
      {"locked BRA to a BRA stays",
       [&] { return Body::result_type{{locked(br(OC_BRANCH, "a")), nop(), L("a"), br(OC_BRANCH, "b"), nop(), L("b"), nop()}}; },
       "BRANCH->a; nop; L(a); BRANCH->b; nop; L(b); nop", 0},
      {"locked BZ to a BZ stays",
       [&] { return Body::result_type{{locked(br(OC_BZ, "a")), nop(), L("a"), br(OC_BZ, "b"), nop(), L("b"), nop()}}; },
       "BZ->a; nop; L(a); BZ->b; nop; L(b); nop", 0},
      {"locked BRA to a RETURN stays",
       [&] { return Body::result_type{{locked(br(OC_BRANCH, "a")), nop(), L("a"), ret()}}; },
       "BRANCH->a; nop; L(a); return 0", 0},
      {"locked conditional before a branch to the same place stays",
       [&] { return Body::result_type{{locked(br(OC_BZ, "a")), br(OC_BRANCH, "a"), nop(), L("a"), nop()}}; },
       "BZ->a; BRANCH->a; nop; L(a); nop", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The pass returns 0 or 1 in these cases, so -1 cannot pass for a result if run fails to store
    // one.
    int changed = -1;
    EXPECT_EQ(run(c.body(), &changed), c.expected);
    EXPECT_EQ(changed, c.changed);
  }
}

// A chain of branches settles in repeated runs, as the driver repeats them.
TEST_F(BranchSteps, ChainsSettleWhenRepeated) {
  // In the first run the BZ takes b from the branch at a, that branch takes c, and the branch at b
  // becomes the return at c. In the second the branch at a, now to c, becomes the return too. The
  // BZ stays at b: a return stands there by then, and a conditional branch cannot turn into one.
  ocode_t *head = link(fn(f, {{br(OC_BZ, "a"), nop(), L("a"), br(OC_BRANCH, "b"), nop(), L("b"), br(OC_BRANCH, "c"),
                               nop(), L("c"), ret()}}));
  ocode_enumerate(head);
  int runs = 0;
  while (s_branch_optimizations(head)) ++runs;
  // Counts the runs that reported a change; the third run, which ends the loop by returning 0, is
  // not among them.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(text(head), "{f; BZ->b; nop; L(a); return 0; nop; L(b); return 0; nop; L(c); return 0; }f");
}

// The run the optimizer makes keeps what it learns and frees the branches it deletes only at its
// end; it must leave what repeated single passes leave, on generated lists of branch chains, piled
// labels, conditional pairs, returns and locked branches.
TEST_F(BranchSteps, RunLeavesWhatRepeatedPassesLeave) {
  // OC_BRANCH stands twice to be drawn twice as often as BZ or BNZ. Indexes 0 to 3 are used here;
  // a drawn kind of 4 means the pair made in build.
  const int kinds[] = {OC_BRANCH, OC_BRANCH, OC_BZ, OC_BNZ};
  const char *const names[] = {"g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9", "g10", "g11"};
  int most_passes = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    // Each label once, in a random place; the other records drawn at random.
    unsigned state = seed;
    // A linear congruential generator with a fixed seed, so a failing list can be built again from
    // the seed in the trace. The unsigned product wraps by definition, and the upper bits are used
    // because the low bits of such a generator repeat after short periods. The result lies in
    // 0..n-1.
    auto draw = [&state](unsigned n) {
      state = state * 1103515245u + 12345u;
      return (state >> 16) % n;
    };
    // 0..11 a label; 100 + 12 * kind + label a branch, locked past 1000; 200 a nop; 201 a return.
    std::vector<int> plan;
    for (int l = 0; l < 12; ++l) plan.push_back(l);
    // With d in 0..9, six draws of ten give a branch, two a nop and two a return. With the 12
    // labels the plan comes to 48 entries.
    for (int i = 0; i < 36; ++i) {
      const unsigned d = draw(10);
      if (d >= 6) {
        plan.push_back(d < 8 ? 200 : 201);
        continue;
      }
      // Gives 100..159, or 1100..1159 when locked, clear of the labels below 12 and of 200 and
      // 201. For example kind 2 and label 5 give 100 + 24 + 5 = 129.
      const int branch = static_cast<int>(100 + 12 * draw(5) + draw(12));
      plan.push_back(draw(16) == 0 ? branch + 1000 : branch);
    }
    // A Fisher-Yates shuffle: entry i changes places with one of 0..i, itself included. It moves
    // the labels among the other records, which gives forward and backward branches and labels
    // piled on one another.
    for (size_t i = plan.size() - 1; i > 0; --i) std::swap(plan[i], plan[draw(static_cast<unsigned>(i + 1))]);
    // The passes edit the list in place, so each of the two ways gets records of its own, made
    // from the same plan.
    auto build = [&] {
      std::vector<ocode_t *> body;
      for (int p : plan) {
        if (p < 12) body.push_back(L(names[p]));
        else if (p == 200) body.push_back(nop());
        else if (p == 201) body.push_back(ret());
        else {
          // Undoes the packing: 129, or 1129 when locked, gives k = 29 / 12 = 2, a BZ, and to = 29
          // % 12 = 5, the label g5.
          const int k = (p % 1000 - 100) / 12, to = (p % 1000 - 100) % 12;
          // A fifth kind: a conditional branch and a branch after it to the same label.
          if (k == 4) body.push_back(br(OC_BZ, names[to]));
          body.push_back(k == 4 ? br(OC_BRANCH, names[to]) : br(kinds[k], names[to]));
          // Locks only the last record pushed, so in a pair the plain branch is locked and the BZ
          // before it stays free to be deleted.
          if (p >= 1000) locked(body.back());
        }
      }
      ocode_t *head = link(fn(f, {body}));
      ocode_enumerate(head);
      return head;
    };
    ocode_t *run = build();
    const int run_changed = s_branch_steps(run);
    // The text is taken before the second list is built, since both lists use the same label
    // symbols: lab looks a name up before it makes a new one.
    const std::string after_run = text(run);
    ocode_t *passes = build();
    int changed = 0, count = 0;
    while (s_branch_optimizations(passes)) changed = 1, ++count;
    EXPECT_EQ(after_run, text(passes));
    // The single run has to report a change exactly when at least one of the repeated passes did,
    // since a caller sees only that value.
    EXPECT_EQ(run_changed, changed);
    // Keeps the largest count over all seeds, so that the check after the loop can tell whether
    // the generator still makes long chains.
    most_passes = std::max(most_passes, count);
  }
  // The lists hold chains that settle only after several passes.
  EXPECT_GE(most_passes, 3);
}

// Works block by block, so a pattern has to lie within one block to be found.
class Peephole : public PassTest {
 protected:
  // The peephole pass on every block of f; the function's text afterwards.
  std::string run(const std::vector<std::vector<ocode_t *>> &body) {
    block_t *blocks = blocks_of(body);
    // The pass is expected to return 0 even for blocks it rewrites, so the text is the only sign
    // of a change.
    for (block_t *b = blocks; b != nullptr; b = b->next) EXPECT_EQ(s_peephole_optimizations(b), 0);
    // Called for the checks it makes on the record lists and edges; its string is dropped. It has
    // to come before joined, which frees the blocks.
    shape(blocks);
    return joined(blocks);
  }
};

// Labels print as a bare L here, because the text is taken after the blocks have been joined
// again.
TEST_F(Peephole, EachPatternAndItsNonCases) {
  struct Case {
    const char *name;
    Body body;
    const char *expected;
  };
  // MOVFF leaves the flags alone while MOVF writes Z and N, so the shorter form is allowed only
  // where nothing can read the old flags. In the CLRF case Z is written at once and the search
  // goes on for N until the return ends it. MOVWF touches no flags, so WREG into a near byte needs
  // no search. A self-move alone in its block stays, as its removal would leave the block without
  // records. RETURN 1 brings back the saved WREG, which RETLW does not do.
  const Case cases[] = {
      {"near byte into WREG becomes MOVF", [&] { return Body::result_type{movff(n, 0, WREGsym, 0), {I(ivzk_ADDLW(1)), ret()}}; },
       "movf n, 0, 0; addlw 1; return 0"},
      {"banked byte into WREG stays", [&] { return Body::result_type{movff(x, 0, WREGsym, 0), {I(ivzk_ADDLW(1)), ret()}}; },
       "movff x; word2 WREG; addlw 1; return 0"},
      {"a return after it ends the flag search", [&] { return Body::result_type{movff(n, 1, WREGsym, 0), {ret()}}; },
       "movf n + 1, 0, 0; return 0"},
      {"Z read by a branch keeps the MOVFF",
       [&] { return Body::result_type{{I(ivzk_ADDLW(0))}, movff(n, 0, WREGsym, 0), {br(OC_BZ, "a"), nop(), L("a"), ret()}}; },
       "addlw 0; movff n; word2 WREG; BZ->L; nop; L; return 0"},
      {"the block's end counts as a read",
       [&] { return Body::result_type{movff(n, 0, WREGsym, 0), {I(ivzk_MOVWF(y, 0)), br(OC_BRANCH, "a"), L("a"), ret()}}; },
       "movff n; word2 WREG; movwf y, 1; BRANCH->L; L; return 0"},
      {"CLRF sets Z alone", [&] { return Body::result_type{movff(n, 0, WREGsym, 0), {I(ivzk_CLRF(y, 0)), ret(), }}; },
       "movf n, 0, 0; clrf y, 1; return 0"},
      {"WREG to a near byte becomes MOVWF", [&] { return Body::result_type{movff(WREGsym, 0, n, 2), {ret()}}; },
       "movwf n + 2, 0; return 0"},
      {"WREG to a banked byte stays", [&] { return Body::result_type{movff(WREGsym, 0, x, 0), {ret()}}; },
       "movff WREG; word2 x; return 0"},
      {"a byte onto itself goes", [&] { return Body::result_type{{nop()}, movff(x, 1, x, 1), {ret()}}; }, "nop; return 0"},
      {"first in its block, the block starts after it", [&] { return Body::result_type{movff(n, 0, n, 0), {ret()}}; },
       "return 0"},
      {"alone in its block it stays",
       [&] { return Body::result_type{{br(OC_BZ, "a")}, movff(x, 0, x, 0), {L("a"), ret()}}; },
       "BZ->L; movff x; word2 x; L; return 0"},
      {"another offset stays", [&] { return Body::result_type{movff(x, 0, x, 1), {ret()}}; }, "movff x; word2 x + 1; return 0"},
      {"a volatile byte onto itself stays", [&] { return Body::result_type{movff(v, 0, v, 0), {ret()}}; },
       "movff v; word2 v; return 0"},
      {"MOVLW then RETURN 0 becomes RETLW", [&] { return Body::result_type{{nop(), I(ivzk_MOVLW(5)), ret()}}; },
       "nop; retlw 5"},
      {"RETURN 1 keeps its MOVLW", [&] { return Body::result_type{{I(ivzk_MOVLW(5)), ret(1)}}; }, "movlw 5; return 1"},
      {"an address byte keeps its MOVLW", [&] { return Body::result_type{{I(ivzk_LADDRL(x, 0)), ret()}}; },
       "movlw x; return 0"},
      {"a locked RETURN keeps its MOVLW", [&] { return Body::result_type{{I(ivzk_MOVLW(5)), locked(ret())}}; },
       "movlw 5; return 0"},
      {"a locked MOVFF stays",
       [&] { return Body::result_type{{locked(I(ivzk_MOVFF(n, 0))), I(ivzk_MOVFF2(n, 0, WREGsym, 0)), ret()}}; },
       "movff n; word2 WREG; return 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.body()), c.expected);
  }
}

// A self-move through a pointer register moves the pointer or reaches memory: it stays.
TEST_F(Peephole, PointerRegistersOntoThemselvesStay) {
  // Reading or writing one of these names accesses the byte its FSR points to, and the POST and
  // PRE forms also step the FSR. Equal source and destination symbols therefore do not mean that
  // the move has no effect.
  for (sym_t *reg : {INDF0sym, INDF1sym, INDF2sym, POSTINC0sym, POSTINC1sym, POSTINC2sym, POSTDEC0sym, POSTDEC1sym,
                     POSTDEC2sym, PREINC0sym, PREINC1sym, PREINC2sym, PLUSW0sym, PLUSW1sym, PLUSW2sym}) {
    SCOPED_TRACE(reg->name);
    const std::string name = reg->name;
    EXPECT_EQ(run({movff(reg, 0, reg, 0), {ret()}}), "movff " + name + "; word2 " + name + "; return 0");
  }
}

// Z and N must be written again before anything may read them.
TEST_F(Peephole, FlagsWrittenAgainBeforeARead) {
  struct Case {
    const char *name;
    std::function<std::vector<ocode_t *>()> after;
    // 1 when both Z and N are sure to be written, or the function returns, before anything may
    // read them.
    int dead;
  };
  // A record that reads STATUS decides the answer even if it writes the flags as well, as the MOVF
  // from STATUS does. The ADDLW after the call and after the skips would write both flags, but it
  // comes too late: the callee may read them first, and a skip may pass over the write.
  const Case cases[] = {
      {"IORWF writes both", [&] { return std::vector<ocode_t *>{I(ivzk_opWF(INST_IORWF, y, 0, 0))}; }, 1},
      {"DECF writes both", [&] { return std::vector<ocode_t *>{I(ivzk_MOVWF(y, 0)), I(ivzk_opWF(INST_DECF, y, 0, 1))}; }, 1},
      {"a return", [&] { return std::vector<ocode_t *>{I(ivzk_RETLW(1))}; }, 1},
      {"the end", [&] { return std::vector<ocode_t *>{I(ivzk_MOVWF(y, 0))}; }, 0},
      {"MOVLW writes neither", [&] { return std::vector<ocode_t *>{I(ivzk_MOVLW(1))}; }, 0},
      {"STATUS read", [&] { return std::vector<ocode_t *>{I(ivzk_opWF(INST_MOVF, STATUSsym, 0, 0))}; }, 0},
      {"STATUS bit tested", [&] { return std::vector<ocode_t *>{I(ivzk_BTFSC(STATUSsym, 0, 2)), I(ivzk_ADDLW(1))}; }, 0},
      {"a call", [&] { return cat({I2(ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0)), {I(ivzk_ADDLW(1))}}); }, 0},
      {"a skip", [&] { return std::vector<ocode_t *>{I(ivzk_BTFSC(y, 0, 1)), I(ivzk_ADDLW(1))}; }, 0},
      {"a branch", [&] { return std::vector<ocode_t *>{br(OC_BNN, "a")}; }, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ocode_t *head = link(c.after());
    // These records stand in no function, so the head of the list is handed to the fixture's
    // anchors.
    anchors.push_back(head);
    EXPECT_EQ(s_zn_dead_from(head), c.dead);
  }
}

// The fold works on the linked function as a whole, not on blocks, and like the peephole it is
// expected to return 0 whether or not it rewrites.
class Fold : public PassTest {
 protected:
  std::string run(const std::vector<std::vector<ocode_t *>> &body) {
    ocode_t *head = link(fn(f, body));
    EXPECT_EQ(s_post_process_peephole_optimizations(head), 0);
    const std::string t = text(head);
    return t.substr(4, t.size() - 8);
  }
  // CALL takes two words, hence two records. The fast argument is its second operand, printed as
  // the 1 in "call g, 1".
  std::vector<ocode_t *> call(int fast) { return I2(ivzk_CALL(g, 0, fast), ivzk_CALL2(g, 0)); }
};

// With a GOTO in place of the CALL, g returns straight to the caller of f, so the RETURN after it
// can go.
TEST_F(Fold, CallThenReturnBecomesGoto) {
  ocode_t *head = link(fn(f, {{nop()}, call(0), {ret()}}));
  s_post_process_peephole_optimizations(head);
  EXPECT_EQ(text(head), "{f; nop; goto g; word2 g; }f");
  // The head is the begin record and the nop comes next, so the GOTO is the third record and its
  // second word the fourth.
  const inst_t *go = head->next->next->data.inst.ins;
  EXPECT_EQ(go->operand[0].reloc_type, REL_GOTO);
  // CALL carries its fast bit as a second operand; GOTO has none, so the operand has to be cleared
  // and not merely left at 0.
  EXPECT_EQ(go->operand[1].type, NO_OPERAND);
  EXPECT_EQ(head->next->next->next->data.inst.ins->operand[0].reloc_type, REL_WORD2);
}

TEST_F(Fold, NonCases) {
  struct Case {
    const char *name;
    Body body;
    const char *expected;
  };
  // Fast calls and returns save and restore registers, which a GOTO would leave out. A label
  // between the two means that a branch may reach the RETURN without the call, so it has to stay.
  // RETLW also loads WREG, and g would return without doing so.
  const Case cases[] = {
      {"fast call", [&] { return Body::result_type{call(1), {ret()}}; }, "call g, 1; word2 g; return 0"},
      {"fast return", [&] { return Body::result_type{call(0), {ret(1)}}; }, "call g, 0; word2 g; return 1"},
      {"label between", [&] { return Body::result_type{call(0), {label(), ret()}}; }, "call g, 0; word2 g; L; return 0"},
      {"locked return", [&] { return Body::result_type{call(0), {locked(ret())}}; }, "call g, 0; word2 g; return 0"},
      {"RETLW", [&] { return Body::result_type{call(0), {I(ivzk_RETLW(0))}}; }, "call g, 0; word2 g; retlw 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.body()), c.expected);
  }
}

// Changes the block graph itself, so the checks compare the shape, with numbers and edges, and not
// only the text.
class BlockPasses : public PassTest {
 protected:
  // The pass repeated while it reports a change; the shape and the number of changing runs.
  std::string repeat(int (*pass)(block_t *), block_t *blocks, int *runs) {
    *runs = 0;
    while (pass(blocks) != 0) ++*runs;
    return shape(blocks);
  }
};

// bz E; bra T; E: nop; T: return
TEST_F(BlockPasses, InversionDropsTheLoneBranch) {
  // Block numbers name a block but do not give its place: #3 stands after #4 here. A return has an
  // edge to the block of the end record, #7.
  block_t *blocks = blocks_of({{br(OC_BZ, "e"), br(OC_BRANCH, "t"), L("e"), nop(), L("t"), ret()}});
  EXPECT_EQ(shape(blocks),
            "#1! <> >#2> {f\n#2 <#1> >#3 #4> BZ->#3\n#4 <#2> >#5> BRANCH->#5\n#3 <#2> >#5> nop\n"
            "#5 <#3 #4> >#7> return 0\n#7! <#5> >> }f\n");
  int runs = 0;
  // The BZ over the lone branch becomes a BNZ to that branch's target, #5. Block #4 is gone along
  // with its edges, and #3 is now reached by fall-through alone.
  EXPECT_EQ(repeat(s_block_branch_optimizations, blocks, &runs),
            "#1! <> >#2> {f\n#2 <#1> >#3 #5> BNZ->#5\n#3 <#2> >#5> nop\n#5 <#2 #3> >#7> return 0\n#7! <#5> >> }f\n");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(joined(blocks), "BNZ->L; nop; L; return 0");
}

TEST_F(BlockPasses, InversionNonCases) {
  struct Case {
    const char *name;
    Body body;
  };
  // Each body breaks one condition. With a nop before it the branch is not alone in its block; a
  // second way in through label b would lose its target; and a BZ that does not go to the block
  // right after the lone branch cannot be turned round to fall into it.
  const Case cases[] = {
      {"two records after the branch",
       [&] { return Body::result_type{{br(OC_BZ, "e"), nop(), br(OC_BRANCH, "t"), L("e"), nop(), L("t"), ret()}}; }},
      {"the branch block reached from elsewhere",
       [&] { return Body::result_type{{br(OC_BNC, "m"), L("m"), br(OC_BZ, "e"), L("b"), br(OC_BRANCH, "t"), L("e"), nop(), br(OC_BRANCH, "b"), L("t"), ret()}}; }},
      {"the conditional branch goes elsewhere",
       [&] { return Body::result_type{{br(OC_BZ, "t"), br(OC_BRANCH, "e"), nop(), L("e"), nop(), L("t"), ret()}}; }},
      {"a locked conditional branch",
       [&] { return Body::result_type{{locked(br(OC_BZ, "e")), br(OC_BRANCH, "t"), L("e"), nop(), L("t"), ret()}}; }},
      {"a locked lone branch",
       [&] { return Body::result_type{{br(OC_BZ, "e"), locked(br(OC_BRANCH, "t")), L("e"), nop(), L("t"), ret()}}; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    block_t *blocks = blocks_of(c.body());
    const std::string before = shape(blocks);
    EXPECT_EQ(s_block_branch_optimizations(blocks), 0);
    EXPECT_EQ(shape(blocks), before);
    // Joins and frees the blocks; the text itself is not needed.
    joined(blocks);
  }
}

// return; A: nop; B: nop; return  -- A and B are reached by nothing; the exit stays.
TEST_F(BlockPasses, UnreachableBlocksGoEntryAndExitStay) {
  block_t *blocks =
      blocks_of({{ret(), nop(), br(OC_BRANCH, "b"), L("c"), nop(), br(OC_BRANCH, "c"), L("b"), I(ivzk_MOVWF(x, 0)), ret()}});
  int runs = 0;
  // Block #5 is its own predecessor through its closing branch, so it never comes to have none.
  // The last block stays as immutable, shown by the "!".
  EXPECT_EQ(repeat(s_unreachable_code_removal, blocks, &runs),
            "#1! <> >#2> {f\n#2 <#1> >#8> return 0\n#5 <#5> >#5> nop; BRANCH->#5\n#8! <#2> >> }f\n");
  // The block after the first lost its last predecessor in the same walk; a loop keeps itself.
  EXPECT_EQ(runs, 1);
  joined(blocks);
}

TEST_F(BlockPasses, UnreachableEarlierBlockGoesInTheNextRun) {
  // E: movwf x is reached only from the dead block after it.
  block_t *blocks = blocks_of({{br(OC_BRANCH, "t"), L("e"), I(ivzk_MOVWF(x, 0)), ret(), ret(), br(OC_BRANCH, "e"),
                                L("t"), ret()}});
  // The first run meets the store while the branch to e still counts as its predecessor, and only
  // then removes the second return and that branch. The second run finds the store without a
  // predecessor. A third finds nothing.
  int runs = 0;
  const std::string after = repeat(s_unreachable_code_removal, blocks, &runs);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(joined(blocks), "BRANCH->L; L; return 0");
  (void)after;
}

TEST_F(BlockPasses, ImmutableBlocksAreNeverRemoved) {
  // A function without a return: its exit has no predecessor; a locked record keeps its block.
  block_t *blocks = blocks_of({{L("a"), nop(), br(OC_BRANCH, "a"), locked(nop()), br(OC_BRANCH, "a")}});
  int runs = 0;
  // Neither #4 nor #6 has a predecessor, which would remove an ordinary block. The locked nop
  // marks #4 as immutable, and #6 holds the end record, which this endless loop does not reach.
  EXPECT_EQ(repeat(s_unreachable_code_removal, blocks, &runs),
            "#1! <> >#2> {f\n#2 <#1 #2 #4> >#2> nop; BRANCH->#2\n#4! <> >#2> nop; BRANCH->#2\n#6! <> >> }f\n");
  EXPECT_EQ(runs, 0);
  joined(blocks);
}

}  // namespace
