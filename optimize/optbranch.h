// Branch resolution by distance: every branch pseudo-record of a code section becomes the
// shortest instruction sequence that reaches its target, CALLs near enough in the same section
// become RCALLs, and labels nothing uses any more are deleted.
#pragma once
#include "optimize/optvzk.h"

// Limits of the short forms, inclusive, in program words.
constexpr long MAX_BRA_DISTANCE = 1019;
constexpr long MAX_BCOND_DISTANCE = 119;
// The distance of a target that is not measured (a symbol that is not a label).
constexpr long UNKNOWN_DISTANCE = 0xffff;

// Returns the list's first record, which changes when a leading label is deleted.
ocode_t *s_resolve_branches(ocode_t *first);
// An upper bound until every form is chosen, exact afterwards.
long s_max_distance_to_branch_target(ocode_t *oc);
int s_max_instruction_size(const ocode_t *oc);

void s_resolve_to_BRA(ocode_t *oc);
void s_resolve_to_BCOND(ocode_t *oc);
void s_resolve_to_BRACOND(ocode_t *oc);
void s_resolve_to_GOTO(ocode_t *oc);
void s_resolve_to_GOTOCOND(ocode_t *oc);
