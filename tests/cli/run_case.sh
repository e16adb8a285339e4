#!/usr/bin/env bash
# One driver, many rows: runs tavlo-process for a named case and compares
# its exit status, its messages and every result file byte for byte.
# Usage: run_case.sh --list | run_case.sh CASE TAVLO_PROCESS DATA_DIR
set -u

# name | exit | arguments (@D data dir, @T scratch dir; a first word <FILE is
#      standard input) | file=golden or absent=file ... | stream~text that the
#      stream must hold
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
  "recover_needs_two_names|2|--recover @T/in.phy @T/out @T/dist||stderr~Error: --recover expects two file names (OUT PDIST), got 3"
  "recover_nothing_to_do|0|--recover @T/out @T/dist|absent=out|stdout~No error. No interrupted run was found."
  "same_file|1|@D/three.phy @T/out @T/out|absent=out|stderr~is the same file as the outfile"
  "help|0|--help||stdout~Usage: tavlo-process"
  "version|0|--version||stdout~tavlo-process 1.0.0.1"
  "version_short|0|-V||stdout~tavlo-process 1.0.0.1"
  "unknown_option|2|--bogus a b c||stderr~unknown option '--bogus'"
  "too_few_names|2|a b||stderr~expected three file names"
  "bad_decimals|2|--decimals four a b c||stderr~--decimals needs a whole number"
  "fasta_to_point|0|--to-point @D/three.fa @T/out @T/dist|out=three.fa.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt stdout=success.txt"
  "fasta_one_line_crlf|0|--to-point @D/three.one_line.fa @T/out @T/dist|out=three.fa.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt"
  "fasta_point_to_normal|0|@D/three.fa.point.phy @T/out @T/dist|dist=three.dist"
  "fasta_gzip|0|--to-point @D/three.fa.gz @T/out @T/dist|out=three.fa.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt"
  "stdin_gzip|0|<@D/three.fa.gz --to-point - @T/out @T/dist|out=three.fa.point.phy dist=three.dist"
  "stdin_phylip|0|<@D/three.phy --to-point - @T/out @T/dist|out=three.point.phy dist=three.dist"
  "stdout_out|0|--to-point @D/three.phy - @T/dist|stdout=three.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt|stderr~No error. Processed succesfully."
  "stdin_stdout|0|<@D/three.fa.gz --to-point - - @T/dist|stdout=three.fa.point.phy dist=three.dist|stderr~No error. Processed succesfully."
  "dev_null_out|0|@D/three.phy /dev/null @T/dist|dist=three.dist dist_stat.txt=three.dist_stat.txt"
  "stdout_refused|1|@D/unequal.fa - @T/dist|stdout=empty.txt absent=dist|stderr~Standard output may have received part"
  "pdist_not_stdout|1|@D/three.phy @T/out -|absent=out|stderr~the p-distances file cannot be standard output"
  "fasta_unequal|1|@D/unequal.fa @T/out @T/dist|absent=out absent=dist|stderr~line 3: expected 12 sites in record 2 ('Beta') as in the first record ('Alpha'), found 11"
  "fasta_name_clash|1|@D/clash.fa @T/out @T/dist|absent=out|stderr~found 'Homo_sapiens_b' (taxon 3) and 'Homo_sapiens_a' (taxon 1, line 1), both 'Homo_sapie' when cut"
  "fasta_full_names|0|--full-names @D/clash.fa @T/out @T/dist|dist=clash.full.dist"
  "relaxed_misread_warns|0|--to-point @D/misread.phy @T/out @T/dist|stdout=success.txt|stderr~Warning: infile @D/misread.phy: the header gives 8 sites, 10 were read"
  "relaxed_cut|0|--relaxed --to-point @D/misread.phy @T/out @T/dist|out=misread.point.phy dist=misread.dist"
  "relaxed_full_names|0|--relaxed --full-names --to-point @D/relaxed.phy @T/out @T/dist|out=relaxed.full.point.phy dist=relaxed.full.dist dist_stat.txt=relaxed.full.dist_stat.txt"
  "relaxed_clash|1|--relaxed @D/clash_relaxed.phy @T/out @T/dist|absent=out|stderr~clash_relaxed.phy, line 3: expected names that differ in their first 10 characters"
  "header_warning|0|--to-point @D/header_8.phy @T/out @T/dist|dist=three.dist|stderr~Warning: infile @D/header_8.phy: the header gives 8 sites, 12 were read"
  "format_phylip|0|--format phylip @D/three.phy @T/out @T/dist|dist=three.dist"
  "format_square|0|--format square @D/three.phy @T/out @T/dist|dist=three.square.dist dist_stat.txt=three.dist_stat.txt"
  "format_tsv|0|--format=tsv @D/three.phy @T/out @T/dist|dist=three.tsv.dist dist_stat.txt=three.dist_stat.txt"
  "format_csv|0|--format csv @D/three.phy @T/out @T/dist|dist=three.csv.dist dist_stat.txt=three.dist_stat.txt"
  "format_long|0|--format long @D/three.phy @T/out @T/dist|dist=three.long.dist dist_stat.txt=three.dist_stat.txt"
  "format_square_nan|0|--format square @D/gaps.fa @T/out @T/dist|dist=gaps.square.dist"
  "format_long_nan|0|--format long @D/gaps.fa @T/out @T/dist|dist=gaps.long.dist"
  "format_unknown|2|--format wide a b c||stderr~--format needs one of phylip, square, tsv, csv, long, got 'wide'"
  "quiet|0|--quiet @D/three.phy @T/out @T/dist|stdout=empty.txt dist=three.dist"
  "quiet_refusal|1|--quiet @D/unequal.fa @T/out @T/dist|absent=out|stderr~expected 12 sites"
  "check_good|0|--check @D/three.fa.gz|stdout=no_error.txt"
  "check_three_names|0|--check @D/three.phy @T/out @T/dist|stdout=no_error.txt absent=out absent=dist"
  "check_refusal|1|--check @D/unequal.fa|stdout=empty.txt|stderr~Error: infile @D/unequal.fa, line 3"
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
find=${find//@D/$data}
input=/dev/null
if [ "${args:0:1}" = "<" ]; then
  input=${args%% *} input=${input#<} args=${args#* }
fi
eval "set -- $args"
"$exe" "$@" <"$input" >"$tmp/stdout" 2>"$tmp/stderr"
got_exit=$?

# Goldens are stored once, with LF line ends; a program that ends its lines
# with CR LF (TAVLO_LINE_END=crlf: a Windows build) is compared with copies.
golden() {
  if [ "${TAVLO_LINE_END:-lf}" = crlf ]; then
    sed -z 's/\n/\r\n/g' "$data/$1" >"$tmp/.golden"
    echo "$tmp/.golden"
  else
    echo "$data/$1"
  fi
}

fail=0
if [ "$got_exit" != "$want_exit" ]; then
  echo "exit status $got_exit, expected $want_exit"; fail=1
fi
for e in $expect; do
  case $e in
    stdout=*|stderr=*)
      stream=${e%%=*}
      cmp "$tmp/$stream" "$(golden "${e#*=}")" || fail=1 ;;
    absent=*)
      [ ! -e "$tmp/${e#absent=}" ] || { echo "${e#absent=} was created"; fail=1; } ;;
    *)
      cmp "$tmp/${e%%=*}" "$(golden "${e#*=}")" || fail=1 ;;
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
if [ "$got_exit" = 0 ] && [ -s "$tmp/stderr" ] && [ "${find%%~*}" != stderr ]; then
  echo "unexpected standard error:"; cat "$tmp/stderr"; fail=1
fi
exit $fail
