#!/usr/bin/env bash
# A 1 GiB HTTP download over loopback through the Download Assistant's dialog
# window (bar, status and animation updated for every packet; offscreen
# platform) against curl from the same nginx, in one run. The clients run in
# pairs in alternating order and the verdict is the median of the per-pair
# throughput ratios (see NetBench.sh for why). Goal: the dialog at least 0.9
# of curl. Files go to /dev/shm so that no disk takes part. The dialog's time
# includes the half second its window waits before it starts the transfer.
#   flock /tmp/qv-build.lock bench/DownloadDialogBench.sh [PAIRS]   (default 5)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
pairs="${1:-5}"
cmake --build "$build" -j2 --target download_dialog_run >/dev/null
run="$build/bench/download_dialog_run"
for p in curl nginx python3; do
  command -v "$p" >/dev/null || [ -x "/usr/sbin/$p" ] || { echo "$p is missing (scripts/bootstrap)" >&2; exit 2; }
done
work="$(mktemp -d /tmp/qvdlbench-XXXXXX)"
out_dir="$work"
[ -d /dev/shm ] && out_dir="$(mktemp -d /dev/shm/qvdlbench-XXXXXX)"
server=""
cleanup() {
  [ -n "$server" ] && kill -TERM -- "-$server" 2>/dev/null
  rm -rf "$work"
  [ "$out_dir" != "$work" ] && rm -rf "$out_dir"
}
trap cleanup EXIT

mkdir -p "$work/www"
head -c 1073741824 /dev/urandom > "$work/www/big.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$work/nginx.conf" <<NGINX
daemon off; master_process off; worker_processes 1;
pid $work/nginx.pid; error_log $work/nginx.err;
events { worker_connections 64; }
http { access_log off; sendfile on; tcp_nopush on;
  client_body_temp_path $work/cb; proxy_temp_path $work/pt; fastcgi_temp_path $work/ft;
  uwsgi_temp_path $work/ut; scgi_temp_path $work/st;
  server { listen 127.0.0.1:$port; root $work/www; } }
NGINX
PATH="$PATH:/usr/sbin" setsid taskset -c 0 nginx -p "$work" -c "$work/nginx.conf" \
  -e "$work/nginx.err" >/dev/null 2>&1 &
server=$!
for _ in $(seq 250); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.02; done
url="http://127.0.0.1:$port/big.bin"

seconds() { # wall seconds of a command
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
dialog() { QT_QPA_PLATFORM=offscreen taskset -c 1 "$run" "$url" "$out_dir/dialog.bin"; }
curl_get() { taskset -c 1 curl -s -o "$out_dir/curl.bin" "$url"; }
ratios=()
best_dialog="" best_curl=""
# Each file is checked and removed as soon as it is written, so that the
# second client of a pair meets the same free memory as the first.
dialog_run() {
  local t
  t=$(seconds dialog)
  cmp -s "$out_dir/dialog.bin" "$work/www/big.bin" || { echo "the dialog's file differs" >&2; exit 1; }
  rm -f "$out_dir/dialog.bin"
  echo "$t"
}
curl_run() {
  local t
  t=$(seconds curl_get)
  rm -f "$out_dir/curl.bin"
  echo "$t"
}
for i in $(seq "$pairs"); do
  if [ $((i % 2)) -eq 1 ]; then
    d=$(dialog_run); c=$(curl_run)
  else
    c=$(curl_run); d=$(dialog_run)
  fi
  ratios+=("$(awk -v d="$d" -v c="$c" 'BEGIN { printf "%.3f", c / d }')")
  best_dialog=$(awk -v a="$best_dialog" -v b="$d" 'BEGIN { print (a == "" || b < a) ? b : a }')
  best_curl=$(awk -v a="$best_curl" -v b="$c" 'BEGIN { print (a == "" || b < a) ? b : a }')
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
awk -v d="$best_dialog" -v c="$best_curl" -v m="$median" -v r="${ratios[*]}" 'BEGIN {
  printf "1 GiB over HTTP: dialog best %.2f s (%.0f MB/s), curl best %.2f s (%.0f MB/s)\n", d, 1073.741824 / d, c, 1073.741824 / c
  printf "throughput ratio dialog/curl per pair: %s; median %.2f (goal >= 0.90)\n", r, m
  exit (m >= 0.9 ? 0 : 1)
}'
