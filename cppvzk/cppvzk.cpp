// cppvzk: the C preprocessor the compiler starts before it compiles.
// A thin front end to the mcpp library: it maps our argument vector onto
// mcpp's, captures mcpp's output and diagnostics in memory, rewrites the
// line markers to absolute paths and reports diagnostics in our own format.

extern "C" {  // the library's header declares C functions without saying so
#include <mcpp_lib.h>
}

#include "support/platform.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// The library compares macro names with memcmp over the longer name's length; they differ
// before the shorter one ends, so only the strict model of memcmp would count the bytes
// past it. Every other check stays on.
extern "C" const char *__asan_default_options() { return "strict_memcmp=0"; }
#endif

// ---- the library's input ---------------------------------------------------------------------

// The library reads its files through fopen and fgets. fgets ends a line at a NUL byte, so the
// rest of the line, or at the start of a line the rest of the file, would silently be lost. The
// build routes the library's calls of both here (the linker's --wrap): a NUL is read as a space,
// and the name of every file read is kept, since the library writes names into its markers and
// messages as they are, quotes and new lines included.
namespace {
std::map<std::FILE *, std::string> open_files;
std::set<std::string> names_read;      // as the library opened them
std::set<std::string> names_with_nul;  // of those, the ones a NUL byte was read from
}  // namespace

extern "C" std::FILE *__real_fopen(const char *name, const char *mode);

extern "C" std::FILE *__wrap_fopen(const char *name, const char *mode) {
  std::FILE *f = __real_fopen(name, mode);
  if (f != nullptr && mode[0] == 'r') {
    open_files[f] = name;
    names_read.insert(name);
  }
  return f;
}

extern "C" char *__wrap_fgets(char *buffer, int size, std::FILE *f) {
  if (size <= 0) return nullptr;
  int n = 0;
  bool nul = false;
  while (n < size - 1) {
    int c = std::getc(f);
    if (c == EOF) break;
    if (c == '\0') {
      c = ' ';
      nul = true;
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (nul) names_with_nul.insert(open_files[f]);
  if (n == 0 && size > 1) return nullptr;
  buffer[n] = '\0';
  return buffer;
}

namespace {

struct options {
  std::vector<std::string> includes;      // --include, searched before the system paths
  std::vector<std::string> defines;       // --define TEXT and -dNAME, in order
  std::vector<std::string> system_paths;  // -i, split at ';' and ':'
  std::string output;                     // -o; empty writes to standard output
  std::string error_file;                 // -e; empty means standard output only
  std::string source;
  int level = 2;  // 1 errors, 2 also warnings, 3 also messages
  bool verbose = false;
  std::vector<long> suppressed;
};

// Whole-number text, nothing else.
std::optional<long> to_number(const std::string &s) {
  if (s.empty()) return std::nullopt;
  char *end = nullptr;
  long n = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return n;
}

void split_paths(const std::string &list, std::vector<std::string> &into) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of(";:", start);
    if (end == std::string::npos) end = list.size();
    if (end > start) into.push_back(list.substr(start, end - start));
    start = end + 1;
  }
}

// The library copies every path it is given into a buffer of PATH_MAX + 1 bytes, unchecked.
constexpr size_t longest_path = PATH_MAX;

// The source as the library is to get it: a name that starts with '-' would be taken for an option.
std::string library_source_name(const std::string &source) {
  return source[0] == '-' ? "./" + source : source;
}

std::string too_long(const char *what) {
  return std::string(what) + " is longer than " + std::to_string(longest_path) + " characters";
}

// Returns an error text, empty when the vector is good.
std::string parse_args(int argc, char **argv, options &opt) {
  bool have_source = false;
  bool operands = false;  // after "--" every argument is a file
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!operands && a == "--") {
      operands = true;
      continue;
    }
    // Options with a separate value also take it after '=' (long) or attached (short).
    auto value = [&](const std::string &name, std::string &into) -> int {
      if (a == name) {
        if (i + 1 >= argc) return -1;
        into = argv[++i];
        return 1;
      }
      std::string joined = name.size() > 2 ? name + "=" : name;
      if (a.size() > joined.size() && a.compare(0, joined.size(), joined) == 0) {
        into = a.substr(joined.size());
        return 1;
      }
      return 0;
    };
    std::string v;
    int r;
    if (operands || a.empty() || a[0] != '-' || a == "-") {
      if (have_source) return "more than one source file";
      opt.source = a;
      have_source = true;
    } else if ((r = value("--include", v)) != 0) {
      if (r < 0) return "--include needs a path";
      opt.includes.push_back(v);
    } else if ((r = value("--define", v)) != 0) {
      if (r < 0 || v.empty()) return "--define needs a macro";
      opt.defines.push_back(v);
    } else if ((r = value("-o", v)) != 0) {
      if (r < 0) return "-o needs a file name";
      opt.output = v;
    } else if ((r = value("-e", v)) != 0) {
      if (r < 0) return "-e needs a file name";
      opt.error_file = v;
    } else if ((r = value("-i", v)) != 0) {
      if (r < 0) return "-i needs a path";
      split_paths(v, opt.system_paths);
    } else if ((r = value("-d", v)) != 0) {
      if (r < 0 || v.empty()) return "-d needs a macro name";
      opt.defines.push_back(v);
    } else if (a.compare(0, 19, "--diagnostic-level=") == 0) {
      auto n = to_number(a.substr(19));
      if (!n || *n < 1 || *n > 3) return "bad diagnostic level in " + a;
      opt.level = static_cast<int>(*n);
    } else if (a.compare(0, 19, "--suppress-message=") == 0) {
      auto n = to_number(a.substr(19));
      if (!n) return "bad message number in " + a;
      opt.suppressed.push_back(*n);
    } else if (a == "--verbose") {
      opt.verbose = true;
    } else {
      return "unknown option " + a;
    }
  }
  if (!have_source || opt.source.empty()) return "no source file";
  for (const std::string &p : opt.includes)
    if (p.size() > longest_path) return too_long("a path of --include");
  for (const std::string &p : opt.system_paths)
    if (p.size() > longest_path) return too_long("a path of -i");
  if (library_source_name(opt.source).size() > longest_path) return too_long("the source file name");
  return "";
}

std::vector<std::string> mcpp_args(const options &opt) {
  std::vector<std::string> args = {
      "cppvzk",
      "-@std",   // standard C mode
      "-N",      // drop the host's non-standard predefined macros
      "-I-",     // and the host's include directories
      "-j",      // no source-line echo under diagnostics
      "-k",      // keep blanks, so pragma lines stay as written
      "-e", "C", // no multi-byte encoding, whatever the locale says
      "-h", "0", // a freestanding target
  };
  // Left over by -N: the library's own marker and the host CPU names it may know.
  for (const char *m : {"__MCPP", "__x86_64__", "__amd64__", "__i386__", "__ppc__", "__ppc64__",
                        "__powerpc__", "__powerpc64__"}) {
    args.push_back("-U");
    args.push_back(m);
  }
  for (const std::string &d : opt.defines) {
    args.push_back("-D");
    args.push_back(d);
  }
  for (const std::string &p : opt.includes) {
    args.push_back("-I");
    args.push_back(p);
  }
  for (const std::string &p : opt.system_paths) {
    args.push_back("-I");
    args.push_back(p);
  }
  if (opt.verbose) args.push_back("-v");
  args.push_back(library_source_name(opt.source));
  return args;
}

// ---- file names in the text ---------------------------------------------------

// A name as the body of a C string literal. Only the escapes that every reader takes alike: a
// control byte is written in three octal digits, so a digit after it cannot join it.
std::string c_escaped(const std::string &raw) {
  std::string out;
  for (unsigned char c : raw) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes a string literal's body stands for.
std::string c_unescaped(const std::string &body) {
  static const std::string simple = "abfnrtv", value = "\a\b\f\n\r\t\v";
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\' || i + 1 == body.size()) {
      out += body[i];
      continue;
    }
    char c = body[++i];
    if (c >= '0' && c <= '7') {
      int v = 0;
      for (int n = 0; n < 3 && i < body.size() && body[i] >= '0' && body[i] <= '7'; ++n, ++i)
        v = v * 8 + (body[i] - '0');
      --i;
      out += static_cast<char>(v);
    } else if (c == 'x') {
      unsigned v = 0;
      for (int d; i + 1 < body.size() && (d = hex_digit(body[i + 1])) >= 0; ++i) v = v * 16 + d;
      out += static_cast<char>(v & 0xff);
    } else if (size_t k = simple.find(c); k != std::string::npos) {
      out += value[k];
    } else {
      out += c;  // \\, \", \' and \? stand for themselves
    }
  }
  return out;
}

// The library writes a file's name into its markers and into the expansion of __FILE__ between
// quotes but as it is. Each quoted name of a file it read that a string literal cannot hold as it
// is gets escaped here, so that every quoted name after this is a literal's body.
std::string quote_file_names(const std::string &text) {
  std::vector<std::string> names;
  for (const std::string &n : names_read)
    if (c_escaped(n) != n) names.push_back(n);
  if (names.empty()) return text;
  // Longest first: one name may begin with another.
  std::sort(names.begin(), names.end(),
            [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
  std::string out;
  out.reserve(text.size() + 256);
  for (size_t pos = 0; pos < text.size();) {
    size_t quote = text.find('"', pos);
    if (quote == std::string::npos) quote = text.size();
    out.append(text, pos, quote - pos);
    pos = quote;
    if (pos == text.size()) break;
    const std::string *found = nullptr;
    for (const std::string &n : names)
      if (text.compare(pos + 1, n.size(), n) == 0 && pos + 1 + n.size() < text.size() &&
          text[pos + 1 + n.size()] == '"') {
        found = &n;
        break;
      }
    if (found) {
      out += '"' + c_escaped(*found) + '"';
      pos += found->size() + 2;
    } else {
      out += '"';
      ++pos;
    }
  }
  return out;
}

// ---- line markers ----------------------------------------------------------

// mcpp names a file found beside its includer relative to the includer's
// directory; the compiler reads marker names relative to its working
// directory. So the markers get absolute names, tracked through an include stack.
struct marker_file {
  std::string printed;  // the name mcpp uses in its markers
  std::string shown;    // the name we write
  fs::path dir;         // where its own quoted includes are resolved
};

bool parse_marker(const std::string &line, long &number, std::string &name) {
  if (line.compare(0, 6, "#line ") != 0) return false;
  size_t p = 6;
  size_t digits = line.find_first_not_of("0123456789", p);
  if (digits == p || digits == std::string::npos || line[digits] != ' ') return false;
  number = std::strtol(line.c_str() + p, nullptr, 10);
  size_t q = digits + 1;
  if (q >= line.size() || line[q] != '"' || line.back() != '"' || line.size() < q + 2)
    return false;
  name = c_unescaped(line.substr(q + 1, line.size() - q - 2));
  return true;
}

std::string rewrite_markers(const std::string &text) {
  std::vector<marker_file> stack;
  std::string out;
  out.reserve(text.size() + 256);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;

    long number;
    std::string name;
    if (!parse_marker(line, number, name)) {
      out += line;
      out += '\n';
      continue;
    }
    std::error_code ec;
    auto resolve = [&](const std::string &n) {
      fs::path p(n);
      if (p.is_relative()) p = (stack.empty() ? fs::current_path(ec) : stack.back().dir) / p;
      return p.lexically_normal();
    };
    size_t found = stack.size();
    if (number > 1) {
      // A return from an include, or a resync within a file.
      for (size_t i = stack.size(); i-- > 0;)
        if (stack[i].printed == name) {
          found = i;
          break;
        }
    }
    if (found < stack.size()) {
      stack.resize(found + 1);
    } else {
      fs::path full = resolve(name);
      if (stack.empty() || (number == 1 && fs::is_regular_file(full, ec))) {
        stack.push_back({name, full.string(), full.parent_path()});
      } else {
        // The source's own #line directive renames the file; its name stays as written.
        stack.back().printed = name;
        stack.back().shown = name;
      }
    }
    out += "#line " + std::to_string(number) + " \"" + c_escaped(stack.back().shown) + "\"\n";
  }
  return out;
}

// ---- diagnostics -----------------------------------------------------------

enum class severity { error, warning };

struct diagnostic {
  severity kind;
  std::string path;
  long line;
  std::string text;
};

// mcpp writes "FILE:LINE: error: TEXT", "FILE:LINE: fatal error: TEXT" or
// "FILE:LINE: warning: TEXT".
std::optional<diagnostic> parse_diagnostic(const std::string &line) {
  struct tag {
    const char *text;
    severity kind;
  };
  static const tag tags[] = {{": fatal error: ", severity::error},
                             {": error: ", severity::error},
                             {": warning: ", severity::warning}};
  size_t best = std::string::npos;
  const tag *which = nullptr;
  for (const tag &t : tags) {
    size_t at = line.find(t.text);
    if (at != std::string::npos && (best == std::string::npos || at < best)) {
      best = at;
      which = &t;
    }
  }
  if (!which) return std::nullopt;
  std::string where = line.substr(0, best);
  size_t colon = where.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  auto n = to_number(where.substr(colon + 1));
  if (!n) return std::nullopt;
  std::error_code ec;
  fs::path p = fs::absolute(where.substr(0, colon), ec);
  return diagnostic{which->kind, p.lexically_normal().string(), *n,
                    line.substr(best + std::strlen(which->text))};
}

struct reporter {
  const options &opt;
  std::FILE *errors = nullptr;  // opened at the first diagnostic, so a clean run leaves no file
  bool failed = false;

  explicit reporter(const options &o) : opt(o) {}
  ~reporter() {
    if (errors) std::fclose(errors);
  }

  void write(const std::string &on_stdout, const std::string &in_file) {
    std::fputs(on_stdout.c_str(), stdout);
    std::fflush(stdout);
    if (opt.error_file.empty()) return;
    if (!errors) errors = std::fopen(opt.error_file.c_str(), "a");
    if (!errors) {
      std::fprintf(stderr, "cppvzk: cannot open error file '%s'\n", opt.error_file.c_str());
      return;
    }
    std::fputs(in_file.c_str(), errors);
    std::fflush(errors);
  }

  void report(const diagnostic &d) {
    std::string where = d.path + ":" + std::to_string(d.line);
    std::string file_where = d.path + " " + std::to_string(d.line) + " : ";
    if (d.kind == severity::error) {
      failed = true;
      // Errors can never be suppressed.
      if (d.text.compare(0, 6, "#error") == 0) {
        // The directive's own message, as the compiler's message 1099 shows it.
        std::string message = d.text.substr(6);
        message.erase(0, message.find_first_not_of(" \t"));
        write(where + ":Error [1099] " + message + "\n", "Error[1099] " + file_where + message + "\n");
      } else {
        write(where + ":Error: " + d.text + "\n", "Error[yy] " + file_where + d.text + "\n");
      }
    } else if (opt.level >= 2) {
      write(where + ":Warning: " + d.text + "\n", "Warning[yy] " + file_where + d.text + "\n");
    }
  }
};

// Lines of a buffer, without their newlines. A line that starts with the name of a file read (as
// the library's messages do) runs on past the new lines inside that name.
std::vector<std::string> lines_of(const std::string &s) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t from = pos;
    for (const std::string &n : names_read)
      if (n.find('\n') != std::string::npos && s.compare(pos, n.size(), n) == 0)
        from = std::max(from, pos + n.size());
    size_t end = s.find('\n', from);
    if (end == std::string::npos) end = s.size();
    lines.push_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// What the library writes, caught through its output hooks. Its own memory buffers format
// each message in a fixed block, and a message quoting a long macro expansion overran it.
std::string captured[NUM_OUTDEST];

int capture_char(int c, OUTDEST od) {
  captured[od] += static_cast<char>(c);
  return c;
}

int capture_text(const char *s, OUTDEST od) {
  captured[od] += s;
  return 0;
}

__attribute__((format(printf, 2, 3))) int capture_format(OUTDEST od, const char *format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    std::string &to = captured[od];
    size_t at = to.size();
    to.resize(at + n + 1);
    std::vsnprintf(&to[at], n + 1, format, again);
    to.resize(at + n);
  }
  va_end(again);
  return n;
}

// The library reports a macro call or expansion longer than its work buffers as a "Buffer
// overflow", which reads like a crash, and may quote the whole expansion: say what the limit
// is about and keep the quote short.
std::string explained(const std::string &text) {
  if (text.compare(0, 15, "Buffer overflow") != 0) return text;
  const size_t shown = 120;
  return "macro expansion too long for the preprocessor's buffer (" +
         (text.size() > shown ? text.substr(0, shown) + "..." : text) + ")";
}

// A warning for each line of the file that holds a NUL byte, which was read as a space.
void report_nul_lines(reporter &rep, const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::error_code ec;
  const std::string path = fs::absolute(name, ec).lexically_normal().string();
  std::string line;
  for (long number = 1; std::getline(in, line); ++number)
    if (line.find('\0') != std::string::npos)
      rep.report({severity::warning, path, number, "null character taken as white space"});
}

bool write_file(const std::string &name, const std::string &text) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f << text;
  f.close();
  return static_cast<bool>(f);
}

}  // namespace

// The library keeps a few small allocations to the end of the run; a
// sanitizer build must not turn them into a failed run. It is linked in, so its
// functions name them: it allocates through xmalloc and xrealloc, and what is
// seen past them depends on the unwinding.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:xmalloc\nleak:xrealloc\nleak:mcpp_lib_main\n";
}
extern "C" const char *__lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char **argv) {
  // The library takes a block of a quarter megabyte for each macro it expands and gives it back
  // at once; mapped and unmapped each time, that cost seconds on a long chain of macros.
  platform_keep_heap();
  // mcpp picks its multi-byte encoding from these, and INCLUDE adds search
  // directories; none of them may change what a run does.
  for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE", "INCLUDE", "CPLUS_INCLUDE"})
    unsetenv(name);
  std::setlocale(LC_ALL, "C");

  options opt;
  std::string bad = parse_args(argc, argv, opt);
  if (!bad.empty()) {
    std::fprintf(stderr,
                 "cppvzk: %s; usage: cppvzk [--include PATH] [--define NAME[=VALUE]] [-dNAME] "
                 "-o OUTPUT -e ERRORS [--] SOURCE [--diagnostic-level=1..3] [-i PATHS] [--verbose] "
                 "[--suppress-message=N]\n",
                 bad.c_str());
    return 2;
  }

  reporter rep(opt);
  auto give_up = [&]() {
    // A stale output would pass for this run's result.
    // Only a regular file: a device, FIFO or link of that name is the user's.
    if (!opt.output.empty()) platform_remove_file(opt.output);
    return 1;
  };

  if (!std::ifstream(opt.source)) {
    std::error_code ec;
    rep.report({severity::error, fs::absolute(opt.source, ec).lexically_normal().string(), 0,
                "unable to open source file '" + opt.source + "'"});
    return give_up();
  }

  std::vector<std::string> args = mcpp_args(opt);
  std::vector<char *> argp;
  for (std::string &s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  mcpp_set_out_func(capture_char, capture_text, capture_format);
  int rc = mcpp_lib_main(static_cast<int>(args.size()), argp.data());
  const std::string &text = captured[OUT];
  std::vector<std::string> messages = lines_of(captured[ERR]);

  std::error_code ec;
  const std::string source_path = fs::absolute(opt.source, ec).lexically_normal().string();
  for (const std::string &name : names_with_nul) report_nul_lines(rep, name);
  for (const std::string &m : messages) {
    if (auto d = parse_diagnostic(m)) {
      d->text = explained(d->text);
      rep.report(*d);
    }
    else if (m.compare(0, 9, "Too many ") == 0)
      rep.report({severity::error, source_path, 0, m});  // a limit of mcpp's (255 definitions)
    else if (opt.verbose && !m.empty())
      std::printf("%s\n", m.c_str());  // mcpp's version line
  }
  if (opt.verbose) {
    // The include search list.
    for (const std::string &m : lines_of(captured[DBG])) std::printf("%s\n", m.c_str());
  }
  if (rc != 0 && !rep.failed) rep.report({severity::error, source_path, 0, "preprocessing failed"});
  if (rep.failed) return give_up();

  std::string result = rewrite_markers(quote_file_names(text));
  if (opt.output.empty()) {
    std::fputs(result.c_str(), stdout);
  } else if (!write_file(opt.output, result)) {
    std::fprintf(stderr, "cppvzk: cannot write '%s'\n", opt.output.c_str());
    return give_up();
  }
  return 0;
}
