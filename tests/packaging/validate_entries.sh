#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry, the AppStream metainfo and the file types pass the
# platform's own tools:
#   validate_entries.sh desktop|metainfo|mime PACKAGING_DIR
# Exits 77 (skipped) when the tool is not installed.
set -u
mode="$1"; dir="$2"
id=io.github.qelwright.Qelwright
need() { command -v "$1" >/dev/null || { echo "SKIPPED: $1 is not installed"; exit 77; }; }
case "$mode" in
desktop)
  need desktop-file-validate
  desktop-file-validate "$dir/$id.desktop" ;;
metainfo)
  need appstreamcli
  # Without the network: the screenshot and home page addresses are not fetched.
  appstreamcli validate --no-net --pedantic "$dir/$id.metainfo.xml" ;;
mime)
  # The database built from the file alone knows the three types, the two
  # source kinds as text files.
  need update-mime-database
  work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/mime/packages"
  cp "$dir/$id.mime.xml" "$work/mime/packages/$id.xml"
  XDG_DATA_HOME="$work" XDG_DATA_DIRS="$work" update-mime-database "$work/mime" 2>"$work/errors.txt" && ! [ -s "$work/errors.txt" ] ||
    { cat "$work/errors.txt"; exit 1; }
  for type in application/x-qelwright-workspace text/x-qelwright-program text/x-qelwright-library; do
    grep -q "^$type\$" "$work/mime/types" || { echo "FAILED: $type is not in the database"; exit 1; }
  done
  for type in text/x-qelwright-program text/x-qelwright-library; do
    grep -qx "$type text/plain" "$work/mime/subclasses" || { echo "FAILED: $type is no text/plain"; exit 1; }
  done ;;
*) echo "unknown mode $mode"; exit 2 ;;
esac
