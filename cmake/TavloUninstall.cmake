# Removes every file an install listed in its manifest, then every folder
# that an install created and that this leaves empty, never one that was
# there before:
#   cmake -DMANIFEST=<build>/install_manifest.txt -P TavloUninstall.cmake
# The folders an install created are in install_folders.txt beside the
# manifest (cmake/TavloInstallFolders.cmake writes it).
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No ${MANIFEST}: nothing was installed from this build.")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

get_filename_component(build "${MANIFEST}" DIRECTORY)
set(created)
if(EXISTS "${build}/install_folders.txt")
  file(STRINGS "${build}/install_folders.txt" created)
endif()
# Deepest folders first, so that a parent is looked at once its children
# are gone.
list(REMOVE_DUPLICATES created)
list(SORT created ORDER DESCENDING)
foreach(folder IN LISTS created)
  file(GLOB left "${folder}/*" "${folder}/.*")
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}" AND NOT left)
    message(STATUS "Removing empty folder ${folder}")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
