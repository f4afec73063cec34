#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The VS Code extension: its version is the project's, and it packs offline
# into a .vsix that holds the client, the grammar and the language
# configuration (skipped, 77, where the packager vsce is not installed).
#   vsix_test.sh EDITORS_DIR PROJECT_VERSION
set -u
editors="$1"; version="$2"
python3 - "$editors/vscode/package.json" "$version" <<'PY' || exit 1
import json, sys
found = json.load(open(sys.argv[1]))["version"]
if found != sys.argv[2]:
    sys.exit("FAILED: the extension's version is %s, the project's %s" % (found, sys.argv[2]))
PY
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$editors/build_vsix.sh" "$work/qelwright-lambda.vsix" >"$work/log" 2>&1
status=$?
[ $status -eq 77 ] && { cat "$work/log"; exit 77; }
[ $status -eq 0 ] || { cat "$work/log"; echo "FAILED: the .vsix was not built"; exit 1; }
python3 - "$work/qelwright-lambda.vsix" "$editors" <<'PY'
import json, os, sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
missing = [n for n in ("extension/package.json", "extension/extension.js", "extension/language-configuration.json",
                       "extension/syntaxes/qelwright-lambda.tmLanguage.json") if n not in names]
if missing:
    sys.exit("FAILED: the .vsix lacks %s" % ", ".join(missing))
grammar = zipfile.ZipFile(sys.argv[1]).read("extension/syntaxes/qelwright-lambda.tmLanguage.json")
if json.loads(grammar) != json.load(open(os.path.join(sys.argv[2], "textmate", "qelwright-lambda.tmLanguage.json"))):
    sys.exit("FAILED: the .vsix holds another grammar than the TextMate one")
print("the .vsix holds", len(names), "files")
PY
