# The searches that the benchmarks of find time and the grep they are set
# beside, sourced by find-export-vs-tools.sh and BookBench.sh; they set work
# (a scratch folder).
#   find_rows            one search a line: the keyword mode, the search
#                        text, and grep's patterns between ";"
#   best_ms COMMAND...   the best wall time in milliseconds of 5 runs; the
#                        output goes to a file, as GNU grep stops at the first
#                        match when its output is /dev/null
#   grep_reference FILE PATTERN...
#                        grep -c -i -F with each pattern (-e) over FILE, one
#                        entry a line: sets grep_count (the lines the UTF-8
#                        locale counts), grep_u (its best time), grep_c (the C
#                        locale's best time, "-" when it counts other lines:
#                        its -i folds ASCII letters only, so "CAFÉ" misses
#                        "café") and grep_ms, the faster of the two that count
#                        the same lines.
find_rows="exact|budget meeting|budget meeting
exact|xylophone quartet|xylophone quartet
exact|CAFÉ|CAFÉ
all|café,budget|café;budget
any|zürich,invoice|zürich;invoice"

utf8_locale="${LC_ALL:-${LANG:-}}"
case "$utf8_locale" in *[Uu][Tt][Ff]-8 | *[Uu][Tt][Ff]8) ;; *) utf8_locale=C.UTF-8 ;; esac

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

grep_reference() {
  local file="$1" args=() pattern
  shift
  for pattern in "$@"; do args+=(-e "$pattern"); done
  grep_count=$(LC_ALL="$utf8_locale" grep -c -i -F "${args[@]}" "$file" || true)
  grep_u=$(best_ms env LC_ALL="$utf8_locale" grep -c -i -F "${args[@]}" "$file")
  grep_ms=$grep_u
  grep_c=-
  if [ "$(LC_ALL=C grep -c -i -F "${args[@]}" "$file" || true)" = "$grep_count" ]; then
    grep_c=$(best_ms env LC_ALL=C grep -c -i -F "${args[@]}" "$file")
    grep_ms=$(awk -v a="$grep_c" -v b="$grep_u" 'BEGIN { print (a < b ? a : b) }')
  fi
}
