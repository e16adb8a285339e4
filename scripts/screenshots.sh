#!/usr/bin/env bash
# Starts the real Tavlo program on a virtual X display with a window manager
# and saves screenshots under docs/screenshots/: the main dialog, the About
# box, a refused run whose message fits the status area, and a long run in
# progress.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default build/default)
# Needs the Debian packages xvfb, openbox, xdotool and imagemagick, and a
# build with the benchmarks (for tavlo-make-alignment).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
program=$build/app/Tavlo
maker=$build/bench/tavlo-make-alignment
out=docs/screenshots

for tool in xvfb-run openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb openbox xdotool imagemagick)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
[ -x "$maker" ] || { echo "no $maker: build with the benchmarks" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A folder name of the length real ones reach, without spaces.
data=$work/alignments_from_the_sequencing_centre_december_run
mkdir -p "$data"
printf '3 8\nAlpha     ACGTACGT\nBeta      ACGAACG\nGamma     TCGTAC--\n' >"$data/primates.phy"
"$maker" 10000 30000 "$data/large.phy"

export TAVLO_PROGRAM=$program TAVLO_SHOTS=$out TAVLO_DATA=$data
xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
  unset QT_QPA_PLATFORM
  openbox >/dev/null 2>&1 &
  wm=$!
  "$TAVLO_PROGRAM" &
  pid=$!
  trap "kill $pid $wm 2>/dev/null || true" EXIT
  main=$(xdotool search --sync --name "^Ormick$" | head -1)
  xdotool windowactivate --sync "$main"
  sleep 1
  import -window "$main" -frame "$TAVLO_SHOTS/main-dialog.png"

  # The window manager keeps Alt+Space; Shift+F10 opens the window menu.
  xdotool key shift+F10
  sleep 1
  xdotool key a
  about=$(xdotool search --sync --name "^About Tavlo$" | head -1)
  sleep 1
  import -window "$about" -frame "$TAVLO_SHOTS/about-box.png"
  xdotool key Return
  sleep 0.5

  choose() {  # mnemonic key, path
    xdotool windowactivate --sync "$main"
    xdotool key "alt+$1"
    sleep 1.5
    xdotool type --delay 5 "$2"
    xdotool key Return
    sleep 0.5
  }
  choose i "$TAVLO_DATA/primates.phy"
  choose o "$TAVLO_DATA/primates_point_form.phy"
  choose d "$TAVLO_DATA/primates_distances.txt"
  xdotool windowactivate --sync "$main"
  xdotool key alt+p
  sleep 1
  import -window "$main" -frame "$TAVLO_SHOTS/main-dialog-status.png"

  choose i "$TAVLO_DATA/large.phy"
  xdotool windowactivate --sync "$main"
  xdotool key alt+p
  sleep 1.8
  import -window "$main" -frame "$TAVLO_SHOTS/main-dialog-running.png"
  for _ in $(seq 60); do
    sleep 1
    [ -s "$TAVLO_DATA/primates_distances.txt_stat.txt" ] && break
  done
  sleep 1
  import -window "$main" -frame "$TAVLO_SHOTS/main-dialog-success.png"
  xdotool key Escape
  wait $pid
  trap - EXIT
  kill $wm 2>/dev/null || true
'
echo "saved $out/main-dialog.png $out/about-box.png $out/main-dialog-status.png" \
     "$out/main-dialog-running.png $out/main-dialog-success.png"
