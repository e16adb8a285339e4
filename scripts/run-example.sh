#!/usr/bin/env bash
# Runs the bundled example through tavlo-process and shows the three results.
set -euo pipefail
build=${1:-build/default}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/cli/tavlo-process" --to-point examples/primates.phy "$out/primates.point.phy" "$out/primates.dist"
for f in primates.point.phy primates.dist primates.dist_stat.txt; do
  printf '\n== %s ==\n' "$f"
  cat "$out/$f"
done
