# The Windows installer, made by CPack's NSIS generator with Debian's
# makensis: the same files as the ZIP in "Program Files\Tavlo", a Start-menu
# entry for Tavlo and one for its help, and an uninstaller listed in the
# system's list of installed programs.
# The installer is per machine: it asks for the administrator's rights, as a
# program in "Program Files" needs them. Users without those rights unpack
# the ZIP instead.
set(CPACK_PACKAGE_VENDOR "Tavlo developers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tavlo)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tavlo)
set(CPACK_NSIS_PACKAGE_NAME Tavlo)
set(CPACK_NSIS_DISPLAY_NAME "Tavlo ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
# A 64-bit installer for the 64-bit programs: it writes the 64-bit registry,
# and runs where only 64-bit programs do.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")

set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${CMAKE_INSTALL_BINDIR})
if(TARGET tavlo_win32_dialog)
  set(CPACK_PACKAGE_EXECUTABLES Tavlo Tavlo)
  set(CPACK_NSIS_INSTALLED_ICON_NAME "${CMAKE_INSTALL_BINDIR}\\\\Tavlo.exe")
else()
  set(CPACK_NSIS_INSTALLED_ICON_NAME "${CMAKE_INSTALL_BINDIR}\\\\tavlo-process.exe")
endif()
if(TARGET tavlo_win32_help_viewer)
  # A shortcut to the help file itself would need a program registered for
  # .hlp files, which Windows no longer has: it starts Tavlo's own viewer.
  set(CPACK_NSIS_CREATE_ICONS_EXTRA
      "CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Tavlo Help.lnk' '$INSTDIR\\\\${CMAKE_INSTALL_BINDIR}\\\\winhlp32.exe' '\\\"$INSTDIR\\\\${CMAKE_INSTALL_BINDIR}\\\\Tavlo.hlp\\\"'")
  set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\Tavlo Help.lnk'")
endif()
# The list of installed programs shows where Tavlo is; the uninstaller
# leaves no empty key of the publisher behind.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
    "WriteRegStr SHCTX 'Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Tavlo' 'InstallLocation' '$INSTDIR'")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "DeleteRegKey SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}\\\\Tavlo'
  DeleteRegKey /ifempty SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}'")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/TavloWindowsCPackOptions.cmake)
