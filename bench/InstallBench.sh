#!/usr/bin/env bash
# Installing and uninstalling a package of 2,000 files (200 MB, half
# compressible text, half random bytes) against tar -xzf and rm -rf of the
# same files, in one run. Fails when installing takes more than 1.5 times
# tar -xzf or uninstalling more than 1.5 times rm -rf.
# Usage: bench/InstallBench.sh [BUILD-DIR]   (needs qvpack and qvinstrun built)
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
qvpack="$build/tools/qvpack/qvpack"
qvinstrun="$build/setup/engine/tests/qvinstrun"
for tool in "$qvpack" "$qvinstrun"; do
  [ -x "$tool" ] || { echo "missing $tool: build qvpack and qvinstrun first" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/qvbench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
export QUORVANE_USER_REGISTRY="$work/user.db" QUORVANE_MACHINE_REGISTRY="$work/machine.db"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" "$work/src" "$work/tar"

# 20 folders of 100 files of about 100 KB: even files are text, odd ones random.
python3 - "$work/src" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(2021)
words = [b"penwick", b"diary", b"notes", b"reminder", b"address", b"photo", b"skin", b"quorvane"]
for d in range(20):
    os.makedirs(f"{root}/d{d:02}", exist_ok=True)
    for f in range(100):
        size = 90_000 + rng.randrange(20_000)
        if f % 2 == 0:
            out = bytearray()
            while len(out) < size:
                out += rng.choice(words) + b" " + str(rng.randrange(100000)).encode() + b"\r\n"
            data = bytes(out[:size])
        else:
            data = os.urandom(size)
        with open(f"{root}/d{d:02}/f{f:03}.dat", "wb") as fh:
            fh.write(data)
PY

{
  echo "[settings]"
  echo "program = Bench"
  echo "install dir = $work/inst/"
  echo "log = <install>bench.ui2"
  echo "flags = uninstall"
  echo "uninstall name = Bench"
  echo "[object]"; echo "stage = 2"; echo "action = 1"; echo "undo = 2"; echo "line = <install>"
  for d in "$work"/src/d*; do
    name="$(basename "$d")"
    echo "[object]"; echo "stage = 2"; echo "action = 1"; echo "undo = 2"; echo "line = <install>$name/"
    for f in "$d"/*; do
      echo "[object]"; echo "stage = 3"; echo "action = 3"; echo "undo = 4"
      echo "source = $f"; echo "line = <install>$name/$(basename "$f")"
    done
  done
} > "$work/package.txt"

"$qvpack" build "$work/package.txt" "$work/bench.pkg" >/dev/null
tar -czf "$work/bench.tar.gz" -C "$work/src" .
sync
echo "payload: $(du -sm "$work/src" | cut -f1) MB in $(find "$work/src" -type f | wc -l) files;" \
  "package $(du -m "$work/bench.pkg" | cut -f1) MB, tar.gz $(du -m "$work/bench.tar.gz" | cut -f1) MB"

now() { date +%s.%N; }
elapsed() { python3 -c "print(f'{$2 - $1:.3f}')"; }

t0=$(now); tar -xzf "$work/bench.tar.gz" -C "$work/tar"; t1=$(now)
"$qvinstrun" install --package "$work/bench.pkg" >/dev/null; t2=$(now)
cmp -s "$work/src/d07/f013.dat" "$work/inst/d07/f013.dat" || { echo "installed file differs" >&2; exit 1; }
sync
t3=$(now); rm -rf "$work/tar"; t4=$(now)
"$qvinstrun" uninstall "$work/inst/bench.ui2" >/dev/null; t5=$(now)
[ ! -e "$work/inst" ] || { echo "uninstall left $work/inst" >&2; exit 1; }

tar_s=$(elapsed "$t0" "$t1"); inst_s=$(elapsed "$t1" "$t2")
rm_s=$(elapsed "$t3" "$t4"); uninst_s=$(elapsed "$t4" "$t5")
python3 - "$tar_s" "$inst_s" "$rm_s" "$uninst_s" <<'PY'
import sys
tar, inst, rm, uninst = map(float, sys.argv[1:])
ri, ru = inst / tar, uninst / max(rm, 1e-3)
print(f"install   {inst:7.3f} s   tar -xzf {tar:7.3f} s   ratio {ri:.2f} (goal <= 1.5)")
print(f"uninstall {uninst:7.3f} s   rm -rf   {rm:7.3f} s   ratio {ru:.2f} (goal <= 1.5)")
sys.exit(0 if ri <= 1.5 and ru <= 1.5 else 1)
PY
