# The Windows packages: a ZIP, and an installer (TavloWindowsInstaller.cmake),
# of tavlo-process.exe, Tavlo.exe, the help viewer and its help file with the
# README, the licence and the examples, the texts with CR LF line ends for
# Notepad.
#   cpack --config <build>/CPackConfig.cmake -G ZIP|NSIS   (the `windows` package preset)
set(TAVLO_ZIP_DOCS ${PROJECT_BINARY_DIR}/zip-docs)
foreach(doc README.md LICENSE)
  set(source ${PROJECT_SOURCE_DIR}/${doc})
  if(NOT EXISTS ${source})
    continue()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  if(doc STREQUAL LICENSE)
    set(doc LICENSE.txt)
  endif()
  file(WRITE ${TAVLO_ZIP_DOCS}/${doc} "${text}")
  install(FILES ${TAVLO_ZIP_DOCS}/${doc} DESTINATION .)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)

# The dialog starts "winhlp32.exe Tavlo.hlp", and Windows looks for a program
# in the starting program's folder first: all of them lie beside each other.
if(TARGET tavlo_win32_dialog)
  install(TARGETS tavlo_win32_dialog RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET tavlo_win32_help_viewer)
  install(TARGETS tavlo_win32_help_viewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${TAVLO_WIN32_HELP_FILE} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tavlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tavlo-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(${CMAKE_CURRENT_LIST_DIR}/TavloWindowsInstaller.cmake)
include(CPack)
