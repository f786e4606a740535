#!/usr/bin/env bash
# The built organizer under Xvfb with a private home, where "rem.dat" is not
# what it should be and no tray host runs:
#   - "rem.dat" is a folder: the program says so once, shows its book, keeps
#     running, ends on SIGTERM with status 0, and the folder stays empty;
#   - "rem.dat" holds one reminder due in a minute and a damaged tail: the
#     reminder rings, the Reminder tab opens and closes, the program ends, and
#     the file is byte for byte as it was;
#   - no tray host: started with /A the clock window shows; its right-click
#     menu's "Exit" asks, and "Yes" ends the program with status 0.
# Pictures of the screen at each step go to SHOTS (e2e-reminders-*.png).
#
#   penwick_reminders_e2e.sh PENWICK DEFAULT_SKIN [SHOTS]
set -uo pipefail
penwick="$1"
skin="$2"
shots="${3:-}"
title="Quorvane Penwick 3.7"

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/testsupport/e2e.sh"
need Xvfb xdotool python3 import
e2e_begin penwick-reminders-e2e
e2e_private_home
e2e_start_xvfb

shot() {
  [ -n "$shots" ] || return 0
  mkdir -p "$shots"
  import -window root "$shots/e2e-reminders-$1.png" || echo "no screenshot $1" >&2
}
# A fresh program folder: the program beside its skin.
new_folder() {
  prog="$work/$1"
  mkdir -p "$prog"
  cp "$penwick" "$prog/penwick"
  cp "$skin" "$prog/default.pwr"
}
book_of() { e2e_windows_of "$1" | awk '$2 ~ /x480$/ {print $1; exit}' | grep .; }
message_of() { e2e_message_of "$1" "$title"; }
no_message() { ! message_of "$1"; }
end_with_sigterm() {
  kill -TERM "$1"
  wait_for 100 e2e_ended "$1" || fail "SIGTERM did not end the program"
  wait "$1"
  local status=$?
  [ $status -eq 0 ] || fail "SIGTERM ended the program with $status: $(cat "$2")"
}

# --- "rem.dat" is a folder.
new_folder folder
mkdir "$prog/rem.dat"
"$prog/penwick" >"$work/folder.log" 2>&1 &
pid=$!
started+=($pid)
wait_for 100 message_of "$pid" ||
  fail "no message about rem.dat: $(e2e_windows_of "$pid"); $(cat "$work/folder.log")"
shot folder-message
xdotool windowfocus --sync "$(message_of "$pid")" key Return
wait_for 100 book_of "$pid" || fail "the book did not show after the message: $(cat "$work/folder.log")"
wait_for 50 no_message "$pid" || fail "the message stayed"
shot folder-book
kill -0 "$pid" || fail "the program ended"
end_with_sigterm "$pid" "$work/folder.log"
[ -d "$prog/rem.dat" ] && [ -z "$(ls -A "$prog/rem.dat")" ] || fail "rem.dat changed: $(ls -la "$prog")"
echo "rem.dat a folder: said once, book shown, nothing written"

# --- A damaged "rem.dat" whose one reminder is due in the next minute.
new_folder damaged
python3 - "$prog/rem.dat" <<'EOF_PY'
import struct, sys, time
t = time.localtime(time.time() + (120 if time.localtime().tm_sec >= 45 else 60))
def short(text):
    data = text.encode("latin-1")
    return bytes([len(data)]) + data + bytes(255 - len(data))
block = struct.pack("<H", 1) + short("Tea from e2e") + short("")
block += struct.pack("<6H", 2000, 1, 1, 1, t.tm_hour, t.tm_min)
block += struct.pack("<BBdBBB", 1, 0, 0.0, 0, 1, 0) + short("") + struct.pack("<BI", 2, 0)
assert len(block) == 800
open(sys.argv[1], "wb").write(block + b"\x07" * 100)  # a second block cut short
EOF_PY
before="$(sha256sum <"$prog/rem.dat")"
"$prog/penwick" >"$work/damaged.log" 2>&1 &
pid=$!
started+=($pid)
wait_for 100 message_of "$pid" || fail "no message about the damaged rem.dat: $(cat "$work/damaged.log")"
shot damaged-message
xdotool windowfocus --sync "$(message_of "$pid")" key Return
wait_for 100 book_of "$pid" || fail "the book did not show: $(cat "$work/damaged.log")"
wait_for 1500 xdotool search --onlyvisible --name "^Tea from e2e\$" ||
  fail "the reminder did not ring: $(e2e_windows_of "$pid")"
shot damaged-ring
echo "the reminder that read rang"
book="$(book_of "$pid")"
# The Reminder tab on the cover's right edge opens the book there; the Notes
# tab of the open book (320 pixels further in) releases it, which saves.
xdotool mousemove --window "$book" 301 347 click 1
wait_for 50 sh -c "xdotool getwindowgeometry $book | grep -q 'Geometry: 640x480'" ||
  fail "the book did not open at the Reminder tab"
shot damaged-reminder-tab
xdotool mousemove --window "$book" 621 167 click 1
# A line in Notes, saved as that tab closes: once notes.dat holds it, the
# clicks before it (the reminder tab's release among them) were handled.
xdotool mousemove --window "$book" 476 206 click 1
xdotool type --delay 15 "after the switch"
xdotool mousemove --window "$book" 621 167 click 1
wait_for 50 grep -q "after the switch" "$prog/notes.dat" ||
  fail "the section switch was not handled: $(cat "$work/damaged.log")"
end_with_sigterm "$pid" "$work/damaged.log"
[ "$(sha256sum <"$prog/rem.dat")" = "$before" ] || fail "the damaged rem.dat was written over"
[ ! -e "$prog/rem.dat.damaged" ] || fail "a copy was made without the user's say"
echo "damaged rem.dat: byte for byte after a ring, a section switch and the end"

# --- No tray host: the clock window's menu ends the program.
new_folder notray
"$prog/penwick" /A >"$work/notray.log" 2>&1 &
pid=$!
started+=($pid)
wait_for 100 xdotool search --onlyvisible --name "^$title\$" ||
  fail "no clock window without a tray: $(cat "$work/notray.log")"
clock="$(xdotool search --onlyvisible --name "^$title\$" | head -1)"
shown="$(e2e_window_count "$pid")"
xdotool mousemove --window "$clock" 100 30 click 3
more_windows() { [ "$(e2e_window_count "$pid")" -gt "$shown" ]; }
wait_for 50 more_windows ||
  fail "no menu on a right click: $(e2e_windows_of "$pid")"
shot notray-menu
xdotool key Up Return # the last entry: "Exit"
wait_for 50 message_of "$pid" || fail "Exit did not ask: $(e2e_windows_of "$pid")"
shot notray-question
xdotool key Return # "Yes" is the default answer
wait_for 100 e2e_ended "$pid" || fail "Exit from the clock window's menu did not end the program"
wait "$pid"
status=$?
[ $status -eq 0 ] || fail "Exit ended the program with $status: $(cat "$work/notray.log")"
echo "no tray: the clock window's menu ends the program"
echo "PASS"
