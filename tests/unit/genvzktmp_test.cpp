// Temporaries: areas and their sections, and the saving of live temporaries around calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "gen_util.h"
#include "support/cerror.h"
#include "support/list.h"
#include "target/kqinst.h"
#include "translate/trnvzk.h"

namespace {

using namespace gen_test;

// The main temporaries overlay each other; the non-extended program keeps them in the access bank.
constexpr int kTmpAttr = OVERLAY_ATTR | (vrc_extended_mode ? 0 : ACCESS_ATTR);

class Temporaries : public CodegenTest {
 protected:
  // Sections and declared variables of the object writer's list, in order.
  std::string declared() {
    std::string out;
    for (void *e = list_first(master_symbol_list); e; e = list_next(e)) {
      const sym_t *s = *static_cast<sym_t **>(e);
      if (s->type == SECTION) {
        const section_t *scn = s->data.section.scn;
        out += std::string("section ") + s->name + " type " + std::to_string(scn->type) + " attr " +
               std::to_string(scn->attr) + "\n";
      } else if (s->type == VARIABLE) {
        out += std::string(s->name) + "[" + std::to_string(ll_sizeof_type(s->data.var.type)) + "]\n";
      }
    }
    return out;
  }
  std::string default_sections() {
    return "section .udata_prog.o type 3 attr 0\nsection .idata_prog.o type 2 attr 0\n"
           "section .romdata_prog.o type 4 attr 0\nsection .code_prog.o type 1 attr 0\n";
  }
};

TEST_F(Temporaries, MainAreaIsTheLargestNeedOfAnyStatement) {
  tmp_enter_main();
  EXPECT_EQ(tmp_in_int(), 0);
  sym_t *tmp = tmp_get_sym();
  ASSERT_NE(tmp, nullptr);
  EXPECT_EQ(tmp_alloc(2), 0u);
  EXPECT_EQ(tmp_alloc(1), 2u);
  EXPECT_EQ(tmp_clear(), 3u);
  EXPECT_EQ(tmp_alloc(5), 0u);  // each statement starts again at 0
  EXPECT_EQ(tmp_clear(), 5u);
  EXPECT_EQ(tmp_alloc(4), 0u);
  EXPECT_EQ(tmp_clear(), 5u);
  EXPECT_EQ(tmp_get_sym(), tmp);
  tmp_exit_main();
  EXPECT_EQ(declared(), default_sections() + "section .tmpdata type 3 attr " + std::to_string(kTmpAttr) +
                            "\n__tmp_0[5]\n");
}

TEST_F(Temporaries, NoTemporariesNoSection) {
  tmp_enter_main();
  EXPECT_EQ(tmp_clear(), 0u);
  tmp_enter_int();
  tmp_clear();
  tmp_exit_int("isr_tmp");
  tmp_exit_main();
  EXPECT_EQ(declared(), default_sections());
}

TEST_F(Temporaries, EachInterruptFunctionHasItsOwnArea) {
  tmp_enter_main();
  sym_t *main_tmp = tmp_get_sym();
  tmp_alloc(3);
  tmp_clear();
  sym_t *int_tmp = tmp_enter_int();
  EXPECT_EQ(tmp_in_int(), 1);
  EXPECT_EQ(tmp_get_sym(), int_tmp);
  EXPECT_NE(int_tmp, main_tmp);
  EXPECT_EQ(tmp_alloc(2), 0u);
  EXPECT_EQ(tmp_clear(), 2u);
  tmp_exit_int("isr_tmp");
  EXPECT_EQ(tmp_in_int(), 0);
  EXPECT_EQ(tmp_get_sym(), main_tmp);
  EXPECT_EQ(tmp_alloc(1), 0u);  // the main area kept its own offsets
  tmp_clear();
  tmp_exit_main();
  EXPECT_EQ(declared(), default_sections() + "section isr_tmp type 3 attr " + std::to_string(kTmpAttr & ACCESS_ATTR) + "\n__tmp_1[2]\n" +
                            "section .tmpdata type 3 attr " + std::to_string(kTmpAttr) + "\n__tmp_0[3]\n");
}

// ---- Saving around calls -----------------------------------------------------------------------

class SaveAndRestore : public Temporaries {
 protected:
  sym_t *tmp = nullptr;
  sym_t *x = nullptr;

  void SetUp() override {
    Temporaries::SetUp();
    tmp_enter_main();
    tmp = tmp_get_sym();
    x = variable("x");
  }

  // A statement's list: instruction records, and markers or a literal BC where an element is
  // null.
  ocode_t *statement(const std::vector<std::pair<char, inst_t *>> &items) {
    ocode_t *head = nullptr;
    int line = 1;
    for (const auto &it : items) {
      ocode_t *oc = it.first == '[' ? objPushTemps(line, kFile)
                    : it.first == ']' ? objPopTemps(line, kFile)
                    : it.first == 'b' ? objBCLiteral(3, line, kFile)
                                      : objInst(it.second, line, kFile);
      head = objAppend(head, oc);
      ++line;
    }
    return head;
  }
  std::pair<char, inst_t *> I(inst_t *ins) { return {'i', ins}; }
  std::pair<char, inst_t *> push() { return {'[', nullptr}; }
  std::pair<char, inst_t *> pop() { return {']', nullptr}; }
  std::pair<char, inst_t *> bc() { return {'b', nullptr}; }
  std::vector<std::pair<char, inst_t *>> call(sym_t *f) {
    return {push(), I(ivzk_CALL(f, 0, 0)), I(ivzk_CALL2(f, 0)), pop()};
  }
  // n temporaries of four bytes, each written and read before the next is (a chain), or all
  // written before any is read (values live at once).
  std::vector<std::pair<char, inst_t *>> four_byte_values(int n, bool at_once) {
    std::vector<std::pair<char, inst_t *>> items;
    std::vector<int> at;
    for (int k = 0; k < n; ++k) at.push_back(static_cast<int>(tmp_alloc(4)));
    for (int k = 0; k < n; ++k) {
      for (int i = 0; i < 4; ++i) items.push_back(I(ivzk_MOVWF(tmp, at[k] + i)));
      if (!at_once)
        for (int i = 0; i < 4; ++i) items.push_back(I(ivzk_opWF(INST_ADDWF, tmp, at[k] + i, DEST_W)));
    }
    if (at_once)
      for (int k = 0; k < n; ++k) items.push_back(I(ivzk_opWF(INST_ADDWF, tmp, at[k], DEST_W)));
    items.push_back(I(ivzk_MOVWF(x, 0)));
    return items;
  }
  static std::vector<std::pair<char, inst_t *>> join(std::vector<std::vector<std::pair<char, inst_t *>>> parts) {
    std::vector<std::pair<char, inst_t *>> all;
    for (auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

TEST_F(SaveAndRestore, ResultOfTheFirstCallIsKeptAcrossTheSecond) {
  // x = f() + g(): f's result waits in tmp+0 while g runs.
  sym_t *f = variable("f"), *g = variable("g");
  ocode_t *list = statement(join({call(f), {I(ivzk_MOVWF(tmp, 0))}, call(g),
                                  {I(ivzk_opWF(INST_ADDWF, tmp, 0, DEST_W)), I(ivzk_MOVWF(x, 0))}}));
  ocode_t *head = tmp_save_and_restore(list);
  EXPECT_EQ(listing(head),
            tmp_access("call f, 0\nword2 f\nmovwf __tmp_0, 1\n"
                       "movff __tmp_0\nword2 POSTINC1\n"
                       "call g, 0\nword2 g\n"
                       "movf POSTDEC1, 1, 0\nmovff INDF1\nword2 __tmp_0\n"
                       "addwf __tmp_0, 0, 1\nmovwf x, 1\n"));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->prev, nullptr);
  // The sequences take the markers' lines; the links hold both ways.
  EXPECT_EQ(head->next->next->next->line, 6);
  EXPECT_EQ(ocode_enumerate(head), 12);
  free_list(head);
}

TEST_F(SaveAndRestore, WhatCountsAsLiveAfterTheCall) {
  struct Row {
    const char *what;
    std::vector<std::pair<char, inst_t *>> before, after;
    std::vector<int> saved;
  };
  auto nop_then_stray_word2 = [&] {
    inst_t *w = ivzk_CALL2(tmp, 5);
    w->inline_asm = 1;
    return std::vector<std::pair<char, inst_t *>>{I(ivzk_NOP()), I(w)};
  };
  std::vector<Row> rows;
  rows.push_back({"written before, read after", {I(ivzk_MOVWF(tmp, 0))}, {I(ivzk_opWF(INST_MOVF, tmp, 0, DEST_W))}, {0}});
  rows.push_back({"only written after", {}, {I(ivzk_MOVWF(tmp, 0)), I(ivzk_opWF(INST_MOVF, tmp, 0, DEST_W))}, {}});
  rows.push_back({"ascending saves", {}, {I(ivzk_opWF(INST_MOVF, tmp, 2, DEST_W)), I(ivzk_opWF(INST_MOVF, tmp, 0, DEST_W))}, {0, 2}});
  rows.push_back({"MOVFF reads its source", {}, {I(ivzk_MOVFF(tmp, 3)), I(ivzk_MOVFF2(tmp, 3, x, 0))}, {3}});
  rows.push_back({"MOVFF writes its destination",
                  {},
                  {I(ivzk_MOVFF(x, 0)), I(ivzk_MOVFF2(x, 0, tmp, 3)), I(ivzk_opWF(INST_MOVF, tmp, 3, DEST_W))},
                  {}});
  rows.push_back({"LFSR takes the address", {}, {I(ivzk_LFSR(tmp, 1, 0)), I(ivzk_LFSR2(tmp, 1))}, {1}});
  rows.push_back({"read-modify-write is a use", {}, {I(ivzk_opWF(INST_INCF, tmp, 2, DEST_F))}, {2}});
  rows.push_back({"CLRF and SETF write", {}, {I(ivzk_CLRF(tmp, 2)), I(ivzk_SETF(tmp, 4)), I(ivzk_opWF(INST_INCF, tmp, 2, DEST_F))}, {}});
  rows.push_back({"a stray in-line second word is its own unit", {}, nop_then_stray_word2(), {5}});
  rows.push_back({"other symbols do not count", {}, {I(ivzk_opWF(INST_MOVF, x, 0, DEST_W))}, {}});

  sym_t *f = variable("f");
  for (Row &r : rows) {
    SCOPED_TRACE(r.what);
    ocode_t *list = statement(join({r.before, call(f), r.after}));
    ocode_t *head = tmp_save_and_restore(list);
    std::string save, restore;
    for (int k : r.saved) save += "movff __tmp_0 + " + std::to_string(k) + "\nword2 POSTINC1\n";
    for (auto k = r.saved.rbegin(); k != r.saved.rend(); ++k)
      restore += "movf POSTDEC1, 1, 0\nmovff INDF1\nword2 __tmp_0 + " + std::to_string(*k) + "\n";
    for (std::string *s : {&save, &restore}) {  // offset 0 prints without " + 0"
      size_t at;
      while ((at = s->find("__tmp_0 + 0\n")) != std::string::npos) s->replace(at, 12, "__tmp_0\n");
    }
    const std::string text = listing(head);
    const std::string around = save + "call f, 0\nword2 f\n" + restore;
    EXPECT_NE(text.find(around), std::string::npos) << text;
    free_list(head);
  }
}

TEST_F(SaveAndRestore, NestedCallsPairTheirMarkers) {
  // f(a, g(b)) with a in tmp+0 and b in tmp+1, nested 40 deep around g.
  sym_t *f = variable("f"), *g = variable("g");
  std::vector<std::pair<char, inst_t *>> items = {I(ivzk_MOVWF(tmp, 0)), push(), I(ivzk_MOVWF(tmp, 1))};
  const int depth = 40;
  for (int i = 0; i < depth; ++i) items.push_back(push());
  items.push_back(I(ivzk_CALL(g, 0, 0)));
  items.push_back(I(ivzk_CALL2(g, 0)));
  for (int i = 0; i < depth; ++i) items.push_back(pop());
  items.push_back(I(ivzk_opWF(INST_MOVF, tmp, 1, DEST_W)));
  items.push_back(I(ivzk_CALL(f, 0, 0)));
  items.push_back(I(ivzk_CALL2(f, 0)));
  items.push_back(pop());
  items.push_back(I(ivzk_opWF(INST_MOVF, tmp, 0, DEST_W)));
  ocode_t *head = tmp_save_and_restore(statement(items));
  std::string inner_save, inner_restore;
  for (int i = 0; i < depth; ++i) {
    inner_save += "movff __tmp_0\nword2 POSTINC1\nmovff __tmp_0 + 1\nword2 POSTINC1\n";
    inner_restore += "movf POSTDEC1, 1, 0\nmovff INDF1\nword2 __tmp_0 + 1\nmovf POSTDEC1, 1, 0\nmovff INDF1\nword2 __tmp_0\n";
  }
  EXPECT_EQ(listing(head), tmp_access("movwf __tmp_0, 1\nmovff __tmp_0\nword2 POSTINC1\nmovwf __tmp_0 + 1, 1\n" + inner_save +
                               "call g, 0\nword2 g\n" + inner_restore +
                               "movf __tmp_0 + 1, 0, 1\ncall f, 0\nword2 f\n"
                               "movf POSTDEC1, 1, 0\nmovff INDF1\nword2 __tmp_0\nmovf __tmp_0, 0, 1\n"));
  free_list(head);
}

// A result copied into temporaries between the transfer and the restore marker (an aggregate
// copied out before its call block is dropped) is not restored over; a temporary live from
// before the call still is. The transfer may be a CALL, a CALLW, or the RCALL into the
// trampoline of a call through a pointer; the drop of the block may branch (a stack over
// several banks).
TEST_F(SaveAndRestore, ResultCopiedOutBeforeTheRestoreMarker) {
  sym_t *f = variable("f");
  for (int transfer = 0; transfer < 3; ++transfer)
    for (bool branch : {false, true}) {
      SCOPED_TRACE(transfer);
      SCOPED_TRACE(branch);
      std::vector<std::pair<char, inst_t *>> call;
      if (transfer == 0) call = {I(ivzk_CALL(f, 0, 0)), I(ivzk_CALL2(f, 0))};
      if (transfer == 1) call = {I(ivzk_CALLW())};
      if (transfer == 2) call = {I(ivzk_RCALLliteral(-5))};
      std::vector<std::pair<char, inst_t *>> drop = {I(ivzk_opWF(INST_MOVF, POSTDEC1sym, 0, DEST_F))};
      if (branch) drop.insert(drop.begin(), bc());
      ocode_t *list = statement(join({{I(ivzk_MOVWF(tmp, 0)), push()},
                                      call,
                                      {I(ivzk_MOVFF(POSTINC0sym, 0)), I(ivzk_MOVFF2(POSTINC0sym, 0, tmp, 1))},
                                      drop,
                                      {pop(), I(ivzk_opWF(INST_MOVF, tmp, 1, DEST_W)),
                                       I(ivzk_opWF(INST_ADDWF, tmp, 0, DEST_W))}}));
      ocode_t *head = tmp_save_and_restore(list);
      const std::string text = listing(head);
      SCOPED_TRACE(text);
      EXPECT_NE(text.find("movf POSTDEC1, 1, 0\nmovff INDF1\nword2 __tmp_0\nmovf __tmp_0 + 1"), std::string::npos);
      EXPECT_EQ(text.find("INDF1\nword2 __tmp_0 + 1"), std::string::npos);
      free_list(head);
    }
}

TEST_F(SaveAndRestore, ListsWithoutMarkersStayAsTheyAre) {
  EXPECT_EQ(tmp_save_and_restore(nullptr), nullptr);
  // An interrupt function's calls carry no markers; its temporaries are its own.
  sym_t *own = tmp_enter_int();
  ocode_t *list = statement({I(ivzk_MOVWF(own, 0)), I(ivzk_CALLW()), I(ivzk_opWF(INST_MOVF, own, 0, DEST_W))});
  EXPECT_EQ(tmp_save_and_restore(list), list);
  EXPECT_EQ(listing(list), tmp_access("movwf __tmp_1, 1\ncallw\nmovf __tmp_1, 0, 1\n"));
  free_list(list);
  tmp_exit_int("isr_tmp");
}

TEST_F(SaveAndRestore, OffsetsBeyondTheLiveSetEndTheRun) {
  ocode_t *list = statement({I(ivzk_opWF(INST_MOVF, tmp, 4127, DEST_W))});
  free_list(tmp_save_and_restore(list));  // the last offset tracked
  EXPECT_EXIT(tmp_save_and_restore(statement({I(ivzk_opWF(INST_MOVF, tmp, 4128, DEST_W))})),
              testing::ExitedWithCode(1), "");
}

// ---- Reuse within a statement ------------------------------------------------------------------

TEST_F(SaveAndRestore, SpentTemporariesServeAgainPastAFewValues) {
  struct Row {
    int values;
    bool at_once;
    unsigned area;  // what the statement then takes
  } rows[] = {
      {8, false, 32},    // 32 bytes: laid out as taken
      {9, false, 4},     // a chain: one value's bytes serve them all
      {9, true, 36},     // all live at once
      {1000, false, 4},  // far past what the save-and-restore scan tracks, but one at a time
  };
  for (const Row &r : rows) {
    ocode_t *list = statement(four_byte_values(r.values, r.at_once));
    list = tmp_save_and_restore(tmp_reuse(list, nullptr));
    unsigned highest = 0;
    for (ocode_t *oc = list; oc != nullptr; oc = oc->next)
      if (oc->type == OC_INST && oc->data.inst.ins->operand[0].type == SYMBOL_OP &&
          oc->data.inst.ins->operand[0].data.symbol.sym == tmp)
        highest = std::max(highest, static_cast<unsigned>(oc->data.inst.ins->operand[0].offset) + 1);
    EXPECT_EQ(highest, r.area) << r.values << (r.at_once ? " at once" : " in a chain");
    EXPECT_EQ(tmp_taken(), r.area) << r.values;
    tmp_clear();
    free_list(list);
  }
}

TEST_F(SaveAndRestore, ByteWritesAndBitOperationsNameTheirByte) {
  // CLRF, SETF and the bit operations relocate a file operand by its low byte, as the literal
  // of an address does; they name the byte, so the chain's values still share four bytes.
  std::vector<std::pair<char, inst_t *>> items;
  for (int k = 0; k < 9; ++k) {
    const int at = static_cast<int>(tmp_alloc(4));
    items.push_back(I(ivzk_MOVWF(tmp, at)));
    items.push_back(I(ivzk_CLRF(tmp, at + 1, 0)));
    items.push_back(I(ivzk_SETF(tmp, at + 2, 0)));
    items.push_back(I(ivzk_NEGF(tmp, at + 3)));
    items.push_back(I(ivzk_BSF(tmp, at + 2, 7)));
    items.push_back(I(ivzk_BCF(tmp, at + 1, 0)));
    for (int i = 0; i < 4; ++i) items.push_back(I(ivzk_opWF(INST_ADDWF, tmp, at + i, DEST_W)));
  }
  items.push_back(I(ivzk_MOVWF(x, 0)));
  ocode_t *list = tmp_reuse(statement(items), nullptr);
  EXPECT_EQ(tmp_taken(), 4u) << listing(list);
  free_list(list);
}

TEST_F(SaveAndRestore, TemporariesPastOneBankAreAnError) {
  // 64 values of four bytes fill one bank and compile; one more cannot be placed in a bank.
  for (const int values : {64, 65}) {
    const int before = get_error_count();
    ocode_t *list = tmp_reuse(statement(four_byte_values(values, true)), nullptr);
    EXPECT_EQ(tmp_taken(), 4u * values);
    EXPECT_EQ(get_error_count() - before, values == 65 ? 1 : 0) << values;
    tmp_clear();
    free_list(list);
  }
}

TEST_F(SaveAndRestore, TemporariesLiveAtOnceBeyondTheScanEndTheRun) {
  EXPECT_EXIT(tmp_reuse(statement(four_byte_values(1033, true)), nullptr), testing::ExitedWithCode(1), "");
}

TEST_F(SaveAndRestore, AnAddressTakenKeepsItsPlace) {
  // The first value's address is loaded: its four bytes stay its own, the others share theirs.
  std::vector<std::pair<char, inst_t *>> items = four_byte_values(9, false);
  items.insert(items.begin(), {I(ivzk_LFSR(tmp, 0, 0)), I(ivzk_LFSR2(tmp, 0))});
  ocode_t *list = tmp_reuse(statement(items), nullptr);
  EXPECT_NE(listing(list).find("movwf __tmp_0 + 7,"), std::string::npos) << listing(list);
  EXPECT_EQ(listing(list).find("movwf __tmp_0 + 8,"), std::string::npos) << listing(list);
  free_list(list);
}

TEST_F(SaveAndRestore, ConsistencyFailures) {
  EXPECT_DEATH(tmp_save_and_restore(statement({push(), I(ivzk_CALLW())})), kDeath);
  EXPECT_DEATH(tmp_save_and_restore(statement({I(ivzk_MOVFF(tmp, 0))})), kDeath);
  EXPECT_DEATH(tmp_save_and_restore(statement({I(ivzk_CALL2(x, 0)), I(ivzk_NOP())})), kDeath);
  EXPECT_DEATH(tmp_exit_int(nullptr), kDeath);
  EXPECT_DEATH(tmp_exit_int("isr_tmp"), kDeath);  // no interrupt area open
  tmp_reset();
  EXPECT_DEATH(tmp_exit_main(), kDeath);
}

}  // namespace
