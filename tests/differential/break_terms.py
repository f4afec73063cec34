#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A run broken off must print a term the program reduces to, and a run that
ends below its limits the program's normal form.

    break_terms.py --qel PATH --vrk PATH

Each program of the table is compiled with the standard library and run by
`qel --execute` in both strategies, broken off at many step limits, at
object budgets and by SIGINT (the Stop command).  The independent model of
the run (reference.py) gives the program's normal form; the term each break
prints is reduced by a textbook normaliser (leftmost outermost, which finds
a normal form wherever there is one) and must reach the same one, up to the
names of bound variables.  Ω has no normal form: there every printed term
must be Ω.  The exit status is 1 when any break prints another term.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading

# Running the tests leaves nothing behind in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import reference  # noqa: E402

OMEGA = "(~x. x x) (~x. x x)"

# Program terms (with the standard library); True where applicative order
# reaches the normal form too, so that its whole run is broken off at points.
PROGRAMS = [
    ("(~a. (~b. b) a) ((~c. c) d)", True),
    ("(~x. _succ _2) y", True),
    ("(~a. _mul a a) (_add _1 _2)", True),
    ("~x. _exp x _2", True),
    ("_2 _2", True),
    ("~a b. _snd (_pair b a)", True),
    ("_map _succ (_cons _1 (_cons _2 _nil))", True),
    ("_tail (_cons _1 (_cons _2 _nil))", True),
    ("_eq _2 _3", True),
    ("_K _I _omega", False),
    ("_Y (~f n. _iszero n _1 (_mul n (f (_pred n)))) _3", False),
    (OMEGA, False),
]

# Steps an applicative run that never ends is broken off within.
APPLICATIVE_STEPS = 2500
STEPS = re.compile(r"([0-9]+) step\(s\)")


# ---- printed terms --------------------------------------------------------

def parse(text):
    """A printed term as nested tuples: ("abs", name, body), ("com", l, r), ("name", n)."""
    pos = 0

    def name():
        nonlocal pos
        start = pos
        while pos < len(text) and text[pos] not in "()~. ":
            pos += 1
        if pos == start:
            raise ValueError("a name expected at %d in %s" % (pos, text[:200]))
        return text[start:pos]

    def term():
        nonlocal pos
        if text[pos] != "(":
            return ("name", name())
        pos += 1
        if text[pos] == "~":
            pos += 1
            bound = name()
            pos += 1  # the dot
            body = term()
            pos += 1
            return ("abs", bound, body)
        left = term()
        pos += 1  # the blank
        right = term()
        pos += 1
        return ("com", left, right)

    result = term()
    if pos != len(text):
        raise ValueError("text after the term: %s" % text[pos:pos + 40])
    return result


# ---- the textbook normaliser ------------------------------------------------
#
# Normal order by evaluation and read-back: arguments are evaluated only when
# needed (and then once), and a lambda is read back by applying it to a fresh
# variable, so a normal form is found wherever there is one.  Terms use de
# Bruijn indices: ("v", i) bound, ("f", name) free, ("l", body), ("a",
# function, argument); a fresh variable of the read-back is ("level", k).

MOST_BETA_STEPS = 1_000_000


class NoNormalForm(Exception):
    pass


def indexed(term, binders=()):
    if term[0] == "abs":
        return ("l", indexed(term[2], (term[1],) + binders))
    if term[0] == "com":
        return ("a", indexed(term[1], binders), indexed(term[2], binders))
    return ("v", binders.index(term[1])) if term[1] in binders else ("f", term[1])


class Thunk:
    __slots__ = ("compute", "value")

    def __init__(self, compute=None, value=None):
        self.compute = compute
        self.value = value

    def force(self):
        if self.compute is not None:
            self.value, self.compute = self.compute(), None
        return self.value


class Lambda:
    __slots__ = ("body", "env")

    def __init__(self, body, env):
        self.body = body
        self.env = env


class Neutral:
    __slots__ = ("head", "arguments")

    def __init__(self, head, arguments=()):
        self.head = head
        self.arguments = arguments


class Normaliser:
    def __init__(self):
        self.steps = 0

    def evaluate(self, t, env):
        kind = t[0]
        if kind == "v":
            for _ in range(t[1]):
                env = env[1]
            return env[0].force()
        if kind == "f":
            return Neutral(t)
        if kind == "l":
            return Lambda(t[1], env)
        function = self.evaluate(t[1], env)
        argument = Thunk(lambda: self.evaluate(t[2], env))
        return self.apply(function, argument)

    def apply(self, function, argument):
        if isinstance(function, Lambda):
            self.steps += 1
            if self.steps > MOST_BETA_STEPS:
                raise NoNormalForm()
            return self.evaluate(function.body, (argument, function.env))
        return Neutral(function.head, function.arguments + (argument,))

    def read_back(self, value, depth):
        if isinstance(value, Lambda):
            fresh = Thunk(value=Neutral(("level", depth)))
            return ("l", self.read_back(self.evaluate(value.body, (fresh, value.env)), depth + 1))
        head = value.head
        term = ("v", depth - 1 - head[1]) if head[0] == "level" else head
        for argument in value.arguments:
            term = ("a", term, self.read_back(argument.force(), depth))
        return term


def textbook_normal_form(printed):
    """The normal form of a printed term, with de Bruijn indices; None when
    it has none within MOST_BETA_STEPS beta reductions."""
    normaliser = Normaliser()
    try:
        return normaliser.read_back(normaliser.evaluate(indexed(parse(printed)), None), 0)
    except NoNormalForm:
        return None


def model_normal_form(vrk_text):
    """The model's result of a normal-order run without limits, or None."""
    outcome = reference.simulate_deep_stack("prog.vrk", vrk_text, max_steps=10**12, max_objects=10**9,
                                            normal=True, mode="none", show_renaming=True,
                                            work_limit=20_000_000)
    if outcome.text is None or outcome.broken or outcome.too_long:
        return None
    return outcome.text.split("\n")[2]


# ---- runs of the engine -----------------------------------------------------

class Program:
    def __init__(self, qel, vrk, term):
        self.qel = qel
        self.term = term
        self.vrk = vrk
        self.normal_form_text = None  # as the model prints it
        self.normal_form = None       # with de Bruijn indices

    def run(self, *options):
        """The printed result and the statistics line of one run."""
        done = subprocess.run([self.qel, "--execute", self.vrk, "--quiet", "--no-output-file",
                               "--show-renaming", "--retranslation", "none"] + list(options),
                              capture_output=True, text=True, encoding="latin-1", timeout=120)
        lines = done.stdout.split("\n")
        return lines[0], lines[1] if len(lines) > 1 else ""

    def stopped(self, strategy, after_step):
        """The printed result of a run that SIGINT stops once its trace passes
        `after_step`.  The trace fills the pipe while it is not read, so the
        run cannot end before the signal comes."""
        command = [self.qel, "--execute", self.vrk, "--no-output-file", "--show-renaming",
                   "--retranslation", "none", "--debug", "--max-steps", "1000000", strategy]
        with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True, encoding="latin-1") as child:
            for line in child.stdout:
                if line.startswith("DEBUG [") and int(line[7:line.index("]")]) >= after_step:
                    child.send_signal(signal.SIGINT)
                    break
            rest = child.stdout.read().split("\n")
            child.wait(timeout=120)
        result = rest.index("DEBUG final result") + 1 if "DEBUG final result" in rest else None
        if result is None:
            return None, ""
        return rest[result], rest[result + 1]


def points(total):
    """Step limits from 1 to `total`: every small one, then a spread."""
    chosen = set(range(1, min(total, 12) + 1))
    step = max(1, total // 24)
    chosen.update(range(1, total + 1, step))
    chosen.add(total)
    return sorted(chosen)


def loaded_nodes(vrk):
    with open(vrk, encoding="latin-1") as handle:
        return int(handle.readline().split()[1])


def runs_of(program, applicative):
    """(what, printed term, statistics line) of every run to look at."""
    breaks = []
    for strategy, ends in (("--normal", True), ("--applicative", applicative)):
        if program.term == OMEGA or not ends:
            total = APPLICATIVE_STEPS if strategy == "--applicative" else 400
        else:
            total = int(STEPS.search(program.run(strategy)[1]).group(1))
        for limit in points(total):
            breaks.append(("%s --max-steps %d" % (strategy, limit),) + program.run(strategy, "--max-steps", str(limit)))
        nodes = loaded_nodes(program.vrk)
        for extra in (1, 2, 5, 13, 34, 89, 233, 610):
            run = program.run(strategy, "--max-objects", str(nodes + extra), "--max-steps", str(total))
            breaks.append(("%s --max-objects %d" % (strategy, nodes + extra),) + run)
        for after in sorted({3, total // 2}):
            breaks.append(("%s stopped after step %d" % (strategy, after),) + program.stopped(strategy, after))
    return breaks


OMEGA_PRINTED = indexed(parse("((~x.(x x)) (~x.(x x)))"))


def problem_of(program, what, printed, statistics):
    """Why the term a run printed is wrong, or None."""
    if printed is None:
        return "%s, %s: no result line" % (program.term, what)
    if not statistics.endswith("- break"):
        # A run that ended below its limits prints the normal form itself.
        if program.normal_form is None or indexed(parse(printed)) != program.normal_form:
            return "%s, %s: finished with %s, not the normal form %s" % (
                program.term, what, printed[:300], (program.normal_form_text or "(none)")[:300])
        return None
    if program.normal_form is None:  # Ω: its only reduct is itself
        return None if indexed(parse(printed)) == OMEGA_PRINTED else "%s, %s: printed %s" % (
            program.term, what, printed[:300])
    if textbook_normal_form(printed) != program.normal_form:
        return "%s, %s: printed %s, which does not reduce to %s" % (
            program.term, what, printed[:300], program.normal_form_text[:300])
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qel", required=True)
    parser.add_argument("--vrk", required=True)
    args = parser.parse_args()
    problems = []
    runs = stopped = 0
    with tempfile.TemporaryDirectory(prefix="qel-breaks-") as folder:
        for index, (term, applicative) in enumerate(PROGRAMS):
            source = os.path.join(folder, "p%d.lcp" % index)
            with open(source, "w") as handle:
                handle.write('include "std.lcl"\nprogram %s\n' % term)
            subprocess.run([args.vrk, source], check=True, capture_output=True)
            program = Program(args.qel, os.path.join(folder, "p%d.vrk" % index), term)
            if term != OMEGA:
                with open(program.vrk, encoding="latin-1") as handle:
                    program.normal_form_text = model_normal_form(handle.read())
                if program.normal_form_text is None:
                    problems.append("%s: the model finds no normal form" % term)
                    continue
                program.normal_form = indexed(parse(program.normal_form_text))
            for what, printed, statistics in runs_of(program, applicative):
                runs += 1
                stopped += 1 if "stopped" in what and statistics.endswith(" sec(s) - break") else 0
                problem = problem_of(program, what, printed, statistics)
                if problem:
                    problems.append(problem)
    for problem in problems:
        print(problem)
    print("%d runs of %d programs (%d broken off by SIGINT), %d print a term they should not"
          % (runs, len(PROGRAMS), stopped, len(problems)))
    return 1 if problems else 0


def main_on_a_large_stack():
    """main() on a thread whose stack holds the recursion of deep terms."""
    box = {}
    sys.setrecursionlimit(1_000_000)
    threading.stack_size(512 * 1024 * 1024)
    worker = threading.Thread(target=lambda: box.update(status=main()))
    worker.start()
    worker.join()
    return box.get("status", 1)


if __name__ == "__main__":
    sys.exit(main_on_a_large_stack())
