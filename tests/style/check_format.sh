#!/usr/bin/env bash
# Lists every C++ file of ours that clang-format would change.
set -u
files=$(git ls-files -- 'engine/*.cpp' 'engine/*.h' 'cli/*.cpp' 'cli/*.h' 'app/*.cpp' 'app/*.h' \
                        'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'plot/*.cpp' 'plot/*.h' 2>/dev/null)
[ -n "$files" ] || { echo "no sources found"; exit 1; }
# shellcheck disable=SC2086
"$1" --dry-run --Werror $files
