// Command line: the option table, the driver's own option globals and the dispatcher; the
// flags the stages read live in support/state.h.
#pragma once
#include <string>
#include <vector>

extern int processor_specified_on_cmdline;
extern int verbose;
extern int dump_version_only;
extern int preprocess_only;
extern int dump_preprocessor_cmd_line;
extern int show_pragma_config_help;
extern int memory_model;
extern std::vector<std::string> includes;  // -I paths, each in double quotes; as many as given
extern std::vector<std::string> command_line_defines;  // -D texts
extern char *suppress_message_option;
extern const char *_source_file_name;
extern const char *_error_file_name;
extern const char *_object_file_name;

int cmd_init(int argc, const char **argv);
int cmd_parse_args();
void cmd_show_help();
void cmd_free();

// Program name and version, for the banner and the help screen.
const char *cmd_program_name();
void cmd_print_banner();
