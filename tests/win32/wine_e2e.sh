#!/usr/bin/env bash
# tests/win32/wine_e2e.sh: end-to-end test of the Windows reader under Wine in Xvfb.
#
# Runs the readers built by scripts/build-win32 (build-win32/quenmoor_e2e.exe over the small book
# tests/win32/book, and build-win32/quenmoor.exe over Quenmoor) in a fresh Wine prefix on a
# private Xvfb screen, drives them with xdotool at the positions the program itself reports
# (QUENMOOR_DEBUG_LOG), and checks what they leave behind: the progress file byte by byte, exit
# codes, and screenshots against the reviewed baselines in tests/win32/baselines/.
#
# Usage: tests/win32/wine_e2e.sh
# Environment:
#   QM_WIN32_BUILD=dir         where the exes are (default build-win32/ of this checkout)
#   QM_UPDATE_BASELINES=1      write the screenshots as new baselines (look at them!)
#   QM_UPDATE_FIXTURES=1       also copy the progress file of the short Quenmoor run to
#                              tests/fixtures/progress/saved-by-win32.dat
#   QM_MEASURE_RUNS=n          start-to-first-paint runs of quenmoor.exe to time (default 5)
#   QM_KEEP_WORK=1             keep the work directory (logs, screenshots, prefix)
# Installs nothing: needs wine, Xvfb, xdotool, xwd and ImageMagick (scripts/install-deps test).
# The last line is "N passed, M failed"; the exit status is non-zero when anything failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${QM_WIN32_BUILD:-$root/build-win32}
e2e_exe=$build/quenmoor_e2e.exe
book_exe=$build/quenmoor.exe
baselines=$root/tests/win32/baselines
fixtures=$root/tests/fixtures/progress
convert=/usr/bin/convert  # some machines put an unrelated `convert` first in PATH
compare=/usr/bin/compare

readonly E2E_TITLE="Quenmoor Test Run"
readonly RECORD_SIZE=7968
readonly MAGIC=1769
readonly OFFSET_PARAGRAPH=0 OFFSET_SOUND=2 OFFSET_MAGIC=28 OFFSET_SLOTS=32 SLOT_SIZE=20
readonly SLOT_FLAG=6 SLOT_STATE=7 OFFSET_SNAPSHOTS=3332 SNAPSHOT_SIZE=330 OFFSET_ENABLED=7952
readonly TIMER_MS=2000 TIMER_SLACK_MS=600   # the opening pages advance every 2000 ms
readonly WAIT_START=30 WAIT_STEP=10         # seconds
readonly SECOND_COPY_LIMIT=10               # seconds for a second copy to give up
readonly SHOT_FUZZ=8%                       # colour distance still counted as equal
readonly SHOT_MAX_PIXELS=80                 # differing pixels allowed (the edit caret blinks)

passed=0
failed=0
ok() { echo "ok   $1"; passed=$((passed + 1)); }
bad() { echo "FAIL $1${2:+: $2}"; failed=$((failed + 1)); }
info() { echo "info $*"; }
now_ms() { date +%s%3N; }

# ---- requirements, screen and Wine prefix ----------------------------------------------------

missing=()
for tool in wine wineserver wineboot Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -x "$convert" ] && [ -x "$compare" ] || missing+=("ImageMagick ($convert, $compare)")
[ -f "$e2e_exe" ] || missing+=("$e2e_exe (run scripts/build-win32)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "wine_e2e: missing: ${missing[*]}" >&2
  echo "0 passed, 1 failed"
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qm-wine-e2e.XXXXXX")
xvfb_pid=""
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  if [ "${QM_KEEP_WORK:-0}" = 1 ]; then echo "info work directory kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
# A signal ends the script through exit, so the screen and the Wine processes go with it.
trap 'exit 130' INT TERM HUP

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d"
prefix_start=$(now_ms)
wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
# Without a window manager Wine waits on every window close unless its windows are unmanaged.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
info "fresh Wine prefix in $(( $(now_ms) - prefix_start )) ms on $display"

# ---- driving one reader ----------------------------------------------------------------------

# start_reader EXE DIR NAME: starts the reader in DIR; its log is DIR/NAME.log, its exit code
# appears in DIR/NAME.exit. Sets started_ms.
start_reader() {
  local exe=$1 dir=$2 name=$3
  mkdir -p "$dir"
  rm -f "$dir/$name.exit" "$dir/$name.log"
  started_ms=$(now_ms)
  (cd "$dir" && QUENMOOR_DEBUG_LOG="$dir/$name.log" wine "$exe" >"$dir/$name.out" 2>&1
   echo $? >"$dir/$name.exit") &
}

lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

# wait_line LOG AFTER REGEX SECONDS: prints the number of the first line after line AFTER that
# matches REGEX; fails when none appears in time.
wait_line() {
  local log=$1 after=$2 regex=$3 limit=$4 found deadline=$(( $(date +%s) + $4 ))
  while [ "$(date +%s)" -le "$deadline" ]; do
    if [ -f "$log" ]; then
      found=$(awk -v a="$after" -v re="$regex" 'NR > a && $0 ~ re { print NR; exit }' "$log")
      [ -n "$found" ] && { echo "$found"; return 0; }
    fi
    sleep 0.05
  done
  return 1
}

# line LOG N: line N of the log.
line() { sed -n "$2p" "$1"; }

# field LINE KEY: the value of key=value in a log line.
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }

# settle LOG: waits until the log has not grown for 400 ms (the paint after a rebuild, the
# repaint it asks for and the control moves are done).
settle() {
  local log=$1 before after
  for _ in $(seq 40); do
    before=$(lines "$log"); sleep 0.4; after=$(lines "$log")
    [ "$before" = "$after" ] && return 0
  done
}

# centre_of SCREEN: "x y" of the centre of a screen=l,t,r,b value.
centre_of() { awk -F, '{ printf "%d %d\n", ($1 + $3) / 2, ($2 + $4) / 2 }' <<<"$1"; }

# toolbar_centre LOG ID: centre of the toolbar button with that command id, as last reported.
toolbar_centre() {
  local s
  s=$(grep "^toolbar id=$2 screen=" "$1" | tail -1 | sed 's/.*screen=//')
  [ -n "$s" ] && centre_of "$s"
}

# control_centre LOG AFTER PATTERN: centre of the last visible control reported after line
# AFTER whose line matches PATTERN (for example 'kind=page .*text="Go"').
control_centre() {
  local s
  s=$(awk -v a="$2" 'NR > a' "$1" | grep '^control ' | grep 'visible=1' | grep -E -- "$3" |
      tail -1 | sed 's/.* screen=\([^ ]*\).*/\1/')
  [ -n "$s" ] && centre_of "$s"
}

click_at() { xdotool mousemove "$1" "$2" click 1; }

# wait_exit DIR NAME SECONDS: prints the exit code once the reader has ended.
wait_exit() {
  local deadline=$(( $(date +%s) + $3 ))
  while [ "$(date +%s)" -le "$deadline" ]; do
    [ -s "$1/$2.exit" ] && { cat "$1/$2.exit"; return 0; }
    sleep 0.05
  done
  return 1
}

# screenshot LOG AFTER NAME: the client area of the main window as reported (the caption is
# Wine's, with the program icon), compared with the baseline NAME.png. The book's art is not
# part of the comparison: every picture drawn since line AFTER must show exactly the pixels of
# its BMP asset, and the pictures and the toolbar buttons are masked before the comparison.
screenshot() {
  local log=$1 after=$2 name=$3 client shot=$work/$3.png diff=$work/$3-diff.png pixels
  client=$(grep '^window screen=' "$log" | tail -1 | sed 's/.* client=\([^ ]*\).*/\1/')
  local cx cy geometry
  IFS=, read -r cx cy _ _ <<<"$client"
  geometry=$(awk -F, '{ printf "%dx%d+%d+%d", $3 - $1, $4 - $2, $1, $2 }' <<<"$client")
  xwd -root -silent | "$convert" xwd:- -crop "$geometry" +repage -strip "$shot" 2>/dev/null
  if [ ! -s "$shot" ]; then bad "screenshot $name" "no image"; return; fi

  local masks=() id rect l t r b asset drawn
  while read -r id rect; do
    IFS=, read -r l t r b <<<"$rect"
    l=$((l - cx)) t=$((t - cy)) r=$((r - cx)) b=$((b - cy))
    masks+=(-draw "rectangle $l,$t,$((r - 1)),$((b - 1))")
    [ "$id" = - ] && continue  # a toolbar button
    asset=$build/assets/bitmaps/$id.bmp
    # The top-left corner of a picture button carries the digit that chooses it (a patch of
    # 5 rows of height/12 pixels each, 3 pixels wide, with a margin): not the picture's pixels.
    local rows=$(( (b - t) / 12 )) corner
    [ "$rows" -ge 1 ] || rows=1
    corner="rectangle 0,0,9,$((5 * rows + 4))"
    "$convert" "$asset" -fill magenta -draw "$corner" "$work/asset-masked.png"
    drawn=$("$convert" "$shot" -crop "$((r - l))x$((b - t))+$l+$t" +repage \
              -fill magenta -draw "$corner" png:- 2>/dev/null |
            "$compare" -metric AE - "$work/asset-masked.png" null: 2>&1)
    [ "${drawn%% *}" = 0 ] && ok "screenshot $name: picture $id drawn at its place, pixel for pixel" ||
      bad "screenshot $name: picture $id" "$drawn pixels differ from $asset"
  done < <(awk -v a="$after" 'NR > a' "$log" | grep '^bitmap ' | sort -u |
           sed 's/^bitmap id=\([0-9]*\) screen=\([^ ]*\).*/\1 \2/'
           grep '^toolbar id=[0-9]* screen=' "$log" | sort -u | sed 's/.*screen=\([^ ]*\).*/- \1/')

  if [ "${QM_UPDATE_BASELINES:-0}" = 1 ]; then
    mkdir -p "$baselines" && cp "$shot" "$baselines/$name.png"
    ok "screenshot $name (baseline written: look at $baselines/$name.png)"
    return
  fi
  if [ ! -f "$baselines/$name.png" ]; then
    bad "screenshot $name" "no baseline (QM_UPDATE_BASELINES=1 writes it)"; return
  fi
  "$convert" "$baselines/$name.png" -fill magenta "${masks[@]}" "$work/$name-base-masked.png"
  "$convert" "$shot" -fill magenta "${masks[@]}" "$work/$name-masked.png"
  pixels=$("$compare" -metric AE -fuzz "$SHOT_FUZZ" "$work/$name-base-masked.png" \
           "$work/$name-masked.png" "$diff" 2>&1)
  pixels=${pixels%% *}
  if [[ "$pixels" =~ ^[0-9]+$ ]] && [ "$pixels" -le "$SHOT_MAX_PIXELS" ]; then
    ok "screenshot $name matches its baseline ($pixels pixels differ)"
  else
    bad "screenshot $name" "$pixels pixels differ from the baseline (see $diff)"
  fi
}

# ---- the progress file -----------------------------------------------------------------------

# byte_at FILE OFFSET: unsigned byte. u16_at / u32_at: little-endian numbers.
byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
u16_at() { od -An -tu2 --endian=little -j "$2" -N2 "$1" | tr -d ' '; }
u32_at() { od -An -tu4 --endian=little -j "$2" -N4 "$1" | tr -d ' '; }

# put_byte FILE OFFSET VALUE: writes one byte into FILE.
put_byte() { printf "\\$(printf '%03o' "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

# expect_progress FILE PARAGRAPH SOUND "var:flag:state ..." "restart:enabled ..."
# Compares the whole record with one made from these values over zeros: every other byte
# (reserved, spare, snapshots of variables still at zero) must be zero.
expect_progress() {
  local file=$1 paragraph=$2 sound=$3 vars=$4 restarts=$5 what=$6 expected=$work/expected.dat
  local size
  size=$(stat -c %s "$file" 2>/dev/null || echo missing)
  [ "$size" = "$RECORD_SIZE" ] && ok "$what: file has $RECORD_SIZE bytes" ||
    { bad "$what: file size" "$size"; return; }
  [ "$(u32_at "$file" $OFFSET_MAGIC)" = "$MAGIC" ] && ok "$what: magic $MAGIC" ||
    bad "$what: magic" "$(u32_at "$file" $OFFSET_MAGIC)"
  [ "$(u16_at "$file" $OFFSET_PARAGRAPH)" = "$paragraph" ] && ok "$what: paragraph $paragraph" ||
    bad "$what: paragraph" "$(u16_at "$file" $OFFSET_PARAGRAPH), expected $paragraph"
  [ "$(byte_at "$file" $OFFSET_SOUND)" = "$sound" ] && ok "$what: sound option $sound" ||
    bad "$what: sound option" "$(byte_at "$file" $OFFSET_SOUND)"

  head -c "$RECORD_SIZE" /dev/zero >"$expected"
  put_byte "$expected" $OFFSET_PARAGRAPH $((paragraph & 255))
  put_byte "$expected" $((OFFSET_PARAGRAPH + 1)) $((paragraph >> 8))
  put_byte "$expected" $OFFSET_SOUND "$sound"
  local m
  for m in 0 1 2 3; do put_byte "$expected" $((OFFSET_MAGIC + m)) $(( (MAGIC >> (8 * m)) & 255 )); done
  local entry v f s bad_vars=""
  for entry in $vars; do
    IFS=: read -r v f s <<<"$entry"
    put_byte "$expected" $((OFFSET_SLOTS + SLOT_SIZE * v + SLOT_FLAG)) "$f"
    put_byte "$expected" $((OFFSET_SLOTS + SLOT_SIZE * v + SLOT_STATE)) "$s"
    [ "$(byte_at "$file" $((OFFSET_SLOTS + SLOT_SIZE * v + SLOT_FLAG)))" = "$f" ] &&
      [ "$(byte_at "$file" $((OFFSET_SLOTS + SLOT_SIZE * v + SLOT_STATE)))" = "$s" ] ||
      bad_vars+=" $v"
  done
  [ -z "$bad_vars" ] && ok "$what: variables ($vars)" || bad "$what: variables" "wrong:$bad_vars"
  local k e
  for entry in $restarts; do
    IFS=: read -r k e <<<"$entry"
    put_byte "$expected" $((OFFSET_ENABLED + k)) "$e"
  done
  if cmp -s "$expected" "$file"; then
    ok "$what: every byte as expected"
  else
    bad "$what: bytes" "$(cmp -l "$expected" "$file" | head -5 | tr '\n' ';') (offset expected actual, octal, 1-based)"
  fi
}

# ---- scenario 1: a first run of the test book, from an empty directory ----------------------

scenario_first_run() {
  local dir=$work/run1 log=$work/run1/reader.log n mark xy t3 t2 t1
  start_reader "$e2e_exe" "$dir" reader
  n=$(wait_line "$log" 0 '^paint seq=1 rebuild=1 paragraph=2 special=3 ' $WAIT_START) ||
    { bad "first start shows the first opening page" "$(tail -3 "$log" 2>/dev/null)"; return 1; }
  ok "first start in an empty directory shows the first opening page"
  timeout 5 xdotool search --name "^$E2E_TITLE\$" >/dev/null &&
    ok "the window caption is the book title" || bad "the window caption is the book title"
  t3=$(field "$(line "$log" "$n")" epoch_ms)
  info "start to first paint: $(( t3 - started_ms )) ms (first start in the prefix)"
  [ -f "$dir/VRL0quenmoor.dat" ] && ok "progress file created at start" ||
    bad "progress file created at start"
  settle "$log"
  screenshot "$log" 0 opening

  n=$(wait_line "$log" "$n" 'rebuild=1 paragraph=2 special=2 ' $WAIT_STEP) ||
    { bad "the timer shows the second opening page"; return 1; }
  t2=$(field "$(line "$log" "$n")" epoch_ms)
  n=$(wait_line "$log" "$n" 'rebuild=1 paragraph=2 special=1 ' $WAIT_STEP) ||
    { bad "the timer shows the third opening page"; return 1; }
  t1=$(field "$(line "$log" "$n")" epoch_ms)
  local gap
  for gap in $((t2 - t3)) $((t1 - t2)); do
    if [ "$gap" -ge $((TIMER_MS - TIMER_SLACK_MS)) ] && [ "$gap" -le $((TIMER_MS + TIMER_SLACK_MS * 3)) ]; then
      ok "opening page advanced on the timer after $gap ms"
    else
      bad "opening page timer" "advanced after $gap ms"
    fi
  done
  settle "$log"

  # A second copy while the first runs: it brings the first forward and ends with 1.
  local before
  before=$(od -An -tx1 "$dir/VRL0quenmoor.dat" | md5sum)
  start_reader "$e2e_exe" "$dir" second
  local code
  code=$(wait_exit "$dir" second $SECOND_COPY_LIMIT) || code=none
  [ "$code" = 1 ] && ok "a second copy ends with exit code 1" || bad "second copy exit code" "$code"
  grep -q '^running reader found' "$dir/second.log" 2>/dev/null &&
    ok "the second copy found the first one's window" || bad "second copy found the running reader"
  grep -q '^window topmost=1' "$log" && ok "the first copy's window came forward, topmost" ||
    bad "the first copy's window came forward"
  grep -q '^paint' "$dir/second.log" 2>/dev/null && bad "second copy painted a window" ||
    ok "the second copy showed no window"
  [ "$(od -An -tx1 "$dir/VRL0quenmoor.dat" | md5sum)" = "$before" ] &&
    ok "the second copy left the progress file unchanged" || bad "second copy changed the file"

  mark=$(lines "$log")
  xy=$(toolbar_centre "$log" 511) || { bad "toolbar Next position reported"; return 1; }
  click_at $xy
  n=$(wait_line "$log" "$mark" 'rebuild=1 paragraph=2 special=0 story=1' $WAIT_STEP) ||
    { bad "Next leads to the story"; return 1; }
  ok "Next on the third opening page leads to paragraph 2"
  settle "$log"
  grep -q '^sound name=PHONE_RINGING_OUT' "$log" && ok "paragraph 2 plays its sound" ||
    bad "paragraph 2 plays its sound"
  screenshot "$log" "$n" story-picture

  # Keyboard play: the digit 1 chooses the page's first button ("Climb the hill", to the
  # answer box of paragraph 10), and Ctrl+Z in the still empty box (where Backspace edits)
  # takes that choice back to paragraph 2 with the story as it was; the run goes on unchanged.
  mark=$n
  xdotool key 1
  n=$(wait_line "$log" "$mark" 'rebuild=1 paragraph=[0-9]* special=0 story=1' $WAIT_STEP) ||
    { bad "the digit 1 chooses the first button"; return 1; }
  if [[ "$(sed -n "${n}p" "$log")" == *'paragraph=2 '* ]]; then
    bad "the digit 1 chooses the first button" "still on paragraph 2"
  else
    ok "the digit 1 chooses the first button: $(sed -n "${n}p" "$log" | grep -o 'paragraph=[0-9]*')"
  fi
  settle "$log"
  mark=$(lines "$log")
  xdotool key ctrl+z
  n=$(wait_line "$log" "$mark" 'rebuild=1 paragraph=2 special=0 story=1' $WAIT_STEP) ||
    { bad "Ctrl+Z steps back to paragraph 2"; return 1; }
  ok "Ctrl+Z steps back to paragraph 2"
  settle "$log"

  mark=$n
  xy=$(control_centre "$log" "$mark" 'kind=page .*text="Climb the hill"') ||
    { bad "page button position reported"; return 1; }
  click_at $xy
  n=$(wait_line "$log" "$mark" 'rebuild=1 paragraph=10 ' $WAIT_STEP) ||
    { bad "clicking a page button makes the choice"; return 1; }
  ok "clicking the page button 'Climb the hill' leads to paragraph 10"
  settle "$log"
  control_centre "$log" "$n" 'kind=edit' >/dev/null && ok "the edit box is shown" ||
    bad "the edit box is shown"
  screenshot "$log" "$n" edit-box

  mark=$(lines "$log")
  xdotool type --delay 30 lamp
  xdotool key Return
  n=$(wait_line "$log" "$mark" 'rebuild=1 paragraph=11 ' $WAIT_STEP) ||
    { bad "typed answer and Return lead on" "$(awk -v a="$mark" 'NR > a' "$log" | tail -3)"; return 1; }
  ok "typing 'lamp' and Return leads to paragraph 11"
  settle "$log"
  # Each story move is saved at once (the file replaced whole), not only at the end.
  [ "$(u16_at "$dir/VRL0quenmoor.dat" $OFFSET_PARAGRAPH)" = 11 ] &&
    ok "the move to paragraph 11 is saved while reading" ||
    bad "the move is saved while reading" "paragraph $(u16_at "$dir/VRL0quenmoor.dat" $OFFSET_PARAGRAPH)"

  mark=$(lines "$log")
  xdotool key alt+m
  sleep 0.5
  xdotool key i
  n=$(wait_line "$log" "$mark" 'rebuild=1 paragraph=6 .*story=0 return=11' $WAIT_STEP) ||
    { bad "Menu > Information opens the information page"; return 1; }
  ok "Menu > Information opens the information page (a side page)"
  settle "$log"
  mark=$(lines "$log")
  xy=$(toolbar_centre "$log" 510) || { bad "toolbar Return position reported"; return 1; }
  click_at $xy
  n=$(wait_line "$log" "$mark" 'rebuild=1 paragraph=11 .*story=1' $WAIT_STEP) ||
    { bad "Return comes back to the story"; return 1; }
  ok "Return comes back to paragraph 11"
  settle "$log"

  # Keyboard scrolling of the main window: Page Down, End, Home, Down.
  local last max page pos
  last=$(grep '^scroll ' "$log" | tail -1)
  max=$(field "$last" max); page=$(field "$last" page)
  if [ "$max" -le "$page" ]; then bad "paragraph 11 is taller than the window" "max=$max page=$page"; fi
  local key want
  for key in Next:$page End:$((max - page + 1)) Home:0 Down:16; do
    want=${key#*:}
    mark=$(lines "$log")
    xdotool key "${key%%:*}"
    if n=$(wait_line "$log" "$mark" "^scroll max=$max page=$page pos=$want\$" $WAIT_STEP); then
      ok "key ${key%%:*} scrolls to position $want"
    else
      bad "key ${key%%:*} scrolls" "$(awk -v a="$mark" 'NR > a' "$log" | grep '^scroll' | tail -1)"
    fi
    settle "$log"
  done
  # One line down from the top: the pixels moved up and only the strip below was painted, so
  # the heading keeps the inversion it was drawn with.
  screenshot "$log" "$n" scrolled-line

  xdotool key alt+F4
  code=$(wait_exit "$dir" reader $WAIT_STEP) || code=none
  [ "$code" = 0 ] && ok "Alt+F4 ends the reader with exit code 0" || bad "Alt+F4 exit code" "$code"
  grep -q '^saved exit=0' "$log" && ok "the progress was written at the end" ||
    bad "the progress was written at the end"
  # Lamp (1) lit by the choice; Coins (2, a counter) 6, as paragraph 11 adds 3 each time it is
  # built (after the answer and after Return); the marker of Key (4) set; the
  # snapshot of restart point 0, taken on paragraph 2, holds the initial zeros.
  expect_progress "$dir/VRL0quenmoor.dat" 11 1 "1:0:1 2:6:0 4:1:0" "0:1" "first run"
  local attributes
  attributes=$(cd "$dir" && wine cmd /c attrib VRL0quenmoor.dat 2>/dev/null | tr -d '\r')
  [[ "$attributes" =~ ^[A-Z\ ]*H ]] && ok "the progress file is hidden" ||
    bad "the progress file is hidden" "attrib: $attributes"
  [ ! -e "$dir/VRL0quenmoor.new" ] && ok "no half-made record is left beside the file" ||
    bad "a new record was left beside the file"
}

# ---- scenario 2: the second run resumes, answers No, turns the sound off, closes on a side page

scenario_resume() {
  local dir=$work/run1 log=$work/run1/resume.log n mark code
  [ -f "$dir/VRL0quenmoor.dat" ] || { bad "resume" "no progress file from the first run"; return 1; }
  start_reader "$e2e_exe" "$dir" resume
  n=$(wait_line "$log" 0 '^paint seq=1 ' $WAIT_START) || { bad "resumed reader paints"; return 1; }
  [[ "$(line "$log" "$n")" =~ rebuild=1\ paragraph=11\ special=0 ]] &&
    ok "the next start resumes at paragraph 11 without the opening pages" ||
    bad "resume" "$(line "$log" "$n")"
  settle "$log"

  # Menu > Start at the Beginning, answered No: nothing changes.
  mark=$(lines "$log")
  xdotool key alt+m
  sleep 0.5
  xdotool key b
  wait_line "$log" "$mark" '^question text="Do you really want to start again\?" caption="Beginning of Book"' \
    $WAIT_STEP >/dev/null && ok "Menu > Start at the Beginning asks first" ||
    bad "Menu > Start at the Beginning asks first"
  sleep 0.5
  xdotool key n
  sleep 1
  # One awk, not a pipe into grep -q: under pipefail a writer cut off by grep's early exit
  # would turn a found rebuild into a pass.
  awk -v a="$mark" 'NR > a && /rebuild=1/ { found = 1 } END { exit !found }' "$log" &&
    bad "answering No rebuilt the page" || ok "answering No leaves the page as it is"

  # Menu > Sounds: untick the Sound check box and press Ok; the option is saved at the end.
  mark=$(lines "$log")
  xdotool key alt+m
  sleep 0.5
  xdotool key s
  n=$(wait_line "$log" "$mark" 'rebuild=1 paragraph=11 special=7 ' $WAIT_STEP) ||
    { bad "Menu > Sounds opens the sound page"; return 1; }
  settle "$log"
  xy=$(control_centre "$log" "$n" 'kind=check') || { bad "the Sound check box is shown"; return 1; }
  click_at $xy
  sleep 0.3
  mark=$(lines "$log")
  xy=$(control_centre "$log" "$n" 'kind=command') || { bad "the Ok button is shown"; return 1; }
  click_at $xy
  wait_line "$log" "$mark" 'rebuild=1 paragraph=11 special=0 story=1' $WAIT_STEP >/dev/null &&
    ok "Ok on the sound page goes back to the story" || bad "Ok on the sound page"
  settle "$log"

  # Menu > About: the about page, built with the system's version.
  mark=$(lines "$log")
  xdotool key alt+m
  sleep 0.5
  xdotool key a
  wait_line "$log" "$mark" 'rebuild=1 paragraph=11 special=6 story=0' $WAIT_STEP >/dev/null &&
    ok "Menu > About opens the about page" || bad "Menu > About opens the about page"
  settle "$log"
  xwd -root -silent | "$convert" xwd:- -strip "$work/about.png" 2>/dev/null

  xy=$(toolbar_centre "$log" 501) || { bad "toolbar Info position reported"; return 1; }
  mark=$(lines "$log")
  click_at $xy
  wait_line "$log" "$mark" 'rebuild=1 paragraph=6 .*story=0' $WAIT_STEP >/dev/null &&
    ok "toolbar Info opens the information page" || bad "toolbar Info"
  settle "$log"
  xdotool key alt+m
  sleep 0.5
  xdotool key e
  code=$(wait_exit "$dir" resume $WAIT_STEP) || code=none
  [ "$code" = 0 ] && ok "Menu > Exit ends the reader with exit code 0" || bad "Menu > Exit" "$code"
  # Coins 9 and 12: paragraph 11 was built again on resuming and after Ok on the sound page.
  expect_progress "$dir/VRL0quenmoor.dat" 11 0 "1:0:1 2:12:0 4:1:0" "0:1" "closed on a side page"
}

# ---- scenario 3: the session ends (logoff) while the reader runs -------------------------------

scenario_end_session() {
  local dir=$work/session log=$work/session/reader.log n mark xy code
  start_reader "$e2e_exe" "$dir" reader
  n=$(wait_line "$log" 0 'rebuild=1 paragraph=2 special=1 ' $WAIT_START) ||
    { bad "end session: reader reaches the third opening page"; return 1; }
  settle "$log"
  mark=$(lines "$log")
  xy=$(toolbar_centre "$log" 511) && click_at $xy
  wait_line "$log" "$mark" 'rebuild=1 paragraph=2 special=0' $WAIT_STEP >/dev/null ||
    { bad "end session: Next leads to paragraph 2"; return 1; }
  settle "$log"
  wineboot --end-session >/dev/null 2>&1
  code=$(wait_exit "$dir" reader $WAIT_STEP) || code=none
  grep -q '^endsession' "$log" && ok "the end of the session reaches the reader" ||
    bad "end session message" "exit $code"
  # Nothing of the reader runs after the session has ended: the record was written before.
  expect_progress "$dir/VRL0quenmoor.dat" 2 1 "" "0:1" "saved at the end of the session"
}

# The same with the question of Start at the Beginning open: the session's end answers for it.
scenario_end_session_in_question() {
  local dir=$work/session-question log=$work/session-question/reader.log mark xy code
  start_reader "$e2e_exe" "$dir" reader
  wait_line "$log" 0 'rebuild=1 paragraph=2 special=1 ' $WAIT_START >/dev/null ||
    { bad "end session in a question: reader reaches the third opening page"; return 1; }
  settle "$log"
  mark=$(lines "$log")
  xy=$(toolbar_centre "$log" 511) && click_at $xy
  wait_line "$log" "$mark" 'rebuild=1 paragraph=2 special=0' $WAIT_STEP >/dev/null ||
    { bad "end session in a question: Next leads to paragraph 2"; return 1; }
  settle "$log"
  mark=$(lines "$log")
  xdotool key alt+m
  sleep 0.5
  xdotool key b
  wait_line "$log" "$mark" '^question ' $WAIT_STEP >/dev/null ||
    { bad "end session in a question: the question opens"; return 1; }
  wineboot --end-session >/dev/null 2>&1
  code=$(wait_exit "$dir" reader $WAIT_STEP) || code=none
  grep -q '^endsession' "$log" && ok "the end of the session reaches the reader in a question" ||
    bad "end session in a question" "exit $code"
  expect_progress "$dir/VRL0quenmoor.dat" 2 1 "" "0:1" "saved at the end of the session in a question"
}

# ---- scenario 3b: two readers started at the same moment in a new directory ----------------

scenario_started_together() {
  local trial dir code_a code_b runner deadline together=0
  for trial in 1 2 3 4 5; do
    dir=$work/together$trial
    mkdir -p "$dir"
    start_reader "$e2e_exe" "$dir" a
    start_reader "$e2e_exe" "$dir" b
    # The refused one ends by itself; the other opens its window.
    deadline=$(( $(date +%s) + WAIT_START ))
    while [ ! -s "$dir/a.exit" ] && [ ! -s "$dir/b.exit" ] && [ "$(date +%s)" -le "$deadline" ]; do
      sleep 0.05
    done
    if [ -s "$dir/a.exit" ]; then runner=b; else runner=a; fi
    wait_line "$dir/$runner.log" 0 '^paint seq=1 ' $WAIT_START >/dev/null ||
      { bad "started together ($trial): one reader shows its window"; return 1; }
    settle "$dir/$runner.log"
    xdotool key alt+F4
    code_a=$(wait_exit "$dir" a $WAIT_STEP) || code_a=none
    code_b=$(wait_exit "$dir" b $WAIT_STEP) || code_b=none
    if [ "$code_a$code_b" = 01 ] || [ "$code_a$code_b" = 10 ]; then
      together=$((together + 1))
    else
      bad "started together ($trial): exit codes" "$code_a and $code_b"
    fi
    [ "$(u16_at "$dir/VRL0quenmoor.dat" $OFFSET_PARAGRAPH)" = 2 ] &&
      [ "$(byte_at "$dir/VRL0quenmoor.dat" $OFFSET_SOUND)" = 1 ] &&
      [ "$(u32_at "$dir/VRL0quenmoor.dat" $OFFSET_MAGIC)" = "$MAGIC" ] ||
      bad "started together ($trial): a fresh record" "$(od -An -tx1 -N4 "$dir/VRL0quenmoor.dat")"
  done
  [ "$together" = 5 ] && ok "of two readers started together exactly one ran, 5 times out of 5"
}

# ---- scenario 4: Quenmoor itself: first start, Next, a choice, the system menu's Close --------

scenario_quenmoor() {
  local dir=$work/quenmoor log=$work/quenmoor/reader.log n mark code xy title
  start_reader "$book_exe" "$dir" reader
  n=$(wait_line "$log" 0 '^paint seq=1 rebuild=1 paragraph=2 special=3 ' $WAIT_START) ||
    { bad "quenmoor.exe shows its first opening page" "$(tail -3 "$log" 2>/dev/null)"; return 1; }
  ok "quenmoor.exe starts with its opening pages"
  grep -q '^message' "$log" && bad "quenmoor.exe showed a message" "$(grep '^message' "$log" | head -1)"
  n=$(wait_line "$log" "$n" 'rebuild=1 paragraph=2 special=1 ' $WAIT_STEP) ||
    { bad "quenmoor.exe reaches the book details page"; return 1; }
  settle "$log"
  mark=$(lines "$log")
  xy=$(toolbar_centre "$log" 511) && click_at $xy
  n=$(wait_line "$log" "$mark" 'rebuild=1 paragraph=2 special=0' $WAIT_STEP) ||
    { bad "quenmoor.exe: Next leads to paragraph 2"; return 1; }
  ok "quenmoor.exe: Next leads to paragraph 2"
  settle "$log"
  # Paragraph 2 is longer than the window and its choices stand beside the characters'
  # portraits, not at its end: the digit 1 chooses the first of them wherever the page is.
  mark=$(lines "$log")
  xdotool key 1
  n=$(wait_line "$log" "$mark" 'rebuild=1 paragraph=' $WAIT_STEP) &&
    ok "quenmoor.exe: a choice on paragraph 2 leads to paragraph $(field "$(line "$log" "$n")" paragraph)" ||
    bad "quenmoor.exe: a choice on paragraph 2"
  settle "$log"
  # Close from the system menu: Alt+Space, Close.
  xdotool key alt+space
  sleep 0.5
  xdotool key c
  code=$(wait_exit "$dir" reader $WAIT_STEP) || code=none
  [ "$code" = 0 ] && ok "quenmoor.exe: the system menu's Close ends with exit code 0" ||
    bad "quenmoor.exe: system menu Close" "$code"
  local size
  size=$(stat -c %s "$dir/VRL0quenmoor.dat" 2>/dev/null || echo missing)
  [ "$size" = "$RECORD_SIZE" ] && [ "$(u32_at "$dir/VRL0quenmoor.dat" $OFFSET_MAGIC)" = "$MAGIC" ] &&
    ok "quenmoor.exe: progress file of $RECORD_SIZE bytes with magic $MAGIC" ||
    bad "quenmoor.exe: progress file" "size $size"
  if [ "${QM_UPDATE_FIXTURES:-0}" = 1 ]; then
    mkdir -p "$fixtures" && cp "$dir/VRL0quenmoor.dat" "$fixtures/saved-by-win32.dat"
    info "wrote $fixtures/saved-by-win32.dat (paragraph $(u16_at "$dir/VRL0quenmoor.dat" 0))"
  fi
}

# ---- scenario 5: resuming from the progress file the Qt reader saved --------------------------

scenario_interop() {
  local source=$fixtures/saved-by-qt.dat dir=$work/interop log=$work/interop/reader.log n code
  if [ ! -f "$source" ]; then info "skipped: $source does not exist yet"; return 0; fi
  local paragraph
  paragraph=$(u16_at "$source" $OFFSET_PARAGRAPH)
  mkdir -p "$dir" && cp "$source" "$dir/VRL0quenmoor.dat"
  start_reader "$book_exe" "$dir" reader
  n=$(wait_line "$log" 0 '^paint seq=1 ' $WAIT_START) || { bad "interop: reader paints"; return 1; }
  local first
  first=$(line "$log" "$n")
  if [ "$paragraph" -ge 1 ] && [ "$paragraph" -le 866 ] && [ "$paragraph" != 2 ]; then
    [[ "$first" =~ rebuild=1\ paragraph=$paragraph\ special=0 ]] &&
      ok "resumes from saved-by-qt.dat at paragraph $paragraph" || bad "interop resume" "$first"
  else
    [[ "$first" =~ rebuild=1\ paragraph=2\  ]] &&
      ok "saved-by-qt.dat (paragraph $paragraph) starts at paragraph 2" || bad "interop resume" "$first"
  fi
  settle "$log"
  if [ "$(byte_at "$source" $OFFSET_SOUND)" = 0 ]; then
    grep -q '^sound name=' "$log" && bad "interop: a sound played with the sound option off" ||
      ok "interop: the sound option off is honoured"
  fi
  xdotool key alt+F4
  code=$(wait_exit "$dir" reader $WAIT_STEP) || code=none
  [ "$code" = 0 ] && ok "interop: closes with exit code 0" || bad "interop exit" "$code"
  # Written back: the same story paragraph, sound option, reserved bytes and magic, and the
  # character chosen in the Qt reader (the page itself may change other variables).
  local saved=$dir/VRL0quenmoor.dat character=$((OFFSET_SLOTS + SLOT_FLAG))
  cmp -s -n "$OFFSET_SLOTS" "$source" "$saved" &&
    [ "$(od -An -tu1 -j $character -N2 "$source")" = "$(od -An -tu1 -j $character -N2 "$saved")" ] &&
    ok "interop: the record written back keeps the Qt reader's paragraph, options and character" ||
    bad "interop: the record written back" "$(cmp -l "$source" "$saved" | head -3 | tr '\n' ';')"
}

# ---- measurements: exe size and whole-process start to first paint --------------------------

measure() {
  local runs=${QM_MEASURE_RUNS:-5} i dir log n t s times=() inside=()
  info "quenmoor.exe: $(stat -c %s "$book_exe") bytes"
  for i in $(seq "$runs"); do
    dir=$work/measure$i log=$work/measure$i/reader.log
    start_reader "$book_exe" "$dir" reader
    n=$(wait_line "$log" 0 '^paint seq=1 ' $WAIT_START) || continue
    t=$(field "$(line "$log" "$n")" epoch_ms)
    s=$(sed -n 's/^start epoch_ms=//p' "$log")
    times+=($((t - started_ms)))
    inside+=($((t - s)))
    xdotool key alt+F4
    wait_exit "$dir" reader $WAIT_STEP >/dev/null || wineserver -k
  done
  [ ${#times[@]} -gt 0 ] || return 0
  info "start to first paint under Wine, whole process (ms): $(summary "${times[@]}")"
  info "start to first paint, from WinMain (ms): $(summary "${inside[@]}")"
}

# summary N...: the numbers sorted, and their median.
summary() {
  local sorted
  sorted=$(printf '%s\n' "$@" | sort -n)
  echo "$(tr '\n' ' ' <<<"$sorted"); median $(awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }' <<<"$sorted")"
}

scenario_first_run || wineserver -k
scenario_resume || wineserver -k
scenario_end_session || wineserver -k
scenario_end_session_in_question || wineserver -k
scenario_started_together || wineserver -k
if [ -f "$book_exe" ]; then
  scenario_quenmoor || wineserver -k
  scenario_interop || wineserver -k
  measure
else
  bad "quenmoor.exe" "not built (scripts/build-win32 says why)"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
