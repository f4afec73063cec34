# SPDX-License-Identifier: GPL-3.0-or-later
"""qel --repl as a user meets it: at a terminal (a pseudo-terminal here) with
a prompt, line editing and a history kept across sessions, Ctrl+C breaking a
running term off and returning to the prompt, and :load adding a file's
definitions; with input that is no terminal, line by line and no prompt.

    repl_test.py QEL
"""

import fcntl
import os
import pty
import resource
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import unittest

QEL = None
PROMPT = b"qel> "


class Terminal:
    """qel --repl on a pseudo-terminal; `expect` reads until a text appears."""

    def __init__(self, env, *args, file_limit=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            if file_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))
            os.execve(QEL, [QEL, "--repl", *args], env)
        self.seen = b""

    def expect(self, text, timeout=60):
        while text not in self.seen:
            ready, _, _ = select.select([self.fd], [], [], timeout)
            if not ready:
                raise AssertionError("no %r in %r" % (text, self.seen[-2000:]))
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError("qel ended before %r; it wrote %r" % (text, self.seen[-2000:]))
            self.seen += chunk
        at = self.seen.index(text) + len(text)
        before, self.seen = self.seen[:at], self.seen[at:]
        return before

    def send(self, text):
        os.write(self.fd, text)

    def resize(self, columns):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))

    def cook(self):
        """Sets the terminal's modes back as a shell does when a job stops."""
        with open(os.readlink("/proc/%d/fd/0" % self.pid), "rb", buffering=0) as slave:
            modes = termios.tcgetattr(slave)
            modes[3] |= termios.ICANON | termios.ECHO
            termios.tcsetattr(slave, termios.TCSANOW, modes)

    def close(self):
        self.send(b":quit\r")
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


class ReplTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        root = self.work.name
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, "config"),
                        XDG_STATE_HOME=os.path.join(root, "state"), TERM="xterm")
        self.history = os.path.join(root, "state", "qelwright", "history")

    def tearDown(self):
        self.work.cleanup()

    def test_terms_definitions_and_history_across_sessions(self):
        t = Terminal(self.env)
        t.expect(PROMPT)
        t.send(b"define _twice = ~g v. g (g v)\r")
        t.expect(PROMPT)
        t.send(b"_twice _I c\r")
        self.assertIn(b"\r\nc\r\n", t.expect(PROMPT))
        t.send(b":strategy leftmost\r")
        t.expect(PROMPT)
        t.send(b"_twice _I c\r")
        # _twice _I c: the two applications, then each _I.
        self.assertIn(b"4 step(s) - 4 reduction(s)", t.expect(PROMPT))
        self.assertEqual(t.close(), 0)
        with open(self.history) as f:
            self.assertEqual(f.read().splitlines()[-3:], [":strategy leftmost", "_twice _I c", ":quit"])

        # The next session starts with that history: Up, Up, Return runs
        # the line before the last one again (its definition is gone).
        t = Terminal(self.env)
        t.expect(PROMPT)
        t.send(b"\x1b[A\x1b[A\r")
        self.assertIn(b"unknown definition _twice", t.expect(PROMPT))
        self.assertEqual(t.close(), 0)

    def test_ctrl_c_breaks_a_running_term_off(self):
        t = Terminal(self.env)
        t.expect(PROMPT)
        t.send(b":steps 100000000000\r")
        t.expect(PROMPT)
        t.send(b":trace on\r")
        t.expect(PROMPT)
        t.send(b"_omega\r")
        t.expect(b"DEBUG [1]")  # it runs: the trace has begun
        t.send(b"\x03")
        self.assertIn(b"- break", t.expect(PROMPT))
        # At the prompt Ctrl+C drops the line typed so far.
        t.send(b"_K a\x03")
        t.expect(PROMPT)
        t.send(b":trace off\r")
        t.expect(PROMPT)
        t.send(b"_K a b\r")
        self.assertIn(b"\r\na\r\n", t.expect(PROMPT))
        self.assertEqual(t.close(), 0)

    def test_the_line_follows_a_resized_window(self):
        t = Terminal(self.env)
        t.expect(PROMPT)
        # Narrower than the line: going to its start goes up a row.
        t.resize(20)
        t.send(b"_K a (_I (_I (_I (_I b))))")
        t.expect(b"(_I b")
        t.send(b"\x01")
        t.expect(b"\x1b[A")
        t.send(b"\x05\x15")  # to the end, and the line dropped
        # Wide again while a term runs: the same line takes one row.
        t.send(b":steps 100000000000\r")
        t.expect(PROMPT)
        t.send(b":trace on\r")
        t.expect(PROMPT)
        t.send(b"_omega\r")
        t.expect(b"DEBUG [1]")
        t.resize(80)
        t.send(b"\x03")
        t.expect(b"- break")
        t.expect(PROMPT)
        t.send(b":trace off\r")
        t.expect(PROMPT)
        t.send(b"_K a (_I (_I (_I (_I b))))")
        t.expect(b"(_I b")
        t.send(b"\x01\x05\r")
        self.assertNotIn(b"\x1b[A", t.expect(PROMPT))
        self.assertEqual(t.close(), 0)

    def test_the_line_survives_a_stop(self):
        t = Terminal(self.env)
        t.expect(PROMPT)
        t.send(b"_K a")
        t.expect(b"_K a")
        # Stopped, the terminal changed by the shell, continued: the line is
        # shown again and edited on as before.
        os.kill(t.pid, signal.SIGSTOP)
        t.cook()
        os.kill(t.pid, signal.SIGCONT)
        t.expect(PROMPT + b"_K a")
        t.send(b" b\r")
        self.assertEqual(t.expect(PROMPT).count(b" b"), 1, "the terminal echoes nothing itself")
        # Ctrl+Z where no shell can take the terminal: the prompt stays.
        os.kill(t.pid, signal.SIGTSTP)
        t.expect(PROMPT)
        t.send(b"_K c d\r")
        self.assertIn(b"\r\nc\r\n", t.expect(PROMPT))
        self.assertEqual(t.close(), 0)

    def test_load_adds_a_files_definitions(self):
        library = os.path.join(self.work.name, "thrice.lcl")
        with open(library, "w") as f:
            f.write('include "std.lcl"\ndefine _thrice = ~g v. g (g (g v))\n')
        t = Terminal(self.env)
        t.expect(PROMPT)
        t.send(b"_thrice\r")
        self.assertIn(b"unknown definition _thrice", t.expect(PROMPT))
        t.send(b":load " + library.encode() + b"\r")
        self.assertIn(b"loaded", t.expect(PROMPT))
        t.send(b"_thrice _succ _0\r")
        self.assertIn(b"_3", t.expect(PROMPT))
        t.send(b":load " + os.path.join(self.work.name, "missing.lcl").encode() + b"\r")
        t.expect(PROMPT)
        t.send(b"_thrice _I d\r")
        self.assertIn(b"\r\nd\r\n", t.expect(PROMPT), "a file that did not load changes nothing")
        self.assertEqual(t.close(), 0)

    def test_a_file_named_at_the_start_that_does_not_load_is_left_out(self):
        missing = os.path.join(self.work.name, "thrice.lcl")
        run = subprocess.run([QEL, "--repl", missing, "--leftmost"], input=b"_K a b\n:defs\n", capture_output=True,
                             env=self.env, timeout=120)
        self.assertEqual(run.returncode, 0)
        self.assertIn(b"thrice.lcl is left out", run.stderr)
        # The session goes on with the standard library.
        lines = run.stdout.decode().splitlines()
        self.assertEqual(lines[:2], ["a", "a"])
        self.assertTrue(lines[3].startswith("_I _K _S"), lines)

    def test_input_that_is_no_terminal_runs_line_by_line(self):
        run = subprocess.run([QEL, "--repl", "--leftmost"],
                             input=b"_K a b\n:steps 1\n_I (_I a)\n:steps 18446744073709551616\n",
                             capture_output=True, env=self.env, timeout=120)
        self.assertEqual(run.returncode, 0)
        lines = run.stdout.decode().splitlines()
        self.assertNotIn("qel>", run.stdout.decode())
        self.assertEqual(lines[:2], ["a", "a"])  # the result and its retranslation
        self.assertIn("2 step(s) - 2 reduction(s)", lines[2])
        self.assertIn("maximum 1 step(s) reached - break", run.stdout.decode())
        self.assertFalse(os.path.exists(self.history), "no history without a terminal")
        self.assertIn(b":steps takes an unsigned decimal number up to 18446744073709551615", run.stderr)

    def test_a_history_that_cannot_be_written_stays_whole(self):
        os.makedirs(os.path.dirname(self.history))
        old = "".join("old line %d\n" % i for i in range(1, 1201))
        with open(self.history, "w") as f:
            f.write(old)
        os.chmod(self.history, 0o600)
        # Past a size limit below the file's size: said once, nothing cut.
        t = Terminal(self.env, file_limit=4096)
        seen = t.expect(PROMPT)
        for line in (b":help\r", b":defs\r"):
            t.send(line)
            seen += t.expect(PROMPT)
        self.assertEqual(t.close(), 0)
        self.assertEqual(seen.count(b"qel: cannot write the history " + self.history.encode() + b": File too large"),
                         1, seen)
        with open(self.history) as f:
            self.assertEqual(f.read(), old)
        # Without the limit the history is cut to its last lines as a whole
        # new file, as private as the old one.
        t = Terminal(self.env)
        t.expect(PROMPT)
        self.assertEqual(t.close(), 0)
        with open(self.history) as f:
            lines = f.read().splitlines()
        self.assertEqual((len(lines), lines[0], lines[-1]), (1000, "old line 202", ":quit"))
        self.assertEqual(os.stat(self.history).st_mode & 0o777, 0o600)

    def test_endless_input_without_a_line_end_is_bounded(self):
        with open("/dev/zero", "rb") as zeros:
            run = subprocess.run([QEL, "--repl"], stdin=zeros, capture_output=True, env=self.env, timeout=120)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.decode(),
                         "qel: a line of standard input holds more than 256 MB, the most a program may have\n")

    def test_ending_signals_leave_no_temporary_folder(self):
        # A file of many definitions keeps each :load compiling for a while;
        # the signal comes once the compile's private folder is there.
        library = os.path.join(self.work.name, "many.lcl")
        with open(library, "w") as f:
            f.write("define _d0 = ~x. x\n")
            f.writelines("define _d%d = ~x. x _d%d\n" % (i, i - 1) for i in range(1, 20000))
        scratch = os.path.join(self.work.name, "tmp")
        os.mkdir(scratch)
        for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1):
            repl = subprocess.Popen([QEL, "--repl"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                    env=dict(self.env, TMPDIR=scratch))
            repl.stdin.write((":load %s\n" % library).encode() * 100)
            repl.stdin.flush()
            while not os.listdir(scratch) and repl.poll() is None:
                pass
            repl.send_signal(signal_number)
            self.assertEqual(repl.wait(timeout=120), -signal_number)
            self.assertEqual(os.listdir(scratch), [], signal.Signals(signal_number).name)
            repl.stdin.close()


if __name__ == "__main__":
    QEL = sys.argv.pop(1)
    unittest.main()
