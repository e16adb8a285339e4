#!/usr/bin/env bash
# Starts the Win32 help viewer under Wine on a virtual screen and drives it
# as a user would. Usage: help_viewer.sh VIEWER.exe HELPFILE EMULATOR...
# Exit 77 (skip) when the virtual screen or xdotool is missing.
set -u
viewer=$1 helpfile=$2
shift 2
for tool in xvfb-run openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found; install xvfb, openbox, xdotool"; exit 77; }
done
if [ -z "${TAVLO_ON_SCREEN:-}" ]; then
  TAVLO_ON_SCREEN=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$viewer" "$helpfile" "$@"
fi

scratch=$(mktemp -d)
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; rm -rf "$scratch"' EXIT
# Windows can be activated only once the window manager runs, which on a busy
# machine can be after the viewer's window has appeared.
for _ in $(seq 120); do
  xdotool get_desktop >/dev/null 2>&1 && break
  sleep 0.5
done
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The window whose title is exactly $1, waited for; empty after 60 s (or
# $2 half-seconds).
window_titled() {
  local id
  for _ in $(seq "${2:-120}"); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.5
  done
}

# Presses key $1 in window $2 until its title is $3. On a busy machine the
# window manager may not have handed the window the keyboard yet, and the
# press is then lost; a lost press is made again, a few times.
press() {
  for _ in 1 2 3 4; do
    xdotool windowactivate --sync "$2"
    xdotool key "$1"
    [ -n "$(window_titled "$3" 20)" ] && return
  done
  return 1
}

# The viewer and its file in one folder, started from another one, with the
# file named in other letters: the viewer finds it beside itself, and its
# title names the file as the folder holds it.
mkdir "$scratch/app" "$scratch/elsewhere"
cp "$viewer" "$scratch/app/winhlp32.exe"
cp "$helpfile" "$scratch/app/Tavlo.hlp"
(cd "$scratch/elsewhere" && exec "$@" "$scratch/app/winhlp32.exe" -n 0x20066 TAVLO.HLP) &
pid=$!
id=$(window_titled "Tavlo.hlp - The main dialog")
if [ -z "$id" ]; then
  fail "no viewer window at topic 0x20066"
else
  press Down "$id" "Tavlo.hlp - The point form" || fail "Down did not show the next topic"
  press Home "$id" "Tavlo.hlp - Contents" || fail "Home did not show the first topic"
  xdotool key alt+F4
fi
wait $pid || fail "the viewer exited with $?"

# One viewer for each help file. Another file opens a window of its own;
# a second viewer of the first file, named in other letters and found beside
# the viewer, hands its topic to the running one and ends, and the running
# one comes back from the task bar to the front; without a topic it only
# comes to the front. (Wine 8 asks no window manager to raise a window over
# another program's, so the front is seen here on a minimized one.)
ended_well() {
  for _ in $(seq 120); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return; }
    sleep 0.5
  done
  kill "$1"
  return 1
}
in_front() {
  for _ in $(seq 20); do
    [ "$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null)" = "$1" ] &&
      [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return
    sleep 0.5
  done
  return 1
}
cp "$helpfile" "$scratch/elsewhere/Other.hlp"
(cd "$scratch/app" && exec "$@" "$scratch/app/winhlp32.exe" -n 0x20066 Tavlo.hlp) &
first=$!
(cd "$scratch/elsewhere" && exec "$@" "$scratch/app/winhlp32.exe" Other.hlp) &
other=$!
id=$(window_titled "Tavlo.hlp - The main dialog")
other_id=$(window_titled "Other.hlp - Contents")
if [ -z "$id" ] || [ -z "$other_id" ]; then
  fail "no viewer window for each of two help files"
else
  xdotool windowminimize --sync "$id"
  (cd "$scratch/elsewhere" && exec "$@" "$scratch/app/winhlp32.exe" -n 0x20064 TAVLO.HLP) &
  ended_well $! || fail "the second viewer of Tavlo.hlp did not end with success"
  in_front "$id" "Tavlo.hlp - About Tavlo" ||
    fail "the running viewer did not come to the front at the topic handed over"
  count=$(xdotool search --name '^Tavlo\.hlp - ' 2>/dev/null | wc -l)
  [ "$count" -eq 1 ] || fail "$count viewer windows of Tavlo.hlp"
  xdotool windowminimize --sync "$id"
  (cd "$scratch/app" && exec "$@" "$scratch/app/winhlp32.exe" Tavlo.hlp) &
  ended_well $! || fail "a second viewer without a topic did not end with success"
  in_front "$id" "Tavlo.hlp - About Tavlo" ||
    fail "a request without a topic did not bring the viewer to the front at its topic"
  for window in "$id" "$other_id"; do
    xdotool windowactivate --sync "$window"
    xdotool key alt+F4
  done
fi
wait $first || fail "the first viewer exited with $?"
wait $other || fail "the viewer of Other.hlp exited with $?"

# A file that is nowhere: the viewer says so and ends with a failure.
(cd "$scratch/elsewhere" && exec "$@" "$scratch/app/winhlp32.exe" missing.hlp) &
pid=$!
id=$(window_titled "Help")
if [ -z "$id" ]; then
  fail "no message for a missing help file"
else
  xdotool windowactivate --sync "$id"
  xdotool key Return
fi
wait $pid && fail "the viewer succeeded without a help file"

[ $failures -eq 0 ] && echo "help viewer: all checks passed"
exit $((failures > 0))
