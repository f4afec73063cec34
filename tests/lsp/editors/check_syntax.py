#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks one editor's syntax definition against the compiler's lexer.

    check_syntax.py EDITOR TOKEN_CLASSES EDITORS_DIR FILE...

EDITOR is kate, vim, gtksourceview or textmate; each is run through the
editor's own engine where Debian has one (the command-line highlighter of
KSyntaxHighlighting, Vim's syntax engine in batch mode, GtkSourceView through
its introspection bindings), the TextMate grammar through a small matcher of
its single-line rules.  Every byte that is not blank must get the class that
token_classes gives it: keyword, comment, file name, definition name or
other.  Exits 77 when the editor's engine is not installed.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
editor, token_classes, editors_dir, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]


def expected_classes(path):
    return subprocess.run([token_classes, path], check=True, capture_output=True, text=True).stdout.split("\n")[:-1]


def bytes_of_characters(text, classes):
    """Character classes of a line as byte classes of its UTF-8 form."""
    return "".join(c * len(ch.encode("utf-8")) for ch, c in zip(text, classes))


def source_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")


# ---- KSyntaxHighlighting ----

KATE_CLASSES = {"Keyword": "k", "Comment": "c", "File Name": "s", "Definition Name": "n"}
KATE_NAMES = ["Normal Text", "Keyword", "Definition Name", "Variable", "Lambda", "Symbol", "Comment", "File Name"]
ANSI = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")


def kate_line_classes(text, graph):
    """Classes from the format trace: the first row marks where each format
    starts with "|"; each bar runs down to the row that holds its name."""
    starts = [i for i, ch in enumerate(graph[0]) if ch == "|"] if graph else []
    names = {}
    for column in starts:
        for row in graph[1:]:
            if column >= len(row) or row[column] == "|":
                continue
            if column > 0 and row[column - 1] not in " |":
                continue  # inside another format's name
            name = next((n for n in KATE_NAMES if row.startswith(n, column)), None)
            if name:
                names[column] = name
                break
    classes = ""
    for i, column in enumerate(starts):
        end = starts[i + 1] if i + 1 < len(starts) else len(text)
        classes += KATE_CLASSES.get(names.get(column, ""), ".") * (end - column)
    return bytes_of_characters(text, classes.ljust(len(text), "."))


def kate(path):
    program = shutil.which("kate-syntax-highlighter")
    if not program:
        return None
    with tempfile.TemporaryDirectory() as data:
        syntax = os.path.join(data, "org.kde.syntax-highlighting", "syntax")
        os.makedirs(syntax)
        shutil.copy(os.path.join(editors_dir, "kate", "qelwright-lambda.xml"), syntax)
        run = subprocess.run([program, "-f", "ansi", "--syntax-trace", "format", path],
                             env=dict(os.environ, XDG_DATA_HOME=data, QT_QPA_PLATFORM="offscreen"),
                             check=True, capture_output=True, text=True)
    out = [ANSI.sub("", line).rstrip() for line in run.stdout.split("\n")]
    lines = source_lines(path)
    if lines and lines[-1] == "":
        lines.pop()
    result, at = [], 0
    for i, text in enumerate(lines):
        if at >= len(out) or out[at] != text.rstrip():
            raise SystemExit("kate: the highlighted output lost line %d" % (i + 1))
        at += 1
        graph = []
        following = lines[i + 1].rstrip() if i + 1 < len(lines) else None
        while at < len(out) and not (out[at] == following and at + 1 < len(out) and set(out[at + 1]) <= set(" |")):
            if following is None and out[at] == "":
                break
            graph.append(out[at])
            at += 1
        result.append(kate_line_classes(text, graph))
    return result


# ---- Vim ----

VIM_SCRIPT = r"""
let s:classes = {'qelKeyword': 'k', 'qelComment': 'c', 'qelFileName': 's', 'qelDefName': 'n'}
let s:out = [&filetype]
for s:line in range(1, line('$'))
  let s:text = ''
  for s:column in range(1, strlen(getline(s:line)))
    let s:text .= get(s:classes, synIDattr(synID(s:line, s:column, 0), 'name'), '.')
  endfor
  call add(s:out, s:text)
endfor
call writefile(s:out, $QEL_SYNTAX_OUT)
qall!
"""


def vim(path):
    program = shutil.which("vim")
    if not program:
        return None
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "classes.vim")
        with open(script, "w") as f:
            f.write(VIM_SCRIPT)
        out = os.path.join(work, "classes")
        subprocess.run([program, "-N", "-u", "NONE", "-i", "NONE", "-n", "-es",
                        "--cmd", "set runtimepath^=" + os.path.join(editors_dir, "vim"),
                        "-c", "filetype on", "-c", "syntax on", "-c", "edit " + path, "-c", "source " + script],
                       env=dict(os.environ, QEL_SYNTAX_OUT=out, HOME=work), check=True, timeout=120,
                       stdin=subprocess.DEVNULL)
        with open(out, encoding="utf-8") as f:
            lines = f.read().split("\n")[:-1]
    if lines[0] != "qel":
        raise SystemExit("vim: %s has the file type %r, not qel" % (path, lines[0]))
    return lines[1:]


# ---- GtkSourceView ----

GTK_SCHEME = """<?xml version="1.0" encoding="UTF-8"?>
<style-scheme id="classes" name="Classes" version="1.0">
  <style name="qelwright-lambda:keyword" foreground="#00006b"/>
  <style name="qelwright-lambda:comment" foreground="#000063"/>
  <style name="qelwright-lambda:file-name" foreground="#000073"/>
  <style name="qelwright-lambda:definition-name" foreground="#00006e"/>
</style-scheme>
"""

GTK_PROGRAM = r"""
import sys
import gi
gi.require_version("GtkSource", sys.argv[1])
from gi.repository import GtkSource
languages = GtkSource.LanguageManager()
languages.set_search_path([sys.argv[2]] + languages.get_search_path())
language = languages.guess_language(sys.argv[4], None)
schemes = GtkSource.StyleSchemeManager()
schemes.set_search_path([sys.argv[3]])
buffer = GtkSource.Buffer.new_with_language(language)
buffer.set_style_scheme(schemes.get_scheme("classes"))
with open(sys.argv[4], encoding="utf-8") as f:
    buffer.set_text(f.read())
buffer.ensure_highlight(buffer.get_start_iter(), buffer.get_end_iter())
print(language.get_id())
line, at = "", buffer.get_start_iter()
while not at.is_end():
    if at.get_char() == "\n":
        print(line)
        line = ""
    else:
        mark = "."
        for tag in at.get_tags():
            if tag.props.foreground_set:
                mark = chr(round(tag.props.foreground_rgba.blue * 255))
        line += mark
    at.forward_char()
if line:
    print(line)
"""


def gtksourceview(path):
    # The introspection bindings belong to Debian's own Python.
    python = "/usr/bin/python3"
    version = next((v for v in ("4", "5") if os.path.exists(python) and subprocess.run(
        [python, "-c", "import gi; gi.require_version('GtkSource', '%s')" % v], capture_output=True).returncode == 0),
        None)
    if not version:
        return None
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "classes.xml"), "w") as f:
            f.write(GTK_SCHEME)
        run = subprocess.run([python, "-c", GTK_PROGRAM, version, os.path.join(editors_dir, "gtksourceview"), work,
                              path], check=True, capture_output=True, text=True, timeout=120)
    lines = run.stdout.split("\n")[:-1]
    if lines[0] != "qelwright-lambda":
        raise SystemExit("gtksourceview: %s is taken for %r" % (path, lines[0]))
    texts = source_lines(path)
    return [bytes_of_characters(texts[i], classes) for i, classes in enumerate(lines[1:])]


# ---- TextMate ----

TEXTMATE_CLASSES = [("keyword.other", "k"), ("comment.", "c"), ("string.", "s"), ("entity.name.function", "n")]


def textmate(path):
    with open(os.path.join(editors_dir, "textmate", "qelwright-lambda.tmLanguage.json"), encoding="utf-8") as f:
        grammar = json.load(f)
    rules = []
    for pattern in grammar["patterns"]:
        rule = grammar["repository"][pattern["include"][1:]]
        mark = next((c for prefix, c in TEXTMATE_CLASSES if rule["name"].startswith(prefix)), ".")
        rules.append((re.compile(rule["match"]), mark))
    result = []
    for text in source_lines(path)[:len(expected_classes(path))]:
        classes, at = ["."] * len(text), 0
        while at < len(text):
            found = [(m.start(), i, m) for i, (regex, _) in enumerate(rules) for m in [regex.search(text, at)] if m]
            if not found:
                break
            start, i, match = min(found, key=lambda f: (f[0], f[1]))
            classes[start:match.end()] = rules[i][1] * (match.end() - start)
            at = max(match.end(), start + 1)
        result.append(bytes_of_characters(text, "".join(classes)))
    return result


def compare(path, actual):
    failures = 0
    expected = expected_classes(path)
    if len(actual) < len(expected):
        print("FAILED: %s: %d lines highlighted of %d" % (path, len(actual), len(expected)))
        return 1
    names = {"k": "keyword", "c": "comment", "s": "file name", "n": "definition name", ".": "other"}
    for number, (want, got) in enumerate(zip(expected, actual), 1):
        for column, w in enumerate(want):
            g = got[column] if column < len(got) else "."
            if w != " " and w != g:
                print("FAILED: %s:%d:%d: %s, highlighted as %s" % (path, number, column + 1, names[w], names[g]))
                failures += 1
                break
    return failures


engine = {"kate": kate, "vim": vim, "gtksourceview": gtksourceview, "textmate": textmate}[editor]
failures = 0
for path in files:
    actual = engine(os.path.abspath(path))
    if actual is None:
        print("SKIPPED: the %s engine is not installed" % editor)
        sys.exit(SKIP)
    failures += compare(path, actual)
print("%d files checked with %s, %d with differences" % (len(files), editor, failures))
sys.exit(1 if failures else 0)
