#!/usr/bin/env bash
# The organizer's book through its real window (book_bench, offscreen), each
# figure against its goal and its outside reference, in one run:
#   1. the diary's calendar: ten years of days (3,650 entries of RTF with
#      formatting, lists and pictures), a day clicked 300 times; goal: the
#      median and the 90th percentile of a switch under 20 ms;
#   2. find in the Notes section over 100,000 notes (about 100 MB of RTF,
#      find_bench --make), typed the moment the book has opened and again
#      once the texts for finding are made, in each keyword mode; goal: each
#      at most 2 x grep -c -i -F over the same notes' plain text, one note a
#      line (best of 5, the faster of LC_ALL=C and the UTF-8 locale where both
#      count the same lines, grep-reference.sh); once more with the notes under
#      a password (the strong cipher), whose texts are kept enciphered. The
#      first opening of a notes file makes its texts and keeps them beside it
#      ("notes.dat.find"); it is measured apart ("no texts kept"), the goal
#      holds for the openings after it;
#   3. PHOTOS pictures of 4000 x 3000 (ImageMagick plasma fractals, as
#      ThumbnailBench.sh makes them) added to the album at once; goals: all
#      thumbnails in no more time than vipsthumbnail takes to make the same
#      80 x 80 thumbnails in one process, and no gap of the window's event
#      loop above 50 ms meanwhile.
# The pictures take minutes to make: they are kept in
# ${QV_BENCH_PHOTOS:-$TMPDIR/qv-book-bench-photos} for the next run, which makes
# only those that are missing.
# Usage: bench/BookBench.sh [BUILD-DIR] [PHOTOS]   (PHOTOS 100 unless given;
# run it under the build lock; QV_BENCH_NO_BUILD=1 when the targets are built)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QV_BUILD_DIR:-$root/build}}"
photo_count="${2:-100}"
if [ -z "${QV_BENCH_NO_BUILD:-}" ]; then
  cmake --build "$build" -j2 --target book_bench find_bench >/dev/null
fi
book="$build/bench/book_bench"
find_bench="$build/bench/find_bench"
for tool in convert vipsthumbnail grep; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/bootstrap installs it)" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-book-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
photos="${QV_BENCH_PHOTOS:-${TMPDIR:-/tmp}/qv-book-bench-photos}"
mkdir -p "$photos"
. "$root/bench/grep-reference.sh"
status=0
verdict() { awk -v ok="$1" 'BEGIN { print (ok ? "ok" : "SLOW") }'; }

echo "== 1. the diary's calendar: 3,650 days, 300 switches"
read -r median p90 longest switches < <("$book" --diary 3650 300 2>/dev/null)
ok=$(awk -v m="$median" -v p="$p90" 'BEGIN { print (m < 20 && p < 20) }')
[ "$ok" = 1 ] || status=1
printf 'switch: median %s ms, 90th percentile %s ms, longest %s ms over %s switches (goal < 20 ms) %s\n' \
  "$median" "$p90" "$longest" "$switches" "$(verdict "$ok")"

echo "== 2. find over 100,000 notes"
read -r entries rtf_mb < <("$find_bench" --make "$work")
text="$work/plain.txt"
cat "$work/notes.dat" "$text" >/dev/null # in the page cache, as for the program
echo "notes: $entries entries, $rtf_mb MB of RTF; plain text $(stat -c %s "$text") bytes"
# The first opening, without kept texts: the texts are made, then kept.
read -r first_soon _ _ < <("$book" --find "$work" exact "budget meeting" --no-kept-texts 2>/dev/null)
printf '%-6s %-16s %8s %8s %8s %7s %7s  %s\n' mode text soon later grep soon/ later/ "matches (grep -c)"
while IFS='|' read -r mode search patterns; do
  IFS=';' read -ra list <<<"$patterns"
  grep_reference "$text" "${list[@]}"
  count=$grep_count
  read -r soon later matches < <("$book" --find "$work" "$mode" "$search" 2>/dev/null)
  read -r soon_ratio later_ratio ok < <(awk -v s="$soon" -v l="$later" -v g="$grep_ms" \
    'BEGIN { printf "%.2f %.2f %d\n", s / g, l / g, (s <= 2 * g && l <= 2 * g) }')
  result=$(verdict "$ok")
  [ "$ok" = 1 ] || status=1
  # grep cannot ask for all keywords: only the other counts must agree.
  if [ "$mode" != all ] && [ "$matches" != "$count" ]; then
    result="$result, COUNTS DIFFER"
    status=1
  fi
  printf '%-6s %-16s %8s %8s %8s %7s %7s  %s %s\n' "$mode" "$search" "$soon" "$later" "$grep_ms" \
    "$soon_ratio" "$later_ratio" "$matches ($count)" "$result"
done <<<"$find_rows"
# Under a password (the strong cipher) the texts are kept under the same cipher.
grep_reference "$text" "budget meeting"
read -r soon later matches < <("$book" --find "$work" exact "budget meeting" --password "pass phrase" 2>/dev/null)
read -r soon_ratio later_ratio ok < <(awk -v s="$soon" -v l="$later" -v g="$grep_ms" \
  'BEGIN { printf "%.2f %.2f %d\n", s / g, l / g, (s <= 2 * g && l <= 2 * g) }')
result=$(verdict "$ok")
[ "$ok" = 1 ] || status=1
[ "$matches" = "$grep_count" ] || { result="$result, COUNTS DIFFER"; status=1; }
printf '%-6s %-16s %8s %8s %8s %7s %7s  %s %s\n' "exact" "(password)" "$soon" "$later" "$grep_ms" \
  "$soon_ratio" "$later_ratio" "$matches ($grep_count)" "$result"
echo "(ms, best of 3 openings; soon: typed the moment the book opened, later: once the texts"
echo " are made; goal: both <= 2 x grep. With no texts kept yet (the first opening of the"
echo " file) the find typed at once took $first_soon ms)"

echo "== 3. adding $photo_count photos of 4000 x 3000"
pictures=()
for i in $(seq 1 "$photo_count"); do
  picture="$photos/photo$i.jpg"
  if [ ! -s "$picture" ]; then
    # Plasma fractals compress like photographs, with 4:2:0 chroma as cameras
    # write them.
    convert -seed "$i" -size 4000x3000 plasma:fractal -sampling-factor 2x2 -quality 90 \
      "JPEG:$picture.part"
    mv "$picture.part" "$picture"
  fi
  pictures+=("$picture")
done
rm -f "$photos"/*.thn
cat "${pictures[@]}" >/dev/null # in the page cache for both
mkdir "$work/vips"
vips_ms=$(best_ms vipsthumbnail -s 80x80 -o "$work/vips/%s.jpg" "${pictures[@]}")
[ "$(ls "$work/vips" | wc -l)" = "$photo_count" ] || { echo "vipsthumbnail made too few" >&2; status=1; }
best_total="" best_gap=""
for _ in 1 2 3; do
  rm -f "$photos"/*.thn
  read -r total gap added < <("$book" --photos "${pictures[@]}" 2>/dev/null)
  if [ -z "$best_total" ] || awk -v a="$total" -v b="$best_total" 'BEGIN { exit !(a < b) }'; then
    best_total=$total
  fi
  if [ -z "$best_gap" ] || awk -v a="$gap" -v b="$best_gap" 'BEGIN { exit !(a > b) }'; then
    best_gap=$gap
  fi
done
rm -f "$photos"/*.thn
ok=$(awk -v t="$best_total" -v v="$vips_ms" -v g="$best_gap" 'BEGIN { print (t <= v && g <= 50) }')
[ "$ok" = 1 ] || status=1
awk -v t="$best_total" -v v="$vips_ms" -v g="$best_gap" -v n="$photo_count" -v r="$(verdict "$ok")" 'BEGIN {
  printf "thumbnails of %d photos: %.0f ms (best of 3), vipsthumbnail %.0f ms, ratio %.2f (goal <= 1.00)\n", n, t, v, t / v
  printf "longest the window did not answer: %.1f ms (the worst of 3; goal <= 50 ms) %s\n", g, r
}'
exit $status
