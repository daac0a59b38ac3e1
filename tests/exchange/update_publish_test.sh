#!/usr/bin/env bash
# A program update from the supplier's side to the customer's installer: the
# signing key made and its public key put into a customer's data folder,
# a package published with its signature for the demo user, then
# mirvak-exchange fetches it, checks it and hands it to the package installer
# (a fake "pkexec" first in PATH). A signature made by another key is refused
# and the rest of the exchange runs; a version that breaks the version-text
# rule is refused by the publishing step.
# Usage: update_publish_test.sh MIRVAK_EXCHANGE MIRVAK_INIT WORK_DIR
set -uo pipefail
exchange="$1"
init="$2"
work="$3"
scripts="$(cd "$(dirname "$0")/../.." && pwd)/scripts"
rm -rf "$work"
mkdir -p "$work/bin"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect_text() {
  grep -q -- "$2" "$work/$1" || { fail "$1 lacks \"$2\""; cat "$work/$1"; }
}

# A Debian package of the given version, as small as dpkg-deb makes one.
make_package() {
  local version="$1" dir="$work/pkg-$1"
  mkdir -p "$dir/DEBIAN" "$dir/usr/share/doc/mirvak-update-test"
  printf 'Package: mirvak-update-test\nVersion: %s\nArchitecture: all\nMaintainer: test <test@localhost>\nDescription: test package\n' \
    "$version" >"$dir/DEBIAN/control"
  echo "$version" >"$dir/usr/share/doc/mirvak-update-test/version"
  dpkg-deb --root-owner-group --build "$dir" "$work/mirvak_$version.deb" >/dev/null
}

cat >"$work/bin/pkexec" <<EOS
#!/bin/sh
printf '%s\n' "\$@" >"$work/installer.part"
mv "$work/installer.part" "$work/installer"
EOS
chmod +x "$work/bin/pkexec"
export PATH="$work/bin:$PATH"

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$scripts/supplier-server" demo "$work/server" >/dev/null
"$scripts/supplier-server" start "$work/server" --port "$port" >/dev/null || { echo "FAIL: no server"; exit 1; }
trap '"$scripts/supplier-server" stop "$work/server" >/dev/null 2>&1' EXIT
"$init" --demo --rows 50 --server "http://127.0.0.1:$port/mirvak" "$work/data" >/dev/null
printf '%s\r\n' "HTTP_NAME=demo" "HTTP_PASS=demo" "CONN_COUNT=1" "CONN_PAUSE=0" "AUTO_ORDER=False" \
  >"$work/data/params.inf"

"$scripts/supplier-update" key "$work/server" "$work/data" >/dev/null || fail "key"
[ -f "$work/data/openssl/update-key.pem" ] || fail "no key in the data folder"
# The installer's way: mirvak-init takes the public key, never the secret one.
"$init" --update-key "$work/server/ssl/update-sign.key" "$work/refused" >"$work/out" 2>&1 \
  && fail "mirvak-init took the signing key"
expect_text out "holds no Ed25519 public key"
[ -e "$work/refused" ] && fail "mirvak-init made a folder for a wrong key"
"$init" --update-key "$work/server/ssl/update-key.pem" "$work/fresh" >/dev/null || fail "mirvak-init --update-key"
cmp -s "$work/fresh/openssl/update-key.pem" "$work/server/ssl/update-key.pem" || fail "mirvak-init did not keep the key"
[ "$(stat -c %a "$work/server/ssl/update-sign.key")" = 600 ] || fail "the signing key is readable by others"

# A version text with two digits in one number would sort wrongly: refused.
make_package 4.10.0
"$scripts/supplier-update" publish "$work/server" "$work/mirvak_4.10.0.deb" >"$work/out" 2>&1 \
  && fail "4.10.0 published"
expect_text out "one digit each"

make_package 9.0.1
"$scripts/supplier-update" publish "$work/server" "$work/mirvak_9.0.1.deb" >/dev/null || fail "publish"
home="$work/server/users/demo"
cmp -s "$home/in/update.deb" "$work/mirvak_9.0.1.deb" || fail "package not published"
openssl pkeyutl -verify -rawin -pubin -inkey "$work/data/openssl/update-key.pem" -in "$home/in/update.deb" \
  -sigfile "$home/in/update.deb.sig" >/dev/null || fail "published signature does not check"
iconv -f WINDOWS-1251 -t UTF-8 "$home/info/params.inf" >"$work/params"
expect_text params $'^VERSION=901\r$'
expect_text params $'^OLD_PERIOD=30\r$'
[ "$(grep -c '^VERSION=' "$work/params")" = 1 ] || fail "VERSION twice"

# Signed by another key: refused, named, the price list still comes.
openssl genpkey -algorithm ed25519 -out "$work/other.key" 2>/dev/null
openssl pkeyutl -sign -rawin -inkey "$work/other.key" -in "$home/in/update.deb" -out "$home/in/update.deb.sig"
"$exchange" --data-dir "$work/data" --receive >"$work/out" 2>"$work/err" || fail "exchange with a bad update"
expect_text out "Обновление программы update.deb не установлено: подпись неверна"
expect_text out "Получен прайс-лист price"
[ -e "$work/installer" ] && fail "a badly signed update was handed on"
[ -e "$work/data/update.deb" ] && fail "a badly signed update was kept"

# Published right: handed to the installer.
"$scripts/supplier-update" publish "$work/server" "$work/mirvak_9.0.1.deb" >/dev/null || fail "publish again"
"$exchange" --data-dir "$work/data" --receive >"$work/out" 2>"$work/err" || fail "exchange with an update"
expect_text err "handed to the package installer"
for _ in $(seq 1 100); do [ -f "$work/installer" ] && break; sleep 0.05; done
printf '%s\n' apt-get install --yes "$work/data/update.deb" >"$work/expected"
cmp -s "$work/installer" "$work/expected" || { fail "installer called otherwise"; cat "$work/installer"; }
cmp -s "$work/data/update.deb" "$work/mirvak_9.0.1.deb" || fail "the package handed on is not the published one"

[ "$failures" -eq 0 ] && echo "update publishing: all checks passed"
exit "$failures"
