#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs the VS Code extension into a .vsix without fetching anything: the
# extension uses no library beyond VS Code's own API.  Needs the packager
# from npm (npm install -g @vscode/vsce); exits 77 without it.
#   build_vsix.sh OUTPUT.vsix
set -euo pipefail
out="$(realpath -m "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
vsce="${VSCE:-$(command -v vsce || true)}"
[ -n "$vsce" ] || { echo "SKIPPED: the packager vsce is not installed (npm install -g @vscode/vsce)"; exit 77; }
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
# The grammar and the licence are links into the tree; the package holds copies.
cp -rL "$here/vscode/." "$stage/"
mkdir -p "$(dirname "$out")"
(cd "$stage" && "$vsce" package --no-dependencies --out "$out")
