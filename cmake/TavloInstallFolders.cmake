# Run by an install before it puts any file in place: records which of the
# folders it may fill do not exist yet, so that an uninstall removes only
# folders that an install created and never one that was there before (such
# as a distribution's empty /usr/local/share/man).
#   FOLDERS_LIST: the list file beside the install manifest
#   TAVLO_INSTALL_FOLDERS: the folders files go to, relative to the prefix
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(created)
if(EXISTS "${FOLDERS_LIST}")
  # An earlier install into the same place created these; they stay its own.
  file(STRINGS "${FOLDERS_LIST}" earlier)
  foreach(folder IN LISTS earlier)
    if(IS_DIRECTORY "${folder}")
      list(APPEND created "${folder}")
    endif()
  endforeach()
endif()
foreach(relative IN LISTS TAVLO_INSTALL_FOLDERS)
  set(folder "${root}/${relative}")
  while(NOT IS_DIRECTORY "${folder}" AND NOT folder STREQUAL root)
    list(APPEND created "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES created)
list(JOIN created "\n" text)
file(WRITE "${FOLDERS_LIST}" "${text}\n")
