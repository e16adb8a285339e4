#!/usr/bin/env bash
# Lists every include of the engine that runs up its stage folders: each
# folder of engine/src may include only the folders below it, in the order
# platform, base, input, convert, count, sparse, output, and the files
# directly in engine/src any of them.
set -u
cd "${1:-.}/engine/src" || exit 1
rank() {
    case "$1" in
        platform) echo 0 ;; base) echo 1 ;; input) echo 2 ;; convert) echo 3 ;;
        count) echo 4 ;; sparse) echo 5 ;; output) echo 6 ;; top) echo 7 ;; *) echo 9 ;;
    esac
}
status=0
while IFS= read -r file; do
    folder=top
    case "$file" in */*) folder=${file%%/*} ;; esac
    own=$(rank "$folder")
    while IFS= read -r included; do
        case "$included" in
            tavlo/* | status/*) continue ;;
            */*) target=${included%%/*} ;;
            *) target=top ;;
        esac
        if [ "$(rank "$target")" -gt "$own" ]; then
            echo "engine/src/$file includes \"$included\", which lies above $folder/"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's#^\./##' | sort)
exit $status
