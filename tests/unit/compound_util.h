// Byte compound assignments on hand-filled records, for the fixtures of either grammar: the
// operator node with its constant, and one- and two-operand rules whose operands' code lists
// as "OC_LABEL: x" (the destination) and "OC_LABEL: y" (the operand).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "action_util.h"

namespace action_test {

inline const std::string kX = "OC_LABEL: x\n";  // the destination's code
inline const std::string kY = "OC_LABEL: y\n";  // the operand's code

// A constant form run with a sub-operator or a constant it was not chosen for.
struct ConstCheck {
  int rule, op, cop;
  uint32_t k;
};

template <class Base>
class ByteCompoundTest : public Base {
 protected:
  // The operator (sub-operator cop) over an operand node and the constant k.
  pcodell_t *op_node(int op, int cop, uint32_t k = 0) {
    pcodell_t *p = this->tree(Base::N(op, Base::N(I_NOP), Base::K(I_CNST8, CONST_U8, k)));
    p->data.expr.cop = cop;
    return p;
  }
  RuleCase two(const std::string &what, int rule, pcodell_t *p, attrib_t x, attrib_t y, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t xx = x, yy = y;
              xx.ilist = this->marker("x");
              yy.ilist = this->marker("y");
              return Base::run_rule(rule, p, Base::stale(), {xx, yy});
            },
            expected};
  }
  // A rule with a constant leaf: its one operand x, whose code comes first.
  RuleCase one(const std::string &what, int rule, pcodell_t *p, attrib_t x, const std::string &expected) {
    return {what, rule,
            [=] {
              attrib_t xx = x;
              xx.ilist = this->marker("x");
              return Base::run_rule(rule, p, Base::stale(), {xx});
            },
            kX + expected};
  }
  // Each case stops the program; dest gives the destination's record for the rule.
  void expect_checks_fail(const std::vector<ConstCheck> &cases, const std::function<attrib_t(int)> &dest) {
    for (const ConstCheck &c : cases) {
      SCOPED_TRACE(c.rule);
      pcodell_t *p = op_node(c.op, c.cop, c.k);
      EXPECT_DEATH(Base::run_rule(c.rule, p, Base::stale(), {dest(c.rule)}), kDeath);
    }
  }
};

}  // namespace action_test
