#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs clang-tidy with the checks of .clang-tidy over the lines of C++ files
that a change touched, and fails when it reports anything.

The change is everything since BASE, uncommitted edits included.  Without
--base: on a branch other than main, its merge base with main; on main, the
first parent of HEAD, so that a merged branch is checked as a whole by its
merge commit.  Only the touched lines are judged, so old code that a change
passes by does not fail it; a header is checked through one file that
includes it.
"""

import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
from pathlib import Path

HUNK = re.compile(r"^@@ -\d+(?:,\d+)? \+(\d+)(?:,(\d+))? @@")
DIAGNOSTIC = re.compile(r"^\S+:\d+:\d+: (error|warning): ")


def git(*args, check=True):
    result = subprocess.run(["git", *args], capture_output=True, text=True)
    if check and result.returncode != 0:
        sys.exit(f"git {' '.join(args)} failed: {result.stderr.strip()}")
    return result


def default_base():
    branch = git("rev-parse", "--abbrev-ref", "HEAD").stdout.strip()
    if branch != "main" and git("rev-parse", "-q", "--verify", "main", check=False).returncode == 0:
        return git("merge-base", "HEAD", "main").stdout.strip(), "the merge base with main"
    if git("rev-parse", "-q", "--verify", "HEAD^1", check=False).returncode == 0:
        return "HEAD^1", "the first parent of HEAD"
    return None, "no earlier commit"


def touched_lines(base):
    """{path: [[first, last], ...]} of the lines added or changed since base."""
    diff = git("diff", "-U0", "--no-color", "--no-ext-diff", "--diff-filter=AMR", base, "--", "*.cpp", "*.h").stdout
    lines, current = {}, None
    for line in diff.splitlines():
        if line.startswith("+++ "):
            current = line[6:] if line.startswith("+++ b/") else None
        elif current and (match := HUNK.match(line)):
            first, count = int(match.group(1)), int(match.group(2) or "1")
            if count > 0:
                lines.setdefault(current, []).append([first, first + count - 1])
    return lines


def includer(header, units):
    """A file of the compile database that includes `header`, or None."""
    same_stem = header.with_suffix(".cpp")
    if same_stem in units:
        return same_stem
    pattern = re.compile(r'#\s*include\s*"(?:[^"]*/)?' + re.escape(header.name) + '"')
    for unit in sorted(units):
        try:
            if pattern.search(unit.read_text(errors="replace")):
                return unit
        except OSError:
            continue
    return None


def new_findings(output, seen):
    """The diagnostics of `output` (each with its quoted code) not in `seen`;
    a header's finding is reported by every file that includes it."""
    kept, keep = [], False
    for line in output.splitlines():
        if DIAGNOSTIC.match(line):
            keep = line not in seen
            seen.add(line)
        elif re.match(r"^\d+ (warnings?|errors?)( and \d+ errors?)? generated", line):
            keep = False
            continue
        if keep:
            kept.append(line)
    return kept


def tidy(unit, build, line_filter):
    command = ["clang-tidy", "-p", str(build), "--quiet", "--header-filter=.*", f"--line-filter={line_filter}",
               "--extra-arg=-Wno-unknown-warning-option", "--extra-arg=-Wno-error", str(unit)]
    result = subprocess.run(command, capture_output=True, text=True)
    return unit, result.returncode, result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=Path, help="a configured build folder with compile_commands.json")
    parser.add_argument("--base", help="the commit the change is counted from")
    parser.add_argument("--jobs", type=int, default=min(os.cpu_count() or 1, 8))
    args = parser.parse_args()

    root = Path(git("rev-parse", "--show-toplevel").stdout.strip())
    os.chdir(root)
    base, why = (args.base, "as asked") if args.base else default_base()
    if base is None:
        print("clang-tidy: no earlier commit to compare with, nothing to check")
        return 0
    database = args.build.resolve() / "compile_commands.json"
    if not database.is_file():
        sys.exit(f"clang-tidy: {database} is missing; configure the build first")
    units = {Path(entry["file"]).resolve() for entry in json.loads(database.read_text())}

    lines = touched_lines(base)
    checked = set()
    for name in lines:
        path = (root / name).resolve()
        if path.suffix == ".cpp" and path in units:
            checked.add(path)
        elif path.suffix == ".h" and (unit := includer(path, units)) is not None:
            checked.add(unit)
    print(f"clang-tidy: {len(lines)} changed files since {base[:12]} ({why}), {len(checked)} to compile")
    if not checked:
        return 0

    line_filter = json.dumps([{"name": name, "lines": ranges} for name, ranges in sorted(lines.items())])
    failed, seen = False, set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for unit, status, output in pool.map(lambda u: tidy(u, args.build, line_filter), sorted(checked)):
            if status == 0:
                continue
            failed = True
            findings = new_findings(output, seen)
            if findings or not any(DIAGNOSTIC.match(line) for line in output.splitlines()):
                print(f"-- {unit.relative_to(root)}")
                print("\n".join(findings or output.splitlines()[-5:]))
    print(f"clang-tidy: {'%d findings' % len(seen) if failed else 'nothing found'}")
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())
