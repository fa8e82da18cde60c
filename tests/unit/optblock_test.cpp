/*
 * Checks two steps over a linked list of instruction records: turning branches that carry a word
 * distance into branches to labels, and cutting the list into basic blocks and putting it back.
 * Tests build a function body, link it, run the step and compare a printed form of the result with
 * a literal string. The block tests that start from a list and finish the round trip go in a fixed
 * order: cut, inspect or edit the blocks, turn block targets back into labels, free the blocks.
 * Only then is the whole function read again from its head. Inputs that must be refused are run as
 * death tests.
 */
#include "optimize/optblock.h"

#include <functional>

#include "opt_util.h"

namespace {

using namespace opt_test;

class LiteralBranches : public OptTest {
 protected:
  sym_t *f = nullptr, *a = nullptr, *b = nullptr;
  void SetUp() override {
    OptTest::SetUp();
    f = function("f");
    a = global("a");
    b = global("b");
  }
  ocode_t *reset() {
    inst_t *ins = inst_create();
    ins->opcode = INST_RESET;
    return I(ins);
  }
  // Marks a record that already exists, which suits the hand-built RESET; the overload below takes
  // a bare instruction and wraps it first.
  ocode_t *inline_asm(ocode_t *oc) {
    oc->data.inst.ins->inline_asm = 1;
    return oc;
  }
  ocode_t *inline_asm(inst_t *ins) {
    ocode_t *oc = I(ins);
    ins->inline_asm = 1;
    return oc;
  }
};

// Every label branch left reaches a label of the list.
void expect_labels_in_list(ocode_t *head) {
  for (ocode_t *oc = head; oc != nullptr; oc = oc->next) {
    // Branches of another type, such as the one to symbol a in the GOTO case, have no label record
    // to look for.
    if (!is_pseudo_branch(oc) || oc->data.branch.type != LABEL_BRANCH) continue;
    bool found = false;
    // Compares record addresses, because the printed text shows an unnamed label just as L and
    // cannot tell one from another.
    for (ocode_t *r = head; r != nullptr; r = r->next) found |= r == oc->data.branch.data.label;
    EXPECT_TRUE(found) << "branch to a label outside the list";
  }
}

TEST_F(LiteralBranches, BecomeBranchesToLabelsBeforeTheirTargets) {
  struct Case {
    const char *name;
    // A callable, so a case's records are made only when its turn in the loop comes.
    std::function<std::vector<ocode_t *>()> body;
    const char *expected;
  };
  // Two ways of counting meet here. A literal branch record counts from itself: 0 is the branch, 1
  // the next word, -1 the word before. A branch instruction from the generator counts from the
  // word after it, so BRA -2 reaches the same place as literal -1, and BNZ 0 the same as literal
  // 1. Labels take no word, MOVFF takes two, and the end record can still be a target.
  const Case cases[] = {
      {"forward 1", [&] { return cat({{ocodeBranchLiteral(1, 1, kFile)}, nops(2)}); },
       "{f; BRANCH->L; L; nop*2; }f"},
      {"itself", [&] { return cat({nops(1), {ocodeBZLiteral(0, 1, kFile)}}); }, "{f; nop; L; BZ->L; }f"},
      {"back 1", [&] { return cat({nops(2), {ocodeBNZLiteral(-1, 1, kFile)}}); }, "{f; nop; L; nop; BNZ->L; }f"},
      {"BRA -2 from the generator", [&] { return cat({nops(2), {I(ivzk_BRA(-2))}}); },
       "{f; nop; L; nop; BRANCH->L; }f"},
      {"BC 1 skips one word", [&] { return cat({{I(ivzk_BC(1))}, nops(2)}); }, "{f; BC->L; nop; L; nop; }f"},
      {"a two-word instruction counts twice",
       [&] { return cat({{ocodeBCLiteral(3, 1, kFile)}, I2(ivzk_MOVFF(a, 0), ivzk_MOVFF2(a, 0, b, 0)), nops(1)}); },
       "{f; BC->L; movff a; word2 b; L; nop; }f"},
      {"to the end record", [&] { return cat({{ocodeBNLiteral(2, 1, kFile)}, nops(1)}); }, "{f; BN->L; nop; L; }f"},
      {"labels are passed over", [&] { return cat({{ocodeBranchLiteral(2, 1, kFile)}, {label()}, nops(2)}); },
       "{f; BRANCH->L; L; nop; L; nop; }f"},
      {"GOTO to a symbol", [&] { return cat({I2(ivzk_GOTO(a, 0), ivzk_GOTO2(a, 0)), nops(1)}); },
       "{f; BRANCH->a; nop; }f"},
      {"BNZ 0 from the generator", [&] { return cat({{I(ivzk_BNZ(0))}, nops(1)}); }, "{f; BNZ->L; L; nop; }f"},
      {"in-line assembly and skips stay",
       [&] { return cat({{inline_asm(ivzk_BRA(1)), I(ivzk_BTFSC(a, 0, 1)), inline_asm(reset())}, nops(1)}); },
       "{f; bra 1; btfsc a, 1, 1; reset; nop; }f"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ocode_t *head = link(fn(f, {c.body()}));
    opt_convert_literal_branches(head);
    EXPECT_EQ(text(head), c.expected);
    // The text proves where labels stand, this proves that the branches point at labels in this
    // same list.
    expect_labels_in_list(head);
  }
}

TEST_F(LiteralBranches, FaultsAreInternal) {
  struct Case {
    const char *name;
    std::function<std::vector<ocode_t *>()> body;
  };
  // Each case sits just beyond one that the test above accepts. With one nop after the branch,
  // distance 1 is the nop and 2 the end record, so 3 has nothing to land on. RESET is accepted
  // only when marked as in-line assembly, and GOTO to a symbol only with offset 0.
  const Case cases[] = {
      {"runs past the end", [&] { return cat({{ocodeBranchLiteral(3, 1, kFile)}, nops(1)}); }},
      {"runs past the begin", [&] { return cat({nops(1), {ocodeBranchLiteral(-3, 1, kFile)}}); }},
      {"RESET from the generator", [&] { return cat({{reset()}}); }},
      {"symbol plus offset", [&] { return cat({I2(ivzk_GOTO(a, 2), ivzk_GOTO2(a, 2))}); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ocode_t *head = link(fn(f, {c.body()}));
    // The conversion runs in a child process, so the list in this process stays unconverted.
    EXPECT_DEATH(opt_convert_literal_branches(head), kDeath);
  }
}

class BasicBlocks : public OptTest {
 protected:
  sym_t *f = nullptr, *x = nullptr;
  // Next block number to give out, advanced through the pointer passed to the cut. Each test gets
  // a new fixture and so starts at 1, which keeps the numbers in the expected strings fixed.
  int counter = 1;
  void SetUp() override {
    OptTest::SetUp();
    f = function("f");
    x = global("x");
  }
  // Prints in set order, so the expected strings pin down the order of the edges as well as their
  // presence. A null set gives an empty string.
  static std::string numbers(const blockset_t *set) {
    std::string s;
    for (; set != nullptr; set = set->next) s += "#" + std::to_string(set->node->number) + " ";
    return s;
  }
  // Number, predecessors, successors and records of every block.
  static std::string shape(block_t *blocks) {
    std::string s;
    for (block_t *bl = blocks; bl != nullptr; bl = bl->next) {
      s += "#" + std::to_string(bl->number) + (bl->isImmutable ? "!" : "") + " <" + numbers(bl->pred) + "> >" +
           numbers(bl->succ) + "> " + text(bl->bblock) + "\n";
      // While cut, every block must hold a list of its own: nothing before its first record, and
      // its end pointer on the last one. A block without records would fail here on a null
      // pointer.
      EXPECT_EQ(bl->bblock->prev, nullptr);
      ocode_t *last = bl->bblock;
      while (last->next != nullptr) last = last->next;
      EXPECT_EQ(last, bl->eblock);
    }
    return s;
  }
};

// f: movlw 1; bz L; movwf x; L: return 0
TEST_F(BasicBlocks, LeadersEdgesAndJoin) {
  ocode_t *l = label();
  ocode_t *bz = ocodeBLabel(OC_BZ, l, 1, kFile);
  ocode_t *head = link(fn(f, {{I(ivzk_MOVLW(1)), bz, I(ivzk_MOVWF(x, 0)), l, I(ivzk_RETURN(0))}}));
  block_t *blocks = opt_calculate_basic_blocks(head, &counter);
  // Numbers do not follow list order: the target of BZ is #3 and the block it falls into is #4,
  // although #4 stands first. The label is gone from the records, and the branch names the block
  // instead.
  EXPECT_EQ(shape(blocks),
            "#1! <> >#2 > {f\n"
            "#2 <#1 > >#4 #3 > movlw 1; BZ->#3\n"
            "#4 <#2 > >#3 > movwf x, 1\n"
            "#3 <#4 #2 > >#5 > return 0\n"
            "#5! <#3 > >> }f\n");
  // One number per leader taken, the repeated end record included.
  EXPECT_EQ(counter, 7);
  // Must come before the blocks are freed, because until then the branches still refer to blocks.
  opt_convert_block_branches(blocks);
  opt_free_basic_blocks(blocks);
  EXPECT_EQ(text(head), "{f; movlw 1; BZ->L; movwf x, 1; L; return 0; }f");
  // The record two after BZ is the label behind movwf, so the branch points at the very record the
  // text shows as L.
  EXPECT_EQ(bz->data.branch.data.label, bz->next->next);
}

// Two branches to one block get a label each; the selector's labels are gone.
TEST_F(BasicBlocks, EveryBranchGetsALabelOfItsOwn) {
  sym_t *user = sym_create_label("user");
  ocode_t *l = label(user);
  ocode_t *head = link(fn(f, {{ocodeBZSymbol(user, 1, kFile), nop(), ocodeBranchSymbol(user, 1, kFile), nop(), l,
                               I(ivzk_RETURN(0))}}));
  block_t *blocks = opt_calculate_basic_blocks(head, &counter);
  // Taking the label record out also clears the symbol's link to it, so the symbol does not keep
  // pointing at a record that left the list.
  EXPECT_EQ(user->data.label.ocode, nullptr);
  opt_convert_block_branches(blocks);
  opt_free_basic_blocks(blocks);
  EXPECT_EQ(text(head), "{f; BZ->L; nop; BRANCH->L; nop; L*2; return 0; }f");
  ocode_t *bz = head->next, *bra = head->next->next->next;
  // The text shows two labels side by side but not which branch uses which.
  EXPECT_NE(bz->data.branch.data.label, bra->data.branch.data.label);
}

// The labels put back are made in the records the cut took out, in list order, so that a list
// laid out in order stays so: here one label is left with no branch and one target takes two.
TEST_F(BasicBlocks, LabelsComeBackInTheRecordsTakenOut) {
  ocode_t *top = label(), *unused = label(), *end = label();
  ocode_t *head = link(fn(f, {{top, I(ivzk_MOVLW(1)), ocodeBLabel(OC_BZ, end, 1, kFile), nop(), unused,
                               ocodeBLabel(OC_BNZ, end, 1, kFile), ocodeBLabel(OC_BRANCH, top, 1, kFile), end,
                               I(ivzk_RETURN(0))}}));
  const std::vector<ocode_t *> before = labels_of(head);
  block_t *blocks = opt_calculate_basic_blocks(head, &counter);
  opt_convert_block_branches(blocks);
  opt_free_basic_blocks(blocks);
  EXPECT_EQ(text(head), "{f; L; movlw 1; BZ->L; nop; BNZ->L; BRANCH->L; L*2; return 0; }f");
  // Same three records in the same order, though their use has shifted: top serves the one
  // backward branch, while the formerly unused record and end both stand before return 0, one for
  // BZ and one for BNZ.
  EXPECT_EQ(labels_of(head), before);
  expect_labels_in_list(head);
}

// Labels piled before one record, as where nested statements end, lead every branch to that
// record's block, and a pile before the end record to the exit.
TEST_F(BasicBlocks, PiledLabelsLeadToTheRecordAfterThem) {
  ocode_t *l1 = label(), *l2 = label(), *l3 = label(), *l4 = label(), *l5 = label();
  ocode_t *head = link(fn(f, {{ocodeBLabel(OC_BZ, l3, 1, kFile), nop(), ocodeBLabel(OC_BNZ, l1, 1, kFile), l1, l2,
                               l3, I(ivzk_MOVLW(1)), ocodeBLabel(OC_BZ, l2, 1, kFile),
                               ocodeBLabel(OC_BRANCH, l5, 1, kFile), l4, l5}}));
  block_t *blocks = opt_calculate_basic_blocks(head, &counter);
  // BNZ goes to the block it would fall into anyway, and #4 still appears just once among the
  // predecessors of #3. The last BZ aims at a label in the pile before movlw, which makes #3 its
  // own predecessor and successor.
  EXPECT_EQ(shape(blocks),
            "#1! <> >#2 > {f\n"
            "#2 <#1 > >#4 #3 > BZ->#3\n"
            "#4 <#2 > >#3 > nop; BNZ->#3\n"
            "#3 <#3 #4 #2 > >#8 #3 > movlw 1; BZ->#3\n"
            "#8 <#3 > >#9 > BRANCH->#9\n"
            "#9! <#8 > >> }f\n");
  opt_convert_block_branches(blocks);
  opt_free_basic_blocks(blocks);
}

TEST_F(BasicBlocks, ReturnsEndBlocksAndReachTheExit) {
  ocode_t *head = link(fn(f, {{I(ivzk_RETURN(0)), nop(), I(ivzk_RETLW(3))}}));
  block_t *blocks = opt_calculate_basic_blocks(head, &counter);
  // The nop after the first return cannot be reached, yet it becomes a block with no predecessors
  // and stays in the list. Both returns have an edge to the exit block #4.
  EXPECT_EQ(shape(blocks),
            "#1! <> >#2 > {f\n"
            "#2 <#1 > >#4 > return 0\n"
            "#3 <> >#4 > nop; retlw 3\n"
            "#4! <#3 #2 > >> }f\n");
  opt_convert_block_branches(blocks);
  opt_free_basic_blocks(blocks);
}

// A block emptied record by record is bypassed: its predecessors reach the next block.
TEST_F(BasicBlocks, EmptiedBlockIsBypassed) {
  ocode_t *l = label();
  ocode_t *head =
      link(fn(f, {{ocodeBLabel(OC_BNZ, l, 1, kFile), nop(), ocodeBLabel(OC_BRANCH, l, 1, kFile), l, nop()}}));
  block_t *blocks = opt_calculate_basic_blocks(head, &counter);
  // Fourth in the list, after the begin block and the two blocks that end in a branch; the
  // assertion below confirms the choice before anything is removed.
  block_t *target = blocks->next->next->next;
  ASSERT_EQ(text(target->bblock), "nop");
  // The nop is the block's only record, so the block goes with it. Both branches that named it are
  // redirected to its successor, the exit block #7, and the edge sets follow.
  remove_instruction_from_block(target, target->bblock);
  EXPECT_EQ(shape(blocks),
            "#1! <> >#2 > {f\n"
            "#2 <#1 > >#7 #4 > BNZ->#7\n"
            "#4 <#2 > >#7 > nop; BRANCH->#7\n"
            "#7! <#2 #4 > >> }f\n");
  opt_convert_block_branches(blocks);
  opt_free_basic_blocks(blocks);
  EXPECT_EQ(text(head), "{f; BNZ->L; nop; BRANCH->L; L*2; }f");
}

TEST_F(BasicBlocks, ImmutableRecordsAndBlocksStay) {
  ocode_t *head = link(fn(f, {{nop()}}));
  block_t *blocks = opt_calculate_basic_blocks(head, &counter);
  // The begin record is left in place without an error, while removing its whole block below is
  // fatal.
  remove_instruction_from_block(blocks, blocks->bblock);
  EXPECT_EQ(text(blocks->bblock), "{f");
  EXPECT_DEATH(opt_remove_block(blocks), kDeath);
  block_t *mid = blocks->next;
  mid->isImmutable = 1;
  // Here the record itself may go, but it is the last one of a block now marked immutable, so
  // emptying that block is fatal.
  EXPECT_DEATH(remove_instruction_from_block(mid, mid->bblock), kDeath);
  // The removal happened only in the child process; here the block still has its nop and gets its
  // old flag back before the clean-up.
  mid->isImmutable = 0;
  opt_convert_block_branches(blocks);
  opt_free_basic_blocks(blocks);
}

TEST_F(BasicBlocks, BranchOutOfTheFunctionIsInternal) {
  sym_t *g = function("g");
  ocode_t *elsewhere = label();
  ocode_t *other = link(fn(g, {{elsewhere, nop()}}));
  ocode_t *head = link(fn(f, {{ocodeBLabel(OC_BRANCH, elsewhere, 1, kFile)}}));
  ocode_enumerate(other);
  // The target label belongs to the list of g, so no block cut from f can stand for it.
  EXPECT_DEATH(opt_calculate_basic_blocks(head, &counter), kDeath);
}

TEST_F(BasicBlocks, DumpShowsNoneForMissingNeighbours) {
  ocode_t *head = link(fn(f, {{I(ivzk_RETURN(0))}}));
  block_t *blocks = opt_calculate_basic_blocks(head, &counter);
  testing::internal::CaptureStdout();
  dumpBasicBlocks(blocks);
  // Compared to the character, including the padding after return 0 and the blank line that
  // follows only an empty predecessor list.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nBLOCK #1:\n    predecessors: none\n\n    successors: #2 \n(   1): OC_BFUNCT: f\n"
            "\nBLOCK #2:\n    predecessors: #1 \n    successors: #3 \n(   1): return 0                 \n"
            "\nBLOCK #3:\n    predecessors: #2 \n    successors: none\n(   9): OC_EFUNCT: f\n");
  opt_convert_block_branches(blocks);
  opt_free_basic_blocks(blocks);
}

// An edge leaves both of its sets, found through its twin or by a search where it has none
// (made one side at a time, or its other end freed), and the sets keep their order.
TEST_F(BasicBlocks, EdgesLeaveBothSetsInOrder) {
  block_t *join = opt_new_block(&counter);
  block_t *from[5];
  // The join is #1 and the five sources are #2 to #6. New edges go to the front of a set, hence
  // the descending order expected below.
  for (block_t *&b : from) {
    b = opt_new_block(&counter);
    opt_add_adjacency(b, join);
  }
  // Enters the edge from #6 to #2 in each set separately, so the two entries are not tied together
  // as those made by opt_add_adjacency are.
  from[4]->succ = add_to_blockset(from[4]->succ, from[0]);
  from[0]->pred = add_to_blockset(from[0]->pred, from[4]);
  EXPECT_EQ(numbers(join->pred), "#6 #5 #4 #3 #2 ");
  // Takes an entry from the middle of the set, then the first, then the last: #4, #6 and #2 go,
  // and #5 and #3 keep their order.
  opt_remove_adjacency(from[2], join);
  opt_remove_adjacency(from[4], join);
  opt_remove_adjacency(from[0], join);
  EXPECT_EQ(numbers(join->pred), "#5 #3 ");
  EXPECT_EQ(numbers(from[4]->succ), "#2 ");
  opt_remove_adjacency(from[4], from[0]);
  EXPECT_EQ(from[4]->succ, nullptr);
  EXPECT_EQ(from[0]->pred, nullptr);
  // Frees the successor side of the edge from #3 alone; the entry left in the join's set must
  // still be found and removed.
  free_blockset(from[1]->succ);
  from[1]->succ = nullptr;
  opt_remove_adjacency(from[1], join);
  EXPECT_EQ(numbers(join->pred), "#5 ");
  opt_remove_adjacency(from[3], join);
  // Removing the last edge leaves a null set, which is what the printing and the dump take as
  // empty.
  EXPECT_EQ(join->pred, nullptr);
  for (block_t *b : from) opt_free_block(b);
  opt_free_block(join);
}

}  // namespace
