#!/usr/bin/env bash
# The Windows installer, run silently under Wine into a folder of its own:
# it puts the programs, the help file, the texts and the examples in place,
# lists Tavlo with its uninstaller in the installed programs and the Start
# menu, and the installed tavlo-process.exe runs as the built one does. The
# uninstaller, run silently, then takes all of that away again.
# Usage: installer.sh BUILD_DIR SOURCE_DIR VERSION with-dialog|without-dialog WINDOWS_RUNNER...
# Exit 77 (skip) without makensis.
set -u
build=$1 source=$2 version=$3 dialog=$4
shift 4
command -v makensis >/dev/null || { echo "SKIP: makensis not found; install the Debian package nsis"; exit 77; }
tmp=$(mktemp -d)
folder="C:\\tavlo-installer-test-$$"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavlo'
linux_path() { "$@" winepath -u "$folder" 2>/dev/null; }
dir=$(linux_path "$@")
[ -n "$dir" ] || { echo "Wine could not name $folder"; exit 1; }
dir=${dir%/}
menu=$("$@" winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Tavlo' 2>/dev/null)
menu=${menu%/}
cleanup() {
  [ -f "$dir/Uninstall.exe" ] && "$@" "$dir/Uninstall.exe" /S
  rm -rf "$tmp" "$dir"
}
trap 'cleanup "$@"' EXIT
fail=0

cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$tmp/out" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }
installer=$(echo "$tmp"/out/tavlo-*-windows-x86_64-setup.exe)
[ -f "$installer" ] || { echo "no installer made:"; cat "$tmp/log"; exit 1; }
# /D= takes the rest of the command line as the folder, unquoted.
"$@" "$installer" /S "/D=$folder" || { echo "the installer failed with $?"; exit 1; }

(cd "$dir" && find . -type f | sort) >"$tmp/got"
{
  echo ./README.md
  [ -f "$source/LICENSE" ] && echo ./LICENSE.txt
  echo ./Uninstall.exe
  echo ./bin/tavlo-process.exe
  echo ./bin/winhlp32.exe
  echo ./bin/Tavlo.hlp
  [ "$dialog" = with-dialog ] && echo ./bin/Tavlo.exe
  (cd "$source" && find examples -type f | sed 's|^|./|')
} | sort >"$tmp/want"
diff "$tmp/want" "$tmp/got" || { echo "the installer put other files in place"; fail=1; }
cmp "$build/app/win32/Tavlo.hlp" "$dir/bin/Tavlo.hlp" || fail=1

"$@" reg query "$key" >"$tmp/key" 2>&1 || { echo "no uninstall entry:"; cat "$tmp/key"; fail=1; }
tr -d '\r' <"$tmp/key" | sed -n 's/^ *\([A-Za-z]*\) *REG_SZ *\(.*\)$/\1=\2/p' >"$tmp/values"
icon=tavlo-process.exe
[ "$dialog" = with-dialog ] && icon=Tavlo.exe
for want in "DisplayName=Tavlo $version" "DisplayVersion=$version" "Publisher=Tavlo developers" \
            "DisplayIcon=$folder\\bin\\$icon" \
            "UninstallString=\"$folder\\Uninstall.exe\"" "InstallLocation=$folder"; do
  grep -qxF "$want" "$tmp/values" || { echo "the uninstall entry lacks $want:"; cat "$tmp/values"; fail=1; }
done

for link in "Tavlo Help.lnk" "Uninstall.lnk" $([ "$dialog" = with-dialog ] && echo Tavlo.lnk); do
  [ -f "$menu/$link" ] || { echo "no Start-menu entry $link"; fail=1; }
done

# The installed program converts an example as the built one does.
mkdir "$tmp/installed" "$tmp/built"
for run in installed built; do
  program="$dir/bin/tavlo-process.exe"
  [ $run = built ] && program="$build/cli/tavlo-process.exe"
  (cd "$tmp/$run" && "$@" "$program" --quiet --to-point "$source/examples/primates.phy" out.phy \
                        pdist.txt) || { echo "the $run tavlo-process.exe failed"; fail=1; }
done
diff -r "$tmp/built" "$tmp/installed" || { echo "the installed program wrote other files"; fail=1; }
[ -s "$tmp/installed/pdist.txt" ] || { echo "the installed program wrote no matrix"; fail=1; }

# The uninstaller runs on from a copy of itself and ends after the one started.
"$@" "$dir/Uninstall.exe" /S || { echo "the uninstaller failed with $?"; fail=1; }
for _ in $(seq 60); do
  [ -e "$dir" ] || break
  sleep 0.5
done
[ -e "$dir" ] && { echo "the uninstaller left $dir:"; find "$dir"; fail=1; }
[ -e "$menu" ] && { echo "the uninstaller left the Start-menu folder"; fail=1; }
"$@" reg query "$key" >/dev/null 2>&1 && { echo "the uninstaller left $key"; fail=1; }
"$@" reg query 'HKLM\Software\Tavlo developers' >/dev/null 2>&1 &&
  { echo "the uninstaller left the publisher's key"; fail=1; }
exit $fail
