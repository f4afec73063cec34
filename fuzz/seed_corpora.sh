#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the seed corpora of the fuzzers from the tree's samples and library:
#   seed_corpora.sh VRK OUT
# OUT/compiler: the sources; OUT/loader: their compiled programs and the
# engine's fixtures; OUT/workspace: the workspace files; OUT/settings,
# OUT/eval and OUT/explorer: the seeds kept here (settings stores, terms).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
vrk="$1"; out="$2"
rm -rf "$out"; mkdir -p "$out/compiler" "$out/loader" "$out/workspace" "$out/settings" "$out/eval" "$out/explorer"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
cp "$root"/samples/*.lcp "$root"/lib/*.lcl "$out/compiler/"
cp "$root"/samples/*.lcp "$root"/lib/*.lcl "$work/"
for source in "$work"/*.lcp; do
  "$vrk" --no-warnings "$source" >/dev/null 2>&1 || true
done
cp "$work"/*.vrk "$root"/tests/engine/fixtures/*.vrk "$out/loader/" 2>/dev/null || true
cp "$root"/samples/*.qel "$root"/fuzz/seeds/workspace/*.qel "$out/workspace/"
cp "$root"/fuzz/seeds/settings/*.ini "$root"/tests/conformance/settings/* "$out/settings/"
cp "$root"/fuzz/seeds/eval/* "$out/eval/"
cp "$root"/fuzz/seeds/explorer/* "$out/explorer/"
