#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What "cmake --install" puts where editors look: the syntax definitions and
# the VS Code extension in the component "cli", and qel-lsp beside qel, from
# where an installed server finds the installed standard library.
#   install_test.sh BUILD_DIR
set -u
build="$1"
root="$(mktemp -d)"; trap 'rm -rf "$root"' EXIT
failures=0
check() {  # description, condition...
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

cmake --install "$build" --prefix "$root/cli" --component cli >"$root/cli.log" 2>&1 || { cat "$root/cli.log"; exit 1; }
share="$root/cli/share"
for path in org.kde.syntax-highlighting/syntax/qelwright-lambda.xml \
            gtksourceview-3.0/language-specs/qelwright-lambda.lang \
            gtksourceview-4/language-specs/qelwright-lambda.lang \
            gtksourceview-5/language-specs/qelwright-lambda.lang \
            vim/vimfiles/syntax/qel.vim vim/vimfiles/ftdetect/qel.vim vim/vimfiles/ftplugin/qel.vim \
            nvim/site/syntax/qel.vim nvim/site/ftdetect/qel.vim nvim/site/ftplugin/qel.vim \
            qelwright/textmate/qelwright-lambda.tmLanguage.json \
            qelwright/vscode/package.json qelwright/vscode/extension.js \
            qelwright/vscode/language-configuration.json qelwright/vscode/LICENSE \
            qelwright/vscode/syntaxes/qelwright-lambda.tmLanguage.json; do
  check "the component cli installs share/$path" test -f "$share/$path" -a ! -L "$share/$path"
done

cmake --install "$build" --prefix "$root/all" >"$root/all.log" 2>&1 || { cat "$root/all.log"; exit 1; }
check "qel-lsp lies in bin beside qel" test -x "$root/all/bin/qel-lsp" -a -x "$root/all/bin/qel"
check "its manual page is installed" test -s "$root/all/share/man/man1/qel-lsp.1.gz"
printf 'include "std.lcl"\nprogram _not _true\n' >"$root/p.lcp"
python3 - "$root/all/bin/qel-lsp" "$root/p.lcp" "$root/all/share/qelwright/lib/booleans.lcl" <<'PY'
import json, subprocess, sys
server, program, library = sys.argv[1:]
messages = [
    {"id": 1, "method": "initialize", "params": {"capabilities": {}}},
    {"method": "textDocument/didOpen", "params": {"textDocument": {
        "uri": "file://" + program, "languageId": "qel", "version": 1, "text": open(program).read()}}},
    {"id": 2, "method": "textDocument/definition", "params": {
        "textDocument": {"uri": "file://" + program}, "position": {"line": 1, "character": 9}}},
    {"id": 3, "method": "shutdown"},
    {"method": "exit"},
]
data = b"".join(b"Content-Length: %d\r\n\r\n%s" % (len(b), b)
                for b in (json.dumps(dict(m, jsonrpc="2.0")).encode() for m in messages))
out = subprocess.run([server], input=data, capture_output=True, timeout=60).stdout
replies = []
while out:
    end = out.index(b"\r\n\r\n")
    length = int(out[:end].split(b":")[1])
    replies.append(json.loads(out[end + 4:end + 4 + length]))
    out = out[end + 4 + length:]
found = next(r for r in replies if r.get("id") == 2)["result"]
if found is None or found["uri"] != "file://" + library:
    sys.exit("FAILED: the installed server found _not in %r, not in %s" % (found, library))
print("ok: the installed server finds the installed standard library")
PY
[ $? -eq 0 ] || failures=$((failures + 1))
test $failures -eq 0
