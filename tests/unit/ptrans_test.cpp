// Tree flattening, and the code-generation entry points and default ranges beside it.
#include <gtest/gtest.h>

#include <string>

#include "frontend/pcodehl.h"
#include "frontend/type.h"
#include "support/state.h"
#include "target/kqproc.h"
#include "translate/genlayer.h"
#include "translate/ptrans.h"

// Kept to the end of the run.
pcodehl_t *flattened_tree = nullptr;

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
