// Tree flattening, and the code-generation entry points and default ranges beside it.
#include <gtest/gtest.h>

#include <string>

#include "frontend/interhl.h"
#include "frontend/pcodehl.h"
#include "frontend/type.h"
#include "support/state.h"
#include "target/kqproc.h"
#include "translate/genlayer.h"
#include "translate/ptrans.h"

// Kept to the end of the run.
pcodehl_t *flattened_tree = nullptr;
pcodehl_t *flattened_list = nullptr;

namespace {

pcodehl_t *node(int opcode, pcodehl_t *left = nullptr, pcodehl_t *right = nullptr) {
  return new_pcodehl(opcode, left, right, 1, "t.c");
}

TEST(Flatten, LinksTheTreeInPrefixOrder) {
  // int x; f() { break; continue; } as the parser builds it.
  pcodehl_t *body = node(H_CSTMT, node(H_NOP), node(H_STMTLST, node(H_BREAK), node(H_CONTINUE)));
  pcodehl_t *root = node(H_DEFLST, node(H_DECL, node(H_IDENT), node(H_NOP)),
                         node(H_DEFLST, node(H_DECL, node(H_IDENT), node(H_NOP)),
                              node(H_FUNCT, node(H_NOP), body)));
  trnFlattenAST(root);
  std::string order;
  for (const pcodehl_t *p = root; p != nullptr; p = p->flat_next)
    order += std::string(s_get_opcode_name(p->opcode) + 2) + " ";
  EXPECT_EQ(order,
            "DEFLST DECL IDENT NOP DEFLST DECL IDENT NOP FUNCT NOP CSTMT NOP STMTLST BREAK CONTINUE ");
  // The flattener remembers the last node it linked: the tree stays to the end.
  flattened_tree = root;
}

// {1, 2 <new line> , 3 <new line> , 4}: the links after the first hold their constants, and the
// stream gives the tokens, values and lines of the tree of separate nodes; the braces give the
// outermost link's constant its own node back, as the mark takes its word.
TEST(Flatten, ListLinksHoldTheirConstants) {
  auto cnst = [](uint32_t value, long line) {
    const_t c{};
    c.code = CONST_U8;
    c.value.word = value;
    return constant_primary_expression(c, line, "t.c");
  };
  pcodehl_t *list = initializer_list(nullptr, cnst(1, 1), 1, "t.c");
  list = initializer_list(list, cnst(2, 1), 2, "t.c");
  list = initializer_list(list, cnst(3, 2), 3, "t.c");
  EXPECT_TRUE(hl_holds_constant(list));
  EXPECT_EQ(list->right, nullptr);
  list = braced_initializer_list(initializer_list(list, cnst(4, 3), 3, "t.c"));
  EXPECT_FALSE(hl_holds_constant(list));
  ASSERT_NE(list->right, nullptr);
  EXPECT_EQ(list->right->opcode, H_CNST);
  trnFlattenAST(list);
  std::string stream;
  for (pcodehl_t *place = list; place != nullptr;) {
    pcodehl_t *node = nullptr;
    long line = 0;
    const int opcode = trnStreamToken(&place, &node, &line);
    stream += std::string(s_get_opcode_name(opcode) + 2) + ":" + std::to_string(line);
    if (opcode == H_CNST) stream += "=" + std::to_string(node->data.cnst.value.word);
    if (opcode == H_ILIST) stream += hl_ilist_braced(node) ? "{" : "";
    stream += " ";
  }
  EXPECT_EQ(stream, "ILIST:3{ ILIST:3 ILIST:2 ILIST:1 CNST:1=1 NOP:1 CNST:1=2 CNST:2=3 CNST:3=4 ");
  flattened_list = list;
}

TEST(GenLayer, DefaultRanges) {
  const int rom = get_default_rom_range(), ram = trnGetDefaultRange(RAM_LOC);
  set_default_rom_range(FAR_RANGE);
  EXPECT_EQ(trnGetDefaultRange(ROM_LOC), FAR_RANGE);
  set_default_range(ROM_LOC, NEAR_RANGE);
  EXPECT_EQ(get_default_rom_range(), NEAR_RANGE);
  set_default_range(RAM_LOC, NEAR_RANGE);
  EXPECT_EQ(trnGetDefaultRange(RAM_LOC), NEAR_RANGE);
  EXPECT_EQ(get_default_rom_range(), NEAR_RANGE);
  set_default_rom_range(rom);
  set_default_range(RAM_LOC, ram);
}

TEST(GenLayer, InitRefusesAnotherCoreFamily) {
  int other = 1;
  while (getInstSet(other) == INSTSET_RASTEL) ++other;
  const int saved = GetProcessor();
  SetProcessor(other);
  EXPECT_DEATH(genInit(), "Internal compiler error");
  SetProcessor(saved);
}

}  // namespace
