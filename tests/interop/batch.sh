#!/usr/bin/env bash
# tavlo-process over many files at once with xargs -P, one run per call, as
# docs/batch.md shows it: the files equal those of runs made one at a time, and
# a refused input stops only its own run.
# Usage: batch.sh TAVLO_PROCESS SOURCE_DIR
set -euo pipefail
tavlo=$1
source_dir=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data" "$work/out" "$work/one"
for i in $(seq 1 8); do
  cp "$source_dir/examples/primates.phy" "$work/data/primates $i.phy"
  cp "$source_dir/tests/interop/data/hominoids.phy" "$work/data/hominoids-$i.phy"
done
printf '3 8\nAlpha     ACGTACGT\nBeta      ACGT\n' >"$work/data/broken.phy"

cd "$work"
status=0
find data -name '*.phy' -print0 |
  xargs -0 -P 4 -n 1 sh -c '
    b=$(basename "$1" .phy)
    "$0" --threads 1 --to-point "$1" "out/$b.phy" "out/$b.dist"' "$tavlo" \
    >batch.log 2>batch.err || status=$?

if [ "$status" -ne 123 ]; then
  echo "FAIL: xargs exited with $status, expected 123 for the one refused file"; cat batch.err; exit 1
fi
if ! grep -q '^Error: infile data/broken.phy, line ' batch.err || [ "$(grep -c . batch.err)" -ne 1 ]; then
  echo "FAIL: expected one error, for broken.phy:"; cat batch.err; exit 1
fi
if [ "$(grep -c '^No error. Processed succesfully.$' batch.log)" -ne 16 ]; then
  echo "FAIL: expected 16 successful runs:"; cat batch.log; exit 1
fi
if ls out | grep -q broken; then echo "FAIL: the refused run left files"; ls out; exit 1; fi

for f in data/*.phy; do
  b=$(basename "$f" .phy)
  [ "$b" = broken ] && continue
  "$tavlo" --to-point "$f" "one/$b.phy" "one/$b.dist" >/dev/null
  for file in "$b.phy" "$b.dist" "$b.dist_stat.txt"; do
    cmp "one/$file" "out/$file" || { echo "FAIL: out/$file differs from a run on its own"; exit 1; }
  done
done
echo "ok   16 runs in parallel gave the files of 16 runs one at a time; broken.phy was refused alone"
