#!/usr/bin/env bash
# Runs a command on a virtual screen with a window manager, as a desktop
# user would have one. Usage: on_screen.sh COMMAND [ARGUMENT...]
# Exit 77 (skip) when the virtual screen or the window manager is missing.
set -u
for tool in xvfb-run openbox; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found; install xvfb, openbox"; exit 77; }
done
if [ -z "${TAVLO_ON_SCREEN:-}" ]; then
  TAVLO_ON_SCREEN=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null' EXIT
"$@"
