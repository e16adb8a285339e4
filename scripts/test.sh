#!/usr/bin/env bash
# Builds Tavlo and runs every test: the extra stages in scripts/test.d
# (sanitizers, fuzzing) first, then the main suite, whose ctest summary ends
# the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
# Every stage's ctest runs one test per core this machine gives us.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
for stage in scripts/test.d/*.sh; do
  [ -f "$stage" ] || continue
  echo "== ${stage##*/} =="
  bash "$stage"
done
cmake --workflow --preset default
