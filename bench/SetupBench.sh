#!/usr/bin/env bash
# The organizer's installer against the outside tools, in one run: an
# unattended install of penwick-setup against tar -xzf of the same files, the
# uninstall (the product, which takes the Download Assistant with it) against
# rm -rf of them, and the
# time from starting setup to its first wizard page on a virtual display.
# Each figure is the median of five runs. Fails when installing takes more
# than 1.5 times tar -xzf, uninstalling more than 1.5 times rm -rf, or the
# first page more than 300 ms.
# Usage: bench/SetupBench.sh [BUILD-DIR]   (needs setup, penwick and qvpack built)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d "${TMPDIR:-/tmp}/qvsetupbench-XXXXXX")"
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
export QUORVANE_USER_REGISTRY="$work/user.db" QUORVANE_MACHINE_REGISTRY="$work/machine.db"
mkdir -p "$HOME/Desktop" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The common program-files folder cannot be written (it lies below a plain
# file), so everything goes below $HOME/.local/opt/ as for an ordinary user.
: >"$work/not-a-folder"
"$root/setup/app/tests/program_files_dir.py" "$QUORVANE_MACHINE_REGISTRY" "$work/not-a-folder/opt/"

"$root/scripts/package" --build "$build" --output "$work/penwick-setup" >/dev/null
setup="$work/penwick-setup"
inst="$HOME/.local/opt/Penwick"
qvui="$HOME/.local/opt/Common Files/Quorvane Uninstall"
install() { "$setup" --silent --no-launch --user 2>/dev/null; }
# The product's uninstall removes the Download Assistant with it.
uninstall() { "$qvui/qvuinst2" --silent "$inst/penwick.ui2" --user 2>/dev/null; }

# The same files as a tar.gz: what one installation writes.
install
tar -czf "$work/same.tar.gz" -C "$HOME" .local/opt .local/share/applications Desktop
uninstall
sync

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
t_tar=() t_inst=() t_rm=() t_uninst=()
for _ in 1 2 3 4 5; do
  mkdir -p "$work/x"
  a=$(now); tar -xzf "$work/same.tar.gz" -C "$work/x"; b=$(now)
  t_tar+=("$(python3 -c "print($b - $a)")")
  a=$(now); rm -rf "$work/x"; b=$(now)
  t_rm+=("$(python3 -c "print($b - $a)")")
  a=$(now); install; b=$(now)
  t_inst+=("$(python3 -c "print($b - $a)")")
  a=$(now); uninstall; b=$(now)
  t_uninst+=("$(python3 -c "print($b - $a)")")
  [ ! -e "$inst" ] || { echo "uninstall left $inst" >&2; exit 1; }
done

# First wizard page (the licence page) on a virtual display.
t_page=()
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb
  for _ in 1 2 3 4 5; do
    a=$(now)
    "$setup" -w >/dev/null 2>&1 &
    pid=$!
    # A close poll (xdotool's own --sync waits half a second between tries),
    # with a pause that leaves the display server room to let setup connect,
    # and bounded: a setup that ends or never shows its page fails the bench.
    shown=0
    for _ in $(seq 2000); do
      xdotool search --onlyvisible --name '^Welcome$' >/dev/null 2>&1 &&
        { shown=1; break; }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.005
    done
    b=$(now)
    [ $shown -eq 1 ] || { echo "setup showed no licence page" >&2; exit 1; }
    kill "$pid"; wait "$pid" 2>/dev/null || true
    t_page+=("$(python3 -c "print($b - $a)")")
  done
fi

python3 - "$(median "${t_tar[@]}")" "$(median "${t_inst[@]}")" "$(median "${t_rm[@]}")" \
  "$(median "${t_uninst[@]}")" "${t_page[2]:-}" "$(du -sm "$work/same.tar.gz" | cut -f1)" <<'PY'
import sys
tar, inst, rm, uninst = map(float, sys.argv[1:5])
page = float(sys.argv[5]) if sys.argv[5] else None
print(f"same files: {sys.argv[6]} MB tar.gz")
ri, ru = inst / tar, uninst / max(rm, 1e-3)
print(f"install   {inst:7.3f} s   tar -xzf {tar:7.3f} s   ratio {ri:.2f} (goal <= 1.5)")
print(f"uninstall {uninst:7.3f} s   rm -rf   {rm:7.3f} s   ratio {ru:.2f} (goal <= 1.5)")
ok = ri <= 1.5 and ru <= 1.5
if page is not None:
    print(f"first wizard page {page * 1000:5.0f} ms (goal <= 300 ms)")
    ok = ok and page <= 0.3
else:
    print("first wizard page: not measured (no Xvfb or xdotool)")
sys.exit(0 if ok else 1)
PY
