#!/usr/bin/env python3
"""Compiles a C fixture, runs the object on the simulator and checks its result variables.

    simtest.py [--nonextended] COMPILER FIXTURE.c [COMPILER OPTION...]
    simtest.py --every-setting [--nonextended] COMPILER FIXTURE.c

--nonextended: the compiler is vrcvzk-nonextended (its marks below apply). The simulator takes the
mode from the object's header flag, which must name the compiler's program.
--every-setting: every run the tests make of the fixture with this compiler, in one process (the
simulator is loaded once): without and with -O-, then the settings its marks add. Each run is
reported under its options; the status is the worst of them (skipped only when all are). Each
setting's object runs twice: as it is, then with --clobber-above 16, where the simulator writes a
changing pattern into the 16 bytes above FSR1 before every step, as an interrupt that pushes there
would; both must leave the expected values, and the series of interrupted runs that a fixture's
marks ask for come in the second (SIM_CLOBBER_ABOVE=K in the environment makes every run write K
bytes, and then the object runs once). The checks take the pattern into account where
they read memory above the stack in use: a result variable there (a guard past the stack) is
compared only beyond the pattern above the stack pointer's highest value, and the interrupted
runs count the pattern as part of the stack in use. A fixture that reads a local it did not
initialize fills it below the stack pointer first, where no interrupt writes.

The simulator is looked for in ../shared/sim beside the project. A fixture states what it
expects in its own text:

  - a global declared alone on its line, followed by a comment giving its value at the halt:
        unsigned int r2;    /* = 0x1234 */
        signed char r3;     /* = -5 */          (signed values wrap to the variable's size)
        char buf[3];        /* = [01 02 ff] */  (bytes, lowest address first; the count is the size)
    The size is the one the object gives the symbol, 3 for a `short long`.
  - `/* waiting: REASON */` on the first line: the fixture is known to fail until REASON is
    done. A failure is then reported as skipped; a pass fails, to have the mark removed.
  - `/* waiting nonextended: REASON */` anywhere: the same, for the non-extended program alone.
  - `/* extended only: REASON */` anywhere: the fixture uses what the non-extended program
    lacks; its non-extended runs are skipped.
  - `/* stack base: 0xE80 */`: the software stack starts there instead of at 0xD00;
    `/* stack base for -ls: 0xDF8 */` only in the runs with that option (a stack that crosses
    a bank boundary).
  - `/* irq: high every step */`: besides the plain run, the program is run once with the
    high-priority interrupt taken before each step of the plain run (from the step where the
    start-up code has set the stack pointer); every run must leave
    the expected values. What the interrupt function writes is marked `/* irq = 0x5A */`
    instead, and is checked only in the interrupted runs. `/* irq: low every step */` does
    the same with the low-priority interrupt; with both marks both series run. Each
    interrupted run must also leave every other byte of data memory as the plain run does,
    but for the stack in use (with the pattern above it, in a run that writes one) and what
    the interrupt function changes when it is taken at the last step (its own variables,
    temporaries and scratch registers): an interrupt that pushes its context where the stack
    pointer only passes by, not onto free stack, shows there.
  - `/* multibank */`: the fixture means to test a data section larger than one bank (the
    banking across banks, aggregates over 256 bytes), so its link joins banks into one region.
    Without it a data section must fit one 256-byte bank, as a linker keeps it, and a larger
    one is a link error.
  - "also with integer promotion" in a comment: the fixture runs a third time with -Oi+.
  - "also with: -Ob- -pa=0" in a comment: one more run per option.

Exit status: 0 pass, 1 fail, 77 skipped.
"""
import os, re, subprocess, sys, tempfile

SKIP = 77
STACK_SET = 2  # steps of the simulator's reset code before FSR1 holds the stack base
REGISTERS = 0xF60  # the special-function registers (and the bank's top) from here up
CLOBBER = 16  # the bytes above the stack pointer an interrupt's pushes overwrite, in --every-setting
# The project's folder is two above this script's; the simulator lies beside the project.
SIM = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "sim"))


def simulator_dir(path=SIM):
    """The simulator's folder, on the module path; without it the run ends with one line."""
    if not os.path.isfile(os.path.join(path, "run.py")):
        sys.exit("error: no simulator in %s: it is looked for in ../shared/sim beside the project" % path)
    if path not in sys.path:
        sys.path.insert(0, path)
    return path


def simulator():
    """The simulator's modules, loaded once a compile has succeeded: loading them takes longer
    than most compiles, and a compile that fails needs none."""
    import coff, link, run, sim  # noqa: E401
    return coff.Coff, run.run, (coff.CoffError, link.LinkError, sim.SimError)

EXPECT = re.compile(r"^[^/;\n]*?(\w+)[ \t]*(?:\[[^\]\n]*\][ \t]*)*(?:=[^;\n]*)?;[ \t]*/\*[ \t]*(irq )?[ \t]*=[ \t]*(.*?)[ \t]*\*/", re.M)


def expectations(text):
    """(name, size or None, bytes or int, set by the interrupt) for each result variable."""
    out = []
    if len(EXPECT.findall(text)) != len(re.findall(r"/\*[ \t]*(?:irq )?[ \t]*=", text)):
        raise ValueError("an expected value that is not on its variable's declaration line")
    for m in EXPECT.finditer(text):
        name, by_irq, value = m.group(1), bool(m.group(2)), m.group(3)
        size = 3 if re.search(r"\bshort\s+long\b", m.group(0)) else None
        if value.startswith("["):
            out.append((name, None, bytes.fromhex(value.strip("[]")), by_irq))
        else:
            out.append((name, size, int(value, 0), by_irq))
    return out


def dump_spec(name, size, want, by_irq):
    if isinstance(want, bytes):
        size = len(want)
    return "%s:%d" % (name, size) if size else name


def check(run, obj, expected, irq=None, memory=None, spare_above=None, **run_kw):
    """The mismatches of one run, as text lines, and its step count. memory, when given, gets
    the data memory at the halt. spare_above, when given, is the list that the run's trace
    fills with the stack pointer's values: the bytes of the pattern above the highest of them
    (see clobbered()) are not compared."""
    r = run([obj], dump=[dump_spec(*e) for e in expected], irq=irq, **run_kw)
    if memory is not None:
        memory[:] = r["$sim"].mem
    spared = range(0)
    if spare_above:
        spared = range(max(spare_above) + 1, max(spare_above) + 1 + clobbered(run_kw))
    bad = []
    for name, _, want, _ in expected:
        got = r["$bytes"][name]
        if isinstance(want, int):
            want = (want % (1 << 8 * len(got))).to_bytes(len(got), "little")
        at = r["$addr"][name]
        if any(got[i] != want[i] and at + i not in spared for i in range(len(got))):
            bad.append("%s: expected %s, got %s" % (name, fmt(want), fmt(got)))
    return bad + ["note: " + n for n in r["$notes"]], r["$steps"]


def clobbered(run_kw):
    """The bytes above the stack pointer that the simulator overwrites before each step in these
    runs, as the pushes of an interrupt taken there would: run_kw's clobber_above, else the
    environment's SIM_CLOBBER_ABOVE, else none."""
    k = run_kw.get("clobber_above")
    return int(os.environ.get("SIM_CLOBBER_ABOVE", "0") or 0) if k is None else k


def fmt(b):
    return "0x%X [%s]" % (int.from_bytes(b, "little"), b.hex(" "))


def attempt(compiler, fixture, options, text, extended, clobbers):
    """What went wrong, or an empty list. The object runs once per entry of clobbers: the bytes
    above the stack pointer that the simulator overwrites, None for the environment's choice."""
    expected = expectations(text)
    run_kw = {"multibank": bool(re.search(r"/\*\s*multibank\s*\*/", text))}
    for base in re.finditer(r"/\*\s*stack base(?: for (\S+))?:\s*(0x[0-9A-Fa-f]+|\d+)\s*\*/", text):
        if base.group(1) is None or base.group(1) in options:
            run_kw["stack_base"] = int(base.group(2), 0)
    if not expected:
        return ["the fixture names no result variable"]
    with tempfile.TemporaryDirectory() as tmp:
        obj = os.path.join(tmp, "t.o")
        # In the scratch directory, where the compiler leaves its preprocessed file.
        p = subprocess.run([os.path.abspath(compiler), *options, "-fo", obj, os.path.abspath(fixture)],
                           cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                           env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        if p.returncode != 0:
            how = "status %d" % p.returncode if p.returncode > 0 else "signal %d" % -p.returncode
            return ["compile failed (%s):" % how, p.stdout.rstrip()]
        Coff, run, errors = simulator()
        try:
            image = Coff.read(obj)
            if image.extended != extended:
                return ["the object's header flags 0x%04X name the other program" % image.flags]
            for k in clobbers:
                if k:
                    print("with --clobber-above %d:" % k)
                # The interrupts before every step, the costly part, come in the last run alone.
                bad = simulate(image, run, expected, text, dict(run_kw, clobber_above=k), k == clobbers[-1])
                if bad:
                    return (["with --clobber-above %d:" % k] if k else []) + bad
            return []
        except errors as e:
            return ["%s: %s" % (type(e).__name__, e)]


def simulate(obj, run, expected, text, run_kw, interrupts=True):
    """What went wrong in the runs of the compiled object, or an empty list. Without interrupts
    the fixture's series of interrupted runs are left out."""
    plain = [e for e in expected if not e[3]]
    series = re.findall(r"/\*\s*irq:\s*(high|low) every step\s*\*/", text) if interrupts else []
    clobber = clobbered(run_kw)
    pointer, memory = [], bytearray()
    run_plain = dict(run_kw)
    if series or clobber:  # the stack pointer before each step
        run_plain.update(trace=lambda sim, pc, name: pointer.append(sim.fsr(1)))
    if series:  # and the memory at the halt, to compare with
        run_plain.update(memory=memory)
    if clobber:
        run_plain.update(spare_above=pointer)
    bad, steps = check(run, obj, plain, **run_plain)
    if bad:
        return bad
    print("%d values right after %d steps" % (len(plain), steps))
    # An interrupt before each step of the plain run (the simulator takes it once n steps
    # are done): a context save that misses anything shows at some step. The first steps, the
    # reset jump and the load of FSR1, run before there is a stack to save the context on.
    for priority in series:
        unchanged = untouched_bytes(run, obj, expected, priority, steps, memory, pointer, run_kw)
        for n in range(STACK_SET, steps):
            after = bytearray()
            bad, _ = check(run, obj, expected, irq={n: priority}, memory=after, **run_kw)
            bad += stray_writes(unchanged, memory, after)
            if bad:
                return ["with the %s-priority interrupt after %d of %d steps:" % (priority, n, steps)] + bad
        print("%d values right with the %s-priority interrupt before each of the %d steps"
              % (len(expected), priority, steps))
    return []


def stack_top(pointer):
    """The highest top of the stack among the stack pointer's values, one per step. Between the
    two moves of a pointer loaded a byte at a time it holds no top: that value is where an
    interrupt would push, not a top the stack reaches."""
    def moved(a, b, mask):  # only the bits of mask changed
        return a != b and (a ^ b) & ~mask == 0
    return max(v for i, v in enumerate(pointer)
               if not (0 < i < len(pointer) - 1
                       and (moved(pointer[i - 1], v, 0xFF) and moved(v, pointer[i + 1], 0xF00)
                            or moved(pointer[i - 1], v, 0xF00) and moved(v, pointer[i + 1], 0xFF))))


def untouched_bytes(run, obj, expected, priority, steps, memory, pointer, run_kw):
    """The addresses of data memory that an interrupted run must leave as the plain run does:
    all but the registers, the stack in use (up to the highest top of the plain run plus the
    interrupt function's own depth, and the pattern above it where the runs write one) and what
    the interrupt function changes when it is taken at the last step, where nothing of the
    program runs after it."""
    handler = []  # the return stack's depth in the interrupt function, then its stack pointers

    def trace(sim, pc, name):
        if sim.steps < steps - 1:
            return
        if not handler:
            handler.append(sim.sp)
        elif sim.sp < handler[0]:  # back in the program
            sim.trace = None
            return
        handler.append(sim.fsr(1))

    after = bytearray()
    check(run, obj, expected, irq={steps - 1: priority}, memory=after, trace=trace, **run_kw)
    base = pointer[STACK_SET]
    top = stack_top(pointer) + 1 + stack_top(handler[1:]) - handler[1]
    clobber = clobbered(run_kw)
    if clobber:  # and the pattern above every value the pointer takes, passing ones too
        top = max(top, max(pointer) + 1 + max(handler[1:]) - handler[1]) + clobber
    return [a for a in range(REGISTERS) if after[a] == memory[a] and not base <= a <= top]


def stray_writes(unchanged, memory, after):
    changed = [a for a in unchanged if after[a] != memory[a]]
    if not changed:
        return []
    return ["data memory changed outside the stack in use and the interrupt function's own data, at %s"
            % ", ".join("0x%03X" % a for a in changed[:8]) + (" ..." if len(changed) > 8 else "")]


WAITING_NONEXTENDED = re.compile(r"/\*\s*waiting nonextended:\s*(.*?)\s*\*/")


def settings(text, extended):
    """The option sets of every run of a fixture: -O-, the defaults, -Oi+ where it asks for
    integer promotion and one per option its "also with:" mark names. A fixture still waiting
    for the non-extended program runs there with -O- alone: enough to show when its mark can go."""
    out = [["-O-"], []]
    if "also with integer promotion" in text:
        out.append(["-Oi+"])
    extra = re.search(r"also with: ([^*\n]*)", text)
    if extra:
        out += [[option] for option in extra.group(1).split()]
    if not extended and WAITING_NONEXTENDED.search(text):
        out = out[:1]
    return out


def main():
    args = sys.argv[1:]
    every = args[:1] == ["--every-setting"]
    if every:
        args = args[1:]
    extended = args[:1] != ["--nonextended"]
    if not extended:
        args = args[1:]
    compiler, fixture = args[0], args[1]
    simulator_dir()
    with open(fixture) as f:
        text = f.read()
    if not extended:
        only = re.search(r"/\*\s*extended only:\s*(.*?)\s*\*/", text)
        if only:
            print("skipped, extended only: %s" % only.group(1))
            return SKIP
    if not every:
        return outcome(compiler, fixture, args[2:], text, extended, (None,))
    # Each object also runs with the pattern, unless the environment already sets one for all.
    clobbers = (None,) if clobbered({}) else (None, CLOBBER)
    statuses = []
    for options in settings(text, extended):
        print("-- %s %s" % (os.path.basename(fixture), " ".join(options) or "(default optimizations)"), flush=True)
        statuses.append(outcome(compiler, fixture, options, text, extended, clobbers))
    return 1 if 1 in statuses else SKIP if all(s == SKIP for s in statuses) else 0


def outcome(compiler, fixture, options, text, extended, clobbers):
    """One setting: 0 pass, 1 fail, SKIP for a fixture waiting for what it needs."""
    waiting = re.match(r"/\*\s*waiting:\s*(.*?)\s*\*/", text)
    if not extended:
        waiting = waiting or WAITING_NONEXTENDED.search(text)
    try:
        bad = attempt(compiler, fixture, options, text, extended, clobbers)
    except ValueError as e:
        bad = ["%s: %s" % (type(e).__name__, e)]
    if waiting:
        if bad:
            print("skipped, waiting for %s:\n%s" % (waiting.group(1), "\n".join(bad)))
            return SKIP
        print("%s passes now: remove its waiting mark" % fixture)
        return 1
    if bad:
        print("%s %s:\n%s" % (fixture, " ".join(options) or "(default optimizations)", "\n".join(bad)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
