#!/usr/bin/env bash
# The Windows build writes the same three files as the Linux build, byte for
# byte but for CR LF line ends: on the examples and on a generated alignment
# of 600 taxa and 6,000 sites, in both directions, at 1 and 4 threads.
# Usage: same_as_linux.sh LINUX_PROCESS WINDOWS_PROCESS EXAMPLES_DIR
set -u
linux=$1 windows=$2 examples=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Taxa drift from the first one, so that the point form has dots and
# differences; a few gaps, shared gap runs and lower-case letters.
awk 'BEGIN {
  srand(16); taxa = 600; sites = 6000; width = 60;
  for (s = 0; s < sites; s++) ref[s] = substr("ACGT", int(rand() * 4) + 1, 1);
  for (t = 0; t < taxa; t++)
    for (s = 0; s < sites; s++) {
      r = rand(); c = ref[s];
      if (r < 0.02) c = "-"; else if (r < 0.03) c = "a"; else if (r < 0.03 + t / 4000) c = substr("ACGT", int(rand() * 4) + 1, 1);
      if (s >= 3000 && s < 3030 && t % 7 == 0) c = "-";
      seq[t, s] = c;
    }
  printf "%d %d\n", taxa, sites;
  for (b = 0; b < sites; b += width) {
    if (b > 0) printf "\n";
    for (t = 0; t < taxa; t++) {
      line = (b == 0) ? sprintf("Taxon%-5d", t) : "";
      for (s = b; s < b + width; s++) line = line seq[t, s];
      print line;
    }
  }
}' >"$tmp/generated.phy"

crlf() { sed -z 's/\n/\r\n/g' "$1"; }
fail=0 runs=0
check() {  # label, options...
  local label=$1 input=$2
  shift 2
  for threads in 1 4; do
    "$linux" --threads "$threads" "$@" "$input" "$tmp/l.out" "$tmp/l.dist" >"$tmp/l.status" 2>&1 ||
      { echo "$label: the Linux build failed:"; cat "$tmp/l.status"; fail=1; continue; }
    "$windows" --threads "$threads" "$@" "$input" "$tmp/w.out" "$tmp/w.dist" >"$tmp/w.status" 2>&1 ||
      { echo "$label: the Windows build failed:"; cat "$tmp/w.status"; fail=1; continue; }
    for f in status out dist dist_stat.txt; do
      if ! cmp -s <(crlf "$tmp/l.$f") "$tmp/w.$f"; then
        echo "$label, $threads threads: $f differs"; fail=1
      fi
    done
    runs=$((runs + 1))
  done
}

for input in "$examples"/*.phy "$tmp/generated.phy"; do
  name=${input##*/}
  check "$name to point" "$input" --to-point
  cp "$tmp/l.out" "$tmp/point.phy"
  check "$name back to normal" "$tmp/point.phy" --to-normal --percent --similarity --decimals 6
done
[ "$runs" -gt 0 ] || { echo "nothing was compared"; exit 1; }
echo "$runs runs compared"
exit $fail
