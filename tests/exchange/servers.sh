#!/usr/bin/env bash
# The reference servers the exchange tests talk to, on free loopback ports:
#   DIR/plain   HTTP
#   DIR/secure  HTTPS asking for a client certificate (DIR/client/openssl holds one)
# Each root serves the demo supplier plus the test files below, for the users
# "demo"/"demo" and "a&b c"/"p&ss+w #%" (names that must travel encoded).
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
  "$script" demo "$root" >/dev/null
  root="$(cd "$root" && pwd)"
  local home="$root/users/demo"
  cat >"$root/exch-config.php" <<CONF
<?php
return [
    'log' => '$root/exch.log',
    'users' => [
        'demo' => ['password' => 'demo', 'root' => '$home'],
        'a&b c' => ['password' => 'p&ss+w #%', 'root' => '$home'],
    ],
];
CONF
  head -c 5000 /dev/urandom >"$home/in/data5000.bin"
  : >"$home/in/empty.bin"
  printf 'blank and ampersand' >"$home/in/a b&c+d.txt"
  printf 'cyrillic' >"$home/in/$(printf 'прайс.txt' | iconv -f UTF-8 -t WINDOWS-1251)"
  printf 'secret' >"$root/secret.txt"
}

case "$action" in
  start)
    mkdir -p "$dir"
    "$script" stop "$dir/plain" >/dev/null 2>&1 || true
    "$script" stop "$dir/secure" >/dev/null 2>&1 || true
    prepare "$dir/plain"
    prepare "$dir/secure"
    rm -rf "$dir/client"
    "$script" client-cert "$dir/secure" "$dir/client" >/dev/null
    "$script" start "$dir/plain" --port "$(free_port)"
    "$script" start "$dir/secure" --port "$(free_port)" --https
    ;;
  stop)
    "$script" stop "$dir/plain" || true
    "$script" stop "$dir/secure" || true
    ;;
  *) echo "usage: servers.sh start|stop DIR" >&2; exit 2 ;;
esac
