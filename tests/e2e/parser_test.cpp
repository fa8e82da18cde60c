// The compiler reading C: syntax errors and a file using every construct.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// A parsed tree's declared types and in-line assembly lists pass to translation, which frees them
// and is not built yet: a leak check would count them after a good parse.
const std::vector<std::string> no_leak_check{"ASAN_OPTIONS=detect_leaks=0"};

const char *const every_construct = R"(typedef int T;
struct S { int a; char b : 3; struct S *next; };
union U { long l; char c[4]; };
enum E { A, B = 3, C, };
static const char *names[] = { "x" "y", 0 };
T g = 1, *gp;
extern int f(int a, T b, ...);
int h(void);
int (*fp)(int);
#pragma interrupt h
int f(int a, T b, ...) {
  T x;
  int i;
  struct S s, *ps = &s;
  x = a + b * 2 - (a << 1) % 3;
  if (a) x++; else x--;
  switch (b) { case 1: x = 0; break; default: break; }
  while (x > 0) { x -= 1; continue; }
  do x++; while (x < 10 && !a || b);
  for (i = 0; i < 3; i++) ;
  for (;;) break;
#pragma code
lbl:
  x = sizeof(int) + sizeof x + (char)x + ps->a + s.b + names[0][1];
  if (x == 3) goto lbl;
  _asm
    movlw 1 << 33
  loop:
    movwf x + 3, 0
    bra loop
  _endasm
  _asm _endasm
  return x ? h() : f(1, 2, 3);
}
)";

TEST(Parser, SyntaxErrorNamesTheMarkedFileAndLine) {
  scratch_dir dir;
  dir.write("x.c", "int x;\n#line 40 \"/src/other.c\"\n\nint y = ;\nint z;\n");
  run_result r = run_in(dir.path, {program("vrcvzk-extended"), "x.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "/src/other.c:41:Error [1100] syntax error\n");
  EXPECT_EQ(dir.read("x.err"), "Error[1100] /src/other.c 41 : syntax error\n");
  EXPECT_FALSE(dir.exists("x.o"));
}

TEST(Parser, OldStyleDefinitionIsRefused) {
  scratch_dir dir;
  dir.write("x.c", "int f(a)\nint a;\n{ return a; }\nint $;\n");
  run_result r = run_in(dir.path, {program("vrcvzk-extended"), "x.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, dir.path + "/x.c:3:Error [1302] old style function declarations not supported\n");
}

TEST(Parser, EveryConstructParses) {
  for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
    scratch_dir dir;
    dir.write("x.c", every_construct);
    run_result r = run_in(dir.path, {program(prog), "x.c"}, no_leak_check);
    // Translation and instruction selection run behind the parser and may report on
    // this file; the parser itself must report nothing.
    EXPECT_EQ(r.out.find("[1100]"), std::string::npos) << prog << r.out;
    EXPECT_EQ(r.out.find(":Error: "), std::string::npos) << prog << r.out;
    EXPECT_EQ(r.out.find("[1302]"), std::string::npos) << prog << r.out;
  }
}

// A header without a guard, included again and again: its extern declarations declare each
// name once, and one that is reported is reported at each inclusion.
TEST(Parser, HeaderIncludedAgainDeclaresItsNamesOnce) {
  for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
    scratch_dir dir;
    dir.write("h.h", "extern int ga;\nextern volatile near char gb[10];\nextern int f(int x, char *y);\n");
    dir.write("bad.h", "extern int z[0];\n");
    std::string source;
    for (int i = 0; i < 2000; ++i) source += "#include \"h.h\"\n";
    source += "int use(void) { return ga + gb[1] + f(1, 0); }\n";
    dir.write("x.c", source);
    run_result r = run_in(dir.path, {program(prog), "x.c"}, no_leak_check);
    EXPECT_EQ(r.status, 0) << prog << r.out.substr(0, 2000);
    EXPECT_EQ(r.out, "") << prog;
    const run_result d = run_in(dir.path, {program("coffdump"), "x.o"}, no_leak_check);
    for (const char *name : {"'ga'", "'gb'", "'f'", "'use'"})
      EXPECT_EQ(count_of(d.out, name), 1u) << prog << " " << name;

    dir.write("y.c", "#include \"bad.h\"\n#include \"bad.h\"\n#include \"bad.h\"\n");
    r = run_in(dir.path, {program(prog), "y.c"}, no_leak_check);
    EXPECT_EQ(r.status, 3) << prog;
    EXPECT_EQ(count_of(r.out, "bad.h:1:Error [1516] array size must be greater than zero\n"), 3u)
        << prog << r.out;
  }
}

}  // namespace
