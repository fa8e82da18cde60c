/*
 * Checks the compiler's diagnostics: what goes to standard output, what goes to the error file,
 * what is counted, and when an exception unwinds the compile. The code under test keeps its state
 * in globals such as error_level, yyfilename and yylineno, so the fixture sets them before a test
 * and resets the counts and the level after it. A typical case opens the error file with
 * error_init, captures standard output around the posts, then calls error_uninit and reads the
 * file back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/cerror.h"
#include "support/state.h"

namespace {

// A missing file and an empty one both give an empty string, so a test that cares whether the file
// exists asks efile_exists instead.
std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Diagnostics : public ::testing::Test {
 protected:
  std::string efile;
  void SetUp() override {
    cerror_reset();
    error_level = 2;
    yyfilename = "/src/prog.c";
    yylineno = 12;
    char tmpl[] = "/tmp/vrc-cerror-XXXXXX";
    // mkstemp fills in the X's of the array in place and creates the file; only the name is
    // needed, so the descriptor is closed at once.
    int fd = mkstemp(tmpl);
    close(fd);
    efile = tmpl;
  }
  void TearDown() override {
    cerror_reset();
    error_level = 2;
    // The result is ignored, because error_uninit may already have removed the file.
    std::remove(efile.c_str());
  }
  bool efile_exists() { return access(efile.c_str(), F_OK) == 0; }
};

TEST_F(Diagnostics, ConsoleAndErrorFileLines) {
  ASSERT_EQ(error_init(efile.c_str()), 0);
  testing::internal::CaptureStdout();
  post_error(1105, "count");
  post_error(2058);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "/src/prog.c:12:Error [1105] symbol 'count' has not been defined\n"
            "/src/prog.c:12:Warning [2058] call of function without prototype\n");
  error_uninit();
  EXPECT_EQ(slurp(efile),
            "Error[1105] /src/prog.c 12 : symbol 'count' has not been defined\n"
            "Warning[2058] /src/prog.c 12 : call of function without prototype\n");
  EXPECT_EQ(get_error_count(), 1);
  EXPECT_EQ(get_warning_count(), 1);
}

TEST_F(Diagnostics, LevelDecidesWhatIsShownNotWhatIsCounted) {
  // The thousands of a number give its level, and a line is shown when that is not above
  // error_level: at 2, warning 2052 appears and 3000 does not. The counts stay 2, 1 and 1 at each
  // level.
  struct { int level; const char *shown; } cases[] = {
      {1, "[1101][1102]"}, {2, "[1101][1102][2052]"}, {3, "[1101][1102][2052][3000]"}};
  for (const auto &c : cases) {
    cerror_reset();
    error_level = c.level;
    testing::internal::CaptureStdout();
    post_error(1101);
    post_error(1102);
    post_error(2052);
    post_error(3000);
    std::string out = testing::internal::GetCapturedStdout(), shown;
    for (size_t p = out.find('['); p != std::string::npos; p = out.find('[', p + 1))
      shown += out.substr(p, 6);
    EXPECT_EQ(shown, c.shown) << "level " << c.level;
    EXPECT_EQ(get_error_count(), 2);
    EXPECT_EQ(get_warning_count(), 1);
    EXPECT_EQ(get_message_count(), 1);
  }
}

TEST_F(Diagnostics, SuppressedMessagesAreNeitherShownNorCounted) {
  suppress_message(2058);
  EXPECT_EQ(is_message_suppressed(2058), 1);
  EXPECT_EQ(is_message_suppressed(2059), 0);
  testing::internal::CaptureStdout();
  post_error(2058);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(get_warning_count(), 0);
}

TEST_F(Diagnostics, FatalUnwindsAtOnce) {
  testing::internal::CaptureStdout();
  EXPECT_THROW(post_error(100, "broken"), compile_abort);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "/src/prog.c:12:Fatal [100] -internal- broken\n");
  EXPECT_EQ(get_error_count(), 1);
}

TEST_F(Diagnostics, TwentyFifthErrorUnwindsAfterItIsShown) {
  testing::internal::CaptureStdout();
  // maxerror - 1 errors pass and the next one throws. The 25 lines counted below tie the limit to
  // 25 and show that the last error is printed before the unwinding.
  for (int i = 1; i < maxerror; ++i) EXPECT_NO_THROW(post_error(1101));
  EXPECT_THROW(post_error(1101), compile_abort);
  std::string out = testing::internal::GetCapturedStdout();
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 25u);
  // Past the limit even an unshown warning unwinds.
  error_level = 1;
  EXPECT_THROW(post_error(2052), compile_abort);
}

TEST_F(Diagnostics, ErrorFileKeptOnlyForWhatWasWorthShowing) {
  struct { int level; int number; bool kept; } cases[] = {
      {2, 1101, true},  {1, 2052, false}, {2, 2052, true},
      {2, 3000, false}, {3, 3000, true},  {2, 0, false},
  };
  for (const auto &c : cases) {
    cerror_reset();
    error_level = c.level;
    // Makes the file anew, since error_uninit removed it after a case that was not kept. Number 0
    // posts nothing and stands for a silent compile.
    std::ofstream(efile) << "";
    ASSERT_EQ(error_init(efile.c_str()), 0);
    testing::internal::CaptureStdout();
    if (c.number) post_error(c.number);
    testing::internal::GetCapturedStdout();
    error_uninit();
    EXPECT_EQ(efile_exists(), c.kept) << c.level << " " << c.number;
  }
}

// An earlier run's lines go when the file is opened; what the preprocessor appends afterwards
// is the run's, and keeps the file though the compile said nothing.
TEST_F(Diagnostics, ErrorFileHoldsThisRunsLinesAlone) {
  std::ofstream(efile) << "Error[1105] an earlier run\n";
  ASSERT_EQ(error_init(efile.c_str()), 0);
  EXPECT_EQ(slurp(efile), "");
  // Appended through a separate stream between error_init and error_uninit. The warning count
  // stays 0, so it is the file's content that keeps it, not the counters.
  std::ofstream(efile, std::ios::app) << "Warning[yy] the preprocessor's\n";
  error_uninit();
  EXPECT_EQ(slurp(efile), "Warning[yy] the preprocessor's\n");
  EXPECT_EQ(get_warning_count(), 0);
}

// Memory that runs out while the options are read: no source is known, and none is named.
TEST_F(Diagnostics, NoFileNamedBeforeTheSourceIsKnown) {
  // With the name empty the line number is left out too, though yylineno is still 12.
  // post_out_of_memory returns here, unlike the fatal post_error above, which throws.
  yyfilename.clear();
  testing::internal::CaptureStdout();
  post_out_of_memory();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fatal [101] -internal- Out of memory\n");
  EXPECT_EQ(get_error_count(), 1);
}

TEST_F(Diagnostics, ParserMessages) {
  ASSERT_EQ(error_init(efile.c_str()), 0);
  testing::internal::CaptureStdout();
  yyerror("syntax error");
  yyerror("yacc stack overflow");
  yywarning("symbol '%s' unknown in varlocate", "x");
  error_level = 1;
  // Unlike post_error, yywarning does not count what the level hides: the two calls leave the
  // warning count at 1.
  yywarning("not shown");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "/src/prog.c:12:Error [1100] syntax error\n"
            "/src/prog.c:12:Error: yacc stack overflow\n"
            "/src/prog.c:12:Warning: symbol 'x' unknown in varlocate\n");
  EXPECT_EQ(get_error_count(), 2);
  EXPECT_EQ(get_warning_count(), 1);
  error_uninit();
  EXPECT_EQ(slurp(efile),
            "Error[1100] /src/prog.c 12 : syntax error\n"
            "Error[yy] /src/prog.c 12 : yacc stack overflow\n"
            "Warning[yy] /src/prog.c 12 : symbol 'x' unknown in varlocate\n");
}

TEST_F(Diagnostics, ListingsAndRetrieval) {
  testing::internal::CaptureStdout();
  show_message_list();
  std::string list = testing::internal::GetCapturedStdout();
  EXPECT_EQ(list.find("\n101: "), std::string::npos);  // rows below 500 are left out
  // The list has to begin with row 1000, which also rules out a row 101 on the very first line,
  // where the search above would miss it.
  EXPECT_EQ(list.rfind("1000: %s\n", 0), 0u);
  EXPECT_NE(list.find("\n3002: comparison of a signed integer to an unsigned integer detected\n"), std::string::npos);

  testing::internal::CaptureStdout();
  show_message_help(1070);
  show_message_help(4242);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "1070: too many line numbers in section '%s'\nThe COFF file format only allows 0xffff lines "
            "in a single section.  Reduce the number of lines in your source file.\n");

  char buffer[128];
  retrieve_message(1027, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "unable to locate '%s'");
  // Eight bytes hold seven characters and the terminator, so the text is cut after the space.
  retrieve_message(1027, buffer, 8);
  EXPECT_STREQ(buffer, "unable ");
}

TEST(DiagnosticLevels, FollowTheNumber) {
  EXPECT_EQ(message_level(101), 0);
  EXPECT_EQ(message_level(1999), 1);
  EXPECT_EQ(message_level(2000), 2);
  EXPECT_EQ(message_level(3002), 3);
}

}  // namespace
