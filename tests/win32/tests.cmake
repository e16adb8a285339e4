# The Win32 side of the dialog application. The help viewer's reading of the
# help file runs in every build; the resources and the viewer itself run in
# a mingw-w64 build, under Wine.
# The help file as the build makes it, made here too for builds without the
# dialog application.
set(TAVLO_TEST_HELP_FILE ${CMAKE_CURRENT_BINARY_DIR}/win32/Tavlo.hlp)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${PROJECT_SOURCE_DIR}/res/Tavlo.hlp.in
          -DMESSAGES=${PROJECT_SOURCE_DIR}/res/status_messages.json
          -DOUTPUT=${TAVLO_TEST_HELP_FILE} -P ${PROJECT_SOURCE_DIR}/res/make_help.cmake
  COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/res/Tavlo.hlp.in ${PROJECT_SOURCE_DIR}/res/status_messages.json
             ${PROJECT_SOURCE_DIR}/res/make_help.cmake)

add_executable(tavlo_help_text_tests ${CMAKE_CURRENT_LIST_DIR}/help_text_test.cpp
                                     ${PROJECT_SOURCE_DIR}/app/helpviewer/win32/help_text.cpp)
target_include_directories(tavlo_help_text_tests PRIVATE ${PROJECT_SOURCE_DIR}/app/helpviewer/win32)
target_compile_definitions(tavlo_help_text_tests PRIVATE
                           TAVLO_HELP_FILE="${TAVLO_TEST_HELP_FILE}")
target_link_libraries(tavlo_help_text_tests PRIVATE GTest::gtest_main)
tavlo_warnings(tavlo_help_text_tests)
gtest_discover_tests(tavlo_help_text_tests DISCOVERY_TIMEOUT 60)

if(NOT TAVLO_BUILD_WIN32_APP)
  return()
endif()

# The dialog templates of the resource description, as rows for the tests.
include(${CMAKE_CURRENT_LIST_DIR}/template_table.cmake)
set(TAVLO_TEST_TEMPLATES ${CMAKE_CURRENT_BINARY_DIR}/win32/templates)
configure_file(${PROJECT_SOURCE_DIR}/res/tavlo_resources.json.in
               ${TAVLO_TEST_TEMPLATES}/tavlo_resources.json @ONLY)
tavlo_write_template_table(${TAVLO_TEST_TEMPLATES}/tavlo_resources.json
                           ${TAVLO_TEST_TEMPLATES}/dialog_templates.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/template_table.cmake)

# The resources as Tavlo.exe links them, read back from a program that
# links them the same way.
add_executable(tavlo_win32_resources_tests ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp)
target_include_directories(tavlo_win32_resources_tests PRIVATE ${TAVLO_TEST_TEMPLATES})
target_link_libraries(tavlo_win32_resources_tests PRIVATE tavlo_win32_resources tavlo_win32_text
                                                          version GTest::gtest_main)
tavlo_warnings(tavlo_win32_resources_tests)
gtest_discover_tests(tavlo_win32_resources_tests DISCOVERY_TIMEOUT 60)

# The viewer on a screen of its own: Wine's server of a prefix talks to the
# screen its first program found, so the screen tests have a prefix apart.
set(TAVLO_SCREEN_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
list(POP_BACK TAVLO_SCREEN_EMULATOR TAVLO_WINE_PREFIX)
list(APPEND TAVLO_SCREEN_EMULATOR ${TAVLO_WINE_PREFIX}-screen)
add_test(NAME win32.screen_prefix
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/screen_prefix.sh ${TAVLO_SCREEN_EMULATOR})
set_tests_properties(win32.screen_prefix PROPERTIES FIXTURES_SETUP tavlo_wine_screen TIMEOUT 600
                     LABELS windows RESOURCE_LOCK tavlo_wine_screen)
add_test(NAME win32.help_viewer
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/help_viewer.sh
                 $<TARGET_FILE:tavlo_win32_help_viewer> ${TAVLO_WIN32_HELP_FILE}
                 ${TAVLO_SCREEN_EMULATOR})
set_tests_properties(win32.help_viewer PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS windows
                     RESOURCE_LOCK tavlo_wine_screen FIXTURES_REQUIRED tavlo_wine_screen)

# The main dialog on Win32, driven in-process on a screen of its own.
add_executable(tavlo_win32_dialog_tests ${CMAKE_CURRENT_LIST_DIR}/dialog_driver_test.cpp
                                        ${PROJECT_SOURCE_DIR}/app/win32/Tavlo_manifest.rc)
target_compile_definitions(tavlo_win32_dialog_tests PRIVATE
                           TAVLO_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples"
                           TAVLO_DIALOG_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/app/data")
target_include_directories(tavlo_win32_dialog_tests PRIVATE ${TAVLO_TEST_TEMPLATES})
target_link_libraries(tavlo_win32_dialog_tests PRIVATE tavlo_win32_dialogs tavlo_win32_resources
                                                       GTest::gtest_main)
tavlo_warnings(tavlo_win32_dialog_tests)
add_test(NAME win32.dialog_driver
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/on_screen.sh ${TAVLO_SCREEN_EMULATOR}
                 $<TARGET_FILE:tavlo_win32_dialog_tests>)
# A program that crashes under Wine may still end with status 0, and with it
# the tests it had not yet run; Wine's report of the crash fails the test.
set(TAVLO_WINE_CRASH "Unhandled exception|Unhandled page fault")
set_tests_properties(win32.dialog_driver PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS windows
                     RESOURCE_LOCK tavlo_wine_screen FIXTURES_REQUIRED tavlo_wine_screen
                     FAIL_REGULAR_EXPRESSION "${TAVLO_WINE_CRASH}")

# Tavlo.exe in a real window, driven with xdotool; it reads the status label
# through a small Win32 program of its own.
add_executable(tavlo_win32_window_text ${CMAKE_CURRENT_LIST_DIR}/window_text.cpp)
target_link_options(tavlo_win32_window_text PRIVATE -municode)
tavlo_warnings(tavlo_win32_window_text)
add_test(NAME win32.tavlo_window
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/on_screen.sh bash
                 ${CMAKE_CURRENT_LIST_DIR}/tavlo_window.sh $<TARGET_FILE:tavlo_win32_dialog>
                 $<TARGET_FILE:tavlo_win32_window_text> ${TAVLO_SCREEN_EMULATOR})
set_tests_properties(win32.tavlo_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS windows
                     RESOURCE_LOCK tavlo_wine_screen FIXTURES_REQUIRED tavlo_wine_screen
                     FAIL_REGULAR_EXPRESSION "${TAVLO_WINE_CRASH}")
