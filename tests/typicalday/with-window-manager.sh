#!/usr/bin/env bash
# Runs a command on the virtual display with a window manager, as a desktop
# has one: it gives new windows the focus and puts modal ones in front.
# Without openbox the command runs alone.
set -u
wm=""
if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  sleep 1
fi
"$@"
code=$?
if [ -n "$wm" ]; then
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
fi
exit $code
