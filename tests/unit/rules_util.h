// Rule tests over the extended grammar. Rule facts are read from the generated tables; trees
// are built whose leaves stand in for subtrees deriving chosen classes at chosen costs, labelled
// bottom-up each node by its own labeller, so that what a test checks at the root is the rule
// recorded for a class with its total cost, or with its own cost (the total less its kids').
// The tables are those of the program under test; a fixture whose cases hold for the
// non-extended grammar says so (extended_only), the others skip themselves in that build.
//
// A tree is built with the fixture's builders, from a Kid recipe per operand, or from text:
//   I_MOV8(I_IND8RAM8(pram8:2),I_CNST8=0xFF)
//   I_OP(kid,kid)   an operator node; "=v" sets the field its rules read: the value of a constant,
//                   the sub-operator of I_copN (B_ADD .. B_XOR), the step of an increment, the
//                   member offset of I_MEMBER..., the width of I_BITF... (negative for a signed
//                   field), the number of case
//                   labels of I_SWITCH...; a trailing "!" leaves the node itself deriving
//                   nothing, so that only the patterns that name its operator see it
//   nt:c+nt:c       a leaf standing for a subtree that derives those classes at those costs only
//   all:c           a leaf that derives every class at cost c
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "selector/brg.h"
#include "selector/grammar.h"
#include "support/mode.h"
#include "translate/pcodell.h"
#include "translate/trnlayer_stmt.h"

namespace rules_test {

constexpr int kNone = BRG_NO_COST;  // not derivable

// ---- Rule facts ---------------------------------------------------------------------------------

inline std::string text_of(int r) { return _string[r] != nullptr ? _string[r] : ""; }
inline std::string lhs_of(int r) {
  std::string t = text_of(r);
  return t.substr(0, t.find(':'));
}
// The root operator's name, or "" for a chain rule.
inline std::string root_of(int r) {
  std::string t = text_of(r), p = t.substr(t.find(": ") + 2);
  return p.compare(0, 2, "I_") == 0 ? p.substr(0, p.find('(')) : "";
}
inline std::vector<int> rules_rooted_at(const std::string &op) {
  std::vector<int> out;
  for (int r = 1; r <= brg_rule_count; ++r)
    if (_string[r] != nullptr && root_of(r) == op) out.push_back(r);
  return out;
}
inline std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int r = from; r <= to; ++r) out.push_back(r);
  return out;
}
// The rule numbers of all the parts, in order.
inline std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  std::sort(out.begin(), out.end());
  return out;
}
// Left-hand sides of the rules in [from, to], counted.
inline std::map<std::string, int> lhs_counts(int from, int to) {
  std::map<std::string, int> out;
  for (int r = from; r <= to; ++r)
    if (_string[r] != nullptr) ++out[lhs_of(r)];
  return out;
}

// The present rules rooted at one of `ops`, counted by operator and by left side.
struct Census {
  std::vector<int> rules;
  std::map<std::string, int> by_root, by_lhs;
};
inline Census census(const std::set<std::string> &ops) {
  Census c;
  for (int r = 1; r <= brg_rule_count; ++r) {
    if (_string[r] == nullptr || !ops.count(root_of(r))) continue;
    c.rules.push_back(r);
    ++c.by_root[root_of(r)];
    ++c.by_lhs[lhs_of(r)];
  }
  return c;
}
inline std::set<std::string> keys(const std::map<std::string, int> &m) {
  std::set<std::string> out;
  for (auto &kv : m) out.insert(kv.first);
  return out;
}
// The rules of a census that lie in none of the number ranges given.
inline std::vector<int> outside(const Census &c, const std::vector<std::pair<int, int>> &ranges) {
  std::vector<int> out;
  for (int r : c.rules) {
    bool in = false;
    for (auto [lo, hi] : ranges) in = in || (r >= lo && r <= hi);
    if (!in) out.push_back(r);
  }
  return out;
}

inline int nt_number(const std::string &name) {
  for (int n = 1; n <= brg_nt_count; ++n)
    if (name == _ntname[n]) return n;
  ADD_FAILURE() << "no nonterminal " << name;
  return 0;
}
inline int op_code(const std::string &name) {
  for (int op = I_NOP; op <= I_SECTION; ++op) {
    const char *n = pcodell_get_opcode_name(op);
    if (n != nullptr && name == n) return op;
  }
  ADD_FAILURE() << "no operator " << name;
  return I_NOP;
}

#if !VRC_NONEXTENDED
// The byte value classes in the order their rule families list them.
inline const int kByteClasses[] = {NT_s8ram8, NT_v8ram8, NT_v8ram16, NT_v8stk_i, NT_rv8fsr0, NT_rv8tblptr};
#endif

// ---- Labellers ----------------------------------------------------------------------------------

// The labeller of each operator the tests label alone, so that stand-ins below it keep their
// costs; any other subtree (constants among them) is labelled whole by _label.
using labeller_t = void (*)(pcodell_t *);
inline labeller_t labeller(int op) {
#define BY_OP(o) {o, _label_##o}
#define INCDEC(w)                                                                                    \
  BY_OP(I_PREINC##w##RAM), BY_OP(I_PSTINC##w##RAM), BY_OP(I_PREDEC##w##RAM), BY_OP(I_PSTDEC##w##RAM), \
      BY_OP(I_PREINC##w##ROM), BY_OP(I_PSTINC##w##ROM), BY_OP(I_PREDEC##w##ROM), BY_OP(I_PSTDEC##w##ROM)
  // clang-format off
  static const std::map<int, labeller_t> table = {
      // add, logic, subtract, multiply, divide
      BY_OP(I_cop8), BY_OP(I_cop16), BY_OP(I_cop24), BY_OP(I_cop32), BY_OP(I_ADDF), BY_OP(I_cop8A),
      BY_OP(I_cop16A), BY_OP(I_cop24A), BY_OP(I_cop32A), BY_OP(I_ADDFA), BY_OP(I_SUB8), BY_OP(I_SUB16),
      BY_OP(I_SUB24), BY_OP(I_SUB32), BY_OP(I_SUB8A), BY_OP(I_SUB16A), BY_OP(I_SUB24A), BY_OP(I_SUB32A),
      BY_OP(I_SUBF), BY_OP(I_SUBFA), BY_OP(I_MULFA), BY_OP(I_DIVFA), BY_OP(I_MUL8S), BY_OP(I_MUL8U),
      BY_OP(I_MUL16S), BY_OP(I_MUL16U), BY_OP(I_MUL24S), BY_OP(I_MUL24U), BY_OP(I_MUL32S), BY_OP(I_MUL32U),
      BY_OP(I_MULF), BY_OP(I_MUL8AS), BY_OP(I_MUL8AU), BY_OP(I_MUL16AS), BY_OP(I_MUL16AU), BY_OP(I_MUL24AS),
      BY_OP(I_MUL24AU), BY_OP(I_MUL32AS), BY_OP(I_MUL32AU), BY_OP(I_DIV8S), BY_OP(I_DIV8U), BY_OP(I_MOD8S),
      BY_OP(I_MOD8U), BY_OP(I_DIV16S), BY_OP(I_DIV16U), BY_OP(I_MOD16S), BY_OP(I_MOD16U), BY_OP(I_DIV24S),
      BY_OP(I_DIV24U), BY_OP(I_MOD24S), BY_OP(I_MOD24U), BY_OP(I_DIV32S), BY_OP(I_DIV32U), BY_OP(I_MOD32S),
      BY_OP(I_MOD32U), BY_OP(I_DIVF), BY_OP(I_DIV8AS), BY_OP(I_DIV8AU), BY_OP(I_MOD8AS), BY_OP(I_MOD8AU),
      BY_OP(I_DIV16AS), BY_OP(I_DIV16AU), BY_OP(I_MOD16AS), BY_OP(I_MOD16AU), BY_OP(I_DIV24AS),
      BY_OP(I_DIV24AU), BY_OP(I_MOD24AS), BY_OP(I_MOD24AU), BY_OP(I_DIV32AS), BY_OP(I_DIV32AU),
      BY_OP(I_MOD32AS), BY_OP(I_MOD32AU),
      // comparisons
      BY_OP(I_LT8U), BY_OP(I_GT8U), BY_OP(I_LT8S), BY_OP(I_GT8S), BY_OP(I_EQ8), BY_OP(I_LT16U),
      BY_OP(I_GT16U), BY_OP(I_LT16S), BY_OP(I_GT16S), BY_OP(I_EQ16), BY_OP(I_LT24U), BY_OP(I_GT24U),
      BY_OP(I_LT24S), BY_OP(I_GT24S), BY_OP(I_EQ24), BY_OP(I_LT32U), BY_OP(I_GT32U), BY_OP(I_LT32S),
      BY_OP(I_GT32S), BY_OP(I_EQ32), BY_OP(I_EQF), BY_OP(I_LTF), BY_OP(I_GTF),
      // shifts
      BY_OP(I_SHL8), BY_OP(I_SHR8), BY_OP(I_SHL8A), BY_OP(I_SHR8A), BY_OP(I_SHL16), BY_OP(I_SHR16),
      BY_OP(I_SHL16A), BY_OP(I_SHR16A), BY_OP(I_SHL24), BY_OP(I_SHR24), BY_OP(I_SHL24A), BY_OP(I_SHR24A),
      BY_OP(I_SHL32), BY_OP(I_SHR32), BY_OP(I_SHL32A), BY_OP(I_SHR32A),
      // indirections, members, assignments
      BY_OP(I_IND8RAM8), BY_OP(I_IND8RAM16), BY_OP(I_IND16RAM8), BY_OP(I_IND16RAM16), BY_OP(I_IND24RAM8),
      BY_OP(I_IND24RAM16), BY_OP(I_IND32RAM8), BY_OP(I_IND32RAM16), BY_OP(I_INDXRAM16), BY_OP(I_MEMBERRAM16),
      BY_OP(I_MOV8), BY_OP(I_MOV16), BY_OP(I_MOV32), BY_OP(I_MOVX),
      // conversions
      BY_OP(I_C8TO16U), BY_OP(I_C8TO16S), BY_OP(I_C8TO24S), BY_OP(I_C8TO32U), BY_OP(I_C16TO32U),
      BY_OP(I_C16TO32S), BY_OP(I_C24TO32U), BY_OP(I_C16TO8), BY_OP(I_C32TO8), BY_OP(I_CFTO8), BY_OP(I_C16STOF),
      // complements, bit fields, switches, tests
      BY_OP(I_COM8), BY_OP(I_COM16), BY_OP(I_COM32), BY_OP(I_BITFRAM8), BY_OP(I_BITFRAM16), BY_OP(I_BITFROM24),
      BY_OP(I_SWITCH8), BY_OP(I_SWITCH16), BY_OP(I_SWITCH24), BY_OP(I_SWITCH32), BY_OP(I_TST8), BY_OP(I_TST16),
      BY_OP(I_LOR), BY_OP(I_IND8ROM16), BY_OP(I_BITFROM16), BY_OP(I_ARG8),
      // increments and decrements
      INCDEC(8), INCDEC(16), INCDEC(24), INCDEC(32), INCDEC(F),
  };
  // clang-format on
#undef INCDEC
#undef BY_OP
  auto it = table.find(op);
  return it == table.end() ? nullptr : it->second;
}

// A state deriving the classes given at their costs, and nothing else.
inline void set_state(pcodell_t *p, const std::vector<std::pair<int, int>> &costs) {
  // From the selector's pool, as a labeller's: the fixture empties it when the test ends.
  auto *s = static_cast<brg_state_t *>(brg_state_alloc(sizeof(brg_state_t)));
  s->cost = brg_cost_alloc(BRG_NT_COUNT + 1);
  for (int n = 1; n <= BRG_NT_COUNT; ++n) s->cost[n] = kNone;
  for (auto [nt, c] : costs) s->cost[nt] = c;
  p->state = s;
}

// The rule's own cost at the node: the recorded cost less its kids' costs for its kid classes.
inline int own_cost(pcodell_t *p, int nt) {
  int r = _rule(p->state, nt), total = p->state->cost[nt];
  pcodell_t *kids[BRG_MAX_KIDS] = {};
  _kids(p, r, kids);
  for (int k = 0; _nts[r][k] != 0; ++k) total -= kids[k]->state->cost[_nts[r][k]];
  return total;
}

// ---- Expectations -------------------------------------------------------------------------------

// A nonterminal, by number or by name; implicit, so that tables write either.
struct Nt {
  int n;
  Nt(int number) : n(number) {}                 // NOLINT(google-explicit-constructor)
  Nt(const char *name) : n(nt_number(name)) {}  // NOLINT(google-explicit-constructor)
};
// The rule recorded for a class and the node's total cost for it (kNone and 0: not derived).
struct Total {
  Nt nt;
  int cost, rule;
};
// The rule recorded for a class and that rule's own cost (rule 0: not derivable there).
struct Own {
  int nt, rule, own;
};

inline void expect_totals(pcodell_t *p, const std::vector<Total> &want, const std::string &what) {
  for (const Total &w : want) {
    EXPECT_EQ(p->state->cost[w.nt.n], w.cost) << what << ": " << _ntname[w.nt.n];
    EXPECT_EQ(_rule(p->state, w.nt.n), w.rule) << what << ": " << _ntname[w.nt.n];
  }
}

inline void expect_own(pcodell_t *p, const std::vector<Own> &want, const std::string &what) {
  for (const Own &w : want) {
    int r = _rule(p->state, w.nt);
    EXPECT_EQ(r, w.rule) << what << ": " << _ntname[w.nt];
    if (w.rule == 0) {
      EXPECT_EQ(p->state->cost[w.nt], kNone) << what << ": " << _ntname[w.nt];
    } else if (r == w.rule) {
      EXPECT_EQ(own_cost(p, w.nt), w.own) << what << ": " << _ntname[w.nt] << " by " << r;
    }
  }
}

// ---- Operand recipes ----------------------------------------------------------------------------

// An operand of a node labelled on its own:
//  - a value class at a cost: a stand-in deriving that class alone;
//  - a constant leaf (op I_CNST8 .. I_CNST32), labelled as the grammar labels it, or bare:
//    deriving no class, so that only the rules that test it in their pattern apply;
//  - a one-kid operator written in the pattern (a widening, an indirection), itself deriving
//    nothing, over a stand-in that derives a class.
struct Kid {
  int op, nt, cost;
  uint32_t value;
};
inline Kid cls(int nt, int cost) { return {I_NOP, nt, cost, 0}; }
inline Kid cnst(int op, uint32_t value) { return {op, 0, 0, value}; }
inline Kid bare_cnst(int op, uint32_t value) { return {op, -1, 0, value}; }
inline Kid over(int op, int nt, int cost) { return {op, nt, cost, 0}; }

// One node op(left, right): the class looked at, and the total cost and rule recorded for it.
struct KidCase {
  int op;
  Kid left, right;
  int nt, cost, rule;
};
// A tree written as text and what its root records.
struct TextCase {
  const char *tree;
  std::vector<Total> want;
};
// A built tree and the own costs of its root.
struct OwnCase {
  std::string what;
  pcodell_t *tree;
  std::vector<Own> want;
};

// ---- The fixture --------------------------------------------------------------------------------

class RuleTest : public ::testing::Test {
 protected:
  std::vector<pcodell_t *> roots;
  std::set<const pcodell_t *> standins;  // leaves whose state the test gave
  std::set<const pcodell_t *> bare_ops;  // operator nodes that derive nothing themselves
  std::deque<switch_t> switches;
  std::deque<case_item_t> case_items;

  virtual bool extended_only() const { return true; }

  void SetUp() override {
    if (extended_only() && VRC_NONEXTENDED) GTEST_SKIP() << "the extended grammar";
  }
  void TearDown() override {
    for (pcodell_t *p : roots) pcodellFreeTree(p);
    brg_release_states();
  }

  // ---- Builders ---------------------------------------------------------------------------

  static pcodell_t *node(int op, pcodell_t *l = nullptr, pcodell_t *r = nullptr) {
    return pcodell_create(op, l, r, 1, "t.c");
  }
  // An operand deriving the classes given.
  pcodell_t *x(const std::vector<std::pair<int, int>> &costs) {
    pcodell_t *p = node(I_NOP);
    set_state(p, costs);
    standins.insert(p);
    return p;
  }
  pcodell_t *x(int nt, int cost = 0) { return x({{nt, cost}}); }
  // A constant leaf as its own labeller leaves it.
  static pcodell_t *k(int op, uint32_t value) {
    pcodell_t *p = node(op);
    p->data.expr.cnst.value.word = value;
    return p;
  }
  static pcodell_t *k8(uint32_t v) { return k(I_CNST8, v); }
  static pcodell_t *k16(uint32_t v) { return k(I_CNST16, v); }
  static pcodell_t *k32(uint32_t v) { return k(I_CNST32, v); }
  // A constant that offers no value class, so that only the rules testing it apply.
  pcodell_t *bare(int op, uint32_t value) {
    pcodell_t *p = k(op, value);
    set_state(p, {});
    standins.insert(p);
    return p;
  }
  static pcodell_t *op(int code, pcodell_t *l, pcodell_t *r, int cop = B_ADD) {
    pcodell_t *p = node(code, l, r);
    p->data.expr.cop = cop;
    return p;
  }
  // An operator node that derives nothing itself.
  pcodell_t *bare_node(int code, pcodell_t *kid) {
    pcodell_t *p = node(code, kid);
    bare_ops.insert(p);
    return p;
  }
  pcodell_t *make(const Kid &kid) {
    if (kid.op == I_NOP) return x(kid.nt, kid.cost);
    if (kid.op >= I_CNST8 && kid.op <= I_CNST32) return kid.nt < 0 ? bare(kid.op, kid.value) : k(kid.op, kid.value);
    return bare_node(kid.op, x(kid.nt, kid.cost));
  }

  // ---- Tree text --------------------------------------------------------------------------

  pcodell_t *parse(const std::string &text) {
    size_t at = 0;
    pcodell_t *p = parse_node(text, at);
    EXPECT_EQ(at, text.size()) << "trailing text in " << text;
    roots.push_back(p);
    return p;
  }
  static std::string word(const std::string &s, size_t &at) {
    size_t b = at;
    while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_' || s[at] == '-'))
      ++at;
    return s.substr(b, at - b);
  }
  static long number(const std::string &v) {
    static const std::map<std::string, long> cops = {
        {"B_ADD", B_ADD}, {"B_AND", B_AND}, {"B_OR", B_OR}, {"B_XOR", B_XOR}};
    auto it = cops.find(v);
    return it != cops.end() ? it->second : std::strtol(v.c_str(), nullptr, 0);
  }
  pcodell_t *parse_node(const std::string &s, size_t &at) {
    std::string name = word(s, at);
    if (name.compare(0, 2, "I_") != 0) return parse_leaf(s, at, name);
    pcodell_t *p = node(op_code(name));
    if (at < s.size() && s[at] == '=') {
      ++at;
      set_field(p, number(word(s, at)));
    }
    if (at < s.size() && s[at] == '!') {
      ++at;
      bare_ops.insert(p);
    }
    if (at < s.size() && s[at] == '(') {
      ++at;
      p->left = parse_node(s, at);
      if (s[at] == ',') {
        ++at;
        p->right = parse_node(s, at);
      }
      EXPECT_EQ(s[at], ')') << s;
      ++at;
    }
    return p;
  }
  pcodell_t *parse_leaf(const std::string &s, size_t &at, std::string name) {
    std::vector<std::pair<int, int>> costs;
    for (;;) {
      EXPECT_EQ(s[at], ':') << s;
      ++at;
      int c = static_cast<int>(number(word(s, at)));
      if (name == "all")
        for (int n = 1; n <= BRG_NT_COUNT; ++n) costs.emplace_back(n, c);
      else
        costs.emplace_back(nt_number(name), c);
      if (at >= s.size() || s[at] != '+') break;
      ++at;
      name = word(s, at);
    }
    return x(costs);
  }
  void set_field(pcodell_t *p, long v) {
    int op = p->opcode;
    if (op >= I_CNST8 && op <= I_CNST32) {
      p->data.expr.cnst.value.word = static_cast<uint32_t>(v);
    } else if (op >= I_PREINC8RAM && op <= I_PSTDECFROM) {
      p->data.expr.step = v;
    } else if (op >= I_MEMBERRAM8 && op <= I_MEMBERROM24) {
      p->data.expr.member.offset = v;
    } else if (op >= I_BITFROM16 && op <= I_BITFRAM16) {
      p->data.expr.member.bit_size = static_cast<int>(v < 0 ? -v : v);
      p->data.expr.member.is_signed = v < 0 ? 1 : 0;
    } else if (op >= I_SWITCH8 && op <= I_SWITCH32) {
      switches.emplace_back();
      for (long n = 0; n < v; ++n) {
        case_items.push_back(case_item_t{static_cast<int32_t>(n), nullptr, switches.back().cases});
        switches.back().cases = &case_items.back();
      }
      p->data.swtch.rec = &switches.back();
    } else {
      p->data.expr.cop = static_cast<int>(v);
    }
  }

  // ---- Labelling --------------------------------------------------------------------------

  bool holds_standin(const pcodell_t *p) const {
    return p != nullptr && (standins.count(p) || holds_standin(p->left) || holds_standin(p->right));
  }
  void label(pcodell_t *p) {
    if (p == nullptr || standins.count(p)) return;
    labeller_t f = labeller(p->opcode);
    if (f == nullptr && !bare_ops.count(p)) {
      EXPECT_FALSE(holds_standin(p)) << "no labeller listed for operator " << p->opcode;
      _label(p);
      return;
    }
    label(p->left);
    label(p->right);
    set_state(p, {});
    if (!bare_ops.count(p)) f(p);
  }
  pcodell_t *labelled(pcodell_t *p) {
    roots.push_back(p);
    label(p);
    return p;
  }
  pcodell_t *labelled(const std::string &text) {
    pcodell_t *p = parse(text);
    label(p);
    return p;
  }
  pcodell_t *labelled(int code, const Kid &left, const Kid &right) {
    return labelled(node(code, make(left), make(right)));
  }

  // ---- Checks -----------------------------------------------------------------------------

  void expect(const std::string &text, const std::vector<Total> &want) { expect_totals(labelled(text), want, text); }
  void expect_all(const std::vector<TextCase> &table) {
    for (const TextCase &c : table) expect(c.tree, c.want);
  }
  void check_cases(const std::vector<KidCase> &cases) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const KidCase &c = cases[i];
      expect_totals(labelled(c.op, c.left, c.right), {{c.nt, c.cost, c.rule}}, "case " + std::to_string(i));
    }
  }
  void check(const std::vector<OwnCase> &cases) {
    for (const OwnCase &c : cases) expect_own(labelled(c.tree), c.want, c.what);
  }
};

}  // namespace rules_test
