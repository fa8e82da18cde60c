/*
 * Checks two passes, copy propagation and redundant store elimination, on small hand-built
 * instruction lists. A test gives its body as groups of records; run() links them into a function,
 * splits that into basic blocks, applies one pass and prints what is left. The comparison is on
 * that text, so a case pins down which records stay as well as their operands and access bits. The
 * register symbols are shared pointers, set before each test and nulled after it.
 */
#include "optimize/optcopy.h"

#include "opt_util.h"
#include "optimize/optblock.h"

namespace {

using namespace opt_test;

class CopyPasses : public OptTest {
 protected:
  sym_t *fun = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *g = nullptr, *h = nullptr, *v = nullptr;
  sym_t *callee = nullptr;

  // The range decides the access bit seen in the expected text: a store to the near a prints as
  // "movwf a, 0", one to the far g as "movwf g, 1".
  sym_t *var(const char *name, int range, bool is_volatile = false) {
    type_t *t = type_create();
    t->type = BASIC_TYPE;
    t->data.basic.base = BT_CHAR;
    t->range = range;
    t->is_volatile = is_volatile ? 1 : 0;
    return global(name, t);
  }
  // The registers the shared fixture leaves unnamed.
  std::vector<sym_t **> extra = {&STATUSsym, &BSRsym,      &INDF1sym,    &INDF2sym,    &PLUSW0sym,  &PLUSW1sym,
                                 &PLUSW2sym, &POSTINC1sym, &POSTDEC1sym, &PREINC1sym,  &POSTINC2sym,
                                 &POSTDEC2sym, &PREINC2sym, &TABLATsym, &TOSsym, &STKPTRsym};
  void SetUp() override {
    OptTest::SetUp();
    const char *names[] = {"STATUS", "BSR", "INDF1", "INDF2", "PLUSW0", "PLUSW1", "PLUSW2", "POSTINC1",
                           "POSTDEC1", "PREINC1", "POSTINC2", "POSTDEC2", "PREINC2", "TABLAT", "TOS", "STKPTR"};
    // The two lists run in parallel: names[i] names the symbol stored through extra[i]. The loop
    // is bounded by extra alone, so a register added there needs its name at the same position, or
    // the read runs past the end of names.
    for (size_t i = 0; i < extra.size(); ++i) *extra[i] = global(names[i]);
    fun = function("f");
    callee = function("k");
    a = var("a", NEAR_RANGE);
    b = var("b", NEAR_RANGE);
    c = var("c", NEAR_RANGE);
    g = var("g", FAR_RANGE);
    h = var("h", FAR_RANGE);
    v = var("v", NEAR_RANGE, true);
  }

  void TearDown() override {
    // Nulls what SetUp filled, so that no register pointer is left on a symbol of this test when
    // the next one starts.
    for (sym_t **r : extra) *r = nullptr;
    OptTest::TearDown();
  }

  // A movff is two records, and the second word carries the source again beside the destination. A
  // redirected source shows in the first word only: "movff a; word2 b".
  std::vector<ocode_t *> movff(sym_t *src, sym_t *dst) { return I2(ivzk_MOVFF(src, 0), ivzk_MOVFF2(src, 0, dst, 0)); }
  // With d = 0 the value goes to W; with d = 1 it is written back to the register and only the
  // flags change.
  ocode_t *movf(sym_t *s, int d = 0) { return I(ivzk_opWF(INST_MOVF, s, 0, d)); }
  ocode_t *movwf(sym_t *s) { return I(ivzk_MOVWF(s, 0)); }
  ocode_t *movlw(int k) { return I(ivzk_MOVLW(k)); }
  std::vector<ocode_t *> call() { return I2(ivzk_CALL(callee, 0, 0), ivzk_CALL2(callee, 0)); }
  std::vector<ocode_t *> lfsr(int n, sym_t *s) { return I2(ivzk_LFSR(s, 0, n), ivzk_LFSR2(s, 0)); }

  // The body after one run of the pass on its blocks; a blank line is a block boundary.
  std::string run(int (*pass)(block_t *), const std::vector<std::vector<ocode_t *>> &body, int *changed = nullptr) {
    ocode_t *head = link(fn(fun, body));
    int counter = 1;
    block_t *blocks = opt_calculate_basic_blocks(head, &counter);
    int r = pass(blocks);
    if (changed != nullptr) *changed = r;
    // Branches must be turned back into records while the blocks still exist. The record list
    // outlives the blocks and is printed from head afterwards.
    opt_convert_block_branches(blocks);
    opt_free_basic_blocks(blocks);
    std::string t = text(head);
    // Cuts the function markers, four characters at each end: "{f; movlw 1; }f" has 15 characters,
    // so 7 are taken from position 4, giving "movlw 1". This relies on the one-letter function
    // name and on at least one record being left.
    return t.substr(4, t.size() - 8);
  }
};

// Reads redirected to a copy's source, and what ends a copy.
TEST_F(CopyPasses, CopyPropagationRedirectsReads) {
  struct Case {
    const char *name;
    std::vector<std::vector<ocode_t *>> body;
    const char *expected;
  };
  // A banked source is not put into a movf, which would then depend on the selected bank, but a
  // movff holds full addresses and takes it. In the chained case c is traced through b, so both
  // later reads name a. In the last case W links a to b: movf a and movwf b make b a copy of a,
  // and that copy survives movlw 3, which ends only the one in W.
  const std::vector<Case> cases = {
      {"access source, access bit cleared", {movff(a, g), {movf(g)}}, "movff a; word2 g; movf a, 0, 0"},
      {"banked source stays", {movff(g, b), {movf(b)}}, "movff g; word2 b; movf b, 0, 0"},
      {"movff chain takes any source", {movff(g, b), movff(b, c)}, "movff g; word2 b; movff g; word2 c"},
      {"traced to the origin", {movff(a, b), movff(b, c), {movf(c)}},
       "movff a; word2 b; movff a; word2 c; movf a, 0, 0"},
      {"arithmetic into W reads the source", {movff(a, g), {I(ivzk_opWF(INST_ADDWF, g, 0, 0))}},
       "movff a; word2 g; addwf a, 0, 0"},
      {"arithmetic into f does not", {movff(a, g), {I(ivzk_opWF(INST_ADDWF, g, 0, 1))}},
       "movff a; word2 g; addwf g, 1, 1"},
      {"source overwritten", {movff(a, b), {movlw(1), movwf(a), movf(b)}},
       "movff a; word2 b; movlw 1; movwf a, 0; movf b, 0, 0"},
      {"destination overwritten", {movff(a, b), {I(ivzk_CLRF(b, 0)), movf(b)}},
       "movff a; word2 b; clrf b, 0; movf b, 0, 0"},
      {"a call ends every copy", {movff(a, b), call(), {movf(b)}},
       "movff a; word2 b; call k, 0; word2 k; movf b, 0, 0"},
      {"volatile source is no copy", {movff(v, b), {movf(b)}}, "movff v; word2 b; movf b, 0, 0"},
      {"store through INDF0 ends every copy", {movff(a, b), {movwf(INDF0sym), movf(b)}},
       "movff a; word2 b; movwf INDF0, 1; movf b, 0, 0"},
      {"store through INDF2 does not", {movff(a, b), {movwf(INDF2sym), movf(b)}},
       "movff a; word2 b; movwf INDF2, 1; movf a, 0, 0"},
      {"W copy ends with a new W", {{movf(a), movwf(b), movlw(3), movf(b)}},
       "movf a, 0, 0; movwf b, 0; movlw 3; movf a, 0, 0"},
  };
  for (const Case &k : cases) EXPECT_EQ(run(opt_copy_propagation, k.body), k.expected) << k.name;
}

// Stepping a pointer ends the copies of its registers; only reading INDFn leaves them.
TEST_F(CopyPasses, PointerRegistersEndCopiesOfTheirPointer) {
  struct Case {
    sym_t **reg;
    const char *expected;
  };
  const Case cases[] = {
      {&POSTINC0sym, "movff a; word2 FSR0L; movf POSTINC0, 0, 1; movff FSR0L; word2 b"},
      {&INDF0sym, "movff a; word2 FSR0L; movf INDF0, 0, 1; movff a; word2 b"},
  };
  // The closing movff is the probe: its source turns into a only if FSR0L still counts as a copy
  // of a after the access in between.
  for (const Case &k : cases)
    EXPECT_EQ(run(opt_copy_propagation, {movff(a, FSR0Lsym), {movf(*k.reg)}, movff(FSR0Lsym, b)}), k.expected);
}

// A copy does not pass a block boundary, and an immutable record is never rewritten.
TEST_F(CopyPasses, CopyPropagationLeavesOtherBlocksAndImmutableRecords) {
  ocode_t *target = movf(b);
  // The same record has to be both the branch target and the start of the last group. Jump and
  // fall-through both arrive with b equal to a, yet the read keeps b, because what is known about
  // copies is dropped at the boundary.
  EXPECT_EQ(run(opt_copy_propagation, {movff(a, b), {ocodeBLabel(OC_BZ, target, 1, kFile)}, {target}}),
            "movff a; word2 b; BZ->L; L; movf b, 0, 0");
  ocode_t *locked = movf(b);
  locked->locked = 1;
  // Starts at a value the pass is not expected to return, so the 0 checked below must have come
  // from the pass.
  int changed = -1;
  EXPECT_EQ(run(opt_copy_propagation, {movff(a, b), {locked}}, &changed), "movff a; word2 b; movf b, 0, 0");
  EXPECT_EQ(changed, 0);
}

// Stores of what a location already holds.
TEST_F(CopyPasses, RedundantStoresGo) {
  struct Case {
    const char *name;
    std::vector<std::vector<ocode_t *>> body;
    const char *expected;
  };
  // A record goes when its target is known to hold the value already. In the first case the second
  // movlw finds 5 in W and the second movwf finds 5 in g. Where g hands its constant to W, the
  // movf stays, as it also sets Z and N, and the movlw 5 after it goes. A store through INDF0
  // drops what is known of W too, so the movlw after it stays.
  const std::vector<Case> cases = {
      {"repeated constant store", {{movlw(5), movwf(g), movlw(5), movwf(g)}}, "movlw 5; movwf g, 1"},
      {"a call in between", {{movlw(5), movwf(g)}, call(), {movlw(5), movwf(g)}},
       "movlw 5; movwf g, 1; call k, 0; word2 k; movlw 5; movwf g, 1"},
      {"repeated movff", {movff(a, b), movff(a, b)}, "movff a; word2 b"},
      {"volatile source", {movff(v, b), movff(v, b)}, "movff v; word2 b; movff v; word2 b"},
      {"volatile destination", {movff(a, v), movff(a, v)}, "movff a; word2 v; movff a; word2 v"},
      {"constant handed on through W", {{movlw(5), movwf(g), I(ivzk_CLRF(h, 0)), movf(g), movlw(5)}},
       "movlw 5; movwf g, 1; clrf h, 1; movf g, 0, 1"},
      {"clrf leaves a known zero", {{I(ivzk_CLRF(a, 0)), movf(a), movlw(0)}}, "clrf a, 0; movf a, 0, 0"},
      {"store through INDF0 forgets", {{movlw(5), movwf(g), movwf(INDF0sym), movlw(5), movwf(g)}},
       "movlw 5; movwf g, 1; movwf INDF0, 1; movlw 5; movwf g, 1"},
      {"store through INDF2 does not", {{movlw(5), movwf(g), movwf(INDF2sym), movlw(5), movwf(g)}},
       "movlw 5; movwf g, 1; movwf INDF2, 1"},
      {"banksel repeated", {{I(ivzk_BANKSEL(g, 0)), I(ivzk_BANKSEL(h, 0)), I(ivzk_BANKSEL(h, 0))}},
       "movlb high( g ); movlb high( h )"},
  };
  for (const Case &k : cases) EXPECT_EQ(run(opt_redundant_store_elimination, k.body), k.expected) << k.name;
}

// LFSR pairs: the second load of the same address goes unless a byte of the pointer changed.
TEST_F(CopyPasses, RepeatedPointerLoads) {
  EXPECT_EQ(run(opt_redundant_store_elimination, {lfsr(0, g), lfsr(0, g)}), "lfsr 0, g; word2 g");
  // The high byte as the optimizer names it after normalising registers.
  EXPECT_EQ(run(opt_redundant_store_elimination, {lfsr(0, g), {I(ivzk_opWF(INST_INCF, FSR0Lsym, 1, 1))}, lfsr(0, g)}),
            "lfsr 0, g; word2 g; incf FSR0L + 1, 1, 1; lfsr 0, g; word2 g");
  // Each pointer is tracked by itself: loading FSR1 with g is no repeat of FSR0 holding g, and the
  // last load stays because its address differs.
  EXPECT_EQ(run(opt_redundant_store_elimination, {lfsr(0, g), lfsr(1, g), lfsr(0, h)}),
            "lfsr 0, g; word2 g; lfsr 1, g; word2 g; lfsr 0, h; word2 h");
}

// Instruction shapes the passes do not accept.
TEST_F(CopyPasses, ForeignShapesFailTheConsistencyCheck) {
  // A second call word with no first word before it. EXPECT_DEATH runs the statement in a child
  // process, so the aborted pass leaves nothing behind in this one.
  EXPECT_DEATH(run(opt_copy_propagation, {{I(ivzk_BANKSEL(g, 0)), I(ivzk_CALL2(callee, 0))}}), kDeath);
  EXPECT_DEATH(
      {
        inst_t *bad = ivzk_opWF(INST_MOVF, a, 0, 0);
        bad->operand[1].type = SYMBOL_OP;
        run(opt_redundant_store_elimination, {{I(bad)}});
      },
      kDeath);
  // Pointer numbers run from 0 to 2, so 3 names no FSR.
  EXPECT_DEATH(run(opt_redundant_store_elimination, {{I(ivzk_ADDFSR(3, 1))}}), kDeath);
}

}  // namespace
