#!/usr/bin/env bash
# Installs the Debian packages that a job needs, or says how to.
# Usage: scripts/deps.sh run|test|windows
# For tests, scripts/packages/optional-*.txt list packages that some tests use
# when they can be had; those tests skip with a message otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

run_packages=(cmake ninja-build g++ qt6-base-dev libgl-dev zlib1g-dev libisal-dev libcairo2-dev libpng-dev)
test_packages=("${run_packages[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev
               clang libclang-rt-14-dev clang-format clang-tidy
               dpkg-dev file lintian appstream desktop-file-utils man-db)
# The Windows cross build and its tests under Wine (CMake preset `windows`).
windows_packages=(cmake ninja-build g++ googletest g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
                  wine64 wine
                  python3 xvfb xauth openbox xdotool nsis)
optional=()

case "${1:-}" in
  run) wanted=("${run_packages[@]}") ;;
  test)
    wanted=("${test_packages[@]}")
    for list in "$here"/packages/required-*.txt; do
      [ -f "$list" ] && mapfile -t -O "${#wanted[@]}" wanted < <(grep -v '^#' "$list" | grep .)
    done
    for list in "$here"/packages/optional-*.txt; do
      [ -f "$list" ] && mapfile -t -O "${#optional[@]}" optional < <(grep -v '^#' "$list" | grep .)
    done
    ;;
  windows) wanted=("${windows_packages[@]}") ;;
  *) echo "usage: $0 run|test|windows" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${wanted[@]}"; do installed "$p" || missing+=("$p"); done
missing_optional=()
for p in "${optional[@]}"; do installed "$p" || missing_optional+=("$p"); done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Missing packages. Run: sudo apt-get install -y ${missing[*]} ${missing_optional[*]}" >&2
    exit 1
  fi
  echo "Optional packages missing (their tests will skip): sudo apt-get install -y ${missing_optional[*]}" >&2
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
for p in "${missing_optional[@]}"; do
  apt-get install -y -qq --no-install-recommends "$p" >/dev/null 2>&1 ||
    echo "Optional package $p could not be installed; the tests that use it will skip." >&2
done
