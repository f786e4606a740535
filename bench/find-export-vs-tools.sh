#!/usr/bin/env bash
# Find and export over 100,000 notes (about 100 MB of RTF) against grep -c -i -F
# on the same entries' plain text (one entry a line), in one run, best of 5 for
# grep. Goals: each find mode at most 2 x grep -c -i (the faster of LC_ALL=C and
# the UTF-8 locale where both count the same lines, grep-reference.sh); export of all entries to one text file at most 3 x the
# plain-text extraction of the same entries. A find is shown three times:
# cold, a first find over freshly loaded entries that extracts every entry's
# text itself; soon, a find typed the moment loading ends, which helps the
# worker thread that makes the texts ahead and then takes them; first, the
# user's first find in the module once its texts were made on that thread after
# loading (prep, its time there; adopt, taking them into the entries on the
# window thread); warm, a find after it.
# For all and any, grep gets each keyword as a pattern (-e k1 -e k2); grep
# cannot ask for all of them, so only the any counts must agree.
# Usage: bench/find-export-vs-tools.sh [BUILD-DIR]   (run it under the build lock;
# QV_BENCH_NO_BUILD=1 when find_bench is built)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QV_BUILD_DIR:-$root/build}}"
if [ -z "${QV_BENCH_NO_BUILD:-}" ]; then
  cmake --build "$build" -j2 --target find_bench >/dev/null
fi
bench="$build/bench/find_bench"
[ -x "$bench" ] || bench="$build/find_bench" # a build of the benchmarks alone

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-find-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
read -r entries rtf_mb < <("$bench" --make "$work")
text="$work/plain.txt"
cat "$work/notes.dat" "$text" >/dev/null # in the page cache, as for the program
text_mb=$(awk -v s="$(stat -c %s "$text")" 'BEGIN { printf "%.1f", s / 1e6 }')
. "$root/bench/grep-reference.sh"

echo "notes: $entries entries, $rtf_mb MB of RTF; plain text $text_mb MB; threads: $(nproc)"
echo "grep locales: C and $utf8_locale"
printf '%-6s %-18s %7s %7s %7s %7s %7s %6s %7s %7s %6s %-16s %s\n' mode text cold soon first \
  warm prep adopt grepC grepU "cold/" "first/,warm/grep" "matches (grep -c)"
status=0
while IFS='|' read -r mode search patterns; do
  IFS=';' read -ra list <<<"$patterns"
  grep_reference "$text" "${list[@]}"
  count=$grep_count
  read -r cold soon first warm prep adopt matches < <("$bench" --find "$work" "$mode" "$search" 0)
  first_ratio=$(awk -v w="$first" -v g="$grep_ms" 'BEGIN { printf "%.2f", w / g }')
  ratio=$(awk -v w="$warm" -v g="$grep_ms" 'BEGIN { printf "%.2f", w / g }')
  cold_ratio=$(awk -v c="$cold" -v g="$grep_ms" 'BEGIN { printf "%.1f", c / g }')
  verdict=$(awk -v f="$first_ratio" -v r="$ratio" 'BEGIN { print (f <= 2 && r <= 2 ? "ok" : "SLOW") }')
  [ "$verdict" = ok ] || status=1
  if [ "$mode" != all ] && [ "$matches" != "$count" ]; then
    verdict="$verdict, COUNTS DIFFER"
    status=1
  fi
  printf '%-6s %-18s %7s %7s %7s %7s %7s %6s %7s %7s %6s %-16s %s\n' "$mode" "$search" "$cold" \
    "$soon" "$first" "$warm" "$prep" "$adopt" "$grep_c" "$grep_u" "$cold_ratio" \
    "$first_ratio,$ratio $verdict" "$matches ($count)"
done <<<"$find_rows"
echo "(ms; finds on all processors, prep on one thread; cold/, first/ and warm/grep: the find"
echo " over the faster grep; the goals, first/grep <= 2 and warm/grep <= 2, are checked)"

read -r extract_ms export_ms < <("$bench" --export "$work")
awk -v x="$extract_ms" -v e="$export_ms" 'BEGIN {
  printf "export to one text file %8.1f ms   plain-text extraction %8.1f ms   ratio %.2f (goal <= 3)\n",
         e, x, e / x
}'
exit $status
