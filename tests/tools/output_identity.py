#!/usr/bin/env python3
"""Byte-for-byte identity of bookc's output: every written page of every book rendered and laid
out, plus each book's graph, report, variables, statistics, compiled tables, playthroughs and
search, and the exit status of malformed command lines.

  output_identity.py compare OLD_BOOKC NEW_BOOKC   run both, print each difference with its
                                                    first differing line
  output_identity.py record BOOKC DIGESTS          write the digest of every case
  output_identity.py check BOOKC DIGESTS           compare BOOKC against the digests

Run from anywhere; the books are found from the repository root. When an output changes on
purpose, rerun `record` with the new bookc (tools/README.md says how).
"""

import concurrent.futures
import hashlib
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
JOBS = 8
# What a run measures of the machine rather than computes from the book.
VOLATILE = [
    (re.compile(rb'"(seconds|threads|peakResidentBytes)":[0-9.eE+-]+'), rb'"\1":0'),
    (re.compile(rb"bookc play: (\d+) playthroughs in [0-9.]+ s"), rb"bookc play: \1 playthroughs"),
    (re.compile(rb"bookc explore: (\d+) states in [0-9.]+ s"), rb"bookc explore: \1 states"),
]
WRITTEN_PAGE = re.compile(r"^  p(\d+) \[label=.*\];$")
PLAY_RUNS = "40"
PLAY_SEED = "1234"
EXPLORE_STATES = "3000"


def books():
    found = ["data/quenmoor"]
    tests = os.path.join(ROOT, "tests")
    for area in sorted(os.listdir(tests)):
        shelf = os.path.join(tests, area, "books")
        if not os.path.isdir(shelf):
            continue
        for name in sorted(os.listdir(shelf)):
            if os.path.isfile(os.path.join(shelf, name, "book.txt")):
                found.append(f"tests/{area}/books/{name}")
    return found


def written_pages(bookc, book):
    """The paragraphs with text, as the story graph lists them (missing ones are dashed)."""
    dot = subprocess.run([bookc, "graph", book], cwd=ROOT, capture_output=True, text=True)
    pages = []
    for line in dot.stdout.splitlines():
        match = WRITTEN_PAGE.match(line)
        if match and "style=dashed" not in line:
            pages.append(int(match.group(1)))
    return pages


# A case: (name, arguments after bookc, whether only the exit status counts, output file or None).
def cases(bookc):
    result = []
    for book in books():
        whole = [
            ("graph", ["graph", book]),
            ("graph-report", ["graph", book, "--report"]),
            ("vars", ["vars", book]),
            ("stats", ["stats", book]),
            ("check", ["check", book]),
            ("play", ["play", book, "--random", PLAY_RUNS, "--seed", PLAY_SEED]),
        ]
        for name, args in whole:
            result.append((f"{book} {name}", args, False, None))
        result.append((f"{book} compile", ["compile", book, "{out}", "--function", "IdentityBook"],
                       False, "out"))
        result.append((f"{book} assets", ["assets", book, "{out}"], False, "out"))
        if book != "data/quenmoor":
            result.append((f"{book} explore", ["explore", book, "--json", "--max-states",
                                                EXPLORE_STATES], False, None))
        for page in written_pages(bookc, book):
            for command in ("render", "layout"):
                result.append((f"{book} {command} {page}",
                               [command, book, "--paragraph", str(page)], False, None))
    result += option_cases()
    return result


def option_cases():
    """The options of the preview commands and of play, and command lines that must fail."""
    q = "data/quenmoor"
    text = 'Back \\ slash, "quoted", caf\u00e9 \u2014 \u20ac \u00a0 \u00ff ~<J>'
    ok = [
        ["render", q, "--paragraph", "2", "--markup", text],
        ["render", q, "--paragraph", "2", "--markup", '<H>A "quoted" heading<J>'],
        ["render", q, "--paragraph", "2", "--seed", "4294967295", "--sound", "off", "--choose",
         "1"],
        ["render", q, "--paragraph", "10", "--set", "0=1", "--flag", "3", "--enable-restart", "2"],
        ["layout", q, "--paragraph", "2", "--client", "320", "200", "--scroll", "40"],
        ["layout", q, "--paragraph", "2", "--char-width", "0", "--line-height", "9", "--choose",
         "1"],
        ["play", q, "--random", "5", "--seed", "9", "--steps", "50", "--loop-limit", "3",
         "--jobs", "2", "--start-restart", "1"],
        ["render", q, "--paragraph", "3", "--paragraph", "2", "--sound", "off", "--sound", "on"],
        ["layout", q, "--client", "300", "200", "--client", "200", "150"],
        ["explore", "tests/tools/books/vault", "--act", "Hall=20-23", "--by-act", "--json",
         "--max-states", "500"],
        ["--version"],
    ]
    bad = [
        [], ["nosuch"], ["render"], ["render", q, "--paragraph"], ["render", q, "--paragraph", "x"],
        ["render", q, "--bogus"], ["render", q, "--seed", "-1"], ["render", q, "--sound", "loud"],
        ["render", q, "--set", "3"], ["render", q, "--markup", "a\tb"], ["layout", q, "--client",
        "10"], ["layout", q, "--scroll", "-1"], ["layout", q, "--line-height", "0"],
        ["play", q], ["play", q, "--random", "0", "--seed", "1"],
        ["play", q, "--random", "1", "--seed", "1", "--jobs", "257"], ["graph"],
        ["graph", q, "--bogus"], ["graph", "tests/no/such/book"], ["render", "tests/no/such/book"],
        ["compile", q], ["check"], ["stats"], ["vars"], ["explore", q, "--max-states", "x"],
        ["render", q, "--flag", "3", "4"], ["layout", q, "--client", "300", "200", "7"],
        ["play", q, "--random", "5", "--seed", "1", "--jobs", "2", "3"], ["check", q, "extra"],
        ["explore", q, "--act", "Hall=20"], ["explore", q, "--no-start"],
    ]
    result = [("options " + " ".join(args), args, False, None) for args in ok]
    result += [("fails " + " ".join(args), args, True, None) for args in bad]
    return result


def run(bookc, case):
    """The case's output: exit status, stdout, stderr and any written file, as one byte string."""
    name, args, status_only, out_file = case
    with tempfile.TemporaryDirectory() as scratch:
        target = os.path.join(scratch, "out.cpp")
        argv = [bookc] + [a.replace("{out}", target) for a in args]
        done = subprocess.run(argv, cwd=ROOT, capture_output=True)
        result = b"exit %d\n" % done.returncode
        if status_only:
            return result
        result += b"--- stdout\n" + done.stdout + b"--- stderr\n" + done.stderr
        if out_file and os.path.exists(target):
            with open(target, "rb") as f:
                result += b"--- file\n" + f.read()
    for pattern, replacement in VOLATILE:
        result = pattern.sub(replacement, result)
    return result


def run_all(bookc, case_list):
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        outputs = pool.map(lambda c: run(bookc, c), case_list)
        return dict(zip((c[0] for c in case_list), outputs))


def digest(output):
    return hashlib.sha256(output).hexdigest()


def first_difference(old, new):
    old_lines = old.split(b"\n")
    new_lines = new.split(b"\n")
    for number, (a, b) in enumerate(zip(old_lines, new_lines), 1):
        if a != b:
            return number, a, b
    number = min(len(old_lines), len(new_lines)) + 1
    at = lambda lines: lines[number - 1] if number <= len(lines) else b"(end)"
    return number, at(old_lines), at(new_lines)


def compare(old_bookc, new_bookc):
    case_list = cases(old_bookc)
    old = run_all(old_bookc, case_list)
    new = run_all(new_bookc, case_list)
    pages = sum(1 for c in case_list if re.search(r" render \d+$", c[0]))
    differ = [name for name in old if old[name] != new[name]]
    for name in differ:
        line, a, b = first_difference(old[name], new[name])
        print(f"DIFFERS {name}: line {line}\n  old: {a.decode(errors='replace')}\n"
              f"  new: {b.decode(errors='replace')}")
    print(f"{len(case_list)} cases compared ({pages} written pages, each rendered and laid out), "
          f"{len(differ)} differ")
    return 1 if differ else 0


def record(bookc, digests):
    case_list = cases(bookc)
    outputs = run_all(bookc, case_list)
    with open(digests, "w", encoding="utf-8") as f:
        for name in sorted(outputs):
            f.write(f"{digest(outputs[name])}  {name}\n")
    print(f"recorded {len(outputs)} digests in {digests}")
    return 0


def check(bookc, digests):
    expected = {}
    with open(digests, encoding="utf-8") as f:
        for line in f:
            value, name = line.rstrip("\n").split("  ", 1)
            expected[name] = value
    case_list = cases(bookc)
    outputs = run_all(bookc, case_list)
    problems = 0
    for name in sorted(set(expected) | set(outputs)):
        if name not in outputs:
            print(f"MISSING {name}: recorded, but no longer a case")
        elif name not in expected:
            print(f"NEW {name}: a case without a recorded digest")
        elif digest(outputs[name]) != expected[name]:
            first = outputs[name].split(b"\n", 4)[:4]
            print(f"DIFFERS {name}; the output now begins:\n  " +
                  "\n  ".join(l.decode(errors="replace") for l in first))
        else:
            continue
        problems += 1
    print(f"{len(outputs)} cases checked against {len(expected)} digests, {problems} differ")
    if problems:
        print("If the change is intended: tests/tools/output_identity.py record BOOKC " + digests)
    return 1 if problems else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "compare":
        return compare(os.path.abspath(argv[2]), os.path.abspath(argv[3]))
    if len(argv) == 4 and argv[1] in ("record", "check"):
        action = record if argv[1] == "record" else check
        return action(os.path.abspath(argv[2]), os.path.abspath(argv[3]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
