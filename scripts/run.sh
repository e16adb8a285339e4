#!/usr/bin/env bash
# Builds Tavlo and runs its main job on the bundled example alignment.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake --preset default -DTAVLO_BUILD_TESTS=OFF -DTAVLO_BUILD_BENCH=OFF >/dev/null
cmake --build --preset default
bash scripts/run-example.sh build/default
