#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Sends signals to qel at random moments of long runs and checks what they
leave behind, round after round, for running by hand (it is random, and it
waits on the clock, so it is no test of the suite):

  tools/signal_tryout.py out/release/bin [--rounds N] [--seed S] [--only NAME]

Each round starts one scenario in a fresh folder (its own TMPDIR, settings
and history), sends one signal or two (the second microseconds or a good
part of a second after the first) and then checks that
  - the output file is the one from before the run or a complete new one,
  - no temporary file (.NAME.lco.XXXXXX, .NAME.vrk.XXXXXX) and no temporary
    folder (qel-run-XXXXXX and the like, in TMPDIR) is left,
  - no process of the round outlives qel,
  - the exit status is one the signals and the moment allow, and fits the
    output (status 3: a break statistics line; status 0: the whole run).
A round that breaks a rule is printed with its seed; --seed repeats it.
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

STOPS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
ENDINGS = [signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM]
ENDLESS = ["--max-steps", "18446744073709551615", "--max-objects", "4294967295"]
OLD_TEXT = "the output of an earlier run\n"
BREAK_LINE = re.compile(r"^\S+\.vrk - [0-9]+ step\(s\) - [0-9]+ sec\(s\) - break$", re.M)
STATISTICS_LINE = re.compile(r"^\S+\.vrk - .*sec\(s\)( - break)?$")
HANG_SECONDS = 120


class Scenario:
    """One way of running qel: the files it starts from, its arguments, what
    it reads on standard input, and the output file it writes (if any)."""

    def __init__(self, name, arguments, output=None, stdin=None, keep_stdin_open=False, finishes=False,
                 stop_ends_at_once=False):
        self.name = name
        self.arguments = arguments
        self.output = output  # the .lco, relative to the round's folder
        self.stdin = stdin  # bytes written to standard input, or None
        self.keep_stdin_open = keep_stdin_open  # the REPL waits for its next line
        self.finishes = finishes  # the run ends by itself, quickly
        self.stop_ends_at_once = stop_ends_at_once  # --check: a stop signal ends qel at once


def scenarios(fixtures):
    big_library = os.path.join(fixtures, "big.lcl")
    return [
        Scenario("execute endless", ["--execute", "omega.vrk"] + ENDLESS, output="omega.lco"),
        Scenario("execute growing trace", ["--execute", "grow.vrk", "--debug"] + ENDLESS, output="grow.lco"),
        Scenario("execute finishing", ["--execute", "factorial.vrk", "--debug"], output="factorial.lco",
                 finishes=True),
        Scenario("execute with vrk", ["--execute", "omega.lcp"] + ENDLESS, output="omega.lco"),
        Scenario("execute big compile", ["--execute", "big.lcp"] + ENDLESS, output="big.lco"),
        Scenario("eval endless", ["--eval", "(~x. x x) (~x. x x)"] + ENDLESS),
        Scenario("eval big library", ["--eval", "_omega", big_library] + ENDLESS),
        Scenario("execute stdin", ["--execute", "-"] + ENDLESS, stdin=b"program (~x. x x) (~x. x x)\n"),
        Scenario("execute stdin waiting", ["--execute", "-"] + ENDLESS, stdin=b"program (~x. x",
                 keep_stdin_open=True),
        Scenario("check", ["--check", "long.lct"], stop_ends_at_once=True),
        Scenario("repl endless term", ["--repl"], stdin=b":steps 18446744073709551615\n(~x. x x) (~x. x x)\n",
                 keep_stdin_open=True),
        Scenario("repl load", ["--repl"], stdin=(":load %s\n_omega\n" % big_library).encode(),
                 keep_stdin_open=True),
        Scenario("repl define", ["--repl"], stdin=(":load %s\ndefine _w = _omega\n:defs\n" % big_library).encode(),
                 keep_stdin_open=True),
    ]


def make_fixtures(folder, bin_dir):
    """The programs of the rounds, compiled once; each round copies them."""
    write = lambda name, text: open(os.path.join(folder, name), "w").write(text)
    write("omega.lcp", "program (~x. x x) (~x. x x)\n")
    write("grow.lcp", "program (~x. x x x) (~x. x x x)\n")
    write("factorial.lcp", 'include "std.lcl"\ndefine _fact = _Y (~self n. _iszero n _1 (_mul n (self (_pred n))))\n'
          "program _fact _3\n")
    # Many definitions: its compile takes a good part of a second.
    definitions = "".join("define _d%d = ~x. x (~y. y x) _d%d\n" % (i, i - 1) for i in range(1, 20000))
    write("big.lcl", "define _d0 = ~x. x\n" + definitions + "define _omega = (~x. x x) (~x. x x)\n")
    write("big.lcp", "define _d0 = ~x. x\n" + definitions + "program (~x. x x) (~x. x x)\n")
    write("long.lct", 'include "std.lcl"\ncheck [steps 100000000000] _omega diverges\n')
    vrk = os.path.join(bin_dir, "vrk")
    for name in ("omega", "grow", "factorial"):
        subprocess.run([vrk, os.path.join(folder, name + ".lcp")], check=True, stdout=subprocess.DEVNULL)


def environment_for(work):
    env = dict(os.environ)
    env["TMPDIR"] = os.path.join(work, "tmp")
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    env["XDG_STATE_HOME"] = os.path.join(work, "state")
    env["HOME"] = work
    for folder in ("tmp", "config", "state"):
        os.makedirs(os.path.join(work, folder), exist_ok=True)
    return env


def pause(rng, quick):
    """A quick pause spins for a few microseconds; a slow one sleeps."""
    if quick:
        end = time.perf_counter() + rng.uniform(0, 50e-6)
        while time.perf_counter() < end:
            pass
    else:
        time.sleep(rng.uniform(0.001, 0.4))


def leftovers(work, env):
    found = []
    for name in os.listdir(work):
        if re.match(r"^\..+\.(lco|vrk)\.", name):
            found.append(name)
    found += [os.path.join("TMPDIR", n) for n in os.listdir(env["TMPDIR"])]
    return found


def survivors(work):
    """Processes still running in the round's folder (a compiler, say)."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/cwd" % pid) == work:
                found.append(int(pid))
        except OSError:
            pass
    return found


def allowed_statuses(scenario, sent):
    """Every status the signals may leave, depending on when they came."""
    ended = {128 + s for s in sent}
    if scenario.finishes:
        ended |= {0, 3}
    first = sent[0]
    if first in STOPS and not scenario.stop_ends_at_once:
        ended.add(3)  # the stop, with the complete output
    if scenario.name.startswith("repl"):
        ended.add(0)  # a term stopped, then the end of the input
    return ended


def check_output(scenario, work, status, stdout, reference):
    """Problems with the output file and the status's fit to it."""
    problems = []
    if not scenario.output:
        return problems
    path = os.path.join(work, scenario.output)
    text = open(path, errors="replace").read() if os.path.exists(path) else None
    if text is None:
        return ["the output file is gone"]
    if text == OLD_TEXT:
        if status in (0, 3):
            problems.append("status %d but the old output file is still there" % status)
        return problems
    lines = text.splitlines()
    complete = lines and lines[0].startswith("Strategy: ") and STATISTICS_LINE.match(lines[-1])
    if not complete:
        problems.append("the output file is neither the old one nor complete: %d bytes, ends with %r"
                        % (len(text), text[-120:]))
    elif scenario.finishes and not BREAK_LINE.match(lines[-1]) and strip_time(text) != reference:
        problems.append("the finished run's output file differs from a run without signals")
    if status == 3 and not BREAK_LINE.search(stdout):
        problems.append("status 3 without a break statistics line on standard output")
    return problems


def strip_time(text):
    return re.sub(r" - [0-9]+ sec\(s\)", "", text)


def one_round(args, scenario, fixtures, seed):
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="round-", dir=args.base)
    for name in os.listdir(fixtures):
        shutil.copy(os.path.join(fixtures, name), work)
    if scenario.output:
        open(os.path.join(work, scenario.output), "w").write(OLD_TEXT)
    env = environment_for(work)
    signals = STOPS + ENDINGS
    sent = [rng.choice(signals)]
    second = rng.random() < 0.6
    if second:
        sent.append(rng.choice(signals))
    quick = rng.random() < 0.5
    delay = rng.uniform(0, 0.05) if scenario.finishes or rng.random() < 0.3 else rng.uniform(0, 1.5)

    stdout_path = os.path.join(work, "stdout.txt")
    with open(stdout_path, "wb") as out, open(os.path.join(work, "stderr.txt"), "wb") as err:
        process = subprocess.Popen([os.path.join(args.bin, "qel")] + scenario.arguments, cwd=work, env=env,
                                   stdin=subprocess.PIPE if scenario.stdin is not None else subprocess.DEVNULL,
                                   stdout=out, stderr=err)
        if scenario.stdin is not None:
            try:
                process.stdin.write(scenario.stdin)
                process.stdin.flush()
                if not scenario.keep_stdin_open:
                    process.stdin.close()
            except BrokenPipeError:
                pass
        time.sleep(delay)
        for i, s in enumerate(sent):
            if i > 0:
                pause(rng, quick)
            try:
                process.send_signal(s)
            except ProcessLookupError:
                pass
        if scenario.keep_stdin_open:
            # The REPL goes on after a stopped term: the end of its input ends it.
            time.sleep(0.3)
            try:
                process.stdin.close()
            except BrokenPipeError:
                pass
        try:
            status = process.wait(timeout=HANG_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            status = process.wait()
            hung = True
        else:
            hung = False
    status = 128 - status if status < 0 else status
    stdout = open(stdout_path, errors="replace").read()
    problems = []
    if hung:
        problems.append("qel did not end within %d s" % HANG_SECONDS)
    elif status not in allowed_statuses(scenario, sent):
        problems.append("status %d" % status)
    problems += check_output(scenario, work, status, stdout, args.references.get(scenario.output))
    time.sleep(0.05)  # a child that is ending shows its end
    if (left := leftovers(work, env)):
        problems.append("left behind: " + ", ".join(left))
    if (alive := survivors(work)):
        problems.append("still running: " + ", ".join(map(str, alive)))
        for pid in alive:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    description = "%s: %s%s after %.3f s, status %d" % (
        scenario.name, "+".join(signal.Signals(s).name for s in sent),
        (" (quick)" if quick else " (slow)") if second else "", delay, status)
    if problems:
        err = open(os.path.join(work, "stderr.txt"), errors="replace").read()
        print("FAULT seed %d %s\n  %s\n  stderr: %s" % (seed, description, "\n  ".join(problems), err[-600:]))
        return False
    if args.verbose:
        print("ok   seed %d %s" % (seed, description))
    shutil.rmtree(work, ignore_errors=True)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bin", help="the folder of qel and vrk")
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--seed", type=int, help="run this one round only")
    parser.add_argument("--only", help="the scenarios whose name contains this")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    args.base = tempfile.mkdtemp(prefix="signal-tryout-")
    fixtures = os.path.join(args.base, "fixtures")
    os.makedirs(fixtures)
    make_fixtures(fixtures, args.bin)
    chosen = [s for s in scenarios(fixtures) if not args.only or args.only in s.name]
    # The finished runs' output, as a run without signals writes it.
    args.references = {}
    for scenario in chosen:
        if scenario.finishes:
            work = tempfile.mkdtemp(dir=args.base)
            for name in os.listdir(fixtures):
                shutil.copy(os.path.join(fixtures, name), work)
            subprocess.run([os.path.join(args.bin, "qel")] + scenario.arguments, cwd=work, env=environment_for(work),
                           stdout=subprocess.DEVNULL, check=True)
            args.references[scenario.output] = strip_time(open(os.path.join(work, scenario.output)).read())
    seeds = [args.seed] if args.seed is not None else [random.randrange(1 << 30) for _ in range(args.rounds)]
    faults = 0
    for seed in seeds:
        scenario = chosen[seed % len(chosen)]
        if not one_round(args, scenario, fixtures, seed):
            faults += 1
    print("%d rounds, %d faults (folders of faulty rounds kept under %s)" % (len(seeds), faults, args.base))
    if faults == 0:
        shutil.rmtree(args.base, ignore_errors=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
