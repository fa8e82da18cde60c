// The compiler reading directive lines and typedef names through the preprocessor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// Translation, which frees the syntax tree, is not built yet: leak checks would count the tree.
const std::vector<std::string> no_leak_check{"ASAN_OPTIONS=detect_leaks=0"};

run_result compile(const scratch_dir &dir, std::vector<std::string> args) {
  args.insert(args.begin(), program("vrcvzk-extended"));
  return run_in(dir.path, args, no_leak_check);
}

TEST(Pragmas, MessagesNameTheLineOfTheMarkedFile) {
  scratch_dir dir;
  dir.write("inc.h", "\n#pragma bogus\n");
  dir.write("m.c",
            "int a;\n#include \"inc.h\"\n#pragma code c=0x200\n#pragma list\n"
            "#pragma interrupt isr save=WREG, x\n#pragma varlocate 1 a\nint x;\n");
  run_result r = compile(dir, {"m.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, dir.path + "/inc.h:2:Warning [2002] unknown pragma 'bogus'\n" + dir.path +
                       "/m.c:5:Error [1019] 'WREG' is a compiler managed resource - it should "
                       "not appear in a save= list\n");
}

TEST(Pragmas, ConfigNeedsANamedDevice) {
  scratch_dir dir;
  dir.write("c.c", "#pragma config WDT=ON\nint x;\n#pragma config WDT=MAYBE, WDTPS=4\n");
  run_result generic = compile(dir, {"c.c"});
  EXPECT_EQ(generic.status, 2);
  const std::string refusal =
      "Error [1227] cannot specify #pragma config directive when compiling for generic device\n";
  EXPECT_EQ(generic.out, dir.path + "/c.c:1:" + refusal + dir.path + "/c.c:3:" + refusal);

  run_result named = compile(dir, {"-p", "TavoJ22", "c.c"});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.out, dir.path + "/c.c:3:Error [1225] configuration value 'MAYBE' not recognized "
                                  "for configuration setting 'WDT'\n");
}

TEST(Scanner, TypedefNamesAreHiddenByInnerDeclarations) {
  scratch_dir dir;
  dir.write("t.c", "typedef int T;\nT a;\nvoid f(void) { int T; T = 1; }\nvoid g(void) { T b; }\n");
  run_result ok = compile(dir, {"t.c"});
  // Instruction selection behind the parser may still refuse the code; the front end must not.
  EXPECT_EQ(ok.out.find("[1100]"), std::string::npos) << ok.out;

  dir.write("u.c", "typedef int T;\nvoid f(void) { int T;\n T b; }\n");
  run_result hidden = compile(dir, {"u.c"});
  EXPECT_EQ(hidden.status, 1);
  EXPECT_EQ(hidden.out, dir.path + "/u.c:3:Error [1100] syntax error\n");
}

TEST(Scanner, InlineAssemblyLabelsAndMnemonics) {
  scratch_dir dir;
  // "loop:" is a label, "x :" is not; outside the block movlw is a plain name.
  dir.write("a.c", "int movlw;\nvoid f(void) {\n_asm\nloop: nop\n bra loop\n_endasm\n}\n");
  EXPECT_EQ(compile(dir, {"a.c"}).status, 0);
  dir.write("b.c", "void f(void) {\n_asm\nx : nop\n_endasm\n}\n");
  run_result r = compile(dir, {"b.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, dir.path + "/b.c:3:Error [1100] syntax error\n");
}

}  // namespace
