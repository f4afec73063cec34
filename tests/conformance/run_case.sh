#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one compiled program through `qel --execute` and compares what the run
# wrote with a hand-derived expectation.
#
#   run_case.sh --qel QEL --program FILE --expect FILE [--ini FILE]
#               [--as RELPATH] [--lco RELPATH] [--no-lco] [--empty-path] [--missing]
#               [--lco-blocked]
#               -- OPTIONS...
#   run_case.sh --qel QEL --case FILE
#
# A case file (cases/NAME.case) says the same in lines of "key: value":
# program (under programs/), expect (under expected/), ini (under settings/),
# as, lco, flags (no-lco, empty-path, missing, lco-blocked, without the
# dashes) and options; lines beginning with "#" are comments.
#
# An expectation ending in ".lco" is the text of the output file; standard
# output must be the two banner lines followed by the same text, standard
# error must stay empty, and the exit status is 3 when the statistics line
# ends in "- break", else 0.  An expectation ending in ".err" is a load that
# does not run: standard error holds exactly those lines (@PATH@ stands for
# the program's path), standard output only the banner, no output file is
# written and the exit status is 1.  With --lco-blocked a folder stands where
# the output file would go: standard output starts with the line that says
# the file cannot be written, the run goes on, and a run that finishes exits
# with status 4.  The seconds figure is not
# compared, but it must not be 0.
#
# The run's address space is limited to 4 GB unless QEL_NO_MEMORY_LIMIT is set
# (the sanitizers reserve far more).
set -u
here="$(cd "$(dirname "$0")" && pwd)"

case_file=""; qel=""; program=""; expect=""; ini=""; as=""; lco=""; no_lco=0; empty_path=0; missing=0; lco_blocked=0
while [ $# -gt 0 ]; do
  case "$1" in
    --qel) qel="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    --expect) expect="$2"; shift 2 ;;
    --ini) ini="$2"; shift 2 ;;
    --as) as="$2"; shift 2 ;;
    --lco) lco="$2"; shift 2 ;;
    --no-lco) no_lco=1; shift ;;
    --empty-path) empty_path=1; shift ;;
    --missing) missing=1; shift ;;
    --lco-blocked) lco_blocked=1; shift ;;
    --case) case_file="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "run_case.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

if [ -n "$case_file" ]; then
  [ -f "$case_file" ] || { echo "run_case.sh: no case file $case_file" >&2; exit 2; }
  options=()
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
      '#'*|'') continue ;;
    esac
    key="${line%%:*}"; value="${line#*: }"
    case "$key" in
      program) program="$here/programs/$value" ;;
      expect) expect="$here/expected/$value" ;;
      ini) ini="$here/settings/$value" ;;
      as) as="$value" ;;
      lco) lco="$value" ;;
      flags)
        for flag in $value; do
          case "$flag" in
            no-lco) no_lco=1 ;;
            empty-path) empty_path=1 ;;
            missing) missing=1 ;;
            lco-blocked) lco_blocked=1 ;;
            *) echo "run_case.sh: unknown flag $flag in $case_file" >&2; exit 2 ;;
          esac
        done ;;
      options) read -ra options <<<"$value" ;;
      *) echo "run_case.sh: unknown key $key in $case_file" >&2; exit 2 ;;
    esac
  done <"$case_file"
  set -- "${options[@]}"
fi
[ -n "$qel" ] && [ -n "$program" ] && [ -n "$expect" ] || { echo "run_case.sh: needs --qel, --program and --expect" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/TRVA" "$work/run"
[ -n "$ini" ] && cp "$ini" "$XDG_CONFIG_HOME/TRVA/Qelwright.ini"

target="$work/run/${as:-$(basename "$program")}"
mkdir -p "$(dirname "$target")"
[ $missing -eq 1 ] || cp "$program" "$target"
if [ -n "$lco" ]; then
  lco_path="$work/run/$lco"
else
  lco_path="${target%%.vrk*}.lco"
fi
[ $empty_path -eq 1 ] && target=""

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
show() { echo "---- $1"; cat -A "$2" | head -n 60; }

# Any seconds figure but 0 compares equal.
normalize() { sed -E 's/ - [1-9][0-9]* sec\(s\)/ - N sec(s)/' "$1"; }

run_kind=run
case "$expect" in *.err) run_kind=load_failure ;; esac
# A stale output file must be replaced, not appended to or left in place.
if [ $lco_blocked -eq 1 ]; then
  mkdir -p "$lco_path"
elif [ $run_kind = run ] && [ $no_lco -eq 0 ]; then
  for i in $(seq 1 50); do echo "stale text from an earlier run"; done >"$lco_path"
fi

([ -n "${QEL_NO_MEMORY_LIMIT:-}" ] || ulimit -v 4000000; timeout 60 "$qel" --execute "$target" "$@") >"$work/stdout" 2>"$work/stderr"
status=$?

stamp="$(date -r "$qel" +%y%m%d%H%M)"
if [ "$(sed -n 1p "$work/stdout")" != "Lambda Calculus Interpreter Engine V1.0 Build: $stamp" ]; then
  fail "the first line is the banner with the executable's build stamp $stamp"
fi
[ -n "$(sed -n 2p "$work/stdout")" ] || fail "the second banner line names the makers"
tail -n +3 "$work/stdout" >"$work/run_text"

if [ $run_kind = run ]; then
  normalize "$expect" >"$work/want"
  normalize "$work/run_text" >"$work/got_stdout"
  cp "$work/want" "$work/want_stdout"
  if [ $lco_blocked -eq 1 ]; then
    { echo "Can't write the output file $lco_path: Is a directory"; cat "$work/want"; } >"$work/want_stdout"
  fi
  if ! cmp -s "$work/want_stdout" "$work/got_stdout"; then
    fail "standard output after the banner differs from the expected run text"
    diff "$work/want_stdout" "$work/got_stdout" | head -n 40
  fi
  if [ $lco_blocked -eq 1 ]; then
    [ -d "$lco_path" ] || fail "the folder in the output file's place is left alone"
  elif [ $no_lco -eq 1 ]; then
    [ ! -e "$lco_path" ] || fail "no output file is written"
  elif [ ! -f "$lco_path" ]; then
    fail "the output file $lco_path exists"
  else
    normalize "$lco_path" >"$work/got_lco"
    if ! cmp -s "$work/want" "$work/got_lco"; then
      fail "the output file differs from the expected run text"
      diff "$work/want" "$work/got_lco" | head -n 40
    fi
  fi
  [ ! -s "$work/stderr" ] || { fail "no message is shown"; show stderr "$work/stderr"; }
  want_status=0
  [ $lco_blocked -eq 1 ] && want_status=4
  tail -n 1 "$expect" | grep -q -- '- break$' && want_status=3
  [ $status -eq $want_status ] || fail "exit status $status, expected $want_status"
else
  sed "s|@PATH@|$target|g" "$expect" >"$work/want_err"
  if ! cmp -s "$work/want_err" "$work/stderr"; then
    fail "the messages differ"
    show expected "$work/want_err"
    show got "$work/stderr"
  fi
  [ ! -s "$work/run_text" ] || { fail "nothing but the banner is written"; show stdout "$work/run_text"; }
  [ ! -e "$lco_path" ] || fail "no output file is written"
  [ $status -eq 1 ] || fail "exit status $status, expected 1"
fi

if [ $failures -ne 0 ]; then
  show stdout "$work/stdout"
  exit 1
fi
exit 0
