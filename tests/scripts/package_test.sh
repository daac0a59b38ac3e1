#!/usr/bin/env bash
# Builds the Debian package of the build folder BUILD, unpacks it into WORK/root
# and runs the installed programs from there, with a home of their own.
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work/out" "$work/home"

if ! (cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  exit 1
fi
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends Recommends

root=$work/root
dpkg -x "$deb" "$root"
app=ru.mirvak.Mirvak
for f in usr/bin/mirvak usr/bin/mirvak-exchange usr/bin/mirvak-init usr/bin/dbftool \
         usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$app.svg \
         usr/share/icons/hicolor/16x16/apps/$app.png usr/share/icons/hicolor/256x256/apps/$app.png; do
  if [ ! -e "$root/$f" ]; then
    echo "missing from the package: $f"
    exit 1
  fi
done
# The package must name the libraries its programs link.
dpkg-deb --field "$deb" Depends | grep 'libqt6widgets6' >/dev/null || { echo "no Qt dependency"; exit 1; }
dpkg-deb --field "$deb" Depends | grep 'libcurl' >/dev/null || { echo "no libcurl dependency"; exit 1; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/$app.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >/dev/null
fi

export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share
unset MIRVAK_DATA_DIR
bin=$root/usr/bin

"$bin/mirvak-init" --demo --rows 50 "$work/data" >/dev/null
"$bin/dbftool" check "$work/data/TYPES.DBF" >/dev/null
"$bin/mirvak-exchange" --help >/dev/null

# Installed system-wide the program keeps its tables in the user's data
# folder, made with a fresh installation on the first start. Offscreen it
# waits at its first question; after two seconds it is still running.
status=0
QT_QPA_PLATFORM=offscreen timeout 2 "$bin/mirvak" >"$work/mirvak.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
  echo "mirvak ended with $status before two seconds:"
  cat "$work/mirvak.log"
  exit 1
fi
if [ ! -f "$XDG_DATA_HOME/mirvak/PARAMS.DBF" ]; then
  echo "no data folder made in $XDG_DATA_HOME/mirvak"
  ls -la "$XDG_DATA_HOME" || true
  exit 1
fi

# A program update installed over an older version's data folder: the tables of
# this version in place, the customer's tables of the older layout in "old" (an
# archive without PRICE_COMM, POSITIONS and TYPE and with a shorter NUMBER, one
# sent order in it, and a client of the customer's own), "update.ini" asking
# for them to be carried over, and an unsent order in "orders". The first
# start carries the records into the new layout and loses nothing.
export XDG_DATA_HOME=$work/home-upgrade/.local/share
data=$XDG_DATA_HOME/mirvak
old=$data/old
key='pXrqbnwvsMZYQCRQ&!@#&WKJEHTXRE.,mnbvcxz@!38215'
today=$(date +%Y%m%d)
"$bin/mirvak-init" --demo --rows 50 "$data" >/dev/null
rm -f "$old"/ARCHIV*
"$bin/dbftool" create "$old/ARCHIV_H.DBF" db3 "CLIENTS_ID;N;8;0" "ARCHIV_ID;N;8;0" "DATE;D;8;0" \
  "NUMBER;C;12;0" "PRICE_NAME;C;50;0" "SUM;N;15;2" "FORCOUNT;N;4;0" "CLOSED;L;1;0" >/dev/null
"$bin/dbftool" append "$old/ARCHIV_H.DBF" CLIENTS_ID=1 ARCHIV_ID=7 "DATE=$today" NUMBER=0001-0007 \
  PRICE_NAME=price SUM=75.50 FORCOUNT=0 CLOSED=T >/dev/null
"$bin/dbftool" create "$old/ARCHIV.DBF" db3 "ARCHIV_ID;N;8;0" "ID;C;11;0" "POSITION;N;8;0" \
  "ORDER;N;6;0" "NAME;C;100;0" "COUNTRY;C;50;0" "PRICE;N;15;2" >/dev/null
"$bin/dbftool" append "$old/ARCHIV.DBF" ARCHIV_ID=7 ID=00000000003 POSITION=3 ORDER=3 \
  "NAME=Чай чёрный «Утро»" COUNTRY=Индия PRICE=12.50 >/dev/null
"$bin/dbftool" append "$old/ARCHIV.DBF" ARCHIV_ID=7 ID=00000000005 POSITION=5 ORDER=2 \
  "NAME=Сахар 1 кг" COUNTRY=Россия PRICE=19.00 >/dev/null
"$bin/dbftool" append "$old/CLIENTS.DBF" --key "$key" ID=77 "NAME=Магазин №77" PRICE_NAME=price >/dev/null
order=$data/orders/0001-0009
cp "$data/price.dbf" "$order.dbf"
"$bin/dbftool" append "$order.dbf" ID=00000000051 "NAME=Мёд липовый 500 г" ORDER=4 PRICE=310.00 >/dev/null
"$bin/dbftool" index "$order.dbf" "0001-0009.cdx;ORDER;ORDER;ORDER>0;;" \
  "0001-0009.cdx;NAME;UPPER(NAME);;;" "0001-0009.cdx;COUNTRY;UPPER(COUNTRY);;;" >/dev/null
printf '[Options]\r\nClientId=1\r\nPriceName=price\r\n' >"$order.ini"
printf '[Options]\r\nData=1\r\n' >"$data/update.ini"

status=0
QT_QPA_PLATFORM=offscreen timeout 2 "$bin/mirvak" >"$work/mirvak-upgrade.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
  echo "mirvak ended with $status before two seconds on the older data folder:"
  cat "$work/mirvak-upgrade.log"
  exit 1
fi
fail() {
  echo "after the upgrade: $*"
  exit 1
}
[ ! -e "$data/update.ini" ] || fail "update.ini is still there"
"$bin/dbftool" info "$data/ARCHIV_H.DBF" | grep '^[0-9]* PRICE_COMM C 50' >/dev/null ||
  fail "ARCHIV_H is not of the new layout"
for table in ARCHIV_H.DBF ARCHIV.DBF; do
  "$bin/dbftool" check "$data/$table" >/dev/null || fail "$table does not check out"
done
"$bin/dbftool" check "$data/CLIENTS.DBF" --key "$key" >/dev/null || fail "CLIENTS does not check out"
expect() {
  local what=$1 want=$2 got
  shift 2
  got=$("$bin/dbftool" "$@") || fail "$what: dbftool $*"
  [ "$got" = "$want" ] || fail "$what: $(printf 'want\n%s\ngot\n%s' "$want" "$got")"
}
expect "the sent order's header" "$(printf 'ARCHIV_ID,NUMBER,SUM,CLOSED,DATE\n7,0001-0007,75.50,T,%s' "$today")" \
  dump "$data/ARCHIV_H.DBF" --csv --fields "ARCHIV_ID;NUMBER;SUM;CLOSED;DATE"
expect "the sent order's lines" "$(printf 'ARCHIV_ID,NAME,ORDER,PRICE\n7,Чай чёрный «Утро»,3,12.50\n7,Сахар 1 кг,2,19.00')" \
  dump "$data/ARCHIV.DBF" --csv --fields "ARCHIV_ID;NAME;ORDER;PRICE" --index "$data/ARCHIV.CDX" --tag ARCHIV_ID
expect "the customer's client" "$(printf 'ID,NAME\n77,Магазин №77')" \
  dump "$data/CLIENTS.DBF" --key "$key" --csv --fields "ID;NAME" --filter "ID=77"
for part in dbf cdx ini; do
  [ -f "$order.$part" ] || fail "the unsent order lost its .$part"
done
"$bin/dbftool" check "$order.dbf" >/dev/null || fail "the unsent order does not check out"
expect "the unsent order" "$(printf 'NAME,ORDER\nМёд липовый 500 г,4')" \
  dump "$order.dbf" --csv --fields "NAME;ORDER" --index "$order.cdx" --tag ORDER
echo "package installs and runs, also over an older data folder"
