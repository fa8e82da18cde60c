#include "optimize/optbranch.h"

#include <functional>

#include "object/coffutil.h"
#include "opt_util.h"
#include "optimize/optblock.h"

namespace {

using namespace opt_test;

class BranchResolution : public OptTest {
 protected:
  sym_t *f = nullptr, *x = nullptr;
  void SetUp() override {
    OptTest::SetUp();
    f = function("f");
    x = global("x");
  }
  ocode_t *branch(int kind, ocode_t *target) { return ocodeBLabel(kind, target, 1, kFile); }
  ocode_t *bit_test(int kind, ocode_t *target) {
    ocode_t *oc = branch(kind, target);
    oc->data.branch.data.src_type = SRC_SYMBOL;
    oc->data.branch.data.src = x;
    oc->data.branch.data.bit = 3;
    oc->data.branch.data.access = 1;
    return oc;
  }
  ocode_t *bit_test_idx(int kind, ocode_t *target) {
    ocode_t *oc = branch(kind, target);
    oc->data.branch.data.src_type = SRC_IDX;
    oc->data.branch.data.src_idx = 5;
    oc->data.branch.data.bit = 6;
    return oc;
  }
  // The function's body after resolution, without its begin and end records.
  std::string resolved(const std::vector<std::vector<ocode_t *>> &body) {
    ocode_t *head = s_resolve_branches(link(fn(f, body)));
    std::string t = text(head);
    return t.substr(4, t.size() - 8);
  }
};

// Forward and backward, each form at the distances where it changes.
TEST_F(BranchResolution, FormsChangeAtTheirDistanceLimits) {
  struct Case {
    int kind;
    bool forward;
    int words;  // one-word instructions between branch and label (forward) or label and branch
    const char *expected;
  };
  const Case cases[] = {
      {OC_BRANCH, true, 1, "bra 1; nop"},
      {OC_BRANCH, true, 1018, "bra 1018; nop*1018"},
      {OC_BRANCH, true, 1019, "goto __tmplbl_0; word2 __tmplbl_0; nop*1019; L(__tmplbl_0)*"},
      {OC_BRANCH, false, 1019, "nop*1019; bra -1020"},
      {OC_BRANCH, false, 1020, "L(__tmplbl_0)*; nop*1020; goto __tmplbl_0; word2 __tmplbl_0"},
      {OC_BZ, true, 118, "bz 118; nop*118"},
      {OC_BZ, true, 119, "bnz 1; bra 119; nop*119"},
      {OC_BNC, true, 1018, "bc 1; bra 1018; nop*1018"},
      {OC_BN, true, 1019, "bnn 2; goto __tmplbl_0; word2 __tmplbl_0; nop*1019; L(__tmplbl_0)*"},
      {OC_BZ, false, 5, "nop*5; bz -6"},
      {OC_BOV, false, 119, "nop*119; bov -120"},
      {OC_BNOV, false, 120, "nop*120; bov 1; bra -122"},
      {OC_BC, false, 1019, "nop*1019; bnc 1; bra -1021"},
      {OC_BNN, false, 1020, "L(__tmplbl_0)*; nop*1020; bn 2; goto __tmplbl_0; word2 __tmplbl_0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(kind_name(c.kind)) + " " + std::to_string(c.words));
    sym_reset();
    sym_begin_module();
    f = function("f");
    ocode_t *l = label();
    ocode_t *b = branch(c.kind, l);
    std::string out = c.forward ? resolved({{b}, nops(c.words), {l}}) : resolved({{l}, nops(c.words), {b}});
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(BranchResolution, BitTestsSkipOnlyOneWordForward) {
  struct Case {
    std::function<ocode_t *(ocode_t *)> make;
    bool forward;
    int words;
    const char *expected;
  };
  auto bs = [&](ocode_t *l) { return bit_test(OC_BTFBS, l); };
  auto bc = [&](ocode_t *l) { return bit_test(OC_BTFBC, l); };
  auto bs_idx = [&](ocode_t *l) { return bit_test_idx(OC_BTFBS, l); };
  // Without frame slots the record's operand is always its symbol, whatever its operand kind.
  sym_t *status = global("STATUS");
  auto bc_status = [&](ocode_t *l) {
    ocode_t *oc = branch(OC_BTFBC, l);
    oc->data.branch.data.src = status;
    oc->data.branch.data.bit = 2;
    return oc;
  };
  const Case cases[] = {
      {bs, true, 1, "btfss x, 3, 1; nop"},
      {bc, true, 1, "btfsc x, 3, 1; nop"},
      vrc_extended_mode ? Case{bs_idx, true, 1, "btfss 5, 6, 0; nop"} : Case{bc_status, true, 1, "btfsc STATUS, 2, 0; nop"},
      {bs, true, 2, "btfsc x, 3, 1; bra 2; nop*2"},
      {bc, true, 0, "btfss x, 3, 1; bra 0"},
      {bs, false, 1, "nop; btfsc x, 3, 1; bra -3"},
      // The three short branches over a BRA above named their labels too.
      {bc, true, 1019, "btfss x, 3, 1; goto __tmplbl_3; word2 __tmplbl_3; nop*1019; L(__tmplbl_3)*"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    ocode_t *l = label();
    ocode_t *b = c.make(l);
    std::string out = c.forward ? resolved({{b}, nops(c.words), {l}}) : resolved({{l}, nops(c.words), {b}});
    EXPECT_EQ(out, c.expected);
  }
}

// A GOTO's label gets a fresh temporary symbol linked both ways and stays; short forms'
// labels go.
TEST_F(BranchResolution, GotoNamesItsLabelAndKeepsIt) {
  ocode_t *far = label(), *near = label();
  ocode_t *head = link(fn(f, {{branch(OC_BRANCH, far), branch(OC_BZ, near)}, {near}, nops(1020), {far}}));
  s_resolve_branches(head);
  EXPECT_EQ(text(head), "{f; goto __tmplbl_0; word2 __tmplbl_0; bz 0; nop*1020; L(__tmplbl_0)*; }f");
  sym_t *sym = far->data.label.sym;
  ASSERT_NE(sym, nullptr);
  EXPECT_EQ(sym->type, LABEL);
  EXPECT_EQ(sym->data.label.ocode, far);
  const inst_t *go = head->next->data.inst.ins;
  EXPECT_EQ(go->operand[0].reloc_type, REL_GOTO);
  EXPECT_EQ(head->next->next->data.inst.ins->operand[0].reloc_type, REL_WORD2);
}

TEST_F(BranchResolution, BranchToAFunctionIsAlwaysAGoto) {
  sym_t *g = function("g");
  EXPECT_EQ(resolved({{ocodeBranchSymbol(g, 1, kFile), ocodeBZSymbol(g, 1, kFile)}}),
            "goto g; word2 g; bnz 2; goto g; word2 g");
}

// A named label reached by a symbol branch is kept and marked when a GOTO reaches it.
TEST_F(BranchResolution, SymbolBranchToALabel) {
  sym_t *s = sym_create_label("user");
  ocode_t *l = label(s);
  EXPECT_EQ(resolved({{ocodeBranchSymbol(s, 1, kFile)}, nops(1), {l}}), "bra 1; nop");
  sym_t *t = sym_create_label("far");
  ocode_t *m = label(t);
  EXPECT_EQ(resolved({{ocodeBranchSymbol(t, 1, kFile)}, nops(1019), {m}}), "goto far; word2 far; nop*1019; L(far)*");
}

// The first branch reaches its short form only after the second one has shrunk.
TEST_F(BranchResolution, SweepsRepeatUntilNoDistanceChanges) {
  ocode_t *l1 = label(), *l2 = label();
  ocode_t *b1 = branch(OC_BRANCH, l1), *b2 = branch(OC_BRANCH, l2);
  EXPECT_EQ(resolved({{b1, b2}, nops(1017), {l1, l2}}), "bra 1018; bra 1017; nop*1017");

  ocode_t *m1 = label(), *m2 = label();
  ocode_t *c1 = branch(OC_BZ, m1), *c2 = branch(OC_BNZ, m2);
  // Both conditionals are out of one-word reach; the first fits a BRA once the second has.
  EXPECT_EQ(resolved({{c1, c2}, nops(1016), {m1, m2}}), "bnz 1; bra 1018; bz 1; bra 1016; nop*1016");
}

// A CALL made relative in one sweep gives its second word back: the branch over it fits a BRA
// in the next sweep, and the BRA counts the word as gone.
TEST_F(BranchResolution, WordRemovedByARelativeCallShortensLaterSweeps) {
  ocode_t *l = label();
  std::vector<ocode_t *> call = I2(ivzk_CALL(f, 0, 0), ivzk_CALL2(f, 0));
  EXPECT_EQ(resolved({{branch(OC_BRANCH, l)}, nops(1017), call, {l}}), "bra 1018; nop*1017; rcall f, 0");
}

TEST_F(BranchResolution, SizesFollowTheChosenForm) {
  ocode_t *b = ocodeBranchLiteral(0, 1, kFile), *c = ocodeBZLiteral(0, 1, kFile);
  const int bra_sizes[] = {2, 1, 1, 2, 2, 3};
  const int cond_sizes[] = {3, 1, 1, 2, 2, 3};
  for (int state = NOT_RESOLVED; state <= RESOLVED_GOTOCOND; ++state) {
    b->data.branch.resolved = c->data.branch.resolved = state;
    EXPECT_EQ(s_max_instruction_size(b), bra_sizes[state]);
    EXPECT_EQ(s_max_instruction_size(c), cond_sizes[state]);
  }
  ocode_t *l = label(), *n = nop();
  EXPECT_EQ(s_max_instruction_size(l), 0);
  EXPECT_EQ(s_max_instruction_size(n), 1);
  b->data.branch.resolved = 6;
  EXPECT_DEATH(s_max_instruction_size(b), kDeath);
  for (ocode_t *oc : {b, c, l, n}) ocode_free_record(oc);
}

class RelativeCalls : public BranchResolution {};

TEST_F(RelativeCalls, OnlyBetweenMeasuredFunctionsOfOneSection) {
  struct Case {
    const char *name;
    const char *callee_section;  // null: none
    bool define_here;            // the callee's begin record lies in the list
    bool in_asm;
    int gap;  // words between the call and the callee's begin record
    bool rcall;
  };
  const Case cases[] = {
      {"near", ".code_prog.o", true, false, 10, true},
      {"limit", ".code_prog.o", true, false, 1016, true},
      {"too far", ".code_prog.o", true, false, 1017, false},
      {"other section", ".other", true, false, 10, false},
      {"no section", nullptr, true, false, 10, false},
      {"written in asm", ".code_prog.o", true, true, 10, false},
      {"external with section", ".code_prog.o", false, false, 10, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sym_reset();
    sym_begin_module();
    f = function("f");
    sym_t *g = function("g", c.callee_section);
    std::vector<ocode_t *> call = I2(ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0));
    call[0]->data.inst.ins->inline_asm = c.in_asm;
    // Measured to g's begin record: the call, its second word, RETURN and the gap.
    std::vector<ocode_t *> list = fn(f, {call, {I(ivzk_RETURN(0))}, nops(c.gap)});
    if (c.define_here) list = cat({list, fn(g, {{I(ivzk_RETURN(0))}})});
    s_resolve_branches(link(list));
    const inst_t *first = call[0]->data.inst.ins;
    EXPECT_EQ(first->opcode, c.rcall ? INST_RCALL : INST_CALL);
    EXPECT_EQ(first->operand[0].reloc_type, c.rcall ? REL_RELATIVE : REL_CALL);
    EXPECT_EQ(call[0]->next->data.inst.ins->opcode, c.rcall ? INST_RETURN : INST_WORD2);
  }
}

// The callee's section name matches but its begin record lies in another section's list.
TEST_F(RelativeCalls, CalleeOfAnotherListIsNotMeasured) {
  sym_t *g = function("g", ".code_prog.o");
  ocode_t *other = link(fn(g, {{I(ivzk_RETURN(0))}}));
  std::vector<ocode_t *> call = I2(ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0));
  s_resolve_branches(link(fn(f, {call})));
  EXPECT_EQ(call[0]->data.inst.ins->opcode, INST_CALL);
  EXPECT_EQ(call[0]->next->data.inst.ins->opcode, INST_WORD2);
  EXPECT_EQ(text(other), "{g; return 0; }g");
}

TEST_F(RelativeCalls, RecursionIsMeasuredBackward) {
  std::vector<ocode_t *> call = I2(ivzk_CALL(f, 0, 0), ivzk_CALL2(f, 0));
  EXPECT_EQ(resolved({nops(3), call}), "nop*3; rcall f, 0");
}

TEST_F(RelativeCalls, CallOutsideAFunctionIsInternal) {
  sym_t *g = function("g");
  ocode_t *head = link(I2(ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0)));
  EXPECT_DEATH(s_resolve_branches(head), kDeath);
  anchors.push_back(head);
}

class LabelCleanup : public BranchResolution {};

TEST_F(LabelCleanup, UnusedLabelsGoButInlineAssemblyKeepsNamedOnes) {
  sym_t *a = function("a");
  a->data.var.flags |= SYM_HAS_ASM;
  sym_t *named1 = sym_create_label("n1"), *named2 = sym_create_label("n2");
  ocode_t *used = label();
  used->data.label.used_in_relocation = 1;
  ocode_t *head = link(cat({{label()},
                            fn(f, {{label(named1), used, nop(), label()}}),
                            fn(a, {{label(named2), nop(), label()}})}));
  head = s_resolve_branches(head);
  EXPECT_EQ(text(head), "{f; L*; nop; }f; {a; L(n2)*; nop; }a");
  EXPECT_EQ(named1->data.label.ocode, nullptr);
}

TEST_F(LabelCleanup, LiteralOrBlockTargetsAreInternal) {
  ocode_t *head = link(fn(f, {{ocodeBranchLiteral(1, 1, kFile)}, nops(1)}));
  EXPECT_DEATH(s_resolve_branches(head), kDeath);
}

}  // namespace
