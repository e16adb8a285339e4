#!/usr/bin/env bash
# The Windows ZIP holds tavlo-process.exe, which runs, Tavlo.exe (when the
# build makes it), the help viewer and the help file beside them, the README
# and the licence with CR LF line ends, and the examples.
# tavlo-process.exe needs no DLL beyond KERNEL32 and msvcrt, and the others
# only DLLs of Windows itself.
# Usage: zip_package.sh BUILD_DIR SOURCE_DIR OBJDUMP with-dialog|without-dialog WINDOWS_RUNNER...
set -u
build=$1 source=$2 objdump=$3 dialog=$4
shift 4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$tmp/out" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }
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
  echo ./bin/winhlp32.exe
  echo ./bin/Tavlo.hlp
  [ "$dialog" = with-dialog ] && echo ./bin/Tavlo.exe
  (cd "$source" && find examples -type f | sed 's|^|./|')
} | sort >"$tmp/want"
diff "$tmp/want" "$tmp/got" || { echo "the ZIP holds other files"; fail=1; }
cmp <(sed -z 's/\n/\r\n/g' "$source/README.md") "$top/README.md" || fail=1
for f in "$source"/examples/*; do cmp "$f" "$top/examples/${f##*/}" || fail=1; done
cmp "$build/app/win32/Tavlo.hlp" "$top/bin/Tavlo.hlp" || fail=1
needs() { "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' '; }
dlls=$(needs "$top/bin/tavlo-process.exe")
[ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || { echo "tavlo-process.exe needs: $dlls"; fail=1; }
windows_dlls=" ADVAPI32.DLL COMCTL32.DLL COMDLG32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL OLE32.DLL SHELL32.DLL USER32.DLL VERSION.DLL "
for program in winhlp32.exe Tavlo.exe; do
  [ -f "$top/bin/$program" ] || continue
  for dll in $(needs "$top/bin/$program"); do
    case "$windows_dlls" in
      *" ${dll^^} "*) ;;
      *) echo "$program needs $dll, which Windows does not have"; fail=1 ;;
    esac
  done
done
"$@" "$top/bin/tavlo-process.exe" --version >"$tmp/version" || fail=1
grep -q '^tavlo-process [0-9]' "$tmp/version" || { echo "the program did not run:"; cat "$tmp/version"; fail=1; }
exit $fail
