#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks that every file is in its
# conventional place and form, runs the installed tavlo-process, and
# uninstalls.
# Usage: install.sh BUILD_DIR SOURCE_DIR VERSION WITH_APP(0|1)
set -euo pipefail
build=$1
source_dir=$2
version=$3
with_app=$4

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# A folder that was there before the install, empty, as Debian's
# /usr/local/share/man: the uninstall must leave it.
mkdir -p "$prefix/share/man"
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 ||
  { cat "$prefix.log"; rm -f "$prefix.log"; echo "FAIL: cmake --install"; exit 1; }
rm -f "$prefix.log"

fail=0
expect() { [ -e "$prefix/$1" ] || { echo "FAIL: $1 not installed"; fail=1; }; }
# gzip -9n: the magic, deflate, no flags (so no stored name), no time.
packed() {
  expect "$1"
  [ -f "$prefix/$1" ] || return 0
  [ "$(od -An -tx1 -N8 "$prefix/$1" | tr -d ' \n')" = 1f8b080000000000 ] ||
    { echo "FAIL: $1 is not compressed with gzip -n"; fail=1; }
}
expect bin/tavlo-process
packed share/man/man1/tavlo-process.1.gz
packed share/doc/tavlo/changelog.gz
expect share/doc/tavlo/copyright
expect share/doc/tavlo/user-guide.md
expect share/doc/tavlo/examples/primates.phy
expect share/doc/tavlo/examples/outbreak.fa
if [ -f "$prefix/share/doc/tavlo/changelog.gz" ]; then
  first=$(gzip -dc "$prefix/share/doc/tavlo/changelog.gz" | head -n 1)
  case $first in
    "tavlo ($version) "*) ;;
    *) echo "FAIL: the changelog starts '$first', not the entry for $version"; fail=1 ;;
  esac
fi
grep -q '^License: Expat$' "$prefix/share/doc/tavlo/copyright" ||
  { echo "FAIL: the copyright file names no licence"; fail=1; }
manuals=(tavlo-process)
if [ "$with_app" = 1 ]; then
  manuals+=(Tavlo)
  packed share/man/man1/Tavlo.1.gz
  for f in bin/Tavlo libexec/tavlo/winhlp32.exe share/tavlo/Tavlo.hlp \
           share/applications/tavlo.desktop share/metainfo/org.tavlo.tavlo.metainfo.xml; do
    expect "$f"
  done
  [ ! -e "$prefix/bin/winhlp32.exe" ] || { echo "FAIL: the help viewer is on the PATH"; fail=1; }
  for size in 16 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/tavlo.png
    [ -f "$png" ] || { echo "FAIL: no ${size}x${size} icon"; fail=1; continue; }
    # PNG signature, then the IHDR chunk with width and height.
    header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
    want=89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")
    [ "$header" = "$want" ] || { echo "FAIL: $png is not a ${size}x${size} PNG ($header)"; fail=1; }
  done
  desktop=$prefix/share/applications/tavlo.desktop
  if [ -f "$desktop" ]; then
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$prefix/bin/$exec_name" ] || { echo "FAIL: the desktop entry starts '$exec_name', not installed"; fail=1; }
    grep -q '^Keywords=' "$desktop" || { echo "FAIL: the desktop entry has no Keywords"; fail=1; }
    desktop-file-validate "$desktop" || { echo "FAIL: desktop-file-validate"; fail=1; }
  fi
  metainfo=$prefix/share/metainfo/org.tavlo.tavlo.metainfo.xml
  if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" >"$prefix.appstream" 2>&1 ||
      { cat "$prefix.appstream"; echo "FAIL: appstreamcli validate"; fail=1; }
    rm -f "$prefix.appstream"
  fi
fi

for page in "${manuals[@]}"; do
  file=$prefix/share/man/man1/$page.1.gz
  [ -f "$file" ] || continue
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "FAIL: the manual page $page(1) has warnings:"; echo "$warnings"; fail=1; }
  LC_ALL=C.UTF-8 man -l "$file" 2>/dev/null | grep -q "Tavlo $version" ||
    { echo "FAIL: the manual page $page(1) does not carry version $version"; fail=1; }
done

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

# Uninstalling removes every installed file and the folders it empties, and
# nothing else.
touch "$prefix/kept"
mkdir "$prefix/share/kept-folder"
rm -rf "$work"
cmake -DMANIFEST="$build/install_manifest.txt" -P "$source_dir/cmake/TavloUninstall.cmake" >/dev/null ||
  { echo "FAIL: uninstall"; fail=1; }
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./kept ./share ./share/kept-folder ./share/man " ] ||
  { echo "FAIL: after uninstalling the prefix holds: $left"; fail=1; }

[ "$fail" = 0 ] && echo "ok   installed into a temporary prefix, ran tavlo-process $version, uninstalled"
exit "$fail"
