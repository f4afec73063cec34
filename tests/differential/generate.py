# SPDX-License-Identifier: GPL-3.0-or-later
"""Random small compiled programs (".vrk" text) and random run options.

A program is a list of declarations and a program term.  Terms are tuples:
    ("abs", name, body)   ("com", left, right)   ("var", name)
    ("free", name)        ("ptr", declaration index, path to a subterm)
Pointers only name declarations that come earlier (the program term may
name any), so the pointer graph never has a cycle.  The text layout varies
within what the file format allows: markers, blanks, items on the tag's line
or the next one, blank lines where white space is skipped, CRLF line ends.
"""

import random

BOUND = ["x", "y", "z", "f", "n", "x_1", "x_2", "y_1", "f_3", "_u", "m_1_2"]
FREE = ["a", "b", "w", "y", "c_1", "_z", "x", "a_2"]
# Names a compiler would hardly write but the file format allows: digits
# (a pointer's name is digits too), printf directives, inner blanks, bytes
# above 127, a long name.
ODD = ["3", "12", "q%d", "r%s_1", "x y", "t\tu", "\xe9t\xe9", "_", "a_", "n" * 200]

# Well-known terms, written with the same tuples; they make redexes that
# terminate, loop, grow, or reach deep normal forms.
def _church(k, f="f", x="x"):
    body = ("var", x)
    for _ in range(k):
        body = ("com", ("var", f), body)
    return ("abs", f, ("abs", x, body))

LIBRARY = {
    "I": ("abs", "x", ("var", "x")),
    "K": ("abs", "x", ("abs", "y", ("var", "x"))),
    "KI": ("abs", "x_1", ("abs", "y", ("var", "y"))),
    "S": ("abs", "x", ("abs", "y", ("abs", "z",
          ("com", ("com", ("var", "x"), ("var", "z")), ("com", ("var", "y"), ("var", "z")))))),
    "D": ("abs", "x", ("com", ("var", "x"), ("var", "x"))),
    "T3": ("abs", "x", ("com", ("com", ("var", "x"), ("var", "x")), ("var", "x"))),
    "ZERO": _church(0),
    "ONE": _church(1),
    "TWO": _church(2),
    "THREE": _church(3, "f_1", "x_1"),
    "SUCC": ("abs", "n", ("abs", "f", ("abs", "x",
             ("com", ("var", "f"), ("com", ("com", ("var", "n"), ("var", "f")), ("var", "x")))))),
    "Y": ("abs", "f", ("com",
          ("abs", "x", ("com", ("var", "f"), ("com", ("var", "x"), ("var", "x")))),
          ("abs", "x", ("com", ("var", "f"), ("com", ("var", "x"), ("var", "x")))))),
    "SH": ("abs", "x", ("abs", "x", ("com", ("var", "x"), ("var", "x_1")))),
    "PLUS": ("abs", "m", ("abs", "n", ("abs", "f", ("abs", "x",
             ("com", ("com", ("var", "m"), ("var", "f")),
              ("com", ("com", ("var", "n"), ("var", "f")), ("var", "x"))))))),
    "MULT": ("abs", "m", ("abs", "n", ("abs", "f",
             ("com", ("var", "m"), ("com", ("var", "n"), ("var", "f")))))),
    "PAIR": ("abs", "a_1", ("abs", "b_1", ("abs", "s",
             ("com", ("com", ("var", "s"), ("var", "a_1")), ("var", "b_1"))))),
    "W": ("com", ("abs", "x", ("var", "x")), ("abs", "y", ("var", "y"))),
    "FA": ("com", ("free", "g"), ("abs", "x", ("var", "x"))),
    "V": ("var", "x"),
    "FV": ("free", "a"),
    # Suffixed names, as a compiler writes them after renaming.
    "KS": ("abs", "a_1", ("abs", "b_1", ("var", "a_1"))),
}


def inner_binders(term):
    """The abstractions below a term's outermost one."""
    found = []
    stack = [term[2]] if term[0] == "abs" else []
    while stack:
        t = stack.pop()
        if t[0] == "abs":
            found.append(t)
            stack.append(t[2])
        elif t[0] == "com":
            stack.extend([t[1], t[2]])
    return found


def subterm_paths(term, prefix=()):
    yield prefix
    if term[0] == "abs":
        yield from subterm_paths(term[2], prefix + ("b",))
    elif term[0] == "com":
        yield from subterm_paths(term[1], prefix + ("l",))
        yield from subterm_paths(term[2], prefix + ("r",))


class ProgramMaker:
    def __init__(self, rng):
        self.rng = rng

    def term(self, depth, scope, decls):
        rng = self.rng
        roll = rng.random()
        if depth <= 0 or roll < 0.25:
            return self.leaf(scope, decls)
        if roll < 0.55:
            name = rng.choice(scope) if scope and rng.random() < 0.25 else self.bound_name()
            return ("abs", name, self.term(depth - 1, scope + [name], decls))
        left = self.function_part(depth - 1, scope, decls)
        return ("com", left, self.term(depth - 1, scope, decls))

    def function_part(self, depth, scope, decls):
        rng = self.rng
        roll = rng.random()
        if roll < 0.3 and decls:
            return self.pointer(decls)
        if roll < 0.55:
            name = self.bound_name()
            return ("abs", name, self.term(depth - 1, scope + [name], decls))
        return self.term(depth, scope, decls)

    def pointer(self, decls):
        rng = self.rng
        index = rng.randrange(len(decls))
        path = ()
        if rng.random() < 0.15:
            path = rng.choice(list(subterm_paths(decls[index][1])))
        return ("ptr", index, path)

    def leaf(self, scope, decls):
        rng = self.rng
        roll = rng.random()
        if scope and roll < 0.55:
            # Inner binders are likelier, as in real programs.
            return ("var", scope[-1] if rng.random() < 0.5 else rng.choice(scope))
        if decls and roll < 0.75:
            return self.pointer(decls)
        if roll < 0.8:
            return ("var", self.bound_name())
        return ("free", rng.choice(FREE) if rng.random() < 0.9 else rng.choice(ODD))

    def bound_name(self):
        return self.rng.choice(BOUND) if self.rng.random() < 0.95 else self.rng.choice(ODD)

    def application(self, depth, decls):
        """An application tree over declarations, free variables and small terms."""
        rng = self.rng
        if depth <= 0 or rng.random() < 0.2:
            roll = rng.random()
            if decls and roll < 0.6:
                return self.pointer(decls)
            if roll < 0.8:
                return ("free", rng.choice(FREE))
            return self.term(2, [], decls)
        return ("com", self.application(depth - 1, decls), self.application(depth - 2, decls))

    def library_program(self):
        rng = self.rng
        decls = []
        for name in rng.sample(sorted(LIBRARY), rng.randint(1, 7)):
            decls.append((name, LIBRARY[name]))
        for k in range(rng.randint(0, 3)):
            decls.append(("e%d" % k, self.application(rng.randint(1, 3), decls)))
        return decls, self.application(rng.randint(2, 5), decls)

    def open_program(self):
        """Open declarations over x and y, used both evaluated and under
        binders of the same names, so that a substitution meets pointers whose
        values are already known."""
        rng = self.rng
        decls = [(name, LIBRARY[name]) for name in rng.sample(sorted(LIBRARY), rng.randint(0, 3))]
        opened = []
        for k in range(rng.randint(1, 3)):
            roll = rng.random()
            if roll < 0.3:
                # Its value has lost a variable that its term still shows.
                term = ("com", ("abs", "y", ("free", "w")), ("var", "x"))
            elif roll < 0.6 and opened:
                # Open only through the declaration it names.
                inner = ("ptr", rng.choice(opened), ())
                term = rng.choice([("com", inner, ("var", rng.choice(["x", "y"]))),
                                   ("com", inner, ("free", "a")), ("abs", "z", inner)])
            else:
                term = self.term(rng.randint(1, 3), ["x", "y"][:rng.randint(1, 2)], decls)
            opened.append(len(decls))
            decls.append(("o%d" % k, term))

        def use():
            return ("ptr", rng.choice(opened), ())

        def binder():
            name = rng.choice(["x", "y", "x", "z"])
            body = use() if rng.random() < 0.5 else ("com", use(), self.leaf([name], decls))
            return ("abs", name, body)

        def tree(depth):
            if depth <= 0 or rng.random() < 0.25:
                return rng.choice([use, binder, lambda: ("free", rng.choice(FREE))])()
            return ("com", tree(depth - 1), tree(depth - 2))

        return decls, ("com", ("com", use(), tree(rng.randint(1, 3))), tree(rng.randint(0, 3)))

    def capture_program(self):
        """Open terms passed under binders of the names they leave free, so
        that substitution must rename; results near declarations that bind
        alike only in name; binders whose suffix hides a clash with a free name."""
        rng = self.rng
        names = sorted(LIBRARY)
        decls = [(name, LIBRARY[name]) for name in rng.sample(names, rng.randint(2, 6))]
        for name in ("TWO", "K", "SUCC", "PLUS", "MULT", "PAIR", "ZERO", "KS"):
            if rng.random() < 0.5 and all(d[0] != name for d in decls):
                decls.append((name, LIBRARY[name]))
        index = {name: i for i, (name, _) in enumerate(decls)}

        def ptr(name):
            return ("ptr", index[name], ()) if name in index else ("ptr", rng.randrange(len(decls)), ())

        def open_leaf(scope):
            roll = rng.random()
            if scope and roll < 0.6:
                return ("var", rng.choice(scope))
            if roll < 0.8:
                return ("free", rng.choice(["a", "b", "x", "y", "f", "n"]))
            return ptr(rng.choice(names))

        def application(scope, depth):
            if depth <= 0 or rng.random() < 0.3:
                return open_leaf(scope)
            return ("com", application(scope, depth - 1), application(scope, depth - 2))

        def shape():
            roll = rng.random()
            binder = rng.choice(["x", "y", "f", "n", "a", "b", "a_1", "x_1", "s"])
            if roll < 0.25:  # a shared numeral or combinator applied to itself or another
                return ("com", ptr(rng.choice(["TWO", "THREE", "K", "S"])), ptr(rng.choice(["TWO", "K", "ONE"])))
            if roll < 0.6:  # a library function applied, under a binder, to a variable named
                # like one of the function's own inner binders
                function = rng.choice(["PLUS", "MULT", "K", "PAIR", "SUCC", "S", "KS"])
                inner = [t[1] for t in inner_binders(LIBRARY[function])]
                binder = rng.choice(inner) if inner and rng.random() < 0.8 else binder
                body = ("com", ptr(function), ("var", binder))
                if rng.random() < 0.7:
                    body = ("com", body, application([binder], 2))
                return ("abs", binder, body)
            if roll < 0.8:  # two binders handed over in swapped order
                other = rng.choice(["b", "y", "b_1", "z"])
                inner = ("com", ("com", ptr(rng.choice(["PAIR", "K", "PLUS"])), ("var", other)), ("var", binder))
                return ("abs", binder, ("abs", other, inner))
            # a suffixed binder over a free name that shows the same
            base = rng.choice(["a", "b", "x", "y"])
            body = ("com", ("free", base), ("var", base + "_1"))
            if rng.random() < 0.5:
                body = ("abs", base + "_2", ("com", body, ("var", base + "_2")))
            return ("abs", base + "_1", body)

        body = shape()
        if rng.random() < 0.4:
            body = ("com", body, application([], 2))
        return decls, body

    def program(self):
        rng = self.rng
        roll = rng.random()
        if roll < 0.35:
            return self.capture_program()
        if roll < 0.5:
            return self.open_program()
        if roll < 0.7:
            return self.library_program()
        decls = []
        names = []
        for _ in range(rng.choice([0, 0, 1, 2, 3, 4, 5, 6])):
            if rng.random() < 0.5:
                name = rng.choice(list(LIBRARY))
                term = LIBRARY[name]
            else:
                name = "d%d" % len(decls)
                # Some declarations are open terms: their variables are bound
                # only where a pointer to them ends up, so substitution has to
                # look through the pointer and its remembered value.
                scope = rng.sample(BOUND[:5], rng.randint(1, 2)) if rng.random() < 0.25 else []
                term = self.term(rng.randint(0, 5), scope, decls)
            if names and rng.random() < 0.1:
                name = rng.choice(names)          # repeated declaration names
            elif rng.random() < 0.05:
                name = rng.choice(["p%d", "%s", "n\xe9", "D_1"])
            names.append(name)
            decls.append((name, term))
        body = self.term(rng.randint(1, 7), [], decls)
        if rng.random() < 0.35:
            # A redex on top makes sure something happens.
            body = ("com", self.function_part(2, [], decls), body)
        return decls, body


class Writer:
    """Numbers the nodes and writes the records with a random layout."""

    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.crlf = rng.random() < 0.1
        self.marker = rng.choice("##*!%")
        self.loose = rng.random() < 0.4        # blank lines and odd spacing

    def number_nodes(self, decls, body):
        terms = [t for _, t in decls] + [body]
        count = sum(sum(1 for _ in subterm_paths(t)) for t in terms)
        numbers = list(range(1, count + 1))
        if self.rng.random() < 0.15:
            numbers = sorted(self.rng.sample(range(1, 3 * count + 1), count))
        if self.rng.random() < 0.4:
            self.rng.shuffle(numbers)
        count = max(numbers)
        self.numbers = iter(numbers)
        self.address_count = count + (self.rng.randint(1, 3) if self.rng.random() < 0.2 else 0)
        self.roots = []          # per declaration: {path: number}

    def emit(self, text):
        self.lines.append(text)

    def blank(self):
        if self.loose and self.rng.random() < 0.2:
            self.emit(self.rng.choice(["", "  ", "\t"]))

    def head(self, number, tag):
        gap = self.rng.choice([" ", " ", "", "  "]) if self.loose else " "
        indent = self.rng.choice(["", " ", "  "]) if self.loose else ""
        return "%s%d%s%s%s" % (indent, number, gap, self.marker, tag)

    def item_line(self, head, item):
        if self.rng.random() < 0.25:
            self.emit(head)
            self.emit((self.rng.choice(["", " "]) if self.loose else "") + item)
        else:
            self.emit(head + self.rng.choice([" ", " ", "   "]) + item)

    def record(self, term, path, table, decl_tables):
        number = next(self.numbers)
        table[path] = number
        kind = term[0]
        self.blank()
        if kind == "abs":
            self.item_line(self.head(number, "@ABS"), term[1])
            self.emit(self.rng.choice([".", ".", "body"]))
            self.record(term[2], path + ("b",), table, decl_tables)
            self.blank()
            self.emit(")")
        elif kind == "com":
            self.item_line(self.head(number, "@COM"), self.rng.choice(["(", "(", "app"]))
            self.record(term[1], path + ("l",), table, decl_tables)
            self.record(term[2], path + ("r",), table, decl_tables)
            self.blank()
            self.emit(")")
        elif kind == "var":
            self.item_line(self.head(number, "@VAR"), term[1])
        elif kind == "free":
            tag = self.rng.choice(["@ANY", "@FRE"])
            self.item_line(self.head(number, tag), term[1])
        else:
            target = decl_tables[term[1]][term[2]]
            self.item_line(self.head(number, "@PTR"), str(target))
        return kind

    def write(self, decls, body):
        rng = self.rng
        self.number_nodes(decls, body)
        tail = rng.choice(["", "", " compiled", " 0 1 2"])
        self.emit("@ADR %d%s" % (self.address_count, tail))
        self.emit("%s %d%s" % (rng.choice(["@DCL", "@DCL", "@DEC", "XY"]), len(decls), tail))
        tables = []
        last = None
        for name, term in decls:
            if last in ("var", "free", "ptr") and self.loose and rng.random() < 0.3:
                self.emit("")
            self.emit("@DEC %s" % name)
            table = {}
            last = self.record(term, (), table, tables)
            tables.append(table)
        if self.loose and rng.random() < 0.3:
            self.emit("")
        self.emit("@PRG")
        self.record(body, (), {}, tables)
        end = "\r\n" if self.crlf else "\n"
        text = end.join(self.lines)
        if rng.random() < 0.9:
            text += end
        if rng.random() < 0.05:
            text += "trailing text that is never read" + end
        return text


def make_program(rng):
    decls, body = ProgramMaker(rng).program()
    text = Writer(rng).write(decls, body)
    if rng.random() < 0.06:
        text = spoil(rng, text)
    return text


def spoil(rng, text):
    """One change that makes the loader refuse the file with a fixed message."""
    choices = [
        lambda t: rng.choice([" ", "\n", "x"]) + t,
        lambda t: t.replace("@ADR", rng.choice(["@ADX", "@adr", "ADR"]), 1),
        lambda t: t.replace("\n@DEC ", "\n@DEK ", 1),
        lambda t: t.replace("@PRG", "@PGR", 1),
        lambda t: t.replace(rng.choice(["@VAR", "@ABS", "@COM", "@PTR"]),
                            rng.choice(["@XYZ", "@var", "@AB"]), 1),
        lambda t: t.replace(")\n@DEC", ")\n\n@DEC", 1).replace(")\r\n@DEC", ")\r\n\r\n@DEC", 1),
    ]
    return rng.choice(choices)(text)


def loaded_node_count(text):
    """Number of records in a generated file (each record holds one '@' tag)."""
    return sum(text.count(tag) for tag in ("@ABS", "@COM", "@VAR", "@ANY", "@FRE", "@PTR"))


def make_options(rng, nodes):
    """Random run settings, given partly as options and partly as stored
    settings.  Returns (options, stored, settings): the command-line options,
    the stored interpreter settings {key: value} and the model's settings."""
    options = []
    stored = {}
    settings = {}

    def choose(key, value, option_words):
        # Limits below 0 can only come from the store; the rest either way.
        if option_words is None or rng.random() < 0.25:
            stored[key] = value
        else:
            options.extend(option_words)

    if rng.random() < 0.5:
        settings["normal"] = False
        choose("NormalOrder", 0, ["--applicative"])
    elif rng.random() < 0.5:
        choose("NormalOrder", rng.choice([1, 7]), ["--normal"])
    if rng.random() < 0.2:
        settings["debug"] = True
        choose("DebugPrint", rng.choice([1, -1]), ["--debug"])
    mode = rng.choice([None, "none", "low", "deep", "deep"])
    if mode:
        settings["mode"] = mode
        if rng.random() < 0.25:
            low, deep = {"none": (0, 0), "low": (1, 0), "deep": (rng.choice([0, 1]), 1)}[mode]
            stored.update(RetranslationNone=rng.choice([0, 1]), RetranslationLow=low,
                          RetranslationDeep=deep)
        else:
            options += ["--retranslation", mode]
    if rng.random() < 0.3:
        settings["show_renaming"] = True
        choose("ShowRenaming", 1, ["--show-renaming"])
    roll = rng.random()
    if roll < 0.45:
        steps = rng.choice([0, 1, 2, 3]) if rng.random() < 0.2 else rng.randint(1, 120)
    elif roll < 0.52:
        steps = rng.choice([-1, -5])
    elif roll < 0.8:
        steps = rng.randint(100, 3000)
    else:
        steps = None
    if steps is not None:
        settings["max_steps"] = steps
        choose("MaxSteps", steps, None if steps < 0 else ["--max-steps", str(steps)])
    roll = rng.random()
    if roll < 0.25:
        objects = max(0, nodes + rng.randint(-2, 40))
    elif roll < 0.32:
        objects = rng.choice([0, -1])
    elif roll < 0.6:
        objects = rng.randint(nodes, 2000)
    else:
        objects = None
    if objects is not None:
        settings["max_objects"] = objects
        choose("MaxObjects", objects, None if objects < 0 else ["--max-objects", str(objects)])
    if rng.random() < 0.1:
        settings["output_file"] = False
        choose("OutputFile", 0, ["--no-output-file"])
    return options, stored, settings
