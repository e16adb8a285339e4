#!/usr/bin/env bash
# Builds the Debian package with CPack, checks its dependencies and contents,
# and runs the tavlo-process it holds.
# Usage: deb.sh BUILD_DIR VERSION WITH_APP(0|1)
set -euo pipefail
build=$1
version=$2
with_app=$3

for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(find "$work" -maxdepth 1 -name 'tavlo_*.deb')
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: no tavlo_*.deb"; exit 1; }

fail=0
info=$(dpkg-deb -I "$deb")
field() { printf '%s\n' "$info" | sed -n "s/^ $1: //p"; }
[ "$(field Package)" = tavlo ] || { echo "FAIL: Package: $(field Package)"; fail=1; }
[ "$(field Version)" = "$version" ] || { echo "FAIL: Version: $(field Version)"; fail=1; }
depends=$(field Depends)
echo "Depends: $depends"
if [ "$with_app" = 1 ]; then
  for p in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
    printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$p\( \|$\)" ||
      { echo "FAIL: Depends lacks $p"; fail=1; }
  done
fi

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/tavlo-process ./usr/share/man/man1/tavlo-process.1 ./usr/share/doc/tavlo/user-guide.md; do
  printf '%s\n' "$contents" | grep -qx "$f" || { echo "FAIL: the package lacks $f"; fail=1; }
done
if [ "$with_app" = 1 ]; then
  for f in ./usr/bin/Tavlo ./usr/bin/winhlp32.exe ./usr/share/tavlo/Tavlo.hlp \
           ./usr/share/applications/tavlo.desktop ./usr/share/icons/hicolor/32x32/apps/tavlo.png; do
    printf '%s\n' "$contents" | grep -qx "$f" || { echo "FAIL: the package lacks $f"; fail=1; }
  done
fi

dpkg-deb -x "$deb" "$work/root"
got=$("$work/root/usr/bin/tavlo-process" --version)
[ "$got" = "tavlo-process $version" ] || { echo "FAIL: the packaged --version printed '$got'"; fail=1; }

[ "$fail" = 0 ] && echo "ok   $(basename "$deb")"
exit "$fail"
