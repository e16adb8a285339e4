# Tests of the Windows build alone, run under Wine.
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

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
