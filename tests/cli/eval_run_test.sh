#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs qel --eval and qel --execute - as a user would: a term evaluated with
# the definitions of files gives what --execute gives for the same program
# written out, nothing is left in the current folder or the temporary folder,
# and errors come with the exit statuses of --execute.
set -u
qel="$1"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export TMPDIR="$work/tmp"; mkdir -p "$TMPDIR"
mkdir "$work/src" "$work/cwd"; cd "$work/cwd"
failures=0; passed=0
check() {  # description, condition...
  local what="$1"; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# The run's lines without the banner and the seconds, and with the program's name left out.
run_lines() { tail -n +3 "$1" | sed -e 's/ - [0-9]* sec(s)//' -e 's/^[^ ]*\.vrk - /PROGRAM - /'; }

cat >"$work/src/twice.lcl" <<'LCL'
include "std.lcl"
define _twice = ~g v. g (g v)
LCL
cat >"$work/src/prog.lcp" <<'LCP'
include "twice.lcl"
define _double = ~n. _add n n   // n + n
program _double _1
LCP
written_out() {  # term: prog.lcp with its program replaced by the term
  sed "s/^program .*/program $1/" "$work/src/prog.lcp" >"$work/src/written.lcp"
  "$qel" --execute "$work/src/written.lcp" --no-output-file >"$work/want.txt" 2>/dev/null
  rm -f "$work/src/written.lcp" "$work/src/written.vrk"
}

for term in '_double _3' '_twice _double _2' '_twice (~k. _succ k) _0' '_not _true'; do
  written_out "$term"
  "$qel" --eval "$term" "$work/src/prog.lcp" >"$work/got.txt" 2>"$work/err.txt"; status=$?
  check "--eval '$term' exits 0" test $status -eq 0
  check "--eval '$term' runs as the program written out" cmp -s <(run_lines "$work/want.txt") <(run_lines "$work/got.txt")
done

"$qel" --eval '_add _2 _3' >"$work/got.txt" 2>/dev/null; status=$?
check "without files the standard library is seen" test $status -eq 0
check "without files the result is named back" grep -qx '_5' "$work/got.txt"

# --quiet keeps the compiler's lines off standard error unless the compile fails.
"$qel" --eval '_add _2 _3' --quiet >"$work/got.txt" 2>"$work/err.txt"
check "--eval --quiet writes no compiler lines" test ! -s "$work/err.txt"
printf 'program ~x.x\n' | "$qel" --execute - --quiet >/dev/null 2>"$work/err.txt"
check "--execute - --quiet writes no compiler lines" test ! -s "$work/err.txt"
"$qel" --eval '_nosuch' --quiet >/dev/null 2>"$work/err.txt"
check "--eval --quiet still shows a failed compile" grep -q "unknown definition _nosuch" "$work/err.txt"

"$qel" --eval '_twice _not _false' "$work/src/twice.lcl" >"$work/got.txt" 2>/dev/null
check "a library's definitions and its includes are seen" grep -qx '_false' "$work/got.txt"

"$qel" --eval '_double _nosuch' "$work/src/prog.lcp" >/dev/null 2>"$work/err.txt"; status=$?
check "an unknown name in the term exits 1" test $status -eq 1
check "the message points into the term" grep -q "^'term' (1,9): error: unknown definition _nosuch" "$work/err.txt"

"$qel" --eval '_I' "$work/src/missing.lcp" >/dev/null 2>"$work/err.txt"; status=$?
check "a missing definition file exits 1" test $status -eq 1
check "a missing definition file is named" grep -q "missing.lcp" "$work/err.txt"

"$qel" --eval '_Y _I' --max-steps 50 >"$work/got.txt" 2>/dev/null; status=$?
check "--eval takes the run options; a broken-off run exits 3" test $status -eq 3
check "the step limit is the one given" grep -q 'maximum 50 step(s) reached - break$' "$work/got.txt"

"$qel" --eval >/dev/null 2>&1; check "--eval without a term exits 2" test $? -eq 2
"$qel" --eval '_I' notes.txt >/dev/null 2>&1; check "--eval with a file that is no .lcp or .lcl exits 2" test $? -eq 2
"$qel" --eval '_I' --execute x.vrk >/dev/null 2>&1; check "--eval with --execute exits 2" test $? -eq 2

# Standard input: includes are found from the current folder.
cp "$work/src/twice.lcl" .
written_out '_twice _double _1'
printf 'include "twice.lcl"\ndefine _double = ~n. _add n n\nprogram _twice _double _1\n' | "$qel" --execute - --no-output-file >"$work/got.txt" 2>/dev/null; status=$?
check "--execute - exits 0" test $status -eq 0
check "--execute - runs the program read" cmp -s <(run_lines "$work/want.txt") <(run_lines "$work/got.txt")
"$qel" --execute "$work/src/prog.lcp" --no-output-file >/dev/null 2>&1
"$qel" --execute - <"$work/src/prog.vrk" >"$work/got.txt" 2>/dev/null
check "--execute - also runs a compiled program" grep -qx '(~f.(~x.(f (f x))))' "$work/got.txt"
printf 'program _nosuch\n' | "$qel" --execute - >/dev/null 2>"$work/err.txt"; status=$?
check "a broken program on standard input exits 1" test $status -eq 1
check "its messages name standard input" grep -q "^'stdin' (1,9): error: unknown definition _nosuch" "$work/err.txt"

rm twice.lcl
check "nothing is left in the current folder" test -z "$(ls -A)"
check "nothing is left in the temporary folder" test -z "$(ls -A "$TMPDIR")"
check "no compiled program beside the sources but the one --execute made" test "$(ls "$work/src")" = "$(printf 'prog.lcp\nprog.vrk\ntwice.lcl')"

# A program of --eval writes no output file (it would go with its folder): a
# temporary folder with room for the compiled program but not for the run's
# long text leaves the run as it is.
printf 'define _i = ~x. x\n' >"$work/src/one.lcl"
term="$(printf '(~x. x) %.0s' $(seq 100))_i"
(ulimit -f 32; "$qel" --eval "$term" "$work/src/one.lcl" --debug 2>&1) | cat >"$work/out.txt"; status=${PIPESTATUS[0]}
check "--eval with a long text under a file size limit exits 0 (not $status)" test $status -eq 0
check "--eval tries no output file" bash -c "! grep -q \"Can't write the output file\" '$work/out.txt'"

# A temporary folder that cannot be made, or cannot take the compiled
# program: the message says why.
printf 'not a folder' >"$work/plain"
for run in "Not a directory:env TMPDIR=$work/plain" "File too large:ulimit -f 0;"; do
  reason="${run%%:*}"; setup="${run#*:}"
  (eval "$setup" '"$qel" --eval "_K a b" 2>&1') | cat >"$work/out.txt"; status=${PIPESTATUS[0]}
  check "--eval without a temporary folder for it exits 1 (not $status)" test $status -eq 1
  check "--eval without a temporary folder says why ($reason)" \
    grep -qx "qel: cannot write the compiled program into a temporary folder: $reason" "$work/out.txt"
done

echo "$passed passed, $failures failed"
test $failures -eq 0
