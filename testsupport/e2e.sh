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
#   e2e_start_x_client PID_VAR LOG CMD...  # a program on the display, started
#                           # once more if it could not connect (said so)
#   e2e_windows_of PID      # the process's shown windows, "id WxH" a line
#   e2e_window_count PID    # how many windows of the process show
#   e2e_message_of PID TITLE  # a message box of the process (prints its id)
#   e2e_ended PID           # the process has ended
#   e2e_free_port           # prints a free TCP port on 127.0.0.1
#   e2e_start_nginx PORT ROOT  # nginx serving ROOT on 127.0.0.1:PORT
#                              # (its requests in $work/access.log)
#   e2e_shot DIR NAME       # a picture of the screen as DIR/NAME.png (none when DIR is empty)
#   e2e_book_window PID     # the organizer's book (the window 480 high)
#   e2e_book_width_is PID W # the book is W wide (320 the cover, 640 open)
#   e2e_window_named PID NAME  # a shown window of the process by its title
#   e2e_close_welcome_note PID # closes the default skin's first-start note when it shows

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
  export PATH="$PATH:/usr/sbin:/sbin" # nginx, vsftpd
  work="$(mktemp -d "/tmp/$1-XXXXXX")"
  started=()
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  local pid mount
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null; done
  # Whatever a test mounted below its folder (a small disk) goes first.
  while read -r _ mount _; do
    case "$mount" in "$work"/*) umount "$mount" 2>/dev/null ;; esac
  done </proc/mounts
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
# never share one. -noreset: without it the server resets itself each time its
# last client leaves (here the readiness probe), and a program connecting in
# that moment is refused. xvfb_state says whether it still runs, for failures.
e2e_start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  started+=($xvfb_pid)
  wait_for 100 test -s "$work/display" || fail "Xvfb did not come up: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb
  wait_for 100 xdotool getdisplaygeometry || fail "Xvfb takes no clients: $(xvfb_state)"
  # What a Qt program needs besides the connection: the server's keyboard map,
  # which Xvfb compiles (xkbcomp) at its first client on a new machine.
  wait_for 100 xdpyinfo -queryExtensions || fail "Xvfb answers no queries: $(xvfb_state)"
  # Under AddressSanitizer: libxkbcommon hands strndup a buffer that is not
  # NUL-terminated, which is allowed, and only the strict string checks object.
  if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
}

# Starts CMD in the background with its output in LOG and its pid in the
# variable PID_VAR (added to $started). A program that ends within its first
# seconds saying it could not connect to the display (the first client of a
# new server can be refused) is started once more, said on the output; the
# second failure fails with both outputs and the server's state.
e2e_start_x_client() {
  local _var="$1" _log="$2" _pid _attempt _from
  shift 2
  for _attempt in 1 2; do
    _from=$(($(stat -c %s "$_log" 2>/dev/null || echo 0) + 1)) # this attempt's output
    "$@" >>"$_log" 2>&1 &
    _pid=$!
    started+=("$_pid")
    printf -v "$_var" '%s' "$_pid"
    # Connected, or ended: whichever comes first decides.
    wait_for 50 bash -c "! kill -0 $_pid 2>/dev/null || xdotool search --pid $_pid >/dev/null"
    if kill -0 "$_pid" 2>/dev/null || ! tail -c +"$_from" "$_log" | grep -q 'could not connect to display'; then
      return 0
    fi
    [ "$_attempt" = 2 ] && fail "$1 could not connect to $DISPLAY twice: $(cat "$_log"); $(xvfb_state)"
    echo "e2e: $1 could not connect to $DISPLAY at its first start; starting it once more:" \
      "$(cat "$_log")"
  done
}

xvfb_state() {
  if kill -0 "$xvfb_pid" 2>/dev/null; then echo "Xvfb runs"; else echo "Xvfb has ended"; fi
  cat "$work/xvfb.log" 2>/dev/null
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

e2e_windows_of() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    echo "$w $(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: //p')"
  done
}

e2e_window_count() {
  xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l
}

# A message box is named like the program (TITLE) and is neither the book
# (480 high) nor the clock window (268 x 66); the skin's notes have names of
# their own.
e2e_message_of() {
  local w size
  while read -r w size; do
    case "$size" in *x480 | 268x66) continue ;; esac
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$2" ] && echo "$w" && return 0
  done < <(e2e_windows_of "$1")
  return 1
}

e2e_shot() {
  [ -n "$1" ] || return 0
  mkdir -p "$1"
  import -window root "$1/$2.png" || echo "no screenshot $2" >&2
}

e2e_book_window() {
  e2e_windows_of "$1" | awk '$2 ~ /x480$/ {print $1; exit}' | grep .
}

e2e_book_width_is() {
  xdotool getwindowgeometry "$(e2e_book_window "$1")" | grep -q "Geometry: $2x480"
}

e2e_window_named() {
  xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -1 | grep .
}

# The note (240 x 100) closes by its "close" area, so that it covers nothing
# clicked below it.
e2e_welcome_note() {
  e2e_windows_of "$1" | awk '$2 == "240x100" {print $1; exit}' | grep .
}
e2e_no_welcome_note() { ! e2e_welcome_note "$1"; }
e2e_close_welcome_note() {
  wait_for 30 e2e_welcome_note "$1" || return 0
  xdotool mousemove --window "$(e2e_welcome_note "$1")" 220 20 click 1
  wait_for 50 e2e_no_welcome_note "$1" || fail "the welcome note did not close"
}

e2e_ended() {
  ! kill -0 "$1" 2>/dev/null
}

e2e_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

e2e_start_nginx() {
  local port="$1" root="$2"
  cat >"$work/nginx.conf" <<NGINX
daemon off; master_process off; worker_processes 1;
pid $work/nginx.pid; error_log $work/nginx.err;
events { worker_connections 16; }
http { access_log $work/access.log;
  client_body_temp_path $work/cb; proxy_temp_path $work/pt; fastcgi_temp_path $work/ft;
  uwsgi_temp_path $work/ut; scgi_temp_path $work/st;
  server { listen 127.0.0.1:$port; root $root; } }
NGINX
  PATH="$PATH:/usr/sbin:/sbin" nginx -p "$work" -c "$work/nginx.conf" -e "$work/nginx.err" \
    >/dev/null 2>&1 &
  started+=($!)
  wait_for 100 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" ||
    fail "nginx did not come up: $(cat "$work/nginx.err" 2>/dev/null)"
}
