#!/usr/bin/env python3
"""Compile-time benchmark: generated C files of growing size, each compiled by both programs
with and without -O-, beside `gcc -O0 -c` on the same file.

    python3 tests/bench/bench.py [--build build] [--lines 1000,10000,100000] [--repeat 3]

Prints the best wall time of --repeat runs and the peak memory (maxrss of the child) of each.
The generated files stay in --keep DIR when it is given.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

# ---- The generated source ------------------------------------------------------------------
# Only what compiles today: globals of several widths, functions with parameters and locals,
# assignments of constants and variables, calls with arguments, returns.  To widen it, add a
# width to WIDTHS or a line maker to BODY.

WIDTHS = ["char", "int", "short long", "long"]
GLOBALS_EVERY = 4  # one global of each width, and one external function, per this many functions
# An object section counts its relocations and line entries in 16 bits, and a line number is
# 16 bits too: a large file spreads its functions over code sections and restarts its numbering.
FUNCTIONS_PER_SECTION = 500
# Programs that cannot compile the generated functions yet, with the reason; they are skipped.
WAITING = {"vrcvzk-nonextended": "its frame and call actions wait (functions with parameters and locals)"}


def g(width, n):
    """Name of global n of a width."""
    return "g%s%d" % (width.replace(" ", "")[:2], n)


# Each maker returns the lines it adds to function n, which sees globals 0..k of each width.
def body_locals(n, k):
    return ["  char c;", "  int i;", "  long l;", "  static short long s;"]


def body_assign(n, k):
    return ["  c = %d;" % (n % 254 + 1), "  i = b;", "  l = %s;" % g("long", n % k),
            "  s = %d;" % n, "  %s = c;" % g("char", n % k), "  %s = i;" % g("int", (n + 1) % k),
            "  %s = s;" % g("short long", n % k)]


def body_call(n, k):
    own = ["  f%d(a, %s);" % (n - 1, g("int", n % k))] if n > 0 else ["  %s = a;" % g("char", 0)]
    return own + ["  e%d(c);" % (n % k)]


def body_return(n, k):
    return ["  return i;"]


BODY = [body_locals, body_assign, body_call, body_return]


def function(n, k):
    out = ["int f%d(char a, int b)" % n, "{"]
    for make in BODY:
        out += make(n, k)
    return out + ["}"]


def source(lines):
    """A C file of about `lines` lines."""
    per_function = len(function(1, 1))
    functions = max(1, int(lines / (per_function + (len(WIDTHS) + 1) / GLOBALS_EVERY)))
    k = max(1, functions // GLOBALS_EVERY)
    out = []
    for n in range(k):
        for w in WIDTHS:
            out.append("%s %s = %d;" % (w, g(w, n), n % 100) if n % 2 else "%s %s;" % (w, g(w, n)))
        out.append("extern void e%d(char x);" % n)
    for n in range(functions):
        if n % FUNCTIONS_PER_SECTION == 0 and n > 0:
            out += ["#pragma code bench%d" % (n // FUNCTIONS_PER_SECTION), "#line 1"]
        out += function(n, k)
    return "\n".join(out) + "\n"


# ---- Running and measuring -----------------------------------------------------------------

def measure(args, cwd, repeat):
    """Best wall time in seconds and largest maxrss in MB over `repeat` runs, or None and the
    reason when the program fails."""
    best, peak = None, 0.0
    for _ in range(repeat):
        with tempfile.TemporaryFile() as out:
            start = time.perf_counter()
            child = subprocess.Popen(args, cwd=cwd, stdout=out, stderr=subprocess.STDOUT)
            _, status, usage = os.wait4(child.pid, 0)
            elapsed = time.perf_counter() - start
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="build directory (default build)")
    parser.add_argument("--lines", default="1000,10000,100000", help="file sizes in lines")
    parser.add_argument("--repeat", type=int, default=3, help="runs per measure; the best counts")
    parser.add_argument("--keep", help="directory to write the generated files into and keep")
    opts = parser.parse_args()

    bindir = os.path.abspath(os.path.join(opts.build, "bin"))
    programs = ["vrcvzk-extended", "vrcvzk-nonextended"]
    for p in programs:
        if not os.access(os.path.join(bindir, p), os.X_OK):
            sys.exit("no %s in %s: build first, or give --build" % (p, bindir))
    gcc = shutil.which("gcc")

    work = opts.keep or tempfile.mkdtemp(prefix="vrcbench")
    os.makedirs(work, exist_ok=True)
    if not gcc:
        print("gcc not found: no comparison column")
    print("%8s  %-20s %-4s %9s %9s   %9s %9s" % ("lines", "program", "opt", "time s", "peak MB",
                                                 "gcc s", "gcc MB"))
    runs = {}  # (program, option) -> [(lines, (time, memory))]
    for lines in [int(x) for x in opts.lines.split(",")]:
        name = "bench%d.c" % lines
        text = source(lines)
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
        actual = text.count("\n")
        gcol = "%19s" % "-"
        if gcc:
            # gcc has no 24-bit type: there "short long" reads as "long".
            gcol = cell(measure([gcc, "-O0", "-c", "-w", "-Dshort=", "-o", "gcc.o", name], work,
                                opts.repeat))
        for p in programs:
            if p in WAITING:
                print("%8d  %-20s skipped: %s" % (actual, p, WAITING[p]), flush=True)
                continue
            for opt in ["", "-O-"]:
                args = [os.path.join(bindir, p)] + ([opt] if opt else []) + ["-fo", "bench.o", name]
                result = measure(args, work, opts.repeat)
                runs.setdefault((p, opt), []).append((actual, result))
                print("%8d  %-20s %-4s %s   %s" % (actual, p, opt, cell(result), gcol), flush=True)

    # Growth between the two largest files: linear work grows as the lines do.
    for (p, opt), rows in runs.items():
        if len(rows) < 2 or rows[-1][1][0] is None or rows[-2][1][0] is None:
            continue
        (l1, (t1, m1)), (l2, (t2, m2)) = rows[-2], rows[-1]
        print("%-20s %-4s lines x%.1f: time x%.1f, memory x%.1f" % (p, opt, l2 / l1, t2 / t1,
                                                                   m2 / m1))
    if not opts.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
