/*
 * Runs the assembly-level optimizer on small hand-built inputs and checks three areas: queued
 * varlocate requests, rewriting of register references to one common name, and complete optimize()
 * runs. Code tests follow one path: helpers link a list, it is stored in code_section()->code, a
 * stage changes it, and text() renders the result for an exact comparison. Operands the rendering
 * leaves out are read from the records directly. Flags, register symbols and the code section are
 * global and are left changed by the tests, so a fresh start has to come from the OptTest fixture.
 */
#include "optimize/optvzk.h"

#include "opt_util.h"

namespace {

using namespace opt_test;

class Varlocate : public OptTest {};

// Section and bank requests are decided separately and combine as bits in locate. So v keeps
// .first and also gets bank 3, although the bank request came between the two section requests.
// The single warning belongs to 'nope'; the losing second requests for v and w must stay silent.
TEST_F(Varlocate, RequestsAreAppliedFirstInSourceWinning) {
  sym_t *v = global("v");
  sym_t *w = global("w");
  opt_varlocate_section("v", ".first");
  opt_varlocate_bank("v", 3);
  opt_varlocate_section("v", ".second");
  opt_varlocate_bank("w", 1);
  opt_varlocate_bank("w", 2);
  opt_varlocate_bank("nope", 4);
  testing::internal::CaptureStdout();
  optimize_assembly();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(v->data.var.locate, SYM_LOCATE_SECTION | SYM_LOCATE_BANK);
  EXPECT_STREQ(v->data.var.section_name, ".first");
  EXPECT_EQ(v->data.var.bank, 3);
  EXPECT_EQ(w->data.var.locate, SYM_LOCATE_BANK);
  EXPECT_EQ(w->data.var.bank, 1);
  EXPECT_NE(out.find(":Warning: symbol 'nope' unknown in varlocate"), std::string::npos) << out;
  EXPECT_EQ(get_warning_count(), 1);
}

// Each request is pushed at the head, leaving the list in reverse source order. A walk from the
// head therefore meets the earliest request last, and letting later visits overwrite earlier ones
// gives the first-in-source result that the test above expects.
TEST_F(Varlocate, ItemsRunNewestFirst) {
  opt_varlocate_bank("a", 7);
  opt_varlocate_section("b", ".s");
  ASSERT_NE(s_var_locate_list, nullptr);
  EXPECT_STREQ(s_var_locate_list->name, "b");
  EXPECT_EQ(s_var_locate_list->kind, VARLOCATE_SECTION);
  EXPECT_STREQ(s_var_locate_list->data.sname, ".s");
  EXPECT_EQ(s_var_locate_list->next->data.bank, 7);
}

class Normalisation : public OptTest {};

TEST_F(Normalisation, AliasTableNamesEachByteByItsLowRegister) {
  sym_t *x = global("x");
  struct Case {
    sym_t *reg;
    int offset;
    sym_t *result;
    int result_offset;
  };
  const Case cases[] = {
      {FSR0Hsym, 0, FSR0Lsym, 1},    {POSTINC0sym, 1, INDF0sym, 0}, {POSTDEC0sym, 1, POSTINC0sym, 0},
      {POSTDEC0sym, 2, INDF0sym, 0}, {FSR0sym, 0, FSR0Lsym, 0},     {FSR0sym, 1, FSR0Lsym, 1},
      {FSR1Hsym, 0, FSR1Lsym, 1},    {FSR1sym, 0, FSR1Lsym, 0},     {FSR1sym, 1, FSR1Lsym, 1},
      {FSR2Hsym, 0, FSR2Lsym, 1},    {FSR2sym, 0, FSR2Lsym, 0},     {FSR2sym, 1, FSR2Lsym, 1},
      {PRODHsym, 0, PRODLsym, 1},    {PRODsym, 0, PRODLsym, 0},     {PRODsym, 1, PRODLsym, 1},
      {TBLPTRHsym, 0, TBLPTRLsym, 1}, {TBLPTRUsym, 0, TBLPTRLsym, 2},
      // Not in the table, and a result is not looked up again.
      {PRODHsym, 1, PRODHsym, 1},    {POSTDEC0sym, 0, POSTDEC0sym, 0}, {FSR0Lsym, 0, FSR0Lsym, 0},
      {x, 0, x, 0},                  {POSTINC0sym, 2, POSTINC0sym, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.reg->name) + "+" + std::to_string(c.offset));
    sym_t *sym = c.reg;
    int offset = c.offset;
    // The call rewrites symbol and offset in place, so it works on copies and the table row stays
    // intact for the comparison and the trace.
    s_normalize_symref(&sym, &offset);
    EXPECT_EQ(sym, c.result);
    EXPECT_EQ(offset, c.result_offset);
  }
  // Before the register symbols exist nothing is rewritten.
  sym_t *fsr0h = FSR0Hsym, *sym = FSR0Hsym;
  int offset = 0;
  // Both locals took the pointer before the global is cleared. The call thus gets a real symbol
  // with offset 0, which the first table row would otherwise turn into FSR0L + 1.
  FSR0Hsym = nullptr;
  s_normalize_symref(&sym, &offset);
  EXPECT_EQ(sym, fsr0h);
}

// The math registers lie at fixed addresses: AARGB7 .. AARGB0, AEXP rising, REMBn = AARGB(4+n),
// BARGB3 .. BARGB0, BEXP rising. Every reference the table covers becomes the byte register at
// its address; references past a value's top byte stay. The extended program has no such rows.
TEST_F(Normalisation, MathRegistersByAddress) {
  struct Reg {
    sym_t *sym;
    int address;
    // This is the address of the last byte reachable from the register, minus its own address.
    // AARGB2 at 5 reaches AEXP at 8, giving 3; REMB2 at 1 stops at AARGB4 at 3, giving 2; BARGB3
    // at 9 reaches BEXP at 13, giving 4.
    int reach;  // the highest offset the table rewrites
  };
  const std::vector<Reg> regs = {
      {AARGB7sym, 0, 8}, {AARGB6sym, 1, 7}, {AARGB5sym, 2, 6}, {AARGB4sym, 3, 5}, {AARGB3sym, 4, 4},
      {AARGB2sym, 5, 3}, {AARGB1sym, 6, 2}, {AARGB0sym, 7, 1}, {AEXPsym, 8, 0},   {REMB3sym, 0, 3},
      {REMB2sym, 1, 2},  {REMB1sym, 2, 1},  {REMB0sym, 3, 0},  {BARGB3sym, 9, 4}, {BARGB2sym, 10, 3},
      {BARGB1sym, 11, 2}, {BARGB0sym, 12, 1}, {BEXPsym, 13, 0},
  };
  // The byte register at an address: AARGB over REMB.
  auto at = [&](int address) {
    // The first match wins, so the AARGB rows must stay ahead of the REMB rows in regs: address 0
    // has to give AARGB7, not REMB3.
    for (const Reg &r : regs)
      if (r.address == address) return r.sym;
    // The cast is needed because both returns of the lambda must deduce the same type. A covered
    // reference does not get here, as its address lies between 0 and 13.
    return static_cast<sym_t *>(nullptr);
  };
  int rewritten = 0;
  for (const Reg &r : regs) {
    // Offset 9 is one past the largest reach, so even AARGB7 is tried with an offset that must
    // stay unchanged.
    for (int k = 0; k <= 9; ++k) {
      SCOPED_TRACE(std::string(r.sym->name) + "+" + std::to_string(k));
      sym_t *sym = r.sym;
      int offset = k;
      s_normalize_symref(&sym, &offset);
      // At offset 0 a rewrite happens only if another register owns the address: REMB3 + 0 becomes
      // AARGB7, while AARGB7 + 0 is already the final name.
      const bool covered = !vrc_extended_mode && k <= r.reach && (k > 0 || at(r.address) != r.sym);
      rewritten += covered;
      EXPECT_EQ(sym, covered ? at(r.address + k) : r.sym);
      EXPECT_EQ(offset, covered ? 0 : k);
    }
  }
  // The reaches add up to 36 for AARGB and AEXP, 6 for REMB and 10 for BARGB and BEXP. The four
  // REMB registers at offset 0 bring the total to 56. A changed row in regs shows up here.
  EXPECT_EQ(rewritten, vrc_extended_mode ? 0 : 56);
}

// AARGB3 + 1 is AARGB2, AARGB1 + 2 is AEXP, REMB1 + 1 is AARGB4, BARGB0 + 1 is BEXP; AARGB0 + 2 and
// REMB0 + 1 stay; a four-byte value read from AARGB3 + 0 .. + 3 (also as MOVFF destinations and
// bit tests) names AARGB3 .. AARGB0.
TEST_F(Normalisation, MathRegisterOperands) {
  if (vrc_extended_mode) GTEST_SKIP() << "no math registers";
  sym_t *f = function("f"), *x = global("x");
  ocode_t *bit = ocodeBTFBSLiteral(BARGB0sym, 1, 0, 7, 0, 1, kFile);
  // In the movff pairs, AARGB1 + 1 is a destination carried by the second word and becomes AARGB0.
  // REMB3 + 3 lies at address 3 and becomes AARGB4.
  code_section()->code = link(fn(f, {{I(ivzk_opWF(INST_MOVF, AARGB3sym, 0, 0)), I(ivzk_opWF(INST_MOVF, AARGB3sym, 1, 0)),
                                      I(ivzk_opWF(INST_MOVF, AARGB3sym, 2, 0)), I(ivzk_opWF(INST_MOVF, AARGB3sym, 3, 0)),
                                      I(ivzk_MOVWF(AARGB1sym, 2)), I(ivzk_MOVWF(REMB1sym, 1)),
                                      I(ivzk_MOVWF(AARGB0sym, 2)), I(ivzk_MOVWF(REMB0sym, 1))},
                                     I2(ivzk_MOVFF(x, 0), ivzk_MOVFF2(x, 0, AARGB1sym, 1)),
                                     I2(ivzk_MOVFF(REMB3sym, 3), ivzk_MOVFF2(REMB3sym, 3, x, 0)),
                                     {bit, I(ivzk_NOP())}}));
  s_normalize_all_symrefs();
  EXPECT_EQ(text(code_section()->code),
            "{f; movf AARGB3, 0, 1; movf AARGB2, 0, 1; movf AARGB1, 0, 1; movf AARGB0, 0, 1; movwf AEXP, 1; "
            "movwf AARGB4, 1; movwf AARGB0 + 2, 1; movwf REMB0 + 1, 1; movff x; word2 AARGB0; movff AARGB4; word2 x; "
            "BTFBS->0; nop; }f");
  // A bit test is a branch record and its rendering shows only the target, so the rewritten
  // operand has to be checked in the record.
  EXPECT_EQ(bit->data.branch.data.src, BEXPsym);
  EXPECT_EQ(bit->data.branch.data.src_offset, 0);
}

TEST_F(Normalisation, OperandsOfEveryKindAndSecondWords) {
  sym_t *f = function("f");
  ocode_t *bit = ocodeBTFBSLiteral(PRODHsym, 0, 0, 1, 0, 1, kFile);
  // A frame-slot bit test only in the extended program; its operand stays.
  ocode_t *slot = vrc_extended_mode ? ocodeBTFBCLiteral_idx(5, 1, 0, 1, kFile) : ocodeBTFBCLiteral(global("y"), 0, 0, 1, 0, 1, kFile);
  code_section()->code = link(fn(f, {{I(ivzk_opWF(INST_MOVF, FSR0Hsym, 0, 0))},
                                     I2(ivzk_MOVFF(PRODsym, 1), ivzk_MOVFF2(PRODsym, 1, TBLPTRUsym, 0)),
                                     I2(ivzk_LFSR(FSR2sym, 1, 0), ivzk_LFSR2(FSR2Hsym, 0)),
                                     I2(ivzk_CALL(FSR1Hsym, 0, 0), ivzk_CALL2(FSR1Hsym, 0)),
                                     I2(ivzk_GOTO(PRODHsym, 0), ivzk_GOTO2(PRODHsym, 0)),
                                     {bit, I(ivzk_NOP())},
                                     {slot, I(ivzk_NOP())}}));
  s_normalize_all_symrefs();
  // Second words differ by instruction: those of movff and lfsr are rewritten, while those of call
  // and goto keep FSR1H and PRODH even though their first words change.
  EXPECT_EQ(text(code_section()->code),
            "{f; movf FSR0L + 1, 0, 1; movff PRODL + 1; word2 TBLPTRL + 2; lfsr 0, FSR2L + 1; word2 FSR2L + 1; "
            "call FSR1L + 1, 0; word2 FSR1H; goto PRODL + 1; word2 PRODH; BTFBS->0; nop; BTFBC->0; nop; }f");
  EXPECT_EQ(bit->data.branch.data.src, PRODLsym);
  EXPECT_EQ(bit->data.branch.data.src_offset, 1);
  if (vrc_extended_mode) { EXPECT_EQ(slot->data.branch.data.src_idx, 5); }
}

class OptimizerStage : public OptTest {
 protected:
  sym_t *f = nullptr, *x = nullptr;
  void SetUp() override {
    // The base setup comes first so that f and x are created in the state it prepares.
    OptTest::SetUp();
    f = function("f");
    x = global("x");
  }
  ocode_t *marker(int type) {
    ocode_t *oc = ocodeCreate();
    oc->type = type;
    return oc;
  }
  // Also asserts that optimize() prints nothing, so a test that expects output must capture it
  // itself. The list head is read again afterwards because the optimizer may replace it.
  std::string run() {
    testing::internal::CaptureStdout();
    optimize();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    return text(code_section()->code);
  }
};

// With optimization off: literal branches converted and resolved, registers normalised,
// unused labels gone, nothing else touched.
TEST_F(OptimizerStage, WithoutOptimizationOnlyTheRequiredStepsRun) {
  global_optimize_flag = 0;
  code_section()->code = link(cat({{label()},
                                   fn(f, {{marker(OC_NOP), ocodeBZLiteral(2, 1, kFile), I(ivzk_MOVWF(PRODHsym, 0)),
                                           marker(OC_PUSHTEMPS), I(ivzk_RETURN(0))}})}));
  // The literal 2 counts from the branch itself: movwf is 1 and return is 2, with the push marker
  // not counted. The rendered operand counts from the instruction after the branch, hence 1.
  EXPECT_EQ(run(), "{f; NOP; bz 1; movwf PRODL + 1, 1; push; return 0; }f");
}

// With every pass flag off a function is still cut into blocks once: its labels are rebuilt,
// records outside functions, NOPs and markers are dropped.
TEST_F(OptimizerStage, OptimizationRebuildsTheFunctionList) {
  sym_t *g = function("g");
  // Only the individual passes are switched off. global_optimize_flag is left alone, because
  // clearing it would skip the rebuilding tested here.
  for (int *flag : {&do_branch_optimizations, &do_code_straightening, &do_tail_merging,
                    &do_unreachable_code_removal, &do_banking_optimizations, &do_wreg_tracking,
                    &do_copy_propagation, &do_redundant_store_elimination, &do_dead_code_removal,
                    &do_procedural_abstraction})
    *flag = 0;
  sym_t *user = sym_create_label("user");
  code_section()->code = link(cat({{label(), nop()},
                                   fn(f, {{marker(OC_NOP), ocodeBZSymbol(user, 1, kFile), marker(OC_FUNCTION),
                                           I(ivzk_MOVWF(x, 0)), label(user), marker(OC_POPTEMPS),
                                           I(ivzk_RETURN(0))}}),
                                   {nop()},
                                   fn(g, {{ocodeBranchLiteral(0, 1, kFile)}})}));
  // One movwf separates bz from its label, giving 1. In g the literal 0 means the branch itself,
  // which is one before the following instruction, giving -1.
  EXPECT_EQ(run(), "{f; bz 1; movwf x, 1; return 0; }f; {g; bra -1; }g");
}

// No instruction can go: movlw supplies the value that movwf stores, and bz jumps over that store
// to the return. Only the branch operand changes.
TEST_F(OptimizerStage, DefaultPassesKeepAStraightFunction) {
  code_section()->code =
      link(fn(f, {{I(ivzk_MOVLW(1)), ocodeBZLiteral(2, 1, kFile), I(ivzk_MOVWF(x, 0)), I(ivzk_RETURN(0))}}));
  EXPECT_EQ(run(), "{f; movlw 1; bz 1; movwf x, 1; return 0; }f");
}

// Functions with in-line assembly are not cut into blocks; their named labels stay.
TEST_F(OptimizerStage, InlineAssemblyFunctionsAreOnlyResolved) {
  sym_t *a = function("a");
  a->data.var.flags |= SYM_HAS_ASM;
  sym_t *user = sym_create_label("user"), *gen = sym_create_label("gen");
  ocode_t *asm_bra = I(ivzk_BRA(0));
  asm_bra->data.inst.ins->operand[0].type = SYMBOL_OP;
  asm_bra->data.inst.ins->operand[0].data.symbol.sym = user;
  asm_bra->data.inst.ins->inline_asm = 1;
  // With dumping on, the silence demanded by run() shows that this function was not cut into
  // blocks.
  dump_assembly_level_basic_blocks = 1;
  // The inline branch keeps its symbolic operand and so still needs the label user. The ordinary
  // bnz is resolved to 0, since gen follows it once the unnamed label is gone.
  code_section()->code =
      link(fn(a, {{label(user), marker(OC_NOP), asm_bra, ocodeBNZSymbol(gen, 1, kFile), label(), label(gen),
                   I(ivzk_CALL(a, 0, 0)), I(ivzk_CALL2(a, 0)), I(ivzk_RETURN(0))}}));
  // The call before the return is folded all the same.
  EXPECT_EQ(run(), "{a; L(user)*; bra user; bnz 0; L(gen)*; goto a; word2 a; }a");
}

TEST_F(OptimizerStage, BlockDumpOncePerIteration) {
  dump_assembly_level_basic_blocks = 1;
  // The second arguments are the source lines shown in parentheses in the dump. Block numbers do
  // not follow code order: the branch target is #3, while the fall-through block listed before it
  // is #4.
  code_section()->code = link(
      fn(f, {{I(ivzk_MOVLW(1), 2), ocodeBZLiteral(2, 3, kFile), I(ivzk_MOVWF(x, 0), 4), I(ivzk_RETURN(0), 5)}}));
  testing::internal::CaptureStdout();
  optimize();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n\n++++++++++ Dump of assembly level basic blocks\n"
            "\nBLOCK #1:\n    predecessors: none\n\n    successors: #2 \n"
            "(   1): OC_BFUNCT: f\n"
            "\nBLOCK #2:\n    predecessors: #1 \n    successors: #4 #3 \n"
            "(   2): movlw 1                  \n"
            "(   3): OC_BZ block #3\n"
            "\nBLOCK #4:\n    predecessors: #2 \n    successors: #3 \n"
            "(   4): movwf x, 1               \n"
            "\nBLOCK #3:\n    predecessors: #4 #2 \n    successors: #5 \n"
            "(   5): return 0                 \n"
            "\nBLOCK #5:\n    predecessors: #3 \n    successors: none\n"
            "(   9): OC_EFUNCT: f\n"
            "\n++++++++++ end of assembly level basic block dump\n");
  // The dump still names the branch target as a block; the finished list has the displacement 1
  // again.
  EXPECT_EQ(text(code_section()->code), "{f; movlw 1; bz 1; movwf x, 1; return 0; }f");
}

TEST_F(OptimizerStage, SectionWithoutFunctions) {
  global_optimize_flag = 0;
  code_section()->code = link({label()});
  EXPECT_EQ(run(), "");
  EXPECT_EQ(code_section()->code, nullptr);
  global_optimize_flag = 1;
  code_section()->code = link({nop()});
  // The death check runs its statement in a child process, so this process survives. With
  // optimization on, code without any function must end the program, whereas the unoptimized run
  // above just leaves an empty list.
  EXPECT_DEATH(optimize_assembly(), kDeath);
}

}  // namespace
