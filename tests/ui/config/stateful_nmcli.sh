#!/bin/sh
# Stands in for the network manager's command-line client in the windows'
# tests: it keeps the connection profiles in $FAKE_NMCLI_DIR/profiles (lines
# "name:uuid:type"), lists, adds, renames and deletes them, reports one modem
# device, and appends every run's arguments to $FAKE_NMCLI_DIR/log.
set -f
dir=$FAKE_NMCLI_DIR
profiles=$dir/profiles
touch "$profiles"
printf '%s\n' "$*" >>"$dir/log"

# The arguments without the output options.
words=
skip=0
for a in "$@"; do
    if [ $skip = 1 ]; then skip=0; continue; fi
    case $a in
        -t|-s) continue ;;
        -f|--wait) skip=1; continue ;;
    esac
    words="$words$a
"
done
IFS='
'
set -- $words
case "$1 $2" in
"connection show")
    if [ "${3-}" = --active ]; then exit 0; fi
    cat "$profiles"
    ;;
"device status")
    printf 'ttyUSB0:gsm\neth0:ethernet\n'
    ;;
"connection add")
    name=
    prev=
    for a in "$@"; do
        [ "$prev" = con-name ] && name=$a
        prev=$a
    done
    printf '%s:%s:gsm\n' "$name" "uuid-$(wc -l <"$profiles")" >>"$profiles"
    ;;
"connection delete")
    grep -v "^$4:" "$profiles" >"$profiles.new"
    mv "$profiles.new" "$profiles"
    ;;
"connection modify")
    awk -F: -v old="$4" -v new="$6" 'BEGIN { OFS = ":" } $1 == old { $1 = new } { print }' \
        "$profiles" >"$profiles.new"
    mv "$profiles.new" "$profiles"
    ;;
*)
    echo "Error: unknown command" >&2
    exit 2
    ;;
esac
exit 0
