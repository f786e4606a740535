#!/usr/bin/env bash
# Contacts in and notes out, as a person moves them, under Xvfb with a private
# home and real input events:
#   - a CSV file of contacts written by Python's csv module as address books
#     export them (a header row naming the columns, a quoted address over two
#     lines) imported into the address book through the "import" area, its
#     dialog and the file dialog: one entry per contact, the fields labelled
#     by their columns, the address kept in one entry;
#   - the address book exported through the "export" area as one text file,
#     which holds both contacts;
#   - two notes written and exported one text file a note into a folder.
# Pictures of the screen go to SHOTS (e2e-import-*.png).
#
#   penwick_import_e2e.sh PENWICK DEFAULT_SKIN QVDATA [SHOTS]
set -uo pipefail
penwick="$1"
skin="$2"
qvdata="$3"
shots="${4:-}"

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/testsupport/e2e.sh"
need Xvfb xdotool import python3
e2e_begin penwick-import-e2e
e2e_private_home
e2e_start_xvfb

shot() { e2e_shot "$shots" "e2e-import-$1"; }
prog="$work/prog"
files="$work/files"
mkdir -p "$prog" "$files"
cp "$penwick" "$prog/penwick"
cp "$skin" "$prog/default.pwr"
python3 - "$files/contacts.csv" <<'EOF_PY'
import csv, sys
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow(["First Name", "Last Name", "E-mail Address", "Business Phone", "Home Address"])
    w.writerow(["Ada", "Lovelace", "ada@example.org", "+44 20 7946 0001", "12 St James's Square\nLondon"])
    w.writerow(["Charles", "Babbage", "charles@example.org", "", "1 Dorset Street, London"])
EOF_PY

# The file dialogs open in the working folder.
(cd "$files" && exec "$prog/penwick") >"$work/penwick.log" 2>&1 &
pid=$!
started+=($pid)
window_named() { e2e_window_named "$pid" "$1"; }
wait_for 100 e2e_book_width_is "$pid" 320 || fail "the cover did not show: $(cat "$work/penwick.log")"
book="$(e2e_book_window "$pid")"
e2e_close_welcome_note "$pid"
click() { xdotool mousemove --window "$book" "$1" "$2" click 1; }
# Without a window manager the keyboard goes where the focus was put.
keys_to() {
  local window="$1"
  shift
  xdotool windowfocus "$window" 2>/dev/null
  xdotool key "$@"
}
gone() { ! window_named "$1"; }
# A file dialog's name edit, at its foot, takes the name typed.
type_file_name() {
  xdotool mousemove --window "$(window_named "$1")" 300 358 click 1
  xdotool type --delay 15 "$2"
  xdotool key Return
  wait_for 100 gone "$1" || fail "the file dialog \"$1\" did not close"
}

# --- The import.
click 301 254 # the cover's Address tab
wait_for 50 e2e_book_width_is "$pid" 640 || fail "the book did not open"
click 78 448 # "Import" on the bar under the launcher
wait_for 50 window_named "Import data" || fail "no import dialog: $(e2e_windows_of "$pid")"
shot dialog
keys_to "$(window_named "Import data")" Down Return # "From comma separated files"
wait_for 50 window_named Import || fail "no file dialog: $(e2e_windows_of "$pid")"
type_file_name Import contacts.csv
address() { "$qvdata" text "$prog/address.dat" 2>&1; }
imported() { address | grep -q "E-mail Address: charles@example.org"; }
wait_for 100 imported || fail "the contacts were not imported: $(address) $(cat "$work/penwick.log")"
shot imported
address | grep -q "E-mail Address: ada@example.org" || fail "Ada is missing: $(address)"
address | grep -q "London" || fail "the address over two lines is missing: $(address)"
[ "$("$qvdata" dump "$prog/address.dat" | wc -l)" -eq 2 ] ||
  fail "not one entry per contact: $("$qvdata" dump "$prog/address.dat")"
address | grep -q "^First Name" && fail "the header row became an entry: $(address)"
echo "import: two contacts from the CSV file, fields labelled"

# --- The export, as one text file.
click 161 448 # "Export"
wait_for 50 window_named "Export data" || fail "no export dialog: $(e2e_windows_of "$pid")"
keys_to "$(window_named "Export data")" Down Down Down Return # "To single TXT file"
wait_for 50 window_named "Save As" || fail "no save dialog: $(e2e_windows_of "$pid")"
type_file_name "Save As" "$files/book.txt"
exported() { grep -q "charles@example.org" "$files/book.txt" 2>/dev/null; }
wait_for 100 exported || fail "nothing exported: $(ls "$files")"
grep -q "ada@example.org" "$files/book.txt" || fail "Ada was not exported: $(cat "$files/book.txt")"
shot exported
echo "export: the address book in one text file"

# --- Notes written, then exported one file a note into a folder.
click 621 167 # the Notes tab
click 91 332  # New
xdotool type --delay 15 "Reading list"
xdotool key Return
xdotool type --delay 15 "Sketches of the analytical engine"
click 91 332 # New: the first note is stored
xdotool type --delay 15 "Garden"
xdotool key Return
xdotool type --delay 15 "Plant the tulips"
click 621 167 # the tab released: the notes are saved
notes() { "$qvdata" text "$prog/notes.dat" 2>&1; }
saved() { notes | grep -q "Plant the tulips"; }
wait_for 50 saved || fail "the notes were not saved: $(notes)"
click 621 167 # the Notes tab again: the section shows once more
shot notes
click 161 448 # "Export"
wait_for 50 window_named "Export data" || fail "no export dialog: $(e2e_windows_of "$pid")"
# The dialog keeps the last choice: Home goes to the first, "To RTF files".
keys_to "$(window_named "Export data")" Home Down Return # "To TXT files", one a note
folder="Choose Destination Directory"
wait_for 50 window_named "$folder" || fail "no folder dialog: $(e2e_windows_of "$pid")"
# A folder that is not there yet: the export makes it.
type_file_name "$folder" "$files/notes"
both() { grep -lq "analytical engine" "$files"/notes/* && grep -lq "tulips" "$files"/notes/*; } 2>/dev/null
wait_for 100 both || fail "the notes were not exported: $(ls -l "$files/notes" 2>&1)"
shot notes-exported
echo "export: the notes, one text file each ($(ls "$files/notes" | wc -l) files)"

kill -TERM "$pid"
wait_for 100 e2e_ended "$pid" || fail "SIGTERM did not end the program"
wait "$pid"
status=$?
[ $status -eq 0 ] || fail "the program ended with $status: $(cat "$work/penwick.log")"
echo "PASS"
