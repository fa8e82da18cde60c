#!/usr/bin/env python3
"""Writes the simulator fixtures of the wide compound assignments.

    gen_wide_compound.py [DIR]          writes DIR/cwide_cop<w>.c and DIR/cwide_muldiv<w>.c
    gen_wide_compound.py --check [DIR]  fails when a file in DIR differs from what it would write

cwide_cop<w> (16, 24 and 32 bits) holds +=, -=, &=, |= and ^=, cwide_muldiv<w> (24 and 32 bits)
*=, /= and %=. Each case is a function of its own, so that its locals start at the frame
pointer. Every operator meets every destination (the first local, a local above another,
access RAM, banked RAM, behind FSR0, in rom) for signed and unsigned types, and each
destination meets every operand (access RAM, banked RAM, a frame slot, behind a pointer, rom,
a constant) over the operators. Further cases put a frame slot into each destination, go
through a pointer to rom, take another compound assignment's value as the operand and, for the
divisions, the constants the code generator treats apart (0, 1, -1, powers of two and their
negations, the sign bit) and unsigned divisors whose negation is a power of two.
Some cases use the assignment's value (r<n>) besides the destination afterwards (t<n>).
The expected values are worked out here by C's rules; undefined cases (signed overflow,
division by zero) are not drawn.
"""
import os, sys, textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_assign_values import BY_KEY, Rng, binop, lit, write_fixtures  # noqa: E402

DESTS = ["first", "local", "access", "banked", "fsr0", "rom"]
OPERANDS = ["access", "banked", "slot", "pointer", "rom", "const"]
DEST_WORDS = "the first local, another local, access and banked RAM, behind FSR0, in rom"
# A data section stays inside one bank: start a new one before this many bytes.
SECTION_BYTES = 192


class Case:
    def __init__(self, ty, op, dest, operand, used, const=None):
        self.ty, self.op, self.dest, self.operand, self.used, self.const = ty, op, dest, operand, used, const


def types(w):
    return BY_KEY["s%d" % w], BY_KEY["u%d" % w]


def plan(w, ops):
    """The cases of one fixture, in order."""
    cases = []
    # Every operator in every destination; the operand turns with the operator, so that each
    # destination meets every operand kind over the operators and both signednesses.
    for si, ty in enumerate(types(w)):
        for oi, op in enumerate(ops):
            for di, dest in enumerate(DESTS):
                k = len(cases)
                operand = OPERANDS[(di + oi + si * len(ops)) % len(OPERANDS)]
                cases.append(Case(ty, op, dest, operand, k % 3 == 1))
    if ops[0] == "+":
        # A frame slot into each destination but the locals, also through a pointer to rom.
        for ty in types(w):
            for dest in ["access", "banked", "fsr0", "rompointer", "rom"]:
                for op in ["+", "-"]:
                    cases.append(Case(ty, op, dest, "slot", len(cases) % 2 == 0))
        # The operand is another compound assignment.
        for ty, dest in zip(types(w), ["access", "banked"]):
            for op in ["^", "-"]:
                cases.append(Case(ty, op, dest, "nested", False))
        return cases
    s, u = types(w)
    top = 1 << (w - 1)
    mask = (1 << w) - 1
    # Constants the code generator treats apart.
    signed_consts = [1, -1, 8, -8, 0x100, 0xA, -3, -top]
    unsigned_consts = [1, mask, 8, mask - 7, 0x100, 0xA, mask - 2, top]
    for ty, consts, dests in [(s, signed_consts, ["first", "access", "fsr0"]),
                              (u, unsigned_consts, ["local", "banked", "rompointer"])]:
        for op in ops:
            for c in ([0] if op == "*" else []) + consts:
                cases.append(Case(ty, op, dests[len(cases) % 3], "const", len(cases) % 5 == 2, c))
    # A banked operand into the other destinations, through a pointer to rom too.
    for op in ops:
        for i, dest in enumerate(["access", "access", "banked", "banked", "fsr0", "fsr0", "rompointer", "rom"]):
            cases.append(Case(types(w)[(i + (op == "%")) % 2], op, dest, "banked", i % 2 == 1))
    # Unsigned divisors whose negation is a power of two go through the library.
    for op in ["/", "%"]:
        for i, dest in enumerate(DESTS):
            cases.append(Case(u, op, dest, "const", i % 2 == 1, mask - 15))
    return cases


def draw(rng, c):
    """Start value, operand, multiplier of a nested operand and the results, never undefined."""
    ty, w = c.ty, c.ty.bits
    for _ in range(1000):
        if c.op == "*" and ty.signed:
            # Products that fit: the factors' bits together stay below the width.
            a = ty.wrap(rng.value(ty)) >> rng.below(w)
            b = c.const if c.const is not None else ty.wrap(rng.value(ty)) >> (w - rng.below(w - 1) - 2)
        else:
            a = rng.value(ty)
            b = c.const if c.const is not None else rng.value(ty)
            if c.op in ("/", "%") and c.const is None:
                b = ty.wrap(b) >> (8 * rng.below(w // 8)) if ty.signed else b >> (8 * rng.below(w // 8))
        h = None
        if c.operand == "nested":
            # The inner destination takes a product that fits.
            b = ty.wrap(rng.value(ty)) >> (w // 2)
            h = BY_KEY["s8"].wrap(rng.byte()) if ty.signed else rng.byte()
            inner = binop("*", b, ty, h)
            if inner is None:
                continue
            got = binop(c.op, a, ty, inner)
            if got is not None:
                return a, b, h, got, inner
            continue
        got = binop(c.op, a, ty, b)
        if got is not None:
            return a, b, h, got, None
    raise SystemExit("no values for %s %s= in %s" % (ty.key, c.op, c.dest))


def case_text(n, c):
    """Globals (section, type, name, initial value or None), result declarations and the function."""
    ty, w, sfx = c.ty, c.ty.bits, "s" if c.ty.signed else "u"
    var = lambda kind: "%s%d%s" % (kind, w, sfx)  # noqa: E731
    init, body, decls = [], [], []
    rom, idata = [], []
    if c.dest == "first":
        decls.append("d")
    elif c.dest == "local":
        decls += ["z", "d"]
    if c.operand == "slot":
        decls = (["z"] if c.dest not in ("first", "local") and n % 2 == 0 else []) + decls + ["y"]
    dest = {"first": "d", "local": "d", "access": var("n"), "banked": "i%d" % n, "fsr0": "*" + var("p"),
            "rom": "m%d" % n, "rompointer": "*" + var("q")}[c.dest]
    if c.dest in ("rom", "rompointer"):
        rom.append(("m%d" % n, c.a))
    else:
        idata.append(("i%d" % n, c.a))
    if c.dest in ("first", "local", "access"):
        init.append("%s = i%d;" % (dest, n))
    elif c.dest == "fsr0":
        init.append("%s = &i%d;" % (var("p"), n))
    elif c.dest == "rompointer":
        init.append("%s = &m%d;" % (var("q"), n))
    if "z" in decls:
        init.append("z = 0;")
    if c.operand == "const":
        operand = lit(c.b, ty)
    elif c.operand == "rom":
        rom.append(("k%d" % n, c.b))
        operand = "k%d" % n
    else:
        idata.append(("j%d" % n, c.b))
        operand = {"access": var("o"), "banked": "j%d" % n, "slot": "y", "pointer": "*" + var("g"),
                   "nested": "(j%d *= h%d)" % (n, n)}[c.operand]
        setup = {"access": "%s = j%d;" % (var("o"), n), "slot": "y = j%d;" % n,
                 "pointer": "%s = &j%d;" % (var("g"), n)}.get(c.operand)
        if setup is not None:
            # Half of the operands are set before the destination.
            init.insert(0 if n % 2 else len(init), setup)
        if c.operand == "nested":
            idata.append(("h%d" % n, c.h))
    expr = "%s %s= %s" % (dest, c.op, operand)
    results = [("r%d" % n, c.value)]
    if c.used:
        body.append("r%d = (%s);" % (n, expr))
        body.append("t%d = %s;" % (n, dest))
        results.append(("t%d" % n, c.value))
    else:
        body.append("%s;" % expr)
        body.append("r%d = %s;" % (n, dest))
    if c.operand == "nested":
        body.append("t%d = j%d;" % (n, n))
        results.append(("t%d" % n, c.inner))
    text = "void c%d(void)\n{\n" % n
    text += "".join("  %s %s;\n" % (ty.name, v) for v in decls)
    text += "".join("  %s\n" % s for s in init + body)
    text += "}\n"
    h_ty = BY_KEY["s8"] if ty.signed else BY_KEY["u8"]
    globals_ = [("rom", ty, name, v) for name, v in rom]
    globals_ += [("idata", h_ty if name.startswith("h") else ty, name, v) for name, v in idata]
    return globals_, [(ty, name, v) for name, v in results], text


def fixture(w, ops):
    cases = plan(w, ops)
    rng = Rng(0xC0DE5EED ^ (w << 8) ^ len(ops))
    for c in cases:
        c.a, c.b, c.h, c.value, c.inner = draw(rng, c)
    s, u = types(w)
    words = ", ".join("%s=" % op for op in ops[:-1]) + " and %s=" % ops[-1]
    about = ("%d-bit compound %s in every destination (%s) with operands in access and banked RAM, "
             "frame slots, behind a pointer, in rom and constants, signed and unsigned; the assignment's "
             "value used in some. One function a case: locals start at the frame pointer." % (w, words, DEST_WORDS))
    head = ["/* Generated by tests/sim/gen_wide_compound.py: do not edit, run the script. */"]
    head += textwrap.wrap(about, 96, initial_indent="/* ", subsequent_indent="   ")
    head[-1] += " */"
    text = "\n".join(head) + "\n"
    text += "#pragma udata access acc\n"
    text += "".join("near %s %s%d%s;\n" % (t.name, kind, w, "s" if t.signed else "u") for t in (s, u)
                    for kind in ("o", "n"))
    text += "#pragma udata\n"
    rom, idata, results, functions = [], [], [], []
    for n, c in enumerate(cases):
        g, r, f = case_text(n, c)
        rom += [x for x in g if x[0] == "rom"]
        idata += [x for x in g if x[0] == "idata"]
        results += r
        functions.append(f)
    text += "".join("rom %s %s = %s;\n" % (t.name, name, lit(v, t)) for _, t, name, v in rom)

    def sections(kind, prefix, entries, line):
        out, used, k = "", SECTION_BYTES, 0
        for e in entries:
            size = e[0].bits // 8
            if used + size > SECTION_BYTES:
                out += "#pragma %s %s%d\n" % (kind, prefix, k)
                k, used = k + 1, 0
            used += size
            out += line(*e)
        return out

    text += sections("idata", "i", [(t, name, v) for _, t, name, v in idata],
                     lambda t, name, v: "%s %s = %s;\n" % (t.name, name, lit(v, t)))
    text += "#pragma udata pointers\n"
    for t in (s, u):
        sf = "s" if t.signed else "u"
        text += "%s *g%d%s;\n%s *p%d%s;\n" % (t.name, w, sf, t.name, w, sf)
        text += "rom %s *q%d%s;\n" % (t.name, w, sf)
    text += sections("udata", "u", results, lambda t, name, v: "%s %s;%s/* = %d */\n" % (
        t.name, name, " " * max(1, 30 - len(t.name) - len(name)), v))
    text += "#pragma udata\n"
    text += "\n" + "\n".join(functions)
    text += "\nvoid main(void)\n{\n%s}\n" % "".join("  c%d();\n" % n for n in range(len(cases)))
    return text


def outputs():
    out = {}
    for w in (16, 24, 32):
        out["cwide_cop%d.c" % w] = fixture(w, ["+", "-", "&", "|", "^"])
    for w in (24, 32):
        out["cwide_muldiv%d.c" % w] = fixture(w, ["*", "/", "%"])
    return out


if __name__ == "__main__":
    sys.exit(write_fixtures(outputs(), sys.argv[1:], "tests/sim/gen_wide_compound.py"))
