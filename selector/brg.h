// The matcher's interface as the reducer sees it. The matcher itself is generated from a tree
// grammar (tools/brg.cpp); its nonterminal numbers and state record are in the generated
// grammar.h, which only the generated code and the grammar's own tests include.
#pragma once
#include <cstddef>

struct pcodell_t;    // translate/pcodell.h
struct brg_state_t;  // generated grammar.h

// An action of a rule, run with the node the rule was matched at.
using brg_action_t = void (*)(pcodell_t *);

// Labels every node of the tree bottom-up with the cheapest rule for every nonterminal.
void _label(pcodell_t *p);
// Zeroed room for one state (size bytes), from a pool that brg_release_states empties: a
// tree's states serve only its own reduction, so they are never freed one by one.
void *brg_state_alloc(std::size_t size);
// Room for a state's costs, one per nonterminal from 0, from a pool of their own: they serve only
// the labelling, and brg_release_costs takes them back before the tree's records are made.
int *brg_cost_alloc(std::size_t count);
void brg_release_costs();
// Takes back every state handed out, costs too; their nodes must not be read through them again.
void brg_release_states();
// The rule chosen for the goal nonterminal at a labelled node (0: none); s may be null.
int _rule(const brg_state_t *s, int goal);
// The subtrees under the rule's nonterminal leaves, left to right; at most three.
void _kids(pcodell_t *p, int rule, pcodell_t *kids[]);

constexpr int BRG_GOAL = 1;      // the start nonterminal of every grammar
constexpr int BRG_MAX_KIDS = 3;  // the generator refuses rules with more kids

extern const int brg_nt_count;
extern const int brg_rule_count;
// Indexed by nonterminal (1..brg_nt_count, null at both ends).
extern const char *const _ntname[];
// Indexed by rule number (0..brg_rule_count); null for rule 0 and for numbers the grammar lacks.
extern const short *const _nts[];        // kid nonterminals, ended by 0
extern const char *const _string[];      // rule texts
extern const brg_action_t *const _action_0_tbl;  // pre-order
extern const brg_action_t *const _action_1_tbl;  // in-order
extern const brg_action_t *const _action_2_tbl;  // post-order

// The matcher's consistency failures: prints the message on standard output and exits with
// status 1. A format beginning "Bad terminal" takes an operator code, printed by name.
[[noreturn]] void fatal(const char *name, const char *fmt, ...);

// The post-order action of every rule whose action is not written yet.
[[noreturn]] void brg_post_not_built(pcodell_t *p);

// ---- Binding actions to rule numbers ----------------------------------------------------------
// Each grammar binds its actions in a header of constant tables, brg_pre_bindings,
// brg_in_bindings and brg_post_bindings; the generated actions.cpp turns them into the tables
// indexed by rule number at compile time, so a bad binding fails the build.

struct brg_binding_t {
  int rule;
  brg_action_t action;
};

template <int N>
struct brg_action_table {
  brg_action_t entry[N];
};

template <int N, std::size_t B>
constexpr brg_action_table<N> brg_make_actions(const brg_binding_t (&bindings)[B], brg_action_t none) {
  brg_action_table<N> t{};
  bool bound[N] = {};
  for (int r = 1; r < N; ++r) t.entry[r] = none;
  for (const brg_binding_t &b : bindings) {
    if (b.rule < 1 || b.rule >= N) throw "an action is bound to a rule number outside the grammar";
    if (bound[b.rule]) throw "a rule has two actions of one kind";
    bound[b.rule] = true;
    t.entry[b.rule] = b.action;
  }
  return t;
}
