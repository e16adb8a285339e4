# Names that Windows treats its own way, run on every platform; and the
# tests of the Windows build alone, run under Wine.
execute_process(
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_names.sh --list
  OUTPUT_VARIABLE TAVLO_NAME_CASES OUTPUT_STRIP_TRAILING_WHITESPACE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/run_names.sh)
string(REPLACE "\n" ";" TAVLO_NAME_CASES "${TAVLO_NAME_CASES}")
foreach(case IN LISTS TAVLO_NAME_CASES)
  add_test(NAME names.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_names.sh ${case}
                   ${TAVLO_PROCESS} ${CMAKE_CURRENT_SOURCE_DIR}/data)
  set_tests_properties(names.${case} PROPERTIES SKIP_RETURN_CODE 77
                       ENVIRONMENT "${TAVLO_TEST_ENVIRONMENT}")
endforeach()

if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

# The Windows platform files' own helpers.
add_executable(tavlo_windows_tests ${CMAKE_CURRENT_LIST_DIR}/windows_text_test.cpp)
target_link_libraries(tavlo_windows_tests PRIVATE tavlo_engine_internals GTest::gtest_main)
tavlo_warnings(tavlo_windows_tests)
gtest_discover_tests(tavlo_windows_tests DISCOVERY_TIMEOUT 60)

# The Linux build to compare with: one made here unless one is given.
set(TAVLO_LINUX_PROCESS "" CACHE FILEPATH "A Linux tavlo-process to compare the Windows one with")
if(TAVLO_LINUX_PROCESS)
  set(linux_process ${TAVLO_LINUX_PROCESS})
else()
  set(linux_build ${CMAKE_BINARY_DIR}/linux)
  set(linux_process ${linux_build}/cli/tavlo-process)
  add_test(NAME windows.build_linux_process
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build_linux.sh ${PROJECT_SOURCE_DIR} ${linux_build})
  set_tests_properties(windows.build_linux_process PROPERTIES
                       FIXTURES_SETUP tavlo_linux_process TIMEOUT 600 LABELS windows)
endif()
add_test(NAME windows.same_files_as_linux
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/same_as_linux.sh ${linux_process} ${TAVLO_PROCESS}
                 ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(windows.same_files_as_linux PROPERTIES
                     FIXTURES_REQUIRED tavlo_linux_process TIMEOUT 600 LABELS windows)

set(tavlo_dialog_built $<IF:$<TARGET_EXISTS:tavlo_win32_dialog>,with-dialog,without-dialog>)
add_test(NAME windows.zip_package
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/zip_package.sh ${PROJECT_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR} ${CMAKE_OBJDUMP} ${tavlo_dialog_built}
                 ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(windows.zip_package PROPERTIES LABELS "windows;package" TIMEOUT 300
                     RESOURCE_LOCK tavlo_cpack)
add_test(NAME windows.installer
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/installer.sh ${PROJECT_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${tavlo_dialog_built}
                 ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(windows.installer PROPERTIES LABELS "windows;package" TIMEOUT 300
                     SKIP_RETURN_CODE 77 RESOURCE_LOCK tavlo_cpack)
