#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, which is created on
# first use. Usage: wine_run.sh WINE PREFIX PROGRAM [ARGUMENT...]
# Under heavy parallel load Wine sometimes fails to start with "failed to map
# the shared user data"; such a start is tried once more, and nothing else is.
set -u
wine=$1 prefix=$2
shift 2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns arguments and file names into UTF-16 by the locale's character
# set: UTF-8, as the names on the Linux side are.
export LC_ALL=C.UTF-8
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [ -f "$prefix/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1
  ) 9>"$prefix.lock"
fi

err=$(mktemp)
trap 'rm -f "$err"' EXIT
"$wine" "$@" 2>"$err"
status=$?
if [ $status -ne 0 ] && grep -q 'failed to map the shared user data' "$err"; then
  "$wine" "$@" 2>"$err"
  status=$?
fi
cat "$err" >&2
exit $status
