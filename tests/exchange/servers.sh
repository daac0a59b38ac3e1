#!/usr/bin/env bash
# The reference servers the exchange tests talk to, on free loopback ports:
#   DIR/plain   HTTP
#   DIR/secure  HTTPS asking for a client certificate (DIR/client/openssl holds one)
#   DIR/expired HTTPS whose certificate ran out in 2001 and names another host
# Each root serves the demo supplier plus the test files below, for the users
# "demo"/"demo" and "a&b c"/"p&ss+w #%" (names that must travel encoded), and
# the session tests' own users s01..s40 (password "demo").
# Usage: servers.sh start|stop DIR
set -euo pipefail
action="$1"
dir="$2"
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/supplier-server"

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

prepare() {
  local root="$1"
  "$script" fixture "$root" >/dev/null
  root="$(cd "$root" && pwd)"
  local home="$root/users/demo"
  cat >"$root/exch-config.php" <<CONF
<?php
return [
    'log' => '$root/exch.log',
    'users' => [
        'demo' => ['password' => 'demo', 'root' => '$home'],
        'a&b c' => ['password' => 'p&ss+w #%', 'root' => '$home'],
$(for n in $(seq -w 1 40); do
    printf "        's%s' => ['password' => 'demo', 'root' => '%s'],\n" "$n" "$root/users/s$n"
  done)
    ],
];
CONF
  # Users s01..s40 (password demo): an empty root each, filled by the session
  # test that owns the user, so that tests running side by side never share one.
  local n
  for n in $(seq -w 1 40); do
    mkdir -p "$root/users/s$n"/{info,prices,images,in,orders,out}
  done
  head -c 5000 /dev/urandom >"$home/in/data5000.bin"
  : >"$home/in/empty.bin"
  printf 'blank and ampersand' >"$home/in/a b&c+d.txt"
  printf 'cyrillic' >"$home/in/$(printf 'прайс.txt' | iconv -f UTF-8 -t WINDOWS-1251)"
  printf 'secret' >"$root/secret.txt"
}

# A self-signed certificate for wrong.example valid only in the year 2000.
expired_certificate() {
  local ssl="$1/ssl" work
  mkdir -p "$ssl"
  work="$(mktemp -d)"
  printf '%s\n' '[ca]' 'default_ca = ca_default' '[ca_default]' 'database = index.txt' \
    'new_certs_dir = .' 'serial = serial' 'default_md = sha256' 'policy = policy_any' \
    '[policy_any]' 'commonName = supplied' '[v3]' 'basicConstraints = critical,CA:TRUE' >"$work/ca.cnf"
  : >"$work/index.txt"
  echo 01 >"$work/serial"
  (cd "$work" &&
    openssl req -new -newkey rsa:2048 -nodes -keyout "$ssl/server.key" -out server.csr \
      -subj /CN=wrong.example 2>/dev/null &&
    openssl ca -config ca.cnf -selfsign -keyfile "$ssl/server.key" -in server.csr -batch \
      -startdate 20000101000000Z -enddate 20010101000000Z -extensions v3 -out "$ssl/server.crt" 2>/dev/null)
  rm -rf "$work"
}

case "$action" in
  start)
    mkdir -p "$dir"
    "$script" stop "$dir/plain" >/dev/null 2>&1 || true
    "$script" stop "$dir/secure" >/dev/null 2>&1 || true
    "$script" stop "$dir/expired" >/dev/null 2>&1 || true
    prepare "$dir/plain"
    prepare "$dir/secure"
    prepare "$dir/expired"
    expired_certificate "$dir/expired"
    rm -rf "$dir/client"
    "$script" client-cert "$dir/secure" "$dir/client" >/dev/null
    "$script" start "$dir/plain" --port "$(free_port)"
    "$script" start "$dir/secure" --port "$(free_port)" --https
    "$script" start "$dir/expired" --port "$(free_port)" --https
    ;;
  stop)
    "$script" stop "$dir/plain" || true
    "$script" stop "$dir/secure" || true
    "$script" stop "$dir/expired" || true
    ;;
  *) echo "usage: servers.sh start|stop DIR" >&2; exit 2 ;;
esac
