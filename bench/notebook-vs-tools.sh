#!/usr/bin/env bash
# Loading and saving a 100,000-entry notes file (about 100 MB) against wc -l and
# cp on the same file, best of 5 each, in one run. Goals: load <= 3.5 x wc -l,
# save <= 3 x cp. The save flushes the file to the disk before it renames it,
# so cp followed by sync of the copy is shown beside plain cp.
# Usage: bench/notebook-vs-tools.sh [BUILD-DIR]   (run it under the build lock)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QV_BUILD_DIR:-$root/build}}"
cmake --build "$build" -j2 --target notebook_bench >/dev/null
bench="$build/bench/notebook_bench"
[ -x "$bench" ] || bench="$build/notebook_bench" # a build of the benchmarks alone

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-notes-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$bench" --make "$work/notes.dat"
cat "$work/notes.dat" >/dev/null # in the page cache, as for the program

# Best wall time in milliseconds of a command, over 5 runs.
best_ms() {
  local best="" start end ms
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}

wc_ms=$(best_ms sh -c "wc -l < '$work/notes.dat' >/dev/null")
cp_ms=$(best_ms cp "$work/notes.dat" "$work/copy.dat")
cpsync_ms=$(best_ms sh -c "cp '$work/notes.dat' '$work/copy.dat' && sync '$work/copy.dat'")
read -r entries load_ms save_ms < <("$bench" --load-save "$work/notes.dat" "$work/saved.dat")
size=$(stat -c %s "$work/notes.dat")

awk -v size="$size" -v n="$entries" -v wc="$wc_ms" -v cp="$cp_ms" -v cps="$cpsync_ms" \
    -v load="$load_ms" -v save="$save_ms" 'BEGIN {
  printf "notes file: %d entries, %.1f MB\n", n, size / 1e6
  printf "load  %8.1f ms   wc -l %8.1f ms   ratio %.2f (goal <= 3.5)\n", load, wc, load / wc
  printf "save  %8.1f ms   cp    %8.1f ms   ratio %.2f (goal <= 3)\n", save, cp, save / cp
  printf "                      cp+sync %6.1f ms   ratio %.2f\n", cps, save / cps
}'
