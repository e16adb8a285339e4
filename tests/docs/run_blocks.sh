#!/usr/bin/env bash
# Runs every shell block of a document that is marked runnable, in order, in a
# scratch copy of the source tree, as a reader pasting them into a fresh clone
# would. A runnable block is a ```sh fence on the line after the marker
#   <!-- runnable -->
# The blocks run as they would after the README's set-up command: the README
# runs that command itself; for any other document the build under test
# stands where the set-up puts it, build/run/cli/tavlo-process. PATH holds no
# tavlo-process, so a block must name the build or put it on PATH itself.
# Usage: run_blocks.sh --count DOC | run_blocks.sh SOURCE_DIR DOC TAVLO_PROCESS
set -euo pipefail

# Writes block N of DOC to stdout, or fails when a marker has no sh fence.
extract() {
  awk -v want="$2" '
    marked && /^```sh$/ { n++; inside = 1; marked = 0; next }
    marked { printf "line %d: the runnable marker is not followed by a ```sh block\n", NR > "/dev/stderr"; bad = 1; marked = 0 }
    inside && /^```$/ { inside = 0; next }
    inside && n == want { print }
    /^<!-- runnable -->$/ { marked = 1 }
    END { if (want == 0) print n + 0; exit bad }
  ' "$1"
}

if [ "$1" = --count ]; then
  extract "$2" 0
  exit
fi

source_dir=$1
doc=$2
tavlo_process=$3
count=$(extract "$source_dir/$doc" 0)
[ "$count" -gt 0 ] || { echo "FAIL: $doc has no runnable block"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The files git knows, as they are in the working tree: a fresh clone of this
# state, without any build.
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$source_dir/$f" ] && printf '%s\0' "$f"; done |
  tar -C "$source_dir" --null -T - -cf - | tar -C "$scratch" -xf -

bin=$(mktemp -d)
trap 'rm -rf "$scratch" "$bin"' EXIT
if ! grep -qx 'bash scripts/run.sh' "$source_dir/$doc"; then
  mkdir -p "$scratch/build/run/cli"
  cp "$tavlo_process" "$scratch/build/run/cli/tavlo-process"
fi
# PATH as the reader has it, without any folder that holds a tavlo-process.
path=
IFS=: read -r -a dirs <<<"$PATH"
for d in "${dirs[@]}"; do
  [ -n "$d" ] && [ ! -e "$d/tavlo-process" ] && path=${path:+$path:}$d
done

fail=0
for ((n = 1; n <= count; n++)); do
  extract "$source_dir/$doc" "$n" >"$bin/block.sh"
  echo "== $doc, block $n =="
  cat "$bin/block.sh"
  # No display: the run script would start the dialog on one.
  if ! (cd "$scratch" &&
        env -u DISPLAY -u WAYLAND_DISPLAY PATH="$path" bash -euo pipefail "$bin/block.sh") \
        >"$bin/out" 2>&1; then
    tail -n 30 "$bin/out"
    echo "FAIL: $doc, block $n"
    fail=1
  fi
done
[ "$fail" = 0 ] && echo "ok   $count runnable blocks of $doc"
exit "$fail"
