#!/usr/bin/env bash
# The folder notebook's nodes dragged with a real pointer (xdotool) on a
# virtual display, as a person drags them: an entry onto another folder moves
# it there, a folder dropped into its own subfolder stays where it was, and a
# folder dropped on another goes into it; the saved files say the same.
#
#   tree_drag_e2e.sh TREE_DRAG_WINDOW [SHOTS]
set -uo pipefail
program="$1"
shots="${2:-}"

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/testsupport/e2e.sh"
need Xvfb xdotool
e2e_begin tree-drag-e2e
e2e_private_home
e2e_start_xvfb

# A notebook: Default (two entries), Family with Kids below it, and Work,
# which was open when it was saved.
notebook="$work/notebook"
mkdir -p "$notebook"
record() { printf '<!--*NB*%s*--><!--*NBT*%s*--><!--*NBC*clBlack*-->\r\n{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 %s\\par}\r\n' "$1" "$2" "$2"; }
header() { printf '<!--*NBP*%s*--><!--*NBT*%s*--><!--*NBC*clBlack*--><!--*NBO*%s*-->' "$1" "$2" "$3"; }
{ record 1 Apples; record 2 Pears; } >"$notebook/Default.dat"
record 3 Mum >"$notebook/Family.DAT"
header "" Family false >"$notebook/Family.HDR"
record 4 Tom >"$notebook/Kids.DAT"
header Family Kids false >"$notebook/Kids.HDR"
record 5 Plan >"$notebook/Work.DAT"
header "" Work true >"$notebook/Work.HDR"

mkfifo "$work/in"
# Opened for reading and writing, so that neither side waits for the other
# and a second start (below) finds the commands' pipe ready.
exec 3<>"$work/in"
# Appending, so that emptying the file between answers works; the program's
# errors go there too (its answers are the lines that start with a keyword).
e2e_start_x_client window "$work/out" bash -c 'exec "$0" "$1" <"$2"' "$program" "$notebook" \
  "$work/in"

# Asks where the nodes are and waits for the answer.
where() {
  : >"$work/out"
  echo where >&3
  wait_for 50 grep -q '^end$' "$work/out" || fail "no answer: $(cat "$work/out"); $(xvfb_state)"
}
# The screen position of a node: "X Y".
at() { sed -n "s/^node $1 \([0-9-]*\) \([0-9-]*\)\$/\1 \2/p" "$work/out" | head -1; }
# Drags node $1 onto node $2 (or the point "X Y" in $2) with the left button,
# in small steps, as a hand moves.
drag() {
  local from to x0 y0 x1 y1 i
  where
  from="$(at "$1")"
  to="$(at "$2")"
  [ -n "$from" ] && [ -n "$to" ] || fail "no node $1 or $2 in: $(cat "$work/out")"
  read -r x0 y0 <<<"$from"
  read -r x1 y1 <<<"$to"
  xdotool mousemove "$x0" "$y0"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for i in $(seq 1 12); do
    xdotool mousemove $((x0 + (x1 - x0) * i / 12 + 2)) $((y0 + (y1 - y0) * i / 12))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}
shot() { [ -z "$shots" ] || import -window root "$shots/e2e-tree-drag-$1.png" 2>/dev/null || true; }

wait_for 100 xdotool search --onlyvisible --name '^Tree drag$' ||
  fail "no window: $(cat "$work/out"); $(xvfb_state)"
drag Plan Family # an entry onto a folder never opened
shot 1-entry-moved
drag Family Kids # a folder into its own subfolder: refused (Kids is read)
drag Work Family # a folder onto another: it goes in
shot 2-folder-moved

: >"$work/out"
echo save >&3
wait "$window" || fail "the window did not save: $(cat "$work/out")"
tree="$(sed -n 's/^tree //p' "$work/out")"
[ "$tree" = "Default{} Family{Kids{Tom} Mum Plan Work{}}" ] || fail "the tree is $tree"
grep -q 'NBT\*Plan\*' "$notebook/Family.DAT" || fail "Plan is not in Family.DAT"
! grep -q 'NBT\*Plan\*' "$notebook/Work.DAT" || fail "Plan stayed in Work.DAT"
grep -q 'NBP\*Family\*' "$notebook/Work.HDR" || fail "Work.HDR: $(cat "$notebook/Work.HDR")"
grep -q 'NBP\*\*' "$notebook/Family.HDR" || fail "Family moved: $(cat "$notebook/Family.HDR")"
echo "dragged: $tree"
