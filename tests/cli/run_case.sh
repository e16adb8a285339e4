#!/usr/bin/env bash
# One driver, many rows: runs tavlo-process for a named case and compares
# its exit status, its messages and every result file byte for byte.
# Usage: run_case.sh --list | run_case.sh CASE TAVLO_PROCESS DATA_DIR
set -u

# name | exit | arguments (@D data dir, @T scratch dir) | file=golden or absent=file ...
#      | stream~text that the stream must hold
cases=(
  "to_point|0|--to-point @D/three.phy @T/out @T/dist|out=three.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt stdout=success.txt"
  "to_normal|0|--to-normal @D/three.point.phy @T/out @T/dist|out=three.phy dist=three.dist dist_stat.txt=three.dist_stat.txt stdout=success.txt"
  "default_is_to_normal|0|@D/three.point.phy @T/out @T/dist|out=three.phy"
  "percent_similarity|0|--percent --similarity --decimals 2 @D/three.phy @T/out @T/dist|dist=three.pct_sim_2.dist dist_stat.txt=three.dist_stat.txt"
  "threads_same_output|0|--threads 3 --to-point @D/three.phy @T/out @T/dist|dist=three.dist dist_stat.txt=three.dist_stat.txt"
  "empty_names|1|'' '' ''||stderr~Error: in, out and p-distance file names not defined."
  "empty_pdist|1|@D/three.phy @T/out ''|absent=out|stderr~Error: p-distances file name not defined."
  "missing_input|1|@T/nothing.phy @T/out @T/dist|absent=out absent=dist|stderr~Error: cannot open infile"
  "decimals_refused|2|--decimals 508 @D/three.phy @T/out @T/dist|absent=out|stderr~Error: decimal places must be from 0 to 507, found 508"
  "decimals_negative|2|--decimals=-1 @D/three.phy @T/out @T/dist|absent=out|stderr~Error: decimal places must be from 0 to 507, found -1"
  "decimals_attached|0|--percent --similarity --decimals=2 @D/three.phy @T/out @T/dist|dist=three.pct_sim_2.dist"
  "threads_attached|0|--threads=2 --to-point @D/three.phy @T/out @T/dist|dist=three.dist"
  "flag_with_value|2|--percent=1 a b c||stderr~option '--percent' takes no value"
  "same_file|1|@D/three.phy @T/out @T/out|absent=out|stderr~is the same file as the outfile"
  "help|0|--help||stdout~Usage: tavlo-process"
  "version|0|--version||stdout~tavlo-process 1.0.0.1"
  "version_short|0|-V||stdout~tavlo-process 1.0.0.1"
  "unknown_option|2|--bogus a b c||stderr~unknown option '--bogus'"
  "too_few_names|2|a b||stderr~expected three file names"
  "bad_decimals|2|--decimals four a b c||stderr~--decimals needs a whole number"
)

if [ "${1:-}" = "--list" ]; then
  for c in "${cases[@]}"; do echo "${c%%|*}"; done
  exit 0
fi

name=$1 exe=$2 data=$3
row=
for c in "${cases[@]}"; do [ "${c%%|*}" = "$name" ] && row=$c; done
[ -n "$row" ] || { echo "no case $name" >&2; exit 2; }
IFS='|' read -r _ want_exit args expect find <<<"$row"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
args=${args//@D/$data}
args=${args//@T/$tmp}
eval "set -- $args"
"$exe" "$@" >"$tmp/stdout" 2>"$tmp/stderr"
got_exit=$?

fail=0
if [ "$got_exit" != "$want_exit" ]; then
  echo "exit status $got_exit, expected $want_exit"; fail=1
fi
for e in $expect; do
  case $e in
    stdout=*|stderr=*)
      stream=${e%%=*}
      cmp "$tmp/$stream" "$data/${e#*=}" || fail=1 ;;
    absent=*)
      [ ! -e "$tmp/${e#absent=}" ] || { echo "${e#absent=} was created"; fail=1; } ;;
    *)
      cmp "$tmp/${e%%=*}" "$data/${e#*=}" || fail=1 ;;
  esac
done
if [ -n "$find" ]; then
  stream=${find%%~*} text=${find#*~}
  grep -qF -- "$text" "$tmp/$stream" || { echo "$stream lacks: $text"; cat "$tmp/$stream"; fail=1; }
fi
# The dialog's buttons have no counterpart on the command line.
if grep -qi button "$tmp/stdout" "$tmp/stderr"; then
  echo "a message talks about buttons:"; cat "$tmp/stdout" "$tmp/stderr"; fail=1
fi
if [ "$got_exit" = 0 ] && [ -s "$tmp/stderr" ]; then
  echo "unexpected standard error:"; cat "$tmp/stderr"; fail=1
fi
exit $fail
