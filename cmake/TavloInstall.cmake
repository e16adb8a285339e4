# Install rules beside those of cli/ and app/: the man page, the documents,
# and the icon pictures as PNG files made from the icon resource.

# The manual page carries the version of this build.
file(READ ${PROJECT_SOURCE_DIR}/docs/man/tavlo-process.1 TAVLO_MAN_PAGE)
string(REGEX REPLACE "\"Tavlo [0-9.]+\"" "\"Tavlo ${PROJECT_VERSION}\"" TAVLO_MAN_PAGE
       "${TAVLO_MAN_PAGE}")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/man/tavlo-process.1 CONTENT "${TAVLO_MAN_PAGE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/docs/man/tavlo-process.1)
install(FILES ${PROJECT_BINARY_DIR}/man/tavlo-process.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_SOURCE_DIR}/docs/user-guide.md ${PROJECT_SOURCE_DIR}/docs/batch.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavlo)
install(FILES ${PROJECT_SOURCE_DIR}/examples/primates.phy ${PROJECT_SOURCE_DIR}/examples/three.phy
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavlo/examples)

if(TARGET Tavlo)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)
  add_executable(tavlo_icon_png ${CMAKE_CURRENT_LIST_DIR}/tools/icon_png.cpp)
  target_link_libraries(tavlo_icon_png PRIVATE Qt6::Gui)
  tavlo_warnings(tavlo_icon_png)

  set(TAVLO_ICON_PNGS)
  foreach(size 16 32)
    set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/tavlo.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
      COMMAND tavlo_icon_png ${PROJECT_SOURCE_DIR}/res/icon128_${size}.xpm ${png}
      DEPENDS tavlo_icon_png ${PROJECT_SOURCE_DIR}/res/icon128_${size}.xpm
      COMMENT "Drawing the ${size}x${size} icon as PNG"
      VERBATIM)
    list(APPEND TAVLO_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(tavlo_icons ALL DEPENDS ${TAVLO_ICON_PNGS})
endif()
