// Command line: the option table, the option globals and the dispatcher.
#pragma once

constexpr int MAX_INCLUDES = 128;
constexpr int MAX_DEFINES = 128;

extern int processor;
extern int generic_processor_flag;
extern int processor_specified_on_cmdline;
extern int error_level;
extern int verbose;
extern int dump_version_only;
extern int preprocess_only;
extern int dump_preprocessor_cmd_line;
extern int show_pragma_config_help;
extern int stack_multi_bank_flag;
extern int lfsr_valid;
extern int memory_model;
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
extern char *includes[MAX_INCLUDES];
extern int num_includes;
extern char *command_line_defines[MAX_DEFINES];
extern int num_defines;
extern char *suppress_message_option;
extern const char *_source_file_name;
extern const char *_error_file_name;
extern const char *_object_file_name;

// Storage class of locals declared without one: 101 static, 102 overlay, 103 auto.
// Only the non-extended program's options change it.
extern int default_local_storage_class;

int cmd_init(int argc, const char **argv);
int cmd_parse_args();
void cmd_show_help();
void cmd_free();

// Program name and version, for the banner and the help screen.
const char *cmd_program_name();
void cmd_print_banner();
