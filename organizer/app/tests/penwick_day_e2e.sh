#!/usr/bin/env bash
# A day with the organizer, as a person spends it, under Xvfb with a private
# home and real input events:
#   - the diary: yesterday chosen in the month calendar (the Left key from
#     today's highlighted day), a line typed, the tab closed: diary.dat keeps
#     it under yesterday's date;
#   - notes: two new notes, a find by Enter in the search line, and a line
#     typed into the note it found;
#   - the address book: a new address whose number is dialled with Ctrl+D
#     (the desktop's opener is a stand-in that records what it receives);
#   - a reminder made with the plus button, its title typed, its time set to
#     the next minute: it rings in that minute.
# Pictures of the screen go to SHOTS (e2e-day-*.png).
#
#   penwick_day_e2e.sh PENWICK DEFAULT_SKIN [SHOTS]
set -uo pipefail
penwick="$1"
skin="$2"
shots="${3:-}"

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/testsupport/e2e.sh"
need Xvfb xdotool python3 import convert
e2e_begin penwick-day-e2e
e2e_private_home
e2e_start_xvfb

shot() {
  [ -n "$shots" ] || return 0
  mkdir -p "$shots"
  import -window root "$shots/e2e-day-$1.png" || echo "no screenshot $1" >&2
}
prog="$work/prog"
mkdir -p "$prog"
cp "$penwick" "$prog/penwick"
cp "$skin" "$prog/default.pwr"
# The desktop's opener: records what it is asked to open.
cat >"$work/opener" <<EOF_SH
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
EOF_SH
chmod +x "$work/opener"
export QUORVANE_OPENER="$work/opener"

"$prog/penwick" >"$work/penwick.log" 2>&1 &
pid=$!
started+=($pid)
book_window() { e2e_windows_of "$pid" | awk '$2 ~ /x480$/ {print $1; exit}' | grep .; }
width_is() { xdotool getwindowgeometry "$(book_window)" | grep -q "Geometry: $1x480"; }
wait_for 100 width_is 320 || fail "the cover did not show: $(cat "$work/penwick.log")"
book="$(book_window)"
# The skin's welcome note of a first start closes by its "close" area, so that
# it covers nothing clicked below.
welcome_note() { e2e_windows_of "$pid" | awk '$2 == "240x100" {print $1; exit}' | grep .; }
no_welcome_note() { ! welcome_note; }
if wait_for 30 welcome_note; then
  xdotool mousemove --window "$(welcome_note)" 220 20 click 1
  wait_for 50 no_welcome_note || fail "the welcome note did not close"
fi
click() { xdotool mousemove --window "$book" "$1" "$2" click 1; }
# Tabs on the open book's right edge.
tab_diary() { click 621 77; }
tab_notes() { click 621 167; }
tab_address() { click 621 254; }
tab_reminder() { click 621 347; }
saved_has() { grep -qF -- "$2" "$prog/$1" 2>/dev/null; }

# --- The diary: the cover's Diary tab opens the book at today.
click 301 77
wait_for 50 width_is 640 || fail "the book did not open"
shot diary-today
# Today is the highlighted day of the calendar (under the list, left page):
# the rows of highlight colour no wider than a day's cell (the month's title
# bar above the days is of the same colour, but across the whole calendar).
import -window "$book" "$work/book.png"
today_cell="$(convert "$work/book.png" -crop 240x190+44+215 +repage txt:- | python3 -c '
import re, sys
rows = {}
for line in sys.stdin:
    m = re.match(r"(\d+),(\d+): \((\d+),(\d+),(\d+)", line)
    if not m: continue
    x, y, r, g, b = map(int, m.groups())
    if b > 150 and r < 90 and 100 < g < 180:  # the highlight
        rows.setdefault(y, []).append(x)
cell = {y: xs for y, xs in rows.items() if len(xs) <= 50}
if cell:
    ys = sorted(cell)
    xs = [x for y in ys for x in cell[y]]
    print(44 + (min(xs) + max(xs)) // 2, 215 + (ys[0] + ys[-1]) // 2)
')"
[ -n "$today_cell" ] || fail "no highlighted day in the calendar"
read -r cx cy <<<"$today_cell"
click "$cx" "$cy"
xdotool key Left # yesterday
click 476 206    # its page
xdotool type --delay 15 "Written for yesterday"
shot diary-yesterday
tab_diary # the tab released: the diary is saved
yesterday="$(date -d yesterday +%Y/%m/%d)"
wait_for 50 saved_has diary.dat "<!--*NB*$yesterday*-->" ||
  fail "no entry for $yesterday in diary.dat: $(head -c 600 "$prog/diary.dat" 2>&1)"
python3 - "$prog/diary.dat" "$yesterday" <<'EOF_PY' || fail "the text is not under yesterday's date"
import sys
text = open(sys.argv[1], "rb").read().decode("latin-1")
start = text.index("<!--*NB*" + sys.argv[2] + "*-->")
end = text.find("<!--*NB*", start + 1)
assert "Written for yesterday" in text[start:end if end > 0 else None]
EOF_PY
echo "diary: an entry for $yesterday through the calendar"

# --- Notes: two new notes, then a find.
tab_notes
click 91 332 # New
xdotool type --delay 15 "Shopping list"
xdotool key Return
xdotool type --delay 15 "milk"
click 91 332
xdotool type --delay 15 "Holiday plans"
click 178 362 # the search line
xdotool type --delay 15 "milk"
xdotool key Return # finds the shopping list and shows it
shot notes-found
click 476 206
xdotool key ctrl+End
xdotool type --delay 15 " and eggs"
tab_notes
wait_for 50 saved_has notes.dat "milk and eggs" ||
  fail "the find did not show the shopping list: $(cat "$prog/notes.dat" 2>&1 | head -c 800)"
saved_has notes.dat "Holiday plans" || fail "the second note is missing"
echo "notes: two new notes, the find shows the one that holds the word"

# --- The address book: a number dialled from the text.
tab_address
click 91 332 # New
xdotool type --delay 15 "Ada Lovelace"
xdotool key Return
xdotool type --delay 15 "Call ABC-DEF"
xdotool key shift+Home ctrl+d
wait_for 50 grep -qx "tel:2255222-333" "$work/opened" ||
  fail "Ctrl+D dialled nothing: $(cat "$work/opened" 2>&1)"
shot address-dialled
tab_address
echo "address book: Ctrl+D dials the selected number"

# --- A reminder for the next minute.
tab_reminder
click 63 58 # the plus button
click 470 90
xdotool type --delay 15 "Tea from the day"
when="$(python3 -c '
import time
t = time.localtime(time.time() + (120 if time.localtime().tm_sec >= 45 else 60))
print("%02d %02d" % (t.tm_hour, t.tm_min))')"
read -r hh mm <<<"$when"
click 469 166
xdotool key ctrl+a
xdotool type --delay 15 "$hh"
click 505 166
xdotool key ctrl+a
xdotool type --delay 15 "$mm"
click 470 90 # the note again: nothing more to change
shot reminder-set
wait_for 1500 xdotool search --onlyvisible --name "^Tea from the day\$" ||
  fail "the reminder for $hh:$mm did not ring: $(cat "$work/penwick.log")"
shot reminder-rings
tab_reminder
echo "reminder: made, set for $hh:$mm, rang"

kill -TERM "$pid"
wait_for 100 e2e_ended "$pid" || fail "SIGTERM did not end the program"
wait "$pid"
status=$?
[ $status -eq 0 ] || fail "the program ended with $status: $(cat "$work/penwick.log")"
grep -q "Tea from the day" "$prog/rem.dat" || fail "rem.dat does not hold the reminder"
echo "PASS"
