#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs qel as a Unix user would (options, pipes, missing tools,
# folders named like programs) and checks the output file, the standard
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
last_line() { tail -n 1 "$1" 2>/dev/null; }

# --- a normal run, and the options that shape it -----------------------------
cp "$fixtures/kiz.vrk" "$work/k i z.vrk"
"$qel" --execute "$work/k i z.vrk" >"$work/out.txt" 2>"$work/err.txt"; status=$?
check "normal run exits 0" test $status -eq 0
sed 's/kiz\.vrk/k i z.vrk/' "$fixtures/kiz.expected" | sed 's/ - [0-9]* sec(s)$//' >"$work/want.txt"
sed 's/ - [0-9]* sec(s)$//' "$work/k i z.lco" >"$work/got.txt"
check "the .lco holds the run from the strategy line to the statistics line" cmp -s "$work/want.txt" "$work/got.txt"
check "standard output starts with the banner" grep -q '^Lambda Calculus Interpreter Engine V1.0 Build: ' "$work/out.txt"
tail -n +3 "$work/out.txt" | sed 's/ - [0-9]* sec(s)$//' >"$work/outrun.txt"
check "standard output after the banner equals the .lco" cmp -s "$work/outrun.txt" "$work/got.txt"

cp "$work/k i z.lco" "$work/plain.lco"
"$qel" --execute "$work/k i z.vrk" --decode >"$work/decoded.txt" 2>&1
check "--decode adds one line after the run's text" \
  bash -c "diff <(head -n -1 '$work/decoded.txt' | sed 's/ - [0-9]* sec(s)\$//') <(sed 's/ - [0-9]* sec(s)\$//' '$work/out.txt') >/dev/null"
check "--decode says when the result has no value" test "$(tail -n 1 "$work/decoded.txt")" = "Value: none"
printf '@ADR 7\n@DCL 0\n@PRG\n1 #@COM (\n2 #@ABS n\n.\n3 #@ABS f\n.\n4 #@ABS x\n.\n5 #@COM (\n6 #@VAR f\n7 #@VAR x\n)\n)\n)\n)\n8 #@ANY z\n)\n' >"$work/one.vrk"
sed -i 's/@ADR 7/@ADR 8/' "$work/one.vrk"
"$qel" --execute "$work/one.vrk" --decode --no-output-file >"$work/decoded.txt" 2>&1
check "--decode reads a numeral" test "$(tail -n 1 "$work/decoded.txt")" = "Value: 1"
"$qel" --execute "$work/one.vrk" --decode --no-output-file --max-steps 2 >"$work/decoded.txt" 2>&1
check "--decode gives no value after a break, and says why" \
  test "$(tail -n 1 "$work/decoded.txt")" = "Value: none (the run was broken off)"
check "--decode leaves the .lco as it was" cmp -s "$work/k i z.lco" "$work/plain.lco"

rm -f "$work/k i z.lco"
"$qel" --execute "$work/k i z.vrk" --quiet >"$work/out.txt" 2>&1; status=$?
printf '(~x.x)\nI\n' >"$work/want.txt"
check "--quiet exits 0" test $status -eq 0
check "--quiet shows the result lines and the statistics line only" \
  bash -c "head -n 2 '$work/out.txt' | cmp -s - '$work/want.txt' && test \$(wc -l <'$work/out.txt') -eq 3 &&
           tail -n 1 '$work/out.txt' | grep -q '^k i z.vrk - 5 step(s) - 2 reduction(s) - [0-9]* sec(s)\$'"
check "--quiet leaves the .lco whole" grep -q '^Strategy: normal order$' "$work/k i z.lco"
# A result that renders as nothing (a name shown without its "_..." part)
# still has its line.
printf '@ADR 1\n@DCL 0\n@PRG\n1 #@ANY _b\n' >"$work/blank.vrk"
"$qel" --execute "$work/blank.vrk" --quiet --retranslation none >"$work/out.txt" 2>&1
check "--quiet keeps a result line that renders as nothing" \
  bash -c "test \$(wc -l <'$work/out.txt') -eq 2 && head -n 1 '$work/out.txt' | grep -qx ''"
"$qel" --execute "$work/k i z.vrk" --quiet --max-objects 10 >"$work/out.txt" 2>"$work/err.txt"
check "--quiet sends the note on the object budget to standard error" \
  bash -c "grep -qx 'Maximum objects reached: 10' '$work/err.txt' && ! grep -q Maximum '$work/out.txt' &&
           tail -n 1 '$work/out.txt' | grep -q '^k i z.vrk - .* - break\$'"
"$qel" --execute "$work/k i z.vrk" --quiet --max-steps 6 >"$work/out.txt" 2>"$work/err.txt"
check "--quiet sends the note on a cut retranslation to standard error" \
  bash -c "grep -qx 'Retranslation: reducing the definitions reached the step limit at I; it and the definitions after it were matched as written.' '$work/err.txt' &&
           ! grep -q Retranslation '$work/out.txt'"

rm -f "$work/k i z.lco"
"$qel" --execute "$work/k i z.vrk" --max-steps 2 --no-output-file >"$work/out.txt" 2>&1; status=$?
check "step limit exits 3" test $status -eq 3
check "step limit gives the break line" grep -q '^k i z.vrk - maximum 2 step(s) reached - break$' "$work/out.txt"
check "--no-output-file writes no .lco" test ! -e "$work/k i z.lco"

"$qel" --execute "$work/k i z.vrk" --applicative --retranslation none --no-output-file >"$work/out.txt" 2>&1
check "applicative strategy line" grep -q '^Strategy: applicative order$' "$work/out.txt"
check "no retranslation" bash -c "! grep -q Retranslating '$work/out.txt'"

# --- programs that cannot run, and bad command lines --------------------------
"$qel" --execute "$work/missing.vrk" >/dev/null 2>"$work/err.txt"; status=$?
check "a missing program exits 1" test $status -eq 1
check "a missing program is reported on standard error" test -s "$work/err.txt"

printf '\x00\xff junk' >"$work/junk.vrk"
"$qel" --execute "$work/junk.vrk" >/dev/null 2>"$work/err.txt"; status=$?
check "junk exits 1" test $status -eq 1

for args in "--execute k.vrk --max-steps ten" "-v" "--frobnicate" "a.qel b.qel" "--quiet" "--execute"; do
  # shellcheck disable=SC2086
  "$qel" $args >"$work/out.txt" 2>"$work/err.txt"; status=$?
  check "'qel $args' is a usage error (status 2)" test $status -eq 2
  check "'qel $args' gives a one-line reason and nothing on standard output" \
    bash -c "test \$(wc -l <'$work/err.txt') -eq 1 && test ! -s '$work/out.txt'"
done
for option in -h --help; do
  "$qel" $option >"$work/out.txt"; status=$?
  check "$option exits 0 and shows the usage" bash -c "test $status -eq 0 && grep -q '^usage: qel' '$work/out.txt'"
done
for option in -V --version; do
  "$qel" $option | grep -q '^qel [0-9.]* (build '; check "$option names the program and its build" test $? -eq 0
done

# Without --execute qel hands over to the window program, which says plainly
# that it has no display to open a window on.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$qel" >/dev/null 2>"$work/err.txt"; status=$?
check "the window program is reached and reports the missing display" \
  bash -c "test $status -eq 1 && grep -q 'no display' '$work/err.txt'"
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:59173 "$qel" >/dev/null 2>"$work/err.txt"; status=$?
check "a display that cannot be opened is named, with status 1 and no abort" \
  bash -c "test $status -eq 1 && grep -q 'cannot open a window on the display :59173' '$work/err.txt'"

# Started directly, under a file size limit, the window program reports a
# write it cannot make instead of being killed: here the line about the
# missing display, into a file that may not grow.
(ulimit -f 0; env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$(dirname "$qel")/qel-window" \
  >/dev/null 2>"$work/err.txt"); status=$?
check "qel-window under a file size limit ends with status 1, not killed (status $status)" test $status -eq 1

# --- a closed standard output --------------------------------------------------
cp "$fixtures/omega.vrk" "$work/omega.vrk"
"$qel" --execute "$work/omega.vrk" --debug --max-steps 3000 | head -n 1 >"$work/head.txt"
status=${PIPESTATUS[0]}
check "a closed pipe does not end the run (same status as without it)" test "$status" -eq 3
check "head got the first line" grep -q '^Lambda Calculus' "$work/head.txt"
check "a closed pipe leaves a complete .lco" \
  test "$(last_line "$work/omega.lco")" = "omega.vrk - maximum 3000 step(s) reached - break"
# A standard output that takes nothing (a full disk) loses the result: the
# run says so and does not exit 0; one broken off keeps 3.
for run in "3 --execute $work/omega.vrk --max-steps 3" "4 --eval _K --decode" "4 --eval _K --quiet"; do
  read -r want arguments <<<"$run"
  "$qel" $arguments >/dev/full 2>"$work/err.txt"; status=$?
  check "qel $arguments into /dev/full exits $want (not $status)" test $status -eq "$want"
  check "qel $arguments into /dev/full says so" \
    grep -qx 'qel: cannot write standard output: No space left on device' "$work/err.txt"
done

# --- qel loads no Qt library and none of the window system -------------------
needed="$(readelf -d "$qel" | grep NEEDED)"
loaded="$(ldd "$qel")"
check "qel needs no Qt library ($(grep -o 'libQt6[A-Za-z]*' <<<"$loaded" | tr '\n' ' '))" \
  bash -c "! grep -Eq 'libQt|libicu|libX11|libGL' <<<'$needed
$loaded'"

# --- the compiler: beside qel, then on PATH; where it looked when missing ---
mkdir -p "$work/bin" "$work/path" "$work/src"
cp "$qel" "$work/bin/qel"
cat >"$work/vrk" <<EOF
#!/bin/sh
# Stands in for the compiler: records its arguments, writes the program
# unless the source's name says "bad".
printf '%s\n' "\$@" >"$work/vrk-args.txt"
echo "compiling \$1"
case "\$1" in *bad*) echo "\$1 (1,1): error: bad program"; exit 1 ;; esac
cp "$fixtures/kiz.vrk" "\${1%.lcp}.vrk"
EOF
chmod +x "$work/vrk"
printf 'program ~x. x\n' >"$work/src/p.lcp"

# PATH holds only a folder of the test's own, whatever this machine has
# installed.
mkdir -p "$work/empty"
PATH="$work/empty" "$work/bin/qel" --execute "$work/src/p.lcp" >/dev/null 2>"$work/err.txt"; status=$?
check "no vrk anywhere exits 1 (not $status)" test $status -eq 1
check "no vrk anywhere: the message names the folder beside qel and PATH" \
  grep -qF "vrk was looked for beside qel in $work/bin, and on PATH ($work/empty)" "$work/err.txt"

cp "$work/vrk" "$work/path/vrk"
PATH="$work/path:/usr/bin:/bin" "$work/bin/qel" --execute "$work/src/p.lcp" --quiet \
  --libpath "/my libs" --no-optimize >"$work/out.txt" 2>"$work/err.txt"; status=$?
check "vrk on PATH is used" test $status -eq 0
printf '%s\n' "$work/src/p.lcp" /NOOPTIMIZE "/LIBPATH:/my libs" >"$work/want.txt"
check "--no-optimize and --libpath reach the compiler" cmp -s "$work/want.txt" "$work/vrk-args.txt"
check "--quiet keeps a successful compile's messages to itself" test ! -s "$work/err.txt"
printf 'program (\n' >"$work/src/bad.lcp"
PATH="$work/path:/usr/bin:/bin" "$work/bin/qel" --execute "$work/src/bad.lcp" --quiet >/dev/null 2>"$work/err.txt"
status=$?
check "a failed compile exits 1 and shows the compiler's messages even with --quiet" \
  bash -c "test $status -eq 1 && grep -q 'error: bad program' '$work/err.txt'"

cp "$work/vrk" "$work/bin/vrk"
printf 'broken\n' >"$work/path/vrk"
PATH="$work/path:/usr/bin:/bin" "$work/bin/qel" --execute "$work/src/p.lcp" >/dev/null 2>&1; status=$?
check "vrk beside qel comes before PATH" test $status -eq 0

# --- folders whose names hold ".lcp" or ".vrk" -------------------------------
mkdir -p "$work/a.lcp.d" "$work/b.vrk.d"
printf 'program ~x. x\n' >"$work/a.lcp.d/one.lcp"
printf 'program ~x. x\n' >"$work/a.lcp.d/two.lcp"
"$work/bin/qel" --execute "$work/a.lcp.d/one.lcp" >/dev/null 2>&1
"$work/bin/qel" --execute "$work/a.lcp.d/two.lcp" >/dev/null 2>&1
check "each program in a .lcp folder gets its own .vrk and .lco there" \
  test -e "$work/a.lcp.d/one.vrk" -a -e "$work/a.lcp.d/two.vrk" -a -e "$work/a.lcp.d/one.lco" -a -e "$work/a.lcp.d/two.lco"
check "nothing is written beside a .lcp folder" test ! -e "$work/a.vrk" -a ! -e "$work/a.lco"
cp "$fixtures/kiz.vrk" "$work/b.vrk.d/prog.vrk"
"$qel" --execute "$work/b.vrk.d/prog.vrk" >/dev/null 2>&1
check "a program in a .vrk folder writes its .lco beside itself" \
  test -e "$work/b.vrk.d/prog.lco" -a ! -e "$work/b.lco"
# The kind of a file is its name's last extension, in its case.
for name in b.vrk.d/notes.txt prog.VRK prog.vrk.txt prog; do
  cp "$fixtures/kiz.vrk" "$work/$name"
  "$qel" --execute "$work/$name" >"$work/out.txt" 2>"$work/err.txt"; status=$?
  check "--execute $name is refused with status 2, naming what it runs" \
    bash -c "test $status -eq 2 && test ! -s '$work/out.txt' &&
             grep -qx 'qel: --execute runs lambda programs (.lcp, compiled first) and compiled programs (.vrk), not $work/$name (see qel --help)' '$work/err.txt'"
done
cp "$fixtures/kiz.vrk" "$work/prog.lcp.vrk"
"$qel" --execute "$work/prog.lcp.vrk" --no-output-file >"$work/out.txt" 2>&1
check "a name ending in .vrk runs as a compiled program, whatever comes before" \
  grep -q '^prog.lcp.vrk - 5 step(s) - 2 reduction(s)' "$work/out.txt"

# Hostile files: nothing hangs, nothing is written through a link, a failed
# write keeps the old output and leaves no temporary file behind.
mkfifo "$work/fifo.vrk"
timeout 10 "$qel" --execute "$work/fifo.vrk" >/dev/null 2>"$work/err.txt"; status=$?
check "a FIFO program exits 1 without blocking" test $status -eq 1
check "a FIFO program cannot be loaded" grep -q "Error loading Program :$work/fifo.vrk" "$work/err.txt"
ln -s /dev/zero "$work/zero.vrk"
timeout 10 "$qel" --execute "$work/zero.vrk" >/dev/null 2>&1; status=$?
check "a link to /dev/zero exits 1" test $status -eq 1

mkdir "$work/sub"; cp "$fixtures/kiz.vrk" "$work/sub/prog.vrk"
echo precious >"$work/victim.txt"; ln -s ../victim.txt "$work/sub/prog.lco"
"$qel" --execute "$work/sub/prog.vrk" >/dev/null 2>&1
check "the .lco replaces a link instead of writing through it" test "$(cat "$work/victim.txt")" = precious
check "the .lco is a file of its own" test -f "$work/sub/prog.lco" -a ! -L "$work/sub/prog.lco"
cp "$work/sub/prog.lco" "$work/before.lco"
(ulimit -f 0; "$qel" --execute "$work/sub/prog.vrk" 2>&1) | cat >"$work/err.txt"; status=${PIPESTATUS[0]}
check "a failed .lco write is reported" grep -q "Can't write the output file .*prog.lco: " "$work/err.txt"
check "a finished run whose .lco could not be written exits 4 (not $status)" test $status -eq 4
check "a failed .lco write keeps the old file" cmp -s "$work/before.lco" "$work/sub/prog.lco"
check "a failed .lco write leaves no temporary file" test "$(ls -A "$work/sub" | wc -l)" -eq 2
(ulimit -f 0; "$qel" --execute "$work/sub/prog.vrk" --max-steps 2 2>&1) | cat >/dev/null; status=${PIPESTATUS[0]}
check "a broken-off run whose .lco could not be written exits 3 (not $status)" test $status -eq 3

# --- the compiler's messages in the GNU form ----------------------------------
printf 'program _nothing\n' >"$work/gnu.lcp"
"$qel" --execute "$work/gnu.lcp" --diagnostics=gnu >/dev/null 2>"$work/err.txt"; status=$?
check "--diagnostics=gnu gives vrk's messages as FILE:LINE:COL: error: TEXT" \
  grep -qF "$work/gnu.lcp:1:9: error: unknown definition _nothing" "$work/err.txt"
check "--diagnostics=gnu: a program with errors is not run" test $status -eq 1
"$qel" --eval '_nothing' --diagnostics gnu >/dev/null 2>"$work/err.txt"
check "--diagnostics gnu: the messages about a typed term too" \
  grep -qF "term:1:1: error: unknown definition _nothing" "$work/err.txt"
printf 'program _nothing\n' | "$qel" --execute - --diagnostics=gnu >/dev/null 2>"$work/err.txt"
check "--diagnostics=gnu: the messages about standard input too" \
  grep -qF "stdin:1:9: error: unknown definition _nothing" "$work/err.txt"
"$qel" --execute "$work/gnu.lcp" --diagnostics=emacs >/dev/null 2>"$work/err.txt"; status=$?
check "--diagnostics with an unknown form is a usage error" test $status -eq 2

echo "$passed passed, $failures failed"
test $failures -eq 0
