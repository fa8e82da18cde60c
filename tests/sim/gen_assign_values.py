#!/usr/bin/env python3
"""Writes the simulator fixtures that use the value of every assignment form.

    gen_assign_values.py [DIR]          writes DIR/assign_values_<place>.c (DIR: tests/sim/fixtures)
    gen_assign_values.py --check [DIR]  fails when a file in DIR differs from what it would write

Each fixture holds the cases of one place of the target (access RAM, banked RAM, parameters and
locals at low and high frame offsets, a static local, an object behind a pointer, a member of a
local structure). For every form (=, the ten compound assignments, ++ and -- before and after)
and every type (8, 16, 24 and 32 bits, signed and unsigned; pointers to char, int and long for
the forms that apply) a case assigns to the target in that place and hands the value of the
assignment to a parent: an arithmetic operand, an array index, a dereferenced address (read and
store), a call argument, a return value, a condition or the right side of another assignment.
The use rotates over the cases, so that each place meets every use; a local above an int
parameter (assign_values_local3_all.c) takes every form with every use for int, unsigned int and
the pointers.
The expected values are worked out here by C's rules with a 16-bit int; cases where C leaves the
result undefined (signed overflow, division by zero, a shift count out of range, a pointer out
of its array) or where the target's documented quirk applies (a signed right shift brings in
zeros) are not drawn. The values also hold without integer promotion (the results are of the
target's type), so each fixture runs with -O-, the defaults and -Oi+.
"""
import os, sys

INT_BITS = 16


class Ty:
    def __init__(self, key, name, bits, signed, pointee=None):
        self.key, self.name, self.bits, self.signed, self.pointee = key, name, bits, signed, pointee

    def decl(self, name):
        return "%s*%s" % (self.name, name) if self.pointee else "%s %s" % (self.name, name)

    def wrap(self, v):
        v &= (1 << self.bits) - 1
        return v - (1 << self.bits) if self.signed and v >> (self.bits - 1) else v

    def fits(self, v):
        return self.wrap(v) == v


INTS = [Ty("s8", "signed char", 8, True), Ty("u8", "unsigned char", 8, False),
        Ty("s16", "int", 16, True), Ty("u16", "unsigned int", 16, False),
        Ty("s24", "short long", 24, True), Ty("u24", "unsigned short long", 24, False),
        Ty("s32", "long", 32, True), Ty("u32", "unsigned long", 32, False)]
BY_KEY = {t.key: t for t in INTS}
POINTERS = [Ty("pu8", "unsigned char ", 16, False, BY_KEY["u8"]), Ty("ps16", "int ", 16, False, BY_KEY["s16"]),
            Ty("ps32", "long ", 16, False, BY_KEY["s32"])]
INT = BY_KEY["s16"]
ARRAY_LEN = 8

COMPOUND = ["+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"]
FORMS = ["="] + [op + "=" for op in COMPOUND] + ["++x", "x++", "--x", "x--"]
POINTER_FORMS = ["=", "+=", "-=", "++x", "x++", "--x", "x--"]

# Place key, words for the comments.
PLACES = [
    ("access", "an access-RAM global"),
    ("banked", "a banked global"),
    ("param0", "a parameter at frame offset 0"),
    ("param4", "a parameter at frame offset 4, above a long one"),
    ("local1", "the first local, at frame offset 1 (offset 0 holds the saved frame pointer)"),
    ("local4", "a local at frame offset 4"),
    ("local81", "a local at frame offset 81, near the top of the 96-byte frame"),
    ("static", "a static local"),
    ("pointer", "an object reached through a local pointer"),
    ("member", "a member at offset 1 of a local structure at frame offset 1"),
]
# A local above an int parameter: its cases take every form with every use for these types.
# Its offset changes from case to case, so that no record left over from the case before
# names the slot by chance.
CROSS_PLACE, CROSS_WORDS = "local3", "a local at frame offset 3 to 6, above an int parameter"
CROSS_TYPES = ["s16", "u16", "pu8", "ps16", "ps32"]

INT_USES = ["arith", "index", "call", "return", "cond", "assign"]
POINTER_USES = ["arith", "deref", "store", "call", "return", "cond", "assign"]
USE_WORDS = {"arith": "an arithmetic operand", "index": "an array index", "deref": "a dereferenced address (read)",
             "store": "a dereferenced address (store)", "call": "a call argument", "return": "a return value",
             "cond": "a condition", "assign": "the right side of another assignment"}
OPERANDS = ["const", "global", "local"]


class Rng:
    """A small generator of its own, so that the files do not depend on the Python version."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFFFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFFFFFFFFFF
        s ^= s >> 7
        s ^= (s << 17) & 0xFFFFFFFFFFFFFFFF
        self.s = s
        return s

    def below(self, n):
        return self.next() % n

    def byte(self):
        # Edge bytes often, so that carries and borrows cross the bytes.
        k = self.below(8)
        return [0x00, 0xFF, 0x7F, 0x80, 0x01][k] if k < 5 else self.below(256)

    def value(self, ty):
        v = 0
        for i in range(ty.bits // 8):
            v |= self.byte() << (8 * i)
        return ty.wrap(v)

    def small(self, lo, hi):
        return lo + self.below(hi - lo + 1)


# ---- C's arithmetic ------------------------------------------------------------------------------

def promote(ty):
    return INT if ty.bits < INT_BITS else ty


def common(a, b):
    a, b = promote(a), promote(b)
    if a.signed == b.signed:
        return a if a.bits >= b.bits else b
    u, s = (a, b) if not a.signed else (b, a)
    if u.bits >= s.bits:
        return next(t for t in INTS if t.bits == u.bits and not t.signed)
    return s


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def binop(op, a, ty, b):
    """x op b for x = a of type ty and b of type ty, as C computes it; None when undefined or a quirk."""
    if op in ("<<", ">>"):
        t = promote(ty)
        if b < 0 or b >= t.bits or (op == ">>" and a < 0) or (op == "<<" and a < 0):
            return None
        r = a << b if op == "<<" else a >> b
        if t.signed and not t.fits(r):
            return None
        return ty.wrap(r)
    t = common(ty, ty)
    if op in ("/", "%") and b == 0:
        return None
    r = {"+": lambda: a + b, "-": lambda: a - b, "*": lambda: a * b, "/": lambda: tdiv(a, b),
         "%": lambda: a - tdiv(a, b) * b, "&": lambda: a & b, "|": lambda: a | b, "^": lambda: a ^ b}[op]()
    if t.signed and not t.fits(r):
        return None
    if ty.bits == 8 and op in ("/", "%") and a == -128 and b == -1:
        return None  # an 8-bit division overflows without the promotion to int
    return ty.wrap(r)


def assign(form, ty, a, b):
    """(value of the expression, the target's value after it) or None."""
    if form == "=":
        return b, b
    if form in ("++x", "x++", "--x", "x--"):
        step = 1 if "++" in form else -1
        r = a + step
        if ty.pointee:
            new = r
        else:
            if ty.bits >= INT_BITS and ty.signed and not ty.fits(r):
                return None
            new = ty.wrap(r)
        return (new if form.startswith(("++", "--")) else a), new
    op = form[:-1]
    if ty.pointee:
        new = a + b if op == "+" else a - b
        return new, new
    new = binop(op, a, ty, b)
    return None if new is None else (new, new)


# ---- C text ----------------------------------------------------------------------------------------

def lit(v, ty):
    """A literal whose value is v in ty's range. A negative value is the cast of its two's
    complement: the dialect types a constant by its magnitude, so -0x80 would be 0x0080 in an int."""
    if v < 0:
        u = v & ((1 << ty.bits) - 1)
        suffix = "UL" if ty.bits == 32 else "U" if ty.bits == 16 else ""
        return "((%s)0x%X%s)" % (ty.name, u, suffix)
    suffix = ("UL" if not ty.signed else "L") if ty.bits == 32 else ""
    if ty.bits == 16 and not ty.signed and v > 0x7FFF:
        suffix = "U"
    text = "0x%X%s" % (v, suffix) if v > 9 else "%d%s" % (v, suffix)
    # Past 16 bits C would make it a long: the cast keeps the arithmetic in 24 bits.
    return "((%s)%s)" % (ty.name, text) if ty.bits == 24 and v > 0xFFFF else text


def expect(v, ty):
    return "-0x%X" % -v if v < 0 else "0x%X" % v


def arr(p):
    return "arr_" + p.pointee.key


def array_values(p):
    t = p.pointee
    return [t.wrap((0x11 if t.bits == 8 else 0x1111 if t.bits == 16 else 0x11111111) * (i + 1) + i) for i in
            range(ARRAY_LEN)]


STORED = {"u8": 0xA5, "s16": 0x777, "s32": 0x12345678}
TABLE = [0x1001 * (i + 1) ^ 0x5A for i in range(16)]


class Case:
    pass


def draw(rng, form, ty, use):
    """Start value, operand and (value, final) that suit the use, or None after many tries."""
    for _ in range(400):
        if ty.pointee:
            a = rng.below(ARRAY_LEN)
            b = rng.below(ARRAY_LEN) if form == "=" else rng.small(0, 3)
            got = assign(form, ty, a, b)
            if got and 0 <= got[1] < ARRAY_LEN and 0 <= got[0] < ARRAY_LEN:
                return a, b, got
            continue
        a = rng.value(ty)
        if form in ("<<=", ">>="):
            b = rng.below(ty.bits)
        elif form in ("/=", "%=") and rng.below(2):
            b = ty.wrap(rng.small(1, 20) * (-1 if ty.signed and rng.below(2) else 1))
        elif form == "*=" and ty.signed:
            # Small enough not to overflow: a byte times a value one byte shorter than the type.
            b = BY_KEY["s8"].wrap(rng.byte())
            a = ty.wrap(rng.value(ty) >> 8) if ty.bits > 8 else a
        else:
            b = rng.value(ty)
        if use == "index":
            # The value must pick one of the table's 16 entries.
            a = rng.small(0, 20) if form not in ("<<=",) else rng.small(0, 3)
            if form in ("+=", "-=", "=", "^=", "|=", "&="):
                b = rng.small(0, 15)
            elif form == "*=":
                b = rng.small(0, 3)
            elif form in ("/=", "%="):
                b = rng.small(1, 9)
            elif form == "<<=":
                b = rng.small(0, 2)
        got = assign(form, ty, a, b)
        if got is None:
            continue
        if use == "index" and not 0 <= got[0] < 16:
            continue
        return a, b, got
    raise SystemExit("no values for %s on %s used as %s" % (form, ty.key, use))


def make_cases(place_index, place, cross):
    rng = Rng(0x9E3779B97F4A7C15 ^ (place_index + 1) * 0x100000001B3)
    plan = []
    k = place_index
    for ty in INTS + POINTERS:
        forms = POINTER_FORMS if ty.pointee else FORMS
        uses = POINTER_USES if ty.pointee else INT_USES
        if cross and ty.key not in CROSS_TYPES:
            continue
        for form in forms:
            if cross:
                plan += [(form, ty, use) for use in uses]
            else:
                plan.append((form, ty, uses[k % len(uses)]))
                k += 1
    cases = []
    for n, (form, ty, use) in enumerate(plan):
        c = Case()
        c.n, c.form, c.ty, c.use, c.place = n, form, ty, use, place
        c.operand = OPERANDS[(n + n // 6 + place_index) % len(OPERANDS)]
        c.variant = (n // len(OPERANDS)) % 2
        c.a, c.b, (c.value, c.final) = draw(rng, form, ty, use)
        c.k = [3, 0x21, 0x5A][n % 3]
        if use == "arith" and not ty.pointee:
            r = c.value + c.k if c.variant == 0 else c.k - c.value
            if ty.signed and ty.bits >= INT_BITS and not ty.fits(r):
                c.variant = 1 - c.variant
        cases.append(c)
    return cases


def init_text(c, v):
    return "&%s[%d]" % (arr(c.ty), v) if c.ty.pointee else lit(v, c.ty)


def operand_type(c):
    return INT if c.ty.pointee and c.form != "=" else c.ty


def operand_text(c, v):
    if c.ty.pointee and c.form == "=":
        return "&%s[%d]" % (arr(c.ty), v)
    return lit(v, operand_type(c))


def expression(c, x, o):
    if c.form in ("++x", "--x"):
        return c.form[:2] + x
    if c.form in ("x++", "x--"):
        return x + c.form[1:]
    return "%s %s %s" % (x, c.form, o)


def case_text(c):
    """The case's declarations, function and the statements main runs for it."""
    ty, n, place = c.ty, c.n, c.place
    pt = ty.pointee
    rty = pt if pt else ty          # the type a result variable holds
    out, body, params, args = [], [], [], []
    x = "x"
    if place == "access":
        x = "A_" + ty.key
    elif place == "banked":
        x = "B_" + ty.key
    elif place in ("param0", "param4"):
        params.append(ty.decl("x"))
        args.append(init_text(c, c.a))
        if place == "param4":
            params.append("long d")
            args.append("0x5A5AA5A5L")
    elif place == "local1":
        body.append("  %s;" % ty.decl("x"))
    elif place == "local3":
        params.append("int d")
        args.append("0x0707")
        if n % 4:
            body.append("  unsigned char pad[%d];" % (n % 4))
        body.append("  %s;" % ty.decl("x"))
    elif place in ("local4", "local81"):
        size = 3 if place == "local4" else 80
        body.append("  unsigned char pad[%d];" % size)
        body.append("  %s;" % ty.decl("x"))
    elif place == "static":
        body.append("  static %s;" % ty.decl("x"))
    elif place == "pointer":
        body.append("  %s*q;" % (ty.name + " " if not pt else ty.name + "*"))
        x = "(*q)"
    elif place == "member":
        body.append("  struct m_%s s;" % ty.key)
        x = "s.m"
    ot = operand_type(c)
    if c.operand == "local" and c.form not in ("++x", "x++", "--x", "x--"):
        body.append("  %s;" % ot.decl("o"))
    if c.use == "assign" and c.variant == 1:
        body.append("  %s;" % ty.decl("y"))
    # Statements.
    if place in ("local4", "local81") or place == "local3" and n % 4:
        body.append("  pad[0] = 1;")
    if place == "pointer":
        body.append("  q = &Q_%s;" % ty.key)
    if place not in ("param0", "param4"):
        body.append("  %s = %s;" % (x, init_text(c, c.a)))
    o = None
    if c.form not in ("++x", "x++", "--x", "x--"):
        if c.operand == "const":
            o = operand_text(c, c.b)
        elif c.operand == "global":
            o = "O_" + ot.key
            body.append("  %s = %s;" % (o, operand_text(c, c.b)))
        else:
            o = "o"
            body.append("  o = %s;" % operand_text(c, c.b))
    e = expression(c, x, o)
    r, f = "r%d" % n, "f%d" % n
    ret = "void"
    decls = []
    record_final = True
    call = "t%d(%s);" % (n, ", ".join(args))
    v = c.value
    if pt:
        a = arr(ty)
        if c.use == "arith":
            decls.append((INT, r, v if c.variant == 0 else 7 - v))
            body.append("  %s = %s;" % (r, "(%s) - %s" % (e, a) if c.variant == 0 else "&%s[7] - (%s)" % (a, e)))
        elif c.use == "deref":
            decls.append((pt, r, array_values(ty)[v]))
            body.append("  %s = *(%s);" % (r, e))
        elif c.use == "store":
            k = STORED[pt.key]
            decls.append((pt, r, k))
            body.append("  *(%s) = %s;" % (e, lit(k, pt)))
            body.append("  %s = %s[%d];" % (r, a, v))
            body.append("  %s[%d] = %s;" % (a, v, lit(array_values(ty)[v], pt)))
        elif c.use == "call":
            decls.append((pt, r, array_values(ty)[v]))
            body.append("  %s = get_%s(%s);" % (r, pt.key, e))
        elif c.use == "return":
            decls.append((pt, r, array_values(ty)[v]))
            ret = ty.decl("").rstrip()
            body.append("  return %s;" % e)
            call = "%s = *t%d(%s);" % (r, n, ", ".join(args))
        elif c.use == "cond":
            decls.append((BY_KEY["u8"], r, 1))
            body.append("  if ((%s) == &%s[%d])\n    %s = 1;\n  else\n    %s = 2;" % (e, a, v, r, r))
        else:
            decls.append((pt, r, array_values(ty)[v]))
            if c.variant == 0:
                body.append("  G_%s = %s;" % (ty.key, e))
                body.append("  %s = *G_%s;" % (r, ty.key))
            else:
                body.append("  y = %s;" % e)
                body.append("  %s = *y;" % r)
        final = (INT, f, c.final)
        final_text = "(int)(%s - %s)" % (x, a)
    else:
        if c.use == "arith":
            decls.append((ty, r, ty.wrap(v + c.k if c.variant == 0 else c.k - v)))
            body.append("  %s = %s;" % (r, "(%s) + %s" % (e, lit(c.k, ty)) if c.variant == 0
                                        else "%s - (%s)" % (lit(c.k, ty), e)))
        elif c.use == "index":
            decls.append((INT, r, INT.wrap(TABLE[v])))
            body.append("  %s = table[%s];" % (r, e))
        elif c.use == "call":
            decls.append((ty, r, v))
            body.append("  %s = pass_%s(%s);" % (r, ty.key, e))
        elif c.use == "return":
            decls.append((ty, r, v))
            ret = ty.name
            body.append("  return %s;" % e)
            call = "%s = t%d(%s);" % (r, n, ", ".join(args))
        elif c.use == "cond":
            decls.append((BY_KEY["u8"], r, 1 if c.variant == 0 else (3 if v else 4)))
            if c.variant == 0:
                body.append("  if ((%s) == %s)\n    %s = 1;\n  else\n    %s = 2;" % (e, lit(v, ty), r, r))
            else:
                body.append("  if (%s)\n    %s = 3;\n  else\n    %s = 4;" % (e, r, r))
        else:
            decls.append((ty, r, v))
            if c.variant == 0:
                body.append("  %s = %s;" % (r, e))
            else:
                body.append("  y = %s;" % e)
                body.append("  %s = y;" % r)
        final = (ty, f, c.final)
        final_text = x
    after = []
    if c.use == "return":
        # The target outlives the call only where it is not in the frame.
        if place in ("access", "banked", "pointer"):
            after.append("  %s = %s;" % (f, final_text.replace("(*q)", "Q_" + ty.key)))
        else:
            record_final = False
    else:
        body.append("  %s = %s;" % (f, final_text))
    if record_final:
        decls.append(final)
    words = "%s on %s, %s, %s" % (c.form if "x" in c.form else "x %s v" % c.form,
                                  ty.name.strip() + (" pointer" if pt else ""), dict(PLACES + [(CROSS_PLACE, CROSS_WORDS)])[place], USE_WORDS[c.use])
    if c.operand and o is not None:
        words += ", operand " + {"const": "a constant", "global": "a global", "local": "a local"}[c.operand]
    for t, name, val in decls:
        out.append("%s%s;%s/* = %s */" % ("%s " % t.name, name, " " * max(1, 28 - len(t.name) - len(name)),
                                          expect(val, t)))
    text = "/* %d: %s */\n" % (n, words) + "\n".join(out) + "\n"
    text += "%s t%d(%s)\n{\n%s\n}\n" % (ret, n, ", ".join(params) or "void", "\n".join(body))
    return text, ["  " + call] + after


# Results of a case take at most 8 bytes.
CASES_PER_SECTION = 24


def fixture(place_index, place, words, cross=False):
    cases = make_cases(place_index, place, cross)
    head = ['/* Generated by tests/sim/gen_assign_values.py: do not edit, run the script. */']
    head += ['/* The value of every assignment form used by a parent, the target %s. Each case',
            '   names its form, type, operand and use; r<n> holds the value as the parent saw it, f<n>',
            '   the target afterwards. Runs also with integer promotion. */']
    text = "\n".join(head) % words + "\n"
    types = INTS + POINTERS
    if place == "access":
        text += "#pragma udata access acc\n"
        text += "".join("near %s;\n" % t.decl("A_" + t.key) for t in types)
        text += "#pragma udata\n"
    text += "#pragma udata targets=0x300\n"
    if place == "banked":
        text += "".join("%s;\n" % t.decl("B_" + t.key) for t in types)
    text += "".join("%s;\n" % t.decl("O_" + t.key) for t in types)
    text += "".join("%s;\n" % t.decl("Q_" + t.key) for t in types)
    text += "".join("%s;\n" % t.decl("G_" + t.key) for t in POINTERS)
    text += "#pragma udata\n"
    for p in POINTERS:
        text += "%s %s[%d] = {%s};\n" % (p.pointee.name, arr(p), ARRAY_LEN,
                                         ", ".join(lit(v, p.pointee) for v in array_values(p)))
    text += "int table[16] = {%s};\n" % ", ".join(lit(INT.wrap(v), INT) for v in TABLE)
    if place == "member":
        text += "".join("struct m_%s { unsigned char pad; %s; };\n" % (t.key, t.decl("m")) for t in types)
    text += "".join("%s pass_%s(%s) { return v; }\n" % (t.name, t.key, t.decl("v")) for t in INTS)
    text += "".join("%s get_%s(%s *p) { return *p; }\n" % (p.pointee.name, p.pointee.key, p.pointee.name)
                    for p in POINTERS)
    calls = []
    for i, c in enumerate(cases):
        # A linker keeps a data section inside one bank: the results go to sections of at most
        # CASES_PER_SECTION cases, so a variable never straddles a bank boundary.
        if i % CASES_PER_SECTION == 0:
            text += "\n#pragma udata results%d\n" % (i // CASES_PER_SECTION)
        t, m = case_text(c)
        text += "\n" + t
        calls += m
    text += "\nvoid main(void)\n{\n%s\n}\n" % "\n".join(calls)
    return text, cases


def outputs():
    out = {"assign_values_%s.c" % place: fixture(i, place, words)[0] for i, (place, words) in enumerate(PLACES)}
    out["assign_values_%s_all.c" % CROSS_PLACE] = fixture(len(PLACES), CROSS_PLACE, CROSS_WORDS, True)[0]
    return out


def write_fixtures(texts, args, script):
    """Writes the fixtures named in texts, or with --check fails where a file differs."""
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    where = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
    bad = []
    for name, text in sorted(texts.items()):
        path = os.path.join(where, name)
        if check:
            try:
                with open(path) as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                bad.append(name)
        else:
            with open(path, "w") as f:
                f.write(text)
    if bad:
        print("differ from %s's output (run it): %s" % (script, ", ".join(bad)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(write_fixtures(outputs(), sys.argv[1:], "tests/sim/gen_assign_values.py"))
