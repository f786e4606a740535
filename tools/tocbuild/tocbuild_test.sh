#!/usr/bin/env bash
# tocbuild from the command line: a description with a group link, a program
# with picture and download file, its size and SHA-256 computed, and the
# result shown by qvres list; bad descriptions fail with the line named; a
# key pair made and a catalogue signed with it, which qvres still lists.
set -euo pipefail
tocbuild="$1"
qvres="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'BMpicture' > "$dir/pic.bmp"
head -c 3320949 /dev/urandom > "$dir/skin.pwr"
sum=$(sha256sum "$dir/skin.pwr" | cut -d' ' -f1)
cat > "$dir/main.txt" <<'DESC'
# the main catalogue
[item]
title = Skins
type = 4
group = 8
showempty = 1
refreshalways = 1
local = <exe>skins.toc
url = http://server/toc/skins.toc
[item]
title = Blue Skin
type = 2
required = 0
version = 1.0.0.2
description = A blue look.\nTwo lines.
url = http://server/skins/blue.pwr
local = <exe>blue.pwr
params = <param>-s</param>
picture = pic.bmp
file = skin.pwr
DESC
"$tocbuild" "$dir/main.txt" "$dir/main.toc" >/dev/null
listing="$("$qvres" list "$dir/main.toc")"
grep -qx "56510001" <<<"$listing" || fail "not a catalogue: $listing"
grep -qx "  type 4 group 8 product 0 flags 5 size 0 picture 0" <<<"$listing" || fail "group link: $listing"
grep -qx "  type 2 group 0 product 0 flags 0 size 3320949 picture 9" <<<"$listing" || fail "item: $listing"
grep -qx "  title: Blue Skin" <<<"$listing" || fail "title: $listing"
grep -qx "  checked size: 3320949" <<<"$listing" || fail "checked size: $listing"
grep -qx "  sha256: $sum" <<<"$listing" || fail "hash differs from sha256sum's: $listing"
[ "$(sed -n 2p <<<"$listing" | cut -d' ' -f2)" = "12" ] || fail "entry kind is not 12"

# "params" after "file" keeps the size and SHA-256 that "file" gave.
cat > "$dir/late.txt" <<'DESC'
[item]
title = Late Params
type = 1
url = http://server/skins/blue.pwr
local = <tmp>blue.pwr
file = skin.pwr
params = <param>-w</param>
DESC
"$tocbuild" "$dir/late.txt" "$dir/late.toc" >/dev/null
late="$("$qvres" list "$dir/late.toc")"
grep -qx "  checked size: 3320949" <<<"$late" || fail "params after file dropped the size: $late"
grep -qx "  sha256: $sum" <<<"$late" || fail "params after file dropped the SHA-256: $late"
grep -q -- "<param>-w</param>" <<<"$late" || fail "params after file lost: $late"

# A damaged item makes qvres list fail and say so.
head -c 100 "$dir/main.toc" > "$dir/cut.toc"
printf '\x01\x00QV\x01\x00\x00\x00\x0c\x00\x00\x00\x05\x00\x00\x00hello' > "$dir/short.toc"
if "$qvres" list "$dir/short.toc" > "$dir/out"; then fail "damaged item listed without failure"; fi
grep -q "damaged: Item record of 5 bytes is shorter" "$dir/out" || fail "no damage shown: $(cat "$dir/out")"

# Bad descriptions.
printf '[item]\ntype = 9999\n' > "$dir/bad1.txt"
if "$tocbuild" "$dir/bad1.txt" "$dir/bad1.toc" 2>"$dir/err"; then fail "type 9999 accepted"; fi
grep -q 'line 2: type "9999" is not a number from 0 to 255' "$dir/err" || fail "message: $(cat "$dir/err")"
printf '[item]\ncolour = red\n' > "$dir/bad2.txt"
if "$tocbuild" "$dir/bad2.txt" "$dir/bad2.toc" 2>"$dir/err"; then fail "unknown name accepted"; fi
grep -q 'line 2: unknown name "colour"' "$dir/err" || fail "message: $(cat "$dir/err")"
printf '[item]\nfile = missing.bin\n' > "$dir/bad3.txt"
if "$tocbuild" "$dir/bad3.txt" "$dir/bad3.toc" 2>"$dir/err"; then fail "missing file accepted"; fi
[ ! -e "$dir/bad3.toc" ] || fail "output written for a bad description"
# Signing: a key pair, a signed catalogue that old readers still list, a key
# never replaced, a bad key refused before anything is written.
"$tocbuild" --make-key "$dir/maker" >"$dir/out" || fail "no key made"
[ "$(stat -c %a "$dir/maker.key")" = "600" ] || fail "the private key is readable by others"
grep -q "BEGIN PRIVATE KEY" "$dir/maker.key" || fail "the private key is not PEM"
grep -qxE "[0-9a-f]{64}" "$dir/maker.pub" || fail "public key: $(cat "$dir/maker.pub")"
grep -q "maker.pub: $(cat "$dir/maker.pub")" "$dir/out" || fail "the key is not shown: $(cat "$dir/out")"
cp "$dir/maker.key" "$dir/maker.key.was"
if "$tocbuild" --make-key "$dir/maker" 2>"$dir/err"; then fail "a key was made over another"; fi
grep -q "a key is not replaced" "$dir/err" || fail "message: $(cat "$dir/err")"
cmp -s "$dir/maker.key" "$dir/maker.key.was" || fail "the old key was changed"
"$tocbuild" --sign "$dir/maker.key" "$dir/main.txt" "$dir/signed.toc" >"$dir/out" || fail "sign failed"
grep -q "2 items, signed" "$dir/out" || fail "output: $(cat "$dir/out")"
[ $(($(stat -c %s "$dir/signed.toc") - $(stat -c %s "$dir/main.toc"))) -eq 84 ] ||
  fail "the signature is not one 84-byte trailer"
cmp -s -n "$(stat -c %s "$dir/main.toc")" "$dir/signed.toc" "$dir/main.toc" ||
  fail "the signed catalogue's container differs from the unsigned one"
[ "$(tail -c 84 "$dir/signed.toc" | head -c 8)" = "QVTOCSIG" ] || fail "no trailer mark"
[ "$("$qvres" list "$dir/signed.toc")" = "$listing" ] || fail "qvres lists the signed file otherwise"
if "$tocbuild" --sign "$dir/maker.pub" "$dir/main.txt" "$dir/bad.toc" 2>"$dir/err"; then
  fail "a public key signed"
fi
grep -q "The private key is not an Ed25519 key in PEM form" "$dir/err" || fail "message: $(cat "$dir/err")"
[ ! -e "$dir/bad.toc" ] && [ ! -e "$dir/bad.toc.unsigned" ] || fail "output written with a bad key"
if "$tocbuild" --sign 2>/dev/null; then fail "--sign without a key accepted"; fi
echo "tocbuild: all checks passed"
