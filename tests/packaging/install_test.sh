#!/usr/bin/env bash
# tests/packaging/install_test.sh: installs the Debian package with dpkg into a scratch root
# (its own dpkg database, nothing of the machine's), starts the installed reader the way its
# menu entry does under a private Xvfb screen, checks its window and where the progress went,
# starts the installed terminal reader as from a shell, and removes the package again.
#   tests/packaging/install_test.sh [PACKAGE.deb]    (default: build-package/quenmoor_*.deb)
# Environment: QM_INSTALL_TEST_OUT keeps the screenshot there (default: build-package/).
# Needs root or sudo for dpkg, Xvfb, xdotool, xwd and ImageMagick (scripts/install-deps test).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
deb=${1:-$(find "$root/build-package" -maxdepth 1 -name 'quenmoor_*.deb' -print -quit 2>/dev/null)}
[ -n "$deb" ] && [ -f "$deb" ] || { echo "install_test: no package (run scripts/package-deb)" >&2; exit 1; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
out=${QM_INSTALL_TEST_OUT:-$(dirname "$deb")}
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

work=$(mktemp -d)
xvfb_pid=""
reader_pid=""
cleanup() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  $sudo rm -rf "$work"
}
trap cleanup EXIT

# ---- install ---------------------------------------------------------------------------------

echo "== dependencies resolve on this system (apt-get --simulate)"
if apt-get install --simulate "$deb" > "$work/apt.txt" 2>&1 && grep -q '^Inst quenmoor ' "$work/apt.txt"; then
  pass "apt-get would install $(basename "$deb") with its dependencies"
else
  cat "$work/apt.txt"
  fail "apt-get cannot install the package here"
fi

echo "== dpkg --install into a scratch root"
target=$work/scratch-root
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates"
touch "$target/var/lib/dpkg/status"
dpkg_root=($sudo dpkg --root="$target" --force-depends)
if "${dpkg_root[@]}" --install "$deb" > "$work/dpkg.txt" 2>&1; then
  pass "installed: $(find "$target/usr" -type f | wc -l) files"
else
  cat "$work/dpkg.txt"
  fail "dpkg --install"
fi
desktop=$target/usr/share/applications/quenmoor.desktop
[ -f "$desktop" ] || { fail "no menu entry $desktop"; exit 1; }

# ---- the desktop reader, started as its menu entry starts it ---------------------------------

echo "== the installed reader from its menu entry, on a private Xvfb screen"
home=$work/home
mkdir -p "$home"
stamp=$work/stamp
touch "$stamp"
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb gave no display within 10 s"; exit 1; }
display=:$(cat "$work/display")
export DISPLAY=$display
# The Exec line of the entry (field codes such as %U are not used), run with the package's
# directories first in PATH, from the home directory as a desktop's launcher does.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
read -r -a command <<< "$exec_line"
echo "Exec=$exec_line"
# A session's runtime and temporary directories are private to this test, so that what the
# reader leaves there can be seen.
mkdir -m 700 "$work/runtime" "$work/tmp"
(
  cd "$home"
  exec env -i HOME="$home" DISPLAY="$display" PATH="$target/usr/games:$target/usr/bin:/usr/bin:/bin" \
    XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb "${command[@]}"
) > "$work/reader.log" 2>&1 &
reader_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quenmoor$' 2>/dev/null || true)
window=${window%%$'\n'*}
if [ -n "$window" ]; then
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  pass "window 'Quenmoor' is shown, $geometry"
  sleep 1  # the first page is painted on the first expose
  xwd -root -silent -display "$display" > "$work/screen.xwd"
  mkdir -p "$out"
  /usr/bin/convert "$work/screen.xwd" "$out/installed-reader.png"
  colours=$(/usr/bin/convert "$work/screen.xwd" -format '%k' info:)
  if [ "$colours" -gt 16 ]; then
    pass "screenshot $out/installed-reader.png ($colours colours)"
  else
    fail "the screen has $colours colours: nothing drawn"
  fi
else
  cat "$work/reader.log"
  fail "no visible window named Quenmoor within 20 s"
fi
# SIGTERM closes the reader as its window's Close does, saving the progress. One that has not
# quit after 20 s is killed, so a hung reader fails the test instead of holding it.
kill -TERM "$reader_pid" 2>/dev/null || true
for _ in $(seq 200); do kill -0 "$reader_pid" 2>/dev/null || break; sleep 0.1; done
kill -KILL "$reader_pid" 2>/dev/null && echo "the reader did not quit within 20 s of SIGTERM"
status=0
wait "$reader_pid" || status=$?
reader_pid=""
if [ "$status" -eq 0 ]; then pass "the reader quit with status 0"; else cat "$work/reader.log"; fail "the reader exited with status $status"; fi

data=$home/.local/share/quenmoor
if [ -f "$data/VRL0quenmoor.dat" ] && [ "$(stat -c %s "$data/VRL0quenmoor.dat")" -eq 7968 ]; then
  pass "progress file in the user's data directory: ${data#"$work/"}/VRL0quenmoor.dat"
else
  fail "no 7968-byte progress file in $data"
fi
[ "$(stat -c %a "$data")" = 700 ] && pass "data directory is private (700)" || fail "data directory mode $(stat -c %a "$data")"
[ ! -e "$home/VRL0quenmoor.dat" ] && pass "nothing in the start directory" || fail "a progress file in the start directory"
written=$(find "$target" -newer "$stamp" ! -type d | grep -v '^'"$target"'/var/lib/dpkg' || true)
[ -z "$written" ] && pass "nothing written into the installed tree" || fail "written into the installed tree: $written"
echo "files the run left in the home directory:"
(cd "$home" && find . -type f | sed 's/^/  /')
left=$(find "$work/runtime" "$work/tmp" -mindepth 1)
[ -z "$left" ] && pass "nothing left in the runtime and temporary directories" ||
  fail "left in the runtime or temporary directory: $left"

# ---- the terminal reader from a shell keeps the progress where it is started ---------------

echo "== the installed terminal reader, started in a directory of its own"
mkdir "$work/reading"
if (cd "$work/reading" && printf 'n\nq\n' | env -u DISPLAY HOME="$home" \
      "$target/usr/games/quenmoor-text" --plain > "$work/text.log" 2>&1); then
  pass "quenmoor-text read and quit"
else
  cat "$work/text.log"
  fail "quenmoor-text failed"
fi
[ -f "$work/reading/VRL0quenmoor.dat" ] && pass "its progress file is in the directory it started in" ||
  fail "no progress file in the terminal reader's directory"

# ---- remove ----------------------------------------------------------------------------------

echo "== dpkg --purge"
if "${dpkg_root[@]}" --purge quenmoor > "$work/dpkg.txt" 2>&1; then
  pass "removed"
else
  cat "$work/dpkg.txt"
  fail "dpkg --purge"
fi
left=$(cd "$target" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg*')
[ -z "$left" ] && pass "nothing of the package is left" || fail "left behind: $left"

echo
if [ "$failures" -eq 0 ]; then echo "install_test: all checks passed"; else echo "install_test: $failures failed"; fi
[ "$failures" -eq 0 ]
