#!/usr/bin/env bash
# Runs the built organizer as a person's desktop would, under Xvfb with a
# private home: it starts, a second start leaves one program, SIGTERM ends it
# with status 0 and its settings in the registry store; with a tray host the
# tray icon appears, without one the clock window shows; text typed into the
# book reaches its data file when the tab closes and when SIGTERM ends it.
# The tray icon's menu opens the book and ends the program after its question.
# Pictures of the screen at each step go to SHOTS (e2e-*.png).
#
#   penwick_e2e.sh PENWICK DEFAULT_SKIN [SHOTS]
set -uo pipefail
penwick="$1"
skin="$2"
shots="${3:-}"
title="Quorvane Penwick 3.7"

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/testsupport/e2e.sh"
need Xvfb xdotool trayer python3 import
e2e_begin penwick-e2e
e2e_private_home

# The program folder: the program beside its skin, as an installation has it.
mkdir -p "$work/prog"
cp "$penwick" "$work/prog/penwick"
cp "$skin" "$work/prog/default.pwr"
e2e_start_xvfb
display="$DISPLAY"

# A picture of the whole screen, for a person to look at.
shot() {
  [ -n "$shots" ] || return 0
  mkdir -p "$shots"
  import -window root "$shots/e2e-$1.png" || echo "no screenshot $1" >&2
}
running_copies() { pgrep -fc "^$work/prog/penwick" || true; }
stored_value() {
  python3 - "$QUORVANE_USER_REGISTRY" "$1" <<'EOF_PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute("SELECT data FROM vals WHERE name_lc = ? AND key_lc LIKE ?",
                 (sys.argv[2].lower(), "%penwicklite35%")).fetchone()
print("" if row is None else bytes(row[0]).rstrip(b"\0").decode("latin-1"))
EOF_PY
}

# --- Without a tray host: the clock window shows, even with /A.
"$work/prog/penwick" /A >"$work/first.log" 2>&1 &
first=$!
started+=($first)
wait_for 100 xdotool search --onlyvisible --name "^$title\$" ||
  fail "no clock window without a tray: $(kill -0 $first 2>/dev/null && echo running ||
    { wait $first; echo "ended with status $?"; }); $(cat "$work/first.log"); $(xvfb_state)"
[ "$(xdotool search --onlyvisible --name "^$title\$" getwindowgeometry | grep -c Geometry)" -ge 1 ] ||
  fail "clock window has no geometry"
xdotool search --onlyvisible --name "^$title\$" getwindowgeometry
welcome_note_shows() { e2e_windows_of "$first" | grep -q " 240x100\$"; }
wait_for 50 welcome_note_shows ||
  fail "the skin's welcome note did not show at the first start: $(e2e_windows_of "$first")"
shot first-start # the clock window, and the skin's welcome note of the first start

# --- A second start asks the first to open and ends with status 0.
timeout 20 "$work/prog/penwick" >"$work/second.log" 2>&1
status=$?
[ $status -eq 0 ] || fail "second start ended with $status: $(cat "$work/second.log")"
kill -0 "$first" 2>/dev/null || fail "the first copy is gone"
[ "$(running_copies)" -eq 1 ] || fail "$(running_copies) copies run"
# The book opened, and the welcome note of the first start stays above it
# (xwininfo lists root's children topmost first).
note_above_book() {
  local w book="" note="" order
  for w in $(xdotool search --onlyvisible --pid "$first" 2>/dev/null); do
    if xdotool getwindowgeometry "$w" | grep -q "Geometry: 320x480"; then book=$w; else note=$w; fi
  done
  [ -n "$book" ] && [ -n "$note" ] || return 1
  order="$(xwininfo -root -children | awk '/^ +0x/ {print $1}')"
  [ "$(grep -n -x "$(printf '0x%x' "$note")" <<<"$order" | cut -d: -f1)" -lt \
    "$(grep -n -x "$(printf '0x%x' "$book")" <<<"$order" | cut -d: -f1)" ]
}
wait_for 50 note_above_book || fail "the welcome note is not above the book: $(
  for w in $(xdotool search --onlyvisible --pid "$first"); do
    printf '0x%x %s; ' "$w" "$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: //p')"
  done) stacking: $(xwininfo -root -children | awk '/^ +0x/ {printf "%s ", $1}')"
shot second-start # the book, with the welcome note above it

# --- SIGTERM: status 0 and the settings written.
[ -z "$(stored_value Skin)" ] || fail "settings were written before the end"
kill -TERM "$first"
wait_for 100 e2e_ended "$first" || fail "SIGTERM did not end the program"
wait "$first"
status=$?
[ $status -eq 0 ] || fail "SIGTERM ended the program with $status: $(cat "$work/first.log")"
[ "$(stored_value Skin)" = "default.pwr" ] || fail "Skin not stored: '$(stored_value Skin)'"
[ "$(stored_value AutoRunName)" = "PenwickLite35#1" ] || fail "AutoRunName not stored"
echo "SIGTERM: status 0, settings stored"

# --- With a tray host: started with /A only the tray icon shows.
trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
  >"$work/trayer.log" 2>&1 &
started+=($!)
wait_for 100 xdotool search --class '^trayer$' ||
  fail "trayer did not come up: $(cat "$work/trayer.log"); $(xvfb_state)"
tray_window="$(xdotool search --class '^trayer$' | head -1)"
"$work/prog/penwick" /a >"$work/tray.log" 2>&1 &
intray=$!
started+=($intray)
# The icon is a window embedded into the tray: a child of trayer's window.
wait_for 100 sh -c "[ \$(xwininfo -tree -id $tray_window | grep -cE '^ +0x') -ge 1 ]" ||
  fail "no tray icon in trayer: $(xwininfo -tree -id "$tray_window")"
xwininfo -tree -id "$tray_window" | grep -E '^ +0x' | head -3

# The tray menu, opened by a right click on the icon: "Open" shows the book;
# "Exit" asks, and Yes ends the program with status 0 and its settings saved.
# The icon: the program's small shown window, embedded in trayer's panel at
# the bottom of the 768-pixel screen.
tray_icon() {
  for w in $(xdotool search --pid "$intray"); do
    read -r y width height viewable < <(xwininfo -id "$w" |
      awk '/Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF}
           /Map State/ {v=($NF == "IsViewable")} END {print y, w, h, v}')
    [ "$viewable" = 1 ] && [ "$width" -le 64 ] && [ "$height" -le 64 ] && [ "$y" -ge 700 ] &&
      echo "$w" && return 0
  done
  return 1
}
wait_for 50 tray_icon || fail "the tray icon's window is not inside trayer"
icon="$(tray_icon)"
more_windows_than() { [ "$(e2e_window_count "$intray")" -gt "$1" ]; }
open_menu() {
  local shown
  shown="$(e2e_window_count "$intray")"
  xdotool mousemove --window "$icon" 8 8 click 3
  wait_for 50 more_windows_than "$shown" || fail "no menu on the tray icon: $(e2e_windows_of "$intray")"
}
book_shows() {
  for w in $(xdotool search --onlyvisible --pid "$intray"); do
    xdotool getwindowgeometry "$w" | grep -q "Geometry: 320x480" && return 0
  done
  return 1
}
open_menu
# The program mapped the menu after anything it showed at its start (one
# connection to the X server keeps its order): no clock window means none.
xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 &&
  fail "the clock window shows although the tray icon does"
shot tray-menu
xdotool key Down Return # the first entry: "Open"
wait_for 100 book_shows || fail "the tray menu's Open did not show the book"
echo "tray menu: Open shows the book"
shot tray-open
open_menu
xdotool key Up Return # the last entry: "Exit"
wait_for 50 e2e_message_of "$intray" "$title" || fail "Exit did not ask: $(e2e_windows_of "$intray")"
shot exit-question
xdotool key Return # "Yes" is the default answer
wait_for 100 e2e_ended "$intray" || fail "Exit from the tray menu did not end the program"
wait "$intray"
status=$?
[ $status -eq 0 ] || fail "Exit from the tray menu ended with $status: $(cat "$work/tray.log")"
echo "tray menu: Exit asks and ends the program"

# --- The book: click the Notes tab, type into the entry, click the tab again
# (the section saves as it closes), and find the text in notes.dat; then type
# more and end with SIGTERM, which saves the open section too.
"$work/prog/penwick" >"$work/book.log" 2>&1 &
book=$!
started+=($book)
# The organizer window: the program's shown window of book height.
organizer_window() {
  for w in $(xdotool search --onlyvisible --pid "$book"); do
    xdotool getwindowgeometry "$w" | grep -q "x480\$" && echo "$w" && return 0
  done
  return 1
}
width_is() { xdotool getwindowgeometry "$(organizer_window)" | grep -q "Geometry: $1x480"; }
wait_for 100 width_is 320 || fail "the cover did not show: $(cat "$work/book.log")"
window="$(organizer_window)"
shot cover
# Notes is the second tab on the cover's right edge.
xdotool mousemove --window "$window" 301 167 click 1
wait_for 50 width_is 640 || fail "the book did not open"
xdotool mousemove --window "$window" 476 206 click 1
xdotool type --delay 20 "Typed by a person"
shot book-notes
# The open book grew 320 pixels to the left: the tab is 320 pixels further in.
xdotool mousemove --window "$window" 621 167 click 1
wait_for 50 grep -q "Typed by a person" "$work/prog/notes.dat" ||
  fail "the typed text is not in notes.dat: $(cat "$work/prog/notes.dat" 2>&1)"
echo "notes.dat holds the typed text"
xdotool mousemove --window "$window" 621 167 click 1
xdotool mousemove --window "$window" 476 206 click 1
xdotool key ctrl+End
xdotool type --delay 20 " and more"
kill -TERM "$book"
wait "$book"
status=$?
[ $status -eq 0 ] || fail "SIGTERM with the book open ended with $status"
grep -q "Typed by a person and more" "$work/prog/notes.dat" ||
  fail "SIGTERM lost the typing: $(cat "$work/prog/notes.dat")"
echo "SIGTERM saved the open section"
echo "PASS"
