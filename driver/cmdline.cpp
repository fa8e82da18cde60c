/*
 * Turns the compiler's command line into the global settings that steer a run. The popt library
 * walks options_table and stores plain switches straight into their variables, while options that
 * need a decision come back by number to cmd_parse_args, which fetches their text through
 * take_argument and updates the globals. The popt context is shared state: cmd_init has to succeed
 * before cmd_parse_args or cmd_show_help can do anything, and cmd_free ends its use. The same
 * source serves the extended and the non-extended program, with vrc_extended_mode choosing the
 * help rows and whether an option is acted on or answered with a warning.
 */
#include "driver/cmdline.h"

#include <popt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "support/assert.h"
#include "support/cerror.h"
#include "support/mode.h"
#include "support/state.h"
#include "support/strutil.h"
#include "target/kqproc.h"
#include "translate/ptrans.h"

// Set by -p even when the name turns out to be unknown, so it records that the option was given,
// not that it was valid.
int processor_specified_on_cmdline = 0;
int verbose = 0;
int dump_version_only = 0;
int preprocess_only = 0;
int dump_preprocessor_cmd_line = 0;
int show_pragma_config_help = 0;
// Holds 0 for the small model and 3 for the large one; it changes together with the default ROM
// range when -ms or -ml is handled.
int memory_model = 0;
// Paths from -I in command line order, each already wrapped in double quotes.
std::vector<std::string> includes;
std::vector<std::string> command_line_defines;
// Null until the first accepted -nw, then one growing text with a piece for each accepted number.
char *suppress_message_option = nullptr;
// The three names stay null when not given. Once set they point into the static strings below, so
// they outlive the popt context.
const char *_source_file_name = nullptr;
const char *_error_file_name = nullptr;
const char *_object_file_name = nullptr;

// Null before cmd_init succeeds and after cmd_free; the public functions that need it test for
// that.
static poptContext context;
// Texts the parser hands out stay alive for the whole run.
static std::string source_name, error_name, object_name;

// Values that come back to the dispatcher.
enum {
  OPT_HELP = 104, OPT_INCLUDE = 73, OPT_EXTENDED = 279, OPT_NO_EXTENDED = 280,
  OPT_OBJECT = 111, OPT_ERROR = 101, OPT_SMALL = 256, OPT_LARGE = 257,
  OPT_SCA = 275, OPT_SCS = 259, OPT_SCO = 258, OPT_OA = 261, OPT_OA_OFF = 262,
  OPT_PROCESSOR = 112, OPT_DEFINE = 68, OPT_NW = 270, OPT_MESSAGE_LIST = 271,
  OPT_MESSAGE_ALL = 272, OPT_MESSAGE = 273, OPT_TOB = 274, OPT_ON0 = 276,
  OPT_ON1 = 277, OPT_ON2 = 278, OPT_OL = 260, OPT_WARN = 119, OPT_PA = 281,
};

// storage_class_option checks its range with the first and last of these, so they must stay
// consecutive with static lowest and auto highest.
enum { STATIC_CLASS = 101, OVERLAY_CLASS = 102, AUTO_CLASS = 103 };
// Ranges and kinds share the numbers 100 and 101, so swapping the two arguments of
// set_default_range would still compile but select something else.
enum { FAR_RANGE = 100, NEAR_RANGE = 101 };
enum { RAM_KIND = 100, ROM_KIND = 101 };

// Lets a long name follow a single dash. Without it popt would read -fo as the bundled letters f
// and o.
constexpr unsigned D = POPT_ARGFLAG_ONEDASH;
constexpr unsigned H = POPT_ARGFLAG_DOC_HIDDEN;
// Options only the non-extended program acts on are hidden in the extended one.
constexpr unsigned NX = vrc_extended_mode ? H : 0;

// With a target and a return value of 0, popt writes 1 into the target and moves on, so
// cmd_parse_args does not see the option. The target must be an int, because popt writes through
// an untyped pointer.
#define FLAG(name, help, target) {name, 0, POPT_ARG_NONE | D, &target, 0, help, nullptr}
#define HFLAG(name, help, target) {name, 0, POPT_ARG_NONE | D | H, &target, 0, help, nullptr}
// For this kind of row the value column is what popt stores in the target, not a number it
// returns. If several such options share a target, the last on the command line wins.
#define SETV(name, help, target, v) {name, 0, POPT_ARG_VAL | D, &target, v, help, nullptr}
#define HSETV(name, help, target, v) {name, 0, POPT_ARG_VAL | D | H, &target, v, help, nullptr}
// No target and a value other than 0: popt stores nothing and returns the value, so the row needs
// a matching case in cmd_parse_args.
#define CALL(name, flags, help, v) {name, 0, POPT_ARG_NONE | D | (flags), nullptr, v, help, nullptr}
// Same as CALL but without the one-dash flag, so the name needs two dashes.
#define CALL2(name, flags, help, v) {name, 0, POPT_ARG_NONE | (flags), nullptr, v, help, nullptr}
// -X+ (the default) and -X- set the flag to 1 and 0.
#define ON_OFF(name, what, target) \
  SETV(name "+", "Enable " what " (default)", target, 1), SETV(name "-", "Disable " what, target, 0)

// These two rows are macros because their place in the table, and so in the help screen, depends
// on which program is built. Both programs know both options, so the wrong one can be refused with
// a clear message.
#define EXTENDED_ROW CALL2("extended", 0, "generate extended mode code", OPT_EXTENDED)
#define NO_EXTENDED_ROW CALL2("no-extended", NX, "generate non-extended mode code", OPT_NO_EXTENDED)

// The order of the rows is the order of the help screen. Some switches are inverted: -Oi+ stores 0
// because its variable suppresses integer promotion, and -k stores 0 in the signed flag to make
// plain char unsigned. Rows for -w and -pa have both a target and a value, so popt stores the
// number and also returns. The hidden rows without a sign, such as -Om, act like their + forms.
static struct poptOption options_table[] = {
  {"help", '?', POPT_ARG_NONE, nullptr, OPT_HELP, "this help screen", nullptr},
  {nullptr, 'I', POPT_ARG_STRING, nullptr, OPT_INCLUDE, "Add 'path' to include path", "<path>"},
#if !VRC_NONEXTENDED
  EXTENDED_ROW,
  NO_EXTENDED_ROW,
#endif
  {"fo", 0, POPT_ARG_STRING | D, nullptr, OPT_OBJECT, "Object file name", "<name>"},
  {"fe", 0, POPT_ARG_STRING | D, nullptr, OPT_ERROR, "Error file name", "<name>"},
  SETV("k", "Set plain char type to unsigned char", plain_char_signed_flag, 0),
  FLAG("ls", "Large stack (can span multiple banks)", stack_multi_bank_flag),
  CALL("ms", 0, "Set compiler memory model to small model (default)", OPT_SMALL),
  CALL("ml", 0, "Set compiler memory model to large model", OPT_LARGE),
  // -O alone is the short form of -O+.
  {"O+", 'O', POPT_ARG_VAL | D, &global_optimize_flag, 1, "Enable all optimizations (default)", nullptr},
  SETV("O-", "Disable all optimizations", global_optimize_flag, 0),
  SETV("Oi+", "Enable integer promotion", suppress_integer_promotion_flag, 0),
  SETV("Oi-", "Disable integer promotion (default)", suppress_integer_promotion_flag, 1),
  ON_OFF("Om", "duplicate string merging", merge_duplicate_strings_flag),
  ON_OFF("On", "banking optimizer", do_banking_optimizations),
  ON_OFF("Ou", "unreachable code removal", do_unreachable_code_removal),
  ON_OFF("Os", "code straightening", do_code_straightening),
  ON_OFF("Ot", "tail merging", do_tail_merging),
  ON_OFF("Ob", "branch optimizations", do_branch_optimizations),
  CALL("sca", NX, "Enable default auto locals (default)", OPT_SCA),
  CALL("scs", NX, "Enable default static locals", OPT_SCS),
  CALL("sco", NX, "Enable default overlay locals (statically allocate activation records)", OPT_SCO),
  ON_OFF("Od", "dead code removal", do_dead_code_removal),
  ON_OFF("Opa", "procedural abstraction", do_procedural_abstraction),
  {"pa", 0, POPT_ARG_INT | D, &procedural_abstraction_count, OPT_PA,
   "Set procedural abstraction repeat count (default = 4)", "<repeat count>"},
  ON_OFF("Op", "copy propagation", do_copy_propagation),
  ON_OFF("Or", "redundant store elimination", do_redundant_store_elimination),
  CALL("Oa+", NX, "Enable default data in access memory", OPT_OA),
  CALL("Oa-", NX, "Disable default data in access memory (default)", vrc_extended_mode ? OPT_OA : OPT_OA_OFF),
  ON_OFF("Ow", "WREG tracking", do_wreg_tracking),
  {nullptr, 'p', POPT_ARG_STRING, nullptr, OPT_PROCESSOR, "Set processor (default is generic)", "<processor>"},
#if VRC_NONEXTENDED
  EXTENDED_ROW,
  NO_EXTENDED_ROW,
#endif
  {nullptr, 'D', POPT_ARG_STRING, nullptr, OPT_DEFINE, "  Define a macro", "<macro>[=text]"},
  {nullptr, 'w', POPT_ARG_INT, &error_level, OPT_WARN, "Set warning level (default = 2)", "{ 1 | 2 | 3 }"},
  {"nw", 0, POPT_ARG_STRING | D, nullptr, OPT_NW, "Suppress message <n>", "<n>"},
  FLAG("verbose", "Operate verbosely (show banner and other information)", verbose),
  CALL2("help-message-list", 0, "Display a list of all diagnostic messages", OPT_MESSAGE_LIST),
  CALL2("help-message-all", 0, "Display help for all diagnostic messages", OPT_MESSAGE_ALL),
  {"help-message", 0, POPT_ARG_STRING, nullptr, OPT_MESSAGE, "Display help on diagnostic number <n>", "<n>"},
  {"help-config", 0, POPT_ARG_NONE, &show_pragma_config_help, 0, "Display the configuration settings available for the device selected on the command line",
   nullptr},
  {nullptr, 'l', POPT_ARG_NONE | H, &debug_trans_flag, 0, "Debug translator", nullptr},
  HFLAG("bs", "Large stack (can span multiple banks)", stack_multi_bank_flag),
  HFLAG("lfsr", "Enable LFSR code generation", lfsr_valid),
  {nullptr, 'x', POPT_ARG_NONE | H, &debug_code_gen_flag, 0, "Dump code generator trees", nullptr},
  {nullptr, 's', POPT_ARG_NONE | H, &emit_assembly_flag, 0, "Generate assembly source", nullptr},
  HSETV("Oi", "Enable integer promotion", suppress_integer_promotion_flag, 0),
  HSETV("Om", "Enable duplicate string merging (default)", merge_duplicate_strings_flag, 1),
  HSETV("On", "Enable banking optimizer (default)", do_banking_optimizations, 1),
  CALL("On0", H, "Set banking optimizer level", OPT_ON0),
  CALL("On1", H, "Set banking optimizer level", OPT_ON1),
  CALL("On2", H, "Set banking optimizer level (default)", OPT_ON2),
  HSETV("Ou", "Enable unreachable code removal (default)", do_unreachable_code_removal, 1),
  HSETV("Os", "Enable code straightening (default)", do_code_straightening, 1),
  HSETV("Ot", "Enable tail merging (default)", do_tail_merging, 1),
  HSETV("Ob", "Enable branch optimizations (default)", do_branch_optimizations, 1),
  CALL("Ol", H, "Enable default static locals", vrc_extended_mode ? OPT_OL : OPT_SCS),
  CALL("Ol+", H, "Enable default static locals", vrc_extended_mode ? OPT_OL : OPT_SCS),
  CALL("Ol-", H, "Disable default static locals (default)", OPT_OL),
  HSETV("Od", "Enable dead code removal", do_dead_code_removal, 1),
  HSETV("Opa", "Enable procedural abstraction", do_procedural_abstraction, 1),
  HFLAG("topa", "Dump procedural abstraction information", dump_procedural_abstraction),
  HSETV("Op", "Enable copy propagation", do_copy_propagation, 1),
  HSETV("Or", "Enable redundant store elimination", do_redundant_store_elimination, 1),
  CALL("Oa", H, "Enable default data in access memory", OPT_OA),
  HSETV("Ow", "Enable WREG tracking (default)", do_wreg_tracking, 1),
  {nullptr, 'E', POPT_ARG_NONE | H, &preprocess_only, 0, "Stop after preprocessing", nullptr},
  {nullptr, 'v', POPT_ARG_NONE | H, &dump_version_only, 0, "Display version and exit", nullptr},
  CALL("tob", H, "Dump basic blocks", OPT_TOB),
  HFLAG("tp", "Dump the pre-processor command line", dump_preprocessor_cmd_line),
  {nullptr, 'h', POPT_ARG_NONE | H, nullptr, OPT_HELP, "this help screen", nullptr},
  POPT_TABLEEND,
};

// The count holds for both programs, since each one takes the extended pair exactly once. Adding
// or removing a row means changing this number too.
static_assert(sizeof(options_table) / sizeof(options_table[0]) == 82, "81 options and the end");

const char *cmd_program_name() { return vrc_extended_mode ? "vrcvzk-extended" : "vrcvzk-nonextended"; }

void cmd_print_banner() {
  std::printf("%s v1.00 (%s mode)\n", cmd_program_name(), vrc_extended_mode ? "extended" : "non-extended");
  std::printf("Copyright (c) 2026 The vrcvzk developers.  All rights reserved.\n");
}

// Returns 1 when the context is ready and 0 when popt could not create it.
int cmd_init(int argc, const char **argv) {
  // Words that are no option come back one by one, as options of value 0: the library's list of
  // them would drop a word unseen when memory runs out, and the run then said it had no file.
  context = poptGetContext(nullptr, argc, argv, options_table, POPT_CONTEXT_ARG_OPTS);
  if (!context) return 0;
  poptSetOtherOptionHelp(context, "[options] file [options]");
  return 1;
}

void cmd_show_help() {
  if (!context) return;
  std::printf("C compiler for the Rastel core family (%s mode)\n",
              vrc_extended_mode ? "extended" : "non-extended");
  // Hidden rows are left out of this listing, though popt still accepts them.
  poptPrintHelp(context, stdout, 0);
}

// Can be called twice, or without a successful cmd_init. The file names stay usable afterwards
// because they live in their own strings, but the include and macro lists are emptied, so they
// must have been used by then.
void cmd_free() {
  includes.clear();
  command_line_defines.clear();
  if (context) poptFreeContext(context);
  context = nullptr;
}

static void print_option_error(const char *text) {
  // popt supplies the option it handled last, so this makes sense only after a call of
  // poptGetNextOpt. The NOALIAS flag asks for the option as the user typed it, not its expansion.
  std::printf("%s:  %s\n", poptBadOption(context, POPT_BADOPTION_NOALIAS), text);
}

// Every option that gets here has its argument: the library returns none only when its copy of
// the text could not be made, and the run must not go on with the option taken as empty.
static std::string take_argument() {
  // popt hands over ownership and forgets the text, so this may be called only once per returned
  // option; a second call would get null and throw.
  char *arg = poptGetOptArg(context);
  if (!arg) throw std::bad_alloc();
  std::string s = arg;
  std::free(arg);
  return s;
}

// A known name selects that device and ends generic mode. The family name Rastel, in upper or
// lower case, is accepted and leaves the current choice as it is. Other names, and a non-extended
// device given to the extended program, set the result to 0.
static void select_processor(const std::string &given, int *result) {
  processor_specified_on_cmdline = 1;
  std::string name = strip_white_space(given);
  int n = 0;
  if (convertDvsProcName(name.c_str(), &n)) {
    processor = n;
    generic_processor_flag = 0;
    if (vrc_extended_mode && !supports_extended_mode(n)) {
      std::printf("Fatal [104] a non-extended mode device cannot be specifed to the extended mode compiler\n");
      *result = 0;
    }
  } else if (strcasecmp(name.c_str(), "Rastel") != 0) {
    generic_processor_flag = 0;
    std::printf("Unknown processor '%s'\n", name.c_str());
    *result = 0;
  }
}

// The non-extended program's choice of the default storage class of locals:
// overlay wins over static and auto, static wins over auto.
static void storage_class_option(int value) {
  static const char so[] = "Warning: conflicting local storage classes of 'static' and 'overlay' specified; will use 'overlay'";
  static const char sa[] = "Warning: conflicting local storage classes of 'static' and 'auto' specified; will use 'static'";
  static const char oa[] = "Warning: conflicting local storage classes of 'overlay' and 'auto' specified; will use 'overlay'";
  // Starting from auto, -scs gives static; a following -sco warns and gives overlay; a further
  // -sca warns and leaves overlay in place.
  int &cls = default_local_storage_class;
  VRC_ASSERT(cls >= STATIC_CLASS && cls <= AUTO_CLASS);
  switch (value) {
    case OPT_SCO:
      if (cls == STATIC_CLASS) std::puts(so);
      cls = OVERLAY_CLASS;
      break;
    case OPT_SCS:
      if (cls == OVERLAY_CLASS) std::puts(so);
      if (cls == AUTO_CLASS) cls = STATIC_CLASS;
      break;
    // In the non-extended program only -Ol- arrives here, as -Ol and -Ol+ return the number of
    // -scs. It takes static back to auto and leaves overlay alone.
    case OPT_OL:
      if (cls == STATIC_CLASS) cls = AUTO_CLASS;
      break;
    case OPT_SCA:
      if (cls == STATIC_CLASS) std::puts(sa);
      if (cls == OVERLAY_CLASS) std::puts(oa);
      break;
  }
}

// Prints the warning for an option the extended program ignores. The parse result is not touched,
// so the compile goes on.
static void extended_mode_warning(int value) {
  static const struct {
    int option;
    const char *text;
  } warnings[] = {
      {OPT_SCO, "Warning [2025] default overlay locals is unsupported in extended mode, -sco ignored"},
      {OPT_SCS, "Warning [2026] default static locals is unsupported in extended mode, -scs ignored"},
      {OPT_SCA, "Warning [2027] default auto locals is redundant in extended mode, -sca ignored"},
      {OPT_OL, "Warning [2028] default static locals is unsupported in extended mode, -Ol ignored"},
      {OPT_OA, "Warning [2029] default access RAM is unsupported in extended mode, -Oa ignored"},
  };
  for (const auto &w : warnings)
    if (w.option == value) std::printf("%s\n", w.text);
}

// Returns 1 to go on, 0 when the command line is refused, and -1 when help or message text was
// asked for. The loop does not stop at a bad or informational option, so later options still take
// effect and report their own problems.
int cmd_parse_args() {
  if (!context) return 0;
  int result = 1;
  int rc;
  int words = 0;
  // Zero has to keep the loop going, because it stands for a word that is no option; popt returns
  // -1 at the normal end and lower numbers for errors.
  while ((rc = poptGetNextOpt(context)) >= 0) {
    switch (rc) {
      case 0: {
        // The first word that is no option is the source file.
        std::string word = take_argument();
        if (words++ == 0) {
          source_name = std::move(word);
          _source_file_name = source_name.c_str();
        }
        break;
      }
      case OPT_WARN:
      case OPT_PA:
        // Stored already; the library's copy of the text is ours to free, or the next word
        // (which it returns in the same place) would leak it.
        take_argument();
        break;
      case OPT_HELP:
        cmd_show_help();
        result = -1;
        break;
      case OPT_INCLUDE:
        // The quotes are part of the stored text: -I inc is kept as "inc" with both marks.
        includes.push_back("\"" + take_argument() + "\"");
        break;
      case OPT_DEFINE:
        command_line_defines.push_back(take_argument());
        break;
      case OPT_ERROR:
        // The pointer is taken again after the assignment, since a repeated option may move the
        // string's buffer.
        error_name = take_argument();
        _error_file_name = error_name.c_str();
        break;
      case OPT_OBJECT:
        object_name = take_argument();
        _object_file_name = object_name.c_str();
        break;
      case OPT_PROCESSOR:
        select_processor(take_argument(), &result);
        break;
      case OPT_SMALL:
      case OPT_LARGE:
        // The last of -ms and -ml wins, for the model and the ROM range alike: small goes with the
        // near range, large with the far one.
        memory_model = rc == OPT_SMALL ? 0 : 3;
        if (vrc_extended_mode)
          set_default_rom_range(rc == OPT_SMALL ? NEAR_RANGE : FAR_RANGE);
        else
          set_default_range(ROM_KIND, rc == OPT_SMALL ? NEAR_RANGE : FAR_RANGE);
        break;
      case OPT_SCO:
      case OPT_SCS:
      case OPT_OL:
      case OPT_SCA:
        if (vrc_extended_mode)
          extended_mode_warning(rc);
        else
          storage_class_option(rc);
        break;
      case OPT_OA:
      case OPT_OA_OFF:
        // Extended mode gives the same warning for -Oa, -Oa+ and -Oa-. Otherwise the first two
        // make the default RAM range near and -Oa- makes it far.
        if (vrc_extended_mode)
          extended_mode_warning(OPT_OA);
        else
          set_default_range(RAM_KIND, rc == OPT_OA ? NEAR_RANGE : FAR_RANGE);
        break;
      case OPT_NW: {
        long n = 0;
        // The temporary string lives until the end of this condition, so the pointer is valid
        // while the number is parsed. A bad number or an error message number is reported but does
        // not change the result.
        if (!parse_long(take_argument().c_str(), &n)) {
          print_option_error(poptStrerror(POPT_ERROR_BADNUMBER));
        } else if (message_level(n) <= 1) {
          // A hidden error would go uncounted, and the object would be written all the same.
          print_option_error("error messages cannot be suppressed\n");
        } else {
          // Large enough for a long of 64 bits: 19 characters of prefix, at most 20 for the number
          // with its sign, the space and the final zero make 41.
          char piece[48];
          std::snprintf(piece, sizeof piece, "--suppress-message=%ld ", n);
          // The trailing space separates the pieces, so -nw 2025 -nw 2026 gives two
          // --suppress-message options in one text. The returned pointer must replace the old one.
          suppress_message_option = strcatdyn(suppress_message_option, piece);
          suppress_message(n);
        }
        break;
      }
      case OPT_MESSAGE_LIST:
        show_message_list();
        result = -1;
        break;
      case OPT_MESSAGE_ALL:
        // Zero asks for the help of all messages, so --help-message 0 ends up with the same call.
        show_message_help(0);
        result = -1;
        break;
      case OPT_MESSAGE: {
        long n = 0;
        if (parse_long(take_argument().c_str(), &n)) {
          show_message_help(static_cast<int>(n));
          result = -1;
        } else {
          print_option_error(poptStrerror(POPT_ERROR_BADNUMBER));
          result = 0;
        }
        break;
      }
      case OPT_TOB:
        dump_assembly_level_basic_blocks = 1;
        break;
      // The old numbered forms still work and store what their replacements store: 0 for -On0, as
      // with -On-, and 1 for -On1 and -On2, as with -On+.
      case OPT_ON0:
        print_option_error("Option has been deprecated.  Please use -On-.");
        do_banking_optimizations = 0;
        break;
      case OPT_ON1:
      case OPT_ON2:
        print_option_error("Option has been deprecated.  Please use -On+.");
        do_banking_optimizations = 1;
        break;
      // Naming the mode the program already has is accepted and changes nothing; only the opposite
      // mode is refused.
      case OPT_EXTENDED:
        if (!vrc_extended_mode) {
          std::printf("Fatal [103] --extended cannot be specified to the non-extended mode compiler\n");
          result = 0;
        }
        break;
      case OPT_NO_EXTENDED:
        if (vrc_extended_mode) {
          std::printf("Fatal [102] --no-extended cannot be specified to the extended mode compiler\n");
          result = 0;
        }
        break;
      // Reached when a table row returns a number that has no case above, so a new returning row
      // needs its case here as well.
      default:
        std::printf("Unhandled argument\n");
        VRC_ASSERT(0);
    }
  }

  // Running out of memory is thrown, as in take_argument, rather than reported as a mistake in the
  // command line. The context stays allocated until cmd_free.
  if (rc == POPT_ERROR_MALLOC) throw std::bad_alloc();
  // The number checks wait until the loop is over, so only the final values count: -w 5 -w 2
  // passes. In this chain only the first problem found is printed.
  if (rc < -1) {
    print_option_error(poptStrerror(rc));
    result = 0;
  } else if (error_level < 1 || error_level > 3) {
    std::printf("Warning level must be 1, 2, or 3\n");
    result = 0;
  } else if (procedural_abstraction_count < 0) {
    std::printf("Procedural abstraction repeat count must be greater than 0\n");
    result = 0;
  } else if (procedural_abstraction_count == 0) {
    std::printf("-pa=0 specified; disabling procedural abstraction\n");
  }

  // One run compiles one file: a second one is refused rather than left uncompiled unseen.
  if (words > 1) {
    char text[128];
    retrieve_message(1033, text, sizeof text);
    std::printf("Error [1033] %s\n", text);
    result = 0;
  }
  return result;
}
