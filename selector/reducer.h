// Instruction selection: the per-statement driver that tree translation calls, and the reducer
// that walks a labelled tree from the goal and runs the actions of the chosen rules.
#pragma once
#include "selector/brg.h"

struct stmt_t;
struct pcodell_t;

// Makes the register and run-time routine symbols; once, before the first statement.
void gen_init();
// Selects instructions for every statement and appends the code to the code sections.
void generate_code(stmt_t *list);

// Reduces a labelled node for the goal nonterminal, running the chosen rules' actions.
void sReduce(pcodell_t *p, int goal);
// Run a rule's pre-order, in-order or post-order action; nothing when the rule has none.
void _action_0(int rule, pcodell_t *p);
void _action_1(int rule, pcodell_t *p);
void _action_2(int rule, pcodell_t *p);

// The rule of the action being run, read on the action's entry (an action that reduces a subtree
// starts others); one function can then stand in for every rule's action in a test table.
int sActionRule();

// The text of a rule.
const char *dbg_brg_rule_string(int rule);

// For unit tests: dispatch through other action tables (indexed by rule number); null restores
// the grammar's own. Also empties the attribute stack.
void gen_use_actions(const brg_action_t *pre, const brg_action_t *in, const brg_action_t *post);
