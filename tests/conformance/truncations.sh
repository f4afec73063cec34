#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every prefix of each given program through `qel --execute`.  A prefix
# is either still a complete program (it runs: exit 0 or 3) or it is refused
# with exactly one load message (exit 1); a signal, a hang or any other
# message is a fault.
#
#   truncations.sh QEL PROGRAM...
#
# Each run's address space is limited to 4 GB unless QEL_NO_MEMORY_LIMIT is
# set (the sanitizers reserve far more).
set -u
qel="$1"; shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
failures=0; runs=0
for program in "$@"; do
  size=$(stat -c %s "$program")
  for ((length = 0; length < size; length++)); do
    head -c "$length" "$program" >"$work/cut.vrk"
    ([ -n "${QEL_NO_MEMORY_LIMIT:-}" ] || ulimit -v 4000000; timeout 20 "$qel" --execute "$work/cut.vrk" --no-output-file) >/dev/null 2>"$work/err"
    status=$?
    runs=$((runs + 1))
    case $status in
      0|3) [ ! -s "$work/err" ] && continue ;;
      1) case "$(cat "$work/err")" in
           "Wrong fileformat"|"Wrong fileformat."|"Can't load file.") continue ;;
         esac ;;
    esac
    echo "FAILED: $(basename "$program") cut to $length bytes: exit $status, messages: $(head -c 300 "$work/err")"
    failures=$((failures + 1))
  done
done
echo "$runs prefixes, $failures faults"
[ $failures -eq 0 ]
