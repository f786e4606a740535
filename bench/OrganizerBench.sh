#!/usr/bin/env bash
# The organizer's start-up and memory, under Xvfb with a tray host (trayer), in
# one run:
#   - start to the tray with the default skin (wall time from exec to the end
#     of a run that starts in the tray, handles its first events and ends),
#     median of 11, against a minimal Qt Widgets program that shows one window
#     and ends (the same measure). Goals: under 300 ms, at most 2 x the minimal
#     program;
#   - resident memory once started with the book closed. Goal: under 60 MB;
#   - the first opening of the book at the Notes tab with 100,000 notes (about
#     100 MB), which reads every data file, and the memory then. Goals: under
#     1 s, and under 3 x the notes file's size once the find texts that the
#     opening starts are made.
# The program reports its figures through PENWICK_STARTUP_PROBE (main.cpp).
# Usage: bench/OrganizerBench.sh [BUILD-DIR]   (run it under the build lock)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QV_BUILD_DIR:-$root/build}}"
cmake --build "$build" -j2 --target penwick minimal_qt_window find_bench >/dev/null
minimal="$build/bench/minimal_qt_window"
find_bench="$build/bench/find_bench"
for tool in Xvfb trayer xdotool dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/bootstrap installs it)" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-organizer-bench.XXXXXX")"
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/prog" "$work/home/.config" "$work/home/.local/share" "$work/run" "$work/tmp"
chmod 700 "$work/run"
cp "$build/bin/penwick" "$build/bin/default.pwr" "$work/prog/"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb
export QUORVANE_USER_REGISTRY="$work/user.db" QUORVANE_MACHINE_REGISTRY="$work/machine.db"
unset WAYLAND_DISPLAY SESSION_MANAGER

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
started+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
# A session bus, as every desktop has: without one, Qt's tray icon first tries
# to launch a bus of its own and waits for that to fail.
dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
started+=($!)
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS="$(head -1 "$work/bus")"
trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
  >/dev/null 2>&1 &
started+=($!)
for _ in $(seq 100); do xdotool search --class '^trayer$' >/dev/null 2>&1 && break; sleep 0.1; done

# Median wall time in milliseconds of 11 runs of a command.
median_ms() {
  local times=() start end
  for _ in $(seq 11); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 6p | awk '{ printf "%.1f", $1 / 1000 }'
}
probe() { PENWICK_STARTUP_PROBE="$1" "$work/prog/penwick" "${@:2}" 2>&1 >/dev/null | grep '^probe'; }

probe tray /a >/dev/null # the first start: settings, the skin's welcome note
penwick_ms=$(PENWICK_STARTUP_PROBE=tray median_ms "$work/prog/penwick" /a)
minimal_ms=$(median_ms "$minimal")
closed_kb=$(probe tray /a | sed -n 's/.*rss_kb=\([0-9]*\).*/\1/p')

mkdir -p "$work/data"
read -r _ _ < <("$find_bench" --make "$work/data")
cp "$work/data/notes.dat" "$work/prog/notes.dat"
notes_bytes=$(stat -c %s "$work/prog/notes.dat")
cat "$work/prog/notes.dat" >/dev/null # in the page cache, as after an earlier use
# The median of three openings; the memory of the last.
openings=()
for _ in 1 2 3; do
  opened="$(probe notes)"
  openings+=("$(sed -n 's/^probe notes ms=\([0-9]*\).*/\1/p' <<<"$opened")")
done
open_ms=$(printf '%s\n' "${openings[@]}" | sort -n | sed -n 2p)
open_kb=$(sed -n 's/^probe notes.*rss_kb=\([0-9]*\).*/\1/p' <<<"$opened")
settled_kb=$(sed -n 's/^probe settled rss_kb=\([0-9]*\).*/\1/p' <<<"$opened")

awk -v p="$penwick_ms" -v m="$minimal_ms" -v c="$closed_kb" -v o="$open_ms" -v ok="$open_kb" \
  -v sk="$settled_kb" -v nb="$notes_bytes" 'BEGIN {
  printf "start to the tray        %7.1f ms   minimal Qt window %6.1f ms   ratio %.2f   (goals: < 300 ms, <= 2.00)\n", p, m, p / m
  printf "memory, book closed      %7.1f MB   (goal: < 60 MB)\n", c / 1024
  printf "first opening, 100k notes %6d ms   median of 3 (goal: < 1000 ms)\n", o
  printf "memory, notes open       %7.1f MB   notes.dat %.1f MB   ratio %.2f\n", ok / 1024, nb / 1e6, ok * 1024 / nb
  printf "  and with the find texts %6.1f MB   ratio %.2f   (goal: < 3.00)\n", sk / 1024, sk * 1024 / nb
}'
