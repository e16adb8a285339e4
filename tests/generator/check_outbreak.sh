#!/usr/bin/env bash
# Checks tavlo-make-alignment --outbreak on a few thousand short genomes,
# enough for several batches, so that the threads share the work.
# Usage: check_outbreak.sh TAVLO_MAKE_ALIGNMENT
set -euo pipefail
make=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

genomes=3000 sites=2000
"$make" --outbreak $genomes $sites --seed 7 --threads 1 >"$work/one.fa"
for threads in 2 7; do
  "$make" --outbreak $genomes $sites --seed 7 --threads $threads -o "$work/many.fa"
  cmp -s "$work/one.fa" "$work/many.fa" || fail "--threads $threads writes other bytes than --threads 1"
done
"$make" --outbreak $genomes $sites --seed 7 --gzip --threads 1 >"$work/one.fa.gz"
"$make" --outbreak $genomes $sites --seed 7 --gzip --threads 5 -o - >"$work/many.fa.gz"
cmp -s "$work/one.fa.gz" "$work/many.fa.gz" || fail "gzip differs between thread counts"
gzip -dc "$work/many.fa.gz" | cmp -s - "$work/one.fa" || fail "the gzip does not inflate to the FASTA"
"$make" --outbreak $genomes $sites --seed 8 --threads 3 | cmp -s - "$work/one.fa" &&
  fail "seeds 7 and 8 write the same genomes"

# Names in order, SITES sites of the allowed letters each, a clean root, and
# repeated genomes, as an outbreak has, but not all alike.
awk -v genomes=$genomes -v sites=$sites '
  NR % 2 == 1 {
    want = sprintf(">g%07d", (NR + 1) / 2)
    if ($0 != want) { print "record " (NR + 1) / 2 " is named " $0 ", not " want; bad = 1; exit }
    next
  }
  {
    if (length($0) != sites) { print "genome " NR / 2 " has " length($0) " sites"; bad = 1; exit }
    if ($0 !~ /^[ACGTNRYKMSW-]+$/) { print "genome " NR / 2 " has a letter outside A C G T N R Y K M S W -"; bad = 1; exit }
    if (NR == 2) {
      if ($0 !~ /^[ACGT]+$/) { print "the root has more than A, C, G, T"; bad = 1; exit }
      next
    }
    if ($0 ~ /N/) dropouts++
    if ($0 ~ /-/) gapped++
    if (seen[$0]++) repeated++
  }
  END {
    if (bad) exit 1
    if (NR != 2 * genomes) { print NR / 2 " records, not " genomes; exit 1 }
    # Loose bounds on draws of 3000: far from the expected fractions only
    # when the events go missing or take over.
    if (dropouts < 0.05 * genomes || dropouts > 0.3 * genomes) { print dropouts " genomes with N"; exit 1 }
    if (gapped < 10 || gapped > 0.5 * genomes) { print gapped " genomes with gaps"; exit 1 }
    if (repeated < 0.05 * genomes || repeated > 0.6 * genomes) { print repeated " genomes repeat an earlier one"; exit 1 }
  }' "$work/one.fa" || fail "malformed outbreak"

# The root is the first genome whatever the seed, and reads cleanly.
for seed in $(seq 1 20); do
  "$make" --outbreak 1 1000 --seed "$seed" | sed -n 2p | grep -q '^[ACGT]*$' ||
    fail "the root of seed $seed has more than A, C, G, T"
done

# Misuse: an error line and the usage on standard error, exit 2.
for args in "--outbreak 10" "--outbreak 0 100" "--outbreak 10 100 --threads 0" \
            "--outbreak 10 100 --seed" "--outbreak 10 100 --colour" "--outbreak 10 100 5"; do
  set +e
  # shellcheck disable=SC2086
  "$make" $args >"$work/out" 2>"$work/err"
  status=$?
  set -e
  [ $status -eq 2 ] || fail "'$args' exits with $status, not 2"
  head -n1 "$work/err" | grep -q '^Error: ' || fail "'$args' writes no Error: line"
  grep -q '^Usage: ' "$work/err" || fail "'$args' writes no usage"
  [ ! -s "$work/out" ] || fail "'$args' writes to standard output"
done
"$make" --help | grep -q -- '--outbreak N SITES' || fail "--help prints no usage"
echo "outbreak generator: ok"
