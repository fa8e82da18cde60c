// Functions and statements of translation: frame offsets, internal labels, the lowering of
// loops, ifs and switches, break and continue targets, goto and labels, returns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "frontend/asm.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/cerror.h"
#include "support/mode.h"
#include "support/state.h"
#include "translate/ptrans.h"
#include "translate/pcodell.h"
#include "translate/trnlayer.h"
#include "translate/trnlayer_decl.h"
#include "translate/trnlayer_expr.h"
#include "translate/trnlayer_stmt.h"
#include "translate/trnvzk.h"
#include "trn_unit_util.h"

namespace {

using trn_test::numbers;

// Line and file handed to nearly every tree builder. Only a test that compares line numbers passes
// values of its own, as the one for the jump over an else part does with 10 and 14.
constexpr long L = 5;
constexpr const char *F = "t.c";

// Statement lists, trees and the types on them live until the program ends, as in a real run.
std::vector<stmt_t *> &kept_lists() {
  // Allocated once and never deleted, so no destructor runs at exit and the lists stay reachable
  // through the static pointer.
  static auto *lists = new std::vector<stmt_t *>;
  return *lists;
}
// Returns its argument, so a builder call can be wrapped in place. The separate store matters for
// trees that never reach a rendered list: the constant condition of `while (1)`, for example,
// leaves only a nop in the output.
pcodell_t *kept(pcodell_t *tree) {
  static auto *trees = new std::vector<pcodell_t *>;
  trees->push_back(tree);
  return tree;
}

// "___while_lbl00003" reads "while.3".
std::string label_name(const sym_t *lbl) {
  // `0*` drops the padding, while `\d+` still needs one digit, so "00000" becomes "0" and not an
  // empty number. A name that does not fit the pattern, such as the user label "ahead", passes
  // through unchanged.
  static const std::regex internal(R"(___(.*)_lbl0*(\d+))");
  return std::regex_replace(lbl->name, internal, "$1.$2");
}

// Gives one word for the root of a tree and does not look at its operands. A conditional jump
// therefore shows its target but not its condition or the sense of the test, so a test that cares
// about those has to look into the tree itself.
std::string item(const pcodell_t *p) {
  switch (p->opcode) {
    case I_LABEL: return label_name(p->data.label.sym) + ":";
    case I_JMP: return "goto " + label_name(p->data.jmp.lbl);
    case I_IF: return "if->" + label_name(p->data.jmp.lbl);
    case I_NOP: return "nop";
    default: break;
  }
  // Reached only for opcodes the switch leaves alone. The other names lose their first two
  // characters, the "I_" that the enumerators also carry, so I_SWITCH8 reads "SWITCH8".
  if (is_pcodell_constant(p)) return "#" + std::to_string(get_signed_constant_value(p->data.expr.cnst));
  return pcodell_get_opcode_name(p->opcode) + 2;
}

// Stores the list before walking it, which is why many tests call this and drop the string: the
// call is what keeps the statements alive. An empty list gives an empty string.
std::string render(stmt_t *list) {
  kept_lists().push_back(list);
  std::string out;
  for (const stmt_t *s = list; s != nullptr; s = s->next) out += (out.empty() ? "" : " ") + item(s->tree);
  return out;
}

class Stmt : public trn_test::TrnUnit {
 protected:
  std::string out;  // what the last captured step printed

  // If open_unit() fails, the macro returns from here at once and the reset below is not run. That
  // reset also restarts the label counter, which the expected strings rely on when they begin at
  // number 0.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(open_unit("/tmp/vrc-stmt-XXXXXX"));
    trn_stmt_reset();
  }

  void TearDown() override {
    // The address is tested first, so the same teardown works in a build without the leak
    // sanitizer, where the symbol is null.
    if (__lsan_enable) __lsan_enable();
    trn_stmt_reset();
    sym_reset();
    trn_decl_reset();
    trn_layer_reset();
    close_unit();
  }

  // Runs the step with the console captured; the numbers of the messages it raised.
  template <typename Step>
  std::vector<int> messages(Step step) {
    // GoogleTest allows one stdout capture at a time, so a step must not call messages() itself.
    // `out` is overwritten by each call, so text checks on it belong before the next one.
    testing::internal::CaptureStdout();
    step();
    out = testing::internal::GetCapturedStdout();
    return numbers(out);
  }

  // Changes the type in place and returns the same pointer. Pass a fresh type or a type_copy():
  // handing it char_type itself would alter the shared basic type for later users.
  static type_t *placed(type_t *t) {
    t->location = RAM_LOC;
    t->range = FAR_RANGE;
    return t;
  }
  // An object type of n bytes: char, int, short long, long, else an array of chars.
  static type_t *sized(int n) {
    // The size less one is the index, so n must be at least 1: 1 picks char and 4 picks long. From
    // 5 up the array below is built, whose count equals its size because each element is one byte.
    const type_t *basic[] = {char_type, int_type, short_long_int_type, long_int_type};
    if (n <= 4) return placed(type_copy(basic[n - 1]));
    type_t *array = placed(type_create());
    array->type = ARRAY_TYPE;
    array->data.array.count = n;
    array->next = placed(type_copy(char_type));
    return array;
  }
  // The return type hangs on `next`, the same link that holds a pointer's target and an array's
  // element.
  static type_t *function_returning(type_t *returns) {
    type_t *f = type_create();
    f->type = FUNCTION_TYPE;
    f->location = ROM_LOC;
    f->range = get_default_rom_range();
    f->is_prototyped = 1;
    f->next = returns;
    return f;
  }
  static type_t *pointer_to(type_t *to) {
    type_t *p = placed(type_create());
    p->type = POINTER_TYPE;
    p->next = to;
    return p;
  }
  // A defined struct of two bytes, declared as the global `name`.
  static tag_type_t *global_struct(const char *name) {
    // The tag name is fixed, so a test should call this once. The size of two equals that of the
    // int used here, so when a test sees the struct refused, the cause is its type and not its
    // width. The caller gets the definition back in order to free it.
    tag_t *tag = sym_declare_tag("S", STRUCT_TAG);
    tag_type_t *definition = static_cast<tag_type_t *>(std::calloc(1, sizeof(tag_type_t)));
    definition->type = STRUCT_TAG;
    definition->size = 2;
    tag->type = definition;
    type_t *s = placed(type_create());
    s->type = SUE_TYPE;
    s->data.sue.tag = tag;
    global(name, s);
    return definition;
  }
  // Has to run before value() is asked for the same name.
  static sym_t *global(const char *name, type_t *type) {
    sym_t *sym = sym_create_symbol(name, type, EXTERNAL_LINKAGE, 0);
    sym_declare_symbol(sym, 1, 1, F);
    return sym;
  }
  // The value of a file-level variable, as the tree walk reads it.
  static pcodell_t *value(const char *name) {
    return kept(trnLvalueToRvalue(trnIdent(name, 1, 0, L, F), L, F));
  }
  // The constant is typed as signed 8-bit, so v should stay within -128 to 127. Tests that need
  // 255 or 257 call trnConstant() with CONST_S16 instead.
  static pcodell_t *cnst(int v) { return kept(trnConstant(CONST_S8, static_cast<uint32_t>(v), L, F)); }
  // A body that reads "#n".
  static stmt_t *body(int n = 42) { return stmtCreate(cnst(n)); }

  // Declares the function and then opens it. Parameters go between this call and
  // trn_begin_function_body(), which lays them out.
  static sym_t *begin_function(const char *name, type_t *returns) {
    global(name, function_returning(returns));
    return trn_begin_function(name, L, F);
  }
  // Closes the function with a nop as its opening statement and "#42" as its body, whatever the
  // test built in between. The returned list is not stored anywhere yet, so callers pass it to
  // render().
  static stmt_t *end_function(sym_t *fsym) {
    return trnFunction(fsym, stmtCreate(trnNop(L, F)), body(), L, F, L + 1, F);
  }
};

// ---- Internal labels ------------------------------------------------------------------------

TEST_F(Stmt, InternalLabelNamesShareOneCounter) {
  // Two different prefixes draw 0 and then 1, so a number is unique across prefixes and not just
  // within one.
  EXPECT_STREQ(sGetInternalLabelName("while"), "___while_lbl00000");
  EXPECT_STREQ(sGetInternalLabelName("return"), "___return_lbl00001");
  // The longest prefix the 256-byte buffer takes.
  EXPECT_EQ(std::strlen(sGetInternalLabelName(std::string(242, 'p').c_str())), 254u);
  // The name is 3 characters of underscores, the prefix, 4 of "_lbl" and 5 digits: 3 + 242 + 4 + 5
  // = 254. One more character in the prefix has to end in the internal error. The death test runs
  // in a child process, so this call does not advance the counter here.
  EXPECT_DEATH(sGetInternalLabelName(std::string(243, 'p').c_str()), "Internal compiler error");
}

// Each function draws three numbers: one for its return label, then two for the loop. "f" takes 0
// to 2 and "g" takes 3 to 5. After the last round `cont` and `brk` hold the labels of "g".
TEST_F(Stmt, LabelNumbersContinueIntoTheNextFunction) {
  sym_t *cont, *brk;
  for (const char *name : {"f", "g"}) {
    sym_t *f = begin_function(name, placed(type_copy(void_type)));
    trn_begin_function_body();
    trnEnterLoopStatement("while", &cont, &brk);
    render(trnWhileStatement(cnst(1), body(), cont, brk, L, F));
    render(end_function(f));
  }
  EXPECT_EQ(label_name(sReturnLabel), "return.3");
  EXPECT_EQ(label_name(cont), "while.4");
  EXPECT_EQ(label_name(brk), "while.5");
}

// ---- Frames ---------------------------------------------------------------------------------

TEST_F(Stmt, ParametersLieInReverseDeclarationOrderBelowTheLocals) {
  if (!vrc_extended_mode) GTEST_SKIP() << "the non-extended frame: StorageClass.FrameOffsetsAndLimits";
  sym_t *f = begin_function("f", placed(type_copy(void_type)));
  sym_t *c = trn_declare_sym("c", sized(1), 0, 0, 0, L, F);
  sym_t *i = trn_declare_sym("i", sized(2), 0, 0, 0, L, F);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(i, nullptr);
  trn_begin_function_body();
  // The layout runs from the last parameter to the first: i takes bytes 0 and 1, then c lands at
  // 2, which makes 3 bytes in all. Offsets are settled once the body begins, because only then is
  // the last parameter known.
  EXPECT_EQ(i->data.var.offset, 0);
  EXPECT_EQ(c->data.var.offset, 2);
  EXPECT_EQ(s_param_frame_size, 3);
  // The layout step also empties the pending list, so these parameters cannot carry over into the
  // next function.
  EXPECT_EQ(s_param_list, nullptr);

  sym_t *k = sym_create_symbol("k", sized(2), 0, AUTO);
  sym_t *m = sym_create_symbol("m", sized(4), 0, AUTO);
  s_allocate_auto_local(k);
  s_allocate_auto_local(m);
  int fp = ll_get_frame_pointer_size();
  // Locals start after the parameters and the saved frame pointer: k at 3 + fp, and m two bytes
  // later at 5 + fp. The local frame size counts only the locals, 2 + 4 = 6.
  EXPECT_EQ(k->data.var.offset, 3 + fp);
  EXPECT_EQ(m->data.var.offset, 5 + fp);
  EXPECT_EQ(s_stack_frame_size, 6);

  stmt_t *list = end_function(f);
  const pcodell_t *begin = list->tree;
  ASSERT_EQ(begin->opcode, I_BFUNCT);
  EXPECT_EQ(begin->data.funct.params, 3);
  EXPECT_EQ(begin->data.funct.locals, 6);
  // The opening and closing statements wrap what end_function() passed in, and the return label
  // sits right before the end, where a jump to it leaves the function.
  EXPECT_EQ(render(list), "BFUNCT nop #42 return.0: EFUNCT");
  EXPECT_EQ(trnInFunction(), 0);
  EXPECT_EQ(trnInFunctionBody(), 0);
}

TEST_F(Stmt, FrameLimitOf96Bytes) {
  if (!vrc_extended_mode) GTEST_SKIP() << "the non-extended frame: StorageClass.FrameOffsetsAndLimits";
  struct Case {
    const char *what;
    std::vector<int> params;  // sizes in declaration order
    std::vector<int> locals;
    int errors;               // messages 1300
  };
  // Asked for at run time, so the cases that fill the frame exactly hold for whatever size the
  // frame pointer has.
  const int fp = ll_get_frame_pointer_size();
  // 24 longs fill the 96 bytes. Because layout is in reverse, a char declared first is placed last
  // and crosses the limit, giving one message; two such chars give two. For locals, 10 longs use
  // 40 bytes, so a local of 96 - 40 - fp just fits and one further byte does not.
  const std::vector<Case> cases = {
      {"96 bytes of parameters", std::vector<int>(24, 4), {}, 0},
      {"a char then 96 bytes: the char crosses", [] { std::vector<int> v{1}; v.insert(v.end(), 24, 4); return v; }(), {}, 1},
      {"each parameter after the crossing counts", [] { std::vector<int> v{1, 1}; v.insert(v.end(), 24, 4); return v; }(), {}, 2},
      {"parameters, frame pointer and locals exactly 96", std::vector<int>(10, 4), {96 - 40 - fp}, 0},
      {"one byte more", std::vector<int>(10, 4), {96 - 40 - fp, 1}, 1},
  };
  int n = 0;
  for (const Case &c : cases) {
    // The function and its parameters get names of their own in each case, so no case redeclares a
    // symbol of an earlier one.
    std::string name = "f" + std::to_string(n++);
    sym_t *f = begin_function(name.c_str(), placed(type_copy(void_type)));
    std::vector<int> found = messages([&] {
      int k = 0;
      for (int size : c.params)
        trn_declare_sym((name + "_p" + std::to_string(k++)).c_str(), sized(size), 0, 0, 0, L, F);
      trn_begin_function_body();
      for (int size : c.locals) s_allocate_auto_local(sym_create_symbol("l", sized(size), 0, AUTO));
    });
    // The vector holds c.errors copies of 1300, so a count of 0 demands that no message at all was
    // raised.
    EXPECT_EQ(found, std::vector<int>(c.errors, 1300)) << c.what;
    render(end_function(f));
  }
}

// ---- Loops and ifs ----------------------------------------------------------------------------

TEST_F(Stmt, LoopsLowerToLabelsAndJumps) {
  global("x", sized(2));
  struct Case {
    const char *prefix;
    int cond;       // -1: the variable x; -2: none (for only)
    bool breaks;    // the body is a break
    const char *expected;
  };
  // Number 0 is the continue label and 1 the break label; do and for draw a third, 2, for the top
  // of the loop, while a while loop jumps back to its continue label. A constant condition becomes
  // a plain jump or a nop, a variable one a conditional jump. In the for case without a condition,
  // "goto for.1" is the break in the body; with condition 0 the same words are the test itself.
  const Case cases[] = {
      {"while", 0, false, "while.0: goto while.1 #42 goto while.0 while.1:"},
      {"while", 1, false, "while.0: nop #42 goto while.0 while.1:"},
      {"while", -1, false, "while.0: if->while.1 #42 goto while.0 while.1:"},
      {"do", 1, false, "do.2: #42 do.0: goto do.2 do.1:"},
      {"do", 0, false, "do.2: #42 do.0: nop do.1:"},
      {"do", -1, false, "do.2: #42 do.0: if->do.2 do.1:"},
      {"for", -2, true, "nop for.2: goto for.1 for.0: goto for.2 for.1:"},
      {"for", 0, false, "nop for.2: goto for.1 #42 for.0: goto for.2 for.1:"},
      {"for", -1, false, "nop for.2: if->for.1 #42 for.0: goto for.2 for.1:"},
  };
  for (const Case &c : cases) {
    // Restarts the numbering, so each expected string can begin at 0 whatever ran before.
    trn_stmt_reset();
    sym_t *cont, *brk;
    trnEnterLoopStatement(c.prefix, &cont, &brk);
    // Built after trnEnterLoopStatement(), since a break takes its target from the loop that is
    // open at that moment.
    stmt_t *b = c.breaks ? trnBreakStatement(L, F) : body();
    pcodell_t *cond = c.cond == -1 ? value("x") : c.cond == -2 ? nullptr : cnst(c.cond);
    stmt_t *list;
    if (std::strcmp(c.prefix, "while") == 0)
      list = trnWhileStatement(cond, b, cont, brk, L, F);
    else if (std::strcmp(c.prefix, "do") == 0)
      list = trnDoWhileStatement(cond, b, cont, brk, L, F);
    else
      list = trnForStatement(nullptr, cond, nullptr, b, cont, brk, L, F);
    EXPECT_EQ(render(list), c.expected) << c.prefix << " " << c.cond;
  }
}

TEST_F(Stmt, ForRunsInitialiserOnceAndIncrementBeforeTheJumpBack) {
  global("x", sized(2));
  sym_t *cont, *brk;
  trnEnterLoopStatement("for", &cont, &brk);
  // 7, 42 and 9 mark the initialiser, the body and the increment. The continue label for.0 stands
  // before #9, so a continue still runs the increment, and the jump back goes to for.2, past the
  // initialiser.
  stmt_t *list = trnForStatement(cnst(7), value("x"), cnst(9), body(), cont, brk, L, F);
  EXPECT_EQ(render(list), "#7 for.2: if->for.1 #42 for.0: #9 goto for.2 for.1:");
}

TEST_F(Stmt, NonScalarConditionsKeepOnlyTheBody) {
  tag_type_t *definition = global_struct("s");
  sym_t *cont, *brk;
  std::string result;
  EXPECT_EQ(messages([&] { result = render(trnIfStatement(value("s"), body(), L, F)); }), std::vector<int>{1117});
  EXPECT_EQ(result, "#42");
  // The else part, #43, is dropped together with the test; only the then part is left.
  EXPECT_EQ(messages([&] { result = render(trnIfElseStatement(value("s"), body(), body(43), L, F, L, F)); }),
            std::vector<int>{1117});
  EXPECT_EQ(result, "#42");
  // Each kind of loop reports a number of its own, and the loop below also uses that number to
  // pick the builder to call.
  const struct {
    const char *prefix;
    int error;
  } loops[] = {{"while", 1118}, {"do", 1119}, {"for", 1120}};
  for (const auto &loop : loops) {
    trnEnterLoopStatement(loop.prefix, &cont, &brk);
    EXPECT_EQ(messages([&] {
                pcodell_t *cond = value("s");
                stmt_t *list = loop.error == 1118   ? trnWhileStatement(cond, body(), cont, brk, L, F)
                               : loop.error == 1119 ? trnDoWhileStatement(cond, body(), cont, brk, L, F)
                                                    : trnForStatement(nullptr, cond, nullptr, body(), cont, brk, L, F);
                result = render(list);
              }),
              std::vector<int>{loop.error});
    // No loop label or jump is left around the body, so it would run once.
    EXPECT_EQ(result, "#42") << loop.prefix;
  }
  free(definition);
}

TEST_F(Stmt, IfLowering) {
  global("x", sized(2));
  struct Case {
    int cond;            // -1: the variable x
    bool with_else;
    const char *expected;
    std::vector<int> messages;
  };
  // Without an else, a true constant leaves just the body and neither constant draws a message.
  // With an else, both parts stay in the list and a constant raises 2055 for 0 or 2056 for 1. For
  // condition 1 the else label is absent, as no jump leads to it.
  const Case cases[] = {
      {0, false, "goto if.0 #42 if.0: nop", {}},
      {1, false, "#42", {}},
      {-1, false, "if->if.0 #42 if.0: nop", {}},
      {-1, true, "if->else.1 #42 goto if.0 else.1: #43 if.0:", {}},
      {0, true, "goto else.1 #42 goto if.0 else.1: #43 if.0:", {2055}},
      {1, true, "#42 goto if.0 #43 if.0:", {2056}},
  };
  for (const Case &c : cases) {
    trn_stmt_reset();
    pcodell_t *cond = c.cond < 0 ? value("x") : cnst(c.cond);
    std::string result;
    std::vector<int> found = messages([&] {
      result = render(c.with_else ? trnIfElseStatement(cond, body(), body(43), L, F, L + 2, F)
                                  : trnIfStatement(cond, body(), L, F));
    });
    EXPECT_EQ(result, c.expected) << c.cond << c.with_else;
    EXPECT_EQ(found, c.messages) << c.cond << c.with_else;
  }
}

TEST_F(Stmt, JumpOverTheElsePartEndsTheThenPart) {
  global("x", sized(2));
  stmt_t *list = trnIfElseStatement(value("x"), body(), body(43), 10, F, 14, F);
  render(list);
  // The list runs conditional jump, body, jump, else label, so the third statement is the one that
  // skips the else part. It is given the line before the else: 14 - 1 = 13.
  const stmt_t *jump = list->next->next;
  ASSERT_EQ(jump->tree->opcode, I_JMP);
  EXPECT_EQ(jump->tree->line, 13u);
  EXPECT_EQ(list->tree->line, 10u);
  EXPECT_EQ(jump->next->tree->line, 14u);  // the else label
}

// ---- Switch --------------------------------------------------------------------------------------

TEST_F(Stmt, SwitchCasesConvertToTheControlType) {
  global("uc", placed(type_copy(unsigned_char_type)));
  pcodell_t *ctl = trnSwitchStatementBegin(value("uc"), L, F);
  stmt_t *list = nullptr;
  std::vector<int> found = messages([&] {
    stmt_t *b = trnCaseStatement(cnst(1), body(1), L, F);
    // Cut to eight bits, 257 becomes 257 - 256 = 1, which is already taken. The message is 1515
    // and no label is made, but the body #7 stays and follows on from #1.
    b = stmtAppend(b, trnCaseStatement(trnConstant(CONST_S16, 257, L, F), body(7), L, F));
    b = stmtAppend(b, trnDefaultStatement(trnBreakStatement(L, F), L, F));
    // A second default raises 1115 and likewise keeps its body, #3. Refused labels use up no
    // number, which is why the case after it is number 3.
    b = stmtAppend(b, trnDefaultStatement(body(3), L, F));
    b = stmtAppend(b, trnCaseStatement(trnConstant(CONST_S16, 0xff, L, F), body(2), L, F));
    list = trnSwitchStatementEnd(ctl, b, L, F);
  });
  EXPECT_EQ(found, (std::vector<int>{1515, 1115}));
  EXPECT_NE(out.find("redefinition of case value 1"), std::string::npos) << out;
  EXPECT_EQ(render(list),
            "SWITCH8 case_1.1: #1 #7 default.2: goto switchexit.0 #3 case_255.3: #2 switchexit.0:");
  const switch_t *sw = list->tree->data.swtch.rec;
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(label_name(sw->exit_lbl), "switchexit.0");
  EXPECT_EQ(label_name(sw->default_lbl), "default.2");
  ASSERT_NE(sw->cases, nullptr);
  EXPECT_EQ(sw->cases->value, 255);  // newest first, zero-extended
  EXPECT_EQ(label_name(sw->cases->lbl), "case_255.3");
  // Exactly two records exist: the refused duplicate must not have been added to the list.
  ASSERT_NE(sw->cases->next, nullptr);
  EXPECT_EQ(sw->cases->next->value, 1);
  EXPECT_EQ(sw->cases->next->next, nullptr);
}

// Each switch has its own case values: the inner one may repeat the outer one's, and after it
// ends the outer one still refuses its own again.
TEST_F(Stmt, NestedSwitchesKeepTheirCaseValuesApart) {
  global("x", sized(2));
  std::vector<int> found = messages([&] {
    pcodell_t *outer = trnSwitchStatementBegin(value("x"), L, F);
    stmt_t *b = trnCaseStatement(cnst(1), body(1), L, F);
    // Cases are not told which switch they belong to; they join the innermost open one. Begin and
    // end calls must therefore nest properly.
    pcodell_t *inner = trnSwitchStatementBegin(value("x"), L, F);
    stmt_t *ib = trnCaseStatement(cnst(1), body(2), L, F);
    ib = stmtAppend(ib, trnCaseStatement(cnst(2), body(3), L, F));
    b = stmtAppend(b, trnSwitchStatementEnd(inner, ib, L, F));
    // 2 was used by the inner switch only, so the outer one accepts it. The next case repeats the
    // outer switch's own 1 and causes the single message expected.
    b = stmtAppend(b, trnCaseStatement(cnst(2), body(4), L, F));
    b = stmtAppend(b, trnCaseStatement(cnst(1), body(5), L, F));
    render(trnSwitchStatementEnd(outer, b, L, F));
  });
  EXPECT_EQ(found, (std::vector<int>{1515}));
}

TEST_F(Stmt, SignedControlSignExtendsCaseValues) {
  global("c", placed(type_copy(char_type)));  // plain char is signed by default
  pcodell_t *ctl = trnSwitchStatementBegin(value("c"), L, F);
  // As a 16-bit constant 0xff is 255; brought to the signed 8-bit control type, the same bits read
  // -1. With the unsigned control variable of the earlier test the value stays 255.
  stmt_t *list = trnSwitchStatementEnd(ctl, trnCaseStatement(trnConstant(CONST_S16, 0xff, L, F), body(), L, F), L, F);
  EXPECT_EQ(list->tree->data.swtch.rec->cases->value, -1);
  render(list);
}

TEST_F(Stmt, SwitchControlTypes) {
  global("c", placed(type_copy(char_type)));
  global("fl", placed(type_copy(float_type)));
  struct Case {
    const char *var;
    int promotion_off;
    int opcode;
    std::vector<int> messages;
  };
  // With promotion off a char is switched on in 8 bits; with promotion on it is widened to int and
  // takes the 16-bit form. A float is refused with 1112, and an 8-bit zero takes its place as the
  // control value so that translation can go on.
  const Case cases[] = {
      {"c", 1, I_SWITCH8, {}},
      {"c", 0, I_SWITCH16, {}},
      {"fl", 1, I_SWITCH8, {1112}},
  };
  for (const Case &c : cases) {
    suppress_integer_promotion_flag = c.promotion_off;
    stmt_t *list = nullptr;
    EXPECT_EQ(messages([&] { list = trnSwitchStatementEnd(trnSwitchStatementBegin(value(c.var), L, F), body(), L, F); }),
              c.messages)
        << c.var;
    EXPECT_EQ(list->tree->opcode, c.opcode) << c.var << c.promotion_off;
    // The type kept in the switch record has to agree with the opcode: one byte for the 8-bit
    // form, two for the 16-bit one.
    EXPECT_EQ(ll_sizeof_type(list->tree->data.swtch.rec->type), c.opcode == I_SWITCH8 ? 1 : 2);
    if (!c.messages.empty()) {
      EXPECT_TRUE(isPcodellZero(list->tree->left));
    }
    render(list);
  }
}

TEST_F(Stmt, CaseAndDefaultOutsideASwitchOrWithoutConstant) {
  global("x", sized(2));
  struct Case {
    bool in_switch;
    bool is_default;
    bool constant;
    std::vector<int> messages;
  };
  // The last row breaks two rules at once and expects only 1113, so the check for a constant comes
  // before the check for an enclosing switch.
  const Case cases[] = {
      {false, false, true, {1114}},
      {false, true, true, {1159}},
      {true, false, false, {1113}},
      {false, false, false, {1113}},
  };
  for (const Case &c : cases) {
    pcodell_t *ctl = c.in_switch ? trnSwitchStatementBegin(value("x"), L, F) : nullptr;
    std::string result;
    EXPECT_EQ(messages([&] {
                stmt_t *b = c.is_default ? trnDefaultStatement(body(), L, F)
                                         : trnCaseStatement(c.constant ? cnst(1) : value("x"), body(), L, F);
                result = render(b);
              }),
              c.messages);
    // Whatever the fault, the label is dropped and the statement under it survives.
    EXPECT_EQ(result, "#42");
    // Closes the switch again; left open, it would still enclose the next case, which may need to
    // be outside one.
    if (ctl != nullptr) render(trnSwitchStatementEnd(ctl, body(), L, F));
  }
}

// ---- Break, continue, goto, labels -----------------------------------------------------------

TEST_F(Stmt, BreakAndContinueTargets) {
  std::string result;
  EXPECT_EQ(messages([&] { result = render(trnBreakStatement(L, F)); }), std::vector<int>{1125});
  EXPECT_EQ(result, "nop");
  EXPECT_EQ(messages([&] { result = render(trnContinueStatement(L, F)); }), std::vector<int>{1126});
  EXPECT_EQ(result, "nop");

  // continue inside a switch reaches the enclosing loop; break leaves the switch.
  trn_stmt_reset();
  sym_t *cont, *brk;
  // The loop takes labels 0 and 1, so the exit of the switch opened inside it is number 2.
  trnEnterLoopStatement("while", &cont, &brk);
  pcodell_t *ctl = trnSwitchStatementBegin(cnst(1), L, F);
  EXPECT_EQ(render(trnContinueStatement(L, F)), "goto while.0");
  EXPECT_EQ(render(trnBreakStatement(L, F)), "goto switchexit.2");
  render(trnSwitchStatementEnd(ctl, body(), L, F));
  // Ending the switch gives the loop its break target back.
  EXPECT_EQ(render(trnBreakStatement(L, F)), "goto while.1");
  render(trnWhileStatement(cnst(1), body(), cont, brk, L, F));
  // Once the loop is finished too, no target remains and a break is an error again.
  EXPECT_EQ(messages([&] { render(trnBreakStatement(L, F)); }), std::vector<int>{1125});
}

TEST_F(Stmt, GotoAndLabels) {
  sym_t *f = begin_function("f", placed(type_copy(void_type)));
  trn_begin_function_body();
  std::string ahead;
  // A jump to a label not yet seen is accepted at first. Whether the label exists is checked as
  // the function ends, so end_function() has to run inside the captured step, and 1111 for
  // "nowhere" comes after 1512 for the second "twice".
  std::vector<int> found = messages([&] {
    render(trnJumpStatement("ahead", L, F));
    render(trnJumpStatement("nowhere", L, F));
    ahead = render(trnLabel("ahead", body(), L, F));
    render(trnLabel("twice", body(), L, F));
    render(trnLabel("twice", body(), L, F));
    render(trnJumpStatement("twice", L, F));
    render(end_function(f));
  });
  EXPECT_EQ(ahead, "ahead: #42");
  EXPECT_EQ(found, (std::vector<int>{1512, 1111}));
  EXPECT_NE(out.find("redefinition of label 'twice'"), std::string::npos) << out;
  EXPECT_NE(out.find("undefined label 'nowhere' in 'f'"), std::string::npos) << out;
  // Ending the function clears the current one even though errors were reported.
  EXPECT_EQ(s_current_function, nullptr);
}

TEST_F(Stmt, AssemblyBindsNamesAndDefinesLabels) {
  global("v", sized(1));
  sym_t *f = begin_function("f", placed(type_copy(void_type)));
  trn_begin_function_body();
  // Operands, instructions and their strings come from the C heap, because the whole list is
  // handed to free_asm_list() at the end.
  auto operand = [](const char *name) {
    asm_operand_t *op = static_cast<asm_operand_t *>(std::calloc(1, sizeof(asm_operand_t)));
    op->name = strdup(name);
    return op;
  };
  auto inst = [](asm_operand_t *op, hinst_t *next) {
    hinst_t *item = static_cast<hinst_t *>(std::calloc(1, sizeof(hinst_t)));
    item->type = INST_HINST;
    item->name = strdup("movwf");
    item->operands = op;
    item->line = L;
    item->file = strdup(F);
    item->next = next;
    return item;
  };
  hinst_t *label = static_cast<hinst_t *>(std::calloc(1, sizeof(hinst_t)));
  label->type = LABEL_HINST;
  label->name = strdup("later");
  // The label comes last, so the operand "later" refers ahead to it. "v" is a global variable, and
  // "lost" is neither a variable nor a label.
  hinst_t *items = inst(operand("v"), inst(operand("later"), inst(operand("lost"), label)));
  std::string result;
  std::vector<int> found = messages([&] {
    result = render(trnAssembly(items));
    render(end_function(f));
  });
  EXPECT_EQ(result, "ASM");
  // A name that stays unresolved is treated like the target of a goto: it is reported as an
  // undefined label when the function ends.
  EXPECT_EQ(found, std::vector<int>{1111});
  EXPECT_NE(out.find("undefined label 'lost' in 'f'"), std::string::npos) << out;
  EXPECT_TRUE(f->data.var.flags & SYM_HAS_ASM);
  EXPECT_EQ(items->operands->sym->type, VARIABLE);
  // The forward operand and the label item must share one symbol, so that the reference and the
  // definition meet.
  EXPECT_EQ(items->next->operands->sym, label->sym);
  free_asm_list(items);
}

// ---- Returns and main -----------------------------------------------------------------------

TEST_F(Stmt, ReturnValueChecks) {
  global("i", sized(2));
  global("p", pointer_to(sized(2)));
  struct Case {
    // A function and not a ready type, so that each case builds a fresh one; the lambdas capture
    // nothing and therefore convert to this plain pointer.
    type_t *(*returns)();
    const char *value;  // a variable, "0" the constant 0, nullptr none
    const char *expected;
    std::vector<int> messages;
  };
  auto int_t = []() { return sized(2); };
  auto char_t = []() { return sized(1); };
  auto void_t = []() { return placed(type_copy(void_type)); };
  auto ptr_t = []() { return pointer_to(sized(2)); };
  auto vptr_t = []() { return pointer_to(placed(type_copy(void_type))); };
  // A missing value, or a value in a void function, ends in a jump to the return label after its
  // message. Otherwise the width follows the declared type: an int returned as char gives RET8
  // without a message. The constant 0 is accepted as a pointer, while an int variable draws 2054
  // but is still returned. An int pointer passes as a void pointer.
  const Case cases[] = {
      {int_t, nullptr, "goto return.0", {2053}},
      {void_t, nullptr, "goto return.0", {}},
      {void_t, "i", "goto return.0", {2052}},
      {char_t, "i", "RET8", {}},
      {int_t, "i", "RET16", {}},
      {ptr_t, "0", "RET16", {}},
      {ptr_t, "i", "RET16", {2054}},
      {vptr_t, "p", "RET16", {}},
  };
  int n = 0;
  for (const Case &c : cases) {
    // Must come before begin_function(), so that the return label of each function is number 0 as
    // the table expects.
    trn_stmt_reset();
    std::string name = "f" + std::to_string(n++);
    sym_t *f = begin_function(name.c_str(), c.returns());
    trn_begin_function_body();
    std::string result;
    std::vector<int> found = messages([&] {
      pcodell_t *v = c.value == nullptr ? nullptr : std::strcmp(c.value, "0") == 0 ? cnst(0) : value(c.value);
      result = render(trnReturnStatement(v, L, F));
    });
    EXPECT_EQ(result, c.expected) << name;
    EXPECT_EQ(found, c.messages) << name;
    render(end_function(f));
  }
}

TEST_F(Stmt, StructReturnedWhereIntExpected) {
  tag_type_t *definition = global_struct("s");
  sym_t *f = begin_function("f", sized(2));
  trn_begin_function_body();
  std::string result;
  // The struct is as wide as the int, yet it is refused by type. The value is dropped and just the
  // jump to the return label is left.
  EXPECT_EQ(messages([&] { result = render(trnReturnStatement(value("s"), L, F)); }), std::vector<int>{1116});
  EXPECT_EQ(result, "goto return.0");
  render(end_function(f));
  free(definition);
}

TEST_F(Stmt, MainMustBeVoidMainVoid) {
  struct Case {
    type_t *(*returns)();
    int sclass;
    std::vector<int> messages;
  };
  // Only a main with external linkage is held to the rule. A static one is an ordinary function,
  // so its int result draws no message.
  const Case cases[] = {
      {[] { return placed(type_copy(void_type)); }, 0, {}},
      {[] { return sized(2); }, 0, {1157}},
      {[] { return sized(2); }, STATIC, {}},
  };
  for (const Case &c : cases) {
    // Starts with an empty symbol table, so the main of the previous case does not count as an
    // earlier declaration.
    sym_reset();
    sym_begin_module();
    sym_t *sym = nullptr;
    EXPECT_EQ(messages([&] { sym = trn_declare_sym("main", function_returning(c.returns()), c.sclass, 0, 0, L, F); }),
              c.messages);
    // The refused main still yields a symbol, so the error does not stop the declaration.
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(sym->data.var.linkage, c.sclass == STATIC ? INTERNAL_LINKAGE : EXTERNAL_LINKAGE);
  }
  // The static entry comes from the last case and the others from earlier ones, so this check
  // relies on both lists outliving the sym_reset() in the loop.
  EXPECT_NE(sStaticFunctionList, nullptr);
  EXPECT_NE(sNonStaticFunctionList, nullptr);
}

TEST_F(Stmt, SecondDefinitionOfAFunction) {
  global("f", function_returning(placed(type_copy(void_type))));
  sym_t *f = trn_begin_function("f", L, F);
  render(end_function(f));
  // The earlier declaration alone does not make "f" defined; the first body does, so the error
  // belongs to the second opening. That second function is closed as well, which leaves none open
  // at teardown.
  EXPECT_EQ(messages([&] { render(end_function(trn_begin_function("f", L, F))); }), std::vector<int>{1504});
}

}  // namespace
