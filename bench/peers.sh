#!/usr/bin/env bash
# Times EMBOSS distmat (uncorrected distances, -nucmethod 0) beside
# tavlo-process on the same generated alignment, in one run, and prints the
# ratio. Installs EMBOSS from Debian when run as root; passes when it cannot.
#
# Usage: bench/peers.sh [BUILD_DIR [TAXA [SITES [RUNS]]]]
#        (defaults: build/default, 100 taxa, 10000 sites, best of 3 runs)
set -euo pipefail

build=${1:-build/default}
taxa=${2:-100}
sites=${3:-10000}
runs=${4:-3}
tavlo="$build/cli/tavlo-process"
make_alignment="$build/bench/tavlo-make-alignment"

for program in "$tavlo" "$make_alignment"; do
    if [[ ! -x $program ]]; then
        echo "peers.sh: $program not found; build first (cmake --build $build)" >&2
        exit 1
    fi
done

if ! command -v distmat >/dev/null 2>&1 && [[ $(id -u) -eq 0 ]] &&
    command -v apt-get >/dev/null 2>&1; then
    echo "peers.sh: installing emboss ..."
    if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq emboss >/dev/null 2>&1; then
        apt-get update -qq >/dev/null 2>&1 || true
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq emboss >/dev/null 2>&1 || true
    fi
fi
if ! command -v distmat >/dev/null 2>&1; then
    echo "peers.sh: EMBOSS distmat is not installed; skipped."
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same alignment twice: PHYLIP interleaved for us, FASTA for distmat.
"$make_alignment" "$taxa" "$sites" "$work/in.phy" "$work/in.fa"

# Wall time of one run in nanoseconds; fails when the program fails.
elapsed_ns() {
    local start end
    start=$(date +%s%N)
    "$@" >"$work/last.log" 2>&1 || { cat "$work/last.log" >&2; return 1; }
    end=$(date +%s%N)
    echo $((end - start))
}

best_tavlo=
best_distmat=
for ((i = 0; i < runs; i++)); do
    t=$(elapsed_ns "$tavlo" "$work/in.phy" "$work/out.phy" "$work/out.dist")
    d=$(elapsed_ns distmat -sequence "$work/in.fa" -nucmethod 0 -outfile "$work/out.distmat" -auto)
    if [[ -z $best_tavlo || $t -lt $best_tavlo ]]; then best_tavlo=$t; fi
    if [[ -z $best_distmat || $d -lt $best_distmat ]]; then best_distmat=$d; fi
done

ms() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e6 }'; }
echo "alignment: $taxa taxa x $sites sites, best of $runs runs each, alternating"
echo "distmat -nucmethod 0: $(ms "$best_distmat") ms"
echo "tavlo-process:        $(ms "$best_tavlo") ms (all cores)"
awk -v d="$best_distmat" -v t="$best_tavlo" \
    'BEGIN { printf "tavlo-process is %.1fx as fast as distmat\n", d / t }'
