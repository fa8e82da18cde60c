"""A small evaluator of straight-line C statements, for the fixture generators: it works out
the values a fixture expects by C's rules with a 16-bit int (integer promotion, the usual
arithmetic conversions, division truncated toward zero, a store converted to its target's type).

It takes what the generated row functions use: declarations of integer locals, assignments and
compound assignments (also as values), + - * / % & | ^ << >> ~ and unary minus, the relational
and equality operators, casts to integer types, postfix ++ and --, array elements and pointers to
variables or elements."""
import re

INT_BITS = 16
TYPE_NAMES = {"unsigned char": (8, False), "signed char": (8, True), "char": (8, True),
              "unsigned int": (16, False), "int": (16, True), "unsigned short long": (24, False),
              "short long": (24, True), "unsigned long": (32, False), "long": (32, True)}
TYPE_RE = "|".join(sorted(TYPE_NAMES, key=len, reverse=True))
TYPE_WORDS = {"unsigned", "signed", "char", "int", "short", "long"}
TOKEN = re.compile(r"\s*(0x[0-9A-Fa-f]+[uUlL]*|\d+[uUlL]*|[A-Za-z_]\w*|\+\+|--|<<=|>>=|<<|>>|[-+*/%&|^=!<>]=|[-+*/%&|^~()\[\]=;,<>])")
ASSIGN = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}
BINARY = [("|",), ("^",), ("&",), ("==", "!="), ("<", ">", "<=", ">="), ("<<", ">>"), ("+", "-"),
          ("*", "/", "%")]
COMPARE = {"==": lambda a, b: a == b, "!=": lambda a, b: a != b, "<": lambda a, b: a < b,
           ">": lambda a, b: a > b, "<=": lambda a, b: a <= b, ">=": lambda a, b: a >= b}


def wrap(v, ty):
    bits, signed = ty
    v &= (1 << bits) - 1
    return v - (1 << bits) if signed and v >> (bits - 1) else v


def promote(ty):
    return (INT_BITS, True) if ty[0] < INT_BITS else ty


def common(a, b):
    a, b = promote(a), promote(b)
    if a[1] == b[1]:
        return max(a, b)
    u, s = (a, b) if not a[1] else (b, a)
    return u if u[0] >= s[0] else s


def arith(op, x, tx, y, ty):
    """x op y as C computes it: (value, type)."""
    if op in ("<<", ">>"):
        t = promote(tx)
        return wrap(x << y if op == "<<" else x >> y, t), t
    t = common(tx, ty)
    x, y = wrap(x, t), wrap(y, t)
    if op in COMPARE:
        return int(COMPARE[op](x, y)), (INT_BITS, True)
    if op in ("/", "%"):
        q = abs(x) // abs(y) * (1 if (x < 0) == (y < 0) else -1)
        r = q if op == "/" else x - q * y
    else:
        r = {"+": x + y, "-": x - y, "*": x * y, "&": x & y, "|": x | y, "^": x ^ y}[op]
    return wrap(r, t), t


class Cell:
    """An object's place: a list and an index, and its type."""

    def __init__(self, store, index, ty):
        self.store, self.index, self.ty = store, index, ty

    def get(self):
        return wrap(self.store[self.index], self.ty)

    def set(self, v):
        self.store[self.index] = wrap(v, self.ty)
        return self.get()


class Machine:
    def __init__(self):
        self.names = {}   # name -> Cell, ("array", type, list) or ("pointer", Cell)

    def var(self, name, tyname, value=0):
        self.names[name] = Cell([wrap(value, TYPE_NAMES[tyname])], 0, TYPE_NAMES[tyname])

    def array(self, name, tyname, values):
        ty = TYPE_NAMES[tyname]
        self.names[name] = ("array", ty, [wrap(v, ty) for v in values])

    def pointer(self, name, target, index=None, tyname=None):
        """name points to the variable target, or to its element index; tyname reads it as
        another type of its size, as a cast pointer does."""
        t = self.names[target]
        cell = Cell(t.store, t.index, t.ty) if index is None else Cell(t[2], index, t[1])
        if tyname:
            cell.ty = TYPE_NAMES[tyname]
        self.names[name] = ("pointer", cell)

    def value(self, name):
        return self.names[name].get()

    def elements(self, name):
        ty = self.names[name][1]
        return [wrap(v, ty) for v in self.names[name][2]]

    def run(self, text):
        """Runs the statements of text, one or more per line; declarations declare locals."""
        for line in re.sub(r"/\*.*?\*/", "", text, flags=re.S).split("\n"):
            line = line.strip()
            m = re.match(r"(?:static\s+)?(%s)\s+(.*);$" % TYPE_RE, line)
            if m:
                for name in m.group(2).split(","):
                    self.var(name.strip(), m.group(1))
                continue
            self.toks = TOKEN.findall(line)
            while self.toks:
                self.expr()
                self.take(";")

    # ---- parsing and evaluating at once ----
    def peek(self):
        return self.toks[0] if self.toks else None

    def take(self, tok=None):
        t = self.toks.pop(0)
        if tok is not None and t != tok:
            raise ValueError("expected %s, got %s" % (tok, t))
        return t

    def rvalue(self, x):
        return (x.get(), x.ty) if isinstance(x, Cell) else x

    def expr(self):
        left = self.binary(0)
        if self.peek() in ASSIGN:
            op = self.take()
            v, t = self.rvalue(self.expr())
            if op != "=":
                v, t = arith(op[:-1], left.get(), left.ty, v, t)
            left.set(v)
            return left.get(), left.ty
        return left

    def binary(self, level):
        if level == len(BINARY):
            return self.unary()
        left = self.binary(level + 1)
        while self.peek() in BINARY[level]:
            op = self.take()
            x, tx = self.rvalue(left)
            y, ty = self.rvalue(self.binary(level + 1))
            left = arith(op, x, tx, y, ty)
        return left

    def unary(self):
        t = self.peek()
        if t == "*":
            self.take()
            return self.deref(self.unary())
        if t in ("-", "~"):
            self.take()
            v, ty = self.rvalue(self.unary())
            ty = promote(ty)
            return wrap(-v if t == "-" else ~v, ty), ty
        if t == "(" and self.toks[1] in TYPE_WORDS:
            self.take()
            words = []
            while self.peek() != ")":
                words.append(self.take())
            self.take(")")
            v, _ = self.rvalue(self.unary())
            ty = TYPE_NAMES[" ".join(words)]
            return wrap(v, ty), ty
        return self.postfix()

    def deref(self, x):
        if isinstance(x, tuple) and x[0] == "pointer":
            return x[1]
        raise ValueError("not a pointer")

    def postfix(self):
        x = self.primary()
        while self.peek() in ("[", "++", "--"):
            t = self.take()
            if t == "[":
                i, _ = self.rvalue(self.expr())
                self.take("]")
                x = Cell(x[2], i, x[1])
            else:
                old = x.get()
                x.set(old + (1 if t == "++" else -1))
                x = (old, x.ty)
        return x

    def primary(self):
        t = self.take()
        if t == "(":
            x = self.expr()
            self.take(")")
            return x
        m = re.match(r"(0x[0-9A-Fa-f]+|\d+)([uUlL]*)$", t)
        if m:
            # The first type that holds it: int, then (hexadecimal only) unsigned int, long, unsigned long.
            v, suffix, hexadecimal = int(m.group(1), 0), m.group(2).lower(), m.group(1).startswith("0x")
            for ty in ((16, True), (16, False), (32, True), (32, False)):
                if ("l" in suffix and ty[0] < 32 or "u" in suffix and ty[1]
                        or not hexadecimal and "u" not in suffix and not ty[1]):
                    continue
                if v < 1 << (ty[0] - ty[1]):
                    return v, ty
            raise ValueError("constant out of range: " + t)
        return self.names[t]
