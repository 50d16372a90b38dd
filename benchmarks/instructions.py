#!/usr/bin/env python3
"""Instructions per character of page_benchmark's every-page benchmarks, under callgrind.

Instruction counts do not change with the machine's load, so their ratios are the stable
companion of the timed ones. Each benchmark runs once with 1 and once with 1 + N iterations
(QM_BENCHMARK_ITERATIONS) while callgrind counts inside its function; the difference over N is
one iteration, set-up excluded.

    benchmarks/instructions.py build/benchmarks/page_benchmark [N]
"""
import os
import re
import subprocess
import sys
import tempfile

# (label, benchmark function to count in, filter of page_benchmark)
BENCHMARKS = [
    ("floor", "*FloorEveryPage*", "^floor"),
    ("build", "*BuildEveryPage*", "^build every page"),
    ("build+paint headless", "*BuildAndPaintEveryPage<*QuietPlatform*", "headless metrics"),
    ("build+paint advances", "*BuildAndPaintEveryPage<*AdvancePlatform*", "every page, advance"),
]


def count(program, function, pattern, iterations):
    with tempfile.TemporaryDirectory() as directory:
        env = dict(os.environ, QM_BENCHMARK_ITERATIONS=str(iterations))
        result = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={directory}/out",
             f"--toggle-collect={function}", program, f"--benchmark_filter={pattern}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    found = re.search(r"Collected : (\d+)", result.stderr)
    if not found:
        raise RuntimeError(f"callgrind counted nothing for {function}")
    return int(found.group(1))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    extra = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    per_iteration = {}
    for label, function, pattern in BENCHMARKS:
        once = count(program, function, pattern, 1)
        more = count(program, function, pattern, 1 + extra)
        per_iteration[label] = (more - once) / extra
        print(f"{label:22} {per_iteration[label] / 1e6:8.3f} M instructions per iteration")
    build = per_iteration["build"]
    print(f"build / floor                          {build / per_iteration['floor']:.2f}")
    print(f"build+paint / build, headless metrics  {per_iteration['build+paint headless'] / build:.2f}")
    print(f"build+paint / build, advance tables    {per_iteration['build+paint advances'] / build:.2f}")


if __name__ == "__main__":
    main()
