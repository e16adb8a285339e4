#!/usr/bin/env bash
# Runs tavlo-process where the file system works against it: a full disk,
# folders and files that are missing, unreadable or not what they seem,
# names that reach the same file through links, signals in the middle of a
# run, and runs onto the same names at once. A refused row must exit with 1
# and an "Error:" text of one line, and leave the scratch folder exactly as
# it was: no new or partial file, every earlier file unchanged.
# Usage: run_fault.sh --list | run_fault.sh CASE TAVLO_PROCESS DATA_DIR [MAKE_ALIGNMENT]
# Exit status 77 marks a case that cannot run here (ctest shows it skipped).
set -u

# name | needs | setup (run in the scratch folder @T) | arguments | outcome
#   needs: "root" for what only root may do (mount, mknod, chown, chattr);
#   "nodac" to run without the right to bypass file permissions, which root
#   otherwise has; "fsize" to run with files limited to 512 KiB; "noproc" to
#   run without /proc, where no unnamed temporary file can be given a name;
#   "pipe=FEED" to read the input from the shell function FEED through a
#   pipe, with 400 MB of address space; "nobody" to run as user 65534 (set
#   up by root); "strace" to run under strace, its log in @K/trace;
#   "fullout" with standard output on /dev/full; "nproc" to run where the
#   process may start no thread (ulimit -u 1, as user 65534 when root);
#   "memcg" to run in a memory cgroup of its own limited to 96 MiB (root);
#   "memcg+pipe=FEED" to run so, the input from FEED through a pipe;
#   "inject=SPEC" to run under
#   strace with the fault SPEC of its -e inject= (a failing or killing call);
#   strace counts each thread's calls apart, and every result file is written
#   and flushed on a thread of its own, so that fsync when=1 fails each of
#   them, while the run's thread flushes the commit record, its folder, then
#   the folders of the set (when=3).
#   outcome: the text of a refusal on stderr; or "ok CHECK": exit 0, then
#   the shell code CHECK must hold in @T; "exit N CHECK" the same for exit
#   status N; "signal SIG": the run is sent SIG while it writes, its input
#   fed through the FIFO @T/slow, and must end on it, leaving the folder as
#   it was; "script CODE": CODE (with $exe) runs instead of one run. Every
#   outcome but a refusal also checks that no helper file (.NAME.tavlo-*) is
#   left. @K is a folder outside @T for logs and standard output.
cases=(
  "full_disk|root|mkdir disk && mount -t tmpfs -o size=256k tmpfs disk && plant disk && big_alignment >big.phy|--to-point @T/big.phy @T/disk/out @T/disk/dist|Error: cannot write outfile"
  "full_disk_stops_the_count|root|mkdir disk && mount -t tmpfs -o size=1m tmpfs disk && plant disk && taxa_of_four 12000 >wide.phy|--threads 2 @T/wide.phy @T/disk/out @T/disk/dist|(No space left on device). No file was changed."
  "statistics_too_large|fsize|many_taxa >many.phy|--decimals 0 @T/many.phy @T/out @T/dist|Error: cannot write statistics file @T/dist_stat.txt (File too large)"
  "output_too_large|fsize|big_alignment >big.phy|@T/big.phy @T/out @T/dist|Error: cannot write outfile @T/out (File too large)"
  "missing_folder|-|:|@T/in.phy @T/nowhere/out @T/dist|Error: cannot create outfile"
  "out_is_directory|-|mkdir adir && touch adir/keep|@T/in.phy @T/adir @T/dist|Error: cannot create outfile @T/adir (Is a directory)"
  "pdist_is_directory|-|mkdir adir|@T/in.phy @T/out @T/adir|Error: cannot create p-distances file"
  "statistics_is_directory|-|mkdir adir_stat.txt|@T/in.phy @T/out @T/adir|Error: cannot create statistics file"
  "out_is_block_device|root|mknod blk b 7 200|@T/in.phy @T/blk @T/dist|Error: cannot create outfile @T/blk (a block device, which Tavlo does not write)"
  "out_is_socket|-|python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"sock\")' \|\| skip no python3 to make a socket|@T/in.phy @T/sock @T/dist|Error: cannot create outfile @T/sock (a socket, which Tavlo does not write)"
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
  "control_characters_in_name|-|:|@T/\$'a\\nNo error. Processed succesfully.' @T/out @T/dist|Error: cannot open infile @T/a\\nNo error. Processed succesfully. (No such file or directory)"
  "last_rename_refused_mount|root|printf 'mounted\\n' >m && mount --bind m dist_stat.txt|@T/in.phy @T/out @T/dist|Error: cannot replace statistics file @T/dist_stat.txt (Device or resource busy). No file was changed."
  "clusters_rename_refused_mount|root|printf 'old clusters\\n' >clusters && printf 'mounted\\n' >m && mount --bind m clusters|--max-differences 2 --stats @T/dist_stat.txt --clusters @T/clusters @T/in.phy @T/out @T/dist|Error: cannot replace clusters file @T/clusters (Device or resource busy). No file was changed."
  "last_rename_refused_immutable|root|chattr +i dist_stat.txt 2>/dev/null \|\| skip the file system has no immutable files|@T/in.phy @T/out @T/dist|Error: cannot replace statistics file @T/dist_stat.txt (Operation not permitted). No file was changed."
  "last_rename_refused_sticky|nobody|chmod 1777 . && chown 65534:65534 in.phy out dist && chmod 666 dist_stat.txt|@T/in.phy @T/out @T/dist|Error: cannot replace statistics file @T/dist_stat.txt (Operation not permitted). No file was changed."
  "fifo_written_through|-|mkfifo fifo && { cat fifo >got; touch got.done; } &|@T/in.phy @T/fifo @T/dist|ok eventually test -e got.done && [ -p fifo ] && cmp got in.phy"
  "null_device_node|root|mknod null c 1 3|@T/in.phy @T/null @T/dist|ok [ -c null ] && [ \"\$(stat -c %t:%T null)\" = 1:3 ] && cmp dist @D/three.dist"
  "dev_stdout_appends|-|:|@T/in.phy /dev/stdout @T/dist|ok cat @D/three.phy @D/success.txt \| cmp - @K/stdout"
  "symlink_kept|-|mkdir t && printf 'old\\n' >t/real && rm out && ln -s t/real out|@T/in.phy @T/out @T/dist|ok [ \"\$(readlink out)\" = t/real ] && cmp t/real in.phy"
  "dangling_symlink_target_created|-|mkdir t && rm out && ln -s t/new out|@T/in.phy @T/out @T/dist|ok [ -L out ] && cmp t/new in.phy"
  "modes_private_while_written|strace|chmod 640 out|@T/in.phy @T/out @T/fresh|ok modes_private 640 out && modes_private 644 fresh fresh_stat.txt"
  "owner_and_group_kept|root|chown 65534:65534 out && chmod 604 out|@T/in.phy @T/out @T/dist|ok [ \"\$(stat -c %u:%g:%a out)\" = 65534:65534:604 ] && [ \"\$(stat -c %u dist)\" = 0 ]"
  "longest_names|-|:|@T/in.phy @T/@255 @T/@246|ok [ -s @255 ] && [ -s @246 ] && [ -s @246_stat.txt ]"
  "stdout_full|fullout|:|@T/in.phy @T/out @T/dist|exit 1 grep -qx 'Error: cannot write to standard output (No space left on device). The three result files were written.' @K/stderr && cmp out in.phy"
  "gzip_without_threads|nproc|chmod 777 . && chmod 666 out dist dist_stat.txt && big_alignment \| gzip >big.phy.gz && big_alignment >big.phy|--threads 4 @T/big.phy.gz @T/out @T/dist|ok cmp out big.phy"
  "memory_cgroup_refuses|memcg|wide_fasta_gz >wide.fa.gz|@T/wide.fa.gz @T/out @T/dist|Error: not enough memory: infile @T/wide.fa.gz, line "
  "memory_cgroup_square_counts|memcg|taxa_of_four 20000 >wide.phy|--format square @T/wide.phy @T/out @T/dist|Error: not enough memory: infile @T/wide.phy needs about 1.6 GB,"
  "interrupted|-|big_input|@T/slow @T/out @T/dist|signal INT"
  "terminated|-|big_input|@T/slow @T/out @T/dist|signal TERM"
  "hung_up|-|big_input|@T/slow @T/out @T/dist|signal HUP"
  "quit|-|big_input|@T/slow @T/out @T/dist|signal QUIT"
  "broken_pipe|-|big_input|@T/slow @T/out @T/dist|signal PIPE"
  "alarm|-|big_input|@T/slow @T/out @T/dist|signal ALRM"
  "killed|-|big_input|@T/slow @T/out @T/dist|signal KILL"
  "terminated_without_proc|noproc|big_input|@T/slow @T/out @T/dist|signal TERM"
  "stale_lock_of_a_crashed_run|-|: >.dist.tavlo-lock|@T/in.phy @T/out @T/dist|ok [ ! -e .dist.tavlo-lock ] && cmp dist @D/three.dist"
  "shifted_reference_line|-|sed '2s/^Alpha     /Alpha      /' in.phy >shifted.phy|@T/shifted.phy @T/out @T/dist|Error: infile @T/shifted.phy, line 2: expected a site character at column 11 of taxon 1 (Alpha) as in taxon 2 (Beta). No file was changed."
  "piped_overstated_header|pipe=overstated_header|:|/dev/stdin @T/out @T/dist|ok head -1 out \| grep -qx '400 2000000000' && [ \"\$(wc -l <dist_stat.txt)\" = 402 ]"
  "garbage_after_a_block_not_held|pipe=garbage_after_block|:|/dev/stdin @T/out @T/dist|Error: infile /dev/stdin, line 9: expected an empty line after the block that starts on line 6. No file was changed."
  "stdout_onto_a_result_or_input|-|:|-|script stdout_aliases"
  "shared_folder_others_symlink|root|chmod 1777 . && mkdir private && printf 'root only\\n' >private/secret && chmod 600 private/secret && as_nobody ln -s private/secret o.phy|@T/in.phy @T/o.phy @T/dist|Error: cannot create outfile @T/o.phy (another user's symbolic link in a shared folder, which Tavlo does not follow)"
  "shared_folder_others_fifo|root|chmod 1777 . && as_nobody mkfifo o.phy && { as_nobody timeout 5 cat o.phy & } </dev/null >/dev/null 2>&1|@T/in.phy @T/o.phy @T/dist|Error: cannot create outfile @T/o.phy (another user's FIFO in a shared folder, which Tavlo does not write)"
  "shared_folder_others_file|root|chmod 1777 . && as_nobody sh -c 'printf planted >o.phy && chmod 666 o.phy'|@T/in.phy @T/o.phy @T/dist|Error: cannot create outfile @T/o.phy (another user's file in a shared folder, which Tavlo does not replace)"
  "shared_folder_others_folder_link|root|chmod 1777 . && mkdir -m 700 private && as_nobody ln -s private sub|@T/in.phy @T/sub/o.phy @T/dist|Error: cannot create outfile @T/sub/o.phy (another user's symbolic link in a shared folder, which Tavlo does not follow)"
  "shared_folder_own_symlink|root|chmod 1777 . && mkdir t && ln -s t/real o.phy|@T/in.phy @T/o.phy @T/dist|ok [ -L o.phy ] && cmp t/real in.phy"
  "shared_folder_symlink_race|root|:|-|script symlink_race"
  "lock_is_fifo|-|mkfifo .dist.tavlo-lock|@T/in.phy @T/out @T/dist|Error: cannot replace p-distances file @T/dist (the lock file .dist.tavlo-lock beside it is not a regular file). No file was changed."
  "lock_is_directory|-|mkdir .dist.tavlo-lock|@T/in.phy @T/out @T/dist|Error: cannot replace p-distances file @T/dist (the lock file .dist.tavlo-lock beside it is not a regular file). No file was changed."
  "lock_is_dangling_symlink|-|ln -s nowhere .dist.tavlo-lock|@T/in.phy @T/out @T/dist|Error: cannot replace p-distances file @T/dist (the lock file .dist.tavlo-lock beside it is not a regular file). No file was changed."
  "lock_is_symlink_to_a_file|-|ln -s in.phy .dist.tavlo-lock|@T/in.phy @T/out @T/dist|Error: cannot replace p-distances file @T/dist (the lock file .dist.tavlo-lock beside it is not a regular file). No file was changed."
  "fat_keeps_no_modes|root|mount_fat vol && plant vol|@T/in.phy @T/vol/out @T/vol/dist|ok cmp vol/out in.phy && cmp vol/dist @D/three.dist"
  "acl_and_attributes_kept|-|acl_and_note out|@T/in.phy @T/out @T/dist|ok getfacl -c out \\| cmp - @K/acl && [ \"\$(getfattr --only-values -n user.note out)\" = kept ] && cmp out in.phy"
  "fat_names_without_case|root|mount_fat vol && cp in.phy vol/a.phy|--to-point @T/vol/a.phy @T/vol/pt.phy @T/vol/A.PHY|the p-distances file @T/vol/A.PHY is the same file as the infile @T/vol/a.phy"
  "fat_new_names_without_case|root|mount_fat vol|@T/in.phy @T/vol/NEW.PHY @T/vol/new.phy|the p-distances file @T/vol/new.phy is the same file as the outfile @T/vol/NEW.PHY"
  "exfat_names_without_case|root|mount_exfat vol && cp in.phy vol/a.phy|--to-point @T/vol/a.phy @T/vol/pt.phy @T/vol/A.PHY|the p-distances file @T/vol/A.PHY is the same file as the infile @T/vol/a.phy"
  "names_with_case_told_apart|-|:|--to-point @T/in.phy @T/pt.phy @T/IN.PHY|ok [ -s IN.PHY ] && cmp in.phy @D/three.phy"
  "lock_of_another_user|root|chmod 1777 . && as_nobody touch .dist.tavlo-lock|@T/in.phy @T/out @T/dist|Error: cannot replace p-distances file @T/dist (the lock file .dist.tavlo-lock beside it belongs to another user of a shared folder). No file was changed."
  "folder_flush_fails|inject=fsync:error=EIO:when=5|:|@T/in.phy @T/out @T/dist|exit 1 grep -qx 'Error: the results are in place but may not survive a power cut: flushing their folder to the disk failed (Input/output error).' @K/stderr && cmp out in.phy && cmp dist @D/three.dist && [ -e .dist.tavlo-commit ] && \$exe --recover @T/out @T/dist >/dev/null && cmp out in.phy"
  "record_write_fails|inject=fsync:error=EIO:when=3|:|@T/in.phy @T/out @T/dist|Error: cannot write the record of the new set, @T/.dist_stat.txt.tavlo-commit (Input/output error). No file was changed."
  "file_flush_fails|inject=fsync:error=EIO:when=1|:|@T/in.phy @T/out @T/dist|Error: cannot write outfile @T/out (Input/output error). No file was changed."
  "restore_fails_backup_kept|inject=renameat:error=EIO:when=2+|:|@T/in.phy @T/out @T/dist|exit 1 grep -q '^Error: cannot replace p-distances file @T/dist (Input/output error). Only these now hold new results, as what stood there could not be put back: outfile @T/out. The earlier file of outfile @T/out is kept as @T/.out.tavlo-old-' @K/stderr && cmp out in.phy && grep -qx 'old dist' dist && [ -e .dist.tavlo-commit ] && \$exe --recover @T/out @T/dist >/dev/null && grep -qx 'old out' out"
  "lock_fails_leaves_no_lock_file|inject=flock:error=ENOLCK|:|@T/in.phy @T/out @T/dist|Error: cannot replace p-distances file @T/dist (No locks available). No file was changed."
  "backup_not_removed_is_named|inject=unlinkat:error=EACCES:when=1|:|@T/in.phy @T/out @T/dist|ok grep -q '^Warning: could not remove the helper file @T/.out.tavlo-old-.* (Permission denied).' @K/stderr && cmp dist @D/three.dist && [ -e .out.tavlo-commit ] && \$exe --recover @T/out @T/dist >/dev/null && cmp out in.phy && cmp dist @D/three.dist"
  "lock_not_removed_is_named|inject=unlinkat:error=EACCES:when=7|:|@T/in.phy @T/out @T/dist|ok grep -qx 'Warning: could not remove the helper file @T/.out.tavlo-lock (Permission denied).' @K/stderr && rm .out.tavlo-lock && cmp dist @D/three.dist"
  "killed_during_moves_recovered|inject=renameat:signal=KILL:when=2|:|@T/in.phy @T/out @T/dist|exit 137 [ -e .out.tavlo-commit ] && \$exe --recover @T/out @T/dist >@K/recovered && grep -qx 'old out' out && grep -qx 'old dist' dist && grep -qx 'old stat' dist_stat.txt"
  "killed_during_moves_next_run_mends|inject=renameat:signal=KILL:when=2|:|@T/in.phy @T/out @T/dist|exit 137 cmp out in.phy && grep -qx 'old dist' dist && \$exe --to-point @T/in.phy @T/out @T/dist >/dev/null && cmp out @D/three.point.phy && cmp dist @D/three.dist"
  "killed_after_moves_set_finished|inject=unlinkat:signal=KILL:when=1|:|@T/in.phy @T/out @T/dist|exit 137 \$exe --recover @T/out @T/dist >@K/recovered && cmp out in.phy && cmp dist @D/three.dist && cmp dist_stat.txt @D/three.dist_stat.txt"
  "planted_record_not_followed|root|plant_record|@T/in.phy @T/out @T/dist|Error: the record of an interrupted run, @T/.out.tavlo-commit, cannot be acted on (another user's file, or not a record). No file was changed."
  "same_names_wait_others_do_not|-|:|-|script lock_waits"
  "concurrent_runs_unmixed|-|:|-|script concurrent_sets"
  "random_kills_leave_one_set|-|:|-|script random_kills"
  # Recovery after the folder of a killed run's set has moved, reached by
  # another name, or given a freed identity to another file.
  "killed_run_mended_from_another_name|inject=renameat:signal=KILL:when=2|:|@T/in.phy @T/out @T/dist|exit 137 \$exe @T/in.phy @T/other @T/dist >/dev/null && grep -qx 'old out' out && cmp dist @D/three.dist && cmp other in.phy"
  "killed_run_recovered_by_its_other_files|inject=renameat:signal=KILL:when=1|printf 'old s\\n' >s.txt && printf 'old h\\n' >h.svg|--stats @T/s.txt --heatmap @T/h.svg @T/in.phy /dev/null -|exit 137 \$exe --recover --stats @T/s.txt --heatmap @T/h.svg /dev/null - >@K/recovered && grep -qx 'No error. The files of an interrupted run are as one whole set again.' @K/recovered && grep -qx 'old s' s.txt && grep -qx 'old h' h.svg"
  "killed_run_in_a_moved_folder|-|:|-|script moved_folder"
  "killed_run_deeper_than_a_path|-|:|-|script deep_folder"
  "killed_run_folder_gone_is_named|-|:|-|script folder_gone"
  "killed_run_folder_by_another_name|-|:|-|script folder_by_link"
  "freed_identity_taken_by_another_file|-|:|-|script identity_taken"
  "killed_at_every_call_recovered|-|:|-|script every_call_killed"
  "no_mark_left_after_a_run|-|command -v getfattr >/dev/null \|\| skip getfattr is missing|@T/in.phy @T/out @T/dist|ok cmp out in.phy && ! getfattr -n user.tavlo-commit out dist dist_stat.txt 2>/dev/null \| grep -q tavlo-commit"
  # Inputs that outgrow a memory cgroup as they are read
  "memory_cgroup_stream_overstated|memcg+pipe=overstated_stream|:|/dev/stdin @T/out @T/dist|Error: not enough memory: infile /dev/stdin, line "
  "memory_cgroup_long_line|memcg+pipe=one_long_line|:|/dev/stdin @T/out @T/dist|Error: not enough memory: infile /dev/stdin, line 2, needs about"
  "memory_cgroup_gzip_long_line|memcg|one_long_line \| gzip -1 >long.fa.gz|@T/long.fa.gz @T/out @T/dist|Error: not enough memory: infile @T/long.fa.gz, line 2, needs about"
  # Inputs written, cut short or replaced while a run reads them
  "input_rewritten_while_read|strace|:|-|script changed_while_read rewrite in.phy infile in.phy out dist"
  "input_cut_short_while_read|strace|:|-|script changed_while_read cut in.phy infile in.phy out dist"
  "input_replaced_while_read|strace|:|-|script changed_while_read replace in.phy infile in.phy out dist"
  "gzip_input_rewritten_while_checked|strace|:|-|script changed_while_read rewrite in.fa.gz infile --check in.fa.gz"
  "database_rewritten_while_read|strace|:|-|script changed_while_read rewrite db.fa database --against db.fa in.fa out dist"
  # New names that cannot take their file were not created
  "new_name_too_long_to_place|inject=renameat:error=ENAMETOOLONG:when=2|:|@T/in.phy @T/out @T/fresh|Error: cannot create p-distances file @T/fresh (File name too long)."
)
if [ "${1:-}" = "--list" ]; then
  for c in "${cases[@]}"; do echo "${c%%|*}"; done
  exit 0
fi

name=$1 exe=$(realpath "$2") data=$(realpath "$3") make_alignment=${4:+$(realpath "$4")}
row=
for c in "${cases[@]}"; do [ "${c%%|*}" = "$name" ] && row=$c; done
[ -n "$row" ] || { echo "no case $name" >&2; exit 2; }
# A "\|" in a row is a "|" of its shell code.
row=${row//\\|/$'\x1f'}
IFS='|' read -r _ needs setup args want <<<"$row"
setup=${setup//$'\x1f'/|}
want=${want//$'\x1f'/|}

T=$(mktemp -d)
K=$(mktemp -d)
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null
  mountpoint -q "$T/disk" 2>/dev/null && umount "$T/disk"
  # A FUSE file system whose program ended is no mount point any more.
  grep -qF " $T/vol " /proc/mounts 2>/dev/null && umount -l "$T/vol"
  [ -s "$K/loop" ] && losetup -d "$(cat "$K/loop")"
  mountpoint -q "$T/dist_stat.txt" 2>/dev/null && umount "$T/dist_stat.txt"
  chattr -i "$T/dist_stat.txt" 2>/dev/null
  [ -n "${memcg:-}" ] && rmdir "$memcg"
  chmod -R u+rwx "$T" 2>/dev/null
  rm -rf "$T" "$K"
}
trap cleanup EXIT
ulimit -c 0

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
# N taxa of 4 sites: a small alignment with a large matrix.
taxa_of_four() {
  awk -v n="$1" 'BEGIN { printf "%d 4\n", n; for (t = 0; t < n; t++) printf "T%-9d%s\n", t, substr("ACGTACGT-A", t % 7 + 1, 4) }'
}
# 20 records of 10,000,000 sites, gzip-compressed to a few hundred KB: a
# site matrix of 200 MB.
wide_fasta_gz() {
  local i
  for i in $(seq 20); do
    echo ">taxon$i"
    head -c 10000000 /dev/zero | tr '\0' "$(echo ACGT | cut -c $((i % 4 + 1)))"
    echo
  done | gzip -1
}
# A memory cgroup of its own below the one this script runs in, cgroup v2
# or v1, limited to 96 MiB; its folder is in $memcg, none where the system
# gives none.
make_memory_cgroup() {
  local own v2 v1
  v2=$(sed -n 's/^0:://p' /proc/self/cgroup)
  v1=$(sed -n 's/^[0-9]*:\([^:]*,\)\{0,1\}memory\(,[^:]*\)\{0,1\}:\(.*\)$/\3/p' /proc/self/cgroup)
  for own in "/sys/fs/cgroup/memory$v1" "/sys/fs/cgroup/memory" "/sys/fs/cgroup$v2"; do
    [ -n "$v1" ] || [ "${own#/sys/fs/cgroup/memory}" = "$own" ] || continue
    memcg=$own/tavlo-fault-$$
    mkdir "$memcg" 2>/dev/null || { memcg=; continue; }
    if [ -e "$memcg/memory.max" ]; then
      echo $((96 << 20)) >"$memcg/memory.max" && echo 0 >"$memcg/memory.swap.max" 2>/dev/null
      return 0
    fi
    if [ -e "$memcg/memory.limit_in_bytes" ] && echo $((96 << 20)) >"$memcg/memory.limit_in_bytes"; then
      return 0
    fi
    rmdir "$memcg"
    memcg=
  done
  return 1
}
in_memory_cgroup() {
  sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$memcg" "$@"
}
# A generated alignment of 200 taxa of 50,000 sites (10 MB) and the FIFO
# that feeds it to the run.
big_input() {
  if [ -n "$make_alignment" ]; then
    "$make_alignment" 200 50000 big.phy - >/dev/null
  else
    big_alignment >big.phy
  fi
  mkfifo slow
}
# Inputs through a pipe: a header that claims 2,000,000,000 sites for 400
# taxa of 4, and a valid alignment followed by 300 MB without a line end.
overstated_header() { echo '400 2000000000'; many_taxa | tail -n +2; }
garbage_after_block() { cat "$T/in.phy"; head -c 300000000 /dev/zero | tr '\0' x; }
from_pipe() {
  local feed=$1
  shift
  # AddressSanitizer reserves terabytes of address space at start, so under
  # the limit it would never run; a sanitizer build checks the behaviour alone.
  if grep -qa __asan_init "$exe"; then
    "$feed" | "$@"
  else
    (ulimit -v 400000 && "$feed" | "$@")
  fi
}
# Retries a check for a while: a FIFO's reader finishes after the run.
eventually() {
  for _ in $(seq 100); do "$@" && return 0; sleep 0.05; done
  "$@"
}
# Every name created by the run was made for its owner alone (an unnamed
# temporary or a 0600 one), and each named file ends with mode MODE.
modes_private() {
  local mode=$1 f
  shift
  grep -E 'O_CREAT|O_TMPFILE' "$K/trace" | grep -v 'tavlo-lock' >"$K/creates"
  [ -s "$K/creates" ] || { echo "no file created"; return 1; }
  if grep -v ', 0600)' "$K/creates"; then echo "created for others to read"; return 1; fi
  for f in "$@"; do
    [ "$(stat -c %a "$f")" = "$mode" ] || { echo "$f has mode $(stat -c %a "$f"), not $mode"; return 1; }
  done
}
# Runs a command as user nobody.
as_nobody() {
  command -v setpriv >/dev/null || skip "setpriv is missing to act as another user"
  setpriv --reuid 65534 --regid 65534 --clear-groups "$@"
}
# Two hundred runs as root onto o.phy in a shared folder while user nobody
# keeps switching that name between absent and a link to a root-only file:
# the file must never be replaced.
symlink_race() {
  command -v setpriv >/dev/null || skip "setpriv is missing to act as another user"
  chmod 1777 .
  mkdir -m 700 "$K/private"
  printf 'root only\n' >"$K/private/secret"
  chmod 600 "$K/private/secret"
  setpriv --reuid 65534 --regid 65534 --clear-groups timeout 600 \
    bash -c 'while :; do ln -s "$1" o.phy 2>/dev/null; rm -f o.phy; done' race "$K/private/secret" &
  local attacker=$! i
  for i in $(seq 200); do
    "$exe" in.phy o.phy d.txt >/dev/null 2>&1
    rm -f o.phy
  done
  kill "$attacker"
  wait "$attacker" 2>/dev/null
  grep -qx 'root only' "$K/private/secret" && [ "$(stat -c %a "$K/private/secret")" = 600 ] ||
    { echo "the root-only file was replaced"; return 1; }
}
# Gives file $1 an access control list that takes the group's rights
# away and a user attribute, and keeps the list in @K/acl.
acl_and_note() {
  command -v setfacl >/dev/null && command -v setfattr >/dev/null ||
    skip "setfacl and setfattr (packages acl and attr) are missing"
  setfacl -m u:1000:rw-,g::---,m::rw- "$1" 2>/dev/null && setfattr -n user.note -v kept "$1" 2>/dev/null ||
    skip "the file system keeps no access control lists or user attributes"
  getfacl -c "$1" >"$K/acl"
}
# A FAT file system, which keeps no modes or owners, through FUSE at
# folder $1; its image lies outside the scratch folder.
mount_fat() {
  command -v fusefat >/dev/null && command -v mkfs.vfat >/dev/null ||
    skip "fusefat and mkfs.vfat are needed for a FAT file system"
  [ -c /dev/fuse ] || skip "FUSE is missing"
  mkdir "$1" && mkfs.vfat -C "$K/fat.img" 8192 >/dev/null &&
    fusefat -o rw+ "$K/fat.img" "$1" >/dev/null 2>&1
}
# An exFAT file system through FUSE at folder $1, on a loop device.
mount_exfat() {
  command -v mount.exfat-fuse >/dev/null && command -v mkfs.exfat >/dev/null ||
    skip "mount.exfat-fuse and mkfs.exfat are needed for an exFAT file system"
  [ -c /dev/fuse ] || skip "FUSE is missing"
  truncate -s 8M "$K/exfat.img" && mkfs.exfat "$K/exfat.img" >/dev/null 2>&1 || return 1
  losetup -f --show "$K/exfat.img" >"$K/loop" 2>/dev/null || skip "no loop device for the exFAT image"
  mkdir "$1" && mount.exfat-fuse "$(cat "$K/loop")" "$1" >/dev/null 2>&1
}
# A run waits while another holds the lock of one of its names, and says so
# after a second; a run onto other names in the same folder does not wait.
# The earlier file of NAME stands under the backup name that the message
# gives, holding CONTENT; it is then removed, as the one file allowed to stay.
named_backup() {
  local kept
  kept=$(grep -o "$T/\.$1\.tavlo-old-[0-9a-f]*" "$K/stderr" | head -1)
  [ -n "$kept" ] || { echo "no backup of $1 named"; return 1; }
  [ "$(cat "$kept")" = "$2" ] || { echo "$kept does not hold the earlier $1"; return 1; }
  rm "$kept"
}
# Another user's record beside out, naming a file of root's to be replaced
# by one of that user's: a run must not act on it.
plant_record() {
  printf 'root only\n' >victim && printf 'planted\n' >.victim.planted
  printf 'tavlo commit record 1\n%s\0victim\0\0.victim.planted\0%s\0%s\0end\n' \
    "$PWD" "$(stat -c %d victim)" "$(stat -c %i victim)" >.out.tavlo-commit
  chown 65534:65534 .out.tavlo-commit .victim.planted
}
# A run waits while another holds the lock of one of its names, and a run
# onto other names in the same folder does not.
lock_waits() {
  cp in.phy other.phy
  exec 8>.dist.tavlo-lock
  flock 8
  timeout 20 "$exe" other.phy out2 dist2 >/dev/null 8>&- || { echo "a run onto other names waited"; return 1; }
  "$exe" in.phy out dist >/dev/null 2>"$K/waiting" 8>&- &
  local waiter=$!
  eventually grep -q -- "-> FLOCK.*WRITE $waiter " /proc/locks || { echo "the run did not wait"; return 1; }
  eventually grep -qx 'Waiting for another run that is writing the p-distances file dist.' "$K/waiting" ||
    { echo "the waiting run did not say so:"; cat "$K/waiting"; return 1; }
  grep -qx 'old dist' dist || { echo "the waiting run replaced dist"; return 1; }
  exec 8>&-
  wait "$waiter" || { echo "the waiting run failed"; return 1; }
  cmp dist "$data/three.dist" && [ ! -e .dist.tavlo-lock ]
}
# Standard output redirected onto the matrix file, the statistics file or
# the input, with the alignment going there: each run is refused, and the
# files that the shell left alone are unchanged.
stdout_aliases() {
  local target want
  for target in dist:p-distances dist_stat.txt:statistics in.phy:infile; do
    cp in.phy keep.phy
    want="Error: standard output, where the outfile goes, is the same file as the ${target#*:}"
    if [ "${target%%:*}" = in.phy ]; then
      "$exe" in.phy - dist >>in.phy 2>"$K/stderr" && { echo "ran onto its input"; return 1; }
      cmp in.phy keep.phy || { echo "the input grew"; return 1; }
    else
      "$exe" in.phy - dist >"${target%%:*}" 2>"$K/stderr" && { echo "ran onto ${target%%:*}"; return 1; }
      [ ! -s "${target%%:*}" ] || { echo "${target%%:*} got output"; return 1; }
    fi
    grep -qF "$want" "$K/stderr" || { echo "stderr lacks: $want"; cat "$K/stderr"; return 1; }
    grep -qx 'old out' out || { echo "out changed"; return 1; }
    plant .
  done
  "$exe" in.phy - dist >"$K/stdout" 2>"$K/stderr" && cmp dist "$data/three.dist"
}
# Sixteen runs at once onto the same three names, each with its own input
# (taxon 1 named after the run), twenty rounds: every round must end with
# the three files of one run.
concurrent_sets() {
  local i round tags
  for i in $(seq 16); do
    sed "2s/^Alpha     /$(printf 'R%-9d' "$i")/" in.phy >"in$i.phy"
  done
  for round in $(seq 20); do
    for i in $(seq 16); do "$exe" --threads 1 "in$i.phy" out dist >/dev/null & done
    wait
    tags=$(for f in out dist dist_stat.txt; do grep -o '^R[0-9]*' "$f" | head -1; done | sort -u)
    [ "$(wc -l <<<"$tags")" = 1 ] || { echo "round $round mixed runs:" $tags; return 1; }
  done
}

# Sixty runs that replace the set are killed at random moments, each
# between two inputs whose taxon 1 names the input; after each, --recover
# must leave the three files of one run and no helper file.
random_kills() {
  local i tags left
  for i in 1 2; do sed "2s/^Alpha     /$(printf 'R%-9d' "$i")/" in.phy >"in$i.phy"; done
  "$exe" in1.phy out dist >/dev/null || return 1
  for i in $(seq 60); do
    "$exe" "in$((i % 2 + 1)).phy" out dist >/dev/null 2>&1 &
    # A run of this input takes about 10 ms, its moves one or two of them.
    sleep "$(printf '0.%03d' $((RANDOM % 15)))"
    kill -9 $! 2>/dev/null
    wait $! 2>/dev/null
    "$exe" --recover out dist >/dev/null || { echo "--recover failed after kill $i"; return 1; }
    tags=$(for f in out dist dist_stat.txt; do grep -o '^R[0-9]*' "$f" | head -1; done | sort -u)
    [ "$(wc -l <<<"$tags")" = 1 ] || { echo "kill $i left a mixed set:" $tags; return 1; }
    left=$(find . -name '.*.tavlo-*')
    [ -z "$left" ] || { echo "kill $i left" $left; return 1; }
  done
}

# A header that claims 2,000,000,000 sites for 100 taxa, then 150 blocks of
# 10,000 sites: a matrix of 150 MB that grows with every block.
overstated_stream() {
  awk 'BEGIN { printf "100 2000000000\n"; s = "ACGT"; while (length(s) < 10000) s = s s;
    s = substr(s, 1, 10000);
    for (b = 0; b < 150; b++) { if (b) printf "\n";
      for (t = 0; t < 100; t++) if (b) print s; else printf "T%-9d%s\n", t, s } }'
}
# A FASTA record of one line of 300,000,000 sites, and a short one.
one_long_line() {
  printf '>a\n'
  head -c 300000000 /dev/zero | tr '\0' A
  printf '\n>b\nACGT\n'
}
# Runs in the memory cgroup with the input from FEED through a pipe.
piped_in_memory_cgroup() {
  local feed=$1
  shift
  "$feed" | in_memory_cgroup env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0" "$@"
}

case $needs in
  memcg|memcg+pipe=*)
    [ "$(id -u)" -eq 0 ] || skip "needs root to make a memory cgroup"
    make_memory_cgroup || skip "the system gives no memory cgroup to make" ;;
  root|noproc|nobody) [ "$(id -u)" -eq 0 ] || skip "needs root to $( [ "$needs" = root ] && echo "set up: $setup" || echo "hide /proc")" ;;
  strace|inject=*) command -v strace >/dev/null || skip "strace is missing" ;;
esac
runner=()
case $needs in
  fsize) runner=(bash -c 'ulimit -f 512 && exec "$@"' fsize) ;;
  # LeakSanitizer cannot work under ptrace; the sanitizer build still checks the rest.
  strace) runner=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -o "$K/trace" -e trace=open,openat,creat) ;;
  inject=*)
    spec=${needs#inject=}
    runner=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -o "$K/trace" -e "trace=${spec%%:*}" -e "inject=$spec") ;;
  noproc) runner=(unshare -m sh -c 'umount -l /proc && exec "$@"' noproc) ;;
  pipe=*) runner=(from_pipe "${needs#pipe=}") ;;
  memcg+pipe=*) runner=(piped_in_memory_cgroup "${needs#memcg+pipe=}") ;;
  # AddressSanitizer holds freed memory back in a quarantine of 256 MB, which
  # alone outgrows the limit; without it the sanitizer build stays within.
  memcg) runner=(in_memory_cgroup env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0") ;;
  # LeakSanitizer needs a thread of its own at exit, which the limit forbids.
  nproc)
    runner=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
    if [ "$(id -u)" -eq 0 ]; then
      command -v setpriv >/dev/null || skip "setpriv is missing to run as an ordinary user"
      runner+=(setpriv --reuid 65534 --regid 65534 --clear-groups)
    fi
    runner+=(bash -c 'ulimit -u 1 && exec "$@"' nproc) ;;
  nobody)
    command -v setpriv >/dev/null || skip "setpriv is missing to run as another user"
    runner=(setpriv --reuid 65534 --regid 65534 --clear-groups) ;;
  nodac)
    if [ "$(id -u)" -eq 0 ]; then
      command -v setpriv >/dev/null || skip "root reads any file and setpriv is missing to drop that right"
      runner=(setpriv --bounding-set "-dac_override,-dac_read_search")
    fi ;;
esac
# Under Wine (TAVLO_WINE=1) the Wine server opens the files, with its own
# rights; Windows has no signal for a write past the size limit, which Wine
# reports as a general failure; and a file that may not be replaced is
# "Permission denied" there.
if [ -n "${TAVLO_WINE:-}" ]; then
  [ "$needs" = nodac ] && [ "$(id -u)" -eq 0 ] && skip "under Wine the server opens files as root"
  [ "$needs" = fsize ] && runner=(bash -c 'ulimit -f 512 && trap "" XFSZ && exec "$@"' fsize)
  want=${want/(File too large)/(Input/output error)}
  want=${want/(Device or resource busy)/(Permission denied)}
  want=${want/(Operation not permitted)/(Permission denied)}
fi

cp "$data/three.phy" "$T/in.phy"
plant "$T"
(cd "$T" && eval "$setup") || {
  status=$?
  [ $status -eq 77 ] && exit 77
  [ "$needs" = root ] && skip "could not set up: $setup"
  echo "setup failed: $setup"; exit 1
}

# Alignments A and B of one shape for changed_while_read, 60 taxa of
# 200,000 sites in blocks (12 MB, read on several threads), as PHYLIP and
# FASTA, the FASTA also gzip-compressed and with names of its own for a
# database.
two_versions() {
  local v
  for v in A B; do
    "$make_alignment" 60 200000 "$K/$v.phy" "$K/$v.fa" "$([ $v = A ] && echo 1 || echo 2)" >/dev/null &&
      gzip -1 -c "$K/$v.fa" >"$K/$v.fa.gz" && sed 's/^>T/>D/' "$K/$v.fa" >"$K/$v.db.fa" || return 1
  done
}
# Runs tavlo-process with ARGS, stopped by strace at its second read of FILE
# (in.phy, in.fa.gz or db.fa, version A), where the shell changes FILE as
# HOW says: rewrite (B over A in
# place, as dd conv=notrunc does), cut (emptied, then half of B written) or
# replace (B renamed over its name). The run must then be refused, naming
# FILE in its ROLE, and change no file.
changed_while_read() {
  local how=$1 file=$2 role=$3 a b run pid i got
  shift 3
  [ -n "$make_alignment" ] || skip "tavlo-make-alignment is needed for a large input"
  two_versions || return 1
  a=$K/A.${file#in.} b=$K/B.${file#in.}
  cp "$a" "$file"
  [ "$file" = db.fa ] && cp "$K/A.fa" in.fa
  rm -f "$K/trace"
  timeout 120 strace -f -qq -o "$K/trace" -P "$(realpath "$file")" -e trace=read \
    -e inject=read:signal=STOP:when=2 "$exe" "$@" >"$K/stdout" 2>"$K/stderr" &
  run=$!
  for i in $(seq 600); do
    grep -q 'stopped by SIGSTOP' "$K/trace" 2>/dev/null && break
    sleep 0.05
  done
  pid=$(grep -m1 'stopped by SIGSTOP' "$K/trace" | cut -d' ' -f1)
  [ -n "$pid" ] || { echo "the run did not stop at its second read of $file"; wait $run; return 1; }
  case $how in
    rewrite) dd if="$b" of="$file" conv=notrunc bs=1M status=none ;;
    cut) : >"$file" && head -c "$(($(stat -c %s "$b") / 2))" "$b" >"$file" ;;
    replace) cp "$b" "$file.new" && mv "$file.new" "$file" ;;
  esac
  # Each thread counts its reads apart, so a later thread may stop too.
  while kill -CONT "$pid" 2>/dev/null && kill -0 $run 2>/dev/null; do sleep 0.05; done
  wait $run
  got=$?
  [ "$role" = database ] && role="database file"
  [ $got = 1 ] || { echo "exit status $got, expected 1"; return 1; }
  [ "$(cat "$K/stderr")" = "Error: $role $file changed while it was read. No file was changed." ] ||
    { echo "stderr is not the refusal:"; cat "$K/stderr"; return 1; }
  [ ! -s "$K/stdout" ] || { echo "unexpected standard output:"; cat "$K/stdout"; return 1; }
  grep -qx 'old out' out && grep -qx 'old dist' dist && grep -qx 'old stat' dist_stat.txt ||
    { echo "a result file changed"; return 1; }
}

# The folder as it stands: every entry with its type and link target, and a
# copy of every regular file to compare with afterwards.
# Runs tavlo-process in the current folder, killed at call K of SYSCALL.
killed_at() {
  local call=$1 when=$2
  shift 2
  strace -f -qq -o /dev/null -e "trace=$call" -e "inject=$call:signal=KILL:when=$when" \
    "$exe" "$@" >/dev/null 2>&1
  [ $? = 137 ] || { echo "the run was not killed at $call $when"; return 1; }
}
# A run killed at each call of the commit that changes names or flushes:
# after --recover the three files are all the earlier ones or all the new
# ones, and no helper file is left.
every_call_killed() {
  command -v strace >/dev/null || skip "strace is missing"
  local call k new old
  for call in linkat renameat unlinkat fsync; do
    for k in 1 2 3 4 5 6 7; do
      plant .
      strace -f -qq -o /dev/null -e "trace=$call" -e "inject=$call:signal=KILL:when=$k" \
        "$exe" in.phy out dist >/dev/null 2>&1
      "$exe" --recover out dist >"$K/recovered" || { echo "--recover failed after $call $k"; cat "$K/recovered"; return 1; }
      new=0 old=0
      cmp -s out in.phy && new=$((new + 1))
      cmp -s dist "$data/three.dist" && new=$((new + 1))
      cmp -s dist_stat.txt "$data/three.dist_stat.txt" && new=$((new + 1))
      grep -qx 'old out' out && old=$((old + 1))
      grep -qx 'old dist' dist && old=$((old + 1))
      grep -qx 'old stat' dist_stat.txt && old=$((old + 1))
      [ $new = 3 ] || [ $old = 3 ] || { echo "$call $k left a mixed set: $new new, $old earlier"; return 1; }
      [ -z "$(find . -name '.*.tavlo-*')" ] || { echo "$call $k left" $(find . -name '.*.tavlo-*'); return 1; }
    done
  done
}
# A killed run's set is mended from the folder's new place.
moved_folder() {
  command -v strace >/dev/null || skip "strace is missing"
  mkdir -p a/b && cp in.phy a/b/ && plant a/b
  (cd a/b && killed_at renameat 2 in.phy out dist) || return 1
  mv a/b a/c && mv a z
  (cd z/c && "$exe" --recover out dist) >"$K/recovered" || { cat "$K/recovered"; return 1; }
  grep -qx 'No error. The files of an interrupted run are as one whole set again.' "$K/recovered" &&
    grep -qx 'old out' z/c/out && grep -qx 'old dist' z/c/dist && grep -qx 'old stat' z/c/dist_stat.txt
}
# The same in a folder whose full path is longer than the system's limit,
# reached one name at a time.
deep_folder() {
  command -v strace >/dev/null || skip "strace is missing"
  local part i
  part=$(printf 'd%.0s' $(seq 200))
  (
    for i in $(seq 24); do mkdir "$part" && cd "$part" || exit 1; done
    cp "$T/in.phy" . && plant . || exit 1
    killed_at renameat 2 in.phy out dist || exit 1
    "$exe" --recover out dist >"$K/recovered" || { cat "$K/recovered"; exit 1; }
    grep -qx 'old out' out && grep -qx 'old dist' dist && grep -qx 'old stat' dist_stat.txt || exit 1
    [ -z "$(find . -name '.*.tavlo-*')" ] || { echo "helper files left deep down"; exit 1; }
  ) || return 1
  rm -rf "$part"
}
# The folder of a killed run's set reached through a link to it: the record
# names its files from its own folder, so any way there mends the set.
folder_by_link() {
  command -v strace >/dev/null || skip "strace is missing"
  mkdir real && cp in.phy real/ && plant real
  (cd real && killed_at renameat 2 in.phy out dist) || return 1
  ln -s real link
  "$exe" --recover link/out link/dist >"$K/recovered" || { cat "$K/recovered"; return 1; }
  grep -qx 'No error. The files of an interrupted run are as one whole set again.' "$K/recovered" &&
    grep -qx 'old out' real/out && grep -qx 'old dist' real/dist && grep -qx 'old stat' real/dist_stat.txt
}
# A folder of the set that is no longer where the record says is named, and
# nothing is touched until it is back.
folder_gone() {
  command -v strace >/dev/null || skip "strace is missing"
  mkdir one two && plant one && plant two
  killed_at renameat 2 in.phy one/out two/dist || return 1
  mv two elsewhere
  "$exe" --recover one/out elsewhere/dist >"$K/recovered" 2>&1 && { echo "--recover passed over the record"; return 1; }
  grep -q "^Error: the record of an interrupted run, one/.out.tavlo-commit, cannot be acted on (the folder of dist is no longer where it names it). No file was changed.$" "$K/recovered" ||
    { cat "$K/recovered"; return 1; }
  cmp one/out in.phy || { echo "one/out was touched"; return 1; }
  mv elsewhere two
  "$exe" --recover one/out two/dist >/dev/null && grep -qx 'old out' one/out && grep -qx 'old dist' two/dist
}
# A destination that the killed run never wrote, created afterwards with the
# freed identity of the run's new file (as ext4 gives it), stays.
identity_taken() {
  command -v strace >/dev/null || skip "strace is missing"
  rm dist dist_stat.txt
  # Links: out's backup, out's new file named, then dist's: the run ends
  # with dist's new file unnamed, and its identity free again.
  killed_at linkat 3 in.phy out dist || return 1
  printf 'mine\n' >dist
  local copy
  for copy in .out.tavlo-commit .dist.tavlo-commit .dist_stat.txt.tavlo-commit; do
    perl -0777 -pi -e 'BEGIN { $index = shift } my @f = split /\0/, $_, -1;
      for my $i (1 .. $#f - 4) { $f[$i + 4] = $index if $f[$i] eq "dist" }
      $_ = join "\0", @f' "$(stat -c %i dist)" "$copy" || return 1
  done
  "$exe" --recover out dist >"$K/recovered" || { cat "$K/recovered"; return 1; }
  grep -qx 'mine' dist || { echo "the new dist was removed or changed"; return 1; }
  grep -qx 'old out' out && [ ! -e dist_stat.txt ]
}

listing() { (cd "$T" && find . -path ./slow -prune -o -printf '%p %y %l\n' 2>/dev/null | sort); }
listing >"$K/before"
mkdir "$K/files"
(cd "$T" && find . -type f -print0 | xargs -0 -r cp --parents -t "$K/files")

long=$(printf 'n%.0s' $(seq 255))
args=${args//@255/${long}}
args=${args//@246/${long:0:246}}
args=${args//@T/$T}
want=${want//@255/${long}}
want=${want//@246/${long:0:246}}
want=${want//@T/$T}
want=${want//@D/$data}
want=${want//@K/$K}
eval "set -- $args"
kind=refused
case $want in
  "ok "*) kind=ok expect=0 check=${want#ok } ;;
  "exit "*) kind=ok check=${want#exit } expect=${check%% *} check=${check#* } ;;
  "signal "*) kind=signal sig=${want#signal } ;;
  "script "*) kind=script ;;
esac

fail=0
folder_unchanged() {
  listing >"$K/after"
  if ! cmp -s "$K/before" "$K/after"; then
    echo "the folder changed:"; diff "$K/before" "$K/after"; fail=1
  fi
  while IFS= read -r -d '' f; do
    cmp "$K/files/$f" "$T/$f" || fail=1
  done < <(cd "$K/files" && find . -type f -print0)
}
no_helpers_left() {
  local left
  left=$(cd "$T" && find . -name '.*.tavlo-*')
  [ -z "$left" ] || { echo "helper files left behind:" $left; fail=1; }
}

case $kind in
  refused)
    # A refusal comes at once; a run that hangs fails the row.
    "${runner[@]}" timeout 120 "$exe" "$@" >"$K/stdout" 2>"$K/stderr"
    got=$?
    [ "$got" = 1 ] || { echo "exit status $got, expected 1"; fail=1; }
    head -c 7 "$K/stderr" | grep -qx 'Error: ' || { echo "stderr does not start with 'Error: '"; fail=1; }
    grep -qF -- "$want" "$K/stderr" || { echo "stderr lacks: $want"; fail=1; }
    [ "$(wc -l <"$K/stderr")" = 1 ] || { echo "stderr is not one line"; fail=1; }
    [ -s "$K/stdout" ] && { echo "unexpected standard output:"; cat "$K/stdout"; fail=1; }
    folder_unchanged
    ;;
  ok)
    if [ "$needs" = fullout ]; then
      "$exe" "$@" >/dev/full 2>"$K/stderr"
    else
      "${runner[@]}" "$exe" "$@" >>"$K/stdout" 2>"$K/stderr"
    fi
    got=$?
    [ "$got" = "$expect" ] || { echo "exit status $got, expected $expect"; fail=1; }
    (cd "$T" && eval "$check") || { echo "check failed: $check"; fail=1; }
    no_helpers_left
    ;;
  signal)
    # A shell starts background commands with SIGINT and SIGQUIT ignored.
    env --default-signal "${runner[@]}" "$exe" "$@" >"$K/stdout" 2>"$K/stderr" &
    run=$!
    exec 3>"$T/slow"
    # Most of the input, then the FIFO stays open: the run waits mid-way,
    # its output partly written.
    head -c "$(($(stat -c %s "$T/big.phy") * 3 / 4))" "$T/big.phy" >&3
    writing() {
      local fd
      for fd in /proc/$run/fd/*; do
        case $(readlink "$fd") in
          "$T"/slow|"$T"/big.phy) ;;
          "$T"/*) [ "$(stat -L -c %s "$fd" 2>/dev/null || echo 0)" -gt 0 ] && return 0 ;;
        esac
      done
      return 1
    }
    eventually writing || { echo "the run is not writing"; fail=1; }
    kill -s "$sig" "$run"
    wait "$run"
    got=$?
    exec 3>&-
    [ "$got" = $((128 + $(kill -l "$sig"))) ] || { echo "exit status $got, expected the end on SIG$sig"; fail=1; }
    folder_unchanged
    ;;
  script)
    # A script that cannot run here skips the row, as a setup does.
    (cd "$T" && ${want#script })
    status=$?
    [ $status -eq 77 ] && exit 77
    [ $status -eq 0 ] || fail=1
    no_helpers_left
    ;;
esac
[ $fail -eq 0 ] || { echo "stderr was:"; cat "$K/stderr" 2>/dev/null; }
exit $fail
