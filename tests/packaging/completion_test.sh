#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion offers the options and the files each program takes.
# Exits 77 (skipped) without the bash-completion package, whose helpers the
# completions use.
set -u
completion_dir="$1"
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "SKIPPED: bash-completion is not installed"; exit 77; }
# shellcheck disable=SC1090
source "$framework"
source "$completion_dir/qel"
source "$completion_dir/vrk"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
mkdir "$work/d"; touch "$work/a.vrk" "$work/b.lcp" "$work/c.lcl" "$work/w.qel" "$work/notes.txt"
cd "$work" || exit 1
failures=0
# complete FUNCTION WORD... : the words offered for the last word.
offered() {
  local function="$1"; shift
  COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {  # description, wanted, got
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: wanted '$2', got '$3'"; failures=$((failures + 1)); fi
}
expect "qel --ex" "--execute " "$(offered _qel qel --ex)"
expect "qel --execute takes programs and folders" "a.vrk b.lcp d " "$(offered _qel qel --execute '')"
expect "qel opens workspaces" "d w.qel " "$(offered _qel qel '')"
expect "qel --eval takes sources and libraries" "b.lcp c.lcl d " "$(offered _qel qel --eval '_I' '')"
expect "qel --eval= takes sources and libraries" "b.lcp c.lcl d " "$(offered _qel qel --eval=_I b.lcp '')"
expect "qel --retranslation" "deep " "$(offered _qel qel --execute a.vrk --retranslation d)"
expect "vrk takes sources and libraries" "b.lcp c.lcl d " "$(offered _vrk vrk '')"
expect "vrk -o takes a compiled program" "a.vrk d " "$(offered _vrk vrk b.lcp -o '')"
expect "vrk /NO" "/NOOPTIMIZE /NOWARNINGS " "$(offered _vrk vrk b.lcp /NO)"
expect "vrk --diagnostics" "gnu " "$(offered _vrk vrk b.lcp --diagnostics g)"
expect "qel --diagnostics" "gnu standard " "$(offered _qel qel --execute b.lcp --diagnostics '')"
test $failures -eq 0
