#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs random compiled programs through the model and through `qel --execute`
and compares what both write.

    run_differential.py --qel PATH [--seed N] [--cases N] [--keep DIR] [--quiet]
    run_differential.py --qel PATH --program FILE [-- OPTIONS...]

For a program that loads, the output file (when written) and standard output
after the two banner lines must equal the model's run text, apart from the
seconds figure; standard error must be empty; the exit status is 3 for a run
that ends in "- break" and 0 otherwise.  For a program that does not load,
standard error must hold the model's messages, nothing but the banner goes to
standard output, and no output file appears.  Every disagreement is saved
under --keep (program, options, both texts).  The exit status is 1 when any
case disagrees.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

# Running the tests leaves nothing behind in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generate          # noqa: E402
import reference         # noqa: E402

SECONDS = re.compile(r" - [0-9]+ sec\(s\)")


def normalise(text):
    return SECONDS.sub(" - N sec(s)", text)


class Case:
    def __init__(self, index, program, options, stored, settings):
        self.index = index
        self.program = program
        self.options = options
        self.stored = stored
        self.settings = settings


def write_store(config, stored):
    folder = os.path.join(config, "TRVA")
    os.makedirs(folder, exist_ok=True)
    ini = os.path.join(folder, "Qelwright.ini")
    if not stored:
        if os.path.exists(ini):
            os.remove(ini)
        return
    with open(ini, "w") as handle:
        handle.write("[Settings]\n")
        for key, value in stored.items():
            handle.write("Interpreter\\%s=%d\n" % (key, value))


def run_engine(qel, workdir, case):
    program, options = case.program, case.options
    config = os.path.join(workdir, "config")
    run_dir = os.path.join(workdir, "run")
    os.makedirs(config, exist_ok=True)
    os.makedirs(run_dir, exist_ok=True)
    write_store(config, case.stored)
    path = os.path.join(run_dir, "prog.vrk")
    with open(path, "w", encoding="latin-1", newline="") as handle:
        handle.write(program)
    lco = os.path.join(run_dir, "prog.lco")
    if os.path.exists(lco):
        os.remove(lco)
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    try:
        done = subprocess.run([qel, "--execute", path] + options, cwd=run_dir, env=env,
                              capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return path, None
    lco_text = None
    if os.path.exists(lco):
        with open(lco, "rb") as handle:
            lco_text = handle.read().decode("latin-1")
    return path, (done.returncode, done.stdout.decode("latin-1"),
                  done.stderr.decode("latin-1"), lco_text)


def compare(case, path, engine, outcome):
    """A list of reasons why the engine's run differs from the model's."""
    if engine is None:
        return ["the engine did not finish within 60 seconds"]
    status, stdout, stderr, lco = engine
    lines = stdout.split("\n")
    after_banner = "\n".join(lines[2:]) if len(lines) > 2 else ""
    problems = []
    if outcome.text is None:
        want = "".join(m + "\n" for m in outcome.messages)
        if stderr != want:
            problems.append("messages: want %r, got %r" % (want, stderr))
        if after_banner:
            problems.append("text after the banner of a failed load")
        if lco is not None:
            problems.append("an output file after a failed load")
        if status != 1:
            problems.append("exit status %d, want 1" % status)
        return problems
    want = normalise(outcome.text)
    if normalise(after_banner) != want:
        problems.append("standard output differs")
    if case.settings.get("output_file", True):
        if lco is None:
            problems.append("no output file")
        elif normalise(lco) != want:
            problems.append("output file differs")
    elif lco is not None:
        problems.append("an output file although --no-output-file")
    if stderr:
        problems.append("standard error: %r" % stderr)
    want_status = 3 if outcome.broken else 0
    if status != want_status:
        problems.append("exit status %d, want %d" % (status, want_status))
    if " 0 sec(s)" in after_banner:
        problems.append("0 seconds reported")
    return problems


def save(keep, case, engine, outcome, problems):
    folder = os.path.join(keep, "case%05d" % case.index)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "prog.vrk"), "w", encoding="latin-1", newline="") as h:
        h.write(case.program)
    with open(os.path.join(folder, "options"), "w") as h:
        h.write(" ".join(case.options) + "\n")
        for key, value in case.stored.items():
            h.write("stored %s=%d\n" % (key, value))
    with open(os.path.join(folder, "problems"), "w") as h:
        h.write("\n".join(problems) + "\n")
    with open(os.path.join(folder, "want"), "w", encoding="latin-1") as h:
        h.write(outcome.text if outcome.text is not None else "\n".join(outcome.messages))
    if engine is not None:
        status, stdout, stderr, lco = engine
        with open(os.path.join(folder, "got"), "w", encoding="latin-1") as h:
            h.write("\n".join(stdout.split("\n")[2:]) + stderr)


def settings_of(options):
    settings = {}
    words = iter(options)
    for word in words:
        if word == "--max-steps":
            settings["max_steps"] = int(next(words))
        elif word == "--max-objects":
            settings["max_objects"] = int(next(words))
        elif word in ("--normal", "--applicative"):
            settings["normal"] = word == "--normal"
        elif word == "--debug":
            settings["debug"] = True
        elif word == "--retranslation":
            settings["mode"] = next(words)
        elif word == "--show-renaming":
            settings["show_renaming"] = True
        elif word == "--no-output-file":
            settings["output_file"] = False
    return settings


def compare_one(args):
    with open(args.program, "rb") as handle:
        program = handle.read().decode("latin-1")
    settings = settings_of(args.options)
    case = Case(0, program, args.options, {}, settings)
    model_settings = {k: v for k, v in settings.items() if k != "output_file"}
    outcome = reference.simulate_deep_stack("prog.vrk", program, **model_settings)
    workdir = tempfile.mkdtemp(prefix="qel-diff-")
    try:
        path, engine = run_engine(args.qel, workdir, case)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    problems = compare(case, path, engine, outcome)
    if problems:
        print("; ".join(problems))
        print("---- model")
        print(outcome.text if outcome.text is not None else "\n".join(outcome.messages))
        if engine is not None:
            print("---- engine")
            print("\n".join(engine[1].split("\n")[2:]) + engine[2])
        return 1
    print("agree")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qel", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cases", type=int, default=200)
    parser.add_argument("--keep", default=None)
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--work-limit", type=int, default=3_000_000,
                        help="model work (node visits) after which a case is left out")
    parser.add_argument("--program", help="compare one given file instead of random ones")
    parser.add_argument("options", nargs="*", help="run options for --program")
    args = parser.parse_args()
    if args.program:
        return compare_one(args)

    rng = random.Random(args.seed)
    workdir = tempfile.mkdtemp(prefix="qel-diff-")
    ran = skipped = failed = 0
    rule_counts = {}
    with_rules = 0
    started = time.time()
    try:
        for index in range(args.cases):
            program = generate.make_program(rng)
            options, stored, settings = generate.make_options(
                rng, generate.loaded_node_count(program))
            case = Case(index, program, options, stored, settings)
            model_settings = {k: v for k, v in settings.items() if k != "output_file"}
            outcome = reference.simulate_deep_stack("prog.vrk", program,
                                                    work_limit=args.work_limit, **model_settings)
            if outcome.too_long:
                skipped += 1
                continue
            path, engine = run_engine(args.qel, workdir, case)
            ran += 1
            with_rules += 1 if outcome.rules else 0
            for rule in outcome.rules:
                rule_counts[rule] = rule_counts.get(rule, 0) + 1
            problems = compare(case, path, engine, outcome)
            if problems:
                failed += 1
                if not args.quiet:
                    print("case %d (%s%s): %s" % (index, " ".join(options),
                          "".join(" [%s=%d]" % kv for kv in stored.items()), "; ".join(problems)))
                if args.keep:
                    save(args.keep, case, engine, outcome, problems)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    print("seed %d: %d cases run, %d disagree, %d too long for the model (%.1f s)"
          % (args.seed, ran, failed, skipped, time.time() - started))
    print("%d cases where a sound-result rule changed the run: %s"
          % (with_rules, ", ".join("%s %d" % kv for kv in sorted(rule_counts.items()))))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
