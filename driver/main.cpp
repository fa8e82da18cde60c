#include "driver/main.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "driver/cmdline.h"
#include "frontend/cparse.h"
#include "frontend/pcodehl.h"
#include "object/emitter.h"
#include "optimize/optvzk.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/mode.h"
#include "support/platform.h"
#include "support/state.h"
#include "target/kqproc.h"
#include "target/pragma_config.h"
#include "translate/genlayer.h"
#include "translate/pcodell.h"
#include "translate/ptrans.h"

// The run's file names; clean-up removes files by these, which needs no memory.
static std::string pfile, efile, ofile;
static const char *DefaultIncludePath;

int nbits_in_type(int code) {
  switch (code) {
    case 2: case 3: return 16;
    case 4: case 5: return 24;
    case 6: case 7: case 8: return 32;
    default: return 8;
  }
}

void signoff() {
  if (error_level > 0) std::printf("Errors:    %d\n", get_error_count());
  if (error_level > 1) std::printf("Warnings:  %d\n", get_warning_count());
  if (error_level > 2) std::printf("Messages:  %d\n", get_message_count());
}

static void free_string_element(void *element) { std::free(*static_cast<char **>(element)); }

// The run writes the preprocessed, error and object files and removes some of them again: none
// of the four may be another, or the source would be overwritten and what the run has just
// written removed. A device or FIFO named twice is only written to, which is harmless. The .i
// name counts without -E too, though the run then preprocesses into a file of its own: -fo and
// -fe mean the same with and without it. Nor may the object be the file standard output or error
// goes to (a device aside): the run's messages would be written over it.
static bool files_are_distinct() {
  const struct {
    const char *role;
    std::string path;
  } files[] = {{"source file", yyfilename},
               {"preprocessed file", pfile},
               {"error file", efile},
               {"object file", getObjectFileName()}};
  for (size_t j = 1; j < std::size(files); ++j)
    for (size_t i = 0; i < j; ++i) {
      if (!platform_same_file(files[i].path, files[j].path)) continue;
      if (platform_is_special_file(files[i].path) && platform_is_special_file(files[j].path)) continue;
      std::fprintf(stderr, "Error: the %s '%s' is also the %s\n", files[j].role,
                   files[j].path.c_str(), files[i].role);
      return false;
    }
  if (const char *stream = platform_standard_stream_of(ofile)) {
    std::fprintf(stderr, "Error: the object file '%s' is also %s\n", ofile.c_str(), stream);
    return false;
  }
  return true;
}

// An object of an earlier run must not outlive a failure of this one: a build tool would take it
// for up to date. A regular file of that name goes, the regular file a link names is emptied; a
// device or FIFO is only ever written on, and a name that is another file of the run is left to
// the check that refuses it.
static void drop_earlier_object() {
  platform_drop_file(ofile.c_str(), {yyfilename.c_str(), pfile.c_str(), efile.c_str()});
}

// Nor an error file of an earlier run, beside the object of this one or none: it goes with the
// object, before anything that can fail (the error file of a run that gets further holds its own
// diagnostics).
static void drop_earlier_outputs() {
  if (!preprocess_only) drop_earlier_object();
  platform_drop_file(efile.c_str(), {yyfilename.c_str(), pfile.c_str(), ofile.c_str()});
}

// A run that fails after its output was put in place takes it back, where the name still leads
// to it (never a file put there since, by another run or user). With -E an earlier .i file goes
// too, where it is itself a regular file (a link's file is written only when the .i is whole).
static void drop_failed_output() {
  if (preprocess_only) {
    platform_drop_kept_file(intermediate_file, pfile.c_str());
    platform_remove_file(pfile);
  } else {
    platform_drop_kept_file(object_file, ofile.c_str());
  }
}

int _initialize_compiler(const char *source, const char *error_name, const char *object_name,
                         int processor_number) {
  VRC_ASSERT(source != nullptr && *source != '\0');
  SetProcessor(processor_number);
  if (getInstSet(processor_number) != INSTSET_RASTEL) {
    std::printf("Error: unsupported processor %s\n", getDvsProcName(processor_number));
    return -1;
  }
  pragma_config_initialize();

  std::string dir = pathfile(source) != source ? pathdir(std::string(source)) : std::string();
  std::string file = pathfile(source);
  size_t dot = file.rfind('.');
  bool has_extension = dot != std::string::npos;
  std::string base = has_extension ? file.substr(0, dot) : file;
  std::string cwd = platform_cwd();
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  efile = error_name ? error_name : cwd + base + ".err";
  ofile = object_name ? object_name : cwd + base + ".o";
  pfile = base + ".i";
  const std::string sfile = has_extension ? std::string(source) : dir + base + ".c";
  yyfilename = has_extension ? std::string(source) : std::string(source) + ".c";
  // The object's name is known (and a failure from here on names the source): the earlier object
  // and error file go at once, before anything that can fail.
  drop_earlier_outputs();
  setObjectFileName(ofile);
  setSourceFilePath(platform_absolute_path(sfile));

  if (!platform_file_exists(source) &&
      (has_extension || !platform_file_exists(std::string(source) + ".c"))) {
    std::fprintf(stderr, "Error: unable to locate '%s'\n", source);
    return 1;
  }
  if (!files_are_distinct()) return 1;
  dependent_file_list = checked_list_create(sizeof(char *));
  return 0;
}

void _uninitialize_compiler() {
  yyuninitparse();
  error_uninit();
  list_free(dependent_file_list, free_string_element);
  dependent_file_list = nullptr;
}

// A compiler started through the search path must not run a cppvzk planted in the
// current directory: it takes its own executable's directory instead.
std::string preprocessor_path(const char *argv0) {
  if (pathfile(argv0) == argv0) {
    std::string self = platform_self_dir();
    return self.empty() ? std::string() : self + "cppvzk";
  }
  return pathdir(std::string(argv0)) + "cppvzk";
}

static std::string quoted(const std::string &s) { return "\"" + s + "\""; }

// The preprocessor copies each include path into a buffer of PATH_MAX + 1 bytes; a longer one is
// refused here, by the option that gave it.
static bool include_paths_fit() {
  auto fits = [](const std::string &path, const char *option) {
    if (path.size() <= PATH_MAX) return true;
    std::fprintf(stderr, "Error: a path of %s is longer than %d characters\n", option, PATH_MAX);
    return false;
  };
  for (const std::string &i : includes)
    if (!fits(i.substr(1, i.size() - 2), "-I")) return false;
  // VRC_INCLUDE is a list, split at ';' and ':'.
  const std::string list = DefaultIncludePath ? DefaultIncludePath : "";
  for (size_t b = 0, e; b <= list.size(); b = e + 1) {
    e = std::min(list.find_first_of(";:", b), list.size());
    if (!fits(list.substr(b, e - b), "VRC_INCLUDE")) return false;
  }
  return true;
}

static std::vector<std::string> preprocessor_arguments(const std::string &path) {
  std::vector<std::string> args;
  args.push_back(quoted(path));
  for (const std::string &i : includes) {
    args.push_back("--include");
    args.push_back(i);
  }
  for (const std::string &d : command_line_defines) {
    args.push_back("--define");
    args.push_back(d);
  }
  args.push_back("-o");
  args.push_back(quoted(platform_run_file_name(intermediate_file)));
  args.push_back("-e");
  args.push_back(quoted(error_file_written()));
  // A name that starts with '-' would be taken for an option.
  args.push_back(quoted(yyfilename[0] == '-' ? "./" + yyfilename : yyfilename));
  args.push_back("--diagnostic-level=" + std::to_string(error_level));
  args.push_back("-d__Rastel");
  args.push_back(std::string("-d__") + getDvsProcName(GetProcessor()));
  if (memory_model == 0) args.push_back("-d__SMALL__");
  if (memory_model == 3) args.push_back("-d__LARGE__");
  args.push_back(vrc_extended_mode ? "-d__EXTENDEDVZK__" : "-d__TRADITIONALVZK__");
  if (DefaultIncludePath) {
    args.push_back("-i");
    args.push_back(quoted(DefaultIncludePath));
  }
  if (verbose) args.push_back("--verbose");
  if (suppress_message_option) {
    std::string all = suppress_message_option;
    for (size_t b = 0, e; b < all.size(); b = e + 1) {
      e = all.find(' ', b);
      if (e == std::string::npos) e = all.size();
      if (e > b) args.push_back(all.substr(b, e - b));
    }
  }
  return args;
}

static const char *start_failure_text(int err) {
  switch (err) {
    case E2BIG: return "Argument list exceeds 1024 bytes\n";
    case ENOENT: return "File or path is not found\n";
    case ENOEXEC:
    case EACCES: return "Specified file is not executable or has invalid executable-file format\n";
    case ENOMEM: return "Not enough memory is available to execute new process\n";
    case EINVAL: return "'mode' argument is invalid\n";
    default: return nullptr;
  }
}

// Runs the preprocessor; 0 when it ran and succeeded.
static int run_preprocessor(const char *argv0) {
  std::string path = preprocessor_path(argv0);
  std::vector<std::string> args = preprocessor_arguments(path);
  if (dump_preprocessor_cmd_line) {
    std::printf("\n\tPreprocessor command line\n\n");
    std::printf("\tExecutable:   %s\n\n", path.c_str());
    std::printf("\tParameters:\n");
    for (const std::string &a : args) std::printf("\t\t%s\n", a.c_str());
    std::printf("\n\n");
  }
  std::free(suppress_message_option);
  suppress_message_option = nullptr;
  // What standard output did not take is said once, at the end: the preprocessor, which writes
  // on it too, would say it again.
  if (platform_standard_output_error() != 0) return 1;

  int status = 0;
  int err = path.empty() ? ENOENT : platform_spawn_wait(path, args, &status);
  if (err != 0) {
    std::printf("Error executing %s.  ", path.empty() ? "cppvzk" : path.c_str());
    if (const char *text = start_failure_text(err))
      std::printf("%s", text);
    else
      std::printf("Unknown error [errno = %d]\n", err);
    return 1;
  }
  if (status < 0) {
    // Its messages may be cut short: it failed, and how, is said here.
    std::printf("Error: the preprocessor %s ended by signal %d (%s)\n", path.c_str(), -status,
                strsignal(-status));
    return 1;
  }
  return status == 0 ? 0 : 1;
}

// Without -E the preprocessed text is only the run's own: it goes into a file made for this
// run, so that a file of the user's named like the .i file is never overwritten or removed.
// The name stays in the current directory, and is removed however the run ends.
static bool make_intermediate_file() {
  const std::string prefix = "." + pfile.substr(0, std::min<size_t>(pfile.size() - 2, 32)) + ".";
  const std::string name = platform_create_run_file(intermediate_file, prefix, ".i");
  if (name.empty()) {
    const int err = errno;
    std::string folder = platform_cwd();
    if (folder.empty() || folder.back() != '/') folder += '/';
    post_error_because(1500, err, folder.c_str());
    return false;
  }
  pfile = name;
  return true;
}

// With -E the .i file is the output, and whole or absent as the object is: the preprocessor
// writes it under a hidden name, which is put in place when it has succeeded.
static bool prepare_preprocessed_file() {
  if (!platform_prepare_output(intermediate_file, pfile.c_str()).empty()) return true;
  post_error_because(1500, ENAMETOOLONG, pfile.c_str());
  return false;
}

static void place_preprocessed_file() {
  if (const int err = platform_finish_run_file(intermediate_file, true)) {
    const std::string text = "unable to write preprocessed file '" + pfile + "': " + std::strerror(err);
    post_error(1000, text.c_str());
  }
}

static void run_stages() {
  if (get_error_count() == 0) yyparse();
  pcodehl_t *ast = hl_get_ast();
  stmt_t *list = nullptr;
  if (get_error_count() == 0) list = trnTranslateAST(ast);
  if (get_error_count() == 0) hl_free_ast(ast);
  if (get_error_count() == 0) genTranslate(list);
  if (get_error_count() == 0) stmtFreeList(list);
  show_assert_lineno = 0;
  if (get_error_count() == 0) optimize_assembly();
  if (get_error_count() == 0) pragma_config_generate_info();
  if (get_error_count() == 0) emit_write_object_file(ofile.c_str());
  if (get_error_count() == 0) genFree();
}

// From the source to the object. Once the error file is open, memory that runs out ends the run
// through clean-up wherever it happens, as a fatal diagnostic does.
static int compile_source(const char *argv0) {
  bool failed = false;  // the preprocessor failed, or a file could not be opened
  try {
    // A stream that cannot be opened for want of memory is that, not a file that is missing.
    if (error_init(efile.c_str()) != 0) {
      const int err = errno;
      if (err == ENOMEM) throw std::bad_alloc();
      std::printf("unable to open file %s: %s\n", efile.c_str(), std::strerror(err));
      failed = true;
    } else if (preprocess_only && !prepare_preprocessed_file()) {
      failed = true;
    } else if (run_preprocessor(argv0) != 0) {
      failed = true;
    } else if (preprocess_only) {
      place_preprocessed_file();
    } else {
      yyin = std::fopen(pfile.c_str(), "r");
      if (!yyin) {
        if (errno == ENOMEM) throw std::bad_alloc();
        post_error_because(1500, errno, pfile.c_str());
      } else {
        yyinitparse();
        run_stages();
      }
    }
  } catch (const compile_abort &) {
    // A fatal diagnostic or the error limit: the remaining stages are skipped.
  } catch (const std::bad_alloc &) {
    post_out_of_memory();
  }
  // Clean-up allocates nothing: it must work when memory has run out. An object is put in place
  // only when whole (one written in place that did not end whole is emptied by its writer). The
  // error file is settled first: one that cannot be put in place fails the run too, and so does a
  // listing or diagnostic that standard output did not take (said at the end).
  _uninitialize_compiler();
  if (yyin) std::fclose(yyin);
  yyin = nullptr;
  platform_finish_run_file(intermediate_file, false);
  if (verbose && !preprocess_only && !failed) signoff();
  const bool unsaid = platform_standard_output_error() != 0;
  if (failed || unsaid || get_error_count() != 0) drop_failed_output();
  if (failed) return 1;
  return get_error_count();
}

int compiler_main(int argc, char **argv) {
  // The option parser's context is all it allocates before parsing: none means no memory.
  if (!cmd_init(argc, const_cast<const char **>(argv))) {
    post_out_of_memory();
    return 1;
  }
  std::atexit(cmd_free);
  if (argc < 2) {
    cmd_show_help();
    return 0;
  }
  int parsed = cmd_parse_args();
  if (parsed == 0) return 1;
  if (parsed == -1) return 0;

  if (show_pragma_config_help) {
    if (!processor_specified_on_cmdline)
      std::fprintf(stderr, "Must specify a processor with -p to use --help-config\n");
    else if (generic_processor_flag)
      std::fprintf(stderr, "Must specify a non-generic processor with -p to use --help-config\n");
    else
      pragma_config_help();
    return 0;
  }
  if (verbose || dump_version_only) cmd_print_banner();
  if (dump_version_only) return 0;
  if (stack_multi_bank_flag && getInstSet(processor) != INSTSET_RASTEL) {
    std::printf("multi-bank stack supported only on Rastel core");
    return 0;
  }
  lfsr_valid = (processor >= 176 && processor <= 179) ? 0 : 1;
  if (!_source_file_name) {
    std::printf("no file specified.\n");
    if (verbose) signoff();
    return get_error_count();
  }

  int status = _initialize_compiler(_source_file_name, _error_file_name, _object_file_name, processor);
  if (status != 0) return status;
  DefaultIncludePath = std::getenv("VRC_INCLUDE");
  if (!include_paths_fit()) return 1;
  if (!preprocess_only && !make_intermediate_file()) return 1;
  return compile_source(argv[0]);
}
