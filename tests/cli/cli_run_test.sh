#!/usr/bin/env bash
# Runs qel --execute as a user would and checks the output file, the standard
# streams and the exit status.
set -u
qel="$1"; fixtures="$2"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
failures=0; passed=0
check() {  # description, condition...
  local what="$1"; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

cp "$fixtures/kiz.vrk" "$work/k i z.vrk"
"$qel" --execute "$work/k i z.vrk" >"$work/out.txt" 2>"$work/err.txt"; status=$?
check "normal run exits 0" test $status -eq 0
sed 's/kiz\.vrk/k i z.vrk/' "$fixtures/kiz.expected" | sed 's/ - [0-9]* sec(s)$//' >"$work/want.txt"
sed 's/ - [0-9]* sec(s)$//' "$work/k i z.lco" >"$work/got.txt"
check "the .lco holds the run from the strategy line to the statistics line" cmp -s "$work/want.txt" "$work/got.txt"
check "standard output starts with the banner" grep -q '^Lambda Calculus Interpreter Engine V1.0 Build: ' "$work/out.txt"
tail -n +3 "$work/out.txt" | sed 's/ - [0-9]* sec(s)$//' >"$work/outrun.txt"
check "standard output after the banner equals the .lco" cmp -s "$work/outrun.txt" "$work/got.txt"

rm -f "$work/k i z.lco"
"$qel" --execute "$work/k i z.vrk" --max-steps 2 --no-output-file >"$work/out.txt" 2>&1; status=$?
check "step limit exits 3" test $status -eq 3
check "step limit gives the break line" grep -q '^k i z.vrk - maximum 2 step(s) reached - break$' "$work/out.txt"
check "--no-output-file writes no .lco" test ! -e "$work/k i z.lco"

"$qel" --execute "$work/k i z.vrk" --applicative --retranslation none --no-output-file >"$work/out.txt" 2>&1
check "applicative strategy line" grep -q '^Strategy: applicative order$' "$work/out.txt"
check "no retranslation" bash -c "! grep -q Retranslating '$work/out.txt'"

"$qel" --execute "$work/missing.vrk" >/dev/null 2>"$work/err.txt"; status=$?
check "a missing program exits 1" test $status -eq 1
check "a missing program is reported on standard error" test -s "$work/err.txt"

printf '\x00\xff junk' >"$work/junk.vrk"
"$qel" --execute "$work/junk.vrk" >/dev/null 2>"$work/err.txt"; status=$?
check "junk exits 1" test $status -eq 1

"$qel" --execute "$work/k i z.vrk" --max-steps ten >/dev/null 2>"$work/err.txt"; status=$?
check "a bad option exits 2" test $status -eq 2
check "a bad option gives a one-line reason" test "$(wc -l <"$work/err.txt")" -eq 1
"$qel" --help >/dev/null; check "--help exits 0" test $? -eq 0
"$qel" --version | grep -q '^qel '; check "--version names the program" test $? -eq 0

echo "$passed passed, $failures failed"
test $failures -eq 0
