#!/usr/bin/env bash
# Runs clang-tidy over our own translation units; fails on any finding.
set -u
runner=$1 build=$2 source=$3
out=$("$runner" -p "$build" -quiet -j "$(nproc)" "$source/(engine|cli|app|bench)/" 2>&1)
status=$?
if [ $status -ne 0 ] || grep -qE '(warning|error): ' <<<"$out"; then
  grep -E '(warning|error): ' <<<"$out" | sort -u
  exit 1
fi
echo "clang-tidy: no findings"
