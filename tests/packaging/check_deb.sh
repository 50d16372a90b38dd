#!/usr/bin/env bash
# tests/packaging/check_deb.sh: checks the Debian package that scripts/package-deb made.
#   tests/packaging/check_deb.sh [PACKAGE.deb]     (default: build-package/quenmoor_*.deb)
# - lists its contents and size;
# - lintian, with every tag counted as a failure except the overrides the package explains
#   and spelling notes on the story's words;
# - desktop-file-validate on the menu entry, appstreamcli validate --no-net on the metainfo;
# - one version everywhere: the project (CMakeLists.txt), the package's Version and file name,
#   --version of the three programs, the metainfo's release, the CHANGELOG.md entry and the
#   about page of the packaged reader; and one desktop entry name: the file, the metainfo's
#   launchable, the name the Qt reader announces, and an Exec and Icon the package provides.
# Needs dpkg-dev, lintian, desktop-file-utils and appstream (scripts/install-deps test).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
deb=${1:-$(find "$root/build-package" -maxdepth 1 -name 'quenmoor_*.deb' -print -quit 2>/dev/null)}
[ -n "$deb" ] && [ -f "$deb" ] || { echo "check_deb: no package (run scripts/package-deb)" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
same() {  # same WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then pass "$1: $3"; else fail "$1: expected '$2', got '$3'"; fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/unpacked"

echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
dpkg-deb -f "$deb" Package Version Architecture Section Depends
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { printf "  %9d  %s\n", $3, $6 }'

echo "== lintian"
# Tags of every level fail the check, but for the spelling notes on strings inside the programs:
# the readers carry the whole story, whose words ("bellow") are the authors' to choose, and
# the compiler splits some message strings into pieces that read as misspellings. Those are
# shown and not counted. The package's own overrides say why each remaining exception stays.
lintian --pedantic --display-info "$deb" > "$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if awk '/^[EWIPX]: / && !/: spelling-error-in-binary / { bad = 1 } END { exit !bad }' \
     "$work/lintian.txt"; then
  fail "lintian reported tags"
else
  pass "lintian: no tags but spelling notes on the story's words"
fi
echo "overridden tags, with their reasons:"
sed 's/^/  /' "$work/unpacked/usr/share/lintian/overrides/quenmoor"

echo "== menu entry and metainfo"
desktop=$(find "$work/unpacked/usr/share/applications" -name '*.desktop')
metainfo=$(find "$work/unpacked/usr/share/metainfo" -name '*.metainfo.xml')
if desktop-file-validate "$desktop"; then pass "desktop-file-validate $(basename "$desktop")"; else fail "desktop-file-validate"; fi
if appstreamcli validate --no-net "$metainfo"; then pass "appstreamcli validate"; else fail "appstreamcli validate"; fi

echo "== one version and one desktop entry name"
version=$(sed -n 's/^project(quenmoor VERSION \([^ )]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no project(quenmoor VERSION ...) in CMakeLists.txt"
same "package Version" "$version" "$(dpkg-deb -f "$deb" Version)"
same "package file name" "quenmoor_${version}_amd64.deb" "$(basename "$deb")"
for program in usr/games/quenmoor usr/games/quenmoor-text usr/bin/bookc; do
  name=$(basename "$program")
  same "$name --version" "$name $version" "$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/unpacked/$program" --version)"
done
same "metainfo release" "$version" \
  "$(sed -n '/<release version=/{s/.*<release version="\([^"]*\)".*/\1/p;q}' "$metainfo")"
same "CHANGELOG.md entry" "$version" \
  "$(sed -n '/^## [^ ]* - [0-9-]*$/{s/^## \([^ ]*\) - .*/\1/p;q}' "$root/CHANGELOG.md")"
zcat "$work/unpacked/usr/share/doc/quenmoor/changelog.gz" > "$work/changelog"
same "Debian changelog" "quenmoor ($version)" "$(sed -n '1s/^\([^ ]* [^ ]*\).*/\1/p' "$work/changelog")"
# The about page (menu key a) of the packaged terminal reader, in a scratch directory: its
# version line, after the echoed command (the opening pages show the version too).
mkdir "$work/about"
about=$(cd "$work/about" && printf 'a\nq\n' | "$work/unpacked/usr/games/quenmoor-text" --plain)
if awk -v want="v$version" '/^> a$/ { after = 1 } after && $1 == want { found = 1 }
                            END { exit !found }' <<< "$about"; then
  pass "about page: v$version"
else
  fail "about page has no line 'v$version'"
fi

desktop_id=$(basename "$desktop" .desktop)
same "metainfo launchable" "$desktop_id.desktop" \
  "$(sed -n 's/.*<launchable type="desktop-id">\(.*\)<\/launchable>.*/\1/p' "$metainfo")"
# The Qt reader tells the desktop which entry its windows belong to.
announced=$(sed -n 's/.*kApplicationName = "\([^"]*\)".*/\1/p' "$root/platform/qt/reader_main.cpp")
same "desktop file name the Qt reader announces" "$desktop_id" "$announced"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
if [ -x "$work/unpacked/usr/games/$exec_program" ]; then pass "Exec program $exec_program is in the package"; else fail "Exec program $exec_program is not in usr/games"; fi
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 32 48 256; do
  png="$work/unpacked/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  if [ -f "$png" ] && [ "$(/usr/bin/identify -format '%wx%h' "$png")" = "${size}x${size}" ]; then
    pass "icon $icon ${size}x${size}"
  else
    fail "icon $icon ${size}x${size} missing or of another size"
  fi
done

echo
if [ "$failures" -eq 0 ]; then echo "check_deb: all checks passed"; else echo "check_deb: $failures failed"; fi
[ "$failures" -eq 0 ]
