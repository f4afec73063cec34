#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs run_leftmost.py over many seeds, keeping every disagreement.
#
#   run_leftmost_seeds.sh BUILD_DIR FIRST_SEED LAST_SEED [run_leftmost.py OPTIONS...]
#
# e.g. run_leftmost_seeds.sh out/release 1 50 --cases 1000 --limits 6
# Disagreements go to leftmost-disagreements/SEED/ in the current folder.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1" first="$2" last="$3"
shift 3
status=0
for seed in $(seq "$first" "$last"); do
    echo "seed $seed"
    python3 "$here/run_leftmost.py" --qel "$build/bin/qel" --vrk "$build/bin/vrk" --lib "$here/../../lib" \
        --seed "$seed" --keep "leftmost-disagreements/$seed" "$@" || status=1
done
exit "$status"
