#!/usr/bin/env bash
# tests/packaging/run_without_display.sh: ./run, as a new user types it, on a machine without a
# display: from a scratch directory, with DISPLAY and WAYLAND_DISPLAY unset and the commands on
# stdin. It must say that it starts the terminal reader, show the opening pages, go to the
# story, quit with status 0 and leave the progress file in the directory it was called from.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

status=0
(cd "$work" && printf 'n\nq\n' |
   env -u DISPLAY -u WAYLAND_DISPLAY timeout 900 "$root/run" --plain > out.txt 2> err.txt) ||
  status=$?
echo "--- stderr of ./run"
cat "$work/err.txt"
echo "--- stdout of ./run (first lines)"
head -n 20 "$work/out.txt"
echo "---"
[ "$status" -eq 0 ] && pass "./run exited with status 0" || fail "./run exited with status $status"
grep -q 'starting the terminal reader' "$work/err.txt" && pass "it said it starts the terminal reader" ||
  fail "no word of the terminal reader on stderr"
# The reader's own texts: the first opening page, the prompt echoing each command read.
for line in 'Presents' '> n' '> q'; do
  grep -qxF -- "$line" <(sed 's/^ *//' "$work/out.txt") && pass "output has '$line'" ||
    fail "output lacks '$line'"
done
size=$(stat -c %s "$work/VRL0quenmoor.dat" 2>/dev/null || echo none)
[ "$size" = 7968 ] && pass "progress file saved in the calling directory" ||
  fail "progress file in the calling directory: $size bytes"

[ "$failures" -eq 0 ] && echo "run_without_display: all checks passed"
[ "$failures" -eq 0 ]
