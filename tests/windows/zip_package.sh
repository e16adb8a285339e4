#!/usr/bin/env bash
# The Windows ZIP holds tavlo-process.exe, which runs, the README and the
# licence with CR LF line ends, and the examples.
# It needs no DLL beyond KERNEL32 and msvcrt, which every Windows has.
# Usage: zip_package.sh BUILD_DIR SOURCE_DIR OBJDUMP WINDOWS_RUNNER...
set -u
build=$1 source=$2 objdump=$3
shift 3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }
zip=$(echo "$tmp"/out/tavlo-*-windows-x86_64.zip)
[ -f "$zip" ] || { echo "no ZIP made:"; cat "$tmp/log"; exit 1; }
mkdir "$tmp/x"
(cd "$tmp/x" && cmake -E tar xf "$zip") || exit 1
top=$(echo "$tmp"/x/tavlo-*)
fail=0
(cd "$top" && find . -type f | sort) >"$tmp/got"
{
  echo ./README.md
  [ -f "$source/LICENSE" ] && echo ./LICENSE.txt
  echo ./bin/tavlo-process.exe
  (cd "$source" && find examples -type f | sed 's|^|./|')
} | sort >"$tmp/want"
diff "$tmp/want" "$tmp/got" || { echo "the ZIP holds other files"; fail=1; }
cmp <(sed -z 's/\n/\r\n/g' "$source/README.md") "$top/README.md" || fail=1
for f in "$source"/examples/*; do cmp "$f" "$top/examples/${f##*/}" || fail=1; done
dlls=$("$objdump" -p "$top/bin/tavlo-process.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
[ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || { echo "tavlo-process.exe needs: $dlls"; fail=1; }
"$@" "$top/bin/tavlo-process.exe" --version >"$tmp/version" || fail=1
grep -q '^tavlo-process [0-9]' "$tmp/version" || { echo "the program did not run:"; cat "$tmp/version"; fail=1; }
exit $fail
