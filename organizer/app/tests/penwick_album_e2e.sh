#!/usr/bin/env bash
# The photo album, as a person uses it, under Xvfb with a private home and real
# input events:
#   - two pictures (JPEGs made by ImageMagick) chosen at once in the album's
#     picture dialog: both are listed, photo.dat keeps both after the tab
#     closes, and the picture files are left where they were;
#   - the full-screen view: F9 shows the picture over the whole screen,
#     Escape leaves it; F9 again, and a click leaves it.
# Pictures of the screen go to SHOTS (e2e-album-*.png).
#
#   penwick_album_e2e.sh PENWICK DEFAULT_SKIN QVDATA [SHOTS]
set -uo pipefail
penwick="$1"
skin="$2"
qvdata="$3"
shots="${4:-}"

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/testsupport/e2e.sh"
need Xvfb xdotool import convert sha256sum
e2e_begin penwick-album-e2e
e2e_private_home
e2e_start_xvfb

shot() { e2e_shot "$shots" "e2e-album-$1"; }
prog="$work/prog"
pictures="$work/Pictures"
mkdir -p "$prog" "$pictures"
cp "$penwick" "$prog/penwick"
cp "$skin" "$prog/default.pwr"
convert -size 1600x1200 gradient:navy-gold -fill white -draw 'circle 800,600 800,900' \
  "$pictures/harbour.jpg" || fail "ImageMagick made no picture"
convert -size 900x1400 plasma:fractal -seed 7 "$pictures/forest.jpg" || fail "ImageMagick made no picture"
before="$(cd "$pictures" && sha256sum harbour.jpg forest.jpg)"

# The picture dialog opens in the working folder.
(cd "$pictures" && exec "$prog/penwick") >"$work/penwick.log" 2>&1 &
pid=$!
started+=($pid)
window_named() { e2e_window_named "$pid" "$1"; }
wait_for 100 e2e_book_width_is "$pid" 320 || fail "the cover did not show: $(cat "$work/penwick.log")"
book="$(e2e_book_window "$pid")"
e2e_close_welcome_note "$pid"
click() { xdotool mousemove --window "$book" "$1" "$2" click 1; }

# --- Two pictures added at once.
click 301 77 # the cover's Diary tab opens the book
wait_for 50 e2e_book_width_is "$pid" 640 || fail "the book did not open"
click 23 166 # the Photo tab on the left edge
click 63 58  # the album's plus button
wait_for 50 window_named "Add Photos" || fail "no picture dialog: $(e2e_windows_of "$pid")"
# Without a window manager a click gives the focus: the file name edit, at
# the dialog's foot. Both names at once.
xdotool mousemove --window "$(window_named "Add Photos")" 300 358 click 1
xdotool type --delay 15 '"harbour.jpg" "forest.jpg"'
shot dialog
xdotool key Return
no_dialog() { ! window_named "Add Photos"; }
wait_for 100 no_dialog || fail "the picture dialog did not close"
# The last added picture shows at once; the thumbnails follow.
# photo.dat names each picture's file in its entry's header.
both_listed() { grep -q "$pictures/harbour.jpg" "$prog/photo.dat" && grep -q "$pictures/forest.jpg" "$prog/photo.dat"; }
click 621 77 # the Diary tab: the album closes and is saved
wait_for 100 both_listed ||
  fail "photo.dat does not name both pictures: $(head -c 600 "$prog/photo.dat" 2>&1)"
[ "$("$qvdata" dump "$prog/photo.dat" | wc -l)" -eq 2 ] || fail "photo.dat does not hold two entries"
click 23 166 # and opens again
shot added
after="$(cd "$pictures" && sha256sum harbour.jpg forest.jpg)"
[ "$before" = "$after" ] || fail "the picture files were changed"
echo "album: two pictures added at once"

# --- The full-screen view.
full_view() { e2e_windows_of "$pid" | awk '$2 == "1024x768" {print $1; exit}' | grep .; }
no_full_view() { ! full_view; }
click 120 120 # the first thumbnail: the focus is in the album
xdotool key F9
wait_for 50 full_view || fail "F9 showed no full-screen view: $(e2e_windows_of "$pid")"
shot full-screen
# The first thumbnail's picture, scaled to the screen: its white disc in the
# middle, navy at the top (not the grey shown for a picture that cannot load).
pixel() { import -window "$(full_view)" -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}'; }
picture_shown() { [ "$(pixel 512 384)" = "#FFFFFF" ] && [[ "$(pixel 512 2)" =~ ^#0[0-9A-F]0[0-9A-F][6-9][0-9A-F]$ ]]; }
wait_for 50 picture_shown || fail "the full-screen view does not show the picture: $(pixel 512 384) $(pixel 512 2)"
xdotool key Escape
wait_for 50 no_full_view || fail "Escape did not leave the full-screen view"
click 120 120
xdotool key F9
wait_for 50 full_view || fail "F9 did not show the view again"
xdotool mousemove --window "$(full_view)" 500 400 click 1
wait_for 50 no_full_view || fail "a click did not leave the full-screen view"
echo "album: F9 shows the full-screen view, Escape and a click leave it"

kill -TERM "$pid"
wait_for 100 e2e_ended "$pid" || fail "SIGTERM did not end the program"
wait "$pid"
status=$?
[ $status -eq 0 ] || fail "the program ended with $status: $(cat "$work/penwick.log")"
echo "PASS"
