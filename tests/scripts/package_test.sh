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
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || { echo "no Qt dependency"; exit 1; }
dpkg-deb --field "$deb" Depends | grep -q 'libcurl' || { echo "no libcurl dependency"; exit 1; }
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
"$bin/dbftool" check "$work/data/PARAMS.DBF" >/dev/null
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
echo "package installs and runs"
