#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Signals sent to qel at chosen points of a run, and what they leave: the
# output file is the old one or a complete one, no temporary file or folder
# stays behind, and the exit status says how the run ended.  The script
# waits on what qel writes (or on the system call it is blocked in), never on
# the clock.
#   signals_test.sh QEL VRK FIXTURES
set -u
qel="$1"; vrk="$2"; fixtures="$3"
work="$(mktemp -d)"
# A stand-in compiler's sleeper that outlives it would hold this test's output
# open, and with it whatever waits for that output to end.
trap 'kill "$(cat "$work/sleep.pid" 2>/dev/null)" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export TMPDIR="$work/tmp"; mkdir "$TMPDIR"
ulimit -c 0  # SIGQUIT dumps no core
failures=0; passed=0
check() {  # description, condition...
  local what="$1"; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
endless=(--max-steps 18446744073709551615 --max-objects 4294967295)
break_line='^[a-z]*.vrk - [0-9]+ step\(s\) - [0-9]+ sec\(s\) - break$'

cp "$fixtures/omega.vrk" "$work/omega.vrk"
printf 'program (~x. x x x) (~x. x x x)\n' >"$work/grow.lcp"  # a term that grows at every step
"$vrk" "$work/grow.lcp" >/dev/null || { echo "FAILED: the growing program does not compile"; exit 1; }
printf 'program (~x. x x) (~x. x x)\n' >"$work/omega.lcp"
old_text="the output of an earlier run"

# Starts qel with its standard output into a FIFO this script reads, and
# returns once qel has written a line matching $1; $pid is qel's, fd 3 the
# rest of its output.
start_until() {  # pattern, qel arguments...
  local pattern="$1"; shift
  rm -f "$work/out.fifo"; mkfifo "$work/out.fifo"
  "$qel" "$@" >"$work/out.fifo" 2>"$work/err.txt" &
  pid=$!
  exec 3<"$work/out.fifo"
  grep -m 1 -q -E -- "$pattern" <&3 || { echo "FAILED: qel never wrote a line matching $pattern"; failures=$((failures + 1)); }
}
# Reads qel's remaining output into rest.txt and waits for its end.
finish() {
  cat <&3 >"$work/rest.txt"
  exec 3<&-
  wait "$pid"; status=$?
}
no_temporary_left() {
  ! ls -A "$work" | grep -q '^\.[a-z]*\.lco\.' && test -z "$(ls -A "$TMPDIR")"
}
# qel ended at once, as the signal ends a process, and kept the old output.
ended_at_once_by() {  # signal, description, .lco
  local want=$((128 + $(kill -l "$1")))
  check "$2 ends qel at once (status $want, not $status)" test $status -eq $want
  check "$2 keeps the old output file" test "$(cat "$3")" = "$old_text"
  check "$2 leaves no temporary file" no_temporary_left
}
# The .lco holds the old text or a whole run.
old_or_complete() {
  test "$(cat "$1")" = "$old_text" ||
    { head -n 1 "$1" | grep -q '^Strategy: ' && tail -n 1 "$1" | grep -Eq "$break_line"; }
}

# --- the stop signals: a break line and a complete output file ----------------
for signal in INT TERM HUP; do
  echo "$old_text" >"$work/omega.lco"
  start_until '^Interpreting' --execute "$work/omega.vrk" "${endless[@]}"
  kill -s $signal $pid
  finish
  check "SIG$signal stops the run (status 3)" test $status -eq 3
  check "SIG$signal gives the break statistics line" grep -Eq "$break_line" "$work/rest.txt"
  check "SIG$signal puts the complete output in place" \
    bash -c "head -n 1 '$work/omega.lco' | grep -q '^Strategy: ' && tail -n 1 '$work/omega.lco' | grep -Eq '$break_line'"
  check "SIG$signal leaves no temporary file" no_temporary_left
done

# Under nohup SIGHUP stays ignored: the SIGINT after it is the first stop.
echo "$old_text" >"$work/omega.lco"
trap '' HUP
start_until '^Interpreting' --execute "$work/omega.vrk" "${endless[@]}"
trap - HUP
kill -s HUP $pid; kill -s INT $pid
finish
check "an ignored SIGHUP stays ignored (status 3, not $status)" test $status -eq 3

# --- a second signal while the run cannot finish: the old file stays ---------
# The growing term's result line is far longer than a pipe holds, so a run
# whose reader has stopped reading cannot get to its end.
for second in INT TERM; do
  echo "$old_text" >"$work/grow.lco"
  start_until '^DEBUG \[200000\]' --execute "$work/grow.vrk" --debug "${endless[@]}"
  kill -s INT $pid
  # The two signals are taken in the order of their numbers when both wait;
  # the same signal twice needs the first one taken, which the run's
  # thread shows by leaving its trace for the final result.
  if [ $second = INT ]; then
    grep -m 1 -q '^DEBUG final result$' <&3 || echo "FAILED: the first SIGINT did not stop the run"
  fi
  kill -s $second $pid
  finish
  ended_at_once_by $second "a second SIG$second" "$work/grow.lco"
done

# A second signal right after the first, at any moment of the run's end: the
# output file is the old one or the whole broken-off run, never a part.
for round in 1 2 3 4 5 6; do
  echo "$old_text" >"$work/omega.lco"
  start_until '^Interpreting' --execute "$work/omega.vrk" "${endless[@]}"
  kill -s INT $pid; kill -s TERM $pid 2>/dev/null
  finish
  check "round $round: two quick signals end qel (status 3 or 143, not $status)" \
    test $status -eq 3 -o $status -eq 143
  check "round $round: two quick signals leave the old or the complete output" old_or_complete "$work/omega.lco"
  check "round $round: two quick signals leave no temporary file" no_temporary_left
done

# --- signals that end a process: at once, and nothing left behind -------------
for signal in QUIT USR1 USR2 ALRM; do
  echo "$old_text" >"$work/omega.lco"
  start_until '^Interpreting' --execute "$work/omega.vrk" "${endless[@]}"
  kill -s $signal $pid
  finish
  ended_at_once_by $signal "SIG$signal" "$work/omega.lco"
done

# --- programs of --eval and standard input: their private folder goes --------
for signal in HUP QUIT TERM USR1 ALRM; do
  start_until '^Interpreting' --eval '(~x. x x) (~x. x x)' "${endless[@]}"
  kill -s $signal $pid
  finish
  check "SIG$signal during --eval leaves no temporary folder" test -z "$(ls -A "$TMPDIR")"
  rm -f "$work/in.fifo"; mkfifo "$work/in.fifo"
  rm -f "$work/out.fifo"; mkfifo "$work/out.fifo"
  "$qel" --execute - "${endless[@]}" <"$work/omega.lcp" >"$work/out.fifo" 2>/dev/null &
  pid=$!
  exec 3<"$work/out.fifo"
  grep -m 1 -q '^Interpreting' <&3
  kill -s $signal $pid
  finish
  check "SIG$signal during --execute - leaves no temporary folder" test -z "$(ls -A "$TMPDIR")"
done

# --- a compile that runs when qel ends: the compiler goes first ---------------
# The stand-in compiler beside a copy of qel makes its temporary file, says
# that it compiles and waits; SIGTERM removes the file, as vrk does.
mkdir -p "$work/bin" "$work/src"
cp "$qel" "$work/bin/qel"
cat >"$work/bin/vrk" <<EOF
#!/bin/sh
echo \$\$ >"$work/vrk.pid"
temporary="\$(mktemp "$work/src/.held.vrk.XXXXXX")"
trap 'rm -f "\$temporary"; kill \$waiting; exit 143' TERM
echo "compiling \$1"
sleep 600 </dev/null >/dev/null 2>&1 & waiting=\$!
echo \$waiting >"$work/sleep.pid"
wait \$waiting
EOF
chmod +x "$work/bin/vrk"
printf 'program ~x. x\n' >"$work/src/held.lcp"
rm -f "$work/err.fifo"; mkfifo "$work/err.fifo"
"$work/bin/qel" --execute "$work/src/held.lcp" >/dev/null 2>"$work/err.fifo" &
pid=$!
exec 3<"$work/err.fifo"
grep -m 1 -q '^compiling' <&3
kill -s USR1 $pid
finish
check "SIGUSR1 during a compile ends qel (status 138, not $status)" test $status -eq 138
check "SIGUSR1 during a compile leaves no temporary file of the compiler" \
  bash -c "! ls -A '$work/src' | grep -q '^\.held\.vrk\.'"
kill "$(cat "$work/vrk.pid")" 2>/dev/null
kill "$(cat "$work/sleep.pid")" 2>/dev/null

# --- standard input ------------------------------------------------------------
# Bounded: an endless writer ends with a message instead of filling memory.
timeout 120 "$qel" --execute - </dev/zero >/dev/null 2>"$work/err.txt"; status=$?
check "endless standard input exits 1 (not $status)" test $status -eq 1
check "endless standard input is named in one line" \
  bash -c "test \$(wc -l <'$work/err.txt') -eq 1 && grep -q 'standard input holds more than 256 MB' '$work/err.txt'"

# Interruptible: SIGINT while qel waits for the writer ends it at once.  qel
# is caught blocked in its read of standard input (its first thread's system
# call, as the kernel shows it); the writer stays open, so a lost signal
# leaves qel waiting (and the test's time limit ends it).
case "$(uname -m)" in
  x86_64) read_call=0 ;;
  aarch64) read_call=63 ;;
  *) read_call="" ;;
esac
if [ -n "$read_call" ]; then
  rm -f "$work/in.fifo"; mkfifo "$work/in.fifo"
  "$qel" --execute - <"$work/in.fifo" >/dev/null 2>&1 &
  pid=$!
  exec 4>"$work/in.fifo"
  printf 'program ~x' >&4
  while read -r call fd _ </proc/$pid/syscall; do
    [ "$call" = "$read_call" ] && [ "$fd" = 0x0 ] && break
  done 2>/dev/null
  kill -s INT $pid
  wait $pid; status=$?
  exec 4>&-
  check "SIGINT while waiting for standard input ends qel at once (status 130, not $status)" test $status -eq 130
  check "SIGINT while waiting for standard input leaves no temporary folder" test -z "$(ls -A "$TMPDIR")"
fi

echo "$passed passed, $failures failed"
test $failures -eq 0
