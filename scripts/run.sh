#!/usr/bin/env bash
# Builds Tavlo and runs its main job: the dialog where there is a display,
# otherwise the bundled example through tavlo-process.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake --preset run >/dev/null
cmake --build --preset run
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/run/app/Tavlo ]; then
  exec build/run/app/Tavlo
fi
echo "No display: processing the bundled example with tavlo-process instead."
bash scripts/run-example.sh build/run
