// The extended tree grammar as the generator tables give it: numbering, kid lists, chain rules
// and rule counts. The non-extended program will select with a grammar of its own, so these
// tests skip themselves in its build.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "selector/brg.h"
#include "selector/grammar.h"
#include "support/mode.h"
#include "translate/pcodell.h"

namespace {

#define SKIP_UNLESS_EXTENDED() \
  if (VRC_NONEXTENDED) GTEST_SKIP() << "the extended grammar"

std::vector<int> present_rules() {
  std::vector<int> out;
  for (int r = 1; r <= brg_rule_count; ++r)
    if (_string[r] != nullptr) out.push_back(r);
  return out;
}

std::string lhs_of(int r) {
  std::string t = _string[r];
  return t.substr(0, t.find(':'));
}
std::string pattern_of(int r) {
  std::string t = _string[r];
  return t.substr(t.find(": ") + 2);
}
// The root operator's name, or "" for a chain rule.
std::string root_of(int r) {
  std::string p = pattern_of(r);
  return p.compare(0, 2, "I_") == 0 ? p.substr(0, p.find('(')) : "";
}
std::vector<int> kid_list(int r) {
  std::vector<int> out;
  for (const short *k = _nts[r]; *k != 0; ++k) out.push_back(*k);
  return out;
}

int nt_number(const std::string &name) {
  for (int n = 1; n <= brg_nt_count; ++n)
    if (name == _ntname[n]) return n;
  return 0;
}

TEST(SelectorGrammar, NonterminalsAreNumberedWithTheGoalFirst) {
  SKIP_UNLESS_EXTENDED();
  EXPECT_EQ(brg_nt_count, 133);
  EXPECT_EQ(brg_rule_count, 4368);
  EXPECT_EQ(_ntname[0], nullptr);
  EXPECT_EQ(_ntname[134], nullptr);
  const std::map<std::string, int> anchors = {
      {"stmt", 1},    {"pstk_i", 2},      {"wreg", 9},     {"v8ram8", 13},         {"rv8fsr0", 38},
      {"icnst", 50},  {"gcnst", 51},      {"wreg_Z", 68},  {"rv16stk_i", 76},      {"dontcare8", 78},
      {"logic", 84},  {"args", 110},      {"bitfrom16", 126}, {"nbitmaskstk_i", 133}};
  for (auto &[name, n] : anchors) EXPECT_EQ(nt_number(name), n) << name;
  EXPECT_EQ(NT_stmt, BRG_GOAL);
}

TEST(SelectorGrammar, RulesOfTheTranscribedOperatorsAndEveryChainRule) {
  SKIP_UNLESS_EXTENDED();
  const std::set<std::string> statements = {
      "I_BFUNCT", "I_EFUNCT", "I_ASM",    "I_PRAGMA", "I_NOP",    "I_LABEL",  "I_JMP",    "I_IF",
      "I_COND",   "I_COND8",  "I_COND16", "I_COND24", "I_COND32", "I_CONDX",  "I_CONDSEP", "I_RIGHT",
      "I_LEFT",   "I_CALL",   "I_CALL8",  "I_CALL16", "I_CALL24", "I_CALL32", "I_CALLX",  "I_ARGNOP",
      "I_ARG8",   "I_ARG16",  "I_ARG24",  "I_ARG32",  "I_ARGX",   "I_RET",    "I_RET8",   "I_RET16",
      "I_RET24",  "I_RET32",  "I_RETX",   "I_IDSTK",  "I_IDRAM8", "I_IDRAM16", "I_IDROM16", "I_IDROM24"};
  const std::set<std::string> constants_tests = {"I_CNST8", "I_CNST16", "I_CNST24", "I_CNST32", "I_CNSTF",
                                                 "I_INITX", "I_TST8",   "I_TST16",  "I_TST24",  "I_TST32",
                                                 "I_TSTF",  "I_LNOT",   "I_LOR",    "I_LAND"};
  std::map<std::string, int> count;
  for (int r : present_rules()) {
    std::string root = root_of(r);
    if (root.empty())
      ++count["chain"];
    else if (statements.count(root))
      ++count["statements"];
    else if (constants_tests.count(root))
      ++count["constants and tests"];
    else if (root.compare(0, 5, "I_IND") == 0 || root.compare(0, 8, "I_MEMBER") == 0)
      ++count["indirection and members"];
  }
  EXPECT_EQ(count["statements"], 205);
  EXPECT_EQ(count["constants and tests"], 95);
  EXPECT_EQ(count["indirection and members"], 168);
  EXPECT_EQ(count["chain"], 308);
  EXPECT_STREQ(_string[4113], "marg8: wreg");
  EXPECT_STREQ(_string[1539], "lor_wreg: I_LOR(lor_wreg,I_TST8(I_IND8RAM16(I_IDRAM16)))");
  EXPECT_EQ(_string[0], nullptr);
}

TEST(SelectorGrammar, ChainRulesHaveTheNodeItselfAsTheirOnlyKid) {
  SKIP_UNLESS_EXTENDED();
  pcodell_t node{}, *kids[BRG_MAX_KIDS] = {};
  std::set<int> right_sides;
  for (int r : present_rules()) {
    if (!root_of(r).empty()) continue;
    ASSERT_EQ(kid_list(r), std::vector<int>{nt_number(pattern_of(r))}) << r;
    right_sides.insert(kid_list(r)[0]);
    _kids(&node, r, kids);
    EXPECT_EQ(kids[0], &node) << r;
  }
  EXPECT_EQ(right_sides.size(), 96u);
}

// Kid positions of a rule, found by asking _kids for the kids of a complete tree.
std::string shape(int r) {
  static std::vector<pcodell_t> nodes(31);
  static std::map<const pcodell_t *, std::string> path;
  if (path.empty()) {
    for (int i = 0; i < 15; ++i) {
      nodes[i].left = &nodes[2 * i + 1];
      nodes[i].right = &nodes[2 * i + 2];
    }
    std::vector<std::string> name(31);
    for (int i = 1; i < 31; ++i) name[i] = name[(i - 1) / 2] + (i % 2 ? "L" : "R");
    for (int i = 0; i < 31; ++i) path[&nodes[i]] = name[i].empty() ? "self" : name[i];
  }
  pcodell_t *kids[BRG_MAX_KIDS] = {};
  _kids(&nodes[0], r, kids);
  std::string out;
  for (size_t k = 0; k < kid_list(r).size(); ++k) out += (k ? "," : "") + path[kids[k]];
  return out.empty() ? "none" : out;
}

std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int r = from; r <= to; ++r) out.push_back(r);
  return out;
}

TEST(SelectorGrammar, KidShapes) {
  SKIP_UNLESS_EXTENDED();
  std::map<std::string, std::vector<int>> listed = {
      {"none", {1, 2, 3, 4, 5, 13, 102, 103, 104, 105, 106, 108, 109, 110, 1475, 2369, 2373, 2377, 2380, 2384,
                3822, 3900, 3902, 3904}},
      {"LLL", {275}},
  };
  std::vector<int> lr = {829}, ll_lr = range(807, 827);
  for (int r : range(1958, 1967)) lr.push_back(r);
  for (int r : range(3805, 3809)) ll_lr.push_back(r);
  listed["LR"] = lr;
  listed["LL,LR"] = ll_lr;
  std::vector<int> three = range(7, 11);
  for (auto [a, b] : {std::pair{1455, 1474}, {1647, 1653}, {1969, 1978}, {2155, 2164}})
    for (int r : range(a, b)) three.push_back(r);
  listed["L,RL,RR"] = three;

  std::map<std::string, std::vector<int>> found;
  for (int r : present_rules()) found[shape(r)].push_back(r);
  for (auto &[s, rules] : listed) EXPECT_EQ(found[s], rules) << s;
  // The shapes of every other rule, counted.
  const std::map<std::string, size_t> counted = {
      {"self", 308}, {"L", 1215}, {"R", 118},       {"L,R", 1667},   {"LL", 385},  {"LL,R", 461},
      {"L,RL", 80},  {"LL,RL", 14}, {"LLL,R", 2},   {"LLLL", 2},     {"LLLL,R", 2}};
  for (auto &[s, n] : counted) EXPECT_EQ(found[s].size(), n) << s;
  EXPECT_EQ(found["L,RL"][0], 881);
  EXPECT_EQ(found.size(), 16u);
}

TEST(SelectorGrammar, EqualKidListsAreShared) {
  SKIP_UNLESS_EXTENDED();
  std::map<std::vector<int>, const short *> lists;
  for (int r : present_rules()) {
    auto [it, added] = lists.emplace(kid_list(r), _nts[r]);
    EXPECT_EQ(it->second, _nts[r]) << r;
  }
  EXPECT_EQ(lists.size(), 745u);
  EXPECT_EQ(_nts[0], nullptr);
  EXPECT_EQ(_nts[1], _nts[3822]);  // both empty
}

// The rules that have each nonterminal on the left, counted, in nonterminal number order.
TEST(SelectorGrammar, RuleCountsOfEveryNonterminal) {
  SKIP_UNLESS_EXTENDED();
  const std::vector<std::pair<std::string, int>> expected = {
      {"stmt", 238}, {"pstk_i", 9}, {"bcarry", 23}, {"condstmt", 1}, {"label", 1}, {"bncarry", 587},
      {"bzero", 161}, {"bnzero", 67}, {"wreg", 128}, {"s8ram8", 21}, {"s16ram8", 6}, {"s32ram8", 4},
      {"v8ram8", 65}, {"v16ram8", 40}, {"v24ram8", 36}, {"v32ram8", 45}, {"vXram8", 11},
      {"v8ram16", 71}, {"v16ram16", 46}, {"v24ram16", 38}, {"v32ram16", 51}, {"vXram16", 15},
      {"v8rom16", 3}, {"v16rom16", 3}, {"v24rom16", 3}, {"v32rom16", 3}, {"vXrom16", 3}, {"v8rom24", 3},
      {"v16rom24", 3}, {"v24rom24", 3}, {"v32rom24", 3}, {"vXrom24", 3}, {"v8stk_i", 66},
      {"v16stk_i", 83}, {"v24stk_i", 18}, {"v32stk_i", 24}, {"vXstk_i", 11}, {"rv8fsr0", 76},
      {"rv16fsr0", 31}, {"rv24fsr0", 19}, {"rv32fsr0", 23}, {"rvXfsr0", 4}, {"rv8tblptr", 33},
      {"rv16tblptr", 32}, {"rv24tblptr", 20}, {"rv32tblptr", 25}, {"rvXtblptr", 5}, {"rvstructfsr0", 6},
      {"rvstructtblptr", 6}, {"icnst", 80}, {"gcnst", 33}, {"pram8", 9}, {"pram16", 15}, {"prom16", 9},
      {"prom24", 10}, {"wregC", 9}, {"wregZE", 24}, {"rv32ram8", 80}, {"rv32ram16", 122},
      {"rv8ram8", 5}, {"rv8ram16", 10}, {"rv16ram8", 235}, {"rv16ram16", 259}, {"rv24ram8", 66},
      {"rv24ram16", 100}, {"rvXram8", 5}, {"rvXram16", 13}, {"wreg_Z", 194}, {"tmp8", 1}, {"tmp16", 1},
      {"tmp24", 1}, {"tmp32", 6}, {"prodl", 38}, {"tablat", 52}, {"prod", 7}, {"rv16stk_i", 495},
      {"stmt_Z", 16}, {"dontcare8", 0}, {"marg16", 15}, {"cond32ram16", 1}, {"cond32ram8", 1},
      {"condXram16", 1}, {"condXram8", 1}, {"logic", 8}, {"lor_wreg", 3}, {"marg8", 13}, {"cond8", 1},
      {"rcond8", 1}, {"cond16ram16", 1}, {"cond16ram8", 1}, {"marg24", 14}, {"cond24ram16", 1},
      {"cond24ram8", 1}, {"marg32", 27}, {"rvbitffsr0", 7}, {"rvbitftblptr", 9}, {"bitfonestk_i", 1},
      {"bitfoneram16", 3}, {"bitfoneram8", 2}, {"vstructram8", 5}, {"vstructram16", 5},
      {"vstructstk_i", 5}, {"vstructrom16", 5}, {"vstructrom24", 5}, {"vcallram8", 4}, {"retprodl", 0},
      {"retprod", 5}, {"retval24", 10}, {"retval32", 10}, {"args", 35}, {"vbitfoneram16", 10},
      {"vnbitfoneram16", 7}, {"vbitfram16", 7}, {"rvbitfonefsr0", 6}, {"rvnbitfonefsr0", 4},
      {"rvbitfonetblptr", 8}, {"rvnbitfonetblptr", 4}, {"vbitfoneram8", 9}, {"vnbitfoneram8", 6},
      {"bitfram16", 3}, {"bitfram8", 2}, {"vbitfram8", 6}, {"bitfonerom24", 2}, {"bitfonerom16", 1},
      {"bitfrom24", 1}, {"bitfrom16", 0}, {"bitfstk_i", 1}, {"bitmaskram8", 4}, {"nbitmaskram8", 3},
      {"bitmaskram16", 4}, {"nbitmaskram16", 3}, {"bitmaskstk_i", 3}, {"nbitmaskstk_i", 2}};
  ASSERT_EQ(expected.size(), 133u);
  std::map<std::string, int> count;
  for (int r : present_rules()) ++count[lhs_of(r)];
  for (size_t n = 0; n < expected.size(); ++n) {
    EXPECT_STREQ(_ntname[n + 1], expected[n].first.c_str());
    EXPECT_EQ(count[expected[n].first], expected[n].second) << expected[n].first;
  }
}

// A nonterminal's decode table lists its rules in ascending number; entry 0 is no rule, and
// a state's rule field holds a position in that table.
TEST(SelectorGrammar, DecodeTables) {
  SKIP_UNLESS_EXTENDED();
  const std::map<std::string, const short *> tables = {
      {"label", _decode_label}, {"args", _decode_args}, {"logic", _decode_logic}, {"lor_wreg", _decode_lor_wreg}};
  for (auto &[name, table] : tables) {
    std::vector<int> rules = {0}, decoded;
    for (int r : present_rules())
      if (lhs_of(r) == name) rules.push_back(r);
    for (size_t k = 0; k < rules.size(); ++k) decoded.push_back(table[k]);
    EXPECT_EQ(decoded, rules) << name;
  }
  brg_state_t s{};
  for (int n = 1; n <= brg_nt_count; ++n) EXPECT_EQ(_rule(&s, n), 0) << n;
  s.rule.args = 3;
  EXPECT_EQ(_rule(&s, NT_args), 3824);
  EXPECT_EQ(_decode_dontcare8[0], 0);
}

// Rules that name a never-derived class as a kid are present with their numbers.
TEST(SelectorGrammar, NeverDerivedClasses) {
  SKIP_UNLESS_EXTENDED();
  const std::set<int> never = {NT_dontcare8, NT_retprodl, NT_bitfrom16, NT_bitfrom24, NT_s32ram8};
  std::vector<int> naming;
  for (int r : present_rules())
    for (int k : kid_list(r))
      if (never.count(k)) {
        naming.push_back(r);
        break;
      }
  std::vector<int> expected = {17,   68,   155,  326,  332,  341,  342,  399,  414,  475,  476,  489,  490,
                               2198, 2203, 2236, 2240, 2260, 2265, 2297, 2301, 2339, 2344, 2810, 2819, 2844,
                               2851, 3800, 3862, 3922, 3939, 3940, 4076};
  for (auto [a, b] : {std::pair{1356, 1363}, {1393, 1400}, {2169, 2172}, {2212, 2215}, {2248, 2251},
                      {2291, 2294}, {2326, 2329}})
    for (int r : range(a, b)) expected.push_back(r);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected.size(), 69u);
  EXPECT_EQ(naming, expected);
}

}  // namespace
