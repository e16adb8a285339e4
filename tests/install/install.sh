#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks that every file is in its
# conventional place, and runs the installed tavlo-process.
# Usage: install.sh BUILD_DIR SOURCE_DIR VERSION WITH_APP(0|1)
set -euo pipefail
build=$1
source_dir=$2
version=$3
with_app=$4

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 ||
  { cat "$prefix.log"; rm -f "$prefix.log"; echo "FAIL: cmake --install"; exit 1; }
rm -f "$prefix.log"

fail=0
expect() { [ -e "$prefix/$1" ] || { echo "FAIL: $1 not installed"; fail=1; }; }
expect bin/tavlo-process
expect share/man/man1/tavlo-process.1
expect share/doc/tavlo/user-guide.md
expect share/doc/tavlo/examples/primates.phy
if [ "$with_app" = 1 ]; then
  for f in bin/Tavlo bin/winhlp32.exe share/tavlo/Tavlo.hlp share/applications/tavlo.desktop \
           share/icons/hicolor/16x16/apps/tavlo.png share/icons/hicolor/32x32/apps/tavlo.png; do
    expect "$f"
  done
  for size in 16 32; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/tavlo.png
    [ -f "$png" ] || continue
    # PNG signature, then the IHDR chunk with width and height.
    header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
    want=89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")
    [ "$header" = "$want" ] || { echo "FAIL: $png is not a ${size}x${size} PNG ($header)"; fail=1; }
  done
  desktop=$prefix/share/applications/tavlo.desktop
  if [ -f "$desktop" ]; then
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$prefix/bin/$exec_name" ] || { echo "FAIL: the desktop entry starts '$exec_name', not installed"; fail=1; }
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$desktop" || { echo "FAIL: desktop-file-validate"; fail=1; }
    else
      echo "note: desktop-file-validate not found (desktop-file-utils); entry not validated"
    fi
  fi
fi

if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/tavlo-process.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "FAIL: the manual page has warnings:"; echo "$warnings"; fail=1; }
  LC_ALL=C.UTF-8 man -l "$prefix/share/man/man1/tavlo-process.1" 2>/dev/null | grep -q "Tavlo $version" ||
    { echo "FAIL: the manual page does not carry version $version"; fail=1; }
else
  echo "note: man not found (man-db); manual page not rendered"
fi

got=$("$prefix/bin/tavlo-process" --version)
[ "$got" = "tavlo-process $version" ] || { echo "FAIL: --version printed '$got'"; fail=1; }

work=$prefix/run
mkdir "$work"
data=$source_dir/tests/data
"$prefix/bin/tavlo-process" --to-point "$data/three.phy" "$work/three.point.phy" "$work/three.dist" >"$work/status"
for f in three.point.phy three.dist three.dist_stat.txt; do
  cmp "$data/$f" "$work/$f" || { echo "FAIL: the installed tavlo-process wrote a different $f"; fail=1; }
done
cmp "$data/success.txt" "$work/status" || { echo "FAIL: status text"; fail=1; }
"$prefix/bin/tavlo-process" "$prefix/share/doc/tavlo/examples/primates.phy" "$work/p.phy" "$work/p.dist" >/dev/null ||
  { echo "FAIL: the installed example"; fail=1; }

[ "$fail" = 0 ] && echo "ok   installed into a temporary prefix and ran tavlo-process $version"
exit "$fail"
