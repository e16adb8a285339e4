#!/usr/bin/env bash
# Runs tavlo-process on the names that Windows treats its own way: results
# that already stand, names equal but for case, and names with non-ASCII
# letters and spaces. Each row runs its setup in the scratch folder, then
# the program, and compares the exit status, the status text and the files.
# Usage: run_names.sh --list | run_names.sh CASE TAVLO_PROCESS DATA_DIR
# Exit status 77 marks a row for the other platform (ctest shows it skipped).
set -u

# name | platform (any, linux, windows) | setup | exit | arguments
#      | file=golden;absent=file;kept=file (as the setup left it);...
#      | stream~text that the stream must hold
cases=(
  "second_run_replaces|any|run --to-point @D/three.phy @T/out @T/dist|0|--to-point @D/three.phy @T/out @T/dist|out=three.point.phy;dist=three.dist;dist_stat.txt=three.dist_stat.txt;stdout=success.txt|"
  "second_run_other_form|any|run --to-point @D/three.phy @T/out @T/dist|0|--percent --similarity --decimals 2 @D/three.phy @T/out @T/dist|out=three.phy;dist=three.pct_sim_2.dist;dist_stat.txt=three.dist_stat.txt|"
  "new_names_equal_but_case|windows|:|1|@D/three.phy @T/NEW.PHY @T/new.phy|absent=NEW.PHY;absent=new.phy;absent=new.phy_stat.txt|stderr~the p-distances file @T/new.phy is the same file as the outfile @T/NEW.PHY"
  "existing_names_equal_but_case|windows|printf 'old\n' >NEW.PHY|1|@D/three.phy @T/NEW.PHY @T/new.phy|kept=NEW.PHY;absent=new.phy_stat.txt|stderr~is the same file as the outfile"
  "input_equal_but_case|windows|cp @D/three.phy In.Phy|1|@T/in.phy @T/IN.PHY @T/dist|kept=In.Phy;absent=dist|stderr~the outfile @T/IN.PHY is the same file as the infile @T/in.phy"
  "names_equal_but_case_differ|linux|:|0|--to-point @D/three.phy @T/NEW.PHY @T/new.phy|NEW.PHY=three.point.phy;new.phy=three.dist;new.phy_stat.txt=three.dist_stat.txt|"
  "non_ascii_names_with_spaces|any|mkdir 'Ördner ü' && cp @D/three.phy 'Ördner ü/ålign ment.phy'|0|--to-point '@T/Ördner ü/ålign ment.phy' '@T/Ördner ü/résultat 1.phy' '@T/Ördner ü/distância é'|Ördner ü/résultat 1.phy=three.point.phy;Ördner ü/distância é=three.dist;Ördner ü/distância é_stat.txt=three.dist_stat.txt;stdout=success.txt|"
  "non_ascii_name_in_messages|any|:|1|'@T/nö file.phy' @T/out @T/dist|absent=out|stderr~Error: cannot open infile @T/nö file.phy (No such file or directory)"
  "non_ascii_names_same_file|any|cp @D/three.phy 'ünï cödé.phy'|1|'@T/ünï cödé.phy' '@T/./ünï cödé.phy' @T/dist|kept=ünï cödé.phy|stderr~is the same file as the infile"
  # Device names, which every folder has, in any case and with any ending:
  # PDIST on one has no folder for its statistics, as a Linux device has none.
  "pdist_nul_in_a_folder|windows|:|1|@D/three.phy @T/out @T/NUL|absent=out;absent=NUL_stat.txt|stderr~Error: the p-distances file @T/NUL is not a file, and no statistics file can be made beside it."
  "pdist_nul_with_ending|windows|:|1|@D/three.phy @T/out @T/nul.txt|absent=out;absent=nul.txt_stat.txt|stderr~the p-distances file @T/nul.txt is not a file"
  "pdist_con_space_before_ending|windows|:|1|@D/three.phy @T/out '@T/Con .phy'|absent=out;absent=Con .phy_stat.txt|stderr~the p-distances file @T/Con .phy is not a file"
  "pdist_numbered_ports|windows|:|1|@D/three.phy @T/out @T/com1|absent=out;absent=com1_stat.txt|stderr~the p-distances file @T/com1 is not a file"
  "pdist_printer_port_two_endings|windows|:|1|@D/three.phy @T/out @T/LPT9.tar.gz|absent=out;absent=LPT9.tar.gz_stat.txt|stderr~the p-distances file @T/LPT9.tar.gz is not a file"
  "pdist_device_namespace|windows|:|1|@D/three.phy @T/out '\\\\.\\NUL'|absent=out|stderr~the p-distances file \\\\.\\NUL is not a file"
  "pdist_device_statistics_elsewhere|windows|:|0|--stats @T/s.txt @D/three.phy @T/out @T/Nul.phy|out=three.phy;s.txt=three.dist_stat.txt;absent=Nul.phy_stat.txt|"
  "pdist_starting_like_a_device_is_a_file|windows|:|0|@D/three.phy @T/out @T/console.phy|console.phy=three.dist;console.phy_stat.txt=three.dist_stat.txt|"
  "out_nul_in_a_folder_discarded|windows|:|0|@D/three.phy @T/nul.phy @T/dist|absent=nul.phy;dist=three.dist;dist_stat.txt=three.dist_stat.txt|"
  "input_nul_is_empty|windows|:|1|@T/NUL @T/out @T/dist|absent=out;absent=dist|stderr~Error: infile @T/NUL, line 1: expected the numbers of taxa and sites at the start of the file."
)

if [ "${1:-}" = "--list" ]; then
  for c in "${cases[@]}"; do echo "${c%%|*}"; done
  exit 0
fi

name=$1 exe=$2 data=$3
row=
for c in "${cases[@]}"; do [ "${c%%|*}" = "$name" ] && row=$c; done
[ -n "$row" ] || { echo "no case $name" >&2; exit 2; }
IFS='|' read -r _ platform setup want_exit args expect find <<<"$row"

here=linux
[ -n "${TAVLO_WINE:-}" ] && here=windows
if [ "$platform" != any ] && [ "$platform" != "$here" ]; then
  echo "SKIPPED: a row for $platform"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/T"
T=$tmp/T
expand() { local s=${1//@D/$data}; echo "${s//@T/$T}"; }
args=$(expand "$args")
setup=$(expand "$setup")
find=$(expand "$find")
run() { "$exe" "$@" >/dev/null; }
(cd "$T" && eval "$setup") || { echo "setup failed: $setup"; exit 1; }
cp -a "$T/." "$tmp/kept/"
eval "set -- $args"
"$exe" "$@" >"$tmp/stdout" 2>"$tmp/stderr"
got_exit=$?

# Goldens are stored with LF line ends; a program that writes CR LF
# (TAVLO_LINE_END=crlf) is compared with copies.
golden() {
  if [ "${TAVLO_LINE_END:-lf}" = crlf ]; then
    sed -z 's/\n/\r\n/g' "$data/$1" >"$tmp/golden"
  else
    cp "$data/$1" "$tmp/golden"
  fi
}

fail=0
[ "$got_exit" = "$want_exit" ] || { echo "exit status $got_exit, expected $want_exit"; fail=1; }
IFS=';' read -r -a pairs <<<"$expect"
for pair in "${pairs[@]}"; do
  file=${pair%%=*} value=${pair#*=}
  case $file in
    absent)
      [ ! -e "$T/$value" ] || { echo "$value was created"; fail=1; } ;;
    stdout|stderr)
      golden "$value"; cmp "$tmp/$file" "$tmp/golden" || fail=1 ;;
    kept)
      cmp "$T/$value" "$tmp/kept/$value" || fail=1 ;;
    *)
      golden "$value"; cmp "$T/$file" "$tmp/golden" || fail=1 ;;
  esac
done
if [ -n "$find" ]; then
  stream=${find%%~*} text=${find#*~}
  grep -qF -- "$text" "$tmp/$stream" || { echo "$stream lacks: $text"; cat "$tmp/$stream"; fail=1; }
fi
if [ "$got_exit" = 0 ] && [ -s "$tmp/stderr" ]; then
  echo "unexpected standard error:"; cat "$tmp/stderr"; fail=1
fi
exit $fail
