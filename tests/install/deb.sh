#!/usr/bin/env bash
# Builds the Debian package as scripts/package.sh does, with the hardened
# flags, in a scratch folder; checks its fields and contents, has lintian
# find no error or warning in it, and runs the tavlo-process it holds.
# Usage: deb.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1
version=$2

for tool in cpack dpkg-deb dpkg-buildflags lintian; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool not found (bash scripts/deps.sh test)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
deb=$(bash "$source_dir/scripts/package.sh" "$work/build" 2>"$work/package.log") ||
  { tail -n 40 "$work/package.log"; echo "FAIL: scripts/package.sh"; exit 1; }
[ -f "$deb" ] || { tail -n 40 "$work/package.log"; echo "FAIL: no tavlo_*.deb"; exit 1; }

fail=0
info=$(dpkg-deb -I "$deb")
field() { printf '%s\n' "$info" | sed -n "s/^ $1: //p"; }
[ "$(field Package)" = tavlo ] || { echo "FAIL: Package: $(field Package)"; fail=1; }
[ "$(field Version)" = "$version" ] || { echo "FAIL: Version: $(field Version)"; fail=1; }
depends=$(field Depends)
echo "Depends: $depends"
for p in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$p\( \|$\)" ||
    { echo "FAIL: Depends lacks $p"; fail=1; }
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/tavlo-process ./usr/bin/Tavlo ./usr/libexec/tavlo/winhlp32.exe \
         ./usr/share/man/man1/tavlo-process.1.gz ./usr/share/man/man1/Tavlo.1.gz \
         ./usr/share/doc/tavlo/copyright ./usr/share/doc/tavlo/changelog.gz \
         ./usr/share/doc/tavlo/user-guide.md ./usr/share/tavlo/Tavlo.hlp \
         ./usr/share/applications/tavlo.desktop ./usr/share/metainfo/org.tavlo.tavlo.metainfo.xml \
         ./usr/share/icons/hicolor/256x256/apps/tavlo.png; do
  printf '%s\n' "$contents" | grep -qx "$f" || { echo "FAIL: the package lacks $f"; fail=1; }
done

# Lintian's informational notes are shown; errors and warnings fail.
lintian --fail-on error,warning --info "$deb" >"$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log"; echo "FAIL: lintian found errors or warnings"; fail=1
}
grep -v 'running with root privileges' "$work/lintian.log" || true

dpkg-deb -x "$deb" "$work/root"
# Hardened (bound at start, fortified) and without the compiler's notes.
for program in usr/bin/tavlo-process usr/bin/Tavlo usr/libexec/tavlo/winhlp32.exe; do
  file=$work/root/$program
  [ -f "$file" ] || continue
  readelf -d "$file" | grep -q 'FLAGS.*BIND_NOW' || { echo "FAIL: $program is not linked with -z now"; fail=1; }
  ! readelf -S "$file" | grep -q '\.comment' || { echo "FAIL: $program has a .comment section"; fail=1; }
done
readelf -W --dyn-syms "$work/root/usr/bin/tavlo-process" | grep -E '__[a-z]+_chk@' | grep -qv __stack_chk ||
  { echo "FAIL: tavlo-process calls no fortified function"; fail=1; }
got=$("$work/root/usr/bin/tavlo-process" --version)
[ "$got" = "tavlo-process $version" ] || { echo "FAIL: the packaged --version printed '$got'"; fail=1; }

[ "$fail" = 0 ] && echo "ok   $(basename "$deb")"
exit "$fail"
