#!/usr/bin/env bash
# The Options dialog in the running organizer, under Xvfb with a private home
# and real input events, on a program folder with the default skin, a copy of
# it ("blue.pwr") and a damaged skin ("broken.pwr"):
#   - the "options" area of the open book shows the dialog;
#   - the damaged skin chosen and OK: "Invalid skin version" names the file and
#     the registry's "Skin" stays "default.pwr";
#   - the Delete key on the default skin is refused with its message;
#   - "blue.pwr" chosen and OK: the registry's "Skin" becomes "blue.pwr".
# Pictures of the screen go to SHOTS (e2e-options-*.png).
#
#   penwick_options_e2e.sh PENWICK DEFAULT_SKIN [SHOTS]
set -uo pipefail
penwick="$1"
skin="$2"
shots="${3:-}"

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/testsupport/e2e.sh"
need Xvfb xdotool import python3
e2e_begin penwick-options-e2e
e2e_private_home
e2e_start_xvfb

shot() { e2e_shot "$shots" "e2e-options-$1"; }
prog="$work/prog"
mkdir -p "$prog"
cp "$penwick" "$prog/penwick"
cp "$skin" "$prog/default.pwr"
cp "$skin" "$prog/blue.pwr"
printf '\013\000QVjunk' >"$prog/broken.pwr"
title="Quorvane Penwick 3.7"

# The settings' "Skin" as the registry store holds it.
stored_skin() {
  python3 - "$QUORVANE_USER_REGISTRY" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute("select data from vals where name_lc = 'skin'").fetchone()
print(row[0].decode("cp1252") if row else "")
PY
}

"$prog/penwick" >"$work/penwick.log" 2>&1 &
pid=$!
started+=($pid)
window_named() { e2e_window_named "$pid" "$1"; }
wait_for 100 e2e_book_width_is "$pid" 320 || fail "the cover did not show: $(cat "$work/penwick.log")"
book="$(e2e_book_window "$pid")"
e2e_close_welcome_note "$pid"
click() { xdotool mousemove --window "$book" "$1" "$2" click 1; }
in_options() { xdotool mousemove --window "$(window_named Options)" "$1" "$2" click 1; }
message() { e2e_message_of "$pid" "$title"; }
# Without a window manager the keyboard goes where the focus was put.
key_to() {
  xdotool windowfocus "$1" 2>/dev/null
  xdotool key "$2"
}
no_message() { ! message; }
no_options() { ! window_named Options; }

click 301 77 # the cover's Diary tab opens the book
wait_for 50 e2e_book_width_is "$pid" 640 || fail "the book did not open"
# The Design page shows the chosen skin's cover in its preview: a dark red
# where the Preferences page is grey.
design_page_shows() {
  local rgb
  rgb="$(import -window "$(window_named Options)" -crop 1x1+350+150 +repage -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2/p')"
  read -r red green <<<"$rgb"
  [ -n "$red" ] && [ "$red" -gt $((green + 30)) ]
}
open_design_page() {
  click 246 448 # "Options" on the bar under the launcher
  wait_for 50 window_named Options || fail "the options area showed no dialog: $(e2e_windows_of "$pid")"
  in_options 138 24 # the Design tab
  wait_for 50 design_page_shows || fail "the Design page did not show"
}

# --- A damaged skin is refused and the skin in use stays.
open_design_page
shot design
in_options 58 67 # broken.pwr, the second of blue, broken, default
in_options 322 376 # OK
wait_for 50 message || fail "no message for the damaged skin: $(e2e_windows_of "$pid")"
shot invalid-skin
key_to "$(message)" Return
wait_for 50 no_message || fail "the message did not close"
wait_for 50 no_options || fail "the dialog did not close after OK"
[ "$(stored_skin)" = "default.pwr" ] || fail "Skin became $(stored_skin) after a damaged skin"
echo "options: a damaged skin is refused, Skin stays default.pwr"

# --- The default skin cannot be deleted; another skin is taken.
open_design_page
in_options 58 81 # default.pwr
key_to "$(window_named Options)" Delete
wait_for 50 message || fail "Delete on the default skin said nothing"
shot default-refused
key_to "$(message)" Return
wait_for 50 no_message || fail "the message did not close"
[ -f "$prog/default.pwr" ] || fail "the default skin was deleted"
in_options 58 53 # blue.pwr
in_options 322 376 # OK
wait_for 50 no_options || fail "the dialog did not close after OK"
[ "$(stored_skin)" = "blue.pwr" ] || fail "Skin is $(stored_skin), not blue.pwr"
shot blue
echo "options: the default skin is kept, blue.pwr becomes the skin"

kill -TERM "$pid"
wait_for 100 e2e_ended "$pid" || fail "SIGTERM did not end the program"
wait "$pid"
status=$?
[ $status -eq 0 ] || fail "the program ended with $status: $(cat "$work/penwick.log")"
[ "$(stored_skin)" = "blue.pwr" ] || fail "Skin is $(stored_skin) after the end"
echo "PASS"
