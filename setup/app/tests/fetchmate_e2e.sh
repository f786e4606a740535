#!/usr/bin/env bash
# The Download Assistant as a person meets it, under Xvfb with real clicks:
# the organizer's installer (scripts/package, pointed at a maker's server on
# 127.0.0.1 and carrying the maker's key from tocbuild --make-key) installs
# penwick and the assistant into a private home, the key into the registry;
# the assistant, started as the organizer starts it (its first argument the
# organizer's path), updates its table of contents (signed by tocbuild
# --sign and checked against that key) from nginx, shows the new skin's
# panel, and a click on the panel's download link puts the skin into the
# organizer's folder. Exit closes it. Screens go to BUILD/screenshots.
#
#   fetchmate_e2e.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir="$1"
build="$2"
shots="$build/screenshots"

source "$source_dir/testsupport/e2e.sh"
need Xvfb xdotool python3 convert import nginx
e2e_begin fetchmate-e2e
e2e_private_home
e2e_user_program_files
mkdir -p "$shots"

# --- The maker's server: the main catalogue offering a new skin for the
# organizer (product 100300), with its picture, size and SHA-256.
port=$(e2e_free_port)
server="http://127.0.0.1:$port"
mkdir -p "$work/www/toc" "$work/www/skins" "$work/desc"
cp "$build/bin/default.pwr" "$work/www/skins/autumn.pwr"
printf 'a changed byte' >>"$work/www/skins/autumn.pwr" # a skin of its own bytes
convert -size 100x75 gradient:'#8b3a1e-#e8c060' BMP3:"$work/desc/autumn.bmp"
cp "$work/www/skins/autumn.pwr" "$work/desc/autumn.pwr"
cat >"$work/desc/main.txt" <<DESC
[item]
title = Autumn Skin
type = 0
required = 100300
version = 1.0.0.0
description = Warm autumn colours for your book's cover and pages.
url = $server/skins/autumn.pwr
info = $server/skins/autumn.html
local = <exe>autumn.pwr
picture = autumn.bmp
file = autumn.pwr
DESC
"$build/tools/tocbuild/tocbuild" --make-key "$work/maker" >/dev/null || fail "no key made"
"$build/tools/tocbuild/tocbuild" --sign "$work/maker.key" "$work/desc/main.txt" \
  "$work/www/toc/main0_2.toc" >/dev/null || fail "tocbuild failed"
e2e_start_nginx "$port" "$work/www"

# --- The organizer and its Download Assistant installed, the catalogue
# server written by the package.
"$source_dir/scripts/package" --build "$build" --output "$work/penwick-setup" \
  --catalogue-server "$server" --catalogue-key "$work/maker.pub" >"$work/package.log" 2>&1 ||
  fail "scripts/package: $(cat "$work/package.log")"
"$work/penwick-setup" --silent --no-launch --user >"$work/install.log" 2>&1 ||
  fail "install failed: $(cat "$work/install.log")"
inst="$HOME/.local/opt/Penwick"
fetchmate="$(find "$HOME" -name fetchmate -type f | head -1)"
[ -x "$fetchmate" ] || fail "no fetchmate installed"
stored_key="$(python3 -c '
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute(
    "select data from vals where key_lc like ? and name_lc = ?",
    ("%download assistant", "cataloguekey")).fetchone()
value = row[0] if row else ""
print(value.decode() if isinstance(value, bytes) else value)' "$QUORVANE_USER_REGISTRY")"
[ "$stored_key" = "$(cat "$work/maker.pub")" ] ||
  fail "the installation did not store the maker's key: \"$stored_key\""
echo "the maker's key is in the registry"

# --- The window, with real clicks.
e2e_start_xvfb
shot() { import -window root "$shots/e2e-fetchmate-$1.png" 2>/dev/null || true; }

"$fetchmate" "$inst/penwick" >"$work/fetchmate.log" 2>&1 &
assistant=$!
started+=($assistant)
window_of() { xdotool search --onlyvisible --name '^Quorvane Download Assistant$' | head -1; }
wait_for 150 window_of || fail "no Download Assistant window: $(cat "$work/fetchmate.log")"
window="$(window_of)"
read -r width height < <(xdotool getwindowgeometry "$window" |
  sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
shot start
# "Update Table of Contents" is the first button of the bottom row.
xdotool mousemove --window "$window" 150 $((height - 23)) click 1
wait_for 100 test -s "$(dirname "$fetchmate")/main0_2.toc" ||
  fail "the table of contents was not fetched: $(cat "$work/fetchmate.log"; cat "$work/access.log")"
shot updated
# The first panel's download link sits at its bottom right. The panels are
# made after the table arrives, at a moment no file shows, so the click is
# repeated (at most five times, three seconds apart) until the download asks
# the server; a click before the panel exists lands on an empty page.
clicks=0
until grep -q 'GET /skins/autumn.pwr' "$work/access.log" 2>/dev/null; do
  [ $clicks -lt 5 ] || fail "five clicks on the first panel's link fetched nothing: $(cat "$work/fetchmate.log"; cat "$work/access.log")"
  xdotool mousemove --window "$window" $((width - 100)) 126 click 1
  clicks=$((clicks + 1))
  wait_for 30 grep -q 'GET /skins/autumn.pwr' "$work/access.log"
done
[ $clicks -eq 1 ] || echo "the download link took $clicks clicks (the panels came late)"
wait_for 150 cmp -s "$inst/autumn.pwr" "$work/www/skins/autumn.pwr" ||
  fail "the skin is not in the organizer's folder: $(ls "$inst"); $(cat "$work/access.log")"
shot downloaded
echo "the skin is in the organizer's folder"
grep -q 'GET /skins/autumn.pwr' "$work/access.log" || fail "the skin was not fetched from nginx"
# "Exit" is the last button of the row (the window grew with the update
# button's date).
read -r width height < <(xdotool getwindowgeometry "$window" |
  sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
xdotool mousemove --window "$window" $((width - 50)) $((height - 23)) click 1
for _ in $(seq 100); do kill -0 "$assistant" 2>/dev/null || break; sleep 0.1; done
kill -0 "$assistant" 2>/dev/null && fail "Exit did not end the Download Assistant"
wait "$assistant"
status=$?
[ $status -eq 0 ] || fail "the Download Assistant ended with $status: $(cat "$work/fetchmate.log")"
echo "PASS"
