/*
 * Checks the doubly linked code records of the compiler's back end, from building single records
 * to joining, numbering, reordering, classifying and printing whole lists. Tests build records
 * with the constructors, link them with objAppend and then inspect fields, links, captured
 * standard output or process death. The later part feeds linked inline-assembly items to
 * objInlineAssembly and checks the records and error messages that come back. Some behaviour is
 * process-wide, such as remembered list ends, the count of untagged records, the error count and
 * the chosen processor, so tests switch it back, restore it or compare against a starting value.
 * Expectations that depend on the instruction set branch on vrc_extended_mode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "codegen/olayer.h"
#include "frontend/asm.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "object/coffutil.h"
#include "optimize/optvzk.h"
#include "support/cerror.h"
#include "support/mode.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "target/kqproc.h"

namespace {

// Pattern that every death test here looks for in the dying child's error output, so a crash for
// some other reason does not pass as the expected internal error.
const char *const kDeath = "Internal compiler error";
// Comparisons with EXPECT_EQ against this are pointer comparisons: a record must hold this very
// pointer, not a copy of the text.
const char *const kFile = "t.c";

// The name is not copied, so its characters must outlive the symbol. Constructors store pointers
// to the symbol and write back into it, which is why callers keep the result in a named local or
// member.
sym_t make_sym(const char *name, type_t *type = nullptr) {
  sym_t s{};
  s.name = const_cast<char *>(name);
  s.data.var.type = type;
  return s;
}

// Runs printOcode with standard output captured, so the returned string is exactly what was
// written. The int that printOcode returns is handed over through result when the caller passes a
// place for it.
std::string printed(const ocode_t *oc, int newline, int *result = nullptr) {
  testing::internal::CaptureStdout();
  int r = printOcode(oc, newline);
  if (result) *result = r;
  return testing::internal::GetCapturedStdout();
}

// ---- Constructors ------------------------------------------------------------------------------

TEST(OcodeConstructors, KindsTargetsAndBitTests) {
  // Targets are locals whose addresses the records hold, so each can be checked by identity. They
  // have to stay alive for as long as the rows are examined.
  sym_t lab = make_sym("L1"), x = make_sym("x");
  block_t block{};
  ocode_t label{};
  struct Row {
    ocode_t *oc;
    int kind;
    int target_type;  // -1: not a branch
    long literal;
    const void *target;
    int src_type;  // -1: no bit test
    const void *src;
    int src_idx, offset, access, bit;
  };
  // A vector and not an array, because the frame-slot rows are appended at run time only in
  // extended mode.
  std::vector<Row> rows = {
      {objBranchLiteral(-3, 4, kFile), OC_BRANCH, LITERAL_BRANCH, -3, nullptr, -1, nullptr, 0, 0, 0, 0},
      {objBranchSymbol(&lab, 4, kFile), OC_BRANCH, SYMBOL_BRANCH, 0, &lab, -1, nullptr, 0, 0, 0, 0},
      {ocodeBranchBlock(&block, 4, kFile), OC_BRANCH, BLOCK_BRANCH, 0, &block, -1, nullptr, 0, 0, 0, 0},
      {ocodeBLabel(OC_BNC, &label, 4, kFile), OC_BNC, LABEL_BRANCH, 0, &label, -1, nullptr, 0, 0, 0, 0},
      {objBZLiteral(2, 4, kFile), OC_BZ, LITERAL_BRANCH, 2, nullptr, -1, nullptr, 0, 0, 0, 0},
      {objBZSymbol(&lab, 4, kFile), OC_BZ, SYMBOL_BRANCH, 0, &lab, -1, nullptr, 0, 0, 0, 0},
      {objBNZLiteral(2, 4, kFile), OC_BNZ, LITERAL_BRANCH, 2, nullptr, -1, nullptr, 0, 0, 0, 0},
      {objBNZSymbol(&lab, 4, kFile), OC_BNZ, SYMBOL_BRANCH, 0, &lab, -1, nullptr, 0, 0, 0, 0},
      {objBCLiteral(2, 4, kFile), OC_BC, LITERAL_BRANCH, 2, nullptr, -1, nullptr, 0, 0, 0, 0},
      {objBCSymbol(&lab, 4, kFile), OC_BC, SYMBOL_BRANCH, 0, &lab, -1, nullptr, 0, 0, 0, 0},
      {objBNCLiteral(2, 4, kFile), OC_BNC, LITERAL_BRANCH, 2, nullptr, -1, nullptr, 0, 0, 0, 0},
      {objBNCSymbol(&lab, 4, kFile), OC_BNC, SYMBOL_BRANCH, 0, &lab, -1, nullptr, 0, 0, 0, 0},
      {objBNLiteral(2, 4, kFile), OC_BN, LITERAL_BRANCH, 2, nullptr, -1, nullptr, 0, 0, 0, 0},
      {objBNSymbol(&lab, 4, kFile), OC_BN, SYMBOL_BRANCH, 0, &lab, -1, nullptr, 0, 0, 0, 0},
      {objBNNLiteral(2, 4, kFile), OC_BNN, LITERAL_BRANCH, 2, nullptr, -1, nullptr, 0, 0, 0, 0},
      {objBVLiteral(2, 4, kFile), OC_BOV, LITERAL_BRANCH, 2, nullptr, -1, nullptr, 0, 0, 0, 0},
      {objBNVLiteral(2, 4, kFile), OC_BNOV, LITERAL_BRANCH, 2, nullptr, -1, nullptr, 0, 0, 0, 0},
      {objBTFBSLiteral(&x, 1, 1, 3, 5, 4, kFile), OC_BTFBS, LITERAL_BRANCH, 5, nullptr, SRC_SYMBOL, &x, 0, 1, 1, 3},
      {objBTFBSSymbol(&x, 2, 0, 4, &lab, 4, kFile), OC_BTFBS, SYMBOL_BRANCH, 0, &lab, SRC_SYMBOL, &x, 0, 2, 0, 4},
      {objBTFBCLiteral(&x, 1, 1, 3, 5, 4, kFile), OC_BTFBC, LITERAL_BRANCH, 5, nullptr, SRC_SYMBOL, &x, 0, 1, 1, 3},
      {objBTFBCSymbol(&x, 2, 0, 4, &lab, 4, kFile), OC_BTFBC, SYMBOL_BRANCH, 0, &lab, SRC_SYMBOL, &x, 0, 2, 0, 4},
      {objPushTemps(4, kFile), OC_PUSHTEMPS, -1, 0, nullptr, -1, nullptr, 0, 0, 0, 0},
      {objPopTemps(4, kFile), OC_POPTEMPS, -1, 0, nullptr, -1, nullptr, 0, 0, 0, 0},
      {ocodeFunction(&block, 4, kFile), OC_FUNCTION, -1, 0, nullptr, -1, nullptr, 0, 0, 0, 0},
  };
  // Frame-slot operands exist only with the extended instructions.
  if (vrc_extended_mode) {
    // The arguments are slot 7, bit 6, then the target, the line and the file. Here the row
    // expects SRC_IDX with src_idx 7 and a null symbol.
    rows.push_back({objBTFBSLiteral_idx(7, 6, -2, 4, kFile), OC_BTFBS, LITERAL_BRANCH, -2, nullptr, SRC_IDX, nullptr, 7, 0, 0, 6});
    rows.push_back({objBTFBSSymbol_idx(7, 6, &lab, 4, kFile), OC_BTFBS, SYMBOL_BRANCH, 0, &lab, SRC_IDX, nullptr, 7, 0, 0, 6});
    rows.push_back({objBTFBCLiteral_idx(7, 6, -2, 4, kFile), OC_BTFBC, LITERAL_BRANCH, -2, nullptr, SRC_IDX, nullptr, 7, 0, 0, 6});
    rows.push_back({objBTFBCSymbol_idx(7, 6, &lab, 4, kFile), OC_BTFBC, SYMBOL_BRANCH, 0, &lab, SRC_IDX, nullptr, 7, 0, 0, 6});
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row &r = rows[i];
    SCOPED_TRACE("row " + std::to_string(i));
    // The reference is bound for every row, but its fields are read only after the check on
    // target_type has passed, since other kinds do not hold branch data.
    const auto &br = r.oc->data.branch;
    EXPECT_EQ(r.oc->type, r.kind);
    EXPECT_EQ(r.oc->line, 4);
    EXPECT_EQ(r.oc->file, kFile);
    EXPECT_EQ(r.oc->locked, 0);
    EXPECT_EQ(r.oc->rule, 0);
    EXPECT_EQ(r.oc->prev, nullptr);
    EXPECT_EQ(r.oc->next, nullptr);
    if (r.kind == OC_FUNCTION) {
      EXPECT_EQ(r.oc->data.function, &block);
    }
    // Markers and the function record carry no branch data, so their row ends here after the
    // common fields have been checked.
    if (r.target_type < 0) continue;
    EXPECT_EQ(br.type, r.target_type);
    // A new branch starts unresolved whatever its target kind, even when it already points at a
    // label record or a block.
    EXPECT_EQ(br.resolved, NOT_RESOLVED);
    switch (r.target_type) {
      case LITERAL_BRANCH: EXPECT_EQ(br.data.literal, r.literal); break;
      case SYMBOL_BRANCH: EXPECT_EQ(br.data.sym, r.target); break;
      case LABEL_BRANCH: EXPECT_EQ(br.data.label, r.target); break;
      case BLOCK_BRANCH: EXPECT_EQ(br.data.block, r.target); break;
    }
    if (r.src_type < 0) continue;
    // Holds in both modes: without the extended rows src_type is always SRC_SYMBOL here, so the
    // predicate has to answer false.
    EXPECT_EQ(ocode_bit_test_on_slot(r.oc), r.src_type == SRC_IDX);
    // The stored src_type is compared only in extended mode; otherwise the predicate above is the
    // one check on the operand kind.
    if (vrc_extended_mode) { EXPECT_EQ(br.data.src_type, r.src_type); }
    if (r.src_type == SRC_SYMBOL) {
      EXPECT_EQ(br.data.src, r.src);
      EXPECT_EQ(br.data.src_offset, r.offset);
      EXPECT_EQ(br.data.access, r.access);
    } else {
      EXPECT_EQ(br.data.src_idx, r.src_idx);
    }
    EXPECT_EQ(br.data.bit, r.bit);
  }
  // The rows were never linked to each other, so each record is freed alone instead of through
  // objFree on a list head.
  for (const Row &r : rows) ocode_free(r.oc);
}

TEST(OcodeConstructors, RecordsStartZeroAndSymbolsPointBack) {
  // objNop takes neither line nor file, so this record shows the starting value of the fields that
  // no constructor argument fills in.
  ocode_t *nop = objNop();
  EXPECT_EQ(nop->type, OC_NOP);
  EXPECT_EQ(nop->line, 0);
  EXPECT_EQ(nop->file, nullptr);
  EXPECT_EQ(nop->prev, nullptr);
  EXPECT_EQ(nop->next, nullptr);
  EXPECT_EQ(nop->reaching, nullptr);
  EXPECT_EQ(nop->uses, nullptr);
  EXPECT_EQ(nop->dce_marks, 0u);
  EXPECT_EQ(nop->pa_key, 0u);
  EXPECT_EQ(nop->index, 0);

  sym_t lab = make_sym("L1"), f = make_sym("f");
  ocode_t *label = objLabel(&lab, 3, kFile);
  EXPECT_EQ(label->type, OC_LABEL);
  EXPECT_EQ(label->data.label.sym, &lab);
  EXPECT_EQ(label->data.label.used_in_relocation, 0);
  // Building a label also makes its symbol point back at the record. Code that reorders records
  // has to keep this pointer up to date, which the OcodeLayInOrder test checks.
  EXPECT_EQ(lab.data.label.ocode, label);
  // A null symbol is allowed and gives an unnamed label, which has no symbol to point back from.
  ocode_t *unnamed = objLabel(nullptr, 3, kFile);
  EXPECT_EQ(unnamed->data.label.sym, nullptr);

  ocode_t *begin = objBeginFunct(&f, 1, kFile);
  ocode_t *end = objEndFunct(&f, 9, kFile);
  EXPECT_EQ(begin->type, OC_BFUNCT);
  // Function begin and end records start locked, unlike the branch and marker records above, which
  // start with locked at 0.
  EXPECT_EQ(begin->locked, 1);
  EXPECT_EQ(begin->data.funct.sym, &f);
  EXPECT_EQ(f.data.var.bfunct, begin);
  EXPECT_EQ(end->type, OC_EFUNCT);
  EXPECT_EQ(end->locked, 1);
  EXPECT_EQ(end->data.funct.sym, &f);
  EXPECT_EQ(end->line, 9);

  inst_t *ins = ivzk_MOVLW(1);
  ocode_t *inst = objInst(ins, 5, kFile);
  EXPECT_EQ(inst->type, OC_INST);
  EXPECT_EQ(inst->data.inst.ins, ins);
  // Each objAppend returns the head, here always nop, so the nested calls build one six-record
  // list that a single objFree releases.
  objFree(objAppend(objAppend(objAppend(objAppend(objAppend(nop, label), unnamed), begin), end), inst));
}

// ---- List operations ---------------------------------------------------------------------------

std::vector<ocode_t *> walk(ocode_t *head) {
  std::vector<ocode_t *> v;
  for (ocode_t *oc = head; oc; oc = oc->next) {
    // Checks the back link of every record passed, so each test that uses walk also verifies prev.
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a vector.
    if (oc->next) {
      EXPECT_EQ(oc->next->prev, oc);
    }
    v.push_back(oc);
  }
  return v;
}

TEST(ObjAppend, JoinsWholeListsAndHandlesEmptyOnes) {
  // An empty list is a null pointer. Joining with one gives back the other side unchanged, and two
  // empty lists give null.
  EXPECT_EQ(objAppend(nullptr, nullptr), nullptr);
  ocode_t *a = ocodeNop(), *b = ocodeNop(), *c = ocodeNop(), *d = ocodeNop();
  EXPECT_EQ(objAppend(a, nullptr), a);
  EXPECT_EQ(objAppend(nullptr, b), b);
  EXPECT_EQ(objAppend(c, d), c);     // c d
  EXPECT_EQ(objAppend(a, b), a);     // a b
  EXPECT_EQ(objAppend(a, c), a);     // a b c d: the tail keeps its own links
  EXPECT_EQ(walk(a), (std::vector<ocode_t *>{a, b, c, d}));
  EXPECT_EQ(a->prev, nullptr);
  // The second argument must be the head of a separate list. A list joined to itself would form a
  // cycle, and c and d already have a predecessor at this point. Each death statement runs in a
  // child process, so the parent's list is untouched for the final free.
  EXPECT_DEATH(objAppend(a, a), kDeath);
  EXPECT_DEATH(objAppend(a, c), kDeath);
  EXPECT_DEATH(objAppend(b, d), kDeath);
  objFree(a);
}

// While a statement is selected, ends are found from the record last joined; an end that was
// freed is not trusted.
TEST(ObjAppend, RememberedEndsFollowJoinsAndFrees) {
  // Turns on remembering of ends. The setting lasts beyond this test, so it is switched off again
  // before the list is freed.
  ocode_remember_ends(true);
  ocode_t *a = ocodeNop(), *b = ocodeNop(), *c = ocodeNop(), *d = ocodeNop(), *e = ocodeNop();
  objAppend(a, b);  // a b
  objAppend(c, d);  // c d
  objAppend(a, c);  // a b c d: the end known through c's list
  EXPECT_EQ(ocode_last(a), d);
  // Inserting in front of the last record must not disturb the remembered end: d is still last,
  // and the next join has to go after it.
  objInsertLabel(d);  // a b c L d
  objAppend(a, e);
  EXPECT_EQ(walk(a).size(), 6u);
  EXPECT_EQ(ocode_last(a), e);
  // Unhooks e from d before the free, because otherwise d would keep a pointer to a freed record.
  // The six records a b c L d e become five.
  e->prev->next = nullptr;
  ocode_free(e);
  EXPECT_EQ(ocode_last(a), d);
  EXPECT_EQ(ocode_last(c), d);  // a list that was joined ends where its joiner ends
  ocode_remember_ends(false);
  objFree(a);
}

// Outside a selection, an end told by a caller that knows it is searched from, by the joins of
// the code builder too, until it is forgotten; a selection keeps its own ends.
TEST(ObjAppend, EndToldOutsideASelectionIsSearchedFrom) {
  ocode_t *a = ocodeNop(), *b = ocodeNop(), *c = ocodeNop();
  objAppend(a, b);
  objAppend(a, c);  // a b c
  // b is a hint and not the true end: the search starts at b and goes on through its next link to
  // c.
  ocode_ends_near(a, b);
  EXPECT_EQ(ocode_last(a), c);
  // Breaking the head's link separates the two ways to find the end. A walk from a would answer a,
  // while a search from b still reaches c.
  a->next = nullptr;  // a walk from the head would stop at once
  EXPECT_EQ(ocode_last(a), c);
  ovzk_code_t code(1, "t.c");
  // The code builder's add has to find the tail through the same hint. With the link at a cut, a
  // plain walk would have set tail to a.
  code.add(a);
  EXPECT_EQ(code.tail, c);
  // A null hint forgets the end, so the lookup walks from a again and stops there at the cut link.
  // The link is then restored so that objFree can reach the whole list.
  ocode_ends_near(a, nullptr);
  EXPECT_EQ(ocode_last(a), a);
  a->next = b;
  // Hints from a caller and a selection's own remembered ends exclude each other, so giving a hint
  // while ends are being remembered dies. The mode is switched on only in the child process.
  EXPECT_DEATH(
      {
        ocode_remember_ends(true);
        ocode_ends_near(a, c);
      },
      kDeath);
  objFree(a);
}

// Many remembered ends at once, a free of another record, then every list cut before its end:
// none of the ends is found again.
TEST(ObjAppend, EndsCutOffTheirListsAreNotFoundAgain) {
  ocode_remember_ends(true);
  std::vector<ocode_t *> heads;
  // A thousand two-record lists, so that a thousand different ends have to be remembered at the
  // same moment.
  for (int i = 0; i < 1000; ++i) {
    ocode_t *head = ocodeNop();
    objAppend(head, ocodeNop());
    heads.push_back(head);
  }
  for (ocode_t *head : heads) EXPECT_EQ(ocode_last(head), head->next);
  // Frees a record that belongs to none of the lists, so that the ends are looked up again after
  // an unrelated free.
  ocode_free(ocodeNop());
  std::vector<ocode_t *> cut;
  // Both directions of the link are cut, which leaves head and former end as two one-record lists.
  // The stale end still exists in memory, so only its missing link to the head shows that it no
  // longer belongs there.
  for (ocode_t *head : heads) {
    cut.push_back(head->next);
    head->next->prev = nullptr;
    head->next = nullptr;
  }
  for (ocode_t *head : heads) EXPECT_EQ(ocode_last(head), head);
  ocode_remember_ends(false);
  // After the cut no head reaches its old partner, so both halves need their own free.
  for (ocode_t *oc : heads) objFree(oc);
  for (ocode_t *oc : cut) objFree(oc);
}

// A free forgets only the ends it touches, so a long list's end is not searched again after
// every small change elsewhere; the freed record's room waits until the ends are forgotten.
TEST(ObjAppend, RememberedEndsOutliveFreesOfOtherRecords) {
  ocode_remember_ends(true);
  ocode_t *a = ocodeNop(), *b = ocodeNop(), *c = ocodeNop();
  objAppend(objAppend(a, b), c);
  EXPECT_EQ(ocode_last(a), c);
  ocode_free(ocodeNop());
  // With this link gone, only a remembered end can still give c. The answer c below therefore
  // proves that the free of an unrelated record did not drop it.
  b->next = nullptr;  // a walk from a would now stop at b
  EXPECT_EQ(ocode_last(a), c);
  // c is detached from its predecessor and then freed. The end that pointed at it must go, and the
  // next lookup finds b, whose next link is already null.
  c->prev = nullptr;
  ocode_free(c);
  EXPECT_EQ(ocode_last(a), b);
  ocode_t *d = ocodeNop();
  // While ends are remembered, a freed record's address is not handed out again. If d got c's
  // address, an old entry for c could be mistaken for the new record.
  EXPECT_NE(d, c);
  ocode_remember_ends(false);
  objFree(a);
  objFree(d);
}

TEST(OcodeTags, CountRecordsAwaitingARule) {
  // The counter covers all records of the process, so the test compares against its value at the
  // start and not against zero.
  const long before = ocode_untagged();
  ocode_t *a = ocodeNop(), *b = ocodeNop();
  EXPECT_EQ(ocode_untagged(), before + 2);
  ocode_tag(a, 7);
  EXPECT_EQ(a->rule, 7);
  EXPECT_EQ(ocode_untagged(), before + 1);
  ocode_tag(a, 9);  // a record tagged again is counted once
  EXPECT_EQ(ocode_untagged(), before + 1);
  // b never got a rule, so freeing it lowers the count by one. a was already counted out when it
  // was tagged, so its free changes nothing, and the total ends where it began.
  ocode_free(b);
  ocode_free(a);
  EXPECT_EQ(ocode_untagged(), before);
}

TEST(ObjInsertLabel, LinksBeforeTheRecord) {
  // The two records differ in line and file, so the values found on the new label show which
  // neighbour they came from.
  ocode_t *a = objInst(ivzk_NOP(), 3, kFile), *b = objInst(ivzk_NOP(), 8, "u.c");
  objAppend(a, b);
  ocode_t *mid = objInsertLabel(b);
  EXPECT_EQ(mid->type, OC_LABEL);
  EXPECT_EQ(mid->data.label.sym, nullptr);
  EXPECT_EQ(mid->line, 8);
  EXPECT_STREQ(mid->file, "u.c");
  ocode_t *first = objInsertLabel(a);  // the new first record is the caller's new head
  EXPECT_EQ(first->prev, nullptr);
  EXPECT_EQ(walk(first), (std::vector<ocode_t *>{first, a, mid, b}));

  // The next two checks break one direction each. First the claimed predecessor a leads on to mid,
  // then the claimed successor b leads back to mid, and both times the insertion must die instead
  // of linking into a damaged list.
  ocode_t *broken = ocodeNop();
  broken->prev = a;  // a->next does not lead back
  EXPECT_DEATH(objInsertLabel(broken), kDeath);
  broken->prev = nullptr;
  broken->next = b;
  EXPECT_DEATH(objInsertLabel(broken), kDeath);
  ocode_free(broken);
  objFree(first);
}

TEST(OcodeEnumerate, NumbersAndChecksLinks) {
  // The return value is the number of records, so an empty list gives 0. Indexes start at 0, so
  // four records are numbered 0 to 3.
  EXPECT_EQ(ocode_enumerate(nullptr), 0);
  ocode_t *head = nullptr;
  for (int i = 0; i < 4; ++i) head = objAppend(head, ocodeNop());
  EXPECT_EQ(ocode_enumerate(head), 4);
  int i = 0;
  for (ocode_t *oc = head; oc; oc = oc->next) EXPECT_EQ(oc->index, i++);
  // Makes the third record point back past the second. The forward links are still whole, so only
  // a check of prev against the record just visited can notice it. The link is put right again
  // before the free.
  ocode_t *third = head->next->next;
  ocode_t *saved = third->prev;
  third->prev = head;
  EXPECT_DEATH(ocode_enumerate(head), kDeath);
  third->prev = saved;
  objFree(head);
}

TEST(OcodeLayInOrder, ListRunsUpThroughMemoryAndWhatPointsAtItFollows) {
  EXPECT_EQ(ocode_lay_in_order(nullptr, nullptr), nullptr);
  // Records made in one order and linked in another, as a statement's operands are selected
  // before the code that runs first; each record's line tells it apart.
  sym_t f = make_sym("f"), named = make_sym("L1"), far_sym = make_sym("L9");
  std::vector<ocode_t *> made;
  made.push_back(ocodeBFunct(&f, 0, kFile));
  for (long line = 1; line <= 40; ++line) {
    ocode_t *oc = line == 7 ? ocodeLabel(&named, line, kFile)
                  : line == 20 ? ocodeLabel(nullptr, line, kFile)
                  : objInst(ivzk_MOVLW(static_cast<int>(line)), line, kFile);
    made.push_back(oc);
  }
  // Stays out of the list on purpose: a branch to it must keep its target, and its symbol must
  // keep its back pointer, when the list is moved.
  ocode_t *outside = ocodeLabel(&far_sym, 99, kFile);  // a label of another list
  made.push_back(ocodeBLabel(OC_BZ, made[20], 41, kFile));
  made.push_back(ocodeBLabel(OC_BRANCH, made[7], 42, kFile));
  made.push_back(ocodeBLabel(OC_BRANCH, outside, 43, kFile));
  made.push_back(ocodeEFunct(&f, 44, kFile));
  // Linked: the function begin, the upper half of the body backwards, the rest in the order made.
  std::vector<ocode_t *> linked{made[0]};
  // The resulting order is 0, then 40 down to 21, then 1 up to 20, then 41 to 44, which makes 45
  // records whose list order differs from the order in which they were made.
  for (size_t i = 40; i > 20; --i) linked.push_back(made[i]);
  for (size_t i = 1; i <= 20; ++i) linked.push_back(made[i]);
  for (size_t i = 41; i < made.size(); ++i) linked.push_back(made[i]);
  ocode_t *head = nullptr;
  for (ocode_t *oc : linked) head = objAppend(head, oc);
  // Lines are saved before the call because contents move between records. Afterwards the old
  // pointers in made and linked are valid places that may hold a different record's data.
  std::vector<long> lines;
  for (ocode_t *oc : linked) lines.push_back(oc->line);
  // The addresses in rising order are the expected result: the list should occupy the same memory,
  // visited from low to high.
  std::vector<ocode_t *> places = made;
  std::sort(places.begin(), places.end());

  // tail goes in as the last record of the list and comes back as the address that holds the last
  // record after the move.
  ocode_t *tail = linked.back();
  head = ocode_lay_in_order(head, &tail);
  const std::vector<ocode_t *> laid = walk(head);
  ASSERT_EQ(laid.size(), linked.size());
  EXPECT_EQ(laid, places);  // the same places, now in list order
  for (size_t i = 0; i < laid.size(); ++i) EXPECT_EQ(laid[i]->line, lines[i]) << i;
  EXPECT_EQ(head->prev, nullptr);
  EXPECT_EQ(tail, laid.back());
  // Finds a record by its content, because the pointers kept from before the move no longer tell
  // which record is where.
  auto at_line = [&](long line) {
    for (ocode_t *oc : laid)
      if (oc->line == line) return oc;
    return static_cast<ocode_t *>(nullptr);
  };
  // Pointers that lead into the list from outside or from other records must follow the move: the
  // function symbol, the named label's symbol and the label targets of the branches.
  EXPECT_EQ(f.data.var.bfunct, head);
  EXPECT_EQ(named.data.label.ocode, at_line(7));
  EXPECT_EQ(at_line(41)->data.branch.data.label, at_line(20));
  EXPECT_EQ(at_line(42)->data.branch.data.label, at_line(7));
  // The target outside the list was not moved, so neither this pointer nor the symbol's own back
  // pointer may change.
  EXPECT_EQ(at_line(43)->data.branch.data.label, outside);
  EXPECT_EQ(far_sym.data.label.ocode, outside);
  // The instructions too: in list order up through memory, each still its record's.
  const inst_t *before = nullptr;
  for (ocode_t *oc : laid) {
    if (oc->type != OC_INST) continue;
    // Each instruction was made with its line as literal, so this shows that record and
    // instruction still belong together after both have been moved.
    EXPECT_EQ(oc->data.inst.ins->operand[0].data.literal, oc->line);
    EXPECT_LT(before, oc->data.inst.ins);
    before = oc->data.inst.ins;
  }
  objFree(head);
  objFree(outside);

  // A list that runs up through memory but for a rare jump stays as it is.
  std::vector<ocode_t *> few;
  for (long line = 0; line < 100; ++line) few.push_back(objInst(ivzk_MOVLW(1), line, kFile));
  std::sort(few.begin(), few.end());
  // One swap in an otherwise sorted list of 100 leaves a single place where the address goes down.
  // That is too little disorder to trigger a move, so head and order must come back unchanged.
  std::swap(few[40], few[41]);
  head = nullptr;
  for (ocode_t *oc : few) head = objAppend(head, oc);
  EXPECT_EQ(ocode_lay_in_order(head, nullptr), few[0]);
  EXPECT_EQ(walk(head), few);
  objFree(head);

  // Records that share an instruction keep it where it is.
  inst_t *shared = ivzk_MOVLW(5);
  ocode_t *second = objInst(ivzk_MOVLW(6), 6, kFile);
  ocode_t *first = objInst(shared, 5, kFile);
  // Gives two records the same instruction. Moving it for one of them would leave the other
  // pointing at the wrong place, so the address in shared must stay right for both.
  ocode_t *again = ocodeInst(shared, 7, kFile);
  head = ocode_lay_in_order(objAppend(objAppend(first, second), again), nullptr);
  const std::vector<ocode_t *> kept = walk(head);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0]->data.inst.ins, shared);
  EXPECT_EQ(kept[2]->data.inst.ins, shared);
  EXPECT_EQ(shared->operand[0].data.literal, 5);
  EXPECT_EQ(kept[1]->data.inst.ins->operand[0].data.literal, 6);
  // Takes the shared instruction away from the last record, so that freeing the list reaches it
  // only once, through the first one.
  kept[2]->data.inst.ins = nullptr;
  objFree(head);
}

TEST(OcodeLayInOrder, AShuffledLongListComesOutInListOrder) {
  // Long cycles, fixed points and cycles shorter than the records fetched ahead.
  std::vector<ocode_t *> made;
  for (long line = 0; line < 3000; ++line) made.push_back(objInst(ivzk_MOVLW(static_cast<int>(line % 256)), line, kFile));
  std::vector<ocode_t *> places = made;
  std::sort(places.begin(), places.end());
  std::vector<ocode_t *> linked = made;
  // A fixed seed gives the generator the same number sequence in every run, so a failure can be
  // repeated.
  std::mt19937 random(7);
  std::shuffle(linked.begin(), linked.begin() + 2000, random);
  // Reversing ten neighbours exchanges five pairs, which gives the short cycles. The records from
  // 2010 on keep the order in which they were made.
  std::reverse(linked.begin() + 2000, linked.begin() + 2010);
  ocode_t *head = nullptr;
  for (ocode_t *oc : linked) head = objAppend(head, oc);
  std::vector<long> lines;
  for (ocode_t *oc : linked) lines.push_back(oc->line);
  head = ocode_lay_in_order(head, nullptr);
  const std::vector<ocode_t *> laid = walk(head);
  // ASSERT and not EXPECT: when the places are wrong, the comparisons that follow would only add
  // thousands of further failures.
  ASSERT_EQ(laid, places);
  const inst_t *before = nullptr;
  for (size_t i = 0; i < laid.size(); ++i) {
    ASSERT_EQ(laid[i]->line, lines[i]) << i;
    ASSERT_EQ(laid[i]->data.inst.ins->operand[0].data.literal, lines[i] % 256) << i;
    ASSERT_LT(before, laid[i]->data.inst.ins) << i;
    before = laid[i]->data.inst.ins;
  }
  objFree(head);
}

// ---- Literal branch targets --------------------------------------------------------------------

// A list written as letters: F function begin, E end, I instruction, W second word, K bank
// selection, B branch, T bit-test branch, L label, P and Q temporaries markers, N no-op;
// '*' marks the branch the displacement counts from.
struct Built {
  // Holds the records in list order, so an index here is the position in the shape string with
  // blanks and the star left out. The symbols are members because the records keep pointers to
  // them.
  std::vector<ocode_t *> records;
  int origin = -1;
  sym_t f = make_sym("f");
  sym_t x = make_sym("x");
  explicit Built(const std::string &shape) {
    ocode_t *head = nullptr;
    for (char ch : shape) {
      if (ch == ' ') continue;
      if (ch == '*') {
        // The star adds no record. It notes the index the next record will get, so in "F I I *B E"
        // origin is 3.
        origin = static_cast<int>(records.size());
        continue;
      }
      ocode_t *oc = nullptr;
      switch (ch) {
        case 'F': oc = ocodeBFunct(&f, 1, kFile); break;
        case 'E': oc = ocodeEFunct(&f, 1, kFile); break;
        case 'I': oc = objInst(ivzk_MOVLW(1), 1, kFile); break;
        case 'W': oc = objInst(ivzk_GOTO2(&x, 0), 1, kFile); break;
        case 'K': oc = objInst(ivzk_BANKSEL(&x, 0), 1, kFile); break;
        case 'B': oc = objBranchLiteral(0, 1, kFile); break;
        case 'T': oc = objBTFBCLiteral(&x, 0, 0, 1, 0, 1, kFile); break;
        case 'L': oc = objLabel(nullptr, 1, kFile); break;
        case 'P': oc = objPushTemps(1, kFile); break;
        case 'Q': oc = objPopTemps(1, kFile); break;
        case 'N': oc = objNop(); break;
      }
      records.push_back(oc);
      head = objAppend(head, oc);
    }
  }
  // Relies on the first record still being the head, and on a shape with at least one record.
  // Freeing from the head releases the whole list.
  ~Built() { objFree(records.front()); }
  int position(const ocode_t *oc) const {
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i] == oc) return static_cast<int>(i);
    // Also the answer for a null pointer, so a missing target fails the comparison with a readable
    // position instead of crashing.
    return -1;
  }
};

TEST(LiteralTarget, CountsInstructionWordsAndBranchesOnly) {
  struct Case {
    const char *shape;
    long n;
    int target;
  };
  const Case cases[] = {
      {"F *B I I E", 0, 1},
      {"F *B I I E", 1, 2},        // the record right after the branch
      {"F *B I I E", 2, 3},
      {"F *B I I E", 3, 4},        // the end record may be the target
      {"F *B L I E", 1, 2},        // a label right after the branch is the target
      {"F *B L I I E", 2, 4},      // the label in between is not counted
      {"F *B I W I E", 3, 4},      // each word of a two-word instruction counts
      {"F *B K I E", 2, 3},        // a bank selection is an instruction
      {"F *B P N Q I L E", 2, 6},  // markers and no-ops are passed over
      {"F *B B T I E", 3, 4},      // other branch records count
      {"F *T I I E", 2, 3},
      {"F I I *B E", -1, 2},       // the record right before the branch
      {"F I I *B E", -2, 1},
      {"F I I *B E", -3, 0},
      {"F I L I L *B E", -1, 4},
      {"F I L I L *B E", -2, 2},   // the label before the counted instruction
      {"F I W L *B E", -2, 1},     // each word counts going backward too
      {"F I W L *B E", -3, 0},
      {"F I P *B E", -2, 0},
  };
  for (const Case &c : cases) {
    Built list(c.shape);
    ocode_t *target = ocode_literal_target(list.records[list.origin], c.n);
    EXPECT_EQ(list.position(target), c.target) << c.shape << " n=" << c.n;
  }
}

TEST(LiteralTarget, NeverLeavesTheFunctionOrTheList) {
  struct Case {
    const char *shape;
    long n;
  };
  const Case cases[] = {
      {"F *B I E", 3},   // runs through the end record
      {"F *B L E I", 3},
      {"F I *B E", -3},  // runs through the begin record
      {"*B I", 3},       // runs off the list
      {"*B I", 2},       // no record after the last counted one
      {"I *B", -2},      // no record before it
  };
  for (const Case &c : cases) {
    Built list(c.shape);
    EXPECT_DEATH(ocode_literal_target(list.records[list.origin], c.n), kDeath) << c.shape;
  }
}

// ---- Record classes ----------------------------------------------------------------------------

TEST(OcodePredicates, ClassifyInstructionsAndPseudoRecords) {
  // One bit per predicate, so a row states every answer at once and a predicate whose bit is
  // absent is expected to be false. The groups overlap: skips and plain branches also count as
  // BRANCH, and RESET is both RET and BRANCH, while calls and the other returns are not branches.
  enum { SKIP = 1, RET = 2, CALL = 4, RCALL = 8, CALLW = 16, UNCOND = 32, COND = 64, BRANCH = 128 };
  struct Row {
    int kind;
    int opcode;
    int flags;
  };
  const Row rows[] = {
      {OC_INST, INST_TSTFSZ, SKIP | BRANCH},  {OC_INST, INST_CPFSLT, SKIP | BRANCH},
      {OC_INST, INST_CPFSGT, SKIP | BRANCH},  {OC_INST, INST_CPFSEQ, SKIP | BRANCH},
      {OC_INST, INST_BTFSC, SKIP | BRANCH},   {OC_INST, INST_BTFSS, SKIP | BRANCH},
      {OC_INST, INST_DECFSZ, SKIP | BRANCH},  {OC_INST, INST_DCFSNZ, SKIP | BRANCH},
      {OC_INST, INST_INFSNZ, SKIP | BRANCH},  {OC_INST, INST_INCFSZ, SKIP | BRANCH},
      {OC_INST, INST_RETURN, RET},            {OC_INST, INST_RETFIE, RET},
      {OC_INST, INST_RETLW, RET},             {OC_INST, INST_ADDULNK, vrc_extended_mode ? RET : 0},
      {OC_INST, INST_SUBULNK, vrc_extended_mode ? RET : 0}, {OC_INST, INST_RESET, RET | BRANCH},
      {OC_INST, INST_CALL, CALL},             {OC_INST, INST_RCALL, RCALL},
      {OC_INST, INST_CALLW, CALLW},           {OC_INST, INST_BRA, UNCOND | BRANCH},
      {OC_INST, INST_GOTO, UNCOND | BRANCH},  {OC_INST, INST_BC, COND | BRANCH},
      {OC_INST, INST_BN, COND | BRANCH},      {OC_INST, INST_BNC, COND | BRANCH},
      {OC_INST, INST_BNN, COND | BRANCH},     {OC_INST, INST_BNOV, COND | BRANCH},
      {OC_INST, INST_BNZ, COND | BRANCH},     {OC_INST, INST_BOV, COND | BRANCH},
      {OC_INST, INST_BZ, COND | BRANCH},      {OC_INST, INST_MOVLW, 0},
      {OC_INST, INST_ADDFSR, 0},              {OC_INST, INST_WORD2, 0},
      {OC_BRANCH, 0, UNCOND | BRANCH},        {OC_BZ, 0, COND | BRANCH},
      {OC_BNN, 0, COND | BRANCH},             {OC_BTFBS, 0, COND | BRANCH},
      {OC_BTFBC, 0, COND | BRANCH},           {OC_LABEL, 0, 0},
      {OC_BFUNCT, 0, 0},                      {OC_NOP, 0, 0},
      {OC_PUSHTEMPS, 0, 0},
  };
  for (const Row &r : rows) {
    // Records are made bare, with only kind and opcode set, since the predicates are expected to
    // need nothing more. Pseudo records get no instruction at all, and the 0 in their opcode
    // column is not used.
    ocode_t *oc = ocodeCreate();
    oc->type = r.kind;
    if (r.kind == OC_INST) {
      oc->data.inst.ins = inst_create();
      oc->data.inst.ins->opcode = r.opcode;
    }
    const std::string what = "kind " + std::to_string(r.kind) + " opcode " + std::to_string(r.opcode);
    // The double negation turns the masked bit into true or false, so a predicate must return
    // exactly 0 or 1. Any other non-zero value would fail the comparison.
    EXPECT_EQ(is_skip_conditional(oc), !!(r.flags & SKIP)) << what;
    EXPECT_EQ(is_return(oc), !!(r.flags & RET)) << what;
    EXPECT_EQ(is_call(oc), !!(r.flags & CALL)) << what;
    EXPECT_EQ(is_rcall(oc), !!(r.flags & RCALL)) << what;
    EXPECT_EQ(is_callw(oc), !!(r.flags & CALLW)) << what;
    EXPECT_EQ(is_unconditional_branch(oc), !!(r.flags & UNCOND)) << what;
    EXPECT_EQ(is_conditional_branch(oc), !!(r.flags & COND)) << what;
    EXPECT_EQ(is_branch(oc), !!(r.flags & BRANCH)) << what;
    ocode_free(oc);
  }
  // These two predicates accept a null pointer and answer no, so a caller may ask about the
  // neighbour of the first or last record.
  EXPECT_EQ(is_unconditional_branch(nullptr), 0);
  EXPECT_EQ(is_branch(nullptr), 0);
}

// ---- Listing -----------------------------------------------------------------------------------

TEST(PrintOcode, ListingLineOfEveryKind) {
  sym_t lab = make_sym("L1"), f = make_sym("f"), x = make_sym("x");
  block_t block{};
  block.number = 4;
  ocode_t *named = objLabel(&lab, 7, kFile);
  ocode_t *unnamed = objLabel(nullptr, 7, kFile);
  // Changes the target of a finished branch, which allows kinds of target that the constructor
  // used does not offer. LABEL_BRANCH + 10 is a code private to this test for the unnamed label
  // and is turned back into LABEL_BRANCH before being stored. A value such as 9 stores an unknown
  // target kind.
  auto with_target = [&](ocode_t *oc, int how) {
    switch (how) {
      case LABEL_BRANCH: oc->data.branch.data.label = named; break;
      case LABEL_BRANCH + 10: oc->data.branch.data.label = unnamed; how = LABEL_BRANCH; break;
      case BLOCK_BRANCH: oc->data.branch.data.block = &block; break;
    }
    oc->data.branch.type = how;
    return oc;
  };
  ocode_t *nop = objNop();
  // objNop leaves the line at 0, so it is set by hand to match the other rows.
  nop->line = 7;
  struct Row {
    ocode_t *oc;
    std::string text;
    int result;
  };
  // Instruction text is filled with blanks to 25 columns, so "movlw 5" with 7 characters gets 18
  // of them. The text must not be longer than 25, because the unsigned subtraction would wrap
  // around.
  auto pad25 = [](const std::string &t) { return t + std::string(25 - t.size(), ' '); };
  std::vector<Row> rows = {
      {nop, "(   7): OC_NOP", 0},
      {named, "(   7): OC_LABEL: L1", 0},
      {unnamed, "(   7): OC_LABEL", 0},
      {objBeginFunct(&f, 7, kFile), "(   7): OC_BFUNCT: f", 0},
      {objEndFunct(&f, 12345, kFile), "(12345): OC_EFUNCT: f", 0},
      {objInst(ivzk_MOVLW(5), 7, kFile), "(   7): " + pad25("movlw 5"), 1},
      {objInst(ivzk_opWF(INST_ADDWF, &x, 0, 1), 7, kFile), "(   7): " + pad25("addwf x, 1, 1"), 1},
      {objBranchLiteral(3, 7, kFile), "(   7): OC_BRANCH 3", 1},
      {objBranchSymbol(&lab, 7, kFile), "(   7): OC_BRANCH L1", 1},
      {with_target(objBranchLiteral(0, 7, kFile), LABEL_BRANCH), "(   7): OC_BRANCH L1", 1},
      {with_target(objBranchLiteral(0, 7, kFile), LABEL_BRANCH + 10), "(   7): OC_BRANCH NULL", 1},
      {with_target(objBranchLiteral(0, 7, kFile), BLOCK_BRANCH), "(   7): OC_BRANCH block #4", 1},
      {with_target(objBranchLiteral(0, 7, kFile), 9), "(   7): OC_BRANCH xxxx", 1},
      {objBZLiteral(-2, 7, kFile), "(   7): OC_BZ -2", 1},
      {objBNZSymbol(&lab, 7, kFile), "(   7): OC_BNZ L1", 1},
      {objBCLiteral(1, 7, kFile), "(   7): OC_BC 1", 1},
      {with_target(objBNCLiteral(0, 7, kFile), LABEL_BRANCH + 10), "(   7): OC_BNC NULL", 1},
      {objBVLiteral(1, 7, kFile), "(   7): OC_BOV 1", 1},
      {with_target(objBNVLiteral(0, 7, kFile), BLOCK_BRANCH), "(   7): OC_BNOV block #4", 1},
      // OC_BN and OC_BNN end their own line.
      {objBNLiteral(3, 7, kFile), "(   7): OC_BN 3\n", 1},
      {objBNSymbol(&lab, 7, kFile), "(   7): OC_BN L1\n", 1},
      {with_target(objBNNLiteral(0, 7, kFile), LABEL_BRANCH), "(   7): OC_BNN L1\n", 1},
      {with_target(objBNNLiteral(0, 7, kFile), BLOCK_BRANCH), "(   7): OC_BNN block #4\n", 1},
      {with_target(objBNNLiteral(0, 7, kFile), 9), "(   7): OC_BNN xxxx\n", 1},
      {objBTFBSLiteral(&x, 2, 1, 3, 4, 7, kFile), "(   7): OC_BTFBS x+2, 3, 1 --> 4", 1},
      {objBTFBCSymbol(&x, 0, 0, 7, &lab, 7, kFile), "(   7): OC_BTFBC x+0, 7, 0 --> L1", 1},
      {with_target(objBTFBSLiteral(&x, 1, 0, 2, 0, 7, kFile), LABEL_BRANCH), "(   7): OC_BTFBS x+1, 2, 0 --> L1", 1},
      {with_target(objBTFBCLiteral(&x, 1, 0, 2, 0, 7, kFile), LABEL_BRANCH + 10),
       "(   7): OC_BTFBC x+1, 2, 0 --> NULL", 1},
      {with_target(objBTFBSSymbol(&x, 3, 1, 6, &lab, 7, kFile), BLOCK_BRANCH),
       "(   7): OC_BTFBS x+3, 6, 1 --> block #4", 1},
  };
  if (vrc_extended_mode) {
    rows.push_back({objBTFBCLiteral_idx(5, 7, -1, 7, kFile), "(   7): OC_BTFBC [5], 7 --> -1", 1});
    rows.push_back({with_target(objBTFBSLiteral_idx(5, 0, 0, 7, kFile), LABEL_BRANCH + 10),
                    "(   7): OC_BTFBS [5], 0 --> NULL", 1});
    rows.push_back({with_target(objBTFBSLiteral_idx(5, 0, 0, 7, kFile), BLOCK_BRANCH),
                    "(   7): OC_BTFBS [5], 0 --> block #4", 1});
    rows.push_back({with_target(objBTFBCLiteral_idx(5, 0, 0, 7, kFile), 9),
                    "(   7): OC_BTFBC [5], 0 (   7): OC_BTFBS xxxx", 1});
    rows.push_back({with_target(objBTFBSLiteral(&x, 1, 0, 2, 0, 7, kFile), 9),
                    "(   7): OC_BTFBS x+1, 2, 0 (   7): OC_BTFBS xxxx", 1});
  } else {
    // An unknown target kind prints alone, under the record's own kind.
    rows.push_back({with_target(objBTFBCLiteral(&x, 1, 0, 2, 0, 7, kFile), 9), "(   7): OC_BTFBC xxxx", 1});
    rows.push_back({with_target(objBTFBSSymbol(&x, 1, 0, 2, &lab, 7, kFile), 9), "(   7): OC_BTFBS xxxx", 1});
    // Line 12, register x + 1, bit 7, access 0, two words ahead.
    rows.push_back({objBTFBSLiteral(&x, 1, 0, 7, 2, 12, kFile), "(  12): OC_BTFBS x+1, 7, 0 --> 2", 1});
  }
  for (const Row &r : rows) {
    // Starts at a value printOcode is not expected to return, so a result that was never stored is
    // noticed. The table expects 1 for instructions and branches, and 0 for labels, function marks
    // and no-ops.
    int result = -1;
    EXPECT_EQ(printed(r.oc, 0, &result), r.text);
    EXPECT_EQ(result, r.result) << r.text;
    // The requested newline is added to whatever the record prints, so OC_BN and OC_BNN, which
    // already end their own line, come out with two.
    EXPECT_EQ(printed(r.oc, 1), r.text + "\n");
  }
  // The two labels are rows themselves and also the targets of other rows, so nothing may be freed
  // before every row has been printed.
  for (const Row &r : rows) ocode_free(r.oc);

  ocode_t *odd = ocodeCreate();
  // A kind that the printer does not know is no error: it prints nothing except the requested
  // newline and returns 0. The three kinds in the loop below are different and stop the compiler.
  odd->type = 19;
  int result = -1;
  EXPECT_EQ(printed(odd, 1, &result), "\n");
  EXPECT_EQ(result, 0);
  for (int kind : {OC_FUNCTION, OC_PUSHTEMPS, OC_POPTEMPS}) {
    odd->type = kind;
    EXPECT_DEATH(printOcode(odd, 0), kDeath);
  }
  ocode_free(odd);
}

TEST(PrintOcode, EveryBranchKindWithEveryTargetKind) {
  sym_t lab = make_sym("L1");
  block_t block{};
  block.number = 2;
  ocode_t *label = objLabel(&lab, 3, kFile);
  const struct {
    int kind;
    const char *name;
  } kinds[] = {{OC_BRANCH, "OC_BRANCH"}, {OC_BZ, "OC_BZ"},   {OC_BNZ, "OC_BNZ"},   {OC_BC, "OC_BC"},
               {OC_BNC, "OC_BNC"},       {OC_BOV, "OC_BOV"}, {OC_BNOV, "OC_BNOV"}, {OC_BN, "OC_BN"},
               {OC_BNN, "OC_BNN"}};
  // Crosses nine branch kinds with five target settings, 45 combinations in all, building the
  // expected line from its parts. The record is reused for all targets of one kind.
  for (const auto &k : kinds) {
    const std::string end = k.kind == OC_BN || k.kind == OC_BNN ? "\n" : "";
    const std::string head = std::string("(   3): ") + k.name + " ";
    ocode_t *oc = ocodeCreate();
    oc->type = k.kind;
    oc->line = 3;
    const struct {
      int target;
      std::string text;
    } targets[] = {{LITERAL_BRANCH, "-4"}, {SYMBOL_BRANCH, "L1"}, {LABEL_BRANCH, "L1"}, {BLOCK_BRANCH, "block #2"}, {7, "xxxx"}};
    for (const auto &t : targets) {
      // The last setting, 7, is no known target kind. No case below stores data for it, so the
      // record still holds the previous target and the printer has to write xxxx without using
      // that.
      oc->data.branch.type = t.target;
      switch (t.target) {
        case LITERAL_BRANCH: oc->data.branch.data.literal = -4; break;
        case SYMBOL_BRANCH: oc->data.branch.data.sym = &lab; break;
        case LABEL_BRANCH: oc->data.branch.data.label = label; break;
        case BLOCK_BRANCH: oc->data.branch.data.block = &block; break;
      }
      int result = 0;
      EXPECT_EQ(printed(oc, 1, &result), head + t.text + end + "\n");
      EXPECT_EQ(result, 1);
    }
    ocode_free(oc);
  }
  ocode_free(label);
}

TEST(PrintOcode, LongNamesAreNotCut) {
  // The symbol refers to this string's characters directly, so the string must neither change nor
  // go away before the record has been printed.
  std::string name(3000, 'q');
  sym_t s = make_sym(name.c_str());
  ocode_t *oc = objInst(ivzk_CALL(&s, 0, 0), 1, kFile);
  // Nothing follows the final operand here: the text is already far wider than the 25 columns that
  // short instructions are filled to.
  EXPECT_EQ(printed(oc, 0), "(   1): call " + name + ", 0");
  ocode_free(oc);
}

// ---- In-line assembly --------------------------------------------------------------------------

constexpr int kDevice = 233;  // the extended program's default device

// Owns the items and operands of one block.
struct AsmBlock {
  // Items and operands are chained by raw pointers into these containers. A deque keeps its
  // existing elements in place when more are pushed at the back, whereas a vector could move them
  // and leave the chains dangling.
  std::deque<hinst_t> items;
  std::deque<asm_operand_t> operands;
  struct Operand {
    // A null symbol makes the operand the literal given in value. With a symbol, value is the
    // offset added to it.
    sym_t *sym;
    long value;
  };
  // Stores the operands, links them in the order given and hooks the first to the item. Without
  // operands the item's list stays null. It returns the block, so calls can be chained.
  AsmBlock &inst(const char *mnemonic, std::vector<Operand> ops, long line) {
    hinst_t item{};
    item.type = INST_HINST;
    item.name = const_cast<char *>(mnemonic);
    item.line = line;
    item.file = const_cast<char *>(kFile);
    asm_operand_t *prev = nullptr;
    for (const Operand &o : ops) {
      // The last field is the link to the next operand. It starts null and is filled in when
      // another operand follows, so the final one ends the list.
      operands.push_back(asm_operand_t{o.sym ? o.sym->name : nullptr, o.sym, o.value, nullptr});
      if (prev) prev->next = &operands.back();
      else item.operands = &operands.back();
      prev = &operands.back();
    }
    return push(item);
  }
  AsmBlock &label(sym_t *sym, long line) {
    hinst_t item{};
    item.type = LABEL_HINST;
    item.name = sym->name;
    item.sym = sym;
    item.line = line;
    item.file = const_cast<char *>(kFile);
    return push(item);
  }
  AsmBlock &push(const hinst_t &item) {
    items.push_back(item);
    // The link is made through the stored copies: the item that was last before this call now
    // leads to the new last one, whose own next is still null.
    if (items.size() > 1) items[items.size() - 2].next = &items.back();
    return *this;
  }
  // An empty block is passed on as a null pointer, which objInlineAssembly answers with an empty
  // list.
  hinst_t *head() { return items.empty() ? nullptr : &items.front(); }
};

class InlineAssembly : public ::testing::Test {
 protected:
  // Only the address is taken when y is built. The range is filled in by SetUp, before any test
  // body runs.
  type_t near_type{};
  sym_t x = make_sym("x"), y = make_sym("y", &near_type), f = make_sym("f"), lab = make_sym("done");
  int saved_processor = 0;
  void SetUp() override {
    near_type.range = NEAR_RANGE;
    // The error count is shared by the whole process, so it is cleared before each test and the
    // counts checked later refer to that test alone.
    cerror_reset();
    // These globals give the file name and the line in the messages. The items carry their own
    // lines, so the starting value of 1 should not appear in any of them.
    yyfilename = "/src/t.c";
    yylineno = 1;
    // The selected processor is global too. It is noted here and put back in TearDown, so that
    // other tests see the one they started with.
    saved_processor = GetProcessor();
    SetProcessor(kDevice);
  }
  void TearDown() override {
    cerror_reset();
    SetProcessor(saved_processor);
  }
  // Runs the block, capturing the diagnostics.
  ocode_t *run(AsmBlock &block, std::string *messages) {
    // Diagnostics go to standard output, so the text is captured around the call and can be
    // compared word for word.
    testing::internal::CaptureStdout();
    ocode_t *list = objInlineAssembly(block.head());
    *messages = testing::internal::GetCapturedStdout();
    return list;
  }
  static const inst_t *ins(const ocode_t *oc) { return oc->data.inst.ins; }
};

// Checks all that a symbolic operand holds: the symbol by identity, the offset, and the
// relocation, which tells how the address is to be filled into that particular word.
void expect_sym(const inst_operand_t &op, const sym_t *sym, int offset, uint16_t reloc) {
  EXPECT_EQ(op.type, SYMBOL_OP);
  EXPECT_EQ(op.data.symbol.sym, sym);
  EXPECT_EQ(op.offset, offset);
  EXPECT_EQ(op.reloc_type, reloc);
}
void expect_lit(const inst_operand_t &op, int value) {
  EXPECT_EQ(op.type, LITERAL_OP);
  EXPECT_EQ(op.data.literal, value);
}

TEST_F(InlineAssembly, RecordsInItemOrderWithSecondWords) {
  AsmBlock block;
  block.label(&lab, 10)
      .inst("movff", {{&x, 0}, {&y, 1}}, 11)
      .inst("CALL", {{nullptr, 0x1234}, {nullptr, 0}}, 12)
      .inst("goto", {{&f, 2}}, 13)
      .inst("lfsr", {{nullptr, 1}, {nullptr, 0x2A5}}, 14)
      .inst("lfsr", {{nullptr, 2}, {&x, 4}}, 15);
  if (vrc_extended_mode)
    block.inst("movsf", {{nullptr, 3}, {&y, 0}}, 16).inst("movss", {{nullptr, 3}, {nullptr, 0x104}}, 17);
  std::string messages;
  ocode_t *list = run(block, &messages);
  EXPECT_EQ(messages, "");
  EXPECT_EQ(get_error_count(), 0);
  std::vector<ocode_t *> r = walk(list);
  // Each of the five instructions takes two words, so with the label there are 1 + 5 * 2 = 11
  // records. The two extended ones add four more.
  ASSERT_EQ(r.size(), vrc_extended_mode ? 15u : 11u);

  EXPECT_EQ(r[0]->type, OC_LABEL);
  EXPECT_EQ(r[0]->data.label.sym, &lab);
  EXPECT_EQ(lab.data.label.ocode, r[0]);
  for (size_t i = 1; i < r.size(); ++i) {
    ASSERT_EQ(r[i]->type, OC_INST);
    EXPECT_EQ(ins(r[i])->inline_asm, 1);
    EXPECT_EQ(r[i]->file, kFile);
  }
  // Both words of an instruction carry the line of the item they came from.
  EXPECT_EQ(r[1]->line, 11);
  EXPECT_EQ(r[2]->line, 11);

  // MOVFF: the destination stays symbolic without a relocation; the second word carries it.
  EXPECT_EQ(ins(r[1])->opcode, INST_MOVFF);
  expect_sym(ins(r[1])->operand[0], &x, 0, REL_MOVFF1);
  expect_sym(ins(r[1])->operand[1], &y, 1, REL_NONE);
  EXPECT_EQ(ins(r[2])->opcode, INST_WORD2);
  expect_sym(ins(r[2])->operand[0], &y, 1, REL_MOVFF2);

  // A literal CALL address is a byte address split into word-address fields.
  EXPECT_EQ(ins(r[3])->opcode, INST_CALL);
  // The address 0x1234 is halved to the word address 0x91A, and the second word gets 0x91A >> 8 =
  // 9. Printing doubles the stored value again, which gives 4660, the 0x1234 that was written.
  expect_lit(ins(r[3])->operand[0], 0x91A);
  expect_lit(ins(r[3])->operand[1], 0);
  expect_lit(ins(r[4])->operand[0], 9);
  EXPECT_STREQ(inst_print(ins(r[3])), "call 4660, 0");

  EXPECT_EQ(ins(r[5])->opcode, INST_GOTO);
  expect_sym(ins(r[5])->operand[0], &f, 2, REL_GOTO);
  expect_sym(ins(r[6])->operand[0], &f, 2, REL_WORD2);

  // The literal 0x2A5 is divided between the words: the first holds the FSR number 1 and the upper
  // part 2, the second the low byte 0xA5.
  expect_lit(ins(r[7])->operand[0], 1);
  expect_lit(ins(r[7])->operand[1], 2);
  expect_lit(ins(r[8])->operand[0], 0xA5);

  expect_lit(ins(r[9])->operand[0], 2);
  expect_sym(ins(r[9])->operand[1], &x, 4, REL_LFSR1);
  expect_sym(ins(r[10])->operand[0], &x, 4, REL_LFSR2);
  // Without the extended instructions the list ends after the second lfsr, so the checks below
  // would read past the end of r.
  if (!vrc_extended_mode) return objFree(list);

  EXPECT_EQ(ins(r[11])->opcode, INST_MOVSF);
  expect_lit(ins(r[11])->operand[0], 3);
  expect_sym(ins(r[11])->operand[1], &y, 0, REL_NONE);
  expect_sym(ins(r[12])->operand[0], &y, 0, REL_MOVFF2);

  // Other two-word literals stay whole in both words.
  EXPECT_EQ(ins(r[13])->opcode, INST_MOVSS);
  expect_lit(ins(r[13])->operand[1], 0x104);
  EXPECT_EQ(ins(r[14])->opcode, INST_WORD2);
  expect_lit(ins(r[14])->operand[0], 0x104);
  objFree(list);
}

TEST_F(InlineAssembly, ByteInstructionsTakeTheOperandsAsWritten) {
  AsmBlock block;
  block.inst("addwf", {{&y, 0}, {nullptr, 1}, {nullptr, 1}}, 18);
  std::string messages;
  ocode_t *list = run(block, &messages);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  expect_sym(ins(list)->operand[0], &y, 0, REL_FILE);
  expect_lit(ins(list)->operand[1], 1);
  expect_lit(ins(list)->operand[2], 1);  // not derived from the near symbol
  objFree(list);
}

TEST_F(InlineAssembly, FsrThreeBecomesTheReturnAdjustForms) {
  if (!vrc_extended_mode) GTEST_SKIP() << "no extended instructions";
  struct Case {
    const char *mnemonic;
    int fsr;
    int opcode;
  };
  // The numbers 3, 7 and 0x13 all have their two lowest bits set and are treated as FSR 3, while 2
  // and 0 keep the plain form. The mnemonic is matched regardless of case.
  const Case cases[] = {
      {"addfsr", 3, INST_ADDULNK}, {"subfsr", 7, INST_SUBULNK}, {"addfsr", 2, INST_ADDFSR},
      {"subfsr", 0, INST_SUBFSR},  {"ADDFSR", 0x13, INST_ADDULNK},
  };
  for (const Case &c : cases) {
    AsmBlock block;
    block.inst(c.mnemonic, {{nullptr, c.fsr}, {nullptr, 5}}, 3);
    std::string messages;
    ocode_t *list = run(block, &messages);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ins(list)->opcode, c.opcode) << c.mnemonic << " " << c.fsr;
    if (c.opcode == INST_ADDULNK || c.opcode == INST_SUBULNK) {
      // The rewritten form has no FSR operand: the number is dropped and the constant 5 moves up
      // to the first place.
      expect_lit(ins(list)->operand[0], 5);
      EXPECT_EQ(ins(list)->operand[1].type, NO_OPERAND);
    } else {
      expect_lit(ins(list)->operand[0], c.fsr);
      expect_lit(ins(list)->operand[1], 5);
    }
    objFree(list);
  }
}

TEST_F(InlineAssembly, ExtendedMnemonicsAreAccepted) {
  if (!vrc_extended_mode) GTEST_SKIP() << "no extended instructions";
  AsmBlock block;
  block.inst("pushl", {{nullptr, 7}}, 1).inst("subulnk", {{nullptr, 2}}, 2).inst("callw", {}, 3);
  std::string messages;
  ocode_t *list = run(block, &messages);
  EXPECT_EQ(messages, "");
  std::vector<ocode_t *> r = walk(list);
  // All three fit in one word, so no second-word records appear between them.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(ins(r[0])->opcode, INST_PUSHL);
  EXPECT_EQ(ins(r[1])->opcode, INST_SUBULNK);
  EXPECT_EQ(ins(r[2])->opcode, INST_CALLW);
  objFree(list);
}

TEST_F(InlineAssembly, MessagesNameTheItemsLine) {
  // The name is asked for instead of written out, so the expected text follows whatever the device
  // table calls this processor.
  const std::string device = getDvsProcName(kDevice);
  AsmBlock block;
  // Eight items, each with one mistake. Those with a wrong operand count or an unknown mnemonic
  // produce no record, while those with a symbol in a literal's place are reported and still
  // produced.
  block.inst("movwf", {{&x, 0}}, 21)                                   // 1251: no access bit
      .inst("movwf", {{&x, 0}, {nullptr, 0}, {nullptr, 1}}, 22)        // 1251: one too many
      .inst("addwf", {{&x, 0}, {nullptr, 1}, {nullptr, 0}, {nullptr, 0}}, 23)
      .inst("frob", {}, 24)                                            // 1252
      .inst("bcf", {{&x, 0}, {&y, 0}, {nullptr, 1}}, 25)               // 1250 two
      .inst("addwf", {{&x, 0}, {nullptr, 1}, {&y, 0}}, 26)             // 1250 three
      .inst("return", {{&f, 0}}, 27)                                   // 1250 one
      .inst("movss", {{nullptr, 1}, {&y, 0}}, 28);  // 1250 two: no relocation; not an instruction here
  std::string messages;
  ocode_t *list = run(block, &messages);
  EXPECT_EQ(messages,
            "/src/t.c:21:Error [1251] 'movwf' operand count mismatch\n"
            "/src/t.c:22:Error [1251] 'movwf' operand count mismatch\n"
            "/src/t.c:23:Error [1251] 'addwf' operand count mismatch\n"
            "/src/t.c:24:Error [1252] invalid opcode 'frob' detected for processor '" + device + "'\n"
            "/src/t.c:25:Error [1250] 'bcf' operand two must be a literal\n"
            "/src/t.c:26:Error [1250] 'addwf' operand three must be a literal\n"
            "/src/t.c:27:Error [1250] 'return' operand one must be a literal\n" +
                std::string(vrc_extended_mode
                                ? "/src/t.c:28:Error [1250] 'movss' operand two must be a literal\n"
                                : "/src/t.c:28:Error [1252] invalid opcode 'movss' detected for processor '" +
                                      device + "'\n"));
  // One error per item, and the work goes on after each. The global line number is left at the
  // line of the last item.
  EXPECT_EQ(get_error_count(), 8);
  EXPECT_EQ(yylineno, 28);
  // The 1250 instructions stay, with the operand replaced by 0.
  std::vector<ocode_t *> r = walk(list);
  // What remains is bcf, addwf and return. In extended mode movss is also kept, with both its
  // words, which makes five records.
  ASSERT_EQ(r.size(), vrc_extended_mode ? 5u : 3u);
  EXPECT_EQ(ins(r[0])->opcode, INST_BCF);
  expect_sym(ins(r[0])->operand[0], &x, 0, REL_FILE);
  expect_lit(ins(r[0])->operand[1], 0);
  expect_lit(ins(r[1])->operand[2], 0);
  EXPECT_EQ(ins(r[2])->opcode, INST_RETURN);
  expect_lit(ins(r[2])->operand[0], 0);
  if (!vrc_extended_mode) return objFree(list);
  EXPECT_EQ(ins(r[3])->opcode, INST_MOVSS);
  // The replacement value 0 reaches both words of movss, so no trace of the symbol is left in the
  // second one either.
  expect_lit(ins(r[3])->operand[1], 0);
  expect_lit(ins(r[4])->operand[0], 0);
  objFree(list);
}

TEST_F(InlineAssembly, EmptyWhenEveryItemFails) {
  AsmBlock block;
  block.inst("movwf", {{&x, 0}}, 1).inst("bogus", {}, 2);
  std::string messages;
  // The first item has too few operands and the second has no known opcode. Neither leaves a
  // record, so the result is null, the same as for a block without items.
  EXPECT_EQ(run(block, &messages), nullptr);
  EXPECT_EQ(get_error_count(), 2);
  AsmBlock none;
  EXPECT_EQ(run(none, &messages), nullptr);
}

// Without the extended instructions their eight mnemonics are unknown (1252) and an FSR
// number of 3 is not rewritten; the block goes on after each.
TEST_F(InlineAssembly, ExtendedMnemonicsAreUnknownWithoutThem) {
  if (vrc_extended_mode) GTEST_SKIP() << "the extended program knows them";
  const std::string device = getDvsProcName(kDevice);
  const char *const words[] = {"ADDFSR", "addulnk", "callw", "movsf", "movss", "pushl", "subfsr", "SUBULNK"};
  AsmBlock block;
  long line = 30;
  std::string expected;
  for (const char *w : words) {
    // All eight get the same two operands, which would be the wrong number for some, such as
    // callw. Still only 1252 is expected, so an unknown mnemonic is reported before operands are
    // counted.
    block.inst(w, {{nullptr, 3}, {nullptr, 5}}, line);
    // The message repeats the mnemonic in the case in which it was written, so ADDFSR stays in
    // capitals.
    expected += "/src/t.c:" + std::to_string(line++) + ":Error [1252] invalid opcode '" + w +
                "' detected for processor '" + device + "'\n";
  }
  // A valid instruction after the eight failures shows that the block is processed to its end. It
  // is the only record left.
  block.inst("nop", {}, line);
  std::string messages;
  ocode_t *list = run(block, &messages);
  EXPECT_EQ(messages, expected);
  EXPECT_EQ(get_error_count(), 8);
  std::vector<ocode_t *> r = walk(list);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(ins(r[0])->opcode, INST_NOP);
  objFree(list);
}

TEST_F(InlineAssembly, UnknownItemKindFails) {
  AsmBlock block;
  block.inst("nop", {}, 1);
  // Overwrites the kind after the item was built, since AsmBlock itself makes only instruction and
  // label items. Such a value is an internal error and not a message to the user.
  block.items.front().type = 2;
  EXPECT_DEATH(objInlineAssembly(block.head()), kDeath);
}

TEST(ObjPragma, IsNeverReached) { EXPECT_DEATH(obj_pragma(), kDeath); }

}  // namespace
