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
set(TAVLO_WINE_TEST_GROUPS fault windows)
