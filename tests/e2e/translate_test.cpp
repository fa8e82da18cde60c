// Tree translation seen through the -x trace: the statement trees of declarations, expressions,
// statements and functions, and the diagnostics translation raises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Stages after translation still end runs abnormally or leave their records unreachable, so
// only the trace and the diagnostics are compared, and leaks are not counted here.
const std::vector<std::string> no_leak_check{"ASAN_OPTIONS=detect_leaks=0"};

// Runs the extended program on one source, written as t.c into the caller's directory. The caller
// keeps the directory because diagnostics() later needs its path to strip it from the messages.
// Passing options replaces the default -x, so a test that gives its own list gets no trace unless
// it asks for one.
run_result translate(const scratch_dir &dir, const std::string &source,
                     std::vector<std::string> options = {"-x"}) {
  dir.write("t.c", source);
  std::vector<std::string> args{program("vrcvzk-extended")};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("t.c");
  return run_in(dir.path, args, no_leak_check);
}

// One node of the trace: its source line, operator (without I_) and kids.
struct node_t {
  // Source line as printed at the start of the trace line. by_line() groups by the root's line
  // alone; the lines of the kids are parsed but not compared.
  int line;
  std::string name;
  // Kids are held by value, so copying a node copies its whole subtree, and a pointer to a kid
  // lasts only until this vector grows.
  std::vector<node_t> kids;
};

// The trees of the trace in order; lines that are not trace lines are skipped.
std::vector<node_t> trace(const std::string &out) {
  // Groups are the source line, the indentation after the colon and its one space, and the
  // operator with I_ dropped. The operator must run to the end of the line without white space, so
  // other output, such as diagnostics, does not match.
  static const std::regex row(R"(^ *(\d+): ( *)I_(\S+)$)");
  std::vector<node_t> roots;
  // Element d points at the latest node of depth d. The pointers aim into vectors that may
  // reallocate on push_back, which is harmless only because pointers to the siblings of a new node
  // are dropped before it is added.
  std::vector<node_t *> open;  // the path to the last node, by depth
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, row)) continue;
    // Each level is indented by four spaces: in "   4:         I_IDRAM16(x)" eight spaces follow
    // the separator, giving depth 2.
    size_t depth = m[2].length() / 4;
    node_t node{std::stoi(m[1]), m[3], {}};
    // "IDRAM16(x)" reads "IDRAM16:x".
    size_t paren = node.name.find('(');
    // The colon form keeps an operand distinct from the parentheses that compact() writes around
    // kids: "cop8(B_ADD)" becomes "cop8:B_ADD". The name has at least one character by the
    // pattern, so back() is valid.
    if (paren != std::string::npos && node.name.back() == ')')
      node.name = node.name.substr(0, paren) + ":" + node.name.substr(paren + 1, node.name.size() - paren - 2);
    // A line without indentation starts a new tree. Adding it may move the earlier roots, so the
    // whole path is replaced rather than extended.
    if (depth == 0) {
      roots.push_back(node);
      open.assign(1, &roots.back());
    } else {
      // Cutting the path to depth entries leaves the parent last. After nodes at depths 0, 1 and
      // 2, another node at depth 1 shrinks the path to the root and becomes its second kid. This
      // needs a trace that begins with a root and goes at most one level deeper from one line to
      // the next; a larger jump would leave null entries in the path.
      open.resize(depth);
      open.back()->kids.push_back(node);
      open.push_back(&open.back()->kids.back());
    }
  }
  // Returned by value, complete with subtrees; the path pointers are not used after this.
  return roots;
}

// "NAME(kid,kid)"; when short, a plain variable read IND..(ID..:x) is written x.
std::string compact(const node_t &n, bool shorten = true) {
  // rfind with position 0 tests for a prefix. IND8RAM16(IDRAM16:x) and IND8RAM16(IDSTK:x) both
  // shorten to x, so width and storage are lost; tests about those pass shorten as false. An
  // indirection over anything else, such as MEMBERRAM16(s), stays in full, and so does a bare
  // IDRAM16:x, which is an address and not a read.
  if (shorten && n.name.rfind("IND", 0) == 0 && n.kids.size() == 1 &&
      n.kids[0].name.rfind("ID", 0) == 0 && n.kids[0].kids.empty() &&
      n.kids[0].name.find(':') != std::string::npos)
    return n.kids[0].name.substr(n.kids[0].name.find(':') + 1);
  // A leaf is its name alone, without empty parentheses.
  if (n.kids.empty()) return n.name;
  std::string s = n.name + "(";
  // The flag is handed down, so one call gives either a fully short or a fully long tree.
  for (size_t i = 0; i < n.kids.size(); ++i) s += (i ? "," : "") + compact(n.kids[i], shorten);
  return s + ")";
}

// The statements of each source line, compacted and joined with " ; ".
std::map<int, std::string> by_line(const std::string &out, bool shorten = true) {
  // Tests read this map with operator[], which yields an empty string for a line without
  // statements. A missing statement therefore shows up as a comparison with "".
  std::map<int, std::string> lines;
  for (const node_t &root : trace(out)) {
    std::string &s = lines[root.line];
    // Several trees on one line keep their trace order, which is what the control flow tests rely
    // on to check where labels and jumps stand.
    s += (s.empty() ? "" : " ; ") + compact(root, shorten);
  }
  return lines;
}

// The diagnostics, with the scratch directory left out of the path.
std::string diagnostics(const run_result &r, const scratch_dir &dir) {
  // Messages are read from standard output, where the trace is printed too. A line counts as a
  // message when it contains " [", the start of the bracketed number.
  std::string out;
  std::istringstream in(r.out);
  for (std::string text; std::getline(in, text);) {
    if (text.find(" [") == std::string::npos) continue;
    // The extra one removes the slash after the directory, leaving "t.c:2:Error [1125] ..."
    // whatever the scratch directory is called.
    if (text.rfind(dir.path + "/", 0) == 0) text = text.substr(dir.path.size() + 1);
    out += text + "\n";
  }
  return out;
}

// ---- Data and moves ---------------------------------------------------------------------------

TEST(Translate, AssignmentToABankedCharIsAMoveOverItsIndirection) {
  scratch_dir dir;
  run_result r = translate(dir, "char x;\nvoid main(void)\n{\n  x = 5;\n}\n");
  EXPECT_EQ(diagnostics(r, dir), "");
  const std::string expected =
      "   1: I_NOP\n"
      "   2: I_NOP\n"
      "   2: I_BFUNCT\n"
      "   2: I_NOP\n"
      "   4: I_MOV8\n"
      "   4:     I_IND8RAM16\n"
      "   4:         I_IDRAM16(x)\n"
      "   4:     I_CNST8(5)\n"
      "   5: I_LABEL(___return_lbl00000)\n"
      "   5: I_EFUNCT\n";
  // Only the beginning of the output is compared, so text printed by later stages does not matter.
  // This is the one test that pins the raw layout, including the indentation that trace() turns
  // into depth.
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
}

TEST(Translate, StorageDecidesTheIdentifierOperator) {
  scratch_dir dir;
  run_result r = translate(dir,
                           "#pragma udata access fast\n"
                           "near char n;\n"
                           "#pragma udata\n"
                           "char b;\n"
                           "rom char r = 1;\n"
                           "void f(char q)\n"
                           "{\n"
                           "  char k;\n"
                           "  static char s;\n"
                           "  n = b;\n"
                           "  k = q;\n"
                           "  s = r;\n"
                           "}\n");
  EXPECT_EQ(diagnostics(r, dir), "");
  std::map<int, std::string> lines = by_line(r.out, false);
  EXPECT_EQ(lines[1], "SECTION");
  EXPECT_EQ(lines[10], "MOV8(IND8RAM8(IDRAM8:n),IND8RAM16(IDRAM16:b))");
  EXPECT_EQ(lines[11], "MOV8(IND8RAM16(IDSTK:k),IND8RAM16(IDSTK:q))");
  EXPECT_EQ(lines[12], "MOV8(IND8RAM16(IDRAM16:s),IND8ROM16(IDROM16:r))");
}

TEST(Translate, Aggregates) {
  scratch_dir dir;
  run_result r = translate(dir,
                           "struct S { int a; char b : 3; } s, *ps;\n"
                           "union U { long l; char c[4]; } u;\n"
                           "enum E { A, B = 3 } e;\n"
                           "int arr[4];\n"
                           "char c;\n"
                           "int i;\n"
                           "void f(void)\n"
                           "{\n"
                           "  i = s.a;\n"
                           "  c = s.b;\n"
                           "  s.b = c;\n"
                           "  c = u.c[2];\n"
                           "  i = ps->a;\n"
                           "  i = arr[3];\n"
                           "  e = B;\n"
                           "  i = sizeof(s) + sizeof(arr);\n"
                           "  ps = &s;\n"
                           "}\n");
  EXPECT_EQ(diagnostics(r, dir), "");
  std::map<int, std::string> lines = by_line(r.out);
  EXPECT_EQ(lines[9], "MOV16(i,IND16RAM16(MEMBERRAM16(s)))");
  EXPECT_EQ(lines[10], "MOV8(c,IND8RAM16(BITFRAM16(s)))");
  EXPECT_EQ(lines[11], "MOV8(IND8RAM16(BITFRAM16(s)),c)");
  // The index steps by one byte for a char array, so element 2 adds 2 to the member's address.
  // Compare arr[3] below, where the element is a two-byte int and the offset folds to 3 * 2 = 6.
  EXPECT_EQ(lines[12], "MOV8(c,IND8RAM16(cop16:B_ADD(MEMBERRAM16(u),CNST16:2)))");
  EXPECT_EQ(lines[13], "MOV16(i,IND16RAM16(MEMBERRAM16(IND24RAM16(ps))))");
  EXPECT_EQ(lines[14], "MOV16(i,IND16RAM16(cop16:B_ADD(IDRAM16:arr,CNST16:6)))");
  EXPECT_EQ(lines[15], "MOV8(e,CNST8:3)");
  // The struct takes 3 bytes, two for the int and one for the bit-field, and the array 4 * 2 = 8,
  // so the sum folds to the constant 11.
  EXPECT_EQ(lines[16], "MOV16(i,CNST16:11)");
  EXPECT_EQ(lines[17], "MOV16(ps,IDRAM16:s)");
}

// ---- Operators --------------------------------------------------------------------------------

TEST(Translate, EveryOperator) {
  struct Row {
    const char *statement;
    const char *tree;
  };
  // Each row is one statement of main and its shortened tree. Some operators have no node of their
  // own: != , <= and >= are the negated test of ==, > and <, and unary minus is a multiplication
  // by -1. Call arguments nest with the first outermost. The row for ?: pins label numbers, so a
  // row that takes labels must not be put before it without updating them.
  const Row rows[] = {
      {"c = c + d;", "MOV8(c,cop8:B_ADD(c,d))"},
      {"i = i - j;", "MOV16(i,SUB16(i,j))"},
      {"l = l * i;", "MOV32(l,MUL32S(l,C16TO32S(i)))"},
      {"i = i / j;", "MOV16(i,DIV16S(i,j))"},
      {"u = u % 3;", "MOV8(u,MOD8U(u,CNST8:3))"},
      {"f = f / 2.0;", "MOV32(f,DIVF(f,CNSTF:2.000000))"},
      {"c = c & d;", "MOV8(c,cop8:B_AND(c,d))"},
      {"c = c | d;", "MOV8(c,cop8:B_OR(c,d))"},
      {"c = c ^ d;", "MOV8(c,cop8:B_XOR(c,d))"},
      {"i = i << 2;", "MOV16(i,SHL16(i,CNST8:2))"},
      {"c = c >> 1;", "MOV8(c,SHR8(c,CNST8:1))"},
      {"c = ~c;", "MOV8(c,COM8(c))"},
      {"c = -c;", "MOV8(c,MUL8S(c,CNST8:-1))"},
      {"c = +c;", "MOV8(c,c)"},
      {"c = !c;", "MOV8(c,LNOT(TST8(c)))"},
      {"c = c == d;", "MOV8(c,EQ8(c,d))"},
      {"c = c != d;", "MOV8(c,LNOT(TST8(EQ8(c,d))))"},
      {"c = c < d;", "MOV8(c,LT8S(c,d))"},
      {"c = c > d;", "MOV8(c,GT8S(c,d))"},
      {"c = c <= d;", "MOV8(c,LNOT(TST8(GT8S(c,d))))"},
      {"c = c >= d;", "MOV8(c,LNOT(TST8(LT8S(c,d))))"},
      {"c = c && d;", "MOV8(c,LAND(TST8(c),TST8(d)))"},
      {"c = c || d;", "MOV8(c,LOR(TST8(c),TST8(d)))"},
      {"c = (c, d);", "MOV8(c,RIGHT(c,d))"},
      {"c += d;", "cop8A:B_ADD(c,d)"},
      {"c -= d;", "SUB8A(c,d)"},
      {"c *= d;", "MUL8AS(c,d)"},
      {"c /= d;", "DIV8AS(c,d)"},
      {"u %= d;", "MOD8AU(u,d)"},
      {"c <<= 1;", "SHL8A(c,CNST8:1)"},
      {"c >>= 1;", "SHR8A(c,CNST8:1)"},
      {"c &= d;", "cop8A:B_AND(c,d)"},
      {"c |= d;", "cop8A:B_OR(c,d)"},
      {"c ^= d;", "cop8A:B_XOR(c,d)"},
      {"c++;", "PSTINC8RAM(c)"},
      {"c--;", "PSTDEC8RAM(c)"},
      {"++c;", "PREINC8RAM(c)"},
      {"--c;", "PREDEC8RAM(c)"},
      {"p = &c;", "MOV16(p,IDRAM16:c)"},
      {"c = *p;", "MOV8(c,IND8RAM16(p))"},
      {"i = (int)c;", "MOV16(i,C8TO16S(c))"},
      {"f = i;", "MOV32(f,C16STOF(i))"},
      {"c = l;", "MOV8(c,C32TO8(l))"},
      {"i = sizeof c;", "MOV16(i,CNST16:1)"},
      {"g(c, i);", "CALL(IDROM16:g,ARG8(ARG16(NOP,i),c))"},
      {"i = h();", "MOV16(i,CALL16(IDROM16:h,NOP))"},
      {"c = c ? d : 1;", "MOV8(c,COND8(TST8(c),LEFT(CONDSEP(d,RIGHT(LABEL:___?:_lbl00004,CNST8:1)),LABEL:___?:_lbl00003)))"},
  };
  std::string source =
      "char c, d;\nint i, j;\nlong l;\nfloat f;\nunsigned char u;\nchar *p;\n"
      "void g(char a, int b);\nint h(void);\nvoid main(void)\n{\n";
  const int first = 11;
  for (const Row &row : rows) source += "  " + std::string(row.statement) + "\n";
  source += "}\n";
  scratch_dir dir;
  run_result r = translate(dir, source);
  EXPECT_EQ(diagnostics(r, dir), "");
  std::map<int, std::string> lines = by_line(r.out);
  int line = first;
  for (const Row &row : rows) EXPECT_EQ(lines[line++], row.tree) << row.statement;
}

// ---- Statements and functions -----------------------------------------------------------------

TEST(Translate, ControlFlowLowersToLabelsAndJumps) {
  scratch_dir dir;
  run_result r = translate(dir,
                           "int f(char c, int n)\n"                 // 1
                           "{\n"                                    // 2
                           "  int k;\n"                             // 3
                           "  if (c) k = 1; else k = 2;\n"          // 4
                           "  while (k) { k--; continue; }\n"       // 5
                           "  do k++; while (k < n);\n"             // 6
                           "  for (k = 0; k < 3; k++) break;\n"     // 7
                           "  switch (c) { case 1: k = 0; break; default: ; }\n"  // 8
                           "  goto out;\n"                          // 9
                           "out:\n"                                 // 10
                           "  return k;\n"                          // 11
                           "}\n");
  EXPECT_EQ(diagnostics(r, dir), "");
  std::map<int, std::string> lines = by_line(r.out);
  EXPECT_EQ(lines[1], "NOP ; BFUNCT ; NOP ; NOP");  // the declaration, begin, the two parameters
  EXPECT_EQ(lines[3], "NOP");
  // IF jumps when its tree is true, so the condition is negated to skip to the else part when c is
  // zero.
  EXPECT_EQ(lines[4],
            "IF:___else_lbl00002(TST8(LNOT(TST8(c)))) ; MOV16(k,CNST16:1) ; JMP:___if_lbl00001 ; "
            "LABEL:___else_lbl00002 ; MOV16(k,CNST16:2) ; LABEL:___if_lbl00001");
  // The jump back appears twice: the first comes from continue, the second from the end of the
  // loop body. Both go to the label before the test.
  EXPECT_EQ(lines[5],
            "LABEL:___while_lbl00003 ; IF:___while_lbl00004(TST8(LNOT(TST16(k)))) ; "
            "PSTDEC16RAM(k) ; JMP:___while_lbl00003 ; JMP:___while_lbl00003 ; "
            "LABEL:___while_lbl00004");
  // The test is not negated here, since a true condition jumps back to the body at label 7. Label
  // 5 stands before the test, after the body.
  EXPECT_EQ(lines[6],
            "LABEL:___do_lbl00007 ; PSTINC16RAM(k) ; LABEL:___do_lbl00005 ; "
            "IF:___do_lbl00007(TST8(LT16S(k,n))) ; LABEL:___do_lbl00006");
  // Label 10 precedes the test, label 8 the step and label 9 the exit. The break jumps straight to
  // 9, past the step, while normal flow runs the step and then returns to 10.
  EXPECT_EQ(lines[7],
            "MOV16(k,CNST16:0) ; LABEL:___for_lbl00010 ; IF:___for_lbl00009(TST8(LNOT(TST8(LT16S(k,CNST16:3))))) ; "
            "JMP:___for_lbl00009 ; LABEL:___for_lbl00008 ; PSTINC16RAM(k) ; JMP:___for_lbl00010 ; "
            "LABEL:___for_lbl00009");
  // SWITCH8 carries only the controlling value; the case and default labels follow in source
  // order. The NOP is the empty statement after default.
  EXPECT_EQ(lines[8],
            "SWITCH8(c) ; LABEL:___case_1_lbl00012 ; MOV16(k,CNST16:0) ; JMP:___switchexit_lbl00011 ; "
            "LABEL:___default_lbl00013 ; NOP ; LABEL:___switchexit_lbl00011");
  EXPECT_EQ(lines[9], "JMP:out");
  EXPECT_EQ(lines[10], "LABEL:out");
  EXPECT_EQ(lines[11], "RET16(k)");
  // The return label has number 0 although it is placed last, at the closing brace: the numbers of
  // the statements above start from 1.
  EXPECT_EQ(lines[12], "LABEL:___return_lbl00000 ; EFUNCT");
}

TEST(Translate, LabelNumbersRunOnAcrossFunctions) {
  scratch_dir dir;
  run_result r = translate(dir, "void f(void) { while (1) ; }\nvoid g(void) { while (1) ; }\n");
  std::map<int, std::string> lines = by_line(r.out);
  // In f the return label takes 0 and the loop 1 and 2, so g continues with 3 for its return label
  // and 4 for its loop. Restarting per function would give both the same label names.
  EXPECT_NE(lines[1].find("LABEL:___while_lbl00001"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("LABEL:___while_lbl00004"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("LABEL:___return_lbl00003"), std::string::npos) << lines[2];
}

TEST(Translate, InlineAssemblyAndPragmasAreStatements) {
  scratch_dir dir;
  run_result r = translate(dir,
                           "char x;\n"
                           "void f(void)\n"
                           "{\n"
                           "  _asm\n"
                           "    movwf x, 0\n"
                           "  _endasm\n"
                           "#pragma code other\n"
                           "  x = 1;\n"
                           "}\n");
  EXPECT_EQ(diagnostics(r, dir), "");
  std::map<int, std::string> lines = by_line(r.out);
  EXPECT_EQ(lines[5], "ASM");
  EXPECT_EQ(lines[7], "SECTION");
}

// ---- Diagnostics ------------------------------------------------------------------------------

TEST(Translate, StatementDiagnostics) {
  struct Row {
    const char *source;
    const char *messages;
  };
  const Row rows[] = {
      {"void f(void) {\nbreak;\n}\n",
       "t.c:2:Error [1125] 'break' must appear in a loop or switch statement\n"},
      {"void f(void) {\ncontinue;\n}\n", "t.c:2:Error [1126] 'continue' must appear in a loop statement\n"},
      {"void f(void) {\ncase 1: ;\n}\n", "t.c:2:Error [1114] case label outside switch statement detected\n"},
      {"void f(void) {\ndefault: ;\n}\n",
       "t.c:2:Error [1159] default label outside switch statement detected\n"},
      {"void f(unsigned char c) { switch (c) {\ncase 1: case 257: ;\n} }\n",
       "t.c:2:Error [1515] redefinition of case value 1\n"},
      {"void f(char c) { switch (c) {\ndefault: default: ;\n} }\n",
       "t.c:2:Error [1115] multiple default labels in switch statement\n"},
      {"void f(char c, char k) { switch (c) {\ncase k: ;\n} }\n",
       "t.c:2:Error [1113] integer constant expected for case label value\n"},
      {"void f(float x) {\nswitch (x) { }\n}\n",
       "t.c:2:Error [1112] integer type expected in switch control expression\n"},
      {"void f(void) {\ngoto nowhere;\n}\n", "t.c:2:Error [1111] undefined label 'nowhere' in 'f'\n"},
      {"void f(void) {\nl: ;\nl: ;\n}\n", "t.c:3:Error [1512] redefinition of label 'l'\n"},
      {"int f(void) {\nreturn;\n}\n", "t.c:2:Warning [2053] return value expected\n"},
      {"void f(void) {\nreturn 1;\n}\n", "t.c:2:Warning [2052] unexpected return value\n"},
      {"struct S { char a; } s;\nint f(void) {\nreturn s;\n}\n",
       "t.c:3:Error [1116] type mismatch in return statement\n"},
      {"int *f(int i) {\nreturn i;\n}\n", "t.c:2:Warning [2054] suspicious pointer conversion\n"},
      {"struct S { char a; } s;\nvoid f(void) {\nif (s) ;\n}\n",
       "t.c:3:Error [1117] scalar type expected in 'if' statement\n"},
      {"struct S { char a; } s;\nvoid f(void) {\nwhile (s) ;\n}\n",
       "t.c:3:Error [1118] scalar type expected in 'while' statement\n"},
      {"void f(void) {\nif (0) ; else ;\n}\n", "t.c:2:Warning [2055] expression is always false\n"},
      {"void f(void) {\nif (1) ; else ;\n}\n", "t.c:2:Warning [2056] expression is always true\n"},
      {"void f(void) { }\nvoid f(void) { }\n", "t.c:2:Error [1504] redefinition of 'f'\n"},
      {"int main(void) { return 0; }\n",
       "t.c:1:Error [1157] function 'main' should be declared as 'void main (void)'\n"},
      {"void f(void) {\nchar a[90];\nchar b[6];\n}\n", "t.c:3:Error [1300] stack frame too large\n"},
      {"void g(char a, int b);\nvoid f(void) {\ng(1);\n}\n",
       "t.c:3:Error [1203] too few arguments in function call\n"},
      {"char x;\nvoid f(void) {\nx = y;\n}\n", "t.c:3:Error [1105] symbol 'y' has not been defined\n"},
      {"void f(void) {\n\"ab\" = 1;\n}\n", "t.c:2:Error [1101] lvalue required\n"},
  };
  for (const Row &row : rows) {
    // A fresh directory and run for each row keep one row's errors out of the next one's output.
    scratch_dir dir;
    run_result r = translate(dir, row.source);
    EXPECT_EQ(diagnostics(r, dir), row.messages) << row.source;
  }
}

// A struct known only by its tag where its size is needed: the message, in both programs.
TEST(Translate, IncompleteTagWhereTheSizeIsNeeded) {
  struct Row {
    const char *source;
    const char *messages;
  };
  const Row rows[] = {
      {"struct One small(void) {}\n", "t.c:1:Error [1165] reference to incomplete tag 'One'\n"},
      {"int f(struct Two t) { return 1; }\n", "t.c:1:Error [1165] reference to incomplete tag 'Two'\n"},
      {"void g(void) {\nstruct Three t;\n}\n", "t.c:2:Error [1165] reference to incomplete tag 'Three'\n"},
      {"struct Four h(void);\nvoid k(void) {\nh();\n}\n",
       "t.c:3:Error [1165] reference to incomplete tag 'Four'\n"},
      {"struct S *p, *q;\nvoid k(void) {\n*p = *q;\n}\n", "t.c:3:Error [1165] reference to incomplete tag 'S'\n"},
      {"struct S *p;\nvoid f(struct S);\nvoid k(void) {\nf(*p);\n}\n",
       "t.c:4:Error [1165] reference to incomplete tag 'S'\n"},
      // Pointer arithmetic steps by the pointed-to size; sizeof of an expression measures it.
      {"struct S *p, *q;\nint n;\nvoid k(void) {\np = p + 1;\nn = q - p;\np += 2;\np = &p[1];\n}\n",
       "t.c:4:Error [1207] tag 'S' is incomplete\nt.c:5:Error [1207] tag 'S' is incomplete\n"
       "t.c:6:Error [1207] tag 'S' is incomplete\nt.c:7:Error [1207] tag 'S' is incomplete\n"},
      {"struct S *p;\nunsigned n;\nvoid k(void) {\nn = sizeof *p;\n}\n",
       "t.c:4:Error [1165] reference to incomplete tag 'S'\n"},
  };
  for (const Row &row : rows)
    for (const char *prog : {"vrcvzk-extended", "vrcvzk-nonextended"}) {
      scratch_dir dir;
      dir.write("t.c", row.source);
      // Run directly and without options, because translate() is tied to the extended program and
      // both must give the same messages here.
      run_result r = run_in(dir.path, {program(prog), "t.c"}, no_leak_check);
      EXPECT_EQ(diagnostics(r, dir), row.messages) << prog << "\n" << row.source;
      // The expected texts hold errors only, one to a line, so counting newlines gives the error
      // count that the exit status must equal: 4 for the pointer arithmetic row, 1 for the others.
      EXPECT_EQ(r.status, std::count(row.messages, row.messages + std::strlen(row.messages), '\n'))
          << prog << "\n" << row.source;
      EXPECT_EQ(r.err, "") << prog << "\n" << row.source;
    }
}

TEST(Translate, ErrorsSuppressTheTraceAndCountInTheStatus) {
  scratch_dir dir;
  run_result r = translate(dir, "void f(void) {\nbreak;\ncontinue;\n}\n");
  // One error each for break and continue. Translation goes on after the first, yet no tree is
  // printed even though -x was given.
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(trace(r.out).empty()) << r.out;
}

TEST(Translate, TheTwentyFifthErrorEndsTheRun) {
  std::string source = "char x;\nvoid f(void)\n{\n";
  for (int i = 0; i < 30; ++i) source += "  x = y" + std::to_string(i) + ";\n";
  source += "}\n";
  scratch_dir dir;
  run_result r = translate(dir, source);
  EXPECT_EQ(r.status, 25);
  std::string messages = diagnostics(r, dir);
  size_t count = 0;
  // Searching again from one past the last hit counts each occurrence once.
  for (size_t at = messages.find("[1105]"); at != std::string::npos; at = messages.find("[1105]", at + 1)) ++count;
  EXPECT_EQ(count, 25u);
  EXPECT_NE(messages.find("t.c:28:Error [1105] symbol 'y24' has not been defined\n"), std::string::npos);
  EXPECT_EQ(messages.find("y25"), std::string::npos);
}

TEST(Translate, SyntaxTreeOption) {
  scratch_dir dir;
  // Giving {"-l"} replaces -x, so the output has the H_ names of the syntax tree and no I_ lines
  // for trace() to pick up.
  run_result r = translate(dir, "int x;\n", {"-l"});
  EXPECT_NE(r.out.find("H_DECL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("H_IDENT"), std::string::npos) << r.out;
  EXPECT_TRUE(trace(r.out).empty());
}

TEST(Translate, TagAndTypedefDeclarationsMakeNoStatements) {
  scratch_dir dir;
  run_result r = translate(dir, "struct S { int a; };\ntypedef int T;\nT x;\n");
  EXPECT_EQ(diagnostics(r, dir), "");
  // Each declaration leaves a lone NOP on its own line, the variable as well as the tag and the
  // typedef. Comparing the whole map also rules out statements on any other line.
  EXPECT_EQ(by_line(r.out), (std::map<int, std::string>{{1, "NOP"}, {2, "NOP"}, {3, "NOP"}}));
}

}  // namespace
