#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "scan_util.h"
#include "support/platform.h"
#include "support/state.h"
#include "target/pragma_config.h"

namespace {

using PragmaTest = ScannerTest;

struct pragma_case {
  const char *source;
  const char *tokens;    // what reaches the parser
  const char *messages;  // "" or the diagnostics, "$" standing for "/src/t.c:"
};

// Replaces every "$" with the file prefix, so the digit after it becomes the line number:
// "$1:Error" turns into "/src/t.c:1:Error".
std::string expand(const char *text) {
  std::string s;
  for (; *text; ++text) s += *text == '$' ? std::string("/src/t.c:") : std::string(1, *text);
  return s;
}

void run_cases(const std::vector<pragma_case> &cases) {
  for (const pragma_case &c : cases) {
    SCOPED_TRACE(c.source);
    cerror_reset();
    // Lines count from 0, so a fault on the first line is expected as "$0". Setting number and
    // name for each case also undoes a #line directive in the case before.
    yylineno = 0;
    yyfilename = "/src/t.c";
    scan_result r = scan_text(c.source);
    EXPECT_EQ(joined(r), c.tokens);
    EXPECT_EQ(r.messages, expand(c.messages));
  }
}

TEST_F(PragmaTest, IgnoredAndUnknownPragmas) {
  run_cases({
      {"#pragma\nx", "x", ""},
      {"#pragma 5 x\ny", "y", ""},
      {"#pragma list\n#pragma nolist a b\n", "", ""},
      {"#pragma foo bar\ny", "y", "$0:Warning [2002] unknown pragma 'foo'\n"},
      {"#pragma udata\nint x;", "{section 3 -} int x ;", ""},
      {"x #pragma udata\n", "x pragma udata", ""},
  });
}

// A section prints as its kind (1 code, 2 idata, 3 udata, 4 romdata), its name or "-", its
// attributes and its address in decimal, so octal 0200 shows as 128. Overlay prints before access
// whatever the source order. A repeated attribute is reported, yet the section still comes
// through.
TEST_F(PragmaTest, SectionPragmas) {
  run_cases({
      {"#pragma udata\n", "{section 3 -}", ""},
      {"#pragma code c=0x200\n", "{section 1 c @512}", ""},
      {"#pragma code c = 0200\n", "{section 1 c @128}", ""},
      {"#pragma romdata access overlay r\n", "{section 4 r overlay access}", ""},
      {"#pragma udata overlay overlay s\n", "{section 3 s overlay}",
       "$0:Error [1014] redundant attribute specifier declaring section 'overlay'\n"},
      {"#pragma idata access access i\n", "{section 2 i access}",
       "$0:Error [1014] redundant attribute specifier declaring section 'access'\n"},
      // Attributes without a name; the newline that showed it is already read.
      {"#pragma udata access\n", "", "$1:Error [1013] error in pragma directive\n"},
      // An error that does not skip: the rest of the line is program text.
      {"#pragma udata access 5 y\n", "y", "$0:Error [1013] error in pragma directive\n"},
      {"#pragma code c d e\n", "e", "$0:Error [1013] error in pragma directive\n"},
      {"#pragma code c=x y\n", "y", ""},
  });
}

// The number is 1 for interrupt and 0 for interruptlow, and the save list prints newest item
// first. Without a parenthesis after it, section is an ordinary symbol. WREG is reported and left
// out while x after it is kept, but stray input behind the list drops the whole token.
TEST_F(PragmaTest, InterruptPragmas) {
  run_cases({
      {"#pragma interrupt isr\n", "{interrupt isr - 1}", ""},
      {"#pragma interruptlow isr tmp\n", "{interrupt isr tmp 0}", ""},
      {"#pragma interrupt isr save\n", "{interrupt isr - 1}", ""},
      {"#pragma interrupt isr save=WREG, x\n", "{interrupt isr - 1 v:x}",
       "$0:Error [1019] 'WREG' is a compiler managed resource - it should not appear in a save= "
       "list\n"},
      {"#pragma interrupt isr save=section(\".s\"), y\n", "{interrupt isr - 1 v:y s:.s}", ""},
      {"#pragma interrupt isr t save=section, y\n", "{interrupt isr t 1 v:y v:section}", ""},
      {"#pragma interrupt 5 x\n", "", "$0:Error [1018] function name expected in 'interrupt' pragma\n"},
      {"#pragma interrupt isr a b\n", "", "$0:Error [1020] unexpected input following 'interrupt'\n"},
      {"#pragma interrupt isr save=x y\n", "", "$0:Error [1020] unexpected input following 'interrupt'\n"},
      {"#pragma interrupt isr save x\n", "", "$0:Error [1002] syntax error, '=' expected\n"},
      // A bad item keeps the items before it.
      {"#pragma interrupt isr save=x,5 z\n", "{interrupt isr - 1 v:x}",
       "$0:Error [1017] symbol name expected in 'interrupt' pragma\n"},
      {"#pragma interrupt isr save=x, section(\"s\"\n", "{interrupt isr - 1 s:s v:x}",
       "$1:Error [1002] syntax error, ')' expected\n"},
      {"#pragma interrupt isr save=section(x)\n", "",
       "$0:Error [1002] syntax error, 'string constant' expected\n"
       "$0:Error [1020] unexpected input following 'interrupt'\n"},
  });
}

// The token carries the line its directive stands on, not the one reached after its closing
// newline.
TEST_F(PragmaTest, PragmaCarriesItsPosition) {
  scan_result r = scan_text("\n\n#pragma interrupt isr\n");
  ASSERT_EQ(r.tokens.size(), 1u);
  EXPECT_EQ(r.tokens[0].token, PRAGMA);
  EXPECT_EQ(r.tokens[0].line, 2);
  EXPECT_EQ(r.tokens[0].file, "/src/t.c");
}

std::string varlocate_items() {
  std::string s;
  for (varlocate_item_t *i = s_var_locate_list; i; i = i->next) {
    s += s.empty() ? "" : " ";
    s += std::string(i->name) + "@" +
         (i->kind == VARLOCATE_BANK ? std::to_string(i->data.bank) : std::string(i->data.sname));
  }
  return s;
}

// New entries go to the head of the list, so "a, b" reads back as b first. 0x102 is recorded as
// bank 2, and a section name keeps its quotes. Names taken before a fault stay recorded.
TEST_F(PragmaTest, VarlocateRecordsEachNameAtOnce) {
  const struct {
    const char *source, *items, *messages;
  } cases[] = {
      {"#pragma varlocate 0x102 a, b\n", "b@2 a@2", ""},
      {"#pragma varlocate \"sec\" c\n", "c@\"sec\"", ""},
      {"#pragma varlocate x\n", "", "$0:Error [1013] error in pragma directive\n"},
      {"#pragma varlocate 1 a b\n", "a@1", "$0:Error [1013] error in pragma directive\n"},
      {"#pragma varlocate 1 a,\n", "a@1", "$1:Error [1013] error in pragma directive\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.source);
    cerror_reset();
    // The list outlives a scan; without this, names from one case would show up in the next.
    opt_varlocate_reset();
    yylineno = 0;
    scan_result r = scan_text(c.source);
    EXPECT_TRUE(r.tokens.empty());
    EXPECT_EQ(varlocate_items(), c.items);
    EXPECT_EQ(r.messages, expand(c.messages));
  }
}

// saved_processor is read during construction, before SetUp overwrites processor, so TearDown can
// put the old value back. The table pointer and its count are cleared together to stay in
// agreement.
class ConfigPragmaTest : public ScannerTest {
 protected:
  int saved_processor = processor;
  void SetUp() override {
    ScannerTest::SetUp();
    processor = 233;  // its table has WDT (OFF, ON) and WDTPS (1, 2, 4, ...)
    generic_processor_flag = 0;
    pragma_config_initialize();
  }
  void TearDown() override {
    processor = saved_processor;
    generic_processor_flag = 1;
    config_bytes = nullptr;
    number_of_config_bytes = 0;
    ScannerTest::TearDown();
  }
};

// Settings print newest first. One fault drops the whole directive: WDT=ON is valid, but with
// WDT=MAYBE behind it no token appears. Names are case-sensitive.
TEST_F(ConfigPragmaTest, SettingsOfTheSelectedDevice) {
  run_cases({
      {"#pragma config WDT=ON, WDT=OFF\n", "{config WDT=OFF WDT=ON}", ""},
      {"#pragma config WDTPS = 4\n", "{config WDTPS=4}", ""},
      {"#pragma config wdt=OFF\n", "", "$0:Error [1224] configuration setting 'wdt' not recognized\n"},
      {"#pragma config WDT=ON, WDT=MAYBE\n", "",
       "$0:Error [1225] configuration value 'MAYBE' not recognized for configuration setting "
       "'WDT'\n"},
      {"#pragma config WDT ON\n", "", "$0:Error [1002] syntax error, '=' expected\n"},
      {"#pragma config WDT=ON WDTPS=1\n", "", "$0:Error [1002] syntax error, ',' expected\n"},
  });
}

TEST_F(ConfigPragmaTest, NoTableOrGenericDevice) {
  config_bytes = nullptr;
  number_of_config_bytes = 0;
  run_cases({{"#pragma config WDT=ON\n", "",
              "$0:Error [1224] configuration setting 'WDT' not recognized\n"}});
  // The table is still empty here, yet the message is 1227 and not 1224: the generic device is
  // refused before any setting is looked up.
  generic_processor_flag = 1;
  run_cases({{"#pragma config WDT=ON\nx", "x",
              "$0:Error [1227] cannot specify #pragma config directive when compiling for generic "
              "device\n"}});
}

std::vector<std::string> dependent_files() {
  std::vector<std::string> files;
  for (void *e = list_first(dependent_file_list); e; e = list_next(e))
    files.push_back(*static_cast<char **>(e));
  return files;
}

// A file is listed at its first mention only, and a marker without a name adds nothing. yylineno
// ends at 4 because #line numbers the line after it, here the one with z.
TEST_F(PragmaTest, LineMarkersSetLineAndFileAndRecordEachFileOnce) {
  scan_result r = scan_text("#line 3 \"/inc/a.h\"\nx\n#line 10\ny\n#line 20 \"/inc/a.h\"\n"
                            "#line 1 \"b.h\"\n#line 4 \"/src/t.c\"\nz");
  EXPECT_EQ(joined(r), "x y z");
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(yylineno, 4);
  EXPECT_EQ(yyfilename, "/src/t.c");
  EXPECT_EQ(dependent_files(),
            (std::vector<std::string>{"/inc/a.h", platform_absolute_path("b.h"), "/src/t.c"}));
}

TEST_F(PragmaTest, LineMarkerNameIsAStringLiteral) {
  // The name is written as a string literal's body, so any byte may be in it; no length limit
  // applies.
  std::string longname = "/" + std::string(400, 'd') + "/f.c";
  // Two levels of escapes apply: the scanner reads C:\\new\\t.c and must make C:\new\t.c of it,
  // with no newline or tab inside.
  scan_result r = scan_text("#line 1 \"C:\\\\new\\\\t.c\"\n#line 3 \"a\\\"\\012b.c\"\n#line 2 \"" + longname +
                            "\"\n");
  EXPECT_EQ(yyfilename, longname);
  EXPECT_EQ(dependent_files(), (std::vector<std::string>{platform_absolute_path("C:\\new\\t.c"),
                                                         platform_absolute_path("a\"\nb.c"), longname}));
}

TEST_F(PragmaTest, MalformedLineMarkers) {
  run_cases({
      {"#line x y\n", "y", "$0:Error [1016] integer constant expected for #line directive\n"},
      {"#line 5 \"/src/t.c\" junk\nz", "z", "$4:Error [1020] unexpected input following '#line'\n"},
  });
}

}  // namespace
