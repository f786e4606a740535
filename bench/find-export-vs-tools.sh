#!/usr/bin/env bash
# Find and export over 100,000 notes (about 100 MB of RTF) against grep -c -i -F
# on the same entries' plain text (one entry a line), in one run, best of 5 for
# grep. Goals: each find mode at most 2 x grep -c -i (the faster of LC_ALL=C and
# the UTF-8 locale); export of all entries to one text file at most 3 x the
# plain-text extraction of the same entries. A find is shown twice: cold, the
# first find over freshly loaded entries, which extracts every entry's text,
# and warm, a find after it, which reads the text kept with each entry.
# For all and any, grep gets each keyword as a pattern (-e k1 -e k2); grep
# cannot ask for all of them, so only the any counts must agree.
# Usage: bench/find-export-vs-tools.sh [BUILD-DIR]   (run it under the build lock)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QV_BUILD_DIR:-$root/build}}"
cmake --build "$build" -j2 --target find_bench >/dev/null
bench="$build/bench/find_bench"
[ -x "$bench" ] || bench="$build/find_bench" # a build of the benchmarks alone

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-find-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
read -r entries rtf_mb < <("$bench" --make "$work")
text="$work/plain.txt"
cat "$work/notes.dat" "$text" >/dev/null # in the page cache, as for the program
text_mb=$(awk -v s="$(stat -c %s "$text")" 'BEGIN { printf "%.1f", s / 1e6 }')
utf8_locale="${LC_ALL:-${LANG:-}}"
case "$utf8_locale" in *[Uu][Tt][Ff]-8 | *[Uu][Tt][Ff]8) ;; *) utf8_locale=C.UTF-8 ;; esac

# Best wall time in milliseconds of a command, over 5 runs. The output goes to
# a file: GNU grep stops at the first match when its output is /dev/null.
best_ms() {
  local best="" start end us
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@" >"$work/out" || true # grep exits 1 when nothing matches
    end=$(date +%s%N)
    us=$(((end - start) / 1000))
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}

echo "notes: $entries entries, $rtf_mb MB of RTF; plain text $text_mb MB; threads: $(nproc)"
echo "grep locales: C and $utf8_locale"
printf '%-6s %-18s %7s %7s %7s %7s %7s %7s %6s %-10s %s\n' mode text cold warm cold1 warm1 \
  grepC grepU "cold/" "warm/grep" "matches (grep -c)"
status=0
while IFS='|' read -r mode search patterns; do
  args=()
  IFS=';' read -ra list <<<"$patterns"
  for pattern in "${list[@]}"; do args+=(-e "$pattern"); done
  grep_c=$(best_ms env LC_ALL=C grep -c -i -F "${args[@]}" "$text")
  grep_u=$(best_ms env LC_ALL="$utf8_locale" grep -c -i -F "${args[@]}" "$text")
  count=$(LC_ALL="$utf8_locale" grep -c -i -F "${args[@]}" "$text" || true)
  read -r cold warm matches < <("$bench" --find "$work" "$mode" "$search" 0)
  read -r cold1 warm1 _ < <("$bench" --find "$work" "$mode" "$search" 1)
  ratio=$(awk -v w="$warm" -v a="$grep_c" -v b="$grep_u" \
    'BEGIN { g = a < b ? a : b; printf "%.2f", w / g }')
  cold_ratio=$(awk -v c="$cold" -v a="$grep_c" -v b="$grep_u" \
    'BEGIN { g = a < b ? a : b; printf "%.1f", c / g }')
  verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 2 ? "ok" : "SLOW") }')
  [ "$verdict" = ok ] || status=1
  if [ "$mode" != all ] && [ "$matches" != "$count" ]; then
    verdict="$verdict, COUNTS DIFFER"
    status=1
  fi
  printf '%-6s %-18s %7s %7s %7s %7s %7s %7s %6s %-10s %s\n' "$mode" "$search" "$cold" "$warm" \
    "$cold1" "$warm1" "$grep_c" "$grep_u" "$cold_ratio" "$ratio $verdict" "$matches ($count)"
done <<'ROWS'
exact|budget meeting|budget meeting
exact|xylophone quartet|xylophone quartet
exact|CAFÉ|CAFÉ
all|café,budget|café;budget
any|zürich,invoice|zürich;invoice
ROWS
echo "(ms; cold and warm on all processors, cold1 and warm1 on one thread; cold/ and warm/grep:"
echo " the find over the faster grep; the goal, warm/grep <= 2, is checked)"

read -r extract_ms export_ms < <("$bench" --export "$work")
awk -v x="$extract_ms" -v e="$export_ms" 'BEGIN {
  printf "export to one text file %8.1f ms   plain-text extraction %8.1f ms   ratio %.2f (goal <= 3)\n",
         e, x, e / x
}'
exit $status
