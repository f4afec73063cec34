# SPDX-License-Identifier: GPL-3.0-or-later
"""Random compiled programs (".vrk" text) for run_leftmost.py.

A program is a list of declarations and a program term; terms are tuples
    ("abs", name, body)  ("com", left, right)  ("var", name)  ("free", name)
    ("ptr", declaration index, path)
where a pointer names a declaration's root (path "") or a node inside it
(a path of "b", "l", "r").  Declarations only point at earlier ones and the
program at any, so no pointer leads back to itself.  Names mix what the
compiler writes (suffixes after "_"), the fresh names renaming makes (x1,
y2, v1), names that show as nothing ("_", "_q") and free names equal to
bound ones, so that renaming and the display rule are both put to work.
"""

BOUND = ["x", "y", "z", "f", "x_1", "x_2", "y_1", "f_2", "x1", "y1", "v1", "_", "_q", "a_b_c", "z2", "x11"]
FREE = ["a", "b", "y", "x", "x1", "y1", "v", "v1", "c_1", "_", "z_2", "x2", "y_7"]


def church(k, f="f", x="x"):
    body = ("var", x)
    for _ in range(k):
        body = ("com", ("var", f), body)
    return ("abs", f, ("abs", x, body))


def _v(n):
    return ("var", n)


def _app(*parts):
    t = parts[0]
    for p in parts[1:]:
        t = ("com", t, p)
    return t


KNOWN = [
    ("abs", "x", _v("x")),
    ("abs", "x", ("abs", "y", _v("x"))),
    ("abs", "x_1", ("abs", "y_1", _v("y_1"))),
    ("abs", "x", ("abs", "y", ("abs", "z", _app(_v("x"), _v("z"), _app(_v("y"), _v("z")))))),
    ("abs", "x", _app(_v("x"), _v("x"))),
    church(0),
    church(1),
    church(2),
    church(3, "f_1", "x_1"),
    ("abs", "n", ("abs", "f", ("abs", "x", _app(_v("f"), _app(_v("n"), _v("f"), _v("x")))))),
    ("abs", "m", ("abs", "n", ("abs", "f", _app(_v("m"), _app(_v("n"), _v("f")))))),
    ("abs", "a", ("abs", "b", ("abs", "s", _app(_v("s"), _v("a"), _v("b"))))),
    ("abs", "x", ("abs", "x", _app(_v("x"), _v("x_1")))),
    ("abs", "y", ("abs", "x1", _app(_v("y"), _v("x1"), _v("x")))),
]


def paths(term, prefix=""):
    yield prefix
    if term[0] == "abs":
        yield from paths(term[2], prefix + "b")
    elif term[0] == "com":
        yield from paths(term[1], prefix + "l")
        yield from paths(term[2], prefix + "r")


class Generator:
    def __init__(self, rng):
        self.rng = rng

    def term(self, depth, scope, declarations):
        r = self.rng
        if depth <= 0 or r.random() < 0.15:
            return self.leaf(scope, declarations)
        roll = r.random()
        if roll < 0.3:
            return self.abstraction(depth, scope, declarations)
        if roll < 0.55:
            # A redex: an abstraction applied.
            function = self.abstraction(depth, scope, declarations) if r.random() < 0.6 else r.choice(KNOWN)
            return ("com", function, self.term(depth - 1, scope, declarations))
        if roll < 0.85:
            return ("com", self.term(depth - 1, scope, declarations), self.term(depth - 1, scope, declarations))
        return r.choice(KNOWN)

    def abstraction(self, depth, scope, declarations):
        r = self.rng
        # Binders often reuse a name in scope (shadowing) or a free name.
        pool = BOUND + scope[-2:] + FREE[:4] if scope else BOUND + FREE[:4]
        name = r.choice(pool)
        return ("abs", name, self.term(depth - 1, scope + [name], declarations))

    def leaf(self, scope, declarations):
        r = self.rng
        roll = r.random()
        if scope and roll < 0.6:
            return ("var", r.choice(scope))
        if roll < 0.7:
            return ("var", r.choice(BOUND))
        if declarations and roll < 0.85:
            index = r.randrange(len(declarations))
            path = "" if r.random() < 0.75 else r.choice(list(paths(declarations[index])))
            return ("ptr", index, path)
        return ("free", r.choice(FREE))

    def program(self):
        r = self.rng
        declarations = []
        for _ in range(r.randrange(0, 4)):
            declarations.append(self.term(r.randrange(1, 5), [], declarations))
        # A head applied to a few pieces: functions that copy, drop and
        # apply their arguments, so that runs take many steps.
        body = self.piece(declarations)
        for _ in range(r.randrange(1, 5)):
            body = ("com", body, self.piece(declarations))
        return declarations, body

    def piece(self, declarations):
        r = self.rng
        if r.random() < 0.35:
            return r.choice(KNOWN)
        if r.random() < 0.4:
            return self.abstraction(r.randrange(3, 8), [], declarations)
        return self.term(r.randrange(2, 8), [], declarations)


def write_vrk(declarations, program):
    """The compiled program file, laid out as the compiler lays it out."""
    numbers = []  # per declaration: {path: number}
    lines = []
    counter = [0]

    def emit(term, path, table, indent):
        # Pre-order without recursion; `table` receives each node's number by its path.
        stack = [("node", term, path, indent)]
        while stack:
            item = stack.pop()
            if item[0] == "close":
                lines.append(" " * item[2] + ") %d" % item[1])
                continue
            _, t, p, ind = item
            counter[0] += 1
            n = counter[0]
            if table is not None:
                table[p] = n
            pad = " " * ind
            if t[0] == "abs":
                lines.append("%s%d:@ABS %s" % (pad, n, t[1]))
                lines.append(pad + " .")
                stack.append(("close", n, ind))
                stack.append(("node", t[2], p + "b", ind + 1))
            elif t[0] == "com":
                lines.append("%s%d:@COM apply" % (pad, n))
                stack.append(("close", n, ind))
                stack.append(("node", t[2], p + "r", ind + 1))
                stack.append(("node", t[1], p + "l", ind + 1))
            elif t[0] == "var":
                lines.append("%s%d:@VAR %s" % (pad, n, t[1]))
            elif t[0] == "free":
                lines.append("%s%d:@FRE %s" % (pad, n, t[1]))
            else:
                lines.append("%s%d:@PTR %d" % (pad, n, numbers[t[1]][t[2]]))

    for i, d in enumerate(declarations):
        table = {}
        numbers.append(table)
        lines.append("@DEC _d%d" % i)
        emit(d, "", table, 0)
    lines.append("@PRG")
    emit(program, "", None, 0)
    header = ["@ADR %d nodes" % counter[0], "@DCL %d declarations" % len(declarations)]
    return "\n".join(header + lines) + "\n"
