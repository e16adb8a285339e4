#!/usr/bin/env bash
# Measures the peak memory of tavlo-process on two big inputs, for the notes
# of a release rather than for every test run (it takes a minute and about
# 1 GB of disk):
#   wide:  5,000 taxa x 30,000 sites, in blocks of 100 sites
#   long:  3 taxa whose sites fill one line of 10 MB each
# For each it prints the peak resident memory beside what the SiteMatrix and
# its bit planes need, and fails when the run does not succeed or takes more
# than that plus an allowance: by default 96 MB, for the 64 MiB block of pair
# counts that the distance pass fills at a time, the file buffers and, for
# the long lines, the line being read, the reference line and the line being
# written.
# Usage: measure.sh TAVLO_PROCESS [SCRATCH_DIR]
set -euo pipefail
exe=$(realpath "$1")
dir=${2:-$(mktemp -d)}
mkdir -p "$dir"
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time: apt-get install -y time" >&2; exit 2; }
allowance_mb=${TAVLO_BIG_ALLOWANCE_MB:-96}

# taxa sites width: an interleaved alignment with lines of `width` sites.
# Every line is one of 64 random stretches of sites, so that the file is quick
# to make and the taxa still differ everywhere.
generate() {
  awk -v taxa="$1" -v sites="$2" -v width="$3" 'BEGIN {
    srand(5000);
    for (k = 0; k < 64; k++) {
      s = ""
      for (i = 0; i < (width < 4096 ? width : 4096); i++) s = s substr("ACGT-", int(rand() * 5) + 1, 1)
      while (length(s) < width) s = s s
      pool[k] = substr(s, 1, width)
    }
    printf "%d %d\n", taxa, sites
    for (done = 0; done < sites; done += width) {
      if (done > 0) printf "\n"
      for (t = 0; t < taxa; t++) {
        if (done == 0) printf "T%-9d", t
        printf "%s\n", pool[int(rand() * 64)]
      }
    }
  }'
}

# The bytes the SiteMatrix and the bit planes take: one per cell, and per row
# three planes (two code bits for A, C, G, T and the gap plane) of 64-site words.
need_mb() {
  awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", (n * s + n * int((s + 63) / 64) * 8 * 3) / 1048576 }'
}

status=0
measure() {
  local name=$1 taxa=$2 sites=$3 width=$4
  local in="$dir/$name.phy"
  [ -s "$in" ] || generate "$taxa" "$sites" "$width" >"$in"
  /usr/bin/time -v "$exe" --to-point "$in" "$dir/$name.out" "$dir/$name.dist" \
    >"$dir/$name.stdout" 2>"$dir/$name.time" || {
    echo "$name: tavlo-process failed"; cat "$dir/$name.time"; status=1; return; }
  local peak_kb need elapsed
  peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/$name.time")
  elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$dir/$name.time")
  need=$(need_mb "$taxa" "$sites")
  printf '%-5s %5d taxa x %8d sites  input %4d MB  peak %5d MB  SiteMatrix + planes %4d MB  elapsed %s\n' \
    "$name" "$taxa" "$sites" $(($(stat -c %s "$in") / 1048576)) $((peak_kb / 1024)) "$need" "$elapsed"
  if [ $((peak_kb / 1024)) -gt $((need + allowance_mb)) ]; then
    echo "$name: peak memory above SiteMatrix + planes + ${allowance_mb} MB"; status=1
  fi
}

measure wide 5000 30000 100
measure long 3 10000000 10000000
exit $status
