# Install rules beside those of cli/ and app/: the manual pages, the
# documents with the licence and changelog, the icon pictures as PNG files
# made from the icon resource, the AppStream record, and an uninstall target.

set(TAVLO_HOMEPAGE "https://localhost/tavlo" CACHE STRING "Tavlo's web page, for the package records")
set(TAVLO_MAINTAINER "Tavlo developers <tavlo@tavlo.invalid>"
    CACHE STRING "The package maintainer, as Name <address>")
set(TAVLO_APPSTREAM_ID org.tavlo.tavlo)
set(TAVLO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tavlo)
find_program(TAVLO_GZIP gzip REQUIRED)

# Debian keeps manual pages and changelogs compressed, and `-n` leaves the
# name and time out, so that two builds give the same bytes.
function(tavlo_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}.tmp
    COMMAND ${TAVLO_GZIP} -9nf ${output}.tmp
    COMMAND ${CMAKE_COMMAND} -E rename ${output}.tmp.gz ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

# The manual pages carry the version of this build.
set(TAVLO_MAN_PAGES tavlo-process.1)
if(TARGET Tavlo)
  list(APPEND TAVLO_MAN_PAGES Tavlo.1)
endif()
set(TAVLO_PACKED_DOCS)
foreach(page IN LISTS TAVLO_MAN_PAGES)
  file(READ ${PROJECT_SOURCE_DIR}/docs/man/${page} text)
  string(REGEX REPLACE "\"Tavlo [0-9.]+\"" "\"Tavlo ${PROJECT_VERSION}\"" text "${text}")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/man/${page} CONTENT "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page})
  tavlo_gzip(${PROJECT_BINARY_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  list(APPEND TAVLO_PACKED_DOCS ${PROJECT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The changelog in Debian's format, from CHANGELOG.md.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
          -DOUTPUT=${PROJECT_BINARY_DIR}/doc/changelog -DPACKAGE=tavlo
          -DVERSION=${PROJECT_VERSION} -DMAINTAINER=${TAVLO_MAINTAINER}
          -P ${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake
  VERBATIM)
tavlo_gzip(${PROJECT_BINARY_DIR}/doc/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
list(APPEND TAVLO_PACKED_DOCS ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_target(tavlo_packed_docs ALL DEPENDS ${TAVLO_PACKED_DOCS})

# The licence in Debian's machine-readable copyright format.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE TAVLO_LICENSE)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) ([^\n]*)\n\n" "" TAVLO_LICENSE_TERMS
       "${TAVLO_LICENSE}")
set(TAVLO_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
string(STRIP "${TAVLO_LICENSE_TERMS}" TAVLO_LICENSE_TERMS)
string(REPLACE "\n\n" "\n.\n" TAVLO_LICENSE_TERMS "${TAVLO_LICENSE_TERMS}")
string(REPLACE "\n" "\n " TAVLO_LICENSE_TERMS "${TAVLO_LICENSE_TERMS}")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/doc/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Tavlo
Source: ${TAVLO_HOMEPAGE}

Files: *
Copyright: ${TAVLO_COPYRIGHT_HOLDER}
License: Expat

License: Expat
 ${TAVLO_LICENSE_TERMS}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
              ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/user-guide.md
              ${PROJECT_SOURCE_DIR}/docs/batch.md
        DESTINATION ${TAVLO_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/primates.phy ${PROJECT_SOURCE_DIR}/examples/three.phy
              ${PROJECT_SOURCE_DIR}/examples/outbreak.fa
        DESTINATION ${TAVLO_DOC_DIR}/examples)

if(TARGET Tavlo)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)
  add_executable(tavlo_icon_png ${CMAKE_CURRENT_LIST_DIR}/tools/icon_png.cpp)
  target_link_libraries(tavlo_icon_png PRIVATE Qt6::Gui)
  tavlo_warnings(tavlo_icon_png)

  # The 16 and 32 pixel pictures as they are; the larger theme sizes are the
  # 32 pixel picture scaled, as the 16 pixel one is a different picture.
  set(TAVLO_ICON_PNGS)
  foreach(size 16 32 48 64 128 256)
    set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/tavlo.png)
    if(size EQUAL 16)
      set(picture ${PROJECT_SOURCE_DIR}/res/icon128_16.xpm)
    else()
      set(picture ${PROJECT_SOURCE_DIR}/res/icon128_32.xpm)
    endif()
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
      COMMAND tavlo_icon_png ${picture} ${png} ${size}
      DEPENDS tavlo_icon_png ${picture}
      COMMENT "Drawing the ${size}x${size} icon as PNG"
      VERBATIM)
    list(APPEND TAVLO_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(tavlo_icons ALL DEPENDS ${TAVLO_ICON_PNGS})

  configure_file(${PROJECT_SOURCE_DIR}/res/tavlo.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/${TAVLO_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${TAVLO_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# A stripped install (the package's) also drops the compiler's version notes,
# which say nothing about the program.
set(TAVLO_PROGRAM_DIRS tavlo-process ${CMAKE_INSTALL_BINDIR} Tavlo ${CMAKE_INSTALL_BINDIR}
    tavlo_help_viewer ${TAVLO_HELP_VIEWER_DIR})
while(TAVLO_PROGRAM_DIRS)
  list(POP_FRONT TAVLO_PROGRAM_DIRS program destination)
  if(TARGET ${program})
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${program}>\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
endwhile()

# The folders that the install rules fill, for the record of those that an
# install creates (cmake/TavloInstallFolders.cmake).
set(TAVLO_INSTALL_FOLDERS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
    ${TAVLO_DOC_DIR}/examples)
if(TARGET Tavlo)
  list(APPEND TAVLO_INSTALL_FOLDERS ${TAVLO_HELP_VIEWER_DIR} ${CMAKE_INSTALL_DATADIR}/tavlo
       ${CMAKE_INSTALL_DATADIR}/pixmaps ${CMAKE_INSTALL_DATADIR}/applications
       ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 32 48 64 128 256)
    list(APPEND TAVLO_INSTALL_FOLDERS ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
file(WRITE ${PROJECT_BINARY_DIR}/install_folders.cmake
     "set(TAVLO_INSTALL_FOLDERS \"${TAVLO_INSTALL_FOLDERS}\")\n"
     "set(FOLDERS_LIST \"${PROJECT_BINARY_DIR}/install_folders.txt\")\n"
     "include(\"${CMAKE_CURRENT_LIST_DIR}/TavloInstallFolders.cmake\")\n")

# Removes what the last install put in place, and the folders that it
# created and that this leaves empty.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/TavloUninstall.cmake
  COMMENT "Removing the files of the last install"
  VERBATIM)
