#!/usr/bin/env python3
"""Compiles mutated C programs with both compilers and sorts what happens.

    python3 tests/fuzz/fuzz.py [--build build-san] [--count 2000] [--seed N] [--jobs 4]
                               [--timeout 20] [--keep tests/fuzz/found]

Run from the project root, on a build configured with -DVRC_SANITIZE=ON. The inputs are the
simulator fixtures (tests/sim/fixtures/*.c), the C sources written in the end-to-end tests
(tests/e2e/*.cpp) and small generated programs, each changed by one to four mutations: deleted,
repeated or swapped tokens and lines, inserted keywords, pragmas and in-line assembly blocks,
huge constants and deep nesting. Every input is compiled by vrcvzk-extended and
vrcvzk-nonextended, with the default options and with -O-, each compile under the time limit.

Each compile falls in one kind:
  clean        exit status 0
  numbered     the errors were numbered messages (or the parser's "yacc stack overflow")
  preprocessor the preprocessor's own texts (its unnumbered "Error:" lines) stopped the run
  internal     an internal consistency exit: "Internal compiler error", a -internal- fatal, the
               matcher's "Bad terminal" or the reducer's "unable to reduce tree"; counted here even
               when a numbered message stands beside it
  sanitizer    an AddressSanitizer or UndefinedBehaviorSanitizer report (leaks are not checked:
               what lives until the program ends is freed only then, as in the other tests)
  signal       ended by a signal without a sanitizer report
  timeout      still running at the time limit
  other        a non-zero status without any of these texts
The inputs of the last five kinds are kept in the --keep directory as KIND-PROGRAM-N.c with the
options and the output beside them (.txt). The summary prints the count of each kind per
program; the exit status is 1 when an internal exit, a sanitizer report, a signal or a time-out
was seen.
"""
import argparse, os, random, re, shutil, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

KINDS = ["clean", "numbered", "preprocessor", "internal", "sanitizer", "signal", "timeout", "other"]
BAD = ("internal", "sanitizer", "signal", "timeout", "other")
INTERNAL = ("Internal compiler error", "-internal-", "Bad terminal", "unable to reduce tree")
PROGRAMS = ["vrcvzk-extended", "vrcvzk-nonextended"]

KEYWORDS = ["int", "char", "unsigned", "signed", "long", "short", "void", "static", "extern",
            "const", "volatile", "near", "far", "rom", "ram", "struct", "union", "enum", "typedef",
            "if", "else", "while", "do", "for", "switch", "case", "default", "break", "continue",
            "return", "goto", "sizeof", "auto", "register", "float", "double", "_asm", "_endasm"]
PRAGMAS = ["#pragma udata", "#pragma udata access acc", "#pragma idata", "#pragma idata fz=0x300",
           "#pragma code", "#pragma code c1=0x400", "#pragma romdata", "#pragma romdata tb",
           "#pragma interrupt isr", "#pragma interruptlow isr save=WREG", "#pragma interrupt main",
           "#pragma varlocate 1 x", "#pragma varlocate 2 a, b", "#pragma config WDT=ON",
           "#pragma list", "#pragma nolist", "#pragma tmpdata t1", "#pragma udata ov=0x9999999",
           "#pragma code high_vector=0x08", "#pragma bogus", "#pragma"]
ASM = ["_asm movlw 0x17 movwf x, 0 _endasm", "_asm nop _endasm", "_asm goto main _endasm",
       "_asm\n  movff x, 0xFE9\n  movf 1, 0, 0\n  lfsr 0, 0x123\n_endasm",
       "_asm lbl: bra lbl _endasm", "_asm movlw 0x123456 addwf 0x999, 1, 1 _endasm",
       "_asm tblrd*+ _endasm", "_asm call main, 1 _endasm", "_asm _endasm", "_asm movlw _endasm"]
CONSTANTS = ["0xFFFFFFFF", "4294967296", "0x7FFFFFFF", "99999999999999999999", "-2147483648",
             "1e400", "1.5e-400", "0x", "077777777777", "'\\777'", "'ab'", "2147483648U",
             "0.0/0", "1/0", "1%0", "-1 >> 40", "1 << 40"]
TOKEN = re.compile(r"[A-Za-z_]\w*|0[xX][0-9a-fA-F]*|\d+\.?\d*(?:[eE][-+]?\d+)?|\"(?:\\.|[^\"\\\n])*\"|"
                   r"'(?:\\.|[^'\\\n])*'|<<=|>>=|->|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||[-+*/%&|^!=<>]=|\S")


def e2e_sources(root):
    """The C texts written as string literals in the end-to-end tests."""
    out = []
    for name in sorted(os.listdir(os.path.join(root, "tests/e2e"))):
        if not name.endswith(".cpp"):
            continue
        text = open(os.path.join(root, "tests/e2e", name), encoding="utf-8").read()
        for m in re.finditer(r'((?:"(?:\\.|[^"\\\n])*"\s*){2,})', text):
            parts = re.findall(r'"((?:\\.|[^"\\\n])*)"', m.group(1))
            src = "".join(parts)
            if "\\n" not in src or ("main" not in src and "(void)" not in src):
                continue
            try:
                src = bytes(src, "utf-8").decode("unicode_escape")
            except UnicodeDecodeError:
                continue
            out.append(src)
    return out


def generated(rng):
    """A small program of globals, expressions and statements."""
    types = ["char", "unsigned char", "int", "unsigned int", "short long", "long", "unsigned long",
             "float"]
    names = ["a", "b", "c", "x"]
    decl = "".join("%s %s;\n" % (rng.choice(types), n) for n in names)
    decl += "int t[8];\nstruct S { int f; unsigned b : 3; } s, *ps;\nrom const char rc[] = \"ab\";\n"
    ops = ["+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "==", "<", "&&", "||"]

    def expr(d):
        if d <= 0 or rng.random() < 0.3:
            return rng.choice(names + ["1", "200", "0x1234", "t[2]", "s.f", "s.b", "rc[1]", "ps->f"])
        if rng.random() < 0.2:
            return "(%s ? %s : %s)" % (expr(d - 1), expr(d - 1), expr(d - 1))
        return "(%s %s %s)" % (expr(d - 1), rng.choice(ops), expr(d - 1))

    body = []
    for _ in range(rng.randint(1, 6)):
        k = rng.random()
        target = rng.choice(names + ["t[1]", "s.b", "s.f"])
        if k < 0.5:
            body.append("  %s %s %s;" % (target, rng.choice(["=", "+=", "-=", "<<=", "&=", "/="]), expr(3)))
        elif k < 0.7:
            body.append("  if (%s) %s = %s; else %s++;" % (expr(2), target, expr(2), target))
        elif k < 0.85:
            body.append("  while (%s) { %s--; if (%s) break; }" % (expr(2), names[0], expr(1)))
        else:
            body.append("  switch (%s) { case 1: %s = 2; break; default: %s = f(%s); }" %
                        (rng.choice(names), target, target, expr(1)))
    return decl + "int f(int p) { return p + 1; }\nvoid main(void)\n{\n" + "\n".join(body) + "\n}\n"


def deep(rng):
    """Deep nesting of one kind."""
    n = rng.choice([50, 300, 1000, 3000])
    kind = rng.randrange(5)
    pre = "int a, x;\nvoid main(void)\n{\n"
    if kind == 0:
        return pre + "  x = " + " + ".join(["a"] * n) + ";\n}\n"
    if kind == 1:
        return pre + "  x = " + "(" * n + "a" + ")" * n + ";\n}\n"
    if kind == 2:
        return pre + "{" * (n // 3) + "x = a;" + "}" * (n // 3) + "\n}\n"
    if kind == 3:
        return pre + "  x = " + "a ? " * (n // 3) + "a" + " : a" * (n // 3) + ";\n}\n"
    return pre + "if (a) " * (n // 3) + "x = a;\n}\n"


def mutate(text, rng):
    lines = text.split("\n")
    for _ in range(rng.randint(1, 4)):
        k = rng.randrange(10)
        if k <= 2 or not lines:  # tokens
            toks = TOKEN.findall("\n".join(lines))
            if not toks:
                continue
            i = rng.randrange(len(toks))
            if k == 0:
                del toks[i]
            elif k == 1:
                toks.insert(i, toks[i])
            else:
                j = rng.randrange(len(toks))
                toks[i], toks[j] = toks[j], toks[i]
            lines = " ".join(toks).replace("; ", ";\n").replace("{ ", "{\n").replace("} ", "}\n").split("\n")
            # a directive must stay at the start of its own line
            lines = [re.sub(r"\s*(#\s*(?:pragma|define|include|if|endif|else))", r"\n\1", l) for l in lines]
            lines = "\n".join(lines).split("\n")
        elif k == 3:
            del lines[rng.randrange(len(lines))]
        elif k == 4:
            i = rng.randrange(len(lines))
            lines.insert(i, lines[i])
        elif k == 5:
            i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
            lines[i], lines[j] = lines[j], lines[i]
        elif k == 6:
            i = rng.randrange(len(lines))
            words = lines[i].split(" ")
            words.insert(rng.randrange(len(words) + 1), rng.choice(KEYWORDS))
            lines[i] = " ".join(words)
        elif k == 7:
            lines.insert(rng.randrange(len(lines) + 1), rng.choice(PRAGMAS))
        elif k == 8:
            lines.insert(rng.randrange(len(lines) + 1), rng.choice(ASM))
        else:
            i = rng.randrange(len(lines))
            nums = list(re.finditer(r"\b\d+\b", lines[i]))
            if nums:
                m = rng.choice(nums)
                lines[i] = lines[i][:m.start()] + rng.choice(CONSTANTS) + lines[i][m.end():]
            else:
                n = rng.choice([20, 200, 800])
                lines.insert(i, "{" * n + "}" * n if rng.random() < 0.5 else
                             "int zz = " + "(" * n + "1" + ")" * n + ";")
    return "\n".join(lines)


def classify(rc, out):
    if rc == "timeout":
        return "timeout"
    if re.search(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:", out):
        return "sanitizer"
    if any(text in out for text in INTERNAL):
        return "internal"
    if rc < 0:
        return "signal"
    if rc == 0:
        return "clean"
    if re.search(r":(Fatal|Error|Warning|Message) \[\d+\] ", out) or ":Error: yacc stack overflow" in out:
        return "numbered"
    if re.search(r":(Error|Warning): ", out):
        return "preprocessor"
    return "other"


def compile_one(build, program, source, options, timeout):
    d = tempfile.mkdtemp(prefix="vrc-fuzz-")
    try:
        with open(os.path.join(d, "in.c"), "w", encoding="utf-8", errors="replace") as f:
            f.write(source)
        # the programs free what lives until they end only when they end, as the other tests run them
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", UBSAN_OPTIONS="print_stacktrace=1")
        try:
            p = subprocess.run([os.path.abspath(os.path.join(build, "bin", program)), "in.c"] + options,
                               cwd=d, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout, env=env)
            rc, out = p.returncode, p.stdout.decode("utf-8", "replace")
        except subprocess.TimeoutExpired as e:
            rc, out = "timeout", (e.stdout or b"").decode("utf-8", "replace")
        return classify(rc, out), out
    finally:
        shutil.rmtree(d, ignore_errors=True)


def summary(done, seed, counts, out):
    print("%d inputs, seed %d, %d compiles per program" % (done, seed, 2 * done), file=out)
    for program in PROGRAMS:
        print("%-20s " % program + "  ".join("%s %d" % (k, counts[program][k]) for k in KINDS), file=out)
    out.flush()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build-san")
    ap.add_argument("--count", type=int, default=2000, help="inputs (each compiled four times)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=float, default=20)
    ap.add_argument("--keep", default="tests/fuzz/found")
    a = ap.parse_args()
    missing = [p for p in PROGRAMS + ["cppvzk"] if not os.access(os.path.join(a.build, "bin", p), os.X_OK)]
    if missing:
        print("fuzz.py: %s missing in %s; make that build with:\n"
              "  cmake -S . -B %s -G Ninja -DVRC_SANITIZE=ON && cmake --build %s"
              % (", ".join(missing), os.path.join(a.build, "bin"), a.build, a.build), file=sys.stderr)
        return 2
    root = os.getcwd()
    fixtures = [open(os.path.join(root, "tests/sim/fixtures", n), encoding="utf-8").read()
                for n in sorted(os.listdir(os.path.join(root, "tests/sim/fixtures"))) if n.endswith(".c")]
    seeds = fixtures + e2e_sources(root)
    rng = random.Random(a.seed)
    inputs = []
    for _ in range(a.count):
        r = rng.random()
        base = rng.choice(seeds) if r < 0.7 else generated(rng) if r < 0.9 else deep(rng)
        inputs.append(mutate(base, rng) if rng.random() < 0.9 else base)
    os.makedirs(a.keep, exist_ok=True)
    counts = {p: {k: 0 for k in KINDS} for p in PROGRAMS}

    def job(n):
        results = []
        for program in PROGRAMS:
            for options in ([], ["-O-"]):
                kind, out = compile_one(a.build, program, inputs[n], options, a.timeout)
                results.append((program, options, kind, out))
        return n, results

    with ThreadPoolExecutor(a.jobs) as pool:
        for done, (n, results) in enumerate(pool.map(job, range(len(inputs))), 1):
            for program, options, kind, out in results:
                counts[program][kind] += 1
                if kind in BAD:
                    stem = os.path.join(a.keep, "%s-%s-%d" % (kind, program, n))
                    with open(stem + ".c", "w", encoding="utf-8") as f:
                        f.write(inputs[n])
                    with open(stem + ".txt", "w", encoding="utf-8") as f:
                        f.write(" ".join(options) + "\n" + out)
            if done % 50 == 0:  # a run stopped early still has its figures
                summary(done, a.seed, counts, sys.stderr)
    summary(len(inputs), a.seed, counts, sys.stdout)
    bad = sum(counts[p][k] for p in PROGRAMS for k in BAD if k != "other")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
