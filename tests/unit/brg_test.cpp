// The tree-grammar generator on small grammars of its own: what it accepts and the checks that
// fail the build. It is found beside the test program's directory, in tools/.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Writes a small grammar into a private temporary directory, runs the generator binary on it in a
// child process, and checks the exit status, the messages and the text of the files written. SetUp
// makes the directory and the operator header that run names on the command line, so it has to
// come first; TearDown removes the directory with whatever was generated. Valid grammars are
// checked by searching the output for fragments, broken ones by exit status 1 and a fragment of
// the message.
class Generator : public ::testing::Test {
 protected:
  // Holds ops.h, g.brg and the generated files. It is made anew for a test but shared by all runs
  // within that test.
  fs::path dir;

  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vrc-brg-XXXXXX";
    dir = mkdtemp(tmpl);
    // The header mixes an explicit value with implied ones (I_B is 11, I_C 12, I_D 13), a comment,
    // a trailing comma and a second enum. The temporary stream closes at the end of the statement,
    // so the text is on disk before the generator starts.
    std::ofstream(dir / "ops.h") << "// operators\n"
                                    "enum : int {\n  I_A = 10,  // a leaf\n  I_B, I_C,\n  I_D,\n};\n"
                                    "enum : int { B_X = 0 };\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the generator on one grammar file; returns its exit status and sets its messages.
  int run(const std::string &grammar, std::string &messages, const std::string &options = "--partial") {
    std::ofstream(dir / "g.brg") << grammar;
    // The path is taken from the running executable, so the working directory does not matter: a
    // program at out/tests/t finds out/tools/vrc_brg.
    fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "vrc_brg";
    // The limit of 9 is what the "outside 1 to 9" case runs into, and the split of 2 gives
    // label0.cpp and label1.cpp. Error output is merged because popen reads standard output alone.
    std::string cmd = tool.string() + " --ops " + (dir / "ops.h").string() + " --out " + dir.string() +
                      " --rules 9 --split 2 --bindings b.h " + options + " " + (dir / "g.brg").string() +
                      " 2>&1";
    FILE *out = popen(cmd.c_str(), "r");
    messages.clear();
    char buf[256];
    while (out != nullptr && std::fgets(buf, sizeof buf, out) != nullptr) messages += buf;
    // A failed start gives -1, which is no normal exit either, so it and a death by signal both
    // return -1 and match neither expected status.
    int status = out != nullptr ? pclose(out) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

const char *const kNonterms = "%nonterm s a b\n";

TEST_F(Generator, WritesTheMatcherOfAValidGrammar) {
  std::string messages;
  // Rule 3 is left out on purpose: the default option --partial allows gaps in the numbering.
  ASSERT_EQ(run(std::string(kNonterms) +
                    "# family\n"
                    "1  s: I_B(a,I_C(b))   0\n"
                    "2  a: I_A             when(cnst(p, 8) == 0, 1)\n"
                    "4  b: a               2\n"
                    "5  s: b               0\n"
                    "%term I_D\n",
                messages),
            0)
      << messages;
  for (const char *f : {"grammar.h", "tables.cpp", "closure.cpp", "actions.cpp", "label0.cpp", "label1.cpp"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  std::stringstream h, t;
  h << std::ifstream(dir / "grammar.h").rdbuf();
  t << std::ifstream(dir / "tables.cpp").rdbuf();
  EXPECT_NE(h.str().find("NT_s = 1,"), std::string::npos);
  EXPECT_NE(h.str().find("void _label_I_D(pcodell_t *p);"), std::string::npos);  // declared leaf
  EXPECT_NE(h.str().find("void _closure_b(pcodell_t *p, int c);"), std::string::npos);
  // A closure function is expected for b, which rule 5 turns into s, but not for s, which is the
  // right side of no chain rule.
  EXPECT_EQ(h.str().find("_closure_s"), std::string::npos);
  // After the leading 0 come the rules with s on the left, 1 and 5, in rule order.
  EXPECT_NE(t.str().find("const short _decode_s[] = {0, 1, 5};"), std::string::npos);
  // The second nonterminal of rule 1 is the b inside I_C, hence the left kid of the right kid.
  EXPECT_NE(t.str().find("kids[1] = p->right->left;"), std::string::npos);
}

// A second spelling of an operator stands in the rule texts and matches the operator itself.
TEST_F(Generator, SecondSpellingOfAnOperator) {
  std::string messages;
  ASSERT_EQ(run(std::string(kNonterms) + "%alias I_cop I_B\n1  s: I_cop(a,b)   0\n2  s: I_B(b,a)   1\n", messages),
            0)
      << messages;
  std::stringstream h, t;
  h << std::ifstream(dir / "grammar.h").rdbuf();
  t << std::ifstream(dir / "tables.cpp").rdbuf();
  EXPECT_NE(t.str().find("\"s: I_cop(a,b)\","), std::string::npos);
  EXPECT_NE(t.str().find("\"s: I_B(b,a)\","), std::string::npos);
  // The labelling function belongs to the operator, so rules written with either spelling share
  // the one named I_B.
  EXPECT_NE(h.str().find("void _label_I_B(pcodell_t *p);"), std::string::npos);
  EXPECT_EQ(h.str().find("_label_I_cop"), std::string::npos);
}

TEST_F(Generator, RefusesBrokenGrammars) {
  struct {
    // The row that sets this to an empty string runs without --partial, which turns the missing
    // rule 2 into an error.
    std::string rules, message, options = "--partial";
  } cases[] = {
      {"1  s: I_Q   0\n", "g.brg:2: error: unknown operator I_Q"},
      {"1  s: I_B(a,zz)   0\n", "unknown nonterminal zz"},
      {"1  zz: I_A   0\n", "unknown nonterminal zz on the left"},
      {"1  s: I_B(a,b)   0\n2  a: I_B(b)   0\n", "I_B has 1 kid(s) here but 2 elsewhere"},
      {"1  s: I_A(a)   0\n%term I_A\n", "I_A has 1 kid(s) here but 0 elsewhere"},
      {"3  s: I_A   0\n3  a: I_A   0\n", "rule 3 is already defined at g.brg:2"},
      {"3  s: I_A   0\n2  a: I_A   0\n", "rule 2 follows rule 3"},
      {"1  s: I_A   0\n12  a: I_A   0\n", "rule number 12 outside 1 to 9"},
      {"1  s: a   step(p)\n", "a chain rule has a constant cost"},
      {"1  s: s   1\n", "chain rule from a nonterminal to itself"},
      {"1  a: b   0\n2  b: a   0\n", "chain rules form a cycle of cost 0"},
      {"1  s: I_B(a,b)   cnst(pLL, 8)\n", "the cost names pLL, which is no node of the pattern"},
      {"1  s:  I_A   0\n", "one blank must follow the colon"},
      {"1  s: I_B(a, b)   0\n", "g.brg:2: error:"},
      {"1  s: I_A   40000\n", "cost 40000 outside 0 to 32766"},
      {"1  s: I_A   0\n", "rule 2 is missing", ""},
      {"%alias I_cop I_Q\n1  s: I_A   0\n", "unknown operator I_Q"},
      {"%alias I_A I_B\n1  s: I_A   0\n", "I_A already names an operator"},
      {"%alias cop I_B\n1  s: I_A   0\n", "expected '%alias I_NAME I_OP'"},
  };
  for (auto &c : cases) {
    std::string messages;
    EXPECT_EQ(run(kNonterms + c.rules, messages, c.options), 1) << c.rules;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.rules << messages;
    // The directory is the same for all rows, so a header left by an earlier failing run would
    // show here too.
    EXPECT_FALSE(fs::exists(dir / "grammar.h"));
  }
  std::string messages;
  EXPECT_EQ(run("1  s: I_A   0\n", messages), 1);
  EXPECT_NE(messages.find("no %nonterm declaration"), std::string::npos);
}

}  // namespace
