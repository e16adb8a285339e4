#!/usr/bin/env bash
# PHYLIP's neighbor reads our lower-triangular matrix file, with its line ends
# as written and as CRLF, prints back the values it read and builds a
# neighbour-joining tree whose taxa are ours.
# Usage: neighbor.sh TAVLO_PROCESS ALIGNMENT
set -euo pipefail
tavlo=$1
alignment=$2

neighbor=
for candidate in "$(command -v neighbor || true)" /usr/lib/phylip/bin/neighbor; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then neighbor=$candidate; break; fi
done
if [ -z "$neighbor" ]; then
  echo "SKIP: PHYLIP's neighbor not found; install the Debian package phylip"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tavlo" "$alignment" "$work/out.phy" "$work/dist" >/dev/null

for ending in lf crlf; do
  run="$work/$ending"
  mkdir "$run"
  if [ "$ending" = crlf ]; then sed 's/$/\r/' "$work/dist" >"$run/infile"; else cp "$work/dist" "$run/infile"; fi
  # L: lower-triangular matrix; 1: print the data as read; Y: run.
  (cd "$run" && "$neighbor" >neighbor.log 2>&1 <<'EOF'
L
1
Y
EOF
  ) || { echo "FAIL ($ending): neighbor exited with $?"; cat "$run/neighbor.log"; exit 1; }
  [ -s "$run/outtree" ] || { echo "FAIL ($ending): no outtree"; cat "$run/neighbor.log"; exit 1; }

  ours=$(awk 'NR > 1 { sub(/ +$/, "", $0); print substr($0, 1, 10) }' "$work/dist" |
         sed 's/ *$//' | sort)
  theirs=$(tr -d '\n' <"$run/outtree" | grep -o '[(,][^(),:;]*:' | tr -d '(,:' | sort)
  if [ "$ours" != "$theirs" ]; then
    echo "FAIL ($ending): tree taxa differ"; echo "ours:"; echo "$ours"; echo "tree:"; echo "$theirs"
    exit 1
  fi

  # The square table neighbor prints against our lower triangle.
  awk -v ending="$ending" '
    FNR == NR {
      if (FNR > 2) { n = split(substr($0, 14), v, " "); for (j = 1; j <= n; j++) ours[FNR - 1, j] = v[j] }
      next
    }
    /^----/ { table = 1; next }
    table && NF == 0 && rows > 0 { table = 0 }
    table && NF > 0 { rows++; n = split(substr($0, 11), v, " "); for (j = 1; j <= n; j++) read[rows, j] = v[j] }
    END {
      bad = 0; checked = 0
      for (key in ours) {
        split(key, ij, SUBSEP)
        if (!(key in read) || read[key] + 0 != ours[key] + 0) {
          printf "FAIL (%s): row %d column %d: ours %s, neighbor read %s\n", ending, ij[1], ij[2], ours[key], read[key]
          bad = 1
        }
        checked++
      }
      if (checked == 0) { print "FAIL: no values compared"; bad = 1 }
      exit bad
    }' "$work/dist" "$run/outfile"
  echo "ok   $ending: neighbor read $(wc -l <"$work/dist") lines and built a tree of our taxa"
done

# The lower triangle needs option L: without it neighbor takes the file for a
# square matrix and refuses it, as the user guide says.
run="$work/no_l"
mkdir "$run"
cp "$work/dist" "$run/infile"
(cd "$run" && printf 'Y\n' | "$neighbor" >neighbor.log 2>&1) || true
grep -q "The infile is of the wrong type" "$run/neighbor.log" ||
  { echo "FAIL: neighbor without L read the lower triangle:"; tail -5 "$run/neighbor.log"; exit 1; }
echo "ok   without L neighbor refuses the lower triangle"
