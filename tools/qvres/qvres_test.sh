#!/usr/bin/env bash
# qvres from the command line: create, list and extract round trip, an
# appended container found by offset, and clear failures on bad input.
set -euo pipefail
qvres="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'stored bytes' > "$dir/a"
head -c 50000 /dev/zero > "$dir/b"
printf '??bitmap' > "$dir/c"
"$qvres" create "$dir/out.qvr" --version 565107D2 5:"$dir/a" -3:"$dir/b" 1:"$dir/c"

listing="$("$qvres" list "$dir/out.qvr")"
sizeb=$(sed -n 3p <<<"$listing" | cut -d' ' -f3)
expected="565107D2
0 5 12
1 -3 $sizeb
2 1 8"
[ "$listing" = "$expected" ] || fail "listing: $listing"
[ "$sizeb" -lt 1000 ] || fail "entry 1 was not compressed ($sizeb bytes)"

"$qvres" extract "$dir/out.qvr" 1 "$dir/b.out"
cmp -s "$dir/b" "$dir/b.out" || fail "compressed entry differs"
"$qvres" extract "$dir/out.qvr" 2 "$dir/c.out"
[ "$(cat "$dir/c.out")" = "BMbitmap" ] || fail "kind 1 not delivered with BM"

# The same container appended to another file.
head -c 4321 /dev/urandom > "$dir/program"
cat "$dir/out.qvr" >> "$dir/program"
"$qvres" extract "$dir/program" 0 "$dir/a.out" --offset 4321
cmp -s "$dir/a" "$dir/a.out" || fail "entry at offset differs"

# Bad input fails with a message and leaves no output file.
head -c 20 "$dir/out.qvr" > "$dir/cut.qvr"
if "$qvres" list "$dir/cut.qvr" 2>"$dir/err"; then fail "cut container listed"; fi
grep -q "cannot be read" "$dir/err" || fail "no message for a cut container"
if "$qvres" extract "$dir/out.qvr" 7 "$dir/none" 2>"$dir/err"; then fail "entry 7 extracted"; fi
grep -q "no entry 7" "$dir/err" || fail "no message for a missing entry"
[ ! -e "$dir/none" ] || fail "output written for a missing entry"
if "$qvres" create "$dir/x.qvr" --version 565107D2 5:"$dir/missing" 2>/dev/null; then
  fail "created from a missing file"
fi
[ ! -e "$dir/x.qvr" ] || fail "partial container left behind"
echo "qvres: all checks passed"
