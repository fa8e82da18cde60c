#!/usr/bin/env python3
"""Random-program check: csmith programs compiled with and without -O-, run on the simulator.

    randcheck.py [--compiler PATH] [--seeds 1-200,500] [--jobs N] [--keep DIR] ...

The simulator is looked for in ../shared/sim beside the project (--sim names another
folder). For each seed csmith writes a
program sized for the target (few functions, small arrays, shallow nesting, no 64-bit
types); odd seeds get bit-fields, even ones none (--bitfields on/off forces one). The program
is adapted to the dialect: it includes randprog.h (beside this script) instead of the
generator's header, `main` becomes `void main(void)`, the checksum goes to the global
`rand_sum` instead of being printed, bit-fields wider than a byte are narrowed, a null pointer
stored or used as an initializer is written 0 (the dialect takes `(void*)0` only into pointers
to unqualified types), and locals the frame cannot hold (message 1300) become static locals.
Each program is compiled by the compiler with -O- and with the defaults (--option adds one
to both; a time limit per compile) and both objects run on the simulator (a step limit);
the two checksums must agree.

The objects are linked as a linker keeps data: each data section inside one 256-byte bank.

Outcomes: agree, disagree, compile error (counted by message), internal error, run error
(step limit and simulator notes included), time-out, generator failed, and beyond a bank: the
program's data does not fit one bank per section or the memory, or its stack outgrows its bank
without -ls (FSR1 not back at the stack base or, where the runs do not agree and not both only
reach the step limit, a stack of 256 bytes or more when compiled with -ls), which the program
asks of the target, not the compiler's fault. Every input that does not agree is kept in the
--keep directory (seed-N/: the program, the header, each compile's output, what happened). Exit
status: 0 when nothing disagreed, crashed, failed to run or timed out (with --strict: when every
seed agreed); 1 otherwise; 77 when csmith is missing.
"""
import argparse, array, collections, concurrent.futures, os, re, shutil, subprocess, sys, tempfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = os.path.join(HERE, "randprog.h")
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
from simtest import SIM, STACK_SET, simulator_dir, stack_top  # noqa: E402

# Small programs: the target's frames hold about 96 bytes, data memory is 4 KB and the
# simulator runs each instruction in Python.
CSMITH = ["--no-argc", "--concise", "--no-longlong", "--no-math64", "--no-float", "--no-builtins",
          "--no-packed-struct", "--no-inline-function", "--max-funcs", "3", "--max-array-dim", "2",
          "--max-array-len-per-dim", "3", "--max-block-depth", "3", "--max-block-size", "3",
          "--max-struct-fields", "4", "--max-union-fields", "3", "--max-expr-complexity", "6",
          "--max-pointer-depth", "2"]
SETTINGS = [("O0", ["-O-"]), ("opt", [])]
OUTCOMES = ["agree", "disagree", "compile error", "internal error", "run error", "time-out",
            "generator failed", "beyond a bank"]
# What a program runs into whose data section needs more than one bank, or whose data more than
# the memory holds (the access bank's 96 bytes with -Oa+, less the run-time routines' work bytes in
# vrcvzk-nonextended).
SECTION_TOO_LARGE = re.compile(r"do not fit in one 256-byte bank|data memory full")
STACK_NOT_BACK = re.compile(r"^FSR1 is ")
FRAME_TOO_LARGE = re.compile(r":(\d+):Error \[1300\]")
LOCAL = re.compile(r"\b(l_\d+)\b")
DECLARATION = re.compile(r"\s+(?:(?:const|volatile|static)\s+)*(?:u?int\d+_t|int|struct S\d+|union U\d+)\b"
                         r"[\s*]*(?:(?:const|volatile)\s*|\*\s*)*(l_\d+|[ijk])\b")
FUNCTION = re.compile(r"^(?:static .*\bfunc_\d+\(.*\)|void main\(void\))$")


def adapt(text):
    """The generated program in this dialect."""
    text = text.replace('#include "csmith.h"', '#include "randprog.h"')
    head, main = re.split(r"^int main \(void\)$", text, maxsplit=1, flags=re.M)
    main = re.sub(r"^.*\bprintf\(.*\n", "", main, flags=re.M).replace("return 0;", "")
    # A stored or initializing null pointer as plain 0: the dialect takes (void*)0 only into
    # pointers to unqualified types.
    head = re.sub(r"(=\s*|[{,]\s*)\(void\*\)0(?=\s*[;},])", r"\g<1>0", head)
    # The target's bit-fields are at most 8 bits wide.
    head = re.sub(r"^(\s*(?:const |volatile )*(?:un)?signed\s+(?:f\d+)?\s*:\s*)(\d+)(\s*;)",
                  lambda m: m.group(1) + str(min(int(m.group(2)), (int(m.group(2)) - 1) % 8 + 1)) + m.group(3),
                  head, flags=re.M)
    return head + "void main(void)" + main


def make_static(lines, numbers):
    """Makes the locals declared on these lines static, with those whose addresses their
    initializers take (a static's initializer must be constant). Where the line is no such
    declaration (the frame overflowed with temporaries, or the initializer reads a
    parameter), every local of the function up to there that can be made static. False when
    nothing changed."""
    declared = {}
    for i, line in enumerate(lines):
        m = DECLARATION.match(line)
        if m:
            declared[m.group(1)] = i

    def constant(i, seen=()):
        init = lines[i].partition("=")[2]
        if re.search(r"\bp_\d+|\b[ijk]\b|\[[^\]]*[A-Za-z_]", init):  # parameters, computed subscripts
            return False
        return all(n in declared and declared[n] not in seen and constant(declared[n], seen + (i,))
                   for n in LOCAL.findall(init))

    def movable(i):
        return DECLARATION.match(lines[i]) is not None and constant(i)

    todo, done = [], set()
    for n in numbers:
        if movable(n - 1):
            todo.append(n - 1)
            continue
        i = n - 1
        while i > 0 and not FUNCTION.match(lines[i]):
            i -= 1
        todo += [j for j in range(i, n) if movable(j)]
    changed = False
    while todo:
        i = todo.pop()
        if i in done:
            continue
        done.add(i)
        if not lines[i].lstrip().startswith("static "):
            indent = len(lines[i]) - len(lines[i].lstrip())
            lines[i] = lines[i][:indent] + "static " + lines[i][indent:]
            changed = True
        todo += [declared[n] for n in LOCAL.findall(lines[i].partition("=")[2])]
    return changed


def compile_c(compiler, source, options, obj, timeout):
    """(status or None on time-out, output)."""
    try:
        p = subprocess.run([compiler, *options, "-I", HERE, "-fo", obj, source],
                           cwd=os.path.dirname(source), stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=timeout,
                           env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
    except subprocess.TimeoutExpired:
        return None, "no result after %g s" % timeout
    return p.returncode, p.stdout


def internal(status, output):
    """A crash, an internal consistency check or a sanitizer's report."""
    return status < 0 or any(s in output for s in ("-internal-", "Internal compiler error",
                                                   "ERROR: AddressSanitizer", ": runtime error:"))


def first_error(output):
    for line in output.splitlines():
        m = re.search(r"(?:Error|-internal-|Internal compiler error|runtime error:).*", line)
        if m and "Error[" not in line:  # the error file's copy repeats each message
            return re.sub(r"^Error \[(\d+)\]", r"[\1]", m.group(0))
    return output.strip().splitlines()[-1] if output.strip() else "no output"


def check(seed, a):
    """(outcome, detail, files to keep)."""
    simulator_dir(a.sim)
    from run import run  # noqa: E402
    bitfields = {"on": True, "off": False}.get(a.bitfields, seed % 2 == 1)
    tmp = tempfile.mkdtemp(prefix="randcheck-")
    try:
        gen = os.path.join(tmp, "gen.c")
        p = subprocess.run([a.csmith, "--seed", str(seed), "--bitfields" if bitfields else "--no-bitfields",
                            *CSMITH, "--output", gen], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True, timeout=60, cwd=tmp)  # csmith leaves platform.info in its directory
        if p.returncode != 0 or not os.path.exists(gen):
            return "generator failed", p.stdout.strip()[-200:], {}
        with open(gen) as f:
            lines = adapt(f.read()).split("\n")
        src = os.path.join(tmp, "prog%d.c" % seed)
        shutil.copy(HEADER, tmp)
        outputs, sums, steps = {}, {}, {}
        # Each round moves the locals reported as not fitting to static storage; the compiler
        # stops reporting at its error limit, so it takes several.
        for _ in range(20):
            with open(src, "w") as f:
                f.write("\n".join(lines))
            outputs, statuses, over = {}, {}, set()
            for name, options in SETTINGS:
                status, out = compile_c(a.compiler, src, options + a.option, os.path.join(tmp, name + ".o"),
                                        a.timeout)
                outputs[name], statuses[name] = out, status
                if status is None:
                    return "time-out", "%s: %s" % (name, out), keep(tmp, outputs)
                if internal(status, out):
                    how = "signal %d" % -status if status < 0 else first_error(out)
                    return "internal error", "%s: %s" % (name, how), keep(tmp, outputs)
                over |= {int(n) for n in FRAME_TOO_LARGE.findall(out)}
            if not over or not make_static(lines, over):
                break
        for name, _ in SETTINGS:
            if statuses[name] != 0:
                return "compile error", first_error(outputs[name]), keep(tmp, outputs)
        failed, beyond, limited = [], [], 0
        for name, _ in SETTINGS:
            try:
                r = run([os.path.join(tmp, name + ".o")], dump=["rand_sum"], steps=a.steps, multibank=False)
                sums[name] = r["rand_sum"]
                steps[name] = r["$steps"]
                # The checked helpers never divide by zero: any other note (the stack pointer
                # not back at the end with -ls, an access-bank operand outside the bank) is a fault.
                for n in r["$notes"]:
                    # A stack past its bank wraps within it unless -ls lets it cross.
                    over = STACK_NOT_BACK.match(n) and "-ls" not in a.option
                    (beyond if over else failed).append("%s: note: %s" % (name, n))
            except Exception as e:  # link or simulator error, the step limit included
                limited += "step limit" in str(e)
                over = SECTION_TOO_LARGE.search(str(e))
                (beyond if over else failed).append("%s: %s: %s" % (name, type(e).__name__, e))
        agreed = len(sums) == len(SETTINGS) and len(set(sums.values())) == 1 and not failed
        if not agreed and not beyond and limited < len(SETTINGS) and "-ls" not in a.option:
            # A stack past its bank wraps within it and may yet end at its base, having spoiled
            # what it wrapped onto: the program compiled with -ls shows how deep it goes. Two
            # runs that only reach the step limit are a program that does not end.
            for name, options in SETTINGS:
                obj = os.path.join(tmp, name + "-ls.o")
                status, _ = compile_c(a.compiler, src, options + a.option + ["-ls"], obj, a.timeout)
                depth = stack_depth(run, obj, a.steps) if status == 0 else 0
                if depth >= 256:
                    beyond.append("%s: the stack takes %d bytes with -ls" % (name, depth))
        found = ", ".join(["%s 0x%08X" % kv for kv in sums.items()] + beyond + failed)
        if beyond:
            return "beyond a bank", found, keep(tmp, outputs)
        if len(sums) == len(SETTINGS) and len(set(sums.values())) > 1:
            return "disagree", found, keep(tmp, outputs)
        if failed:
            return "run error", found, keep(tmp, outputs)
        return "agree", "0x%08X, %s steps" % (sums["opt"], "/".join(str(steps[n]) for n, _ in SETTINGS)), {}
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def stack_depth(run, obj, steps):
    """The most bytes the software stack holds in a run: its highest top above the base the
    start-up code sets. Read from code compiled with -ls, whose stack pointer crosses banks as it
    grows; without -ls it wraps within its bank and its value tells nothing."""
    pointer = array.array("H")  # the stack pointer before each step

    try:
        run([obj], dump=["rand_sum"], steps=steps, multibank=False,
            trace=lambda sim, pc, name: pointer.append(sim.fsr(1)))
    except Exception:  # the step limit, say: the depth reached counts all the same
        pass
    return stack_top(pointer) - pointer[STACK_SET] if len(pointer) > STACK_SET else 0


def keep(tmp, outputs):
    files = {}
    for name in os.listdir(tmp):
        if name.endswith((".c", ".h")):
            with open(os.path.join(tmp, name)) as f:
                files[name] = f.read()
    for name, out in outputs.items():
        files["compile-%s.txt" % name] = out
    return files


def seeds(spec):
    out = []
    for part in spec.split(","):
        lo, _, hi = part.partition("-")
        out += range(int(lo), int(hi or lo) + 1)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--compiler", default="build/bin/vrcvzk-extended")
    ap.add_argument("--csmith", default=shutil.which("csmith") or "csmith")
    ap.add_argument("--sim", default=SIM)
    ap.add_argument("--seeds", default="1-20", help="e.g. 1-200,500")
    ap.add_argument("--bitfields", choices=["alternate", "on", "off"], default="alternate")
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--option", action="append", default=[], metavar="OPTION",
                    help="one more compiler option for both compiles (repeatable), e.g. --option=-Oi+")
    ap.add_argument("--timeout", type=float, default=60, help="seconds per compile")
    ap.add_argument("--steps", type=int, default=3000000, help="simulator step limit per run")
    ap.add_argument("--keep", default="randcheck-failures", help="directory for inputs that do not agree")
    ap.add_argument("--strict", action="store_true", help="fail on any outcome but agree (for fixed seeds)")
    a = ap.parse_args()
    a.sim = simulator_dir(os.path.abspath(a.sim))
    if not shutil.which(a.csmith):
        print("skipped: csmith is missing")
        return SKIP
    a.compiler = os.path.abspath(a.compiler)
    counts, details = collections.Counter(), collections.Counter()
    with concurrent.futures.ProcessPoolExecutor(a.jobs) as pool:
        jobs = {pool.submit(check, s, a): s for s in seeds(a.seeds)}
        for job in concurrent.futures.as_completed(jobs):
            seed = jobs[job]
            outcome, detail, files = job.result()
            counts[outcome] += 1
            print("seed %d: %s (%s)" % (seed, outcome, detail), flush=True)
            if outcome != "agree":
                details[(outcome, re.sub(r" at pc 0x\w+|0x[0-9A-F]{8}", "", detail))] += 1
                where = os.path.join(a.keep, "seed-%d" % seed)
                os.makedirs(where, exist_ok=True)
                files["outcome.txt"] = "%s: %s\n" % (outcome, detail)
                for name, text in files.items():
                    with open(os.path.join(where, name), "w") as f:
                        f.write(text)
    print("\n%d seeds: %s" % (sum(counts.values()),
                              ", ".join("%d %s" % (counts[o], o) for o in OUTCOMES if counts[o])))
    for (outcome, detail), n in sorted(details.items()):
        print("  %4d  %s: %s" % (n, outcome, detail))
    bad = sum(counts.values()) - counts["agree"] if a.strict else \
        sum(counts[o] for o in ("disagree", "internal error", "run error", "time-out", "generator failed"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
