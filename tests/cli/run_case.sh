#!/usr/bin/env bash
# One driver, many rows: runs tavlo-process for a named case and compares
# its exit status, its messages and every result file byte for byte.
# Usage: run_case.sh --list | run_case.sh CASE TAVLO_PROCESS DATA_DIR
set -u

# name | exit | arguments (@D data dir, @T scratch dir, @N the null device; a first word <FILE is
#      standard input, leading words +FROM>TO copy a file before the run) |
#      file=golden or absent=file ... | stream~text that the stream must hold
#      | stream!text that it must not hold ...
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
  "check_two_names|2|--check aln.fa extra||stderr~Error: --check reads one file, IN, got 2 file names|stderr!three file names"
  "bad_decimals|2|--decimals four a b c||stderr~--decimals needs a whole number"
  "fasta_to_point|0|--to-point @D/three.fa @T/out @T/dist|out=three.fa.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt stdout=success.txt"
  "fasta_one_line_crlf|0|--to-point @D/three.one_line.fa @T/out @T/dist|out=three.fa.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt"
  "fasta_point_to_normal|0|@D/three.fa.point.phy @T/out @T/dist|dist=three.dist"
  "fasta_gzip|0|--to-point @D/three.fa.gz @T/out @T/dist|out=three.fa.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt"
  "gzip_zero_padding|0|--to-point @D/three.fa.padded.gz @T/out @T/dist|out=three.fa.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt stdout=success.txt"
  "stdin_gzip|0|<@D/three.fa.gz --to-point - @T/out @T/dist|out=three.fa.point.phy dist=three.dist"
  "stdin_phylip|0|<@D/three.phy --to-point - @T/out @T/dist|out=three.point.phy dist=three.dist"
  "stdout_out|0|--to-point @D/three.phy - @T/dist|stdout=three.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt|stderr~No error. Processed succesfully."
  "stdin_stdout|0|<@D/three.fa.gz --to-point - - @T/dist|stdout=three.fa.point.phy dist=three.dist|stderr~No error. Processed succesfully."
  "dev_null_out|0|@D/three.phy /dev/null @T/dist|dist=three.dist dist_stat.txt=three.dist_stat.txt"
  "stdout_refused|1|@D/unequal.fa - @T/dist|stdout=empty.txt absent=dist|stderr~found 11|stderr!may have received"
  "pdist_stdout|0|--stats none @D/three.phy @T/out -|stdout=three.dist out=three.phy absent=dist_stat.txt|stderr~No error. Processed succesfully."
  "pdist_stdout_stats_file|0|--stats @T/counts.txt --format tsv @D/three.phy @T/out -|stdout=three.tsv.dist counts.txt=three.dist_stat.txt|stderr~No error. Processed succesfully."
  "pdist_stdout_needs_stats|1|@D/three.phy @T/out -|absent=out|stderr~the p-distances file is standard output ('-'), and no statistics file can be made beside it. Please give --stats FILE for the statistics, or --stats none."
  "pdist_device_needs_stats|1|@D/three.phy @T/out @N|absent=out|stderr~the p-distances file @N is not a file, and no statistics file"
  "pdist_device_stats_none|0|--stats none @D/three.phy @T/out @N|out=three.phy"
  "both_stdout_refused|1|--stats none @D/three.phy - -|stdout=empty.txt|stderr~cannot both be standard output"
  "stats_elsewhere|0|--stats=@T/counts.txt @D/three.phy @T/out @T/dist|dist=three.dist counts.txt=three.dist_stat.txt absent=dist_stat.txt"
  "stats_none|0|--stats none @D/three.phy @T/out @T/dist|dist=three.dist absent=dist_stat.txt"
  "stats_same_as_out|1|--stats @T/out @D/three.phy @T/out @T/dist|absent=out absent=dist|stderr~is the same file as the outfile"
  "stats_missing_value|2|--stats||stderr~--stats needs a file name, or none"
  "fasta_unequal|1|@D/unequal.fa @T/out @T/dist|absent=out absent=dist|stderr~line 3: expected 12 sites in record 2 ('Beta') as in the first record ('Alpha'), found 11"
  "fasta_name_clash|1|@D/clash.fa @T/out @T/dist|absent=out|stderr~found 'Homo_sapiens_b' (taxon 3) and 'Homo_sapiens_a' (taxon 1, line 1), both 'Homo_sapie' when cut"
  "fasta_full_names|0|--full-names @D/clash.fa @T/out @T/dist|dist=clash.full.dist"
  "relaxed_misread_warns|0|--to-point @D/misread.phy @T/out @T/dist|stdout=success.txt|stderr~Warning: infile @D/misread.phy: the header gives 8 sites, 10 were read (names longer than 10 characters? try --relaxed)"
  "relaxed_cut|0|--relaxed --to-point @D/misread.phy @T/out @T/dist|out=misread.point.phy dist=misread.dist"
  "relaxed_full_names|0|--relaxed --full-names --to-point @D/relaxed.phy @T/out @T/dist|out=relaxed.full.point.phy dist=relaxed.full.dist dist_stat.txt=relaxed.full.dist_stat.txt"
  "relaxed_clash|1|--relaxed @D/clash_relaxed.phy @T/out @T/dist|absent=out|stderr~clash_relaxed.phy, line 3: expected names that differ in their first 10 characters"
  "header_warning|0|--to-point @D/header_8.phy @T/out @T/dist|dist=three.dist|stderr~Warning: infile @D/header_8.phy: the header gives 8 sites, 12 were read|stderr!--relaxed"
  "quiet_keeps_warning|0|--quiet --to-point @D/misread.phy @T/out @T/dist|stdout=empty.txt|stderr~the header gives 8 sites, 10 were read"
  "strict_refuses_header|1|--strict --to-point @D/header_8.phy @T/out @T/dist|absent=out absent=dist absent=dist_stat.txt|stderr~header_8.phy, line 1: expected 8 sites as the header gives, found 12"
  "strict_check|1|--check --strict @D/misread.phy|stdout=empty.txt|stderr~line 1: expected 8 sites as the header gives, found 10"
  "strict_agreeing_header|0|--strict --to-point @D/three.phy @T/out @T/dist|out=three.point.phy dist=three.dist"
  "header_sites_past_int|0|--to-point @D/header_2g.phy @T/out @T/dist|out=header_2g.point.phy stdout=success.txt|stderr~Warning: infile @D/header_2g.phy: the header gives 2147483648 sites, 4 were read"
  "header_taxa_past_int|1|@D/header_3g_taxa.phy @T/out @T/dist|absent=out absent=dist|stderr~Error: infile @D/header_3g_taxa.phy, line 1: expected a file that can hold 3000000000 taxa, found only 39 bytes. No file was changed."
  "fasta_mac_line_ends|0|--to-point @D/three.mac.fa @T/out @T/dist|out=three.fa.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt"
  "swapped_names_refused|1|+@D/three.fa>@T/mine.fa +@D/three.phy>@T/out.phy @T/out.phy @T/mine.fa @T/dist|mine.fa=three.fa out.phy=three.phy absent=dist|stderr~the outfile @T/mine.fa holds a FASTA alignment"
  "swapped_names_forced|0|+@D/three.fa>@T/mine.fa --force @D/three.point.phy @T/mine.fa @T/dist|mine.fa=three.phy dist=three.dist"
  "names_whole_tsv_dev_null|0|--format tsv @D/samples.fa /dev/null @T/dist|dist=samples.tsv.dist dist_stat.txt=samples.dist_stat.txt"
  "names_whole_long_dev_null|0|--format long @D/samples.fa /dev/null @T/dist|dist=samples.long.dist"
  "names_cut_for_phylip_matrix|1|@D/samples.fa /dev/null @T/dist|absent=dist|stderr~both 'sample_000' when cut"
  "names_whole_csv_relaxed|0|--relaxed --format csv --to-point @D/relaxed.phy @T/out @T/dist|out=relaxed.point.phy dist=relaxed.csv.dist"
  "out_format_fasta_whole_names|0|--out-format fasta --format tsv --to-point @D/samples.fa @T/out @T/dist|out=samples.point.fa dist=samples.tsv.dist"
  "out_format_fasta_from_phylip|0|--out-format=fasta --to-point @D/three.phy @T/out @T/dist|out=three.point.fa dist=three.dist dist_stat.txt=three.dist_stat.txt"
  "out_format_fasta_to_normal|0|--out-format fasta @D/three.point.fa @T/out @T/dist|dist=three.dist"
  "out_format_unknown|2|--out-format nexus a b c||stderr~--out-format needs phylip or fasta, got 'nexus'"
  "out_format_fasta_over_phylip|1|+@D/three.phy>@T/out --out-format fasta @D/three.fa @T/out @T/dist|out=three.phy absent=dist|stderr~holds a PHYLIP file"
  "duplicate_names_warn|0|@D/dup.phy @T/out @T/dist|stdout=success.txt|stderr~Warning: infile @D/dup.phy: taxa 1 and 3 have the same name 'Alpha'"
  "format_phylip|0|--format phylip @D/three.phy @T/out @T/dist|dist=three.dist"
  "format_square|0|--format square @D/three.phy @T/out @T/dist|dist=three.square.dist dist_stat.txt=three.dist_stat.txt"
  "format_tsv|0|--format=tsv @D/three.phy @T/out @T/dist|dist=three.tsv.dist dist_stat.txt=three.dist_stat.txt"
  "format_csv|0|--format csv @D/three.phy @T/out @T/dist|dist=three.csv.dist dist_stat.txt=three.dist_stat.txt"
  "format_long|0|--format long @D/three.phy @T/out @T/dist|dist=three.long.dist dist_stat.txt=three.dist_stat.txt"
  "format_square_nan|0|--format square @D/gaps.fa @T/out @T/dist|dist=gaps.square.dist"
  "format_long_nan|0|--format long @D/gaps.fa @T/out @T/dist|dist=gaps.long.dist"
  "format_unknown|2|--format wide a b c||stderr~--format needs one of phylip, square, tsv, csv, long, got 'wide'"
  "rules_ignore_case|0|--ignore-case @D/rules.fa @T/out @T/dist|dist=rules.ignore_case.dist stdout=success.txt"
  "rules_any_gap|0|--drop any-gap @D/rules.fa @T/out @T/dist|dist_stat.txt=rules.any_gap.dist_stat.txt"
  "rules_non_acgt|0|--ignore-case --drop=non-acgt @D/rules.fa @T/out @T/dist|dist=rules.non_acgt.dist dist_stat.txt=rules.non_acgt.dist_stat.txt"
  "rules_ambiguous|0|--drop ambiguous @D/rules.fa @T/out @T/dist|dist_stat.txt=rules.ambiguous.dist_stat.txt"
  "rules_both_gaps_is_default|0|--drop both-gaps --model p @D/three.phy @T/out @T/dist|dist=three.dist dist_stat.txt=three.dist_stat.txt"
  "rules_jc69_saturated|0|--model jc69 @D/rules.fa @T/out @T/dist|dist=rules.jc69.dist|stderr~Warning: the pair 'Mixed' and 'Gappy' is beyond the saturation of the jc69 distance; its value is NaN."
  "rules_k2p_long|0|--model k2p --format long @D/rules.fa @T/out @T/dist|dist=rules.k2p.long.dist|stderr~Warning: the pair 'Mixed' and 'Gappy' is beyond the saturation of the k2p distance"
  "rules_k2p_percent|0|--model k2p --percent --decimals 2 --ignore-case --drop non-acgt @D/rules.fa @T/out @T/dist|dist=rules.k2p_pct.dist|stderr~Warning: the pair 'Upper' and 'Far'"
  "rules_k2p_tsv|0|--model k2p --drop ambiguous --format tsv @D/rules.fa @T/out @T/dist|dist=rules.k2p.tsv.dist|stderr~Warning: the pair 'Gappy' and 'Far' is beyond the saturation of the k2p distance"
  "models_read_u_as_t|0|--model k2p --format long --stats none @D/rna.fa @N -|stdout=rna.k2p.long.txt|stderr~No error. Processed succesfully."
  "non_acgt_reads_u_as_t|0|--drop non-acgt --format long --stats none @D/rna.fa @N -|stdout=rna.non_acgt.long.txt|stderr~No error. Processed succesfully."
  "pairs_not_compared_warned|0|--drop non-acgt @D/lower.fa @T/out @T/dist||stderr~Warning: pairs without a compared site under the site rules: 3; their values are NaN (the input holds small letters, which the rules left out: try --ignore-case)."
  "rules_none_counts_common_gaps|0|--drop none --format long --stats none @D/rules.fa @N @T/dist|dist=rules.none.long.dist"
  "rules_leave_fasta_out_as_read|0|--out-format fasta --ignore-case --drop non-acgt @D/rules.fa @T/out @T/dist|out=rules.fa"
  "rules_complete_deletion|0|--deletion complete --drop any-gap --format long --stats @T/stat @D/rules.fa @N @T/dist|dist=rules.complete_any_gap.long.dist|stdout~No error. Processed succesfully."
  "rules_complete_deletion_not_against|2|--deletion complete --against @D/rules.fa @D/rules.fa @N @T/dist||stderr~--deletion complete takes the sites of IN's taxa alone; not with --against"
  "heatmap_size_too_small|2|--heatmap h.png --heatmap-size 10x10 a b c||stderr~Error: --heatmap-size needs WIDTHxHEIGHT, each 16 to 32767, got '10x10'"
  "heatmap_size_needs_heatmap|2|--heatmap-size 800x600 a b c||stderr~Error: --heatmap-size sets the size of the --heatmap picture; give --heatmap FILE"
  "rules_protein_non_acgt|1|--drop non-acgt @D/protein.fa @T/out @T/dist|absent=out absent=dist|stderr~protein.fa: the alignment reads as protein (it holds E, F, I, J, L, O, P, Q or Z), so no site can be dropped"
  "rules_protein_model|1|--check --model k2p @D/protein.fa|stdout=empty.txt|stderr~the Jukes-Cantor and Kimura distances are for nucleotides"
  "rules_protein_ambiguous|0|--check --drop ambiguous @D/protein.fa|stdout=no_error.txt"
  "rules_similarity_model|2|--similarity --model jc69 a b c||stderr~--similarity is for the p-distance only"
  "rules_drop_unknown|2|--drop gaps a b c||stderr~--drop needs one of both-gaps, any-gap, non-acgt, ambiguous, none, got 'gaps'"
  "rules_model_unknown|2|--model=f81 a b c||stderr~--model needs one of p, jc69, k2p, got 'f81'"
  "quiet|0|--quiet @D/three.phy @T/out @T/dist|stdout=empty.txt dist=three.dist"
  "quiet_refusal|1|--quiet @D/unequal.fa @T/out @T/dist|absent=out|stderr~expected 12 sites"
  "check_good|0|--check @D/three.fa.gz|stdout=no_error.txt"
  "check_three_names|0|--check @D/three.phy @T/out @T/dist|stdout=no_error.txt absent=out absent=dist"
  "check_refusal|1|--check @D/unequal.fa|stdout=empty.txt|stderr~Error: infile @D/unequal.fa, line 3"
  "heatmap_keeps_matrix|0|--heatmap @T/heat.png --to-point @D/three.phy @T/out @T/dist|out=three.point.phy dist=three.dist dist_stat.txt=three.dist_stat.txt stdout=success.txt"
  "heatmap_unknown_ending|2|--heatmap @T/heat.jpg @D/three.phy @T/out @T/dist|absent=out absent=heat.jpg|stderr~--heatmap needs a name ending in .png, .svg or .pdf, got '"
  "heatmap_order_unknown|2|--heatmap-order size a b c||stderr~--heatmap-order needs input or cluster, got 'size'"
  "heatmap_same_file|1|--heatmap @T/dist.png @D/three.phy @T/out @T/dist.png|absent=out|stderr~dist.png is the same file as the p-distances file"
  "heatmap_refused_run|1|--heatmap @T/heat.png @D/unequal.fa @T/out @T/dist|absent=heat.png absent=dist|stderr~expected 12 sites"
  "limit_boundary_kept|0|--max-distance 0.125 --stats @T/stat @D/close.fa @T/out @T/dist|dist=close.0125.long.dist stat=close.0125.stat.txt absent=dist_stat.txt"
  "limit_percent|0|--percent --max-distance 12.5 @D/close.fa @T/out @T/dist|dist=close.pct.long.dist absent=dist_stat.txt"
  "limit_similarity|0|--similarity --min-similarity=.875 --format long @D/close.fa @T/out @T/dist|dist=close.sim.long.dist absent=dist_stat.txt"
  "limit_k2p|0|--model k2p --max-distance 0.5 @D/rules.fa @T/out @T/dist|dist=rules.k2p.limit.dist absent=dist_stat.txt"
  "limit_needs_long|2|--max-distance 0.1 --format square a b c||stderr~--max-distance writes the long layout only"
  "limit_form_mismatch|2|--similarity --max-distance 0.9 a b c||stderr~with --similarity the limit is --min-similarity"
  "limit_min_needs_similarity|2|--min-similarity 0.9 a b c||stderr~--min-similarity needs --similarity"
  "limit_not_decimal|2|--max-distance -0.1 a b c||stderr~--max-distance needs a decimal number such as 0.01, got '-0.1'"
  "most_differences|0|--max-differences 1 --stats @T/stat @D/close.fa @T/out @T/dist|dist=close.0125.long.dist stat=close.0125.stat.txt absent=dist_stat.txt"
  "most_differences_cut_distance|0|--max-differences 1 --max-distance 0.3 @D/close.fa @T/out @T/dist|dist=close.0125.long.dist absent=dist_stat.txt"
  "most_differences_distance_cut|0|--max-differences=2 --max-distance 0.125 @D/close.fa @T/out @T/dist|dist=close.0125.long.dist absent=dist_stat.txt"
  "most_differences_needs_long|2|--max-differences 1 --format csv a b c||stderr~--max-differences writes the long layout only"
  "most_differences_negative|2|--max-differences -1 a b c||stderr~Error: --max-differences needs a whole number from 0 to 9223372036854775807, got '-1'|stderr~Usage: tavlo-process"
  "most_differences_word|2|--max-differences x a b c||stderr~--max-differences needs a whole number from 0 to 9223372036854775807, got 'x'|stderr~Usage: tavlo-process"
  "most_differences_fraction|2|--max-differences=1.5 a b c||stderr~got '1.5'|stderr~Usage: tavlo-process"
  "most_differences_overflow|2|--max-differences 9223372036854775808 a b c||stderr~got '9223372036854775808'|stderr~Usage: tavlo-process"
  "clusters_file|0|--max-differences 1 --clusters @T/clusters @D/clusters.fa @N @T/dist|clusters=clusters.tsv absent=dist_stat.txt stdout=success.txt"
  "clusters_at_distance|0|--max-distance=0.125 --clusters=@T/clusters @D/clusters.fa @N @T/dist|clusters=clusters.tsv"
  "clusters_within_both|0|--max-differences 2 --max-distance 0.125 --clusters @T/clusters @D/clusters.fa @N @T/dist|clusters=clusters.tsv"
  "clusters_need_limit|1|+@D/clusters.tsv>@T/clusters --clusters @T/clusters @D/clusters.fa @N @T/dist|clusters=clusters.tsv absent=dist|stderr~Error: the clusters file needs a limit on the pairs, as a kept pair links its taxa. Please give --max-differences K or --max-distance X"
  "clusters_same_as_pdist|1|+@D/clusters.tsv>@T/dist --max-differences 1 --clusters @T/dist @D/clusters.fa @N @T/dist|dist=clusters.tsv|stderr~the clusters file @T/dist is the same file as the p-distances file"
  "clusters_standard_output|1|--max-differences 1 --clusters - @D/clusters.fa @T/out @T/dist|absent=out absent=dist|stderr~Error: the clusters file cannot be standard output ('-')"
  "close_pairs_every_way|0|--pair-search every --max-differences 1 --stats @T/stat @D/clusters.fa @N @T/dist|dist=clusters.max1.long stat=clusters.max1.stat"
  "close_pairs_read_as_differences|0|--pair-search differences --max-differences 1 --stats @T/stat @D/clusters.fa @N @T/dist|dist=clusters.max1.long stat=clusters.max1.stat"
  "close_pairs_piped_too_diverse|0|<@D/clusters.fa --max-differences 1 --stats @T/stat - @N @T/dist|dist=clusters.max1.long stat=clusters.max1.stat"
  "close_pairs_piped_differences|0|<@D/clusters.fa --pair-search differences --max-differences 1 --stats @T/stat - @N @T/dist|dist=clusters.max1.long stat=clusters.max1.stat"
  "pair_search_misused|2|--pair-search fast a b c||stderr~Error: --pair-search needs auto, every or differences, got 'fast'"
  "clusters_missing_value|2|--clusters||stderr~Error: --clusters needs a file name|stderr~Usage: tavlo-process"
  "clusters_refused_run|1|+@D/clusters.tsv>@T/clusters --max-differences 1 --clusters @T/clusters @D/unequal.fa @T/out @T/dist|clusters=clusters.tsv absent=out absent=dist|stderr~expected 12 sites"
  "against_tsv|0|--against @D/against.db.fa @D/three.phy @T/out @T/dist|out=three.phy dist=against.tsv.dist dist_stat.txt=against.dist_stat.txt stdout=success.txt"
  "against_close_pairs|0|--against=@D/against.db.fa --max-differences 2 --stats @T/stat @D/three.phy @N @T/dist|dist=against.close.long.dist stat=against.close.stat.txt absent=dist_stat.txt"
  "against_phylip_refused|1|--against @D/against.db.fa --format phylip @D/three.phy @T/out @T/dist|absent=out absent=dist|stderr~not in the phylip layout, which holds one set of taxa. No file was changed."
  "against_same_as_pdist|1|+@D/three.tsv.dist>@T/dist --against @T/dist @D/three.phy @T/out @T/dist|dist=three.tsv.dist absent=out|stderr~the database file @T/dist is the same file as the p-distances file"
  "against_other_sites|1|--against @D/protein.fa @D/three.phy @T/out @T/dist|absent=out absent=dist|stderr~Error: the database file @D/protein.fa has 10 sites, the infile @D/three.phy has 12. No file was changed."
  "against_name_in_both|1|--against @D/three.fa @D/three.phy @T/out @T/dist|absent=out absent=dist|stderr~Error: database file @D/three.fa, line 1: the taxon name 'Alpha' is in the infile @D/three.phy too"
  "against_with_check|2|--check --against @D/against.db.fa @D/three.phy||stderr~--check reads IN alone"
  "against_missing_value|2|--against||stderr~Error: --against needs a file name|stderr~Usage: tavlo-process"
  "most_differences_missing|2|--max-differences||stderr~Error: --max-differences needs a whole number from 0 to 9223372036854775807|stderr!got"
  "nearest_ties_kept|0|--nearest 1 --stats @T/stat @D/close.fa @T/out @T/dist|dist=close.nearest1.long.dist stat=close.nearest1.stat.txt absent=dist_stat.txt stdout=success.txt"
  "nearest_within_limit|0|--nearest=1 --max-distance 0.125 --clusters @T/clusters @D/clusters.fa @N @T/dist|dist=clusters.nearest1.long.dist clusters=clusters.tsv absent=dist_stat.txt"
  "nearest_k2p_leaves_nan_out|0|--nearest 2 --model k2p --format long @D/rules.fa @N @T/dist|dist=rules.k2p.nearest2.dist absent=dist_stat.txt"
  "nearest_needs_long|2|--nearest 2 --format tsv a b c||stderr~Error: --nearest writes the long layout only; give --format long or leave --format out|stderr~Usage: tavlo-process"
  "nearest_zero|2|--nearest 0 a b c||stderr~Error: --nearest needs a whole number from 1 to 9223372036854775807, got '0'|stderr~Usage: tavlo-process"
  "nearest_word|2|--nearest=two a b c||stderr~--nearest needs a whole number from 1 to 9223372036854775807, got 'two'|stderr~Usage: tavlo-process"
  "nearest_missing|2|--nearest||stderr~Error: --nearest needs a whole number from 1 to 9223372036854775807|stderr!got"
  "nearest_clusters_need_limit|1|+@D/clusters.tsv>@T/clusters --nearest 2 --clusters @T/clusters @D/clusters.fa @N @T/dist|clusters=clusters.tsv absent=dist|stderr~Error: the clusters file needs a limit on the pairs"
  # The digits of a limit on the values: zeros that change nothing are free
  "limit_leading_zeros|0|--max-distance 0000000000000000000000.125 --stats @T/stat @D/close.fa @T/out @T/dist|dist=close.0125.long.dist stat=close.0125.stat.txt"
  "limit_trailing_zeros|0|--percent --max-distance=12.50000000000000000000 @D/close.fa @T/out @T/dist|dist=close.pct.long.dist"
  "limit_most_digits|0|--max-distance 0.12500000000000001 @D/close.fa @T/out @T/dist|dist=close.0125.long.dist"
  "limit_too_many_digits|2|--max-distance 0.125000000000000001 @D/close.fa @T/out @T/dist|absent=out absent=dist|stderr~Error: --max-distance takes at most 17 digits, besides zeros that lead the whole part or end the fraction, got '0.125000000000000001'|stderr~Usage: tavlo-process"
  "limit_too_many_whole_digits|2|--similarity --min-similarity=000123456789012345678 a b c||stderr~Error: --min-similarity takes at most 17 digits|stderr~Usage: tavlo-process"
  # A corrected distance is written from its double; p only under --precision double.
  "precision_jc69_double|0|--quiet --decimals 15 --model jc69 --format long --stats none @D/one_in_three.fa @N -|stdout=one_in_three.jc69_15.long.dist"
  "precision_k2p_double|0|--quiet --decimals 15 --model k2p --stats none @D/one_in_three.fa @N -|stdout=one_in_three.k2p_15.dist"
  "precision_double_p|0|--quiet --decimals 15 --precision double --format long --stats none @D/one_in_three.fa @N -|stdout=one_in_three.double_15.long.dist"
  "precision_double_forms|0|--quiet --decimals=15 --precision=double --percent --similarity --stats none @D/one_in_three.fa @N -|stdout=one_in_three.double_pct_sim_15.dist"
  "precision_single_is_default|0|--precision single --to-point @D/three.phy @T/out @T/dist|dist=three.dist dist_stat.txt=three.dist_stat.txt stdout=success.txt"
  "precision_double_same_counts|0|--precision double --to-point @D/three.phy @T/out @T/dist|dist_stat.txt=three.dist_stat.txt"
  "precision_double_against|0|--precision double --decimals 17 --against @D/against.db.fa @D/three.phy @N @T/dist|dist=three.against.double17.tsv"
  "precision_double_close_pairs|0|--precision double --decimals 17 --max-distance 0.34 @D/three.phy @N @T/dist|dist=three.close.double17.long.dist absent=dist_stat.txt"
  "precision_unknown|2|--precision half a b c||stderr~Error: --precision needs single or double, got 'half'|stderr~Usage: tavlo-process"
  "precision_missing|2|--precision||stderr~Error: --precision needs single or double|stderr!got"
  # gamma rates: 3D / (3C - 4D) for jc69 at alpha 1; saturation as without them
  "gamma_jc69_one|0|--model jc69 --gamma 1 --decimals 10 @D/three.phy @T/out @T/dist|dist=three.jc69_gamma1_10.dist"
  "gamma_k2p_long|0|--model k2p --gamma=0.5 --format long --stats none @D/rules.fa @N @T/dist|dist=rules.k2p_gamma05.long.dist|stderr~Warning: the pair 'Mixed' and 'Gappy' is beyond the saturation of the k2p distance; its value is NaN."
  "gamma_needs_model|2|--gamma 0.5 @D/three.phy @T/out @T/dist|absent=out|stderr~Error: --gamma is for --model jc69 or k2p"
  "gamma_with_p|2|--model p --gamma 2 @D/three.phy @T/out @T/dist|absent=out|stderr~Error: --gamma is for --model jc69 or k2p"
  "gamma_zero|2|--model jc69 --gamma 0.000 a b c||stderr~Error: --gamma needs a decimal number above 0 such as 0.5, got '0.000'"
  "gamma_not_decimal|2|--model k2p --gamma 1e-3 a b c||stderr~Error: --gamma needs a decimal number above 0 such as 0.5, got '1e-3'"
  "gamma_negative|2|--model k2p --gamma=-1 a b c||stderr~got '-1'"
  "gamma_missing|2|--model k2p --gamma||stderr~Error: --gamma needs a decimal number above 0|stderr!got"
  # whole numbers of differences in place of the values
  "differences_phylip|0|--value differences --decimals 9 @D/three.phy @T/out @T/dist|dist=three.differences.dist dist_stat.txt=three.dist_stat.txt stdout=success.txt"
  "differences_square|0|--value=differences --format square --stats none @D/three.phy @N @T/dist|dist=three.differences.square.dist"
  "differences_tsv|0|--quiet --value differences --format tsv --stats none @D/three.phy @N -|stdout=three.differences.tsv"
  "differences_against|0|--value differences --against @D/against.db.fa --format csv --stats none @D/three.phy @N @T/dist|dist=three.against.differences.csv"
  "differences_close_pairs|0|--quiet --value differences --max-differences 3 --stats none @D/three.phy @N -|stdout=three.differences.close.long"
  "differences_uncompared_are_zero|0|--value differences --drop non-acgt --stats none @D/lower.fa @N @T/dist|dist=lower.differences.dist|stderr!NaN|stdout~No error. Processed succesfully."
  "differences_model_default|0|--value model @D/three.phy @T/out @T/dist|dist=three.dist"
  "differences_percent|2|--value differences --percent @D/three.phy @T/out @T/dist|absent=out|stderr~Error: --value differences writes whole numbers of differences; --percent is for the values of a model"
  "differences_similarity|2|--similarity --value differences a b c||stderr~; --similarity is for the values of a model"
  "differences_model|2|--value differences --model jc69 --gamma 0.5 a b c||stderr~; --model jc69 is for the values of a model"
  "differences_max_distance|2|--value differences --max-distance 0.1 a b c||stderr~; --max-distance is for the values of a model (limit the counts with --max-differences)"
  "differences_nearest|2|--value differences --nearest 2 --format long a b c||stderr~; --nearest is for the values of a model"
  "differences_unknown|2|--value diffs a b c||stderr~Error: --value needs model or differences, got 'diffs'"
)

if [ "${1:-}" = "--list" ]; then
  for c in "${cases[@]}"; do echo "${c%%|*}"; done
  exit 0
fi

name=$1 exe=$2 data=$3
row=
for c in "${cases[@]}"; do [ "${c%%|*}" = "$name" ] && row=$c; done
[ -n "$row" ] || { echo "no case $name" >&2; exit 2; }
IFS='|' read -r _ want_exit args expect finds <<<"$row"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# @N is the null device, which Windows names NUL.
null=/dev/null
[ -n "${TAVLO_WINE:-}" ] && null=NUL
args=${args//@N/$null}
finds=${finds//@N/$null}
args=${args//@D/$data}
args=${args//@T/$tmp}
finds=${finds//@D/$data}
finds=${finds//@T/$tmp}
while [ "${args:0:1}" = "+" ]; do
  copy=${args%% *} args=${args#* }
  copy=${copy#+}
  cp "${copy%%>*}" "${copy#*>}"
  # A file the user already has, with the line ends of the system.
  [ "${TAVLO_LINE_END:-lf}" = crlf ] && sed -z -i 's/\n/\r\n/g' "${copy#*>}"
done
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
stderr_checked=0
IFS='|' read -r -a clauses <<<"$finds"
for find in "${clauses[@]}"; do
  if [ "${find#*~}" != "$find" ] && { [ "${find#*!}" = "$find" ] || [ ${#find%%~*} -lt ${#find%%!*} ]; }; then
    stream=${find%%~*} text=${find#*~}
    grep -qF -- "$text" "$tmp/$stream" || { echo "$stream lacks: $text"; cat "$tmp/$stream"; fail=1; }
  else
    stream=${find%%!*} text=${find#*!}
    ! grep -qF -- "$text" "$tmp/$stream" || { echo "$stream holds: $text"; cat "$tmp/$stream"; fail=1; }
  fi
  [ "$stream" = stderr ] && stderr_checked=1
done
# The dialog's buttons have no counterpart on the command line.
if grep -qi button "$tmp/stdout" "$tmp/stderr"; then
  echo "a message talks about buttons:"; cat "$tmp/stdout" "$tmp/stderr"; fail=1
fi
if [ "$got_exit" = 0 ] && [ -s "$tmp/stderr" ] && [ "$stderr_checked" = 0 ]; then
  echo "unexpected standard error:"; cat "$tmp/stderr"; fail=1
fi
exit $fail
