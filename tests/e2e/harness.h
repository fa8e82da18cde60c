// Runs the built programs in scratch directories and captures what they print.
#pragma once
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "../listing_code.h"  // code_of

struct run_result {
  int status = -1;       // exit status, or 128 + signal number
  std::string out;       // standard output
  std::string err;       // standard error
};

// A fresh empty directory, removed when the object goes away.
struct scratch_dir {
  std::string path;
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir &) = delete;
  scratch_dir &operator=(const scratch_dir &) = delete;

  std::string file(const std::string &name) const { return path + "/" + name; }
  void write(const std::string &name, const std::string &text) const;
  std::string read(const std::string &name) const;
  bool exists(const std::string &name) const;
};

// Path of a built program in the output directory ("vrcvzk-extended", "cppvzk", ...).
std::string program(const std::string &name);

// Runs argv[0] with the arguments, in directory cwd; argv[0] is passed as given.
// env entries "NAME=value" are added to (or replace in) the environment; "NAME=" with
// no value after the '=' removes NAME.
run_result run_in(const std::string &cwd, const std::vector<std::string> &argv,
                  const std::vector<std::string> &env = {});

// Starts argv as run_in does, without waiting: standard output into out_file, or onto the
// descriptor stdout_fd where it is not -1, standard error into err_file. The child's pid.
pid_t start_in(const std::string &cwd, const std::vector<std::string> &argv,
               const std::vector<std::string> &env, const std::string &out_file,
               const std::string &err_file, int stdout_fd = -1);
// The names in a folder (not below it).
std::set<std::string> files_in(const scratch_dir &dir);
// The processes that pid started and that have not been reaped.
std::vector<pid_t> children_of(pid_t pid);

// How to run the programs as a user whom folder modes bind (root ignores them): as ourselves, or,
// when the tests run as root, through setpriv as nobody, with the programs copied where that user
// reaches them if it does not reach the built ones. Empty `why` when that can be had.
struct unprivileged {
  std::string why;                  // why no such user can be had
  std::vector<std::string> prefix;  // the command words before the program
  std::string bin_dir;              // where the programs are run from
  bool other_user = false;          // a user other than the one whose files the tests make
  scratch_dir copies;
  // dir becomes writable by that user.
  explicit unprivileged(const scratch_dir &dir);
  std::string program(const std::string &name) const { return bin_dir + "/" + name; }
};

// The extended compiler run with -s -O- on the C source text, in a scratch directory.
run_result list_unoptimized(const std::string &source);
// The same with -s and the options given instead of -O-.
run_result list_with(const std::string &source, const std::vector<std::string> &options);
// The non-extended compiler run with -s, -O- and the options given.
run_result list_nonextended(const std::string &source, const std::vector<std::string> &options = {});
// How many times part occurs in text.
size_t count_of(const std::string &text, const std::string &part);
// The items that an -s listing charges to each source line (index = line; at least `lines` entries), one per
// text line, trailing blanks removed.
std::vector<std::string> listing_by_line(const std::string &out, size_t lines = 32);
