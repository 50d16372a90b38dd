#!/usr/bin/env python3
"""Whole-process start-to-first-paint time of the Qt reader.

Starts the reader N times, each in a fresh directory (a first start: the presents page), with
QM_TIMING=1, and takes the time from just before the process is created to the moment the
reader reports that its first page reached the screen. Needs a display (DISPLAY, or run it
under xvfb-run). Prints the median, minimum and maximum in milliseconds.

    measure_startup.py build/platform/qt/quenmoor-qt [runs]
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
    with tempfile.TemporaryDirectory() as directory:
        env = dict(os.environ, QM_TIMING="1")
        started = time.time()
        reader = subprocess.Popen([program], cwd=directory, env=env, stderr=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, text=True)
        try:
            deadline = time.monotonic() + TIMEOUT_S
            for line in reader.stderr:
                if line.startswith(FIRST_PAINT):
                    fields = dict(f.split("=") for f in line.split()[2:])
                    painted = int(fields["epoch-ms"]) / 1000.0
                    return (painted - started) * 1000.0, float(fields["since-start-ms"])
                if time.monotonic() > deadline:
                    break
            raise RuntimeError("the reader reported no first paint")
        finally:
            reader.send_signal(signal.SIGTERM)
            reader.wait()


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    one_run(program)  # warm the file cache
    wall, inside = zip(*(one_run(program) for _ in range(runs)))
    print(f"start to first paint over {runs} runs (ms): median {statistics.median(wall):.1f}, "
          f"min {min(wall):.1f}, max {max(wall):.1f}; inside the process from static "
          f"initialisation: median {statistics.median(inside):.1f}")


if __name__ == "__main__":
    main()
