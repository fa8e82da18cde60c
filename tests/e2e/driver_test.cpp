// The compiler programs started as a user starts them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "support/errdefs.h"

namespace {

// Runs the compiler programs as child processes in throwaway directories and checks exit status,
// output text and the files left behind. One parameterised test covers options whose whole effect
// is a text and a status: a table row becomes an argument vector, goes through run_in, and the
// result is compared exactly. The remaining tests are written out by hand because they need source
// files, environment settings, standard error or a look at the directory afterwards. Each run gets
// a scratch_dir made inside its test, so tests share only the constants here and can run in any
// order.
const std::string ext = "vrcvzk-extended";
const std::string nonext = "vrcvzk-nonextended";

// A row holds the bare program name; the test turns it into a path with program(). Standard error
// has no field, so a row cannot express or check what goes there.
struct option_case {
  std::string prog;
  std::vector<std::string> args;
  int status;
  std::string out;  // exact standard output
};

// Names the case by its command line in test listings.
void PrintTo(const option_case &c, std::ostream *os) {
  *os << c.prog;
  for (const std::string &a : c.args) *os << ' ' << a;
}

// The fixture is empty: it exists only to tie the rows of the table to the test body below through
// its name.
class Options : public ::testing::TestWithParam<option_case> {};

// The directory stays empty, so a row that names x.c must have its answer decided before the
// source is needed. MissingSource below shows what a run that gets as far as looking for the file
// reports.
TEST_P(Options, AnswerWithTheirTextAndStatus) {
  const option_case &c = GetParam();
  scratch_dir dir;
  std::vector<std::string> argv{program(c.prog)};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  run_result r = run_in(dir.path, argv);
  // Both checks are EXPECT, so a row with a wrong status still shows its text, which usually tells
  // why.
  EXPECT_EQ(r.status, c.status);
  // The whole text must match, including the final newline or its absence: the -bs row expects
  // none.
  EXPECT_EQ(r.out, c.out);
}

// Rows with several options also fix the order and the weight of messages. A refused -nw number is
// reported and the run goes on, so -nw 1199 ends with 0, while a bad -w level ends with 1.
// Messages add up: --extended with -w 9 yields both lines. In the non-extended program -scs, -sco,
// -sca warns twice, and the second warning names 'overlay' against 'auto' because overlay won the
// first conflict. With -Ol- between -scs and -sca no conflict is reported.
INSTANTIATE_TEST_SUITE_P(
    Driver, Options,
    ::testing::Values(
        option_case{ext, {"-w", "0"}, 1, "Warning level must be 1, 2, or 3\n"},
        option_case{ext, {"-w4", "x.c"}, 1, "Warning level must be 1, 2, or 3\n"},
        option_case{ext, {"-pa", "-1"}, 1, "Procedural abstraction repeat count must be greater than 0\n"},
        option_case{ext, {"-pa=0"}, 0, "-pa=0 specified; disabling procedural abstraction\nno file specified.\n"},
        option_case{ext, {"-pa", "many"}, 1, "many:  invalid numeric value\n"},
        option_case{ext, {"--bogus"}, 1, "--bogus:  unknown option\n"},
        option_case{ext, {"-fo"}, 1, "-fo:  missing argument\n"},
        option_case{ext, {"-p", "nosuch"}, 1, "Unknown processor 'nosuch'\n"},
        option_case{ext, {"-p", " nosuch ", "--help-config"}, 1, "Unknown processor 'nosuch'\n"},
        option_case{ext, {"-p", "MIROG12"}, 1,
                    "Fatal [104] a non-extended mode device cannot be specifed to the extended mode compiler\n"},
        option_case{ext, {"-w1", "-nw", "104", "-p", "MiroG12"}, 1,
                    "104:  error messages cannot be suppressed\n\n"
                    "Fatal [104] a non-extended mode device cannot be specifed to the extended mode compiler\n"},
        option_case{ext, {"--no-extended"}, 1,
                    "Fatal [102] --no-extended cannot be specified to the extended mode compiler\n"},
        option_case{ext, {"--extended"}, 0, "no file specified.\n"},
        option_case{nonext, {"-O-", "-O"}, 0, "no file specified.\n"},
        option_case{nonext, {"--extended", "x.c", "-w", "9"}, 1,
                    "Fatal [103] --extended cannot be specified to the non-extended mode compiler\n"
                    "Warning level must be 1, 2, or 3\n"},
        option_case{nonext, {"--no-extended", "-p", "mirog12"}, 0, "no file specified.\n"},
        option_case{ext, {"-nw", "1199"}, 0, "1199:  error messages cannot be suppressed\n\nno file specified.\n"},
        // Every error is refused (1999 given in hexadecimal); warnings from 2000 up are not.
        option_case{nonext, {"-nw", "1200", "-nw", "0x7cf", "-nw", "2000"}, 0,
                    "1200:  error messages cannot be suppressed\n\n"
                    "0x7cf:  error messages cannot be suppressed\n\nno file specified.\n"},
        option_case{ext, {"-nw=zz"}, 0, "-nw=zz:  invalid numeric value\nno file specified.\n"},
        option_case{ext, {"--help-message", "zz"}, 1, "zz:  invalid numeric value\n"},
        option_case{ext, {"--help-message", "4242"}, 0, ""},
        option_case{ext, {"--help-message", "100"}, 0,
                    "100: -internal- %s\nAn internal compiler error has occurred. Contact Tarvel Technical Support.\n"},
        option_case{ext, {"-sca", "-scs", "-sco", "-Ol", "-Ol-", "-Oa+", "-Oa"}, 0,
                    "Warning [2027] default auto locals is redundant in extended mode, -sca ignored\n"
                    "Warning [2026] default static locals is unsupported in extended mode, -scs ignored\n"
                    "Warning [2025] default overlay locals is unsupported in extended mode, -sco ignored\n"
                    "Warning [2028] default static locals is unsupported in extended mode, -Ol ignored\n"
                    "Warning [2028] default static locals is unsupported in extended mode, -Ol ignored\n"
                    "Warning [2029] default access RAM is unsupported in extended mode, -Oa ignored\n"
                    "Warning [2029] default access RAM is unsupported in extended mode, -Oa ignored\n"
                    "no file specified.\n"},
        option_case{nonext, {"-scs", "-sco", "-sca"}, 0,
                    "Warning: conflicting local storage classes of 'static' and 'overlay' specified; will use 'overlay'\n"
                    "Warning: conflicting local storage classes of 'overlay' and 'auto' specified; will use 'overlay'\n"
                    "no file specified.\n"},
        option_case{nonext, {"-scs", "-Ol-", "-sca"}, 0, "no file specified.\n"},
        option_case{ext, {"-On0", "-On2"}, 0,
                    "-On0:  Option has been deprecated.  Please use -On-.\n"
                    "-On2:  Option has been deprecated.  Please use -On+.\n"
                    "no file specified.\n"},
        option_case{ext, {"-O-", "-On+", "-Oi+", "-k", "-lfsr", "-x", "-s", "-l", "-tob", "-topa", "-ml"}, 0,
                    "no file specified.\n"},
        option_case{ext, {"-ls", "-v"}, 0,
                    "vrcvzk-extended v1.00 (extended mode)\n"
                    "Copyright (c) 2026 The vrcvzk developers.  All rights reserved.\n"},
        option_case{ext, {"-p", "kelua10", "-ls"}, 1,
                    "Fatal [104] a non-extended mode device cannot be specifed to the extended mode compiler\n"},
        option_case{nonext, {"-p", "kelua10", "-bs", "x.c"}, 0, "multi-bank stack supported only on Rastel core"},
        option_case{nonext, {"-p", "kelua10", "x.c"}, 255, "Error: unsupported processor KeluA10\n"}));

TEST(Driver, HelpScreen) {
  scratch_dir dir;
  // No arguments at all must give the same screen as -h and -?, with status 0 rather than an
  // error.
  run_result bare = run_in(dir.path, {program(ext)});
  run_result asked = run_in(dir.path, {program(ext), "-h"});
  EXPECT_EQ(bare.status, 0);
  EXPECT_EQ(asked.status, 0);
  EXPECT_EQ(bare.out, asked.out);
  EXPECT_EQ(bare.out, run_in(dir.path, {program(ext), "-?"}).out);
  EXPECT_NE(bare.out.find("Usage: vrcvzk-extended [options] file [options]\n"), std::string::npos);
  EXPECT_NE(bare.out.find("-p <processor>"), std::string::npos);
  EXPECT_NE(bare.out.find("--help-message=<n>"), std::string::npos);
  // Several of these are still accepted by the extended program, as the option table and the -tp
  // test show; they are only left out of its help. The search is for a bare substring, so a new
  // help line containing "-tp" or "Dump" anywhere fails here.
  for (const char *hidden : {"--no-extended", "-sca", "-Oa+", "-lfsr", "-tp", "Dump"})
    EXPECT_EQ(bare.out.find(hidden), std::string::npos) << hidden;

  // The non-extended program lists options that the extended one leaves out, so the two screens
  // cannot be compared with each other.
  run_result nx = run_in(dir.path, {program(nonext), "--help"});
  for (const char *shown : {"--no-extended", "-sca", "-scs", "-sco", "-Oa+", "-Oa-"})
    EXPECT_NE(nx.out.find(shown), std::string::npos) << shown;
  // The two mode options follow -p.
  EXPECT_NE(nx.out.find("Set processor (default is generic)\n      --extended              generate extended mode code\n"
                        "      --no-extended           generate non-extended mode code\n"),
            std::string::npos)
      << nx.out;
}

TEST(Driver, MessageListings) {
  scratch_dir dir;
  run_result list = run_in(dir.path, {program(ext), "--help-message-list"});
  EXPECT_EQ(list.status, 0);
  // The table's rows from 500 up, in its order.
  std::string rows;
  // The expected listing is built from the compiler's own message table, so a new message needs no
  // change here. The text is taken raw, with %s left unfilled. Numbers below 500 are left out of
  // the listing, though --help-message still answers for them, as the row for 100 shows.
  for (const message_t &m : message_table)
    if (m.number >= 500) rows += std::to_string(m.number) + ": " + m.text + "\n";
  EXPECT_EQ(list.out, rows);
  // rfind with position 0 can match only at the very start, so this is a prefix test. The literal
  // text matters because the comparison above would also pass if the table itself were wrong.
  EXPECT_EQ(list.out.rfind("1000: %s\n1002: syntax error, '%s' expected\n", 0), 0u);
  // Ending the needle with "1159: " proves that no row stands between the two numbers.
  EXPECT_NE(list.out.find("1114: case label outside switch statement detected\n1159: "), std::string::npos);

  run_result all = run_in(dir.path, {program(ext), "--help-message-all"});
  EXPECT_EQ(all.status, 0);
  // In the full listing the message line is followed by its explanation and then a blank line.
  EXPECT_NE(all.out.find("1099: %s\nsource code '#error' directive message\n\n"), std::string::npos);
  // A listing followed by a refused option still ends with status 1.
  EXPECT_EQ(run_in(dir.path, {program(ext), "--help-message-list", "-w", "0"}).status, 1);
}

// Both refusals go to standard error and still end with status 0, unlike most refused options in
// the table, which answer on standard output with status 1.
TEST(Driver, HelpConfigNeedsANamedDevice) {
  scratch_dir dir;
  run_result none = run_in(dir.path, {program(ext), "--help-config"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "Must specify a processor with -p to use --help-config\n");
  run_result generic = run_in(dir.path, {program(ext), "-p", "rastel", "--help-config"});
  EXPECT_EQ(generic.status, 0);
  EXPECT_EQ(generic.err, "Must specify a non-generic processor with -p to use --help-config\n");
  // The -v comes after --help-config on purpose: the device listing must win, although -v prints
  // the banner in other runs.
  run_result named = run_in(dir.path, {program(ext), "-p", "tavoj22", "--help-config", "-v"});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(named.out.find("Copyright"), std::string::npos);  // the banner is not printed
}

// The message belongs on standard error, and standard output must stay empty.
TEST(Driver, MissingSource) {
  scratch_dir dir;
  run_result r = run_in(dir.path, {program(ext), "nosuch.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: unable to locate 'nosuch.c'\n");
  EXPECT_EQ(r.out, "");
  // A name without an extension is reported as typed, with no .c added to it.
  run_result two = run_in(dir.path, {program(ext), "nosuch"});
  EXPECT_EQ(two.err, "Error: unable to locate 'nosuch'\n");
}

const char *const source_with_macros =
    "#include \"h.h\"\n"
    "int v = TWICE(3);\n"
    "#pragma udata mydata\n";

TEST(Driver, PreprocessOnlyKeepsTheDotIFile) {
  scratch_dir dir;
  dir.write("h.h", "#define TWICE(x) ((x) + (x))\n");
  dir.write("x.c", source_with_macros);
  run_result r = run_in(dir.path, {program(ext), "-E", "x.c"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // ASSERT stops the test here, since the text checks below mean nothing without the file.
  ASSERT_TRUE(dir.exists("x.i"));
  std::string text = dir.read("x.i");
  EXPECT_NE(text.find("#line "), std::string::npos);
  // The closing quote and newline pin the end of a line marker while leaving open the path before
  // the name.
  EXPECT_NE(text.find("x.c\"\n"), std::string::npos);
  EXPECT_NE(text.find("((3) + (3))"), std::string::npos);
  EXPECT_NE(text.find("#pragma udata mydata"), std::string::npos);
  EXPECT_FALSE(dir.exists("x.err"));
  EXPECT_FALSE(dir.exists("x.o"));
}

TEST(Driver, SourceWithoutExtensionAndInAnotherDirectory) {
  scratch_dir dir;
  dir.write("src/a.c", "int a;\n");
  dir.write("x.c", "int x;\n");
  EXPECT_EQ(run_in(dir.path, {program(ext), "-E", "src/a.c"}).status, 0);
  // The output goes to the working directory under the source's base name, not beside src/a.c.
  EXPECT_TRUE(dir.exists("a.i"));
  // A name without an extension is completed to x.c.
  EXPECT_EQ(run_in(dir.path, {program(ext), "-E", "x"}).status, 0);
  EXPECT_TRUE(dir.exists("x.i"));
}

TEST(Driver, PrintsThePreprocessorCommandLine) {
  scratch_dir dir;
  dir.write("x.c", "int x;\n");
  std::string cppvzk = program("cppvzk");
  run_result r = run_in(dir.path,
                        {program(ext), "-tp", "-E", "-I", "inc", "-DA=1", "-p", "tavoj22", "-w3", "-verbose",
                         "-nw", "2058", "-nw", "2065", "x.c"},
                        {"VRC_INCLUDE=/opt/inc"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The order is part of the expectation: -I and -D come before the source, while the level from
  // -w3, the processor, model and mode macros, the path from VRC_INCLUDE and the -nw numbers come
  // after it. No memory model is given, so __SMALL__ is the default.
  std::string expect =
      "\n\tPreprocessor command line\n\n"
      "\tExecutable:   " + cppvzk + "\n\n"
      "\tParameters:\n"
      "\t\t\"" + cppvzk + "\"\n"
      "\t\t--include\n\t\t\"inc\"\n"
      "\t\t--define\n\t\tA=1\n"
      "\t\t-o\n\t\t\".x.i.XXXXXX\"\n"
      "\t\t-e\n\t\t\"" + dir.path + "/.x.err.XXXXXX\"\n"
      "\t\t\"x.c\"\n"
      "\t\t--diagnostic-level=3\n"
      "\t\t-d__Rastel\n\t\t-d__TavoJ22\n\t\t-d__SMALL__\n\t\t-d__EXTENDEDVZK__\n"
      "\t\t-i\n\t\t\"/opt/inc\"\n"
      "\t\t--verbose\n"
      "\t\t--suppress-message=2058\n\t\t--suppress-message=2065\n"
      "\n\n";
  // The .i and error files are written under hidden names beside their own until the run ends.
  std::string out = r.out;
  // The last six characters of each temporary name differ from run to run, so they are masked:
  // ".x.i.a1B2c3" becomes ".x.i.XXXXXX". The opening quote in the prefix ties the match to the
  // quoted parameter.
  for (const std::string &hidden : {"\"" + dir.path + "/.x.err.", std::string("\".x.i.")}) {
    const size_t at = out.find(hidden);
    // This must be ASSERT: with npos the sum below would wrap round and overwrite unrelated text.
    ASSERT_NE(at, std::string::npos) << out;
    out.replace(at + hidden.size(), 6, "XXXXXX");
  }
  EXPECT_NE(out.find(expect), std::string::npos) << out;
}

TEST(Driver, NonExtendedDefaultsAndModeMacro) {
  scratch_dir dir;
  dir.write("x.c", "int x;\n");
  run_result r = run_in(dir.path, {program(nonext), "-tp", "-E", "-ml", "x.c"}, {"VRC_INCLUDE="});
  EXPECT_EQ(r.status, 0);
  // With no -p the device is MiroG12. The needle runs from the macros straight into the closing
  // blank lines, so a further parameter after the mode macro would fail the test.
  EXPECT_NE(r.out.find("\t\t-d__MiroG12\n\t\t-d__LARGE__\n\t\t-d__TRADITIONALVZK__\n\n\n"), std::string::npos)
      << r.out;
}

TEST(Driver, FullRunCleansUp) {
  scratch_dir dir;
  dir.write("x.c", "int x;\n");
  run_result r = run_in(dir.path, {program(ext), "-verbose", "x.c"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Errors:    0\nWarnings:  0\n"), std::string::npos);
  // Without -E the intermediate file is removed; the -E tests above expect it to stay.
  EXPECT_FALSE(dir.exists("x.i"));
  EXPECT_FALSE(dir.exists("x.err"));
}

// One whole line that says why, before the preprocessor runs; no object of an earlier run stays.
TEST(Driver, UnopenableErrorFile) {
  // The reasons are the system's own texts for a missing parent directory and for a name that is a
  // directory.
  const struct {
    const char *name, *reason;
  } cases[] = {{"no/such/dir/x.err", "No such file or directory"}, {"folder", "Is a directory"}};
  for (const std::string &prog : {ext, nonext})
    for (const auto &c : cases) {
      SCOPED_TRACE(prog + " " + c.name);
      // Each of the four combinations needs a fresh directory, because the run deletes x.o and the
      // check below lists everything left.
      scratch_dir dir;
      dir.write("x.c", "int x;\n");
      dir.write("x.o", "an object of an earlier run");
      std::filesystem::create_directory(dir.file("folder"));
      run_result r = run_in(dir.path, {program(prog), "-fe", c.name, "x.c"});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, std::string("unable to open file ") + c.name + ": " + c.reason + "\n");
      // Directory iteration has no fixed order, so the names are collected in a set before
      // comparing.
      std::set<std::string> left;
      for (const auto &e : std::filesystem::recursive_directory_iterator(dir.path))
        left.insert(e.path().lexically_relative(dir.path).string());
      // An exact set also catches a leftover hidden temporary file, a stray x.i or a created "no"
      // directory.
      EXPECT_EQ(left, (std::set<std::string>{"x.c", "folder"}));
    }
}

TEST(Driver, PreprocessorErrorEndsTheRun) {
  scratch_dir dir;
  dir.write("x.c", "#error stop here\n");
  run_result r = run_in(dir.path, {program(ext), "x.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("stop here"), std::string::npos);
  EXPECT_TRUE(dir.exists("x.err"));  // the preprocessor's own report stays
}

TEST(Driver, CompilerWithoutItsPreprocessor) {
  scratch_dir dir;
  dir.write("x.c", "int x;\n");
  std::filesystem::create_directories(dir.file("alone"));
  // The compiler is copied without its companion, which shows that it looks for cppvzk beside its
  // own executable.
  std::filesystem::copy_file(program(ext), dir.file("alone/vrcvzk-extended"));
  run_result r = run_in(dir.path, {dir.file("alone/vrcvzk-extended"), "x.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error executing " + dir.file("alone/cppvzk") + ".  File or path is not found\n");

  // Now the file exists but cannot be executed as a program, which must give a different reason.
  dir.write("alone/cppvzk", "not a program\n");
  run_result bad = run_in(dir.path, {dir.file("alone/vrcvzk-extended"), "x.c"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "Error executing " + dir.file("alone/cppvzk") +
                         ".  Specified file is not executable or has invalid executable-file format\n");
}

// The program is named without a directory, so it has to be found through PATH, and its own
// location cannot be read from the name it was started with.
TEST(Driver, SearchPathStartIgnoresAPreprocessorInTheCurrentDirectory) {
  scratch_dir dir;
  dir.write("x.c", "int x;\n");
  dir.write("cppvzk", "#!/bin/sh\ntouch planted-ran\nexit 0\n");
  // Without the execute bit the planted script could not run at all, and the test would pass
  // without proving anything.
  chmod(dir.file("cppvzk").c_str(), 0755);
  run_result r = run_in(dir.path, {ext, "-E", "x.c"}, {"PATH=" + std::string(VRC_BIN_DIR) + ":/usr/bin:/bin"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(dir.exists("planted-ran"));
  // The planted script exits with 0 but writes no x.i, so this file shows that the real
  // preprocessor ran.
  EXPECT_TRUE(dir.exists("x.i"));
}

}  // namespace
