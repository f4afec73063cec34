#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry and the AppStream metainfo pass the platform's validators:
#   validate_entries.sh desktop|metainfo PACKAGING_DIR
# Exits 77 (skipped) when the validator is not installed.
set -u
mode="$1"; dir="$2"
need() { command -v "$1" >/dev/null || { echo "SKIPPED: $1 is not installed"; exit 77; }; }
case "$mode" in
desktop)
  need desktop-file-validate
  desktop-file-validate "$dir/qelwright.desktop" ;;
metainfo)
  need appstreamcli
  # Without the network: the screenshot and home page addresses are not fetched.
  appstreamcli validate --no-net --pedantic "$dir/qelwright.metainfo.xml" ;;
*) echo "unknown mode $mode"; exit 2 ;;
esac
