#!/usr/bin/env bash
# rtf2txt from the command line: a file and standard input give the same text, in
# Windows-1252 and in UTF-8, code pages decoded; clear failures on bad input.
set -euo pipefail
rtf2txt="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# "Привет, café" in a Russian WordPad document: Cyrillic bytes in the document's
# code page, the é as \uN.
printf '%s' '{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fswiss\fcharset204 Arial;}}\f0 \'"'"'cf\'"'"'f0\'"'"'e8\'"'"'e2\'"'"'e5\'"'"'f2, caf\u233?\par}' >"$dir/ru.rtf"

[ "$("$rtf2txt" "$dir/ru.rtf" --utf8)" = "$(printf 'Привет, café\r')" ] || fail "file in UTF-8"
[ "$("$rtf2txt" - --utf8 <"$dir/ru.rtf")" = "$(printf 'Привет, café\r')" ] || fail "standard input"
[ "$(cat "$dir/ru.rtf" | "$rtf2txt" - --utf8)" = "$(printf 'Привет, café\r')" ] || fail "a pipe"
# Windows-1252 keeps what it can hold.
[ "$("$rtf2txt" "$dir/ru.rtf" | od -An -tx1 | tr -d ' \n')" = "3f3f3f3f3f3f2c20636166e90d0a" ] ||
  fail "file in Windows-1252"

# Failures name the input and say why.
status=0
err="$("$rtf2txt" "$dir/none.rtf" 2>&1)" || status=$?
[ "$status" -eq 1 ] || fail "missing file: status $status"
[ "$err" = "rtf2txt: Cannot open file \"$dir/none.rtf\". No such file or directory" ] ||
  fail "missing file: $err"
mkfifo "$dir/fifo"
status=0
err="$("$rtf2txt" "$dir/fifo" 2>&1)" || status=$?
[ "$status" -eq 1 ] || fail "fifo: status $status"
[ "$err" = "rtf2txt: Cannot open file \"$dir/fifo\". Not a regular file" ] || fail "fifo: $err"
status=0
"$rtf2txt" 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "no argument: status $status"
echo "rtf2txt: all checks passed"
