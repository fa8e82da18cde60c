// Syntax-tree and declared-type records: building, list operations, printing and
// freeing (run under AddressSanitizer, a leak shows as a failure).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/pcodehl.h"

namespace {

// Small trees and type lists are built by hand, checked field by field or as captured print
// output, and then released. ident, cnst and node make the nodes, and codes and codes_backwards
// flatten a type list along next and along prev so that both link directions can be compared.
// Ownership runs through the tests: freeing a root takes its children with it, while data the tree
// does not own stays with the test.
const char *kFile = "t.c";

// The name is a heap copy because hl_free_ast releases it along with an identifier node; a literal
// here would reach free.
pcodehl_t *ident(const char *name, long line = 1) {
  pcodehl_t *n = new_pcodehl(H_IDENT, nullptr, nullptr, line, kFile);
  n->data.name = strdup(name);
  return n;
}

pcodehl_t *cnst(int value, long line = 1) {
  pcodehl_t *n = new_pcodehl(H_CNST, nullptr, nullptr, line, kFile);
  n->data.cnst.code = CONST_S8;
  n->data.cnst.value.word = static_cast<uint32_t>(value);
  return n;
}

pcodehl_t *node(int op, pcodehl_t *l = nullptr, pcodehl_t *r = nullptr, long line = 1) {
  return new_pcodehl(op, l, r, line, kFile);
}

std::vector<int> codes(const typehl_t *list) {
  std::vector<int> v;
  for (const typenodehl_t *n = list->head; n != nullptr; n = n->next) v.push_back(n->code);
  return v;
}

// Walking prev from tail and inserting at the front gives the same order as codes, so a stale tail
// or a broken prev link shows up as a difference.
std::vector<int> codes_backwards(const typehl_t *list) {
  std::vector<int> v;
  for (const typenodehl_t *n = list->tail; n != nullptr; n = n->prev) v.insert(v.begin(), n->code);
  return v;
}

template <typename F>
std::string capture(F f) {
  testing::internal::CaptureStdout();
  f();
  // Pushes out text still held in the stdio buffer, so that it ends up in this capture.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Fixed numbers at every tenth opcode show roughly where an inserted or removed one shifted the
// rest. The table loop then requires row i to carry code 1000 + i, giving 79 rows for 1000 to
// 1078.
TEST(Opcodes, NumberingAndNames) {
  EXPECT_EQ(H_NOP, 1000);
  EXPECT_EQ(H_PREDEC, 1010);
  EXPECT_EQ(H_GTE, 1020);
  EXPECT_EQ(H_IF, 1030);
  EXPECT_EQ(H_FORPOST, 1040);
  EXPECT_EQ(H_ADDA, 1050);
  EXPECT_EQ(H_CONDSEP, 1060);
  EXPECT_EQ(H_CSTMT, 1070);
  EXPECT_EQ(H_PRAGMA, 1078);
  int rows = 0;
  for (const opcodename_t *row = opcodenames; row->name != nullptr; row++, rows++)
    EXPECT_EQ(row->code, 1000 + rows);
  EXPECT_EQ(rows, 79);
  EXPECT_STREQ(s_get_opcode_name(H_NOP), "H_NOP");
  EXPECT_STREQ(s_get_opcode_name(H_ILIST), "H_ILIST");
  EXPECT_STREQ(s_get_opcode_name(H_PRAGMA), "H_PRAGMA");
  EXPECT_EQ(s_get_opcode_name(999), nullptr);
  EXPECT_EQ(s_get_opcode_name(1079), nullptr);
}

TEST(Records, DataWordsHoldPointers) {
  EXPECT_EQ(sizeof(pcodehl_data_t), 10 * sizeof(void *));
  pcodehl_t *n = node(H_CSTMT);
  n->data.end_line = 42;
  n->data.end_file = strdup("x.c");
  EXPECT_EQ(n->data.word[0].i, 42);
  EXPECT_EQ(n->data.word[1].name, n->data.end_file);
  // The tree does not release end_file, so the test does, while the node still holds the pointer.
  std::free(n->data.end_file);
  hl_free_ast(n);
}

TEST(Records, NewNodeIsZeroedWithCopiedFile) {
  char file[] = "dir/f.c";
  pcodehl_t *l = node(H_NOP);
  pcodehl_t *n = new_pcodehl(H_ADD, l, nullptr, 7, file);
  EXPECT_EQ(n->opcode, H_ADD);
  EXPECT_EQ(n->left, l);
  EXPECT_EQ(n->right, nullptr);
  EXPECT_EQ(n->flat_next, nullptr);
  EXPECT_EQ(n->line, 7);
  EXPECT_STREQ(n->file, "dir/f.c");
  // Compares addresses, not text: the node keeps its own copy, so the caller's buffer may change
  // afterwards.
  EXPECT_NE(n->file, file);
  // Stops at word 1, since an H_ADD node has no room for more.
  EXPECT_EQ(n->data.word[0].i, 0);
  EXPECT_EQ(n->data.word[1].i, 0);
  hl_free_ast(n);
  // Only a pragma node holds all ten words (the others two): they are zeroed too.
  pcodehl_t *p = new_pcodehl(H_PRAGMA, nullptr, nullptr, 7, file);
  for (const hlword_t &w : p->data.word) EXPECT_EQ(w.i, 0);
  hl_free_ast(p);
}

TEST(Trees, CommaOfAssignment) {
  // a = b, c
  pcodehl_t *t = node(H_COMMA, node(H_ASSIGN, ident("a"), ident("b")), ident("c"));
  EXPECT_EQ(t->left->opcode, H_ASSIGN);
  EXPECT_STREQ(t->left->left->data.name, "a");
  EXPECT_STREQ(t->right->data.name, "c");
  hl_free_ast(t);
}

TEST(Trees, CallsAndArguments) {
  // f()
  pcodehl_t *f = ident("f");
  f->data.is_callee = 1;
  // An empty argument list is a lone H_NOP on the right; otherwise H_ARG nodes nest to the right
  // and an H_NOP ends the chain.
  pcodehl_t *call0 = node(H_CALL, f, node(H_NOP));
  EXPECT_EQ(call0->right->opcode, H_NOP);
  // f(x, y)
  pcodehl_t *g = ident("f");
  g->data.is_callee = 1;
  pcodehl_t *call2 =
      node(H_CALL, g, node(H_ARG, ident("x"), node(H_ARG, ident("y"), node(H_NOP))));
  EXPECT_EQ(call2->left->data.is_callee, 1);
  EXPECT_STREQ(call2->right->left->data.name, "x");
  EXPECT_STREQ(call2->right->right->left->data.name, "y");
  EXPECT_EQ(call2->right->right->right->opcode, H_NOP);
  // A printed line has the file name right-aligned in 10 columns, the line number in 4, then four
  // spaces per tree level; a node comes before its left and right children.
  std::string out = capture([&] { hl_print_ast(call2); });
  EXPECT_EQ(out,
            "       t.c:   1: H_CALL\n"
            "       t.c:   1:     H_IDENT\n"
            "       t.c:   1:     H_ARG\n"
            "       t.c:   1:         H_IDENT\n"
            "       t.c:   1:         H_ARG\n"
            "       t.c:   1:             H_IDENT\n"
            "       t.c:   1:             H_NOP\n");
  hl_free_ast(call0);
  hl_free_ast(call2);
}

TEST(Trees, StatementListIsLeftNested) {
  pcodehl_t *s1 = node(H_BREAK, nullptr, nullptr, 1);
  pcodehl_t *s2 = node(H_CONTINUE, nullptr, nullptr, 2);
  pcodehl_t *s3 = node(H_RETURN, node(H_NOP), nullptr, 3);
  // The newest statement sits on the right and the earlier ones on the left, so source order is
  // read from the innermost list outwards.
  pcodehl_t *list = node(H_STMTLST, node(H_STMTLST, s1, s2), s3);
  EXPECT_EQ(list->left->left, s1);
  EXPECT_EQ(list->left->right, s2);
  EXPECT_EQ(list->right, s3);
  hl_free_ast(list);
}

TEST(Trees, BracedInitializerList) {
  // Stands for {1, 2, 3}: the innermost H_ILIST pairs the first value with H_NOP, and each outer
  // one adds the next value on its right.
  pcodehl_t *il = node(H_ILIST, node(H_ILIST, node(H_ILIST, cnst(1), node(H_NOP)), cnst(2)), cnst(3));
  il->data.braced |= 1;
  EXPECT_EQ(il->data.braced & 1, 1);
  EXPECT_EQ(il->left->data.braced, 0);
  EXPECT_EQ(il->left->left->left->data.cnst.code, CONST_S8);
  EXPECT_EQ(il->left->left->left->data.cnst.value.word, 1u);
  hl_free_ast(il);
}

TEST(Trees, ForEverPrintsInPrefixOrder) {
  pcodehl_t *body = node(H_BREAK, nullptr, nullptr, 12);
  // The loop is three nested nodes, each with its clause on the left and the remainder on the
  // right; the body is the right child of H_FORPOST. These three carry loop.c and the leaves t.c,
  // so the output shows that a line prints its own node's file.
  pcodehl_t *t = new_pcodehl(
      H_FORPRE, node(H_NOP, nullptr, nullptr, 12),
      new_pcodehl(H_FORCOND, node(H_NOP, nullptr, nullptr, 12),
                  new_pcodehl(H_FORPOST, node(H_NOP, nullptr, nullptr, 12), body, 12, "loop.c"),
                  12, "loop.c"),
      12, "loop.c");
  std::string out = capture([&] { hl_print_ast(t); });
  EXPECT_EQ(out,
            "    loop.c:  12: H_FORPRE\n"
            "       t.c:  12:     H_NOP\n"
            "    loop.c:  12:     H_FORCOND\n"
            "       t.c:  12:         H_NOP\n"
            "    loop.c:  12:         H_FORPOST\n"
            "       t.c:  12:             H_NOP\n"
            "       t.c:  12:             H_BREAK\n");
  hl_free_ast(t);
}

TEST(Trees, PrintingAnUnknownOperator) {
  // Code 999 has no name, and long_name.c has 11 characters, one more than the file column: it is
  // printed whole, not cut.
  pcodehl_t *t = new_pcodehl(H_IF, ident("c", 3), new_pcodehl(999, nullptr, nullptr, 1234, "long_name.c"), 3, "a.c");
  std::string out = capture([&] { hl_print_ast(t); });
  EXPECT_EQ(out,
            "       a.c:   3: H_IF\n"
            "       t.c:   3:     H_IDENT\n"
            "long_name.c:1234:     --ERRROR--\n");
  hl_free_ast(t);
  EXPECT_EQ(capture([] { hl_print_ast(nullptr); }), "");
}

TEST(Trees, FreeingReleasesOwnedData) {
  // A function definition: H_DEFLST(H_DECL(f, H_NOP), H_FUNCT(params, body)) with a string,
  // a member access, a label and a cast; every heap datum the tree owns is released.
  typehl_t *ftype = new_typehl();
  typehl_append(ftype, new_typenodehl(D_FUNCTION));
  typehl_append(ftype, new_typenodehl(D_INT));
  pcodehl_t *decl = node(H_DECL, ident("f"), node(H_NOP));
  // A declaration's type list belongs to the tree, unlike a cast's, so the test does not free it.
  decl->data.type = ftype;

  typehl_t *ptype = new_typehl();
  typehl_append(ptype, new_typenodehl(D_CHAR));
  pcodehl_t *param = node(H_DECL, ident("p"), node(H_NOP));
  param->data.type = ptype;

  pcodehl_t *str = node(H_STRING);
  str->data.str = static_cast<char *>(std::malloc(3));
  std::memcpy(str->data.str, "hi", 3);
  str->data.len = 2;

  pcodehl_t *member = node(H_MEMBER, ident("s"));
  member->data.name = const_cast<char *>("m");  // not owned by the node
  member->data.is_dot = 1;

  pcodehl_t *label = node(H_LABEL, node(H_NOP));
  label->data.name = const_cast<char *>("L1");  // not owned by the node

  pcodehl_t *body = node(H_CSTMT, node(H_NOP),
                         node(H_STMTLST, node(H_STMTLST, str, member), label));
  pcodehl_t *funct = node(H_FUNCT, param, body);
  // Unlike the label and member names, a function's name is heap memory that the tree releases.
  funct->data.name = strdup("f");
  pcodehl_t *root = node(H_DEFLST, node(H_DEFLST, decl, funct), node(H_NOP));
  hl_free_ast(root);
  hl_free_ast(nullptr);
}

TEST(Trees, FreeingADeepListNeedsNoDeepRecursion) {
  pcodehl_t *list = ident("s0");
  // Builds 299,999 nested H_STMTLST nodes down the left side; freeing them with one stack frame
  // per level could exhaust the stack.
  for (int i = 1; i < 300000; i++) list = node(H_STMTLST, list, node(H_BREAK));
  hl_free_ast(list);
}

TEST(Trees, CastTypeStaysAllocated) {
  typehl_t *ctype = new_typehl();
  typehl_append(ctype, new_typenodehl(D_INT));
  pcodehl_t *cast = node(H_CAST, cnst(1));
  cast->data.type = ctype;
  hl_free_ast(cast);
  // The cast's declared type is not the tree's: it is still usable and freed by its owner.
  EXPECT_EQ(codes(ctype), std::vector<int>({D_INT}));
  hl_type_free(ctype);
}

TEST(TypeLists, AppendInsertAndCopy) {
  typehl_t *t = new_typehl();
  EXPECT_EQ(typehl_append(t, nullptr), nullptr);
  EXPECT_EQ(t->head, nullptr);
  typenodehl_t *a = new_typenodehl(D_ARRAY);
  EXPECT_EQ(typehl_append(t, a), a);
  EXPECT_EQ(t->head, a);
  EXPECT_EQ(t->tail, a);
  // A chain of two nodes.
  typenodehl_t *s = new_typenodehl(D_STATIC);
  typenodehl_t *i = new_typenodehl(D_INT);
  // Linked by hand both ways: append takes a whole chain, and tail must move on to its last node.
  s->next = i;
  i->prev = s;
  typehl_append(t, s);
  EXPECT_EQ(t->tail, i);
  // The pointer goes between array and specifiers by insertion on a second list.
  typehl_t *decl = new_typehl();
  // Insertion puts a node before the head, so the code inserted last comes first.
  typehl_insert(decl, new_typenodehl(D_POINTER));
  typehl_insert(decl, new_typenodehl(D_ARRAY));
  EXPECT_EQ(codes(decl), std::vector<int>({D_ARRAY, D_POINTER}));
  EXPECT_EQ(codes_backwards(decl), std::vector<int>({D_ARRAY, D_POINTER}));
  typehl_t *spec = new_typehl();
  typehl_append(spec, new_typenodehl(D_STATIC));
  typehl_append(spec, new_typenodehl(D_INT));
  // static array p of four pointers to int: D_ARRAY, D_POINTER, D_STATIC, D_INT.
  typenodehl_t *chain = spec->head;
  // Emptying spec hands its nodes to decl; with both lists still pointing at them, the frees at
  // the end would release them twice.
  spec->head = spec->tail = nullptr;
  typehl_append(decl, chain);
  EXPECT_EQ(codes(decl), std::vector<int>({D_ARRAY, D_POINTER, D_STATIC, D_INT}));
  EXPECT_EQ(codes_backwards(decl), std::vector<int>({D_ARRAY, D_POINTER, D_STATIC, D_INT}));
  EXPECT_EQ(capture([&] { hl_print_type(decl); }), "[] * static int \n");

  // Insert a chain before the head.
  typenodehl_t *c = new_typenodehl(D_CONST);
  typenodehl_t *v = new_typenodehl(D_VOLATILE);
  c->next = v;
  v->prev = c;
  EXPECT_EQ(typehl_insert(t, c), c);
  EXPECT_EQ(codes(t), std::vector<int>({D_CONST, D_VOLATILE, D_ARRAY, D_STATIC, D_INT}));
  EXPECT_EQ(codes_backwards(t), std::vector<int>({D_CONST, D_VOLATILE, D_ARRAY, D_STATIC, D_INT}));

  // A copy has its own nodes and shares the words.
  pcodehl_t *size = cnst(4);
  a->word1.node = size;
  typehl_t *copy = typehl_copy(t);
  EXPECT_EQ(codes(copy), codes(t));
  EXPECT_EQ(codes_backwards(copy), codes(t));
  EXPECT_NE(copy->head, t->head);
  // The D_ARRAY node is third, behind D_CONST and D_VOLATILE, and its word refers to the same size
  // node, not to a duplicate.
  EXPECT_EQ(copy->head->next->next->word1.node, size);
  EXPECT_EQ(typehl_copy(nullptr), nullptr);

  typehl_free(copy);
  typehl_free(t);
  hl_type_free(decl);
  typehl_free(spec);
  typehl_free(nullptr);
  // Freeing the two lists left the shared size node alone, so it is released once, here.
  hl_free_ast(size);
}

// A null head with a non-null tail is a contradictory list, which both operations refuse.
// EXPECT_DEATH runs its statement in a child process, so broken is unchanged for the second check.
TEST(TypeListsDeathTest, EmptyListWithTail) {
  typehl_t broken{};
  typenodehl_t dangling{};
  broken.tail = &dangling;
  typenodehl_t n{};
  EXPECT_DEATH(typehl_append(&broken, &n), "Internal compiler error");
  EXPECT_DEATH(typehl_insert(&broken, &n), "Internal compiler error");
}

TEST(TypeLists, PrintEveryCode) {
  typehl_t *t = new_typehl();
  for (int code = D_CHAR; code <= D_MEMBER; code++) typehl_append(t, new_typenodehl(code));
  EXPECT_EQ(capture([&] { hl_print_type(t); }),
            "char int float double void unsigned signed short long const volatile rom ram near "
            "far extern static register typedef auto overlay * [] () ??? ??? ??? ??? \n");
  hl_type_free(t);
  EXPECT_EQ(capture([] { hl_print_type(nullptr); }), "\n");
}

}  // namespace
