#!/usr/bin/env bash
# mirvak-exchange end to end against a demo supplier of its own: usage
# errors, a missing folder, a receive that succeeds, a server name with a
# terminal escape printed escaped, a wrong password, a send
# with nothing to send, and the refusal while another program holds PARAMS.
# Usage: mirvak_exchange_test.sh MIRVAK_EXCHANGE MIRVAK_INIT WORK_DIR
set -uo pipefail
exchange="$1"
init="$2"
work="$3"
server="$(cd "$(dirname "$0")/../.." && pwd)/scripts/supplier-server"
rm -rf "$work"
mkdir -p "$work"
failures=0

expect_exit() {
  local expected="$1"; shift
  "$@" >"$work/out" 2>"$work/err"
  local code=$?
  if [ "$code" != "$expected" ]; then
    echo "FAIL: $* exited $code, expected $expected"; cat "$work/out" "$work/err"
    failures=$((failures + 1))
  fi
}

expect_text() {
  if ! grep -q -- "$2" "$work/$1"; then
    echo "FAIL: $1 lacks \"$2\""; cat "$work/$1"
    failures=$((failures + 1))
  fi
}

# Settings the program imports from a params.inf in the data folder at start.
settings() {
  printf '%s\r\n' "HTTP_NAME=demo" "HTTP_PASS=$1" "CONN_COUNT=1" "CONN_PAUSE=0" "AUTO_ORDER=False" "${@:2}" \
    | iconv -f UTF-8 -t WINDOWS-1251 >"$work/data/params.inf"
}

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$server" fixture "$work/server" >/dev/null
"$server" start "$work/server" --port "$port" >/dev/null || { echo "FAIL: no server"; exit 1; }
trap '"$server" stop "$work/server" >/dev/null 2>&1' EXIT

expect_exit 2 "$exchange"
expect_exit 2 "$exchange" --data-dir
expect_exit 2 "$exchange" --data-dir "$work/data" --bogus
expect_exit 1 "$exchange" --data-dir "$work/missing"

"$init" --demo --rows 50 --server "http://127.0.0.1:$port/mirvak" "$work/data" >/dev/null

settings demo
expect_exit 0 "$exchange" --data-dir "$work/data" --receive
expect_text out "Получен прайс-лист price"
expect_text err "Обмен данными (попытка 1)"
expect_text err "Распаковка прайс-листа"

# A picture whose server name holds a terminal escape: printed with the
# escape written out, never raw, and never a file in "in".
printf 'png' >"$work/server/users/demo/images/"$'evil\e[2Jname.png'
settings demo "GET_INFO=True" "DEF_INFO=True"
expect_exit 0 "$exchange" --data-dir "$work/data" --info
expect_text out 'evil\\x1B\[2Jname.png'
if grep -q $'\e' "$work/out" "$work/err"; then
  echo "FAIL: a raw escape reached the terminal"; failures=$((failures + 1))
fi
if ls "$work/data/in" | grep -q evil; then
  echo "FAIL: a name with an escape became a file"; failures=$((failures + 1))
fi
rm -f "$work/server/users/demo/images/"$'evil\e[2Jname.png'

settings wrong
expect_exit 1 "$exchange" --data-dir "$work/data" --receive
expect_text err "Неправильный логин или пароль"

settings demo
expect_exit 0 "$exchange" --data-dir "$work/data" --send
expect_text err "nothing to send"

# Another program with the data folder open: PARAMS is held shared.
python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "rb")
fcntl.flock(f, fcntl.LOCK_SH)
open(sys.argv[2], "w").close()
time.sleep(30)' "$work/data/PARAMS.DBF" "$work/held" >/dev/null 2>&1 &
holder=$!
for _ in $(seq 1 100); do [ -f "$work/held" ] && break; sleep 0.1; done
expect_exit 1 "$exchange" --data-dir "$work/data" --receive
expect_text err "Обмен информацией должен проводиться монопольно"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

# Ctrl-C during the wait between attempts is the Cancel button.
settings demo "HTTP_PORT=1" "CONN_COUNT=3" "CONN_PAUSE=30"
"$exchange" --data-dir "$work/data" --receive >"$work/out" 2>"$work/err" &
runner=$!
for _ in $(seq 1 100); do grep -q "Повторная попытка" "$work/err" && break; sleep 0.1; done
kill -INT "$runner"
wait "$runner"
code=$?
if [ "$code" != 1 ]; then echo "FAIL: interrupted exchange exited $code, expected 1"; failures=$((failures + 1)); fi
iconv -f WINDOWS-1251 -t UTF-8 "$work/data/Exchange.log" >"$work/log"
expect_text log "Пользователь отменил операцию"

# Ctrl-C and SIGTERM end a transfer within a second, on a line that is
# silent and on one that trickles 2 bytes a second (the fault server's users
# "stall" and "trickle"). The server lives as long as descriptor 8 is open.
exec 8> >(python3 "$(dirname "$0")/fault_server.py" "$work/fault.log" >"$work/fault.port")
for _ in $(seq 1 100); do [ -s "$work/fault.port" ] && break; sleep 0.1; done
fault_port="$(cat "$work/fault.port")"
for user in stall trickle; do
  for sig in INT TERM; do
    printf '%s\r\n' "HTTP_HOST=127.0.0.1" "HTTP_PORT=$fault_port" "HTTP_NAME=$user" "HTTP_PASS=x" \
      "HTTP_SSL=False" "CONN_COUNT=1" "CONN_PAUSE=0" "AUTO_ORDER=False" >"$work/data/params.inf"
    : >"$work/fault.log"
    "$exchange" --data-dir "$work/data" --receive >"$work/out" 2>"$work/err" &
    runner=$!
    # The transfer is under way once the server has the fetch (stall: any request).
    want='sect=1'
    [ "$user" = stall ] && want='sect='
    for _ in $(seq 1 100); do grep -q "$want" "$work/fault.log" && break; sleep 0.1; done
    sleep 0.5
    started=$(date +%s%N)
    kill -"$sig" "$runner"
    wait "$runner"
    code=$?
    ms=$(( ($(date +%s%N) - started) / 1000000 ))
    echo "mirvak-exchange: $user line, SIG$sig: ended ${ms} ms after the signal"
    if [ "$code" != 1 ] || [ "$ms" -ge 1000 ]; then
      echo "FAIL: $user line, SIG$sig: exit $code after $ms ms (expected 1 within 1000 ms)"
      cat "$work/err"
      failures=$((failures + 1))
    fi
  done
done
exec 8>&-

[ "$failures" -eq 0 ] && echo "mirvak-exchange: all checks passed"
exit "$failures"
