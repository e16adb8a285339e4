#!/usr/bin/env bash
# Tavlo.exe in a real window under Wine, driven by keys and clicks as a user
# would: Process without names, the status label's menu, F1 and Help!, the
# system menu's About box, Escape.
# Usage: tavlo_window.sh TAVLO.exe WINDOW_TEXT.exe EMULATOR...
# Run on a screen (on_screen.sh). With TAVLO_SCREENSHOTS=DIR the steps are
# photographed into DIR as windows-*.png. Exit 77 (skip) without xdotool.
set -u
tavlo=$1 window_text=$2
shift 2
command -v xdotool >/dev/null || { echo "SKIP: xdotool not found; install xdotool"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The window whose title is exactly $1, waited for; empty after 60 s.
window_titled() {
  local id
  for _ in $(seq 120); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.5
  done
}

# Waits until no window has the title $1; false after 30 s.
window_gone() {
  for _ in $(seq 60); do
    [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0
    sleep 0.5
  done
  return 1
}

# The status label's text, read through Win32 from another program.
expect_status() {
  local out
  out=$(cd "$scratch" && "${emulator[@]}" "$window_text" Ormick 1003 "$1" 30) ||
    fail "status: expected \"$1\", $out"
}

# The window with its frame, and the menu open over it (imagemagick and
# x11-utils; only when photographs are asked for).
photograph() {
  [ -n "${TAVLO_SCREENSHOTS:-}" ] || return 0
  local id=$1 name=$2 left=0 right=0 top=0 bottom=0 extents x y w h
  read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF}
    END {print x, y, w, h}')
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] && IFS=, read -r left right top bottom <<<"$extents"
  import -window root -crop "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))" \
    +repage "$TAVLO_SCREENSHOTS/windows-$name.png"
}

# The help viewer titled $1 is open; it is closed again with Alt+F4.
close_help() {
  local help
  help=$(window_titled "$1")
  if [ -z "$help" ]; then
    fail "$2 did not open the help viewer at \"$1\""
    return
  fi
  xdotool windowactivate --sync "$help" key alt+F4
  window_gone "$1" || fail "the help viewer at \"$1\" stayed open"
}

emulator=("$@")
(cd "$scratch" && exec "${emulator[@]}" "$tavlo") &
pid=$!
id=$(window_titled Ormick)
if [ -z "$id" ]; then
  fail "no Tavlo window"
else
  xdotool windowactivate --sync "$id"
  photograph "$id" main-dialog

  missing="Error: in, out and p-distance file names not defined. Please press the corresponding buttons, enter file names and press 'Process' button again."
  # A key sent before the window manager has given the window the focus goes
  # nowhere, so Process is pressed again until the status says it was.
  for _ in 1 2 3 4; do
    xdotool windowactivate --sync "$id"
    xdotool key alt+p
    (cd "$scratch" && "${emulator[@]}" "$window_text" Ormick 1003 "$missing" 10) >/dev/null && break
  done
  expect_status "$missing"
  photograph "$id" missing-names

  # The status label's own menu copies the full message.
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove --window "$id" $((40 * WIDTH / 197)) $((105 * HEIGHT / 146)) click 3
  if (cd "$scratch" && "${emulator[@]}" "$window_text" --menu 30); then
    photograph "$id" status-menu
    xdotool key Up Return
    out=$(cd "$scratch" && "${emulator[@]}" "$window_text" --clipboard "$missing" 30) ||
      fail "Copy full message: $out"
  else
    fail "no menu on the status label"
  fi

  # F1 opens the viewer beside Tavlo.exe at the active dialog's topic;
  # Help! opens it on the file by the name the button gives.
  xdotool key F1
  close_help "Tavlo.HLP - The main dialog" "F1 on the main dialog"
  xdotool windowactivate --sync "$id" key alt+h
  close_help "Tavlo.hlp - Contents" "Help!"

  # The free area's menu is the system menu, with About at its end.
  xdotool windowactivate --sync "$id"
  xdotool mousemove --window "$id" 6 6 click 3
  if (cd "$scratch" && "${emulator[@]}" "$window_text" --menu 30); then
    photograph "$id" system-menu
    xdotool key Up Return
  else
    fail "no menu on the dialog's free area"
  fi
  about=$(window_titled "About Tavlo")
  if [ -z "$about" ]; then
    fail "the system menu did not open About"
  else
    photograph "$about" about
    xdotool key F1
    close_help "Tavlo.HLP - About Tavlo" "F1 on the About box"
    xdotool windowactivate --sync "$about" key Return
    window_gone "About Tavlo" || fail "Return did not close About"
  fi

  xdotool windowactivate --sync "$id" key Escape
fi
wait $pid || fail "Tavlo exited with $?"
[ $failures -eq 0 ] && echo "Tavlo window: all checks passed"
exit $((failures > 0))
