// cppvzk: the C preprocessor the compiler starts before it compiles.
// A thin front end to the mcpp library: it maps our argument vector onto
// mcpp's, captures mcpp's output and diagnostics in memory, rewrites the
// line markers to absolute paths and reports diagnostics in our own format.
// Memory that runs out anywhere ends the run with a message and no output.

extern "C" {  // the library's header declares C functions without saying so
#include <mcpp_lib.h>
}

#include "support/platform.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <clocale>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

// ---- out of memory -------------------------------------------------------------------------

namespace {
const char *output_to_remove;  // -o's name, once known
}  // namespace

// Ends the run when memory has run out, wherever that happens: in the library (which would
// report it through a path that allocates again), in its hooks or in our own code. Nothing
// here allocates. A stale output would pass for this run's result.
[[noreturn]] void out_of_memory() {
  static const char text[] = "cppvzk: out of memory\n";
  std::fflush(stdout);
  if (write(STDERR_FILENO, text, sizeof text - 1) < 0) {
    // Nothing more can be said.
  }
  if (output_to_remove && platform_is_plain_file(output_to_remove)) unlink(output_to_remove);
  _exit(1);
}

// The library's own allocations (the linker's --wrap): a failure ends the run here.
extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_realloc(void *block, size_t size);

extern "C" void *__wrap_malloc(size_t size) {
  void *p = __real_malloc(size);
  if (p == nullptr && size != 0) out_of_memory();
  return p;
}

extern "C" void *__wrap_realloc(void *block, size_t size) {
  void *p = __real_realloc(block, size);
  if (p == nullptr && size != 0) out_of_memory();
  return p;
}

// ---- the library's input ---------------------------------------------------------------------

// The library reads its files through fopen and fgets. fgets ends a line at a NUL byte, so the
// rest of the line, or at the start of a line the rest of the file, would silently be lost. The
// build routes the library's calls of both here (the linker's --wrap): a NUL is read as a space,
// a carriage return not followed by a new line ends the line as a new line does (the library
// takes CR-LF as a line end, but a lone CR as white space, so a comment would run on to the end
// of the file), and the name of every file read is kept with the line the library is on.
// The lines that hold a NUL are noted as the library reads them: read again afterwards, a
// source that never ends (a device, a FIFO) was read forever after the library gave up on it.
namespace {

// A header wholly inside a guard ("#ifndef NAME", its "#endif" last, comments and blank lines
// around them) is found as the library reads it. Opened again while NAME is defined, all of it
// would be skipped: the library is given it at its end instead, and reads no line of it. Only
// what is surely skipped alike counts: a line the reading below is not sure of (a splice, a
// trigraph, a carriage return, a literal left open, tokens after a conditional's name or its
// #endif, conditionals nested deeper than the library's limit) leaves the header to be read.
struct guard_scan {
  enum class where { before, inside, after, unsure } at = where::before;
  int depth = 0;  // conditionals open
  bool in_comment = false;
  std::string macro;
};

bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A line of code with its comments as spaces and its literals as empty ones; false where it
// holds something the reading is not sure of.
bool code_of_line(guard_scan &g, std::string_view line, std::string &code) {
  if (line.find('\r') != std::string_view::npos || line.find("??") != std::string_view::npos ||
      (!line.empty() && line.back() == '\\'))
    return false;
  code.clear();
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i], next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (g.in_comment) {
      if (c == '*' && next == '/') {
        g.in_comment = false;
        code += ' ';
        ++i;
      }
    } else if (c == '/' && next == '*') {
      g.in_comment = true;
      ++i;
    } else if (c == '/' && next == '/') {
      return line.find_first_of("\"'*", i) == std::string_view::npos;
    } else if (c == '"' || c == '\'') {
      size_t end = i + 1;
      while (end < line.size() && line[end] != c) end += line[end] == '\\' ? 2 : 1;
      if (end >= line.size()) return false;
      code += c;
      code += c;
      i = end;
    } else {
      code += c;
    }
  }
  return true;
}

// The name that follows in code from at, and where it ends.
std::string_view name_at(std::string_view code, size_t &at) {
  at = std::min(code.find_first_not_of(" \t\f\v", at), code.size());
  const size_t start = at;
  if (at < code.size() && is_name_start(code[at]))
    while (at < code.size() && is_name_char(code[at])) ++at;
  return code.substr(start, at - start);
}

bool blank_from(std::string_view code, size_t at) {
  return code.find_first_not_of(" \t\f\v", at) == std::string_view::npos;
}

// The library's own limit of nested conditionals.
constexpr int deepest_conditional = 8;

void scan_line(guard_scan &g, std::string_view line) {
  static std::string code;
  using where = guard_scan::where;
  if (!code_of_line(g, line, code)) {
    g.at = where::unsure;
    return;
  }
  size_t at = 0;
  if (blank_from(code, 0)) return;
  at = code.find_first_not_of(" \t\f\v");
  if (code[at] != '#') {
    if (g.at != where::inside) g.at = where::unsure;
    return;
  }
  ++at;
  const std::string_view directive = name_at(code, at);
  const bool conditional = directive == "if" || directive == "ifdef" || directive == "ifndef";
  if (g.at == where::before) {
    size_t after_name = at;
    const std::string_view macro = name_at(code, after_name);
    if (directive != "ifndef" || macro.empty() || macro == "defined" || !blank_from(code, after_name)) {
      g.at = where::unsure;
      return;
    }
    g.macro = std::string(macro);
    g.depth = 1;
    g.at = where::inside;
  } else if (g.at == where::after) {
    g.at = where::unsure;
  } else if (conditional) {
    size_t after_name = at;
    if (++g.depth > deepest_conditional ||
        (directive != "if" && (name_at(code, after_name).empty() || !blank_from(code, after_name))))
      g.at = where::unsure;
  } else if (directive == "else" || directive == "elif" || directive == "endif") {
    if (g.depth == 1 && directive != "endif")
      g.at = where::unsure;  // a part kept when the guard is defined
    else if (directive != "elif" && !blank_from(code, at))
      g.at = where::unsure;
    else if (directive == "endif" && --g.depth == 0)
      g.at = where::after;
  }
}

struct read_file {
  std::string name;  // as the library opened it
  long line = 1;
  guard_scan guard;
  bool known = false;  // read through before: not scanned again
};
// The streams open for reading: as many as includes are nested.
std::vector<std::pair<std::FILE *, read_file>> open_files;

read_file &file_of(std::FILE *f) {
  for (auto &[stream, file] : open_files)
    if (stream == f) return file;
  return open_files.emplace_back(f, read_file{}).second;
}
std::set<std::pair<std::string, long>> nul_lines;  // file and line of each NUL read
// Each file read through: the macro of its guard, empty where it is not wholly inside one.
std::map<std::string, std::string> guards;
}  // namespace

// The library's look-up of a macro's definition, as #ifdef makes it: null where it has none.
extern "C" void *look_id(const char *name);

extern "C" std::FILE *__real_fopen(const char *name, const char *mode);

extern "C" std::FILE *__wrap_fopen(const char *name, const char *mode) {
  std::FILE *f = __real_fopen(name, mode);
  // Not a missing file: the library would say it cannot open it.
  if (f == nullptr && errno == ENOMEM) out_of_memory();
  if (f != nullptr && mode[0] == 'r') {
    try {
      read_file &file = file_of(f) = {name, 1, {}, false};
      const auto guard = guards.find(name);
      if (guard != guards.end()) {
        file.known = true;
        if (!guard->second.empty() && look_id(guard->second.c_str()) != nullptr)
          std::fseek(f, 0, SEEK_END);
      }
    } catch (const std::bad_alloc &) {
      out_of_memory();
    }
  }
  return f;
}

// A closed stream is forgotten: its address comes back for another.
extern "C" int __real_fclose(std::FILE *f);

extern "C" int __wrap_fclose(std::FILE *f) {
  for (size_t i = 0; i < open_files.size(); ++i)
    if (open_files[i].first == f) {
      open_files[i] = std::move(open_files.back());
      open_files.pop_back();
      break;
    }
  return __real_fclose(f);
}

extern "C" char *__wrap_fgets(char *buffer, int size, std::FILE *f) {
  if (size <= 0) return nullptr;
  int n = 0;
  bool nul = false;
  // The library reads on one thread: each byte without taking the stream's lock.
  while (n < size - 1) {
    int c = getc_unlocked(f);
    if (c == EOF) break;
    if (c == '\0') {
      c = ' ';
      nul = true;
    } else if (c == '\r') {
      int next = getc_unlocked(f);
      if (next != EOF) std::ungetc(next, f);
      if (next != '\n') c = '\n';
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  try {
    read_file &file = file_of(f);
    guard_scan &guard = file.guard;
    if (n > 0) {
      if (nul) nul_lines.insert({file.name, file.line});
      if (buffer[n - 1] == '\n') {
        ++file.line;
        if (!file.known && guard.at != guard_scan::where::unsure)
          scan_line(guard, std::string_view(buffer, n - 1));
      } else {
        guard.at = guard_scan::where::unsure;  // a line longer than the buffer, or no last new line
      }
    } else if (!file.known) {
      const bool wholly = guard.at == guard_scan::where::after && !guard.in_comment;
      guards[file.name] = wholly ? guard.macro : "";
      file.known = true;
    }
  } catch (const std::bad_alloc &) {
    out_of_memory();
  }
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

// The same few names are escaped for every marker and every __FILE__: each once.
const std::string &escaped_name(const char *raw) {
  static std::map<std::string, std::string, std::less<>> known;
  auto at = known.find(std::string_view(raw));
  if (at == known.end()) at = known.emplace(raw, c_escaped(raw)).first;
  return at->second;
}

// The library writes a file's name between quotes but as it is, into its markers (a format of
// their own, see capture_format) and into the expansion of __FILE__ (formatted into the
// library's work buffer). Each such name is written here as a literal's body instead; program
// text never passes through these, so none of it is rewritten.
extern "C" int __vsprintf_chk(char *s, int flag, size_t length, const char *format, va_list args);

// The library's work buffer, where __FILE__ is formatted; its length is not passed on.
constexpr size_t library_work_buffer = 0x10400;

extern "C" int __wrap___sprintf_chk(char *s, int flag, size_t length, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = -1;
  if (std::strcmp(format, "\"%s\"") == 0) {
    va_list copy;
    va_copy(copy, args);
    try {
      const std::string &name = escaped_name(va_arg(copy, const char *));
      // A name of a #line may be as long as a string literal; escaped it could outgrow the
      // buffer, and is then left as it is.
      if (name.size() + 2 < std::min(length, library_work_buffer)) {
        s[0] = '"';
        std::memcpy(s + 1, name.data(), name.size());
        s[name.size() + 1] = '"';
        s[name.size() + 2] = '\0';
        n = static_cast<int>(name.size() + 2);
      }
    } catch (const std::bad_alloc &) {
      out_of_memory();
    }
    va_end(copy);
  }
  if (n < 0) n = __vsprintf_chk(s, flag, length, format, args);
  va_end(args);
  return n;
}

// The library writes a marker where a line does not follow the one before, but keeps the last
// line it wrote one for and writes none for that line again, whatever file name a #line has
// given since: "#line 1 "zz.c"" on the second line of a file went unmarked. Every marker the
// library decides on is written.
extern "C" int sh_line;
extern "C" void __real_sharp(void *file, int flag);
extern "C" void __wrap_sharp(void *file, int flag) {
  sh_line = -1;
  __real_sharp(file, flag);
}

// The library counts lines to the limit of the C standard it follows (32,767 for ours) and
// warns past it; ours are counted to 2,147,483,647, past which the compiler refuses a line.
// It sets its limits as it starts, after its options, and at_start comes after that, before
// the first line is read. Its record of limits, as the library lays it out:
extern "C" struct library_limits {
  long string_length;
  size_t name_length;
  int parameters, expression_nesting, block_nesting, include_nesting;
  long macros;
  long line_number;
} std_limits;
extern "C" void __real_at_start();
extern "C" void __wrap_at_start() {
  std_limits.line_number = 2147483647;
  __real_at_start();
}

// ---- line markers ----------------------------------------------------------

// mcpp names a file found beside its includer relative to the includer's
// directory; the compiler reads marker names relative to its working
// directory. So the markers get absolute names, tracked through an include stack.
struct marker_file {
  std::string printed;  // the name mcpp uses in its markers
  std::string shown;    // the name we write, escaped as in a literal
  fs::path dir;         // where its own quoted includes are resolved
  std::string dir_key;  // the same as text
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

// A name a marker enters, as resolved from the folder it is named in.
struct entered_file {
  marker_file file;
  bool regular;  // a file's own #line may name anything
};

// The library's text with its markers rewritten, taken a run of whole lines at a time as the
// library writes it, so that its text is not kept beside the result.
struct marker_rewriter {
  std::vector<const marker_file *> stack;
  std::list<marker_file> renamed;  // by #line, where a name stays as written
  // A header included again is named alike from the same folder: it is resolved, and looked
  // up on disk, once. By folder, then by name.
  std::map<std::string, std::map<std::string, entered_file, std::less<>>, std::less<>> entered;
  std::string out;

  // Lines; a last one without its new line gets one.
  void lines(std::string_view text);
};

void marker_rewriter::lines(std::string_view text) {
  std::string name;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const size_t from = pos;
    pos = end + 1;

    long number;
    if (text.compare(from, 6, "#line ") != 0 || !parse_marker(std::string(text.substr(from, end - from)), number, name)) {
      out.append(text.substr(from, end - from));
      out += '\n';
      continue;
    }
    size_t found = stack.size();
    if (number > 1) {
      // A return from an include, or a resync within a file.
      for (size_t i = stack.size(); i-- > 0;)
        if (stack[i]->printed == name) {
          found = i;
          break;
        }
    }
    if (found < stack.size()) {
      stack.resize(found + 1);
    } else if (stack.empty() || number == 1) {
      std::error_code ec;
      const fs::path base = stack.empty() ? fs::current_path(ec) : stack.back()->dir;
      auto &in_base = stack.empty() ? entered[base.string()] : entered[stack.back()->dir_key];
      auto at = in_base.find(name);
      if (at == in_base.end()) {
        fs::path full(name);
        if (full.is_relative()) full = base / full;
        full = full.lexically_normal();
        const fs::path dir = full.parent_path();
        at = in_base.emplace(name, entered_file{{name, c_escaped(full.string()), dir, dir.string()},
                                                fs::is_regular_file(full, ec)}).first;
      }
      if (stack.empty() || at->second.regular)
        stack.push_back(&at->second.file);
      else
        stack.back() = &renamed.emplace_back(marker_file{name, c_escaped(name), stack.back()->dir, stack.back()->dir_key});
    } else {
      // The source's own #line directive renames the file; its name stays as written.
      stack.back() = &renamed.emplace_back(marker_file{name, c_escaped(name), stack.back()->dir, stack.back()->dir_key});
    }
    out += "#line ";
    out += std::to_string(number);
    out += " \"";
    out += stack.back()->shown;
    out += "\"\n";
  }
}

// ---- diagnostics -----------------------------------------------------------

enum class severity { error, warning };

struct diagnostic {
  severity kind;
  std::string path;
  long line;
  std::string text;
};

// Where each of the library's messages starts in what it writes to its error stream. It formats
// a message's file, line and kind apart from its text ("%s:%ld: %s: "), and they are taken
// from there, so that nothing in a file's name can pass for a kind or a line.
struct message_head {
  size_t at;
  std::string file;
  long line;
  severity kind;
};
std::vector<message_head> message_heads;

diagnostic diagnostic_at(const message_head &head, const std::string &text) {
  std::error_code ec;
  fs::path p = fs::absolute(head.file, ec);
  return {head.kind, p.lexically_normal().string(), head.line, text};
}

struct reporter {
  const options &opt;
  std::FILE *errors = nullptr;  // opened at the first diagnostic, so a clean run leaves no file
  bool unwritable = false;      // a write to it failed: it is left with the whole lines it has
  bool failed = false;

  explicit reporter(const options &o) : opt(o) {}
  ~reporter() {
    if (errors) std::fclose(errors);
  }

  // Each line with one write: a signal that ends the run (ours or the compiler's) leaves it whole
  // or absent. A line the error file does not take (a full disk, the file-size limit) fails the
  // run: the error file would not hold what was said.
  void write(const std::string &on_stdout, const std::string &in_file) {
    platform_write_whole(stdout, on_stdout.data(), on_stdout.size());
    if (opt.error_file.empty() || unwritable) return;
    if (!errors) errors = std::fopen(opt.error_file.c_str(), "a");
    if (!errors) {
      std::fprintf(stderr, "cppvzk: cannot open error file '%s'\n", opt.error_file.c_str());
      return;
    }
    if (!platform_append_whole(errors, in_file.data(), in_file.size())) {
      std::fprintf(stderr, "cppvzk: cannot write error file '%s': %s\n", opt.error_file.c_str(),
                   std::strerror(errno));
      unwritable = failed = true;
    }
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

// Lines of a buffer, without their newlines.
std::vector<std::string> lines_of(const std::string &s) {
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < s.size();) {
    size_t end = std::min(s.find('\n', pos), s.size());
    lines.push_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// What the library writes, caught through its output hooks. Its own memory buffers format
// each message in a fixed block, and a message quoting a long macro expansion overran it. Of
// its text only the line it is writing is kept here: whole lines go to the rewriter.
std::string captured[NUM_OUTDEST];
marker_rewriter rewritten;

void pass_whole_lines(OUTDEST od) {
  if (od != OUT) return;
  const size_t end = captured[OUT].rfind('\n');
  if (end == std::string::npos) return;
  rewritten.lines(std::string_view(captured[OUT]).substr(0, end + 1));
  captured[OUT].erase(0, end + 1);
}

// Memory that runs out in a hook ends the run there: an exception cannot pass the library.
int capture_char(int c, OUTDEST od) {
  try {
    captured[od] += static_cast<char>(c);
    if (c == '\n') pass_whole_lines(od);
  } catch (const std::bad_alloc &) {
    out_of_memory();
  }
  return c;
}

int capture_text(const char *s, OUTDEST od) {
  try {
    captured[od] += s;
    pass_whole_lines(od);
  } catch (const std::bad_alloc &) {
    out_of_memory();
  }
  return 0;
}

__attribute__((format(printf, 2, 3))) int capture_format(OUTDEST od, const char *format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int n = 0;
  try {
    std::string &to = captured[od];
    if (od == OUT && std::strcmp(format, " \"%s\"") == 0) {
      // A marker's file name.
      const std::string &name = escaped_name(va_arg(args, const char *));
      to += " \"";
      to += name;
      to += '"';
      n = static_cast<int>(name.size() + 3);
    } else if (od == ERR && std::strcmp(format, "%s:%ld: %s: ") == 0) {
      const char *file = va_arg(args, const char *);
      const long line = va_arg(args, long);
      const char *kind = va_arg(args, const char *);
      message_heads.push_back({to.size(), file, line,
                               std::strcmp(kind, "warning") == 0 ? severity::warning : severity::error});
    } else {
      // Most are short (a marker's "#line N"): formatted once, on the stack.
      char line[128];
      n = std::vsnprintf(line, sizeof line, format, args);
      if (n < 0 && errno == ENOMEM) out_of_memory();
      if (n > 0 && static_cast<size_t>(n) < sizeof line) {
        to.append(line, n);
      } else if (n > 0) {
        size_t at = to.size();
        to.resize(at + n + 1);
        std::vsnprintf(&to[at], n + 1, format, again);
        to.resize(at + n);
      }
      pass_whole_lines(od);
    }
  } catch (const std::bad_alloc &) {
    out_of_memory();
  }
  va_end(args);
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

// 0, or the errno of what failed.
int write_file(const std::string &name, const std::string &text) {
  std::FILE *f = std::fopen(name.c_str(), "wb");
  if (!f) return errno;
  const int err = std::fwrite(text.data(), 1, text.size(), f) == text.size() ? 0 : errno;
  if (std::fclose(f) != 0 && err == 0) return errno;
  return err;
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

extern "C" int errors;  // the library's count of the errors it reported

namespace {

int run(int argc, char **argv, options &opt) {
  std::string bad = parse_args(argc, argv, opt);
  if (!bad.empty()) {
    std::fprintf(stderr,
                 "cppvzk: %s; usage: cppvzk [--include PATH] [--define NAME[=VALUE]] [-dNAME] "
                 "-o OUTPUT -e ERRORS [--] SOURCE [--diagnostic-level=1..3] [-i PATHS] [--verbose] "
                 "[--suppress-message=N]\n",
                 bad.c_str());
    return 2;
  }
  if (!opt.output.empty()) output_to_remove = opt.output.c_str();

  reporter rep(opt);
  auto give_up = [&]() {
    // A stale output would pass for this run's result.
    // Only a regular file: a device, FIFO or link of that name is the user's.
    if (!opt.output.empty()) platform_remove_file(opt.output);
    return 1;
  };

  if (std::FILE *f = std::fopen(opt.source.c_str(), "r")) {
    std::fclose(f);
  } else {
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

  std::error_code ec;
  const std::string source_path = fs::absolute(opt.source, ec).lexically_normal().string();
  // A NUL was read as a space: one warning for each line that held one.
  for (const auto &[name, line] : nul_lines)
    rep.report({severity::warning, fs::absolute(name, ec).lexically_normal().string(), line,
                "null character taken as white space"});
  const std::string &messages = captured[ERR];
  auto head = message_heads.begin();
  for (size_t pos = 0; pos < messages.size() || head != message_heads.end();) {
    const size_t end = std::min(messages.find('\n', pos), messages.size());
    if (head != message_heads.end() && head->at <= end) {
      rep.report(diagnostic_at(*head, explained(messages.substr(head->at, end - head->at))));
      ++head;
    } else {
      const std::string m = messages.substr(pos, end - pos);
      if (m.compare(0, 9, "Too many ") == 0)
        rep.report({severity::error, source_path, 0, m});  // a limit of mcpp's (255 definitions)
      else if (opt.verbose && !m.empty())
        std::printf("%s\n", m.c_str());  // mcpp's version line
    }
    pos = end + 1;
  }
  if (opt.verbose) {
    // The include search list.
    for (const std::string &m : lines_of(captured[DBG])) std::printf("%s\n", m.c_str());
  }
  if ((rc != 0 || ::errors != 0) && !rep.failed)
    rep.report({severity::error, source_path, 0, "preprocessing failed"});
  // A diagnostic that standard output did not take fails the run (said in main).
  if (rep.failed || platform_standard_output_error() != 0) return give_up();

  rewritten.lines(captured[OUT]);
  const std::string &result = rewritten.out;
  if (opt.output.empty()) {
    std::fputs(result.c_str(), stdout);
  } else if (const int err = write_file(opt.output, result)) {
    std::fprintf(stderr, "cppvzk: cannot write '%s': %s\n", opt.output.c_str(), std::strerror(err));
    return give_up();
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // The library takes a block of a quarter megabyte for each macro it expands and gives it back
  // at once; mapped and unmapped each time, that cost seconds on a long chain of macros.
  platform_keep_heap();
  // mcpp picks its multi-byte encoding from these, and INCLUDE adds search
  // directories; none of them may change what a run does.
  for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE", "INCLUDE", "CPLUS_INCLUDE"})
    unsetenv(name);
  std::setlocale(LC_ALL, "C");
  platform_watch_standard_output();
  options opt;
  int status = 1;
  try {
    status = run(argc, argv, opt);
  } catch (const std::bad_alloc &) {
    out_of_memory();
  }
  // Said once, whatever else failed.
  if (const int err = platform_standard_output_error()) {
    std::fprintf(stderr, "cppvzk: cannot write standard output: %s\n", std::strerror(err));
    if (status == 0) {
      if (!opt.output.empty()) platform_remove_file(opt.output);
      status = 1;
    }
  }
  return status;
}
