/*
 * Runs the straightening and tail-merging passes on blocks cut from hand-made or generated
 * functions, and checks the comparison of records on its own. A body goes through blocks_of, the
 * pass edits the blocks in place, shape checks their links and edges, and joined turns them back
 * into text and frees them, so shape has to come first. The fixture's counter hands out numbers
 * for blocks the passes add and runs on through a test. The global opt_tail_walk bounds the
 * partner search of tail merging, so a test that sets it puts the old value back.
 */
#include "optimize/optstraight.h"

#include <climits>
#include <functional>

#include "object/coffutil.h"
#include "optpass_util.h"

namespace {

using namespace opt_test;

using Body = std::function<std::vector<std::vector<ocode_t *>>()>;

// The tests compare the shape as well as the text, since a moved block must take its edges along
// and a new one must get a fresh number.
class Straighten : public PassTest {
 protected:
  // One run of the pass; its result and the shape after it.
  std::string run(block_t *blocks, int *result) {
    *result = s_straighten(blocks, &counter);
    return shape(blocks);
  }
};

// nop; bra T; U: movwf y; return; T: movwf x; bra U
TEST_F(Straighten, BranchingBlockMovesInPlaceOfItsBranch) {
  // T is entered only from the first block and ends in a branch, so its records take the place of
  // the branch to T. The closing branch to U comes along with them.
  block_t *blocks = blocks_of({{nop(), br(OC_BRANCH, "t"), L("u"), I(ivzk_MOVWF(y, 0)), ret(), L("t"),
                                I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "u")}});
  int result = -1;
  // The block of T has left the list, and its edge to #4 now belongs to #2.
  EXPECT_EQ(run(blocks, &result),
            "#1! <> >#2> {f\n#2 <#1> >#4> nop; movwf x, 1; BRANCH->#4\n#4 <#2> >#7> movwf y, 1; return 0\n"
            "#7! <#4> >> }f\n");
  EXPECT_EQ(result, 1);
  // The next block ends with a return: the run stops there.
  EXPECT_EQ(s_straighten(blocks, &counter), 0);
  EXPECT_EQ(joined(blocks), "nop; movwf x, 1; BRANCH->L; L; movwf y, 1; return 0");
}

// bra T; X: movwf y; return; T: movwf x; bz X; N: return
TEST_F(Straighten, ConditionalBlockGetsABranchToItsFallThrough) {
  // T ends in a BZ, so it has two ways out: X by the branch, and N by falling through. Moved up,
  // it would fall into X instead.
  block_t *blocks = blocks_of({{br(OC_BRANCH, "t"), L("x"), I(ivzk_MOVWF(y, 0)), ret(), L("t"), I(ivzk_MOVWF(x, 0)),
                                br(OC_BZ, "x"), I(ivzk_RETLW(1))}});
  const int before = counter;
  int result = -1;
  // The new block #10 holds a branch to #7 and stands right after the moved BZ, so the way taken
  // when Z is clear still leads to the retlw.
  EXPECT_EQ(run(blocks, &result),
            "#1! <> >#2> {f\n#2 <#1> >#4 #10> movwf x, 1; BZ->#4\n#10 <#2> >#7> BRANCH->#7\n"
            "#4 <#2> >#8> movwf y, 1; return 0\n#7 <#10> >#8> retlw 1\n#8! <#4 #7> >> }f\n");
  EXPECT_EQ(result, 1);
  // One block was added, so exactly one number was used.
  EXPECT_EQ(counter, before + 1);
  EXPECT_EQ(joined(blocks), "movwf x, 1; BZ->L; BRANCH->L; L; movwf y, 1; return 0; L; retlw 1");
}

TEST_F(Straighten, NonCases) {
  struct Case {
    const char *name;
    Body body;
    int result;
  };
  // The target's records can move only if the branch is the sole way to them; in the second case a
  // BZ enters there too. A branch to itself has no other block to take in. In the locked cases
  // neither a branch that must stay nor a block with a record that must stay may be touched.
  const Case cases[] = {
      {"the target returns", [&] { return Body::result_type{{br(OC_BRANCH, "t"), ret(), L("t"), nop(), ret()}}; }, 0},
      {"the target has two predecessors",
       [&] { return Body::result_type{{br(OC_BZ, "t"), br(OC_BRANCH, "t"), ret(), L("t"), nop(), br(OC_BRANCH, "t")}}; }, 0},
      {"a branch to itself", [&] { return Body::result_type{{nop(), L("t"), br(OC_BRANCH, "t")}}; }, 0},
      {"the target branches back to its predecessor",
       [&] { return Body::result_type{{nop(), L("b"), nop(), br(OC_BRANCH, "t"), ret(), L("t"), nop(), br(OC_BZ, "b"), ret()}}; }, 0},
      {"a locked branch",
       [&] { return Body::result_type{{locked(br(OC_BRANCH, "t")), L("u"), ret(), L("t"), nop(), br(OC_BRANCH, "u")}}; }, 0},
      {"a target holding a locked record",
       [&] { return Body::result_type{{br(OC_BRANCH, "t"), L("u"), ret(), L("t"), locked(nop()), br(OC_BRANCH, "u")}}; }, 0},
      // Moved one into another, the blocks of a ring come round to the same shape without end.
      {"a ring of blocks that nothing enters",
       [&] {
         return Body::result_type{{nop(), br(OC_BRANCH, "e"), L("t"), I(ivzk_MOVWF(x, 0)), br(OC_BZ, "e"),
                                   I(ivzk_MOVWF(y, 0)), br(OC_BZ, "e"), nop(), br(OC_BRANCH, "t"), L("e"), ret()}};
       },
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    block_t *blocks = blocks_of(c.body());
    // Taken before the pass, so that unchanged covers numbers, edges and the order of blocks and
    // not just the result value.
    const std::string before = shape(blocks);
    int result = -1;
    EXPECT_EQ(run(blocks, &result), before);
    EXPECT_EQ(result, c.result);
    joined(blocks);
  }
}

// Entered at its closing branch, the same loop is turned round once, in one run: its branch's
// block takes the first block, the branch left after it the second.
TEST_F(Straighten, LoopEnteredAtItsBranchTurnsOnce) {
  block_t *blocks = blocks_of({{br(OC_BRANCH, "b"), L("t"), I(ivzk_MOVWF(x, 0)), br(OC_BZ, "e"), I(ivzk_MOVWF(y, 0)),
                                br(OC_BZ, "e"), L("b"), nop(), br(OC_BRANCH, "t"), L("e"), ret()}});
  int result = -1;
  // Block #3, the nop and the branch to t, takes in the store to x and its BZ. That needs #13, a
  // branch to the second block, which in turn takes in the store to y and its BZ. The fall-through
  // of those is #14, a branch back to #3. It stays, because #3 is entered from #2 as well.
  EXPECT_EQ(run(blocks, &result),
            "#1! <> >#2> {f\n#2 <#1> >#3> BRANCH->#3\n#3 <#2 #14> >#5 #13> nop; movwf x, 1; BZ->#5\n"
            "#13 <#3> >#5 #14> movwf y, 1; BZ->#5\n#14 <#13> >#3> BRANCH->#3\n#5 <#3 #13> >#11> return 0\n"
            "#11! <#5> >> }f\n");
  EXPECT_EQ(result, 1);
  // The turned loop has to be stable, or a driver that repeats the pass would keep turning it.
  EXPECT_EQ(s_straighten(blocks, &counter), 0);
  EXPECT_EQ(joined(blocks), "BRANCH->L; L*2; nop; movwf x, 1; BZ->L; movwf y, 1; BZ->L; BRANCH->L; L*2; return 0");
}

// A lone branch right after a skip cannot move; without the skip it takes its target's records.
TEST_F(Straighten, SkippedBranchStays) {
  // Both rounds use the same body, so the skip alone accounts for the different result.
  for (bool skipped : {true, false}) {
    SCOPED_TRACE(skipped ? "skipped" : "not skipped");
    // The pointer is kept because this record ends the block right in front of the lone branch,
    // which makes it the one that could skip it.
    ocode_t *before = nop();
    block_t *blocks = blocks_of({{br(OC_BZ, "s"), before, L("s"), br(OC_BRANCH, "t"), L("u"), ret(), L("t"), nop(),
                                  br(OC_BRANCH, "u")}});
    // Optimized code never holds a skip: the instruction becomes one once the blocks are cut.
    inst_t *skip = ivzk_BTFSC(x, 0, 1);
    // Keeps the nop's contents so that they can be put back before the blocks are joined.
    const inst_t plain = *before->data.inst.ins;
    if (skipped) *before->data.inst.ins = *skip;
    inst_free(skip);
    // A skip passes over one instruction. With the branch replaced by the nop and branch of t, it
    // would pass over the nop only and run into the branch.
    EXPECT_EQ(s_straighten(blocks, &counter), skipped ? 0 : 1);
    *before->data.inst.ins = plain;
    joined(blocks);
  }
}

// Checks both what is merged and which of two equal tails is kept, as the kept one decides where
// the labels and branches end up.
class TailMerging : public PassTest {
 protected:
  // A single run of the pass: bodies with more than one possible merge need a loop, as the tests
  // further down have.
  std::string merged(const std::vector<std::vector<ocode_t *>> &body, int *result) {
    block_t *blocks = blocks_of(body);
    *result = s_tail_merging(blocks, &counter);
    // Only its checks of links and edges are wanted here; joined frees the blocks afterwards.
    shape(blocks);
    return joined(blocks);
  }
};

// The joined text has one label for each branch to a place, so "L*2" is one place that two
// branches reach.
TEST_F(TailMerging, RolesAndTails) {
  struct Case {
    const char *name;
    Body body;
    const char *expected;
    int result;
  };
  // Of two branching or returning blocks the later keeps the tail and is split before it, while
  // the earlier gets a branch there. A block that falls through keeps the tail even if it comes
  // first, since it needs no branch to go on. If the tail is that whole block, no split is needed.
  // A single shared return is not merged: a branch would only take its place. A tail may not begin
  // with a second word, as that would part it from its first.
  const Case cases[] = {
      {"two branching blocks: the later one is split",
       [&] { return Body::result_type{{br(OC_BZ, "e"), I(ivzk_MOVLW(1)), I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "j"), L("e"),
                                       I(ivzk_MOVLW(2)), I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "j"), L("j"), ret()}}; },
       "BZ->L; movlw 1; BRANCH->L; L; movlw 2; L; movwf x, 1; BRANCH->L; L; return 0", 1},
      {"two returning blocks share their last three records",
       [&] { return Body::result_type{{br(OC_BZ, "e"), I(ivzk_MOVLW(1)), I(ivzk_MOVWF(x, 0)), I(ivzk_MOVWF(y, 0)), ret(),
                                       L("e"), I(ivzk_MOVLW(2)), I(ivzk_MOVWF(x, 0)), I(ivzk_MOVWF(y, 0)), ret()}}; },
       "BZ->L; movlw 1; BRANCH->L; L; movlw 2; L; movwf x, 1; movwf y, 1; return 0", 1},
      {"the straight block whole is the tail",
       [&] { return Body::result_type{{br(OC_BZ, "e"), nop(), I(ivzk_MOVLW(1)), I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "j"),
                                       L("e"), I(ivzk_MOVLW(1)), I(ivzk_MOVWF(x, 0)), L("j"), ret()}}; },
       "BZ->L; nop; BRANCH->L; L*2; movlw 1; movwf x, 1; return 0", 1},
      {"the earlier block falls through, the later one branches",
       [&] { return Body::result_type{{br(OC_BZ, "e"), I(ivzk_MOVLW(1)), I(ivzk_MOVWF(x, 0)), L("j"), ret(), L("e"),
                                       I(ivzk_MOVLW(2)), I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "j")}}; },
       "BZ->L; movlw 1; L; movwf x, 1; return 0; L; movlw 2; BRANCH->L", 1},
      {"only the returns agree",
       [&] { return Body::result_type{{br(OC_BZ, "e"), I(ivzk_MOVWF(x, 0)), ret(), L("e"), I(ivzk_MOVWF(y, 0)), ret()}}; },
       "BZ->L; movwf x, 1; return 0; L; movwf y, 1; return 0", 0},
      {"the returns differ",
       [&] { return Body::result_type{{br(OC_BZ, "e"), I(ivzk_MOVWF(x, 0)), ret(), L("e"), I(ivzk_MOVWF(x, 0)), ret(1)}}; },
       "BZ->L; movwf x, 1; return 0; L; movwf x, 1; return 1", 0},
      {"second words differ",
       [&] { return Body::result_type{cat({{br(OC_BZ, "e")}, movff(n, 0, x, 0), {br(OC_BRANCH, "j"), L("e")},
                                           movff(n, 0, y, 0), {br(OC_BRANCH, "j"), L("j"), ret()}})}; },
       "BZ->L; movff n; word2 x; BRANCH->L; L; movff n; word2 y; BRANCH->L; L*2; return 0", 0},
      {"a tail never starts with a second word",
       [&] { return Body::result_type{cat({{br(OC_BZ, "e")}, movff(n, 0, x, 0), {br(OC_BRANCH, "j"), L("e")},
                                           movff(y, 0, x, 0), {br(OC_BRANCH, "j"), L("j"), ret()}})}; },
       "BZ->L; movff n; word2 x; BRANCH->L; L; movff y; word2 x; BRANCH->L; L*2; return 0", 0},
      {"a locked record ends the tail",
       [&] { return Body::result_type{{br(OC_BZ, "e"), I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "j"), L("e"),
                                       locked(I(ivzk_MOVWF(x, 0))), br(OC_BRANCH, "j"), L("j"), ret()}}; },
       "BZ->L; movwf x, 1; BRANCH->L; L; movwf x, 1; BRANCH->L; L*2; return 0", 0},
      {"a locked branch is not rewritten",
       [&] { return Body::result_type{{br(OC_BZ, "e"), I(ivzk_MOVLW(1)), I(ivzk_MOVWF(x, 0)), locked(br(OC_BRANCH, "j")),
                                       L("e"), I(ivzk_MOVLW(2)), I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "j"), L("j"), ret()}}; },
       "BZ->L; movlw 1; movwf x, 1; BRANCH->L; L; movlw 2; movwf x, 1; BRANCH->L; L*2; return 0", 0},
      {"a block of one record has no partner",
       [&] { return Body::result_type{{br(OC_BZ, "e"), br(OC_BRANCH, "j"), L("e"), I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "j"),
                                       L("j"), ret()}}; },
       "BZ->L; BRANCH->L; L; movwf x, 1; BRANCH->L; L*2; return 0", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int result = -1;
    EXPECT_EQ(merged(c.body(), &result), c.expected);
    EXPECT_EQ(result, c.result);
  }
}

// A partner many blocks further down is found as one close by would be.
TEST_F(TailMerging, FarPartner) {
  // The first arm and the one at e share the store to x and the branch to j.
  std::vector<ocode_t *> body{br(OC_BZ, "e"), I(ivzk_MOVLW(1)), I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "j")};
  std::string between;
  for (int k = 0; k < 150; ++k) {
    // The literals run from 10 to 159, all different, so two of these blocks have nothing but
    // their last branch in common and offer no merge. They also end at k and not at j.
    body.push_back(I(ivzk_MOVLW(10 + k)));
    body.push_back(br(OC_BRANCH, "k"));
    between += "movlw " + std::to_string(10 + k) + "; BRANCH->L; ";
  }
  for (ocode_t *oc : {L("e"), I(ivzk_MOVLW(2)), I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "j"), L("k"), ret(), L("j"), ret()})
    body.push_back(oc);
  int result = -1;
  // Only the two outer arms change. The 150 branches to k show up as "L*150" in front of the first
  // return.
  EXPECT_EQ(merged({body}, &result),
            "BZ->L; movlw 1; BRANCH->L; " + between + "L; movlw 2; L; movwf x, 1; BRANCH->L; L*150; return 0; L; return 0");
  EXPECT_EQ(result, 1);
}

// A switch of a few hundred cases whose arms share tails by threes, fives and sevens: past the
// bounded walk, the successor's predecessors find the same partners in the same order, also
// around the blocks that merges split off.
TEST_F(TailMerging, BoundedWalkMatchesTheWholeWalk) {
  auto body = [&] {
    std::vector<ocode_t *> out;
    const int cases = 300;
    // A chain of BZ records, one for each arm, gives all 300 arms a predecessor.
    for (int k = 0; k < cases; ++k) out.push_back(br(OC_BZ, ("c" + std::to_string(k)).c_str()));
    out.push_back(br(OC_BRANCH, "j"));
    sym_t *const targets[] = {x, y, n};
    for (int k = 0; k < cases; ++k) {
      out.push_back(L(("c" + std::to_string(k)).c_str()));
      // The first literal takes one of seven values, except in each eleventh arm, where 200 + k
      // occurs once only and keeps the arm from matching another as a whole.
      out.push_back(I(ivzk_MOVLW(k % 11 == 0 ? 200 + k : k % 7)));
      out.push_back(I(ivzk_MOVWF(targets[k % 3], 0)));
      out.push_back(I(ivzk_MOVLW(k % 5)));
      // The last literal and this store decide the short tails. Arms 1 and 11 both end in movlw 1,
      // movwf x and the branch to j (1 % 5 = 11 % 5 = 1, and 1 / 3 = 0 and 11 / 3 = 3 both pick
      // x), but their first stores go to y and n.
      out.push_back(I(ivzk_MOVWF(targets[(k / 3) % 3], 0)));
      out.push_back(br(OC_BRANCH, "j"));
    }
    out.push_back(L("j"));
    out.push_back(ret());
    return out;
  };
  // Builds the function anew for each setting, since merging uses up the blocks. The counter is
  // not reset, so block numbers differ between runs; the joined text holds no numbers and can
  // still be compared.
  auto run = [&](int walk, int *merges) {
    const int saved = opt_tail_walk;
    opt_tail_walk = walk;
    block_t *blocks = blocks_of({body()});
    *merges = 0;
    while (s_tail_merging(blocks, &counter) != 0) ++*merges;
    // Put back as soon as the pass is done, so that later tests find the setting they started
    // with.
    opt_tail_walk = saved;
    shape(blocks);
    return joined(blocks);
  };
  int whole = 0;
  // A walk of INT_MAX does not cut the search short with this many blocks, so its result serves as
  // the reference.
  const std::string walked = run(INT_MAX, &whole);
  // Without at least one merge the comparisons below would hold for a pass that does nothing.
  EXPECT_GT(whole, 0);
  for (int walk : {64, 1, 0}) {
    SCOPED_TRACE(walk);
    int bounded = 0;
    EXPECT_EQ(run(walk, &bounded), walked);
    // The same number of merges as well as the same text, since a driver repeats the pass by its
    // return value.
    EXPECT_EQ(bounded, whole);
  }
}

// Generated arms of every kind a search meets (branches to four joins, returns of two kinds,
// fall-throughs into joins, one-record arms, locked records, two-word instructions, first records
// alike and not): every walk, none included, makes the merges the whole walk makes, in its order.
TEST_F(TailMerging, GeneratedArmsMergeAsTheWholeWalk) {
  auto body = [&](unsigned seed) {
    // Advances the parameter, which is a copy, so each call of body with the same seed makes the
    // same arms. The comparison between walks rests on that.
    auto roll = [&seed](unsigned range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % range;
    };
    sym_t *const targets[] = {x, y, n};
    const char *const joins[] = {"j0", "j1", "j2"};
    const int arms = 240;
    std::vector<ocode_t *> out;
    // Every sixth arm falls into a join of its own; arms branch to those, before or after them,
    // and to the three joins at the end.
    auto inner = [](int k) { return "p" + std::to_string(k); };
    for (int k = 0; k < arms; ++k) out.push_back(br(OC_BZ, ("c" + std::to_string(k)).c_str()));
    out.push_back(br(OC_BRANCH, "j0"));
    for (int k = 0; k < arms; ++k) {
      out.push_back(L(("c" + std::to_string(k)).c_str()));
      const bool falls = k % 6 == 5;
      // An ordinary arm has 0 to 3 entries before its end. One that falls through gets at least
      // one, so there is a record between its label and its join.
      const unsigned records = roll(4) + (falls ? 1 : 0);
      for (unsigned r = 0; r < records; ++r) {
        // Of ten draws one gives a two-word move, four a MOVLW and five a store. Only three
        // literals and three symbols are used, so equal tails come up often.
        const unsigned what = roll(10);
        if (what == 0) {
          const auto two = movff(targets[roll(3)], 0, targets[roll(3)], 0);
          out.insert(out.end(), two.begin(), two.end());
        } else if (what < 5) {
          out.push_back(I(ivzk_MOVLW(static_cast<int>(roll(3)))));
        } else {
          ocode_t *store = I(ivzk_MOVWF(targets[roll(3)], 0));
          out.push_back(roll(12) == 0 ? locked(store) : store);
        }
      }
      // The arm has no branch of its own: the next label cuts the block, and control falls into a
      // join that other arms may branch to.
      if (falls) {
        out.push_back(L(inner(k).c_str()));
        out.push_back(I(ivzk_MOVWF(n, 0)));
        out.push_back(br(OC_BRANCH, joins[roll(3)]));
        continue;
      }
      // Half of the arms go to a join at the end, the others to an inner one. A roll of 7 gives 7
      // * 6 + 5 = 47, and 47 % 6 = 5, so the label named is one that a falling arm defines.
      const std::string to = roll(2) == 0 ? joins[roll(3)] : inner(static_cast<int>(roll(arms / 6)) * 6 + 5);
      // One arm in eight returns instead, with either kind of return, and the label drawn above is
      // then unused.
      if (roll(8) == 0)
        out.push_back(ret(static_cast<int>(roll(2))));
      else
        out.push_back(roll(20) == 0 ? locked(br(OC_BRANCH, to.c_str())) : br(OC_BRANCH, to.c_str()));
    }
    for (const char *join : joins) {
      out.push_back(L(join));
      out.push_back(ret());
    }
    return out;
  };
  auto run = [&](unsigned seed, int walk, int *merges) {
    const int saved = opt_tail_walk;
    opt_tail_walk = walk;
    block_t *blocks = blocks_of({body(seed)});
    *merges = 0;
    while (s_tail_merging(blocks, &counter) != 0) ++*merges;
    opt_tail_walk = saved;
    shape(blocks);
    return joined(blocks);
  };
  for (unsigned seed : {1u, 7u, 42u, 1234u}) {
    SCOPED_TRACE(seed);
    int whole = 0;
    const std::string walked = run(seed, INT_MAX, &whole);
    // Asked of each seed, so none of the four lists can agree merely because it offers nothing to
    // merge.
    EXPECT_GT(whole, 0);
    for (int walk : {64, 3, 0}) {
      SCOPED_TRACE(walk);
      int bounded = 0;
      EXPECT_EQ(run(seed, walk, &bounded), walked);
      EXPECT_EQ(bounded, whole);
    }
  }
}

// A block a merge leaves one record long ends the next search of its join before a later
// partner of the same first record: the split-off tail of a join's predecessors, or a branching
// block that now jumps to its straight partner.
TEST_F(TailMerging, MergedBlocksEndLaterSearches) {
  struct Case {
    const char *name;
    Body body;
    const char *expected;
  };
  // In the first body the arm with movlw 1 merges into the tail of c, which leaves the store to x
  // as a block of one record. The stores to y before the branches to j still agree, yet are not
  // merged. In the second, d equals the straight block at p and shrinks to a lone branch to p. It
  // stands between c and e, whose equal stores to y then stay apart.
  const Case cases[] = {
      {"a split-off tail",
       [&] { return Body::result_type{{br(OC_BZ, "c"), br(OC_BZ, "d"), I(ivzk_MOVLW(1)), I(ivzk_MOVWF(x, 0)),
                                       br(OC_BRANCH, "j"), I(ivzk_MOVLW(2)), I(ivzk_MOVWF(y, 0)), br(OC_BRANCH, "j"),
                                       L("c"), I(ivzk_MOVLW(0)), I(ivzk_MOVWF(x, 0)), L("j"), ret(), L("d"),
                                       I(ivzk_MOVLW(3)), I(ivzk_MOVWF(y, 0)), br(OC_BRANCH, "j")}}; },
       "BZ->L*2; movlw 1; BRANCH->L; movlw 2; movwf y, 1; BRANCH->L; L; movlw 0; L; movwf x, 1; L*2; return 0; L; "
       "movlw 3; movwf y, 1; BRANCH->L"},
      {"a branch to the straight partner",
       [&] { return Body::result_type{{br(OC_BZ, "c"), br(OC_BZ, "d"), br(OC_BZ, "e"), I(ivzk_MOVLW(9)),
                                       I(ivzk_MOVWF(n, 0)), br(OC_BRANCH, "p"), L("p"), I(ivzk_MOVLW(1)),
                                       I(ivzk_MOVWF(x, 0)), L("j"), ret(), L("c"), I(ivzk_MOVLW(7)), I(ivzk_MOVWF(y, 0)),
                                       br(OC_BRANCH, "p"), L("d"), I(ivzk_MOVLW(1)), I(ivzk_MOVWF(x, 0)),
                                       br(OC_BRANCH, "j"), L("e"), I(ivzk_MOVLW(8)), I(ivzk_MOVWF(y, 0)),
                                       br(OC_BRANCH, "p")}}; },
       "BZ->L*3; movlw 9; movwf n, 0; BRANCH->L; L*4; movlw 1; movwf x, 1; return 0; L; movlw 7; movwf y, 1; "
       "BRANCH->L; L; BRANCH->L; L; movlw 8; movwf y, 1; BRANCH->L"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The early end of the search has to come out the same with a full walk, a bounded one and
    // none.
    for (int walk : {INT_MAX, 64, 0}) {
      SCOPED_TRACE(walk);
      const int saved = opt_tail_walk;
      opt_tail_walk = walk;
      block_t *blocks = blocks_of(c.body());
      int merges = 0;
      while (s_tail_merging(blocks, &counter) != 0) ++merges;
      opt_tail_walk = saved;
      EXPECT_EQ(merges, 1);
      shape(blocks);
      EXPECT_EQ(joined(blocks), c.expected);
    }
  }
}

// Past the walk a tail ending in a two-word instruction is found by both words; one sharing
// only the second word is passed over.
TEST_F(TailMerging, TwoWordTailsPastTheWalk) {
  // The arms share "word2 x", but the one at d moves from y. The first arm has to pass over it and
  // find the one at e, whose two words both agree.
  for (int walk : {INT_MAX, 0}) {
    SCOPED_TRACE(walk);
    const int saved = opt_tail_walk;
    opt_tail_walk = walk;
    block_t *blocks = blocks_of({cat({{br(OC_BZ, "e"), br(OC_BZ, "d"), I(ivzk_MOVLW(1))}, movff(n, 0, x, 0),
                                      {br(OC_BRANCH, "j"), L("d"), I(ivzk_MOVLW(3))}, movff(y, 0, x, 0),
                                      {br(OC_BRANCH, "j"), L("e"), I(ivzk_MOVLW(2))}, movff(n, 0, x, 0),
                                      {br(OC_BRANCH, "j"), L("j"), ret()}})});
    int merges = 0;
    while (s_tail_merging(blocks, &counter) != 0) ++merges;
    opt_tail_walk = saved;
    EXPECT_EQ(merges, 1);
    shape(blocks);
    // The split comes before the first word of the move, so both words stay together in the shared
    // tail, and d is left whole.
    EXPECT_EQ(joined(blocks), "BZ->L*2; movlw 1; BRANCH->L; L; movlw 3; movff y; word2 x; BRANCH->L; L; movlw 2; L; movff n; "
                              "word2 x; BRANCH->L; L*2; return 0");
  }
}

// The split-off block takes the next number and the edges of the shared tail.
TEST_F(TailMerging, SplitBlockTakesTheEdges) {
  block_t *blocks = blocks_of({{br(OC_BZ, "e"), I(ivzk_MOVLW(1)), I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "j"), L("e"),
                                I(ivzk_MOVLW(2)), I(ivzk_MOVWF(x, 0)), br(OC_BRANCH, "j"), L("j"), ret()}});
  // The counter holds the next free number, which the split-off block is expected to get.
  const int number = counter;
  EXPECT_EQ(s_tail_merging(blocks, &counter), 1);
  // Block #3 keeps movlw 2 and falls into the new block, while #4 gets a branch to it. The edges
  // of both to #5 are replaced by the single one from the new block.
  EXPECT_EQ(shape(blocks),
            "#1! <> >#2> {f\n#2 <#1> >#3 #4> BZ->#3\n#4 <#2> >#" + std::to_string(number) + "> movlw 1; BRANCH->#" +
                std::to_string(number) + "\n#3 <#2> >#" + std::to_string(number) + "> movlw 2\n#" +
                std::to_string(number) + " <#3 #4> >#5> movwf x, 1; BRANCH->#5\n#5 <#" + std::to_string(number) +
                "> >#9> return 0\n#9! <#5> >> }f\n");
  joined(blocks);
}

TEST_F(TailMerging, InstructionComparison) {
  struct Case {
    const char *name;
    // Makes both records when the case runs, so they can be freed at the end of the same round.
    std::function<std::pair<ocode_t *, ocode_t *>()> pair;
    bool equal;
  };
  // Each unequal pair differs in one respect, so a comparison that leaves it out fails in the case
  // that names it. LADDRL and LADDRH name the same symbol and offset and differ only in which byte
  // of the address they take.
  const Case cases[] = {
      {"same store", [&] { return std::make_pair(I(ivzk_MOVWF(x, 1)), I(ivzk_MOVWF(x, 1))); }, true},
      {"another offset", [&] { return std::make_pair(I(ivzk_MOVWF(x, 1)), I(ivzk_MOVWF(x, 2))); }, false},
      {"another symbol", [&] { return std::make_pair(I(ivzk_MOVWF(x, 0)), I(ivzk_MOVWF(y, 0))); }, false},
      {"another relocation", [&] { return std::make_pair(I(ivzk_LADDRL(x, 0)), I(ivzk_LADDRH(x, 0))); }, false},
      {"another literal", [&] { return std::make_pair(I(ivzk_MOVLW(1)), I(ivzk_MOVLW(2))); }, false},
      {"another type", [&] { return std::make_pair(I(ivzk_MOVLW(1)), I(ivzk_ADDLW(1))); }, false},
      {"another destination bit", [&] { return std::make_pair(I(ivzk_opWF(INST_INCF, x, 0, 0)), I(ivzk_opWF(INST_INCF, x, 0, 1))); }, false},
      {"second words to other places",
       [&] { return std::make_pair(I(ivzk_MOVFF2(n, 0, x, 0)), I(ivzk_MOVFF2(n, 0, y, 0))); }, false},
      {"an instruction and a branch", [&] { return std::make_pair(I(ivzk_MOVLW(1)), br(OC_BRANCH, "a")); }, false},
      {"branches to one label", [&] { return std::make_pair(br(OC_BRANCH, "a"), br(OC_BRANCH, "a")); }, true},
      {"branches to two labels", [&] { return std::make_pair(br(OC_BRANCH, "a"), br(OC_BRANCH, "b")); }, false},
      {"conditions of two kinds", [&] { return std::make_pair(br(OC_BZ, "a"), br(OC_BNZ, "a")); }, false},
  };
  // The branch cases aim at a and b, so both labels are put into a list first.
  ocode_t *a = L("a"), *b = L("b");
  anchors.push_back(link({a, b}));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = c.pair();
    // Only equal or not is checked; the sign of an unequal result is left open.
    EXPECT_EQ(s_compare_instructions(p.first, p.second) == 0, c.equal);
    // Instructions are freed with the fixture.
    ocode_free_record(p.first);
    ocode_free_record(p.second);
  }
  ocode_t *t1 = bit(OC_BTFBS, "a", x, 1), *t2 = bit(OC_BTFBS, "a", x, 1);
  // Two bit tests that are alike in all their fields still have to end the program: the comparison
  // does not take this kind of record.
  EXPECT_DEATH(s_compare_instructions(t1, t2), kDeath);
  // The death check runs its statement in a child process, so both records are still here to be
  // freed.
  ocode_free_record(t1);
  ocode_free_record(t2);
}

}  // namespace
