/*
 * Builds expression nodes through the parser's constructor functions and checks that an operator
 * token yields the right opcode, with children, line and file in place. The binary constructors
 * share one signature, so one table drives them; unary and member access nodes have loops of their
 * own. Finished trees are released by calling hl_free_ast on the root alone. Tokens a constructor
 * does not accept are checked in a death test, because they end the process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "frontend/cparse.h"
#include "frontend/cparse.tab.h"
#include "frontend/interhl.h"
#include "frontend/pcodehl.h"

namespace {

using binary_ctor = pcodehl_t *(*)(pcodehl_t *, int, pcodehl_t *, long, const char *);

pcodehl_t *leaf() { return new_pcodehl(H_NOP, nullptr, nullptr, 3, "t.c"); }

TEST(Constructors, OperatorsByToken) {
  struct {
    binary_ctor ctor;
    int token;
    int opcode;
  } cases[] = {
      {multiplicative_expression, '*', H_MUL},  {multiplicative_expression, '/', H_DIV},
      {multiplicative_expression, '%', H_MOD},  {additive_expression, '+', H_ADD},
      {additive_expression, '-', H_SUB},        {shift_expression, LEFT_OP, H_SHL},
      {shift_expression, RIGHT_OP, H_SHR},      {comparison_expression, '<', H_LT},
      {comparison_expression, '>', H_GT},       {comparison_expression, LE_OP, H_LTE},
      {comparison_expression, GE_OP, H_GTE},    {comparison_expression, EQ_OP, H_EQ},
      {comparison_expression, NE_OP, H_NE},     {binary_bitwise_expression, '&', H_BAND},
      {binary_bitwise_expression, '^', H_BXOR}, {binary_bitwise_expression, '|', H_BOR},
      {logical_expression, AND_OP, H_LAND},     {logical_expression, OR_OP, H_LOR},
      {assignment_expression, '=', H_ASSIGN},   {assignment_expression, MUL_ASSIGN, H_MULA},
      {assignment_expression, DIV_ASSIGN, H_DIVA}, {assignment_expression, MOD_ASSIGN, H_MODA},
      {assignment_expression, ADD_ASSIGN, H_ADDA}, {assignment_expression, SUB_ASSIGN, H_SUBA},
      {assignment_expression, LEFT_ASSIGN, H_SHLA}, {assignment_expression, RIGHT_ASSIGN, H_SHRA},
      {assignment_expression, AND_ASSIGN, H_ANDA}, {assignment_expression, XOR_ASSIGN, H_XORA},
      {assignment_expression, OR_ASSIGN, H_ORA},
  };
  for (const auto &c : cases) {
    pcodehl_t *a = leaf(), *b = leaf();
    pcodehl_t *n = c.ctor(a, c.token, b, 7, "u.c");
    EXPECT_EQ(n->opcode, c.opcode) << c.token;
    EXPECT_EQ(n->left, a);
    EXPECT_EQ(n->right, b);
    EXPECT_EQ(n->line, 7);
    EXPECT_STREQ(n->file, "u.c");
    hl_free_ast(n);
  }
  const std::pair<int, int> unary[] = {{'&', H_REF},   {'*', H_INDIR}, {'+', H_PLUS},
                                       {'-', H_MINUS}, {'~', H_BNOT},  {'!', H_LNOT}};
  // The same character can mean another opcode here: '*' gives H_INDIR, while
  // multiplicative_expression gives H_MUL.
  for (auto [token, opcode] : unary) {
    pcodehl_t *n = unary_expression(token, leaf(), 1, "t.c");
    EXPECT_EQ(n->opcode, opcode) << token;
    hl_free_ast(n);
  }
  for (auto [token, dot] : {std::pair<int, int>{'.', 1}, {PTR_OP, 0}}) {
    pcodehl_t *n = member_access_expression(leaf(), strdup("m"), token, 1, "t.c");
    EXPECT_EQ(n->data.is_dot, dot);
    // The strdup copy is released by hand, and the field is cleared so that hl_free_ast finds no
    // dangling pointer.
    std::free(n->data.name);
    n->data.name = nullptr;
    hl_free_ast(n);
  }
}

TEST(ConstructorsDeathTest, TokenOutsideTheTableIsAnInternalError) {
  // The threadsafe style starts the test binary afresh for the child instead of just forking it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(additive_expression(leaf(), '*', leaf(), 1, "t.c"), "");
  EXPECT_DEATH(unary_expression('/', leaf(), 1, "t.c"), "");
}

TEST(Constructors, HeadListSwapsTheChildren) {
  pcodehl_t *list = leaf(), *item = leaf();
  // The arguments come as item, list, but the node holds the list on the left and the item on the
  // right.
  pcodehl_t *n = pcodehl_head_list(H_STMTLST, item, list, 1, "t.c");
  EXPECT_EQ(n->left, list);
  EXPECT_EQ(n->right, item);
  hl_free_ast(n);
}

}  // namespace
