# Read by cpack once for each package it makes: the installer's name says
# what it is, and it unpacks into the folder the user picks, not below it.
if(CPACK_GENERATOR STREQUAL "NSIS")
  string(APPEND CPACK_PACKAGE_FILE_NAME "-setup")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
