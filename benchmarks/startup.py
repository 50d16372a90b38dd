#!/usr/bin/env python3
"""Start to first paint of the Qt reader against a bare Qt Widgets window, in one run.

Starts the two programs in turn, RUNS times each, every start in a fresh directory (for the
reader a first start: the presents page) with QM_TIMING=1, and takes the time from just before
the process is created to the moment the program reports that its first paint reached the
screen. Taking turns puts a change in the machine's load on both alike. Needs a display
(DISPLAY, or run it under xvfb-run). Prints the medians and their ratio.

    benchmarks/startup.py build/platform/qt/quenmoor-qt build/benchmarks/bare_qt_window [RUNS]
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_PAINT = "qm-timing first-paint"
TIMEOUT_S = 20


def one_run(program):
    """One first start of program: (ms from before the process is created to its first paint,
    ms the program itself counts from its static initialisation to that paint)."""
    with tempfile.TemporaryDirectory() as directory:
        env = dict(os.environ, QM_TIMING="1")
        started = time.time()
        process = subprocess.Popen([program], cwd=directory, env=env, stderr=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, text=True)
        try:
            deadline = time.monotonic() + TIMEOUT_S
            for line in process.stderr:
                if line.startswith(FIRST_PAINT):
                    fields = dict(f.split("=") for f in line.split()[2:])
                    painted = int(fields["epoch-ms"]) / 1000.0
                    return (painted - started) * 1000.0, float(fields["since-start-ms"])
                if time.monotonic() > deadline:
                    break
            raise RuntimeError(f"{program} reported no first paint")
        finally:
            process.send_signal(signal.SIGTERM)
            process.wait()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    reader, bare = (os.path.abspath(p) for p in sys.argv[1:3])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    one_run(reader)  # warm the file cache
    one_run(bare)
    times = {reader: [], bare: []}
    for _ in range(runs):
        for program in (reader, bare):
            times[program].append(one_run(program)[0])
    for program, label in ((reader, "reader"), (bare, "bare window")):
        values = times[program]
        print(f"{label:12} start to first paint over {runs} runs (ms): median "
              f"{statistics.median(values):.1f}, min {min(values):.1f}, max {max(values):.1f}")
    print(f"ratio of the medians, reader / bare window: "
          f"{statistics.median(times[reader]) / statistics.median(times[bare]):.2f}")


if __name__ == "__main__":
    main()
