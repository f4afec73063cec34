#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Neovim from Debian, headless, with its built-in language client attached
# to qel-lsp (neovim_client.lua).  Skipped (77) where Neovim is missing.
#   neovim_test.sh QEL_LSP FIXTURES
set -u
command -v nvim >/dev/null || { echo "SKIPPED: nvim is not installed"; exit 77; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
# Neovim keeps its state and the client's log in these folders.
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
       XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache"
export QEL_LSP="$1" LSP_FIXTURES="$2"
timeout 120 nvim --headless --clean -n -c "luafile $(dirname "$0")/neovim_client.lua" </dev/null >"$home/out" 2>&1
status=$?
cat "$home/out"
# Neovim may end with status 0 after a script that failed to load; the
# script says so when it has run every check.
grep -q "all checks passed" "$home/out" || status=1
[ $status -eq 0 ] || { echo "FAILED: nvim ended with status $status"; cat "$home"/*/nvim/lsp.log 2>/dev/null | tail -20; }
exit $status
