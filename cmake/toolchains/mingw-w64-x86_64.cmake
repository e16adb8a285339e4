# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, which std::jthread needs). Programs link the GCC and C++ runtimes
# statically, so that a .exe needs nothing beyond KERNEL32 and msvcrt, and
# the tests run through Wine in a prefix of the build tree's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVLO_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER ${TAVLO_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER ${TAVLO_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER ${TAVLO_MINGW_TRIPLET}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVLO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Programs link statically, so zlib is found as its archive, not as the
# import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# Wine 8 installs its 64-bit loader beside the `wine` wrapper, which asks for
# the 32-bit one as well.
find_program(TAVLO_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TAVLO_WINE NAMES wine64 wine)
if(TAVLO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      bash ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh ${TAVLO_WINE} ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
