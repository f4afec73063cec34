#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every option that qel-lsp --help lists appears in its manual page.
#   manual_page_test.sh QEL_LSP PAGE
set -u
page="$(sed -E 's/\\-/-/g; s/\\f[BIRP]//g' "$2")"
options="$("$1" --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*$//' | tr ',' '\n' | sed -E 's/^ +//; s/ .*$//')"
[ -n "$options" ] || { echo "FAILED: qel-lsp --help lists no options"; exit 1; }
failures=0
while read -r option; do
  grep -qF -- "$option" <<<"$page" || { echo "FAILED: $option is missing from the manual page"; failures=$((failures + 1)); }
done <<<"$options"
test $failures -eq 0
