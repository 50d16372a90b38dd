#!/usr/bin/env python3
"""Whole-process start-to-first-paint time of the Qt reader.

Starts the reader N times, each in a fresh directory (a first start: the presents page), with
QM_TIMING=1, and takes the time from just before the process is created to the moment the
reader reports that its first page reached the screen. Needs a display (DISPLAY, or run it
under xvfb-run). Prints the median, minimum and maximum in milliseconds.

    measure_startup.py build/platform/qt/quenmoor-qt [runs]
"""
import os
import statistics
import sys

# One start is measured the way the start-up benchmark measures it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "benchmarks"))
from startup import one_run  # noqa: E402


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
