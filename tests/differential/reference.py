#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Independent model of one interpreter run, used to cross-check `qel --execute`.

It loads a compiled program (".vrk"), reduces it under the chosen strategy
within the step limit and the object budget, prints the result and its
retranslation, and produces the exact run text from the "Strategy:" line to
the statistics line.  Messages that stop the load are returned one per line.

The model is written for clarity, not speed: every node is a small object,
ownership is explicit (working nodes are released by their single holder)
and the live node count is kept exactly, because the object budget can stop
a run in the middle of a substitution.

Command line (for looking at one case by hand):
    reference.py [--max-steps N] [--max-objects N] [--normal|--applicative]
                 [--debug] [--retranslation none|low|deep] [--show-renaming]
                 FILE.vrk
prints the run text on standard output and load messages on standard error.
"""

import sys
import threading

BASE, ABS, COM, VAR, FREE, PTR = 0, 1, 2, 3, 4, 5

TAGS = (("@COM", COM), ("@ABS", ABS), ("@VAR", VAR), ("@ANY", FREE),
        ("@FRE", FREE), ("@PTR", PTR))

WHITE = " \t\n\r\v\f"

RENDER_LIMIT = 16_777_216
TOO_LARGE = "The term is too large to show in full.\n"


def u32(value):
    return value & 0xFFFFFFFF


def place(binders, name):
    """How many binders lie inside the innermost one named `name`; None if none is."""
    return binders.index(name) if name in binders else None


def c_atoi(text):
    """Decimal value of a pointer's name: blanks skipped, optional sign, digits."""
    i = 0
    while i < len(text) and text[i] in WHITE:
        i += 1
    sign = 1
    if i < len(text) and text[i] in "+-":
        sign = -1 if text[i] == "-" else 1
        i += 1
    value = 0
    while i < len(text) and text[i].isdigit():
        value = value * 10 + int(text[i])
        i += 1
    return sign * value


class Node:
    __slots__ = ("kind", "name", "label", "number", "body", "left", "right")

    def __init__(self, kind, name, label, number):
        self.kind = kind
        self.name = name
        self.label = label
        self.number = number
        self.body = None
        self.left = None
        self.right = None


class LoadFailure(Exception):
    """The load stopped; `message` is the box text, or None for a silent end."""

    def __init__(self, message):
        super().__init__(message)
        self.message = message


class TooLong(Exception):
    """The model gave up on a case that would take too much work."""


class Declaration:
    __slots__ = ("term", "normal_form", "name")

    def __init__(self, term, name):
        self.term = term
        self.normal_form = None
        self.name = name


class Stream:
    """Byte-level reader with the few stream operations the loader uses."""

    def __init__(self, data):
        self.data = data
        self.pos = 0

    def at_end(self):
        return self.pos >= len(self.data)

    def get_until(self, limit, delim):
        start = self.pos
        while (self.pos < len(self.data) and self.pos - start < limit
               and self.data[self.pos] != delim):
            self.pos += 1
        return self.data[start:self.pos]

    def skip_white(self):
        while self.pos < len(self.data) and self.data[self.pos] in WHITE:
            self.pos += 1

    def skip_line(self):
        """The rest of a header line: at most 49 characters and the line feed."""
        for _ in range(50):
            if self.pos >= len(self.data):
                return
            self.pos += 1
            if self.data[self.pos - 1] == "\n":
                return

    def read_int(self):
        self.skip_white()
        start = self.pos
        if self.pos < len(self.data) and self.data[self.pos] in "+-":
            self.pos += 1
        digits = self.pos
        while self.pos < len(self.data) and self.data[self.pos].isdigit():
            self.pos += 1
        if self.pos == digits:
            raise LoadFailure("Can't load file.")
        return int(self.data[start:self.pos])

    def read_word(self):
        self.skip_white()
        start = self.pos
        while self.pos < len(self.data) and self.data[self.pos] not in WHITE:
            self.pos += 1
        return self.data[start:self.pos]

    def read_char(self):
        self.skip_white()
        if self.at_end():
            raise LoadFailure("Can't load file.")
        ch = self.data[self.pos]
        self.pos += 1
        return ch

    def read_item(self):
        self.skip_white()
        if self.at_end():
            raise LoadFailure("Can't load file.")
        start = self.pos
        while self.pos < len(self.data) and self.data[self.pos] != "\n":
            self.pos += 1
        item = self.data[start:self.pos]
        if self.pos < len(self.data):
            self.pos += 1
        if item.endswith("\r"):
            item = item[:-1]
        if len(item) > 254:
            raise LoadFailure("Can't load file.")
        return item


class Interpreter:
    def __init__(self, max_steps=10000, max_objects=30000, normal=True,
                 debug=False, mode="deep", show_renaming=False,
                 work_limit=3_000_000, abs_eval_new_first=True):
        # Unsigned 64-bit; a negative stored value keeps its 32-bit meaning.
        self.MaxSteps = u32(max_steps) if max_steps < 0 else max_steps
        self.MaxObjects = max_objects
        self.NormalOrder = normal
        self.DebugPrint = debug
        self.mode = mode
        self.ShowRenaming = show_renaming
        self.objectCount = 0
        self.stopRequested = 0
        self.maxObjectsReached = 0
        self.changed = 0
        self.replaced = 0
        self.stepCount = 0
        self.reductionCount = 0
        self.addressCount = 0
        self.addressTable = []
        self.valueTable = []
        self.declarations = []
        self.programTerm = None
        self.out = []
        # Which of the sound-result rules changed something in this run:
        # "capture", "equality", "display", "note", "output file", "break"
        # (an application kept or a substitution finished past the limit),
        # "passes" (a pass that reduced without replacing a variable).
        self.rules = set()
        self.cut_renderings = 0
        self.work = 0
        self.work_limit = work_limit
        # Whether a registered abstraction evaluated without argument builds
        # its working copy before or after evaluating the body; it decides
        # only where exactly the object budget trips.
        self.abs_eval_new_first = abs_eval_new_first

    # ---- output -------------------------------------------------------
    def write(self, text):
        self.out.append(text)

    def tick(self, amount=1):
        self.work += amount
        if self.work > self.work_limit:
            raise TooLong()

    # ---- node bookkeeping ------------------------------------------------
    def node_created(self):
        self.objectCount += 1
        if u32(self.objectCount) > u32(self.MaxObjects):
            self.MaxSteps = 0
            self.maxObjectsReached = 1
            self.stopRequested = 1

    def node_counted_past_limit(self):
        """A node made once the run is ending: counted, but no budget trips."""
        self.objectCount += 1

    def node_destroyed(self):
        self.objectCount -= 1

    def new_node(self, kind, name="0", number=-2):
        self.node_created()
        return Node(kind, name, "", number)

    def derive(self, src):
        """A working node that takes over the fields of the node it comes from."""
        self.node_created()
        self.tick()
        return Node(src.kind, src.name, src.label, src.number)

    def register(self, number, node):
        if 1 <= number <= self.addressCount and self.addressTable[number - 1] is None:
            self.addressTable[number - 1] = node

    def lookup(self, number):
        if 1 <= number <= self.addressCount:
            return self.addressTable[number - 1]
        return None

    def registered(self, node):
        return self.lookup(node.number) is node

    def target_number(self, node):
        return c_atoi(node.name)

    def target(self, node):
        return self.lookup(c_atoi(node.name))

    def value_of(self, number):
        if 1 <= number <= self.addressCount:
            return self.valueTable[number - 1]
        return None

    def memoize(self, number, node):
        if (self.declarations and 1 <= number <= self.addressCount
                and self.valueTable[number - 1] is None):
            self.valueTable[number - 1] = self.copy(node)

    def limit_reached(self):
        return self.stepCount >= self.MaxSteps

    def release_term(self, node):
        if node is not None and not self.registered(node):
            self.release(node)

    # ---- structural operations -----------------------------------------
    def size(self, node):
        k = node.kind
        if k == ABS:
            return self.size(node.body) + 1
        if k == COM:
            return self.size(node.left) + self.size(node.right) + 1
        if k == PTR:
            return self.size(self.target(node)) + 1
        return 1

    def is_abstraction(self, node):
        while node.kind == PTR:
            node = self.target(node)
        return node.kind == ABS

    def is_variable(self, node):
        while node.kind == PTR:
            node = self.target(node)
        return node.kind == VAR

    def copy(self, node):
        k = node.kind
        if k not in (ABS, COM, VAR) or self.registered(node):
            return node
        new = self.derive(node)
        if k == ABS:
            new.body = self.copy(node.body)
        elif k == COM:
            new.right = self.copy(node.right)
            new.left = self.copy(node.left)
        return new

    def release(self, node):
        k = node.kind
        if k == ABS:
            if node.body is not None and not self.registered(node.body):
                self.release(node.body)
            node.body = None
        elif k == COM:
            if node.right is not None and not self.registered(node.right):
                self.release(node.right)
            if node.left is not None and not self.registered(node.left):
                self.release(node.left)
            node.left = node.right = None
        self.node_destroyed()

    def destroy_emptied(self, node):
        node.body = node.left = node.right = None
        self.node_destroyed()

    def occurs_free(self, node, name):
        self.tick()
        k = node.kind
        if k == VAR:
            return node.name == name
        if k == ABS:
            if node.name == name:
                return False
            return self.occurs_free(node.body, name)
        if k == COM:
            return self.occurs_free(node.left, name) or self.occurs_free(node.right, name)
        if k == PTR:
            value = self.value_of(self.target_number(node))
            if value is not None:
                return self.occurs_free(value, name)
            return self.occurs_free(self.target(node), name)
        return False

    # ---- substitution ----------------------------------------------------
    def resolved_for_names(self, node):
        """A pointer's term as occurs_free sees it: its value, else its target."""
        value = self.value_of(self.target_number(node))
        return value if value is not None else self.target(node)

    def names_left_free(self, node, bound, variables, frees):
        """Adds the Variables free in the term and the names of all its Free nodes."""
        self.tick()
        k = node.kind
        if k == VAR:
            if node.name not in bound:
                variables.add(node.name)
        elif k == FREE:
            frees.add(node.name)
        elif k == ABS:
            self.names_left_free(node.body, bound | {node.name}, variables, frees)
        elif k == COM:
            self.names_left_free(node.left, bound, variables, frees)
            self.names_left_free(node.right, bound, variables, frees)
        elif k == PTR:
            self.names_left_free(self.resolved_for_names(node), bound, variables, frees)

    def fresh_name(self, name, argument, renamed_to, body):
        taken = set()
        if argument is None:
            taken.add(renamed_to)
        else:
            self.names_left_free(argument, frozenset(), taken, taken)
        self.names_left_free(body, frozenset(), taken, taken)
        cut = name.find("_")
        base = name if cut < 0 else name[:cut]
        base = base or "v"
        i = 1
        while base + str(i) in taken:
            i += 1
        return base + str(i)

    def would_capture(self, node, name, argument, renamed_to):
        if argument is None:
            free_in_argument = node.name == renamed_to
        else:
            free_in_argument = self.occurs_free(argument, node.name)
        return free_in_argument and self.occurs_free(node.body, name)

    def substitute(self, node, binder, argument):
        return self.replace(node, binder.name, argument, None)

    def replace(self, node, name, argument, renamed_to):
        """Substitution of `argument` for the free variable `name`; without an
        argument, a renaming of `name` to `renamed_to`."""
        self.tick()
        k = node.kind
        if k == VAR:
            if node.name != name:
                return node
            if not self.registered(node):
                self.node_destroyed()
            if argument is None:
                self.node_created()
                return Node(VAR, renamed_to, node.label, node.number)
            self.changed = 1
            self.replaced = 1
            return self.copy(argument)
        if k == ABS:
            if node.name == name:
                return node
            new = self.derive(node)
            body = node.body
            if self.would_capture(node, name, argument, renamed_to):
                self.rules.add("capture")
                new.name = self.fresh_name(node.name, argument, renamed_to, body)
                body = self.replace(body, node.name, None, new.name)
            new.body = self.replace(body, name, argument, renamed_to)
            if not self.registered(node):
                self.destroy_emptied(node)
            return new
        if k == COM:
            right = self.replace(node.right, name, argument, renamed_to)
            left = self.replace(node.left, name, argument, renamed_to)
            new = self.derive(node)
            new.left = left
            new.right = right
            if not self.registered(node):
                self.destroy_emptied(node)
            return new
        if k == PTR:
            if self.limit_reached():
                self.rules.add("break")
            value = self.value_of(self.target_number(node))
            if value is not None:
                c = self.copy(value)
                if self.occurs_free(c, name):
                    return self.replace(c, name, argument, renamed_to)
                return c
            target = self.target(node)
            if self.occurs_free(target, name):
                return self.replace(target, name, argument, renamed_to)
            return node
        return node

    # ---- evaluation ------------------------------------------------------
    def held(self, node, argument):
        """What an evaluation stopped by the limit gives back: the node, applied
        to the argument it was handed."""
        if argument is None:
            return node
        self.rules.add("break")
        self.node_counted_past_limit()
        application = Node(COM, "0", "", 0)
        application.left = node
        application.right = argument
        return application

    def debug_line(self, text):
        if self.DebugPrint:
            self.write(text + "\n")

    def debug_term(self, label, node):
        if self.DebugPrint:
            self.write(label)
            self.term_line(node if node is not None else self.programTerm)

    def evaluate(self, node, argument, normal):
        self.tick()
        k = node.kind
        if k == FREE:
            return node
        if k == BASE:
            raise LoadFailure("Illegal Evaluation")
        if self.limit_reached():
            return self.held(node, argument)
        if k == VAR:
            return node
        if k == PTR:
            value = self.value_of(self.target_number(node))
            if normal:
                if value is not None:
                    return self.evaluate(self.copy(value), argument, True)
                return self.evaluate(self.target(node), argument, True)
            if value is not None:
                return self.copy(value)
            return self.evaluate(self.target(node), argument, False)
        self.stepCount += 1
        if k == ABS:
            return self.evaluate_abstraction(node, argument, normal)
        if normal:
            return self.evaluate_combination_normal(node)
        return self.evaluate_combination_applicative(node)

    def evaluate_abstraction(self, node, argument, normal):
        if argument is not None:
            self.reductionCount += 1
            self.changed = 1
            self.debug_line("DEBUG [%d] - reduction: %d" % (self.stepCount, self.reductionCount))
            self.debug_term("abstr.:", node)
            self.debug_term("argum.:", argument)
            result = self.substitute(node.body, node, argument)
            self.release_term(argument)
            self.debug_term("result:", result)
            if not self.registered(node):
                self.destroy_emptied(node)
            return result
        self.debug_line("DEBUG [%d]" % self.stepCount)
        self.debug_term("abstr.:", node)
        if not self.registered(node):
            node.body = self.evaluate(node.body, None, normal)
            return node
        if self.abs_eval_new_first:
            new = self.derive(node)
            new.body = self.evaluate(node.body, None, normal)
        else:
            body = self.evaluate(node.body, None, normal)
            new = self.derive(node)
            new.body = body
        return new

    def finish(self, node, result):
        self.memoize(node.number, result)
        if not self.registered(node):
            self.destroy_emptied(node)
        return result

    def evaluate_combination_applicative(self, node):
        self.debug_line("DEBUG [%d]" % self.stepCount)
        self.debug_term("combi.:", node)
        f = self.evaluate(node.left, None, False)
        a = self.evaluate(node.right, None, False)
        if self.is_abstraction(f):
            r = self.evaluate(f, a, False)
            r = self.evaluate(r, None, False)
            return self.finish(node, r)
        if not self.registered(node):
            node.left = f
            node.right = a
            return node
        new = self.derive(node)
        new.left = f
        new.right = a
        self.memoize(node.number, new)
        return new

    def evaluate_combination_normal(self, node):
        self.debug_line("DEBUG [%d]" % self.stepCount)
        self.debug_term("combi.:", node)
        if self.is_abstraction(node.left):
            return self.finish(node, self.evaluate(node.left, node.right, True))
        f = self.evaluate(node.left, None, True)
        if self.is_abstraction(f):
            return self.finish(node, self.evaluate(f, node.right, True))
        g = self.evaluate(f, None, True)
        if self.is_abstraction(g):
            return self.finish(node, self.evaluate(g, node.right, True))
        if not self.registered(node):
            node.right = self.evaluate(node.right, None, True)
            node.left = g
            return node
        a = self.evaluate(node.right, None, True)
        new = self.derive(node)
        new.left = g
        new.right = a
        self.memoize(node.number, new)
        return new

    def reduce(self, term):
        self.changed = 1
        while self.changed:
            self.changed = 0
            self.replaced = 0
            term = self.evaluate(term, None, self.NormalOrder)
            if self.changed and not self.replaced:
                self.rules.add("passes")
            if self.DebugPrint and self.changed:
                self.write("DEBUG provisional result\n")
                self.term_line(term)
        return term

    # ---- rendering -------------------------------------------------------
    def short(self, name):
        cut = name.find("_")
        return name if cut < 0 else name[:cut]

    def shown(self, name, whole=False):
        return name if self.ShowRenaming or whole else self.short(name)

    def body_shows_alike(self, node):
        """Does the abstraction's body leave free a Variable of another name,
        or hold a Free node, whose shown name is the abstraction's?"""
        own = node.name
        variables, frees = set(), set()
        self.names_shown_free(node.body, frozenset(), variables, frees)
        return (any(v != own and self.short(v) == self.short(own) for v in variables)
                or any(self.short(f) == self.short(own) for f in frees))

    def names_shown_free(self, node, bound, variables, frees):
        """names_left_free with pointers leading to their targets only."""
        self.tick()
        while node.kind == PTR:
            node = self.target(node)
        if node.kind == VAR:
            if node.name not in bound:
                variables.add(node.name)
        elif node.kind == FREE:
            frees.add(node.name)
        elif node.kind == ABS:
            self.names_shown_free(node.body, bound | {node.name}, variables, frees)
        elif node.kind == COM:
            self.names_shown_free(node.left, bound, variables, frees)
            self.names_shown_free(node.right, bound, variables, frees)

    def binder_whole(self, node):
        whole = not self.ShowRenaming and self.body_shows_alike(node)
        if whole and self.short(node.name) != node.name:
            self.rules.add("display")
        return whole

    def occurrence_whole(self, name, path):
        for binder, whole in reversed(path):
            if binder == name:
                return whole
        return False

    def text(self, node):
        parts = []
        self._text(node, parts, [])
        return self.bounded("".join(parts))

    def bounded(self, text):
        if len(text) > RENDER_LIMIT:
            self.cut_renderings += 1
            return text[:RENDER_LIMIT] + "..."
        return text

    def _text(self, node, parts, path):
        self.tick()
        while node.kind == PTR:
            node = self.target(node)
        if node.label:
            parts.append(node.label)
        elif node.kind == ABS:
            whole = self.binder_whole(node)
            parts.append("(~" + self.shown(node.name, whole) + ".")
            path.append((node.name, whole))
            self._text(node.body, parts, path)
            path.pop()
            parts.append(")")
        elif node.kind == COM:
            parts.append("(")
            self._text(node.left, parts, path)
            parts.append(" ")
            self._text(node.right, parts, path)
            parts.append(")")
        elif node.kind == VAR:
            parts.append(self.shown(node.name, self.occurrence_whole(node.name, path)))
        else:
            parts.append(self.shown(node.name))

    def term_line(self, node):
        """A rendering, its line end and, when it was cut, the note."""
        cut = self.cut_renderings
        self.write(self.text(node))
        self.write("\n")
        if self.cut_renderings != cut:
            self.write(TOO_LARGE)

    def print_term(self, node):
        parts = []
        self._print(node, parts, [])
        self.write(self.bounded("".join(parts)))

    def _print(self, node, parts, path):
        self.tick()
        while node.kind == PTR:
            node = self.target(node)
        if node.kind == COM:
            parts.append("(")
            self._print(node.left, parts, path)
            parts.append(" ")
            self._print(node.right, parts, path)
            parts.append(")")
        elif node.label:
            parts.append(node.label)
        elif node.kind == ABS:
            whole = self.binder_whole(node)
            parts.append("(~" + self.shown(node.name, whole) + ".")
            path.append((node.name, whole))
            self._print(node.body, parts, path)
            path.pop()
            parts.append(")")
        elif node.kind == VAR:
            parts.append(self.shown(node.name, self.occurrence_whole(node.name, path)))
        else:
            parts.append(self.shown(node.name))

    # ---- retranslation ---------------------------------------------------
    def equals(self, node, other, binders_a=(), binders_b=()):
        """Structure and bindings; `binders_*` are the paired abstractions'
        names, innermost first."""
        self.tick()
        k = node.kind
        if k == ABS:
            if not self.is_abstraction(other):
                return False
            while other.kind == PTR:
                other = self.target(other)
            return self.equals(node.body, other.body, (node.name,) + binders_a,
                               (other.name,) + binders_b)
        if k == COM:
            if other.kind != COM:
                return False
            return (self.equals(node.right, other.right, binders_a, binders_b)
                    and self.equals(node.left, other.left, binders_a, binders_b))
        if k == VAR:
            if not (self.is_variable(other) and node.name == other.name):
                return False
            if place(binders_a, node.name) != place(binders_b, other.name):
                self.rules.add("equality")
                return False
            return True
        if k == FREE:
            return other.kind == FREE and node.name == other.name
        return False

    def mark(self, node, entry):
        t = entry.normal_form if entry.normal_form is not None else entry.term
        k = node.kind
        if k == ABS:
            if not node.label and self.equals(node, t):
                node.label = entry.name
                return True
            return self.mark(node.body, entry)
        if k == COM:
            if self.equals(node, t):
                node.label = entry.name
                return True
            left = self.mark(node.left, entry)
            right = self.mark(node.right, entry)
            return left or right
        if k in (VAR, FREE, PTR):
            if self.equals(node, t):
                node.label = entry.name
                return True
        return False

    def retranslate(self, result):
        self.write("Retranslating...\n")
        first_cut = None
        if self.mode == "deep":
            for entry in self.declarations:
                self.changed = 1
                entry.normal_form = entry.term
                p = self.size(entry.normal_form) - 1
                while True:
                    q = p
                    self.changed = 0
                    entry.normal_form = self.evaluate(entry.normal_form, None, True)
                    p = self.size(entry.normal_form)
                    if not p < q:
                        break
                if first_cut is None and self.limit_reached():
                    first_cut = entry.name
        for entry in reversed(self.declarations):
            self.mark(result, entry)
        cut = self.cut_renderings
        self.print_term(result)
        self.write("\n")
        if self.cut_renderings != cut:
            self.write(TOO_LARGE)
        if first_cut is not None:
            self.rules.add("note")
            self.write("Retranslation: reducing the definitions reached the step limit at "
                       "%s; it and the definitions after it were matched as written.\n" % first_cut)

    # ---- loading ---------------------------------------------------------
    def read_record(self, stream):
        number = stream.read_int()
        stream.read_char()
        tag = stream.get_until(4, "\n")
        kind = None
        for name, code in TAGS:
            if tag == name:
                kind = code
                break
        if kind is None:
            raise LoadFailure("Wrong fileformat.")
        node = self.new_node(kind)
        node.number = number
        self.register(number, node)
        if kind in (VAR, FREE, PTR):
            node.name = stream.read_item()
            stream.skip_white()
        elif kind == ABS:
            node.name = stream.read_item()
            stream.read_item()
            node.body = self.read_record(stream)
            stream.read_item()
        else:
            stream.read_item()
            node.left = self.read_record(stream)
            node.right = self.read_record(stream)
            stream.read_item()
        return node

    def read_term(self, stream):
        reader = self.new_node(BASE)
        try:
            return self.read_record(stream)
        finally:
            self.node_destroyed()
            del reader

    def load(self, path, data):
        if path == "":
            raise LoadFailure(None)
        if ".vrk" not in path:
            raise LoadFailure("No vrk Program")
        if data is None:
            raise LoadFailure("Error loading Program :" + path)
        stream = Stream(data)
        if stream.get_until(49, "@"):
            raise LoadFailure("Wrong fileformat")
        if stream.get_until(49, " ") != "@ADR":
            raise LoadFailure("Wrong fileformat")
        self.addressCount = stream.read_int()
        if self.addressCount < 0:
            raise LoadFailure("Wrong fileformat.")
        self.addressTable = [None] * self.addressCount
        self.valueTable = [None] * self.addressCount
        stream.skip_line()
        stream.get_until(4, " ")
        count = stream.read_int()
        if count < 0:
            raise LoadFailure("Wrong fileformat.")
        stream.skip_line()
        for _ in range(count):
            tag = stream.get_until(4, " ")
            name = stream.read_word()
            if tag != "@DEC":
                raise LoadFailure("Wrong fileformat")
            self.declarations.append(Declaration(self.read_term(stream), name))
        if stream.read_word() != "@PRG":
            raise LoadFailure("Wrong fileformat")
        self.programTerm = self.read_term(stream)

    # ---- the run ---------------------------------------------------------
    def run(self, program_name):
        self.write("Strategy: normal order\n" if self.NormalOrder
                   else "Strategy: applicative order\n")
        self.write("Interpreting...\n")
        if self.DebugPrint:
            self.term_line(self.programTerm)
        r = self.reduce(self.programTerm)
        if self.DebugPrint:
            self.write("DEBUG final result\n")
        self.term_line(r)
        steps, reductions = self.stepCount, self.reductionCount
        if (self.mode in ("low", "deep") and self.declarations
                and self.MaxSteps != steps and not self.stopRequested):
            self.retranslate(r)
        if self.maxObjectsReached:
            self.write("Maximum objects reached: %d\n" % self.MaxObjects)
        self.release_term(r)
        if self.MaxSteps != steps and not self.stopRequested:
            self.write("%s - %d step(s) - %d reduction(s) - 1 sec(s)\n"
                       % (program_name, steps, reductions))
        elif self.stopRequested:
            self.write("%s - %d step(s) - 1 sec(s) - break\n" % (program_name, steps))
        else:
            self.write("%s - maximum %d step(s) reached - break\n" % (program_name, steps))


class Outcome:
    """What one run gives: either load messages or the run text."""

    def __init__(self, messages=None, text=None, broken=False, too_long=False, rules=()):
        self.rules = set(rules)
        self.messages = messages or []
        self.text = text
        self.broken = broken
        self.too_long = too_long


def program_name(path):
    cut = max(path.rfind("/"), path.rfind("\\"))
    return path[cut + 1:]


def simulate(path, data, **settings):
    """Runs the model; `data` is the file's text (latin-1) or None if unreadable."""
    interp = Interpreter(**settings)
    try:
        interp.load(path, data)
    except LoadFailure as failure:
        return Outcome(messages=[failure.message] if failure.message else [])
    try:
        interp.run(program_name(path))
    except (TooLong, RecursionError):
        return Outcome(too_long=True)
    text = "".join(interp.out)
    last = text.rstrip("\n").rsplit("\n", 1)[-1]
    return Outcome(text=text, broken=last.endswith("- break"), rules=interp.rules)


def simulate_deep_stack(path, data, **settings):
    """simulate() on a thread with a large stack, for deeply nested terms."""
    box = {}

    def body():
        box["outcome"] = simulate(path, data, **settings)

    sys.setrecursionlimit(1_000_000)
    old = threading.stack_size(512 * 1024 * 1024)
    try:
        worker = threading.Thread(target=body)
        worker.start()
        worker.join()
    finally:
        threading.stack_size(old)
    return box["outcome"]


def main(argv):
    settings = {}
    path = None
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg == "--max-steps":
            settings["max_steps"] = int(argv[i + 1]); i += 1
        elif arg == "--max-objects":
            settings["max_objects"] = int(argv[i + 1]); i += 1
        elif arg == "--normal":
            settings["normal"] = True
        elif arg == "--applicative":
            settings["normal"] = False
        elif arg == "--debug":
            settings["debug"] = True
        elif arg == "--retranslation":
            settings["mode"] = argv[i + 1]; i += 1
        elif arg == "--show-renaming":
            settings["show_renaming"] = True
        elif arg == "--abs-body-first":
            settings["abs_eval_new_first"] = False
        else:
            path = arg
        i += 1
    if path is None:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        with open(path, "rb") as handle:
            data = handle.read().decode("latin-1")
    except OSError:
        data = None
    outcome = simulate_deep_stack(path, data, work_limit=10**9, **settings)
    if outcome.text is None:
        for message in outcome.messages:
            print(message, file=sys.stderr)
        return 1
    sys.stdout.write(outcome.text)
    return 3 if outcome.broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
