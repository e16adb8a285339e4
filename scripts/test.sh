#!/usr/bin/env bash
# Builds Tavlo and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake --workflow --preset default
