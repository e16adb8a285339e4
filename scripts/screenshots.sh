#!/usr/bin/env bash
# Starts the real Tavlo program on a virtual X display and saves screenshots
# of the main dialog and the About box under docs/screenshots/.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default build/default)
# Needs the Debian packages xvfb, xdotool and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
program=$build/app/Tavlo
out=docs/screenshots

for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb xdotool imagemagick)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
mkdir -p "$out"

export TAVLO_PROGRAM=$program TAVLO_SHOTS=$out
xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
  unset QT_QPA_PLATFORM
  "$TAVLO_PROGRAM" &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  main=$(xdotool search --sync --name "^Ormick$" | head -1)
  xdotool windowfocus --sync "$main"
  sleep 1
  import -window "$main" "$TAVLO_SHOTS/main-dialog.png"

  xdotool key --clearmodifiers alt+space
  sleep 1
  xdotool key a
  about=$(xdotool search --sync --name "^About Tavlo$" | head -1)
  sleep 1
  import -window "$about" "$TAVLO_SHOTS/about-box.png"
  xdotool key Return
  sleep 0.5
  xdotool windowfocus --sync "$main"
  xdotool key alt+p
  sleep 1
  import -window "$main" "$TAVLO_SHOTS/main-dialog-status.png"
  xdotool key Escape
  wait $pid
  trap - EXIT
'
echo "saved $out/main-dialog.png $out/main-dialog-status.png $out/about-box.png"
