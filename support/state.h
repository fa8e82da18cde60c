// Compile-wide state: the device, the file names, the line being read and the option flags
// the stages read. The driver sets it; every stage may read it.
#pragma once
#include <string>

#include "support/list.h"

// The file being read: the source name, then whatever each line marker names.
extern std::string yyfilename;
extern int yylineno;
// Files named by line markers that defined nothing; elements are char* (heap copies).
extern list_t *dependent_file_list;

void SetProcessor(int n);
int GetProcessor();

const char *getObjectFileName();
const char *getSourceFilePath();
void setObjectFileName(const std::string &name);
void setSourceFilePath(const std::string &path);

// Options: the device named on the command line, then the flags.
extern int processor;
extern int generic_processor_flag;
extern int error_level;
extern int stack_multi_bank_flag;
extern int lfsr_valid;
extern int plain_char_signed_flag;
extern int suppress_integer_promotion_flag;
extern int merge_duplicate_strings_flag;
extern int global_optimize_flag;
extern int do_banking_optimizations;
extern int do_unreachable_code_removal;
extern int do_code_straightening;
extern int do_tail_merging;
extern int do_branch_optimizations;
extern int do_dead_code_removal;
extern int do_procedural_abstraction;
extern int do_copy_propagation;
extern int do_redundant_store_elimination;
extern int do_wreg_tracking;
extern int procedural_abstraction_count;
extern int debug_trans_flag;
extern int debug_code_gen_flag;
extern int emit_assembly_flag;
extern int dump_assembly_level_basic_blocks;
extern int dump_procedural_abstraction;

// Storage class of locals declared without one: 101 static, 102 overlay, 103 auto.
// Only the non-extended program's options change it.
extern int default_local_storage_class;
