#include "frontend/pragma.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/cparse.h"
#include "frontend/cparse.tab.h"
#include "frontend/scan.h"
#include "frontend/symtbl.h"
#include "optimize/optvzk.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/hash.h"
#include "support/platform.h"
#include "support/state.h"
#include "target/pragma_config.h"

// -1 means that no token is at hand, and the next match fetches one; 0 is the scanner's end of
// input.
int yylookahead = -1;

// The registers a save= list must not name: the compiler saves them itself.
static const char *const protectedlocs[] = {
    "FSR0", "FSR0L", "FSR0H", "FSR1", "FSR1L", "FSR1H", "FSR2",
    "FSR2L", "FSR2H", "PCL", "STATUS", "WREG", "BSR",
};

static bool is_keyword_token(int token) {
  for (const keyword_t *k = keywords; k->text; ++k)
    if (k->token == token) return true;
  return false;
}

// The readers consume tokens whose values hold heap text; whatever a reader does not keep
// is freed when the token is passed.
static void release_lookahead() {
  switch (yylookahead) {
    case IDENTIFIER: case ASM_LABEL: std::free(yylval.name); break;
    case TYPE_NAME: std::free(yylval.type_name.name); break;
    case STRING_LITERAL: std::free(yylval.str.bytes); break;
    case MNEMONIC:
      std::free(yylval.mnemonic.name);
      std::free(yylval.mnemonic.where.file);
      break;
    default:
      if (!is_keyword_token(yylookahead)) return;  // no heap text
      std::free(yylval.name);
      break;
  }
  // Cleared so that a second release of the same token frees only NULL, as yylookahead itself is
  // not changed here.
  std::memset(&yylval, 0, sizeof yylval);
}

void advance() {
  release_lookahead();
  yylookahead = yylex();
}

// Tests the current token without passing it, fetching one first if there is none. To move on, a
// reader calls advance.
int match(int token) {
  if (yylookahead == -1) advance();
  return yylookahead == token;
}

// Drops the current token without reading another, so the next match starts from fresh input.
void resetlookahead() {
  release_lookahead();
  yylookahead = -1;
}

// The current token's heap text, kept by the caller (IDENTIFIER or STRING_LITERAL).
static char *take_text() {
  char *text = yylookahead == STRING_LITERAL ? yylval.str.bytes : yylval.name;
  // With the pointers cleared, the next advance or resetlookahead frees nothing and the caller
  // owns the text.
  yylval.name = nullptr;
  yylval.str.bytes = nullptr;
  return text;
}

static bool is_identifier(const char *text) {
  return match(IDENTIFIER) && std::strcmp(yytext, text) == 0;
}

// Stops on the NEWLINE and leaves it as the current token. The test for 0 ends the loop when the
// input stops without one.
static void skip_line() {
  while (!match(NEWLINE) && yylookahead != 0) advance();
}

void line_directive() {
  if (!match(CONSTANT)) {
    post_error(1016);
    resetlookahead();
    return;
  }
  // Done before advance, because the next token replaces yytext.
  set_next_line(yytext);
  advance();
  if (yylookahead == STRING_LITERAL) {
    // The preprocessor writes the name as a string literal's body: any byte may be in a name.
    std::string name = yylval.str.bytes;
    // The escapes are converted in place and the string is cut to the new length: a body of C:\\x,
    // five characters, becomes C:\x with four.
    name.resize(static_cast<size_t>(convert_escape_sequences(name.data(), name.c_str())));
    yyfilename = name;
    advance();
  }
  if (yylookahead == NEWLINE) {
    std::string path = platform_absolute_path(yyfilename);
    char *key = const_cast<char *>(path.c_str());
    // The hash keeps a file named by many #line directives down to one list entry. List and hash
    // each get their own copy, since path ends with this block.
    if (!hash_find(dependent_file_hash, &key)) {
      // The list's new element is zeroed: a copy that cannot be made leaves nothing to free.
      *static_cast<char **>(checked_list_append(dependent_file_list)) = checked_strdup(path.c_str());
      char *copy = checked_strdup(path.c_str());
      if (!hash_add(dependent_file_hash, &copy)) {
        std::free(copy);
        post_error(101);
      }
    }
  } else {
    post_error(1020, "#line");
  }
  resetlookahead();
}

static void free_save_list(save_name_t *item) {
  while (item) {
    save_name_t *next = item->next;
    std::free(item->name);
    std::free(item);
    item = next;
  }
}

// Frees the records only; byte, setting and value came from the configuration lookups and are not
// owned here.
static void free_assignments(config_assignment_t *item) {
  while (item) {
    config_assignment_t *next = item->next;
    std::free(item);
    item = next;
  }
}

// Releases what a pragma that does not reach the parser holds.
static void free_pragma(pragma_t *pragma) {
  std::free(pragma->file);
  if (pragma->kind == SECTION_PRAGMA) {
    std::free(pragma->section.name);
  } else if (pragma->kind == INTERRUPT_PRAGMA) {
    std::free(pragma->interrupt.function);
    std::free(pragma->interrupt.tmp_section);
    free_save_list(pragma->interrupt.save_list);
  } else {
    free_assignments(pragma->config.assignments);
  }
  std::memset(pragma, 0, sizeof *pragma);
}

static int section_pragma(pragma_t *pragma, char first) {
  pragma->kind = SECTION_PRAGMA;
  pragma->section.type = first == 'c'   ? CODE_SECTION
                         : first == 'i' ? IDATA_SECTION
                         : first == 'u' ? UDATA_SECTION
                                        : ROMDATA_SECTION;
  advance();
  if (yylookahead == NEWLINE) return 1;
  for (;;) {
    int *flag;
    if (yylookahead == KW_OVERLAY) flag = &pragma->section.overlay;
    else if (is_identifier("access")) flag = &pragma->section.access;
    else break;
    // A repeated flag is reported, but the reading goes on and the flag stays set.
    if (*flag) post_error(1014, yytext);
    *flag = 1;
    advance();
  }
  if (yylookahead != IDENTIFIER) {
    post_error(1013);
    return 0;
  }
  pragma->section.name = take_text();
  advance();
  if (yylookahead == '=') {
    advance();
    if (yylookahead != CONSTANT) return 0;
    // Base 0 lets the spelling choose the radix: 0x100 gives 256 and 100 gives 100. The absolute
    // flag is what marks an address as given, so address 0 can be told from none.
    pragma->section.address = static_cast<long>(std::strtoul(yytext, nullptr, 0));
    pragma->section.absolute = 1;
    advance();
  }
  if (yylookahead != NEWLINE) {
    post_error(1013);
    return 0;
  }
  return 1;
}

static bool is_protected(const char *name) {
  for (const char *p : protectedlocs)
    if (std::strcmp(p, name) == 0) return true;
  return false;
}

// Takes over the name. Items go in at the front, so save=a,b leaves the list as b, a.
static void add_save_name(pragma_t *pragma, int kind, char *name) {
  auto *item = checked_new<save_name_t>();
  item->kind = kind;
  item->name = name;
  item->next = pragma->interrupt.save_list;
  pragma->interrupt.save_list = item;
}

// After a refused item of section(...): the line ends the pragma with what was read, or is
// dropped.
static int after_save_error() {
  if (yylookahead == NEWLINE) return 1;
  post_error(1020, "interrupt");
  skip_line();
  return 0;
}

// Reads a function name, an optional temporary section and an optional save= list. What has been
// taken is stored in the record at once, so on a result of 0 free_pragma can release it.
static int interrupt_pragma(pragma_t *pragma, bool fast) {
  advance();
  if (yylookahead != IDENTIFIER) {
    post_error(1018);
    skip_line();
    return 0;
  }
  pragma->kind = INTERRUPT_PRAGMA;
  pragma->interrupt.fast = fast ? 1 : 0;
  pragma->interrupt.function = take_text();
  advance();
  // An identifier here is the temporary section unless it is "save", which starts the list
  // instead.
  if (yylookahead == IDENTIFIER && std::strcmp(yytext, "save") != 0) {
    pragma->interrupt.tmp_section = take_text();
    advance();
  }
  if (yylookahead == NEWLINE) return 1;
  if (!is_identifier("save")) {
    post_error(1020, "interrupt");
    skip_line();
    return 0;
  }
  advance();
  if (yylookahead != '=') {
    // A bare "save" at the end of the line is accepted and saves nothing.
    if (yylookahead == NEWLINE) return 1;
    post_error(1002, "=");
    skip_line();
    return 0;
  }
  for (;;) {
    // Passes the "=" on the first round and the "," on later ones.
    advance();
    if (yylookahead != IDENTIFIER) {
      post_error(1017);
      skip_line();
      return 1;
    }
    // Taken before any advance, which would free the text. From here each path either hands name
    // to add_save_name or frees it.
    char *name = take_text();
    bool section_word = std::strcmp(name, "section") == 0;
    if (section_word) advance();
    if (section_word && yylookahead == '(') {
      std::free(name);
      advance();
      if (yylookahead != STRING_LITERAL) {
        post_error(1002, "string constant");
        return after_save_error();
      }
      add_save_name(pragma, SAVE_SECTION, take_text());
      advance();
      if (yylookahead != ')') {
        post_error(1002, ")");
        return after_save_error();
      }
      advance();
    } else if (section_word) {
      // "section" without "(" names a variable; the token after it is at hand already.
      add_save_name(pragma, SAVE_VARIABLE, name);
    } else {
      if (is_protected(name)) {
        // A protected register is reported and left out, while the rest of the list is still read.
        post_error(1019, name);
        std::free(name);
      } else {
        add_save_name(pragma, SAVE_VARIABLE, name);
      }
      advance();
    }
    if (yylookahead == ',') continue;
    if (yylookahead == NEWLINE) return 1;
    post_error(1020, "interrupt");
    skip_line();
    return 0;
  }
}

static void varlocate_pragma() {
  advance();
  int bank = 0;
  std::string section;
  bool by_bank = yylookahead == CONSTANT;
  if (by_bank) {
    // Only the low byte counts as the bank: 0x102 gives bank 2.
    bank = static_cast<int>(yylval.cnst.value.word & 0xFF);
  } else if (yylookahead == STRING_LITERAL) {
    // Copied, since yytext changes with the next token while the section name is needed for every
    // variable in the list.
    section = yytext;
  } else {
    post_error(1013);
    return;
  }
  for (;;) {
    advance();
    if (yylookahead != IDENTIFIER) break;
    if (by_bank) opt_varlocate_bank(yytext, bank);
    else opt_varlocate_section(yytext, section.c_str());
    advance();
    if (yylookahead == NEWLINE) return;
    if (yylookahead != ',') break;
  }
  post_error(1013);
}

// Returns a new record that the caller must link or free, or NULL for an unknown name, in which
// case nothing was allocated.
config_assignment_t *s_locate_setting(const char *name) {
  config_byte_t *byte = nullptr;
  const config_setting_t *setting = pragma_config_find_setting(name, &byte);
  if (!setting) return nullptr;
  auto *assignment = checked_new<config_assignment_t>();
  assignment->byte = byte;
  assignment->setting = setting;
  return assignment;
}

// Needs the setting already found by s_locate_setting, because values are looked up within it.
// Returns 1 if the value exists, 0 if not.
int s_locate_value(config_assignment_t *assignment, const char *name) {
  assignment->value = pragma_config_find_value(assignment->setting, name);
  return assignment->value != nullptr;
}

// Reads "setting = value" pairs parted by commas. Both sides are looked up by their spelling in
// yytext, not by token kind, so a word the scanner treats as a keyword can serve as well.
int s_parse_pragma_config(pragma_t *pragma) {
  for (;;) {
    advance();
    config_assignment_t *assignment = s_locate_setting(yytext);
    if (!assignment) {
      post_error(1224, yytext);
      break;
    }
    advance();
    if (yylookahead != '=') {
      post_error(1002, "=");
      std::free(assignment);
      break;
    }
    advance();
    if (!s_locate_value(assignment, yytext)) {
      post_error(1225, yytext, assignment->setting->name);
      std::free(assignment);
      break;
    }
    // Linked only once setting and value are both known. The list runs in reverse order of the
    // source, and one bad pair later in the line drops it as a whole.
    assignment->next = pragma->config.assignments;
    pragma->config.assignments = assignment;
    advance();
    if (yylookahead == NEWLINE) return 1;
    if (yylookahead != ',') {
      post_error(1002, ",");
      break;
    }
  }
  skip_line();
  return 0;
}

static int read_pragma(pragma_t *pragma) {
  if (!match(IDENTIFIER)) {
    skip_line();
    return 0;
  }
  // Copied because the readers and skip_line move yytext on to other tokens.
  std::string name = yytext;
  if (name == "list" || name == "nolist") {
    skip_line();
    return 0;
  }
  if (name == "code" || name == "idata" || name == "udata" || name == "romdata")
    return section_pragma(pragma, name[0]);
  if (name == "interrupt" || name == "interruptlow")
    return interrupt_pragma(pragma, name == "interrupt");
  if (name == "varlocate") {
    varlocate_pragma();
    return 0;
  }
  if (name == "config") {
    // Checked before any setting is looked up; the rest of the line is skipped.
    if (generic_processor_flag) {
      post_error(1227);
      skip_line();
      return 0;
    }
    pragma->kind = CONFIG_PRAGMA;
    return s_parse_pragma_config(pragma);
  }
  post_error(2002, name.c_str());
  skip_line();
  return 0;
}

int pragma_directive(pragma_t *pragma) {
  std::memset(pragma, 0, sizeof *pragma);
  lineno_t where = getLineno(yylineno, yyfilename.c_str());
  pragma->line = where.line;
  pragma->file = where.file;
  int result = read_pragma(pragma);
  // Comes before the result is acted on, so that the last token's text is released on success and
  // failure alike.
  resetlookahead();
  if (!result) free_pragma(pragma);
  return result;
}
