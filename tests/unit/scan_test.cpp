/*
 * Feeds short source texts to the scanner and compares the tokens, values, positions and messages
 * that come back. Most tests go through scan_text, which resets the scanner, reads to the end of
 * the text and copies each token into a scan_result, so results from successive calls can be held
 * side by side. Typedef scopes outlive those calls, so a test that opens a scope has to close it
 * again. The long-token test calls yylex directly on a file and therefore frees the string value
 * itself, and the strstrip test needs no scanner state.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "frontend/pcodehl.h"
#include "scan_util.h"
#include "support/mode.h"

namespace {

using ScanTest = ScannerTest;

// word is unsigned, so a decimal above the signed range is compared by its bit pattern: 2147483648
// is expected as 0x80000000 although its code is CONST_S32.
struct integer_case {
  const char *text;
  int code;
  uint32_t word;
};

// Plain decimals take the narrowest signed class that holds them (127 is S8, 128 is S16), while
// hex, octal and binary may also take an unsigned one (0x80 is U8). U selects the narrowest
// unsigned class and L forces 32 bits. Octal stops at a bad digit, so 08 is 0, and 99999999999
// saturates to 0xFFFFFFFF instead of wrapping.
TEST_F(ScanTest, IntegerConstantsAreTypedByValueAndBase) {
  const integer_case cases[] = {
      {"0", CONST_S8, 0},           {"08", CONST_S8, 0},
      {"0b101", CONST_S8, 5},       {"0B11111111", CONST_U8, 0xFF},
      {"127", CONST_S8, 127},       {"128", CONST_S16, 128},
      {"0x80", CONST_U8, 0x80},     {"0200", CONST_U8, 0x80},
      {"0xFFFF", CONST_U16, 0xFFFF}, {"65535", CONST_S24, 65535},
      {"0x800000", CONST_U24, 0x800000}, {"8388608", CONST_S32, 8388608},
      {"0x7FFFFFFF", CONST_S32, 0x7FFFFFFF}, {"0x80000000", CONST_U32, 0x80000000},
      {"2147483648", CONST_S32, 0x80000000}, {"99999999999", CONST_S32, 0xFFFFFFFF},
      {"1L", CONST_S32, 1},         {"1lu", CONST_U32, 1},
      {"200U", CONST_U8, 200},      {"12uu", CONST_U8, 12},
      {"70000u", CONST_U24, 70000}, {"0x10000UL", CONST_U32, 0x10000},
  };
  for (const integer_case &c : cases) {
    SCOPED_TRACE(c.text);
    scan_result r = scan_text(c.text);
    // This has to be fatal, because the lines below index tokens[0].
    ASSERT_EQ(r.tokens.size(), 1u);
    EXPECT_EQ(r.tokens[0].token, CONSTANT);
    EXPECT_EQ(r.tokens[0].cnst.code, c.code);
    EXPECT_EQ(r.tokens[0].cnst.value.word, c.word);
  }
}

// Only one suffix letter belongs to the constant, so 1.5ff splits into 1.5f and an identifier f.
TEST_F(ScanTest, FloatingConstantsIgnoreTheirSuffix) {
  scan_result r = scan_text("1.5ff .25 2. 1e3 3.5e-1L");
  ASSERT_EQ(joined(r), "1.5f f .25 2. 1e3 3.5e-1L");
  const float values[] = {1.5f, 0.25f, 2.0f, 1000.0f, 0.35f};
  // Token 1 is the stray f and has no entry in values, so tokens after it are matched one place
  // lower: token 5 is compared with values[4].
  for (int i : {0, 2, 3, 4, 5}) {
    EXPECT_EQ(r.tokens[i].token, FLOAT_CONSTANT);
    EXPECT_EQ(r.tokens[i].cnst.code, CONST_FLOAT);
    EXPECT_EQ(get_float_constant_value(r.tokens[i].cnst), values[i == 0 ? 0 : i - 1]);
  }
  EXPECT_EQ(r.tokens[1].token, IDENTIFIER);
}

// Numeric escapes keep only the low byte, so \x141 gives 0x41. A backslash before 8, which is no
// octal digit, gives 0 without a message.
TEST_F(ScanTest, CharacterConstantsTakeTheFirstCharacterOrOneEscape) {
  const struct {
    const char *text;
    uint32_t value;
  } cases[] = {
      {"'a'", 'a'},     {"'ab'", 'a'},        {"L'z'", 'z'},     {"'\\101'", 65},
      {"'\\8'", 0},     {"'\\0x'", 0},        {"'\\n'", 10},     {"'\\v'", 11},
      {"'\\x41'", 0x41}, {"'\\x141'", 0x41},  {"'\\''", '\''},   {"'\\?'", '?'},
      {"'\\\\'", '\\'}, {"'\n'", '\n'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    scan_result r = scan_text(c.text);
    ASSERT_EQ(r.tokens.size(), 1u);
    EXPECT_EQ(r.tokens[0].token, CONSTANT);
    EXPECT_EQ(r.tokens[0].cnst.code, CONST_U8);
    EXPECT_EQ(r.tokens[0].cnst.value.word, c.value);
    EXPECT_EQ(r.messages, "");
  }
}

TEST_F(ScanTest, UnknownCharacterEscapeIsZeroWithMessage) {
  // Character constants know only the C escapes, and case matters: \e and \N are unknown.
  for (const char *text : {"'\\q'", "'\\e'", "'\\N'"}) {
    cerror_reset();
    scan_result r = scan_text(text);
    ASSERT_EQ(r.tokens.size(), 1u);
    EXPECT_EQ(r.tokens[0].cnst.value.word, 0u);
    // Drops the two quotes: the four characters of '\q' leave the two-character body \q, which the
    // message repeats.
    std::string body(text + 1, std::strlen(text) - 2);
    EXPECT_EQ(r.messages, "/src/t.c:0:Error [1103] unknown escape sequence '" + body + "'\n");
  }
}

// Strings accept more than character constants do: \e, \N and control escapes such as \^A work,
// and an unknown escape silently yields the character itself. A hex escape takes up to three
// digits and keeps the low byte, so \x4142 is 0x414 cut to 0x14, followed by a plain 2.
TEST_F(ScanTest, StringEscapes) {
  const struct {
    const char *text;
    // A std::string, not a char pointer, because some expected values contain NUL bytes. Those
    // with text after the NUL need an explicit length.
    std::string bytes;
  } cases[] = {
      {R"("\E\e\N\t")", "\x1b\x1b\n\t"},
      {R"("\x4142")", "\x14" "2"},
      {R"("\x")", std::string(1, '\0')},
      {R"("\^A\^[\^a")", "\x01\x1b\x01"},
      {R"("\101\0\7777")", std::string("A\0\xff" "7", 4)},
      {R"("\q\"\\\8")", "q\"\\8"},
      {"\"two\nlines\"", "two\nlines"},
      {R"("")", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    scan_result r = scan_text(c.text);
    ASSERT_EQ(r.tokens.size(), 1u);
    EXPECT_EQ(r.tokens[0].token, STRING_LITERAL);
    EXPECT_EQ(r.tokens[0].value, c.bytes);
    EXPECT_EQ(r.messages, "");
  }
}

TEST_F(ScanTest, LineAndFileNamesAreExpanded) {
  // Lines count from 0, so seven newlines put __LINE__ at 7. The newline after __FILE__ and the
  // one inside the string bring the last token to 9.
  scan_result r = scan_text("\n\n\n\n\n\n\n__LINE__ __FILE__\n\"\n\"__LINE__");
  ASSERT_EQ(r.tokens.size(), 4u);
  EXPECT_EQ(r.tokens[0].token, CONSTANT);
  EXPECT_EQ(r.tokens[0].cnst.code, CONST_S8);
  EXPECT_EQ(r.tokens[0].cnst.value.word, 7u);
  EXPECT_EQ(r.tokens[1].token, STRING_LITERAL);
  EXPECT_EQ(r.tokens[1].value, "/src/t.c");
  EXPECT_EQ(r.tokens[3].cnst.value.word, 9u);  // the newline inside the string counts
}

// Walks the scanner's keyword array and this table in step, so both the order and the literal
// token numbers are pinned; a renumbered token fails here.
TEST_F(ScanTest, KeywordsAreExactAndCaseSensitive) {
  const struct {
    const char *text;
    int token;
  } table[] = {
      {"auto", 287},     {"break", 313},  {"case", 304},     {"char", 289},   {"const", 297},
      {"continue", 312}, {"default", 305}, {"do", 309},      {"double", 296}, {"else", 315},
      {"enum", 302},     {"extern", 285}, {"far", 807},      {"float", 295},  {"for", 310},
      {"goto", 311},     {"if", 306},     {"int", 291},      {"long", 292},   {"near", 806},
      {"overlay", 316},  {"ram", 808},    {"register", 288}, {"return", 314}, {"rom", 809},
      {"short", 290},    {"signed", 293}, {"sizeof", 261},   {"static", 286}, {"struct", 300},
      {"switch", 307},   {"typedef", 284}, {"union", 301},   {"unsigned", 294}, {"void", 299},
      {"volatile", 298}, {"while", 308},
  };
  int n = 0;
  for (const keyword_t *k = keywords; k->text; ++k, ++n) {
    // Stops before table is read past its end if the keyword array grows. The count after the loop
    // catches an array that shrank.
    ASSERT_LT(n, 37);
    EXPECT_STREQ(k->text, table[n].text);
    scan_result r = scan_text(table[n].text);
    ASSERT_EQ(r.tokens.size(), 1u);
    EXPECT_EQ(r.tokens[0].token, table[n].token) << table[n].text;
    EXPECT_EQ(r.tokens[0].value, table[n].text);
  }
  EXPECT_EQ(n, 37);
  // L is an identifier of its own before a string, which makes five tokens, whereas L'z' is
  // scanned as one character constant.
  scan_result r = scan_text("Int integer _asmx L\"s\"");
  ASSERT_EQ(r.tokens.size(), 5u);
  for (int i : {0, 1, 2, 3}) EXPECT_EQ(r.tokens[i].token, IDENTIFIER);
  EXPECT_EQ(r.tokens[4].token, STRING_LITERAL);
}

TEST_F(ScanTest, OperatorsAndSkippedCharacters) {
  const char *text = ">>= <<= += -= *= /= %= &= ^= |= >> << ++ -- -> && || <= >= == != ... :: "
                     "; { } , : = ( ) [ ] . & ! ~ - + * / % < > ^ | ? $ @ ` \\ \r # \f";
  const int expected[] = {279, 278, 276, 277, 273, 274, 275, 280, 281, 282, 266, 265,
                          263, 264, 262, 271, 272, 267, 268, 269, 270, 303, 701};
  scan_result r = scan_text(text);
  // 23 multi-character operators and 25 single characters. The six characters after $ yield
  // neither a token nor a message.
  ASSERT_EQ(r.tokens.size(), 23u + 25u);
  for (size_t i = 0; i < 23; ++i) EXPECT_EQ(r.tokens[i].token, expected[i]) << r.tokens[i].text;
  const char singles[] = ";{},:=()[].&!~-+*/%<>^|?$";
  // A single-character operator's token is its own character code. The loop ends at 25 to leave
  // out the array's terminating NUL.
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(r.tokens[23 + i].token, singles[i]);
  EXPECT_EQ(r.messages, "");
}

// Position is read from the globals once the text is used up. Columns start at 0: two blanks and
// cd end at 4, and a leading tab counts 4, so x ends at 5.
TEST_F(ScanTest, LinesAndColumnsAdvanceOverEveryLexeme) {
  scan_text("a\tb\n  cd");
  EXPECT_EQ(yylineno, 1);
  EXPECT_EQ(yycolumn, 4);
  scan_text("\tx");
  EXPECT_EQ(yycolumn, 5);
}

// Opens a typedef scope declaring name as a char type.
void enter_scope_with_typedef(const char *name) {
  typehl_t *type = new_typehl();
  typehl_append(type, new_typenodehl(D_TYPEDEF));
  typehl_append(type, new_typenodehl(D_CHAR));
  // The scope has to be open first so that the declaration lands in it. The caller owes one
  // exit_typedef_scope.
  enter_typedef_scope();
  s_declare_typedef(name, type);
  typehl_free(type);
}

TEST_F(ScanTest, TypedefNamesFollowTheVisibleScopes) {
  enter_scope_with_typedef("T");

  scan_result r = scan_text("T U");
  EXPECT_EQ(r.tokens[0].token, TYPE_NAME);
  EXPECT_EQ(r.tokens[0].value, "T");
  EXPECT_EQ(r.tokens[1].token, IDENTIFIER);

  enter_typedef_scope();
  override_typedef("T");  // a declarator of that name hides it in the inner scope
  EXPECT_EQ(scan_text("T").tokens[0].token, IDENTIFIER);
  exit_typedef_scope();
  EXPECT_EQ(scan_text("T").tokens[0].token, TYPE_NAME);
  // Closes the scope that enter_scope_with_typedef opened, so that T does not stay visible to
  // later tests.
  exit_typedef_scope();
}

// Words with rules of their own stay those words before a ':' outside _asm, and are labels inside.
TEST_F(ScanTest, WordBeforeAColonIsALabelOnlyInsideAsm) {
  scan_result r = scan_text("__LINE__: _asm: _endasm: nop _endasm x:");
  // ASM_LABEL takes its colon with it, so no ':' follows it, while the colons outside the block
  // are tokens of their own.
  const int expected[] = {CONSTANT, ':', ASM_BEGIN, ':', ASM_LABEL, MNEMONIC, ASM_END, IDENTIFIER, ':'};
  ASSERT_EQ(r.tokens.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.tokens[i].token, expected[i]) << i;
  EXPECT_EQ(r.tokens[4].value, "_endasm");
}

TEST_F(ScanTest, InlineAssemblyHasLabelsAndMnemonics) {
  scan_result r = scan_text("movlw x: _asm\n lab: MOVLW 5\nx : nop _endasm movlw y:");
  // A blank before the colon prevents a label: "x :" inside the block gives IDENTIFIER and ':'.
  // Mnemonics are recognized only between _asm and _endasm, so both movlw outside are identifiers.
  const int expected[] = {IDENTIFIER, IDENTIFIER, ':', ASM_BEGIN, ASM_LABEL, MNEMONIC, CONSTANT,
                          IDENTIFIER, ':', MNEMONIC, ASM_END, IDENTIFIER, IDENTIFIER, ':'};
  ASSERT_EQ(r.tokens.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.tokens[i].token, expected[i]) << i;
  EXPECT_EQ(r.tokens[4].value, "lab");
  EXPECT_EQ(r.tokens[5].value, "MOVLW");
  EXPECT_EQ(r.tokens[5].line, 1);
  EXPECT_EQ(r.tokens[5].file, "/src/t.c");
  EXPECT_EQ(r.tokens[9].line, 2);
}

TEST_F(ScanTest, ExtendedMnemonicsOnlyInTheExtendedProgram) {
  scan_result r = scan_text("_asm addfsr int _endasm");
  ASSERT_EQ(r.tokens.size(), 4u);
  EXPECT_EQ(r.tokens[1].token, vrc_extended_mode ? MNEMONIC : IDENTIFIER);
  EXPECT_EQ(r.tokens[2].token, 291);  // a keyword that is no mnemonic stays a keyword
}

// Each of the eight extended-only words, in either case; a typedef of that name is a type name
// in the non-extended program.
TEST_F(ScanTest, EveryExtendedOnlyWordFollowsTheProgram) {
  const char *const words[] = {"ADDFSR", "addulnk", "CALLW", "movsf", "MOVSS", "pushl", "SUBFSR", "subulnk"};
  for (const char *w : words) {
    scan_result r = scan_text(std::string("_asm ") + w + " _endasm");
    ASSERT_EQ(r.tokens.size(), 3u) << w;
    EXPECT_EQ(r.tokens[1].token, vrc_extended_mode ? MNEMONIC : IDENTIFIER) << w;
    EXPECT_EQ(r.tokens[1].value, w);
  }
  enter_scope_with_typedef("PUSHL");
  // In the extended program the mnemonic wins over a visible typedef of the same name.
  EXPECT_EQ(scan_text("_asm PUSHL _endasm").tokens[1].token, vrc_extended_mode ? MNEMONIC : TYPE_NAME);
  exit_typedef_scope();
}

// The first line lacks the word line and the second marker is not at line start, so both are
// scanned as ordinary text with # skipped. File name and line count stay untouched apart from the
// two newlines.
TEST_F(ScanTest, OnlyHashLineAtLineStartIsAMarker) {
  scan_result r = scan_text("# 5 \"x.c\"\nx #line 7\n");
  EXPECT_EQ(joined(r), "5 \"x.c\" x line 7");
  EXPECT_EQ(yyfilename, "/src/t.c");
  EXPECT_EQ(yylineno, 2);
}

// flex's buffer starts at 16 KB and grows for a longer token read from a file.
TEST_F(ScanTest, TokenLongerThanTheBufferIsOneToken) {
  // A writable array, since mkstemp replaces the X characters in place.
  char name[] = "/tmp/vrc-scan-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  FILE *f = fdopen(fd, "w");
  std::fputs(("\"" + std::string(20000, 'a') + "\" " + std::string(20000, '7') + "U").c_str(), f);
  std::fclose(f);
  yyin = std::fopen(name, "r");
  ASSERT_EQ(yylex(), STRING_LITERAL);
  EXPECT_EQ(yylval.str.len, 20000);
  EXPECT_EQ(std::string(yylval.str.bytes, 20000), std::string(20000, 'a'));
  std::free(yylval.str.bytes);
  EXPECT_EQ(yylex(), CONSTANT);
  // 20000 digits and the U suffix.
  EXPECT_EQ(yyleng, 20001);
  EXPECT_EQ(yylex(), 0);
  std::fclose(yyin);
  // Leaves TearDown no pointer to the closed file.
  yyin = nullptr;
  std::remove(name);
}

TEST(StrStrip, TrimsBothEndsInPlace) {
  const struct {
    const char *in, *out;
  } cases[] = {{"  p18f \t\n", "p18f"}, {"abc", "abc"}, {" \t ", ""}, {"", ""}, {"a b ", "a b"}};
  for (const auto &c : cases) {
    std::string buffer = c.in;
    char *text = &buffer[0];
    // The same pointer must come back, so leading blanks are removed by moving the text down, not
    // by returning a later address.
    EXPECT_EQ(strstrip(text), text);
    EXPECT_STREQ(text, c.out);
  }
}

}  // namespace
