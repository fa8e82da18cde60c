#include "support/state.h"

#include "support/mode.h"

// Paths are growing strings: names from the command line and from line markers have no
// length limit here.
std::string yyfilename;
// The scanner's line counter; flex's own definition is renamed away in the scanner.
int yylineno = 0;
list_t *dependent_file_list = nullptr;

static std::string sfile, ofile;
static int sProc;

void SetProcessor(int n) { sProc = n; }
int GetProcessor() { return sProc; }
const char *getObjectFileName() { return ofile.c_str(); }
const char *getSourceFilePath() { return sfile.c_str(); }
void setObjectFileName(const std::string &name) { ofile = name; }
void setSourceFilePath(const std::string &path) { sfile = path; }

int processor = vrc_extended_mode ? 233 : 179;
int generic_processor_flag = 1;
int error_level = 2;
int stack_multi_bank_flag = 0;
int lfsr_valid = 0;
int plain_char_signed_flag = 1;
int suppress_integer_promotion_flag = 1;
int merge_duplicate_strings_flag = 1;
int global_optimize_flag = 1;
int do_banking_optimizations = 1;
int do_unreachable_code_removal = 1;
int do_code_straightening = 1;
int do_tail_merging = 1;
int do_branch_optimizations = 1;
int do_dead_code_removal = 1;
int do_procedural_abstraction = 1;
int do_copy_propagation = 1;
int do_redundant_store_elimination = 1;
int do_wreg_tracking = 1;
int procedural_abstraction_count = 4;
int debug_trans_flag = 0;
int debug_code_gen_flag = 0;
int emit_assembly_flag = 0;
int dump_assembly_level_basic_blocks = 0;
int dump_procedural_abstraction = 0;
int default_local_storage_class = 103;
