// The tree grammar of the program under test as the generator tables give it: numbering, kid
// lists, chain rules and rule counts. Each program's build checks its own grammar's figures.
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

// A null text marks a number without a rule, so callers can index the tables by the returned
// numbers without checking. The ascending order matters: several tests compare whole lists built
// from it.
std::vector<int> present_rules() {
  std::vector<int> out;
  for (int r = 1; r <= brg_rule_count; ++r)
    if (_string[r] != nullptr) out.push_back(r);
  return out;
}

// The text before the colon: "marg8: wreg" gives "marg8".
std::string lhs_of(int r) {
  std::string t = _string[r];
  return t.substr(0, t.find(':'));
}
std::string pattern_of(int r) {
  std::string t = _string[r];
  // Skips the colon and the blank after it, so "marg8: wreg" gives "wreg".
  return t.substr(t.find(": ") + 2);
}
// The root operator's name, or "" for a chain rule.
std::string root_of(int r) {
  // Operators are told from nonterminals by the I_ prefix alone. A leaf such as I_BFUNCT has no
  // parenthesis; find then returns npos and substr keeps the whole name.
  std::string p = pattern_of(r);
  return p.compare(0, 2, "I_") == 0 ? p.substr(0, p.find('(')) : "";
}
// Copies the zero-terminated list. Zero can end it because nonterminal numbers start at 1.
std::vector<int> kid_list(int r) {
  std::vector<int> out;
  for (const short *k = _nts[r]; *k != 0; ++k) out.push_back(*k);
  return out;
}

// Returns 0 for an unknown name, which is no nonterminal's number, so a misspelt name fails the
// comparison that uses it.
int nt_number(const std::string &name) {
  for (int n = 1; n <= brg_nt_count; ++n)
    if (name == _ntname[n]) return n;
  return 0;
}

// Kid positions of a rule, found by asking _kids for the kids of a complete tree.
std::string shape(int r) {
  // 31 nodes form a complete binary tree of five levels, which gives paths of up to four steps, as
  // deep as the LLLL shape. The tree and its names are built on the first call and reused; nodes
  // is never resized, so the stored addresses stay valid.
  static std::vector<pcodell_t> nodes(31);
  static std::map<const pcodell_t *, std::string> path;
  if (path.empty()) {
    for (int i = 0; i < 15; ++i) {
      // Heap layout: the children of node i are 2i+1 and 2i+2, so the 15 inner nodes link all 31.
      nodes[i].left = &nodes[2 * i + 1];
      nodes[i].right = &nodes[2 * i + 2];
    }
    std::vector<std::string> name(31);
    // Odd indexes are left children. Node 4 has parent 1, named L, and is even, so it becomes LR.
    // Parents come before their children, so the prefix is ready when needed.
    for (int i = 1; i < 31; ++i) name[i] = name[(i - 1) / 2] + (i % 2 ? "L" : "R");
    for (int i = 0; i < 31; ++i) path[&nodes[i]] = name[i].empty() ? "self" : name[i];
  }
  pcodell_t *kids[BRG_MAX_KIDS] = {};
  _kids(&nodes[0], r, kids);
  std::string out;
  // kid_list says how many slots _kids has filled; the remaining ones stay null and must not be
  // looked up. A rule such as I_COND(bcarry,I_LEFT(condstmt,label)) comes out as "L,RL,RR".
  for (size_t k = 0; k < kid_list(r).size(); ++k) out += (k ? "," : "") + path[kids[k]];
  return out.empty() ? "none" : out;
}

// Each chain rule's one kid is the node itself; the classes on the right of chain rules.
std::set<int> chain_right_sides() {
  // Checks every chain rule while collecting the distinct classes on their right. It returns a
  // value, so only EXPECT macros fit here: gtest's ASSERT macros need a void function.
  pcodell_t node{}, *kids[BRG_MAX_KIDS] = {};
  std::set<int> right_sides;
  for (int r : present_rules()) {
    if (!root_of(r).empty()) continue;
    // A chain rule's pattern is just a nonterminal's name, so its kid list must be that one
    // number.
    EXPECT_EQ(kid_list(r), std::vector<int>{nt_number(pattern_of(r))}) << r;
    right_sides.insert(nt_number(pattern_of(r)));
    _kids(&node, r, kids);
    EXPECT_EQ(kids[0], &node) << r;
  }
  return right_sides;
}

// The rules that have each nonterminal on the left, counted, in nonterminal number order.
void expect_rule_counts(const std::vector<std::pair<std::string, int>> &expected) {
  // Fatal, because the loop below reads _ntname by position in expected.
  ASSERT_EQ(expected.size(), static_cast<size_t>(brg_nt_count));
  std::map<std::string, int> count;
  for (int r : present_rules()) ++count[lhs_of(r)];
  for (size_t n = 0; n < expected.size(); ++n) {
    // Entry n of expected belongs to nonterminal n + 1, as numbering starts at 1.
    EXPECT_STREQ(_ntname[n + 1], expected[n].first.c_str());
    // operator[] yields 0 for a class that no rule derives, so an expected count of 0, as for
    // dontcare8, needs no special case.
    EXPECT_EQ(count[expected[n].first], expected[n].second) << expected[n].first;
  }
}

#if !VRC_NONEXTENDED

// Both ends are included: range(7, 11) gives five numbers.
std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int r = from; r <= to; ++r) out.push_back(r);
  return out;
}

TEST(SelectorGrammar, NonterminalsAreNumberedWithTheGoalFirst) {
  EXPECT_EQ(brg_nt_count, 133);
  EXPECT_EQ(brg_rule_count, 4368);
  // The name table has a null entry before the first name and another after the last, at 134 for
  // 133 nonterminals.
  EXPECT_EQ(_ntname[0], nullptr);
  EXPECT_EQ(_ntname[134], nullptr);
  // Samples spread over the whole numbering. A nonterminal inserted or dropped shifts those behind
  // it, so the first anchor that fails narrows down where the change lies.
  const std::map<std::string, int> anchors = {
      {"stmt", 1},    {"pstk_i", 2},      {"wreg", 9},     {"v8ram8", 13},         {"rv8fsr0", 38},
      {"icnst", 50},  {"gcnst", 51},      {"wreg_Z", 68},  {"rv16stk_i", 76},      {"dontcare8", 78},
      {"logic", 84},  {"args", 110},      {"bitfrom16", 126}, {"nbitmaskstk_i", 133}};
  for (auto &[name, n] : anchors) EXPECT_EQ(nt_number(name), n) << name;
  EXPECT_EQ(NT_stmt, BRG_GOAL);
}

// Sorts rules by root operator into four groups and counts them. Rules with other roots are left
// out: the groups add up to 776 of the 4368 rules.
TEST(SelectorGrammar, RulesOfTheTranscribedOperatorsAndEveryChainRule) {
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
    // Chain rules have no root operator, so they are taken out first. The two statement and
    // constant sets match whole names, whereas the last group goes by prefix.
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
  // A set of distinct classes, hence fewer than the 308 chain rules: several rules share a right
  // side.
  EXPECT_EQ(chain_right_sides().size(), 96u);
}

// Rare shapes are pinned by exact rule numbers, common ones by count. The listed shapes hold 24,
// 1, 11, 26 and 52 rules, and together with the counted ones they make up all 4368.
TEST(SelectorGrammar, KidShapes) {
  std::map<std::string, std::vector<int>> listed = {
      {"none", {1, 2, 3, 4, 5, 13, 102, 103, 104, 105, 106, 108, 109, 110, 1475, 2369, 2373, 2377, 2380, 2384,
                3822, 3900, 3902, 3904}},
      {"LLL", {275}},
  };
  // These lists have to be built in ascending order, because found is filled that way and vectors
  // compare element by element.
  std::vector<int> lr = {829}, ll_lr = range(807, 827);
  for (int r : range(1958, 1967)) lr.push_back(r);
  for (int r : range(3805, 3809)) ll_lr.push_back(r);
  listed["LR"] = lr;
  listed["LL,LR"] = ll_lr;
  std::vector<int> three = range(7, 11);
  // Inclusive ranges: 20, 7, 10 and 10 rules join the five from 7 to 11, which makes 52.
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
  // Five listed and eleven counted shapes, so a rule with a new shape fails here.
  EXPECT_EQ(found.size(), 16u);
}

TEST(SelectorGrammar, EqualKidListsAreShared) {
  std::map<std::vector<int>, const short *> lists;
  for (int r : present_rules()) {
    // emplace leaves an existing entry alone, so the map keeps the address seen first. Each later
    // rule with equal kids must then point at that same array, not at an equal copy.
    auto [it, added] = lists.emplace(kid_list(r), _nts[r]);
    EXPECT_EQ(it->second, _nts[r]) << r;
  }
  // The number of different kid lists, far below the number of rules because of the sharing.
  EXPECT_EQ(lists.size(), 745u);
  EXPECT_EQ(_nts[0], nullptr);
  EXPECT_EQ(_nts[1], _nts[3822]);  // both empty
}

// The rules that have each nonterminal on the left, counted, in nonterminal number order.
TEST(SelectorGrammar, RuleCountsOfEveryNonterminal) {
  // Position in this list is the nonterminal's number, so an entry must not be moved for tidiness.
  // A zero, as for retprodl, means that no rule has the class on its left.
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
  expect_rule_counts(expected);
}

// A nonterminal's decode table lists its rules in ascending number; entry 0 is no rule, and
// a state's rule field holds a position in that table.
TEST(SelectorGrammar, DecodeTables) {
  const std::map<std::string, const short *> tables = {
      {"label", _decode_label}, {"args", _decode_args}, {"logic", _decode_logic}, {"lor_wreg", _decode_lor_wreg}};
  for (auto &[name, table] : tables) {
    // Starts with 0 to stand for the table's entry 0; the class's rules follow in ascending order.
    std::vector<int> rules = {0}, decoded;
    for (int r : present_rules())
      if (lhs_of(r) == name) rules.push_back(r);
    // Reads just as many entries as the class has rules, plus entry 0. Nothing marks the end of a
    // decode table here.
    for (size_t k = 0; k < rules.size(); ++k) decoded.push_back(table[k]);
    EXPECT_EQ(decoded, rules) << name;
  }
  brg_state_t s{};
  // A zeroed state holds position 0 for each class, which must decode to rule 0, meaning no rule.
  for (int n = 1; n <= brg_nt_count; ++n) EXPECT_EQ(_rule(&s, n), 0) << n;
  // The field takes a position, not a rule number: position 3 among the args rules is rule 3824.
  s.rule.args = 3;
  EXPECT_EQ(_rule(&s, NT_args), 3824);
  // Even a class without rules has a table, holding at least entry 0.
  EXPECT_EQ(_decode_dontcare8[0], 0);
}

// Rules that name a never-derived class as a kid are present with their numbers.
TEST(SelectorGrammar, NeverDerivedClasses) {
  // Having rules of its own does not make a class derivable: bitfrom24 has one and s32ram8 has
  // four, yet both belong here.
  const std::set<int> never = {NT_dontcare8, NT_retprodl, NT_bitfrom16, NT_bitfrom24, NT_s32ram8};
  std::vector<int> naming;
  for (int r : present_rules())
    for (int k : kid_list(r))
      if (never.count(k)) {
        naming.push_back(r);
        // One hit is enough. Without the break a rule naming two such classes would be listed
        // twice.
        break;
      }
  std::vector<int> expected = {17,   68,   155,  326,  332,  341,  342,  399,  414,  475,  476,  489,  490,
                               2198, 2203, 2236, 2240, 2260, 2265, 2297, 2301, 2339, 2344, 2810, 2819, 2844,
                               2851, 3800, 3862, 3922, 3939, 3940, 4076};
  for (auto [a, b] : {std::pair{1356, 1363}, {1393, 1400}, {2169, 2172}, {2212, 2215}, {2248, 2251},
                      {2291, 2294}, {2326, 2329}})
    for (int r : range(a, b)) expected.push_back(r);
  // The ranges were appended after the single numbers, but naming is ascending, so expected has to
  // be sorted first. 33 single numbers and 36 from the ranges make 69.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected.size(), 69u);
  EXPECT_EQ(naming, expected);
}

#else

// This program has its own grammar, with 155 nonterminals and 3977 rules, so none of the numbers
// above carry over. The texts of the first and last rule pin both ends of the numbering.
TEST(SelectorGrammar, NonterminalsAreNumberedWithTheGoalFirst) {
  EXPECT_EQ(brg_nt_count, 155);
  EXPECT_EQ(brg_rule_count, 3977);
  EXPECT_EQ(_ntname[0], nullptr);
  EXPECT_EQ(_ntname[156], nullptr);
  const std::map<std::string, int> anchors = {
      {"stmt", 1},      {"pstk", 2},        {"bcarry", 5},   {"wreg", 11},    {"v8stk0", 36},  {"v8stk", 38},
      {"icnst", 55},    {"wreg_Z", 73},     {"aarg8", 78},   {"dontcare8", 98}, {"retprodl", 124},
      {"args", 128},    {"bitfrom16", 144}, {"nbitmaskstk0", 155}};
  for (auto &[name, n] : anchors) EXPECT_EQ(nt_number(name), n) << name;
  EXPECT_EQ(NT_stmt, BRG_GOAL);
  EXPECT_STREQ(_string[1], "stmt: I_BFUNCT");
  EXPECT_STREQ(_string[3977], "stmt: I_IF(nbitmaskram16)");
  EXPECT_EQ(_string[0], nullptr);
}

// The rules that have each nonterminal on the left, counted, in nonterminal number order.
TEST(SelectorGrammar, RuleCountsOfEveryNonterminal) {
  // As in the other grammar, position is the nonterminal's number, and dontcare8, retprodl and
  // bitfrom16 have no rules on their left.
  const std::vector<std::pair<std::string, int>> expected = {
      {"stmt", 260}, {"pstk", 15}, {"pram8", 14}, {"pram16", 15}, {"bcarry", 6}, {"condstmt", 1},
      {"label", 1}, {"bncarry", 230}, {"bzero", 96}, {"bnzero", 63}, {"wreg", 146}, {"s8ram8", 27},
      {"s16ram8", 11}, {"s24ram8", 8}, {"s32ram8", 8}, {"v8ram8", 70}, {"v16ram8", 48}, {"v24ram8", 47},
      {"v32ram8", 52}, {"vXram8", 14}, {"v8ram16", 74}, {"v16ram16", 52}, {"v24ram16", 47}, {"v32ram16", 56},
      {"vXram16", 12}, {"v8rom16", 3}, {"v16rom16", 3}, {"v24rom16", 3}, {"v32rom16", 3}, {"vXrom16", 3},
      {"v8rom24", 3}, {"v16rom24", 3}, {"v24rom24", 3}, {"v32rom24", 3}, {"vXrom24", 3}, {"v8stk0", 70},
      {"v16stk0", 16}, {"v8stk", 98}, {"v16stk", 17}, {"v24stk", 13}, {"v32stk", 13}, {"vXstk", 11},
      {"rv8fsr0", 96}, {"rv16fsr0", 38}, {"rv24fsr0", 30}, {"rv32fsr0", 33}, {"rvXfsr0", 5},
      {"rv8tblptr", 33}, {"rv16tblptr", 38}, {"rv24tblptr", 30}, {"rv32tblptr", 38}, {"rvXtblptr", 5},
      {"rvstructfsr0", 6}, {"rvstructtblptr", 6}, {"icnst", 96}, {"gcnst", 36}, {"pstk0", 12}, {"prom16", 9},
      {"prom24", 10}, {"wregC", 6}, {"wregZE", 20}, {"v32stk0", 3}, {"rv8ram8", 5}, {"rv8ram16", 11},
      {"rv16ram8", 165}, {"rv16ram16", 190}, {"rv24ram8", 85}, {"rv24ram16", 119}, {"rv32ram8", 96},
      {"rv32ram16", 136}, {"rvXram8", 5}, {"rvXram16", 13}, {"wreg_Z", 218}, {"tmp8", 1}, {"tmp16", 1},
      {"tmp24", 1}, {"tmp32", 6}, {"aarg8", 38}, {"barg8", 1}, {"prodl", 56}, {"tablat", 75}, {"aarg16", 26},
      {"barg16", 1}, {"prod", 5}, {"aarg24", 23}, {"barg24", 1}, {"aarg32", 62}, {"barg32", 1}, {"aargF", 23},
      {"bargF", 2}, {"rem8", 55}, {"rem16", 21}, {"aarg48", 32}, {"rem24", 20}, {"aarg64", 34}, {"rem32", 23},
      {"stmt_Z", 20}, {"dontcare8", 0}, {"cond32ram16", 1}, {"cond32ram8", 1}, {"condXram16", 1},
      {"condXram8", 1}, {"logic", 8}, {"lor_wreg", 3}, {"cond8", 1}, {"rcond8", 1}, {"cond16ram16", 1},
      {"cond16ram8", 1}, {"cond24ram16", 1}, {"cond24ram8", 1}, {"v24stk0", 2}, {"rvbitffsr0", 3},
      {"rvbitftblptr", 5}, {"bitfonestk", 1}, {"bitfoneram16", 3}, {"bitfoneram8", 2}, {"vstructram8", 5},
      {"vstructram16", 5}, {"vstructstk", 5}, {"vstructstk0", 2}, {"vstructrom16", 5}, {"vstructrom24", 5},
      {"vcallram8", 4}, {"retprodl", 0}, {"retprod", 5}, {"retaarg24", 5}, {"retaarg32", 5}, {"args", 36},
      {"vbitfoneram16", 10}, {"vnbitfoneram16", 7}, {"vbitfram16", 3}, {"rvbitfonefsr0", 6},
      {"rvnbitfonefsr0", 4}, {"rvbitfonetblptr", 8}, {"rvnbitfonetblptr", 4}, {"vbitfoneram8", 9},
      {"vnbitfoneram8", 6}, {"bitfram16", 3}, {"bitfram8", 2}, {"vbitfram8", 2}, {"bitfonerom24", 2},
      {"bitfonerom16", 1}, {"bitfrom24", 1}, {"bitfrom16", 0}, {"bitfstk", 1}, {"bitfstk0", 2},
      {"bitfonestk0", 1}, {"bitmaskram8", 4}, {"nbitmaskram8", 3}, {"bitmaskram16", 4}, {"nbitmaskram16", 3},
      {"bitmaskstk", 3}, {"bitmaskstk0", 3}, {"nbitmaskstk", 2}, {"nbitmaskstk0", 2}};
  // Equal to brg_rule_count, so this grammar's numbering has no gaps.
  EXPECT_EQ(present_rules().size(), 3977u);
  expect_rule_counts(expected);
}

// 290 chain rules; the 112 classes on their right are exactly those with a closure.
TEST(SelectorGrammar, ChainRulesHaveTheNodeItselfAsTheirOnlyKid) {
  const std::set<int> right_sides = chain_right_sides();
  int chains = 0;
  // A bool is added, so each rule without a root operator counts as 1.
  for (int r : present_rules()) chains += root_of(r).empty();
  EXPECT_EQ(chains, 290);
  EXPECT_EQ(right_sides.size(), 112u);
  for (int nt : {NT_stmt, NT_args, NT_barg8, NT_cond8, NT_bitmaskram8, NT_nbitmaskstk0})
    EXPECT_EQ(right_sides.count(nt), 0u) << _ntname[nt];
  // retprodl and bitfrom16 stand on the right of chain rules although no rule derives them.
  for (int nt : {NT_wreg, NT_retprodl, NT_bitfrom16, NT_bnzero}) EXPECT_EQ(right_sides.count(nt), 1u) << _ntname[nt];
}

TEST(SelectorGrammar, KidShapes) {
  // All sixteen shapes are given here, and their counts add up to 3977, so each rule is covered
  // once.
  const std::map<std::string, size_t> counted = {
      {"none", 28},   {"self", 290},    {"L", 854},     {"R", 106},     {"L,R", 1594},  {"LL", 456},
      {"LL,R", 541},  {"LR", 12},       {"L,RL", 8},    {"LL,LR", 18},  {"LL,RL", 9},   {"L,RL,RR", 52},
      {"LLL", 2},     {"LLL,R", 2},     {"LLLL", 3},    {"LLLL,R", 2}};
  std::map<std::string, std::vector<int>> found;
  for (int r : present_rules()) found[shape(r)].push_back(r);
  for (auto &[s, n] : counted) EXPECT_EQ(found[s].size(), n) << s;
  EXPECT_EQ(found.size(), 16u);
  EXPECT_EQ(shape(9), "L,RL,RR");  // stmt: I_COND(bcarry,I_LEFT(condstmt,label))
}

TEST(SelectorGrammar, EqualKidListsAreShared) {
  std::map<std::vector<int>, const short *> lists;
  // Counts rules by length of kid list. This ties in with the shapes above: self, L, R, LL, LR,
  // LLL and LLLL have one kid and add up to 1723, and the only shape with three kids accounts for
  // the 52.
  std::map<size_t, int> by_leaves;
  for (int r : present_rules()) {
    auto [it, added] = lists.emplace(kid_list(r), _nts[r]);
    EXPECT_EQ(it->second, _nts[r]) << r;
    ++by_leaves[kid_list(r).size()];
  }
  EXPECT_EQ(lists.size(), 742u);
  EXPECT_EQ(by_leaves, (std::map<size_t, int>{{0, 28}, {1, 1723}, {2, 2174}, {3, 52}}));
  EXPECT_EQ(_nts[0], nullptr);
}

// A rule's decode index is its place among the rules of its left side; a state stores the index.
TEST(SelectorGrammar, DecodeIndexes) {
  // Searches from position 1, as entry 0 is no rule. The search has no bound, so the rule passed
  // in must belong to the table's class.
  auto index_of = [](const short *table, int rule) {
    int k = 1;
    while (table[k] != rule) ++k;
    return k;
  };
  EXPECT_EQ(_decode_stmt[0], 0);
  EXPECT_EQ(index_of(_decode_stmt, 1), 1);
  // Thirteenth and not fourteenth, because one of the rules up to 14 has another left side.
  EXPECT_EQ(index_of(_decode_stmt, 14), 13);
  // The last rule sits at position 260, which matches the count of stmt rules.
  EXPECT_EQ(index_of(_decode_stmt, 3977), 260);
  EXPECT_STREQ(_string[596], _string[612]);
  // Rules with identical text remain separate rules, each with a position of its own.
  EXPECT_NE(index_of(_decode_icnst, 596), index_of(_decode_icnst, 612));
  brg_state_t s{};
  for (int n = 1; n <= brg_nt_count; ++n) EXPECT_EQ(_rule(&s, n), 0) << n;
  s.rule.stmt = 260;
  EXPECT_EQ(_rule(&s, NT_stmt), 3977);
  EXPECT_EQ(_decode_dontcare8[0], 0);
  EXPECT_EQ(_decode_bitfrom16[0], 0);
}

// Each rule field is as wide as the count of its class's rules needs, at least one bit.
TEST(SelectorGrammar, RuleFieldWidths) {
  // Gives the position of the highest set bit, counted from 1, and 0 for zero. For a field filled
  // with ones that is its width.
  auto bits = [](unsigned v) {
    int n = 0;
    for (; v != 0; v >>= 1) ++n;
    return n;
  };
  unsigned all = ~0u;
  brg_state_t s{};
  // Storing all ones in a bit-field drops the bits that do not fit, so each field then holds the
  // largest value of its width.
  s.rule.stmt = all, s.rule.pstk = all, s.rule.bncarry = all, s.rule.condstmt = all, s.rule.dontcare8 = all;
  s.rule.rv16ram16 = all, s.rule.wreg_Z = all;
  // 260 rules exceed the 255 that eight bits can number, so stmt needs nine; the 15 rules of pstk
  // just fit in four.
  EXPECT_EQ(bits(s.rule.stmt), 9);
  EXPECT_EQ(bits(s.rule.pstk), 4);
  EXPECT_EQ(bits(s.rule.bncarry), 8);
  EXPECT_EQ(bits(s.rule.condstmt), 1);
  // No rules at all, yet the field is one bit wide, since a named bit-field cannot have width
  // zero.
  EXPECT_EQ(bits(s.rule.dontcare8), 1);
  EXPECT_EQ(bits(s.rule.rv16ram16), 8);
  EXPECT_EQ(bits(s.rule.wreg_Z), 8);
}

// Nine rules need a class that nothing derives; they keep their numbers and are never recorded.
TEST(SelectorGrammar, NeverDerivedClasses) {
  // bitfrom24 does have a rule on its left, but it is still among the classes that cannot be
  // reached.
  const std::set<int> never = {NT_dontcare8, NT_retprodl, NT_bitfrom16, NT_bitfrom24};
  std::vector<int> naming;
  for (int r : present_rules())
    for (int k : kid_list(r))
      if (never.count(k)) {
        naming.push_back(r);
        break;
      }
  EXPECT_EQ(naming, (std::vector<int>{596, 597, 612, 613, 3663, 3720, 3786, 3799, 3800}));
  // I_cop8 of two constants by B_AND and 0: the rules over dontcare8 stay out.
  for (int cop : {B_AND, B_OR, B_XOR, B_ADD}) {
    // Builds a small tree by hand, an operator over two constant leaves, and repeats it for four
    // operators.
    pcodell_t *k1 = pcodell_create(I_CNST8, nullptr, nullptr, 1, "t.c");
    pcodell_t *k2 = pcodell_create(I_CNST8, nullptr, nullptr, 1, "t.c");
    pcodell_t *p = pcodell_create(I_cop8, k1, k2, 1, "t.c");
    p->data.expr.cop = cop;
    // Runs once the kids and the operator are in place, and leaves costs and rule positions in
    // p->state, which the checks below read.
    _label(p);
    // BRG_NO_COST shows that no derivation was found for the class.
    EXPECT_EQ(p->state->cost[NT_dontcare8], BRG_NO_COST);
    // Looks at every nonterminal, because a rule over dontcare8 could have been recorded under any
    // left side.
    for (int nt = 1; nt <= brg_nt_count; ++nt) {
      int r = _rule(p->state, nt);
      EXPECT_TRUE(r != 596 && r != 597 && r != 612 && r != 613) << _ntname[nt] << " " << r;
    }
    // k1 and k2 hang under p and are not freed on their own.
    pcodellFreeTree(p);
  }
}

#endif

}  // namespace
