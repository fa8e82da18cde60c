#!/usr/bin/env python3
"""Runs a compiler on a small program with its N-th allocation failing, for many N.

    oomsweep.py COMPILER LIBRARY [--stride K] [--ends E] [--first F] [--jobs J]
                [--options | --preprocessor] [--earlier-object]

LIBRARY is the allocation-failure library (failalloc.c). A first run counts the allocations
from main; then the compile is run at every N of the first and the last E (the start-up and
the object writer and clean-up) and at every K-th between (or at every N up to F alone), once
with the N-th allocation alone failing and once with it and every later one failing. Each
run, in a scratch folder of its own, must end without a signal and leave the source unchanged
and no preprocessed file; then either
  - status 0, and the object and standard output are those of the run without a failure, the
    object byte for byte but for its time stamp; or
  - a non-zero status, a message that memory ran out (naming the source, or no file before the
    source is known), no object, and an error file only where it holds whole diagnostics, the
    out-of-memory one among them.
With --earlier-object an object of an earlier run stands under the object's name: it goes as
soon as the source is known, so a run that fails names the source and leaves no object, or names
no file and leaves the earlier object as it was. With --options the compiler is given every
option that takes an argument. With
--preprocessor COMPILER is cppvzk, run alone on a program with a header and macros: its output
takes the object's place, compared whole.
Exit status: 0 pass, 1 fail.
"""
import argparse, os, re, shutil, subprocess, sys, tempfile, time
from concurrent.futures import ThreadPoolExecutor

PROGRAM = """\
struct point { int x; int y; };
struct point origin = { 1, 2 };
unsigned char table[4] = { 3, 5, 7, 11 };
long total;

static int scale(int v, unsigned char k) {
  return v * k + (v >> 1);
}

int classify(int v) {
  switch (v & 3) {
    case 0: return 10;
    case 1: return scale(v, 3);
    case 2: return -v;
    default: return v ^ 0x55;
  }
}

void walk(struct point *p, unsigned char n) {
  unsigned char i;
  for (i = 0; i < n; i++) {
    p->x += classify(p->y + i);
    p->y -= table[i & 3];
  }
}

void main(void) {
  struct point local;
  local = origin;
  walk(&local, 4);
  total = (long)local.x * local.y + origin.x;
}
"""
# Every option whose argument the option library copies; the names are those the run would
# take anyway.
OPTIONS = ["-pa=1", "-nw=2056", "-I", "inc", "-DSCALE=3", "-p", "rastel", "-fo", "prog.o",
           "-fe", "prog.err", "-w", "2"]
PREPROCESSED = """\
#include "prog.h"
#define TWICE(a) ((a) + (a))
#define CALL(f, a) f(TWICE(a), NAME)
#if defined(SCALE) && SCALE > 2
int scaled = CALL(pick, SCALE);
#endif
const char *where = __FILE__;
int line = __LINE__;
"""
HEADER = """\
#define SCALE 3
#define NAME "prog"
int pick(int v, const char *n);
"""
EARLIER_OBJECT = b"\x34\x12an object of an earlier run"
TIMESTAMP = slice(4, 8)  # the file header's time of writing
OUT_OF_MEMORY = re.compile(r"out of memory|memory exhausted", re.I)
DIAGNOSTIC = re.compile(r"^(Fatal|Error|Warning|Message)\[(\d+|yy)\] .* : .+$")


class Target:
    """What is run: the source, the arguments and the file that stands for the result."""
    def __init__(self, kind, earlier_object=False):
        self.earlier_object = earlier_object
        self.preprocessor = kind == "preprocessor"
        self.source = PREPROCESSED if self.preprocessor else PROGRAM
        self.args = ["-o", "prog.out", "prog.c"] if self.preprocessor else \
            (OPTIONS if kind == "options" else []) + ["prog.c"]
        self.result = "prog.out" if self.preprocessor else "prog.o"


def run(target, compiler, library, folder, at, mode):
    """Runs the target in folder with allocation `at` failing; (status, output)."""
    os.makedirs(os.path.join(folder, "inc"))
    with open(os.path.join(folder, "prog.c"), "w") as f:
        f.write(target.source)
    with open(os.path.join(folder, "prog.h"), "w") as f:
        f.write(HEADER)
    if target.earlier_object:
        with open(os.path.join(folder, target.result), "wb") as f:
            f.write(EARLIER_OBJECT)
    env = dict(os.environ, LD_PRELOAD=library, FAILALLOC_AT=str(at), FAILALLOC_MODE=mode,
               FAILALLOC_REPORT=os.path.join(folder, "report"))
    p = subprocess.run([compiler] + target.args, cwd=folder, env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=60)
    return p.returncode, p.stdout.decode("latin-1")


def read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def masked(obj, folder, target):
    """The result without an object's time stamp and the scratch folder's name (all names are
    as long)."""
    if not target.preprocessor:
        obj = obj[:TIMESTAMP.start] + b"\0\0\0\0" + obj[TIMESTAMP.stop:]
    return obj.replace(os.path.basename(folder).encode(), b"*" * len(os.path.basename(folder)))


def check(target, folder, status, out, expected_object, expected_out):
    """What is wrong with one run's results, or None."""
    if status < 0:
        return f"signal {-status}"
    if "internal compiler error" in out.lower():
        return "internal compiler error"
    if read(folder, "prog.c") != target.source.encode():
        return "source changed"
    if os.path.exists(os.path.join(folder, "prog.i")):
        return "preprocessed file left"
    obj, err = read(folder, target.result), read(folder, "prog.err")
    if status == 0:
        if obj is None:
            return "status 0 without an object"
        if masked(obj, folder, target) != expected_object:
            return f"object differs ({len(obj)} bytes, {len(expected_object)} without a failure)"
        if out != expected_out:
            return "output differs"
        if err is not None:
            return "error file left"
        return None
    if not OUT_OF_MEMORY.search(out):
        return f"status {status} without an out-of-memory message"
    # Before the source is known (the options are read) the message names no file.
    for line in out.splitlines():
        if "Fatal [101]" in line and not (line.startswith("Fatal [101]") or "prog.c:" in line):
            return f"out-of-memory message names another file: {line}"
    source_known = any("Fatal [101]" in line and "prog.c:" in line for line in out.splitlines())
    if target.earlier_object and not source_known:
        if obj != EARLIER_OBJECT:
            return "the earlier object changed before the source was known"
    elif obj is not None:
        return f"object left ({len(obj)} bytes)"
    if err is not None:
        lines = err.decode("latin-1").splitlines()
        if not lines or not all(DIAGNOSTIC.match(l) for l in lines):
            return "error file holds other than diagnostics"
        if not any(l.startswith("Fatal[101]") for l in lines):
            return "error file lacks the out-of-memory diagnostic"
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("compiler")
    ap.add_argument("library")
    ap.add_argument("--stride", type=int, default=1)
    ap.add_argument("--ends", type=int, default=0)
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--jobs", type=int, default=1)
    kind = ap.add_mutually_exclusive_group()
    kind.add_argument("--options", action="store_const", dest="kind", const="options")
    kind.add_argument("--preprocessor", action="store_const", dest="kind", const="preprocessor")
    ap.add_argument("--earlier-object", action="store_true")
    args = ap.parse_args()
    target = Target(args.kind, args.earlier_object)
    compiler, library = os.path.abspath(args.compiler), os.path.abspath(args.library)

    root = tempfile.mkdtemp(prefix="oomsweep.")
    try:
        start = time.monotonic()
        base = os.path.join(root, "b0000000")
        status, out = run(target, compiler, library, base, 0, "after")
        obj, report = read(base, target.result), read(base, "report")
        if status != 0 or obj is None or report is None:
            print(f"the run without a failure: status {status}\n{out}")
            return 1
        count = int(report.split()[0])
        expected_object, base_out = masked(obj, base, target), out

        if args.first:
            points = list(range(1, min(args.first, count + 1) + 1))
        else:
            points = sorted({n for n in range(1, count + 2)
                             if n <= args.ends or n > count + 1 - args.ends or n % args.stride == 0})
        cases = [(n, mode) for n in points for mode in ("once", "after")]

        def one(case):
            n, mode = case
            folder = os.path.join(root, f"{mode[0]}{n:07d}")
            status, out = run(target, compiler, library, folder, n, mode)
            fault = check(target, folder, status, out, expected_object, base_out)
            failed = read(folder, "report")
            shutil.rmtree(folder)
            return n, mode, status, fault, out, failed

        faults = []
        recovered = 0
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for n, mode, status, fault, out, failed in pool.map(one, cases):
                if fault:
                    faults.append((n, mode, status, fault, out))
                elif status == 0 and failed and int(failed.split()[1]) > 0:
                    recovered += 1
        elapsed = time.monotonic() - start
        print(f"{os.path.basename(compiler)}: {count} allocations from main; {len(points)} points"
              f" in both modes, {len(cases)} runs in {elapsed:.0f} s; {recovered} runs recovered"
              f" from a failed allocation; {len(faults)} faults")
        shown = {}
        for n, mode, status, fault, out in faults:
            shown.setdefault(fault, []).append(f"{mode} {n}")
        for fault, where in shown.items():
            print(f"  {fault}: {len(where)} runs, e.g. {', '.join(where[:8])}")
        for n, mode, status, fault, out in faults[:3]:
            print(f"--- {mode} {n}: status {status}, {fault}\n{out[-600:]}")
        return 1 if faults else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
