#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Holds `qel --leftmost` to an independent leftmost-outermost normaliser
(leftmost_reference.py).

    run_leftmost.py --qel PATH --vrk PATH --lib DIR [--seed N] [--cases N]
                    [--limits N] [--keep DIR] [--quiet] [--hand-only]

The hand-written programs (leftmost_programs.py) are compiled with vrk and
run through `--execute` on the .vrk and the .lcp and through `--eval`; each
must give the reference's normal form with the reference's count of beta
steps.  On the compiled files the printed term must be exactly the
reference's (names after renaming and the display rule included); through
`--eval`, whose names the compiler chooses afresh, it must be the same term
up to bound names, free names must really be free, and the shown names must
follow the display rule.  --cases random programs (leftmost_random.py) run
to a random step limit.  For both, --limits further step limits N each
check that the printed term is the one after exactly N steps; small runs
check every line of the debug trace, and a few the object budget (the term
printed when it trips is the one after the steps the run reports).

Every disagreement is written under --keep (the program and both texts).
Exit status 1 when any case disagrees.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import leftmost_programs  # noqa: E402
import leftmost_random  # noqa: E402
import leftmost_reference as ref  # noqa: E402

NO_LIMIT = "4000000000"
TRACE_WIDTH = 160
CUT = "\u2026"
STATS = re.compile(r"^(\S+) - (\d+) step\(s\) - (\d+) reduction\(s\) - \d+ sec\(s\)$")
BREAK = re.compile(r"^(\S+) - maximum (\d+) step\(s\) reached - break$")
STOPPED = re.compile(r"^(\S+) - (\d+) step\(s\) - \d+ sec\(s\) - break$")


class Failure(Exception):
    def __init__(self, what, expected, got):
        super().__init__(what)
        self.what = what
        self.expected = expected
        self.got = got


class Runner:
    def __init__(self, args, work):
        self.qel = os.path.abspath(args.qel)
        self.vrk = os.path.abspath(args.vrk)
        self.lib = os.path.abspath(args.lib)
        self.work = work
        self.env = dict(os.environ)
        # Never the user's settings or history.
        for key in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "HOME"):
            self.env[key] = os.path.join(work, "home")
        os.makedirs(self.env["HOME"], exist_ok=True)

    def qel_run(self, arguments, cwd):
        command = [self.qel, *arguments, "--leftmost", "--retranslation", "none", "--no-output-file"]
        p = subprocess.run(command, cwd=cwd, env=self.env, capture_output=True, timeout=120)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

    def compile(self, source, cwd):
        p = subprocess.run([self.vrk, source, "--libpath", self.lib], cwd=cwd, env=self.env, capture_output=True,
                           timeout=120)
        if p.returncode != 0:
            raise Failure("vrk does not compile " + source, "", p.stdout.decode() + p.stderr.decode())


def result_and_stats(out, what):
    """The printed term and the statistics line of a run (a --debug run
    writes its trace and the program before them)."""
    lines = (out[:-1] if out.endswith("\n") else out).split("\n")
    if "Interpreting..." not in lines:
        raise Failure(what + ": output", "Interpreting...", out)
    lines = lines[lines.index("Interpreting...") + 1:]
    lines = [line for line in lines if not line.startswith("Maximum objects reached: ")]
    if len(lines) < 2:
        raise Failure(what + ": output", "a result and a statistics line", out)
    return lines[-2], lines[-1]


def expect_equal(what, expected, got):
    if expected != got:
        raise Failure(what, expected, got)


def expect_run(what, run, expected_text, steps, limit, program):
    """A run's printed term and statistics line: the normal form after
    `steps` steps, or the term at the limit."""
    rc, out, err = run
    term, stats = result_and_stats(out, what)
    if steps == limit:
        expect_equal(what + ": statistics", "%s - maximum %d step(s) reached - break" % (program, limit), stats)
        expect_equal(what + ": exit status", 3, rc)
    else:
        expect_equal(what + ": statistics", "%s - %d step(s) - %d reduction(s)" % (program, steps, steps),
                     re.sub(r" - \d+ sec\(s\)$", "", stats))
        expect_equal(what + ": exit status", 0, rc)
    if callable(expected_text):
        expected_text(term)
    else:
        expect_equal(what + ": term", expected_text, term)


def reference_run(term, limit, cap):
    budget = ref.Budget(limit, cap)
    result = ref.normalise(term, budget)
    return result, budget.steps


def check_trace(what, out, term, count, show_renaming):
    """Every "DEBUG [k]" line against the term before step k with its
    leftmost-outermost redex in brackets."""
    lines = [line for line in out.split("\n") if line.startswith("DEBUG [")]
    expected = list(ref.steps_of(term, count))
    expect_equal(what + ": trace lines", len(expected), len(lines))
    for k, ((before, path), line) in enumerate(zip(expected, lines), 1):
        marked = ref.render(before, show_renaming, mark=path)
        prefix = "DEBUG [%d] " % k
        if not line.startswith(prefix):
            raise Failure(what + ": trace line %d" % k, prefix + marked, line)
        shown = line[len(prefix):]
        if len(marked.encode()) <= TRACE_WIDTH:
            expect_equal(what + ": trace line %d" % k, marked, shown)
            continue
        left = shown.startswith(CUT)
        right = shown.endswith(CUT)
        window = shown[len(CUT) if left else 0:len(shown) - (len(CUT) if right else 0)]
        start = marked.find(window) if window else -1
        # The window is the part of the term around the redex, cut on the
        # sides where the term goes on.
        bracket = marked.find("[")
        ok = (start >= 0 and left == (start > 0) and right == (start + len(window) < len(marked))
              and start <= bracket < start + len(window) and len(window.encode()) >= TRACE_WIDTH)
        if not ok:
            raise Failure(what + ": trace line %d (cut)" % k, prefix + marked, line)


def check_display(what, default_text, renaming_text, nf):
    """Through --eval: the same term up to bound names, and the names shown
    by the display rule.  Returns a note when the rule itself gives a text
    that reads as another term (a name shown cut under a binder that shows
    the same text)."""
    try:
        parsed = ref.parse_printed(renaming_text)
    except ref.ParseError as e:
        raise Failure(what + ": unreadable term (%s)" % e, ref.render(nf, True), renaming_text)
    if not ref.alpha_equal_printed(renaming_text, nf, True):
        raise Failure(what + ": normal form (whole names)", ref.render(nf, True), renaming_text)
    expect_equal(what + ": display rule", ref.render(parsed, False), default_text)
    return capture_note(what, default_text, nf)


def capture_note(what, text, term):
    """Whether the printed text, read with ordinary scoping, is the term: each
    name shown free really free, each bound one bound where it stands."""
    if ref.alpha_equal_printed(text, term, False):
        return None
    return "%s: the display rule shows %.200s for %.200s" % (what, text, ref.render(term, True))


def pick_limits(rng, steps, count):
    if steps == 0:
        return []
    chosen = {1, steps - 1, steps} if count >= 3 else {rng.randrange(1, steps + 1)}
    while len(chosen) < min(count, steps):
        chosen.add(rng.randrange(1, steps + 1))
    return sorted(n for n in chosen if n >= 1)


class Case:
    def __init__(self, label, source, vrk_text=None, term=None, limit=None):
        self.label = label
        self.source = source      # .lcp text, or None for a random .vrk
        self.vrk_text = vrk_text
        self.term = term          # the --eval term
        self.limit = limit        # None: run to the normal form


def check_case(runner, case, index, options, rng, notes):
    """Returns "checked" or "skipped" (a term too large for the reference);
    appends to `notes` what the display rule shows ambiguously."""
    folder = os.path.join(runner.work, "case%04d" % index)
    os.makedirs(folder, exist_ok=True)
    if case.source is not None:
        with open(os.path.join(folder, "defs.lcl"), "w") as f:
            f.write('include "std.lcl"\n' + leftmost_programs.DEFINITIONS)
        with open(os.path.join(folder, "prog.lcp"), "w") as f:
            f.write('include "defs.lcl"\nprogram %s\n' % case.term)
        runner.compile("prog.lcp", folder)
        with open(os.path.join(folder, "prog.vrk"), encoding="latin-1") as f:
            vrk_text = f.read()
    else:
        vrk_text = case.vrk_text
        with open(os.path.join(folder, "prog.vrk"), "w", encoding="latin-1") as f:
            f.write(vrk_text)
    term = ref.load_vrk(vrk_text)
    cap = 40000
    limit = case.limit if case.limit is not None else 1_000_000
    try:
        nf, steps = reference_run(term, limit, cap)
    except ref.TooLarge:
        if case.source is not None:
            raise Failure("the reference's term grows past %d nodes" % cap, "", "")
        return "skipped"
    if case.source is not None and steps == limit:
        raise Failure("no normal form within %d steps" % limit, "", "")
    run_limit = str(case.limit) if case.limit is not None else NO_LIMIT
    big = ["--max-objects", NO_LIMIT]
    default_text = ref.render(nf, False)
    renaming_text = ref.render(nf, True)

    def execute(name, *extra):
        return runner.qel_run(["--execute", name, *extra], folder)

    expect_run("execute .vrk", execute("prog.vrk", "--max-steps", run_limit, *big), default_text, steps,
               case.limit, "prog.vrk")
    # Only an ambiguity that reduction brought in: a file may be written
    # with one from the start.
    if ref.alpha_equal_printed(ref.render(term, False), term, False):
        notes.append(capture_note("execute .vrk", default_text, nf))
    expect_run("execute .vrk --show-renaming", execute("prog.vrk", "--max-steps", run_limit, "--show-renaming", *big),
               renaming_text, steps, case.limit, "prog.vrk")
    if case.source is not None:
        expect_run("execute .lcp", execute("prog.lcp", "--max-steps", run_limit, "--libpath", runner.lib, *big),
                   default_text, steps, case.limit, "prog.vrk")
        evaluated = {}
        for flag in ([], ["--show-renaming"]):
            run = runner.qel_run(["--eval", case.term, "defs.lcl", "--libpath", runner.lib, "--max-steps", run_limit,
                                  *flag, *big], folder)
            expect_run("eval " + " ".join(flag), run, lambda t, f=tuple(flag): evaluated.__setitem__(f, t), steps,
                       case.limit, "eval.vrk")
        notes.append(check_display("eval", evaluated[()], evaluated[("--show-renaming",)], nf))

    for n in pick_limits(rng, steps, options.limits):
        partial, done = reference_run(term, n, None)
        expect_run("--max-steps %d" % n, execute("prog.vrk", "--max-steps", str(n), *big), ref.render(partial, False),
                   done, n, "prog.vrk")

    if steps <= options.trace_steps and term.size <= 4000:
        whole = rng.random() < 0.3
        flags = ["--show-renaming"] if whole else []
        rc, out, err = execute("prog.vrk", "--max-steps", run_limit, "--debug", *flags, *big)
        check_trace("--debug " + " ".join(flags), out, term, steps, whole)
        expect_run("--debug result", (rc, out, err), renaming_text if whole else default_text, steps, case.limit,
                   "prog.vrk")

    if rng.random() < options.budget_share:
        check_budget(runner, folder, term, nf, steps, rng)
    return "checked"


def check_budget(runner, folder, term, nf, steps, rng):
    """The object budget: where it trips, the printed term is the one after
    the steps the run reports."""
    for budget in sorted({rng.randrange(1, 3000) for _ in range(3)}):
        rc, out, err = runner.qel_run(["--execute", "prog.vrk", "--max-steps", str(max(steps, 1)) if steps else NO_LIMIT,
                                       "--max-objects", str(budget)], folder)
        text, stats = result_and_stats(out, "--max-objects %d" % budget)
        m = STOPPED.match(stats)
        if m is None:
            continue  # the budget was enough
        if "Maximum objects reached: %d" % budget not in out + err:
            raise Failure("--max-objects %d: message" % budget, "Maximum objects reached: %d" % budget, out + err)
        done = int(m.group(2))
        partial, _ = reference_run(term, done, None)
        expect_equal("--max-objects %d: term after %d steps" % (budget, done), ref.render(partial, False), text)


def hand_cases():
    for label, term in leftmost_programs.PROGRAMS:
        yield Case(label, source=True, term=term)


def random_cases(rng, count):
    generator = leftmost_random.Generator(rng)
    for i in range(count):
        declarations, program = generator.program()
        yield Case("random %d" % i, source=None, vrk_text=leftmost_random.write_vrk(declarations, program),
                   limit=rng.randrange(50, 3000))


def save(keep, index, case, failure):
    folder = os.path.join(keep, "case%04d" % index)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "failure.txt"), "w") as f:
        f.write("%s\n%s\n\nexpected:\n%s\n\ngot:\n%s\n" % (case.label, failure.what, failure.expected, failure.got))
    if case.vrk_text:
        with open(os.path.join(folder, "prog.vrk"), "w", encoding="latin-1") as f:
            f.write(case.vrk_text)
    if case.term:
        with open(os.path.join(folder, "term.txt"), "w") as f:
            f.write(case.term + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qel", required=True)
    parser.add_argument("--vrk", required=True)
    parser.add_argument("--lib", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cases", type=int, default=200, help="random programs")
    parser.add_argument("--limits", type=int, default=3, help="step limits tried per program")
    parser.add_argument("--trace-steps", type=int, default=120, help="runs up to this many steps check their trace")
    parser.add_argument("--budget-share", type=float, default=0.1, help="share of programs that try the object budget")
    parser.add_argument("--hand-only", action="store_true")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--keep", help="folder for the disagreements")
    parser.add_argument("--quiet", action="store_true")
    options = parser.parse_args()

    sys.setrecursionlimit(1_000_000)
    threading.stack_size(256 * 1024 * 1024)
    rng = random.Random(options.seed)
    cases = list(hand_cases())
    if not options.hand_only:
        cases += list(random_cases(rng, options.cases))
    seeds = [rng.randrange(1 << 30) for _ in cases]

    work = tempfile.mkdtemp(prefix="leftmost-")
    runner = Runner(options, work)
    failures = []
    notes = []
    counts = {"checked": 0, "skipped": 0}
    lock = threading.Lock()

    def one(index):
        case = cases[index]
        try:
            found = []
            outcome = check_case(runner, case, index, options, random.Random(seeds[index]), found)
            with lock:
                counts[outcome] += 1
                notes.extend("%s: %s" % (case.label, n) for n in found if n)
        except Failure as f:
            with lock:
                failures.append((index, case, f))
        except (ref.FormatError, ref.ParseError, subprocess.TimeoutExpired) as e:
            with lock:
                failures.append((index, case, Failure(type(e).__name__, "", str(e))))
        finally:
            shutil.rmtree(os.path.join(work, "case%04d" % index), ignore_errors=True)

    try:
        with ThreadPoolExecutor(max_workers=options.jobs) as pool:
            list(pool.map(one, range(len(cases))))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for index, case, f in sorted(failures, key=lambda x: x[0]):
        if not options.quiet:
            print("FAIL %s: %s\n  expected: %.300s\n  got:      %.300s" % (case.label, f.what, f.expected, f.got))
        if options.keep:
            save(options.keep, index, case, f)
    if notes and not options.quiet:
        print("NOTE %d printed terms read as other terms by the display rule itself, e.g.:" % len(notes))
        for n in sorted(notes)[:5]:
            print("  " + n)
    print("%d programs checked, %d skipped (terms too large), %d disagree" %
          (counts["checked"], counts["skipped"], len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
