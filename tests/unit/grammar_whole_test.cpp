// The grammar of the program under test as a whole: every rule present with a well-formed text,
// the texts that stand under several numbers, the operators by number of kids and where they
// occur in patterns, and the rules that have pre-order and in-order actions. Counts per
// nonterminal, chain rules, kid lists and never-derived classes are in selector_grammar_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "rules_util.h"

namespace {

using namespace rules_test;

class GrammarWhole : public RuleTest {
 protected:
  bool extended_only() const override { return false; }
};

// A pattern parsed into operator occurrences: each operator with its kid count and depth
// (1 for the root), and the number of nonterminal leaves.
struct Pattern {
  struct Op {
    std::string name;
    int kids, depth;
  };
  std::vector<Op> ops;
  int leaves = 0;
};

// Parses one pattern term starting at s[i]; returns the index after it.
size_t parse_term(const std::string &s, size_t i, int depth, Pattern &out) {
  size_t j = i;
  while (j < s.size() && s[j] != '(' && s[j] != ',' && s[j] != ')') ++j;
  std::string name = s.substr(i, j - i);
  if (name.compare(0, 2, "I_") != 0) {
    ++out.leaves;
    return j;
  }
  size_t at = out.ops.size();
  out.ops.push_back({name, 0, depth});
  if (j < s.size() && s[j] == '(') {
    do {
      j = parse_term(s, j + 1, depth + 1, out);
      ++out.ops[at].kids;
    } while (s[j] == ',');
    ++j;  // ')'
  }
  return j;
}

Pattern pattern(int r) {
  std::string t = text_of(r);
  Pattern p;
  std::string pat = t.substr(t.find(": ") + 2);
  EXPECT_EQ(parse_term(pat, 0, 1, p), pat.size()) << t;
  return p;
}

// The figures of the grammar under test: rules, chain rules, distinct texts, and the texts that
// stand under several numbers with their rules and their groups (copies -> texts).
struct Figures {
  int rules, chain;
  size_t texts;
  int repeated_texts, repeated_rules;
  std::map<size_t, int> groups;
};
#if VRC_NONEXTENDED
const Figures kFigures = {3977, 290, 3551, 169, 595,
                          {{2, 97}, {3, 29}, {4, 16}, {5, 6}, {6, 3}, {8, 3}, {9, 3}, {11, 2}, {12, 6}, {13, 1},
                           {14, 1}, {15, 2}}};
#else
const Figures kFigures = {4368, 308, 3626, 179, 921,
                          {{2, 89}, {3, 28}, {4, 12}, {5, 7}, {6, 2}, {8, 4}, {9, 3}, {10, 1}, {12, 6}, {13, 1},
                           {14, 2}, {15, 2}, {16, 22}}};
#endif

TEST_F(GrammarWhole, EveryRuleHasAWellFormedText) {
  ASSERT_EQ(brg_rule_count, kFigures.rules);
  int chain = 0, rooted = 0;
  for (int r = 1; r <= brg_rule_count; ++r) {
    ASSERT_NE(_string[r], nullptr) << r;
    std::string t = _string[r];
    size_t colon = t.find(": ");
    ASSERT_NE(colon, std::string::npos) << t;
    EXPECT_EQ(t.find(' ', colon + 2), std::string::npos) << t;
    EXPECT_EQ(t.find(' '), colon + 1) << t;
    (root_of(r).empty() ? chain : rooted)++;
    EXPECT_LE(pattern(r).leaves, 3) << t;
  }
  EXPECT_EQ(chain, kFigures.chain);
  EXPECT_EQ(rooted, kFigures.rules - kFigures.chain);
}

TEST_F(GrammarWhole, TextsUnderSeveralNumbers) {
  std::map<std::string, std::vector<int>> numbers;
  for (int r = 1; r <= brg_rule_count; ++r) numbers[text_of(r)].push_back(r);
  EXPECT_EQ(numbers.size(), kFigures.texts);
  std::map<size_t, int> groups;  // copies -> texts
  int texts = 0, rules = 0;
  for (auto &[text, rs] : numbers)
    if (rs.size() > 1) {
      ++groups[rs.size()];
      ++texts;
      rules += static_cast<int>(rs.size());
    }
  EXPECT_EQ(texts, kFigures.repeated_texts);
  EXPECT_EQ(rules, kFigures.repeated_rules);
  EXPECT_EQ(groups, kFigures.groups);
#if VRC_NONEXTENDED
  EXPECT_EQ(numbers["rv16ram8: I_SHL16(rv16ram8,I_CNST8)"].size(), 12u);
  EXPECT_EQ(numbers["icnst: I_cop8(dontcare8,I_CNST8)"], (std::vector<int>{596, 612}));
#else
  EXPECT_EQ(numbers["s8ram8: I_cop8(s8ram8,I_CNST8)"], (std::vector<int>{477, 515, 551}));
  // Later copies that never improve on an earlier one keep their numbers.
  for (auto [later, earlier] : {std::pair{495, 493}, {496, 494}, {845, 840}, {1910, 1891}, {2934, 2925}})
    EXPECT_EQ(text_of(later), text_of(earlier)) << later;
#endif
}

#if !VRC_NONEXTENDED

std::vector<int> bound(const brg_action_t *table) {
  std::vector<int> out;
  for (int r = 1; r <= brg_rule_count; ++r)
    if (table[r] != nullptr) out.push_back(r);
  return out;
}

TEST_F(GrammarWhole, OperatorsByKidsAndPlace) {
  std::map<std::string, std::set<int>> arity;
  std::set<std::string> roots, below;
  int cnst8_below = 0, deepest = 0;
  std::vector<int> deepest_rules, left_parents;
  for (int r = 1; r <= 4368; ++r) {
    Pattern p = pattern(r);
    int depth = 0;
    for (size_t k = 0; k < p.ops.size(); ++k) {
      const Pattern::Op &o = p.ops[k];
      arity[o.name].insert(o.kids);
      (o.depth == 1 ? roots : below).insert(o.name);
      cnst8_below += o.depth > 1 && o.name == "I_CNST8";
      depth = std::max(depth, o.depth);
    }
    if (depth > deepest) deepest_rules.clear();
    if (depth >= deepest) deepest_rules.push_back(r), deepest = depth;
    for (const Pattern::Op &o : p.ops)
      if (o.name == "I_LEFT") {
        EXPECT_EQ(o.depth, 2) << r;
        left_parents.push_back(r);
      }
  }
  std::map<int, int> by_kids;
  for (auto &[name, kids] : arity) {
    EXPECT_EQ(kids.size(), 1u) << name << " has kid counts that differ between patterns";
    ++by_kids[*kids.begin()];
  }
  EXPECT_EQ(by_kids, (std::map<int, int>{{0, 17}, {1, 119}, {2, 139}}));
  // Of the 278 operator codes, three occur in no pattern, and I_LEFT only below the root.
  for (const char *name : {"I_RET", "I_GOTO", "I_SECTION"}) EXPECT_EQ(arity.count(name), 0u) << name;
  EXPECT_EQ(roots.size(), 274u);
  EXPECT_EQ(roots.count("I_LEFT"), 0u);
  EXPECT_EQ(below.size(), 48u);
  EXPECT_EQ(cnst8_below, 942);
  EXPECT_EQ(deepest, 4);
  EXPECT_EQ(deepest_rules, (std::vector<int>{271, 272, 273, 274, 1539}));
  EXPECT_EQ(left_parents.size(), 41u);
  const std::set<std::string> conds = {"I_COND", "I_COND8", "I_COND16", "I_COND24", "I_COND32", "I_CONDX"};
  for (int r : left_parents) {
    EXPECT_EQ(conds.count(root_of(r)), 1u) << r;
    EXPECT_NE(text_of(r).find(",I_LEFT("), std::string::npos) << r;  // the right kid
  }
}

// The classes that no tree derives: three without rules, one whose only rule needs one of them,
// and one whose every rule needs itself.
TEST_F(GrammarWhole, NeverDerivedClassesHaveNoWayIn) {
  auto rules_of = [](int nt) {
    std::vector<int> out;
    for (int r = 1; r <= 4368; ++r)
      if (lhs_of(r) == _ntname[nt]) out.push_back(r);
    return out;
  };
  for (int nt : {NT_dontcare8, NT_retprodl, NT_bitfrom16}) EXPECT_TRUE(rules_of(nt).empty()) << _ntname[nt];
  auto names = [](int r, int nt) {
    for (const short *k = _nts[r]; *k != 0; ++k)
      if (*k == nt) return true;
    return false;
  };
  ASSERT_EQ(rules_of(NT_bitfrom24).size(), 1u);
  EXPECT_TRUE(names(rules_of(NT_bitfrom24)[0], NT_bitfrom16));
  EXPECT_EQ(rules_of(NT_s32ram8), (std::vector<int>{17, 326, 332, 342}));
  for (int r : rules_of(NT_s32ram8)) EXPECT_TRUE(names(r, NT_s32ram8)) << r;
  // Rules with no kids share the empty list, the first one stored.
  for (int r : {1, 102, 2377}) EXPECT_EQ(_nts[r], _nts[1]) << r;
  EXPECT_EQ(_nts[1][0], 0);
}

// The families of pre-order and in-order actions name 243 and 67 rules. The stated total of
// pre-order actions, 244, counts the one rule 1011 gets in the family that hands a frame slot
// on; here rule 1011 hands its slot to its second operand in an in-order action instead.
TEST_F(GrammarWhole, RulesWithPreOrderAndInOrderActions) {
  const std::vector<int> dest_to_kid0 = join({
      range(116, 119), {430, 431, 433, 434, 436, 437, 438, 439, 440, 441, 442, 443, 447, 448, 451, 452, 455, 456},
      {457, 458, 459, 460, 461, 462, 905, 906, 907, 908, 909, 910}, range(1048, 1051), range(1173, 1180),
      {1186, 1187, 1285, 1286, 1313, 1314, 1380, 1381, 1417, 1418, 1420},
      {1459, 1464, 1653, 1973, 1978, 2159, 2164, 2980, 2981, 3520, 3521, 3594, 3595, 3657, 3658},
      range(2988, 3001), {3004, 3005, 3008, 3009, 3012, 3013, 3018, 3019, 3024, 3025, 3030, 3031, 3036, 3037},
      {3042, 3043}, range(3232, 3242), {3245, 3246, 3249, 3250, 3253, 3254, 3259, 3260, 3265, 3266, 3271},
      {3272, 3277, 3278}});
  EXPECT_EQ(dest_to_kid0.size(), 127u);
  const std::vector<int> slot_to_kid0 = join({{1010, 1012, 1013, 3524}, range(3066, 3081), range(3297, 3312)});
  EXPECT_EQ(slot_to_kid0.size(), 36u);
  const std::vector<int> pointer_registers = join({{2411, 2413, 2416, 2418, 2421, 2423, 2426, 2428, 2431},
                                                   {2433, 2436, 2438, 2440, 2442, 2444, 2446, 2448, 2450},
                                                   {2452, 2454}});
  const std::vector<int> jumping = {1492, 1493, 1498, 1503, 1508, 1513, 1518, 1523, 1528, 1529, 1534, 1535};
  const std::vector<int> calls = join({range(3805, 3809), range(3857, 3861), range(3863, 3867),
                                       range(3869, 3883), range(3884, 3893)});
  EXPECT_EQ(calls.size(), 40u);
  const std::vector<int> pre = join({dest_to_kid0, {120, 1469, 1474}, slot_to_kid0, {132, 133, 134, 135, 3906},
                                     pointer_registers, jumping, calls});
  EXPECT_EQ(pre.size() + 1, 244u);
  EXPECT_EQ(bound(_action_0_tbl), pre);

  const std::vector<int> in = join({{185, 197, 238, 252, 276, 304, 309, 330, 339, 361, 365},  // stores
                                    {368, 374, 378, 3855},                                    // temporaries
                                    {911, 912, 1052, 1053, 1287, 1288, 1382, 1383, 1652},     // to kid 1
                                    range(1455, 1458), range(1460, 1463), range(1969, 1972), range(1974, 1977),
                                    range(2155, 2158), range(2160, 2163), range(1465, 1468), range(1470, 1473),
                                    {1459, 1464, 1653, 1973, 1978, 2159, 2164, 1469, 1474},  // second arms
                                    {1534, 1535}});
  EXPECT_EQ(in.size(), 67u);
  std::vector<int> with_1011 = join({in, {1011}});
  EXPECT_EQ(bound(_action_1_tbl), with_1011);
  EXPECT_EQ(bound(_action_2_tbl).size(), 4368u);
}

#else

// Codes 145 and 150 are spelled I_copF and I_copFA in this grammar's texts.
TEST_F(GrammarWhole, OperatorsByKidsAndPlace) {
  std::map<std::string, std::set<int>> arity;
  std::set<std::string> roots;
  for (int r = 1; r <= 3977; ++r)
    for (const Pattern::Op &o : pattern(r).ops) {
      arity[o.name].insert(o.kids);
      if (o.depth == 1) roots.insert(o.name);
    }
  std::map<int, int> by_kids;
  for (auto &[name, kids] : arity) {
    EXPECT_EQ(kids.size(), 1u) << name;
    ++by_kids[*kids.begin()];
  }
  EXPECT_EQ(by_kids, (std::map<int, int>{{0, 17}, {1, 119}, {2, 139}}));
  for (const char *name : {"I_RET", "I_GOTO", "I_SECTION", "I_ADDF", "I_ADDFA"}) EXPECT_EQ(arity.count(name), 0u) << name;
  EXPECT_EQ(arity.count("I_copF"), 1u);
  EXPECT_EQ(arity.count("I_copFA"), 1u);
  EXPECT_EQ(roots.count("I_LEFT"), 0u);
  EXPECT_EQ(roots.count("I_RET"), 0u);
  EXPECT_EQ(rules_rooted_at("I_copF").size(), 1u);
  EXPECT_EQ(rules_rooted_at("I_copFA").size(), 5u);
}

// The states of a tree come zeroed from a pool that the reducer empties after each tree; a
// later tree reuses the room, so labelling it must not see the earlier tree's costs or rules.
TEST_F(GrammarWhole, StatesAreZeroedAndReusedAfterARelease) {
  brg_release_states();
  std::vector<unsigned char *> first;
  for (int i = 0; i < 200; ++i) {
    auto *s = static_cast<unsigned char *>(brg_state_alloc(600));
    EXPECT_TRUE(std::all_of(s, s + 600, [](unsigned char c) { return c == 0; }));
    std::memset(s, 0x5a, 600);
    first.push_back(s);
  }
  brg_release_states();
  auto *s = static_cast<unsigned char *>(brg_state_alloc(600));
  EXPECT_EQ(s, first[0]);
  EXPECT_TRUE(std::all_of(s, s + 600, [](unsigned char c) { return c == 0; }));
  pcodell_t *a = node(I_NOP);
  roots.push_back(a);
  brg_release_states();
  _label(a);
  const int rule = _rule(a->state, BRG_GOAL);
  brg_release_states();
  std::memset(brg_state_alloc(600), 0x5a, 600);
  brg_release_states();
  _label(a);
  EXPECT_EQ(_rule(a->state, BRG_GOAL), rule);
}

// Every operator code but I_GOTO has a labeller (I_RET one without rules); codes outside the
// grammar are refused.
TEST_F(GrammarWhole, EveryOperatorCodeIsLabelled) {
  sym_t var{};
  int labelled = 0;
  for (int op = 100; op <= 376; ++op) {
    if (op == I_GOTO) continue;
    pcodell_t *p = node(op, node(I_NOP), node(I_NOP));
    p->data.expr.var.sym = &var;
    _label(p);
    labelled += p->state != nullptr;
    pcodellFreeTree(p);
  }
  EXPECT_EQ(labelled, 276);
  for (int op : {I_GOTO, I_SECTION}) {
    pcodell_t *p = node(op);
    roots.push_back(p);
    EXPECT_EXIT(_label(p), ::testing::ExitedWithCode(1), "") << op;
  }
}

TEST_F(GrammarWhole, RulesWithActions) {
  // Every rule runs a post-order action; the pre-order and in-order actions are those the rules'
  // sequences hand a destination, a temporary or labels to a kid with.
  for (int r = 1; r <= 3977; ++r) EXPECT_NE(_action_2_tbl[r], &brg_post_not_built) << r;
  int pre = 0, in = 0;
  for (int r = 1; r <= 3977; ++r) {
    pre += _action_0_tbl[r] != nullptr;
    in += _action_1_tbl[r] != nullptr;
  }
  // The stated totals, 246 and 76, count rule 1504 among the pre-order actions; like 1011 in the
  // other grammar it hands its second kid a destination (the divisor into BARGB3) once kid 0 is
  // reduced, so here it is an in-order action.
  EXPECT_EQ(_action_0_tbl[1504], nullptr);
  EXPECT_NE(_action_1_tbl[1504], nullptr);
  EXPECT_EQ(pre + 1, 246);
  EXPECT_EQ(in - 1, 76);
}

#endif

}  // namespace
