#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up of the command line against the windowed program.

Runs `qel --execute` on a trivial compiled program and, in turn with it, the
windowed program `qel-window` without a display (which loads every library
the windows need, then ends at once): each as a whole process, several times
after a warm-up.  Prints the medians and their ratio.

    bench/startup.py BUILD_DIR [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

def timed(command, env):
    start = time.perf_counter()
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start

def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    program = os.path.join(root, "tests", "engine", "fixtures", "kiz.vrk")
    with tempfile.TemporaryDirectory() as config:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["XDG_CONFIG_HOME"] = config
        command_line = [os.path.join(build, "bin", "qel"), "--execute", program, "--no-output-file"]
        window = [os.path.join(build, "bin", "qel-window")]
        for _ in range(3):
            timed(command_line, env)
            timed(window, env)
        a, b = [], []
        for _ in range(runs):
            a.append(timed(command_line, env))
            b.append(timed(window, env))
    ratios = [x / y for x, y in zip(a, b)]
    print(f"qel --execute (trivial program): median {statistics.median(a) * 1000:.1f} ms")
    print(f"qel-window libraries only:       median {statistics.median(b) * 1000:.1f} ms")
    print(f"ratio command line / window:     median {statistics.median(ratios):.2f} (pairwise, {runs} runs)")

if __name__ == "__main__":
    main()
