#!/usr/bin/env bash
# Runs tavlo-process where the file system works against it: a full disk,
# folders and files that are missing, unreadable or not what they seem, and
# names that reach the same file through links. Every row must be refused
# with an "Error:" text and exit status 1, and leave the scratch folder
# exactly as it was: no new or partial file, every earlier file unchanged.
# Usage: run_fault.sh --list | run_fault.sh CASE TAVLO_PROCESS DATA_DIR
# Exit status 77 marks a case that cannot run here (ctest shows it skipped).
set -u

# name | needs | setup (run in the scratch folder @T) | arguments | text on stderr
#   needs: "root" to mount a file system; "nodac" to run without the right
#   to bypass file permissions, which root otherwise has; "fsize" to run with
#   files limited to 512 KiB, so that only the statistics file outgrows it
#   (unlike a full disk, which fails every file written after it filled).
cases=(
  "full_disk|root|mkdir disk && mount -t tmpfs -o size=256k tmpfs disk && plant disk && big_alignment >big.phy|--to-point @T/big.phy @T/disk/out @T/disk/dist|Error: cannot write outfile"
  "statistics_too_large|fsize|many_taxa >many.phy|--decimals 0 @T/many.phy @T/out @T/dist|Error: cannot write statistics file @T/dist_stat.txt (File too large)"
  "missing_folder|-|:|@T/in.phy @T/nowhere/out @T/dist|Error: cannot create outfile"
  "out_is_directory|-|mkdir adir && touch adir/keep|@T/in.phy @T/adir @T/dist|Error: cannot create outfile @T/adir (Is a directory)"
  "pdist_is_directory|-|mkdir adir|@T/in.phy @T/out @T/adir|Error: cannot create p-distances file"
  "statistics_is_directory|-|mkdir adir_stat.txt|@T/in.phy @T/out @T/adir|Error: cannot create statistics file"
  "folder_not_writable|nodac|mkdir ro && plant ro && chmod 555 ro|@T/in.phy @T/ro/out @T/ro/dist|Error: cannot create outfile"
  "input_is_directory|-|mkdir adir|@T/adir @T/out @T/dist|Error: cannot open infile @T/adir (Is a directory)"
  "input_gone|-|cp in.phy gone.phy && ln -s gone.phy link.phy && rm gone.phy|@T/link.phy @T/out @T/dist|Error: cannot open infile @T/link.phy (No such file or directory)"
  "input_unreadable|nodac|chmod 000 in.phy|@T/in.phy @T/out @T/dist|Error: cannot open infile @T/in.phy (Permission denied)"
  "input_read_fails|-|test -r /proc/self/mem \|\| skip no /proc/self/mem|/proc/self/mem @T/out @T/dist|Error: cannot read infile /proc/self/mem (Input/output error)"
  "out_symlink_to_input|-|rm out && ln -s in.phy out|@T/in.phy @T/out @T/dist|is the same file as the infile"
  "out_hard_link_of_input|-|rm out && ln in.phy out|@T/in.phy @T/out @T/dist|is the same file as the infile"
  "pdist_written_two_ways|-|mkdir sub|@T/in.phy @T/sub/../dist @T/./dist|is the same file as the outfile"
  "statistics_is_output|-|:|@T/in.phy @T/dist_stat.txt @T/dist|the statistics file @T/dist_stat.txt is the same file as the outfile"
  "statistics_symlink_to_input|-|rm dist_stat.txt && ln -s in.phy dist_stat.txt|@T/in.phy @T/out @T/dist|the statistics file @T/dist_stat.txt is the same file as the infile"
  "new_names_through_linked_folder|-|ln -s . here|@T/in.phy @T/fresh @T/here/fresh|is the same file as the outfile"
)

if [ "${1:-}" = "--list" ]; then
  for c in "${cases[@]}"; do echo "${c%%|*}"; done
  exit 0
fi

name=$1 exe=$2 data=$3
row=
for c in "${cases[@]}"; do [ "${c%%|*}" = "$name" ] && row=$c; done
[ -n "$row" ] || { echo "no case $name" >&2; exit 2; }
# A "\|" in a row is a "|" of its shell code.
row=${row//\\|/$'\x1f'}
IFS='|' read -r _ needs setup args want <<<"$row"
setup=${setup//$'\x1f'/|}

T=$(mktemp -d)
keep=$(mktemp -d)
cleanup() {
  mountpoint -q "$T/disk" 2>/dev/null && umount "$T/disk"
  chmod -R u+rwx "$T" 2>/dev/null
  rm -rf "$T" "$keep"
}
trap cleanup EXIT

skip() { echo "SKIPPED: $*"; exit 77; }
# Earlier results under the names that the run would write.
plant() {
  printf 'old out\n' >"$1/out"
  printf 'old dist\n' >"$1/dist"
  printf 'old stat\n' >"$1/dist_stat.txt"
}
# 20 taxa of 100,000 sites: about 2 MB of output.
big_alignment() {
  awk 'BEGIN { srand(7); printf "20 100000\n";
    for (t = 0; t < 20; t++) { printf "Taxon%-5d", t;
      for (s = 0; s < 100000; s++) printf "%s", substr("ACGT-", int(rand() * 5) + 1, 1);
      printf "\n" } }'
}
# 400 taxa of 4 sites: a statistics file of about 1 MB, a third of it for
# the matrix file with 0 decimals.
many_taxa() {
  awk 'BEGIN { printf "400 4\n"; for (t = 0; t < 400; t++) printf "T%-9dAC%s\n", t, (t % 2 ? "GT" : "G-") }'
}

case $needs in
  root) [ "$(id -u)" -eq 0 ] || skip "needs root to mount a small tmpfs" ;;
esac
# Under Wine (TAVLO_WINE=1) the Wine server opens the files, with its own
# rights, and Wine reports a write past the size limit as a general failure.
if [ -n "${TAVLO_WINE:-}" ]; then
  [ "$needs" = nodac ] && [ "$(id -u)" -eq 0 ] && skip "under Wine the server opens files as root"
  [ "$needs" = fsize ] && want=${want/(File too large)/(Input/output error)}
fi
runner=()
if [ "$needs" = fsize ]; then
  # Ignored, the signal of a write past the limit leaves the write to fail.
  runner=(bash -c 'ulimit -f 512 && trap "" XFSZ && exec "$@"' fsize)
fi
if [ "$needs" = nodac ] && [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || skip "root reads any file and setpriv is missing to drop that right"
  runner=(setpriv --bounding-set "-dac_override,-dac_read_search")
fi

cp "$data/three.phy" "$T/in.phy"
plant "$T"
(cd "$T" && eval "$setup") || {
  status=$?
  [ $status -eq 77 ] && exit 77
  [ "$needs" = root ] && skip "could not set up: $setup"
  echo "setup failed: $setup"; exit 1
}

# The folder as it stands: every entry with its type and link target, and a
# copy of every regular file to compare with afterwards.
listing() { (cd "$T" && find . -printf '%p %y %l\n' 2>/dev/null | sort); }
listing >"$keep/before"
cp -a "$T/." "$keep/files/"

args=${args//@T/$T}
want=${want//@T/$T}
eval "set -- $args"
"${runner[@]}" "$exe" "$@" >"$keep/stdout" 2>"$keep/stderr"
got=$?

fail=0
[ "$got" = 1 ] || { echo "exit status $got, expected 1"; fail=1; }
head -c 7 "$keep/stderr" | grep -qx 'Error: ' || { echo "stderr does not start with 'Error: '"; fail=1; }
grep -qF -- "$want" "$keep/stderr" || { echo "stderr lacks: $want"; fail=1; }
[ -s "$keep/stdout" ] && { echo "unexpected standard output:"; cat "$keep/stdout"; fail=1; }
listing >"$keep/after"
if ! cmp -s "$keep/before" "$keep/after"; then
  echo "the folder changed:"; diff "$keep/before" "$keep/after"; fail=1
fi
while IFS= read -r -d '' f; do
  cmp "$keep/files/$f" "$T/$f" || fail=1
done < <(cd "$keep/files" && find . -type f -print0)
[ $fail -eq 0 ] || { echo "stderr was:"; cat "$keep/stderr"; }
exit $fail
