#!/usr/bin/env bash
# Downloads a 1 GiB file over loopback with qvfetch and with curl from the same
# nginx (HTTP, and HTTPS with a certificate of a throw-away authority that the
# script makes with openssl and both clients trust through --cacert) and
# vsftpd (FTP, passive) in one run and prints, per protocol,
# throughput and client CPU seconds per GiB of both and the goal line
# (qvfetch >= 0.9 of curl's throughput). Servers run on the first core, the
# clients on the second, writing to /dev/shm so that no disk takes part.
# On a shared machine single runs swing widely, so the clients run in pairs
# in alternating order (A B, B A, ...) and the verdict is the median of the
# per-pair ratios, which cancels the neighbours' load that both clients of
# a pair meet; the best run of each and the CPU seconds (user + system of the
# client process, steadier than wall time) are printed beside it.
# Run it under the shared build lock:
#   flock /tmp/qv-build.lock bench/NetBench.sh [PAIRS]   (default 7)
# QV_BUILD_DIR names the build folder (default: build); qvfetch must be built.
# Exit status 0 when every protocol meets the goal, 1 when one does not.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
pairs="${1:-7}"
qvfetch="$build/tools/qvfetch/qvfetch"
[ -x "$qvfetch" ] || { echo "NetBench: build qvfetch first" >&2; exit 2; }
for p in curl nginx vsftpd python3 openssl; do
  command -v "$p" >/dev/null || [ -x "/usr/sbin/$p" ] || { echo "NetBench: $p missing (scripts/bootstrap)" >&2; exit 2; }
done

work="$(mktemp -d /tmp/qvnetbench-XXXXXX)"
out_dir="$work"
[ -d /dev/shm ] && out_dir="$(mktemp -d /dev/shm/qvnetbench-XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM -- "-$p" 2>/dev/null || true; done
  sleep 0.3
  for p in "${pids[@]}"; do kill -KILL -- "-$p" 2>/dev/null || true; done
  rm -rf "$work"
  [ "$out_dir" != "$work" ] && rm -rf "$out_dir"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 1 250); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.02
  done
  echo "NetBench: server on port $1 did not start" >&2; exit 2
}

mkdir -p "$work/www" "$work/empty"
head -c 1073741824 /dev/urandom > "$work/www/big.bin"

# The HTTPS server's certificate (for 127.0.0.1) and its authority.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -keyout "$work/ca.key" -out "$work/ca.pem" -subj "/CN=NetBench CA" 2>/dev/null
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -keyout "$work/server.key" -out "$work/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
echo "subjectAltName=IP:127.0.0.1" > "$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -set_serial 1 \
  -days 2 -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null

http_port=$(free_port)
https_port=$(free_port)
cat > "$work/nginx.conf" <<NGINX
daemon off; master_process off; worker_processes 1;
pid $work/nginx.pid; error_log $work/nginx.err;
events { worker_connections 64; }
http { access_log off; sendfile on; tcp_nopush on;
  client_body_temp_path $work/cb; proxy_temp_path $work/pt; fastcgi_temp_path $work/ft;
  uwsgi_temp_path $work/ut; scgi_temp_path $work/st;
  server { listen 127.0.0.1:$http_port; root $work/www; }
  server { listen 127.0.0.1:$https_port ssl; root $work/www; ssl_protocols TLSv1.2 TLSv1.3;
    ssl_certificate $work/server.pem; ssl_certificate_key $work/server.key; } }
NGINX
setsid taskset -c 0 nginx -p "$work" -c "$work/nginx.conf" -e "$work/nginx.err" >/dev/null 2>&1 &
pids+=($!)

ftp_port=$(free_port); pasv_port=$(free_port)
cat > "$work/vsftpd.conf" <<VSFTPD
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$ftp_port
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=NO
anon_root=$work/www
run_as_launching_user=YES
no_anon_password=YES
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$pasv_port
pasv_max_port=$pasv_port
connect_from_port_20=NO
seccomp_sandbox=NO
xferlog_enable=NO
syslog_enable=NO
secure_chroot_dir=$work/empty
vsftpd_log_file=$work/vsftpd.log
VSFTPD
setsid taskset -c 0 "$(command -v vsftpd || echo /usr/sbin/vsftpd)" "$work/vsftpd.conf" >/dev/null 2>&1 &
pids+=($!)
wait_port "$http_port"
wait_port "$https_port"
wait_port "$ftp_port"

python3 - "$pairs" "$qvfetch" "$http_port" "$ftp_port" "$out_dir" "$work/www/big.bin" \
  "$https_port" "$work/ca.pem" <<'PY'
import os, resource, subprocess, sys, time, statistics
pairs, qvfetch, http_port, ftp_port, out_dir, source, https_port, ca = int(sys.argv[1]), *sys.argv[2:]
size = os.path.getsize(source)
gib = size / 2**30
mib = 2**20
http_url = f"http://127.0.0.1:{http_port}/big.bin"
ftp_url = f"ftp://127.0.0.1:{ftp_port}/big.bin"
https_url = f"https://127.0.0.1:{https_port}/big.bin"
out = os.path.join(out_dir, "out.bin")
clients = {
    ("http", "curl"): ["curl", "-s", "-f", "-o", out, http_url],
    ("http", "qvfetch"): [qvfetch, http_url, "-o", out, "--quiet"],
    ("https", "curl"): ["curl", "-s", "-f", "--cacert", ca, "-o", out, https_url],
    ("https", "qvfetch"): [qvfetch, https_url, "-o", out, "--cacert", ca, "--quiet"],
    ("ftp", "curl"): ["curl", "-s", "-f", "-o", out, ftp_url],
    ("ftp", "qvfetch"): [qvfetch, ftp_url, "-o", out, "--passive", "--quiet"],
}
pin = ["taskset", "-c", "1"] if os.cpu_count() and os.cpu_count() > 1 else []

def run(proto, name):
    """One download: (wall seconds, CPU seconds of the client); checks the size."""
    cmd = pin + clients[(proto, name)]
    if os.path.exists(out): os.unlink(out)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(cmd, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    got = os.path.getsize(out)
    if got != size: sys.exit(f"NetBench: {name} {proto} wrote {got} of {size} bytes")
    return wall, cpu

# Warm the page cache and both clients; check qvfetch's bytes once per protocol.
protocols = ("http", "https", "ftp")
for proto in protocols:
    run(proto, "curl")
    run(proto, "qvfetch")
    if subprocess.run(["cmp", "-s", out, source]).returncode != 0:
        sys.exit(f"NetBench: qvfetch {proto} download differs from the source")

ok = True
print(f"NetBench: 1 GiB over loopback, {pairs} pairs per protocol, order alternating")
for proto in protocols:
    runs = {"qvfetch": [], "curl": []}
    ratios, cpu_ratios = [], []
    for i in range(pairs):
        order = ("qvfetch", "curl") if i % 2 == 0 else ("curl", "qvfetch")
        pair = {name: run(proto, name) for name in order}
        for name in order: runs[name].append(pair[name])
        ratios.append(pair["curl"][0] / pair["qvfetch"][0])  # throughput ratio
        cpu_ratios.append(pair["qvfetch"][1] / pair["curl"][1])
    print(f"{proto.upper()}:")
    for name in ("qvfetch", "curl"):
        walls = [w for w, _ in runs[name]]
        cpus = [c / gib for _, c in runs[name]]
        print(f"  {name:8} throughput MiB/s: median {size / statistics.median(walls) / mib:5.0f}, "
              f"best {size / min(walls) / mib:5.0f}; CPU s/GiB: median {statistics.median(cpus):.2f}, "
              f"best {min(cpus):.2f}, range {min(cpus):.2f}-{max(cpus):.2f}")
    ratio = statistics.median(ratios)
    best_ratio = min(w for w, _ in runs["curl"]) / min(w for w, _ in runs["qvfetch"])
    print(f"  per-pair throughput ratio qvfetch/curl: median {ratio:.2f} "
          f"(range {min(ratios):.2f}-{max(ratios):.2f}); best-of-each ratio {best_ratio:.2f}; "
          f"CPU per GiB qvfetch/curl: median {statistics.median(cpu_ratios):.2f}")
    met = ratio >= 0.9
    ok = ok and met
    print(f"  GOAL {proto.upper()}: qvfetch >= 0.90 x curl throughput (median of pairs): "
          f"{ratio:.2f} -> {'MET' if met else 'NOT MET'}")
sys.exit(0 if ok else 1)
PY
