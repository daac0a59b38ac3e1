#!/bin/sh
# Stands in for the network manager's command-line client in the dial-up tests.
#
# Appends every run to $FAKE_NMCLI_DIR/log as one line: the arguments separated
# by \037, then \036, LC_ALL, \036, the passwd-file's content (line breaks
# written as "\n"), \036 and the file's mode in octal.
#
# Plays back answers kept as files in $FAKE_NMCLI_DIR: KEY.count holds how many
# answers there are, KEY.N.out, .err, .code and .sleep make answer N (from 0;
# the last one repeats). KEY is made of the command words joined by "_":
# connection_show, connection_show_--active, connection_show_id, connection_up,
# connection_down, connection_add, connection_modify, connection_delete,
# device_status.
set -f
dir=$FAKE_NMCLI_DIR

pf=
prev=
first=1
{
    for a in "$@"; do
        if [ $first = 1 ]; then first=0; else printf '\037'; fi
        printf '%s' "$a"
        [ "$prev" = passwd-file ] && pf=$a
        prev=$a
    done
    printf '\036%s\036' "${LC_ALL-}"
    if [ -n "$pf" ]; then
        awk 'BEGIN { ORS = "\\n" } { print }' "$pf"
        printf '\036%s' "$(stat -c %a "$pf")"
    else
        printf '\036'
    fi
    printf '\n'
} >>"$dir/log"

words=
skip=0
active=0
for a in "$@"; do
    if [ $skip = 1 ]; then skip=0; continue; fi
    case $a in
        -t|-s) continue ;;
        -f|--wait) skip=1; continue ;;
        --active) active=1 ;;
    esac
    words="$words$a
"
done
IFS='
'
set -- $words
key="${1-}_${2-}"
if [ $active = 1 ]; then key="${key}_--active"
elif [ "${3-}" = id ] && [ "$2" = show ]; then key="${key}_id"; fi

[ -f "$dir/$key.count" ] || exit 0
count=$(cat "$dir/$key.count")
n=$(cat "$dir/$key.used" 2>/dev/null || echo 0)
echo $((n + 1)) >"$dir/$key.used"
[ "$n" -lt "$count" ] || n=$((count - 1))
answer="$dir/$key.$n"
[ -f "$answer.sleep" ] && sleep "$(cat "$answer.sleep")"
[ -f "$answer.out" ] && cat "$answer.out"
[ -f "$answer.err" ] && cat "$answer.err" >&2
exit "$(cat "$answer.code" 2>/dev/null || echo 0)"
