#!/usr/bin/env bash
# scripts/supplier-server end to end: usage errors, status of a stopped
# server, a start without configuration, a start on a port already taken
# (nothing is left running), and start/status/stop of a demo supplier.
# Usage: script_test.sh WORK_DIR
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/supplier-server"
work="$1"
rm -rf "$work"
mkdir -p "$work"
failures=0

expect_exit() {
  local expected="$1"; shift
  "$@" >"$work/out" 2>&1
  local code=$?
  if [ "$code" != "$expected" ]; then
    echo "FAIL: $* exited $code, expected $expected"; cat "$work/out"
    failures=$((failures + 1))
  fi
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

expect_exit 2 "$script"
expect_exit 2 "$script" bogus "$work/root"
expect_exit 3 "$script" status "$work/root"
expect_exit 1 "$script" start "$work/root"
expect_exit 0 "$script" fixture "$work/root"
for f in exch-config.php users/demo/info/params.inf users/demo/info/clients.inf users/demo/info/1.inf \
         users/demo/prices/price.zip users/demo/prices/info.zip users/demo/images/images1.zip \
         users/demo/in/readme.txt; do
  [ -s "$work/root/$f" ] || { echo "FAIL: fixture lacks $f"; failures=$((failures + 1)); }
done
for d in orders out; do
  [ -d "$work/root/users/demo/$d" ] || { echo "FAIL: fixture lacks $d"; failures=$((failures + 1)); }
done

# A port already taken: the start fails and leaves no process behind.
port="$(free_port)"
python3 -c 'import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(1); time.sleep(30)' "$port" &
holder=$!
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done
expect_exit 1 "$script" start "$work/root" --port "$port"
expect_exit 3 "$script" status "$work/root"
[ ! -f "$work/root/run/php-fpm.pid" ] || { echo "FAIL: PHP-FPM left running"; failures=$((failures + 1)); }
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

port="$(free_port)"
expect_exit 0 "$script" start "$work/root" --port "$port"
expect_exit 1 "$script" start "$work/root" --port "$port"
expect_exit 0 "$script" status "$work/root"
grep -q "http://127.0.0.1:$port/" "$work/out" || { echo "FAIL: status names no URL"; failures=$((failures + 1)); }
reply="$(curl -s --noproxy '*' "http://127.0.0.1:$port/mirvak/exch.php?user=demo&pass=demo&sect=4&dir=images")"
[ "$reply" = "images1.zip:images2.zip:images3.zip" ] || { echo "FAIL: folder list '$reply'"; failures=$((failures + 1)); }
expect_exit 0 "$script" stop "$work/root"
expect_exit 3 "$script" status "$work/root"

if [ "$failures" -ne 0 ]; then echo "$failures failures"; exit 1; fi
echo "supplier-server script: all checks passed"
