// Integer constants as each program records them, and the actions that read them at the width
// they need: the non-extended program zero-extends, the extended one extends by type.
#include <gtest/gtest.h>

#include "action_util.h"
#include "frontend/const.h"
#include "selector/address_actions.h"
#include "selector/main_actions.h"

using namespace action_test;

namespace {

class IcnstWidth : public VariablesTest {
 protected:
  bool extended_only() const override { return false; }
};

TEST_F(IcnstWidth, ConstantLeafExtendsAsTheProgramDoes) {
  type_t *s = basic(BT_INT, true), *u = basic(BT_INT, false);
  struct {
    int op, code;
    uint32_t word;
    type_t *type;
    int32_t extended, nonextended;
  } cases[] = {
      {I_CNST8, CONST_S8, 0xFF, s, -1, 0xFF},
      {I_CNST8, CONST_S8, 0x7F, s, 0x7F, 0x7F},
      {I_CNST8, CONST_U8, 0xFF, u, 0xFF, 0xFF},
      {I_CNST16, CONST_S16, 0xFFFF, s, -1, 0xFFFF},
      {I_CNST16, CONST_S16, 0x8000, s, -32768, 0x8000},
      {I_CNST16, CONST_S8, 0xFF, s, -1, 0xFFFF},  // a char constant in a 16-bit leaf
      {I_CNST16, CONST_U16, 0xFFFF, u, 0xFFFF, 0xFFFF},
      {I_CNST24, CONST_U24, 0x00ABCDEF, s, 0x00ABCDEF, 0x00ABCDEF},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.word);
    const attrib_t r = run_action(post_int_constant<true>, tree(K(c.op, c.code, c.word, c.type)), code(nullptr));
    EXPECT_EQ(r.ivalue, VRC_NONEXTENDED ? c.nonextended : c.extended);
  }
  type_free(s);
  type_free(u);
}

TEST_F(IcnstWidth, SignedAtWidth) {
  EXPECT_EQ(icnst_signed(0xFF, 8), -1);
  EXPECT_EQ(icnst_signed(-1, 8), -1);
  EXPECT_EQ(icnst_signed(0x7F, 8), 0x7F);
  EXPECT_EQ(icnst_signed(0xFFFF, 16), -1);
  EXPECT_EQ(icnst_signed(0x8000, 16), -32768);
  EXPECT_EQ(icnst_signed(0x7FFF, 16), 0x7FFF);
  EXPECT_EQ(icnst_signed(0xFFFFFF, 24), -1);
  EXPECT_EQ(icnst_signed(0x80000000, 32), INT32_MIN);
}

// An address plus a negative constant steps back, the constant sign- or zero-extended; an
// unsigned one is added as it is.
TEST_F(IcnstWidth, AddressPlusNegativeConstant) {
  sym_t *x = variable("x", 8);
  type_t *s = basic(BT_INT, true), *u = basic(BT_INT, false);
  struct {
    int32_t k;
    type_t *type;
    int offset;
  } cases[] = {{-1, s, 4}, {0xFFFF, s, 4}, {0xFF00, u, 5 + 0xFF00}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.k);
    attrib_t kid = code(nullptr);
    kid.ivalue = c.k;
    pcodell_t *p = N(I_cop16, N(I_IDRAM16), K(I_CNST16, CONST_S16, 0, c.type));
    p->data.expr.cop = B_ADD;
    tree(p);
    const attrib_t r = run_action(post_address_plus_const<0>, p, code(nullptr), {at(x, 5), kid});
    EXPECT_EQ(r.sym, x);
    EXPECT_EQ(r.offset, c.offset);
  }
  type_free(s);
  type_free(u);
}

}  // namespace
