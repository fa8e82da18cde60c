#include "optimize/optdflow.h"

#include <algorithm>
#include <functional>

#include "codegen/genvzktmp.h"
#include "dflow_util.h"

namespace {

using namespace opt_test;

std::string members(const bitset_t *s) {
  std::string out = std::to_string(s->count) + ":";
  for (unsigned i = 0; i < s->count * 32; ++i)
    if (test_bit(s, i)) out += " " + std::to_string(i);
  return out;
}

// A block's or a record's set, shown as the bit set of its members would be.
std::string members(const numset_t *s) {
  std::string out = std::to_string(s->items.empty() ? 0 : s->items.back() / 32 + 1) + ":";
  for (unsigned i : s->items) out += " " + std::to_string(i);
  return out;
}

// The definitions a block kills.
std::string kill_members(const defuse_map_t *defs, const block_t *block) {
  bitset_t *kill = opt_kill_set(defs, block);
  std::string out = members(kill);
  free_bitset(kill);
  return out;
}

bitset_t *set_of(std::initializer_list<unsigned> bits) {
  bitset_t *s = alloc_bitset();
  for (unsigned b : bits) set_bit(s, b);
  return s;
}

// Word count and members after each operation; the word count shows where a set grows or not.
TEST(BitSets, OperationsGrowAndShrinkAsTheyShould) {
  struct Case {
    const char *name;
    std::function<bitset_t *()> make;
    const char *expected;
  };
  const Case cases[] = {
      {"empty", [] { return alloc_bitset(); }, "0:"},
      {"set grows to the word", [] { return set_of({3, 64}); }, "3: 3 64"},
      {"copy of null", [] { return copy_bitset(nullptr); }, "0:"},
      {"copy", [] { bitset_t *a = set_of({1, 40}); bitset_t *c = copy_bitset(a); free_bitset(a); return c; },
       "2: 1 40"},
      {"union grows a", [] { bitset_t *a = set_of({1}), *b = set_of({70}); union_bitsets(a, b); free_bitset(b); return a; },
       "3: 1 70"},
      {"union with null or empty", [] { bitset_t *a = set_of({1}), *b = alloc_bitset(); union_bitsets(a, b); union_bitsets(a, nullptr); free_bitset(b); return a; },
       "1: 1"},
      {"intersect with null empties", [] { bitset_t *a = set_of({1, 33}); intersect_bitsets(a, nullptr); return a; }, "0:"},
      {"intersect with empty empties", [] { bitset_t *a = set_of({1}), *b = alloc_bitset(); intersect_bitsets(a, b); free_bitset(b); return a; },
       "0:"},
      {"empty stays empty", [] { bitset_t *a = alloc_bitset(), *b = set_of({1}); intersect_bitsets(a, b); free_bitset(b); return a; },
       "0:"},
      {"shorter b clears the rest", [] { bitset_t *a = set_of({1, 2, 40, 90}), *b = set_of({2, 5}); intersect_bitsets(a, b); free_bitset(b); return a; },
       "3: 2"},
      {"longer b grows a", [] { bitset_t *a = set_of({2}), *b = set_of({2, 70}); intersect_bitsets(a, b); free_bitset(b); return a; },
       "3: 2"},
      {"difference over common words", [] { bitset_t *a = set_of({1, 2, 40}), *b = set_of({2}); intersect_not_bitsets(a, b); intersect_not_bitsets(a, nullptr); free_bitset(b); return a; },
       "2: 1 40"},
      {"complement within n", [] { bitset_t *a = set_of({1}); complement_bitset(a, 4); return a; }, "1: 0 2 3"},
      {"complement grows to n/32+1", [] { bitset_t *a = alloc_bitset(); complement_bitset(a, 33); return a; },
       "2: 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32"},
      {"complement of a longer set", [] { bitset_t *a = set_of({70}); complement_bitset(a, 2); return a; }, "3: 0 1"},
      {"complement of nothing", [] { bitset_t *a = alloc_bitset(); complement_bitset(a, 0); return a; }, "1:"},
  };
  for (const Case &c : cases) {
    bitset_t *s = c.make();
    EXPECT_EQ(members(s), c.expected) << c.name;
    free_bitset(s);
  }
  complement_bitset(nullptr, 5);  // a null set is left alone
}

TEST(BitSets, PrintPadsToTheWidth) {
  bitset_t *s = set_of({0, 33});
  testing::internal::CaptureStdout();
  print_bitset(s, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string one = "1" + std::string(31, '0');
  EXPECT_EQ(out, one + " " + "0" + one.substr(0, 31) + " " + std::string(32, '0') + " \n");
  free_bitset(s);
}

TEST(SymrefTree, OrdersBySymbolThenOffset) {
  sym_t a{}, b{};
  bitset_t *sets[3] = {alloc_bitset(), alloc_bitset(), alloc_bitset()};
  symref_btree *tree = symref_btree_add(nullptr, &a, 1, sets[0]);
  EXPECT_EQ(symref_btree_add(tree, &a, 0, sets[1]), tree);
  symref_btree_add(tree, &b, 1, sets[2]);
  EXPECT_EQ(symref_btree_find(tree, &a, 1), sets[0]);
  EXPECT_EQ(symref_btree_find(tree, &a, 0), sets[1]);
  EXPECT_EQ(symref_btree_find(tree, &b, 1), sets[2]);
  EXPECT_EQ(symref_btree_find(tree, &b, 0), nullptr);
  EXPECT_EQ(symrefkeycmp(tree, &a, 1), 0);
  EXPECT_LT(symrefkeycmp(tree, &a, 2), 0);
  EXPECT_GT(symrefkeycmp(tree, &a, 0), 0);
  symref_btree_free(tree);
  for (bitset_t *s : sets) free_bitset(s);
}

class DataFlow : public DataFlowTest {
 protected:
  ocode_t *wf(int op, sym_t *s, int d, int off = 0) { return I(ivzk_opWF(op, s, off, d)); }
  ocode_t *bit_test(int kind, ocode_t *target, sym_t *src, int bit) {
    ocode_t *oc = ocodeBLabel(kind, target, 1, kFile);
    auto &t = oc->data.branch.data;
    t.src_type = src != nullptr ? SRC_SYMBOL : SRC_IDX;
    t.src = src;
    if (src == nullptr) t.src_idx = 5;
    t.bit = bit;
    t.access = src == x ? 1 : 0;
    return oc;
  }
};

// One row per instruction shape: what the first record of the case defines and uses.
TEST_F(DataFlow, DefinitionsAndUsesOfEachInstruction) {
  struct Case {
    std::function<std::vector<ocode_t *>()> make;
    const char *defs;
    const char *uses;
  };
  std::vector<Case> cases = {
      {[&] { return std::vector<ocode_t *>{wf(INST_ADDWF, x, 1)}; }, "x Z C DC OV N", "WREG x BSR"},
      {[&] { return std::vector<ocode_t *>{wf(INST_ADDWF, x, 0)}; }, "WREG Z C DC OV N", "WREG x BSR"},
      {[&] { return std::vector<ocode_t *>{wf(INST_SUBWF, POSTINC0sym, 0)}; }, "FSR0L FSR0L+1 WREG Z C DC OV N",
       "WREG FSR0L FSR0L+1 *"},
      {[&] { return std::vector<ocode_t *>{wf(INST_XORWF, x, 1)}; }, "x Z N", "WREG x BSR"},
      {[&] { return std::vector<ocode_t *>{wf(INST_ADDWFC, WREGsym, 0)}; }, "WREG Z C DC OV N", "WREG C"},
      {[&] { return std::vector<ocode_t *>{wf(INST_SUBWFB, x, 1)}; }, "x Z C DC OV N", "x WREG C BSR"},
      {[&] { return std::vector<ocode_t *>{wf(INST_INCF, x, 1)}; }, "x Z C DC OV N", "x BSR"},
      {[&] { return std::vector<ocode_t *>{wf(INST_COMF, WREGsym, 1)}; }, "WREG Z N", "WREG"},
      {[&] { return std::vector<ocode_t *>{wf(INST_RLCF, x, 1)}; }, "C x Z N", "x C BSR"},
      {[&] { return std::vector<ocode_t *>{wf(INST_RRNCF, x, 0)}; }, "WREG Z N", "x BSR"},
      {[&] { return std::vector<ocode_t *>{wf(INST_SWAPF, x, 0)}; }, "WREG", "x BSR"},
      {[&] { return std::vector<ocode_t *>{wf(INST_MOVF, x, 1)}; }, "Z N", "x BSR"},
      {[&] { return std::vector<ocode_t *>{wf(INST_MOVF, POSTINC0sym, 0)}; }, "FSR0L FSR0L+1 WREG Z N",
       "FSR0L FSR0L+1 *"},
      {[&] { return std::vector<ocode_t *>{wf(INST_MOVF, PLUSW0sym, 0)}; }, "WREG Z N", "FSR0L FSR0L+1 WREG *"},
      {[&] { return std::vector<ocode_t *>{wf(INST_MOVF, INDF2sym, 0)}; }, "WREG Z N",
       "FSR1L FSR1L+1 FSR2L FSR2L+1 *"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_MOVWF(POSTINC0sym, 0))}; }, "FSR0L FSR0L+1 *", "FSR0L FSR0L+1 WREG"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_MOVWF(PLUSW1sym, 0))}; }, "*", "FSR1L FSR1L+1 WREG WREG"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_MOVWF(x, 0))}; }, "x", "WREG BSR"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_NEGF(x, 0))}; }, "x Z C DC OV N", "x BSR"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_CLRF(x, 0))}; }, "x Z", "BSR"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_SETF(INDF0sym, 0))}; }, "*", "FSR0L FSR0L+1"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_BCF(STATUSsym, 0, 0))}; }, "C", "Z C DC OV N"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_BSF(x, 0, 3))}; }, "x", "x BSR"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_MOVWF(STATUSsym, 0))}; }, "Z C DC OV N", "WREG"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_ADDLW(1))}; }, "WREG Z C DC OV N", "WREG"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_IORLW(1))}; }, "WREG Z N", "WREG"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_MOVLW(1))}; }, "WREG", ""},
      {[&] { return std::vector<ocode_t *>{I(ivzk_opLW(INST_DAW, 0))}; }, "WREG C", "WREG C DC"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_MULWF(x, 0))}; }, "PRODL PRODL+1", "x WREG BSR"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_MULWF(WREGsym, 0))}; }, "PRODL PRODL+1", "WREG"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_MULLW(3))}; }, "PRODL PRODL+1", "WREG"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_MOVLB(1))}; }, "BSR", ""},
      {[&] { return I2(ivzk_MOVFF(POSTINC0sym, 0), ivzk_MOVFF2(nullptr, 0, y, 0)); }, "y FSR0L FSR0L+1",
       "FSR0L FSR0L+1 *"},
      {[&] { return I2(ivzk_MOVFF(x, 0), ivzk_MOVFF2(nullptr, 0, INDF1sym, 0)); }, "*", "x FSR1L FSR1L+1"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_opLW(INST_POP, 0))}; }, "TOS TOS+1 TOS+2 STKPTR", ""},
      {[&] { return I2(ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0)); }, "call", "call"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_TBLRD())}; }, "TABLAT", "TBLPTRL TBLPTRL+1 TBLPTRL+2"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_TBLRDPOSTINC())}; }, "TBLPTRL TBLPTRL+1 TBLPTRL+2 TABLAT",
       "TBLPTRL TBLPTRL+1 TBLPTRL+2"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_TBLWT())}; }, "", "TABLAT TBLPTRL TBLPTRL+1 TBLPTRL+2"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_TBLWTPREINC())}; }, "TBLPTRL TBLPTRL+1 TBLPTRL+2",
       "TABLAT TBLPTRL TBLPTRL+1 TBLPTRL+2"},
      {[&] { return std::vector<ocode_t *>{nop()}; }, "", ""},
      {[&] { return std::vector<ocode_t *>{I(ivzk_RETURN(0))}; }, "", ""},
      // Branch records: the flag or the bit-test operand.
      {[&] { ocode_t *l = label(); return std::vector<ocode_t *>{ocodeBLabel(OC_BNZ, l, 1, kFile), l}; }, "", "Z"},
      {[&] { ocode_t *l = label(); return std::vector<ocode_t *>{ocodeBLabel(OC_BNC, l, 1, kFile), l}; }, "", "C"},
      {[&] { ocode_t *l = label(); return std::vector<ocode_t *>{ocodeBLabel(OC_BOV, l, 1, kFile), l}; }, "", "OV"},
      {[&] { ocode_t *l = label(); return std::vector<ocode_t *>{ocodeBLabel(OC_BN, l, 1, kFile), l}; }, "", "N"},
      {[&] { ocode_t *l = label(); return std::vector<ocode_t *>{ocodeBLabel(OC_BRANCH, l, 1, kFile), l}; }, "", ""},
      {[&] { ocode_t *l = label(); return std::vector<ocode_t *>{bit_test(OC_BTFBS, l, x, 3), l}; }, "", "x BSR"},
      {[&] { ocode_t *l = label(); return std::vector<ocode_t *>{bit_test(OC_BTFBC, l, STATUSsym, 2), l}; }, "", "Z"},
  };
  // Frame slots and the extended instructions; without them those instructions define and use
  // nothing, LFSR makes no pointer definition, and the carry forms read WREG + 1.
  const std::vector<Case> by_mode = vrc_extended_mode ? std::vector<Case>{
      {[&] { return std::vector<ocode_t *>{I(ivzk_opWF_idx(INST_MOVF, 3, 1))}; }, "* Z N", "FSR2L FSR2L+1 *"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_opWF_idx(INST_DECF, 3, 0))}; }, "WREG Z C DC OV N",
       "FSR2L FSR2L+1 *"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_MOVWF_idx(4))}; }, "*", "FSR2L FSR2L+1 * WREG"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_BTG_idx(2, 1))}; }, "*", "FSR2L FSR2L+1 *"},
      {[&] { return I2(ivzk_MOVSF(2), ivzk_MOVSF2(2, y, 1)); }, "y+1", "FSR1L FSR1L+1 FSR2L FSR2L+1 *"},
      {[&] { return I2(ivzk_MOVSS(2), ivzk_MOVSS2(2, 3)); }, "*", "FSR1L FSR1L+1 FSR2L FSR2L+1 *"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_ADDFSR(1, 2))}; }, "FSR1L FSR1L+1 *", "FSR1L FSR1L+1"},
      {[&] { return I2(ivzk_LFSR(x, 0, 0), ivzk_LFSR2(x, 0)); }, "FSR0L FSR0L+1 *", ""},
      {[&] { return std::vector<ocode_t *>{I(ivzk_PUSHL(3))}; }, "FSR2L FSR2L+1 *", "FSR2L FSR2L+1"},
      {[&] { return std::vector<ocode_t *>{I(ivzk_CALLW())}; }, "call", "WREG call"},
      {[&] { ocode_t *l = label(); return std::vector<ocode_t *>{bit_test(OC_BTFBC, l, nullptr, 2), l}; }, "",
       "FSR2L FSR2L+1 *"},
      {[&] { return std::vector<ocode_t *>{wf(INST_ADDWFC, WREGsym, 0, 1)}; }, "WREG Z C DC OV N", "WREG C"},
  } : std::vector<Case>{
      {[&] { return I2(ivzk_MOVSF(2), ivzk_MOVSF2(2, y, 1)); }, "", ""},
      {[&] { return I2(ivzk_MOVSS(2), ivzk_MOVSS2(2, 3)); }, "", ""},
      {[&] { return std::vector<ocode_t *>{I(ivzk_ADDFSR(1, 2))}; }, "", ""},
      {[&] { return std::vector<ocode_t *>{I(ivzk_SUBFSR(2, 2))}; }, "", ""},
      {[&] { return std::vector<ocode_t *>{I(ivzk_ADDULNK(2))}; }, "", ""},
      {[&] { return std::vector<ocode_t *>{I(ivzk_SUBULNK(2))}; }, "", ""},
      {[&] { return I2(ivzk_LFSR(x, 0, 0), ivzk_LFSR2(x, 0)); }, "FSR0L FSR0L+1", ""},
      {[&] { return I2(ivzk_LFSR(x, 0, 2), ivzk_LFSR2(x, 0)); }, "FSR2L FSR2L+1", ""},
      {[&] { return std::vector<ocode_t *>{I(ivzk_PUSHL(3))}; }, "", ""},
      {[&] { return std::vector<ocode_t *>{I(ivzk_CALLW())}; }, "", ""},
      {[&] { return std::vector<ocode_t *>{wf(INST_ADDWFC, WREGsym, 0, 1)}; }, "WREG Z C DC OV N", "WREG+1 WREG C"},
      {[&] { return std::vector<ocode_t *>{wf(INST_SUBFWB, WREGsym, 1, 1)}; }, "WREG+1 Z C DC OV N", "WREG+1 WREG C"},
      {[&] { return std::vector<ocode_t *>{wf(INST_SUBWFB, WREGsym, 1)}; }, "WREG Z C DC OV N", "WREG C"},
      // A bit test names its symbol whatever the record's operand kind says.
      {[&] { ocode_t *l = label(); ocode_t *b = bit_test(OC_BTFBS, l, x, 3); b->data.branch.data.src_type = SRC_IDX;
             return std::vector<ocode_t *>{b, l}; }, "", "x BSR"},
  };
  cases.insert(cases.end(), by_mode.begin(), by_mode.end());
  int row = 0;
  for (const Case &c : cases) {
    std::vector<ocode_t *> records = c.make();
    analyse({records, {nop()}});
    EXPECT_EQ(refs_of(defs, records[0]), c.defs) << "row " << row << ": " << text(records[0]);
    EXPECT_EQ(refs_of(uses, records[0]), c.uses) << "row " << row << ": " << text(records[0]);
    if (records.size() > 1 && records[0]->type == OC_INST) {  // a label after a branch is gone
      EXPECT_EQ(refs_of(defs, records[1]) + refs_of(uses, records[1]), "") << "second word, row " << row;
    }
    ++row;
  }
}

TEST_F(DataFlow, ShapesTheTablesDoNotAllowAreInternal) {
  std::vector<std::function<std::vector<ocode_t *>()>> cases = {
      [&] { return std::vector<ocode_t *>{I(ivzk_BSF(STATUSsym, 0, 5))}; },
      // A pointer number beyond FSR2.
      [&] { return vrc_extended_mode ? std::vector<ocode_t *>{I(ivzk_ADDFSR(3, 1))} : I2(ivzk_LFSR(x, 0, 3), ivzk_LFSR2(x, 0)); },
      [&] { return std::vector<ocode_t *>{I(ivzk_opWF(INST_MOVF, POSTINC0sym, 1, 0))}; },
      [&] { return std::vector<ocode_t *>{I(ivzk_MOVWF(STATUSsym, 1))}; },
      [&] { return std::vector<ocode_t *>{I(ivzk_opLW(INST_CLRWDT, 0))}; },
      [&] {  // a literal file operand with the bank selected
        inst_t *ins = ivzk_MOVWF(x, 0);
        ins->operand[0] = inst_operand_t{};
        ins->operand[0].type = LITERAL_OP;
        ins->operand[0].data.literal = 3;
        ins->operand[1].data.literal = 1;
        return std::vector<ocode_t *>{I(ins)};
      },
  };
  // Without frame slots a literal file operand is never an indexed one.
  if (!vrc_extended_mode)
    cases.push_back([&] {
      inst_t *ins = ivzk_CLRF(x, 0);
      ins->operand[0] = inst_operand_t{};
      ins->operand[0].type = LITERAL_OP;
      ins->operand[0].data.literal = 3;
      ins->operand[1].data.literal = 0;
      return std::vector<ocode_t *>{I(ins)};
    });
  for (const auto &make : cases) {
    std::vector<ocode_t *> records = make();
    ocode_t *head = link(fn(f, {records}));
    EXPECT_DEATH(
        {
          block_t *b = opt_calculate_basic_blocks(head, &counter);
          free_bitset_map(opt_build_defs(b));
          free_bitset_map(opt_build_uses(b));
        },
        kDeath)
        << text(records[0]);
  }
}

TEST_F(DataFlow, EmptyFunctionHasNoDefinitionsAndEmptyChains) {
  ocode_t *movf = wf(INST_MOVF, x, 0);
  analyse({{movf}});
  EXPECT_EQ(defs->count, 3u);  // WREG Z N of the MOVF itself
  EXPECT_EQ(chains_of(movf), "x: | BSR:");
  release();
  ocode_t *ret = I(ivzk_RETURN(0));
  analyse({{ret}});
  EXPECT_EQ(defs->count, 0u);
  EXPECT_EQ(kill_members(defs, blocks->next), "0:");
}

// Chains: a use links to the definitions of its location that reach it.
TEST_F(DataFlow, ChainsLinkUsesToReachingDefinitions) {
  ocode_t *m1 = I(ivzk_MOVLW(1)), *w1 = I(ivzk_MOVWF(x, 0)), *m2 = I(ivzk_MOVLW(2)), *w2 = I(ivzk_MOVWF(x, 0));
  ocode_t *rd = wf(INST_MOVF, x, 0), *mf = wf(INST_MOVF, x, 1), *bz_use = I(ivzk_MOVWF(y, 0));
  analyse({{m1, w1, m2, w2, rd, mf, bz_use}});
  EXPECT_EQ(chains_of(w1), "WREG: movlw 1 | BSR:");
  EXPECT_EQ(chains_of(rd), "x: movwf x, 1 | BSR:");
  EXPECT_EQ(refs_of(defs, mf), "Z N");  // MOVF f,F leaves f to its earlier writer
  EXPECT_EQ(chains_of(bz_use), "WREG: movf x, 0, 1 | BSR:");
  // The second store killed the first: the reaching set at the read holds only the second.
  const std::string chain = chains_of(rd);
  EXPECT_EQ(chain.find("movwf x, 1 movwf"), std::string::npos);
}

// The logic instructions define Z and N only: a carry made before them reaches a branch on C.
TEST_F(DataFlow, CarryPassesALogicInstruction) {
  ocode_t *l = label();
  ocode_t *add = I(ivzk_ADDLW(1)), *bc = ocodeBLabel(OC_BC, l, 1, kFile);
  analyse({{add, wf(INST_XORWF, x, 1), bc}, {l, I(ivzk_RETURN(0))}});
  EXPECT_EQ(chains_of(bc), "C: addlw 1");
}

TEST_F(DataFlow, LoopHeadSeesTheDefinitionBeforeAndInTheLoop) {
  ocode_t *before = I(ivzk_CLRF(x, 0));
  ocode_t *head = label();
  ocode_t *use = wf(INST_MOVF, x, 0);
  ocode_t *body = wf(INST_INCF, x, 1);
  analyse({{before, head, use, body, ocodeBLabel(OC_BNZ, head, 1, kFile)}, {I(ivzk_RETURN(0))}});
  EXPECT_EQ(chains_of(use), "x: incf x, 1, 1 clrf x, 1 | BSR:");
  EXPECT_EQ(chains_of(body), "x: incf x, 1, 1 clrf x, 1 | BSR:");
}

// Uses of one location between two definitions share one chain; a definition in the block, or
// the next block, starts a new one.
TEST_F(DataFlow, UsesBetweenTwoDefinitionsShareTheirChain) {
  ocode_t *l = label();
  ocode_t *clear = I(ivzk_CLRF(x, 0)), *u1 = wf(INST_MOVF, x, 0), *u2 = wf(INST_ADDWF, x, 0);
  ocode_t *step = wf(INST_INCF, x, 1), *u3 = wf(INST_MOVF, x, 0);
  ocode_t *u4 = wf(INST_MOVF, x, 0), *u5 = wf(INST_SUBWF, x, 0), *again = wf(INST_DECF, x, 1);
  analyse({{clear, u1, u2, step, u3},
           {l, u4, u5, again, ocodeBLabel(OC_BNZ, l, 1, kFile)},
           {I(ivzk_RETURN(0))}});
  auto chain_of_x = [&](const ocode_t *oc) -> const defuse_chain_t * {
    for (const defuse_ref_t *use = oc->uses; use != nullptr; use = use->next_use)
      if (use->kind == SYMBOL_REF && use->sym == x) return opt_use_chain(defs, use);
    return nullptr;
  };
  EXPECT_EQ(chains_of(u1), "x: clrf x, 1 | BSR:");
  EXPECT_EQ(chains_of(u2), "WREG: movf x, 0, 1 | x: clrf x, 1 | BSR:");
  EXPECT_EQ(chain_of_x(u1), chain_of_x(u2));
  EXPECT_EQ(chains_of(step), "x: clrf x, 1 | BSR:");
  EXPECT_EQ(chains_of(u3), "x: incf x, 1, 1 | BSR:");
  EXPECT_EQ(chains_of(u4), "x: decf x, 1, 1 incf x, 1, 1 | BSR:");
  EXPECT_EQ(chain_of_x(u4), chain_of_x(u5));
  EXPECT_EQ(chains_of(again), "x: decf x, 1, 1 incf x, 1, 1 | BSR:");
  EXPECT_NE(chain_of_x(u3), chain_of_x(u4));
}

// The blocks run against their list order, so a definition reaches the use only by way of two
// blocks placed after it; the loop keeps the first block's store of x alive to its end.
TEST_F(DataFlow, DefinitionsTravelAgainstTheBlockOrder) {
  ocode_t *l1 = label(), *l2 = label(), *l3 = label();
  ocode_t *clear = I(ivzk_CLRF(x, 0)), *use_y = wf(INST_MOVF, y, 0), *use_x = wf(INST_MOVF, x, 0);
  ocode_t *store_y = I(ivzk_MOVWF(y, 0)), *step = wf(INST_INCF, x, 1);
  analyse({{clear, ocodeBLabel(OC_BRANCH, l3, 1, kFile)},
           {l1, use_y, use_x, ocodeBLabel(OC_BNZ, l2, 1, kFile)},
           {I(ivzk_RETURN(0))},
           {l2, step, ocodeBLabel(OC_BRANCH, l1, 1, kFile)},
           {l3, store_y, ocodeBLabel(OC_BRANCH, l2, 1, kFile)}});
  EXPECT_EQ(chains_of(use_y), "y: movwf y, 1 | BSR:");
  EXPECT_EQ(chains_of(use_x), "x: incf x, 1, 1 | BSR:");
  EXPECT_EQ(chains_of(step), "x: incf x, 1, 1 clrf x, 1 | BSR:");
}

// A table's arrays come back for the next one; nothing of the larger analysis shows in the
// smaller one that follows it.
TEST_F(DataFlow, TablesAfterALargerOneStartClean) {
  std::vector<ocode_t *> big;
  for (int i = 0; i < 200; ++i) {
    big.push_back(I(ivzk_MOVLW(i)));
    big.push_back(I(ivzk_MOVWF(i % 2 ? x : INDF0sym, 0)));
  }
  big.push_back(wf(INST_MOVF, INDF0sym, 0));
  analyse({big});
  EXPECT_GT(chains_of(big.back()).size(), 100u * std::string(" movwf INDF0, 0").size());
  ocode_t *store = I(ivzk_MOVWF(x, 0)), *read = wf(INST_MOVF, INDF0sym, 0);
  analyse({{store, read}});
  EXPECT_EQ(chains_of(read), "FSR0L: | FSR0L+1: | *: movwf x, 1");
  EXPECT_EQ(members(read->reaching), "1: 0");
}

TEST_F(DataFlow, PointerUsesSkipImmutableLocationsAndCallsSeeEverything) {
  sym_t *tmp = tmp_get_sym();
  ASSERT_NE(tmp, nullptr);
  ocode_t *a = I(ivzk_MOVWF(x, 0)), *b = I(ivzk_MOVWF(tmp, 0)), *c = I(ivzk_MOVWF(PRODLsym, 0));
  std::vector<ocode_t *> read_tmp = I2(ivzk_MOVFF(tmp, 0), ivzk_MOVFF2(nullptr, 0, y, 1));  // no address taken
  std::vector<ocode_t *> p = I2(ivzk_LFSR(y, 0, 0), ivzk_LFSR2(y, 0));
  ocode_t *rd = wf(INST_MOVF, INDF0sym, 0);
  std::vector<ocode_t *> call = I2(ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0));
  analyse({{a, b, c}, read_tmp, p, {rd}, call});
  // The pointer use: x's store and (where LFSR makes one) the LFSR's pointer definition, not the
  // temporary, PROD or FSR0.
  const std::string lfsr_pointer = vrc_extended_mode ? "lfsr 0, y " : "";
  EXPECT_EQ(chains_of(rd), "FSR0L: lfsr 0, y | FSR0L+1: lfsr 0, y | *: " + lfsr_pointer + "movff " +
                               std::string(tmp->name) + " movwf x, 1");
  EXPECT_EQ(chains_of(call[0]),
            tmp_access("call: movf INDF0, 0, 0 movf INDF0, 0, 0 movf INDF0, 0, 0 lfsr 0, y lfsr 0, y " + lfsr_pointer +
                       "movff " + std::string(tmp->name) + " movwf PRODL, 0 movwf " + std::string(tmp->name) +
                       ", 1 movwf x, 1"));
}

// Where a function loads the address of a temporary, pointer uses reach the temporaries too.
TEST_F(DataFlow, TemporaryWhoseAddressIsTakenIsPointerReachable) {
  sym_t *tmp = tmp_get_sym();
  ocode_t *b = I(ivzk_MOVWF(tmp, 1));
  std::vector<ocode_t *> p = I2(ivzk_LFSR(tmp, 1, 0), ivzk_LFSR2(tmp, 1));
  ocode_t *rd = wf(INST_MOVF, INDF0sym, 0);
  analyse({{b}, p, {rd}});
  const std::string lfsr_pointer = vrc_extended_mode ? "lfsr 0, " + std::string(tmp->name) + " + 1 " : "";
  EXPECT_EQ(chains_of(rd), tmp_access("FSR0L: lfsr 0, " + std::string(tmp->name) + " + 1 | FSR0L+1: lfsr 0, " +
                                          tmp->name + " + 1 | *: " + lfsr_pointer + "movwf " + tmp->name +
                                          " + 1, 1"));
}

// A location's set ends at its last member, whatever the table's size: a kill set made of it
// alone has its word count. The arrays a larger table leaves hold nothing of it.
TEST_F(DataFlow, LocationSetsEndAtTheirLastMember) {
  auto loads = [this](std::vector<ocode_t *> v) {
    for (int i = 0; i < 40; ++i) v.push_back(I(ivzk_MOVLW(i)));
    return v;
  };
  ocode_t *l = label(), *l2 = label();
  // 0 x, 1..40 WREG, 41 x, 42..81 WREG.
  auto to = [](ocode_t *target) { return ocodeBLabel(OC_BRANCH, target, 1, kFile); };
  ocode_t *store = I(ivzk_MOVWF(x, 0));
  analyse({loads({I(ivzk_MOVWF(x, 0))}), {to(l), l, store, to(l2)}, loads({l2}), {I(ivzk_RETURN(0))}});
  block_t *defines_x = blocks->next->next;
  ASSERT_EQ(defines_x->bblock, store);
  EXPECT_EQ(defs->count, 82u);
  EXPECT_EQ(kill_members(defs, defines_x), "2: 0 41");
  ocode_t *l3 = label();
  analyse({{to(l3), l3, I(ivzk_MOVWF(x, 0)), I(ivzk_RETURN(0))}});
  EXPECT_EQ(kill_members(defs, blocks->next->next), "1: 0");
}

// A block's sets hold what reaches it, however many definitions the function has.
TEST_F(DataFlow, BlockSetsHoldOnlyWhatReachesThem) {
  std::vector<std::vector<ocode_t *>> body;
  ocode_t *at = label();
  for (int k = 0; k < 100; ++k) {
    ocode_t *next = label();
    body.push_back({at, I(ivzk_MOVLW(k)), I(ivzk_MOVWF(x, 0)), ocodeBLabel(OC_BRANCH, next, 1, kFile)});
    at = next;
  }
  body.push_back({at, I(ivzk_RETURN(0))});
  analyse(body);
  block_t *last = blocks;
  while (last->next->next != nullptr) last = last->next;
  EXPECT_EQ(members(last->in), "7: 198 199");
  EXPECT_EQ(last->in->wide_words(), 0u);
  EXPECT_EQ(members(last->prev->gen), "7: 198 199");
}

// Pointer definitions, never killed: a block reached by all that came before counts them as full
// words, a record's set is its block's and the block's own before it, and a walk that skips what
// it is done with meets each once.
TEST_F(DataFlow, PointerDefinitionsAsFullWordsAndRanges) {
  ocode_t *l_else = label(), *l_join = label();
  auto stores = [&](int n) {
    std::vector<ocode_t *> v;
    for (int i = 0; i < n; ++i) v.push_back(I(ivzk_MOVWF(INDF0sym, 0)));
    return v;
  };
  std::vector<ocode_t *> head = stores(40), then_part = stores(3), else_part = stores(2);
  head.push_back(ocodeBLabel(OC_BNZ, l_else, 1, kFile));
  then_part.push_back(ocodeBLabel(OC_BRANCH, l_join, 1, kFile));
  else_part.insert(else_part.begin(), l_else);
  ocode_t *before = I(ivzk_MOVWF(INDF0sym, 0)), *read = wf(INST_MOVF, INDF0sym, 0);
  analyse({head, then_part, else_part, {l_join, before, read, I(ivzk_RETURN(0))}});
  // By order: 0-39 the head's, 40-42 the then part's, 43-44 the else part's, 45 the join's.
  const numset_t *join_in = read->reaching->base;
  ASSERT_NE(join_in, nullptr);
  EXPECT_EQ(join_in->wide_at, 1u);
  EXPECT_EQ(join_in->wide_bits, std::vector<uint32_t>{0x1FFFu});
  EXPECT_EQ(read->reaching->wide_words(), 2u);
  EXPECT_EQ(read->reaching->wide_word(0), ~0u);
  EXPECT_EQ(read->reaching->wide_word(1), 0x3FFFu);
  EXPECT_EQ(read->reaching->wide_word(2), 0u);

  const defuse_ref_t *pointer_use = nullptr;
  for (const defuse_ref_t *use = read->uses; use != nullptr; use = use->next_use)
    if (use->kind == POINTER_REF) pointer_use = use;
  ASSERT_NE(pointer_use, nullptr);
  wide_done_t done(defs->count);
  done.set(10);
  std::vector<unsigned> met;
  auto walk = [&] {
    met.clear();
    opt_for_each_reaching_def(defs, pointer_use, nullptr, &done, [&](const defuse_ref_t *d) {
      met.push_back(d->number);
      if (d->loc < 0) done.set(defs->wide_order[d->number]);
    });
  };
  walk();
  unsigned wide_met = 0;
  for (unsigned n : met) wide_met += defs->ref[n]->loc < 0;
  EXPECT_EQ(wide_met, 45u);  // all 46 but the one done before
  EXPECT_TRUE(std::is_sorted(met.rbegin(), met.rend()));
  walk();
  for (unsigned n : met) EXPECT_GE(defs->ref[n]->loc, 0);
  EXPECT_EQ(done.last_not_done(45), -1);
}

// Cases that end in a chain of jumps, each jump joined by one more case: the jumps hold no
// sets, the block after them sees every case's store, and a jump to itself keeps its sets.
TEST_F(DataFlow, JumpChainsPassOnWhatReachesThem) {
  constexpr int kCases = 40;
  std::vector<ocode_t *> jumps;
  for (int k = 0; k <= kCases; ++k) jumps.push_back(label());
  std::vector<std::vector<ocode_t *>> body;
  for (int k = 0; k < kCases; ++k)
    body.push_back({I(ivzk_MOVLW(k)), I(ivzk_MOVWF(x, 0)), ocodeBLabel(OC_BRANCH, jumps[k], 1, kFile)});
  for (int k = 0; k < kCases; ++k) body.push_back({jumps[k], ocodeBLabel(OC_BRANCH, jumps[k + 1], 1, kFile)});
  ocode_t *self = label(), *use = wf(INST_MOVF, x, 0);
  body.push_back({jumps[kCases], use, ocodeBLabel(OC_BZ, self, 1, kFile)});
  body.push_back({self, ocodeBLabel(OC_BRANCH, self, 1, kFile)});
  analyse(body);
  std::string stores;
  for (int k = 0; k < kCases; ++k) stores += " movwf x, 1";
  EXPECT_EQ(chains_of(use), "x:" + stores + " | BSR:");
  block_t *after = blocks;
  while (after->eblock->type != OC_BZ) after = after->next;
  EXPECT_EQ(after->in->items.size(), 2u * kCases);  // WREG and x of each case
  EXPECT_EQ(members(after->prev->in), "0:");
  EXPECT_EQ(after->next->in->items.size(), kCases + 3u);  // the stores of x, the use's WREG, Z and N
}

TEST_F(DataFlow, BlockSetsAndReachingSets) {
  ocode_t *l = label();
  ocode_t *a = I(ivzk_MOVLW(1)), *b = I(ivzk_MOVWF(x, 0)), *c = I(ivzk_MOVLW(2));
  analyse({{a, b, ocodeBLabel(OC_BRANCH, l, 1, kFile)}, {c}, {l, I(ivzk_RETURN(0))}});
  // Definitions: 0 WREG (a), 1 x (b), 2 WREG (c); the second block is unreachable.
  block_t *first = blocks->next, *dead = first->next, *last = dead->next;
  EXPECT_EQ(members(first->gen), "1: 0 1");
  EXPECT_EQ(kill_members(defs, first), "1: 0 1 2");
  EXPECT_EQ(members(dead->in), "0:");
  EXPECT_EQ(members(dead->out), "1: 2");
  EXPECT_EQ(kill_members(defs, dead), "1: 0 2");  // WREG only: not the kill set of the first block
  EXPECT_EQ(members(last->in), "1: 0 1 2");  // the unreachable block falls through to it
  bitset_t *at_b = opt_reaching_set(defs, first, b);
  EXPECT_EQ(members(at_b), "1: 0");
  free_bitset(at_b);
  EXPECT_EQ(b->reaching, nullptr);  // kept only where a pointer or call use needs it
  EXPECT_EQ(a->reaching, nullptr);
}

}  // namespace

namespace {

// Whether walking back from each use finds what its chain or reaching set links it to, and from
// the last block's start what its in set holds: with a fresh finder for each use, and with one
// finder for all uses in either order, whose walks may leave out what its earlier ones found.
std::string finder_disagreement(block_t *blocks, const defuse_map_t *defs, const defuse_map_t *uses) {
  auto numbers = [](const std::vector<const defuse_ref_t *> &found) {
    std::vector<unsigned> n;
    for (const defuse_ref_t *d : found) n.push_back(d->number);
    std::sort(n.begin(), n.end());
    n.erase(std::unique(n.begin(), n.end()), n.end());
    return n;
  };
  auto linked = [&](const defuse_ref_t *use) {
    std::vector<const defuse_ref_t *> chain;
    opt_for_each_reaching_def(defs, use, nullptr, nullptr, [&](const defuse_ref_t *d) { chain.push_back(d); });
    return numbers(chain);
  };
  for (unsigned i = 0; i < uses->count; ++i) {
    std::vector<const defuse_ref_t *> found;
    reach_finder_t *finder = opt_new_reach_finder(blocks, defs);
    opt_find_reaching(finder, uses->ref[i], found);
    opt_free_reach_finder(finder);
    if (numbers(found) != linked(uses->ref[i])) return "use " + std::to_string(i);
  }
  for (bool backward : {false, true}) {
    reach_finder_t *finder = opt_new_reach_finder(blocks, defs);
    std::vector<char> before(defs->count, 0);
    for (unsigned k = 0; k < uses->count; ++k) {
      const defuse_ref_t *use = uses->ref[backward ? uses->count - 1 - k : k];
      std::vector<const defuse_ref_t *> found;
      opt_find_reaching(finder, use, found);
      const std::vector<unsigned> now = numbers(found), want = linked(use);
      for (unsigned n : want)
        if (!before[n] && !std::binary_search(now.begin(), now.end(), n)) return "one finder, use " + std::to_string(use->number);
      for (unsigned n : now) {
        if (!std::binary_search(want.begin(), want.end(), n)) return "one finder, use " + std::to_string(use->number);
        before[n] = 1;
      }
    }
    opt_free_reach_finder(finder);
  }
  block_t *last = blocks;
  while (last->next != nullptr) last = last->next;
  std::vector<const defuse_ref_t *> in, found;
  for (unsigned n : last->in->items) in.push_back(defs->ref[n]);
  for (size_t w = 0; w < last->in->wide_words(); ++w)
    for (unsigned k = 0; k < 32; ++k)
      if ((last->in->wide_word(w) >> k) & 1u) in.push_back(defs->ref[defs->wide_defs[w * 32 + k]]);
  reach_finder_t *finder = opt_new_reach_finder(blocks, defs);
  opt_find_reaching_start(finder, last, [](const defuse_ref_t *) { return true; }, found);
  opt_free_reach_finder(finder);
  return numbers(found) == numbers(in) ? "" : "the last block's start";
}

}  // namespace

// Walking back from the uses finds what the forward sets link them to, across loops, blocks
// against the list order, jump chains, pointer and call uses and pointer definitions.
TEST_F(DataFlow, WalksBackFindWhatReachesForward) {
  auto loop = [&]() -> std::vector<std::vector<ocode_t *>> {
    ocode_t *head = label();
    return {{I(ivzk_CLRF(x, 0)), head, wf(INST_MOVF, x, 0), wf(INST_INCF, x, 1), wf(INST_MOVF, INDF0sym, 0),
             ocodeBLabel(OC_BNZ, head, 1, kFile)},
            {I(ivzk_MOVWF(y, 0)), I(ivzk_RETURN(0))}};
  };
  auto against_order = [&]() -> std::vector<std::vector<ocode_t *>> {
    ocode_t *l1 = label(), *l2 = label(), *l3 = label();
    return {{I(ivzk_CLRF(x, 0)), ocodeBLabel(OC_BRANCH, l3, 1, kFile)},
            {l1, wf(INST_MOVF, y, 0), wf(INST_MOVF, x, 0), ocodeBLabel(OC_BNZ, l2, 1, kFile)},
            {I(ivzk_RETURN(0))},
            {l2, wf(INST_INCF, x, 1), ocodeBLabel(OC_BRANCH, l1, 1, kFile)},
            {l3, I(ivzk_MOVWF(y, 0)), ocodeBLabel(OC_BRANCH, l2, 1, kFile)}};
  };
  auto jump_chain = [&]() -> std::vector<std::vector<ocode_t *>> {
    constexpr int kCases = 6;
    std::vector<ocode_t *> jumps;
    for (int k = 0; k <= kCases; ++k) jumps.push_back(label());
    std::vector<std::vector<ocode_t *>> body;
    for (int k = 0; k < kCases; ++k)
      body.push_back({I(ivzk_MOVLW(k)), I(ivzk_MOVWF(k % 2 ? x : INDF0sym, 0)), ocodeBLabel(OC_BRANCH, jumps[k], 1, kFile)});
    for (int k = 0; k < kCases; ++k) body.push_back({jumps[k], ocodeBLabel(OC_BRANCH, jumps[k + 1], 1, kFile)});
    ocode_t *self = label();
    body.push_back({jumps[kCases], wf(INST_MOVF, INDF0sym, 0), ocodeBLabel(OC_BZ, self, 1, kFile)});
    body.push_back({self, I(ivzk_MOVWF(PRODLsym, 0)), ocodeBLabel(OC_BRANCH, self, 1, kFile)});
    return body;
  };
  auto pointers_and_calls = [&]() -> std::vector<std::vector<ocode_t *>> {
    sym_t *tmp = tmp_get_sym();
    ocode_t *skip = label();
    std::vector<ocode_t *> first = {I(ivzk_MOVWF(x, 0)), I(ivzk_MOVWF(tmp, 0)), I(ivzk_MOVWF(PRODLsym, 0)),
                                    I(ivzk_MOVWF(POSTINC0sym, 0)), wf(INST_MOVF, INDF0sym, 0)};
    for (ocode_t *oc : I2(ivzk_LFSR(y, 0, 0), ivzk_LFSR2(y, 0))) first.push_back(oc);
    first.push_back(ocodeBLabel(OC_BZ, skip, 1, kFile));
    std::vector<ocode_t *> call = I2(ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0));
    call.push_back(I(ivzk_MOVWF(INDF0sym, 0)));
    std::vector<ocode_t *> last = {skip, wf(INST_MOVF, INDF0sym, 0)};
    for (ocode_t *oc : I2(ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0))) last.push_back(oc);
    last.push_back(I(ivzk_RETURN(0)));
    return {first, call, last};
  };
  const std::pair<const char *, std::function<std::vector<std::vector<ocode_t *>>()>> cases[] = {
      {"loop", loop}, {"against the block order", against_order}, {"jump chain", jump_chain},
      {"pointers and calls", pointers_and_calls}};
  for (const auto &c : cases) {
    analyse(c.second());
    EXPECT_EQ(finder_disagreement(blocks, defs, uses), "") << c.first;
  }
}

// The walk from a block's start that leaves locations out keeps its walks apart: a use walked
// after it still finds what reaches it through the blocks that walk passed.
TEST_F(DataFlow, WalkThatLeavesLocationsOutHidesNothing) {
  ocode_t *l = label(), *use = wf(INST_MOVF, x, 0);
  analyse({{I(ivzk_CLRF(x, 0)), ocodeBLabel(OC_BZ, l, 1, kFile)}, {I(ivzk_MOVWF(y, 0))}, {l, use}});
  reach_finder_t *finder = opt_new_reach_finder(blocks, defs);
  std::vector<const defuse_ref_t *> found;
  block_t *at = blocks;
  while (at != nullptr && at->eblock != use) at = at->next;
  ASSERT_NE(at, nullptr);
  opt_find_reaching_start(finder, at, [](const defuse_ref_t *) { return false; }, found);
  EXPECT_TRUE(found.empty());
  for (const defuse_ref_t *u = use->uses; u != nullptr; u = u->next_use)
    if (u->kind == SYMBOL_REF && u->sym == x) opt_find_reaching(finder, u, found);
  opt_free_reach_finder(finder);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(std::string(inst_print(found[0]->record->data.inst.ins)), "clrf x, 1");
}
