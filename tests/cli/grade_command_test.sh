#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Grades a class of fixture submissions with qel --grade: one right, one
# wrong, one without an answer, one that does not compile and a folder that
# is not there; checks the
# lines, the exit status, the CSV table cell by cell and that every failure
# in the HTML page links to its output.
#   grade_command_test.sh QEL FIXTURES
set -u
qel="$1"; fixtures="$2"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export TMPDIR="$work/tmp"; mkdir -p "$TMPDIR"
source "$(dirname "$0")/script_checks.sh"

cp -r "$fixtures" "$work/class"; cd "$work/class"
"$qel" --grade tests.lct right wrong partial broken/ absent --output "$work/out/grades" --jobs 3 >"$work/out.txt" 2>"$work/err.txt"
status=$?
check "a class with failures exits 5" test $status -eq 5
check "nothing on standard error ($(cat "$work/err.txt"))" test ! -s "$work/err.txt"

broken="'broken/answers.lcl' (3,23): error: unbalanced parenthesis: '(' is not closed before 'define'"
cat >"$work/want.txt" <<OUT
right: 4 passed, 0 failed
wrong: 1 passed, 3 failed
partial: 3 passed, 1 failed
broken: 0 passed, 4 failed; does not compile: $broken
absent: 0 passed, 4 failed; does not compile: no such folder: absent
Wrote $work/out/grades.csv and $work/out/grades.html
OUT
same "one line for each submission" "$work/want.txt" "$work/out.txt"

printf '%s\r\n' \
  'student,line 5: _double _3 == 6,line 6: _xor _true _true = _false,line 7: _fact _4 == 24,line 8: _forever diverges,passed,message' \
  'right,PASS,PASS,PASS,PASS,4,' \
  'wrong,FAIL,FAIL,PASS,FAIL,1,' \
  'partial,PASS,PASS,PASS,FAIL,3,' \
  "broken,FAIL,FAIL,FAIL,FAIL,0,\"$broken\"" \
  'absent,FAIL,FAIL,FAIL,FAIL,0,no such folder: absent' >"$work/want.csv"
same "the CSV table" "$work/want.csv" "$work/out/grades.csv"

html="$work/out/grades.html"
check "the HTML page parses" xmllint --html --noout "$html"
links="$(grep -o 'href="#[^"]*"' "$html" | sed 's/href="#//; s/"$//' | sort -u)"
check "the failures link to 6 places: 3 of wrong, 1 for each other row" test "$(wc -l <<<"$links")" -eq 6
for target in $links; do
  check "the link #$target leads to an output" grep -q "id=\"$target\"" "$html"
done
check "a failure's output shows the run" grep -q '<p>FAIL line 5: _double _3 == 6: got 9</p>' "$html"
check "the run's lines are there" grep -q '^tests-line5.vrk - 10 step(s) - 10 reduction(s)' "$html"
check "the compiler's message of the broken one is there" grep -qF "$broken" "$html"
check "a check without its answer fails alone, with the compiler's message" \
  grep -qF "<p>FAIL line 8: _forever diverges: the check does not compile: 'tests.lct' (8,7): error: unknown definition _forever" "$html"

# The same class graded twice gives the same table, whatever the order the
# checks end in.
"$qel" --grade tests.lct right wrong partial broken/ absent --output "$work/again" --jobs 1 >/dev/null 2>&1
same "grading again gives the same table" "$work/out/grades.csv" "$work/again.csv"

# A reference answer beside the test file is not taken for a student's.
cp right/answers.lcl answers.lcl; mkdir empty
"$qel" --grade tests.lct empty --output "$work/empty" >/dev/null 2>&1; status=$?
check "a folder without the answers fails (status $status)" test $status -eq 5
check "its message says the include is missing" \
  grep -q "^empty,FAIL,FAIL,FAIL,FAIL,0,\"'tests.lct' (3,9): error: include file \"\"answers.lcl\"\" not found (looked for empty/answers.lcl," \
  "$work/empty.csv"
rm answers.lcl

# Every submission passing exits 0; a test file whose checks are not well
# formed grades nothing.
"$qel" --grade tests.lct right --output "$work/one" >/dev/null 2>&1; status=$?
check "a class that passes exits 0" test $status -eq 0
printf 'include "answers.lcl"\ncheck _double _3 == three\n' >bad.lct
"$qel" --grade bad.lct right --output "$work/bad" >/dev/null 2>"$work/err.txt"; status=$?
check "a malformed test file exits 1" test $status -eq 1
check "its message names the place" grep -q "^'bad.lct' (2,21): error: expected a value" "$work/err.txt"
check "nothing is written for it" test ! -e "$work/bad.csv"
printf 'include "answers.lcl"\ncheck _double _3 == 6\ncheck (_double _3 == 6\n' >bad.lct
"$qel" --grade bad.lct right --output "$work/bad" >/dev/null 2>"$work/err.txt"; status=$?
check "a test file whose term does not parse exits 1 (status $status)" test $status -eq 1
check "its message names the place" grep -q "^'bad.lct' (3,7): error: unbalanced parenthesis" "$work/err.txt"
check "nothing is written for it" test ! -e "$work/bad.csv"
"$qel" --grade missing.lct right --output "$work/none" >/dev/null 2>"$work/err.txt"; status=$?
check "a missing test file exits 1" test $status -eq 1
check "a missing test file is named" grep -q "^'missing.lct' (1,1): error: cannot read the test file: file not found" "$work/err.txt"
"$qel" --grade tests.lct right --output "$work/out.txt/g" >/dev/null 2>"$work/err.txt"; status=$?
check "an unwritable table exits 1" test $status -eq 1
check "an unwritable table is named" grep -q "^qel: cannot write $work/out.txt/g.csv" "$work/err.txt"

finish
