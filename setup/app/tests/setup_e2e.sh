#!/usr/bin/env bash
# The organizer's installer from end to end, in a private home: scripts/package
# builds penwick-setup; an unattended install puts every file, menu entry,
# desktop entry, uninstaller copy and registry value in place; uninstalling
# with the installed qvuinst2 (the product, which takes the Download Assistant
# with it) leaves the home's file tree and the registry store as they were. An
# installation that fails in the middle (a destination file that cannot be
# written) exits 1 and changes nothing; a damaged package is refused. The
# start at login, when chosen, is an autostart entry that uninstalling takes
# away with the rest. An installation onto a full disk (a small tmpfs) is
# undone the same way. Then the installed organizer starts under Xvfb and
# shows its window, and after uninstalling only its own data remain. Last,
# the wizard installs through its windows with real clicks, its version
# check asking nginx on 127.0.0.1, with screenshots of every step.
#
#   setup_e2e.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir="$1"
build="$2"

source "$source_dir/testsupport/e2e.sh"
need Xvfb xdotool python3 desktop-file-validate convert import nginx
e2e_begin setup-e2e
e2e_private_home
e2e_user_program_files

# The home as a list of paths with kind, mode and content checksum.
tree() {
  (cd "$HOME" && find . -mindepth 1 -printf '%p %y %m\n' | sort) || true
  (cd "$HOME" && find . -type f -print0 | sort -z | xargs -0 -r sha1sum) || true
}
# The registry store as Windows shows it: every key (but the ones Windows
# always has) and every value.
registry() {
  python3 - "$QUORVANE_USER_REGISTRY" "$QUORVANE_MACHINE_REGISTRY" <<'EOF_PY'
import os, sqlite3, sys
builtin = {"software", "software\\microsoft", "software\\microsoft\\windows",
           "software\\microsoft\\windows\\currentversion",
           "software\\microsoft\\windows\\currentversion\\run"}
for path in sys.argv[1:]:
    if not os.path.exists(path):
        continue
    db = sqlite3.connect(path)
    for hive, key, name in db.execute("SELECT hive, path_lc, name FROM keys ORDER BY 1, 2"):
        if key not in builtin:
            print("key", hive, key)
    for row in db.execute("SELECT hive, key_lc, name, type, hex(data) FROM vals ORDER BY 1, 2, 3"):
        print("value", *row)
EOF_PY
}
value() { # KEY NAME [machine]: a current-user (or local-machine) value as text
  local db="$QUORVANE_USER_REGISTRY" hive=1
  [ "${3:-}" = machine ] && db="$QUORVANE_MACHINE_REGISTRY" hive=2
  python3 - "$db" "$1" "$2" "$hive" <<'EOF_PY'
import sqlite3, struct, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute("SELECT type, data FROM vals WHERE hive = ? AND key_lc = ? AND name_lc = ?",
                 (int(sys.argv[4]), sys.argv[2].lower(), sys.argv[3].lower())).fetchone()
if row is None:
    print("<none>")
elif row[0] == 4:
    print(struct.unpack("<i", bytes(row[1]))[0])
else:
    print(bytes(row[1]).rstrip(b"\0").decode("latin-1"))
EOF_PY
}

"$source_dir/scripts/package" --build "$build" --output "$work/penwick-setup" \
  --catalogue-server "http://catalogue.test/" >"$work/package.log" 2>&1 ||
  fail "scripts/package: $(cat "$work/package.log")"
setup="$work/penwick-setup"
offset="$(sed -n 's/.*package at offset \([0-9]*\).*/\1/p' "$work/package.log")"
[ -n "$offset" ] || fail "no package offset in: $(cat "$work/package.log")"

before_tree="$(tree)"
before_registry="$(registry)"

# --- A damaged package: refused, nothing changed.
head -c $((offset + 5000)) "$setup" >"$work/truncated-setup"
chmod +x "$work/truncated-setup"
"$work/truncated-setup" --silent --no-launch --user >"$work/truncated.log" 2>&1
[ $? -eq 1 ] || fail "a truncated package did not exit 1: $(cat "$work/truncated.log")"
grep -q "Setup data file is corrupted $work/truncated-setup" "$work/truncated.log" ||
  fail "no corruption message: $(cat "$work/truncated.log")"
[ "$(tree)" = "$before_tree" ] || fail "the truncated package changed the home"
echo "damaged package refused"

# --- Unattended install, with the start at login chosen.
"$setup" --silent --no-launch --autostart --user >"$work/install.log" 2>&1 ||
  fail "install failed: $(cat "$work/install.log")"
cat "$work/install.log"
inst="$HOME/.local/opt/Penwick"
qvui="$HOME/.local/opt/Common Files/Quorvane Uninstall"
menu="$XDG_DATA_HOME/applications/Penwick"
autostart="$XDG_CONFIG_HOME/autostart/Penwick.desktop"
settings_key="Software\\Quorvane\\PenwickLite35\\$(echo "$inst/" | sed 's/[^ !#*.0-9:A-Za-z_-]/_/g')"
# Every effect of an installation: files, the uninstaller and Download
# Assistant copies, menu and desktop entries, registry values, and the start
# at login when ARG 1 is "autostart". The uninstall entry is the current
# user's (--user), or the machine's when ARG 2 is "machine" (root without
# --user, as in the wizard).
check_installed() {
  for f in penwick default.pwr default.wav new.wav penwick.png License.txt penwick.ui2; do
    [ -f "$inst/$f" ] || fail "$inst/$f is missing"
  done
  cmp -s "$inst/penwick" "$build/bin/penwick" || fail "the installed penwick differs"
  [ -x "$inst/penwick" ] || fail "penwick is not executable"
  for f in qvuinst2 fetchmate; do
    [ "$(stat -c %s "$qvui/$f")" = "$offset" ] || fail "$f is not the program without its package"
    cmp -s -n "$offset" "$qvui/$f" "$setup" || fail "$f differs from setup's program"
    [ -x "$qvui/$f" ] || fail "$f is not executable"
  done
  [ -f "$qvui/QVDlAssist.ui2" ] && [ -f "$qvui/Download Assistant License.txt" ] ||
    fail "the Download Assistant's log or licence is missing"
  for entry in "$menu/Penwick.desktop" "$menu/Download Assistant.desktop" "$HOME/Desktop/Penwick.desktop"; do
    [ -f "$entry" ] || fail "$entry is missing"
    desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
  done
  grep -q "^Exec=$inst/penwick\$" "$menu/Penwick.desktop" || fail "menu entry: $(cat "$menu/Penwick.desktop")"
  grep -q "^Icon=$inst/penwick.png\$" "$menu/Penwick.desktop" || fail "menu entry has no icon"
  uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Penwick'
  [ "$(value "$uninstall_key" DisplayName "${2:-}")" = "Penwick" ] || fail "no uninstall entry"
  [ "$(value "$uninstall_key" UninstallString "${2:-}")" = "\"$qvui/qvuinst2\" \"$inst/penwick.ui2\"" ] ||
    fail "UninstallString: $(value "$uninstall_key" UninstallString "${2:-}")"
  product_key="Software\\Quorvane\\Install\\Data\\$(echo "$inst/penwick" | tr 'a-z' 'A-Z' | sed 's/[^ !#*.0-9:A-Z_-]/_/g')"
  [ "$(value "$product_key" Data)" = "100300" ] || fail "product number: $(value "$product_key" Data)"
  [ "$(value "$product_key" PathInstall)" = "Penwick" ] || fail "PathInstall"
  [ "$(value "$product_key" Ver)" = "$(sed -n 's/^project(Penwick VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")" ] ||
    fail "Ver: $(value "$product_key" Ver)"
  [ "$(value 'Software\Quorvane\Install' Penwick)" = "$inst/" ] || fail "installation directory"
  [ "$(value 'Software\Quorvane\Install' 'Quorvane Download Assistant')" = "$qvui/" ] ||
    fail "the Download Assistant's directory"
  [ "$(value 'Software\Quorvane\Download Assistant' CatalogueServer)" = "http://catalogue.test/" ] ||
    fail "CatalogueServer"
  # The start at login: a valid autostart entry that starts the organizer in
  # the tray, and the organizer's own settings that say so; nothing of it
  # when not chosen.
  if [ "${1:-}" != autostart ]; then
    [ ! -e "$autostart" ] || fail "an autostart entry that was not chosen: $(cat "$autostart")"
    [ "$(value "$settings_key" AutoRun)" = "<none>" ] || fail "AutoRun that was not chosen"
    return 0
  fi
  [ -f "$autostart" ] || fail "no autostart entry: $(ls -la "$XDG_CONFIG_HOME/autostart" 2>&1)"
  desktop-file-validate "$autostart" || fail "the autostart entry is not valid"
  grep -q "^Exec=$inst/penwick /a\$" "$autostart" || fail "autostart entry: $(cat "$autostart")"
  [ "$(value "$settings_key" AutoRun)" = "1" ] || fail "AutoRun: $(value "$settings_key" AutoRun)"
  [ "$(value "$settings_key" AutoRunName)" = "Penwick" ] || fail "AutoRunName"
}
check_installed autostart
echo "install checked"

# --- Uninstall with the installed uninstaller: the Download Assistant
# refuses while a product is installed; the product's uninstall removes both.
"$qvui/qvuinst2" --silent "$qvui/QVDlAssist.ui2" --user >"$work/early.log" 2>&1 &&
  fail "the Download Assistant was uninstalled before the product"
grep -q "can only be uninstalled after you uninstall all Quorvane Programs" "$work/early.log" ||
  fail "no refusal: $(cat "$work/early.log")"
# Uninstalling the last program removes the Download Assistant with it.
"$qvui/qvuinst2" --silent "$inst/penwick.ui2" --user >"$work/uninstall.log" 2>&1 ||
  fail "uninstall failed: $(cat "$work/uninstall.log")"
grep -q "the Download Assistant is removed too" "$work/uninstall.log" ||
  fail "the Download Assistant stayed: $(cat "$work/uninstall.log")"
diff <(echo "$before_tree") <(tree) >&2 || fail "the home differs from before the installation"
diff <(echo "$before_registry") <(registry) >&2 || fail "the registry differs from before"
echo "uninstall left the home and the registry as they were"

# --- Without the start at login: no autostart entry, no such settings.
"$setup" --silent --no-launch --user >"$work/install-plain.log" 2>&1 ||
  fail "install without autostart failed: $(cat "$work/install-plain.log")"
check_installed
"$qvui/qvuinst2" --silent "$inst/penwick.ui2" --user >"$work/uninstall-plain.log" 2>&1 ||
  fail "uninstall failed: $(cat "$work/uninstall-plain.log")"
diff <(echo "$before_tree") <(tree) >&2 || fail "the home differs after the plain install"
diff <(echo "$before_registry") <(registry) >&2 || fail "the registry differs after the plain install"
echo "the start at login is only there when chosen"

# --- A failure in the middle: one destination file cannot be written (a
# folder stands in its place). Exit 1, and everything is as it was.
mkdir -p "$inst/new.wav/inside"
failed_tree="$(tree)"
"$setup" --silent --no-launch --autostart --user >"$work/fail.log" 2>&1
[ $? -eq 1 ] || fail "a failed installation did not exit 1: $(cat "$work/fail.log")"
grep -q "installation failed: Cannot create file $inst/new.wav" "$work/fail.log" ||
  fail "no reason given: $(cat "$work/fail.log")"
diff <(echo "$failed_tree") <(tree) >&2 || fail "the failed installation left changes"
diff <(echo "$before_registry") <(registry) >&2 || fail "the failed installation left values"
rm -rf "$HOME/.local/opt"
echo "failed installation undone"

# --- A full disk: the destination is a tmpfs with room for the organizer's
# program and a little more, so the installation fails inside the next file.
# Exit 1, the home and the registry as before, and nothing on the small disk.
mkdir "$work/small"
program_size=$(stat -c %s "$build/bin/penwick")
small_size=$((program_size + 128 * 1024))
if mount -t tmpfs -o "size=$small_size,mode=0755" tmpfs "$work/small" 2>"$work/mount.log"; then
  "$setup" --silent --no-launch --autostart --user --dest "$work/small/Penwick" \
    >"$work/full.log" 2>&1
  status=$?
  [ $status -eq 1 ] || fail "an installation onto a full disk ended with $status: $(cat "$work/full.log")"
  grep -q "setup: installation failed: .*$work/small/Penwick/" "$work/full.log" ||
    fail "no reason given: $(cat "$work/full.log")"
  grep -qi "no space left" "$work/full.log" || fail "not the full disk: $(cat "$work/full.log")"
  diff <(echo "$before_tree") <(tree) >&2 || fail "the full disk left changes in the home"
  diff <(echo "$before_registry") <(registry) >&2 || fail "the full disk left values"
  left="$(find "$work/small" -mindepth 1)"
  [ -z "$left" ] || fail "the full disk kept: $left"
  umount "$work/small"
  echo "installation onto a full disk undone ($(sed -n 's/^setup: installation failed: //p' "$work/full.log"))"
else
  case "${CI:-}" in
  "" | 0 | false) echo "SKIP: no tmpfs could be mounted here: $(cat "$work/mount.log")" ;;
  *) fail "no tmpfs could be mounted and CI=$CI: $(cat "$work/mount.log")" ;;
  esac
fi

# --- The installed organizer runs: its window shows under Xvfb.
"$setup" --silent --no-launch --autostart --user >"$work/install2.log" 2>&1 ||
  fail "second install failed"
e2e_start_xvfb
"$inst/penwick" >"$work/penwick.log" 2>&1 &
penwick=$!
started+=("$penwick")
shown=0
for _ in $(seq 150); do
  xdotool search --onlyvisible --pid "$penwick" >/dev/null 2>&1 && { shown=1; break; }
  sleep 0.1
done
[ $shown -eq 1 ] || fail "the installed organizer shows no window: $(cat "$work/penwick.log")"
# While it runs, the uninstaller refuses.
"$qvui/qvuinst2" --silent "$inst/penwick.ui2" --user >"$work/running.log" 2>&1 &&
  fail "uninstalled while the organizer runs"
grep -q "Penwick is running!" "$work/running.log" || fail "no running message: $(cat "$work/running.log")"
[ -f "$autostart" ] || fail "the running organizer removed its autostart entry"
kill -TERM "$penwick"
wait "$penwick"
# The skin files it made beside it go with it; its settings are the user's,
# kept and named, and keeping them is success.
"$qvui/qvuinst2" --silent "$inst/penwick.ui2" --user >"$work/uninstall3.log" 2>&1 ||
  fail "uninstalling after the organizer ran failed: $(cat "$work/uninstall3.log")"
[ ! -e "$inst/SkinFiles" ] || fail "the organizer's skin files were left"
# The organizer's own data (its files beside it, its settings) are the
# user's and stay; nothing of the installation does.
for f in penwick default.pwr default.wav new.wav penwick.png License.txt penwick.ui2; do
  [ ! -e "$inst/$f" ] || fail "$inst/$f was left"
done
[ ! -e "$menu/Penwick.desktop" ] && [ ! -e "$HOME/Desktop/Penwick.desktop" ] || fail "entries left"
# The organizer kept its autostart entry in line with its settings while it
# ran; the uninstaller still took it away.
[ ! -e "$autostart" ] || fail "the autostart entry was left: $(cat "$autostart")"
echo "the organizer ran, and uninstalling left only its data"

# --- The wizard through its windows, once, with real clicks on the virtual
# screen: nginx on 127.0.0.1 serves a catalogue (made by tocbuild) in which
# this version is the newest, so the version check runs through the download
# dialog and says so; then past the welcome page the licence is accepted, the destination and the
# folder taken as offered with the start at login ticked, the files copied,
# and the finish page closed with "Launch the program file": the organizer
# and the Download Assistant start. The effects are those of the unattended
# install.
version="$(sed -n 's/^project(Penwick VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")"
port=$(e2e_free_port)
server="http://127.0.0.1:$port"
mkdir -p "$work/www/toc" "$work/desc"
cat >"$work/desc/main.txt" <<DESC
[item]
title = Penwick
type = 1
product = 100300
version = $version
required = 0
url = $server/pub/penwick-setup
local = <exe>penwick-setup-new
DESC
"$build/tools/tocbuild/tocbuild" "$work/desc/main.txt" "$work/www/toc/main0_2.toc" >/dev/null ||
  fail "tocbuild failed"
e2e_start_nginx "$port" "$work/www"

shots="$build/screenshots"
mkdir -p "$shots"
shot() { import -window root "$shots/e2e-wizard-$1.png" 2>/dev/null || true; }
# The visible window of that title that does not cover the whole screen
# (the main window's title is "Setup" too), or nothing.
dialog() {
  local w
  for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: //p')" = 1024x768 ] || { echo "$w"; return 0; }
  done
  return 1
}
# Waits up to 15 s for such a window that is not ARG 2 (a window before it).
wait_dialog() {
  local w
  for _ in $(seq 150); do
    w="$(dialog "$1")" && [ "$w" != "${2:-}" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
size_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }
# A page's "Next >" is the second button of its bottom row; a check box
# sits in the first column of the last row above the buttons.
next_page() {
  local width height
  read -r width height < <(size_of "$1")
  click "$1" $((width - 150)) $((height - 23))
}
tick() {
  local width height
  read -r width height < <(size_of "$1")
  click "$1" 27 $((height - 67))
}

"$setup" --server "$server" >"$work/wizard.log" 2>&1 &
wizard=$!
started+=("$wizard")
question="$(wait_dialog Setup)" || fail "no version question: $(cat "$work/wizard.log")"
shot 1-question
# The message's buttons are centred in its last row: "Check for Newer
# Version" left of the middle, "Skip" right of it.
read -r width height < <(size_of "$question")
click "$question" $((width / 2 - 91)) $((height - 27))
answer="$(wait_dialog Setup "$question")" || fail "no answer to the version check: $(cat "$work/wizard.log")"
shot 2-up-to-date
grep -q '"GET /toc/main0_2.toc HTTP/1.0" 200' "$work/access.log" ||
  fail "the catalogue was not fetched: $(cat "$work/access.log")"
read -r width height < <(size_of "$answer")
click "$answer" $((width / 2)) $((height - 27)) # Continue
# The welcome page is its picture with the buttons below it.
page="$(wait_dialog Welcome)" || fail "no welcome page: $(cat "$work/wizard.log")"
shot 3-welcome
read -r width height < <(size_of "$page")
click "$page" $((width - 139)) $((height - 18))
page="$(wait_dialog 'Software Licence Agreement')" || fail "no licence page: $(cat "$work/wizard.log")"
tick "$page"
shot 4-licence
next_page "$page"
page="$(wait_dialog 'Choose Destination Directory')" || fail "no destination page"
shot 5-destination
next_page "$page"
page="$(wait_dialog 'Select Program Folder')" || fail "no folder page"
tick "$page" # Start Penwick when you log in
shot 6-folder
next_page "$page"
page="$(wait_dialog 'Start Copying Files')" || fail "no start-copying page"
shot 7-start-copying
next_page "$page"
finish="$(wait_dialog 'Setup Complete')" || fail "no finish page: $(cat "$work/wizard.log")"
shot 8-finish
read -r width height < <(size_of "$finish")
click "$finish" $((width - 65)) $((height - 27)) # Close, "Launch the program file" ticked
# Close starts the Download Assistant and the organizer; both show a window.
assistant_window="$(wait_dialog 'Quorvane Download Assistant')" ||
  fail "the Download Assistant did not start after installing"
assistant_pid="$(xdotool getwindowpid "$assistant_window")"
launched=""
for _ in $(seq 150); do
  launched="$(pgrep -f "^$inst/penwick\$" | head -1)"
  [ -n "$launched" ] && xdotool search --onlyvisible --pid "$launched" >/dev/null 2>&1 && break
  sleep 0.1
done
[ -n "$launched" ] || fail "the finish page did not launch the organizer"
xdotool search --onlyvisible --pid "$launched" >/dev/null 2>&1 || fail "the launched organizer shows no window"
shot 9-launched
for _ in $(seq 100); do kill -0 "$wizard" 2>/dev/null || break; sleep 0.1; done
wait "$wizard"
status=$?
[ $status -eq 0 ] || fail "the wizard ended with $status: $(cat "$work/wizard.log")"
for pid in "$assistant_pid" "$launched"; do
  kill "$pid"
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
done
check_installed autostart machine
[ -f "$qvui/main0_2.toc" ] || fail "the version check kept no catalogue"
[ "$(value 'Software\Quorvane\Install\GroupData\0' URL)" = "$server/toc/main0_2.toc" ] ||
  fail "the version check recorded no main catalogue"
# What stays is the user's: the organizer's data beside it and its settings
# from its run above, and the Download Assistant's own values.
"$qvui/qvuinst2" --silent "$inst/penwick.ui2" >"$work/uninstall4.log" 2>&1 ||
  fail "uninstalling the wizard's installation failed: $(cat "$work/uninstall4.log")"
# The version check's catalogue went with the Download Assistant's folder.
[ ! -e "$qvui" ] || fail "the Download Assistant's folder was left: $(ls -A "$qvui")"
unexpected="$(grep 'not removed:' "$work/uninstall4.log" | grep -v -e "not removed: $inst/\$" \
  -e 'not removed: Software\\Quorvane\\PenwickLite35\\' \
  -e 'not removed: Software\\Quorvane\\Download Assistant$')"
[ -z "$unexpected" ] || fail "uninstalling the wizard's installation left: $unexpected"
for f in penwick default.pwr default.wav new.wav penwick.png License.txt penwick.ui2; do
  [ ! -e "$inst/$f" ] || fail "$inst/$f was left"
done
[ ! -e "$autostart" ] && [ ! -e "$menu/Penwick.desktop" ] || fail "entries left after the wizard"
echo "the wizard installed through its windows (screenshots in $shots/e2e-wizard-*.png)"

# --- "-w": the wizard opens at its first page without the version question
# and without asking the server; Cancel and "Exit Setup" end it with 1.
fetched_before="$(grep -c 'GET /toc/' "$work/access.log")"
"$setup" -w --server "$server" >"$work/wizard-w.log" 2>&1 &
wizard=$!
started+=("$wizard")
page="$(wait_dialog Welcome)" || fail "-w did not open the first page"
dialog Setup >/dev/null && fail "a question came with -w"
shot 10-minus-w
[ "$(grep -c 'GET /toc/' "$work/access.log")" = "$fetched_before" ] || fail "-w asked the server"
read -r width height < <(size_of "$page")
click "$page" $((width - 41)) $((height - 18)) # Cancel
leave="$(wait_dialog 'Exit Setup')" || fail "Cancel showed no exit dialog"
shot 11-exit
read -r width height < <(size_of "$leave")
click "$leave" $((width - 50)) $((height - 23)) # Exit Setup
for _ in $(seq 100); do kill -0 "$wizard" 2>/dev/null || break; sleep 0.1; done
wait "$wizard"
status=$?
[ $status -eq 1 ] || fail "Exit Setup ended the wizard with $status: $(cat "$work/wizard-w.log")"
echo "-w skipped the version check; Exit Setup ended the wizard"
echo "PASS"
