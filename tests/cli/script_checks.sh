# SPDX-License-Identifier: GPL-3.0-or-later
# The verdicts of a command-line test script, sourced by it:
#   check DESCRIPTION CONDITION...        the condition holds
#   same DESCRIPTION WANTED_FILE GOT_FILE the files are equal (else their diff)
#   finish                                the counts; fails when a check failed
failures=0; passed=0
check() {
  local what="$1"; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
same() {
  if cmp -s "$2" "$3"; then passed=$((passed + 1)); else
    echo "FAILED: $1"; diff "$2" "$3"; failures=$((failures + 1)); fi
}
finish() {
  echo "$passed passed, $failures failed"
  test $failures -eq 0
}
