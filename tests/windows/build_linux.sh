#!/usr/bin/env bash
# Builds the Linux tavlo-process that the Windows build is compared with,
# with the machine's own compiler, in a folder of the Windows build tree.
# Usage: build_linux.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1 build=$2
env -u CC -u CXX cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVLO_BUILD_APP=OFF -DTAVLO_BUILD_TESTS=OFF -DTAVLO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tavlo-process
