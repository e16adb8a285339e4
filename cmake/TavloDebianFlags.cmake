# The compiler and linker flags of Debian's own packages, hardening included
# (stack protector, fortified functions, read-only relocations bound at
# start), taken from dpkg-buildflags so that they follow the distribution.
find_program(TAVLO_DPKG_BUILDFLAGS_TOOL dpkg-buildflags REQUIRED)

function(tavlo_dpkg_flag name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${TAVLO_DPKG_BUILDFLAGS_TOOL} --get ${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

tavlo_dpkg_flag(CPPFLAGS TAVLO_DPKG_CPPFLAGS)
tavlo_dpkg_flag(CXXFLAGS TAVLO_DPKG_CXXFLAGS)
tavlo_dpkg_flag(LDFLAGS TAVLO_DPKG_LDFLAGS)
string(APPEND CMAKE_CXX_FLAGS " ${TAVLO_DPKG_CPPFLAGS} ${TAVLO_DPKG_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${TAVLO_DPKG_LDFLAGS}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${TAVLO_DPKG_LDFLAGS}")
