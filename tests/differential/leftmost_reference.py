# SPDX-License-Identifier: GPL-3.0-or-later
"""A leftmost-outermost normaliser written from the textbook, to hold
`qel --leftmost` to.

Terms are named and immutable: Lam(name, body), App(function, argument),
Var(name) for a variable occurrence, Free(name) for a free-variable node of a
compiled program (no abstraction ever binds one).  Every node knows the names
of the Variables it leaves free, the names of the Free nodes inside it, its
size and whether it holds a redex, so that substitution only rebuilds the
paths that lead to the variable it replaces.

A compiled program (".vrk") is read and every pointer replaced by the term
it points at, as its text would stand there.  The normaliser then contracts
the leftmost-outermost redex, one beta step at a time.  Substitution is
capture-free: an abstraction over n inside the body, where n is free in the
argument and the replaced variable is free in its own body, is first renamed
to the first of b1, b2, ... (b the part of n before its first "_", "v" when
that is empty) that is neither free in the argument nor in the body as a
Variable, nor the name of a Free node in them; the renaming is itself such a
substitution.

Printing follows the display rule: without the renaming suffixes a name
shows up to its first "_"; an abstraction shows its whole name when its
body holds a Variable of another whole name, free in the body, or any Free
node, that shows the same; an occurrence shows whole when the innermost
binder of its whole name shows whole.
"""

import sys
import threading

LAM, APP, VAR, FREE = 0, 1, 2, 3
EMPTY = frozenset()


class Term:
    __slots__ = ("kind", "name", "left", "right", "fv", "frees", "size", "redex")

    def __init__(self, kind, name, left, right, fv, frees, size, redex):
        self.kind = kind
        self.name = name
        self.left = left
        self.right = right
        self.fv = fv
        self.frees = frees
        self.size = size
        self.redex = redex


def union(a, b):
    if not b or a is b:
        return a
    if not a:
        return b
    return a | b


def Lam(name, body):
    fv = body.fv - {name} if name in body.fv else body.fv
    return Term(LAM, name, body, None, fv, body.frees, body.size + 1, body.redex)


def App(function, argument):
    redex = function.kind == LAM or function.redex or argument.redex
    return Term(APP, None, function, argument, union(function.fv, argument.fv),
                union(function.frees, argument.frees), function.size + argument.size + 1, redex)


def Var(name):
    return Term(VAR, name, None, None, frozenset((name,)), EMPTY, 1, False)


def Free(name):
    return Term(FREE, name, None, None, EMPTY, frozenset((name,)), 1, False)


# ---------------------------------------------------------------------------
# Substitution


def base_of(name):
    base = name.split("_", 1)[0]
    return base if base else "v"


def fresh_name(name, argument, body):
    avoid = argument.fv | body.fv | argument.frees | body.frees
    base = base_of(name)
    i = 1
    while base + str(i) in avoid:
        i += 1
    return base + str(i)


def substitute(term, x, argument):
    """term with every free Variable x replaced by argument, capture-free."""
    memo = {}

    def go(t):
        if x not in t.fv:
            return t
        key = id(t)
        done = memo.get(key)
        if done is not None:
            return done
        if t.kind == VAR:
            result = argument
        elif t.kind == APP:
            result = App(go(t.left), go(t.right))
        else:
            body = t.left
            name = t.name
            if name in argument.fv:
                renamed = fresh_name(name, argument, body)
                body = substitute(body, name, Var(renamed))
                name = renamed
                result = Lam(name, substitute(body, x, argument))
            else:
                result = Lam(name, go(body))
        memo[key] = result
        return result

    return go(term)


# ---------------------------------------------------------------------------
# Leftmost-outermost reduction


class Budget:
    """Counts beta steps; `limit` None for no limit.  `cap` bounds the size
    of the terms the run may build (TooLarge past it)."""

    def __init__(self, limit=None, cap=None):
        self.limit = limit
        self.cap = cap
        self.steps = 0

    def exhausted(self):
        return self.limit is not None and self.steps >= self.limit


class TooLarge(Exception):
    pass


def normalise(term, budget):
    """The term after leftmost-outermost steps until its normal form or the
    budget's limit; budget.steps counts them."""
    args = []
    t = term
    while True:
        if t.kind == APP:
            args.append(t.right)
            t = t.left
            continue
        if t.kind == LAM and args:
            if budget.exhausted():
                break
            budget.steps += 1
            t = substitute(t.left, t.name, args.pop())
            if budget.cap is not None and t.size > budget.cap:
                raise TooLarge()
            continue
        if t.kind == LAM:
            return Lam(t.name, normalise(t.left, budget))
        break
    # A head variable (or the limit): the arguments in turn, the first first.
    head_is_variable = t.kind != LAM
    while args:
        a = args.pop()
        t = App(t, normalise(a, budget) if head_is_variable else a)
    return t


def leftmost_redex(term):
    """The path (a string of "l", "r", "b") to the leftmost-outermost redex, or None."""
    if not term.redex:
        return None
    path = []
    t = term
    while True:
        if t.kind == APP:
            if t.left.kind == LAM:
                return "".join(path)
            if t.left.redex:
                path.append("l")
                t = t.left
            else:
                path.append("r")
                t = t.right
        else:
            path.append("b")
            t = t.left


def at(term, path):
    for step in path:
        term = term.right if step == "r" else term.left
    return term


def replace_at(term, path, new):
    if not path:
        return new
    step, rest = path[0], path[1:]
    if step == "b":
        return Lam(term.name, replace_at(term.left, rest, new))
    if step == "l":
        return App(replace_at(term.left, rest, new), term.right)
    return App(term.left, replace_at(term.right, rest, new))


def contract(redex):
    return substitute(redex.left.left, redex.left.name, redex.right)


def steps_of(term, count):
    """(term, path of its leftmost-outermost redex) before each of up to
    `count` steps, rewriting the whole term each time: the plain form of
    `normalise`, for traces."""
    for _ in range(count):
        path = leftmost_redex(term)
        if path is None:
            return
        yield term, path
        term = replace_at(term, path, contract(at(term, path)))


# ---------------------------------------------------------------------------
# Printing


def shown(name):
    return name.split("_", 1)[0]


def shows_whole(lam):
    own = lam.name
    cut = shown(own)
    body = lam.left
    return any(n != own and shown(n) == cut for n in body.fv) or any(shown(n) == cut for n in body.frees)


def render(term, show_renaming, mark=None):
    """The printed text; `mark` a path whose subterm is put in square
    brackets.  Without recursion."""
    out = []
    # (term, binders: tuple of (name, whole) innermost last, path or None)
    stack = [("t", term, (), "" if mark is not None else None)]
    while stack:
        item = stack.pop()
        if item[0] == "s":
            out.append(item[1])
            continue
        _, t, binders, path = item
        marked = path is not None and path == mark
        if marked:
            out.append("[")
            stack.append(("s", "]"))
        here = path if (path is not None and mark.startswith(path)) else None
        if t.kind == LAM:
            whole = show_renaming or shows_whole(t)
            out.append("(~" + (t.name if whole else shown(t.name)) + ".")
            stack.append(("s", ")"))
            stack.append(("t", t.left, binders + ((t.name, whole),), None if here is None else here + "b"))
        elif t.kind == APP:
            out.append("(")
            stack.append(("s", ")"))
            stack.append(("t", t.right, binders, None if here is None else here + "r"))
            stack.append(("s", " "))
            stack.append(("t", t.left, binders, None if here is None else here + "l"))
        elif t.kind == VAR:
            whole = show_renaming
            for name, w in reversed(binders):
                if name == t.name:
                    whole = whole or w
                    break
            out.append(t.name if whole else shown(t.name))
        else:
            out.append(t.name if show_renaming else shown(t.name))
    return "".join(out)


# ---------------------------------------------------------------------------
# Printed terms read back, and comparison up to bound names


class ParseError(Exception):
    pass


def parse_printed(text):
    """A printed term as a named term; names are read by their text, an
    empty text being a name too."""
    pos = 0
    n = len(text)
    ends = " ()"

    def name():
        nonlocal pos
        start = pos
        while pos < n and text[pos] not in ends:
            pos += 1
        return text[start:pos]

    def expect(c):
        nonlocal pos
        if pos >= n or text[pos] != c:
            raise ParseError("expected %r at %d" % (c, pos))
        pos += 1

    # Without recursion: a stack of open parentheses.
    stack = []  # ["lam", name] | ["app", None] | ["app", left part]
    while True:
        if pos < n and text[pos] == "(":
            pos += 1
            if pos < n and text[pos] == "~":
                pos += 1
                start = pos
                while pos < n and text[pos] != ".":
                    pos += 1
                binder = text[start:pos]
                expect(".")
                stack.append(["lam", binder])
            else:
                stack.append(["app", None])
            continue
        value = Var(name())
        while True:
            if not stack:
                if pos != n:
                    raise ParseError("text after the term at %d" % pos)
                return value
            top = stack[-1]
            if top[0] == "lam":
                expect(")")
                stack.pop()
                value = Lam(top[1], value)
                continue
            if top[1] is None:
                expect(" ")
                top[1] = value
                break
            expect(")")
            stack.pop()
            value = App(top[1], value)


def de_bruijn(term, free_name=lambda t: t.name):
    """A nameless form: bound occurrences by distance, free ones by
    `free_name` (Var and Free nodes alike), as nested tuples."""
    out = []
    stack = [(term, ())]
    while stack:
        item = stack.pop()
        if isinstance(item, str):
            out.append(item)
            continue
        t, binders = item
        if t.kind == LAM:
            out.append("L")
            stack.append((t.left, binders + (t.name,)))
        elif t.kind == APP:
            out.append("A")
            stack.append((t.right, binders))
            stack.append((t.left, binders))
        elif t.kind == VAR and t.name in binders:
            out.append("#%d" % (len(binders) - 1 - max(i for i, b in enumerate(binders) if b == t.name)))
        else:
            out.append("$" + free_name(t))
    return " ".join(out)


def alpha_equal_printed(printed, term, show_renaming):
    """Whether the printed text, read with ordinary scoping, is `term` up to
    the names of bound variables (free names as they show)."""
    parsed = parse_printed(printed)
    if show_renaming:
        return de_bruijn(parsed) == de_bruijn(term)
    return de_bruijn(parsed) == de_bruijn(term, lambda t: shown(t.name))


# ---------------------------------------------------------------------------
# Compiled programs


class FormatError(Exception):
    pass


class VrkReader:
    """Reads the compiled program file's records into {number: record};
    a record is (kind, name or target, children)."""

    def __init__(self, data):
        self.data = data.replace("\r\n", "\n")
        self.pos = 0
        self.records = {}

    def skip_white(self):
        d = self.data
        while self.pos < len(d) and d[self.pos] in " \t\n\r":
            self.pos += 1

    def item(self):
        self.skip_white()
        end = self.data.find("\n", self.pos)
        end = len(self.data) if end < 0 else end
        text = self.data[self.pos:end]
        self.pos = end + 1
        return text

    def word(self):
        self.skip_white()
        start = self.pos
        while self.pos < len(self.data) and self.data[self.pos] not in " \t\n\r":
            self.pos += 1
        return self.data[start:self.pos]

    def number(self):
        w = self.word()
        digits = ""
        for c in w:
            if c.isdigit() or (not digits and c in "+-"):
                digits += c
            else:
                break
        # The marker may follow the digits directly ("12:@VAR").
        self.pos -= len(w) - len(digits)
        return int(digits)

    def record(self):
        """One record with its children; returns its number.  Without
        recursion: the stack holds [number, kind, name, children expected,
        children read]."""
        stack = []
        while True:
            number = self.number()
            self.skip_white()
            self.pos += 1  # the marker
            tag = self.data[self.pos:self.pos + 4]
            self.pos += 4
            if tag in ("@VAR", "@ANY", "@FRE", "@PTR"):
                kind = {"@VAR": "var", "@ANY": "free", "@FRE": "free", "@PTR": "ptr"}[tag]
                rec = (kind, self.item(), ())
                self.records.setdefault(number, rec)
                value = number
            elif tag == "@ABS":
                name = self.item()
                self.item()
                stack.append([number, "abs", name, 1, []])
                continue
            elif tag == "@COM":
                self.item()
                stack.append([number, "com", "0", 2, []])
                continue
            else:
                raise FormatError("tag %r" % tag)
            while True:
                if not stack:
                    return value
                top = stack[-1]
                top[4].append(value)
                if len(top[4]) < top[3]:
                    break
                self.item()
                stack.pop()
                self.records.setdefault(top[0], (top[1], top[2], tuple(top[4])))
                value = top[0]

    def read(self):
        if not self.data.startswith("@ADR"):
            raise FormatError("no @ADR")
        self.item()
        self.item()
        declarations = []
        while True:
            self.skip_white()
            if self.data.startswith("@DEC", self.pos):
                self.pos += 4
                name = self.word()
                declarations.append((name, self.record()))
            elif self.data.startswith("@PRG", self.pos):
                self.pos += 4
                return declarations, self.record()
            else:
                raise FormatError("expected @DEC or @PRG at %d" % self.pos)


def load_vrk(text):
    """The program term of a compiled program, its pointers replaced by
    what they point at."""
    reader = VrkReader(text)
    _declarations, program = reader.read()
    records = reader.records
    built = {}
    # Post-order without recursion; a pointer waits for its target.
    stack = [(program, False)]
    while stack:
        number, ready = stack.pop()
        if number in built:
            continue
        kind, name, children = records[number]
        if kind == "ptr":
            target = int(name)
            if target in built:
                built[number] = built[target]
            else:
                if ready:
                    raise FormatError("pointer cycle at %d" % number)
                stack.append((number, True))
                stack.append((target, False))
            continue
        if kind == "var":
            built[number] = Var(name)
        elif kind == "free":
            built[number] = Free(name)
        elif all(c in built for c in children):
            parts = [built[c] for c in children]
            built[number] = Lam(name, parts[0]) if kind == "abs" else App(parts[0], parts[1])
        else:
            if ready:
                raise FormatError("cycle at %d" % number)
            stack.append((number, True))
            stack.extend((c, False) for c in reversed(children))
    return built[program]


def with_deep_stack(function, *args):
    """Runs function(*args) on a thread with room for deep terms."""
    sys.setrecursionlimit(1_000_000)
    threading.stack_size(512 * 1024 * 1024)
    box = {}

    def run():
        try:
            box["value"] = function(*args)
        except BaseException as e:  # handed back to the caller
            box["error"] = e

    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    if "error" in box:
        raise box["error"]
    return box["value"]


def main(argv):
    """leftmost_reference.py FILE.vrk [MAX_STEPS]: the normal form (or the
    term after MAX_STEPS steps) and the count."""
    with open(argv[1], encoding="latin-1") as f:
        term = load_vrk(f.read())
    budget = Budget(int(argv[2]) if len(argv) > 2 else None)
    result = normalise(term, budget)
    print(render(result, False))
    print("%d step(s)" % budget.steps)
    return 0


if __name__ == "__main__":
    sys.exit(with_deep_stack(main, sys.argv))
