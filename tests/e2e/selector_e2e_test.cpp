// Whole functions through the instruction selector: the reduction trace of -x, and the code that
// -s lists with the optimizer off, for statements without values, calls and returns.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::vector<std::string> no_leak_check{"ASAN_OPTIONS=detect_leaks=0"};

run_result compile(const scratch_dir &dir, const std::string &source, std::vector<std::string> options) {
  dir.write("t.c", source);
  std::vector<std::string> args{program("vrcvzk-extended")};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("t.c");
  return run_in(dir.path, args, no_leak_check);
}

// The reducer's lines of the trace ("%4ld: <%5d>", four blanks per level, the rule), without the
// empty statements and function brackets around the code of interest.
std::string reductions(const std::string &out) {
  static const std::regex row(R"(^ *\d+: < *\d+> .*$)");
  static const std::regex bracket(R"(^ *\d+: < *[125]> +stmt: I_(NOP|BFUNCT|EFUNCT)$)");
  std::string s;
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);)
    if (std::regex_match(text, row) && !std::regex_match(text, bracket)) s += text + "\n";
  return s;
}

// The listed code of one function: the text of each line after the address and line columns,
// trailing blanks removed.
std::string code_of(const std::string &out, const std::string &function) {
  std::string s;
  bool inside = false;
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) {
    const size_t column = text.find("): ");
    if (column == std::string::npos) continue;
    std::string item = text.substr(column + 3);
    item.erase(item.find_last_not_of(' ') + 1);
    if (item == "OC_BFUNCT: " + function) {
      inside = true;
    } else if (item == "OC_EFUNCT: " + function) {
      break;
    } else if (inside) {
      s += item + "\n";
    }
  }
  return s;
}

struct Case {
  const char *what;
  std::string source;
  std::string trace;  // reductions of the whole unit
  std::string code;   // the listed code of f
};

void check(const Case &c) {
  SCOPED_TRACE(c.what);
  scratch_dir dir;
  const run_result r = compile(dir, c.source, {"-x", "-s", "-O-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(reductions(r.out), c.trace);
  EXPECT_EQ(code_of(r.out, "f"), c.code);
}

// ---- Statements without values -----------------------------------------------------------------

TEST(SelectorE2E, EmptyFunctionsLabelsGotosAssemblyAndPragmas) {
  scratch_dir dir;
  const run_result r = compile(dir,
                               "void e(void) {}\n"
                               "#pragma code other\n"
                               "void g(void) { _asm nop _endasm }\n"
                               "#pragma code\n"
                               "void f(void)\n"
                               "{\n"
                               "l1:\n"
                               "  goto l1;\n"
                               "}\n",
                               {"-x", "-s", "-O-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(reductions(r.out),
            "   1: <   12>    stmt: label\n"
            "   1: <   13>        label: I_LABEL\n"
            "   3: <    3>    stmt: I_ASM\n"
            "   3: <   12>    stmt: label\n"
            "   3: <   13>        label: I_LABEL\n"
            "   7: <   12>    stmt: label\n"
            "   7: <   13>        label: I_LABEL\n"
            "   8: < 1475>    stmt: I_JMP\n"
            "   9: <   12>    stmt: label\n"
            "   9: <   13>        label: I_LABEL\n");
  EXPECT_EQ(code_of(r.out, "e"), "return 0\n");
  EXPECT_EQ(code_of(r.out, "g"), "nop\nOC_LABEL: ___return_lbl00001\nreturn 0\n");
  EXPECT_EQ(code_of(r.out, "f"), "bra -1\nreturn 0\n");
}

// A section statement can stand only between functions: the matcher has no rule for it.
TEST(SelectorE2E, SectionPragmaInsideABodyIsFatal) {
  scratch_dir dir;
  const run_result r = compile(dir, "void f(void)\n{\n#pragma code other\n}\n", {});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Bad terminal I_SECTION\n"), std::string::npos) << r.out;
}

// ---- Calls --------------------------------------------------------------------------------------

TEST(SelectorE2E, Calls) {
  const std::string callee = "        prom24: prom16\n";
  check({"no arguments, no value", "void g(void);\nvoid f(void)\n{\n  g();\n}\n",
         "   4: < 3857>    stmt: I_CALL(prom24,args)\n"
         "   4: < 2389>        prom24: prom16\n"
         "   4: < 2380>            prom16: I_IDROM16\n"
         "   4: < 3822>        args: I_NOP\n"
         "   5: <   12>    stmt: label\n"
         "   5: <   13>        label: I_LABEL\n",
         "call g, 0\nword2 g\nreturn 0\n"});
  // The last argument is pushed first; a byte of 0 or 0xFF takes one instruction.
  check({"constant arguments", "char h(char x, char y);\nvoid f(void)\n{\n  h(0, 255);\n}\n",
         "   4: <   63>    stmt: wreg\n"
         "   4: < 3863>        wreg: I_CALL8(prom24,args)\n"
         "   4: < 2389>            prom24: prom16\n"
         "   4: < 2380>                prom16: I_IDROM16\n"
         "   4: < 3825>            args: I_ARG8(args,I_CNST8)\n"
         "   4: < 3826>                args: I_ARG8(args,I_CNST8)\n"
         "   4: < 3822>                    args: I_NOP\n"
         "   5: <   12>    stmt: label\n"
         "   5: <   13>        label: I_LABEL\n",
         "setf POSTINC1, 0\nclrf POSTINC1, 0\ncall h, 0\nword2 h\nsubfsr 1, 2\nreturn 0\n"});
  check({"through a pointer in banked RAM", "void (*fp)(void);\nvoid f(void)\n{\n  fp();\n}\n",
         "   4: < 3860>    stmt: I_CALL(v16ram16,args)\n"
         "   4: < 2419>        v16ram16: I_IND16RAM16(pram16)\n"
         "   4: < 2373>            pram16: I_IDRAM16\n"
         "   4: < 3822>        args: I_NOP\n"
         "   5: <   12>    stmt: label\n"
         "   5: <   13>        label: I_LABEL\n",
         "movff fp + 1\nword2 PCLATH\nmovlb high( fp )\nmovf fp, 0, 1\ncallw\nreturn 0\n"});
  // An unused aggregate result still gets its room in the call block.
  check({"aggregate result unused", "struct S { char c[6]; };\nstruct S fs(void);\nvoid f(void)\n{\n  fs();\n}\n",
         "   5: < 3885>    stmt: I_CALLX(prom24,args)\n"
         "   5: < 2389>        prom24: prom16\n"
         "   5: < 2380>            prom16: I_IDROM16\n"
         "   5: < 3822>        args: I_NOP\n"
         "   6: <   12>    stmt: label\n"
         "   6: <   13>        label: I_LABEL\n",
         "addfsr 1, 6\ncall fs, 0\nword2 fs\nsubfsr 1, 6\nreturn 0\n"});
}

// Variables as arguments reach the stack through the library-argument classes (marg8 ...).
TEST(SelectorE2E, VariableArguments) {
  check({"two banked bytes", "char a, b;\nchar h(char x, char y);\nvoid f(void)\n{\n  h(a, b);\n}\n",
         "   5: <   63>    stmt: wreg\n"
         "   5: < 3863>        wreg: I_CALL8(prom24,args)\n"
         "   5: < 2389>            prom24: prom16\n"
         "   5: < 2380>                prom16: I_IDROM16\n"
         "   5: < 3824>            args: I_ARG8(args,marg8)\n"
         "   5: < 3824>                args: I_ARG8(args,marg8)\n"
         "   5: < 3822>                    args: I_NOP\n"
         "   5: < 4108>                    marg8: v8ram16\n"
         "   5: < 2414>                        v8ram16: I_IND8RAM16(pram16)\n"
         "   5: < 2373>                            pram16: I_IDRAM16\n"
         "   5: < 4108>                marg8: v8ram16\n"
         "   5: < 2414>                    v8ram16: I_IND8RAM16(pram16)\n"
         "   5: < 2373>                        pram16: I_IDRAM16\n"
         "   6: <   12>    stmt: label\n"
         "   6: <   13>        label: I_LABEL\n",
         "movff b\nword2 POSTINC1\nmovff a\nword2 POSTINC1\ncall h, 0\nword2 h\nsubfsr 1, 2\nreturn 0\n"});
}

// Results taken from where the callee left them.
TEST(SelectorE2E, CallResults) {
  check({"2 bytes from PROD", "int i16(void);\nint w;\nvoid f(void)\n{\n  w = i16();\n}\n",
         "   5: <   67>    stmt: s16ram8\n"
         "   5: <  246>        s16ram8: I_MOV16(I_IND16RAM16(pram16),s16ram8)\n"
         "   5: < 2373>            pram16: I_IDRAM16\n"
         "   5: <  143>            s16ram8: prod\n"
         "   5: < 3868>                prod: retprod\n"
         "   5: < 3869>                    retprod: I_CALL16(prom24,args)\n"
         "   5: < 2389>                        prom24: prom16\n"
         "   5: < 2380>                            prom16: I_IDROM16\n"
         "   5: < 3822>                        args: I_NOP\n"
         "   6: <   12>    stmt: label\n"
         "   6: <   13>        label: I_LABEL\n",
         "call i16, 0\nword2 i16\nmovff PRODL\nword2 w\nmovff PRODL + 1\nword2 w + 1\nreturn 0\n"});
  check({"4 bytes from the return area", "long i32(void);\nlong q;\nvoid f(void)\n{\n  q = i32();\n}\n",
         "   5: <   72>    stmt: v32ram16\n"
         "   5: <  339>        v32ram16: I_MOV32(I_IND32RAM16(pram16),rv32ram16)\n"
         "   5: < 2373>            pram16: I_IDRAM16\n"
         "   5: < 3811>            rv32ram16: retval32\n"
         "   5: < 3879>                retval32: I_CALL32(prom24,args)\n"
         "   5: < 2389>                    prom24: prom16\n"
         "   5: < 2380>                        prom16: I_IDROM16\n"
         "   5: < 3822>                    args: I_NOP\n"
         "   6: <   12>    stmt: label\n"
         "   6: <   13>        label: I_LABEL\n",
         "call i32, 0\nword2 i32\nmovff __RETVAL0\nword2 q\nmovff __RETVAL0 + 1\nword2 q + 1\n"
         "movff __RETVAL0 + 2\nword2 q + 2\nmovff __RETVAL0 + 3\nword2 q + 3\nreturn 0\n"});
}

// The aggregate is copied out of the call block before the block is dropped.
// Waits for the post-order action of rule 365 (the aggregate store).
TEST(SelectorE2E, AggregateCallResult) {
  check({"an aggregate into a variable",
         "struct S { char c[6]; } s;\nstruct S fs(void);\nvoid f(void)\n{\n  s = fs();\n}\n",
         "   5: <   73>    stmt: vXram16\n"
         "   5: <  365>        vXram16: I_MOVX(I_INDXRAM16(pram16),rvXram16)\n"
         "   5: < 2373>            pram16: I_IDRAM16\n"
         "   5: < 3884>            rvXram16: I_CALLX(prom24,args)\n"
         "   5: < 2389>                prom24: prom16\n"
         "   5: < 2380>                    prom16: I_IDROM16\n"
         "   5: < 3822>                args: I_NOP\n"
         "   6: <   12>    stmt: label\n"
         "   6: <   13>        label: I_LABEL\n",
         "addfsr 1, 6\ncall fs, 0\nword2 fs\nmovff POSTINC0\nword2 s\nmovff POSTINC0\nword2 s + 1\n"
         "movff POSTINC0\nword2 s + 2\nmovff POSTINC0\nword2 s + 3\nmovff POSTINC0\nword2 s + 4\n"
         "movff POSTINC0\nword2 s + 5\nsubfsr 1, 6\nreturn 0\n"});
}

// The result of the inner call is copied into a temporary while its call block is still
// reserved; that temporary is written after the call, so nothing saves or restores it around it.
TEST(SelectorE2E, AggregateArgumentFromACall) {
  std::string copy, push;
  for (int i = 0; i < 6; ++i) {
    const std::string t = i == 0 ? "__tmp_0" : "__tmp_0 + " + std::to_string(i);
    copy += "movff POSTINC0\nword2 " + t + "\n";
    push += "movff " + t + "\nword2 POSTINC1\n";
  }
  check({"g(fs())",
         "struct S { char c[6]; };\nstruct S fs(void);\nvoid g(struct S v);\nvoid f(void)\n{\n  g(fs());\n}\n",
         "   6: < 3857>    stmt: I_CALL(prom24,args)\n"
         "   6: < 2389>        prom24: prom16\n"
         "   6: < 2380>            prom16: I_IDROM16\n"
         "   6: < 3855>        args: I_ARGX(args,rvXram16)\n"
         "   6: < 3822>            args: I_NOP\n"
         "   6: < 3884>            rvXram16: I_CALLX(prom24,args)\n"
         "   6: < 2389>                prom24: prom16\n"
         "   6: < 2380>                    prom16: I_IDROM16\n"
         "   6: < 3822>                args: I_NOP\n"
         "   7: <   12>    stmt: label\n"
         "   7: <   13>        label: I_LABEL\n",
         "addfsr 1, 6\ncall fs, 0\nword2 fs\n" + copy + "subfsr 1, 6\n" + push +
             "call g, 0\nword2 g\nsubfsr 1, 6\nreturn 0\n"});
}

// ---- Returns ------------------------------------------------------------------------------------

std::string returned(const std::string &decl, const std::string &type, const std::string &value) {
  return decl + type + " f(void)\n{\n  return " + value + ";\n}\n";
}

TEST(SelectorE2E, ReturnsOfConstants) {
  const std::string end =
      "   4: <   12>    stmt: label\n"
      "   4: <   13>        label: I_LABEL\n";
  check({"a byte", returned("", "char", "5"),
         "   3: < 3897>    stmt: I_RET8(wreg)\n"
         "   3: <  127>        wreg: gcnst\n"
         "   3: <  107>            gcnst: icnst\n"
         "   3: <  102>                icnst: I_CNST8\n" + end,
         "movlw 5\nbra 0\nreturn 0\n"});
  check({"a word in PROD", returned("", "int", "0x1234"), "   3: < 3900>    stmt: I_RET16(I_CNST16)\n" + end,
         "movlw 52\nmovwf PRODL, 0\nmovlw 18\nmovwf PRODL + 1, 0\nbra 0\nreturn 0\n"});
  check({"3 bytes in the return area", returned("", "short long", "0x10203"),
         "   3: < 3901>    stmt: I_RET24(retval24)\n"
         "   3: < 3816>        retval24: gcnst\n"
         "   3: <  107>            gcnst: icnst\n"
         "   3: <  104>                icnst: I_CNST24\n" + end,
         "movlb high( __RETVAL0 )\nmovlw 3\nmovwf __RETVAL0, 1\nmovlw 2\nmovwf __RETVAL0 + 1, 1\nmovlw 1\n"
         "movwf __RETVAL0 + 2, 1\nbra 0\nreturn 0\n"});
  check({"4 bytes in the return area", returned("", "long", "0x12FF0078"),
         "   3: < 3904>    stmt: I_RET32(I_CNST32)\n" + end,
         "movlb high( __RETVAL0 )\nmovlw 120\nmovwf __RETVAL0, 1\nclrf __RETVAL0 + 1, 1\n"
         "setf __RETVAL0 + 2, 1\nmovlw 18\nmovwf __RETVAL0 + 3, 1\nbra 0\nreturn 0\n"});
}

TEST(SelectorE2E, ReturnsOfVariables) {
  const std::string end =
      "   5: <   12>    stmt: label\n"
      "   5: <   13>        label: I_LABEL\n";
  const std::string banked =
      "   4: < 2373>                pram16: I_IDRAM16\n";
  check({"a word", returned("int w;\n", "int", "w"),
         "   4: < 3899>    stmt: I_RET16(prod)\n"
         "   4: <  138>        prod: v16ram16\n"
         "   4: < 2419>            v16ram16: I_IND16RAM16(pram16)\n" + banked + end,
         "movff w\nword2 PRODL\nmovff w + 1\nword2 PRODL + 1\nbra 0\nreturn 0\n"});
  check({"3 bytes", returned("short long s;\n", "short long", "s"),
         "   4: < 3901>    stmt: I_RET24(retval24)\n"
         "   4: < 3813>        retval24: v24ram16\n"
         "   4: < 2424>            v24ram16: I_IND24RAM16(pram16)\n" + banked + end,
         "movff s\nword2 __RETVAL0\nmovff s + 1\nword2 __RETVAL0 + 1\nmovff s + 2\nword2 __RETVAL0 + 2\n"
         "bra 0\nreturn 0\n"});
  check({"4 bytes", returned("long q;\n", "long", "q"),
         "   4: < 3903>    stmt: I_RET32(retval32)\n"
         "   4: < 3818>        retval32: v32ram16\n"
         "   4: < 2429>            v32ram16: I_IND32RAM16(pram16)\n" + banked + end,
         "movff q\nword2 __RETVAL0\nmovff q + 1\nword2 __RETVAL0 + 1\nmovff q + 2\nword2 __RETVAL0 + 2\n"
         "movff q + 3\nword2 __RETVAL0 + 3\nbra 0\nreturn 0\n"});
  // The aggregate goes into the caller's call block, its last byte first; with one parameter
  // byte FSR0 starts right on the block's lowest byte.
  check({"an aggregate", "struct S { char c[6]; } s;\nstruct S f(char x)\n{\n  return s;\n}\n",
         "   4: < 3905>    stmt: I_RETX(vXram16)\n"
         "   4: < 2434>        vXram16: I_INDXRAM16(pram16)\n"
         "   4: < 2373>            pram16: I_IDRAM16\n"
         "   5: <   12>    stmt: label\n"
         "   5: <   13>        label: I_LABEL\n",
         "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 2\n"
         "movff FSR2L\nword2 FSR0L\nmovff FSR2L + 1\nword2 FSR0L + 1\n"
         "movff s + 5\nword2 POSTDEC0\nmovff s + 4\nword2 POSTDEC0\nmovff s + 3\nword2 POSTDEC0\n"
         "movff s + 2\nword2 POSTDEC0\nmovff s + 1\nword2 POSTDEC0\nmovff s\nword2 INDF0\n"
         "bra 0\nsubfsr 1, 1\nmovff INDF1\nword2 FSR2L\nreturn 0\n"});
}

// A byte in RAM or in the frame is loaded into W.
TEST(SelectorE2E, ReturnsOfByteVariables) {
  const std::string end =
      "   5: <   12>    stmt: label\n"
      "   5: <   13>        label: I_LABEL\n";
  check({"a byte", returned("char a;\n", "char", "a"),
         "   4: < 3897>    stmt: I_RET8(wreg)\n"
         "   4: <  464>        wreg: wreg_Z\n"
         "   4: <  123>            wreg_Z: v8ram16\n"
         "   4: < 2414>                v8ram16: I_IND8RAM16(pram16)\n"
         "   4: < 2373>                    pram16: I_IDRAM16\n" + end,
         "movlb high( a )\nmovf a, 0, 1\nbra 0\nreturn 0\n"});
  check({"a parameter", "char f(char x)\n{\n  return x;\n}\n",
         "   3: < 3897>    stmt: I_RET8(wreg)\n"
         "   3: <  464>        wreg: wreg_Z\n"
         "   3: <  124>            wreg_Z: v8stk_i\n"
         "   3: < 2415>                v8stk_i: I_IND8RAM16(pstk_i)\n"
         "   3: < 2377>                    pstk_i: I_IDSTK\n"
         "   4: <   12>    stmt: label\n"
         "   4: <   13>        label: I_LABEL\n",
         "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 2\nmovf 0, 0, 0\nbra 0\n"
         "subfsr 1, 1\nmovff INDF1\nword2 FSR2L\nreturn 0\n"});
}

}  // namespace
