// Low-level trees: nodes, copies, freeing, statement lists, predicates, names and the dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/mode.h"
#include "selector/brg.h"
#include "translate/pcodell.h"

namespace {

// Owns the types and symbols a test makes, so that nothing leaks under the sanitizers.
class Pcodell : public ::testing::Test {
 protected:
  // Trees and their copies only point to types and symbols, and pcodellFreeTree leaves these
  // alone. They are recorded here and released once in TearDown, while each test frees the trees
  // it builds.
  std::vector<type_t *> types;
  std::vector<sym_t *> syms;

  void TearDown() override {
    for (type_t *t : types) type_free(t);
    for (sym_t *s : syms) {
      std::free(s->name);
      std::free(s);
    }
  }

  type_t *basic(int base, bool is_signed = true) {
    type_t *t = type_create();
    t->type = BASIC_TYPE;
    t->data.basic.base = base;
    t->is_signed = is_signed;
    types.push_back(t);
    return t;
  }
  type_t *char_pointer() {
    type_t *c = type_create();
    c->type = BASIC_TYPE;
    c->data.basic.base = BT_CHAR;
    c->location = RAM_LOC;
    c->range = FAR_RANGE;
    // Only the pointer is recorded, so releasing the char type behind it is left to type_free(p).
    type_t *p = type_reference(c);
    types.push_back(p);
    return p;
  }
  sym_t *sym(const char *name) {
    sym_t *s = static_cast<sym_t *>(std::calloc(1, sizeof(sym_t)));
    s->name = strdup(name);
    syms.push_back(s);
    return s;
  }
  pcodell_t *node(int opcode, pcodell_t *l = nullptr, pcodell_t *r = nullptr, long line = 1) {
    return pcodell_create(opcode, l, r, line, "f.c");
  }
  // code and word are set independently: the code decides how the word is read, so a test can
  // leave stray bits above the constant's size.
  pcodell_t *constant(int opcode, int code, uint32_t word, type_t *type, long line = 1) {
    pcodell_t *p = node(opcode, nullptr, nullptr, line);
    p->data.expr.cnst.code = code;
    p->data.expr.cnst.value.word = word;
    p->type = type;
    return p;
  }
  pcodell_t *ident(int opcode, sym_t *s, long line = 1) {
    pcodell_t *p = node(opcode, nullptr, nullptr, line);
    p->data.expr.var.sym = s;
    return p;
  }
};

TEST_F(Pcodell, CreateSetsFiveMembersAndZeroesTheRest) {
  pcodell_t *l = node(I_NOP);
  pcodell_t *p = pcodell_create(I_MOV8, l, nullptr, 42, "x.c");
  EXPECT_EQ(p->opcode, I_MOV8);
  EXPECT_EQ(p->left, l);
  EXPECT_EQ(p->right, nullptr);
  EXPECT_EQ(p->line, 42u);
  EXPECT_STREQ(p->file, "x.c");
  EXPECT_EQ(p->type, nullptr);
  EXPECT_EQ(p->state, nullptr);
  EXPECT_EQ(p->value_size, 0);
  EXPECT_EQ(p->data.expr.size, 0);
  pcodellFreeTree(p);
  pcodellFreeTree(nullptr);
}

TEST_F(Pcodell, CopyIsDeepInNodesAndSharesTheRest) {
  type_t *t = basic(BT_CHAR);
  sym_t *x = sym("x");
  pcodell_t *tree = node(I_MOV8, node(I_IND8RAM8, ident(I_IDRAM8, x)),
                         constant(I_CNST8, CONST_S8, 5, t));
  tree->data.expr.size = 1;
  tree->value_size = 1;
  tree->type = t;
  pcodell_t *copy = pcodell_copy(tree);
  ASSERT_NE(copy, tree);
  EXPECT_EQ(copy->opcode, I_MOV8);
  EXPECT_EQ(copy->data.expr.size, 1);
  EXPECT_EQ(copy->value_size, 1);
  EXPECT_EQ(copy->type, t);
  ASSERT_NE(copy->left, tree->left);
  ASSERT_NE(copy->left->left, tree->left->left);
  EXPECT_EQ(copy->left->left->data.expr.var.sym, x);
  ASSERT_NE(copy->right, tree->right);
  EXPECT_EQ(copy->right->data.expr.cnst.value.word, 5u);
  EXPECT_EQ(pcodell_copy(nullptr), nullptr);
  // With the original gone, reading a node that the copy still shared with it would touch freed
  // memory.
  pcodellFreeTree(tree);
  // The copy outlives its original.
  EXPECT_EQ(copy->left->left->data.expr.var.sym, x);
  pcodellFreeTree(copy);
}

TEST_F(Pcodell, FreeTreeLeavesTheSelectorStatesToTheirPool) {
  pcodell_t *tree = node(I_LNOT, node(I_TST8, node(I_CNST8)));
  // The root and a leaf both get a state, so the recursive free is checked at the top and at the
  // bottom. The pool is released only after the tree that points into it.
  tree->state = static_cast<brg_state_t *>(brg_state_alloc(64));
  tree->left->left->state = static_cast<brg_state_t *>(brg_state_alloc(16));
  pcodellFreeTree(tree);  // the sanitizers report a free of pooled room
  brg_release_states();
}

// A list joined into ever larger lists, as nested statements are, and grown after its last
// node behind its back, still takes appends at its true end.
TEST_F(Pcodell, AppendsFindTheEndOfListsJoinedInsideOthers) {
  auto one = [&](uint32_t line) { return stmtCreate(node(I_NOP, nullptr, nullptr, line)); };
  stmt_t *inner = stmtAppend(one(2), one(3));
  // The outer list is now 1, 2, 3 with inner's head as its second node; from here on both
  // variables point into one chain.
  stmt_t *outer = stmtAppend(one(1), inner);
  stmtAppend(inner, one(4));  // the inner head's mark is the outer list's middle now
  stmtAppend(outer, one(5));
  // Node 6 goes in through stmtInsertAfter, not through stmtAppend on outer; the joined pair 7, 8
  // must still land behind it.
  stmtInsertAfter(stmtLast(outer), one(6));
  stmtAppend(outer, stmtAppend(one(7), one(8)));
  // Starts from the middle of the chain, yet 9 must go behind 8, the end of the whole chain.
  stmtAppend(inner, one(9));
  EXPECT_EQ(stmtLast(inner)->tree->line, 9u);
  std::vector<uint32_t> lines;
  for (stmt_t *s = outer; s != nullptr; s = s->next) {
    if (s->next != nullptr) { EXPECT_EQ(s->next->prev, s); }
    lines.push_back(s->tree->line);
  }
  EXPECT_EQ(lines, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // One call from the real head frees the nine nodes; inner lies within that chain and must not be
  // freed again.
  stmtFreeList(outer);
}

TEST_F(Pcodell, StatementListOperations) {
  stmt_t *a = stmtCreate(node(I_NOP, nullptr, nullptr, 1));
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(a->prev, nullptr);
  stmt_t *a2 = stmtCreate(node(I_NOP, nullptr, nullptr, 2));
  EXPECT_EQ(stmtAppend(a, a2), a);

  // A list of three joins whole, its head linked back to the old last node.
  stmt_t *b = stmtCreate(node(I_NOP, nullptr, nullptr, 10));
  stmtAppend(b, stmtCreate(node(I_NOP, nullptr, nullptr, 11)));
  stmtAppend(b, stmtCreate(node(I_NOP, nullptr, nullptr, 12)));
  EXPECT_EQ(stmtAppend(a, b), a);
  EXPECT_EQ(b->prev, a2);
  EXPECT_EQ(a2->next, b);

  // Inserting after the middle and after the last node.
  stmtInsertAfter(a, stmtCreate(node(I_NOP, nullptr, nullptr, 1)));
  stmt_t *last = b->next->next;
  stmtInsertAfter(last, stmtCreate(node(I_NOP, nullptr, nullptr, 13)));

  std::vector<uint32_t> forward, backward;
  stmt_t *s = a;
  // Stops on the last node rather than past it, so that s can then walk back along prev; the last
  // line number is added separately.
  for (; s->next != nullptr; s = s->next) forward.push_back(s->tree->line);
  forward.push_back(s->tree->line);
  for (; s != nullptr; s = s->prev) backward.insert(backward.begin(), s->tree->line);
  EXPECT_EQ(forward, (std::vector<uint32_t>{1, 1, 2, 10, 11, 12, 13}));
  EXPECT_EQ(backward, forward);
  stmtFreeList(a);
  stmtFreeList(nullptr);
}

// A predicate with the inclusive opcode range on which it must hold. Its result is compared with a
// bool, so it has to return exactly 1 or 0, not just some nonzero value.
struct RangeCase {
  int (*predicate)(const pcodell_t *);
  const char *name;
  int first, last;
};

TEST_F(Pcodell, PredicatesHoldExactlyOnTheirOperatorRanges) {
  const RangeCase cases[] = {
      {isPcodellBitfield, "bitfield", I_BITFROM16, I_BITFRAM16},
      {isPcodellIdentifier, "identifier", I_IDROM16, I_IDSTK},
      {is_identifier, "is_identifier", I_IDROM16, I_IDSTK},
      {isPcodellSimpleAssignment, "assignment", I_MOV8, I_MOVX},
      {isPcodellNop, "nop", I_NOP, I_NOP},
      {isPcodellIndirection, "indirection", I_IND8RAM8, I_INDXROM24},
      {is_pcodell_constant, "constant", I_CNST8, I_CNSTF},
  };
  pcodell_t *p = node(I_NOP);
  for (const RangeCase &c : cases) {
    // Opcodes run from 100 to 377, so 99 and 378 probe just outside both ends. One node is reused
    // with only its opcode changed.
    for (int op = 99; op <= 378; ++op) {
      p->opcode = op;
      EXPECT_EQ(c.predicate(p), op >= c.first && op <= c.last) << c.name << " " << op;
    }
  }
  for (int op = 99; op <= 378; ++op) {
    p->opcode = op;
    // The non-extended program's float additions 145 and 150 count too.
    bool commutative = vrc_extended_mode ? (op >= I_cop8 && op <= I_cop32) || (op >= I_cop8A && op <= I_cop32A)
                                         : op >= 141 && op <= 150;
    // In extended mode 145 and 150 lie just behind the two ranges and are left out; otherwise 141
    // to 150 count without a break.
    EXPECT_EQ(is_pcodell_commutativeOperator(p), commutative) << op;
    EXPECT_EQ(is_opcode_cast(op), op >= 326 && op <= 355) << op;
  }
  pcodellFreeTree(p);
}

TEST_F(Pcodell, IsZero) {
  // The last two rows show that a value of 0 is not enough: a constant of pointer type and an
  // I_INITX node both count as not zero.
  struct {
    int opcode, code;
    uint32_t word;
    type_t *type;
    int zero;
  } cases[] = {
      {I_CNST8, CONST_S8, 0xffffff00u, basic(BT_CHAR), 1},  // only the code's bytes count
      {I_CNST16, CONST_U16, 1, basic(BT_INT, false), 0},
      {I_CNSTF, CONST_FLOAT, 0x80000000u, basic(BT_FLOAT), 1},  // -0.0
      {I_CNSTF, CONST_FLOAT, 0x3f800000u, basic(BT_FLOAT), 0},
      {I_CNST16, CONST_U16, 0, char_pointer(), 0},
      {I_INITX, CONST_U8, 0, basic(BT_CHAR), 0},
  };
  for (const auto &c : cases) {
    pcodell_t *p = constant(c.opcode, c.code, c.word, c.type);
    EXPECT_EQ(isPcodellZero(p), c.zero) << c.opcode << " " << c.word;
    pcodellFreeTree(p);
  }
}

TEST_F(Pcodell, FunctionSymbolOfProgramMemoryIdentifiers) {
  sym_t *f = sym("f");
  for (int op : {I_IDROM16, I_IDROM24, I_IDRAM8, I_IDRAM16, I_IDSTK}) {
    pcodell_t *p = ident(op, f);
    // The comparison works because the two ROM identifiers are numbered before the RAM and stack
    // ones.
    EXPECT_EQ(ll_get_function_sym(p), op <= I_IDROM24 ? f : nullptr) << op;
    pcodellFreeTree(p);
  }
}

TEST_F(Pcodell, LvalueMarkOfIndirections) {
  sym_t *s = sym("s");
  // A plain indirection designates an object.
  pcodell_t *ind = node(I_IND16RAM16, ident(I_IDRAM16, s));
  set_pcodell_lvalue(ind);
  EXPECT_EQ(ind->data.expr.lvalue, 1u);

  // A member of *p copies the mark of *p; the mark bit alone changes.
  pcodell_t *member = node(I_IND8RAM16, node(I_MEMBERRAM16, ind));
  member->data.expr.size = 1;
  set_pcodell_lvalue(member);
  EXPECT_EQ(member->data.expr.lvalue, 1u);
  EXPECT_EQ(member->data.expr.size, 1);
  // Clearing the inner mark and marking again gives 0, which shows that the mark is copied from *p
  // and not simply set.
  ind->data.expr.lvalue = 0;
  set_pcodell_lvalue(member);
  EXPECT_EQ(member->data.expr.lvalue, 0u);
  pcodellFreeTree(member);

  // A member or bit-field of a temporary value is not modifiable.
  for (int temporary : {I_CALL16, I_MOVX, I_CONDX, I_RIGHT}) {
    pcodell_t *p = node(I_IND8RAM16, node(I_BITFRAM16, node(temporary)));
    // Preset to 1, so that the 0 below proves that set_pcodell_lvalue clears the mark.
    p->data.expr.lvalue = 1;
    set_pcodell_lvalue(p);
    EXPECT_EQ(p->data.expr.lvalue, 0u) << temporary;
    pcodellFreeTree(p);
  }
}

TEST_F(Pcodell, LvalueMarkInternalErrors) {
  pcodell_t *not_indirection = node(I_MOV8);
  EXPECT_DEATH(set_pcodell_lvalue(not_indirection), "Internal compiler error");
  // A member of a constant has neither an indirection to copy a mark from nor one of the
  // temporaries below it, so no mark can be derived.
  pcodell_t *odd_aggregate = node(I_IND8RAM8, node(I_MEMBERRAM8, node(I_CNST16)));
  EXPECT_DEATH(set_pcodell_lvalue(odd_aggregate), "Internal compiler error");
  // The failing calls ran in child processes, so both trees are still whole here and need freeing.
  pcodellFreeTree(not_indirection);
  pcodellFreeTree(odd_aggregate);
}

TEST_F(Pcodell, OpcodeNames) {
  // Sample rows tie numbers to names; a null name means the code must have none, as for 99 and
  // 378, the neighbours of the range.
  struct {
    int code;
    const char *name;
  } cases[] = {
      {100, "I_NOP"},          {105, "I_PREINCFRAM"},  {140, "I_PSTDECFROM"},
      {141, "I_cop8"},         {145, "I_ADDF"},        {146, "I_cop8A"},
      {150, "I_ADDFA"},        {151, "I_SUB8"},        {178, "I_MOD32U"},
      {183, "I_MUL8AS"},       {209, "I_MOD32AU"},     {224, "I_CONDSEP"},
      {229, "I_IDSTK"},        {249, "I_INDXROM24"},   {253, "I_BITFRAM16"},
      {257, "I_MEMBERROM24"},  {287, "I_GT8U"},        {300, "I_LTF"},
      {320, "I_ARGNOP"},       {337, "I_C24TO32U"},    {339, "I_C8STOF"},
      {355, "I_C32TO24"},      {361, "I_INITX"},       {367, "I_GOTO"},
      {373, "I_RETX"},         {377, "I_SECTION"},     {99, nullptr},
      {378, nullptr},          {0, nullptr},
  };
  for (const auto &c : cases) {
    if (c.name == nullptr)
      EXPECT_EQ(pcodell_get_opcode_name(c.code), nullptr) << c.code;
    else
      EXPECT_STREQ(pcodell_get_opcode_name(c.code), c.name) << c.code;
  }
  // The samples skip many codes, so this loop checks that no opcode in the range lacks a name.
  for (int op = I_NOP; op <= I_SECTION; ++op) EXPECT_NE(pcodell_get_opcode_name(op), nullptr) << op;
}

TEST_F(Pcodell, DumpOfAnAssignment) {
  sym_t *x = sym("x"), *y = sym("y");
  type_t *c = basic(BT_CHAR);
  // The right side of x = y + 1: an identifier node stands for an address, so both y here and x
  // below sit under an I_IND8RAM8.
  pcodell_t *sum = node(I_cop8, node(I_IND8RAM8, ident(I_IDRAM8, y, 12), nullptr, 12),
                        constant(I_CNST8, CONST_S8, 1, c, 12), 12);
  // I_cop8 covers more than one operator; cop selects which, and the dump adds it in parentheses.
  sum->data.expr.cop = B_ADD;
  pcodell_t *tree = node(I_MOV8, node(I_IND8RAM8, ident(I_IDRAM8, x, 12), nullptr, 12), sum, 12);
  testing::internal::CaptureStdout();
  // A node is printed before its left and right children, with the line number in 4 columns and
  // four spaces per level.
  pcodell_dbg_dump_tree(tree);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  12: I_MOV8\n"
            "  12:     I_IND8RAM8\n"
            "  12:         I_IDRAM8(x)\n"
            "  12:     I_cop8(B_ADD)\n"
            "  12:         I_IND8RAM8\n"
            "  12:             I_IDRAM8(y)\n"
            "  12:         I_CNST8(1)\n");
  pcodellFreeTree(tree);
}

TEST_F(Pcodell, DumpOfEveryLeafKind) {
  sym_t *lbl = sym("L1");
  pcodell_t *jump = node(I_JMP, nullptr, nullptr, 3);
  jump->data.jmp.lbl = lbl;
  pcodell_t *label = node(I_LABEL, nullptr, nullptr, 12345);
  label->data.label.sym = lbl;
  // 0xfffe read as a signed 16-bit value is 65534 - 65536 = -2.
  pcodell_t *negative = constant(I_CNST16, CONST_S16, 0xfffeu, basic(BT_INT), 4);
  // 0x3fc00000 has sign 0, exponent 127 - 127 = 0 and fraction 0.5, which makes 1.5.
  pcodell_t *real = constant(I_CNSTF, CONST_FLOAT, 0x3fc00000u, basic(BT_FLOAT), 4);
  // For a constant of pointer type the dump gives the opcode alone and leaves out the 7.
  pcodell_t *pointer = constant(I_CNST16, CONST_U16, 7, char_pointer(), 4);
  pcodell_t *xor_op = node(I_cop32A, nullptr, nullptr, 5);
  xor_op->data.expr.cop = B_XOR;
  pcodell_t *addf = node(I_ADDF, nullptr, nullptr, 5);
  // 378 is one past I_SECTION and has no name, so the dump prints --ERROR-- in its place.
  pcodell_t *bad = node(378, nullptr, nullptr, 6);
  testing::internal::CaptureStdout();
  for (pcodell_t *p : {jump, label, negative, real, pointer, xor_op, addf, bad})
    pcodell_dbg_dump_tree(p);
  pcodell_dbg_dump_tree(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "   3: I_JMP(L1)\n"
            "12345: I_LABEL(L1)\n"
            "   4: I_CNST16(-2)\n"
            "   4: I_CNSTF(1.500000)\n"
            "   4: I_CNST16\n"
            "   5: I_cop32A(B_XOR)\n"
            "   5: I_ADDF" + std::string(vrc_extended_mode ? "" : "(B_ADD)") + "\n"
            "   6: --ERROR--\n");
  for (pcodell_t *p : {jump, label, negative, real, pointer, xor_op, addf, bad}) pcodellFreeTree(p);
}

}  // namespace
