#!/usr/bin/env bash
# Thumbnails of 12-megapixel (4000x3000) JPEG photos made by ImageMagick:
# qvthumb (the photo album's decoder and thumbnail maker, writing .thn files)
# against vipsthumbnail making the same size, each over all the pictures in one
# process, best of 3 runs, at 80x80 and 160x160, in one run. Goal: qvthumb no
# slower per picture than vipsthumbnail.
# Usage: bench/ThumbnailBench.sh [BUILD-DIR] [PICTURES]   (run it under the build lock)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QV_BUILD_DIR:-$root/build}}"
count="${2:-8}"
cmake --build "$build" -j2 --target qvthumb >/dev/null
qvthumb="$build/tools/qvthumb/qvthumb"
for tool in convert vipsthumbnail; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/bootstrap installs it)" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-thumb-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Plasma fractals compress like photographs (about 3.3 MB each at quality 90),
# with 4:2:0 chroma as cameras write them.
pictures=()
for i in $(seq 1 "$count"); do
  convert -seed "$i" -size 4000x3000 plasma:fractal -sampling-factor 2x2 -quality 90 \
    "$work/photo$i.jpg"
  pictures+=("$work/photo$i.jpg")
done
cat "${pictures[@]}" >/dev/null # in the page cache for both

python3 - "$qvthumb" "$work" "${pictures[@]}" <<'PY'
import os, subprocess, sys, time
qvthumb, work, pictures = sys.argv[1], sys.argv[2], sys.argv[3:]

def best(command, runs=3):
    fastest = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        fastest = elapsed if fastest is None else min(fastest, elapsed)
    return fastest

ok = True
megabytes = sum(os.path.getsize(p) for p in pictures) / 1e6
print(f"{len(pictures)} pictures of 4000x3000, {megabytes / len(pictures):.1f} MB each")
for side in (80, 160):
    ours_dir, vips_dir = f"{work}/ours{side}", f"{work}/vips{side}"
    os.makedirs(ours_dir), os.makedirs(vips_dir)
    ours = best([qvthumb, "--size", f"{side}x{side}", "--out", ours_dir] + pictures)
    vips = best(["vipsthumbnail", "-s", f"{side}x{side}", "-o", f"{vips_dir}/%s.jpg"] + pictures)
    # Both made every thumbnail; ours are bitmaps of exactly the size.
    made = sorted(os.listdir(ours_dir))
    expected_size = 54 + ((side * 3 + 3) // 4 * 4) * side
    whole = len(made) == len(pictures) and all(
        os.path.getsize(f"{ours_dir}/{name}") == expected_size for name in made)
    theirs = len(os.listdir(vips_dir)) == len(pictures)
    per_ours, per_vips = ours * 1000 / len(pictures), vips * 1000 / len(pictures)
    ratio = per_ours / per_vips
    print(f"{side}x{side}: qvthumb {per_ours:.1f} ms per picture, vipsthumbnail {per_vips:.1f} ms "
          f"per picture, ratio {ratio:.2f} (goal <= 1.00)"
          + ("" if whole and theirs else "  MISSING THUMBNAILS"))
    ok = ok and whole and theirs and ratio <= 1.0
print("PASS" if ok else "FAIL")
sys.exit(0 if ok else 1)
PY
