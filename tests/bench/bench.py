#!/usr/bin/env python3
"""Compile-time benchmark: generated C files, each compiled by both programs with the default
optimizations and with -O-, beside `gcc -O0 -c` on the same file.

    python3 tests/bench/bench.py [--build build] [--lines 1000,10000,100000]
        [--functions 20,40,80,160] [--statements 2048,300] [--large 4096,8192]
        [--cases 1000,4000] [--terms 10000] [--romreads 4000,8000] [--ramreads 4000]
        [--ramwrites 4000] [--strings 4000] [--repeated 2000,8000] [--ifs 2500,5000]
        [--adds 5000,10000] [--gotos 2000,4000] [--sections 5000,10000,20000]
        [--members 10000,30000,60000] [--enums 10000,100000] [--includes 10000,100000]
        [--guarded 10000,100000] [--defines 10000,100000] [--elseifs 1000,4000]
        [--whiles 1000,4000] [--nestedifs 1000,4000] [--fors 1000,4000] [--blocks 1000,4000]
        [--chains 1000,4000]
        [--chainsvaried 1000,4000] [--romreads2 500,1000] [--adds2 250,500]
        [--mixedterms 100,300] [--intsums 4000,16000] [--intsumsleft 4000,16000]
        [--longsums 4000,16000] [--longsumsleft 4000,16000] [--callsums 2000,8000]
        [--wideterms 4000,16000] [--romints 10000,100000] [--ramarrays 1000,3600]
        [--romstrings 1000,10000] [--smallfns 2000,8000] [--structcopies 1000,4000]
        [--structptrs 1000,4000] [--floats 1000,4000] [--unary 10000,40000]
        [--nestedcalls 1200,4800] [--romstructs 20000,80000] [--prototypes 10000,40000]
        [--repeat 3] [--keep DIR]
        [--only KIND,...]

Files of growing size spread over code sections; files with all functions in one section (the
growth shows how procedural abstraction scales with the section); one function of simple
statements and one of mixed statements; single large functions: long runs of mixed statements
on locals, a switch of many cases, one statement of many byte terms; functions of
many like statements through pointers and of one repeated statement; shapes of ordinary code
(chains of ifs, of additions, many labels, a section per function, large structs and enums,
else-if chains, nested loops and ifs, struct pointer chains, two functions of one repeated
statement, mixed-width terms, one statement summing thousands of products or of terms of every
width, large rom and RAM data, many small functions, struct copies, `float` statements, long
chains of unary operators and of nested calls, rom tables of structs, many prototypes); the
preprocessor's shapes (a header included many times, without a guard and inside one, and many
macro definitions). An empty list leaves a kind out; --only names the kinds to run and leaves the
others out.
Prints the best processor time (user + system) of --repeat runs and the peak memory (maxrss of
the child) of each, and the growth of both between sizes, gcc's too.
The generated files stay in --keep DIR when it is given.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# ---- The generated source ------------------------------------------------------------------
# Every construct that compiles: globals of each width, a rom table, arrays, a structure with
# bit-fields reached through a pointer, loops, arithmetic of each width with division and
# modulo, comparisons, switch, calls. Functions differ in their constants, so procedural
# abstraction finds the repeats an ordinary program has. To widen it, add lines to function().

WIDTHS = ["char", "int", "short long", "long"]
GLOBALS_EVERY = 4  # one set of globals, and one external function, per this many functions
# An object section counts its relocations and line entries in 16 bits, and a line number is
# 16 bits too: a large file spreads its functions over code sections and restarts its numbering.
FUNCTIONS_PER_SECTION = 60  # fits the line entries of -O- code too
# gcc reads the same file with these.
GCC_DEFINES = ["-Dshort=", "-Drom=const", "-Dram=", "-Dnear=", "-Dfar="]
# Programs that cannot compile the generated functions yet, with the reason; they are skipped.
WAITING = {}


def g(width, n):
    """Name of global n of a width."""
    return "g%s%d" % (width.replace(" ", "")[:2], n)


def globals_(n):
    out = []
    for w in WIDTHS:
        out.append("%s %s = %d;" % (w, g(w, n), n % 100) if n % 2 else "%s %s;" % (w, g(w, n)))
    out += ["rom char t%d[8] = {%s};" % (n, ", ".join(str((n + i) % 50 + 1) for i in range(8))),
            "char a%d[8];" % n, "struct rec r%d;" % n, "extern void e%d(char x);" % n]
    return out


HEADER = ["struct rec { char a; int b; long c; unsigned f1 : 3; unsigned f2 : 4; };"]


def function(n, k):
    """Function n, which sees globals 0..k-1 and calls function n - 1."""
    m = n % k
    c = n % 7 + 2
    call = ["  c8 = c8 + (char)f%d(p, c8);" % (n - 1)] if n > 0 else []
    return [
        "int f%d(struct rec *p, char n)" % n,
        "{",
        "  char i;",
        "  char c8 = %d;" % (n % 100),
        "  int c16 = %s;" % g("int", m),
        "  short long c24 = %s;" % g("short long", m),
        "  long c32 = %s;" % g("long", m),
        "  for (i = 0; i < n; i++) {",
        "    c8 = c8 + t%d[i & 7];" % m,
        "    c16 = c16 * %d + p->b / (i + 1);" % c,
        "    c24 = c24 - c16 %% %d;" % (c + 1),
        "    c32 = c32 + p->c %% %d;" % (c + 2),
        "    a%d[i & 7] = c8;" % m,
        "  }",
        "  if (c16 > %d) c16 = c16 - %d;" % (100 + n % 50, n % 90 + 1),
        "  if (c32 != %d) c32 = c32 / %d;" % (n % 13, c),
        "  if (c24 <= c32) c24 = c24 / %d + %s;" % (c + 3, g("short long", m)),
        "  switch (c8) {",
        "    case 1: c16 = c16 + %d; break;" % (n % 9 + 1),
        "    case 2: c16 = c16 << 1; break;",
        "    case %d: c16 = c16 >> 2; break;" % (n % 20 + 3),
        "    default: c16 = 0;",
        "  }",
        "  p->f1 = c8;",
        "  p->f2 = p->f1 + %d;" % (n % 3 + 1),
        "  p->a = c8 %% %d;" % (c + 4),
        "  c8 = c8 / %d + (char)(c16 %% 10);" % c,
    ] + call + [
        "  e%d(c8);" % m,
        "  %s = %s + c24;" % (g("long", m), g("long", m)),
        "  while (c8 > 0) c8--;",
        "  return c16 + (int)c32 + p->f2;",
        "}",
    ]


def source(lines=None, functions=None, per_section=FUNCTIONS_PER_SECTION):
    """A C file of about `lines` lines, or of `functions` functions; a new code section
    begins every `per_section` functions."""
    if functions is None:
        per_function = len(function(1, 1)) + len(globals_(0)) / GLOBALS_EVERY
        functions = max(1, int(lines / per_function))
    k = max(1, (functions + GLOBALS_EVERY - 1) // GLOBALS_EVERY)
    out = list(HEADER)
    for n in range(k):
        out += globals_(n)
    for n in range(functions):
        if n % per_section == 0 and n > 0:
            out += ["#pragma code bench%d" % (n // per_section), "#line 1"]
        out += function(n, k)
    return "\n".join(out) + "\n"


def one_function(statements, mixed):
    """A main of `statements` statements: `x = x + 1;` each, or the lines of the functions
    above run together."""
    if not mixed:
        return "int x;\nvoid main(void)\n{\n" + "  x = x + 1;\n" * statements + "}\n"
    out = list(HEADER) + globals_(0)
    body = []
    n = 0
    while len(body) < statements:
        # Statements only: the declarations, braces and return go.
        body += [line for line in function(n, 1)[7:-2] if not line.startswith("  c8 = c8 + (char)f")]
        n += 1
    # Loops and switches are kept whole; a line counts as a statement.
    out += ["int f(struct rec *p, char n)", "{", "  char i;", "  char c8 = 1;", "  int c16 = 2;",
            "  short long c24 = 3;", "  long c32 = 4;"]
    depth, taken = 0, 0
    for line in body:
        if taken >= statements and depth == 0:
            break
        out.append(line)
        depth += line.count("{") - line.count("}")
        taken += 1
    out += ["  return c16 + (int)c32 + p->f2;", "}"]
    return "\n".join(out) + "\n"


def large_function(statements):
    """One function of `statements` statements on locals, cycling through a multiply, a compare
    and branch, a 32-bit shift and xor, and a byte cast, each reading an array."""
    out = ["int f(void)", "{", "  int a[8], x, y;", "  long l;", "  unsigned char c;"]
    for n in range(statements):
        k, i = n % 13 + 1, n % 8
        out.append([
            "  x = x * %d + a[%d];" % (k, i),
            "  if (x > %d) y += a[%d]; else y -= 1;" % (k * 7, i),
            "  l = (l << 1) ^ %d + a[%d];" % (k, i),
            "  c = (unsigned char)(x >> %d) | a[%d];" % (k % 7 + 1, i),
        ][n % 4])
    out += ["  return x + y + (int)l + c;", "}"]
    return "\n".join(out) + "\n"


def switch_function(cases):
    """One switch of `cases` cases, each setting y and leaving."""
    out = ["int y;", "void f(int i)", "{", "  switch (i) {"]
    out += ["    case %d: y = 3 * %d; break;" % (n, n) for n in range(cases)]
    out += ["  }", "}"]
    return "\n".join(out) + "\n"


def long_expression(terms):
    """One statement adding `terms` byte terms, 1,000 to a line: the preprocessor takes lines of
    up to 64 KB."""
    lines = ["x + " * min(1000, terms - 1 - k) for k in range(0, terms - 1, 1000)]
    return "char x;\nvoid f(void)\n{\n  x = " + "\n    ".join(lines) + "1;\n}\n"


# ---- Repeated statements: procedural abstraction's search ------------------------------------
# One function of many like statements (a table unpacked field by field through a rom or a RAM
# pointer, writes through a RAM pointer, strings read one by one), and functions of one repeated
# statement: every statement's code repeats the others', so the search meets many long runs.

def pointer_statements(statements, pointer, statement):
    """One function of `statements` statements made from K, beside a pointer and a byte."""
    return ("%s;\nchar x;\nvoid f(void)\n{\n" % pointer
            + "".join("  %s\n" % (statement % {"k": k}) for k in range(statements)) + "}\n")


def repeated_functions(statements, functions=2):
    """`functions` functions of `statements` `x++;` each."""
    return "char x;\n" + "".join("void f%d(void)\n{\n" % n + "  x++;\n" * statements + "}\n"
                                 for n in range(functions))


# Shapes of ordinary code that once grew faster than their size.

def if_chain(n):
    """One function of `n` `if (x) y++;`."""
    return "char x, y;\nvoid f(void)\n{\n" + "  if (x) y++;\n" * n + "}\n"


def add_chain(n):
    """One function of `n` `i16 += x;` of a byte."""
    return "int i16;\nunsigned char x;\nvoid f(void)\n{\n" + "  i16 += x;\n" * n + "}\n"


def goto_labels(n):
    """One function of `n` labels, each jumped to from a goto after all of them."""
    out = ["char x, y;", "void f(void)", "{"] + ["L%d: x++;" % k for k in range(n)]
    out += ["  if (y == %d) goto L%d;" % (k & 255, k) for k in range(n)]
    return "\n".join(out + ["}"]) + "\n"


def section_functions(n):
    """`n` functions, each in a code section of its own."""
    out = ["char x;"]
    for k in range(n):
        out += ["#pragma code s%d" % k, "void f%d(void) { x = %d; }" % (k, k & 255)]
    return "\n".join(out) + "\n"


def struct_members(n):
    """A struct of `n` members."""
    return "struct s {\n" + "".join("  char m%d;\n" % k for k in range(n)) + "};\nstruct s v;\n"


def enum_constants(n):
    """An enum of `n` constants."""
    return "enum e {\n" + "".join("  E%d,\n" % k for k in range(n)) + "  ELAST\n};\nenum e v;\n"


def else_if_chain(n):
    """One function of `if (x == 0) y = 0;` and `n` - 1 arms `else if (x == K) y = K;`."""
    out = ["unsigned char x, y;", "void f(void)", "{", "  if (x == 0) y = 0;"]
    out += ["  else if (x == %d) y = %d;" % (k, k) for k in range(1, n)]
    return "\n".join(out + ["}"]) + "\n"


def runs(text, n, per_line=1000):
    """`text` `n` times, `per_line` a line: a line of 100,000 would pass the preprocessor's line
    length."""
    return [text * min(per_line, n - k) for k in range(0, n, per_line)]


def nest(n, opener, decls="unsigned char x, y;", inner=("y = 0;",)):
    """`n` statements opened by `opener`, each %d in it the level K (0 to 255), each inside the
    one before, closed after `inner`."""
    out = [decls, "void f(void)", "{"] + [opener.replace("%d", str(k & 255)) for k in range(n)]
    return "\n".join(out + list(inner) + runs("}", n) + ["}"]) + "\n"


def nested_whiles(n):
    """`n` loops `while (x > K) { x--; ... }`, each inside the one before."""
    return nest(n, "while (x > %d) { x--;", "unsigned char x;", ())


def nested_ifs(n):
    """`n` statements `if (x == K) y = K; else { ... }`, each in the else of the one before."""
    return nest(n, "if (x == %d) y = %d; else {")


def nested_fors(n):
    """`n` loops `for (x = K; x; x--) { ... }`, each inside the one before."""
    return nest(n, "for (x = %d; x; x--) {")


def nested_blocks(n):
    """`n` statements `if (x) { ... }`, each inside the one before."""
    return nest(n, "if (x) {")


POINTER_STRUCTS = ["struct e { char c; int d; };",
                   "struct s { struct s *next; int a; char b; struct e e[8]; };"]


def pointer_chains(n, varied=False):
    """`n` statements through struct pointers, 100 a function and 20 functions a code section:
    `p->next->a = q->e[K].c + p->next->next->a;` and `q->next->e[K].d += p->b * K;` in turn.
    The constants repeat from function to function, or differ (`varied`)."""
    out = list(POINTER_STRUCTS)
    for fn in range((n + 99) // 100):
        if fn % 20 == 0 and fn > 0:
            out += ["#pragma code chains%d" % (fn // 20)]
        out += ["void f%d(struct s *p, struct s *q)" % fn, "{"]
        for k in range(min(100, n - 100 * fn)):
            c = k + fn * 3 if varied else k
            out.append("  p->next->a = q->e[%d].c + p->next->next->a;" % (c & 7) if k % 2 == 0 else
                       "  q->next->e[%d].d += p->b * %d;" % (c & 7, c % 97 + 2))
        out.append("}")
    return "\n".join(out) + "\n"


def two_functions(n, decls, statement):
    """Two functions of `n` statements made from K each."""
    return decls + "".join("void f%d(void)\n{\n" % f
                           + "".join("  %s\n" % (statement % {"k": k}) for k in range(n)) + "}\n"
                           for f in range(2))


def mixed_terms(n):
    """One statement of `n` terms, a byte, an int, a long and a float in turn, 100 to a line."""
    names = ["c", "i", "l", "f"]
    terms = [names[k % 4] for k in range(n)]
    lines = [" + ".join(terms[k:k + 100]) for k in range(0, n, 100)]
    return ("unsigned char c;\nint i;\nlong l;\nfloat f, x;\nvoid main(void)\n{\n  x = "
            + "\n    + ".join(lines) + ";\n}\n")


# One statement of many terms, as long sums of products are written: left-leaning as written
# (`a + b + c`) or right-nested (`a + (b + (c))`), where every level waits for the rest.
TERM_DECLS = ("int i16, ia[8], ib[16];\nlong l32, la[8], lb[16];\nfloat fl;\nunsigned char c, x;\n"
              "signed char get8(unsigned char k);\nint get16(unsigned char k);\nlong get32(unsigned char k);\n")


def term_sum(target, terms, nested):
    """`target = ` the terms added, left-leaning or right-nested, 20 terms a line and the closing
    parentheses 1,000 a line."""
    glue = " + (" if nested else " + "
    lines = [glue.join(terms[k:k + 20]) for k in range(0, len(terms), 20)]
    closing = ["\n    " + ")" * min(1000, len(terms) - 1 - k) for k in range(0, len(terms) - 1, 1000)] if nested else []
    return (TERM_DECLS + "void f(void)\n{\n  %s = " % target + (glue + "\n    ").join(lines) + "".join(closing)
            + ";\n}\n")


def products(n, width):
    """`n` products of array elements, `int` or `long`."""
    a, b = ("ia", "ib") if width == "int" else ("la", "lb")
    return ["%s[%d] * %s[%d]" % (a, k & 7, b, (k * 5 + 3) & 15) for k in range(n)]


def call_products(n):
    """`n` products of calls' values of every width and array elements."""
    forms = ["get16(%d) * ia[%d]", "(long)get8(%d) * la[%d]", "get32(%d) * lb[%d]", "get8(%d) * ib[%d]"]
    return [forms[k % 4] % (k & 255, k & 7) for k in range(n)]


def wide_terms(n):
    """`n` terms of byte, `int`, `long` and `float` values in turn."""
    forms = ["x * i16", "l32 / (c + 1)", "fl * 1.5", "c"]
    return [forms[k % 4] for k in range(n)]


def rom_int_table(n):
    """`rom int t[n] = {...};`, 20 values a line."""
    values = ["%d" % ((k * 37) % 30000) for k in range(n)]
    return ("rom int t[%d] = {\n" % n
            + ",\n".join("  " + ", ".join(values[k:k + 20]) for k in range(0, n, 20)) + "\n};\n")


def ram_arrays(n, arrays=40):
    """`n` initialized bytes in `arrays` `unsigned char` arrays, each in a data section of its
    own, as a linker places each section in one bank; 20 values a line."""
    out = []
    for a in range(arrays):
        size = n // arrays + (1 if a < n % arrays else 0)
        values = [str((a * 7 + k) & 255) for k in range(size)]
        out += ["#pragma idata bytes%d" % a, "unsigned char a%d[%d] = {" % (a, size)]
        out += [",\n".join("  " + ", ".join(values[k:k + 20]) for k in range(0, size, 20)), "};"]
    return "\n".join(out) + "\n"


def rom_strings(n):
    """`n` `rom` strings of 100 characters."""
    return "".join('rom char s%d[] = "%s";\n' % (k, ("%06d" % k + "abcdefghij" * 10)[:100])
                   for k in range(n))


def small_functions(n):
    """`n` small functions, each with a local and an `if`, calling the one before; 500 a code
    section."""
    out = ["unsigned char g;"]
    for k in range(n):
        if k % 500 == 0 and k > 0:
            out.append("#pragma code small%d" % (k // 500))
        call = "f%d(x);" % (k - 1) if k else "g++;"
        out += ["void f%d(unsigned char a)" % k, "{",
                "  unsigned char x = a + %d;" % (k & 127),
                "  if (x > g) %s" % call, "}"]
    return "\n".join(out) + "\n"


def struct_copies(n, statement):
    """One function of `n` copies of a 40-byte struct, `statement` each."""
    return ("struct big { char b[40]; };\nstruct big s, t, *p, *q;\nvoid f(void)\n{\n"
            + ("  %s\n" % statement) * n + "}\n")


def float_statements(n):
    """One function of `n` `float` statements: a product, a sum, a quotient and difference, and
    a comparison, in turn."""
    forms = ["  x = y * %d.5;", "  y = x + z;", "  z = x / y - %d.25;", "  if (x < z) y = %d.0;"]
    return ("float x, y, z;\nvoid f(void)\n{\n"
            + "".join(forms[k % 4].replace("%d", str(k % 97)) + "\n" for k in range(n)) + "}\n")


def unary_operators(n):
    """One expression of `n` unary operators, `-` and `~` in turn, 1,000 a line."""
    ops = ["-", "~"]
    lines = [" ".join(ops[j % 2] for j in range(k, min(n, k + 1000))) for k in range(0, n, 1000)]
    return "int x, y;\nvoid f(void)\n{\n  x = " + "\n    ".join(lines) + " y;\n}\n"


def nested_calls(n):
    """One expression of `n` nested calls `f(f(...f(x)...))`, 100 a line."""
    return ("int x;\nint f(int a) { return a + 1; }\nvoid main(void)\n{\n  x = "
            + "\n    ".join(runs("f(", n, 100)) + "\n    x\n    "
            + "\n    ".join(runs(")", n, 100)) + ";\n}\n")


def rom_structs(n):
    """A `rom` table of `n` nested struct initializers `{{a, b}, c}`, 20 a line."""
    values = ["{{%d, %d}, %d}" % (k & 127, k % 30000, k & 255) for k in range(n)]
    return ("struct in { char a; int b; };\nstruct out { struct in i; unsigned char c; };\n"
            "rom struct out t[%d] = {\n" % n
            + ",\n".join("  " + ", ".join(values[k:k + 20]) for k in range(0, n, 20)) + "\n};\n")


def prototypes(n):
    """`n` prototypes `void fK(int a, char *b);` and an empty main."""
    return "".join("void f%d(int a, char *b);\n" % k for k in range(n)) + "void main(void)\n{\n}\n"


# Headers the shapes include, written beside them: two declarations, without a guard and inside
# one.
HEADERS = {
    "plain.h": "extern char a_one;\nextern int a_two;\n",
    "guarded.h": "#ifndef GUARDED_H\n#define GUARDED_H\nextern char a_one;\nextern int a_two;\n#endif\n",
}


def includes(header):
    """`n` inclusions of a header, one a line."""
    return lambda n: ('#include "%s"\n' % header) * n + "void main(void)\n{\n}\n"


def macro_definitions(n):
    """`n` object-like macros, one used."""
    return ("".join("#define MACRO_NUMBER_%d %d\n" % (k, k) for k in range(n)) +
            "char x;\nvoid main(void)\n{\n  x = MACRO_NUMBER_5;\n}\n")


SHAPES = [  # option, default sizes, file name, label, source of a size
    ("romreads", "4000,8000", "romreads", "rom reads",
     lambda n: pointer_statements(n, "rom char *p", "x = p[%(k)d & 63];")),
    ("ramreads", "4000", "ramreads", "ram reads",
     lambda n: pointer_statements(n, "char *q", "x = q[%(k)d & 63];")),
    ("ramwrites", "4000", "ramwrites", "ram writes",
     lambda n: pointer_statements(n, "char *q", "q[%(k)d & 63] = x;")),
    ("strings", "4000", "strings", "strings",
     lambda n: pointer_statements(n, "rom char *p", "p = \"str%(k)d\"; x = p[1];")),
    ("repeated", "2000,8000", "repeated", "2 fns x++", repeated_functions),
    ("ifs", "2500,5000", "ifs", "if chain", if_chain),
    ("adds", "5000,10000", "adds", "i16 += x", add_chain),
    ("gotos", "2000,4000", "gotos", "goto labels", goto_labels),
    ("sections", "5000,10000,20000", "sections", "sections", section_functions),
    ("members", "10000,30000,60000", "members", "members", struct_members),
    ("enums", "10000,100000", "enums", "enum constants", enum_constants),
    ("includes", "10000,100000", "includes", "includes", includes("plain.h")),
    ("guarded", "10000,100000", "guarded", "guarded incl", includes("guarded.h")),
    ("defines", "10000,100000", "defines", "#defines", macro_definitions),
    ("elseifs", "1000,4000", "elseifs", "else if chain", else_if_chain),
    ("whiles", "1000,4000", "whiles", "nested whiles", nested_whiles),
    ("nestedifs", "1000,4000", "nestedifs", "nested ifs", nested_ifs),
    ("fors", "1000,4000", "fors", "nested fors", nested_fors),
    ("blocks", "1000,4000", "blocks", "nested if (x) {", nested_blocks),
    ("chains", "1000,4000", "chains", "ptr chains", pointer_chains),
    ("chainsvaried", "1000,4000", "chainsvaried", "ptr chains var",
     lambda n: pointer_chains(n, varied=True)),
    ("romreads2", "500,1000", "romreads2", "2 fns rom reads",
     lambda n: two_functions(n, "rom unsigned char *p;\nunsigned char a;\n", "a = p[%(k)d & 31];")),
    ("adds2", "250,500", "adds2", "2 fns i16 += x",
     lambda n: two_functions(n, "int i16;\nunsigned char x;\n", "i16 += x;")),
    ("mixedterms", "100,300", "mixedterms", "mixed terms", mixed_terms),
    ("intsums", "4000,16000", "intsums", "int products",
     lambda n: term_sum("i16", products(n, "int"), True)),
    ("intsumsleft", "4000,16000", "intsumsleft", "int products l",
     lambda n: term_sum("i16", products(n, "int"), False)),
    ("longsums", "4000,16000", "longsums", "long products",
     lambda n: term_sum("l32", products(n, "long"), True)),
    ("longsumsleft", "4000,16000", "longsumsleft", "long products l",
     lambda n: term_sum("l32", products(n, "long"), False)),
    ("callsums", "2000,8000", "callsums", "call products",
     lambda n: term_sum("l32", call_products(n), True)),
    ("wideterms", "4000,16000", "wideterms", "wide terms",
     lambda n: term_sum("fl", wide_terms(n), False)),
    ("romints", "10000,100000", "romints", "rom int table", rom_int_table),
    ("ramarrays", "1000,3600", "ramarrays", "ram arrays", ram_arrays),
    ("romstrings", "1000,10000", "romstrings", "rom strings", rom_strings),
    ("smallfns", "2000,8000", "smallfns", "small fns", small_functions),
    ("structcopies", "1000,4000", "structcopies", "struct s = t",
     lambda n: struct_copies(n, "s = t;")),
    ("structptrs", "1000,4000", "structptrs", "struct *p = *q",
     lambda n: struct_copies(n, "*p = *q;")),
    ("floats", "1000,4000", "floats", "float stmts", float_statements),
    ("unary", "10000,40000", "unary", "unary ops", unary_operators),
    ("nestedcalls", "1200,4800", "nestedcalls", "nested calls", nested_calls),
    ("romstructs", "20000,80000", "romstructs", "rom structs", rom_structs),
    ("prototypes", "10000,40000", "prototypes", "prototypes", prototypes),
]


def add_shape_options(parser):
    for option, sizes, _, label, _ in SHAPES:
        parser.add_argument("--" + option, default=sizes, help="sizes of the %s files" % label)


# Kinds compiled with the defaults only: unoptimized, one statement of thousands of terms passes
# a code section's 65,535 line numbers.
DEFAULTS_ONLY = {"intsums", "intsumsleft", "longsums", "longsumsleft", "callsums", "wideterms"}


def compare_shapes(opts, work, bindir, programs):
    for option, _, name, label, make in SHAPES:
        counts = [int(x) for x in getattr(opts, option).split(",") if x]
        options = ("",) if option in DEFAULTS_ONLY else ("", "-O-")
        runs = [compare("%s%d.c" % (name, n), make(n), work, bindir, programs, opts,
                        "%s %d" % (label, n), options) for n in counts]
        growth(label, counts, runs)


# ---- Running and measuring -----------------------------------------------------------------

def measure(args, cwd, repeat):
    """Best processor time (user + system) in seconds and largest maxrss in MB over `repeat`
    runs, or None and the reason when the program fails."""
    best, peak = None, 0.0
    for _ in range(repeat):
        with tempfile.TemporaryFile() as out:
            child = subprocess.Popen(args, cwd=cwd, stdout=out, stderr=subprocess.STDOUT)
            _, status, usage = os.wait4(child.pid, 0)
            elapsed = usage.ru_utime + usage.ru_stime
            code = os.waitstatus_to_exitcode(status)
            if code != 0:
                out.seek(0)
                said = out.read().decode(errors="replace").strip().splitlines()
                return None, "exit %d%s" % (code, (": " + said[-1]) if said else "")
        best = elapsed if best is None else min(best, elapsed)
        peak = max(peak, usage.ru_maxrss / 1024.0)
    return best, peak


def cell(result):
    t, m = result
    return "%9.3f %9.1f" % (t, m) if t is not None else "%19s" % m


def compare(name, text, work, bindir, programs, opts, label, options=("", "-O-")):
    """Compiles one file by each program with the defaults and with -O-, beside gcc -O0;
    returns {(program, option): (time, peak MB)}."""
    with open(os.path.join(work, name), "w") as f:
        f.write(text)
    gcc = shutil.which("gcc")
    gcol = "%19s" % "-"
    times = {}
    if gcc:
        # gcc has no 24-bit type nor rom: there "short long" reads as "long", rom as const.
        # Its growth is printed beside ours: what the same machine makes of the same sizes.
        times[("gcc -O0", "")] = measure([gcc, "-O0", "-c", "-w"] + GCC_DEFINES + ["-o", "gcc.o", name], work,
                                         opts.repeat)
        gcol = cell(times[("gcc -O0", "")])
    for p in programs:
        if p in WAITING:
            print("%-14s %6d  %-20s skipped: %s" % (label, text.count("\n"), p, WAITING[p]), flush=True)
            continue
        for opt in options:
            args = [os.path.join(bindir, p)] + ([opt] if opt else []) + ["-fo", "bench.o", name]
            result = measure(args, work, opts.repeat)
            times[(p, opt)] = result
            print("%-14s %6d  %-20s %-4s %s   %s" % (label, text.count("\n"), p, opt, cell(result), gcol),
                  flush=True)
    return times


def growth(title, sizes, runs):
    """Time and memory ratios between successive sizes, per program and option."""
    if len(runs) < 2:
        return
    for key in sorted(runs[0]):
        steps = []
        for a, b, ra, rb in zip(sizes, sizes[1:], runs, runs[1:]):
            if ra.get(key, (None,))[0] and rb.get(key, (None,))[0]:
                steps.append("%s->%s time x%.1f, memory x%.1f"
                             % (a, b, rb[key][0] / ra[key][0], rb[key][1] / ra[key][1]))
        print("%s %-20s %-4s %s" % (title, key[0], key[1], ", ".join(steps) or "-"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="build directory (default build)")
    parser.add_argument("--lines", default="1000,10000,100000", help="file sizes in lines")
    parser.add_argument("--functions", default="20,40,80,160",
                        help="function counts of the one-section files")
    parser.add_argument("--statements", default="2048,300",
                        help="statements of the one-function files: simple, mixed")
    parser.add_argument("--large", default="4096,8192",
                        help="statements of the large one-function files")
    parser.add_argument("--cases", default="1000,4000", help="cases of the one-switch files")
    parser.add_argument("--terms", default="10000", help="byte terms of the one-statement files")
    add_shape_options(parser)
    parser.add_argument("--repeat", type=int, default=3, help="runs per measure; the best counts")
    parser.add_argument("--keep", help="directory to write the generated files into and keep")
    parser.add_argument("--only", help="the kinds to run, by option name (large,cases,...); "
                                       "the others are left out")
    opts = parser.parse_args()
    if opts.only:
        kinds = ["lines", "functions", "statements", "large", "cases", "terms"] + [s[0] for s in SHAPES]
        wanted = opts.only.split(",")
        unknown = [k for k in wanted if k not in kinds]
        if unknown:
            sys.exit("unknown kind: %s (kinds: %s)" % (", ".join(unknown), ", ".join(kinds)))
        for k in kinds:
            if k not in wanted:
                setattr(opts, k, "")

    bindir = os.path.abspath(os.path.join(opts.build, "bin"))
    programs = ["vrcvzk-extended", "vrcvzk-nonextended"]
    for p in programs:
        if not os.access(os.path.join(bindir, p), os.X_OK):
            sys.exit("no %s in %s: build first, or give --build" % (p, bindir))
    if not shutil.which("gcc"):
        print("gcc not found: no comparison column")

    work = opts.keep or tempfile.mkdtemp(prefix="vrcbench")
    os.makedirs(work, exist_ok=True)
    for name, text in HEADERS.items():
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
    print("%-14s %6s  %-20s %-4s %9s %9s   %9s %9s" % ("file", "lines", "program", "opt", "time s",
                                                        "peak MB", "gcc s", "gcc MB"))
    # Files of growing size, spread over sections as the object format requires.
    sizes = [int(x) for x in opts.lines.split(",") if x]
    runs = [compare("lines%d.c" % n, source(lines=n), work, bindir, programs, opts, "lines")
            for n in sizes]
    growth("lines", sizes, runs)
    # All functions in one code section.
    counts = [int(x) for x in opts.functions.split(",") if x]
    runs = [compare("section%d.c" % n, source(functions=n, per_section=n), work, bindir, programs,
                    opts, "section %d" % n) for n in counts]
    growth("one section", counts, runs)
    # One large function.
    statements = [int(x) for x in opts.statements.split(",") if x]
    if statements:
        compare("simple%d.c" % statements[0], one_function(statements[0], False), work, bindir,
                programs, opts, "x = x + 1")
    if len(statements) > 1:
        compare("mixed%d.c" % statements[1], one_function(statements[1], True), work, bindir,
                programs, opts, "mixed")
    # Single large functions. Unoptimized, the long function has more line entries than one
    # code section holds: it is compiled with the defaults only.
    for option, name, make, label, options in [
            (opts.large, "large", large_function, "large fn", ("",)),
            (opts.cases, "switch", switch_function, "switch", ("", "-O-")),
            (opts.terms, "terms", long_expression, "terms", ("", "-O-"))]:
        counts = [int(x) for x in option.split(",") if x]
        runs = [compare("%s%d.c" % (name, n), make(n), work, bindir, programs, opts,
                        "%s %d" % (label, n), options) for n in counts]
        growth(label, counts, runs)
    compare_shapes(opts, work, bindir, programs)
    if not opts.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
