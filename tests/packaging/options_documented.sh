#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keeps the manual pages and the bash completion from drifting: every option
# that qel --help or vrk --help lists appears in the program's manual page
# and in its completion.
#   options_documented.sh QEL VRK MAN_DIR COMPLETION_DIR
set -u
qel="$1"; vrk="$2"; man_dir="$3"; completion_dir="$4"
failures=0; checked=0

# The option names of a help text: in each line that begins with blanks and
# an option, the names before the description (",", then a value, separate
# them); "/LIBPATH:DIRS" counts as "/LIBPATH:".
options_of() {
  "$1" --help | grep -E '^ +[-/]' | sed -E 's/^ +//; s/  .*$//' | tr ',' '\n' |
    sed -E 's/^ +//; s/ .*$//; s/:.*$/:/' | grep -E '^[-/]' | sort -u
}
# The page as text: roff's escaped hyphens and font changes undone.
page_text() { sed -E 's/\\-/-/g; s/\\f[BIRP]//g' "$1"; }

for program in qel vrk; do
  binary="$qel"; [ $program = vrk ] && binary="$vrk"
  options="$(options_of "$binary")"
  [ -n "$options" ] || { echo "FAILED: $program --help lists no options"; failures=$((failures + 1)); continue; }
  page="$(page_text "$man_dir/$program.1")"
  completion="$(cat "$completion_dir/$program")"
  while read -r option; do
    checked=$((checked + 1))
    grep -qF -- "$option" <<<"$page" || { echo "FAILED: $option is missing from $program.1"; failures=$((failures + 1)); }
    grep -qF -- "$option" <<<"$completion" ||
      { echo "FAILED: $option is missing from the $program completion"; failures=$((failures + 1)); }
  done <<<"$options"
done
echo "$checked options checked, $failures missing"
test $failures -eq 0
