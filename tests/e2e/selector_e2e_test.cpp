// Whole functions through the instruction selector: the reduction trace of -x, and the code that
// -s lists with the optimizer off, for statements without values, calls, returns, stores and
// arithmetic.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Handed to run_in with each compiler run. In a build with AddressSanitizer this setting turns
// leak detection off; a leak report would go to stderr and change the exit status, and check()
// wants an empty stderr and status 0. A program built without the sanitizer ignores the variable.
const std::vector<std::string> no_leak_check{"ASAN_OPTIONS=detect_leaks=0"};

// Writes the source as t.c into the scratch directory and runs the chosen compiler there on that
// one file. It judges nothing itself: the caller looks at status, stdout and stderr in the
// returned run_result. The extended compiler is the default; the tests of the other grammar pass
// its name as the last argument.
run_result compile(const scratch_dir &dir, const std::string &source, std::vector<std::string> options,
                   const char *compiler = "vrcvzk-extended") {
  dir.write("t.c", source);
  // The argument vector starts with the program itself, then the options in the caller's order,
  // then the source name. An empty option list is fine and leaves just the program and t.c.
  std::vector<std::string> args{program(compiler)};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("t.c");
  // The file name in the arguments is relative, so the run has to start in dir.path for the
  // compiler to find the source written above.
  return run_in(dir.path, args, no_leak_check);
}

// The reducer's lines of the trace ("%4ld: <%5d>", four blanks per level, the rule), without the
// empty statements and function brackets around the code of interest.
std::string reductions(const std::string &out) {
  // A row needs a source line number, a rule number in angle brackets and a blank after the
  // bracket. "   4: < 3857>    stmt: I_CALL(prom24,args)" passes, while lines of the code listing
  // that share the same stdout do not have this shape. The pattern is static because building a
  // regex is costly and this function runs for many cases.
  static const std::regex row(R"(^ *\d+: < *\d+> .*$)");
  // Drops a row only if the rule number is 1, 2 or 5 and the text is one of the three stmt forms.
  // "<   12>    stmt: label" stays, because the digit must stand right before the closing bracket.
  // "args: I_NOP" stays as well, since its left side is not stmt, so the empty end of an argument
  // list remains visible in the expected traces.
  static const std::regex bracket(R"(^ *\d+: < *[125]> +stmt: I_(NOP|BFUNCT|EFUNCT)$)");
  std::string s;
  std::istringstream in(out);
  // Both patterns are matched against the complete line, so a row with anything before or after it
  // is not taken. Each kept row gets its newline back, which is why the expected traces end in
  // "\n". Output without any row gives an empty string, and that fails against a nonempty
  // expectation.
  for (std::string text; std::getline(in, text);)
    if (std::regex_match(text, row) && !std::regex_match(text, bracket)) s += text + "\n";
  return s;
}

// The listed code of one function: the text of each line after the address and line columns,
// trailing blanks removed.
std::string code_of(const std::string &out, const std::string &function) {
  // Scans the listing with one flag: nothing is collected until the opening bracket of the wanted
  // function is met, and the scan ends at its closing bracket. A function that is not in the
  // listing gives an empty string, so the comparison in the caller fails instead of the case
  // passing unnoticed.
  std::string s;
  bool inside = false;
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) {
    // The item text starts after the first "): " of the line. Lines without it are skipped, which
    // also drops the reduction rows when -x and -s are given together: a row such as "stmt:
    // I_RET8(wreg)" has no colon after its closing parenthesis.
    const size_t column = text.find("): ");
    if (column == std::string::npos) continue;
    std::string item = text.substr(column + 3);
    // For an item of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // whole text is erased and no exception is thrown. The trimming has to come before the bracket
    // comparisons below, which need an exact match.
    item.erase(item.find_last_not_of(' ') + 1);
    // The complete item is compared, not a prefix, so asking for "f" does not open at a function
    // named "fs". The bracket line itself is not part of the result.
    if (item == "OC_BFUNCT: " + function) {
      inside = true;
    } else if (item == "OC_EFUNCT: " + function) {
      // Stopping here keeps the code of later functions out of the result, whatever follows in the
      // unit.
      break;
    } else if (inside) {
      // Everything between the brackets is kept in listing order, label lines included: the code
      // of g in the first test contains "OC_LABEL: ___return_lbl00001". The second word of a
      // two-word instruction has a line of its own, shown as "word2" and its operand.
      s += item + "\n";
    }
  }
  return s;
}

// One compilation and what it must produce. The two expectations differ in scope: the trace covers
// each function defined in the source, while the listed code is looked up for a function that must
// be called f. Source line numbers are part of the trace, so adding a line to a source shifts the
// number in each row after it.
struct Case {
  const char *what;
  std::string source;
  std::string trace;  // reductions of the whole unit
  std::string code;   // the listed code of f
};

// Compiles one case in a scratch directory of its own and compares both halves of the output. The
// checks are EXPECTs, so a single run reports a wrong trace and wrong code together; when a rule
// choice changes, usually both differ, and the trace shows where the choice was made.
void check(const Case &c) {
  // Many cases share one TEST and this one function, so without the scoped text a failure would
  // point only at the EXPECT lines below and not at the case.
  SCOPED_TRACE(c.what);
  scratch_dir dir;
  // -x prints the reductions and -s the code, both to stdout. -O- keeps the optimizer away, so the
  // listing shows what the selected rules emit, including repeated bank selections and branches to
  // the next instruction.
  const run_result r = compile(dir, c.source, {"-x", "-s", "-O-"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Any text on stderr fails the case, so the sources must compile without a diagnostic there even
  // when the exit status is 0.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(reductions(r.out), c.trace);
  EXPECT_EQ(code_of(r.out, "f"), c.code);
}

// ---- Statements without values -----------------------------------------------------------------

TEST(SelectorE2E, EmptyFunctionsLabelsGotosAssemblyAndPragmas) {
  // Three functions in one unit show which statements leave reductions. Each function ends with a
  // label row carrying the line of its closing brace, even the empty one. The rows for the
  // brackets are filtered out by reductions(), so e contributes just its two label rows.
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
  // The assembly text passes through as it was written. code_of keeps the label line, so the
  // generated label name and its number are part of the expectation, and an added return label
  // earlier in the unit could change it.
  EXPECT_EQ(code_of(r.out, "g"), "nop\nOC_LABEL: ___return_lbl00001\nreturn 0\n");
  // A BRA counts in instruction words from the instruction after it, so -1 is the branch itself.
  // That is right here because l1 marks the goto statement and nothing stands between the two.
  EXPECT_EQ(code_of(r.out, "f"), "bra -1\nreturn 0\n");
}

// A section statement reaches the matcher only between functions (it has no rule for one in a
// body): in a body it takes effect for the next function.
TEST(SelectorE2E, SectionPragmaInsideABodyIsNotSelected) {
  // Compiled without options, so there is neither a trace nor a listing to compare. The test asks
  // only that the compiler exits with 0 and that the matcher's complaint is missing from stdout.
  scratch_dir dir;
  const run_result r = compile(dir, "void f(void)\n{\n#pragma code other\n}\n", {});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Bad terminal"), std::string::npos) << r.out;
}

// ---- Calls --------------------------------------------------------------------------------------

TEST(SelectorE2E, Calls) {
  const std::string callee = "        prom24: prom16\n";
  // The plain form of a direct call. CALL takes two words, hence the "word2 g" line. The row
  // "args: I_NOP" is the end of the argument list; as nothing was pushed, no SUBFSR follows the
  // call. In the next case two argument bytes were pushed and "subfsr 1, 2" takes them off again.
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
  // CALLW builds its target from PCLATH and W, so the high byte of fp goes to PCLATH and the low
  // byte to W before it. MOVFF carries a full data address and needs no bank; MOVF is banked here,
  // so MOVLB has to come right before it. CALLW is a single word and has no word2 line.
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
  // b is pushed before a, the same order as with constants. Each byte goes from RAM to POSTINC1 by
  // one MOVFF, which needs neither W nor a bank selection, and FSR1 moves up with each push. After
  // the call "subfsr 1, 2" removes the two bytes. The result left in W is not used, so nothing
  // stores it.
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
  // The chain s16ram8, prod, retprod shows where the value is: the caller finds the word in PRODL
  // and PRODL + 1 and copies it, low byte first. Nothing may write PROD between the call and these
  // two moves. An int function's own side of this agreement is checked in ReturnsOfConstants and
  // ReturnsOfVariables.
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
  // A value of 4 bytes does not fit PROD and comes back in the area starting at __RETVAL0, lowest
  // byte first. MOVFF moves memory to memory, so four of them do the copy with no bank selection.
  // The returning side fills the same area in the return tests below.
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
  // "addfsr 1, 6" reserves the six bytes of the structure before the call and "subfsr 1, 6" gives
  // them back. The caller reads the result upward through POSTINC0 without loading FSR0 first, so
  // it depends on the callee leaving FSR0 at the first byte. The aggregate return below does so:
  // its last store, of byte 0, goes through INDF0.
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
  // The expected moves are built in a loop because the six bytes follow one pattern: copy takes
  // them from the call block into the temporary, push takes them from the temporary onto the
  // software stack.
  std::string copy, push;
  for (int i = 0; i < 6; ++i) {
    // The listing prints offset 0 as the bare name, so byte 0 is "__tmp_0" and byte 5 is "__tmp_0
    // + 5".
    const std::string t = i == 0 ? "__tmp_0" : "__tmp_0 + " + std::to_string(i);
    copy += "movff POSTINC0\nword2 " + t + "\n";
    // Pushed from byte 0 upward through POSTINC1, so the structure lies on the software stack in
    // the same byte order as in memory.
    push += "movff " + t + "\nword2 POSTINC1\n";
  }
  // The stack pointer FSR1 has to balance over the two calls: up 6 for the result block of fs,
  // down 6 once it is copied, up 6 again by the pushes for g, down 6 after g. The temporary is
  // what allows the block of fs to be dropped before the argument of g is pushed in its place.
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

// Where a constant result is put depends on its size: one byte in W, two in PROD, three or four in
// the area at __RETVAL0. In each case "bra 0" follows the value: the return statement branches to
// the common exit, which here is the very next instruction, and without the optimizer the branch
// stays.
TEST(SelectorE2E, ReturnsOfConstants) {
  const std::string end =
      "   4: <   12>    stmt: label\n"
      "   4: <   13>        label: I_LABEL\n";
  // A byte constant climbs from icnst to gcnst to wreg before I_RET8 takes it, so the constant
  // ends up as a single MOVLW. The wider cases below skip part of that chain, as rules such as
  // I_RET16(I_CNST16) match the constant directly.
  check({"a byte", returned("", "char", "5"),
         "   3: < 3897>    stmt: I_RET8(wreg)\n"
         "   3: <  127>        wreg: gcnst\n"
         "   3: <  107>            gcnst: icnst\n"
         "   3: <  102>                icnst: I_CNST8\n" + end,
         "movlw 5\nbra 0\nreturn 0\n"});
  // 0x1234 is split into 0x34 = 52 for PRODL and 0x12 = 18 for PRODL + 1. Both moves have access
  // bit 0, so no bank is selected.
  check({"a word in PROD", returned("", "int", "0x1234"), "   3: < 3900>    stmt: I_RET16(I_CNST16)\n" + end,
         "movlw 52\nmovwf PRODL, 0\nmovlw 18\nmovwf PRODL + 1, 0\nbra 0\nreturn 0\n"});
  // 0x10203 gives the bytes 3, 2 and 1 from the lowest address up. The return area is banked: the
  // one MOVLB at the start serves the three stores, since MOVLW and MOVWF leave the bank register
  // alone.
  check({"3 bytes in the return area", returned("", "short long", "0x10203"),
         "   3: < 3901>    stmt: I_RET24(retval24)\n"
         "   3: < 3816>        retval24: gcnst\n"
         "   3: <  107>            gcnst: icnst\n"
         "   3: <  104>                icnst: I_CNST24\n" + end,
         "movlb high( __RETVAL0 )\nmovlw 3\nmovwf __RETVAL0, 1\nmovlw 2\nmovwf __RETVAL0 + 1, 1\nmovlw 1\n"
         "movwf __RETVAL0 + 2, 1\nbra 0\nreturn 0\n"});
  // From the low end the bytes of 0x12FF0078 are 0x78 = 120, 0, 0xFF and 0x12 = 18. The 0 becomes
  // a CLRF and the 0xFF a SETF, which need no value in W; the other two go through W. The constant
  // was chosen so that the three ways of storing a byte all occur.
  check({"4 bytes in the return area", returned("", "long", "0x12FF0078"),
         "   3: < 3904>    stmt: I_RET32(I_CNST32)\n" + end,
         "movlb high( __RETVAL0 )\nmovlw 120\nmovwf __RETVAL0, 1\nclrf __RETVAL0 + 1, 1\n"
         "setf __RETVAL0 + 2, 1\nmovlw 18\nmovwf __RETVAL0 + 3, 1\nbra 0\nreturn 0\n"});
}

// The same sizes as for constants, now read from banked globals. Each byte is one MOVFF straight
// to its place in PROD or the return area, so none of these listings selects a bank for the
// scalars.
TEST(SelectorE2E, ReturnsOfVariables) {
  const std::string end =
      "   5: <   12>    stmt: label\n"
      "   5: <   13>        label: I_LABEL\n";
  // The address row shared by the three scalar cases. Its indentation is part of the comparison,
  // and it fits because the variable's address sits at the same depth in each of them, below the
  // load and the result register.
  const std::string banked =
      "   4: < 2373>                pram16: I_IDRAM16\n";
  // The word is reduced to prod before I_RET16 takes it, so the load writes PRODL and PRODL + 1
  // directly and the return itself adds only the branch.
  check({"a word", returned("int w;\n", "int", "w"),
         "   4: < 3899>    stmt: I_RET16(prod)\n"
         "   4: <  138>        prod: v16ram16\n"
         "   4: < 2419>            v16ram16: I_IND16RAM16(pram16)\n" + banked + end,
         "movff w\nword2 PRODL\nmovff w + 1\nword2 PRODL + 1\nbra 0\nreturn 0\n"});
  // Three bytes already use the return area: the load is reduced to retval24, and s, s + 1 and s +
  // 2 go to __RETVAL0 and the two bytes after it.
  check({"3 bytes", returned("short long s;\n", "short long", "s"),
         "   4: < 3901>    stmt: I_RET24(retval24)\n"
         "   4: < 3813>        retval24: v24ram16\n"
         "   4: < 2424>            v24ram16: I_IND24RAM16(pram16)\n" + banked + end,
         "movff s\nword2 __RETVAL0\nmovff s + 1\nword2 __RETVAL0 + 1\nmovff s + 2\nword2 __RETVAL0 + 2\n"
         "bra 0\nreturn 0\n"});
  // The same as for 3 bytes with one more move, but by the rules for 32 bits: 3903 takes a
  // retval32 here, whereas the constant of this size went through 3904.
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
  // Used by the first case only. The parameter case has no declaration in front of f, so its rows
  // lie one line earlier and are written out.
  const std::string end =
      "   5: <   12>    stmt: label\n"
      "   5: <   13>        label: I_LABEL\n";
  // "movf a, 0, 1" reads a through the bank register into W, hence the MOVLB before it. W is also
  // the place of a byte result, so nothing more is needed than the branch to the exit.
  check({"a byte", returned("char a;\n", "char", "a"),
         "   4: < 3897>    stmt: I_RET8(wreg)\n"
         "   4: <  464>        wreg: wreg_Z\n"
         "   4: <  123>            wreg_Z: v8ram16\n"
         "   4: < 2414>                v8ram16: I_IND8RAM16(pram16)\n"
         "   4: < 2373>                    pram16: I_IDRAM16\n" + end,
         "movlb high( a )\nmovf a, 0, 1\nbra 0\nreturn 0\n"});
  // A parameter is addressed relative to FSR2. If the caller pushed x at 100, the old FSR2 is
  // saved at 101, FSR1 becomes 102, and 102 - 2 makes FSR2 point at x, which is offset 0 in "movf
  // 0, 0, 0". On the way out "subfsr 1, 1" moves FSR1 back onto the saved byte, and FSR2 is
  // restored from INDF1.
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

// ---- Stores -------------------------------------------------------------------------------------

// Constants: 0 and 0xff bytes need no W; a banked word gets one BANKSEL; a local long stores each
// byte by itself.
TEST(SelectorE2E, StoresOfConstants) {
  // b = 0xff00 needs CLRF for the low byte and SETF for the high one after a single MOVLB. The
  // bytes of 0x12ff0080 are 128, 0, 0xff and 18, stored at frame offsets 1 to 4; offset 0 holds
  // the saved FSR2. "addfsr 1, 4" makes room for l, and "subfsr 1, 5" drops these four bytes and
  // steps onto the saved one.
  check({"into access RAM, banked RAM and a local",
         "#pragma udata access acc\nnear unsigned int a;\n#pragma udata\nunsigned int b;\nvoid f(void)\n{\n"
         "  unsigned long l;\n  a = 0xffff;\n  b = 0xff00;\n  l = 0x12ff0080;\n}\n",
         "   8: <   99>    stmt: gcnst\n"
         "   8: <  107>        gcnst: icnst\n"
         "   8: <  244>            icnst: I_MOV16(I_IND16RAM8(pram8),I_CNST16)\n"
         "   8: < 2369>                pram8: I_IDRAM8\n"
         "   9: <   99>    stmt: gcnst\n"
         "   9: <  107>        gcnst: icnst\n"
         "   9: <  258>            icnst: I_MOV16(I_IND16RAM16(pram16),I_CNST16)\n"
         "   9: < 2373>                pram16: I_IDRAM16\n"
         "  10: <   99>    stmt: gcnst\n"
         "  10: <  349>        gcnst: I_MOV32(I_IND32RAM16(pstk_i),gcnst)\n"
         "  10: < 2377>            pstk_i: I_IDSTK\n"
         "  10: <  107>            gcnst: icnst\n"
         "  10: <  105>                icnst: I_CNST32\n"
         "  11: <   12>    stmt: label\n"
         "  11: <   13>        label: I_LABEL\n",
         "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 1\naddfsr 1, 4\n"
         "setf a, 0\nsetf a + 1, 0\nmovlb high( b )\nclrf b, 1\nsetf b + 1, 1\n"
         "movlw 128\nmovwf 1, 0\nclrf 2, 0\nsetf 3, 0\nmovlw 18\nmovwf 4, 0\n"
         "subfsr 1, 5\nmovff INDF1\nword2 FSR2L\nreturn 0\n"});
}

// The pointer's own code loads FSR0; a byte goes through INDF0, a long through POSTINC0.
TEST(SelectorE2E, StoresThroughPointers) {
  // Each store loads FSR0 afresh from its pointer. The byte store leaves FSR0 where it is by using
  // INDF0; the long store walks up with POSTINC0 and ends one past the last byte, so FSR0 cannot
  // be taken as the pointer's value afterwards. Reading v and w with MOVFF needs no bank.
  check({"a byte and a long through global pointers",
         "unsigned char *pb;\nunsigned long *pl;\nunsigned char v;\nunsigned long w;\nvoid f(void)\n{\n"
         "  *pb = v;\n  *pl = w;\n}\n",
         "   7: <  100>    stmt: rvstructfsr0\n"
         "   7: < 3720>        rvstructfsr0: rv8fsr0\n"
         "   7: <  210>            rv8fsr0: I_MOV8(rv8fsr0,v8ram16)\n"
         "   7: < 2413>                rv8fsr0: I_IND8RAM16(rv16ram8)\n"
         "   7: <  117>                    rv16ram8: rv16ram16\n"
         "   7: <  157>                        rv16ram16: v16ram16\n"
         "   7: < 2419>                            v16ram16: I_IND16RAM16(pram16)\n"
         "   7: < 2373>                                pram16: I_IDRAM16\n"
         "   7: < 2414>                v8ram16: I_IND8RAM16(pram16)\n"
         "   7: < 2373>                    pram16: I_IDRAM16\n"
         "   8: <   72>    stmt: v32ram16\n"
         "   8: <  351>        v32ram16: I_MOV32(rv32fsr0,v32ram16)\n"
         "   8: < 2428>            rv32fsr0: I_IND32RAM16(rv16ram8)\n"
         "   8: <  117>                rv16ram8: rv16ram16\n"
         "   8: <  157>                    rv16ram16: v16ram16\n"
         "   8: < 2419>                        v16ram16: I_IND16RAM16(pram16)\n"
         "   8: < 2373>                            pram16: I_IDRAM16\n"
         "   8: < 2429>            v32ram16: I_IND32RAM16(pram16)\n"
         "   8: < 2373>                pram16: I_IDRAM16\n"
         "   9: <   12>    stmt: label\n"
         "   9: <   13>        label: I_LABEL\n",
         "movff pb\nword2 FSR0L\nmovff pb + 1\nword2 FSR0L + 1\nmovff v\nword2 INDF0\n"
         "movff pl\nword2 FSR0L\nmovff pl + 1\nword2 FSR0L + 1\n"
         "movff w\nword2 POSTINC0\nmovff w + 1\nword2 POSTINC0\nmovff w + 2\nword2 POSTINC0\n"
         "movff w + 3\nword2 POSTINC0\nreturn 0\n"});
  // The last argument is pushed first, so r lies at offsets 0 and 1 and q at 2 and 3: the store
  // through q reads 2 and 3, the one through r reads 0 and 1. FSR2 is lowered by 5, four parameter
  // bytes and the saved FSR2. MOVSF copies a frame slot to a register without using W.
  check({"a byte and a long through pointers in the frame",
         "unsigned char v;\nunsigned long w;\nvoid f(unsigned char *q, unsigned long *r)\n{\n"
         "  *q = v;\n  *r = w;\n}\n",
         "   5: <  100>    stmt: rvstructfsr0\n"
         "   5: < 3720>        rvstructfsr0: rv8fsr0\n"
         "   5: <  210>            rv8fsr0: I_MOV8(rv8fsr0,v8ram16)\n"
         "   5: < 2413>                rv8fsr0: I_IND8RAM16(rv16ram8)\n"
         "   5: <  117>                    rv16ram8: rv16ram16\n"
         "   5: <  164>                        rv16ram16: v16stk_i\n"
         "   5: < 2420>                            v16stk_i: I_IND16RAM16(pstk_i)\n"
         "   5: < 2377>                                pstk_i: I_IDSTK\n"
         "   5: < 2414>                v8ram16: I_IND8RAM16(pram16)\n"
         "   5: < 2373>                    pram16: I_IDRAM16\n"
         "   6: <   72>    stmt: v32ram16\n"
         "   6: <  351>        v32ram16: I_MOV32(rv32fsr0,v32ram16)\n"
         "   6: < 2428>            rv32fsr0: I_IND32RAM16(rv16ram8)\n"
         "   6: <  117>                rv16ram8: rv16ram16\n"
         "   6: <  164>                    rv16ram16: v16stk_i\n"
         "   6: < 2420>                        v16stk_i: I_IND16RAM16(pstk_i)\n"
         "   6: < 2377>                            pstk_i: I_IDSTK\n"
         "   6: < 2429>            v32ram16: I_IND32RAM16(pram16)\n"
         "   6: < 2373>                pram16: I_IDRAM16\n"
         "   7: <   12>    stmt: label\n"
         "   7: <   13>        label: I_LABEL\n",
         "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 5\n"
         "movsf 2\nword2 FSR0L\nmovsf 3\nword2 FSR0L + 1\nmovff v\nword2 INDF0\n"
         "movsf 0\nword2 FSR0L\nmovsf 1\nword2 FSR0L + 1\n"
         "movff w\nword2 POSTINC0\nmovff w + 1\nword2 POSTINC0\nmovff w + 2\nword2 POSTINC0\n"
         "movff w + 3\nword2 POSTINC0\nsubfsr 1, 1\nmovff INDF1\nword2 FSR2L\nreturn 0\n"});
}

// A near member is reached through PLUSW0; one past offset 127, which PLUSW0 would take as
// negative, by moving FSR0 onto it.
TEST(SelectorE2E, StoresIntoMembersThroughAPointer) {
  // a is at offset 0, b at 1, pad covers 2 to 199, and m200 is at 200. Both stores reduce by the
  // same rule, 274, so the trace cannot tell them apart: the choice between W as an index and an
  // addition to FSR0 is made in the rule's action and shows only in the listing. The second
  // addition adds 0 with the carry into the high byte.
  check({"at offsets 1 and 200",
         "struct T { unsigned char a, b, pad[198], m200; } *p;\nunsigned char v;\nvoid f(void)\n{\n"
         "  p->b = v;\n  p->m200 = v;\n}\n",
         "   5: <  274>    stmt: I_MOV8(I_IND8RAM16(I_MEMBERRAM16(I_INDXRAM16(v16ram16))),v8ram16)\n"
         "   5: < 2419>        v16ram16: I_IND16RAM16(pram16)\n"
         "   5: < 2373>            pram16: I_IDRAM16\n"
         "   5: < 2414>        v8ram16: I_IND8RAM16(pram16)\n"
         "   5: < 2373>            pram16: I_IDRAM16\n"
         "   6: <  274>    stmt: I_MOV8(I_IND8RAM16(I_MEMBERRAM16(I_INDXRAM16(v16ram16))),v8ram16)\n"
         "   6: < 2419>        v16ram16: I_IND16RAM16(pram16)\n"
         "   6: < 2373>            pram16: I_IDRAM16\n"
         "   6: < 2414>        v8ram16: I_IND8RAM16(pram16)\n"
         "   6: < 2373>            pram16: I_IDRAM16\n"
         "   7: <   12>    stmt: label\n"
         "   7: <   13>        label: I_LABEL\n",
         "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\nmovlw 1\nmovff v\nword2 PLUSW0\n"
         "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\n"
         "movlw 200\naddwf FSR0L, 1, 0\nmovlw 0\naddwfc FSR0L + 1, 1, 0\nmovff v\nword2 INDF0\nreturn 0\n"});
}

// Between globals every byte is one MOVFF; into a local through W after one BANKSEL.
TEST(SelectorE2E, StructureCopies) {
  // MOVFF needs fixed addresses, which the globals have and a frame slot does not, so the local
  // copy loads each byte into W and stores it at offsets 1 to 5. The stores use access bit 0 and
  // do not touch the bank register, so the one MOVLB for t stays valid for the five reads. The
  // exit drops 5 bytes and the saved one.
  check({"5 bytes into a global and into a local",
         "struct S { unsigned char c[5]; } s, t;\nvoid f(void)\n{\n  struct S l;\n  s = t;\n  l = t;\n}\n",
         "   5: <   73>    stmt: vXram16\n"
         "   5: <  363>        vXram16: I_MOVX(I_INDXRAM16(pram16),vXram16)\n"
         "   5: < 2373>            pram16: I_IDRAM16\n"
         "   5: < 2434>            vXram16: I_INDXRAM16(pram16)\n"
         "   5: < 2373>                pram16: I_IDRAM16\n"
         "   6: <   78>    stmt: vXstk_i\n"
         "   6: <  366>        vXstk_i: I_MOVX(I_INDXRAM16(pstk_i),vXram16)\n"
         "   6: < 2377>            pstk_i: I_IDSTK\n"
         "   6: < 2434>            vXram16: I_INDXRAM16(pram16)\n"
         "   6: < 2373>                pram16: I_IDRAM16\n"
         "   7: <   12>    stmt: label\n"
         "   7: <   13>        label: I_LABEL\n",
         "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 1\naddfsr 1, 5\n"
         "movff t\nword2 s\nmovff t + 1\nword2 s + 1\nmovff t + 2\nword2 s + 2\nmovff t + 3\nword2 s + 3\n"
         "movff t + 4\nword2 s + 4\n"
         "movlb high( t )\nmovf t, 0, 1\nmovwf 1, 0\nmovf t + 1, 0, 1\nmovwf 2, 0\nmovf t + 2, 0, 1\n"
         "movwf 3, 0\nmovf t + 3, 0, 1\nmovwf 4, 0\nmovf t + 4, 0, 1\nmovwf 5, 0\n"
         "subfsr 1, 6\nmovff INDF1\nword2 FSR2L\nreturn 0\n"});
}

// The pointer's own code loads TBLPTR; the byte goes through TABLAT and one table write.
TEST(SelectorE2E, StoresIntoProgramMemory) {
  // The write takes its byte from TABLAT and its address from TBLPTR, so both must be loaded
  // before TBLWT. TBLPTR is loaded again for the second statement although the pointer has not
  // changed, since the optimizer is off. For 0xff SETF fills TABLAT directly and W is not needed.
  check({"a variable and 0xff through a rom pointer",
         "rom unsigned char *rp;\nunsigned char v;\nvoid f(void)\n{\n  *rp = v;\n  *rp = 0xff;\n}\n",
         "   5: <   66>    stmt: s8ram8\n"
         "   5: <  142>        s8ram8: tablat\n"
         "   5: <  220>            tablat: I_MOV8(rv8tblptr,v8ram16)\n"
         "   5: < 2436>                rv8tblptr: I_IND8ROM16(rv16ram8)\n"
         "   5: <  117>                    rv16ram8: rv16ram16\n"
         "   5: <  157>                        rv16ram16: v16ram16\n"
         "   5: < 2419>                            v16ram16: I_IND16RAM16(pram16)\n"
         "   5: < 2373>                                pram16: I_IDRAM16\n"
         "   5: < 2414>                v8ram16: I_IND8RAM16(pram16)\n"
         "   5: < 2373>                    pram16: I_IDRAM16\n"
         "   6: <   99>    stmt: gcnst\n"
         "   6: <  107>        gcnst: icnst\n"
         "   6: <  230>            icnst: I_MOV8(rv8tblptr,I_CNST8)\n"
         "   6: < 2436>                rv8tblptr: I_IND8ROM16(rv16ram8)\n"
         "   6: <  117>                    rv16ram8: rv16ram16\n"
         "   6: <  157>                        rv16ram16: v16ram16\n"
         "   6: < 2419>                            v16ram16: I_IND16RAM16(pram16)\n"
         "   6: < 2373>                                pram16: I_IDRAM16\n"
         "   7: <   12>    stmt: label\n"
         "   7: <   13>        label: I_LABEL\n",
         "movff rp\nword2 TBLPTRL\nmovff rp + 1\nword2 TBLPTRL + 1\nmovff v\nword2 TABLAT\ntblwt\n"
         "movff rp\nword2 TBLPTRL\nmovff rp + 1\nword2 TBLPTRL + 1\nsetf TABLAT, 0\ntblwt\nreturn 0\n"});
}

// An 8-bit increment or decrement is one INCF or DECF on the byte in place: a post form used as
// a value loads the old byte into W first, a pre form names the updated byte itself, and a
// program-memory byte is updated in TABLAT between TBLRD* and TBLWT*.
TEST(SelectorE2E, IncrementsAndDecrementsOfBytes) {
  // As a statement g++ reduces straight to stmt and is a bank selection and an INCF. For r = g--
  // the old value goes to W first, and DECF writes its result back to g and not to W, so W still
  // holds the old value when the bank of r is selected and it is stored.
  check({"banked: g++ as a statement, g-- as a value",
         "unsigned char g, r;\nvoid f(void)\n{\n  g++;\n  r = g--;\n}\n",
         "   4: <  719>    stmt: I_PSTINC8RAM(I_IND8RAM16(pram16))\n"
         "   4: < 2373>        pram16: I_IDRAM16\n"
         "   5: <   63>    stmt: wreg\n"
         "   5: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   5: < 2373>            pram16: I_IDRAM16\n"
         "   5: <  730>            wreg: I_PSTDEC8RAM(I_IND8RAM16(pram16))\n"
         "   5: < 2373>                pram16: I_IDRAM16\n"
         "   6: <   12>    stmt: label\n"
         "   6: <   13>        label: I_LABEL\n",
         "movlb high( g )\nincf g, 1, 1\nmovlb high( g )\nmovf g, 0, 1\ndecf g, 1, 1\n"
         "movlb high( r )\nmovwf r, 1\nreturn 0\n"});
  // l is at frame offset 0 and both operations change it there. After ++l the value is read from
  // the slot by MOVSF, so r receives the updated byte without W or a bank selection. This is the
  // difference from the post form above, where the old value has to be saved before the change.
  check({"a parameter: --l as a statement, ++l as a value",
         "unsigned char r;\nvoid f(unsigned char l)\n{\n  --l;\n  r = ++l;\n}\n",
         "   4: <  463>    stmt: stmt_Z\n"
         "   4: <  751>        stmt_Z: I_PREDEC8RAM(I_IND8RAM16(pstk_i))\n"
         "   4: < 2377>            pstk_i: I_IDSTK\n"
         "   5: <   74>    stmt: v8stk_i\n"
         "   5: <  194>        v8stk_i: I_MOV8(I_IND8RAM16(pram16),v8stk_i)\n"
         "   5: < 2373>            pram16: I_IDRAM16\n"
         "   5: <  742>            v8stk_i: I_PREINC8RAM(I_IND8RAM16(pstk_i))\n"
         "   5: < 2377>                pstk_i: I_IDSTK\n"
         "   6: <   12>    stmt: label\n"
         "   6: <   13>        label: I_LABEL\n",
         "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 2\n"
         "decf 0, 1, 0\nincf 0, 1, 0\nmovsf 0\nword2 r\n"
         "subfsr 1, 1\nmovff INDF1\nword2 FSR2L\nreturn 0\n"});
  // Through a RAM pointer the byte is changed at INDF0, which leaves FSR0 in place, so the same
  // INDF0 then supplies the new value for r. In program memory the byte is read to TABLAT, copied
  // to W for the old value, decremented in TABLAT and written back. The plain table read and write
  // keep TBLPTR on the byte in between.
  check({"through pointers: ++*p, and (*q)-- in program memory",
         "unsigned char *p;\nrom unsigned char *q;\nunsigned char r;\nvoid f(void)\n{\n"
         "  r = ++*p;\n  r = (*q)--;\n}\n",
         "   6: <  100>    stmt: rvstructfsr0\n"
         "   6: < 3720>        rvstructfsr0: rv8fsr0\n"
         "   6: <  195>            rv8fsr0: I_MOV8(I_IND8RAM16(pram16),rv8fsr0)\n"
         "   6: < 2373>                pram16: I_IDRAM16\n"
         "   6: <  744>                rv8fsr0: I_PREINC8RAM(rv8fsr0)\n"
         "   6: < 2413>                    rv8fsr0: I_IND8RAM16(rv16ram8)\n"
         "   6: <  117>                        rv16ram8: rv16ram16\n"
         "   6: <  157>                            rv16ram16: v16ram16\n"
         "   6: < 2419>                                v16ram16: I_IND16RAM16(pram16)\n"
         "   6: < 2373>                                    pram16: I_IDRAM16\n"
         "   7: <   63>    stmt: wreg\n"
         "   7: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   7: < 2373>            pram16: I_IDRAM16\n"
         "   7: <  736>            wreg: I_PSTDEC8ROM(rv8tblptr)\n"
         "   7: < 2436>                rv8tblptr: I_IND8ROM16(rv16ram8)\n"
         "   7: <  117>                    rv16ram8: rv16ram16\n"
         "   7: <  157>                        rv16ram16: v16ram16\n"
         "   7: < 2419>                            v16ram16: I_IND16RAM16(pram16)\n"
         "   7: < 2373>                                pram16: I_IDRAM16\n"
         "   8: <   12>    stmt: label\n"
         "   8: <   13>        label: I_LABEL\n",
         "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\nincf INDF0, 1, 0\nmovff INDF0\nword2 r\n"
         "movff q\nword2 TBLPTRL\nmovff q + 1\nword2 TBLPTRL + 1\n"
         "tblrd\nmovf TABLAT, 0, 0\ndecf TABLAT, 1, 0\ntblwt\nmovlb high( r )\nmovwf r, 1\nreturn 0\n"});
  // n is in access RAM, so DECF has access bit 0 and no MOVLB precedes it. The address of rc is a
  // constant and is put into TBLPTR by two MOVLWs, where a pointer variable would be copied by
  // MOVFF. After the write back TABLAT still holds the new byte, and r is filled from there.
  check({"access RAM: --n as a value; a rom byte: ++rc as a value",
         "#pragma udata access acc\nnear unsigned char n;\n#pragma udata\nrom unsigned char rc;\n"
         "unsigned char r;\nvoid f(void)\n{\n  r = --n;\n  r = ++rc;\n}\n",
         "   8: <   69>    stmt: v8ram16\n"
         "   8: <  111>        v8ram16: v8ram8\n"
         "   8: <  192>            v8ram8: I_MOV8(I_IND8RAM16(pram16),v8ram8)\n"
         "   8: < 2373>                pram16: I_IDRAM16\n"
         "   8: <  748>                v8ram8: I_PREDEC8RAM(I_IND8RAM8(pram8))\n"
         "   8: < 2369>                    pram8: I_IDRAM8\n"
         "   9: <   66>    stmt: s8ram8\n"
         "   9: <  191>        s8ram8: I_MOV8(I_IND8RAM16(pram16),s8ram8)\n"
         "   9: < 2373>            pram16: I_IDRAM16\n"
         "   9: <  142>            s8ram8: tablat\n"
         "   9: <  746>                tablat: I_PREINC8ROM(rv8tblptr)\n"
         "   9: < 2436>                    rv8tblptr: I_IND8ROM16(rv16ram8)\n"
         "   9: <  171>                        rv16ram8: gcnst\n"
         "   9: < 2385>                            gcnst: prom24\n"
         "   9: < 2389>                                prom24: prom16\n"
         "   9: < 2380>                                    prom16: I_IDROM16\n"
         "  10: <   12>    stmt: label\n"
         "  10: <   13>        label: I_LABEL\n",
         "decf n, 1, 0\nmovff n\nword2 r\n"
         "movlw rc\nmovwf TBLPTRL, 0\nmovlw high( rc )\nmovwf TBLPTRL + 1, 0\n"
         "tblrd\nincf TABLAT, 1, 0\ntblwt\nmovff TABLAT\nword2 r\nreturn 0\n"});
}

// ---- 8-bit products, quotients and remainders by constants --------------------------------------

// The byte not in W is multiplied in place; a byte times -1 is copied into its destination and
// negated there; W times 2 is W added to itself.
// Three-byte values take the step of their pointers; four-byte ones are stepped by 1 with one MOVLW 0.
// A far pointer kept in program memory and dereferenced goes to TBLPTR only after its last byte
// has been written back.
TEST(SelectorE2E, IncrementsAndDecrementsOfLongValues) {
  // The carry of the low byte runs through the higher ones by adding or subtracting 0 with carry;
  // MOVLW and MOVFF between them leave the carry alone. For r = u-- each old byte is copied just
  // before it changes, while rl = l-- copies its four bytes first. fi points to 2-byte ints, so
  // its low byte gets an ADDWF of 2 in place of INCF.
  check({"variables: a++ in access RAM, r = u-- and rl = l-- banked, a far pointer to ints fi++",
         "#pragma udata access acc\nnear unsigned short long a;\n#pragma udata\n"
         "unsigned short long u, r;\nunsigned long l, rl;\nfar rom int *fi;\nvoid f(void)\n{\n  a++;\n"
         "  r = u--;\n  fi++;\n  rl = l--;\n}\n",
         "   9: < 1327>    stmt: I_PSTINC24RAM(I_IND24RAM8(pram8))\n"
         "   9: < 2369>        pram8: I_IDRAM8\n  10: <   71>    stmt: v24ram16\n"
         "  10: <  309>        v24ram16: I_MOV24(I_IND24RAM16(pram16),rv24ram16)\n"
         "  10: < 2373>            pram16: I_IDRAM16\n"
         "  10: < 1338>            rv24ram16: I_PSTDEC24RAM(I_IND24RAM16(pram16))\n"
         "  10: < 2373>                pram16: I_IDRAM16\n"
         "  11: < 1329>    stmt: I_PSTINC24RAM(I_IND24RAM16(pram16))\n"
         "  11: < 2373>        pram16: I_IDRAM16\n  12: <   72>    stmt: v32ram16\n"
         "  12: <  339>        v32ram16: I_MOV32(I_IND32RAM16(pram16),rv32ram16)\n"
         "  12: < 2373>            pram16: I_IDRAM16\n"
         "  12: < 1438>            rv32ram16: I_PSTDEC32RAM(I_IND32RAM16(pram16))\n"
         "  12: < 2373>                pram16: I_IDRAM16\n  13: <   12>    stmt: label\n"
         "  13: <   13>        label: I_LABEL\n",
         "incf a, 1, 0\nmovlw 0\naddwfc a + 1, 1, 0\nmovlw 0\naddwfc a + 2, 1, 0\nmovlb high( u )\n"
         "movff u\nword2 r\ndecf u, 1, 1\nmovff u + 1\nword2 r + 1\nmovlw 0\nsubwfb u + 1, 1, 1\n"
         "movff u + 2\nword2 r + 2\nmovlw 0\nsubwfb u + 2, 1, 1\nmovlb high( fi )\nmovlw 2\n"
         "addwf fi, 1, 1\nmovlw 0\naddwfc fi + 1, 1, 1\nmovlw 0\naddwfc fi + 2, 1, 1\n"
         "movlb high( l )\nmovff l\nword2 rl\nmovff l + 1\nword2 rl + 1\nmovff l + 2\nword2 rl + 2\n"
         "movff l + 3\nword2 rl + 3\ndecf l, 1, 1\nmovlw 0\nsubwfb l + 1, 1, 1\nsubwfb l + 2, 1, 1\n"
         "subwfb l + 3, 1, 1\nreturn 0\n"});
  // With POSTINC0 as both source and destination an instruction changes the byte and moves FSR0 to
  // the next one. In rl = (*p)++ the old byte is therefore copied from INDF0 before the step. In r
  // = ++*q the order is reversed: INDF0 is changed first, then POSTINC0 delivers the new byte and
  // moves on.
  check({"through FSR0: (*p)--, rl = (*p)++ on 32 bits, r = ++*q on 24",
         "unsigned long *p, rl;\nunsigned short long *q, r;\nvoid f(void)\n{\n  (*p)--;\n"
         "  rl = (*p)++;\n  r = ++*q;\n}\n",
         "   5: < 1445>    stmt: I_PSTDEC32RAM(rv32fsr0)\n"
         "   5: < 2428>        rv32fsr0: I_IND32RAM16(rv16ram8)\n"
         "   5: <  117>            rv16ram8: rv16ram16\n"
         "   5: <  157>                rv16ram16: v16ram16\n"
         "   5: < 2419>                    v16ram16: I_IND16RAM16(pram16)\n"
         "   5: < 2373>                        pram16: I_IDRAM16\n   6: <   72>    stmt: v32ram16\n"
         "   6: <  339>        v32ram16: I_MOV32(I_IND32RAM16(pram16),rv32ram16)\n"
         "   6: < 2373>            pram16: I_IDRAM16\n"
         "   6: < 1442>            rv32ram16: I_PSTINC32RAM(rv32fsr0)\n"
         "   6: < 2428>                rv32fsr0: I_IND32RAM16(rv16ram8)\n"
         "   6: <  117>                    rv16ram8: rv16ram16\n"
         "   6: <  157>                        rv16ram16: v16ram16\n"
         "   6: < 2419>                            v16ram16: I_IND16RAM16(pram16)\n"
         "   6: < 2373>                                pram16: I_IDRAM16\n"
         "   7: <   71>    stmt: v24ram16\n"
         "   7: <  309>        v24ram16: I_MOV24(I_IND24RAM16(pram16),rv24ram16)\n"
         "   7: < 2373>            pram16: I_IDRAM16\n"
         "   7: < 1317>            rv24ram16: I_PREINC24RAM(rv24fsr0)\n"
         "   7: < 2423>                rv24fsr0: I_IND24RAM16(rv16ram8)\n"
         "   7: <  117>                    rv16ram8: rv16ram16\n"
         "   7: <  157>                        rv16ram16: v16ram16\n"
         "   7: < 2419>                            v16ram16: I_IND16RAM16(pram16)\n"
         "   7: < 2373>                                pram16: I_IDRAM16\n"
         "   8: <   12>    stmt: label\n   8: <   13>        label: I_LABEL\n",
         "movff p\nword2 FSR0L\nmovff p + 1\nword2 FSR0L + 1\ndecf POSTINC0, 1, 0\nmovlw 0\n"
         "subwfb POSTINC0, 1, 0\nsubwfb POSTINC0, 1, 0\nsubwfb POSTINC0, 1, 0\nmovff p\nword2 FSR0L\n"
         "movff p + 1\nword2 FSR0L + 1\nmovff INDF0\nword2 rl\nincf POSTINC0, 1, 0\nmovlw 0\n"
         "movff INDF0\nword2 rl + 1\naddwfc POSTINC0, 1, 0\nmovff INDF0\nword2 rl + 2\n"
         "addwfc POSTINC0, 1, 0\nmovff INDF0\nword2 rl + 3\naddwfc INDF0, 1, 0\nmovff q\nword2 FSR0L\n"
         "movff q + 1\nword2 FSR0L + 1\nincf INDF0, 1, 0\nmovff POSTINC0\nword2 r\nmovlw 0\n"
         "addwfc INDF0, 1, 0\nmovff POSTINC0\nword2 r + 1\nmovlw 0\naddwfc INDF0, 1, 0\n"
         "movff POSTINC0\nword2 r + 2\nreturn 0\n"});
  // Each byte is read, changed in TABLAT and written back, and the write with postincrement moves
  // TBLPTR to the next byte. While rp is being stepped TBLPTR addresses rp itself, so the new
  // pointer has to wait elsewhere: two bytes in PROD and the third at INDF1, the free byte at the
  // top of the software stack.
  check({"in program memory: ru--, r = ru++, and a far pointer kept there, c = *++rp",
         "far rom char * rom rp;\nrom unsigned short long ru;\nunsigned short long r;\nchar c;\n"
         "void f(void)\n{\n  ru--;\n  r = ru++;\n  c = *++rp;\n}\n",
         "   7: < 1342>    stmt: I_PSTDEC24ROM(rv24tblptr)\n"
         "   7: < 2444>        rv24tblptr: I_IND24ROM16(rv16ram8)\n"
         "   7: <  171>            rv16ram8: gcnst\n   7: < 2385>                gcnst: prom24\n"
         "   7: < 2389>                    prom24: prom16\n"
         "   7: < 2380>                        prom16: I_IDROM16\n   8: <   71>    stmt: v24ram16\n"
         "   8: <  309>        v24ram16: I_MOV24(I_IND24RAM16(pram16),rv24ram16)\n"
         "   8: < 2373>            pram16: I_IDRAM16\n"
         "   8: < 1333>            rv24ram16: I_PSTINC24ROM(rv24tblptr)\n"
         "   8: < 2444>                rv24tblptr: I_IND24ROM16(rv16ram8)\n"
         "   8: <  171>                    rv16ram8: gcnst\n"
         "   8: < 2385>                        gcnst: prom24\n"
         "   8: < 2389>                            prom24: prom16\n"
         "   8: < 2380>                                prom16: I_IDROM16\n"
         "   9: <   66>    stmt: s8ram8\n   9: <  142>        s8ram8: tablat\n"
         "   9: <  196>            tablat: I_MOV8(I_IND8RAM16(pram16),rv8tblptr)\n"
         "   9: < 2373>                pram16: I_IDRAM16\n"
         "   9: < 2438>                rv8tblptr: I_IND8ROM24(rv24ram8)\n"
         "   9: <  118>                    rv24ram8: rv24ram16\n"
         "   9: < 1319>                        rv24ram16: I_PREINC24ROM(rv24tblptr)\n"
         "   9: < 2444>                            rv24tblptr: I_IND24ROM16(rv16ram8)\n"
         "   9: <  171>                                rv16ram8: gcnst\n"
         "   9: < 2385>                                    gcnst: prom24\n"
         "   9: < 2389>                                        prom24: prom16\n"
         "   9: < 2380>                                            prom16: I_IDROM16\n"
         "  10: <   12>    stmt: label\n  10: <   13>        label: I_LABEL\n",
         "movlw ru\nmovwf TBLPTRL, 0\nmovlw high( ru )\nmovwf TBLPTRL + 1, 0\ntblrd\n"
         "decf TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovlw 0\nsubwfb TABLAT, 1, 0\ntblwtpostinc\ntblrd\n"
         "movlw 0\nsubwfb TABLAT, 1, 0\ntblwtpostinc\nmovlw ru\nmovwf TBLPTRL, 0\nmovlw high( ru )\n"
         "movwf TBLPTRL + 1, 0\ntblrd\nmovff TABLAT\nword2 r\nincf TABLAT, 1, 0\ntblwtpostinc\ntblrd\n"
         "movff TABLAT\nword2 r + 1\nmovlw 0\naddwfc TABLAT, 1, 0\ntblwtpostinc\ntblrd\nmovff TABLAT\n"
         "word2 r + 2\nmovlw 0\naddwfc TABLAT, 1, 0\ntblwtpostinc\nmovlw rp\nmovwf TBLPTRL, 0\n"
         "movlw high( rp )\nmovwf TBLPTRL + 1, 0\ntblrd\nincf TABLAT, 1, 0\nmovff TABLAT\n"
         "word2 PRODL\ntblwtpostinc\ntblrd\nmovlw 0\naddwfc TABLAT, 1, 0\nmovff TABLAT\n"
         "word2 PRODL + 1\ntblwtpostinc\ntblrd\nmovlw 0\naddwfc TABLAT, 1, 0\nmovff TABLAT\n"
         "word2 INDF1\ntblwtpostinc\nmovff PRODL\nword2 TBLPTRL\nmovff PRODL + 1\nword2 TBLPTRL + 1\n"
         "movff INDF1\nword2 TBLPTRL + 2\ntblrd\nmovff TABLAT\nword2 c\nreturn 0\n"});
}

// Three products that are selected in three different ways: two variables by the multiply
// instruction, a factor of -1 by rule 614 and a factor of 2 by rule 682. The trace must show these
// special rules being chosen, not just a listing with the right value.
TEST(SelectorE2E, ByteProducts) {
  // For a * b only PRODL is taken, the product modulo 256. For s * -1 the byte is first copied
  // into t and negated there, so s stays unchanged: 5 becomes 251, which is -5 as a signed byte.
  // "addwf WREG, 0, 0" doubles W with the same wrap: 200 gives 400 - 256 = 144.
  check({"a product, a byte times -1 into its destination, W times 2",
         "unsigned char a, b, r;\nsigned char s, t;\nvoid f(void)\n{\n  r = a * b;\n  t = s * -1;\n  r = a * 2;\n}\n",
         "   5: <   66>    stmt: s8ram8\n"
         "   5: <  191>        s8ram8: I_MOV8(I_IND8RAM16(pram16),s8ram8)\n"
         "   5: < 2373>            pram16: I_IDRAM16\n"
         "   5: <  141>            s8ram8: prodl\n"
         "   5: <  650>                prodl: I_MUL8U(wreg,v8ram16)\n"
         "   5: <  464>                    wreg: wreg_Z\n"
         "   5: <  123>                        wreg_Z: v8ram16\n"
         "   5: < 2414>                            v8ram16: I_IND8RAM16(pram16)\n"
         "   5: < 2373>                                pram16: I_IDRAM16\n"
         "   5: < 2414>                    v8ram16: I_IND8RAM16(pram16)\n"
         "   5: < 2373>                        pram16: I_IDRAM16\n"
         "   6: <   69>    stmt: v8ram16\n"
         "   6: <  197>        v8ram16: I_MOV8(I_IND8RAM16(pram16),rv8ram16)\n"
         "   6: < 2373>            pram16: I_IDRAM16\n"
         "   6: <  614>            rv8ram16: I_MUL8S(v8ram16,I_CNST8)\n"
         "   6: < 2414>                v8ram16: I_IND8RAM16(pram16)\n"
         "   6: < 2373>                    pram16: I_IDRAM16\n"
         "   7: <   63>    stmt: wreg\n"
         "   7: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   7: < 2373>            pram16: I_IDRAM16\n"
         "   7: <  464>            wreg: wreg_Z\n"
         "   7: <  682>                wreg_Z: I_MUL8U(wreg,I_CNST8)\n"
         "   7: <  464>                    wreg: wreg_Z\n"
         "   7: <  123>                        wreg_Z: v8ram16\n"
         "   7: < 2414>                            v8ram16: I_IND8RAM16(pram16)\n"
         "   7: < 2373>                                pram16: I_IDRAM16\n"
         "   8: <   12>    stmt: label\n"
         "   8: <   13>        label: I_LABEL\n",
         "movlb high( a )\nmovf a, 0, 1\nmovlb high( b )\nmulwf b, 1\nmovff PRODL\nword2 r\n"
         "movff s\nword2 t\nmovlb high( t )\nnegf t, 1\n"
         "movlb high( a )\nmovf a, 0, 1\naddwf WREG, 0, 0\nmovlb high( r )\nmovwf r, 1\nreturn 0\n"});
}

// Unsigned W by a power of two is a mask and rotations, modulo one an ANDLW; signed W by -1 a
// negation; a remainder by 1 the constant 0.
TEST(SelectorE2E, ByteQuotientsAndRemaindersByConstants) {
  // Division by 32 is a shift by 5: SWAPF moves by 4 and RRNCF by 1. Both rotate, so ANDLW 224 has
  // to clear the low five bits first, or they would come back at the top. For a = 200 the mask
  // leaves 192, the swap 12 and the rotation 6, which is 200 / 32. For a % 1 the listing clears r
  // and never reads a.
  check({"by 32, modulo 16, signed by -1, modulo 1",
         "unsigned char a, r;\nsigned char s, t;\nvoid f(void)\n{\n  r = a / 32;\n  r = a % 16;\n  t = s / -1;\n"
         "  r = a % 1;\n}\n",
         "   5: <   63>    stmt: wreg\n"
         "   5: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   5: < 2373>            pram16: I_IDRAM16\n"
         "   5: <  464>            wreg: wreg_Z\n"
         "   5: <  705>                wreg_Z: I_DIV8U(wreg,I_CNST8)\n"
         "   5: <  464>                    wreg: wreg_Z\n"
         "   5: <  123>                        wreg_Z: v8ram16\n"
         "   5: < 2414>                            v8ram16: I_IND8RAM16(pram16)\n"
         "   5: < 2373>                                pram16: I_IDRAM16\n"
         "   6: <   63>    stmt: wreg\n"
         "   6: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   6: < 2373>            pram16: I_IDRAM16\n"
         "   6: <  464>            wreg: wreg_Z\n"
         "   6: <  716>                wreg_Z: I_MOD8U(wreg,I_CNST8)\n"
         "   6: <  464>                    wreg: wreg_Z\n"
         "   6: <  123>                        wreg_Z: v8ram16\n"
         "   6: < 2414>                            v8ram16: I_IND8RAM16(pram16)\n"
         "   6: < 2373>                                pram16: I_IDRAM16\n"
         "   7: <   63>    stmt: wreg\n"
         "   7: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   7: < 2373>            pram16: I_IDRAM16\n"
         "   7: <  464>            wreg: wreg_Z\n"
         "   7: <  694>                wreg_Z: I_DIV8S(wreg,I_CNST8)\n"
         "   7: <  464>                    wreg: wreg_Z\n"
         "   7: <  123>                        wreg_Z: v8ram16\n"
         "   7: < 2414>                            v8ram16: I_IND8RAM16(pram16)\n"
         "   7: < 2373>                                pram16: I_IDRAM16\n"
         "   8: <   69>    stmt: v8ram16\n"
         "   8: <  197>        v8ram16: I_MOV8(I_IND8RAM16(pram16),rv8ram16)\n"
         "   8: < 2373>            pram16: I_IDRAM16\n"
         "   8: <  170>            rv8ram16: gcnst\n"
         "   8: <  107>                gcnst: icnst\n"
         "   8: <  712>                    icnst: I_MOD8U(v8ram16,I_CNST8)\n"
         "   8: < 2414>                        v8ram16: I_IND8RAM16(pram16)\n"
         "   8: < 2373>                            pram16: I_IDRAM16\n"
         "   9: <   12>    stmt: label\n"
         "   9: <   13>        label: I_LABEL\n",
         "movlb high( a )\nmovf a, 0, 1\nandlw 224\nswapf WREG, 1, 0\nrrncf WREG, 1, 0\nmovlb high( r )\nmovwf r, 1\n"
         "movlb high( a )\nmovf a, 0, 1\nandlw 15\nmovlb high( r )\nmovwf r, 1\n"
         "movlb high( s )\nmovf s, 0, 1\nnegf WREG, 0\nmovlb high( t )\nmovwf t, 1\n"
         "movlb high( r )\nclrf r, 1\nreturn 0\n"});
}

// ---- 8-bit arithmetic ---------------------------------------------------------------------------

// W with a byte, one instruction into W for a byte and a literal, and a byte and a byte as a
// test: Z from the ANDWF itself, no compare.
TEST(SelectorE2E, ByteOperators) {
  check({"a sum, a complement, a successor, a test",
         "#pragma udata access acc\n"
         "near unsigned char n;\n"
         "#pragma udata\n"
         "unsigned char b, r;\n"
         "void f(unsigned char k)\n"
         "{\n"
         "  r = n + b;\n"
         "  r = k ^ 0xFF;\n"
         "  r = 1 + b;\n"
         "  if (n & b)\n"
         "    r = 0;\n"
         "}\n",
         "   7: <   63>    stmt: wreg\n"
         "   7: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   7: < 2373>            pram16: I_IDRAM16\n"
         "   7: <  464>            wreg: wreg_Z\n"
         "   7: <  468>                wreg_Z: I_cop8(v8ram8,wreg)\n"
         "   7: < 2412>                    v8ram8: I_IND8RAM8(pram8)\n"
         "   7: < 2369>                        pram8: I_IDRAM8\n"
         "   7: <  464>                    wreg: wreg_Z\n"
         "   7: <  123>                        wreg_Z: v8ram16\n"
         "   7: < 2414>                            v8ram16: I_IND8RAM16(pram16)\n"
         "   7: < 2373>                                pram16: I_IDRAM16\n"
         "   8: <   63>    stmt: wreg\n"
         "   8: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   8: < 2373>            pram16: I_IDRAM16\n"
         "   8: <  464>            wreg: wreg_Z\n"
         "   8: <  509>                wreg_Z: I_cop8(v8stk_i,I_CNST8)\n"
         "   8: < 2415>                    v8stk_i: I_IND8RAM16(pstk_i)\n"
         "   8: < 2377>                        pstk_i: I_IDSTK\n"
         "   9: <   63>    stmt: wreg\n"
         "   9: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   9: < 2373>            pram16: I_IDRAM16\n"
         "   9: <  464>            wreg: wreg_Z\n"
         "   9: <  532>                wreg_Z: I_cop8(I_CNST8,v8ram16)\n"
         "   9: < 2414>                    v8ram16: I_IND8RAM16(pram16)\n"
         "   9: < 2373>                        pram16: I_IDRAM16\n"
         "  10: < 1478>    stmt: I_IF(bzero)\n"
         "  10: < 1482>        bzero: I_TST8(bzero)\n"
         "  10: < 1490>            bzero: I_LNOT(bnzero)\n"
         "  10: <  465>                bnzero: I_TST8(wreg_Z)\n"
         "  10: <  468>                    wreg_Z: I_cop8(v8ram8,wreg)\n"
         "  10: < 2412>                        v8ram8: I_IND8RAM8(pram8)\n"
         "  10: < 2369>                            pram8: I_IDRAM8\n"
         "  10: <  464>                        wreg: wreg_Z\n"
         "  10: <  123>                            wreg_Z: v8ram16\n"
         "  10: < 2414>                                v8ram16: I_IND8RAM16(pram16)\n"
         "  10: < 2373>                                    pram16: I_IDRAM16\n"
         "  11: <   69>    stmt: v8ram16\n"
         "  11: <  197>        v8ram16: I_MOV8(I_IND8RAM16(pram16),rv8ram16)\n"
         "  11: < 2373>            pram16: I_IDRAM16\n"
         "  11: <  170>            rv8ram16: gcnst\n"
         "  11: <  107>                gcnst: icnst\n"
         "  11: <  102>                    icnst: I_CNST8\n"
         "  10: <   12>    stmt: label\n"
         "  10: <   13>        label: I_LABEL\n"
         "  12: <   12>    stmt: label\n"
         "  12: <   13>        label: I_LABEL\n",
         "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 2\nmovlb high( b )\n"
         "movf b, 0, 1\naddwf n, 0, 0\nmovlb high( r )\nmovwf r, 1\ncomf 0, 0, 0\nmovlb high( r )\n"
         "movwf r, 1\nmovlb high( b )\nincf b, 0, 1\nmovlb high( r )\nmovwf r, 1\nmovlb high( b )\n"
         "movf b, 0, 1\nandwf n, 0, 0\nbz 2\nmovlb high( r )\nclrf r, 1\nsubfsr 1, 1\nmovff INDF1\n"
         "word2 FSR2L\nreturn 0\n"});
}

// W minus a banked byte sets the carry after the bank selection; a byte minus W needs nothing;
// 0xFF minus a byte is its complement, a byte minus 0xFF its successor.
TEST(SelectorE2E, ByteSubtraction) {
  // SUBFWB computes W minus the byte minus the inverted carry, so the carry must be 1 to mean no
  // borrow. SUBWF computes the byte minus W and does not read the carry. 0xFF - n is made as -(n +
  // 1): n = 5 gives 6 and then 250. k - 0xFF is k + 1 modulo 256: 5 gives 6.
  check({"W minus a byte, a byte minus W, 0xFF minus a byte, a byte minus 0xFF",
         "#pragma udata access acc\n"
         "near unsigned char n;\n"
         "#pragma udata\n"
         "unsigned char b, r;\n"
         "void f(unsigned char k)\n"
         "{\n"
         "  r = (n ^ k) - b;\n"
         "  r = b - k;\n"
         "  r = 0xFF - n;\n"
         "  r = k - 0xFF;\n"
         "}\n",
         "   7: <   63>    stmt: wreg\n"
         "   7: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   7: < 2373>            pram16: I_IDRAM16\n"
         "   7: <  464>            wreg: wreg_Z\n"
         "   7: <  565>                wreg_Z: I_SUB8(wreg,v8ram16)\n"
         "   7: <  464>                    wreg: wreg_Z\n"
         "   7: <  468>                        wreg_Z: I_cop8(v8ram8,wreg)\n"
         "   7: < 2412>                            v8ram8: I_IND8RAM8(pram8)\n"
         "   7: < 2369>                                pram8: I_IDRAM8\n"
         "   7: <  464>                            wreg: wreg_Z\n"
         "   7: <  124>                                wreg_Z: v8stk_i\n"
         "   7: < 2415>                                    v8stk_i: I_IND8RAM16(pstk_i)\n"
         "   7: < 2377>                                        pstk_i: I_IDSTK\n"
         "   7: < 2414>                    v8ram16: I_IND8RAM16(pram16)\n"
         "   7: < 2373>                        pram16: I_IDRAM16\n"
         "   8: <   63>    stmt: wreg\n"
         "   8: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   8: < 2373>            pram16: I_IDRAM16\n"
         "   8: <  464>            wreg: wreg_Z\n"
         "   8: <  566>                wreg_Z: I_SUB8(v8ram16,wreg)\n"
         "   8: < 2414>                    v8ram16: I_IND8RAM16(pram16)\n"
         "   8: < 2373>                        pram16: I_IDRAM16\n"
         "   8: <  464>                    wreg: wreg_Z\n"
         "   8: <  124>                        wreg_Z: v8stk_i\n"
         "   8: < 2415>                            v8stk_i: I_IND8RAM16(pstk_i)\n"
         "   8: < 2377>                                pstk_i: I_IDSTK\n"
         "   9: <   63>    stmt: wreg\n"
         "   9: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "   9: < 2373>            pram16: I_IDRAM16\n"
         "   9: <  464>            wreg: wreg_Z\n"
         "   9: <  579>                wreg_Z: I_SUB8(I_CNST8,v8ram8)\n"
         "   9: < 2412>                    v8ram8: I_IND8RAM8(pram8)\n"
         "   9: < 2369>                        pram8: I_IDRAM8\n"
         "  10: <   63>    stmt: wreg\n"
         "  10: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "  10: < 2373>            pram16: I_IDRAM16\n"
         "  10: <  464>            wreg: wreg_Z\n"
         "  10: <  582>                wreg_Z: I_SUB8(v8stk_i,I_CNST8)\n"
         "  10: < 2415>                    v8stk_i: I_IND8RAM16(pstk_i)\n"
         "  10: < 2377>                        pstk_i: I_IDSTK\n"
         "  11: <   12>    stmt: label\n"
         "  11: <   13>        label: I_LABEL\n",
         "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 2\nmovf 0, 0, 0\n"
         "xorwf n, 0, 0\nmovlb high( b )\nbsf STATUS, 0, 0\nsubfwb b, 0, 1\nmovlb high( r )\n"
         "movwf r, 1\nmovf 0, 0, 0\nmovlb high( b )\nsubwf b, 0, 1\nmovlb high( r )\nmovwf r, 1\n"
         "incf n, 0, 0\nnegf WREG, 0\nmovlb high( r )\nmovwf r, 1\nincf 0, 0, 0\nmovlb high( r )\n"
         "movwf r, 1\nsubfsr 1, 1\nmovff INDF1\nword2 FSR2L\nreturn 0\n"});
}

// ---- 16-bit add, and, or, exclusive or -----------------------------------------------------------

const std::string kWords =
    "#pragma udata access acc\nnear unsigned int a;\n#pragma udata\nunsigned int b;\nunsigned int r;\n"
    "unsigned char c;\nunsigned char d;\nrom unsigned char *rp;\nrom unsigned int ri;\n";

TEST(SelectorE2E, WordOperators) {
  // The low bytes are added first and their carry goes into the ADDWFC of the high bytes. The
  // loads, stores and bank selections in between do not change the carry. b and r may lie in
  // different banks, so the bank is selected again at each change between them; a needs none,
  // being in access RAM.
  check({"memory operands: access and banked into banked",
         kWords + "void f(void)\n"
         "{\n"
         "  r = a + b;\n"
         "}\n",
         "  12: <   70>    stmt: v16ram16\n"
         "  12: <  252>        v16ram16: I_MOV16(I_IND16RAM16(pram16),rv16ram16)\n"
         "  12: < 2373>            pram16: I_IDRAM16\n"
         "  12: <  758>            rv16ram16: I_cop16(v16ram8,v16ram16)\n"
         "  12: < 2417>                v16ram8: I_IND16RAM8(pram8)\n"
         "  12: < 2369>                    pram8: I_IDRAM8\n"
         "  12: < 2419>                v16ram16: I_IND16RAM16(pram16)\n"
         "  12: < 2373>                    pram16: I_IDRAM16\n"
         "  13: <   12>    stmt: label\n"
         "  13: <   13>        label: I_LABEL\n",
         "movf a, 0, 0\nmovlb high( b )\naddwf b, 0, 1\nmovlb high( r )\nmovwf r, 1\nmovf a + 1, 0, 0\n"
         "movlb high( b )\naddwfc b + 1, 0, 1\nmovlb high( r + 1 )\nmovwf r + 1, 1\nreturn 0\n"});
  // The result variable is also an operand, so the slot byte goes to W and IORWF writes back to a:
  // two instructions per byte and no temporary. Rule 793 leaves the value in rv16ram8, already in
  // its destination. FSR2 is lowered by 3, the two bytes of p and the saved FSR2.
  check({"a frame slot with the access result itself: in place",
         kWords + "void f(unsigned int p)\n"
         "{\n"
         "  a = p | a;\n"
         "}\n",
         "  12: <   70>    stmt: v16ram16\n"
         "  12: <  112>        v16ram16: v16ram8\n"
         "  12: <  238>            v16ram8: I_MOV16(I_IND16RAM8(pram8),rv16ram8)\n"
         "  12: < 2369>                pram8: I_IDRAM8\n"
         "  12: <  793>                rv16ram8: I_cop16(v16stk_i,v16ram8)\n"
         "  12: < 2420>                    v16stk_i: I_IND16RAM16(pstk_i)\n"
         "  12: < 2377>                        pstk_i: I_IDSTK\n"
         "  12: < 2417>                    v16ram8: I_IND16RAM8(pram8)\n"
         "  12: < 2369>                        pram8: I_IDRAM8\n"
         "  13: <   12>    stmt: label\n"
         "  13: <   13>        label: I_LABEL\n",
         "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 3\nmovf 0, 0, 0\n"
         "iorwf a, 1, 0\nmovf 1, 0, 0\niorwf a + 1, 1, 0\nsubfsr 1, 1\nmovff INDF1\nword2 FSR2L\n"
         "return 0\n"});
  // TBLPTR addresses ri until its second byte has been read, so the sum rp + ri is collected in
  // PROD and moved to TBLPTR afterwards; writing the low byte at once would make the second read
  // go astray. Table reads and MOVWF keep the carry for the ADDWFC, and the single MOVLB for rp
  // serves both additions.
  check({"a program-memory index into TBLPTR: both reads before TBLPTR moves",
         kWords + "void f(void)\n"
         "{\n"
         "  c = rp[ri];\n"
         "}\n",
         "  12: <   66>    stmt: s8ram8\n"
         "  12: <  142>        s8ram8: tablat\n"
         "  12: <  196>            tablat: I_MOV8(I_IND8RAM16(pram16),rv8tblptr)\n"
         "  12: < 2373>                pram16: I_IDRAM16\n"
         "  12: < 2436>                rv8tblptr: I_IND8ROM16(rv16ram8)\n"
         "  12: <  117>                    rv16ram8: rv16ram16\n"
         "  12: <  790>                        rv16ram16: I_cop16(v16ram16,rv16tblptr)\n"
         "  12: < 2419>                            v16ram16: I_IND16RAM16(pram16)\n"
         "  12: < 2373>                                pram16: I_IDRAM16\n"
         "  12: < 2440>                            rv16tblptr: I_IND16ROM16(rv16ram8)\n"
         "  12: <  171>                                rv16ram8: gcnst\n"
         "  12: < 2385>                                    gcnst: prom24\n"
         "  12: < 2389>                                        prom24: prom16\n"
         "  12: < 2380>                                            prom16: I_IDROM16\n"
         "  13: <   12>    stmt: label\n"
         "  13: <   13>        label: I_LABEL\n",
         "movlw ri\nmovwf TBLPTRL, 0\nmovlw high( ri )\nmovwf TBLPTRL + 1, 0\nmovlb high( rp )\n"
         "tblrdpostinc\nmovf TABLAT, 0, 0\naddwf rp, 0, 1\nmovwf PRODL, 0\ntblrdpostinc\n"
         "movf TABLAT, 0, 0\naddwfc rp + 1, 0, 1\nmovwf PRODL + 1, 0\nmovff PRODL\nword2 TBLPTRL\n"
         "movff PRODL + 1\nword2 TBLPTRL + 1\ntblrd\nmovff TABLAT\nword2 c\nreturn 0\n"});
  // Rule 807 covers the conversion together with the operation, so only the low bytes are read and
  // no code is made for the high ones. This is correct because the low byte of an XOR does not
  // depend on the high bytes.
  check({"the low byte alone into a char",
         kWords + "void f(void)\n"
         "{\n"
         "  d = (unsigned char)(b ^ r);\n"
         "}\n",
         "  12: <   63>    stmt: wreg\n"
         "  12: <  190>        wreg: I_MOV8(I_IND8RAM16(pram16),wreg)\n"
         "  12: < 2373>            pram16: I_IDRAM16\n"
         "  12: <  807>            wreg: I_C16TO8(I_cop16(v16ram16,v16ram16))\n"
         "  12: < 2419>                v16ram16: I_IND16RAM16(pram16)\n"
         "  12: < 2373>                    pram16: I_IDRAM16\n"
         "  12: < 2419>                v16ram16: I_IND16RAM16(pram16)\n"
         "  12: < 2373>                    pram16: I_IDRAM16\n"
         "  13: <   12>    stmt: label\n"
         "  13: <   13>        label: I_LABEL\n",
         "movlb high( b )\nmovf b, 0, 1\nmovlb high( r )\nxorwf r, 0, 1\nmovlb high( d )\nmovwf d, 1\n"
         "return 0\n"});
  // c + d can need 9 bits: W holds eight and the carry the ninth, which RLCF rotates into the
  // cleared high byte of r before the next addition overwrites it. With c = 200, d = 100, b = 496:
  // W = 44 and r + 1 = 1; 240 + 44 = 284 stores 28 and carries 1; 1 + 1 + 1 = 3. The result is 3 *
  // 256 + 28 = 796.
  check({"widened bytes with their carry, added to a word",
         kWords + "void f(void)\n"
         "{\n"
         "  r = b + ((unsigned int)c + d);\n"
         "}\n",
         "  12: <   70>    stmt: v16ram16\n"
         "  12: <  252>        v16ram16: I_MOV16(I_IND16RAM16(pram16),rv16ram16)\n"
         "  12: < 2373>            pram16: I_IDRAM16\n"
         "  12: <  843>            rv16ram16: I_cop16(v16ram16,wregC)\n"
         "  12: < 2419>                v16ram16: I_IND16RAM16(pram16)\n"
         "  12: < 2373>                    pram16: I_IDRAM16\n"
         "  12: <  836>                wregC: I_cop16(I_C8TO16U(v8ram16),I_C8TO16U(wreg))\n"
         "  12: < 2414>                    v8ram16: I_IND8RAM16(pram16)\n"
         "  12: < 2373>                        pram16: I_IDRAM16\n"
         "  12: <  464>                    wreg: wreg_Z\n"
         "  12: <  123>                        wreg_Z: v8ram16\n"
         "  12: < 2414>                            v8ram16: I_IND8RAM16(pram16)\n"
         "  12: < 2373>                                pram16: I_IDRAM16\n"
         "  13: <   12>    stmt: label\n"
         "  13: <   13>        label: I_LABEL\n",
         "movlb high( d )\nmovf d, 0, 1\nmovlb high( c )\naddwf c, 0, 1\nmovlb high( r )\nclrf r + 1, 1\n"
         "rlcf r + 1, 1, 1\nmovlb high( b )\naddwf b, 0, 1\nmovlb high( r )\nmovwf r, 1\n"
         "movlb high( b )\nmovf b + 1, 0, 1\nmovlb high( r )\naddwfc r + 1, 1, 1\nreturn 0\n"});
}

// ---- 16-bit subtraction with a constant, a byte in W or a stacked word --------------------------

// In place on the destination the operand's code filled (access and banked), a banked minuend
// minus a widened byte with one BANKSEL, a slot in place, and two call results, the first one
// waiting on the software stack.
TEST(SelectorE2E, SubtractionsWithAConstantAByteInWOrAStackedWord) {
  // For a - 1 and 0x0100 - b the operand is first copied to the destination and then changed
  // there, so here each variable is copied onto itself. In g() - g() the right operand is called
  // first and pushed. "movlw 254" is -2 as an index from FSR1 and reaches its low byte; then FSR1
  // steps down onto the high byte and POSTDEC1 completes the drop of both.
  check({"one rule of each template",
         "#pragma udata access acc\nnear unsigned int a;\n#pragma udata\nunsigned int b;\nunsigned char c;\n"
         "unsigned int g(void);\nvoid f(void)\n{\n  unsigned int l;\n  a = a - 1;\n  b = 0x0100 - b;\n"
         "  l = b - c;\n  l = l - 0x00FF;\n  l = g() - g();\n}\n",
         "  10: <   70>    stmt: v16ram16\n"
         "  10: <  112>        v16ram16: v16ram8\n"
         "  10: <  238>            v16ram8: I_MOV16(I_IND16RAM8(pram8),rv16ram8)\n"
         "  10: < 2369>                pram8: I_IDRAM8\n"
         "  10: < 1049>                rv16ram8: I_SUB16(rv16ram8,I_CNST16)\n"
         "  10: <  117>                    rv16ram8: rv16ram16\n"
         "  10: <  157>                        rv16ram16: v16ram16\n"
         "  10: <  112>                            v16ram16: v16ram8\n"
         "  10: < 2417>                                v16ram8: I_IND16RAM8(pram8)\n"
         "  10: < 2369>                                    pram8: I_IDRAM8\n"
         "  11: <   70>    stmt: v16ram16\n"
         "  11: <  252>        v16ram16: I_MOV16(I_IND16RAM16(pram16),rv16ram16)\n"
         "  11: < 2373>            pram16: I_IDRAM16\n"
         "  11: < 1053>            rv16ram16: I_SUB16(gcnst,rv16ram16)\n"
         "  11: <  107>                gcnst: icnst\n"
         "  11: <  103>                    icnst: I_CNST16\n"
         "  11: <  157>                rv16ram16: v16ram16\n"
         "  11: < 2419>                    v16ram16: I_IND16RAM16(pram16)\n"
         "  11: < 2373>                        pram16: I_IDRAM16\n"
         "  12: <   75>    stmt: v16stk_i\n"
         "  12: <  276>        v16stk_i: I_MOV16(I_IND16RAM16(pstk_i),rv16stk_i)\n"
         "  12: < 2377>            pstk_i: I_IDSTK\n"
         "  12: < 1104>            rv16stk_i: I_SUB16(v16ram16,wregZE)\n"
         "  12: < 2419>                v16ram16: I_IND16RAM16(pram16)\n"
         "  12: < 2373>                    pram16: I_IDRAM16\n"
         "  12: <  429>                wregZE: I_C8TO16U(wreg)\n"
         "  12: <  464>                    wreg: wreg_Z\n"
         "  12: <  123>                        wreg_Z: v8ram16\n"
         "  12: < 2414>                            v8ram16: I_IND8RAM16(pram16)\n"
         "  12: < 2373>                                pram16: I_IDRAM16\n"
         "  13: <   75>    stmt: v16stk_i\n"
         "  13: <  276>        v16stk_i: I_MOV16(I_IND16RAM16(pstk_i),rv16stk_i)\n"
         "  13: < 2377>            pstk_i: I_IDSTK\n"
         "  13: < 1067>            rv16stk_i: I_SUB16(v16stk_i,gcnst)\n"
         "  13: < 2420>                v16stk_i: I_IND16RAM16(pstk_i)\n"
         "  13: < 2377>                    pstk_i: I_IDSTK\n"
         "  13: <  107>                gcnst: icnst\n"
         "  13: <  103>                    icnst: I_CNST16\n"
         "  14: <   75>    stmt: v16stk_i\n"
         "  14: <  276>        v16stk_i: I_MOV16(I_IND16RAM16(pstk_i),rv16stk_i)\n"
         "  14: < 2377>            pstk_i: I_IDSTK\n"
         "  14: < 1109>            rv16stk_i: I_SUB16(s16ram8,marg16)\n"
         "  14: <  143>                s16ram8: prod\n"
         "  14: < 3868>                    prod: retprod\n"
         "  14: < 3869>                        retprod: I_CALL16(prom24,args)\n"
         "  14: < 2389>                            prom24: prom16\n"
         "  14: < 2380>                                prom16: I_IDROM16\n"
         "  14: < 3822>                            args: I_NOP\n"
         "  14: < 4156>                marg16: s16ram8\n"
         "  14: <  143>                    s16ram8: prod\n"
         "  14: < 3868>                        prod: retprod\n"
         "  14: < 3869>                            retprod: I_CALL16(prom24,args)\n"
         "  14: < 2389>                                prom24: prom16\n"
         "  14: < 2380>                                    prom16: I_IDROM16\n"
         "  14: < 3822>                                args: I_NOP\n"
         "  15: <   12>    stmt: label\n"
         "  15: <   13>        label: I_LABEL\n",
         "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 1\naddfsr 1, 2\nmovff a\n"
         "word2 a\nmovff a + 1\nword2 a + 1\ndecf a, 1, 0\nmovlw 0\nsubwfb a + 1, 1, 0\nmovff b\n"
         "word2 b\nmovff b + 1\nword2 b + 1\nmovlb high( b )\nmovlw 0\nbsf STATUS, 0, 0\n"
         "subfwb b, 1, 1\nmovlw 1\nsubfwb b + 1, 1, 1\nmovlb high( c )\nmovf c, 0, 1\n"
         "movlb high( b )\nsubwf b, 0, 1\nmovwf 1, 0\nmovlw 0\nsubwfb b + 1, 0, 1\nmovwf 2, 0\n"
         "movlw 255\nsubwf 1, 1, 0\nmovlw 0\nsubwfb 2, 1, 0\ncall g, 0\nword2 g\nmovff PRODL\n"
         "word2 POSTINC1\nmovff PRODL + 1\nword2 POSTINC1\ncall g, 0\nword2 g\nmovlw 254\n"
         "movf PLUSW1, 0, 0\nsubwf PRODL, 0, 0\nmovwf 1, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\n"
         "subwfb PRODL + 1, 0, 0\nmovwf 2, 0\nsubfsr 1, 3\nmovff INDF1\nword2 FSR2L\nreturn 0\n"});
}

// ---- 16-bit add, and, or, xor with a constant or stacked operand, into RAM and frame slots --------

// Access and banked words, a byte and a function whose result comes back in PROD.
const char *const kArith16Globals =
    "#pragma udata access acc\nnear unsigned int a, b;\n#pragma udata\nunsigned int g, h;\n"
    "unsigned char c;\nunsigned int same(unsigned int x)\n{\n  return x;\n}\n";

// A case of the listing alone, without a trace. body starts at the parameter list, because
// check_code puts "void f" before it and the shared globals before that; it must therefore supply
// the parentheses as well as the braces.
struct CodeCase {
  const char *what;
  const char *body;  // f's parameters and body
  std::string code;
};

// The counterpart of check() for cases where only the emitted code matters. Without -x the line
// numbers of the source do not appear in the comparison, so kArith16Globals can grow without
// changing these expectations, as long as the listed code of f stays the same.
void check_code(const CodeCase &c) {
  SCOPED_TRACE(c.what);
  scratch_dir dir;
  // The conversion to std::string has to come first: two char pointers cannot be added, and with a
  // string on the left the rest of the chain is concatenation.
  const run_result r = compile(dir, std::string(kArith16Globals) + "void f" + c.body, {"-s", "-O-"});
  // stdout is printed on failure as well as stderr, so a message is seen whichever stream it went
  // to.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(code_of(r.out, "f"), c.code);
}

// A function with a frame saves FSR2 on the software stack and restores it on the way out.
const std::string kEnter = "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\n";
// Starts at the restore, after a "subfsr 1, n" that each case writes itself, since n is the size
// of the locals plus 1: 1 without locals, 3 with one unsigned int. In the same way kEnter ends
// before "subfsr 2, n", where n is the number of parameter bytes plus 1.
const std::string kLeave = "movff INDF1\nword2 FSR2L\nreturn 0\n";

// A word from RAM combined with a constant and stored in RAM. f has neither parameters nor locals
// in these cases, so there is no frame code and the listing is just the operation and the return.
TEST(SelectorE2E, Arith16ConstantIntoRam) {
  // Or with 0 changes nothing, so the low byte is only copied. The high byte is combined with 0x12
  // = 18 and the result goes to W, not back to a, which must keep its value.
  check_code({"or with a zero low byte, access", "(void)\n{\n  b = a | 0x1200;\n}\n",
         "movf a, 0, 0\nmovwf b, 0\nmovlw 18\niorwf a + 1, 0, 0\nmovwf b + 1, 0\n"
         "return 0\n"});
  // 0x1234 is added as 52 and then as 18 with the carry. The constant is in W and the sum replaces
  // it there before the store. The bank is selected before each access because g and h need not
  // share one.
  check_code({"add, banked", "(void)\n{\n  h = g + 0x1234;\n}\n",
         "movlw 52\nmovlb high( g )\naddwf g, 0, 1\nmovlb high( h )\nmovwf h, 1\n"
         "movlw 18\nmovlb high( g )\naddwfc g + 1, 0, 1\nmovlb high( h + 1 )\n"
         "movwf h + 1, 1\nreturn 0\n"});
  // Operand and destination are the same variable, so XORWF writes straight to memory. Unlike the
  // OR with a zero low byte above, the low byte here keeps its MOVLW 0 and XORWF; only the high
  // byte, 0x80 = 128, changes the value.
  check_code({"in place, banked", "(void)\n{\n  g = 0x8000 ^ g;\n}\n",
         "movlw 0\nmovlb high( g )\nxorwf g, 1, 1\nmovlw 128\nmovlb high( g )\n"
         "xorwf g + 1, 1, 1\nreturn 0\n"});
}

// The operand is a parameter at offsets 0 and 1, so the entry lowers FSR2 by 3, and the exit steps
// back by 1, since there are no locals.
TEST(SelectorE2E, Arith16FrameSlotIntoRam) {
  // INCF sets the carry on this processor, so the high byte can follow with ADDWFC and 0. The bank
  // of g is selected once at the start; that is enough because the slots are read with access bit
  // 0 and the bank register is not changed in between.
  check_code({"slot plus 1, banked", "(unsigned int p)\n{\n  g = p + 1;\n}\n",
         kEnter +
             "subfsr 2, 3\nmovlb high( g )\nincf 0, 0, 0\nmovwf g, 1\nmovlw 0\n"
             "addwfc 1, 0, 0\nmovwf g + 1, 1\nsubfsr 1, 1\n" +
             kLeave});
  // 0x0FF0 is split into 240 and 15. Both the slots and a are reached with access bit 0, so the
  // case needs no bank selection at all.
  check_code({"slot and constant, access", "(unsigned int p)\n{\n  a = p & 0x0FF0;\n}\n",
         kEnter +
             "subfsr 2, 3\nmovlw 240\nandwf 0, 0, 0\nmovwf a, 0\nmovlw 15\nandwf 1, 0, 0\n"
             "movwf a + 1, 0\nsubfsr 1, 1\n" +
             kLeave});
}

// The results of these cases go to the frame. Without parameters a local word starts at offset 1,
// above the saved FSR2 at offset 0; with a 2-byte parameter it starts at 3, after the parameter at
// 0 and 1 and the saved byte at 2.
TEST(SelectorE2E, Arith16IntoFrameSlots) {
  // p is operand and destination, so ADDWF and ADDWFC write back to slots 0 and 1, with only the
  // bytes of a passing through W.
  check_code({"slot plus access RAM, in place", "(unsigned int p)\n{\n  p = p + a;\n}\n",
         kEnter +
             "subfsr 2, 3\nmovf a, 0, 0\naddwf 0, 1, 0\nmovf a + 1, 0, 0\naddwfc 1, 1, 0\n"
             "subfsr 1, 1\n" +
             kLeave});
  // The low byte loads h and adds g; the high byte loads g + 1 and adds h + 1. Changing the order
  // keeps the bank of g for one more access, so three bank selections suffice instead of four.
  // This is allowed because addition is commutative; the MOVLB before ADDWFC leaves the carry
  // intact.
  check_code({"two banked", "(void)\n{\n  unsigned int l;\n  l = g + h;\n}\n",
         kEnter +
             "subfsr 2, 1\naddfsr 1, 2\nmovlb high( h )\nmovf h, 0, 1\nmovlb high( g )\n"
             "addwf g, 0, 1\nmovwf 1, 0\nmovf g + 1, 0, 1\nmovlb high( h )\n"
             "addwfc h + 1, 0, 1\nmovwf 2, 0\nsubfsr 1, 3\n" +
             kLeave});
  // p is at 0 and 1, l at 3 and 4. As l is both operand and destination, the two XORWFs change its
  // slots in place. "subfsr 1, 3" releases the two bytes of l and steps onto the saved FSR2.
  check_code({"two slots", "(unsigned int p)\n{\n  unsigned int l;\n  l = p ^ l;\n}\n",
         kEnter +
             "subfsr 2, 3\naddfsr 1, 2\nmovf 0, 0, 0\nxorwf 3, 1, 0\nmovf 1, 0, 0\n"
             "xorwf 4, 1, 0\nsubfsr 1, 3\n" +
             kLeave});
  // The pointer in g goes to TBLPTR. The first read moves on to the high byte, the second steps
  // back, so TBLPTR ends on the low byte again. INCF and ADDWFC leave their results in W, not in
  // TABLAT, and the program-memory word is not written.
  check_code({"program memory plus 1", "(void)\n{\n  unsigned int l;\n  l = *(rom unsigned int *)g + 1;\n}\n",
         kEnter +
             "subfsr 2, 1\naddfsr 1, 2\nmovff g\nword2 TBLPTRL\nmovff g + 1\n"
             "word2 TBLPTRL + 1\ntblrdpostinc\nincf TABLAT, 0, 0\nmovwf 1, 0\nmovlw 0\n"
             "tblrdpostdec\naddwfc TABLAT, 0, 0\nmovwf 2, 0\nsubfsr 1, 3\n" +
             kLeave});
}

// One operand is, or passes through, W and is a byte extended by zeros, so its high half is known
// to be 0 and needs no load. What remains for the high byte depends on the operator: OR copies it
// from the other operand, AND clears it.
TEST(SelectorE2E, Arith16WOperandIntoFrameSlots) {
  // 0xFF has a zero high byte, so the high byte of the result is that of p. MOVSS copies it from
  // slot 1 to slot 4 without W, and only the low byte needs the OR.
  check_code({"or with a byte constant: the high byte by MOVSS",
         "(unsigned int p)\n{\n  unsigned int l;\n  l = p | 0xFF;\n}\n",
         kEnter +
             "subfsr 2, 3\naddfsr 1, 2\nmovlw 255\niorwf 0, 0, 0\nmovwf 3, 0\nmovss 1\n"
             "word2 4\nsubfsr 1, 3\n" +
             kLeave});
  // The result of same waits on the software stack while c is loaded into W. Lowering FSR1 by 2
  // drops it and makes INDF1 its low byte, which is read before anything else is pushed. The high
  // byte is never read, since AND with 0 gives 0, hence CLRF. same is defined in this unit and is
  // reached by a one-word RCALL; functions only declared get a CALL.
  check_code({"a call's result and-ed with a widened byte",
         "(void)\n{\n  unsigned int l;\n  l = same(g) & (unsigned int)c;\n}\n",
         kEnter +
             "subfsr 2, 1\naddfsr 1, 2\nmovff g\nword2 POSTINC1\nmovff g + 1\nword2 POSTINC1\n"
             "rcall same, 0\nsubfsr 1, 2\nmovff PRODL\nword2 POSTINC1\nmovff PRODL + 1\n"
             "word2 POSTINC1\nmovlb high( c )\nmovf c, 0, 1\nsubfsr 1, 2\nandwf INDF1, 0, 0\n"
             "movwf 1, 0\nclrf 2, 0\nsubfsr 1, 3\n" +
             kLeave});
}

// ---- The non-extended program's own grammar ----------------------------------------------------

struct NonextCase {
  const char *what;
  std::string source;
  // The only result compared for these cases; the emitted code is not checked here.
  std::string trace;
};

// Code on globals reduces with this grammar's rules, numbers and texts.
TEST(SelectorE2E, NonextendedTraceShowsItsOwnGrammar) {
  // The constructs repeat ones from the extended tests, so the difference between the grammars can
  // be read off: a label is rule 14 here and 12 there, a jump 1608 against 1475. Where the sources
  // agree, as for h(0, 255), the shape of the tree is the same and only the numbers differ.
  const NonextCase cases[] = {
      {"labels and gotos", "void f(void)\n{\nl1:\n  goto l1;\n}\n",
       "   3: <   14>    stmt: label\n"
       "   3: <   15>        label: I_LABEL\n"
       "   4: < 1608>    stmt: I_JMP\n"
       "   5: <   14>    stmt: label\n"
       "   5: <   15>        label: I_LABEL\n"},
      {"constant stores", "unsigned char c;\nunsigned int w;\nvoid f(void)\n{\n  c = 0xFF;\n  w = 0x00FF;\n}\n",
       "   5: <   76>    stmt: v8ram16\n"
       "   5: <  233>        v8ram16: I_MOV8(I_IND8RAM16(pram16),rv8ram16)\n"
       "   5: < 2059>            pram16: I_IDRAM16\n"
       "   5: <  205>            rv8ram16: gcnst\n"
       "   5: <  117>                gcnst: icnst\n"
       "   5: <  112>                    icnst: I_CNST8\n"
       "   6: <  109>    stmt: gcnst\n"
       "   6: <  117>        gcnst: icnst\n"
       "   6: <  327>            icnst: I_MOV16(I_IND16RAM16(pram16),I_CNST16)\n"
       "   6: < 2059>                pram16: I_IDRAM16\n"
       "   7: <   14>    stmt: label\n"
       "   7: <   15>        label: I_LABEL\n"},
      {"compound constants and shifts",
       "unsigned char c;\nunsigned int w;\nvoid f(void)\n{\n  c |= 0x04;\n  w &= 0xFF;\n  c <<= 2;\n  w >>= 8;\n}\n",
       "   5: <   76>    stmt: v8ram16\n"
       "   5: < 2205>        v8ram16: I_cop8A(I_IND8RAM16(pram16),I_CNST8)\n"
       "   5: < 2059>            pram16: I_IDRAM16\n"
       "   6: <   77>    stmt: v16ram16\n"
       "   6: < 2601>        v16ram16: I_cop16A(I_IND16RAM16(pram16),icnst)\n"
       "   6: < 2059>            pram16: I_IDRAM16\n"
       "   6: <  113>            icnst: I_CNST16\n"
       "   7: <   76>    stmt: v8ram16\n"
       "   7: < 3148>        v8ram16: I_SHL8A(I_IND8RAM16(pram16),I_CNST8)\n"
       "   7: < 2059>            pram16: I_IDRAM16\n"
       "   8: <   77>    stmt: v16ram16\n"
       "   8: < 3335>        v16ram16: I_SHR16A(I_IND16RAM16(pram16),I_CNST8)\n"
       "   8: < 2059>            pram16: I_IDRAM16\n"
       "   9: <   14>    stmt: label\n"
       "   9: <   15>        label: I_LABEL\n"},
      {"constant arguments", "char h(char x, char y);\nvoid f(void)\n{\n  h(0, 255);\n}\n",
       "   4: <   69>    stmt: wreg\n"
       "   4: < 3721>        wreg: I_CALL8(prom24,args)\n"
       "   4: < 2076>            prom24: prom16\n"
       "   4: < 2067>                prom16: I_IDROM16\n"
       "   4: < 3681>            args: I_ARG8(args,I_CNST8)\n"
       "   4: < 3682>                args: I_ARG8(args,I_CNST8)\n"
       "   4: < 3679>                    args: I_NOP\n"
       "   5: <   14>    stmt: label\n"
       "   5: <   15>        label: I_LABEL\n"},
      {"a 32-bit comparison",
       "unsigned long l;\nunsigned char c;\nvoid f(void)\n{\n  if (l < 0x12345678)\n    c = 1;\n}\n",
       "   5: < 1609>    stmt: I_IF(bcarry)\n"
       "   5: < 1613>        bcarry: I_TST8(bcarry)\n"
       "   5: < 1621>            bcarry: I_LNOT(bncarry)\n"
       "   5: < 1614>                bncarry: I_TST8(bncarry)\n"
       "   5: < 1956>                    bncarry: I_LT32U(v32ram16,icnst)\n"
       "   5: < 2120>                        v32ram16: I_IND32RAM16(pram16)\n"
       "   5: < 2059>                            pram16: I_IDRAM16\n"
       "   5: <  115>                        icnst: I_CNST32\n"
       "   6: <   76>    stmt: v8ram16\n"
       "   6: <  233>        v8ram16: I_MOV8(I_IND8RAM16(pram16),rv8ram16)\n"
       "   6: < 2059>            pram16: I_IDRAM16\n"
       "   6: <  205>            rv8ram16: gcnst\n"
       "   6: <  117>                gcnst: icnst\n"
       "   6: <  112>                    icnst: I_CNST8\n"
       "   5: <   14>    stmt: label\n"
       "   5: <   15>        label: I_LABEL\n"
       "   7: <   14>    stmt: label\n"
       "   7: <   15>        label: I_LABEL\n"},
      {"a return", "unsigned char c;\nchar r(void)\n{\n  return c;\n}\n",
       "   4: < 3756>    stmt: I_RET8(wreg)\n"
       "   4: <  583>        wreg: wreg_Z\n"
       "   4: <  133>            wreg_Z: v8ram16\n"
       "   4: < 2103>                v8ram16: I_IND8RAM16(pram16)\n"
       "   4: < 2059>                    pram16: I_IDRAM16\n"
       "   5: <   14>    stmt: label\n"
       "   5: <   15>        label: I_LABEL\n"},
  };
  for (const NonextCase &c : cases) {
    // Inside the loop, so the text belongs to one iteration and is replaced by that of the next
    // case.
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    // The options are those of check(), so the output holds a listing too; reductions() filters it
    // out. The compiler name is given explicitly, as the default of compile() is the extended one.
    const run_result r = compile(dir, c.source, {"-x", "-s", "-O-"}, "vrcvzk-nonextended");
    EXPECT_EQ(r.status, 0) << r.err;
    // The same filter serves both compilers: its pattern for the function brackets depends on the
    // rule numbers 1, 2 and 5, so these must keep their meaning in this grammar as well.
    EXPECT_EQ(reductions(r.out), c.trace);
  }
}

// A rule of this grammar alone has no action yet: the reduction stops loudly at it, after the
// trace has named it (a float addition spelled I_copF).
TEST(SelectorE2E, NonextendedReducesWithItsOwnActions) {
  scratch_dir dir;
  // A float addition is compiled with the trace but without -s, as no code is compared.
  const run_result r = compile(dir, "float a, b;\nvoid f(void)\n{\n  a = a + b;\n}\n", {"-x", "-O-"},
                               "vrcvzk-nonextended");
  // The run has to succeed. Both streams are printed on failure, so a message from the matcher is
  // seen wherever it was written.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Looks for one row instead of comparing the whole trace, so the test holds even if the rules
  // around the addition change. The row still fixes the rule number, the depth and the operands:
  // one float comes as v32ram16, a 32-bit value in banked RAM, the other as bargF.
  EXPECT_NE(reductions(r.out).find("   4: < 1594>                aargF: I_copF(v32ram16,bargF)\n"), std::string::npos)
      << r.out;
  // The two streams are joined before the search, so an internal error reported on either of them
  // fails the test.
  EXPECT_EQ((r.out + r.err).find("Internal compiler error"), std::string::npos) << r.out << r.err;
}

}  // namespace
