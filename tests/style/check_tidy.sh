#!/usr/bin/env bash
# Runs clang-tidy over our own translation units; fails on any finding.
# Usage: check_tidy.sh RUN-CLANG-TIDY BUILD SOURCE [CROSS-COMPILER]
# With a cross compiler (the mingw-w64 build) clang-tidy parses for that
# compiler's target against its C++ library and system headers, so that the
# Windows-only sources are checked too.
set -u
runner=$1 build=$2 source=$3 cross=${4:-}
files="$source/(engine|cli|app|bench|plot)/"
extra=()
if [ -n "$cross" ]; then
  # Only C++ sources: the build's resource scripts are in its database too.
  files="$source/(engine|cli|app)/.*\.cpp$"
  extra=(-extra-arg=--target="$("$cross" -dumpmachine)")
  # Not the compiler's own intrinsics headers, which only that compiler reads.
  while read -r dir; do
    extra+=(-extra-arg=-isystem"$dir")
  done < <(echo | "$cross" -E -x c++ - -v 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search list/{s/^ //p}' |
    grep -vE '/gcc/[^/]+/[^/]+/include(-fixed)?$')
fi
out=$("$runner" -p "$build" -quiet -j "$(nproc)" "${extra[@]}" "$files" 2>&1)
status=$?
if [ $status -ne 0 ] || grep -qE '(warning|error): ' <<<"$out"; then
  grep -E '(warning|error): ' <<<"$out" | sort -u
  exit 1
fi
echo "clang-tidy: no findings"
