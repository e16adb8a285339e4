#!/usr/bin/env bash
# Builds the Debian package tavlo_VERSION_ARCH.deb with the flags of Debian's
# own packages (dpkg-buildflags, hardening included) and prints its path.
# Usage: scripts/package.sh [BUILD_DIR]   (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}
# The changelog's entry for this build is dated by the last commit, so that
# the same sources give the same package.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
bash scripts/deps.sh run >&2
cmake --preset package -B "$build" >&2
cmake --build "$build" >&2
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >&2)
ls "$build"/tavlo_*.deb
