#!/usr/bin/env bash
# tests/packaging/check_zip.sh: checks the zip for Windows readers that scripts/build-win32
# made: its name carries the project version, it unpacks into one folder holding exactly
# quenmoor.exe (a 64-bit Windows program with that version in its version resource),
# README.txt (naming that version) and the two licences, and its text files have Windows line
# ends.
#   tests/packaging/check_zip.sh [quenmoor-<version>-win64.zip]   (default: from build-win32/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=$(sed -n 's/^project(quenmoor VERSION \([^ )]*\).*/\1/p' "$root/CMakeLists.txt")
zip=${1:-$root/build-win32/quenmoor-$version-win64.zip}
[ -f "$zip" ] || { echo "check_zip: no $zip (run scripts/build-win32)" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== $(basename "$zip"): $(stat -c %s "$zip") bytes"
unzip -l "$zip"
unzip -q "$zip" -d "$work"

folder=quenmoor-$version-win64
expected=$(printf '%s\n' LICENSE-OpenSans.txt LICENSE.txt README.txt quenmoor.exe)
actual=$(cd "$work" && find . -type f | sed 's|^\./||' | sort)
want=$(sed "s|^|$folder/|" <<< "$expected" | sort)
[ "$actual" = "$want" ] && pass "one folder $folder with the program, README and licences" ||
  fail "contents differ: $(tr '\n' ' ' <<< "$actual")"
dir=$work/$folder
kind=$(file -b "$dir/quenmoor.exe")
[[ $kind == *"PE32+ executable (GUI) x86-64"* ]] && pass "quenmoor.exe is a 64-bit Windows GUI program" ||
  fail "quenmoor.exe: $kind"
# The version resource (what Windows shows in the program's properties), UTF-16 strings.
# awk reads to the end, so strings never writes into a closed pipe.
product=$(strings -e l -n 3 "$dir/quenmoor.exe" |
          awk 'previous == "ProductVersion" && !found { print; found = 1 } { previous = $0 }')
[ "$product" = "$version" ] && pass "quenmoor.exe's ProductVersion is $version" ||
  fail "quenmoor.exe's ProductVersion is '$product'"
grep -qx "Version $version"$'\r' "$dir/README.txt" && pass "README.txt names version $version" ||
  fail "README.txt lacks 'Version $version'"
for text in README.txt LICENSE.txt LICENSE-OpenSans.txt; do
  lf=$(grep -c $'[^\r]$' "$dir/$text" || true)
  [ "$lf" -eq 0 ] && pass "$text has Windows line ends" || fail "$text: $lf lines without CR"
done
grep -q 'Apache License' "$dir/LICENSE.txt" && pass "LICENSE.txt is the code's licence" ||
  fail "LICENSE.txt is not the Apache License"

[ "$failures" -eq 0 ] && echo "check_zip: all checks passed"
[ "$failures" -eq 0 ]
