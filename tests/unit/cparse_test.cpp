/*
 * Feeds short C texts to the parser through parse_text and checks the status, the collected
 * messages and the tree it returns. Trees and types are mostly compared as the strings that render
 * and render_type make of them; names, values, marks and line numbers do not show there, so those
 * tests walk to the node instead. Such walks rely on definitions chaining to the left, the newest
 * being the root's right child. The last tests also drive the typedef scope functions directly;
 * these work on shared state, so each scope entered has to be left again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/cparse.h"
#include "frontend/interhl.h"
#include "frontend/pcodehl.h"
#include "parse_util.h"

namespace {

// The body's statements of "void f(void) { ... }".
std::string statements(const std::string &body, const std::string &decls = "int a, b, c, x, y, z, *p;") {
  // The declarations must hold at least one definition. Without one the root would itself be the
  // pair of f, and the walk below would start one level too deep.
  parse_result r = parse_text(decls + " void f(void) { " + body + " }");
  EXPECT_EQ(r.status, 0) << body << "\n" << r.messages;
  const pcodehl_t *fn = r.root->right;  // H_DEFLST(decls, H_DEFLST(H_DECL f, H_FUNCT))
  // From the pair of f the steps right lead to H_FUNCT, then its compound statement, then the
  // statement list; the left child of the compound statement, its local declarations, is not
  // rendered.
  return render(fn->right->right->right);
}

// The strings pin down associativity and precedence. Statements nest to the left and call
// arguments to the right, ended by a NOP. An else joins the nearest if, so the outer one stays a
// plain IF. In the chain with != and ==, the two have equal rank and group from the left, while >=
// binds tighter, giving EQ(NE(..),GTE(..)).
TEST(Grammar, StatementAndExpressionTrees) {
  struct {
    const char *body;
    const char *tree;
  } cases[] = {
      {"a = b, c;", "COMMA(ASSIGN(IDENT,IDENT),IDENT)"},
      {"f();", "CALL(IDENT,NOP)"},
      {"f(x, y);", "CALL(IDENT,ARG(IDENT,ARG(IDENT,NOP)))"},
      {"x; y; z;", "STMTLST(STMTLST(IDENT,IDENT),IDENT)"},
      {"for (;;) x;", "FORPRE(NOP,FORCOND(NOP,FORPOST(NOP,IDENT)))"},
      {"for (a = 0; a < 3; a++) ;", "FORPRE(ASSIGN(IDENT,CNST),FORCOND(LT(IDENT,CNST),FORPOST(PSTINC(IDENT),NOP)))"},
      {"if (x) y; else z;", "IFE(IDENT,ELSE(IDENT,IDENT))"},
      {"if (x) if (y) a; else b;", "IF(IDENT,IFE(IDENT,ELSE(IDENT,IDENT)))"},
      {"x ? y : z;", "COND(IDENT,CONDSEP(IDENT,IDENT))"},
      {"p->x.y++;", "PSTINC(MEMBER(MEMBER(IDENT)))"},
      {"-*&x; ~!+x;", "STMTLST(MINUS(INDIR(REF(IDENT))),BNOT(LNOT(PLUS(IDENT))))"},
      {"--p[1]; p--; ++x;", "STMTLST(STMTLST(PREDEC(INDEX(IDENT,CNST)),PSTDEC(IDENT)),PREINC(IDENT))"},
      {"(char)x; sizeof(int); sizeof x;", "STMTLST(STMTLST(CAST(IDENT),SIZEOFTYPE),SIZEOFEXPR(IDENT))"},
      {"x <<= a >> 1 | b ^ c & 2;", "SHLA(IDENT,BOR(SHR(IDENT,CNST),BXOR(IDENT,BAND(IDENT,CNST))))"},
      {"x = a || b && c != 1 == y >= z;", "ASSIGN(IDENT,LOR(IDENT,LAND(IDENT,EQ(NE(IDENT,CNST),GTE(IDENT,IDENT)))))"},
      {"x %= a - b / c * 2 + 1 % y;", "MODA(IDENT,ADD(SUB(IDENT,MUL(DIV(IDENT,IDENT),CNST)),MOD(CNST,IDENT)))"},
      {"do x; while (y);", "DO(IDENT,IDENT)"},
      {"L: goto L;", "LABEL(JMP(IDENT))"},
      {"switch (x) { case 1: break; default: return; }",
       "SWITCH(IDENT,CSTMT(NOP,STMTLST(CASE(CNST,BREAK),DEFAULT(RETURN(NOP)))))"},
      {"while (x) continue;", "WHILE(IDENT,CONTINUE)"},
      {"{ int q; q = 1; } ;", "STMTLST(CSTMT(DECL(IDENT,NOP),ASSIGN(IDENT,CNST)),NOP)"},
      {"_asm _endasm", "NOP"},
  };
  for (const auto &c : cases) EXPECT_EQ(statements(c.body), c.tree) << c.body;
}

// The names f and h are never declared, and the parse still succeeds: at this stage only the shape
// of the call matters. The mark tells a called name from one used as a value.
TEST(Grammar, CalleeMarkAndJoinedStrings) {
  parse_result r = parse_text("char *s = \"abc\" \"def\"; int g = f(h);");
  ASSERT_EQ(r.status, 0) << r.messages;
  const pcodehl_t *str = r.root->left->right;
  ASSERT_EQ(str->opcode, H_STRING);
  // The length counts 3 + 3 characters without the terminator, yet the joined text must still be
  // terminated for the string comparison after it.
  EXPECT_EQ(str->data.len, 6);
  EXPECT_STREQ(str->data.str, "abcdef");
  const pcodehl_t *call = r.root->right->right;
  EXPECT_EQ(call->left->data.is_callee, 1);
  EXPECT_EQ(call->right->left->data.is_callee, 0);
}

// A lone definition is the root itself, with no H_DEFLST around it. Two declarators after one type
// are still one definition, hence DECLLST and not DEFLST.
TEST(Grammar, RootIsOneDefinitionOrAChain) {
  EXPECT_EQ(render(parse_text("int a;").root), "DECL(IDENT,NOP)");
  EXPECT_EQ(render(parse_text("int a; int b;").root), "DEFLST(DECL(IDENT,NOP),DECL(IDENT,NOP))");
  EXPECT_EQ(render(parse_text("int a, b;").root), "DECLLST(DECL(IDENT,NOP),DECL(IDENT,NOP))");
}

// An unguarded header included again repeats its extern declarations: a repeat of the last
// declaration of its name, with only such declarations between, makes no tree. Declarations that
// translation reports, or may, are kept each time, so that each is reported.
TEST(Grammar, RepeatedExternDeclarationsMakeNoTree) {
  const std::string header = "extern int a; extern volatile near char b[10]; extern int f(int x, char *y);\n";
  // Nine declarations go in and three trees come out. Between two declarations of a there are only
  // repeats or externs of b and f, so the run is not broken.
  EXPECT_EQ(render(parse_text(header + header + header).root),
            "DEFLST(DEFLST(DECL(IDENT,NOP),DECL(IDENT,NOP)),DECL(IDENT,NOP))");
  // Anything else ends the run; another type of a name is kept and becomes the one repeated.
  EXPECT_EQ(render(parse_text("extern int a; int c; extern int a; extern long a; extern long a;").root),
            "DEFLST(DEFLST(DEFLST(DECL(IDENT,NOP),DECL(IDENT,NOP)),DECL(IDENT,NOP)),DECL(IDENT,NOP))");
  // A declaration with several declarators is kept whole on repetition, even though each name in
  // it repeats its last type.
  EXPECT_EQ(render(parse_text("extern int a, b; extern int a, b;").root),
            "DEFLST(DECLLST(DECL(IDENT,NOP),DECL(IDENT,NOP)),DECLLST(DECL(IDENT,NOP),DECL(IDENT,NOP)))");
  const char *kept[] = {
      "extern x;",                   // implicit int
      "extern int z[0];",            // size refused
      "extern int big[2000];",       // may be too large for the device
      "extern struct T t;",          // may be incomplete
      "extern void v;",
      "extern int (*fp)(int);",      // static parameters of a pointer under -scs
      "extern int n[sizeof(int)];",  // size not a number as written
      "int g;",
  };
  for (const char *text : kept) {
    // The text is doubled, so a dropped repeat would leave a single declaration as the root;
    // H_DEFLST shows that both were kept.
    parse_result r = parse_text(std::string(text) + text);
    EXPECT_EQ(r.status, 0) << text << r.messages;
    EXPECT_EQ(r.root->opcode, H_DEFLST) << text;
  }
}

// A type reads from the declared name inwards, as C declarators do: p in "*p[4]" is an array
// first, then a pointer. The storage class stays with the base type at the end, while a qualifier
// after the star belongs to the pointer.
TEST(Grammar, DeclaredTypes) {
  struct {
    const char *text;
    const char *type;
  } cases[] = {
      {"static int *p[4];", "array pointer static int"},
      {"const char *far q;", "far pointer const char"},
      {"int (*fp)(int);", "pointer function int"},
      {"unsigned long v = 1;", "unsigned long"},
      {"struct S { int a; } s;", "struct"},
      {"enum E { A, B = 2, } e;", "enum"},
  };
  for (const auto &c : cases) {
    parse_result r = parse_text(c.text);
    ASSERT_EQ(r.status, 0) << c.text << r.messages;
    EXPECT_EQ(render_type(r.root->data.type), c.type) << c.text;
  }
  // A typedef declaration keeps its type but has no IDENT child, and a variable declared with the
  // name gets the full type spelled out, not a reference to the typedef.
  parse_result r = parse_text("typedef char *T; T t;");
  EXPECT_EQ(render(r.root->left), "DECL(NOP)");
  EXPECT_EQ(render_type(r.root->left->data.type), "pointer char");
  EXPECT_EQ(render_type(r.root->right->data.type), "pointer char");
}

TEST(Grammar, AggregatesAndEnumerators) {
  parse_result r = parse_text("struct { int a, b : 3; struct U { int z; }; } s; enum { X, Y = 2 } e;");
  ASSERT_EQ(r.status, 0) << r.messages;
  // The struct node carries its tag in word1 and its member list in word3. An untagged struct gets
  // a generated tag, of which only the prefix is checked.
  const typenodehl_t *st = r.root->left->data.type->head;
  EXPECT_EQ(std::strncmp(st->word1.name, "__tag_", 6), 0);
  const typenodehl_t *m = st->word3.type->head;
  EXPECT_STREQ(m->word1.name, "a");
  // For a member, word3 is the bit-field width as an expression; null means an ordinary member.
  EXPECT_EQ(m->word3.node, nullptr);
  EXPECT_STREQ(m->next->word1.name, "b");
  EXPECT_EQ(render(m->next->word3.node), "CNST");
  EXPECT_EQ(m->next->next->word1.name, nullptr);  // a tag alone names no member
  EXPECT_EQ(render_type(m->next->next->word2.type), "struct");
  const enumerator_t *en = static_cast<const enumerator_t *>(r.root->right->data.type->head->word2.p);
  EXPECT_STREQ(en->name, "X");
  // An enumerator without "= value" has a null value here; the parser does not fill in the implied
  // 0.
  EXPECT_EQ(en->value, nullptr);
  EXPECT_STREQ(en->next->name, "Y");
  EXPECT_EQ(render(en->next->value), "CNST");

  // A declaration of a tag alone keeps the tag node only.
  r = parse_text("static const struct T { int a; };");
  EXPECT_EQ(render(r.root), "DECL(NOP)");
  EXPECT_EQ(render_type(r.root->data.type), "struct");
}

TEST(Grammar, Prototypes) {
  parse_result r = parse_text("int f(void); int g(); int h(int, char *c, ...);");
  ASSERT_EQ(r.status, 0) << r.messages;
  // The chain is DEFLST(DEFLST(f, g), h), so f is two steps left and h is directly right.
  const typenodehl_t *f = r.root->left->left->data.type->head;
  EXPECT_EQ(f->code, D_FUNCTION);
  EXPECT_EQ(f->word1.p, nullptr);
  // Neither "(void)" nor "()" has parameter records, so word1 is null for both; only word2 tells a
  // prototype without parameters, 1, from an unspecified list, 0.
  EXPECT_EQ(f->word2.i, 1);
  const typenodehl_t *g = r.root->left->right->data.type->head;
  EXPECT_EQ(g->word1.p, nullptr);
  EXPECT_EQ(g->word2.i, 0);
  const param_record_t *p = static_cast<const param_record_t *>(r.root->right->data.type->head->word1.p);
  EXPECT_EQ(p->name, nullptr);
  EXPECT_EQ(render_type(p->type), "int");
  EXPECT_STREQ(p->next->name->data.name, "c");
  EXPECT_EQ(render_type(p->next->type), "pointer char");
  // The ellipsis is a record of its own at the end of the list, so h has three records for two
  // parameters.
  EXPECT_EQ(p->next->next->ellipsis, 1);
  EXPECT_EQ(p->next->next->next, nullptr);
}

// A definition produces two trees: a declaration with the function's type, as a prototype would,
// and an H_FUNCT with the parameters as declarations on the left and the body on the right.
TEST(Grammar, FunctionDefinitions) {
  parse_result r = parse_text("static int f(int a, char b) { return a; }");
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(render(r.root),
            "DEFLST(DECL(IDENT,NOP),FUNCT(DECLLST(DECL(IDENT,NOP),DECL(IDENT,NOP)),CSTMT(NOP,RETURN(IDENT))))");
  EXPECT_EQ(render_type(r.root->left->data.type), "function static int");
  EXPECT_STREQ(r.root->right->data.name, "f");
  EXPECT_EQ(render_type(r.root->right->left->right->data.type), "char");

  r = parse_text("void g(int, int b, ...) { }");
  // The missing name is reported without failing the parse. Neither the unnamed parameter nor the
  // ellipsis makes a declaration, so only b is left.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.messages.find("[1154] parameter 1 in 'g' must have a name"), std::string::npos);
  EXPECT_EQ(render(r.root->right->left), "DECL(IDENT,NOP)");

  r = parse_text("int x { }");
  EXPECT_NE(r.messages.find("[1100]"), std::string::npos);
  // Since x is no function, a NOP stands where H_FUNCT would be.
  EXPECT_EQ(render(r.root), "DEFLST(DECL(IDENT,NOP),NOP)");
}

TEST(Grammar, OldStyleDefinitionStopsTheParse) {
  parse_result r = parse_text("int f(a) int a; { } int $ syntax error;");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.messages.find("[1302] old style function declarations not supported"), std::string::npos);
  // The invalid text after the definition adds no second error, which shows that the parse ended
  // at the old style header. The count must be read before the next parse_text call.
  EXPECT_EQ(get_error_count(), 1);
  EXPECT_EQ(r.root, nullptr);
  EXPECT_EQ(parse_text("int f(a, b) { }").status, 1);
}

TEST(Grammar, Initializers) {
  parse_result r = parse_text("int a[] = {1, 2, 3}; int m[2][2] = {{1}, 2,};");
  ASSERT_EQ(r.status, 0) << r.messages;
  // The list links to the left: the innermost link pairs the first element, 1, with a NOP, and
  // each link around it adds one element on its right.
  const pcodehl_t *list = r.root->left->right;
  EXPECT_EQ(render(list), "ILIST(ILIST(ILIST(CNST,NOP),CNST),CNST)");
  EXPECT_EQ(list->data.braced & 1, 1);
  EXPECT_EQ(hl_ilist_braced(list->left), 0);
  // The inner link holds its constant, 2; the outermost gave its own a node back for the mark.
  EXPECT_TRUE(hl_holds_constant(list->left));
  // This is the middle link, whose value 2 lies in the link's own data although render prints it
  // as a CNST child.
  EXPECT_EQ(list->left->data.cnst.value.word, 2u);
  EXPECT_FALSE(hl_holds_constant(list));
  // The nested {1} is the list ILIST(CNST,NOP) and, as first element, is again paired with a NOP.
  // The trailing comma adds no element.
  EXPECT_EQ(render(r.root->right->right), "ILIST(ILIST(ILIST(CNST,NOP),NOP),CNST)");

  // An empty list is refused and stands for no initializer.
  r = parse_text("int e = {};");
  EXPECT_NE(r.messages.find("[1221] empty initializer list detected"), std::string::npos);
  EXPECT_EQ(render(r.root), "DECL(IDENT,NOP)");
}

TEST(Grammar, SyntaxErrorsStopAtTheFirst) {
  for (const char *text : {"int x = ;", "int a :: b;", "int $;", "struct S : T2 { int b; };",
                           "typedef int T2; struct S : T2 { int b; };"}) {
    parse_result r = parse_text(text);
    EXPECT_EQ(r.status, 1) << text;
    // Expecting exactly 1 on every pass needs the count to start afresh with each parse.
    EXPECT_EQ(get_error_count(), 1) << text;
    EXPECT_NE(r.messages.find("[1100] syntax error"), std::string::npos) << text;
  }
}

TEST(Grammar, StackGrowsWithTheInput) {
  // For example, a depth of 2 gives "int x = ((1));". No parenthesis can be reduced before its
  // partner is read, so all of them are pending at the innermost point.
  auto nested = [](int depth) {
    return "int x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";";
  };
  for (int depth : {2000, 5000, 40000}) {
    parse_result r = parse_text(nested(depth));
    EXPECT_EQ(r.status, 0) << depth;
    EXPECT_EQ(r.messages, "") << depth;
  }
}

TEST(Grammar, LinesOfStatements) {
  parse_result r = parse_text("void f(int x)\n{\n  if (x)\n    x;\n  else\n    x;\n  while\n (x) x;\n}\n");
  ASSERT_EQ(r.status, 0) << r.messages;
  const pcodehl_t *body = r.root->right->right;
  EXPECT_EQ(body->line, 2);
  EXPECT_EQ(body->data.end_line, 9);
  const pcodehl_t *ife = body->right->left;
  EXPECT_EQ(ife->line, 3);
  EXPECT_EQ(ife->right->line, 5);  // a mark takes the line of the keyword before it
  EXPECT_EQ(body->right->right->line, 7);
}

// ---- Typedef names ----------------------------------------------------------------------------

TEST(Typedefs, NamesAndHidingInInnerScopes) {
  // Status 1 means that T was no longer a type name where it was used as one. A local "int T"
  // hides it until the block ends. A parameter named T in a prototype and the declarator "*(T)"
  // hide it for the rest of the file, while "g(T)" merely uses the type.
  struct {
    const char *text;
    int status;
  } cases[] = {
      {"typedef int T; T x;", 0},
      {"typedef int T; void f(void) { int T; T = 1; }", 0},
      {"typedef int T; void f(void) { int T; T y; }", 1},
      {"typedef int T; void f(void) { int T; } T z;", 0},
      {"typedef int T; void f(void) { typedef char U; } U u;", 1},
      {"typedef int T; void g(int T); T w;", 1},
      {"typedef int T; void g(T); T w;", 0},
      {"typedef int T; int *(T); T v;", 1},
  };
  for (const auto &c : cases) EXPECT_EQ(parse_text(c.text).status, c.status) << c.text;
}

TEST(Typedefs, InitializedTypedefIsReportedAndStillDefined) {
  parse_result r = parse_text("typedef int T = 1; T y;");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.messages.find("[1220] initializer detected in typedef declaration of 'T'"),
            std::string::npos);
  // The initializer is dropped from the tree, which is that of a plain typedef.
  EXPECT_EQ(render(r.root), "DEFLST(DECL(NOP),DECL(IDENT,NOP))");
}

TEST(Typedefs, ScopeEntries) {
  enter_typedef_scope();
  // Builds by hand the list the grammar would pass for "typedef struct S {...}": the D_TYPEDEF
  // node first, then the struct tag with its members.
  typehl_t *type = typehl_of(new_typenodehl(D_TYPEDEF));
  typehl_t *members = typehl_of(new_typenodehl(D_MEMBER));
  typenodehl_t *tag = new_typenodehl(D_STRUCT);
  tag->word3.type = members;
  typehl_append(type, tag);
  ASSERT_TRUE(s_is_decl_typedef(type));
  s_declare_typedef("S", type);
  EXPECT_EQ(render_type(type), "struct");  // the D_TYPEDEF node is unlinked
  typedef_entry_t *entry = lookup_typedef("S");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(render_type(entry->type), "struct");
  EXPECT_EQ(entry->type->head->word3.type, nullptr);  // the copy names the tag only

  typehl_t *plain = typehl_of(new_typenodehl(D_TYPEDEF));
  s_declare_typedef("I", plain);
  // With D_TYPEDEF unlinked nothing is left of this type, and int is put in its place.
  EXPECT_EQ(render_type(plain), "int");

  enter_typedef_scope();
  // Hiding is recorded in the innermost scope only: S disappears from lookup although its outer
  // entry still exists, and leaving the scope brings back that same entry.
  override_typedef("S");
  EXPECT_EQ(lookup_typedef("S"), nullptr);
  EXPECT_NE(lookup_typedef("I"), nullptr);
  exit_typedef_scope();
  EXPECT_EQ(lookup_typedef("S"), entry);
  // A name can also be hidden in the very scope that declared it.
  override_typedef("I");
  EXPECT_EQ(lookup_typedef("I"), nullptr);
  exit_typedef_scope();
  EXPECT_EQ(lookup_typedef("S"), nullptr);
  typehl_free(type);
  typehl_free(plain);
  typehl_free(members);
}

// Deep in a nest of scopes a name is its innermost entry's, hidden or not, and the enclosing
// entry's once that scope is left.
TEST(Typedefs, DeepScopesSeeTheInnermostEntry) {
  constexpr int depth = 30;
  std::vector<typedef_entry_t *> at(depth + 1, nullptr);  // the entry made at each level
  std::vector<typehl_t *> types;
  for (int level = 0; level <= depth; ++level) {
    enter_typedef_scope();
    // Levels 0, 10, 20 and 30 declare T, and levels 5, 15 and 25 hide it. The slots of the hiding
    // levels stay null, which is just what lookup must return there.
    if (level % 10 == 0) {
      types.push_back(typehl_of(new_typenodehl(D_TYPEDEF)));
      s_declare_typedef("T", types.back());
      at[level] = lookup_typedef("T");
      ASSERT_NE(at[level], nullptr);
    } else if (level % 10 == 5) {
      override_typedef("T");
    }
  }
  for (int level = depth; level >= 0; --level) {
    typedef_entry_t *expected = nullptr;
    // Searches outwards for the nearest level that touched T. From level 12 that is 10, giving its
    // entry; from level 17 it is 15, giving null.
    for (int l = level; l >= 0; --l)
      if (l % 10 == 0 || l % 10 == 5) {
        expected = at[l];
        break;
      }
    EXPECT_EQ(lookup_typedef("T"), expected) << "level " << level;
    EXPECT_EQ(lookup_typedef("U"), nullptr);
    exit_typedef_scope();
  }
  // The 31 scopes entered, levels 0 to 30, have been matched by 31 exits, so nothing leaks into a
  // later test.
  EXPECT_FALSE(typedef_scope_open());
  for (typehl_t *t : types) typehl_free(t);
}

}  // namespace
