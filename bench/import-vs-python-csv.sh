#!/usr/bin/env bash
# Importing a 100,000-row CSV file (an address book's export: a header row,
# quoted fields with commas, a two-line address in every tenth row) into a new
# notes file with qvdata import, against Python's csv module reading the same
# file, best of 5 each, in one run. Goal: qvdata import <= 3 x Python's csv.
# The import includes what the organizer does: reading, decoding, splitting,
# making each entry's RTF, and saving the data file (flushed to the disk).
# Usage: bench/import-vs-python-csv.sh [BUILD-DIR]   (build qvdata first)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QV_BUILD_DIR:-$root/build}}"
qvdata="$build/tools/qvdata/qvdata"
[ -x "$qvdata" ] || { echo "no $qvdata: build the target qvdata first" >&2; exit 1; }
python=/usr/bin/python3
[ -x "$python" ] || python=python3

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-import-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$python" - "$work/contacts.csv" <<'PY'
import sys
with open(sys.argv[1], 'w', newline='') as f:
    f.write('First Name,Last Name,E-mail Address,Business Phone,Home Street,Notes\r\n')
    for i in range(100000):
        street = f'"{i} Elm Street\r\nApartment {i % 97}"' if i % 10 == 0 else f'{i} Elm Street'
        f.write(f'Person{i},"Family, {i}",p{i}@example.org,+1 555 {i:07d},{street},'
                f'"He said ""hello"" on day {i % 365}"\r\n')
PY
cat "$work/contacts.csv" >/dev/null # in the page cache for both

best_ms() {
  local best="" start end ms
  for _ in 1 2 3 4 5; do
    rm -f "$work/notes.dat"
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}

py_ms=$(best_ms "$python" -c "import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))
assert len(rows) == 100001" "$work/contacts.csv")
import_ms=$(best_ms "$qvdata" import "$work/notes.dat" "$work/contacts.csv" --format csv)
entries=$("$qvdata" dump "$work/notes.dat" | wc -l)
size=$(stat -c %s "$work/contacts.csv")
awk -v size="$size" -v n="$entries" -v py="$py_ms" -v imp="$import_ms" 'BEGIN {
  printf "CSV: 100000 rows, %.1f MB; %d entries imported\n", size / 1e6, n
  printf "python3 csv.reader:  %8.1f ms\n", py
  printf "qvdata import:       %8.1f ms   %.2f x python (goal <= 3)\n", imp, imp / py
}'
