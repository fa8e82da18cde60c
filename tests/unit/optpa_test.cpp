#include "optimize/optpa.h"

#include <algorithm>
#include <map>
#include <random>
#include <regex>

#include "capture_util.h"
#include "opt_util.h"

extern long pa_gather_all_up_to;
extern size_t pa_walk_groups_from;
extern size_t pa_repeats_from;
extern size_t pa_progressions_from;
extern size_t pa_visits_per_record;
extern size_t pa_visits_at_least;
extern size_t pa_partners_when_spent;
extern size_t pa_built_per_record;
extern size_t pa_built_at_least;
extern bool pa_narrow_bounds;

namespace {

using namespace opt_test;

class Abstraction : public OptTest {
 protected:
  sym_t *x = nullptr, *y = nullptr, *z = nullptr;
  void SetUp() override {
    OptTest::SetUp();
    x = global("x");
    y = global("y");
    z = global("z");
  }
  ocode_t *movlw(int k) { return I(ivzk_MOVLW(k)); }
  ocode_t *movwf(sym_t *s) { return I(ivzk_MOVWF(s, 0)); }
  ocode_t *ret() { return I(ivzk_RETURN(0)); }
  // movlw 1; movwf x; movlw 2; movwf y; ... n records.
  std::vector<ocode_t *> run_of(int n) {
    sym_t *const targets[] = {x, y, z};
    std::vector<ocode_t *> v;
    for (int i = 0; i < n; ++i) v.push_back(i % 2 == 0 ? movlw(i / 2 + 1) : movwf(targets[(i / 2) % 3]));
    return v;
  }

  // The section made of the functions, after one pass; procedure numbers shown as N.
  std::string pass(const std::vector<std::vector<ocode_t *>> &functions, int *changed = nullptr) {
    ocode_t *head = link(cat(functions));
    code_section()->code = head;
    int r = perform_procedural_abstraction(code_section()->symbol, head);
    if (changed != nullptr) *changed = r;
    return std::regex_replace(text(head), std::regex("__pa_[0-9]+"), "__pa_N");
  }
  static size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Up to four passes over the section, as the driver runs them; how many changed it. A later pass
  // drops calls an earlier one made, and records go without their instructions: the fixture keeps
  // every instruction to free it.
  int passes(ocode_t *&head) {
    int rounds = 0;
    auto keep_instructions = [&] {
      for (ocode_t *oc = head; oc != nullptr; oc = oc->next)
        if (oc->type == OC_INST) instructions.push_back(oc->data.inst.ins);
    };
    while (rounds < 4 && (keep_instructions(), perform_procedural_abstraction(code_section()->symbol, head))) ++rounds;
    return rounds;
  }
  // What `run` gives with the knob at each of two values (tagged "0" and "1"); the knob is restored.
  template <class T, class F>
  static std::pair<std::string, std::string> with_each(T &knob, T first, T second, F run) {
    const T saved = knob;
    knob = first;
    std::string one = run("0");
    knob = second;
    std::string other = run("1");
    knob = saved;
    return {one, other};
  }
  // A number below k from the test's own seed.
  static unsigned next_of(unsigned &seed, unsigned k) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % k;
  }
  // The section of functions `prefix`N`tag` made from a plan (per function, per record: 0 movwf x,
  // 1 movwf y, 2 movff y to z, 3 movff y to x, else movlw) after the passes, with procedure numbers
  // and tags dropped.
  std::string planned(const std::vector<std::vector<int>> &plan, const std::string &prefix, const char *tag) {
    std::vector<std::vector<ocode_t *>> functions;
    for (size_t f = 0; f < plan.size(); ++f) {
      std::vector<ocode_t *> body;
      for (int u : plan[f]) {
        if (u == 2 || u == 3) {
          body.push_back(I(ivzk_MOVFF(y, 0)));
          body.push_back(I(ivzk_MOVFF2(y, 0, u == 2 ? z : x, 0)));
        } else {
          body.push_back(u == 0 ? movwf(x) : u == 1 ? movwf(y) : movlw(u));
        }
      }
      body.push_back(ret());
      functions.push_back(fn(function((prefix + std::to_string(f) + tag).c_str()), {body}));
    }
    ocode_t *head = link(cat(functions));
    code_section()->code = head;
    const int rounds = passes(head);
    const std::string out = std::to_string(rounds) + ": " + text(head);
    return std::regex_replace(std::regex_replace(out, std::regex("__pa_[0-9]+"), "__pa_N"),
                              std::regex(prefix + "([0-9]+)[01]\\b"), prefix + "$1");
  }
  // The records `planned` writes for a plan before the passes, as its text counts them: a record,
  // or a function's name at either end.
  static size_t records_of(const std::vector<std::vector<int>> &plan) {
    size_t n = 0;
    for (const auto &body : plan)
      n += body.size() + 3 + static_cast<size_t>(std::count_if(body.begin(), body.end(), [](int u) { return u == 2 || u == 3; }));
    return n;
  }
  static std::string repeat(const std::string &s, int n) {
    std::string out;
    while (n-- > 0) out += s;
    return out;
  }
};

// A shared tail ending in a return becomes a branch into the procedure, which adds no return;
// a run in the middle of blocks becomes a CALL of a procedure ending in an added return.
TEST_F(Abstraction, OccurrencesBecomeBranchesOrCalls) {
  EXPECT_EQ(pass({fn(function("f1"), {run_of(5), {ret()}}), fn(function("f2"), {run_of(5), {ret()}})}),
            "{f1; BRANCH->L; }f1; {f2; BRANCH->L; }f2; "
            "{__pa_N; L*2; movlw 1; movwf x, 1; movlw 2; movwf y, 1; movlw 3; return 0; }__pa_N");
  EXPECT_EQ(pass({fn(function("g1"), {{movlw(9)}, run_of(7), {movwf(z), ret()}}),
                  fn(function("g2"), {{movlw(8)}, run_of(7), {movwf(y), ret()}})}),
            "{g1; movlw 9; call __pa_N, 0; word2 __pa_N; movwf z, 1; return 0; }g1; "
            "{g2; movlw 8; call __pa_N, 0; word2 __pa_N; movwf y, 1; return 0; }g2; "
            "{__pa_N; movlw 1; movwf x, 1; movlw 2; movwf y, 1; movlw 3; movwf z, 1; movlw 4; return 0; }__pa_N");
}

// A pass that changes nothing makes its labels again in the records it took them from, in list
// order: one that no branch needs goes, and a target two branches reach has two.
TEST_F(Abstraction, LabelsComeBackInTheRecordsTakenOut) {
  ocode_t *top = label(), *unused = label(), *end = label();
  ocode_t *head = link(fn(function("f"), {{top, movlw(1), ocodeBLabel(OC_BZ, end, 1, kFile), movwf(x), unused,
                                           ocodeBLabel(OC_BNZ, end, 1, kFile), ocodeBLabel(OC_BRANCH, top, 1, kFile),
                                           end, ret()}}));
  code_section()->code = head;
  const std::vector<ocode_t *> before = labels_of(head);
  EXPECT_EQ(perform_procedural_abstraction(code_section()->symbol, head), 0);
  EXPECT_EQ(text(head), "{f; L; movlw 1; BZ->L; movwf x, 1; BNZ->L; BRANCH->L; L*2; return 0; }f");
  EXPECT_EQ(labels_of(head), before);
}

// A shared tail ending in RETLW is a transfer too: jumps into a procedure without an added
// return.
TEST_F(Abstraction, RetlwEndedTailAndBitTests) {
  EXPECT_EQ(pass({fn(function("f1"), {run_of(5), {I(ivzk_RETLW(7))}}), fn(function("f2"), {run_of(5), {I(ivzk_RETLW(7))}})}),
            "{f1; BRANCH->L; }f1; {f2; BRANCH->L; }f2; "
            "{__pa_N; L*2; movlw 1; movwf x, 1; movlw 2; movwf y, 1; movlw 3; retlw 7; }__pa_N");
}

// Profit: length n occurring c times saves n(c - 1) - 2c words, worth it above 1.
TEST_F(Abstraction, ProfitDecides) {
  struct Case {
    int length, count, changed;
  };
  const Case cases[] = {{6, 2, 1}, {5, 2, 0}, {4, 3, 1}, {4, 2, 0}, {3, 5, 1}, {3, 4, 0}};
  int id = 0;
  for (const Case &k : cases) {
    std::vector<std::vector<ocode_t *>> functions;
    for (int c = 0; c < k.count; ++c)
      functions.push_back(
          fn(function(("p" + std::to_string(id++)).c_str()), {run_of(k.length), {movlw(100 + c), ret()}}));
    int changed = -1;
    const std::string out = pass(functions, &changed);
    EXPECT_EQ(changed, k.changed) << k.length << " x " << k.count;
    // Every occurrence calls the one procedure, whose body is the run and a return.
    EXPECT_EQ(count_of(out, "call __pa_N, 0;"), k.changed ? static_cast<size_t>(k.count) : 0u) << out;
    EXPECT_EQ(count_of(out, "{__pa_N;"), static_cast<size_t>(k.changed)) << out;
  }
}

// One record forty times in one block: runs of a pair within a block stop where the partner
// begins, and the most saving run is taken as often as it fits.
TEST_F(Abstraction, RepeatedRecordInOneBlock) {
  std::vector<ocode_t *> same;
  for (int i = 0; i < 40; ++i) same.push_back(movwf(x));
  const std::string out = pass({fn(function("r1"), {same, {ret()}})});
  // Ten records four times saves 10 * 3 - 2 * 4 = 22, as much as eight five times: the longer wins.
  EXPECT_EQ(out, "{r1; " + repeat("call __pa_N, 0; word2 __pa_N; ", 4) +
                     "return 0; }r1; {__pa_N; movwf x, 1*10; return 0; }__pa_N");
}

// A run is cut before a conditional branch and never splits a two-word instruction; code of a
// function with in-line assembly is left alone.
TEST_F(Abstraction, RunsKeepToWholeInstructionsAndPlainFunctions) {
  ocode_t *t1 = ret(), *t2 = ret();
  std::string out = pass({fn(function("c1"), {run_of(5), {ocodeBLabel(OC_BZ, t1, 1, kFile), movwf(x), t1}}),
                          fn(function("c2"), {run_of(5), {ocodeBLabel(OC_BZ, t2, 1, kFile), movwf(y), t2}})});
  EXPECT_EQ(out.find("__pa_"), std::string::npos) << out;

  sym_t *plain = function("a1"), *with_asm = function("a2");
  with_asm->data.var.flags |= SYM_HAS_ASM;
  int changed = -1;
  pass({fn(plain, {run_of(9), {ret()}}), fn(with_asm, {run_of(9), {ret()}})}, &changed);
  EXPECT_EQ(changed, 0);

  auto movff = [&](sym_t *s, sym_t *d) { return I2(ivzk_MOVFF(s, 0), ivzk_MOVFF2(s, 0, d, 0)); };
  // Equal from the second word on: the run starts at whole instructions only.
  EXPECT_EQ(pass({fn(function("w1"), {movff(x, y), {movwf(z)}, movff(y, x), {movwf(z), movlw(7), ret()}}),
                  fn(function("w2"), {movff(z, y), {movwf(z)}, movff(y, x), {movwf(z), movlw(7), ret()}})}),
            "{w1; movff x; word2 y; BRANCH->L; }w1; {w2; movff z; word2 y; BRANCH->L; }w2; "
            "{__pa_N; L*2; movwf z, 1; movff y; word2 x; movwf z, 1; movlw 7; return 0; }__pa_N")
      << "a second word leads no run";
}

// The dump: the list before and after, the blocks, each abstracted item and its matches.
TEST_F(Abstraction, DumpShowsBlocksItemsAndLists) {
  dump_procedural_abstraction = 1;
  std::string out = capture_test::stdout_of([&] {
    pass({fn(function("d1"), {run_of(5), {ret()}}), fn(function("d2"), {run_of(5), {ret()}})});
  });
  for (const char *part : {"\n\nBEFORE PROCEDURAL ABSTRACTION\n\n", "BLOCK 1\n========================================================\n",
                           "6 Matching instructions (Blocks #", "********** MATCH 0\n", "********** MATCH 1\n",
                           "\n\nAFTER PROCEDURAL ABSTRACTION\n\n"})
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
}

// Occurrences of one run that overlap inside a block: only one of them is replaced.
TEST_F(Abstraction, OverlappingOccurrencesAreReplacedOnce) {
  auto pair = [&](int k) { return std::vector<ocode_t *>{movlw(k), movwf(x)}; };
  std::string out = pass({fn(function("o1"), {pair(1), pair(1), pair(1), pair(1), pair(1), pair(1), {ret()}}),
                          fn(function("o2"), {pair(1), pair(1), {ret()}}), fn(function("o3"), {pair(1), pair(1), {ret()}})});
  EXPECT_EQ(out,
            "{o1; call __pa_N, 0; word2 __pa_N; call __pa_N, 0; word2 __pa_N; call __pa_N, 0; word2 __pa_N; "
            "return 0; }o1; {o2; call __pa_N, 0; word2 __pa_N; return 0; }o2; "
            "{o3; call __pa_N, 0; word2 __pa_N; return 0; }o3; "
            "{__pa_N; movlw 1; movwf x, 1; movlw 1; movwf x, 1; return 0; }__pa_N");
}

// Hashes only file records for comparison: with every hash colliding, or colliding often, the
// keys, runs and items stay what they were.
TEST_F(Abstraction, CollidingHashesChangeNothing) {
  auto sections = [&](const char *tag) {
    auto name = [&](const char *f) { return function((std::string(f) + tag).c_str()); };
    auto pair = [&](int k) { return std::vector<ocode_t *>{movlw(k), movwf(x)}; };
    std::vector<ocode_t *> same;
    for (int i = 0; i < 24; ++i) same.push_back(i % 2 ? movwf(x) : I(ivzk_CLRF(y, 0)));
    return std::vector<std::string>{
        pass({fn(name("a"), {{movlw(9)}, run_of(7), {movwf(z), ret()}}), fn(name("b"), {{movlw(8)}, run_of(7), {movwf(y), ret()}}),
              fn(name("c"), {run_of(5), {ret()}}), fn(name("d"), {run_of(5), {ret()}})}),
        pass({fn(name("e"), {same, {ret()}}), fn(name("f"), {pair(1), pair(2), pair(1), pair(2), pair(1), {ret()}}),
              fn(name("g"), {pair(2), pair(1), pair(2), {ret()}})}),
    };
  };
  const std::vector<std::string> plain = sections("0");
  pa_hash_for_test = [](uint64_t) -> uint64_t { return 7; };
  const std::vector<std::string> all_collide = sections("1");
  pa_hash_for_test = [](uint64_t h) -> uint64_t { return h & 3; };
  const std::vector<std::string> some_collide = sections("2");
  pa_hash_for_test = nullptr;
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_NE(plain[0].find("call __pa_N"), std::string::npos) << plain[0];
  EXPECT_NE(plain[1].find("call __pa_N"), std::string::npos) << plain[1];
  for (size_t i = 0; i < plain.size(); ++i) {
    auto untagged = [](const std::string &t) { return std::regex_replace(t, std::regex("([a-g])[0-9]"), "$1"); };
    EXPECT_EQ(untagged(all_collide[i]), untagged(plain[i]));
    EXPECT_EQ(untagged(some_collide[i]), untagged(plain[i]));
  }
}

// Long blocks of one short pattern, beside shorter copies in other functions: items of many
// lengths share starts, pairs within a block meet both ways, and ties between lengths and
// between items of one length decide. Every item taken, over the passes a section gets, is the
// one a scan of all pairs takes.
TEST_F(Abstraction, PeriodicBlocksTakeTheItemsOfAFullScan) {
  dump_procedural_abstraction = 1;
  std::string after;
  std::string out = capture_test::stdout_of([&] {
    // k times the pattern of records made by `unit`.
    auto period = [&](int k, auto unit) {
      std::vector<ocode_t *> v;
      while (k-- > 0)
        for (ocode_t *oc : unit()) v.push_back(oc);
      return v;
    };
    auto two = [&] { return std::vector<ocode_t *>{movlw(1), movwf(x)}; };
    auto three = [&] { return std::vector<ocode_t *>{movlw(1), movwf(x), movwf(y)}; };
    ocode_t *head = link(cat({fn(function("q1"), {period(23, two), {ret()}}),
                              fn(function("q2"), {{movlw(5)}, period(7, two), {movwf(z), ret()}}),
                              fn(function("q3"), {period(17, three), {movlw(1), ret()}}),
                              fn(function("q4"), {period(4, three), {movwf(z), ret()}})}));
    code_section()->code = head;
    for (int round = 0; round < 4 && perform_procedural_abstraction(code_section()->symbol, head); ++round) {
    }
    after = std::regex_replace(text(head), std::regex("__pa_[0-9]+"), "__pa_N");
  });
  // The items taken, in order: their headings.
  std::string taken;
  for (size_t at = out.find(" Matching instructions"); at != std::string::npos; at = out.find(" Matching instructions", at + 1)) {
    const size_t begin = out.rfind('\n', at) + 1;
    taken += out.substr(begin, out.find('\n', at) + 1 - begin);
  }
  EXPECT_EQ(taken,
            "12 Matching instructions (Blocks #10 #7 #7 #7 #7)\n14 Matching instructions (Blocks #4 #1 #1 #1)\n"
            "6 Matching instructions (Blocks #13 #13)\n6 Matching instructions (Blocks #16 #16)\n")
      << out;
  EXPECT_EQ(after,
            "{q1; call __pa_N, 0; word2 __pa_N; call __pa_N, 0; word2 __pa_N; movlw 1; movwf x, 1; movlw 1; movwf x, 1; "
            "call __pa_N, 0; word2 __pa_N; return 0; }q1; {q2; movlw 5; call __pa_N, 0; word2 __pa_N; movwf z, 1; "
            "return 0; }q2; {q3; call __pa_N, 0; word2 __pa_N; call __pa_N, 0; word2 __pa_N; call __pa_N, 0; "
            "word2 __pa_N; call __pa_N, 0; word2 __pa_N; movlw 1; movwf x, 1; movwf y, 1; movlw 1; return 0; }q3; "
            "{q4; call __pa_N, 0; word2 __pa_N; movwf z, 1; return 0; }q4; "
            "{__pa_N; call __pa_N, 0; word2 __pa_N; call __pa_N, 0; word2 __pa_N; return 0; }__pa_N; "
            "{__pa_N; call __pa_N, 0; word2 __pa_N; call __pa_N, 0; word2 __pa_N; movlw 1; movwf x, 1; return 0; }__pa_N; "
            "{__pa_N; movlw 1; movwf x, 1; movwf y, 1; movlw 1; movwf x, 1; movwf y, 1; return 0; }__pa_N; "
            "{__pa_N; movlw 1; movwf x, 1; movlw 1; movwf x, 1; movlw 1; movwf x, 1; return 0; }__pa_N");
}

}  // namespace

namespace {

using namespace opt_test;

// Long blocks of one pattern beside shorter copies and a tail they share with other functions:
// building each length only once one of its items could come next, and never a length longer
// than every stretch not yet taken, takes over all passes the items that gathering every pair
// at once takes.
TEST_F(Abstraction, LengthsBuiltWhenWantedTakeWhatAllLengthsTake) {
  auto sections = [&](const char *tag) {
    auto name = [&](const char *f) { return function((std::string(f) + tag).c_str()); };
    auto period = [&](int k, const std::vector<int> &unit) {
      std::vector<ocode_t *> v;
      while (k-- > 0)
        for (int u : unit) v.push_back(u == 0 ? movwf(x) : u == 1 ? movwf(y) : movlw(u));
      return v;
    };
    auto tail = [&] { return period(1, {40, 0, 41, 1, 42, 0, 43, 1}); };
    ocode_t *head = link(cat({fn(name("s"), {period(300, {1, 0}), tail(), {ret()}}),
                              fn(name("t"), {{movlw(5)}, period(9, {1, 0}), {movwf(z), ret()}}),
                              fn(name("u"), {period(120, {1, 0, 1}), tail(), {movlw(1), ret()}}),
                              fn(name("v"), {tail(), {movwf(z)}, period(4, {1, 0, 1}), {ret()}}),
                              fn(name("w"), {tail(), {ret()}})}));
    code_section()->code = head;
    anchors.push_back(head);  // the second run takes the section's place
    const int rounds = passes(head);
    // Procedures by the order they were made.
    std::string out = std::to_string(rounds) + ": " + text(head);
    std::map<std::string, int> made;
    const std::regex procedure("__pa_[0-9]+");
    for (std::sregex_iterator it(out.begin(), out.end(), procedure), end; it != end; ++it)
      made.emplace(it->str(), static_cast<int>(made.size()));
    for (const auto &m : made) out = std::regex_replace(out, std::regex(m.first + "\\b"), "P" + std::to_string(m.second));
    return std::regex_replace(out, std::regex("([stuvw])[01]\\b"), "$1");
  };
  const auto [all_at_once, when_wanted] = with_each(pa_gather_all_up_to, 1L << 20, 0L, sections);
  EXPECT_GE(count_of(all_at_once, "{P"), 3u) << all_at_once;
  EXPECT_EQ(when_wanted, all_at_once);
}

}  // namespace

namespace {

using namespace opt_test;

// Many functions of like code, blocks repeating a short pattern, and one long block of like
// statements whose pattern comes back every few statements: the common runs of a start with the
// many partners of its group found by walking the group in suffix order, the pairs left out
// because they would change nothing, and within a block only the partners of live runs or nearer
// than their run, give every pass the items found pair by pair, with all lengths gathered at once
// and as they are wanted.
TEST_F(Abstraction, GroupWalksFindThePairsRunByRun) {
  auto sections = [&](const char *tag) {
    std::vector<std::vector<ocode_t *>> functions;
    auto add = [&](const std::vector<int> &unit, int times, bool tail) {
      std::vector<ocode_t *> body;
      while (times-- > 0)
        for (int u : unit) body.push_back(u == 0 ? movwf(x) : u == 1 ? movwf(y) : movlw(u));
      if (tail) body.push_back(movwf(z));
      body.push_back(ret());
      functions.push_back(fn(function(("m" + std::to_string(functions.size()) + tag).c_str()), {body}));
    };
    for (int i = 0; i < 30; ++i) add({1, 0, 2 + i % 3, 1, 3, 0, i % 2, 1, 4, 0, 5 + i % 4, 1, 6, 0}, i % 5 == 0 ? 3 : 1, i % 7 == 0);
    for (int i = 0; i < 6; ++i) {
      add({1, 0}, 7 + 5 * i, i % 2 == 0);
      add({1, 0, 1}, 3 + 4 * i, i % 3 == 0);
      add({0}, 5 + 7 * i, false);
    }
    std::vector<int> table;
    for (int k = 0; k < 60; ++k) table.insert(table.end(), {20 + k % 6, 0, 3, 1});
    add(table, 1, true);
    ocode_t *head = link(cat(functions));
    code_section()->code = head;
    const int rounds = passes(head);
    const std::string out = std::to_string(rounds) + ": " + text(head);
    return std::regex_replace(std::regex_replace(out, std::regex("__pa_[0-9]+"), "__pa_N"), std::regex("m([0-9]+)[01]\\b"), "m$1");
  };
  const long saved = pa_gather_all_up_to;
  for (long all_up_to : {1L << 20, 0L}) {
    pa_gather_all_up_to = all_up_to;
    const auto [pair_by_pair, walked] = with_each(pa_walk_groups_from, SIZE_MAX, size_t{2}, sections);
    EXPECT_GE(count_of(pair_by_pair, "{__pa_N"), 3u) << pair_by_pair;
    EXPECT_EQ(walked, pair_by_pair) << all_up_to;
  }
  pa_gather_all_up_to = saved;
}

}  // namespace

namespace {

using namespace opt_test;

// Long repeats of one record, in the middle of a block and ending one, two in one block, and
// shorter copies elsewhere that join their groups; and one repeat alone, whose items' most
// occurrences decide which lengths are built: pairs made from the repeats' bounds give every pass
// the items a search of all pairs gives.
TEST_F(Abstraction, RepeatsGiveTheItemsOfASearch) {
  bool alone = false;
  auto sections = [&](const char *tag) {
    std::vector<std::vector<ocode_t *>> functions;
    auto times = [&](int k, auto make) {
      std::vector<ocode_t *> v;
      while (k-- > 0) v.push_back(make());
      return v;
    };
    auto add = [&](const std::vector<std::vector<ocode_t *>> &body) {
      functions.push_back(fn(function(("r" + std::to_string(functions.size()) + tag).c_str()), body));
    };
    add({{movlw(5)}, times(alone ? 203 : 90, [&] { return movwf(x); }), {movlw(1), ret()}});
    if (!alone) {
      add({times(70, [&] { return movwf(y); })});
      add({{movlw(7)}, times(3, [&] { return movwf(x); }), {movlw(2), ret()}});
      add({times(6, [&] { return movwf(y); }), {movlw(2), ret()}});
      add({times(50, [&] { return movwf(z); }), {movlw(9)}, times(45, [&] { return movlw(4); }), {ret()}});
      add({times(33, [&] { return movlw(4); }), {movwf(z), ret()}});
    }
    ocode_t *head = link(cat(functions));
    code_section()->code = head;
    const int rounds = passes(head);
    const std::string out = std::to_string(rounds) + ": " + text(head);
    return std::regex_replace(std::regex_replace(out, std::regex("__pa_[0-9]+"), "__pa_N"), std::regex("r([0-9]+)[01]\\b"), "r$1");
  };
  for (bool one : {false, true})
    for (size_t from : {size_t{3}, size_t{40}}) {
      alone = one;
      const auto [searched, made] = with_each(pa_repeats_from, SIZE_MAX, from, sections);
      EXPECT_GE(count_of(searched, "{__pa_N"), one ? 3u : 4u) << searched;
      EXPECT_EQ(made, searched) << one << " " << from;
    }
}

}  // namespace

namespace {

using namespace opt_test;

// Long repeats of patterns of several records: a whole number of times and cut short, in the
// middle of a block and ending one, two patterns one after the other, and short copies elsewhere
// that join their groups: pairs made from the repeats' bounds give every pass the items a search
// of all pairs gives.
TEST_F(Abstraction, PatternRepeatsGiveTheItemsOfASearch) {
  const std::vector<std::vector<int>> units = {{3, 0}, {3, 0, 1}, {3, 0, 4, 1, 5, 0, 6}};
  std::vector<int> unit, other;
  auto sections = [&](const char *tag) {
    std::vector<std::vector<ocode_t *>> functions;
    auto times = [&](int k, const std::vector<int> &u, size_t cut = 0) {
      std::vector<ocode_t *> v;
      for (int c = 0; c < k; ++c)
        for (size_t i = 0; i < u.size() && (c + 1 < k || i + cut < u.size()); ++i)
          v.push_back(u[i] == 0 ? movwf(x) : u[i] == 1 ? movwf(y) : movlw(u[i]));
      return v;
    };
    auto add = [&](const std::vector<std::vector<ocode_t *>> &body) {
      functions.push_back(fn(function(("q" + std::to_string(functions.size()) + tag).c_str()), body));
    };
    add({{movlw(9)}, times(75, unit), {movwf(z), ret()}});
    add({{movlw(8)}, times(3, unit), {movlw(2), ret()}});
    add({times(50, unit, 1), times(45, other), {ret()}});
    add({{movwf(z)}, times(70, unit)});
    ocode_t *head = link(cat(functions));
    code_section()->code = head;
    const int rounds = passes(head);
    const std::string out = std::to_string(rounds) + ": " + text(head);
    return std::regex_replace(std::regex_replace(out, std::regex("__pa_[0-9]+"), "__pa_N"), std::regex("q([0-9]+)[01]\\b"), "q$1");
  };
  for (size_t u = 0; u < units.size(); ++u)
    for (size_t from : {size_t{3}, size_t{40}}) {
      unit = units[u];
      other = units[(u + 1) % units.size()];
      const auto [searched, made] = with_each(pa_repeats_from, SIZE_MAX, from, sections);
      EXPECT_GE(count_of(searched, "{__pa_N"), 3u) << searched;
      EXPECT_EQ(made, searched) << u << " " << from;
    }
}

}  // namespace

namespace {

using namespace opt_test;

// Sections of a few functions, each mostly one long repeat of one record, made from a fixed seed:
// repeats of different lengths, starting and ending their blocks or in their middle, ending in
// the same tail or in others (some with a two-word instruction), beside short copies in their
// own block and in others, and a block with two long repeats, which makes no family: pairs made
// from the members' bounds give every pass the items a search of all pairs gives.
TEST_F(Abstraction, FamiliesGiveTheItemsOfASearch) {
  unsigned seed = 7;
  auto next = [&](unsigned k) { return next_of(seed, k); };
  std::vector<std::vector<int>> plan;  // as `planned` takes it
  auto sections = [&](const char *tag) { return planned(plan, "s", tag); };
  const std::vector<std::vector<int>> heads = {{}, {5}, {0, 0, 0, 6}, {1, 2}}, tails = {{}, {7}, {1, 7}, {2}, {1, 8, 9, 10}, {0, 0, 0, 1, 7}};
  size_t taken = 0;
  for (int section = 0; section < 60; ++section) {
    plan.clear();
    for (unsigned f = 0, m = 2 + next(5); f < m; ++f) {
      std::vector<int> body = heads[next(4)];
      for (int run = next(8) == 0 ? 2 : 1; run > 0; --run) {
        body.insert(body.end(), next(3) != 0 ? 8 + next(90) : 3 + next(6), 0);
        if (run > 1) body.push_back(11);
      }
      const std::vector<int> &tail = tails[next(6)];
      body.insert(body.end(), tail.begin(), tail.end());
      plan.push_back(body);
    }
    const auto [searched, made] = with_each(pa_repeats_from, SIZE_MAX, size_t{8}, sections);
    taken += count_of(searched, "{__pa_N");
    ASSERT_EQ(made, searched) << section;
  }
  EXPECT_GE(taken, 120u);
}

}  // namespace

namespace {

using namespace opt_test;

// Sections of a few functions from a fixed seed, each a long block of like statements whose
// pattern comes back every few statements, as code unpacking a table field by field: the
// statements' common tails are starts of one group at several places of the pattern. Patterns
// hold two-word instructions, are cut short or end where a run may not end, start after a first
// period of their own and are copied into other functions: pairs of the starts a whole pattern
// apart made from the bounds give every pass the items the group walks give.
TEST_F(Abstraction, ProgressionsGiveTheItemsOfTheWalks) {
  unsigned seed = 11;
  auto next = [&](unsigned k) { return next_of(seed, k); };
  std::vector<std::vector<int>> plan;  // as `planned` takes it
  auto sections = [&](const char *tag) { return planned(plan, "t", tag); };
  const std::vector<std::vector<int>> bodies = {{0, 1, 2}, {2, 0}, {1, 2, 0, 3}, {0, 0, 1}, {3, 1}};
  const std::vector<std::vector<int>> tails = {{}, {9}, {3}, {2, 2}, {0, 1, 9, 3}};
  const size_t saved_walk = pa_walk_groups_from;
  const long saved_all = pa_gather_all_up_to;
  pa_walk_groups_from = 2;
  size_t taken = 0;
  for (int section = 0; section < 40; ++section) {
    plan.clear();
    std::vector<int> pattern;
    const std::vector<int> &body = bodies[next(5)];
    for (unsigned k = 0, q = 2 + next(6), cycle = 1 + next(q); k < q; ++k) {
      pattern.push_back(20 + static_cast<int>(k % cycle));
      pattern.insert(pattern.end(), body.begin(), body.end());
    }
    for (unsigned f = 0, m = 1 + next(3); f < m; ++f) {
      std::vector<int> code;
      if (next(3) == 0) code = {20, 1, 0};  // a first period unlike the others
      for (unsigned times = 3 + next(f == 0 ? 28 : 6); times > 0; --times) code.insert(code.end(), pattern.begin(), pattern.end());
      code.resize(code.size() - next(static_cast<unsigned>(pattern.size())));
      const std::vector<int> &tail = tails[next(5)];
      code.insert(code.end(), tail.begin(), tail.end());
      plan.push_back(code);
    }
    for (long all_up_to : {1L << 20, 0L}) {
      pa_gather_all_up_to = all_up_to;
      const auto [walked, made] = with_each(pa_progressions_from, SIZE_MAX, size_t{2}, sections);
      taken += count_of(walked, "{__pa_N");
      ASSERT_EQ(made, walked) << section << " " << all_up_to;
    }
  }
  pa_walk_groups_from = saved_walk;
  pa_gather_all_up_to = saved_all;
  EXPECT_GE(taken, 80u);
}

}  // namespace

namespace {

using namespace opt_test;

// Sections of many like functions from a fixed seed, statements of a few records with constants
// that differ here and there, some functions copies of others: under the budget the search is
// the exact one, and with no budget at all, each start looking at a few partners only, the passes
// still take nine tenths of what the exact search saves.
TEST_F(Abstraction, BudgetKeepsTheSearchAndMostOfItsSaving) {
  unsigned seed = 5;
  auto next = [&](unsigned k) { return next_of(seed, k); };
  std::vector<std::vector<int>> plan;  // as `planned` takes it
  auto sections = [&](const char *tag) { return planned(plan, "b", tag); };
  const std::vector<std::vector<int>> statements = {{1, 2, 0}, {3, 1}, {0, 2, 2}, {1, 0, 3, 0}};
  size_t exact_records = 0, capped_records = 0, plain_records = 0, taken = 0;
  for (int section = 0; section < 12; ++section) {
    plan.clear();
    for (unsigned f = 0, m = 6 + next(10); f < m; ++f) {
      if (f > 0 && next(3) == 0) {
        plan.push_back(plan[next(f)]);
        continue;
      }
      std::vector<int> body;
      for (unsigned k = 0, q = 10 + next(30); k < q; ++k) {
        body.push_back(20 + static_cast<int>(next(4) == 0 ? next(40) : k % 16));
        const std::vector<int> &st = statements[next(4)];
        body.insert(body.end(), st.begin(), st.end());
      }
      plan.push_back(body);
    }
    const auto [unbounded, bounded] = with_each(pa_visits_per_record, size_t{1} << 30, size_t{8}, sections);
    ASSERT_EQ(bounded, unbounded) << section;
    const size_t saved_least = pa_visits_at_least;
    pa_visits_at_least = 0;
    const auto [exact, capped] = with_each(pa_visits_per_record, size_t{1} << 30, size_t{0}, sections);
    pa_visits_at_least = saved_least;
    plain_records += records_of(plan);
    taken += count_of(capped, "{__pa_N");
    exact_records += count_of(exact, "; ");
    capped_records += count_of(capped, "; ");
  }
  EXPECT_GE(taken, 12u);
  EXPECT_NE(capped_records, exact_records);  // the few partners do change the items here
  // Nine tenths of the exact search's saving at the least.
  EXPECT_GE((plain_records - capped_records) * 10, (plain_records - exact_records) * 9)
      << plain_records << " " << exact_records << " " << capped_records;
}

}  // namespace

namespace {

using namespace opt_test;

// Long blocks of like statements whose pattern comes back every few statements, where nearly
// every length has items worth building: under the budget every length wanted is built, and
// with a small one the passes, building the most saving lengths first, still take nine tenths of
// what building them all saves.
TEST_F(Abstraction, BuildBudgetTakesTheMostSavingLengthsFirst) {
  unsigned seed = 3;
  auto next = [&](unsigned k) { return next_of(seed, k); };
  std::vector<std::vector<int>> plan;  // as `planned` takes it
  auto sections = [&](const char *tag) { return planned(plan, "p", tag); };
  const std::vector<std::vector<int>> bodies = {{0, 1, 2}, {2, 0}, {1, 2, 0, 3}, {0, 0, 1}};
  size_t exact_records = 0, spent_records = 0, plain_records = 0;
  for (int section = 0; section < 8; ++section) {
    plan.clear();
    std::vector<int> code;
    for (unsigned k = 0, q = 40 + next(60); k < q; ++k) {
      code.push_back(20 + static_cast<int>(k % 4));
      const std::vector<int> &body = bodies[next(4)];
      code.insert(code.end(), body.begin(), body.end());
    }
    for (unsigned times = 3 + next(4); times > 0; --times) plan.push_back(code);
    const auto [unbounded, bounded] = with_each(pa_built_per_record, size_t{1} << 30, size_t{128}, sections);
    ASSERT_EQ(bounded, unbounded) << section;
    const size_t saved_least = pa_built_at_least;
    pa_built_at_least = 0;
    const auto [exact, spent] = with_each(pa_built_per_record, size_t{1} << 30, size_t{1}, sections);
    pa_built_at_least = saved_least;
    plain_records += records_of(plan);
    exact_records += count_of(exact, "; ");
    spent_records += count_of(spent, "; ");
  }
  EXPECT_NE(spent_records, exact_records);
  EXPECT_GE((plain_records - spent_records) * 10, (plain_records - exact_records) * 9)
      << plain_records << " " << exact_records << " " << spent_records;
}

}  // namespace

namespace {

using namespace opt_test;

// Long blocks of one pattern of statements beside blocks of other code, copies and tails: lengths
// bounded by where each group's starts lie, by a progression's pairs taken as a repeat's and by
// the places left after each item taken are left out only where none of their items could be
// taken, so every pass takes the items it takes with the bounds of the blocks alone.
TEST_F(Abstraction, NarrowBoundsTakeTheItemsOfTheBlockBounds) {
  unsigned seed = 29;
  auto next = [&](unsigned k) { return next_of(seed, k); };
  std::vector<std::vector<int>> plan;  // as `planned` takes it
  auto sections = [&](const char *tag) { return planned(plan, "n", tag); };
  const std::vector<std::vector<int>> bodies = {{0, 1, 2}, {2, 0}, {1, 2, 0, 3}, {0, 0, 1}, {3}};
  const size_t saved_walk = pa_walk_groups_from, saved_progressions = pa_progressions_from;
  const long saved_all = pa_gather_all_up_to;
  pa_walk_groups_from = 2;
  pa_progressions_from = 2;
  size_t taken = 0;
  for (int section = 0; section < 30; ++section) {
    plan.clear();
    for (unsigned f = 0, m = 1 + next(4); f < m; ++f) {
      if (f > 0 && next(4) == 0) {
        plan.push_back(plan[next(f)]);
        continue;
      }
      std::vector<int> pattern;
      for (unsigned k = 0, q = 1 + next(4); k < q; ++k) {
        pattern.push_back(20 + static_cast<int>(next(6)));
        const std::vector<int> &body = bodies[next(5)];
        pattern.insert(pattern.end(), body.begin(), body.end());
      }
      std::vector<int> code;
      for (unsigned times = 1 + next(f == 0 ? 40 : 8); times > 0; --times) code.insert(code.end(), pattern.begin(), pattern.end());
      code.resize(code.size() - next(static_cast<unsigned>(pattern.size())));
      for (unsigned k = next(6); k > 0; --k) code.push_back(static_cast<int>(next(4)));
      plan.push_back(code);
    }
    for (long all_up_to : {1L << 20, 0L}) {
      pa_gather_all_up_to = all_up_to;
      const auto [wide, narrow] = with_each(pa_narrow_bounds, false, true, sections);
      taken += count_of(wide, "{__pa_N");
      ASSERT_EQ(narrow, wide) << section << " " << all_up_to;
    }
  }
  pa_walk_groups_from = saved_walk;
  pa_progressions_from = saved_progressions;
  pa_gather_all_up_to = saved_all;
  EXPECT_GE(taken, 60u);
}

// Blocks of keys below `keys` joined as procedural abstraction joins them: each block ends in a
// separator of its own, above every key and every separator before it.
std::pair<std::vector<int>, int> joined(const std::vector<std::vector<int>> &blocks, int keys) {
  std::vector<int> text;
  int classes = keys;
  for (const std::vector<int> &b : blocks) {
    text.insert(text.end(), b.begin(), b.end());
    text.push_back(classes++);
  }
  return {text, classes};
}

std::vector<int> periodic(int period, int length, int phase) {
  std::vector<int> v;
  for (int i = 0; i < length; ++i) v.push_back((i + phase) % period);
  return v;
}

std::vector<int> random_text(std::mt19937 &random, int length, int keys) {
  std::vector<int> v;
  for (int i = 0; i < length; ++i) v.push_back(static_cast<int>(random() % static_cast<unsigned>(keys)));
  return v;
}

TEST(SuffixArray, SuffixesInTheOrderOfASort) {
  std::mt19937 random(98);
  struct case_t {
    std::string what;
    std::vector<int> text;
    int classes;
  };
  std::vector<case_t> cases = {
      {"empty", {}, 1},
      {"one symbol", {0}, 1},
      {"all equal, unique end", joined({std::vector<int>(300, 0)}, 1).first, 2},
      {"all equal, no end", std::vector<int>(300, 0), 1},
  };
  for (int length : {2, 17, 1000})
    for (int keys : {2, 50}) {
      const std::string what = std::to_string(length) + " random of " + std::to_string(keys);
      cases.push_back({what, random_text(random, length, keys), keys});
      const auto [text, classes] = joined({random_text(random, length, keys), random_text(random, length / 2, keys), {}}, keys);
      cases.push_back({what + " in blocks", text, classes});
    }
  for (int period : {1, 3, 7}) {
    const auto [text, classes] = joined({periodic(period, 1500, 0), periodic(period, 1000, 1), periodic(period, 700, 2)}, period);
    cases.push_back({"period " + std::to_string(period), text, classes});
    std::vector<int> bent = periodic(period, 2000, 0);
    bent[1000] = period;
    cases.push_back({"period " + std::to_string(period) + " with a change", joined({bent, bent}, period + 1).first, period + 3});
  }
  for (const case_t &c : cases) {
    std::vector<int> expected(c.text.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    std::sort(expected.begin(), expected.end(), [&](int a, int b) {
      return std::lexicographical_compare(c.text.begin() + a, c.text.end(), c.text.begin() + b, c.text.end());
    });
    EXPECT_EQ(pa_suffix_array(c.text, c.classes), expected) << c.what;
  }
}

// A section's long block: a million records of a pattern with a few changes, several levels of
// reduction deep. Each neighbour pair is checked in constant time: first symbols in order, or
// equal and the suffixes after them in order.
TEST(SuffixArray, LongPeriodicBlocksInOrder) {
  std::vector<int> block = periodic(7, 1 << 20, 0);
  for (size_t i = 5000; i < block.size(); i += 300007) block[i] = 7;
  const auto [text, classes] = joined({block, periodic(3, 5000, 1)}, 8);
  const std::vector<int> sa = pa_suffix_array(text, classes);
  const int n = static_cast<int>(text.size());
  ASSERT_EQ(sa.size(), text.size());
  std::vector<int> rank(text.size() + 1, -1);
  for (int r = 0; r < n; ++r) {
    ASSERT_TRUE(sa[r] >= 0 && sa[r] < n && rank[sa[r]] < 0) << r;
    rank[sa[r]] = r;
  }
  rank[n] = -1;
  for (int r = 1; r < n; ++r) {
    const int a = sa[r - 1], b = sa[r];
    ASSERT_TRUE(text[a] < text[b] || (text[a] == text[b] && rank[a + 1] < rank[b + 1])) << r;
  }
}

}  // namespace

// Range minima and the nearest values below a bound, against reading the range through: tables
// from one value to several pieces' worth, ranges within a piece, across one boundary and over
// many whole pieces, bounds met nowhere, at an end, or only far away.
TEST(RangeMinima, AgreeWithReadingTheRangeThrough) {
  std::mt19937 random(7);
  for (uint32_t n : {1u, 2u, 31u, 32u, 33u, 64u, 97u, 300u, 1100u}) {
    for (int spread : {2, 8, 1000}) {
      pa_minima_t m;
      for (uint32_t i = 0; i < n; ++i) m.value.push_back(static_cast<int>(random() % spread) + (spread == 1000 && i % 200 != 0 ? 900 : 0));
      m.build();
      for (uint32_t lo = 0; lo < n; lo += lo < 70 ? 1 : 37)
        for (uint32_t hi = lo; hi <= n; hi += hi < 70 ? 1 : 29) {
          if (hi < n) {
            const int least = *std::min_element(m.value.begin() + lo, m.value.begin() + hi + 1);
            ASSERT_EQ(m.least_of(lo, hi), least) << n << " " << lo << " " << hi;
          }
          for (int x : {0, 1, spread / 2, 901, spread + 1000}) {
            uint32_t first = lo;
            while (first < hi && m.value[first] >= x) ++first;
            uint32_t after = hi;
            while (after > lo && m.value[after - 1] >= x) --after;
            ASSERT_EQ(m.first_below(lo, hi, x), first) << n << " " << lo << " " << hi << " " << x;
            ASSERT_EQ(m.after_last_below(lo, hi, x), after) << n << " " << lo << " " << hi << " " << x;
          }
        }
    }
  }
}
