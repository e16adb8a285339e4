#!/usr/bin/env bash
# Makes the screen tests' Wine prefix before any of them starts: on a busy
# machine that takes longer than a screen test waits for its window. The
# prefix's server is let go afterwards, so that the first screen test's
# server is the one that talks to its screen.
# Usage: screen_prefix.sh EMULATOR...   (the emulator's last word is the prefix)
set -u
prefix=${!#}
"$@" cmd /c exit || { echo "FAIL: cannot start Wine in $prefix"; exit 1; }
WINEPREFIX=$prefix wineserver -w
