// Basic blocks of one function, the branch-target queries the passes share, deletion of records
// and blocks, the block dump, and the conversion of literal branches into label branches.
#pragma once

#include <vector>

#include "codegen/ocode.h"
#include "optimize/optvzk.h"

// Literal branches of a whole code section become branches to fresh labels.
void opt_convert_literal_branches(ocode_t *first);
ocode_t *opt_find_literal_branch_target(ocode_t *branch);
void opt_do_convert_literal_branch(ocode_t *branch);

// Cuts a function (begin record first) into blocks; every block made takes the next number
// of *counter. Labels are taken out, kept on the first block for the conversion below, and every
// branch becomes a block branch.
block_t *opt_calculate_basic_blocks(ocode_t *bfunct, int *counter);
// The block that begins at `leader`, made and sorted into *blocks when new.
block_t *opt_add_leader(block_t **blocks, ocode_t *leader, int *counter);
// Joins the blocks into one list again; every branch gets a label of its own before its target,
// made in the records of the labels taken out while they last.
void opt_convert_block_branches(block_t *blocks);
// Takes a label out of its list and keeps it at *kept_end, which then moves to its next: the
// records of labels kept in list order and made again in list order stay where they lay.
void opt_keep_label(ocode_t *label, ocode_t **&kept_end);
// Makes a label before each branch's target block and turns the branch into a label branch. The
// branches are taken by their targets' places in `order` (a target not there comes after every
// one that is), those to one target as given; each label is made in the next of the records at
// *kept while they last, and the records left over are freed.
void opt_label_block_branches(const std::vector<const block_t *> &order, const std::vector<ocode_t *> &branches,
                              ocode_t **kept);
// Frees the kept labels' records at *kept.
void opt_free_kept_labels(ocode_t **kept);
// Frees the block records, their sets and the labels still kept; the output-code records stay.
void opt_free_basic_blocks(block_t *blocks);
// A zeroed block numbered from *counter, and the release of one and of its sets; blocks come
// from a pool, as every round of every function makes and drops them all.
block_t *opt_new_block(int *counter);
void opt_free_block(block_t *block);

ocode_t *opt_get_branch_target(ocode_t *branch);
// An end record, an instruction or a pseudo-record: what a branch to a label reaches.
inline bool opt_is_real_record(const ocode_t *oc) {
  return oc->type == OC_EFUNCT || oc->type == OC_INST || is_pseudo_branch(oc);
}
// The first such record from `oc` on.
ocode_t *opt_get_real_instruction(ocode_t *oc);
// The same for many records of a list numbered in order (ocode_t::index 0 to records - 1):
// labels pile up where nests end, and every branch to one of them would walk the pile, so each
// record passed over keeps what it leads to. The table is the caller's, kept between lists.
struct real_records_t {
  std::vector<ocode_t *> &after;  // by index; null while unknown
  real_records_t(std::vector<ocode_t *> &table, int records);
  ocode_t *operator()(ocode_t *oc);
};

// Block sets grow at the front and never hold a block twice.
blockset_t *add_to_blockset(blockset_t *set, block_t *block);
blockset_t *remove_from_blockset(blockset_t *set, const block_t *block);
void free_blockset(blockset_t *set);
int opt_is_adjacency(const blockset_t *set, const block_t *block);
void opt_add_adjacency(block_t *from, block_t *to);
void opt_remove_adjacency(block_t *from, block_t *to);

// Unlinks and frees a record unless it is immutable; the instruction it holds is not freed.
void remove_instruction(ocode_t *oc);
// The same inside a block; a block left empty is bypassed and deleted.
void remove_instruction_from_block(block_t *block, ocode_t *oc);
// Deletes a block and its records; the caller has taken it out of its neighbours' sets.
void opt_remove_block(block_t *block);

void dumpBasicBlocks(block_t *blocks);

