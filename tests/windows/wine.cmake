# A Windows build runs its tests through Wine (the toolchain's emulator).
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "The Windows tests need Wine: install the Debian package wine64, "
                      "or configure with -DTAVLO_BUILD_TESTS=OFF")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/googletest.cmake)

# The drivers start one program with its arguments; under Wine that is a
# small script in front of the .exe.
string(JOIN "\" \"" TAVLO_WINE_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR})
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tavlo-process-wine
     CONTENT "#!/bin/sh\nexec \"${TAVLO_WINE_COMMAND}\" \"$<TARGET_FILE:tavlo-process>\" \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
set(TAVLO_PROCESS ${CMAKE_BINARY_DIR}/tavlo-process-wine)

# What the drivers need to know of the program: its line end, and that it
# runs under Wine.
set(TAVLO_TEST_ENVIRONMENT TAVLO_LINE_END=crlf TAVLO_WINE=1)

# Groups of tests/*/tests.cmake that make sense on Windows.
set(TAVLO_WINE_TEST_GROUPS fault windows win32 style)
# The fault driver's rows whose fault a Windows program meets too. Left out:
# block devices, sockets, FIFOs, device nodes, /dev/stdout and /dev/full, POSIX modes
# and owners, signals, and the lock files, which on Windows are named
# mutexes that a crashed run cannot leave behind.
set(TAVLO_WINE_FAULT_ROWS
  full_disk statistics_too_large output_too_large missing_folder out_is_directory
  pdist_is_directory statistics_is_directory folder_not_writable input_is_directory input_gone
  input_unreadable input_read_fails out_symlink_to_input out_hard_link_of_input
  pdist_written_two_ways statistics_is_output statistics_symlink_to_input
  new_names_through_linked_folder control_characters_in_name last_rename_refused_mount
  last_rename_refused_immutable longest_names concurrent_runs_unmixed)

# Command-line rows not made for Windows: /dev/null as the POSIX name.
set(TAVLO_WINE_CLI_LEFT_OUT dev_null_out names_whole_tsv_dev_null names_whole_long_dev_null names_cut_for_phylip_matrix)
# The Windows build has no drawing library, so it refuses --heatmap.
list(APPEND TAVLO_WINE_CLI_LEFT_OUT heatmap_keeps_matrix heatmap_unknown_ending heatmap_size_too_small
     heatmap_same_file heatmap_refused_run)
