#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the AppStream screenshot from the program itself: opens the samples
# workspace in a virtual X server, compiles and runs factorial.lcp, and saves
# the screen as screenshots/workspace.png.
#   take_screenshots.sh BUILD_DIR
# Needs xvfb-run, xdotool and ImageMagick's import.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: take_screenshots.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
cp -r "$here/../samples" "$here/../lib" "$work/"
mkdir -p "$work/config/TRVA"
printf '[Settings]\nShowSplashScreen=0\nAutoLoadProjectOnStartup=0\n' >"$work/config/TRVA/Qelwright.ini"
export XDG_CONFIG_HOME="$work/config" WORK="$work" QEL="$build/bin/qel" OUT="$here/screenshots/workspace.png"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$QEL" "$WORK/samples/samples.qel" & pid=$!
  sleep 3
  xdotool mousemove 31 101 click 1; sleep 0.5                    # open "factorial"
  xdotool mousemove 51 119 click 1; sleep 0.5                    # open its "Input"
  xdotool mousemove 130 137 click --repeat 2 --delay 80 1; sleep 1 # show factorial.lcp
  xdotool key F7; sleep 2                                          # Compile
  xdotool key F5; sleep 2                                          # Execute
  import -window root "$OUT"
  kill $pid'
echo "wrote $OUT"
