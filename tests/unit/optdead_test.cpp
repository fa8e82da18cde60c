/*
 * Checks dead code removal on small functions. analyse() builds the blocks with their definitions
 * and uses, and the pass then keeps what must survive, follows the use chains back from it and
 * deletes the rest. What survives at the function's end depends on the storage class of the symbol
 * written and on the size of the return type, so both vary between the cases. Some expectations
 * differ with vrc_extended_mode, where more instructions count as pointer definitions.
 */
#include "optimize/optdead.h"

#include <functional>

#include "dflow_util.h"

namespace {

using namespace opt_test;

// Holds one symbol for each storage kind the pass tells apart. A test calls analyse() first, then
// the pass while the blocks exist, then release(), and only then prints the list from head.
class DeadCode : public DataFlowTest {
 protected:
  sym_t *tmp = nullptr, *ov = nullptr, *st = nullptr, *vol = nullptr;
  void SetUp() override {
    DataFlowTest::SetUp();
    tmp = tmp_get_sym();
    ov = sym_create_symbol("ov", char_type_of(FAR_RANGE), 0, OVERLAY);
    st = sym_create_symbol("st", char_type_of(FAR_RANGE), INTERNAL_LINKAGE, STATIC);
    vol = global("vol", char_type_of(NEAR_RANGE, true));
    for (sym_t *s : {ov, st}) sym_declare_symbol(s, 1, 1, kFile);
  }
  // Builds a return type by size in bytes: 0 is void, 1 is char, anything else is int, with the
  // long flag added for 4. The caller owns the result and frees it with type_free.
  static type_t *returning(int size) {
    type_t *t = type_create();
    t->type = BASIC_TYPE;
    t->data.basic.base = size == 0 ? BT_VOID : size == 1 ? BT_CHAR : BT_INT;
    t->is_long = size == 4;
    return t;
  }
  // The function's body after one dead code removal, and whether it removed anything.
  std::string removed(const std::vector<std::vector<ocode_t *>> &body, int return_size = 1) {
    analyse(body);
    type_t *ret = returning(return_size);
    const int changed = opt_dead_code_removal(ret, blocks, defs, uses);
    type_free(ret);
    release();
    // The result starts with the pass's return value, so "1: return 0" means something was removed
    // and only the return is left. The same four characters are cut at each end as the function
    // markers take: "{f; " and "; }f".
    const std::string t = text(head);
    return std::to_string(changed) + ": " + t.substr(4, t.size() - 8);
  }
  ocode_t *movwf(sym_t *s, int off = 0) { return I(ivzk_MOVWF(s, off)); }
  ocode_t *movlw(int k) { return I(ivzk_MOVLW(k)); }
  ocode_t *ret() { return I(ivzk_RETURN(0)); }
};

// Which stores outlive the function.
TEST_F(DeadCode, SeedsAtTheFunctionEnd) {
  struct Case {
    const char *name;
    // The body is a function so that its records are created when the case runs, just before they
    // are analysed.
    std::function<std::vector<ocode_t *>()> body;
    int return_size;
    const char *expected;
  };
  // Stores to a global, a static or PRODL outlive the function; those to a temporary, an overlay
  // variable, BSR, TBLPTR or the flags do not. WREG is live at the end only for the one-byte
  // return, so the same movlw 5 stays for a char and goes for void and int. A value goes with its
  // store: once x is overwritten, the first movwf x is dead and takes movlw 5 with it. The pointer
  // store stays and, through FSR0, keeps the lfsr that set it.
  const Case cases[] = {
      {"global", [&] { return std::vector<ocode_t *>{movlw(5), movwf(x), ret()}; }, 1,
       "0: movlw 5; movwf x, 1; return 0"},
      {"temporary", [&] { return std::vector<ocode_t *>{movlw(5), movwf(tmp, 2), ret()}; }, 0, "1: return 0"},
      {"static", [&] { return std::vector<ocode_t *>{movlw(5), movwf(st), ret()}; }, 0,
       "0: movlw 5; movwf st, 1; return 0"},
      {"overlay", [&] { return std::vector<ocode_t *>{movlw(5), movwf(ov), ret()}; }, 0, "1: return 0"},
      {"WREG of a char", [&] { return std::vector<ocode_t *>{movlw(5), ret()}; }, 1, "0: movlw 5; return 0"},
      {"WREG of void", [&] { return std::vector<ocode_t *>{movlw(5), ret()}; }, 0, "1: return 0"},
      {"WREG of an int", [&] { return std::vector<ocode_t *>{movlw(5), ret()}; }, 2, "1: return 0"},
      {"register", [&] { return std::vector<ocode_t *>{movlw(5), movwf(PRODLsym, 1), ret()}; }, 0,
       "0: movlw 5; movwf PRODL + 1, 0; return 0"},
      {"BSR and TBLPTR",
       [&] { return std::vector<ocode_t *>{I(ivzk_MOVLB(2)), movlw(1), movwf(TBLPTRLsym, 2), ret()}; }, 0,
       "1: return 0"},
      {"flags", [&] { return std::vector<ocode_t *>{I(ivzk_BCF(STATUSsym, 0, 0)), ret()}; }, 0, "1: return 0"},
      {"overwritten", [&] { return std::vector<ocode_t *>{movlw(5), movwf(x), movlw(6), movwf(x), ret()}; }, 0,
       "1: movlw 6; movwf x, 1; return 0"},
      {"pointer", [&] { return cat({I2(ivzk_LFSR(x, 0, 0), ivzk_LFSR2(x, 0)), {I(ivzk_CLRF(INDF0sym, 0)), ret()}}); },
       0, "0: lfsr 0, x; word2 x; clrf INDF0, 0; return 0"},
  };
  for (const Case &c : cases) EXPECT_EQ(removed({c.body()}, c.return_size), c.expected) << c.name;
  if (vrc_extended_mode) {
    // A frame slot is addressed through FSR2, so this write counts as a store through a pointer
    // and stays even in a void function.
    EXPECT_EQ(removed({{movlw(1), I(ivzk_MOVWF_idx(3)), ret()}}, 0), "0: movlw 1; movwf 3, 0; return 0") << "frame slot";
  }
}

// A pointer loaded again before any use: the first load is dead only where LFSR makes no
// pointer definition of its own, which would reach the function's end.
TEST_F(DeadCode, ReloadedPointer) {
  // The clrf reads FSR0, whose reaching definition is the second lfsr, so nothing uses the
  // register bytes set by the first.
  EXPECT_EQ(removed({cat({I2(ivzk_LFSR(x, 0, 0), ivzk_LFSR2(x, 0)), I2(ivzk_LFSR(y, 0, 0), ivzk_LFSR2(y, 0)),
                          {I(ivzk_CLRF(INDF0sym, 0)), ret()}})},
                    0),
            vrc_extended_mode ? "0: lfsr 0, x; word2 x; lfsr 0, y; word2 y; clrf INDF0, 0; return 0"
                              : "1: lfsr 0, y; word2 y; clrf INDF0, 0; return 0");
}


// Both stores to the volatile stay, with the constants they write, although the second overwrites
// the first. A volatile read stays as well, even when nobody uses its value.
TEST_F(DeadCode, VolatileWritesAndReadsStay) {
  EXPECT_EQ(removed({{movlw(5), movwf(vol), movlw(6), movwf(vol), ret()}}, 0),
            "0: movlw 5; movwf vol, 0; movlw 6; movwf vol, 0; return 0");
  // The read and the store are separate records here, so the dead store to the temporary can go
  // while the volatile read stays.
  EXPECT_EQ(removed({{I(ivzk_opWF(INST_MOVF, vol, 0, 0)), movwf(tmp), ret()}}, 0), "1: movf vol, 0, 0; return 0");
  // In a movff the read and the write are one instruction, so keeping the volatile read keeps the
  // dead write too.
  EXPECT_EQ(removed({cat({I2(ivzk_MOVFF(vol, 0), ivzk_MOVFF2(nullptr, 0, tmp, 0)), {ret()}})}, 0),
            "0: movff vol; word2 __tmp_0; return 0");
  // The same shape with a plain x shows that it was the volatile that held the read: here both
  // records go.
  EXPECT_EQ(removed({{I(ivzk_opWF(INST_MOVF, x, 0, 0)), movwf(tmp), ret()}}, 0), "1: return 0");
}

// An interrupt pushes where the stack pointer points at any instruction: a frame's allocation
// stays though the function sets FSR1 again before reading it.
TEST_F(DeadCode, StackPointerWritesStay) {
  // Restores the low byte of FSR1 from FSR2, which overwrites that byte before anything in the
  // function has read it. By use chains alone, the earlier change to it would be dead.
  const auto epilogue = [this] { return I2(ivzk_MOVFF(FSR2Lsym, 0), ivzk_MOVFF2(nullptr, 0, FSR1Lsym, 0)); };
  EXPECT_EQ(removed({cat({{movlw(3), I(ivzk_opWF(INST_ADDWF, FSR1Lsym, 0, 1))}, epilogue(), {ret()}})}, 0),
            "0: movlw 3; addwf FSR1L, 1, 0; movff FSR2L; word2 FSR1L; return 0");
  EXPECT_EQ(removed({cat({{movlw(1), movwf(FSR1Hsym)}, epilogue(), {ret()}})}, 0),
            "0: movlw 1; movwf FSR1H, 0; movff FSR2L; word2 FSR1L; return 0");
  // The value read is not used; the record matters because POSTINC1 steps FSR1 as a side effect.
  EXPECT_EQ(removed({cat({{I(ivzk_opWF(INST_MOVF, POSTINC1sym, 0, 1))}, epilogue(), {ret()}})}, 0),
            "0: movf POSTINC1, 1, 0; movff FSR2L; word2 FSR1L; return 0");
  if (vrc_extended_mode) {
    // Tested in extended mode only, because without it the analysis gives addfsr no definitions at
    // all.
    EXPECT_EQ(removed({cat({{I(ivzk_ADDFSR(1, 3))}, epilogue(), {ret()}})}, 0),
              "0: addfsr 1, 3; movff FSR2L; word2 FSR1L; return 0");
  }
}

// A call counts as a use of every definition reaching it, so a store to a temporary before a call
// stays with its constant, while one after the last call has no reader and goes.
TEST_F(DeadCode, InstructionsThatAlwaysStay) {
  // A call and everything that reaches it.
  EXPECT_EQ(removed({{movlw(1), movwf(tmp)}, I2(ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0)), {movlw(2), movwf(tmp), ret()}}, 0),
            tmp_access("1: movlw 1; movwf __tmp_0, 1; call g, 0; word2 g; return 0"));
  // Two calls and a pointer read reach the same stores: each store is followed once, and the
  // second call still keeps what only it reaches.
  EXPECT_EQ(removed({{movlw(1), movwf(tmp)}, I2(ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0)),
                     {movlw(2), movwf(tmp, 1), I(ivzk_opWF(INST_MOVF, INDF0sym, 0, 0)), movwf(x)},
                     I2(ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0)), {movlw(3), movwf(tmp, 2), ret()}},
                    0),
            tmp_access("1: movlw 1; movwf __tmp_0, 1; call g, 0; word2 g; movlw 2; movwf __tmp_0 + 1, 1; "
                       "movf INDF0, 0, 0; movwf x, 1; call g, 0; word2 g; return 0"));
  // Program-memory writes with the value they write.
  EXPECT_EQ(removed({{movlw(1), movwf(TABLATsym), I(ivzk_TBLWT()), ret()}}, 0),
            "0: movlw 1; movwf TABLAT, 0; tblwt; return 0");
  // A branch and what it tests; the skipped store goes.
  ocode_t *l = label();
  // The label is both the branch target and the head of the last group. The movf writes x back to
  // itself and stays for the Z flag that BZ tests.
  EXPECT_EQ(removed({{I(ivzk_opWF(INST_MOVF, x, 0, 1)), ocodeBLabel(OC_BZ, l, 1, kFile)},
                     {movlw(3), movwf(tmp)},
                     {l, ret()}},
                    0),
            "1: movf x, 1, 1; BZ->L; L; return 0");
}

// With x not volatile, the move's sole effect is the write to an unread temporary. Both words must
// go together, since a second word left alone would be no valid instruction.
TEST_F(DeadCode, DeadMoveGoesWithItsSecondWord) {
  EXPECT_EQ(removed({cat({I2(ivzk_MOVFF(x, 0), ivzk_MOVFF2(nullptr, 0, tmp, 1)), {ret()}})}, 0), "1: return 0");
}

// The use chains are followed back: a store feeding a live store stays, a chain ending in a
// temporary nobody reads goes whole.
TEST_F(DeadCode, FollowsChainsBackward) {
  // Walking back from the store to the global x reaches addlw, then movf, then the temporary's
  // store, then movlw 1, so the whole line stays.
  EXPECT_EQ(removed({{movlw(1), movwf(tmp), I(ivzk_opWF(INST_MOVF, tmp, 0, 0)), I(ivzk_ADDLW(2)), movwf(x), ret()}}, 0),
            tmp_access("0: movlw 1; movwf __tmp_0, 1; movf __tmp_0, 0, 1; addlw 2; movwf x, 1; return 0"));
  // The same start ends in a second byte of the temporary that is never read. No record here is a
  // starting point, so the earlier reads keep nothing alive.
  EXPECT_EQ(removed({{movlw(1), movwf(tmp), I(ivzk_opWF(INST_MOVF, tmp, 0, 0)), movwf(tmp, 1), ret()}}, 0),
            "1: return 0");
  // A two-word move reached back from a use keeps its second word.
  EXPECT_EQ(removed({cat({I2(ivzk_MOVFF(x, 0), ivzk_MOVFF2(nullptr, 0, tmp, 0)),
                          {I(ivzk_opWF(INST_MOVF, tmp, 0, 0)), movwf(x), ret()}})},
                    0),
            tmp_access("0: movff x; word2 __tmp_0; movf __tmp_0, 0, 1; movwf x, 1; return 0"));
}

// A block left empty is bypassed; its sets go with it.
TEST_F(DeadCode, EmptiedBlockIsBypassed) {
  ocode_t *l = label();
  // For a void function the lone movlw 4 is dead, which empties the middle block. This test does
  // not use removed(), because the blocks have to be counted before release().
  analyse({{I(ivzk_opWF(INST_MOVF, x, 0, 1)), ocodeBLabel(OC_BNZ, l, 1, kFile)}, {movlw(4)}, {l, ret()}});
  int blocks_before = 0, blocks_after = 0;
  for (block_t *b = blocks; b != nullptr; b = b->next) ++blocks_before;
  type_t *rt = returning(0);
  EXPECT_EQ(opt_dead_code_removal(rt, blocks, defs, uses), 1);
  type_free(rt);
  for (block_t *b = blocks; b != nullptr; b = b->next) ++blocks_after;
  EXPECT_EQ(blocks_after, blocks_before - 1);
  release();
  // The branch stays although the jump and the fall-through now meet at the same label.
  EXPECT_EQ(text(head), "{f; movf x, 1, 1; BNZ->L; L; return 0; }f");
}

TEST_F(DeadCode, DumpMarksEssentialRecords) {
  analyse({{movlw(1), movwf(tmp), movlw(2), ret()}});
  // With a char return the final movlw 2 is essential, so the dump has at least one record to
  // mark.
  type_t *rt = returning(1);
  opt_dead_code_removal(rt, blocks, defs, uses);
  type_free(rt);
  testing::internal::CaptureStdout();
  s_print_defs(blocks);
  const std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 matches only at the very start, so this checks the heading as a prefix.
  EXPECT_EQ(out.rfind("'y' marks essential defs\nblock ", 0), 0u) << out;
  // In the heading a quote follows the y, so "y " can only be found among the lines below it.
  EXPECT_NE(out.find("y "), std::string::npos) << out;
}

// Unlike an overlay variable, whose store is simply dropped, an automatic symbol written at the
// function's end is treated as an internal error and stops the program.
TEST_F(DeadCode, AutomaticSymbolReachingTheEndIsInternal) {
  sym_t *local = sym_create_symbol("local", char_type_of(FAR_RANGE), 0, AUTO);
  sym_declare_symbol(local, 1, 1, kFile);
  analyse({{movlw(1), movwf(local), ret()}});
  type_t *rt = returning(0);
  EXPECT_DEATH(opt_dead_code_removal(rt, blocks, defs, uses), kDeath);
  // The pass ran and died in the death test's child process, so this process still owns the type
  // and has to free it.
  type_free(rt);
}

}  // namespace
