#!/usr/bin/env bash
# The data files' password, as a person sets and uses it, under Xvfb with a
# private home and real input events:
#   - a note typed and saved plain;
#   - "Change Password..." from the program's menu (right click on the clock
#     window, where there is no tray): the new password typed twice; notes.dat
#     is then enciphered, with the strong cipher;
#   - a restart: the Notes tab asks for the password; a wrong one is refused
#     with "Invalid Password!", the right one opens the book at the note, and
#     what is typed then is saved under the password (read back by qvdata).
# Pictures of the screen go to SHOTS (e2e-password-*.png).
#
#   penwick_password_e2e.sh PENWICK DEFAULT_SKIN QVDATA [SHOTS]
set -uo pipefail
penwick="$1"
skin="$2"
qvdata="$3"
shots="${4:-}"

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/testsupport/e2e.sh"
need Xvfb xdotool import
e2e_begin penwick-password-e2e
e2e_private_home
e2e_start_xvfb

title="Quorvane Penwick 3.7"
shot() {
  [ -n "$shots" ] || return 0
  mkdir -p "$shots"
  import -window root "$shots/e2e-password-$1.png" || echo "no screenshot $1" >&2
}
prog="$work/prog"
mkdir -p "$prog"
cp "$penwick" "$prog/penwick"
cp "$skin" "$prog/default.pwr"

run=0
start() {
  run=$((run + 1))
  "$prog/penwick" "$@" >"$work/run$run.log" 2>&1 &
  pid=$!
  started+=($pid)
}
book_window() { e2e_windows_of "$pid" | awk '$2 ~ /x480$/ {print $1; exit}' | grep .; }
width_is() { xdotool getwindowgeometry "$(book_window)" | grep -q "Geometry: $1x480"; }
window_named() { xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -1 | grep .; }
close_welcome_note() {
  local note
  welcome_note() { e2e_windows_of "$pid" | awk '$2 == "240x100" {print $1; exit}' | grep .; }
  no_welcome_note() { ! welcome_note; }
  if wait_for 30 welcome_note; then
    xdotool mousemove --window "$(welcome_note)" 220 20 click 1
    wait_for 50 no_welcome_note || fail "the welcome note did not close"
  fi
}
end_with_sigterm() {
  kill -TERM "$pid"
  wait_for 100 e2e_ended "$pid" || fail "SIGTERM did not end the program"
  wait "$pid"
}
# The message box that answers, closed by its default button.
answer_message() {
  wait_for 100 e2e_message_of "$pid" "$title" || fail "no message $1: $(e2e_windows_of "$pid")"
  shot "$2"
  xdotool key Return
  no_message() { ! e2e_message_of "$pid" "$title"; }
  wait_for 50 no_message || fail "the message $1 did not close"
}

# --- A note, saved plain.
start
wait_for 100 width_is 320 || fail "the cover did not show: $(cat "$work/run$run.log")"
book="$(book_window)"
close_welcome_note
xdotool mousemove --window "$book" 301 167 click 1 # the cover's Notes tab
wait_for 50 width_is 640 || fail "the book did not open"
xdotool mousemove --window "$book" 476 206 click 1
xdotool type --delay 20 "Secret plans"
xdotool mousemove --window "$book" 621 167 click 1 # the tab again: saved
wait_for 50 grep -q "Secret plans" "$prog/notes.dat" || fail "the note was not saved"
end_with_sigterm

# --- The password set from the clock window's menu.
start /a
clock_window() { e2e_windows_of "$pid" | awk '$2 == "268x66" {print $1; exit}' | grep .; }
wait_for 100 clock_window || fail "no clock window: $(cat "$work/run$run.log")"
more_windows_than() { [ "$(e2e_window_count "$pid")" -gt "$1" ]; }
shown="$(e2e_window_count "$pid")"
xdotool mousemove --window "$(clock_window)" 30 30 click 3
wait_for 50 more_windows_than "$shown" || fail "no menu on the clock window"
shot menu
xdotool key Up Up Return # above "Exit": "Change Password..."
wait_for 50 window_named "Change Password" || fail "no password dialog: $(e2e_windows_of "$pid")"
dialog="$(window_named "Change Password")"
# Without a window manager a click gives the focus: the new password's edit,
# then the one that verifies it below.
xdotool mousemove --window "$dialog" 250 21 click 1
xdotool type --delay 20 "sesame"
xdotool mousemove --window "$dialog" 250 49 click 1
xdotool type --delay 20 "sesame"
shot change-dialog
xdotool key Return
answer_message "after the change" changed
grep -q "Secret plans" "$prog/notes.dat" && fail "notes.dat is still plain"
"$qvdata" text "$prog/notes.dat" --password sesame | grep -q "Secret plans" ||
  fail "notes.dat does not read under the new password"
[ "$(head -c 4 "$prog/notes.dat")" = "NbSC" ] || fail "a new password did not take the strong cipher"
echo "password set: notes.dat enciphered with the strong cipher"
end_with_sigterm

# --- A restart: the password asked when the book opens.
start
wait_for 100 width_is 320 || fail "the cover did not show: $(cat "$work/run$run.log")"
book="$(book_window)"
xdotool mousemove --window "$book" 301 167 click 1
wait_for 50 window_named "Password Dialog" || fail "the password was not asked"
width_is 640 && fail "the book opened before the password"
# The dialog's one edit, by a click.
xdotool mousemove --window "$(window_named "Password Dialog")" 80 37 click 1
xdotool type --delay 20 "wrong"
xdotool key Return
answer_message "for a wrong password" wrong-password
wait_for 50 window_named "Password Dialog" || fail "the password was not asked again"
xdotool mousemove --window "$(window_named "Password Dialog")" 80 37 click 1
xdotool type --delay 20 "sesame"
shot enter-password
xdotool key Return
wait_for 100 width_is 640 || fail "the right password did not open the book"
xdotool mousemove --window "$book" 476 206 click 1
xdotool key ctrl+End
xdotool type --delay 20 " and more"
shot book-open
end_with_sigterm
grep -q "and more" "$prog/notes.dat" && fail "notes.dat was saved plain"
"$qvdata" text "$prog/notes.dat" --password sesame | grep -q "Secret plans and more" ||
  fail "what was typed is not saved under the password: $("$qvdata" text "$prog/notes.dat" --password sesame 2>&1)"
echo "restart: a wrong password refused, the right one opens and saves"
echo "PASS"
