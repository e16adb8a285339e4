# A Debian package of everything that `cmake --install` puts in place.
# scripts/package.sh builds it with Debian's hardened flags:
#   bash scripts/package.sh [BUILD_DIR]
include(${CMAKE_CURRENT_LIST_DIR}/TavloInstall.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVLO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "point form and p-distances for PHYLIP interleaved alignments")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tavlo converts molecular sequence alignments in PHYLIP's interleaved layout
between their normal form and their point form, where every character that
equals the first taxon's is written as a dot, and writes the pairwise
p-distance matrix (lower-triangular, PHYLIP layout) with a statistics file of
the counts behind every value. It comes as a desktop dialog (Tavlo) and as a
command line for scripts (tavlo-process).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAVLO_HOMEPAGE}")
set(CPACK_STRIP_FILES ON)

# dpkg-shlibdeps, when it is at hand, finds the libraries the programs link,
# the Qt 6 ones included; the platform plugins are loaded at run time, so they
# are named here, and without dpkg-shlibdeps the Qt 6 runtime is named in full.
find_program(TAVLO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TAVLO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
if(TARGET Tavlo)
  if(TAVLO_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), qt6-qpa-plugins")
  endif()
endif()

include(CPack)
