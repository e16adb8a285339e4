#!/usr/bin/env bash
# Runs every shell block of a document, in order, in a scratch copy of the
# source tree, as a reader pasting them into one terminal in a fresh clone
# would: each block starts in the folder where the one before it ended, with
# the variables that it exported. A shell block is a ```sh fence; one that
# cannot run here (it needs root, a display, R, or builds and tests the whole
# tree again) follows a line
#   <!-- not runnable: REASON -->
# The blocks run as they would after the README's set-up command: the README
# runs that command itself; for any other document the build under test
# stands where the set-up puts it, build/run/cli/tavlo-process. PATH holds no
# tavlo-process, so the document must say how the command is found.
# Afterwards the copy must hold no new or changed file that git would see:
# pasted, the blocks leave the clone as it was, their results in a folder
# that git ignores.
# Usage: run_blocks.sh --count DOC | run_blocks.sh SOURCE_DIR DOC TAVLO_PROCESS
set -euo pipefail

# Writes runnable block N of DOC to stdout (N = 0: prints the number of
# runnable blocks), or fails when the document's fences or markers are amiss.
extract() {
  awk -v want="$2" '
    function fault(what) { printf "line %d: %s\n", NR, what > "/dev/stderr"; bad = 1 }
    inside && /^```$/ { inside = 0; next }
    inside && /^```/ { fault("a fence opens inside the block of line " start ", which has no closing ```") }
    inside { if (!skipped && n == want) print; next }
    /^```sh$/ {
      inside = 1; start = NR; skipped = marked; marked = 0
      if (skipped) { off++ } else { n++ }
      next
    }
    marked { fault("the marker of line " marked " is not followed by a ```sh block"); marked = 0 }
    /^<!-- not runnable: [^ ].* -->$/ { marked = NR; next }
    /^<!-- *(not )?runnable/ { fault("a marker other than <!-- not runnable: REASON -->; blocks run unless so marked") }
    /^```/ { inside = 1; start = NR; skipped = 1 }
    END {
      if (inside) fault("the block of line " start " has no closing ```")
      if (want == 0) print n + 0, off + 0
      exit bad
    }
  ' "$1"
}

if [ "$1" = --count ]; then
  extract "$2" 0
  exit
fi

source_dir=$1
doc=$2
tavlo_process=$3
counts=$(extract "$source_dir/$doc" 0) || { echo "FAIL: $doc"; exit 1; }
read -r count skipped <<<"$counts"

scratch=$(mktemp -d)
bin=$(mktemp -d)
trap 'rm -rf "$scratch" "$bin"' EXIT
# The files git knows, as they are in the working tree: a fresh clone of this
# state, without any build.
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$source_dir/$f" ] && printf '%s\0' "$f"; done >"$bin/files"
tar -C "$source_dir" --null -T "$bin/files" -cf - | tar -C "$scratch" -xf -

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

# One block in the terminal that the blocks before it left: their folder and
# their exported variables.
cat >"$bin/terminal.sh" <<'EOF'
__docs_state=$1
shift
. "$__docs_state/env"
cd "$(cat "$__docs_state/cwd")"
. "$__docs_state/block.sh"
pwd >"$__docs_state/cwd"
export -p >"$__docs_state/env"
EOF
echo "$scratch" >"$bin/cwd"
: >"$bin/env"

fail=0
for ((n = 1; n <= count; n++)); do
  extract "$source_dir/$doc" "$n" >"$bin/block.sh"
  echo "== $doc, block $n =="
  cat "$bin/block.sh"
  # No display: the run script would start the dialog on one.
  if ! env -u DISPLAY -u WAYLAND_DISPLAY PATH="$path" \
       bash -euo pipefail "$bin/terminal.sh" "$bin" >"$bin/out" 2>&1 </dev/null; then
    tail -n 30 "$bin/out"
    echo "FAIL: $doc, block $n"
    fail=1
  fi
done

# What the clone shows afterwards: files that are new, changed or gone, but
# for those git ignores (the build, the folder the examples run in).
(cd "$scratch" && find . -type f -printf '%P\0') |
  LC_ALL=C sort -z | LC_ALL=C comm -z -13 <(LC_ALL=C sort -z "$bin/files") - >"$bin/new"
while IFS= read -r -d '' f; do
  if [ ! -e "$scratch/$f" ]; then
    printf '%s (removed)\0' "$f"
  elif ! cmp -s "$source_dir/$f" "$scratch/$f"; then
    printf '%s (changed)\0' "$f"
  fi
done <"$bin/files" >"$bin/touched"
git -C "$source_dir" check-ignore --no-index -z --stdin <"$bin/new" >"$bin/ignored" || true
LC_ALL=C comm -z -23 "$bin/new" <(LC_ALL=C sort -z "$bin/ignored") | cat - "$bin/touched" | tr '\0' '\n' >"$bin/litter"
if [ -s "$bin/litter" ]; then
  echo "FAIL: the blocks of $doc leave $(wc -l <"$bin/litter") files in the clone that git would show:"
  head -n 40 "$bin/litter"
  fail=1
fi
[ "$fail" = 0 ] && echo "ok   $count runnable blocks of $doc ($skipped not runnable)"
exit "$fail"
