# What the end-to-end scripts share, to be sourced by them (bash): a work
# folder removed at the end with every process the script started, a private
# home and registry so that nothing touches the real ones, the user's
# program-files folder, and a virtual display.
#
#   source "$source_dir/testsupport/e2e.sh"
#   e2e_begin NAME          # $work, $started, the clean-up on exit
#   need TOOL...            # skip (77), or fail under CI, when a tool is missing
#   e2e_private_home        # HOME, XDG_*, TMPDIR and both registry stores in $work
#   e2e_user_program_files  # <pf> not writable, so installations go to ~/.local/opt/
#   e2e_start_xvfb          # a display of its own; DISPLAY and QT_QPA_PLATFORM set
#   wait_for TENTHS CMD...  # CMD's success within TENTHS tenths of a second

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] && continue
    case "${CI:-}" in
      "" | 0 | false)
        echo "SKIP: $tool is missing (scripts/bootstrap installs it)"
        exit 77
        ;;
    esac
    fail "$tool is missing and CI=$CI"
  done
}

e2e_begin() {
  work="$(mktemp -d "/tmp/$1-XXXXXX")"
  started=()
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}

e2e_private_home() {
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
  export QUORVANE_USER_REGISTRY="$work/user.db" QUORVANE_MACHINE_REGISTRY="$work/machine.db"
  unset WAYLAND_DISPLAY SESSION_MANAGER DISPLAY
  mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# The machine's program-files folder made unwritable (it lies below a plain
# file), as for any user who is not root: <pf> moves to ~/.local/opt/. Needs
# $source_dir.
e2e_user_program_files() {
  : >"$work/not-a-folder"
  "$source_dir/setup/app/tests/program_files_dir.py" "$QUORVANE_MACHINE_REGISTRY" \
    "$work/not-a-folder/opt/"
}

# Xvfb picks a free display itself and writes its number, so two runs at once
# never share one.
e2e_start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  started+=($!)
  wait_for 100 test -s "$work/display" || fail "Xvfb did not come up: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb
  wait_for 100 xdotool getdisplaygeometry || fail "Xvfb takes no clients: $(cat "$work/xvfb.log")"
  # Under AddressSanitizer: libxkbcommon hands strndup a buffer that is not
  # NUL-terminated, which is allowed, and only the strict string checks object.
  if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
}

wait_for() {
  local tenths="$1" _
  shift
  for _ in $(seq "$tenths"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
