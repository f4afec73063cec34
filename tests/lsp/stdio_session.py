#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""qel-lsp as an editor starts it: over pipes, with its own clock.

    stdio_session.py QEL_LSP FIXTURES

Diagnostics arrive on open and again once an edit has been still; a body
that is no JSON gets a parse error and the session goes on; shutdown and
exit end it with status 0, a client that goes away without them with 1.
Every wait is for the server's next message, with an overall deadline.
"""
import json
import os
import resource
import select
import subprocess
import sys
import tempfile
import time

DEADLINE_SECONDS = 60
server, fixtures = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


class Session:
    def __init__(self, *arguments):
        self.process = subprocess.Popen([server, *arguments], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.buffer = b""
        self.deadline = time.monotonic() + DEADLINE_SECONDS
        self.next_id = 1

    def send_bytes(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        body = json.dumps(dict(message, jsonrpc="2.0")).encode()
        self.send_bytes(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def request(self, method, params=None):
        self.next_id += 1
        self.send({"id": self.next_id, "method": method, "params": params or {}})
        return self.wait_for(lambda m: m.get("id") == self.next_id)

    def notify(self, method, params):
        self.send({"method": method, "params": params})

    def read_message(self):
        while True:
            end = self.buffer.find(b"\r\n\r\n")
            if end >= 0:
                length = int(self.buffer[:end].split(b":")[1])
                if len(self.buffer) >= end + 4 + length:
                    body = self.buffer[end + 4:end + 4 + length]
                    self.buffer = self.buffer[end + 4 + length:]
                    return json.loads(body)
            left = self.deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(left, 0))
            if not ready:
                raise TimeoutError("no message from the server in time")
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise EOFError("the server closed its output")
            self.buffer += chunk

    def wait_for(self, wanted):
        while True:
            message = self.read_message()
            if wanted(message):
                return message

    def diagnostics(self, version):
        message = self.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                                and m["params"].get("version") == version)
        return [d["message"] for d in message["params"]["diagnostics"]]

    def status(self):
        return self.process.wait(timeout=max(self.deadline - time.monotonic(), 1))


broken = os.path.join(fixtures, "program", "broken.lcp")
uri = "file://" + broken
with open(broken, encoding="utf-8") as f:
    text = f.read()

session = Session("--libpath", os.path.join(fixtures, "library"), "--debounce", "20")
reply = session.request("initialize", {"processId": os.getpid(), "rootUri": None, "capabilities": {}})
check(reply["result"]["serverInfo"]["name"] == "qel-lsp", "initialize names the server")
session.notify("initialized", {})
session.notify("textDocument/didOpen",
               {"textDocument": {"uri": uri, "languageId": "qel", "version": 1, "text": text}})
messages = session.diagnostics(1)
check(len(messages) == 3 and messages[1] == "error: unknown definition _missing",
      "the broken program's diagnostics on open: %r" % messages)

session.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                          "contentChanges": [{"text": text.replace("_missing", "_id")}]})
messages = session.diagnostics(2)
check(len(messages) == 2 and "_missing" not in " ".join(messages), "diagnostics after an edit: %r" % messages)

session.send_bytes(b"Content-Length: 5\r\n\r\nhello")
error = session.wait_for(lambda m: "error" in m)
check(error["error"]["code"] == -32700 and error["id"] is None, "a body that is no JSON: %r" % error)
hover = session.request("textDocument/hover",
                        {"textDocument": {"uri": uri}, "position": {"line": 2, "character": 32}})
check("define _id" in hover["result"]["contents"]["value"], "the session goes on after a bad message")

check(session.request("shutdown")["result"] is None, "shutdown answers null")
session.notify("exit", None)
check(session.status() == 0, "exit after shutdown ends with status 0")

gone = Session()
gone.request("initialize", {"capabilities": {}})
gone.process.stdin.close()
check(gone.status() == 1, "a client that goes away without exit leaves status 1")

# Replies that cannot be written (a full disk, a file size limit) end the
# session with status 1 and the reason, never with 0 or by a signal.
session_bytes = b"".join(b"Content-Length: %d\r\n\r\n" % len(body) + body for body in (
    json.dumps({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}}).encode(),
    json.dumps({"jsonrpc": "2.0", "id": 2, "method": "shutdown"}).encode(),
    json.dumps({"jsonrpc": "2.0", "method": "exit"}).encode()))
no_growth = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
with tempfile.TemporaryDirectory() as scratch:
    for target, preexec, reason in (("/dev/full", None, "No space left on device"),
                                    (os.path.join(scratch, "replies"), no_growth, "File too large")):
        with open(target, "wb") as replies:
            run = subprocess.run([server], input=session_bytes, stdout=replies, stderr=subprocess.PIPE,
                                 preexec_fn=preexec, timeout=DEADLINE_SECONDS)
        check(run.returncode == 1 and reason.encode() in run.stderr,
              "replies that cannot be written (%s): status %d, %r" % (reason, run.returncode, run.stderr))

for arguments, status, output in ((["--help"], 0, "usage: qel-lsp"), (["--bogus"], 2, "")):
    run = subprocess.run([server, *arguments], capture_output=True, text=True, timeout=DEADLINE_SECONDS)
    check(run.returncode == status and output in run.stdout, "qel-lsp %s: status %d" % (arguments[0], run.returncode))

sys.exit(1 if failures else 0)
