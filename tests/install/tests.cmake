# Install and packaging: the files `cmake --install` and CPack put in place.
if(TARGET Tavlo)
  set(TAVLO_INSTALL_WITH_APP 1)
else()
  set(TAVLO_INSTALL_WITH_APP 0)
endif()

add_test(NAME install.prefix
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install.sh ${PROJECT_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${TAVLO_INSTALL_WITH_APP})
set_tests_properties(install.prefix PROPERTIES LABELS install TIMEOUT 300)

# Slower, as it builds the package in a tree of its own with Debian's flags:
# exclude with `ctest -LE package`.
add_test(NAME install.deb_package
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb.sh ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
set_tests_properties(install.deb_package PROPERTIES LABELS "install;package" TIMEOUT 900
                     RESOURCE_LOCK tavlo_cpack)
